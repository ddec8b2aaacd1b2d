// Storing a file over FTP without ever leaving the server's copy cut off: a whole upload takes
// the file's place and leaves nothing else; an upload refused half-way by a full disk leaves the
// old file byte for byte and no temporary file; a server that will not rename over a file gets
// it deleted first, and the log says so.

#include "src/ftp/FtpTestSupport.h"
#include "src/ftp/ScriptedFtpPeer.h"

#include "ftp/client/zuFTPErrors.h"
#include "ftp/client/zuFTPSafeUpload.h"

#include "Platform/files/Streams.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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
