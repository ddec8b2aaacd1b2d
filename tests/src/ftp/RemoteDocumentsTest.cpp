// Documents of FTP accounts in the running shell, against pyftpdlib: opening (also through Open
// From FTP and the FTP explorer), saving by upload (also through Save As To FTP), reloading, what a failed upload or
// download leaves, closing a document or the program during a transfer, the backup timer, the
// run URL, and where the FTP commands sit.

#include "src/ftp/FtpTestSupport.h"
#include "src/run/ShellTestSupport.h"

#include "ftp/client/zuFTPErrors.h"
#include "ftp/zuFTPAccountForm.h"
#include "ftp/zuFTPAccounts.h"
#include "ftp/zuFTPManagerForm.h"
#include "ftp/zuFTPModule.h"
#include "ftp/zuProgressForm.h"
#include "ftp/explorer/zuFTPExplorerForm.h"
#include "ftp/explorer/zuFTPExplorerRows.h"
#include "explorers/zuProjectExplorerForm.h"
#include "projects/zuCurrentProject.h"
#include "projects/zuProjects.h"

#include "ExLib/run/lists/ExImageComboBox.h"

#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>

namespace {

// Each test gets a running shell, its own pyftpdlib server over a temporary home, a fresh
// TFTPModule, and one account ("Test site") pointing at that server's port.
struct RemoteDocumentsTest : ShellTest {
    // Downloads big.php through `explorer`, closing the program as the download starts: the close
    // cancels it, waits for it to end, and then the window goes.
    void CloseDuringADownload(TFTPExplorerForm& explorer)
    {
        explorer.SelectRows({"big.php"});
        // The close runs from the event loop once RETR has gone out, so it lands while the
        // download is in progress.
        WhenSent(explorer.Client(), "RETR", [this] { Form->close(); });
        // The cancelled download makes OpenRemoteExecute report false.
        EXPECT_FALSE(explorer.OpenRemoteExecute());
        EXPECT_TRUE(Form->isVisible()) << "the close waits for the cancelled transfer";
        // Polls for up to 50 × 20 ms, about one second, for the deferred close to finish and hide
        // the window.
        for (int i = 0; i < 50 && Form->isVisible(); ++i) {
            QApplication::processEvents();
            QTest::qWait(20);
        }
        EXPECT_FALSE(Form->isVisible());
        EXPECT_EQ(Form->Documents().size(), 0u);
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        // The shell starts before the module is built; the module is then published through the
        // FTPModule global so the shell's commands reach it.
        Start();
        Module = std::make_unique<TFTPModule>(*FTPAccountsFile, *SettingsFile);
        FTPModule = Module.get();
        Account = CreateGUID();
        TFTPAccount account;
        account.Name = "Test site";
        account.Host = "127.0.0.1";
        account.User = "user";
        account.Pass = "secret";
        // The server member is built with the fixture, before SetUp, so its port is already known
        // when the account is written.
        account.Port = Server.Peer->Port();
        WriteFTPAccount(*FTPAccountsFile, Account, account);
    }

    void TearDown() override
    {
        // Clears every OnSent hook first, since WhenSent handlers capture the fixture or documents
        // that are about to go.
        Module->FTPClient().Intercept = TFTPIntercept();
        if (Form)
            Form->DestroyDocuments();
        FTPModule = nullptr;
        Module.reset();
        ShellTest::TearDown();
    }

    // Downloads a remote file into a local copy and opens it, as Open From FTP does.
    TCodeEditorForm* OpenRemote(const std::string& remotePath)
    {
        return OpenRemoteDocument(*Module, *Form, Account, remotePath);
    }

    // Opens a project on the test's account at "/" and connects its explorer's remote view;
    // nullptr when the main window has no project explorer.
    TProjectExplorerForm* ConnectAProjectsRemoteView()
    {
        const TGUID project = CreateGUID();
        // The project names the test's account by GUID and its remote root "/"; both go into the
        // projects file before OpenProject reads it.
        WriteProjectString(*ProjectsFile, project, ProjectKeys::FTPAccount, GUIDToString(Account));
        WriteProjectString(*ProjectsFile, project, ProjectKeys::RemotePath, "/");
        Form->CurrentProject->OpenProject(project);
        TProjectExplorerForm* explorer = Form->ProjectExplorerForm();
        // Connecting happens only when there is an explorer; callers assert or skip on nullptr.
        if (explorer)
            explorer->FTPConnectExecute();
        return explorer;
    }

    // The editor's text, its lines joined by CR LF.
    static std::string Text(TCodeEditorForm* document) { return document->Editor()->GetAllText(); }

    TFtpServerFixture Server;
    std::unique_ptr<TFTPModule> Module;
    // A fresh GUID per test, so account settings never carry over from another test.
    TGUID Account;
};

TEST_F(RemoteDocumentsTest, RemoteFileOpensAsADocumentOfItsAccount)
{
    Server.WriteHome("www/index.php", "<?php\r\necho 'hi';\r\n");
    TCodeEditorForm* document = OpenRemote("/www/index.php");
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsRemote());
    EXPECT_EQ(document->AccountID(), Account);
    EXPECT_EQ(document->RemotePath(), "/www/index.php");
    EXPECT_EQ(document->FileName(), "index.php");
    // The title is the account's host in braces followed by the remote path.
    EXPECT_EQ(StdStr(document->windowTitle()), "{127.0.0.1}/www/index.php");
    EXPECT_EQ(Text(document), "<?php\r\necho 'hi';\r\n");
    EXPECT_FALSE(document->Editor()->ContentModified());
    // A remote document has no local file time to watch.
    EXPECT_FALSE(document->HasFileTime());

    // The same file again shows the same document; after changes it asks first.
    EXPECT_EQ(OpenRemote("/www/index.php"), document);
    Type("// edit");
    Server.WriteHome("www/index.php", "<?php echo 'new';");
    // Answers is consumed in order, one entry per question: No keeps the edit, and the later Yes
    // replaces it with the server's new text.
    Answers.push_back(IDNO);
    EXPECT_EQ(OpenRemote("/www/index.php"), document);
    EXPECT_NE(Text(document).find("// edit"), std::string::npos);
    Answers.push_back(IDYES);
    OpenRemote("/www/index.php");
    EXPECT_EQ(Text(document), "<?php echo 'new';");
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{"Reload File and Lose Changes ?", "Reload File and Lose Changes ?"}));
    // Another letter case is another file on the server.
    Server.WriteHome("www/INDEX.php", "upper");
    // "/www/INDEX.php" differs from "/www/index.php" only in case, yet yields a second document.
    TCodeEditorForm* other = OpenRemote("/www/INDEX.php");
    EXPECT_NE(other, document);
    EXPECT_EQ(Form->Documents().size(), 2u);
}

TEST_F(RemoteDocumentsTest, SaveUploadsTheFilesOwnLineBreaksAndCountsAsSaved)
{
    // Even with the LineEnding setting at "1", the upload keeps each line's own break: CR LF, LF
    // and CR come back exactly as they were.
    Setting("General", "LineEnding", "1");
    Server.WriteHome("www/a.php", "one\r\nlf\ncr\rend\n");
    TCodeEditorForm* document = OpenRemote("/www/a.php");
    Type("two ");
    ASSERT_TRUE(document->Editor()->ContentModified());
    EXPECT_EQ(StdStr(document->windowTitle()), "{127.0.0.1}/www/a.php*");
    Form->acSave->trigger();
    EXPECT_EQ(Server.ReadHome("www/a.php"), "two one\r\nlf\ncr\rend\n") << "only the edited line changed";
    EXPECT_FALSE(document->Editor()->ContentModified());
    EXPECT_EQ(StdStr(document->windowTitle()), "{127.0.0.1}/www/a.php");
    EXPECT_TRUE(document->IsRemote());
}

TEST_F(RemoteDocumentsTest, AnEightBitRemoteFileShowsItsLettersAndIsUploadedInItsEncoding)
{
    // These bytes are not valid UTF-8, so the editor must read the file in an eight-bit encoding.
    const std::string original = "<?php echo 'caf\xE9 \x80';\r\n";
    Server.WriteHome("www/l.php", original);
    TCodeEditorForm* document = OpenRemote("/www/l.php");
    ASSERT_NE(document, nullptr);
    // The editor holds the text as UTF-8, so each eight-bit byte shows as a multi-byte sequence,
    // while the CR LF stays.
    EXPECT_EQ(Text(document), "<?php echo 'caf\xC3\xA9 \xE2\x82\xAC';\r\n");
    document->Editor()->SetCaretCoord(MakeBufferCoord(1, 1));
    Type("\xC3\xBC ");
    Form->acSave->trigger();
    EXPECT_EQ(Server.ReadHome("www/l.php"), "\xFC " + original);
    EXPECT_FALSE(document->Editor()->ContentModified());

    // A character the file cannot hold goes nowhere, and the document stays modified.
    Type("\xE2\x82\xB9");
    Answers.push_back(IDOK);
    Form->acSave->trigger();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_TRUE(Questions[0].Text.starts_with("Cannot save \"{127.0.0.1}/www/l.php\". The character \"\xE2\x82\xB9\""))
        << Questions[0].Text;
    EXPECT_EQ(Server.ReadHome("www/l.php"), "\xFC " + original);
    EXPECT_TRUE(document->Editor()->ContentModified());
}

TEST_F(RemoteDocumentsTest, FailedUploadKeepsTheDocumentModified)
{
    Server.WriteHome("www/a.php", "original\n");
    TCodeEditorForm* document = OpenRemote("/www/a.php");
    Type("changed ");
    // With the server gone, the upload cannot connect and SaveDocument throws ENetFTPError.
    Server.Peer->Kill();
    EXPECT_THROW(document->SaveDocument(false), ENetFTPError);
    EXPECT_TRUE(document->Editor()->ContentModified());
    EXPECT_EQ(Text(document), "changed original\r\n");
    // Closing: Yes tries the upload, which fails; the window stays with its text.
    Answers = {IDYES, IDOK};
    // Close returns false because the failed upload keeps the window open.
    EXPECT_FALSE(Close(document));
    ASSERT_EQ(Questions.size(), 2u);
    EXPECT_EQ(Questions[0].Text, "Save changes to /www/a.php ?");
    EXPECT_EQ(Questions[1].Text.rfind("Unable to upload /www/a.php: ", 0), 0u) << Questions[1].Text;
    EXPECT_EQ(Form->Documents().size(), 1u);
    EXPECT_TRUE(document->Editor()->ContentModified());
}

TEST_F(RemoteDocumentsTest, ASaveThatFillsTheServersDiskLeavesTheSitesCopyWholeAndTheDocumentModified)
{
    // Assigning the new peer destroys, and so kills, the fixture's first server. The account is
    // then rewritten with the new port.
    Server.Peer = TFtpPeer::FullDiskServer(Server.Home(), 512 * 1024);
    TFTPAccount account = ReadFTPAccount(*FTPAccountsFile, Account);
    account.Port = Server.Peer->Port();
    WriteFTPAccount(*FTPAccountsFile, Account, account);
    // Builds a file of exactly 524298 bytes ending in CR LF: the loop overshoots, resize cuts to
    // 524296, and "\r\n" is appended. That is 10 bytes more than the 524288 bytes of room, so
    // uploading the edited, longer text cannot finish.
    std::string old = "<?php\r\n";
    while (old.size() < 524298)
        old += "echo 'a line of the page';\r\n";
    old.resize(524298 - 2);
    old += "\r\n";
    Server.WriteHome("www/page.php", old);
    TCodeEditorForm* document = OpenRemote("/www/page.php");
    ASSERT_NE(document, nullptr);
    Type("// edited ");
    EXPECT_THROW(document->SaveDocument(false), ENetFTPError);
    EXPECT_TRUE(Server.ReadHome("www/page.php") == old) << "the site still serves the whole old file";
    // Hidden files are listed too, so any leftover from the failed upload would show beside
    // page.php.
    EXPECT_EQ(QDir(QString::fromStdString(Server.Home() + "/www")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("page.php")})
        << "no temporary file is left";
    EXPECT_TRUE(document->Editor()->ContentModified());
}

TEST_F(RemoteDocumentsTest, ReloadReplacesTheTextOnlyAfterACompleteDownload)
{
    Server.WriteHome("www/a.php", "first\n");
    TCodeEditorForm* document = OpenRemote("/www/a.php");
    Type("mine ");
    Server.WriteHome("www/a.php", "second\n");
    Answers.push_back(IDYES);
    // Yes answers the question about losing the typed "mine ".
    Form->ReloadExecute();
    // The editor shows the LF file with CR LF, as Text joins lines.
    EXPECT_EQ(Text(document), "second\r\n");
    EXPECT_FALSE(document->Editor()->ContentModified());

    // why: a reload leaves the caret where it was; the edit goes to the start as before.
    QTest::keyClick(document->Editor(), Qt::Key_Home, Qt::ControlModifier);
    Type("kept ");
    // With the server killed, the reload cannot download. The text and the modified state must
    // stay as they were before the reload.
    Server.Peer->Kill();
    Answers.push_back(IDYES);
    EXPECT_THROW(Form->ReloadExecute(), ENetFTPError);
    EXPECT_EQ(Text(document), "kept second\r\n");
    EXPECT_TRUE(document->Editor()->ContentModified());
}

TEST_F(RemoteDocumentsTest, ReloadBrokenInTheMiddleKeepsTheText)
{
    Server.WriteHome("www/a.php", "small\n");
    TCodeEditorForm* document = OpenRemote("/www/a.php");
    Type("mine ");
    // 32 MiB keeps RETR in progress long enough for the kill to cut it off partway.
    Server.WriteHome("www/a.php", std::string(32 * 1024 * 1024, 'x'));
    WhenSent(Module->FTPClient(), "RETR", [this] { Server.Peer->Kill(); });
    Answers.push_back(IDYES);
    // A download cut off partway must not replace the text, even though Yes allowed the reload.
    EXPECT_THROW(Form->ReloadExecute(), ENetFTPError);
    EXPECT_EQ(Text(document), "mine small\r\n");
}

TEST_F(RemoteDocumentsTest, OpenFromFtpChoosesDownloadsAndOpens)
{
    Server.WriteHome("www/site/page.php", "<?php echo 'page';\n");
    Server.WriteHome("www/zeta.txt", "z");
    int shown = 0;
    // The hook stands in for the modal run of the dialog, and its return value is the dialog's
    // result.
    Form->ModalHook = [&](QDialog& dialog) {
        ++shown;
        auto& explorer = dynamic_cast<TFTPExplorerForm&>(dialog);
        EXPECT_EQ(explorer.DialogMode(), TFTPExplorerForm::dmOpen);
        EXPECT_TRUE(explorer.FileNameEdit->isReadOnly());
        EXPECT_EQ(StdStr(explorer.ActionButton->text()), "&Open");
        explorer.SelectAccount(Account);
        explorer.FTPConnectExecute();
        EXPECT_TRUE(explorer.Connected());
        // A fresh connection lists the server's root, where only www exists.
        EXPECT_EQ(explorer.RowNames(), std::vector<std::string>{"www"});
        explorer.RemoteViewDblClick(explorer.Row("www"));
        EXPECT_EQ(explorer.CurrentFolder(), "/www");
        EXPECT_EQ(explorer.RowNames(), (std::vector<std::string>{"site", "zeta.txt"}));
        explorer.RemoteViewDblClick(explorer.Row("site"));
        explorer.SelectRows({"page.php"});
        explorer.ActionButton->click();
        const std::vector<std::string> log = explorer.LogLines();
        // The password line is logged masked, and no log line contains the password itself.
        EXPECT_NE(std::find(log.begin(), log.end(), "COMMAND:> PASS *"), log.end());
        for (const std::string& line : log)
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        return explorer.result();
    };
    Form->acOpenRemote->trigger();
    EXPECT_EQ(shown, 1);
    TCodeEditorForm* document = Form->ActiveEditorForm();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->RemotePath(), "/www/site/page.php");
    EXPECT_EQ(document->AccountID(), Account);
    EXPECT_EQ(Text(document), "<?php echo 'page';\r\n");
    EXPECT_FALSE(document->Editor()->ContentModified());
}

TEST_F(RemoteDocumentsTest, CancelledOpenFromFtpOpensNothingAndSaysNothing)
{
    Server.WriteHome("big.php", std::string(32 * 1024 * 1024, 'x'));
    bool accepted = true;
    Form->ModalHook = [&](QDialog& dialog) {
        auto& explorer = dynamic_cast<TFTPExplorerForm&>(dialog);
        explorer.SelectAccount(Account);
        explorer.FTPConnectExecute();
        explorer.SelectRows({"big.php"});
        // The click runs from the event loop once RETR is sent, cancelling the download through
        // the global ProgressForm.
        WhenSent(explorer.Client(), "RETR", [] { ProgressForm->CancelButton->click(); });
        explorer.ActionButton->click();
        // The dialog stays open, its log telling what happened.
        accepted = explorer.result() == QDialog::Accepted;
        EXPECT_NE(explorer.LogLines().back().find("EXCEPTION:> "), std::string::npos);
        // Rejecting closes the dialog the way the user's Cancel would.
        return int(QDialog::Rejected);
    };
    Form->acOpenRemote->trigger();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(Form->Documents().size(), 0u);
    // A cancel by the user raises no message box.
    EXPECT_TRUE(Questions.empty());
}

TEST_F(RemoteDocumentsTest, SaveAsToFtpUploadsAndBindsTheDocument)
{
    Server.WriteHome("www/taken.php", "old");
    // A local file whose name matches one already on the server.
    TCodeEditorForm* local = Open(WriteWork("taken.php", "<?php echo 'local';\r\n"));
    std::string offered;
    std::vector<bool> accepted;
    Form->ModalHook = [&](QDialog& dialog) {
        auto& explorer = dynamic_cast<TFTPExplorerForm&>(dialog);
        EXPECT_EQ(explorer.DialogMode(), TFTPExplorerForm::dmSave);
        EXPECT_FALSE(explorer.FileNameEdit->isReadOnly());
        offered = explorer.FileName();
        explorer.SelectAccount(Account);
        explorer.FTPConnectExecute();
        explorer.RemoteViewDblClick(explorer.Row("www"));
        // An invalid name is refused; an existing file is replaced only after a Yes.
        for (const char* name : {"a/b.php", "taken.php", "taken.php"}) {
            explorer.SetFileName(name);
            explorer.ActionButton->click();
            accepted.push_back(explorer.result() == QDialog::Accepted);
        }
        return explorer.result();
    };
    // OK dismisses the invalid-name message, No declines the first overwrite, and Yes allows the
    // second.
    Answers = {IDOK, IDNO, IDYES};
    Form->acSaveAsRemote->trigger();
    EXPECT_EQ(offered, "taken.php");
    EXPECT_EQ(accepted, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{"a/b.php is not a valid filename",
                                                         "A file named taken.php already exists.\r\nDo you wish to overwrite it?",
                                                         "A file named taken.php already exists.\r\nDo you wish to overwrite it?"}));
    EXPECT_EQ(Server.ReadHome("www/taken.php"), "<?php echo 'local';\r\n") << "as a local save writes it";
    EXPECT_TRUE(local->IsRemote());
    EXPECT_EQ(local->AccountID(), Account);
    EXPECT_EQ(local->RemotePath(), "/www/taken.php");
    EXPECT_FALSE(local->Editor()->ContentModified());
    EXPECT_EQ(StdStr(local->windowTitle()), "{127.0.0.1}/www/taken.php");
    // Saved as a local file again, it is local from then on.
    Type("x");
    // The file dialog's answer is queued before SaveDocumentAs opens it.
    AnswerNextFileDialog(Work("again.php"));
    local->SaveDocumentAs();
    EXPECT_FALSE(local->IsRemote());
    EXPECT_EQ(StdStr(local->windowTitle()), Work("again.php"));
}

// Choosing a session in either dialog selects it and connects to nothing; Connect then connects to
// the chosen one and lists its folder.
TEST_F(RemoteDocumentsTest, ChoosingASessionInEitherDialogSelectsItAndConnectConnectsToIt)
{
    QDir().mkpath(QString::fromStdString(Server.HomeFile("www")));
    TCodeEditorForm* local = Open(WriteWork("page.php", "<?php echo 'local';\r\n"));
    struct Case {
        QAction* Command;
        const char* What;
    };
    // The same hook runs once for each command; both must give the identical sequence checked
    // below.
    for (const Case& c : {Case{Form->acOpenRemote, "Open From FTP"}, Case{Form->acSaveAsRemote, "Save As To FTP"}}) {
        std::vector<std::string> seen;
        Form->ModalHook = [&](QDialog& dialog) {
            auto& explorer = dynamic_cast<TFTPExplorerForm&>(dialog);
            explorer.show();
            QApplication::processEvents();
            // The user picks the session with the keyboard: "-- None --" first, then the site.
            explorer.AccountBox->setFocus();
            QTest::keyClick(explorer.AccountBox, Qt::Key_Home);
            // Home picks "-- None --", so nothing is connected yet.
            seen.push_back(explorer.Connected() ? "connected" : "not connected");
            QTest::keyClick(explorer.AccountBox, Qt::Key_Down);
            seen.push_back(StdStr(explorer.AccountBox->currentText()));
            // Moving to the site only selects it; the dialog still has no connection.
            seen.push_back(explorer.Connected() ? "connected" : "not connected");
            explorer.FTPConnectExecute();
            seen.push_back(explorer.Connected() ? "connected" : "not connected");
            for (const std::string& row : explorer.RowNames())
                seen.push_back(row);
            for (const std::string& line : explorer.LogLines())
                EXPECT_FALSE(line.starts_with("COMMAND:> STOR")) << c.What << ": choosing stores nothing";
            if (explorer.DialogMode() == TFTPExplorerForm::dmSave) {
                // The folder is chosen before the file goes.
                explorer.RemoteViewDblClick(explorer.Row("www"));
                explorer.ActionButton->click();
            }
            explorer.FTPConnectExecute();
            explorer.hide();
            return explorer.result();
        };
        c.Command->trigger();
        EXPECT_EQ(seen, (std::vector<std::string>{"not connected", "Test site", "not connected", "connected", "www"}))
            << c.What;
    }
    EXPECT_EQ(Server.ReadHome("www/page.php"), "<?php echo 'local';\r\n");
    EXPECT_EQ(local->RemotePath(), "/www/page.php");
}

TEST_F(RemoteDocumentsTest, FailedSaveAsToFtpKeepsTheDialogOpenAndTheDocumentModified)
{
    const std::string path = WriteWork("page.php", "text");
    TCodeEditorForm* local = Open(path);
    Type("new ");
    bool accepted = true;
    Form->ModalHook = [&](QDialog& dialog) {
        auto& explorer = dynamic_cast<TFTPExplorerForm&>(dialog);
        explorer.SelectAccount(Account);
        explorer.FTPConnectExecute();
        // The kill runs once STOR is sent, so the upload fails partway through.
        WhenSent(explorer.Client(), "STOR", [this] { Server.Peer->Kill(); });
        explorer.ActionButton->click();
        accepted = explorer.result() == QDialog::Accepted;
        // The dialog stays open and its last log line reports the exception.
        EXPECT_NE(explorer.LogLines().back().find("EXCEPTION:> "), std::string::npos);
        return int(QDialog::Rejected);
    };
    Form->acSaveAsRemote->trigger();
    EXPECT_FALSE(accepted);
    // The document keeps its local path and its edits when Save As To FTP fails.
    EXPECT_FALSE(local->IsRemote());
    EXPECT_EQ(local->FileName(), path);
    EXPECT_TRUE(local->Editor()->ContentModified());
}

TEST_F(RemoteDocumentsTest, ExplorerOpensARemoteFileThatIsEditedSavedRenamedAndDeleted)
{
    Server.WriteHome("www/index.php", "<?php\necho 'v1';\n");
    Form->acFTPExplorer->trigger();
    TFTPExplorerForm* explorer = Form->FTPExplorer();
    ASSERT_NE(explorer, nullptr);
    EXPECT_TRUE(explorer->isVisible());
    EXPECT_FALSE(explorer->isModal());
    EXPECT_EQ(explorer->DialogMode(), TFTPExplorerForm::dmExplorer);
    // As a tool window, the explorer hides the panel with the file name box and the action button.
    EXPECT_FALSE(explorer->BottomPanel->isVisible());
    explorer->SelectAccount(Account);
    explorer->FTPConnectExecute();
    explorer->RemoteViewDblClick(explorer->Row("www"));
    explorer->SelectRows({"index.php"});
    // A double click on a file row opens it as a document.
    explorer->RemoteViewDblClick(explorer->Row("index.php"));
    TCodeEditorForm* document = Form->ActiveEditorForm();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->RemotePath(), "/www/index.php");
    Type("// edited ");
    Form->acSave->trigger();
    EXPECT_EQ(Server.ReadHome("www/index.php"), "// edited <?php\necho 'v1';\n");

    // The refresh makes the listing show the saved file again before the rename.
    explorer->RefreshExecute();
    // Editing a row's name renames the file on the server, as the file's contents under the new
    // name show.
    explorer->Row("index.php")->setText(0, QStringLiteral("home.php"));
    EXPECT_EQ(Server.ReadHome("www/home.php"), "// edited <?php\necho 'v1';\n");
    explorer->SelectRows({"home.php"});
    // Yes answers the delete confirmation.
    Answers = {IDYES};
    explorer->DeleteExecute();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Server.HomeFile("www/home.php"))));
    EXPECT_TRUE(explorer->RowNames().empty());
    // Open From FTP while the tool window is up: the same window, still connected, as the dialog.
    bool asDialog = false;
    Form->ModalHook = [&](QDialog& dialog) {
        asDialog = &dialog == explorer && explorer->DialogMode() == TFTPExplorerForm::dmOpen && explorer->Connected() &&
                   !explorer->isVisible();
        return int(QDialog::Rejected);
    };
    Form->acOpenRemote->trigger();
    EXPECT_TRUE(asDialog);
    // Showing the explorer as a tool window again hides the bottom panel that dialog use showed.
    Form->acFTPExplorer->trigger();
    EXPECT_TRUE(explorer->BottomPanel->isHidden());
    explorer->close();
    EXPECT_FALSE(explorer->isVisible());
    EXPECT_TRUE(explorer->Connected()) << "the hidden explorer keeps its connection for next time";
}

TEST_F(RemoteDocumentsTest, TheBinaryFileWarningOfADownloadIsNotBehindTheProgressWindow)
{
    // The 10-byte header holds embedded zero bytes, so the string is built with an explicit
    // length; 64 KiB of zeros follow.
    const std::string binary = std::string("GIF89a\0\0\x01\0", 10) + std::string(64 * 1024, '\0');
    Server.WriteHome("www/a.gif", binary);
    Server.WriteHome("www/b.gif", binary);
    Form->acFTPExplorer->trigger();
    TFTPExplorerForm* explorer = Form->FTPExplorer();
    ASSERT_NE(explorer, nullptr);
    explorer->SelectAccount(Account);
    explorer->FTPConnectExecute();
    explorer->RemoteViewDblClick(explorer->Row("www"));
    explorer->SelectRows({"a.gif", "b.gif"});
    // What stood in front of each warning, and whether the next download showed its progress.
    std::vector<std::string> inFront;
    std::vector<bool> progressDuringDownload;
    // The previous hooks are kept and called from the new ones, so the shell still answers
    // messages and the explorer still logs.
    const auto shellHook = Application()->MessageBoxHook;
    Application()->MessageBoxHook = [&](const TMessageBoxRequest& request) {
        inFront.push_back(ProgressForm && ProgressForm->isVisible() ? "progress window" : "nothing");
        return shellHook(request);
    };
    const auto logSent = explorer->Client().Intercept.OnSent;
    explorer->Client().Intercept.OnSent = [&](const std::string& line) {
        logSent(line);
        // Records, at each RETR, whether the progress window is visible.
        if (line.starts_with("RETR"))
            progressDuringDownload.push_back(ProgressForm && ProgressForm->isVisible());
    };
    Answers = {IDOK, IDOK};
    EXPECT_TRUE(explorer->OpenRemoteExecute());
    Application()->MessageBoxHook = shellHook;
    explorer->Client().Intercept.OnSent = logSent;
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{"/www/a.gif seems to be a binary file.\r\nEditing it as text may damage it.",
                                                         "/www/b.gif seems to be a binary file.\r\nEditing it as text may damage it."}));
    // No warning is covered by the progress window, since none is visible when either warning
    // appears.
    EXPECT_EQ(inFront, (std::vector<std::string>{"nothing", "nothing"}));
    EXPECT_EQ(progressDuringDownload, (std::vector<bool>{true, true})) << "each download shows its progress";
    // The progress window is gone once both downloads end.
    EXPECT_EQ(ProgressForm, nullptr);
    EXPECT_EQ(Form->Documents().size(), 2u);
}

// Each of the keep-alive's four draws sends its command; whatever the server answers (some refuse
// "REST 0" in ASCII mode), the view stays connected.
TEST_F(RemoteDocumentsTest, TheRemoteViewKeepsItsConnectionAliveWithEachOfItsFourCommands)
{
    TProjectExplorerForm* project = ConnectAProjectsRemoteView();
    ASSERT_NE(project, nullptr);
    TFTPExplorerForm& view = *project->RemoteView;
    ASSERT_TRUE(view.Connected());
    // The log line expected for each choice, indexed by the value of the second draw.
    const char* const sent[4] = {"COMMAND:> LIST", "COMMAND:> PWD", "COMMAND:> REST 0", "COMMAND:> NOOP"};
    for (int choice = 0; choice < 4; ++choice) {
        // The stubbed Random returns 0 first and then choice. The test expects the second draw to
        // pick sent[choice].
        std::deque<int> draws = {0, choice};
        view.Random = [&](int) {
            const int value = draws.front();
            draws.pop_front();
            return value;
        };
        // Only log lines written after this count are searched, so an earlier choice's command
        // cannot satisfy a later one.
        const size_t before = view.LogLines().size();
        view.DoNOOP();
        const std::vector<std::string> log = view.LogLines();
        ASSERT_GT(log.size(), before) << "choice " << choice;
        EXPECT_NE(std::find(log.begin() + std::ptrdiff_t(before), log.end(), sent[choice]), log.end())
            << "choice " << choice;
        EXPECT_TRUE(view.Connected());
        // The keep-alive timer must still run after each draw.
        EXPECT_TRUE(view.Timer1.isActive());
    }
}

// A remote file open as a document and renamed in the FTP explorer: the document takes the new
// path, its tab, tip and the title bar the new name, and Save uploads under it.
TEST_F(RemoteDocumentsTest, ADocumentFollowsItsRemoteFileRenamedInTheExplorer)
{
    Server.WriteHome("www/index.php", "<?php");
    Form->acFTPExplorer->trigger();
    TFTPExplorerForm* explorer = Form->FTPExplorer();
    ASSERT_NE(explorer, nullptr);
    explorer->SelectAccount(Account);
    explorer->FTPConnectExecute();
    explorer->RemoteViewDblClick(explorer->Row("www"));
    explorer->SelectRows({"index.php"});
    explorer->RemoteViewDblClick(explorer->Row("index.php"));
    TCodeEditorForm* document = Form->ActiveEditorForm();
    ASSERT_NE(document, nullptr);
    const std::string oldCaption = document->windowTitle().toStdString();

    // The rename is done as in the earlier explorer test, by editing the row's name.
    explorer->Row("index.php")->setText(0, QStringLiteral("home.php"));
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(Server.HomeFile("www/home.php"))));
    EXPECT_EQ(document->RemotePath(), "/www/home.php");
    EXPECT_EQ(document->FileName(), "home.php");
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"home.php"});
    const std::string caption = document->windowTitle().toStdString();
    EXPECT_EQ(caption, oldCaption.substr(0, oldCaption.size() - std::string("index.php").size()) + "home.php");
    EXPECT_EQ(Form->FileTabs->tabToolTip(0).toStdString(), caption);
    // The main window shows the active document's caption in brackets after the program name.
    EXPECT_EQ(Form->windowTitle().toStdString(), "Zentu - [" + caption + "]");
    Type("x");
    Form->acSave->trigger();
    EXPECT_EQ(Server.ReadHome("www/home.php"), "x<?php");
    // Saving uploads under the new name only; the old name stays gone.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Server.HomeFile("www/index.php"))));
}

// The same through the project explorer's remote view.
TEST_F(RemoteDocumentsTest, ADocumentFollowsItsRemoteFileRenamedInTheProjectsRemoteView)
{
    Server.WriteHome("www/index.php", "<?php");
    TProjectExplorerForm* project = ConnectAProjectsRemoteView();
    ASSERT_NE(project, nullptr);
    TFTPExplorerForm& view = *project->RemoteView;
    ASSERT_TRUE(view.Connected());
    view.RemoteViewDblClick(view.Row("www"));
    view.SelectRows({"index.php"});
    view.RemoteViewDblClick(view.Row("index.php"));
    TCodeEditorForm* document = Form->ActiveEditorForm();
    ASSERT_NE(document, nullptr);

    view.Row("index.php")->setText(0, QStringLiteral("home.php"));
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(Server.HomeFile("www/home.php"))));
    EXPECT_EQ(document->RemotePath(), "/www/home.php");
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"home.php"});
    Type("x");
    Form->acSave->trigger();
    EXPECT_EQ(Server.ReadHome("www/home.php"), "x<?php");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Server.HomeFile("www/index.php"))));
}

TEST_F(RemoteDocumentsTest, ClosingTheProgramDuringAnExplorerTransferCancelsItThenCloses)
{
    // 32 MiB keeps the download running when the close arrives.
    Server.WriteHome("big.php", std::string(32 * 1024 * 1024, 'x'));
    Form->acFTPExplorer->trigger();
    TFTPExplorerForm* explorer = Form->FTPExplorer();
    explorer->SelectAccount(Account);
    explorer->FTPConnectExecute();
    CloseDuringADownload(*explorer);
}

TEST_F(RemoteDocumentsTest, ClosingTheProgramDuringAProjectExplorerTransferCancelsItThenCloses)
{
    Server.WriteHome("big.php", std::string(32 * 1024 * 1024, 'x'));
    TProjectExplorerForm* explorer = ConnectAProjectsRemoteView();
    ASSERT_NE(explorer, nullptr);
    TFTPExplorerForm* remote = explorer->RemoteView;
    ASSERT_TRUE(remote->Connected());
    // The remote view's keep-alive timer is running when the close happens.
    EXPECT_TRUE(remote->Timer1.isActive()) << "the keep-alive runs";
    CloseDuringADownload(*remote);
}

// Every text of the list shows whole: each column is at least as wide as its header and its
// widest cell, by the list's own font.
void ExpectColumnsShowTheirTexts(QTreeWidget& view)
{
    // Widths are measured with the list's own font, which the cells are drawn in.
    const QFontMetrics metrics(view.font());
    ASSERT_GT(view.topLevelItemCount(), 0);
    for (int column = 0; column < view.columnCount(); ++column) {
        // Hidden columns are skipped, since nothing in them shows.
        if (view.isColumnHidden(column))
            continue;
        const int width = view.columnWidth(column);
        EXPECT_GE(width, view.header()->sectionSizeHint(column)) << "header of column " << column;
        for (int i = 0; i < view.topLevelItemCount(); ++i) {
            const QString text = view.topLevelItem(i)->text(column);
            EXPECT_GE(width, metrics.horizontalAdvance(text)) << StdStr(text);
        }
        // The cast calls through QAbstractItemView's public declaration of sizeHintForColumn; the
        // virtual call still reaches the tree view's version.
        EXPECT_GE(width, static_cast<const QAbstractItemView&>(view).sizeHintForColumn(column)) << "column " << column;
    }
}

TEST_F(RemoteDocumentsTest, SaveAsToFtpShowsTheFileNameAndEveryColumnWhole)
{
    const std::string name = "a-document-with-a-rather-long-name.php";
    // A 1234567-byte file gives the size column a long text to fit.
    Server.WriteHome("www/" + name, std::string(1234567, 'x'));
    Server.WriteHome("www/sub/x.php", "x");
    Open(WriteWork(name, "x"));
    // As the user had it: the explorer docked in its narrow tool window first.
    Form->acFTPExplorer->trigger();
    QApplication::processEvents();
    bool checked = false;
    Form->ModalHook = [&](QDialog& dialog) {
        auto& explorer = dynamic_cast<TFTPExplorerForm&>(dialog);
        explorer.SelectAccount(Account);
        explorer.FTPConnectExecute();
        explorer.RemoteViewDblClick(explorer.Row("www"));
        explorer.show();
        QApplication::processEvents();
        const QLineEdit& box = *explorer.FileNameEdit;
        EXPECT_EQ(StdStr(box.text()), name);
        const int frame = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box);
        // The text must fit inside the box's frame on both sides plus 4 more pixels.
        EXPECT_GE(box.width() - 2 * frame - 4, box.fontMetrics().horizontalAdvance(box.text()))
            << "the box is " << box.width() << " pixels wide";
        ExpectColumnsShowTheirTexts(*explorer.RemoteView);
        explorer.hide();
        checked = true;
        return int(QDialog::Rejected);
    };
    Form->acSaveAsRemote->trigger();
    EXPECT_TRUE(checked);
}

TEST_F(RemoteDocumentsTest, AClickOnAColumnHeaderResortsTheDockedExplorerAndTheProjectsRemoteView)
{
    Server.WriteHome("a.php", std::string(300, 'a'));
    Server.WriteHome("b.php", std::string(100, 'b'));
    Server.WriteHome("c.php", std::string(200, 'c'));
    // Clicks the header of `column` with the mouse; the names of the list's files in its order.
    const auto clickHeader = [](QTreeWidget& view, int column) {
        // The click lands in the middle of the column's header section, so it hits that column
        // whichever other columns are showing.
        QHeaderView& header = *view.header();
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                                 header.height() / 2));
    };
    const auto files = [](const QTreeWidget& view) {
        std::vector<std::string> names;
        for (int i = 0; i < view.topLevelItemCount(); ++i)
            if (const std::string name = StdStr(view.topLevelItem(i)->text(0)); name.ends_with(".php"))
                names.push_back(name);
        return names;
    };
    Form->acFTPExplorer->trigger();
    TFTPExplorerForm* explorer = Form->FTPExplorer();
    ASSERT_NE(explorer, nullptr);
    ASSERT_NE(explorer->window(), explorer) << "the explorer is docked in the main window";
    explorer->SelectAccount(Account);
    explorer->FTPConnectExecute();
    ASSERT_EQ(files(*explorer->RemoteView), (std::vector<std::string>{"a.php", "b.php", "c.php"}));
    clickHeader(*explorer->RemoteView, fcFilename);
    // The listing starts in name order, and a click on the name header reverses it.
    EXPECT_EQ(files(*explorer->RemoteView), (std::vector<std::string>{"c.php", "b.php", "a.php"}));
    clickHeader(*explorer->RemoteView, fcSize);
    // Sorting by size, 100 < 200 < 300, gives b, c, a.
    EXPECT_EQ(files(*explorer->RemoteView), (std::vector<std::string>{"b.php", "c.php", "a.php"}));

    TProjectExplorerForm* projectExplorer = ConnectAProjectsRemoteView();
    if (!projectExplorer)
        GTEST_SKIP() << "the main window has no project explorer";
    QTreeWidget& remote = *projectExplorer->RemoteView->RemoteView;
    ASSERT_EQ(files(remote), (std::vector<std::string>{"a.php", "b.php", "c.php"}));
    clickHeader(remote, fcFilename);
    EXPECT_EQ(files(remote), (std::vector<std::string>{"c.php", "b.php", "a.php"}));
}

TEST_F(RemoteDocumentsTest, RemoteViewShowsEveryColumnWhole)
{
    Server.WriteHome("a-file-with-a-rather-long-name.php", std::string(1234567, 'x'));
    Server.WriteHome("sub/x.php", "x");
    TProjectExplorerForm* explorer = ConnectAProjectsRemoteView();
    ASSERT_NE(explorer, nullptr);
    ASSERT_TRUE(explorer->RemoteView->Connected());
    QApplication::processEvents();
    ExpectColumnsShowTheirTexts(*explorer->RemoteView->RemoteView);
    EXPECT_EQ(StdStr(explorer->cmViewPort->currentText()), "Remote View");
    EXPECT_GE(explorer->cmViewPort->width(), explorer->cmViewPort->sizeHint().width()) << "the view switch shows its caption";
}

TEST_F(RemoteDocumentsTest, FailedSaveAsToFtpLeavesTheDocumentLocal)
{
    const std::string path = WriteWork("page.php", "text");
    TCodeEditorForm* local = Open(path);
    Type("new ");
    Server.Peer->Kill();
    // Calls the upload directly; with the server dead it throws before the document is rebound.
    EXPECT_THROW(local->UploadTo(Account, "/page.php"), ENetFTPError);
    EXPECT_FALSE(local->IsRemote());
    EXPECT_EQ(local->FileName(), path);
    EXPECT_TRUE(local->Editor()->ContentModified());
}

TEST_F(RemoteDocumentsTest, ClosingTheDocumentDuringItsUploadCancelsIt)
{
    Server.WriteHome("www/a.php", "a\n");
    TCodeEditorForm* document = OpenRemote("/www/a.php");
    Type("y");
    // Closing from the event loop once STOR is sent interrupts the upload, which then throws
    // ENetFTPAborted instead of a network error.
    WhenSent(Module->FTPClient(), "STOR", [document] { document->close(); });
    EXPECT_THROW(document->SaveDocument(false), ENetFTPAborted);
    Flush();
    // The window stays because its edit was never saved.
    ASSERT_EQ(Form->Documents().size(), 1u);
    EXPECT_TRUE(document->Editor()->ContentModified());
}

TEST_F(RemoteDocumentsTest, ClosingTheProgramDuringATransferCancelsItThenCloses)
{
    Server.WriteHome("www/a.php", "a\n");
    TCodeEditorForm* document = OpenRemote("/www/a.php");
    Type("y");
    WhenSent(Module->FTPClient(), "STOR", [this] { Form->close(); });
    EXPECT_THROW(document->SaveDocument(false), ENetFTPAborted);
    // The close is held back until the aborted transfer has finished.
    EXPECT_TRUE(Form->isVisible()) << "the close waits for the cancelled transfer";
    // Then the program closes as usual, asking about the unsaved document.
    Answers.push_back(IDNO);
    for (int i = 0; i < 50 && Form->isVisible(); ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Save changes to /www/a.php ?"});
}

TEST_F(RemoteDocumentsTest, BackupTimerUploadsRemoteDocumentsWhenAllowed)
{
    Server.WriteHome("www/a.php", "a\n");
    TCodeEditorForm* document = OpenRemote("/www/a.php");
    Type("b");
    // The timer handler is called directly instead of waiting for the timer.
    Form->BackupTimerTimer();
    EXPECT_EQ(Server.ReadHome("www/a.php"), "a\n") << "DisableAutoSaveFTP is on by default";
    Setting("Backup", "DisableAutoSaveFTP", "0");
    Form->BackupTimerTimer();
    EXPECT_EQ(Server.ReadHome("www/a.php"), "ba\n");
    // The backup upload counts as a save, so the document is no longer modified.
    EXPECT_FALSE(document->Editor()->ContentModified());
}

TEST_F(RemoteDocumentsTest, RemoteDocumentRunsOnItsRemoteSite)
{
    Server.WriteHome("public_html/x/y.php", "<?php");
    OpenRemote("/public_html/x/y.php");
    EXPECT_EQ(Form->ScriptURL(), "http://127.0.0.1/x/y.php");
}

TEST_F(RemoteDocumentsTest, CommandsSitInTheMenusAndTheAccountDialogServesProjects)
{
    std::vector<std::string> file;
    std::vector<std::string> tools;
    for (QAction* menu : Form->menuBar()->actions())
        for (QAction* entry : menu->menu()->actions())
            (menu->text() == QStringLiteral("&File") ? file : tools).push_back(StdStr(entry->text()));
    EXPECT_NE(std::find(file.begin(), file.end(), "Open From F&TP..."), file.end());
    EXPECT_NE(std::find(file.begin(), file.end(), "Save As To &FTP..."), file.end());
    EXPECT_NE(std::find(tools.begin(), tools.end(), "FTP &Accounts..."), tools.end());
    // The View menu's FTP Explorer entry carries its own key and shows the explorer.
    QAction* explorerEntry = Form->findChild<QAction*>(QStringLiteral("FTPExplorerMenuEntry"));
    ASSERT_NE(explorerEntry, nullptr);
    EXPECT_EQ(StdStr(explorerEntry->text()), "FTP Explorer");
    EXPECT_EQ(explorerEntry->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+F")));
    std::vector<std::string> view;
    for (QAction* menu : Form->menuBar()->actions())
        if (menu->text() == QStringLiteral("&View"))
            for (QAction* entry : menu->menu()->actions())
                view.push_back(StdStr(entry->text()));
    // Among the explorers, which a separator keeps apart from the output windows.
    ASSERT_GE(view.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(view.begin(), view.begin() + 5),
              (std::vector<std::string>{"Project Explorer", "File Explorer", "FTP Explorer", "Code Explorer",
                                        "Code Library"}));
    const auto output = std::find(view.begin(), view.end(), "Output");
    ASSERT_NE(output, view.end());
    // A separator's text is empty, so the entry just before Output must be blank.
    EXPECT_EQ(*(output - 1), "") << "the separator";
    explorerEntry->trigger();
    ASSERT_NE(Form->FTPExplorer(), nullptr);
    EXPECT_TRUE(Form->FTPExplorer()->isVisible());
    Form->FTPExplorer()->close();

    bool managerShown = false;
    Form->ModalHook = [&](QDialog& dialog) {
        managerShown = dynamic_cast<TFTPManagerForm*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    };
    Form->acFTPAccounts->trigger();
    EXPECT_TRUE(managerShown);

    // The project options' "..." edits an account through the same dialog.
    ASSERT_TRUE(Form->ProjectServices.EditFTPAccount);
    // A new GUID with no account yet; applying the form creates the account under it.
    const TGUID fresh = CreateGUID();
    Form->ModalHook = [](QDialog& dialog) {
        auto& form = dynamic_cast<TFTPAccountForm&>(dialog);
        for (QLineEdit* field : {form.AccName, form.AccHost, form.AccUser, form.AccPass})
            field->setText(QStringLiteral("filled"));
        // DoApply writes the filled fields to the accounts file, where the Host check below reads
        // them.
        form.DoApply();
        return form.result();
    };
    EXPECT_TRUE(Form->ProjectServices.EditFTPAccount(fresh, Form.get()));
    EXPECT_EQ(ReadFTPAccount(*FTPAccountsFile, fresh).Host, "filled");
}

} // namespace
