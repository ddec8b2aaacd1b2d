/*
 * Implements a docking style in which docked forms can sit collapsed in channels along a server's
 * edges and slide out as popups. The channel option holds settings for image, mouse-leave hide,
 * hold time, tab colour and active pane size, and pushes the pane size to the channels of the
 * style's servers. The style installs VSNET factories for panels, splitters, trees, zones and
 * options, tracks its servers, and reacts to server and client messages by collapsing popups or
 * sliding them in. A 100 ms Qt timer counts down the hold time after the mouse has left a client,
 * then slides in the popups of all tracked servers. Free functions find the channel of a control
 * or dock site through its popup panel.
 */
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockServer.h"
#include "ExLib/run/docking/vsnet/ExDockVSChannel.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetTree.h"

#include "Platform/core/Application.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

// ---- channel option

void TExDockVSNETChannelOption::SetActivePaneSize(int value)
{
    // Clamps to a minimum of 24, so 10 becomes 24, and Changed fires only when the clamped value
    // differs from the stored one.
    value = std::max(24, value);
    if (value == FActivePaneSize)
        return;
    FActivePaneSize = value;
    Changed();
}

void TExDockVSNETChannelOption::ResetDockControlOption()
{
    // Only servers own channels, so attached clients are skipped here.
    for (TExDockBaseControl* control : DockStyle()->DockBaseControlList())
        if (auto* server = dynamic_cast<TExDockServer*>(control))
            ResetDockServerOption(server);
}

void TExDockVSNETChannelOption::ResetDockServerOption(TExDockServer* server)
{
    // ChannelsOf yields at most four channels, one per edge panel that has one.
    for (TExDockVSChannel* channel : ChannelsOf(server))
        channel->SetMaxTabLength(FActivePaneSize);
}

void TExDockVSNETChannelOption::ResetDockClientOption(TExDockClient* client)
{
    if (!client)
        return;
    // A form that is not hosted in a channel gives nullptr, and nothing changes.
    if (TExDockVSChannel* channel = ChannelOfControl(client->ParentForm()))
        channel->SetMaxTabLength(FActivePaneSize);
}

void TExDockVSNETChannelOption::Assign(const TPersistent& source)
{
    // Only another channel option is copied field by field; any other source goes to the base
    // Assign.
    if (const auto* other = dynamic_cast<const TExDockVSNETChannelOption*>(&source)) {
        FShowImage = other->FShowImage;
        FMouseleaveHide = other->FMouseleaveHide;
        FHideHoldTime = other->FHideHoldTime;
        FTabColor = other->FTabColor;
        // Goes through the setter so the minimum clamp and the Changed notice apply; the fields
        // above are copied without a notice.
        SetActivePaneSize(other->FActivePaneSize);
        return;
    }
    TExDockBasicServerOption::Assign(source);
}

// ---- the style

TExDockVSNetStyle::TExDockVSNetStyle(TComponent* AOwner) : TExDockVIDStyle(AOwner)
{
    // The factories are replaced in the constructor, before any control attaches.
    UseVSNETClasses();
}

TExDockVSNetStyle::~TExDockVSNetStyle()
{
    // Deleting the timer first means no tick can run while the controls are being detached below.
    FHideTimer.reset();
    // The attached controls let go of the style while its own parts are still whole (and are
    // detached, for the reason the base style gives).
    while (!DockBaseControlList().empty()) {
        TExDockBaseControl* control = DockBaseControlList().back();
        try {
            control->SetDockStyle(nullptr);
        } catch (...) {
            // A failing detach is reported and the loop goes on, so the remaining controls are
            // still detached and removed.
            HandleCurrentException();
        }
        RemoveDockControl(control);
    }
}

void TExDockVSNetStyle::UseVSNETClasses()
{
    DockPanelClass = [](TExDockServer* server) { return new TExDockVSNETPanel(server); };
    DockSplitterClass = [](TExDockServer* server) { return new TExDockVSNETSplitter(server); };
    ConjoinPanelClass = [](TExDockConjoinHostForm* host) { return new TExDockVSNETConjoinPanel(host); };
    TabDockClass = [](TExDockTabHostForm* host) { return new TExDockVSNETTabPageControl(host); };
    DockPanelTreeClass = [](TDockSite& site, TExDockZoneFactory zones) {
        return std::make_unique<TExDockVSNETTree>(site, std::move(zones));
    };
    // Conjoin hosts share the same tree factory as dock panels.
    ConjoinPanelTreeClass = DockPanelTreeClass;
    DockPanelZoneClass = VSNETZoneClass();
    ConjoinPanelZoneClass = VSNETZoneClass();
    ConjoinServerOptionClass = [](TExDockBasicStyle* style) {
        return std::make_unique<TExDockVSNETConjoinServerOption>(style);
    };
    TabServerOptionClass = [](TExDockBasicStyle* style) {
        return std::make_unique<TExDockVSNETTabServerOption>(style);
    };
    ChannelOptionClass = [](TExDockBasicStyle* style) { return std::make_unique<TExDockVSNETChannelOption>(style); };
    // Options built earlier from the previous classes are freed and rebuilt, so the factories set
    // above must be assigned before this point.
    FreeServerOptions();
    CreateServerOptions();
}

void TExDockVSNetStyle::SetChannelOption(const TExDockVSNETChannelOption& option)
{
    // With no channel option, the call is silently ignored.
    if (FChannelOption)
        FChannelOption->Assign(option);
}

void TExDockVSNetStyle::CreateServerOptions()
{
    TExDockVIDStyle::CreateServerOptions();
    // Creates the option only when absent, so repeated calls keep the existing one until
    // FreeServerOptions resets it.
    if (!FChannelOption && ChannelOptionClass)
        FChannelOption = ChannelOptionClass(this);
}

void TExDockVSNetStyle::FreeServerOptions()
{
    TExDockVIDStyle::FreeServerOptions();
    FChannelOption.reset();
}

bool TExDockVSNetStyle::ServerMessageHook(TExDockServer* server, TMessage& message)
{
    const bool result = TExDockVIDStyle::ServerMessageHook(server, message);
    // On a server resize, the shown popup of each of its channels is collapsed.
    if (message.Msg == WM_SIZE)
        for (TExDockVSChannel* channel : ChannelsOf(server))
            channel->CollapsePopup(channel->ShownPane);
    return result;
}

bool TExDockVSNetStyle::ClientMessageHook(TExDockClient* client, TMessage& message)
{
    const bool result = TExDockVIDStyle::ClientMessageHook(client, message);
    TCustomForm* form = client->ParentForm();
    switch (message.Msg) {
    case CM_MOUSEENTER: MouseLeftClient = false; break;
    // A leave counts only if the cursor is outside the form's screen bounds, so moving onto a
    // child inside the form keeps the flag false.
    case CM_MOUSELEAVE: MouseLeftClient = !ScreenBounds(*form).Contains(TPoint::FromQt(QCursor::pos())); break;
    case CM_EXIT:
        // Focus leaving a form in a channel slides its popup back in.
        if (TExDockVSChannel* channel = ChannelOfControl(form))
            channel->SlideInPopup();
        break;
    // A form outside any channel passes nullptr, so every channel's popup collapses.
    case CM_ENTER: CollapseOtherChannels(ChannelOfControl(form)); break;
    default: break;
    }
    return result;
}

void TExDockVSNetStyle::AddDockControl(TExDockBaseControl* control)
{
    TExDockVIDStyle::AddDockControl(control);
    // Re-applies the pane size to every server's channels, including those of the newly added
    // control.
    if (FChannelOption)
        FChannelOption->ResetDockControlOption();
    if (auto* server = dynamic_cast<TExDockServer*>(control))
        if (std::find(FChannelServers.begin(), FChannelServers.end(), server) == FChannelServers.end())
            FChannelServers.push_back(server);
}

void TExDockVSNetStyle::RemoveDockControl(TExDockBaseControl* control)
{
    TExDockVIDStyle::RemoveDockControl(control);
    if (auto* server = dynamic_cast<TExDockServer*>(control)) {
        FChannelServers.erase(std::remove(FChannelServers.begin(), FChannelServers.end(), server),
                              FChannelServers.end());
        // Once the last server leaves, nothing remains to hide, so the countdown stops.
        if (FChannelServers.empty())
            StopHideTimer();
    }
}

void TExDockVSNetStyle::ShowForm(TCustomForm* form)
{
    TExDockVIDStyle::ShowForm(form);
    if (TExDockVSChannel* channel = ChannelOfControl(form)) {
        // A popup that a command opens (the syntax check's output) stays out until the mouse has
        // been on it and left; a mouse that left some earlier popup would slide it back at once.
        MouseLeftClient = false;
        channel->SlideOutForm(form);
    }
}

bool TExDockVSNetStyle::KeepsEmptyHosts(TWinControlCore* control)
{
    // True for any control whose host site leads to a channel popup panel.
    return ChannelOfControl(control) != nullptr;
}

void TExDockVSNetStyle::HideForm(TCustomForm* form)
{
    TExDockVIDStyle::HideForm(form);
    if (TExDockVSChannel* channel = ChannelOfControl(form))
        channel->CollapsePopupOf(form);
}

void TExDockVSNetStyle::RestoreClient(TExDockClient* client)
{
    TExDockVIDStyle::RestoreClient(client);
    SetPaneVisible(client, true);
}

void TExDockVSNetStyle::HideClient(TExDockClient* client)
{
    TExDockVIDStyle::HideClient(client);
    SetPaneVisible(client, false);
}

bool TExDockVSNetStyle::IsClientShowing(TExDockClient* client)
{
    if (client)
        if (TExDockVSChannel* channel = ChannelOfControl(client->ParentForm())) {
            TExDockVSPane* pane = channel->PaneForControl(client->ParentForm());
            // A channel form with no pane counts as showing; otherwise the pane's flag decides and
            // the base check is not consulted.
            return !pane || pane->Visible;
        }
    return TExDockVIDStyle::IsClientShowing(client);
}

void TExDockVSNetStyle::RedockClient(TExDockClient* client)
{
    // Forms in channels are never redocked, and a null client does nothing.
    if (client && !ChannelOfControl(client->ParentForm()))
        TExDockVIDStyle::RedockClient(client);
}

void TExDockVSNetStyle::ShowFormInChannel(TCustomForm* form)
{
    // Calls the base ShowForm directly, skipping this style's slide-out and mouse-flag reset, and
    // shows the form at once instead.
    TExDockVIDStyle::ShowForm(form);
    if (TExDockVSChannel* channel = ChannelOfControl(form))
        channel->ShowFormAtOnce(form);
}

void TExDockVSNetStyle::SetPaneVisible(TExDockClient* client, bool visible)
{
    TCustomForm* form = client ? client->ParentForm() : nullptr;
    TExDockVSChannel* channel = form ? ChannelOfControl(form) : nullptr;
    TExDockVSPane* pane = channel ? channel->PaneForControl(form) : nullptr;
    if (!pane)
        return;
    pane->Visible = visible;
    TExDockVSBlock* block = pane->Block;
    if (visible) {
        block->SetActiveForm(form);
    } else {
        TExDockVSPane* next = nullptr;
        // Earlier panes are searched nearest first, then later ones: with panes 0 to 3, hiding 2
        // while 1 is hidden and 0 is visible picks 0 before 3. If no pane is visible, the active
        // form stays as it was.
        for (int i = pane->Index - 1; i >= 0 && !next; --i)
            if (block->Pane(i)->Visible)
                next = block->Pane(i);
        for (int i = pane->Index + 1; i < block->PaneCount() && !next; ++i)
            if (block->Pane(i)->Visible)
                next = block->Pane(i);
        if (next)
            block->SetActiveForm(next->Form);
    }
    // The tab sheet's flag mirrors the pane's visibility.
    if (auto* sheet = dynamic_cast<TExDockVSNETTabSheet*>(form->Parent()))
        sheet->ShownInChannel = visible;
    channel->UpdatePlacement();
    channel->Invalidate();
}

void TExDockVSNetStyle::StartHideTimer()
{
    // A running timer is left alone, so repeated calls do not restart the countdown.
    if (!FChannelOption || !FChannelOption->MouseleaveHide() || ComponentState().Contains(csDesigning) || FHideTimer)
        return;
    FHideTimer = std::make_unique<QTimer>();
    FHideTimer->setInterval(100);
    QObject::connect(FHideTimer.get(), &QTimer::timeout, FHideTimer.get(), [this] {
        try {
            HideTimerTick();
        } catch (...) {
            HandleCurrentException();
        }
    });
    // The countdown is in milliseconds and drops by 100 per tick.
    HideCountdown = FChannelOption->HideHoldTime();
    FHideTimer->start();
}

void TExDockVSNetStyle::StopHideTimer()
{
    // why: the timer may be stopping itself from its own tick, so it goes later; stopped and
    // cut off first, so that no tick reaches a style freed meanwhile.
    if (FHideTimer) {
        // Releasing clears FHideTimer at once, so StartHideTimer can build a new timer while the
        // old one is still pending deletion.
        QTimer* timer = FHideTimer.release();
        timer->stop();
        QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
        timer->deleteLater();
    }
}

void TExDockVSNetStyle::HideTimerTick()
{
    // Holding the left button pauses the countdown without decreasing it.
    if (!FChannelOption || !FChannelOption->MouseleaveHide() || ComponentState().Contains(csDesigning) ||
        (QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    // While the cursor is over an auto-hide window, the countdown is refilled.
    if (IsAutoHideWindow(QApplication::widgetAt(QCursor::pos()))) {
        HideCountdown = FChannelOption->HideHoldTime();
        return;
    }
    if (!MouseLeftClient)
        return;
    // With a hold time of 250, the ticks give 150, 50 and -50; at -50 the timer stops and the
    // popups slide in. With 300 the ticks give 200, 100 and 0; at 0 the popups slide in, but the
    // timer keeps running until a later tick goes below zero.
    HideCountdown -= 100;
    if (HideCountdown > 0)
        return;
    if (HideCountdown < 0)
        StopHideTimer();
    // Iterates over a copy, so changes to the server list during SlideInPopup cannot invalidate
    // the loop.
    const std::vector<TExDockServer*> servers = FChannelServers;
    for (TExDockServer* server : servers)
        for (TExDockVSChannel* channel : ChannelsOf(server))
            channel->SlideInPopup();
}

// ---- lookups

TExDockVSChannel* ChannelOfDockSite(TDockSite* site)
{
    if (!site)
        return nullptr;
    // The site's own control is checked first, then the host site control of its parent, one level
    // only.
    if (auto* popup = dynamic_cast<TExDockVSPopupPanel*>(&site->SiteControl()))
        return ChannelOfPopupPanel(popup);
    if (TWinControlCore* parent = site->SiteControl().Parent())
        if (auto* popup = dynamic_cast<TExDockVSPopupPanel*>(HostSiteControl(parent)))
            return ChannelOfPopupPanel(popup);
    return nullptr;
}

TExDockVSChannel* ChannelOfControl(const TWinControlCore* control)
{
    return control ? ChannelOfDockSite(HostDockSite(*control)) : nullptr;
}

std::vector<TExDockVSChannel*> ChannelsOf(const TExDockServer* server)
{
    std::vector<TExDockVSChannel*> channels;
    if (!server)
        return channels;
    // The edges are visited in the fixed order top, bottom, left, right; panels that are not VSNET
    // panels or have no channel are skipped.
    for (TAlign align : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight})
        if (auto* panel = dynamic_cast<TExDockVSNETPanel*>(server->DockPanelWithAlign(align)); panel && panel->Channel())
            channels.push_back(panel->Channel());
    return channels;
}

void CollapseOtherChannels(TExDockVSChannel* except)
{
    TExGlobalDockManager* manager = GlobalDockManager();
    // Covers every server known to the global manager, not only this style's servers.
    for (int i = 0; i < manager->DockServerCount(); ++i)
        for (TExDockVSChannel* channel : ChannelsOf(manager->DockServers(i)))
            if (channel != except)
                channel->CollapsePopup(channel->ShownPane);
}
