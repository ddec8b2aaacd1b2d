// What waits for its first use instead of being made at start: the FTP explorer is made when its
// tool window first shows (its tab brought to front, its view command, or a saved layout that
// shows it), and then works as before, with the settings it reads.

#include "src/run/ShellTestSupport.h"

#include "app/zuToolWindows.h"
#include "common/zuGuid.h"
#include "ftp/explorer/zuFTPExplorerForm.h"
#include "ftp/explorer/zuFTPExplorerToolForm.h"

#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockHostForms.h"

namespace {

constexpr const char* SessionGUID = "{5C3E1B2A-0D4F-4A6B-9C8D-7E6F5A4B3C2D}";

struct StartupFirstUseTest : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        WriteDefaultDockLayout(Dir.File("program/data/docking.dat"));
    }
    TFTPExplorerToolForm& FTPWindow() const { return *Form->FTPExplorerWindow(); }
    // Brings the FTP explorer's tab to the front of its host, as a click on the tab does.
    void ShowFTPTab() const
    {
        auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(FTPWindow()));
        ASSERT_NE(pages, nullptr);
        pages->SetActivePage(pages->PageOfControl(&FTPWindow()));
        QApplication::processEvents();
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
    Setting("FTP Client", "Last Session", SessionGUID);
    Start();
    Form->close();
    Stop();
    EXPECT_EQ(TIniFileEx(UserFile("Zentupad.dat")).ReadString("FTP Client", "Last Session", ""), SessionGUID);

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
