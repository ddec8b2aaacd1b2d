// What waits for its first use instead of being made at start: the FTP explorer is made when its
// tool window first shows (its tab brought to front, its view command, or a saved layout that
// shows it), and then works as before, with the settings it reads. So are the contents of the
// other tool windows behind a tab at a first start (file explorer, code explorer, search results,
// server logs), which a command that works on them makes too; the windows a first start shows
// are filled at start.

#include "src/run/ShellTestSupport.h"
#include "support/WaitFor.h"

#include "app/zuToolWindows.h"
#include "common/zuGuid.h"
#include "ftp/explorer/zuFTPExplorerForm.h"
#include "ftp/explorer/zuFTPExplorerToolForm.h"

#include "code/zuCodeExplorerForm.h"
#include "explorers/zuFileExplorerForm.h"
#include "search/zuExFindForm.h"
#include "search/zuSearchResultForm.h"
#include "search/zuSearchResultTree.h"
#include "windows/zuLogForm.h"

#include "ShellBrowsing/Source/explorer/ExplorerViews.h"

#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockHostForms.h"
#include "ExLib/run/lists/ExTextListBox.h"

#include "Platform/controls/FilterComboBox.h"

#include <QToolBar>

namespace {

constexpr const char* SessionGUID = "{5C3E1B2A-0D4F-4A6B-9C8D-7E6F5A4B3C2D}";

// A tool window whose contents wait for their first use at a first start, where it is behind
// another tab: its view command, and what shows that it is filled.
struct TWaitingWindow {
    const char* Name;
    const char* ViewAction;
    bool (*Filled)(TToolWindowForm& window);
};

const TWaitingWindow WaitingWindows[] = {
    {"FileExplorerForm", "acFileExplorer",
     [](TToolWindowForm& window) {
         auto& files = dynamic_cast<TFileExplorerForm&>(window);
         return files.LocalListView && files.LocalListView->isVisible() && !files.ShownFolder().empty();
     }},
    {"CodeExplorerForm", "acCodeExplorer",
     [](TToolWindowForm& window) {
         auto& code = dynamic_cast<TCodeExplorerForm&>(window);
         return code.Tree1 && code.Tree1->isVisible();
     }},
    {"SearchResultForm", "acSearchResults",
     [](TToolWindowForm& window) {
         auto& results = dynamic_cast<TSearchResultForm&>(window);
         return results.ResultList && results.ResultList->isVisible() && results.acSearch;
     }},
    {"LogForm", "acServerLogs",
     [](TToolWindowForm& window) {
         auto& log = dynamic_cast<TLogForm&>(window);
         return log.LogListBox && log.LogListBox->isVisible() && log.ToolBar->isVisible();
     }},
};

struct StartupFirstUseTest : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        WriteDefaultDockLayout(Dir.File("program/data/docking.dat"));
    }
    TFTPExplorerToolForm& FTPWindow() const { return *Form->FTPExplorerWindow(); }
    TToolWindowForm* Window(const std::string& name) const
    {
        for (const auto& window : Form->ToolWindows)
            if (window->Name() == name)
                return window.get();
        ADD_FAILURE() << "no tool window " << name;
        return nullptr;
    }
    // Brings a window's tab to the front of its host, as a click on the tab does.
    static void ShowTab(TToolWindowForm& window)
    {
        auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(window));
        ASSERT_NE(pages, nullptr);
        pages->SetActivePage(pages->PageOfControl(&window));
        QApplication::processEvents();
    }
    void ShowFTPTab() const { ShowTab(FTPWindow()); }
    // A start that closes without showing the window that reads the setting keeps it as it was.
    void ExpectKeptByAStartThatNeverShowsIt(const char* section, const char* key, const std::string& value)
    {
        Setting(section, key, value);
        Start();
        Form->close();
        Stop();
        EXPECT_EQ(TIniFileEx(UserFile("Zentupad.dat")).ReadString(section, key, ""), value);
    }
    void ExpectExplorerShownInItsWindow() const
    {
        TFTPExplorerForm* explorer = FTPWindow().Explorer();
        ASSERT_NE(explorer, nullptr);
        EXPECT_EQ(explorer, Form->FTPExplorer()) << "one explorer, the main window's";
        EXPECT_TRUE(FTPWindow().Embedded());
        EXPECT_TRUE(explorer->isVisible());
    }
};

} // namespace

TEST_F(StartupFirstUseTest, TheFTPExplorerIsNotMadeWhileItsWindowIsBehindAnotherTab)
{
    Start();
    ASSERT_NE(Form->FTPExplorerWindow(), nullptr);
    EXPECT_FALSE(FTPWindow().isVisible()) << "the default layout puts it behind the code library";
    EXPECT_EQ(FTPWindow().Explorer(), nullptr);
    // Closing the program does not make it either.
    Form->close();
    EXPECT_EQ(FTPWindow().Explorer(), nullptr);
}

TEST_F(StartupFirstUseTest, TheFTPExplorerIsMadeWhenItsWindowFirstShows)
{
    const std::pair<const char*, void (*)(StartupFirstUseTest&)> ways[] = {
        {"its tab brought to front", [](StartupFirstUseTest& test) { test.ShowFTPTab(); }},
        {"its view command", [](StartupFirstUseTest& test) { test.Form->acFTPExplorer->trigger(); }},
    };
    for (const auto& [name, show] : ways) {
        SCOPED_TRACE(name);
        Start();
        show(*this);
        QApplication::processEvents();
        ExpectExplorerShownInItsWindow();
        EXPECT_TRUE(FTPWindow().isVisible());
        Stop();
    }
}

TEST_F(StartupFirstUseTest, TheFTPExplorerMadeLateReadsTheSettingsAndKeepsThemWhenNeverShown)
{
    ExpectKeptByAStartThatNeverShowsIt("FTP Client", "Last Session", SessionGUID);

    Start();
    Form->acFTPExplorer->trigger();
    ASSERT_NE(Form->FTPExplorer(), nullptr);
    EXPECT_EQ(GUIDToString(Form->FTPExplorer()->Account()), SessionGUID);
}

TEST_F(StartupFirstUseTest, ALayoutThatShowsTheFTPExplorerShowsItFilledAtStart)
{
    Start();
    ShowFTPTab();
    Form->close();
    ASSERT_TRUE(FileExists(UserFile("docking.dat")));
    Stop();

    Start();
    EXPECT_TRUE(FTPWindow().isVisible());
    ExpectExplorerShownInItsWindow();
}

TEST_F(StartupFirstUseTest, WindowsBehindATabAreNotFilledAtStartNorAtExit)
{
    Start();
    for (const TWaitingWindow& waiting : WaitingWindows) {
        SCOPED_TRACE(waiting.Name);
        TToolWindowForm* window = Window(waiting.Name);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->HasContents());
        EXPECT_FALSE(waiting.Filled(*window)) << "no control made for it";
    }
    // The windows a first start shows are filled at once.
    for (const char* shown : {"ProjectExplorerForm", "LibraryForm", "OutputForm"}) {
        SCOPED_TRACE(shown);
        EXPECT_TRUE(Window(shown)->isVisible());
        EXPECT_TRUE(Window(shown)->HasContents());
    }
    Form->close();
    for (const TWaitingWindow& waiting : WaitingWindows)
        EXPECT_FALSE(Window(waiting.Name)->HasContents()) << waiting.Name;
}

TEST_F(StartupFirstUseTest, AWaitingWindowIsFilledWhenItFirstShows)
{
    const std::pair<const char*, void (*)(StartupFirstUseTest&, const TWaitingWindow&)> ways[] = {
        {"its tab brought to front", [](StartupFirstUseTest& test, const TWaitingWindow& waiting) {
             ShowTab(*test.Window(waiting.Name));
         }},
        {"its view command", [](StartupFirstUseTest& test, const TWaitingWindow& waiting) {
             test.Form->ActionList.Find(waiting.ViewAction)->trigger();
         }},
    };
    for (const auto& [way, show] : ways)
        for (const TWaitingWindow& waiting : WaitingWindows) {
            SCOPED_TRACE(std::string(waiting.Name) + ", " + way);
            Start();
            show(*this, waiting);
            QApplication::processEvents();
            TToolWindowForm* window = Window(waiting.Name);
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(window->HasContents());
            EXPECT_TRUE(waiting.Filled(*window));
            // The other waiting windows still wait.
            for (const TWaitingWindow& other : WaitingWindows) {
                if (&other != &waiting) {
                    EXPECT_FALSE(Window(other.Name)->HasContents()) << other.Name;
                }
            }
            Stop();
        }
}

TEST_F(StartupFirstUseTest, ACommandThatWorksOnAWaitingWindowFillsIt)
{
    WriteWork("page.php", "<?php function shown() {}");
    const std::pair<const char*, void (*)(StartupFirstUseTest&)> commands[] = {
        {"CodeExplorerForm", [](StartupFirstUseTest& test) { test.Open(test.Work("page.php")); }},
        {"SearchResultForm",
         [](StartupFirstUseTest& test) {
             test.Form->ModalHook = [](QDialog&) { return int(QDialog::Rejected); };
             test.Form->acExFind->trigger();
         }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        Start();
        ASSERT_FALSE(Window(name)->HasContents());
        command(*this);
        QApplication::processEvents();
        EXPECT_TRUE(Window(name)->HasContents());
        Stop();
    }
    // The code explorer so made scans the document even while its tab is behind.
    Start();
    Open(Work("page.php"));
    auto* code = dynamic_cast<TCodeExplorerForm*>(Window("CodeExplorerForm"));
    ASSERT_TRUE(WaitFor([&] { return code->PendingRequests() == 0 && code->ShownPage(); }, 5000));
    EXPECT_FALSE(code->isVisible());
    ShowTab(*code);
    ASSERT_EQ(code->Tree1->RootNodeCount(), 1u);
    EXPECT_EQ(code->Tree1->GetCellText(code->Tree1->HiddenRoot()->ChildHead, NoColumn).toStdString(), "shown()");
}

TEST_F(StartupFirstUseTest, TheFileExplorerReadsItsFolderWhenFirstShownAndKeepsItWhenNeverShown)
{
    // A remembered folder that is gone stays remembered by a start that never shows the explorer.
    ExpectKeptByAStartThatNeverShowsIt("Application", "LastPath", Work("gone"));

    // The folder is read when the explorer first shows, not at start.
    Start();
    WriteWork("later/a.php", "<?php");
    Settings::Application::LastPath.Write(*SettingsFile, Work("later"));
    Form->ActionList.Find("acFileExplorer")->trigger();
    auto* files = dynamic_cast<TFileExplorerForm*>(Window("FileExplorerForm"));
    EXPECT_EQ(files->ShownFolder(), Work("later"));
    // The editors' filters set at start reached the filter box made later.
    ASSERT_FALSE(Module->FileFilter().empty());
    EXPECT_EQ(files->FilterEdit->Filter(), Module->FileFilter());
}

TEST_F(StartupFirstUseTest, ALayoutThatShowsAWaitingWindowShowsItFilledAtStart)
{
    for (const TWaitingWindow& waiting : WaitingWindows) {
        SCOPED_TRACE(waiting.Name);
        QFile::remove(QString::fromStdString(UserFile("docking.dat")));
        Start();
        ShowTab(*Window(waiting.Name));
        Form->close();
        ASSERT_TRUE(FileExists(UserFile("docking.dat")));
        Stop();

        Start();
        TToolWindowForm* window = Window(waiting.Name);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(waiting.Filled(*window));
        Stop();
    }
}
