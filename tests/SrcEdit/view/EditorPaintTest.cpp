// Editor painting: the control rendered into an image shows text, gutter, selection, caret and
// the other colours where their positions say.

#include "SrcEdit/view/EditorTestSupport.h"
#include "SrcEdit/highlighters/IdePageHighlighter.h"
#include "SrcEdit/highlighters/TestHighlighter.h"

#include "Platform/graphics/Colors.h"

#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace {

class EditorPaint : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Edit->SetColor(clWhite);
        TFont font;
        font.Assign(Edit->Font());
        font.SetColor(clBlack);
        Edit->SetFont(font);
        Edit->Gutter().SetColor(clSilver);
        Edit->Gutter().SetBorderStyle(TSrcGutterBorderStyle::gbsNone);
        Edit->SelectedColor().SetBackground(clNavy);
        Edit->SelectedColor().SetForeground(clWhite);
        Edit->SetRightEdge(0);
    }

    QImage Render() { return Edit->viewport()->grab().toImage(); }

    TColor Pixel(const QImage& image, int x, int y) const { return FromQColor(image.pixelColor(x, y)); }

    // The pixels of a character cell (1-based display column and row of the window).
    TRect Cell(int column, int row) const
    {
        const int x = Edit->TextOffset() + (column - 1) * Edit->CharWidth();
        const int y = (row - 1) * Edit->LineHeight();
        return Rect(x, y, x + Edit->CharWidth(), y + Edit->LineHeight());
    }

    // Whether every pixel of the rectangle has the colour.
    bool Filled(const QImage& image, const TRect& r, TColor colour) const
    {
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (Pixel(image, x, y) != colour)
                    return false;
        return true;
    }
    // Line 2 becomes a special line, red on lime.
    void MakeLineTwoSpecial()
    {
        Edit->OnSpecialLineColors = [](TObject*, int line, bool& special, TColor& fg, TColor& bg) {
            if (line == 2) {
                special = true;
                fg = clRed;
                bg = clLime;
            }
        };
    }
    // Whether some pixel of the rectangle differs from the colour.
    bool Ink(const QImage& image, const TRect& r, TColor background) const { return !Filled(image, r, background); }
};

TEST_F(EditorPaint, TextAndLineNumbersAppearInTheirCells)
{
    Edit->Gutter().SetShowLineNumbers(true);
    SetText("Mum\r\nWow");
    const QImage image = Render();
    EXPECT_TRUE(Ink(image, Cell(1, 1), clWhite));
    EXPECT_TRUE(Ink(image, Cell(3, 2), clWhite));
    EXPECT_TRUE(Filled(image, Cell(4, 1), clWhite));
    EXPECT_TRUE(Filled(image, Cell(1, 3), clWhite)); // below the last line
    // The gutter: its colour at the left edge, a number in rows with a line and none below.
    const int gutter = Edit->GutterWidth();
    const int lh = Edit->LineHeight();
    EXPECT_EQ(Pixel(image, 0, 1), clSilver);
    EXPECT_TRUE(Ink(image, Rect(0, 0, gutter, lh), clSilver));
    EXPECT_TRUE(Ink(image, Rect(0, lh, gutter, 2 * lh), clSilver));
    EXPECT_TRUE(Filled(image, Rect(0, 2 * lh, gutter, 3 * lh), clSilver));
    // Numbers end RightOffset + 2 pixels left of the gutter's edge.
    const int right = gutter - Edit->Gutter().RightOffset() - 2;
    EXPECT_TRUE(Filled(image, Rect(right, 0, gutter, lh), clSilver));
    EXPECT_TRUE(Ink(image, Rect(right - Edit->CharWidth(), 0, right, lh), clSilver));
}

TEST_F(EditorPaint, EveryRowHoldsTheLowestPixelsOfItsGlyphsAtEverySize)
{
    SetText("x$_SERVER\r\nx$_GET\r\nMMMMMMMM");
    for (int size = 12; size <= 20; ++size) {
        SCOPED_TRACE(std::to_string(size) + " pt");
        TFont font;
        font.Assign(Edit->Font());
        font.SetName("DejaVu Sans Mono");
        font.SetSize(size);
        Edit->SetFont(font);
        const QFontMetrics metrics(font.ToQFont());
        EXPECT_GE(Edit->LineHeight(), metrics.ascent() + metrics.boundingRect(QLatin1Char('_')).bottom() + 1);
        // The next row is painted after this one: an underscore below the row would be gone.
        const QImage image = Render();
        EXPECT_TRUE(Ink(image, Cell(3, 1), clWhite)) << "the underscore of $_SERVER";
        EXPECT_TRUE(Ink(image, Cell(3, 2), clWhite)) << "the underscore of $_GET";
    }
}

TEST_F(EditorPaint, TheSelectionIsPaintedInItsColoursInEachMode)
{
    SetText("ab cd\r\nx\r\nabcdef");
    Select(MakeBufferCoord(2, 1), MakeBufferCoord(5, 1));
    QImage image = Render();
    EXPECT_TRUE(Filled(image, Cell(3, 1), clNavy)); // the selected blank
    EXPECT_TRUE(Ink(image, Cell(2, 1), clNavy));    // a selected letter, in white on navy
    EXPECT_TRUE(Filled(image, Cell(7, 1), clWhite));

    Select(MakeBufferCoord(2, 1), MakeBufferCoord(2, 2)); // normal, over a line end
    image = Render();
    EXPECT_TRUE(Filled(image, Cell(20, 1), clNavy));
    EXPECT_TRUE(Filled(image, Cell(3, 2), clWhite));

    Edit->SetSelectionMode(TSrcSelectionMode::smColumn);
    Select(MakeBufferCoord(2, 1), MakeBufferCoord(5, 3));
    image = Render();
    EXPECT_TRUE(Filled(image, Cell(3, 2), clNavy)); // a rectangle, also beyond the short line
    EXPECT_TRUE(Filled(image, Cell(5, 2), clWhite));

    Edit->SetSelectionMode(TSrcSelectionMode::smLine);
    Select(MakeBufferCoord(2, 2), MakeBufferCoord(2, 2));
    Edit->SetSelectionEnd(MakeBufferCoord(1, 3));
    image = Render();
    EXPECT_TRUE(Filled(image, Cell(40, 2), clNavy)); // whole rows to the right edge
    EXPECT_TRUE(Filled(image, Cell(40, 3), clNavy));
    EXPECT_TRUE(Filled(image, Cell(40, 1), clWhite));
}

TEST_F(EditorPaint, HideSelectionPaintsNoSelectionWithoutFocus)
{
    SetText("ab cd");
    Select(MakeBufferCoord(1, 1), MakeBufferCoord(5, 1));
    Edit->SetHideSelection(true);
    Edit->clearFocus();
    ASSERT_FALSE(Edit->Focused());
    EXPECT_TRUE(Filled(Render(), Cell(3, 1), clWhite));
    Edit->SetHideSelection(false);
    EXPECT_TRUE(Filled(Render(), Cell(3, 1), clNavy));
}

TEST_F(EditorPaint, TheCaretInvertsItsRectangleAtTheCaretPosition)
{
    SetText("abc\r\n\r\nxyz");
    GoTo(1, 2);
    Edit->clearFocus();
    EXPECT_TRUE(Edit->CaretRect().IsEmpty()); // no focus, no caret
    Edit->SetShowCaretUnfocused(true);
    const TRect caret = Edit->CaretRect();
    ASSERT_FALSE(caret.IsEmpty());
    EXPECT_EQ(caret.Left, Edit->TextOffset() - 1);
    EXPECT_EQ(caret.Top, Edit->LineHeight() + 1);
    EXPECT_EQ(caret.Width(), 2);
    QImage image = Render();
    EXPECT_TRUE(Filled(image, caret, clBlack));
    EXPECT_EQ(Pixel(image, caret.Right + 1, caret.Top), clWhite);

    Key(Qt::Key_Insert); // overwrite mode: a block caret over the cell
    Key(Qt::Key_Up);
    const TRect block = Edit->CaretRect();
    EXPECT_EQ(block.Width(), Edit->CharWidth());
    EXPECT_EQ(block.Left, Edit->TextOffset());
    image = Render();
    EXPECT_EQ(Pixel(image, block.Right - 1, block.Bottom - 1), clBlack);

    Options({eoNoCaret});
    Key(Qt::Key_Right);
    EXPECT_TRUE(Edit->CaretRect().IsEmpty());
}

TEST_F(EditorPaint, TheActiveLineHasItsOwnBackground)
{
    SetText("one\r\ntwo");
    Edit->SetActiveLineColor(clYellow);
    GoTo(1, 2);
    const QImage image = Render();
    EXPECT_TRUE(Filled(image, Cell(10, 2), clYellow));
    EXPECT_TRUE(Filled(image, Cell(10, 1), clWhite));
}

// The active line's colour covers every token that stays readable on it; a token whose text
// would vanish there (the white PHP marker on the white the options offer for the active line)
// keeps the background it has on the other lines.
TEST_F(EditorPaint, EveryTokenOfTheActiveLineStaysReadable)
{
    IdePage page;
    Edit->SetHighlighter(&page.Multi);
    SetText("<?php echo 1; ?>\r\n<?php echo 2; ?>");
    const TColor marker = page.Multi.Schemes().SchemeAt(1)->MarkerAttri()->Background();
    const auto whiteInk = [&](const QImage& image, const TRect& cell) {
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x)
                if (image.pixelColor(x, y).green() > 200)
                    return true;
        return false;
    };
    for (const TColor active : {clWindow, RGBColor(0xFF, 0xFF, 0xE0)}) {
        SCOPED_TRACE(ColorToString(active));
        Edit->SetActiveLineColor(active);
        GoTo(8, 1);
        const QImage image = Render();
        for (int row = 1; row <= 2; ++row)
            for (int column = 1; column <= 5; ++column) { // "<?php"
                SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
                const TRect cell = Cell(column, row);
                EXPECT_EQ(Pixel(image, cell.Left, cell.Top), marker);
                EXPECT_TRUE(whiteInk(image, cell));
            }
        // "echo" reads well on the active colour and takes it.
        EXPECT_EQ(Pixel(image, Cell(7, 1).Left, Cell(7, 1).Top), ColorToRGB(active));
        EXPECT_TRUE(Filled(image, Cell(30, 1), ColorToRGB(active)));
        EXPECT_TRUE(Filled(image, Cell(30, 2), clWhite));
    }
    Edit->SetHighlighter(nullptr);
}

// Without a highlighter, light text on a dark editor keeps the dark background under its
// characters on a light active line; the rest of the row takes the active colour.
TEST_F(EditorPaint, PlainTextStaysReadableOnTheActiveLine)
{
    Edit->SetColor(clBlack);
    TFont font;
    font.Assign(Edit->Font());
    font.SetColor(clWhite);
    Edit->SetFont(font);
    Edit->SetActiveLineColor(clWhite);
    SetText("Mum\r\nMum");
    GoTo(1, 1);
    const QImage image = Render();
    for (const int row : {1, 2}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Pixel(image, Cell(1, row).Left, Cell(1, row).Top), clBlack);
        EXPECT_TRUE(Ink(image, Cell(1, row), clBlack));
    }
    EXPECT_TRUE(Filled(image, Cell(10, 1), clWhite));
    EXPECT_TRUE(Filled(image, Cell(10, 2), clBlack));
}

TEST_F(EditorPaint, SpecialLinesTakeTheirColours)
{
    SetText("one\r\ntwo");
    MakeLineTwoSpecial();
    const QImage image = Render();
    EXPECT_TRUE(Filled(image, Cell(10, 2), clLime));
    EXPECT_TRUE(Filled(image, Cell(10, 1), clWhite));
}

// Whether some pixel of the rectangle is mostly the given primary colour (glyph edges blend).
bool HasInkOf(const QImage& image, const TRect& r, const std::function<bool(const QColor&)>& is)
{
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (is(image.pixelColor(x, y)))
                return true;
    return false;
}

bool Reddish(const QColor& c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }
bool Bluish(const QColor& c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; }

// A special line takes both colours, or with eoSpecialLineDefaultFg only the background and
// keeps the highlighter's text colours; selected there, the two colours change places.
TEST_F(EditorPaint, SpecialLinesColourTheirTextAsTheOptionSays)
{
    TTestSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    SetText("x 123\r\nx 123");
    MakeLineTwoSpecial();
    const TRect number = Rect(Cell(3, 2).Left, Cell(3, 2).Top, Cell(5, 2).Right, Cell(5, 2).Bottom);
    QImage image = Render();
    EXPECT_TRUE(Filled(image, Cell(2, 2), clLime));
    EXPECT_TRUE(HasInkOf(image, number, Reddish));
    EXPECT_FALSE(HasInkOf(image, number, Bluish));

    Options({eoSpecialLineDefaultFg});
    image = Render();
    EXPECT_TRUE(Filled(image, Cell(2, 2), clLime));
    EXPECT_TRUE(HasInkOf(image, number, Bluish));
    EXPECT_FALSE(HasInkOf(image, number, Reddish));

    Options({}, {eoSpecialLineDefaultFg});
    // The caret goes to the selection's start, out of the cells looked at.
    Select(MakeBufferCoord(3, 2), MakeBufferCoord(1, 2));
    image = Render();
    EXPECT_TRUE(Filled(image, Cell(2, 2), clRed));
    EXPECT_TRUE(Filled(image, Cell(7, 2), clLime));
    Edit->SetHighlighter(nullptr);
}

// A tab's mark stands once, in the middle of the cells the tab spans.
TEST_F(EditorPaint, AVisibleTabShowsOneMarkInTheMiddleOfItsSpan)
{
    Edit->SetTabWidth(4);
    SetText("\tx");
    GoTo(3, 1); // the caret after the text, out of the tab's cells
    Options({eoShowSpecialChars});
    const QImage image = Render();
    EXPECT_TRUE(Filled(image, Cell(1, 1), clWhite));
    EXPECT_TRUE(Filled(image, Cell(4, 1), clWhite));
    EXPECT_TRUE(Ink(image, Cell(2, 1), clWhite) || Ink(image, Cell(3, 1), clWhite));
}

TEST_F(EditorPaint, TheRightEdgeIsDrawnAtItsColumnAlsoBelowTheText)
{
    SetText("short");
    Edit->SetRightEdge(10);
    const int x = 10 * Edit->CharWidth() + Edit->TextOffset();
    QImage image = Render();
    EXPECT_EQ(Pixel(image, x, 2), clSilver);
    EXPECT_EQ(Pixel(image, x, Edit->LineHeight() * 4), clSilver);
    EXPECT_EQ(Pixel(image, x + 1, 2), clWhite);
    Edit->SetRightEdge(0);
    image = Render();
    EXPECT_EQ(Pixel(image, x, 2), clWhite);
}

TEST_F(EditorPaint, SpecialCharactersMakeBlanksTabsAndLineEndsVisible)
{
    Edit->SetTabWidth(4);
    SetText("a b\tc");
    QImage image = Render();
    EXPECT_TRUE(Filled(image, Cell(2, 1), clWhite));
    EXPECT_TRUE(Filled(image, Cell(6, 1), clWhite)); // after the line end
    Options({eoShowSpecialChars});
    image = Render();
    EXPECT_TRUE(Ink(image, Cell(2, 1), clWhite)); // the middle dot
    EXPECT_TRUE(Ink(image, Cell(6, 1), clWhite)); // the pilcrow after "c"
    EXPECT_TRUE(Filled(image, Cell(8, 1), clWhite));
    // The tab spans column 4 (up to the stop at 5) and shows its mark there.
    EXPECT_TRUE(Ink(image, Cell(4, 1), clWhite));
}

TEST_F(EditorPaint, HighlighterColoursReachThePixels)
{
    TTestSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    SetText("x 123");
    const QImage image = Render();
    bool blue = false;
    const TRect number = Cell(3, 1);
    for (int y = number.Top; y < number.Bottom; ++y)
        for (int x = number.Left; x < Cell(5, 1).Right; ++x) {
            const QColor c = image.pixelColor(x, y);
            blue = blue || (c.blue() > 150 && c.red() < 100 && c.green() < 100);
        }
    EXPECT_TRUE(blue);
    Edit->SetHighlighter(nullptr);
}

TEST_F(EditorPaint, PaintHooksRunAfterEveryPaint)
{
    SetText("abc");
    std::vector<std::string> calls;
    Edit->OnPaint = [&](TObject*, TCanvas& canvas) {
        calls.push_back("paint");
        canvas.Brush().SetColor(clRed);
        canvas.FillRect(Rect(0, 0, 2, 2));
    };
    Edit->OnPaintTransient = [&](TObject*, TCanvas&, TTransientType type) {
        calls.push_back(type == TTransientType::ttAfter ? "after" : "before");
    };
    const QImage image = Render();
    EXPECT_EQ(calls, (std::vector<std::string>{"paint", "after"}));
    EXPECT_EQ(Pixel(image, 0, 0), clRed);
    // Outside a paint the hook is not called; the view is repainted instead.
    calls.clear();
    Key(Qt::Key_Right);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EditorPaint, WrappedRowsShowTheWrapGlyph)
{
    Edit->SetWordWrap(true);
    const int width = Edit->CharsInWindow();
    SetText(std::string(static_cast<size_t>(width + 5), 'w'));
    const int lh = Edit->LineHeight();
    const QImage image = Render();
    const int gutter = Edit->GutterWidth();
    EXPECT_TRUE(Filled(image, Rect(0, 0, gutter, lh), clSilver));
    EXPECT_TRUE(Ink(image, Rect(0, lh, gutter, 2 * lh), clSilver));
    EXPECT_TRUE(Ink(image, Cell(5, 2), clWhite));
}

TEST_F(EditorPaint, BookmarksShowTheirImageInTheGutter)
{
    SetText("one\r\ntwo");
    Edit->PlaceBookmark(2, 1, 2);
    const int lh = Edit->LineHeight();
    const QImage image = Render();
    EXPECT_TRUE(Filled(image, Rect(0, 0, Edit->GutterWidth(), lh), clSilver));
    EXPECT_TRUE(Ink(image, Rect(0, lh, Edit->GutterWidth(), 2 * lh), clSilver));
}

TEST_F(EditorPaint, TheGutterGradientRunsFromItsStartToItsEndColour)
{
    SetText("one\r\ntwo");
    Edit->Gutter().SetGradientStartColor(clRed);
    Edit->Gutter().SetGradientEndColor(clBlue);
    Edit->Gutter().SetGradientSteps(2);
    Edit->Gutter().SetGradient(true);
    const int gutter = Edit->GutterWidth();
    const int lh = Edit->LineHeight();
    const int bottom = Edit->ClientHeight();
    // Two bands, over the lines and below them.
    QImage image = Render();
    EXPECT_TRUE(Filled(image, Rect(0, 0, gutter / 2, bottom), clRed));
    EXPECT_TRUE(Filled(image, Rect(gutter / 2, 0, gutter, bottom), clBlue));
    // Line numbers are drawn over the gradient: their cells keep it where there is no digit.
    Edit->Gutter().SetShowLineNumbers(true);
    image = Render();
    const int right = Edit->GutterWidth() - Edit->Gutter().RightOffset() - 2;
    EXPECT_EQ(Pixel(image, 1, lh / 2), clRed);
    EXPECT_TRUE(Ink(image, Rect(right - Edit->CharWidth(), 0, right, lh), clBlue));
    EXPECT_TRUE(Filled(image, Rect(right, 0, Edit->GutterWidth(), bottom), clBlue));
}

TEST_F(EditorPaint, TheGutterBorderIsDrawnAsItsStyleSays)
{
    SetText("one");
    Edit->Gutter().SetBorderColor(clRed);
    struct Case {
        const char* What;
        TSrcGutterBorderStyle Style;
        TColor SecondLast, Last;
    };
    const std::vector<Case> cases = {
        {"none", TSrcGutterBorderStyle::gbsNone, clSilver, clSilver},
        {"middle", TSrcGutterBorderStyle::gbsMiddle, clRed, clSilver},
        {"right", TSrcGutterBorderStyle::gbsRight, clSilver, clRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Edit->Gutter().SetBorderStyle(c.Style);
        const QImage image = Render();
        const int gutter = Edit->GutterWidth();
        const int bottom = Edit->ClientHeight();
        EXPECT_TRUE(Filled(image, Rect(0, 0, gutter - 2, bottom), clSilver));
        EXPECT_TRUE(Filled(image, Rect(gutter - 2, 0, gutter - 1, bottom), c.SecondLast));
        EXPECT_TRUE(Filled(image, Rect(gutter - 1, 0, gutter, bottom), c.Last));
    }
}

TEST_F(EditorPaint, GutterPaintReportsEveryPaintedLineWithItsMarkOffset)
{
    SetText("one\r\ntwo\r\nthree");
    Edit->PlaceBookmark(4, 1, 2);
    struct Call {
        int Line, X, Y;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    Edit->OnGutterPaint = [&](TObject*, int line, int x, int y) { calls.push_back({line, x, y}); };
    const int lh = Edit->LineHeight();
    const int step = Edit->BookMarkOptions().Xoffset();
    (void)Render();
    EXPECT_EQ(calls, (std::vector<Call>{{1, 0, 0}, {2, step, lh}, {3, 0, 2 * lh}}));
    // Without mark images there is no offset.
    Edit->BookMarkOptions().SetGlyphsVisible(false);
    calls.clear();
    (void)Render();
    EXPECT_EQ(calls, (std::vector<Call>{{1, 0, 0}, {2, 0, lh}, {3, 0, 2 * lh}}));
    // Scrolled: the painted lines from the first visible one, each at its row's y.
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += "x\r\n";
    SetText(text);
    Edit->SetFirstVisibleLine(40);
    calls.clear();
    (void)Render();
    ASSERT_GE(static_cast<int>(calls.size()), Edit->VisibleLineCount());
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], (Call{40 + static_cast<int>(i), 0, static_cast<int>(i) * lh}));
    Edit->OnGutterPaint = nullptr;
}

TEST_F(EditorPaint, LockedTransientPaintingFiresOnlyAtTheOutermostLevel)
{
    SetText("abc");
    Edit->SetColor(clYellow);
    std::vector<std::string> fired;
    Edit->OnPaintTransient = [&](TObject*, TCanvas& canvas, TTransientType type) {
        fired.push_back(type == TTransientType::ttAfter ? "after" : "before");
        EXPECT_EQ(canvas.Brush().Color(), clYellow);
    };
    // Run inside a paint, where the hook draws; every paint ends with an unlocked ttAfter.
    std::function<void()> during;
    Edit->OnPaint = [&](TObject*, TCanvas&) { during(); };
    const auto before = [&] { Edit->FirePaintTransientLocked(TTransientType::ttBefore, true); };
    const auto after = [&] { Edit->FirePaintTransientLocked(TTransientType::ttAfter, true); };

    during = [&] {
        before();
        before();
        Edit->FirePaintTransient(TTransientType::ttBefore);
        Edit->FirePaintTransient(TTransientType::ttAfter);
        after();
        after();
    };
    (void)Render();
    EXPECT_EQ(fired, (std::vector<std::string>{"before", "after", "after"}));

    // A level left open silences everything until it is closed, the paint's own ttAfter too.
    fired.clear();
    during = before;
    (void)Render();
    EXPECT_EQ(fired, (std::vector<std::string>{"before"}));
    fired.clear();
    during = after;
    (void)Render();
    EXPECT_EQ(fired, (std::vector<std::string>{"after", "after"}));
    // Closing more levels than were opened leaves the count at nothing open.
    fired.clear();
    during = [&] {
        after();
        Edit->FirePaintTransient(TTransientType::ttBefore);
    };
    (void)Render();
    EXPECT_EQ(fired, (std::vector<std::string>{"after", "before", "after"}));
    Edit->OnPaint = nullptr;
    Edit->OnPaintTransient = nullptr;
}

} // namespace
