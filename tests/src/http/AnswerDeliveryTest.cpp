// How a PHP script's answer reaches its client, through the real server and php-cgi: with the
// length of its body, whole to a slow but steady reader, cut with a reset for one that takes
// nothing; clients that read nothing hold no interpreter (up to a bound of such answers); and
// a temporary folder that cannot take the output costs no memory once the answers are out.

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

// Reads all there is, `chunk` bytes at a time with `pause` after each read.
TReceived ReceiveAll(int fd, size_t chunk, std::chrono::milliseconds pause)
{
    std::string raw;
    std::string buffer(chunk, '\0');
    TReceived received;
    for (;;) {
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

TEST_F(AnswerDeliveryTest, BeyondTheBoundAnAnswerNobodyReadsKeepsItsInterpreter)
{
    Env.Module->CGIRunner.SetRunLimits(1, 8);
    Env.Module->CGIRunner.SetMaxHeldAnswers(2);
    Env.Module->CGIRunner.SetTimeOut(3000);
    Env.WriteDoc("big.php", PageOfSize(16u << 20));
    Env.WriteDoc("hello.php", "<?php echo 'hello';");
    std::atomic<int> runs{0};
    Env.Module->CGIRunner.AfterExecute = [&runs](TObject*) { ++runs; };
    std::vector<int> stalled;
    for (int i = 0; i < 3; ++i) {
        stalled.push_back(ConnectWithBuffer(Env.Port()));
        ASSERT_TRUE(SendAll(stalled.back(), "GET /big.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        ASSERT_TRUE(WaitFor([&] { return runs == i + 1; }, std::chrono::seconds(10)));
    }
    EXPECT_EQ(Env.Module->CGIRunner.HeldAnswers(), 2u);
    // Two answers wait without a slot; the third keeps the only one until it has gone.
    auto hello = std::async(std::launch::async, [this] { return HttpGet(Env.Port(), "/hello.php"); });
    EXPECT_EQ(hello.wait_for(std::chrono::seconds(1)), std::future_status::timeout);
    ::close(stalled.back());
    EXPECT_EQ(hello.get().Body, "hello");
    stalled.pop_back();
    for (const int fd : stalled)
        ::close(fd);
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
