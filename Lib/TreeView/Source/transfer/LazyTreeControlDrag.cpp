// The control library's own drag and drop on a tree: starting it after the threshold, carrying
// the source control (or the application's drag object) through Qt's drag loop, the steps on the
// tree under it (enter, move, leave, drop), and the end that resets the source's mouse states.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/transfer/LTControlDragData.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>

namespace {

// These effect bits have the same values as Qt::CopyAction and Qt::MoveAction; every enter, move
// and leave offers both.
constexpr int ControlDragCopy = 1;
constexpr int ControlDragMove = 2;

} // namespace

int TBaseLazyTree::DragThreshold() const
{
    // A negative stored threshold means the platform's start-drag distance.
    return FDragThreshold < 0 ? QApplication::startDragDistance() : FDragThreshold;
}

void TBaseLazyTree::StartDragging(bool immediate, int threshold)
{
    if (FDragType == TLTDragType::dtLib) {
        // The pending state is set even for an immediate drag; BeginControlDrag's dmFindTarget
        // then turns it into the dragging state.
        ShiftTreeStates(tsLibDragPending, {});
        FControlDragThreshold = threshold < 0 ? QApplication::startDragDistance() : threshold;
        if (immediate)
            BeginControlDrag();
        return;
    }
    // A second request is ignored while a platform drag is pending or running.
    if (FStates.Contains(tsOLEDragPending) || FStates.Contains(tsOLEDragging))
        return;
    FDragThreshold = threshold < 0 ? QApplication::startDragDistance() : threshold;
    // An immediate drag starts from the last click; otherwise the drag stays pending until the
    // mouse passes the threshold.
    if (immediate)
        RunOleDrag(FLastClickPos);
    else
        ShiftTreeStates(tsOLEDragPending, {});
}

void TBaseLazyTree::FireStartDrag(QObject*& dragObject)
{
    if (OnStartDrag)
        OnStartDrag(this, dragObject);
}

void TBaseLazyTree::FireEndDrag(QObject* target, int x, int y)
{
    if (OnEndDrag)
        OnEndDrag(this, target, x, y);
}

void TBaseLazyTree::BeforeStartDrag(QObject*& dragObject)
{
    FireStartDrag(dragObject);
    // Only a drag object supplied by the application marks the tree state.
    if (dragObject)
        ShiftTreeStates(tsUserDragObject, {});
}

void TBaseLazyTree::AfterEndDrag(QObject* target, int x, int y)
{
    FireEndDrag(target, x, y);
    // A finished drag notifies the application first and then runs the same cleanup as a cancel.
    OleDragDone();
}

void TBaseLazyTree::AfterDragCanceled()
{
    OleDragDone();
}

void TBaseLazyTree::BeginControlDrag()
{
    QObject* userObject = nullptr;
    BeforeStartDrag(userObject);
    int unused = 0;
    auto data = std::make_unique<TLTControlDragData>(this, userObject);
    // This runs before the loop starts, so pending becomes dragging and pending clicks and edits
    // are dropped.
    MsgDrag(TLTDragMessage::dmFindTarget, *data, {}, FLastClickPos, unused);
    auto drag = std::make_unique<QDrag>(viewport());
    // QDrag takes ownership of its data; the raw pointer stays valid while drag lives, which is
    // until this function returns.
    TLTControlDragData* carried = data.get();
    drag->setMimeData(data.release());
    Qt::DropAction result = Qt::IgnoreAction;
    try {
        result = ExecuteDrag(*drag, Qt::CopyAction | Qt::MoveAction);
    } catch (...) {
        // An exception still resets the drag states before it is rethrown.
        AfterDragCanceled();
        throw;
    }
    // The end point is the cursor's position when the loop returns, in viewport coordinates.
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    // A drop target only counts if the loop reports an action.
    QObject* target = result == Qt::IgnoreAction ? nullptr : carried->DropTarget();
    if (target) {
        AfterEndDrag(target, at.x(), at.y());
    } else {
        // A drag nobody took ends as cancelled; the application hears of its end all the same.
        FireEndDrag(nullptr, at.x(), at.y());
        AfterDragCanceled();
    }
}

QObject* TBaseLazyTree::MsgDrag(TLTDragMessage message, const TLTControlDragData& drag, TShiftState shift, TPoint pt,
                                int& effect)
{
    QObject* source = drag.Source();
    // This is null when the source is not a tree, for example an application drag object.
    TBaseLazyTree* sourceTree = dynamic_cast<TBaseLazyTree*>(source);
    switch (message) {
    case TLTDragMessage::dmDragEnter:
    case TLTDragMessage::dmDragLeave:
    case TLTDragMessage::dmDragMove: {
        TDragState state = TDragState::dsDragMove;
        if (message == TLTDragMessage::dmDragEnter) {
            ShiftTreeStates(tsLibDragging, {});
            state = TDragState::dsDragEnter;
        } else if (message == TLTDragMessage::dmDragLeave) {
            ShiftTreeStates({}, tsLibDragging);
            state = TDragState::dsDragLeave;
        } else {
            StartAutoScrollTimer(pt.X, pt.Y);
        }
        // The offer is reset to both effects on every call, and OleDragMoved narrows it.
        effect = ControlDragCopy | ControlDragMove;
        FControlDragSource = source;
        OleDragMoved(sourceTree, shift, state, pt, effect);
        // The node and effect from the last move are kept, because the drop restores them as its
        // target and effect.
        FLocalDropNode = FHoverDropNode;
        FLocalDropEffect = effect;
        if (message == TLTDragMessage::dmDragLeave) {
            FControlDragSource = nullptr;
            StopAutoScroll();
            // Leaving clears the source, the scrolling and the drop mark, so the next enter starts
            // fresh.
            SetDropTarget(nullptr, FLastDropMode);
        }
        return nullptr;
    }
    case TLTDragMessage::dmDragDrop: {
        SetDropTarget(FLocalDropNode, FLastDropMode);
        effect = FLocalDropEffect;
        // The drop reports the effect from the last move, not the effect passed in.
        FireDragDrop(source, nullptr, {}, shift, pt, effect, FLastDropMode);
        SetDropTarget(nullptr, FLastDropMode);
        // why: the drag is over here; a drag state kept after the drop would let the mouse
        // scroll the tree near its borders.
        ShiftTreeStates({}, tsLibDragging);
        StopAutoScroll();
        FControlDragSource = nullptr;
        FLocalDropNode = nullptr;
        return nullptr;
    }
    case TLTDragMessage::dmDragCancel:
        return nullptr;
    case TLTDragMessage::dmFindTarget:
        // Only a pending drag is switched; this message always returns the tree itself as the
        // target.
        if (FStates.Contains(tsLibDragPending))
            ShiftTreeStates(tsLibDragging, TLazyTreeStates{tsLibDragPending, tsClearPending, tsEditPending});
        return this;
    }
    return nullptr;
}
