// Mouse handling of TBaseLazyTree: what a press, a release, a double click and a move do to the
// focus, the selection, expanding, check boxes, drags, the rubber band, the editor and the hot
// node; the cursor, the popup menus and the part of a row a point hits.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/controls/Keys.h"
#include "Platform/docking/DockCore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <optional>
#include <utility>

namespace {

// A missing header counts as not busy. While the header drags or tracks a column, or is about to,
// the right and middle button handlers only record the button and stop.
bool HeaderBusy(const TLTHeader* header)
{
    return header && (header->States().Contains(hsDragging) || header->States().Contains(hsTracking) ||
                      header->States().Contains(hsDragPending) || header->States().Contains(hsTrackPending));
}

} // namespace

// Qt's own handlers of the client area must neither scroll nor pass the events on: the tree
// takes them through its messages.
void TBaseLazyTree::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void TBaseLazyTree::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void TBaseLazyTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void TBaseLazyTree::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

// The button flags in `keys` are dropped and replaced by the buttons the tree itself recorded from
// its messages. For example, keys {ssShift, ssRight} while only tsLeftButtonDown is set gives
// {ssShift, ssLeft}.
TShiftState TBaseLazyTree::ShiftWithButtons(TShiftState keys) const
{
    TShiftState shift = keys - TShiftState{ssLeft, ssRight, ssMiddle};
    if (FStates.Contains(tsLeftButtonDown))
        shift.Include(ssLeft);
    if (FStates.Contains(tsMiddleButtonDown))
        shift.Include(ssMiddle);
    if (FStates.Contains(tsRightButtonDown))
        shift.Include(ssRight);
    return shift;
}

// Coordinates are read from LParam as signed words, so a point left of or above the client area
// stays negative. Each handled message answers true; any other message answers false and is left
// alone here. The hit test is a lambda, so it runs only after the inherited handler and the state
// changes before it.
bool TBaseLazyTree::RouteMouseMessage(TMessage& message)
{
    const int x = LowWordSigned(message.LParam);
    const int y = HighWordSigned(message.LParam);
    auto hitTest = [&] {
        TLTHitRecord hit;
        HitTestAt(x, y, true, hit);
        return hit;
    };
    auto inherited = [&] { TQtScrollControl<QAbstractScrollArea>::WndProc(message); };
    const bool headerBusy = HeaderBusy(FHeader.get());
    switch (message.Msg) {
    case WM_LBUTTONDOWN: {
        // The button is recorded before the inherited handler and MousePressed run, so both
        // already see the left button as down.
        ShiftTreeStates(tsLeftButtonDown, {});
        inherited();
        MousePressed(message, hitTest());
        return true;
    }
    case WM_LBUTTONUP: {
        // why: a control-library drag that never passed its threshold was a click; it ends here
        // so that the release is handled in full.
        ShiftTreeStates({}, TLazyTreeStates{tsLeftButtonDown, tsLibDragPending});
        // On release the tree's own handling comes before the inherited handler, the reverse of
        // the press.
        MouseReleased(message, hitTest());
        inherited();
        return true;
    }
    case WM_LBUTTONDBLCLK:
        inherited();
        MouseDoubleClicked(message, hitTest());
        return true;
    case WM_RBUTTONDOWN:
        ShiftTreeStates(tsRightButtonDown, {});
        // During a header drag the press is recorded but reaches neither the inherited handler nor
        // the selection.
        if (headerBusy)
            return true;
        inherited();
        if (HasOption(toRightClickSelect))
            MousePressed(message, hitTest());
        return true;
    case WM_RBUTTONUP: {
        ShiftTreeStates({}, TLazyTreeStates{tsRightButtonDown, tsPopupMenuShown, tsLibDragPending});
        // The deferred menu request is taken out before the header check, so a request made during
        // a header drag is dropped rather than left for a later release.
        const auto pendingMenu = std::exchange(FPendingContextMenu, std::nullopt);
        if (headerBusy)
            return true;
        CancelHint();
        // With a popup menu assigned, a pending or running band selection is abandoned, and the
        // client is repainted to remove the band.
        if (MouseSelecting() && FPopupMenu) {
            ShiftTreeStates({}, TLazyTreeStates{tsDrawSelPending, tsDrawSelecting});
            InvalidateClient();
        }
        inherited();
        const TLTHitRecord hit = hitTest();
        if (HasOption(toRightClickSelect))
            MouseReleased(message, hit);
        // A node menu from FireGetPopupMenu is tried only when no tree-wide menu is set. If it
        // shows, ShowNodePopup sets tsPopupMenuShown, and the deferred request below then returns
        // early instead of opening a second menu.
        if (!FPopupMenu)
            ShowNodePopup(hit.HitNode, hit.HitColumn, {x, y});
        if (pendingMenu)
            ContextMenuRequest(pendingMenu->first, pendingMenu->second);
        return true;
    }
    case WM_RBUTTONDBLCLK:
        inherited();
        if (HasOption(toRightClickSelect))
            MouseDoubleClicked(message, hitTest());
        return true;
    case WM_MBUTTONDOWN: {
        ShiftTreeStates(tsMiddleButtonDown, {});
        if (headerBusy)
            return true;
        inherited();
        const bool panning = FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling);
        // Panning starts only when the content is larger than the client in either direction. For
        // example, FRangeY 2000 over ClientHeight 500 pans. FLastClickPos is stored so that
        // MouseMove can measure how far the pointer has moved since.
        if (HasOption(toWheelPanning) && !panning && (FRangeX > ClientWidth() || FRangeY > ClientHeight())) {
            FLastClickPos = {x, y};
            BeginWheelPanning({x, y});
            return true;
        }
        // This is reached on a middle press while panning is already on, and that press ends it.
        EndWheelPanning();
        if (HasOption(toMiddleClickSelect))
            MousePressed(message, hitTest());
        return true;
    }
    case WM_MBUTTONUP:
        ShiftTreeStates({}, TLazyTreeStates{tsMiddleButtonDown, tsLibDragPending});
        // tsWheelScrolling is still set only if MouseMove never saw the pointer move
        // startDragDistance from FLastClickPos. Then only tsWheelPanning is dropped and
        // tsWheelScrolling carries the panning on; otherwise panning ends.
        if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) {
            // A short click keeps panning until the next click; a drag ends it at the release.
            if (FStates.Contains(tsWheelScrolling))
                ShiftTreeStates({}, tsWheelPanning);
            else
                EndWheelPanning();
            return true;
        }
        if (headerBusy)
            return true;
        inherited();
        if (HasOption(toMiddleClickSelect))
            MouseReleased(message, hitTest());
        return true;
    case WM_MBUTTONDBLCLK:
        inherited();
        if (HasOption(toMiddleClickSelect))
            MouseDoubleClicked(message, hitTest());
        return true;
    case CM_MOUSELEAVE:
        MsgMouseLeave();
        inherited();
        return true;
    default:
        return false;
    }
}

void TBaseLazyTree::MsgMouseLeave()
{
    // Panning keeps its scroll timer and states when the pointer leaves; any other auto-scrolling
    // stops here.
    CancelHint();
    if (!FStates.Contains(tsWheelPanning) && !FStates.Contains(tsWheelScrolling)) {
        KillTreeTimer(ScrollTimer);
        ShiftTreeStates({}, TLazyTreeStates{tsScrollPending, tsScrolling});
    }
    if (FHotNode) {
        // The old node is kept for the event and the repaint, which happens after FHotNode is
        // cleared so the row draws without the hot state.
        PLazyNode old = FHotNode;
        FireHotChange(old, nullptr);
        FHotNode = nullptr;
        RepaintNode(old);
    }
    if (FHeader) {
        // Without this, a column could stay drawn pressed or hovered after the pointer has left.
        FHeader->Columns().PressedIndex = NoColumn;
        FHeader->Columns().HoverIndex = NoColumn;
    }
}

void TBaseLazyTree::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // why: Qt may ask for the menu at the press of the right button; the request waits for the
    // release, which decides first whether a node popup shows instead.
    if (event->reason() == QContextMenuEvent::Mouse && FStates.Contains(tsRightButtonDown)) {
        // RouteMouseMessage takes the stored request at the right button's release.
        FPendingContextMenu.emplace(TPoint::FromQt(event->pos()), event->globalPos());
        return;
    }
    ContextMenuRequest(TPoint::FromQt(event->pos()), event->globalPos());
}

void TBaseLazyTree::ContextMenuRequest(TPoint clientPos, QPoint globalPos)
{
    // A context menu cancels any pending clear, edit, OLE drag or library drag.
    ShiftTreeStates({}, TLazyTreeStates{tsClearPending, tsEditPending, tsOLEDragPending, tsLibDragPending});
    // A node popup already shown for this release means no second menu.
    if (FStates.Contains(tsPopupMenuShown))
        return;
    bool handled = false;
    // A handler that sets `handled` suppresses the tree's own popup menu.
    if (OnContextPopup)
        OnContextPopup(this, clientPos, handled);
    if (handled || !FPopupMenu)
        return;
    FPopupMenu->popup(globalPos);
}

void TBaseLazyTree::SetCursor(TCursor value)
{
    if (value == FCursor)
        return;
    FCursor = value;
    ApplyCursor();
}

void TBaseLazyTree::ApplyCursor()
{
    // While panning, PickPanningCursor sets the viewport cursor, so it is left alone here.
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling))
        return;
    TCursor cursor = FCursor;
    // The hot cursor replaces the normal one only with hot tracking on and a hot node set;
    // FireGetCursor may still change either. crDefault unsets the cursor, so the viewport falls
    // back to its inherited one.
    if (HasOption(toHotTrack) && FHotNode && FHotCursor != crDefault)
        cursor = FHotCursor;
    FireGetCursor(cursor);
    if (cursor == crDefault)
        viewport()->unsetCursor();
    else
        viewport()->setCursor(CursorShape(cursor));
}

void TBaseLazyTree::TrackHotNode(int x, int y)
{
    TLTHitRecord hit;
    HitTestAt(x, y, true, hit);
    PLazyNode candidate = hit.HitNode;
    // A node becomes hot only over its label or check box, or anywhere on its row with full-row
    // select; elsewhere no node is hot.
    if (!hit.HitParts.Contains(htOnLabel) && !hit.HitParts.Contains(htOnCheckBox) && !HasOption(toFullRowSelect))
        candidate = nullptr;
    if (candidate == FHotNode)
        return;
    PLazyNode old = FHotNode;
    FireHotChange(old, candidate);
    FHotNode = candidate;
    if (HasOption(toHotTrack) || HasOption(toCheckSupport)) {
        RepaintNode(old);
        RepaintNode(candidate);
    }
    ApplyCursor();
}

bool TBaseLazyTree::FireDragAllowed(PLazyNode node, TColumnIndex column)
{
    bool allowed = false;
    // Without a handler, manual mode allows no drag.
    if (OnDragAllowed)
        OnDragAllowed(this, node, column, allowed);
    return allowed;
}

void TBaseLazyTree::MousePressed(TMessage& message, const TLTHitRecord& hit)
{
    CancelHint();
    // A press during panning only ends the panning; focus and selection stay as they are.
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) {
        EndWheelPanning();
        return;
    }
    if (FStates.Contains(tsEditPending)) {
        KillTreeTimer(EditTimer);
        ShiftTreeStates({}, tsEditPending);
    }
    // An open editor is committed first; if the commit fails, the press is dropped and the editor
    // stays open.
    if (FStates.Contains(tsEditing) && !CommitNodeEdit())
        return;
    if (!hasFocus() && AcceptsFocus())
        setFocus(Qt::MouseFocusReason);
    if (FHeader)
        FHeader->Columns().ClickIndex = hit.HitColumn;

    const bool onLabel = hit.HitParts.Contains(htOnLabel);
    bool columnChange = false;
    TColumnIndex newColumn = FFocusedColumn;
    if (onLabel || HasOption(toFullRowSelect) || HasOption(toGridExtensions)) {
        // why: a click in another cell than the focused one never schedules an edit, also when the
        // focus stays in the main column.
        columnChange = hit.HitColumn != FFocusedColumn;
        // For example, with focus in column 0, a click in column 2 and no extended focus,
        // newColumn stays at the main column 0 while columnChange is true.
        newColumn = HasOption(toExtendedFocus) ? hit.HitColumn : (FHeader ? FHeader->MainColumn() : NoColumn);
    }
    const bool nodeChange = hit.HitNode != FFocusNode;
    const int x = LowWordSigned(message.LParam);
    const int y = HighWordSigned(message.LParam);
    // Only Shift, Alt and Ctrl are kept. Alt is split off into altPressed, so the selection rules
    // below test Shift and Ctrl only.
    TShiftState shift = ShiftStateFromMouseFlags(message.WParam) * TShiftState{ssShift, ssAlt, ssCtrl};
    const bool altPressed = shift.Contains(ssAlt);
    shift.Exclude(ssAlt);

    const bool labelHit = !altPressed && (onLabel || hit.HitParts.Contains(htOnNormalImage));
    // A cell hit is a click on the row outside the label, image, button and check box; it counts
    // only with full-row select or grid extensions.
    const bool cellHit = !altPressed && !labelHit && hit.HitNode && !hit.HitParts.Contains(htOnButton) &&
                         !hit.HitParts.Contains(htOnCheckBox) &&
                         (HasOption(toFullRowSelect) || HasOption(toGridExtensions));
    const bool anyHit = labelHit || cellHit;
    const bool nodeSelected = anyHit && hit.HitNode->Has(nsPicked);
    const bool multiSelect = HasOption(toMultiSelect);
    const bool shiftEmpty = shift.Empty();
    const bool fullRowDrag = HasOption(toFullRowDrag);

    // A drag is allowed in automatic mode or while a drag is running. In manual mode OnDragAllowed
    // decides for a hit node. Either way a cell hit needs toFullRowDrag.
    bool dragAllowed = (::DragMode(*this) == TDragMode::dmAutomatic || DragInProgress()) && (!cellHit || fullRowDrag);
    if (hit.HitNode && !dragAllowed && ::DragMode(*this) == TDragMode::dmManual)
        dragAllowed = FireDragAllowed(hit.HitNode, newColumn) && (!cellHit || fullRowDrag);

    // A press on the expand button only toggles the node; focus and selection stay unchanged.
    if (hit.HitParts.Contains(htOnButton) && hit.HitNode && hit.HitNode->Has(nsMayHaveChildren)) {
        FlipExpanded(hit.HitNode);
        return;
    }
    if (hit.HitParts.Contains(htOnCheckBox) && hit.HitNode) {
        // Only one check operation runs at a time, and none on an inactive node.
        // tsMouseCheckPending is set only when PressCheckControl accepts, and MouseReleased
        // completes it.
        if (!FStates.Contains(tsKeyCheckPending) && !FStates.Contains(tsMouseCheckPending) &&
            !hit.HitNode->Has(nsInactive) && PressCheckControl(hit.HitNode))
            ShiftTreeStates(tsMouseCheckPending, {});
        return;
    }
    // A click on empty space takes the depth of the last visible node, and -1 when there is none.
    if ((FRoot->NumChildren > 0 && shiftEmpty) || FSelectionCount == 0) {
        PLazyNode levelNode = hit.HitNode ? hit.HitNode : LastVisibleNode();
        FLastSelectionLevel = levelNode ? DepthOfNode(levelNode) : -1;
    }
    // A plain click on a selected, draggable node defers the clearing to the release, so the whole
    // selection can still be dragged.
    if (multiSelect && shiftEmpty && anyHit && dragAllowed && nodeSelected)
        ShiftTreeStates(tsClearPending, {});
    const bool noDragOrPopup =
        !dragAllowed && !(QApplication::mouseButtons().testFlag(Qt::RightButton) && PopupAvailable(hit.HitNode, hit.HitColumn, {x, y}));
    // Clearing is done now on a plain multi-select click in empty space without full-row drag. It
    // is also done on a hit that is unselected, or that allows neither a drag nor a right-button
    // popup, when there are no modifiers or no multi-select.
    if ((multiSelect && shiftEmpty && !(anyHit || fullRowDrag)) ||
        (anyHit && (!nodeSelected || noDragOrPopup) && (shiftEmpty || !multiSelect))) {
        LTAssert(!FStates.Contains(tsClearPending), "Pending and direct clearance are mutual exclusive!");
        const bool mainColumn = hit.HitColumn == NoColumn || (FHeader && hit.HitColumn == FHeader->MainColumn());
        // A click on a selected node, or an Alt-click in the main column, reduces the selection to
        // that node. Any other case deselects all, and the node is added again below.
        if (nodeSelected || (altPressed && hit.HitNode && mainColumn)) {
            const bool several = FSelectionCount > 1;
            DropWholeSelection();
            PickOneNode(hit.HitNode, true);
            if (several) {
                InvalidateClient();
                NotifyNodeChange(nullptr);
            }
        } else {
            DeselectAll();
        }
    }
    const bool onRowForEdit = onLabel || (HasOption(toGridExtensions) && hit.HitNode);
    // An edit is scheduled only by a plain click on an already selected node in the focused
    // column; MouseReleased then starts the edit timer.
    if (hasFocus() && onRowForEdit && nodeSelected && !columnChange && shiftEmpty)
        ShiftTreeStates(tsEditPending, {});
    if (!HasOption(toDisableDrawSelection) && !labelHit && !fullRowDrag && multiSelect) {
        ShiftTreeStates(tsDrawSelPending, {});
        FBandShift = shift;
        // The band is stored in content coordinates. For example, x 50, y 30 with offsets -10 and
        // -200 gives {60, 230, 60, 230}. A press that is no cell hit stops here.
        FBandRect = {x - FOffsetX, y - FOffsetY, x - FOffsetX, y - FOffsetY};
        FPreviousBandRect = {};
        if (!cellHit)
            return;
    }
    // MouseMove measures its drag thresholds from this point.
    FLastClickPos = {x, y};
    // Focus and selection change only on a hit that FireFocusChanging lets through.
    if (anyHit && FireFocusChanging(FFocusNode, hit.HitNode, FFocusedColumn, newColumn)) {
        PLazyNode oldFocus = FFocusNode;
        if (columnChange) {
            RepaintColumn(FFocusedColumn);
            RepaintColumn(newColumn);
            FFocusedColumn = newColumn;
        }
        if (::DragKind(*this) == TDragKind::dkDock)
            StopAutoScroll();
        if (nodeChange || columnChange)
            MoveFocusTo(hit.HitNode, false);
        // A plain click also sets the anchor for later Shift ranges. Shift or Ctrl in multi-select
        // hands the old focus and the hit to ApplyClickSelection.
        if (!multiSelect || shiftEmpty) {
            if (shiftEmpty)
                FRangeAnchor = hit.HitNode;
            if (!nodeSelected)
                AddNodeToSelection(hit.HitNode);
        } else {
            ApplyClickSelection(oldFocus, hit.HitNode, shift, dragAllowed);
        }
        if (nodeChange || columnChange)
            FireFocusChanged(FFocusNode, FFocusedColumn);
    }
    // A drag starts only while QApplication still reports a button down.
    if (dragAllowed && anyHit && QApplication::mouseButtons() != Qt::NoButton)
        StartDragging(false, -1);
}

void TBaseLazyTree::MouseReleased(TMessage& message, const TLTHitRecord& hit)
{
    if (FStates.Contains(tsLibDragPending))
        return;
    // Ending a band selection repaints the client to erase the band.
    if (MouseSelecting()) {
        ShiftTreeStates({}, TLazyTreeStates{tsToggleFocusedSelection, tsDrawSelPending, tsDrawSelecting});
        InvalidateClient();
    }
    if (FStates.Contains(tsClearPending)) {
        // With no drag started, the clearing deferred by the press happens now. The focused node
        // stays selected only if it was selected before.
        const bool focusSelected = FFocusNode && FFocusNode->Has(nsPicked);
        ShiftTreeStates({}, tsClearPending);
        DeselectAll();
        if (focusSelected)
            AddNodeToSelection(FFocusNode);
    }
    // The selection of the focused node flips only when the release lands on that node.
    if (FStates.Contains(tsToggleFocusedSelection) && hit.HitNode && hit.HitNode == FFocusNode) {
        if (hit.HitNode->Has(nsPicked))
            UnselectNode(hit.HitNode);
        else
            AddNodeToSelection(hit.HitNode);
        RepaintNode(hit.HitNode);
    }
    // Every press state is reset on each release, whatever the hit.
    ShiftTreeStates({}, TLazyTreeStates{tsToggleFocusedSelection, tsClearPending, tsDrawSelPending, tsOLEDragging,
                                        tsOLEDragPending, tsScrolling, tsScrollPending});
    KillTreeTimer(ScrollTimer);
    if (FStates.Contains(tsMouseCheckPending)) {
        ShiftTreeStates({}, tsMouseCheckPending);
        // The check completes only when the release lands on the row of the pressed node; anywhere
        // else, ReleaseCheckControl gets null.
        const bool onRow = hit.HitNode == FCheckNode && hit.HitParts.Contains(htOnRow);
        ReleaseCheckControl(onRow ? hit.HitNode : nullptr);
    }
    // A negative ClickIndex means the press hit no column.
    if (FHeader && FHeader->Columns().ClickIndex >= 0 && FHeader->Columns().ClickIndex == hit.HitColumn)
        FireColumnClick(hit.HitColumn, ShiftStateFromMouseFlags(message.WParam));
    if (FStates.Contains(tsEditPending)) {
        // The editor opens after FEditDelay unless MousePressed or MouseDoubleClicked kills
        // EditTimer first.
        if (hit.HitNode && hit.HitNode == FFocusNode && hit.HitParts.Contains(htOnRow) &&
            EditAllowed(FFocusNode, hit.HitColumn)) {
            FEditColumn = FFocusedColumn;
            SetTimer(EditTimer, FEditDelay);
        } else {
            ShiftTreeStates({}, tsEditPending);
        }
    }
}

void TBaseLazyTree::MouseDoubleClicked(TMessage& message, const TLTHitRecord& hit)
{
    // A double click cancels a scheduled edit, so the editor does not open after it.
    if (FStates.Contains(tsEditPending)) {
        KillTreeTimer(EditTimer);
        ShiftTreeStates({}, tsEditPending);
    }
    if (FStates.Contains(tsEditing) && !CommitNodeEdit())
        return;
    if (FHeader && hit.HitColumn == FHeader->Columns().ClickIndex)
        FireColumnDblClick(hit.HitColumn, ShiftStateFromMouseFlags(message.WParam));
    if (!hit.HitNode)
        return;
    // The second click of a double click arrives here instead of at MousePressed, so a check box
    // gets a press of its own.
    if (hit.HitParts.Contains(htOnCheckBox)) {
        if (!FStates.Contains(tsKeyCheckPending) && !FStates.Contains(tsMouseCheckPending) &&
            !hit.HitNode->Has(nsInactive) && PressCheckControl(hit.HitNode))
            ShiftTreeStates(tsMouseCheckPending, {});
        return;
    }
    const bool onButton = hit.HitParts.Contains(htOnButton);
    const bool onContent = hit.HitParts.Contains(htOnLabel) || hit.HitParts.Contains(htOnNormalImage) ||
                           hit.HitParts.Contains(htOnStateImage);
    // The expand button always toggles. With toToggleOnDblClick the label or images toggle too,
    // and with full-row select the whole row does.
    if (onButton || (HasOption(toToggleOnDblClick) && (onContent || HasOption(toFullRowSelect))))
        FlipExpanded(hit.HitNode);
}

void TBaseLazyTree::MouseMove(TShiftState shift, int x, int y)
{
    FLastMousePos = {x, y};
    if (FStates.Contains(tsDrawSelPending)) {
        // The pending band becomes a real one only once a side exceeds startDragDistance. For
        // example, with a threshold of 10, an 8 x 12 band starts it. A deferred clear is done
        // then, and focus moves to the main column.
        if (ComputeDrawSelectionRect(x, y))
            viewport()->update();
        const int threshold = QApplication::startDragDistance();
        const TRect band = NormalizeRect(FBandRect);
        if (band.Width() <= threshold && band.Height() <= threshold)
            return;
        if (FStates.Contains(tsClearPending)) {
            ShiftTreeStates({}, tsClearPending);
            DeselectAll();
        }
        ShiftTreeStates(tsDrawSelecting, tsDrawSelPending);
        if (FHeader)
            AssignFocusedColumn(FHeader->MainColumn());
        if (ApplyBandSelection(x, y))
            InvalidateClient();
        return;
    }
    const int threshold = QApplication::startDragDistance();
    // Moving this far means the press was no short click, so the release will end panning.
    if (FStates.Contains(tsWheelPanning) && FStates.Contains(tsWheelScrolling) &&
        (std::abs(x - FLastClickPos.X) >= threshold || std::abs(y - FLastClickPos.Y) >= threshold))
        ShiftTreeStates({}, tsWheelScrolling);
    const int dragThreshold = DragThreshold();
    // OLE drags use DragThreshold(), library drags FControlDragThreshold; either starts its drag
    // and ends the move.
    if (FStates.Contains(tsOLEDragPending) &&
        (std::abs(x - FLastClickPos.X) >= dragThreshold || std::abs(y - FLastClickPos.Y) >= dragThreshold)) {
        RunOleDrag(FLastClickPos);
        return;
    }
    if (FStates.Contains(tsLibDragPending) && (std::abs(x - FLastClickPos.X) >= FControlDragThreshold ||
                                               std::abs(y - FLastClickPos.Y) >= FControlDragThreshold)) {
        BeginControlDrag();
        return;
    }
    if (AutoScrollAllowed())
        StartAutoScrollTimer(x, y);
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling))
        PickPanningCursor(x, y);
    if (FStates.Contains(tsDrawSelecting)) {
        // Band updates pause while auto-scrolling. If the selection did not change, only the union
        // of the old and new band is repainted, moved to client coordinates and grown by one
        // pixel.
        if (FStates.Contains(tsScrolling))
            return;
        if (ComputeDrawSelectionRect(x, y)) {
            if (!ApplyBandSelection(x, y)) {
                TRect both;
                UnionRect(both, NormalizeRect(FBandRect), NormalizeRect(FPreviousBandRect));
                OffsetRect(both, FOffsetX, FOffsetY);
                InflateRect(both, 1, 1);
                InvalidateClient(&both);
            } else {
                InvalidateClient();
            }
            viewport()->repaint();
        }
        return;
    }
    TrackHotNode(x, y);
    // An empty FLastHintRect means no hint is up, so nothing is cancelled.
    if (FLastHintRect.IsEmpty() ? false : !FLastHintRect.Contains({x, y}))
        CancelHint();
    // Tooltips for truncated texts come at once, without the hint pause.
    if (FShowHint && FHintMode == TLTHintMode::hmTooltip && !QApplication::mouseButtons()) {
        const QPointer<TBaseLazyTree> alive(this);
        ShowHintAt({x, y});
        // why: the hint's animation lets events through; one may have destroyed the tree.
        if (!alive)
            return;
    }
    // The base class sees the move last, after all tree handling.
    TQtScrollControl<QAbstractScrollArea>::MouseMove(shift, x, y);
}

void TBaseLazyTree::ShowNodePopup(PLazyNode node, TColumnIndex column, TPoint p)
{
    // Without a node menu nothing changes. Otherwise EditTimer is killed so the editor cannot open
    // under the menu.
    QMenu* menu = FireGetPopupMenu(node, column, p);
    if (!menu)
        return;
    ShiftTreeStates(tsPopupMenuShown, {});
    KillTreeTimer(EditTimer);
    menu->popup(ClientToScreen(p).ToQt());
}

bool TBaseLazyTree::PopupAvailable(PLazyNode node, TColumnIndex column, TPoint p)
{
    // FireGetPopupMenu runs its handler here just to learn whether a menu exists.
    return FPopupMenu || FireGetPopupMenu(node, column, p);
}
