// The CGI runner's pieces: the environment block, the header lookups, how output becomes the
// answer, the interpreter that CGI runs start, process runs with their groups, input, separate
// standard error, time-out, output limit and spool; and the runner's events around a run and
// its hold on the server it names.

#include "http/zuCGIRunner.h"

#include "src/http/HttpTestSupport.h"

#include "http/zuHttpRequest.h"
#include "http/zuHttpResponse.h"
#include "http/zuHttpServer.h"

#include "Platform/files/FileNames.h"
#include "Platform/text/TextUtils.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

TNetHTTPRequestInfo MakeRequest(const std::string& head)
{
    TNetHTTPRequestInfo request;
    EXPECT_EQ(ParseRequestHead(head, request).Status, 0);
    request.RemoteIP = "127.0.0.1";
    return request;
}

// Every value set here shows up word for word in the expectations of ValuesFromTheRequest. For
// example, LocalPort 7905 becomes SERVER_PORT "7905" and Executable becomes SCRIPT_FILENAME, so
// changing a field here means changing those cases too. PHPSupport is left at its default, and the
// cases that drop the PHP variables turn it off themselves.
TCGIRunContext MakeContext()
{
    TCGIRunContext context;
    context.Executable = "/usr/bin/php-cgi";
    context.DocumentRoot = "/srv/www/";
    context.ScriptPath = "/srv/www/a.php";
    context.LocalIP = "127.0.0.1";
    context.LocalPort = 7905;
    context.RemoteHost = "localhost";
    context.HasServer = true;
    context.ServerSoftware = "Zentu HTTP Server";
    context.PHPIniPath = "/etc/zentu/php.ini";
    context.ServerAdmin = "admin@example.invalid";
    return context;
}

// Keeps the part of each entry before its first '=', in the block's own order, so comparing the
// result also checks the order. An entry without '=' is kept whole, because find gives npos and
// substr(0, npos) takes everything.
std::vector<std::string> Names(const std::vector<std::string>& environment)
{
    std::vector<std::string> names;
    for (const std::string& entry : environment)
        names.push_back(entry.substr(0, entry.find('=')));
    return names;
}

// The value of NAME, or "(absent)".
std::string Value(const std::vector<std::string>& environment, const std::string& name)
{
    // Compares the first name.size()+1 characters with "NAME=", so asking for PATH does not match
    // a PATH_INFO entry: "PATH_" is not "PATH=". The first match wins, and "(absent)" stays
    // different from an empty value, so a variable that is present but empty reads as "".
    for (const std::string& entry : environment)
        if (entry.compare(0, name.size() + 1, name + "=") == 0)
            return entry.substr(name.size() + 1);
    return "(absent)";
}

// Splits on CRLF and drops any text after the last CRLF. For example, "A\r\nB\r\n" gives
// {"A","B"}, but "A\r\nB" gives only {"A"}. This is why callers cut the head so that it ends with
// a single CRLF.
std::vector<std::string> ReadLinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Puts a /bin/sh shebang in front of the text and marks the file 0755, so RunCGIProcess can start
// it directly as the executable.
std::string MakeScript(const TempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir.Write(name, "#!/bin/sh\n" + text);
    ::chmod(path.c_str(), 0755);
    return path;
}

} // namespace

// Checks which names BuildCGIEnvironment emits and their exact order, not their values.
TEST(CGIEnvironment, AllVariablesInTheirOrder)
{
    // The expected block of 48 names in emitted order, Windows-style names such as SystemRoot,
    // COMSPEC and WINDIR included; headers from the table are listed even when the request lacks
    // them.
    const std::vector<std::string> block = {
        "SERVER_SOFTWARE", "HTTP_CONTENT_TYPE", "CONTENT_TYPE", "URL", "PHPRC", "REDIRECT_STATUS",
        "HTTP_REDIRECT_STATUS", "REDIRECT_URL", "CONTENT_LENGTH", "HTTP_CONTENT_LENGTH", "SERVER_NAME",
        "SERVER_PROTOCOL", "SERVER_PORT", "GATEWAY_INTERFACE", "REQUEST_METHOD", "SCRIPT_NAME", "QUERY_STRING",
        "REMOTE_ADDR", "REMOTE_HOST", "SystemRoot", "COMSPEC", "WINDIR", "PATH", "PATH_INFO", "REQUEST_URI",
        "PATH_TRANSLATED", "SCRIPT_FILENAME", "HTTP_DATE", "HTTP_CACHE_CONTROL", "HTTP_ACCEPT", "HTTP_FROM",
        "HTTP_HOST", "HTTP_IF_MODIFIED_SINCE", "HTTP_REFERER", "HTTP_CONTENT_ENCODING", "HTTP_CONTENT_VERSION",
        "HTTP_DERIVED_FROM", "HTTP_EXPIRES", "HTTP_TITLE", "HTTP_CONNECTION", "HTTP_AUTHORIZATION",
        "HTTP_ACCEPT_LANGUAGE", "HTTP_ACCEPT_ENCODING", "HTTP_USER_AGENT", "HTTP_COOKIE", "SERVER_ADDR",
        "DOCUMENT_ROOT", "SERVER_ADMIN"};
    // Guards the list itself: a name dropped or doubled while editing it fails here, before any
    // case runs.
    ASSERT_EQ(block.size(), 48u);
    // The block minus the given names, with the remaining order kept, for contexts that leave
    // variables out.
    const auto without = [&block](std::initializer_list<std::string_view> left) {
        std::vector<std::string> names;
        for (const std::string& name : block)
            if (std::find(left.begin(), left.end(), name) == left.end())
                names.push_back(name);
        return names;
    };
    // The block with one name appended, for a header outside the table, which is expected after
    // the block.
    const auto plus = [&block](const std::string& name) {
        std::vector<std::string> names = block;
        names.push_back(name);
        return names;
    };
    // Turns off both the server and PHP support, so the server and PHP variables leave together.
    TCGIRunContext bare = MakeContext();
    bare.HasServer = false;
    bare.PHPSupport = false;
    TCGIRunContext noServer = MakeContext();
    noServer.HasServer = false;
    TCGIRunContext withPathInfo = MakeContext();
    withPathInfo.PathInfo = "/extra";
    struct Case {
        std::string name, head;
        TCGIRunContext context;
        std::vector<std::string> names;
    };
    // Each case pairs a request head and a context with the full ordered list of names expected.
    const std::vector<Case> cases = {
        // Every variable of the block, with the empty ones: no header but Host was sent.
        {"a bare GET", "GET /a.php?x=1&y=2 HTTP/1.1\r\nHost: 127.0.0.1:7905", MakeContext(), block},
        {"a POST with a body", "POST /a.php HTTP/1.1\r\nHost: h\r\nContent-Type: text/plain\r\nContent-Length: 1",
         MakeContext(), block},
        // Headers of the table keep their places whatever order they were sent in; the others
        // come after the block.
        {"headers in another order",
         "GET /a.php HTTP/1.1\r\nX-Own: 1\r\nCookie: c=1\r\nReferer: r\r\nAccept: a\r\nHost: h\r\nUser-Agent: u\r\nDate: d",
         MakeContext(), plus("HTTP_X_OWN")},
        // A client's own Redirect-Status does not come a second time.
        {"a Redirect-Status header", "GET /a.php HTTP/1.1\r\nHost: h\r\nRedirect-Status: 404", MakeContext(), block},
        {"without a server", "GET /a.php HTTP/1.1\r\nHost: h", noServer, without({"SERVER_SOFTWARE"})},
        {"without PHP support", "GET /a.php HTTP/1.1\r\nHost: h", bare,
         without({"SERVER_SOFTWARE", "PHPRC", "REDIRECT_STATUS", "HTTP_REDIRECT_STATUS", "REDIRECT_URL"})},
        {"with a path info", "GET /a.php/extra HTTP/1.1\r\nHost: h", withPathInfo, without({"REDIRECT_URL"})},
    };
    // SCOPED_TRACE labels a failure with the case name, because all cases share one EXPECT line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names(BuildCGIEnvironment(MakeRequest(c.head), c.context)), c.names);
    }
}

// Checks the value of one variable per case, built from the request head and the fixed context of
// MakeContext.
TEST(CGIEnvironment, ValuesFromTheRequest)
{
    struct Case {
        std::string head, name, value;
    };
    // The POST head carries a Content-Type, a Content-Length and several table headers, so their
    // values can be read back; no body follows, since only the head is parsed.
    const std::string post = "POST /dir/a.php?q=7 HTTP/1.1\r\nHost: 127.0.0.1:7905\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nContent-Length: 3\r\nCache-Control: no-cache\r\n"
                             "Cookie: k=v\r\nUser-Agent: Test/1.0\r\nIf-Modified-Since: Sat, 1 Jan 2000";
    // HTTP/1.0 here shows that SERVER_PROTOCOL is taken from the request line rather than fixed,
    // and the Host with a port shows SERVER_NAME losing the ":7905".
    const std::string get = "GET /a.php?x=1&y=2 HTTP/1.0\r\nHost: 127.0.0.1:7905";
    const std::vector<Case> cases = {
        {get, "QUERY_STRING", "x=1&y=2"},
        {get, "REQUEST_URI", "/a.php?x=1&y=2"},
        {get, "REQUEST_METHOD", "GET"},
        {get, "SERVER_PROTOCOL", "HTTP/1.0"},
        {get, "SERVER_NAME", "127.0.0.1"},
        {get, "HTTP_HOST", "127.0.0.1:7905"},
        // A header the client did not send is there with an empty value.
        {get, "HTTP_REFERER", ""},
        {get, "HTTP_AUTHORIZATION", ""},
        {get, "HTTP_COOKIE", ""},
        {get, "CONTENT_LENGTH", ""},
        {get, "HTTP_CONTENT_LENGTH", ""},
        {get, "CONTENT_TYPE", ""},
        {get, "HTTP_CONTENT_TYPE", ""},
        {get, "HTTP_REDIRECT_STATUS", "200"},
        {get, "GATEWAY_INTERFACE", "CGI/1.1"},
        {get, "REDIRECT_STATUS", "200"},
        {get, "PHPRC", "/etc/zentu/php.ini"},
        {get, "SERVER_PORT", "7905"},
        {get, "SERVER_ADDR", "127.0.0.1"},
        {get, "REMOTE_ADDR", "127.0.0.1"},
        {get, "REMOTE_HOST", "localhost"},
        {get, "DOCUMENT_ROOT", "/srv/www/"},
        {get, "SERVER_ADMIN", "admin@example.invalid"},
        {get, "SERVER_SOFTWARE", "Zentu HTTP Server"},
        // The interpreter, exactly as passed; beside REDIRECT_URL php-cgi runs PATH_TRANSLATED.
        {get, "SCRIPT_FILENAME", "/usr/bin/php-cgi"},
        {get, "PATH_TRANSLATED", "/srv/www/a.php"},
        {get, "REDIRECT_URL", "/a.php"},
        {get, "PATH_INFO", "/a.php"},
        {post, "QUERY_STRING", "q=7"},
        {post, "REQUEST_METHOD", "POST"},
        {post, "CONTENT_LENGTH", "3"},
        {post, "HTTP_CONTENT_LENGTH", "3"},
        {post, "CONTENT_TYPE", "application/x-www-form-urlencoded"},
        {post, "HTTP_CACHE_CONTROL", "no-cache"},
        {post, "HTTP_COOKIE", "k=v"},
        {post, "HTTP_USER_AGENT", "Test/1.0"},
        {post, "HTTP_IF_MODIFIED_SINCE", "Sat, 1 Jan 2000"},
        {post, "SCRIPT_NAME", "/dir/a.php"},
        {"GET /cgi/run.EXE/more HTTP/1.1\r\nHost: h", "URL", "/cgi/run.EXE"},
        {"GET /cgi/run.EXE/more HTTP/1.1\r\nHost: h", "SCRIPT_NAME", "/cgi/run.EXE"},
    };
    // The trace shows the variable name and the request line, cut at its first CR.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " of " + c.head.substr(0, c.head.find('\r')));
        EXPECT_EQ(Value(BuildCGIEnvironment(MakeRequest(c.head), MakeContext()), c.name), c.value);
    }

    // Without REDIRECT_URL php-cgi runs SCRIPT_FILENAME and appends PATH_INFO to PHP_SELF:
    // with a path info, and without PHP support.
    TCGIRunContext withPathInfo = MakeContext();
    // With a path info set, PATH_INFO takes the context's value and PATH_TRANSLATED joins the
    // document root with it: "/srv/www/" and "/extra" give "/srv/www/extra", with no doubled
    // slash. SCRIPT_FILENAME then changes from the interpreter to the script path.
    withPathInfo.PathInfo = "/extra";
    const std::vector<std::string> pathInfoBlock = BuildCGIEnvironment(MakeRequest(get), withPathInfo);
    EXPECT_EQ(Value(pathInfoBlock, "PATH_INFO"), "/extra");
    EXPECT_EQ(Value(pathInfoBlock, "PATH_TRANSLATED"), "/srv/www/extra");
    EXPECT_EQ(Value(pathInfoBlock, "SCRIPT_FILENAME"), "/srv/www/a.php");
    TCGIRunContext plain = MakeContext();
    plain.PHPSupport = false;
    // Without PHP support there is no path info at all: PATH_INFO is empty rather than absent, and
    // SCRIPT_FILENAME is the script path.
    const std::vector<std::string> plainBlock = BuildCGIEnvironment(MakeRequest(get), plain);
    EXPECT_EQ(Value(plainBlock, "PATH_INFO"), "");
    EXPECT_EQ(Value(plainBlock, "SCRIPT_FILENAME"), "/srv/www/a.php");
    // A path with a blank goes as it is, never quoted.
    TCGIRunContext blank = MakeContext();
    // A blank inside the executable path must come through unchanged, with no quotes added.
    blank.Executable = "/opt/my php/php-cgi";
    EXPECT_EQ(Value(BuildCGIEnvironment(MakeRequest(get), blank), "SCRIPT_FILENAME"), "/opt/my php/php-cgi");
}

// The header lookups behind the HTTP_ variables: prefix removal, case-insensitive names, and "_"
// matched against "-".
TEST(CGIEnvironment, HeaderLookups)
{
    const TNetHTTPRequestInfo request =
        MakeRequest("GET / HTTP/1.1\r\nHost: h\r\nCache-Control: max-age=0\r\nACCEPT: text/html\r\nX_Under: u");
    // Only a leading "HTTP_" is removed; the same text at the end of a name stays.
    EXPECT_EQ(StripHTTPPrefix("HTTP_ACCEPT"), "ACCEPT");
    EXPECT_EQ(StripHTTPPrefix("ACCEPT_HTTP_"), "ACCEPT_HTTP_");
    // Header names match without regard to case: "accept" finds the header sent as "ACCEPT".
    EXPECT_EQ(FindRequestHeader("accept", request), "text/html");
    // A prefixed name is looked up without its HTTP_ prefix.
    EXPECT_EQ(FindRequestHeader("HTTP_ACCEPT", request), "text/html");
    // An underscore in the asked name matches a dash in the sent name.
    EXPECT_EQ(FindRequestHeader("CACHE_CONTROL", request), "max-age=0");
    // A name with "_" is looked up in its dash spelling only: "X_Under" poses as nothing.
    EXPECT_EQ(FindRequestHeader("X_Under", request), "");
    EXPECT_EQ(FindRequestHeader("X_UNDER", MakeRequest("GET / HTTP/1.1\r\nHost: h\r\nX-Under: dash")), "dash");
    EXPECT_EQ(FindRequestHeader("CACHE_CONTROL", MakeRequest("GET / HTTP/1.1\r\nHost: h\r\nCache_Control: poser")), "");
    // The Alt form accepts the prefixed, underscored name and returns the same value as the plain
    // lookup.
    EXPECT_EQ(FindRequestHeaderAlt("HTTP_CACHE_CONTROL", request), "max-age=0");
    // A header the client did not send gives an empty string, not an error.
    EXPECT_EQ(FindRequestHeader("REFERER", request), "");
}

// Feeds script output through SendCGIOutput and inspects the bytes sent: the status, the single
// Content-Type line, the script's header lines, Content-Length and the body.
TEST(CGIOutput, HeaderBlockBecomesStatusTypeAndHeaderLines)
{
    // One case per output, with the status, type line, header lines and body the answer must
    // carry.
    struct Case {
        std::string output;
        int status;
        // The one Content-Type line of the answer: the script's own, else the server's.
        std::string contentTypeLine;
        std::vector<std::string> scriptLines;
        std::string body;
    };
    // Cases show that a Status line is used only when it holds a valid status, so "abc" and "999"
    // leave 200. A bare LF also ends a header line, and only the first blank line ends the block,
    // so later blank lines belong to the body.
    const std::vector<Case> cases = {
        {"Content-type: text/html\r\n\r\nhello", 200, "Content-type: text/html", {"Content-type: text/html"}, "hello"},
        {"Status: 404 Not Found\r\nContent-type: text/plain\r\n\r\nx", 404, "Content-type: text/plain",
         {"Content-type: text/plain"}, "x"},
        {"Status: 301 Moved\r\nLocation: /b.php\r\n\r\n", 301, "Content-Type: text/html", {"Location: /b.php"}, ""},
        {"Content-Type:text/html\r\n\r\nb", 200, "Content-Type:text/html", {"Content-Type:text/html"}, "b"},
        {"content-type : image/png\r\n\r\nb", 200, "content-type : image/png", {"content-type : image/png"}, "b"},
        {"Status: abc\r\n\r\nb", 200, "Content-Type: text/html", {}, "b"},
        {"Status: 999\r\n\r\nb", 200, "Content-Type: text/html", {}, "b"},
        {"Location: \r\n\r\nb", 200, "Content-Type: text/html", {"Location: "}, "b"},
        {"X-A: 1\nX-B: 2\r\n\r\nbody\r\n\r\nmore", 200, "Content-Type: text/html", {"X-A: 1", "X-B: 2"},
         "body\r\n\r\nmore"},
        {"\r\nno header lines", 200, "Content-Type: text/html", {}, "no header lines"},
        // A script's own 500 without a failed run stays the script's answer.
        {"Status: 500 Oops\r\nContent-type: text/html\r\n\r\ncustom", 500, "Content-type: text/html", {}, "custom"},
        // Answers without a body: no length, no body; a 304 has no type of its own either.
        {"Status: 304 Not Modified\r\nETag: \"a\"\r\n\r\nx", 304, "", {"ETag: \"a\""}, ""},
        {"Status: 304 Not Modified\r\nContent-type: text/html; charset=UTF-8\r\nETag: \"a\"\r\n\r\n", 304, "",
         {"ETag: \"a\""}, ""},
        {"Status: 204 No Content\r\nContent-type: text/html\r\n\r\nx", 204, "Content-type: text/html", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string wire;
        // The response writes through this callback, so every byte that would go to the client is
        // collected in wire; returning true lets each write succeed.
        TNetHTTPResponseInfo response([&wire](std::string_view bytes) {
            wire += bytes;
            return true;
        });
        // Standard error text is passed with a successful run, and since the body must equal the
        // expected one exactly, that text never appears in the answer.
        SendCGIOutput(c.output, "PHP Warning: only logged", false, response);
        // Sends the head and the body through the callback above, so wire holds the complete
        // answer.
        response.WriteContent();
        EXPECT_EQ(response.ResponseNo(), c.status);
        // Keeps the head up to and including the CRLF that ends the last header line. For example,
        // "HTTP/1.1 200 OK\r\nX: 1\r\n\r\nb" gives "HTTP/1.1 200 OK\r\nX: 1\r\n", so ReadLinesOf
        // sees every line of the head.
        const std::string head = wire.substr(0, wire.find("\r\n\r\n") + 2);
        std::vector<std::string> typeLines, lengthLines;
        // Header names are trimmed and compared without case, so "content-type : image/png" still
        // counts as a type line. A line without ':' is taken whole as its name and matches
        // neither.
        for (const std::string& line : ReadLinesOf(head)) {
            if (SameText(Trim(line.substr(0, line.find(':'))), "content-type"))
                typeLines.push_back(line);
            if (SameText(Trim(line.substr(0, line.find(':'))), "content-length"))
                lengthLines.push_back(line);
        }
        // There is exactly one type line, or none at all for an answer such as 304.
        EXPECT_EQ(typeLines, c.contentTypeLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.contentTypeLine})
            << head;
        // The whole output is there before the answer: the body's length goes with it.
        const bool bodiless = c.status == 204 || c.status == 304;
        EXPECT_EQ(lengthLines, bodiless ? std::vector<std::string>{}
                                        : std::vector<std::string>{"Content-Length: " + std::to_string(c.body.size())})
            << head;
        // Each expected script line must appear as a whole line framed by CRLFs. The status line
        // comes first, so every header line has a CRLF in front of it.
        for (const std::string& line : c.scriptLines)
            EXPECT_NE(head.find("\r\n" + line + "\r\n"), std::string::npos) << line;
        // The Status line tells this server the status; it is no header of the answer.
        EXPECT_EQ(LowerCase(head).find("\r\nstatus:"), std::string::npos) << head;
        // The first blank line in wire is the end of the head, so a body that itself contains
        // "\r\n\r\n" is still compared whole.
        EXPECT_EQ(wire.substr(wire.find("\r\n\r\n") + 4), c.body);
    }
}

// When a run failed or its output has no usable header block, the answer becomes a 500 page
// showing the reason, escaped as HTML.
TEST(CGIOutput, AFailedRunShowsWhyInAnErrorPage)
{
    // A header block ending in its blank line with no body, shaped like a 500 answer from the
    // interpreter.
    const std::string php500 = "Status: 500 Internal Server Error\r\nContent-type: text/html; charset=UTF-8\r\n\r\n";
    struct Case {
        std::string name, output, errors;
        bool failed;
        std::string shown; // "" when the script's own answer stands
    };
    // The page shows standard error when there is any, otherwise the output, otherwise a fixed
    // sentence. Output without the blank line that ends the header block counts as having no block
    // even when the run did not fail. A failed run whose block is complete, with no error text or
    // with a status of its own, keeps the script's answer.
    const std::vector<Case> cases = {
        {"no header block", "No input file specified.\n", "", true, "No input file specified.\n"},
        {"no header block, text on standard error", "", "PHP Fatal error: out of memory\n", true,
         "PHP Fatal error: out of memory\n"},
        {"header block without its blank line", "Content-type: text/html\r\nno blank line", "", false,
         "Content-type: text/html\r\nno blank line"},
        {"no output at all", "", "", true, "The PHP interpreter ended without any output."},
        {"markup in the text", "<b>x</b> & 'y'\n", "", false, "<b>x</b> & 'y'\n"},
        {"parse error", php500, "PHP Parse error:  syntax error, unexpected \"<\" in /a.php on line 3\n", true,
         "PHP Parse error:  syntax error, unexpected \"<\" in /a.php on line 3\n"},
        {"fatal error after some output", php500 + "<p>partial", "PHP Fatal error:  Uncaught Error\n", true,
         "PHP Fatal error:  Uncaught Error\n"},
        {"failed without a message", php500, "", true, ""},
        {"failed with a status of its own", "Status: 404 Not Found\r\nX-Own: 1\r\n\r\nnot here", "PHP Warning: x\n", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNetHTTPResponseInfo response;
        SendCGIOutput(c.output, c.errors, c.failed, response);
        // When the script's answer stands, the head has already been written and the script's
        // header lines have been passed on.
        if (c.shown.empty()) {
            EXPECT_TRUE(response.HeaderHasBeenWritten());
            EXPECT_FALSE(response.CustomHeaders.empty());
            continue;
        }
        // The error page is always 500, HTML in UTF-8, without the script's headers, and with a
        // length that matches its text.
        EXPECT_EQ(response.ResponseNo(), 500);
        EXPECT_EQ(response.ContentType, "text/html; charset=utf-8");
        EXPECT_TRUE(response.CustomHeaders.empty());
        EXPECT_EQ(response.ContentLength, static_cast<std::int64_t>(response.ContentText.size()));
        // The text inside the page must be the escaped reason, so markup in the script's words
        // shows as plain text.
        EXPECT_EQ(PreformattedText(response.ContentText), HTMLEscaped(c.shown));
        // The partial body from "fatal error after some output" is thrown away and never reaches
        // the page.
        EXPECT_EQ(response.ContentText.find("partial"), std::string::npos);
    }
    // All five characters are escaped, with the single quote written as &#39;.
    EXPECT_EQ(HTMLEscaped("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
}

// The PHP executable setting is mapped to its CGI build in the same folder. "php8.2" becomes
// "php-cgi8.2" and "php" becomes "php-cgi". A CGI name stays as it is, and so does a path that has
// no CGI build beside it or that is not named like PHP.
TEST(CGIExecutable, TheSettingNamesTheCGIBuild)
{
    TempDir dir;
    const std::string cli = MakeScript(dir, "bin/php8.2", "");
    const std::string cgi = MakeScript(dir, "bin/php-cgi8.2", "");
    const std::string plainCli = MakeScript(dir, "other/php", "");
    const std::string plainCgi = MakeScript(dir, "other/php-cgi", "");
    const std::string lonely = MakeScript(dir, "lonely/php", "");
    EXPECT_EQ(CGIExecutableFor(cli), cgi);
    EXPECT_EQ(CGIExecutableFor(plainCli), plainCgi);
    EXPECT_EQ(CGIExecutableFor(cgi), cgi);
    EXPECT_EQ(CGIExecutableFor(lonely), lonely);
    EXPECT_EQ(CGIExecutableFor("/opt/custom-interpreter"), "/opt/custom-interpreter");
    // An empty setting is resolved by a search and must give an executable named php-cgi, so this
    // case needs php-cgi installed where the test runs.
    const std::string found = CGIExecutableFor("");
    EXPECT_EQ(found.substr(found.rfind('/') + 1), "php-cgi");
    EXPECT_EQ(::access(found.c_str(), X_OK), 0);
}

// The script prints a variable from its environment, dumps its standard input in hex, writes to
// standard error and exits with 3, so each channel can be checked on its own.
TEST(CGIProcess, InputOutputAndErrorsStayApart)
{
    TempDir dir;
    TCGIProcessGroups groups;
    TCGIProcessRequest request;
    request.Executable = MakeScript(dir, "cat.sh", "echo \"[$GREETING]\"\nod -An -tx1\necho oops >&2\nexit 3\n");
    request.Environment = {"GREETING=hi", "PATH=/usr/bin:/bin"};
    // The length of 3 is given explicitly so the input keeps its NUL byte; od shows it as " 61 00
    // 62".
    request.Input = std::string("a\0b", 3);
    const TCGIProcessResult result = RunCGIProcess(request, groups);
    EXPECT_EQ(result.StartError, 0);
    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Output.substr(0, 5), "[hi]\n");
    EXPECT_EQ(result.Output.substr(5), " 61 00 62\n");
    EXPECT_EQ(result.ErrorOutput, "oops\n");
    // The run's process group is removed from groups once the run has ended.
    EXPECT_EQ(groups.Count(), 0u);
}

// The child must see only request.Environment, and nothing inherited from the test process.
TEST(CGIProcess, OnlyTheGivenEnvironmentIsPassed)
{
    TempDir dir;
    TCGIProcessGroups groups;
    TCGIProcessRequest request;
    // env is called by its absolute path, because the given environment has no PATH.
    request.Executable = MakeScript(dir, "env.sh", "/usr/bin/env\n");
    request.Environment = {"ONLY=this"};
    // The variable is set in this process only for the length of the lambda, and the run happens
    // inside it; its absence from the output therefore shows that nothing was inherited.
    const TCGIProcessResult result = [&] {
        const ScopedEnvironment leak("ZENTU_LEAK_CHECK", "leaked");
        return RunCGIProcess(request, groups);
    }();
    EXPECT_NE(result.Output.find("ONLY=this"), std::string::npos);
    EXPECT_EQ(result.Output.find("ZENTU_LEAK_CHECK"), std::string::npos);
}

// A program that cannot be found is reported as a start error, and not as a failure to make pipes.
TEST(CGIProcess, AMissingProgramIsAStartError)
{
    TCGIProcessGroups groups;
    TCGIProcessRequest request;
    request.Executable = "/nonexistent/php-cgi";
    const TCGIProcessResult result = RunCGIProcess(request, groups);
    EXPECT_NE(result.StartError, 0);
    EXPECT_FALSE(result.PipeFailed);
}

// When the time-out strikes, the script and the background child it started must both end.
TEST(CGIProcess, TimeOutEndsTheWholeGroup)
{
    TempDir dir;
    TCGIProcessGroups groups;
    TCGIProcessRequest request;
    const std::string pids = dir.File("pids");
    // The script starts a 60-second sleep in the background, writes its own id and the child's id
    // to the pids file, and waits, so only the time-out can end it early.
    request.Executable =
        MakeScript(dir, "slow.sh", ShellHostPids + "sleep 60 &\nhost_pids\necho $self $child > '" + pids + "'\nwait\n");
    request.Environment = {"PATH=/usr/bin:/bin"};
    request.TimeOut = std::chrono::milliseconds(500);
    const auto start = std::chrono::steady_clock::now();
    const TCGIProcessResult result = RunCGIProcess(request, groups);
    // Five seconds is far below the 60-second sleep, so only the 500 ms time-out can explain a run
    // this short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(result.TimedOut);
    const std::vector<std::string> words = ReadWords(pids);
    ASSERT_EQ(words.size(), 2u);
    // Waits up to 100 × 20 ms = 2 s for the background child to go, since ending and reaping the
    // group can lag behind the run's return.
    for (int i = 0; i < 100 && ProcessAlive(HostPid(words[1])); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ProcessAlive(HostPid(words[0])));
    EXPECT_FALSE(ProcessAlive(HostPid(words[1])));
}

// Output past MaxOutput, on either stream, ends the run early and is not kept in full.
TEST(CGIProcess, OutputBeyondTheLimitEndsTheRunAndIsNotKept)
{
    TempDir dir;
    TCGIProcessGroups groups;
    TCGIProcessRequest request;
    request.Environment = {"PATH=/usr/bin:/bin"};
    // The limit is 1 MiB = 1048576 bytes.
    request.MaxOutput = 1 << 20;
    request.TimeOut = std::chrono::seconds(20);
    struct Case {
        const char* name;
        std::string script;
    };
    // The scripts write 3,000,000 bytes to standard output, the same to standard error, or
    // 50,000,000 bytes through a pipe, and then sleep 30 s. The 20 s time-out and the TimedOut
    // check therefore show that the limit alone ended each run.
    const std::vector<Case> cases = {
        {"stdout", "head -c 3000000 /dev/zero\nsleep 30\n"},
        {"stderr", "head -c 3000000 /dev/zero >&2\nsleep 30\n"},
        {"fast", "yes | head -c 50000000\nsleep 30\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request.Executable = MakeScript(dir, std::string(c.name) + ".sh", c.script);
        const auto start = std::chrono::steady_clock::now();
        const TCGIProcessResult result = RunCGIProcess(request, groups);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_TRUE(result.OutputTooLarge);
        EXPECT_FALSE(result.TimedOut);
        // Up to 64 KiB past the limit is accepted, so the check does not depend on exactly where
        // reading stopped.
        EXPECT_LE(result.Output.size(), request.MaxOutput + 65536);
        EXPECT_LE(result.ErrorOutput.size(), request.MaxOutput + 65536);
        EXPECT_EQ(groups.Count(), 0u);
    }

    // Output up to the limit is kept whole.
    request.Executable = MakeScript(dir, "fits.sh", "head -c 1048576 /dev/zero\n");
    const TCGIProcessResult fits = RunCGIProcess(request, groups);
    EXPECT_FALSE(fits.OutputTooLarge);
    EXPECT_EQ(fits.Output.size(), request.MaxOutput);
    EXPECT_EQ(fits.ExitCode, 0);
}

// The child never reads standard input, so the 8 MiB of input (far more than a pipe holds) must
// not block the run; the time-out still ends it within 5 s.
TEST(CGIProcess, InputTheChildNeverReadsDoesNotHoldTheRun)
{
    TempDir dir;
    TCGIProcessGroups groups;
    TCGIProcessRequest request;
    request.Executable = MakeScript(dir, "deaf.sh", "sleep 60\n");
    request.Environment = {"PATH=/usr/bin:/bin"};
    request.Input = std::string(8 * 1024 * 1024, 'x');
    request.TimeOut = std::chrono::milliseconds(500);
    const auto start = std::chrono::steady_clock::now();
    const TCGIProcessResult result = RunCGIProcess(request, groups);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(result.TimedOut);
}

// EndAll ends the groups that are running and refuses new runs until AllowRuns is called.
TEST(CGIProcess, EndAllEndsRunningGroupsAndRefusesNewOnes)
{
    TempDir dir;
    TCGIProcessGroups groups;
    TCGIProcessRequest request;
    request.Executable = MakeScript(dir, "wait.sh", "sleep 60\n");
    request.Environment = {"PATH=/usr/bin:/bin"};
    request.TimeOut = std::chrono::seconds(60);
    TCGIProcessResult result;
    // The run goes on another thread so that this thread can call EndAll while it is in progress.
    std::thread run([&] { result = RunCGIProcess(request, groups); });
    // Polls for up to 250 × 20 ms = 5 s until the run has registered its group.
    for (int i = 0; i < 250 && groups.Count() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(groups.Count(), 1u);
    const auto start = std::chrono::steady_clock::now();
    // The run ended by EndAll reports Killed and not TimedOut, well before its 60-second sleep is
    // over.
    groups.EndAll();
    run.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(result.Killed);
    EXPECT_FALSE(result.TimedOut);

    // After EndAll a new run fails at start.
    EXPECT_NE(RunCGIProcess(request, groups).StartError, 0);
    // AllowRuns lifts the refusal, and the next run works normally.
    groups.AllowRuns();
    request.Executable = MakeScript(dir, "quick.sh", "echo done\n");
    EXPECT_EQ(RunCGIProcess(request, groups).Output, "done\n");
}

namespace {

// Input that arrives over a socket, as a request body does.
class TSocketInput : public TCGIInputSource {
public:
    // The descriptor is borrowed: this class never closes it.
    TSocketInput(int fd, std::int64_t size) : FFd(fd), FLeft(size) {}
    std::int64_t InputLeft() const override { return FLeft; }
    int InputFd() const override { return FFd; }
    // Returns true after taking bytes, and also true when none are ready yet, on EAGAIN,
    // EWOULDBLOCK or EINTR, meaning try again later. Returns false when the peer has closed or on
    // any other error.
    bool TakeInput(std::string& into, size_t limit) override
    {
        char chunk[65536];
        // Asks for the smallest of the caller's limit, 64 KiB and what is still owed. For example,
        // with a limit of 100000 and 5000 owed, it asks for 5000.
        const ssize_t n = ::recv(FFd, chunk, std::min({limit, sizeof chunk, static_cast<size_t>(FLeft)}), MSG_DONTWAIT);
        if (n > 0) {
            into.append(chunk, static_cast<size_t>(n));
            FLeft -= n;
            return true;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }

private:
    int FFd;
    std::int64_t FLeft;
};

// A connected pair of local stream sockets. SOCK_CLOEXEC keeps the ends out of the exec'd CGI
// child, so closing end 1 here really ends the connection.
struct TSocketPair {
    int Ends[2] = {-1, -1};
    TSocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Ends); }
    // Closes only the ends that are still open.
    ~TSocketPair()
    {
        for (const int fd : Ends)
            if (fd >= 0)
                ::close(fd);
    }
    // Closing one end early marks it -1, so the destructor does not close it a second time.
    void CloseEnd(int i)
    {
        ::close(Ends[i]);
        Ends[i] = -1;
    }
};

} // namespace

// The runner first sends the bytes given in request.Input, then everything the source supplies,
// and the child must receive all of them in that order.
TEST(CGIProcess, StreamedInputArrivesWholeAfterTheGivenBytes)
{
    TempDir dir;
    TCGIProcessGroups groups;
    TSocketPair pair;
    // 5 MiB plus 17 bytes, so the size is not a whole number of any chunk size.
    std::string streamed(5 * 1024 * 1024 + 17, '\0');
    // Every byte is set from its index, so a lost, doubled or reordered piece changes the digest.
    for (size_t i = 0; i < streamed.size(); ++i)
        streamed[i] = static_cast<char>((i * 7919) >> 3);
    // The sender trickles in pieces that straddle the runner's chunks.
    std::thread sender([&] {
        // Sends in pieces of at most 40000 bytes and stops on an error or a zero return.
        std::string_view rest = streamed;
        while (!rest.empty()) {
            // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, which
            // would kill the test.
            const ssize_t n = ::send(pair.Ends[1], rest.data(), std::min<size_t>(rest.size(), 40000), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<size_t>(n));
        }
    });
    // The source owes exactly the streamed size, so it reads nothing beyond the body.
    TSocketInput source(pair.Ends[0], static_cast<std::int64_t>(streamed.size()));
    TCGIProcessRequest request;
    request.Executable = MakeScript(dir, "sum.sh", "md5sum\n");
    request.Environment = {"PATH=/usr/bin:/bin"};
    // The given bytes come first: the expected digest is taken over "given:" followed by the
    // streamed bytes.
    request.Input = "given:";
    request.InputSource = &source;
    // The same socket is the client's descriptor, so the run can notice the client going away.
    request.ClientFd = pair.Ends[0];
    const TCGIProcessResult result = RunCGIProcess(request, groups);
    sender.join();
    // md5sum prints the 32 hex digits of the digest first, which is what the comparison below
    // takes.
    const std::string expected =
        QCryptographicHash::hash(QByteArray::fromStdString("given:" + streamed), QCryptographicHash::Md5).toHex().toStdString();
    EXPECT_FALSE(result.ClientGone);
    EXPECT_EQ(result.Output.substr(0, 32), expected);
    // Every byte the source owed was taken.
    EXPECT_EQ(source.InputLeft(), 0);
}

// A client that hangs up or stops sending in the middle of a run ends the run and its whole
// process group.
TEST(CGIProcess, AClientThatGoesAwayEndsTheRunWithItsGroup)
{
    struct Case {
        const char* name;
        std::int64_t announced; // input the source still owes
        bool closeSending;      // the peer stops sending (the input never completes)
    };
    // In the first case nothing is owed and the peer simply hangs up. In the second, 1000 bytes
    // are owed, the peer sends 3 and then closes, so the input can never be completed.
    const std::vector<Case> cases = {
        {"hang-up while the run goes on", 0, false},
        {"input that stops coming", 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TCGIProcessGroups groups;
        TSocketPair pair;
        const std::string pids = dir.File("pids");
        TCGIProcessRequest request;
        request.Executable = MakeScript(
            dir, "wait.sh", ShellHostPids + "sleep 60 &\nhost_pids\necho $self $child > '" + pids + "'\nwait\n");
        request.Environment = {"PATH=/usr/bin:/bin"};
        request.TimeOut = std::chrono::seconds(60);
        TSocketInput source(pair.Ends[0], c.announced);
        request.InputSource = &source;
        request.ClientFd = pair.Ends[0];
        // The peer waits until the script has written its ids, so the group exists before the
        // hang-up.
        std::thread peer([&] {
            WaitFor([&] { return ReadPid(pids) > 0; }, std::chrono::seconds(10));
            if (c.closeSending)
                ::send(pair.Ends[1], "abc", 3, MSG_NOSIGNAL);
            pair.CloseEnd(1);
        });
        const auto start = std::chrono::steady_clock::now();
        const TCGIProcessResult result = RunCGIProcess(request, groups);
        peer.join();
        // Ten seconds is far below the 60 s time-out, so only the client going away can explain
        // the end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_TRUE(result.ClientGone);
        EXPECT_FALSE(result.TimedOut);
        const std::vector<std::string> words = ReadWords(pids);
        ASSERT_EQ(words.size(), 2u);
        // Both the script and its background child must be gone within 3 s.
        EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(HostPid(words[0])) && !ProcessAlive(HostPid(words[1])); },
                            std::chrono::seconds(3)));
        EXPECT_EQ(groups.Count(), 0u);
    }
}

// A background child the script leaves behind is ended with the run, whatever pipes it still
// holds.
TEST(CGIProcess, WhatTheScriptStartedEndsWithTheRun)
{
    struct Case {
        const char* name;
        std::string script;
    };
    // The child has no output at all, keeps standard output open, or keeps standard error open.
    // The run must end when the script exits, not when the child's pipes close.
    const std::vector<Case> cases = {
        {"child on its own", "sleep 60 > /dev/null 2>&1 &\nhost_pids\necho $child\n"},
        // The child keeps the run's output open: the run must not wait for it.
        {"child holding the output", "sleep 60 &\nhost_pids\necho $child\n"},
        {"child holding the error output", "sleep 60 > /dev/null &\nhost_pids\necho $child\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TCGIProcessGroups groups;
        TCGIProcessRequest request;
        request.Executable = MakeScript(dir, "bg.sh", ShellHostPids + c.script);
        request.Environment = {"PATH=/usr/bin:/bin"};
        request.TimeOut = std::chrono::seconds(30);
        const auto start = std::chrono::steady_clock::now();
        const TCGIProcessResult result = RunCGIProcess(request, groups);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(result.TimedOut);
        EXPECT_EQ(result.ExitCode, 0);
        // The first line of output is the child's id as the script printed it.
        const std::string child = result.Output.substr(0, result.Output.find('\n'));
        // Stops the case with the whole output shown when the line lacks '@', before HostPid is
        // given it.
        ASSERT_NE(child.find('@'), std::string::npos) << result.Output;
        // The child must be gone within 3 s of the run's end.
        EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(HostPid(child)); }, std::chrono::seconds(3)));
    }
}

// Output beyond MaxOutputInMemory is kept in a spool file rather than in the Output string.
TEST(CGIProcess, LargeOutputWaitsInAFileNotInMemory)
{
    TempDir dir;
    TCGIProcessGroups groups;
    TCGIProcessRequest request;
    request.Environment = {"PATH=/usr/bin:/bin"};
    request.TimeOut = std::chrono::seconds(20);
    // 20,000,000 bytes made of 16-byte lines.
    request.Executable = MakeScript(dir, "big.sh", "yes 0123456789abcde | head -c 20000000\n");
    // Joins the part held in memory with everything that can be read from the spool, starting at
    // its current offset.
    const auto readAll = [](TCGIProcessResult& result) {
        std::string whole = result.Output;
        char chunk[65536];
        ssize_t n;
        while (result.OutputSpool.Valid() && (n = ::read(result.OutputSpool.Fd(), chunk, sizeof chunk)) > 0)
            whole.append(chunk, static_cast<size_t>(n));
        return whole;
    };
    // 1,250,000 lines of 16 bytes make exactly 20,000,000 bytes, so the resize does not cut
    // anything.
    std::string expected;
    while (expected.size() < 20000000)
        expected += "0123456789abcde\n";
    expected.resize(20000000);

    TCGIProcessResult result = RunCGIProcess(request, groups);
    // OutputSize counts every byte; Output holds exactly MaxOutputInMemory of them, and the rest
    // are in the spool.
    EXPECT_EQ(result.OutputSize, 20000000u);
    EXPECT_EQ(result.Output.size(), request.MaxOutputInMemory);
    EXPECT_TRUE(result.OutputSpool.Valid());
    // EXPECT_TRUE on == avoids printing 20 MB of text if the check fails.
    EXPECT_TRUE(readAll(result) == expected);

    // Without a folder for the file, the rest waits in a file in memory, which gives its memory
    // back when it is closed; the run tells why.
    request.SpoolFolder = dir.Path() + "/no-such-folder";
    TCGIProcessResult kept = RunCGIProcess(request, groups);
    EXPECT_TRUE(kept.OutputSpool.Valid());
    EXPECT_TRUE(kept.OutputSpoolInMemory);
    EXPECT_EQ(kept.SpoolError, ENOENT);
    EXPECT_EQ(kept.Output.size(), request.MaxOutputInMemory);
    EXPECT_TRUE(readAll(kept) == expected);
}

// A spool folder that fills up makes the output continue in memory. When no file can take the
// output at all, the run is ended.
TEST(CGIProcess, OutputThatTheSpoolFolderStopsTakingGoesOnInMemoryOrEndsTheRun)
{
    TempDir dir;
    // A 2 MB file system that no path leads to once it is detached: only its descriptor does.
    const std::string folder = dir.Path() + "/small";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Mounting needs privileges the test may not have, so the test is skipped rather than failed.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // An O_PATH descriptor for the folder keeps the file system reachable after it is detached.
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::umount2(folder.c_str(), MNT_DETACH);
    ASSERT_GE(fd, 0);
    TCGIProcessGroups groups;
    TCGIProcessRequest request;
    request.Environment = {"PATH=/usr/bin:/bin"};
    request.TimeOut = std::chrono::seconds(20);
    // Opening a path under /proc/self/fd/N resolves through that descriptor into the detached file
    // system.
    request.SpoolFolder = "/proc/self/fd/" + std::to_string(fd);
    // 20,000,000 bytes of 'z', ten times what the 2 MB file system can hold.
    const std::string output = "head -c 20000000 /dev/zero | tr '\\0' 'z'\n";
    request.Executable = MakeScript(dir, "big.sh", output);

    TCGIProcessResult full = RunCGIProcess(request, groups);
    // The full file system shows up as ENOSPC, and the output goes on in memory without loss.
    EXPECT_EQ(full.SpoolError, ENOSPC);
    EXPECT_TRUE(full.OutputSpoolInMemory);
    EXPECT_FALSE(full.OutputLost);
    EXPECT_EQ(full.OutputSize, 20000000u);
    std::string whole = full.Output;
    char chunk[65536];
    ssize_t n;
    // Reads what follows the in-memory part from the spool descriptor, so the whole 20 MB can be
    // checked.
    while ((n = ::read(full.OutputSpool.Fd(), chunk, sizeof chunk)) > 0)
        whole.append(chunk, static_cast<size_t>(n));
    EXPECT_EQ(whole.size(), 20000000u);
    EXPECT_EQ(whole.find_first_not_of('z'), std::string::npos);

    // No file may grow past 3 MB, in memory either: the output has nowhere to go.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // A 3 MiB soft limit (3 << 20 = 3145728 bytes) applies to every file this process writes,
    // including a file in memory; the hard limit is unchanged.
    const rlimit small{3u << 20, old.rlim_max};
    // With SIGXFSZ ignored, a write past the size limit fails with EFBIG instead of killing the
    // test process.
    const auto oldAction = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The spool folder is the ordinary temporary folder again, so only the size limit stops the
    // writes.
    request.SpoolFolder = dir.Path();
    // The sleep afterwards means only the lost output can end the run within 10 s.
    request.Executable = MakeScript(dir, "bigger.sh", output + "sleep 30\n");
    const auto start = std::chrono::steady_clock::now();
    // The limits are restored right after the run, so nothing else in the test runs under them.
    const TCGIProcessResult lost = RunCGIProcess(request, groups);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldAction);
    EXPECT_TRUE(lost.OutputLost);
    EXPECT_FALSE(lost.TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the run was not ended";
    EXPECT_EQ(groups.Count(), 0u);
    ::close(fd);
}

// A whole PHP run through the server, with an answer far larger than the part kept in memory.
TEST(CGIRunner, ALargeAnswerGoesOutWholeFromItsFile)
{
    TServerTestEnvironment env;
    // 400,000 lines of 9 digits plus a newline, 10 bytes each: 4,000,000 bytes, with line i at
    // offset 10 × i.
    env.WriteDoc("big.php", "<?php for ($i = 0; $i < 400000; ++$i) printf(\"%09d\\n\", $i);");
    const THttpReply reply = HttpGet(env.Port(), "/big.php");
    EXPECT_EQ(reply.Status, 200);
    ASSERT_EQ(reply.Body.size(), 4000000u);
    EXPECT_EQ(reply.Body.substr(0, 10), "000000000\n");
    EXPECT_EQ(reply.Body.substr(reply.Body.size() - 10), "000399999\n");
    // Across the end of the part held in memory.
    EXPECT_EQ(reply.Body.substr(1048570, 10), "000104857\n");
}

// BeforeExecute must come before the script runs and AfterExecute after it, but AfterExecute only
// for a run that got its pipes.
TEST(CGIRunner, BeforeAndAfterExecuteFrameEveryRunThatGotItsPipes)
{
    TServerTestEnvironment env;
    const std::string marker = env.Dir.File("ran");
    std::mutex lock;
    std::vector<std::string> events;
    // Records each event, adding "+ran" when the script's marker file already exists. "before"
    // without the mark shows the event came before the script, and "after+ran" shows it came
    // after. The lock guards the list against the server's threads.
    const auto note = [&](const std::string& what) {
        const std::lock_guard guard(lock);
        events.push_back(what + (FileExists(marker) ? "+ran" : ""));
    };
    // Each event must name the runner itself as its sender.
    env.Module->CGIRunner.BeforeExecute = [&](TObject* sender) {
        EXPECT_EQ(sender, &env.Module->CGIRunner);
        note("before");
    };
    env.Module->CGIRunner.AfterExecute = [&](TObject* sender) {
        EXPECT_EQ(sender, &env.Module->CGIRunner);
        note("after");
    };
    // Takes the events recorded so far and leaves an empty list for the next case.
    const auto take = [&] {
        const std::lock_guard guard(lock);
        return std::exchange(events, {});
    };
    struct Case {
        const char* Name;
        std::function<int()> Request; // the answer's status
        int Status;
        std::vector<std::string> Events;
    };
    // The script writes the marker file before answering.
    env.WriteDoc("run.php", "<?php file_put_contents('" + marker + "', 'x'); echo 'ran';");
    const std::vector<Case> cases = {
        {"a run", [&] { return HttpGet(env.Port(), "/run.php").Status; }, 200, {"before", "after+ran"}},
        // The interpreter cannot start, but the run got its pipes.
        {"a failed start",
         [&] {
             // The shebang names an interpreter that does not exist, so starting the program fails
             // after the pipes are made.
             const std::string broken = env.Dir.Write("bin/php-cgi", "#!/nonexistent/interpreter\n");
             ::chmod(broken.c_str(), 0755);
             // The good values are saved and put back after the request, so later cases run the
             // working interpreter.
             const TServerValues good = env.Module->ServerValues();
             env.Module->UpdateServerValues([&](TServerValues& values) { values.PHPExecutable = broken; });
             const int status = HttpGet(env.Port(), "/run.php").Status;
             env.Module->SetServerValues(good);
             return status;
         },
         500, {"before", "after"}},
        // The body never comes: the run ends before it has pipes.
        {"a body that does not come",
         [&] {
             // With a 500 ms read time-out, a body that announces 10 bytes but sends only 2 ends
             // with 408, before the run has pipes, so only "before" is seen.
             env.Module->HTTPServer.SetReadTimeOut(500);
             return SendRaw(env.Port(), "POST /run.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\nab").Status;
         },
         408, {"before"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The marker is removed before each case, so "+ran" reflects that case alone.
        std::remove(marker.c_str());
        EXPECT_EQ(c.Request(), c.Status);
        EXPECT_EQ(take(), c.Events);
    }
}

// The runner forgets its server when that server is destroyed, and only the server it currently
// names counts.
TEST(CGIRunner, TheServerItNamesIsForgottenWhenTheServerGoes)
{
    TNetCGIRunner runner;
    auto server = std::make_unique<TNetHTTPServer>();
    // Destroying the server clears the runner's pointer.
    runner.SetServer(server.get());
    EXPECT_EQ(runner.Server(), server.get());
    server.reset();
    EXPECT_EQ(runner.Server(), nullptr);

    // A server it no longer names goes unheard; the one it names now is still forgotten.
    auto first = std::make_unique<TNetHTTPServer>();
    auto second = std::make_unique<TNetHTTPServer>();
    // After switching, destroying the first server leaves the runner's link to the second in
    // place.
    runner.SetServer(first.get());
    runner.SetServer(second.get());
    first.reset();
    EXPECT_EQ(runner.Server(), second.get());
    second.reset();
    EXPECT_EQ(runner.Server(), nullptr);

    // A runner that goes first leaves nothing behind in the server.
    auto last = std::make_unique<TNetHTTPServer>();
    {
        // The runner ends before its server. No expectation follows: destroying the server
        // afterwards must simply complete without reaching back to the ended runner.
        TNetCGIRunner brief;
        brief.SetServer(last.get());
    }
    last.reset();
}
