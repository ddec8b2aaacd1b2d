// The main window's docking: a first start docks the output and server logs windows from the
// default layout of the data folder, the arrangement (with an auto-hidden window) comes back
// after a restart with the same layout file, preview mode hides the dock panels and channels,
// and the syntax check fills the output window with the interpreter's messages.

#include "src/run/ShellTestSupport.h"

#include "app/zuMainDockArea.h"
#include "app/zuToolWindows.h"
#include "app/zuTypes.h"
#include "code/zuCodeExplorerForm.h"
#include "run/zuConsoleCommand.h"
#include "windows/zuLogForm.h"
#include "windows/zuOutputForm.h"
#include "windows/zuToolWindowForm.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockServer.h"
#include "ExLib/run/docking/vid/ExDockVIDTabs.h"
#include "ExLib/run/docking/vsnet/ExDockVSChannel.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"
#include "ExLib/run/lists/ExTextListBox.h"
#include "ExLib/run/storage/ExIniStorage.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <map>
#include <set>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace {

struct MainFormDockingTest : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        WriteDefaultDockLayout(Dir.File("program/data/docking.dat"));
    }
    TExDockServer& Server() const { return *Form->DockArea->DockServer; }
    TExDockVSNETPanel* Bottom() const
    {
        return dynamic_cast<TExDockVSNETPanel*>(Server().DockPanelWithAlign(TAlign::alBottom));
    }
    static std::string Bytes(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    std::vector<std::string> OutputRows() const
    {
        std::vector<std::string> rows;
        TStrings& items = Form->OutputForm()->OutputEdit->Items();
        for (int i = 0; i < items.Count(); ++i)
            rows.push_back(items[i]);
        return rows;
    }
    void WaitForSyntaxCheck()
    {
        QElapsedTimer clock;
        clock.start();
        while ((Form->ProcessWrapper->Running() || OutputRows().empty()) && clock.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

} // namespace

// The output and server logs windows must be two tabs of one tab page control, and that control
// must sit in the bottom panel; the top panel stays collapsed at height 0.
TEST_F(MainFormDockingTest, AFirstStartDocksOutputAndServerLogsAsTabsOfTheBottomPanel)
{
    Start();
    TOutputForm* output = Form->OutputForm();
    TLogForm* log = Form->LogForm();
    ASSERT_NE(output, nullptr);
    ASSERT_NE(log, nullptr);
    // The log form's host site is compared with this same pointer, so a layout that gave each
    // window its own tab control fails here.
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*output));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(HostDockSite(*log), pages);
    // The page control is docked through its Host(), so the bottom panel is the site of the host,
    // not of the pages.
    EXPECT_EQ(HostDockSite(*pages->Host()), Bottom());
    EXPECT_GT(Bottom()->Height(), 100);
    EXPECT_TRUE(output->isVisible());
    // Output is the active page, which is why it is the visible one of the two on a first start.
    EXPECT_EQ(pages->ActivePage(), pages->PageOfControl(output));
    EXPECT_EQ(Server().DockPanelWithAlign(TAlign::alTop)->Height(), 0);
    EXPECT_EQ(Form->DockArea->Name(), "MainForm");
}

// A click on a tool window's tab gives that window the keys, whether the tab was in front or
// behind: typed keys no longer reach the document that had them.
TEST_F(MainFormDockingTest, AClickOnAToolWindowsTabGivesItTheKeyboardFocus)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("a.php", "text"));
    ASSERT_NE(document, nullptr);
    TOutputForm* output = Form->OutputForm();
    TLogForm* log = Form->LogForm();
    // Cast to the VID tab control because only that type exposes the tab strip that is clicked
    // below.
    auto* pages = dynamic_cast<TExDockVIDTabPageControl*>(HostDockSite(*output));
    ASSERT_NE(pages, nullptr);
    TExDockTabPanel* strip = pages->TabPanel();
    ASSERT_NE(strip, nullptr);
    QWidget* stripWidget = strip->Widget();
    // The middle of the tab of page `index` on the strip.
    const auto tabPoint = [&](int index) {
        const int y = stripWidget->height() / 2;
        int first = -1;
        int last = -1;
        for (int x = 0; x < stripWidget->width(); ++x)
            if (strip->TabIndexAt(x, y) == index) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return QPoint((first + last) / 2, y);
    };
    // A tab behind, another behind, then the tab in front.
    for (TToolWindowForm* window : std::vector<TToolWindowForm*>{log, output, output}) {
        // Focus goes back to the editor before every click, so each pass checks that focus is
        // taken from the document.
        document->Editor()->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(document->Editor()->hasFocus());
        const int index = pages->PageOfControl(window)->PageIndex();
        const QPoint at = tabPoint(index);
        ASSERT_GE(at.x(), 0) << "no tab for " << index;
        QTest::mouseClick(stripWidget, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && (focus == window || window->isAncestorOf(focus)))
            << "the keys stay with " << (focus ? focus->metaObject()->className() : "nothing");
        // Keys go to whatever has focus, or to the main window when nothing does. The document's
        // text must still be "text", so a window that only looks focused while keys still reach
        // the editor also fails.
        QTest::keyClicks(focus ? focus : static_cast<QWidget*>(Form.get()), QStringLiteral("q"));
        EXPECT_EQ(document->Editor()->GetAllText(), "text") << "typing went into the document";
    }
}

TEST_F(MainFormDockingTest, AFirstStartDocksEveryToolWindowAsATabOfItsEdgeWithTheFirstInFront)
{
    Start();
    // Kind i describes Form->ToolWindows[i]: its edge and whether it starts behind another tab.
    const std::span<const TToolWindowKind> kinds = ToolWindowKinds();
    ASSERT_EQ(kinds.size(), 8u);
    std::map<TAlign, TToolWindowForm*> front;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (!kinds[i].Place.Behind)
            front.try_emplace(kinds[i].Place.Edge, Form->ToolWindows[i].get());
    EXPECT_EQ(front.size(), 3u) << "left, right and bottom";
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].ActionName);
        TToolWindowForm* window = Form->ToolWindows[i].get();
        auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*window));
        ASSERT_NE(pages, nullptr);
        EXPECT_TRUE(Server().DockPanelWithAlign(kinds[i].Place.Edge)->isAncestorOf(window));
        // Each window's page control must show its edge's front window. Only that window is
        // visible, and the others wait behind as tabs.
        EXPECT_EQ(pages->ActivePage(), pages->PageOfControl(front[kinds[i].Place.Edge]));
        EXPECT_EQ(window->isVisible(), window == front[kinds[i].Place.Edge]);
    }
    EXPECT_EQ(Form->ToolWindows[0]->Name(), "ProjectExplorerForm") << "the project explorer in front on the left";
}

TEST_F(MainFormDockingTest, EveryToolWindowHasAViewCommandInTheViewMenuThatShowsItAtItsPlace)
{
    Start();
    const std::span<const TToolWindowKind> kinds = ToolWindowKinds();
    ASSERT_EQ(Form->ToolWindows.size(), kinds.size());
    QMenu* view = nullptr;
    // Matches the menu title with its mnemonic ampersand; if several matched, the last one would
    // be used.
    for (QAction* entry : Form->menuBar()->actions())
        if (entry->text() == QStringLiteral("&View"))
            view = entry->menu();
    ASSERT_NE(view, nullptr);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].ActionName);
        TToolWindowForm* window = Form->ToolWindows[i].get();
        TAction* action = Form->ActionList.Find(kinds[i].ActionName);
        ASSERT_NE(action, nullptr);
        const QList<QAction*> entries = view->actions();
        // Either the action itself is in the View menu, or an entry with the same text stands for
        // it.
        EXPECT_TRUE(entries.contains(action) || std::any_of(entries.begin(), entries.end(), [&](const QAction* entry) {
                        return entry->text() == action->text();
                    })) << "the action or an entry of its own";
        // Closing first means that visibility after the trigger proves the action shows the
        // window, and not merely that it was still showing.
        window->Close();
        ASSERT_FALSE(window->isVisible());
        action->trigger();
        EXPECT_TRUE(window->isVisible());
        // A kind with edge alNone has no dock panel, so only its visibility is checked.
        if (kinds[i].Place.Edge != TAlign::alNone) {
            EXPECT_TRUE(Server().DockPanelWithAlign(kinds[i].Place.Edge)->isAncestorOf(window));
        }
    }
}

TEST_F(MainFormDockingTest, TheArrangementComesBackAfterARestartAndSavesTheSameBytes)
{
    Start();
    TOutputForm* output = Form->OutputForm();
    auto* host = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*output))->Host();
    // Auto-hiding the host of the bottom tabs collapses the panel to height 0 and makes its
    // channel visible. This is the state the restarts must bring back.
    Bottom()->AutoHideForm(host);
    ASSERT_EQ(Bottom()->Height(), 0);
    ASSERT_TRUE(Bottom()->Channel()->isVisible());
    // Closing the main window writes the layout to the user's file, which must exist and hold
    // bytes before Stop.
    Form->close();
    ASSERT_FALSE(Bytes(UserFile("docking.dat")).empty());
    Stop();

    std::vector<std::string> saves;
    // The first restart reads the saved auto-hidden layout and the second reads what the first
    // saved. Equal saves show that restoring and saving again changes nothing.
    for (int start = 0; start < 2; ++start) {
        Start();
        TExDockVSChannel* channel = Bottom()->Channel();
        EXPECT_TRUE(channel->isVisible());
        ASSERT_EQ(channel->Blocks.size(), 1u);
        // Every window of the bottom panel is a tab of the one auto-hidden host.
        const std::span<const TToolWindowKind> kinds = ToolWindowKinds();
        // One block in the channel holds as many panes as there are kinds whose edge is the
        // bottom.
        EXPECT_EQ(channel->Blocks[0]->PaneCount(),
                  std::count_if(kinds.begin(), kinds.end(),
                                [](const TToolWindowKind& kind) { return kind.Place.Edge == TAlign::alBottom; }));
        EXPECT_EQ(ChannelOfControl(Form->OutputForm()), channel) << "output is auto-hidden again";
        EXPECT_EQ(ChannelOfControl(Form->LogForm()), channel);
        // The log page is behind the output page but still has a visible pane in the channel.
        EXPECT_TRUE(channel->PaneForControl(Form->LogForm())->Visible) << "the page behind keeps its tab";
        EXPECT_EQ(Bottom()->Height(), 0);
        Form->close();
        saves.push_back(Bytes(UserFile("docking.dat")));
        Stop();
    }
    EXPECT_EQ(saves[0], saves[1]) << "a restored arrangement saves the same bytes";
}

// The explorers and the code library dock at the sides only: their forms say so, and so does
// the default layout that the data folder's file is made from. A user's own layout file keeps
// what it stores.
TEST_F(MainFormDockingTest, TheExplorersAndTheCodeLibraryStayOutOfTheBottomPanel)
{
    const std::set<std::string> sidesOnly = {"ProjectExplorerForm", "FileExplorerForm", "CodeExplorerForm", "LibraryForm"};
    {
        // Locals are destroyed in reverse order, so the window list goes before the owner form
        // that owns the style.
        TExForm owner(nullptr);
        TToolWindowServices services;
        services.Style = new TExDockVSNetStyle(&owner); // owned by the form
        // The tool windows are made without a main form, so their dock client settings are read as
        // the forms set them, before any layout file applies.
        const TToolWindowList windows = MakeToolWindows(services);
        std::set<std::string> seen;
        for (const auto& window : windows) {
            SCOPED_TRACE(window->Name());
            TExDockClient* client = window->DockClient();
            const bool side = sidesOnly.count(window->Name()) > 0;
            if (side) {
                seen.insert(window->Name());
                // Windows that dock only at the sides open 200 pixels wide at the left or right.
                EXPECT_EQ(client->LRDockWidth(), 200);
            }
            EXPECT_FALSE(client->DirectDrag);
            // BottomDock is true exactly for the windows outside the side-only set, and no window
            // drags directly.
            EXPECT_EQ(client->BottomDock(), !side);
        }
        // The four names must all appear among the made windows, so a renamed form fails here
        // instead of being skipped.
        EXPECT_EQ(seen, sidesOnly);
    }
    const std::string defaults = Dir.File("program/data/docking.dat");
    TExAppIniFileStorage layout(nullptr);
    layout.SetLocation(TFileLocation::flCustom);
    layout.SetFileName(defaults);
    // Loads the data folder's default layout from its custom location, then turns it read-only so
    // that the test cannot change the file later tests start from.
    layout.RefreshContent();
    layout.SetReadOnly(true);
    for (const char* name : {"ProjectExplorerForm", "FileExplorerForm", "CodeExplorerForm", "LibraryForm"})
        EXPECT_EQ(layout.ReadIniValue(std::string("Forms\\") + name, "BottomDocked"), "FALSE") << name;
    EXPECT_EQ(layout.ReadIniValue("Forms\\OutputForm", "BottomDocked"), "TRUE");

    // With no user file yet, the layout comes from the data folder. Closing writes the user's file
    // that the next block edits.
    Start();
    EXPECT_FALSE(Form->CodeExplorerForm()->DockClient()->BottomDock()) << "a first start";
    Form->close();
    Stop();
    {
        // The user's file is edited between two runs and committed before the next Start reads it.
        TExAppIniFileStorage own(nullptr);
        own.SetLocation(TFileLocation::flCustom);
        own.SetFileName(UserFile("docking.dat"));
        own.RefreshContent();
        own.WriteIniValue("Forms\\CodeExplorerForm", "BottomDocked", "TRUE");
        own.CommitChanges();
    }
    Start();
    // The second start reads the user's file, so its TRUE overrides both the form's default and
    // the data folder's layout.
    EXPECT_TRUE(Form->CodeExplorerForm()->DockClient()->BottomDock()) << "the user's own file";
}

// Output floated off the bottom panel belongs to the main window, the window that holds the
// docking area, also after a restart: the window system keeps it above the main window.
TEST_F(MainFormDockingTest, AFloatingToolWindowBelongsToTheMainWindowAfterARestart)
{
    Start();
    TOutputForm* output = Form->OutputForm();
    // Floats output off the bottom panel. It is then shown and events are processed, so that it
    // has a window handle to compare.
    ManualFloat(*output, Bounds(300, 200, 400, 200));
    ASSERT_TRUE(Floating(*output));
    output->Show();
    QApplication::processEvents();
    ASSERT_TRUE(output->isVisible());
    // The floating window's transient parent is the main window, which keeps it above that window.
    EXPECT_EQ(output->windowHandle()->transientParent(), Form->windowHandle());
    Form->close();
    Stop();

    Start();
    output = Form->OutputForm();
    QApplication::processEvents();
    // After the restart the saved layout floats and shows output without an explicit Show, and the
    // parent link is made again.
    ASSERT_TRUE(Floating(*output));
    ASSERT_TRUE(output->isVisible());
    EXPECT_EQ(output->windowHandle()->transientParent(), Form->windowHandle());
}

TEST_F(MainFormDockingTest, PreviewModeHidesTheDockPanelsAndChannels)
{
    Start();
    Form->SetPreviewMode(true);
    // Preview mode hides the bottom panel, and with it the output window docked there.
    EXPECT_FALSE(Bottom()->isVisible());
    EXPECT_FALSE(Form->OutputForm()->isVisible());
    Form->SetPreviewMode(false);
    EXPECT_TRUE(Bottom()->isVisible());
    EXPECT_TRUE(Form->OutputForm()->isVisible());
    // Only the bottom splitter comes back; the top panel, at height 0 since the start, keeps its
    // splitter hidden.
    EXPECT_TRUE(Server().SplitterWithAlign(TAlign::alBottom)->isVisible());
    EXPECT_FALSE(Server().SplitterWithAlign(TAlign::alTop)->isVisible());
}

TEST_F(MainFormDockingTest, TheSyntaxCheckShowsTheInterpretersMessagesForABrokenAndACleanFile)
{
    Start();
    // The check needs an interpreter path. It is shared state, so it is cleared again at the end
    // of the test.
    PHPEnvironment.PHPExecutable = "/usr/bin/php";
    TCodeEditorForm* broken = Open(WriteWork("broken.php", "<?php\necho 'a'\necho 'b';\n"));
    ASSERT_NE(broken, nullptr);
    Form->acSyntaxCheck->trigger();
    WaitForSyntaxCheck();
    std::vector<std::string> rows = OutputRows();
    ASSERT_FALSE(rows.empty());
    bool parseError = false;
    for (const std::string& row : rows)
        parseError = parseError || (row.find("Parse error") != std::string::npos && row.find("line 3") != std::string::npos);
    EXPECT_TRUE(parseError) << rows.front();
    // rfind with a start position of 0 tests whether the last row begins with "Errors parsing ".
    EXPECT_EQ(rows.back().rfind("Errors parsing ", 0), 0u) << rows.back();
    EXPECT_TRUE(Form->OutputForm()->isVisible());

    Open(WriteWork("clean.php", "<?php\necho 'fine';\n"));
    Form->acSyntaxCheck->trigger();
    WaitForSyntaxCheck();
    rows = OutputRows();
    // Exactly one row holds the full path of the clean file, so the broken file's rows were
    // cleared before the second check.
    EXPECT_EQ(rows, std::vector<std::string>{"No syntax errors detected in " + Work("clean.php")});
    PHPEnvironment.PHPExecutable.clear();
}

TEST_F(MainFormDockingTest, WithDockingOffTheWindowHasNoDockServerAndNoToolWindows)
{
    // The test builds the form itself instead of calling Start(), so that DockingEnabled is set
    // before FormCreate reads it.
    Form = std::make_unique<TMainForm>();
    Form->DockingEnabled = false;
    ASSERT_TRUE(Form->FormCreate(ProgramFolder(), AppDataFolder(), DataHomeFolder()));
    EXPECT_EQ(Form->DockArea->DockServer, nullptr);
    EXPECT_TRUE(Form->ToolWindows.empty());
    EXPECT_EQ(Form->OutputForm(), nullptr);
    // With no tool windows, the view-output action must still run without a window to show.
    Form->ActionList.Find("acViewOutput")->trigger();
}

TEST_F(MainFormDockingTest, ADoubleClickOnAMessageWithALineMovesTheCaretThere)
{
    Start();
    PHPEnvironment.PHPExecutable = "/usr/bin/php";
    // A second document is opened first, so that it can be brought to the front later and the
    // double-click has to switch documents.
    TCodeEditorForm* other = Open(WriteWork("other.php", "<?php\n\n\n\n\n\n"));
    TCodeEditorForm* broken = Open(WriteWork("broken.php", "<?php\n$a = 1;\n$b = 2;\n\necho 'a'\necho 'b';\n"));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(broken, nullptr);
    broken->Editor()->SetCaretCoord(MakeBufferCoord(1, 1));
    // Unsaved changes: the check reads a copy in a private temporary folder, never in the
    // project; the messages name the document, and the copy is gone when the check ends.
    broken->Editor()->SetSelectedText("// changed\n");
    Form->acSyntaxCheck->trigger();
    // The last argument handed to the interpreter is the checked file: a copy with the document's
    // name, in a folder other than the document's.
    const std::string copy = Form->ProcessWrapper->Arguments.back();
    EXPECT_NE(ExtractFilePath(copy), ExtractFilePath(Work("broken.php")));
    EXPECT_EQ(ExtractFileName(copy), "broken.php");
    WaitForSyntaxCheck();
    const std::vector<std::string> rows = OutputRows();
    const auto message =
        std::find_if(rows.begin(), rows.end(), [](const std::string& row) { return row.find(" on line ") != std::string::npos; });
    ASSERT_NE(message, rows.end()) << rows.front();
    EXPECT_NE(message->find(Work("broken.php") + " on line 7"), std::string::npos) << *message;
    for (const std::string& row : rows)
        EXPECT_EQ(row.find(copy), std::string::npos) << row;
    EXPECT_FALSE(FileExists(copy));
    EXPECT_FALSE(DirectoryExists(ExtractFilePath(copy)));
    // The check leaves no copy, no folder and no "~znt~" run copy beside the document.
    EXPECT_FALSE(FileExists(Work("broken~znt~.php")));

    // With the other document in front, the double-click must itself bring the named document
    // back.
    Form->BringDocumentToFront(other);
    QListWidget& list = *Form->OutputForm()->OutputEdit;
    ASSERT_TRUE(list.isVisible());
    // OutputRows copies the list in order, so the message's index in `rows` is its item row in the
    // list.
    const QRect row = list.visualItemRect(list.item(static_cast<int>(message - rows.begin())));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(Form->ActiveEditorForm(), broken) << "the document the message names comes to the front";
    EXPECT_EQ(broken->Editor()->GetCaretCoord().LineNumber, 7);
    EXPECT_EQ(broken->Editor()->GetCaretCoord().CharIndex, 1);
}
