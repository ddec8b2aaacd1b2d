// The library's start and stop: a start makes the shared objects at once, keeps what a first use
// made before it, and a stop frees them; a window that outlives the stop still ends cleanly.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "ShellBrowsing/Source/common/ShellLibrary.h"
#include "ShellBrowsing/Source/icons/ShellSysImages.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/notify/ShellChangeNotifier.h"

#include <gtest/gtest.h>

namespace {

using ShellLibrary = TExplorerTest;

} // namespace

TEST_F(ShellLibrary, AScopeStartsTheLibraryKeepingWhatAFirstUseMadeAndStopsItAtItsEnd)
{
    StopShellBrowsing();
    ASSERT_FALSE(ShellBrowsingStarted());
    // A first use makes what it needs without starting the library.
    const TKnownNamespaces* madeFirst = &KnownNamespaces();
    EXPECT_FALSE(ShellBrowsingStarted());
    {
        const TShellBrowsingScope scope;
        EXPECT_TRUE(ShellBrowsingStarted());
        EXPECT_EQ(&KnownNamespaces(), madeFirst) << "a start keeps what was made before it";
        EXPECT_NE(KnownNamespaces().DesktopFolder, nullptr);
        // The notifier comes with the first control that registers, not with the start.
        EXPECT_EQ(ExistingChangeNotifier(), nullptr);
        StartShellBrowsing();
        EXPECT_EQ(&KnownNamespaces(), madeFirst) << "starting twice changes nothing";
    }
    EXPECT_FALSE(ShellBrowsingStarted());
    EXPECT_EQ(ExistingChangeNotifier(), nullptr);
}

TEST_F(ShellLibrary, AnExplorerThatOutlivesTheStopEndsCleanly)
{
    MakeDir("A/B");
    std::unique_ptr<TTestListview> list;
    {
        const TShellBrowsingScope scope;
        list = MakeList(Dir(), true);
        ASSERT_TRUE(WaitForWatches());
        EXPECT_EQ(ChangeNotifier().RegisteredCount(), 1);
    }
    // The stop unregistered it; its own end asks for the library's parts again.
    EXPECT_EQ(ExistingChangeNotifier(), nullptr);
    ASSERT_TRUE(list->BrowseToPath(QString::fromStdString(PathOf("A"))));
    EXPECT_EQ(ShownFolder(*list), PathOf("A"));
    list.reset();
    EXPECT_EQ(ChangeNotifier().RegisteredCount(), 0);
}
