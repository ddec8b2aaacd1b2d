// The compare text view's keyboard, mouse, focus and dropped files.

#include "compare/CodeEditor.h"

#include "Platform/core/QtBridge.h"
#include "Platform/text/TextChars.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// Every byte at or below the space code counts as blank, so tabs and control characters do too; as
// unsigned, the bytes of multi-byte characters are above 127 and never blank.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// Only ASCII digits and letters count; an underscore or any byte of a multi-byte character ends a
// word, so a double click on such text selects only the ASCII run around the click.
bool IsWordChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

LRESULT TCodeEdit::NativeDialogCode() const
{
    // Arrows and characters are always claimed; Tab is claimed only when FWantTabs is set,
    // otherwise it is left to move the focus.
    return DLGC_WANTARROWS | DLGC_WANTCHARS | (FWantTabs ? LRESULT(DLGC_WANTTAB) : LRESULT(0));
}

void TCodeEdit::WndProc(TMessage& message)
{
    using Base = TQtScrollControl<QAbstractScrollArea>;
    switch (message.Msg) {
    case WM_SETFOCUS:
        Base::WndProc(message);
        FCaretShown = true;
        // The blink timer runs only while the view has focus; FCaretShown is set first so the
        // caret shows at once, not after the first tick.
        FCaretTimer.start();
        Invalidate();
        return;
    case WM_KILLFOCUS:
        Base::WndProc(message);
        FCaretTimer.stop();
        // With the mode cleared, a MouseUp arriving after the focus is lost is not treated as a
        // drop, so no text moves.
        FMouseMode = TMouseMode::mmNone;
        // A drag cut short by the focus going elsewhere leaves no drag cursor behind.
        viewport()->setCursor(Qt::IBeamCursor);
        Invalidate();
        return;
    case WM_CUT:
        // A read-only view turns a cut into a copy, so the selection still reaches the clipboard
        // while the text stays.
        if (FReadOnly)
            CopyToClipboard();
        else
            CutToClipboard();
        return;
    case WM_COPY:
        CopyToClipboard();
        return;
    case WM_PASTE:
        PasteFromClipboard();
        return;
    case WM_ERASEBKGND:
        // A result of 1 reports the background as erased, so no default erase runs before
        // painting.
        message.Result = 1;
        return;
    default:
        Base::WndProc(message);
        return;
    }
}

// ---- keyboard

void TCodeEdit::KeyDown(WORD& key, TShiftState shift)
{
    TQtScrollControl<QAbstractScrollArea>::KeyDown(key, shift);
    // A key the base handler already zeroed counts as handled; Alt combinations are left to
    // others. Setting key to 0 below marks a key as handled.
    if (key == 0 || shift.Contains(ssAlt))
        return;
    const bool ctrl = shift.Contains(ssCtrl);
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
        KeyMove(key, shift);
        key = 0;
        return;
    case VK_DELETE:
        // Plain Delete is passed as code 7, which TypeChar takes as deleting forward; Ctrl+Delete
        // is left untouched.
        if (!ctrl) {
            TypeChar(7);
            key = 0;
        }
        return;
    case VK_TAB:
        // why: a Tab the view wants is typed by its character message; left to the default
        // handling it would travel on to the parents and take the focus away after typing.
        if (FWantTabs && !ctrl)
            key = 0;
        return;
    default: break;
    }
    if (!ctrl)
        return;
    switch (key) {
    case 'A': SelectAll(); break;
    case 'C': CopyToClipboard(); break;
    // Cut goes through WM_CUT so the read-only case above applies; paste checks read-only itself.
    case 'X': Perform(WM_CUT); break;
    case 'V': PasteFromClipboard(); break;
    default: return;
    }
    key = 0;
}

void TCodeEdit::KeyPress(char32_t& key)
{
    TQtScrollControl<QAbstractScrollArea>::KeyPress(key);
    // Code 7 is not accepted here, so a forward delete only comes from KeyDown; Tab counts only
    // when the view wants tabs, and other control codes below 32 are passed on.
    const bool typed = key == 8 || key == 13 || (key == 9 && FWantTabs) || key >= 32;
    if (!typed || CurrentShiftState().Contains(ssAlt))
        return;
    TypeChar(key);
    key = 0;
}

void TCodeEdit::KeyMove(WORD key, TShiftState shift)
{
    const bool extend = shift.Contains(ssShift);
    const bool ctrl = shift.Contains(ssCtrl);
    const int count = FLines->Count();
    if (count == 0)
        return;
    int row = FCaretRow;
    int column = FCaretCol;
    const std::string& text = FLines->LineText(row);
    // Reads the row it is given, not text, because End with Ctrl and a wrapping Left change the
    // row first.
    const auto lineLength = [this](int r) { return static_cast<int>(FLines->LineText(r).size()); };
    bool vertical = false;
    switch (key) {
    case VK_PRIOR: row -= FVisibleRows; vertical = true; break;
    case VK_NEXT: row += FVisibleRows; vertical = true; break;
    case VK_UP: row -= 1; vertical = true; break;
    case VK_DOWN: row += 1; vertical = true; break;
    case VK_HOME:
        column = 0;
        if (ctrl)
            row = 0;
        break;
    case VK_END:
        if (ctrl)
            row = count - 1;
        column = lineLength(row);
        break;
    case VK_LEFT:
        // Without Ctrl, one character back; at column 0 the caret wraps to the end of the previous
        // line, even with Ctrl. With Ctrl inside a line it skips blanks, then the non-blank run
        // before them: in "ab  cd", from 6 it goes to 4, and from 4 to 0.
        if (column > 0 && !ctrl) {
            column = static_cast<int>(TextChars::PrevCharStart(text, static_cast<size_t>(column)));
        } else if (column == 0 && row > 0) {
            --row;
            column = lineLength(row);
        } else if (ctrl) {
            while (column > 0 && IsBlank(text[static_cast<size_t>(column - 1)]))
                --column;
            while (column > 0 && !IsBlank(text[static_cast<size_t>(column - 1)]))
                --column;
        }
        break;
    case VK_RIGHT:
        if (column >= static_cast<int>(text.size())) {
            if (row < count - 1) {
                ++row;
                column = 0;
            }
        } else if (!ctrl) {
            column = static_cast<int>(TextChars::NextCharStart(text, static_cast<size_t>(column)));
        } else {
            while (column < static_cast<int>(text.size()) && !IsBlank(text[static_cast<size_t>(column)]))
                ++column;
            while (column < static_cast<int>(text.size()) && IsBlank(text[static_cast<size_t>(column)]))
                ++column;
        }
        break;
    default: return;
    }
    if (vertical) {
        row = std::clamp(row, 0, count - 1);
        // Keeps the wider of the remembered and current display columns. Example: remembered 5,
        // TabWidth 4, target "\tabc": the tab reaches 4, 'a' reaches 5, 'b' would pass 5, so the
        // caret lands at byte 2.
        FRememberedCol = std::max(FRememberedCol, DisplayColumn(FCaretRow, FCaretCol));
        // The column whose cell is at or left of the remembered one.
        const std::string& target = FLines->LineText(row);
        int cells = 0;
        size_t i = 0;
        while (i < target.size()) {
            const int width = target[i] == '\t' ? TabWidth : TextChars::CharColumns(target, i);
            if (cells + width > FRememberedCol)
                break;
            cells += width;
            i += static_cast<size_t>(TextChars::CharLength(target, i));
        }
        column = static_cast<int>(i);
    }
    MoveCaretTo(column, row, extend);
    // Only horizontal moves reset the remembered column, so passing through a short line returns
    // to the old column on a longer one.
    if (!vertical)
        FRememberedCol = DisplayColumn(FCaretRow, FCaretCol);
    ScrollCaretIntoView();
}

// ---- mouse

void TCodeEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TQtScrollControl<QAbstractScrollArea>::MouseDown(button, shift, x, y);
    // Any button takes the focus; only left clicks right of the gutter move the caret.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (button != TMouseButton::mbLeft || x < FGutterWidth || FLines->Count() == 0)
        return;
    const int row = RowAt(y);
    const int column = ColumnAt(x, row);
    const int offset = PointToOffset(column, row);
    // Selects the run of word characters around the click, or leaves an empty selection if there
    // is none; the cleared mode stops a following move from extending it.
    if (shift.Contains(ssDouble)) {
        const std::string& text = FLines->LineText(row);
        int start = column, end = column;
        while (start > 0 && IsWordChar(text[static_cast<size_t>(start - 1)]))
            --start;
        while (end < static_cast<int>(text.size()) && IsWordChar(text[static_cast<size_t>(end)]))
            ++end;
        SetSelection(PointToOffset(start, row), PointToOffset(end, row));
        FMouseMode = TMouseMode::mmNone;
        return;
    }
    // A press inside the selection, not at its end, starts a drag and keeps the selection until
    // release.
    if (SelLength() > 0 && offset >= SelStart() && offset < SelStart() + SelLength()) {
        FMouseMode = TMouseMode::mmDragging;
        viewport()->setCursor(Qt::DragMoveCursor);
        return;
    }
    FMouseMode = TMouseMode::mmSelecting;
    SetSelection(offset, offset);
    FRememberedCol = DisplayColumn(FCaretRow, FCaretCol);
}

void TCodeEdit::MouseMove(TShiftState shift, int x, int y)
{
    TQtScrollControl<QAbstractScrollArea>::MouseMove(shift, x, y);
    // Only the left button held alone counts; with any modifier held, movement is ignored.
    if (FMouseMode == TMouseMode::mmNone || shift != TShiftState{ssLeft} || FLines->Count() == 0)
        return;
    const int row = RowAt(y);
    const int offset = PointToOffset(ColumnAt(x, row), row);
    if (FMouseMode == TMouseMode::mmSelecting) {
        SetSelection(FAnchor, offset);
        return;
    }
    // While dragging only the caret follows, to show where the text would go.
    const TPoint point = OffsetToPoint(offset);
    // The caret fields are set directly, not through SetSelection, so the offsets and selection
    // stay and no change events fire.
    if (point.X != FCaretCol || point.Y != FCaretRow) {
        FCaretCol = point.X;
        FCaretRow = point.Y;
        Invalidate();
    }
}

void TCodeEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TQtScrollControl<QAbstractScrollArea>::MouseUp(button, shift, x, y);
    const TMouseMode mode = FMouseMode;
    // The mode is cleared for every button, ending selecting as well as dragging.
    FMouseMode = TMouseMode::mmNone;
    if (mode != TMouseMode::mmDragging || button != TMouseButton::mbLeft)
        return;
    viewport()->setCursor(Qt::IBeamCursor);
    const int row = RowAt(y);
    int drop = PointToOffset(ColumnAt(x, row), row);
    const int start = SelStart();
    const int length = SelLength();
    // A drop on the selection or at its edges moves nothing; the caret just lands there.
    if (drop >= start && drop <= start + length) {
        SetSelection(drop, drop);
        return;
    }
    if (FReadOnly) {
        // Reapplying the unchanged offsets puts back the caret row and column that MouseMove
        // moved.
        SetSelection(FAnchor, FCaretOffset);
        return;
    }
    const std::string text = GetSelText();
    // Text after the selection moves left once it is deleted: selection 10 to 15, drop at 30,
    // insert at 25.
    if (drop > start)
        drop -= length;
    DeleteSelectionAsStep();
    SetSelection(drop, drop);
    // The move is undone as one step.
    ReplaceRange(drop, drop, text, ukBlockInserted, true);
    // The moved text ends up selected.
    SetSelection(drop, drop + static_cast<int>(text.size()));
    ScrollCaretIntoView();
}

// ---- dropped files

namespace {

// why: the name is passed whole, not cut to 260 characters: that is the other platform's path
// limit, paths here run longer, and a cut name would name another file.
std::string FirstLocalFile(const QMimeData* data)
{
    // Non-local URLs are skipped; the result is empty when no local file is found.
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return StdStr(url.toLocalFile());
    return {};
}

} // namespace

void TCodeEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // Only a drag bringing a local file, with a handler set, is accepted; otherwise the drag shows
    // as refused.
    if (OnDropFiles && !FirstLocalFile(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCodeEdit::dragMoveEvent(QDragMoveEvent* event)
{
    // Checked again on each move, so the drag cursor keeps following the same rule.
    if (OnDropFiles && !FirstLocalFile(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCodeEdit::dropEvent(QDropEvent* event)
{
    const std::string name = FirstLocalFile(event->mimeData());
    // The handler decides through accepted, which starts false, so a handler that does not set it
    // refuses the drop.
    bool accepted = false;
    if (OnDropFiles && !name.empty())
        OnDropFiles(this, name, accepted);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}
