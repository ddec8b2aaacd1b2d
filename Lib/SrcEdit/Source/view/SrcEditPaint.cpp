// Editor painting: the gutter, the text rows token by token with selection, active-line and
// special-line colours, visible special characters and the right edge, the drawn caret, the
// paint hooks and the invalidation of rows.

#include "SrcEdit/Source/view/SrcEdit.h"

#include "SrcEdit/Source/view/SrcEditScopes.h"
#include "SrcEdit/Source/highlighters/SrcEditContrast.h"

#include "Platform/graphics/PainterState.h"
#include "Platform/text/TextChars.h"

#include <QPainter>
#include <algorithm>
#include <climits>

namespace {

// Paints the editor's client area on request. Paint clips the dirty rectangle and turns it into
// display rows and columns, then has DrawGutter and DrawTextLines paint the two parts, fires the
// paint hooks and inverts the caret last. TRowPainter paints the text line by line. For each row
// it clips highlighter tokens (or the plain expanded text) to the visible columns, merges
// neighbours that fit into one buffer, and flushes that buffer as spans split at the selection
// bounds before filling the rest of the row. A long line is split into a highlighted head and a
// tail that is expanded only for the row showing it. The invalidation methods turn line ranges
// into pixel rectangles and either queue them with the widget, growing FPendingPaint for
// UpdateNow, or collect them in FInvalidateRect while sfLinesChanging is set.
constexpr int Unbounded = INT_MAX / 2;
constexpr std::string_view MiddleDot = "\xC2\xB7";  // U+00B7, a visible blank
constexpr std::string_view Guillemet = "\xC2\xBB";  // U+00BB, a visible tab
constexpr std::string_view Pilcrow = "\xC2\xB6";    // U+00B6, a visible line end

// The display column at which each byte's character starts, in a tab-expanded line (where a
// tab character takes one column and a wide character two).
class TLineColumns {
public:
    // For all-ASCII text no table is kept, since a byte's column is its index plus one. Otherwise
    // every byte of a multi-byte character gets the column where that character starts, and one
    // extra entry holds the column after the last character. Example: "aé" with a one-column
    // two-byte é gives [1, 2, 2, 3].
    explicit TLineColumns(std::string_view text) : FText(text)
    {
        FAscii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (FAscii)
            return;
        FColumns.resize(text.size() + 1);
        int column = 1;
        for (size_t i = 0; i < text.size();) {
            const auto len = static_cast<size_t>(TextChars::CharLength(text, i));
            for (size_t b = i; b < i + len; ++b)
                FColumns[b] = column;
            column += TextChars::CharColumns(text, i);
            i += len;
        }
        FColumns[text.size()] = column;
    }

    // A byte index past the end is clamped, so a token ending exactly at the text size maps to the
    // column after the line's last character.
    int ColumnOf(size_t byte) const
    {
        byte = std::min(byte, FText.size());
        return FAscii ? static_cast<int>(byte) + 1 : FColumns[byte];
    }
    int EndColumn() const { return ColumnOf(FText.size()); }

private:
    std::string_view FText;
    bool FAscii = true;
    std::vector<int> FColumns;
};

// The characters of `text` (which starts at column `startColumn`) that touch columns
// [from, to); `sliceStart` receives the column of the first of them.
std::string_view SliceColumns(std::string_view text, int startColumn, int from, int to, int& sliceStart)
{
    sliceStart = startColumn;
    size_t begin = text.size();
    size_t end = text.size();
    int column = startColumn;
    bool started = false;
    for (size_t i = 0; i < text.size();) {
        const auto len = static_cast<size_t>(TextChars::CharLength(text, i));
        const int width = TextChars::CharColumns(text, i);
        // A character opens the slice as soon as its right edge passes `from`. A two-column
        // character covering columns 2 and 3 with `from` = 3 is therefore included whole, and
        // sliceStart becomes 2, not 3.
        if (!started && column + width > from) {
            started = true;
            begin = i;
            sliceStart = column;
        }
        // The slice stops before the first character starting at or after `to`. A wide character
        // that starts just before `to` stays in whole.
        if (column >= to) {
            end = i;
            break;
        }
        column += width;
        i += len;
    }
    // When no character reaches `from`, an empty view is returned rather than a view at the text's
    // end.
    if (!started)
        return {};
    return text.substr(begin, end - begin);
}

// The tab-expanded characters of `raw` from byte `start` (at display column `startColumn`) on that
// touch columns [from, to), as the line's expansion has them; `sliceStart` receives the column
// of the first of them. Costs the bytes up to `to`, skipping plain ASCII 16 bytes at a time.
std::string ExpandedSlice(std::string_view raw, size_t start, int startColumn, int tabWidth, int from, int to,
                          int& sliceStart)
{
    const int width = std::max(tabWidth, 1);
    // Counts the columns a tab takes from its 1-based column to the next stop. With width 4, a tab
    // at column 3 takes 4 - (2 % 4) = 2 columns, covering 3 and 4.
    auto tabColumns = [&](int column) { return width - (column - 1) % width; };
    size_t i = start;
    int column = startColumn;
    while (i < raw.size() && column < from) {
        if (const auto plain = static_cast<int>(PlainAsciiRun(raw, i)); plain > 0) {
            // Plain ASCII bytes are one column each, so column and byte advance together. The skip
            // stops exactly at `from` even when the run goes further.
            const int skip = std::min(plain, from - column);
            column += skip;
            i += static_cast<size_t>(skip);
            continue;
        }
        const int columns = raw[i] == '\t' ? tabColumns(column) : TextChars::CharColumns(raw, i);
        // A tab or wide character that straddles `from` ends the skip, so it is emitted whole and
        // sliceStart falls before `from`.
        if (column + columns > from)
            break;
        column += columns;
        i += raw[i] == '\t' ? 1 : static_cast<size_t>(TextChars::CharLength(raw, i));
    }
    sliceStart = column;
    std::string out;
    // A tab is emitted as one tab byte per column it covers. This matches the expanded-line
    // convention that TLineColumns and TextColumns count, where each tab byte is one column.
    while (i < raw.size() && column < to) {
        if (raw[i] == '\t') {
            const int columns = tabColumns(column);
            // why: a width of 1 or less expands a tab to a blank, as the line's expander does.
            out.append(static_cast<size_t>(columns), width > 1 ? '\t' : ' ');
            column += columns;
            ++i;
            continue;
        }
        const auto len = static_cast<size_t>(TextChars::CharLength(raw, i));
        column += TextChars::CharColumns(raw, i);
        out.append(raw.substr(i, len));
        i += len;
    }
    return out;
}

} // namespace

// Paints the text rows of one paint request.
class TRowPainter {
public:
    TRowPainter(TCustomSrcEdit& editor, TCanvas& canvas, const TRect& area, int firstCol, int lastCol)
        : E(editor), C(canvas), Area(area), FirstCol(firstCol), LastCol(lastCol)
    {
        // Pixel x of the right-edge line, for example 80 * 8 + 30 = 670 with FRightEdge 80,
        // FCharWidth 8 and FTextOffset 30. The edge is drawn only when it is set and that x lies
        // inside the painted area.
        EdgeX = E.FRightEdge * E.FCharWidth + E.FTextOffset;
        Edge = E.FRightEdge > 0 && EdgeX >= Area.Left && EdgeX <= Area.Right;
    }

    bool EdgeActive() const { return Edge; }
    int EdgeXPosition() const { return EdgeX; }

    // Lines are clamped to LineCount, so rows past the text paint nothing here. The selection is
    // computed once for the whole request. BeginDrawing and EndDrawing stay paired even when a
    // line throws.
    void PaintRows(int firstRow, int lastRow)
    {
        const int firstLine = E.RowToLine(firstRow);
        const int lastLine = std::min(E.RowToLine(lastRow), E.LineCount());
        ComputeSelection(firstLine, lastLine);
        E.FTextDrawer->SetStyle(E.FFont.Style());
        E.FTextDrawer->BeginDrawing(C);
        try {
            for (int line = firstLine; line <= lastLine; ++line)
                PaintLine(line, firstRow, lastRow);
        } catch (...) {
            E.FTextDrawer->EndDrawing();
            throw;
        }
        E.FTextDrawer->EndDrawing();
    }

private:
    // A run of adjacent characters that will be drawn with one colour pair and style. It covers
    // line columns [StartCol, EndCol); Active false means nothing is buffered.
    struct TBuffer {
        std::string Text;
        int StartCol = 0;
        int EndCol = 0; // exclusive
        TColor Fg = clNone;
        TColor Bg = clNone;
        TFontStyles Style;
        bool Active = false;
    };

    void ComputeSelection(int firstLine, int lastLine)
    {
        // The selection is hidden when it is empty, or when HideSelection is on and the editor
        // lacks focus.
        SelVisible = !(E.FHideSelection && !E.Focused()) && E.FBlockBegin != E.FBlockEnd;
        if (!SelVisible)
            return;
        const TBufferCoord s = E.GetSelectionStart();
        const TBufferCoord e = E.GetSelectionEnd();
        // Visible only if the selected lines overlap the painted lines.
        SelVisible = e.LineNumber >= firstLine && s.LineNumber <= lastLine;
        SelS = E.BufferToDisplayPoint(s);
        SelE = E.BufferToDisplayPoint(e);
        SelMode = E.FActiveSelectionMode;
        // In column mode the two display columns are swapped so that SelS holds the left edge
        // whichever way the block was dragged. The rows keep the order of GetSelectionStart and
        // GetSelectionEnd.
        if (SelMode == TSrcSelectionMode::smColumn && SelE.DisplayColumn < SelS.DisplayColumn)
            std::swap(SelS.DisplayColumn, SelE.DisplayColumn);
    }

    void PaintLine(int line, int firstRow, int lastRow)
    {
        // Sets the per-line state that every PaintRow call for this line reads.
        Line = line;
        Raw = E.FLines->LineView(line - 1);
        // invariant: only the head of a line is expanded, measured and highlighted; the rest of a
        // longer line is expanded row by row where it is shown.
        if (Raw.size() <= HighlightedLineLimit) {
            // A short line is expanded and mapped to columns up front, because all its rows may
            // need it.
            Expanded = E.FLines->ExpandedLine(line - 1);
            HeadBytes = Raw.size();
            Columns = std::make_unique<TLineColumns>(Expanded);
            HeadEndCol = Columns->EndColumn();
        } else {
            // The head is the first HighlightedLineLimit bytes, moved back to a character start,
            // and only when a highlighter is on. Otherwise the head is empty and the whole line is
            // painted as tail.
            HeadBytes = E.FHighlighter && E.FHighlighter->Enabled()
                            ? TextChars::CharStart(Raw, HighlightedLineLimit)
                            : 0;
            // why: the head of a long line is expanded only for a row that shows it; its end
            // column is counted from the line store's nearest column mark.
            Expanded.clear();
            Columns.reset();
            const int tabWidth = E.FLines->TabWidth();
            const TSrcEditStringList::TColumnMark mark = E.FLines->ColumnMarkAtByte(line - 1, HeadBytes);
            // The column after the head is counted from the nearest mark rather than from the
            // start of the line.
            HeadEndCol = CharIndexToColumn(static_cast<int>(HeadBytes) + 1, tabWidth, Raw, mark.Byte, mark.Columns);
        }
        // why: the length of a long line is counted only where a line-end mark may be shown.
        EndCol = HeadBytes < Raw.size() && E.FShowSpecialChars ? E.FLines->ExpandedLineLength(line - 1) + 1
                                                                : HeadEndCol;
        // FireSpecialLineColors may rewrite LineFg and LineBg. When it returns false they are
        // reset, so any change a handler made is dropped.
        LineFg = E.FFont.Color();
        LineBg = E.EditorBackground(line);
        Special = E.FireSpecialLineColors(line, LineFg, LineBg);
        if (!Special) {
            LineFg = E.FFont.Color();
            LineBg = E.EditorBackground(line);
        }
        // On a special line the selection swaps the line's two colours instead of using the
        // selection colours.
        SelFg = Special ? LineBg : E.FSelectedColor->Foreground();
        SelBg = Special ? LineFg : E.FSelectedColor->Background();
        const int lineFirstRow = E.LineToRow(line);
        // With word wrap a line runs up to the row before the next line's first row. Without it,
        // each line is one row.
        const int lineLastRow = E.FWordWrapPlugin && line < E.LineCount() ? E.LineToRow(line + 1) - 1 : lineFirstRow;
        // The last line's rows run to DisplayRowCount, since no next line marks their end.
        const int lastOfLine = E.FWordWrapPlugin && line == E.LineCount() ? E.DisplayRowCount() : lineLastRow;
        // Only rows inside the request are painted. Only the line's final row is flagged, and that
        // flag alone leaves its text end unbounded.
        for (int row = std::max(lineFirstRow, firstRow); row <= std::min(lastOfLine, lastRow); ++row)
            PaintRow(row, row == lastOfLine);
    }

    void PaintRow(int row, bool lastRowOfLine)
    {
        RowY = (row - E.FFirstVisibleRow) * E.FLineHeight;
        ColOffset = 0;
        int textEnd = Unbounded;
        if (E.FWordWrapPlugin) {
            // ColOffset is the line column where this wrapped row starts, minus one. Every column
            // on the row is kept in line columns, and X() subtracts the offset back out.
            ColOffset = E.FWordWrapPlugin->RowToLinePos(1, row).Column - 1;
            if (!lastRowOfLine)
                textEnd = ColOffset + E.FWordWrapPlugin->RowLength(row) + 1;
        }
        RowFirstCol = FirstCol + ColOffset;
        RowLastCol = LastCol + ColOffset;
        // VisEnd is exclusive: the first line column not painted on this row.
        VisEnd = std::min(RowLastCol + 1, textEnd);
        ComputeRowSelection(row);
        Buf = {};
        TSrcCustomHighlighter* hl = E.FHighlighter;
        const TSrcHighlighterAttributes* lastAttr = nullptr;
        const bool highlighted = hl && hl->Enabled();
        // why: the head of a long line is not worth scanning while the row shows only its tail.
        if (highlighted && (HeadBytes == Raw.size() || RowFirstCol < HeadEndCol)) {
            ExpandHead();
            if (Line == 1)
                hl->ClearRange();
            else
                hl->RestoreRange(static_cast<TSrcRange>(E.FLines->LineRange(Line - 2)));
            hl->StartLine(Expanded, Line - 1);
            while (!hl->AtLineEnd()) {
                const auto start = static_cast<size_t>(hl->TokenStart());
                const std::string token = hl->TokenText();
                const int c0 = Columns->ColumnOf(start);
                const int c1 = Columns->ColumnOf(start + token.size());
                // Tokens past the visible end stop the scan. Tokens entirely left of the row are
                // skipped, but they still set lastAttr for the line-end mark.
                if (c0 >= VisEnd)
                    break;
                TSrcHighlighterAttributes* attr = hl->TokenAttri();
                lastAttr = attr;
                if (c1 > RowFirstCol)
                    AddClipped(token, c0, c1, attr);
                hl->AdvanceToken();
            }
        } else if (!highlighted) {
            // For a long line without highlighting the head is empty, so this adds nothing and the
            // tail branch below paints the whole row.
            ExpandHead();
            AddClipped(Expanded, 1, HeadEndCol, nullptr);
        }
        if (HeadBytes < Raw.size() && VisEnd > HeadEndCol) {
            // The tail carries no attribute, so a line-end mark after it takes the whitespace
            // colour.
            lastAttr = nullptr;
            int start = HeadEndCol;
            const int from = std::max(RowFirstCol, HeadEndCol);
            // why: the slice is found from the line store's nearest column mark, not from the head.
            TSrcEditStringList::TColumnMark mark = E.FLines->ColumnMarkAtColumns(Line - 1, from - 1);
            // A mark inside the head is replaced by the head's end, so the tail slice never starts
            // over bytes the head already painted.
            if (mark.Byte < HeadBytes)
                mark = {HeadBytes, HeadEndCol - 1};
            const std::string tail =
                ExpandedSlice(Raw, mark.Byte, mark.Columns + 1, E.FLines->TabWidth(), from, VisEnd, start);
            // The end is taken from the slice's own column count, with each expanded tab byte
            // counting as one column.
            AddClipped(tail, start, start + static_cast<int>(TextChars::TextColumns(tail)), nullptr);
        }
        if (E.FShowSpecialChars) {
            const int end = EndCol;
            // The line-end mark is added only when its column falls inside this row's visible
            // span.
            if (end >= RowFirstCol && end < VisEnd) {
                const TSrcHighlighterAttributes* attr = nullptr;
                if (hl && hl->Enabled()) {
                    const TSrcHighlighterAttributes* comment = hl->RoleAttri(arComment);
                    // The mark takes the comment colour when the last token painted was a comment,
                    // so it reads as part of that comment; otherwise it takes the whitespace
                    // colour.
                    attr = lastAttr && lastAttr == comment ? comment : hl->RoleAttri(arWhitespace);
                }
                AddToken(Pilcrow, end, end + 1, attr ? attr->Foreground() : LineFg, attr ? attr->Background() : clNone,
                         {});
            }
        }
        // The final flush also fills the row past its text. The edge line is drawn afterwards so
        // that it lies over both the text and the fill.
        Flush(true);
        if (Edge)
            FillPixels(EdgeX, EdgeX + 1, E.FRightEdgeColor);
    }

    void ExpandHead()
    {
        // Runs at most once per line, because Columns survives across the rows of one line and is
        // reset by PaintLine.
        if (!Columns) {
            Expanded = SelectTabExpander(E.FLines->TabWidth())(Raw.substr(0, HeadBytes), E.FLines->TabWidth());
            Columns = std::make_unique<TLineColumns>(Expanded);
        }
    }

    // Sets the selected column span [SelL, SelR) for this row, clipped to the visible columns.
    void ComputeRowSelection(int row)
    {
        RowHasSel = false;
        RowWhole = false;
        SelToRight = false;
        if (!SelVisible || row < SelS.DisplayRow || row > SelE.DisplayRow)
            return;
        // Half of INT_MAX leaves room for ColOffset to be added without overflowing.
        int l = -Unbounded;
        int r = Unbounded;
        if (SelMode == TSrcSelectionMode::smColumn) {
            l = SelS.DisplayColumn + ColOffset;
            r = SelE.DisplayColumn + ColOffset;
        } else if (SelMode == TSrcSelectionMode::smNormal) {
            // In normal mode only the first and last selected rows are bounded; rows in between
            // are selected across their full width. Any other mode leaves both bounds open, so
            // whole rows are selected.
            if (row == SelS.DisplayRow)
                l = SelS.DisplayColumn + ColOffset;
            if (row == SelE.DisplayRow)
                r = SelE.DisplayColumn + ColOffset;
        }
        SelL = std::max(l, RowFirstCol);
        SelR = std::min(r, RowLastCol + 1);
        if (SelL >= SelR)
            return;
        RowHasSel = true;
        // SelToRight means the selection runs past the last visible column, so the fill after the
        // text is selected up to the area's edge.
        SelToRight = r > RowLastCol;
        RowWhole = l <= RowFirstCol && SelToRight;
    }

    void AddClipped(std::string_view text, int c0, int c1, const TSrcHighlighterAttributes* attr)
    {
        int start = c0;
        // The token is clipped to [RowFirstCol, VisEnd). A wide character at either edge is kept
        // whole, and its true start comes back in `start`.
        const std::string_view part = SliceColumns(text, c0, std::max(c0, RowFirstCol), std::min(c1, VisEnd), start);
        if (part.empty())
            return;
        const int end = start + static_cast<int>(TextChars::TextColumns(part));
        // Text without an attribute takes the line's foreground and the editor font style, and has
        // no background of its own.
        if (attr)
            AddToken(part, start, end, attr->Foreground(), attr->Background(), attr->Style());
        else
            AddToken(part, start, end, LineFg, clNone, E.FFont.Style());
    }

    // `bg` clNone: the token has no background of its own.
    void AddToken(std::string_view text, int start, int end, TColor fg, TColor bg, TFontStyles style)
    {
        if (fg == clNone)
            fg = E.FFont.Color();
        // On the caret line with an active-line colour set, the background is chosen per token,
        // not simply replaced.
        if (Line == E.FCaret.LineNumber && E.FActiveLineColor != clNone)
            bg = CaretLineBackground(fg, bg);
        else if (bg == clNone)
            bg = E.EditorBackground(Line);
        const bool blanks = SrcEditBlanksOnly(text);
        if (Buf.Active && Buf.EndCol == start) {
            // Different styles still merge when neither is underlined and the new text is only
            // blanks, since other styles leave blanks unchanged.
            const bool styleFits =
                Buf.Style == style || (!Buf.Style.Contains(fsUnderline) && !style.Contains(fsUnderline) && blanks);
            // Colours need not match when Flush will recolour everything anyway: on a special line
            // without eoSpecialLineDefaultFg, or when the whole row is selected. Blanks ignore the
            // foreground colour.
            const bool coloursFit = (Special && !E.FOptions.Contains(eoSpecialLineDefaultFg)) || RowWhole ||
                                    (Buf.Bg == bg && (Buf.Fg == fg || blanks));
            if (styleFits && coloursFit) {
                Buf.Text += text;
                Buf.EndCol = end;
                return;
            }
        }
        // A piece that cannot join the buffer first paints the buffer, then starts a new one.
        Flush(false);
        Buf.Text.assign(text);
        Buf.StartCol = start;
        Buf.EndCol = end;
        Buf.Fg = fg;
        Buf.Bg = bg;
        Buf.Style = style;
        Buf.Active = true;
    }

    // The active line's colour covers every token of the caret line, but for a token whose text
    // would be hard to read on it and reads better on the background it has on other lines.
    // why: white marker text on a white active line vanished.
    TColor CaretLineBackground(TColor fg, TColor bg) const
    {
        const TColor active = E.FActiveLineColor;
        const TColor elsewhere = bg == clNone ? E.EditorBackground(0) : bg; // line 0 is never the caret line
        // The active colour is kept when the text is legible on it, or when the background it has
        // elsewhere gives no better contrast.
        if (Legible(fg, active) || ContrastRatio(fg, elsewhere) <= ContrastRatio(fg, active))
            return active;
        return elsewhere;
    }

    // Converts a line column back to a column on this wrapped row before turning it into pixels.
    int X(int lineColumn) const { return E.ColumnToX(lineColumn - ColOffset); }

    void Flush(bool fill)
    {
        int paintedEnd = RowFirstCol;
        if (Buf.Active && !Buf.Text.empty()) {
            const int from = std::max(Buf.StartCol, RowFirstCol);
            const int to = std::min(Buf.EndCol, VisEnd);
            // On a special line every piece uses the line background. It keeps its own foreground
            // only with eoSpecialLineDefaultFg.
            if (!Special) {
                PieceFg = Buf.Fg;
                PieceBg = Buf.Bg;
            } else {
                PieceFg = E.FOptions.Contains(eoSpecialLineDefaultFg) ? Buf.Fg : LineFg;
                PieceBg = LineBg;
            }
            E.FTextDrawer->SetStyle(Buf.Style);
            // A row partly selected splits the buffer into the parts before, inside and after
            // [SelL, SelR). PaintSpan skips any part that is empty.
            if (RowHasSel && !RowWhole) {
                PaintSpan(from, std::min(to, SelL), false);
                PaintSpan(std::max(from, SelL), std::min(to, SelR), true);
                PaintSpan(std::max(from, SelR), to, false);
            } else {
                PaintSpan(from, to, RowHasSel && RowWhole);
            }
            // Painting ends where the text ended; with an empty buffer it ends at the row's first
            // column, so the fill starts there.
            paintedEnd = std::max(to, RowFirstCol);
        }
        Buf.Active = false;
        if (!fill)
            return;
        // why: text is drawn clipped to its cells, so a styled last glyph never reaches past
        // them; a fill that began beyond its overhang would leave those pixels unpainted.
        const int x0 = X(paintedEnd);
        if (!RowHasSel) {
            FillPixels(x0, Area.Right, LineBg);
        } else if (RowWhole) {
            FillPixels(x0, Area.Right, SelBg);
        } else {
            const int selLeft = std::max(x0, X(SelL));
            const int selRight = SelToRight ? Area.Right : std::max(x0, X(SelR));
            FillPixels(x0, selLeft, LineBg);
            FillPixels(selLeft, selRight, SelBg);
            FillPixels(selRight, Area.Right, LineBg);
        }
    }

    void FillPixels(int left, int right, TColor colour)
    {
        // Fills are clipped to the area and to this row's height. Empty or inverted ranges are
        // skipped.
        left = std::max(left, Area.Left);
        right = std::min(right, Area.Right);
        if (right <= left)
            return;
        C.Brush().SetColor(colour);
        C.FillRect(Rect(left, RowY, right, RowY + E.FLineHeight));
    }

    // Paints the buffered characters of line columns [from, to).
    void PaintSpan(int from, int to, bool selected)
    {
        if (from >= to)
            return;
        int start = from;
        const std::string_view part = SliceColumns(Buf.Text, Buf.StartCol, from, to, start);
        std::string shown;
        shown.reserve(part.size());
        // With special characters shown, blanks become middle dots, which changes the byte count
        // but not the cell count. Each expanded tab byte is drawn as one blank, and tab marks are
        // added afterwards.
        for (char c : part) {
            if (c == ' ')
                shown += E.FShowSpecialChars ? MiddleDot : std::string_view(" ");
            else if (c == '\t')
                shown += ' ';
            else
                shown += c;
        }
        // The drawing rectangle is limited to [from, to) and to the area. Text starts at `start`,
        // which may lie left of `from` for a wide character, and the clip keeps its outside part
        // from being drawn.
        const TRect rect = Rect(std::max(X(from), Area.Left), RowY, std::min(X(to), Area.Right), RowY + E.FLineHeight);
        if (rect.IsEmpty())
            return;
        const TColor fg = selected ? SelFg : PieceFg;
        const TColor bg = selected ? SelBg : PieceBg;
        TheTextDrawer& drawer = *E.FTextDrawer;
        drawer.SetForeColor(fg);
        drawer.SetBackColor(bg);
        C.Brush().SetColor(bg);
        drawer.DrawTextSpaced(X(start), RowY, ETO_OPAQUE | ETO_CLIPPED, rect, shown);
        if (E.FShowSpecialChars)
            PaintTabMarks(part, start, rect);
    }

    // A "»" in the middle of every tab's span.
    void PaintTabMarks(std::string_view part, int start, const TRect& rect)
    {
        const int tabWidth = std::max(E.FTabWidth, 1);
        int column = start;
        for (size_t i = 0; i < part.size();) {
            const auto len = static_cast<size_t>(TextChars::CharLength(part, i));
            const bool tab = part[i] == '\t';
            // A tab span starts at a tab stop, at the first byte of the part, or after a byte that
            // is not a tab. Only the first tab byte of a span gets a mark.
            const bool spanStart = tab && ((column - 1) % tabWidth == 0 || i == 0 || part[i - 1] != '\t');
            if (spanStart) {
                // The column where the next tab stop begins, and the mark is centred between here
                // and there. With width 4 and column 5, spanEnd is 9 and x is X(5) + 1.5 character
                // widths.
                const int spanEnd = ((column - 1) / tabWidth + 1) * tabWidth + 1;
                const int x = X(column) + ((spanEnd - column) * E.FCharWidth - E.FCharWidth) / 2;
                TRect box = Rect(x, RowY, x + E.FCharWidth, RowY + E.FLineHeight);
                // The mark is drawn only where its box meets the span's rectangle.
                if (IntersectRect(box, box, rect))
                    E.FTextDrawer->DrawTextSpaced(x, RowY, ETO_OPAQUE | ETO_CLIPPED, box, Guillemet);
            }
            column += TextChars::CharColumns(part, i);
            i += len;
        }
    }

    TCustomSrcEdit& E;
    TCanvas& C;
    TRect Area;
    int FirstCol;
    int LastCol;
    int EdgeX = 0;
    bool Edge = false;

    // The selection in display coordinates for the whole request; SelS and SelE are ordered by
    // ComputeSelection.
    bool SelVisible = false;
    TDisplayPoint SelS;
    TDisplayPoint SelE;
    TSrcSelectionMode SelMode = TSrcSelectionMode::smNormal;

    int Line = 0;
    std::string_view Raw;
    size_t HeadBytes = 0;   // bytes of Raw that Expanded holds
    std::string Expanded;   // the expanded head of the line
    std::unique_ptr<TLineColumns> Columns; // of Expanded; none until a row needs the head
    int HeadEndCol = 1;     // the column after the head
    int EndCol = 1;         // the column after the line, where special characters are shown
    bool Special = false;
    TColor LineFg = clNone;
    TColor LineBg = clNone;
    TColor SelFg = clNone;
    TColor SelBg = clNone;
    TColor PieceFg = clNone;
    TColor PieceBg = clNone;

    int RowY = 0;
    int ColOffset = 0;
    int RowFirstCol = 1;
    int RowLastCol = 1;
    // The first line column not painted on the current row.
    int VisEnd = 1;
    bool RowHasSel = false;
    bool RowWhole = false;
    bool SelToRight = false;
    // The row's selected line columns [SelL, SelR), valid only while RowHasSel is set.
    int SelL = 0;
    int SelR = 0;
    TBuffer Buf;
};

TColor TCustomSrcEdit::EditorBackground(int line) const
{
    if (FActiveLineColor != clNone && line == FCaret.LineNumber)
        return FActiveLineColor;
    if (FHighlighter)
        if (const TSrcHighlighterAttributes* ws = FHighlighter->RoleAttri(arWhitespace);
            ws && ws->Background() != clNone)
            return ws->Background();
    return Color();
}

// ---- the paint request

void TCustomSrcEdit::Paint()
{
    // why: a paint event covers everything invalidated before it.
    FPendingPaint = TRect();
    // FPaintRect is intersected with the client rectangle, and nothing is painted when they do not
    // meet.
    TCanvas& canvas = Canvas();
    TRect clip;
    if (!IntersectRect(clip, FPaintRect, ClientRect()))
        return;
    // Without character or line metrics no cell can be computed, so only the background is filled.
    if (FCharWidth <= 0 || FLineHeight <= 0) {
        canvas.Brush().SetColor(Color());
        canvas.FillRect(clip);
        return;
    }
    const int cw = FCharWidth;
    const int lh = FLineHeight;
    // Text starts two pixels right of the gutter. With a 40-pixel gutter, 8-pixel characters and
    // clip.Left 60, the first column is FFirstVisibleColumn + 18 / 8, that is + 2.
    const int firstCol =
        clip.Left > FGutterWidth + 2 ? FFirstVisibleColumn + (clip.Left - FGutterWidth - 2) / cw : FFirstVisibleColumn;
    // Rounds up so a partly covered last cell is included. clip.Right 100 gives (100 + 8 - 43) / 8
    // = 8 columns past the first.
    const int lastCol = FFirstVisibleColumn + (clip.Right + cw - FGutterWidth - 3) / cw;
    const int firstRow = std::max(clip.Top / lh + FFirstVisibleRow, FFirstVisibleRow);
    // Capped at DisplayRowCount, so a clip below the text can give lastRow < firstRow. Both
    // painters handle that case.
    const int lastRow = std::min((clip.Bottom + lh - 1) / lh + FFirstVisibleRow, DisplayRowCount());
    // sfInPaint lets FirePaintTransientLocked draw straight onto the canvas. It is cleared again
    // even when painting throws.
    SetState(sfInPaint, true);
    try {
        if (clip.Left < FGutterWidth)
            DrawGutter(Rect(clip.Left, clip.Top, FGutterWidth, clip.Bottom), firstRow, lastRow);
        if (FGutterWidth < clip.Right)
            DrawTextLines(Rect(std::max(clip.Left, FGutterWidth), clip.Top, clip.Right, clip.Bottom), firstRow, lastRow,
                          firstCol, lastCol);
        FirePaint();
        FirePaintTransient(TTransientType::ttAfter);
    } catch (...) {
        SetState(sfInPaint, false);
        throw;
    }
    SetState(sfInPaint, false);
    // The caret is drawn last, inverting what lies under it, as the system caret did.
    TRect caret;
    // The caret is XORed with white, so drawing it on unchanged pixels a second time would restore
    // them.
    if (FCaretShown && FCaretBlinkOn && IntersectRect(caret, FCaretRect, clip)) {
        QPainter* painter = canvas.Handle();
        const TPainterStateGuard state(*painter);
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter->fillRect(FCaretRect.ToQt(), Qt::white);
    }
}

void TCustomSrcEdit::DrawGutter(const TRect& rect, int firstRow, int lastRow)
{
    TCanvas& canvas = Canvas();
    const TSrcGutter& gutter = *FGutter;
    const int lh = FLineHeight;
    const int firstLine = RowToLine(firstRow);
    // An empty row range gives lastLine below firstLine, so no line is numbered or marked.
    const int lastLine = lastRow >= firstRow ? std::min(RowToLine(lastRow), LineCount()) : firstLine - 1;
    auto rowY = [&](int row) { return (row - FFirstVisibleRow) * lh; };
    auto fill = [&](const TRect& r) {
        if (r.IsEmpty())
            return;
        canvas.Brush().SetColor(gutter.Color());
        canvas.FillRect(r);
    };
    // The gradient always covers the gutter's full height. The plain fills below are all skipped
    // when a gradient is shown.
    if (gutter.Gradient())
        PaintGradient(canvas, gutter.GradientStartColor(), gutter.GradientEndColor(), true,
                      Rect(0, 0, FGutterWidth, ClientHeight()), gutter.GradientSteps());
    canvas.Brush().SetColor(gutter.Color());
    if (gutter.ShowLineNumbers()) {
        // The gutter font replaces the base font only for the numbers. It is restored on both the
        // normal and the exception path.
        if (gutter.UseFontStyle())
            FTextDrawer->SetBaseFont(&gutter.Font());
        else
            FTextDrawer->SetStyle({});
        FTextDrawer->BeginDrawing(canvas);
        int previousBottom = rowY(firstRow);
        try {
            FTextDrawer->SetForeColor(gutter.UseFontStyle() ? gutter.Font().Color() : FFont.Color());
            FTextDrawer->SetBackColor(gutter.Color());
            for (int line = firstLine; line <= lastLine; ++line) {
                const int y = rowY(LineToRow(line));
                // With word wrap, the continuation rows between two line numbers are filled,
                // because only a line's first row gets a cell.
                if (FWordWrapPlugin && !gutter.Gradient() && y > previousBottom)
                    fill(Rect(rect.Left, previousBottom, rect.Right, y));
                std::string text = gutter.LineNumberText(line);
                if (OnGutterGetText)
                    OnGutterGetText(this, line, text);
                const int width = static_cast<int>(TextChars::TextColumns(text)) * FTextDrawer->CharWidth();
                // Numbers are right-aligned: the width comes from the text's column count times
                // the drawer's character width.
                const int x = FGutterWidth - gutter.RightOffset() - 2 - width;
                const TRect cell = Rect(rect.Left, y, std::max(rect.Right, FGutterWidth - 2), y + lh);
                const unsigned options = gutter.Gradient() ? unsigned(ETO_CLIPPED) : unsigned(ETO_OPAQUE | ETO_CLIPPED);
                FTextDrawer->DrawTextSpaced(x, y + (lh - FTextDrawer->CharHeight()) / 2, options, cell, text);
                previousBottom = y + lh;
            }
        } catch (...) {
            FTextDrawer->EndDrawing();
            if (gutter.UseFontStyle())
                FTextDrawer->SetBaseFont(&FFont);
            throw;
        }
        FTextDrawer->EndDrawing();
        if (gutter.UseFontStyle())
            FTextDrawer->SetBaseFont(&FFont);
        if (!gutter.Gradient())
            fill(Rect(rect.Left, std::max(previousBottom, rect.Top), rect.Right, rect.Bottom));
    } else if (!gutter.Gradient()) {
        fill(rect);
    }
    if (FWordWrapPlugin && FWordWrapGlyph->Visible()) {
        const int x = FGutterWidth - gutter.RightOffset() - FWordWrapGlyph->GlyphWidth() - 2;
        for (int row = firstRow; row <= lastRow; ++row)
            if (LineToRow(RowToLine(row)) != row)
                FWordWrapGlyph->DrawGlyph(canvas, x, rowY(row), lh);
    }
    // The border is drawn only when the area reaches the gutter's last two pixels.
    if (gutter.BorderStyle() != TSrcGutterBorderStyle::gbsNone && rect.Right >= FGutterWidth - 2) {
        auto vline = [&](int x, TColor colour) {
            canvas.Brush().SetColor(colour);
            canvas.FillRect(Rect(x, rect.Top, x + 1, rect.Bottom));
        };
        if (gutter.BorderStyle() == TSrcGutterBorderStyle::gbsMiddle) {
            vline(FGutterWidth - 2, gutter.BorderColor());
            vline(FGutterWidth - 1, gutter.Color());
        } else {
            vline(FGutterWidth - 1, gutter.BorderColor());
        }
    }
    // Marks, in two passes: first those whose bookmark-ness equals DrawBookmarksFirst.
    std::vector<int> offsets(static_cast<size_t>(std::max(lastLine - firstLine + 1, 0)), 0);
    const TSrcBookMarkOpt& marks = *FBookMarkOpt;
    if (marks.GlyphsVisible() && FMarkList->Count() > 0 && !offsets.empty()) {
        const auto* images = dynamic_cast<const ISrcEditImageList*>(marks.BookmarkImages());
        for (int pass = 0; pass < 2; ++pass) {
            const bool wantBookmarks = pass == 0 ? marks.DrawBookmarksFirst() : !marks.DrawBookmarksFirst();
            for (int i = 0; i < FMarkList->Count(); ++i) {
                const TSrcEditMark* mark = FMarkList->GetMark(i);
                if (!mark->Visible() || mark->IsBookmark() != wantBookmarks || mark->Line() < firstLine ||
                    mark->Line() > lastLine)
                    continue;
                int& offset = offsets[static_cast<size_t>(mark->Line() - firstLine)];
                const int y = rowY(LineToRow(mark->Line()));
                if (mark->InternalImage() || !marks.BookmarkImages()) {
                    // Built-in images exist only for indices 0 to 9, and one is drawn only while
                    // nothing else has been drawn on that line.
                    if (mark->ImageIndex() < 0 || mark->ImageIndex() > 9 || offset != 0)
                        continue;
                    InternalBookmarkImage().DrawImage(canvas, mark->ImageIndex(), marks.LeftMargin() + offset, y, lh);
                } else {
                    if (!images || mark->ImageIndex() > images->ImageCount())
                        continue;
                    // In the second pass the first external image on a line is shifted by one
                    // Xoffset from the margin.
                    if (pass == 1 && offset == 0)
                        offset = marks.Xoffset();
                    images->DrawImage(canvas, mark->ImageIndex(), marks.LeftMargin() + (pass == 0 ? 0 : offset), y);
                }
                offset += marks.Xoffset();
            }
        }
    }
    // OnGutterPaint receives each line's offset after its marks, giving the x where custom drawing
    // can continue.
    if (OnGutterPaint)
        for (int line = firstLine; line <= lastLine; ++line)
            OnGutterPaint(this, line, offsets.empty() ? 0 : offsets[static_cast<size_t>(line - firstLine)],
                          rowY(LineToRow(line)));
}

void TCustomSrcEdit::DrawTextLines(const TRect& rect, int firstRow, int lastRow, int firstCol, int lastCol)
{
    TCanvas& canvas = Canvas();
    TRowPainter painter(*this, canvas, rect, firstCol, lastCol);
    // The two-pixel strip between gutter and text belongs to no column, so it is filled here with
    // the non-caret background.
    if (rect.Left < FGutterWidth + 2) {
        // why: the whitespace attribute may depend on the highlighter's state.
        if (FHighlighter)
            FHighlighter->ClearRange();
        canvas.Brush().SetColor(EditorBackground(0));
        canvas.FillRect(Rect(FGutterWidth, rect.Top, FGutterWidth + 2, rect.Bottom));
    }
    // PaintRows is skipped when the clip lies below the last display row.
    if (lastRow >= firstRow)
        painter.PaintRows(firstRow, lastRow);
    // The pixel y after the last painted row, or the top of the first requested row when none was
    // painted. Everything below is empty editor background.
    const int below = std::max(rect.Top, (std::max(lastRow, firstRow - 1) - FFirstVisibleRow + 1) * FLineHeight);
    if (below < rect.Bottom) {
        canvas.Brush().SetColor(EditorBackground(0));
        canvas.FillRect(Rect(rect.Left, below, rect.Right, rect.Bottom));
        // The right-edge line continues through the empty area below the text.
        if (painter.EdgeActive()) {
            canvas.Brush().SetColor(FRightEdgeColor);
            canvas.FillRect(Rect(painter.EdgeXPosition(), below, painter.EdgeXPosition() + 1, rect.Bottom));
        }
    }
}

// ---- paint hooks

void TCustomSrcEdit::FirePaintTransientLocked(TTransientType type, bool lock)
{
    // Without `lock` the hook fires only outside any locked pair. With `lock`, ttBefore fires only
    // at the outermost level and nests; ttAfter unnests and fires once the count is back to zero.
    bool fire = FTransientNesting == 0;
    if (lock) {
        if (type == TTransientType::ttBefore) {
            fire = FTransientNesting == 0;
            ++FTransientNesting;
        } else {
            FTransientNesting = std::max(FTransientNesting - 1, 0);
            fire = FTransientNesting == 0;
        }
    }
    if (!fire || !OnPaintTransient)
        return;
    // During a paint the canvas gets the editor font and background before the hook draws.
    if (State(sfInPaint)) {
        Canvas().Font().Assign(FFont);
        Canvas().Brush().SetColor(Color());
        OnPaintTransient(this, Canvas(), type);
    } else if (type == TTransientType::ttAfter && HandleAllocated()) {
        // why: painting happens only in paint events. The overlay is repainted with the text,
        // and every paint ends with ttAfter, which draws it in its new state.
        InvalidateArea(Rect(FGutterWidth, 0, ClientWidth(), ClientHeight()), false);
    }
}

// ---- invalidation

void TCustomSrcEdit::InvalidateArea(const TRect& rect, bool erase)
{
    (void)erase; // painting covers every pixel; nothing is erased first
    // Besides queueing the widget update, the area is added to FPendingPaint so that UpdateNow can
    // paint it at once; Paint clears it.
    if (rect.IsEmpty())
        return;
    ClientWidget()->update(rect.ToQt());
    TRect joined;
    UnionRect(joined, FPendingPaint, rect);
    FPendingPaint = joined;
}

void TCustomSrcEdit::UpdateNow()
{
    // A synchronous repaint of everything invalidated since the last paint, clipped to the client
    // area.
    if (!HandleAllocated() || FPendingPaint.IsEmpty())
        return;
    TRect area;
    if (IntersectRect(area, FPendingPaint, ClientRect()))
        ClientWidget()->repaint(area.ToQt());
    FPendingPaint = TRect();
}

namespace {

// Adds a rectangle to the one collected while the line store updates.
void Collect(TRect& collected, const TRect& r)
{
    // The rectangle gathered during a line change is grown to cover `r`.
    TRect joined;
    UnionRect(joined, collected, r);
    collected = joined;
}

} // namespace

void TCustomSrcEdit::InvalidateTextRows(int first, int last)
{
    if (!HandleAllocated())
        return;
    TRect r;
    // -1, -1 stands for the whole text area.
    if (first == -1 && last == -1) {
        r = Rect(FGutterWidth, 0, ClientWidth(), ClientHeight());
    } else {
        // Lines are clamped to at least 1 and ordered.
        first = std::max(first, 1);
        last = std::max(last, 1);
        if (first > last)
            std::swap(first, last);
        // When the range reaches the last line, invalidation runs to the bottom of the view, so
        // rows left empty by removed lines are repainted.
        const bool toEnd = last >= LineCount();
        if (FWordWrapPlugin) {
            // With word wrap lines become display rows, and the last line's final row ends just
            // before the next line's first row. Without word wrap a line number is its row.
            first = LineToRow(first);
            if (!toEnd)
                last = LineToRow(last + 1) - 1;
        }
        if (toEnd)
            last = FFirstVisibleRow + FVisibleLineCount;
        first = std::max(first, FFirstVisibleRow);
        // The range is clipped to the visible rows, one row past the last fully visible row
        // included, and stops when nothing remains.
        last = std::min(last, FFirstVisibleRow + FVisibleLineCount);
        if (last < first)
            return;
        r = Rect(FGutterWidth, (first - FFirstVisibleRow) * FLineHeight, ClientWidth(),
                 (last - FFirstVisibleRow + 1) * FLineHeight);
    }
    // While the line store is changing, rectangles are gathered in FInvalidateRect instead of
    // being queued one by one.
    if (State(sfLinesChanging))
        Collect(FInvalidateRect, r);
    else
        InvalidateArea(r, false);
}

void TCustomSrcEdit::InvalidateGutterRows(int first, int last)
{
    if (!HandleAllocated())
        return;
    TRect r;
    if (first == -1 && last == -1) {
        r = Rect(0, 0, FGutterWidth, ClientHeight());
    } else {
        // Unlike the text version this orders before clamping, and treats the range as reaching
        // the end only past LineCount.
        if (first > last)
            std::swap(first, last);
        first = std::max(first, 1);
        const bool toEnd = last > LineCount();
        if (FWordWrapPlugin) {
            first = LineToRow(first);
            if (!toEnd)
                last = LineToRow(last);
        }
        if (toEnd)
            last = FFirstVisibleRow + FVisibleLineCount;
        first = std::max(first, FFirstVisibleRow);
        last = std::min(last, FFirstVisibleRow + FVisibleLineCount);
        if (last < first)
            return;
        r = Rect(0, (first - FFirstVisibleRow) * FLineHeight, FGutterWidth,
                 (last - FFirstVisibleRow + 1) * FLineHeight);
    }
    if (State(sfLinesChanging))
        Collect(FInvalidateRect, r);
    else
        InvalidateArea(r, false);
}

void TCustomSrcEdit::RepaintLine(int line)
{
    if (!HandleAllocated() || line < 1 || line > LineCount())
        return;
    // With word wrap a line may cover several rows, so the row-aware invalidation is used.
    if (FWordWrapPlugin) {
        InvalidateTextRows(line, line);
        return;
    }
    // Without word wrap the line number is its row. The same one-row margin past the visible count
    // is allowed as in InvalidateTextRows.
    if (line < FFirstVisibleRow || line > FFirstVisibleRow + FVisibleLineCount)
        return;
    const int y = (line - FFirstVisibleRow) * FLineHeight;
    const TRect r = Rect(FGutterWidth, y, ClientWidth(), y + FLineHeight);
    if (State(sfLinesChanging))
        Collect(FInvalidateRect, r);
    else
        InvalidateArea(r, false);
}

void TCustomSrcEdit::InvalidateSelectionRows()
{
    // Invalidates every line the selection touches, whatever its mode.
    InvalidateTextRows(GetSelectionStart().LineNumber, GetSelectionEnd().LineNumber);
}
