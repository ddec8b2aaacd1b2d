// What the screen shows while the main window starts: the tool windows are docked while they are
// hidden, so no window but the main window is ever shown on the way, neither from the default
// layout of a first start nor from a saved one; a window the saved layout leaves floating shows
// again, but only once the main window is up.

#include "src/run/ShellTestSupport.h"

#include "app/zuToolWindows.h"
#include "windows/zuOutputForm.h"

#include "ExLib/run/docking/control/ExDockServer.h"

#include "support/ShownWindows.h"

#include <QApplication>

namespace {

struct MainFormStartWindowsTest : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        WriteDefaultDockLayout(Dir.File("program/data/docking.dat"));
    }
    // Starts as the program does; `shown` records every other window shown on the way.
    void StartWatched(std::vector<ShownWindows::Show>& shown, std::string& listed)
    {
        const ShownWindows watch([this]() -> const QWidget* { return Form.get(); });
        Start();
        QApplication::processEvents();
        shown = watch.Shows;
        listed = watch.List();
    }
    // Starts, lets `arrange` move the windows and closes, which saves the layout.
    template <class Arrange>
    void SaveLayout(Arrange arrange)
    {
        Start();
        arrange();
        QApplication::processEvents();
        Form->close();
        ASSERT_TRUE(FileExists(UserFile("docking.dat")));
        Stop();
    }
    void ExpectEveryToolWindowDockedBut(const TToolWindowForm* floating) const
    {
        for (const auto& window : Form->ToolWindows)
            EXPECT_EQ(Floating(*window), window.get() == floating) << window->Name();
    }
};

} // namespace

TEST_F(MainFormStartWindowsTest, AFirstStartShowsNoWindowButTheMainWindow)
{
    std::vector<ShownWindows::Show> shown;
    std::string listed;
    StartWatched(shown, listed);
    EXPECT_TRUE(shown.empty()) << listed;
    ExpectEveryToolWindowDockedBut(nullptr);
    EXPECT_TRUE(Form->OutputForm()->isVisible());
}

TEST_F(MainFormStartWindowsTest, AStartFromASavedDockedLayoutShowsNoWindowButTheMainWindow)
{
    SaveLayout([] {});
    std::vector<ShownWindows::Show> shown;
    std::string listed;
    StartWatched(shown, listed);
    EXPECT_TRUE(shown.empty()) << listed;
    ExpectEveryToolWindowDockedBut(nullptr);
    EXPECT_TRUE(Form->OutputForm()->isVisible());
}

TEST_F(MainFormStartWindowsTest, AWindowLeftFloatingShowsAgainOnlyAfterTheMainWindow)
{
    SaveLayout([this] {
        TOutputForm* output = Form->OutputForm();
        ASSERT_TRUE(ManualFloat(*output, Bounds(200, 150, 300, 200)));
        output->Show();
        ASSERT_TRUE(Floating(*output));
    });
    std::vector<ShownWindows::Show> shown;
    std::string listed;
    StartWatched(shown, listed);
    TOutputForm* output = Form->OutputForm();
    EXPECT_TRUE(output->isVisible());
    ExpectEveryToolWindowDockedBut(output);
    ASSERT_FALSE(shown.empty());
    for (const ShownWindows::Show& show : shown)
        EXPECT_TRUE(show.AfterMain) << listed;
}
