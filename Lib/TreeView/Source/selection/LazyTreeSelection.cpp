// Selection of TBaseLazyTree: the address-sorted array of selected nodes, the constraints, range
// and toggle selection, the click rules, the rubber band, and the focused node and column.
//
// invariant: FSelection[0, FSortedCount) is ascending by address; the entries up to
// FSelectionCount after them were added unsorted during a batch and are sorted in before any
// lookup. An entry with its lowest bit set is marked for removal (node records are at least
// 4-byte aligned) and is never dereferenced, since its node may already be gone.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <algorithm>
#include <initializer_list>
#include <limits>

namespace {
// The integer address serves both as the sort key and as the carrier of the removal mark.
std::uintptr_t AddressOf(PLazyNode node)
{
    return reinterpret_cast<std::uintptr_t>(node);
}

bool IsMarked(PLazyNode entry)
{
    return (AddressOf(entry) & 1u) != 0;
}

// Setting the low bit keeps a marked entry in its sorted place. Since node records are at least
// 4-byte aligned, address+1 still lies below the next node's address.
PLazyNode Marked(PLazyNode node)
{
    return reinterpret_cast<PLazyNode>(AddressOf(node) | 1u);
}

bool ByAddress(PLazyNode a, PLazyNode b)
{
    return AddressOf(a) < AddressOf(b);
}

// The comparisons are strict, so rectangles that only touch do not intersect. An empty rectangle
// never intersects anything.
bool Intersects(const TRect& a, const TRect& b)
{
    return !a.IsEmpty() && !b.IsEmpty() && a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom &&
           b.Top < a.Bottom;
}
} // namespace

// ---- the array

void TBaseLazyTree::SortPendingSelection() const
{
    // Only the unsorted tail is sorted, then it is merged with the sorted head. A batch of k
    // additions to n entries costs about k log k plus n, not k times n.
    if (FSortedCount >= FSelectionCount)
        return;
    const auto begin = FSelection.begin();
    const auto middle = begin + FSortedCount;
    const auto end = begin + FSelectionCount;
    std::sort(middle, end, ByAddress);
    std::inplace_merge(begin, middle, end, ByAddress);
    FSortedCount = FSelectionCount;
}

// A negative bound means the whole array. On a miss, index receives the insertion point: with
// entries 10, 20, 30 and key 25, lo ends at 2. The pending tail is sorted first, so a search can
// reorder the array.
bool TBaseLazyTree::SelectionBinarySearch(PLazyNode node, int& index, int lowBound, int highBound) const
{
    SortPendingSelection();
    int lo = lowBound < 0 ? 0 : lowBound;
    int hi = highBound < 0 ? static_cast<int>(FSelectionCount) - 1 : highBound;
    const std::uintptr_t key = AddressOf(node);
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const std::uintptr_t value = AddressOf(FSelection[static_cast<size_t>(mid)]);
        if (value == key) {
            index = mid;
            return true;
        }
        if (value < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    index = lo;
    return false;
}

// Compacts the unmarked entries to the front and keeps their order. A count of zero or less yields
// -1, which callers treat as nothing kept.
int TBaseLazyTree::PackMarkedNodes(int count, PLazyNode* nodes) const
{
    if (count <= 0)
        return -1;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (!IsMarked(nodes[i]))
            nodes[kept++] = nodes[i];
    return kept;
}

void TBaseLazyTree::PackSelection()
{
    if (FSelectionCount == 0)
        return;
    SortPendingSelection();
    const int kept = PackMarkedNodes(static_cast<int>(FSelectionCount), FSelection.data());
    // The -1 that PackMarkedNodes gives for an empty array is clamped to zero here.
    FSelectionCount = static_cast<std::uint32_t>(std::max(kept, 0));
    FSortedCount = FSelectionCount;
    FSelection.resize(FSelectionCount);
    if (FSelectionCount == 0)
        ResetSelectionAnchor();
}

// The given array is changed in place: rejected entries are marked and packed away. A forced call
// only skips nodes already in the selection, leaving out the constraint and inactive checks.
// Otherwise a node is rejected if it is already picked, inactive, on another level, or under
// another parent than the range anchor. Returns whether any node was added.
bool TBaseLazyTree::PickNodes(PLazyNode* nodes, int count, bool force)
{
    if (count <= 0)
        return false;
    int index = 0;
    if (force) {
        for (int i = 0; i < count; ++i) {
            // why: a node already in the array must not be entered twice.
            if (SelectionBinarySearch(nodes[i], index, -1, -1))
                nodes[i] = Marked(nodes[i]);
            else
                nodes[i]->StateBits.Include(nsPicked);
        }
    } else {
        // The first node of an unconstrained start fixes the level and the sibling anchor for all
        // later picks.
        if (HasOption(toLevelSelectConstraint) && FLastSelectionLevel == -1)
            FLastSelectionLevel = DepthOfNode(nodes[0]);
        if (HasOption(toSiblingSelectConstraint) && !FRangeAnchor)
            FRangeAnchor = nodes[0];
        for (int i = 0; i < count; ++i) {
            PLazyNode node = nodes[i];
            const bool reject =
                node->Has(nsPicked | nsInactive) ||
                (HasOption(toLevelSelectConstraint) && DepthOfNode(node) != FLastSelectionLevel) ||
                (HasOption(toSiblingSelectConstraint) && FRangeAnchor && node->ParentLink != FRangeAnchor->ParentLink);
            if (reject)
                nodes[i] = Marked(node);
            else
                node->StateBits.Include(nsPicked);
        }
    }
    int added = PackMarkedNodes(count, nodes);
    if (added <= 0)
        return false;
    if (!force && FUpdateDepth > 0) {
        // why: a batch may add thousands of rows one by one (an explorer bringing its selection
        // back); they are sorted in once, by the next lookup or the batch's end, instead of each
        // moving the entries above it.
        FSelection.resize(FSelectionCount + static_cast<std::uint32_t>(added));
        std::copy(nodes, nodes + added, FSelection.begin() + FSelectionCount);
        FSelectionCount += static_cast<std::uint32_t>(added);
        return true;
    }
    SortPendingSelection();
    // Unique only drops adjacent duplicates, so it needs the sort just before it.
    std::sort(nodes, nodes + added, ByAddress);
    // why: a node given twice in one forced call would be entered twice.
    added = static_cast<int>(std::unique(nodes, nodes + added) - nodes);
    // Merged in place from the ends: each new entry, from the largest, goes above the old entries
    // below it, and only the old entries above it move up (each at most once per call). A node
    // added behind all others moves nothing.
    const int oldCount = static_cast<int>(FSelectionCount);
    FSelection.resize(static_cast<std::size_t>(oldCount + added));
    const auto base = FSelection.begin();
    int oldEnd = oldCount;
    int write = oldCount + added;
    // Example: old entries 10 and 30, new entries 20 and 40. 40 is placed at slot 3 and nothing
    // moves. For 20, lower_bound gives 1, so 30 moves to slot 2 and 20 lands in slot 1. The result
    // is 10, 20, 30, 40.
    for (int i = added - 1; i >= 0; --i) {
        const int index = static_cast<int>(std::lower_bound(base, base + oldEnd, nodes[i], ByAddress) - base);
        std::move_backward(base + index, base + oldEnd, base + write);
        write -= oldEnd - index;
        FSelection[static_cast<std::size_t>(--write)] = nodes[i];
        oldEnd = index;
    }
    FSelectionCount = static_cast<std::uint32_t>(oldCount + added);
    FSortedCount = FSelectionCount;
    return true;
}

void TBaseLazyTree::PickOneNode(PLazyNode node, bool force)
{
    LTAssert(node != nullptr, "Node must not be nil!");
    PLazyNode one[] = {node};
    // Adds without repainting or notifying; the caller does both.
    PickNodes(one, 1, force);
}

void TBaseLazyTree::AddNodeToSelection(PLazyNode node)
{
    LTAssert(node != nullptr, "Node must not be nil!");
    PLazyNode one[] = {node};
    if (PickNodes(one, 1, false)) {
        RepaintNode(node);
        NotifyNodeChange(node);
    }
}

void TBaseLazyTree::AddNodesToSelection(PLazyNode* nodes, int count, bool force)
{
    // The single node is read before PickNodes, because PickNodes may mark or overwrite nodes[0].
    PLazyNode single = count == 1 ? nodes[0] : nullptr;
    if (!PickNodes(nodes, count, force))
        return;
    if (single) {
        RepaintNode(single);
        NotifyNodeChange(single);
    } else {
        InvalidateClient();
        NotifyNodeChange(nullptr);
    }
}

// Erases the entry at once and notifies even when no entry was found. The search sorts any pending
// tail first, which is why the sorted count may be set to the full count afterwards.
void TBaseLazyTree::UnselectNode(PLazyNode node)
{
    LTAssert(node != nullptr, "Node must not be nil!");
    if (!node->Has(nsPicked))
        return;
    node->StateBits.Exclude(nsPicked);
    int index = 0;
    if (SelectionBinarySearch(node, index, -1, -1)) {
        FSelection.erase(FSelection.begin() + index);
        --FSelectionCount;
        FSortedCount = FSelectionCount;
    }
    if (FSelectionCount == 0)
        ResetSelectionAnchor();
    NotifyNodeChange(node);
}

// Only marks the entry and clears the node's bit. There is no notify and no repaint, and the array
// shrinks only at the next PackSelection, which the caller must run.
void TBaseLazyTree::UnselectNodeQuiet(PLazyNode node)
{
    int index = 0;
    if (!SelectionBinarySearch(node, index, -1, -1))
        return;
    node->StateBits.Exclude(nsPicked);
    FSelection[static_cast<size_t>(index)] = Marked(node);
}

void TBaseLazyTree::DropWholeSelection()
{
    if (FUpdateDepth > 0)
        PackSelection();
    // Marked entries are skipped because their nodes may already be gone.
    for (std::uint32_t i = 0; i < FSelectionCount; ++i)
        if (!IsMarked(FSelection[i]))
            FSelection[i]->StateBits.Exclude(nsPicked);
    ResetSelectionAnchor();
    FSelection.clear();
    FSelectionCount = 0;
    FSortedCount = 0;
    // tsClearPending is cleared along with the selection.
    ShiftTreeStates({}, tsClearPending);
}

void TBaseLazyTree::DeselectAll()
{
    if (FSelectionCount == 0 || IsDestroying())
        return;
    // Only the selected rows on screen change their look; the walk ends with the last of them.
    if (FUpdateDepth == 0 && WindowExists() && FVisibleRowCount > 0) {
        int y = 0;
        std::uint32_t met = 0;
        for (PLazyNode node = NodeAtY(0, true, &y); node && y < ClientHeight() && met < FSelectionCount;
             node = NextVisibleAfter(node)) {
            const int height = GetRowHeight(node);
            if (GetNodeSelected(node)) {
                ++met;
                const TRect row{0, y, ClientWidth(), y + height};
                InvalidateClient(&row);
            }
            y += height;
        }
    }
    DropWholeSelection();
    NotifyNodeChange(nullptr);
}

void TBaseLazyTree::ResetSelectionAnchor()
{
    // The anchor falls back to the focused node, and the level constraint is released so the next
    // pick fixes it again.
    FRangeAnchor = FFocusNode;
    FLastSelectionLevel = -1;
}

void TBaseLazyTree::AddScratchNode(PLazyNode node)
{
    // The list grows to 100 slots, then by a tenth each time (100, 110, 121). The size keeps spare
    // slots, so callers must pass FScratchCount, not the vector size.
    if (FScratchCount == static_cast<int>(FScratchNodes.size()))
        FScratchNodes.resize(FScratchNodes.empty() ? 100 : FScratchNodes.size() + FScratchNodes.size() / 10);
    FScratchNodes[static_cast<size_t>(FScratchCount++)] = node;
}

void TBaseLazyTree::ResetScratchNodeList()
{
    FScratchNodes.clear();
    FScratchCount = 0;
}

// The selection is painted in the focused column only; a column that is none or hidden would
// leave selected rows looking unselected.
void TBaseLazyTree::FocusShownColumnForSelection()
{
    if (!FHeader || FHeader->Columns().Count() == 0)
        return;
    const TLazyTreeColumns& columns = FHeader->Columns();
    const TLazyTreeColumn* focused = columns.ColumnAt(FFocusedColumn);
    if (focused && focused->Options().Contains(coVisible))
        return;
    const TLazyTreeColumn* main = columns.ColumnAt(FHeader->MainColumn());
    FFocusedColumn = (main && main->Options().Contains(coVisible)) ? FHeader->MainColumn() : columns.FirstShownColumn();
}

void TBaseLazyTree::SetNodeSelected(PLazyNode node, bool value)
{
    // Does nothing for nil, for the root, or when the node is already in the requested state.
    if (!node || node == FRoot || node->Has(nsPicked) == value)
        return;
    if (value) {
        // The first selected node becomes the anchor. In single-select mode, every other node is
        // dropped before the new one is added.
        if (FSelectionCount == 0)
            FRangeAnchor = node;
        else if (!HasOption(toMultiSelect))
            DeselectAll();
        AddNodeToSelection(node);
        FocusShownColumnForSelection();
        if (!FRangeAnchor)
            FRangeAnchor = node;
    } else {
        UnselectNode(node);
        if (FSelectionCount == 0)
            ResetSelectionAnchor();
    }
    // A node whose row cannot be reached is not repainted.
    if (ReachableRow(node))
        RepaintNode(node);
}

// ---- ranges

// A range starts at a visible node: nil means the first root-level node, a node without a row
// the visible node before it.
PLazyNode TBaseLazyTree::RangeStart(PLazyNode node) const
{
    // Without a start node, or with one before which no visible node exists, the range starts at
    // the first root-level node.
    if (node && ReachableRow(node))
        return node;
    PLazyNode previous = node ? PreviousVisibleBeforeRaw(node) : nullptr;
    return previous ? previous : FirstNodeRaw();
}

namespace {
// The earlier and the later of two nodes in tree order.
void Order(const TBaseLazyTree& tree, PLazyNode& first, PLazyNode& last)
{
    if (tree.TreeOrderCompare(first, last) > 0)
        std::swap(first, last);
}
} // namespace

// Walks visible nodes from the earlier end to the later, both included. If the later end is not
// met on that walk, the walk runs to the last visible node. The anchor is saved before the
// selection is dropped, because dropping resets it to the focus. It is restored only if it was
// selected again.
void TBaseLazyTree::SelectNodeRange(PLazyNode startNode, PLazyNode endNode, bool addOnly)
{
    LTAssert(endNode != nullptr, "EndNode must not be nil!");
    ResetScratchNodeList();
    startNode = RangeStart(startNode);
    if (!startNode)
        return;
    PLazyNode first = startNode;
    PLazyNode last = endNode;
    Order(*this, first, last);
    PLazyNode anchor = FRangeAnchor;
    if (!addOnly)
        DropWholeSelection();
    for (PLazyNode node = first; node; node = NextVisibleAfter(node)) {
        AddScratchNode(node);
        if (node == last)
            break;
    }
    AddNodesToSelection(FScratchNodes.data(), FScratchCount, false);
    ResetScratchNodeList();
    if (anchor && anchor->Has(nsPicked))
        FRangeAnchor = anchor;
}

// The ends are inverted only when they lie beyond the anchor; the nodes strictly between them
// always are. Deselected nodes are marked and packed before the new ones are added. The anchor is
// then re-added if it is unselected, so it stays selected unless a constraint rejects it. A start
// equal to the end changes nothing.
void TBaseLazyTree::ToggleRangeSelection(PLazyNode startNode, PLazyNode endNode)
{
    LTAssert(endNode != nullptr, "EndNode must not be nil!");
    startNode = RangeStart(startNode);
    if (!startNode || startNode == endNode)
        return;
    ResetScratchNodeList();
    PLazyNode first = startNode;
    PLazyNode last = endNode;
    Order(*this, first, last);
    auto invert = [this](PLazyNode node) {
        if (node->Has(nsPicked))
            UnselectNodeQuiet(node);
        else
            AddScratchNode(node);
    };
    const bool firstBeforeAnchor = FRangeAnchor && TreeOrderCompare(first, FRangeAnchor) < 0;
    const bool lastAfterAnchor = FRangeAnchor && TreeOrderCompare(last, FRangeAnchor) > 0;
    if (firstBeforeAnchor)
        invert(first);
    for (PLazyNode node = NextVisibleAfter(first); node && node != last; node = NextVisibleAfter(node))
        invert(node);
    if (lastAfterAnchor)
        invert(last);
    // why: packing an emptied selection resets the anchor to the focus; the range keeps its own.
    const PLazyNode anchor = FRangeAnchor;
    PackSelection();
    FRangeAnchor = anchor;
    if (FRangeAnchor && !FRangeAnchor->Has(nsPicked))
        AddScratchNode(FRangeAnchor);
    AddNodesToSelection(FScratchNodes.data(), FScratchCount, false);
    ResetScratchNodeList();
}

void TBaseLazyTree::UnselectNodeRange(PLazyNode startNode, PLazyNode endNode)
{
    LTAssert(endNode != nullptr, "EndNode must not be nil!");
    startNode = RangeStart(startNode);
    if (!startNode)
        return;
    PLazyNode first = startNode;
    PLazyNode last = endNode;
    Order(*this, first, last);
    // Both ends are included. Nothing is notified or repainted; only the pack runs.
    for (PLazyNode node = first; node; node = NextVisibleAfter(node)) {
        UnselectNodeQuiet(node);
        if (node == last)
            break;
    }
    PackSelection();
}

// Ctrl+Shift adds the range from the anchor to the clicked node. Ctrl alone toggles the clicked
// node; when a drag is allowed the toggle is deferred through tsToggleFocusedSelection, so a drag
// can still start from a selected node. Shift alone replaces the selection with the range. A plain
// click only adds the node and makes it the anchor. The first parameter is unused.
void TBaseLazyTree::ApplyClickSelection(PLazyNode, PLazyNode newNode, TShiftState shift, bool dragAllowed)
{
    if (!newNode)
        return;
    const bool ctrl = shift.Contains(ssCtrl);
    const bool withShift = shift.Contains(ssShift);
    if (ctrl && withShift) {
        SelectNodeRange(FRangeAnchor, newNode, true);
        InvalidateClient();
    } else if (ctrl) {
        // Under the sibling constraint the anchor keeps naming the parent group, so a Ctrl click
        // does not move it.
        if (!HasOption(toSiblingSelectConstraint))
            FRangeAnchor = newNode;
        if (dragAllowed) {
            ShiftTreeStates(tsToggleFocusedSelection, {});
        } else if (newNode->Has(nsPicked)) {
            UnselectNode(newNode);
        } else {
            AddNodeToSelection(newNode);
        }
    } else if (withShift) {
        if (!FRangeAnchor)
            FRangeAnchor = FirstNodeRaw();
        SelectNodeRange(FRangeAnchor, newNode, false);
        InvalidateClient();
    } else {
        if (!newNode->Has(nsPicked)) {
            AddNodeToSelection(newNode);
            RepaintNode(newNode);
        }
        FRangeAnchor = newNode;
    }
}

// ---- selection-wide operations

void TBaseLazyTree::SelectAllNodes(bool visibleOnly)
{
    if (!HasOption(toMultiSelect))
        return;
    ResetScratchNodeList();
    // Unselected nodes are collected first and added in one call, which gives a single
    // notification.
    PLazyNode node = visibleOnly ? FirstVisibleNode() : FirstNode();
    while (node) {
        if (!node->Has(nsPicked))
            AddScratchNode(node);
        node = visibleOnly ? NextVisibleAfter(node) : NextNodeInOrder(node);
    }
    if (FScratchCount > 0)
        AddNodesToSelection(FScratchNodes.data(), FScratchCount, false);
    ResetScratchNodeList();
    InvalidateClient();
}

void TBaseLazyTree::FlipSelection(bool visibleOnly)
{
    if (!HasOption(toMultiSelect))
        return;
    ResetScratchNodeList();
    PLazyNode node = visibleOnly ? FirstVisibleNodeRaw() : FirstNodeRaw();
    while (node) {
        if (node->Has(nsPicked))
            UnselectNodeQuiet(node);
        else
            AddScratchNode(node);
        node = visibleOnly ? NextVisibleAfterRaw(node) : NextNodeRaw(node);
    }
    // Removals are counted around the pack because UnselectNodeQuiet does not notify. Additions
    // are notified by AddNodesToSelection itself.
    const std::uint32_t before = FSelectionCount;
    PackSelection();
    const bool changed = before != FSelectionCount;
    if (FScratchCount > 0)
        AddNodesToSelection(FScratchNodes.data(), FScratchCount, false);
    ResetScratchNodeList();
    InvalidateClient();
    if (changed)
        NotifyNodeChange(nullptr);
}

namespace {
// Walks the whole tree in order. With resolve, a flagged node's subtree is skipped: the walk
// climbs until it finds a next sibling, or reaches the root and ends. Example: with A flagged, A's
// children A1 and A2, and then B, the result holds A and then B only if B is flagged.
std::vector<PLazyNode> CollectFlagged(const TBaseLazyTree& tree, std::uint16_t flag, bool resolve)
{
    std::vector<PLazyNode> result;
    PLazyNode node = tree.FirstNodeRaw();
    const PLazyNode root = tree.HiddenRoot();
    while (node) {
        if (node->Has(flag)) {
            result.push_back(node);
            if (resolve) {
                while (node != root && !node->NextLink)
                    node = node->ParentLink;
                node = node == root ? nullptr : node->NextLink;
                continue;
            }
        }
        node = tree.NextNodeRaw(node);
    }
    return result;
}
} // namespace

std::vector<PLazyNode> TBaseLazyTree::CollectSelectedNodes(bool resolve) const
{
    // An empty selection returns at once, with no tree walk.
    if (FSelectionCount == 0)
        return {};
    return CollectFlagged(*this, nsPicked, resolve);
}

std::vector<PLazyNode> TBaseLazyTree::CollectCutCopyNodes(bool resolve) const
{
    return CollectFlagged(*this, nsCutCopyMarked, resolve);
}

// ---- rubber band

void TBaseLazyTree::StartBandSelection(int x, int y, TShiftState shift)
{
    FBandShift = shift;
    // The band is kept in content coordinates by taking off the scroll offsets. Both rectangles
    // start with no size at the press point.
    FBandRect = {x - FOffsetX, y - FOffsetY, x - FOffsetX, y - FOffsetY};
    FPreviousBandRect = FBandRect;
    ShiftTreeStates(tsDrawSelecting, tsDrawSelPending);
}

bool TBaseLazyTree::ComputeDrawSelectionRect(int x, int y)
{
    if (FStates.Contains(tsDrawSelecting))
        FPreviousBandRect = FBandRect;
    // Only the moving corner changes; the start corner stays fixed. The corner is clamped to zero
    // through the larger of the client size and the content range.
    FBandRect.Right = std::clamp(x - FOffsetX, 0, std::max(ClientWidth(), FRangeX));
    FBandRect.Bottom = std::clamp(y - FOffsetY, 0, std::max(ClientHeight(), FRangeY));
    return !(FBandRect == FPreviousBandRect);
}

// Each row's content area is tested against the previous band and the current one. Only rows whose
// overlap differs are touched, so a small drag changes only the rows it sweeps. The coordinates
// passed in are unused.
bool TBaseLazyTree::ApplyBandSelection(int, int)
{
    if (FRoot->NumChildren == 0 || !FStates.Contains(tsDrawSelecting))
        return false;
    const TRect current = NormalizeRect(FBandRect);
    const TRect previous = NormalizeRect(FPreviousBandRect);
    ResetScratchNodeList();
    const bool useColumns = FHeader && FHeader->Columns().Count() > 0;
    TColumnIndex column = useColumns ? FHeader->MainColumn() : NoColumn;
    TAlignment alignment = FAlignment;
    int columnLeft = 0;
    // why: the band lies in content coordinates; limited to the client width, a tree scrolled
    // sideways could never band-select content lying beyond its first screen width.
    int columnRight = std::max(ClientWidth(), FRangeX);
    bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    if (const TLazyTreeColumn* c = useColumns ? FHeader->Columns().ColumnAt(column) : nullptr) {
        alignment = c->Alignment();
        columnLeft = c->AbsoluteLeft();
        columnRight = columnLeft + c->Width();
        rightToLeft = c->BiDiMode() != TBiDiMode::bdLeftToRight;
    }
    // Left-aligned content that starts right of this edge (in the row's unmirrored coordinates)
    // is reached by every band that reaches its start, whatever its width; an empty band reaches
    // nothing and does not count.
    int bandsReachFrom = std::numeric_limits<int>::min();
    // A left-aligned row whose content starts right of every band's left edge is reached whenever
    // a band reaches that start, so its width is not needed and it is not measured. Example: bands
    // starting at x 50 and 80, content at 90, gives no measuring; content at 60 is measured.
    for (const TRect* band : {&current, &previous})
        if (!band->IsEmpty())
            bandsReachFrom =
                std::max(bandsReachFrom, rightToLeft ? columnLeft + columnRight - band->Right : band->Left);
    const int top = std::min(current.Top, previous.Top);
    const int bottom = std::max(current.Bottom, previous.Bottom);
    int rowY = 0;
    PLazyNode node = NodeAtY(top, false, &rowY);
    int y = rowY;
    bool changed = false;
    while (node && y < bottom) {
        if (!node->Has(nsReady))
            PrepareNode(node);
        const int height = GetRowHeight(node);
        // The content starts after the margin, one indent per level (plus one when root lines are
        // shown), the check image, and the normal and state images, with a 2-pixel gap after each.
        int left = columnLeft + FMargin +
                   (DepthOfNode(node) + (HasOption(toShowRoot) ? 1 : 0)) * static_cast<int>(FIndent);
        if (HasCheckControl(node))
            left += CheckImageWidth() + 2;
        int index = -1;
        if (FImages && NodeImage(node, TLTImageKind::ikNormal, column, index))
            left += FImages->Width() + 2;
        if (FStateImages && NodeImage(node, TLTImageKind::ikState, column, index))
            left += FStateImages->Width() + 2;
        int right = columnRight;
        if (HasOption(toSimpleDrawSelection)) {
            left = columnLeft;
        } else {
            // With auto-spanning, the area stretches over following shown columns whose cells are
            // empty.
            if (useColumns && HasOption(toAutoSpanColumns))
                for (TColumnIndex next = FHeader->Columns().NextShownColumn(column);
                     next >= 0 && FireGetCellIsEmpty(node, next); next = FHeader->Columns().NextShownColumn(next))
                    right += FHeader->Columns().ColumnAt(next)->Width();
            const bool leftAligned =
                alignment != TAlignment::taRightJustify && alignment != TAlignment::taCenter;
            // Content without width (a row the tree cannot measure, an empty caption) stays
            // selectable by a band that sweeps over where it begins.
            if (!leftAligned || left <= bandsReachFrom) {
                const int width = NodeContentWidth(node, column, &Canvas());
                switch (alignment) {
                case TAlignment::taRightJustify:
                    left = std::max(left, right - width);
                    break;
                case TAlignment::taCenter: {
                    // Example: left 40, right 140, width 20 gives a start of 80 and an area from
                    // 80 to 100.
                    const int start = left + (right - left - width) / 2;
                    left = std::max(left, start);
                    right = std::min(right, start + width);
                    break;
                }
                default:
                    right = std::min(right, left + width);
                    break;
                }
            }
        }
        // Right-to-left rows grow from the column's right edge: the same area, mirrored.
        if (rightToLeft) {
            const int mirroredLeft = columnLeft + columnRight - right;
            right = columnLeft + columnRight - left;
            left = mirroredLeft;
        }
        const TRect area{left, y, right, y + height};
        const bool inNew = Intersects(area, current);
        const bool inOld = Intersects(area, previous);
        if (inNew != inOld) {
            changed = true;
            // With Ctrl, any row that enters or leaves the band is toggled. Otherwise entering
            // selects and leaving deselects.
            if (FBandShift.Contains(ssCtrl)) {
                if (node->Has(nsPicked))
                    UnselectNodeQuiet(node);
                else
                    AddScratchNode(node);
            } else if (inNew) {
                if (!node->Has(nsPicked))
                    AddScratchNode(node);
            } else {
                UnselectNodeQuiet(node);
            }
        }
        y += height;
        node = NextVisibleAfter(node);
    }
    if (changed) {
        // The pack runs before the add, so marked removals never meet the new entries in the
        // merge.
        PackSelection();
        if (FScratchCount > 0)
            AddNodesToSelection(FScratchNodes.data(), FScratchCount, false);
        ResetScratchNodeList();
        NotifyNodeChange(nullptr);
    }
    return changed;
}

// ---- focus

void TBaseLazyTree::MoveFocusTo(PLazyNode node, bool ask)
{
    // A refused commit of an open edit blocks the focus change. The root is treated as no focus.
    if (FStates.Contains(tsEditing) && !CommitNodeEdit())
        return;
    if (node == FRoot)
        node = nullptr;
    const bool changed = node != FFocusNode && (!ask || FireFocusChanging(FFocusNode, node, FFocusedColumn, FFocusedColumn));
    if (changed) {
        PLazyNode old = FFocusNode;
        // With auto-expand, moving the focus between siblings collapses the old node, which
        // repaints it; otherwise the old node is only repainted.
        if (old && HasOption(toAutoExpand) && node && old->ParentLink == node->ParentLink && old->Has(nsOpen))
            FlipExpanded(old);
        else if (old)
            RepaintNode(old);
        FFocusNode = node;
    }
    // why: also an unchanged node is scrolled into view: a new focused column may lie off screen.
    if (FFocusNode) {
        // A focused column that is no longer valid falls back to column 0 before scrolling.
        if (FHeader && FHeader->Columns().Count() > 0 && !FHeader->Columns().ColumnIndexValid(FFocusedColumn))
            FFocusedColumn = 0;
        if (HasOption(toAutoExpand) && !FFocusNode->Has(nsOpen))
            FlipExpanded(FFocusNode);
        RepaintNode(FFocusNode);
        if (FUpdateDepth == 0) {
            // Centring is skipped while a mouse button is held down, so the row does not jump away
            // from the pointer. Nothing scrolls during a batch.
            const bool buttonDown = QApplication::mouseButtons() != Qt::NoButton;
            MakeNodeVisible(FFocusNode, HasOption(toCenterScrollIntoView) && !buttonDown,
                            !HasOption(toDisableAutoscrollOnFocus));
        }
    }
    if (FSelectionCount == 0)
        ResetSelectionAnchor();
}

void TBaseLazyTree::AssignFocusedNode(PLazyNode node)
{
    const PLazyNode old = FFocusNode;
    MoveFocusTo(node, true);
    // FocusChanged fires only when the focus really moved to the requested node, with the root
    // counting as nil.
    if (old != FFocusNode && FFocusNode == (node == FRoot ? nullptr : node))
        FireFocusChanged(FFocusNode, FFocusedColumn);
}

void TBaseLazyTree::AssignFocusedColumn(TColumnIndex column)
{
    if (column == FFocusedColumn || !FireFocusChanging(FFocusNode, FFocusNode, FFocusedColumn, column))
        return;
    // A column change cancels an open edit rather than committing it.
    CancelNodeEdit();
    FFocusedColumn = column;
    if (FFocusNode) {
        MakeNodeVisible(FFocusNode, false, !HasOption(toDisableAutoscrollOnFocus));
        RepaintNode(FFocusNode);
    }
    if (FHoverDropNode)
        RepaintNode(FHoverDropNode);
    FireFocusChanged(FFocusNode, FFocusedColumn);
}

void TBaseLazyTree::FocusNodeAndColumn(PLazyNode node, TColumnIndex column)
{
    const TColumnIndex oldColumn = FFocusedColumn;
    const PLazyNode oldNode = FFocusNode;
    // The column is set before the move, so the changing event and the scroll into view use the
    // new column. If the move is refused, the old column is restored.
    FFocusedColumn = column;
    MoveFocusTo(node, true);
    if (FFocusNode == node) {
        CancelNodeEdit();
        if (oldNode != FFocusNode || oldColumn != FFocusedColumn)
            FireFocusChanged(FFocusNode, FFocusedColumn);
    } else {
        FFocusedColumn = oldColumn;
    }
}
