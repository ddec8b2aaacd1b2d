// The second-start hand-over inside one process: the texts, the receiving side, and the
// exchange between a waiting second start and a first instance that is late, busy or gone.

#include "app/zuMain.h"
#include "app/zuSingleInstance.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Runs the event loop until `done` holds or the time is up.
template <class Pred>
bool ProcessEventsUntil(Pred done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // Each pass runs pending events for at most 20 ms, so a server on this thread can accept and
    // read while the condition is polled; the last call of done() still counts a condition met
    // during the final pass.
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A second start on a thread of its own, as the real one would be in its own process.
std::future<TInstanceRole> SecondStart(const std::string& channel, const std::string& text,
                                       std::chrono::milliseconds patience)
{
    // The lambda copies channel and text, so they outlive the caller; a future from std::async
    // waits in its destructor, so a test that never calls get() still waits for this start to end.
    return std::async(std::launch::async, [=] {
        // The lock file is the channel plus .lock, the file the HandOver fixture claims, so this
        // start meets the lock the test holds.
        TSingleInstance second(channel, channel + ".lock");
        return second.Start(text, patience);
    });
}

bool Ready(const std::future<TInstanceRole>& f)
{
    return f.wait_for(0ms) == std::future_status::ready;
}

// Each test gets its own folder and channel. SetUp claims the lock, so the test stands in for a
// running first instance, and Received keeps each handed-over text in the order it came.
struct HandOver : ::testing::Test {
    TempDir Dir;
    std::string Channel = Dir.File("channel");
    std::vector<std::string> Received;

    // The first instance's lock, held by the test.
    TInstanceLock FirstLock{Channel + ".lock"};
    void SetUp() override { ASSERT_TRUE(FirstLock.TryClaim()); }

    std::unique_ptr<TInstanceServer> Serve()
    {
        auto server = std::make_unique<TInstanceServer>(Channel);
        server->OnHandOver = [this](const std::string& text) { Received.push_back(text); };
        EXPECT_TRUE(server->Listen());
        return server;
    }
};

} // namespace

TEST(HandOverText, ArgumentsEachFollowedByCRLF)
{
    EXPECT_EQ(BuildHandOverText({}), "");
    // Every argument, empty ones too, ends in CRLF, so the empty middle name gives an empty line;
    // no arguments give no text.
    EXPECT_EQ(BuildHandOverText({"/a b.php", "", "/c.php"}), "/a b.php\r\n\r\n/c.php\r\n");

    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // CR, LF or CRLF each end a line, a last line without an end still counts, and a closing end
    // adds no empty line. The text stops at a NUL: the 11 bytes of the last case give only /a and
    // /b, and the length is passed so the string keeps its bytes past the NUL.
    const std::vector<Case> cases = {
        {"", {}},
        {"/a\r\n/b\r\n", {"/a", "/b"}},
        {"/a\r/b\n/c", {"/a", "/b", "/c"}},
        {"/a\r\n\r\n/b", {"/a", "", "/b"}},
        {std::string("/a\r\n/b\0/c\r\n", 11), {"/a", "/b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(SplitHandOverText(c.text), c.lines);
    }
}

TEST(HandOverText, NamesAreMadeAbsoluteAgainstTheSecondStartsFolder)
{
    const std::vector<std::string> in = {"x.php", "/abs/y.php", "sub/./z.php", "../up.php", "", "dir/"};
    const std::vector<std::string> expected = {"/work/site/x.php", "/abs/y.php", "/work/site/sub/z.php",
                                               "/work/up.php", "", "/work/site/dir/"};
    EXPECT_EQ(AbsoluteFileArguments(in, "/work/site"), expected);
    EXPECT_EQ(AbsoluteFileArguments({"a.php"}, "/work/site/"), std::vector<std::string>{"/work/site/a.php"});
}

TEST(ReceiveHandOver, HandsEveryNamedFileToTheOpeningInOrderThenComesToTheFront)
{
    TempDir dir;
    const std::string a = dir.Write("a.php", "a"), b = dir.Write("b.php", "b");
    std::vector<std::string> calls;
    TProgramHooks hooks;
    hooks.OpenFiles = [&](const std::vector<std::string>& paths) {
        for (const std::string& path : paths)
            calls.push_back("open " + path);
    };
    hooks.BringToFront = [&] { calls.push_back("front"); };

    // The empty line between missing.php and the folder yields no call, so four names open in the
    // text's order, and front comes last.
    ReceiveHandOverText(b + "\r\n" + dir.File("missing.php") + "\r\n\r\n" + dir.Path() + "\r\n" + a + "\r\n", hooks);
    // A missing file and a folder go with the others: the opening names each one it refuses.
    EXPECT_EQ(calls, (std::vector<std::string>{"open " + b, "open " + dir.File("missing.php"), "open " + dir.Path(),
                                               "open " + a, "front"}));

    calls.clear();
    ReceiveHandOverText("", hooks);
    EXPECT_EQ(calls, std::vector<std::string>{"front"}) << "no arguments still bring the window to the front";
}

TEST_F(HandOver, ASecondStartWaitsForAFirstInstanceThatIsNotListeningYet)
{
    auto second = SecondStart(Channel, "/a.php\r\n", 5s);
    std::this_thread::sleep_for(400ms);
    ASSERT_FALSE(Ready(second)) << "the second start keeps trying";
    auto server = Serve();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Ready(second) && !Received.empty(); }));
    EXPECT_EQ(second.get(), TInstanceRole::irHandedOver);
    EXPECT_EQ(Received, std::vector<std::string>{"/a.php\r\n"});
}

TEST_F(HandOver, LargeTextsArriveWhole)
{
    auto server = Serve();
    // About 890 KB of names, far more than one read brings; the single entry in Received shows the
    // server hands the text over in one piece.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "/some/fairly/long/folder/name/file" + std::to_string(i) + ".php\r\n";
    auto second = SecondStart(Channel, text, 5s);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Ready(second) && !Received.empty(); }));
    EXPECT_EQ(second.get(), TInstanceRole::irHandedOver);
    ASSERT_EQ(Received.size(), 1u);
    EXPECT_EQ(Received[0], text);
}

TEST_F(HandOver, NobodyListeningEndsAfterThePatienceRunsOut)
{
    QElapsedTimer timer;
    timer.start();
    // No server listens and the test holds the lock, so the start can neither hand over nor become
    // first. It ends unreachable once its 300 ms are up, and the 290 bound leaves room for timer
    // rounding.
    auto second = SecondStart(Channel, "/a.php\r\n", 300ms);
    EXPECT_EQ(second.get(), TInstanceRole::irUnreachable);
    EXPECT_GE(timer.elapsed(), 290);
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(HandOver, ATextThatWasNotCommittedIsNeverActedOn)
{
    // A second start that gives up after the answer and before its commit: what it reports as
    // not opened is indeed not opened.
    auto server = Serve();
    QLocalSocket second;
    second.connectToServer(QString::fromStdString(Channel));
    ASSERT_TRUE(second.waitForConnected(2000));
    const std::string text = "/a.php\r\n";
    // The frame is the text's length in four bytes, lowest first: 8 for /a.php plus CRLF, which
    // fits in the first byte.
    const char frame[4] = {static_cast<char>(text.size()), 0, 0, 0};
    second.write(frame, 4);
    second.write(text.data(), static_cast<qint64>(text.size()));
    ASSERT_TRUE(second.waitForReadyRead(5000)) << "the first instance answers without its event loop";
    EXPECT_EQ(second.readAll(), QByteArray("R"));
    // The client leaves after the answer without sending anything more; once the server counts the
    // connection as ended, nothing may have reached OnHandOver.
    second.disconnectFromServer();
    ASSERT_TRUE(ProcessEventsUntil([&] { return server->ConnectionsEnded() == 1; }));
    EXPECT_TRUE(Received.empty());
}

TEST_F(HandOver, ASecondStartTakesOverWhenTheRunningInstanceEnds)
{
    auto second = SecondStart(Channel, "", 5s);
    std::this_thread::sleep_for(300ms);
    // The second start is still waiting; once the lock is free it claims the lock and becomes the
    // first instance instead of handing over.
    FirstLock.Release();
    EXPECT_EQ(second.get(), TInstanceRole::irFirst);
}

TEST(SingleInstance, AStaleSocketFileIsReplaced)
{
    TempDir dir;
    const std::string channel = dir.File("channel");
    {
        // A socket file whose process is gone: bound, never unlinked.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf cuts the path to fit sun_path. Binding makes the socket file, and closing
        // without unlink leaves that file behind with nobody listening.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", channel.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    TSingleInstance first(channel, channel + ".lock");
    ASSERT_EQ(first.Start("", 1s), TInstanceRole::irFirst);
    std::vector<std::string> received;
    ASSERT_TRUE(first.Listen([&](const std::string& text) { received.push_back(text); }));

    auto second = SecondStart(channel, "/x\r\n", 5s);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Ready(second) && !received.empty(); }));
    EXPECT_EQ(second.get(), TInstanceRole::irHandedOver);

    // After the first instance lets go, the next start is the first again.
    first.Release();
    TSingleInstance next(channel, channel + ".lock");
    EXPECT_EQ(next.Start("", 1s), TInstanceRole::irFirst);
}

TEST(SingleInstance, TheChannelAndTheLockAreKeyedToTheSettingsFolder)
{
    TempDir dir;
    const std::string a = dir.File("a"), b = dir.File("b");
    // The channel depends on the folder, not its spelling: a trailing slash or b/../a give the
    // same path, and another folder gives another one.
    EXPECT_EQ(InstanceChannelPath(a), InstanceChannelPath(a + "/"));
    EXPECT_EQ(InstanceChannelPath(a), InstanceChannelPath(dir.File("b/../a")));
    EXPECT_NE(InstanceChannelPath(a), InstanceChannelPath(b));
    // Even a 200-character folder name yields a channel shorter than 108 characters, the size of
    // sun_path on Linux.
    EXPECT_LT(InstanceChannelPath(dir.File(std::string(200, 'x'))).size(), 108u) << "fits a socket name";
    EXPECT_EQ(InstanceLockFileName(a + "/"), a + "/instance.lock");

    // A second start over the same folder, on any channel, is never a first instance.
    TSingleInstance first(dir.File("one"), InstanceLockFileName(a));
    ASSERT_EQ(first.Start("", 1s), TInstanceRole::irFirst);
    TSingleInstance second(dir.File("two"), InstanceLockFileName(a));
    // Another channel over the same lock: the lock is held, so after 200 ms this start is
    // unreachable rather than first.
    EXPECT_EQ(second.Start("", 200ms), TInstanceRole::irUnreachable);
    TSingleInstance elsewhere(dir.File("three"), InstanceLockFileName(b));
    EXPECT_EQ(elsewhere.Start("", 1s), TInstanceRole::irFirst) << "the lock's folder is made";
}

TEST(SingleInstance, ALockThatCannotBeMadeIsNoFirstInstance)
{
    TempDir dir;
    dir.Write("file", "");
    TSingleInstance start(dir.File("channel"), InstanceLockFileName(dir.File("file/settings")));
    // A plain file stands where the settings folder should be, so the lock cannot be made; the
    // role says so, and LockError names the lock's path.
    EXPECT_EQ(start.Start("", 1s), TInstanceRole::irLockFailed);
    EXPECT_NE(start.LockError().find(dir.File("file/settings/instance.lock")), std::string::npos) << start.LockError();
}
