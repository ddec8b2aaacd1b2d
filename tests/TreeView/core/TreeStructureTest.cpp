// The node record and the tree structure: counts, heights and visible rows kept by child-count
// changes, hiding and expanding; the data areas; initialisation on demand; freeing; tree order.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/core/LTErrors.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {
// Every height below is a multiple of H, so three shown rows weigh 3 * H = 54, and a node with
// five shown children plus itself weighs 6 * H = 108.
constexpr std::uint32_t H = 18; // the default row height
}

// A null parent stands for the hidden root. SubtreeCount counts the node itself, so three children
// give 4, while SubtreeHeight also holds the hidden root's own RowHeight, which is taken off to
// leave 3 * 18 = 54 for the three rows.
TEST(TreeStructure, ChildCountOfTheRootMakesIndexedRootNodes)
{
    TTestTree tree;
    tree.SetNodeChildCount(nullptr, 3);
    const PLazyNode root = tree.HiddenRoot();
    EXPECT_EQ(root->SubtreeCount, 4u);
    EXPECT_EQ(root->SubtreeHeight - root->RowHeight, 3 * H);
    EXPECT_EQ(tree.VisibleRowCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tree.Root(i)->SiblingIndex, i);
        EXPECT_EQ(tree.Root(i)->ParentLink, root);
        EXPECT_EQ(tree.Root(i)->StateBits.Value(), nsShown) << "a new node is shown and nothing else";
        EXPECT_EQ(tree.Root(i)->RowAlign, 50);
    }
    // The hidden root's flag word is compared whole, so any flag that SetNodeChildCount sets on it
    // or drops from it fails here.
    EXPECT_EQ(root->StateBits.Value(), 0x00E1);
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

// Counts climb through every ancestor whatever is open: 1 hidden root + 2 roots + 5 children = 8,
// and first holds 1 + 5 = 6. Height and rows follow only shown, open paths, so first stays one row
// high until it is expanded.
TEST(TreeStructure, ChildrenOfACollapsedNodeAddCountsButNoHeightOrRows)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    PLazyNode first = tree.Root(0);
    tree.SetNodeChildCount(first, 5);
    EXPECT_EQ(tree.HiddenRoot()->SubtreeCount, 8u);
    EXPECT_EQ(first->SubtreeCount, 6u);
    EXPECT_EQ(first->SubtreeHeight, H);
    EXPECT_EQ(tree.VisibleRowCount(), 2u);
    // Expanding adds the five children: first's height becomes 6 * 18 and the rows become 2 + 5 =
    // 7.
    tree.SetNodeExpanded(first, true);
    EXPECT_EQ(first->SubtreeHeight, 6 * H);
    EXPECT_EQ(tree.VisibleRowCount(), 7u);
    // Cutting an open node's children from five to two takes three rows away: 7 - 3 = 4.
    tree.SetNodeChildCount(first, 2);
    EXPECT_EQ(tree.VisibleRowCount(), 4u);
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

// Before hiding, the hidden root holds its own H plus six rows: top, its two children and middle's
// three children.
TEST(TreeStructure, HidingANodeTakesItsSubtreeOutOfEveryAncestor)
{
    TTestTree tree;
    tree.SetRootNodeCount(1);
    PLazyNode top = tree.Root(0);
    tree.SetNodeChildCount(top, 2);
    tree.SetNodeExpanded(top, true);
    PLazyNode middle = tree.Child(top, 0);
    tree.SetNodeChildCount(middle, 3);
    tree.SetNodeExpanded(middle, true);
    ASSERT_EQ(tree.HiddenRoot()->SubtreeHeight, H + 6 * H);

    // Hiding middle takes its own row and its three open children out of top and the hidden root,
    // leaving top with itself and its second child: 2 * H and two visible rows.
    tree.SetNodeShown(middle, false);
    EXPECT_EQ(top->SubtreeHeight, 2 * H);
    EXPECT_EQ(tree.HiddenRoot()->SubtreeHeight, H + 2 * H);
    EXPECT_EQ(tree.VisibleRowCount(), 2u);
    // The hidden node still keeps its own subtree's height.
    tree.SetNodeChildCount(middle, 4);
    // Four children of the open middle make 5 * H inside middle, and none of it reaches top while
    // middle is hidden.
    EXPECT_EQ(middle->SubtreeHeight, 5 * H);
    EXPECT_EQ(top->SubtreeHeight, 2 * H);
    // Showing middle again adds its whole 5 * H: top becomes its own H, middle's 5 * H and the
    // second child's H, that is 7 * H.
    tree.SetNodeShown(middle, true);
    EXPECT_EQ(top->SubtreeHeight, 7 * H);
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

// Deleting the only child of an expanded node clears both the open flag and the may-have-children
// flag, so the node does not stay expanded with nothing under it, and the rows drop from 2 to 1.
TEST(TreeStructure, RemovingTheLastChildOfAnOpenNodeCollapsesItAndCountsTheRows)
{
    TTestTree tree;
    tree.SetRootNodeCount(1);
    PLazyNode top = tree.Root(0);
    tree.SetNodeChildCount(top, 1);
    tree.SetNodeExpanded(top, true);
    ASSERT_EQ(tree.VisibleRowCount(), 2u);
    tree.RemoveNode(tree.Child(top, 0));
    EXPECT_FALSE(top->Has(nsOpen | nsMayHaveChildren));
    EXPECT_EQ(tree.VisibleRowCount(), 1u);
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

TEST(TreeStructure, InternalAreasComeBeforeTheUserData)
{
    // The 12 bytes of internal areas end off an 8-byte boundary. Data whose size is a multiple of
    // 8 may hold 8-byte fields and starts at the next boundary; smaller data follows at once.
    static_assert(NodeHeaderSize % 8 == 0);
    // The first reservation of 5 bytes takes 8 and the second of 2 takes 4, hence 12 internal
    // bytes. Data of 16 or 8 bytes starts at NodeHeaderSize + 16, the next 8-byte boundary; data
    // of 4 or 12 bytes starts right after the areas, at NodeHeaderSize + 12.
    const struct {
        int DataSize;
        int Offset;
    } cases[] = {{16, NodeHeaderSize + 16}, {8, NodeHeaderSize + 16}, {4, NodeHeaderSize + 12}, {12, NodeHeaderSize + 12}};
    for (const auto& c : cases) {
        // Each case needs a fresh tree, since internal areas can only be reserved while no node
        // exists.
        TBaseLazyTree tree;
        EXPECT_EQ(tree.ReserveInternalNodeData(5), NodeHeaderSize);
        EXPECT_EQ(tree.ReserveInternalNodeData(2), NodeHeaderSize + 8);
        EXPECT_EQ(tree.InternalAreaSize(), 12);
        tree.SetNodeDataSize(c.DataSize);
        tree.SetRootNodeCount(2);
        PLazyNode node = tree.HiddenRoot()->ChildHead;
        EXPECT_EQ(static_cast<std::byte*>(tree.NodeUserData(node)) - node->Bytes(), c.Offset) << c.DataSize;
        // Every node's data keeps its alignment.
        const auto second = reinterpret_cast<std::uintptr_t>(tree.NodeUserData(node->NextLink));
        // The second node's data address is checked as well, so the whole node size must keep the
        // alignment, not just the offset inside one node.
        EXPECT_EQ(second % (c.DataSize % 8 == 0 ? 8 : 4), 0u) << c.DataSize;
        // The hidden root and a null node both give no user data pointer.
        EXPECT_EQ(tree.NodeUserData(tree.HiddenRoot()), nullptr);
        EXPECT_EQ(tree.NodeUserData(nullptr), nullptr);
    }
}

// Once a node exists, reserving internal data raises EAssertionFailed with this fixed text; FAIL
// is reached only when nothing is thrown.
TEST(TreeStructure, InternalDataMustBeReservedBeforeAnyNode)
{
    TTestTree tree;
    tree.SetRootNodeCount(1);
    try {
        tree.ReserveInternalNodeData(4);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Internal data allocation must be done before any node is created.");
    }
}

// The handler starts from 0 and sets 12, and it is called once although two root nodes are made,
// so the size is asked for once and then kept.
TEST(TreeStructure, NodeDataSizeComesFromTheEventOnFirstUse)
{
    TBaseLazyTree tree;
    int asked = 0;
    tree.OnGetNodeDataSize = [&](TBaseLazyTree*, int& size) {
        ++asked;
        EXPECT_EQ(size, 0);
        size = 12;
    };
    tree.SetRootNodeCount(2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tree.NodeDataSize(), 12);
}

// Making 1000 root nodes fires no OnInitNode at all; the count of 1001 includes the hidden root.
TEST(TreeStructure, NodesAreInitialisedOnlyWhenNeeded)
{
    TTestTree tree;
    std::vector<std::pair<PLazyNode, PLazyNode>> inits;
    tree.OnInitNode = [&](TBaseLazyTree*, PLazyNode parent, PLazyNode node, TShellNodeInitStates& states) {
        inits.push_back({parent, node});
        states.Include(ivsHasChildren);
    };
    tree.OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 3; };
    tree.SetRootNodeCount(1000);
    EXPECT_TRUE(inits.empty());
    EXPECT_EQ(tree.HiddenRoot()->SubtreeCount, 1001u);

    // FirstNode initialises just the node it returns. The handler marks it as having children, yet
    // NumChildren stays 0 until the children are asked for.
    PLazyNode first = tree.FirstNode();
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].first, nullptr) << "a root-level node's parent is nil";
    EXPECT_EQ(first->NumChildren, 0u) << "children wait until they are needed";
    // Asking for the first child runs OnInitChildren, which gives 3, and then initialises only
    // that child, with first as its parent, so two inits in all.
    PLazyNode child = tree.FirstChildOf(first);
    EXPECT_EQ(first->NumChildren, 3u);
    EXPECT_EQ(inits.back().first, first);
    EXPECT_EQ(inits.back().second, child);
    EXPECT_EQ(inits.size(), 2u);
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

TEST(TreeStructure, InitialStatesBecomeNodeFlags)
{
    TTestTree tree;
    // Multi-selection is on, so the empty selection checked below is not caused by the selection
    // mode.
    tree.TreeOptions().SetSelectionOptions({toMultiSelect});
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode, TShellNodeInitStates& states) {
        states = {ivsDisabled, ivsHasChildren, ivsMultiline, ivsSelected};
    };
    tree.SetRootNodeCount(1);
    PLazyNode node = tree.FirstNode();
    // Each init state becomes its flag: ivsDisabled gives nsInactive, ivsHasChildren gives
    // nsMayHaveChildren and ivsMultiline gives nsWrapText, while nsReady marks the finished
    // initialisation.
    EXPECT_TRUE(node->HasAll(nsReady | nsInactive | nsMayHaveChildren | nsWrapText));
    // The selection's plain add keeps its constraints: a disabled node is not selected.
    EXPECT_FALSE(node->Has(nsPicked));
    EXPECT_EQ(tree.SelectionCount(), 0u);
}

// Of four root nodes only two reach OnFreeNode: the first, initialised by FirstNode, and the
// appended one, whose Id 7 sets nsFreeCallNeeded. The two untouched roots go without a call, and
// the appended last node is reported before the first one.
TEST(TreeStructure, FreeNodeFiresForInitialisedNodesAndForThoseWithInitialData)
{
    TTestTree tree;
    std::vector<PLazyNode> freed;
    tree.OnFreeNode = [&](TBaseLazyTree*, PLazyNode node) { freed.push_back(node); };
    tree.SetRootNodeCount(3);
    PLazyNode initialised = tree.FirstNode();
    PLazyNode withData = tree.AppendChildNode(nullptr, 7);
    EXPECT_TRUE(withData->Has(nsFreeCallNeeded));
    EXPECT_EQ(tree.Id(withData), 7u);
    tree.RemoveAllNodes();
    ASSERT_EQ(freed.size(), 2u);
    EXPECT_EQ(freed[0], withData);
    EXPECT_EQ(freed[1], initialised);
}

// Changing the data size rebuilds all four root nodes. Only the first had been initialised, by
// FirstNode and SetId, so OnFreeNode fires once; the new nodes are uninitialised and their Id
// reads back as 0.
TEST(TreeStructure, NewNodeDataSizeRemakesTheNodes)
{
    TTestTree tree;
    int freed = 0;
    tree.OnFreeNode = [&](TBaseLazyTree*, PLazyNode) { ++freed; };
    tree.SetRootNodeCount(4);
    tree.SetId(tree.FirstNode(), 99);
    tree.SetNodeDataSize(8);
    EXPECT_EQ(tree.RootNodeCount(), 4u);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(tree.Id(tree.Root(0)), 0u) << "the node's data went with it";
    EXPECT_FALSE(tree.Root(0)->Has(nsReady));
}

// Only the sign is checked, folded to -1, 0 or 1. A descendant follows its ancestor, a1x precedes
// b because b follows all of a's subtree, and a's first child precedes a1x, although a and a1 are
// never expanded.
TEST(TreeStructure, TreeOrderCompare)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    PLazyNode a = tree.Root(0);
    PLazyNode b = tree.Root(1);
    tree.SetNodeChildCount(a, 2);
    PLazyNode a1 = tree.Child(a, 1);
    tree.SetNodeChildCount(a1, 1);
    PLazyNode a1x = tree.Child(a1, 0);
    struct TCase {
        PLazyNode First;
        PLazyNode Second;
        int Sign;
    } const cases[] = {
        {a, a, 0}, {a1x, a, 1}, {a, a1x, -1}, {a1x, b, -1}, {b, a1x, 1}, {tree.Child(a, 0), a1x, -1},
    };
    for (const TCase& c : cases) {
        const int result = tree.TreeOrderCompare(c.First, c.Second);
        EXPECT_EQ((result > 0) - (result < 0), c.Sign);
    }
    // A null node raises EAssertionFailed instead of being ordered.
    EXPECT_THROW(tree.TreeOrderCompare(nullptr, a), EAssertionFailed);
}

TEST(TreeStructure, MisuseRaisesTheFixedAssertionTexts)
{
    TTestTree tree;
    tree.SetRootNodeCount(1);
    // Turns a call into the text of its EAssertionFailed, or into "no assertion" when it returns
    // normally, so a call that does not throw shows up as a mismatched text.
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const EAssertionFailed& e) {
            return std::string(e.what());
        }
        return std::string("no assertion");
    };
    EXPECT_EQ(message([&] { tree.ReachableRow(nullptr); }), "Invalid parameter.");
    EXPECT_EQ(message([&] { tree.AncestorsOpen(tree.HiddenRoot()); }), "Invalid parameters.");
    EXPECT_EQ(message([&] { tree.LevelDistance(nullptr, tree.Root(0)); }), "Both nodes must be Assigned.");
    EXPECT_EQ(message([&] { tree.NextNodeRaw(tree.HiddenRoot()); }), "Node must not be the hidden root node.");
    EXPECT_EQ(message([&] { tree.VisibleParentOf(nullptr); }), "Node must not be nil.");
}

// With toReadOnly set after two roots exist, each structural call is ignored: appending and
// placing return null, removal leaves the count at 2 and the row height stays 18.
TEST(TreeStructure, ReadOnlyTreesIgnoreStructuralChanges)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toReadOnly);
    tree.SetNodeChildCount(nullptr, 5);
    tree.SetRowHeight(tree.Root(0), 40);
    EXPECT_EQ(tree.AppendChildNode(nullptr), nullptr);
    EXPECT_EQ(tree.PlaceNewNode(tree.Root(0), TLTNodeAttachMode::amInsertAfter), nullptr);
    tree.RemoveNode(tree.Root(0));
    EXPECT_EQ(tree.RootNodeCount(), 2u);
    EXPECT_EQ(tree.Root(0)->RowHeight, H);
}

// Under toVariableNodeHeight, OnMeasureItem runs once per node as it is made: three nodes at 30
// give 90 below the hidden root's own row.
TEST(TreeStructure, RowHeightsMeasureOnceUnderVariableHeights)
{
    TTestTree tree;
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toVariableNodeHeight);
    int measured = 0;
    tree.OnMeasureItem = [&](TBaseLazyTree*, TCanvas*, PLazyNode, int& height) {
        ++measured;
        height = 30;
    };
    tree.SetRootNodeCount(3);
    EXPECT_EQ(measured, 3);
    EXPECT_EQ(tree.HiddenRoot()->SubtreeHeight - tree.HiddenRoot()->RowHeight, 90u);
    // Reading a row height later reuses the measured value and does not measure again.
    tree.GetRowHeight(tree.Root(0));
    EXPECT_EQ(measured, 3);
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

// A new default height applies only to nodes made afterwards: two rows at 18 and a third at 25
// give 2 * 18 + 25 = 61.
TEST(TreeStructure, DefaultNodeHeightLeavesExistingRows)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    tree.SetDefaultNodeHeight(25);
    EXPECT_EQ(tree.Root(0)->RowHeight, H);
    tree.SetRootNodeCount(3);
    EXPECT_EQ(tree.Root(2)->RowHeight, 25);
    EXPECT_EQ(tree.HiddenRoot()->SubtreeHeight - tree.HiddenRoot()->RowHeight, 2 * H + 25);
    // A default height of 0 is not kept; the tree falls back to 18.
    tree.SetDefaultNodeHeight(0);
    EXPECT_EQ(tree.DefaultNodeHeight(), 18u);
}
