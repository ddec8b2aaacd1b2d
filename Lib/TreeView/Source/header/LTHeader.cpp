/*
 * The lazy tree's header: a child widget paints the columns and turns Qt mouse events into
 * Windows-style messages sent through the tree's Perform, and TLTHeader holds the header's
 * properties, handles those messages and reads and writes the header stream. Message points are in
 * the tree's client coordinates, so a header point has y from -Height up to 0; handlers add
 * FHeight to get header coordinates for hit tests and events. The flags in FStates drive the mouse
 * handling: a left press sets a pending track or drag, HandleCapturedMove turns it into tracking
 * or dragging, and button up, Escape or loss of focus clears it. Most setters skip repaints and
 * recomputation while the tree is loading.
 */
#include "TreeView/Source/header/LTHeader.h"

#include "TreeView/Source/core/LazyTree.h"
#include "TreeView/Source/paint/LTDragImage.h"
#include "TreeView/Source/stream/LTStreamIO.h"

#include "Platform/controls/Keys.h"
#include "Platform/files/Streams.h"
#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <algorithm>
#include <cstdlib>

namespace {
// Low and high words are read as signed, so the negative y of a header point survives the packing
// into an LPARAM.
TPoint PointOf(LPARAM lParam)
{
    return {LowWordSigned(lParam), HighWordSigned(lParam)};
}

// Maps a stream integer to the enum only when it lies in 0..last; anything else, such as 7 or -1
// for an enum whose last value is 2, gives the fallback.
template <class E>
E EnumOr(std::int32_t value, E last, E fallback)
{
    return value >= 0 && value <= static_cast<std::int32_t>(last) ? static_cast<E>(value) : fallback;
}
} // namespace

// ---- the header widget

TLTHeaderWidget::TLTHeaderWidget(TLTHeader& header, QWidget* parent) : QWidget(parent), FHeader(header)
{
    // Tracking delivers moves without a held button, which hover, cursor and hint updates need.
    setMouseTracking(true);
    // Qt does not erase the background before paintEvent; PaintHeaderTo paints the widget's pixels
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void TLTHeaderWidget::paintEvent(QPaintEvent*)
{
    {
        // The painter lives in its own block so it has finished with the widget before the drag
        // images renew their backdrop.
        QPainter painter(this);
        FHeader.Columns().PaintHeaderTo(painter, TRect::FromQt(rect()));
    }
    // why: a drag image over the header (a column being dragged) shows a copy of what lies
    // under it, which this paint renews.
    for (TLTDragImage* image : {&FHeader.DragImage(), &FHeader.Tree().DragImage()})
        if (image->ImageShown())
            image->RepaintBackdrop(FHeader.Tree(), {}, {}, true, true);
}

// Widget-local point to tree client coordinates: x minus RightToLeftOffset, y minus Height. With
// Height 20 and offset 0, the point (30, 5) becomes (30, -15).
LPARAM TLTHeaderWidget::ClientPoint(const QPointF& local) const
{
    const QPoint p = local.toPoint();
    return MakeLParam(p.x() - FHeader.Columns().RightToLeftOffset(), p.y() - FHeader.Height());
}

// Builds the MK_ flags of a Windows mouse message from the held buttons and modifiers; the
// handlers read them back with ShiftStateFromMouseFlags.
WPARAM TLTHeaderWidget::KeyFlags(const QMouseEvent* event) const
{
    WPARAM flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (event->buttons() & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// The message goes straight through the tree's Perform, and the event is accepted so Qt does not
// pass it on to the parent.
void TLTHeaderWidget::Send(UINT msg, QMouseEvent* event)
{
    FHeader.Tree().Perform(msg, KeyFlags(event), ClientPoint(event->position()));
    event->accept();
}

void TLTHeaderWidget::mousePressEvent(QMouseEvent* event)
{
    // Presses in the header are non-client messages for the tree; buttons other than left, right
    // and middle are ignored.
    switch (event->button()) {
    case Qt::LeftButton:
        Send(WM_NCLBUTTONDOWN, event);
        break;
    case Qt::RightButton:
        Send(WM_NCRBUTTONDOWN, event);
        break;
    case Qt::MiddleButton:
        Send(WM_NCMBUTTONDOWN, event);
        break;
    default:
        break;
    }
}

void TLTHeaderWidget::mouseReleaseEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        // While the header tracks or drags, the mouse is its own: the release is a client one.
        Send(FHeader.States().Empty() ? WM_NCLBUTTONUP : WM_LBUTTONUP, event);
        break;
    case Qt::RightButton:
        Send(WM_NCRBUTTONUP, event);
        break;
    case Qt::MiddleButton:
        Send(WM_NCMBUTTONUP, event);
        break;
    default:
        break;
    }
}

void TLTHeaderWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        Send(WM_NCLBUTTONDBLCLK, event);
        break;
    case Qt::RightButton:
        Send(WM_NCRBUTTONDBLCLK, event);
        break;
    case Qt::MiddleButton:
        Send(WM_NCMBUTTONDBLCLK, event);
        break;
    default:
        break;
    }
}

void TLTHeaderWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The state is read before sending, since handling the move can change it; the QPointer
    // notices if handling destroyed this widget, and the hint update then does not run.
    const bool idle = FHeader.States().Empty();
    const QPointer<QWidget> alive(this);
    Send(idle ? WM_NCMOUSEMOVE : WM_MOUSEMOVE, event);
    if (alive && idle) {
        const QPoint p = event->position().toPoint();
        FHeader.Tree().HeaderMouseMovedForHint({p.x() - FHeader.Columns().RightToLeftOffset(), p.y() - FHeader.Height()});
    }
}

void TLTHeaderWidget::leaveEvent(QEvent*)
{
    // Leaving drops any cursor the header set, such as the split cursor over a column edge.
    unsetCursor();
}

bool TLTHeaderWidget::event(QEvent* event)
{
    // Returning true keeps Qt from showing a tooltip of its own; the tree shows the header hint
    // for the point with y in client coordinates.
    if (event->type() == QEvent::ToolTip) {
        const QPoint p = static_cast<QHelpEvent*>(event)->pos();
        FHeader.Tree().ShowHeaderHint({p.x(), p.y() - FHeader.Height()});
        return true;
    }
    return QWidget::event(event);
}

// ---- the header

TLTHeader::TLTHeader(TBaseLazyTree& tree) : FTree(tree), FDragImage(std::make_unique<TLTDragImage>())
{
    // Settings of the header's own column drag image, kept apart from the tree's drag image.
    FDragImage->FadeEdges = false;
    FDragImage->BiasAfter = 0;
    FDragImage->BiasBefore = -50;
    FDragImage->AlphaLevel = 140;
    // The base collection is made here; InstallColumns may later replace it with the one a
    // subclass answers.
    FColumns = std::make_unique<TLazyTreeColumns>(*this);
    FWidget = new TLTHeaderWidget(*this, &tree);
    // Any change of the header's own font ends following the tree's font; ParentFontChanged sets
    // the flag back after its own assignment.
    FFont.OnChange = [this](TObject*) {
        FParentFont = false;
        RepaintHeader();
    };
}

// Virtual factory for the column collection; the base answers a plain TLazyTreeColumns.
std::unique_ptr<TLazyTreeColumns> TLTHeader::ColumnsClassToUse()
{
    return std::make_unique<TLazyTreeColumns>(*this);
}

void TLTHeader::InstallColumns()
{
    // why: a constructor cannot ask a subclass, so the collection made there is replaced here
    // (it is still empty) when the subclass answers another one.
    std::unique_ptr<TLazyTreeColumns> columns = ColumnsClassToUse();
    // The swap happens only while the current collection is empty, so no column is lost; a null
    // answer keeps the current collection.
    if (columns && FColumns && FColumns->Count() == 0)
        FColumns = std::move(columns);
}

TLTHeader::~TLTHeader()
{
    // Unregisters the image change link and the free notification while the header still exists,
    // so the image list cannot call back into it.
    SetImages(nullptr);
    delete FWidget;
}

bool TLTHeader::Loading() const
{
    return FTree.Loading();
}

TRect TLTHeader::HeaderRect() const
{
    // The header lies above the client area: x from 0 to the client width, y from -FHeight to 0.
    return {0, -FHeight, FTree.ClientWidth(), 0};
}

bool TLTHeader::PointInHeader(TPoint p) const
{
    // A hidden header contains no point, so every hit test below fails while hoVisible is off.
    return FOptions.Contains(hoVisible) && HeaderRect().Contains(p);
}

TColumnIndex TLTHeader::MainColumn() const
{
    // With no columns there is no main column, whatever FMainColumn holds.
    return FColumns->Count() > 0 ? FMainColumn : NoColumn;
}

void TLTHeader::RepaintHeader(TColumnIndex column, bool expandToBorder)
{
    // Nothing is repainted while the header is hidden, has no widget or the tree has no window.
    if (!FOptions.Contains(hoVisible) || !FWidget || !FTree.WindowExists())
        return;
    // An index that names no column repaints the whole widget.
    const TLazyTreeColumn* c = FColumns->ColumnAt(column);
    if (!c) {
        FWidget->update();
        return;
    }
    // Widget x of the column: its absolute left, plus the scroll offset unless fixed, plus the
    // right to left offset. AbsoluteLeft 100 with OffsetX -40 and offset 0 gives 60.
    int left = c->AbsoluteLeft() + (c->IsFixed() ? 0 : FTree.OffsetX()) + FColumns->RightToLeftOffset();
    // With expandToBorder the area runs on to the widget's right edge, covering the columns after
    // this one as well.
    const int right = expandToBorder ? FWidget->width() : left + c->Width();
    FWidget->update(QRect(left, 0, right - left, FHeight));
}

// ---- property setters

void TLTHeader::SetAutoSizeIndex(TColumnIndex value)
{
    if (value == FAutoSizeIndex)
        return;
    FAutoSizeIndex = value;
    // The auto-size column is refitted only while automatic resizing is on.
    if (FOptions.Contains(hoAutoResize))
        FColumns->FitAutoSizeColumn();
}

void TLTHeader::SetBackground(TColor value)
{
    if (value == FBackground)
        return;
    FBackground = value;
    RepaintHeader();
}

void TLTHeader::SetFont(const TFont& value)
{
    FFont.Assign(value);
    // The OnChange handler may already have cleared the flag; it is set here as well so the result
    // holds either way.
    FParentFont = false;
    RepaintHeader();
}

void TLTHeader::SetHeight(int value)
{
    if (value == FHeight)
        return;
    FHeight = value;
    // While loading only the value is stored; the header area is recomputed once loading is over.
    if (!Loading())
        RecomputeHeaderFrame();
}

void TLTHeader::SetImages(TCustomImageList* value)
{
    if (value == FImages)
        return;
    // The old list loses its change link and free notification before the new one is taken.
    if (FImages) {
        FImages->UnRegisterChanges(FImagesLink);
        FTree.RemoveFreeNotification(FImages);
    }
    FImages = value;
    if (FImages) {
        // The link is kept so the list can be unregistered later; every change of the image list
        // repaints the header.
        FImagesLink = FImages->RegisterChanges([this](TObject*) { RepaintHeader(); });
        FTree.FreeNotification(FImages);
    }
    if (!Loading())
        RepaintHeader();
}

// Called when the image list goes away: the link is only dropped, not unregistered with the list.
void TLTHeader::ImagesRemoved()
{
    FImages = nullptr;
    FImagesLink = 0;
    RepaintHeader();
}

void TLTHeader::SetMainColumn(TColumnIndex value)
{
    // While loading the value is stored unchecked, since the columns may not all be read yet.
    if (Loading()) {
        FMainColumn = value;
        return;
    }
    // Clamped to the columns present: 7 with three columns gives 2, and no columns give NoColumn.
    value = FColumns->Count() > 0 ? std::clamp(value, 0, FColumns->Count() - 1) : NoColumn;
    if (value == FMainColumn)
        return;
    FMainColumn = value;
    FTree.MainColumnSwitched();
    // Without extended focus the focused column follows the main column.
    if (!FTree.HasOption(toExtendedFocus))
        FTree.FFocusedColumn = FMainColumn;
    FTree.InvalidateClient();
}

void TLTHeader::SetOptions(TLTHeaderOptions value)
{
    if (value == FOptions)
        return;
    const TLTHeaderOptions old = FOptions;
    FOptions = value;
    // Only a change of hoAutoResize, with columns present, refits the auto-size column and
    // refreshes the scroll bars.
    if (old.Contains(hoAutoResize) != value.Contains(hoAutoResize) && FColumns->Count() > 0) {
        FColumns->FitAutoSizeColumn();
        if (FTree.WindowExists()) {
            FTree.RefreshScrollBars(false);
            if (value.Contains(hoAutoResize))
                FTree.InvalidateClient();
        }
    }
    // Header area and repaints need a window and are skipped while loading.
    if (Loading() || !FTree.WindowExists())
        return;
    // Showing or hiding the header changes the area the tree reserves above the client area.
    if (old.Contains(hoVisible) != value.Contains(hoVisible))
        RecomputeHeaderFrame();
    RepaintHeader();
    FTree.InvalidateClient();
}

void TLTHeader::SetParentFont(bool value)
{
    if (value == FParentFont)
        return;
    FParentFont = value;
    if (value)
        ParentFontChanged();
}

void TLTHeader::ParentFontChanged()
{
    if (!FParentFont)
        return;
    // Assign fires the font's OnChange, which clears FParentFont; the next line sets it back.
    FFont.Assign(FTree.Font());
    FParentFont = true;
    RepaintHeader();
}

void TLTHeader::ParentBiDiModeChanged()
{
    // Columns with coParentBidiMode take the tree's layout direction; the field is written
    // directly, so SetBiDiMode's handling does not run.
    const TBiDiMode mode =
        FTree.layoutDirection() == Qt::RightToLeft ? TBiDiMode::bdRightToLeft : TBiDiMode::bdLeftToRight;
    for (int i = 0; i < FColumns->Count(); ++i) {
        TLazyTreeColumn* column = FColumns->ColumnAt(i);
        if (column->Options().Contains(coParentBidiMode))
            column->FBiDiMode = mode;
    }
}

void TLTHeader::SetSortColumn(TColumnIndex value)
{
    if (Loading()) {
        FSortColumn = value;
        return;
    }
    // Clamped to NoColumn..last column: -5 gives NoColumn, and with no columns the range is
    // NoColumn alone.
    value = std::clamp(value, NoColumn, FColumns->Count() - 1);
    if (value == FSortColumn)
        return;
    // Both the old and the new sort column cells are repainted so the sort glyph moves.
    RepaintHeader(FSortColumn);
    RepaintHeader(value);
    FSortColumn = value;
    // Automatic sorting waits while the tree is inside an update.
    if (FTree.HasOption(toAutoSort) && FTree.UpdateDepth() == 0)
        FTree.SortAllNodes(FSortColumn, FSortDirection, true);
}

void TLTHeader::SetSortDirection(TSortDirection value)
{
    if (value == FSortDirection)
        return;
    FSortDirection = value;
    RepaintHeader();
    // Unlike SetSortColumn, the value is stored while loading too, and only the sort is skipped.
    if (!Loading() && FTree.HasOption(toAutoSort) && FTree.UpdateDepth() == 0)
        FTree.SortAllNodes(FSortColumn, FSortDirection, true);
}

void TLTHeader::SetStyle(TLTHeaderStyle value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    if (!Loading())
        RepaintHeader();
}

void TLTHeader::Assign(const TPersistent& source)
{
    // A source that is not a header is left to the base class.
    const auto* header = dynamic_cast<const TLTHeader*>(&source);
    if (!header) {
        TPersistent::Assign(source);
        return;
    }
    SetAutoSizeIndex(header->FAutoSizeIndex);
    SetBackground(header->FBackground);
    // The columns are assigned before the main and sort column, so their clamps use the new column
    // count.
    FColumns->Assign(*header->FColumns);
    SetFont(header->FFont);
    SetHeight(header->FHeight);
    SetImages(header->FImages);
    SetMainColumn(header->FMainColumn);
    SetOptions(header->FOptions);
    SetParentFont(header->FParentFont);
    SetPopupMenu(header->FPopupMenu);
    SetSortColumn(header->FSortColumn);
    SetSortDirection(header->FSortDirection);
    SetStyle(header->FStyle);
}

void TLTHeader::ScaleHeader(int m, int d)
{
    // MulDiv scales the size by m/d: size 9 with 144/96 is 13.5 before MulDiv rounds it.
    FFont.SetSize(MulDiv(FFont.Size(), m, d));
}

void TLTHeader::RecomputeHeaderFrame()
{
    if (FTree.WindowExists())
        FTree.ComputeHeaderArea();
}

void TLTHeader::FitColumnsToContent(bool animated)
{
    for (int i = 0; i < FColumns->Count(); ++i) {
        TLazyTreeColumn* column = FColumns->ColumnAt(i);
        // Only visible, resizable columns are fitted, each to its widest cell.
        if (!column->Options().Contains(coVisible) || !column->Options().Contains(coResizable))
            continue;
        const int width = FTree.WidestCellInColumn(i);
        if (animated)
            FColumns->AnimatedColumnResize(i, width);
        else
            column->SetWidth(width);
    }
}

void TLTHeader::RestoreColumnWidths()
{
    for (int i = 0; i < FColumns->Count(); ++i) {
        TLazyTreeColumn* column = FColumns->ColumnAt(i);
        // Each visible, resizable column is animated back to the width it had before its last
        // change.
        if (column->Options().Contains(coVisible) && column->Options().Contains(coResizable))
            FColumns->AnimatedColumnResize(i, column->LastWidth());
    }
}

// ---- mouse and keyboard

TShiftState TLTHeader::KeyboardShift() const
{
    // Reads the keyboard state at the moment of the call, not from an event.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier)
        shift.Include(ssShift);
    if (modifiers & Qt::ControlModifier)
        shift.Include(ssCtrl);
    if (modifiers & Qt::AltModifier)
        shift.Include(ssAlt);
    return shift;
}

// Walks the visible columns from the last, starting with the right end of all columns (OffsetX +
// RangeX) and stepping left by each width. A point counts when x lies in edge - 2..edge + 4, so an
// edge at 200 takes x from 198 to 204; the first edge hit decides, and a column that is not
// resizable ends the search.
bool TLTHeader::SplitterIndexAt(TPoint p)
{
    // Cleared first, so a miss leaves no tracked column.
    FColumns->TrackIndex = NoColumn;
    if (FColumns->Count() == 0)
        return false;
    int edge = FTree.OffsetX() + FTree.RangeX();
    const std::vector<TLazyTreeColumn*> visible = FColumns->VisibleColumnList();
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        TLazyTreeColumn* column = *it;
        if (p.X > edge - 3 && p.X < edge + 5) {
            if (!column->Options().Contains(coResizable))
                return false;
            FColumns->TrackIndex = column->Index();
            // FTrackLeft is the column's left edge, so a later width is simply x - FTrackLeft.
            FTrackLeft = edge - column->Width();
            return true;
        }
        edge -= column->Width();
    }
    return false;
}

void TLTHeader::UpdateCursor(TPoint p)
{
    if (!FWidget)
        return;
    if (PointInHeader(p) && FOptions.Contains(hoColumnResize)) {
        TCursor cursor = FTree.Cursor();
        // SplitterIndexAt overwrites TrackIndex; it is saved and put back so a cursor query does
        // not disturb a track.
        const TColumnIndex track = FColumns->TrackIndex;
        if (SplitterIndexAt(p))
            cursor = crHeaderSplit;
        FColumns->TrackIndex = track;
        // The application may replace the cursor; crDefault means the header sets none.
        FTree.FireGetHeaderCursor(cursor);
        if (cursor != crDefault) {
            FWidget->setCursor(cursor == crHeaderSplit ? Qt::SplitHCursor : CursorShape(cursor));
            return;
        }
    }
    FWidget->unsetCursor();
}

void TLTHeader::HandleClick(TPoint p, TMouseButton button, bool force, bool doubleClick)
{
    // A click counts only on a column that allows clicks and, unless forced, only when released
    // over the column that was pressed; otherwise ClickIndex is cleared.
    const TColumnIndex column = FColumns->ColumnAtPoint({p.X, p.Y + FHeight}, true);
    const TLazyTreeColumn* c = FColumns->ColumnAt(column);
    if (c && c->Options().Contains(coAllowClick) && (force || column == FColumns->PressedIndex)) {
        FColumns->ClickIndex = column;
        TShiftState shift = KeyboardShift();
        if (doubleClick)
            shift.Include(ssDouble);
        FTree.FireHeaderClick(column, button, shift, p.X, p.Y + FHeight);
        RepaintHeader(column);
    } else {
        FColumns->ClickIndex = NoColumn;
    }
}

void TLTHeader::PrepareColumnDragImage(TColumnIndex column, TPoint p)
{
    const TLazyTreeColumn* c = FColumns->ColumnAt(column);
    if (!c || !FWidget)
        return;
    // The column's cell is painted into an image of its width and the header height, filled with
    // the button face colour first.
    QImage picture(c->Width(), FHeight, QImage::Format_ARGB32);
    picture.fill(ToQColor(clBtnFace));
    {
        QPainter painter(&picture);
        FColumns->PaintColumnImage(painter, column);
    }
    // Image and mouse positions are mapped to global coordinates, the form the drag image takes.
    const int left = c->AbsoluteLeft() + (c->IsFixed() ? 0 : FTree.OffsetX());
    const QPoint imageAt = FWidget->mapToGlobal(QPoint(left, 0));
    const QPoint mouse = FWidget->mapToGlobal(QPoint(p.X, p.Y + FHeight));
    // hoRestrictDrag keeps the drag image on a horizontal line.
    FDragImage->MoveLimit = FOptions.Contains(hoRestrictDrag) ? TLTMoveLimit::mlHorizontal : TLTMoveLimit::mlNone;
    FDragImage->LoadDragPicture(picture, TPoint::FromQt(imageAt), nullptr, TPoint::FromQt(mouse));
    FDragImage->RevealDragImage();
}

void TLTHeader::StopColumnDrag()
{
    FDragImage->FinishDragImage();
    // Both a running and a pending drag end, and the drop mark is removed.
    FStates.Exclude(hsDragging).Exclude(hsDragPending);
    FColumns->DropTarget = NoColumn;
    FColumns->DragIndex = NoColumn;
    RepaintHeader();
}

void TLTHeader::UpdateDropTarget(TPoint p)
{
    int left = 0;
    int right = 0;
    // A point over no column leaves the current drop target as it is.
    const TColumnIndex target = FColumns->ColumnAndBoundsAt(p.X, left, right, true);
    if (target < 0)
        return;
    // The left half of the target means before: with edges 100 and 180 the midpoint is 140, so x =
    // 120 drops before.
    const bool before = p.X < (left + right) / 2;
    // Repaints happen only when the target or its side changes.
    if (target == FColumns->DropTarget && before == FColumns->DropBefore)
        return;
    const TColumnIndex old = FColumns->DropTarget;
    FColumns->DropTarget = target;
    FColumns->DropBefore = before;
    RepaintHeader(old);
    RepaintHeader(target);
}

void TLTHeader::EndHeaderDrag(TPoint p, bool insideWindow)
{
    const TColumnIndex dragged = FColumns->DragIndex;
    const TColumnIndex target = FColumns->DropTarget;
    TLazyTreeColumn* column = FColumns->ColumnAt(dragged);
    // The new position depends on the side and direction. From position 1 onto the target at 4
    // (draggedLeft): before gives 3, after gives 4. From 5 onto the target at 2: before gives 2,
    // after gives 3.
    if (column && target >= 0 && target != dragged && insideWindow) {
        const int oldPosition = column->Position();
        const int targetPosition = FColumns->ColumnAt(target)->Position();
        const bool draggedLeft = oldPosition < targetPosition;
        int position;
        if (FColumns->DropBefore)
            position = draggedLeft ? std::max(targetPosition - 1, 0) : targetPosition;
        else
            position = draggedLeft ? targetPosition : targetPosition + 1;
        column->SetPosition(position);
        FTree.FireHeaderDragged(dragged, oldPosition);
    } else if (column) {
        // A drag that ends outside the window, on no other column or on its own column reports a
        // drag out with the screen point.
        FTree.FireHeaderDraggedOut(dragged, FTree.ClientToScreen(p));
    }
    FColumns->DropTarget = NoColumn;
    RepaintHeader();
}

bool TLTHeader::HandleCapturedMove(TPoint p)
{
    // The first captured move turns a pending track into tracking and stops the header timer.
    if (FStates.Contains(hsTrackPending)) {
        FTree.KillHeaderTimer();
        FStates.Exclude(hsTrackPending).Include(hsTracking);
    }
    if (FStates.Contains(hsTracking)) {
        if (TLazyTreeColumn* column = FColumns->ColumnAt(FColumns->TrackIndex))
            column->SetWidth(p.X - FTrackLeft);
        return true;
    }
    if (FStates.Contains(hsDragPending)) {
        const int threshold = QApplication::startDragDistance();
        // The column is the one under the press point, not under the pointer now.
        const TColumnIndex column = FColumns->ColumnAtPoint({FDragStart.X, FDragStart.Y + FHeight}, true);
        if (!FOptions.Contains(hoDrag) || column < 0)
            return false;
        // Nothing starts until the pointer has moved beyond Qt's drag distance on some axis.
        if (std::abs(p.X - FDragStart.X) <= threshold && std::abs(p.Y - FDragStart.Y) <= threshold)
            return false;
        // The application can refuse the drag; the state then stays pending.
        if (!FTree.FireHeaderDragging(column))
            return false;
        FTree.KillHeaderTimer();
        const TColumnIndex pressed = FColumns->PressedIndex;
        FColumns->PressedIndex = NoColumn;
        FColumns->HoverIndex = NoColumn;
        RepaintHeader(pressed);
        FColumns->DragIndex = column;
        FStates.Exclude(hsDragPending).Include(hsDragging);
        // The image is built at the press point and then moved to where the pointer is now.
        PrepareColumnDragImage(column, FDragStart);
        FDragImage->MoveDragImage(TPoint::FromQt(FWidget->mapToGlobal(QPoint(p.X, p.Y + FHeight))), false);
        return true;
    }
    if (FStates.Contains(hsDragging)) {
        FDragImage->MoveDragImage(TPoint::FromQt(FWidget->mapToGlobal(QPoint(p.X, p.Y + FHeight))), false);
        UpdateDropTarget(p);
        return true;
    }
    return false;
}

bool TLTHeader::HeaderMessage(TMessage& message)
{
    switch (message.Msg) {
    case WM_SIZE:
        // hsAutoSizing stops the fit from running again while it is running, and nothing fits
        // during window creation; false lets the tree handle the size as well.
        if (FOptions.Contains(hoAutoResize) && !FStates.Contains(hsAutoSizing) &&
            !FTree.TreeStates().Contains(tsWindowCreating)) {
            FStates.Include(hsAutoSizing);
            FColumns->FitAutoSizeColumn();
            FStates.Exclude(hsAutoSizing);
            RepaintHeader();
        }
        return false;
    case WM_KILLFOCUS:
    case WM_KEYDOWN:
        // Among keys only Escape is handled here.
        if (message.Msg == WM_KEYDOWN && message.WParam != VK_ESCAPE)
            return false;
        // why: a drag or a resize that is only pending ends too; left pending, the next move of
        // the still held button would start what Escape was pressed to stop.
        if (FStates.Contains(hsDragging) || FStates.Contains(hsDragPending)) {
            StopColumnDrag();
            return true;
        }
        if (FStates.Contains(hsTracking) || FStates.Contains(hsTrackPending)) {
            FStates.Exclude(hsTracking).Exclude(hsTrackPending);
            return true;
        }
        return false;
    case WM_NCMOUSEMOVE: {
        const TPoint p = PointOf(message.LParam);
        // The mouse move event fires for every non-client move, inside the header or not.
        FTree.FireHeaderMouseMove(ShiftStateFromMouseFlags(message.WParam), p.X, p.Y + FHeight);
        if (PointInHeader(p)) {
            const TColumnIndex hover = FColumns->ColumnAtPoint({p.X, p.Y + FHeight}, true);
            if (hover != FColumns->HoverIndex || FColumns->PressedIndex != hover) {
                const TColumnIndex old = FColumns->HoverIndex;
                FColumns->HoverIndex = hover;
                // The header timer later clears hover state once the pointer has left the widget.
                FTree.StartHeaderTimer();
                RepaintHeader(old);
                RepaintHeader(hover);
            }
        }
        UpdateCursor(p);
        return true;
    }
    case WM_NCLBUTTONDOWN: {
        const TPoint p = PointOf(message.LParam);
        FTree.CancelHint();
        FTree.StopAutoScrollAndEditTimers();
        // The press point is recorded before the header test; a drag starting later measures from
        // it.
        FDragStart = p;
        if (!PointInHeader(p))
            return false;
        FTree.FireHeaderMouseDown(TMouseButton::mbLeft, ShiftStateFromMouseFlags(message.WParam), p.X, p.Y + FHeight);
        // A column edge takes the press for resizing; otherwise the column may be pressed and a
        // drag may become pending.
        if (FOptions.Contains(hoColumnResize) && SplitterIndexAt(p)) {
            FColumns->HoverIndex = NoColumn;
            FTrackStart = p;
            FStates.Include(hsTrackPending);
        } else {
            const TColumnIndex column = FColumns->ColumnAtPoint({p.X, p.Y + FHeight}, true);
            const TLazyTreeColumn* c = FColumns->ColumnAt(column);
            // Pressing needs coAllowClick and coEnabled; a pending drag needs only hoDrag and
            // coDraggable.
            if (c && c->Options().Contains(coAllowClick) && c->Options().Contains(coEnabled)) {
                FColumns->PressedIndex = column;
                RepaintHeader(column);
            }
            if (c && FOptions.Contains(hoDrag) && c->Options().Contains(coDraggable))
                FStates.Include(hsDragPending);
        }
        return true;
    }
    case WM_MOUSEMOVE:
        // With no header state the client move belongs to the tree.
        if (FStates.Empty())
            return false;
        HandleCapturedMove(PointOf(message.LParam));
        message.Result = 0;
        return true;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP: {
        const TPoint p = PointOf(message.LParam);
        FTree.CancelHint();
        // Read before the drag ends, since EndHeaderDrag and the clearing below change both
        // values.
        const bool stateWasSet = !FStates.Empty();
        const bool columnPressed = FColumns->PressedIndex >= 0;
        // A client release with no header state and no pressed column is the tree's own.
        if (message.Msg == WM_LBUTTONUP && !stateWasSet && !columnPressed)
            return false;
        if (FStates.Contains(hsDragging)) {
            FDragImage->FinishDragImage();
            const QRect window = FTree.rect();
            // Inside means x within the window's width and y from the header's top to the client
            // area's bottom.
            const bool inside = p.X >= 0 && p.X < window.width() && p.Y >= -FHeight && p.Y < FTree.ClientHeight();
            EndHeaderDrag(p, inside);
        }
        const TShiftState shift = ShiftStateFromMouseFlags(message.WParam);
        if (message.Msg == WM_NCLBUTTONUP) {
            HandleClick(p, TMouseButton::mbLeft, false, false);
            FTree.FireHeaderMouseUp(TMouseButton::mbLeft, shift, p.X, p.Y + FHeight);
        } else {
            // A client release clicks only when a column was pressed and no drag or track is under
            // way.
            if (columnPressed && !FStates.Contains(hsDragging) && !FStates.Contains(hsTracking) &&
                FColumns->DragIndex < 0)
                HandleClick(p, TMouseButton::mbLeft, false, false);
            if (stateWasSet)
                FTree.FireHeaderMouseUp(TMouseButton::mbLeft, shift, p.X, p.Y + FHeight);
        }
        // Every release ends every header state, whatever it was.
        FColumns->TrackIndex = NoColumn;
        FColumns->PressedIndex = NoColumn;
        FColumns->DragIndex = NoColumn;
        FStates.Exclude(hsDragging).Exclude(hsDragPending).Exclude(hsTracking).Exclude(hsTrackPending);
        RepaintHeader();
        return true;
    }
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDBLCLK: {
        const TPoint p = PointOf(message.LParam);
        if (!PointInHeader(p))
            return false;
        const TMouseButton button = message.Msg == WM_NCRBUTTONDBLCLK   ? TMouseButton::mbRight
                                    : message.Msg == WM_NCMBUTTONDBLCLK ? TMouseButton::mbMiddle
                                                                        : TMouseButton::mbLeft;
        // A double click on a column edge sizes the column to its widest cell, never below its
        // MinWidth, and clears ClickIndex so no double click event follows.
        if (FOptions.Contains(hoDblClickResize) && SplitterIndexAt(p)) {
            TLazyTreeColumn* column = FColumns->ColumnAt(FColumns->TrackIndex);
            FColumns->AnimatedColumnResize(column->Index(),
                                           std::max(column->MinWidth(), FTree.WidestCellInColumn(column->Index())));
            FColumns->ClickIndex = NoColumn;
        } else {
            HandleClick(p, button, true, true);
        }
        // The double click event fires only when HandleClick recorded a click.
        if (FColumns->ClickIndex >= 0) {
            TShiftState shift = ShiftStateFromMouseFlags(message.WParam);
            shift.Include(ssDouble);
            FTree.FireHeaderDblClick(FColumns->ClickIndex, button, shift, p.X, p.Y + FHeight);
        }
        return true;
    }
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN: {
        const TPoint p = PointOf(message.LParam);
        if (!PointInHeader(p))
            return false;
        FTree.FireHeaderMouseDown(message.Msg == WM_NCRBUTTONDOWN ? TMouseButton::mbRight : TMouseButton::mbMiddle,
                                  ShiftStateFromMouseFlags(message.WParam), p.X, p.Y + FHeight);
        return true;
    }
    case WM_NCRBUTTONUP: {
        const TPoint p = PointOf(message.LParam);
        // Hints are cancelled except at design time.
        if (!FTree.ComponentState().Contains(csDesigning))
            FTree.CancelHint();
        if (!PointInHeader(p))
            return false;
        HandleClick(p, TMouseButton::mbRight, true, false);
        FTree.FireHeaderMouseUp(TMouseButton::mbRight, ShiftStateFromMouseFlags(message.WParam), p.X, p.Y + FHeight);
        FColumns->PressedIndex = NoColumn;
        FColumns->TrackIndex = NoColumn;
        // Before the popup opens, auto scrolling and the header timer stop and hover state is
        // cleared.
        if (FPopupMenu) {
            FTree.StopAutoScroll();
            FTree.KillHeaderTimer();
            FColumns->HoverIndex = NoColumn;
            FPopupMenu->popup(FTree.ClientToScreen(p).ToQt());
        }
        return true;
    }
    case WM_NCMBUTTONUP: {
        const TPoint p = PointOf(message.LParam);
        if (!PointInHeader(p))
            return false;
        HandleClick(p, TMouseButton::mbMiddle, true, false);
        FTree.FireHeaderMouseUp(TMouseButton::mbMiddle, ShiftStateFromMouseFlags(message.WParam), p.X,
                                p.Y + FHeight);
        FColumns->PressedIndex = NoColumn;
        return true;
    }
    case WM_TIMER:
        // Other timers are left to the tree.
        if (message.WParam != HeaderTimer)
            return false;
        {
            const QPoint local = FWidget->mapFromGlobal(QCursor::pos());
            // Hover state is cleared once the pointer is outside the widget or the pressed column
            // differs from the hovered one.
            const bool left = !FWidget->rect().contains(local);
            if (left || FColumns->PressedIndex != FColumns->HoverIndex) {
                FTree.KillHeaderTimer();
                FColumns->HoverIndex = FColumns->ClickIndex = FColumns->PressedIndex = NoColumn;
                RepaintHeader();
            }
        }
        return true;
    default:
        return false;
    }
}

// ---- the header stream

void TLTHeader::WriteHeaderStream(TStream& stream) const
{
    // Stream layout: the marker -1, the version 3, the column block, then int32 fields; the font
    // name is length-prefixed, and the main column, sort column and direction come last.
    WriteInt32(stream, -1);
    WriteInt32(stream, 3);
    FColumns->WriteColumnBlock(stream);
    WriteInt32(stream, FAutoSizeIndex);
    WriteInt32(stream, FBackground);
    WriteInt32(stream, FHeight);
    // Options keep their low 16 bits, the style its low 8 bits, as the reader masks them.
    WriteInt32(stream, static_cast<std::int32_t>(FOptions.Bits() & 0xFFFF));
    WriteInt32(stream, static_cast<std::int32_t>(FStyle) & 0xFF);
    WriteInt32(stream, FFont.Color());
    WriteInt32(stream, FFont.Height());
    const std::string& name = FFont.Name();
    WriteInt32(stream, static_cast<std::int32_t>(name.size()));
    stream.WriteString(name);
    WriteInt32(stream, static_cast<std::int32_t>(FFont.Pitch()) & 0x7F);
    WriteInt32(stream, static_cast<std::int32_t>(FFont.Style().Bits() & 0xFF));
    WriteInt32(stream, FMainColumn);
    WriteInt32(stream, FSortColumn);
    WriteInt32(stream, static_cast<std::int32_t>(FSortDirection));
}

void TLTHeader::ReadHeaderStream(TStream& stream)
{
    // Options are cleared while the column block is read, so option-driven work does not run
    // against partly read columns.
    FStates.Include(hsLoading);
    const TLTHeaderOptions savedOptions = FOptions;
    FOptions = {};
    try {
        const std::int64_t start = stream.Position();
        int version = -1;
        // A stream without the -1 marker is rewound and read as version -1, which has no main
        // column, sort column or direction.
        if (ReadInt32(stream) == -1)
            version = ReadInt32(stream);
        else
            stream.SetPosition(start);
        FColumns->ReadColumnBlock(stream, version);
        FOptions = savedOptions;
        SetAutoSizeIndex(ReadInt32(stream));
        SetBackground(ReadInt32(stream));
        SetHeight(ReadInt32(stream));
        // Options are read here but applied after the font, once the other values are in place.
        const auto options = TLTHeaderOptions::FromBits(static_cast<std::uint32_t>(ReadInt32(stream)) & 0xFFFF);
        SetStyle(EnumOr(ReadInt32(stream) & 0xFF, TLTHeaderStyle::hsXPStyle, TLTHeaderStyle::hsThickButtons));
        TFont font;
        font.SetColor(ReadInt32(stream));
        font.SetHeight(ReadInt32(stream));
        const std::int32_t nameLength = ReadInt32(stream);
        // The length goes to RequireBytes before it sizes the string.
        RequireBytes(stream, nameLength);
        std::string name(static_cast<size_t>(nameLength), '\0');
        stream.ReadBuffer(name.data(), nameLength);
        font.SetName(name);
        font.SetPitch(EnumOr(ReadInt32(stream) & 0x7F, TFontPitch::fpFixed, TFontPitch::fpDefault));
        // Only the low 4 bits of the stored font style are kept.
        font.SetStyle(TFontStyles::FromBits(static_cast<std::uint32_t>(ReadInt32(stream)) & 0x0F));
        SetFont(font);
        SetOptions(options);
        if (version > 0) {
            SetMainColumn(ReadInt32(stream));
            SetSortColumn(ReadInt32(stream));
            SetSortDirection(EnumOr(ReadInt32(stream), TSortDirection::sdDescending, TSortDirection::sdAscending));
        }
    } catch (...) {
        // A failure before the options were put back restores them.
        if (FOptions.Empty())
            FOptions = savedOptions;
        FStates.Exclude(hsLoading);
        // On failure, as on success, the loading flag is cleared and the tree hears of a resize of
        // all columns; the exception is then passed on.
        FTree.ColumnResized(NoColumn);
        throw;
    }
    FStates.Exclude(hsLoading);
    FTree.ColumnResized(NoColumn);
}
