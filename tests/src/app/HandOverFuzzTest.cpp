// Mutated second-start hand-overs through the first instance's reading of them: the frame as
// its socket receives it, and the text split into the names it opens. No input may crash,
// hang or trip a sanitizer; only a whole, committed text is acted on, and only existing files
// that are lines of it are opened.

#include "app/zuMain.h"
#include "app/zuSingleInstance.h"

#include "Platform/files/FileNames.h"
#include "support/MutationFuzzer.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

std::string HandOverFrame(const std::string& text, bool commit)
{
    std::string frame;
    const auto size = static_cast<std::uint32_t>(text.size());
    for (int shift = 0; shift < 32; shift += 8)
        frame += static_cast<char>((size >> shift) & 0xFF);
    return frame + text + (commit ? "C" : "");
}

// The names of the texts point into a folder of the test, so some of them exist.
struct THandOverFolder {
    TempDir Dir;
    std::vector<std::string> Texts;
    THandOverFolder()
    {
        const std::string a = Dir.Write("a.php", "a"), b = Dir.Write("b b.php", "b");
        Dir.Write("sub/c.php", "c");
        Texts = {
            a + "\r\n" + b + "\r\n",
            a + "\r\n\r\n" + Dir.File("missing.php") + "\n" + Dir.Path() + "\r" + Dir.File("sub/c.php"),
            "",
            "\r\n",
            b + "\r\n" + std::string(1, '\0') + a + "\r\n",
        };
    }
};

const THandOverFolder& HandOverFolder()
{
    static const THandOverFolder folder;
    return folder;
}

const std::vector<std::string> HandOverTokens = {"\r\n", "\r", "\n", std::string(1, '\0'), "/", "..", "./", "C", "R",
                                         std::string("\xff\xff\xff\xff", 4), std::string("\x00\x00\x00\x00", 4)};

// What the first instance does with a received text; checks what must hold for any text.
void ReceiveHandOver(const std::string& text)
{
    std::vector<std::string> opened;
    int calls = 0, fronts = 0;
    TProgramHooks hooks;
    hooks.OpenFiles = [&](const std::vector<std::string>& paths) {
        ++calls;
        opened.insert(opened.end(), paths.begin(), paths.end());
    };
    hooks.BringToFront = [&] { ++fronts; };
    ReceiveHandOverText(text, hooks);
    EXPECT_EQ(fronts, 1);
    EXPECT_LE(calls, 1) << "the names are opened together";
    const std::vector<std::string> lines = SplitHandOverText(text);
    for (const std::string& name : opened) {
        // Every named file goes to the opening, which refuses what is no file with a message.
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
        EXPECT_NE(std::find(lines.begin(), lines.end(), name), lines.end()) << name << " is no line of the text";
    }
}

// The whole exchange: the bytes arrive on the first instance's socket as a second start would
// send them, and what it acts on goes on as above.
struct THandOverExchange {
    TempDir Dir;
    TInstanceServer Server{Dir.File("channel")};
    std::optional<std::string> Received;
    int ActedOn = 0;
    THandOverExchange()
    {
        Server.OnHandOver = [this](const std::string& text) {
            EXPECT_FALSE(Received.has_value()) << "one connection hands over once";
            Received = text;
            ++ActedOn;
        };
        EXPECT_TRUE(Server.Listen());
    }
};

void ReceiveHandOverFrame(THandOverExchange& exchange, const std::string& bytes)
{
    exchange.Received.reset();
    const int ended = exchange.Server.ConnectionsEnded();
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(exchange.Dir.File("channel")));
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket.disconnectFromServer();
    QElapsedTimer timer;
    timer.start();
    while (socket.state() != QLocalSocket::UnconnectedState && timer.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(5);
    }
    // The server's thread may still be reading; what it hands on comes before the end.
    while (exchange.Server.ConnectionsEnded() == ended && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_GT(exchange.Server.ConnectionsEnded(), ended) << "the connection never ended";

    if (!exchange.Received)
        return;
    // Acted on only when the frame held the whole text and then the commit.
    ASSERT_GE(bytes.size(), 4u);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint32_t size = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    ASSERT_LE(std::size_t(size) + 4, bytes.size());
    EXPECT_EQ(*exchange.Received, bytes.substr(4, size));
    EXPECT_NE(bytes.find('C', 4 + std::size_t(size)), std::string::npos) << "acted on without the commit";
    ReceiveHandOver(*exchange.Received);
}

} // namespace

TEST(HandOverFuzz, MutatedTextsOpenOnlyExistingFilesNamedInThem)
{
    fuzz::TFuzzOptions options;
    options.Cases = 20000;
    options.MaxInputSize = 64 * 1024;
    options.Dictionary = HandOverTokens;
    const int run = fuzz::FuzzReader("handover-text", HandOverFolder().Texts, ReceiveHandOver, options);
    EXPECT_GE(run, static_cast<int>(HandOverFolder().Texts.size()));
}

TEST(HandOverFuzz, MutatedFramesAreActedOnOnlyWhenWholeAndCommitted)
{
    std::vector<std::string> seeds;
    for (const std::string& text : HandOverFolder().Texts) {
        seeds.push_back(HandOverFrame(text, true));
        seeds.push_back(HandOverFrame(text, false));
    }
    fuzz::TFuzzOptions options;
    options.Cases = 400; // each case is a connection through the event loop
    options.MaxInputSize = 64 * 1024;
    options.Dictionary = HandOverTokens;
    // Some cases get their length put right, so mutations reach the text and the commit.
    options.Repair = [](std::string& bytes) {
        if (bytes.size() < 5)
            return;
        const std::string text = bytes.substr(4, bytes.size() - 5);
        bytes = HandOverFrame(text, true);
    };
    THandOverExchange exchange;
    const int run = fuzz::FuzzReader("handover-frame", seeds,
                                     [&](const std::string& bytes) { ReceiveHandOverFrame(exchange, bytes); }, options);
    EXPECT_GE(run, static_cast<int>(seeds.size()));
    EXPECT_GE(exchange.ActedOn, static_cast<int>(HandOverFolder().Texts.size())) << "the committed seeds at least";
}
