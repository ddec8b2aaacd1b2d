// How a tree reacts to each kind of change event: which events refresh what, what a refresh
// forgets of items that went away, and what happens to batches still on their way.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/notify/ShellEvents.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/core/PostedMessage.h"

#include <filesystem>

namespace {

class ExplorerChangeReactions : public TExplorerTest {
protected:
    std::unique_ptr<TShellKitEventList> Batch(TShellKitEventKind kind, const std::string& path,
                                              std::uint32_t dword1 = 0)
    {
        auto batch = std::make_unique<TShellKitEventList>();
        TPIDLHolder item(path.empty() ? nullptr : PathToPIDL(QString::fromStdString(path)));
        batch->LockList().push_back(std::make_unique<TShellKitEvent>(kind, item.Get(), nullptr, dword1).release());
        batch->UnlockList();
        batch->AddRef();
        return batch;
    }
    // Hands one event to the tree as the change notifier's message would.
    void Deliver(TCustomShellExplorerTree& tree, TShellKitEventKind kind, const std::string& path,
                 std::uint32_t dword1 = 0)
    {
        TMessage message{VM_SHELLEVENTS, reinterpret_cast<WPARAM>(Batch(kind, path, dword1).release()), 0, 0};
        tree.DeliverShellEvents(message);
    }
};

} // namespace

TEST_F(ExplorerChangeReactions, AssociationChangeRefreshesUnlessTheOptionSaysNo)
{
    for (const bool keepIconList : {false, true}) {
        SCOPED_TRACE(keepIconList ? "toNoRebuildIconListOnAssocChange" : "default");
        std::filesystem::remove(PathOf("later.txt"));
        MakeFile("first.txt");
        auto list = MakeList(Dir());
        if (keepIconList) {
            TVETMiscOptions misc = list->VETMiscOptions();
            misc.Include(toNoRebuildIconListOnAssocChange);
            list->SetVETMiscOptions(misc);
        }
        MakeFile("later.txt");
        Deliver(*list, TShellKitEventKind::ASSOCCHANGED, {});
        EXPECT_EQ(RowNamed(*list, "later.txt") != nullptr, !keepIconList);
    }
}

TEST_F(ExplorerChangeReactions, ImageUpdateMakesOnlyTheUsersOfThatIconForgetIt)
{
    MakeFile("a.txt");
    MakeFile("b.txt");
    auto list = MakeList(Dir());
    TNamespace* a = list->NodeNamespace(RowNamed(*list, "a.txt"));
    TNamespace* b = list->NodeNamespace(RowNamed(*list, "b.txt"));
    a->SetIconIndexFromThread(1001, true);
    b->SetIconIndexFromThread(1002, true);
    ASSERT_EQ(a->IconIndexFor(false), 1001);
    Deliver(*list, TShellKitEventKind::UPDATEIMAGE, {}, 1001);
    EXPECT_FALSE(a->ThreadIconLoaded()) << "the icon's user looks its icon up again";
    EXPECT_TRUE(b->ThreadIconLoaded());
    EXPECT_EQ(b->IconIndexFor(false), 1002);
}

TEST_F(ExplorerChangeReactions, MediaEventOnTheRootsVolumeWithoutANodeRefreshesTheTree)
{
    MakeDir("never-opened/inner");
    auto list = MakeList(Dir());
    MakeFile("arrived.txt");
    Deliver(*list, TShellKitEventKind::MEDIAINSERTED, PathOf("never-opened/inner"));
    EXPECT_NE(RowNamed(*list, "arrived.txt"), nullptr);
}

TEST_F(ExplorerChangeReactions, SwitchingTrackingOffAppliesTheBatchesOnTheirWay)
{
    MakeFile("old.txt");
    auto list = MakeList(Dir(), true);
    ASSERT_TRUE(list->ChangeNotifierOn());
    MakeFile("posted.txt");
    PostMessageTo(list.get(),
                  TMessage{VM_SHELLEVENTS, reinterpret_cast<WPARAM>(Batch(TShellKitEventKind::UPDATEDIR, Dir()).release()),
                           0, 0});
    TVETMiscOptions misc = list->VETMiscOptions();
    misc.Exclude(toChangeNotifierThread);
    list->SetVETMiscOptions(misc);
    EXPECT_FALSE(list->ChangeNotifierOn());
    EXPECT_NE(RowNamed(*list, "posted.txt"), nullptr) << "applied at once, not dropped";
}

TEST_F(ExplorerChangeReactions, ItemMadeAgainAfterItVanishedComesBackUnchecked)
{
    MakeFile("checked.txt");
    auto list = MakeList(Dir());
    list->TreeOptions().SetMiscOptions(list->TreeOptions().MiscOptions() + toCheckSupport);
    list->RebuildTree();
    list->SetNodeCheckMark(RowNamed(*list, "checked.txt"), csCheckedNormal);
    ASSERT_EQ(list->GetNodeCheckMark(RowNamed(*list, "checked.txt")), csCheckedNormal);
    std::filesystem::remove(PathOf("checked.txt"));
    Deliver(*list, TShellKitEventKind::UPDATEDIR, Dir());
    ASSERT_EQ(RowNamed(*list, "checked.txt"), nullptr);
    MakeFile("checked.txt");
    Deliver(*list, TShellKitEventKind::UPDATEDIR, Dir());
    PLazyNode again = RowNamed(*list, "checked.txt");
    ASSERT_NE(again, nullptr);
    list->EnsureNodeReady(again, false);
    EXPECT_EQ(list->GetNodeCheckMark(again), csUncheckedNormal);
}

TEST_F(ExplorerChangeReactions, SelectionMovesToABrowsableNeighbourOfAVanishedFolder)
{
    MakeDir("a");
    MakeDir("b");
    MakeDir("c");
    auto tree = MakeTree(Dir());
    PLazyNode root = tree->FirstNodeRaw();
    PLazyNode b = RowNamed(*tree, "b", root);
    ASSERT_NE(b, nullptr);
    tree->DeselectAll();
    tree->SetNodeSelected(b, true);
    tree->AssignFocusedNode(b);
    std::filesystem::remove(PathOf("a"));
    std::filesystem::remove(PathOf("b"));
    tree->RefreshNodeChildren(b, false);
    PLazyNode c = RowNamed(*tree, "c", root);
    EXPECT_TRUE(tree->GetNodeSelected(c)) << "the earlier sibling is gone too";
    EXPECT_EQ(tree->FocusNode(), c);
}

namespace {

struct TNewRowsSortCase {
    const char* Name;
    TSortDirection Direction;
    std::vector<std::string> Rows;
};

} // namespace

class ExplorerNewRowsOrder : public ExplorerChangeReactions, public testing::WithParamInterface<TNewRowsSortCase> {};

TEST_P(ExplorerNewRowsOrder, RowsAChangeAddsGoWhereTheSortPutsThem)
{
    MakeFile("b.txt");
    MakeFile("d.txt");
    auto list = MakeList(Dir());
    list->Header().SetSortColumn(0);
    list->Header().SetSortDirection(GetParam().Direction);
    list->SortChildren(nullptr, 0, GetParam().Direction, false);
    MakeFile("a.txt");
    MakeFile("c.txt");
    Deliver(*list, TShellKitEventKind::UPDATEDIR, Dir());
    EXPECT_EQ(RowNames(*list), GetParam().Rows);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, ExplorerNewRowsOrder,
    testing::Values(TNewRowsSortCase{"Ascending", TSortDirection::sdAscending, {"a.txt", "b.txt", "c.txt", "d.txt"}},
                    TNewRowsSortCase{"Descending", TSortDirection::sdDescending, {"d.txt", "c.txt", "b.txt", "a.txt"}}),
    [](const testing::TestParamInfo<TNewRowsSortCase>& info) { return std::string(info.param.Name); });
