/*
 * Implements the dock panels a dock server places along the edges of a form, their Adv variant,
 * and the splitters that size them. Panels and splitters track their server through free
 * notifications and drop the pointer when it is removed; a panel takes its dock tree class from
 * the server's style. ShowDockPanel is the hub that dropping, docking and undocking call. It grows
 * a collapsed panel to a stored dock size, or stores the current size and collapses the panel to
 * zero at its edge. The Adv panel records undock positions and, on an undock message, hides or
 * removes the client's zone in its tree.
 */
#include "ExLib/run/docking/control/ExDockPanel.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockHostForms.h"
#include "ExLib/run/docking/control/ExDockServer.h"
#include "ExLib/run/docking/drag/ExDockDragObject.h"
#include "ExLib/run/docking/support/ExDockStrings.h"
#include "ExLib/run/docking/support/ExDockSupportProc.h"
#include "ExLib/run/docking/tree/ExDockAdvTree.h"

#include "Platform/core/Exceptions.h"

TExDockPanel::TExDockPanel(TComponent* AOwner, QWidget* parent) : TExDockCustomPanel(AOwner, parent)
{
    resize(10, 10);
}

TExDockPanel::~TExDockPanel()
{
    // Stops the server from notifying a panel that no longer exists.
    if (FDockServer)
        RemoveFreeNotification(FDockServer);
}

void TExDockPanel::SetDockServer(TExDockServer* server)
{
    // Setting the same server again does not rerun the detach and attach hooks; the old server is
    // always detached before the new one attaches.
    if (server == FDockServer)
        return;
    if (FDockServer) {
        RemoveFreeNotification(FDockServer);
        DockServerDetached(FDockServer);
    }
    FDockServer = server;
    if (server) {
        FreeNotification(server);
        DockServerAttached(server);
    }
}

void TExDockPanel::Notification(TComponent* component, TOperation operation)
{
    TExDockCustomPanel::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FDockServer)
        FDockServer = nullptr;
}

std::unique_ptr<IDockManager> TExDockPanel::CreateDockManager()
{
    TExDockBasicStyle* style = FDockServer ? FDockServer->DockStyle() : nullptr;
    // No tree is made without a server, style or tree class; opaque painting is set only when one
    // is.
    if (!style || !style->DockPanelTreeClass)
        return nullptr;
    setAttribute(Qt::WA_OpaquePaintEvent);
    return style->DockPanelTreeClass(*this, style->DockPanelZoneClass);
}

void TExDockPanel::PlaceAtEdge()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    TWinControlCore* parentControl = Parent();
    const TAlign align = AlignOf(*this);
    // a is the total size of the other controls aligned to this edge, so the panel sits one pixel
    // inside them. Example: bottom edge, client height 500, a=30, height 0 gives y = 469.
    const int a = parentControl ? AlignedControlsSize(parentControl, align, nullptr) : 0;
    const QRect client = parent->contentsRect();
    switch (align) {
    case TAlign::alTop: move(x(), a + 1); break;
    case TAlign::alBottom: move(x(), client.height() - a - height() - 1); break;
    case TAlign::alLeft: move(a + 1, y()); break;
    case TAlign::alRight: move(client.width() - a - width() - 1, y()); break;
    default: break;
    }
}

void TExDockPanel::ShowDockPanel(bool makeVisible, TWinControlCore* client, bool sizeFromClient)
{
    // Collapsing is refused while more than one client is visible; nothing happens without a
    // current dock client.
    if (!makeVisible && VisibleDockClientCount() > 1)
        return;
    if (!CurrentDockClient())
        return;
    const TAlign align = AlignOf(*this);
    TExDockSplitter* splitter = FDockServer ? FDockServer->SplitterWithAlign(align) : nullptr;
    QWidget* form = parentWidget();
    if (splitter)
        splitter->SetVisible(makeVisible);
    if (makeVisible && client) {
        // Only a collapsed panel (zero width or height) is resized; a panel already showing keeps
        // its size.
        if (Width() * Height() == 0 && form) {
            const TWinControlCore& source = sizeFromClient ? *client : static_cast<const TWinControlCore&>(*this);
            int h = TBDockHeight(source);
            int w = LRDockWidth(source);
            // A missing stored size falls back to 100.
            if (h == 0)
                h = 100;
            if (w == 0)
                w = 100;
            const QRect parentClient = form->contentsRect();
            {
                // Alignment on the form is held off while the panel and splitter are placed by
                // hand.
                const TAlignDisabler disabled(form);
                switch (align) {
                case TAlign::alTop: {
                    const int top = FDockServer ? FDockServer->ClientAlignSize(TAlign::alTop) : 0;
                    setGeometry(x(), top, width(), h);
                    if (splitter)
                        splitter->move(splitter->x(), top + h);
                    break;
                }
                case TAlign::alBottom: {
                    const int bottom = FDockServer ? FDockServer->ClientAlignSize(TAlign::alBottom) : 0;
                    // Example: parent height 600, 40 taken by bottom-aligned controls, h=150 gives
                    // top 411; the splitter goes just above that.
                    const int top = parentClient.height() - bottom - h + 1;
                    setGeometry(x(), top, width(), h);
                    if (splitter)
                        splitter->move(splitter->x(), top - splitter->height());
                    break;
                }
                case TAlign::alLeft: {
                    const int left = FDockServer ? FDockServer->ClientAlignSize(TAlign::alLeft) : 0;
                    setGeometry(left, y(), w, height());
                    if (splitter)
                        splitter->move(left + w, splitter->y());
                    break;
                }
                case TAlign::alRight: {
                    const int right = FDockServer ? FDockServer->ClientAlignSize(TAlign::alRight) : 0;
                    const int left = parentClient.width() - right - w + 1;
                    setGeometry(left, y(), w, height());
                    if (splitter)
                        splitter->move(left - splitter->width(), splitter->y());
                    break;
                }
                default:
                    break;
                }
            }
            if (UseDockManager() && DockManager())
                DockManager()->ResetBounds(true);
            if (FDockServer && FDockServer->OnFinishSetDockPanelSize)
                FDockServer->OnFinishSetDockPanelSize(this);
        }
    } else {
        // Also reached when makeVisible is true but client is null. Only nonzero sizes are stored,
        // so collapsing an already collapsed panel keeps the earlier size.
        TWinControlCore& target = sizeFromClient && client ? *client : static_cast<TWinControlCore&>(*this);
        if (Height() != 0)
            SetTBDockHeight(target, Height());
        if (Width() != 0)
            SetLRDockWidth(target, Width());
        {
            const TAlignDisabler disabled(form);
            if (align == TAlign::alLeft || align == TAlign::alRight)
                resize(0, height());
            else
                resize(width(), 0);
            PlaceAtEdge();
        }
    }
    if (makeVisible && client) {
        if (!ControlVisible(*client))
            client->SetVisible(true);
        // Focus moves to the client only when the server asks for it and the client can take it.
        if (FDockServer && FDockServer->AutoFocusDockedForm() && !client->Focused() && client->CanFocus())
            client->SetFocus();
    }
}

void TExDockPanel::QuerySiteInfo(TExDockDragDockObject& source, TWinControlCore* client, TRect& influenceRect,
                                 TPoint mousePos, bool& canDock)
{
    TExDockCustomPanel::QuerySiteInfo(source, client, influenceRect, mousePos, canDock);
    // The base runs first and CanDockOnto has the last word.
    canDock = CanDockOnto(this, client, source.DropControl, source.DropAlign);
}

void TExDockPanel::DragOverSite(TExDockDragDockObject& source, int x, int y, TDragState state, bool& accept)
{
    // The base is consulted only when CanDockOnto allows the drop.
    accept = CanDockOnto(this, source.Control, source.DropControl, source.DropAlign);
    if (accept)
        TExDockCustomPanel::DragOverSite(source, x, y, state, accept);
}

void TExDockPanel::PositionDropRect(TExDockDragDockObject& source)
{
    TExDockCustomPanel::PositionDropRect(source);
    // Only an empty panel with a current dock client draws its own preview; others keep the base
    // rect.
    if (VisibleDockClientCount() > 0 || !CurrentDockClient())
        return;
    const int tb = TBDockHeight(*source.Control);
    const int lr = LRDockWidth(*source.Control);
    TRect r;
    switch (AlignOf(*this)) {
    case TAlign::alTop: r = Rect(0, 0, Width(), tb); break;
    // Bottom and right previews extend outward from the panel's origin at the edge. Example: right
    // edge, lr=200 gives (-200, 0, Width, Height) before the screen offset.
    case TAlign::alBottom: r = Rect(0, -tb, Width(), 0); break;
    case TAlign::alLeft: r = Rect(0, 0, lr, Height()); break;
    case TAlign::alRight: r = Rect(-lr, 0, Width(), Height()); break;
    default: source.DockRect = {}; return;
    }
    const TPoint origin = ClientToScreen({0, 0});
    OffsetRect(r, origin.X, origin.Y);
    source.DockRect = r;
}

void TExDockPanel::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    TExDockCustomPanel::DropOnSite(source, x, y);
    if (source.Control)
        ShowDockPanel(true, source.Control, true);
}

void TExDockPanel::DockDrop(TDragDockObject& source, int x, int y)
{
    const LRESULT result =
        Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(&source), MakeLParam(x, y));
    if (result >= 0) {
        SettleDroppedForm(source.Control);
        RefreshHostCaption(nullptr);
    }
    // Runs whether or not the dock succeeded: the panel shows if any client is visible and
    // otherwise collapses.
    ShowDockPanel(VisibleDockClientCount() > 0, source.Control, true);
    DoDockDrop(source, x, y);
}

bool TExDockPanel::UndockFromSite(TWinControlCore* newTarget, TWinControlCore* client)
{
    // The collapse is tried before the undock and is refused while more than one client is
    // visible.
    ShowDockPanel(false, nullptr, true);
    const bool result = TExDockCustomPanel::UndockFromSite(newTarget, client);
    RegisterAgainUnlessHost(client);
    return result;
}

bool TExDockPanel::DoUnDock(TWinControlCore* newTarget, TWinControlCore* client)
{
    // The verdict is taken before the collapse, which happens even if undocking is refused.
    const bool allowed = CanDockOnto(this, client, nullptr, TAlign::alNone);
    ShowDockPanel(false, nullptr, true);
    if (!allowed)
        return false;
    const bool result = TExDockCustomPanel::DoUnDock(newTarget, client);
    if (result)
        RegisterAgainUnlessHost(client);
    return result;
}

TWinControlCore* TExDockPanel::ReloadDockedControl(const std::string& name)
{
    return FindDockableFormByName(name);
}

// ---- advanced panel

void TExDockAdvPanel::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    if (!LayoutLoading())
        RecordUndockPosition(source.Control, this);
    TExDockPanel::DropOnSite(source, x, y);
}

bool TExDockAdvPanel::UndockFromSite(TWinControlCore* newTarget, TWinControlCore* client)
{
    if (!LayoutLoading())
        RecordUndockPosition(client, newTarget);
    return TExDockPanel::UndockFromSite(newTarget, client);
}

bool TExDockAdvPanel::DoUnDock(TWinControlCore* newTarget, TWinControlCore* client)
{
    if (!LayoutLoading())
        RecordUndockPosition(client, newTarget);
    return TExDockPanel::DoUnDock(newTarget, client);
}

void TExDockAdvPanel::DockDrop(TDragDockObject& source, int x, int y)
{
    if (!LayoutLoading())
        RecordUndockPosition(source.Control, this);
    TExDockPanel::DockDrop(source, x, y);
}

void TExDockAdvPanel::UndockClientMessage(TMessage& m)
{
    // While loading, the message is ignored and the base handler is not called.
    if (LayoutLoading())
        return;
    m.Result = 0;
    HandOverToFloatingChild(reinterpret_cast<TWinControlCore*>(m.LParam));
    IExDockManager* manager = ExDockManager();
    if (!manager)
        return;
    auto* newTarget = reinterpret_cast<TWinControlCore*>(m.WParam);
    auto* client = reinterpret_cast<TWinControlCore*>(m.LParam);
    TExDockClient* dockClient = FindDockClientOf(client);
    // With no new target and a client not being destroyed, the client's zone is hidden and this
    // panel is remembered as its last site. Otherwise the zone is removed and the last site
    // cleared.
    if (!newTarget && client && !client->ComponentState().Contains(csDestroying)) {
        if (dockClient)
            dockClient->SetLastDockSite(this);
        manager->HideControlZone(client);
    } else {
        if (dockClient)
            dockClient->SetLastDockSite(nullptr);
        manager->RemoveControl(client);
    }
}

void TExDockAdvPanel::CollectDockedForms(std::vector<TWinControlCore*>* list)
{
    // A null list throws; the list is cleared even when there is no tree to fill it.
    if (!list)
        throw Exception(ExDockRes::AssertionFailure);
    list->clear();
    if (auto* tree = dynamic_cast<TExDockTree*>(DockManager()))
        tree->ListDockedForms(list);
}

// ---- splitter

TExDockSplitter::TExDockSplitter(TComponent* AOwner, QWidget* parent) : TExDockCustomPanelSplitter(AOwner, parent)
{
    SetAutoSnap(false);
}

TExDockSplitter::~TExDockSplitter()
{
    if (FDockServer)
        RemoveFreeNotification(FDockServer);
}

void TExDockSplitter::SetDockServer(TExDockServer* server)
{
    // Unlike the panel, there is no same-server check and no attach or detach hook.
    if (FDockServer)
        RemoveFreeNotification(FDockServer);
    FDockServer = server;
    if (server)
        FreeNotification(server);
}

void TExDockSplitter::Notification(TComponent* component, TOperation operation)
{
    TExDockCustomPanelSplitter::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FDockServer)
        FDockServer = nullptr;
}

TWinControlCore* TExDockSplitter::FindSizedControl()
{
    // With a server, the splitter sizes that server's panel with the same alignment.
    if (FDockServer)
        return FDockServer->DockPanelWithAlign(AlignOf(*this));
    return TExDockCustomPanelSplitter::FindSizedControl();
}
