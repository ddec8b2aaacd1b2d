// Requests that try to leave the document root: dot segments in every encoding, backslashes,
// zero bytes, symbolic links that point outside, index names that climb. Each gets the
// access-denied refusal and never a byte from outside the root.

#include "src/http/HttpTestSupport.h"

#include "http/zuHttpPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr std::string_view Secret = "TOP SECRET OUTSIDE THE ROOT";

class HttpSecurityTest : public ::testing::Test {
protected:
    // Each secret lives in Env.Dir, outside Env.Root(). The links lead out of the root to a file,
    // to the whole folder and to a PHP file, while inner.txt is a relative link that resolves next
    // to itself and so stays inside.
    void SetUp() override
    {
        Env.Dir.Write("secret.txt", Secret);
        Env.Dir.Write("secret.php", "<?php echo 'TOP SECRET ', 'OUTSIDE THE ROOT';");
        Env.WriteDoc("ok.txt", "OK");
        Env.WriteDoc("sub/x.txt", "X");
        // An ASSERT in SetUp ends the test if a link cannot be made, for example when the name
        // already exists.
        ASSERT_EQ(::symlink((Env.Dir.Path() + "/secret.txt").c_str(), (Env.Root() + "link.txt").c_str()), 0);
        ASSERT_EQ(::symlink(Env.Dir.Path().c_str(), (Env.Root() + "linkdir").c_str()), 0);
        ASSERT_EQ(::symlink((Env.Dir.Path() + "/secret.php").c_str(), (Env.Root() + "evil.php").c_str()), 0);
        ASSERT_EQ(::symlink("ok.txt", (Env.Root() + "inner.txt").c_str()), 0);
    }

    TServerTestEnvironment Env;
};

} // namespace

TEST_F(HttpSecurityTest, EveryWayOutOfTheRootIsRefused)
{
    // Each target tries a different way out: plain dot segments; percent-encoded dots and slashes
    // in both letter cases; backslashes, raw or as %5c; zero bytes; links that point outside; and
    // the absolute-form URL.
    const std::vector<std::string> targets = {
        "/../secret.txt",
        "/sub/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E/secret.txt",
        "/.%2e/secret.txt",
        "/..%2fsecret.txt",
        "/%2e%2e%2fsecret.txt",
        "/sub%2f..%2f..%2fsecret.txt",
        "/..\\secret.txt",
        "/..%5csecret.txt",
        "/sub\\..\\..\\secret.txt",
        "/%5c..%5c..%5csecret.txt",
        "/ok.txt%00.php",
        "/..%00/secret.txt",
        "/%00",
        "/link.txt",
        "/linkdir/secret.txt",
        "/linkdir/www/../secret.txt",
        "/evil.php",
        "http://127.0.0.1/../secret.txt",
        "/../../../../../../../../etc/passwd",
        "/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const THttpReply reply = SendRaw(Env.Port(), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // Each target must get 403 with the access-denied page exactly, not 404, so a refusal can
        // be told apart from a missing file.
        EXPECT_EQ(reply.Status, 403);
        EXPECT_EQ(reply.Body, AccessDeniedPage);
        EXPECT_EQ(reply.Raw.find("TOP SECRET"), std::string::npos);
        EXPECT_EQ(reply.Raw.find("root:"), std::string::npos);
    }
    // Names that only look like a way out stay inside the root, where nothing has them.
    const std::vector<std::string> missingInside = {
        "/%252e%252e/secret.txt",
        "/%252e%252e%252fsecret.txt",
        "//etc/passwd",
        "/..;/secret.txt",
        "/ok.txt/more",
    };
    // Double-encoded dots decode once to a literal "%2e" name, "..;" is an ordinary name, and
    // "/ok.txt/more" treats a file as a folder. All of them stay inside the root, where no such
    // file exists, so each gets 404.
    for (const std::string& target : missingInside) {
        SCOPED_TRACE(target);
        const THttpReply reply = SendRaw(Env.Port(), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(reply.Status, 404);
        EXPECT_EQ(reply.Body, NotFoundPage);
        EXPECT_EQ(reply.Raw.find("TOP SECRET"), std::string::npos);
        EXPECT_EQ(reply.Raw.find("root:"), std::string::npos);
    }
}

TEST_F(HttpSecurityTest, HeadAndPostAreRefusedTheSameWay)
{
    // Both methods send Content-Length: 0, so the test does not depend on how the server reads a
    // body.
    for (const std::string method : {"HEAD", "POST"}) {
        SCOPED_TRACE(method);
        const THttpReply reply =
            SendRaw(Env.Port(), method + " /%2e%2e/secret.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
        EXPECT_EQ(reply.Status, 403);
        // Secret.size() is 27. The test expects that number not to appear in the Content-Length
        // header, so not even the size of the outside file comes back.
        EXPECT_EQ(reply.Header("Content-Length").find(std::to_string(Secret.size())), std::string::npos);
        EXPECT_EQ(reply.Raw.find("TOP SECRET"), std::string::npos);
    }
}

TEST_F(HttpSecurityTest, AnIndexNameThatClimbsIsRefused)
{
    // Both index names climb out of the root. Requesting the folder must be refused with 403
    // rather than serve either file.
    Env.Module->UpdateServerValues([](TServerValues& values) { values.IndexFiles = "../secret.txt,../secret.php"; });
    const THttpReply reply = HttpGet(Env.Port(), "/");
    EXPECT_EQ(reply.Status, 403);
    EXPECT_EQ(reply.Raw.find("TOP SECRET"), std::string::npos);
}

TEST_F(HttpSecurityTest, PathsThatStayInsideAreServed)
{
    // Each target normalizes to ok.txt inside the root: a dot segment, a percent-encoded letter
    // ("%6f" is "o"), backslash separators, the inner link and a doubled leading slash.
    const std::vector<std::string> targets = {"/ok.txt", "/sub/../ok.txt", "/./ok.txt", "/%6fk.txt",
                                              "/sub/%2e%2e/ok.txt", "/sub\\..\\ok.txt", "/inner.txt", "//ok.txt"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const THttpReply reply = HttpGet(Env.Port(), target);
        EXPECT_EQ(reply.Status, 200);
        EXPECT_EQ(reply.Body, "OK");
    }
}

TEST(RequestPaths, DocumentsMapBelowTheRootOrNowhere)
{
    struct Case {
        std::string root;
        std::string document;
        bool inside;
        std::string path;
    };
    // Each case lists the root, the requested document, whether the mapped path stays inside, and
    // the path expected. A trailing slash on the root is dropped ("/" maps to "/srv/www").
    // Backslashes in the document act as separators but stay literal in the root, and the root
    // itself is normalized first.
    const std::vector<Case> cases = {
        {"/srv/www/", "/a.php", true, "/srv/www/a.php"},
        {"/srv/www/", "/", true, "/srv/www"},
        {"/srv/www/", "", true, "/srv/www"},
        {"/srv/www/", "/sub/../a.php", true, "/srv/www/a.php"},
        {"/srv/www/", "/sub/./b//c", true, "/srv/www/sub/b/c"},
        {"/srv/www/", "/sub\\a.php", true, "/srv/www/sub/a.php"},
        {"/srv/www/", "/..", false, ""},
        {"/srv/www/", "/sub/../../x", false, ""},
        {"/srv/www/", "\\..\\x", false, ""},
        {"/srv/www/", std::string("/a\0b", 4), false, ""},
        {"/srv/www", "/a", true, "/srv/www/a"},
        {"/srv/./www/../www/", "/a", true, "/srv/www/a"},
        {"/", "/etc/passwd", true, "/etc/passwd"},
        {"/", "/../etc", false, ""},
        {"/srv/we\\ird/", "/a", true, "/srv/we\\ird/a"},
        // "/.." is "/": a root that begins so still names its own folder.
        {"/../srv/www/", "/a", true, "/srv/www/a"},
        {"/../srv/www/", "/../a", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root + " + " + c.document);
        // The "unchanged" seed shows that the path is written on both outcomes: it is cleared to
        // "" whenever the call returns false.
        std::string path = "unchanged";
        EXPECT_EQ(MapDocumentToPath(c.root, c.document, path), c.inside);
        EXPECT_EQ(path, c.path);
    }
}

TEST(RequestPaths, LinksAreResolvedBeforeTheContainmentCheck)
{
    // The root folder holds in.txt and two links: one to a file beside the root, and a relative
    // one to in.txt.
    TempDir dir;
    dir.Write("root/in.txt", "in");
    dir.Write("out.txt", "out");
    const std::string root = dir.Path() + "/root/";
    ASSERT_EQ(::symlink((dir.Path() + "/out.txt").c_str(), (root + "out-link").c_str()), 0);
    ASSERT_EQ(::symlink("in.txt", (root + "in-link").c_str()), 0);
    std::string resolved;
    EXPECT_TRUE(ResolveInsideRoot(root, root + "in.txt", resolved));
    EXPECT_EQ(resolved, root + "in.txt");
    // A link inside the root resolves to its target's real path, not to the link's own name.
    EXPECT_TRUE(ResolveInsideRoot(root, root + "in-link", resolved));
    EXPECT_EQ(resolved, root + "in.txt");
    EXPECT_FALSE(ResolveInsideRoot(root, root + "out-link", resolved));
    // A link out of the root fails, and the resolved path is cleared.
    EXPECT_EQ(resolved, "");
    // A name that does not exist also fails.
    EXPECT_FALSE(ResolveInsideRoot(root, root + "missing", resolved));
    // A sibling whose name begins with the root's name is not inside it.
    dir.Write("root2/x.txt", "x");
    // root2 shares its leading characters with root. Containment must compare whole path
    // components, not a plain string prefix.
    EXPECT_FALSE(ResolveInsideRoot(root, dir.Path() + "/root2/x.txt", resolved));
}

TEST_F(HttpSecurityTest, OnlyLoopbackHostNamesReachTheProject)
{
    // A page whose DNS name was rebound to 127.0.0.1 still sends its own name as the host.
    const std::string port = std::to_string(Env.Port());
    struct Case {
        std::string host;
        int status;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", 200},
        {"127.0.0.1:" + port, 200},
        {"localhost", 200},
        {"LocalHost:" + port, 200},
        {"localhost.", 200},
        {"127.1.2.3:80", 200},
        {"[::1]:" + port, 200},
        {"evil.example", 403},
        {"evil.example:" + port, 403},
        {"127.0.0.1.evil.example", 403},
        {"localhost.evil.example:" + port, 403},
        {"evil.example@127.0.0.1", 403},
        {"10.0.0.1", 403},
        {"[::2]", 403},
        {"[localhost]", 403},
        {"localhost:80:80", 403},
        {"localhost:http", 403},
        {"::1", 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // The host check must hold for both a static file and a PHP script.
        for (const std::string target : {"/ok.txt", "/secret.php"}) {
            // The script is written inside the root, so a 403 for it can only come from the Host
            // check.
            Env.WriteDoc("secret.php", "<?php echo 'TOP SECRET';");
            const THttpReply reply = SendRaw(Env.Port(), "GET " + target + " HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n");
            EXPECT_EQ(reply.Status, c.status);
            if (c.status == 403) {
                EXPECT_EQ(reply.Body, AccessDeniedPage);
                EXPECT_EQ(reply.Raw.find("TOP SECRET"), std::string::npos);
            }
        }
    }
}

TEST_F(HttpSecurityTest, TheProjectsOwnHostPassesOnlyWhenItNamesTheLoopback)
{
    // Replaces the real lookup with a stub, so only these two spellings count as loopback names
    // and no name server is asked.
    Env.Module->HostResolvesToLoopback = [](const std::string& name) {
        return name == "mysite.test" || name == "MySite.Test";
    };
    const auto status = [this](const std::string& host) {
        return SendRaw(Env.Port(), "GET /ok.txt HTTP/1.1\r\nHost: " + host + "\r\n\r\n").Status;
    };
    // The name resolves to loopback through the stub but is not yet the project host, so it is
    // still refused.
    EXPECT_EQ(status("mysite.test:7905"), 403) << "no project names it yet";
    Env.Module->UpdateServerValues([](TServerValues& values) { values.ProjectHost = "mysite.test"; });
    EXPECT_EQ(status("mysite.test:7905"), 200);
    // A different letter case still passes, because the stub accepts that spelling too.
    EXPECT_EQ(status("MySite.Test"), 200);
    EXPECT_EQ(status("other.test"), 403);
    Env.Module->UpdateServerValues([](TServerValues& values) { values.ProjectHost = "remote.test"; });
    // remote.test is the project host now, but the stub does not resolve it to loopback, so it is
    // refused.
    EXPECT_EQ(status("remote.test"), 403) << "a project host that is not a loopback name gains nothing";
}

TEST(HostHeaders, OnlyLoopbackAddressesCountAsLoopbackNames)
{
    // This is the real lookup: localhost, any 127.x address and ::1 count, while other addresses
    // and the empty name do not.
    EXPECT_TRUE(ResolvesToLoopback("localhost"));
    EXPECT_TRUE(ResolvesToLoopback("127.0.0.5"));
    EXPECT_TRUE(ResolvesToLoopback("::1"));
    EXPECT_FALSE(ResolvesToLoopback("10.1.2.3"));
    EXPECT_FALSE(ResolvesToLoopback(""));
    const auto never = [](const std::string&) { return false; };
    // The Host header value is passed first and the project host second.
    EXPECT_TRUE(HostHeaderAllowed("", "", never)) << "clients without a Host header are no browsers";
    // A host that equals the project host is still refused when the resolver says no, or when
    // there is no resolver at all.
    EXPECT_FALSE(HostHeaderAllowed("site.test", "site.test", never));
    EXPECT_FALSE(HostHeaderAllowed("site.test", "site.test", nullptr));
    // With the header "site.test.:99", the trailing dot and the port are set aside before it is
    // compared with the project host "site.test".
    EXPECT_TRUE(HostHeaderAllowed("site.test.:99", "site.test", [](const std::string&) { return true; }));
}
