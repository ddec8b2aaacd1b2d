// What a document saved over FTP leaves on the server, against real servers (pyftpdlib, and
// Debian's vsftpd, pure-ftpd and proftpd with their ASCII settings as Debian ships them, proftpd
// also listing every file with one made-up mode): files with LF,
// CR LF, mixed and lone-CR line breaks are opened, edited on one line and saved, and the
// server's file must be byte for byte what a local save of the same edit writes. The same for
// the FTP explorer's own downloads and its Save As To FTP. A save keeps the file's mode, owner,
// group, set-id bits and hard links and writes through a symbolic link; a folder that takes no
// new files still has its files saved, and a file the server will not let be written is left
// as it was, with the server's words.

#include "src/ftp/DebianFtpServer.h"
#include "src/ftp/FtpTestSupport.h"
#include "src/run/ShellTestSupport.h"

#include "ftp/zuFTPAccounts.h"
#include "ftp/zuFTPLocalCopies.h"
#include "ftp/zuFTPModule.h"
#include "ftp/explorer/zuFTPExplorerForm.h"


#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One file of each kind of line breaks; the second line is the one edited.
const std::vector<std::pair<std::string, std::string>> Files = {
    {"lf.php", "<?php\necho 1;\n\necho 2;\n"},
    {"crlf.php", "<?php\r\necho 1;\r\n\r\necho 2;\r\n"},
    {"mixed.php", "<?php\r\necho 1;\nnext\r\n\rlast"},
    {"cr.php", "<?php\recho 1;\r\recho 2;\r"},
};

enum class TServerKind { pyftpdlib, vsftpd, pureftpd, proftpd, proftpdListingOneMode };

std::string ServerName(const ::testing::TestParamInfo<TServerKind>& info)
{
    switch (info.param) {
    case TServerKind::pyftpdlib:
        return "pyftpdlib";
    case TServerKind::vsftpd:
        return "vsftpd";
    case TServerKind::pureftpd:
        return "pureftpd";
    case TServerKind::proftpd:
        return "proftpd";
    case TServerKind::proftpdListingOneMode:
        return "proftpdListingOneMode";
    }
    return {};
}

std::unique_ptr<TDebianFtpServer> MakeDebianServer(TServerKind kind)
{
    switch (kind) {
    case TServerKind::vsftpd:
        return std::make_unique<TDebianFtpServer>(TDebianFtpKind::vsftpd);
    case TServerKind::pureftpd:
        return std::make_unique<TDebianFtpServer>(TDebianFtpKind::pureftpd);
    case TServerKind::proftpd:
        return std::make_unique<TDebianFtpServer>(TDebianFtpKind::proftpd);
    case TServerKind::proftpdListingOneMode:
        // why: a listing that shows a mode the file does not have must not be written back.
        return std::make_unique<TDebianFtpServer>(TDebianFtpKind::proftpd, "0644");
    case TServerKind::pyftpdlib:
        break;
    }
    return nullptr;
}

struct FileBytesOverFtpTest : ShellTest, ::testing::WithParamInterface<TServerKind> {
    void SetUp() override
    {
        ShellTest::SetUp();
        TFTPAccount account;
        account.Name = "Test site";
        account.Host = "127.0.0.1";
        if (GetParam() == TServerKind::pyftpdlib) {
            Python.emplace();
            account.Port = Python->Peer->Port();
            account.User = "user";
            account.Pass = "secret";
        } else {
            Debian = MakeDebianServer(GetParam());
            if (!Debian->SkipReason().empty())
                GTEST_SKIP() << Debian->SkipReason();
            account.Port = Debian->Port();
            account.User = Debian->User();
            account.Pass = Debian->Password();
        }
        Start();
        Module = std::make_unique<TFTPModule>(*FTPAccountsFile, *SettingsFile);
        FTPModule = Module.get();
        Account = CreateGUID();
        WriteFTPAccount(*FTPAccountsFile, Account, account);
    }

    void TearDown() override
    {
        if (Form)
            Form->DestroyDocuments();
        FTPModule = nullptr;
        Module.reset();
        ShellTest::TearDown();
    }

    void WriteServer(const std::string& name, const std::string& bytes) const
    {
        if (Python)
            Python->WriteHome("www/" + name, bytes);
        else
            Debian->WriteFile(name, bytes);
    }
    std::string ReadServer(const std::string& name) const
    {
        return Python ? Python->ReadHome("www/" + name) : Debian->ReadFile(name);
    }
    // Where the server keeps a file of its folder.
    std::string ServerPath(const std::string& name) const
    {
        return Python ? Python->HomeFile("www/" + name) : Debian->FilePath(name);
    }
    // The names of the files the server holds in its folder, in name order.
    std::vector<std::string> ServerNames() const
    {
        if (Debian)
            return Debian->FileNames();
        std::vector<std::string> names;
        for (const QString& name : QDir(QString::fromStdString(Python->Home() + "/www")).entryList(QDir::Files | QDir::Hidden))
            names.push_back(name.toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Opens a remote file as Open From FTP does, through the module's download.
    TCodeEditorForm* OpenRemote(const std::string& remotePath)
    {
        return OpenRemoteDocument(*Module, *Form, Account, remotePath);
    }

    // The one edit of every case, typed into the active document: a word at the start of line 2.
    void EditSecondLine()
    {
        QTest::keyClick(Form->ActiveEditor(), Qt::Key_Down);
        Type("// edited ");
    }

    // What a local save of the same edit writes.
    std::string LocalSave(const std::string& name, const std::string& bytes)
    {
        const std::string path = WriteWork(name, bytes);
        Open(path);
        EditSecondLine();
        Form->acSave->trigger();
        return ReadWholeFile(path);
    }

    std::optional<TFtpServerFixture> Python;
    std::unique_ptr<TDebianFtpServer> Debian;
    std::unique_ptr<TFTPModule> Module;
    TGUID Account;
};

TEST_P(FileBytesOverFtpTest, SavedDocumentsKeepEveryByteOfTheirFile)
{
    for (const auto& [name, bytes] : Files) {
        SCOPED_TRACE(name);
        WriteServer(name, bytes);
        TCodeEditorForm* document = OpenRemote("/www/" + name);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->FileText(), bytes) << "the download gives the file's own bytes";
        EditSecondLine();
        Form->acSave->trigger();
        EXPECT_FALSE(document->Editor()->ContentModified());
        const std::string local = LocalSave("local-" + name, bytes);
        EXPECT_NE(local, bytes);
        EXPECT_EQ(ReadServer(name), local);
    }
    // Each save went through a temporary name that took the file's place: nothing else is left.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Files)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ServerNames(), names);
}

TEST_P(FileBytesOverFtpTest, ExplorerOpensAndSavesAsTheFilesOwnBytes)
{
    for (const auto& [name, bytes] : Files)
        WriteServer(name, bytes);
    Form->acFTPExplorer->trigger();
    TFTPExplorerForm* explorer = Form->FTPExplorer();
    ASSERT_NE(explorer, nullptr);
    explorer->SelectAccount(Account);
    explorer->FTPConnectExecute();
    ASSERT_TRUE(explorer->Connected());
    ASSERT_NE(explorer->Row("www"), nullptr);
    explorer->RemoteViewDblClick(explorer->Row("www"));
    for (const auto& [name, bytes] : Files) {
        SCOPED_TRACE(name);
        explorer->SelectRows({name});
        ASSERT_TRUE(explorer->OpenRemoteExecute());
        TCodeEditorForm* opened = Form->ActiveEditorForm();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->RemotePath(), "/www/" + name);
        EXPECT_EQ(opened->FileText(), bytes);

        // A local document goes up as a local save writes it.
        const std::string local = LocalSave("up-" + name, bytes);
        explorer->Document = Form->ActiveEditorForm();
        explorer->SetDialogMode(TFTPExplorerForm::dmSave);
        explorer->SetFileName("up-" + name);
        EXPECT_TRUE(explorer->SaveAsRemoteExecute()) << explorer->LogLines().back();
        explorer->Document = nullptr;
        explorer->SetDialogMode(TFTPExplorerForm::dmExplorer);
        EXPECT_EQ(ReadServer("up-" + name), local);
    }
}

TEST_P(FileBytesOverFtpTest, TheExplorerListsTheFilesWhoseNamesStartWithADot)
{
    WriteServer(".htaccess", "Deny from all\n");
    WriteServer(".user.ini", "display_errors=0\n");
    WriteServer("index.php", "<?php\n");
    Form->acFTPExplorer->trigger();
    TFTPExplorerForm* explorer = Form->FTPExplorer();
    ASSERT_NE(explorer, nullptr);
    explorer->SelectAccount(Account);
    explorer->FTPConnectExecute();
    ASSERT_TRUE(explorer->Connected());
    ASSERT_NE(explorer->Row("www"), nullptr);
    explorer->RemoteViewDblClick(explorer->Row("www"));
    EXPECT_NE(explorer->Row(".htaccess"), nullptr);
    EXPECT_NE(explorer->Row(".user.ini"), nullptr);
    EXPECT_NE(explorer->Row("index.php"), nullptr);
}

TEST_P(FileBytesOverFtpTest, ASaveKeepsTheFilesModeAndWritesThroughItsLink)
{
    const std::string bytes = "<?php\necho 1;\n";
    struct File {
        const char* Name;
        mode_t Mode;
    };
    const File files[] = {{"private.php", 0600}, {"tool.cgi", 0755}, {"real.php", 0644}};
    for (const File& file : files) {
        WriteServer(file.Name, bytes);
        ASSERT_EQ(::chmod(ServerPath(file.Name).c_str(), file.Mode), 0);
    }
    ASSERT_EQ(::symlink("real.php", ServerPath("link.php").c_str()), 0);
    // Saved through the link, the file it leads to takes the text.
    for (const auto& [saved, target] : std::vector<std::pair<std::string, std::string>>{
             {"private.php", "private.php"}, {"tool.cgi", "tool.cgi"}, {"link.php", "real.php"}}) {
        SCOPED_TRACE(saved);
        TCodeEditorForm* document = OpenRemote("/www/" + saved);
        ASSERT_NE(document, nullptr);
        EditSecondLine();
        Form->acSave->trigger();
        EXPECT_FALSE(document->Editor()->ContentModified());
        EXPECT_EQ(ReadServer(target), LocalSave("local-" + saved, bytes));
    }
    for (const File& file : files) {
        struct stat st {};
        ASSERT_EQ(::stat(ServerPath(file.Name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, file.Mode) << file.Name << " keeps its mode";
    }
    struct stat link {};
    ASSERT_EQ(::lstat(ServerPath("link.php").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link stays a link";
    EXPECT_EQ(ServerNames(), (std::vector<std::string>{"link.php", "private.php", "real.php", "tool.cgi"}));
}

TEST_P(FileBytesOverFtpTest, AFileInAFolderThatTakesNoNewFilesIsSavedIntoItself)
{
    if (Python)
        GTEST_SKIP() << "pyftpdlib serves as root here, whom every folder lets write (FTPSafeUpload has a folder that refuses)";
    const std::string bytes = "<?php\necho 1;\n";
    WriteServer("page.php", bytes);
    ASSERT_EQ(::chmod(ServerPath("").c_str(), 0555), 0);
    TCodeEditorForm* document = OpenRemote("/www/page.php");
    ASSERT_NE(document, nullptr);
    EditSecondLine();
    Form->acSave->trigger();
    EXPECT_FALSE(document->Editor()->ContentModified());
    ::chmod(ServerPath("").c_str(), 0755);
    EXPECT_EQ(ReadServer("page.php"), LocalSave("local-page.php", bytes));
    EXPECT_EQ(ServerNames(), std::vector<std::string>{"page.php"});
}

TEST_P(FileBytesOverFtpTest, ASaveKeepsTheOwnerOfAFileTheLoginMayWriteButDoesNotOwn)
{
    // The servers' login writes as the system account "daemon" (pyftpdlib as root), whose group
    // may write this file of "nobody"; only root can give a file to another user here.
    // why: getpwnam answers in one buffer for all its calls.
    const passwd* account = ::getpwnam("nobody");
    const uid_t nobody = account ? account->pw_uid : 0;
    account = ::getpwnam("daemon");
    const gid_t service = account ? account->pw_gid : 0;
    if (::geteuid() != 0 || nobody == 0 || service == 0)
        GTEST_SKIP() << "a file of another user needs root and the accounts nobody and daemon";
    const std::string bytes = "<?php\necho 1;\n";
    WriteServer("shared.php", bytes);
    const std::string path = ServerPath("shared.php");
    ASSERT_EQ(::chown(path.c_str(), nobody, service), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    TCodeEditorForm* document = OpenRemote("/www/shared.php");
    ASSERT_NE(document, nullptr);
    EditSecondLine();
    Form->acSave->trigger();
    EXPECT_FALSE(document->Editor()->ContentModified());
    EXPECT_EQ(ReadServer("shared.php"), LocalSave("local-shared.php", bytes));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, nobody) << "the file stays its owner's";
    EXPECT_EQ(after.st_gid, service);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ServerNames(), std::vector<std::string>{"shared.php"});
}

TEST_P(FileBytesOverFtpTest, ASaveKeepsAFilesSecondLinkAndItsSetIdBitsWhereTheLoginMaySetThem)
{
    const std::string bytes = "<?php\necho 1;\n";
    WriteServer("run.cgi", bytes);
    WriteServer("page.php", bytes);
    ASSERT_EQ(::chmod(ServerPath("run.cgi").c_str(), 04755), 0);
    ASSERT_EQ(::link(ServerPath("page.php").c_str(), ServerPath("alias.php").c_str()), 0);
    for (const char* name : {"run.cgi", "page.php"}) {
        SCOPED_TRACE(name);
        TCodeEditorForm* document = OpenRemote(std::string("/www/") + name);
        ASSERT_NE(document, nullptr);
        EditSecondLine();
        Form->acSave->trigger();
        EXPECT_FALSE(document->Editor()->ContentModified());
        EXPECT_EQ(ReadServer(name), LocalSave(std::string("local-") + name, bytes));
    }
    EXPECT_EQ(ReadServer("alias.php"), ReadServer("page.php")) << "both names are still one file";
    struct stat st {};
    ASSERT_EQ(::stat(ServerPath("page.php").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
    ASSERT_EQ(::stat(ServerPath("run.cgi").c_str(), &st), 0);
    // why: a writer without root's rights loses a file's set-id bits; vsftpd lets no anonymous
    // login set them back, and a listing that shows one mode for every file hides that they went.
    const bool lost = GetParam() == TServerKind::vsftpd || GetParam() == TServerKind::proftpdListingOneMode;
    EXPECT_EQ(st.st_mode & 07777, lost ? 0755u : 04755u);
    EXPECT_EQ(ServerNames(), (std::vector<std::string>{"alias.php", "page.php", "run.cgi"}));
}

TEST_P(FileBytesOverFtpTest, AFileTheServerWillNotLetBeWrittenIsRefusedAndStaysAsItWas)
{
    if (Python)
        GTEST_SKIP() << "pyftpdlib serves as root here, whom every file lets write (FTPSafeUpload has a server that refuses)";
    const std::string bytes = "<?php\necho 1;\n";
    WriteServer("page.php", bytes);
    ASSERT_EQ(::chmod(ServerPath("page.php").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(ServerPath("").c_str(), 0555), 0);
    TCodeEditorForm* document = OpenRemote("/www/page.php");
    ASSERT_NE(document, nullptr);
    EditSecondLine();
    const std::string edited = document->FileText();
    Answers = {IDOK};
    Form->acSave->trigger();
    ::chmod(ServerPath("").c_str(), 0755);
    ASSERT_EQ(Questions.size(), 1u);
    const std::string said = Questions[0].Text;
    // vsftpd and pure-ftpd answer 553, proftpd 550.
    EXPECT_NE(said.find("The server refused to store page.php (55"), std::string::npos) << said;
    EXPECT_NE(said.find("); page.php on the server is unchanged"), std::string::npos) << said;
    EXPECT_EQ(said.find("cut off"), std::string::npos) << said;
    EXPECT_TRUE(document->Editor()->ContentModified());
    EXPECT_EQ(document->FileText(), edited) << "the editor keeps the new text";
    EXPECT_EQ(ReadServer("page.php"), bytes);
    EXPECT_EQ(ServerNames(), std::vector<std::string>{"page.php"});
    EXPECT_TRUE(QDir(QString::fromStdString(FTPOldTextFolder())).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << "no copy of the old text is left";
}

INSTANTIATE_TEST_SUITE_P(Servers, FileBytesOverFtpTest,
                         ::testing::Values(TServerKind::pyftpdlib, TServerKind::vsftpd, TServerKind::pureftpd, TServerKind::proftpd,
                                           TServerKind::proftpdListingOneMode),
                         ServerName);

// Debian lets a system have only one of its two servers; at least one of them runs here.
TEST(DebianFtpServers, OneOfThemRunsHere)
{
    const TDebianFtpServer vsftpd(TDebianFtpKind::vsftpd);
    const TDebianFtpServer pureftpd(TDebianFtpKind::pureftpd);
    EXPECT_TRUE(vsftpd.SkipReason().empty() || pureftpd.SkipReason().empty())
        << vsftpd.SkipReason() << "; " << pureftpd.SkipReason();
}

// Where `make test` unpacked the other servers, they run: a broken unpack or start would
// otherwise only skip their cases.
TEST(DebianFtpServers, TheServersMakeTestUnpackedRun)
{
    const char* chosen = std::getenv("ZENTU_TEST_PEERS");
    const std::string peers = chosen && *chosen ? chosen : "/opt/zentu-test-peers";
    if (::access((peers + "/.complete").c_str(), F_OK) != 0 || ::geteuid() != 0)
        GTEST_SKIP() << "nothing unpacked in " << peers << ", or not root";
    for (const TDebianFtpKind kind : {TDebianFtpKind::pureftpd, TDebianFtpKind::proftpd}) {
        const TDebianFtpServer server(kind);
        EXPECT_EQ(server.SkipReason(), "") << TDebianFtpServer::Name(kind);
    }
}

} // namespace
