// The text drawer: the shared font cache, the styled font stock and drawing on a fixed
// character grid, checked on the pixels of an offscreen image.

#include "SrcEdit/Source/view/SrcEditTextDrawer.h"
#include "SrcEdit/Source/text/SrcEditTypes.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// A font set from a name, a pixel size and a style, always black; the height is stored as the
// negated pixel count.
struct TestFont : TFont {
    TestFont(const char* name, int pixels, TFontStyles style = {})
    {
        SetName(name);
        SetHeight(-pixels);
        SetStyle(style);
        SetColor(clBlack);
    }
};

// An image with a canvas on it, white to begin with.
class Surface {
public:
    // The image is filled white before the painter begins, so every dark pixel found later was
    // drawn by the drawer; the canvas only wraps the painter, which is why Image and Painter are
    // declared before Canvas.
    Surface(int w, int h) : Image(w, h, QImage::Format_RGB32)
    {
        Image.fill(Qt::white);
        Painter.begin(&Image);
        Canvas.SetHandle(&Painter);
    }
    // Ends painting if Done was never called, so the painter is not destroyed while it is still
    // active on the image.
    ~Surface()
    {
        if (Painter.isActive())
            Painter.end();
    }
    // Call after the drawer's EndDrawing and before reading pixels; the result refers to the
    // member image, so it is only valid while the Surface lives, and callers that outlive it must
    // copy.
    const QImage& Done()
    {
        Painter.end();
        return Image;
    }

    QImage Image;
    QPainter Painter;
    TCanvas Canvas;
};

// Gray below 160 counts as ink, so light anti-aliased edge pixels count as background: white (255)
// is not ink, black (0) is.
bool IsInk(QRgb p)
{
    return qGray(p) < 160;
}

// Columns of the image between x0 and x1 (exclusive) that hold ink in rows y0..y1.
std::vector<int> InkColumns(const QImage& image, int x0, int x1, int y0, int y1)
{
    // Each column is scanned downwards only until its first ink pixel, so a column is recorded at
    // most once and the result is in ascending order.
    std::vector<int> columns;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (IsInk(image.pixel(x, y))) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// Counts every dark pixel in the image; only used to compare how much ink two renderings put down.
int InkCount(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += IsInk(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// The first ink column of each of `cells` cells of width `cellWidth` starting at x.
std::vector<int> FirstInkPerCell(const QImage& image, int x, int cellWidth, int cells, int height)
{
    // Offsets are relative to each cell's left edge, and -1 marks a cell without ink: with x 10
    // and cell width 8, cell 2 spans columns 26 to 33, and ink first seen at column 28 gives 2.
    std::vector<int> firsts;
    for (int k = 0; k < cells; ++k) {
        const auto ink = InkColumns(image, x + k * cellWidth, x + (k + 1) * cellWidth, 0, height);
        firsts.push_back(ink.empty() ? -1 : ink.front() - (x + k * cellWidth));
    }
    return firsts;
}

} // namespace

// Drawers on the same font and size reuse one manager record: the count grows by one, and each
// drawer adds one reference and one lock.
TEST(FontsInfoManager, EditorsWithTheSameFontShareOneRecord)
{
    const int before = FontsInfoManager().Count();
    const TestFont font("DejaVu Sans Mono", 13);
    TheTextDrawer first({}, &font);
    TheTextDrawer second({}, &font);
    EXPECT_EQ(FontsInfoManager().Count(), before + 1);
    // A raw pointer to the shared record; it stays usable because the first drawer keeps its
    // reference until the end of the test.
    const TFontsInfo* shared = first.FontStock().FontsInfo();
    EXPECT_EQ(shared, second.FontStock().FontsInfo());
    EXPECT_EQ(shared->RefCount, 2);
    EXPECT_EQ(shared->LockCount, 2);

    // Italic, underline, strike-out and colour are not part of the key; size is.
    TestFont styled("DejaVu Sans Mono", 13, {fsItalic, fsUnderline});
    styled.SetColor(clRed);
    TheTextDrawer third({}, &styled);
    EXPECT_EQ(third.FontStock().FontsInfo(), shared);
    EXPECT_EQ(shared->RefCount, 3);

    const TestFont bigger("DejaVu Sans Mono", 17);
    // Moving the second drawer to size 17 adds a new record and drops one reference from the
    // shared one, while the first and third drawers still hold theirs.
    second.SetBaseFont(&bigger);
    EXPECT_EQ(FontsInfoManager().Count(), before + 2);
    EXPECT_EQ(shared->RefCount, 2) << "only the one reference went";
    EXPECT_EQ(first.FontStock().FontsInfo(), shared);
    EXPECT_GT(second.CharHeight(), first.CharHeight());
}

// The record's protocol is acquire, activate, deactivate, release; releasing a record that is
// still activated throws with the message checked below.
TEST(FontsInfoManager, LockedRecordsAndTheirFontHandles)
{
    TheFontsInfoManager& manager = FontsInfoManager();
    const TestFont font("Liberation Mono", 15);
    TFontsInfo* info = manager.AcquireFontsInfo(font);
    manager.ActivateFontsInfo(info);
    try {
        manager.ReleaseFontsInfo(info);
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Call DeactivateFontsInfo before calling this.");
    }
    {
        // The stock takes a second reference to the record acquired above, and making its style
        // bold fills the record's slot 1.
        TheFontStock stock(&font);
        EXPECT_EQ(info->RefCount, 2);
        ASSERT_TRUE(info->FontsData[0].Handle);
        stock.SetStyle({fsBold});
        ASSERT_TRUE(info->FontsData[1].Handle);
        const int measured = info->FontsData[1].CharAdvance;
        // Dropping the manager's own lock keeps the handles alive because the stock still holds
        // one; ReleaseFontHandles frees both slots but keeps the measured advance, and asking for
        // the style again rebuilds the handle.
        manager.DeactivateFontsInfo(info);
        EXPECT_TRUE(info->FontsData[1].Handle) << "the stock still holds a lock";
        stock.ReleaseFontHandles();
        EXPECT_FALSE(info->FontsData[0].Handle);
        EXPECT_FALSE(info->FontsData[1].Handle);
        EXPECT_EQ(info->FontsData[1].CharAdvance, measured) << "sizes stay";
        stock.SetStyle({fsBold});
        EXPECT_TRUE(info->FontsData[1].Handle) << "made again on demand";
    }
    // Once the stock is gone only the manager's acquire remains, with no lock, so a further
    // deactivate throws; the final release removes the record and the count drops by one.
    EXPECT_EQ(info->RefCount, 1);
    EXPECT_EQ(info->LockCount, 0);
    EXPECT_THROW(manager.DeactivateFontsInfo(info), EAssertionFailed);
    const int before = manager.Count();
    manager.ReleaseFontsInfo(info);
    EXPECT_EQ(manager.Count(), before - 1);
}

// A null base font is refused by the drawer's constructor, by SetBaseFont and by the stock; the
// constructor's message names SetBaseFont, so construction goes through that setter.
TEST(TextDrawer, MissingFontIsRefused)
{
    try {
        TheTextDrawer drawer({}, nullptr);
        FAIL() << "no exception";
    } catch (const EheTextDrawerException& e) {
        EXPECT_STREQ(e.what(), "SetBaseFont: 'Value' must be specified.");
    }
    const TestFont font("DejaVu Sans Mono", 12);
    TheTextDrawer drawer({}, &font);
    EXPECT_THROW(drawer.SetBaseFont(nullptr), EheTextDrawerException);
    EXPECT_THROW(TheFontStock(nullptr), EheFontStockException);
    TheFontStock stock(&font);
    try {
        stock.SetBaseFont(nullptr);
        FAIL() << "no exception";
    } catch (const EheFontStockException& e) {
        EXPECT_STREQ(e.what(), "SetBaseFont: 'Value' must be specified.");
    }
}

// The cell is as wide as the advance of "M" and tall enough for the font's height and for "_"
// hanging below the ascent: an ascent of 12 with the underscore's bottom at 2 needs at least 15
// rows.
TEST(TextDrawer, CellSizeComesFromTheLetterM)
{
    const TestFont font("DejaVu Sans Mono", 16);
    const TheTextDrawer drawer({}, &font);
    const QFontMetrics metrics(font.ToQFont());
    EXPECT_EQ(drawer.CharWidth(), metrics.horizontalAdvance(QLatin1Char('M')));
    // The cell is at least the font's height, and as tall as its lowest glyph needs.
    EXPECT_GE(drawer.CharHeight(), metrics.height());
    EXPECT_GE(drawer.CharHeight(), metrics.ascent() + metrics.boundingRect(QLatin1Char('_')).bottom() + 1);
    EXPECT_GT(drawer.CharWidth(), 0);
    EXPECT_EQ(drawer.FontStock().DBCharAdvance(), NoDBCharAdvance);

    // A proportional font: the cell is as wide as "M", not as its narrow letters.
    const TestFont sans("DejaVu Sans", 16);
    const TheTextDrawer proportional({}, &sans);
    EXPECT_EQ(proportional.CharWidth(), QFontMetrics(sans.ToQFont()).horizontalAdvance(QLatin1Char('M')));
}

namespace {

// A stock whose font cannot measure any character.
class UnmeasurableStock : public TheFontStock {
public:
    using TheFontStock::TheFontStock;
    // Measures a freshly made styled font through the protected MeasureFont and keeps only its
    // advance, so the fallback can be seen without drawing.
    void Remeasure(TFontStyles style)
    {
        TFontData data;
        MeasureFont(CreateStyledFont(style), data);
        Advance = data.CharAdvance;
    }
    int Advance = 0;

protected:
    // Returning false makes every character unmeasurable, including "M", which forces the fallback
    // path.
    bool CharABCWidths(const QFontMetrics&, char32_t, int&, int&, int&) const override { return false; }
};

} // namespace

// With no measurable "M" the advance is the font's average character width.
TEST(TextDrawer, FontWithoutMeasurableMFallsBackToTheAverageWidth)
{
    const TestFont font("DejaVu Sans", 20);
    UnmeasurableStock stock(&font);
    stock.Remeasure({});
    EXPECT_EQ(stock.Advance, QFontMetrics(font.ToQFont()).averageCharWidth());
}

// Eight cells are drawn at x 10 with a free margin on each side; every cell must hold ink, each
// "i" must start at the same offset inside its cell as the first one, and nothing may reach past
// the eighth cell or left of x 10.
TEST(TextDrawer, DrawsEveryCharacterInItsOwnCell)
{
    // A proportional font makes the grid visible: narrow letters still take a whole cell.
    const TestFont font("DejaVu Sans", 16);
    TheTextDrawer drawer({}, &font);
    drawer.SetForeColor(clBlack);
    drawer.SetBackColor(clWhite);
    const int cw = drawer.CharWidth();
    const int ch = drawer.CharHeight();
    Surface surface(20 + 12 * cw, ch + 4);
    drawer.BeginDrawing(surface.Canvas);
    drawer.DrawTextSpaced(10, 2, ETO_OPAQUE, Rect(10, 2, 10 + 8 * cw, 2 + ch), "iiiiWWii");
    drawer.EndDrawing();
    const QImage& image = surface.Done();

    const auto firsts = FirstInkPerCell(image, 10, cw, 8, ch + 4);
    for (int k = 0; k < 8; ++k)
        EXPECT_GE(firsts[static_cast<size_t>(k)], 0) << "cell " << k << " has ink";
    // Cells 4 and 5 hold "W", a different glyph, so only the "i" cells are compared.
    for (int k : {1, 2, 3, 7})
        EXPECT_EQ(firsts[static_cast<size_t>(k)], firsts[0]) << "an 'i' sits at the same place in cell " << k;
    EXPECT_TRUE(InkColumns(image, 10 + 8 * cw, image.width(), 0, ch + 4).empty()) << "nothing beyond 8 cells";
    EXPECT_TRUE(InkColumns(image, 0, 10, 0, ch + 4).empty());
}

TEST(TextDrawer, BoldStyleKeepsTheBaseCellWidth)
{
    const TestFont font("DejaVu Sans", 16);
    TheTextDrawer drawer({}, &font);
    const int cw = drawer.CharWidth();
    // Each rendering draws five "l" over a ten-cell surface; the image is copied because the
    // Surface, and the image Done refers to, is destroyed when the lambda returns.
    auto render = [&](TFontStyles style) {
        drawer.SetStyle(style);
        Surface surface(10 * cw, drawer.CharHeight());
        drawer.BeginDrawing(surface.Canvas);
        drawer.DrawTextSpaced(0, 0, 0, Rect(0, 0, 10 * cw, drawer.CharHeight()), "lllll");
        drawer.EndDrawing();
        return surface.Done().copy();
    };
    const QImage regular = render({});
    const QImage bold = render({fsBold});
    // SetStyle changes the glyphs but not the cell, which still comes from the base style.
    EXPECT_EQ(drawer.CharWidth(), cw) << "the cell does not change with the style";
    EXPECT_EQ(drawer.FontStock().Style(), TFontStyles{fsBold});
    EXPECT_GT(InkCount(bold), InkCount(regular)) << "bold draws in bold";
    const auto firstsRegular = FirstInkPerCell(regular, 0, cw, 5, regular.height());
    const auto firstsBold = FirstInkPerCell(bold, 0, cw, 5, bold.height());
    for (size_t k = 1; k < 5; ++k) {
        EXPECT_EQ(firstsRegular[k], firstsRegular[0]);
        EXPECT_EQ(firstsBold[k], firstsBold[0]);
    }

    // The base style defines the cell: a bold base may be wider, never narrower.
    drawer.SetBaseStyle({fsBold});
    // Only the base style redefines the cell, so a bold base gives a width of at least the regular
    // one.
    EXPECT_GE(drawer.CharWidth(), cw);
}

TEST(TextDrawer, MultiByteAndWideCharactersKeepTheGrid)
{
    const TestFont font("DejaVu Sans Mono", 16);
    TheTextDrawer drawer({}, &font);
    const int cw = drawer.CharWidth();
    const int ch = drawer.CharHeight();
    // Each case checks where the trailing "X" lands after one multi-byte sequence or an invalid
    // byte: a two-byte letter and an invalid byte take one cell, a wide character two, so the
    // mixed case puts "X" at 1 + 2 + 1 = 4.
    struct Case {
        const char* Name;
        std::string Text;
        int CellOfLastX; // the cell where the final "X" must start
    };
    const std::vector<Case> cases = {
        {"two-byte letter is one cell", "\xC3\xA9X", 1},
        {"wide character is two cells", "\xE6\x97\xA5X", 2},
        {"invalid byte is one cell", "\xFFX", 1},
        {"mixed", "a\xE6\x97\xA5\xC3\xA9X", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Surface surface(8 * cw, ch);
        drawer.BeginDrawing(surface.Canvas);
        drawer.DrawTextSpaced(0, 0, 0, Rect(0, 0, 8 * cw, ch), c.Text);
        drawer.EndDrawing();
        const QImage& image = surface.Done();
        // Draw the "X" alone at its expected cell for comparison.
        Surface reference(8 * cw, ch);
        drawer.BeginDrawing(reference.Canvas);
        drawer.DrawTextSpaced(c.CellOfLastX * cw, 0, 0, Rect(0, 0, 8 * cw, ch), "X");
        drawer.EndDrawing();
        const QImage& expected = reference.Done();
        const int x0 = c.CellOfLastX * cw;
        EXPECT_EQ(image.copy(x0, 0, cw, ch), expected.copy(x0, 0, cw, ch));
        // Nothing may be drawn past the "X", which would mean a sequence took more cells than
        // expected.
        EXPECT_TRUE(InkColumns(image, x0 + cw, 8 * cw, 0, ch).empty());
    }
}

// The table grows in multiples of 64 and is only rebuilt when a line does not fit: an empty string
// leaves it at 0, 10 characters give 64, 64 fit in 64, 65 need 128, and 20 keep the 128.
TEST(TextDrawer, SpacingTableGrowsInStepsOf64)
{
    const TestFont font("DejaVu Sans Mono", 12);
    TheTextDrawer drawer({}, &font);
    Surface surface(200, 40);
    drawer.BeginDrawing(surface.Canvas);
    const TRect r = Rect(0, 0, 200, 40);
    EXPECT_EQ(drawer.SpacingTableSize(), 0);
    drawer.DrawTextSpaced(0, 0, 0, r, "");
    EXPECT_EQ(drawer.SpacingTableSize(), 0);
    drawer.DrawTextSpaced(0, 0, 0, r, std::string(10, 'a'));
    EXPECT_EQ(drawer.SpacingTableSize(), 64);
    drawer.DrawTextSpaced(0, 0, 0, r, std::string(64, 'a'));
    EXPECT_EQ(drawer.SpacingTableSize(), 64);
    drawer.DrawTextSpaced(0, 0, 0, r, std::string(65, 'a'));
    EXPECT_EQ(drawer.SpacingTableSize(), 128);
    drawer.DrawTextSpaced(0, 0, 0, r, std::string(20, 'a'));
    EXPECT_EQ(drawer.SpacingTableSize(), 128) << "reused, not shrunk";
    drawer.EndDrawing();

    // Changing the base style or the base font drops the table; built from empty, 64 characters
    // give 128, unlike 64 characters on an existing table of 64.
    drawer.SetBaseStyle({fsItalic});
    EXPECT_EQ(drawer.SpacingTableSize(), 0) << "dropped with the base style";
    drawer.BeginDrawing(surface.Canvas);
    drawer.DrawTextSpaced(0, 0, 0, r, std::string(64, 'a'));
    EXPECT_EQ(drawer.SpacingTableSize(), 128) << "64 characters on an empty table";
    drawer.EndDrawing();
    const TestFont other("DejaVu Sans Mono", 13);
    drawer.SetBaseFont(&other);
    EXPECT_EQ(drawer.SpacingTableSize(), 0) << "dropped with the base font";
}

// The first drawing builds the spacing table before the extra width is set, so the second drawing
// shows that SetCharExtra also updates a table that already exists.
TEST(TextDrawer, CharacterExtraWidensTheCellAlsoAfterEarlierDrawing)
{
    const TestFont font("DejaVu Sans Mono", 14);
    TheTextDrawer drawer({}, &font);
    const int cw = drawer.CharWidth();
    const int ch = drawer.CharHeight();
    Surface first(300, ch);
    drawer.BeginDrawing(first.Canvas);
    drawer.DrawTextSpaced(0, 0, 0, Rect(0, 0, 300, ch), "||||");
    drawer.EndDrawing();
    const auto plain = FirstInkPerCell(first.Done(), 0, cw, 4, ch);

    drawer.SetCharExtra(3);
    EXPECT_EQ(drawer.CharWidth(), cw + 3);
    Surface second(300, ch);
    drawer.BeginDrawing(second.Canvas);
    drawer.DrawTextSpaced(0, 0, 0, Rect(0, 0, 300, ch), "||||");
    drawer.EndDrawing();
    // Cells are now cw + 3 wide, so with cw 8 they start at 0, 11, 22 and 33, and each bar must
    // sit at the offset the bar in plain cell 0 had.
    const auto wider = FirstInkPerCell(second.Done(), 0, cw + 3, 4, ch);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(wider[k], plain[0]) << "cell " << k << " is " << cw + 3 << " pixels wide";
}

TEST(TextDrawer, OpaqueOutputFillsTheRectangleWithTheBackColour)
{
    const TestFont font("DejaVu Sans Mono", 14);
    TheTextDrawer drawer({}, &font);
    drawer.SetBackColor(clYellow);
    drawer.SetForeColor(clBlue);
    const int ch = drawer.CharHeight();
    Surface surface(100, ch + 10);
    drawer.BeginDrawing(surface.Canvas);
    // With opaque and clipped output the rectangle, 60 wide and ch tall, is filled yellow: column
    // 59 is yellow, while column 60 and row ch keep the surface's white.
    drawer.DrawTextSpaced(0, 0, ETO_OPAQUE | ETO_CLIPPED, Rect(0, 0, 60, ch), "MM");
    drawer.EndDrawing();
    const QImage& image = surface.Done();
    EXPECT_EQ(image.pixel(59, 0), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(60, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, ch), qRgb(255, 255, 255));
    // Anti-aliasing makes exact colours unreliable, so one strongly blue pixel inside the two
    // cells is enough to show the fore colour.
    bool blue = false;
    for (int y = 0; y < ch && !blue; ++y)
        for (int x = 0; x < 2 * drawer.CharWidth() && !blue; ++x)
            blue = qBlue(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 100;
    EXPECT_TRUE(blue) << "text in the fore colour";
}

// BeginDrawing nests when it is given the same canvas, and a different canvas while nested throws;
// drawing still works after the inner EndDrawing, but once the outer one ends there is no canvas,
// so a further EndDrawing or DrawText throws.
TEST(TextDrawer, DrawingNestsOnOneCanvasAndRestoresItsState)
{
    const TestFont font("DejaVu Sans Mono", 12);
    TheTextDrawer drawer({}, &font);
    Surface a(50, 50), b(50, 50);
    drawer.BeginDrawing(a.Canvas);
    drawer.BeginDrawing(a.Canvas);
    EXPECT_THROW(drawer.BeginDrawing(b.Canvas), EAssertionFailed);
    drawer.EndDrawing();
    drawer.DrawText(0, 0, "x");
    drawer.EndDrawing();
    EXPECT_THROW(drawer.EndDrawing(), EAssertionFailed);
    EXPECT_THROW(drawer.DrawText(0, 0, "x"), EAssertionFailed) << "no canvas attached";
    drawer.BeginDrawing(b.Canvas);
    drawer.EndDrawing();
}

// ReleaseTemporaryResources frees the plain style's handle, and SetStyle plus drawing must make it
// again and still put ink on the surface.
TEST(TextDrawer, DrawsAgainAfterReleasingTemporaryResources)
{
    const TestFont font("DejaVu Sans Mono", 14);
    TheTextDrawer drawer({}, &font);
    drawer.SetForeColor(clBlack);
    const int ch = drawer.CharHeight();
    drawer.ReleaseTemporaryResources();
    EXPECT_FALSE(drawer.FontStock().FontsInfo()->FontsData[0].Handle);
    drawer.SetStyle({});
    Surface surface(100, ch);
    drawer.BeginDrawing(surface.Canvas);
    drawer.DrawTextSpaced(0, 0, 0, Rect(0, 0, 100, ch), "MM");
    drawer.EndDrawing();
    EXPECT_GT(InkCount(surface.Done()), 0);
    EXPECT_TRUE(drawer.FontStock().FontsInfo()->FontsData[0].Handle);
}
