// Node records and tree structure of TBaseLazyTree: allocation, the hidden root, child counts,
// initialisation on demand, linking and unlinking, and the subtree counts and heights.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/editing/LTEditLink.h"
#include "TreeView/Source/header/LTHeader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Keeps the hidden root and the pool of node records, and the parent, child, sibling and index
// links between them, consistent with the counts and heights cached on every node. SetUpHiddenRoot
// and ReserveInternalNodeData lay out the root in raw storage, and AllocateNode sizes pool slots
// from that layout plus the user data size. Structural edits go through LinkNodeAt, UnlinkNode,
// LinkNewChildren and SetNodeChildCount. Each of these moves SubtreeCount, SubtreeHeight and
// FVisibleRowCount through BumpSubtreeCounts and BumpSubtreeHeights. PrepareNode and
// LoadChildNodes fill nodes and children lazily from the init events. Visibility queries such as
// ReachableRow and VisibleDescendantCount read the nsShown and nsOpen states that these edits
// keep.
constexpr std::uint16_t HiddenRootStates = nsReady | nsOpen | nsMayHaveChildren | nsShown;
constexpr std::uint16_t TransientLinkStates = nsCheckChanging | nsCutCopyMarked | nsBeingRemoved | nsClearingKids;

// RowHeight is 16-bit, so heights are clamped into 0..65535: 70000 becomes 65535 and -5 becomes 0.
std::uint16_t ClampHeight(std::int64_t value)
{
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 0xFFFF));
}
} // namespace

// ---- allocation

void TBaseLazyTree::SetUpHiddenRoot(int oldSize)
{
    // The root record is a raw byte block: the node header followed by every reserved internal
    // area.
    const auto size = static_cast<std::size_t>(NodeHeaderSize + FInternalAreaSize);
    if (!FRoot) {
        FRootStorage = std::make_unique<std::byte[]>(size);
        // First call: the root is built in fresh storage by placement new.
        FRoot = new (FRootStorage.get()) TLTNodeRecord{};
    } else {
        auto storage = std::make_unique<std::byte[]>(size);
        // Later calls (after a reservation grows the area) copy the old bytes into the larger
        // block.
        std::memcpy(storage.get(), FRootStorage.get(), static_cast<std::size_t>(oldSize));
        // The links to the hidden root itself move with it.
        auto* root = reinterpret_cast<PLazyNode>(storage.get());
        for (PLazyNode child = FRoot->ChildHead; child; child = child->NextLink)
            child->ParentLink = root;
        // The old record is destroyed before the storage is replaced, because the move frees the
        // old bytes.
        FRoot->~TLTNodeRecord();
        FRootStorage = std::move(storage);
        FRoot = root;
    }
    // The root's parent is the tree object itself and its sibling links point to itself, so walks
    // that climb ParentLink must stop at FRoot.
    FRoot->ParentLink = reinterpret_cast<PLazyNode>(this);
    FRoot->PrevLink = FRoot;
    FRoot->NextLink = FRoot;
    FRoot->StateBits.SetValue(HiddenRootStates);
    // The root counts itself, so its SubtreeCount is at least 1.
    FRoot->SubtreeCount = std::max<std::uint32_t>(FRoot->SubtreeCount, 1);
    FRoot->RowHeight = ClampHeight(FDefaultNodeHeight);
    if (FRoot->SubtreeHeight < FRoot->RowHeight)
        FRoot->SubtreeHeight = FRoot->RowHeight;
    FRoot->RowAlign = 50;
}

int TBaseLazyTree::ReserveInternalNodeData(int size)
{
    // Precondition: no node exists yet, because pool slots and the root would otherwise have the
    // old layout.
    LTAssert(!FRoot || (FRoot->ChildHead == nullptr && FNodePool.InUse() == 0),
             "Internal data allocation must be done before any node is created.");
    // The returned offset is where the new block starts: just past the header and all earlier
    // reservations.
    const int offset = NodeHeaderSize + FInternalAreaSize;
    const int oldSize = NodeHeaderSize + FInternalAreaSize;
    // Rounded up to a multiple of 4 and negative sizes count as 0: 5 reserves 8, 0 reserves
    // nothing.
    FInternalAreaSize += (std::max(size, 0) + 3) / 4 * 4;
    SetUpHiddenRoot(FRoot ? oldSize : 0);
    return offset;
}

void TBaseLazyTree::ResolveNodeDataSize(int& size)
{
    if (OnGetNodeDataSize)
        OnGetNodeDataSize(this, size);
}

PLazyNode TBaseLazyTree::AllocateNode()
{
    // -1 means the user data size is not yet known; the event is asked once and a negative answer
    // becomes 0.
    if (FNodeDataSize == -1) {
        int size = 0;
        ResolveNodeDataSize(size);
        FNodeDataSize = std::max(size, 0);
    }
    // The slot size can change only while no slot is in use, since live slots keep their layout.
    if (FNodePool.InUse() == 0)
        FNodePool.SetSlotSize(static_cast<std::size_t>(UserDataOffset() + FNodeDataSize));
    PLazyNode node = FNodePool.Allocate();
    // A new node counts only itself, has the default height as row and subtree height, and is
    // shown but not ready, so PrepareNode runs on first use.
    node->SubtreeCount = 1;
    node->RowHeight = ClampHeight(FDefaultNodeHeight);
    node->SubtreeHeight = node->RowHeight;
    node->RowAlign = 50;
    node->StateBits.SetValue(nsShown);
    return node;
}

void TBaseLazyTree::FireFreeNodeAndDispose(PLazyNode node)
{
    // Every tree pointer that still refers to the node is cleared before its slot is returned to
    // the pool.
    if (node == FHotNode)
        FHotNode = nullptr;
    // why: a notification still pending for the node would hand the handler a freed node.
    if (node == FLastChangedNode)
        FLastChangedNode = nullptr;
    if (node == FPendingStructureNode)
        FPendingStructureNode = nullptr;
    if (node == FFocusNode)
        FFocusNode = nullptr;
    if (node == FRangeAnchor)
        FRangeAnchor = nullptr;
    if (node == FHoverDropNode)
        FHoverDropNode = nullptr;
    if (node == FCheckNode)
        FCheckNode = nullptr;
    if (node == FLastSearchHit)
        FLastSearchHit = nullptr;
    if (node == FLocalDropNode)
        FLocalDropNode = nullptr;
    // why: a move to another tree during a drag frees dragged nodes before the drag ends; the
    // deletion of the moved nodes afterwards must not meet them again.
    if (!FDragSelection.empty())
        std::erase(FDragSelection, node);
    // OnFreeNode runs only for nodes whose states pass Has(nsReady | nsFreeCallNeeded); blank
    // nodes are released silently.
    if (node->Has(nsReady | nsFreeCallNeeded) && OnFreeNode)
        OnFreeNode(this, node);
    FNodePool.Release(node);
}

void TBaseLazyTree::SetNodeDataSize(int value)
{
    // Values below -1 become -1, which asks the size event again at the next allocation.
    value = std::max(value, -1);
    if (value == FNodeDataSize)
        return;
    FNodeDataSize = value;
    // While loading, only the value is recorded; otherwise all nodes are rebuilt with the same
    // root count so that every slot gets the new size.
    if (Loading())
        return;
    const std::uint32_t count = RootNodeCount();
    RemoveAllNodes();
    SetRootNodeCount(count);
}

void* TBaseLazyTree::NodeUserData(PLazyNode node) const
{
    LTAssert(FNodeDataSize > 0, "NodeDataSize not initialized.");
    // The hidden root and null have no user data.
    if (!node || node == FRoot)
        return nullptr;
    return node->Bytes() + UserDataOffset();
}

// ---- children and counts

std::uint32_t TBaseLazyTree::GetNodeChildCount(PLazyNode node) const
{
    // Null and the hidden root both mean the top level.
    return (!node || node == FRoot) ? RootNodeCount() : node->NumChildren;
}

bool TBaseLazyTree::ChildrenReady(PLazyNode node) const
{
    // False only for a node marked as having children whose children are not counted yet, that is,
    // not loaded.
    return !(node->Has(nsMayHaveChildren) && node->NumChildren == 0);
}

void TBaseLazyTree::SetRootNodeCount(std::uint32_t value)
{
    // During loading the count is stored raw and the tsNeedRootCountUpdate state marks that nodes
    // still have to be built.
    if (Loading()) {
        FRoot->NumChildren = value;
        ShiftTreeStates(tsNeedRootCountUpdate, {});
        return;
    }
    if (value == RootNodeCount())
        return;
    HaltCacheWorker();
    StartBatchUpdate();
    // The batch update is closed on the exception path too, so a throwing handler cannot leave the
    // tree in update mode.
    try {
        SetNodeChildCount(FRoot, value);
    } catch (...) {
        FinishBatchUpdate();
        throw;
    }
    FinishBatchUpdate();
}

void TBaseLazyTree::SetNodeChildCount(PLazyNode node, std::uint32_t newCount)
{
    // Read-only trees ignore count changes.
    if (HasOption(toReadOnly))
        return;
    if (!node)
        node = FRoot;
    // Zero removes all children; other counts shrink from the tail or grow through
    // LinkNewChildren.
    if (newCount == 0) {
        RemoveChildNodes(node, false);
    } else {
        if (newCount == node->NumChildren)
            return;
        HaltCacheWorker();
        while (node->NumChildren > newCount)
            RemoveNode(node->ChildTail, true);
        if (newCount > node->NumChildren)
            LinkNewChildren(node, newCount);
        // Scroll bars, cache and painting are refreshed only outside batch updates;
        // FinishBatchUpdate handles the batched case.
        if (FUpdateDepth == 0) {
            ScheduleCacheValidation();
            RefreshScrollBars(true);
            InvalidateClient();
        }
    }
    // The structure change is reported with null for the top level, and also when all children
    // were removed.
    NotifyStructureChange(node == FRoot ? nullptr : node, TChangeReason::crChildAdded);
}

// Appends blank children up to `newCount`, keeping the counts and heights of the ancestors.
void TBaseLazyTree::LinkNewChildren(PLazyNode node, std::uint32_t newCount)
{
    // New indices continue after the current tail: a tail at index 4 with 3 children added gives
    // 5, 6 and 7.
    const std::uint32_t added = newCount - node->NumChildren;
    std::uint32_t index = 0;
    if (node->ChildTail) {
        index = node->ChildTail->SiblingIndex + 1;
    } else {
        index = 0;
        // A node that had no children becomes marked as having some.
        node->StateBits.Include(nsMayHaveChildren);
    }
    node->StateBits.Exclude(nsKidsAllHidden);
    std::int64_t heightSum = 0;
    PLazyNode tail = node->ChildTail;
    // why: measuring may change a row height, which must not schedule a cache rebuild while
    // the chain is half built.
    ++FUpdateDepth;
    for (std::uint32_t i = 0; i < added; ++i) {
        PLazyNode child = AllocateNode();
        child->SiblingIndex = index++;
        child->ParentLink = node;
        child->PrevLink = tail;
        if (tail)
            tail->NextLink = child;
        else
            node->ChildHead = child;
        tail = child;
        node->ChildTail = child;
        // A measured height reaches the ancestors through SetRowHeight; the sum takes the
        // height the node was linked with.
        heightSum += child->RowHeight;
        try {
            GetRowHeight(child);
        } catch (...) {
            --FUpdateDepth;
            throw;
        }
    }
    --FUpdateDepth;
    // Heights and visible rows grow only where the new rows can be seen: heights need an open
    // parent, rows need the parent's row to be reachable.
    if (node->Has(nsOpen)) {
        BumpSubtreeHeights(node, heightSum, true);
        if (ReachableRow(node))
            FVisibleRowCount += added;
    }
    BumpSubtreeCounts(node, added, true);
    // NumChildren is set after the loop, so the children linked above do not change it one by one.
    node->NumChildren = newCount;
    // Auto-sort runs only outside batch updates and only when a sort column is set.
    if (FUpdateDepth == 0 && HasOption(toAutoSort) && Header().SortColumn() >= NoColumn)
        SortChildren(node, Header().SortColumn(), Header().SortDirection(), true);
    DropPositionCache();
}

void TBaseLazyTree::SetNodeHasChildren(PLazyNode node, bool value)
{
    if (!node || HasOption(toReadOnly))
        return;
    // True only marks the node as able to have children, to be loaded later; false also removes
    // any children it has.
    if (value) {
        node->StateBits.Include(nsMayHaveChildren);
        node->StateBits.Exclude(nsKidsAllHidden);
    } else {
        node->StateBits.Exclude(nsMayHaveChildren);
        RemoveChildNodes(node);
    }
}

// ---- initialisation on demand

void TBaseLazyTree::PrepareNode(PLazyNode node)
{
    // why: set first, so that a re-entrant call does not initialise twice.
    node->StateBits.Include(nsReady);
    TShellNodeInitStates initial;
    // Top-level nodes are reported with a null parent.
    PLazyNode parent = node->ParentLink == FRoot ? nullptr : node->ParentLink;
    FireInitNode(parent, node, initial);
    if (initial.Contains(ivsDisabled))
        node->StateBits.Include(nsInactive);
    if (initial.Contains(ivsHasChildren)) {
        node->StateBits.Include(nsMayHaveChildren);
        if (node->NumChildren == 0)
            node->StateBits.Exclude(nsKidsAllHidden);
    }
    if (initial.Contains(ivsSelected)) {
        // Selection goes through PickNodes, so the tree's selection bookkeeping sees the node.
        PLazyNode one[] = {node};
        PickNodes(one, 1, false);
    }
    if (initial.Contains(ivsMultiline))
        node->StateBits.Include(nsWrapText);
    // A request to expand opens the node; a node that is already open without the request keeps
    // its state and only has its children loaded.
    if (initial.Contains(ivsExpanded) != node->Has(nsOpen)) {
        if (initial.Contains(ivsExpanded))
            FlipExpanded(node);
        else if (node->Has(nsMayHaveChildren))
            LoadChildNodes(node);
    }
}

void TBaseLazyTree::LoadChildNodes(PLazyNode node)
{
    // Only real nodes that may have children are loaded.
    if (!node || node == FRoot || !node->Has(nsMayHaveChildren))
        return;
    std::uint32_t count = node->NumChildren;
    // The event may change the count, which starts at the current number of children.
    FireInitChildren(node, count);
    if (count > 0) {
        SetNodeChildCount(node, count);
    } else {
        // A count of 0 means the node has no children after all: links and flag are dropped and
        // the hidden-children flag is recomputed.
        RemoveChildNodes(node);
        node->StateBits.Exclude(nsMayHaveChildren);
        UpdateAllChildrenHiddenFlag(node);
    }
}

// ---- linking

void TBaseLazyTree::LinkNodeAt(PLazyNode node, PLazyNode destination, TBaseLazyTree* tree, TLTNodeAttachMode mode)
{
    // `tree` is the tree whose counts and visible rows receive the node; it may differ from this
    // one when nodes move between trees.
    if (!tree)
        tree = this;
    tree->StopWorkerBeforeChange();
    PLazyNode parent = nullptr;
    switch (mode) {
    // Before: the node takes the destination's index, and the destination and every later sibling
    // move up by 1.
    case TLTNodeAttachMode::amInsertBefore: {
        parent = destination->ParentLink;
        node->PrevLink = destination->PrevLink;
        node->NextLink = destination;
        node->ParentLink = parent;
        node->SiblingIndex = destination->SiblingIndex;
        if (destination->PrevLink)
            destination->PrevLink->NextLink = node;
        else
            parent->ChildHead = node;
        destination->PrevLink = node;
        for (PLazyNode run = destination; run; run = run->NextLink)
            ++run->SiblingIndex;
        break;
    }
    // After: indices are rewritten from the destination's index + 1 to the end of the chain.
    case TLTNodeAttachMode::amInsertAfter: {
        parent = destination->ParentLink;
        node->PrevLink = destination;
        node->NextLink = destination->NextLink;
        node->ParentLink = parent;
        if (destination->NextLink)
            destination->NextLink->PrevLink = node;
        else
            parent->ChildTail = node;
        destination->NextLink = node;
        std::uint32_t index = destination->SiblingIndex;
        for (PLazyNode run = node; run; run = run->NextLink)
            run->SiblingIndex = ++index;
        break;
    }
    // First child: the whole chain is renumbered from 0.
    case TLTNodeAttachMode::amAddChildFirst: {
        parent = destination;
        node->PrevLink = nullptr;
        node->NextLink = destination->ChildHead;
        node->ParentLink = destination;
        if (destination->ChildHead)
            destination->ChildHead->PrevLink = node;
        else
            destination->ChildTail = node;
        destination->ChildHead = node;
        std::uint32_t index = 0;
        for (PLazyNode run = node; run; run = run->NextLink)
            run->SiblingIndex = index++;
        break;
    }
    // Last child: only the node needs an index, one past the old tail or 0.
    case TLTNodeAttachMode::amAddChildLast: {
        parent = destination;
        node->PrevLink = destination->ChildTail;
        node->NextLink = nullptr;
        node->ParentLink = destination;
        node->SiblingIndex = destination->ChildTail ? destination->ChildTail->SiblingIndex + 1 : 0;
        if (destination->ChildTail)
            destination->ChildTail->NextLink = node;
        else
            destination->ChildHead = node;
        destination->ChildTail = node;
        break;
    }
    // No parent is set here, so after the state cleanup below nothing else changes.
    case TLTNodeAttachMode::amNoWhere:
        break;
    }
    node->StateBits.Exclude(TransientLinkStates);
    if (!parent)
        return;
    ++parent->NumChildren;
    parent->StateBits.Include(nsMayHaveChildren);
    // The whole subtree of the node adds to every ancestor's count; heights only while the parent
    // is open and the node shown.
    tree->BumpSubtreeCounts(parent, node->SubtreeCount, true);
    if (parent->Has(nsOpen) && node->Has(nsShown))
        tree->BumpSubtreeHeights(parent, node->SubtreeHeight, true);
    if (tree->ReachableRow(node)) {
        // The row of the node and its visible descendants join the visible row count.
        tree->FVisibleRowCount += tree->VisibleDescendantCount(node) + 1;
        tree->DropPositionCache();
    }
    // The root keeps no hidden-children flag; a hidden node that becomes the only child makes all
    // its parent's children hidden.
    if (parent != tree->FRoot) {
        if (node->Has(nsShown))
            parent->StateBits.Exclude(nsKidsAllHidden);
        else if (parent->NumChildren == 1)
            parent->StateBits.Include(nsKidsAllHidden);
    }
}

void TBaseLazyTree::UnlinkNode(PLazyNode node, bool keepFocus, bool reindex)
{
    LTAssert(node && node != FRoot, "Node must neither be nil nor the root node.");
    StopWorkerBeforeChange();
    // Focus leaves the node unless the caller keeps it, and the change is reported at once.
    if (node == FFocusNode && !keepFocus) {
        MoveFocusTo(nullptr, false);
        FireFocusChanged(FFocusNode, FFocusedColumn);
    }
    if (node == FRangeAnchor)
        ResetSelectionAnchor();
    PLazyNode parent = node->ParentLink;
    // A parent that is clearing all its children skips the flag update; in a batch the update is
    // deferred through a tree state.
    const bool updateHiddenFlag = parent != FRoot && !parent->Has(nsClearingKids);
    if (updateHiddenFlag && FUpdateDepth > 0)
        ShiftTreeStates(tsUpdateHiddenChildrenNeeded, {});
    // A node already marked as being removed is left as it is, linked and counted.
    if (node->Has(nsBeingRemoved))
        return;
    node->StateBits.Exclude(nsCheckChanging);
    // why: the rows leave before the parent may collapse below, which would hide them from the count.
    const std::uint32_t visibleRows = ReachableRow(node) ? VisibleDescendantCount(node) + 1 : 0;
    --parent->NumChildren;
    const bool heightApplies = parent->Has(nsOpen) && node->Has(nsShown);
    // A parent that loses its last child can have no children any more, and a non-root parent is
    // closed.
    if (parent->NumChildren == 0) {
        parent->StateBits.Exclude(nsMayHaveChildren | nsKidsAllHidden);
        if (parent != FRoot)
            parent->StateBits.Exclude(nsOpen);
    }
    // The node's whole subtree leaves every ancestor's count, and its height leaves while the
    // parent was open and the node shown.
    BumpSubtreeCounts(parent, -static_cast<std::int64_t>(node->SubtreeCount), true);
    if (heightApplies)
        BumpSubtreeHeights(parent, -static_cast<std::int64_t>(node->SubtreeHeight), true);
    FVisibleRowCount -= visibleRows;
    if (visibleRows > 0)
        DropPositionCache();
    if (node->PrevLink)
        node->PrevLink->NextLink = node->NextLink;
    else
        parent->ChildHead = node->NextLink;
    if (node->NextLink) {
        node->NextLink->PrevLink = node->PrevLink;
        // Without reindex the later siblings keep their old indices, one gap left where the node
        // was.
        if (reindex) {
            std::uint32_t index = node->SiblingIndex;
            for (PLazyNode run = node->NextLink; run; run = run->NextLink)
                run->SiblingIndex = index++;
        }
    } else {
        parent->ChildTail = node->PrevLink;
    }
    // why: after the splice, so that the flag no longer counts the node that left.
    if (updateHiddenFlag && FUpdateDepth == 0)
        UpdateAllChildrenHiddenFlag(parent);
}

// ---- counts, heights and visibility

void TBaseLazyTree::BumpSubtreeCounts(PLazyNode node, std::int64_t value, bool relative)
{
    // Absolute mode turns the target into a delta: a node counting 5 set to 8 adds 3 to it and
    // every ancestor up to and including the root.
    const std::int64_t delta = relative ? value : value - static_cast<std::int64_t>(node->SubtreeCount);
    if (delta == 0)
        return;
    for (PLazyNode run = node; run; run = run == FRoot ? nullptr : run->ParentLink)
        run->SubtreeCount = static_cast<std::uint32_t>(static_cast<std::int64_t>(run->SubtreeCount) + delta);
}

void TBaseLazyTree::BumpSubtreeHeights(PLazyNode node, std::int64_t value, bool relative)
{
    // Absolute mode works as for counts, as a delta against the node's current SubtreeHeight.
    const std::int64_t delta = relative ? value : value - static_cast<std::int64_t>(node->SubtreeHeight);
    if (delta == 0)
        return;
    PLazyNode run = node;
    for (;;) {
        // The node itself always changes; the change climbs only while the node is shown and its
        // parent open, because a hidden node or a closed parent's content takes no height in the
        // parent.
        run->SubtreeHeight = static_cast<std::uint32_t>(static_cast<std::int64_t>(run->SubtreeHeight) + delta);
        if (run == FRoot || !run->Has(nsShown))
            break;
        PLazyNode parent = run->ParentLink;
        if (!parent || !parent->Has(nsOpen))
            break;
        run = parent;
    }
}

int TBaseLazyTree::GetRowHeight(PLazyNode node)
{
    if (!node || node == FRoot)
        return 0;
    // Without variable heights the stored height is returned without measuring.
    if (HasOption(toVariableNodeHeight))
        MeasureRowHeight(&Canvas(), node);
    return node->RowHeight;
}

void TBaseLazyTree::MeasureRowHeight(TCanvas* canvas, PLazyNode node)
{
    // Each node is measured at most once; the flag is set before the event so that a re-entrant
    // call returns at once.
    if (node->Has(nsHeightKnown))
        return;
    node->StateBits.Include(nsHeightKnown);
    int height = node->RowHeight;
    FireMeasureItem(canvas, node, height);
    if (height != node->RowHeight)
        SetRowHeight(node, height);
}

void TBaseLazyTree::SetRowHeight(PLazyNode node, int height)
{
    if (!node || node == FRoot || HasOption(toReadOnly))
        return;
    const std::uint16_t newHeight = ClampHeight(height);
    if (newHeight == node->RowHeight)
        return;
    // The worker is stopped and the view repainted only when the row can be seen.
    const bool onVisiblePath = ReachableRow(node);
    if (onVisiblePath)
        StopWorkerBeforeChange();
    const int difference = newHeight - node->RowHeight;
    node->RowHeight = newHeight;
    // The difference reaches the ancestors as far as BumpSubtreeHeights carries it; the rows below
    // the node move, so painting starts at the node.
    BumpSubtreeHeights(node, difference, true);
    PositionEditor();
    if (onVisiblePath && AfterVisibleChange())
        RepaintToBottom(node);
}

bool TBaseLazyTree::ReachableRow(PLazyNode node) const
{
    LTAssert(node != nullptr, "Invalid parameter.");
    // The root is reachable when it is shown; any other node also needs every ancestor open.
    if (node == FRoot)
        return node->Has(nsShown);
    return node->Has(nsShown) && AncestorsOpen(node);
}

bool TBaseLazyTree::AncestorsOpen(PLazyNode node) const
{
    LTAssert(node && node != FRoot, "Invalid parameters.");
    PLazyNode run = node->ParentLink;
    // Each ancestor below the root must be both open and shown; a chain that ends without reaching
    // FRoot belongs to no tree and yields false.
    while (run && run != FRoot) {
        if (!run->HasAll(nsOpen | nsShown))
            return false;
        run = run->ParentLink;
    }
    return run == FRoot;
}

bool TBaseLazyTree::GetNodeShown(PLazyNode node)
{
    if (!node)
        node = FRoot;
    // Asking for the state initialises the node first, because PrepareNode can change its states.
    if (node != FRoot && !node->Has(nsReady))
        PrepareNode(node);
    return node->Has(nsShown);
}

void TBaseLazyTree::SetNodeShown(PLazyNode node, bool value)
{
    if (!node || node == FRoot || node->Has(nsShown) == value)
        return;
    StopWorkerBeforeChange();
    PLazyNode parent = node->ParentLink;
    const bool ancestorsOpen = AncestorsOpen(node);
    // The rows are counted before the flag changes; they are the node and its visible descendants,
    // which depend only on open states below it.
    const std::uint32_t rows = VisibleDescendantCount(node) + 1;
    if (value) {
        node->StateBits.Include(nsShown);
        // The subtree's height enters or leaves the parent only while the parent is open.
        if (parent->Has(nsOpen))
            BumpSubtreeHeights(parent, node->SubtreeHeight, true);
        if (ancestorsOpen)
            FVisibleRowCount += rows;
    } else {
        if (parent->Has(nsOpen))
            BumpSubtreeHeights(parent, -static_cast<std::int64_t>(node->SubtreeHeight), true);
        if (ancestorsOpen)
            FVisibleRowCount -= rows;
        node->StateBits.Exclude(nsShown);
        // A hidden node cannot stay under the mouse.
        if (node == FHotNode)
            FHotNode = nullptr;
    }
    if (parent != FRoot)
        UpdateAllChildrenHiddenFlag(parent);
    if (AfterVisibleChange())
        InvalidateClient();
}

bool TBaseLazyTree::GetNodeExpanded(PLazyNode node) const
{
    return node && node->Has(nsOpen);
}

void TBaseLazyTree::SetNodeExpanded(PLazyNode node, bool value)
{
    if (!node || node == FRoot || node->Has(nsOpen) == value)
        return;
    FlipExpanded(node);
}

bool TBaseLazyTree::GetNodeDisabled(PLazyNode node) const
{
    return node && node->Has(nsInactive);
}

void TBaseLazyTree::SetNodeDisabled(PLazyNode node, bool value)
{
    if (!node || node == FRoot || node->Has(nsInactive) == value)
        return;
    // Only the state and the node's row change; counts and heights stay as they are.
    node->StateBits.Assign(nsInactive, value);
    RepaintNode(node);
}

std::uint32_t TBaseLazyTree::VisibleDescendantCount(PLazyNode node) const
{
    // A closed node contributes 0 whatever it holds; an open node with 2 shown leaf children and
    // one hidden child counts 2.
    if (!node->Has(nsOpen))
        return 0;
    std::uint32_t count = 0;
    for (PLazyNode child = node->ChildHead; child; child = child->NextLink)
        if (child->Has(nsShown))
            count += 1 + VisibleDescendantCount(child);
    return count;
}

void TBaseLazyTree::UpdateAllChildrenHiddenFlag(PLazyNode node)
{
    if (node->ChildHead) {
        bool anyShown = false;
        for (PLazyNode child = node->ChildHead; child && !anyShown; child = child->NextLink)
            anyShown = child->Has(nsShown);
        node->StateBits.Assign(nsKidsAllHidden, !anyShown);
    } else {
        // With no linked children, the flag is set exactly when the node cannot have any.
        node->StateBits.Assign(nsKidsAllHidden, !node->Has(nsMayHaveChildren));
    }
}

void TBaseLazyTree::UpdateAllChildrenHiddenFlags()
{
    // Walks every node, including nodes under closed parents.
    for (PLazyNode node = FirstNodeRaw(); node; node = NextNodeRaw(node))
        UpdateAllChildrenHiddenFlag(node);
}

int TBaseLazyTree::LevelDistance(PLazyNode node1, PLazyNode node2) const
{
    LTAssert(node1 && node2, "Both nodes must be Assigned.");
    // The depth counts steps up to the root, so a top-level node has depth 1; depths 2 and 4 give
    // a distance of 2.
    auto level = [this](PLazyNode node) {
        int result = 0;
        while (node != FRoot) {
            ++result;
            node = node->ParentLink;
        }
        return result;
    };
    return level(node2) - level(node1);
}

int TBaseLazyTree::TreeOrderCompare(PLazyNode node1, PLazyNode node2) const
{
    LTAssert(node1 && node2, "Nodes must never be nil.");
    if (node1 == node2)
        return 0;
    // When one node lies on the other's path, the descendant checks decide the order.
    if (IsDescendantOf(node1, node2))
        return 1;
    if (IsDescendantOf(node2, node1))
        return -1;
    const int distance = LevelDistance(node1, node2);
    PLazyNode run1 = node1;
    PLazyNode run2 = node2;
    // The deeper node is lifted to the other's level, then both climb until they are siblings.
    for (int i = 0; i < distance; ++i)
        run2 = run2->ParentLink;
    for (int i = 0; i < -distance; ++i)
        run1 = run1->ParentLink;
    while (run1->ParentLink != run2->ParentLink) {
        run1 = run1->ParentLink;
        run2 = run2->ParentLink;
    }
    // The sign gives the order; the size is the difference of the sibling indices.
    return static_cast<int>(run1->SiblingIndex) - static_cast<int>(run2->SiblingIndex);
}

bool TBaseLazyTree::ShownSiblingFollows(PLazyNode node) const
{
    // Later siblings only; hidden ones do not count.
    for (PLazyNode run = node->NextLink; run; run = run->NextLink)
        if (run->Has(nsShown))
            return true;
    return false;
}

bool TBaseLazyTree::FirstShownChildIs(PLazyNode parent, PLazyNode node) const
{
    PLazyNode run = parent->ChildHead;
    // Hidden children are skipped; with no shown child the result is true only for a null node.
    while (run && !run->Has(nsShown))
        run = run->NextLink;
    return run == node;
}

bool TBaseLazyTree::LastShownChildIs(PLazyNode parent, PLazyNode node) const
{
    // Same search from the tail backwards.
    PLazyNode run = parent->ChildTail;
    while (run && !run->Has(nsShown))
        run = run->PrevLink;
    return run == node;
}
