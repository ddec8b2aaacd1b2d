// The FTP explorer against pyftpdlib on 127.0.0.1: connecting and listing, moving between
// folders and links, the file name field, opening files through private copies with the
// progress window, deleting, making folders, renaming, permissions, the keep-alive, the
// reconnect question, the filter and the account drop-down.

#include "src/ftp/FtpTestSupport.h"

#include "ftp/client/zuFTPErrors.h"
#include "ftp/explorer/zuFTPExplorerForm.h"
#include "ftp/explorer/zuFTPExplorerRow.h"
#include "ftp/explorer/zuFTPExplorerRows.h"
#include "ftp/explorer/zuFTPPermissionsForm.h"
#include "ftp/zuFTPAccounts.h"
#include "ftp/zuFTPManagerForm.h"
#include "ftp/zuFTPModule.h"
#include "ftp/zuProgressForm.h"

#include "settings/zentuIniFiles.h"
#include "settings/zuSettings.h"

#include "ExLib/run/edits/ExMemo.h"
#include "Platform/controls/ActnList.h"
#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"

#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <sys/stat.h>

namespace {

// Drives the FTP explorer form against a local FTP server and checks both the server's files and
// the explorer's transfer log. The fixture writes one account rooted at /www into ini files inside
// the server's folder. It then replaces every point where the explorer would wait for a person:
// OnOpenRemoteFile records each opened copy in Opened, ExecuteDialog defers to DialogHook, the
// name query pops Names, and the message box hook pops Answers while recording each text in
// Questions. Tests queue what they expect to be asked before calling an Execute method.
struct TOpened {
    std::string RemotePath;
    std::string Bytes;
    std::string Copy;
    // The mode of the folder above the copy's own folder.
    unsigned PrivateFolderMode = 0;
};

class FTPExplorerTest : public ::testing::Test {
protected:
    // Accounts and Settings take their paths from Server. This works because Server is declared
    // before them and members are built in declaration order. Module then needs both of them.
    FTPExplorerTest()
        : Accounts(Server.Dir.File("ftp.dat")), Settings(Server.Dir.File("Zentupad.dat")), Module(Accounts, Settings)
    {
        // Global module pointer. The destructor clears it only after Explorer is gone.
        FTPModule = &Module;
        Account = AddAccount("Test site", Server.Peer->Port(), "secret");
        // The account's folder is /www, and connecting changes into it, so it must exist before
        // the first Connect.
        QDir().mkpath(QStr(Server.HomeFile("www")));
        Explorer = std::make_unique<TFTPExplorerForm>(Accounts, Settings);
        Explorer->OnOpenRemoteFile = [this](const std::string& copy, const std::string& remotePath, const TGUID& account) {
            EXPECT_EQ(account, Account);
            struct stat info {};
            ::stat(QFileInfo(QFileInfo(QStr(copy)).absolutePath()).absolutePath().toStdString().c_str(), &info);
            // The bytes are read here while the copy still exists, because tests later check that
            // the copy has been removed. Masking with 07777 rather than 0777 makes the 0700 check
            // catch setuid, setgid and sticky bits as well.
            Opened.push_back({remotePath, ReadWholeFile(copy), copy, info.st_mode & 07777u});
        };
        // With no hook set, any dialog is rejected, which behaves as if the user cancelled it.
        Explorer->ExecuteDialog = [this](QDialog& dialog) { return DialogHook ? DialogHook(dialog) : int(QDialog::Rejected); };
        Explorer->NameQuery.ExecuteHook = [this](TInputQuery& query) {
            // An empty queue acts like Cancel in the name dialog; the new-folder test relies on
            // this.
            if (Names.empty())
                return false;
            query.Value = Names.front();
            Names.pop_front();
            return true;
        };
        SavedHook = Application()->MessageBoxHook;
        // Every message box text is recorded, including unexpected ones. An unexpected box fails
        // the test and is answered with IDCANCEL so the explorer can carry on.
        Application()->MessageBoxHook = [this](const TMessageBoxRequest& request) {
            Questions.push_back(request.Text);
            if (Answers.empty()) {
                ADD_FAILURE() << "unexpected message box: " << request.Text;
                return int(IDCANCEL);
            }
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        };
    }

    // The hook is put back first and leftover answers are reported, so each test must queue
    // exactly the answers its message boxes use. Explorer is destroyed while FTPModule still
    // points at Module.
    ~FTPExplorerTest() override
    {
        Application()->MessageBoxHook = SavedHook;
        EXPECT_TRUE(Answers.empty()) << "answers left over";
        Explorer.reset();
        FTPModule = nullptr;
    }

    // Each call writes a section under a new GUID, so several accounts can coexist. Only the name,
    // port and password vary; the host, folder and user are fixed. A port with no server behind it
    // gives the "no server" case.
    TGUID AddAccount(const std::string& name, int port, const std::string& password)
    {
        const TGUID id = CreateGUID();
        TFTPAccount account;
        account.Name = name;
        account.Host = "127.0.0.1";
        account.Rdir = "/www";
        account.User = "user";
        account.Pass = password;
        account.Port = port;
        WriteFTPAccount(Accounts, id, account);
        return id;
    }

    // An ASSERT inside a void helper only returns from the helper. The calling test keeps running
    // and reports its own failures after this one.
    void Connect(int mode = TFTPExplorerForm::dmExplorer)
    {
        Explorer->SetDialogMode(mode);
        Explorer->SelectAccount(Account);
        Explorer->FTPConnectExecute();
        ASSERT_TRUE(Explorer->Connected()) << Log();
    }

    // Joins the log lines with line breaks so that failure messages can show the whole log.
    std::string Log() const
    {
        std::string text;
        for (const std::string& line : Explorer->LogLines())
            text += line + "\n";
        return text;
    }

    bool Logged(const std::string& line) const
    {
        const std::vector<std::string> lines = Explorer->LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Replies of the server that refuse a command (4xx, 5xx).
    int Refusals() const
    {
        int count = 0;
        // Counts replies such as "550 No such file" or the first line "450-..." of a multi-line
        // reply. A line such as "COMMAND:> LIST" never matches, because its second and third
        // characters are not digits.
        for (const std::string& line : Explorer->LogLines())
            count += line.size() >= 4 && (line[0] == '4' || line[0] == '5') && std::isdigit(static_cast<unsigned char>(line[1])) &&
                     std::isdigit(static_cast<unsigned char>(line[2])) && (line[3] == ' ' || line[3] == '-');
        return count;
    }

    int Exceptions() const
    {
        int count = 0;
        for (const std::string& line : Explorer->LogLines())
            count += line.rfind("EXCEPTION:> ", 0) == 0;
        return count;
    }

    TFtpServerFixture Server;
    TIniFileEx Accounts;
    TIniFileEx Settings;
    TFTPModule Module;
    TGUID Account;
    std::unique_ptr<TFTPExplorerForm> Explorer;
    std::vector<TOpened> Opened;
    std::function<int(QDialog&)> DialogHook;
    // Names and Answers are consumed front first, one item for each name query or message box.
    std::deque<std::string> Names;
    std::deque<int> Answers;
    std::vector<std::string> Questions;
    std::function<int(const TMessageBoxRequest&)> SavedHook;
};

std::int64_t StatSize(const std::string& path)
{
    struct stat info {};
    // Returns -1 when stat fails. Folder sizes come from the server's own file system, so tests
    // read them here instead of hard-coding them.
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

unsigned Mode(const std::string& path)
{
    struct stat info {};
    // Returns only the permission bits, or 0 when stat fails.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777u : 0;
}

TEST_F(FTPExplorerTest, ConnectListsTheAccountFolderWithFoldersFirst)
{
    QDir().mkpath(QStr(Server.HomeFile("www/src")));
    QDir().mkpath(QStr(Server.HomeFile("www/Images")));
    Server.WriteHome("www/c.php", std::string(100, 'c'));
    Server.WriteHome("www/a.txt", std::string(2000, 'a'));
    Server.WriteHome("www/B.css", std::string(3000, 'b'));
    Connect();
    EXPECT_EQ(Explorer->RowNames(), (std::vector<std::string>{"Images", "src", "a.txt", "B.css", "c.php"}));
    EXPECT_EQ(Explorer->CurrentFolder(), "/www");
    EXPECT_EQ(StdStr(Explorer->windowTitle()), "ftp://127.0.0.1/www");
    EXPECT_EQ(StdStr(Explorer->ItemsPanel->text()), "5 Items");
    // 100 + 2000 + 3000 = 5100 bytes of files, plus the two folders' sizes as the file system
    // reports them. The panel shows total / 1024, truncated, followed by " Kb".
    const std::int64_t total = 5100 + StatSize(Server.HomeFile("www/src")) + StatSize(Server.HomeFile("www/Images"));
    EXPECT_EQ(StdStr(Explorer->SizePanel->text()), std::to_string(total / 1024) + " Kb");
    EXPECT_EQ(StdStr(Explorer->Row("a.txt")->text(fcSize)), "2000");
    EXPECT_EQ(StdStr(Explorer->Row("src")->text(fcSize)), "");
    EXPECT_EQ(StdStr(Explorer->Row("src")->text(fcType)), "Folder");

    // Connected: the commands that need the server work, the account is fixed.
    EXPECT_TRUE(Explorer->acRefresh->isEnabled());
    EXPECT_TRUE(Explorer->acCHMOD->isEnabled());
    EXPECT_FALSE(Explorer->acSessionManager->isEnabled());
    EXPECT_FALSE(Explorer->AccountBox->isEnabled());
    // The password goes out as "PASS *" in the log, and the next checks make sure the real one
    // appears nowhere.
    EXPECT_TRUE(Logged("COMMAND:> PASS *")) << Log();
    EXPECT_TRUE(Logged("COMMAND:> CWD /www")) << Log();
    EXPECT_TRUE(Logged("COMMAND:> LIST -a")) << Log();
    EXPECT_EQ(Log().find("secret"), std::string::npos) << Log();
    // The folder is changed to and listed from the client's after-login step, before the client
    // asks the server's system.
    const std::vector<std::string> lines = Explorer->LogLines();
    // A missing line gets the index lines.size(). A missing CWD or LIST therefore fails the
    // comparison, while a missing SYST passes it.
    const auto at = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_LT(at("COMMAND:> CWD /www"), at("COMMAND:> SYST")) << Log();
    EXPECT_LT(at("COMMAND:> LIST -a"), at("COMMAND:> SYST")) << Log();

    // A click on a header reverses the order; folders then come last.
    Explorer->RemoteViewColumnClick(fcFilename);
    EXPECT_EQ(Explorer->RowNames(), (std::vector<std::string>{"c.php", "B.css", "a.txt", "src", "Images"}));
    // A click on another column sorts by that column in ascending order. The two folders come
    // first and their order between them is not checked, so only the files are compared: 100 <
    // 2000 < 3000.
    Explorer->RemoteViewColumnClick(fcSize);
    const std::vector<std::string> bySize = Explorer->RowNames();
    EXPECT_EQ(std::vector<std::string>(bySize.begin() + 2, bySize.end()),
              (std::vector<std::string>{"c.php", "a.txt", "B.css"})) << "ascending again, by size";

    // Connect again disconnects and clears the list, the log and the file name.
    Explorer->SetFileName("a.txt");
    // While connected, the connect command disconnects.
    Explorer->FTPConnectExecute();
    EXPECT_FALSE(Explorer->Connected());
    EXPECT_TRUE(Explorer->RowNames().empty());
    EXPECT_TRUE(Explorer->LogLines().empty());
    EXPECT_EQ(Explorer->FileName(), "");
    EXPECT_TRUE(Explorer->AccountBox->isEnabled());
    EXPECT_FALSE(Explorer->acRefresh->isEnabled());
}

TEST_F(FTPExplorerTest, FailedConnectionsAreLoggedWithoutThePassword)
{
    struct Case {
        const char* What;
        TGUID Account;
        int Exceptions;
    };
    const Case cases[] = {
        {"no account", NullGUID, 0},
        {"wrong password", AddAccount("Wrong", Server.Peer->Port(), "guessed-Pa55"), 1},
        {"no server", AddAccount("Gone", UnusedPort(), "guessed-Pa55"), 1},
    };
    for (const Case& c : cases) {
        // Each case starts disconnected. The first call toggles the connection, and if that left
        // it connected, a second call closes it. Clearing the log then limits the counts to this
        // case's own attempt.
        Explorer->FTPConnectExecute();
        if (Explorer->Connected())
            Explorer->FTPConnectExecute();
        Explorer->TransferLog->Clear();
        Explorer->SelectAccount(c.Account);
        Explorer->FTPConnectExecute();
        EXPECT_FALSE(Explorer->Connected()) << c.What;
        EXPECT_EQ(Exceptions(), c.Exceptions) << c.What << "\n" << Log();
        // The wrong password must not reach the log in any case.
        EXPECT_EQ(Log().find("guessed-Pa55"), std::string::npos) << Log();
        EXPECT_TRUE(Explorer->RowNames().empty());
    }
}

TEST_F(FTPExplorerTest, FoldersAndLinksAreEnteredAndLeft)
{
    Server.WriteHome("www/sub/inner.php", "inner");
    Server.WriteHome("www/a.php", "<?php echo 'a';\n");
    ASSERT_EQ(::symlink("sub", Server.HomeFile("www/lsub").c_str()), 0);
    ASSERT_EQ(::symlink("a.php", Server.HomeFile("www/la").c_str()), 0);
    Connect(TFTPExplorerForm::dmOpen);
    EXPECT_EQ(StdStr(Explorer->Row("la")->text(fcType)), "-> a.php");

    Explorer->RemoteViewDblClick(Explorer->Row("sub"));
    EXPECT_EQ(Explorer->CurrentFolder(), "/www/sub");
    EXPECT_EQ(Explorer->RowNames(), std::vector<std::string>{"inner.php"});
    Explorer->SelectRows({"inner.php"});
    EXPECT_EQ(Explorer->FileName(), "inner.php");
    Explorer->ChangeParentDirExecute();
    EXPECT_EQ(Explorer->CurrentFolder(), "/www");
    EXPECT_EQ(Explorer->FileName(), "") << "the name picked in the old folder goes";

    // A link to a folder is entered; a link to a file is opened as a file in the Open mode.
    Explorer->RemoteViewDblClick(Explorer->Row("lsub"));
    EXPECT_EQ(Explorer->CurrentFolder(), "/www/lsub");
    Explorer->ChangeParentDirExecute();
    // A link to a file is opened under the link's own path, not its target's, and the current
    // folder stays the same.
    Explorer->RemoteViewDblClick(Explorer->Row("la"));
    ASSERT_EQ(Opened.size(), 1u) << Log();
    EXPECT_EQ(Opened[0].RemotePath, "/www/la");
    EXPECT_EQ(Opened[0].Bytes, "<?php echo 'a';\n");
    EXPECT_EQ(Explorer->CurrentFolder(), "/www");

    // A file row opens on a double-click, except where a name is chosen for saving.
    Explorer->SelectRows({"a.php"});
    Explorer->RemoteViewDblClick(Explorer->Row("a.php"));
    EXPECT_EQ(Opened.size(), 2u);
    // In the Save mode a double-click on a file puts its name into the field instead of opening
    // it.
    Explorer->SetDialogMode(TFTPExplorerForm::dmSave);
    Explorer->SetFileName("mine.php");
    Explorer->SelectRows({"a.php"});
    Explorer->RemoteViewDblClick(Explorer->Row("a.php"));
    EXPECT_EQ(Opened.size(), 2u);
    EXPECT_EQ(Explorer->FileName(), "a.php");
    // Moving up empties the name in the Save mode too, a typed one included.
    Explorer->RemoteViewDblClick(Explorer->Row("sub"));
    Explorer->SetFileName("typed.php");
    Explorer->ChangeParentDirExecute();
    EXPECT_EQ(Explorer->CurrentFolder(), "/www");
    EXPECT_EQ(Explorer->FileName(), "");
}

TEST_F(FTPExplorerTest, SelectedFilesFillTheFileNameField)
{
    for (const char* name : {"a.php", "b.php", "c.php"})
        Server.WriteHome(std::string("www/") + name, name);
    QDir().mkpath(QStr(Server.HomeFile("www/dir")));
    Connect(TFTPExplorerForm::dmOpen);
    // The selection is given out of order, but the field lists the names sorted: a, b, c.
    Explorer->SelectRows({"c.php", "a.php", "b.php"});
    EXPECT_EQ(Explorer->FileName(), "\"a.php\" \"b.php\" \"c.php\"");
    Explorer->SelectRows({"b.php"});
    EXPECT_EQ(Explorer->FileName(), "b.php");
    Explorer->SelectRows({"dir"});
    EXPECT_EQ(Explorer->FileName(), "b.php") << "a folder alone names no file";
    // A folder mixed with a file leaves only the file. It is still quoted, because more than one
    // row is selected.
    Explorer->SelectRows({"dir", "c.php"});
    EXPECT_EQ(Explorer->FileName(), "\"c.php\"");
}

TEST_F(FTPExplorerTest, OpenDownloadsEachSelectedFileIntoAFreshPrivateCopy)
{
    // Eight characters from a new GUID's text make the name unlikely to clash with another run's
    // file in the shared temp folder.
    const std::string unique = "zentu-leftover-" + GUIDToString(CreateGUID()).substr(1, 8) + ".php";
    const std::string leftover = StdStr(QDir::tempPath()) + "/" + unique;
    {
        QFile stale(QStr(leftover));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale bytes of a broken download\n");
    }
    Server.WriteHome("www/" + unique, "<?php echo 'ünïcödé';\n");
    Server.WriteHome("www/b.php", "<?php echo 'b';\n");
    // This file sits above /www, so it can be reached from the listing only as "../escape.php".
    Server.WriteHome("escape.php", "outside\n");
    Connect(TFTPExplorerForm::dmOpen);
    Explorer->SelectRows({unique, "b.php"});
    EXPECT_TRUE(Explorer->OpenRemoteExecute()) << Log();
    ASSERT_EQ(Opened.size(), 2u);
    // The copies open in list order: "B.PHP" sorts before "ZENTU-..." when upper-cased, whatever
    // order the selection was given in.
    EXPECT_EQ(Opened[0].RemotePath, "/www/b.php");
    EXPECT_EQ(Opened[0].Bytes, "<?php echo 'b';\n");
    EXPECT_EQ(Opened[1].RemotePath, "/www/" + unique);
    EXPECT_EQ(Opened[1].Bytes, "<?php echo 'ünïcödé';\n") << "nothing of the leftover file";
    EXPECT_NE(Opened[1].Copy, leftover);
    EXPECT_EQ(ReadWholeFile(leftover), "stale bytes of a broken download\n");
    QFile::remove(QStr(leftover));
    for (const TOpened& opened : Opened) {
        // The folder above each copy's own folder must be private to the user.
        EXPECT_EQ(opened.PrivateFolderMode, 0700u);
        EXPECT_FALSE(QFileInfo::exists(QStr(opened.Copy))) << "the copy goes once the document has it";
    }
    // "REST 1" is the resume probe; a download into a new file never sends it.
    EXPECT_FALSE(Logged("COMMAND:> REST 1")) << "a fresh copy has nothing to resume";

    // A name from the server that climbs out of the folder stays a plain name locally.
    TFTPListItem escape;
    // A hand-made row with a name that climbs out of the folder. The server resolves it against
    // /www to the file at its home root.
    escape.FileName = "../escape.php";
    escape.Size = 8;
    Explorer->AddListingRow(escape);
    Explorer->SelectRows({"../escape.php"});
    EXPECT_TRUE(Explorer->OpenRemoteExecute()) << Log();
    ASSERT_EQ(Opened.size(), 3u);
    EXPECT_EQ(Opened[2].Bytes, "outside\n");
    EXPECT_EQ(QFileInfo(QStr(Opened[2].Copy)).fileName(), QStringLiteral("escape.php"));
    EXPECT_EQ(Opened[2].PrivateFolderMode, 0700u);
    // The check fails only if a temp-folder escape.php exists and was modified within the last 5
    // seconds, which is what a copy written straight into the temp folder would look like.
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/escape.php")) &&
                 QFileInfo(QDir::tempPath() + QStringLiteral("/escape.php")).lastModified().secsTo(QDateTime::currentDateTime()) < 5);
}

TEST_F(FTPExplorerTest, ProgressWindowShowsADownloadAndABrokenOrCancelledOneOpensNothing)
{
    // 48 MiB keeps the transfer running long enough for the RETR hook to act while data is still
    // flowing.
    Server.WriteHome("www/big.bin", std::string(48 * 1024 * 1024, 'x'));
    struct Case {
        const char* What;
        bool Cancel;
    };
    for (const Case c : {Case{"cancelled", true}, Case{"server gone", false}}) {
        // The cancelled case may have dropped the connection, so the second case reconnects first.
        if (!Explorer->Connected())
            Connect(TFTPExplorerForm::dmOpen);
        Explorer->TransferLog->Clear();
        Explorer->SelectRows({"big.bin"});
        std::string status;
        // c is captured by value, so the callback sees this pass's case. The status is read before
        // the cancel or kill so it reflects the running download.
        WhenSent(Explorer->Client(), "RETR", [&, c] {
            ASSERT_NE(ProgressForm, nullptr);
            status = ProgressForm->StatusText();
            if (c.Cancel)
                ProgressForm->CancelButton->click();
            else
                Server.Peer->Kill();
        });
        EXPECT_FALSE(Explorer->OpenRemoteExecute()) << c.What;
        EXPECT_EQ(status, "Downloading /www/big.bin") << c.What;
        EXPECT_TRUE(Opened.empty()) << c.What;
        // The progress window must be gone once the download ends, whether it was cancelled or
        // broken.
        EXPECT_EQ(ProgressForm, nullptr) << c.What;
        EXPECT_GE(Exceptions(), 1) << c.What << "\n" << Log();
        EXPECT_FALSE(Explorer->Busy());
    }
}

TEST_F(FTPExplorerTest, ADownloadThatBrokeGoesOnFromItsPartWhereTheServerCanRestart)
{
    // 32 MiB with the server killed after 256 KiB leaves a partial copy. The changed file is 1000
    // bytes longer and holds other bytes.
    constexpr std::size_t Size = 32 * 1024 * 1024;
    const std::string bytes = BinaryBytes(Size);
    const std::string changed = BinaryBytes(Size + 1000);
    struct Case {
        const char* What;
        std::vector<std::string> Options;
        // The server's file changes between the two downloads.
        bool Change;
        bool Restarts;
    };
    const Case cases[] = {
        {"the server restarts", {}, false, true},
        {"the server knows no REST", {"norest"}, false, false},
        {"the file changed since", {}, true, false},
    };
    for (const Case& c : cases) {
        Server.WriteHome("www/big.bin", bytes);
        // Each case starts its own server with that case's options, on a new port, so the
        // account's port is rewritten to match.
        Server.Peer = TFtpPeer::Server(Server.Home(), c.Options);
        TFTPAccount account = ReadFTPAccount(Accounts, Account);
        account.Port = Server.Peer->Port();
        WriteFTPAccount(Accounts, Account, account);
        Connect(TFTPExplorerForm::dmOpen);
        Explorer->SelectRows({"big.bin"});
        const auto work = Explorer->Client().OnWork;
        // The saved handler still runs first so the explorer sees every step, and it is put back
        // after the download.
        Explorer->Client().OnWork = [&](TWorkMode mode, std::int64_t count) {
            work(mode, count);
            // The server goes in the middle of the file.
            if (count >= 256 * 1024)
                Server.Peer->Kill();
        };
        EXPECT_FALSE(Explorer->OpenRemoteExecute()) << c.What;
        Explorer->Client().OnWork = work;
        ASSERT_TRUE(Opened.empty()) << c.What;
        ASSERT_FALSE(Explorer->Connected()) << c.What;

        // The server is back, on another port.
        if (c.Change)
            Server.WriteHome("www/big.bin", changed);
        // A killed server cannot be reused, so a new one is started and the account moved to its
        // port again.
        Server.Peer = TFtpPeer::Server(Server.Home(), c.Options);
        account.Port = Server.Peer->Port();
        WriteFTPAccount(Accounts, Account, account);
        Connect(TFTPExplorerForm::dmOpen);
        Explorer->TransferLog->Clear();
        Explorer->SelectRows({"big.bin"});
        EXPECT_TRUE(Explorer->OpenRemoteExecute()) << c.What << "\n" << Log();
        ASSERT_EQ(Opened.size(), 1u) << c.What;
        // Comparing inside EXPECT_TRUE keeps a failure from printing two 32 MiB strings.
        EXPECT_TRUE(Opened.back().Bytes == (c.Change ? changed : bytes)) << c.What << ": every byte, once";
        Opened.clear();
        // The probe in binary mode, once; then the part's end as the offset.
        const std::vector<std::string> log = Explorer->LogLines();
        const auto rest = std::find_if(log.begin(), log.end(), [](const std::string& line) {
            // "REST 0" is a keep-alive and "REST 1" the probe. Any other REST carries the resume
            // offset.
            return line.starts_with("COMMAND:> REST ") && line != "COMMAND:> REST 1" && line != "COMMAND:> REST 0";
        });
        EXPECT_EQ(rest != log.end(), c.Restarts) << c.What << "\n" << Log();
        if (rest != log.end()) {
            // 15 is the length of "COMMAND:> REST ", so the rest of the line is the offset.
            const std::int64_t offset = std::stoll(rest->substr(15));
            EXPECT_GE(offset, 256 * 1024) << c.What;
            // The offset must lie at or after the kill point and before the end of the file.
            EXPECT_LT(offset, static_cast<std::int64_t>(Size)) << c.What;
            EXPECT_LT(std::find(log.begin(), log.end(), "COMMAND:> TYPE I"), std::find(log.begin(), log.end(), "COMMAND:> REST 1"))
                << c.What << "\n" << Log();
        }
        // The probe is sent when the same file is downloaded again, even to a server without REST,
        // and not when the file has changed.
        EXPECT_EQ(Logged("COMMAND:> REST 1"), !c.Change) << c.What << ": asked only where a part is left\n" << Log();
        EXPECT_EQ(Exceptions(), 0) << c.What << "\n" << Log();

        // Once whole, nothing is left to go on from: the next download is whole again.
        Explorer->TransferLog->Clear();
        // Disconnects so that Connect below starts a new session. The final call at the end of the
        // pass leaves the next case disconnected.
        Explorer->FTPConnectExecute();
        Connect(TFTPExplorerForm::dmOpen);
        Explorer->SelectRows({"big.bin"});
        EXPECT_TRUE(Explorer->OpenRemoteExecute()) << c.What;
        EXPECT_FALSE(Logged("COMMAND:> REST 1")) << c.What;
        Opened.clear();
        Explorer->FTPConnectExecute();
    }
}

TEST_F(FTPExplorerTest, DeleteAsksThenRemovesFilesAndFolders)
{
    QDir().mkpath(QStr(Server.HomeFile("www/empty")));
    Server.WriteHome("www/full/keep.php", "k");
    Server.WriteHome("www/f1.php", "1");
    Server.WriteHome("www/f2.php", "2");
    Connect();
    Explorer->SelectRows({"f1.php", "empty"});
    Answers = {IDNO};
    Explorer->DeleteExecute();
    ASSERT_EQ(Questions.size(), 1u);
    // The question lists "empty" before "f1.php" although f1.php was selected first, following the
    // list's folders-first order.
    EXPECT_EQ(Questions[0], "Do you really want to delete the selected 2 files/directories ?\r\nempty\r\nf1.php");
    EXPECT_TRUE(QFileInfo::exists(QStr(Server.HomeFile("www/f1.php"))));

    // Yes: each row goes; a folder that cannot go is logged and the others still go.
    Explorer->SelectRows({"f1.php", "empty", "full", "f2.php"});
    Answers = {IDYES};
    Explorer->DeleteExecute();
    EXPECT_TRUE(Logged("COMMAND:> RMD empty")) << Log();
    EXPECT_TRUE(Logged("COMMAND:> DELE f1.php")) << Log();
    EXPECT_EQ(Exceptions(), 1) << Log();
    EXPECT_EQ(Explorer->RowNames(), std::vector<std::string>{"full"});
    EXPECT_FALSE(QFileInfo::exists(QStr(Server.HomeFile("www/f2.php"))));
    EXPECT_TRUE(QFileInfo::exists(QStr(Server.HomeFile("www/full/keep.php"))));
}

TEST_F(FTPExplorerTest, NewDirectoryAsksAgainForAnEmptyNameAndRefusesBadOnes)
{
    Connect();
    // The empty name is asked again, and the second queued name is used.
    Names = {"", "new dir"};
    Explorer->MKDExecute();
    EXPECT_TRUE(QFileInfo(QStr(Server.HomeFile("www/new dir"))).isDir());
    EXPECT_EQ(Explorer->RowNames(), std::vector<std::string>{"new dir"});

    Names = {"a/b"};
    // IDOK answers the message box that rejects "a/b" locally, so no MKD is sent.
    Answers = {IDOK};
    Explorer->MKDExecute();
    EXPECT_EQ(Questions, std::vector<std::string>{"a/b is not a valid directory name"});
    EXPECT_FALSE(Logged("COMMAND:> MKD a/b"));

    // Cancel, and a folder that exists: nothing made, the refusal logged.
    Explorer->MKDExecute();
    Names = {"new dir"};
    // "new dir" already exists, so the server refuses it and one exception is logged.
    Explorer->MKDExecute();
    EXPECT_EQ(Exceptions(), 1) << Log();
}

TEST_F(FTPExplorerTest, RenameChangesTheServerNameAndRestoresTheCaptionOnFailure)
{
    Server.WriteHome("www/a.php", "a");
    QDir().mkpath(QStr(Server.HomeFile("www/dir")));
    Connect();
    EXPECT_TRUE(Explorer->Row("dir")->flags() & Qt::ItemIsEditable) << "a folder renames as a file does";
    EXPECT_TRUE(Explorer->Row("a.php")->flags() & Qt::ItemIsEditable);

    // An edited caption renames the file.
    Explorer->Row("a.php")->setText(fcFilename, QStringLiteral("b.php"));
    EXPECT_EQ(Server.ReadHome("www/b.php"), "a");
    EXPECT_FALSE(QFileInfo::exists(QStr(Server.HomeFile("www/a.php"))));
    EXPECT_TRUE(Logged("COMMAND:> RNFR a.php")) << Log();
    EXPECT_TRUE(Logged("COMMAND:> RNTO b.php")) << Log();

    // The file went away meanwhile: the caption goes back, the error is logged.
    QFile::remove(QStr(Server.HomeFile("www/b.php")));
    // RenameRow reports failure, and the row keeps its old caption "b.php".
    EXPECT_FALSE(Explorer->RenameRow(Explorer->Row("b.php"), "c.php"));
    EXPECT_NE(Explorer->Row("b.php"), nullptr);
    EXPECT_EQ(Exceptions(), 1) << Log();
    // An empty name sends nothing.
    EXPECT_FALSE(Explorer->RenameRow(Explorer->Row("b.php"), ""));
    EXPECT_EQ(Exceptions(), 1);
}

// The in-place editor of the list, once it is open.
QLineEdit* RowEditor(QTreeWidget* view)
{
    QLineEdit* editor = nullptr;
    // Polls until an editor is visible. If none appears before WaitFor gives up, the result is
    // nullptr. When several editors are visible, the last one found wins.
    WaitFor([&] {
        editor = nullptr;
        // An editor closed before may still wait for its deletion, hidden.
        for (QLineEdit* edit : view->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible())
                editor = edit;
        return editor != nullptr;
    });
    return editor;
}

TEST_F(FTPExplorerTest, FoldersAndLinksRenameInPlaceByKeyAndCommand)
{
    Server.WriteHome("www/dir/inner.php", "inner");
    Server.WriteHome("www/a.php", "a");
    ASSERT_EQ(::symlink("a.php", Server.HomeFile("www/link.php").c_str()), 0);
    Connect();
    Explorer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Explorer.get()));

    // F2 on a folder row, clicked in another column than its name, opens the name's editor;
    // Enter renames the folder on the server.
    QTest::mouseClick(Explorer->RemoteView->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Explorer->RemoteView->visualItemRect(Explorer->Row("dir")).center());
    // The click lands in the middle of the row's visual rectangle, not on its name cell, yet F2
    // must still edit the name column.
    QTest::keyClick(Explorer->RemoteView, Qt::Key_F2);
    QLineEdit* editor = RowEditor(Explorer->RemoteView);
    ASSERT_NE(editor, nullptr) << "no edit box for the folder";
    // Ctrl+A selects the old name, so the typed text replaces it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("new dir"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over from the event loop.
    EXPECT_TRUE(WaitFor([this] { return Explorer->Row("new dir") != nullptr; }, 5000));
    EXPECT_EQ(Server.ReadHome("www/new dir/inner.php"), "inner");
    EXPECT_FALSE(QFileInfo::exists(QStr(Server.HomeFile("www/dir"))));
    EXPECT_TRUE(Logged("COMMAND:> RNFR dir")) << Log();
    EXPECT_TRUE(Logged("COMMAND:> RNTO new dir")) << Log();
    ASSERT_NE(Explorer->Row("new dir"), nullptr);
    // The row still leads into the folder under its new name.
    EXPECT_EQ(TFTPListingRow::Of(Explorer->Row("new dir")).FileName, "new dir");

    // The Rename command of the menu and tool bar, on the folder and on a link.
    const std::pair<std::string, std::string> renames[] = {{"new dir", "third dir"}, {"link.php", "moved.php"}};
    for (const auto& [from, to] : renames) {
        QTest::mouseClick(Explorer->RemoteView->viewport(), Qt::LeftButton, Qt::NoModifier,
                          Explorer->RemoteView->visualItemRect(Explorer->Row(from)).center());
        ASSERT_TRUE(Explorer->acRename->isEnabled());
        Explorer->acRename->trigger();
        editor = RowEditor(Explorer->RemoteView);
        ASSERT_NE(editor, nullptr) << "no edit box for " << from;
        // Replaces the whole current name with the new one.
        editor->selectAll();
        QTest::keyClicks(editor, QStr(to));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(WaitFor([&] { return Explorer->Row(to) != nullptr; }, 5000)) << to;
        EXPECT_TRUE(Logged("COMMAND:> RNTO " + to)) << Log();
    }
    EXPECT_EQ(Server.ReadHome("www/third dir/inner.php"), "inner");
    // The renamed link still resolves to a.php; symLinkTarget gives the absolute path of the
    // target.
    EXPECT_EQ(QFileInfo(QStr(Server.HomeFile("www/moved.php"))).symLinkTarget(), QStr(Server.HomeFile("www/a.php")));
    EXPECT_EQ(Exceptions(), 0) << Log();
}

TEST_F(FTPExplorerTest, PermissionsStartFromTheRowsOwnEntryAndGoToEachSelectedRow)
{
    // Every decoy's listing line holds "x.php" too.
    for (const char* decoy : {"ax.php", "x.php.1", "x.php.2", "x.php.3", "x.php.bak", "old-x.php", "x.php~"}) {
        Server.WriteHome(std::string("www/") + decoy, "d");
        ::chmod(Server.HomeFile(std::string("www/") + decoy).c_str(), 0644);
    }
    Server.WriteHome("www/x.php", "x");
    ::chmod(Server.HomeFile("www/x.php").c_str(), 0700);
    Connect();

    int offered = -1;
    DialogHook = [&](QDialog& dialog) {
        auto& form = dynamic_cast<TFTPPermissionForm&>(dialog);
        offered = form.GetPermissionValue();
        // The dialog is accepted with 750, and it is this value that must reach the server.
        form.SetPermissionValue(750);
        return int(QDialog::Accepted);
    };
    Explorer->SelectRows({"x.php"});
    Explorer->CHMODExecute();
    EXPECT_EQ(offered, 700);
    EXPECT_EQ(Mode(Server.HomeFile("www/x.php")), 0750u);
    EXPECT_TRUE(Logged("COMMAND:> SITE CHMOD 750 x.php")) << Log();
    EXPECT_EQ(StdStr(Explorer->Row("x.php")->text(fcPermission)), "rwxr-x---") << "listed anew";

    // Several rows start from 644 and all change.
    DialogHook = [&](QDialog& dialog) {
        auto& form = dynamic_cast<TFTPPermissionForm&>(dialog);
        offered = form.GetPermissionValue();
        // Box 1 is owner write. Clicking it turns 644 into 444, which must reach both rows.
        form.Boxes[1]->click();
        return int(QDialog::Accepted);
    };
    Explorer->SelectRows({"x.php.1", "x.php.2"});
    Explorer->CHMODExecute();
    EXPECT_EQ(offered, 644);
    EXPECT_EQ(Mode(Server.HomeFile("www/x.php.1")), 0444u);
    EXPECT_EQ(Mode(Server.HomeFile("www/x.php.2")), 0444u);

    // Cancel sends nothing.
    DialogHook = [](QDialog&) { return int(QDialog::Rejected); };
    Explorer->SelectRows({"ax.php"});
    Explorer->CHMODExecute();
    EXPECT_EQ(Mode(Server.HomeFile("www/ax.php")), 0644u);
    EXPECT_FALSE(Logged("COMMAND:> SITE CHMOD 644 ax.php"));
}

TEST_F(FTPExplorerTest, KeepAliveRunsBetweenTransfersWithRandomCommandsAndIntervals)
{
    Server.WriteHome("www/a.php", std::string(4 * 1024 * 1024, 'a'));
    // The keep-alive timer stays off until a connection exists.
    EXPECT_FALSE(Explorer->Timer1.isActive());
    Connect();
    EXPECT_TRUE(Explorer->Timer1.isActive()) << "it starts when the first listing has ended";
    // The first interval is 60000 ms.
    EXPECT_EQ(Explorer->Timer1.interval(), 60000);

    // No keep-alive while data flows.
    bool activeDuringTransfer = false;
    auto work = Explorer->Client().OnWork;
    // Records whether the timer was running at any step of the download, then hands the step to
    // the explorer's own handler.
    Explorer->Client().OnWork = [&](TWorkMode mode, std::int64_t count) {
        activeDuringTransfer = activeDuringTransfer || Explorer->Timer1.isActive();
        work(mode, count);
    };
    Explorer->SelectRows({"a.php"});
    EXPECT_TRUE(Explorer->OpenRemoteExecute());
    EXPECT_FALSE(activeDuringTransfer);
    EXPECT_TRUE(Explorer->Timer1.isActive());

    struct Case {
        int Seconds;
        int Choice;
        const char* Logged;
    };
    for (const Case c : {Case{0, 0, "COMMAND:> LIST"}, Case{29, 1, "COMMAND:> PWD"}, Case{7, 2, "COMMAND:> REST 0"},
                         Case{13, 3, "COMMAND:> NOOP"}}) {
        // The first draw sets the delay, the second picks the command. For example, 29 gives (30 +
        // 29) * 1000 = 59000 ms and choice 1 sends PWD. EXPECT_LT checks that each draw lies below
        // the bound the explorer asks for.
        std::deque<int> draws = {c.Seconds, c.Choice};
        Explorer->Random = [&](int n) {
            const int value = draws.front();
            draws.pop_front();
            EXPECT_LT(value, n);
            return value;
        };
        Explorer->TransferLog->Clear();
        Explorer->DoNOOP();
        EXPECT_EQ(Explorer->Timer1.interval(), (30 + c.Seconds) * 1000);
        EXPECT_TRUE(Logged(c.Logged)) << Log();
        EXPECT_EQ(Exceptions(), 0) << Log();
        // A refused "REST 0" is logged as the server's answer and is no error for the user.
        EXPECT_TRUE(Explorer->Timer1.isActive());
    }

    // Disconnected, the keep-alive stops.
    Explorer->FTPConnectExecute();
    // Disconnecting stops the keep-alive.
    EXPECT_FALSE(Explorer->Timer1.isActive());
    // The timer is forced back on while disconnected. DoNOOP must then stop it again and send
    // nothing.
    Explorer->Timer1.start();
    Explorer->Random = [](int) { return 0; };
    Explorer->DoNOOP();
    EXPECT_FALSE(Explorer->Timer1.isActive());
    EXPECT_TRUE(Explorer->LogLines().empty());
}

TEST_F(FTPExplorerTest, CommandsAskBeforeReconnecting)
{
    Server.WriteHome("www/a.php", "a");
    Connect();
    Explorer->FTPConnectExecute();
    // IDNO keeps the explorer disconnected. The single question also shows that Refresh asked
    // before doing anything else.
    Answers = {IDNO};
    Explorer->RefreshExecute();
    EXPECT_EQ(Questions, std::vector<std::string>{"Connection closed.\r\nDo you want to reconnect ?"});
    EXPECT_FALSE(Explorer->Connected());
    // IDYES reconnects and lists the folder again.
    Answers = {IDYES};
    Explorer->RefreshExecute();
    EXPECT_TRUE(Explorer->Connected());
    EXPECT_EQ(Explorer->RowNames(), std::vector<std::string>{"a.php"});
}

TEST_F(FTPExplorerTest, FilterGoesWithTheListingAndEnterListsAgain)
{
    Server.WriteHome("www/a.php", "a");
    Connect(TFTPExplorerForm::dmOpen);
    Explorer->FilterEdit->setText(QStringLiteral("a.php"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The Enter key is sent straight to the filter field. The new LIST carries the filter text as
    // its argument.
    QApplication::sendEvent(Explorer->FilterEdit, &enter);
    EXPECT_TRUE(Logged("COMMAND:> LIST a.php")) << Log();
    EXPECT_EQ(Explorer->RowNames(), std::vector<std::string>{"a.php"});
    EXPECT_EQ(StdStr(Explorer->ItemsPanel->text()), "1 Items");
}

TEST_F(FTPExplorerTest, WhereLISTTakesDashAForAPathThePlainListingIsShown)
{
    struct Case {
        const char* What;
        std::vector<std::string> Options;
        const char* DashA; // "" none, "file" or "folder"
        bool TrustsDashA;
    };
    const Case cases[] = {
        {"a file named -a", {"dashpath"}, "file", false},
        {"a folder named -a", {"dashpath"}, "folder", false},
        {"nothing named -a", {"dashpath"}, "", false},
        {"a server that knows the option", {}, "file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from an empty /www, so a "-a" entry from a previous case cannot remain.
        QDir(QStr(Server.HomeFile("www"))).removeRecursively();
        Server.WriteHome("www/index.php", "<?php\n");
        Server.WriteHome("www/.htaccess", "Deny from all\n");
        if (std::string(c.DashA) == "file")
            Server.WriteHome("www/-a", "x");
        else if (std::string(c.DashA) == "folder")
            Server.WriteHome("www/-a/inner.php", "x");
        // "dashpath" starts a server that reads "-a" as a path instead of as an option.
        Server.Peer = TFtpPeer::Server(Server.Home(), c.Options);
        TFTPAccount account = ReadFTPAccount(Accounts, Account);
        account.Port = Server.Peer->Port();
        WriteFTPAccount(Accounts, Account, account);
        Connect();
        std::vector<std::string> expected;
        // The expected names include hidden entries such as .htaccess and any entry named -a, but
        // not "." or "..".
        for (const QString& name : QDir(QStr(Server.HomeFile("www"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            expected.push_back(StdStr(name));
        std::vector<std::string> shown = Explorer->RowNames();
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected) << Log();
        // What the folder showed stands for the connection: one LIST a refresh.
        Explorer->TransferLog->Clear();
        // The first listing decides whether "-a" works for this connection. A refresh then sends
        // exactly one LIST, with "-a" only for a server that takes it as an option.
        Explorer->RefreshListing();
        EXPECT_EQ(Logged("COMMAND:> LIST -a"), c.TrustsDashA) << Log();
        EXPECT_EQ(Logged("COMMAND:> LIST"), !c.TrustsDashA) << Log();
        shown = Explorer->RowNames();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected);
        Explorer->FTPConnectExecute();
    }
}

TEST_F(FTPExplorerTest, ClosingTheExplorerDuringATransferEndsIt)
{
    Server.WriteHome("www/big.bin", std::string(48 * 1024 * 1024, 'x'));
    Connect(TFTPExplorerForm::dmOpen);
    Explorer->show();
    Explorer->SelectRows({"big.bin"});
    // The form is closed as soon as RETR goes out, while the 48 MiB download is running.
    WhenSent(Explorer->Client(), "RETR", [this] { Explorer->close(); });
    EXPECT_FALSE(Explorer->OpenRemoteExecute());
    EXPECT_FALSE(Explorer->Busy());
    EXPECT_FALSE(Explorer->isVisible());
    EXPECT_TRUE(Opened.empty());
}

TEST_F(FTPExplorerTest, AccountBoxOffersEveryAccountAndTheLastSession)
{
    // Port 21 is never connected to; this account only fills the drop-down.
    const TGUID second = AddAccount("Second", 21, "p");
    Settings::FTPClient::LastSession.Write(Settings, GUIDToString(second));
    TFTPExplorerForm fresh(Accounts, Settings);
    // The last session saved in Settings selects the account when the form is built.
    EXPECT_EQ(fresh.Account(), second);
    fresh.FillAccountBox();
    // "-- None --" plus the two accounts.
    ASSERT_EQ(fresh.AccountBox->count(), 3);
    EXPECT_EQ(StdStr(fresh.AccountBox->itemText(0)), "-- None --");
    EXPECT_EQ(StdStr(fresh.AccountBox->itemText(1)), "Test site");
    EXPECT_EQ(StdStr(fresh.AccountBox->currentText()), "Second");
    // Passing true empties the box.
    fresh.FillAccountBox(true);
    EXPECT_EQ(fresh.AccountBox->count(), 0);

    // The session manager refills the drop-down when it ends with OK.
    Explorer->FillAccountBox();
    DialogHook = [&](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<TFTPManagerForm*>(&dialog), nullptr);
        AddAccount("Third", 21, "p");
        return int(QDialog::Accepted);
    };
    Explorer->SessionManagerExecute();
    // "-- None --", Test site, Second and the newly added Third.
    EXPECT_EQ(Explorer->AccountBox->count(), 4);
    EXPECT_EQ(StdStr(Explorer->AccountBox->currentText()), "-- None --");
}

// An account section that is not named by a GUID is left out and told once; a last session that
// is no GUID text stands for none instead of keeping the explorer from being made.
TEST_F(FTPExplorerTest, AccountsNotNamedByAGuidAreLeftOutAndAGarbledLastSessionIsNone)
{
    // Written straight into the file under a section name that is not a GUID.
    Accounts.WriteString("hand-made", "Name", "Old");
    Settings::FTPClient::LastSession.Write(Settings, "garbled");
    // A single IDOK is queued for the one notice about the section.
    Answers = {IDOK};
    TFTPExplorerForm fresh(Accounts, Settings);
    EXPECT_EQ(fresh.Account(), NullGUID);
    fresh.FillAccountBox();
    // The second fill must not repeat the notice; the check on Questions below expects exactly
    // one.
    fresh.FillAccountBox();
    ASSERT_EQ(fresh.AccountBox->count(), 2);
    EXPECT_EQ(StdStr(fresh.AccountBox->itemText(1)), "Test site");
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_NE(Questions[0].find("[hand-made]"), std::string::npos) << Questions[0];
    // The section is left out of the drop-down but stays untouched in the file.
    EXPECT_EQ(Accounts.ReadString("hand-made", "Name", ""), "Old");
}

} // namespace
