// The word-wrap plug-in: the row map of an editor's lines.

#include "SrcEdit/Source/text/SrcEditWordWrap.h"

#include "SrcEdit/Source/text/SrcEditStringList.h"

#include "Platform/text/Format.h"
#include "Platform/text/TextChars.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A display column that continues the wide character started in the column before it.
constexpr std::uint16_t ContinuationCell = 0x100;
// Row lengths are stored in single bytes (uint8_t), so no row, and no wrap width, may exceed 255
// columns.
constexpr int MaxRow = 255;

bool IsBlank(std::uint16_t cell)
{
    return cell == ' ' || cell == '\t';
}

// One cell per display column: the first byte of the character that starts there, or
// ContinuationCell.
void BuildCells(std::string_view text, std::vector<std::uint16_t>& cells)
{
    // The vector is reused from line to line, so it is cleared first. Its size ends up at most the
    // byte count, since every character takes at least one byte.
    cells.clear();
    cells.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const int len = TextChars::CharLength(text, i);
        cells.push_back(static_cast<unsigned char>(text[i]));
        // For example, "a" followed by a three-byte character two columns wide gives the cells
        // 'a', that character's first byte, ContinuationCell. A multi-byte character one column
        // wide gives one cell. ContinuationCell is above 255, so it can never equal a stored byte.
        if (len > 1 && TextChars::CharColumns(text, i) == 2)
            cells.push_back(ContinuationCell);
        i += static_cast<size_t>(len);
    }
}

void Check(bool condition)
{
    if (!condition)
        throw EAssertionFailed("Assertion failed");
}

size_t RoundUpAbove(size_t need, size_t step)
{
    // This always returns strictly more than need: need 300 with step 256 gives 512, and need 512
    // with step 512 gives 1024.
    return (need / step + 1) * step;
}

} // namespace

TSrcWordWrapPlugin::TSrcWordWrapPlugin(const ISrcWordWrapOwner* owner) : FOwner(owner)
{
    if (!owner)
        throw Exception("TSrcWordWrapPlugin must be owned by TCustomSrcEdit");
    // The constructor builds the whole row map at once, so the tables are valid as soon as the
    // plug-in exists.
    Rewrap();
}

int TSrcWordWrapPlugin::RowsBefore(int lineIndex) const
{
    return lineIndex == 0 ? 0 : FLineOffsets[static_cast<size_t>(lineIndex) - 1];
}

int TSrcWordWrapPlugin::RowCount() const
{
    return FLineOffsets.empty() ? 0 : FLineOffsets.back();
}

int TSrcWordWrapPlugin::RowLength(int row) const
{
    if (row < 1 || row > RowCount())
        throw EListError(Format("List index out of bounds (%d)", {row}));
    // Rows are 1-based here, while FRowLengths is 0-based.
    return FRowLengths[static_cast<size_t>(row) - 1];
}

TDisplayPoint TSrcWordWrapPlugin::LineToRowPos(int column, int line) const
{
    // Lines past the end map one to one onto rows past the last row.
    if (line > LineCount())
        return {column, RowCount() + line - LineCount()};
    Check(line >= 1);
    const int first = RowsBefore(line - 1);
    const int end = FLineOffsets[static_cast<size_t>(line) - 1];
    int before = 0; // columns of the line's rows before the current one
    for (int row = first; row < end; ++row) {
        const int length = FRowLengths[static_cast<size_t>(row)];
        // A column exactly at a row's end stays on that row. For rows of 10 and 10, column 10
        // gives row 1, column 10, and column 11 gives row 2, column 1. The line's last row takes
        // every column beyond.
        if (before + length >= column || row == end - 1)
            return {column - before, row + 1};
        before += length;
    }
    return {column, first + 1}; // not reached: every line has at least one row
}

TLineColumn TSrcWordWrapPlugin::RowToLinePos(int column, int row) const
{
    if (row > RowCount())
        return {column, row + LineCount() - RowCount()};
    Check(row >= 1);
    const auto line = std::lower_bound(FLineOffsets.begin(), FLineOffsets.end(), row);
    const int lineIndex = static_cast<int>(line - FLineOffsets.begin());
    const int first = RowsBefore(lineIndex);
    // On the line's last row the column may reach one past the wrap width. On any other row it is
    // held to one past that row's length. With rows 8 and 5 and a width of 10, row 1 column 12
    // becomes column 9. Row 2 column 12 becomes 11 + 8 = 19.
    const int limit = row == *line ? FMaxRowLength + 1 : FRowLengths[static_cast<size_t>(row) - 1] + 1;
    column = std::min(column, limit);
    for (int r = first; r < row - 1; ++r)
        column += FRowLengths[static_cast<size_t>(r)];
    return {column, lineIndex + 1};
}

void TSrcWordWrapPlugin::CutRows(const std::vector<std::uint16_t>& cells, std::vector<std::uint8_t>& rows) const
{
    const int length = static_cast<int>(cells.size());
    const int tabWidth = std::max(FOwner->TabWidth(), 1);
    auto cell = [&](int column) { return cells[static_cast<size_t>(column)]; };
    int start = 0;
    // next is the first column past a full-width row. The loop runs only while the rest of the
    // line is wider than the wrap width.
    int next = start + FMaxRowLength;
    while (next < length) {
        int end = next;
        if (IsBlank(cell(next))) {
            // The blanks stay at the end of this row, which may grow past the width.
            while (end < length && IsBlank(cell(end)))
                ++end;
        } else {
            // The break is searched only above FMinRowLength, so a row never gets too short. With
            // a width of 80 the search covers columns 55 to 79, and a row cut at a break keeps at
            // least 56 columns. If no break character is found, the cut stays at the width.
            for (int k = next - 1; k > start + FMinRowLength; --k) {
                const std::uint16_t c = cell(k);
                if (c != ContinuationCell && FBreakChars.test(c)) {
                    end = k + 1;
                    break;
                }
            }
        }
        // Only the blank extension can push a row past 255 columns.
        if (end - start > MaxRow) {
            end = start + MaxRow;
            // This is the last multiple of the tab width within 255 columns, for example 252 for a
            // tab width of 4. A cut landing on a tab cell backs off to it.
            const int floor = start + MaxRow - MaxRow % tabWidth;
            int back = end;
            while (back > floor && cell(back) == '\t')
                --back;
            // why: a tab width above 255 puts the floor at the row start; an empty row would
            // never advance the cut.
            if (back > start)
                end = back;
        }
        if (end < length && cell(end) == ContinuationCell) {
            // Keep the wide character whole; a row too narrow for it takes it anyway.
            end = end - 1 > start ? end - 1 : end + 1;
        }
        rows.push_back(static_cast<std::uint8_t>(end - start));
        start = end;
        next = start + FMaxRowLength;
    }
    // A line ending exactly at a cut gets no empty row after it. An empty line still gets one row
    // of length 0.
    if (start < length || length == 0)
        rows.push_back(static_cast<std::uint8_t>(length - start));
}

int TSrcWordWrapPlugin::WrapLine(int lineIndex)
{
    std::vector<std::uint16_t> cells;
    // Only this line is re-cut. The rows of every other line stay untouched.
    BuildCells(FOwner->LineStore().ExpandedLine(lineIndex), cells);
    std::vector<std::uint8_t> rows;
    CutRows(cells, rows);

    const int first = RowsBefore(lineIndex);
    const int oldCount = FLineOffsets[static_cast<size_t>(lineIndex)] - first;
    const int newCount = static_cast<int>(rows.size());
    const int delta = newCount - oldCount;
    if (delta > 0) {
        ReserveRows(FRowLengths.size() + static_cast<size_t>(delta));
        // The new zeros are inserted after the line's old rows, and the copy below then overwrites
        // all of the line's rows.
        FRowLengths.insert(FRowLengths.begin() + first + oldCount, static_cast<size_t>(delta), 0);
    } else if (delta < 0) {
        FRowLengths.erase(FRowLengths.begin() + first + newCount, FRowLengths.begin() + first + oldCount);
    }
    std::copy(rows.begin(), rows.end(), FRowLengths.begin() + first);
    // The shift starts at lineIndex itself, because each offset counts the rows up to and
    // including its own line.
    if (delta != 0)
        for (size_t i = static_cast<size_t>(lineIndex); i < FLineOffsets.size(); ++i)
            FLineOffsets[i] += delta;
    return delta;
}

int TSrcWordWrapPlugin::LinesAdded(int index, int count)
{
    // With no width there are no tables to update, so every change reports 0 rows.
    if (FMaxRowLength == 0)
        return 0;
    Check(index >= 0 && index <= LineCount() && count > 0);
    // why: the rows of all new lines are cut first and go in at once; wrapping the lines one by
    // one in place moved the offsets of every line after each of them, quadratic for a load.
    const int firstRow = RowsBefore(index);
    std::vector<std::int32_t> offsets;
    offsets.reserve(static_cast<size_t>(count));
    std::vector<std::uint8_t> rows;
    std::vector<std::uint16_t> cells;
    for (int i = index; i < index + count; ++i) {
        BuildCells(FOwner->LineStore().ExpandedLine(i), cells);
        CutRows(cells, rows);
        // rows is not cleared between lines, so each offset is cumulative. Inserting two lines at
        // a first row of 7, with 1 and 3 rows, gives offsets 8 and 11 and adds 4 rows.
        offsets.push_back(firstRow + static_cast<std::int32_t>(rows.size()));
    }
    const int added = static_cast<int>(rows.size());
    ReserveRows(FRowLengths.size() + rows.size());
    FRowLengths.insert(FRowLengths.begin() + firstRow, rows.begin(), rows.end());
    ReserveLines(FLineOffsets.size() + offsets.size());
    FLineOffsets.insert(FLineOffsets.begin() + index, offsets.begin(), offsets.end());
    for (size_t i = static_cast<size_t>(index + count); i < FLineOffsets.size(); ++i)
        FLineOffsets[i] += added;
    return added;
}

int TSrcWordWrapPlugin::LinesRemoved(int index, int count)
{
    if (FMaxRowLength == 0)
        return 0;
    Check(index >= 0 && count > 0 && index + count <= LineCount());
    const int firstRow = RowsBefore(index);
    // This is the end row of the last removed line, so the erased range covers every row of the
    // removed lines.
    const int endRow = FLineOffsets[static_cast<size_t>(index + count) - 1];
    const int removed = endRow - firstRow;
    FRowLengths.erase(FRowLengths.begin() + firstRow, FRowLengths.begin() + endRow);
    FLineOffsets.erase(FLineOffsets.begin() + index, FLineOffsets.begin() + index + count);
    for (size_t i = static_cast<size_t>(index); i < FLineOffsets.size(); ++i)
        FLineOffsets[i] -= removed;
    return removed;
}

int TSrcWordWrapPlugin::LinesReplaced(int index, int count)
{
    if (FMaxRowLength == 0)
        return 0;
    Check(index >= 0 && count > 0 && index + count <= LineCount());
    // The sum of the per-line deltas tells the caller how far the later rows moved.
    int change = 0;
    for (int i = index; i < index + count; ++i)
        change += WrapLine(i);
    return change;
}

void TSrcWordWrapPlugin::WidthChanged()
{
    // The tables are rebuilt only when the clamped width changes. A resize that keeps the same
    // width costs nothing.
    if (std::clamp(FOwner->CharsInWindow(), 0, MaxRow) != FMaxRowLength)
        Rewrap();
}

void TSrcWordWrapPlugin::Rewrap()
{
    FMaxRowLength = static_cast<std::uint8_t>(std::clamp(FOwner->CharsInWindow(), 0, MaxRow));
    // The minimum row length is the width minus a third of it, and at least 1. A width of 80 gives
    // 54.
    FMinRowLength = static_cast<std::uint8_t>(std::max(FMaxRowLength - FMaxRowLength / 3, 1));
    // Any byte that cannot be part of an identifier is a break character.
    FBreakChars = ~FOwner->GetIdentifierChars();
    const TSrcEditStringList& lines = FOwner->LineStore();
    if (lines.Count() == 0 || FMaxRowLength == 0) {
        // The tables are emptied rather than filled when there are no lines or no width. The
        // Lines* methods then return 0 until a later rewrap.
        EmptyTables();
        return;
    }
    FLineOffsets.clear();
    FRowLengths.clear();
    ReserveLines(static_cast<size_t>(lines.Count()));
    // One row per line is reserved as a first guess. The loop below grows the row table as needed.
    ReserveRows(static_cast<size_t>(lines.Count()));
    std::vector<std::uint16_t> cells;
    std::vector<std::uint8_t> rows;
    for (int i = 0; i < lines.Count(); ++i) {
        BuildCells(lines.ExpandedLine(i), cells);
        rows.clear();
        CutRows(cells, rows);
        ReserveRows(FRowLengths.size() + rows.size());
        FRowLengths.insert(FRowLengths.end(), rows.begin(), rows.end());
        FLineOffsets.push_back(static_cast<std::int32_t>(FRowLengths.size()));
    }
}

void TSrcWordWrapPlugin::ReserveLines(size_t count)
{
    // Capacity grows in steps of 256 lines (512 rows in ReserveRows), so a run of small inserts
    // does not reallocate on each call.
    if (count > FLineOffsets.capacity())
        FLineOffsets.reserve(RoundUpAbove(count, 256));
}

void TSrcWordWrapPlugin::ReserveRows(size_t count)
{
    if (count > FRowLengths.capacity())
        FRowLengths.reserve(RoundUpAbove(count, 512));
}

void TSrcWordWrapPlugin::EmptyTables()
{
    FLineOffsets.clear();
    // shrink_to_fit releases the memory of a large document once wrapping has nothing to map.
    FLineOffsets.shrink_to_fit();
    FRowLengths.clear();
    FRowLengths.shrink_to_fit();
}
