// The editing commands that indent and change case: Tab and Shift+Tab, block indent and
// unindent, and the word and block case commands.

#include "SrcEdit/Source/view/SrcEdit.h"

#include "SrcEdit/Source/view/SrcEditScopes.h"

#include "Platform/core/QtBridge.h"

#include <QString>
#include <algorithm>

namespace {

// Joins the pieces with "\r\n" between them and none after the last, so an empty vector gives an
// empty string and a single piece comes back unchanged.
std::string Join(const std::vector<std::string>& pieces)
{
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += pieces[i];
    }
    return out;
}

} // namespace

// Decides whether Tab and Shift+Tab act on the block. Any selection that spans lines does so
// outside column mode. Otherwise the selection must start at char 1 and end on the caret's line
// past its last character. A multi-line column selection gets only this second test.
bool TCustomSrcEdit::TabIndentsSelection() const
{
    if (!HasSelection())
        return false;
    const TBufferCoord s = GetSelectionStart();
    const TBufferCoord e = GetSelectionEnd();
    if (s.LineNumber != e.LineNumber && FActiveSelectionMode != TSrcSelectionMode::smColumn)
        return true;
    return s.CharIndex == 1 && e.LineNumber == FCaret.LineNumber && e.CharIndex > LineLength(FCaret.LineNumber);
}

// ---- Tab

void TCustomSrcEdit::InsertTabAtCaret()
{
    if (ReadOnly())
        return;
    if (FOptions.Contains(eoTabIndent) && TabIndentsSelection()) {
        // A single-line selection is whole-line by the test above. After the indent, its start is
        // pulled back to char 1 so it still covers the new indent.
        const bool wholeLine = GetSelectionStart().LineNumber == GetSelectionEnd().LineNumber;
        IndentBlock();
        if (wholeLine) {
            // Both ends are on one line here, so the smaller char index is the start, whichever of
            // the two fields holds it.
            if (FBlockBegin.CharIndex < FBlockEnd.CharIndex)
                FBlockBegin.CharIndex = 1;
            else
                FBlockEnd.CharIndex = 1;
            InvalidateSelectionRows();
        }
        return;
    }
    const int lineNumber = FCaret.LineNumber;
    // A display column, with tabs expanded; it is recomputed inside the undo block.
    int caretColumn = CharIndexToColumn(FCaret.CharIndex, FTabWidth, LineText(lineNumber));
    // The smart target: the start of the next word, after the caret's column, on the nearest
    // line above that reaches that column.
    int smartTarget = 0;
    // Lines above whose expanded length falls short of the caret's column are skipped. If no line
    // qualifies, smartTarget stays 0 and an ordinary tab is inserted.
    if (FOptions.Contains(eoSmartTabs) && lineNumber > 1) {
        for (int above = lineNumber - 1; above >= 1; --above) {
            const std::string text = LineText(above);
            if (ExpandedTextLength(text, FTabWidth) < caretColumn)
                continue;
            // i is the 0-based index at the caret's column. Skipping the rest of the word, then
            // the blanks, lands on the next word's start or the line's end. Example: above line
            // "int  x", caret column 2: i goes 1→4→5, so smartTarget is column 6.
            int i = SrcEditColumnToCharIndex(text, caretColumn, FTabWidth) - 1;
            while (i < static_cast<int>(text.size()) && !SrcEditIsBlank(text[static_cast<size_t>(i)]))
                ++i;
            while (i < static_cast<int>(text.size()) && SrcEditIsBlank(text[static_cast<size_t>(i)]))
                ++i;
            smartTarget = CharIndexToColumn(i + 1, FTabWidth, text);
            break;
        }
    }
    int newChar = FCaret.CharIndex;
    // Deleting the selection and inserting the tab share one undo step.
    WithUndoBlock([&] {
        if (HasSelection()) {
            RecordSelectionDeletion();
            PutSelectionText({});
        }
        const std::string line = LineText(FCaret.LineNumber);
        // Deleting a selection can move the caret, so the column is taken again.
        caretColumn = CharIndexToColumn(FCaret.CharIndex, FTabWidth, line);
        // The width is the gap to the smart target, else a full tab width. With eoTabsToSpaces it
        // is only up to the next multiple of FTabWidth, counted in chars. Example: width 4, char 6
        // gives 4 - 5 % 4 = 3 spaces.
        int width = smartTarget > caretColumn ? smartTarget - caretColumn : 0;
        if (width == 0) {
            width = FTabWidth;
            if (FOptions.Contains(eoTabsToSpaces))
                width = FTabWidth - (FCaret.CharIndex - 1) % FTabWidth;
        }
        // The first tab stop after the caret's column. Example with width 4: column 5 gives 9, and
        // column 3 gives 5.
        const int nextStop = ((caretColumn - 1) / FTabWidth + 1) * FTabWidth + 1;
        std::string text;
        newChar = FCaret.CharIndex;
        if (FOptions.Contains(eoTabsToSpaces)) {
            text.assign(static_cast<size_t>(width), ' ');
            newChar += width;
        } else if (FOptions.Contains(eoTrimTrailingSpaces) && FCaret.CharIndex > static_cast<int>(line.size())) {
            // Nothing is written: the caret only moves in virtual space.
            newChar += (smartTarget > caretColumn ? smartTarget : nextStop) - caretColumn;
        } else {
            // With tabs kept, a smart target is reached with a single tab if anything but tabs and
            // trimmable blanks precedes the caret. Otherwise it is reached with tabs up to the
            // last stop not past the target, then spaces. Example: width 4, column 2, target 11:
            // tabs to 5 and 9, then 2 spaces.
            if (smartTarget > caretColumn) {
                std::string before = line.substr(0, std::min(line.size(), static_cast<size_t>(FCaret.CharIndex - 1)));
                before.erase(std::remove(before.begin(), before.end(), '\t'), before.end());
                if (!SrcEditTrimTrailing(before).empty()) {
                    text = "\t";
                } else {
                    int column = caretColumn;
                    // A target before the next stop is reached with spaces alone.
                    if (smartTarget >= nextStop) {
                        text += '\t';
                        column = nextStop;
                        while (column + FTabWidth <= smartTarget) {
                            text += '\t';
                            column += FTabWidth;
                        }
                    }
                    text.append(static_cast<size_t>(smartTarget - column), ' ');
                }
            } else {
                text = "\t";
            }
            newChar += static_cast<int>(text.size());
            // The caret is placed by display width, since a blank line's text will be trimmed.
            // Example: a tab at column 1 with width 4 moves the caret 4 chars, not 1.
            if (FOptions.Contains(eoTrimTrailingSpaces) && SrcEditBlanksOnly(line)) {
                // On a blank line the caret keeps the text's display width, as it will be trimmed.
                int column = caretColumn;
                for (char c : text)
                    column += c == '\t' ? FTabWidth - (column - 1) % FTabWidth : 1;
                newChar = FCaret.CharIndex + column - caretColumn;
            }
        }
        // Nothing is written or recorded when text is empty. Column-mode insertions are not
        // recorded here as an insertion.
        if (!text.empty()) {
            FillCaretLine();
            const TBufferCoord start = FCaret;
            PutSelectionText(text);
            if (FActiveSelectionMode != TSrcSelectionMode::smColumn)
                RecordInsertion(start, FCaret, {});
        }
    });
    // The caret is moved after the undo block closes, in past-end-of-line mode, so a newChar
    // beyond the line's end stays where it was computed.
    WithPastEolMode([&] { MoveCaret(MakeBufferCoord(newChar, lineNumber)); });
    ScrollCaretIntoView();
}

void TCustomSrcEdit::RemoveTabAtCaret()
{
    if (ReadOnly())
        return;
    // With eoTabIndent and a block selection, Shift+Tab unindents the whole block instead.
    if (FOptions.Contains(eoTabIndent) && TabIndentsSelection()) {
        UnindentBlock();
        return;
    }
    const int lineNumber = FCaret.LineNumber;
    const std::string line = LineText(lineNumber);
    const int caretChar = FCaret.CharIndex;
    int x = caretChar;
    // Finds the start of the word on the nearest line above, at least x-1 long, that ends before
    // the caret. Only spaces count as blanks here. Example: above line "    foo bar", caret 9: pos
    // goes 8→7→4, so x is 5.
    if (FOptions.Contains(eoSmartTabs) && x > 1 && lineNumber <= LineCount()) {
        for (int above = lineNumber - 1; above >= 1; --above) {
            const std::string text = LineText(above);
            if (static_cast<int>(text.size()) < x - 1)
                continue;
            int pos = x - 1;
            while (pos >= 1 && text[static_cast<size_t>(pos - 1)] == ' ')
                --pos;
            while (pos >= 1 && text[static_cast<size_t>(pos - 1)] != ' ')
                --pos;
            x = std::max(pos + 1, 1);
            break;
        }
    }
    if (x == caretChar) {
        // The previous tab stop. Example with width 4: caret 7 gives 5, and caret 5 or 2 gives 1.
        const int stop = FTabWidth * ((caretChar - 2) / FTabWidth) + 1;
        // why: a caret right after the last character is on the line, not beyond it; jumping
        // to the previous tab stop from there would delete the characters before the caret.
        if (static_cast<int>(line.size()) < x - 1)
            x = stop;
        else if (x > stop && line[static_cast<size_t>(x - 2)] == '\t')
            --x;
        else
            while (x > stop && line[static_cast<size_t>(x - 2)] == ' ')
                --x;
    }
    // Nothing left of the caret to remove, as at char 1.
    if (x >= caretChar)
        return;
    // Both ends are clamped to the line, so in virtual space the removed text may be shorter than
    // the caret's move, or empty.
    const int from = std::min(x - 1, static_cast<int>(line.size()));
    const int to = std::min(caretChar - 1, static_cast<int>(line.size()));
    // Empty when the whole range lies beyond the line's end.
    const std::string deleted = from < to ? line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)) : "";
    WithPastEolMode([&] {
        TBufferCoord start = MakeBufferCoord(x, lineNumber);
        TBufferCoord end = MakeBufferCoord(caretChar, lineNumber);
        std::string recorded = deleted;
        if (!deleted.empty()) {
            std::string text = line;
            text.erase(static_cast<size_t>(from), deleted.size());
            // The tail after the removed range is handed over before the shortened line is stored.
            RecordTrimmedTail(lineNumber, std::string_view(line).substr(static_cast<size_t>(to)));
            StoreLine(lineNumber - 1, text);
            // why: what trimming took next to the deleted characters goes back with them on undo.
            int widenedFrom = from;
            int widenedTo = to;
            // The recorded text and the undo start and end are widened to the range
            // WidenStoredDeletion reports.
            recorded = WidenStoredDeletion(line, lineNumber, widenedFrom, widenedTo);
            if (widenedFrom < from)
                start.CharIndex = widenedFrom + 1;
            if (widenedTo > to)
                end.CharIndex = widenedTo + 1;
        }
        // The change is recorded even when nothing was deleted, so undo also restores a caret that
        // only moved in virtual space.
        FUndoList->RecordChange(TSrcUndoReason::urSilentDelete, start, end, recorded, TSrcSelectionMode::smNormal);
        MoveCaret(MakeBufferCoord(x, lineNumber));
    });
}

// ---- block indentation

void TCustomSrcEdit::IndentBlock()
{
    // Does nothing when read-only or when there is no selection.
    if (ReadOnly() || !HasSelection())
        return;
    const TBufferCoord begin = GetSelectionStart();
    const TBufferCoord end = GetSelectionEnd();
    const TBufferCoord oldCaret = FCaret;
    const int lastLine = end.CharIndex == 1 ? end.LineNumber - 1 : end.LineNumber;
    if (lastLine < begin.LineNumber)
        return;
    const std::string unit =
        FOptions.Contains(eoTabsToSpaces) ? std::string(static_cast<size_t>(FTabWidth), ' ') : "\t";
    const int unitLength = static_cast<int>(unit.size());
    const TSrcSelectionMode mode = FActiveSelectionMode;
    // Column mode indents at the leftmost selected column, and other modes at the line start.
    const int column = mode == TSrcSelectionMode::smColumn ? std::min(begin.CharIndex, end.CharIndex) : 1;
    // One unit per line, joined by "\r\n", is inserted as a column block so each line gets its own
    // unit.
    std::vector<std::string> pieces(static_cast<size_t>(lastLine - begin.LineNumber + 1), unit);
    // Both ends shift right by the unit's length, except an end at char 1, whose line got no
    // indent.
    const TBufferCoord shiftedBegin = MakeBufferCoord(begin.CharIndex + unitLength, begin.LineNumber);
    const TBufferCoord shiftedEnd =
        MakeBufferCoord(end.CharIndex == 1 ? 1 : end.CharIndex + unitLength, end.LineNumber);
    WithPaintLock([&] {
        WithUndoBlock([&] {
            WithPastEolMode([&] {
                InsertColumnBlock(MakeBufferCoord(column, begin.LineNumber), MakeBufferCoord(column, lastLine), true,
                                  Join(pieces));
            });
            // Two urIndent records, the old selection and then the shifted one, both in column
            // mode, sit in one undo block with the insertion.
            FUndoList->RecordChange(TSrcUndoReason::urIndent, begin, end, {}, TSrcSelectionMode::smColumn);
            FUndoList->RecordChange(TSrcUndoReason::urIndent, shiftedBegin, shiftedEnd, {},
                                    TSrcSelectionMode::smColumn);
        });
        // why: the caret moves with the end of the selection it stands on; sent to column 1
        // whenever the selection ended there, a caret at the selection's start would leave it.
        const bool caretAtEnd = oldCaret == end;
        const TBufferCoord caret = caretAtEnd ? shiftedEnd
                                              : MakeBufferCoord(oldCaret.CharIndex + unitLength, oldCaret.LineNumber);
        InvalidateSelectionRows();
        WithPastEolMode([&] { MoveCaret(caret); });
        // The anchor goes back to the end the caret is not on.
        FBlockBegin = caretAtEnd ? shiftedBegin : shiftedEnd;
        FBlockEnd = caretAtEnd ? shiftedEnd : shiftedBegin;
        // why: an empty line keeps no indent when trailing blanks are trimmed; without virtual
        // space a selection end left beyond it would make the next edit record text that is
        // not where it went in.
        if (mode != TSrcSelectionMode::smColumn && !FOptions.Contains(eoScrollPastEol)) {
            // Each end is clamped to one past its line's length, for lines that exist.
            for (TBufferCoord* p : {&FBlockBegin, &FBlockEnd})
                if (p->LineNumber <= LineCount())
                    p->CharIndex = std::min(p->CharIndex, LineLength(p->LineNumber) + 1);
        }
        // The saved mode is put back after the edit.
        FActiveSelectionMode = mode;
        InvalidateSelectionRows();
        FStatusChanges.Include(scSelection);
    });
}

// Does nothing when read-only or when there is no selection.
void TCustomSrcEdit::UnindentBlock()
{
    if (ReadOnly() || !HasSelection())
        return;
    const TBufferCoord begin = GetSelectionStart();
    const TBufferCoord end = GetSelectionEnd();
    const TBufferCoord oldCaret = FCaret;
    // As in IndentBlock, a selection ending at char 1 leaves that line out.
    const int lastLine = end.CharIndex == 1 ? end.LineNumber - 1 : end.LineNumber;
    if (lastLine < begin.LineNumber)
        return;
    const TSrcSelectionMode mode = FActiveSelectionMode;
    const int column = mode == TSrcSelectionMode::smColumn ? std::min(begin.CharIndex, end.CharIndex) : 1;
    std::vector<std::string> pieces;
    bool any = false;
    for (int line = begin.LineNumber; line <= lastLine; ++line) {
        const std::string text = LineText(line);
        std::string prefix;
        // Each line loses, at the column, either a tab there, or up to FTabWidth spaces plus a tab
        // that follows fewer of them. Example with width 4: "  \tx" loses "  \t", "      x" loses
        // 4 spaces, and "x" loses nothing.
        size_t i = static_cast<size_t>(column - 1);
        if (i < text.size() && text[i] == '\t') {
            prefix = "\t";
        } else {
            while (i < text.size() && text[i] == ' ' && static_cast<int>(prefix.size()) < FTabWidth)
                prefix += text[i++];
            if (static_cast<int>(prefix.size()) < FTabWidth && i < text.size() && text[i] == '\t')
                prefix += '\t';
        }
        any = any || !prefix.empty();
        pieces.push_back(prefix);
    }
    // No line has anything to remove, so there is no edit and no undo record.
    if (!any)
        return;
    WithPaintLock([&] {
        // Only lines with a non-empty prefix are rewritten, all in one lines update.
        WithLinesUpdate(*FLines, [&] {
            for (int line = begin.LineNumber; line <= lastLine; ++line) {
                const std::string& prefix = pieces[static_cast<size_t>(line - begin.LineNumber)];
                if (prefix.empty())
                    continue;
                std::string text = LineText(line);
                text.erase(static_cast<size_t>(column - 1), prefix.size());
                FLines->Put(line - 1, text);
            }
        });
        // Empty prefixes are kept in the joined text, so the n-th piece belongs to the n-th line.
        FUndoList->RecordChange(TSrcUndoReason::urUnindent, begin, end, Join(pieces), mode);
        // The count of chars removed from a line; lines outside the block lost none.
        auto lost = [&](int line) {
            if (line < begin.LineNumber || line > lastLine)
                return 0;
            return static_cast<int>(pieces[static_cast<size_t>(line - begin.LineNumber)].size());
        };
        TBufferCoord newBegin = begin;
        TBufferCoord newEnd = end;
        TBufferCoord caret = oldCaret;
        // Column-mode coordinates are left as they were. Otherwise the caret and the ends move
        // left by their line's loss, never below 1. A caret or end already at char 1 stays there.
        if (mode != TSrcSelectionMode::smColumn) {
            if (caret.CharIndex > 1)
                caret.CharIndex = std::max(1, caret.CharIndex - lost(caret.LineNumber));
            newBegin.CharIndex = std::max(1, newBegin.CharIndex - lost(begin.LineNumber));
            if (end.CharIndex > 1)
                newEnd.CharIndex = std::max(1, newEnd.CharIndex - lost(end.LineNumber));
        }
        InvalidateSelectionRows();
        WithPastEolMode([&] { MoveCaret(caret); });
        const bool caretAtEnd = oldCaret == end;
        FBlockBegin = caretAtEnd ? newBegin : newEnd;
        FBlockEnd = caretAtEnd ? newEnd : newBegin;
        FActiveSelectionMode = mode;
        InvalidateSelectionRows();
        FStatusChanges.Include(scSelection);
    });
}

// ---- case

namespace {

// Converts via QString. Title case uppercases only the text's first char and lowercases all the
// rest. The default swaps case: a char that uppercasing leaves unchanged is lowercased.
std::string ConvertCase(TSrcEditorCommand command, const std::string& text)
{
    const QString s = QStr(text);
    switch (command) {
    case ecUpperCase:
    case ecUpperCaseBlock:
        return StdStr(s.toUpper());
    case ecLowerCase:
    case ecLowerCaseBlock:
        return StdStr(s.toLower());
    case ecTitleCase:
        return s.isEmpty() ? text : StdStr(s.left(1).toUpper() + s.mid(1).toLower());
    default: {
        QString out;
        for (const QChar c : s) {
            const QChar upper = c.toUpper();
            out += upper == c ? c.toLower() : upper;
        }
        return StdStr(out);
    }
    }
}

} // namespace

void TCustomSrcEdit::ChangeCase(TSrcEditorCommand command)
{
    if (ReadOnly())
        return;
    const bool hadSelection = HasSelection();
    const TBufferCoord oldBegin = FBlockBegin;
    const TBufferCoord oldEnd = FBlockEnd;
    const TBufferCoord oldCaret = FCaret;
    // The word commands are the enum range ecUpperCase to ecTitleCase.
    const bool wordCommand = command >= ecUpperCase && command <= ecTitleCase;
    WithPaintLock([&] {
        if (wordCommand) {
            SelectWordAtCaret();
            // If no word is at the caret, the caret steps back to the previous word start, at most
            // twice.
            for (int tries = 0; tries < 2 && GetSelectedText().empty(); ++tries) {
                MoveCaret(PreviousWordStartAtCaret());
                SelectWordAtCaret();
            }
        } else if (!hadSelection) {
            // A block command with no selection acts on the char after the caret. At or past the
            // line's end, the caret moves to the next line's start and nothing is converted.
            if (FCaret.CharIndex > LineLength(FCaret.LineNumber)) {
                MoveCaret(MakeBufferCoord(1, FCaret.LineNumber + 1));
                return;
            }
            MoveCaretHorizontally(1, true);
        }
        const std::string text = GetSelectedText();
        if (!text.empty()) {
            const std::string converted = ConvertCase(command, text);
            WithUndoBlock([&] {
                // The old selection, earlier end first, or the caret, is recorded before the caret
                // and the replacement, so undo can restore them.
                FUndoList->RecordChange(
                    TSrcUndoReason::urSelection, hadSelection ? EarlierCoord(oldBegin, oldEnd) : oldCaret,
                    hadSelection ? (EarlierCoord(oldBegin, oldEnd) == oldBegin ? oldEnd : oldBegin) : oldCaret, {},
                    FActiveSelectionMode);
                FUndoList->RecordChange(TSrcUndoReason::urCaret, oldCaret, oldCaret, {}, FActiveSelectionMode);
                SetSelectedText(converted);
            });
        }
        // A block command keeps its selection and caret, and a word command restores only the
        // caret. A block command without a selection leaves the caret after the converted char.
        if (!wordCommand && hadSelection) {
            MoveCaret(oldCaret);
            FBlockBegin = oldBegin;
            FBlockEnd = oldEnd;
            InvalidateSelectionRows();
        } else if (wordCommand) {
            SetCaretCoord(oldCaret);
        }
    });
}
