// The editor's command dispatcher: keys become commands through the key bindings, every command
// runs through DispatchCommand with its events and hooks, and the commands that do not change
// the text (movement, selection, scrolling, modes, bookmarks, undo) run here.

#include "SrcEdit/Source/view/SrcEdit.h"

#include "SrcEdit/Source/view/SrcEditScopes.h"

#include <algorithm>

// ---- keys

void TCustomSrcEdit::KeyDown(WORD& key, TShiftState shift)
{
    // why: a dialog key the editor does not want (Tab without WantTabs, Return and Escape
    // without WantReturns) belongs to the form, as the dialog manager would have kept it.
    if (!WantsDialogKey(key))
        return;
    // The base control and then the keyboard handler's listeners see the key before the bindings
    // are looked up; both take the key by reference, so the lookup uses whatever they leave in it.
    TQtScrollControl<QAbstractScrollArea>::KeyDown(key, shift);
    FKbdHandler->FireKeyDown(this, key, shift);
    const TSrcEditorCommand command = LookupKeyCommand(key, shift);
    if (command != ecNone) {
        key = 0;
        // Set so that KeyPress drops the character this same key produces; a bound key that also
        // types a character would otherwise run its command and then insert that character as
        // well.
        SetState(sfIgnoreNextChar, true);
        DispatchCommand(command, 0, nullptr);
    } else {
        // No binding matched, so the character this key produces must reach KeyPress and be typed.
        SetState(sfIgnoreNextChar, false);
    }
}

void TCustomSrcEdit::KeyUp(WORD& key, TShiftState shift)
{
    // why: the character a key types arrives before the key goes up; a key without a code of its
    // own (an accented letter's key, a composed character) sends no key-down to clear the flag,
    // so a command key that typed nothing must not leave it set for that letter.
    SetState(sfIgnoreNextChar, false);
    TQtScrollControl<QAbstractScrollArea>::KeyUp(key, shift);
    FKbdHandler->FireKeyUp(this, key, shift);
}

void TCustomSrcEdit::KeyPress(char32_t& key)
{
    if (State(sfIgnoreNextChar)) {
        // The character belongs to a key that already ran a command.
        SetState(sfIgnoreNextChar, false);
        key = 0;
        return;
    }
    // The base control and the keyboard listeners may each consume the character by setting it to
    // 0, so it is checked after each of them.
    TQtScrollControl<QAbstractScrollArea>::KeyPress(key);
    if (key == 0)
        return;
    FKbdHandler->FireKeyPress(this, key);
    if (key == 0)
        return;
    // Only a character that survived both reaches the dispatcher, as ecChar with the character
    // beside it; zeroing it afterwards tells the caller it was consumed.
    DispatchCommand(ecChar, key, nullptr);
    key = 0;
}

TSrcEditorCommand TCustomSrcEdit::LookupKeyCommand(WORD key, TShiftState shift)
{
    // A pending first key from the previous press is tried first as the start of a two-key
    // binding, and only when no pair matches is the key looked up alone. For example, if Ctrl+K
    // has no binding of its own, it becomes the pending key, and a following B finds the Ctrl+K, B
    // pair.
    int index = -1;
    if (FLastKey != 0)
        index = FKeystrokes->FindKeyPair(FLastKey, FLastShiftState, key, shift);
    if (index < 0)
        index = FKeystrokes->FindSingleKey(key, shift);
    const TSrcEditorCommand command = index >= 0 ? FKeystrokes->Items(index)->Command() : ecNone;
    // Keys outside VK_ACCEPT..VK_SCROLL (Shift, Ctrl and Alt among them) are never a first key.
    if (command != ecNone || key < 30 || key > 145) {
        FLastKey = 0;
        FLastShiftState = {};
    } else {
        FLastKey = key;
        FLastShiftState = shift;
    }
    return command;
}

// ---- dispatch

void TCustomSrcEdit::DispatchCommand(TSrcEditorCommand command, char32_t aChar, void* data)
{
    FireProcessCommand(command, aChar, data);
    // Handlers and hooks receive the command by reference; a hook that reports it handled turns it
    // into ecNone, which skips the built-in execution and the after-processing hooks.
    if (command != ecNone)
        NotifyCommandHooks(false, command, aChar, data);
    // Commands at or above ecUserFirst are never run by the editor itself; only the events and
    // hooks see them.
    if (command != ecNone && command < ecUserFirst)
        ExecuteEditorCommand(command, aChar, data);
    if (command != ecNone)
        NotifyCommandHooks(true, command, aChar, data);
    FireCommandProcessed(command, aChar, data);
}

void TCustomSrcEdit::NotifyCommandHooks(bool afterProcessing, TSrcEditorCommand& command, char32_t& aChar, void* data)
{
    // The flag is shared across the whole walk, so every later handler still runs but sees that an
    // earlier one handled the command.
    bool handled = false;
    // why: a handler may hook or unhook while the list is walked.
    const std::vector<THookedCommandHandlerEntry> entries = FHookedCommandHandlers;
    for (const THookedCommandHandlerEntry& entry : entries)
        entry.Handler(this, afterProcessing, handled, command, aChar, data, entry.Data);
    // Clearing the caller's command is how a handler stops DispatchCommand from running the
    // built-in code or, in the before pass, the after pass.
    if (handled)
        command = ecNone;
}

void TCustomSrcEdit::HookCommandHandler(const THookedCommandEvent& handler, void* handlerData)
{
    if (!handler.Assigned())
        return;
    // A handler is kept at most once, compared with SameAs; hooking it again keeps the first entry
    // and drops the new handlerData.
    for (const THookedCommandHandlerEntry& entry : FHookedCommandHandlers)
        if (entry.Handler.SameAs(handler))
            return;
    FHookedCommandHandlers.push_back({handler, handlerData});
}

void TCustomSrcEdit::UnhookCommandHandler(const THookedCommandEvent& handler)
{
    if (!handler.Assigned())
        return;
    // The list is walked from the end and only the first match is erased, which removes the one
    // entry HookCommandHandler allows.
    for (size_t i = FHookedCommandHandlers.size(); i-- > 0;)
        if (FHookedCommandHandlers[i].Handler.SameAs(handler)) {
            FHookedCommandHandlers.erase(FHookedCommandHandlers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

namespace {

// The commands after which the window is repainted at once rather than at the next paint.
bool RepaintsAtOnce(TSrcEditorCommand command)
{
    switch (command) {
    case ecUp:
    case ecSelUp:
    case ecDown:
    case ecSelDown:
    case ecPageUp:
    case ecSelPageUp:
    case ecPageDown:
    case ecSelPageDown:
    case ecPageTop:
    case ecSelPageTop:
    case ecPageBottom:
    case ecSelPageBottom:
    case ecScrollUp:
    case ecScrollDown:
    case ecScrollLeft:
    case ecScrollRight:
        return true;
    default:
        return false;
    }
}

} // namespace

void TCustomSrcEdit::ExecuteEditorCommand(TSrcEditorCommand command, char32_t aChar, void* data)
{
    ExecuteLockedCommand(command, aChar, data);
    // why: held keys repeat faster than paints are scheduled; painting now shows every step.
    if (RepaintsAtOnce(command))
        UpdateNow();
}

void TCustomSrcEdit::ExecuteLockedCommand(TSrcEditorCommand command, char32_t aChar, void* data)
{
    WithPaintLock([&] {
        // The range checks rely on the movement commands being contiguous in the enum, with the
        // selecting ones in a second contiguous block.
        if ((command >= ecLeft && command <= ecGotoXY) || (command >= ecSelLeft && command <= ecSelGotoXY)) {
            ExecuteMovementCommand(command, data);
            return;
        }
        if (command >= ecGotoMarker0 && command <= ecGotoMarker9) {
            // The bookmark number is the offset from the first command of the range, 0 to 9; with
            // bookmark keys disabled, the command is consumed and does nothing.
            if (FBookMarkOpt->EnableKeys())
                JumpToBookmark(command - ecGotoMarker0);
            return;
        }
        if (command >= ecSetMarker0 && command <= ecSetMarker9) {
            if (FBookMarkOpt->EnableKeys())
                ToggleBookmarkCommand(command - ecSetMarker0, data);
            return;
        }
        switch (command) {
        case ecSelectAll:
            SelectAllText();
            break;
        case ecScrollUp:
        case ecScrollDown: {
            const TDisplayPoint vp = CaretDisplayPoint();
            // With the caret off screen, the command only brings the caret into view and does not
            // scroll.
            if (vp.DisplayRow < FFirstVisibleRow || vp.DisplayRow >= FFirstVisibleRow + FVisibleLineCount) {
                ScrollCaretIntoView();
                break;
            }
            const bool up = command == ecScrollUp;
            SetFirstVisibleLine(FFirstVisibleRow + (up ? -1 : 1));
            // FFirstVisibleRow is read after SetFirstVisibleLine, so a scroll that was clamped
            // moves no caret. Example: first row 10 with 20 lines shown and the caret on row 29;
            // scrolling up makes row 28 the last one shown, so the caret moves by -1.
            if (up && vp.DisplayRow > FFirstVisibleRow + FVisibleLineCount - 1)
                MoveCaretVertically(FFirstVisibleRow + FVisibleLineCount - 1 - vp.DisplayRow, false);
            else if (!up && vp.DisplayRow < FFirstVisibleRow)
                MoveCaretVertically(FFirstVisibleRow - vp.DisplayRow, false);
            ScrollCaretIntoView();
            break;
        }
        case ecScrollLeft:
            SetFirstVisibleChar(FFirstVisibleColumn - 1);
            break;
        case ecScrollRight:
            SetFirstVisibleChar(FFirstVisibleColumn + 1);
            break;
        case ecInsertMode:
            SetInsertMode(true);
            break;
        case ecOverwriteMode:
            SetInsertMode(false);
            break;
        case ecToggleMode:
            SetInsertMode(!FInsertMode);
            break;
        case ecNormalSelect:
            SetSelectionMode(TSrcSelectionMode::smNormal);
            break;
        case ecColumnSelect:
            SetSelectionMode(TSrcSelectionMode::smColumn);
            break;
        case ecLineSelect:
            SetSelectionMode(TSrcSelectionMode::smLine);
            break;
        case ecMatchBracket:
            JumpToMatchingBracket();
            break;
        case ecContextHelp:
            if (OnContextHelp)
                OnContextHelp(this, GetWordAtCaret());
            break;
        case ecUndo:
            if (!ReadOnly())
                UndoLastChange();
            break;
        case ecRedo:
            if (!ReadOnly())
                RedoLastChange();
            break;
        // Copy changes no text, so it runs in a read-only editor too; undo, redo, cut, paste and
        // clear are checked against ReadOnly here.
        case ecCopy:
            CopySelectionToClipboard();
            break;
        case ecCut:
            if (!ReadOnly() && HasSelection())
                CutSelectionToClipboard();
            break;
        case ecPaste:
            if (!ReadOnly())
                PasteClipboard();
            break;
        case ecDeleteLastChar:
            DeleteLastChar();
            break;
        case ecDeleteChar:
            DeleteCharAtCaret();
            break;
        case ecDeleteWord:
        case ecDeleteEOL:
            DeleteWordOrToEol(command);
            break;
        case ecDeleteLastWord:
        case ecDeleteBOL:
            DeleteLastWordOrToBol(command);
            break;
        case ecDeleteLine:
            DeleteCaretLine();
            break;
        case ecClearAll:
            if (!ReadOnly())
                ResetContents();
            break;
        case ecLineBreak:
        case ecInsertLine:
            InsertLineBreak(command == ecLineBreak);
            break;
        case ecChar:
            InsertCharAtCaret(aChar);
            break;
        case ecImeStr:
            // The IME text comes through data as a char pointer; null data inserts nothing.
            if (data)
                InsertImeString(static_cast<const char*>(data));
            break;
        case ecTab:
            InsertTabAtCaret();
            break;
        case ecShiftTab:
            RemoveTabAtCaret();
            break;
        case ecBlockIndent:
            IndentBlock();
            break;
        case ecBlockUnindent:
            UnindentBlock();
            break;
        case ecUpperCase:
        case ecLowerCase:
        case ecToggleCase:
        case ecTitleCase:
        case ecUpperCaseBlock:
        case ecLowerCaseBlock:
        case ecToggleCaseBlock:
            ChangeCase(command);
            break;
        default:
            break; // the others are for hooked handlers (completion, comments, focus)
        }
    });
}

// ---- movement

void TCustomSrcEdit::ExecuteMovementCommand(TSrcEditorCommand command, void* data)
{
    // Only movement commands reach this method, so any command at or above ecSelLeft is a
    // selecting one whose plain counterpart lies 100 below it; for example, ecSelDown runs as
    // ecDown with selecting true.
    const bool selecting = command >= ecSelLeft;
    const TSrcEditorCommand base = selecting ? static_cast<TSrcEditorCommand>(command - 100) : command;
    switch (base) {
    case ecLeft:
        MoveCaretHorizontally(-1, selecting);
        break;
    case ecRight:
        MoveCaretHorizontally(1, selecting);
        break;
    case ecUp:
        MoveCaretVertically(-1, selecting);
        break;
    case ecDown:
        MoveCaretVertically(1, selecting);
        break;
    case ecWordLeft:
        MoveCaretAndSelect(FCaret, PreviousWordStartAtCaret(), selecting);
        break;
    case ecWordRight:
        MoveCaretAndSelect(FCaret, NextWordStartAtCaret(), selecting);
        break;
    case ecLineStart:
        MoveCaretToLineStart(selecting);
        break;
    case ecLineEnd:
        MoveCaretToLineEnd(selecting);
        break;
    case ecPageUp:
    case ecPageDown: {
        // Example: 31 visible lines with half-page scrolling give 15, one less gives 14, and
        // PageUp gives -14. The view and the caret move by the same count, so the caret keeps its
        // place on screen unless scrolling is clamped.
        int rows = FVisibleLineCount;
        if (FOptions.Contains(eoHalfPageScroll))
            rows >>= 1;
        if (FOptions.Contains(eoScrollByOneLess))
            --rows;
        if (base == ecPageUp)
            rows = -rows;
        SetFirstVisibleLine(FFirstVisibleRow + rows);
        MoveCaretVertically(rows, selecting);
        break;
    }
    case ecPageLeft:
        MoveCaretHorizontally(-FCharsInWindow, selecting);
        break;
    case ecPageRight:
        MoveCaretHorizontally(FCharsInWindow, selecting);
        break;
    case ecPageTop:
    case ecPageBottom: {
        // The caret keeps its display column and goes to the first or last visible row.
        const int row = base == ecPageTop ? FFirstVisibleRow : FFirstVisibleRow + FVisibleLineCount - 1;
        MoveCaretAndSelect(FCaret, DisplayPointToBuffer(MakeDisplayPoint(CaretDisplayColumn(), row)), selecting);
        break;
    }
    case ecEditorTop:
        MoveCaretAndSelect(FCaret, MakeBufferCoord(1, 1), selecting);
        break;
    case ecEditorBottom: {
        const int count = LineCount();
        MoveCaretAndSelect(FCaret, count == 0 ? MakeBufferCoord(1, 0) : MakeBufferCoord(LineLength(count) + 1, count),
                           selecting);
        break;
    }
    case ecGotoXY:
        if (data)
            MoveCaretAndSelect(FCaret, *static_cast<const TBufferCoord*>(data), selecting);
        break;
    default:
        break;
    }
}

void TCustomSrcEdit::MoveCaretToLineStart(bool selecting)
{
    int target = 1;
    const std::string text = LineText(FCaret.LineNumber);
    // Enhanced Home acts only on the first display row of the line. It jumps to the first
    // non-blank, and jumps to column 1 when the caret is already at or before that point. Example:
    // with "    foo", the caret at 9 goes to 5, the caret at 5 or 3 goes to 1, and the caret at 1
    // goes to 5.
    if (FOptions.Contains(eoEnhanceHomeKey) && CaretDisplayRow() == LineToRow(FCaret.LineNumber)) {
        int limit = static_cast<int>(text.size());
        // Under word wrap, the blank scan stops at the end of the line's first row, so a line of
        // blanks longer than one row does not send the caret onto a later row.
        if (FWordWrapPlugin && LineToRow(FCaret.LineNumber) <= FWordWrapPlugin->RowCount())
            limit = std::min(limit, DisplayPointToBuffer(MakeDisplayPoint(
                                        FWordWrapPlugin->RowLength(LineToRow(FCaret.LineNumber)) + 1,
                                        LineToRow(FCaret.LineNumber)))
                                            .CharIndex -
                                        1);
        int i = 0;
        while (i < limit && SrcEditIsBlank(text[static_cast<size_t>(i)]))
            ++i;
        target = i + 1;
        if (target >= FCaret.CharIndex && FCaret.CharIndex != 1)
            target = 1;
    }
    TBufferCoord destination = MakeBufferCoord(target, FCaret.LineNumber);
    // Under word wrap the target's display column is applied to the caret's own row, so Home on a
    // continuation row goes to the start of that row and not of the line.
    if (FWordWrapPlugin)
        destination = DisplayPointToBuffer(
            MakeDisplayPoint(BufferToDisplayPoint(destination).DisplayColumn, CaretDisplayRow()));
    MoveCaretAndSelect(FCaret, destination, selecting);
}

void TCustomSrcEdit::MoveCaretToLineEnd(bool selecting)
{
    // why: no copy; End on a line of megabytes costs what the caret passes, not the whole line.
    const std::string_view text = FLines->LineView(FCaret.LineNumber - 1);
    const int length = static_cast<int>(text.size());
    int target = length + 1;
    bool enhanced = false;
    const TDisplayPoint caret = CaretDisplayPoint();
    // why: the last line has no next line to find its last row by; its last row is the last row
    // of the text, so End on an earlier row of it stays on that row.
    const bool lastRow =
        !FWordWrapPlugin ||
        caret.DisplayRow ==
            (FCaret.LineNumber >= LineCount() ? DisplayRowCount() : LineToRow(FCaret.LineNumber + 1) - 1);
    // Enhanced End stops after the last non-blank, and a second press goes to the true end.
    // Example: with "foo   ", the first press goes to 4; from 4 it goes to 7.
    if (FOptions.Contains(eoEnhanceEndKey) && lastRow) {
        const int rowStart =
            FWordWrapPlugin ? DisplayPointToBuffer(MakeDisplayPoint(1, caret.DisplayRow)).CharIndex - 1 : 0;
        int end = length;
        while (end > rowStart && SrcEditIsBlank(text[static_cast<size_t>(end - 1)]))
            --end;
        target = end + 1;
        enhanced = true;
        if (FCaret.CharIndex == target)
            target = length + 1;
    }
    if (!FWordWrapPlugin) {
        MoveCaretAndSelect(FCaret, MakeBufferCoord(target, FCaret.LineNumber), selecting);
        return;
    }
    int column = enhanced ? BufferToDisplayPoint(MakeBufferCoord(target, FCaret.LineNumber)).DisplayColumn
                          : FWordWrapPlugin->RowLength(caret.DisplayRow) + 1;
    column = std::min(column, FCharsInWindow + 1);
    const TDisplayPoint destination = MakeDisplayPoint(column, caret.DisplayRow);
    MoveCaretAndSelect(FCaret, DisplayPointToBuffer(destination), selecting);
    // The caret is also set by display point, so it shows at the column chosen on this row.
    PlaceCaretAtDisplayPoint(destination);
}

void TCustomSrcEdit::ToggleBookmarkCommand(int number, void* data)
{
    // The position comes from data when given, otherwise from the caret.
    const TBufferCoord p = data ? *static_cast<const TBufferCoord*>(data) : FCaret;
    if (const TSrcEditMark* existing = Bookmark(number)) {
        const int line = existing->Line();
        RemoveBookmark(number);
        // The existing mark is always removed and is placed again only on a different line, so
        // pressing on its own line clears it and pressing elsewhere moves it.
        if (line != p.LineNumber)
            PlaceBookmark(number, p.CharIndex, p.LineNumber);
    } else {
        PlaceBookmark(number, p.CharIndex, p.LineNumber);
    }
}
