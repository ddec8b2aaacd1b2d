// Storing a file over FTP without ever leaving the server's copy cut off, nor changing what it is:
// a whole upload takes the file's place and leaves nothing else; an upload refused half-way by a
// full disk leaves the old file byte for byte and no temporary file; a server that will not
// rename over a file gets it deleted first, and the log says so, but only once the new file is
// verified beside it; the file keeps its mode and a link stays a link; where the new name cannot
// be used, the file is stored in place with its old text downloaded first and put back when the
// store fails.

#include "src/ftp/FtpTestSupport.h"
#include "src/ftp/ScriptedFtpPeer.h"

#include "ftp/client/zuFTPErrors.h"
#include "ftp/client/zuFTPSafeUpload.h"

#include "Platform/files/Streams.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The names in a folder of the server's home.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
        names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// A client of the fixture's server, connected in binary mode, in the folder "www".
void ConnectToWww(TNetFTP& client, const TFtpServerFixture& server)
{
    server.SetUp(client);
    client.SetTransferType(TFTPTransferType::ftBinary);
    client.Connect();
    client.ChangeDir("www");
}

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// What a failed PutReplacing said; "" when it did not fail.
std::string Failure(TNetFTP& client, const std::string& bytes, const std::string& name, const TKeepOldText& keep = {})
{
    TMemoryStream stream(bytes);
    try {
        PutReplacing(client, stream, name, keep);
    } catch (const ENetFTPError& e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(FTPSafeUpload, AWholeUploadReplacesTheFileAndLeavesNothingElse)
{
    TFtpServerFixture server;
    server.WriteHome("www/page.php", "<?php echo 'old';\n");
    TNetFTP client;
    server.SetUp(client);
    client.SetTransferType(TFTPTransferType::ftBinary);
    client.Connect();
    client.ChangeDir("www");
    TMemoryStream bytes(std::string("<?php echo 'new';\n"));
    PutReplacing(client, bytes, "page.php");
    EXPECT_EQ(server.ReadHome("www/page.php"), "<?php echo 'new';\n");
    TMemoryStream fresh(std::string("<?php echo 'fresh';\n"));
    PutReplacing(client, fresh, "new.php");
    EXPECT_EQ(server.ReadHome("www/new.php"), "<?php echo 'fresh';\n");
    EXPECT_EQ(Names(server.Home() + "/www"), (std::vector<std::string>{"new.php", "page.php"}));
    client.Disconnect();
}

TEST(FTPSafeUpload, AnUploadThatFillsTheDiskLeavesTheServersCopyAsItWas)
{
    TFtpServerFixture server;
    // pyftpdlib on a disk that is full once an upload has written 512 KB.
    server.Peer = TFtpPeer::FullDiskServer(server.Home(), 512 * 1024);
    std::string old = "<?php\n";
    while (old.size() < 524298)
        old += "echo 'line of the page as the site serves it';\n";
    old.resize(524298);
    server.WriteHome("www/page.php", old);
    TNetFTP client;
    server.SetUp(client);
    client.SetTransferType(TFTPTransferType::ftBinary);
    client.Connect();
    client.ChangeDir("www");
    TMemoryStream bytes(old + "// one more line\n");
    EXPECT_THROW(PutReplacing(client, bytes, "page.php"), ENetFTPReplyError);
    EXPECT_TRUE(server.ReadHome("www/page.php") == old) << "the site still serves the whole old file";
    EXPECT_EQ(Names(server.Home() + "/www"), std::vector<std::string>{"page.php"}) << "no temporary file is left";
    ASSERT_TRUE(client.Connected());
    client.Disconnect();
}

TEST(FTPSafeUpload, AServerThatCannotRenameOverAFileHasItDeletedFirstAndTheLogSaysSo)
{
    TScriptedFtpPeer peer;
    peer.Replies["SIZE"] = {PeerText("213 10\r\n")};
    peer.ListingData = PeerText("-rw-r--r--   1 user     user           10 Jan 01 10:00 page.php\r\n");
    // The upload is there, whole, under its own name.
    peer.Respond = [&](const std::string& line) -> std::optional<TPeerReply> {
        if (line.starts_with("SIZE .page.php.zentu-up-"))
            return TPeerReply{PeerText("213 " + std::to_string(peer.Stored.size()) + "\r\n")};
        return std::nullopt;
    };
    peer.Replies["RNFR"] = {PeerText("350 Ready for destination name.\r\n")};
    peer.Replies["RNTO"] = {PeerText("553 Can't rename: destination exists.\r\n")};
    peer.Replies["DELE"] = {PeerText("250 Deleted.\r\n")};
    TNetFTP client;
    client.Host = "127.0.0.1";
    client.Port = peer.Port();
    client.Username = "user";
    client.Password = "secret";
    std::vector<std::string> statuses;
    client.Intercept.OnStatus = [&](const std::string& status) { statuses.push_back(status); };
    client.SetTransferType(TFTPTransferType::ftBinary);
    client.Connect();
    WhenSent(client, "DELE", [&] { peer.Replies["RNTO"] = {PeerText("250 Renamed.\r\n")}; });
    TMemoryStream bytes(std::string("<?php echo 'new';\n"));
    PutReplacing(client, bytes, "page.php");
    EXPECT_EQ(peer.Stored, "<?php echo 'new';\n");
    std::vector<std::string> verbs;
    for (const std::string& command : peer.Commands)
        if (command.starts_with("STOR") || command.starts_with("RN") || command.starts_with("DELE"))
            verbs.push_back(command);
    ASSERT_EQ(verbs.size(), 6u);
    EXPECT_TRUE(verbs[0].starts_with("STOR .page.php.zentu-up-")) << verbs[0];
    EXPECT_EQ(verbs[1], "RNFR " + verbs[0].substr(5));
    EXPECT_EQ(verbs[2], "RNTO page.php");
    EXPECT_EQ(verbs[3], "DELE page.php");
    EXPECT_EQ(verbs[4], "RNFR " + verbs[0].substr(5));
    EXPECT_EQ(verbs[5], "RNTO page.php");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                        "The server cannot rename over an existing file: page.php was deleted before the new one "
                        "took its name"),
              statuses.end());
    client.Intercept = TFTPIntercept();
    client.Disconnect();
}

TEST(FTPSafeUpload, TheSitesFileIsDeletedOnlyForAVerifiedUploadThatCannotTakeItsNameOtherwise)
{
    const std::string old = "<?php echo 'old';\n";
    struct Case {
        const char* What;
        std::vector<std::string> Options;
        std::string Said;
    };
    const Case cases[] = {
        {"RNFR is refused for names with a dot", {"hidedots"}, "(page.php is unchanged and the new text was not stored)"},
        {"an upload to a name with a dot says 226 and keeps nothing", {"dropdots"},
         "The server did not keep the upload .page.php.zentu-up-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TFtpServerFixture server;
        server.Peer = TFtpPeer::Server(server.Home(), c.Options);
        server.WriteHome("www/page.php", old);
        TNetFTP client;
        ConnectToWww(client, server);
        const std::string said = Failure(client, "<?php echo 'new';\n", "page.php");
        EXPECT_NE(said.find(c.Said), std::string::npos) << said;
        EXPECT_NE(said.find("page.php is unchanged"), std::string::npos) << said;
        EXPECT_EQ(said.find("is kept as"), std::string::npos) << said;
        EXPECT_EQ(server.ReadHome("www/page.php"), old) << "the site keeps its file";
        EXPECT_EQ(Names(server.Home() + "/www"), std::vector<std::string>{"page.php"});
        client.Disconnect();
    }
}

TEST(FTPSafeUpload, AFileKeepsItsModeWhereTheServerSetsModesAndIsStoredInPlaceWhereItCannot)
{
    struct Case {
        const char* Name;
        mode_t Mode;
    };
    const Case files[] = {{"config.php", 0600}, {"run.cgi", 0755}, {"page.php", 0644}, {"shared.php", 0664}};
    for (const bool setsModes : {true, false}) {
        SCOPED_TRACE(setsModes ? "SITE CHMOD is allowed" : "SITE CHMOD is refused");
        TFtpServerFixture server;
        if (!setsModes)
            server.Peer = TFtpPeer::Server(server.Home(), std::vector<std::string>{"nochmod"});
        for (const Case& file : files) {
            const std::string path = server.WriteHome(std::string("www/") + file.Name, "old text\n");
            ASSERT_EQ(::chmod(path.c_str(), file.Mode), 0);
        }
        TNetFTP client;
        std::vector<std::string> statuses;
        client.Intercept.OnStatus = [&](const std::string& status) { statuses.push_back(status); };
        ConnectToWww(client, server);
        for (const Case& file : files) {
            SCOPED_TRACE(file.Name);
            const std::string path = server.HomeFile(std::string("www/") + file.Name);
            const ino_t inode = StatOf(path).st_ino;
            statuses.clear();
            EXPECT_EQ(Failure(client, "new text, longer than the old\n", file.Name), "");
            EXPECT_EQ(ReadWholeFile(path), "new text, longer than the old\n");
            EXPECT_EQ(StatOf(path).st_mode & 07777, file.Mode) << "the file keeps its mode";
            // The server makes new files 0644: where it cannot give them another mode, a file of
            // another mode is stored into itself.
            const bool inPlace = !setsModes && file.Mode != 0644;
            EXPECT_EQ(StatOf(path).st_ino == inode, inPlace);
            char status[128] = {};
            std::snprintf(status, sizeof status, "%s is stored in place: the server cannot give the new file the mode %03o",
                          file.Name, static_cast<unsigned>(file.Mode));
            EXPECT_EQ(std::find(statuses.begin(), statuses.end(), status) != statuses.end(), inPlace);
        }
        EXPECT_EQ(Names(server.Home() + "/www"), (std::vector<std::string>{"config.php", "page.php", "run.cgi", "shared.php"}));
        client.Intercept = TFTPIntercept();
        client.Disconnect();
    }
}

TEST(FTPSafeUpload, ASymbolicLinkStaysALinkAndTheFileItLeadsToTakesTheText)
{
    TFtpServerFixture server;
    server.WriteHome("www/real.php", "old real\n");
    server.WriteHome("www/lib/deep.php", "old deep\n");
    ASSERT_EQ(::chmod(server.HomeFile("www/real.php").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.php", server.HomeFile("www/link.php").c_str()), 0);
    ASSERT_EQ(::symlink("link.php", server.HomeFile("www/second.php").c_str()), 0);
    ASSERT_EQ(::symlink("lib/deep.php", server.HomeFile("www/up.php").c_str()), 0);
    TNetFTP client;
    ConnectToWww(client, server);
    struct Case {
        const char* Link;
        const char* Target;
    };
    for (const Case& c : {Case{"link.php", "real.php"}, Case{"second.php", "real.php"}, Case{"up.php", "lib/deep.php"}}) {
        SCOPED_TRACE(c.Link);
        const std::string text = std::string("new text through ") + c.Link + "\n";
        EXPECT_EQ(Failure(client, text, c.Link), "");
        EXPECT_TRUE(S_ISLNK(StatOf(server.HomeFile(std::string("www/") + c.Link)).st_mode)) << "the link stays a link";
        EXPECT_EQ(server.ReadHome(std::string("www/") + c.Target), text);
        EXPECT_EQ(client.RetrieveCurrentDir(), "/www") << "the save ends in the folder it began in";
    }
    EXPECT_EQ(StatOf(server.HomeFile("www/real.php")).st_mode & 07777, 0640u);
    EXPECT_EQ(Names(server.Home() + "/www"), (std::vector<std::string>{"link.php", "real.php", "second.php", "up.php"}));
    EXPECT_EQ(Names(server.Home() + "/www/lib"), std::vector<std::string>{"deep.php"});
    client.Disconnect();
}

TEST(FTPSafeUpload, AFolderThatTakesNoNewFilesHasItsFileStoredInPlace)
{
    TFtpServerFixture server;
    server.Peer = TFtpPeer::Server(server.Home(), std::vector<std::string>{"nocreate"});
    const std::string path = server.WriteHome("www/page.php", "<?php echo 'old';\n");
    const ino_t inode = StatOf(path).st_ino;
    TNetFTP client;
    ConnectToWww(client, server);
    EXPECT_EQ(Failure(client, "<?php echo 'new';\n", "page.php"), "");
    EXPECT_EQ(ReadWholeFile(path), "<?php echo 'new';\n");
    EXPECT_EQ(StatOf(path).st_ino, inode);
    // A new file cannot be made there at all.
    EXPECT_NE(Failure(client, "<?php echo 'fresh';\n", "fresh.php").find("550"), std::string::npos);
    EXPECT_EQ(Names(server.Home() + "/www"), std::vector<std::string>{"page.php"});
    client.Disconnect();
}

TEST(FTPSafeUpload, AnInPlaceStoreThatFailsPutsTheOldTextBackOrKeepsItAndSaysWhere)
{
    // A folder that takes no new files, on a disk that is full once an upload wrote 192 KB.
    constexpr std::size_t Room = 192 * 1024;
    struct Case {
        const char* What;
        std::size_t OldSize;
        bool PutBack;
    };
    for (const Case& c : {Case{"the old text fits", 64 * 1024, true}, Case{"the old text does not fit either", 256 * 1024, false}}) {
        SCOPED_TRACE(c.What);
        TFtpServerFixture server;
        server.Peer = TFtpPeer::Server(server.Home(), std::vector<std::string>{"nocreate", "full=" + std::to_string(Room)});
        const std::string old = BinaryBytes(c.OldSize);
        const std::string path = server.WriteHome("www/page.php", old);
        TNetFTP client;
        ConnectToWww(client, server);
        std::string kept;
        const std::string said = Failure(client, BinaryBytes(320 * 1024), "page.php", [&](std::string_view bytes) {
            kept = bytes;
            return std::string("/home/user/kept/page.php");
        });
        ASSERT_FALSE(said.empty()) << "the store did not fail";
        if (c.PutBack) {
            EXPECT_NE(said.find("(the old text of page.php was put back)"), std::string::npos) << said;
            EXPECT_TRUE(ReadWholeFile(path) == old);
            EXPECT_TRUE(kept.empty());
        } else {
            EXPECT_NE(said.find("page.php on the server may be cut off; its old text is kept in /home/user/kept/page.php"),
                      std::string::npos)
                << said;
            EXPECT_TRUE(kept == old) << "every byte of the old text is kept";
        }
        EXPECT_EQ(Names(server.Home() + "/www"), std::vector<std::string>{"page.php"});
        client.Disconnect();
    }
}
