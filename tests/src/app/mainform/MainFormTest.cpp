// The main window's life cycle: start-up checks, the key map, settings read at start and written
// at exit, closing with unsaved documents, preview mode, and the document tab strip.

#include "src/run/ShellTestSupport.h"

#include "app/zuFolders.h"
#include "app/zuTypes.h"
#include "projects/zuCurrentProject.h"
#include "projects/zuProjects.h"

#include "Platform/files/FileNames.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QStatusBar>

namespace {

// The fixture adds nothing to ShellTest. Tests call Start() or build and create the form
// themselves when the start is meant to fail.
struct MainFormTest : ShellTest {};

} // namespace

TEST_F(MainFormTest, AMissingTemplateFolderEndsTheStartWithTheInstallationMessage)
{
    // Without the template folder, FormCreate fails; Answers holds the reply to the single message
    // box it shows.
    QDir(QString::fromStdString(Dir.File("program/template"))).removeRecursively();
    Form = std::make_unique<TMainForm>();
    Answers = {IDOK};
    EXPECT_FALSE(Form->FormCreate(ProgramFolder(), AppDataFolder(), DataHomeFolder()));
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text, "Zentu installation seems to be corrupted!\r\nYou should re-install the software");
    EXPECT_EQ(Questions[0].Caption, "Zentu");
    EXPECT_EQ(Questions[0].Flags, unsigned(MB_OK | MB_ICONERROR));
    Form.reset();
    // A failed start leaves no settings file in the user folder, even after the form is destroyed.
    EXPECT_FALSE(FileExists(UserFile("Zentupad.dat")));
}

TEST_F(MainFormTest, AUserFolderThatCannotBeMadeEndsTheStartWithErrorCode99)
{
    // A plain file stands where the user folder must be made. It is passed as the app data folder,
    // so the folder cannot be created.
    Dir.Write("blocked", "a file where the folder should go");
    Form = std::make_unique<TMainForm>();
    Answers = {IDOK};
    EXPECT_FALSE(Form->FormCreate(ProgramFolder(), Dir.File("blocked"), DataHomeFolder()));
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Unable to Continue! \r\n Error Code: 99"});
}

TEST_F(MainFormTest, TheKeyMapReplacesDefaultShortcuts)
{
    // The key map lives in the user folder, so that folder is created before the file is written.
    ForceDirectories(UserFile(""));
    TIniFileEx keymap(UserFile("keymap.dat"));
    keymap.WriteInteger("Keymap", "acSave", 16467);
    // A stored 0 leaves acClose with no shortcut at all.
    keymap.WriteInteger("Keymap", "acClose", 0);
    keymap.WriteInteger("Keymap", "acSaveAs", ShortCut(VK_F12, {}));
    Start();
    EXPECT_EQ(Form->acSave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(Form->acClose->shortcut().isEmpty());
    EXPECT_EQ(Form->acSaveAs->shortcut(), QKeySequence(Qt::Key_F12));
    // acNewFile has no entry in the key map, so its default shortcut stays.
    EXPECT_EQ(Form->acNewFile->ShortCut(), 16462) << "missing keys keep the default";
}

TEST_F(MainFormTest, WordWrapIsReadAtStartGivenToDocumentsAndWrittenAtExit)
{
    Setting("Editor", "WordWrap", "1");
    // Settings written before Start are read at start; the CGI value becomes the interpreter path.
    Setting("Environment", "CGI", "/usr/bin/php-cgi");
    Start();
    EXPECT_TRUE(Form->acWordWrap->Checked());
    EXPECT_EQ(PHPEnvironment.PHPExecutable, "/usr/bin/php-cgi");
    TCodeEditorForm* document = Open(WriteWork("a.php", ""));
    EXPECT_TRUE(document->Editor()->WordWrap());
    // Toggling word wrap applies to documents that are already open, and closing writes the new
    // value as "0".
    Form->acWordWrap->trigger();
    EXPECT_FALSE(document->Editor()->WordWrap());
    Form->close();
    EXPECT_EQ(SettingsFile->ReadString("Editor", "WordWrap", ""), "0");
}

TEST_F(MainFormTest, ClosingAsksAboutEachUnsavedDocumentAndCancelStopsTheExit)
{
    Start();
    const std::string a = WriteWork("a.php", "a");
    Open(a);
    Type("1");
    // Typing makes the document unsaved. A cancel at its save question makes close() return false,
    // and the window keeps its one document.
    Answers = {IDCANCEL};
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->Documents().size(), 1u);

    Answers = {IDYES};
    EXPECT_TRUE(Form->close());
    // The typed "1" went in at the caret, at the start of the file, so the saved text is "1a".
    EXPECT_EQ(ReadWholeFile(a), "1a");
}

TEST_F(MainFormTest, TheFilesOpenAtExitAreRecentFilesAtTheNextStart)
{
    Setting("RecentFiles", "0", "/earlier.php");
    Start();
    const std::string closed = WriteWork("closed.php", "");
    // Closing a document puts it in the recent files at once, so closed.php comes in before a and
    // b, which are added at exit.
    Close(Open(closed));
    const std::string a = WriteWork("a.php", ""), b = WriteWork("b.php", "");
    Open(a);
    Open(b);
    ASSERT_TRUE(Form->close()) << "nothing unsaved keeps the window open";
    Stop();

    // As if each had closed, the last window first: the first one ends up in front.
    Start();
    std::vector<std::string> recent;
    for (int i = 0; i < Form->RecentFileList.Count(); ++i)
        recent.push_back(Form->RecentFileList[i]);
    EXPECT_EQ(recent, (std::vector<std::string>{a, b, closed, "/earlier.php"}));
}

TEST_F(MainFormTest, RunCopiesAreDeletedAtExit)
{
    Start();
    const std::string copy = WriteWork("a~znt~.php", "copy");
    Form->RunCopyList.Add(copy);
    // A registered copy that does not exist does not stop the exit, and the real copy is deleted.
    Form->RunCopyList.Add(Work("already-gone~znt~.php"));
    EXPECT_TRUE(Form->close());
    EXPECT_FALSE(FileExists(copy));
}

TEST_F(MainFormTest, ClosingDuringAPreviewOnlyLeavesThePreview)
{
    Start();
    Open(WriteWork("a.php", ""));
    Form->SetPreviewMode(true);
    EXPECT_TRUE(Form->statusBar()->isHidden());
    EXPECT_TRUE(Form->menuBar()->isHidden());
    // The first close only leaves preview and returns false, bringing back the status and menu
    // bars; a second close exits.
    EXPECT_FALSE(Form->close());
    EXPECT_FALSE(Form->PreviewMode());
    EXPECT_FALSE(Form->statusBar()->isHidden());
    EXPECT_FALSE(Form->menuBar()->isHidden());
    EXPECT_TRUE(Form->close());
}

TEST_F(MainFormTest, DocumentTabsAreTwentyPixelsHigh)
{
    Start();
    Open(WriteWork("a.php", ""));
    Open(WriteWork("b.css", ""));
    // Events are processed so that the tab bar is laid out before its rects are measured.
    QApplication::processEvents();
    for (int i = 0; i < Form->FileTabs->TabCount(); ++i)
        EXPECT_EQ(Form->FileTabs->tabRect(i).height(), 20);
    EXPECT_EQ(Form->FileTabs->height(), 20);
}

TEST_F(MainFormTest, TabsFollowTheDocumentsInOpeningOrder)
{
    Start();
    // isVisibleTo tests visibility relative to the form, whether or not the form itself is on
    // screen.
    EXPECT_FALSE(Form->FileTabs->isVisibleTo(Form.get()));
    TCodeEditorForm* a = Open(WriteWork("a.php", ""));
    TCodeEditorForm* b = Open(WriteWork("b.css", ""));
    Open(WriteWork("c.js", ""));
    EXPECT_TRUE(Form->FileTabs->isVisibleTo(Form.get()));
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"a.php", "b.css", "c.js"}));
    EXPECT_EQ(Form->FileTabs->currentIndex(), 2);

    // Activating a document by other means selects its tab; choosing a tab activates it.
    Form->MDIArea->setActiveSubWindow(a);
    EXPECT_EQ(Form->FileTabs->currentIndex(), 0);
    Form->FileTabs->setCurrentIndex(1);
    EXPECT_EQ(Form->ActiveEditorForm(), b);

    Close(b);
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"a.php", "c.js"}));
    Form->acCloseAll->Execute();
    // Flush lets the deferred closes finish before the hidden tab bar is checked.
    Flush();
    EXPECT_FALSE(Form->FileTabs->isVisibleTo(Form.get()));
}

TEST_F(MainFormTest, AMiddleClickOnATabClosesItsDocument)
{
    Start();
    Open(WriteWork("a.php", ""));
    TCodeEditorForm* b = Open(WriteWork("b.php", "b"));
    Open(WriteWork("c.php", ""));
    Form->BringDocumentToFront(b);
    // Typing marks b as unsaved; its tab shows "b.php*".
    Type("1");
    const QPoint middleOfB = Form->FileTabs->tabRect(1).center();
    Answers = {IDCANCEL};
    // The middle click asks to save b, and the cancel keeps the tab with its star.
    QTest::mouseClick(Form->FileTabs, Qt::MiddleButton, Qt::NoModifier, middleOfB);
    Flush();
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Save changes to " + Work("b.php") + " ?"});
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"a.php", "b.php*", "c.php"}));

    // c.php is unchanged, so a middle click closes it without a question.
    QTest::mouseClick(Form->FileTabs, Qt::MiddleButton, Qt::NoModifier, Form->FileTabs->tabRect(2).center());
    Flush();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"a.php", "b.php*"}));
}

TEST_F(MainFormTest, TheMenuBarStaysStillWhileADocumentIsMaximised)
{
    Start();
    QMenuBar* bar = Form->menuBar();
    const QList<QAction*> menus = bar->actions();
    ASSERT_FALSE(menus.isEmpty());
    std::vector<QRect> before;
    for (QAction* menu : menus)
        before.push_back(bar->actionGeometry(menu));

    TCodeEditorForm* document = Open(WriteWork("a.php", ""));
    Open(WriteWork("b.php", ""));
    Form->BringDocumentToFront(document);
    Flush();
    EXPECT_TRUE(document->isMaximized());
    for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner}) {
        // A maximised document must place no window icon or buttons in the menu bar corners.
        const QWidget* put = bar->cornerWidget(corner);
        EXPECT_TRUE(!put || !put->isVisible()) << "no window icon or buttons in the menu bar";
    }
    for (int i = 0; i < menus.size(); ++i)
        EXPECT_EQ(bar->actionGeometry(menus[i]), before[size_t(i)]) << menus[i]->text().toStdString();
    EXPECT_EQ(document->widget()->geometry(), document->rect()) << "the editor fills the window";
}

TEST_F(MainFormTest, AProjectInTheProgramsOwnFolderMovesToTheUsersCopyWithItsFiles)
{
    // An earlier version kept the default project beside the program, and the user saved there.
    Dir.Write("program/project/mine.php", "<?php echo 'mine';");
    const TGUID project = CreateGUID();
    ForceDirectories(UserFile(""));
    // The stored project's local path points into the program folder, where the project's file was
    // written.
    TIniFileEx(UserFile("projects.dat")).WriteString(ProjectSection(project), "LocalPath", ProgramFolder() + "project/");
    Start();
    // After the start the project folder is the user's copy, the file has moved with it, and new
    // files are proposed there.
    EXPECT_EQ(ProjectFolder, UserProjectFolder());
    Form->CurrentProject->OpenProject(project);
    EXPECT_EQ(Form->CurrentProject->DocumentRoot(), UserProjectFolder());
    EXPECT_EQ(ReadWholeFile(UserProjectFolder() + "mine.php"), "<?php echo 'mine';");
    EXPECT_EQ(Form->ProjectLocalPath(), UserProjectFolder()) << "new files are proposed there";
}

TEST_F(MainFormTest, BroughtToFrontFromMinimisedTheWindowGetsBackTheSizeItHad)
{
    Start();
    Form->showNormal();
    Form->resize(700, 500);
    QApplication::processEvents();
    Form->showMinimized();
    QApplication::processEvents();
    // BringToFront restores the window from minimised to its earlier state: 700 by 500 when
    // normal, maximised when it was maximised.
    Form->BringToFront();
    QApplication::processEvents();
    EXPECT_FALSE(Form->isMinimized());
    EXPECT_FALSE(Form->isMaximized()) << "a normal window comes back normal";
    EXPECT_EQ(Form->size(), QSize(700, 500));

    Form->showMaximized();
    QApplication::processEvents();
    Form->showMinimized();
    QApplication::processEvents();
    Form->BringToFront();
    QApplication::processEvents();
    EXPECT_FALSE(Form->isMinimized());
    EXPECT_TRUE(Form->isMaximized()) << "a maximised one comes back maximised";
}
