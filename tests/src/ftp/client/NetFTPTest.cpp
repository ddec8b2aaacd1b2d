// The FTP client against pyftpdlib on 127.0.0.1: login, listing, transfers in both directions
// and both data connection modes byte for byte, the folder and file commands, resuming, and
// what happens when the server refuses, is not there, stops answering or drops the connection
// in the middle of a transfer; calls during a call, and Abort.

#include "src/ftp/FtpTestSupport.h"

#include "ftp/client/zuFTPErrors.h"

#include "Platform/files/Streams.h"

#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

// Each test gets a fresh server fixture and client, and SetUp hands the client to the server
// before the test runs; TearDown undoes what a test may have left behind.
class NetFTPTest : public ::testing::Test {
protected:
    void SetUp() override { Server.SetUp(Client); }
    // The handlers are cleared before the final Disconnect, because Disconnect itself can fire
    // OnDisconnected and report the QUIT it sends, which would otherwise run lambdas from a test
    // that has already returned.
    void TearDown() override
    {
        // The handlers of a test reach into its own variables, which are gone by now.
        Client.Intercept = TFTPIntercept();
        Client.OnWork = nullptr;
        Client.OnWorkBegin = nullptr;
        Client.OnWorkEnd = nullptr;
        Client.OnConnected = nullptr;
        Client.OnDisconnected = nullptr;
        Client.OnAfterClientLogin = nullptr;
        // Tests that end in a failure which already closed the connection skip this.
        if (Client.Connected())
            Client.Disconnect();
    }

    // Fetches the whole file into memory with Get's default arguments, so there is no resume. Any
    // error from Get reaches the test unchanged.
    std::string Download(const std::string& name)
    {
        TMemoryStream stream;
        Client.Get(name, stream);
        return std::string(stream.View());
    }
    // Stores the bytes in whatever transfer type the client is set to at the time of the call.
    void Upload(const std::string& name, const std::string& bytes)
    {
        TMemoryStream stream(bytes);
        Client.Put(stream, name);
    }
    // The names are sorted so that comparisons do not depend on the order in which the server
    // lists its entries.
    std::vector<std::string> ListedNames()
    {
        Client.List();
        std::vector<std::string> names;
        for (const TFTPListItem& item : Client.DirectoryListing())
            names.push_back(item.FileName);
        std::sort(names.begin(), names.end());
        return names;
    }

    TFtpServerFixture Server;
    TNetFTP Client;
};

TEST_F(NetFTPTest, LogsInAndSaysWhoItIs)
{
    std::vector<std::string> sent;
    Client.Intercept.OnSent = [&](const std::string& line) { sent.push_back(line); };
    int connected = 0;
    int afterLogin = 0;
    Client.OnConnected = [&] { ++connected; };
    Client.OnAfterClientLogin = [&] {
        ++afterLogin;
        // the login is complete when the after-login step runs
        EXPECT_EQ(sent, (std::vector<std::string>{"USER user", "PASS secret"}));
    };
    Client.Connect();
    EXPECT_TRUE(Client.Connected());
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(afterLogin, 1);
    // After the after-login step the client sends TYPE A for its default ASCII type, then SYST. A
    // plain Connect therefore sends exactly these four commands.
    EXPECT_EQ(sent, (std::vector<std::string>{"USER user", "PASS secret", "TYPE A", "SYST"}));
    EXPECT_EQ(Client.RetrieveCurrentDir(), "/");
    int disconnected = 0;
    Client.OnDisconnected = [&] { ++disconnected; };
    Client.Disconnect();
    EXPECT_FALSE(Client.Connected());
    EXPECT_EQ(disconnected, 1);
    // QUIT is the last thing Disconnect sends.
    EXPECT_EQ(sent.back(), "QUIT");
}

TEST_F(NetFTPTest, WrongPasswordIsRefusedWithoutShowingIt)
{
    Client.Password = "not-the-secret";
    try {
        Client.Connect();
        FAIL() << "the login was accepted";
    } catch (const ENetFTPReplyError& e) {
        EXPECT_EQ(e.Code(), 530);
        // The error carries the server's 530 code, but its text must not contain the password the
        // client sent.
        EXPECT_EQ(std::string(e.what()).find("not-the-secret"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Client.Connected());
    // The same client logs in once it has the right password.
    Client.Password = "secret";
    Client.Connect();
    EXPECT_TRUE(Client.Connected());
}

TEST_F(NetFTPTest, ServerThatIsNotThereFailsAtOnce)
{
    // UnusedPort gives a port with nothing listening, so Connect fails as soon as it tries. The
    // client is left neither connected nor busy.
    Client.Port = UnusedPort();
    EXPECT_THROW(Client.Connect(), ENetFTPError);
    EXPECT_FALSE(Client.Connected());
    EXPECT_FALSE(Client.Busy());
    // An empty host is refused too.
    Client.Host = "";
    EXPECT_THROW(Client.Connect(), ENetFTPError);
}

TEST_F(NetFTPTest, ListsFoldersFilesAndLinks)
{
    Server.WriteHome("index.php", "<?php echo 1;");
    Server.WriteHome("sub folder/inner.txt", "x");
    // The link's target is relative, so the listing should report it as a symbolic link whose
    // LinkedItemName is "index.php".
    ASSERT_EQ(::symlink("index.php", Server.HomeFile("link.php").c_str()), 0);
    Client.Connect();
    Client.List();
    // On failure, the message prints the raw ListResult count next to the parsed count.
    ASSERT_EQ(Client.DirectoryListing().size(), 3u) << Client.ListResult().size();
    for (const TFTPListItem& item : Client.DirectoryListing()) {
        if (item.FileName == "index.php") {
            EXPECT_EQ(item.ItemType, TFTPItemType::ditFile);
            // 13 is the length of "<?php echo 1;".
            EXPECT_EQ(item.Size, 13);
        } else if (item.FileName == "sub folder") {
            EXPECT_EQ(item.ItemType, TFTPItemType::ditDirectory);
        } else {
            EXPECT_EQ(item.FileName, "link.php");
            EXPECT_EQ(item.ItemType, TFTPItemType::ditSymbolicLink);
            EXPECT_EQ(item.LinkedItemName, "index.php");
        }
        // A nonzero date shows that the listing's date column was parsed for every entry.
        EXPECT_NE(item.ModifiedDate, 0);
    }
    Client.ChangeDir("sub folder");
    EXPECT_EQ(Client.RetrieveCurrentDir(), "/sub folder");
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"inner.txt"});
    Client.ChangeDirUp();
    EXPECT_EQ(Client.RetrieveCurrentDir(), "/");
    // The argument goes to the server as it is; pyftpdlib lists the one file it names.
    Client.List("index.php");
    ASSERT_EQ(Client.DirectoryListing().size(), 1u);
    EXPECT_EQ(Client.DirectoryListing()[0].FileName, "index.php");
}

TEST_F(NetFTPTest, ListingsGoInTypeAWhateverTheTransfersBeforeThem)
{
    Server.WriteHome("index.php", "<?php echo 1;");
    std::vector<std::string> sent;
    Client.Intercept.OnSent = [&](const std::string& line) { sent.push_back(line); };
    // The binary type is chosen before connecting, so both the first download and every later one
    // run in TYPE I.
    Client.SetTransferType(TFTPTransferType::ftBinary);
    Client.Connect();
    EXPECT_EQ(Download("index.php"), "<?php echo 1;");
    sent.clear();
    Client.List();
    ASSERT_GE(sent.size(), 2u);
    // A listing always switches to TYPE A first, even though the transfer just before it ran in
    // TYPE I.
    EXPECT_EQ(sent[0], "TYPE A") << "the listing after a binary download";
    EXPECT_EQ(sent.back(), "LIST");
    // A connection opened anew, with binary transfers set, lists in TYPE A too.
    Client.Disconnect();
    Client.Connect();
    EXPECT_EQ(Download("index.php"), "<?php echo 1;");
    sent.clear();
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"index.php"});
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "TYPE A");
    // The next download goes back to TYPE I.
    sent.clear();
    EXPECT_EQ(Download("index.php"), "<?php echo 1;");
    ASSERT_FALSE(sent.empty());
    // The download after the listing switches back, which shows that the client tracks the type
    // actually in force on the connection.
    EXPECT_EQ(sent[0], "TYPE I");
}

struct TRoundTrip {
    const char* Name;
    std::string Bytes;
};

TEST_F(NetFTPTest, BinaryTransfersKeepEveryByteInBothModes)
{
    // 3 MB plus 17 bytes leaves a partial last block. The CRLF and bare CR bytes would show any
    // line-end conversion. The empty file checks a zero-byte transfer.
    const TRoundTrip files[] = {
        {"binary.bin", BinaryBytes(3 * 1024 * 1024 + 17)},
        {"utf8.php", "<?php echo \"Grüße, 日本語, emoji \xF0\x9F\x98\x80\";\n"},
        {"crlf.txt", "one\r\ntwo\r\n\r\nlone cr\rend"},
        {"empty.txt", ""},
    };
    Client.SetTransferType(TFTPTransferType::ftBinary);
    // Passive is changed only between connections, so each round runs one full session in one data
    // connection mode.
    for (const bool passive : {true, false}) {
        Client.Passive = passive;
        Client.Connect();
        for (const TRoundTrip& file : files) {
            // The p- and a- prefixes keep the files of the two rounds apart on the server.
            const std::string name = std::string(passive ? "p-" : "a-") + file.Name;
            Upload(name, file.Bytes);
            EXPECT_EQ(Server.ReadHome(name), file.Bytes) << name;
            Server.WriteHome("server-" + name, file.Bytes);
            // The server copy is written directly to disk, so the download is checked against
            // bytes the client never handled.
            EXPECT_EQ(Download("server-" + name), file.Bytes) << name;
        }
        Client.Disconnect();
    }
}

TEST_F(NetFTPTest, AsciiTransfersUseLFHereAndCRLFOnTheWire)
{
    std::vector<std::string> sent;
    Client.Intercept.OnSent = [&](const std::string& line) { sent.push_back(line); };
    Client.Connect();
    ASSERT_EQ(Client.TransferType(), TFTPTransferType::ftASCII);
    // pyftpdlib stores ASCII uploads with its own LF line ends.
    Upload("text.php", "<?php\necho 'ä';\n");
    // pyftpdlib keeps the LF-only text as sent.
    EXPECT_EQ(Server.ReadHome("text.php"), "<?php\necho 'ä';\n");
    EXPECT_EQ(Download("text.php"), "<?php\necho 'ä';\n");
    Server.WriteHome("dos.php", "a\r\nb\r\n");
    // CRLF stored on the server comes down as LF in ASCII mode.
    EXPECT_EQ(Download("dos.php"), "a\nb\n");
    // TYPE goes out only when the type changes.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "TYPE A"), 1);
    Client.SetTransferType(TFTPTransferType::ftBinary);
    // The same file in binary keeps its CR bytes.
    EXPECT_EQ(Download("dos.php"), "a\r\nb\r\n");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "TYPE I"), 1);
}

TEST_F(NetFTPTest, FolderAndFileCommands)
{
    Server.WriteHome("old.php", "1");
    Server.WriteHome("gone.php", "2");
    Client.Connect();
    Client.MakeDir("new dir");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Server.HomeFile("new dir"))).isDir());
    Client.Rename("old.php", "new dir/renamed.php");
    EXPECT_EQ(Server.ReadHome("new dir/renamed.php"), "1");
    Client.Delete("gone.php");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Server.HomeFile("gone.php"))));
    Client.Site("CHMOD 640 new dir/renamed.php");
    struct stat st {};
    ASSERT_EQ(::stat(Server.HomeFile("new dir/renamed.php").c_str(), &st), 0);
    // Masking with 0777 compares only the permission bits that SITE CHMOD set.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // RemoveDir fails while renamed.php is still inside the folder.
    EXPECT_THROW(Client.RemoveDir("new dir"), ENetFTPReplyError) << "a folder that is not empty stays";
    Client.Delete("new dir/renamed.php");
    Client.RemoveDir("new dir");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Server.HomeFile("new dir"))));
    Client.Noop();
    // Refusals leave the connection usable.
    EXPECT_THROW(Client.Delete("missing.php"), ENetFTPReplyError);
    EXPECT_THROW(Client.ChangeDir("missing"), ENetFTPReplyError);
    TMemoryStream stream;
    // A RETR for a missing file fails with the server's reply, and the connection stays open for
    // the checks below.
    EXPECT_THROW(Client.Get("missing.php", stream), ENetFTPReplyError);
    EXPECT_TRUE(Client.Connected());
    EXPECT_EQ(Client.RetrieveCurrentDir(), "/");
}

TEST_F(NetFTPTest, SizeDateAndResumedDownload)
{
    const std::string bytes = BinaryBytes(200000);
    Server.WriteHome("big.bin", bytes);
    Client.Connect();
    // pyftpdlib refuses REST while the type is ASCII.
    EXPECT_FALSE(Client.ResumeSupported());
    EXPECT_EQ(Client.Size("big.bin"), 200000);
    // Size returns -1 for a file the server does not know.
    EXPECT_EQ(Client.Size("missing.bin"), -1);
    TDateTime date = 0;
    EXPECT_TRUE(Client.FileDate("big.bin", date));
    // The file was written during the test, so its date must be recent.
    EXPECT_GT(date, EncodeDate(2020, 1, 1));
    EXPECT_FALSE(Client.FileDate("missing.bin", date));
    Client.Disconnect();
    Client.SetTransferType(TFTPTransferType::ftBinary);
    Client.Connect();
    EXPECT_TRUE(Client.ResumeSupported());
    // The stream already holds the first 70000 bytes. Get with resume set fetches only the rest,
    // and the result must equal the whole file.
    TMemoryStream part(bytes.substr(0, 70000));
    Client.Get("big.bin", part, true);
    EXPECT_EQ(std::string(part.View()), bytes);
}

TEST_F(NetFTPTest, WorkEventsCountTheBytes)
{
    const std::string bytes = BinaryBytes(2 * 1024 * 1024);
    Server.WriteHome("big.bin", bytes);
    Client.SetTransferType(TFTPTransferType::ftBinary);
    Client.Connect();
    std::vector<std::string> events;
    std::int64_t last = 0;
    // Only the write event reports an expected size: 2097152 is the upload stream's full length.
    Client.OnWorkBegin = [&](TWorkMode mode, std::int64_t expected) {
        events.push_back(mode == TWorkMode::wmRead ? "begin read" : "begin write " + std::to_string(expected));
    };
    Client.OnWork = [&](TWorkMode, std::int64_t count) {
        // Within one transfer the count rises strictly, and it ends at the byte total.
        EXPECT_GT(count, last);
        last = count;
    };
    Client.OnWorkEnd = [&](TWorkMode mode) { events.push_back(mode == TWorkMode::wmRead ? "end read" : "end write"); };
    Download("big.bin");
    EXPECT_EQ(last, static_cast<std::int64_t>(bytes.size()));
    // The count is reset because the upload's count starts again from its own first bytes.
    last = 0;
    Upload("up.bin", bytes);
    EXPECT_EQ(last, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(events, (std::vector<std::string>{"begin read", "end read", "begin write 2097152", "end write"}));
}

TEST_F(NetFTPTest, ServerDroppingTheConnectionInTheMiddleFailsTheTransfer)
{
    Server.WriteHome("big.bin", BinaryBytes(64 * 1024 * 1024));
    Client.SetTransferType(TFTPTransferType::ftBinary);
    Client.Connect();
    // The first progress event kills the server process, so the transfer breaks while data is
    // still flowing.
    Client.OnWork = [&](TWorkMode, std::int64_t) { Server.Peer->Kill(); };
    TMemoryStream stream;
    EXPECT_THROW(Client.Get("big.bin", stream), ENetFTPError);
    // Less than the whole file arrived, so the client did not treat the broken transfer as
    // complete.
    EXPECT_LT(stream.Size(), 64 * 1024 * 1024);
    EXPECT_FALSE(Client.Connected());
    // The failure leaves the client closed and free for the next call.
    EXPECT_FALSE(Client.Busy());
}

TEST_F(NetFTPTest, ServerDroppingTheConnectionDuringAnUploadFailsIt)
{
    Client.SetTransferType(TFTPTransferType::ftBinary);
    Client.Connect();
    // As with the download, the server is killed at the first progress event, this time while the
    // client is writing.
    Client.OnWork = [&](TWorkMode, std::int64_t) { Server.Peer->Kill(); };
    TMemoryStream stream(BinaryBytes(64 * 1024 * 1024));
    EXPECT_THROW(Client.Put(stream, "up.bin"), ENetFTPError);
    EXPECT_FALSE(Client.Connected());
}

TEST_F(NetFTPTest, UploadThatFillsTheServersDiskReportsTheServersReply)
{
    // pyftpdlib on a disk that is full after 64 KB: it ends the data connection, then says why.
    Server.Peer = TFtpPeer::FullDiskServer(Server.Home(), 64 * 1024);
    // SetUp runs again so that the client is set up against the replaced peer.
    Server.SetUp(Client);
    Client.SetTransferType(TFTPTransferType::ftBinary);
    Client.Connect();
    TMemoryStream stream(BinaryBytes(8 * 1024 * 1024));
    std::string error;
    try {
        Client.Put(stream, "up.bin");
    } catch (const ENetFTPReplyError& e) {
        error = e.what();
        EXPECT_EQ(e.Code(), 426);
    }
    // rfind at position 0 tests that the message starts with "426 ".
    EXPECT_EQ(error.rfind("426 ", 0), 0u) << error;
    EXPECT_NE(error.find("transfer aborted"), std::string::npos) << error;
    // The reply kept the conversation in step: the next command has its own answer.
    ASSERT_TRUE(Client.Connected());
    Client.Noop();
    EXPECT_EQ(Client.LastReply().Code, 200);
}

TEST_F(NetFTPTest, ARefusedUploadShowsTheServersReplyAsReceivedWheneverItCame)
{
    // pyftpdlib on a disk that is full after 64 KB: it refuses a file while it comes, or after
    // the client has sent all of it; it refuses a file in a missing folder before any of it.
    Server.Peer = TFtpPeer::FullDiskServer(Server.Home(), 64 * 1024);
    Server.SetUp(Client);
    Client.SetTransferType(TFTPTransferType::ftBinary);
    Client.Connect();
    struct Case {
        const char* What;
        const char* Name;
        std::size_t Size;
        const char* Reply;
    };
    // 4 KB into a missing folder is refused with 550 before any data. The two larger files pass
    // the 64 KB limit and end in 426.
    const Case cases[] = {
        {"refused before its bytes", "missing/up.bin", 4 * 1024, "550 No such file or directory."},
        // pyftpdlib's own words for a write that failed.
        {"refused after its bytes", "up.bin", 100 * 1024, "426 None; transfer aborted."},
        {"refused half-way", "up.bin", 8 * 1024 * 1024, "426 None; transfer aborted."},
    };
    std::string received;
    // Only the last reply seen is kept, so the check below compares the error with exactly the
    // text the server sent.
    Client.Intercept.OnReceived = [&](const std::string& reply) { received = reply; };
    for (const Case& c : cases) {
        // The same text every time, however the server's refusal and the client's last bytes meet.
        for (int run = 0; run < 3; ++run) {
            TMemoryStream stream(BinaryBytes(c.Size));
            std::string error;
            try {
                Client.Put(stream, c.Name);
                ADD_FAILURE() << c.What << ": stored";
            } catch (const ENetFTPReplyError& e) {
                error = e.what();
            }
            EXPECT_EQ(error, c.Reply) << c.What << ", run " << run;
            EXPECT_EQ(error, received) << c.What << ": the reply as the log shows it";
            ASSERT_TRUE(Client.Connected()) << c.What;
            // Noop shows that the refusal's reply was consumed and the next command gets its own
            // answer.
            Client.Noop();
        }
    }
}

TEST_F(NetFTPTest, ServerThatStopsAnsweringTimesOut)
{
    // A server that takes the connection and never greets.
    QTcpServer silent;
    // Port 0 lets the system pick a free port. The server accepts the connection but never writes
    // anything.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Client.Port = silent.serverPort();
    // A short read timeout keeps the wait for the missing greeting brief.
    Client.ReadTimeout = std::chrono::milliseconds(300);
    try {
        Client.Connect();
        FAIL() << "connected to a silent server";
    } catch (const ENetFTPError& e) {
        EXPECT_STREQ(e.what(), "The FTP server did not answer in time");
    }
    // After the timeout the client is free again.
    EXPECT_FALSE(Client.Busy());
}

TEST_F(NetFTPTest, CallDuringACallIsRefusedAndAbortEndsIt)
{
    Server.WriteHome("big.bin", BinaryBytes(16 * 1024 * 1024));
    Client.SetTransferType(TFTPTransferType::ftBinary);
    Client.Connect();
    bool refused = false;
    // The handler runs while Get is still working, so Noop must throw ENetFTPBusy. Abort then
    // makes the running Get end with ENetFTPAborted and closes the connection.
    Client.OnWork = [&](TWorkMode, std::int64_t) {
        try {
            Client.Noop();
        } catch (const ENetFTPBusy&) {
            refused = true;
        }
        Client.Abort();
    };
    TMemoryStream stream;
    EXPECT_THROW(Client.Get("big.bin", stream), ENetFTPAborted);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(Client.Connected());
    // An abort while idle is forgotten: the next call runs.
    Client.OnWork = nullptr;
    // An Abort with no call running has no effect on the following Connect and download.
    Client.Abort();
    Client.Connect();
    EXPECT_EQ(Download("big.bin").size(), 16u * 1024 * 1024);
}

TEST_F(NetFTPTest, ActiveModeTakesNoConnectionFromAnotherHost)
{
    // The data connection must come from the server's address; here the server is 127.0.0.1,
    // so a connection from 127.0.0.2 is turned away and the real one still arrives.
    Server.WriteHome("a.txt", "data");
    Client.Passive = false;
    Client.SetTransferType(TFTPTransferType::ftBinary);
    Client.Connect();
    // The socket lives outside the handler so the intruding connection stays open through the
    // download.
    std::unique_ptr<QTcpSocket> intruder;
    Client.Intercept.OnSent = [&](const std::string& line) {
        // Only the PORT command matters here; every other sent line is ignored.
        if (line.rfind("PORT ", 0) != 0)
            return;
        std::vector<int> parts;
        // PORT's argument is h1,h2,h3,h4,p1,p2, and the port is p1*256+p2: for example,
        // "127,0,0,1,200,10" gives 51210.
        for (const QString& part : QString::fromStdString(line.substr(5)).split(QLatin1Char(',')))
            parts.push_back(part.toInt());
        intruder = std::make_unique<QTcpSocket>();
        intruder->bind(QHostAddress(QStringLiteral("127.0.0.2")));
        intruder->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(parts[4] * 256 + parts[5]));
        // The intruder connects before the server, which has not yet seen the PORT reply, opens
        // its own data connection.
        intruder->waitForConnected(2000);
    };
    // The right bytes arrive, so the client used the server's connection and not the intruder's.
    EXPECT_EQ(Download("a.txt"), "data");
}

} // namespace
