#pragma once
// The class library's drag and drop between the controls of this program (not the desktop's,
// which goes through QDrag): BeginDrag starts it, and until the button is released the drag
// holds the mouse. Once the mouse has moved the threshold, every control under the pointer is
// asked by DragOver (enter, move, leave) whether it takes a drop there; a release over one that
// does drops there (DragDrop), Escape or a release elsewhere cancels, and the source hears of
// the end (DoEndDrag) with the target and the point in the target's client coordinates, or
// none and (0, 0). A drag of a control whose DragKind is dkDock docks it instead: into the dock
// site under the pointer at the edge nearest to it, or, over no site, it floats where it was
// released (DoStartDock and DoEndDock frame it).

#include "Platform/controls/Control.h"

#include <QImage>

// What a drag carries. One that an OnStartDrag handler supplies stays the application's and is
// the Source that targets are given; otherwise the drag makes one of its own and the Source is
// the control it started from.
class TDragObject : public TObject {
public:
    explicit TDragObject(TWinControlCore* control) : FControl(control) {}

    // The control the drag started from.
    TWinControlCore* Control() const { return FControl; }
    // The pointer's place on the screen, and the control under it with the point in its client
    // coordinates (null when none).
    TPoint DragPos;
    TWinControlCore* DragTarget = nullptr;
    TPoint DragTargetPos;

private:
    TWinControlCore* FControl;
};

// Where the mouse was at the last mouse event a control got (the cursor's place before any):
// where a drag that such an event starts begins.
// why: the cursor's own place is what the window system last reported, which a drag started
// from a mouse event must not run ahead of or lag behind.
QPoint LastMousePosition();
void NoteMousePosition(QPoint global);

// The control whose drag is running, or null.
TWinControlCore* DraggingControl();
// The window that shows the source's drag image under the pointer while a drag runs, or null.
QWidget* DragImageWindow();
