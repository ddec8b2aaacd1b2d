// Captured tree states and named views over temporary folders: what a capture keeps, that a
// view comes back in another tree and through a file, that check marks and per-folder column
// layouts survive refreshes, browsing and streams, and that damaged or old streams are handled.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/views/ExplorerViewManager.h"
#include "ShellBrowsing/Source/views/NodeStorage.h"
#include "ShellBrowsing/Source/views/ViewStreamIO.h"

#include "TreeView/Source/core/LTOptions.h"
#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/Streams.h"

#include <filesystem>

namespace {

// The node of a path below the tree's single root node ("a/b").
PLazyNode NodeAt(TCustomShellExplorerTree& tree, const std::string& path)
{
    PLazyNode node = tree.FirstNodeRaw();
    std::size_t start = 0;
    while (node && start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        tree.SetNodeExpanded(node, true);
        node = RowNamed(tree, name, node);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return node;
}

std::vector<std::string> SelectedPaths(TCustomShellExplorerTree& tree)
{
    std::vector<std::string> paths;
    for (PLazyNode node : tree.CollectSelectedNodes(false))
        paths.push_back(tree.NodeNamespace(node)->PathBytes());
    return paths;
}

std::string ListPath(PCItemIDList list)
{
    TNamespace ns(PIDLMgr().CopyPIDL(list));
    return list ? ns.PathBytes() : std::string();
}

std::string Saved(TStreamableClass& object, std::int32_t version)
{
    TMemoryStream stream;
    object.SaveToStream(stream, version, true);
    return std::string(stream.View());
}

class ExplorerViews : public TExplorerTest {
protected:
    void MakeFolders()
    {
        MakeDir("A/B/x");
        MakeDir("C/y");
        MakeDir("D");
    }
};

} // namespace

// The fixture's folders are A/B/x, C/y and D below Dir(), so A, B and C each have a child folder
// and D has none.
TEST_F(ExplorerViews, ACaptureKeepsTheDeepestOpenFoldersAndRestoringOpensTheirPaths)
{
    MakeFolders();
    auto tree = MakeTree(Dir());
    // Called only for its side effect: NodeAt expands the root row and A on the way to B, but it
    // does not open B itself.
    NodeAt(*tree, "A/B");
    tree->SetNodeExpanded(NodeAt(*tree, "A/B"), true);
    tree->SetNodeExpanded(NodeAt(*tree, "C"), true);
    tree->DeselectAll();
    tree->SetNodeSelected(NodeAt(*tree, "C"), true);
    tree->AssignFocusedNode(NodeAt(*tree, "D"));

    TVETPersistent state;
    state.SaveTree(*tree, true, true);
    std::vector<std::string> leaves;
    for (const TLeafNode& leaf : state.LeafNodes())
        leaves.push_back(ListPath(leaf.PIDL.Get()));
    // LeafNodes has no order the test relies on, so the paths are sorted before they are compared.
    std::sort(leaves.begin(), leaves.end());
    // Root and A are open too, but each has an open folder below it, so only B and C count as
    // deepest. B is open with x closed beneath it, and C is open with y closed.
    EXPECT_EQ(leaves, (std::vector<std::string>{PathOf("A/B"), PathOf("C")}));
    EXPECT_EQ(ListPath(state.FocusPIDL()), PathOf("D"));
    // The tree was built on a folder path, not on a fixed location, so the capture records a
    // custom root.
    EXPECT_EQ(state.RootFolder(), TRootFolder::rfCustom);

    // Written and read back, the state names the same things.
    TMemoryStream stream(Saved(state, ViewStreamVersion));
    TVETPersistent loaded;
    // Passing true makes the load take the version from the stream header that Saved wrote.
    loaded.LoadFromStream(stream, 0, true);
    // The whole stream must be consumed, so a reader that skips or over-reads a field fails here.
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(loaded.RootFolderCustomPath(), state.RootFolderCustomPath());
    EXPECT_TRUE(ILIsEqual(loaded.UppermostPIDL(), state.UppermostPIDL()));
    EXPECT_TRUE(ILIsEqual(loaded.FocusPIDL(), state.FocusPIDL()));
    EXPECT_TRUE(ILIsEqual(loaded.SelectionParent(), state.SelectionParent()));
    // Only the counts are compared here; the restore below checks what the entries name.
    ASSERT_EQ(loaded.Selection().size(), state.Selection().size());
    ASSERT_EQ(loaded.LeafNodes().size(), state.LeafNodes().size());

    // Another tree, showing something else, takes the whole view over.
    auto other = MakeTree(PathOf("D"));
    // The other tree starts at D. The restore must also replace its root path, or A, B and C would
    // not be reachable from it.
    loaded.RestoreTree(*other, true, true, true);
    EXPECT_EQ(other->RootFolderCustomPath().toStdString(), Dir() + "/");
    // NodeAt opens only the ancestors of the row it returns, so each row's own nsOpen flag comes
    // from the restore.
    for (const char* open : {"A", "A/B", "C"})
        EXPECT_TRUE(NodeAt(*other, open)->Has(nsOpen)) << open;
    // D was focused but never expanded, and the restore must not open it.
    EXPECT_FALSE(NodeAt(*other, "D")->Has(nsOpen));
    EXPECT_EQ(other->NodeNamespace(other->FocusNode())->PathBytes(), PathOf("D"));
    EXPECT_EQ(SelectedPaths(*other), (std::vector<std::string>{PathOf("C")}));
}

TEST_F(ExplorerViews, ASelectionComesBackWhateverTheSortAndPassesOverDeletedItems)
{
    for (const char* name : {"a.php", "b.txt", "c.php", "d.txt"})
        MakeFile(std::string("F/") + name, std::string(static_cast<std::size_t>(name[0] - 'a' + 1) * 10, 'x'));
    auto list = MakeList(PathOf("F"));
    // The list builds its columns again with every rebuild; this keeps their sort meanwhile.
    TVETMiscOptions misc = list->VETMiscOptions();
    misc.Include(toPersistListviewColumnSort);
    list->SetVETMiscOptions(misc);
    for (const char* name : {"b.txt", "c.php", "d.txt"})
        list->SetNodeSelected(RowNamed(*list, name), true);
    TVETPersistent state;
    state.SaveTree(*list, true, true);
    // c.php goes from disk after the capture, so its saved entry has no row to come back to.
    std::filesystem::remove(PathOf("F/c.php"));
    list->SortByColumn(1);
    // Two clicks on column 1 leave the rows in descending size order: d.txt, c.php, b.txt, a.php.
    list->SortByColumn(1); // descending by size
    state.RestoreTree(*list, true, false, true);
    // The restored selection follows the current sort (40 bytes before 20) and silently skips the
    // deleted c.php.
    EXPECT_EQ(SelectedPaths(*list), (std::vector<std::string>{PathOf("F/d.txt"), PathOf("F/b.txt")}));
}

TEST_F(ExplorerViews, NamedViewsAreStoredOverwrittenAndShownUnderAnyLetterCase)
{
    MakeFolders();
    auto tree = MakeTree(Dir());
    tree->SetNodeExpanded(NodeAt(*tree, "A"), true);
    tree->DeselectAll();
    tree->SetNodeSelected(NodeAt(*tree, "A/B"), true);
    tree->AssignFocusedNode(NodeAt(*tree, "A/B"));
    TViewManager& views = tree->ViewManager();
    views.StoreView(QStringLiteral("Work"), *tree);
    views.StoreView(QStringLiteral("Other"), *tree);
    // The name differs from "Work" only in letter case, so it replaces that view instead of adding
    // a third.
    views.StoreView(QStringLiteral("WORK"), *tree);
    // The two views are "Work" (now overwritten as "WORK") and "Other".
    EXPECT_EQ(views.Views.Count(), 2);

    tree->SetNodeExpanded(NodeAt(*tree, "A"), false);
    tree->DeselectAll();
    tree->SetNodeSelected(NodeAt(*tree, "D"), true);
    // An unknown name leaves the tree as it is, so D stays the only selection.
    views.ShowView(QStringLiteral("no such view"), *tree);
    EXPECT_EQ(SelectedPaths(*tree), (std::vector<std::string>{PathOf("D")}));

    // A lower-case lookup still finds the view stored as "WORK".
    views.ShowView(QStringLiteral("work"), *tree);
    // The view was captured with A open, while A was closed just before this restore.
    EXPECT_TRUE(NodeAt(*tree, "A")->Has(nsOpen));
    EXPECT_EQ(SelectedPaths(*tree), (std::vector<std::string>{PathOf("A/B")}));
    EXPECT_EQ(tree->NodeNamespace(tree->FocusNode())->PathBytes(), PathOf("A/B"));
}

TEST_F(ExplorerViews, CheckMarksSurviveARefreshAndTravelWithAGlobalViewThroughAFile)
{
    MakeFolders();
    auto tree = MakeTree(Dir(), true);
    tree->SetNodeCheckMark(NodeAt(*tree, "C"), csCheckedNormal);
    tree->SetNodeCheckMark(NodeAt(*tree, "A/B"), csCheckedNormal);
    // A/B is checked and then unchecked again, so its final state is unchecked.
    tree->SetNodeCheckMark(NodeAt(*tree, "A/B"), csUncheckedNormal);
    ASSERT_TRUE(tree->RefreshKeepingState(false));
    EXPECT_EQ(tree->GetNodeCheckMark(NodeAt(*tree, "C")), csCheckedNormal);
    EXPECT_EQ(tree->GetNodeCheckMark(NodeAt(*tree, "A/B")), csUncheckedNormal);
    TPIDLHolder b(PathToPIDL(PathOf("A/B")));
    // Unchecking removes the item's check record altogether rather than storing an unchecked
    // state.
    EXPECT_EQ(tree->ViewState().NodeStorage().FindStored(b.Get(), stChecks), nullptr);

    TGlobalViewManager global;
    global.StoreView(QStringLiteral("checked"), *tree);
    const QString file = QString::fromStdString(PathOf("views.dat"));
    global.SaveToFile(file, 0, false);

    TGlobalViewManager reread;
    // The file is read back into a second manager, so nothing from the first manager's memory can
    // leak into the result.
    reread.LoadFromFile(file, 0, false);
    EXPECT_EQ(reread.StreamVersion, ViewStreamVersion);
    auto fresh = MakeTree(PathOf("D"), true);
    // The view is found under a name that differs from the stored one in letter case. The fresh
    // tree starts at D and must be moved to Dir().
    reread.ShowView(QStringLiteral("Checked"), *fresh);
    EXPECT_EQ(fresh->GetNodeCheckMark(NodeAt(*fresh, "C")), csCheckedNormal);
    // D never had a record, so it shows the default unchecked state.
    EXPECT_EQ(fresh->GetNodeCheckMark(NodeAt(*fresh, "D")), csUncheckedNormal);
}

TEST_F(ExplorerViews, StreamsOfEveryVersionLoadAndDamagedOnesChangeNothing)
{
    MakeFolders();
    // A non-ASCII folder name checks that paths survive every stream version.
    MakeDir("Prüfung");
    auto tree = MakeTree(PathOf("Prüfung"));
    // The tree shows Prüfung's items but is given Dir() as its custom root. The view must keep
    // that root, not the folder the tree was built on.
    tree->SetRootFolderCustomPath(QString::fromStdString(Dir()));
    tree->SetNodeExpanded(NodeAt(*tree, "A"), true);
    TViewManager views;
    // The name is stored with a capital Ü and later looked up with a small ü, so the
    // case-insensitive match must go beyond ASCII.
    views.StoreView(QStringLiteral("Übersicht"), *tree);
    auto other = MakeTree(PathOf("Prüfung"));
    views.StoreView(QStringLiteral("second"), *other);

    // The same two views are written at each version from 0 up to the current one, and each stream
    // must load both.
    for (std::int32_t version = 0; version <= ViewStreamVersion; ++version) {
        SCOPED_TRACE(version);
        TMemoryStream stream(Saved(views, version));
        TViewManager loaded;
        loaded.LoadFromStream(stream, 0, true);
        ASSERT_EQ(loaded.Views.Count(), 2);
        TView* first = loaded.FindView(QStringLiteral("übersicht"));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->RootFolderCustomPath(), tree->RootFolderCustomPath());
        // The second view was captured from a tree left on Prüfung, so its root path is that
        // folder with a trailing slash.
        EXPECT_EQ(loaded.FindView(QStringLiteral("SECOND"))->RootFolderCustomPath().toStdString(),
                  PathOf("Prüfung") + "/");
        // Only A was opened in the first view, and it has no open folder below it, so the capture
        // holds a single leaf.
        ASSERT_EQ(first->LeafNodes().size(), 1u);
        EXPECT_EQ(ListPath(first->LeafNodes()[0].PIDL.Get()), PathOf("A"));
    }

    // Cut anywhere or with a count the data cannot hold, nothing is replaced.
    const std::string good = Saved(views, ViewStreamVersion);
    TViewManager target;
    target.StoreView(QStringLiteral("kept"), *other);
    // Every third prefix length is tried, from an empty stream up to one byte short of the whole.
    // Each must throw and leave the one view "kept".
    for (std::size_t length = 0; length < good.size(); length += 3) {
        TMemoryStream cut(good.substr(0, length));
        EXPECT_THROW(target.LoadFromStream(cut, 0, true), EStreamError) << length;
        ASSERT_EQ(target.Views.Count(), 1);
        EXPECT_NE(target.FindView(QStringLiteral("kept")), nullptr);
    }
    std::string huge = good;
    // The four bytes at offset 8 are overwritten; the length stays the same, so every later offset
    // is unchanged.
    huge.replace(8, 4, std::string("\xff\xff\xff\x0f", 4)); // the view count
    TMemoryStream stream(huge);
    // A count that the remaining bytes cannot hold is refused, and the stored view is still the
    // only one.
    EXPECT_THROW(target.LoadFromStream(stream, 0, true), EReadError);
    EXPECT_EQ(target.Views.Count(), 1);
}

TEST_F(ExplorerViews, EachFolderKeepsItsColumnLayoutWhileBrowsingRefreshingAndThroughViews)
{
    MakeFile("A/a.php");
    MakeFile("B/b.php");
    auto list = MakeList(Dir());
    // Without this option the list keeps no per-folder column layout.
    list->SetVETMiscOptions(list->VETMiscOptions() + toPersistentColumns);
    ASSERT_TRUE(list->BrowseToPath(QString::fromStdString(PathOf("A"))));
    TLazyTreeColumns& columns = list->Header().Columns();
    // Columns 1 to 3 are changed below, so at least four must exist.
    ASSERT_GE(columns.Count(), 4);
    // The width A's column 1 had before any change, used later to show that B kept the default.
    const int defaultWidth = columns[1]->Width();
    columns[1]->SetWidth(33);
    columns[2]->SetOptions(columns[2]->Options() - coVisible);
    // Moving column 3 to the front is the third part of A's layout, next to the width of 33 and
    // the hidden column 2.
    columns[3]->SetPosition(0);
    // Records A's current layout in the list's storage before browsing away.
    list->StoreColumnState();

    auto layoutIsA = [&] {
        return columns[1]->Width() == 33 && !columns[2]->Options().Contains(coVisible) && columns[3]->Position() == 0;
    };
    ASSERT_TRUE(list->BrowseToPath(QString::fromStdString(PathOf("B"))));
    EXPECT_EQ(columns[1]->Width(), defaultWidth);
    EXPECT_TRUE(columns[2]->Options().Contains(coVisible));
    // In B column 3 stands at its own index, which shows that A's move did not carry over.
    EXPECT_EQ(columns[3]->Position(), 3);
    ASSERT_TRUE(list->BrowseToPath(QString::fromStdString(PathOf("A"))));
    EXPECT_TRUE(layoutIsA());
    // A refresh rebuilds the columns, and they must come back with A's layout.
    ASSERT_TRUE(list->RefreshKeepingState(false));
    EXPECT_TRUE(layoutIsA());

    TGlobalViewManager global;
    global.StoreView(QStringLiteral("layout"), *list);
    // Written at version 0, yet the per-folder layout must still survive the round trip.
    TMemoryStream stream(Saved(global, 0));
    TGlobalViewManager reread;
    reread.LoadFromStream(stream, 0, false);
    auto fresh = MakeList(PathOf("B"));
    // The fresh list needs the option too, or the stored layout would not be applied.
    fresh->SetVETMiscOptions(fresh->VETMiscOptions() + toPersistentColumns);
    reread.ShowView(QStringLiteral("layout"), *fresh);
    TLazyTreeColumns& freshColumns = fresh->Header().Columns();
    // The list was built on B, and showing the view moves it to A.
    EXPECT_EQ(ShownFolder(*fresh), PathOf("A"));
    EXPECT_EQ(freshColumns[1]->Width(), 33);
    EXPECT_FALSE(freshColumns[2]->Options().Contains(coVisible));
    EXPECT_EQ(freshColumns[3]->Position(), 0);
}

TEST_F(ExplorerViews, ASelectionOfWhichNothingComesBackLeavesNoFocus)
{
    MakeFile("F/gone.txt");
    MakeFile("F/stays.txt");
    auto list = MakeList(PathOf("F"));
    SelectRows(*list, {"gone.txt"});
    ASSERT_NE(list->FocusNode(), nullptr);
    TVETPersistent state;
    state.SaveTree(*list, true, true);
    std::filesystem::remove(PathOf("F/gone.txt"));
    list->RefreshNodeChildren(list->HiddenRoot(), true);
    // A different selection and focus are set up so the restore has something to clear.
    list->SetNodeSelected(RowNamed(*list, "stays.txt"), true);
    list->AssignFocusedNode(RowNamed(*list, "stays.txt"));
    state.RestoreSelection(*list);
    // The restore replaces the current selection. With none of the saved items left, nothing is
    // selected.
    EXPECT_EQ(list->SelectionCount(), 0u);
    EXPECT_EQ(list->FocusNode(), nullptr) << "the focus goes with the selection";

    // With items that come back, the first of them takes the focus.
    SelectRows(*list, {"stays.txt"});
    state.SaveTree(*list, true, true);
    list->DeselectAll();
    list->AssignFocusedNode(nullptr);
    // Focus was cleared beforehand, so only the restore can set it.
    state.RestoreSelection(*list);
    EXPECT_EQ(list->FocusNode(), RowNamed(*list, "stays.txt"));
}

TEST_F(ExplorerViews, ACaptureStartsAtTheRootRowAndKeepsItClosedWhenItWasClosed)
{
    MakeFolders();
    auto tree = MakeTree(Dir());
    PLazyNode root = tree->FirstNodeRaw();
    ASSERT_TRUE(root->Has(nsOpen));
    // The root row opens when the tree is built, and this closes it before the capture.
    tree->SetNodeExpanded(root, false);
    TVETPersistent state;
    ASSERT_TRUE(state.SaveTree(*tree, true, true));
    ASSERT_EQ(state.LeafNodes().size(), 1u);
    // A closed root leaves a single leaf: the root itself, marked not expanded. A slash is
    // appended to both sides so the paths compare equal whether or not they already end in one.
    EXPECT_EQ(ListPath(state.LeafNodes()[0].PIDL.Get()) + "/", Dir() + "/");
    EXPECT_FALSE(state.LeafNodes()[0].Expanded);

    auto other = MakeTree(PathOf("D"));
    // The other tree starts at D and must take Dir() as its root.
    state.RestoreTree(*other, true, true, true);
    ASSERT_NE(other->FirstNodeRaw(), nullptr);
    EXPECT_EQ(other->NodeNamespace(other->FirstNodeRaw())->PathBytes() + "/", Dir() + "/");
    EXPECT_FALSE(other->FirstNodeRaw()->Has(nsOpen)) << "the root row comes back closed";
}

TEST_F(ExplorerViews, AnUppermostRowWhoseItemIsGoneIsCapturedAsItsNearestNeighbour)
{
    for (int i = 0; i < 60; ++i)
        MakeFile("F/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt");
    auto list = MakeList(PathOf("F"));
    struct Case {
        std::vector<std::string> gone;
        std::string expected;
    };
    // An earlier sibling first, else a later one.
    for (const Case& c : {Case{{"f30.txt"}, "f29.txt"}, Case{{"f00.txt", "f01.txt"}, "f02.txt"}}) {
        SCOPED_TRACE(c.gone.front());
        // The top row is set before the files are deleted, and the list is not refreshed, so the
        // row stays while its item is gone.
        list->SetNodeAtTop(RowNamed(*list, c.gone.front()));
        ASSERT_EQ(list->NodeAtTop(), RowNamed(*list, c.gone.front()));
        for (const std::string& name : c.gone)
            std::filesystem::remove(PathOf("F/" + name));
        TVETPersistent state;
        ASSERT_TRUE(state.SaveTree(*list, true, true));
        EXPECT_EQ(ListPath(state.UppermostPIDL()), PathOf("F/" + c.expected));
    }
}

TEST_F(ExplorerViews, AShownGlobalViewGivesEveryRowItMadeItsStoredCheckMark)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        MakeFile(std::string("F/") + name);
    MakeDir("G");
    const auto checkedList = [&](const std::string& folder) {
        auto list = MakeList(folder);
        // Check support has to be on before any check mark is set or shown.
        list->TreeOptions().SetMiscOptions(list->TreeOptions().MiscOptions() + toCheckSupport);
        return list;
    };
    auto list = checkedList(PathOf("F"));
    list->SetNodeCheckMark(RowNamed(*list, "b.txt"), csCheckedNormal);
    list->SetNodeCheckMark(RowNamed(*list, "c.txt"), csCheckedNormal);
    TGlobalViewManager global;
    // The capture holds a check mark for b.txt and c.txt only.
    global.StoreView(QStringLiteral("checked"), *list);

    auto fresh = checkedList(PathOf("G"));
    global.ShowView(QStringLiteral("checked"), *fresh);
    // The fresh list was built on G, and showing the view moves it to F.
    ASSERT_EQ(ShownFolder(*fresh), PathOf("F"));
    // Read without painting or walking to them: only the view's showing initialised the rows.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        PLazyNode row = RowNamed(*fresh, name);
        ASSERT_NE(row, nullptr) << name;
        // Nothing painted or walked to these rows, so only the view's showing could have marked
        // them ready.
        EXPECT_TRUE(row->Has(nsReady)) << name;
        // Only a.txt had no stored mark, so it alone stays unchecked.
        EXPECT_EQ(fresh->GetNodeCheckMark(row), name[0] == 'a' ? csUncheckedNormal : csCheckedNormal) << name;
    }
}

TEST_F(ExplorerViews, ACaptureInitialisesEveryRowTheListHolds)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        MakeFile(std::string("F/") + name);
    auto list = MakeList(PathOf("F"));
    const auto unready = [&] {
        int count = 0;
        // Walks every row the list holds and counts those not yet marked ready.
        for (PLazyNode node = list->FirstNodeRaw(); node; node = list->NextNodeRaw(node))
            count += node->Has(nsReady) ? 0 : 1;
        return count;
    };
    ASSERT_GT(unready(), 0) << "a list initialises its rows as it shows them";
    TVETPersistent state;
    ASSERT_TRUE(state.SaveTree(*list, true, true));
    // After the capture no row is left unready.
    EXPECT_EQ(unready(), 0);
}

TEST_F(ExplorerViews, AViewOfATreeWhoseRootIsGoneIsNotAdded)
{
    MakeDir("D/sub");
    auto tree = MakeTree(PathOf("D"));
    // The root folder goes from disk after the tree was built on it.
    std::filesystem::remove_all(PathOf("D"));
    int invalid = 0;
    // Counts each time a capture reports the lost root.
    tree->OnInvalidRootNamespace = [&](TCustomShellExplorerTree*) { ++invalid; };
    TViewManager views;
    views.StoreView(QStringLiteral("gone"), *tree);
    TGlobalViewManager global;
    global.StoreView(QStringLiteral("gone"), *tree);
    // Neither manager adds a view for a tree whose root is gone.
    EXPECT_EQ(views.Views.Count(), 0);
    EXPECT_EQ(global.Views.Count(), 0);
    EXPECT_EQ(invalid, 2) << "each refused capture reports the lost root";
}

// Where a list stands after a restore: at the uppermost row when that is asked for, else with
// the focused row at the top, else where it was.
enum class TStandsAt { Uppermost, Focused, SameOffset };

// One case for the parameterised test, with Name also serving as the gtest case name.
struct TStandCase {
    const char* Name;
    bool ThroughView; // a named view stored and shown again, else a refresh
    // Passed to RefreshKeepingState in the refresh cases; the view case does not use it.
    bool RestoreUppermost;
    // Whether f05 is selected before the capture, which gives the list a focused row.
    bool Focus;
    TStandsAt Expected;
};

class ExplorerViewsStand : public ExplorerViews, public ::testing::WithParamInterface<TStandCase> {};

TEST_P(ExplorerViewsStand, AListComesBackWhereTheRestoreSays)
{
    const TStandCase& c = GetParam();
    // 80 zero-padded files, so there are enough rows to scroll f40 or f60 to the top.
    for (int i = 0; i < 80; ++i)
        MakeFile("F/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt");
    auto list = MakeList(PathOf("F"));
    list->DeselectAll();
    // Selection and focus are cleared so only c.Focus decides whether a focused row exists.
    list->AssignFocusedNode(nullptr);
    if (c.Focus)
        SelectRows(*list, {"f05.txt"});
    list->SetNodeAtTop(RowNamed(*list, "f40.txt"));
    ASSERT_EQ(list->NodeAtTop(), RowNamed(*list, "f40.txt"));
    // The scroll offset at the capture, compared against in the SameOffset case.
    const int offset = list->OffsetY();

    TViewManager views;
    if (c.ThroughView) {
        views.StoreView(QStringLiteral("kept"), *list);
        // Scrolling elsewhere after storing means the shown view must move the list itself.
        list->SetNodeAtTop(RowNamed(*list, "f60.txt"));
        views.ShowView(QStringLiteral("kept"), *list);
    } else {
        ASSERT_TRUE(list->RefreshKeepingState(c.RestoreUppermost));
    }
    switch (c.Expected) {
    case TStandsAt::Uppermost:
        EXPECT_EQ(list->NodeAtTop(), RowNamed(*list, "f40.txt"));
        break;
    case TStandsAt::Focused:
        EXPECT_EQ(list->NodeAtTop(), RowNamed(*list, "f05.txt"));
        EXPECT_EQ(list->FocusNode(), RowNamed(*list, "f05.txt"));
        break;
    case TStandsAt::SameOffset:
        EXPECT_EQ(list->OffsetY(), offset);
        break;
    }
}

// The first three cases go through a refresh and the last through a stored view. Focused is
// expected whenever f05 is focused and the uppermost row is not asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplorerViewsStand,
    ::testing::Values(
        TStandCase{"ARefreshAskedToKeepsTheUppermostRow", false, true, true, TStandsAt::Uppermost},
        TStandCase{"ARefreshBringsTheFocusedRowToTheTop", false, false, true, TStandsAt::Focused},
        TStandCase{"ARefreshWithoutAFocusedRowStaysWhereItWas", false, false, false, TStandsAt::SameOffset},
        TStandCase{"AShownViewBringsItsFocusedRowToTheTop", true, false, true, TStandsAt::Focused}),
    [](const ::testing::TestParamInfo<TStandCase>& info) { return std::string(info.param.Name); });
