#pragma once
// A tool window's handling of the mouse wheel over its trees: the wheel scrolls a tree only
// while it has the focus. Turned over a tree without the focus, the wheel goes to the window's
// tree that has it, and with none focused it is dropped, so that a wheel meant for the editor
// never scrolls a tool window that the mouse passes over.

#include <QObject>

#include <initializer_list>
#include <vector>

class QAbstractScrollArea;
class QWidget;

class TWheelFocusGuard : public QObject {
public:
    // Guards `views`; the guard belongs to `window` and goes with it.
    TWheelFocusGuard(QObject* window, std::initializer_list<QAbstractScrollArea*> views);
    // A wheel over `widget` (another control of the window, a drop-down say) goes to the
    // focused tree too, or is dropped.
    void Guard(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* FocusedView() const;
    std::vector<QAbstractScrollArea*> FViews;
};
