// How an explorer tree follows the file system: change events, the merge refresh of a folder,
// and the icons that the icon thread sends back.

#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"

#include "ShellBrowsing/Source/explorer/ExplorerViewState.h"
#include "ShellBrowsing/Source/explorer/IconThread.h"
#include "ShellBrowsing/Source/icons/ShellSysImages.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/notify/ShellChangeNotifier.h"
#include "ShellBrowsing/Source/notify/ShellEvents.h"
#include "ShellBrowsing/Source/threads/BackgroundEnumThread.h"
#include "ShellBrowsing/Source/threads/ExpandMarkThread.h"
#include "ShellBrowsing/Source/views/NodeStorage.h"

#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/paint/LTDragImage.h"

#include "Platform/core/PostedMessage.h"

#include <QCursor>

#include <algorithm>

void TCustomShellExplorerTree::WndProc(TMessage& message)
{
    // A right double-click is the application's alone: the base would toggle or check the node.
    if (message.Msg == WM_RBUTTONDBLCLK) {
        FireTreeDblClick(TMouseButton::mbRight, {LowWordSigned(message.LParam), HighWordSigned(message.LParam)});
        return;
    }
    if (HandleMenuAndDragMessage(message))
        return;
    switch (message.Msg) {
    case WM_KEYDOWN:
        // A key acts from the first item when no item has the focus yet.
        if (!FocusNode() && HiddenRoot()->ChildHead)
            AssignFocusedNode(HiddenRoot()->ChildHead);
        TCustomLazyStringTree::WndProc(message);
        return;
    case VM_SHELLEVENTS:
        HandleShellEvents(reinterpret_cast<TShellKitEventList*>(message.WParam));
        return;
    case VM_ICONREADY:
        ApplyIconAnswer(message);
        return;
    case VM_EXPANDMARKREADY:
        ApplyExpandMarkAnswer(message);
        return;
    case VM_ENUMBATCH:
        TakeEnumBatch(message);
        return;
    case VM_RETRYRENAME:
        RetryRename(reinterpret_cast<PLazyNode>(message.WParam));
        return;
    default:
        TCustomLazyStringTree::WndProc(message);
    }
}

// ---- registrations

void TCustomShellExplorerTree::SetChangeNotifierThread(bool on)
{
    // Loaded applies the registrations once the settings are complete.
    if (Loading() || ComponentState().Contains(csDesigning))
        return;
    StopBackgroundEnum();
    if (on == FChangeNotifierOn)
        return;
    if (!on) {
        // Batches already on their way are applied now: the changes they report did happen.
        for (TMessage& message : TakePostedMessages(this, VM_SHELLEVENTS))
            HandleShellEvents(reinterpret_cast<TShellKitEventList*>(message.WParam));
        ChangeNotifier().UnRegisterShellChangeNotify(this);
        FWatched.clear();
        FChangeNotifierOn = false;
    } else if (Has(toChangeNotifierThread)) {
        ChangeNotifier().RegisterShellChangeNotify(this);
        FChangeNotifierOn = true;
        // Folders enumerated before are watched from now on.
        std::vector<PLazyNode> pending{HiddenRoot()};
        while (!pending.empty()) {
            PLazyNode node = pending.back();
            pending.pop_back();
            if (node->ChildHead || node == HiddenRoot())
                WatchNodeFolder(node);
            for (PLazyNode child = node->ChildHead; child; child = child->NextLink)
                if (child->ChildHead)
                    pending.push_back(child);
        }
    }
}

void TCustomShellExplorerTree::SetThreadedImages(bool on)
{
    if (on == FThreadedImagesOn)
        return;
    if (on) {
        TIconThreadManager::Instance().RegisterControl(this);
    } else {
        TIconThreadManager::Instance().UnRegisterControl(this);
    }
    FThreadedImagesOn = on;
}

void TCustomShellExplorerTree::DrainPostedShellEvents()
{
    // why: each posted batch holds a reference that only its handler gives back.
    for (TMessage& message : TakePostedMessages(this, VM_SHELLEVENTS))
        if (auto* list = reinterpret_cast<TShellKitEventList*>(message.WParam))
            list->Release();
}

bool TCustomShellExplorerTree::IsReadyForShellEvents()
{
    return !EditorActive() && !DragInProgress() && !ContextMenuShown();
}

void TCustomShellExplorerTree::DeliverShellEvents(TMessage& message)
{
    HandleShellEvents(reinterpret_cast<TShellKitEventList*>(message.WParam));
}

// ---- events

void TCustomShellExplorerTree::HandleShellEvents(TShellKitEventList* list)
{
    if (!list)
        return;
    // why: no device-change message reaches a window here; volumes mounted and unmounted come as
    // batches of drive events, and every batch checks the root first.
    if (!ValidateRootNamespace()) {
        list->Release();
        return;
    }
    if (!ShellNotifyManager().OkToDispatch()) {
        ShellNotifyManager().QueueEventList(list);
        return;
    }
    std::vector<TShellKitEvent*>& events = list->LockList();
    try {
        for (TShellKitEvent* event : events)
            if (!HandleShellEvent(*event))
                break;
    } catch (...) {
        list->UnlockList();
        list->Release();
        throw;
    }
    list->UnlockList();
    list->Release();
}

bool TCustomShellExplorerTree::HandleShellEvent(TShellKitEvent& event)
{
    if (OnShellNotify)
        OnShellNotify(this, &event);
    if (Has(toTrackChangesInMappedDrives) && event.Kind == TShellKitEventKind::UPDATEDIR && event.PIDL1) {
        TNamespace folder(PIDLMgr().CopyPIDL(event.PIDL1));
        if (folder.IsFolderItem()) {
            if (!folder.OkToBrowse())
                return false;
            const std::string path = folder.PathBytes();
            if (!path.empty() && IsRemoteFileSystem(VolumeOfPath(path).FileSystemType)) {
                if (PLazyNode node = FindNodeForPIDL(event.PIDL1))
                    RefreshNode(node);
                return true;
            }
        }
    }
    // A list of files is not sorted again: rows that a change adds come after the others.
    const bool foldersOnly = !FFileObjects.Contains(TFileObject::foNonFolders);
    const auto refreshChildren = [&](PLazyNode node) { RefreshNodeChildren(node, foldersOnly); };
    switch (event.Kind) {
    case TShellKitEventKind::ASSOCCHANGED:
        RebuildSystemImageList();
        break;
    case TShellKitEventKind::ATTRIBUTES:
        InvalidateChildNamespaces(FindExistingNodeByPIDL(event.ParentPIDL1), false);
        break;
    case TShellKitEventKind::DRIVEADD:
    case TShellKitEventKind::DRIVEADDGUI:
    case TShellKitEventKind::DRIVEREMOVED:
    case TShellKitEventKind::RENAMEFOLDER:
    case TShellKitEventKind::RENAMEITEM:
        if (PLazyNode node = FindExistingNodeByPIDL(event.ParentPIDL1))
            refreshChildren(node);
        break;
    case TShellKitEventKind::FREESPACE:
        if (TNamespace* computer = KnownNamespaces().MyComputerFolder.get())
            InvalidateChildNamespaces(FindExistingNodeByPIDL(computer->AbsolutePIDL()), false);
        break;
    case TShellKitEventKind::NETSHARE:
    case TShellKitEventKind::NETUNSHARE:
    case TShellKitEventKind::SERVERDISCONNECT:
    case TShellKitEventKind::UPDATEITEM:
        if (PLazyNode node = FindExistingNodeByPIDL(event.PIDL1))
            if (TNamespace* ns = NodeNamespace(node)) {
                StartBatchUpdate();
                ns->ReloadPIDL(FFileObjects);
                FinishBatchUpdate();
                RepaintNode(node);
            }
        break;
    case TShellKitEventKind::MEDIAINSERTED:
    case TShellKitEventKind::MEDIAREMOVED:
        // why: no shell here keeps a view of a drive's contents to be validated; the item's own
        // cached answers go with the refresh below.
        if (PLazyNode node = FindExistingNodeByPIDL(event.PIDL1)) {
            RefreshNode(node);
        } else if (event.PIDL1 && FRootNamespace) {
            // why: a volume mounted or unmounted at a folder never shown may still be the root's own.
            const std::string item = TNamespace(PIDLMgr().CopyPIDL(event.PIDL1)).PathBytes();
            const std::string root = FRootNamespace->PathBytes();
            if (!item.empty() && !root.empty() && VolumeOfPath(item).MountPoint == VolumeOfPath(root).MountPoint)
                RefreshKeepingState(Has(toRestoreTopNodeOnRefresh));
        }
        break;
    case TShellKitEventKind::UPDATEDIR:
        if (event.PIDL1)
            if (PLazyNode node = FindExistingNodeByPIDL(event.InvalidNamespace ? event.ParentPIDL1 : event.PIDL1))
                refreshChildren(node);
        break;
    case TShellKitEventKind::UPDATEIMAGE:
        FlushImageLists();
        InvalidateImageIndexUsers(static_cast<int>(event.DWord1));
        break;
    default:
        break;
    }
    return true;
}

void TCustomShellExplorerTree::RebuildSystemImageList()
{
    if (Has(toNoRebuildIconListOnAssocChange))
        return;
    // why: no system keeps a shared icon cache here; the icon lists reload from the icon theme.
    FlushImageLists();
    RefreshKeepingState(Has(toRestoreTopNodeOnRefresh));
}

void TCustomShellExplorerTree::InvalidateImageIndexUsers(int imageIndex)
{
    WaitCursor(true);
    // Children before their parent, from the hidden root's children.
    std::vector<std::pair<PLazyNode, bool>> pending;
    for (PLazyNode child = HiddenRoot()->ChildTail; child; child = child->PrevLink)
        pending.emplace_back(child, false);
    while (!pending.empty()) {
        auto [node, childrenDone] = pending.back();
        if (!childrenDone && node->ChildHead) {
            pending.back().second = true;
            for (PLazyNode child = node->ChildTail; child; child = child->PrevLink)
                pending.emplace_back(child, false);
            continue;
        }
        pending.pop_back();
        TNamespace* ns = NodeNamespace(node);
        if (!ns)
            continue;
        // why: an icon never looked up is no user of any index; looking it up here would stall.
        int shown = ns->KnownIconIndex(false);
        if (shown < 0)
            shown = ns->KnownIconIndex(true);
        if (shown == imageIndex) {
            ns->InvalidateNamespace(true);
            RepaintNode(node);
        }
    }
    WaitCursor(false);
}

void TCustomShellExplorerTree::DeleteNodeKeepFocus(PLazyNode node)
{
    if (node == FocusNode()) {
        PLazyNode next = node->NextLink;
        bool selectNext = next && GetNodeSelected(node);
        if (!next && node->ParentLink != HiddenRoot()) {
            next = node->ParentLink;
            selectNext = true;
        } else if (!next) {
            // why: the hidden root is no row; the focus would leave a list that still has rows.
            next = node->PrevLink;
            selectNext = next && GetNodeSelected(node);
        }
        AssignFocusedNode(next);
        if (selectNext)
            SetNodeSelected(next, true);
    }
    RemoveNode(node);
}

PLazyNode TCustomShellExplorerTree::BrowsableNeighbourOf(PLazyNode node)
{
    if (!node)
        return nullptr;
    const auto browsable = [this](PLazyNode candidate) {
        TNamespace* ns = NodeNamespace(candidate);
        return ns && ns->OkToBrowse();
    };
    for (PLazyNode before = node->PrevLink; before; before = before->PrevLink)
        if (browsable(before))
            return before;
    for (PLazyNode after = node->NextLink; after; after = after->NextLink)
        if (browsable(after))
            return after;
    for (PLazyNode up = node->ParentLink; up && up != HiddenRoot(); up = up->ParentLink)
        if (browsable(up))
            return up;
    return nullptr;
}

void TCustomShellExplorerTree::SelectNeighbourNode(PLazyNode node)
{
    if (PLazyNode neighbour = BrowsableNeighbourOf(node)) {
        DeselectAll();
        SetNodeSelected(neighbour, true);
        AssignFocusedNode(neighbour);
    }
}

void TCustomShellExplorerTree::RefreshNodeChildren(PLazyNode node, bool sortAfterwards)
{
    TNamespace* ns = NodeNamespace(node);
    if (!ns || DeferRefreshWhileListing(node))
        return;
    if (!ns->OkToBrowse()) {
        if (node == HiddenRoot())
            return;
        FireNamespaceStructureChange(node, ns, TNamespaceStructureChange::nscDelete);
        if (SelectionCount() == 1 && GetNodeSelected(node))
            SelectNeighbourNode(node);
        DeleteNodeKeepFocus(node);
        return;
    }
    PShellFolder folder = ns->ShellFolder();
    if (!folder)
        return;
    auto order = [&](PCItemIDList a, PCItemIDList b) { return static_cast<std::int16_t>(folder->CompareIDs(0, a, b)); };

    // why: the documents folder that toForceShowMyDocuments added is not the desktop's own item;
    // the listing never names it, and it must not go with every refresh.
    TPIDLHolder addedDocuments(Has(toForceShowMyDocuments) && ns->IsDesktop() ? MyDocumentsPIDL() : nullptr);
    std::vector<std::pair<PLazyNode, TNamespace*>> existing;
    for (PLazyNode child = node->ChildHead; child; child = child->NextLink)
        if (TNamespace* item = NodeNamespace(child))
            if (!addedDocuments || !PIDLMgr().EqualPIDL(item->AbsolutePIDL(), addedDocuments.Get()))
                existing.emplace_back(child, item);
    std::sort(existing.begin(), existing.end(),
              [&](const auto& a, const auto& b) { return order(a.second->RelativePIDL(), b.second->RelativePIDL()) < 0; });

    ns->InvalidateNamespace(true);
    std::vector<TPIDLHolder> found;
    found.reserve(8192);
    if (std::unique_ptr<TEnumIDList> items = folder->EnumObjects(EnumFlags()))
        while (PItemIDList item = items->Next())
            found.emplace_back(item);
    std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) { return order(a.Get(), b.Get()) < 0; });

    StartBatchUpdate();
    auto add = [&](const TPIDLHolder& item) {
        auto child = std::make_unique<TNamespace>(PIDLMgr().CopyPIDL(item.Get()), ns);
        if (Has(toForceHideRecycleBin) && child->IsRecycleBin())
            return;
        bool allow = true;
        FireEnumFolder(child.get(), allow);
        if (allow)
            AddNamespaceNode(node == HiddenRoot() ? nullptr : node, std::move(child), true, HasOption(toCheckSupport));
    };
    auto remove = [&](const std::pair<PLazyNode, TNamespace*>& gone) {
        // why: an item made again later under the same name is a new item, not the one checked.
        if (HasOption(toCheckSupport))
            FViewState->NodeStorage().Delete(gone.second->AbsolutePIDL(), stChecks, false, false);
        FireNamespaceStructureChange(gone.first, gone.second, TNamespaceStructureChange::nscDelete);
        DeleteNodeKeepFocus(gone.first);
    };
    std::size_t i = 0, j = 0;
    while (i < existing.size() && j < found.size()) {
        const int cmp = order(existing[i].second->RelativePIDL(), found[j].Get());
        if (cmp == 0) {
            ++i;
            ++j;
        } else if (cmp < 0) {
            remove(existing[i++]);
        } else {
            add(found[j++]);
        }
    }
    for (; i < existing.size(); ++i)
        remove(existing[i]);
    for (; j < found.size(); ++j)
        add(found[j]);
    FireCustomNamespace(node);
    if (sortAfterwards)
        SortChildren(node, Header().SortColumn(), Header().SortDirection(), false);
    if (node != HiddenRoot() && node->NumChildren > 0 && Has(toFoldersExpandable))
        SetNodeHasChildren(node, true);
    FinishBatchUpdate();
}

// ---- icons

TCustomImageList* TCustomShellExplorerTree::FireGetImageIndex(PLazyNode node, TLTImageKind kind, TColumnIndex column,
                                                              bool& ghosted, int& index)
{
    TCustomImageList* result = TCustomLazyStringTree::FireGetImageIndex(node, kind, column, ghosted, index);
    TNamespace* ns = NodeNamespace(node);
    if (result || !ns || column != Header().MainColumn() || !Has(toImages))
        return result;
    if (ns->ThreadIconLoaded() || !FThreadedImagesOn) {
        switch (kind) {
        case TLTImageKind::ikNormal:
        case TLTImageKind::ikSelected: {
            ghosted = ns->IsHiddenItem() && !Has(toDisableGhostedFolders);
            const bool open = node->Has(nsOpen) || (kind == TLTImageKind::ikSelected && Has(toShowOpenIconOnSelect));
            index = ns->IconIndexFor(open, Has(toLargeImages) ? 1 : 0);
            break;
        }
        case TLTImageKind::ikOverlay:
            // The folders offer no overlays of their own: links get the link emblem.
            if (ns->IsShellLinkItem())
                index = ns->OverlayIndex() >= 0 ? ns->OverlayIndex() : DefaultSystemImageIndex(3);
            break;
        case TLTImageKind::ikState:
            break;
        }
        return result;
    }
    if (kind == TLTImageKind::ikState || kind == TLTImageKind::ikOverlay) {
        index = -1;
        return result;
    }
    if (!ns->ThreadIconLoading()) {
        ns->SetThreadIconLoading(true);
        TIconThreadManager::Instance().AddNewItem(this, VM_ICONREADY, ns->AbsolutePIDL(), Has(toLargeImages), node);
    }
    ghosted = ns->IsHiddenItem() && !Has(toDisableGhostedFolders);
    index = ns->IsFolderItem() && ns->IsFileSystemItem() ? FFolderImageIndex : FUnknownFileImageIndex;
    return result;
}

void TCustomShellExplorerTree::ApplyIconAnswer(TMessage& message)
{
    std::unique_ptr<TImageThreadRequest> request(reinterpret_cast<TImageThreadRequest*>(message.WParam));
    if (!request)
        return;
    if (TNamespace* ns = NodeNamespace(request->Node)) {
        ns->SetIconIndexFromThread(request->ImageIndex, true);
        if (SmallSysImages())
            SmallSysImages()->Sync();
        RepaintNode(request->Node);
        // why: no paint event comes while a drag runs its own loop; the icon shows at once.
        if (DragInProgress()) {
            viewport()->repaint();
            if (DragImage().ImageShown()) {
                const QPoint cursor = QCursor::pos();
                DragImage().MoveDragImage({cursor.x(), cursor.y()}, true);
            }
        }
    }
}
