/*
 * Turns the owner form into a dock client. The constructor switches the form to automatic dock
 * dragging and makes it a frameless tool window. It also attaches two child watchers: one turns
 * focus changes into FormEnterHook and FormExitHook, the other ties the form, when shown as its
 * own window, to the main window as a transient. Most hooks forward to the attached dock style and
 * do nothing, or fall back to a default, when there is none. FormWindowProcHook filters the form's
 * messages, turning caption mouse messages into NC events and a left press on the caption into a
 * global drag. CreateConjoinHost and CreateTabHost build the host forms two controls share,
 * copying this client's settings into the host's own client.
 */
#include "ExLib/run/docking/control/ExDockClient.h"

#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockHostForms.h"
#include "ExLib/run/docking/control/ExDockPanel.h"
#include "ExLib/run/docking/control/ExDockServer.h"
#include "ExLib/run/docking/drag/ExDockDragObject.h"

#include "Platform/core/Application.h"

#include <QApplication>
#include <QWindow>
#include <cstdio>

namespace {

// Tells the client when the focus enters or leaves its form.
class TFocusWatch : public QObject {
public:
    // QObject(form) makes the watch a child of the form, so it goes with the form. Passing this as
    // the connection context drops the lambda when the watch is deleted, so FClient is reached
    // only while the watch lives.
    TFocusWatch(TExDockClient& client, TCustomForm* form) : QObject(form), FClient(client), FForm(form)
    {
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            // A widget counts as inside when it is the form or any descendant of it. A focus move
            // between two widgets inside the form leaves both flags true and fires neither hook.
            const bool wasIn = old && (old == FForm || FForm->isAncestorOf(old));
            const bool isIn = now && (now == FForm || FForm->isAncestorOf(now));
            // Exceptions are stopped here so that none leaves the Qt slot; HandleCurrentException
            // takes them instead.
            try {
                if (isIn && !wasIn)
                    FClient.FormEnterHook();
                else if (wasIn && !isIn)
                    FClient.FormExitHook();
            } catch (...) {
                HandleCurrentException();
            }
        });
    }

private:
    // The client outlives this reference: the client's destructor deletes the watch before it
    // resets anything else.
    TExDockClient& FClient;
    TCustomForm* FForm;
};

// The window that a floating form of `client` belongs to: that of the dock server its style
// serves, else that of the first dock server there is.
QWidget* MainWindowOf(const TExDockClient& client)
{
    // Takes the first dock server among the style's base controls. With no style, or no server
    // there, it falls back to server 0 of the global manager, and gives null when no server is
    // registered.
    if (TExDockBasicStyle* style = client.DockStyle())
        for (TExDockBaseControl* control : style->DockBaseControlList())
            if (auto* server = dynamic_cast<TExDockServer*>(control))
                return server->ParentForm()->Widget()->window();
    TExGlobalDockManager* manager = GlobalDockManager();
    return manager->DockServerCount() > 0 ? manager->DockServers(0)->ParentForm()->Widget()->window() : nullptr;
}

// Makes the form, whenever it shows as a window of its own, a transient window of the main
// window: the window system then keeps it above the main window and with it, as a tool window
// that floats belongs.
class TTransientWatch : public QObject {
public:
    // The event filter sits on the form itself, and as a child object of the form it is destroyed
    // with it.
    TTransientWatch(TExDockClient& client, TCustomForm* form) : QObject(form), FClient(client), FForm(form)
    {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // why: the show event comes before the window is mapped, which is when the window
        // system reads the window it belongs to.
        if (watched == FForm && event->type() == QEvent::Show && FForm->isWindow())
            try {
                TieToMainWindow();
            } catch (...) {
                HandleCurrentException();
            }
        // Returning false lets every event, the show included, reach the form as usual; the filter
        // only looks.
        return false;
    }

private:
    void TieToMainWindow()
    {
        QWindow* own = FForm->windowHandle();
        QWidget* main = MainWindowOf(FClient);
        // Nothing is tied when either side has no native window yet, when no main window is found,
        // or when the form is itself the main window, which would make it its own transient
        // parent.
        if (!own || !main || main == FForm || !main->windowHandle())
            return;
        // Setting only on a difference avoids handing the same parent to the window again on every
        // show.
        if (own->transientParent() != main->windowHandle())
            own->setTransientParent(main->windowHandle());
    }

    TExDockClient& FClient;
    TCustomForm* FForm;
};

// Low word is X and high word is Y, each read as signed so that positions left of or above the
// origin stay negative. For example, a low word of 0xFFF6 gives X = -10.
TPoint MessagePoint(const TMessage& m)
{
    return {LowWordSigned(m.LParam), HighWordSigned(m.LParam)};
}

} // namespace

// CheckSingleDockControl runs before the form is touched. Unless the form is itself a host form,
// it becomes a dock site so that other clients can drop onto it. Docked width and height both
// start at 100. The first client ever created becomes the current one.
TExDockClient::TExDockClient(TComponent* AOwner) : TExDockBaseControl(AOwner)
{
    CheckSingleDockControl();
    TCustomForm* form = ParentForm();
    SetDragKind(*form, TDragKind::dkDock);
    SetDragMode(*form, TDragMode::dmAutomatic);
    if (!dynamic_cast<TExDockableForm*>(form))
        SetDockSite(form, true);
    SetLRDockWidth(100);
    SetTBDockHeight(100);
    if (!CurrentDockClient())
        SetCurrentDockClient(this);
    // A framed top-level form becomes a frameless tool window. setWindowFlags hides a visible
    // widget, so the form is shown again when it was visible before.
    if (form->isWindow() && !form->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const bool visible = form->isVisible();
        form->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        if (visible)
            form->show();
    }
    FFocusWatch = new TFocusWatch(*this, form); // owned by the form as its child object
    FTransientWatch = new TTransientWatch(*this, form); // owned by the form as its child object
}

TExDockClient::~TExDockClient()
{
    // invariant: no process-wide reference outlives the client.
    if (CurrentDockClient() == this)
        SetCurrentDockClient(nullptr);
    TCustomForm* form = ParentForm();
    // The watchers are deleted first so that no focus or show event reaches the client while its
    // form is reset. Through QPointer a watcher already destroyed with the form is null, and
    // deleting null does nothing.
    try {
        delete FFocusWatch.data();
        delete FTransientWatch.data();
        SetDockSite(form, false);
        SetDragKind(*form, TDragKind::dkDrag);
        SetDragMode(*form, TDragMode::dmManual);
        SetLastDockSite(nullptr);
        if (DockStyle())
            SetDockStyle(nullptr);
        GlobalDockManager()->UnregisterDockClient(this);
    } catch (...) {
        HandleCurrentException();
    }
}

int TExDockClient::LRDockWidth() const { return ::LRDockWidth(*ParentForm()); }
int TExDockClient::TBDockHeight() const { return ::TBDockHeight(*ParentForm()); }

// The form is written only on a change, so setting the current width again does nothing.
void TExDockClient::SetLRDockWidth(int value)
{
    if (value != LRDockWidth())
        ::SetLRDockWidth(*ParentForm(), value);
}

void TExDockClient::SetTBDockHeight(int value)
{
    if (value != TBDockHeight())
        ::SetTBDockHeight(*ParentForm(), value);
}

// A new level while the form is docked first undocks it through UndockControl. An unchanged level,
// or a form that is not docked, only stores the value.
void TExDockClient::SetDockLevel(int value)
{
    if (value != FDockLevel && HostDockSite(*ParentForm()))
        UndockControl(ParentForm());
    FDockLevel = value;
}

// The old site's free notification is removed before the pointer changes, and the new site is
// asked to notify, so Notification can clear FLastDockSite when that site is freed.
void TExDockClient::SetLastDockSite(TWinControlCore* site)
{
    if (site == FLastDockSite)
        return;
    if (FLastDockSite) {
        RemoveFreeNotification(FLastDockSite);
        if (IExDockManager* manager = ExDockManagerOf(dynamic_cast<TDockSite*>(FLastDockSite)))
            manager->RemoveControl(ParentForm());
    }
    FLastDockSite = site;
    if (site)
        FreeNotification(site);
}

void TExDockClient::SetNCPopupMenu(TPopupMenu* menu)
{
    if (menu == FNCPopupMenu)
        return;
    if (FNCPopupMenu)
        RemoveFreeNotification(FNCPopupMenu);
    FNCPopupMenu = menu;
    if (menu)
        FreeNotification(menu);
}

// Clears the stored site or menu the moment that component is removed, so neither pointer outlives
// what it points at; other operations only reach the base.
void TExDockClient::Notification(TComponent* component, TOperation operation)
{
    TExDockBaseControl::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    if (component == FLastDockSite)
        FLastDockSite = nullptr;
    if (component == FNCPopupMenu)
        FNCPopupMenu = nullptr;
}

// Copies another client's dock settings, then lets the base copy its own; a source of any other
// type reaches only the base. FDockLevel is set directly, not through SetDockLevel, so copying
// never undocks this form.
void TExDockClient::Assign(const TPersistent& source)
{
    if (const auto* other = dynamic_cast<const TExDockClient*>(&source)) {
        ConjoinPanelClass = other->ConjoinPanelClass;
        TabDockClass = other->TabDockClass;
        SetNCPopupMenu(other->FNCPopupMenu);
        DirectDrag = other->DirectDrag;
        ShowHint = other->ShowHint;
        CanFloat = other->CanFloat;
        FDockLevel = other->FDockLevel;
        SetCustomDock(other->CustomDock());
        SetDockStyle(other->DockStyle());
    }
    TExDockBaseControl::Assign(source);
}

bool TExDockClient::DockedOnSide(TAlign side) const
{
    auto* panel = dynamic_cast<TExDockPanel*>(HostDockSite(*ParentForm()));
    return panel && AlignOf(*panel) == side;
}

// True when the form's site control sits directly in a dockable host form.
bool TExDockClient::DockedInHost() const
{
    TDockSite* site = HostDockSite(*ParentForm());
    return site && dynamic_cast<TExDockableForm*>(site->SiteControl().Parent());
}

// Without a style there is nowhere to send the form back to, so nothing happens.
void TExDockClient::Redock()
{
    if (DockStyle())
        DockStyle()->RedockClient(this);
}

// Skipped while this client is being destroyed, so no redock starts on a form that is going away.
void TExDockClient::RedockFromSide(TAlign side)
{
    if (!ComponentState().Contains(csDestroying) && DockedOnSide(side))
        Redock();
}

void TExDockClient::RedockFromHost()
{
    if (!ComponentState().Contains(csDestroying) && DockedInHost())
        Redock();
}

// Turning a side off first sends the form back when it is docked on that side, so it never stays
// where docking is no longer allowed; turning a side on only stores the value. The other side
// setters follow the same rule.
void TExDockClient::SetLeftDock(bool value)
{
    if (!value)
        RedockFromSide(TAlign::alLeft);
    TExDockBaseControl::SetLeftDock(value);
}

void TExDockClient::SetRightDock(bool value)
{
    if (!value)
        RedockFromSide(TAlign::alRight);
    TExDockBaseControl::SetRightDock(value);
}

void TExDockClient::SetTopDock(bool value)
{
    if (!value)
        RedockFromSide(TAlign::alTop);
    TExDockBaseControl::SetTopDock(value);
}

void TExDockClient::SetBottomDock(bool value)
{
    if (!value)
        RedockFromSide(TAlign::alBottom);
    TExDockBaseControl::SetBottomDock(value);
}

// Turning each-other docking off first sends the form back out of any host form it shares.
void TExDockClient::SetEachOtherDock(bool value)
{
    if (!value)
        RedockFromHost();
    TExDockBaseControl::SetEachOtherDock(value);
}

// Disabling redocks the form out of every side and out of any host before the value is stored. The
// drag kind then follows the stored value, so a disabled client drags as a plain drag rather than
// a dock.
void TExDockClient::SetEnableDock(bool value)
{
    if (!value) {
        for (TAlign side : {TAlign::alLeft, TAlign::alRight, TAlign::alTop, TAlign::alBottom})
            RedockFromSide(side);
        RedockFromHost();
    }
    TExDockBaseControl::SetEnableDock(value);
    SetDragKind(*ParentForm(), EnableDock() ? TDragKind::dkDock : TDragKind::dkDrag);
}

// Registers the client and takes the style's host factories. When the style gives none, it falls
// back to a plain conjoin panel or tab page control. CreateConjoinHost and CreateTabHost build
// their inner control through these factories.
void TExDockClient::AttachStyle(TExDockBasicStyle* style)
{
    GlobalDockManager()->RegisterDockClient(this);
    ConjoinPanelClass = style->ConjoinPanelClass ? style->ConjoinPanelClass : [](TExDockConjoinHostForm* host) {
        return new TExDockConjoinPanel(host);
    };
    TabDockClass = style->TabDockClass ? style->TabDockClass
                                       : [](TExDockTabHostForm* host) { return new TExDockTabPageControl(host); };
}

// The reverse of AttachStyle. Unless the form is being destroyed, it redocks out of every side and
// any host. It then drops both factories, so hosts created later get no inner control, and leaves
// the global client list.
void TExDockClient::DetachStyle(TExDockBasicStyle* style)
{
    (void)style;
    if (!FormDestroying()) {
        for (TAlign side : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight})
            RedockFromSide(side);
        RedockFromHost();
    }
    ConjoinPanelClass = nullptr;
    TabDockClass = nullptr;
    GlobalDockManager()->UnregisterDockClient(this);
}

// A close that only hides is passed to the style as a hide before the base handler runs.
void TExDockClient::FormCloseHook(TObject* sender, TCloseAction& action)
{
    if (action == TCloseAction::caHide && DockStyle())
        DockStyle()->HideForm(ParentForm());
    TExDockBaseControl::FormCloseHook(sender, action);
}

// The style sees each message first and swallows it by returning true. Otherwise caption mouse
// messages become NC events, all reported as floating, and then the saved window procedure runs.
void TExDockClient::FormWindowProcHook(TMessage& m)
{
    if (DockStyle() && DockStyle()->ClientMessageHook(this, m))
        return;
    TCustomForm* form = ParentForm();
    const auto station = TExDockMouseStation::msFloat;
    // why: no WM_WINDOWPOSCHANGED case: the platform reports a form's moves through Qt's own
    // move and resize events and keeps no docking state that the move would have to hold.
    switch (m.Msg) {
    // Activating a side-by-side host marks the form's first docked control as active in its
    // panel's dock manager; deactivation clears the active control.
    case WM_ACTIVATE:
        if (auto* host = dynamic_cast<TExDockConjoinHostForm*>(form))
            if (TExDockConjoinPanel* panel = host->Panel())
                if (IExDockManager* manager = panel->ExDockManager())
                    manager->SetActiveControl(m.WParam != WA_INACTIVE ? FirstDockedControl(form) : nullptr);
        break;
    case WM_NCMOUSEMOVE: NCMouseMoveHook(m, station); break;
    case WM_NCLBUTTONDOWN:
        NCButtonDownHook(m, TMouseButton::mbLeft, station);
        SetCurrentDockClient(this);
        // A left press on the caption of a dock-dragged, non-minimized form starts a global drag.
        // DirectDrag picks both the flag and the value passed with it, 1 or -1. The return skips
        // the saved procedure, so the caption's normal handling does not run.
        if (static_cast<int>(m.WParam) == HTCAPTION && DragKind(*form) == TDragKind::dkDock &&
            form->WindowState() != TWindowState::wsMinimized) {
            form->activateWindow();
            // why: no wait for the form to be active: the X11 window manager activates a window
            // later than it is asked to, so the form is never active yet at this point.
            // The drag takes the mouse, so the release never reaches the form: it is told now.
            form->PostMessage(WM_NCLBUTTONUP, m.WParam, m.LParam);
            GlobalDockManager()->BeginControlDrag(form, DirectDrag, DirectDrag ? 1 : -1);
            return;
        }
        break;
    case WM_NCLBUTTONUP: NCButtonUpHook(m, TMouseButton::mbLeft, station); break;
    case WM_NCLBUTTONDBLCLK: NCButtonDblClkHook(m, TMouseButton::mbLeft, station); break;
    case WM_NCMBUTTONDOWN: NCButtonDownHook(m, TMouseButton::mbMiddle, station); break;
    case WM_NCMBUTTONUP: NCButtonUpHook(m, TMouseButton::mbMiddle, station); break;
    case WM_NCMBUTTONDBLCLK: NCButtonDblClkHook(m, TMouseButton::mbMiddle, station); break;
    case WM_NCRBUTTONDOWN:
        NCButtonDownHook(m, TMouseButton::mbRight, station);
        // With a menu set, the right press stops here and skips the saved procedure; the menu
        // opens on the release, in NCButtonUpHook.
        if (FNCPopupMenu)
            return;
        break;
    case WM_NCRBUTTONUP: NCButtonUpHook(m, TMouseButton::mbRight, station); break;
    case WM_NCRBUTTONDBLCLK: NCButtonDblClkHook(m, TMouseButton::mbRight, station); break;
    default: break;
    }
    // The text change is checked only after the saved procedure has run, so the host caption is
    // rebuilt from the form's new text.
    CallSavedWindowProc(m);
    if (m.Msg == CM_TEXTCHANGED)
        if (auto* site = dynamic_cast<TExDockCustomControl*>(HostDockSite(*form)))
            site->RefreshHostCaption(nullptr);
}

// The form is set as the menu's popup component before it opens; without a menu nothing opens.
void TExDockClient::ShowNCPopupMenu(int x, int y)
{
    if (!FNCPopupMenu)
        return;
    FNCPopupMenu->PopupComponent = ParentForm();
    FNCPopupMenu->Popup(x, y);
}

// On focus loss the host panel's dock manager has no active control; FormEnterHook sets this form
// there instead.
void TExDockClient::FormExitHook()
{
    if (auto* panel = dynamic_cast<TExDockCustomPanel*>(HostDockSite(*ParentForm())))
        if (IExDockManager* manager = panel->ExDockManager())
            manager->SetActiveControl(nullptr);
    // The style hears of the focus leaving the form as the form's own exit.
    if (DockStyle()) {
        TMessage m{CM_EXIT, 0, 0, 0};
        DockStyle()->ClientMessageHook(this, m);
    }
}

void TExDockClient::FormEnterHook()
{
    if (auto* panel = dynamic_cast<TExDockCustomPanel*>(HostDockSite(*ParentForm())))
        if (IExDockManager* manager = panel->ExDockManager())
            manager->SetActiveControl(ParentForm());
    if (DockStyle()) {
        TMessage m{CM_ENTER, 0, 0, 0};
        DockStyle()->ClientMessageHook(this, m);
    }
}

void TExDockClient::BeginDragHook(TExDockDragDockObject& source)
{
    if (DockStyle())
        DockStyle()->ClientBeginDrag(this, source);
}

void TExDockClient::DockRectHook(TExDockDragDockObject& source)
{
    if (DockStyle())
        DockStyle()->ClientDockRect(this, source);
}

// The dock rectangle is refreshed before the style decides whether to accept, so that decision
// sees the current rectangle.
void TExDockClient::DockOverHook(TExDockDragDockObject& source, int x, int y, TDragState state, bool& accept)
{
    DockRectHook(source);
    if (DockStyle())
        DockStyle()->ClientDockOver(this, source, x, y, state, accept);
}

void TExDockClient::DockDropHook(TExDockDragDockObject& source, int x, int y)
{
    if (DockStyle())
        DockStyle()->ClientDockDrop(this, source, x, y);
}

void TExDockClient::UndockHook(TWinControlCore* target, int x, int y)
{
    if (DockStyle())
        DockStyle()->ClientUndocked(this, target, x, y);
}

// Without a style undocking is refused.
bool TExDockClient::UndockQueryHook(TWinControlCore* newTarget, TWinControlCore* control)
{
    return DockStyle() && DockStyle()->ClientMayUndock(this, newTarget, control);
}

// The drop area is the form's screen bounds shrunk by 4 on each side. For example, a form at
// 100,100 of size 200x150 gives 104,104 to 296,246. The style may then change both the area and
// canDock.
void TExDockClient::SiteInfoHook(TExDockDragDockObject& source, TWinControlCore* dragged, TRect& influenceRect,
                                 TPoint mousePos, bool& canDock)
{
    influenceRect = ScreenBounds(*ParentForm());
    InflateRect(influenceRect, -4, -4);
    if (DockStyle())
        DockStyle()->ClientSiteInfo(source, this, dragged, influenceRect, mousePos, canDock);
}

// Without a style no edge is picked.
void TExDockClient::DockEdgeHook(TExDockDragDockObject& source, TPoint mousePos, TAlign& align)
{
    if (DockStyle())
        DockStyle()->ClientDockEdge(this, source, mousePos, align);
    else
        align = TAlign::alNone;
}

namespace {

// Docks `control` into `site` keeping its docked sizes, which docking would change.
void DockKeepingSizes(TWinControlCore* control, TDockSite* site, TAlign align)
{
    const int lr = LRDockWidth(*control);
    const int tb = TBDockHeight(*control);
    ManualDock(*control, site, nullptr, align);
    SetLRDockWidth(*control, lr);
    SetTBDockHeight(*control, tb);
}

// The prefix, the two forms' names and eight hexadecimal digits of the host's identity.
std::string HostName(const char* prefix, TWinControlCore* control1, TWinControlCore* control2,
                     const TExDockableForm* host)
{
    // Nine characters hold eight hexadecimal digits and the terminator. Only the low 32 bits of
    // the address are printed; for example, an address of 0x7F123456ABCD gives 3456ABCD.
    char identity[9];
    std::snprintf(identity, sizeof identity, "%08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(host) & 0xFFFFFFFFu));
    return prefix + control1->Name() + "_" + control2->Name() + "_" + identity;
}

// The host appears at control1's screen position, sized to control1's undocked width and height.
void PlaceHost(TExDockableForm* host, TWinControlCore* control1)
{
    const TRect r = ScreenBounds(*control1);
    host->setGeometry(r.Left, r.Top, UndockWidth(*control1), UndockHeight(*control1));
}

} // namespace

// Builds the side-by-side host and, when a factory is set, a conjoin panel made by it that fills
// the host and becomes a dock site. control1 docks with no side, then control2 on the given side.
// An exception deletes the half-built host and rethrows it. At the end the host form itself stops
// being a dock site.
TExDockConjoinHostForm* TExDockClient::CreateConjoinHost(TWinControlCore* control1, TWinControlCore* control2,
                                                         TAlign side)
{
    auto* host = new TExDockConjoinHostForm(nullptr); // frees itself when it closes
    try {
        // why: a layout file finds hosts by name, so side-by-side hosts are named like tab hosts.
        host->SetName(HostName("TExDockConjoinHostForm_", control1, control2, host));
        // The host's own client takes this client's settings, factories and style.
        host->DockClient()->Assign(*this);
        if (ConjoinPanelClass) {
            TExDockConjoinPanel* panel = ConjoinPanelClass(host);
            SetAlign(*panel, TAlign::alClient);
            host->SetDockableControl(panel);
            SetDockSite(panel, true);
            if (DockStyle())
                DockStyle()->ApplyConjoinOptions(panel);
        }
        PlaceHost(host, control1);
        // The host may have no docking site, as when no factory made an inner control, and then
        // nothing is docked.
        if (TDockSite* site = host->DockingSite()) {
            DockKeepingSizes(control1, site, TAlign::alNone);
            DockKeepingSizes(control2, site, side);
        }
        SetDockSite(host, false);
    } catch (...) {
        delete host;
        throw;
    }
    return host;
}

// Builds the tabbed host in the same way, docking both controls alClient as pages.
// OnTabHostFormCreated fires after the try, once the host is complete, so an exception from the
// handler does not delete the host.
TExDockTabHostForm* TExDockClient::CreateTabHost(TWinControlCore* control1, TWinControlCore* control2)
{
    auto* host = new TExDockTabHostForm(nullptr); // frees itself when it closes
    try {
        host->SetName(HostName("TExDockTabHostForm_", control1, control2, host));
        host->DockClient()->Assign(*this);
        if (TabDockClass) {
            TExDockTabPageControl* pages = TabDockClass(host);
            SetAlign(*pages, TAlign::alClient);
            host->SetDockableControl(pages);
            SetDockSite(pages, true);
            if (DockStyle())
                DockStyle()->ApplyTabOptions(pages);
            // The page control is named after its class and the two forms, like the host.
            pages->SetName(pages->ClassName() + "_" + control1->Name() + "_" + control2->Name());
        }
        PlaceHost(host, control1);
        if (TDockSite* site = host->DockingSite()) {
            DockKeepingSizes(control1, site, TAlign::alClient);
            DockKeepingSizes(control2, site, TAlign::alClient);
        }
        SetDockSite(host, false);
    } catch (...) {
        delete host;
        throw;
    }
    if (OnTabHostFormCreated)
        OnTabHostFormCreated(this, host);
    return host;
}

// The handler gets the point from LParam and the hit-test code from WParam.
void TExDockClient::NCButtonDownHook(const TMessage& m, TMouseButton button, TExDockMouseStation station)
{
    if (OnNCButtonDown) {
        const TPoint p = MessagePoint(m);
        OnNCButtonDown(this, button, p.X, p.Y, static_cast<int>(m.WParam), station);
    }
}

void TExDockClient::NCButtonUpHook(const TMessage& m, TMouseButton button, TExDockMouseStation station)
{
    // Unlike in the other NC hooks, the point is read even without a handler, because a right
    // release also opens the popup menu there.
    const TPoint p = MessagePoint(m);
    if (OnNCButtonUp)
        OnNCButtonUp(this, button, p.X, p.Y, static_cast<int>(m.WParam), station);
    if (button == TMouseButton::mbRight)
        ShowNCPopupMenu(p.X, p.Y);
}

void TExDockClient::NCMouseMoveHook(const TMessage& m, TExDockMouseStation station)
{
    if (OnNCMouseMove) {
        const TPoint p = MessagePoint(m);
        OnNCMouseMove(this, p.X, p.Y, static_cast<int>(m.WParam), station);
    }
}

void TExDockClient::NCButtonDblClkHook(const TMessage& m, TMouseButton button, TExDockMouseStation station)
{
    if (OnNCButtonDblClk) {
        const TPoint p = MessagePoint(m);
        OnNCButtonDblClk(this, button, p.X, p.Y, static_cast<int>(m.WParam), station);
    }
}

// A show is announced only while the form is visible; a hide is announced always.
void TExDockClient::AnnounceShown(bool shown)
{
    if (shown) {
        if (OnFormShow && ControlVisible(*ParentForm()))
            OnFormShow(this);
    } else if (OnFormHide) {
        OnFormHide(this);
    }
}

int TExDockClient::DockState()
{
    // With no style the state is 0.
    return DockStyle() ? DockStyle()->ClientDockState(this) : 0;
}
