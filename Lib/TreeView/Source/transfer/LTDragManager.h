#pragma once
// The tree's drag manager: the drop target of the tree (Qt's drag events arrive here and go on
// to the tree's target side) and the source of the data objects its drags carry.

#include "Platform/controls/Keys.h"

#include <QPointer>
#include <memory>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QObject;
class TBaseLazyTree;

// Answers of the drag source: the drag goes on (S_OK), drops or is cancelled.
enum : int { DRAGDROP_S_DROP = 0x00040100, DRAGDROP_S_CANCEL = 0x00040101 };

class TLTDragManager {
public:
    explicit TLTDragManager(TBaseLazyTree& tree);
    virtual ~TLTDragManager();

    void DragEnter(QDragEnterEvent* event);
    void DragMove(QDragMoveEvent* event);
    void DragLeave(QDragLeaveEvent* event);
    void Drop(QDropEvent* event);
    // Ends a drag over the tree as if the mouse had left it.
    void AbandonDropTarget();
    // Tells the tree again about the drag as it stood at its last move, as a drag loop that asks
    // its target repeatedly would; the tree's automatic scrolling steps through it.
    void RepeatDragOver();

    // The data object for a drag of the tree: OnCreateDataObject's, else a new tree data object.
    std::unique_ptr<QMimeData> DataObjectToDrag();
    TBaseLazyTree* DragSourceTree() const;
    bool IsDropTargetNow() const { return FIsDropTarget; }
    const QMimeData* DragData() const { return FDragData; }
    // why: no HasDropImageService or GiveFeedback: Qt's drag loop draws the cursor and the drag's
    // picture itself; there is no separate image service a drop target would feed.

    // The drag source's answer for the keys and buttons held: Escape, or the left and the right
    // button down together, cancel; neither button down drops; otherwise the drag goes on.
    int QueryContinueDrag(bool escapePressed, TShiftState keyState) const;
    // While Qt's drag loop runs a drag of the tree it holds the mouse; between these two the tree
    // still hears the buttons and Escape, and ends the loop (the tree's CancelDragLoop) once
    // QueryContinueDrag cancels. The end answers whether it did.
    void BeginSourceDrag();
    bool EndSourceDrag();

private:
    TBaseLazyTree& FTree;
    QPointer<TBaseLazyTree> FSourceTree;
    const QMimeData* FDragData = nullptr;
    bool FIsDropTarget = false;
    // The drag as it stood at its last move: keys and buttons, point and the effects it allows.
    TShiftState FLastShift;
    QPoint FLastPoint;
    int FAllowedEffects = 0;
    // The watch over a drag of the tree, while one runs.
    std::unique_ptr<QObject> FSourceWatch;
};

// The shift state of a drag event: its keys and buttons.
TShiftState ShiftOfDrag(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
