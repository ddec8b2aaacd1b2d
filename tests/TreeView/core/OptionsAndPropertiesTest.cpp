// Tree options, scroll bars, colours and the published properties: reactions to changes,
// loading from a form, the legacy option set and copying settings between trees.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/core/LTColors.h"
#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/core/LTScrollBarOptions.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/strings/LazyStringTree.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/docking/DockCore.h"
#include "Platform/graphics/ImgList.h"

#include <QFont>
#include <QPaintEvent>
#include <QRegion>
#include <QMenu>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The defaults the other tests build on: 18 pixels for both node height and indent, the window
// colour, a 17-pixel header that allows column resizing and dragging, and no selection options at
// all.
TEST(TreeOptions, Defaults)
{
    TTestTree tree;
    const TCustomLazyTreeOptions& o = tree.TreeOptions();
    EXPECT_EQ(o.PaintOptions(), DefaultPaintOptions);
    EXPECT_EQ(o.AutoOptions(), DefaultAutoOptions);
    EXPECT_EQ(o.MiscOptions(), DefaultMiscOptions);
    EXPECT_TRUE(o.SelectionOptions().Empty());
    EXPECT_EQ(tree.DefaultNodeHeight(), 18u);
    EXPECT_EQ(tree.Indent(), 18u);
    EXPECT_EQ(tree.Color(), clWindow);
    EXPECT_EQ(tree.Header().Height(), 17);
    EXPECT_EQ(tree.Header().Options(), (TLTHeaderOptions{hoColumnResize, hoDrag}));
}

// The duration alone drives toAnimatedToggle: a positive value such as 150 sets the option, and
// setting zero clears it again.
TEST(TreeOptions, AnimationDurationSwitchesAnimatedToggle)
{
    TTestTree tree;
    tree.SetAnimationDuration(150);
    EXPECT_TRUE(tree.HasOption(toAnimatedToggle));
    tree.SetAnimationDuration(0);
    EXPECT_FALSE(tree.HasOption(toAnimatedToggle));
}

// Only exact legacy names are mapped, and an unknown one such as "voUnknown" is passed over
// without an error. Each known name lands in its own group: voShowRoot in the paint options and
// voMultiSelect in the selection options, so the other three groups stay empty.
TEST(TreeOptions, LegacyOptionsSwitchOnExactlyTheirNames)
{
    TTestTree tree;
    tree.ReadLegacyOptions({"voShowRoot", "voMultiSelect", "voUnknown"});
    EXPECT_EQ(tree.TreeOptions().PaintOptions(), TLTPaintOptions{toShowRoot});
    EXPECT_EQ(tree.TreeOptions().SelectionOptions(), TLTSelectionOptions{toMultiSelect});
    EXPECT_TRUE(tree.TreeOptions().AutoOptions().Empty());
    EXPECT_TRUE(tree.TreeOptions().MiscOptions().Empty());
    EXPECT_TRUE(tree.TreeOptions().AnimationOptions().Empty());
}

// A tree that grows repaints its whole client area under toFullRepaintOnResize; without it only
// the parts the resize newly exposes are painted.
TEST(TreeOptions, FullRepaintOnResizeDecidesWhatAResizePaints)
{
    // Both passes run the same resize, from 200x100 to 260x150 inside a shown 500x400 window, so
    // the option is the only thing that differs between them.
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full repaint" : "newly exposed parts only");
        QWidget window;
        window.resize(500, 400);
        TTestTree tree;
        tree.setParent(&window);
        tree.setGeometry(0, 0, 200, 100);
        window.show();
        tree.SetRootNodeCount(30);
        TLTMiscOptions misc = tree.TreeOptions().MiscOptions();
        tree.TreeOptions().SetMiscOptions(full ? misc + toFullRepaintOnResize : misc - toFullRepaintOnResize);
        TPaintedParts parts;
        tree.viewport()->installEventFilter(&parts);
        // The first paint after showing is awaited, then a 50 ms idle wait lets stray paints
        // settle, so that the region gathered after the reset holds only what the resize causes.
        ASSERT_TRUE(WaitFor([&] { return !parts.Painted.isEmpty(); }));
        WaitFor([] { return false; }, 50);
        const QRect before = tree.viewport()->rect();
        // Cleared just before the resize so that paints from showing the tree are not counted.
        parts.Painted = QRegion();
        tree.resize(260, 150);
        ASSERT_TRUE(WaitFor([&] { return !parts.Painted.isEmpty(); }));
        WaitFor([] { return false; }, 50);
        const QRect after = tree.viewport()->rect();
        ASSERT_GT(after.width(), before.width());
        // Both rects start at the origin, so the difference is the L-shaped area the growth adds
        // along the right and the bottom.
        const QRegion strip = QRegion(after) - QRegion(before);
        EXPECT_TRUE((strip - parts.Painted).isEmpty()) << "the newly exposed parts are painted";
        // The old area is wholly repainted exactly when the option is on; the 8x8 corner at the
        // origin lies inside the old area and away from the new strip, so it is painted only under
        // a full repaint.
        EXPECT_EQ((QRegion(before) - parts.Painted).isEmpty(), full) << "the part shown before";
        EXPECT_EQ(parts.Painted.intersects(QRect(0, 0, 8, 8)), full) << "the first row's corner";
    }
}

// Assign copies between two tree options objects; a scroll bar options object handed tree options
// throws EConvertError instead of copying.
TEST(TreeOptions, CopyingToAnotherOptionsObject)
{
    TTestTree a;
    TTestTree b;
    a.TreeOptions().SetSelectionOptions({toMultiSelect, toFullRowSelect});
    b.TreeOptions().Assign(a.TreeOptions());
    EXPECT_EQ(b.TreeOptions().SelectionOptions(), a.TreeOptions().SelectionOptions());
    TScrollBarOptions other(&a);
    EXPECT_THROW(other.Assign(a.TreeOptions()), EConvertError);
}

namespace {

// Exposes the component state so that a test can mark the tree as being designed.
class TDesignedTree : public TTestTree {
public:
    void SetDesigning(bool on) { SetComponentState(csDesigning, on); }
};

} // namespace

// At run time, removing toAcceptOLEDrop and toFullRepaintOnResize turns drops off on the tree and
// its viewport and sets WA_StaticContents on the viewport. At design time the options are stored,
// but those widget settings stay as they were.
TEST(TreeOptions, MiscOptionsOfAFormBeingDesignedLeaveDropsAndRepaintingAlone)
{
    for (const bool designing : {false, true}) {
        SCOPED_TRACE(designing ? "design time" : "run time");
        TDesignedTree tree;
        tree.SetDesigning(designing);
        // Preconditions: drops are accepted and static contents are off before the change, so any
        // difference afterwards comes from SetMiscOptions.
        ASSERT_TRUE(tree.viewport()->acceptDrops());
        ASSERT_FALSE(tree.viewport()->testAttribute(Qt::WA_StaticContents));
        tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() - toAcceptOLEDrop - toFullRepaintOnResize);
        EXPECT_FALSE(tree.TreeOptions().MiscOptions().Contains(toAcceptOLEDrop)) << "the value is stored";
        EXPECT_EQ(tree.acceptDrops(), designing);
        EXPECT_EQ(tree.viewport()->acceptDrops(), designing);
        EXPECT_EQ(tree.viewport()->testAttribute(Qt::WA_StaticContents), !designing);
    }
}

// Between BeginLoading and Loaded, SetRootNodeCount only records the count and sets
// tsNeedRootCountUpdate. Loaded then makes the five nodes and clears the flag, and toReadOnly, set
// in between, does not stop it.
TEST(TreeProperties, RootNodesStoredWhileLoadingAreMadeAtTheEnd)
{
    TTestTree tree;
    tree.BeginLoading();
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toReadOnly);
    tree.SetRootNodeCount(5);
    EXPECT_EQ(tree.HiddenRoot()->ChildHead, nullptr);
    EXPECT_TRUE(tree.TreeStates().Contains(tsNeedRootCountUpdate));
    tree.Loaded();
    EXPECT_EQ(tree.RootNodeCount(), 5u);
    EXPECT_NE(tree.HiddenRoot()->ChildHead, nullptr) << "also under toReadOnly";
    EXPECT_TRUE(tree.HasOption(toReadOnly));
    EXPECT_FALSE(tree.TreeStates().Contains(tsNeedRootCountUpdate));
    EXPECT_TRUE(TreeInvariantsHold(tree));
}

// Deleting a custom check list that is in use clears the tree's reference to it and sets the kind
// back to ckLightCheck, whose list holds 25 images.
TEST(TreeProperties, ARemovedCustomCheckListFallsBackToTheLightImages)
{
    TTestTree tree;
    // Made with new and deleted by hand below, so that the tree learns of the deletion while it is
    // still using the list.
    auto* list = new TCustomImageList(nullptr);
    tree.SetCustomCheckImages(list);
    tree.SetCheckImageKind(TCheckImageKind::ckCustom);
    EXPECT_EQ(tree.CheckImages(), list);
    delete list;
    EXPECT_EQ(tree.CustomCheckImages(), nullptr);
    EXPECT_EQ(tree.CheckImageKind(), TCheckImageKind::ckLightCheck);
    EXPECT_EQ(tree.CheckImages()->Count(), 25);
}

// Losing the custom check list must not reset anything unrelated: the drag image stays the same
// object and drops stay refused.
TEST(TreeProperties, ARemovedCustomCheckListChangesNothingElse)
{
    TTestTree tree;
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() - toAcceptOLEDrop);
    ASSERT_FALSE(tree.viewport()->acceptDrops());
    const TLTDragImage* dragImage = &tree.DragImage();
    auto* list = new TCustomImageList(nullptr);
    tree.SetCustomCheckImages(list);
    tree.SetCheckImageKind(TCheckImageKind::ckCustom);
    delete list;
    EXPECT_EQ(&tree.DragImage(), dragImage) << "the drag image stays";
    EXPECT_FALSE(tree.viewport()->acceptDrops()) << "drops stay refused without toAcceptOLEDrop";
    EXPECT_FALSE(tree.acceptDrops());
}

// The tree and its header both drop their reference to the deleted list, so neither keeps a
// dangling pointer.
TEST(TreeProperties, ARemovedImageListIsForgotten)
{
    TTestTree tree;
    auto* images = new TCustomImageList(nullptr);
    tree.SetImages(images);
    tree.Header().SetImages(images);
    delete images;
    EXPECT_EQ(tree.Images(), nullptr);
    EXPECT_EQ(tree.Header().Images(), nullptr);
}

// CopySettingsFrom carries the indent, node height, options, header columns, root node count and
// colours from a to b.
TEST(TreeProperties, CopyingSettingsFromAnotherTree)
{
    TTestTree a;
    a.SetIndent(30);
    a.SetDefaultNodeHeight(22);
    a.TreeOptions().SetMiscOptions(a.TreeOptions().MiscOptions() + toCheckSupport);
    a.Header().Columns().AddColumn()->SetText("One");
    a.SetRootNodeCount(4);
    a.Colors().SetColor(TLTColors::GridLineColorIndex, clRed);
    TTestTree b;
    b.CopySettingsFrom(a);
    EXPECT_EQ(b.Indent(), 30u);
    EXPECT_EQ(b.DefaultNodeHeight(), 22u);
    EXPECT_TRUE(b.HasOption(toCheckSupport));
    EXPECT_EQ(b.Header().Columns().Count(), 1);
    EXPECT_EQ(b.RootNodeCount(), 4u);
    EXPECT_EQ(b.Colors().GridLineColor(), clRed);
}

// The copy also takes the popup menu, the hint flag, the layout direction, the focus policy and
// whether the font comes from the parent.
TEST(TreeProperties, CopyingSettingsTakesPopupHintsDirectionTabStopAndParentFont)
{
    QWidget parent;
    TTestTree a;
    QMenu menu;
    a.SetPopupMenu(&menu);
    a.SetShowHint(true);
    a.setLayoutDirection(Qt::RightToLeft);
    a.setFocusPolicy(Qt::ClickFocus);
    auto* b = new TTestTree;
    b->setParent(&parent);
    // b gets a font of its own first, so the final check on WA_SetFont shows that the copy put it
    // back on its parent's font.
    QFont own = b->font();
    own.setPointSize(own.pointSize() + 5);
    b->setFont(own);
    ASSERT_TRUE(b->testAttribute(Qt::WA_SetFont));
    b->CopySettingsFrom(a);
    EXPECT_EQ(b->PopupMenu(), &menu);
    EXPECT_TRUE(b->ShowHint());
    EXPECT_EQ(b->layoutDirection(), Qt::RightToLeft);
    // ClickFocus has no TabFocus bit, so checking that bit shows whether the focus policy was
    // copied.
    EXPECT_FALSE(b->focusPolicy() & Qt::TabFocus) << "not a tab stop, as the source";
    EXPECT_FALSE(b->testAttribute(Qt::WA_SetFont)) << "the parent's font, as the source";
}

// Alignment and the drag settings are copied; the aligned copy fills its 200-pixel-wide parent at
// once, without waiting for a later layout pass.
TEST(TreeProperties, CopyingSettingsTakesAlignmentAndDragging)
{
    TTestTree a;
    SetAlign(a, TAlign::alClient);
    SetDragKind(a, TDragKind::dkDock);
    SetDragMode(a, TDragMode::dmAutomatic);
    QWidget parent;
    parent.resize(200, 150);
    auto* b = new TTestTree;
    b->setParent(&parent);
    b->CopySettingsFrom(a);
    EXPECT_EQ(AlignOf(*b), TAlign::alClient);
    EXPECT_EQ(b->Width(), 200) << "aligned in its parent at once";
    EXPECT_EQ(DragKind(*b), TDragKind::dkDock);
    EXPECT_EQ(DragMode(*b), TDragMode::dmAutomatic);
}

// The control settings every windowed control has travel too: anchors, size limits, the 3-D look,
// the drag cursor, the input method and the place in the parent's tab chain.
TEST(TreeProperties, CopyingSettingsTakesAnchorsLimitsLookDragCursorInputMethodAndTabPlace)
{
    // Two siblings go in first, so a takes tab place 2. In the target parent b comes first, at 0,
    // ahead of three siblings, so the last checks show that it moves to 2.
    QWidget sourceParent;
    std::vector<std::unique_ptr<TTestTree>> sourceSiblings;
    for (int i = 0; i < 2; ++i) {
        sourceSiblings.push_back(std::make_unique<TTestTree>());
        sourceSiblings.back()->setParent(&sourceParent);
    }
    auto a = std::make_unique<TTestTree>();
    a->setParent(&sourceParent);
    ASSERT_EQ(a->TabOrder(), 2);
    SetAnchors(*a, TAnchors{akLeft, akTop, akRight, akBottom});
    a->SetConstraints({10, 20, 300, 400});
    a->SetCtl3D(false);
    a->DragCursor = crHandPoint;
    a->SetImeMode(TImeMode::imAlpha);
    a->ImeName = "latin";

    QWidget targetParent;
    std::vector<std::unique_ptr<TTestTree>> targetSiblings;
    auto b = std::make_unique<TTestTree>();
    b->setParent(&targetParent);
    for (int i = 0; i < 3; ++i) {
        targetSiblings.push_back(std::make_unique<TTestTree>());
        targetSiblings.back()->setParent(&targetParent);
    }
    ASSERT_EQ(b->TabOrder(), 0);
    b->CopySettingsFrom(*a);
    EXPECT_EQ(AnchorsOf(*b), (TAnchors{akLeft, akTop, akRight, akBottom}));
    EXPECT_EQ(b->Constraints(), (TSizeConstraints{10, 20, 300, 400}));
    // The first constraint value becomes the widget's minimum width and the last its maximum
    // height, so the limits act on the widget itself and not only on the stored property.
    EXPECT_EQ(b->minimumWidth(), 10) << "the limits hold the widget";
    EXPECT_EQ(b->maximumHeight(), 400);
    EXPECT_FALSE(b->Ctl3D());
    EXPECT_FALSE(b->ParentCtl3D()) << "the source's own look, not its parent's";
    EXPECT_EQ(b->DragCursor, crHandPoint);
    EXPECT_EQ(b->ImeMode(), TImeMode::imAlpha);
    EXPECT_EQ(b->ImeName, "latin");
    EXPECT_EQ(b->TabOrder(), 2) << "the source's place in its parent's tab chain";

    // A source without a parent has no tab place, so b keeps the 2 it was given by the first copy.
    TTestTree parentless;
    b->CopySettingsFrom(parentless);
    EXPECT_EQ(b->TabOrder(), 2) << "a source outside any parent leaves the place as it is";
}

// The colour follows the source: its own colour, or its parent's colour when it shows that.
TEST(TreeProperties, CopyingSettingsTakesTheParentColour)
{
    // Both sources are yellow and only the parent-colour flag differs. When the flag is set, only
    // the flag is checked, since the colour then shown comes from a parent.
    for (const bool sourceTakesParents : {true, false}) {
        SCOPED_TRACE(sourceTakesParents ? "the source shows its parent's colour" : "the source has its own");
        TTestTree a;
        a.SetColor(clYellow);
        if (sourceTakesParents)
            a.SetParentColor(true);
        TTestTree b;
        b.SetColor(clRed);
        b.CopySettingsFrom(a);
        EXPECT_EQ(b.ParentColor(), sourceTakesParents);
        if (!sourceTakesParents) {
            EXPECT_EQ(b.Color(), clYellow);
        }
    }
}

// Only formats the registry knows for the tree's class can be named.
TEST(TreeProperties, ClipboardFormatsKeepOnlyNamesTheTreeCanRender)
{
    // -1 marks a refused name: both an unknown name and a format known only to a string tree fail,
    // while "Lazy Tree Data" is stored at index 0. SetClipboardFormats keeps only the names the
    // tree can render.
    TTestTree tree;
    EXPECT_EQ(tree.AddClipboardFormat("Bogus"), -1);
    EXPECT_EQ(tree.AddClipboardFormat("CSV"), -1) << "a string tree's format";
    EXPECT_EQ(tree.AddClipboardFormat("Lazy Tree Data"), 0);
    tree.SetClipboardFormats({"Lazy Tree Data", "Bogus", "Rich Text Format"});
    EXPECT_EQ(tree.ClipboardFormats(), std::vector<std::string>{"Lazy Tree Data"});
}

// The names are a string list: sorted, and a name held in other letters is the same name.
TEST(TreeProperties, ClipboardFormatsSortAndMatchNamesWithoutRegardToCase)
{
    // The results are sorted positions. "csv" goes to 0, ahead of "HTML Format"; "CSV" finds "csv"
    // at 0 and adds nothing; "lazy tree data" lands at 2. The stored spelling is the one added
    // first.
    TCustomLazyStringTree tree;
    EXPECT_EQ(tree.AddClipboardFormat("HTML Format"), 0);
    EXPECT_EQ(tree.AddClipboardFormat("csv"), 0) << "sorted before HTML Format";
    EXPECT_EQ(tree.AddClipboardFormat("CSV"), 0) << "already held";
    EXPECT_EQ(tree.AddClipboardFormat("lazy tree data"), 2);
    EXPECT_EQ(tree.ClipboardFormats(), (std::vector<std::string>{"csv", "HTML Format", "lazy tree data"}));
}

// Without columns the scroll width is the widest row: indentation, margin, the image places of
// the lists set and the content, nothing more.
TEST(TreeProperties, TheWidestRowCountsTheImagePlacesOfTheListsSet)
{
    // With 16x16 images the image place is 16 plus 2. With Indent 18 the expected width is 18 +
    // Margin + 18 + 100, and removing the list takes exactly 18 away.
    TCustomImageList images(nullptr, 16, 16);
    TTestTree tree;
    tree.ContentWidth = 100;
    tree.SetImages(&images);
    tree.SetRootNodeCount(2);
    tree.RefreshScrollBars(false);
    const int expected = static_cast<int>(tree.Indent()) + tree.Margin() + 16 + 2 + 100;
    EXPECT_EQ(tree.RangeX(), expected) << "no node has an image; the list is set";
    tree.SetImages(nullptr);
    tree.RefreshScrollBars(false);
    EXPECT_EQ(tree.RangeX(), expected - 18);
}

// The rows of a tree on the screen measured for the scroll width are initialised first: what the
// application says there (children to show, a height that pushes the later rows out of the client
// area) decides which rows count.
TEST(TreeProperties, TheWidestRowInitialisesTheRowsItMeasures)
{
    // Each case chooses what happens when the first root is initialised: it gets a very tall row,
    // or it opens with children.
    struct TCase {
        const char* name;
        bool tallFirstRow; // else the first row opens with children
        int levels;        // indentation levels of the widest row
    };
    const TCase cases[] = {
        {"children shown by the initialisation count", false, 2},
        {"a tall first row hides the deeper rows below it", true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestTree tree;
        tree.grab(); // painted before any node exists
        tree.ContentWidth = 50;
        // Only the first root is touched. A 10000-pixel row pushes every later row out of the
        // client area; otherwise the root opens, and OnInitChildren gives it two children one
        // level deeper.
        tree.OnInitNode = [&c](TBaseLazyTree* sender, PLazyNode parent, PLazyNode node, TShellNodeInitStates& s) {
            if (parent || node->SiblingIndex != 0)
                return;
            if (c.tallFirstRow)
                sender->SetRowHeight(node, 10000);
            else
                s.Include(ivsHasChildren).Include(ivsExpanded);
        };
        tree.OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 2; };
        tree.SetRootNodeCount(2);
        if (c.tallFirstRow) {
            // A deeper row below the first one, ready before the first one is.
            tree.SetNodeChildCount(tree.Root(1), 1);
            // Root 1 is opened so that its child is a deeper row. Once the tall first row is
            // initialised, that child falls below the client area, so the widest row counted has
            // one level: Indent + Margin + 50.
            tree.SetNodeExpanded(tree.Root(1), true);
            tree.SetOffsetY(0);
        }
        tree.RefreshScrollBars(false);
        EXPECT_TRUE(tree.Root(0)->Has(nsReady));
        // In the open case the children of root 0 count, giving two levels: 2 * 18 + Margin + 50.
        EXPECT_EQ(tree.RangeX(), c.levels * static_cast<int>(tree.Indent()) + tree.Margin() + 50);
    }
}

namespace {

// Adds nothing; its type alone shows which columns class the header built.
class TCountingColumns : public TLazyTreeColumns {
public:
    using TLazyTreeColumns::TLazyTreeColumns;
};

class TOwnColumnsHeader : public TLTHeader {
public:
    using TLTHeader::TLTHeader;
    std::unique_ptr<TLazyTreeColumns> ColumnsClassToUse() override { return std::make_unique<TCountingColumns>(*this); }
};

class TOwnPartsTree : public TTestTree {
public:
    std::unique_ptr<TLTHeader> HeaderClassToUse() override { return std::make_unique<TOwnColumnsHeader>(*this); }
    // Negative insets of -7 on both axes are expected to place the header 7 pixels in, at (7, 7).
    TPoint BorderInsets() const override { return {-7, -7}; }
};

} // namespace

TEST(TreeProperties, AHeaderMayBringItsOwnColumnsAndTheTreeItsOwnBorder)
{
    TOwnPartsTree tree;
    EXPECT_NE(dynamic_cast<TCountingColumns*>(&tree.Header().Columns()), nullptr);
    tree.Header().Columns().AddColumn()->SetWidth(50);
    // The header is made visible, with one 50-pixel column, before its position is read.
    tree.Header().SetOptions(tree.Header().Options() + hoVisible);
    EXPECT_EQ(tree.Header().Widget()->geometry().topLeft(), QPoint(7, 7)) << "the header starts inside the border";
}

// RangeY is the number of rows times 18, and the bar's maximum is the range minus the client
// height, which is 0 while the rows fit. OffsetY is always the negated bar value, whichever side
// changes it, and shrinking back to 3 rows pulls the offset back to 0.
TEST(ScrollBars, TheVerticalBarFollowsTheRows)
{
    TTestTree tree;
    tree.SetRootNodeCount(3);
    QScrollBar* bar = tree.verticalScrollBar();
    EXPECT_EQ(tree.RangeY(), 3 * 18);
    EXPECT_EQ(bar->maximum(), 0) << "the rows fit";
    std::vector<std::pair<int, bool>> shown;
    // The handler is set after the first count, so only growing to 100 rows has to report the
    // vertical bar being shown.
    tree.OnShowScrollbar = [&](TBaseLazyTree*, int which, bool show) { shown.push_back({which, show}); };
    tree.SetRootNodeCount(100);
    EXPECT_EQ(tree.RangeY(), 100 * 18);
    EXPECT_EQ(bar->maximum(), 100 * 18 - tree.ClientHeight());
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::pair<int, bool>{SB_VERT, true}), shown.end());
    tree.SetOffsetY(-50);
    EXPECT_EQ(bar->value(), 50);
    bar->setValue(120);
    EXPECT_EQ(tree.OffsetY(), -120);
    tree.SetRootNodeCount(3);
    EXPECT_EQ(tree.OffsetY(), 0) << "the offset stays within the range";
}

// AlwaysVisible keeps the bar shown but disabled while two rows fit; ssNone hides it.
// processEvents lets the pending visibility changes take effect before each check.
TEST(ScrollBars, AlwaysVisibleShowsADisabledBar)
{
    TTestTree tree;
    tree.ScrollBarOptions().SetAlwaysVisible(true);
    tree.SetRootNodeCount(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tree.verticalScrollBar()->isVisible());
    EXPECT_FALSE(tree.verticalScrollBar()->isEnabled());
    tree.ScrollBarOptions().SetScrollBars(TScrollStyle::ssNone);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tree.verticalScrollBar()->isVisible());
}

// Setting a flat bar style throws EAssertionFailed, and a vertical increment of 0 is stored as 1.
TEST(ScrollBars, FlatStylesFailTheirAssertion)
{
    TTestTree tree;
    EXPECT_THROW(tree.ScrollBarOptions().SetScrollBarStyle(TScrollBarStyle::sbmFlat), EAssertionFailed);
    tree.ScrollBarOptions().SetVerticalIncrement(0);
    EXPECT_EQ(tree.ScrollBarOptions().VerticalIncrement(), 1);
}
