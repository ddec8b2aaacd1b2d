// What the built-in server hands to a PHP script and what it makes of the script's answer:
// the request target, every request header, PATH_INFO, every method, HEAD, the script's status
// beside Location, its own Cache-Control, 404 and 403, and the bound of the error page. Through
// the real server, the real php-cgi and curl as the client, besides tables on the pieces.

#include "http/zuCGIRunner.h"

#include "src/http/CurlClient.h"
#include "src/http/HttpTestSupport.h"

#include "http/zuHttpRequest.h"
#include "http/zuHttpResponse.h"

#include "Platform/files/FileNames.h"
#include "Platform/text/TextUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prints what PHP saw: one "NAME=value" line per variable ("(unset)" for a missing one), then
// the standard input.
constexpr std::string_view ProbeScript = R"(<?php
header('X-Probe: ran');
foreach (['REQUEST_METHOD', 'REQUEST_URI', 'SCRIPT_NAME', 'PATH_INFO', 'PATH_TRANSLATED', 'SCRIPT_FILENAME',
          'PHP_SELF', 'SERVER_NAME', 'SERVER_PORT', 'QUERY_STRING', 'CONTENT_TYPE', 'CONTENT_LENGTH',
          'HTTP_X_WP_NONCE', 'HTTP_X_HTTP_METHOD_OVERRIDE', 'HTTP_PROXY', 'HTTP_X_UNDER', 'HTTP_X_REPEATED'] as $k)
    echo $k, '=', array_key_exists($k, $_SERVER) ? $_SERVER[$k] : '(unset)', "\n";
echo 'INPUT=', file_get_contents('php://input'), "\n";
echo 'STDIN=', rawurlencode(file_get_contents('php://stdin')), "\n";
)";

// Finds the line "KEY=value" that the probe script printed and returns its value, or "(no line)"
// when there is none; this differs from the script's own "(unset)", so a missing line never passes
// for an unset variable. The search runs in the body with a "\n" put in front, so the first line
// matches too and a key matches only at the start of a line: "PATH_INFO" never finds
// "XPATH_INFO=". Example: body "A=1\nB=22\n", key "B": the prefix "\nB=" is found at 4, the value
// starts at 4 + 2 = 6, and the newline at 8 gives length 2, "22".
std::string ProbeLine(const std::string& body, const std::string& key)
{
    const std::string prefix = "\n" + key + "=";
    const size_t start = ("\n" + body).find(prefix);
    if (start == std::string::npos)
        return "(no line)";
    const size_t end = body.find('\n', start);
    return body.substr(start + prefix.size() - 1, end == std::string::npos ? end : end - start - prefix.size() + 1);
}

// Parses a head that has no closing blank line; a status other than 0 fails the calling test but
// still returns the request as far as it was parsed.
TNetHTTPRequestInfo HandOverRequest(const std::string& head)
{
    TNetHTTPRequestInfo request;
    EXPECT_EQ(ParseRequestHead(head, request).Status, 0);
    request.RemoteIP = "127.0.0.1";
    return request;
}

// Builds the environment for a fixed script: root "/srv/www/" with its trailing slash, port 7905
// as in the tables' Host headers, and path info handed in as the context's, not taken from the
// target. So PATH_TRANSLATED for "/2026/post/" is the root followed by the path info without its
// first slash, "/srv/www/2026/post/", and SERVER_NAME without a Host header falls back to LocalIP.
std::vector<std::string> HandOverEnvironment(const std::string& head, const std::string& pathInfo = "")
{
    TCGIRunContext context;
    context.DocumentRoot = "/srv/www/";
    context.ScriptPath = "/srv/www/index.php";
    context.PathInfo = pathInfo;
    context.LocalIP = "127.0.0.1";
    context.LocalPort = 7905;
    return BuildCGIEnvironment(HandOverRequest(head), context);
}

// The value of NAME, "(absent)" without one, "(twice)" when it is there more than once.
std::string EnvValue(const std::vector<std::string>& environment, const std::string& name)
{
    // Only a whole name followed by "=" matches, so "HTTP_X" never takes the value of
    // "HTTP_X_WP_NONCE". A second match turns the result into "(twice)", and it stays that way for
    // any further match.
    std::string found = "(absent)";
    for (const std::string& entry : environment)
        if (entry.compare(0, name.size() + 1, name + "=") == 0)
            found = found == "(absent)" ? entry.substr(name.size() + 1) : "(twice)";
    return found;
}

// Every test of this fixture starts a real server whose root holds the probe script twice.
class CgiHandOverTest : public ::testing::Test {
protected:
    // The copy at sub/index.php lets "/sub/" be answered by an index file, with SCRIPT_NAME
    // "/sub/index.php".
    void SetUp() override
    {
        Env.WriteDoc("probe.php", ProbeScript);
        Env.WriteDoc("sub/index.php", ProbeScript);
    }
    TServerTestEnvironment Env;
};

} // namespace

// Checks the table of headers against variables without a server: a repeated header is joined, and
// names with "_" or "." are dropped.
TEST(CGIHandOver, RequestHeadersBecomeVariables)
{
    struct Case {
        std::string head, name, value;
    };
    // One head serves most rows; it has no body, so the content variables exist but are empty, and
    // "Host-Name" must stay apart from "Host".
    const std::string get = "GET /index.php HTTP/1.1\r\nHost: 127.0.0.1:7905\r\nX-WP-Nonce: abc\r\n"
                            "X-HTTP-Method-Override: DELETE\r\nProxy: http://evil.example:1\r\nX_Under: u\r\n"
                            "X-Repeated: 1\r\nx-repeated: 2\r\nX.Dot: d\r\nReferer: http://127.0.0.1/\r\n"
                            "Redirect-Status: 404\r\nHost-Name: h";
    const std::vector<Case> cases = {
        {get, "HTTP_X_WP_NONCE", "abc"},
        {get, "HTTP_X_HTTP_METHOD_OVERRIDE", "DELETE"},
        {get, "HTTP_X_REPEATED", "1, 2"},
        {get, "HTTP_HOST_NAME", "h"},
        // Headers of the table keep their one place.
        {get, "HTTP_REFERER", "http://127.0.0.1/"},
        {get, "HTTP_HOST", "127.0.0.1:7905"},
        // The block's own HTTP_REDIRECT_STATUS stands; a client's Redirect-Status does not come twice.
        {get, "HTTP_REDIRECT_STATUS", "200"},
        {get, "REDIRECT_STATUS", "200"},
        // A client's "Proxy" header would pose as the script's proxy setting (httpoxy).
        {get, "HTTP_PROXY", "(absent)"},
        // Names that could pose as another header's variable are not passed.
        {get, "HTTP_X_UNDER", "(absent)"},
        {get, "HTTP_X.DOT", "(absent)"},
        {get, "HTTP_X_DOT", "(absent)"},
        {get, "CONTENT_TYPE", ""},
        {get, "CONTENT_LENGTH", ""},
        {get, "HTTP_CONTENT_LENGTH", ""},
        {"DELETE /a HTTP/1.1\r\nHost: h\r\nContent-Length: 0", "CONTENT_LENGTH", "0"},
        {"DELETE /a HTTP/1.1\r\nHost: h\r\nContent-Length: 0", "CONTENT_TYPE", ""},
        {"PUT /a HTTP/1.1\r\nHost: h\r\nContent-Type: text/plain", "CONTENT_TYPE", "text/plain"},
        {"PUT /a HTTP/1.1\r\nHost: h\r\nContent-Type: text/plain", "HTTP_CONTENT_TYPE", "text/plain"},
    };
    // Each case builds its environment from its own head again, so no case sees another's
    // variables.
    for (const Case& c : cases) {
        // Only the request line is traced: the head up to its first CR.
        SCOPED_TRACE(c.name + " of " + c.head.substr(0, c.head.find('\r')));
        EXPECT_EQ(EnvValue(HandOverEnvironment(c.head), c.name), c.value);
    }
}

// The target is cut to path and query (an absolute form loses scheme and authority, a fragment is
// dropped), and SERVER_NAME is the Host without its port, brackets kept for IPv6.
TEST(CGIHandOver, TargetServerNameAndPathInfo)
{
    struct Case {
        std::string head, pathInfo, name, value;
    };
    const std::vector<Case> cases = {
        {"GET /index.php?a=1&b=%20x HTTP/1.1\r\nHost: h", "", "REQUEST_URI", "/index.php?a=1&b=%20x"},
        {"GET /a%20b.php HTTP/1.1\r\nHost: h", "", "REQUEST_URI", "/a%20b.php"},
        {"GET http://127.0.0.1:7905/index.php?q HTTP/1.1\r\nHost: h", "", "REQUEST_URI", "/index.php?q"},
        {"GET /index.php#top HTTP/1.1\r\nHost: h", "", "REQUEST_URI", "/index.php"},
        {"GET /index.php HTTP/1.1\r\nHost: localhost:7905", "", "SERVER_NAME", "localhost"},
        {"GET /index.php HTTP/1.1\r\nHost: example.test", "", "SERVER_NAME", "example.test"},
        {"GET /index.php HTTP/1.1\r\nHost: [::1]:7905", "", "SERVER_NAME", "[::1]"},
        {"GET /index.php HTTP/1.0", "", "SERVER_NAME", "127.0.0.1"},
        {"GET /index.php HTTP/1.1\r\nHost: h", "", "PATH_TRANSLATED", "/srv/www/index.php"},
        {"GET /index.php/2026/post/ HTTP/1.1\r\nHost: h", "/2026/post/", "PATH_INFO", "/2026/post/"},
        {"GET /index.php/2026/post/ HTTP/1.1\r\nHost: h", "/2026/post/", "PATH_TRANSLATED", "/srv/www/2026/post/"},
        {"GET /index.php/2026/post/ HTTP/1.1\r\nHost: h", "/2026/post/", "SCRIPT_FILENAME", "/srv/www/index.php"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " of " + c.head);
        EXPECT_EQ(EnvValue(HandOverEnvironment(c.head, c.pathInfo), c.name), c.value);
    }
}

// Feeds raw script output to SendCGIOutput and reads the bytes written. Location without a usable
// Status gives 302, which also covers "Status: 200" and "Status: abc"; a script's Cache-Control,
// in any letter case and with or without a space, replaces the server's value instead of joining
// it.
TEST(CGIHandOver, TheScriptsStatusStandsBesideLocationAndItsCacheControlReplacesOurs)
{
    struct Case {
        std::string output;
        int status;
        std::string cacheControl; // every Cache-Control value of the answer, joined by "|"
    };
    const std::string ours = "no-store, no-cache, must-revalidate";
    const std::vector<Case> cases = {
        {"Status: 301 Moved Permanently\r\nLocation: /b\r\n\r\n", 301, ours},
        {"Location: /b\r\nStatus: 303 See Other\r\n\r\n", 303, ours},
        {"Status: 201 Created\r\nLocation: /items/7\r\n\r\n{}", 201, ours},
        {"Location: /b\r\n\r\n", 302, ours},
        {"Status: 200 OK\r\nLocation: /b\r\n\r\n", 302, ours},
        {"Status: abc\r\nLocation: /b\r\n\r\n", 302, ours},
        {"Status: 404 Not Found\r\n\r\n", 404, ours},
        {"Cache-Control: max-age=60\r\n\r\nx", 200, "max-age=60"},
        {"cache-control:private\r\nStatus: 304 Not Modified\r\n\r\n", 304, "private"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string wire;
        // The writer collects every byte of the answer in `wire`, so the status and headers are
        // checked as a client would parse them.
        TNetHTTPResponseInfo response([&wire](std::string_view bytes) {
            wire += bytes;
            return true;
        });
        // The server's own value is set first, so the test can see whether the script's header
        // replaces it.
        response.CacheControl = ours;
        SendCGIOutput(c.output, "", false, response);
        response.WriteContent();
        EXPECT_EQ(response.ResponseNo(), c.status);
        const THttpReply reply = ParseReply(wire);
        EXPECT_EQ(reply.Status, c.status);
        // Every Cache-Control value is joined by "|", so an answer with two such headers shows
        // "a|b" and fails the case.
        std::string values;
        for (const auto& [name, value] : reply.Headers)
            if (SameText(name, "Cache-Control"))
                values += (values.empty() ? "" : "|") + value;
        EXPECT_EQ(values, c.cacheControl) << wire;
    }
}

// Output without a header block becomes a 500 page that shows at most MaxShownFailureText bytes of
// it, escaped, and says how many bytes it left out.
TEST(CGIHandOver, TheErrorPageOfOutputWithoutHeadersStaysWithinTheOutputCap)
{
    struct Case {
        std::string name, output;
    };
    const std::string euro = "\xE2\x82\xAC";
    std::string euros;
    // Adds 3-byte euro signs until the text is at least 6 bytes longer than what is shown, so the
    // cut falls somewhere among whole characters.
    while (euros.size() < MaxShownFailureText + 6)
        euros += euro;
    const std::vector<Case> cases = {
        // Escaped whole, 12 MB of quotes would be a 72 MB page.
        {"quotes", std::string(size_t(12) << 20, '"')},
        {"markup just above what is shown", std::string(MaxShownFailureText + 1, '<')},
        {"characters across the cut", euros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNetHTTPResponseInfo response;
        SendCGIOutput(c.output, "", true, response);
        EXPECT_EQ(response.ResponseNo(), 500);
        // Escaping can grow each shown byte to six (a quote becomes "&quot;"), plus up to 1024
        // bytes of page around it.
        EXPECT_LE(response.ContentText.size(), 6 * MaxShownFailureText + 1024);
        EXPECT_LE(static_cast<size_t>(response.ContentLength), MaxCGIOutputSize);
        const std::string shown = PreformattedText(response.ContentText);
        // Never half a character: whole euro signs only.
        if (c.output == euros) {
            // A shown length that is a whole multiple of 3 means the cut split no euro sign.
            EXPECT_EQ(shown.size() % euro.size(), 0u);
        }
        EXPECT_NE(response.ContentText.find(" more bytes not shown"), std::string::npos);
    }
    // Output shorter than the bound is shown whole and says nothing about bytes left out.
    TNetHTTPResponseInfo small;
    SendCGIOutput("No input file specified.\n", "", true, small);
    EXPECT_EQ(PreformattedText(small.ContentText), "No input file specified.\n");
    EXPECT_EQ(small.ContentText.find("not shown"), std::string::npos);
}

// Runs the probe script through the real server with curl and compares the lines the script
// printed.
TEST_F(CgiHandOverTest, TheScriptSeesTheRequestAsSent)
{
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::string target;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    // The port as text for SERVER_PORT; the root ends with a slash, as the PATH_TRANSLATED rows
    // show.
    const std::string port = std::to_string(Env.Port());
    const std::string root = Env.Root();
    const std::vector<Case> cases = {
        {"the query belongs to REQUEST_URI",
         {},
         "/probe.php?a=1&b=%20x",
         {{"REQUEST_URI", "/probe.php?a=1&b=%20x"},
          {"QUERY_STRING", "a=1&b=%20x"},
          {"SCRIPT_NAME", "/probe.php"},
          {"PATH_INFO", "(unset)"},
          {"CONTENT_TYPE", ""},
          {"CONTENT_LENGTH", ""},
          {"STDIN", "a%3D1%26b%3D%2520x"},
          {"SERVER_NAME", "127.0.0.1"},
          {"SERVER_PORT", port}}},
        {"a folder keeps the address as asked",
         {},
         "/sub/?x=1",
         {{"REQUEST_URI", "/sub/?x=1"}, {"SCRIPT_NAME", "/sub/index.php"}, {"PHP_SELF", "/sub/index.php"}}},
        {"every header",
         {"-H", "X-WP-Nonce: 4f2a", "-H", "X-HTTP-Method-Override: DELETE", "-H", "Proxy: http://evil.example:1",
          "-H", "X_Under: u", "-H", "X-Repeated: 1", "-H", "X-Repeated: 2", "-H", "Host: localhost:" + port},
         "/probe.php",
         {{"HTTP_X_WP_NONCE", "4f2a"},
          {"HTTP_X_HTTP_METHOD_OVERRIDE", "DELETE"},
          {"HTTP_PROXY", "(unset)"},
          {"HTTP_X_UNDER", "(unset)"},
          {"HTTP_X_REPEATED", "1, 2"},
          {"SERVER_NAME", "localhost"}}},
        {"a path after the script's name",
         {},
         "/probe.php/2026/12/post-name/",
         {{"SCRIPT_NAME", "/probe.php"},
          {"PATH_INFO", "/2026/12/post-name/"},
          {"PHP_SELF", "/probe.php/2026/12/post-name/"},
          {"REQUEST_URI", "/probe.php/2026/12/post-name/"},
          {"PATH_TRANSLATED", root + "2026/12/post-name/"},
          {"SCRIPT_FILENAME", root + "probe.php"}}},
        {"a path after an index file, with a query",
         {},
         "/sub/index.php/wp-json/wp/v2/posts?context=edit",
         {{"SCRIPT_NAME", "/sub/index.php"},
          {"PATH_INFO", "/wp-json/wp/v2/posts"},
          {"QUERY_STRING", "context=edit"},
          {"REQUEST_URI", "/sub/index.php/wp-json/wp/v2/posts?context=edit"}}},
        {"a lone slash after the script", {}, "/probe.php/", {{"SCRIPT_NAME", "/probe.php"}, {"PATH_INFO", "/"}}},
        {"an encoded path after the script",
         {},
         "/probe.php/a%20b",
         {{"PATH_INFO", "/a b"}, {"REQUEST_URI", "/probe.php/a%20b"}}},
        {"POST",
         {"--data-binary", "a=1", "-H", "Content-Type: application/x-www-form-urlencoded"},
         "/probe.php",
         {{"REQUEST_METHOD", "POST"}, {"INPUT", "a=1"}, {"CONTENT_LENGTH", "3"}, {"STDIN", ""}}},
        // The body, then CR LF and the query, on the standard input.
        {"POST with a query",
         {"--data-binary", "a=1", "-H", "Content-Type: application/x-www-form-urlencoded"},
         "/probe.php?q=7",
         {{"INPUT", "a=1"}, {"QUERY_STRING", "q=7"}, {"STDIN", "%0D%0Aq%3D7"}}},
    };
    // ASSERT_EQ inside the loop ends the whole test at the first case that is not 200, so later
    // cases are not run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THttpReply reply = Curl(Env.Port(), c.arguments, c.target);
        ASSERT_EQ(reply.Status, 200) << reply.Raw;
        // The header shows the answer came from the script and not from a static file of the same
        // name.
        EXPECT_EQ(reply.Header("X-Probe"), "ran");
        for (const auto& [name, value] : c.lines)
            EXPECT_EQ(ProbeLine(reply.Body, name), value) << name;
    }
}

// Every method reaches the script with its body and path info; a static file answers only GET.
TEST_F(CgiHandOverTest, AScriptAnswersEveryMethodWithItsBodyOnStandardInput)
{
    for (const std::string method : {"PUT", "DELETE", "PATCH", "OPTIONS", "PROPFIND"}) {
        SCOPED_TRACE(method);
        // The body names its method, e.g. {"method":"PUT"}, 16 bytes, which CONTENT_LENGTH must
        // show.
        const std::string body = "{\"method\":\"" + method + "\"}";
        const THttpReply reply = Curl(Env.Port(), {"-X", method, "--data-binary", body, "-H", "Content-Type: application/json"},
                                      "/probe.php/wp-json/wp/v2/posts/7?force=1");
        ASSERT_EQ(reply.Status, 200) << reply.Raw;
        EXPECT_EQ(ProbeLine(reply.Body, "REQUEST_METHOD"), method);
        EXPECT_EQ(ProbeLine(reply.Body, "INPUT"), body);
        EXPECT_EQ(ProbeLine(reply.Body, "CONTENT_LENGTH"), std::to_string(body.size()));
        EXPECT_EQ(ProbeLine(reply.Body, "CONTENT_TYPE"), "application/json");
        EXPECT_EQ(ProbeLine(reply.Body, "PATH_INFO"), "/wp-json/wp/v2/posts/7");
    }
    // A method without a body.
    const THttpReply bare = Curl(Env.Port(), {"-X", "DELETE"}, "/probe.php");
    ASSERT_EQ(bare.Status, 200) << bare.Raw;
    EXPECT_EQ(ProbeLine(bare.Body, "REQUEST_METHOD"), "DELETE");
    EXPECT_EQ(ProbeLine(bare.Body, "INPUT"), "");

    // Other files keep their answers.
    Env.WriteDoc("a.txt", "text");
    // A file that no script answers refuses PUT and OPTIONS with 501, but GET still serves it.
    EXPECT_EQ(Curl(Env.Port(), {"-X", "PUT", "--data-binary", "x"}, "/a.txt").Status, 501);
    EXPECT_EQ(Curl(Env.Port(), {"-X", "OPTIONS"}, "/a.txt").Status, 501);
    EXPECT_EQ(Curl(Env.Port(), {}, "/a.txt").Body, "text");
}

// HEAD runs the script, so its side effects and headers stay, while its 400 bytes of body are left
// out.
TEST_F(CgiHandOverTest, HeadRunsTheScriptAndSendsItsHeadersAlone)
{
    const std::string marker = Env.Dir.File("ran.txt");
    Env.WriteDoc("head.php", "<?php file_put_contents('" + marker + "', $_SERVER['REQUEST_METHOD']);\n"
                             "header('X-Page: 7'); echo str_repeat('body', 100);");
    // The HEAD answer's status must come from running the script, here 404, not from the file
    // being there.
    Env.WriteDoc("gone.php", "<?php http_response_code(404); echo 'no such post';");
    const THttpReply head = Curl(Env.Port(), {"--head"}, "/head.php");
    EXPECT_EQ(head.Status, 200) << head.Raw;
    EXPECT_EQ(head.Header("X-Page"), "7");
    EXPECT_TRUE(head.Body.empty()) << head.Raw;
    EXPECT_EQ(ReadWholeFile(marker), "HEAD");
    // What the page answers, not the size of its source.
    EXPECT_EQ(Curl(Env.Port(), {"--head"}, "/gone.php").Status, 404);
}

// Through real PHP: an explicit redirect code stands, a bare Location gives 302, and the answer
// carries exactly one Cache-Control.
TEST_F(CgiHandOverTest, RedirectsAndCacheControlAsTheScriptSetsThem)
{
    struct Case {
        std::string script;
        int status;
        std::string location;
        std::string cacheControl;
    };
    const std::string ours = "no-store, no-cache, must-revalidate";
    const std::vector<Case> cases = {
        {"<?php header('Location: http://127.0.0.1/new/', true, 301);", 301, "http://127.0.0.1/new/", ours},
        {"<?php http_response_code(201); header('Location: /wp-json/wp/v2/posts/7'); echo '{}';", 201,
         "/wp-json/wp/v2/posts/7", ours},
        {"<?php header('Location: /b.php', true, 307);", 307, "/b.php", ours},
        {"<?php header('Location: /b.php');", 302, "/b.php", ours},
        {"<?php header('Cache-Control: max-age=3600, public'); echo 'x';", 200, "", "max-age=3600, public"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.script);
        // Each case gets a file of its own, r0.php, r1.php and on, so no case can be served
        // another case's script.
        const std::string name = "r" + std::to_string(i) + ".php";
        Env.WriteDoc(name, c.script);
        const THttpReply reply = Curl(Env.Port(), {}, "/" + name);
        EXPECT_EQ(reply.Status, c.status) << reply.Raw;
        EXPECT_EQ(reply.Header("Location"), c.location);
        EXPECT_EQ(reply.HeaderCount("Cache-Control"), 1) << reply.Raw;
        EXPECT_EQ(reply.Header("Cache-Control"), c.cacheControl);
    }
}

// Whatever does not exist, including path info after a missing script or after a file that is no
// script, is 404. Whatever leads out of the root is 403: "..", encoded slashes, symbolic links to
// a file or a folder outside it. So are a NUL byte and a name of 5000 characters.
TEST_F(CgiHandOverTest, MissingIs404AndWhatMayNotBeAnsweredIs403)
{
    TempDir outside;
    const std::string secret = outside.Write("secret.php", "<?php echo 'SECRET';");
    Env.WriteDoc("empty/.keep", "");
    Env.WriteDoc("style.css", "p {}");
    ASSERT_EQ(::symlink(secret.c_str(), (Env.Root() + "link.php").c_str()), 0);
    ASSERT_EQ(::symlink(outside.Path().c_str(), (Env.Root() + "out").c_str()), 0);
    struct Case {
        std::string request; // the request line's target
        int status;
    };
    const std::vector<Case> cases = {
        {"/missing.php", 404},
        {"/missing.html", 404},
        {"/nowhere/page.php", 404},
        {"/empty/", 404},
        {"/empty", 404},
        {"/missing.php/more", 404},
        {"/style.css/more", 404},
        {"/sub/missing.php/more", 404},
        {"/../secret.php", 403},
        {"/probe.php/../../secret.php", 403},
        {"/probe.php/..%2f..%2fsecret.php", 403},
        {"/link.php", 403},
        {"/link.php/more", 403},
        {"/out/secret.php", 403},
        {"/out/secret.php/more", 403},
        {"/%00.php/x", 403},
        {"/" + std::string(5000, 'a') + ".php/x", 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 80));
        // The request is sent as raw bytes, so targets such as "/../secret.php" reach the server
        // as written and are not cleaned up by a client first.
        const THttpReply reply =
            SendRaw(Env.Port(), "GET " + c.request + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Env.Port()) + "\r\n\r\n");
        EXPECT_EQ(reply.Status, c.status);
        // The body must be exactly the fixed page, and no case may show the text of secret.php,
        // which would mean it ran.
        EXPECT_EQ(reply.Body, c.status == 404 ? NotFoundPage : AccessDeniedPage);
        EXPECT_EQ(reply.Body.find("SECRET"), std::string::npos);
    }
    // A method other than GET on what is missing is missing too.
    EXPECT_EQ(Curl(Env.Port(), {"-X", "PUT", "--data-binary", "x"}, "/missing.php").Status, 404);
}

// An interpreter that prints only 16 MiB of quotes and no header block must still get a 500 page
// within the bound.
TEST_F(CgiHandOverTest, AnAnswerWithoutHeadersStaysWithinTheOutputCap)
{
    // An interpreter that writes 16 MB of quotes and no header block.
    const std::string fake = Env.Dir.Write("fake-cgi", "#!/bin/sh\nhead -c 16777216 /dev/zero | tr '\\000' '\"'\n");
    ASSERT_EQ(::chmod(fake.c_str(), 0755), 0);
    // The fake replaces php-cgi for this server alone; q.php only needs to exist for the run to
    // start.
    Env.Module->UpdateServerValues([&](TServerValues& values) { values.PHPExecutable = fake; });
    Env.WriteDoc("q.php", "<?php");
    const THttpReply reply = HttpGet(Env.Port(), "/q.php");
    EXPECT_EQ(reply.Status, 500);
    // The whole raw answer, headers included, stays within six bytes for each shown byte plus
    // 2048.
    EXPECT_LE(reply.Raw.size(), 6 * MaxShownFailureText + 2048);
    // The quotes on the page must come out escaped.
    EXPECT_NE(reply.Body.find("&quot;&quot;"), std::string::npos);
    // The note counts every byte of output left out: all 16777216 less the MaxShownFailureText
    // shown.
    EXPECT_NE(reply.Body.find(std::to_string(16777216 - MaxShownFailureText) + " more bytes not shown"), std::string::npos);
}
