// Real PHP applications from Debian packages, which nobody here wrote, run through the built-in
// server and through PHP's own server (`php -S`) on the same tree: every request must get the
// same status, Location and Content-Type from both (and the same cookie paths, which the
// applications derive from REQUEST_URI). Adminer is served from its package folder as it is;
// WordPress from a copy with a configuration of its own: once with a database that does not
// answer ("Error establishing a database connection"), once with a MariaDB server of the test's
// own, installed through the built-in server and then used (posts, search, feed, login, REST).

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

// A header's value with the server's own port written as "PORT" (also where it is encoded).
std::string WithoutPort(const std::string& value, int port)
{
    const std::string number = std::to_string(port);
    return StringReplace(StringReplace(value, ":" + number, ":PORT", TReplaceFlags{rfReplaceAll}), "%3A" + number,
                         "%3APORT", TReplaceFlags{rfReplaceAll});
}

// The cookies an answer sets, as "name; path=...", in order.
std::vector<std::string> CookiePaths(const THttpReply& reply)
{
    std::vector<std::string> cookies;
    for (const auto& [name, value] : reply.Headers) {
        if (!SameText(name, "Set-Cookie"))
            continue;
        std::string cookie = value.substr(0, value.find('='));
        // WordPress names its cookies after a hash of the site's address, port included.
        const size_t hash = cookie.rfind('_');
        if (hash != std::string::npos && cookie.size() - hash == 33)
            cookie.replace(hash + 1, std::string::npos, "HASH");
        const size_t path = LowerCase(value).find("path=");
        if (path != std::string::npos)
            cookie += "; " + value.substr(path, value.find(';', path) - path);
        cookies.push_back(cookie);
    }
    return cookies;
}

// A MariaDB server of its own on a socket in `folder`, with an empty database "wordpress";
// stopped with the object.
class TMariaDbServer {
public:
    explicit TMariaDbServer(const std::string& folder) : FSocket(folder + "/db.sock")
    {
        const std::string data = folder + "/db";
        QProcess install;
        install.start("mariadb-install-db", {"--no-defaults", QStr("--datadir=" + data), "--user=root",
                                             "--auth-root-authentication-method=normal", "--skip-test-db"});
        if (!install.waitForFinished(120000) || install.exitCode() != 0) {
            FError = "mariadb-install-db failed: " + install.readAllStandardError().toStdString();
            return;
        }
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.setStandardOutputFile(QProcess::nullDevice());
        FProcess.start("mariadbd", {"--no-defaults", QStr("--datadir=" + data), "--user=root", QStr("--socket=" + FSocket),
                                    "--skip-networking", QStr("--pid-file=" + folder + "/db.pid"),
                                    QStr("--log-error=" + folder + "/db.err")});
        if (!FProcess.waitForStarted(10000) ||
            !WaitFor([this] { return FileExists(FSocket); }, std::chrono::seconds(60))) {
            FError = "mariadbd did not start: " + ReadWholeFile(folder + "/db.err");
            return;
        }
        QProcess client;
        client.start("mariadb", {"--no-defaults", "-S", QStr(FSocket), "-uroot", "-e", "CREATE DATABASE wordpress"});
        if (!client.waitForFinished(60000) || client.exitCode() != 0)
            FError = "the database could not be made: " + client.readAllStandardError().toStdString();
    }
    ~TMariaDbServer()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(30000)) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }
    TMariaDbServer(const TMariaDbServer&) = delete;
    TMariaDbServer& operator=(const TMariaDbServer&) = delete;

    // Why it cannot be used ("" when it can).
    const std::string& Error() const { return FError; }
    const std::string& Socket() const { return FSocket; }

private:
    QProcess FProcess;
    std::string FSocket;
    std::string FError;
};

// A copy of Debian's WordPress in `folder`/wordpress whose configuration names `dbHost`;
// its address is the one each request names, so that both servers serve the same site.
std::string CopyWordPress(const TempDir& folder, const std::string& dbHost, const std::string& dbUser)
{
    // why: WordPress finds its configuration beside its own files, with links resolved; the
    // package's one needs a file in /etc, so a copy of the tree gets one of its own.
    const std::filesystem::path root = std::filesystem::path(folder.Path()) / "wordpress";
    std::filesystem::copy("/usr/share/wordpress", root, std::filesystem::copy_options::recursive);
    std::filesystem::remove(root / "wp-config.php");
    folder.Write("wordpress/wp-config.php",
                 "<?php\n"
                 "define('DB_NAME', 'wordpress'); define('DB_USER', '" + dbUser + "'); define('DB_PASSWORD', '');\n"
                 "define('DB_HOST', '" + dbHost + "'); define('DB_CHARSET', 'utf8'); define('DB_COLLATE', '');\n"
                 "define('WP_HOME', 'http://' . $_SERVER['HTTP_HOST']);\n"
                 "define('WP_SITEURL', 'http://' . $_SERVER['HTTP_HOST']);\n"
                 "$table_prefix = 'wp_';\n"
                 "if (!defined('ABSPATH')) define('ABSPATH', __DIR__ . '/');\n"
                 "require_once ABSPATH . 'wp-settings.php';\n");
    return root.string() + "/";
}

bool WordPressPresent()
{
    return FileExists("/usr/share/wordpress/wp-settings.php");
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
    if (!WordPressPresent())
        GTEST_SKIP() << "Debian's wordpress package is not installed (/usr/share/wordpress/wp-settings.php is missing)";
    TempDir copy;
    // Nothing listens on the discard port: the database connection fails at once.
    const std::string root = CopyWordPress(copy, "127.0.0.1:9", "wordpress");
    TServerTestEnvironment env;
    env.Module->SetDocumentRootSource([root] { return root; });
    TPhpBuiltInServer phpS(root);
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

TEST(RealApplications, WordPressInstalledAndUsedAnswersAsUnderPhpsOwnServer)
{
    if (!WordPressPresent())
        GTEST_SKIP() << "Debian's wordpress package is not installed (/usr/share/wordpress/wp-settings.php is missing)";
    TempDir copy;
    const TMariaDbServer database(copy.Path());
    ASSERT_EQ(database.Error(), "");
    const std::string root = CopyWordPress(copy, "localhost:" + database.Socket(), "root");
    TServerTestEnvironment env;
    env.Module->SetDocumentRootSource([root] { return root; });
    TPhpBuiltInServer phpS(root);
    ASSERT_TRUE(phpS.Started()) << "php -S did not start";
    const int ours = env.Port();

    const std::string install = "http://127.0.0.1:PORT/wp-admin/install.php";
    CompareSideBySide(ours, phpS.Port(),
                      {
                          {"the front page before the install", {}, "/", 302, ""},
                          {"the login page before the install", {}, "/wp-login.php", 302, ""},
                          {"a PATH_INFO request before the install", {}, "/index.php/wp-json/wp/v2/posts", 302, ""},
                      });
    EXPECT_EQ(WithoutPort(Curl(ours, {}, "/").Header("Location"), ours), install);

    // The install itself, through the built-in server.
    const THttpReply installed =
        Curl(ours,
             {"--data-binary", "weblog_title=Zentu+Test&user_name=admin&admin_password=Secret-Pass-123"
                               "&admin_password2=Secret-Pass-123&pw_weak=1&admin_email=admin%40example.invalid"
                               "&blog_public=0&language="},
             "/wp-admin/install.php?step=2");
    ASSERT_EQ(installed.Status, 200) << installed.Raw.substr(0, 2000);
    ASSERT_NE(installed.Body.find("Success!"), std::string::npos) << installed.Body.substr(0, 2000);

    // The installer found that PATH_INFO works and chose permalinks with "/index.php/" in them.
    // Debian's package has no theme, so pages themselves are empty; feeds and REST are not.
    const std::string login = "log=admin&pwd=Secret-Pass-123&wp-submit=Log+In&testcookie=1";
    CompareSideBySide(ours, phpS.Port(),
                      {
                          {"the front page", {}, "/", 200, ""},
                          {"a post by its number", {}, "/?p=1", 301, ""},
                          {"a post by its number, with more in the query", {}, "/?p=1&replytocom=1", 301, ""},
                          {"a search", {}, "/?s=hello", 200, ""},
                          {"the feed", {}, "/?feed=rss2", 200, "Hello world!"},
                          {"the feed by PATH_INFO", {}, "/index.php/feed/", 200, "Hello world!"},
                          {"the login page", {}, "/wp-login.php", 200, "user_login"},
                          {"logging in", {"--data-binary", login, "-H", "Cookie: wordpress_test_cookie=WP%20Cookie%20check"},
                           "/wp-login.php", 302, ""},
                          {"a wrong password", {"--data-binary", "log=admin&pwd=wrong"}, "/wp-login.php", 200, "user_login"},
                          {"the administration without a login", {}, "/wp-admin/", 302, ""},
                          {"the administration's folder without its slash", {}, "/wp-admin", 302, ""},
                          {"a REST request by query", {}, "/?rest_route=/wp/v2/posts", 200, "Hello world!"},
                          {"the REST index", {}, "/index.php?rest_route=/", 200, "\"namespaces\""},
                          {"a REST request by PATH_INFO", {}, "/index.php/wp-json/wp/v2/posts", 200, "Hello world!"},
                          {"a REST request by PATH_INFO with a query", {}, "/index.php/wp-json/wp/v2/posts?search=hello",
                           200, "Hello world!"},
                          {"a permalink of no post", {}, "/index.php/2026/12/post-name/", 404, ""},
                          {"a REST create without a login", {"--data-binary", "{\"title\":\"x\"}", "-H",
                           "Content-Type: application/json"}, "/index.php/wp-json/wp/v2/posts", 401, "rest_cannot_create"},
                          {"a REST delete without a login", {"-X", "DELETE"}, "/index.php/wp-json/wp/v2/posts/1", 401,
                           "rest_cannot_delete"},
                          {"HEAD of a post", {"--head"}, "/?p=1", 301, ""},
                          {"a missing script", {}, "/missing.php", 404, "", false},
                      });

    // The post's own address, and the same without its last slash, which WordPress sends to the
    // address with it: told a REQUEST_URI without the path after the script, it would redirect
    // the post to itself for ever.
    const std::string site = "http://127.0.0.1:" + std::to_string(phpS.Port());
    const std::string permalink = StringReplace(Curl(phpS.Port(), {}, "/?p=1").Header("Location"), site, "", {});
    ASSERT_EQ(permalink.compare(0, 11, "/index.php/"), 0) << permalink;
    ASSERT_TRUE(EndsText("/", permalink)) << permalink;
    CompareSideBySide(ours, phpS.Port(),
                      {
                          {"a post at its permalink", {}, permalink, 200, ""},
                          {"a post at its permalink with a query", {}, permalink + "?replytocom=1", 200, ""},
                          {"a post at its permalink without the last slash", {}, permalink.substr(0, permalink.size() - 1),
                           301, ""},
                          {"a post's feed", {}, permalink + "feed/", 200, "Hello world!"},
                      });
}
