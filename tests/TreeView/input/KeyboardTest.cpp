// Scripted keys: navigation with and without Shift, expanding with the arrows and the numeric
// pad, pages, check boxes by Space, select all, columns by Tab, and keys the application takes.

#include "TreeView/input/InputTestSupport.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/core/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using TNodes = std::vector<PLazyNode>;

// Clicks one key on the tree, press and release, with optional modifiers.
void Key(TInputTree& tree, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&tree, key, modifiers);
}

// A window around a tree: the keys that travel on from the tree.
class TKeyHost : public QWidget {
public:
    // The keys that reached the host, in arrival order.
    std::vector<int> Keys;

protected:
    // Records the key without calling the base handler, so the key goes no further.
    void keyPressEvent(QKeyEvent* event) override { Keys.push_back(event->key()); }
};

} // namespace

TEST(Keyboard, ArrowsMoveTheFocusAndTheSelection)
{
    TInputTree tree(5);
    tree.Activate();
    // With no node focused, the first Down goes to the first node rather than the second.
    Key(tree, Qt::Key_Down);
    EXPECT_EQ(tree.FocusNode(), tree.Root(0)) << "without focus: the first node";
    Key(tree, Qt::Key_Down);
    Key(tree, Qt::Key_Down);
    EXPECT_EQ(tree.FocusNode(), tree.Root(2));
    // The selection follows the focus, so only the focused node is selected.
    EXPECT_EQ(tree.Selected(), TNodes{tree.Root(2)});
    Key(tree, Qt::Key_Up);
    EXPECT_EQ(tree.FocusNode(), tree.Root(1));
    Key(tree, Qt::Key_End);
    EXPECT_EQ(tree.FocusNode(), tree.Root(4));
    Key(tree, Qt::Key_Home);
    EXPECT_EQ(tree.FocusNode(), tree.Root(0));
    EXPECT_EQ(tree.Selected(), TNodes{tree.Root(0)});
    // Up on the first node leaves the focus where it is.
    Key(tree, Qt::Key_Up);
    EXPECT_EQ(tree.FocusNode(), tree.Root(0)) << "nothing above the first node";
}

TEST(Keyboard, ShiftEndSelectsARangeOnlyWithMultiSelection)
{
    TInputTree tree(6);
    tree.Activate();
    Key(tree, Qt::Key_Down);
    Key(tree, Qt::Key_Down);
    // Without toMultiSelect, Shift+End behaves like a plain End.
    Key(tree, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(tree.FocusNode(), tree.Root(5));
    EXPECT_EQ(tree.Selected(), TNodes{tree.Root(5)}) << "without toMultiSelect only the focus moves";
    tree.TreeOptions().SetSelectionOptions(tree.TreeOptions().SelectionOptions() + toMultiSelect);
    // Home and two Downs set the anchor at the third root before the range key.
    Key(tree, Qt::Key_Home);
    Key(tree, Qt::Key_Down);
    Key(tree, Qt::Key_Down);
    Key(tree, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(tree.Selected(), (TNodes{tree.Root(2), tree.Root(3), tree.Root(4), tree.Root(5)}));
    // Shift+Up shrinks the range from its end, dropping the last node.
    Key(tree, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(tree.Selected(), (TNodes{tree.Root(2), tree.Root(3), tree.Root(4)})) << "Shift+Up gives back the last";
    // A Down without Shift selects only the new focus.
    Key(tree, Qt::Key_Down);
    EXPECT_EQ(tree.Selected(), TNodes{tree.Root(5)}) << "a plain key clears the range";
}

// A Shift range key keeps the whole run from the anchor: the old focus is neither lost inside the
// range nor left selected outside it.
TEST(Keyboard, ShiftRangeKeysSelectExactlyFromTheAnchorToTheNewFocus)
{
    struct TCase {
        const char* Name;
        int Anchor;
        int Focus;
        Qt::Key RangeKey;
        int First;
        int Last;
    };
    const TCase cases[] = {
        {"Shift+End, focus after the anchor", 2, 5, Qt::Key_End, 2, 9},
        {"Shift+Home, focus before the anchor", 5, 3, Qt::Key_Home, 0, 5},
        {"Shift+PgUp across the anchor", 2, 5, Qt::Key_PageUp, 0, 2},
        {"Shift+PgDn across the anchor", 7, 4, Qt::Key_PageDown, 7, 9},
    };
    for (const TCase& c : cases) {
        TInputTree tree(10);
        tree.TreeOptions().SetSelectionOptions(tree.TreeOptions().SelectionOptions() + toMultiSelect);
        tree.Activate();
        Key(tree, Qt::Key_Home);
        // Plain Downs put both the anchor and the focus on row Anchor.
        for (int i = 0; i < c.Anchor; ++i)
            Key(tree, Qt::Key_Down);
        // Shift steps then move the focus toward Focus while the anchor stays. For the first case,
        // from 2 to 5: three Shift+Downs.
        for (int i = c.Anchor; i != c.Focus; i += c.Focus > c.Anchor ? 1 : -1)
            Key(tree, c.Focus > c.Anchor ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
        ASSERT_EQ(tree.FocusNode(), tree.Root(c.Focus)) << c.Name;
        // The range key must select exactly from the anchor to the new focus, wherever the old
        // focus was. Shift+End with anchor 2 selects 2 through 9.
        Key(tree, c.RangeKey, Qt::ShiftModifier);
        TNodes expected;
        for (int i = c.First; i <= c.Last; ++i)
            expected.push_back(tree.Root(i));
        EXPECT_EQ(tree.Selected(), expected) << c.Name;
    }
}

TEST(Keyboard, RightAndLeftExpandFocusChildrenAndCollapse)
{
    // Three roots with two children each, all collapsed.
    TInputTree tree(3, 2);
    tree.Activate();
    Key(tree, Qt::Key_Down);
    Key(tree, Qt::Key_Right);
    EXPECT_TRUE(tree.Root(0)->Has(nsOpen)) << "Right expands a collapsed node";
    EXPECT_EQ(tree.FocusNode(), tree.Root(0));
    Key(tree, Qt::Key_Right);
    EXPECT_EQ(tree.FocusNode(), tree.Child(tree.Root(0), 0)) << "a second Right goes to the first child";
    Key(tree, Qt::Key_Left);
    EXPECT_EQ(tree.FocusNode(), tree.Root(0)) << "Left goes to the parent";
    Key(tree, Qt::Key_Left);
    EXPECT_FALSE(tree.Root(0)->Has(nsOpen)) << "and then collapses it";
    // Plus, minus and asterisk expand, collapse and expand the whole subtree of the focused node.
    Key(tree, Qt::Key_Plus);
    EXPECT_TRUE(tree.Root(0)->Has(nsOpen)) << "+ expands";
    Key(tree, Qt::Key_Minus);
    EXPECT_FALSE(tree.Root(0)->Has(nsOpen)) << "- collapses";
    Key(tree, Qt::Key_Asterisk);
    EXPECT_TRUE(tree.Root(0)->Has(nsOpen)) << "* expands the subtree";
    // Backspace on a root node keeps the focus on that root.
    Key(tree, Qt::Key_Backspace);
    EXPECT_EQ(tree.FocusNode(), tree.Root(0));
}

TEST(Keyboard, PageDownMovesByAClientHeightOrAtLeastOneNode)
{
    TInputTree tree(50);
    tree.Activate();
    Key(tree, Qt::Key_Down);
    Key(tree, Qt::Key_PageDown);
    // How many rows fit in the client area.
    const int rows = tree.ClientHeight() / 18;
    // One row of slack for a partly visible row.
    EXPECT_NEAR(static_cast<int>(tree.FocusNode()->SiblingIndex), rows, 1);
    Key(tree, Qt::Key_PageUp);
    EXPECT_EQ(tree.FocusNode(), tree.Root(0));
    TInputTree tall(5);
    // Each row is 400 pixels tall, taller than the client area.
    for (std::uint32_t i = 0; i < 5; ++i)
        tall.SetRowHeight(tall.Root(i), 400);
    tall.Activate();
    Key(tall, Qt::Key_Down);
    Key(tall, Qt::Key_PageDown);
    EXPECT_EQ(tall.FocusNode(), tall.Root(1)) << "rows taller than the client: one node";
}

TEST(Keyboard, SpaceChecksAtTheReleaseAndAnotherKeyCancels)
{
    TInputTree tree(3);
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toCheckSupport);
    // Every node gets a check box, and ReinitializeNode(nullptr, true) applies this to all nodes.
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode node, TShellNodeInitStates&) { node->CheckKind = chkBox; };
    tree.ReinitializeNode(nullptr, true);
    tree.Activate();
    Key(tree, Qt::Key_Down);
    // A press alone only shows the box as pressed; the check waits for the release.
    QTest::keyPress(&tree, Qt::Key_Space);
    EXPECT_EQ(tree.GetNodeCheckMark(tree.Root(0)), csUncheckedPressed);
    QTest::keyRelease(&tree, Qt::Key_Space);
    EXPECT_EQ(tree.GetNodeCheckMark(tree.Root(0)), csCheckedNormal);
    QTest::keyPress(&tree, Qt::Key_Space);
    // A Down between press and release cancels the pending check, so the release changes nothing.
    Key(tree, Qt::Key_Down);
    QTest::keyRelease(&tree, Qt::Key_Space);
    EXPECT_EQ(tree.GetNodeCheckMark(tree.Root(0)), csCheckedNormal) << "Down before the release: nothing changes";
    EXPECT_FALSE(tree.TreeStates().Contains(tsKeyCheckPending));
}

TEST(Keyboard, CtrlASelectsAllAndTheApplicationMayTakeKeys)
{
    TInputTree tree(4);
    tree.TreeOptions().SetSelectionOptions(tree.TreeOptions().SelectionOptions() + toMultiSelect);
    tree.Activate();
    // Ctrl+A selects all four roots.
    Key(tree, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(tree.SelectionCount(), 4u);
    int keys = 0;
    // The handler is asked before each key's default action and turns that action off.
    tree.OnKeyAction = [&](TBaseLazyTree*, WORD&, TShiftState&, bool& doDefault) {
        ++keys;
        doDefault = false;
    };
    Key(tree, Qt::Key_Down);
    Key(tree, Qt::Key_End);
    EXPECT_EQ(keys, 2);
    // Neither Down nor End moved the focus, so it is still null.
    EXPECT_EQ(tree.FocusNode(), nullptr) << "no default handling";
    tree.OnKeyAction = nullptr;
    // The key down handler may also swallow a key before the tree sees it.
    tree.OnKeyDown = [](TObject*, WORD& key, TShiftState) { key = 0; };
    Key(tree, Qt::Key_Down);
    EXPECT_EQ(tree.FocusNode(), nullptr);
}

// The window's commands share keys with the tree: a key the tree or the application used must
// stop at the tree, or its command would run as well.
TEST(Keyboard, OnlyKeysNobodyUsedTravelOnToTheWindow)
{
    TKeyHost host;
    TInputTree tree(4);
    // The tree's parent is the host, so keys the tree does not use go to the host.
    tree.setParent(&host);
    host.show();
    QApplication::setActiveWindow(&host);
    tree.setFocus();
    QApplication::processEvents();
    Key(tree, Qt::Key_Down);
    EXPECT_EQ(host.Keys, std::vector<int>{}) << "the tree moved its focus";
    // The tree is not editable, so F2 does nothing in the tree and reaches the host.
    Key(tree, Qt::Key_F2);
    EXPECT_EQ(host.Keys, std::vector<int>{Qt::Key_F2}) << "nothing to edit: the window's key";
    // Turns off the default action for F2 only; the application has taken F2, so the host must not
    // get it a second time.
    tree.OnKeyAction = [](TBaseLazyTree*, WORD& key, TShiftState&, bool& doDefault) {
        doDefault = key != VK_F2;
    };
    Key(tree, Qt::Key_F2);
    EXPECT_EQ(host.Keys, std::vector<int>{Qt::Key_F2}) << "the application took F2";
}

TEST(Keyboard, TabMovesBetweenColumnsOnlyWithExtendedFocus)
{
    TInputTree tree(3);
    for (int i = 0; i < 3; ++i)
        tree.Header().Columns().AddColumn()->SetWidth(80);
    tree.Header().SetMainColumn(0);
    // SetWantTabs lets Tab reach the tree instead of moving the focus to another control.
    tree.SetWantTabs(true);
    tree.Activate();
    Key(tree, Qt::Key_Down);
    // Without toExtendedFocus, Tab leaves the focused column at 0.
    Key(tree, Qt::Key_Tab);
    EXPECT_EQ(tree.FocusedColumn(), 0) << "not without toExtendedFocus";
    tree.TreeOptions().SetSelectionOptions(tree.TreeOptions().SelectionOptions() + toExtendedFocus);
    Key(tree, Qt::Key_Tab);
    EXPECT_EQ(tree.FocusedColumn(), 1);
    Key(tree, Qt::Key_Tab);
    // From column 1, two Tabs pass the last column (2) and wrap to column 0 of the next node.
    Key(tree, Qt::Key_Tab);
    EXPECT_EQ(tree.FocusedColumn(), 0) << "past the last column: the next node's first";
    EXPECT_EQ(tree.FocusNode(), tree.Root(1));
    // Backtab from column 0 of the second root goes back to column 2 of the first root.
    Key(tree, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tree.FocusedColumn(), 2);
    EXPECT_EQ(tree.FocusNode(), tree.Root(0));
}

TEST(Keyboard, TabScrollsAFocusedColumnBeyondTheEdgeIntoView)
{
    TInputTree tree(3);
    // Three 200-pixel columns, so the third begins at 400.
    for (int i = 0; i < 3; ++i)
        tree.Header().Columns().AddColumn()->SetWidth(200);
    tree.Header().SetMainColumn(0);
    tree.SetWantTabs(true);
    tree.TreeOptions().SetSelectionOptions(tree.TreeOptions().SelectionOptions() + toExtendedFocus);
    tree.Activate();
    Key(tree, Qt::Key_Down);
    ASSERT_EQ(tree.OffsetX(), 0);
    Key(tree, Qt::Key_Tab);
    Key(tree, Qt::Key_Tab);
    ASSERT_EQ(tree.FocusedColumn(), 2);
    // The text rectangle of the focused third column, read after the scroll.
    const TRect text = tree.NodeDisplayRect(tree.FocusNode(), 2, true);
    EXPECT_LT(tree.OffsetX(), 0) << "the view followed the focused column";
    EXPECT_GE(text.Left, 0) << "the focused cell's text is in view";
    EXPECT_LE(text.Right, tree.ClientWidth());
}

// F1 names the help topic of the nearest holder: the focused node or one of its ancestors, then
// the tree, then the windows around it.
TEST(Keyboard, F1ShowsTheHelpOfTheNodeChainElseOfTheTreeElseOfItsParents)
{
    struct TCase {
        const char* Name;
        bool Handler;
        int FocusedContext;
        int ParentNodeContext;
        int TreeContext;
        int OuterWindowContext;
        // The context the help handler should receive.
        int Shown; // 0: no help shown
    };
    // Each case clears one more level. With the focused node at 0 and its parent at 22, the search
    // moves on to the parent and shows 22. Without a handler nothing is shown, even though the
    // tree and the outer window have contexts.
    const TCase cases[] = {
        {"the focused node", true, 11, 22, 33, 44, 11},
        {"its parent node", true, 0, 22, 33, 44, 22},
        {"the tree", true, 0, 0, 33, 44, 33},
        {"a window around the tree", true, 0, 0, 0, 44, 44},
        {"nobody", true, 0, 0, 0, 0, 0},
        {"only when the tree asks its nodes", false, 0, 0, 33, 44, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget outer;
        // Only the outer window has a context; the inner one has none of its own, so the search
        // passes through it.
        outer.setProperty("HelpContext", c.OuterWindowContext);
        auto* inner = new QWidget(&outer); // no context of its own: the search goes on outwards
        TInputTree tree(2, 2);
        tree.setParent(inner);
        tree.SetHelpContext(c.TreeContext);
        // Expanding everything makes the second root's second child reachable as the focus.
        tree.ExpandSubtree(nullptr);
        const PLazyNode child = tree.Child(tree.Root(1), 1);
        if (c.Handler)
            tree.OnGetHelpContext = [&](TBaseLazyTree*, PLazyNode node, TColumnIndex, int& context) {
                if (node == child)
                    context = c.FocusedContext;
                else if (node == tree.Root(1))
                    context = c.ParentNodeContext;
            };
        outer.show();
        QApplication::setActiveWindow(&outer);
        tree.setFocus();
        QApplication::processEvents();
        tree.AssignFocusedNode(child);
        std::vector<int> shown;
        // Records each context it is asked to show and returns true.
        Application()->OnHelp = [&](int context) {
            shown.push_back(context);
            return true;
        };
        Key(tree, Qt::Key_F1);
        // Cleared because the handler refers to shown, a local of this pass.
        Application()->OnHelp = nullptr;
        EXPECT_EQ(shown, c.Shown ? std::vector<int>{c.Shown} : std::vector<int>{});
    }
}
