// Drag and drop on the tree side: the source (the dragged selection, its picture, the drag loop
// and the deletion of moved nodes) and the target (the node under the mouse, the drop mode,
// scrolling near the borders, expanding after a delay, the proposed effect and the drop); the
// formats a tree offers and how it renders its own tree data.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTScrollBarOptions.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/paint/LTDragImage.h"
#include "TreeView/Source/transfer/LTControlDragData.h"
#include "TreeView/Source/transfer/LTDataObject.h"
#include "TreeView/Source/transfer/LTDragManager.h"

#include "Platform/files/Streams.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QPainter>

namespace {

constexpr int DropEffectCopy = 1;
constexpr int DropEffectMove = 2;
constexpr int DropEffectLink = 4;
// The bit a target adds to its answer while the drag scrolls it.
constexpr int DropEffectScroll = static_cast<int>(0x80000000u);

} // namespace

// ---- formats and rendering

void TBaseLazyTree::CollectClipboardFormats(TFormatEtcArray& formats)
{
    const TFormatEtcArray own = RegisteredTreeFormats().FormatsForClass(TreeClass(), &FClipboardFormats);
    formats.insert(formats.end(), own.begin(), own.end());
    FireGetUserClipboardFormats(formats);
}

int TBaseLazyTree::RenderDataFormat(const TFormatEtc& format, QByteArray& medium, bool forClipboard)
{
    medium.clear();
    if (format.cfFormat == LTDataFormatId && (format.tymed & (TYMED_HGLOBAL | TYMED_ISTREAM))) {
        const std::vector<PLazyNode> nodes = forClipboard ? CollectCutCopyNodes(true) : CollectSelectedNodes(true);
        // A stream holds the node blocks alone; global memory has their length in front.
        if (format.tymed & TYMED_ISTREAM) {
            TMemoryStream blocks;
            for (PLazyNode node : nodes)
                EmitNodeBlock(blocks, node);
            medium = QByteArray(blocks.View().data(), static_cast<qsizetype>(blocks.View().size()));
            return S_OK;
        }
        if (nodes.empty())
            return E_FAIL;
        const std::string data = RenderTreeData(nodes);
        medium = QByteArray(data.data(), static_cast<qsizetype>(data.size()));
        return S_OK;
    }
    return FireRenderOLEData(format, medium, forClipboard);
}

int TBaseLazyTree::FireRenderOLEData(const TFormatEtc& format, QByteArray& medium, bool forClipboard)
{
    int result = E_FAIL;
    if (OnRenderOLEData)
        OnRenderOLEData(this, format, medium, forClipboard, result);
    return result;
}

void TBaseLazyTree::FireGetUserClipboardFormats(TFormatEtcArray& formats)
{
    if (OnGetUserClipboardFormats)
        OnGetUserClipboardFormats(this, formats);
}

void TBaseLazyTree::FireCreateDataObject(std::unique_ptr<QMimeData>& dataObject)
{
    if (OnCreateDataObject)
        OnCreateDataObject(this, dataObject);
}

void TBaseLazyTree::FireCreateDragManager(std::unique_ptr<ILTDragManager>& manager)
{
    if (OnCreateDragManager)
        OnCreateDragManager(this, manager);
}

bool TBaseLazyTree::FireDragOver(QObject* source, TShiftState shift, TDragState state, TPoint pt, TDropMode mode,
                                 int& effect)
{
    bool accept = false;
    if (OnDragOver)
        OnDragOver(this, source, shift, state, pt, mode, effect, accept);
    return accept;
}

void TBaseLazyTree::FireDragDrop(QObject* source, const QMimeData* dataObject, const std::vector<std::uint16_t>& formats,
                                 TShiftState shift, TPoint pt, int& effect, TDropMode mode)
{
    if (OnDragDrop)
        OnDragDrop(this, source, dataObject, formats, shift, pt, effect, mode);
}

ILTDragManager& TBaseLazyTree::ObtainDragManager()
{
    // why: made on first need, also for a tree that takes drops: its window exists from its
    // construction on, before a handler of OnCreateDragManager could be set.
    if (!FDragManager) {
        FireCreateDragManager(FDragManager);
        if (!FDragManager)
            FDragManager = std::make_unique<TLTDragManager>(*this);
    }
    return *FDragManager;
}

void TBaseLazyTree::FlushClipboard()
{
    auto* data = dynamic_cast<TLTDataObject*>(const_cast<QMimeData*>(QGuiApplication::clipboard()->mimeData()));
    if (!data || data->Owner() != this)
        return;
    ShiftTreeStates(tsClipboardFlushing, {});
    data->Flush();
    ShiftTreeStates({}, tsClipboardFlushing);
}

// ---- the source side

// why: no RepaintUnderDragImage: a drag image is a window of its own above the tree, so the tree
// paints under it as it always does, and each of its paints renews the image's copy of what lies
// beneath (Paint).

void TBaseLazyTree::BuildDragImage(TPoint hotSpot, QDrag* drag)
{
    if (!DragImageWanted())
        return;
    const int w = FDragWidth;
    const int h = FDragHeight;
    // The part of the tree surface centred on the hot spot; parts above or left of it stay blank.
    TRect window = Bounds(hotSpot.X - FOffsetX - w / 2, hotSpot.Y - FOffsetY - h / 2, w, h);
    TPoint target{0, 0};
    if (window.Left < 0) {
        target.X = -window.Left;
        window.Left = 0;
    }
    if (window.Top < 0) {
        target.Y = -window.Top;
        window.Top = 0;
    }
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(ToQColor(Color()));
    {
        QPainter painter(&picture);
        TTreePaintFlags flags{tpSelection, tpSelectedOnly};
        if (FDragImageKind == TLTDragImageKind::diMainColumnOnly)
            flags.Include(tpMainColumnOnly);
        PaintTree(painter, window, target, flags);
    }
    FDragImage->KeyColor = Color();
    const TPoint imageAt = ClientToScreen({hotSpot.X - w / 2, hotSpot.Y - h / 2});
    FDragImage->LoadDragPicture(picture, imageAt, drag, ClientToScreen(hotSpot));
}

Qt::DropAction TBaseLazyTree::ExecuteDrag(QDrag& drag, Qt::DropActions allowed)
{
    const Qt::DropAction preferred = allowed.testFlag(Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction;
    return drag.exec(allowed, preferred);
}

void TBaseLazyTree::CancelDragLoop()
{
    QDrag::cancel();
}

void TBaseLazyTree::RunOleDrag(TPoint hotSpot)
{
    CancelNodeEdit();
    if (FHotNode) {
        PLazyNode hot = FHotNode;
        FHotNode = nullptr;
        RepaintNode(hot);
    }
    if (FFocusNode && !FFocusNode->Has(nsPicked)) {
        AddNodeToSelection(FFocusNode);
        RepaintNode(FFocusNode);
    }
    FDragSelection = CollectSelectedNodes(true);
    ShiftTreeStates(tsOLEDragging, TLazyTreeStates{tsClearPending, tsOLEDragPending});
    Qt::DropAction result = Qt::IgnoreAction;
    QPointer<QObject> target;
    try {
        QObject* discarded = nullptr;
        FireStartDrag(discarded);
        auto drag = std::make_unique<QDrag>(viewport());
        std::unique_ptr<QMimeData> data = ObtainDragManager().DataObjectToDrag();
        drag->setMimeData(data.release());
        BuildDragImage(hotSpot, drag.get());
        FLastDropMode = TDropMode::dmOnNode;
        int allowed = 0;
        if (FDragOperations.Contains(doCopy))
            allowed |= DropEffectCopy;
        if (FDragOperations.Contains(doMove))
            allowed |= DropEffectMove;
        if (FDragOperations.Contains(doLink))
            allowed |= DropEffectLink;
        if (allowed == 0)
            allowed = DropEffectCopy | DropEffectMove | DropEffectLink;
        // The drop source's watch: pressing the other mouse button cancels the drag.
        ObtainDragManager().BeginSourceDrag();
        try {
            result = ExecuteDrag(*drag, Qt::DropActions(allowed));
        } catch (...) {
            ObtainDragManager().EndSourceDrag();
            throw;
        }
        if (ObtainDragManager().EndSourceDrag())
            result = Qt::IgnoreAction;
        if (result != Qt::IgnoreAction) {
            target = drag->target();
            // why: Qt names the widget that took the drop, which for a scroll area such as a
            // tree is its viewport; the end of the drag names the control.
            auto* area = target ? qobject_cast<QAbstractScrollArea*>(target->parent()) : nullptr;
            if (area && area->viewport() == target)
                target = area;
        }
    } catch (...) {
        ObtainDragManager().AbandonDropTarget();
        OleDragDone();
        FDragImage->FinishDragImage();
        FDragSelection.clear();
        ShiftTreeStates({}, tsOLEDragging);
        throw;
    }
    ObtainDragManager().AbandonDropTarget();
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    AfterEndDrag(target, at.x(), at.y());
    FDragImage->FinishDragImage();
    if (result == Qt::MoveAction && HasOption(toAutoDeleteMovedNodes)) {
        StartBatchUpdate();
        try {
            for (PLazyNode node : FDragSelection)
                RemoveNode(node, true);
        } catch (...) {
            FinishBatchUpdate();
            FDragSelection.clear();
            ShiftTreeStates({}, tsOLEDragging);
            throw;
        }
        FinishBatchUpdate();
    }
    FDragSelection.clear();
    ShiftTreeStates({}, tsOLEDragging);
}

void TBaseLazyTree::OleDragDone()
{
    // why: the drag states end before the release below, so that it is handled as the end of a
    // press and not taken for a drag still pending; a drag never ends in an edit.
    ShiftTreeStates({}, TLazyTreeStates{tsUserDragObject, tsLibDragging, tsLibDragPending, tsEditPending});
    // The drag loop took the button's release; sending it here ends the press the drag began
    // with (pending clearances and toggles, pressed states).
    // why: a right or middle button's release would open the context menu or start panning at
    // the drop position; for them the press states end quietly instead.
    if (FStates.Contains(tsRightButtonDown) || FStates.Contains(tsMiddleButtonDown)) {
        ShiftTreeStates({}, TLazyTreeStates{tsRightButtonDown, tsMiddleButtonDown, tsLeftButtonDown,
                                            tsToggleFocusedSelection, tsClearPending, tsOLEDragPending});
        return;
    }
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    Perform(WM_LBUTTONUP, 0, MakeLParam(at.x(), at.y()));
}

// ---- the target side

namespace {

const TLTControlDragData* ControlDragOf(const QDropEvent* event)
{
    return dynamic_cast<const TLTControlDragData*>(event->mimeData());
}

// Tells Qt what a control-library drag step settled on.
void AnswerControlDrag(QDropEvent* event, int effect)
{
    if (effect & DropEffectMove)
        event->setDropAction(Qt::MoveAction);
    else if (effect & DropEffectCopy)
        event->setDropAction(Qt::CopyAction);
    else
        event->setDropAction(Qt::IgnoreAction);
    event->setAccepted((effect & ~DropEffectScroll) != 0);
}

} // namespace

void TBaseLazyTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (const TLTControlDragData* drag = ControlDragOf(event)) {
        int effect = 0;
        MsgDrag(TLTDragMessage::dmDragEnter, *drag, ShiftOfDrag(event->modifiers(), event->buttons()),
                TPoint::FromQt(event->position().toPoint()), effect);
        // why: Qt tells a control about the moves of a drag only when it took its entry.
        event->acceptProposedAction();
        return;
    }
    if (HasOption(toAcceptOLEDrop))
        ObtainDragManager().DragEnter(event);
    else
        event->ignore();
}

void TBaseLazyTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (const TLTControlDragData* drag = ControlDragOf(event)) {
        int effect = 0;
        MsgDrag(TLTDragMessage::dmDragMove, *drag, ShiftOfDrag(event->modifiers(), event->buttons()),
                TPoint::FromQt(event->position().toPoint()), effect);
        AnswerControlDrag(event, effect);
        return;
    }
    if (FDragManager && FDragManager->IsDropTargetNow())
        FDragManager->DragMove(event);
    else
        event->ignore();
}

void TBaseLazyTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (FStates.Contains(tsLibDragging) && FControlDragSource) {
        // Qt's leave names no data; the drag that entered is the one leaving.
        const TLTControlDragData gone(FControlDragSource, nullptr);
        int effect = 0;
        MsgDrag(TLTDragMessage::dmDragLeave, gone, {}, FLastMousePos, effect);
        event->accept();
        return;
    }
    if (FDragManager && FDragManager->IsDropTargetNow())
        FDragManager->DragLeave(event);
}

void TBaseLazyTree::dropEvent(QDropEvent* event)
{
    if (const TLTControlDragData* drag = ControlDragOf(event)) {
        int effect = 0;
        MsgDrag(TLTDragMessage::dmDragDrop, *drag, ShiftOfDrag(event->modifiers(), event->buttons()),
                TPoint::FromQt(event->position().toPoint()), effect);
        AnswerControlDrag(event, effect);
        if (event->isAccepted())
            const_cast<TLTControlDragData*>(drag)->SetDropTarget(this);
        return;
    }
    if (FDragManager && FDragManager->IsDropTargetNow())
        FDragManager->Drop(event);
    else
        event->ignore();
}

int TBaseLazyTree::ProposeDropEffect(TBaseLazyTree* source, TShiftState shift, TPoint, int allowed)
{
    int effect;
    if (source == this && (allowed & DropEffectMove))
        effect = DropEffectMove;
    else if (allowed & DropEffectCopy)
        effect = DropEffectCopy;
    else
        effect = allowed;
    const bool ctrl = shift.Contains(ssCtrl);
    const bool withShift = shift.Contains(ssShift);
    int wanted = 0;
    if (ctrl && withShift)
        wanted = DropEffectLink;
    else if (ctrl)
        wanted = DropEffectCopy;
    else if (withShift)
        wanted = DropEffectMove;
    else if (shift.Contains(ssAlt))
        wanted = DropEffectLink;
    if (wanted && (allowed & wanted))
        effect = wanted;
    return effect;
}

int TBaseLazyTree::OleDragEntered(TShiftState shift, TPoint pt, int& effect)
{
    try {
        FScrollStartTime = 0;
        FDropTargetNow = true;
        TBaseLazyTree* source = FDragManager ? FDragManager->DragSourceTree() : nullptr;
        effect = ProposeDropEffect(source, shift, pt, effect);
        if (FireDragOver(source, shift, TDragState::dsDragEnter, pt, FLastDropMode, effect)) {
            TLTHitRecord hit;
            HitTestAt(pt.X, pt.Y, true, hit);
            TDropMode mode = TDropMode::dmNowhere;
            if (hit.HitNode) {
                if (hit.HitParts.Contains(htOnLabel)) {
                    mode = TDropMode::dmOnNode;
                } else {
                    const TRect r = NodeDisplayRect(hit.HitNode, FHeader ? FHeader->MainColumn() : NoColumn, false);
                    mode = pt.Y < (r.Top + r.Bottom) / 2 ? TDropMode::dmAbove : TDropMode::dmBelow;
                }
            }
            SetDropTarget(hit.HitNode, mode);
            // why: a drag that enters right over a collapsed node expands it after the delay too.
            if (hit.HitNode && HasOption(toAutoDropExpand) && hit.HitNode->Has(nsMayHaveChildren) &&
                !hit.HitNode->Has(nsOpen))
                SetTimer(ExpandTimer, FAutoExpandDelay);
        } else {
            effect = 0;
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

int TBaseLazyTree::OleDragMoved(TBaseLazyTree* source, TShiftState shift, TDragState state, TPoint pt, int& effect)
{
    try {
        FLastMousePos = pt;
        // Scrolling near the borders.
        const TScrollDirections directions = AutoScrollDirectionsAt(pt.X, pt.Y);
        int dx = 0;
        int dy = 0;
        if (directions.Contains(sdUp))
            dy = std::min(FScrollBarOptions->VerticalIncrement(), ClientHeight());
        if (directions.Contains(sdDown))
            dy = -std::min(FScrollBarOptions->VerticalIncrement(), ClientHeight());
        if (directions.Contains(sdLeft))
            dx = FScrollBarOptions->HorizontalIncrement();
        if (directions.Contains(sdRight))
            dx = -FScrollBarOptions->HorizontalIncrement();
        const bool scrolled = (dx != 0 || dy != 0) && ApplyScrollOffset({FOffsetX + dx, FOffsetY + dy});
        TLTHitRecord hit;
        HitTestAt(pt.X, pt.Y, true, hit);
        PLazyNode node = hit.HitNode;
        const TColumnIndex mainColumn = FHeader ? FHeader->MainColumn() : NoColumn;
        const bool onContent = hit.HitParts.Contains(htOnLabel) || hit.HitParts.Contains(htOnNormalImage) ||
                               hit.HitParts.Contains(htOnStateImage);
        if (node && HasOption(toReportMode) && !(onContent && (hit.HitColumn == mainColumn || hit.HitColumn == NoColumn)))
            node = nullptr;
        TDropMode mode = TDropMode::dmNowhere;
        if (node) {
            if (onContent || !HasOption(toShowDropmark)) {
                mode = TDropMode::dmOnNode;
            } else {
                const TRect row = NodeDisplayRect(node, NoColumn, false);
                mode = pt.Y < (row.Top + row.Bottom) / 2 ? TDropMode::dmAbove : TDropMode::dmBelow;
            }
        }
        if (node != FHoverDropNode || mode != FLastDropMode) {
            if (node != FHoverDropNode) {
                KillTreeTimer(ExpandTimer);
                if (node && FFocusedColumn == NoColumn)
                    FFocusedColumn = mainColumn;
                if (node && HasOption(toAutoDropExpand) && node->Has(nsMayHaveChildren) && !node->Has(nsOpen))
                    SetTimer(ExpandTimer, FAutoExpandDelay);
            }
            SetDropTarget(node, mode);
            if (scrolled)
                InvalidateClient();
        }
        effect = ProposeDropEffect(source, shift, pt, effect);
        // A control-library drag names its own source, which need not be a tree.
        QObject* overSource = FControlDragSource ? FControlDragSource.data() : source;
        if (!FireDragOver(overSource, shift, state, pt, FLastDropMode, effect))
            effect = 0;
        if (scrolled)
            effect |= DropEffectScroll;
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TBaseLazyTree::OleDragLeft()
{
    KillTreeTimer(ExpandTimer);
    StopAutoScroll();
    FDropTargetNow = false;
    SetDropTarget(nullptr, FLastDropMode);
    int effect = 0;
    FireDragOver(nullptr, {}, TDragState::dsDragLeave, {0, 0}, FLastDropMode, effect);
}

int TBaseLazyTree::OleDropped(const QMimeData* dataObject, TShiftState shift, TPoint pt, int& effect)
{
    KillTreeTimer(ExpandTimer);
    StopAutoScroll();
    TBaseLazyTree* source = FDragManager ? FDragManager->DragSourceTree() : nullptr;
    if (OleDragMoved(source, shift, TDragState::dsDragMove, pt, effect) != S_OK)
        return E_FAIL;
    int result = S_OK;
    if ((effect & ~DropEffectScroll) != 0) {
        std::vector<std::uint16_t> formats;
        if (const auto* object = dynamic_cast<const TLTDataObject*>(dataObject)) {
            std::unique_ptr<TEnumFormatEtc> enumerator;
            if (object->EnumFormatEtc(DATADIR_GET, enumerator) == S_OK) {
                TFormatEtcArray all;
                enumerator->Next(object->FormatList().size(), all, nullptr);
                for (const TFormatEtc& f : all)
                    formats.push_back(f.cfFormat);
            }
        } else if (dataObject) {
            for (const QString& type : dataObject->formats())
                for (const auto& entry : RegisteredTreeFormats().Entries())
                    if (MimeTypeOfFormat(entry.FormatSpec.cfFormat) == type)
                        formats.push_back(entry.FormatSpec.cfFormat);
        }
        try {
            FireDragDrop(source, dataObject, formats, shift, pt, effect, FLastDropMode);
        } catch (...) {
            FDropTargetNow = false;
            SetDropTarget(nullptr, FLastDropMode);
            throw;
        }
    } else {
        result = E_FAIL;
    }
    FDropTargetNow = false;
    SetDropTarget(nullptr, FLastDropMode);
    return result;
}

void TBaseLazyTree::ExpandDropTarget()
{
    KillTreeTimer(ExpandTimer);
    if (FHoverDropNode && FHoverDropNode->Has(nsMayHaveChildren) && !FHoverDropNode->Has(nsOpen)) {
        FlipExpanded(FHoverDropNode);
        viewport()->update();
    }
}
