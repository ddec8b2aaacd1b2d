// The editor's coordinates, caret and selection: buffer, display and client positions, caret
// clamping and movement, the three selection modes, word wrap and the drawn caret.

#include "SrcEdit/Source/view/SrcEdit.h"

#include "SrcEdit/Source/view/SrcEditScopes.h"

#include "Platform/text/TextChars.h"

#include <QApplication>
#include <QInputMethod>
#include <algorithm>
#include <climits>
#include <cmath>

// Converts between buffer coordinates (1-based line and byte index), display points (column and
// row, which pass through the word-wrap plugin when one is set) and client pixels, and keeps the
// caret and both selection ends off UTF-8 trail bytes. Caret moves go through MoveCaretEx, which
// clamps the target to the line or the scroll width, snaps it to a character start and records
// status changes inside a paint lock. The selection setters clamp through ClampSelectionPoint and
// invalidate only the rows whose highlight changes. FCaretAtEdgeOfRow is shared state for
// wrapping: a caret at column 1 of a continuation row may be drawn at the end of the row before
// it, and CaretDisplayPoint applies that. PlaceCaret defers while a paint lock is held or no
// handle exists, leaving sfCaretChanged set; otherwise it positions the drawn caret and its blink
// timer.
int SrcEditColumnToCharIndex(std::string_view text, int column, int tabWidth)
{
    // col is the display column at which the character at byte i begins; both walk forward
    // together.
    int col = 1;
    size_t i = 0;
    while (i < text.size()) {
        // why: a click far out on a giant line would otherwise decode every character before it.
        if (const auto plain = static_cast<int>(PlainAsciiRun(text, i)); plain > 0 && column >= col) {
            // Inside a plain run every byte is one column, so the index is direct: with "abcdef"
            // and column 4, the result is 0 + 4 - 1 + 1 = 4.
            if (column < col + plain)
                return static_cast<int>(i) + column - col + 1;
            col += plain;
            i += static_cast<size_t>(plain);
            continue;
        }
        int width;
        size_t len;
        if (text[i] == '\t') {
            // A tab reaches the next tab stop: at col 3 with tabWidth 4 it spans 4 - 2 % 4 = 2
            // columns, so the next character starts at col 5.
            width = tabWidth - (col - 1) % tabWidth;
            len = 1;
        } else {
            len = static_cast<size_t>(TextChars::CharLength(text, i));
            width = TextChars::CharColumns(text, i);
        }
        if (column < col + width) {
            // A column inside a tab maps to the tab itself; a column inside a wide character maps
            // to it only on its first column, and otherwise to the byte after it.
            if (column == col || text[i] == '\t')
                return static_cast<int>(i) + 1;
            return static_cast<int>(i + len) + 1;
        }
        col += width;
        i += len;
    }
    // Columns past the end add one index per column, so a column beyond the end of "ab" that is 3
    // columns past it (column 5) gives 2 + 1 + 2 = 5, as virtual space after the line.
    return static_cast<int>(text.size()) + 1 + std::max(column - col, 0);
}

namespace {

// The start of the character that holds the 1-based index (which may lie beyond the text).
int CharStartIndex(std::string_view text, int index)
{
    // Indexes outside the text come back unchanged, so positions past the line end stay virtual.
    if (index < 1 || static_cast<size_t>(index) > text.size())
        return index;
    return static_cast<int>(TextChars::CharStart(text, static_cast<size_t>(index) - 1)) + 1;
}

// The start of the character after the one that holds the 1-based index.
int NextCharIndex(std::string_view text, int index)
{
    // Outside the text the next position is simply one further.
    if (index < 1 || static_cast<size_t>(index) > text.size())
        return index + 1;
    const size_t start = TextChars::CharStart(text, static_cast<size_t>(index) - 1);
    return static_cast<int>(TextChars::NextCharStart(text, start)) + 1;
}

// True only when the 1-based index points at a continuation byte; the position just after the last
// byte is never inside a character.
bool InsideChar(std::string_view text, int index)
{
    return index >= 1 && static_cast<size_t>(index) <= text.size() &&
           TextChars::IsTrailByte(text, static_cast<size_t>(index) - 1);
}

} // namespace

// Pushes a position inside a character forward to the start of the next one: in "é" (bytes 1-2),
// index 2 becomes 3.
int SrcEditCharStartAtOrAfter(std::string_view text, int index)
{
    return InsideChar(text, index) ? NextCharIndex(text, index) : index;
}

// ---- conversions

TDisplayPoint TCustomSrcEdit::LineColumnToRow(int column, int line) const
{
    // A line below 1 bypasses the plugin and maps straight through.
    if (FWordWrapPlugin && line >= 1)
        return FWordWrapPlugin->LineToRowPos(column, line);
    return MakeDisplayPoint(column, line);
}

int TCustomSrcEdit::LineCharColumn(int charIndex, int line) const
{
    // Short lines and early indexes are counted directly; only a far index on a long line uses the
    // one-entry memo.
    constexpr size_t WorthRemembering = 4096;
    const std::string_view text = LineView(line);
    if (text.size() < WorthRemembering || charIndex < static_cast<int>(WorthRemembering))
        return CharIndexToColumn(charIndex, FTabWidth, text);
    TColumnMemo& m = FColumnMemo;
    // The memo is reused only when the same line store, revision, line, index and tab width ask
    // again, so any edit or tab change recomputes it.
    if (m.Lines != FLines.get() || m.Revision != FLines->Revision() || m.Line != line || m.CharIndex != charIndex ||
        m.TabWidth != FTabWidth) {
        // why: counted from the line store's nearest mark, a column far out in a line that was
        // just edited costs a few kilobytes, not the line.
        const TSrcEditStringList::TColumnMark mark = FTabWidth == FLines->TabWidth()
                                                         ? FLines->ColumnMarkAtByte(line - 1, static_cast<size_t>(charIndex - 1))
                                                         : TSrcEditStringList::TColumnMark{};
        // The store's column marks apply only when its tab width equals the editor's, since the
        // columns they hold were counted with that width.
        m = {FLines.get(), FLines->Revision(), line, charIndex, FTabWidth,
             CharIndexToColumn(charIndex, FTabWidth, text, mark.Byte, mark.Columns)};
    }
    return m.Column;
}

TDisplayPoint TCustomSrcEdit::BufferToDisplayPoint(TBufferCoord p) const
{
    int column = p.CharIndex;
    // Lines outside the buffer keep the byte index as their column.
    if (p.LineNumber >= 1 && p.LineNumber <= LineCount())
        column = LineCharColumn(p.CharIndex, p.LineNumber);
    return LineColumnToRow(column, p.LineNumber);
}

TBufferCoord TCustomSrcEdit::DisplayPointToBuffer(TDisplayPoint d) const
{
    int column = d.DisplayColumn;
    int line = d.DisplayRow;
    if (FWordWrapPlugin && d.DisplayRow >= 1) {
        const TLineColumn lc = FWordWrapPlugin->RowToLinePos(d.DisplayColumn, d.DisplayRow);
        column = lc.Column;
        line = lc.Line;
    }
    TBufferCoord result = MakeBufferCoord(column, line);
    // A row past the buffer keeps its column as the byte index, with nothing to measure against.
    if (line >= 1 && line <= LineCount())
        result.CharIndex = SrcEditColumnToCharIndex(LineView(line), column, FTabWidth);
    return result;
}

TPoint TCustomSrcEdit::DisplayPointToClient(TDisplayPoint d) const
{
    // Gives the top-left pixel of the column cell, with y relative to the first visible row.
    return {(d.DisplayColumn - 1) * FCharWidth + FTextOffset, (d.DisplayRow - FFirstVisibleRow) * FLineHeight};
}

TDisplayPoint TCustomSrcEdit::ClientToDisplayPoint(int x, int y) const
{
    const int cw = std::max(FCharWidth, 1);
    const int lh = std::max(FLineHeight, 1);
    // Integer division truncates, so a click anywhere in a cell picks that cell: with cw 8 and 13
    // pixels past the gutter and margin, (13) / 8 = 1 gives FFirstVisibleColumn + 1.
    return MakeDisplayPoint(std::max(1, (x - FGutterWidth - 2) / cw + FFirstVisibleColumn),
                            std::max(1, y / lh + FFirstVisibleRow));
}

TDisplayPoint TCustomSrcEdit::ClientToNearestDisplayPoint(int x, int y) const
{
    const int cw = std::max(FCharWidth, 1);
    const int lh = std::max(FLineHeight, 1);
    // y is kept inside the visible rows, so dragging above or below the text picks the first or
    // last visible row.
    y = std::clamp(y, 0, std::max(FVisibleLineCount * lh - 1, 0));
    // invariant: halves round to the even neighbour (the default rounding mode).
    const int offset = static_cast<int>(std::lrint(static_cast<double>(x - FGutterWidth - 2) / cw));
    return MakeDisplayPoint(std::max(1, FFirstVisibleColumn + offset), std::max(1, y / lh + FFirstVisibleRow));
}

int TCustomSrcEdit::DisplayRowCount() const
{
    return FWordWrapPlugin ? FWordWrapPlugin->RowCount() : LineCount();
}

int TCustomSrcEdit::LineToRow(int line) const
{
    return FWordWrapPlugin ? BufferToDisplayPoint(MakeBufferCoord(1, line)).DisplayRow : line;
}

int TCustomSrcEdit::RowToLine(int row) const
{
    return FWordWrapPlugin ? DisplayPointToBuffer(MakeDisplayPoint(1, row)).LineNumber : row;
}

TDisplayPoint TCustomSrcEdit::CaretDisplayPoint() const
{
    TDisplayPoint p = BufferToDisplayPoint(FCaret);
    // The flag applies only where a previous row exists; the caret is then shown one past the last
    // column of that row, and its buffer position is unchanged.
    if (FWordWrapPlugin && FCaretAtEdgeOfRow && p.DisplayRow > 1 && p.DisplayRow - 1 <= FWordWrapPlugin->RowCount()) {
        --p.DisplayRow;
        p.DisplayColumn = FWordWrapPlugin->RowLength(p.DisplayRow) + 1;
    }
    return p;
}

bool TCustomSrcEdit::IsCaretVisible() const
{
    const TDisplayPoint p = CaretDisplayPoint();
    // The upper bounds are inclusive, so a caret one column past the window or on the row just
    // below still counts as visible.
    return p.DisplayColumn >= FFirstVisibleColumn && p.DisplayColumn <= FFirstVisibleColumn + FCharsInWindow &&
           p.DisplayRow >= FFirstVisibleRow && p.DisplayRow <= FFirstVisibleRow + FVisibleLineCount;
}

// ---- the caret

void TCustomSrcEdit::RememberCaretColumn()
{
    // FLastCaretColumn is the column vertical moves aim for when eoKeepCaretX is set.
    FLastCaretColumn = CaretDisplayPoint().DisplayColumn;
}

void TCustomSrcEdit::MoveCaretEx(bool scroll, TBufferCoord p)
{
    // Each move clears the edge flag; callers that want the caret at a row end set it again
    // afterwards.
    FCaretAtEdgeOfRow = false;
    if (HandleAllocated())
        FirePaintTransient(TTransientType::ttBefore);
    const bool pastEol = FOptions.Contains(eoScrollPastEol);
    // Under word wrap with eoScrollPastEol there is no column limit; without wrap the limit is the
    // scroll width.
    int limit = FWordWrapPlugin ? INT_MAX : FMaxScrollWidth + 1;
    p.LineNumber = std::min(p.LineNumber, LineCount());
    // An empty buffer makes LineCount 0, so the line becomes 1 and, without eoScrollPastEol, the
    // column must be 1 as well.
    if (p.LineNumber < 1) {
        p.LineNumber = 1;
        if (!pastEol)
            limit = 1;
    } else if (!pastEol) {
        // Without eoScrollPastEol the caret may stand at most just after the last character: for
        // "abc" a CharIndex of 10 becomes 4.
        limit = LineLength(p.LineNumber) + 1;
    }
    if (p.CharIndex > limit && !(pastEol && FOptions.Contains(eoAutoSizeMaxScrollWidth)))
        p.CharIndex = limit;
    p.CharIndex = std::max(p.CharIndex, 1);
    // invariant: the caret never stands inside a UTF-8 sequence.
    if (p.LineNumber <= LineCount()) {
        const std::string_view text = LineView(p.LineNumber);
        if (InsideChar(text, p.CharIndex))
            p.CharIndex = CharStartIndex(text, p.CharIndex);
    }
    if (p == FCaret) {
        // No change in position: only the remembered column is refreshed, with no invalidation or
        // status change.
        RememberCaretColumn();
    } else {
        WithPaintLock([&] {
            if (p.CharIndex != FCaret.CharIndex) {
                FCaret.CharIndex = p.CharIndex;
                FStatusChanges.Include(scCaretX);
            }
            if (p.LineNumber != FCaret.LineNumber) {
                // With an active-line colour both the old and the new caret lines must repaint
                // their background.
                if (FActiveLineColor != clNone) {
                    InvalidateTextRows(FCaret.LineNumber, FCaret.LineNumber);
                    InvalidateTextRows(p.LineNumber, p.LineNumber);
                }
                FCaret.LineNumber = p.LineNumber;
                FStatusChanges.Include(scCaretY);
            }
            RememberCaretColumn();
            if (scroll)
                ScrollCaretIntoView();
            // These states are left for later processing to reposition the drawn caret and update
            // the scroll bars.
            SetState(sfCaretChanged, true);
            SetState(sfScrollbarChanged, true);
        });
    }
    if (HandleAllocated())
        FirePaintTransient(TTransientType::ttAfter);
}

void TCustomSrcEdit::SetCaretCoord(TBufferCoord p)
{
    WithPaintLock([&] {
        FStatusChanges.Include(scSelection);
        const bool hadSelection = HasSelection();
        MoveCaretEx(true, p);
        // The old selection's rows are invalidated before the block is collapsed, while
        // FBlockBegin and FBlockEnd still describe it.
        if (hadSelection)
            InvalidateSelectionRows();
        FBlockBegin = FCaret;
        FBlockEnd = FCaret;
    });
}

void TCustomSrcEdit::PlaceCaretAtClient(int x, int y)
{
    PlaceCaretAtDisplayPoint(ClientToNearestDisplayPoint(x, y));
}

void TCustomSrcEdit::PlaceCaretAtDisplayPoint(TDisplayPoint d)
{
    // The point is converted before the lock, so the target row d.DisplayRow can be compared with
    // where the caret lands.
    const TBufferCoord p = DisplayPointToBuffer(d);
    WithPaintLock([&] {
        MoveCaret(p);
        // A point beyond the end of a wrapped row shows the caret at that row's end.
        if (FWordWrapPlugin && BufferToDisplayPoint(FCaret).DisplayRow > d.DisplayRow) {
            FCaretAtEdgeOfRow = true;
            // The column is remembered again because CaretDisplayPoint now reports the end of the
            // previous row.
            RememberCaretColumn();
            SetState(sfCaretChanged, true);
        }
    });
}

// ---- selection

bool TCustomSrcEdit::HasSelection() const
{
    // In column mode a block of zero width is empty even across lines: (5,2) to (5,7) has no
    // selection there, but does in normal or line mode.
    return FBlockBegin.CharIndex != FBlockEnd.CharIndex ||
           (FBlockBegin.LineNumber != FBlockEnd.LineNumber && FActiveSelectionMode != TSrcSelectionMode::smColumn);
}

TBufferCoord TCustomSrcEdit::GetSelectionStart() const
{
    return EarlierCoord(FBlockBegin, FBlockEnd);
}

TBufferCoord TCustomSrcEdit::GetSelectionEnd() const
{
    // Returns whichever end EarlierCoord did not pick, so an equal pair returns FBlockEnd.
    return EarlierCoord(FBlockBegin, FBlockEnd) == FBlockBegin ? FBlockEnd : FBlockBegin;
}

TBufferCoord TCustomSrcEdit::ClampSelectionPoint(TBufferCoord p) const
{
    // Without wrap, eoScrollPastEol still bounds the column by the scroll width.
    if (FOptions.Contains(eoScrollPastEol) && !FWordWrapPlugin)
        p.CharIndex = std::clamp(p.CharIndex, 1, FMaxScrollWidth + 1);
    else
        p.CharIndex = std::max(p.CharIndex, 1);
    p.LineNumber = std::max(1, std::min(p.LineNumber, LineCount()));
    const bool lineExists = p.LineNumber <= LineCount();
    // Only normal mode confines the point to the text; line and column modes may keep virtual
    // columns past the end.
    if (FActiveSelectionMode == TSrcSelectionMode::smNormal)
        p.CharIndex = std::min(p.CharIndex, lineExists ? LineLength(p.LineNumber) + 1 : 1);
    if (lineExists) {
        const std::string_view text = LineView(p.LineNumber);
        if (InsideChar(text, p.CharIndex))
            p.CharIndex = CharStartIndex(text, p.CharIndex);
    }
    return p;
}

void TCustomSrcEdit::SetSelectionStart(TBufferCoord p)
{
    // Starting a selection adopts the configured mode, discarding any mode set for the previous
    // block.
    FActiveSelectionMode = FSelectionMode;
    p = ClampSelectionPoint(p);
    // The invalidated span covers the old block and the new point so the old highlight is erased.
    if (HasSelection())
        InvalidateTextRows(std::min({p.LineNumber, FBlockBegin.LineNumber, FBlockEnd.LineNumber}),
                           std::max({p.LineNumber, FBlockBegin.LineNumber, FBlockEnd.LineNumber}));
    const bool changed = FBlockBegin != p || FBlockEnd != p;
    FBlockBegin = p;
    FBlockEnd = p;
    if (changed)
        NoteStatusChange(scSelection);
}

void TCustomSrcEdit::SetSelectionEnd(TBufferCoord p)
{
    // A mode change repaints the whole old block, because its shape differs in each mode.
    if (FActiveSelectionMode != FSelectionMode) {
        InvalidateSelectionRows();
        FActiveSelectionMode = FSelectionMode;
    }
    // With eoNoSelection the block ends are left as they are, though the mode switch above has
    // already happened.
    if (FOptions.Contains(eoNoSelection))
        return;
    p = ClampSelectionPoint(p);
    if (p == FBlockEnd)
        return;
    // Changing a column block's width alters every row it spans, so the rows from both block ends
    // and the new point are repainted; otherwise only rows between the old and new end change.
    if (FActiveSelectionMode == TSrcSelectionMode::smColumn && p.CharIndex != FBlockEnd.CharIndex)
        InvalidateTextRows(std::min({FBlockBegin.LineNumber, FBlockEnd.LineNumber, p.LineNumber}),
                           std::max({FBlockBegin.LineNumber, FBlockEnd.LineNumber, p.LineNumber}));
    else
        InvalidateTextRows(std::min(FBlockEnd.LineNumber, p.LineNumber), std::max(FBlockEnd.LineNumber, p.LineNumber));
    FBlockEnd = p;
    NoteStatusChange(scSelection);
}

void TCustomSrcEdit::SetActiveSelectionMode(TSrcSelectionMode mode)
{
    if (mode == FActiveSelectionMode)
        return;
    // Invalidated before and after the switch: first the rows highlighted in the old mode, then
    // those in the new one.
    InvalidateSelectionRows();
    FActiveSelectionMode = mode;
    InvalidateSelectionRows();
    NoteStatusChange(scSelection);
}

void TCustomSrcEdit::SelectAllText()
{
    WithPaintLock([&] {
        const int count = LineCount();
        // The end of the last line, or (1,1) for an empty buffer.
        const TBufferCoord last = count == 0 ? MakeBufferCoord(1, 1) : MakeBufferCoord(LineLength(count) + 1, count);
        InvalidateSelectionRows();
        MoveCaret(last);
        // The block is set directly, bypassing ClampSelectionPoint and leaving the active mode as
        // it is.
        FBlockBegin = MakeBufferCoord(1, 1);
        FBlockEnd = last;
        InvalidateSelectionRows();
        FStatusChanges.Include(scSelection);
    });
}

void TCustomSrcEdit::SelectRange(TBufferCoord anchor, TBufferCoord freeEnd, TBufferCoord caret)
{
    WithPaintLock([&] {
        InvalidateSelectionRows();
        MoveCaret(caret);
        // The ends are stored as given, without clamping; only the caret is clamped by MoveCaret.
        FBlockBegin = anchor;
        FBlockEnd = freeEnd;
        InvalidateSelectionRows();
        FStatusChanges.Include(scSelection);
    });
}

namespace {

// Bytes [from, to) of a line (1-based indexes), clipped to the line.
std::string Slice(std::string_view text, int from, int to)
{
    // Both ends are clipped to the line: for "hello", from 2 to 4 gives "el", and a from past to
    // gives an empty string.
    const size_t a = static_cast<size_t>(std::clamp(from - 1, 0, static_cast<int>(text.size())));
    const size_t b = static_cast<size_t>(std::clamp(to - 1, 0, static_cast<int>(text.size())));
    return a < b ? std::string(text.substr(a, b - a)) : std::string();
}

// The column range of a column selection on one line, off the middle of UTF-8 sequences.
void ColumnRangeOnLine(std::string_view text, int left, int right, int& l, int& r)
{
    // Both edges move forward off trail bytes, so a column boundary inside a character takes the
    // whole character into or out of the range on its left.
    l = SrcEditCharStartAtOrAfter(text, left);
    r = SrcEditCharStartAtOrAfter(text, right);
}

} // namespace

std::string TCustomSrcEdit::GetSelectedText() const
{
    if (!HasSelection())
        return {};
    const TBufferCoord s = GetSelectionStart();
    const TBufferCoord e = GetSelectionEnd();
    std::string out;
    switch (FActiveSelectionMode) {
    case TSrcSelectionMode::smNormal:
        if (s.LineNumber == e.LineNumber)
            return Slice(LineText(s.LineNumber), s.CharIndex, e.CharIndex);
        // A multi-line normal selection takes the tail of the first line, whole middle lines and
        // the head of the last line, joined by "\r\n".
        out = Slice(LineText(s.LineNumber), s.CharIndex, INT_MAX);
        for (int line = s.LineNumber + 1; line < e.LineNumber; ++line) {
            out += "\r\n";
            out += LineText(line);
        }
        out += "\r\n";
        out += Slice(LineText(e.LineNumber), 1, e.CharIndex);
        return out;
    case TSrcSelectionMode::smLine:
        for (int line = s.LineNumber; line <= e.LineNumber; ++line) {
            out += LineText(line);
            // Every line is complete; the last one gets a trailing "\r\n" unless it is the
            // buffer's final line.
            if (line < e.LineNumber || e.LineNumber < LineCount())
                out += "\r\n";
        }
        return out;
    case TSrcSelectionMode::smColumn: {
        const int left = std::min(s.CharIndex, e.CharIndex);
        const int right = std::max(s.CharIndex, e.CharIndex);
        const bool pad = !FOptions.Contains(eoTrimTrailingSpaces);
        for (int line = s.LineNumber; line <= e.LineNumber; ++line) {
            const std::string text = LineText(line);
            int l, r;
            ColumnRangeOnLine(text, left, right, l, r);
            std::string piece = Slice(text, l, r);
            // Lines shorter than the block are padded with spaces to its byte width: with left 3,
            // right 6 and line "ab", the piece becomes three spaces.
            if (pad && static_cast<int>(piece.size()) < r - l)
                piece.append(static_cast<size_t>(r - l) - piece.size(), ' ');
            if (line > s.LineNumber)
                out += "\r\n";
            out += piece;
        }
        return out;
    }
    }
    return out;
}

std::string TCustomSrcEdit::SelectedTextForUndo() const
{
    // Column selections are taken without padding here, so the text matches bytes that are
    // actually in the lines.
    if (FActiveSelectionMode != TSrcSelectionMode::smColumn || !HasSelection())
        return GetSelectedText();
    const TBufferCoord s = GetSelectionStart();
    const TBufferCoord e = GetSelectionEnd();
    const int left = std::min(s.CharIndex, e.CharIndex);
    const int right = std::max(s.CharIndex, e.CharIndex);
    std::string out;
    for (int line = s.LineNumber; line <= e.LineNumber; ++line) {
        const std::string text = LineText(line);
        int l, r;
        ColumnRangeOnLine(text, left, right, l, r);
        if (line > s.LineNumber)
            out += "\r\n";
        out += Slice(text, l, r);
    }
    return out;
}

// ---- caret movement

void TCustomSrcEdit::MoveCaretAndSelect(TBufferCoord anchor, TBufferCoord p, bool selecting)
{
    // With eoGroupUndo each caret move puts a group break into a non-empty undo list.
    if (FOptions.Contains(eoGroupUndo) && FUndoList->HasItems())
        FUndoList->AddGroupBreak();
    WithPaintLock([&] {
        if (selecting) {
            // An existing selection keeps its anchor and only its free end moves; a new one starts
            // at anchor.
            if (!HasSelection())
                SetSelectionStart(anchor);
            SetSelectionEnd(p);
        } else {
            // Moving without selecting collapses the block onto the target.
            SetSelectionStart(p);
        }
        MoveCaret(p);
    });
}

void TCustomSrcEdit::PlaceCaretAndSelection(TBufferCoord caret, TBufferCoord blockBegin, TBufferCoord blockEnd)
{
    WithPaintLock([&] {
        // SetSelectionStart resets the active mode to FSelectionMode, so the current mode is saved
        // and restored afterwards.
        const TSrcSelectionMode mode = FActiveSelectionMode;
        MoveCaret(caret);
        SetSelectionStart(blockBegin);
        SetSelectionEnd(blockEnd);
        SetActiveSelectionMode(mode);
    });
}

void TCustomSrcEdit::MoveCaretHorizontally(int dx, bool selecting)
{
    if (FWordWrapPlugin) {
        const bool rowStart = BufferToDisplayPoint(FCaret).DisplayColumn == 1;
        // Moving left from column 1 of a continuation row first only sets the edge flag, so the
        // caret appears at the end of the row above with the same buffer position; CharIndex above
        // 1 excludes the line start.
        if (dx <= 0 && rowStart && FCaret.CharIndex > 1 && !FCaretAtEdgeOfRow) {
            FCaretAtEdgeOfRow = true;
            RememberCaretColumn();
            SetState(sfCaretChanged, true);
            PlaceCaret();
            return;
        }
        // Moving right from an edge position only clears the flag, bringing the caret back to the
        // start of the next row.
        if (dx > 0 && FCaretAtEdgeOfRow) {
            FCaretAtEdgeOfRow = false;
            RememberCaretColumn();
            SetState(sfCaretChanged, true);
            PlaceCaret();
            return;
        }
    }
    const bool pastEol = FOptions.Contains(eoScrollPastEol);
    const std::string_view text = LineView(FCaret.LineNumber);
    const int length = static_cast<int>(text.size());
    TBufferCoord p = FCaret;
    // Without eoScrollPastEol, left at a line start goes to the end of the previous line and right
    // past the end goes to the next line start.
    if (!pastEol && dx < 0 && p.CharIndex <= 1 && p.LineNumber > 1) {
        p = MakeBufferCoord(LineLength(p.LineNumber - 1) + 1, p.LineNumber - 1);
    } else if (!pastEol && dx > 0 && p.CharIndex > length && p.LineNumber < LineCount()) {
        p = MakeBufferCoord(1, p.LineNumber + 1);
    } else {
        int c = std::max(1, p.CharIndex + dx);
        if (dx > 0 && !pastEol)
            c = std::min(c, length + 1);
        // A step lands on whole characters, in the direction of travel.
        if (InsideChar(text, c))
            c = dx > 0 ? NextCharIndex(text, c) : CharStartIndex(text, c);
        p.CharIndex = c;
    }
    const int oldLine = FCaret.LineNumber;
    MoveCaretAndSelect(FBlockBegin, p, selecting);
    if (FWordWrapPlugin && dx > 0 && FCaret.LineNumber == oldLine) {
        const TDisplayPoint vp = BufferToDisplayPoint(FCaret);
        // Stepping right onto column 1 of a continuation row keeps the caret visually at the end
        // of the row just passed.
        if (vp.DisplayColumn == 1 && vp.DisplayRow != LineToRow(FCaret.LineNumber)) {
            FCaretAtEdgeOfRow = true;
            RememberCaretColumn();
            SetState(sfCaretChanged, true);
            PlaceCaret();
        } else if (vp.DisplayColumn > FCharsInWindow + 1) {
            // A column beyond the window width under wrap moves the caret to the start of the next
            // row.
            MoveCaret(DisplayPointToBuffer(MakeDisplayPoint(1, vp.DisplayRow + 1)));
        }
    }
}

void TCustomSrcEdit::MoveCaretVertically(int dy, bool selecting)
{
    const TDisplayPoint vp = CaretDisplayPoint();
    int row = vp.DisplayRow + dy;
    if (dy >= 0) {
        // Moving down past the last line stops at the last display row.
        if (RowToLine(row) > LineCount())
            row = std::max(1, DisplayRowCount());
    } else {
        row = std::max(1, row);
    }
    const int column =
        row != vp.DisplayRow && FOptions.Contains(eoKeepCaretX) ? FLastCaretColumn : vp.DisplayColumn;
    // invariant: display positions map to whole characters, so the target never lies inside one.
    const TBufferCoord target = DisplayPointToBuffer(MakeDisplayPoint(column, row));
    // MoveCaret overwrites FLastCaretColumn with the clamped column; restoring it lets a move
    // through a short line return to column 20 on the next long one.
    const int savedColumn = FLastCaretColumn;
    WithPaintLock([&] {
        MoveCaretAndSelect(FBlockBegin, target, selecting);
        if (FWordWrapPlugin) {
            const TDisplayPoint after = BufferToDisplayPoint(FCaret);
            // Landing at column 1 of a row other than the target means the target row was shorter,
            // so the caret is shown at that row's end.
            if (after.DisplayColumn == 1 && after.DisplayRow != row)
                FCaretAtEdgeOfRow = true;
        }
    });
    FLastCaretColumn = savedColumn;
}

// ---- word wrap

void TCustomSrcEdit::SetWordWrap(bool value)
{
    if (value == FWordWrap)
        return;
    InvalidateClient();
    // The top line is taken before the plugin changes, because the row-to-line mapping changes
    // with it.
    const bool caretWasVisible = IsCaretVisible();
    const int topLine = RowToLine(FFirstVisibleRow);
    FWordWrap = value;
    if (value) {
        FWordWrapPlugin = std::make_unique<TSrcWordWrapPlugin>(this);
        // Wrapped text never scrolls sideways, so the view returns to the first column.
        SetFirstVisibleChar(1);
    } else {
        FWordWrapPlugin.reset();
        FCaretAtEdgeOfRow = false;
    }
    SetFirstVisibleLine(LineToRow(topLine));
    RefreshScrollBars();
    // The column limits of MoveCaretEx and ClampSelectionPoint differ with and without wrap under
    // eoScrollPastEol, so the caret and both block ends are clamped again.
    if (FOptions.Contains(eoScrollPastEol)) {
        const TBufferCoord start = GetSelectionStart();
        const TBufferCoord end = GetSelectionEnd();
        MoveCaret(FCaret);
        SetSelectionStart(start);
        SetSelectionEnd(end);
    }
    if (caretWasVisible)
        ScrollCaretIntoView();
}

// ---- the drawn caret

void TCustomSrcEdit::CreateCaretShape()
{
    const TSrcEditCaretType type = FInsertMode ? FInsertCaret : FOverwriteCaret;
    // The caret leaves one pixel above and below within the line; PlaceCaret adds the top pixel.
    const int height = std::max(FLineHeight - 2, 1);
    switch (type) {
    case TSrcEditCaretType::ctVerticalLine:
        FCaretSize = {2, height};
        // A two-pixel line shifted left by one straddles the column boundary.
        FCaretOffset = {-1, 0};
        break;
    case TSrcEditCaretType::ctHorizontalLine:
        FCaretSize = {FCharWidth, 2};
        FCaretOffset = {0, FLineHeight - 2};
        break;
    case TSrcEditCaretType::ctHalfBlock:
        // The half block fills the lower half of the caret height.
        FCaretSize = {FCharWidth, height / 2};
        FCaretOffset = {0, height / 2};
        break;
    case TSrcEditCaretType::ctBlock:
        FCaretSize = {FCharWidth, height};
        FCaretOffset = {0, 0};
        break;
    }
    // The caret is hidden before re-placing it, so the previous rectangle is repainted.
    HideCaret();
    if (Focused() || FShowCaretUnfocused) {
        SetState(sfCaretChanged, true);
        PlaceCaret();
    }
}

void TCustomSrcEdit::PlaceCaret()
{
    // With a paint lock, no handle or no reason to show it, placement is deferred by leaving
    // sfCaretChanged set.
    if (FPaintLock > 0 || !HandleAllocated() || (!Focused() && !FShowCaretUnfocused)) {
        SetState(sfCaretChanged, true);
        return;
    }
    SetState(sfCaretChanged, false);
    TPoint p = DisplayPointToClient(CaretDisplayPoint());
    p.X += FCaretOffset.X;
    p.Y += FCaretOffset.Y + 1;
    const TRect r = Bounds(p.X, p.Y, FCaretSize.cx, FCaretSize.cy);
    // Only the top-left corner is tested: it must lie right of the gutter and inside the client
    // area.
    const bool visible = !FOptions.Contains(eoNoCaret) && p.X >= FGutterWidth && p.X < ClientWidth() && p.Y >= 0 &&
                         p.Y < ClientHeight();
    // The old rectangle is repainted first so no stale caret remains where it stood.
    if (FCaretShown)
        InvalidateArea(FCaretRect, false);
    FCaretRect = r;
    FCaretShown = visible;
    // Each placement restarts the blink in the visible phase.
    FCaretBlinkOn = true;
    if (visible) {
        InvalidateArea(r, false);
        const int flash = QApplication::cursorFlashTime();
        // The timer fires every half flash period, one tick per on or off phase; a flash time of 0
        // or less means no blinking.
        if (flash > 0)
            SetTimer(SrcEditCaretTimer, static_cast<unsigned>(flash / 2));
        else
            KillTimer(SrcEditCaretTimer);
    } else {
        KillTimer(SrcEditCaretTimer);
    }
    if (Focused())
        QApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TCustomSrcEdit::HideCaret()
{
    if (FCaretShown) {
        InvalidateArea(FCaretRect, false);
        FCaretShown = false;
    }
    // The timer is stopped even if nothing was shown.
    KillTimer(SrcEditCaretTimer);
}

void TCustomSrcEdit::CaretBlinkTick()
{
    // A hidden caret stops its own timer on the next tick.
    if (!FCaretShown) {
        KillTimer(SrcEditCaretTimer);
        return;
    }
    FCaretBlinkOn = !FCaretBlinkOn;
    InvalidateArea(FCaretRect, false);
}

void TCustomSrcEdit::SetShowCaretUnfocused(bool flag)
{
    if (flag == FShowCaretUnfocused)
        return;
    FShowCaretUnfocused = flag;
    // A focused editor shows its caret anyway, so only the unfocused state needs changing.
    if (State(sfDestroying) || Focused())
        return;
    if (flag) {
        CreateCaretShape();
    } else {
        HideCaret();
    }
}
