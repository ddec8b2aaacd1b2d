/*
 * Keeps each control's docking properties in a TControlDockState child object of its widget and
 * moves controls between dock sites and floating windows. Most getters use Find, so a control with
 * no state answers defaults and gains none; setters, and the DragKind and DragMode getters, use
 * Of, which creates the state. Dock makes the move: it stops the watch, floats the control or puts
 * it into the site, takes it off the old site's list, then AddClient records Host and HostParent
 * and starts the watch again. While the control is watched, the filter passes visibility and
 * caption changes to the site as CM_DOCKNOTIFICATION and reports a reparenting done outside Dock
 * through ClientLost. ManualDock and ManualFloat first ask the old site's consent through
 * DoUnDock; a dock then reaches Dock through DockDrop, CM_DOCKCLIENT and DefaultDockHandler.
 */
#include "Platform/docking/DockCore.h"
#include "Platform/docking/ShowWhenDocked.h"

#include "Platform/core/Application.h"
#include "Platform/core/ChildObjects.h"
#include "Platform/core/Exceptions.h"

#include <QEvent>
#include <algorithm>

// The docking properties of one control. It lives as a child object of the control's widget,
// and while the control is docked it watches the widget for the notifications its site hears.
class TControlDockState : public QObject {
public:
    // Parenting the state to the widget makes Qt delete it with the widget; FWidget keeps that
    // pointer so the filter can compare against it without calling into Control.
    explicit TControlDockState(TWinControlCore& control)
        : QObject(control.Widget()), Control(control), FWidget(control.Widget())
    {
        setObjectName(QStringLiteral("zentuDockState"));
    }

    // Looks up without creating, so the result is null for a control whose properties were never
    // set.
    static TControlDockState* Find(const TWinControlCore& control)
    {
        return FindChildObject<TControlDockState>(control.Widget());
    }
    // Creates the state on first use; the const_cast lets const getters such as DragKind do this
    // too, so reading DragKind or DragMode attaches a state object.
    static TControlDockState& Of(const TWinControlCore& control)
    {
        if (TControlDockState* state = Find(control))
            return *state;
        // owned by the widget as its child object
        return *new TControlDockState(const_cast<TWinControlCore&>(control));
    }

    // Removing first makes the call idempotent: after Watch(true) the filter is installed once,
    // and after Watch(false) it is not installed, whatever the earlier state.
    void Watch(bool on)
    {
        Control.Widget()->removeEventFilter(this);
        if (on)
            Control.Widget()->installEventFilter(this);
    }

    TWinControlCore& Control;
    TDragKind DragKind = TDragKind::dkDrag;
    TDragMode DragMode = TDragMode::dmManual;
    TDockOrientation Orientation = TDockOrientation::doNoOrient;
    // Zero means not set: UndockWidth and UndockHeight then answer the control's current size.
    int UndockWidth = 0;
    int UndockHeight = 0;
    int LRDockWidth = 0;
    int TBDockHeight = 0;
    bool DockSite = false;
    bool ShowWhenDocked = false;
    // Set by AddClient and cleared by RemoveClient; the filter ignores every event while this is
    // null.
    TDockSite* Host = nullptr;
    // The widget the control was put into: the site itself or a part of it (a tab page).
    QWidget* HostParent = nullptr;

private:
    QWidget* FWidget;

protected:
    // Always answers false, so the widget still handles each event itself; exceptions are handled
    // here and never leave through Qt's event dispatch.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // why: while the widget is destroyed it is no longer a control; nothing of it may be used.
        if (watched != FWidget || !Host || TWinControlCore::ControlOf(FWidget) != &Control)
            return false;
        try {
            switch (event->type()) {
            case QEvent::ShowToParent:
            case QEvent::HideToParent: {
                // WParam of the record is 1 when the widget is shown and 0 when it is hidden.
                TDockNotifyRec rec{CM_VISIBLECHANGED, event->type() == QEvent::ShowToParent ? 1u : 0u, 0};
                Host->SiteControl().Perform(CM_DOCKNOTIFICATION, reinterpret_cast<WPARAM>(&Control),
                                            reinterpret_cast<LPARAM>(&rec));
                break;
            }
            case QEvent::WindowTitleChange: {
                // The record carries the address of this local string, so the site may read it
                // only during Perform.
                const std::string text = Control.Text();
                TDockNotifyRec rec{WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&text)};
                Host->SiteControl().Perform(CM_DOCKNOTIFICATION, reinterpret_cast<WPARAM>(&Control),
                                            reinterpret_cast<LPARAM>(&rec));
                break;
            }
            // Dock stops the watch before it reparents, so only a move made outside Dock (to a
            // parent other than the recorded HostParent) gets here and makes the site drop the
            // client.
            case QEvent::ParentChange:
                if (Control.Widget()->parentWidget() != HostParent)
                    Host->ClientLost(&Control);
                break;
            default:
                break;
            }
        } catch (...) {
            HandleCurrentException();
        }
        return false;
    }
};

namespace {

// Both attributes are set only when the widget was hidden by its own hide call, not merely because
// an ancestor is hidden or it was never shown.
bool ExplicitlyHidden(const QWidget* w)
{
    return w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden);
}

} // namespace

bool ControlVisible(const TWinControlCore& control)
{
    const QWidget* w = control.Widget();
    // A window that Dock hid while floating because ShowWhenDocked was set still counts as
    // visible; docking it again clears the flag and shows it.
    return w->isWindow() ? !w->isHidden() || ShowWhenDocked(control) : !ExplicitlyHidden(w);
}

void SetShowWhenDocked(TWinControlCore& control, bool value)
{
    TControlDockState::Of(control).ShowWhenDocked = value;
}

bool ShowWhenDocked(const TWinControlCore& control)
{
    const TControlDockState* state = TControlDockState::Find(control);
    return state && state->ShowWhenDocked;
}

TDragKind DragKind(const TWinControlCore& control) { return TControlDockState::Of(control).DragKind; }
void SetDragKind(TWinControlCore& control, TDragKind kind) { TControlDockState::Of(control).DragKind = kind; }
TDragMode DragMode(const TWinControlCore& control) { return TControlDockState::Of(control).DragMode; }
void SetDragMode(TWinControlCore& control, TDragMode mode) { TControlDockState::Of(control).DragMode = mode; }

TDockOrientation DockOrientation(const TWinControlCore& control)
{
    const TControlDockState* state = TControlDockState::Find(control);
    return state ? state->Orientation : TDockOrientation::doNoOrient;
}

void SetDockOrientation(TWinControlCore& control, TDockOrientation orientation)
{
    TControlDockState::Of(control).Orientation = orientation;
}

int UndockWidth(const TWinControlCore& control)
{
    const TControlDockState* state = TControlDockState::Find(control);
    // Only a positive stored value counts: with 0 (or -5) stored, a control 200 wide answers 200.
    return state && state->UndockWidth > 0 ? state->UndockWidth : control.Width();
}

int UndockHeight(const TWinControlCore& control)
{
    const TControlDockState* state = TControlDockState::Find(control);
    return state && state->UndockHeight > 0 ? state->UndockHeight : control.Height();
}

void SetUndockWidth(TWinControlCore& control, int value) { TControlDockState::Of(control).UndockWidth = value; }
void SetUndockHeight(TWinControlCore& control, int value) { TControlDockState::Of(control).UndockHeight = value; }

int LRDockWidth(const TWinControlCore& control)
{
    const TControlDockState* state = TControlDockState::Find(control);
    return state ? state->LRDockWidth : 0;
}

int TBDockHeight(const TWinControlCore& control)
{
    const TControlDockState* state = TControlDockState::Find(control);
    return state ? state->TBDockHeight : 0;
}

void SetLRDockWidth(TWinControlCore& control, int value) { TControlDockState::Of(control).LRDockWidth = value; }
void SetTBDockHeight(TWinControlCore& control, int value) { TControlDockState::Of(control).TBDockHeight = value; }

bool IsDockSite(const TWinControlCore& control)
{
    const TControlDockState* state = TControlDockState::Find(control);
    return state && state->DockSite;
}

// When the control is itself a site, the manager is made at once if the site uses one; setting
// false does not release an existing manager.
void SetControlDockSite(TWinControlCore& control, bool value)
{
    TControlDockState::Of(control).DockSite = value;
    if (auto* site = dynamic_cast<TDockSite*>(&control))
        site->UpdateDockManager();
}

TDockSite* HostDockSite(const TWinControlCore& control)
{
    const TControlDockState* state = TControlDockState::Find(control);
    return state ? state->Host : nullptr;
}

// A top-level window that was never docked also counts as floating.
bool Floating(const TWinControlCore& control)
{
    return !HostDockSite(control) && control.Widget()->isWindow();
}

TRect ScreenBounds(const TWinControlCore& control)
{
    const QWidget* w = control.Widget();
    if (w->isWindow())
        return TRect::FromQt(w->frameGeometry());
    // A child's position is relative to its parent, so it is mapped through the parent; a
    // parentless non-window uses its position unchanged.
    const QPoint origin = w->parentWidget() ? w->parentWidget()->mapToGlobal(w->pos()) : w->pos();
    return Bounds(origin.x(), origin.y(), w->width(), w->height());
}

// Outside points are tested in the order left, right, top, bottom, so a point beyond both the left
// and top edges answers alLeft. Inside, the nearest edge wins, with ties going to the earlier
// side: for a control 100 by 50 and point (30,10), the distances are 30, 70, 10 and 40, giving
// alTop.
TAlign DockEdgeOf(const TWinControlCore& control, TPoint p)
{
    const int w = control.Width();
    const int h = control.Height();
    if (p.X <= 0)
        return TAlign::alLeft;
    if (p.X >= w)
        return TAlign::alRight;
    if (p.Y <= 0)
        return TAlign::alTop;
    if (p.Y >= h)
        return TAlign::alBottom;
    const int distances[] = {p.X, w - p.X, p.Y, h - p.Y};
    const TAlign sides[] = {TAlign::alLeft, TAlign::alRight, TAlign::alTop, TAlign::alBottom};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (distances[i] < distances[best])
            best = i;
    return sides[best];
}

void CalcDockSizes(TWinControlCore& control)
{
    if (Floating(control)) {
        SetUndockHeight(control, control.Height());
        SetUndockWidth(control, control.Width());
        return;
    }
    TDockSite* host = HostDockSite(control);
    if (!host)
        return;
    const TAlign align = AlignOf(host->SiteControl());
    const TDockOrientation orientation = DockOrientation(control);
    // Orientation is tested before the site's alignment, so a vertically oriented control in a
    // left-aligned site stores its height; a site aligned otherwise, with no orientation set,
    // stores nothing.
    if (orientation == TDockOrientation::doVertical || align == TAlign::alTop || align == TAlign::alBottom)
        SetTBDockHeight(control, control.Height());
    else if (orientation == TDockOrientation::doHorizontal || align == TAlign::alLeft || align == TAlign::alRight)
        SetLRDockWidth(control, control.Width());
}

bool ManualFloat(TWinControlCore& control, const TRect& screenRect)
{
    TDockSite* host = HostDockSite(control);
    // A null new target asks the site's consent to float; on refusal nothing moves.
    if (host && !host->DoUnDock(nullptr, &control))
        return false;
    Dock(control, nullptr, screenRect);
    return true;
}

namespace {

// A control cannot go into itself or into a site that lies inside it.
bool SiteInsideControl(const TWinControlCore& control, const TDockSite* site)
{
    return site && (site->SiteWidget() == control.Widget() || control.Widget()->isAncestorOf(site->SiteWidget()));
}

} // namespace

bool ManualDock(TWinControlCore& control, TDockSite* site, TWinControlCore* dropControl, TAlign controlSide)
{
    if (SiteInsideControl(control, site))
        return false;
    TDockSite* host = HostDockSite(control);
    // A null site means float at the control's present place: the manager's rectangle, moved from
    // the site's client coordinates to the screen, or else the screen bounds; the size is replaced
    // by the undock size.
    if (!site) {
        TRect r;
        if (host && host->UseDockManager() && host->DockManager()) {
            host->DockManager()->GetControlBounds(&control, r);
            const TPoint origin = host->SiteControl().ClientToScreen({0, 0});
            OffsetRect(r, origin.X, origin.Y);
        } else {
            r = ScreenBounds(control);
        }
        return ManualFloat(control, Bounds(r.Left, r.Top, UndockWidth(control), UndockHeight(control)));
    }
    // Sizes are taken while the control still sits in its old host, before anything moves.
    CalcDockSizes(control);
    if (host && !host->DoUnDock(&site->SiteControl(), &control))
        return false;
    TDragDockObject source(&control);
    // DockRect stays in screen coordinates; DefaultDockHandler converts it to the site's client
    // coordinates.
    source.DockRect = ScreenBounds(control);
    source.DropAlign = controlSide;
    source.DropOnControl = dropControl;
    site->DockDrop(source, 0, 0);
    return true;
}

void Dock(TWinControlCore& control, TDockSite* site, const TRect& rect)
{
    if (SiteInsideControl(control, site))
        return;
    // The old host is read before the move, because RemoveClient later clears it.
    TDockSite* old = HostDockSite(control);
    // The site stops watching while the control moves, and forgets it once it has left.
    TControlDockState& state = TControlDockState::Of(control);
    // Stopping the watch first keeps the ParentChange caused by SetParent below from being taken
    // as ClientLost.
    state.Watch(false);
    QWidget* w = control.Widget();
    // Visibility is read before reparenting or changing window flags, since Qt hides a widget when
    // those change; it is restored afterwards.
    const bool visible = ControlVisible(control);
    if (!site) {
        if (!w->isWindow()) {
            control.SetParent(nullptr);
            w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        }
        // Negative sizes are clamped to zero.
        w->setGeometry(rect.Left, rect.Top, std::max(0, rect.Width()), std::max(0, rect.Height()));
        // Floating a control flagged ShowWhenDocked leaves it hidden; ControlVisible still reports
        // it visible through the flag.
        w->setVisible(visible && !state.ShowWhenDocked);
    } else {
        state.ShowWhenDocked = false;
        site->DoAddDockClient(&control, rect);
        w->setVisible(visible);
    }
    // Removal comes before AddClient, because RemoveClient clears Host and would otherwise erase
    // the new site's entry; docking into the same site keeps the control's place in the list.
    if (old && old != site)
        old->RemoveClient(&control);
    // AddClient runs after DoAddDockClient, so HostParent is the widget the site actually put the
    // control into.
    if (site)
        site->AddClient(&control);
}

// ---- the site

TDockSite::TDockSite(TWinControlCore& control) : FControl(control) {}

TDockSite::~TDockSite()
{
    // invariant: the site's class released its manager and clients while it was whole.
    FDockManager.reset();
}

void TDockSite::SetUseDockManager(bool value)
{
    FUseDockManager = value;
    UpdateDockManager();
}

// Only creates a manager, never replaces one; the default CreateDockManager answers null, leaving
// the site without a manager.
void TDockSite::UpdateDockManager()
{
    if (FUseDockManager && !FDockManager && IsDockSite(FControl))
        FDockManager = CreateDockManager();
}

void TDockSite::ReleaseDockManager()
{
    FDockManager.reset();
}

TWinControlCore* TDockSite::DockClients(int index) const
{
    if (index < 0 || index >= DockClientCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FDockClients[static_cast<size_t>(index)];
}

int TDockSite::VisibleDockClientCount() const
{
    return static_cast<int>(
        std::count_if(FDockClients.begin(), FDockClients.end(), [](TWinControlCore* c) { return ControlVisible(*c); }));
}

bool TDockSite::HasDockClient(const TWinControlCore* control) const
{
    return std::find(FDockClients.begin(), FDockClients.end(), control) != FDockClients.end();
}

// The event runs first and the message is sent only when the event allows it; a result of 0 is the
// consent.
bool TDockSite::DoUnDock(TWinControlCore* newTarget, TWinControlCore* client)
{
    return DoUnDockEvent(client, newTarget) &&
           FControl.Perform(CM_UNDOCKCLIENT, reinterpret_cast<WPARAM>(newTarget), reinterpret_cast<LPARAM>(client)) == 0;
}

// The message is sent before the OnDockDrop event, so the control is already docked when the event
// fires.
void TDockSite::DockDrop(TDragDockObject& source, int x, int y)
{
    FControl.Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(&source), MakeLParam(x, y));
    DoDockDrop(source, x, y);
}

void TDockSite::DoDockOver(TDragDockObject& source, int x, int y, TDragState state, bool& accept)
{
    if (OnDockOver)
        OnDockOver(&FControl, &source, x, y, state, accept);
}

void TDockSite::DoDockDrop(TDragDockObject& source, int x, int y)
{
    if (OnDockDrop)
        OnDockDrop(&FControl, &source, x, y);
}

bool TDockSite::DoUnDockEvent(TWinControlCore* client, TWinControlCore* newTarget)
{
    bool allow = true;
    if (OnUnDock)
        OnUnDock(&FControl, client, newTarget, allow);
    return allow;
}

void TDockSite::DoGetSiteInfo(TWinControlCore* client, TRect& influenceRect, TPoint mousePos, bool& canDock)
{
    if (OnGetSiteInfo)
        OnGetSiteInfo(&FControl, client, influenceRect, mousePos, canDock);
}

void TDockSite::DoAddDockClient(TWinControlCore* client, const TRect& rect)
{
    client->SetParent(SiteWidget());
    client->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
}

// Null when the site has no owner or the component of that name is not a TWinControlCore.
TWinControlCore* TDockSite::ReloadDockedControl(const std::string& name)
{
    TComponent* owner = FControl.Owner();
    return owner ? dynamic_cast<TWinControlCore*>(owner->FindComponent(name)) : nullptr;
}

bool TDockSite::DefaultDockHandler(TMessage& m)
{
    if (m.Msg == CM_DOCKCLIENT) {
        auto* source = reinterpret_cast<TDragDockObject*>(m.WParam);
        m.Result = 0;
        TRect r = source->DockRect;
        const TPoint origin = FControl.ClientToScreen({0, 0});
        // Converts the drop rectangle from screen to this site's client coordinates, as Dock
        // expects for a non-null site.
        OffsetRect(r, -origin.X, -origin.Y);
        const TAlignDisabler disabler(SiteWidget());
        // Docking before InsertControl makes the control a client already when the manager places
        // it.
        Dock(*source->Control, this, r);
        if (FUseDockManager && FDockManager)
            FDockManager->InsertControl(source->Control, source->DropAlign, source->DropOnControl);
        return true;
    }
    if (m.Msg == CM_UNDOCKCLIENT) {
        // A result of 0 is DoUnDock's consent.
        m.Result = 0;
        if (FUseDockManager && FDockManager)
            FDockManager->RemoveControl(reinterpret_cast<TWinControlCore*>(m.LParam));
        return true;
    }
    return false;
}

// A duplicate is not added again, but the state is still refreshed and the watch restarted.
void TDockSite::AddClient(TWinControlCore* client)
{
    if (!HasDockClient(client))
        FDockClients.push_back(client);
    TControlDockState& state = TControlDockState::Of(*client);
    state.Host = this;
    state.HostParent = client->Widget()->parentWidget();
    state.Watch(true);
}

void TDockSite::RemoveClient(TWinControlCore* client)
{
    TControlDockState& state = TControlDockState::Of(*client);
    state.Watch(false);
    state.Host = nullptr;
    state.HostParent = nullptr;
    // Erase-remove drops every occurrence, then the DoRemoveDockClient hook runs.
    FDockClients.erase(std::remove(FDockClients.begin(), FDockClients.end(), client), FDockClients.end());
    DoRemoveDockClient(client);
}

void TDockSite::ClientLost(TWinControlCore* client)
{
    // The site hears of the leaving as of any undock (csDestroying tells a destroyed client).
    TControlDockState::Of(*client).Watch(false);
    // The message goes out before RemoveClient, so the manager still finds the control; WParam 0
    // makes it look like a float.
    FControl.Perform(CM_UNDOCKCLIENT, 0, reinterpret_cast<LPARAM>(client));
    RemoveClient(client);
}

void TDockSite::ReleaseDockClients() noexcept
{
    // RemoveClient takes the last entry off the list each pass, which is how the loop ends.
    while (!FDockClients.empty()) {
        TWinControlCore* client = FDockClients.back();
        try {
            RemoveClient(client);
            // Hidden before it becomes parentless, so the control stays hidden as a frameless tool
            // window, as a floated control is.
            client->Widget()->hide();
            client->SetParent(nullptr);
            client->Widget()->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        } catch (...) {
            HandleCurrentException();
        }
    }
}
