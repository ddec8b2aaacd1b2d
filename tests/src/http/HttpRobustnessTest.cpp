// The internal HTTP server against hostile or broken clients: stalled and trickling requests,
// clients that stop reading, oversized heads and bodies, malformed request lines, odd paths
// and many connections at once. Nothing may hang, grow without bound or leave the root.

#include "src/http/HttpTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds on the steady clock since start. A change to the wall clock while a test
// waits cannot shorten or stretch the limits measured with it.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A client socket the test drives byte by byte.
class TRawClient {
public:
    // A positive receiveBuffer shrinks SO_RCVBUF before connect, so the window the server sees
    // stays small and its writes block early. A failed connect is only recorded in FConnected; the
    // descriptor stays open until the destructor.
    explicit TRawClient(int port, int receiveBuffer = 0)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FConnected = ::connect(FFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~TRawClient() { ::close(FFd); }
    // Copying is deleted because two copies would close the same descriptor.
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    bool Connected() const { return FConnected; }

    // Loops because one send may take only part of the bytes. It returns false on the first error
    // or zero-length send, for example once the server has reset the connection. MSG_NOSIGNAL
    // turns a write to a closed peer into an error instead of a SIGPIPE that would end the test
    // process.
    bool Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // Reads for at most `ms`; true once the server has closed its side.
    bool ServerClosedWithin(int ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        char chunk[65536];
        for (;;) {
            // The time left is worked out again on each pass, so data that arrives in many pieces
            // cannot stretch the total wait past ms.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{FFd, POLLIN, 0};
            // A poll that times out or is interrupted goes back to the deadline check instead of
            // reading.
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero is an orderly close. Any error other than EINTR, such as a reset, also counts
            // as closed.
            if (n <= 0)
                return true;
            // Bytes that arrive before the close are kept so a test can check that no success
            // answer came.
            Received.append(chunk, static_cast<size_t>(n));
        }
    }

    // Holds every byte read by ServerClosedWithin, added to across calls.
    std::string Received;

private:
    int FFd = -1;
    bool FConnected = false;
};

class HttpRobustnessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Env.WriteDoc("ok.txt", "OK");
        Env.WriteDoc("sub/index.html", "INDEX");
        // Set before each test so the cut-off cases end within a few seconds.
        // StoppingNeverWaitsForStalledClients raises it again.
        Env.Module->HTTPServer.SetReadTimeOut(ReadTimeOut);
    }

    // In milliseconds. The loops below wait at most 8 of these (3200 ms), and the stalled-reader
    // test sleeps for 6 (2400 ms).
    static constexpr int ReadTimeOut = 400;
    TServerTestEnvironment Env;
};

} // namespace

TEST_F(HttpRobustnessTest, RequestsNotCompleteWithinTheTimeOutAreCutOff)
{
    struct Case {
        std::string name;
        std::string sent;
        // A byte every 100 ms after `sent`, so no single read ever waits for the time-out.
        bool trickle;
    };
    const std::vector<Case> cases = {
        {"nothing sent", "", false},
        {"request line, then silence", "GET /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n", false},
        {"head without its blank line", "GET /ok.txt HTTP/1.1\r\nHost: 127.0.0.1", false},
        {"body shorter than Content-Length", "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nabc", false},
        {"header trickled byte by byte", "GET /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", true},
        {"body trickled byte by byte", "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n", true},
    };
    // Each case gets a fresh connection, so one stalled request cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRawClient client(Env.Port());
        ASSERT_TRUE(client.Connected());
        // For "nothing sent", Send gets an empty view and returns true without any system call.
        ASSERT_TRUE(client.Send(c.sent));
        const auto start = Clock::now();
        bool closed = false;
        // In trickle mode each pass sends one byte and then listens for 100 ms. The server keeps
        // seeing progress, so only a limit on the whole request can close the connection before
        // the 3200 ms bound.
        while (!closed && MillisecondsSince(start) < 8 * ReadTimeOut) {
            // A failed send means the server has already closed or reset the connection, which is
            // the outcome the test waits for.
            if (c.trickle && !client.Send("a"))
                closed = true;
            else
                closed = client.ServerClosedWithin(100);
        }
        EXPECT_TRUE(closed);
        // An unfinished request may get an error reply before the close, but never a success.
        EXPECT_EQ(client.Received.find("200 OK"), std::string::npos);
    }
    // The server still answers afterwards.
    EXPECT_EQ(HttpGet(Env.Port(), "/ok.txt").Body, "OK");
}

TEST_F(HttpRobustnessTest, AClientThatStopsReadingIsCutOff)
{
    // 32 MiB is far more than the 4096-byte receive buffer plus the server's send buffer can hold,
    // so the server's write has to block.
    const std::string big(32 * 1024 * 1024, 'b');
    Env.WriteDoc("big.bin", big);
    TRawClient client(Env.Port(), 4096);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send("GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // Not reading for several time-outs: the server gives up on the stalled write.
    std::this_thread::sleep_for(std::chrono::milliseconds(6 * ReadTimeOut));
    // Draining may take a while because buffered data is read before the close shows, so the wait
    // is bounded at 20 s. Fewer bytes than the file holds shows the server stopped partway.
    ASSERT_TRUE(client.ServerClosedWithin(20000));
    EXPECT_LT(client.Received.size(), big.size());
}

TEST_F(HttpRobustnessTest, StoppingNeverWaitsForStalledClients)
{
    // A time-out far beyond the test, so only stopping can end these connections.
    Env.Module->HTTPServer.SetReadTimeOut(60000);
    // Three kinds of stall: nothing at all, a head without its blank line, and a body two bytes
    // short of its Content-Length of 10. The loop below cycles through them by i % 3.
    const std::vector<std::string> stalls = {"", "GET /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                                             "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\nab"};
    std::vector<std::unique_ptr<TRawClient>> clients;
    // Many idle connections neither crash the server nor keep it from answering others.
    for (int i = 0; i < 200; ++i) {
        clients.push_back(std::make_unique<TRawClient>(Env.Port()));
        ASSERT_TRUE(clients.back()->Connected());
        clients.back()->Send(stalls[static_cast<size_t>(i) % stalls.size()]);
    }
    // The server must still answer a normal request while all 200 stalled connections are held
    // open.
    EXPECT_EQ(HttpGet(Env.Port(), "/ok.txt").Body, "OK");

    const auto start = Clock::now();
    // With a 60 s time-out, ending within 5000 ms means the stop did not wait for any stalled
    // read.
    Env.Module->RestartServer(false);
    EXPECT_LT(MillisecondsSince(start), 5000);
    EXPECT_FALSE(Env.Module->Active());
    // Each stalled client must see its connection closed within 2 s of the stop.
    for (const auto& client : clients)
        EXPECT_TRUE(client->ServerClosedWithin(2000));
}

TEST_F(HttpRobustnessTest, OversizedAndMalformedRequestsAreRefused)
{
    struct Case {
        std::string name;
        std::string raw;
        int status;
    };
    // Grows in 6-byte "X: y" lines until it reaches at least 200 KiB. Each line is short, so only
    // a limit on the head as a whole can refuse it.
    std::string manyHeaders = "GET /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    while (manyHeaders.size() < 200 * 1024)
        manyHeaders += "X: y\r\n";
    // 10000 copies of "/.." make a 30000-byte path made only of dot segments.
    std::string climbs;
    for (int i = 0; i < 10000; ++i)
        climbs += "/..";
    // A status of 0 means no answer could be parsed. That is the HTTP/0.9 case, whose connection
    // ends at the read time-out.
    const std::vector<Case> cases = {
        {"endless request line", "GET /" + std::string(200 * 1024, 'a'), 431},
        {"endless header line", "GET /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX: " + std::string(200 * 1024, 'a'), 431},
        {"too many headers", manyHeaders + "\r\n", 431},
        {"10 GB body announced", "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10737418240\r\n\r\n", 413},
        {"absurd Content-Length",
         "POST /ok.txt HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
        {"negative Content-Length", "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"garbage Content-Length", "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 12abc\r\n\r\n", 400},
        {"signed Content-Length", "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: +2\r\n\r\nab", 400},
        {"Content-Length and chunked",
         "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411},
        {"two Transfer-Encoding headers",
         "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n"
         "Content-Length: 3\r\n\r\nabc",
         400},
        {"the same Transfer-Encoding twice",
         "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: identity\r\ntransfer-encoding: identity\r\n"
         "Content-Length: 3\r\n\r\nabc",
         400},
        {"one Transfer-Encoding: identity",
         "POST /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: identity\r\nContent-Length: 3\r\n\r\nabc", 200},
        {"request line without version", "GET /ok.txt\r\n\r\n", 400},
        // A head that never ends gets no answer; the connection closes at the time-out.
        {"HTTP/0.9 request", "GET /ok.txt\r\n", 0},
        {"lowercase method", "get /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 501},
        {"unknown method", "BREW /ok.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 501},
        {"lowercase protocol", "GET /ok.txt http/1.1\r\n\r\n", 400},
        {"raw zero byte in the path", std::string("GET /ok.txt\0.html HTTP/1.1\r\n\r\n", 30), 400},
        {"very long path", "GET /" + std::string(60 * 1024, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 403},
        {"very long path of dot segments", "GET " + climbs + "/etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 403},
        {"absolute file system path", "GET /etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404},
        {"folder without trailing slash", "GET /sub HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        const THttpReply reply = SendRaw(Env.Port(), c.raw);
        EXPECT_EQ(reply.Status, c.status);
        // "root:" could only show up if a file outside the document root had been sent.
        EXPECT_EQ(reply.Raw.find("root:"), std::string::npos);
        // Every case must end within 5 s, including the one that gets no answer and waits for the
        // 400 ms read time-out.
        EXPECT_LT(MillisecondsSince(start), 5000);
    }
}
