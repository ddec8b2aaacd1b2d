// Scripted mouse input: clicks with Shift and Ctrl, buttons, check boxes, the rubber band, double
// clicks, hot tracking, node popups and wheel panning.

#include "support/WaitFor.h"
#include "TreeView/input/InputTestSupport.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/docking/DockCore.h"
#include "TreeView/Source/header/LTHeader.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using TNodes = std::vector<PLazyNode>;

// Sends a press and a release with the left button at p, in viewport coordinates, with the same
// modifiers held for both.
void Click(TInputTree& tree, QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, modifiers, p);
}

// Adds toMultiSelect to the current selection options and keeps the others. Without it, Shift and
// Ctrl clicks only move the single selection.
void SetMultiSelect(TInputTree& tree)
{
    tree.TreeOptions().SetSelectionOptions(tree.TreeOptions().SelectionOptions() + toMultiSelect);
}

} // namespace

// With multi-selection on, a plain click on Root(1) sets the focus and the anchor, Shift extends
// from that anchor, Ctrl adds or removes one node, and a plain click again reduces the selection
// to one node. The second tree below shows that without toMultiSelect the same Shift click only
// moves the selection.
TEST(Mouse, ClicksWithShiftAndCtrlSelect)
{
    TInputTree tree(8);
    tree.Activate();
    SetMultiSelect(tree);
    Click(tree, tree.LabelPoint(tree.Root(1)));
    EXPECT_EQ(tree.FocusNode(), tree.Root(1));
    EXPECT_EQ(tree.Selected(), TNodes{tree.Root(1)});
    Click(tree, tree.LabelPoint(tree.Root(4)), Qt::ShiftModifier);
    // The range runs from Root(1), the anchor of the plain click, through Root(4) inclusive, so
    // four nodes in row order.
    EXPECT_EQ(tree.Selected(), (TNodes{tree.Root(1), tree.Root(2), tree.Root(3), tree.Root(4)})) << "a range";
    EXPECT_EQ(tree.FocusNode(), tree.Root(4));
    Click(tree, tree.LabelPoint(tree.Root(6)), Qt::ControlModifier);
    // Four from the Shift range plus Root(6) makes five.
    EXPECT_EQ(tree.Selected().size(), 5u) << "Ctrl adds";
    Click(tree, tree.LabelPoint(tree.Root(2)), Qt::ControlModifier);
    // Root(2) was selected, so the Ctrl click removes it; Root(6) from the previous step stays.
    EXPECT_EQ(tree.Selected(), (TNodes{tree.Root(1), tree.Root(3), tree.Root(4), tree.Root(6)})) << "Ctrl toggles";
    Click(tree, tree.LabelPoint(tree.Root(7)));
    EXPECT_EQ(tree.Selected(), TNodes{tree.Root(7)}) << "a plain click selects one";
    // Without multi-selection Shift and Ctrl only move the single selection.
    TInputTree single(8);
    single.Activate();
    Click(single, single.LabelPoint(single.Root(1)));
    Click(single, single.LabelPoint(single.Root(4)), Qt::ShiftModifier);
    EXPECT_EQ(single.Selected(), TNodes{single.Root(4)});
}

// Root(0) must have children so that it shows an expand button at ButtonPoint.
TEST(Mouse, AButtonClickExpandsWithoutMovingFocusOrSelection)
{
    TInputTree tree(3, 2);
    tree.Activate();
    // Root(2) is focused and selected first so that the button clicks can be shown to leave both
    // where they are.
    Click(tree, tree.LabelPoint(tree.Root(2)));
    int expanded = 0;
    // The handler is installed after the first click, so only the expansion from the button click
    // is counted.
    tree.OnExpanded = [&](TBaseLazyTree*, PLazyNode) { ++expanded; };
    Click(tree, tree.ButtonPoint(tree.Root(0)));
    EXPECT_TRUE(tree.Root(0)->Has(nsOpen));
    EXPECT_EQ(expanded, 1);
    EXPECT_EQ(tree.FocusNode(), tree.Root(2));
    EXPECT_EQ(tree.Selected(), TNodes{tree.Root(2)});
    // A second click on the same button collapses the node again.
    Click(tree, tree.ButtonPoint(tree.Root(0)));
    EXPECT_FALSE(tree.Root(0)->Has(nsOpen)) << "and collapses";
}

// With multi-selection and automatic dragging, a press on one of several selected nodes does not
// clear the others at once, because a drag may still carry all of them. tsClearPending records
// that the clearance waits for the release.
TEST(Mouse, AClickOnOneOfSeveralSelectedKeepsThemUntilTheRelease)
{
    TInputTree tree(5);
    tree.Activate();
    SetMultiSelect(tree);
    SetDragMode(tree, TDragMode::dmAutomatic);
    Click(tree, tree.LabelPoint(tree.Root(0)));
    // The Shift click selects Root(0) through Root(3), so four nodes.
    Click(tree, tree.LabelPoint(tree.Root(3)), Qt::ShiftModifier);
    ASSERT_EQ(tree.Selected().size(), 4u);
    // Only a press, with no release, so that the state between press and release can be checked.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.LabelPoint(tree.Root(1)));
    EXPECT_EQ(tree.Selected().size(), 4u) << "all may still be dragged";
    EXPECT_TRUE(tree.TreeStates().Contains(tsClearPending));
    // The release comes at the same point with no move between, so no drag began and the pending
    // clearance is carried out.
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.LabelPoint(tree.Root(1)));
    EXPECT_EQ(tree.Selected(), TNodes{tree.Root(1)}) << "the release without a drag keeps the clicked node";
    EXPECT_FALSE(tree.TreeStates().Contains(tsClearPending));
}

// Root(2) ends up focused and selected together with Root(1). A Ctrl press on it does not unpick
// it at once, because a drag of the selection could still follow.
TEST(Mouse, CtrlClickOnTheFocusedNodeWithDraggingTogglesAtTheRelease)
{
    TInputTree tree(4);
    tree.Activate();
    SetMultiSelect(tree);
    SetDragMode(tree, TDragMode::dmAutomatic);
    Click(tree, tree.LabelPoint(tree.Root(1)));
    Click(tree, tree.LabelPoint(tree.Root(2)), Qt::ControlModifier);
    ASSERT_EQ(tree.Selected().size(), 2u);
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, tree.LabelPoint(tree.Root(2)));
    EXPECT_TRUE(tree.Root(2)->Has(nsPicked)) << "not yet";
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, tree.LabelPoint(tree.Root(2)));
    EXPECT_FALSE(tree.Root(2)->Has(nsPicked)) << "toggled at the release";
    // Root(2) is now unpicked. This press and release ends over Root(3), and the check below shows
    // that Root(2) was not picked again.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, tree.LabelPoint(tree.Root(2)));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, tree.LabelPoint(tree.Root(3)));
    EXPECT_FALSE(tree.Root(2)->Has(nsPicked)) << "released on another node: no toggle";
}

// Every node gets a check box through OnInitNode. ReinitializeNode is called after the handler is
// installed so that the check kind applies to the roots before any click.
TEST(Mouse, CheckBoxesChangeOnlyWhenReleasedOnTheirRow)
{
    TInputTree tree(3);
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toCheckSupport);
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode node, TShellNodeInitStates&) { node->CheckKind = chkBox; };
    tree.ReinitializeNode(nullptr, true);
    tree.Activate();
    TLTHitRecord hit;
    const QPoint check = tree.CheckPoint(tree.Root(0));
    // The hit test confirms that CheckPoint lies on the check box, so a failure below points at
    // the click handling and not at the test's coordinates.
    tree.HitTestAt(check.x(), check.y(), true, hit);
    ASSERT_TRUE(hit.HitParts.Contains(htOnCheckBox));
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, check);
    // The press only changes the look to pressed. The state changes at the release.
    EXPECT_EQ(tree.GetNodeCheckMark(tree.Root(0)), csUncheckedPressed) << "the pressed look";
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, check);
    EXPECT_EQ(tree.GetNodeCheckMark(tree.Root(0)), csCheckedNormal);
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, check);
    // The press is on Root(0)'s box but the release is on Root(2)'s box, so Root(0) keeps its
    // state and loses the pressed look.
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.CheckPoint(tree.Root(2)));
    EXPECT_EQ(tree.GetNodeCheckMark(tree.Root(0)), csCheckedNormal) << "released elsewhere: no change, normal look";
    EXPECT_FALSE(tree.TreeStates().Contains(tsMouseCheckPending));
    // Every click in this test was on a check box, and none of them moved the focus.
    EXPECT_EQ(tree.FocusNode(), nullptr) << "a check box click does not focus";
}

// A press in the empty area right of a label starts a pending rubber band. A move of one pixel
// each way stays under the drag threshold, so releasing selects nothing.
TEST(Mouse, ARubberBandSelectsOnlyBeyondTheDragThreshold)
{
    TInputTree tree(6);
    tree.Activate();
    SetMultiSelect(tree);
    const QPoint start = tree.RowRightPoint(tree.Root(0));
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    EXPECT_TRUE(tree.TreeStates().Contains(tsDrawSelPending));
    QTest::mouseMove(tree.viewport(), start + QPoint(1, 1));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(1, 1));
    EXPECT_TRUE(tree.Selected().empty()) << "within the threshold";
    // A band from the right of row 0 across the labels down to row 3.
    const QPoint from = tree.RowRightPoint(tree.Root(0));
    // The end point lies two pixels inside Root(3)'s label, so the band crosses into that label.
    const QPoint to = tree.LabelPoint(tree.Root(3)) + QPoint(2, 0);
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // Four moves along the path, a quarter each. At i = 4 the point is exactly `to`, so the band
    // first passes the threshold and then grows row by row.
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(tree.viewport(), from + (to - from) * i / 4);
    EXPECT_TRUE(tree.TreeStates().Contains(tsDrawSelecting));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    // The band spans rows 0 to 3, so four nodes, listed in row order.
    EXPECT_EQ(tree.Selected(), (TNodes{tree.Root(0), tree.Root(1), tree.Root(2), tree.Root(3)}));
    EXPECT_FALSE(tree.MouseSelecting());
}

// The double click opens Root(1). After that, the three moves go onto Root(0)'s label, then two
// pixels further along that label, then off it to the right of the row.
TEST(Mouse, DoubleClicksToggleAndHotTrackingFollowsTheLabel)
{
    TInputTree tree(3, 2);
    tree.Activate();
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.LabelPoint(tree.Root(1)));
    EXPECT_TRUE(tree.Root(1)->Has(nsOpen)) << "toToggleOnDblClick is on by default";
    std::vector<std::pair<PLazyNode, PLazyNode>> changes;
    tree.OnHotChange = [&](TBaseLazyTree*, PLazyNode oldNode, PLazyNode newNode) { changes.emplace_back(oldNode, newNode); };
    QTest::mouseMove(tree.viewport(), tree.LabelPoint(tree.Root(0)));
    QTest::mouseMove(tree.viewport(), tree.LabelPoint(tree.Root(0)) + QPoint(2, 0));
    QTest::mouseMove(tree.viewport(), tree.RowRightPoint(tree.Root(0)));
    // The second move stays on the same label, so it reports no change. That leaves exactly two
    // changes.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], std::make_pair(PLazyNode{nullptr}, tree.Root(0)));
    EXPECT_EQ(changes[1], std::make_pair(tree.Root(0), PLazyNode{nullptr})) << "off the label: no hot node";
    EXPECT_EQ(tree.HotNode(), nullptr);
}

// SetCursor changes the viewport's cursor at once. With toHotTrack on and a hot cursor set, the
// hand is shown only while a node's label is under the pointer.
TEST(Mouse, TheRowsShowTheTreesCursorAndTheHotCursorOverAHotNode)
{
    TInputTree tree(3);
    tree.Activate();
    tree.SetCursor(crCross);
    EXPECT_EQ(tree.viewport()->cursor().shape(), Qt::CrossCursor) << "at once";
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() + toHotTrack);
    tree.SetHotCursor(crHandPoint);
    std::vector<TCursor> offered;
    tree.OnGetCursor = [&](TBaseLazyTree*, TCursor& cursor) { offered.push_back(cursor); };
    QTest::mouseMove(tree.viewport(), tree.LabelPoint(tree.Root(1)));
    EXPECT_EQ(tree.viewport()->cursor().shape(), Qt::PointingHandCursor) << "over the hot node";
    QTest::mouseMove(tree.viewport(), tree.RowRightPoint(tree.Root(1)));
    EXPECT_EQ(tree.viewport()->cursor().shape(), Qt::CrossCursor) << "off it, the tree's own";
    // Each of the two moves offers a cursor to OnGetCursor. Only the last offer is checked, and
    // that one comes from the move off the node.
    ASSERT_GE(offered.size(), 2u);
    EXPECT_EQ(offered.back(), crCross) << "OnGetCursor is offered the tree's cursor";
    // Setting crDefault unsets the viewport's own cursor, so Qt's WA_SetCursor attribute goes off
    // and the viewport uses the cursor it inherits.
    tree.SetCursor(crDefault);
    EXPECT_FALSE(tree.viewport()->testAttribute(Qt::WA_SetCursor));
}

// Root(0) is expanded so that its children have rows to click on. The handler returns a menu only
// for Root(0), so a right click on a child asks the child first, then its parent, and stops once
// the parent supplies the menu.
TEST(Mouse, ARightClickShowsTheNodePopupOfTheNodeOrItsParents)
{
    TInputTree tree(2, 2);
    tree.Activate();
    tree.FlipExpanded(tree.Root(0));
    QMenu menu;
    menu.addAction("Open");
    std::vector<PLazyNode> asked;
    tree.OnGetPopupMenu = [&](TBaseLazyTree*, PLazyNode node, TColumnIndex, TPoint, bool&, QMenu*& popup) {
        asked.push_back(node);
        if (node == tree.Root(0))
            popup = &menu;
    };
    const QPoint child = tree.LabelPoint(tree.Child(tree.Root(0), 1));
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, child);
    EXPECT_EQ(asked, (TNodes{tree.Child(tree.Root(0), 1), tree.Root(0)})) << "the node, then its parent";
    EXPECT_TRUE(menu.isVisible());
    // The menu is closed before the QMenu on the stack is destroyed at the end of the test.
    menu.close();
}

namespace {

// A right click as Qt on X11 delivers it: the menu request follows the press, before the release.
void RightClickWithMenuRequest(TInputTree& tree, QPoint at)
{
    // The order is press, then menu request, then release. Sending the request between the two is
    // what the tests below depend on.
    QTest::mousePress(tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The request carries the same point in viewport coordinates and, through mapToGlobal, in
    // screen coordinates.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &request);
    QTest::mouseRelease(tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
}

} // namespace

// Without a node popup the right click is the control's context menu request: the application
// sees it first and may keep the control's popup menu from showing; after a node popup nothing.
TEST(Mouse, ARightClickWithoutANodePopupAsksOnContextPopupBeforeThePopupMenu)
{
    // Each pass builds a fresh tree with only a control popup menu and no node popup. The
    // application's answer in OnContextPopup decides whether that menu appears.
    for (const bool handled : {false, true}) {
        SCOPED_TRACE(handled ? "the application handles it" : "the application lets it pass");
        TInputTree tree(2);
        tree.Activate();
        QMenu menu;
        menu.addAction("Refresh");
        tree.SetPopupMenu(&menu);
        std::vector<TPoint> asked;
        tree.OnContextPopup = [&](TObject*, TPoint p, bool& h) {
            asked.push_back(p);
            h = handled;
        };
        // The point is to the right of Root(1)'s row.
        const QPoint at = tree.RowRightPoint(tree.Root(1));
        RightClickWithMenuRequest(tree, at);
        // The handler receives the viewport point unchanged, converted by TPoint::FromQt.
        EXPECT_EQ(asked, std::vector<TPoint>{TPoint::FromQt(at)}) << "client coordinates";
        EXPECT_EQ(menu.isVisible(), !handled);
        menu.close();
    }
    // Here every node offers a node menu, so the right click on Root(0)'s label shows it and never
    // reaches OnContextPopup.
    TInputTree tree(2);
    tree.Activate();
    QMenu nodeMenu;
    nodeMenu.addAction("Open");
    tree.OnGetPopupMenu = [&](TBaseLazyTree*, PLazyNode, TColumnIndex, TPoint, bool&, QMenu*& popup) {
        popup = &nodeMenu;
    };
    int asked = 0;
    tree.OnContextPopup = [&](TObject*, TPoint, bool&) { ++asked; };
    RightClickWithMenuRequest(tree, tree.LabelPoint(tree.Root(0)));
    EXPECT_TRUE(nodeMenu.isVisible());
    EXPECT_EQ(asked, 0) << "a node popup was shown";
    nodeMenu.close();
}

// A hundred rows give the view room to scroll down. A middle press enters panning, and a release
// with no move between turns it into scrolling that goes on by itself.
TEST(Mouse, AShortMiddleClickStartsPanningThatGoesOnAfterTheRelease)
{
    TInputTree tree(100);
    tree.Activate();
    const QPoint origin(100, 100);
    QTest::mousePress(tree.viewport(), Qt::MiddleButton, Qt::NoModifier, origin);
    EXPECT_TRUE(tree.TreeStates().Contains(tsWheelPanning));
    QTest::mouseRelease(tree.viewport(), Qt::MiddleButton, Qt::NoModifier, origin);
    EXPECT_TRUE(tree.TreeStates().Contains(tsWheelScrolling)) << "panning goes on after a short click";
    // Within the dead zone nothing scrolls; farther away it scrolls, faster with the distance.
    // Steps are taken one at a time so that a loaded machine's late timer changes nothing.
    const auto stepAt = [&](int distance) {
        QTest::mouseMove(tree.viewport(), origin + QPoint(0, distance));
        const int before = tree.OffsetY();
        tree.AutoScrollStep();
        return before - tree.OffsetY();
    };
    // Six pixels lie inside the dead zone, so the result is 0.
    EXPECT_EQ(stepAt(6), 0);
    const int slow = stepAt(30);
    EXPECT_GT(slow, 0);
    EXPECT_GT(stepAt(90), slow);
    // The timer goes on scrolling by itself.
    tree.SetOffsetY(0);
    EXPECT_TRUE(WaitFor([&] { return tree.OffsetY() < 0; }));
    // A left click ends both scrolling and panning.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, origin);
    EXPECT_FALSE(tree.TreeStates().Contains(tsWheelScrolling)) << "the next click ends it";
    EXPECT_FALSE(tree.TreeStates().Contains(tsWheelPanning));
    // Pressing and dragging pans until the release.
    QTest::mousePress(tree.viewport(), Qt::MiddleButton, Qt::NoModifier, origin);
    // Because the pointer moved 40 pixels between press and release, the release ends panning
    // instead of starting continuous scrolling.
    QTest::mouseMove(tree.viewport(), origin + QPoint(0, 40));
    QTest::mouseRelease(tree.viewport(), Qt::MiddleButton, Qt::NoModifier, origin + QPoint(0, 40));
    EXPECT_FALSE(tree.TreeStates().Contains(tsWheelPanning));
    EXPECT_FALSE(tree.TreeStates().Contains(tsWheelScrolling));
}

// Without toExtendedFocus the focus stays in the main column; a click in another cell of the
// focused, selected row is still a click elsewhere and must not open the main column's editor.
TEST(Mouse, AClickInAnotherCellOfTheFocusedRowSchedulesNoEdit)
{
    // Two columns 120 pixels wide with column 0 as the main column, and editing on.
    TInputTree tree(3);
    tree.Header().Columns().AddColumn()->SetWidth(120);
    tree.Header().Columns().AddColumn()->SetWidth(120);
    tree.Header().SetMainColumn(0);
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toEditable);
    tree.Activate();
    // Returns a point three pixels inside the left edge of Root(1)'s display rectangle in the
    // given column, halfway between its top and bottom.
    const auto labelIn = [&](TColumnIndex column) {
        const TRect r = tree.NodeDisplayRect(tree.Root(1), column, true);
        return QPoint(r.Left + 3, (r.Top + r.Bottom) / 2);
    };
    // The first click focuses Root(1) in the main column. The second click lands in column 1 of
    // the same row. The third click is again in the focused cell.
    Click(tree, labelIn(0));
    ASSERT_EQ(tree.FocusNode(), tree.Root(1));
    ASSERT_EQ(tree.FocusedColumn(), 0);
    Click(tree, labelIn(1));
    EXPECT_EQ(tree.FocusedColumn(), 0) << "the main column keeps the focus";
    EXPECT_FALSE(tree.TreeStates().Contains(tsEditPending));
    Click(tree, labelIn(0));
    EXPECT_TRUE(tree.TreeStates().Contains(tsEditPending)) << "a click in the focused cell still edits";
}

// A press that may begin a control-library drag but is released without moving is a click: the
// release selects and checks as for any other drag type.
TEST(Mouse, AControlLibraryDragPressReleasedInPlaceIsAClick)
{
    // The drag type is dtLib with automatic dragging, so every left press may start such a drag.
    // These checks show that each release made in place still acts as a click.
    TInputTree tree(4);
    SetMultiSelect(tree);
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toCheckSupport);
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode node, TShellNodeInitStates&) { node->CheckKind = chkBox; };
    tree.ReinitializeNode(nullptr, true);
    SetDragMode(tree, TDragMode::dmAutomatic);
    tree.SetDragType(TLTDragType::dtLib);
    tree.Activate();
    Click(tree, tree.LabelPoint(tree.Root(0)));
    // A press and release made in place leaves no library drag pending.
    EXPECT_FALSE(tree.TreeStates().Contains(tsLibDragPending));
    Click(tree, tree.LabelPoint(tree.Root(1)), Qt::ControlModifier);
    EXPECT_EQ(tree.Selected(), (TNodes{tree.Root(0), tree.Root(1)})) << "the Ctrl toggle happens at the release";
    // The click on Root(3)'s check box checks it. The selection is not checked after this click.
    Click(tree, tree.CheckPoint(tree.Root(3)));
    EXPECT_EQ(tree.GetNodeCheckMark(tree.Root(3)), csCheckedNormal);
    // Two nodes were selected, so the press on Root(0) only marks the clearance as pending, and
    // the release carries it out.
    Click(tree, tree.LabelPoint(tree.Root(0)));
    EXPECT_EQ(tree.Selected(), TNodes{tree.Root(0)}) << "the pending clearance happens at the release";
}

// A right-to-left tree lays its rows out from the right; clicks hit what is painted there, and
// the columns that follow the tree take its new direction.
TEST(Mouse, ARightToLeftTreeHitsItsLabelsOnTheRight)
{
    // After the direction changes to right-to-left, Root(1)'s label rectangle lies in the right
    // half of the client area. A hit test and a click three pixels inside its left edge both find
    // that label.
    TInputTree tree(3);
    tree.Activate();
    tree.setLayoutDirection(Qt::RightToLeft);
    const TRect label = tree.NodeDisplayRect(tree.Root(1), NoColumn, true);
    EXPECT_GT(label.Left, tree.ClientWidth() / 2) << "the label stands at the right";
    TLTHitRecord hit;
    tree.HitTestAt(label.Left + 3, (label.Top + label.Bottom) / 2, true, hit);
    EXPECT_EQ(hit.HitNode, tree.Root(1));
    EXPECT_TRUE(hit.HitParts.Contains(htOnLabel));
    Click(tree, QPoint(label.Left + 3, (label.Top + label.Bottom) / 2));
    EXPECT_EQ(tree.FocusNode(), tree.Root(1));

    // A new column has coParentBidiMode set, as the assertion requires, so its BiDiMode follows
    // each change of the tree's layout direction in both directions.
    TInputTree columns(1);
    TLazyTreeColumn* column = columns.Header().Columns().AddColumn();
    ASSERT_TRUE(column->Options().Contains(coParentBidiMode));
    columns.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(column->BiDiMode(), TBiDiMode::bdRightToLeft);
    columns.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(column->BiDiMode(), TBiDiMode::bdLeftToRight);
}

// In right-to-left order the indentation is at the right, so the band starts six pixels right of
// Root(0)'s label, in empty space, and ends eight pixels inside Root(2)'s label from its right
// edge.
TEST(Mouse, ARightToLeftRubberBandSelectsTheLabelsItCrossesOnTheRight)
{
    TInputTree tree(4);
    SetMultiSelect(tree);
    tree.setLayoutDirection(Qt::RightToLeft);
    tree.Activate();
    const TRect label0 = tree.NodeDisplayRect(tree.Root(0), NoColumn, true);
    const TRect label2 = tree.NodeDisplayRect(tree.Root(2), NoColumn, true);
    // From the empty indentation right of the first label to inside the third label.
    const QPoint from(label0.Right + 6, (label0.Top + label0.Bottom) / 2);
    const QPoint to(label2.Right - 8, (label2.Top + label2.Bottom) / 2);
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // The press is off every label, so the rubber band starts at once.
    ASSERT_TRUE(tree.MouseSelecting());
    // A single move straight to the end point is enough to pass the threshold.
    QTest::mouseMove(tree.viewport(), to);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(tree.Selected(), (TNodes{tree.Root(0), tree.Root(1), tree.Root(2)}));
}
