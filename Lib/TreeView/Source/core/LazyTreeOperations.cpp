// Node operations of TBaseLazyTree: batch updates, adding, inserting, deleting and moving
// nodes, expanding and collapsing, and re-initialising.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/files/Streams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

namespace {
constexpr const char* IteratingMessage = "Deleting nodes during tree iteration leads to invalid pointers.";

// Nothing can be placed beside the hidden root.
TLTNodeAttachMode MapForRoot(TLTNodeAttachMode mode)
{
    // Turns a placement beside the hidden root into a child placement, so amInsertBefore becomes
    // amAddChildFirst and amInsertAfter becomes amAddChildLast; every other mode passes through
    // unchanged.
    if (mode == TLTNodeAttachMode::amInsertBefore)
        return TLTNodeAttachMode::amAddChildFirst;
    if (mode == TLTNodeAttachMode::amInsertAfter)
        return TLTNodeAttachMode::amAddChildLast;
    return mode;
}

// Only the two add-child modes make the reference node the parent; callers use this to choose
// between the node itself and its ParentLink, as in the sort step of PlaceNewNode.
bool IsChildMode(TLTNodeAttachMode mode)
{
    return mode == TLTNodeAttachMode::amAddChildFirst || mode == TLTNodeAttachMode::amAddChildLast;
}

// Lowers a raised update counter when an operation ends, also by an exception.
class TDepthGuard {
public:
    // Raises the counter on construction. The destructor lowers it only while it is positive, so a
    // counter that was reset to zero in the meantime never goes negative.
    explicit TDepthGuard(int& depth) : FDepth(depth) { ++FDepth; }
    ~TDepthGuard()
    {
        if (FDepth > 0)
            --FDepth;
    }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

private:
    int& FDepth;
};

// Keeps a batch update open for its scope.
class TBatch {
public:
    // The constructor opens the batch and the destructor closes it, so StartBatchUpdate and
    // FinishBatchUpdate stay paired on every exit path.
    explicit TBatch(TBaseLazyTree& tree) : FTree(tree) { FTree.StartBatchUpdate(); }
    ~TBatch()
    {
        try {
            FTree.FinishBatchUpdate();
        } catch (...) {
            // why: a handler failing while the batch closes must not escape a destructor.
        }
    }
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

private:
    TBaseLazyTree& FTree;
};
} // namespace

// ---- batch updates

void TBaseLazyTree::StartBatchUpdate()
{
    // While the tree is being destroyed, no update events fire and painting is left alone, but the
    // depth is still counted so that the matching FinishBatchUpdate stays balanced.
    if (!IsDestroying()) {
        // A nested start reports usUpdate. Only the outermost start reports usBegin and turns off
        // viewport painting, and it turns painting off only when the window exists and is visible.
        if (FUpdateDepth > 0) {
            FireUpdating(TLTUpdateState::usUpdate);
        } else {
            FireUpdating(TLTUpdateState::usBegin);
            if (WindowExists() && isVisible())
                viewport()->setUpdatesEnabled(false);
        }
    }
    // The counter is raised after the event fires, so usBegin handlers still see a depth of zero.
    ++FUpdateDepth;
    ShiftTreeStates(tsUpdating, {});
}

void TBaseLazyTree::FinishBatchUpdate()
{
    // An unmatched finish leaves the counter at zero instead of driving it negative.
    if (FUpdateDepth > 0)
        --FUpdateDepth;
    if (IsDestroying())
        return;
    // The deferred work runs only when the outermost batch closes. Example: after two starts and
    // two finishes, the first finish drops the depth to 1 and only reports usUpdate; the second
    // drops it to 0 and runs this block.
    if (FUpdateDepth == 0 && FStates.Contains(tsUpdating)) {
        if (FStates.Contains(tsUpdateHiddenChildrenNeeded)) {
            UpdateAllChildrenHiddenFlags();
            ShiftTreeStates({}, tsUpdateHiddenChildrenNeeded);
        }
        // tsUpdating is cleared before any of the pending events below fire. Handlers therefore
        // see a tree that is out of the batch, and any refresh they start is not deferred again.
        ShiftTreeStates({}, tsUpdating);
        PackSelection();
        ScheduleCacheValidation();
        if (WindowExists())
            RefreshScrollBars(false);
        if (FStates.Contains(tsStructureChangePending))
            FireStructureChange(FPendingStructureNode, FPendingStructureReason);
        if (FStates.Contains(tsChangePending))
            FireChange(FLastChangedNode);
        // Auto-sort runs once here for the whole batch. Inside the batch, AppendChildNode and
        // PlaceNewNode skip their own per-node sort.
        if (HasOption(toAutoSort) && Header().SortColumn() > InvalidColumn)
            SortAllNodes(Header().SortColumn(), Header().SortDirection(), true);
        if (WindowExists()) {
            viewport()->setUpdatesEnabled(true);
            InvalidateClient();
        }
        NotifyFormDesigner();
    }
    // The update events come as a pair: usEnd fires only when the depth has reached zero, and an
    // inner finish reports usUpdate.
    FireUpdating(FUpdateDepth == 0 ? TLTUpdateState::usEnd : TLTUpdateState::usUpdate);
}

// ---- adding

namespace {
// Writes the 32-bit value into the first four bytes of the node's user data, least significant
// byte first. Example: 0x01020304 is stored as the bytes 04 03 02 01.
void StoreUserData(TBaseLazyTree& tree, PLazyNode node, std::uint32_t userData)
{
    // Zero means there is no data. Nothing is written and nsFreeCallNeeded stays clear.
    if (userData == 0)
        return;
    // A tree whose node data area holds fewer than four bytes raises an error instead of writing
    // past that area.
    if (tree.NodeDataSize() < 4)
        RaiseTreeError(hcTFCannotSetUserData);
    auto* bytes = static_cast<unsigned char*>(tree.NodeUserData(node));
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>((userData >> (8 * i)) & 0xFF);
    node->StateBits.Include(nsFreeCallNeeded);
}
} // namespace

// Returns nullptr on a read-only tree. A null parent means the hidden root.
PLazyNode TBaseLazyTree::AppendChildNode(PLazyNode parent, std::uint32_t userData)
{
    if (HasOption(toReadOnly))
        return nullptr;
    CancelNodeEdit();
    if (!parent)
        parent = FRoot;
    // The parent is prepared first, so that its state is in place before its child count grows.
    if (parent != FRoot && !parent->Has(nsReady))
        PrepareNode(parent);
    {
        TDepthGuard depth(FUpdateDepth);
        SetNodeChildCount(parent, parent->NumChildren + 1);
        parent->StateBits.Exclude(nsKidsAllHidden);
    }
    // The new child is taken as the parent's last child, so this code relies on SetNodeChildCount
    // appending at the tail.
    PLazyNode node = parent->ChildTail;
    StoreUserData(*this, node, userData);
    // Inside a batch the node is returned at once, and the refresh is left to FinishBatchUpdate.
    if (FUpdateDepth > 0)
        return node;
    ScheduleCacheValidation();
    // The structure notification is sent only when one is already pending.
    if (FStates.Contains(tsStructureChangePending))
        NotifyStructureChange(parent == FRoot ? nullptr : parent, TChangeReason::crChildAdded);
    if (HasOption(toAutoSort) && Header().SortColumn() > InvalidColumn)
        SortChildren(parent, Header().SortColumn(), Header().SortDirection(), true);
    RepaintToBottom(parent);
    RefreshScrollBars(true);
    return node;
}

// Returns nullptr for amNoWhere or on a read-only tree. A null node means the hidden root.
PLazyNode TBaseLazyTree::PlaceNewNode(PLazyNode node, TLTNodeAttachMode mode, std::uint32_t userData)
{
    if (mode == TLTNodeAttachMode::amNoWhere || HasOption(toReadOnly))
        return nullptr;
    CancelNodeEdit();
    if (!node)
        node = FRoot;
    if (node == FRoot)
        mode = MapForRoot(mode);
    PLazyNode result = AllocateNode();
    // Only a node that becomes a parent needs to be prepared first. Sibling placements leave the
    // reference node as it is.
    if (IsChildMode(mode) && node != FRoot && !node->Has(nsReady))
        PrepareNode(node);
    LinkNodeAt(result, node, this, mode);
    StoreUserData(*this, result, userData);
    if (FUpdateDepth == 0) {
        // The list that received the new node is sorted: the node itself in child modes, otherwise
        // the node's parent.
        if (HasOption(toAutoSort) && Header().SortColumn() > InvalidColumn)
            SortChildren(IsChildMode(mode) ? node : node->ParentLink, Header().SortColumn(), Header().SortDirection(),
                         true);
        ScheduleCacheValidation();
        RefreshScrollBars(true);
        // Repainting starts at the new node when it was inserted before the reference node,
        // because it then sits above that node; otherwise it starts at the reference node.
        RepaintToBottom(mode == TLTNodeAttachMode::amInsertBefore ? result : node);
    }
    // Unlike AppendChildNode, the notification is sent also inside a batch and whether or not one
    // is pending.
    NotifyStructureChange(result, TChangeReason::crNodeAdded);
    return result;
}

// ---- deleting

void TBaseLazyTree::ClearNodeReferences()
{
    // Clears each node pointer the tree keeps, so none of them is left pointing at a freed node
    // once RemoveAllNodes empties the tree.
    FFocusNode = nullptr;
    FHotNode = nullptr;
    FHoverDropNode = nullptr;
    FLastChangedNode = nullptr;
    FPendingStructureNode = nullptr;
    FRangeAnchor = nullptr;
    FCheckNode = nullptr;
}

void TBaseLazyTree::RemoveNode(PLazyNode node, bool reindex)
{
    // Null, the hidden root and any call on a read-only tree are ignored.
    if (!node || node == FRoot || HasOption(toReadOnly))
        return;
    LTAssert(!FStates.Contains(tsIterating), IteratingMessage);
    PLazyNode parent = node->ParentLink;
    // While RemoveChildNodes empties the parent, each child's removal skips the parent
    // notification and the hidden-flag update; RemoveChildNodes does both once at the end.
    const bool parentClearing = parent->Has(nsClearingKids);
    if (!parentClearing)
        NotifyStructureChange(parent == FRoot ? nullptr : parent, TChangeReason::crChildDeleted);
    // The scroll offsets are saved so that a scroll caused by the removal can be detected at the
    // end and answered with a full invalidation.
    const int offsetX = FOffsetX;
    const int offsetY = FOffsetY;
    // An unselected node only needs a repaint. Inside a batch, a selected node is unselected
    // quietly, and the repaint is left to the batch's end.
    if (!node->Has(nsPicked)) {
        RepaintToBottom(parent);
    } else if (FUpdateDepth > 0) {
        UnselectNodeQuiet(node);
    } else {
        // why: announced like every other state change; listeners of OnStateChange see each state
        // the tree passes through, this one included.
        const bool synch = FStates.Contains(tsSynchMode);
        // tsSynchMode is restored only when it was not already set, and this holds also when
        // UnselectNode throws.
        ShiftTreeStates(tsSynchMode, {});
        try {
            UnselectNode(node);
        } catch (...) {
            if (!synch)
                ShiftTreeStates({}, tsSynchMode);
            throw;
        }
        if (!synch)
            ShiftTreeStates({}, tsSynchMode);
        RepaintToBottom(parent);
    }
    if (FStates.Contains(tsHint))
        CancelHint();
    // Children are removed first, then the node is unlinked, and only then is it freed.
    RemoveChildNodes(node, false);
    UnlinkNode(node, false, reindex);
    FireFreeNodeAndDispose(node);
    if (parentClearing)
        return;
    if (parent != FRoot)
        UpdateAllChildrenHiddenFlag(parent);
    if (AfterVisibleChange() && (offsetX != FOffsetX || offsetY != FOffsetY))
        InvalidateClient();
}

// A null node means the hidden root.
void TBaseLazyTree::RemoveChildNodes(PLazyNode node, bool resetHasChildren)
{
    if (!node)
        node = FRoot;
    // Returns early when there is nothing to remove or the tree is read-only. RemoveAllNodes
    // depends on this and lifts read-only before it calls here.
    if ((node->NumChildren == 0 && !node->ChildHead) || HasOption(toReadOnly)) {
        // why: a caller that resets the has-children flag declares the node childless; left set, the
        // node would keep an expand button that opens nothing.
        if (resetHasChildren && node->NumChildren == 0 && !HasOption(toReadOnly))
            node->StateBits.Exclude(nsMayHaveChildren);
        return;
    }
    LTAssert(!FStates.Contains(tsIterating), IteratingMessage);
    const int offsetX = FOffsetX;
    const int offsetY = FOffsetY;
    {
        // The raised depth sends each child's RemoveNode down its batch path, which unselects
        // quietly and does no repaints.
        TDepthGuard depth(FUpdateDepth);
        HaltCacheWorker();
        // The root's children always count as visible rows. Another node's children count only
        // when it is open and its own row is reachable.
        const bool childrenVisible = node == FRoot || (node->Has(nsOpen) && ReachableRow(node));
        node->StateBits.Include(nsClearingKids);
        try {
            // Children are removed from the tail backwards. Each predecessor is detached from the
            // child before that child goes, so the remaining chain always ends at the node about
            // to be visited.
            PLazyNode child = node->ChildTail;
            while (child) {
                if (childrenVisible && child->Has(nsShown))
                    --FVisibleRowCount;
                child->StateBits.Include(nsBeingRemoved);
                PLazyNode previous = child->PrevLink;
                if (previous)
                    previous->NextLink = nullptr;
                RemoveNode(child, true);
                child = previous;
            }
        } catch (...) {
            // The clearing flag is dropped also when a removal throws, so the node's later
            // removals notify normally again.
            node->StateBits.Exclude(nsClearingKids);
            throw;
        }
        node->StateBits.Exclude(nsClearingKids);
        if (resetHasChildren)
            node->StateBits.Exclude(nsMayHaveChildren);
        // The hidden root is never closed. Any other node that loses its children is closed.
        if (node != FRoot)
            node->StateBits.Exclude(nsOpen);
        node->NumChildren = 0;
        node->ChildHead = node->ChildTail = nullptr;
        if (node == FRoot || node->Has(nsBeingRemoved)) {
            node->SubtreeHeight = FDefaultNodeHeight + static_cast<std::uint32_t>(GetRowHeight(node));
            node->SubtreeCount = 1;
        } else {
            BumpSubtreeHeights(node, node->RowHeight, false);
            BumpSubtreeCounts(node, 1, false);
        }
        if (node != FRoot)
            UpdateAllChildrenHiddenFlag(node);
    }
    // Inside an outer batch, the selection is packed later by FinishBatchUpdate.
    if (FUpdateDepth == 0)
        PackSelection();
    if (AfterVisibleChange()) {
        if (offsetX == FOffsetX && offsetY == FOffsetY)
            RepaintToBottom(node);
        else
            InvalidateClient();
    }
    NotifyStructureChange(node, TChangeReason::crChildDeleted);
}

void TBaseLazyTree::RemoveSelectedNodes()
{
    if (FSelectionCount == 0 || HasOption(toReadOnly))
        return;
    TBatch batch(*this);
    // The selected nodes come back as a list, and the removal loop walks it from the end.
    const std::vector<PLazyNode> nodes = CollectSelectedNodes(true);
    for (std::size_t i = nodes.size(); i-- > 1;)
        RemoveNode(nodes[i], nodes[i]->ParentLink != nodes[i - 1]->ParentLink);
    if (!nodes.empty())
        RemoveNode(nodes[0], true);
}

void TBaseLazyTree::RemoveAllNodes()
{
    // A read-only tree is emptied only during destruction.
    if (HasOption(toReadOnly) && !IsDestroying())
        return;
    TBatch batch(*this);
    HaltCacheWorker();
    if (FStates.Contains(tsEditing))
        AbortNodeEdit();
    if (FStates.Contains(tsCutPending) || FStates.Contains(tsCopyPending)) {
        // why: only this tree's own data is taken off the clipboard; what another program has put
        // there since the cut or copy is not ours to throw away.
        if (!IsDestroying() && SourceTreeOfDataObject(QGuiApplication::clipboard()->mimeData()) == this)
            QGuiApplication::clipboard()->clear();
        ShiftTreeStates({}, TLazyTreeStates{tsCutPending, tsCopyPending});
    }
    DeselectAll();
    ClearNodeReferences();
    // why: the tree's own destruction lifts read-only before, so this always empties the tree.
    const bool readOnly = HasOption(toReadOnly);
    if (readOnly)
        TreeOptions().SetMiscOptions(TreeOptions().MiscOptions() - toReadOnly);
    RemoveChildNodes(FRoot, true);
    if (readOnly)
        TreeOptions().SetMiscOptions(TreeOptions().MiscOptions() + toReadOnly);
    // With no nodes left, the row count and both scroll offsets start over at zero.
    FVisibleRowCount = 0;
    FOffsetX = 0;
    FOffsetY = 0;
}

void TBaseLazyTree::DropCutCopyMarks()
{
    // The marks are walked only while a cut or copy is pending. Both states are cleared in either
    // case.
    if (FStates.Contains(tsCutPending) || FStates.Contains(tsCopyPending))
        for (PLazyNode node = FirstNodeRaw(); node; node = NextNodeRaw(node))
            node->StateBits.Exclude(nsCutCopyMarked);
    ShiftTreeStates({}, TLazyTreeStates{tsCutPending, tsCopyPending});
}

void TBaseLazyTree::RemoveCutNodes()
{
    if (!FStates.Contains(tsCutPending))
        return;
    TBatch batch(*this);
    // Each marked node is removed together with its subtree, so its descendants are never visited
    // and need no marks of their own.
    PLazyNode node = FirstNodeRaw();
    while (node) {
        PLazyNode next;
        if (node->Has(nsCutCopyMarked)) {
            // The walk goes on after the node's subtree, which goes with it.
            next = node;
            // The next node is found before the removal, by climbing to the nearest ancestor that
            // has a next sibling. Example: if C is the last child of B and B is followed by D, the
            // walk goes on at D.
            while (next != FRoot && !next->NextLink)
                next = next->ParentLink;
            next = next == FRoot ? nullptr : next->NextLink;
            RemoveNode(node, true);
        } else {
            next = NextNodeRaw(node);
        }
        node = next;
    }
    ShiftTreeStates({}, tsCutPending);
}

// ---- moving

void TBaseLazyTree::RelocateNode(PLazyNode source, PLazyNode target, TLTNodeAttachMode mode, bool childrenOnly)
{
    LTAssert(!source || source == FRoot || OwningTreeOf(source) == this, "The source tree must contain the source node.");
    // A node may not be moved onto itself. The only exception is moving its children beside it
    // with insert-before or insert-after.
    const bool allowedMove = source != target ||
                             (childrenOnly && (mode == TLTNodeAttachMode::amInsertBefore ||
                                               mode == TLTNodeAttachMode::amInsertAfter));
    if (!allowedMove || mode == TLTNodeAttachMode::amNoWhere || !source || source == FRoot || HasOption(toReadOnly))
        return;
    TBaseLazyTree* targetTree = this;
    // A null target means the hidden root of this tree, and the children are placed first.
    if (!target) {
        target = FRoot;
        mode = TLTNodeAttachMode::amAddChildFirst;
    } else {
        targetTree = OwningTreeOf(target);
    }
    if (target == targetTree->FRoot)
        mode = MapForRoot(mode);
    // The target is prepared, or its children are loaded, before the move, so that the moved nodes
    // join a list that is already complete.
    if (target != targetTree->FRoot) {
        if (!target->Has(nsReady))
            targetTree->PrepareNode(target);
        else if (target->Has(nsMayHaveChildren) && target->NumChildren == 0)
            targetTree->LoadChildNodes(target);
    }
    bool allowed = false;
    if (targetTree == this) {
        allowed = FireNodeMoving(source, target == FRoot ? nullptr : target);
        if (allowed) {
            // Moving a node into its own subtree raises an error.
            if (source != target && IsDescendantOf(target, source))
                RaiseTreeError(hcTFWrongMoveError);
            if (!childrenOnly) {
                UnlinkNode(source, true, true);
                LinkNodeAt(source, target, this, mode);
                FireNodeMoved(source);
            } else {
                // The children are collected first, because relinking each one changes the
                // NextLink chain being walked.
                std::vector<PLazyNode> children;
                for (PLazyNode child = source->ChildHead; child; child = child->NextLink)
                    children.push_back(child);
                // why: each child placed at the target itself would come before the one placed
                // earlier in these two modes; walking backwards keeps the children's order.
                if (mode == TLTNodeAttachMode::amAddChildFirst || mode == TLTNodeAttachMode::amInsertAfter)
                    std::reverse(children.begin(), children.end());
                for (PLazyNode child : children) {
                    UnlinkNode(child, true, false);
                    LinkNodeAt(child, target, this, mode);
                    FireNodeMoved(child);
                }
            }
        }
    } else {
        allowed = FireNodeMoving(source, target == targetTree->FRoot ? nullptr : target);
        if (allowed) {
            // Across trees the nodes are serialised into a stream and rebuilt in the target. Only
            // after that are they removed from this tree.
            TMemoryStream stream;
            if (childrenOnly) {
                for (PLazyNode child = source->ChildHead; child; child = child->NextLink)
                    EmitNodeBlock(stream, child);
            } else {
                EmitNodeBlock(stream, source);
            }
            {
                // The target tree's batch closes at the end of this block, before the source tree
                // removes anything.
                TBatch targetBatch(*targetTree);
                stream.SetPosition(0);
                targetTree->InsertNodeBlocks(stream, target, mode, [targetTree](PLazyNode node) {
                    targetTree->FireNodeMoved(node);
                    return true;
                });
            }
            TBatch batch(*this);
            if (childrenOnly)
                RemoveChildNodes(source, false);
            else
                RemoveNode(source, true);
        }
    }
    // Position caches are dropped in both trees even when the move was refused.
    DropPositionCache();
    if (targetTree != this)
        targetTree->DropPositionCache();
    if (allowed && FUpdateDepth == 0) {
        ScheduleCacheValidation();
        RefreshScrollBars(true);
        InvalidateClient();
        if (targetTree != this) {
            targetTree->ScheduleCacheValidation();
            targetTree->RefreshScrollBars(true);
            targetTree->InvalidateClient();
        }
    }
    // why: a node moved to another tree was freed here; the notification must not name it.
    NotifyStructureChange(allowed && targetTree != this && !childrenOnly ? nullptr : source, TChangeReason::crNodeMoved);
}

// ---- expanding and collapsing

void TBaseLazyTree::FlipExpanded(PLazyNode node)
{
    LTAssert(node != nullptr, "Node must not be nil.");
    // nsToggling blocks a toggle that a handler starts on the same node. A node that is being
    // removed is never toggled.
    if (node == FRoot || node->Has(nsToggling | nsBeingRemoved))
        return;
    node->StateBits.Include(nsToggling);
    try {
        // The top node is recorded only outside a batch. FinishScrollAfterExpand compares it
        // afterwards to choose between a partial repaint and a full invalidation.
        PLazyNode oldTop = FUpdateDepth == 0 ? NodeAtTop() : nullptr;
        bool changed = false;
        if (node->Has(nsOpen)) {
            if (FireCollapsing(node)) {
                changed = true;
                // Animation is skipped inside a batch and during CollapseSubtree. The height
                // passed is the subtree's height without the node's own row.
                if (FUpdateDepth == 0 && HasOption(toAnimatedToggle) && !FStates.Contains(tsCollapsing))
                    AnimateToggle(node, static_cast<int>(node->SubtreeHeight) - node->RowHeight, false);
                StopWorkerBeforeChange();
                // Reachability and the visible descendant count are read while the node is still
                // open; after closing, its descendants no longer count as visible.
                const bool reachable = ReachableRow(node);
                const std::uint32_t rows = VisibleDescendantCount(node);
                BumpSubtreeHeights(node, node->RowHeight, false);
                if (reachable)
                    FVisibleRowCount -= rows;
                node->StateBits.Exclude(nsOpen);
                FireCollapsed(node);
                // Freed children leave nsMayHaveChildren set, so the next expand loads them again
                // through LoadChildNodes.
                if (HasOption(toAutoFreeOnCollapse) && node->ChildHead) {
                    RemoveChildNodes(node, false);
                    node->StateBits.Include(nsMayHaveChildren);
                    node->StateBits.Exclude(nsKidsAllHidden);
                }
            }
        } else if (FireExpanding(node)) {
            changed = true;
            if (!node->Has(nsReady))
                PrepareNode(node);
            if (node->Has(nsMayHaveChildren) && node->NumChildren == 0)
                LoadChildNodes(node);
            if (node->ChildHead && !node->Has(nsOpen)) {
                StopWorkerBeforeChange();
                // Only shown children add height. Their whole subtree heights count, because open
                // grandchildren expand together with them.
                std::int64_t heightDelta = 0;
                for (PLazyNode child = node->ChildHead; child; child = child->NextLink)
                    if (child->Has(nsShown))
                        heightDelta += child->SubtreeHeight;
                // An expansion animates only when a visible node follows this one, since only then
                // do rows below have to slide.
                if (FUpdateDepth == 0 && HasOption(toAnimatedToggle) && !FStates.Contains(tsExpanding) &&
                    !FStates.Contains(tsPainting) && NextVisibleAfter(node))
                    AnimateToggle(node, static_cast<int>(heightDelta), true);
                node->StateBits.Include(nsOpen);
                BumpSubtreeHeights(node, heightDelta, true);
                if (ReachableRow(node))
                    FVisibleRowCount += VisibleDescendantCount(node);
                FireExpanded(node);
            }
        }
        if (changed)
            FinishScrollAfterExpand(node, oldTop, node->Has(nsOpen));
    } catch (...) {
        node->StateBits.Exclude(nsToggling);
        throw;
    }
    node->StateBits.Exclude(nsToggling);
}

void TBaseLazyTree::AnimateToggle(PLazyNode node, int height, bool expanding)
{
    if (!WindowExists() || !ReachableRow(node))
        return;
    // Turns the node's absolute position into a client coordinate by adding the vertical scroll
    // offset.
    const int rowTop = AbsoluteTopOf(node) + FOffsetY;
    const int childrenTop = rowTop + node->RowHeight;
    const int clientHeight = ClientHeight();
    // An expansion slides only from a row in the client area; a collapse slides whatever of the
    // children shows, also below a row that the upper edge cuts.
    if (expanding && (rowTop < 0 || rowTop >= clientHeight))
        return;
    CancelHint();
    viewport()->repaint();
    if (childrenTop < 0 || childrenTop >= clientHeight)
        return;
    // The animation is limited to the visible part below the row. Example: with a client height of
    // 400, children starting at 300 and a height of 250, steps = min(250, 101) = 101.
    const int steps = std::min(height, clientHeight - childrenTop + 1);
    if (steps <= 0)
        return;
    const TRect area{0, childrenTop, ClientWidth(), clientHeight};
    RunAnimation(steps, static_cast<int>(FAnimationDuration), [this, area, expanding](int step, int stepSize) {
        return ToggleAnimationStep(step, stepSize, area, expanding);
    });
}

void TBaseLazyTree::FinishScrollAfterExpand(PLazyNode node, PLazyNode oldTop, bool expanded)
{
    // The position cache is dropped even inside a batch. Everything after that is left to the
    // batch's end.
    DropPositionCache();
    if (FUpdateDepth > 0)
        return;
    ScheduleCacheValidation();
    if (!node->ChildHead) {
        RepaintNode(node);
        return;
    }
    RefreshScrollBars(true);
    // A subtree taller than the client area is scrolled so that its node is at the top. Otherwise
    // its last visible child is scrolled into view.
    if (HasOption(toAutoScrollOnExpand) && expanded && ReachableRow(node)) {
        if (ClientHeight() < static_cast<int>(node->SubtreeHeight))
            SetNodeAtTop(node);
        else if (PLazyNode last = LastVisibleChildOfRaw(node))
            MakeNodeVisible(last, HasOption(toCenterScrollIntoView), false);
    }
    if (NodeAtTop() == oldTop)
        RepaintToBottom(node);
    else
        InvalidateClient();
}

void TBaseLazyTree::CollapseSubtree(PLazyNode node)
{
    // A subtree count below 2 means the tree holds only the hidden root.
    if (FRoot->SubtreeCount < 2)
        return;
    if (node == FRoot)
        node = nullptr;
    // tsCollapsing makes FlipExpanded skip its per-node animation.
    ShiftTreeStates(tsCollapsing, {});
    try {
        TBatch batch(*this);
        // The walk runs backwards from the last visible node, so descendants close before their
        // ancestors, and nodes that auto-free-on-collapse removes have already been passed.
        PLazyNode run = LastVisibleNodeRaw(node);
        while (run && run != node) {
            PLazyNode previous = PreviousNodeRaw(run);
            if (run->HasAll(nsMayHaveChildren | nsOpen))
                FlipExpanded(run);
            run = previous;
        }
        // The walk stops at the node, so the node itself is closed last, here.
        if (node && node->HasAll(nsMayHaveChildren | nsOpen))
            FlipExpanded(node);
    } catch (...) {
        ShiftTreeStates({}, tsCollapsing);
        throw;
    }
    ShiftTreeStates({}, tsCollapsing);
}

void TBaseLazyTree::ExpandSubtree(PLazyNode node)
{
    if (FRoot->SubtreeCount < 2)
        return;
    if (node == FRoot)
        node = nullptr;
    ShiftTreeStates(tsExpanding, {});
    try {
        TBatch batch(*this);
        PLazyNode stop = nullptr;
        PLazyNode run;
        if (node) {
            // stop is the first node after the subtree in tree order: the node's next sibling or
            // the next sibling of its nearest ancestor, or null at the end of the tree.
            for (PLazyNode up = node; up != FRoot && !stop; up = up->ParentLink)
                stop = up->NextLink;
            run = node;
        } else {
            run = FirstNodeRaw();
        }
        if (run && !run->Has(nsReady))
            PrepareNode(run);
        while (run && run != stop) {
            if (!run->Has(nsOpen))
                FlipExpanded(run);
            // Stepping after the toggle lets the walk reach children that the expansion has just
            // loaded.
            run = NextNodeInOrder(run);
        }
    } catch (...) {
        ShiftTreeStates({}, tsExpanding);
        throw;
    }
    ShiftTreeStates({}, tsExpanding);
}

// ---- re-initialising

void TBaseLazyTree::ReinitializeNode(PLazyNode node, bool recursive)
{
    // Only the listed flags are cleared before the node is prepared again. The hidden root is
    // never prepared.
    if (node && node != FRoot) {
        node->StateBits.Exclude(nsCheckChanging | nsCutCopyMarked | nsBeingRemoved | nsHeightKnown);
        PrepareNode(node);
    }
    if (recursive)
        ReinitializeChildren(node, true);
}

void TBaseLazyTree::ReinitializeChildren(PLazyNode node, bool recursive)
{
    if (!node)
        node = FRoot;
    // The children are reloaded first and then reinitialised one by one, each with its next
    // sibling taken before its own reinitialisation.
    LoadChildNodes(node);
    for (PLazyNode child = node->ChildHead; child;) {
        PLazyNode next = child->NextLink;
        ReinitializeNode(child, recursive);
        child = next;
    }
}

void TBaseLazyTree::ResetNodeToUninitialized(PLazyNode node)
{
    AbortNodeEdit();
    // Resetting null or the root empties the whole tree.
    if (!node || node == FRoot) {
        RemoveAllNodes();
        return;
    }
    FireResetNode(node);
    RemoveChildNodes(node, false);
    // Clearing nsReady makes the next EnsureNodeReady or toggle prepare the node from scratch.
    node->StateBits.Exclude(nsReady | nsCheckChanging | nsCutCopyMarked | nsBeingRemoved | nsOpen |
                            nsMayHaveChildren | nsHeightKnown);
    UpdateAllChildrenHiddenFlag(node);
    RepaintNode(node);
}

void TBaseLazyTree::EnsureChildrenReady(PLazyNode node, bool recursive)
{
    if (!node)
        node = FRoot;
    // Children are loaded only for a node that may have them and has none yet. The hidden root is
    // never loaded here.
    if (node != FRoot && node->Has(nsMayHaveChildren) && node->NumChildren == 0)
        LoadChildNodes(node);
    for (PLazyNode child = node->ChildHead; child; child = child->NextLink)
        EnsureNodeReady(child, recursive);
}

void TBaseLazyTree::EnsureNodeReady(PLazyNode node, bool recursive)
{
    if (!node)
        node = FRoot;
    // EnsureNodeReady and EnsureChildrenReady recurse into each other, preparing each node before
    // its children are loaded.
    if (node != FRoot && !node->Has(nsReady))
        PrepareNode(node);
    if (recursive)
        EnsureChildrenReady(node, true);
}

// ---- small queries and timers

bool TBaseLazyTree::DragInProgress() const
{
    return FStates.Contains(tsOLEDragPending) || FStates.Contains(tsOLEDragging) ||
           FStates.Contains(tsLibDragging);
}

bool TBaseLazyTree::MouseSelecting() const
{
    return FStates.Contains(tsDrawSelPending) || FStates.Contains(tsDrawSelecting);
}

void TBaseLazyTree::StopAutoScrollAndEditTimers()
{
    // Each timer is killed together with the states it drives.
    KillTreeTimer(ScrollTimer);
    ShiftTreeStates({}, TLazyTreeStates{tsScrolling, tsScrollPending});
    KillTreeTimer(EditTimer);
    ShiftTreeStates({}, tsEditPending);
}

void TBaseLazyTree::ColumnResized(TColumnIndex column)
{
    // Wrapped rows depend on the column width, so their heights are marked unknown and will be
    // measured again.
    for (PLazyNode node = FirstNodeRaw(); node; node = NextNodeRaw(node))
        if (node->Has(nsWrapText))
            node->StateBits.Exclude(nsHeightKnown);
    if (WindowExists())
        RefreshScrollBars(false);
    if (FHeader) {
        // Only the area from the column's left edge to the right is redrawn, unless columns can
        // auto-span or the index names no column; then the whole client is.
        if (const TLazyTreeColumn* c = FHeader->Columns().ColumnAt(column); c && !HasOption(toAutoSpanColumns)) {
            const TRect r{c->ColumnLeft(), 0, ClientWidth(), ClientHeight()};
            InvalidateClient(&r);
        } else {
            InvalidateClient();
        }
        FHeader->RepaintHeader(column, true);
    }
    if (OnColumnResize)
        OnColumnResize(FHeader.get(), column);
    // The editor is repositioned last, once the new column widths apply.
    PositionEditor();
}
