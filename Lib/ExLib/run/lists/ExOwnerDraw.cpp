/*
 * Paints and sizes list rows through two callbacks, using the platform's owner-draw terms. paint
 * wraps Qt's painter in a TCanvas, turns the view item's style state into a TOwnerDrawState, and
 * calls the draw callback with the row number and rect. sizeHint starts from Qt's default size and
 * takes the height callback's result when it is not negative. Exceptions from either callback go
 * to HandleCurrentException and do not propagate into Qt's painting.
 */
#include "ExLib/run/lists/ExOwnerDraw.h"

#include "Platform/controls/Control.h"
#include "Platform/core/Application.h"
#include "Platform/graphics/PainterState.h"

#include <QPainter>

TOwnerDrawState OwnerDrawStateOf(const QStyleOptionViewItem& option)
{
    TOwnerDrawState state;
    if (option.state & QStyle::State_Selected)
        state.Include(odSelected);
    if (!(option.state & QStyle::State_Enabled))
        state.Include(odDisabled);
    if (option.state & QStyle::State_HasFocus)
        state.Include(odFocused);
    if (option.state & QStyle::State_MouseOver)
        state.Include(odHotLight);
    // The keyboard cues the control hides now.
    if (const TWinControlCore* control = TWinControlCore::ControlOf(const_cast<QWidget*>(option.widget))) {
        if (control->HidesFocusCues())
            state.Include(odNoFocusRect);
        if (control->HidesAccelerators())
            state.Include(odNoAccel);
    }
    return state;
}

TExOwnerDrawDelegate::TExOwnerDrawDelegate(TDrawRow draw, TRowHeight height, QObject* parent)
    : QStyledItemDelegate(parent), FDraw(std::move(draw)), FHeight(std::move(height))
{
}

void TExOwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TPainterStateGuard state(*painter);
    TCanvas canvas(painter);
    // why: a failure of the control's drawing must not reach Qt's painting.
    try {
        FDraw(canvas, index.row(), TRect::FromQt(option.rect), OwnerDrawStateOf(option));
    } catch (...) {
        HandleCurrentException();
    }
    // The canvas lets go of the painter before the painter is destroyed.
    canvas.SetHandle(nullptr);
}

QSize TExOwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    int height = -1;
    try {
        if (FHeight)
            height = FHeight(index.row());
    } catch (...) {
        HandleCurrentException();
    }
    // A missing callback, a negative result or a failed call keeps Qt's default height.
    if (height >= 0)
        size.setHeight(height);
    return size;
}
