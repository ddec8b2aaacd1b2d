// The FTP module: setting a client up from an account, and the short transfers of documents
// with their progress window, against pyftpdlib; failures, Cancel and a second transfer while
// one runs; the old text of a file stored in place, kept in the user's data folder.

#include "src/ftp/FtpTestSupport.h"
#include "src/ftp/ScriptedFtpPeer.h"
#include "support/ScopedEnvironment.h"

#include "ftp/client/zuFTPErrors.h"
#include "ftp/zuFTPAccounts.h"
#include "ftp/zuFTPModule.h"
#include "ftp/zuProgressForm.h"

#include "settings/zentuIniFiles.h"

#include "Platform/files/Streams.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FTPModuleTest : public ::testing::Test {
protected:
    // Members are built in declaration order: Server first, so Server.Dir exists before Accounts
    // and Settings take file paths inside it, and Module last, after the two files it is given.
    // Reordering the fields would hand Module files that are not yet set up.
    FTPModuleTest()
        : Accounts(Server.Dir.File("ftp.dat")), Settings(Server.Dir.File("Zentupad.dat")), Module(Accounts, Settings)
    {
        // Written in the constructor body because AddAccount needs the running server's port and
        // the Accounts file; every test can use this "user"/"secret" account.
        Account = AddAccount("user", "secret");
    }
    // Empties the client's hooks before the members go, since tests set hooks that capture locals
    // of the test body by reference.
    ~FTPModuleTest() override { Module.FTPClient().Intercept = TFTPIntercept(); }

    // Writes an account under a fresh GUID, always named "Test" on 127.0.0.1. A port of 0 means
    // the fixture's own server, so tests that start another server pass that server's port
    // instead.
    TGUID AddAccount(const std::string& user, const std::string& password, int port = 0)
    {
        const TGUID id = CreateGUID();
        TFTPAccount account;
        account.Name = "Test";
        account.Host = "127.0.0.1";
        account.User = user;
        account.Pass = password;
        account.Port = port ? port : Server.Peer->Port();
        WriteFTPAccount(Accounts, id, account);
        return id;
    }

    // Downloads through the default Account into memory. Exceptions from the module reach the
    // caller, which the failure and Cancel tests rely on.
    std::string Download(const std::string& path)
    {
        TMemoryStream stream;
        Module.DownloadToStream(Account, path, stream);
        return std::string(stream.View());
    }

    TFtpServerFixture Server;
    TIniFileEx Accounts;
    TIniFileEx Settings;
    TFTPModule Module;
    TGUID Account;
};

TEST_F(FTPModuleTest, ConfigureClientFromTheAccount)
{
    // The proxy goes into the settings file, not the accounts file, so only an account that turns
    // proxying on picks it up.
    TFTPProxyConfig proxy{4, "proxy.test", "pu", "pp", 8021};
    WriteFTPProxy(Settings, proxy);
    TNetFTP client;

    Module.ConfigureClient(client, Account);
    EXPECT_EQ(client.Host, "127.0.0.1");
    EXPECT_EQ(client.Port, Server.Peer->Port());
    EXPECT_EQ(client.Username, "user");
    EXPECT_EQ(client.Password, "secret");
    EXPECT_TRUE(client.Passive);
    // Proxy settings apply only to accounts that ask for them.
    EXPECT_EQ(client.ProxySettings.ProxyType, TFTPProxyType::fpcmNone);

    const TGUID proxied = CreateGUID();
    // Raw keys rather than WriteFTPAccount, so this account has only Host, Prxy and Pasv, and no
    // User, Pass or Port.
    Accounts.WriteString(GUIDToString(proxied), "Host", "site.test");
    Accounts.WriteString(GUIDToString(proxied), "Prxy", "1");
    Accounts.WriteString(GUIDToString(proxied), "Pasv", "0");
    // The same client object is reused, so every field checked below must be set by this call and
    // not left from the first account.
    Module.ConfigureClient(client, proxied);
    EXPECT_EQ(client.ProxySettings.ProxyType, TFTPProxyType::fpcmUserPass);
    EXPECT_EQ(client.ProxySettings.Host, "proxy.test");
    EXPECT_EQ(client.ProxySettings.Port, 8021);
    EXPECT_EQ(client.ProxySettings.UserName, "pu");
    EXPECT_EQ(client.ProxySettings.Password, "pp");
    EXPECT_FALSE(client.Passive);
    // Without User and Pass keys: an anonymous login.
    EXPECT_EQ(client.Username, "anonymous");
    EXPECT_EQ(client.Password, "zentuuser@");
    EXPECT_EQ(client.Password.size(), 10u);

    // A missing account configures an empty host: connecting then fails.
    Module.ConfigureClient(client, CreateGUID());
    EXPECT_EQ(client.Host, "");
    // With no Port key the client gets 21, the standard FTP control port.
    EXPECT_EQ(client.Port, 21);
    EXPECT_EQ(client.ProxySettings.ProxyType, TFTPProxyType::fpcmNone);
}

TEST_F(FTPModuleTest, AnonymousAccountLogsInWithTheFixedPassword)
{
    // A second server over the fixture's home folder. The account below reaches it only through
    // its own port, so the default account plays no part.
    const std::unique_ptr<TFtpPeer> anonymousServer = TFtpPeer::Server(Server.Home(), true);
    Server.WriteHome("pub.txt", "public\n");
    const TGUID anonymous = CreateGUID();
    Accounts.WriteString(GUIDToString(anonymous), "Host", "127.0.0.1");
    Accounts.WriteInteger(GUIDToString(anonymous), "Port", anonymousServer->Port());
    std::vector<std::string> sent;
    // Records every command line sent. Only the first two are compared, since the rest depend on
    // the download's own steps.
    Module.FTPClient().Intercept.OnSent = [&](const std::string& line) { sent.push_back(line); };
    TMemoryStream stream;
    Module.DownloadToStream(anonymous, "/pub.txt", stream);
    EXPECT_EQ(std::string(stream.View()), "public\n");
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 2),
              (std::vector<std::string>{"USER anonymous", "PASS zentuuser@"}));
}

TEST_F(FTPModuleTest, TransfersShowTheirStepsInTheProgressWindow)
{
    // Mixed CR LF, LF, "\n\r" and a last line with no break, so any line-break translation on the
    // way would change the bytes.
    Server.WriteHome("www/page.php", "<?php\r\necho 1;\n\rend");
    std::vector<std::string> steps;
    // Runs as each command is sent, while the module is still inside the transfer, so it sees the
    // window as it stands at that moment.
    Module.FTPClient().Intercept.OnSent = [&](const std::string& line) {
        ASSERT_NE(ProgressForm, nullptr) << line;
        EXPECT_TRUE(ProgressForm->isVisible());
        EXPECT_TRUE(ProgressForm->isModal());
        // The first four characters of a command plus the window's status. "CWD " keeps its space,
        // which gives the two spaces in "CWD  Changing...".
        steps.push_back(line.substr(0, 4) + " " + ProgressForm->StatusText());
    };
    // The file's own bytes, in binary mode all along.
    EXPECT_EQ(Download("/www/page.php"), "<?php\r\necho 1;\n\rend");
    // ProgressForm is a global pointer that a window sets when it is made and that is cleared when
    // it closes or is deleted, as the ProgressForm tests below check.
    EXPECT_EQ(ProgressForm, nullptr) << "the window goes with the transfer";
    const std::string connecting = "Connecting to 127.0.0.1";
    // Login, TYPE and SYST run under the connecting status. The status names the folder at CWD and
    // the file from SIZE through QUIT.
    EXPECT_EQ(steps, (std::vector<std::string>{"USER " + connecting, "PASS " + connecting, "TYPE " + connecting,
                                               "SYST " + connecting, "CWD  Changing directory to /www/",
                                               "SIZE Downloading /www/page.php", "PASV Downloading /www/page.php",
                                               "RETR Downloading /www/page.php", "QUIT Downloading /www/page.php"}));
    EXPECT_EQ(Module.FTPClient().TransferType(), TFTPTransferType::ftBinary);

    // An upload replaces the file; the document's line breaks arrive as they are.
    TMemoryStream text(std::string("<?php\r\necho 2;\n\r"));
    Module.UploadFromStream(Account, "/www/page.php", text);
    EXPECT_EQ(Server.ReadHome("www/page.php"), "<?php\r\necho 2;\n\r");
    EXPECT_EQ(ProgressForm, nullptr);
    // Busy is false again once the upload returns; a transfer started while it is true is refused,
    // as the Cancel test shows.
    EXPECT_FALSE(Module.Busy());
}

TEST_F(FTPModuleTest, FailuresSayWhatFailedButNeverThePassword)
{
    // Same server and user with another password, so the login fails before any file is touched.
    const TGUID wrong = AddAccount("user", "wrong-password");
    TMemoryStream stream;
    try {
        Module.DownloadToStream(wrong, "/a.txt", stream);
        FAIL() << "a wrong password was accepted";
    } catch (const ENetFTPError& e) {
        // rfind with a start of 0 returns 0 only when the message begins with the prefix. This
        // checks that the message names the action and the path first.
        EXPECT_EQ(std::string(e.what()).rfind("Unable to download /a.txt: ", 0), 0u) << e.what();
        EXPECT_EQ(std::string(e.what()).find("wrong-password"), std::string::npos);
    }
    TMemoryStream text(std::string("x"));
    try {
        // The folder does not exist, so the server's refusal comes back as the more specific
        // ENetFTPReplyError.
        Module.UploadFromStream(Account, "/no/such/folder/a.txt", text);
        FAIL() << "an upload into a missing folder succeeded";
    } catch (const ENetFTPReplyError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to upload /no/such/folder/a.txt: ", 0), 0u) << e.what();
    }
    // A GUID with no account gives an empty host, as checked in ConfigureClientFromTheAccount, so
    // connecting fails.
    EXPECT_THROW(Module.DownloadToStream(CreateGUID(), "/a.txt", stream), ENetFTPError) << "an account that is gone";
    // Killing the server makes the next connection fail. The checks after it show that the window
    // and the busy flag are cleared on this failure path as well.
    Server.Peer->Kill();
    EXPECT_THROW(Download("/a.txt"), ENetFTPError);
    EXPECT_EQ(ProgressForm, nullptr);
    EXPECT_FALSE(Module.Busy());
}

// What an upload through a module made with the user's data folder at `dataHome` said ("" when it
// did not fail).
std::string UploadFailure(TIniFileEx& accounts, TIniFileEx& settings, const TGUID& account, const std::string& remotePath,
                          const std::string& bytes, const std::string& dataHome)
{
    // The variable stays set for the life of `data`, which is declared before the module, so it
    // covers the module's making, the upload and the module's destruction, and is restored on
    // return.
    const ScopedEnvironment data("XDG_DATA_HOME", dataHome);
    TFTPModule module(accounts, settings);
    TMemoryStream stream(bytes);
    try {
        module.UploadFromStream(account, remotePath, stream);
    } catch (const ENetFTPError& e) {
        return e.Message();
    }
    return {};
}

// The copies of old texts in the data folder `dataHome`.
QStringList OldTextCopies(const std::string& dataHome)
{
    // Counts only subfolders: each kept copy lives in a folder of its own, so their number is the
    // number of copies.
    return QDir(QString::fromStdString(dataHome + "/Zentu/ftp-old-texts")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST_F(FTPModuleTest, TheOldTextOfAFileStoredInPlaceLastsInTheUsersDataWhereTheStoreFailed)
{
    // A folder that takes no new files, on a disk that is full once an upload wrote 192 KB.
    Server.Peer = TFtpPeer::Server(Server.Home(), std::vector<std::string>{"nocreate", "full=196608"});
    // The fixture's default Account still points at the replaced server's port, so these tests use
    // an account on the new one.
    const TGUID account = AddAccount("user", "secret", Server.Peer->Port());
    const std::string dataHome = Server.Dir.File("data");
    // A store that fits leaves no copy behind.
    Server.WriteHome("www/small.php", "<?php echo 'old';\n");
    // An 18-byte file, far below the 196608-byte limit, so the store succeeds and any copy made
    // for it must be gone afterwards.
    EXPECT_EQ(UploadFailure(Accounts, Settings, account, "/www/small.php", "<?php echo 'new';\n", dataHome), "");
    EXPECT_EQ(Server.ReadHome("www/small.php"), "<?php echo 'new';\n");
    EXPECT_TRUE(OldTextCopies(dataHome).isEmpty());
    // One that fails, and whose old text does not fit either, names the copy that keeps it.
    const std::string old = BinaryBytes(256 * 1024);
    Server.WriteHome("www/page.php", old);
    const std::string said = UploadFailure(Accounts, Settings, account, "/www/page.php", BinaryBytes(320 * 1024), dataHome);
    const std::string where = "page.php on the server may be cut off; its old text is kept in ";
    const size_t at = said.find(where);
    ASSERT_NE(at, std::string::npos) << said;
    // The path runs from the end of the phrase to the next ')'. For a message ending "...kept in
    // <dataHome>/Zentu/ftp-old-texts/<folder>/page.php)", copy is that path.
    const std::string copy = said.substr(at + where.size(), said.find(')', at) - at - where.size());
    EXPECT_EQ(copy.rfind(dataHome + "/Zentu/ftp-old-texts/", 0), 0u) << copy;
    // The module is gone, as at the program's end: the copy is still there.
    EXPECT_TRUE(ReadWholeFile(copy) == old) << copy;
    EXPECT_EQ(OldTextCopies(dataHome).size(), 1);
}

TEST_F(FTPModuleTest, AFileWhoseOldTextCannotBeKeptIsNotStoredInPlace)
{
    Server.Peer = TFtpPeer::Server(Server.Home(), std::vector<std::string>{"nocreate"});
    const TGUID account = AddAccount("user", "secret", Server.Peer->Port());
    // The data folder is a file: no folder can be made in it.
    const std::string dataHome = Server.Dir.Write("data", "not a folder");
    Server.WriteHome("www/page.php", "<?php echo 'old';\n");
    const std::string said = UploadFailure(Accounts, Settings, account, "/www/page.php", "<?php echo 'new';\n", dataHome);
    EXPECT_NE(said.find("page.php is unchanged: its old text could not be kept before the new text replaced it (Cannot "
                        "create folder \"" + dataHome + "/Zentu/ftp-old-texts\"."),
              std::string::npos)
        << said;
    // The server's file still holds the old text, so the module refused before storing anything.
    EXPECT_EQ(Server.ReadHome("www/page.php"), "<?php echo 'old';\n");
}

TEST_F(FTPModuleTest, CancelStopsTheTransferAndASecondOneIsRefused)
{
    // 64 MB keeps the transfer running when the RETR hook fires, so Cancel lands in the middle of
    // the data.
    Server.WriteHome("big.bin", BinaryBytes(64 * 1024 * 1024));
    bool refused = false;
    WhenSent(Module.FTPClient(), "RETR", [&] {
        TMemoryStream other;
        try {
            // The second download, started from inside the first, must throw ENetFTPBusy;
            // `refused` carries that out of the hook for the check after.
            Module.DownloadToStream(Account, "/big.bin", other);
        } catch (const ENetFTPBusy&) {
            refused = true;
        }
        ASSERT_NE(ProgressForm, nullptr);
        // Clicking Cancel inside the hook makes the outer download throw ENetFTPAborted and stop
        // short of the whole file.
        ProgressForm->CancelButton->click();
    });
    TMemoryStream stream;
    EXPECT_THROW(Module.DownloadToStream(Account, "/big.bin", stream), ENetFTPAborted);
    EXPECT_TRUE(refused);
    EXPECT_LT(stream.Size(), 64 * 1024 * 1024);
    EXPECT_FALSE(Module.Busy());
    EXPECT_EQ(ProgressForm, nullptr);
    // Cancel between two commands counts as well; closing the window cancels too.
    WhenSent(Module.FTPClient(), "CWD", [] { ASSERT_NE(ProgressForm, nullptr); ProgressForm->close(); });
    // /www/a.txt need not exist: the abort comes before SIZE or RETR could fail.
    EXPECT_THROW(Download("/www/a.txt"), ENetFTPAborted);
    // The next transfer runs normally.
    Module.FTPClient().Intercept = TFTPIntercept();
    Server.WriteHome("small.txt", "small\n");
    EXPECT_EQ(Download("/small.txt"), "small\n");
}

TEST_F(FTPModuleTest, DownloadStopsSoonAfterTheSizeTheServerAnnounced)
{
    // A server that announces 10 bytes and then sends 96 MB (an end for a client without bounds).
    TScriptedFtpPeer hostile;
    hostile.Replies["SIZE"] = {PeerText("213 10\r\n")};
    // 1536 chunks of 64 KB are 96 MB, well past the 10 bytes announced.
    hostile.RetrieveData = PeerRepeat(std::string(64 * 1024, 'x'), 1536);
    const TGUID account = AddAccount("user", "secret", hostile.Port());
    TMemoryStream stream;
    QElapsedTimer clock;
    clock.start();
    try {
        Module.DownloadToStream(account, "/www/big.php", stream);
        FAIL() << "an endless download ended well";
    } catch (const ENetFTPError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to download /www/big.php: The FTP server sent more than the 10 bytes it announced for big.php");
    }
    EXPECT_LT(clock.elapsed(), 30000);
    // Up to 16 MB past the announced 10 bytes may be read before the module stops, but no more.
    EXPECT_LE(stream.Size(), 10 + 16 * 1024 * 1024);
    // Under 64 MB sent shows the client broke off rather than reading the whole 96 MB.
    EXPECT_LT(hostile.DataBytesSent, std::size_t(64) * 1024 * 1024) << "read on to the end";
    // The transfer's reply was taken before QUIT, which then was the last command.
    EXPECT_EQ(hostile.Commands.back(), "QUIT");
    EXPECT_FALSE(Module.Busy());
    EXPECT_EQ(ProgressForm, nullptr);
}

TEST(ProgressForm, ADockedOwnerGetsTheWindowOverWhereItStandsOnTheScreen)
{
    QWidget window;
    // Geometry is set before show so the positions below follow from these numbers.
    window.setGeometry(200, 150, 800, 600);
    auto* docked = new QWidget(&window);
    docked->setGeometry(500, 300, 200, 160);
    window.show();
    const std::unique_ptr<TProgressForm> form = std::make_unique<TProgressForm>(docked);
    const QRect onScreen(docked->mapToGlobal(QPoint(0, 0)), docked->size());
    // The child at (500,300) inside a window at (200,150) stands at (700,450) on the screen.
    EXPECT_EQ(onScreen.topLeft(), QPoint(700, 450));
    // With QRect's rule, the centre of (700,450) 200×160 is (799,529), and the form's frame is
    // centred there rather than on the top-level window.
    EXPECT_EQ(form->frameGeometry().center(), onScreen.center());
}

TEST(ProgressForm, StatusTextAtOnceAndAFreshWindowEachTime)
{
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    // Making a form sets the global ProgressForm at once, before it is shown.
    auto* form = new TProgressForm(&owner);
    EXPECT_EQ(ProgressForm, form);
    EXPECT_EQ(form->StatusText(), "::");
    // A fixed 292×91 size, centred on the owner's frame.
    EXPECT_EQ(form->size(), QSize(292, 91));
    EXPECT_EQ(form->frameGeometry().center(), owner.frameGeometry().center());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form->show();
    form->SetStatusText("Downloading /a.php");
    EXPECT_EQ(form->StatusText(), "Downloading /a.php");
    form->SetStatusText("Uploading /a.php");
    EXPECT_EQ(form->TextLabel->text(), QStringLiteral("Uploading /a.php"));
    form->SetProgress(50, 200);
    // 50 of 200 gives a quarter. The check is against maximum, so it holds whatever scale the bar
    // uses.
    EXPECT_EQ(form->ProgressBar->value() * 4, form->ProgressBar->maximum());
    // Both counts are beyond int's range yet give one half, so 64-bit totals are scaled to fit the
    // bar.
    form->SetProgress(5LL << 32, 10LL << 32);
    EXPECT_EQ(form->ProgressBar->value() * 2, form->ProgressBar->maximum());
    form->close();
    // Closing clears the global at once. The object itself is deleted later, which
    // sendPostedEvents below carries out.
    EXPECT_EQ(ProgressForm, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A window with no owner takes the global again, and a plain delete clears it as close does.
    auto* second = new TProgressForm(nullptr);
    EXPECT_EQ(ProgressForm, second);
    delete second;
    EXPECT_EQ(ProgressForm, nullptr);
}

} // namespace
