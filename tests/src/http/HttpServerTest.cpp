// The internal HTTP server with the real php-cgi: methods and parameters, the script's status
// and headers, index files, MIME types, which files run as PHP, interpreter failures, the
// time-out, stopping (bounded by TerminateWaitTime; the module waits for what it left), port
// stepping and the loopback-only listener.

#include "src/http/HttpTestSupport.h"

#include "http/zuHttpPaths.h"
#include "http/zuHttpServer.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/TextUtils.h"

#include <QCryptographicHash>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A script that reports what PHP saw of the request, one "key=value" line each.
constexpr std::string_view ReportScript = R"(<?php
echo "METHOD=", $_SERVER['REQUEST_METHOD'], "\n";
echo "GET=", json_encode($_GET), "\n";
echo "POST=", json_encode($_POST), "\n";
echo "QUERY=", $_SERVER['QUERY_STRING'] ?? '(none)', "\n";
echo "URI=", $_SERVER['REQUEST_URI'], "\n";
echo "SELF=", $_SERVER['PHP_SELF'], "\n";
echo "INPUT=", bin2hex(file_get_contents('php://input')), "\n";
)";

// Returns the value of the "key=" line, or "(missing)" so that an absent line never equals an
// expected empty value. Matching on a leading newline keeps a key from matching inside another
// line. For "METHOD=GET\nGET={}\n" and key "GET", "\nGET=" is found at 10, so start is 11 and the
// value read is "{}".
std::string Line(const std::string& body, const std::string& key)
{
    const std::string prefix = key + "=";
    size_t start = body.rfind("\n" + prefix);
    // A body that begins with the prefix takes precedence over any later match. Otherwise the
    // position after the last newline match is used.
    start = body.compare(0, prefix.size(), prefix) == 0 ? 0 : (start == std::string::npos ? start : start + 1);
    if (start == std::string::npos)
        return "(missing)";
    const size_t end = body.find('\n', start);
    // When the line has no newline, the value runs to the end of the body.
    return body.substr(start + prefix.size(), end == std::string::npos ? std::string::npos : end - start - prefix.size());
}

// Lowercase hex, two digits per byte with the high nibble first, the same form as PHP's bin2hex.
// For example, "p=" gives "703d".
std::string Hex(std::string_view bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class HttpServerTest : public ::testing::Test {
protected:
    TServerTestEnvironment Env;
};

} // namespace

TEST_F(HttpServerTest, GetParametersReachTheScript)
{
    // The test environment has already started the server, so requests can go out at once.
    ASSERT_TRUE(Env.Module->Active());
    Env.WriteDoc("a.php", ReportScript);
    const THttpReply reply = HttpGet(Env.Port(), "/a.php?x=1&y=2");
    ASSERT_EQ(reply.Status, 200) << reply.Raw;
    EXPECT_EQ(Line(reply.Body, "METHOD"), "GET");
    EXPECT_EQ(Line(reply.Body, "GET"), R"({"x":"1","y":"2"})");
    EXPECT_EQ(Line(reply.Body, "QUERY"), "x=1&y=2");
    EXPECT_EQ(Line(reply.Body, "URI"), "/a.php?x=1&y=2");
    // A doubled PATH_INFO would make this "/a.php/a.php".
    EXPECT_EQ(Line(reply.Body, "SELF"), "/a.php");
    // A GET carries no body, so the script reads empty input.
    EXPECT_EQ(Line(reply.Body, "INPUT"), "");
}

TEST_F(HttpServerTest, PostBodyIsTheInputAloneAndTheQueryStaysTheQuery)
{
    Env.WriteDoc("a.php", ReportScript);
    // PHP decodes "a+b" as "a b" in $_POST. The query is kept apart in $_GET and QUERY_STRING.
    const std::string body = "p=5&s=a+b&last=end";
    const THttpReply reply = HttpPost(Env.Port(), "/a.php?q=7", body);
    ASSERT_EQ(reply.Status, 200) << reply.Raw;
    EXPECT_EQ(Line(reply.Body, "METHOD"), "POST");
    EXPECT_EQ(Line(reply.Body, "POST"), R"({"p":"5","s":"a b","last":"end"})");
    EXPECT_EQ(Line(reply.Body, "GET"), R"({"q":"7"})");
    EXPECT_EQ(Line(reply.Body, "QUERY"), "q=7");
    // Exactly the body: no zero byte, no CR LF and query after it.
    EXPECT_EQ(Line(reply.Body, "INPUT"), Hex(body));
}

TEST_F(HttpServerTest, LargeBodiesArriveWholeAndUnreadOnesDoNotBlock)
{
    Env.WriteDoc("sum.php", "<?php $in = file_get_contents('php://input'); echo strlen($in), ':', md5($in);");
    Env.WriteDoc("ignore.php", "<?php echo 'ignored';");
    // 3 MiB with a letter at every 997th byte, so the MD5 checks the order of the bytes as well as
    // the length.
    std::string body(3 * 1024 * 1024, 'x');
    for (size_t i = 0; i < body.size(); i += 997)
        body[i] = static_cast<char>('a' + i % 26);
    const THttpReply sum = HttpPost(Env.Port(), "/sum.php", body, "application/octet-stream");
    ASSERT_EQ(sum.Status, 200) << sum.Raw.substr(0, 300);
    const std::string md5 = StdStr(QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Md5).toHex());
    EXPECT_EQ(sum.Body, std::to_string(body.size()) + ":" + md5);

    const auto start = std::chrono::steady_clock::now();
    // ignore.php never reads its input. An answer within 10 s means the unread 3 MiB body did not
    // hold the request up.
    const THttpReply ignored = HttpPost(Env.Port(), "/ignore.php", body, "application/octet-stream");
    EXPECT_EQ(ignored.Status, 200);
    EXPECT_EQ(ignored.Body, "ignored");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(HttpServerTest, AClientWaitingForContinueIsAskedForItsBodyOnlyWhenItIsNeeded)
{
    Env.WriteDoc("sum.php", "<?php $in = file_get_contents('php://input'); echo strlen($in), ':', $in;");
    Env.WriteDoc("ok.txt", "OK");
    struct Case {
        std::string target;
        bool asked;       // "100 Continue" comes first
        std::string body; // of the final answer
    };
    // asked means the interim "100 Continue" answer should start the reply. Only the script needs
    // the body, so only its request is asked for one.
    const std::vector<Case> cases = {
        {"/sum.php", true, "5:hello"},
        {"/ok.txt", false, "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const int fd = ConnectLoopback(Env.Port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, "POST " + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n"
                                "Expect: 100-continue\r\n\r\n"));
        // The 5-byte body is sent only when everything received so far is exactly the interim
        // answer. For ok.txt it is never sent, and the final answer must come anyway.
        const std::string received = ReceiveUntilClosed(fd, 5000, [fd](const std::string& sofar) {
            if (sofar == "HTTP/1.1 100 Continue\r\n\r\n")
                SendAll(fd, "hello");
        });
        ::close(fd);
        const std::string continued = "HTTP/1.1 100 Continue\r\n\r\n";
        EXPECT_EQ(received.compare(0, continued.size(), continued) == 0, c.asked) << received;
        EXPECT_NE(received.find("HTTP/1.1 200 OK\r\n"), std::string::npos) << received;
        // The final body is whatever follows the last blank line, because the interim answer ends
        // with one too.
        EXPECT_EQ(received.substr(received.rfind("\r\n\r\n") + 4), c.body);
    }
}

TEST_F(HttpServerTest, HeadRunsTheScriptAndAnswersOtherFilesWithTypeAndSize)
{
    // The marker file lies outside the root. Its existence proves the script really ran for HEAD.
    const std::string marker = Env.Dir.File("ran.txt");
    const std::string script = "<?php file_put_contents('" + marker + "', 'ran'); header('X-Ran: yes'); echo 'body';";
    Env.WriteDoc("a.php", script);
    Env.WriteDoc("style.css", "body { color: red; }\n");

    const THttpReply php = HttpHead(Env.Port(), "/a.php");
    EXPECT_EQ(php.Status, 200);
    EXPECT_EQ(php.Header("X-Ran"), "yes");
    EXPECT_TRUE(StartsText("text/html", php.Header("Content-Type"))) << php.Raw;
    EXPECT_TRUE(php.Body.empty());
    EXPECT_TRUE(FileExists(marker));

    const THttpReply css = HttpHead(Env.Port(), "/style.css");
    EXPECT_EQ(css.Status, 200);
    EXPECT_EQ(css.Header("Content-Type"), "text/css; charset=UTF-8");
    // 21 is the byte count of "body { color: red; }\n".
    EXPECT_EQ(css.Header("Content-Length"), "21");
    EXPECT_TRUE(css.Body.empty());

    // Even a refusal carries no body for HEAD.
    const THttpReply missing = HttpHead(Env.Port(), "/missing.html");
    // A 404 for HEAD carries no body either.
    EXPECT_EQ(missing.Status, 404);
    EXPECT_TRUE(missing.Body.empty());
}

TEST_F(HttpServerTest, TheScriptSetsStatusAndHeaders)
{
    struct Case {
        std::string script;
        int status;
        std::string header, value;
        std::string body;
    };
    // Location alone gives 302, a Status header gives 301 and an HTTP/1.1 status line gives 418.
    // An empty expected value means the header is not checked.
    const std::vector<Case> cases = {
        {"<?php http_response_code(404); header('X-Test: yes'); echo 'gone';", 404, "X-Test", "yes", "gone"},
        {"<?php header('Location: /b.php'); echo 'moved';", 302, "Location", "/b.php", "moved"},
        {"<?php header('Status: 301 Moved'); header('Location: /c.php');", 301, "Location", "/c.php", ""},
        {"<?php header('Content-Type: text/plain'); echo 'plain';", 200, "Content-Type", "text/plain", "plain"},
        {"<?php setcookie('k', 'v'); echo 'c';", 200, "Set-Cookie", "k=v", "c"},
        {"<?php header('HTTP/1.1 418 Teapot'); echo 't';", 418, "X-Powered-By", "", "t"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.script);
        const std::string name = "s" + std::to_string(i) + ".php";
        Env.WriteDoc(name, c.script);
        const THttpReply reply = HttpGet(Env.Port(), "/" + name);
        EXPECT_EQ(reply.Status, c.status) << reply.Raw;
        if (!c.value.empty()) {
            EXPECT_TRUE(StartsText(c.value, reply.Header(c.header))) << reply.Header(c.header);
        }
        EXPECT_EQ(reply.Body, c.body);
        // Every answer, whatever status the script set, carries these three fixed headers.
        EXPECT_EQ(reply.Header("Connection"), "close");
        EXPECT_EQ(reply.Header("Cache-control"), "no-store, no-cache, must-revalidate");
        EXPECT_EQ(reply.Header("Server"), "Zentu HTTP Server");
    }
}

TEST_F(HttpServerTest, FoldersAreAnsweredWithTheirIndexFile)
{
    struct Case {
        std::string indexFiles;
        std::vector<std::pair<std::string, std::string>> files; // inside the case's folder
        std::string request;                                    // after "/cN"
        int status;
        std::string body;
    };
    const std::string uriScript = "<?php echo 'PHP ', $_SERVER['REQUEST_URI'];";
    // Each case gets its own folder c0, c1 and so on, so files from earlier cases cannot be picked
    // up. "/cN/" in an expected body stands for that folder. "/sub" without a slash still runs the
    // index, an empty entry in the list is skipped, and a folder named index.php is passed over
    // for index.html.
    const std::vector<Case> cases = {
        {"index.php,index.phtml,index.html,index.htm", {{"index.php", uriScript}, {"index.htm", "HTM"}}, "/", 200,
         "PHP /cN/"},
        {"index.php,index.phtml,index.html,index.htm", {{"index.htm", "HTM"}}, "/", 200, "HTM"},
        {"index.php,index.phtml,index.html,index.htm", {{"sub/index.php", uriScript}}, "/sub", 200,
         "PHP /cN/sub"},
        {",index.html", {{"index.html", "HTML"}}, "/", 200, "HTML"},
        {"index.php", {{"other.php", uriScript}}, "/", 404, std::string(NotFoundPage)},
        {"index.php,index.html", {{"index.php/keep", "a folder named like an index file"}, {"index.html", "HTML"}}, "/",
         200, "HTML"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string folder = "c" + std::to_string(i);
        SCOPED_TRACE(folder + " " + c.indexFiles);
        for (const auto& [name, bytes] : c.files)
            Env.WriteDoc(folder + "/" + name, bytes);
        // The index list changes before each request, and the next request is expected to use it.
        Env.Module->UpdateServerValues([&](TServerValues& values) { values.IndexFiles = c.indexFiles; });
        const THttpReply reply = HttpGet(Env.Port(), "/" + folder + c.request);
        EXPECT_EQ(reply.Status, c.status);
        EXPECT_EQ(reply.Body, StringReplace(c.body, "/cN/", "/" + folder + "/", TReplaceFlags{rfReplaceAll}));
    }
}

TEST_F(HttpServerTest, StaticFilesGoOutUnchangedWithTheirMimeType)
{
    struct Case {
        std::string name, bytes, type;
    };
    // The literal contains zero bytes, so its length of 16 is given explicitly.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::vector<Case> cases = {
        // Text says it is UTF-8, as PHP's own server says it.
        {"style.css", "p { margin: 0 }", "text/css; charset=UTF-8"},
        {"page.html", "<p>x</p>", "text/html; charset=UTF-8"},
        {"notes.txt", "just text", "text/plain; charset=UTF-8"},
        {"pic.png", png, "image/png"},
        {"data.json", "{\"a\":1}", "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env.WriteDoc(c.name, c.bytes);
        const THttpReply reply = HttpGet(Env.Port(), "/" + c.name);
        EXPECT_EQ(reply.Status, 200);
        EXPECT_EQ(reply.Header("Content-Type"), c.type);
        // Content-Length must equal the full byte count, embedded zero bytes included.
        EXPECT_EQ(reply.Header("Content-Length"), std::to_string(c.bytes.size()));
        EXPECT_EQ(reply.Body, c.bytes);
    }
    Env.WriteDoc("app.js", "var a = 1;");
    const std::string jsType = HttpGet(Env.Port(), "/app.js").Header("Content-Type");
    // Either of the two JavaScript types is accepted.
    EXPECT_TRUE(jsType == "application/javascript" || jsType == "text/javascript; charset=UTF-8") << jsType;
}

TEST_F(HttpServerTest, OnlyFilesThatMatchAMaskOfTheFilterRun)
{
    const std::string script = "<?php echo 'R', 'AN';";
    struct Case {
        std::string name;
        bool runs;
    };
    // Mask matching ignores letter case (b.PHP runs) and must cover the whole name, so "h.php.txt"
    // and "k.phpx" come back as plain text.
    const std::vector<Case> cases = {
        {"a.php", true}, {"b.PHP", true},    {"c.inc", true},      {"d.phtml", true}, {"e.php3", true},
        {"f.p", false},  {"g.ph", false},    {"h.php.txt", false}, {"i.hp", false},   {"noext", false},
        {"j.in", false}, {"k.phpx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env.WriteDoc(c.name, script);
        const THttpReply reply = HttpGet(Env.Port(), "/" + c.name);
        EXPECT_EQ(reply.Status, 200);
        EXPECT_EQ(reply.Body, c.runs ? "RAN" : script);
    }

    // A dotted folder name gives no extension to the file below it.
    Env.WriteDoc("lib.php/readme", script);
    // The extension is taken from the file name only, so readme inside a folder named lib.php is
    // served unchanged.
    EXPECT_EQ(HttpGet(Env.Port(), "/lib.php/readme").Body, script);
}

TEST(FileFilters, EachMaskIsMatchedAgainstTheWholeName)
{
    // FilterMasks takes the mask parts of a "description|masks" filter, splits them on ';' and
    // trims each one.
    const std::string filter = "PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc";
    EXPECT_EQ(FilterMasks(filter), (std::vector<std::string>{"*.php", "*.php3", "*.phtml", "*.inc"}));
    // With several pairs, only the mask part of each pair counts. Spaces around masks are trimmed.
    EXPECT_EQ(FilterMasks("A|*.a|B| *.b ; *.c"), (std::vector<std::string>{"*.a", "*.b", "*.c"}));
    // A string without '|' is taken entirely as masks.
    EXPECT_EQ(FilterMasks("*.x;*.y"), (std::vector<std::string>{"*.x", "*.y"}));
    struct Case {
        std::string name, mask;
        bool matches;
    };
    // '?' matches exactly one character and '*' may match nothing, as in ".php". "*.*" needs a
    // dot, and matching ignores letter case.
    const std::vector<Case> cases = {
        {"a.php", "*.php", true},   {"A.PHP", "*.php", true},  {"a.ph", "*.php", false},  {"a.phpx", "*.php", false},
        {"a.php", "?.php", true},   {"ab.php", "?.php", false}, {".php", "*.php", true},  {"x", "*.*", false},
        {"x.y", "*.*", true},       {"index", "index", true},  {"a.b.php", "*.php", true}, {"aaa", "a*a*a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.mask);
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches);
    }
    EXPECT_TRUE(IsFileInFilter("/srv/www/x.inc", filter));
    EXPECT_FALSE(IsFileInFilter("/srv/www.php/x", filter));
}

TEST_F(HttpServerTest, InterpreterOutputWithoutHeadersIsAnErrorThatShowsItsText)
{
    // The fake interpreter writes one line to standard output with no header block, and one line
    // to standard error. It must be made executable before it can run.
    const std::string fake = Env.Dir.Write("bin/fake-cgi", "#!/bin/sh\necho 'Security Alert! cannot run'\necho 'on stderr' >&2\n");
    ::chmod(fake.c_str(), 0755);
    std::mutex lock;
    std::string logged;
    // Server threads call this callback, so the log is guarded by the mutex.
    Env.Module->OnErrorOutput = [&](const std::string&, const std::string& text) {
        const std::lock_guard guard(lock);
        logged += text;
    };
    Env.Module->UpdateServerValues([&](TServerValues& values) { values.PHPExecutable = fake; });
    Env.WriteDoc("a.php", "<?php echo 1;");
    const THttpReply reply = HttpGet(Env.Port(), "/a.php");
    EXPECT_EQ(reply.Status, 500);
    EXPECT_EQ(reply.Header("Content-Type"), "text/html; charset=utf-8");
    // The output that had no headers is shown on the error page. Standard error goes only to the
    // log.
    EXPECT_EQ(PreformattedText(reply.Body), "Security Alert! cannot run\n");
    EXPECT_EQ(logged, "on stderr\n");
}

TEST_F(HttpServerTest, APHPErrorIsShownInThePage)
{
    struct Case {
        std::string name, script;
        std::vector<std::string> shown; // escaped as the page holds them
        std::string hidden;             // never in the page as markup
    };
    // Parse errors, fatal errors and uncaught exceptions must all show up in the page. Output
    // produced before a fatal error must not appear as markup, and the exception's message must be
    // HTML-escaped.
    const std::vector<Case> cases = {
        {"parse", "<?php\necho 'a'\n$x = ;\n", {"PHP Parse error:", "parse.php on line 3"}, ""},
        {"fatal", "<?php\necho '<p>before</p>';\nundefined_function();\n",
         {"PHP Fatal error:", "undefined_function()", "fatal.php"}, "<p>before</p>"},
        {"markup", "<?php throw new Exception('<b>bold</b> & \"quoted\"');",
         {"&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;"}, "<b>bold</b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env.WriteDoc(c.name + ".php", c.script);
        const THttpReply reply = HttpGet(Env.Port(), "/" + c.name + ".php");
        EXPECT_EQ(reply.Status, 500);
        // Exactly one Content-Type is expected, however many the script or PHP tried to set.
        EXPECT_EQ(reply.HeaderCount("Content-Type"), 1);
        EXPECT_EQ(reply.Header("Content-Type"), "text/html; charset=utf-8");
        // Content-Length must match the error page that is actually sent, not what the script
        // wrote.
        EXPECT_EQ(reply.Header("Content-Length"), std::to_string(reply.Body.size()));
        const std::string text = PreformattedText(reply.Body);
        for (const std::string& part : c.shown)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << reply.Body;
        if (!c.hidden.empty()) {
            EXPECT_EQ(reply.Body.find(c.hidden), std::string::npos) << reply.Body;
        }
    }

    // A page that sets 500 itself and runs to its end keeps its own page.
    Env.WriteDoc("own.php", "<?php http_response_code(500); trigger_error('noted'); echo 'own page';");
    const THttpReply own = HttpGet(Env.Port(), "/own.php");
    EXPECT_EQ(own.Status, 500);
    EXPECT_EQ(own.Body, "own page");
}

TEST_F(HttpServerTest, AnAnswerCarriesOneContentType)
{
    struct Case {
        std::string script, type;
    };
    // PHP's own spelling passes through unchanged, with no space after the semicolon for
    // text/plain. When the script removes the header, the server adds a bare text/html.
    const std::vector<Case> cases = {
        {"<?php echo 1;", "text/html; charset=UTF-8"},
        {"<?php header('Content-Type: text/plain'); echo 1;", "text/plain;charset=UTF-8"},
        {"<?php header('Content-Type: application/json'); echo '{}';", "application/json"},
        // No header line at all: the output starts with its blank line.
        {"<?php header('Content-Type: text/plain'); header_remove('Content-Type'); echo 1;", "text/html"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.script);
        const std::string name = "t" + std::to_string(i) + ".php";
        Env.WriteDoc(name, c.script);
        const THttpReply reply = HttpGet(Env.Port(), "/" + name);
        EXPECT_EQ(reply.Status, 200);
        EXPECT_EQ(reply.HeaderCount("Content-Type"), 1) << reply.Raw;
        EXPECT_EQ(reply.Header("Content-Type"), c.type) << reply.Raw;
        // The JSON case echoes "{}". Every other case echoes "1".
        EXPECT_EQ(reply.Body, c.type == "application/json" ? "{}" : "1");
    }
}

TEST_F(HttpServerTest, StandardErrorIsLoggedApartFromThePage)
{
    std::mutex lock;
    std::string logged, script;
    // The callback receives the script's full path together with the text it wrote to standard
    // error.
    Env.Module->OnErrorOutput = [&](const std::string& path, const std::string& text) {
        const std::lock_guard guard(lock);
        logged += text;
        script = path;
    };
    // WriteDoc returns the path that the callback is expected to report.
    const std::string path = Env.WriteDoc("e.php", "<?php file_put_contents('php://stderr', 'trace line'); echo 'page';");
    const THttpReply reply = HttpGet(Env.Port(), "/e.php");
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body, "page");
    EXPECT_EQ(logged, "trace line");
    EXPECT_EQ(script, path);
}

TEST_F(HttpServerTest, MissingInterpreterIsAServerError)
{
    // PHP requests get 500 with the not-found page as their body, while static files are served as
    // before.
    Env.Module->UpdateServerValues([](TServerValues& values) { values.PHPExecutable = "/nonexistent/php-cgi"; });
    Env.WriteDoc("a.php", "<?php echo 1;");
    Env.WriteDoc("a.txt", "text");
    const THttpReply php = HttpGet(Env.Port(), "/a.php");
    EXPECT_EQ(php.Status, 500);
    EXPECT_EQ(php.Body, NotFoundPage);
    EXPECT_EQ(HttpGet(Env.Port(), "/a.txt").Body, "text");
}

namespace {

// Takes every descriptor number below a lowered open-file limit while it lives, so that no
// descriptor can be made.
class TNoDescriptorsLeft {
public:
    // Works out the highest descriptor that is open, lowers the soft open-file limit to one above
    // it, then duplicates fill until dup fails. Because dup always takes the lowest free number,
    // every gap below the limit is filled. The destructor closes the duplicates and restores the
    // old limit.
    TNoDescriptorsLeft(int fill)
    {
        ::getrlimit(RLIMIT_NOFILE, &FOriginal);
        int highest = 0;
        // The descriptor of the directory listing itself is skipped, because closedir frees it
        // straight away.
        DIR* dir = ::opendir("/proc/self/fd");
        while (const dirent* entry = dir ? ::readdir(dir) : nullptr)
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(dir))
                highest = std::max(highest, std::atoi(entry->d_name));
        if (dir)
            ::closedir(dir);
        rlimit lowered = FOriginal;
        // For example, if 9 is the highest open descriptor, the limit becomes 10, so numbers 0 to
        // 9 are all there can be.
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        // dup fails once every number below the lowered limit is in use.
        for (int fd; (fd = ::dup(fill)) >= 0;)
            FTaken.push_back(fd);
    }
    // The duplicates are closed before the old limit is restored.
    ~TNoDescriptorsLeft()
    {
        for (const int fd : FTaken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &FOriginal);
    }
    TNoDescriptorsLeft(const TNoDescriptorsLeft&) = delete;
    TNoDescriptorsLeft& operator=(const TNoDescriptorsLeft&) = delete;

private:
    rlimit FOriginal{};
    std::vector<int> FTaken;
};

} // namespace

// Run by the test below as a program of its own (ZENTU_NO_PIPES_PROBE names the file for the
// answer): asks for a script while the process can make no descriptor.
TEST(HttpServerProbe, AsksForAScriptWithNoDescriptorsLeft)
{
    // The environment variable names the file that receives the answer. Without it the test is
    // skipped, so a normal run of the suite does nothing here.
    const char* file = std::getenv("ZENTU_NO_PIPES_PROBE");
    if (!file)
        GTEST_SKIP() << "only run by HttpServerPipes.APipeThatCannotBeMadeIsAnsweredWithTheSystemsMessage";
    TServerTestEnvironment env;
    env.WriteDoc("a.php", "<?php echo 'ran';");
    // why: the sanitizers' checks need descriptors of their own the first time they meet a
    // type; a request and a system error before the descriptors run out have them meet every
    // type on the way.
    ASSERT_EQ(HttpGet(env.Port(), "/a.php").Body, "ran");
    try {
        // Throws for EMFILE; the message must contain the system's text for that error.
        RaiseLastOSError(EMFILE);
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(SysErrorMessage(EMFILE)), std::string::npos);
    }
    // The connection is accepted first: only what the request itself needs is missing.
    const int client = ConnectLoopback(env.Port());
    ASSERT_GE(client, 0);
    // Waits until the server holds the connection, so the accept is already done before
    // descriptors run out.
    ASSERT_TRUE(WaitFor([&] { return env.Module->HTTPServer.ConnectionCount() == 1; }, std::chrono::seconds(10)));
    std::string answer;
    {
        // Only while full exists is no descriptor left. The scope ends before the answer file is
        // written, since writing it needs a descriptor.
        const TNoDescriptorsLeft full(client);
        // Checks that the process really cannot make a descriptor.
        ASSERT_LT(::dup(client), 0);
        ASSERT_TRUE(SendAll(client, "GET /a.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // Allows up to 30 s, then returns whatever arrived before the server closed.
        answer = ReceiveUntilClosed(client, 30000);
    }
    ::close(client);
    // Saved as raw bytes so the parent can parse the whole reply.
    std::ofstream(file, std::ios::binary) << answer;
}

// The lowered limit and the full descriptor table affect the whole process, so the probe runs in a
// child: this same test binary, started with only the probe test selected.
TEST(HttpServerPipes, APipeThatCannotBeMadeIsAnsweredWithTheSystemsMessage)
{
    TempDir dir;
    const std::string file = dir.Path() + "/answer";
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZENTU_NO_PIPES_PROBE", QStr(file));
    probe.setProcessEnvironment(environment);
    // The child's standard error is forwarded here, and its standard output is read only to report
    // a failure.
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStr("/proc/self/exe"), {"--gtest_filter=HttpServerProbe.AsksForAScriptWithNoDescriptorsLeft"});
    ASSERT_TRUE(probe.waitForFinished(120000));
    // Exit code 0 means every assertion in the probe held.
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardOutput().toStdString();
    const THttpReply reply = ParseReply(ReadWholeFile(file));
    EXPECT_EQ(reply.Status, 500) << reply.Raw;
    EXPECT_NE(reply.Body.find(SysErrorMessage(EMFILE)), std::string::npos) << reply.Body;
    // The answer must carry the system's message for EMFILE, and the script must not have run.
    EXPECT_EQ(reply.Body.find("ran"), std::string::npos) << reply.Body;
}

TEST_F(HttpServerTest, AMissingDataPageBecomesA500WithTheMessage)
{
    // With both pages gone, a 404 or a 403 turns into a 500 whose body names the missing file.
    DeleteFile(Env.Dir.File("data/AccessDenied.html"));
    DeleteFile(Env.Dir.File("data/NotFound.html"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/missing.txt", "NotFound.html"},
        {"/../outside.txt", "AccessDenied.html"},
    };
    for (const auto& [target, page] : cases) {
        SCOPED_TRACE(target);
        const THttpReply reply = HttpGet(Env.Port(), target);
        EXPECT_EQ(reply.Status, 500);
        EXPECT_NE(reply.Body.find(page), std::string::npos) << reply.Body;
    }
}

TEST_F(HttpServerTest, TimeOutEndsTheInterpreterAndWhatItStarted)
{
    // The time-out is 1500 ms. The script starts a background sleep through the shell and writes
    // its own PID and that child's PID, using host_pid from PHPHostPid.
    Env.Module->CGIRunner.SetTimeOut(1500);
    const std::string pids = Env.Dir.File("pids.txt");
    Env.WriteDoc("slow.php", "<?php " + PHPHostPid + "$child = trim(shell_exec('sleep 60 > /dev/null 2>&1 & echo $!'));\n"
                             "file_put_contents('" + pids + "', host_pid() . ' ' . host_pid((int) $child));\nsleep(60);");
    const auto start = std::chrono::steady_clock::now();
    const THttpReply reply = HttpGet(Env.Port(), "/slow.php");
    // The reply must come within 10 s, long before the script's 60 s sleep ends.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(reply.Status, 500);
    EXPECT_EQ(reply.Body, Env.Module->CGIRunner.TimeOutMsg);

    const std::vector<std::string> words = ReadWords(pids);
    ASSERT_EQ(words.size(), 2u);
    // Both the interpreter and the sleep it started must be gone within 3 s.
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(HostPid(words[0])) && !ProcessAlive(HostPid(words[1])); },
                        std::chrono::seconds(3)));
    // The runner must be left with no runs.
    EXPECT_EQ(Env.Module->CGIRunner.RunningCount(), 0u);
}

TEST_F(HttpServerTest, StoppingEndsOnlyTheInterpretersThisServerStarted)
{
    // Another php-cgi of this very program, not started by the server.
    const std::string other = Env.Dir.Write("other.php", "<?php sleep(60);");
    // A php-cgi started directly, with CGI variables that make it run other.php for 60 s. The
    // server did not start it, so stopping the server must leave it running.
    QProcess foreign;
    QProcessEnvironment environment;
    environment.insert("REDIRECT_STATUS", "200");
    environment.insert("SCRIPT_FILENAME", QString::fromStdString(other));
    environment.insert("REQUEST_METHOD", "GET");
    foreign.setProcessEnvironment(environment);
    foreign.start(QString::fromStdString(CGIExecutableFor("")), {});
    ASSERT_TRUE(foreign.waitForStarted());

    const std::string pidFile = Env.Dir.File("pid.txt");
    Env.WriteDoc("slow.php", "<?php " + PHPHostPid + "file_put_contents('" + pidFile + "', host_pid()); sleep(60);");
    const int port = Env.Port();
    // The request blocks in the slow script. Its PID file shows that the interpreter has started.
    auto pending = std::async(std::launch::async, [port] { return HttpGet(port, "/slow.php"); });
    ASSERT_TRUE(WaitFor([&] { return ReadPid(pidFile) > 0; }, std::chrono::seconds(10)));
    const int served = ReadPid(pidFile);

    const auto start = std::chrono::steady_clock::now();
    // The stop must end within 5 s, end only the interpreter it served, and let the pending
    // request finish.
    Env.Module->RestartServer(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(Env.Module->Active());
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(served); }, std::chrono::seconds(3)));
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(foreign.state(), QProcess::Running);
    EXPECT_TRUE(ProcessAlive(static_cast<int>(foreign.processId())));
    // The foreign interpreter is ended here, so it does not outlive the test.
    foreign.kill();
    foreign.waitForFinished();

    // Started again, it serves PHP again.
    Env.Module->RestartServer(true);
    Env.WriteDoc("quick.php", "<?php echo 'again';");
    EXPECT_EQ(HttpGet(Env.Port(), "/quick.php").Body, "again");
}

TEST_F(HttpServerTest, SeveralRequestsAreServedAtOnce)
{
    // Each script sleeps 200 ms and echoes its own n. Eight requests run at once, and each reply
    // must carry the n it asked for.
    Env.WriteDoc("n.php", "<?php usleep(200000); echo $_GET['n'];");
    std::vector<std::future<THttpReply>> replies;
    for (int i = 0; i < 8; ++i)
        replies.push_back(std::async(std::launch::async, [this, i] { return HttpGet(Env.Port(), "/n.php?n=" + std::to_string(i)); }));
    for (int i = 0; i < 8; ++i) {
        const THttpReply reply = replies[static_cast<size_t>(i)].get();
        EXPECT_EQ(reply.Status, 200);
        EXPECT_EQ(reply.Body, std::to_string(i));
    }
}

TEST_F(HttpServerTest, RequestsTheServerCannotTakeAreRefusedByIt)
{
    struct Case {
        std::string raw;
        int status;
    };
    // Garbage gives 400, PUT and DELETE give 501, version 2.0 gives 505 and a target without a
    // leading slash gives 400. Chunked bodies give 411, and a negative or doubled Content-Length
    // or a header without a colon gives 400. HTTP/1.0 without Host and an absolute-form target are
    // served.
    const std::vector<Case> cases = {
        {"GARBAGE\r\n\r\n", 400},
        {"PUT /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 501},
        {"DELETE /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 501},
        {"GET /a.txt HTTP/2.0\r\n\r\n", 505},
        {"GET a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"POST /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411},
        {"POST /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"POST /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nBad Header\r\n\r\n", 400},
        {"GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200},
        {"GET /a.txt HTTP/1.0\r\n\r\n", 200},
        {"GET http://127.0.0.1/a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200},
    };
    Env.WriteDoc("a.txt", "text");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(SendRaw(Env.Port(), c.raw).Status, c.status);
    }
}

TEST(HttpServerPorts, ATakenPortIsSteppedOverAndTheStepStays)
{
    // Find a port P with P and P + 1 free, then take P.
    int taken = -1, fd = -1;
    // Up to 20 tries. Binding port 0 on the loopback lets the kernel pick P, and a probe bind
    // checks that P + 1 is free. fd keeps listening on P only when it is.
    for (int attempt = 0; attempt < 20 && taken < 0; ++attempt) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname reads back the port the kernel chose.
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 1);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        const int port = ntohs(address.sin_port);
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address.sin_port = htons(static_cast<std::uint16_t>(port + 1));
        // port < 65535 keeps P + 1 within 16 bits. The probe closes at once, so P + 1 is only
        // known to be free at the time of the check.
        const bool nextFree = port < 65535 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(probe);
        if (nextFree)
            taken = port;
        else
            ::close(fd);
    }
    ASSERT_GT(taken, 0);

    TServerTestEnvironment env;
    env.WriteDoc("a.txt", "served");
    // The server is stopped first and then started again, so the new default port takes effect.
    env.Module->RestartServer(false);
    env.Module->HTTPServer.SetDefaultPort(taken);
    env.Module->RestartServer(true);
    ASSERT_TRUE(env.Module->Active());
    // P is taken, so the server is expected on P + 1.
    EXPECT_EQ(env.Module->BoundPort(), taken + 1);
    EXPECT_EQ(HttpGet(taken + 1, "/a.txt").Body, "served");

    // Once the port is free again, a restart still begins at the stepped port.
    ::close(fd);
    env.Module->RestartServer(true);
    // Even with P free again, the restart stays on the stepped port.
    EXPECT_EQ(env.Module->BoundPort(), taken + 1);
    EXPECT_EQ(HttpGet(taken + 1, "/a.txt").Body, "served");
}

TEST(HttpServerPorts, ListensOnTheLoopbackAddressOnly)
{
    TServerTestEnvironment env;
    char portHex[8];
    // Four uppercase hex digits, the form in which /proc/net/tcp writes ports.
    std::snprintf(portHex, sizeof portHex, "%04X", env.Port());
    auto listeners = [&](const char* table) {
        std::vector<std::string> addresses;
        std::ifstream in(table);
        std::string line;
        // The first line of the table is its header row.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const size_t colon = local.rfind(':');
            // Keeps the local address of each row whose state field is "0A" and whose port
            // matches.
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == portHex)
                addresses.push_back(local.substr(0, colon));
        }
        return addresses;
    };
    // Exactly one IPv4 row, at the address the table gives for the loopback, and no IPv6 listener
    // at all.
    EXPECT_EQ(listeners("/proc/net/tcp"), std::vector<std::string>{"0100007F"});
    EXPECT_TRUE(listeners("/proc/net/tcp6").empty());
}

TEST(HttpServerStop, WaitsForAHandlerThatGoesOnAtMostTerminateWaitTime)
{
    TNetHTTPServer server;
    // Port 0 lets the kernel choose. The test reads DefaultPort() after activation to find where
    // to connect.
    server.SetDefaultPort(0);
    server.SetTerminateWaitTime(300);
    std::atomic<bool> entered{false}, release{false}, stopped{false};
    // The handler keeps going for up to a minute (6000 × 10 ms) unless release is set.
    server.SetOnCommandGet([&](THTTPConnectionThread&, TNetHTTPRequestInfo&, TNetHTTPResponseInfo& response) {
        entered = true;
        // Waits on something the stop cannot end (not a CGI run), at most a minute.
        for (int i = 0; i < 6000 && !release.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        response.ContentText = "late";
    });
    server.SetActive(true);
    const int port = server.DefaultPort();
    auto pending = std::async(std::launch::async, [port] { return HttpGet(port, "/x"); });
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }, std::chrono::seconds(10)));
    // The releaser only lets the handler go after SetActive(false) has returned. A stop that
    // waited for the handler without a bound would still be waiting at that point.
    std::thread releaser([&] {
        WaitFor([&] { return stopped.load(); }, std::chrono::seconds(20));
        release = true;
    });
    server.SetActive(false);
    // Read before stopped is set, so it shows whether release came during the stop.
    const bool releasedBefore = release.load();
    stopped = true;
    releaser.join();
    EXPECT_FALSE(releasedBefore) << "the stop waited for the handler";
    EXPECT_FALSE(server.Active());
    // The handler still finishes after the stop, so the pending request is waited for before the
    // server goes out of scope.
    pending.wait();

    // The server starts again and serves while nothing holds it.
    entered = false;
    // release is still true, so the handler returns at once with "late".
    server.SetActive(true);
    EXPECT_EQ(HttpGet(server.DefaultPort(), "/y").Body, "late");
}

namespace {

// A server whose first stop of a connection fails; it notes when each stop was asked for.
class TFailingStopServer : public TNetHTTPServer {
public:
    // Records the time of each StopConnection call, in order.
    std::vector<std::chrono::steady_clock::time_point> Asked;

protected:
    // The first call throws before stopping anything. Every later call stops its connection in the
    // normal way.
    void StopConnection(THTTPConnectionThread& thread) override
    {
        Asked.push_back(std::chrono::steady_clock::now());
        if (Asked.size() == 1)
            throw std::runtime_error("the connection could not be told");
        TNetHTTPServer::StopConnection(thread);
    }
};

} // namespace

TEST(HttpServerStop, AConnectionThatCannotBeStoppedIsFollowedByAPauseAndTheStopGoesOn)
{
    TFailingStopServer server;
    server.SetDefaultPort(0);
    server.SetTerminateWaitTime(300);
    // entered counts handlers that started. stoppedHandlers counts those that ended because their
    // connection was stopped.
    std::atomic<int> entered{0}, stoppedHandlers{0};
    std::atomic<bool> release{false};
    server.SetOnCommandGet([&](THTTPConnectionThread& thread, TNetHTTPRequestInfo&, TNetHTTPResponseInfo&) {
        ++entered;
        // Ends once its connection is stopped (or the test lets it go), at most in a minute.
        for (int i = 0; i < 6000 && !thread.Stopped() && !release.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A handler counts only if its own connection was stopped.
        stoppedHandlers += thread.Stopped() ? 1 : 0;
    });
    server.SetActive(true);
    const int port = server.DefaultPort();
    auto first = std::async(std::launch::async, [port] { return HttpGet(port, "/a"); });
    auto second = std::async(std::launch::async, [port] { return HttpGet(port, "/b"); });
    ASSERT_TRUE(WaitFor([&] { return entered.load() == 2; }, std::chrono::seconds(10)));

    // The failure must not escape SetActive(false), and the server must still end up inactive.
    EXPECT_NO_THROW(server.SetActive(false));
    EXPECT_FALSE(server.Active());
    // Two calls means the stop went on to the second connection after the first one failed.
    ASSERT_EQ(server.Asked.size(), 2u) << "the stop ended at the connection that failed";
    // At least 100 ms must pass between the failed call and the next one.
    EXPECT_GE(server.Asked[1] - server.Asked[0], std::chrono::milliseconds(100));
    // Only the second connection was stopped. The first handler keeps running until release.
    EXPECT_EQ(stoppedHandlers.load(), 1) << "the second connection was not stopped";
    // Lets the first handler end, then waits for both requests and every server thread before the
    // server is destroyed.
    release = true;
    first.wait();
    second.wait();
    server.WaitForThreads();
}

TEST(HttpServerStop, TheModuleGoesOnlyOnceAHandlerTheStopLeftHasEnded)
{
    TServerTestEnvironment env;
    // The handler outlasts the 200 ms wait, so the server's stop leaves it running.
    env.Module->HTTPServer.SetTerminateWaitTime(200);
    std::atomic<bool> entered{false}, release{false}, ended{false}, destroying{false};
    // A plain pointer, so the handler can still read the module after env.Module has been reset.
    THTTPModule* const module = env.Module.get();
    env.Module->HTTPServer.SetOnCommandGet([&, module](THTTPConnectionThread&, TNetHTTPRequestInfo&,
                                                       TNetHTTPResponseInfo& response) {
        entered = true;
        for (int i = 0; i < 6000 && !release.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // What a handler reads of the module must still be there.
        response.ContentText = std::to_string(module->CGIRunner.TimeOut());
        ended = true;
    });
    // The handler blocks this request until release is set.
    auto pending = std::async(std::launch::async, [port = env.Port()] { return HttpGet(port, "/x"); });
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }, std::chrono::seconds(10)));
    // Released only well after the module's end began: a module that did not wait is gone by then.
    std::thread releaser([&] {
        WaitFor([&] { return destroying.load(); }, std::chrono::seconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        release = true;
    });
    // Set just before the reset, so the releaser starts its 500 ms delay only once the module's
    // end has begun.
    destroying = true;
    // reset must not return until the handler has ended, because the handler still reads CGIRunner
    // through the pointer.
    env.Module.reset();
    const bool endedBefore = ended.load();
    releaser.join();
    EXPECT_TRUE(endedBefore) << "the module went while a handler still ran";
    pending.wait();
}
