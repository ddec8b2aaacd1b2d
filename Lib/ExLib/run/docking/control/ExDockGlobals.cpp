/*
 * Keeps the process-wide docking state: the global dock manager, with its lists of servers,
 * clients and host forms, and the current client. It also holds the free helpers the docking
 * controls share. Lookups find a form's dock client or server as the first such component it owns.
 * The undock helpers walk host forms, servers and sites recursively, copying each client list
 * first because undocking changes it. CanDockOnto and DockSideAtPoint decide whether and where a
 * drag may land, and the host sweeps free or release host forms left empty.
 */
#include "ExLib/run/docking/control/ExDockGlobals.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockHostForms.h"
#include "ExLib/run/docking/control/ExDockServer.h"
#include "ExLib/run/docking/support/ExDockSupportProc.h"
#include "ExLib/run/docking/vsnet/ExDockVSChannel.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"

#include "Platform/controls/FormList.h"
#include "Platform/docking/WindowOrder.h"

#include <QApplication>
#include <algorithm>

namespace {

// The process-wide state of the docking framework.
struct TDockGlobals {
    TExGlobalDockManager Manager;
    TExDockClient* CurrentClient = nullptr;
};

TDockGlobals& Globals()
{
    // A function-local static is built on first use, so the manager exists before any control
    // registers.
    static TDockGlobals globals;
    return globals;
}

template <class T>
void AddOnce(std::vector<T*>& list, T* item)
{
    // Null and duplicate items are ignored, so registering twice keeps a single entry.
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

template <class T>
void RemoveItem(std::vector<T*>& list, T* item)
{
    // Removes every occurrence of the item; an item that is absent changes nothing.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The controls docked in a site, so that the walk survives their leaving.
std::vector<TWinControlCore*> ClientsOf(const TDockSite* site)
{
    std::vector<TWinControlCore*> clients;
    // A null site gives an empty list.
    if (site)
        for (int i = 0; i < site->DockClientCount(); ++i)
            clients.push_back(site->DockClients(i));
    return clients;
}

} // namespace

void TExGlobalDockManager::RegisterDockServer(TExDockServer* server) { AddOnce(FServers, server); }
void TExGlobalDockManager::RegisterDockClient(TExDockClient* client) { AddOnce(FClients, client); }
void TExGlobalDockManager::RegisterDockableForm(TExDockableForm* form) { AddOnce(FForms, form); }
void TExGlobalDockManager::UnregisterDockServer(TExDockServer* server) { RemoveItem(FServers, server); }
void TExGlobalDockManager::UnregisterDockClient(TExDockClient* client) { RemoveItem(FClients, client); }
void TExGlobalDockManager::UnregisterDockableForm(TExDockableForm* form) { RemoveItem(FForms, form); }

TExGlobalDockManager* GlobalDockManager()
{
    // Each call also runs TrackWindowOrder and WatchLeftPresses before returning the manager.
    TrackWindowOrder();
    TExGlobalDockManager& manager = Globals().Manager;
    manager.WatchLeftPresses();
    return &manager;
}

TExDockClient* CurrentDockClient()
{
    return Globals().CurrentClient;
}

void SetCurrentDockClient(TExDockClient* client)
{
    Globals().CurrentClient = client;
}

bool RunningOnXP()
{
    return false;
}

TCustomForm* FindDockableFormByName(const std::string& name)
{
    TCustomForm* form = FindFormByName(name);
    // A form found by name that owns no dock client gives null.
    return FindDockClientOf(form) ? form : nullptr;
}

void RegisterAgainUnlessHost(TWinControlCore* client)
{
    // Host forms are left alone, as the client constructor also never makes a host form a dock
    // site.
    if (client && !dynamic_cast<TExDockableForm*>(client))
        SetDockSite(client, true);
}

void SettleDroppedForm(TWinControlCore* control)
{
    if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        form->SetActiveControl(nullptr);
        SetDockSite(form, false);
    }
}

TCustomForm* FormOf(TWinControlCore* control)
{
    if (!control)
        return nullptr;
    if (auto* form = dynamic_cast<TCustomForm*>(control))
        return form;
    // A control that is not a form resolves through FormControl(); a null control gives null.
    return dynamic_cast<TCustomForm*>(control->FormControl());
}

TWinControlCore* HostSiteControl(const TWinControlCore* control)
{
    TDockSite* site = control ? HostDockSite(*control) : nullptr;
    return site ? &site->SiteControl() : nullptr;
}

TExDockBaseControl* FindDockBaseControlOf(const TComponent* component)
{
    if (!component)
        return nullptr;
    // Returns the first owned component that is a dock base control. When a component owns both
    // kinds, FindDockClientOf and FindDockServerOf see only the first one.
    for (int i = 0; i < component->ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TExDockBaseControl*>(component->Components(i)))
            return control;
    return nullptr;
}

TExDockClient* FindDockClientOf(const TComponent* component)
{
    return dynamic_cast<TExDockClient*>(FindDockBaseControlOf(component));
}

TExDockServer* FindDockServerOf(const TComponent* component)
{
    return dynamic_cast<TExDockServer*>(FindDockBaseControlOf(component));
}

void ShowDockableForm(TCustomForm* form)
{
    if (TExDockClient* client = FindDockClientOf(form); client && client->DockStyle())
        client->DockStyle()->ShowForm(form);
}

void HideDockableForm(TCustomForm* form)
{
    if (TExDockClient* client = FindDockClientOf(form); client && client->DockStyle())
        client->DockStyle()->HideForm(form);
}

bool IsDockableFormShowing(TCustomForm* form)
{
    TExDockClient* client = FindDockClientOf(form);
    // A form with no client or no style counts as showing.
    if (!client || !client->DockStyle())
        return true;
    return client->DockStyle()->IsClientShowing(client);
}

TWinControlCore* FirstDockedControl(TCustomForm* form)
{
    if (!form)
        return nullptr;
    // Climbs from the form's active control through its parents and returns the first one that is
    // docked; with no active control, or none docked, the result is null.
    for (TWinControlCore* c = form->ActiveControl(); c; c = c->Parent())
        if (HostDockSite(*c))
            return c;
    return nullptr;
}

int AlignedControlsSize(TWinControlCore* control, TAlign align, const TWinControlCore* excluded)
{
    if (!control)
        return 0;
    int sum = 0;
    for (QObject* child : control->Widget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        TWinControlCore* c = TWinControlCore::ControlOf(w);
        // Sums widths for left and right, heights otherwise, over the visible, non-window children
        // with the given alignment, skipping excluded, splitters and dock panels. For example, two
        // alLeft children 120 and 80 wide plus an alLeft dock panel give 200.
        if (!c || c == excluded || w->isWindow() || !ControlVisible(*c) || AlignOf(*c) != align)
            continue;
        if (dynamic_cast<TExDockSplitter*>(c) || dynamic_cast<TExDockPanel*>(c))
            continue;
        sum += align == TAlign::alLeft || align == TAlign::alRight ? c->Width() : c->Height();
    }
    return sum;
}

void SetDockSite(TWinControlCore* control, bool value)
{
    if (!control)
        return;
    SetControlDockSite(*control, value);
    // The manager's dock-site registry is kept in step with the control's own flag.
    GlobalDockManager()->RegisterDockSite(control, value);
}

bool CanDockOnto(TWinControlCore* target, TWinControlCore* dragged, TWinControlCore* dropControl, TAlign dropAlign)
{
    (void)dropControl, (void)dropAlign;
    // The dragged control needs a client with docking enabled. On a dock panel, both the server
    // and the client must allow that panel's side. Onto another form, both clients must allow
    // each-other docking. Both styles must then have the same class name.
    TExDockClient* client = FindDockClientOf(dragged);
    if (!client || !client->EnableDock())
        return false;
    bool result = false;
    TExDockBasicStyle* style = nullptr;
    if (auto* panel = dynamic_cast<TExDockPanel*>(target)) {
        TExDockServer* server = panel->DockServer();
        if (!server || !server->EnableDock())
            return false;
        switch (AlignOf(*panel)) {
        case TAlign::alLeft: result = server->LeftDock() && client->LeftDock(); break;
        case TAlign::alTop: result = server->TopDock() && client->TopDock(); break;
        case TAlign::alRight: result = server->RightDock() && client->RightDock(); break;
        case TAlign::alBottom: result = server->BottomDock() && client->BottomDock(); break;
        default:
            // Any other alignment needs a custom panel, the server's DockPanelAt(4) and the
            // client's custom docking.
            result = panel->IsCustomPanel && server->DockPanelAt(4) && client->CustomDock();
            break;
        }
        style = server->DockStyle();
    } else {
        // A drop onto the host that already holds the dragged control is refused.
        if (target)
            if (auto* host = dynamic_cast<TExDockableForm*>(target->Parent()))
                if (host->DockingSite() && host->DockingSite()->HasDockClient(dragged))
                    return false;
        result = client->EachOtherDock();
        TExDockClient* other = client;
        if (target) {
            other = FindDockClientOf(target->Parent());
            // A target whose parent owns no client returns the client's own setting, with no style
            // check.
            if (!other)
                return result;
        }
        result = result && other->EachOtherDock();
        style = other->DockStyle();
    }
    const std::string a = style ? style->ClassName() : std::string();
    const std::string b = client->DockStyle() ? client->DockStyle()->ClassName() : std::string();
    return result && a == b;
}

TAlign DockSideAtPoint(TWinControlCore* control, TRect& r, TPoint p)
{
    if (!control)
        return TAlign::alNone;
    // The client area is split into fifths: the outer fifth columns are left and right, the top
    // and bottom fifths between them are top and bottom, and the middle block is client. For
    // example, 500x300 gives w=100 and h=60. Point 50,150 is left with preview 0,0 to 250,300, and
    // 250,150 is client with preview 100,60 to 400,240.
    const int W = control->ClientWidth();
    const int H = control->ClientHeight();
    const int w = W / 5;
    const int h = H / 5;
    auto in = [&p](int left, int top, int right, int bottom) {
        return p.X >= left && p.X < right && p.Y >= top && p.Y < bottom;
    };
    TAlign result = TAlign::alNone;
    TRect preview = r;
    if (in(0, 0, w, H)) {
        result = TAlign::alLeft;
        preview = Rect(0, 0, W / 2, H);
    } else if (in(w, 0, 4 * w, h)) {
        result = TAlign::alTop;
        preview = Rect(0, 0, W, H / 2);
    } else if (in(4 * w, 0, W, H)) {
        result = TAlign::alRight;
        preview = Rect(W / 2, 0, W, H);
    } else if (in(w, 4 * h, 4 * w, H)) {
        result = TAlign::alBottom;
        preview = Rect(0, H / 2, W, H);
    } else if (in(w, h, 4 * w, 4 * h)) {
        result = TAlign::alClient;
        preview = Rect(w, h, 4 * w, 4 * h);
    }
    // A point in no zone returns alNone and leaves r unchanged.
    if (result == TAlign::alNone)
        return result;
    // The preview is moved to screen coordinates only once a zone is found.
    const TPoint origin = control->ClientToScreen({0, 0});
    OffsetRect(preview, origin.X, origin.Y);
    r = preview;
    return result;
}

void UpdateHostCaption(TDockSite* site, TWinControlCore* excluded)
{
    if (!site)
        return;
    auto* host = dynamic_cast<TExDockableForm*>(site->SiteControl().Parent());
    if (!host)
        return;
    // The caption is each visible client's text followed by a space, skipping excluded; "Tools"
    // and "Output" give "Tools Output ". A tab page showing the host takes the same caption, and
    // the update recurses to the site holding the host.
    std::string caption;
    for (TWinControlCore* c : ClientsOf(site))
        if (c != excluded && ControlVisible(*c))
            caption += c->Text() + " ";
    host->SetCaption(caption);
    if (auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*host)))
        if (TExDockTabSheet* active = pages->ActivePage(); active && pages->PageOfControl(host) == active)
            active->SetCaption(host->Caption());
    UpdateHostCaption(HostDockSite(*host), nullptr);
}

void SyncClientShown(TWinControlCore* control, bool shown)
{
    TExDockClient* client = FindDockClientOf(control);
    if (!client)
        return;
    client->AnnounceShown(shown);
    // A visible host passes its site control's visibility on to each docked client, recursing
    // through nested hosts.
    if (auto* host = dynamic_cast<TExDockableForm*>(control); host && ControlVisible(*host))
        if (TDockSite* site = host->DockingSite())
            for (TWinControlCore* c : ClientsOf(site))
                SyncClientShown(c, ControlVisible(site->SiteControl()));
}

void RecordUndockPosition(TExDockClient* client, TWinControlCore* target)
{
    // Nothing is recorded while the client or its form is being destroyed.
    if (!client || client->ComponentState().Contains(csDestroying))
        return;
    TCustomForm* form = client->ParentForm();
    if (!form || form->ComponentState().Contains(csDestroying))
        return;
    auto* currentPanel = dynamic_cast<TExDockPanel*>(HostDockSite(*form));
    auto* targetPanel = dynamic_cast<TExDockPanel*>(target);
    // A move from one dock panel straight into another records nothing.
    if (currentPanel && targetPanel)
        return;
    // Moving into a panel other than the last one drops the form from the last panel's manager.
    if (auto* last = dynamic_cast<TExDockPanel*>(client->LastDockSite()); last && targetPanel && targetPanel != last)
        if (IExDockManager* manager = last->ExDockManager())
            manager->RemoveControl(form);
    client->SetLastDockSite(currentPanel);
    // A docked form's position is mapped through its parent to the screen; a floating form's
    // position is stored as it is.
    if (HostDockSite(*form)) {
        const TPoint p = form->Parent() ? form->Parent()->ClientToScreen({form->Left(), form->Top()})
                                        : TPoint{form->Left(), form->Top()};
        client->UnDockLeft = p.X;
        client->UnDockTop = p.Y;
    } else {
        client->UnDockLeft = form->Left();
        client->UnDockTop = form->Top();
    }
}

void RecordUndockPosition(TWinControlCore* control, TWinControlCore* target)
{
    RecordUndockPosition(FindDockClientOf(control), target);
}

void UndockControl(TWinControlCore* control)
{
    if (!control)
        return;
    // A host undocks its clients, last first, and then undocks itself. The client list is copied
    // first because each undock removes its control from the site.
    if (auto* host = dynamic_cast<TExDockableForm*>(control)) {
        const std::vector<TWinControlCore*> clients = ClientsOf(host->DockingSite());
        for (auto it = clients.rbegin(); it != clients.rend(); ++it)
            UndockControl(*it);
        ManualDock(*control, nullptr, nullptr, TAlign::alNone);
        return;
    }
    if (TExDockServer* server = FindDockServerOf(control)) {
        // A dock server undocks the clients of its panels in index order 2, 3, 0, 1, clearing each
        // panel's channel blocks afterwards.
        for (int index : {2, 3, 0, 1}) {
            TExDockPanel* panel = server->DockPanelAt(index);
            if (!panel)
                continue;
            const std::vector<TWinControlCore*> clients = ClientsOf(panel);
            for (auto it = clients.rbegin(); it != clients.rend(); ++it)
                UndockControl(*it);
            if (auto* vsnet = dynamic_cast<TExDockVSNETPanel*>(panel); vsnet && vsnet->Channel())
                vsnet->Channel()->ClearBlocks();
        }
        return;
    }
    TDockSite* site = HostDockSite(*control);
    if (site)
        if (auto* host = dynamic_cast<TExDockableForm*>(site->SiteControl().Parent()); host && site->DockClientCount() <= 2)
            host->PostMessage(WM_CLOSE);
    // A control in a channel site floats at its current position with its undock size; any other
    // control is undocked with ManualDock to no site.
    if (TExDockVSChannel* channel = ChannelOfDockSite(site)) {
        channel->RemoveChannelForm(control);
        ManualFloat(*control, Bounds(control->Left(), control->Top(), UndockWidth(*control), UndockHeight(*control)));
        return;
    }
    ManualDock(*control, nullptr, nullptr, TAlign::alNone);
}

void UndockAllForms()
{
    // The non-host forms are collected before any undock, so undocking never changes the list
    // being walked.
    std::vector<TCustomForm*> forms;
    for (TCustomForm* form : CustomFormList())
        if (!dynamic_cast<TExDockableForm*>(form))
            forms.push_back(form);
    for (TCustomForm* form : forms)
        UndockControl(form);
    FreeEmptyHostForms();
}

namespace {

// Calls `act` for every host form whose site holds no client any more, last registered first.
template <class Act>
void ForEachEmptyHostForm(Act act)
{
    TExGlobalDockManager* manager = GlobalDockManager();
    // Walks from the end and rechecks the index at each step, because act may shrink the manager's
    // list.
    for (int i = manager->DockableFormCount() - 1; i >= 0; --i) {
        if (i >= manager->DockableFormCount())
            continue;
        TExDockableForm* form = manager->DockableForms(i);
        TDockSite* site = form->DockingSite();
        if (!site || site->DockClientCount() == 0)
            act(manager, form);
    }
}

} // namespace

void FreeEmptyHostForms()
{
    // Each empty host is deleted at once.
    ForEachEmptyHostForm([](TExGlobalDockManager*, TExDockableForm* form) { delete form; });
}

void ReleaseEmptyHostForms()
{
    // Each empty host leaves the list and is hidden, and its deletion is left to Release, unlike
    // FreeEmptyHostForms, which deletes at once.
    ForEachEmptyHostForm([](TExGlobalDockManager* manager, TExDockableForm* form) {
        manager->UnregisterDockableForm(form);
        form->Hide();
        form->Release();
    });
}
