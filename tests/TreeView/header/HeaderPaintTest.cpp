// Header painting: where a cell's caption and glyphs go, the sort glyph, shortened captions, the
// pressed look, owner drawing, and the header's place above the client area and scroll bar.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/core/LTCheckImages.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/graphics/ImgList.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Tests how the header paints its cells and where it sits, using a tree whose header is shown, 20
// pixels high, white, flat-buttoned and in the classic unthemed look. Add appends columns.
// HeaderShot paints every column through PaintHeaderTo into a fresh white image the width of the
// client area, so tests can compare pixels before and after a change of state. Several tests first
// call LayoutHeaderCell directly to learn where the caption, sort glyph and image glyph go, then
// check the picture against those places. The owner-draw tests hook OnHeaderDraw,
// OnHeaderDrawQueryElements and OnAdvancedHeaderDraw, and the placement tests show the tree and
// map points between the header widget, the viewport and the tree.
class THeaderTree : public TTestTree {
public:
    THeaderTree()
    {
        // The classic look, whose pixels these tests know; the themed one is the style's.
        TreeOptions().SetPaintOptions(TreeOptions().PaintOptions() - toThemeAware);
        Header().SetOptions(Header().Options() + hoVisible);
        Header().SetHeight(20);
        Header().SetBackground(clWhite);
        Header().SetStyle(TLTHeaderStyle::hsFlatButtons);
    }
    // Appends the column at the end, so its index is the number of earlier Add calls; the pointer
    // lets a test change the column further.
    TLazyTreeColumn* Add(const QString& text, int width)
    {
        TLazyTreeColumn* column = Header().Columns().AddColumn();
        column->SetText(text);
        column->SetWidth(width);
        return column;
    }
    // Paints straight into an image rather than grabbing the widget, so the header need not be
    // shown; anything the header leaves unpainted stays white.
    QImage HeaderShot()
    {
        QImage image(ClientWidth(), Header().Height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        Header().Columns().PaintHeaderTo(painter, {0, 0, ClientWidth(), Header().Height()});
        return image;
    }
};

} // namespace

TEST(HeaderPaint, TheSortGlyphFollowsALeftAlignedCaption)
{
    THeaderTree tree;
    TLazyTreeColumn* column = tree.Add("Name", 120);
    // Sort glyphs are drawn only with this option and a sort column set, so both are needed before
    // the layout returns a sort position.
    tree.Header().SetOptions(tree.Header().Options() + hoShowSortGlyphs);
    tree.Header().SetSortColumn(0);
    const QFontMetrics metrics(tree.Header().Font().ToQFont());
    TRect text;
    TPoint sort;
    TPoint glyph;
    // The 120-wide cell inset by two pixels on each side, within the 20-pixel header.
    const TRect client{2, 2, 118, 18};
    column->LayoutHeaderCell(metrics, client, text, sort, glyph, true, false);
    EXPECT_EQ(text.Left, client.Left + column->Margin());
    EXPECT_GE(sort.X, text.Right) << "right of the caption";
    // The glyph is 16 pixels high and centred in the client rect: the height 18 - 2 = 16 gives (16
    // - 16) / 2 = 0, so Y is 2.
    EXPECT_EQ(sort.Y, client.Top + (client.Height() - 16) / 2);
    // The picture shows the ascending glyph of the utility set there.
    const QImage shot = tree.HeaderShot();
    // Only fully opaque glyph pixels are compared, since translucent ones are blended with the
    // header background and have no fixed value.
    const QImage ascending = UtilityGlyphSet()->Image(3);
    int compared = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (qAlpha(ascending.pixel(x, y)) == 255) {
                EXPECT_EQ(shot.pixel(sort.X + x, sort.Y + y), ascending.pixel(x, y));
                ++compared;
            }
    // Guards against a pass with nothing compared, which would happen if the glyph had no opaque
    // pixel.
    EXPECT_GT(compared, 0);
    column->SetText("");
    column->LayoutHeaderCell(metrics, client, text, sort, glyph, true, false);
    // With no caption the glyph is centred across the client rect: the width 118 - 2 = 116 gives X
    // = 2 + (116 - 16) / 2 = 52, and Y stays 2.
    EXPECT_EQ(sort, (TPoint{client.Left + (client.Width() - 16) / 2, client.Top + 0})) << "alone it is centred";
}

TEST(HeaderPaint, LayoutsPlaceGlyphCaptionAndSortGlyphByAlignment)
{
    THeaderTree tree;
    TCustomImageList images(nullptr, 10, 10);
    images.Add(QImage(10, 10, QImage::Format_ARGB32));
    tree.Header().SetImages(&images);
    TLazyTreeColumn* column = tree.Add("Caption", 200);
    column->SetImageIndex(0);
    const QFontMetrics metrics(tree.Header().Font().ToQFont());
    // The caption width the expected positions assume: the text's advance plus two pixels.
    const int tw = metrics.horizontalAdvance("Caption") + 2;
    const TRect client{0, 0, 200, 20};
    struct TCase {
        TAlignment Alignment;
        TLTHeaderColumnLayout Layout;
        int GlyphX;
        int TextX;
    };
    const int margin = column->Margin();
    const int spacing = column->Spacing();
    // In each case the glyph is 10 pixels wide. Centred, the glyph, the spacing and the caption
    // form one block centred in 200 pixels; with a spacing of 4 and tw of 50 the block is 64 wide,
    // the glyph starts at 68 and the caption at 82.
    const TCase cases[] = {
        {taLeftJustify, TLTHeaderColumnLayout::blGlyphLeft, margin, margin + 10 + spacing},
        {taLeftJustify, TLTHeaderColumnLayout::blGlyphRight, margin + tw + spacing, margin},
        {taRightJustify, TLTHeaderColumnLayout::blGlyphRight, 200 - margin - 10, 200 - margin - 10 - spacing - tw},
        {taCenter, TLTHeaderColumnLayout::blGlyphLeft, (200 - (10 + spacing + tw)) / 2,
         (200 - (10 + spacing + tw)) / 2 + 10 + spacing},
    };
    for (const TCase& c : cases) {
        column->SetAlignment(c.Alignment);
        column->SetLayout(c.Layout);
        TRect text;
        TPoint sort;
        TPoint glyph;
        // Unlike the sort-glyph test, the trailing flags are false, true here, and the column has
        // an image.
        column->LayoutHeaderCell(metrics, client, text, sort, glyph, false, true);
        EXPECT_EQ(glyph.X, c.GlyphX) << static_cast<int>(c.Alignment) << "/" << static_cast<int>(c.Layout);
        EXPECT_EQ(text.Left, c.TextX) << static_cast<int>(c.Alignment) << "/" << static_cast<int>(c.Layout);
    }
    column->SetAlignment(taLeftJustify);
    column->SetLayout(TLTHeaderColumnLayout::blGlyphTop);
    TRect text;
    TPoint sort;
    TPoint glyph;
    // A 60-pixel cell leaves room to stack the glyph above the caption.
    const TRect tall{0, 0, 200, 60};
    column->LayoutHeaderCell(metrics, tall, text, sort, glyph, false, true);
    EXPECT_LT(glyph.Y + 10, text.Top + 1) << "the glyph above the caption";
    // With the glyph on top it is centred horizontally even though the caption is left-justified:
    // (200 - 10) / 2 = 95.
    EXPECT_EQ(glyph.X, (200 - 10) / 2);
    // Clears the header's image list before the local list goes out of scope at the end of the
    // test.
    tree.Header().SetImages(nullptr);
}

TEST(HeaderPaint, ATooWideCaptionEndsInAnEllipsisAndStaysInItsCell)
{
    THeaderTree tree;
    // The second, empty column gives a neighbour whose pixels must not change when the first
    // caption overflows.
    tree.Add("A caption far too wide for its column", 70);
    tree.Add("", 100);
    const QImage wide = tree.HeaderShot();
    // The same cell with the shortened caption written out looks the same.
    const QFontMetrics metrics(tree.Header().Font().ToQFont());
    TRect text;
    TPoint sort;
    TPoint glyph;
    TLazyTreeColumn* first = tree.Header().Columns().ColumnAt(0);
    // The 70-wide first cell inset by two pixels; its text rect width is the room the caption is
    // shortened to fit.
    first->LayoutHeaderCell(metrics, {2, 2, 68, 18}, text, sort, glyph, false, false);
    const QString shortened = ShortenWithEllipsis(metrics, first->Text(), text.Width(), false);
    ASSERT_TRUE(shortened.endsWith("..."));
    first->SetText(shortened);
    const QImage written = tree.HeaderShot();
    // The pictures match only if the painter shortens the caption to the same text.
    EXPECT_EQ(wide.copy(0, 0, 70, 20), written.copy(0, 0, 70, 20));
    // The second cell is x 70 to 169, and it must look the same in both pictures.
    EXPECT_EQ(wide.copy(70, 0, 100, 20), written.copy(70, 0, 100, 20)) << "nothing spills into the next cell";
}

TEST(HeaderPaint, APressedColumnMovesItsContentByOnePixel)
{
    THeaderTree tree;
    tree.Add("Xy", 80);
    const QImage normal = tree.HeaderShot();
    // The pressed state is set directly, without any mouse input.
    tree.Header().Columns().PressedIndex = 0;
    const QImage pressed = tree.HeaderShot();
    // The 40 by 12 area at (6, 4) in the normal picture shows up at (7, 5) when pressed, one pixel
    // right and one down.
    EXPECT_EQ(normal.copy(6, 4, 40, 12), pressed.copy(7, 5, 40, 12));
    // The shifted area differs where it was, so the match above cannot come from blank pixels.
    EXPECT_NE(normal.copy(6, 4, 40, 12), pressed.copy(6, 4, 40, 12));
}

TEST(HeaderPaint, OwnerDrawnCellsAndClaimedElements)
{
    THeaderTree tree;
    TLazyTreeColumn* plain = tree.Add("Plain", 80);
    TLazyTreeColumn* owned = tree.Add("Owned", 80);
    owned->SetStyle(TLazyTreeColumnStyle::vsOwnerDraw);
    std::vector<TColumnIndex> drawn;
    tree.OnHeaderDraw = [&](TLTHeader*, TCanvas&, TColumnIndex column, TRect, bool, bool, int) {
        drawn.push_back(column);
    };
    tree.HeaderShot();
    EXPECT_TRUE(drawn.empty()) << "only under hoOwnerDraw";
    tree.Header().SetOptions(tree.Header().Options() + hoOwnerDraw);
    tree.HeaderShot();
    // Only the owner-draw column, index 1, reaches OnHeaderDraw; the plain column is painted by
    // the header itself.
    EXPECT_EQ(drawn, (std::vector<TColumnIndex>{1}));
    // Advanced owner draw replaces the simple one and takes single elements.
    std::vector<std::pair<TLazyTreeColumn*, std::uint64_t>> painted;
    // Only the plain column claims an element, and only its caption; the owner-draw column claims
    // nothing.
    tree.OnHeaderDrawQueryElements = [&](TLTHeader*, THeaderPaintInfo& info, THeaderPaintElements& elements) {
        if (info.PaintedColumn == plain)
            elements = {hpeText};
    };
    tree.OnAdvancedHeaderDraw = [&](TLTHeader*, THeaderPaintInfo& info, THeaderPaintElements elements) {
        painted.emplace_back(info.PaintedColumn, elements.Bits());
        EXPECT_FALSE(info.CaptionRect.IsEmpty());
    };
    drawn.clear();
    // With the advanced handler set the simple one is not called. The advanced one runs once, for
    // the single column that claimed something.
    const QImage claimed = tree.HeaderShot();
    EXPECT_TRUE(drawn.empty());
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].first, plain);
    EXPECT_EQ(painted[0].second, THeaderPaintElements{hpeText}.Bits());
    // x 6 to 69 over the plain cell: the handler draws nothing, so no dark caption pixels may
    // remain there.
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 6; x < 70; ++x)
            dark += qGray(claimed.pixel(x, y)) < 60;
    EXPECT_EQ(dark, 0) << "the claimed caption is left to the application";
}

namespace {

class TDesignedHeaderTree : public THeaderTree {
public:
    // Sets or clears csDesigning, which decides whether owner drawing applies.
    void SetDesigning(bool on) { SetComponentState(csDesigning, on); }
};

// Counts only pure red pixels, the colour every owner-draw handler in the next test fills with.
int RedPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixel(x, y) == qRgb(255, 0, 0);
    return red;
}

} // namespace

TEST(HeaderPaint, AFormBeingDesignedShowsTheDefaultHeaderUnderOwnerDraw)
{
    TDesignedHeaderTree tree;
    tree.Add("Plain", 80);
    tree.Add("Owned", 80)->SetStyle(TLazyTreeColumnStyle::vsOwnerDraw);
    // The picture before hoOwnerDraw is the columns' own look, which design time must reproduce.
    const QImage plain = tree.HeaderShot();
    tree.Header().SetOptions(tree.Header().Options() + hoOwnerDraw);
    tree.OnHeaderDraw = [](TLTHeader*, TCanvas& canvas, TColumnIndex, TRect cell, bool, bool, int) {
        canvas.Brush().SetColor(clRed);
        canvas.FillRect(cell);
    };
    // The simple pass runs first. The advanced handlers are installed only in the second pass and
    // then take over from the simple one.
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "advanced owner draw" : "simple owner draw");
        if (advanced) {
            tree.OnHeaderDrawQueryElements = [](TLTHeader*, THeaderPaintInfo&, THeaderPaintElements& elements) {
                elements = {hpeBackground, hpeText};
            };
            tree.OnAdvancedHeaderDraw = [](TLTHeader*, THeaderPaintInfo& info, THeaderPaintElements) {
                info.HeaderCanvas->Brush().SetColor(clRed);
                info.HeaderCanvas->FillRect(info.CellRect);
            };
        }
        tree.SetDesigning(false);
        EXPECT_GT(RedPixels(tree.HeaderShot()), 0) << "the application draws at run time";
        tree.SetDesigning(true);
        EXPECT_EQ(tree.HeaderShot(), plain) << "the designer shows the columns' own look";
    }
}

TEST(HeaderPaint, TheHeaderLiesAboveTheClientAreaAndTheVerticalScrollBar)
{
    THeaderTree tree;
    tree.Add("One", 100);
    // A hundred rows overflow the viewport, so the vertical scroll bar shows.
    tree.SetRootNodeCount(100);
    // Lets the header and scroll bar get their geometry before it is read.
    QCoreApplication::processEvents();
    const QWidget* header = tree.Header().Widget();
    ASSERT_TRUE(header->isVisible());
    // The header ends exactly where the viewport begins, with no gap and no overlap.
    EXPECT_EQ(header->geometry().bottom() + 1, tree.viewport()->geometry().top());
    const QScrollBar* bar = tree.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QPoint barTop = bar->mapTo(&tree, QPoint(0, 0));
    EXPECT_GE(barTop.y(), header->geometry().bottom() + 1) << "the bar starts below the header";
    EXPECT_GE(header->geometry().right(), barTop.x()) << "the header spans the bar's column";
    tree.Header().SetOptions(tree.Header().Options() - hoVisible);
    QCoreApplication::processEvents();
    EXPECT_FALSE(header->isVisible());
    // Once the header is hidden the bar rises to the tree's frame.
    EXPECT_LE(bar->mapTo(&tree, QPoint(0, 0)).y(), tree.frameWidth()) << "without a header the bar starts at the top";
}

class TPaintedRects : public QObject {
public:
    std::vector<QRect> Rects;

protected:
    // Records the rect of every paint event the header gets. Returning the base result lets the
    // event go on to be painted.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return QObject::eventFilter(watched, event);
    }
};

struct THeaderPlaceCase {
    const char* Name;
    Qt::LayoutDirection Direction;
    // The horizontal offset the rows are scrolled to; a negative value scrolls them left.
    int OffsetX;
    bool FixedFirst;
};

// Gives googletest the case's name when it prints a parameter.
void PrintTo(const THeaderPlaceCase& c, std::ostream* os)
{
    *os << c.Name;
}

class HeaderPlace : public ::testing::TestWithParam<THeaderPlaceCase> {};

// Each header cell stands above its column's cells, also right to left, where the vertical
// scroll bar sits left of the rows, below the header, and also when the rows are scrolled.
TEST_P(HeaderPlace, EachCellStandsAboveItsColumnAndTakesItsClicks)
{
    const THeaderPlaceCase& c = GetParam();
    THeaderTree tree;
    tree.setLayoutDirection(c.Direction);
    for (int i = 0; i < 3; ++i)
        tree.Add(QStringLiteral("C%1").arg(i), 150)->SetStyle(TLazyTreeColumnStyle::vsOwnerDraw);
    if (c.FixedFirst)
        tree.Header().Columns().ColumnAt(0)->SetOptions(tree.Header().Columns().ColumnAt(0)->Options() + coFixed);
    tree.Header().SetOptions(tree.Header().Options() + hoOwnerDraw);
    tree.SetRootNodeCount(100);
    tree.resize(300, 200);
    tree.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(tree.verticalScrollBar()->isVisible());
    tree.SetOffsetX(c.OffsetX);
    // The offset must take effect, otherwise the scrolled cases would test the unscrolled layout.
    ASSERT_EQ(tree.OffsetX(), c.OffsetX);
    std::map<TColumnIndex, int> headerLefts;
    // Installed after layout and scrolling, so it records each cell's left edge as painted at this
    // offset.
    tree.OnHeaderDraw = [&](TLTHeader*, TCanvas&, TColumnIndex column, TRect cell, bool, bool, int) {
        headerLefts[column] = cell.Left;
    };
    QWidget* header = tree.Header().Widget();
    // Repaints at once, so the handler has run before headerLefts is read.
    header->repaint();
    for (TColumnIndex column = 0; column < 2; ++column) {
        ASSERT_TRUE(headerLefts.count(column)) << column;
        int left = 0;
        int right = 0;
        tree.Header().Columns().ColumnEdges(column, left, right);
        // Both edges are mapped into tree coordinates: the header cell's left edge from header
        // coordinates, the column's from viewport coordinates.
        const QPoint overCell = header->mapTo(&tree, QPoint(headerLefts[column], 0));
        const QPoint cell = tree.viewport()->mapTo(&tree, QPoint(left, 0));
        EXPECT_EQ(overCell.x(), cell.x()) << "column " << column;
        // a click a little inside the shown part of the header cell is a click on that column
        const int clickX = std::min(right, tree.ClientWidth()) - 20;
        // Goes from viewport coordinates to header coordinates through the tree, at half the
        // header's height.
        const QPoint inside(header->mapFrom(&tree, tree.viewport()->mapTo(&tree, QPoint(clickX, 0))).x(), header->height() / 2);
        std::vector<TColumnIndex> clicked;
        tree.OnHeaderClick = [&](TLTHeader*, TColumnIndex clickedColumn, TMouseButton, TShiftState, int, int) {
            clicked.push_back(clickedColumn);
        };
        QTest::mouseClick(header, Qt::LeftButton, {}, inside);
        EXPECT_EQ(clicked, std::vector<TColumnIndex>{column}) << "column " << column;
    }
    // repainting one column's cell repaints where that cell is
    QCoreApplication::processEvents();
    TPaintedRects painted;
    header->installEventFilter(&painted);
    tree.Header().RepaintHeader(1);
    QCoreApplication::processEvents();
    ASSERT_FALSE(painted.Rects.empty());
    // A cell scrolled past the header's left edge has a negative left, but the paint rect is
    // clipped to the widget, so 0 is expected then.
    EXPECT_EQ(painted.Rects.back().left(), std::max(0, headerLefts[1]));
}

// The scrolled and right-to-left cases move the header cells and the scroll bar, and the last case
// adds a fixed first column.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderPlace,
                         ::testing::Values(THeaderPlaceCase{"LeftToRight", Qt::LeftToRight, 0, false},
                                           THeaderPlaceCase{"LeftToRightScrolled", Qt::LeftToRight, -60, false},
                                           THeaderPlaceCase{"RightToLeft", Qt::RightToLeft, 0, false},
                                           THeaderPlaceCase{"RightToLeftScrolled", Qt::RightToLeft, -60, false},
                                           THeaderPlaceCase{"RightToLeftFixedColumn", Qt::RightToLeft, -60, true}),
                         [](const ::testing::TestParamInfo<THeaderPlaceCase>& info) { return std::string(info.param.Name); });
