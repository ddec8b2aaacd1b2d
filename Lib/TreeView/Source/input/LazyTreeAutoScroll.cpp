// Scrolling by the mouse: the wheel, automatic scrolling near the borders during drags and the
// rubber band, and wheel panning with its small window and direction cursors.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTScrollBarOptions.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/input/LTPanningWindow.h"
#include "TreeView/Source/transfer/LTDragManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <chrono>

namespace {

// The pointer must move more than 8 pixels from where panning began before a direction counts, and
// the same 8 pixels are taken off the panning speed.
constexpr int PanningDeadZone = 8;
// Milliseconds between panning steps.
constexpr unsigned PanningInterval = 20;

// A steady clock in milliseconds for the auto-scroll delay.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool TBaseLazyTree::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    // Any wheel turn ends panning first; a wheel turn the base class handles is not processed
    // further.
    EndWheelPanning();
    if (TQtScrollControl<QAbstractScrollArea>::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    // Whole notches, truncated toward zero, drive Ctrl scrolling and horizontal scrolling; a
    // partial notch gives 0.
    const int notches = wheelDelta / WHEEL_DELTA;
    const int rowHeight = static_cast<int>(FDefaultNodeHeight);
    if (FRangeY > ClientHeight()) {
        int rows;
        if (shift.Contains(ssCtrl)) {
            // Ctrl scrolls by pages: the rows that fit in the client times the notches, so a
            // 300-pixel client with 18-pixel rows moves 16 rows per notch.
            rows = (ClientHeight() / rowHeight) * notches;
        } else {
            // why: touchpads report fractions of a notch; they add up instead of being lost.
            const int total = FWheelRemainder + wheelDelta * QApplication::wheelScrollLines();
            // The remainder carries over between calls. With 3 lines per notch, a delta of 30
            // gives 90, which is no row yet with 90 kept; the next 30 makes 180, which is one row
            // with 60 kept.
            rows = total / WHEEL_DELTA;
            FWheelRemainder = total % WHEEL_DELTA;
        }
        SetOffsetY(FOffsetY + rows * rowHeight);
    } else {
        const int indent = static_cast<int>(FIndent);
        // Without vertical room each notch moves one indent sideways, or with Ctrl a client
        // width's worth of indents; std::max avoids a division by zero when the indent is 0.
        const int units = shift.Contains(ssCtrl) ? (ClientWidth() / std::max(indent, 1)) * notches : notches;
        SetOffsetX(FOffsetX + units * indent);
    }
    return true;
}

bool TBaseLazyTree::AutoScrollAllowed()
{
    // Auto scrolling needs the option or active panning, a header in no state, and something to
    // scroll for: a mouse selection, a drop target, a drag of the tree's own, or panning.
    const bool panning = FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling);
    const bool headerIdle = !FHeader || FHeader->States().Empty();
    return (HasOption(toAutoScroll) || panning) && headerIdle &&
           (MouseSelecting() || FDropTargetNow || FStates.Contains(tsLibDragging) || panning);
}

TScrollDirections TBaseLazyTree::AutoScrollDirectionsAt(int x, int y)
{
    TScrollDirections directions;
    if (!AutoScrollAllowed())
        return directions;
    // While panning, direction comes from the pointer's offset to the starting point beyond the
    // dead zone; both axes count on their own, so diagonals occur, and there is no delay.
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) {
        const int dx = x - FLastClickPos.X;
        const int dy = y - FLastClickPos.Y;
        if (dx < -PanningDeadZone)
            directions.Include(sdLeft);
        if (dx > PanningDeadZone)
            directions.Include(sdRight);
        if (dy < -PanningDeadZone)
            directions.Include(sdUp);
        if (dy > PanningDeadZone)
            directions.Include(sdDown);
        return directions;
    }
    // The border zone is one default row height wide, and a direction counts only while the
    // content can still move that way.
    const int zone = static_cast<int>(FDefaultNodeHeight);
    if (x < zone && FOffsetX != 0)
        directions.Include(sdLeft);
    if (FRangeX + FOffsetX > ClientWidth() && x > ClientWidth() - zone)
        directions.Include(sdRight);
    if (y < zone && FOffsetY != 0)
        directions.Include(sdUp);
    if (FRangeY + FOffsetY > ClientHeight() && y > ClientHeight() - zone)
        directions.Include(sdDown);
    if (directions.Empty()) {
        // Leaving every zone resets the delay clock.
        FScrollStartTime = 0;
        return directions;
    }
    // The delay applies only inside the client while not acting as a drop target; meanwhile an
    // empty set is returned but the start time is kept.
    if (!FDropTargetNow && ClientRect().Contains({x, y})) {
        // Over the tree itself the scrolling waits a moment, so that a drag can end near a border.
        if (FScrollStartTime == 0)
            FScrollStartTime = NowMs();
        if (NowMs() - FScrollStartTime < static_cast<std::int64_t>(FAutoScrollDelay))
            return {};
    }
    return directions;
}

void TBaseLazyTree::StartAutoScrollTimer(int x, int y)
{
    FScrollDirections = AutoScrollDirectionsAt(x, y);
    // Panning runs its own timer started in BeginWheelPanning, so only the directions are updated
    // here.
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling))
        return;
    if (!FScrollDirections.Empty()) {
        // The first direction starts the timer with the delay; later calls leave a running timer
        // alone, and having no direction stops it.
        if (!FStates.Contains(tsScrollPending) && !FStates.Contains(tsScrolling)) {
            ShiftTreeStates(tsScrollPending, {});
            SetTimer(ScrollTimer, FAutoScrollDelay);
        }
    } else if (FStates.Contains(tsScrollPending) || FStates.Contains(tsScrolling)) {
        StopAutoScroll();
    }
}

void TBaseLazyTree::StopAutoScroll()
{
    KillTreeTimer(ScrollTimer);
    ShiftTreeStates({}, TLazyTreeStates{tsScrollPending, tsScrolling});
}

// One timer step. A drag over the tree instead repeats the drag-over through the drag manager and
// stops once no direction is left.
void TBaseLazyTree::AutoScrollStep()
{
    if (FDropTargetNow && FDragManager && FDragManager->IsDropTargetNow()) {
        // A drag over the tree scrolls in its own steps, as its drag loop asks the target again.
        FDragManager->RepeatDragOver();
        FScrollDirections = AutoScrollDirectionsAt(FLastMousePos.X, FLastMousePos.Y);
        if (FScrollDirections.Empty())
            StopAutoScroll();
        return;
    }
    const bool panning = FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling);
    const bool banding = FStates.Contains(tsDrawSelecting);
    const TPoint p = FLastMousePos;
    const bool inside = ClientRect().Contains(p);
    // Outside the client only the rubber band, panning or a drop target keep scrolling.
    if (!banding && !panning && !inside && !FDropTargetNow)
        return;
    int dx = 0;
    int dy = 0;
    const int vertical = std::min(FScrollBarOptions->VerticalIncrement(), ClientHeight());
    const int horizontal = FScrollBarOptions->HorizontalIncrement();
    // Panning speed is the distance beyond the dead zone: 30 pixels to the right moves 22 pixels
    // per step. Otherwise the increment is used inside the client and multiplied by the distance
    // outside it: 5 pixels below with an increment of 20 gives 100.
    auto amount = [&](TScrollDirection direction) {
        if (panning) {
            const int distance = direction == sdLeft || direction == sdRight ? std::abs(p.X - FLastClickPos.X)
                                                                               : std::abs(p.Y - FLastClickPos.Y);
            return std::max(distance - PanningDeadZone, 0);
        }
        const int increment = direction == sdLeft || direction == sdRight ? horizontal : vertical;
        if (inside)
            return increment;
        int outside = 0;
        switch (direction) {
        case sdLeft:
            outside = -p.X;
            break;
        case sdRight:
            outside = p.X - ClientWidth();
            break;
        case sdUp:
            outside = -p.Y;
            break;
        default:
            outside = p.Y - ClientHeight();
            break;
        }
        return increment * std::max(outside, 1);
    };
    // Offsets are zero or negative. Up and left act only while the offset is below zero, down and
    // right only while content remains past the client; a direction that reached its end is
    // dropped.
    if (FScrollDirections.Contains(sdUp)) {
        if (FOffsetY >= 0)
            FScrollDirections.Exclude(sdUp);
        else
            dy = amount(sdUp);
    }
    if (FScrollDirections.Contains(sdDown)) {
        if (FOffsetY <= ClientHeight() - FRangeY)
            FScrollDirections.Exclude(sdDown);
        else
            dy = -amount(sdDown);
    }
    if (FScrollDirections.Contains(sdLeft)) {
        if (FOffsetX >= 0)
            FScrollDirections.Exclude(sdLeft);
        else
            dx = amount(sdLeft);
    }
    if (FScrollDirections.Contains(sdRight)) {
        if (FOffsetX <= ClientWidth() - FRangeX)
            FScrollDirections.Exclude(sdRight);
        else
            dx = -amount(sdRight);
    }
    if (dx != 0 || dy != 0) {
        if (banding) {
            // The band's free corner stays under the mouse while the content moves.
            ApplyScrollOffset({FOffsetX + dx, FOffsetY + dy});
            ComputeDrawSelectionRect(p.X, p.Y);
            ApplyBandSelection(p.X, p.Y);
            InvalidateClient();
        } else {
            ApplyScrollOffset({FOffsetX + dx, FOffsetY + dy});
        }
        viewport()->update();
    }
    // Panning keeps its timer running until EndWheelPanning even with no direction left.
    if (FScrollDirections.Empty() && !panning)
        StopAutoScroll();
}

// Starts panning: replaces any auto-scroll timer, picks the picture by which axes can scroll
// (neither axis also gives the vertical picture), shows the window at the start point with a
// router that paints it, grabs the mouse on the viewport and steps every 20 ms.
void TBaseLazyTree::BeginWheelPanning(TPoint position)
{
    KillTreeTimer(ScrollTimer);
    ShiftTreeStates(TLazyTreeStates{tsWheelPanning, tsWheelScrolling}, {});
    const bool wide = FRangeX > ClientWidth();
    const bool tall = FRangeY > ClientHeight();
    const QImage image = PanningImage(wide && tall ? TPanningShape::MoveAll
                                      : wide       ? TPanningShape::MoveEW
                                                   : TPanningShape::MoveNS);
    FPanningWindow = std::make_unique<TLTPanningWindow>(
        this, image, ClientToScreen(position).ToQt(),
        [this](QWidget* window, QEvent* event) { return PanWindowMessage(window, event); });
    FPanningWindow->show();
    setFocus();
    viewport()->grabMouse();
    SetTimer(ScrollTimer, PanningInterval);
}

void TBaseLazyTree::EndWheelPanning()
{
    // Does nothing unless panning; otherwise it destroys the window and resets the cached cursor
    // shape, so the next panning sets its cursor afresh.
    if (!FStates.Contains(tsWheelPanning) && !FStates.Contains(tsWheelScrolling))
        return;
    KillTreeTimer(ScrollTimer);
    viewport()->releaseMouse();
    ShiftTreeStates({}, TLazyTreeStates{tsWheelPanning, tsWheelScrolling});
    FPanningWindow.reset();
    FPanningShape = -1;
    ApplyCursor();
}

void TBaseLazyTree::PickPanningCursor(int x, int y)
{
    const int dx = x - FLastClickPos.X;
    const int dy = y - FLastClickPos.Y;
    const bool wide = FRangeX > ClientWidth();
    const bool tall = FRangeY > ClientHeight();
    TPanningShape shape;
    // Within 7 pixels on both axes the neutral cursor for the scrollable axes is shown; beyond
    // that the cursor shows the direction, with diagonals only when both axes scroll.
    if (std::abs(dx) > 7 || std::abs(dy) > 7) {
        const bool west = dx < -PanningDeadZone;
        const bool east = dx > PanningDeadZone;
        const bool north = y < FLastClickPos.Y;
        if (wide && tall) {
            if (west)
                shape = dy < -PanningDeadZone ? TPanningShape::MoveNW
                        : dy > PanningDeadZone ? TPanningShape::MoveSW
                                               : TPanningShape::MoveW;
            else if (east)
                shape = dy < -PanningDeadZone ? TPanningShape::MoveNE
                        : dy > PanningDeadZone ? TPanningShape::MoveSE
                                               : TPanningShape::MoveE;
            else
                shape = north ? TPanningShape::MoveN : TPanningShape::MoveS;
        } else if (wide) {
            shape = dx < 0 ? TPanningShape::MoveW : TPanningShape::MoveE;
        } else {
            shape = dy < 0 ? TPanningShape::MoveN : TPanningShape::MoveS;
        }
    } else {
        shape = !wide ? TPanningShape::MoveNS : tall ? TPanningShape::MoveAll : TPanningShape::MoveEW;
    }
    // The cached shape avoids setting the same cursor on every mouse move.
    if (static_cast<int>(shape) == FPanningShape)
        return;
    FPanningShape = static_cast<int>(shape);
    viewport()->setCursor(PanningCursor(shape));
}

bool TBaseLazyTree::PanWindowMessage(QWidget* window, QEvent* event)
{
    // Only paint events of a panning window are handled: the picture is drawn and true returned,
    // so the window's own handling is skipped; every other event goes on to the default handling.
    if (event->type() != QEvent::Paint)
        return false;
    const auto* panning = dynamic_cast<TLTPanningWindow*>(window);
    if (!panning)
        return false;
    QPainter painter(window);
    painter.drawImage(0, 0, panning->Image());
    return true;
}
