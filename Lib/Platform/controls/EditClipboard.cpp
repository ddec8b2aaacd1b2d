/*
 * Maps edit widgets' standard keys, middle clicks and standard context-menu entries to clipboard
 * messages, which go to the control through Perform instead of acting directly. Key presses are
 * matched against Qt's standard sequences. Menu entries are matched by object name, or for unnamed
 * entries by accelerator text and by their place after Paste.
 */
#include "Platform/controls/EditClipboard.h"

#include "Platform/controls/Control.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

UINT ClipboardMessageForKey(const QKeyEvent& event)
{
    // Checked in this order and the first match wins; any other key gives 0.
    if (event.matches(QKeySequence::Copy))
        return WM_COPY;
    if (event.matches(QKeySequence::Cut))
        return WM_CUT;
    if (event.matches(QKeySequence::Paste))
        return WM_PASTE;
    if (event.matches(QKeySequence::Undo))
        return WM_UNDO;
    return 0;
}

bool IsSelectionPaste(const QMouseEvent& event)
{
    // Only where the clipboard supports a selection (X11) does a middle release paste.
    return event.button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection();
}

void SendPasteEvent(TWinControlCore& control, QEvent& event)
{
    // Ignored first, so the event stays refused unless the control's own paste accepts it.
    event.ignore();
    control.Perform(WM_PASTE, PASTE_FROM_EVENT, reinterpret_cast<LPARAM>(&event));
}

bool SendClipboardKey(TWinControlCore& control, QKeyEvent& event)
{
    const UINT msg = ClipboardMessageForKey(event);
    if (msg == 0)
        return false;
    control.Perform(msg);
    event.accept();
    return true;
}

namespace {

// The message a standard edit-menu entry stands for, or 0. Qt names the entries of multi-line
// edits; those of single-line edits are known by their accelerators, and Delete by following
// Paste.
UINT MessageOfEntry(const QAction& action, UINT previous)
{
    struct Entry {
        const char* Name;
        QKeySequence::StandardKey Key;
        UINT Msg;
    };
    static const Entry entries[] = {
        {"edit-undo", QKeySequence::Undo, WM_UNDO},    {"edit-cut", QKeySequence::Cut, WM_CUT},
        {"edit-copy", QKeySequence::Copy, WM_COPY},    {"edit-paste", QKeySequence::Paste, WM_PASTE},
        {"edit-delete", QKeySequence::UnknownKey, WM_CLEAR},
    };
    // The accelerator follows the tab in the entry's text: "&Copy\tCtrl+C" gives "Ctrl+C", and a
    // text without a tab gives an empty string.
    const QString accelerator = action.text().section(QLatin1Char('\t'), 1);
    for (const Entry& e : entries) {
        if (action.objectName() == QLatin1String(e.Name))
            return e.Msg;
        // Accelerator matching applies only to unnamed entries, and only to the entries with a
        // standard key.
        if (action.objectName().isEmpty() && e.Key != QKeySequence::UnknownKey && !accelerator.isEmpty() &&
            accelerator == QKeySequence(e.Key).toString(QKeySequence::NativeText))
            return e.Msg;
    }
    // An unnamed entry right after Paste with no accelerator, and not a separator, is taken as
    // Delete.
    if (action.objectName().isEmpty() && previous == WM_PASTE && accelerator.isEmpty() && !action.isSeparator())
        return WM_CLEAR;
    return 0;
}

} // namespace

void RouteEditMenuActions(QMenu& menu, TWinControlCore& control)
{
    UINT previous = 0;
    for (QAction* action : menu.actions()) {
        const UINT msg = MessageOfEntry(*action, previous);
        // Updated for every entry, 0 included, so Delete is recognised only directly after Paste.
        previous = msg;
        if (msg == 0)
            continue;
        // Dropping Qt's own connections keeps the widget from also acting on the entry. The menu
        // is the connection's context, so the routing goes with the menu; `control` must outlive
        // it.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, &menu, [&control, msg] { control.Perform(msg); });
    }
}
