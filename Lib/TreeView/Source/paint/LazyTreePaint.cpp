// The tree painter of TBaseLazyTree: PaintTree walks the rows of a part of the tree surface from
// the row at its upper edge down and draws each row's layers (background, cells with selection,
// lines, button, check and node images and content, drop mark, rubber band), then the area below
// the last row. The control paints itself through it, and so does the drag image.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTColors.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/paint/LTBlend.h"
#include "TreeView/Source/paint/LTDragImage.h"

#include "Platform/graphics/Canvas.h"
#include "Platform/graphics/ImgList.h"
#include "Platform/graphics/PainterState.h"

#include <QPainter>
#include <QRegion>
#include <cmath>

namespace {

// Swaps left and right justification; centred text is unchanged.
TAlignment Mirrored(TAlignment alignment)
{
    return alignment == taLeftJustify ? taRightJustify : alignment == taRightJustify ? taLeftJustify : alignment;
}

// Leaves tsPainting however the pass ends.
class TPaintingScope {
public:
    // The destructor runs on every exit from the pass, including an exception.
    explicit TPaintingScope(TBaseLazyTree& tree) : FTree(tree) { FTree.ShiftTreeStates(tsPainting, {}); }
    ~TPaintingScope() { FTree.ShiftTreeStates({}, tsPainting); }

private:
    TBaseLazyTree& FTree;
};

} // namespace

// Coordinates are the viewport's; nothing is invalidated without a window or inside an update, and
// a null rectangle invalidates the whole viewport.
void TBaseLazyTree::InvalidateClient(const TRect* r)
{
    if (!WindowExists() || FUpdateDepth > 0)
        return;
    if (r)
        viewport()->update(r->ToQt());
    else
        viewport()->update();
}

void TBaseLazyTree::RepaintNode(PLazyNode node)
{
    // The root has no row of its own; the rectangle is the node's whole row, across all columns.
    if (!node || node == FRoot || !WindowExists() || FUpdateDepth > 0)
        return;
    const TRect r = NodeDisplayRect(node, NoColumn, false);
    if (!r.IsEmpty())
        InvalidateClient(&r);
}

void TBaseLazyTree::RepaintColumn(TColumnIndex column)
{
    // An invalid column does nothing; a valid one is invalidated from its left to its right edge
    // over the full client height.
    if (!FHeader || !FHeader->Columns().ColumnIndexValid(column))
        return;
    int left = 0;
    int right = 0;
    FHeader->Columns().ColumnEdges(column, left, right);
    const TRect r{left, 0, right, ClientHeight()};
    InvalidateClient(&r);
}

// A null node or the root invalidates everything; a node that is not ready and shown, or not
// reachable, invalidates nothing.
void TBaseLazyTree::RepaintToBottom(PLazyNode node)
{
    if (!WindowExists() || FUpdateDepth > 0)
        return;
    if (!node || node == FRoot) {
        InvalidateClient();
        return;
    }
    if (!node->HasAll(nsReady | nsShown) || !ReachableRow(node))
        return;
    // The offset makes the top client-relative: absolute top 400 with FOffsetY -300 gives 100, so
    // rows from 100 to the client bottom are invalidated. A top above the client is clamped to 0,
    // and one below it invalidates nothing.
    const int top = AbsoluteTopOf(node) + FOffsetY;
    if (top < ClientHeight()) {
        const TRect r{0, std::max(top, 0), ClientWidth(), ClientHeight()};
        InvalidateClient(&r);
    }
}

void TBaseLazyTree::SetDropTarget(PLazyNode node, TDropMode mode)
{
    if (node == FHoverDropNode && mode == FLastDropMode)
        return;
    // The old target is repainted before the new one, so the drop mark leaves its old row.
    if (FHoverDropNode && FHoverDropNode != node)
        RepaintNode(FHoverDropNode);
    FHoverDropNode = node;
    FLastDropMode = mode;
    RepaintNode(node);
}

// Paints at once, and unlike RepaintNode also inside an update.
void TBaseLazyTree::RedrawNodeNow(PLazyNode node)
{
    if (!node || node == FRoot || !WindowExists())
        return;
    const TRect r = NodeDisplayRect(node, NoColumn, false);
    if (!r.IsEmpty())
        viewport()->repaint(r.ToQt());
}

void TBaseLazyTree::EnsurePaintResources()
{
    // The buttons and the line pattern follow the colours, the font colour, the styles and the
    // theme state; they are rebuilt when any of these changed since they were made.
    const std::array<std::int64_t, 8> key{Color(),
                                          FColors->TreeLineColor(),
                                          FFont.Color(),
                                          static_cast<std::int64_t>(FButtonStyle),
                                          static_cast<std::int64_t>(FButtonFillMode),
                                          static_cast<std::int64_t>(FLineStyle),
                                          FStates.Contains(tsUseThemes),
                                          static_cast<std::int64_t>(palette().cacheKey())};
    // The resources are also built when the plus button does not exist yet, even if the key
    // matches.
    if (key == FPaintResourceKey && !FPlusButton.isNull())
        return;
    FPaintResourceKey = key;
    BuildButtonAndLineImages(true, true);
}

void TBaseLazyTree::Paint()
{
    QPainter* painter = Canvas().Handle();
    if (!painter)
        return;
    FPaintedOnce = true;
    const QRect clip = painter->clipBoundingRect().toAlignedRect();
    // Without a clip the whole client area is painted.
    const TRect painted = clip.isEmpty() ? ClientRect() : TRect::FromQt(clip);
    PaintControl(*painter, painted);
    // why: the rows change only after an animation; the strip a step uncovers shows the
    // background, not the rows as they still are.
    if (!FBackgroundStrip.IsEmpty())
        FillBackgroundStrip(*painter, FBackgroundStrip, FBackgroundStripByColumns);
    // why: a drag image shows a copy of what lies under it; what was painted there renews it.
    for (TLTDragImage* image : {FDragImage.get(), FHeader ? &FHeader->DragImage() : nullptr})
        if (image && image->ImageShown())
            image->RepaintBackdrop(*this, painted, {}, false, true);
}

void TBaseLazyTree::DrawBevelBorder(QPainter& painter)
{
    // With no bevel ring there is no border to paint.
    const QMargins ring = BevelRing();
    if (ring.isNull())
        return;
    const TPoint insets = BorderInsets();
    // The widget rectangle grows outward by the border insets before the bevels are drawn.
    QRect r = rect().adjusted(-insets.X, -insets.Y, insets.X, insets.Y);
    Bevels().Paint(painter, r);
    // Inside the bevels, the border width all round in the border colour.
    const int w = FBorderWidth;
    if (w > 0) {
        const QColor border = ToQColor(FColors->BorderColor());
        painter.fillRect(QRect(r.left(), r.top(), r.width(), w), border);
        painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), border);
        painter.fillRect(QRect(r.left(), r.top(), w, r.height()), border);
        painter.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), border);
    }
}

void TBaseLazyTree::PaintControl(QPainter& painter, const TRect& updateRect)
{
    if (updateRect.IsEmpty())
        return;
    const int fixedWidth = FHeader && FHeader->Columns().Count() > 0 ? FHeader->Columns().FixedColumnsWidth() : 0;
    // Example: fixedWidth 80, update {0, 0, 200, 50}, FOffsetX -30, FOffsetY -100. The strip {0,
    // 0, 80, 50} paints content {0, 100, 80, 150}, and the rest {80, 0, 200, 50} paints content
    // {110, 100, 230, 150}.
    if (fixedWidth > 0 && updateRect.Left < fixedWidth) {
        // The fixed strip does not scroll horizontally.
        TRect strip = updateRect;
        strip.Right = std::min(strip.Right, fixedWidth);
        TRect window = strip;
        OffsetRect(window, 0, -FOffsetY);
        PaintTree(painter, window, strip.TopLeft(), ControlPaintFlags);
        TRect rest = updateRect;
        rest.Left = fixedWidth;
        // An update within the fixed strip leaves the rest empty.
        if (rest.IsEmpty())
            return;
        window = rest;
        OffsetRect(window, -FOffsetX, -FOffsetY);
        PaintTree(painter, window, rest.TopLeft(), ControlPaintFlags);
        return;
    }
    TRect window = updateRect;
    OffsetRect(window, -FOffsetX, -FOffsetY);
    PaintTree(painter, window, updateRect.TopLeft(), ControlPaintFlags);
}

void TBaseLazyTree::PaintTree(QPainter& target, const TRect& window, TPoint targetPoint, TTreePaintFlags flags)
{
    const TPaintingScope painting(*this);
    EnsurePaintResources();
    TCanvas canvas(&target);
    canvas.Font().Assign(FFont);
    // Handlers see the canvas before any row is drawn.
    FireBeforePaint(canvas);

    const bool drawBand = MouseSelecting();
    TRect band = NormalizeRect(FBandRect);
    const bool bandShown = drawBand && !band.IsEmpty();
    // Rows span the wider of the client area and the content, so scrolled content is covered.
    const int rowWidth = std::max(ClientWidth(), FRangeX);
    const bool useBackground = HasOption(toShowBackground) && flags.Contains(tpBackground) && !FBackground.isNull();
    const bool showImages = FImages != nullptr;
    const bool showStateImages = FStateImages != nullptr;
    const bool showCheckImages = FCheckImages != nullptr && HasOption(toCheckSupport);
    TLazyTreeColumns* columns = FHeader && FHeader->Columns().Count() > 0 ? &FHeader->Columns() : nullptr;
    const TColumnIndex mainColumn = columns ? FHeader->MainColumn() : NoColumn;
    const bool focused = hasFocus();
    // Selection is hidden always with toAlwaysHideSelection, and with toHideSelection while the
    // tree has no focus.
    if (HasOption(toAlwaysHideSelection) || (!focused && HasOption(toHideSelection)))
        flags.Exclude(tpSelection);
    if (HasOption(toHideFocusRect))
        flags.Exclude(tpFocusRect);
    const int indent = static_cast<int>(FIndent);

    int rowY = 0;
    // rowY receives the top of the row at window.Top in content coordinates, and the band moves
    // into that row's coordinates.
    PLazyNode node = NodeAtY(window.Top, false, &rowY);
    OffsetRect(band, 0, -rowY);
    const int maximumRight = targetPoint.X + window.Width();
    const int maximumBottom = targetPoint.Y + window.Height();
    // A window starting at 105 with its first row at 100 puts the row 5 pixels above targetPoint,
    // partly clipped.
    TRect targetRect{targetPoint.X, targetPoint.Y + rowY - window.Top, maximumRight, targetPoint.Y + rowY - window.Top};
    TColumnIndex firstColumn = InvalidColumn;

    TLineImage lineImage;
    int selectLevel = 0;
    int indentSize = 0;
    int buttonX = 0;
    if (node) {
        selectLevel = BuildLineImage(node, lineImage);
        indentSize = static_cast<int>(lineImage.size());
        // Halves round to even, as the button's place always has.
        buttonX = indentSize * indent + static_cast<int>(std::nearbyint((indent - FPlusButton.width()) / 2.0)) - indent;
    }

    TTreeCellPaintRecord record;
    record.Canvas = &canvas;
    while (node) {
        if (!node->Has(nsReady))
            PrepareNode(node);
        // The level counts picked nodes on the current path and drops as the walk leaves them, so
        // tpSelectedOnly paints picked rows and everything below them.
        if (node->Has(nsPicked))
            ++selectLevel;
        const int rowHeight = GetRowHeight(node);
        const int rowTop = rowY;
        rowY += rowHeight;
        targetRect.Bottom = targetRect.Top + rowHeight;

        if (selectLevel > 0 || !flags.Contains(tpSelectedOnly)) {
            const TPainterStateGuard rowState(target);
            // The painter's origin becomes the row's upper left in content x, and the clip is cut
            // to the window's width and the row.
            target.translate(targetRect.Left - window.Left, targetRect.Top);
            target.setClipRect(QRect(window.Left, 0, window.Width(), rowHeight), Qt::IntersectClip);
            // Patterns line up across rows: they follow the content position.
            target.setBrushOrigin(0, -rowTop);
            FPaintRowTop = rowTop;
            const TRect r{0, 0, rowWidth, rowHeight};
            record.Node = node;
            record.PaintFlags = flags;
            RowAlignOffsets(showImages, showStateImages, node, record.ImageAnchor, record.ButtonAnchor);
            // A handler that returns true paints the row itself, so the default cells, lines and
            // drop mark are skipped.
            if (!FireBeforeItemPaint(canvas, node, r)) {
                record.Column = NoColumn;
                EraseRowBackground(record, useBackground, false, {window.Left, 0, window.Right, rowHeight});
                TRect cell = r;
                TColumnIndex column = NoColumn;
                // The first cell is the first visible column, in position order, whose right edge
                // lies past the window's left.
                if (columns) {
                    column = InvalidColumn;
                    for (TColumnIndex index : columns->PositionToIndex()) {
                        const TLazyTreeColumn* c = columns->ColumnAt(index);
                        if (c && c->Options().Contains(coVisible) && c->AbsoluteLeft() + c->Width() > window.Left) {
                            column = index;
                            break;
                        }
                    }
                    if (const TLazyTreeColumn* c = columns->ColumnAt(column))
                        c->AbsoluteEdges(cell.Left, cell.Right);
                }
                // Without columns the loop runs once for the whole row.
                while (column != InvalidColumn || !columns) {
                    if (cell.Left >= window.Right)
                        break;
                    TBiDiMode bidi = TBiDiMode::bdLeftToRight;
                    TAlignment alignment = FAlignment;
                    TLTColumnOptions columnOptions = DefaultColumnOptions;
                    if (columns) {
                        const TLazyTreeColumn* c = columns->ColumnAt(column);
                        if (firstColumn == InvalidColumn)
                            firstColumn = column;
                        bidi = c->BiDiMode();
                        alignment = c->Alignment();
                        columnOptions = c->Options();
                    } else if (layoutDirection() == Qt::RightToLeft) {
                        bidi = TBiDiMode::bdRightToLeft;
                    }
                    TTreePaintFlags cellFlags = flags;
                    // The edited cell shows no selection, and column colours are dropped without
                    // columns, under a full-row selection, or for a column using its parent's
                    // colour.
                    if (FStates.Contains(tsEditing) && node == FFocusNode &&
                        (column == FEditColumn || !columns))
                        cellFlags.Exclude(tpSelection);
                    if (!columns ||
                        (node->Has(nsPicked) && HasOption(toFullRowSelect) && cellFlags.Contains(tpSelection)) ||
                        columnOptions.Contains(coParentColor))
                        cellFlags.Exclude(tpColumnColors);
                    const bool isMain = column == mainColumn;
                    if (bidi != TBiDiMode::bdLeftToRight)
                        alignment = Mirrored(alignment);
                    TColumnIndex next = InvalidColumn;
                    const bool painted =
                        columnOptions.Contains(coVisible) && (!flags.Contains(tpMainColumnOnly) || isMain);
                    record.Column = column;
                    record.Position = columns ? columns->ColumnAt(column)->Position() : 0;
                    record.CellRect = cell;
                    record.BidiMode = bidi;
                    record.Alignment = alignment;
                    record.PaintFlags = cellFlags;
                    // A cell that is not painted only finds the next column; FitPaintCell sets the
                    // next one for painted cells and may change the cell rectangle.
                    if (!painted) {
                        next = columns ? columns->NextShownColumn(column) : InvalidColumn;
                    } else {
                        FitPaintCell(record, next);
                        cell = record.CellRect;
                    }
                    // Cells ending left of the window are skipped, but the walk goes on to the
                    // next one.
                    if (painted && cell.Right > window.Left) {
                        const bool rtl = bidi != TBiDiMode::bdLeftToRight;
                        record.NodeWidth = NodeContentWidth(node, column, &canvas);
                        record.ContentRect = cell;
                        // The margin is taken on the reading side: the right for right-to-left
                        // text, else the left.
                        if (rtl)
                            record.ContentRect.Right -= FMargin;
                        else
                            record.ContentRect.Left += FMargin;
                        for (TLTImageSlot& slot : record.ImageSlots)
                            slot = {};
                        if (isMain && showCheckImages) {
                            TLTImageSlot& check = record.ImageSlots[iiCheck];
                            check.Index = CheckImageIndexFor(node);
                            if (check.Index >= 0) {
                                check.Images = FCheckImages;
                                PlaceImage(FCheckImages, rtl, record.ImageAnchor, record.ContentRect, check);
                            }
                        }
                        if (showStateImages) {
                            ResolveImageIndex(record, TLTImageKind::ikState, iiState, FStateImages);
                            TLTImageSlot& slot = record.ImageSlots[iiState];
                            if (slot.Index >= 0)
                                PlaceImage(slot.Images, rtl, record.ImageAnchor, record.ContentRect, slot);
                        }
                        if (showImages) {
                            ResolveImageIndex(record, node->Has(nsPicked) ? TLTImageKind::ikSelected : TLTImageKind::ikNormal,
                                              iiNormal, FImages);
                            TLTImageSlot& slot = record.ImageSlots[iiNormal];
                            if (slot.Index >= 0)
                                PlaceImage(slot.Images, rtl, record.ImageAnchor, record.ContentRect, slot);
                        }
                        // Only the main column is indented.
                        if (isMain)
                            ShiftForIndent(record, indentSize);
                        const TPainterStateGuard cellState(target);
                        if (columns)
                            target.setClipRect(cell.ToQt(), Qt::IntersectClip);
                        // In band mode the main column's horizontal grid line starts after the
                        // indentation, or ends before it for right-to-left text. The line takes
                        // the cell's lowest pixel away from the content.
                        if (cellFlags.Contains(tpGridLines) && HasOption(toShowHorzGridLines)) {
                            canvas.Font().SetColor(FColors->GridLineColor());
                            int left = cell.Left;
                            int right = cell.Right;
                            if (isMain && FLineMode == TLTLineMode::lmBands) {
                                if (rtl)
                                    right = cell.Right - indent * indentSize - 1;
                                else
                                    left = cell.Left + indent * indentSize, right = cell.Right - 1;
                            }
                            DotLineAcross(record, left, right, cell.Bottom - 1);
                            --record.CellRect.Bottom;
                            --record.ContentRect.Bottom;
                        }
                        const bool lastPosition = columns && columns->NextShownColumn(column) < 0;
                        // The last column gets no vertical grid line while the header
                        // auto-resizes; an empty right-to-left cell only gives up its edge pixel.
                        if (columns && cellFlags.Contains(tpGridLines) && HasOption(toShowVertGridLines) &&
                            !(FHeader->Options().Contains(hoAutoResize) && lastPosition)) {
                            if (rtl && FireGetCellIsEmpty(node, column)) {
                                --record.CellRect.Right;
                                --record.ContentRect.Right;
                            } else {
                                canvas.Font().SetColor(FColors->GridLineColor());
                                DotLineDown(record, record.CellRect.Top, record.CellRect.Bottom, record.CellRect.Right - 1);
                                --record.CellRect.Right;
                                --record.ContentRect.Right;
                            }
                        }
                        // Grid lines changed the font colour, so it is restored before selection
                        // and content.
                        canvas.Font().Assign(FFont);
                        PaintCellSelection(record, window.Left, window.Width());
                        if (isMain) {
                            if (HasOption(toShowTreeLines))
                                DrawConnectorLines(record, record.ImageAnchor, indentSize, lineImage);
                            if (HasOption(toShowButtons) && node->Has(nsMayHaveChildren) &&
                                !(HasOption(toAutoHideButtons) && node->Has(nsKidsAllHidden)))
                                DrawExpandButton(target, node, record.CellRect, buttonX, record.ButtonAnchor, rtl);
                            if (record.ImageSlots[iiCheck].Index >= 0)
                                DrawCheckImage(record);
                        }
                        if (record.ImageSlots[iiState].Index >= 0)
                            DrawNodeImage(record, iiState, false);
                        if (record.ImageSlots[iiNormal].Index >= 0)
                            DrawNodeImage(record, iiNormal, true);
                        const bool edited = FStates.Contains(tsEditing) && node == FFocusNode &&
                                            (column == FEditColumn || !columns);
                        // The edited cell's text is not drawn.
                        if (!edited) {
                            canvas.Font().Assign(FFont);
                            DrawNodeContent(record);
                        }
                        FireAfterCellPaint(canvas, node, column, record.CellRect);
                    }
                    if (!columns)
                        break;
                    if (cell.Left >= window.Right || next == InvalidColumn)
                        break;
                    column = next;
                    // The next cell takes the column's edges and the full row height again.
                    if (const TLazyTreeColumn* c = columns->ColumnAt(column); c && c->Options().Contains(coVisible)) {
                        c->AbsoluteEdges(cell.Left, cell.Right);
                        cell.Top = 0;
                        cell.Bottom = rowHeight;
                    }
                }
                FireAfterItemPaint(canvas, node, r);
                if (node == FHoverDropNode && HasOption(toShowDropmark) && flags.Contains(tpDropMark))
                    DrawDropMark(target, node, r);
            }
            // The rubber band is drawn even when a handler painted the row.
            if (bandShown)
                DrawRubberBand(target, 0, band, {window.Left, 0, window.Right, rowHeight});
        }

        targetRect.Top += rowHeight;
        // The walk stops once the next row would start below the painted area.
        if (targetRect.Top >= maximumBottom)
            break;
        // The band moves into the next row's coordinates.
        OffsetRect(band, 0, -rowHeight);

        PLazyNode next = NextVisibleAfter(node);
        if (!next)
            break;
        // Going down to a child turns the parent's step into a through line if a shown sibling
        // follows, or blank otherwise. The line image grows by 8 when needed, and the button moves
        // one indent right.
        if (next->ParentLink == node) {
            if (indentSize > 0)
                lineImage[static_cast<size_t>(indentSize - 1)] = ShownSiblingFollows(node) ? lkThrough : lkNone;
            ++indentSize;
            if (static_cast<int>(lineImage.size()) < indentSize)
                lineImage.resize(lineImage.size() + 8, lkNone);
            buttonX += indent;
        } else {
            // Otherwise the walk climbs from the node until its parent is next's parent; each
            // level climbed removes one indent, and each picked node left lowers the selection
            // level.
            if (node->Has(nsPicked))
                --selectLevel;
            PLazyNode run = node;
            while (run->ParentLink != next->ParentLink && run->ParentLink != FRoot) {
                run = run->ParentLink;
                --indentSize;
                buttonX -= indent;
                if (run->Has(nsPicked))
                    --selectLevel;
            }
        }
        // The next row's own step shows a junction when a shown sibling follows it, or an end
        // otherwise.
        if (indentSize > 0 && HasOption(toShowTreeLines))
            lineImage[static_cast<size_t>(indentSize - 1)] = ShownSiblingFollows(next) ? lkThroughRight : lkEnd;
        node = next;
    }

    // The area below the last row gets the same background as the rows: an image, column colours
    // or the tree colour, unless a handler paints it.
    if (targetRect.Top < maximumBottom) {
        const int baseOffset = targetPoint.X;
        const TPoint areaTarget{targetRect.Left, targetRect.Top};
        const TRect area{0, 0, maximumRight - targetPoint.X, maximumBottom - areaTarget.Y};
        const TPainterStateGuard areaState(target);
        target.translate(areaTarget.X, areaTarget.Y);
        target.setClipRect(area.ToQt(), Qt::IntersectClip);
        if (!FirePaintBackground(canvas, area)) {
            const int areaTop = rowY;
            if (useBackground) {
                // The background image's origin is the area's content position, so it lines up
                // with the rows above.
                const TPoint origin{window.Left, areaTop};
                if (HasOption(toStaticBackground))
                    PaintFixedBackground(target, origin, area);
                else
                    PaintTiledBackground(target, origin, area);
            } else if (columns) {
                // Column strips in tree x coordinates, shifted into the area.
                const TPainterStateGuard strips(target);
                target.translate(-window.Left, 0);
                const TRect treeArea{window.Left, 0, window.Left + area.Width(), area.Height()};
                const bool gridLines = flags.Contains(tpGridLines) && HasOption(toFullVertGridLines) &&
                                       HasOption(toShowVertGridLines);
                // Strips start at the first painted column, or, when no row was painted, at the
                // first visible column past the window's left.
                TColumnIndex column = firstColumn;
                if (column == InvalidColumn)
                    for (TColumnIndex index : columns->PositionToIndex()) {
                        const TLazyTreeColumn* c = columns->ColumnAt(index);
                        if (c && c->Options().Contains(coVisible) && c->AbsoluteLeft() + c->Width() > treeArea.Left) {
                            column = index;
                            break;
                        }
                    }
                int right = treeArea.Left;
                TTreeCellPaintRecord stripRecord;
                stripRecord.Canvas = &canvas;
                while (column >= 0) {
                    const TLazyTreeColumn* c = columns->ColumnAt(column);
                    TRect strip{c->AbsoluteLeft(), 0, c->AbsoluteLeft() + c->Width(), treeArea.Bottom};
                    if (strip.Left >= treeArea.Right)
                        break;
                    const bool last = columns->NextShownColumn(column) < 0;
                    if (gridLines && !(last && FHeader->Options().Contains(hoAutoResize))) {
                        canvas.Font().SetColor(FColors->GridLineColor());
                        DotLineDown(stripRecord, 0, strip.Bottom, strip.Right - 1);
                        --strip.Right;
                    }
                    const TColor color = c->Options().Contains(coParentColor) ? Color() : c->Color();
                    target.fillRect(strip.ToQt(), ToQColor(color));
                    right = c->AbsoluteLeft() + c->Width();
                    column = columns->NextShownColumn(column);
                }
                if (gridLines && !FHeader->Options().Contains(hoAutoResize))
                    ++right;
                // Whatever lies right of the last column gets the tree colour.
                if (right < treeArea.Right)
                    target.fillRect(QRect(right, 0, treeArea.Right - right, treeArea.Height()), ToQColor(Color()));
            } else {
                target.fillRect(area.ToQt(), ToQColor(Color()));
            }
        }
        if (bandShown) {
            TRect areaBand = NormalizeRect(FBandRect);
            // The band moves from content coordinates into the area's: x by -window.Left, and y by
            // -rowY, the area's top.
            OffsetRect(areaBand, baseOffset - targetPoint.X - window.Left, -(rowY));
            DrawRubberBand(target, 0, areaBand, area);
        }
    }
    // Handlers see the canvas after the rows and the area below them are drawn.
    FireAfterPaint(canvas);
}
