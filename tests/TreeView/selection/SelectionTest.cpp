// Selection: the address-sorted array, constraints, range and toggle selection, the click
// rules, the rubber band and the selection-wide operations.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/core/LTErrors.h"

#include <QRegion>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

class SelectionFixture : public ::testing::Test {
protected:
    // Two open parents with three children each: rows P0 c0 c1 c2 P1 c3 c4 c5.
    void SetUp() override
    {
        // Multi-select is on for every test unless a test resets the options.
        tree.TreeOptions().SetSelectionOptions({toMultiSelect});
        tree.SetRootNodeCount(2);
        for (std::uint32_t p = 0; p < 2; ++p) {
            tree.SetNodeChildCount(tree.Root(p), 3);
            tree.SetNodeExpanded(tree.Root(p), true);
        }
        // The visible rows as the tree walks them: P0 c0 c1 c2 P1 c3 c4 c5, so the row indices
        // below follow that order.
        rows = VisibleRowsByWalk(tree);
        ASSERT_EQ(rows.size(), 8u);
        // OnChange is counted so tests can check that an ignored change fires nothing.
        tree.OnChange = [this](TBaseLazyTree*, PLazyNode) { ++changes; };
    }

    // One character per row, 'x' for a picked row, so a selection can be compared with a string
    // like ".xxx....".
    std::string Selected()
    {
        std::string out;
        for (std::size_t i = 0; i < rows.size(); ++i)
            out += rows[i]->Has(nsPicked) ? 'x' : '.';
        return out;
    }

    // Walks every node, visible or not, collects the picked ones and requires that the selection
    // count matches and that the selection array finds each of them by binary search.
    void ExpectArrayConsistent()
    {
        std::vector<PLazyNode> picked;
        for (PLazyNode node = tree.FirstNodeRaw(); node; node = tree.NextNodeRaw(node))
            if (node->Has(nsPicked))
                picked.push_back(node);
        EXPECT_EQ(tree.SelectionCount(), picked.size());
        int index = 0;
        for (PLazyNode node : picked)
            EXPECT_TRUE(tree.SelectionBinarySearch(node, index, -1, -1));
    }

    TTestTree tree;
    std::vector<PLazyNode> rows;
    int changes = 0;
};

} // namespace

TEST_F(SelectionFixture, AddingTheSameNodeTwiceKeepsTheCount)
{
    // The second add finds the node already selected, so the count stays at 1 and OnChange fires
    // only once.
    tree.AddNodeToSelection(rows[2]);
    tree.AddNodeToSelection(rows[2]);
    EXPECT_EQ(tree.SelectionCount(), 1u);
    EXPECT_EQ(changes, 1);
    ExpectArrayConsistent();
}

TEST_F(SelectionFixture, DisabledNodesAreNeverAddedAndFireNothing)
{
    tree.SetNodeDisabled(rows[1], true);
    tree.AddNodeToSelection(rows[1]);
    EXPECT_EQ(tree.SelectionCount(), 0u);
    EXPECT_EQ(changes, 0);
}

TEST_F(SelectionFixture, RangesReplaceOrAdd)
{
    // With false the range replaces the selection and with true it adds to it; ends given in
    // either order select the same rows, as rows[6], rows[5] shows.
    tree.SelectNodeRange(rows[1], rows[3], false);
    EXPECT_EQ(Selected(), ".xxx....");
    tree.SelectNodeRange(rows[6], rows[5], true);
    EXPECT_EQ(Selected(), ".xxx.xx.");
    tree.SelectNodeRange(rows[7], rows[6], false);
    EXPECT_EQ(Selected(), "......xx");
    ExpectArrayConsistent();
}

// Each click starts from the current focus: a plain click on 1 selects it; shift on 3 fills 1 to
// 3; ctrl on 6 adds it; ctrl+shift on 7 adds 6 to 7; ctrl on 2 removes it and makes 2 the anchor;
// shift on 4 replaces everything with 2 to 4.
TEST_F(SelectionFixture, ClickRules)
{
    struct TStep {
        int Row;
        TShiftState Shift;
        const char* Expected;
    } const steps[] = {
        {1, {}, ".x......"},
        {3, {ssShift}, ".xxx...."},
        {6, {ssCtrl}, ".xxx..x."},
        {7, {ssCtrl, ssShift}, ".xxx..xx"},
        {2, {ssCtrl}, ".x.x..xx"},
        {4, {ssShift}, "..xxx..."},
    };
    for (const TStep& step : steps) {
        tree.ApplyClickSelection(tree.FocusNode(), rows[static_cast<std::size_t>(step.Row)], step.Shift, false);
        EXPECT_EQ(Selected(), step.Expected) << step.Row;
        ExpectArrayConsistent();
    }
}

TEST_F(SelectionFixture, ToggleRangeInvertsAroundTheAnchor)
{
    // A plain click on row 2 selects it and makes it the range anchor.
    tree.ApplyClickSelection(nullptr, rows[2], {}, false); // anchor at row 2
    tree.AddNodeToSelection(rows[4]);
    // Row 3 inverts to selected, row 4 to unselected and row 5 to selected, which gives
    // "..xx.x..".
    tree.ToggleRangeSelection(rows[2], rows[5]);
    // Rows strictly between and the later end invert; the anchor stays selected.
    EXPECT_EQ(Selected(), "..xx.x..");
    ExpectArrayConsistent();
}

TEST_F(SelectionFixture, DeselectingTheLastNodeResetsTheAnchorToTheFocus)
{
    tree.AssignFocusedNode(rows[5]);
    // The click moves the anchor to row 2 while the focus stays at row 5.
    tree.ApplyClickSelection(nullptr, rows[2], {}, false);
    EXPECT_EQ(tree.RangeAnchor(), rows[2]);
    // Removing the only selected node sets the anchor back to the focused node.
    tree.SetNodeSelected(rows[2], false);
    EXPECT_EQ(tree.RangeAnchor(), rows[5]);
}

TEST_F(SelectionFixture, LevelConstraintKeepsToTheFirstLevel)
{
    tree.TreeOptions().SetSelectionOptions({toMultiSelect, toLevelSelectConstraint});
    tree.ApplyClickSelection(nullptr, rows[1], {}, false);
    // The range from row 1 to row 6 skips P1 at row 4, which is a root, and keeps rows 1 to 3 and
    // 5 to 6, all children.
    tree.ApplyClickSelection(rows[1], rows[6], {ssShift}, false);
    EXPECT_EQ(Selected(), ".xxx.xx.") << "the parent row between is on another level";
}

TEST_F(SelectionFixture, SiblingConstraintKeepsToTheAnchorsSiblings)
{
    tree.TreeOptions().SetSelectionOptions({toMultiSelect, toSiblingSelectConstraint});
    tree.ApplyClickSelection(nullptr, rows[2], {}, false);
    // The anchor at row 2 is a child of P0, so the range to row 6 keeps only P0's children from
    // row 2 on: rows 2 and 3.
    tree.ApplyClickSelection(rows[2], rows[6], {ssShift}, false);
    EXPECT_EQ(Selected(), "..xx....");
}

TEST_F(SelectionFixture, WithoutMultiSelectASecondNodeReplacesTheFirst)
{
    tree.TreeOptions().SetSelectionOptions({});
    tree.SetNodeSelected(rows[1], true);
    tree.SetNodeSelected(rows[4], true);
    EXPECT_EQ(Selected(), "....x...");
}

TEST_F(SelectionFixture, SwitchingMultiSelectOffClearsTheSelection)
{
    tree.SelectNodeRange(rows[0], rows[3], false);
    // Setting the same option set again keeps the four rows selected.
    tree.TreeOptions().SetSelectionOptions({toMultiSelect});
    EXPECT_EQ(tree.SelectionCount(), 4u) << "an unchanged option set clears nothing";
    tree.TreeOptions().SetSelectionOptions({});
    EXPECT_EQ(tree.SelectionCount(), 0u);
    EXPECT_EQ(Selected(), "........");
}

TEST_F(SelectionFixture, SelectAllAndFlip)
{
    // With P1 collapsed, five rows are visible: P0, its three children and P1.
    tree.SetNodeExpanded(tree.Root(1), false);
    // Passing true selects the five visible rows, FlipSelection(false) inverts all eight nodes and
    // leaves P1's three hidden children, and SelectAllNodes(false) then selects all eight.
    tree.SelectAllNodes(true);
    EXPECT_EQ(tree.SelectionCount(), 5u);
    tree.FlipSelection(false);
    EXPECT_EQ(tree.SelectionCount(), 3u) << "the collapsed children";
    tree.SelectAllNodes(false);
    EXPECT_EQ(tree.SelectionCount(), 8u);
    ExpectArrayConsistent();
}

TEST_F(SelectionFixture, CollectingResolvedSkipsDescendantsOfCollectedNodes)
{
    tree.SelectAllNodes(false);
    // With everything selected, the resolved form keeps only the two roots, because every other
    // node lies under one of them; the plain form returns all eight.
    EXPECT_EQ(tree.CollectSelectedNodes(true), (std::vector<PLazyNode>{tree.Root(0), tree.Root(1)}));
    EXPECT_EQ(tree.CollectSelectedNodes(false).size(), 8u);
}

TEST_F(SelectionFixture, RubberBandWithCtrlInvertsWhatItSweepsAndMovingBackRestores)
{
    // The test counts rows as 18 pixels high, so y = 59 lies in row 3 and y = 8 in row 0.
    tree.TreeOptions().SetSelectionOptions({toMultiSelect, toSimpleDrawSelection});
    tree.AddNodeToSelection(rows[2]);
    // With ctrl the band inverts what it sweeps: rows 0 to 3 flip and row 2, selected before,
    // becomes unselected, giving "xx.x....".
    tree.StartBandSelection(5, 5, {ssCtrl});
    tree.ComputeDrawSelectionRect(100, 18 * 3 + 5);
    tree.ApplyBandSelection(100, 18 * 3 + 5);
    EXPECT_EQ(Selected(), "xx.x....");
    // Shrinking the band to row 0 puts rows 1 to 3 back as they were before the band, and
    // shrinking it further inside row 0 changes nothing.
    tree.ComputeDrawSelectionRect(100, 8);
    tree.ApplyBandSelection(100, 8);
    EXPECT_EQ(Selected(), "x.x.....");
    tree.ComputeDrawSelectionRect(6, 6);
    tree.ApplyBandSelection(6, 6);
    EXPECT_EQ(Selected(), "x.x.....");
    ExpectArrayConsistent();
}

TEST_F(SelectionFixture, RubberBandWithoutCtrlSelectsTheContentItTouches)
{
    // Every node's content is 50 pixels wide, so a band from x = 200 to 250 touches no content and
    // ApplyBandSelection reports no change.
    tree.ContentWidth = 50;
    tree.StartBandSelection(200, 2, {});
    tree.ComputeDrawSelectionRect(250, 18 * 2);
    EXPECT_FALSE(tree.ApplyBandSelection(250, 18 * 2)) << "right of every node's content";
    // The band now runs from x = 30 to 200 over row 0 only, reaching that row's content.
    tree.ComputeDrawSelectionRect(30, 10);
    EXPECT_TRUE(tree.ApplyBandSelection(30, 10));
    EXPECT_EQ(Selected(), "x.......") << "the band now reaches the first row's content";
}

// A row without measurable content (the base tree, an empty caption) is still swept by a band
// that starts left of where its content begins; one that starts inside the row does not reach it.
TEST_F(SelectionFixture, RubberBandFromLeftOfTheContentSelectsRowsWithoutContent)
{
    tree.ContentWidth = 0;
    // Content begins after the margin and one indent; the first band starts 8 pixels past that
    // point.
    const int contentStart = static_cast<int>(tree.Margin() + tree.Indent());
    tree.StartBandSelection(contentStart + 8, 2, {});
    tree.ComputeDrawSelectionRect(200, 10);
    tree.ApplyBandSelection(200, 10);
    EXPECT_EQ(Selected(), "........") << "started inside the row: the empty content is not touched";

    // A band from x = 2 down to y = 22 covers rows 0 and 1 from left of their content, so both are
    // selected.
    tree.StartBandSelection(2, 2, {});
    tree.ComputeDrawSelectionRect(200, 18 + 4);
    EXPECT_TRUE(tree.ApplyBandSelection(200, 18 + 4));
    EXPECT_EQ(Selected(), "xx......");
    ExpectArrayConsistent();
}

TEST_F(SelectionFixture, NilArgumentsFailTheirAssertions)
{
    // A null node or range end raises EAssertionFailed instead of being passed over.
    EXPECT_THROW(tree.AddNodeToSelection(nullptr), EAssertionFailed);
    EXPECT_THROW(tree.SelectNodeRange(rows[0], nullptr, false), EAssertionFailed);
}

TEST_F(SelectionFixture, DeletingSelectedNodesKeepsTheArrayRight)
{
    // All eight are selected; removing c3 leaves seven.
    tree.SelectAllNodes(false);
    tree.RemoveNode(rows[5]);
    EXPECT_EQ(tree.SelectionCount(), 7u);
    // Inside a batch c0 and c1 are removed, and after FinishBatchUpdate the count is five;
    // RemoveSelectedNodes then removes both roots with everything under them.
    tree.StartBatchUpdate();
    tree.RemoveNode(rows[1]);
    tree.RemoveNode(rows[2]);
    tree.FinishBatchUpdate();
    EXPECT_EQ(tree.SelectionCount(), 5u);
    tree.RemoveSelectedNodes();
    EXPECT_EQ(tree.SelectionCount(), 0u);
    EXPECT_EQ(tree.RootNodeCount(), 0u);
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

namespace {

// A named order in which the restore test selects rows; gtest uses the name for the parameter's
// label and its printed form.
struct TRestoreOrder {
    const char* Name;
    // The rows (of 3000) to select, in the order they are selected.
    std::vector<std::uint32_t> (*Rows)();
};

// Lets gtest print a parameter by its name instead of by its bytes.
void PrintTo(const TRestoreOrder& order, std::ostream* os)
{
    *os << order.Name;
}

// The even rows 0, 2, …, 2998: 1500 rows.
std::vector<std::uint32_t> EveryOtherRow()
{
    std::vector<std::uint32_t> rows;
    for (std::uint32_t i = 0; i < 3000; i += 2)
        rows.push_back(i);
    return rows;
}

class SelectionRestore : public ::testing::TestWithParam<TRestoreOrder> {};

} // namespace

// What an explorer does when it brings a selection back: one row after the other inside a batch,
// with rows already selected and rows taken out among them.
TEST_P(SelectionRestore, RowsSelectedOneByOneEndSelectedInTreeOrderAndFoundByTheArray)
{
    TTestTree tree;
    tree.TreeOptions().SetSelectionOptions({toMultiSelect});
    tree.SetRootNodeCount(3000);
    std::vector<PLazyNode> roots;
    // The roots in tree order, so each node can be reached by its row index.
    for (PLazyNode node = tree.FirstNodeRaw(); node; node = node->NextLink)
        roots.push_back(node);
    // Rows 1 and 2999 are selected outside the batch, so the restore meets rows already selected;
    // wanted tracks the expected state of each row.
    tree.SetNodeSelected(roots[1], true); // selected before the restore
    tree.SetNodeSelected(roots[2999], true);
    std::vector<bool> wanted(3000, false);
    wanted[1] = wanted[2999] = true;
    tree.StartBatchUpdate();
    for (std::uint32_t row : GetParam().Rows()) {
        tree.SetNodeSelected(roots[row], true);
        wanted[row] = true;
    }
    // Taken out quietly while the batch runs: marked in the array, packed at its end.
    tree.RemoveNode(roots[4], true);
    // Both vectors drop index 4 so that they keep lining up with the remaining roots.
    wanted.erase(wanted.begin() + 4);
    roots.erase(roots.begin() + 4);
    tree.FinishBatchUpdate();
    // Rows added in one forced call, one of them given twice and one selected already.
    std::vector<PLazyNode> again{roots[3], roots[3], roots[2]};
    // After the removal, roots[3] is the former row 3 and roots[2] the former row 2; passing
    // roots[3] twice and roots[2], already selected, must still leave each of them selected once.
    tree.AddNodesToSelection(again.data(), static_cast<int>(again.size()), true);
    wanted[3] = wanted[2] = true;

    std::vector<PLazyNode> expected;
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (wanted[i])
            expected.push_back(roots[i]);
    std::vector<PLazyNode> walked;
    // Walks the selection from first to last; it must give each wanted row once and in tree order.
    for (PLazyNode node = tree.FirstSelectedNode(); node; node = tree.NextSelectedAfter(node))
        walked.push_back(node);
    EXPECT_EQ(walked, expected) << "every row once, in tree order";
    EXPECT_EQ(tree.SelectionCount(), expected.size());
    int index = 0;
    int last = -1;
    // Each expected node must be found by the array, and at an index different from the previous
    // node's.
    for (PLazyNode node : expected) {
        ASSERT_TRUE(tree.SelectionBinarySearch(node, index, -1, -1)) << "the array finds each row";
        EXPECT_NE(index, last);
        last = index;
    }
    EXPECT_EQ(tree.CollectSelectedNodes(false), expected);
}

// The same rows are selected in tree order, reversed, shuffled and as all 3000 rows; each test
// takes its name from the order's Name.
INSTANTIATE_TEST_SUITE_P(
    Orders, SelectionRestore,
    ::testing::Values(TRestoreOrder{"TreeOrder", EveryOtherRow},
                      TRestoreOrder{"Reversed",
                                    [] {
                                        std::vector<std::uint32_t> rows = EveryOtherRow();
                                        std::reverse(rows.begin(), rows.end());
                                        return rows;
                                    }},
                      TRestoreOrder{"Shuffled",
                                    [] {
                                        std::vector<std::uint32_t> rows = EveryOtherRow();
                                        // A fixed seed gives the same shuffled order on every run.
                                        std::mt19937 random(7);
                                        std::shuffle(rows.begin(), rows.end(), random);
                                        return rows;
                                    }},
                      TRestoreOrder{"AllRows",
                                    [] {
                                        std::vector<std::uint32_t> rows(3000);
                                        std::iota(rows.begin(), rows.end(), 0u);
                                        return rows;
                                    }}),
    [](const ::testing::TestParamInfo<TRestoreOrder>& info) { return std::string(info.param.Name); });

// Clearing the selection repaints the selected rows on screen, each across the whole width, and
// nothing else: not the rows between them, not the rest of the client area.
TEST(SelectionRepaint, ClearingTheSelectionRepaintsOnlyTheSelectedRowsOnScreen)
{
    // The tree is 120 pixels high inside a larger window, so of 50 rows only the first few are on
    // screen and row 40 is not.
    QWidget window;
    window.resize(300, 300);
    TTestTree tree;
    tree.setParent(&window);
    tree.setGeometry(0, 0, 200, 120);
    tree.TreeOptions().SetSelectionOptions({toMultiSelect});
    tree.SetRootNodeCount(50);
    window.show();
    TPaintedParts parts;
    // TPaintedParts collects the region painted in the viewport, so the test can see exactly what
    // was repainted.
    tree.viewport()->installEventFilter(&parts);
    ASSERT_TRUE(WaitFor([&] { return !parts.Painted.isEmpty(); }));
    for (const std::uint32_t row : {1u, 3u, 40u})
        tree.SetNodeSelected(tree.Root(row), true);
    // Waits 50 ms for the paints from selecting to finish, then clears the region so that only the
    // repaint from DeselectAll is measured.
    WaitFor([] { return false; }, 50);
    parts.Painted = QRegion();
    tree.DeselectAll();
    ASSERT_TRUE(WaitFor([&] { return !parts.Painted.isEmpty(); }));
    WaitFor([] { return false; }, 50);
    const int height = tree.GetRowHeight(tree.Root(0));
    const int width = tree.viewport()->width();
    // Rows 1 and 3, each one row high and as wide as the viewport; row 40 is off screen and must
    // not add anything.
    const QRegion rows = QRegion(0, height, width, height) + QRegion(0, 3 * height, width, height);
    EXPECT_TRUE((rows - parts.Painted).isEmpty()) << "both selected rows on screen are repainted";
    EXPECT_TRUE((parts.Painted - rows).isEmpty()) << "nothing else is: painted "
                                                  << parts.Painted.boundingRect().height() << " px high";
    EXPECT_EQ(tree.SelectionCount(), 0u);
}
