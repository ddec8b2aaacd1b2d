// Real PHP applications from Debian packages, which nobody here wrote, run through the built-in
// server and through PHP's own server (`php -S`) on the same tree: every request must get the
// same status, Location and Content-Type from both (and the same cookie paths, which the
// applications derive from REQUEST_URI). Adminer is served from its package folder as it is;
// WordPress from a copy with a configuration whose database does not answer, so that it shows
// its "Error establishing a database connection" page, as it does without a database.

#include "src/http/CurlClient.h"
#include "src/http/HttpTestSupport.h"

#include "Platform/core/QtBridge.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/TextUtils.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port that was free a moment ago on 127.0.0.1.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// `php -S 127.0.0.1:port -t root`, stopped with the object.
class TPhpBuiltInServer {
public:
    explicit TPhpBuiltInServer(const std::string& root) : FPort(FreeLoopbackPort())
    {
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.setStandardOutputFile(QProcess::nullDevice());
        FProcess.start("php", {"-S", QStr("127.0.0.1:" + std::to_string(FPort)), "-t", QStr(root)});
        FStarted = FProcess.waitForStarted(10000) && WaitFor(
                                                         [this] {
                                                             const int fd = ConnectLoopback(FPort);
                                                             if (fd >= 0)
                                                                 ::close(fd);
                                                             return fd >= 0;
                                                         },
                                                         std::chrono::seconds(10));
    }
    ~TPhpBuiltInServer()
    {
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }
    TPhpBuiltInServer(const TPhpBuiltInServer&) = delete;
    TPhpBuiltInServer& operator=(const TPhpBuiltInServer&) = delete;

    bool Started() const { return FStarted; }
    int Port() const { return FPort; }

private:
    QProcess FProcess;
    int FPort;
    bool FStarted = false;
};

struct TAppRequest {
    std::string name;
    std::vector<std::string> curlArguments;
    std::string target;
    int status; // what both must answer
    // Words the page of both must hold ("" for none).
    std::string bodyHolds;
    // False where the page is the server's own (the data folder's NotFound.html).
    bool scriptAnswers = true;
};

// A header's value with the server's own port written as "PORT".
std::string WithoutPort(const std::string& value, int port)
{
    return StringReplace(value, ":" + std::to_string(port), ":PORT", TReplaceFlags{rfReplaceAll});
}

// The cookies an answer sets, as "name; path=...", in order.
std::vector<std::string> CookiePaths(const THttpReply& reply)
{
    std::vector<std::string> cookies;
    for (const auto& [name, value] : reply.Headers) {
        if (!SameText(name, "Set-Cookie"))
            continue;
        std::string cookie = value.substr(0, value.find('='));
        const size_t path = LowerCase(value).find("path=");
        if (path != std::string::npos)
            cookie += "; " + value.substr(path, value.find(';', path) - path);
        cookies.push_back(cookie);
    }
    return cookies;
}

// Sends every request to both servers and compares what the client sees.
void CompareSideBySide(int ours, int phpS, const std::vector<TAppRequest>& requests)
{
    for (const TAppRequest& r : requests) {
        SCOPED_TRACE(r.name + ": " + r.target);
        const THttpReply mine = Curl(ours, r.curlArguments, r.target);
        const THttpReply theirs = Curl(phpS, r.curlArguments, r.target);
        ASSERT_NE(theirs.Status, 0) << "php -S did not answer";
        EXPECT_EQ(theirs.Status, r.status) << "php -S itself answers otherwise now:\n" << theirs.Raw.substr(0, 600);
        EXPECT_EQ(mine.Status, theirs.Status) << mine.Raw.substr(0, 600);
        EXPECT_EQ(WithoutPort(mine.Header("Location"), ours), WithoutPort(theirs.Header("Location"), phpS));
        if (r.scriptAnswers) {
            EXPECT_EQ(mine.Header("Content-Type"), theirs.Header("Content-Type"));
        }
        EXPECT_EQ(CookiePaths(mine), CookiePaths(theirs));
        if (!r.bodyHolds.empty()) {
            EXPECT_NE(theirs.Body.find(r.bodyHolds), std::string::npos) << theirs.Body.substr(0, 600);
            EXPECT_NE(mine.Body.find(r.bodyHolds), std::string::npos) << mine.Body.substr(0, 600);
        }
    }
}

} // namespace

TEST(RealApplications, AdminerAnswersAsUnderPhpsOwnServer)
{
    const std::string root = "/usr/share/adminer";
    if (!FileExists(root + "/adminer.php"))
        GTEST_SKIP() << "Debian's adminer package is not installed (" << root << "/adminer.php is missing)";
    TServerTestEnvironment env;
    env.Module->SetDocumentRootSource([root] { return root; });
    TPhpBuiltInServer phpS(root);
    ASSERT_TRUE(phpS.Started()) << "php -S did not start";

    const std::string login = "auth[driver]=server&auth[server]=127.0.0.1:9&auth[username]=root&auth[password]=x"
                              "&auth[db]=";
    CompareSideBySide(env.Port(), phpS.Port(),
                      {
                          {"the login page", {}, "/adminer.php", 200, "Login"},
                          {"the folder of the uncompiled version", {}, "/adminer/", 200, "Login"},
                          {"the folder with a query", {}, "/adminer/?username=", 403, "Login"},
                          {"a path after the script", {}, "/adminer.php/x", 200, "Login"},
                          {"the editor", {}, "/editor.php?lang=en", 200, "Login"},
                          {"logging in redirects", {"--data-binary", login}, "/adminer.php", 302, ""},
                          {"a server without a session", {}, "/adminer.php?server=127.0.0.1:9&username=root", 403, ""},
                          {"HEAD of the login page", {"--head"}, "/adminer.php", 200, ""},
                          {"a missing script", {}, "/missing.php", 404, "", false},
                      });
}

TEST(RealApplications, WordPressWithoutItsDatabaseAnswersAsUnderPhpsOwnServer)
{
    const std::filesystem::path package = "/usr/share/wordpress";
    if (!std::filesystem::exists(package / "wp-settings.php"))
        GTEST_SKIP() << "Debian's wordpress package is not installed (" << package << "/wp-settings.php is missing)";
    // why: WordPress finds its configuration beside its own files, with links resolved; the
    // package's one needs a file in /etc, so a copy of the tree gets one of its own.
    TempDir copy;
    const std::filesystem::path root = std::filesystem::path(copy.Path()) / "wordpress";
    std::filesystem::copy(package, root, std::filesystem::copy_options::recursive);
    std::filesystem::remove(root / "wp-config.php");
    copy.Write("wordpress/wp-config.php",
               "<?php\n"
               "define('DB_NAME', 'wordpress'); define('DB_USER', 'wordpress'); define('DB_PASSWORD', '');\n"
               "define('DB_HOST', '127.0.0.1:9'); define('DB_CHARSET', 'utf8'); define('DB_COLLATE', '');\n"
               "$table_prefix = 'wp_';\n"
               "if (!defined('ABSPATH')) define('ABSPATH', __DIR__ . '/');\n"
               "require_once ABSPATH . 'wp-settings.php';\n");
    TServerTestEnvironment env;
    const std::string rootText = root.string() + "/";
    env.Module->SetDocumentRootSource([rootText] { return rootText; });
    TPhpBuiltInServer phpS(root.string());
    ASSERT_TRUE(phpS.Started()) << "php -S did not start";

    const std::string noDatabase = "Error establishing a database connection";
    CompareSideBySide(env.Port(), phpS.Port(),
                      {
                          {"the front page", {}, "/", 500, noDatabase},
                          {"the login page", {}, "/wp-login.php", 500, noDatabase},
                          {"a REST request by query", {}, "/?rest_route=/wp/v2/posts", 500, noDatabase},
                          {"a REST request by PATH_INFO", {}, "/index.php/wp-json/wp/v2/posts", 500, noDatabase},
                          {"a PATH_INFO permalink", {}, "/index.php/2026/12/post-name/", 500, noDatabase},
                          {"the administration", {}, "/wp-admin/", 500, noDatabase},
                          {"a REST delete", {"-X", "DELETE", "-H", "X-WP-Nonce: 1"}, "/index.php/wp-json/wp/v2/posts/1",
                           500, noDatabase},
                          {"a missing script", {}, "/missing.php", 404, "", false},
                      });
}
