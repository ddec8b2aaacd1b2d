#pragma once
// What a control-library drag carries through Qt's drag loop: the control it started from, the
// drag object the application supplied (if any), and, after a drop, the control that took it.
// Such drags never leave the process, so the data names no format.

#include <QMimeData>
#include <QPointer>

class TLTControlDragData : public QMimeData {
public:
    TLTControlDragData(QObject* control, QObject* userDragObject);

    QObject* Control() const { return FControl; }
    QObject* UserDragObject() const { return FUserDragObject; }
    // The source a target reports: the application's drag object, else the control.
    QObject* Source() const;
    QObject* DropTarget() const { return FDropTarget; }
    void SetDropTarget(QObject* target) { FDropTarget = target; }

private:
    QPointer<QObject> FControl;
    QPointer<QObject> FUserDragObject;
    QPointer<QObject> FDropTarget;
};
