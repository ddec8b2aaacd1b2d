// Check marks that come back from the node storage when a node is made: with tri-state tracking,
// a stored mark under an unchecked folder marks every folder above as mixed, and under a folder
// that is not unchecked it changes nothing above.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"
#include "ShellBrowsing/Source/explorer/ExplorerViewState.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/views/NodeStorage.h"

#include "TreeView/Source/core/LTOptions.h"

namespace {

class ExplorerCheckMarks : public TExplorerTest {
protected:
    // A folder tree with check boxes whose marks follow each other (toAutoTristateTracking).
    static std::unique_ptr<TTestTreeview> TristateTree(const std::string& root)
    {
        auto tree = MakeTree(root, true);
        TCustomLazyTreeOptions& options = tree->TreeOptions();
        options.SetAutoOptions(options.AutoOptions() + toAutoTristateTracking);
        tree->RebuildTree();
        return tree;
    }
};

struct TAncestorCase {
    const char* Name;
    TCheckState Grandparent; // set on the node without passing it on
    TCheckState Parent;      // likewise, once the node was made
    TCheckState ParentAfter;
    TCheckState GrandparentAfter;
};

class ExplorerStoredMarkBelow : public ExplorerCheckMarks, public ::testing::WithParamInterface<TAncestorCase> {};

} // namespace

TEST_P(ExplorerStoredMarkBelow, MarksTheFoldersAboveAsTheParentsMarkSays)
{
    const TAncestorCase& c = GetParam();
    MakeDir("G/P/C");
    auto tree = TristateTree(Dir());
    TPIDLHolder stored(PathToPIDL(PathOf("G/P/C")));
    ASSERT_TRUE(stored);
    TNodeStorage* entry = tree->ViewState().NodeStorage().Store(stored.Get(), stChecks);
    ASSERT_NE(entry, nullptr);
    entry->Storage.CheckState = csCheckedNormal;
    entry->Storage.CheckType = chkTriState;

    PLazyNode grandparent = RowNamed(*tree, "G", tree->HiddenRoot()->ChildHead);
    ASSERT_NE(grandparent, nullptr);
    tree->EnsureNodeReady(grandparent, false);
    grandparent->CheckMark = c.Grandparent;
    tree->SetNodeExpanded(grandparent, true);
    PLazyNode parent = RowNamed(*tree, "P", grandparent);
    ASSERT_NE(parent, nullptr);
    tree->EnsureNodeReady(parent, false);
    parent->CheckMark = c.Parent;
    tree->SetNodeExpanded(parent, true);
    PLazyNode node = RowNamed(*tree, "C", parent);
    ASSERT_NE(node, nullptr);
    tree->EnsureNodeReady(node, false);

    EXPECT_EQ(tree->GetNodeCheckMark(node), csCheckedNormal) << "the stored mark comes back";
    EXPECT_EQ(tree->GetNodeCheckMark(parent), c.ParentAfter);
    EXPECT_EQ(tree->GetNodeCheckMark(grandparent), c.GrandparentAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Ancestors, ExplorerStoredMarkBelow,
    ::testing::Values(
        TAncestorCase{"BothUnchecked", csUncheckedNormal, csUncheckedNormal, csMixedNormal, csMixedNormal},
        TAncestorCase{"CheckedAboveAnUncheckedParent", csCheckedNormal, csUncheckedNormal, csMixedNormal, csMixedNormal},
        TAncestorCase{"MixedParent", csUncheckedNormal, csMixedNormal, csMixedNormal, csUncheckedNormal}),
    [](const ::testing::TestParamInfo<TAncestorCase>& info) { return std::string(info.param.Name); });
