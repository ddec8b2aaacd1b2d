// How a tree reacts to each kind of change event: which events refresh what, what a refresh
// forgets of items that went away, and what happens to batches still on their way.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/notify/ShellEvents.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/core/PostedMessage.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <filesystem>

namespace {

// Adds helpers that build one shell event and hand it to a tree in the same way the change
// notifier's message would.
class ExplorerChangeReactions : public TExplorerTest {
protected:
    // Builds a batch holding a single event of the given kind. An empty path gives a null item.
    // dword1 carries the event's number, for example the icon index that an image update names.
    std::unique_ptr<TShellKitEventList> Batch(TShellKitEventKind kind, const std::string& path,
                                              std::uint32_t dword1 = 0)
    {
        auto batch = std::make_unique<TShellKitEventList>();
        TPIDLHolder item(path.empty() ? nullptr : PathToPIDL(QString::fromStdString(path)));
        // The event is pushed while the list is locked and unlocked afterwards; release passes the
        // raw pointer into the list.
        batch->LockList().push_back(std::make_unique<TShellKitEvent>(kind, item.Get(), nullptr, dword1).release());
        batch->UnlockList();
        batch->AddRef();
        return batch;
    }
    // Hands one event to the tree as the change notifier's message would.
    void Deliver(TCustomShellExplorerTree& tree, TShellKitEventKind kind, const std::string& path,
                 std::uint32_t dword1 = 0)
    {
        // release gives up the unique_ptr, so the batch is not deleted when this helper returns;
        // it travels as the message's WPARAM.
        TMessage message{VM_SHELLEVENTS, reinterpret_cast<WPARAM>(Batch(kind, path, dword1).release()), 0, 0};
        // Delivery is a direct call, so its effects can be checked on the next line without
        // running the event loop.
        tree.DeliverShellEvents(message);
    }
};

} // namespace

TEST_F(ExplorerChangeReactions, AssociationChangeRefreshesUnlessTheOptionSaysNo)
{
    for (const bool keepIconList : {false, true}) {
        SCOPED_TRACE(keepIconList ? "toNoRebuildIconListOnAssocChange" : "default");
        // Removes the file left over from the previous round, so that it appears only after the
        // tree has been built.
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
        // The new file shows up only when the event refreshed the tree, and with the option set it
        // does not.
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
    // Two different icon indexes, each marked as loaded, so that the update for 1001 can be seen
    // to reach only the first item.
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
    // The event names a folder that has no node in the tree, yet the whole tree is refreshed and
    // the new file appears.
    Deliver(*list, TShellKitEventKind::MEDIAINSERTED, PathOf("never-opened/inner"));
    EXPECT_NE(RowNamed(*list, "arrived.txt"), nullptr);
}

TEST_F(ExplorerChangeReactions, SwitchingTrackingOffAppliesTheBatchesOnTheirWay)
{
    MakeFile("old.txt");
    auto list = MakeList(Dir(), true);
    ASSERT_TRUE(list->ChangeNotifierOn());
    MakeFile("posted.txt");
    // The batch is posted rather than delivered, so it is still queued when tracking is switched
    // off.
    PostMessageTo(list.get(),
                  TMessage{VM_SHELLEVENTS, reinterpret_cast<WPARAM>(Batch(TShellKitEventKind::UPDATEDIR, Dir()).release()),
                           0, 0});
    TVETMiscOptions misc = list->VETMiscOptions();
    misc.Exclude(toChangeNotifierThread);
    list->SetVETMiscOptions(misc);
    EXPECT_FALSE(list->ChangeNotifierOn());
    // The events loop is never run here, so the row can only come from switching the option off,
    // which applies the queued batch at once.
    EXPECT_NE(RowNamed(*list, "posted.txt"), nullptr) << "applied at once, not dropped";
}

TEST_F(ExplorerChangeReactions, TheSessionsEndStopsFollowingChanges)
{
    auto list = MakeList(Dir(), true);
    ASSERT_TRUE(list->ChangeNotifierOn());
    const int registered = ChangeNotifier().RegisteredCount();
    // What the session manager's request does when the desktop session ends; the tree does not
    // look at the manager, so none is passed.
    const QMetaObject& application = QGuiApplication::staticMetaObject;
    // methodIndex counts from the root of the class chain, while activate takes an index local to
    // the class, which is why the method offset is subtracted.
    const int signal = QMetaMethod::fromSignal(&QGuiApplication::commitDataRequest).methodIndex();
    // Slot 0 is the return value and slot 1 the session manager pointer; both are left null.
    void* arguments[] = {nullptr, nullptr};
    QMetaObject::activate(QCoreApplication::instance(), &application, signal - application.methodOffset(), arguments);
    EXPECT_FALSE(list->ChangeNotifierOn());
    EXPECT_EQ(ChangeNotifier().RegisteredCount(), registered - 1);
}

TEST_F(ExplorerChangeReactions, ItemMadeAgainAfterItVanishedComesBackUnchecked)
{
    MakeFile("checked.txt");
    auto list = MakeList(Dir());
    // Check support has to be added and the tree rebuilt before rows can carry check marks.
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
    // The new node is made ready before its mark is read, so the result reflects its own state and
    // not a mark carried over from the deleted item of the same name.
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
    // b is gone and so is a, the earlier neighbour, so selection and focus can only move on to c.
    tree->RefreshNodeChildren(b, false);
    PLazyNode c = RowNamed(*tree, "c", root);
    EXPECT_TRUE(tree->GetNodeSelected(c)) << "the earlier sibling is gone too";
    EXPECT_EQ(tree->FocusNode(), c);
}

TEST_F(ExplorerChangeReactions, FocusOfADeletedRowGoesToTheNextRowElseToItsFolderWhichIsSelected)
{
    struct TCase {
        const char* Name;
        const char* Deleted;
        bool Selected;
        const char* Focused; // nil: the folder
    };
    const TCase cases[] = {
        {"NextRow", "one", true, "two"},
        {"LastRowSelected", "two", true, nullptr},
        {"LastRowOnlyFocused", "two", false, nullptr},
    };
    int round = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each round uses a new folder, so the directories from earlier rounds do not clash with
        // this one.
        const std::string folder = "top" + std::to_string(round++);
        MakeDir(folder + "/one");
        MakeDir(folder + "/two");
        auto tree = MakeTree(Dir());
        PLazyNode top = RowNamed(*tree, folder, tree->FirstNodeRaw());
        ASSERT_NE(top, nullptr);
        // The folder is expanded so that its child rows exist and can be selected and focused.
        tree->SetNodeExpanded(top, true);
        PLazyNode gone = RowNamed(*tree, c.Deleted, top);
        ASSERT_NE(gone, nullptr);
        tree->DeselectAll();
        tree->SetNodeSelected(gone, c.Selected);
        tree->AssignFocusedNode(gone);
        std::filesystem::remove(PathOf(folder + "/" + c.Deleted));
        Deliver(*tree, TShellKitEventKind::UPDATEDIR, PathOf(folder));
        ASSERT_EQ(RowNamed(*tree, c.Deleted, top), nullptr);
        // A null Focused means the focus falls back to the folder row, which then has to be
        // selected even when the deleted row was only focused.
        PLazyNode expected = c.Focused ? RowNamed(*tree, c.Focused, top) : top;
        EXPECT_EQ(tree->FocusNode(), expected);
        EXPECT_TRUE(tree->GetNodeSelected(expected));
    }
}

namespace {

struct TNewRowsSortCase {
    const char* Name;
    TSortDirection Direction;
    bool FoldersOnly;
    std::vector<std::string> Rows;
};

} // namespace

// Runs the new-rows test once for each combination of sort direction and listed objects.
class ExplorerNewRowsOrder : public ExplorerChangeReactions, public testing::WithParamInterface<TNewRowsSortCase> {};

// A list of files keeps its rows where they are and puts new ones after them; a list of folders
// only is sorted again.
TEST_P(ExplorerNewRowsOrder, RowsAChangeAddsComeLastUnlessOnlyFoldersAreListed)
{
    const bool folders = GetParam().FoldersOnly;
    const auto make = [&](const std::string& name) {
        if (folders)
            MakeDir(name);
        else
            MakeFile(name);
    };
    make("b");
    make("d");
    auto list = MakeList(Dir());
    if (folders)
        list->SetFileObjects(TFileObjects{TFileObject::foFolders});
    list->Header().SetSortColumn(0);
    list->Header().SetSortDirection(GetParam().Direction);
    // The sort is set on the header and the existing rows are sorted too, so "b" and "d" already
    // stand in direction order before the change.
    list->SortChildren(nullptr, 0, GetParam().Direction, false);
    make("a");
    make("c");
    // Files: "a" and "c" come after the old rows in name order, even for a descending sort.
    // Folders: all four rows are sorted again in the header's direction.
    Deliver(*list, TShellKitEventKind::UPDATEDIR, Dir());
    EXPECT_EQ(RowNames(*list), GetParam().Rows);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, ExplorerNewRowsOrder,
    testing::Values(TNewRowsSortCase{"FilesAscending", TSortDirection::sdAscending, false, {"b", "d", "a", "c"}},
                    TNewRowsSortCase{"FilesDescending", TSortDirection::sdDescending, false, {"d", "b", "a", "c"}},
                    TNewRowsSortCase{"FoldersAscending", TSortDirection::sdAscending, true, {"a", "b", "c", "d"}},
                    TNewRowsSortCase{"FoldersDescending", TSortDirection::sdDescending, true, {"d", "c", "b", "a"}}),
    [](const testing::TestParamInfo<TNewRowsSortCase>& info) { return std::string(info.param.Name); });
