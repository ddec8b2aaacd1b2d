// Tree states, timers and the coalesced change notifications of TBaseLazyTree.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTCheckImages.h"

#include "TreeView/Source/header/LTHeader.h"

#include <QPainter>

namespace {
}

// The callback fires only when the call would change something: an entered state not yet set, or a
// left state that is set. A state named in both ends up cleared, because the subtraction follows
// the union. Any change to tsUseCache resets FFineSlot to NoFineSlot.
void TBaseLazyTree::ShiftTreeStates(TLazyTreeStates enter, TLazyTreeStates leave)
{
    if (OnStateChange && (!FStates.ContainsAll(enter) || !(FStates * leave).Empty()))
        OnStateChange(this, enter, leave);
    if (enter.Contains(tsUseCache) || leave.Contains(tsUseCache))
        FFineSlot = NoFineSlot;
    FStates = (FStates + enter) - leave;
}

void TBaseLazyTree::KillTreeTimer(std::uintptr_t id)
{
    KillTimer(id);
}

// A second change while one is pending kills the running timer, so the later SetTimer counts the
// delay from the newest change. For structure changes, the first reason other than crIgnore is
// kept, and any further such reason turns it into crAccumulated. For example, crIgnore then X
// gives X, while X then Y gives crAccumulated.
void TBaseLazyTree::MarkChangePending(bool isStructure, PLazyNode node, TChangeReason reason)
{
    if (isStructure) {
        if (FStates.Contains(tsStructureChangePending))
            KillTreeTimer(StructureChangeTimer);
        else
            ShiftTreeStates(tsStructureChangePending, {});
        // Only the latest node is kept; earlier nodes of the same burst are not reported.
        FPendingStructureNode = node;
        if (FPendingStructureReason == TChangeReason::crIgnore)
            FPendingStructureReason = reason;
        else if (reason != TChangeReason::crIgnore)
            FPendingStructureReason = TChangeReason::crAccumulated;
    } else {
        if (FStates.Contains(tsChangePending))
            KillTreeTimer(ChangeTimer);
        else
            ShiftTreeStates(tsChangePending, {});
        FLastChangedNode = node;
    }
}

void TBaseLazyTree::NotifyNodeChange(PLazyNode node)
{
    MarkChangePending(false, node);
    // Inside an update block nothing fires, and the notice stays pending with its node and reason.
    if (FUpdateDepth > 0)
        return;
    // With no delay or in synch mode the notice goes out at once. Otherwise the restarted timer
    // makes a burst of changes produce one notice, FChangeDelay after the last of them.
    if (FChangeDelay == 0 || FStates.Contains(tsSynchMode))
        FireChange(node);
    else
        SetTimer(ChangeTimer, FChangeDelay);
}

void TBaseLazyTree::NotifyStructureChange(PLazyNode node, TChangeReason reason)
{
    // The application never sees the hidden root: a change at the top level names nil.
    if (node == FRoot)
        node = nullptr;
    MarkChangePending(true, node, reason);
    if (FUpdateDepth > 0)
        return;
    // The accumulated node and reason are passed, not this call's arguments, so a direct fire also
    // reports earlier pending changes.
    if (FChangeDelay == 0 || FStates.Contains(tsSynchMode))
        FireStructureChange(FPendingStructureNode, FPendingStructureReason);
    else
        SetTimer(StructureChangeTimer, FChangeDelay);
}

void TBaseLazyTree::FireChange(PLazyNode node)
{
    // The timer is killed first, so a direct fire is not followed by a second one from the timer.
    KillTreeTimer(ChangeTimer);
    if (OnChange)
        OnChange(this, node);
    ShiftTreeStates({}, tsChangePending);
    FLastChangedNode = nullptr;
}

void TBaseLazyTree::FireStructureChange(PLazyNode node, TChangeReason reason)
{
    KillTreeTimer(StructureChangeTimer);
    if (OnStructureChange)
        OnStructureChange(this, node, reason);
    ShiftTreeStates({}, tsStructureChangePending);
    FPendingStructureNode = nullptr;
    // Resetting to crIgnore lets the next burst start its reason afresh.
    FPendingStructureReason = TChangeReason::crIgnore;
}

void TBaseLazyTree::FireUpdating(TLTUpdateState state)
{
    if (OnUpdating)
        OnUpdating(this, state);
}

void TBaseLazyTree::MsgTimer(TMessage& message)
{
    // WParam carries the id of the timer that expired.
    switch (message.WParam) {
    case EditTimer:
        OpenNodeEditor();
        break;
    case ChangeTimer:
        FireChange(FLastChangedNode);
        break;
    case StructureChangeTimer:
        FireStructureChange(FPendingStructureNode, FPendingStructureReason);
        break;
    case ExpandTimer:
        ExpandDropTarget();
        break;
    case ScrollTimer:
        // The first tick after a pending scroll restarts the timer at the auto-scroll interval and
        // moves from pending to scrolling; every tick then takes one scroll step.
        if (FStates.Contains(tsScrollPending)) {
            CancelHint();
            SetTimer(ScrollTimer, FAutoScrollInterval);
            ShiftTreeStates(tsScrolling, tsScrollPending);
        }
        AutoScrollStep();
        break;
    case SearchTimer:
        EndIncrementalSearch();
        break;
    default:
        break;
    }
}

void TBaseLazyTree::WndProc(TMessage& message)
{
    // The header sees each message first and can consume it.
    if (FHeader && FHeader->HeaderMessage(message))
        return;
    switch (message.Msg) {
    case WM_CHANGESTATE:
        MsgValidationState(message);
        return;
    case WM_TIMER:
        MsgTimer(message);
        return;
    case WM_SETFOCUS:
        TQtScrollControl<QAbstractScrollArea>::WndProc(message);
        MsgSetFocus();
        return;
    case WM_KILLFOCUS:
        TQtScrollControl<QAbstractScrollArea>::WndProc(message);
        MsgKillFocus();
        // why: a tree that lost the focus must not go on with a rubber band or a pending drag
        // that the press began; the cancel request ends them.
        Perform(CM_CANCELMODE);
        return;
    case CM_SYSCOLORCHANGE:
        TQtScrollControl<QAbstractScrollArea>::WndProc(message);
        ReloadCheckImageSets();
        InvalidateClient();
        return;
    case CM_CANCELMODE:
        MsgCancelMode();
        TQtScrollControl<QAbstractScrollArea>::WndProc(message);
        return;
    case WM_COPY:
        CopySelectionToClipboard();
        return;
    case WM_CUT:
        CutSelectionToClipboard();
        return;
    case WM_PASTE:
        PasteClipboardNodes();
        return;
    case WM_PRINTCLIENT:
        // The painter comes in WParam. The rectangle is the client shifted by the scroll offsets,
        // so the visible part is printed, without column colours.
        if (auto* painter = reinterpret_cast<QPainter*>(message.WParam))
            PaintTree(*painter, {-FOffsetX, -FOffsetY, ClientWidth() - FOffsetX, ClientHeight() - FOffsetY}, {0, 0},
                      ControlPaintFlags - tpColumnColors);
        return;
    default:
        // Unhandled messages go to tree-view queries first, then mouse routing, then the base
        // class.
        if (AnswerTreeViewQuery(message))
            return;
        if (!RouteMouseMessage(message))
            TQtScrollControl<QAbstractScrollArea>::WndProc(message);
        return;
    }
}
