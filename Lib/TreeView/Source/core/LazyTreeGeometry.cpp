// Positions and geometry of TBaseLazyTree: the node at a vertical position, hit tests, the
// display rectangle of a node, scrolling a node into view and the widest cell of a column.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/core/LTScrollBarOptions.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace {
// Maps between nodes and pixel positions. NodeAtY and AbsoluteTopOf convert between a vertical
// position and a row, using the cached subtree heights or the position cache when the tsUseCache
// state allows. HitTestAt, NodeDisplayRect and WidestCellInColumn lay out the same sequence of
// parts in the same order, each image followed by 2 pixels: indent, margin, check box, state
// image, normal image, then the label of width NodeContentWidth. Right-to-left hit tests reuse the
// left-to-right walk on a mirrored x. MakeNodeVisible and SetNodeAtTop expand ancestors first and
// then scroll through SetOffsetX and SetOffsetY, relying on the rectangle and top computed here.
bool RightToLeft(TBiDiMode mode)
{
    return mode != TBiDiMode::bdLeftToRight;
}

TAlignment Mirrored(TAlignment alignment)
{
    // Swaps left and right; centred stays centred.
    switch (alignment) {
    case TAlignment::taLeftJustify:
        return TAlignment::taRightJustify;
    case TAlignment::taRightJustify:
        return TAlignment::taLeftJustify;
    default:
        return alignment;
    }
}
} // namespace

// ---- images and checks of a node

TCustomImageList* TBaseLazyTree::NodeImage(PLazyNode node, TLTImageKind kind, TColumnIndex column, int& index)
{
    // The handler may supply its own list; otherwise the tree's list for the image kind is used.
    TCustomImageList* fallback = kind == TLTImageKind::ikState ? FStateImages : FImages;
    bool ghosted = false;
    index = -1;
    TCustomImageList* list = FireGetImageIndex(node, kind, column, ghosted, index);
    if (!list)
        list = fallback;
    // A negative index means no image, whatever list was found.
    return index >= 0 ? list : nullptr;
}

bool TBaseLazyTree::NodeHasImage(PLazyNode node, TLTImageKind kind, TColumnIndex column)
{
    int index = -1;
    return NodeImage(node, kind, column, index) != nullptr;
}

int TBaseLazyTree::CheckImageWidth() const
{
    return FCheckImages ? FCheckImages->Width() : 0;
}

bool TBaseLazyTree::HasCheckControl(PLazyNode node) const
{
    return HasOption(toCheckSupport) && FCheckImages && node->CheckKind != chkNone;
}

int TBaseLazyTree::NodeContentWidth(PLazyNode, TColumnIndex, TCanvas*)
{
    // Content width is 0 here, so every label measures as empty in layout and hit tests.
    return 0;
}

QString TBaseLazyTree::NodeHintText(PLazyNode, TColumnIndex, TLTTooltipLineBreakStyle&)
{
    // Both texts default to the tree's own hint, whatever the node or column.
    return QString::fromStdString(Hint());
}

QString TBaseLazyTree::NodeTooltipText(PLazyNode, TColumnIndex, TLTTooltipLineBreakStyle&)
{
    return QString::fromStdString(Hint());
}

void TBaseLazyTree::CellTextInfo(PLazyNode, TColumnIndex, TFont& font, TRect& r, QString& text)
{
    // The defaults are the tree's font, an empty rectangle and no text.
    font.Assign(FFont);
    r = {};
    text.clear();
}

// ---- vertical positions

PLazyNode TBaseLazyTree::NodeAtY(int y, bool relative, int* rowY)
{
    // Negative positions clamp to 0; relative positions are client coordinates and become content
    // positions by removing the offset: y 30 with FOffsetY -100 gives 130.
    std::int64_t target = std::max(y, 0);
    if (relative)
        target -= FOffsetY;
    PLazyNode node;
    std::int64_t position = 0;
    // The position cache gives a starting node and its top; without it the walk starts at the
    // first visible node at 0.
    if (FStates.Contains(tsUseCache) && !FPositionCache.empty() && target >= 0) {
        std::uint32_t top = 0;
        node = FineEntryForY(static_cast<std::uint32_t>(target), top);
        position = top;
    } else {
        node = FirstVisibleNodeRaw();
    }
    while (node && node != FRoot) {
        // The target lies inside this node's subtree: it is the node's row, or the node has no
        // open children below it, so the node is the hit.
        if (node->Has(nsShown) && target < position + node->SubtreeHeight) {
            const int rowHeight = GetRowHeight(node);
            if (target < position + rowHeight || !node->ChildHead || !node->Has(nsOpen)) {
                if (rowY)
                    *rowY = static_cast<int>(relative ? position + FOffsetY : position);
                return node;
            }
            // Otherwise the walk descends past the node's row into its children.
            position += rowHeight;
            node = node->ChildHead;
            continue;
        }
        // A subtree that ends above the target is skipped whole; hidden nodes take no height.
        if (node->Has(nsShown))
            position += node->SubtreeHeight;
        // After the last sibling the walk climbs to the next sibling of an ancestor; reaching the
        // root means the target lies below all rows.
        while (node != FRoot && !node->NextLink)
            node = node->ParentLink;
        if (node == FRoot)
            return nullptr;
        node = node->NextLink;
    }
    return nullptr;
}

PLazyNode TBaseLazyTree::NodeAtPoint(int, int y, int* rowY)
{
    return NodeAtY(y, true, rowY);
}

// The upper edge of a visible node's row in content coordinates.
int TBaseLazyTree::AbsoluteTopOf(PLazyNode node)
{
    std::int64_t top = 0;
    if (FStates.Contains(tsUseCache) && !FPositionCache.empty()) {
        std::uint32_t entryTop = 0;
        PLazyNode run = CacheEntryForNode(node, entryTop);
        top = entryTop;
        // From the cache entry the rows of the visible nodes are summed until the node is reached.
        while (run && run != node) {
            top += GetRowHeight(run);
            run = NextVisibleAfterRaw(run);
        }
        return static_cast<int>(top);
    }
    // Without a cache: the rows above are the ancestors' rows and the previous shown siblings'
    // whole subtrees at every level.
    for (PLazyNode run = node; run != FRoot; run = run->ParentLink) {
        // Example: a second child of top-level node A (row 20), whose first sibling's subtree is
        // 40 high, with a 60-high top-level sibling before A, gets 40 + 20 + 60 = 120.
        for (PLazyNode sibling = run->PrevLink; sibling; sibling = sibling->PrevLink)
            if (sibling->Has(nsShown))
                top += sibling->SubtreeHeight;
        if (run->ParentLink != FRoot)
            top += GetRowHeight(run->ParentLink);
    }
    return static_cast<int>(top);
}

PLazyNode TBaseLazyTree::NodeAtTop()
{
    return NodeAtY(0, true);
}

void TBaseLazyTree::SetNodeAtTop(PLazyNode node)
{
    if (!node || node == FRoot)
        return;
    // Collapsed ancestors are expanded so the node gets a row; a node that is still hidden leaves
    // the view as it is.
    for (PLazyNode run = node->ParentLink; run != FRoot; run = run->ParentLink)
        if (!run->Has(nsOpen))
            FlipExpanded(run);
    if (!ReachableRow(node))
        return;
    // A negative offset of the node's top puts its row at the client's top edge.
    SetOffsetY(-AbsoluteTopOf(node));
}

// ---- hit tests

void TBaseLazyTree::HitTestAt(int x, int y, bool relative, TLTHitRecord& hit)
{
    hit = {};
    const TLazyTreeColumns* columns = FHeader ? &FHeader->Columns() : nullptr;
    const bool useColumns = columns && columns->Count() > 0;
    // Out-of-bounds parts are checked on the raw position against the client size or the scroll
    // range, whichever is larger; any of them ends the test without a node.
    if (x < 0)
        hit.HitParts.Include(htLeftOfTree);
    else if (x > std::max(ClientWidth(), FRangeX))
        hit.HitParts.Include(htRightOfTree);
    if (y < 0)
        hit.HitParts.Include(htAbove);
    else if (y > std::max(ClientHeight(), FRangeY))
        hit.HitParts.Include(htBelow);
    if (relative) {
        // Fixed columns do not scroll horizontally, so x is shifted only past their width.
        if (!useColumns || x > columns->FixedColumnsWidth())
            x -= FOffsetX;
        y -= FOffsetY;
    }
    if (!hit.HitParts.Empty())
        return;
    hit.HitNode = NodeAtY(y, false);
    if (!hit.HitNode) {
        hit.HitParts.Include(htNowhere);
        return;
    }
    if (!hit.HitNode->Has(nsReady))
        PrepareNode(hit.HitNode);
    int cellWidth;
    TAlignment alignment = FAlignment;
    // Without columns the tree's own reading direction decides, as it does for painting.
    TBiDiMode bidi = OwnBiDiMode();
    if (useColumns) {
        int left = 0;
        int right = 0;
        hit.HitColumn = columns->ColumnAndBoundsAt(x, left, right, false);
        // Empty cells merge into their neighbours: a hit on an empty cell moves left while the
        // current cell is empty, and the right edge spreads over the following empty cells.
        if (hit.HitColumn >= 0 && HasOption(toAutoSpanColumns)) {
            for (TColumnIndex previous = columns->PreviousShownColumn(hit.HitColumn);
                 previous >= 0 && FireGetCellIsEmpty(hit.HitNode, hit.HitColumn);
                 previous = columns->PreviousShownColumn(hit.HitColumn)) {
                hit.HitColumn = previous;
                left -= columns->ColumnAt(previous)->Width();
            }
            for (TColumnIndex next = columns->NextShownColumn(hit.HitColumn);
                 next >= 0 && FireGetCellIsEmpty(hit.HitNode, next); next = columns->NextShownColumn(next))
                right += columns->ColumnAt(next)->Width();
        }
        if (hit.HitColumn == InvalidColumn) {
            hit.HitParts.Include(htNowhere);
            return;
        }
        // From here x and the cell width are measured from the cell's left edge.
        cellWidth = right - left;
        x -= left;
        alignment = columns->ColumnAt(hit.HitColumn)->Alignment();
        bidi = columns->ColumnAt(hit.HitColumn)->BiDiMode();
    } else {
        hit.HitColumn = NoColumn;
        cellWidth = std::max(ClientWidth(), FRangeX);
    }
    hit.HitParts.Include(htOnRow);
    if (RightToLeft(bidi))
        HitTestPartsRightToLeft(hit, x, cellWidth, alignment);
    else
        HitTestPartsLeftToRight(hit, x, cellWidth, alignment);
}

void TBaseLazyTree::HitTestPartsLeftToRight(TLTHitRecord& hit, int x, int cellRight, TAlignment alignment)
{
    PLazyNode node = hit.HitNode;
    const bool mainColumn = hit.HitColumn == NoColumn || hit.HitColumn == Header().MainColumn();
    int offset = 0;
    // Example: depth 2 with toShowRoot and an indent of 18 gives 54; x from 36 to 53 hits the
    // button if the node may have children.
    if (mainColumn)
        offset = (DepthOfNode(node) + (HasOption(toShowRoot) ? 1 : 0)) * static_cast<int>(FIndent);
    if (x < offset) {
        if (HasOption(toShowButtons) && node->Has(nsMayHaveChildren) && x >= offset - static_cast<int>(FIndent))
            hit.HitParts.Include(htOnButton);
        else
            hit.HitParts.Include(htOnIndent);
        return;
    }
    // Other columns in report mode stop at the plain row part.
    if (!mainColumn && HasOption(toReportMode))
        return;
    offset += FMargin;
    if (mainColumn && HasCheckControl(node))
        offset += CheckImageWidth() + 2;
    // The margin and the check box together form the check area; x inside it is on the check box
    // only when the node has one.
    if (x < offset) {
        hit.HitParts.Include(htOnRow);
        if (mainColumn && HasCheckControl(node))
            hit.HitParts.Include(htOnCheckBox);
        return;
    }
    int index = -1;
    if (FStateImages && NodeImage(node, TLTImageKind::ikState, hit.HitColumn, index)) {
        offset += FStateImages->Width() + 2;
        if (x < offset) {
            hit.HitParts.Include(htOnStateImage);
            return;
        }
    }
    if (FImages && NodeImage(node, TLTImageKind::ikNormal, hit.HitColumn, index)) {
        offset += FImages->Width() + 2;
        if (x < offset) {
            hit.HitParts.Include(htOnNormalImage);
            return;
        }
    }
    const int width = NodeContentWidth(node, hit.HitColumn, &Canvas());
    // A label wider than the room left takes all of that room, so alignment no longer matters.
    if (cellRight - offset < width) {
        hit.HitParts.Include(htOnLabel);
        return;
    }
    switch (alignment) {
    case TAlignment::taRightJustify:
        hit.HitParts.Include(x < cellRight - width ? htRowLeft : htOnLabel);
        break;
    case TAlignment::taCenter: {
        // Centred: the space left beside the label is split evenly; 100 pixels of room and a
        // 40-pixel label start it 30 pixels after the offset.
        const int start = offset + (cellRight - offset - width) / 2;
        hit.HitParts.Include(x < start ? htRowLeft : x < start + width ? htOnLabel : htRowRight);
        break;
    }
    default:
        hit.HitParts.Include(x < offset + width ? htOnLabel : htRowRight);
        break;
    }
}

void TBaseLazyTree::HitTestPartsRightToLeft(TLTHitRecord& hit, int x, int cellRight, TAlignment alignment)
{
    // The same parts, measured from the cell's right edge.
    TLTHitRecord mirrored = hit;
    // why: right-to-left text places its alignment mirrored (as the rectangles and painting do);
    // measured from the right edge, that is the alignment itself.
    HitTestPartsLeftToRight(mirrored, cellRight - 1 - x, cellRight, alignment);
    TLTHitParts parts = mirrored.HitParts;
    // Only a lone left or right part swaps side; every other part keeps its name.
    if (parts.Contains(htRowLeft) != parts.Contains(htRowRight)) {
        const bool left = parts.Contains(htRowLeft);
        parts.Exclude(htRowLeft).Exclude(htRowRight);
        parts.Include(left ? htRowRight : htRowLeft);
    }
    hit.HitParts = parts;
}

// ---- rectangles

TRect TBaseLazyTree::NodeDisplayRect(PLazyNode node, TColumnIndex column, bool textOnly, bool unclipped)
{
    LTAssert(node != nullptr, "Node must not be nil.");
    LTAssert(node != FRoot, "Node must not be the hidden root node.");
    const bool useColumns = FHeader && FHeader->Columns().Count() > 0;
    const bool indent = column == NoColumn || (useColumns && column == FHeader->MainColumn());
    // why: the row itself does not depend on the node's content; only its text area does, so
    // repainting a row (also right after a reset) leaves the node as it is.
    if (textOnly && !node->Has(nsReady))
        PrepareNode(node);
    int indentation = 0;
    // Any hidden node or closed parent on the path yields an empty rectangle; ancestors below the
    // root add one indent each in the main column.
    for (PLazyNode run = node; run != FRoot; run = run->ParentLink) {
        if (!run->Has(nsShown) || (run->ParentLink != FRoot && !run->ParentLink->Has(nsOpen)))
            return {};
        if (indent && run != node)
            indentation += static_cast<int>(FIndent);
    }
    const int y = AbsoluteTopOf(node);
    TRect r{0, y, std::max(ClientWidth(), FRangeX), y + GetRowHeight(node)};
    TBiDiMode bidi = OwnBiDiMode();
    TAlignment alignment = FAlignment;
    // Without columns the row spans the whole width and both offsets apply; a column keeps its
    // header edges and only the vertical offset.
    if (column == NoColumn || !useColumns) {
        OffsetRect(r, FOffsetX, FOffsetY);
    } else {
        int left = 0;
        int right = 0;
        FHeader->Columns().ColumnEdges(column, left, right);
        r.Left = left;
        r.Right = right - 1;
        OffsetRect(r, 0, FOffsetY);
        bidi = FHeader->Columns().ColumnAt(column)->BiDiMode();
        alignment = FHeader->Columns().ColumnAt(column)->Alignment();
    }
    if (!textOnly)
        return r;
    int offset = indentation + FMargin;
    // toShowRoot adds the root level's indent, matching the hit test's depth + 1.
    if (indent && HasOption(toShowRoot))
        offset += static_cast<int>(FIndent);
    if (indent && HasCheckControl(node))
        offset += CheckImageWidth() + 2;
    int index = -1;
    if (FStateImages && NodeImage(node, TLTImageKind::ikState, column, index))
        offset += FStateImages->Width() + 2;
    if (FImages && NodeImage(node, TLTImageKind::ikNormal, column, index))
        offset += FImages->Width() + 2;
    const int width = NodeContentWidth(node, column, &Canvas());
    // Right-to-left content starts at the right edge, so the offset trims that edge and the
    // alignment is mirrored.
    if (RightToLeft(bidi)) {
        r.Right -= offset;
        alignment = Mirrored(alignment);
    } else {
        r.Left += offset;
    }
    const bool tooNarrow = r.Width() < width;
    // An unclipped label that does not fit starts at its reading edge and runs past the cell; a
    // clipped one keeps the whole rest of the cell.
    if (unclipped && tooNarrow)
        alignment = RightToLeft(bidi) ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
    if (unclipped || !tooNarrow) {
        switch (alignment) {
        case TAlignment::taRightJustify:
            r.Left = r.Right - width;
            break;
        case TAlignment::taCenter:
            r.Left = (r.Left + r.Right - width) / 2;
            r.Right = r.Left + width;
            break;
        default:
            r.Right = r.Left + width;
            break;
        }
    }
    return r;
}

TRect TBaseLazyTree::ShellExtentRect() const
{
    return {0, 0, std::max(ClientWidth(), FRangeX), std::max(ClientHeight(), FRangeY)};
}

bool TBaseLazyTree::MakeNodeVisible(PLazyNode node, bool center, bool horizontally)
{
    if (!node || node == FRoot)
        return false;
    for (PLazyNode run = node->ParentLink; run != FRoot; run = run->ParentLink)
        if (!run->Has(nsOpen))
            FlipExpanded(run);
    const bool useColumns = FHeader && FHeader->Columns().Count() > 0;
    // Grid extensions scroll to the whole cell; otherwise only the text area is used.
    TRect r = NodeDisplayRect(node, useColumns ? FFocusedColumn : NoColumn, !HasOption(toGridExtensions));
    // why: a node that has no row on screen (hidden, or under a hidden parent) has nothing to
    // show; scrolling by its empty rectangle would move the view for nothing.
    if (r.IsEmpty() && r.Bottom == 0 && r.Top == 0)
        return false;
    bool scrolled = false;
    const int clientHeight = ClientHeight();
    const int clientWidth = ClientWidth();
    if (r.Top < 0) {
        // A row above the view is brought to the top edge, or to the middle when centring.
        SetOffsetY(FOffsetY - r.Top + (center ? clientHeight / 2 : 0));
        scrolled = true;
    } else if (r.Bottom > clientHeight || center) {
        const TScrollStyle bars = FScrollBarOptions->ScrollBars();
        const bool horizontalShown =
            (bars == TScrollStyle::ssHorizontal || bars == TScrollStyle::ssBoth) &&
            (FScrollBarOptions->AlwaysVisible() || FRangeX > clientWidth);
        // A row below the view is aligned to the bottom edge, or its bottom to the middle when
        // centring.
        SetOffsetY(FOffsetY - r.Bottom + (center ? clientHeight / 2 : clientHeight));
        // Without columns, a horizontal range wider than the client that shows no horizontal bar
        // shifts the view by one more scroll bar extent.
        if (!useColumns && !horizontalShown && FRangeX > clientWidth)
            SetOffsetY(FOffsetY - QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        scrolled = true;
    }
    if (horizontally) {
        const int fixedWidth = useColumns ? FHeader->Columns().FixedColumnsWidth() : 0;
        // Without fixed columns the rectangle is centred horizontally once it leaves the view;
        // with them its left edge is aligned to the fixed area when more than 1 pixel off.
        if (fixedWidth == 0) {
            if (r.Left < 0 || r.Right > clientWidth) {
                SetOffsetX(FOffsetX + clientWidth / 2 - (r.Left + r.Right) / 2);
                scrolled = true;
            }
        } else if (std::abs(r.Left - fixedWidth) > 1) {
            SetOffsetX(FOffsetX + fixedWidth - r.Left);
            scrolled = true;
        }
    }
    return scrolled;
}

int TBaseLazyTree::WidestCellInColumn(TColumnIndex column)
{
    const int imageWidth = FImages ? FImages->Width() + 2 : 0;
    const int stateWidth = FStateImages ? FStateImages->Width() + 2 : 0;
    const int checkWidth = FCheckImages ? FCheckImages->Width() + 2 : 0;
    PLazyNode node = FirstVisibleNode();
    const bool mainColumn = column == NoColumn || (FHeader && column == FHeader->MainColumn());
    int offset = 0;
    // The indent starts from the first visible node's depth and then follows each step down or up:
    // moving from depth 3 to depth 1 takes two indents off.
    if (node && mainColumn)
        offset = (DepthOfNode(node) + (HasOption(toShowRoot) ? 1 : 0)) * static_cast<int>(FIndent);
    offset += FMargin;
    int widest = 0;
    while (node) {
        int width = offset;
        // The check width counts only in the main column and only for nodes with a check box.
        if (mainColumn && HasOption(toCheckSupport) && FCheckImages && node->CheckKind != chkNone)
            width += checkWidth;
        int index = -1;
        if (NodeImage(node, TLTImageKind::ikNormal, column, index))
            width += imageWidth;
        if (NodeImage(node, TLTImageKind::ikState, column, index))
            width += stateWidth;
        width += NodeContentWidth(node, column, &Canvas());
        widest = std::max(widest, width);
        PLazyNode next = NextVisibleAfter(node);
        if (next && mainColumn)
            offset += LevelDistance(node, next) * static_cast<int>(FIndent);
        node = next;
    }
    // A vertical grid line takes one more pixel.
    return HasOption(toShowVertGridLines) ? widest + 1 : widest;
}

TBiDiMode TBaseLazyTree::OwnBiDiMode() const
{
    // The tree's own direction follows its Qt layout direction.
    return layoutDirection() == Qt::RightToLeft ? TBiDiMode::bdRightToLeft : TBiDiMode::bdLeftToRight;
}
