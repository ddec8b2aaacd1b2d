// The shared special namespaces: each one that exists has fetched its parent folder when they are
// made, and the physical desktop folder forgets what it knew when an item on the desktop changes.

#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include "ShellBrowsing/ShellTestSupport.h"

#include <QScopeGuard>
#include <filesystem>

namespace {

class KnownNamespaces_ : public TShellTest {};

} // namespace

TEST_F(KnownNamespaces_, EverySpecialNamespaceThatExistsHasFetchedItsParentFolder)
{
    FreeKnownNamespaces();
    const TKnownNamespaces& known = KnownNamespaces();
    // The desktop is its own parent; the other ones made a parent of their own.
    ASSERT_NE(known.DesktopFolder, nullptr);
    EXPECT_FALSE(known.DesktopFolder->OwnsParent());
    for (const auto& [name, item] : {std::pair{"trash", known.RecycleBinFolder.get()},
                                     std::pair{"computer", known.MyComputerFolder.get()},
                                     std::pair{"favourites", known.FavoritesFolder.get()}}) {
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->OwnsParent()) << name;
        ASSERT_NE(item->Parent(), nullptr) << name;
        EXPECT_TRUE(item->Parent()->IsDesktop()) << name;
    }
    // Folders this system does not have stay nil.
    EXPECT_EQ(known.ControlPanelFolder, nullptr);
    EXPECT_EQ(known.NetworkNeighborhoodFolder, nullptr);
}

TEST_F(KnownNamespaces_, AChangeOnTheDesktopMakesThePhysicalDesktopForgetItsIcons)
{
    const std::string desktop = FakeHome() + "/Desktop";
    std::filesystem::create_directories(desktop);
    const auto restore = qScopeGuard([&] {
        std::filesystem::remove_all(desktop);
        FreeKnownNamespaces();
        KnownNamespaces();
    });
    FreeKnownNamespaces();
    ASSERT_EQ(PhysicalDesktopPath(), desktop);
    TNamespace* physical = KnownNamespaces().PhysicalDesktopFolder.get();
    ASSERT_NE(physical, nullptr);

    // An item deeper down leaves it alone.
    physical->IconIndexFor(false);
    ASSERT_NE(physical->KnownIconIndex(false), -1);
    Item(MakeFile("deeper.txt"))->InvalidateNamespace(false);
    EXPECT_NE(physical->KnownIconIndex(false), -1);

    // An item right on the desktop makes it forget, icons too, even when the item keeps its own.
    const std::unique_ptr<TNamespace> onDesktop = CreateSpecialNamespace(CSIDL_BITBUCKET);
    ASSERT_EQ(PIDLMgr().IDCount(onDesktop->AbsolutePIDL()), 1);
    onDesktop->IconIndexFor(false);
    onDesktop->InvalidateNamespace(false);
    EXPECT_NE(onDesktop->KnownIconIndex(false), -1);
    EXPECT_EQ(physical->KnownIconIndex(false), -1);
}
