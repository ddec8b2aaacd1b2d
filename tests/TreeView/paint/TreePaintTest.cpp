// The tree painter drawn into images: tree lines and buttons at their places, check and node
// images, selection, drop marks, column strips, the layers a handler may take over, the
// background picture, and the line image each row starts from.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/core/LTCheckImages.h"
#include "TreeView/Source/core/LTColors.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/graphics/ImgList.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A tree with plain colours: white background, black lines, and nodes that say what they have.
class TPaintTree : public TTestTree {
public:
    // The handlers below read `Children` and `Check` when a node is initialised, so setting the
    // fields only affects nodes the tree initialises afterwards. With no children set, no row gets
    // a button.
    TPaintTree()
    {
        // The classic look, whose pixels these tests know; the themed one is the style's.
        TreeOptions().SetPaintOptions(TreeOptions().PaintOptions() - toThemeAware);
        SetColor(clWhite);
        Colors().SetColor(TLTColors::TreeLineColorIndex, clBlack);
        Font().SetColor(clBlack);
        // Only depth-0 nodes are marked as having children, so expanded roots show one level of
        // children that have no buttons of their own. Every node, at any depth, gets a check box
        // while `Check` is true.
        OnInitNode = [this](TBaseLazyTree*, PLazyNode, PLazyNode node, TShellNodeInitStates& states) {
            if (Children > 0 && DepthOfNode(node) == 0)
                states.Include(ivsHasChildren);
            if (Check)
                node->CheckKind = chkBox;
        };
        // Every node that is asked for its children gets `Children` of them. In practice only
        // roots are asked, because only they carry `ivsHasChildren`.
        OnInitChildren = [this](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = Children; };
    }

    // The part of the tree surface at the client area, as the control shows it.
    QImage Shot(TTreePaintFlags flags = ControlPaintFlags, QColor fill = Qt::white)
    {
        // Pixels the painter leaves alone keep `fill`. Tests pass yellow or black here so that
        // untouched areas stand out from the white the tree paints.
        QImage image(ClientWidth(), ClientHeight(), QImage::Format_RGB32);
        image.fill(fill);
        QPainter painter(&image);
        // The client rectangle is moved by minus the scroll offsets, which turns it into tree
        // coordinates. For example, with `OffsetY` at -5 the window starts at tree row 5, and it
        // is drawn at the image's origin.
        TRect window = ClientRect();
        OffsetRect(window, -OffsetX(), -OffsetY());
        PaintTree(painter, window, {0, 0}, flags);
        return image;
    }

    using TBaseLazyTree::BuildLineImage;
    using TBaseLazyTree::SetDropTarget;
    // The number of children each root-level node gets. 0 leaves every row without a button.
    std::uint32_t Children = 0;
    // Gives every node a check box. It shows only together with `toCheckSupport`.
    bool Check = false;
};

// A grey value below 100 counts as ink. The background is white and the lines and font are black,
// so both sit far from the threshold.
bool Dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 100;
}

// One 16 x 16 image of a single colour, so its pixels can be found by colour in a shot. The caller
// owns the list and must keep it alive while the tree refers to it.
std::unique_ptr<TCustomImageList> SolidImages(QColor color)
{
    auto list = std::make_unique<TCustomImageList>(nullptr, 16, 16);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(color);
    list->Add(picture);
    return list;
}

} // namespace

TEST(TreePaint, LinesAndButtonsStandWhereTheIndentSaysForEveryLineStyle)
{
    TPaintTree tree;
    tree.Children = 2;
    tree.SetRootNodeCount(3);
    tree.FlipExpanded(tree.Root(0));
    // Rows: root 0 (open), its two children, root 1, root 2. Indent 18, row height 18; the row
    // anchor is the middle (9); the button's box is 9 x 9 at x = 4 of its level.
    const QImage dotted = tree.Shot();
    // The open root's box runs from y = 9 - 4 = 5 to 13 and starts at x = 4, so (4, 5) is its
    // top-left frame pixel.
    EXPECT_TRUE(Dark(dotted, 4, 5)) << "the open root's minus button frame";
    // The minus sign lies on the row's anchor line, y = 9, inside the box.
    EXPECT_TRUE(Dark(dotted, 6, 9)) << "its minus sign";
    // x = 8 is the box's middle column. A plus would have its bar there, above the anchor.
    EXPECT_FALSE(Dark(dotted, 8, 7)) << "no plus bar on an open node";
    // With root 0 open, rows 1 and 2 are its children, so root 1 is row 3 and starts at y = 54.
    EXPECT_TRUE(Dark(dotted, 4 + 18 * 0, 18 * 3 + 5)) << "a closed root has a plus button";
    EXPECT_TRUE(Dark(dotted, 8, 18 * 3 + 7)) << "with its vertical bar";
    // The children's row: a vertical line through the root level (x = 9) and a horizontal stub
    // at the child's level; dotted lines alternate pixel by pixel.
    int dark = 0;
    // Row 1, y = 18 to 35, is the first child's row. x = 9 is the middle of the root level's
    // 18-pixel indent.
    for (int y = 18; y < 36; ++y)
        dark += Dark(dotted, 9, y);
    // Over 18 pixels, a line that alternates pixel by pixel has 9 dark ones, whichever phase it
    // starts on.
    EXPECT_EQ(dark, 9) << "half the pixels of a dotted line";
    EXPECT_NE(Dark(dotted, 9, 20), Dark(dotted, 9, 21));
    // The child level's line sits at x = 18 + 9 = 27, and the last child's anchor is y = 36 + 9.
    // Either 44 or 45 is dark, depending on the dot phase.
    EXPECT_TRUE(Dark(dotted, 27, 36 + 8) || Dark(dotted, 27, 36 + 9)) << "the last child's line ends at the anchor";
    EXPECT_FALSE(Dark(dotted, 27, 36 + 14)) << "and not below it";
    tree.SetLineStyle(TLTLineStyle::lsSolid);
    const QImage solid = tree.Shot();
    dark = 0;
    for (int y = 18; y < 36; ++y)
        dark += Dark(solid, 9, y);
    EXPECT_EQ(dark, 18) << "a solid line is continuous";
    tree.SetButtonStyle(TLTButtonStyle::bsTriangle);
    const QImage triangles = tree.Shot();
    // y = 13 is the bottom row of a button box, which a triangle does not draw.
    EXPECT_FALSE(Dark(triangles, 4, 5 + 8)) << "the triangle has no box";
    EXPECT_TRUE(Dark(triangles, 8, 5 + 3)) << "a down triangle for the open node";
}

TEST(TreePaint, LineImagesOfRowsAtTheEdgesOfTheirLevels)
{
    TPaintTree tree;
    tree.Children = 2;
    TLineImage image;
    tree.SetRootNodeCount(1);
    // Root 0 is not expanded and has no siblings, so only the horizontal stub is left.
    tree.BuildLineImage(tree.Root(0), image);
    EXPECT_EQ(image, (TLineImage{lkRight})) << "a lone root-level node: only a stub";
    tree.SetRootNodeCount(3);
    struct TCase {
        PLazyNode Node;
        TLineImage Expected;
    };
    // Both roots are expanded before the cases below take their children, so that `Child` finds
    // those nodes.
    tree.FlipExpanded(tree.Root(2));
    tree.FlipExpanded(tree.Root(0));
    // Root 0 has a sibling below it, so its child's first entry passes straight through. Root 2 is
    // the last root, so its child's first entry is empty.
    const TCase cases[] = {
        {tree.Root(0), {lkStart}},
        {tree.Root(1), {lkThroughRight}},
        {tree.Root(2), {lkEnd}},
        {tree.Child(tree.Root(0), 0), {lkThrough, lkThroughRight}},
        {tree.Child(tree.Root(2), 1), {lkNone, lkEnd}},
    };
    for (const TCase& c : cases) {
        tree.BuildLineImage(c.Node, image);
        // The order against root 0 is printed to tell the failing node apart in the output.
        EXPECT_EQ(image, c.Expected) << tree.TreeOrderCompare(c.Node, tree.Root(0));
    }
    // Without `toShowRoot` the root level's column drops out of the image, leaving only the
    // child's own entry.
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() - toShowRoot);
    tree.BuildLineImage(tree.Child(tree.Root(0), 0), image);
    EXPECT_EQ(image, (TLineImage{lkThroughRight})) << "without the root level";
    tree.SetNodeSelected(tree.Root(0), true);
    // Root 0 is the only ancestor of its child, and it is selected, so the returned count is 1.
    EXPECT_EQ(tree.BuildLineImage(tree.Child(tree.Root(0), 1), image), 1) << "selected ancestors are counted";
}

TEST(TreePaint, CheckAndNodeImagesFollowTheIndentationAndTheMargin)
{
    TPaintTree tree;
    tree.Check = true;
    // The option is needed besides `Check`, which only sets each node's check kind.
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toCheckSupport);
    auto images = SolidImages(Qt::red);
    tree.SetImages(images.get());
    tree.OnGetImageIndex = [](TBaseLazyTree*, PLazyNode, TLTImageKind kind, TColumnIndex, bool&, int& index) {
        if (kind == TLTImageKind::ikNormal || kind == TLTImageKind::ikSelected)
            index = 0;
    };
    tree.SetRootNodeCount(2);
    tree.SetNodeCheckMark(tree.Root(1), csCheckedNormal);
    const QImage shot = tree.Shot();
    // Indent 18 (root level) + margin 4: the check box from x = 22, 16 wide; the image after it + 2.
    const int imageLeft = 18 + 4 + 16 + 2;
    EXPECT_EQ(shot.pixelColor(imageLeft + 1, 9), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(imageLeft + 15, 9), QColor(Qt::red));
    // x = 39 falls in the 2-pixel gap before the image, which spans x = 40 to 55.
    EXPECT_NE(shot.pixelColor(imageLeft - 1, 9), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(imageLeft + 16, 9), QColor(Qt::white)) << "2 pixels of space after the image";
    // The check boxes are 16 x 16 at x = 22. Row 0's box starts at y = 1 and row 1's at y = 19.
    QImage unchecked = shot.copy(22, 1, 16, 16);
    QImage checked = shot.copy(22, 18 + 1, 16, 16);
    EXPECT_NE(unchecked, checked) << "the two check states look different";
    bool inked = false;
    for (int x = 22; x < 38; ++x)
        inked = inked || shot.pixelColor(x, 9) != QColor(Qt::white);
    EXPECT_TRUE(inked) << "a check box was drawn";
    tree.SetImages(nullptr);
}

TEST(TreePaint, SelectionFocusAndHiddenSelection)
{
    TPaintTree tree;
    // With this content width, each row's content spans x = 22 to 61.
    tree.ContentWidth = 40;
    tree.SetRootNodeCount(3);
    tree.Colors().SetColor(TLTColors::FocusedSelectionColorIndex, clBlue);
    tree.Colors().SetColor(TLTColors::UnfocusedSelectionColorIndex, clGreen);
    tree.Colors().SetColor(TLTColors::UnfocusedSelectionBorderColorIndex, clGreen);
    tree.SetNodeSelected(tree.Root(1), true);
    // The content starts after the root level's indent and the margin: x = 22, 40 wide.
    QImage shot = tree.Shot();
    // The tree is never activated here, so it has no focus and uses the unfocused colour.
    EXPECT_EQ(shot.pixelColor(40, 18 + 9), QColor(0, 128, 0)) << "unfocused: the unfocused colour";
    EXPECT_EQ(shot.pixelColor(70, 18 + 9), QColor(Qt::white)) << "only as wide as the content";
    EXPECT_EQ(shot.pixelColor(40, 9), QColor(Qt::white));
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() + toHideSelection);
    shot = tree.Shot();
    EXPECT_EQ(shot.pixelColor(40, 18 + 9), QColor(Qt::white)) << "hidden without the focus";
    // Full-row selection reaches x = 150, beyond the content, and x = 5, inside the indent.
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() - toHideSelection + toPopupMode);
    tree.TreeOptions().SetSelectionOptions({toFullRowSelect});
    shot = tree.Shot();
    EXPECT_EQ(shot.pixelColor(150, 18 + 9), QColor(Qt::blue)) << "popup mode paints as focused, full row";
    EXPECT_EQ(shot.pixelColor(5, 18 + 9), QColor(Qt::blue));
    // With `eaNone` the row's erase is left to the handler. Painting only `tpSelection` over
    // yellow then shows whether anything was drawn.
    tree.OnBeforeItemErase = [](TBaseLazyTree*, TCanvas&, PLazyNode, TRect, TColor&, TItemEraseAction& action) {
        action = TItemEraseAction::eaNone;
    };
    shot = tree.Shot({tpSelection}, Qt::yellow);
    EXPECT_EQ(shot.pixelColor(5, 18 + 9), QColor(Qt::yellow)) << "eaNone leaves even a selected full row alone";
}

TEST(TreePaint, DropMarksAboveAndBelowTheTarget)
{
    TPaintTree tree;
    tree.SetRootNodeCount(3);
    tree.Colors().SetColor(TLTColors::DropMarkColorIndex, clRed);
    // Root 1 occupies y = 18 to 35. The bar for `dmAbove` lies on its first rows and is gone by y
    // = 22.
    tree.SetDropTarget(tree.Root(1), TDropMode::dmAbove);
    QImage shot = tree.Shot();
    EXPECT_EQ(shot.pixelColor(100, 18 + 1), QColor(Qt::red)) << "a bar at the upper edge";
    EXPECT_EQ(shot.pixelColor(100, 18 + 4), QColor(Qt::white));
    tree.SetDropTarget(tree.Root(1), TDropMode::dmBelow);
    shot = tree.Shot();
    EXPECT_EQ(shot.pixelColor(100, 36 - 2), QColor(Qt::red)) << "a bar at the lower edge";
    EXPECT_EQ(shot.pixelColor(100, 18 + 1), QColor(Qt::white));
    // The drop target is still set here, so only the missing flag keeps the bar away.
    shot = tree.Shot(ControlPaintFlags - tpDropMark);
    EXPECT_EQ(shot.pixelColor(100, 36 - 2), QColor(Qt::white)) << "not without tpDropMark";
    tree.SetDropTarget(nullptr, TDropMode::dmNowhere);
}

TEST(TreePaint, AnEmptyTreeShowsTheColumnStripsInTheirColours)
{
    TPaintTree tree;
    TLTHeader& header = tree.Header();
    // The columns are 50, 60 and 40 wide and cover x = 0 to 149. The samples at 10, 80 and 120
    // fall one into each.
    auto* a = header.Columns().AddColumn();
    a->SetWidth(50);
    a->SetColor(clRed);
    auto* b = header.Columns().AddColumn();
    b->SetWidth(60);
    b->SetOptions(b->Options() + coParentColor);
    auto* c = header.Columns().AddColumn();
    c->SetWidth(40);
    c->SetColor(clLime);
    const QImage shot = tree.Shot();
    EXPECT_EQ(shot.pixelColor(10, 50), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(80, 50), QColor(Qt::white)) << "the column with the tree's colour";
    // The column's colour is `clLime`, and the expected pixel is pure green.
    EXPECT_EQ(shot.pixelColor(120, 50), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(200, 50), QColor(Qt::white)) << "right of the last column";
}

TEST(TreePaint, SelectedOnlyLeavesOtherRowsUntouched)
{
    TPaintTree tree;
    tree.Children = 2;
    tree.SetRootNodeCount(3);
    // The rows are: root 0 at y = 0, root 1 at 18, its two children at 36 and 54, and root 2 at
    // 72. Black fill marks the rows left unpainted.
    tree.FlipExpanded(tree.Root(1));
    tree.SetNodeSelected(tree.Root(1), true);
    const QImage shot = tree.Shot({tpSelection, tpSelectedOnly}, Qt::black);
    EXPECT_EQ(shot.pixelColor(150, 9), QColor(Qt::black)) << "an unselected row is not painted";
    EXPECT_EQ(shot.pixelColor(150, 18 + 9), QColor(Qt::white)) << "the selected row";
    EXPECT_EQ(shot.pixelColor(150, 36 + 9), QColor(Qt::white)) << "and its children";
    EXPECT_EQ(shot.pixelColor(150, 72 + 9), QColor(Qt::black)) << "the next root is not";
}

// The focus rectangle is dotted pixel by pixel, black and white in turn, all round.
TEST(TreePaint, TheFocusRectangleAlternatesBlackAndWhitePixels)
{
    TPaintTree tree;
    tree.ContentWidth = 40;
    tree.SetRootNodeCount(3);
    // Popup mode paints as if the tree had the focus, which makes the focus rectangle show without
    // activating the tree.
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() + toPopupMode);
    tree.AssignFocusedNode(tree.Root(1));
    const QImage shot = tree.Shot(ControlPaintFlags, Qt::yellow);
    // The content of the second row: x = 22, 40 wide; y = 18, 18 high.
    const auto frameAt = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        EXPECT_TRUE(c == QColor(Qt::black) || c == QColor(Qt::white)) << x << "," << y;
        return c;
    };
    // The upper edge runs across the content from x = 22 to 62. Each neighbouring pair must
    // differ.
    for (int x = 22; x < 61; ++x)
        EXPECT_NE(frameAt(x, 18), frameAt(x + 1, 18)) << "upper edge at x = " << x;
    for (int y = 18; y < 35; ++y)
        EXPECT_NE(frameAt(22, y), frameAt(22, y + 1)) << "left edge at y = " << y;
}

TEST(TreePaint, CustomDrawnRowsKeepOnlyTheRubberBand)
{
    TPaintTree tree;
    tree.SetRootNodeCount(3);
    std::vector<PLazyNode> after;
    // A true `customDraw` leaves root 1's row to the handler. The tree then draws no background
    // for it and does not call `OnAfterItemPaint` for it.
    tree.OnBeforeItemPaint = [&](TBaseLazyTree*, TCanvas&, PLazyNode node, TRect, bool& customDraw) {
        customDraw = node == tree.Root(1);
    };
    tree.OnAfterItemPaint = [&](TBaseLazyTree*, TCanvas&, PLazyNode node, TRect) { after.push_back(node); };
    const QImage shot = tree.Shot(ControlPaintFlags, Qt::yellow);
    EXPECT_EQ(shot.pixelColor(150, 18 + 9), QColor(Qt::yellow)) << "no background for the custom row";
    EXPECT_EQ(shot.pixelColor(150, 9), QColor(Qt::white));
    EXPECT_EQ(after, (std::vector<PLazyNode>{tree.Root(0), tree.Root(2)}));
}

TEST(TreePaint, EventsOfOnePassInTheirOrder)
{
    TPaintTree tree;
    tree.SetRootNodeCount(1);
    std::vector<std::string> events;
    tree.OnBeforePaint = [&](TBaseLazyTree*, TCanvas&) { events.push_back("BeforePaint"); };
    // This replaces the constructor's handler. The node is initialised during the paint pass,
    // after `BeforePaint`.
    tree.OnInitNode = [&](TBaseLazyTree*, PLazyNode, PLazyNode, TShellNodeInitStates&) { events.push_back("InitNode"); };
    tree.OnBeforeItemPaint = [&](TBaseLazyTree*, TCanvas&, PLazyNode, TRect, bool&) { events.push_back("BeforeItemPaint"); };
    tree.OnBeforeItemErase = [&](TBaseLazyTree*, TCanvas&, PLazyNode, TRect, TColor&, TItemEraseAction&) {
        events.push_back("BeforeItemErase");
    };
    tree.OnBeforeCellPaint = [&](TBaseLazyTree*, TCanvas&, PLazyNode, TColumnIndex, TRect) { events.push_back("BeforeCellPaint"); };
    tree.OnGetImageIndex = [&](TBaseLazyTree*, PLazyNode, TLTImageKind, TColumnIndex, bool&, int&) {
        // Repeated calls in a row are collapsed into one entry, so the check does not depend on
        // how many image kinds are asked for.
        if (events.back() != "GetImageIndex")
            events.push_back("GetImageIndex");
    };
    tree.OnAfterCellPaint = [&](TBaseLazyTree*, TCanvas&, PLazyNode, TColumnIndex, TRect) { events.push_back("AfterCellPaint"); };
    tree.OnAfterItemPaint = [&](TBaseLazyTree*, TCanvas&, PLazyNode, TRect) { events.push_back("AfterItemPaint"); };
    tree.OnPaintBackground = [&](TBaseLazyTree*, TCanvas&, TRect, bool&) { events.push_back("PaintBackground"); };
    tree.OnAfterPaint = [&](TBaseLazyTree*, TCanvas&) { events.push_back("AfterPaint"); };
    auto images = SolidImages(Qt::red);
    tree.SetImages(images.get());
    tree.Shot();
    // The background handler is asked after the rows, for the area they leave.
    EXPECT_EQ(events, (std::vector<std::string>{"BeforePaint", "InitNode", "BeforeItemPaint", "BeforeItemErase",
                                                "GetImageIndex", "BeforeCellPaint", "AfterCellPaint",
                                                "AfterItemPaint", "PaintBackground", "AfterPaint"}));
    // `images` was declared after `tree` and is destroyed first, so the tree is given no list
    // before that happens.
    tree.SetImages(nullptr);
}

TEST(TreePaint, AStaticBackgroundStaysWhileTiledBackgroundsScroll)
{
    TPaintTree tree;
    tree.SetRootNodeCount(100);
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixelColor(0, 0, Qt::red);
    tree.SetBackground(picture);
    // Tree lines are turned off so that they cannot cover the sampled background pixels.
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() - toShowTreeLines + toShowBackground);
    tree.SetOffsetY(-5);
    QImage shot = tree.Shot();
    // Tiled: content position 32 lands on client row 27.
    EXPECT_EQ(shot.pixelColor(64, 27), QColor(Qt::red));
    // Content row 37 lies inside the tile, away from its red corner.
    EXPECT_EQ(shot.pixelColor(64, 32), QColor(Qt::white));
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() + toStaticBackground);
    // The picture's corner lands at client (40, 30), which shows that index 0 is the horizontal
    // offset and index 1 the vertical.
    tree.SetBackgroundOffset(0, 40);
    tree.SetBackgroundOffset(1, 30);
    shot = tree.Shot();
    EXPECT_EQ(shot.pixelColor(40, 30), QColor(Qt::red)) << "at its client position whatever the scrolling";
    // (72, 62) is one tile size past (40, 30). A tiled picture would have red there, but a static
    // one is drawn only once.
    EXPECT_EQ(shot.pixelColor(72, 62), QColor(Qt::white)) << "drawn once";
}

TEST(TreePaint, AutoHiddenButtonsAndTheControlsOwnPaint)
{
    TPaintTree tree;
    tree.Children = 1;
    tree.SetRootNodeCount(2);
    tree.FlipExpanded(tree.Root(0));
    // Root 0's only child is hidden, so root 1 moves up to row 1, at y = 18.
    tree.SetNodeShown(tree.Child(tree.Root(0), 0), false);
    tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() + toAutoHideButtons);
    QImage shot = tree.Shot();
    EXPECT_FALSE(Dark(shot, 4, 5)) << "no button for a node whose children are all hidden";
    EXPECT_TRUE(Dark(shot, 4, 18 + 5)) << "the next root's button";
    // The widget paints the same through its paint event.
    QImage widget(tree.viewport()->size(), QImage::Format_RGB32);
    // `render` goes through the viewport's own paint event. The compared 60 x 36 corner holds both
    // rows' buttons and lines.
    tree.viewport()->render(&widget);
    EXPECT_EQ(widget.copy(0, 0, 60, 36), shot.copy(0, 0, 60, 36));
}

// A tree draws its buttons, check boxes and header with the style from the start unless the
// option is off or the style is the classic unthemed one.
TEST(TreePaint, TreesAreThemedByTheOptionAndTheStyleFromTheStart)
{
    TTestTree tree;
    // The checks below assume the default style is not the classic one, which reports no themes.
    ASSERT_NE(tree.style()->name().toLower(), "windows");
    EXPECT_TRUE(tree.TreeStates().Contains(tsUseThemes)) << "toThemeAware is on by default";
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() - toThemeAware);
    EXPECT_FALSE(tree.TreeStates().Contains(tsUseThemes));
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() + toThemeAware);
    EXPECT_TRUE(tree.TreeStates().Contains(tsUseThemes));
    std::unique_ptr<QStyle> classic(QStyleFactory::create("windows"));
    ASSERT_NE(classic, nullptr);
    tree.setStyle(classic.get());
    EXPECT_FALSE(tree.TreeStates().Contains(tsUseThemes)) << "the classic style draws no themes";
    // This returns the tree to the application style before `classic` is destroyed. `classic` was
    // declared after `tree`, so it dies first.
    tree.setStyle(nullptr);
    EXPECT_TRUE(tree.TreeStates().Contains(tsUseThemes));
}

TEST(TreePaint, AThemedPushButtonCarriesTheUtilityGlyph)
{
    TPaintTree tree;
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() + toThemeAware);
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() + toCheckSupport);
    // Every node gets a push-button check. This replaces the constructor's handler.
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode node, TShellNodeInitStates&) { node->CheckKind = chkButton; };
    tree.SetRootNodeCount(1);
    ASSERT_TRUE(tree.TreeStates().Contains(tsUseThemes));
    const QImage shot = tree.Shot();
    const QImage glyph = UtilityGlyphSet()->Image(4);
    // The glyph's opaque pixels stand somewhere in the row's check area.
    bool found = false;
    // The glyph is searched at tops 0 to 2 and lefts 0 to 64. Only its fully opaque pixels are
    // compared, since the rest show whatever the style painted beneath.
    for (int top = 0; top <= 2 && !found; ++top)
        for (int left = 0; left + 16 <= 80 && !found; ++left) {
            bool all = true;
            for (int y = 0; y < 16 && all; ++y)
                for (int x = 0; x < 16 && all; ++x)
                    if (qAlpha(glyph.pixel(x, y)) == 255)
                        all = shot.pixel(left + x, top + y) == glyph.pixel(x, y);
            found = all;
        }
    EXPECT_TRUE(found);
}
