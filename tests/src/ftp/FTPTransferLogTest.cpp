// The transfer log's lines, the private local copies of remote files, and the parts that broken
// downloads left.

#include "src/ftp/FtpTestSupport.h"
#include "support/ScopedEnvironment.h"

#include "ftp/client/zuFTPErrors.h"
#include "ftp/zuFTPLocalCopies.h"
#include "ftp/zuFTPPartialCopies.h"
#include "ftp/zuFTPTransferLog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A command line becomes "COMMAND:> " plus the command with its trailing blanks and line end
// removed. A command that carries a password becomes "PASS *" whatever it was.
TEST(FTPTransferLog, LinesAndTheirPrefixes)
{
    const std::pair<std::string, std::string> commands[] = {
        {"USER alice", "COMMAND:> USER alice"},
        {"PASS s3cret", "COMMAND:> PASS *"},
        {"PASS secret@proxypass", "COMMAND:> PASS *"},
        {"SITE PASSWORD x", "COMMAND:> PASS *"},
        {"CWD /www  \r\n", "COMMAND:> CWD /www"},
    };
    for (const auto& [command, line] : commands)
        EXPECT_EQ(CommandLogLine(command), line);
    // Replies have no prefix; only the line end is removed.
    EXPECT_EQ(ReplyLogLine("226 Transfer complete.\r\n"), "226 Transfer complete.");
    EXPECT_EQ(StatusLogLine("Connected."), "STATUS:> Connected.");
    // The trailing space is removed as well as the line end.
    EXPECT_EQ(ExceptionLogLine("No such file or directory. "), "EXCEPTION:> No such file or directory.");
}

TEST(FTPTransferLog, ConversationWithAServerShowsNoPassword)
{
    TFtpServerFixture server;
    TNetFTP client;
    // Points the client at the fixture's server with its user and password.
    server.SetUp(client);
    TFTPTransferLog log;
    std::vector<std::string> lines;
    log.OnLine = [&](const std::string& line) { lines.push_back(line); };
    // From Attach to Detach, each status, command and reply the client meets is logged.
    log.Attach(client);
    client.Connect();
    try {
        client.ChangeDir("missing");
    } catch (const ENetFTPError& e) {
        // Exceptions are logged only when the caller hands them to LogException.
        log.LogException(e);
    }
    client.Disconnect();
    // The wrong password also contains "secret", so the final check covers both passwords.
    client.Password = "wrong-secret";
    try {
        client.Connect();
    } catch (const ENetFTPError& e) {
        log.LogException(e);
    }
    log.Detach(client);
    // The first seven lines: connect status, greeting, connected status, USER and its reply, the
    // masked PASS and the login reply.
    const std::vector<std::string> expectedStart = {"STATUS:> Connecting to 127.0.0.1:" + std::to_string(server.Peer->Port()) + ".",
                                                    "220 pyftpdlib 1.5.7 ready.", "STATUS:> Connected.",
                                                    "COMMAND:> USER user", "331 Username ok, send password.",
                                                    "COMMAND:> PASS *", "230 Login successful."};
    ASSERT_GT(lines.size(), expectedStart.size());
    // The slice of seven relies on the ASSERT_GT just above.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), expectedStart);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "EXCEPTION:> No such file or directory."), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "STATUS:> Disconnected."), lines.end());
    for (const std::string& line : lines) {
        // No line may hold a password or a line break.
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
}

TEST(FTPLocalCopies, EachCopyIsNewPrivateAndInsideTheFolder)
{
    // With no folder given, one is made at once, readable by the user alone.
    TFTPLocalCopies copies;
    const std::string folder = copies.Folder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Only the last part of the remote path is kept, with backslashes counted as separators.
    // Empty, ".." and folder paths fall back to "download".
    const std::pair<std::string, std::string> names[] = {
        {"/www/index.php", "index.php"}, {"../../etc/passwd", "passwd"}, {"..", "download"},
        {"a\\..\\b.php", "b.php"}, {"", "download"}, {"/www/sub/", "download"},
    };
    for (const auto& [remote, local] : names) {
        // Each copy is written at once and lies inside the folder with mode 0600.
        const std::string path = copies.SaveCopy(remote, "text of " + remote);
        EXPECT_EQ(QFileInfo(QString::fromStdString(path)).fileName().toStdString(), local) << remote;
        EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
        EXPECT_EQ(ReadWholeFile(path), "text of " + remote);
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // A second copy of the same name is a new file: nothing of the first is appended to.
    const std::string first = copies.SaveCopy("/www/index.php", "first");
    const std::string second = copies.SaveCopy("/www/index.php", "second");
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadWholeFile(second), "second");
    // Releasing a copy removes its file and the folder made for it, not the other copy.
    copies.Release(first);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(first)));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(QString::fromStdString(first)).path()));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(second)));
    // Paths it did not make are left alone.
    TempDir other;
    const std::string foreign = other.Write("keep.txt", "keep");
    // Release leaves alone paths it did not make, including the keeper's own folder.
    copies.Release(foreign);
    copies.Release(folder);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(foreign)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder)));
}

TEST(FTPLocalCopies, ALastingCopyOutlivesItsKeeperInAPrivateFolderOfTheUsersData)
{
    TempDir dir;
    {
        // The variable is set only for this block and restored at its end.
        const ScopedEnvironment data("XDG_DATA_HOME", dir.File("data"));
        EXPECT_EQ(FTPOldTextFolder(), dir.File("data") + "/Zentu/ftp-old-texts");
    }
    const std::string folder = dir.File("data/Zentu/ftp-old-texts");
    std::string first;
    std::string second;
    {
        // Given a folder, nothing is made until the first copy is saved.
        TFTPLocalCopies copies(folder);
        EXPECT_EQ(copies.Folder(), folder);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder))) << "nothing is made before a copy is";
        first = copies.SaveCopy("/www/page.php", "old text");
        // KeeperFor(path).Keep writes a copy as SaveCopy does and returns its path.
        second = copies.KeeperFor("/www/other.php").Keep("other text");
    }
    // Its folder tells when it was made, and only the user can read it.
    const QRegularExpression stamp(QStringLiteral("^[0-9]{8}-[0-9]{6}-"));
    for (const std::string& path : {first, second}) {
        EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
        EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).dir().dirName().contains(stamp)) << path;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(QFileInfo(QString::fromStdString(path)).path().toStdString().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_EQ(QFileInfo(QString::fromStdString(first)).fileName(), QStringLiteral("page.php"));
    EXPECT_EQ(ReadWholeFile(first), "old text");
    EXPECT_EQ(ReadWholeFile(second), "other text");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A later keeper removes what it is told to, and nothing else.
    TFTPLocalCopies later(folder);
    later.KeeperFor("/www/other.php").Release(second);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(QString::fromStdString(second)).path()));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(first)));
    // A folder that cannot be made keeps nothing, and says so.
    dir.Write("blocked", "a file where the folder would be");
    TFTPLocalCopies blocked(dir.File("blocked/Zentu/ftp-old-texts"));
    EXPECT_THROW(blocked.SaveCopy("/www/page.php", "old text"), EFCreateError);
}

TEST(FTPPartialCopies, APartIsKeptPrivatelyForItsOwnFileOnly)
{
    TFTPLocalCopies copies;
    ASSERT_FALSE(copies.Folder().empty());
    // The parts folder is placed inside a private temporary folder.
    const std::string folder = copies.Folder() + "/partial";
    TFTPPartialCopies parts(folder);
    const TGUID site = CreateGUID();
    const TGUID other = CreateGUID();
    parts.Keep(site, "/www/big.bin", "100-5", "first part");
    // A second Keep with the same account, path and stamp replaces the first part.
    parts.Keep(site, "/www/big.bin", "100-5", "longer part");
    struct Case {
        const char* What;
        TGUID Account;
        const char* Path;
        const char* Stamp;
        const char* Bytes;
    };
    // Read returns bytes only when account, path and stamp all match; any other key gives "".
    for (const Case& c : {Case{"the same file", site, "/www/big.bin", "100-5", "longer part"},
                          Case{"another size or time", site, "/www/big.bin", "101-5", ""},
                          Case{"another account", other, "/www/big.bin", "100-5", ""},
                          Case{"another path", site, "/www/big.bin.1", "100-5", ""}})
        EXPECT_EQ(parts.Read(c.Account, c.Path, c.Stamp), c.Bytes) << c.What;
    // One file per remote file, replaced whole, readable by the user alone; nothing named after
    // the server's names.
    const QStringList names = QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names.front().indexOf(QStringLiteral("big")), -1);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder + "/" + names.front().toStdString()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A part of another stamp replaces it; dropping forgets it.
    parts.Keep(site, "/www/big.bin", "200-9", "new");
    EXPECT_EQ(parts.Read(site, "/www/big.bin", "100-5"), "");
    EXPECT_EQ(parts.Read(site, "/www/big.bin", "200-9"), "new");
    // Drop needs only account and path, and removes the file from the folder.
    parts.Drop(site, "/www/big.bin");
    EXPECT_EQ(parts.Read(site, "/www/big.bin", "200-9"), "");
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
