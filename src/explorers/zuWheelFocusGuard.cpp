/*
 * A wheel over a guarded tree's viewport or a guarded widget passes only when that tree has the
 * focus. Any other wheel is re-sent to the focused tree's viewport, or swallowed when no guarded
 * tree has it.
 */
#include "explorers/zuWheelFocusGuard.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

TWheelFocusGuard::TWheelFocusGuard(QObject* window, std::initializer_list<QAbstractScrollArea*> views)
    : QObject(window), FViews(views)
{
    for (QAbstractScrollArea* view : FViews)
        view->viewport()->installEventFilter(this);
}

void TWheelFocusGuard::Guard(QWidget* widget)
{
    widget->installEventFilter(this);
}

QAbstractScrollArea* TWheelFocusGuard::FocusedView() const
{
    for (QAbstractScrollArea* view : FViews)
        if (view->hasFocus() || view->viewport()->hasFocus())
            return view;
    return nullptr;
}

bool TWheelFocusGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    QAbstractScrollArea* focused = FocusedView();
    if (focused && focused->viewport() == watched)
        return false;
    // The re-sent event meets this filter again on the focused viewport and passes through at the
    // check above, so it does not loop.
    if (focused)
        QCoreApplication::sendEvent(focused->viewport(), event);
    event->accept();
    return true;
}
