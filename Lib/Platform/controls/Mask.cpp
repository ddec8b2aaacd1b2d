#include "Platform/controls/Mask.h"

#include "Platform/controls/EditClipboard.h"
#include "Platform/core/QtBridge.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner, QWidget* parent) : TQtControl<QLineEdit>(AOwner, parent)
{
    SetInitialColor(clWindow);
    FTextConnection = QObject::connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        SyncText(StdStr(text));
        Change();
    });
}

TCustomMaskEdit::~TCustomMaskEdit()
{
    QObject::disconnect(FTextConnection);
}

void TCustomMaskEdit::SetMaxLength(int value)
{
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
    // why: Qt's edit selects its whole text when the focus comes by the keyboard; that is
    // AutoSelect's to decide.
    const int cursor = cursorPosition();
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

void TCustomMaskEdit::ApplyText(const std::string& text)
{
    setText(QStr(text));
}

void TCustomMaskEdit::WndProc(TMessage& message)
{
    // why: QLineEdit::del removes the character after the cursor when nothing is selected
    const auto clearSelection = [this] {
        if (hasSelectedText())
            del();
    };
    if (!PerformClipboardMessage(*this, message, clearSelection))
        TQtControl<QLineEdit>::WndProc(message);
}

void TCustomMaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (!SendClipboardKey(*this, *event))
        QLineEdit::keyPressEvent(event);
}

std::unique_ptr<QMenu> TCustomMaskEdit::CreateEditMenu()
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    RouteEditMenuActions(*menu, *this);
    return menu;
}

void TCustomMaskEdit::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu = CreateEditMenu();
    menu->exec(event->globalPos());
}
