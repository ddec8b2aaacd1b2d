// Clients that shut their sending side once the request is out (as some HTTP/1.0 clients and
// tools do) still get their answer from a PHP page, as from a static one; a client that has
// closed altogether still ends its run.

#include "src/http/HttpTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The final answer of `raw`, past any interim ("1xx") answers before it.
THttpReply FinalAnswer(std::string raw)
{
    while (raw.compare(0, 10, "HTTP/1.1 1") == 0) {
        const size_t end = raw.find("\r\n\r\n");
        if (end == std::string::npos)
            break;
        raw.erase(0, end + 4);
    }
    return ParseReply(std::move(raw));
}

} // namespace

TEST(HalfClosedClient, GetsItsAnswer)
{
    TServerTestEnvironment env;
    // The pause makes sure the server sees the client's end while the script runs.
    env.WriteDoc("page.php", "<?php usleep(300000); echo 'answered ', file_get_contents('php://input');");
    env.WriteDoc("page.txt", "static");
    struct Case {
        const char* Name;
        std::string Request;
        std::string Body;
    };
    const std::vector<Case> cases = {
        {"HTTP/1.0 GET", "GET /page.php HTTP/1.0\r\n\r\n", "answered "},
        {"HTTP/1.1 GET", "GET /page.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "answered "},
        {"HTTP/1.0 POST", "POST /page.php HTTP/1.0\r\nContent-Length: 4\r\n\r\nbody", "answered body"},
        {"static page", "GET /page.txt HTTP/1.0\r\n\r\n", "static"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int fd = ConnectLoopback(env.Port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, c.Request));
        ::shutdown(fd, SHUT_WR);
        const auto start = Clock::now();
        const THttpReply reply = FinalAnswer(ReceiveUntilClosed(fd, 10000));
        ::close(fd);
        EXPECT_EQ(reply.Status, 200);
        EXPECT_EQ(reply.Body, c.Body);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    }
    EXPECT_TRUE(WaitFor([&] { return env.Module->CGIRunner.RunningCount() == 0; }, std::chrono::seconds(3)));
}

TEST(HalfClosedClient, AClientThatClosedAltogetherStillEndsItsRun)
{
    TServerTestEnvironment env;
    const std::string marker = env.Dir.File("pid");
    env.WriteDoc("long.php", "<?php " + PHPHostPid + "file_put_contents('" + marker + "', host_pid()); sleep(30); echo 'late';");
    const int fd = ConnectLoopback(env.Port());
    ASSERT_TRUE(SendAll(fd, "GET /long.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(WaitFor([&] { return ReadPid(marker) > 0; }, std::chrono::seconds(10)));
    ::close(fd);
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(ReadPid(marker)); }, std::chrono::seconds(3)));
    EXPECT_TRUE(WaitFor([&] { return env.Module->CGIRunner.RunningCount() == 0; }, std::chrono::seconds(3)));
}
