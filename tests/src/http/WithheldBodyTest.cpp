// Requests whose body is slow to come, or never comes, wait for it without an interpreter
// slot: clients that send a POST head and hold back the body cannot keep PHP pages from being
// answered, and a body that does come still reaches its script whole, also past the part the
// server holds in memory.

#include "src/http/HttpTestSupport.h"

#include "http/zuHttpConnection.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

TEST(WithheldBody, HeadsWithoutTheirBodyTakeNoInterpreterSlot)
{
    TServerTestEnvironment env;
    env.Module->CGIRunner.SetRunLimits(2, 4);
    env.WriteDoc("echo.php", "<?php echo 'got ', file_get_contents('php://input');");
    env.WriteDoc("quick.php", "<?php echo 'quick';");
    // More than the slots and the queue together.
    std::vector<int> withheld;
    for (int i = 0; i < 8; ++i) {
        const int fd = ConnectLoopback(env.Port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, "POST /echo.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n\r\n"));
        withheld.push_back(fd);
    }
    ASSERT_TRUE(WaitFor([&] { return env.Module->HTTPServer.ConnectionCount() >= 8; }, std::chrono::seconds(5)));
    EXPECT_EQ(env.Module->CGIRunner.RunningCount(), 0u);

    const auto start = Clock::now();
    const THttpReply quick = HttpGet(env.Port(), "/quick.php");
    EXPECT_EQ(quick.Status, 200);
    EXPECT_EQ(quick.Body, "quick");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));

    // A body that comes late is still answered.
    ASSERT_TRUE(SendAll(withheld[0], "late"));
    const THttpReply late = ParseReply(ReceiveUntilClosed(withheld[0], 10000));
    EXPECT_EQ(late.Status, 200);
    EXPECT_EQ(late.Body, "got late");
    for (const int fd : withheld)
        ::close(fd);
}

TEST(WithheldBody, ABodyPastThePartHeldInMemoryArrivesWhole)
{
    TServerTestEnvironment env;
    env.WriteDoc("look.php", "<?php $b = file_get_contents('php://input');\n"
                             "echo strlen($b), ' ', md5($b);");
    const size_t held = THTTPConnection::MaxBodyHeldInMemory;
    for (const size_t size : {held - 1, held, held + 1, 3 * held + 12345}) {
        SCOPED_TRACE(size);
        std::string body(size, '\0');
        for (size_t i = 0; i < size; ++i)
            body[i] = static_cast<char>((i * 131) ^ (i >> 9));
        const THttpReply reply = HttpPost(env.Port(), "/look.php", body, "application/octet-stream");
        EXPECT_EQ(reply.Status, 200);
        // md5 of the same bytes, worked out by the interpreter from a file the test wrote.
        const std::string file = env.Dir.Write("body.bin", body);
        env.WriteDoc("sum.php", "<?php $b = file_get_contents('" + file + "'); echo strlen($b), ' ', md5($b);");
        EXPECT_EQ(reply.Body, HttpGet(env.Port(), "/sum.php").Body);
    }
}
