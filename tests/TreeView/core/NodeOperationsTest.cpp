// Node operations: adding and placing nodes, deleting, moving within and between trees,
// expanding and collapsing, re-initialising, and pasting.

#include "TreeView/TreeTestSupport.h"

#include "Platform/files/Streams.h"

#include "TreeView/Source/core/LTErrors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPaintEvent>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <vector>

// Runs the tree's node operations on the test tree, whose nodes each keep a 32-bit id in their
// data, so that Shape can print the order of the ids after every step. Each test builds its own
// tree and changes it through public calls and the handlers it sets (OnInitNode, OnInitChildren,
// OnSaveNode, OnLoadNode and others). It then compares shapes, counts and states, and mostly ends
// with TreeInvariantsHold, which recomputes the tree's bookkeeping from the links. Two derived
// trees override RunAnimation. One only records the step counts; the other takes the screen after
// every step and records the areas painted during it, so toggle animations are checked pixel by
// pixel.
TEST(NodeOperations, AppendingToAnEmptyTreeMakesTheFirstRootNode)
{
    TTestTree tree;
    PLazyNode node = tree.AppendChildNode(nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree.RootNodeCount(), 1u);
    EXPECT_EQ(tree.FirstNodeRaw(), node);
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

TEST(NodeOperations, PlacingBesideTheHiddenRootPlacesAtTheRootLevel)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    tree.SetId(tree.Root(0), 1);
    tree.SetId(tree.Root(1), 2);
    // The hidden root with amInsertBefore places the node at the root level, in front of id 1; nil
    // with amInsertAfter appends it after the last root.
    tree.SetId(tree.PlaceNewNode(tree.HiddenRoot(), TLTNodeAttachMode::amInsertBefore), 0);
    tree.SetId(tree.PlaceNewNode(nullptr, TLTNodeAttachMode::amInsertAfter), 3);
    // amNoWhere places nothing and answers nil, so the shape below still has four roots.
    EXPECT_EQ(tree.PlaceNewNode(tree.Root(0), TLTNodeAttachMode::amNoWhere), nullptr);
    EXPECT_EQ(Shape(tree), "0 1 2 3");
    // Each amAddChildFirst goes in front of the children already there, so 4 ends up before 5.
    // Inserting before ChildTail, which is then 5, gives "4 6 5".
    tree.SetId(tree.PlaceNewNode(tree.Root(1), TLTNodeAttachMode::amAddChildFirst), 5);
    tree.SetId(tree.PlaceNewNode(tree.Root(1), TLTNodeAttachMode::amAddChildFirst), 4);
    tree.SetId(tree.PlaceNewNode(tree.Root(1)->ChildTail, TLTNodeAttachMode::amInsertBefore), 6);
    EXPECT_EQ(Shape(tree), "0 1(4 6 5) 2 3");
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

TEST(NodeOperations, InitialUserDataNeedsFourBytes)
{
    // Each node's data holds only two bytes here, while initial user data needs four, so the
    // append throws with help context 2008.
    TTestTree tree(2);
    try {
        tree.AppendChildNode(nullptr, 5);
        FAIL() << "no error";
    } catch (const ELazyTreeError& e) {
        EXPECT_EQ(e.HelpContext(), 2008);
    }
    EXPECT_EQ(tree.RootNodeCount(), 1u) << "the node was made before the data was refused";
}

TEST(NodeOperations, MovingIntoTheOwnSubtreeFailsAndOntoItselfDoesNothing)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    PLazyNode a = tree.Root(0);
    tree.SetNodeChildCount(a, 2);
    tree.SetId(a, 1);
    tree.SetId(tree.Child(a, 0), 2);
    tree.SetId(tree.Child(a, 1), 3);
    tree.SetId(tree.Root(1), 4);
    try {
        // The target is a child of the node being moved, so the move throws error 2001 and the
        // shape is left as it was.
        tree.RelocateNode(a, tree.Child(a, 1), TLTNodeAttachMode::amAddChildLast, false);
        FAIL() << "no error";
    } catch (const ELazyTreeError& e) {
        EXPECT_EQ(e.HelpContext(), 2001);
        EXPECT_STREQ(e.what(), "Target node cannot be a child node of the node to be moved.");
    }
    // Moving a whole node onto itself leaves the shape unchanged.
    tree.RelocateNode(a, a, TLTNodeAttachMode::amInsertAfter, false);
    EXPECT_EQ(Shape(tree), "1(2 3) 4");
    // A node's children may go before or after the node itself.
    tree.RelocateNode(a, a, TLTNodeAttachMode::amInsertAfter, true);
    EXPECT_EQ(Shape(tree), "1 2 3 4");
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

TEST(NodeOperations, MovingToAnotherTreeTakesTheSubtreeWithItsData)
{
    TTestTree source;
    TTestTree target;
    // A move between trees goes through the stream handlers: the source writes each id and the
    // target reads it back. The shape "9(1(3 4))" shows that the descendants' ids arrive too.
    auto saveIds = [](TTestTree& tree) {
        tree.OnSaveNode = [&tree](TBaseLazyTree*, PLazyNode node, TStream& stream) {
            const std::uint32_t id = tree.Id(node);
            stream.WriteBuffer(&id, 4);
        };
        tree.OnLoadNode = [&tree](TBaseLazyTree*, PLazyNode node, TStream& stream) {
            std::uint32_t id = 0;
            stream.ReadBuffer(&id, 4);
            tree.SetId(node, id);
        };
    };
    saveIds(source);
    saveIds(target);
    source.SetRootNodeCount(2);
    source.SetId(source.Root(0), 1);
    source.SetId(source.Root(1), 2);
    source.SetNodeChildCount(source.Root(0), 2);
    source.SetId(source.Child(source.Root(0), 0), 3);
    source.SetId(source.Child(source.Root(0), 1), 4);
    target.SetRootNodeCount(1);
    target.SetId(target.Root(0), 9);
    std::vector<PLazyNode> moved;
    target.OnNodeMoved = [&](TBaseLazyTree*, PLazyNode node) { moved.push_back(node); };
    source.RelocateNode(source.Root(0), target.Root(0), TLTNodeAttachMode::amAddChildLast, false);
    EXPECT_EQ(Shape(source), "2");
    EXPECT_EQ(Shape(target), "9(1(3 4))");
    // The target's OnNodeMoved fires once: for the moved subtree's root, not for each of its
    // children.
    EXPECT_EQ(moved.size(), 1u);
    // Children only, placed after the target: they keep their order.
    source.SetNodeChildCount(source.Root(0), 3);
    for (std::uint32_t i = 0; i < 3; ++i)
        source.SetId(source.Child(source.Root(0), i), 20 + i);
    // Only the children move; the source's root with id 2 stays behind, now without children,
    // which is why the source still shows "2".
    source.RelocateNode(source.Root(0), target.Root(0), TLTNodeAttachMode::amInsertAfter, true);
    EXPECT_EQ(Shape(target), "9(1(3 4)) 20 21 22");
    EXPECT_EQ(Shape(source), "2");
    EXPECT_TRUE(TreeInvariantsHold(source));
    EXPECT_TRUE(TreeInvariantsHold(target));
}

TEST(NodeOperations, DeletingASelectedNodeFiresTheChangeAtOnce)
{
    TTestTree tree;
    // With a 500 ms change delay a selection only marks the change as pending. The wait lets that
    // pending change fire first, so the counter below starts clean.
    tree.SetChangeDelay(500);
    tree.SetRootNodeCount(2);
    tree.SetNodeSelected(tree.Root(1), true);
    WaitFor([&] { return !tree.TreeStates().Contains(tsChangePending); }, 2000);
    int changes = 0;
    tree.OnChange = [&](TBaseLazyTree*, PLazyNode) { ++changes; };
    // Deleting the selected node fires OnChange within the call instead of after the delay.
    tree.RemoveNode(tree.Root(1));
    EXPECT_EQ(changes, 1);
}

TEST(NodeOperations, ExpandingANodeWithoutChildrenOnlyAsks)
{
    TTestTree tree;
    tree.SetRootNodeCount(1);
    int expanding = 0;
    int expanded = 0;
    tree.OnExpanding = [&](TBaseLazyTree*, PLazyNode, bool&) { ++expanding; };
    tree.OnExpanded = [&](TBaseLazyTree*, PLazyNode) { ++expanded; };
    // The root has no children, so toggling it asks OnExpanding but never reports OnExpanded, and
    // the node stays closed.
    tree.FlipExpanded(tree.Root(0));
    EXPECT_EQ(expanding, 1);
    EXPECT_EQ(expanded, 0);
    EXPECT_FALSE(tree.Root(0)->Has(nsOpen));
}

TEST(NodeOperations, ExpansionCanBeRefused)
{
    TTestTree tree;
    tree.SetRootNodeCount(1);
    tree.SetNodeChildCount(tree.Root(0), 2);
    // A handler that clears `allowed` keeps the node closed, so only the root row is visible.
    tree.OnExpanding = [](TBaseLazyTree*, PLazyNode, bool& allowed) { allowed = false; };
    tree.SetNodeExpanded(tree.Root(0), true);
    EXPECT_FALSE(tree.Root(0)->Has(nsOpen));
    EXPECT_EQ(tree.VisibleRowCount(), 1u);
}

TEST(NodeOperations, CollapsingUnderAutoFreeFreesTheChildrenAndStaysExpandable)
{
    TTestTree tree;
    tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() + toAutoFreeOnCollapse);
    int freed = 0;
    tree.OnFreeNode = [&](TBaseLazyTree*, PLazyNode) { ++freed; };
    // Only root nodes get ivsHasChildren, and OnInitChildren gives each of them 4 children.
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode parent, PLazyNode, TShellNodeInitStates& states) {
        if (!parent)
            states.Include(ivsHasChildren);
    };
    tree.OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 4; };
    tree.SetRootNodeCount(1);
    PLazyNode node = tree.FirstNode();
    tree.SetNodeExpanded(node, true);
    EXPECT_EQ(node->NumChildren, 4u);
    // Children are made lazily; this call initialises at least the first child, and the loop
    // counts the ready ones as the expected number of OnFreeNode calls.
    tree.FirstChildOf(node); // at least this child is initialised
    int initialised = 0;
    for (PLazyNode child = node->ChildHead; child; child = child->NextLink)
        initialised += child->Has(nsReady) ? 1 : 0;
    tree.SetNodeExpanded(node, false);
    // Collapsing under toAutoFreeOnCollapse frees the children. The node still keeps
    // nsMayHaveChildren, so expanding it again asks OnInitChildren and gets 4 children back.
    EXPECT_EQ(node->NumChildren, 0u);
    EXPECT_EQ(freed, initialised) << "OnFreeNode for each initialised child";
    EXPECT_TRUE(node->Has(nsMayHaveChildren));
    tree.SetNodeExpanded(node, true);
    EXPECT_EQ(node->NumChildren, 4u);
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

TEST(NodeOperations, ExpandAndCollapseWholeSubtrees)
{
    TTestTree tree;
    tree.OnInitNode = [](TBaseLazyTree* sender, PLazyNode, PLazyNode node, TShellNodeInitStates& states) {
        // The counts below only come out right with root nodes at depth 0. Roots and their
        // children then get two children each, and grandchildren get none, so a fully expanded
        // root shows 1 + 2 + 4 = 7 rows.
        if (sender->DepthOfNode(node) < 2)
            states.Include(ivsHasChildren);
    };
    tree.OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 2; };
    tree.SetRootNodeCount(2);
    tree.ExpandSubtree(tree.Root(0));
    // Root(0) fully open (7 rows) plus the closed Root(1) (1 row) gives 8.
    EXPECT_EQ(tree.VisibleRowCount(), 1u + 2 + 4 + 1);
    EXPECT_FALSE(tree.Root(1)->Has(nsOpen));
    tree.ExpandSubtree(nullptr);
    // Both roots fully open give 2 × 7 = 14 rows.
    EXPECT_EQ(tree.VisibleRowCount(), 14u);
    tree.CollapseSubtree(tree.Root(1));
    // Collapsing Root(1)'s subtree leaves 7 + 1 = 8 rows.
    EXPECT_EQ(tree.VisibleRowCount(), 8u);
    tree.CollapseSubtree(nullptr);
    EXPECT_EQ(tree.VisibleRowCount(), 2u);
    EXPECT_FALSE(tree.TreeStates().Contains(tsExpanding) || tree.TreeStates().Contains(tsCollapsing));
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

TEST(NodeOperations, ResetAndReinitialise)
{
    TTestTree tree;
    int inits = 0;
    int resets = 0;
    tree.OnInitNode = [&](TBaseLazyTree*, PLazyNode, PLazyNode, TShellNodeInitStates&) { ++inits; };
    tree.OnResetNode = [&](TBaseLazyTree*, PLazyNode) { ++resets; };
    tree.SetRootNodeCount(2);
    tree.SetNodeChildCount(tree.Root(0), 2);
    // Initialising everything recursively calls OnInitNode for 2 roots plus Root(0)'s 2 children,
    // which makes 4.
    tree.EnsureNodeReady(nullptr, true);
    EXPECT_EQ(inits, 4);
    // A recursive reinitialisation runs OnInitNode again for Root(0) and its 2 children: 4 + 3 =
    // 7.
    tree.ReinitializeNode(tree.Root(0), true);
    EXPECT_EQ(inits, 7);
    // A reset fires OnResetNode once, clears nsReady and drops the children.
    tree.ResetNodeToUninitialized(tree.Root(0));
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(tree.Root(0)->Has(nsReady));
    EXPECT_EQ(tree.Root(0)->NumChildren, 0u);
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

TEST(NodeOperations, DeletingDuringIterationFails)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    // The iterating state is set by hand; while it holds, RemoveNode throws EAssertionFailed. The
    // second ShiftTreeStates call leaves the state again.
    tree.ShiftTreeStates(tsIterating, {});
    EXPECT_THROW(tree.RemoveNode(tree.Root(0)), EAssertionFailed);
    tree.ShiftTreeStates({}, tsIterating);
}

TEST(NodeOperations, PastingWithoutTreeDataOnTheClipboardChangesNothing)
{
    TTestTree tree;
    tree.SetRootNodeCount(2);
    // Plain text on the clipboard carries no tree data, so the paste answers false and the two
    // roots stay.
    QGuiApplication::clipboard()->setText("plain text");
    EXPECT_FALSE(tree.PasteClipboardNodes());
    EXPECT_EQ(tree.RootNodeCount(), 2u);
}

TEST(NodeOperations, CopyAndPasteThroughTheClipboard)
{
    TTestTree tree;
    tree.OnSaveNode = [&](TBaseLazyTree*, PLazyNode node, TStream& stream) {
        const std::uint32_t id = tree.Id(node);
        stream.WriteBuffer(&id, 4);
    };
    tree.OnLoadNode = [&](TBaseLazyTree*, PLazyNode node, TStream& stream) {
        std::uint32_t id = 0;
        stream.ReadBuffer(&id, 4);
        // Adding 100 on load makes pasted copies show up in Shape apart from the nodes they were
        // copied from.
        tree.SetId(node, id + 100);
    };
    tree.TreeOptions().SetSelectionOptions({toMultiSelect});
    tree.SetRootNodeCount(3);
    for (std::uint32_t i = 0; i < 3; ++i)
        tree.SetId(tree.Root(i), i + 1);
    tree.SetNodeSelected(tree.Root(0), true);
    tree.SetNodeSelected(tree.Root(1), true);
    tree.CopySelectionToClipboard();
    // Copying only marks the copy as pending in the tree's states.
    EXPECT_TRUE(tree.TreeStates().Contains(tsCopyPending));
    tree.AssignFocusedNode(tree.Root(2));
    // The paste lands after the focused node (id 3) and keeps the copied order, which gives "1 2 3
    // 101 102".
    tree.SetDefaultPasteMode(TLTNodeAttachMode::amInsertAfter);
    EXPECT_TRUE(tree.PasteClipboardNodes());
    EXPECT_EQ(Shape(tree), "1 2 3 101 102") << "the pasted nodes keep their order";
    // Cut and paste moves.
    tree.DeselectAll();
    tree.SetNodeSelected(tree.Root(0), true);
    tree.CutSelectionToClipboard();
    tree.AssignFocusedNode(tree.Root(4));
    // The pasted node keeps id 1, not 101: a cut is pasted by moving the node itself, without
    // running OnLoadNode. Afterwards the cut-pending state is cleared.
    EXPECT_TRUE(tree.PasteClipboardNodes());
    EXPECT_EQ(Shape(tree), "2 3 101 102 1");
    EXPECT_FALSE(tree.TreeStates().Contains(tsCutPending));
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

namespace {

// Records the animations the tree runs (and runs them).
class TAnimatedTree : public TTestTree {
public:
    // Every root may have children and gets 3 of them when first opened; the 10 ms duration
    // switches on animated toggling.
    TAnimatedTree()
    {
        OnInitNode = [](TBaseLazyTree*, PLazyNode parent, PLazyNode, TShellNodeInitStates& s) {
            if (!parent)
                s.Include(ivsHasChildren);
        };
        OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 3; };
        SetAnimationDuration(10);
    }
    // Records the step count it is given, then runs the base animation so that the toggle still
    // finishes.
    void RunAnimation(int steps, int duration, const TLTAnimationCallback& callback) override
    {
        Animations.push_back(steps);
        EXPECT_EQ(duration, 10);
        TTestTree::RunAnimation(steps, duration, callback);
    }
    std::vector<int> Animations;
};

} // namespace

namespace {

// Rows painted each in a colour of their own over a tree of another colour; every step of a
// toggle animation is taken as the screen shows it, with the areas painted during the step.
class TStripedTree : public TTestTree {
public:
    // Roots may have children and get 3 when opened, like TAnimatedTree, but the duration here is
    // AnimationMs.
    TStripedTree()
    {
        OnInitNode = [](TBaseLazyTree*, PLazyNode parent, PLazyNode, TShellNodeInitStates& s) {
            if (!parent)
                s.Include(ivsHasChildren);
        };
        OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 3; };
        SetColor(clBackground);
        // why: long enough for several steps also when each step is slow (sanitizers, a busy
        // machine): the pixels of every step are checked, not the time.
        SetAnimationDuration(AnimationMs);
        // Each row is filled with a plain colour that tells which row is drawn: roots use their
        // sibling index, children 50 plus theirs. Anything else shows clBackground.
        OnBeforeItemErase = [](TBaseLazyTree* tree, TCanvas&, PLazyNode node, TRect, TColor& color,
                               TItemEraseAction& action) {
            color = RowColor(node->ParentLink == tree->HiddenRoot() ? node->SiblingIndex : 50 + node->SiblingIndex);
            action = TItemEraseAction::eaColor;
        };
        viewport()->installEventFilter(this);
    }
    static TColor RowColor(std::uint32_t index) { return TColor(0x000080 + index * 0x030200); }
    static constexpr TColor clBackground = 0x00F0A020;
    static constexpr int AnimationMs = 400;

    // One recorded step of an animation.
    struct TStep {
        int Shift; // how far the rows below moved so far
        // How many pixels the rows moved in this step alone.
        int StepSize;
        QImage Shown; // the viewport as the screen shows it after the step
        // The rectangles of the paint events received during this step.
        std::vector<QRect> Painted;
    };
    std::vector<TStep> Steps;

    void RunAnimation(int steps, int duration, const TLTAnimationCallback& callback) override
    {
        int shift = 0;
        // Wraps the tree's callback. Painted areas are collected only while that callback runs, so
        // paints between steps are not counted. Steps with no movement are not recorded, and Shift
        // adds up the step sizes.
        TTestTree::RunAnimation(steps, duration, [&](int step, int stepSize) {
            FPainted.clear();
            FListening = true;
            const bool go = callback(step, stepSize);
            FListening = false;
            if (stepSize > 0) {
                shift += stepSize;
                Steps.push_back({shift, stepSize, ShownViewport(), FPainted});
            }
            return go;
        });
    }
    QImage ShownViewport() const
    {
        // Grabs from the screen rather than rendering the widget, so that the image shows what the
        // user actually sees.
        const QPoint at = viewport()->mapTo(window(), QPoint(0, 0));
        return window()->windowHandle()->screen()->grabWindow(window()->winId(), at.x(), at.y(),
                                                               viewport()->width(), viewport()->height())
            .toImage();
    }

protected:
    // Installed on the viewport by the constructor. It collects paint rectangles only while a step
    // runs, then passes every event on to the base tree.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (FListening && event->type() == QEvent::Paint)
            FPainted.push_back(static_cast<QPaintEvent*>(event)->rect());
        return TTestTree::eventFilter(watched, event);
    }

private:
    bool FListening = false;
    std::vector<QRect> FPainted;
};

// Turns a TColor into the QRgb that QImage::pixel returns, so the two can be compared.
QRgb Rgb(TColor color)
{
    return ToQColor(color).rgb();
}

} // namespace

TEST(NodeOperations, AnAnimatedExpandSlidesTheDrawnRowsDownAndFillsOnlyTheStripAbove)
{
    TStripedTree tree;
    tree.SetRootNodeCount(8);
    QCoreApplication::processEvents();
    // Rows are 18 pixels high; Root(1)'s children open right under its row, at the top of Root(2),
    // which is 36.
    const int childrenTop = 2 * 18;
    const int height = tree.viewport()->height();
    tree.FlipExpanded(tree.Root(1));
    ASSERT_GT(tree.Steps.size(), 2u) << "the expansion is animated in several steps";
    for (const TStripedTree::TStep& step : tree.Steps) {
        SCOPED_TRACE(step.Shift);
        // The rows that stood below the node moved down by the shift so far.
        for (std::uint32_t row = 2; row < 8; ++row) {
            // The middle of the row (+9), moved down by the shift so far. Rows pushed past the
            // viewport's bottom are skipped.
            const int y = static_cast<int>(row) * 18 + 9 + step.Shift;
            if (y < height) {
                EXPECT_EQ(step.Shown.pixel(60, y), Rgb(TStripedTree::RowColor(row))) << "row " << row;
            }
        }
        // Above them the strip uncovered so far shows the tree's colour.
        for (int y = childrenTop; y < std::min(childrenTop + step.Shift, height); y += 3)
            EXPECT_EQ(step.Shown.pixel(60, y), Rgb(TStripedTree::clBackground)) << "y " << y;
        EXPECT_EQ(step.Shown.pixel(60, 18 + 9), Rgb(TStripedTree::RowColor(1))) << "the node's own row stays";
        // Only the strip this step uncovered is painted.
        for (const QRect& painted : step.Painted)
            EXPECT_EQ(painted, QRect(0, childrenTop, tree.viewport()->width(), step.StepSize));
    }
    QCoreApplication::processEvents();
    const QImage after = tree.ShownViewport();
    // Once the animation ends, the first child (colour 50) sits at childrenTop, and Root(2) sits
    // three rows lower.
    EXPECT_EQ(after.pixel(60, childrenTop + 9), Rgb(TStripedTree::RowColor(50))) << "the children show at the end";
    EXPECT_EQ(after.pixel(60, childrenTop + 3 * 18 + 9), Rgb(TStripedTree::RowColor(2)));
}

namespace {

// Every step of the collapse of the second root of `rows` whose three children start at
// `childrenTop`: the children and the rows below them moved up by the shift so far, the strip
// below them that the shift uncovered shows the tree's colour, and only that strip was painted.
void ExpectCollapseSlidesUp(const TStripedTree& tree, int childrenTop, std::uint32_t rows)
{
    const int height = tree.viewport()->height();
    for (const TStripedTree::TStep& step : tree.Steps) {
        SCOPED_TRACE(step.Shift);
        for (std::uint32_t child = 0; child < 3; ++child) {
            // Each child moves up by the shift; a child whose middle has gone above childrenTop
            // now lies under the node's row and is not checked.
            const int y = childrenTop + static_cast<int>(child) * 18 + 9 - step.Shift;
            if (y >= childrenTop) {
                EXPECT_EQ(step.Shown.pixel(60, y), Rgb(TStripedTree::RowColor(50 + child))) << "child " << child;
            }
        }
        for (std::uint32_t row = 2; row < rows; ++row) {
            // With the node open, Root(row) sits below the three children, at childrenTop + (row +
            // 1) × 18. For example, row 2 is at 36 + 54 = 90 before the shift.
            const int y = childrenTop + (static_cast<int>(row) + 1) * 18 + 9 - step.Shift;
            // Rows that would come up from below height − Shift were never drawn before the step,
            // so only rows already on screen are checked.
            if (y >= childrenTop && y < height - step.Shift) {
                EXPECT_EQ(step.Shown.pixel(60, y), Rgb(TStripedTree::RowColor(row))) << "row " << row;
            }
        }
        // The band of Shift pixels at the bottom that the rows left behind shows the tree's
        // colour.
        for (int y = std::max(height - step.Shift, childrenTop); y < height; y += 3)
            EXPECT_EQ(step.Shown.pixel(60, y), Rgb(TStripedTree::clBackground)) << "y " << y;
        // Each step paints only its own band of StepSize pixels at the bottom edge.
        for (const QRect& painted : step.Painted)
            EXPECT_EQ(painted, QRect(0, height - step.StepSize, tree.viewport()->width(), step.StepSize));
    }
}

} // namespace

TEST(NodeOperations, AnAnimatedCollapseSlidesTheDrawnRowsUpAndFillsOnlyTheStripBelow)
{
    TStripedTree tree;
    tree.SetRootNodeCount(8);
    // The node is opened without animation, so that only the collapse below is recorded.
    tree.SetAnimationDuration(0);
    tree.FlipExpanded(tree.Root(1));
    tree.SetAnimationDuration(TStripedTree::AnimationMs);
    QCoreApplication::processEvents();
    const int childrenTop = 2 * 18;
    tree.FlipExpanded(tree.Root(1));
    ASSERT_GT(tree.Steps.size(), 2u);
    ExpectCollapseSlidesUp(tree, childrenTop, 8);
    QCoreApplication::processEvents();
    // At the end Root(2) moves up to the place of the first child.
    EXPECT_EQ(tree.ShownViewport().pixel(60, childrenTop + 9), Rgb(TStripedTree::RowColor(2)))
        << "the rows below close up at the end";
}

// The tree's upper edge cuts the node's row: what shows of the children still slides up, under
// the part of the row that stays.
TEST(NodeOperations, AnAnimatedCollapseOfARowCutByTheUpperEdgeSlidesTheRowsUpToo)
{
    TStripedTree tree;
    tree.SetRootNodeCount(40);
    tree.SetAnimationDuration(0);
    tree.FlipExpanded(tree.Root(1));
    tree.SetAnimationDuration(TStripedTree::AnimationMs);
    // Root(1) covers content 18..36. With an offset of -27 its last 9 pixels show at viewport
    // 0..9, so the children start at 9.
    tree.SetOffsetY(-(18 + 9));
    QCoreApplication::processEvents();
    ASSERT_EQ(tree.OffsetY(), -27) << "the node's row shows its lower half";
    const int childrenTop = 9;
    tree.FlipExpanded(tree.Root(1));
    ASSERT_GT(tree.Steps.size(), 2u) << "the collapse is animated in several steps";
    ExpectCollapseSlidesUp(tree, childrenTop, 40);
    for (const TStripedTree::TStep& step : tree.Steps)
        EXPECT_EQ(step.Shown.pixel(60, 4), Rgb(TStripedTree::RowColor(1))) << "what shows of the node's row stays";
    QCoreApplication::processEvents();
    const QImage end = tree.ShownViewport();
    EXPECT_EQ(end.pixel(60, childrenTop + 9), Rgb(TStripedTree::RowColor(2))) << "the rows below close up at the end";
    // The first recorded frame must differ from the final one, so the collapse really showed in
    // steps.
    EXPECT_NE(tree.Steps.front().Shown, end) << "the first frame is not the end state yet";
}

TEST(NodeOperations, AnimatedTogglingSlidesTheRowsBelowOutsideBatchUpdates)
{
    TAnimatedTree tree;
    tree.SetRootNodeCount(5);
    // The non-zero duration set by TAnimatedTree switched on toAnimatedToggle.
    ASSERT_TRUE(tree.HasOption(toAnimatedToggle)) << "a non-zero duration switches it on";
    tree.FlipExpanded(tree.Root(1));
    tree.FlipExpanded(tree.Root(1));
    // The step count handed to RunAnimation equals the children's height, 3 × 18 = 54 pixels, both
    // when opening and when closing.
    EXPECT_EQ(tree.Animations, (std::vector<int>{3 * 18, 3 * 18})) << "the children's height, down and up";
    EXPECT_FALSE(tree.TreeStates().Contains(tsInAnimation));
    EXPECT_TRUE(TreeInvariantsHold(tree));
    // A toggle inside a batch update runs no animation, and neither does collapsing the whole
    // tree.
    tree.StartBatchUpdate();
    tree.FlipExpanded(tree.Root(2));
    tree.FinishBatchUpdate();
    tree.CollapseSubtree(nullptr);
    EXPECT_EQ(tree.Animations.size(), 2u) << "no animation inside a batch or while collapsing all";
    // A duration of 0 switches animated toggling off again.
    tree.SetAnimationDuration(0);
    tree.FlipExpanded(tree.Root(1));
    EXPECT_EQ(tree.Animations.size(), 2u) << "switched off";
}
