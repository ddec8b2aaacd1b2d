// The compare window's rows: laying out a comparison in both panes, the overview strip,
// scrolling both panes together, stepping from difference to difference and copying a block
// from one pane to the other.

#include "compare/zuCompareMainForm.h"

#include "compare/CodeEditor.h"
#include "compare/DiffUnit.h"
#include "compare/zuCompareWidgets.h"

#include <QApplication>
#include <QClipboard>

namespace {

// Counts decimal digits by dividing by 10 until the value drops below 10, so 0 and 9 give 1, 10
// gives 2 and 1234 gives 4; FillPanes uses it to size the line-number gutter.
int DecimalDigits(size_t value)
{
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

// The rows of one pane while they are laid out.
struct TRows {
    // The four vectors run in parallel, with one entry per row, and FillPanes copies them onto the
    // pane's line objects by row index.
    std::vector<std::string> Texts;
    std::vector<TColor> Colors;
    // Holds the 1-based line number in the file, or 0 for a filler row; PaintMargin draws nothing
    // for 0.
    std::vector<std::int32_t> Numbers;
    // Holds the 0-based index of the row's line in its file; for a filler it holds the count of
    // this file's lines that come before it.
    std::vector<std::int32_t> Places;

    void Line(const TTextLines& lines, int index, TColor color)
    {
        Texts.push_back(lines[static_cast<size_t>(index)]);
        Colors.push_back(color);
        // For index 4 this gives line number 5 and place 4.
        Numbers.push_back(index + 1);
        Places.push_back(index);
    }
    // An empty row facing a line of the other file; `place` lines of this file come before it.
    void Filler(int place, TColor color)
    {
        Texts.emplace_back();
        Colors.push_back(color);
        Numbers.push_back(0);
        Places.push_back(place);
    }
};

} // namespace

void TCompareMainForm::FillPanes()
{
    // Stops the Lines().OnChange handler set in ConnectPane from marking the side edited while
    // rows are assigned; TEnd clears the flag on every exit, exceptions included.
    FFilling = true;
    const struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{FFilling};
    const TTextLines& file1 = FSides[0].Lines;
    const TTextLines& file2 = FSides[1].Lines;
    const bool differencesOnly = acDiffOnly->isChecked();
    TRows left, right;
    int i1 = 0, i2 = 0;
    // Moves both file cursors forward together until i1 reaches `until`. With differences only, it
    // emits nothing and shifts i2 by the same distance: i1=3, i2=5, until=7 gives i1=7, i2=9.
    // Otherwise it pairs the lines as unchanged rows and also stops when file2 runs out.
    const auto unchanged = [&](int until) {
        if (differencesOnly) {
            i2 += until - i1;
            i1 = until;
            return;
        }
        for (; i1 < until && i2 < static_cast<int>(file2.size()); ++i1, ++i2) {
            left.Line(file1, i1, clWindow);
            right.Line(file2, i2, clWindow);
        }
    };
    for (const TDiffChange& c : FDiff->Changes()) {
        unchanged(c.Line1);
        switch (c.Kind) {
        // Each added line of file2 faces a filler on the left placed at c.Line1; i1 stays at
        // c.Line1 and i2 moves past the block.
        case dcAdded:
            for (int k = 0; k < c.Count; ++k, ++i2) {
                left.Filler(c.Line1, FAddColor);
                right.Line(file2, i2, FAddColor);
            }
            i1 = c.Line1;
            i2 = c.Line2 + c.Count;
            break;
        case dcModified:
            // Pairs file1's lines from c.Line1 with file2's lines from the current i2, one row per
            // changed line.
            for (int j = 0; j < c.Count; ++j) {
                left.Line(file1, c.Line1 + j, FModColor);
                right.Line(file2, i2 + j, FModColor);
            }
            i1 = c.Line1 + c.Count;
            i2 = c.Line2 + c.Count;
            break;
        case dcDeleted:
            // Each deleted line of file1 faces a filler on the right placed at i2, and i2 does not
            // move.
            for (int k = 0; k < c.Count; ++k) {
                left.Line(file1, c.Line1 + k, FDelColor);
                right.Filler(i2, FDelColor);
            }
            i1 = c.Line1 + c.Count;
            break;
        }
    }
    // The unchanged tail after the last change is laid out only when all lines are shown.
    if (!differencesOnly)
        unchanged(static_cast<int>(file1.size()));

    // Every branch above pushes one row to each side, so both panes get the same row count and row
    // r faces row r.
    const TRows* rows[2] = {&left, &right};
    for (int side = 0; side < 2; ++side) {
        TSide& s = FSides[side];
        TCodeEdit& pane = *s.Pane;
        // From here on, the numbers come from the rows' LineNumber and not from the pane's own
        // count.
        pane.SetAutoLineNum(false);
        pane.Lines().AssignLines(rows[side]->Texts);
        // One flag per file line: it is 1 if the line appears in the pane, so unchanged lines
        // hidden by differences only stay 0.
        s.Shown.assign(s.Lines.size(), 0);
        s.LaidOut = true;
        for (int row = 0; row < pane.Lines().Count(); ++row) {
            TLineObj& line = pane.Lines().GetLineObj(row);
            line.Color = rows[side]->Colors[static_cast<size_t>(row)];
            line.LineNumber = rows[side]->Numbers[static_cast<size_t>(row)];
            line.Place = rows[side]->Places[static_cast<size_t>(row)];
            if (line.LineNumber > 0)
                s.Shown[static_cast<size_t>(line.LineNumber - 1)] = 1;
        }
        // Uses the file's digit count plus one character: a 1234-line file gives (4+1)*CharWidth.
        pane.SetGutterWidth((DecimalDigits(s.Lines.size()) + 1) * pane.CharWidth());
        // Keeps the layout from counting as an edit; Compare asks before discarding panes whose
        // lines are modified.
        pane.Lines().SetModified(false);
    }
    BuildOverview();
    UpdateMarker();
    // The caret stays where it was, on a row that may have another kind now.
    UpdateCopyCommands();
}

void TCompareMainForm::BuildOverview()
{
    // The rows line up across panes, so pane 0's colors stand for both; the pane's background
    // color is passed as the color of unchanged rows.
    const TLines& lines = Pane(0)->Lines();
    std::vector<TColor> colors(static_cast<size_t>(lines.Count()));
    for (int row = 0; row < lines.Count(); ++row)
        colors[static_cast<size_t>(row)] = lines.GetLineObj(row).Color;
    FOverview->Build(colors, Pane(0)->Color());
}

void TCompareMainForm::UpdateMarker()
{
    FOverview->UpdatePosition();
}

void TCompareMainForm::SyncScroll(int side)
{
    // Setting the other pane's first row raises its OnScroll, which calls back here; FSyncing
    // stops that echo.
    if (!FComparisonShown || FSyncing)
        return;
    FSyncing = true;
    Pane(1 - side)->SetFirstRow(Pane(side)->FirstRow());
    FSyncing = false;
    UpdateMarker();
}

// Rows a and b count as one block when, in both panes, both are in range, have the same color, and
// any two nonzero line numbers advance exactly as the rows do. Rows 10 and 11 with numbers 40 and
// 41 match, but 40 and 57 do not. Unchanged rows form blocks too.
bool TCompareMainForm::SameBlock(int a, int b) const
{
    for (int side = 0; side < 2; ++side) {
        const TLines& lines = Pane(side)->Lines();
        if (a < 0 || b < 0 || a >= lines.Count() || b >= lines.Count())
            return false;
        const TLineObj& first = lines.GetLineObj(a);
        const TLineObj& second = lines.GetLineObj(b);
        if (first.Color != second.Color)
            return false;
        // why: with "Show Differences Only" two blocks of one kind can touch; their numbers jump.
        if (first.LineNumber > 0 && second.LineNumber > 0 && second.LineNumber - first.LineNumber != b - a)
            return false;
    }
    return true;
}

// ---- from difference to difference

void TCompareMainForm::NextDifference()
{
    TCodeEdit* pane = FActivePane;
    if (!pane || pane->Lines().Count() == 0)
        return;
    const TLines& lines = pane->Lines();
    const int count = lines.Count();
    int row = pane->CaretRow();
    // Walks to the last row of the caret's block and then one row past it.
    while (row + 1 < count && SameBlock(row, row + 1))
        ++row;
    ++row;
    // Skips unchanged rows, which have the pane's background color, so the caret lands on the
    // first row of the next changed block.
    while (row < count && lines.GetLineObj(row).Color == pane->Color())
        ++row;
    if (row >= count) {
        // Beeps counts the failed steps alongside the sound.
        ++Beeps;
        QApplication::beep();
        return;
    }
    pane->SetCaretPoint(0, row);
    pane->ScrollCaretIntoView();
    // Finds the block's last row; if that row is below the view, the block is scrolled to the top.
    // With FirstRow 0, 30 visible rows and a block ending at row 35, 36 >= 30, so the first row
    // becomes the block's start.
    int end = row;
    while (end + 1 < count && SameBlock(end, end + 1))
        ++end;
    if (end + 1 >= pane->FirstRow() + pane->VisibleRows())
        pane->SetFirstRow(row);
}

void TCompareMainForm::PreviousDifference()
{
    TCodeEdit* pane = FActivePane;
    if (!pane)
        return;
    const TLines& lines = pane->Lines();
    int row = pane->CaretRow();
    if (lines.Count() == 0) {
        ++Beeps;
        QApplication::beep();
        return;
    }
    // Backs up to the start of the caret's block, steps one row above it and skips unchanged rows
    // upward.
    while (row > 0 && SameBlock(row - 1, row))
        --row;
    --row;
    while (row >= 0 && lines.GetLineObj(row).Color == pane->Color())
        --row;
    if (row < 0) {
        ++Beeps;
        QApplication::beep();
        return;
    }
    // Moves from the bottom of the earlier block to its first row, so the caret always lands on a
    // block's start.
    while (row > 0 && SameBlock(row - 1, row))
        --row;
    pane->SetCaretPoint(0, row);
    pane->ScrollCaretIntoView();
}

// ---- copying a block

void TCompareMainForm::CopyBlock(int source)
{
    // The command stays disabled after any early return below until UpdateCopyCommands runs again,
    // for example on the next caret move.
    TAction* command = source == 0 ? acCopyRight : acCopyLeft;
    command->SetEnabled(false);
    TCodeEdit* from = Pane(source);
    TCodeEdit* to = Pane(1 - source);
    // Copies only from the pane that has focus, and only while a comparison is laid out.
    if (!FComparisonShown || FActivePane != from || from->Lines().Count() == 0)
        return;
    const int row = from->CaretRow();
    const TColor color = from->Lines().GetLineObj(row).Color;
    // The caret must sit on an added, modified or deleted row.
    if (!IsChangedColor(color))
        return;
    int first = row, last = row;
    while (first > 0 && SameBlock(first - 1, first))
        --first;
    while (last + 1 < from->Lines().Count() && SameBlock(last, last + 1))
        ++last;
    // The target must still hold rows through `last`, with the block's color at both ends; edits
    // in the target can shift rows out of line.
    if (to->Lines().Count() < last + 1 || to->Lines().GetLineObj(first).Color != color ||
        to->Lines().GetLineObj(last).Color != color)
        return;

    // The rows keep their places in the files, so that saving puts the new text where the old was.
    std::vector<std::int32_t> places;
    // Ends true only when every source row is a filler (number 0) and not marked Modified.
    bool fillers = true;
    for (int r = first; r <= last; ++r) {
        places.push_back(to->Lines().GetLineObj(r).Place);
        const TLineObj& line = from->Lines().GetLineObj(r);
        fillers = fillers && line.LineNumber == 0 && !line.Modified;
    }
    // Selects whole rows, from the start of row `first` to the start of row `last + 1`.
    const auto selectRows = [first, last](TCodeEdit* pane) {
        const int start = pane->PointToOffset(0, first);
        pane->SetSelStart(start);
        pane->SetSelLength(pane->PointToOffset(0, last + 1) - start);
    };
    selectRows(to);
    if (fillers) {
        // Filler rows stand for no lines: their counterparts are removed and become fillers too,
        // instead of blank lines that would be saved.
        std::string breaks;
        // Writes one line break per row, so three rows become three breaks and the row count does
        // not change.
        for (int r = first; r <= last; ++r)
            breaks += "\r\n";
        to->InsertText(breaks);
    } else {
        selectRows(from);
        // An empty selection clears the clipboard, so the paste replaces the target rows with
        // nothing. Either way the user's clipboard is overwritten.
        if (from->SelLength() > 0)
            from->CopyToClipboard();
        else
            QApplication::clipboard()->clear();
        to->PasteFromClipboard();
    }
    // The paste can change the target's row count, so rows past its end are skipped.
    for (int r = first; r <= last && r < to->Lines().Count(); ++r) {
        TLineObj& line = to->Lines().GetLineObj(r);
        line.Place = places[static_cast<size_t>(r - first)];
        if (fillers) {
            line.Color = color;
            line.LineNumber = 0;
            line.Modified = false;
        }
    }
    // Repaints the target so that the changed row colors show.
    to->Invalidate();
}
