/*
 * Holds guarded pointers to a drag's control and its application drag object, and picks which one
 * is reported as the source.
 */
#include "TreeView/Source/transfer/LTControlDragData.h"

TLTControlDragData::TLTControlDragData(QObject* control, QObject* userDragObject)
    : FControl(control), FUserDragObject(userDragObject)
{
}

QObject* TLTControlDragData::Source() const
{
    // A drag object destroyed mid-drag reads as null through its guarded pointer, so the control
    // is reported instead.
    return FUserDragObject ? FUserDragObject.data() : FControl.data();
}
