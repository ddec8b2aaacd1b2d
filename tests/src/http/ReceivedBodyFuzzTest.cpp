// Mutated requests through the server's taking of a whole body before the interpreter runs:
// what is taken (in memory or, past the part held there, in a temporary file) is handed on
// exactly as it was sent, never more than the request announced, and a body cut short is
// refused; no input crashes, hangs or trips a sanitizer.

#include "http/zuHttpConnection.h"
#include "http/zuHttpRequest.h"

#include "support/MutationFuzzer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Post(const std::string& body)
{
    return "POST /form.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

void ReceiveBodyFrom(const std::string& bytes)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    std::thread sender([&] {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(ends[1], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(ends[1], SHUT_WR);
    });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    {
        THTTPConnection connection(ends[0], 200, address, address);
        TNetHTTPRequestInfo request;
        const TRequestParseResult result = connection.ReadRequest(request);
        if (result.Status == 0 && connection.ReceiveBody()) {
            std::string body;
            while (connection.BodyLeft() > 0 && connection.ReadBody(body, 65536)) {
            }
            EXPECT_EQ(connection.BodyLeft(), 0);
            EXPECT_EQ(static_cast<std::int64_t>(body.size()), result.ContentLength);
            // invariant: the body is the bytes that follow the head, as sent.
            EXPECT_NE(bytes.find(body), std::string::npos);
        }
        connection.Finish(false);
    }
    sender.join();
    ::close(ends[1]);
}

} // namespace

TEST(ReceivedBodyFuzz, MutatedBodiesAreHandedOnAsSentOrRefused)
{
    std::string large(THTTPConnection::MaxBodyHeldInMemory + 4099, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + (i >> 8));
    const std::vector<std::string> seeds = {
        Post("name=Anna&comment=Hi+there"),
        Post(large),
        "POST /wait.php HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\nbody",
        "GET /page.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
    };
    fuzz::TFuzzOptions options;
    options.Cases = 1000;
    options.MaxInputSize = 2 * THTTPConnection::MaxBodyHeldInMemory;
    options.CaseTimeoutMs = 5000;
    options.Dictionary = {"Content-Length: ", "\r\n\r\n", "0", "-1", "99999999", "Expect: 100-continue"};
    EXPECT_GE(fuzz::FuzzReader("http-received-body", seeds, ReceiveBodyFrom, options), static_cast<int>(seeds.size()));
}
