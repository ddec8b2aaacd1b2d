// How a PHP script's answer reaches its client, through the real server and php-cgi: with the
// length of its body, whole to a slow but steady reader, cut with a reset for one that takes
// nothing or takes it slower than the minimum rate; clients that trickle or read nothing hold
// no interpreter, and the memory their answers hold is bounded (beyond it they wait in a file,
// or, with no file to be had, hold back new runs); and a temporary folder that cannot take the
// output costs no memory once the answers are out.

#include "src/http/HttpTestSupport.h"

#include "Platform/text/TextUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A connection to 127.0.0.1:`port` whose receive buffer has a fixed, small size, so that a
// client that does not read stops the server's writes soon.
int ConnectWithBuffer(int port, int bytes = 16384)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a client received and how its connection ended.
struct TReceived {
    THttpReply Reply;
    bool Reset = false; // the connection ended with an error (a reset), not with its end
};

// Reads all there is, `chunk` bytes at a time with `pause` after each read, for at most `limit`.
TReceived ReceiveAll(int fd, size_t chunk, std::chrono::milliseconds pause,
                     std::chrono::milliseconds limit = std::chrono::minutes(10))
{
    std::string raw;
    std::string buffer(chunk, '\0');
    TReceived received;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            received.Reset = n < 0 && errno == ECONNRESET;
            break;
        }
        raw.append(buffer, 0, static_cast<size_t>(n));
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
    received.Reply = ParseReply(std::move(raw));
    return received;
}

// A page of `bytes` bytes that PHP writes without holding it whole.
std::string PageOfSize(size_t bytes)
{
    return "<?php $line = str_repeat('x', 1023) . \"\\n\";\nfor ($i = 0; $i < " + std::to_string(bytes / 1024) +
           "; ++$i) echo $line;";
}

// A page of `bytes` bytes in numbered lines of 1024 bytes, so that a reader can tell that each
// part came, and in its place.
std::string NumberedPageOfSize(size_t bytes)
{
    return "<?php $rest = str_repeat('x', 1015) . \"\\n\";\nfor ($i = 0; $i < " + std::to_string(bytes / 1024) +
           "; ++$i) { printf('%07d ', $i); echo $rest; }";
}

// Whether `body` is the whole numbered page of `bytes` bytes, each line in its place.
bool IsNumberedPage(const std::string& body, size_t bytes)
{
    if (body.size() != bytes)
        return false;
    for (size_t line = 0; line < bytes / 1024; ++line) {
        std::string number = std::to_string(line);
        number = std::string(7 - std::min<size_t>(7, number.size()), '0') + number + " ";
        if (body.compare(line * 1024, 8, number) != 0 || body[line * 1024 + 1023] != '\n')
            return false;
    }
    return true;
}

// The memory files of this process that hold answers.
int AnswerMemoryFiles()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        count += std::filesystem::read_symlink(entry.path(), error).string().find("memfd:zentu-cgi-output") !=
                         std::string::npos
                     ? 1
                     : 0;
    }
    return count;
}

// GETs `target` and counts the body's bytes without keeping them, so that the process's memory
// is the server's own: the status and the body's size.
std::pair<int, size_t> CountedGet(int port, const std::string& target)
{
    const int fd = ConnectLoopback(port);
    if (fd < 0 || !SendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"))
        return {0, 0};
    std::string head;
    bool headDone = false;
    size_t body = 0;
    char chunk[65536];
    ssize_t n;
    while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
        if (headDone) {
            body += static_cast<size_t>(n);
            continue;
        }
        head.append(chunk, static_cast<size_t>(n));
        const size_t end = head.find("\r\n\r\n");
        if (end != std::string::npos) {
            headDone = true;
            body += head.size() - end - 4;
            head.resize(end);
        }
    }
    ::close(fd);
    return {ParseReply(head + "\r\n\r\n").Status, body};
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes the program has allocated and not freed.
size_t LiveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The most LiveHeapBytes reached while it lived.
class THeapPeak {
public:
    THeapPeak() : FPeak(LiveHeapBytes()), FSampler([this] {
        while (!FDone) {
            FPeak = std::max(FPeak.load(), LiveHeapBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    })
    {
    }
    ~THeapPeak() { Stop(); }
    THeapPeak(const THeapPeak&) = delete;
    THeapPeak& operator=(const THeapPeak&) = delete;
    size_t Stop()
    {
        FDone = true;
        if (FSampler.joinable())
            FSampler.join();
        return FPeak;
    }

private:
    std::atomic<bool> FDone{false};
    std::atomic<size_t> FPeak;
    std::thread FSampler;
};

long ResidentKB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

class AnswerDeliveryTest : public ::testing::Test {
protected:
    TServerTestEnvironment Env;
};

} // namespace

TEST_F(AnswerDeliveryTest, AScriptsAnswerSaysTheLengthOfItsBody)
{
    struct Case {
        const char* Name;
        std::string Script;
        std::string Request;
        std::string Length; // "" for no Content-Length line
        size_t Body;
    };
    const std::string get = "GET /page.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::vector<Case> cases = {
        {"a small page", "<?php echo 'hello';", get, "5", 5},
        {"a page past the part held in memory", PageOfSize(3u << 20), get, std::to_string(3u << 20), 3u << 20},
        {"an empty page", "<?php ", get, "0", 0},
        {"the script's own length", "<?php header('Content-Length: 3'); echo 'abc';", get, "3", 3},
        {"a HEAD request", "<?php echo 'hello';", "HEAD /page.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "", 0},
        {"no content", "<?php http_response_code(204); echo 'dropped';", get, "", 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        Env.WriteDoc("page.php", cases[i].Script);
        const THttpReply reply = SendRaw(Env.Port(), cases[i].Request);
        EXPECT_EQ(reply.HeaderCount("Content-Length"), cases[i].Length.empty() ? 0 : 1);
        EXPECT_EQ(reply.Header("Content-Length"), cases[i].Length);
        EXPECT_EQ(reply.Body.size(), cases[i].Body);
    }
}

TEST_F(AnswerDeliveryTest, ASlowButSteadyReaderGetsTheWholeAnswer)
{
    constexpr size_t AnswerSize = 16u << 20;
    Env.Module->CGIRunner.SetTimeOut(1500);
    Env.WriteDoc("big.php", PageOfSize(AnswerSize));
    const int fd = ConnectWithBuffer(Env.Port(), 262144);
    ASSERT_TRUE(SendAll(fd, "GET /big.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const auto start = Clock::now();
    // 64 KB every 20 ms: steady, and several times longer than the time-out in all.
    const TReceived received = ReceiveAll(fd, 65536, std::chrono::milliseconds(20));
    ::close(fd);
    RecordProperty("ReadMs", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    EXPECT_FALSE(received.Reset);
    EXPECT_EQ(received.Reply.Status, 200);
    EXPECT_EQ(received.Reply.Header("Content-Length"), std::to_string(AnswerSize));
    EXPECT_EQ(received.Reply.Body.size(), AnswerSize);
}

TEST_F(AnswerDeliveryTest, AReaderThatTakesNothingForTheTimeOutIsCutWithAReset)
{
    constexpr size_t AnswerSize = 32u << 20;
    Env.Module->CGIRunner.SetTimeOut(1500);
    Env.WriteDoc("big.php", PageOfSize(AnswerSize));
    const int fd = ConnectWithBuffer(Env.Port());
    ASSERT_TRUE(SendAll(fd, "GET /big.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // The run, then the time-out without a byte taken.
    ASSERT_TRUE(WaitFor([&] { return Env.Module->CGIRunner.RunningCount() == 1; }, std::chrono::seconds(10)));
    ASSERT_TRUE(WaitFor([&] { return Env.Module->HTTPServer.ConnectionCount() == 0; }, std::chrono::seconds(20)));
    const TReceived received = ReceiveAll(fd, 65536, std::chrono::milliseconds(0));
    ::close(fd);
    EXPECT_EQ(received.Reply.Status, 200);
    EXPECT_EQ(received.Reply.Header("Content-Length"), std::to_string(AnswerSize));
    EXPECT_LT(received.Reply.Body.size(), AnswerSize);
    EXPECT_TRUE(received.Reset) << "the cut answer ended as if it were whole";
}

TEST_F(AnswerDeliveryTest, ClientsThatReadNothingHoldNoInterpreter)
{
    constexpr int Clients = 12;
    Env.Module->CGIRunner.SetRunLimits(4, 64);
    Env.Module->CGIRunner.SetTimeOut(20000);
    Env.WriteDoc("big.php", PageOfSize(16u << 20));
    Env.WriteDoc("hello.php", "<?php echo 'hello';");
    std::vector<int> stalled;
    for (int i = 0; i < Clients; ++i) {
        stalled.push_back(ConnectWithBuffer(Env.Port()));
        ASSERT_TRUE(SendAll(stalled.back(), "GET /big.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    // Every run is over; every answer waits for its client.
    ASSERT_TRUE(WaitFor([&] { return Env.Module->CGIRunner.HeldAnswers() == static_cast<size_t>(Clients); },
                        std::chrono::seconds(30)))
        << Env.Module->CGIRunner.HeldAnswers();
    const auto start = Clock::now();
    const THttpReply hello = HttpGet(Env.Port(), "/hello.php");
    RecordProperty("HelloMs", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    EXPECT_EQ(hello.Body, "hello");
    EXPECT_EQ(Env.Module->CGIRunner.HeldAnswers(), static_cast<size_t>(Clients))
        << "the page ran only once answers nobody reads were cut";
    for (const int fd : stalled)
        ::close(fd);
}

TEST_F(AnswerDeliveryTest, BeyondTheMemoryBoundAnAnswerNobodyReadsWaitsInAFileAndHoldsNoInterpreter)
{
    constexpr size_t AnswerSize = 16u << 20;
    Env.Module->CGIRunner.SetRunLimits(1, 8);
    // Room for the first megabytes of two answers that wait, not of three.
    Env.Module->CGIRunner.SetMaxHeldAnswerBytes(5 << 19);
    Env.Module->CGIRunner.SetTimeOut(20000);
    Env.WriteDoc("big.php", NumberedPageOfSize(AnswerSize));
    Env.WriteDoc("hello.php", "<?php echo 'hello';");
    std::atomic<int> runs{0};
    Env.Module->CGIRunner.AfterExecute = [&runs](TObject*) { ++runs; };
    std::vector<int> stalled;
    for (int i = 0; i < 3; ++i) {
        stalled.push_back(ConnectWithBuffer(Env.Port()));
        ASSERT_TRUE(SendAll(stalled.back(), "GET /big.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        ASSERT_TRUE(WaitFor([&] { return runs == i + 1; }, std::chrono::seconds(10)));
    }
    ASSERT_TRUE(WaitFor([&] { return Env.Module->CGIRunner.HeldAnswers() == 3; }, std::chrono::seconds(10)));
    // The only slot is free: the next page runs at once.
    auto hello = std::async(std::launch::async, [this] { return HttpGet(Env.Port(), "/hello.php"); });
    ASSERT_EQ(hello.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the page waited for a slot";
    EXPECT_EQ(hello.get().Body, "hello");
    EXPECT_LE(Env.Module->CGIRunner.HeldAnswerBytes(), Env.Module->CGIRunner.MaxHeldAnswerBytes());
    // Each reader then gets its whole page in order, the one that waited in a file too.
    for (const int fd : stalled) {
        const TReceived received = ReceiveAll(fd, 65536, std::chrono::milliseconds(0));
        ::close(fd);
        EXPECT_FALSE(received.Reset);
        EXPECT_EQ(received.Reply.Status, 200);
        EXPECT_TRUE(IsNumberedPage(received.Reply.Body, AnswerSize)) << received.Reply.Body.size();
    }
    EXPECT_TRUE(WaitFor([&] { return Env.Module->CGIRunner.HeldAnswers() == 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(Env.Module->CGIRunner.HeldAnswerBytes(), 0);
}

TEST_F(AnswerDeliveryTest, WithNoTemporaryFileToBeHadAnswersBeyondTheMemoryBoundHoldBackNewRuns)
{
    Env.Module->RestartServer(false);
    Env.Module->HTTPServer.SpoolFolder = Env.Dir.File("no-such-folder");
    Env.Module->RestartServer(true);
    Env.Module->CGIRunner.SetMaxHeldAnswerBytes(4 << 20);
    Env.Module->CGIRunner.SetTimeOut(20000);
    Env.WriteDoc("big.php", PageOfSize(16u << 20));
    Env.WriteDoc("hello.php", "<?php echo 'hello';");
    const int stalled = ConnectWithBuffer(Env.Port());
    ASSERT_TRUE(SendAll(stalled, "GET /big.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // The answer waits in memory, past the bound, as it can wait nowhere else.
    ASSERT_TRUE(WaitFor([&] { return Env.Module->CGIRunner.HeldAnswerBytes() > Env.Module->CGIRunner.MaxHeldAnswerBytes(); },
                        std::chrono::seconds(10)))
        << Env.Module->CGIRunner.HeldAnswerBytes() << " bytes wait";
    EXPECT_EQ(Env.Module->CGIRunner.HeldAnswers(), 1u);
    auto hello = std::async(std::launch::async, [this] { return HttpGet(Env.Port(), "/hello.php"); });
    EXPECT_EQ(hello.wait_for(std::chrono::seconds(1)), std::future_status::timeout)
        << "a run started while the waiting answers' memory was past its bound";
    // Its reader goes: the memory comes back and the page runs.
    ::close(stalled);
    EXPECT_EQ(hello.get().Body, "hello");
    EXPECT_TRUE(WaitFor([&] { return Env.Module->CGIRunner.HeldAnswerBytes() == 0; }, std::chrono::seconds(10)));
}

TEST_F(AnswerDeliveryTest, AReaderSlowerThanTheMinimumRateIsCutWithAReset)
{
    constexpr size_t AnswerSize = 8u << 20;
    // A test's scale: 256 KB a second after the first second.
    Env.Module->HTTPServer.SetMinWriteRate(256 << 10, 1000);
    Env.Module->CGIRunner.SetTimeOut(20000);
    Env.WriteDoc("big.php", PageOfSize(AnswerSize));
    struct Case {
        const char* Name;
        size_t Chunk;
        std::chrono::milliseconds Pause;
        bool Whole;
    };
    const Case cases[] = {
        // Steady, but never long without a byte: only the rate tells it apart.
        {"40 KB a second", 4096, std::chrono::milliseconds(100), false},
        {"3 MB a second", 65536, std::chrono::milliseconds(20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int fd = ConnectWithBuffer(Env.Port());
        ASSERT_TRUE(SendAll(fd, "GET /big.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        const TReceived received = ReceiveAll(fd, c.Chunk, c.Pause, std::chrono::seconds(15));
        ::close(fd);
        EXPECT_EQ(received.Reply.Status, 200);
        EXPECT_EQ(received.Reply.Header("Content-Length"), std::to_string(AnswerSize));
        if (c.Whole) {
            EXPECT_FALSE(received.Reset);
            EXPECT_EQ(received.Reply.Body.size(), AnswerSize);
        } else {
            EXPECT_TRUE(received.Reset) << "not cut; " << received.Reply.Body.size() << " bytes taken";
            EXPECT_LT(received.Reply.Body.size(), AnswerSize);
        }
    }
}

TEST_F(AnswerDeliveryTest, ReadersThatTrickleOrReadNothingLeaveEveryPHPSlotFree)
{
    // More than a connection holds on its way (the system lets a send buffer grow to 4 MB), so
    // that each answer waits in the server for its reader.
    constexpr size_t PageSize = 6u << 20;
    struct Case {
        const char* Name;
        int Clients;
        // 64 KB from each client every so often; 0: it reads nothing.
        std::chrono::milliseconds Trickle;
    };
    const Case cases[] = {
        {"48 readers that take 64 KB now and then", 48, std::chrono::milliseconds(2000)},
        // why: far more than there are slots; the program's own figure, 200, is the benchmark's.
        {"64 readers that take nothing", 64, std::chrono::milliseconds(0)},
    };
    // why: no waiting answer is cut while the test lasts, so each holds what it can; the cut
    // of slow readers is tested on its own.
    Env.Module->CGIRunner.SetTimeOut(120000);
    Env.Module->HTTPServer.SetMinWriteRate(0, 0);
    Env.Module->CGIRunner.SetMaxHeldAnswerBytes(64 << 20);
    Env.WriteDoc("big.php", PageOfSize(PageSize));
    Env.WriteDoc("hello.php", "<?php echo 'hello';");
    const auto slowestHelloMs = [this] {
        Clock::duration slowest{};
        for (int i = 0; i < 3; ++i) {
            const auto start = Clock::now();
            const THttpReply hello = HttpGet(Env.Port(), "/hello.php");
            slowest = std::max(slowest, Clock::now() - start);
            EXPECT_EQ(hello.Status, 200);
            EXPECT_EQ(hello.Body, "hello");
        }
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count());
    };
    const long long aloneMs = slowestHelloMs();
    RecordProperty("AloneHelloMs", static_cast<int>(aloneMs));
    std::atomic<int> runs{0};
    Env.Module->CGIRunner.AfterExecute = [&runs](TObject*) { ++runs; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        runs = 0;
        std::vector<int> slow;
        // In batches the queue of runs takes, each once its runs are over.
        for (int i = 0; i < c.Clients; ++i) {
            slow.push_back(ConnectWithBuffer(Env.Port()));
            ASSERT_TRUE(SendAll(slow.back(), "GET /big.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
            if ((i + 1) % 16 == 0 || i + 1 == c.Clients) {
                ASSERT_TRUE(WaitFor([&] { return runs == i + 1; }, std::chrono::seconds(60))) << runs << " runs";
            }
        }
        ASSERT_TRUE(WaitFor([&] { return Env.Module->CGIRunner.HeldAnswers() == static_cast<size_t>(c.Clients); },
                            std::chrono::seconds(20)))
            << Env.Module->CGIRunner.HeldAnswers() << " answers wait";
        std::atomic<bool> done{false};
        std::thread trickler;
        if (c.Trickle.count() > 0)
            trickler = std::thread([&] {
                std::string chunk(65536, '\0');
                while (!done) {
                    for (const int fd : slow) {
                        [[maybe_unused]] const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
                    }
                    for (auto until = Clock::now() + c.Trickle; !done && Clock::now() < until;)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        const auto slowestMs = slowestHelloMs();
        RecordProperty(c.Trickle.count() > 0 ? "TricklingHelloMs" : "IdleHelloMs", static_cast<int>(slowestMs));
        // The goal is 1 s; twice that, or three times the page's own time on a loaded machine,
        // leaves a margin. A page that waits for a slot waits for the time-out, a minute more.
        EXPECT_LT(slowestMs, std::max<long long>(2000, 3 * aloneMs));
        EXPECT_EQ(Env.Module->CGIRunner.HeldAnswers(), static_cast<size_t>(c.Clients)) << "slow readers were cut";
        EXPECT_LE(Env.Module->CGIRunner.HeldAnswerBytes(), Env.Module->CGIRunner.MaxHeldAnswerBytes());
        done = true;
        if (trickler.joinable())
            trickler.join();
        for (const int fd : slow)
            ::close(fd);
        EXPECT_TRUE(WaitFor([&] { return Env.Module->HTTPServer.ConnectionCount() == 0; }, std::chrono::seconds(20)));
    }
}

TEST_F(AnswerDeliveryTest, WithATemporaryFolderThatCannotTakeTheOutputLargeAnswersGiveTheirMemoryBack)
{
    constexpr size_t AnswerSize = 20u << 20;
    constexpr int Clients = 6;
    // What the program's heap may hold at most while six answers wait (120 MB of output):
    // their first megabytes, not the rest.
    constexpr size_t HeapBound = 40u << 20;
    const std::string log = Env.Dir.File("php_errors.log");
    Env.Module->UpdateServerValues([&](TServerValues& values) { values.ErrorLog = log; });
    Env.Module->RestartServer(false);
    Env.Module->HTTPServer.SpoolFolder = Env.Dir.File("no-such-folder");
    Env.Module->RestartServer(true);
    Env.WriteDoc("big.php", PageOfSize(AnswerSize));
    Env.WriteDoc("small.php", "<?php echo 'small';");
    ASSERT_EQ(HttpGet(Env.Port(), "/small.php").Body, "small");
    const long before = ResidentKB();
    const size_t heapBefore = LiveHeapBytes();
    THeapPeak peak;

    for (int round = 0; round < 2; ++round) {
        std::vector<std::future<std::pair<int, size_t>>> replies;
        for (int i = 0; i < Clients; ++i)
            replies.push_back(std::async(std::launch::async, [this] { return CountedGet(Env.Port(), "/big.php"); }));
        for (auto& reply : replies) {
            const auto [status, size] = reply.get();
            EXPECT_EQ(status, 200);
            EXPECT_EQ(size, AnswerSize);
        }
    }
    const size_t heapPeak = peak.Stop();
    // why: a sanitizer's allocator keeps freed memory for a while, so how much stays resident
    // says little in a test build; it is recorded, not checked.
    RecordProperty("ResidentGrowthKB", static_cast<int>(ResidentKB() - before));
    RecordProperty("HeapPeakGrowthKB", static_cast<int>((heapPeak - heapBefore) >> 10));
    EXPECT_LT(heapPeak - heapBefore, HeapBound) << "the answers waited in the program's heap";
    // Stopped, the server lets go of what it keeps of the pages it sent (for the browser panel).
    Env.Module->RestartServer(false);
    EXPECT_LT(LiveHeapBytes(), heapBefore + (1u << 20)) << "the answers' memory outlived them";
    EXPECT_EQ(AnswerMemoryFiles(), 0) << "an answer's memory outlived the answer";
    const std::string logged = ReadWholeFile(log);
    size_t told = 0;
    for (size_t at = logged.find("cannot take the output"); at != std::string::npos;
         at = logged.find("cannot take the output", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << logged;
    EXPECT_NE(logged.find(Env.Dir.File("no-such-folder")), std::string::npos) << logged;
}
