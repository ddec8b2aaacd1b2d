/*
 * Holds the header's columns and their collection. TLazyTreeColumns owns the columns in FItems in
 * index order, and FPositionToIndex maps each display position to a column index.
 * UpdateColumnPositions walks that map to give every column its position and its left edge, FLeft,
 * which sums the widths of the visible columns before it. Column setters report to ItemChanged,
 * which brings the map in step with the count. During loading it defers fixing the positions;
 * otherwise it recomputes them, refits the auto-size column and repaints. Columns are stored as
 * 32-bit fields, each record in index order, then the position map.
 */
#include "TreeView/Source/header/LTColumn.h"

#include "TreeView/Source/core/LazyTree.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/stream/LTStreamIO.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/Streams.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>

namespace {
// Smallest column record of the column block: two lengths and ten fields.
constexpr std::int64_t MinColumnRecordBytes = 12 * 4;

// A stored value outside 0..last maps to the fallback, so damaged input never yields an enumerator
// that is out of range.
template <class E>
E EnumOr(std::int32_t value, E last, E fallback)
{
    return value >= 0 && value <= static_cast<std::int32_t>(last) ? static_cast<E>(value) : fallback;
}

// Version 3 and later are kept as they are, and version 2 loses bits 8 to 15. Older layouts keep
// bits 0 to 3, move bits 4 to 6 up by one, drop bits 7 to 14, and move bit 15 and above up by one.
// For example, 0x10 becomes 0x20.
std::uint32_t ConvertColumnOptions(std::uint32_t bits, int version)
{
    if (version >= 3)
        return bits;
    if (version == 2)
        return bits & ~0xFF00u;
    return (bits & 0x0Fu) | ((bits & 0x70u) << 1) | ((bits >> 15) << 16);
}
} // namespace

// ---- TLazyTreeColumn

TLazyTreeColumn::TLazyTreeColumn(TLazyTreeColumns& owner) : FOwner(owner) {}

TLazyTreeColumn::~TLazyTreeColumn() = default;

// Linear search of the owner; -1 when the column is not in it.
int TLazyTreeColumn::Index() const
{
    for (int i = 0; i < FOwner.Count(); ++i)
        if (FOwner.ColumnAt(i) == this)
            return i;
    return -1;
}

TBaseLazyTree* TLazyTreeColumn::Tree() const
{
    return &FOwner.Header().Tree();
}

bool TLazyTreeColumn::TreeLoading() const
{
    return Tree()->Loading() || FOwner.Header().States().Contains(hsLoading);
}

void TLazyTreeColumn::Changed()
{
    FOwner.ItemChanged(this);
}

void TLazyTreeColumn::SetAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    Changed();
    Tree()->InvalidateClient();
}

void TLazyTreeColumn::SetBiDiMode(TBiDiMode value)
{
    if (value == FBiDiMode)
        return;
    FBiDiMode = value;
    FOptions.Exclude(coParentBidiMode);
    Changed();
    Tree()->InvalidateClient();
}

void TLazyTreeColumn::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    FOptions.Exclude(coParentColor);
    Changed();
    Tree()->InvalidateClient();
}

void TLazyTreeColumn::SetHint(const QString& value)
{
    FHint = value;
}

void TLazyTreeColumn::SetImageIndex(int value)
{
    if (value == FImageIndex)
        return;
    FImageIndex = value;
    Changed();
}

void TLazyTreeColumn::SetLayout(TLTHeaderColumnLayout value)
{
    if (value == FLayout)
        return;
    FLayout = value;
    Changed();
}

void TLazyTreeColumn::SetMargin(int value)
{
    // A negative margin becomes 4.
    if (value < 0)
        value = 4;
    if (value == FMargin)
        return;
    FMargin = value;
    Changed();
}

void TLazyTreeColumn::SetMaxWidth(int value)
{
    // The maximum never drops below the minimum. Re-applying the width through SetWidth pulls it
    // into the new limits.
    value = std::max(value, FMinWidth);
    if (value == FMaxWidth)
        return;
    FMaxWidth = value;
    SetWidth(FWidth);
}

void TLazyTreeColumn::SetMinWidth(int value)
{
    // The minimum stays within 0 and the maximum.
    value = std::min(std::max(value, 0), FMaxWidth);
    if (value == FMinWidth)
        return;
    FMinWidth = value;
    SetWidth(FWidth);
}

void TLazyTreeColumn::SetSpacing(int value)
{
    if (value == FSpacing)
        return;
    FSpacing = value;
    Changed();
}

void TLazyTreeColumn::SetStyle(TLazyTreeColumnStyle value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    Changed();
}

void TLazyTreeColumn::SetText(const QString& value)
{
    if (value == FText)
        return;
    FText = value;
    Changed();
}

void TLazyTreeColumn::SetWidth(int value)
{
    // When the maximum lies below the minimum, the minimum serves as both limits.
    value = std::clamp(value, FMinWidth, std::max(FMinWidth, FMaxWidth));
    if (value == FWidth)
        return;
    FLastWidth = FWidth;
    TLTHeader& header = FOwner.Header();
    // Under hoAutoResize the auto-size column does not take the width directly: FitAutoSizeColumn
    // decides it. FLastWidth is still recorded.
    const bool autoSized = header.Options().Contains(hoAutoResize) && header.AutoSizeIndex() == Index();
    if (!autoSized) {
        FWidth = value;
        FOwner.UpdateColumnPositions();
    }
    // While loading or inside an update, only the stored width changes.
    if (TreeLoading() || FOwner.Updating())
        return;
    // Passing this index makes FitAutoSizeColumn refit a column right of this one if this is the
    // auto-size column or lies right of it.
    if (header.Options().Contains(hoAutoResize))
        FOwner.FitAutoSizeColumn(Index(), false);
    Tree()->ColumnResized(Index());
}

void TLazyTreeColumn::SetOptions(TLTColumnOptions value)
{
    if (value == FOptions)
        return;
    const TLTColumnOptions old = FOptions;
    const TLTColumnOptions added = value - old;
    FOptions = value;
    // A newly added parent flag pulls the current value from the tree, and a newly added spring
    // drops its fractional rest.
    if (added.Contains(coParentBidiMode))
        FBiDiMode = Tree()->layoutDirection() == Qt::RightToLeft ? TBiDiMode::bdRightToLeft : TBiDiMode::bdLeftToRight;
    if (added.Contains(coParentColor))
        FColor = Tree()->Color();
    if (added.Contains(coAutoSpring))
        FSpringRest = 0;
    Changed();
    if (TreeLoading())
        return;
    const bool visibilityChanged = old.Contains(coVisible) != value.Contains(coVisible);
    // Only a visibility change or a newly followed tree colour repaints the rows; a visibility
    // change also alters the scroll width.
    if ((visibilityChanged || added.Contains(coParentColor)) && Tree()->UpdateDepth() == 0 && Tree()->WindowExists())
        Tree()->InvalidateClient();
    if (visibilityChanged)
        Tree()->RefreshScrollBars(false);
}

void TLazyTreeColumn::SetPosition(TColumnPosition value)
{
    // During loading the position is stored unclamped; ItemChanged flags the positions for a later
    // fix.
    if (TreeLoading()) {
        FPosition = value;
        return;
    }
    value = std::clamp(value, 0, std::max(FOwner.Count() - 1, 0));
    if (value == FPosition)
        return;
    auto& positions = FOwner.FPositionToIndex;
    // A map out of step with the count is first padded or cut by ItemChanged.
    if (static_cast<int>(positions.size()) != FOwner.Count())
        FOwner.ItemChanged(nullptr);
    Tree()->CancelNodeEdit();
    const int index = Index();
    // The index moves within the map. For example, [0,1,2] with column 2 moved to position 0
    // becomes [2,0,1]. Changed then renumbers every column's position and left edge.
    positions.erase(std::find(positions.begin(), positions.end(), index));
    positions.insert(positions.begin() + value, index);
    FPosition = value;
    Changed();
    if (!FOwner.Updating() && Tree()->WindowExists()) {
        FOwner.Header().RepaintHeader(index);
        Tree()->InvalidateClient();
    }
    // why: fixed columns stay together at the left.
    const TColumnIndex neighbour = (FOptions.Contains(coFixed) && FPosition > 0)
                                       ? FOwner.ColumnIndexAtPosition(FPosition - 1)
                                       : FOwner.ColumnIndexAtPosition(FPosition + 1);
    // The column takes its neighbour's coFixed flag. A fixed column placed right of a non-fixed
    // one loses the flag, and a non-fixed column placed left of a fixed one gains it.
    if (neighbour >= 0) {
        TLTColumnOptions options = FOptions;
        if (FOwner.ColumnAt(neighbour)->Options().Contains(coFixed))
            options.Include(coFixed);
        else
            options.Exclude(coFixed);
        SetOptions(options);
    }
}

void TLazyTreeColumn::AbsoluteEdges(int& left, int& right) const
{
    left = FLeft;
    right = FLeft + FWidth;
}

int TLazyTreeColumn::ColumnLeft() const
{
    // Fixed columns do not scroll; the others shift by the tree's horizontal offset, which is zero
    // or negative.
    return IsFixed() ? FLeft : FLeft + Tree()->OffsetX();
}

bool TLazyTreeColumn::SameSettings(const TLazyTreeColumn& other) const
{
    return FBiDiMode == other.FBiDiMode && FImageIndex == other.FImageIndex && FLayout == other.FLayout &&
           FMargin == other.FMargin && FMaxWidth == other.FMaxWidth && FMinWidth == other.FMinWidth &&
           FPosition == other.FPosition && FSpacing == other.FSpacing && FStyle == other.FStyle &&
           FText == other.FText && FHint == other.FHint && FWidth == other.FWidth &&
           FAlignment == other.FAlignment && FColor == other.FColor && FTag == other.FTag &&
           FOptions == other.FOptions;
}

TRect TLazyTreeColumn::HeaderCellRect() const
{
    // Built from the unscrolled left edge.
    TRect r = FOwner.Header().HeaderRect();
    r.Left += FLeft;
    r.Right = r.Left + FWidth;
    return r;
}

void TLazyTreeColumn::RevertColumnWidth()
{
    FOwner.AnimatedColumnResize(Index(), FLastWidth);
}

// Options are cleared first and set again last, so the copy's parent flags all count as newly
// added and take the tree's bidi mode and colour, overriding the values copied by the setters.
void TLazyTreeColumn::Assign(const TPersistent& source)
{
    const auto* column = dynamic_cast<const TLazyTreeColumn*>(&source);
    if (!column) {
        TPersistent::Assign(source);
        return;
    }
    const TLTColumnOptions options = column->FOptions;
    FOptions = {};
    SetBiDiMode(column->FBiDiMode);
    SetImageIndex(column->FImageIndex);
    SetLayout(column->FLayout);
    SetMargin(column->FMargin);
    SetMaxWidth(column->FMaxWidth);
    SetMinWidth(column->FMinWidth);
    SetPosition(column->FPosition);
    SetSpacing(column->FSpacing);
    SetStyle(column->FStyle);
    SetText(column->FText);
    SetHint(column->FHint);
    SetWidth(column->FWidth);
    SetAlignment(column->FAlignment);
    SetColor(column->FColor);
    SetTag(column->FTag);
    FOptions = {};
    SetOptions(options);
    Changed();
}

// Text with any character above 255 is shown as "Column" plus the index.
QString TLazyTreeColumn::DisplayName() const
{
    for (QChar c : FText)
        if (c.unicode() > 255)
            return QStringLiteral("Column %1").arg(Index());
    return FText;
}

// Fields are read in the order WriteRecord writes them. Versions below 1 have no tag or alignment,
// and below 2 no colour.
void TLazyTreeColumn::ReadRecord(TStream& stream, int version)
{
    const std::int32_t textLength = ReadInt32(stream);
    const QString text = ReadUtf16(stream, textLength);
    const std::int32_t hintLength = ReadInt32(stream);
    const QString hint = ReadUtf16(stream, hintLength);
    const std::int32_t width = ReadInt32(stream);
    const std::int32_t minWidth = ReadInt32(stream);
    const std::int32_t maxWidth = ReadInt32(stream);
    const std::int32_t style = ReadInt32(stream);
    const std::int32_t imageIndex = ReadInt32(stream);
    const std::int32_t layout = ReadInt32(stream);
    const std::int32_t margin = ReadInt32(stream);
    const std::int32_t spacing = ReadInt32(stream);
    const std::int32_t bidi = ReadInt32(stream);
    const auto options = static_cast<std::uint32_t>(ReadInt32(stream));
    SetText(text);
    SetHint(hint);
    // why: the limits first, so that a stored width outside the default limits survives.
    SetMinWidth(0);
    // The maximum is at least the stored minimum, so the following SetMinWidth is not cut back.
    SetMaxWidth(std::max(maxWidth, minWidth));
    SetMinWidth(minWidth);
    SetWidth(width);
    SetStyle(EnumOr(style, TLazyTreeColumnStyle::vsOwnerDraw, TLazyTreeColumnStyle::vsText));
    SetImageIndex(imageIndex);
    SetLayout(EnumOr(layout, TLTHeaderColumnLayout::blGlyphBottom, TLTHeaderColumnLayout::blGlyphLeft));
    SetMargin(margin);
    SetSpacing(spacing);
    // Through the setters in the record's order: a column that follows the tree's reading order
    // takes the tree's, and a stored colour other than the tree's stops following the tree's.
    SetBiDiMode(EnumOr(bidi, TBiDiMode::bdRightToLeftReadingOnly, TBiDiMode::bdLeftToRight));
    // Old option layouts are converted first, and only the low ten bits are kept.
    SetOptions(TLTColumnOptions::FromBits(ConvertColumnOptions(options, version) & 0x3FFu));
    if (version >= 1) {
        SetTag(ReadInt32(stream));
        SetAlignment(EnumOr(ReadInt32(stream), TAlignment::taCenter, TAlignment::taLeftJustify));
    }
    if (version >= 2)
        SetColor(ReadInt32(stream));
    Changed();
}

void TLazyTreeColumn::WriteRecord(TStream& stream) const
{
    WriteInt32(stream, static_cast<std::int32_t>(FText.size()));
    WriteUtf16(stream, FText);
    WriteInt32(stream, static_cast<std::int32_t>(FHint.size()));
    WriteUtf16(stream, FHint);
    WriteInt32(stream, FWidth);
    WriteInt32(stream, FMinWidth);
    WriteInt32(stream, FMaxWidth);
    WriteInt32(stream, static_cast<std::int32_t>(FStyle));
    WriteInt32(stream, FImageIndex);
    WriteInt32(stream, static_cast<std::int32_t>(FLayout));
    WriteInt32(stream, FMargin);
    WriteInt32(stream, FSpacing);
    WriteInt32(stream, static_cast<std::int32_t>(FBiDiMode));
    WriteInt32(stream, static_cast<std::int32_t>(FOptions.Bits()));
    WriteInt32(stream, FTag);
    WriteInt32(stream, static_cast<std::int32_t>(FAlignment));
    WriteInt32(stream, FColor);
}

// ---- TLazyTreeColumns

TLazyTreeColumns::TLazyTreeColumns(TLTHeader& header) : FHeader(header) {}

TLazyTreeColumns::~TLazyTreeColumns()
{
    FClearing = true;
    FItems.clear();
}

TBaseLazyTree* TLazyTreeColumns::Tree() const
{
    return &FHeader.Tree();
}

TLazyTreeColumn* TLazyTreeColumns::ColumnAt(TColumnIndex index) const
{
    return ColumnIndexValid(index) ? FItems[static_cast<size_t>(index)].get() : nullptr;
}

TLazyTreeColumn* TLazyTreeColumns::AddColumn()
{
    // The tree chooses the column class. Position, colour and bidi mode are set directly, without
    // the setters, so no change is reported before ItemChanged.
    FItems.push_back(Tree()->ColumnClassToUse(*this));
    TLazyTreeColumn* column = FItems.back().get();
    column->FPosition = Count() - 1;
    column->FColor = Tree()->Color();
    column->FBiDiMode =
        Tree()->layoutDirection() == Qt::RightToLeft ? TBiDiMode::bdRightToLeft : TBiDiMode::bdLeftToRight;
    ItemChanged(nullptr);
    return column;
}

void TLazyTreeColumns::RemoveAllColumns()
{
    if (FItems.empty())
        return;
    FClearing = true;
    FItems.clear();
    FPositionToIndex.clear();
    FClearing = false;
    // Every index that named a column, including the header's auto-size, sort and main column,
    // becomes NoColumn.
    HoverIndex = PressedIndex = ClickIndex = DropTarget = TrackIndex = DragIndex = NoColumn;
    FHeader.FAutoSizeIndex = NoColumn;
    FHeader.FSortColumn = NoColumn;
    FHeader.FMainColumn = NoColumn;
    ItemChanged(nullptr);
}

void TLazyTreeColumns::Delete(TColumnIndex index)
{
    if (!ColumnIndexValid(index))
        return;
    // The column leaves FItems before ColumnRemoved runs, so the empty check there counts only the
    // columns that remain; it is destroyed afterwards.
    std::unique_ptr<TLazyTreeColumn> column = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    ColumnRemoved(index);
    column.reset();
    ItemChanged(nullptr);
}

void TLazyTreeColumns::ColumnRemoved(TColumnIndex index)
{
    // The removed index leaves the map and higher indices close the gap. For example, removing 1
    // from [2,1,0] gives [2,0], then [1,0].
    FPositionToIndex.erase(std::remove(FPositionToIndex.begin(), FPositionToIndex.end(), index),
                           FPositionToIndex.end());
    for (TColumnIndex& entry : FPositionToIndex)
        if (entry > index)
            --entry;
    auto adjust = [index](TColumnIndex& value) {
        if (value == index)
            value = NoColumn;
        else if (value > index)
            --value;
    };
    adjust(HoverIndex);
    adjust(PressedIndex);
    adjust(TrackIndex);
    adjust(ClickIndex);
    adjust(DropTarget);
    adjust(DragIndex);
    adjust(FHeader.FAutoSizeIndex);
    adjust(FHeader.FSortColumn);
    // The main column falls back to 0 while any column remains.
    if (FHeader.FMainColumn == index)
        FHeader.FMainColumn = FItems.empty() ? NoColumn : 0;
    else if (FHeader.FMainColumn > index)
        --FHeader.FMainColumn;
}

void TLazyTreeColumns::EndUpdate()
{
    // Only the outermost EndUpdate reports the change; extra calls at count zero do nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        ItemChanged(nullptr);
}

void TLazyTreeColumns::ItemChanged(TLazyTreeColumn* column)
{
    const auto count = static_cast<size_t>(Count());
    // New indices are appended in index order, and surplus entries are cut from the end.
    if (FPositionToIndex.size() < count) {
        for (size_t i = FPositionToIndex.size(); i < count; ++i)
            FPositionToIndex.push_back(static_cast<TColumnIndex>(i));
    } else if (FPositionToIndex.size() > count) {
        FPositionToIndex.resize(count);
    }
    // A shrunken array may still name columns beyond the count; pull them into range.
    for (TColumnIndex& entry : FPositionToIndex)
        while (entry >= static_cast<TColumnIndex>(count) && entry > 0)
            --entry;
    TBaseLazyTree* tree = Tree();
    if (tree->Loading())
        FNeedPositionsFix = true;
    else
        UpdateColumnPositions();
    // With any column, a missing main column becomes column 0.
    if (count > 0 && FHeader.FMainColumn < 0)
        FHeader.FMainColumn = 0;
    if (tree->Loading() || FHeader.States().Contains(hsLoading) || Updating())
        return;
    if (FHeader.Options().Contains(hoAutoResize))
        FitAutoSizeColumn();
    // A change to one column repaints its header cell; a change to the collection refreshes the
    // scroll bars, the whole header and the rows.
    if (column) {
        FHeader.RepaintHeader(column->Index());
    } else {
        tree->RefreshScrollBars(false);
        FHeader.RepaintHeader();
        tree->InvalidateClient();
    }
}

void TLazyTreeColumns::UpdateColumnPositions(bool force)
{
    // Nothing is computed while a fix is pending; force only bypasses an update block.
    if (FNeedPositionsFix || (!force && Updating()))
        return;
    int left = 0;
    for (size_t p = 0; p < FPositionToIndex.size(); ++p) {
        TLazyTreeColumn* column = ColumnAt(FPositionToIndex[p]);
        if (!column)
            continue;
        column->FPosition = static_cast<TColumnPosition>(p);
        column->FLeft = left;
        // Hidden columns get a left edge but add no width. For example, with widths 50, 30 hidden
        // and 40, the lefts are 0, 50 and 50.
        if (column->FOptions.Contains(coVisible))
            left += column->FWidth;
    }
}

void TLazyTreeColumns::FixColumnPositions()
{
    std::vector<TColumnIndex> positions(FItems.size(), NoColumn);
    bool valid = true;
    for (int i = 0; i < Count() && valid; ++i) {
        const TColumnPosition p = FItems[static_cast<size_t>(i)]->FPosition;
        // A position out of range or already taken makes the whole set invalid. For example,
        // stored positions 1, 0, 1 give the map [0,1,2].
        valid = p >= 0 && p < Count() && positions[static_cast<size_t>(p)] == NoColumn;
        if (valid)
            positions[static_cast<size_t>(p)] = i;
    }
    // why: positions read from a damaged form would leave columns unreachable; fall back to
    // the collection order.
    if (!valid)
        std::iota(positions.begin(), positions.end(), 0);
    FPositionToIndex = positions;
    FNeedPositionsFix = false;
    UpdateColumnPositions(true);
}

TColumnIndex TLazyTreeColumns::ColumnIndexAtPosition(TColumnPosition position) const
{
    if (position < 0 || position >= static_cast<TColumnPosition>(FPositionToIndex.size()))
        return NoColumn;
    return FPositionToIndex[static_cast<size_t>(position)];
}

TColumnIndex TLazyTreeColumns::ColumnAndBoundsAt(int x, int& left, int& right, bool relative) const
{
    left = right = 0;
    if (x < 0)
        return InvalidColumn;
    // Relative hits right of the fixed area start from the scroll offset, so the bounds are in
    // scrolled coordinates. For example, with widths 100 and 80, offset -50 and x 120, the second
    // column is hit with bounds 50 and 130.
    int sum = (relative && x > FixedColumnsWidth()) ? Tree()->OffsetX() : 0;
    for (TColumnIndex index : FPositionToIndex) {
        const TLazyTreeColumn* column = ColumnAt(index);
        if (!column || !column->Options().Contains(coVisible))
            continue;
        const int columnLeft = sum;
        sum += column->Width();
        if (x < sum) {
            left = columnLeft;
            right = sum;
            return index;
        }
    }
    return InvalidColumn;
}

TColumnIndex TLazyTreeColumns::ColumnAtPoint(TPoint p, bool relative) const
{
    // A point left of, above or below the tree hits no column.
    if (p.X < 0 || p.Y < 0 || p.Y > Tree()->Height())
        return InvalidColumn;
    int left = 0;
    int right = 0;
    return ColumnAndBoundsAt(p.X, left, right, relative);
}

void TLazyTreeColumns::ColumnEdges(TColumnIndex index, int& left, int& right) const
{
    const TLazyTreeColumn* column = ColumnAt(index);
    // Without a valid column the edges span the whole client width.
    if (!column) {
        left = 0;
        right = Tree()->ClientWidth();
        return;
    }
    left = column->ColumnLeft();
    right = left + column->Width();
}

TColumnIndex TLazyTreeColumns::ColumnAfter(TColumnIndex index) const
{
    const TLazyTreeColumn* column = ColumnAt(index);
    // Neighbours are found by position and include hidden columns; the Shown variants below skip
    // those.
    if (!column || column->Position() + 1 >= Count())
        return InvalidColumn;
    return ColumnIndexAtPosition(column->Position() + 1);
}

TColumnIndex TLazyTreeColumns::ColumnBefore(TColumnIndex index) const
{
    const TLazyTreeColumn* column = ColumnAt(index);
    if (!column || column->Position() <= 0)
        return InvalidColumn;
    return ColumnIndexAtPosition(column->Position() - 1);
}

TColumnIndex TLazyTreeColumns::NextShownColumn(TColumnIndex index) const
{
    TColumnIndex run = ColumnAfter(index);
    while (run >= 0 && !ColumnAt(run)->Options().Contains(coVisible))
        run = ColumnAfter(run);
    return run;
}

TColumnIndex TLazyTreeColumns::PreviousShownColumn(TColumnIndex index) const
{
    TColumnIndex run = ColumnBefore(index);
    while (run >= 0 && !ColumnAt(run)->Options().Contains(coVisible))
        run = ColumnBefore(run);
    return run;
}

TColumnIndex TLazyTreeColumns::FirstShownColumn() const
{
    for (TColumnIndex index : FPositionToIndex)
        if (ColumnAt(index) && ColumnAt(index)->Options().Contains(coVisible))
            return index;
    return InvalidColumn;
}

TColumnIndex TLazyTreeColumns::LastShownColumn() const
{
    for (auto it = FPositionToIndex.rbegin(); it != FPositionToIndex.rend(); ++it)
        if (ColumnAt(*it) && ColumnAt(*it)->Options().Contains(coVisible))
            return *it;
    return InvalidColumn;
}

std::vector<TLazyTreeColumn*> TLazyTreeColumns::VisibleColumnList() const
{
    std::vector<TLazyTreeColumn*> result;
    for (TColumnIndex index : FPositionToIndex)
        if (TLazyTreeColumn* column = ColumnAt(index); column && column->Options().Contains(coVisible))
            result.push_back(column);
    return result;
}

int TLazyTreeColumns::FixedColumnsWidth() const
{
    int width = 0;
    for (const auto& column : FItems)
        if (column->IsFixed())
            width += column->Width();
    return width;
}

int TLazyTreeColumns::TotalColumnWidth() const
{
    // The last shown column's left plus its width; 0 when no column is shown.
    const TLazyTreeColumn* last = ColumnAt(LastShownColumn());
    return last ? last->AbsoluteLeft() + last->Width() : 0;
}

void TLazyTreeColumns::FitAutoSizeColumn(TColumnIndex currentIndex, bool force)
{
    if (FItems.empty())
        return;
    TColumnIndex target = FHeader.AutoSizeIndex();
    // An invalid auto-size index means the last column by index.
    if (!ColumnIndexValid(target))
        target = Count() - 1;
    const TLazyTreeColumn* current = ColumnAt(currentIndex);
    // When the column being changed sits at or right of the target, the next shown column after it
    // is refitted instead, so the column just resized keeps its width.
    if (current && current->Position() >= ColumnAt(target)->Position())
        target = NextShownColumn(currentIndex);
    if (target < 0)
        return;
    TBaseLazyTree* tree = Tree();
    // The target gets what the other visible columns leave of the width. For example, 500 minus
    // 120 and 200 gives 180 before the limits apply.
    int available = tree->WindowExists() ? tree->ClientWidth() : tree->Width();
    for (const auto& column : FItems)
        if (column.get() != ColumnAt(target) && column->Options().Contains(coVisible))
            available -= column->Width();
    TLazyTreeColumn* column = ColumnAt(target);
    const int width = std::clamp(available, column->MinWidth(), std::max(column->MinWidth(), column->MaxWidth()));
    if (!force && width == column->FWidth)
        return;
    column->FLastWidth = column->FWidth;
    // Written directly rather than through SetWidth, which would call this method again under
    // hoAutoResize.
    column->FWidth = width;
    UpdateColumnPositions(true);
    tree->ColumnResized(target);
}

void TLazyTreeColumns::ApplySpringColumns(int newHeaderWidth)
{
    // The first call, or any call without hoAutoSpring, only records the width as the base for
    // later differences.
    if (FSpringWidth < 0 || !FHeader.Options().Contains(hoAutoSpring)) {
        FSpringWidth = newHeaderWidth;
        return;
    }
    const int difference = newHeaderWidth - FSpringWidth;
    FSpringWidth = newHeaderWidth;
    std::vector<TLazyTreeColumn*> springs;
    for (const auto& column : FItems)
        if (column->Options().Contains(coVisible) && column->Options().Contains(coAutoSpring))
            springs.push_back(column.get());
    if (difference == 0 || springs.empty())
        return;
    // Each visible spring column gets an equal share, and fractions carry over in FSpringRest. For
    // example, +5 over two springs gives 2 with a rest of 0.5 each, and the next +5 gives 3 with a
    // rest of 0. Truncation is toward zero, so -2.5 gives -2 with a rest of -0.5.
    const double share = static_cast<double>(difference) / static_cast<double>(springs.size());
    for (TLazyTreeColumn* column : springs) {
        column->FSpringRest += share;
        const int whole = static_cast<int>(column->FSpringRest);
        if (whole != 0) {
            column->FSpringRest -= whole;
            column->SetWidth(column->Width() + whole);
        }
    }
}

void TLazyTreeColumns::AnimatedColumnResize(TColumnIndex index, int newWidth)
{
    TLazyTreeColumn* column = ColumnAt(index);
    if (!column)
        return;
    newWidth = std::clamp(newWidth, column->MinWidth(), std::max(column->MinWidth(), column->MaxWidth()));
    const int oldWidth = column->Width();
    if (newWidth == oldWidth)
        return;
    TBaseLazyTree* tree = column->Tree();
    if (tree && tree->WindowExists() && tree->isVisible()) {
        // The header and the rows right of the column slide over in 32 steps of a millisecond.
        int left = 0;
        int right = 0;
        ColumnEdges(index, left, right);
        // Integer division means a change under 32 pixels is not animated, and the final SetWidth
        // settles the remainder. For example, 100 to 150 slides 32 pixels in steps of 1, then
        // jumps the last 18.
        const int step = (newWidth - oldWidth) / 32;
        QWidget* header = FHeader.Widget();
        QWidget* rows = tree->viewport();
        for (int i = 0; step != 0 && i < 32; ++i) {
            // the column's edges are on screen already, scroll offset included
            const int from = right + i * step;
            const int headerFrom = from + RightToLeftOffset();
            if (header && header->isVisible())
                header->scroll(step, 0, QRect(headerFrom, 0, std::max(0, header->width() - headerFrom), header->height()));
            rows->scroll(step, 0, QRect(from, 0, std::max(0, rows->width() - from), rows->height()));
            const TRect strip{std::min(from, from + step), 0, std::max(from, from + step), rows->height()};
            // A growing column uncovers a strip of the tree's colour; its rows come at the end.
            if (step > 0)
                tree->RepaintStripWithBackground(strip, false);
            else
                rows->repaint(strip.ToQt());
            // The calling thread blocks for each step, and repaint paints at once, so each step
            // shows before the next.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    column->SetWidth(newWidth);
}

bool TLazyTreeColumns::SameColumns(const TLazyTreeColumns& other) const
{
    if (other.Count() != Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!FItems[static_cast<size_t>(i)]->SameSettings(*other.FItems[static_cast<size_t>(i)]))
            return false;
    // Settings are compared index by index, then the display order.
    return FPositionToIndex == other.FPositionToIndex;
}

void TLazyTreeColumns::ReadColumnBlock(TStream& stream, int version)
{
    const std::int32_t count = ReadInt32(stream);
    RemoveAllColumns();
    if (count <= 0)
        return;
    // A count the remaining bytes cannot hold is damage, found before anything is made.
    RequireBytes(stream, std::int64_t{count} * (MinColumnRecordBytes + 4));
    BeginUpdate();
    try {
        for (std::int32_t i = 0; i < count; ++i)
            AddColumn()->ReadRecord(stream, version);
        std::vector<TColumnIndex> positions(static_cast<size_t>(count));
        for (auto& entry : positions)
            entry = ReadInt32(stream);
        // The stored map is accepted only if it is a permutation of 0..count-1; otherwise columns
        // keep index order.
        std::vector<TColumnIndex> sorted = positions;
        std::sort(sorted.begin(), sorted.end());
        std::vector<TColumnIndex> identity(static_cast<size_t>(count));
        std::iota(identity.begin(), identity.end(), 0);
        FPositionToIndex = sorted == identity ? positions : identity;
        UpdateColumnPositions(true);
    } catch (...) {
        // The update count stays balanced when a read throws; columns already read remain.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TLazyTreeColumns::WriteColumnBlock(TStream& stream) const
{
    WriteInt32(stream, Count());
    for (const auto& column : FItems)
        column->WriteRecord(stream);
    // The position map follows the records, as ReadColumnBlock expects.
    for (TColumnIndex index : FPositionToIndex)
        WriteInt32(stream, index);
}

void TLazyTreeColumns::Assign(const TPersistent& source)
{
    const auto* columns = dynamic_cast<const TLazyTreeColumns*>(&source);
    if (!columns) {
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    FClearing = true;
    FItems.clear();
    FClearing = false;
    // Fields are copied without the setters, so no per-column notices fire; left edges come from
    // UpdateColumnPositions.
    for (const auto& column : columns->FItems) {
        FItems.push_back(Tree()->ColumnClassToUse(*this));
        TLazyTreeColumn& copy = *FItems.back();
        copy.FAlignment = column->FAlignment;
        copy.FBiDiMode = column->FBiDiMode;
        copy.FColor = column->FColor;
        copy.FHint = column->FHint;
        copy.FImageIndex = column->FImageIndex;
        copy.FLayout = column->FLayout;
        copy.FMargin = column->FMargin;
        copy.FMaxWidth = column->FMaxWidth;
        copy.FMinWidth = column->FMinWidth;
        copy.FOptions = column->FOptions;
        copy.FPosition = column->FPosition;
        copy.FSpacing = column->FSpacing;
        copy.FStyle = column->FStyle;
        copy.FTag = column->FTag;
        copy.FText = column->FText;
        copy.FWidth = column->FWidth;
        copy.FLastWidth = column->FLastWidth;
    }
    FPositionToIndex = columns->FPositionToIndex;
    UpdateColumnPositions(true);
    EndUpdate();
}
