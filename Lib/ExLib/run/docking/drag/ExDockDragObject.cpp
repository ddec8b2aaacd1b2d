/*
 * Draws and moves the frame that marks where a dragged control would land, keeps that frame under
 * the mouse, passes the end of a drag to the global dock manager and finds the docked client under
 * the mouse. DrawFrame creates the overlay on first use. UpdateFrame erases the frame at
 * ShownRect, draws it at DockRect and then records DockRect as ShownRect, so the two rects must be
 * kept in step by every caller that moves the frame.
 */
#include "ExLib/run/docking/drag/ExDockDragObject.h"

#include "ExLib/run/docking/control/ExDockGlobals.h"

#include <QApplication>
#include <QWidget>

TExDockDragDockObject::TExDockDragDockObject(TWinControlCore* control) : TDragDockObject(control) {}

TExDockDragDockObject::~TExDockDragDockObject() = default;

void TExDockDragDockObject::GetFrameInfo(int& thickness, bool erase, TRect& rect)
{
    thickness = GetFrameThickness();
    // Erasing targets what is on screen (ShownRect); drawing targets where the drop would go now
    // (DockRect).
    rect = erase ? ShownRect : DockRect;
}

void TExDockDragDockObject::DrawFrame(bool erase)
{
    int thickness = 0;
    TRect r;
    GetFrameInfo(thickness, erase, r);
    // Only the thickness at the first draw is passed to the overlay here.
    if (!FOverlay)
        FOverlay = std::make_unique<TExDockOverlay>(nullptr, thickness);
    if (erase) {
        // Erasing what shows; a frame that is not shown stays hidden.
        if (FOverlay->Shown() && FOverlay->ShownRect() == r)
            FOverlay->Hide();
        return;
    }
    FOverlay->Xor(r);
}

void TExDockDragDockObject::UpdateFrame(bool wasDragging)
{
    // Nothing to do when the frame already shows at DockRect.
    if (DockRect == ShownRect && FOverlay && FOverlay->Shown())
        return;
    // A frame from an earlier move is erased at its old place before the new one is drawn.
    if (wasDragging)
        DrawFrame(true);
    DrawFrame(false);
    ShownRect = DockRect;
}

void TExDockDragDockObject::KeepMouseInRect(TRect& r)
{
    // Shifts by whichever edge is nearer. For example, Left 100, Right 200 and mouse X 250 give
    // toLeft 150 and toRight 50, so the rect moves 50 and its right edge lands on the mouse.
    if (DragPos.X < r.Left || DragPos.X > r.Right) {
        const int toLeft = DragPos.X - r.Left;
        const int toRight = DragPos.X - r.Right;
        OffsetRect(r, std::abs(toLeft) < std::abs(toRight) ? toLeft : toRight, 0);
    }
    if (DragPos.Y < r.Top || DragPos.Y > r.Bottom) {
        const int toTop = DragPos.Y - r.Top;
        const int toBottom = DragPos.Y - r.Bottom;
        OffsetRect(r, 0, std::abs(toTop) < std::abs(toBottom) ? toTop : toBottom);
    }
}

void TExDockDragDockObject::NotifyEnd(TWinControlCore* target, int x, int y)
{
    if (TExGlobalDockManager* manager = GlobalDockManager())
        manager->NotifyDragEnd(target, x, y);
}

void TExDockDragDockObject::CompleteDrag(TWinControlCore* target, int x, bool accepted, int y)
{
    // A refused drop is reported with a null target.
    NotifyEnd(accepted ? target : nullptr, x, y);
}

Qt::CursorShape TExDockDragDockObject::DragCursorFor(bool accepted, int x, int y)
{
    (void)accepted, (void)x, (void)y;
    // The arrow is returned whatever the acceptance or position.
    return Qt::ArrowCursor;
}

TWinControlCore* TExDockDragDockObject::FindDropControl()
{
    // No drop control unless the target is a dock site with a manager and at least one client
    // other than the dragged control itself. Otherwise the walk starts at the deepest widget under
    // DragPos and climbs to the site, returning the first widget whose control is one of the
    // site's dock clients.
    auto* site = dynamic_cast<TDockSite*>(DropTarget);
    if (!site || !site->DockManager() || site->DockClientCount() == 0)
        return nullptr;
    if (site->DockClientCount() == 1 && site->DockClients(0) == Control)
        return nullptr;
    QWidget* siteWidget = DropTarget->Widget();
    QWidget* w = siteWidget->childAt(siteWidget->mapFromGlobal(DragPos.ToQt()));
    for (; w && w != siteWidget; w = w->parentWidget())
        if (TWinControlCore* c = TWinControlCore::ControlOf(w); c && site->HasDockClient(c))
            return c;
    return nullptr;
}
