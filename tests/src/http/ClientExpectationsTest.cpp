// What PHP scripts and HTTP clients expect of the server, through curl (or the raw client where
// curl cannot send the request), the real server and php-cgi: only the headers a client sent
// reach the script, the CGI Status line and malformed script headers never reach the client,
// answers are dated and typed (a script's 304 has no type, length or body), malformed requests and bodies that do not come are refused with
// an answer, and the room for bodies goes by the bytes that came.

#include "src/http/CurlClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets its own server environment, and SetUp writes two PHP pages into it before the
// test body runs. Raw sends a hand-written request to that server, for cases where curl would
// change or refuse the request.
class ClientExpectationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page prints every entry of getallheaders() sorted by name, one "name=value" per
        // line. It then says whether Authorization and Referer are set in $_SERVER and lists the
        // cookie names. Every printed line ends in a newline, which HasLine relies on.
        Env.WriteDoc("headers.php", "<?php $h = getallheaders(); ksort($h); foreach ($h as $k => $v) echo \"$k=$v\\n\";"
                                    "echo 'auth=', isset($_SERVER['HTTP_AUTHORIZATION']) ? 'set' : 'unset', \"\\n\";"
                                    "echo 'referer=', isset($_SERVER['HTTP_REFERER']) ? 'set' : 'unset', \"\\n\";"
                                    "echo 'cookies=', implode(',', array_keys($_COOKIE)), \"\\n\";");
        // The page answers with the byte count of the request body, so "twelve bytes" gives "12"
        // and an empty body gives "0".
        Env.WriteDoc("echo.php", "<?php echo strlen(file_get_contents('php://input'));");
    }

    THttpReply Raw(const std::string& head) { return SendRaw(Env.Port(), head); }

    TServerTestEnvironment Env;
};

// Lines of a body, as a set of "name=value" texts.
bool HasLine(const std::string& body, const std::string& line)
{
    // Prefixing a newline lets the first line match like the others. The newline after the needle
    // keeps "auth=set" from matching a longer line such as "auth=settled".
    return ("\n" + body).find("\n" + line + "\n") != std::string::npos;
}

} // namespace

TEST_F(ClientExpectationsTest, TheHandOversHeadersReachTheScriptEmptyWhenNotSent)
{
    // Empty "User-Agent:" and "Accept:" make curl leave those headers out, so only Host is sent.
    // The expected body still lists every name with an empty value, and for the same reason
    // isset() reports Authorization and Referer as set.
    const THttpReply bare = Curl(Env.Port(), {"-H", "User-Agent:", "-H", "Accept:"}, "/headers.php");
    ASSERT_EQ(bare.Status, 200);
    // The headers of the hand-over's table (and the server's Redirect-Status) are always there.
    EXPECT_EQ(bare.Body, "Accept=\nAccept-Encoding=\nAccept-Language=\nAuthorization=\nCache-Control=\nConnection=\n"
                         "Content-Encoding=\nContent-Length=\nContent-Type=\nContent-Version=\nCookie=\nDate=\n"
                         "Derived-From=\nExpires=\nFrom=\nHost=127.0.0.1:" +
                             std::to_string(Env.Port()) +
                             "\nIf-Modified-Since=\nRedirect-Status=200\nReferer=\nTitle=\nUser-Agent=\n"
                             "auth=set\nreferer=set\ncookies=\n");

    // Two Accept headers are expected to reach the script joined by ", ", and two Cookie headers
    // are expected to yield both names. "Cache_Control" must not fill Cache-Control, because CGI
    // writes '-' as '_' and both names would map to HTTP_CACHE_CONTROL.
    const THttpReply repeated =
        Curl(Env.Port(),
             {"-H", "User-Agent:", "-H", "Accept: text/html", "-H", "Accept: application/json", "-H", "Cookie: a=1", "-H",
              "Cookie: b=2", "-H", "Authorization: Basic eDp5", "-H", "Cache_Control: poser"},
             "/headers.php");
    ASSERT_EQ(repeated.Status, 200);
    EXPECT_TRUE(HasLine(repeated.Body, "Accept=text/html, application/json")) << repeated.Body;
    EXPECT_TRUE(HasLine(repeated.Body, "cookies=a,b")) << repeated.Body;
    EXPECT_TRUE(HasLine(repeated.Body, "auth=set")) << repeated.Body;
    EXPECT_TRUE(HasLine(repeated.Body, "Cache-Control=")) << "an underscore name poses as no header";
    EXPECT_EQ(repeated.Body.find("poser"), std::string::npos);
}

TEST_F(ClientExpectationsTest, TheStatusLineAndMalformedScriptHeadersNeverReachTheClient)
{
    // The script's CGI Status header is expected to become the reply's status code and to be
    // dropped as a header, while other script headers such as X-Kept go out unchanged.
    Env.WriteDoc("status.php", "<?php header('Status: 404 Not Found'); header('X-Kept: yes'); echo 'gone';");
    const THttpReply status = Curl(Env.Port(), {}, "/status.php");
    EXPECT_EQ(status.Status, 404);
    EXPECT_EQ(status.HeaderCount("Status"), 0);
    EXPECT_EQ(status.Header("X-Kept"), "yes");
    EXPECT_EQ(status.Body, "gone");

    // None of these is a valid "name: value" field: one has no colon, one has a space in the name
    // and one has parentheses. Each must give a 500 whose page says "malformed header" in place of
    // the script's body, and the line must be absent from the raw reply.
    for (const std::string header : {"Bad line without colon", "Sp ace: x", "(x): y"}) {
        SCOPED_TRACE(header);
        Env.WriteDoc("bad.php", "<?php header('" + header + "'); echo 'SCRIPT BODY';");
        const THttpReply bad = Curl(Env.Port(), {}, "/bad.php");
        EXPECT_EQ(bad.Status, 500);
        EXPECT_EQ(bad.Raw.find("\r\n" + header + "\r\n"), std::string::npos);
        EXPECT_NE(bad.Body.find("malformed header"), std::string::npos) << bad.Body;
        EXPECT_EQ(bad.Body.find("SCRIPT BODY"), std::string::npos);
    }
}

TEST_F(ClientExpectationsTest, AnswersAreDatedAndTextSaysItsCharset)
{
    Env.WriteDoc("style.css", "body {}");
    Env.WriteDoc("notes.txt", "notes");
    Env.WriteDoc("logo.png", "\x89PNG\r\n\x1a\n");
    struct Case {
        std::string target;
        int status;
        std::string type;
    };
    // Text types must carry "; charset=UTF-8" and the PNG must not. The 404 page and the 403 page
    // are HTML; the 403 comes from a path that climbs above the root, which curl sends unchanged.
    // A PHP page with no type of its own gets text/html.
    const std::vector<Case> cases = {
        {"/style.css", 200, "text/css; charset=UTF-8"},
        {"/notes.txt", 200, "text/plain; charset=UTF-8"},
        {"/logo.png", 200, "image/png"},
        {"/missing.html", 404, "text/html; charset=UTF-8"},
        {"/../x", 403, "text/html; charset=UTF-8"},
        {"/echo.php", 200, "text/html; charset=UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const THttpReply reply = Curl(Env.Port(), {}, c.target);
        EXPECT_EQ(reply.Status, c.status);
        EXPECT_EQ(reply.Header("Content-Type"), c.type);
        // "Sun, 06 Nov 1994 08:49:37 GMT"
        const std::string date = reply.Header("Date");
        // The date form shown above always has 29 characters, so checking the length and the "
        // GMT" ending tests the shape without pinning the time.
        EXPECT_EQ(date.size(), 29u) << date;
        EXPECT_EQ(date.substr(date.size() - 4), " GMT") << date;
        EXPECT_EQ(reply.HeaderCount("Date"), 1);
    }
    // A HEAD request must still carry the same type and exactly one Date header.
    const THttpReply head = Curl(Env.Port(), {"--head"}, "/style.css");
    EXPECT_EQ(head.Header("Content-Type"), "text/css; charset=UTF-8");
    EXPECT_EQ(head.HeaderCount("Date"), 1);
}

TEST_F(ClientExpectationsTest, AScriptsNotModifiedAnswerHasNoTypeLengthOrBody)
{
    // Each way a script can say "not modified"; the interpreter adds its default type beside a
    // Status line, which must not go out either.
    const std::vector<std::pair<std::string, std::string>> ways = {
        {"the response code", "http_response_code(304);"},
        {"a Status line", "header('Status: 304 Not Modified');"},
        {"a Status line in lower case", "header('status: 304');"},
        {"a Status line and a type of its own", "header('Status: 304 Not Modified'); header('Content-Type: text/plain');"},
    };
    for (const auto& [name, notModified] : ways) {
        SCOPED_TRACE(name);
        // The page always sends an ETag. Only when If-None-Match equals that ETag does it take the
        // not-modified way, echoing text that must never reach the client. The first GET sends no
        // validator, so it gets the full page.
        Env.WriteDoc("cached.php", "<?php header('ETag: \"v1\"');\n"
                                   "if (($_SERVER['HTTP_IF_NONE_MATCH'] ?? '') === '\"v1\"') { " + notModified +
                                       " echo 'dropped'; exit; }\n"
                                       "echo 'page';");
        const THttpReply first = Curl(Env.Port(), {}, "/cached.php");
        EXPECT_EQ(first.Status, 200);
        EXPECT_EQ(first.Header("Content-Type"), "text/html; charset=UTF-8");
        EXPECT_EQ(first.Body, "page");
        const THttpReply again =
            SendRaw(Env.Port(), "GET /cached.php HTTP/1.1\r\nHost: 127.0.0.1\r\nIf-None-Match: \"v1\"\r\n\r\n");
        // The second request carries the matching validator. Its 304 must keep the ETag but lose
        // Content-Type, Content-Length, the Status line and the echoed body.
        EXPECT_EQ(again.Status, 304);
        EXPECT_EQ(again.Header("ETag"), "\"v1\"");
        EXPECT_EQ(again.HeaderCount("Content-Type"), 0) << again.Raw;
        EXPECT_EQ(again.HeaderCount("Content-Length"), 0) << again.Raw;
        EXPECT_EQ(again.HeaderCount("Status"), 0) << again.Raw;
        EXPECT_EQ(again.Body, "");
    }
}

TEST_F(ClientExpectationsTest, MalformedRequestsAreRefused)
{
    const std::string port = std::to_string(Env.Port());
    struct Case {
        std::string name;
        std::string head;
    };
    // Every case here must get 400. They cover a NUL byte or a bare CR inside a value, a repeated
    // Host, HTTP/1.1 without Host, and a port just past 65535 as well as one far past it.
    const std::vector<Case> cases = {
        {"zero byte in a value", "GET /echo.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: a" + std::string(1, '\0') + "b\r\n\r\n"},
        {"lone CR in a value", "GET /echo.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: a\rb\r\n\r\n"},
        {"second Host", "GET /echo.php HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n\r\n"},
        {"no Host in HTTP/1.1", "GET /echo.php HTTP/1.1\r\nX-A: a\r\n\r\n"},
        {"port above 65535", "GET /echo.php HTTP/1.1\r\nHost: 127.0.0.1:70000\r\n\r\n"},
        {"port far above", "GET /echo.php HTTP/1.1\r\nHost: localhost:99999999\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THttpReply reply = Raw(c.head);
        EXPECT_EQ(reply.Status, 400);
    }
    // curl leaves out the Host header when told to.
    EXPECT_EQ(Curl(Env.Port(), {"-H", "Host:"}, "/echo.php").Status, 400);
    // 65536 is one past the largest port.
    EXPECT_EQ(Curl(Env.Port(), {"-H", "Host: 127.0.0.1:65536"}, "/echo.php").Status, 400);
    // What stays well-formed still passes.
    EXPECT_EQ(Raw("GET /echo.php HTTP/1.0\r\n\r\n").Status, 200) << "HTTP/1.0 needs no Host";
    // 65535, the largest port, is accepted, and so is a tab inside a header value.
    EXPECT_EQ(Raw("GET /echo.php HTTP/1.1\r\nHost: 127.0.0.1:65535\r\nX-A: a\tb\r\n\r\n").Status, 200);
}

TEST_F(ClientExpectationsTest, ABodyThatNeverComesIsAnswered408)
{
    // The read time-out and the CGI time-out are both 1.5 s so that a missing body ends quickly.
    // The same 408 is expected whether the target is a PHP page or a static file.
    Env.Module->HTTPServer.SetReadTimeOut(1500);
    Env.Module->CGIRunner.SetTimeOut(1500);
    Env.WriteDoc("static.txt", "static");
    for (const std::string target : {"/echo.php", "/static.txt"}) {
        SCOPED_TRACE(target);
        // Content-Length announces 100 bytes but only 11 follow, and the client then waits for the
        // answer.
        const THttpReply shortBody =
            Raw("POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nonly a part");
        EXPECT_EQ(shortBody.Status, 408);
        EXPECT_NE(shortBody.Body.find("did not arrive in time"), std::string::npos) << shortBody.Body;
    }
    // A script asks for the body with "100 Continue"; a client that then sends nothing is told.
    const THttpReply continued =
        Raw("POST /echo.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n");
    // rfind at position 0 is a prefix test. The raw reply must begin with the interim 100 Continue
    // and then the 408 straight after it, with nothing in between.
    EXPECT_EQ(continued.Raw.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 408 Request Timeout\r\n", 0), 0u) << continued.Raw;
}

TEST_F(ClientExpectationsTest, RoomForBodiesGoesByTheBytesThatCame)
{
    // Sixteen clients announce 64 MB each and send nothing: they hold no room.
    std::vector<int> withheld;
    // Each connection announces 67108864 bytes (64 MiB) and sends no body, and stays open until
    // the end of the test.
    for (int i = 0; i < 16; ++i) {
        const int fd = ConnectLoopback(Env.Port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, "POST /echo.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 67108864\r\n\r\n"));
        withheld.push_back(fd);
    }
    // Waiting until the server counts all sixteen connections ensures the next request arrives
    // while they are held.
    ASSERT_TRUE(WaitFor([this] { return Env.Module->HTTPServer.ConnectionCount() >= 16; }, std::chrono::seconds(10)));
    // Had room been reserved by announced length, the sixteen connections would claim 1 GiB
    // between them. The 12-byte body must still be read and echoed as "12".
    const THttpReply reply = Curl(Env.Port(), {"--data-binary", "twelve bytes"}, "/echo.php");
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body, "12");
    for (const int fd : withheld)
        ::close(fd);
}

TEST_F(ClientExpectationsTest, ABodyThatTricklesIsCut)
{
    const int fd = ConnectLoopback(Env.Port());
    ASSERT_GE(fd, 0);
    // One million bytes are announced but only a single byte follows.
    ASSERT_TRUE(SendAll(fd, "POST /echo.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\n\r\nx"));
    // One byte now and then keeps the connection alive but far below any usable rate.
    std::string received;
    // Each round waits briefly for any reply and then sends one more byte. The loop stops as soon
    // as reply bytes arrive, or after at most 200 rounds. The send's result is not checked, since
    // the server may already have closed the connection.
    for (int i = 0; i < 200 && received.empty(); ++i) {
        received = ReceiveUntilClosed(fd, 100);
        SendAll(fd, "x");
    }
    ::close(fd);
    const THttpReply reply = ParseReply(received);
    EXPECT_EQ(reply.Status, 408);
    EXPECT_NE(reply.Body.find("too slowly"), std::string::npos) << reply.Body;
}

TEST_F(ClientExpectationsTest, ABodyWithNowhereToWaitIsAnsweredWithAPage)
{
    // The server is stopped before its spool folder changes and restarted afterwards, so it picks
    // up the new folder, which does not exist. A 512 KiB body must then get a 503 with a page.
    Env.Module->RestartServer(false);
    Env.Module->HTTPServer.SpoolFolder = Env.Dir.Path() + "/no-such-folder";
    Env.Module->RestartServer(true);
    const std::string body = Env.Dir.Write("body.bin", std::string(512 * 1024, 'b'));
    const THttpReply reply = Curl(Env.Port(), {"--data-binary", "@" + body}, "/echo.php");
    EXPECT_EQ(reply.Status, 503);
    EXPECT_NE(reply.Body.find("could not be stored"), std::string::npos) << reply.Body;
}

TEST_F(ClientExpectationsTest, AFullTemporaryFolderIsAnswered507WithAPage)
{
    // A 256 KB file system that no path leads to once it is detached: only its descriptor does.
    const std::string folder = Env.Dir.Path() + "/small";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Mounting needs privileges the test may lack, so the test is skipped when the mount fails.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // The O_PATH descriptor keeps the detached file system reachable, and the server reaches it
    // only through /proc/self/fd/<fd>.
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::umount2(folder.c_str(), MNT_DETACH);
    ASSERT_GE(fd, 0);
    Env.Module->RestartServer(false);
    Env.Module->HTTPServer.SpoolFolder = "/proc/self/fd/" + std::to_string(fd);
    Env.Module->RestartServer(true);
    // A 1 MiB body cannot fit in the 256 KiB file system, so it must be answered 507.
    const std::string body = Env.Dir.Write("body.bin", std::string(1024 * 1024, 'b'));
    const THttpReply reply = Curl(Env.Port(), {"--data-binary", "@" + body}, "/echo.php");
    EXPECT_EQ(reply.Status, 507);
    EXPECT_NE(reply.Body.find("temporary folder is full"), std::string::npos) << reply.Body;
    // A body that fits still runs.
    EXPECT_EQ(Curl(Env.Port(), {"--data-binary", "small"}, "/echo.php").Body, "5");
    // The server is stopped before the descriptor is closed, so it never uses a folder path that
    // no longer leads anywhere.
    Env.Module->RestartServer(false);
    ::close(fd);
}
