/*
 * Prints a text's lines through a QPrinter, optionally syntax-highlighted, wrapped and numbered.
 * Setters and TakeEditorSettings store the lines (tabs expanded), font and highlighter, and clear
 * FRangesScanned and FPagesReady. PreparePages then measures the font in printer pixels, fixes how
 * many grid columns fit the text area, records each line's starting highlighter range, and splits
 * the lines into pages. Wrapped lines are never split across pages. Each page is then laid out
 * again for its own margins, and its header, number cells and text are drawn. Highlighted tokens
 * are cut at wrap positions and merged into pieces with the same look before being drawn, clipped
 * to the text area.
 */
#include "SrcEdit/Source/print/SrcEditPrint.h"

#include "SrcEdit/Source/print/SrcEditPrintText.h"
#include "SrcEdit/Source/text/SrcEditTextRoutines.h"
#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/core/QtBridge.h"
#include "Platform/graphics/Canvas.h"
#include "Platform/text/TextChars.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// WrapPositions tries this set first and uses the second set only when no break from this one is
// used.
const TSrcCharSet FirstBreakSet = CharSetOf("\t ,-");
const TSrcCharSet SecondBreakSet = CharSetOf(").;");

// The copy keeps everything of the font but its style.
QFont StyledFont(const TFont& font, TFontStyles style)
{
    TFont styled;
    styled.Assign(font);
    styled.SetStyle(style);
    return styled.ToQFont();
}

// Byte offsets of the characters of a text, with the length at the end.
std::vector<int> CharStarts(std::string_view text)
{
    std::vector<int> starts;
    starts.reserve(text.size() + 1);
    // Each step advances by the character's byte length. For "aé", with é taking two bytes, the
    // result is {0, 1, 3}: the entry count minus one is the character count.
    for (size_t i = 0; i < text.size(); i += static_cast<size_t>(TextChars::CharLength(text, i)))
        starts.push_back(static_cast<int>(i));
    starts.push_back(static_cast<int>(text.size()));
    return starts;
}

bool IsBlank(std::string_view text)
{
    // An empty text counts as blank.
    return text.find_first_not_of(' ') == std::string_view::npos;
}

bool DrawsLines(TFontStyles style)
{
    // Underline and strike-out put ink even under blanks, so in these styles blanks cannot be
    // merged freely.
    return style.Contains(fsUnderline) || style.Contains(fsStrikeOut);
}

} // namespace

// Break positions are byte offsets where a new row starts, just after a break character. Tracing
// "ab cd ef" at 4 columns: the space at i = 3 becomes a candidate, row overflow at i = 5 cuts at
// byte 3, and i = 8 cuts at byte 6. The rows are "ab ", "cd " and "ef", and the result is true.
bool FindWrapPositions(std::string_view text, const TSrcCharSet& breakChars, int columns, std::vector<int>& list)
{
    const std::vector<int> starts = CharStarts(text);
    const int length = static_cast<int>(starts.size()) - 1;
    // When the text fits, the list is left untouched and true is returned.
    if (length <= columns)
        return true;
    // Width is clamped only after the fit test, so with 0 columns an empty text still returns
    // true.
    columns = std::max(columns, 1);
    int candidate = 0;
    int lastBreak = 0;
    bool usedBreakChar = false;
    for (int i = 1; i <= length; ++i) {
        // This fires when character i would make the current row one column too long.
        if (i - lastBreak > columns) {
            if (candidate > 0) {
                lastBreak = candidate;
                usedBreakChar = true;
            } else {
                // why: a stretch without a break character would otherwise run past the line.
                lastBreak += columns;
            }
            list.push_back(starts[static_cast<size_t>(lastBreak)]);
            candidate = 0;
            if (length - lastBreak <= columns)
                break;
        }
        const unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(starts[static_cast<size_t>(i - 1)])]);
        // Only ASCII bytes are looked up. Lead bytes of multi-byte characters never count as break
        // points.
        if (c < 0x80 && breakChars.test(c))
            candidate = i;
    }
    // The result is false only when every cut was forced. The list is still filled in that case,
    // so callers clear it before trying again.
    return usedBreakChar;
}

TSrcEditPrint::TSrcEditPrint(TComponent* AOwner)
    : TComponent(AOwner), FOwnPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // FOwnPrinter stays alive so that SetPrinter(nullptr) can return to it.
    FPrinter = FOwnPrinter.get();
    FGeometry.SetPrinter(FPrinter);
}

TSrcEditPrint::~TSrcEditPrint()
{
    // Detaching here removes the free notification registered on the highlighter before this
    // component goes away.
    SetHighlighter(nullptr);
}

void TSrcEditPrint::SetPrinter(QPrinter* printer)
{
    // A printer passed in is only pointed to; the object keeps its own printer as the fallback.
    FPrinter = printer ? printer : FOwnPrinter.get();
    FGeometry.SetPrinter(FPrinter);
    FPagesReady = false;
}

void TSrcEditPrint::SetLines(const TStrings& value)
{
    const TTabExpander expand = SelectTabExpander(TabWidth);
    FLines.BeginUpdate();
    FLines.Clear();
    for (int i = 0; i < value.Count(); ++i) {
        std::string line = expand(value.Get(i), TabWidth);
        // Tabs left by the expander become single spaces, so each printed character is one cell on
        // the grid.
        std::replace(line.begin(), line.end(), '\t', ' ');
        FLines.Add(line);
    }
    FLines.EndUpdate();
    FRangesScanned = false;
    FPagesReady = false;
}

void TSrcEditPrint::SetFont(const TFont& value)
{
    FFont.Assign(value);
    FPagesReady = false;
}

void TSrcEditPrint::SetHighlighter(TSrcCustomHighlighter* value)
{
    // The free-notification pairing lets Notification clear FHighlighter when that component is
    // removed.
    if (FHighlighter)
        RemoveFreeNotification(FHighlighter);
    FHighlighter = value;
    if (FHighlighter)
        FreeNotification(FHighlighter);
    FRangesScanned = false;
    FPagesReady = false;
}

void TSrcEditPrint::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FHighlighter) {
        FHighlighter = nullptr;
        FRangesScanned = false;
        FPagesReady = false;
    }
}

void TSrcEditPrint::TakeEditorSettings(const TCustomSrcEdit& editor)
{
    SetHighlighter(editor.Highlighter());
    SetFont(editor.Font());
    // TabWidth is set before SetLines because SetLines expands tabs with it.
    TabWidth = editor.TabWidth();
    SetLines(editor.Lines());
    FSelectionAvailable = editor.HasSelection();
    FSelectionStart = editor.GetSelectionStart();
    FSelectionEnd = editor.GetSelectionEnd();
    FSelectionMode = editor.ActiveSelectionMode();
    // why: the ends are byte positions in the editor's lines, while the printed lines have their
    // tabs expanded; the editor shows the selection in display columns, and so it is cut here.
    const auto columnOf = [&](TBufferCoord p) {
        const TStrings& lines = editor.Lines();
        const int index = p.LineNumber - 1;
        const std::string line = index >= 0 && index < lines.Count() ? lines.Get(index) : std::string();
        return CharIndexToColumn(p.CharIndex, editor.TabWidth(), line);
    };
    FSelectionStartColumn = columnOf(FSelectionStart);
    FSelectionEndColumn = columnOf(FSelectionEnd);
    // A column selection dragged leftward gives the end column less than the start. Only the
    // columns are swapped, so PrintedText gets a non-empty [from, to).
    if (FSelectionMode == TSrcSelectionMode::smColumn && FSelectionEndColumn < FSelectionStartColumn)
        std::swap(FSelectionStartColumn, FSelectionEndColumn);
}

bool TSrcEditPrint::PreparePages(TCanvas& canvas)
{
    FCanvas = &canvas;
    FGeometry.RefreshPrinterGeometry();
    MeasureAndPaginate();
    // The result tells callers whether pages will be printed with token colours and styles.
    return FUseHighlighting;
}

void TSrcEditPrint::MeasureAndPaginate()
{
    FBaseFontColor = FFont.Color();
    const int ppi = FGeometry.DotsPerInchY();
    // why: fonts are measured and drawn in printer pixels, on the printer and in the preview.
    FHeader.SetItemsPixelsPerInch(ppi);
    FFooter.SetItemsPixelsPerInch(ppi);
    const int size = FFont.Size();
    FFont.SetPixelsPerInch(ppi);
    // The size is read before the change of pixels per inch and set again after it, so the point
    // size is kept on the printer's pixel scale.
    FFont.SetSize(size);
    FCanvas->Font().Assign(FFont);

    // One cell width and line pitch, taken from the font with all four styles on, serve every
    // style on the grid. The max(1) guards the divisions by FCellAdvance in PrintClipped.
    const TPrintFontMetrics metrics = PrintFontMetrics(StyledFont(FFont, {fsBold, fsItalic, fsUnderline, fsStrikeOut}));
    FCellAdvance = std::max(1, metrics.AveCharWidth);
    FLinePitch = std::max(1, metrics.Height + metrics.ExternalLeading);
    // Cached grid fonts hold the old font and cell width, so they are dropped and rebuilt on
    // demand.
    for (auto& font : FGridFonts)
        font.reset();
    FGridDevice = nullptr;
    FNumberFont = StyledFont(FFont, {});
    FNumberMetrics = std::make_unique<QFontMetrics>(FNumberFont);
    FNumberAscent = FNumberMetrics->ascent();

    // why: numbers are printed from 1, so the last line prints count + LineOffset; room for
    // one less would cut "10: " on a ten-line page.
    FMargins.LayoutPage(*FCanvas, 1, FGeometry, LineNumbers, LineNumbersInMargin, FLines.Count() + LineOffset);
    Paginate();
    FHeader.PrepareForJob(*FCanvas, TotalPages(), &FMargins, Title);
    FFooter.PrepareForJob(*FCanvas, TotalPages(), &FMargins, Title);
    // With no lines FRanges stays empty, so highlighting is switched off rather than indexing it.
    FUseHighlighting = Highlight && FHighlighter && FLines.Count() > 0;
}

void TSrcEditPrint::ScanHighlighterRanges()
{
    if (FRangesScanned || !FHighlighter || FLines.Count() == 0)
        return;
    FRanges.assign(static_cast<size_t>(FLines.Count()), 0);
    FHighlighter->ClearRange();
    // FRanges[i] is the state at the start of line i, taken after line i-1 is scanned to its end.
    // A line that opens ''' makes the next entry 3 under the Python highlighter.
    FRanges[0] = FHighlighter->CurrentRange();
    for (int i = 1; i < FLines.Count(); ++i) {
        const std::string line = FLines.Get(i - 1);
        FHighlighter->StartLine(line, i - 1);
        FHighlighter->SkipToLineEnd();
        FRanges[static_cast<size_t>(i)] = FHighlighter->CurrentRange();
    }
    FRangesScanned = true;
}

void TSrcEditPrint::Paginate()
{
    ScanHighlighterRanges();
    FPageStarts.clear();
    const int areaWidth = FMargins.PixRight - FMargins.PixLeft;
    const QFontMetrics metrics(FFont.ToQFont());
    const auto widthOf = [&](int n) { return metrics.horizontalAdvance(QString(n, QLatin1Char('W'))); };
    // The estimate is adjusted to the largest count of 'W's strictly narrower than the area. With
    // a 1000-pixel area and 90-pixel 'W's, 11 stays, because 12 would take 1080.
    int columns = std::max(0, areaWidth / std::max(1, metrics.horizontalAdvance(QLatin1Char('W'))));
    while (widthOf(columns + 1) < areaWidth)
        ++columns;
    while (columns > 0 && widthOf(columns) >= areaWidth)
        --columns;
    FTextAreaColumns = std::max(1, columns);
    FTextAreaWidth = widthOf(FTextAreaColumns);

    FPageStarts.push_back(0);
    int y = FMargins.PixTop;
    int first = 0;
    int last = FLines.Count() - 1;
    if (SelectedOnly) {
        first = FSelectionStart.LineNumber - 1;
        last = std::min(last, FSelectionEnd.LineNumber - 1);
        // With a selection, page 1 starts at its first line, and lines before it are never
        // measured.
        FPageStarts[0] = std::max(0, first);
    }
    for (int i = std::max(0, first); i <= last; ++i) {
        // A line's height is its own row plus one row per wrap position, matching what PrintLine
        // draws.
        const int height = (1 + WrapRows(PrintedText(i))) * FLinePitch;
        // why: a wrapped line stays on one page, and goes to the next one whole rather than
        // running past the lower margin.
        if (y + height > FMargins.PixBottom && y > FMargins.PixTop) {
            y = FMargins.PixTop;
            FPageStarts.push_back(i);
        }
        y += height;
    }
    FPagesReady = true;
}

bool TSrcEditPrint::InSelectedLines(int index) const
{
    // LineNumber is counted from 1 and index from 0. Both ends of the selection are included.
    return index >= FSelectionStart.LineNumber - 1 && index <= FSelectionEnd.LineNumber - 1;
}

std::string TSrcEditPrint::PrintedText(int index) const
{
    std::string text = FLines.Get(index);
    if (!SelectedOnly || FSelectionMode == TSrcSelectionMode::smLine)
        return text;
    const bool column = FSelectionMode == TSrcSelectionMode::smColumn;
    // In stream mode only the first and last selected lines are cut, and the lines between print
    // whole. Column mode cuts every line to the same columns.
    const int from = column || index == FSelectionStart.LineNumber - 1 ? FSelectionStartColumn : 1;
    const int to = column || index == FSelectionEnd.LineNumber - 1 ? FSelectionEndColumn : INT_MAX;
    // The characters that touch display columns [from, to), as the editor paints them selected.
    size_t begin = text.size();
    size_t end = text.size();
    int col = 1;
    for (size_t i = 0; i < text.size(); i += static_cast<size_t>(TextChars::CharLength(text, i))) {
        const int next = col + TextChars::CharColumns(text, i);
        // A wide character that straddles `from` is included, since its end passes `from`. For
        // "abcdef" with [3, 5) the result is "cd".
        if (begin == text.size() && next > from)
            begin = i;
        if (col >= to) {
            end = i;
            break;
        }
        col = next;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string();
}

bool TSrcEditPrint::TooWide(std::string_view text) const
{
    // Widening to long long keeps a long line times the cell width from overflowing int.
    return static_cast<long long>(CharCount(text)) * FCellAdvance > FTextAreaWidth;
}

std::vector<int> TSrcEditPrint::WrapPositions(std::string_view text) const
{
    std::vector<int> positions;
    if (FindWrapPositions(text, FirstBreakSet, FTextAreaColumns, positions))
        return positions;
    positions.clear();
    if (FindWrapPositions(text, SecondBreakSet, FTextAreaColumns, positions))
        return positions;
    positions.clear();
    const std::vector<int> starts = CharStarts(text);
    const int length = static_cast<int>(starts.size()) - 1;
    // In the last resort the text is cut every FTextAreaColumns characters. A 25-character text
    // with 10 columns is cut at characters 10 and 20.
    for (int p = FTextAreaColumns; length - p > 0; p += FTextAreaColumns)
        positions.push_back(starts[static_cast<size_t>(p)]);
    return positions;
}

int TSrcEditPrint::WrapRows(std::string_view text) const
{
    // With wrapping off, or a line that fits, the line takes one row, and the rest is clipped by
    // PrintClipped.
    if (!Wrap || !TooWide(text))
        return 0;
    return static_cast<int>(WrapPositions(text).size());
}

void TSrcEditPrint::ReportStatus(TSrcPrintStatus status, int pageNumber, bool& abort)
{
    // The flag is reset on each report, so the handler decides afresh. Only during a print run
    // does an abort also cancel the printer job.
    abort = false;
    if (OnPrintStatus)
        OnPrintStatus(this, status, pageNumber, abort);
    if (abort) {
        FAbortRequested = true;
        if (FPrintRunActive && FPrinter)
            FPrinter->abort();
    }
}

void TSrcEditPrint::ReportLine(int lineNumber, int pageNumber)
{
    if (OnPrintLine)
        OnPrintLine(this, lineNumber, pageNumber);
}

void TSrcEditPrint::RenderPage(TCanvas& canvas, int pageNumber)
{
    // Rendering for a preview is not a print run, so an abort from the handler cannot touch the
    // printer. Page starts and metrics from the last PreparePages are used as they stand.
    FAbortRequested = false;
    FPrintRunActive = false;
    FCanvas = &canvas;
    PrintPageContent(pageNumber);
}

void TSrcEditPrint::PrintPageContent(int pageNumber)
{
    bool abort = false;
    ReportStatus(psNewPage, pageNumber, abort);
    // The status is reported before the page range check, so the handler sees even a page number
    // that is out of range.
    if (abort || pageNumber < 1 || pageNumber > TotalPages())
        return;
    // why: the page is laid out before its text area is filled; filling the layout of the page
    // before would paint the wrong side when mirrored margins swap left and right.
    FMargins.LayoutPage(*FCanvas, pageNumber, FGeometry, LineNumbers, LineNumbersInMargin,
                        FLines.Count() + LineOffset);
    QPainter& painter = *FCanvas->Handle();
    painter.fillRect(QRect(FMargins.PixLeft, FMargins.PixTop, FMargins.PixRight - FMargins.PixLeft,
                           FMargins.PixBottom - FMargins.PixTop),
                     ToQColor(Color));
    FHeader.PrintHeaderFooter(*FCanvas, pageNumber + PageOffset);
    FPenY = FMargins.PixTop;
    const int first = FPageStarts[static_cast<size_t>(pageNumber - 1)];
    // A page ends one line before the next page's start, and the last page runs to the last line.
    // With SelectedOnly, lines after the selection are skipped below.
    const int last = pageNumber < TotalPages() ? FPageStarts[static_cast<size_t>(pageNumber)] - 1 : FLines.Count() - 1;
    if (LineNumbers)
        FillNumberBackgrounds(first, last);
    for (int i = first; i <= last; ++i) {
        FCurrentLine = i + 1;
        if (SelectedOnly && !InSelectedLines(i))
            continue;
        if (LineNumbers)
            PrintLineNumber(FNumberWidths[static_cast<size_t>(i - first)]);
        PrintLine(PrintedText(i));
        ReportLine(i + 1, pageNumber);
    }
    FFooter.PrintHeaderFooter(*FCanvas, pageNumber + PageOffset);
}

void TSrcEditPrint::FillNumberBackgrounds(int first, int last)
{
    QPainter& painter = *FCanvas->Handle();
    const QColor color = ToQColor(Color);
    // Numbers are right-aligned against the text area's left edge. Cells stacked directly on each
    // other with the same left edge merge into one filled rectangle. Y advances as in
    // PrintPageContent, wrap rows included.
    FNumberWidths.assign(static_cast<size_t>(std::max(0, last - first + 1)), 0);
    QRect pending;
    int y = FMargins.PixTop;
    for (int i = first; i <= last; ++i) {
        if (SelectedOnly && !InSelectedLines(i))
            continue;
        const int width = FNumberMetrics->horizontalAdvance(NumberText(i + 1));
        FNumberWidths[static_cast<size_t>(i - first)] = width;
        const QRect cell(FMargins.PixLeft - width, y, width, FLinePitch);
        // QRect's bottom is top + height - 1, so +1 means touching. A wrapped line leaves a gap,
        // so the next cell starts a new rectangle.
        if (!pending.isEmpty() && pending.left() == cell.left() && pending.bottom() + 1 == cell.top()) {
            pending.setBottom(cell.bottom());
        } else {
            if (!pending.isEmpty())
                painter.fillRect(pending, color);
            pending = cell;
        }
        y += (1 + WrapRows(PrintedText(i))) * FLinePitch;
    }
    if (!pending.isEmpty())
        painter.fillRect(pending, color);
}

QString TSrcEditPrint::NumberText(int lineNumber) const
{
    return QString::number(lineNumber + LineOffset) + QStringLiteral(": ");
}

void TSrcEditPrint::PrintLine(const std::string& text)
{
    // Wrap rows advance FPenY inside PrintLineText; this step adds the row of the line itself.
    PrintLineText(text, Wrap && TooWide(text) ? WrapPositions(text) : std::vector<int>());
    FPenY += FLinePitch;
}

void TSrcEditPrint::PrintLineNumber(int width)
{
    QPainter& painter = *FCanvas->Handle();
    painter.setFont(FNumberFont);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(FMargins.PixLeft - width, FPenY + FNumberAscent), NumberText(FCurrentLine));
}

const TGridFont& TSrcEditPrint::GridFont(TFontStyles style)
{
    const QPaintDevice* device = FCanvas->Handle()->device();
    // A grid font is built for a paint device, so a canvas on another device empties the cache.
    if (device != FGridDevice) {
        for (auto& made : FGridFonts)
            made.reset();
        FGridDevice = device;
    }
    // The cache has 16 slots, indexed by the style's low four bits.
    std::unique_ptr<TGridFont>& font = FGridFonts[static_cast<size_t>(style.Bits() & 15)];
    if (!font)
        font = std::make_unique<TGridFont>(MakeGridFont(StyledFont(FFont, style), FCellAdvance, device));
    return *font;
}

void TSrcEditPrint::PrintClipped(int x, int y, std::string_view text, TColor textColor, TColor backColor,
                                 TFontStyles style)
{
    // why: characters are dropped at the text area's right edge, not where the piece alone grows
    // wider than the area: a token starting near the edge would otherwise print into the margin.
    const int room = std::max(0, (FMargins.PixLeft + FTextAreaWidth - x) / FCellAdvance);
    if (CharCount(text) > room) {
        const std::vector<int> starts = CharStarts(text);
        text = text.substr(0, static_cast<size_t>(starts[static_cast<size_t>(room)]));
    }
    // The page colour has already been filled by PrintPageContent, so a matching background is
    // passed as clNone.
    DrawGridText(*FCanvas->Handle(), GridFont(style), textColor, backColor == Color ? clNone : backColor, x, y,
                 FLinePitch, text);
}

void TSrcEditPrint::PrintLineText(const std::string& text, const std::vector<int>& positions)
{
    const int left = FMargins.PixLeft;
    const size_t count = positions.size();
    if (!FUseHighlighting) {
        // Without highlighting, each byte range between break positions is printed on its own row,
        // each one below the last.
        size_t start = 0;
        for (size_t k = 0; k <= count; ++k) {
            const size_t end = k < count ? static_cast<size_t>(positions[k]) : text.size();
            if (k > 0)
                FPenY += FLinePitch;
            PrintClipped(left, FPenY, std::string_view(text).substr(start, end - start), FBaseFontColor, Color,
                         FFont.Style());
            start = end;
        }
        return;
    }
    const std::string_view line(text);
    const auto columnOf = [&](int from, int to) { return CharCount(line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))); };
    // The stored start state lets a line inside a multi-line string tokenize correctly without the
    // lines before it. at() throws if the index is outside the scanned lines.
    FHighlighter->RestoreRange(FRanges.at(static_cast<size_t>(FCurrentLine - 1)));
    FHighlighter->StartLine(line, FCurrentLine);
    int lineStart = 0;
    size_t k = 0;
    while (!FHighlighter->AtLineEnd()) {
        const std::string token = FHighlighter->TokenText();
        const int col = FHighlighter->TokenStart();
        const int end = col + static_cast<int>(token.size());
        TSrcHighlighterAttributes* attr = FHighlighter->TokenAttri();
        TColor fg = FBaseFontColor;
        TColor bg = Color;
        TFontStyles style = FFont.Style();
        if (attr) {
            style = attr->Style();
            if (Colors) {
                fg = attr->Foreground() == clNone ? FFont.Color() : attr->Foreground();
                bg = attr->Background() == clNone ? Color : attr->Background();
            }
        }
        // A token that starts at or after the next break moves to a new row, and offsets are then
        // counted from it.
        if (k < count && col >= positions[k]) {
            ++k;
            lineStart = col;
            FPenY += FLinePitch;
        }
        int p = col;
        // Offsets are counted in characters from the row's start, so x stays on the cell grid.
        int offset = columnOf(lineStart, col);
        // The token may hold several break positions; each starts a new output line.
        while (k < count && positions[k] > p && positions[k] < end) {
            DrawPiece(left + offset * FCellAdvance, FPenY, line.substr(static_cast<size_t>(p), static_cast<size_t>(positions[k] - p)), fg, bg, style);
            p = positions[k];
            ++k;
            FPenY += FLinePitch;
            offset = 0;
            lineStart = p;
        }
        DrawPiece(left + offset * FCellAdvance, FPenY, line.substr(static_cast<size_t>(p), static_cast<size_t>(end - p)), fg, bg, style);
        FHighlighter->AdvanceToken();
    }
    // The last merged piece of the line is still pending and is drawn here.
    FlushPiece();
}

void TSrcEditPrint::DrawPiece(int x, int y, std::string_view text, TColor textColor, TColor backColor,
                              TFontStyles style)
{
    TPiece& piece = FPiece;
    const bool blank = IsBlank(text);
    // Only pieces on the same row that follow without a gap and share a background are merged.
    if (piece.Active && piece.Y == y && piece.X + piece.Chars * FCellAdvance == x && piece.BackColor == backColor) {
        // why: blanks leave no ink, so in styles that draw no lines they look alike in any
        // colour and style, and join the piece before or after them.
        const bool inkless = !DrawsLines(style) && !DrawsLines(piece.Style);
        const bool sameLook = piece.TextColor == textColor && piece.Style == style;
        if (sameLook || (blank && inkless) || (piece.Blank && inkless)) {
            // A blank piece has no visible look of its own, so it takes the look of the ink that
            // joins it.
            if (!sameLook && piece.Blank) {
                piece.TextColor = textColor;
                piece.Style = style;
            }
            piece.Text += text;
            piece.Chars += CharCount(text);
            piece.Blank = piece.Blank && blank;
            return;
        }
    }
    FlushPiece();
    // The new piece is stored as pending and drawn later by FlushPiece.
    piece = {x, y, CharCount(text), std::string(text), textColor, backColor, style, true, blank};
}

void TSrcEditPrint::FlushPiece()
{
    if (!FPiece.Active)
        return;
    FPiece.Active = false;
    PrintClipped(FPiece.X, FPiece.Y, FPiece.Text, FPiece.TextColor, FPiece.BackColor, FPiece.Style);
}

void TSrcEditPrint::PrintPageRange(int fromPage, int toPage)
{
    // A selection-only job with no selection prints nothing and starts no job.
    if (SelectedOnly && !FSelectionAvailable)
        return;
    FPrinter->setDocName(QStr(DocTitle.empty() ? Title : DocTitle));
    FPrintRunActive = true;
    FAbortRequested = false;
    QPainter painter;
    if (!painter.begin(FPrinter)) {
        FPrintRunActive = false;
        throw ESrcEditError("The printer could not start the print job");
    }
    TCanvas canvas(&painter);
    // The destructor ends the painter and clears the run state on every exit path, including the
    // early returns and exceptions below.
    struct TRunEnd {
        TSrcEditPrint& Print;
        QPainter& Painter;
        ~TRunEnd()
        {
            if (Painter.isActive())
                Painter.end();
            Print.FPrintRunActive = false;
            Print.FCanvas = nullptr;
        }
    } runEnd{*this, painter};
    bool abort = false;
    ReportStatus(psBegin, fromPage, abort);
    // An abort requested at psBegin stops the job before any page is prepared.
    if (FAbortRequested)
        return;
    PreparePages(canvas);
    // A negative toPage means the last page, and fromPage is raised to at least 1.
    const int last = toPage < 0 ? TotalPages() : std::min(toPage, TotalPages());
    for (int copy = 1; copy <= Copies && !FAbortRequested; ++copy)
        for (int page = std::max(1, fromPage); page <= last && !FAbortRequested; ++page) {
            PrintPageContent(page);
            // A new sheet is started only between pages or copies, never after the last one.
            if (!FAbortRequested && (page < last || copy < Copies))
                FPrinter->newPage();
        }
    if (!FAbortRequested)
        ReportStatus(psEnd, last, abort);
}

int TSrcEditPrint::CountPages()
{
    if (FPagesReady)
        return TotalPages();
    TCanvas measure;
    TCanvas* previous = FCanvas;
    // The layout runs on a measuring canvas, and the canvas in use before is restored afterwards.
    PreparePages(measure);
    FCanvas = previous;
    return TotalPages();
}
