#pragma once
// The tree's drag manager: the drop target of the tree (Qt's drag events arrive here and go on
// to the tree's target side) and the source of the data objects its drags carry.

#include "Platform/controls/Keys.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class TBaseLazyTree;

// Answers of the drag source: the drag goes on (S_OK), drops or is cancelled.
enum : int { DRAGDROP_S_DROP = 0x00040100, DRAGDROP_S_CANCEL = 0x00040101 };

// What a tree asks of its drag manager: the drop target of its window, the source of its drags
// and what it knows of the drag over the tree. A tree's OnCreateDragManager may supply its own.
class ILTDragManager {
public:
    virtual ~ILTDragManager() = default;

    // The drop target: Qt's drag events over the tree.
    virtual void DragEnter(QDragEnterEvent* event) = 0;
    virtual void DragMove(QDragMoveEvent* event) = 0;
    virtual void DragLeave(QDragLeaveEvent* event) = 0;
    virtual void Drop(QDropEvent* event) = 0;
    // Tells the tree again about the drag as it stood at its last move, as a drag loop that asks
    // its target repeatedly would; the tree's automatic scrolling steps through it.
    virtual void RepeatDragOver() = 0;

    // The drop source: the answer for the keys and buttons held, and the watch over a drag of the
    // tree while Qt's drag loop runs it (the end answers whether the watch cancelled the drag).
    virtual int QueryContinueDrag(bool escapePressed, TShiftState keyState) const = 0;
    virtual void BeginSourceDrag() = 0;
    virtual bool EndSourceDrag() = 0;

    // Ends a drag over the tree that no leave or drop ended.
    virtual void AbandonDropTarget() = 0;
    // The data object for a drag of the tree.
    virtual std::unique_ptr<QMimeData> DataObjectToDrag() = 0;
    virtual TBaseLazyTree* DragSourceTree() const = 0;
    virtual bool IsDropTargetNow() const = 0;
    // The data object of the drag over the tree.
    virtual const QMimeData* DragData() const = 0;
    // why: no HasDropImageService or GiveFeedback: Qt's drag loop draws the cursor and the drag's
    // picture itself; there is no separate image service a drop target would feed.
};

class TLTDragManager : public ILTDragManager {
public:
    explicit TLTDragManager(TBaseLazyTree& tree);
    ~TLTDragManager() override;

    void DragEnter(QDragEnterEvent* event) override;
    void DragMove(QDragMoveEvent* event) override;
    void DragLeave(QDragLeaveEvent* event) override;
    void Drop(QDropEvent* event) override;
    void RepeatDragOver() override;

    // Escape, or the left and the right button down together, cancel; neither button down
    // drops; otherwise the drag goes on.
    int QueryContinueDrag(bool escapePressed, TShiftState keyState) const override;
    // While Qt's drag loop runs a drag of the tree it holds the mouse; between these two the tree
    // still hears the buttons and Escape, and ends the loop (the tree's CancelDragLoop) once
    // QueryContinueDrag cancels.
    void BeginSourceDrag() override;
    bool EndSourceDrag() override;

    void AbandonDropTarget() override;
    // OnCreateDataObject's data object, else a new tree data object.
    std::unique_ptr<QMimeData> DataObjectToDrag() override;
    TBaseLazyTree* DragSourceTree() const override;
    bool IsDropTargetNow() const override { return FIsDropTarget; }
    const QMimeData* DragData() const override { return FDragData; }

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
