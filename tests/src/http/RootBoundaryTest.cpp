// Ways out of the document root that go through a script: dot segments after a script's name
// (PATH_INFO), an interpreter told by its php.ini to run whatever PATH_TRANSLATED names, and
// answers that would tell what exists outside the root. Driven by curl against the real server
// and php-cgi.

#include "src/http/CurlClient.h"

#include "http/zuHttpPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Fixture for requests that try to leave the document root through a script. SetUp puts a secret
// file and an out/ folder in the environment's folder outside the root and links out/ into the
// root. It also writes probe.php, which echoes PATH_INFO and PATH_TRANSLATED, and viewer.php,
// which reads back whatever PATH_TRANSLATED names. A picture with PHP code inside completes the
// setup. Each test sends targets through Get and checks the status and that nothing from outside
// shows in the raw reply.
class RootBoundaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Env.Dir.Write("secret.txt", "TOP SECRET OUTSIDE");
        Env.Dir.Write("out/runs.txt", "<?php echo 'RAN OUTSIDE THE ROOT';");
        Env.Dir.Write("out/there.txt", "outside");
        // The link makes /out inside the root lead to a folder outside it, and the later tests
        // depend on it, so a failed symlink stops SetUp. Env.Root() ends with a slash, so the link
        // is the root's "out".
        ASSERT_EQ(::symlink((Env.Dir.Path() + "/out").c_str(), (Env.Root() + "out").c_str()), 0);
        Env.WriteDoc("sub/x.txt", "x");
        // Unset variables print as "-", so the body shows exactly which of the two values the
        // server passed.
        Env.WriteDoc("probe.php", "<?php echo 'PROBE PI=', $_SERVER['PATH_INFO'] ?? '-', ' PT=', "
                                  "$_SERVER['PATH_TRANSLATED'] ?? '-';");
        // Whatever file PATH_TRANSLATED names is printed, so a PATH_INFO that climbed out of the
        // root would put secret.txt in the body.
        Env.WriteDoc("viewer.php", "<?php readfile($_SERVER['PATH_TRANSLATED']);");
        // The file opens with a picture header and holds PHP code; "RAN THE PICTURE" in a reply
        // would mean the interpreter ran it as a script.
        Env.WriteDoc("uploads/avatar.gif", "GIF89a<?php echo 'RAN THE PICTURE';");
    }

    THttpReply Get(const std::string& target) { return Curl(Env.Port(), {}, target); }

    TServerTestEnvironment Env;
};

} // namespace

TEST_F(RootBoundaryTest, DotSegmentsAfterTheScriptNeverReachPathInfo)
{
    struct Case {
        std::string target;
        int status;
        std::string body; // "" : only that no secret shows
    };
    // Dot segments are resolved before the target is split into script and PATH_INFO. For example,
    // "/probe.php/a/./b/../c" drops "./" and cancels "b/..", giving PATH_INFO /a/c and
    // PATH_TRANSLATED root + "a/c". "%2e%2e" counts as ".." too, so "/a/%2e%2e/b" leaves /b.
    const std::vector<Case> cases = {
        {"/probe.php/a/./b/../c", 200, "PROBE PI=/a/c PT=" + Env.Root() + "a/c"},
        {"/probe.php/a/%2e%2e/b", 200, "PROBE PI=/b PT=" + Env.Root() + "b"},
        {"/sub/../probe.php/a", 200, "PROBE PI=/a PT=" + Env.Root() + "a"},
        // The dots are gone before the split: what is left names no script.
        {"/viewer.php/sub/../../secret.txt", 404, ""},
        {"/viewer.php/../../secret.txt", 403, ""},
        {"/probe.php/../../../../../../../../../etc/passwd", 403, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const THttpReply reply = Get(c.target);
        EXPECT_EQ(reply.Status, c.status);
        // An empty expected body means the case only checks the status and that nothing leaks.
        if (!c.body.empty()) {
            EXPECT_EQ(reply.Body, c.body);
        }
        EXPECT_EQ(reply.Raw.find("TOP SECRET"), std::string::npos);
        // "root:" is the start of /etc/passwd's first line; "PI=/.." would mean a dot segment
        // reached PATH_INFO.
        EXPECT_EQ(reply.Raw.find("root:"), std::string::npos);
        EXPECT_EQ(reply.Raw.find("PI=/.."), std::string::npos);
    }
}

TEST_F(RootBoundaryTest, OnlyTheCheckedScriptRunsWhateverThePhpIniSays)
{
    // With this ini the interpreter would run the file PATH_TRANSLATED names. The test passes only
    // if the body still comes from probe.php and neither file named in PATH_INFO runs.
    const std::string ini = Env.Dir.Write("php.ini", "cgi.fix_pathinfo=0\n");
    Env.Module->CGIRunner.SetPHPIniPath(ini);
    for (const std::string target : {"/probe.php/out/runs.txt", "/probe.php/uploads/avatar.gif"}) {
        SCOPED_TRACE(target);
        const THttpReply reply = Get(target);
        EXPECT_EQ(reply.Status, 200);
        // rfind at position 0 is a starts-with check: the body must come from probe.php.
        EXPECT_EQ(reply.Body.rfind("PROBE PI=", 0), 0u) << reply.Body;
        EXPECT_EQ(reply.Raw.find("RAN OUTSIDE"), std::string::npos);
        EXPECT_EQ(reply.Raw.find("RAN THE PICTURE"), std::string::npos);
    }
    // A direct request is refused, so the only way to run runs.txt would be through PATH_INFO.
    EXPECT_EQ(Get("/out/runs.txt").Status, 403) << "asked directly it was refused already";
}

TEST_F(RootBoundaryTest, BehindALinkOutOfTheRootMissingAndExistingAnswerAlike)
{
    // These targets are an existing file, missing files, a missing folder, the folder itself, and
    // paths past a file or past a missing script. All must get the same 403 and page, so the
    // replies cannot tell what exists behind the link.
    for (const std::string target : {"/out/there.txt", "/out/missing.txt", "/out/no/such/folder/x.txt", "/out/",
                                     "/out/there.txt/more", "/out/missing.php/info"}) {
        SCOPED_TRACE(target);
        const THttpReply reply = Get(target);
        EXPECT_EQ(reply.Status, 403);
        EXPECT_EQ(reply.Body, AccessDeniedPage);
    }
    // Inside the root a missing file is still a missing file.
    EXPECT_EQ(Get("/sub/missing.txt").Status, 404);
    EXPECT_EQ(Get("/no/such/folder/x.txt").Status, 404);
}

// RemoveDotSegments returns whether the path stays inside the root and writes the result to its
// second argument. When the path climbs above its start, as in "/a/../..", it returns false and
// writes "". A trailing "." or ".." leaves a trailing slash ("/a/b/.." gives "/a/"). Segments that
// only contain dots, such as "a..b", and empty segments, as in "//x", are kept.
TEST(RequestPaths, DotSegmentsAreRemovedOrTheRequestClimbs)
{
    struct Case {
        std::string document;
        bool inside;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"/", true, "/"},
        {"", true, ""},
        {"/a/./b/../c", true, "/a/c"},
        {"/a/b/..", true, "/a/"},
        {"/a/.", true, "/a/"},
        {"/a/b/../../c/", true, "/c/"},
        {"//x", true, "//x"},
        {"/a..b/.c/..d", true, "/a..b/.c/..d"},
        {"/..", false, ""},
        {"/a/../..", false, ""},
        {"/a/../../b", false, ""},
        {"/x.php/../../etc/passwd", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // The placeholder shows that out is written in every case, even when the result is empty.
        std::string out = "unchanged";
        EXPECT_EQ(RemoveDotSegments(c.document, out), c.inside);
        EXPECT_EQ(out, c.result);
    }
}
