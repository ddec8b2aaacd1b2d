// The in-place editing protocol of TBaseLazyTree: the tree asks for an edit link, attaches it to
// the focused cell, keeps it in place and ends it by committing or cancelling.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/header/LTHeader.h"

bool TBaseLazyTree::EditAllowed(PLazyNode node, TColumnIndex column)
{
    // The options give the default answer; FireEditing may change it through its reference
    // parameter.
    bool allowed = HasOption(toEditable) && isEnabled() && !HasOption(toReadOnly);
    FireEditing(node, column, allowed);
    return allowed;
}

// The pending edit state and the edit and scroll timers are cleared on every call, even when no
// editor opens. Editing needs a focused active node, a writable tree and no link already open.
void TBaseLazyTree::OpenNodeEditor()
{
    CancelHint();
    KillTreeTimer(ScrollTimer);
    KillTreeTimer(EditTimer);
    ShiftTreeStates({}, tsEditPending);
    if (!FFocusNode || FFocusNode->Has(nsInactive) || HasOption(toReadOnly) || FEditLink)
        return;
    PLTEditLink link;
    // The application supplies the link; with none, no edit starts.
    FireCreateEditor(FFocusNode, FEditColumn, link);
    if (!link)
        return;
    FEditLink = link;
    // Entering editing ends any pending mouse, selection, drag or scroll action.
    ShiftTreeStates(tsEditing, TLazyTreeStates{tsToggleFocusedSelection, tsClearPending, tsDrawSelPending,
                                               tsDrawSelecting, tsMouseCheckPending, tsOLEDragging,
                                               tsOLEDragPending, tsScrolling, tsScrollPending});
    // The node is scrolled into view before the link is attached, so the cell rectangle the editor
    // gets is on screen.
    MakeNodeVisible(FFocusNode, HasOption(toCenterScrollIntoView), !HasOption(toDisableAutoscrollOnEdit));
    if (link->AttachToCell(this, FFocusNode, FEditColumn)) {
        PositionEditor();
        RepaintNode(FFocusNode);
        if (!link->ShowEditor())
            ShiftTreeStates({}, tsEditing);
    } else {
        ShiftTreeStates({}, tsEditing);
    }
    // Whichever step failed, a tree that is not editing drops the link.
    if (!FStates.Contains(tsEditing))
        FEditLink.reset();
}

bool TBaseLazyTree::CommitNodeEdit()
{
    KillTreeTimer(EditTimer);
    bool result = false;
    if (FStates.Contains(tsEditing) && FEditLink) {
        // why: the link may end the tree's reference to it while it concludes.
        PLTEditLink link = FEditLink;
        // When the link refuses to conclude, editing continues and the result is false.
        if (link->ConcludeEdit()) {
            ShiftTreeStates({}, tsEditing);
            FEditLink.reset();
            if (OnEdited)
                OnEdited(this, FFocusNode, FEditColumn);
            result = true;
        }
    }
    ShiftTreeStates({}, tsEditPending);
    return result;
}

bool TBaseLazyTree::AbortNodeEdit()
{
    KillTreeTimer(EditTimer);
    ShiftTreeStates({}, tsEditPending);
    if (!FStates.Contains(tsEditing) || !FEditLink)
        return false;
    PLTEditLink link = FEditLink;
    if (!link->AbandonEdit())
        return false;
    ShiftTreeStates({}, tsEditing);
    if (OnEditCancelled)
        OnEditCancelled(this, FEditColumn);
    // While the tree is being destroyed, the link reference is kept.
    if (!IsDestroying())
        FEditLink.reset();
    return true;
}

void TBaseLazyTree::PositionEditor()
{
    if (!FStates.Contains(tsEditing) || !FEditLink || !FFocusNode)
        return;
    TRect r = NodeDisplayRect(FFocusNode, FEditColumn, !FFocusNode->Has(nsWrapText), true);
    // With grid extensions the editor reaches the column edge on the side its text grows toward.
    // For example, a left-aligned left-to-right column gets its right edge moved to the column's
    // right.
    if (HasOption(toGridExtensions) && FHeader && FHeader->Columns().ColumnIndexValid(FEditColumn)) {
        int left = 0;
        int right = 0;
        FHeader->Columns().ColumnEdges(FEditColumn, left, right);
        const TLazyTreeColumn* column = FHeader->Columns().ColumnAt(FEditColumn);
        const TAlignment alignment = column->Alignment();
        // Right to left the alignments are mirrored: a right-aligned text reads from the left.
        const bool rightToLeft = column->BiDiMode() != TBiDiMode::bdLeftToRight;
        if (alignment == (rightToLeft ? TAlignment::taRightJustify : TAlignment::taLeftJustify))
            r.Right = right;
        else
            r.Left = left;
    }
    // One pixel less at the bottom keeps the editor off the horizontal grid line.
    if (HasOption(toShowHorzGridLines))
        --r.Bottom;
    FEditLink->PlaceEditor(r);
}

void TBaseLazyTree::MainColumnSwitched()
{
    AbortNodeEdit();
}

bool TBaseLazyTree::BeginNodeEdit(PLazyNode node, TColumnIndex column)
{
    LTAssert(node != nullptr, "Node must not be nil.");
    const int columnCount = FHeader ? FHeader->Columns().Count() : 0;
    LTAssert(column >= NoColumn && column < columnCount, "Column must be a valid column index (-1 if no header is shown).");
    // When already editing this returns true without touching the other node; a read-only tree
    // returns false.
    if (FStates.Contains(tsEditing) || HasOption(toReadOnly))
        return FStates.Contains(tsEditing);
    AssignFocusedNode(node);
    // The focus may be refused, and then no edit starts.
    if (FFocusNode != node || !EditAllowed(node, column))
        return false;
    FEditColumn = column;
    if (!node->Has(nsReady))
        PrepareNode(node);
    OpenNodeEditor();
    return FStates.Contains(tsEditing);
}

bool TBaseLazyTree::FinishNodeEdit()
{
    // With nothing to end, both finishing and cancelling count as success.
    if (FStates.Contains(tsEditing) || FStates.Contains(tsEditPending))
        return CommitNodeEdit();
    return true;
}

bool TBaseLazyTree::CancelNodeEdit()
{
    if (WindowExists() && (FStates.Contains(tsEditing) || FStates.Contains(tsEditPending)))
        return AbortNodeEdit();
    return true;
}
