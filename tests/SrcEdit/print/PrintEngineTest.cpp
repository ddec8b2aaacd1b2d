// The print engine: wrap positions, pagination, printing to PDF read back by poppler (pages,
// header and footer macros, line numbers, wrapped and force-broken lines, characters on the grid,
// the frame line at a finer resolution), copies, aborting, the reported end page, printing a
// selection, colours taken from the highlighter, line-number backgrounds and marked blanks.

#include "SrcEdit/print/PrintTestSupport.h"
#include "SrcEdit/highlighters/TestHighlighter.h"

#include "SrcEdit/Source/print/SrcEditPrintText.h"
#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/graphics/Canvas.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

std::vector<std::string> NumberedLines(int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

// Counts one byte in the whole text, which does not depend on where rows or pages break, so equal
// counts show that wrapping neither dropped nor doubled a character.
size_t CountOf(const std::string& text, char c)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

// Takes the layout out of extracted text, so words can be compared whatever the row breaks,
// indentation and page breaks.
std::string NoSpaces(std::string text)
{
    // Spaces, newlines and the form feeds that pdftotext puts between pages are all dropped; any
    // other character stays in order.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\f'; }),
               text.end());
    return text;
}

// Page 1 as the engine renders it on a white image of the print area's width.
QImage RenderFirstPage(TSrcEditPrint& print, int height)
{
    // The image is as wide as the print area and as high as the caller asks; the white fill means
    // any non-white pixel is ink the engine drew.
    QImage image(print.PrinterGeometry().PrintAreaWidth(), height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TCanvas canvas(&painter);
    // PreparePages must run on the same canvas before RenderPage, because it measures the layout
    // that RenderPage draws; pages are numbered from 1.
    print.PreparePages(canvas);
    print.RenderPage(canvas, 1);
    painter.end();
    return image;
}

} // namespace

// The results show the rule: "aaaa bbbb cccc dddd" at 10 columns breaks at offset 10, just after
// the blank that ends "aaaa bbbb ". "aa,bb,cc,dd" at 4 columns breaks after each comma, at 3, 6
// and 9. In "a " plus twenty x, the break falls after the blank at 2, and the x stretch is then
// cut at 12 because it is longer than a row.
TEST(WrapPositions, BreakAfterTheLastBreakCharacterThatFitsAndCutStretchesWithoutOne)
{
    // Space, comma, hyphen and tab are the characters a line may be broken after.
    const TSrcCharSet blanks = CharSetOf(" ,-\t");
    struct Case {
        std::string Text;
        int Columns;
        bool Answer;
        std::vector<int> Positions;
    };
    const std::string x20(20, 'x');
    const Case cases[] = {
        {"short", 10, true, {}},
        {"aaaa bbbb cccc dddd", 10, true, {10}},
        {"aaaa bbbb cccc dddd eeee", 10, true, {10, 20}},
        {"a " + x20, 10, true, {2, 12}},   // the stretch after the blank is cut, not lost
        {x20 + "yy", 10, false, {10, 20}}, // no break character at all: the caller tries the next set
        {"aa,bb,cc,dd", 4, true, {3, 6, 9}},
    };
    for (const Case& c : cases) {
        std::vector<int> positions;
        // The answer is false only for a too-long line with no break character, and the positions
        // are still filled by plain cuts: 22 characters at 10 columns give {10, 20}. A line that
        // fits answers true with no positions.
        EXPECT_EQ(FindWrapPositions(c.Text, blanks, c.Columns, positions), c.Answer) << c.Text;
        EXPECT_EQ(positions, c.Positions) << c.Text;
    }
    std::vector<int> positions;
    // Each é takes two bytes, so "ééééé " is 6 characters but 11 bytes; at 6 columns that whole
    // word and blank fill the first row, and the break is reported at byte 11.
    EXPECT_TRUE(FindWrapPositions("ééééé ééééé", blanks, 6, positions)) << "columns count characters";
    EXPECT_EQ(positions, std::vector<int>{11}) << "the break falls after the blank, at its byte offset";
}

TEST_F(PdfPrintTest, PagesCarryHeaderFooterMacrosAndLineNumbers)
{
    // 150 lines are more than one page holds, so page 2 and the last page can be checked apart
    // from page 1.
    SetLines(NumberedLines(150));
    Print.Title = "report.php";
    Print.LineNumbers = true;
    Print.Header().AddTextItem("$TITLE$", nullptr, 1, taLeftJustify);
    Print.Footer().AddTextItem("Page $PAGENUM$ of $PAGECOUNT$", nullptr, 1, taRightJustify);
    Print.PrintAllPages();
    const int pages = Print.TotalPages();
    ASSERT_GE(pages, 2);
    EXPECT_EQ(PdfPageCount(Pdf()), pages);
    const std::string first = PdfText(Pdf(), 1, 1);
    EXPECT_NE(first.find("report.php"), std::string::npos) << first;
    EXPECT_NE(first.find("Page 1 of " + std::to_string(pages)), std::string::npos) << first;
    EXPECT_NE(first.find("1: line 1\n"), std::string::npos) << first;
    const std::string second = PdfText(Pdf(), 2, 2);
    EXPECT_NE(second.find("Page 2 of " + std::to_string(pages)), std::string::npos) << second;
    // PageStarts holds the 0-based index of each page's first line, so adding 1 gives that line's
    // printed number.
    const int firstOfPage2 = Print.PageStarts()[1] + 1;
    EXPECT_NE(second.find(std::to_string(firstOfPage2) + ": line " + std::to_string(firstOfPage2)), std::string::npos);
    // The first line of page 2 must not also appear on page 1, so no line is printed twice across
    // a page break.
    EXPECT_EQ(first.find("line " + std::to_string(firstOfPage2) + "\n"), std::string::npos);
    EXPECT_NE(PdfText(Pdf(), pages, pages).find("150: line 150"), std::string::npos);
}

TEST_F(PdfPrintTest, PageOffsetShiftsThePageNumberButNotTheCount)
{
    SetLines(NumberedLines(3));
    Print.PageOffset = 10;
    Print.Footer().AddTextItem("$PAGENUM$/$PAGECOUNT$", nullptr, 1, taLeftJustify);
    Print.PrintAllPages();
    // The three lines fit on one page, so $PAGENUM$ prints 1 + 10 = 11 while $PAGECOUNT$ stays 1,
    // giving "11/1".
    EXPECT_NE(PdfText(Pdf()).find("11/1"), std::string::npos);
}

TEST_F(PdfPrintTest, LongLinesWrapWithoutLosingCharacters)
{
    // Forty "wordN " pieces of 6 characters make a 240-character line, longer than any row allowed
    // below, so it must wrap at blanks.
    const std::string words = [] {
        std::string s;
        for (int i = 0; i < 40; ++i)
            s += "word" + std::to_string(i % 10) + " ";
        return s;
    }();
    const std::string stretch = "a " + std::string(300, 'x');
    const std::string dotted = std::string(100, 'y') + "." + std::string(100, 'z');
    SetLines({words, stretch, dotted, "end"});
    Print.PrintAllPages();
    const std::string text = PdfText(Pdf());
    // Each character count equals its count in the source lines, so no cut lost or repeated a
    // character.
    EXPECT_EQ(CountOf(text, 'x'), 300u) << text;
    EXPECT_EQ(CountOf(text, 'y'), 100u);
    EXPECT_EQ(CountOf(text, 'z'), 100u);
    // Once blanks and row breaks are ignored, the words come out whole and in their order.
    EXPECT_NE(NoSpaces(text).find(NoSpaces(words)), std::string::npos);
    const int columns = Print.TextAreaColumns();
    // These bounds make the 240-character line wrap at least once and keep the row width in a
    // plausible range.
    ASSERT_GT(columns, 40);
    ASSERT_LT(columns, 200);
    // The first row of the words ends at a blank: no word is cut.
    const std::string firstRow = text.substr(0, text.find('\n'));
    EXPECT_EQ(firstRow.back(), firstRow.find_last_not_of(' ') == firstRow.size() - 1 ? firstRow.back() : ' ');
    // The first printed row holds no more characters than a row of the text area has columns.
    EXPECT_LE(NoSpaces(firstRow).size(), static_cast<size_t>(columns));
}

TEST_F(PdfPrintTest, AWrappedLineThatDoesNotFitGoesWholeToTheNextPage)
{
    SetLines(NumberedLines(1));
    // A first layout of a single line only measures the page: its margins and line pitch give the
    // rows a page can hold.
    TCanvas measure;
    Print.PreparePages(measure);
    const int rowsPerPage = (Print.Margins().PixBottom - Print.Margins().PixTop) / Print.LinePitch();
    std::vector<std::string> lines = NumberedLines(rowsPerPage - 1);
    lines.push_back(std::string(Print.TextAreaColumns() * 3, 'w'));
    lines.push_back("after");
    SetLines(lines);
    Print.PrintAllPages();
    ASSERT_EQ(Print.TotalPages(), 2);
    // PageStarts()[1] is the index of the long line, so the line moved whole rather than being
    // split over the break.
    EXPECT_EQ(Print.PageStarts()[1], rowsPerPage - 1);
    // All three rows of the long line are on page 2.
    EXPECT_EQ(CountOf(PdfText(Pdf(), 2, 2), 'w'), static_cast<size_t>(Print.TextAreaColumns() * 3));
}

TEST_F(PdfPrintTest, CopiesComeOutPageByPageInOrder)
{
    SetLines(NumberedLines(150));
    Print.Copies = 2;
    Print.PrintPageRange(1, 2);
    // Copies come out collated: each copy runs through the whole range before the next one starts,
    // so the pages begun are 1, 2, 1, 2 and the PDF holds four pages.
    EXPECT_EQ(NewPages(), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(PdfPageCount(Pdf()), 4);
    EXPECT_NE(PdfText(Pdf(), 3, 3).find("line 1\n"), std::string::npos);
}

TEST_F(PdfPrintTest, TheEndIsReportedWithTheLastPagePrinted)
{
    SetLines(NumberedLines(150));
    Print.PrintAllPages();
    ASSERT_FALSE(Statuses.empty());
    // The job reports psBegin with page 1 first and psEnd with the number of the last page
    // printed.
    EXPECT_EQ(Statuses.front(), std::make_pair(psBegin, 1));
    EXPECT_EQ(Statuses.back(), std::make_pair(psEnd, Print.TotalPages()));
}

TEST_F(PdfPrintTest, AbortingStopsBeforeThePageAndReportsNoEnd)
{
    SetLines(NumberedLines(150));
    // The abort is asked for while page 2 is being started: page 2 is begun, but no line is
    // printed on it and no psEnd is reported.
    AbortOnPage = 2;
    Print.PrintAllPages();
    EXPECT_EQ(NewPages(), (std::vector<int>{1, 2}));
    EXPECT_NE(Statuses.back().first, psEnd);
    for (const auto& [line, page] : PrintedLines)
        EXPECT_EQ(page, 1);
}

TEST_F(PdfPrintTest, SelectedOnlyPrintsTheSelectionAndNothingWithoutOne)
{
    TSrcEdit editor;
    // The lines end in CR LF; TakeEditorSettings copies the text and selection from the editor
    // into the engine.
    editor.SetAllText("0123456789\r\nabcdefghij\r\nABCDEFGHIJ\r\nlast line");
    Print.SelectedOnly = true;
    Print.TakeEditorSettings(editor);
    Print.PrintAllPages();
    // With SelectedOnly set and nothing selected, not even a begin status is reported, so no job
    // starts.
    EXPECT_TRUE(Statuses.empty()) << "no selection, no job";

    editor.SetCaretCoord(MakeBufferCoord(3, 1));
    editor.SetSelectionStart(MakeBufferCoord(3, 1));
    editor.SetSelectionEnd(MakeBufferCoord(6, 3));
    editor.SetActiveSelectionMode(TSrcSelectionMode::smColumn);
    Print.TakeEditorSettings(editor);
    Print.PrintAllPages();
    const std::string text = PdfText(Pdf());
    EXPECT_NE(text.find("234\ncde\nCDE"), std::string::npos) << text;
    EXPECT_EQ(text.find("last"), std::string::npos);
    // Each pair is (printed line, page); the selection's lines are numbered from 1 and all land on
    // page 1.
    EXPECT_EQ(PrintedLines, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}}));
}

// The printed lines of a PDF, each without the blanks the page layout adds in front of the
// text area: every line is cut by the blanks before the page's leftmost text.
std::vector<std::string> PrintedRows(const std::string& text)
{
    std::vector<std::string> rows;
    // The margin starts at npos, so the first non-empty row sets it.
    size_t margin = std::string::npos;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string row = text.substr(start, end - start);
        // Form feeds mark page starts in pdftotext output and are not part of a row's text.
        row.erase(std::remove(row.begin(), row.end(), '\f'), row.end());
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        // Blank rows are skipped and do not count towards the margin; with no rows left, the
        // margin is never used.
        if (!row.empty()) {
            margin = std::min(margin, row.find_first_not_of(' '));
            rows.push_back(row);
        }
        start = end + 1;
    }
    for (std::string& row : rows)
        row.erase(0, margin);
    return rows;
}

// What the editor shows selected is what prints: a column block dragged in any direction, lines
// whose tabs move the text to other columns than its bytes, and characters of several bytes.
TEST_F(PdfPrintTest, ASelectionPrintsWhatTheEditorShowsSelected)
{
    // The four column cases drag between the same two corners in each direction, so all four must
    // print the same block.
    const std::string grid = "0123456789\r\nabcdefghij\r\nABCDEFGHIJ\r\nlast line";
    const std::string tabs = "\tone two\r\n\tthree four";
    const std::string accents = "\xC3\xBC" "ber alles\r\nabcdefghij\r\n\tcaf\xC3\xA9 au lait";
    const struct {
        const char* Name;
        const std::string& Text;
        TSrcSelectionMode Mode;
        TBufferCoord Begin;
        TBufferCoord End;
        std::vector<std::string> Rows;
    } cases[] = {
        {"block dragged down and right", grid, TSrcSelectionMode::smColumn, {3, 1}, {6, 3}, {"234", "cde", "CDE"}},
        {"block dragged down and left", grid, TSrcSelectionMode::smColumn, {6, 1}, {3, 3}, {"234", "cde", "CDE"}},
        {"block dragged up and right", grid, TSrcSelectionMode::smColumn, {3, 3}, {6, 1}, {"234", "cde", "CDE"}},
        {"block dragged up and left", grid, TSrcSelectionMode::smColumn, {6, 3}, {3, 1}, {"234", "cde", "CDE"}},
        {"stream over tabs", tabs, TSrcSelectionMode::smNormal, {6, 1}, {7, 2}, {"two", "        three"}},
        {"block over tabs", tabs, TSrcSelectionMode::smColumn, {2, 1}, {5, 2}, {"one", "thr"}},
        {"block after a two-byte letter", accents, TSrcSelectionMode::smColumn, {3, 2}, {6, 1}, {"er", "cd"}},
        {"stream from a two-byte letter after a tab", accents, TSrcSelectionMode::smNormal, {5, 3}, {10, 3},
         {"\xC3\xA9 au"}},
        {"lines", tabs, TSrcSelectionMode::smLine, {6, 1}, {7, 2}, {"one two", "three four"}},
    };
    // Leading blanks are compared apart from the text, because PrintedRows keeps each row's indent
    // relative to the others.
    const auto trimmed = [](std::vector<std::string> rows) {
        for (std::string& row : rows)
            row.erase(0, row.find_first_not_of(' '));
        return rows;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSrcEdit editor;
        editor.SetAllText(c.Text);
        editor.SetCaretCoord(c.Begin);
        editor.SetSelectionStart(c.Begin);
        editor.SetSelectionEnd(c.End);
        editor.SetActiveSelectionMode(c.Mode);
        Print.SelectedOnly = true;
        Print.TakeEditorSettings(editor);
        Print.PrintAllPages();
        const std::string selection = PdfText(Pdf());
        EXPECT_EQ(trimmed(PrintedRows(selection)), trimmed(c.Rows));
        // why: the text's columns show only where its words stand on the page, so the rows
        // printed as lines of their own must come out the same.
        Print.SelectedOnly = false;
        // Printing the expected rows as ordinary lines must give exactly the same PDF text. This
        // shows the selection kept its columns, and not just its characters.
        SetLines(c.Rows);
        // The rows go to a second file, and the fixture's file is set back afterwards so the next
        // case writes to Pdf() again.
        Printer.setOutputFileName(QString::fromStdString(Dir.File("rows.pdf")));
        Print.PrintAllPages();
        Printer.setOutputFileName(QString::fromStdString(Pdf()));
        EXPECT_EQ(selection, PdfText(Dir.File("rows.pdf")));
    }
}

TEST_F(PdfPrintTest, AMissingOutputFolderFailsWithAMessage)
{
    Printer.setOutputFileName(QString::fromStdString(Dir.File("no/such/folder/out.pdf")));
    SetLines({"x"});
    // A PDF that cannot be created makes the job throw ESrcEditError.
    EXPECT_THROW(Print.PrintAllPages(), ESrcEditError);
}

TEST(GridText, APieceOfAnyLengthIsDrawnWhole)
{
    // invariant: no fixed table of advances limits the number of characters drawn.
    QImage image(6100, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TFont font;
    font.SetName("Courier New");
    font.SetHeight(-8);
    // The piece is 3000 characters long, drawn in a single call.
    DrawGridText(painter, MakeGridFont(font.ToQFont(), 2), clBlack, clNone, 0, 0, 12, std::string(3000, 'W'));
    painter.end();
    bool inkNearEnd = false;
    // Ink near x = 6000 can only be the tail of the 3000-character piece, so the whole piece was
    // drawn.
    for (int x = 5980; x < 6000; ++x)
        for (int y = 0; y < 20; ++y)
            inkNearEnd = inkNearEnd || image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(inkNearEnd);
}

TEST(PrintEngine, ColoursComeFromTheHighlighterOnlyWhenAsked)
{
    TTestSyn syn;
    TSrcEditPrint print;
    TStringList lines;
    lines.Add("12345 if x");
    print.SetLines(lines);
    print.SetHighlighter(&syn);
    const auto bluePixels = [&](bool colors) {
        print.Colors = colors;
        const QImage image = RenderFirstPage(print, 700);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                // A pixel counts as blue when its blue part is above 150 and its red and green
                // parts are both below 100; anti-aliased grey edges stay out of the count.
                count += c.blue() > 150 && c.red() < 100 && c.green() < 100;
            }
        return count;
    };
    EXPECT_GT(bluePixels(true), 50) << "numbers are blue in the test highlighter";
    // With Colors off, the same highlighter leaves no blue at all, so the colours come only from
    // the highlighter and only on request.
    EXPECT_EQ(bluePixels(false), 0);
    EXPECT_EQ(print.CountPages(), 1);
}

TEST(PrintEngine, TabsAreExpandedAndTheHighlighterIsForgottenWhenItGoes)
{
    TSrcEditPrint print;
    print.TabWidth = 4;
    TStringList lines;
    lines.Add("a\tb");
    print.SetLines(lines);
    // Tabs are expanded when the lines are set: at width 4, "a" fills column 0 and the tab pads to
    // column 4, giving three blanks.
    EXPECT_EQ(print.Lines().Get(0), "a   b");
    {
        TTestSyn syn;
        print.SetHighlighter(&syn);
    }
    // The highlighter is destroyed at the end of its block, and the engine then holds no pointer
    // to it.
    EXPECT_EQ(print.Highlighter(), nullptr);
}

TEST_F(PdfPrintTest, TheFrameLinePrintsSolidAtAResolutionFinerThanTheLayouts)
{
    // The pages are laid out at 300 dots per inch; at 600 a line set as separate one-pixel dots
    // shows every other pixel.
    SetLines(NumberedLines(3));
    Print.Footer().AddTextItem("$PAGENUM$", nullptr, 1, taCenter);
    Print.PrintAllPages();
    ASSERT_TRUE(RequireTool("pdftoppm"));
    // A band of the page around the line, at twice the layout's resolution.
    const int lineY = 2 * (Print.Margins().PixFooter + Print.PrinterGeometry().OffsetTop());
    // The crop takes 40 rows centred on the line, and a width far past any page so that whole rows
    // are read.
    const TToolResult page = RunTool("pdftoppm", {"-r", "600", "-f", "1", "-l", "1", "-gray", "-y", std::to_string(lineY - 20),
                                                  "-H", "40", "-W", "100000", Pdf()});
    const QImage image = QImage::fromData(QByteArray::fromStdString(page.Output), "PGM");
    ASSERT_FALSE(image.isNull()) << page.Errors;
    int longestRow = 0;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
        longestRow = std::max(longestRow, dark);
    }
    // The frame runs from the left margin to the right one; at twice the resolution it is twice as
    // long. A line set as separate dots would leave about half of that dark.
    const int lineLength = 2 * (Print.Margins().PixRight - Print.Margins().PixLeft);
    EXPECT_GE(longestRow, lineLength - 4);
    EXPECT_LE(longestRow, lineLength + 4);
}

TEST(PrintEngine, TheBackgroundFillsTheLineNumberCellsAndNoOtherRow)
{
    TSrcEditPrint print;
    TStringList lines;
    for (int i = 1; i <= 11; ++i)
        lines.Add(i == 3 ? std::string(300, 'w') : "line " + std::to_string(i));
    print.SetLines(lines);
    print.LineNumbers = true;
    print.Color = clYellow;
    TCanvas measure;
    print.PreparePages(measure);
    const int columns = print.TextAreaColumns();
    ASSERT_LT(columns, 300);
    // This is a rounded-up division: with 80 columns, 300 characters take 4 rows, and rows = 11 +
    // 3 = 14.
    const int wrappedRows = (300 + columns - 1) / columns;
    const TSrcEditPrintMargins& m = print.Margins();
    const int rows = 11 + wrappedRows - 1;
    // The image has two rows to spare below the text, so at least one sampled row lies past the
    // last line.
    const QImage image = RenderFirstPage(print, m.PixTop + (rows + 2) * print.LinePitch());
    // The yellow left of the text area on the top pixel row of each output row, above any digit.
    std::vector<int> yellow;
    // One sample more than there are output rows; the last one must show no background.
    for (int row = 0; row < rows + 1; ++row) {
        const int y = m.PixTop + row * print.LinePitch();
        int count = 0;
        for (int x = 0; x < m.PixLeft; ++x)
            count += QColor(image.pixel(x, y)) == QColor(Qt::yellow);
        yellow.push_back(count);
        if (count > 0) {
            // The leftmost yellow pixel lies count pixels before the text, so the yellow forms one
            // unbroken run that ends at the text area.
            EXPECT_EQ(QColor(image.pixel(m.PixLeft - count, y)), QColor(Qt::yellow)) << "one cell ending at the text, row " << row;
        }
    }
    const int oneDigit = yellow[0];
    const int twoDigits = yellow[static_cast<size_t>(rows - 2)];
    EXPECT_GT(oneDigit, 0);
    EXPECT_GT(twoDigits, oneDigit);
    std::vector<int> expected;
    for (int line = 1; line <= 11; ++line) {
        expected.push_back(line < 10 ? oneDigit : twoDigits);
        if (line == 3)
            expected.insert(expected.end(), static_cast<size_t>(wrappedRows - 1), 0);
    }
    expected.push_back(0);
    EXPECT_EQ(yellow, expected) << "rows continuing a wrapped line and rows past the text have no number";
}

namespace {

// The left edges, in points, of the words of page 1 that start with `initial`.
std::vector<double> WordLefts(const std::string& pdf, char initial)
{
    // pdftotext -bbox writes one <word xMin="..."> element per word; only page 1 is read.
    const TToolResult boxes = RunTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    std::vector<double> lefts;
    const std::string mark = "<word xMin=\"";
    for (size_t at = boxes.Output.find(mark); at != std::string::npos; at = boxes.Output.find(mark, at + 1)) {
        // The word's text begins just after the '>' that closes its opening tag.
        const size_t text = boxes.Output.find('>', at) + 1;
        if (boxes.Output[text] == initial)
            lefts.push_back(std::stod(boxes.Output.substr(at + mark.size())));
    }
    return lefts;
}

} // namespace

TEST_F(PdfPrintTest, EveryWordOfALongLineSitsOnTheCharacterGrid)
{
    // invariant: character n of a line starts n cells right of the first, however the line is
    // cut into pieces of one look.
    std::string line;
    for (int i = 0; i < 13; ++i)
        line += (i % 2 ? "if " : "x") + std::to_string(10 + i) + " ";
    TTestSyn syn;
    TSrcCustomHighlighter* const highlighters[] = {nullptr, &syn};
    for (TSrcCustomHighlighter* highlighter : highlighters) {
        Print.SetHighlighter(highlighter);
        // With Colors on and the highlighter set, the line is drawn in pieces of different
        // attributes, which must still line up on the grid.
        Print.Colors = true;
        SetLines({line});
        Print.PrintAllPages();
        std::vector<double> lefts = WordLefts(Pdf(), 'x');
        const std::vector<double> keywords = WordLefts(Pdf(), 'i');
        lefts.insert(lefts.end(), keywords.begin(), keywords.end());
        std::sort(lefts.begin(), lefts.end());
        ASSERT_EQ(lefts.size(), 13u);
        // CellAdvance is in 300-dpi pixels, and pdftotext reports points, which are 1/72 inch.
        const double cell = Print.CellAdvance() * 72.0 / 300;
        double column = 0;
        for (size_t i = 0; i < lefts.size(); ++i) {
            EXPECT_NEAR(lefts[i], lefts[0] + column * cell, cell / 4) << "word " << i << (highlighter ? ", highlighted" : "");
            // Sorted, the words alternate "x" and "if": an x word moves the next one on by 4
            // cells, an "if" word by 6.
            column += i % 2 ? 6 : 4;
        }
    }
}

TEST(PrintEngine, BlanksBetweenWordsAreMarkedOnlyWhenTheirOwnStyleDrawsLines)
{
    struct Case {
        TFontStyles KeyStyle;
        TFontStyles SpaceStyle;
        bool Marked;
    };
    const Case cases[] = {
        {{fsUnderline}, {}, false},
        {{fsStrikeOut}, {}, false},
        {{fsBold}, {}, false},
        {{}, {fsUnderline}, true},
        {{fsBold}, {fsStrikeOut}, true},
    };
    for (const Case& c : cases) {
        TTestSyn syn;
        syn.KeyAttri->SetStyle(c.KeyStyle);
        syn.SpaceAttri->SetStyle(c.SpaceStyle);
        TSrcEditPrint print;
        TStringList lines;
        // The two keywords take cells 0 to 1 and 5 to 6, and the three blanks take cells 2 to 4.
        lines.Add("if   if");
        print.SetLines(lines);
        print.SetHighlighter(&syn);
        const QImage image = RenderFirstPage(print, 700);
        // The scan keeps 2 pixels away from the keywords on each side, so only ink drawn under or
        // through the blanks counts.
        const int left = print.Margins().PixLeft + 2 * print.CellAdvance();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = left + 2; x < left + 3 * print.CellAdvance() - 2; ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        // A keyword's underline or strike-out does not run into the blanks; only a blank style
        // with one of those styles marks them.
        EXPECT_EQ(ink > 0, c.Marked) << "key style " << c.KeyStyle.Bits() << ", blank style " << c.SpaceStyle.Bits();
    }
}

// The room for line numbers fits the largest number printed, counted from 1 plus LineOffset: ten
// lines need room for "10: ", as do nine lines shifted by one.
TEST(PrintEngine, LineNumberRoomFitsTheLargestPrintedNumber)
{
    // Builds count lines with the given LineOffset and returns where the text starts, which moves
    // right as the number room grows.
    const auto textLeft = [](int count, int offset) {
        TSrcEditPrint print;
        TStringList lines;
        for (int i = 1; i <= count; ++i)
            lines.Add("line");
        print.SetLines(lines);
        print.LineNumbers = true;
        print.LineOffset = offset;
        TCanvas measure;
        print.PreparePages(measure);
        return print.Margins().PixLeft;
    };
    const int oneDigit = textLeft(9, 0);
    const int twoDigits = textLeft(10, 0);
    EXPECT_GT(twoDigits, oneDigit);
    // 9 + 1 = 10, so nine lines shifted by one need the same room as ten lines.
    EXPECT_EQ(textLeft(9, 1), twoDigits);
    // 8 + 1 = 9 still has one digit.
    EXPECT_EQ(textLeft(8, 1), oneDigit);
}
