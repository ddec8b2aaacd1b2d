// The file commands of the main window: opening (once per file), templates and untitled
// numbering, recent files, Save a Copy, Save As Template, Close All and Close Other, dropped
// files, the reload of files changed by another program and the backup timer.

#include "src/run/ShellTestSupport.h"

#include "support/WaitFor.h"

#include "documents/zuTemplateForm.h"

#include "Platform/files/FileNames.h"

#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

namespace {

struct FileCommands : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
    }
    // Returns the active editor's whole text, so a document must be open.
    std::string Text() const { return Form->ActiveEditor()->GetAllText(); }
    // A file-system entry that exists, is no folder, and cannot be read, even by root.
    static int MakeSocketFile(const std::string& path)
    {
        // Binding a Unix socket leaves a socket entry at the path. The caller owns the returned
        // descriptor and closes it.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zero-initialised address keeps a terminator at the end. A path longer than sun_path
        // allows is cut short.
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        // EXPECT, not ASSERT, reports a failed bind, and the descriptor is still returned.
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        return fd;
    }
    // The next real message box is answered with `key` once it shows (the test's answering
    // hook is set aside until then); its text goes to BoxTexts, its default button to `*shown`.
    void AnswerRealBox(Qt::Key key, QMessageBox::StandardButton* shown)
    {
        // AnswerRealBox must be called before the action that shows the box. The box runs modally,
        // so the 5 ms timer fires inside its event loop and finds it as the active modal widget.
        SetAsideHook = Application()->MessageBoxHook;
        Application()->MessageBoxHook = nullptr;
        // Disconnects every connection on the timer, so a lambda from an earlier call cannot
        // answer this box.
        BoxWatch.disconnect();
        BoxWatch.setInterval(5);
        QObject::connect(&BoxWatch, &QTimer::timeout, [this, key, shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopping first makes the handler act only once. The saved hook is restored before
            // the key closes the box.
            BoxWatch.stop();
            Application()->MessageBoxHook = SetAsideHook;
            BoxTexts.push_back(box->text().toStdString());
            // `shown` may be null. A box without a default button records NoButton.
            if (shown)
                *shown = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
            QTest::keyClick(box, key);
        });
        BoxWatch.start();
    }
    QTimer BoxWatch;
    std::function<int(const TMessageBoxRequest&)> SetAsideHook;
    // Collects the text of every answered box across calls. It is never cleared.
    std::vector<std::string> BoxTexts;

    std::vector<std::string> MenuTexts(QMenu& menu) const
    {
        std::vector<std::string> texts;
        for (QAction* action : menu.actions())
            texts.push_back(action->text().toStdString());
        return texts;
    }
};

} // namespace

TEST_F(FileCommands, OpeningAMissingFileOrAFolderSaysSo)
{
    Start();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Work("missing.php"), "Document " + Work("missing.php") + " not found"},
        {Work(""), Work("") + " is a folder, not a document"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        // Questions is cleared for each case, so each case must show exactly one box.
        Questions.clear();
        // IDOK answers the warning box.
        Answers = {IDOK};
        EXPECT_EQ(Form->OpenFile(path, false, 0), nullptr);
        ASSERT_EQ(Questions.size(), 1u);
        EXPECT_EQ(Questions[0].Text, message);
        EXPECT_EQ(Questions[0].Flags, unsigned(MB_OK | MB_ICONWARNING));
    }
    EXPECT_TRUE(Form->Documents().empty());
}

TEST_F(FileCommands, AFileIsOpenOnceHoweverItIsNamed)
{
    Start();
    const std::string path = WriteWork("site/index.php", "<?php echo 1; ?>");
    TCodeEditorForm* first = Open(path);
    // A second document makes the other one active. Reopening the first path must then bring that
    // document back to the front.
    Open(WriteWork("other.php", ""));
    ASSERT_EQ(symlink(path.c_str(), Work("link.php").c_str()), 0);
    // The plain path, a path through "..", and a symlink all resolve to the same file. Each one
    // returns the first document, and no third document is opened.
    for (const std::string& name : {path, Work("site/../site/index.php"), Work("link.php")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Open(name), first);
        EXPECT_EQ(Form->ActiveEditorForm(), first);
    }
    EXPECT_EQ(Form->Documents().size(), 2u);
    // Linux file names differ by letter case: another file, another document.
    WriteWork("site/INDEX.php", "upper");
    // A name that differs only in letter case is another file, so it gets a third document.
    EXPECT_NE(Open(Work("site/INDEX.php")), first);
    EXPECT_EQ(Form->Documents().size(), 3u);
}

TEST_F(FileCommands, OpeningAModifiedOpenFileAsksBeforeReloading)
{
    Start();
    const std::string path = WriteWork("a.php", "disk");
    Open(path);
    // The typing goes in at the caret, which is at the start, so the text becomes "typed disk".
    Type("typed ");
    // IDNO keeps the typed text. IDYES reloads from disk and clears the modified flag.
    Answers = {IDNO};
    Open(path);
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Reload File and Lose Changes ?"});
    EXPECT_EQ(Text(), "typed disk");
    Answers = {IDYES};
    Open(path);
    EXPECT_EQ(Text(), "disk");
    EXPECT_FALSE(Form->ActiveEditor()->ContentModified());
    // The reload is one step that Undo takes back, unsaved changes included.
    Form->ActiveEditor()->UndoLastChange();
    EXPECT_EQ(Text(), "typed disk");
    EXPECT_TRUE(Form->ActiveEditor()->ContentModified());
}

TEST_F(FileCommands, AFileThatCannotBeReadLeavesNoDocumentAndNoTextBehind)
{
    Start();
    // The socket exists and is not a folder, so the checks for a missing file and for a folder
    // pass. The read itself then throws.
    const int socketFd = MakeSocketFile(Work("socket.php"));
    EXPECT_THROW(Form->OpenFile(Work("socket.php"), false, 0), Exception);
    // Pending events are processed before checking that no tab or document was left behind.
    Flush();
    EXPECT_TRUE(Form->Documents().empty()) << "an empty document there could be saved over the file";
    EXPECT_TRUE(TabTexts().empty());
    EXPECT_EQ(Form->DocumentCount, 0);
    EXPECT_TRUE(Form->StatusBarSimple());

    // Reloading a document whose file became unreadable keeps its text.
    const std::string path = WriteWork("a.php", "disk");
    Open(path);
    Type("typed ");
    // The file at the path is replaced by a socket, so the reload below cannot read it.
    ASSERT_TRUE(DeleteFile(path));
    const int secondFd = MakeSocketFile(path);
    Answers = {IDYES};
    // The reload is confirmed with IDYES, then throws, and the typed text stays unchanged.
    EXPECT_THROW(Form->ReloadExecute(), Exception);
    EXPECT_EQ(Text(), "typed disk");
    close(socketFd);
    close(secondFd);
}

TEST_F(FileCommands, OpenShowsTheGivenLineAndChoosesTheHighlighter)
{
    Start();
    TCodeEditorForm* document = Form->OpenFile(WriteWork("s.css", "a {}\nb {}\nc {}\n"), false, 2);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->Editor()->CaretLine(), 2);
    EXPECT_EQ(document->MarkedLine(), 2);
    EXPECT_EQ(document->Editor()->Highlighter(), reinterpret_cast<TSrcCustomHighlighter*>(Module->CSS));
    // A document opened from a file records the file's time. New documents do not.
    EXPECT_TRUE(document->HasFileTime());
    EXPECT_EQ(document->FileName(), Work("s.css"));
}

TEST_F(FileCommands, NewDocumentsFromATemplateAreNumberedUntilCloseAll)
{
    Start();
    // The hook answers the template dialog. Its captions are the template file names without
    // extension, in name order.
    Form->ModalHook = [](QDialog& dialog) {
        auto& form = dynamic_cast<TTemplateForm&>(dialog);
        EXPECT_EQ(form.Captions(), (std::vector<std::string>{"PHP Page", "Style Sheet"}));
        EXPECT_TRUE(form.SelectTemplate("PHP Page"));
        form.OpenClick();
        return int(QDialog::Accepted);
    };
    // Each new document gets the next number. The extension comes from the template's file.
    for (int i = 0; i < 3; ++i)
        Form->acNewFile->Execute();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"Untitled0.php", "Untitled1.php", "Untitled2.php"}));
    TCodeEditorForm* document = Form->ActiveEditorForm();
    // The text is the template's, exactly as stored, with CRLF line breaks. The new document has
    // no file time and starts unmodified.
    EXPECT_EQ(Text(), "<?php\r\necho 'new';\r\n?>\r\n");
    EXPECT_FALSE(document->HasFileTime());
    EXPECT_FALSE(document->Editor()->ContentModified());
    EXPECT_EQ(document->Editor()->Highlighter(), reinterpret_cast<TSrcCustomHighlighter*>(Module->PHP_HTML_XML_CSS_JS));
    // The template file itself stays unchanged.
    EXPECT_EQ(ReadWholeFile(Dir.File("program/template/PHP Page.php")), "<?php\r\necho 'new';\r\n?>\r\n");

    // Close All empties the document list, hides the tabs and resets the numbering, so the next
    // new file is Untitled0 again.
    Form->acCloseAll->Execute();
    Flush();
    EXPECT_TRUE(Form->Documents().empty());
    EXPECT_FALSE(Form->FileTabs->isVisibleTo(Form.get()));
    Form->acNewFile->Execute();
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"Untitled0.php"});
}

// A document made from a template is saved by Ctrl+S before any change: Save asks for a name as
// for any new document and writes the template's text there.
TEST_F(FileCommands, ADocumentFromATemplateIsSavedByCtrlSBeforeAnyChange)
{
    Start();
    // With true, OpenFile makes a new untitled document from the file instead of opening the file
    // itself.
    TCodeEditorForm* document = Form->OpenFile(Dir.File("program/template/PHP Page.php"), true, 0);
    ASSERT_NE(document, nullptr);
    // The window must be active for the Ctrl+S key click to reach the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    EXPECT_TRUE(Form->acSave->Enabled());
    const std::string saved = Work("first.php");
    // The answer is queued before the key click, because Save shows its dialog during the click.
    AnswerNextFileDialog(saved);
    QTest::keyClick(document->Editor(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(FileDialogs.size(), 1U) << "Save asks for a name";
    // A new document's lines take the line ending setting, LF by default.
    EXPECT_EQ(ReadWholeFile(saved), "<?php\necho 'new';\n?>\n") << "the template's text, untouched";
    EXPECT_EQ(document->FileName(), saved);
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"first.php"});
    // Saved and unchanged, Save has nothing more to do.
    EXPECT_FALSE(Form->acSave->Enabled());
}

TEST_F(FileCommands, TheTemplateListHoldsOnlyVisibleFilesOfTheTemplateFolder)
{
    // A dotfile and a file in a subfolder are left out of the list. An .html file is listed, so
    // any extension counts.
    Dir.Write("program/template/.hidden.php", "h");
    Dir.Write("program/template/sub/inner.php", "i");
    Dir.Write("program/template/A Page.html", "a");
    Start();
    TTemplateForm form;
    EXPECT_EQ(form.Captions(), (std::vector<std::string>{"A Page", "PHP Page", "Style Sheet"}));
    // "&Open" without a selection only closes the dialog.
    form.OpenClick();
    EXPECT_TRUE(Form->Documents().empty());
}

TEST_F(FileCommands, RecentFilesAreReadUpToTheFirstGapAndWrittenAsAtMostSixteen)
{
    // Recent files are read from key "0" upward and stop at the first missing key. Key 2 is
    // missing, so "/d.php" under key 3 is never read.
    Setting("RecentFiles", "0", "/a.php");
    Setting("RecentFiles", "1", "/b.php");
    Setting("RecentFiles", "3", "/d.php");
    Start();
    ASSERT_EQ(Form->RecentFileList.Count(), 2);
    EXPECT_EQ(Form->RecentFileList[1], "/b.php");

    // Twenty entries are added after the two already read. Add appends them, so index 15 is
    // /more13.php (2 + 13).
    for (int i = 0; i < 20; ++i)
        Form->RecentFileList.Add("/more" + std::to_string(i) + ".php");
    Form->SaveSettings();
    TStringList keys;
    SettingsFile->ReadSection("RecentFiles", keys);
    // Only the first sixteen entries are written, under keys "0" to "15".
    ASSERT_EQ(keys.Count(), 16);
    EXPECT_EQ(keys[0], "0");
    EXPECT_EQ(keys[15], "15");
    EXPECT_EQ(SettingsFile->ReadString("RecentFiles", "15", ""), "/more13.php");
}

TEST_F(FileCommands, TheRecentMenuIsTrimmedToMaxMRUAndOpensItsEntry)
{
    // MaxMRU in the General section limits the recent menu.
    Setting("General", "MaxMRU", "5");
    Start();
    for (int i = 0; i < 8; ++i)
        Form->RecentFileList.Add(i == 2 ? WriteWork("r&d.php", "rd") : "/r" + std::to_string(i) + ".php");
    QMenu menu;
    Form->BuildRecentMenu(menu);
    // Each entry reads "&<index> <path>". A '&' in a path is doubled, so it shows as a plain
    // character and does not mark a shortcut key.
    EXPECT_EQ(MenuTexts(menu), (std::vector<std::string>{"&0 /r0.php", "&1 /r1.php", "&2 " + Work("r&&d.php"),
                                                         "&3 /r3.php", "&4 /r4.php"}));
    // Building the menu trims the list itself to MaxMRU entries, not just the menu.
    EXPECT_EQ(Form->RecentFileList.Count(), 5) << "the others are dropped for good";

    // The third action opens r&d.php. While the file is open it is removed from the recent list,
    // and closing it puts it back at the front.
    menu.actions()[2]->trigger();
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"r&d.php"});
    EXPECT_EQ(Form->RecentFileList.IndexOf(Work("r&d.php")), -1);
    Close(Form->ActiveEditorForm());
    EXPECT_EQ(Form->RecentFileList[0], Work("r&d.php"));
}

TEST_F(FileCommands, SaveACopyWritesTheDocumentsBytesBesideItAndLeavesItAsItIs)
{
    Setting("General", "LineEnding", "0");
    Start();
    const std::string path = WriteWork("index.php", "a\nb\rc");
    TCodeEditorForm* document = Open(path);
    Type("x");
    AnswerNextFileDialog(Work("copy.php"));
    Form->acSaveCopy->Execute();
    ASSERT_EQ(FileDialogs.size(), 1u);
    // The suggested name is the base name, a dash, eight digits, a dash, four digits, then the
    // extension.
    EXPECT_TRUE(QRegularExpression("^index-\\d{8}-\\d{4}\\.php$")
                    .match(QString::fromStdString(FileDialogs[0].FileName))
                    .hasMatch())
        << FileDialogs[0].FileName;
    EXPECT_EQ(FileDialogs[0].InitialDir, Work(""));
    // The copy holds the unsaved "x" and keeps the file's own mixed line breaks: "\n" and "\r" are
    // not changed to the LineEnding setting.
    EXPECT_EQ(ReadWholeFile(Work("copy.php")), "xa\nb\rc") << "the file's own line breaks";
    EXPECT_EQ(ReadWholeFile(path), "a\nb\rc");
    // The document keeps its own name and its modified flag, and no "~" backup of the original is
    // made.
    EXPECT_EQ(document->FileName(), path);
    EXPECT_TRUE(document->Editor()->ContentModified());
    EXPECT_FALSE(FileExists(Work("index.~php")));
}

TEST_F(FileCommands, SaveAsTemplateChecksTheNameAndAsksBeforeReplacing)
{
    Start();
    Open(WriteWork("page.php", "line1\nline2"));
    std::deque<std::string> names;
    // The hook answers each name prompt from `names` in turn. When the queue is empty it returns
    // false, as a cancel.
    Form->InputBox.ExecuteHook = [&](TInputQuery& query) {
        EXPECT_EQ(query.Caption, "Save As Template");
        EXPECT_EQ(query.Prompt, "Enter a Name for this new Template:");
        if (names.empty())
            return false;
        query.Value = names.front();
        names.pop_front();
        return true;
    };

    // An empty answer asks again; a name without an extension gets ".php".
    names = {"", "Mine"};
    Form->acSaveAsTemplate->Execute();
    // Template text is written with CRLF line breaks.
    EXPECT_EQ(ReadWholeFile(Dir.File("program/template/Mine.php")), "line1\r\nline2");

    // A name containing '/' is refused with an error box, and nothing is written.
    names = {"bad/name"};
    Answers = {IDOK};
    Form->acSaveAsTemplate->Execute();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text, "bad/name is not a valid filename");
    EXPECT_EQ(Questions[0].Flags, unsigned(MB_OK | MB_ICONERROR));

    Type("new");
    names = {"Mine.php"};
    Answers = {IDNO};
    Form->acSaveAsTemplate->Execute();
    // An existing name asks before replacing. IDNO leaves the old template as it is.
    EXPECT_EQ(Questions.back().Text, "A template with this name already exists.\r\nDo you wish to overwrite it?");
    EXPECT_EQ(Questions.back().Caption, "Save As Template");
    EXPECT_EQ(ReadWholeFile(Dir.File("program/template/Mine.php")), "line1\r\nline2");
    names = {"Mine.php"};
    Answers = {IDYES};
    Form->acSaveAsTemplate->Execute();
    // "new" was typed at the start of the document, and IDYES writes the whole current text.
    EXPECT_EQ(ReadWholeFile(Dir.File("program/template/Mine.php")), "newline1\r\nline2");

    names = {};
    Form->acSaveAsTemplate->Execute(); // cancelled: nothing happens
}

TEST_F(FileCommands, CloseAllAsksForEachUnsavedDocumentAndStopsAtCancel)
{
    Start();
    const std::string a = WriteWork("a.php", "a");
    const std::string b = WriteWork("b.php", "b");
    const std::string c = WriteWork("c.php", "c");
    for (const std::string& path : {a, b, c}) {
        Open(path);
        Type("1");
    }
    // Close All sets Tag back to 0 even when it stops at Cancel.
    Form->Tag = 7;
    // From the last to the first: c is saved, b cancels, a is never asked.
    Answers = {IDYES, IDCANCEL};
    Form->acCloseAll->Execute();
    Flush();
    // The questions go from the last document to the first. IDYES saves c. IDCANCEL stops at b, so
    // a is never asked.
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{"Save changes to " + c + " ?", "Save changes to " + b + " ?"}));
    EXPECT_EQ(ReadWholeFile(c), "1c");
    // A trailing '*' on a tab marks an unsaved document.
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"a.php*", "b.php*"}));
    EXPECT_EQ(Form->Tag, 0);

    // Two IDNO answers discard b and a. The file a.php keeps its disk text.
    Answers = {IDNO, IDNO};
    Form->acCloseAll->Execute();
    Flush();
    EXPECT_TRUE(Form->Documents().empty());
    EXPECT_EQ(ReadWholeFile(a), "a");
}

TEST_F(FileCommands, CloseOtherKeepsTheActiveDocument)
{
    Start();
    Open(WriteWork("a.php", "a"));
    TCodeEditorForm* b = Open(WriteWork("b.php", "b"));
    Open(WriteWork("c.php", "c"));
    // Close Other keeps whichever document is active, here b after being brought to the front.
    Form->BringDocumentToFront(b);
    Form->acCloseOther->Execute();
    Flush();
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"b.php"});
}

TEST_F(FileCommands, DroppedFilesOpenInDropOrder)
{
    Start();
    const std::vector<std::string> dropped = {WriteWork("3.php", ""), WriteWork("1.css", ""), WriteWork("2.js", "")};
    Form->DropFiles(dropped);
    // The dropped files are waited for, up to 10000 ms, instead of being checked at once.
    ASSERT_TRUE(WaitFor([&] { return TabTexts().size() == 3; }, 10000));
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"3.php", "1.css", "2.js"}));
    // The documents open in drop order, and the last file dropped ends up active.
    EXPECT_EQ(Form->FileTabs->currentIndex(), 2);

    Answers = {IDOK};
    // A dropped folder gets the same warning as opening one.
    Form->DropFiles({Work("")});
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{Work("") + " is a folder, not a document"});
}

TEST_F(FileCommands, AFileChangedOnDiskIsReloadedAsTheSettingSays)
{
    Start();
    const std::string path = WriteWork("a.php", "old");
    TCodeEditorForm* document = Open(path);

    // Prompt (the default): No keeps the text, and the same change is not reported again.
    Touch(path, "new", 10);
    Answers = {IDNO};
    Form->ApplicationActivate();
    EXPECT_EQ(QuestionTexts(),
              std::vector<std::string>{path + " has been modified by another application.\r\nDo you want to reload this file ?"});
    EXPECT_EQ(Questions[0].Flags, unsigned(MB_YESNO | MB_ICONINFORMATION));
    EXPECT_EQ(Text(), "old");
    // The change was already reported, so a second activation with the file unchanged asks
    // nothing.
    Form->ApplicationActivate();
    EXPECT_EQ(Questions.size(), 1u);

    Touch(path, "newer", 20);
    Answers = {IDYES};
    Form->ApplicationActivate();
    EXPECT_EQ(Text(), "newer");

    // Always reload: also over unsaved changes, without a question.
    Setting("General", "Reload", "1");
    Type("mine ");
    Touch(path, "third", 30);
    Form->ApplicationActivate();
    EXPECT_EQ(Text(), "third");
    EXPECT_FALSE(document->Editor()->ContentModified());

    // Ignore.
    Setting("General", "Reload", "2");
    Touch(path, "fourth", 40);
    Form->ApplicationActivate();
    EXPECT_EQ(Text(), "third");
    // Ignore keeps the old text and asks nothing: the count is still the two earlier questions.
    EXPECT_EQ(Questions.size(), 2u);
}

TEST_F(FileCommands, AFileChangedUnderUnsavedEditsAsksSoKeepsThemOnEnterAndItsReloadCanBeUndone)
{
    Start();
    const std::string path = WriteWork("index.php", "<?php\necho 1;\n");
    TCodeEditorForm* document = Open(path);
    Type("// mine");
    const std::string edited = Text();
    // The file's LF breaks are shown as CRLF, and the typed text sits before them.
    ASSERT_EQ(edited, "// mine<?php\r\necho 1;\r\n");

    // The real question, answered with keys as a user would: Enter keeps the edits.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Touch(path, "<?php\necho 2;\n", 10);
    // Armed before the activation signal, because the box runs modally inside the emit.
    AnswerRealBox(Qt::Key_Return, &defaultButton);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_EQ(BoxTexts.size(), 1u);
    EXPECT_EQ(BoxTexts[0], path + " has been modified by another application.\r\nIts document has unsaved changes, which a "
                                  "reload replaces (Undo brings them back).\r\nDo you want to reload this file ?");
    // The default button is No, so Enter keeps the edits.
    EXPECT_EQ(defaultButton, QMessageBox::No);
    EXPECT_EQ(Text(), edited);
    EXPECT_TRUE(document->Editor()->ContentModified());

    // Yes reloads, and one Ctrl+Z brings the edits back; the history before them stays.
    Touch(path, "<?php\necho 3;\n", 20);
    // Y chooses Yes, which reloads the file.
    AnswerRealBox(Qt::Key_Y, nullptr);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_EQ(BoxTexts.size(), 2u);
    EXPECT_EQ(Text(), "<?php\r\necho 3;\r\n");
    EXPECT_FALSE(document->Editor()->ContentModified());
    // The first Ctrl+Z takes back the reload and brings the unsaved edits back. The second one
    // undoes the typing itself.
    QTest::keyClick(document->Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), edited);
    EXPECT_TRUE(document->Editor()->ContentModified());
    QTest::keyClick(document->Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "<?php\r\necho 1;\r\n");
    // Redo goes forward again to the reloaded text, which counts as saved.
    document->Editor()->RedoLastChange();
    document->Editor()->RedoLastChange();
    EXPECT_EQ(Text(), "<?php\r\necho 3;\r\n");
    EXPECT_FALSE(document->Editor()->ContentModified());

    // "Always Reload" asks nothing, and its reload over unsaved edits is undone the same way.
    Setting("General", "Reload", "1");
    Type("x");
    const std::string typed = Text();
    Touch(path, "four", 30);
    // "Always Reload" shows no box, so BoxTexts stays at two, and one Ctrl+Z still restores the
    // typed text.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(Text(), "four");
    QTest::keyClick(document->Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), typed);
    EXPECT_NE(typed.find('x'), std::string::npos);
    EXPECT_EQ(BoxTexts.size(), 2u);
}

// A reload is no jump: the caret stays on its line and the view where it was, as far as the new
// text still has them; the Reload command and the reload of a changed file alike.
TEST_F(FileCommands, AReloadKeepsTheCaretLineAndTheScrollWhereTheTextStillHasThem)
{
    // Builds `count` lines of the form "<word> <n>" followed by 150 dots and '\n'. The lines are
    // long enough to scroll sideways by 20.
    const auto lines = [](const std::string& word, int count) {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += word + " " + std::to_string(i) + " " + std::string(150, '.') + "\n";
        return text;
    };
    Setting("General", "Reload", "1");
    Start();
    const std::string path = WriteWork("long.php", lines("old", 300));
    Open(path);
    TSrcEdit* editor = Form->ActiveEditor();
    // More than five visible lines make the checks on the scroll position meaningful.
    ASSERT_GT(editor->VisibleLineCount(), 5);
    editor->SetCaretCoord(MakeBufferCoord(7, 150));
    editor->SetFirstVisibleLine(140);
    editor->SetFirstVisibleChar(20);

    Touch(path, lines("new", 300), 10);
    Form->ApplicationActivate();
    ASSERT_EQ(editor->Lines()[149], "new 150 " + std::string(150, '.'));
    EXPECT_EQ(editor->GetCaretCoord(), MakeBufferCoord(7, 150));
    EXPECT_EQ(editor->FirstVisibleRow(), 140);
    EXPECT_EQ(editor->FirstVisibleColumn(), 20);

    // The Reload command over unsaved edits.
    QTest::keyClick(editor, Qt::Key_X);
    ASSERT_TRUE(editor->ContentModified());
    Answers = {IDYES};
    Form->acReload->trigger();
    EXPECT_FALSE(editor->ContentModified());
    EXPECT_EQ(editor->GetCaretCoord(), MakeBufferCoord(8, 150)) << "after the typed character, as before the reload";
    EXPECT_EQ(editor->FirstVisibleRow(), 140);

    // A shorter text: the caret goes to its last line, the view as far down as it reaches.
    Touch(path, lines("short", 100), 20);
    Form->ApplicationActivate();
    const int last = editor->Lines().Count();
    // Trace: 100 lines, each ending in '\n', give 101 lines with an empty last one.
    ASSERT_EQ(last, 101) << "100 lines and the empty one after the last break";
    EXPECT_EQ(editor->GetCaretCoord().LineNumber, last);
    // The view scrolls as far down as the text reaches. With 30 visible lines, for example, the
    // first visible row would be 101 - 30 + 1 = 72.
    EXPECT_EQ(editor->FirstVisibleRow(), last - editor->VisibleLineCount() + 1);
}

TEST_F(FileCommands, AReloadThatFailsWhenTheProgramBecomesActiveIsReportedAndTheOthersGoOn)
{
    Setting("General", "Reload", "1");
    Start();
    const std::string unreadable = WriteWork("a.php", "old a");
    TCodeEditorForm* first = Open(unreadable);
    const std::string changed = WriteWork("b.php", "old b");
    TCodeEditorForm* second = Open(changed);
    ASSERT_TRUE(DeleteFile(unreadable));
    const int socketFd = MakeSocketFile(unreadable);
    struct utimbuf times {};
    // Moves the socket's times ten seconds ahead, so a.php counts as changed on disk and a reload
    // of it is attempted.
    times.actime = times.modtime = time(nullptr) + 10;
    ASSERT_EQ(utime(unreadable.c_str(), &times), 0);
    Touch(changed, "new b", 10);

    // The activation arrives as Qt announces it: through the signal, not through an event.
    Answers = {IDOK};
    // The failure must not escape the signal. It is reported once in an error box naming the file,
    // and b.php is still reloaded.
    EXPECT_NO_THROW(emit qApp->applicationStateChanged(Qt::ApplicationActive));
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_NE(Questions[0].Text.find(unreadable), std::string::npos) << Questions[0].Text;
    EXPECT_EQ(Questions[0].Flags, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(first->Editor()->GetAllText(), "old a");
    EXPECT_EQ(second->Editor()->GetAllText(), "new b");
    close(socketFd);
}

TEST_F(FileCommands, OwnSavesAndUnchangedFilesAreNotReportedAsChanged)
{
    Start();
    const std::string path = WriteWork("a.php", "x");
    Open(path);
    Type("1");
    // The document's own save records the new file time, so the activation that follows finds no
    // change.
    ASSERT_TRUE(Form->ActiveEditorForm()->SaveDocument(false));
    Form->ApplicationActivate(); // no question expected
    // A new document has no file time and is never checked.
    Form->OpenFile(Dir.File("program/template/PHP Page.php"), true, 0);
    Form->ApplicationActivate();
    EXPECT_TRUE(Questions.empty());
}

TEST_F(FileCommands, BackupTimerRunsAtTheStoredIntervalAndSavesWithBackups)
{
    Setting("Backup", "AutomaticSave", "1");
    Setting("Backup", "SaveInterval", "5");
    Start();
    EXPECT_TRUE(Form->BackupTimer.isActive());
    // SaveInterval is in minutes: 5 × 60000 ms = 300000 ms.
    EXPECT_EQ(Form->BackupTimer.interval(), 300000);

    const std::string path = WriteWork("a.php", "1");
    Open(path);
    Type("2");
    Form->OpenFile(Dir.File("program/template/PHP Page.php"), true, 0);
    Type("untitled");
    // The timer saves each named document and leaves a "~" backup of the old file. The untitled
    // document is skipped, so no Save dialog opens.
    Form->BackupTimerTimer(); // the untitled document is skipped: no dialog
    // Trace: "2" was typed before "1", so the file now holds "21" and the backup keeps "1".
    EXPECT_EQ(ReadWholeFile(path), "21");
    EXPECT_EQ(ReadWholeFile(Work("a.~php")), "1");
}

TEST_F(FileCommands, BackupTimerStaysOffWithoutAnInterval)
{
    Setting("Backup", "AutomaticSave", "1");
    Start();
    // AutomaticSave alone does not start the timer. It also needs a stored interval.
    EXPECT_FALSE(Form->BackupTimer.isActive());
}

TEST_F(FileCommands, OpenFileAtCursorOpensTheNameBesideTheDocument)
{
    Start();
    WriteWork("lib/util.php", "<?php // util");
    Open(WriteWork("index.php", "<?php include 'lib/util.php'; ?>"));
    Form->ActiveEditor()->SetCaretCoord(MakeBufferCoord(20, 1));
    Form->acOpenFileAtCursor->Execute();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"index.php", "util.php"}));
    EXPECT_EQ(Form->ActiveEditorForm()->FileName(), Work("lib/util.php"));

    // On a word that names no file, nothing happens.
    Form->BringDocumentToFront(Form->Documents()[0]);
    // Character 8 falls inside "include", which names no file, so no document is opened.
    Form->ActiveEditor()->SetCaretCoord(MakeBufferCoord(8, 1));
    Form->acOpenFileAtCursor->Execute();
    EXPECT_EQ(Form->Documents().size(), 2u);
}
