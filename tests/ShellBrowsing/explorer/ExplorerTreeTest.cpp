// The folder tree and the file list over temporary folders: what they list, how they sort, how
// they browse and follow each other, and that a refresh keeps the user's view.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "ShellBrowsing/Source/explorer/ChangeDispatch.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/controls/Keys.h"
#include "Platform/core/Exceptions.h"
#include "Platform/files/Streams.h"

#include <QTest>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Sets both the access time and the modification time to `when`, in seconds since the epoch.
// utime's result is ignored.
void SetModified(const std::string& path, time_t when)
{
    struct utimbuf times{when, when};
    ::utime(path.c_str(), &times);
}

class ExplorerTree : public TExplorerTest {};

} // namespace

TEST_F(ExplorerTree, TreeListsOnlyFoldersAndListListsEverythingOfItsFolder)
{
    MakeDir("beta");
    MakeDir("alpha/inner");
    MakeFile("zeta.txt");
    MakeFile(".hidden");
    auto tree = MakeTree(Dir());
    // The tree's only top-level node is the root folder itself. Its children are the sub-folders
    // sorted by name, and the two files never appear in the tree.
    PLazyNode root = tree->FirstNodeRaw();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree->NodeNamespace(root)->PathBytes(), Dir());
    EXPECT_TRUE(root->Has(nsOpen)) << "the root folder node starts expanded";
    EXPECT_EQ(RowNames(*tree, root), (std::vector<std::string>{"alpha", "beta"}));
    PLazyNode alpha = RowNamed(*tree, "alpha", root);
    // alpha holds inner, so it gets an expand button.
    EXPECT_TRUE(alpha->Has(nsMayHaveChildren)) << "a folder with a sub-folder gets its button";
    PLazyNode beta = RowNamed(*tree, "beta", root);
    // beta is readied before its flag is read, and the flag must then say that it holds nothing.
    tree->EnsureNodeReady(beta, false);
    EXPECT_FALSE(beta->Has(nsMayHaveChildren)) << "an empty folder gets none";

    auto list = MakeList(Dir());
    // The list puts folders first and then files, each group by name, so .hidden sorts before
    // zeta.txt.
    EXPECT_EQ(RowNames(*list), (std::vector<std::string>{"alpha", "beta", ".hidden", "zeta.txt"}))
        << "folders first, then files; hidden items too";
}

TEST_F(ExplorerTree, CustomRootPathMustNameAFolder)
{
    MakeDir("sub");
    auto tree = MakeTree(Dir());
    // A path that names no folder is ignored and the old root stays.
    tree->SetRootFolderCustomPath(QString::fromStdString(PathOf("missing")));
    EXPECT_EQ(tree->RootNamespace()->PathBytes(), Dir()) << "a missing folder changes nothing";
    tree->SetRootFolderCustomPath(QString::fromStdString(PathOf("sub")));
    // The accepted custom path is stored with a trailing slash.
    EXPECT_EQ(tree->RootFolderCustomPath().toStdString(), PathOf("sub") + "/");
    bool asked = false;
    std::string current;
    std::string proposed;
    // The handler records what it is shown and then refuses the change by setting allow to false.
    tree->OnRootChanging = [&](TCustomShellExplorerTree*, TRootFolder value, TNamespace* currentNamespace,
                               TNamespace* ns, bool& allow) {
        asked = true;
        EXPECT_EQ(value, TRootFolder::rfCustom);
        current = currentNamespace ? currentNamespace->PathBytes() : "(none)";
        proposed = ns ? ns->PathBytes() : "(none)";
        allow = false;
    };
    tree->SetRootFolderCustomPath(QString::fromStdString(Dir()));
    EXPECT_TRUE(asked);
    EXPECT_EQ(current, PathOf("sub")) << "the handler sees the root it would leave";
    EXPECT_EQ(proposed, Dir());
    EXPECT_EQ(tree->RootNamespace()->PathBytes(), PathOf("sub")) << "a refused change keeps the old root";
}

TEST_F(ExplorerTree, AnApplicationColumnIsSortedByOnCustomColumnCompare)
{
    MakeFile("a.txt", "333");
    MakeFile("b.txt", "1");
    MakeFile("c.txt", "22");
    TTestListview list;
    WithoutThreads(list);
    // The application's column comes after the shell's.
    list.OnHeaderRebuild = [](TCustomShellExplorerTree* sender, TLTHeader* header) {
        EXPECT_EQ(header, &sender->Header());
        header->Columns().AddColumn()->SetText(QStringLiteral("Rank"));
    };
    // result is rank(node1) minus rank(node2), so a negative value puts node1 first. For a.txt
    // against b.txt, 1 - 2 = -1 puts a.txt first, which gives the order c, a, b.
    const std::map<std::string, int> rank{{"c.txt", 0}, {"a.txt", 1}, {"b.txt", 2}};
    int asked = 0;
    list.OnCustomColumnCompare = [&](TCustomShellExplorerTree* sender, TColumnIndex column, PLazyNode node1,
                                     PLazyNode node2, int& result) {
        ++asked;
        EXPECT_EQ(column, sender->ShellColumnCount());
        EXPECT_EQ(result, 0);
        result = rank.at(sender->NodeNamespace(node1)->DisplayNameInFolder().toStdString()) -
                 rank.at(sender->NodeNamespace(node2)->DisplayNameInFolder().toStdString());
    };
    list.SetActive(true);
    list.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    ASSERT_EQ(list.Header().Columns().Count(), list.ShellColumnCount() + 1);
    list.SortByColumn(list.ShellColumnCount());
    EXPECT_GT(asked, 0);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"c.txt", "a.txt", "b.txt"}));
    // Column 1 is Size. The files hold 3, 1 and 2 bytes, so the list orders them b.txt (1), c.txt
    // (2), a.txt (3), and OnCustomColumnCompare does not decide that order.
    list.SortByColumn(1);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"b.txt", "c.txt", "a.txt"})) << "the shell's columns keep their order";
}

TEST_F(ExplorerTree, EnumFolderHandlerKeepsItemsOut)
{
    MakeFile("a.php");
    MakeFile("b.txt");
    MakeFile("c.inc");
    TTestListview list;
    list.OnEnumFolder = [](TCustomShellExplorerTree*, TNamespace* ns, bool& allow) {
        const QString name = ns->DisplayNameInFolder();
        // Folders always pass, and of the files only .php and .inc names do, so b.txt never
        // becomes a row.
        allow = ns->IsFolderItem() || name.endsWith(".php") || name.endsWith(".inc");
    };
    list.SetActive(true);
    list.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"a.php", "c.inc"}));
}

TEST_F(ExplorerTree, BrowseToExpandsThePathAndSelectsTheTarget)
{
    MakeDir("a/b/c");
    MakeDir("x/y");
    auto tree = MakeTree(Dir());
    PLazyNode root = tree->FirstNodeRaw();
    // Browsing to a/b/c after x/y leaves only the target selected and focused. a stays expanded
    // while x collapses again.
    ASSERT_TRUE(tree->BrowseToPath(QString::fromStdString(PathOf("x/y"))));
    ASSERT_TRUE(tree->BrowseToPath(QString::fromStdString(PathOf("a/b/c"))));
    const std::vector<PLazyNode> selected = tree->CollectSelectedNodes(false);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(tree->NodeNamespace(selected.front())->PathBytes(), PathOf("a/b/c"));
    EXPECT_EQ(tree->FocusNode(), selected.front());
    EXPECT_TRUE(RowNamed(*tree, "a", root)->Has(nsOpen));
    EXPECT_FALSE(RowNamed(*tree, "x", root)->Has(nsOpen)) << "the other paths collapse first";
    // A path outside the root returns false and leaves the selection as it was.
    EXPECT_FALSE(tree->BrowseToPath("/usr")) << "outside the root there is nothing to browse to";
    EXPECT_EQ(tree->NodeNamespace(tree->CollectSelectedNodes(false).front())->PathBytes(), PathOf("a/b/c"));
}

TEST_F(ExplorerTree, ListFollowsTheTreeAndTheTreeFollowsTheList)
{
    MakeFile("top.txt");
    MakeFile("docs/readme.txt");
    MakeFile("docs/inner/deep.txt");
    auto tree = MakeTree(Dir());
    auto list = MakeList(Dir());
    tree->SetShellExplorerListview(list.get());
    list->SetShellExplorerTreeview(tree.get());
    // LinkCount is read after both links are made. Setting the same partner again must not change
    // it.
    const int links = VETChangeDispatch().LinkCount();
    list->SetShellExplorerTreeview(tree.get());
    EXPECT_EQ(VETChangeDispatch().LinkCount(), links) << "setting the same partner twice registers one link";

    // Browsing the tree moves the list to the same folder, where the folder inner is listed ahead
    // of readme.txt.
    ASSERT_TRUE(tree->BrowseToPath(QString::fromStdString(PathOf("docs"))));
    EXPECT_EQ(ShownFolder(*list), PathOf("docs"));
    EXPECT_EQ(RowNames(*list), (std::vector<std::string>{"inner", "readme.txt"}));

    // Entering a folder of the list selects it in the tree.
    PLazyNode inner = RowNamed(*list, "inner");
    list->SetNodeSelected(inner, true);
    list->AssignFocusedNode(inner);
    // Return on the focused folder row enters that folder in the list, and the linked tree then
    // selects the same folder.
    WORD key = VK_RETURN;
    TShiftState shift;
    list->FireKeyAction(key, shift);
    EXPECT_EQ(ShownFolder(*list), PathOf("docs/inner"));
    EXPECT_EQ(RowNames(*list), (std::vector<std::string>{"deep.txt"}));
    const std::vector<PLazyNode> selected = tree->CollectSelectedNodes(false);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(tree->NodeNamespace(selected.front())->PathBytes(), PathOf("docs/inner"));

    // Clearing the partner on both sides removes exactly the two links counted above.
    list->SetShellExplorerTreeview(nullptr);
    tree->SetShellExplorerListview(nullptr);
    EXPECT_EQ(VETChangeDispatch().LinkCount(), links - 2);
}

TEST_F(ExplorerTree, BackspaceBrowsesUpAndStopsAtTheRoot)
{
    MakeFile("one/two/file.txt");
    auto list = MakeList(Dir());
    TVETMiscOptions misc = list->VETMiscOptions();
    // With toListviewLimitBrowseToRoot set, Backspace goes up one folder at a time and stops at
    // the root; the list never goes above it.
    misc.Include(toListviewLimitBrowseToRoot);
    list->SetVETMiscOptions(misc);
    ASSERT_TRUE(list->BrowseToPath(QString::fromStdString(PathOf("one/two"))));
    EXPECT_EQ(ShownFolder(*list), PathOf("one/two"));
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    EXPECT_EQ(ShownFolder(*list), PathOf("one"));
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    EXPECT_EQ(ShownFolder(*list), Dir());
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    EXPECT_EQ(ShownFolder(*list), Dir()) << "the list does not go above its root";
    // Browsing to a path outside the root is refused and the shown folder stays.
    EXPECT_FALSE(list->BrowseToPath(QString::fromStdString(FakeHome())));
    EXPECT_EQ(ShownFolder(*list), Dir());
}

TEST_F(ExplorerTree, ListShowsNameSizeTypeAndModifiedColumns)
{
    MakeFile("page.php", std::string(2048, 'x'));
    MakeDir("folder");
    auto list = MakeList(Dir());
    TLTHeader& header = list->Header();
    ASSERT_GE(header.Columns().Count(), 4);
    EXPECT_EQ(header.Columns()[0]->Text(), "Name");
    EXPECT_EQ(header.Columns()[1]->Text(), "Size");
    EXPECT_EQ(header.Columns()[2]->Text(), "Type");
    EXPECT_EQ(header.Columns()[3]->Text(), "Modified");
    PLazyNode page = RowNamed(*list, "page.php");
    EXPECT_EQ(list->GetCellText(page, 0), "page.php");
    // A 2048-byte file shows as 2 KB.
    EXPECT_EQ(list->GetCellText(page, 1), "2 KB");
    EXPECT_FALSE(list->GetCellText(page, 2).isEmpty());
    EXPECT_FALSE(list->GetCellText(page, 3).isEmpty());
    EXPECT_EQ(list->GetCellText(RowNamed(*list, "folder"), 1), "") << "folders show no size";
}

TEST_F(ExplorerTree, VETColumnsAreNineWithTheLastFourHidden)
{
    MakeFile("one.txt", "1");
    auto list = MakeList(Dir());
    list->SetColumnDetails(TColumnDetailType::cdVETColumns);
    TLazyTreeColumns& columns = list->Header().Columns();
    ASSERT_EQ(columns.Count(), 9);
    // cdVETColumns makes nine columns; only the first five, indexes 0 to 4, are visible.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(columns[i]->Options().Contains(coVisible), i < 5) << i;
    PLazyNode one = RowNamed(*list, "one.txt");
    // Even a 1-byte file shows 1 KB in the default format, while fsfActual shows the plain byte
    // count. Column 8 shows the item's full path.
    EXPECT_EQ(list->GetCellText(one, 1), "1 KB");
    list->SetFileSizeFormat(TFileSizeFormat::fsfActual);
    EXPECT_EQ(list->GetCellText(one, 1), "1");
    EXPECT_EQ(list->GetCellText(one, 8).toStdString(), PathOf("one.txt"));
    // cdUser removes every column and hides the header.
    list->SetColumnDetails(TColumnDetailType::cdUser);
    EXPECT_EQ(columns.Count(), 0);
    EXPECT_FALSE(list->Header().Options().Contains(hoVisible));
}

// Sorting by each column: folders stay ahead of files in ascending order.
struct TSortCase {
    int Column;
    std::vector<std::string> Ascending;
};

class ExplorerSort : public TExplorerTest, public ::testing::WithParamInterface<TSortCase> {};

TEST_P(ExplorerSort, ByColumn)
{
    MakeDir("dir");
    // Modified times go b (1.0e9), c (1.1e9), a (1.2e9), which gives column 3's order. Sizes go a
    // (10), b (3000), c (50000), which gives column 1's order.
    SetModified(MakeFile("b.txt", std::string(3000, 'b')), 1'000'000'000);
    SetModified(MakeFile("a.zz", std::string(10, 'a')), 1'200'000'000);
    SetModified(MakeFile("c.php", std::string(50000, 'c')), 1'100'000'000);
    auto list = MakeList(Dir());
    list->ApplyHeaderClick(GetParam().Column, {});
    if (GetParam().Column == 0)
        list->ApplyHeaderClick(GetParam().Column, {}); // the name column is the sort column already
    EXPECT_EQ(list->Header().SortColumn(), GetParam().Column);
    std::vector<std::string> expected = GetParam().Ascending;
    // The test reads the direction the click chose and reverses the expected rows when it is
    // descending. In that direction the folder comes last.
    const bool descending = list->Header().SortDirection() == TSortDirection::sdDescending;
    if (descending)
        std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(RowNames(*list), expected);
    // One more click flips the direction, so the reversed rows are expected.
    list->ApplyHeaderClick(GetParam().Column, {});
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(RowNames(*list), expected) << "a second click flips the direction";
}

INSTANTIATE_TEST_SUITE_P(Columns, ExplorerSort,
                         ::testing::Values(TSortCase{0, {"dir", "a.zz", "b.txt", "c.php"}},
                                           TSortCase{1, {"dir", "a.zz", "b.txt", "c.php"}},
                                           TSortCase{3, {"dir", "b.txt", "c.php", "a.zz"}}));

TEST_F(ExplorerTree, SortByTypeWithExtensionsOrdersByExtensionThenName)
{
    MakeDir("dir");
    MakeFile("b.txt");
    MakeFile("a.txt");
    MakeFile("z.php");
    auto list = MakeList(Dir());
    // With fsFileExtension, the Type column sorts by extension and then by name: php before txt,
    // and a.txt before b.txt. The rows are turned to ascending order before they are compared.
    list->SetFileSort(TFileSort::fsFileExtension);
    list->ApplyHeaderClick(2, {});
    std::vector<std::string> rows = RowNames(*list);
    if (list->Header().SortDirection() == TSortDirection::sdDescending)
        std::reverse(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"dir", "z.php", "a.txt", "b.txt"}));
}

TEST_F(ExplorerTree, HeaderShiftClickHidesAndCtrlClickFitsAColumn)
{
    MakeFile("a-rather-long-file-name-that-needs-room.txt");
    auto list = MakeList(Dir());
    TLazyTreeColumn* type = list->Header().Columns()[2];
    const int width = type->Width();
    // Shift-click hides the Type column by setting its width to 0, and a second shift-click gives
    // back the width it had.
    list->ApplyHeaderClick(2, {ssShift});
    EXPECT_EQ(type->Width(), 0);
    list->ApplyHeaderClick(2, {ssShift});
    EXPECT_EQ(type->Width(), width);
    TLazyTreeColumn* name = list->Header().Columns()[0];
    const int nameWidth = name->Width();
    // Ctrl-click fits the Name column to its widest cell, and a second ctrl-click restores the
    // earlier width.
    list->ApplyHeaderClick(0, {ssCtrl});
    EXPECT_EQ(name->Width(), list->WidestCellInColumn(0));
    list->ApplyHeaderClick(0, {ssCtrl});
    EXPECT_EQ(name->Width(), nameWidth);
}

TEST_F(ExplorerTree, RefreshKeepsExpansionAndSelectionShowsNewItemsAndPutsTheFocusedRowOnTop)
{
    // Makes sixty folders, d100 to d159, each with a sub folder, enough rows for the tree to
    // scroll.
    for (int i = 0; i < 60; ++i)
        MakeDir("d" + std::to_string(100 + i) + "/sub");
    auto tree = MakeTree(Dir());
    ASSERT_TRUE(tree->BrowseToPath(QString::fromStdString(PathOf("d150/sub"))));
    PLazyNode root = tree->FirstNodeRaw();
    tree->SetNodeExpanded(RowNamed(*tree, "d105", root), true);
    // A negative OffsetY means the view is scrolled down.
    tree->SetOffsetY(-300);
    const int offset = tree->OffsetY();
    ASSERT_LT(offset, 0);
    // This folder is created after the state was recorded, so only the refresh can show it.
    MakeDir("d100/new");

    // The refresh must keep both expanded folders and the one selected row. The focused row is
    // brought to the top, so the scroll offset changes.
    ASSERT_TRUE(tree->RefreshKeepingState(false));
    root = tree->FirstNodeRaw();
    EXPECT_TRUE(RowNamed(*tree, "d105", root)->Has(nsOpen));
    PLazyNode d150 = RowNamed(*tree, "d150", root);
    EXPECT_TRUE(d150->Has(nsOpen));
    const std::vector<PLazyNode> selected = tree->CollectSelectedNodes(false);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(tree->NodeNamespace(selected.front())->PathBytes(), PathOf("d150/sub"));
    EXPECT_EQ(tree->NodeAtTop(), selected.front()) << "the focused row comes to the top";
    EXPECT_NE(tree->OffsetY(), offset);
    PLazyNode d100 = RowNamed(*tree, "d100", root);
    tree->SetNodeExpanded(d100, true);
    // The new folder appears in the rebuilt tree, sorted by name ahead of sub.
    EXPECT_EQ(RowNames(*tree, d100), (std::vector<std::string>{"new", "sub"}));
}

TEST_F(ExplorerTree, TreeStreamsAreRefused)
{
    auto tree = MakeTree(Dir());
    TMemoryStream stream;
    // Both writing and reading a tree stream throw EAssertionFailed, even on an empty stream.
    EXPECT_THROW(tree->WriteTreeStream(stream), EAssertionFailed);
    EXPECT_THROW(tree->ReadTreeStream(stream), EAssertionFailed);
}
