/*
 * Dock-site controls that the docking framework's own drag drives. TExDockCustomControl answers
 * the drag manager's site calls: it widens the hit area, places the drop frame either from the
 * target's dock manager or as a floating rectangle around the mouse, and on the drop docks the
 * control into itself and updates the manager's zones. Its WndProc sends the three dock messages
 * to overridable handlers, and undocking first lets a closing host form hand its place to the form
 * it floated. RefreshHostCaption rebuilds the enclosing host form's caption from its visible
 * clients and passes the change outward through any enclosing sites. TExDockCustomPanel turns the
 * dock manager on and supplies a TExDockTree as that manager.
 */
#include "ExLib/run/docking/sites/ExDockCustomControl.h"

#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockHostForms.h"
#include "ExLib/run/docking/drag/ExDockDragObject.h"

#include <QPainter>
#include <cmath>

TExDockCustomControl::TExDockCustomControl(TComponent* AOwner, QWidget* parent)
    : TExCustomControl(AOwner, parent), TDockSite(static_cast<TWinControlCore&>(*this))
{
}

TExDockCustomControl::~TExDockCustomControl()
{
    // invariant: the site lets go of its clients and its tree while it is still whole.
    ReleaseDockClients();
    ReleaseDockManager();
}

void TExDockCustomControl::QuerySiteInfo(TExDockDragDockObject& source, TWinControlCore* client,
                                         TRect& influenceRect, TPoint mousePos, bool& canDock)
{
    (void)source, (void)client, (void)mousePos, (void)canDock;
    // With 10 on each side, a site whose screen rectangle is (100,100)-(300,200) gets the
    // influence rectangle (90,90)-(310,210), so a drag just outside the edge still finds this
    // site.
    influenceRect = ScreenBounds(*this);
    InflateRect(influenceRect, 10, 10);
}

void TExDockCustomControl::DragOverSite(TExDockDragDockObject& source, int x, int y, TDragState state, bool& accept)
{
    (void)x, (void)y, (void)state, (void)accept;
    // Only the drop frame is recomputed; accept is left as the caller passed it.
    PositionDropRect(source);
}

void TExDockCustomControl::PositionDropRect(TExDockDragDockObject& source)
{
    // A target that is a dock site with an active manager starts from its screen bounds; only a
    // custom panel's manager narrows that to the zone for DropControl and DropAlign, and any other
    // managed site keeps its whole rectangle.
    auto* target = dynamic_cast<TDockSite*>(source.DropTarget);
    if (target && target->UseDockManager() && target->DockManager()) {
        TRect r = ScreenBounds(*source.DropTarget);
        if (auto* panel = dynamic_cast<TExDockCustomPanel*>(source.DropTarget))
            if (IDockManager* manager = panel->DockManager())
                manager->PositionDockRect(source.Control, source.DropControl, source.DropAlign, r);
        source.DockRect = r;
        return;
    }
    // Otherwise the frame is the control's undocked size, placed so the mouse keeps its relative
    // spot: w = 200, MouseRatioX = 0.25 and DragPos.X = 500 give left = 500 - 50 = 450.
    const int w = UndockWidth(*source.Control);
    const int h = UndockHeight(*source.Control);
    const int left = static_cast<int>(std::nearbyint(source.DragPos.X - w * source.MouseRatioX));
    const int top = static_cast<int>(std::nearbyint(source.DragPos.Y - h * source.MouseRatioY));
    TRect r = Bounds(left, top, w, h);
    source.KeepMouseInRect(r);
    source.DockRect = r;
}

void TExDockCustomControl::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    TWinControlCore* control = source.Control;
    TRect r = source.DockRect;
    // DockRect is in screen coordinates, while Dock takes a rectangle relative to this control's
    // client origin, so that origin is subtracted.
    const TPoint origin = ClientToScreen({0, 0});
    OffsetRect(r, -origin.X, -origin.Y);
    {
        // Alignment stays off from Dock through the manager's InsertControl, so the site is not
        // realigned between the two steps; it comes back when the scope ends.
        const TAlignDisabler disabled(Widget());
        Dock(*control, this, r);
        if (UseDockManager() && DockManager())
            DockManager()->InsertControl(control, source.DropAlign, source.DropControl);
    }
    // After the drop the form holding the site comes to the front, then the dropped form is
    // settled, and OnDockDrop runs last.
    if (TCustomForm* form = FormOf(this))
        form->raise();
    SettleDroppedForm(control);
    DoDockDrop(source, x, y);
}

bool TExDockCustomControl::UndockFromSite(TWinControlCore* newTarget, TWinControlCore* client)
{
    // The site's message result decides: zero means the client was let go.
    return Perform(CM_UNDOCKCLIENT, reinterpret_cast<WPARAM>(newTarget), reinterpret_cast<LPARAM>(client)) == 0;
}

void TExDockCustomControl::QueryDockEdge(TExDockDragDockObject& source, TPoint mousePos, TAlign& align)
{
    (void)source;
    align = DockEdgeOf(*this, mousePos);
}

void TExDockCustomControl::RefreshHostCaption(TWinControlCore* exclude)
{
    // Only a site whose direct parent is a dockable host form has a caption to build.
    auto* host = dynamic_cast<TExDockableForm*>(Parent());
    if (!host)
        return;
    std::string caption;
    for (int i = 0; i < DockClientCount(); ++i) {
        TWinControlCore* c = DockClients(i);
        // `exclude` leaves out a client that is about to go; visible clients "A" and "B" give "A B
        // ", trailing space included.
        if (c != exclude && ControlVisible(*c))
            caption += c->Text() + " ";
    }
    host->SetCaption(caption);
    // The new caption also reaches the tab when the host is the active page of a tab page control,
    // and an enclosing custom site rebuilds its own host's caption, and so on outward.
    TDockSite* outer = HostDockSite(*host);
    if (auto* pages = dynamic_cast<TExDockTabPageControl*>(outer))
        if (TExDockTabSheet* active = pages->ActivePage(); active && pages->PageOfControl(host) == active)
            active->SetCaption(host->Caption());
    if (auto* outerControl = dynamic_cast<TExDockCustomControl*>(outer))
        outerControl->RefreshHostCaption(nullptr);
}

void TExDockCustomControl::UndockClientMessage(TMessage& m)
{
    // The hand-over comes before the default handling of the undock message.
    HandOverToFloatingChild(reinterpret_cast<TWinControlCore*>(m.LParam));
    DefaultDockHandler(m);
}

void TExDockCustomControl::HandOverToFloatingChild(TWinControlCore* control)
{
    // A host that leaves hands its place to the form it floated when it closed.
    auto* leaving = dynamic_cast<TExDockableForm*>(control);
    if (leaving && leaving->FloatingChild) {
        TWinControlCore* child = leaving->FloatingChild;
        // A form that filled a tab page is laid out by this site's manager from now on.
        SetAlign(*child, TAlign::alNone);
        // A tab page control takes the child by ManualDock; any other site docks it filling the
        // whole site, with alignment held off meanwhile.
        if (dynamic_cast<TExDockTabPageControl*>(this)) {
            ManualDock(*child, this, nullptr, TAlign::alNone);
        } else {
            const TAlignDisabler disabled(Widget());
            TRect r = ScreenBounds(*this);
            Dock(*child, this, Rect(0, 0, r.Width(), r.Height()));
        }
        // The child is made visible and takes the leaving host's zone in the manager's tree.
        child->SetVisible(true);
        if (auto* manager = ExDockManager())
            manager->ReplaceZoneControl(leaving, child);
    }
}

void TExDockCustomControl::WndProc(TMessage& m)
{
    // The three dock messages go only to their overridable handlers and do not reach the base
    // WndProc.
    switch (m.Msg) {
    case CM_DOCKCLIENT: DockClientMessage(m); return;
    case CM_UNDOCKCLIENT: UndockClientMessage(m); return;
    case CM_DOCKNOTIFICATION: DockNotification(m); return;
    default: TExCustomControl::WndProc(m);
    }
}

void TExDockCustomControl::Paint()
{
    Canvas().Brush().SetColor(Color());
    Canvas().FillRect(ClientRect());
    // The manager draws its own parts over the filled background.
    if (UseDockManager() && DockManager())
        DockManager()->PaintSite(Canvas().Handle());
}

void TExDockCustomControl::Resized()
{
    if (UseDockManager() && DockManager())
        DockManager()->ResetBounds(false);
}

TExDockCustomPanel::TExDockCustomPanel(TComponent* AOwner, QWidget* parent) : TExDockCustomControl(AOwner, parent)
{
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                  csDoubleClicks, csReplicatable});
    SetColor(clBtnFace);
    setAutoFillBackground(true);
    SetUseDockManager(true);
}

TExDockCustomPanel::~TExDockCustomPanel()
{
    // The panel stops being a dock site before its base classes are destroyed.
    SetDockSite(this, false);
}

std::unique_ptr<IDockManager> TExDockCustomPanel::CreateDockManager()
{
    auto tree = std::make_unique<TExDockTree>(*this, nullptr);
    // WA_OpaquePaintEvent tells Qt the widget paints every pixel itself, which Paint does by
    // filling the whole client rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    return tree;
}
