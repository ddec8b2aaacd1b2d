#pragma once
// Clipboard commands of the edit controls as messages: the keys and the context-menu entries
// that copy, cut, paste, clear or undo send WM_COPY ... WM_UNDO through the control's window
// procedure instead of acting directly, so that a control can filter them.

#include "Platform/core/Messages.h"

class QEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class TWinControlCore;

// WM_PASTE's WParam when the text comes without the clipboard, in the Qt event at LParam: a
// middle click that pastes the X11 selection, or a drag that offers text (its entry, its moves
// and its drop). WParam 0 is a paste from the clipboard.
constexpr WPARAM PASTE_FROM_EVENT = 1;

// Whether a mouse release pastes the X11 selection (the middle button, where there is one).
bool IsSelectionPaste(const QMouseEvent& event);
// Sends an event that pastes without the clipboard through the control's window procedure as
// WM_PASTE; the event stays ignored unless the control's own paste takes it, so a refused drag
// shows that it cannot drop and leaves its source as it was.
void SendPasteEvent(TWinControlCore& control, QEvent& event);

// The clipboard message that a key press stands for (WM_COPY, WM_CUT, WM_PASTE, WM_UNDO), or 0.
UINT ClipboardMessageForKey(const QKeyEvent& event);
// Sends the clipboard message of a key press to `control` and accepts the key; false (and
// nothing sent) for a key that stands for none.
bool SendClipboardKey(TWinControlCore& control, QKeyEvent& event);

// Carries out a clipboard message on a Qt edit widget (QLineEdit, QPlainTextEdit): copying
// always, the commands that change the text only when it is not read-only; `clearSelection`
// deletes the selection and `pasteFromEvent` hands a PASTE_FROM_EVENT event to the widget's own
// handler of it. False for any other message.
template <class TEdit, class TClear, class TPasteEvent>
bool PerformClipboardMessage(TEdit& edit, TMessage& message, TClear clearSelection, TPasteEvent pasteFromEvent)
{
    const bool writable = !edit.isReadOnly();
    switch (message.Msg) {
    case WM_COPY:
        edit.copy();
        return true;
    case WM_CUT:
        if (writable)
            edit.cut();
        return true;
    case WM_PASTE:
        if (!writable)
            return true;
        if (message.WParam == PASTE_FROM_EVENT)
            pasteFromEvent(*reinterpret_cast<QEvent*>(message.LParam));
        else
            edit.paste();
        return true;
    case WM_CLEAR:
        if (writable)
            clearSelection();
        return true;
    case WM_UNDO:
    case EM_UNDO:
        if (writable)
            edit.undo();
        message.Result = 1;
        return true;
    default:
        return false;
    }
}

// Makes the undo, cut, copy, paste and delete entries of a standard edit menu send their
// messages to `control`; the menu's other entries stay as Qt made them.
void RouteEditMenuActions(QMenu& menu, TWinControlCore& control);
