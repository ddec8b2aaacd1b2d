/*
 * TCustomMaskEdit is a QLineEdit-based control. It mirrors its text into the library's text state
 * and fires OnChange, and keeps or hides its selection across focus changes as HideSelection says.
 * With AutoSize and a single border, it sets its height from the font and frame. Every clipboard
 * command (keys, context menu, middle click, drag and drop) becomes a message to WndProc, handled
 * there by PerformClipboardMessage; PasteFromEvent then hands pastes carried by an event back to
 * QLineEdit's handlers.
 */
#include "Platform/controls/Mask.h"

#include "Platform/controls/EditClipboard.h"
#include "Platform/core/QtBridge.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner, QWidget* parent) : TQtControl<QLineEdit>(AOwner, parent)
{
    SetInitialColor(clWindow);
    // Runs for programmatic changes too, ApplyText's setText included.
    FTextConnection = QObject::connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        SyncText(StdStr(text));
        Change();
    });
    // A selection or caret set while the focus is elsewhere replaces a hidden one.
    const auto forgetKept = [this] {
        if (!hasFocus())
            FKeptSelection = {-1, 0};
    };
    FSelectionConnections[0] = QObject::connect(this, &QLineEdit::selectionChanged, this, forgetKept);
    FSelectionConnections[1] = QObject::connect(this, &QLineEdit::cursorPositionChanged, this, forgetKept);
    AdjustHeight();
}

TCustomMaskEdit::~TCustomMaskEdit()
{
    // The lambdas use `this`; cutting them here keeps them from running while the QLineEdit base
    // is torn down.
    QObject::disconnect(FTextConnection);
    for (const auto& c : FSelectionConnections)
        QObject::disconnect(c);
}

void TCustomMaskEdit::SetMaxLength(int value)
{
    // Zero or a negative value means no limit and gives Qt 32767; 10 gives 10.
    FMaxLength = std::max(0, value);
    setMaxLength(FMaxLength == 0 ? 32767 : FMaxLength);
}

std::string TCustomMaskEdit::SelText() const
{
    return StdStr(selectedText());
}

void TCustomMaskEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

bool TCustomMaskEdit::SelectsOnEnter() const
{
    // A held left button means the focus came by a click, so nothing is selected on enter.
    return FAutoSelect && !(QGuiApplication::mouseButtons() & Qt::LeftButton);
}

void TCustomMaskEdit::DoEnter()
{
    if (SelectsOnEnter())
        selectAll();
    TQtControl<QLineEdit>::DoEnter();
}

void TCustomMaskEdit::focusInEvent(QFocusEvent* event)
{
    // A selection hidden while the focus was elsewhere comes back.
    if (FKeptSelection.first >= 0 && !hasSelectedText())
        setSelection(FKeptSelection.first, FKeptSelection.second);
    FKeptSelection = {-1, 0};
    // why: Qt's edit selects its whole text when the focus comes by the keyboard; that is
    // AutoSelect's to decide.
    const int cursor = cursorPosition();
    // Saved before Qt's handler runs. For example, start 2, length 3 and cursor 2 restore as
    // setSelection(5, -3), a selection with its anchor at the end.
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    QLineEdit::focusInEvent(event);
    if (FAutoSelect)
        return;
    if (start < 0)
        setCursorPosition(cursor);
    else if (cursor == start)
        setSelection(start + length, -length);
    else
        setSelection(start, length);
}

void TCustomMaskEdit::focusOutEvent(QFocusEvent* event)
{
    // why: Qt's edit drops its selection when the focus leaves; the edit keeps it, shown or
    // hidden as HideSelection says.
    const bool selected = hasSelectedText();
    const int cursor = cursorPosition();
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    QLineEdit::focusOutEvent(event);
    if (!selected || hasSelectedText())
        return;
    // Rebuilt with its anchor: start 4, length 2 and cursor 4 give anchor 6 and length -2, so the
    // caret stays at 4.
    const int anchorLength = cursor == start ? -length : length;
    const int anchor = cursor == start ? start + length : start;
    if (FHideSelection) {
        FKeptSelection = {anchor, anchorLength};
    } else {
        setSelection(anchor, anchorLength);
    }
}

void TCustomMaskEdit::SetHideSelection(bool value)
{
    if (value == FHideSelection)
        return;
    FHideSelection = value;
    // While focused, the focus events apply the setting instead.
    if (hasFocus())
        return;
    if (value && hasSelectedText()) {
        const int cursor = cursorPosition();
        const int start = selectionStart();
        const int length = static_cast<int>(selectedText().size());
        const std::pair<int, int> kept = cursor == start ? std::pair{start + length, -length} : std::pair{start, length};
        // deselect fires selectionChanged, whose handler clears FKeptSelection while unfocused, so
        // the kept pair is stored only after it.
        deselect();
        FKeptSelection = kept;
    } else if (!value && FKeptSelection.first >= 0) {
        // setSelection fires the same handler, which clears the kept pair as well.
        setSelection(FKeptSelection.first, FKeptSelection.second);
        FKeptSelection = {-1, 0};
    }
}

void TCustomMaskEdit::SetBorderStyle(TBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    setFrame(value == TBorderStyle::bsSingle);
    AdjustHeight();
}

void TCustomMaskEdit::SetAutoSize(bool value)
{
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    AdjustHeight();
}

void TCustomMaskEdit::AdjustHeight()
{
    // Auto size applies only with the single border.
    if (!FAutoSize || FBorderStyle != TBorderStyle::bsSingle)
        return;
    // The font's line height and the frame: 4 pixels above and below with the 3D look, else 3.
    const QMargins ring = Bevels().Ring();
    // For example, a 16-pixel line with the 3D look and no bevel ring gives 16 + 8 = 24.
    resize(width(), fontMetrics().height() + (Ctl3D() ? 8 : 6) + ring.top() + ring.bottom());
}

void TCustomMaskEdit::BevelsChanged()
{
    TQtControl<QLineEdit>::BevelsChanged();
    AdjustHeight();
}

void TCustomMaskEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (Bevels().Ring().isNull())
        return;
    QPainter painter(this);
    PaintBevels(painter);
}

void TCustomMaskEdit::ApplyText(const std::string& text)
{
    // Emits textChanged, so SyncText and OnChange run as well.
    setText(QStr(text));
}

void TCustomMaskEdit::WndProc(TMessage& message)
{
    // why: QLineEdit::del removes the character after the cursor when nothing is selected
    const auto clearSelection = [this] {
        if (hasSelectedText())
            del();
    };
    // Clipboard messages end here; other messages go to the base, and font or 3D changes then
    // refit the height.
    if (PerformClipboardMessage(*this, message, clearSelection, [this](QEvent& e) { PasteFromEvent(e); }))
        return;
    TQtControl<QLineEdit>::WndProc(message);
    if (message.Msg == CM_FONTCHANGED || message.Msg == CM_CTL3DCHANGED)
        AdjustHeight();
}

// Calls QLineEdit's own handlers directly, so this class's overrides below do not send the event
// again as WM_PASTE.
void TCustomMaskEdit::PasteFromEvent(QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonRelease: QLineEdit::mouseReleaseEvent(static_cast<QMouseEvent*>(&event)); break;
    case QEvent::DragEnter: QLineEdit::dragEnterEvent(static_cast<QDragEnterEvent*>(&event)); break;
    case QEvent::DragMove: QLineEdit::dragMoveEvent(static_cast<QDragMoveEvent*>(&event)); break;
    case QEvent::Drop: QLineEdit::dropEvent(static_cast<QDropEvent*>(&event)); break;
    default: break;
    }
}

void TCustomMaskEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (IsSelectionPaste(*event))
        SendPasteEvent(*this, *event);
    else
        QLineEdit::mouseReleaseEvent(event);
}

void TCustomMaskEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // A read-only edit's WM_PASTE never reaches PasteFromEvent, so the event stays ignored and the
    // drag is refused.
    SendPasteEvent(*this, *event);
}

void TCustomMaskEdit::dragMoveEvent(QDragMoveEvent* event)
{
    SendPasteEvent(*this, *event);
}

void TCustomMaskEdit::dropEvent(QDropEvent* event)
{
    SendPasteEvent(*this, *event);
}

void TCustomMaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (!SendClipboardKey(*this, *event))
        QLineEdit::keyPressEvent(event);
}

std::unique_ptr<QMenu> TCustomMaskEdit::CreateEditMenu()
{
    // The caller owns the menu that createStandardContextMenu returns.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    RouteEditMenuActions(*menu, *this);
    return menu;
}

void TCustomMaskEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // exec blocks until the menu closes; the menu is then deleted, and the routed connections with
    // it.
    const std::unique_ptr<QMenu> menu = CreateEditMenu();
    menu->exec(event->globalPos());
}
