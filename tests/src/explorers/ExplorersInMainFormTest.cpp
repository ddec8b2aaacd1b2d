// The explorer windows inside the program: their view keys (Ctrl+Alt+F is the FTP explorer's,
// although the file explorer's command carries it), the editor's file filters in their filter
// boxes, a file of the file explorer opened as a document of the main window, and the project
// explorer following the project the main window opens.

#include "src/explorers/ExplorerTestSupport.h"
#include "src/run/ShellTestSupport.h"

#include "explorers/zuFileExplorerForm.h"
#include "explorers/zuProjectExplorerForm.h"
#include "ftp/client/zuFTPListing.h"
#include "ftp/explorer/zuFTPExplorerToolForm.h"
#include "app/zuToolWindows.h"
#include "projects/zuCurrentProject.h"
#include "projects/zuProjects.h"

#include "ShellBrowsing/Source/explorer/ExplorerViews.h"

#include "Platform/controls/FilterComboBox.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// The fixture writes files into the work folder before Start, because the program reads them, and
// the setting, while it starts.
struct ExplorersInMainForm : ShellTest {
    void StartInWork()
    {
        WriteWork("page.php", "<?php echo 'page';");
        WriteWork("notes.txt", "notes");
        // why: a first start would show the home folder.
        Setting("Application", "LastPath", Dir.File("work"));
        Start();
    }
    // The tool windows docked in the main window, as at a first start: a floating tool window
    // is a window of its own, where the main window's command keys never apply.
    void StartDockedInWork()
    {
        // The layout file is written before StartInWork so that it is in place when the program
        // starts.
        WriteDefaultDockLayout(Dir.File("program/data/docking.dat"));
        // why: a second row for Ctrl+A; the list shows the editors' files, without notes.txt.
        WriteWork("form.php", "<?php echo 'form';");
        StartInWork();
    }
    // The window in use: its contents made, as its first show makes them.
    template <class T>
    T* Window() const
    {
        // Returns the first tool window of type T, or nullptr when none matches. MakeContents
        // builds its controls so that tests can reach them before the window is ever shown.
        for (const auto& window : Form->ToolWindows)
            if (auto* found = dynamic_cast<T*>(window.get())) {
                found->MakeContents();
                return found;
            }
        return nullptr;
    }
};

} // namespace

TEST_F(ExplorersInMainForm, CtrlAltFShowsTheFTPExplorerCtrlAltLTheFileExplorerAndCtrlAltPTheProjectExplorer)
{
    StartInWork();
    TCodeEditorForm* document = Open(Work("page.php"));
    ASSERT_NE(document, nullptr);
    auto* files = Window<TFileExplorerForm>();
    auto* project = Window<TProjectExplorerForm>();
    // The FTP explorer is reached through its own accessor rather than through Window.
    TFTPExplorerToolForm* ftp = Form->FTPExplorerWindow();
    ASSERT_TRUE(files && project && ftp);
    // All three windows are closed, so each key must show its window again. Files still hidden
    // after Ctrl+Alt+F proves that the key did not run the file explorer's command.
    for (TToolWindowForm* window : {static_cast<TToolWindowForm*>(files), static_cast<TToolWindowForm*>(project),
                                    static_cast<TToolWindowForm*>(ftp)})
        window->Close();
    QTest::keyClick(document->Editor(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(ftp->isVisible());
    EXPECT_TRUE(ftp->Embedded()) << "the explorer shows inside its tool window";
    EXPECT_FALSE(files->isVisible());
    QTest::keyClick(document->Editor(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(files->isVisible());
    QTest::keyClick(document->Editor(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(project->isVisible());
    // The file explorer's command still carries Ctrl+Alt+F, yet the key showed the FTP explorer.
    EXPECT_EQ(Form->ActionList.Find("acFileExplorer")->ShortCut(), ShortCut('F', TShiftState{ssCtrl, ssAlt}));
}

TEST_F(ExplorersInMainForm, TheEditorsFileFiltersReachBothFilterBoxes)
{
    StartInWork();
    auto* files = Window<TFileExplorerForm>();
    auto* project = Window<TProjectExplorerForm>();
    ASSERT_TRUE(files && project);
    // With an empty filter, the two equality checks below would pass trivially.
    ASSERT_FALSE(Module->FileFilter().empty());
    EXPECT_EQ(files->FilterEdit->Filter(), Module->FileFilter());
    EXPECT_EQ(project->FilterEdit->Filter(), Module->FileFilter());
    EXPECT_EQ(files->FilterEdit->currentText().toStdString(), "All Supported Formats");
    // The supported formats filter hides notes.txt, leaving only page.php.
    EXPECT_EQ(ListedNames(*files->LocalListView), std::vector<std::string>{"page.php"});
}

TEST_F(ExplorersInMainForm, AFileOfTheFileExplorerOpensAsADocument)
{
    StartInWork();
    auto* files = Window<TFileExplorerForm>();
    ASSERT_NE(files, nullptr);
    TShellExplorerListview& list = *files->LocalListView;
    PLazyNode page = NodeNamed(list, "page.php");
    ASSERT_TRUE(page);
    // The window is shown so that the row has a place on screen for the double-click.
    files->show();
    DoubleClickRow(list, page);
    ASSERT_NE(Form->ActiveEditorForm(), nullptr);
    EXPECT_EQ(Form->ActiveEditorForm()->FileName(), Work("page.php"));
}

TEST_F(ExplorersInMainForm, TheProjectExplorerFollowsTheProjectTheMainWindowOpens)
{
    WriteWork("site/index.php", "<?php");
    StartInWork();
    auto* project = Window<TProjectExplorerForm>();
    ASSERT_NE(project, nullptr);
    // A new project id whose local path is written to the projects file before it is opened.
    const TGUID site = CreateGUID();
    WriteProjectString(*ProjectsFile, site, ProjectKeys::LocalPath, Work("site"));
    Form->CurrentProject->OpenProject(site);
    EXPECT_EQ(project->LocalFolder(), Work("site"));
    EXPECT_EQ(ListedNames(*project->LocalView), std::vector<std::string>{"index.php"});
}

namespace {

// Counts the runs of a command in place of its handler.
struct TCommandCounter {
    // The action is looked up by name and its OnExecute is replaced without being restored, so its
    // own handler never runs and each execution adds one to Runs.
    TCommandCounter(TMainForm& form, const char* name) : Action(form.ActionList.Find(name))
    {
        Action->OnExecute = [this](TObject*) { ++Runs; };
    }
    TAction* Action;
    int Runs = 0;
};

// Focus arrives through events, so this waits up to three seconds for the widget to become the
// focus widget. It returns false on a timeout, which callers assert.
bool GiveFocus(QWidget* widget)
{
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    return WaitUntil([widget] { return QApplication::focusWidget() == widget; }, 3000);
}

} // namespace

TEST_F(ExplorersInMainForm, AnExplorersKeysReachTheExplorerBeforeTheCommands)
{
    StartDockedInWork();
    TCodeEditorForm* document = Open(Work("page.php"));
    ASSERT_NE(document, nullptr);
    QTest::keyClick(document->Editor(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    auto* files = Window<TFileExplorerForm>();
    ASSERT_TRUE(files && files->isVisible());
    TShellExplorerListview* list = files->LocalListView;
    // The list must belong to the main window, where the commands' keys could reach it; otherwise
    // a zero count below would prove nothing.
    ASSERT_EQ(list->window(), Form.get());
    // The extra file form.php gives the list a second row, so Ctrl+A has two rows to select.
    ASSERT_EQ(ListedNames(*list), (std::vector<std::string>{"form.php", "page.php"}));
    TCommandCounter nextBookmark(*Form, "acNextBookmark");
    TCommandCounter selectAll(*Form, "acSelectAll");
    // Checks that F2 and Ctrl+A really are these commands' keys, so a zero count below means the
    // explorer took the key.
    ASSERT_EQ(nextBookmark.Action->shortcut(), QKeySequence(Qt::Key_F2));
    ASSERT_EQ(selectAll.Action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));

    ASSERT_TRUE(GiveFocus(list));
    SelectOnly(*list, NodeNamed(*list, "form.php"));
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_TRUE(list->EditorActive()) << "F2 renames in the explorer";
    EXPECT_EQ(nextBookmark.Runs, 0) << "and does not jump to a bookmark";
    // Cancelling the rename ends the inline edit; the focus is then given back to the list before
    // Ctrl+A.
    list->CancelNodeEdit();
    ASSERT_TRUE(GiveFocus(list));
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->SelectionCount(), 2u) << "Ctrl+A selects the explorer's rows";
    EXPECT_EQ(selectAll.Runs, 0) << "not the editor's text";
    TCommandCounter copy(*Form, "acCopy");
    // The clipboard is cleared so the check below sees only what Ctrl+Insert put there: two URLs
    // for the two selected files.
    QApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(copy.Runs, 0);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(copied && copied->urls().size() == 2) << "Ctrl+Insert copies the explorer's files";

    // In a document the keys are the commands'.
    ASSERT_TRUE(GiveFocus(document->Editor()));
    QTest::keyClick(document->Editor(), Qt::Key_F2);
    QTest::keyClick(document->Editor(), Qt::Key_A, Qt::ControlModifier);
    // Exactly one run each, because the same keys pressed in the explorer left the counts at zero.
    EXPECT_EQ(nextBookmark.Runs, 1);
    EXPECT_EQ(selectAll.Runs, 1);
}

TEST_F(ExplorersInMainForm, AKeyTheFocusedControlLeavesAloneStillReachesItsCommand)
{
    StartDockedInWork();
    TCodeEditorForm* document = Open(Work("page.php"));
    ASSERT_NE(document, nullptr);
    auto* files = Window<TFileExplorerForm>();
    ASSERT_NE(files, nullptr);
    QTest::keyClick(document->Editor(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    TCommandCounter nextBookmark(*Form, "acNextBookmark");
    // The filter box outside the documents has no use for F2.
    ASSERT_EQ(files->FilterEdit->window(), Form.get());
    ASSERT_TRUE(GiveFocus(files->FilterEdit));
    QTest::keyClick(files->FilterEdit, Qt::Key_F2);
    // The key passes through the filter box to the command, which runs once.
    EXPECT_EQ(nextBookmark.Runs, 1);
}

TEST_F(ExplorersInMainForm, F2EditsTheNameOfAnFTPRow)
{
    StartDockedInWork();
    TCodeEditorForm* document = Open(Work("page.php"));
    ASSERT_NE(document, nullptr);
    QTest::keyClick(document->Editor(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    TFTPExplorerToolForm* ftp = Form->FTPExplorerWindow();
    ASSERT_TRUE(ftp && ftp->isVisible() && ftp->Explorer());
    // The row is added from a listing entry built here in the test.
    TFTPListItem entry;
    entry.FileName = "remote.php";
    entry.Size = 10;
    QTreeWidgetItem* row = ftp->Explorer()->AddListingRow(entry);
    QTreeWidget* view = ftp->Explorer()->RemoteView;
    ASSERT_EQ(view->window(), Form.get());
    view->setCurrentItem(row);
    TCommandCounter nextBookmark(*Form, "acNextBookmark");
    ASSERT_TRUE(GiveFocus(view));
    QTest::keyClick(view, Qt::Key_F2);
    EXPECT_EQ(nextBookmark.Runs, 0);
    // The inline editor of the row's name appears as a QLineEdit child of the view.
    EXPECT_NE(view->findChild<QLineEdit*>(), nullptr) << "the row's name is being edited";
}
