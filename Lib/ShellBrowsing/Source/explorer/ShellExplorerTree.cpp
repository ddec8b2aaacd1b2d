/*
 * Runs a lazy tree over the shell namespace. Each node carries a TNodeArea (its namespace and
 * column manager) copied into bytes reserved in every node; the node owns both, and they are freed
 * when the node is disposed. The root setters build a pending namespace that OnRootChanging may
 * refuse and that ApplyRoot installs, building it itself when none is pending; RebuildTree then
 * makes either one visible root node or the hidden root's children. Children are listed when a
 * node first initialises them, or on the enumeration thread, then sorted and watched for changes.
 * Selection changes go out to linked views through VETChangeDispatch and come back through
 * ChangeLinkDispatch; refreshes save and restore the view through TVETPersistent.
 */
#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"

#include "ShellBrowsing/Source/explorer/ChangeDispatch.h"
#include "ShellBrowsing/Source/explorer/ExplorerEnumeration.h"
#include "ShellBrowsing/Source/explorer/ExplorerViewState.h"
#include "ShellBrowsing/Source/explorer/IconThread.h"
#include "ShellBrowsing/Source/icons/ShellSysImages.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/notify/ShellChangeNotifier.h"
#include "ShellBrowsing/Source/views/ExplorerViewManager.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/controls/Menus.h"
#include "Platform/core/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The process-wide hourglass: shown while any explorer works.
// why: it counts the trees at work instead of holding one flag: with one flag the first tree
// to finish took the hourglass away while another still worked.
int& WaitCursorUsers()
{
    // Counts the trees whose own FWaitCount is above zero, each tree once. Only its 0→1 and 1→0
    // steps touch the application's cursor.
    static int users = 0;
    return users;
}

TShellSortHelper& SortHelper()
{
    // One helper serves every tree; FireCompareNodes sets its FileSort before each comparison.
    static TShellSortHelper helper;
    return helper;
}

} // namespace

TCustomShellExplorerTree::TCustomShellExplorerTree(TComponent* AOwner, QWidget* parent)
    : TCustomLazyStringTree(AOwner, parent)
{
    // The notify manager knows this tree from here on; FRegisteredWithManager tells the destructor
    // to undo the registration.
    ShellNotifyManager().RegisterExplorer(this);
    FRegisteredWithManager = true;
    // Change links stay suppressed through construction and loading. Loaded releases them after
    // the first build, which sends one change because this suppression counted one.
    SuppressChangeLinks();
    SetDefaultNodeHeight(17);
    Header().SetHeight(17);
    SetDragHeight(250);
    SetDragWidth(150);
    SetHintMode(TLTHintMode::hmHint);
    FViewState = std::make_unique<TVETPersistent>();
    FViewManager = std::make_unique<TViewManager>();
    SetClipboardFormats({"Lazy Tree Data", "Lazy Tree Reference"});
    FContextMenuManager = std::make_unique<TContextMenuManager>(*this);
    FUnknownFileImageIndex = DefaultSystemImageIndex(2);
    FFolderImageIndex = DefaultSystemImageIndex(0);
    // The lock keeps option setters that rebuild, such as SetFileObjects, from building during
    // construction. It is cleared by plain assignment rather than EndRootRebuildLock, so no
    // rebuild follows.
    BeginRootRebuildLock();
    AssignDefaultOptions();
    FRootRebuildLock = 0;
    // Every node gets sizeof(TNodeArea) extra bytes at FAreaOffset; AreaOf and SetAreaOf copy the
    // area in and out of them.
    FAreaOffset = ReserveInternalNodeData(static_cast<int>(sizeof(TNodeArea)));
    SetImages(SmallSysImages());
    // The session may end: the tree stops following changes and lets the session go on.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::commitDataRequest, this, [this] { SetChangeNotifierThread(false); });
}

TCustomShellExplorerTree::~TCustomShellExplorerTree()
{
    // The background listing stops, and every registration with a worker or notifier ends, before
    // the nodes are removed.
    StopBackgroundEnum();
    if (FRegisteredWithManager)
        ShellNotifyManager().UnRegisterExplorer(this);
    if (FThreadedImagesOn) {
        TIconThreadManager::Instance().UnRegisterControl(this);
        FThreadedImagesOn = false;
    }
    SetThreadedExpandMark(false);
    if (FChangeNotifierOn) {
        // Events already posted for this tree are drained before it leaves the notifier.
        DrainPostedShellEvents();
        ChangeNotifier().UnRegisterShellChangeNotify(this);
        FChangeNotifierOn = false;
    }
    VETChangeDispatch().UnRegisterChangeLink(this, this, TLinkMatch::Either);
    // why: nodes must go while this class can still free their namespaces.
    RemoveAllNodes();
    // The hidden root is not removed with the nodes, so its namespace is freed separately,
    // followed by the custom root list.
    FreeHiddenRootNamespace();
    PIDLFree(FRootFolderCustomPIDL);
    ReleaseChangeLinks();
    // The base's hourglass count is ours to give back.
    while (FWaitCount > 0)
        WaitCursor(false);
}

void TCustomShellExplorerTree::AssignDefaultOptions()
{
    TCustomLazyTreeOptions& options = TreeOptions();
    options.SetPaintOptions({toShowButtons, toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused});
    SetVETFolderOptions({toFoldersExpandable});
    SetVETShellOptions({toRightAlignSizeColumn, toContextMenus});
    SetVETMiscOptions({toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toBrowseExecuteZipFolder, toExecuteOnDblClk});
    SetVETImageOptions({toImages, toMarkCutAndCopy});
    SetVETSyncOptions({toCollapseTargetFirst, toExpandTarget, toSelectTarget});
}

void TCustomShellExplorerTree::ApplyRegistrations()
{
    // Starts or stops the icon thread, the expand-mark thread and the change notifier to match the
    // options. It is called once the options are final, from the derived constructors and from
    // Loaded.
    SetThreadedImages(Has(toThreadedImages));
    SetThreadedExpandMark(Has(toThreadedExpandMark));
    SetChangeNotifierThread(Has(toChangeNotifierThread));
}

void TCustomShellExplorerTree::FolderOptionsChanged(TVETFolderOptions old)
{
    const TVETFolderOptions value = VETFolderOptions();
    // While loading nothing is applied; Loaded applies the registrations and rebuilds once at the
    // end.
    if (Loading())
        return;
    if (old.Contains(toThreadedExpandMark) != value.Contains(toThreadedExpandMark))
        SetThreadedExpandMark(Has(toThreadedExpandMark));
    // These decide which nodes exist.
    for (TVETFolderOption shape : {toFoldersExpandable, toHideRootFolder, toForceHideRecycleBin, toForceShowMyDocuments})
        if (old.Contains(shape) != value.Contains(shape)) {
            // One rebuild covers any number of changed shape options.
            RebuildTree();
            return;
        }
}

void TCustomShellExplorerTree::Loaded()
{
    TCustomLazyStringTree::Loaded();
    ApplyRegistrations();
    RebuildTree();
    ReleaseChangeLinks();
}

void TCustomShellExplorerTree::ShellOptionsChanged(TVETShellOptions old)
{
    const TVETShellOptions value = VETShellOptions();
    // The context menu manager follows toContextMenus by itself.
    if (old.Contains(toRightAlignSizeColumn) != value.Contains(toRightAlignSizeColumn)) {
        // The column alignment changes, and the rows are rebuilt to show it.
        AlignSizeColumns();
        RebuildTree();
    }
}

void TCustomShellExplorerTree::ImageOptionsChanged(TVETImageOptions old)
{
    const TVETImageOptions value = VETImageOptions();
    // The image list changes only when toImages or toLargeImages changed.
    if (old.Contains(toImages) != value.Contains(toImages) || old.Contains(toLargeImages) != value.Contains(toLargeImages))
        SetImages(Has(toImages) ? (Has(toLargeImages) ? LargeSysImages() : SmallSysImages()) : nullptr);
    // why: icons and overlays are taken when nodes are made; every change shows on new nodes.
    if (!Loading())
        RebuildTree();
    // The icon thread registration follows toThreadedImages after the rebuild.
    if (old.Contains(toThreadedImages) != value.Contains(toThreadedImages))
        SetThreadedImages(Has(toThreadedImages));
}

void TCustomShellExplorerTree::SetFileObjects(TFileObjects value)
{
    // Setting the same set again does not rebuild.
    if (value == FFileObjects)
        return;
    FFileObjects = value;
    // RebuildTree does nothing while locked, loading, inactive or without a root; a change made
    // then takes effect at the next build.
    RebuildTree();
}

void TCustomShellExplorerTree::WaitCursor(bool show)
{
    if (FWaitCursorDisabled)
        return;
    if (show) {
        // Counts both per tree and across trees. Example: tree A shows (A 1, users 1, hourglass
        // on); tree B shows (users 2); A finishes (users 1, hourglass stays); B finishes (users 0,
        // cursor restored). Nested calls within one tree only move FWaitCount.
        if (FWaitCount++ == 0 && WaitCursorUsers()++ == 0)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (FWaitCount > 0) {
        if (--FWaitCount == 0 && --WaitCursorUsers() == 0)
            QGuiApplication::restoreOverrideCursor();
    }
}

void TCustomShellExplorerTree::SetWaitCursorDisabled(bool disabled)
{
    if (disabled == FWaitCursorDisabled)
        return;
    // Hands this tree's share of the shared count back at once. Later hide calls from work still
    // in progress then find FWaitCount at zero and do nothing.
    if (FWaitCount > 0) {
        FWaitCount = 0;
        if (--WaitCursorUsers() == 0)
            QGuiApplication::restoreOverrideCursor();
    }
    FWaitCursorDisabled = disabled;
}

void TCustomShellExplorerTree::Assign(const TPersistent& source)
{
    const auto* tree = dynamic_cast<const TCustomShellExplorerTree*>(&source);
    // A source of another kind is left to the base's copy.
    if (!tree) {
        TCustomLazyStringTree::Assign(source);
        return;
    }
    SetColumnDetails(tree->ColumnDetails());
    SetColumnMenuItemCount(tree->ColumnMenuItemCount());
    SetFileObjects(tree->FileObjects());
    SetFileSizeFormat(tree->FileSizeFormat());
    SetFileSort(tree->FileSort());
    // The root is copied in the source's own form: custom path first, then custom ID list, then
    // the root folder kind.
    if (!tree->RootFolderCustomPath().isEmpty())
        SetRootFolderCustomPath(tree->RootFolderCustomPath());
    else if (tree->FRootFolderCustomPIDL)
        SetRootFolderCustomPIDL(tree->FRootFolderCustomPIDL);
    else
        SetRootFolder(tree->RootFolder());
    SetTreeOptions(tree->TreeOptions());
    SetVETColors(tree->FColors);
    // Active comes last, so a target that is activated here builds with the copied settings.
    SetActive(tree->Active());
}

void TCustomShellExplorerTree::AssignTo(TPersistent& dest) const
{
    if (auto* tree = dynamic_cast<TCustomShellExplorerTree*>(&dest))
        tree->Assign(*this);
    else
        TCustomLazyStringTree::AssignTo(dest);
}

void TCustomShellExplorerTree::SetShellContextSubMenu(TPopupMenu* menu)
{
    TPopupMenu*& held = FContextMenuManager->ShellContextSubMenu;
    if (menu == held)
        return;
    // The old menu stops notifying this tree and the new one starts, so Notification can clear the
    // pointer when that menu is destroyed.
    if (held)
        RemoveFreeNotification(held);
    held = menu;
    if (menu)
        FreeNotification(menu);
}

void TCustomShellExplorerTree::Notification(TComponent* component, TOperation operation)
{
    TCustomLazyStringTree::Notification(component, operation);
    // Only the shell context submenu is watched here. Its removal beeps and drops the pointer, so
    // the manager no longer holds the destroyed menu.
    if (operation == TOperation::opRemove && component &&
        component == FContextMenuManager->ShellContextSubMenu) {
        SoundBeep();
        FContextMenuManager->ShellContextSubMenu = nullptr;
    }
}

// ---- node area

TCustomShellExplorerTree::TNodeArea TCustomShellExplorerTree::AreaOf(PLazyNode node) const
{
    // A null node reads as an empty area, so NodeNamespace(nullptr) is null.
    TNodeArea area{};
    if (node)
        std::memcpy(&area, node->Bytes() + FAreaOffset, sizeof area);
    return area;
}

void TCustomShellExplorerTree::SetAreaOf(PLazyNode node, const TNodeArea& area)
{
    // node must not be null.
    std::memcpy(node->Bytes() + FAreaOffset, &area, sizeof area);
}

bool TCustomShellExplorerTree::NamespaceOfNode(PLazyNode node, TNamespace*& ns) const
{
    ns = AreaOf(node).Namespace;
    return ns != nullptr;
}

TNamespace* TCustomShellExplorerTree::NodeNamespace(PLazyNode node) const
{
    return AreaOf(node).Namespace;
}

bool TCustomShellExplorerTree::ColumnManagerOfNode(PLazyNode node, TColumnManager*& manager) const
{
    manager = AreaOf(node).ColumnManager;
    return manager != nullptr;
}

void TCustomShellExplorerTree::FireFreeNodeAndDispose(PLazyNode node)
{
    // The node's pending icon request is withdrawn before the node goes.
    if (FThreadedImagesOn)
        TIconThreadManager::Instance().ClearPendingItem(this, node, VM_ICONREADY,
                                                        [this](TMessage& message) { ApplyIconAnswer(message); });
    WithdrawExpandMarks(node);
    if (node == FShellDropNode)
        FShellDropNode = nullptr;
    // A background listing of this node would have nowhere to put its rows, so it is detached and
    // stopped.
    if (FEnumListing && FEnumListing->Node == node) {
        FEnumListing->Node = nullptr;
        StopBackgroundEnum();
    }
    const TNodeArea area = AreaOf(node);
    // The erase also tells whether the folder was being watched; only then is it unwatched.
    if (area.Namespace && FWatched.erase(node) > 0 && FChangeNotifierOn)
        ChangeNotifier().UnwatchFolder(this, area.Namespace->AbsolutePIDL());
    // The area is zeroed before the base disposes the node. The namespace and column manager it
    // held are deleted from the local copy afterwards.
    SetAreaOf(node, TNodeArea{});
    TCustomLazyStringTree::FireFreeNodeAndDispose(node);
    delete area.Namespace;
    delete area.ColumnManager;
}

void TCustomShellExplorerTree::FreeHiddenRootNamespace()
{
    // A listing that may still be filling the hidden root stops first.
    StopBackgroundEnum();
    PLazyNode root = HiddenRoot();
    // Before the first node exists there is no hidden root and nothing to free.
    if (!root)
        return;
    const TNodeArea area = AreaOf(root);
    if (area.Namespace && FWatched.erase(root) > 0 && FChangeNotifierOn)
        ChangeNotifier().UnwatchFolder(this, area.Namespace->AbsolutePIDL());
    SetAreaOf(root, TNodeArea{});
    delete area.Namespace;
    delete area.ColumnManager;
}

// ---- root and activation

void TCustomShellExplorerTree::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    // Pending icon requests and expand marks are withdrawn on every switch.
    if (FThreadedImagesOn)
        TIconThreadManager::Instance().ClearPendingItems(this, VM_ICONREADY);
    WithdrawExpandMarks(nullptr);
    // FActiveApplied records whether nodes were built for the active state. Activation then builds
    // once (a first root or a rebuild), and deactivation removes all nodes once.
    if (FActive && !FActiveApplied) {
        if (!FRootNamespace)
            ApplyRoot(FRootFolder);
        else
            RebuildTree();
        FActiveApplied = true;
    } else if (!FActive && FActiveApplied) {
        FActiveApplied = false;
        RemoveAllNodes();
    }
}

void TCustomShellExplorerTree::SetNodeDataSize(int value)
{
    // The nodes are removed before the per-node data size changes, and the tree is rebuilt
    // afterwards if it was active.
    const bool active = FActive;
    SetActive(false);
    TCustomLazyStringTree::SetNodeDataSize(value);
    SetActive(active);
}

std::unique_ptr<TNamespace> TCustomShellExplorerTree::RootFolderNamespace(TRootFolder value)
{
    switch (value) {
    case TRootFolder::rfCustom:
        // rfCustom uses the path stored in FRootFolderCustomPath and rfCustomPIDL a copy of the
        // stored list; every other kind is a special folder.
        return std::make_unique<TNamespace>(PathToPIDL(FRootFolderCustomPath));
    case TRootFolder::rfCustomPIDL:
        return std::make_unique<TNamespace>(PIDLMgr().CopyPIDL(FRootFolderCustomPIDL));
    default:
        return CreateSpecialNamespace(RootFolderCsidl(value));
    }
}

bool TCustomShellExplorerTree::FireRootChanging(TRootFolder value, TNamespace* ns)
{
    bool allow = true;
    if (OnRootChanging)
        OnRootChanging(this, value, FRootNamespace.get(), ns, allow);
    return allow;
}

void TCustomShellExplorerTree::SetRootFolder(TRootFolder value)
{
    // The custom kinds are not offered to OnRootChanging here; their own setters ask it before
    // calling ApplyRoot.
    if (value != TRootFolder::rfCustom && value != TRootFolder::rfCustomPIDL) {
        FPendingRootNamespace = RootFolderNamespace(value);
        // If refused, the pending namespace is dropped and the root stays.
        if (!FireRootChanging(value, FPendingRootNamespace.get())) {
            FPendingRootNamespace.reset();
            return;
        }
    }
    ApplyRoot(value);
}

void TCustomShellExplorerTree::ApplyRoot(TRootFolder value)
{
    // Without a pending namespace (a custom kind set through SetRootFolder, or the first root from
    // SetActive), one is built from value.
    if (!FPendingRootNamespace)
        FPendingRootNamespace = RootFolderNamespace(value);
    StartBatchUpdate();
    // The old nodes go first, then the hidden root's namespace, so no node still refers to the old
    // root when FRootNamespace takes the pending one.
    RemoveAllNodes();
    FRootFolder = value;
    // The custom path and list are kept only while the root kind uses them.
    if (value != TRootFolder::rfCustom)
        FRootFolderCustomPath.clear();
    if (value != TRootFolder::rfCustomPIDL) {
        PIDLFree(FRootFolderCustomPIDL);
        FRootFolderCustomPIDL = nullptr;
    }
    FreeHiddenRootNamespace();
    FRootNamespace = std::move(FPendingRootNamespace);
    FinishBatchUpdate();
    // With no namespace the tree stays empty; FireRootChange runs either way.
    if (FRootNamespace)
        RebuildTree();
    FireRootChange();
}

void TCustomShellExplorerTree::FireRootChange()
{
    if (OnRootChange)
        OnRootChange(this);
}

void TCustomShellExplorerTree::SetRootFolderCustomPath(const QString& path)
{
    QString withSlash = path;
    // A trailing slash is added, so "/data/a" becomes "/data/a/". An empty path stays empty and is
    // never applied.
    if (!withSlash.isEmpty() && !withSlash.endsWith(QLatin1Char('/')))
        withSlash += QLatin1Char('/');
    PItemIDList list = withSlash.isEmpty() ? nullptr : PathToPIDL(withSlash);
    FPendingRootNamespace = std::make_unique<TNamespace>(list);
    const bool allow = FireRootChanging(TRootFolder::rfCustom, FPendingRootNamespace.get());
    // why: a running background listing stops only when the root really changes (ApplyRoot stops
    // it); stopped for a path that changes nothing, it would leave the shown folder half listed.
    if (allow && !withSlash.isEmpty() && QFileInfo(withSlash).isDir()) {
        FRootFolderCustomPath = withSlash;
        ApplyRoot(TRootFolder::rfCustom);
    }
    // A refused or unapplied namespace is dropped here; when the root was applied, ApplyRoot has
    // already taken it.
    FPendingRootNamespace.reset();
}

void TCustomShellExplorerTree::SetRootFolderCustomPIDL(PCItemIDList list)
{
    if (!list)
        return;
    FPendingRootNamespace = std::make_unique<TNamespace>(PIDLMgr().CopyPIDL(list));
    const bool allow = FireRootChanging(TRootFolder::rfCustomPIDL, FPendingRootNamespace.get());
    // The comparison is by pointer, so passing the stored list itself changes nothing. Otherwise a
    // copy is stored, because the caller keeps list.
    if (allow && list != FRootFolderCustomPIDL) {
        PIDLFree(FRootFolderCustomPIDL);
        FRootFolderCustomPIDL = PIDLMgr().CopyPIDL(list);
        ApplyRoot(TRootFolder::rfCustomPIDL);
    }
    FPendingRootNamespace.reset();
}

void TCustomShellExplorerTree::EndRootRebuildLock()
{
    // The last unlock rebuilds once; unlocking at zero does nothing.
    if (FRootRebuildLock > 0 && --FRootRebuildLock == 0)
        RebuildTree();
}

bool TCustomShellExplorerTree::ValidateRootNamespace()
{
    // OnInvalidRootNamespace fires both for a missing root and for one that cannot be browsed.
    if (FRootNamespace && FRootNamespace->OkToBrowse())
        return true;
    if (OnInvalidRootNamespace)
        OnInvalidRootNamespace(this);
    return false;
}

void TCustomShellExplorerTree::RebuildTree()
{
    // Nothing is built while locked, while the notify manager holds dispatches back, while
    // loading, without a root or while inactive.
    if (FRootRebuildLock > 0 || !ShellNotifyManager().OkToDispatch() || Loading() || !FRootNamespace || !FActive)
        return;
    WaitCursor(true);
    StartBatchUpdate();
    try {
        RemoveAllNodes();
        if (FThreadedImagesOn)
            TIconThreadManager::Instance().ClearPendingItems(this, VM_ICONREADY);
        WithdrawExpandMarks(nullptr);
        FreeHiddenRootNamespace();
        // Hidden root: a clone of the root namespace sits on the hidden root, and the root's items
        // are listed straight onto it. Otherwise one top node is made, and FireInitNode gives it
        // the root's namespace.
        if (Has(toHideRootFolder)) {
            TNodeArea area{};
            area.Namespace = FRootNamespace->CloneNamespace().release();
            SetAreaOf(HiddenRoot(), area);
            EnumerateNodeChildren(HiddenRoot());
        } else {
            SetRootNodeCount(1);
        }
    } catch (...) {
        FinishBatchUpdate();
        WaitCursor(false);
        throw;
    }
    FinishBatchUpdate();
    WaitCursor(false);
    // The first row takes the focus; then the selection goes out to linked views and OnRootRebuild
    // fires.
    if (PLazyNode first = FirstNodeRaw())
        AssignFocusedNode(first);
    DispatchChangeLink();
    if (OnRootRebuild)
        OnRootRebuild(this);
}

PLazyNode TCustomShellExplorerTree::RootNode()
{
    return Has(toHideRootFolder) ? HiddenRoot() : FirstNodeRaw();
}

// ---- nodes and children

bool TCustomShellExplorerTree::MayHaveChildren(TNamespace* ns, PLazyNode node)
{
    // Without toFoldersExpandable, only a top-level node under a shown root may expand.
    const bool firstLevel = node && node->ParentLink == HiddenRoot();
    if (!(Has(toFoldersExpandable) || (firstLevel && !Has(toHideRootFolder))))
        return false;
    // Non-folders have no children; the recycle bin counts as having some without being listed.
    if (!ns->IsFolderItem() || ns->IsRecycleBin())
        return ns->IsFolderItem();
    if (ns->HasSubFolders())
        return true;
    // The cheapest tests come first: the subfolder flag, then a listing of folders only, then of
    // everything if files are shown. Example: a folder holding only files, in a tree showing
    // {foFolders, foHidden}, has no subfolders and lists no folders, and foNonFolders is absent,
    // so the answer is false and there is no button.
    if (FFileObjects.Contains(TFileObject::foFolders)) {
        TFileObjects folders = FFileObjects;
        folders.Exclude(TFileObject::foNonFolders);
        if (ns->HasChildren(FileObjectsToFlags(folders)))
            return true;
    }
    return FFileObjects.Contains(TFileObject::foNonFolders) && ns->HasChildren(EnumFlags());
}

void TCustomShellExplorerTree::FireInitNode(PLazyNode parentNode, PLazyNode node, TShellNodeInitStates& initialStates)
{
    // For the single top node of a shown root, any area it held is freed and replaced by a clone
    // of the root namespace (an empty namespace without a root), and the node starts expanded.
    if (!parentNode && RootNodeCount() < 2 && !Has(toHideRootFolder)) {
        TNodeArea area = AreaOf(node);
        delete area.Namespace;
        delete area.ColumnManager;
        area.Namespace = FRootNamespace ? FRootNamespace->CloneNamespace().release() : new TNamespace();
        area.ColumnManager = std::make_unique<TColumnManager>().release();
        SetAreaOf(node, area);
        initialStates.Include(ivsExpanded);
    }
    if (TNamespace* ns = NodeNamespace(node)) {
        // Removable items get a button only from their subfolder flag, and only when folders
        // expand.
        if (ns->IsRemovableItem() && Has(toFoldersExpandable)) {
            if (ns->HasSubFolders())
                initialStates.Include(ivsHasChildren);
        } else if (QueueExpandMark(node, ns)) {
            // Shown until the expand-mark thread finds the folder empty.
            initialStates.Include(ivsHasChildren);
        } else if (MayHaveChildren(ns, node)) {
            // why: without toFoldersExpandable the root folder's node still gets its button, or
            // it could never show its items (only that node expands then).
            initialStates.Include(ivsHasChildren);
        }
    }
    TCustomLazyStringTree::FireInitNode(parentNode, node, initialStates);
    // Stored check state is applied once the base has initialised the node.
    ApplyStoredCheckState(parentNode, node);
}

void TCustomShellExplorerTree::FireInitChildren(PLazyNode node, std::uint32_t& childCount)
{
    // Children are listed only for a node without any; a node that already has them keeps the
    // count it was given.
    if (node->NumChildren == 0)
        childCount = static_cast<std::uint32_t>(EnumerateNodeChildren(node));
    TCustomLazyStringTree::FireInitChildren(node, childCount);
}

int TCustomShellExplorerTree::EnumerateNodeChildren(PLazyNode node)
{
    TNamespace* ns = NodeNamespace(node);
    if (!ns)
        return 0;
    // The top node (the hidden root or the first row) is listed even without toFoldersExpandable.
    const bool topNode = node == HiddenRoot() || node == FirstNodeRaw();
    // why: no test for a removable drive without a disk: volumes are listed only while mounted,
    // so such a drive root never shows.
    if (!(Has(toFoldersExpandable) || topNode) || !ns->OkToBrowse())
        return 0;
    // Already listed: nothing is added and 0 is returned.
    if (node->NumChildren > 0)
        return 0;
    // On the enumeration thread the rows arrive later, so 0 is returned now.
    if (FThreadedEnum) {
        StartBackgroundEnum(node);
        return 0;
    }
    WaitCursor(true);
    std::vector<TNamespace*> found;
    try {
        // The callback owns each child until it is pushed. Returning false skips the item: the
        // recycle bin under toForceHideRecycleBin, or anything OnEnumFolder refuses.
        ns->EnumerateFolder(FFileObjects, [&](TNamespace& folder, PItemIDList relative, bool&) {
            auto child = std::make_unique<TNamespace>(relative, &folder);
            if (Has(toForceHideRecycleBin) && child->IsRecycleBin())
                return false;
            bool allow = true;
            FireEnumFolder(child.get(), allow);
            if (!allow)
                return false;
            found.push_back(child.release());
            return true;
        });
    } catch (...) {
        // On a throw, the children listed so far are freed, since no node holds them yet.
        for (TNamespace* item : found)
            delete item;
        WaitCursor(false);
        throw;
    }
    // A presort by name lets the later sort be skipped when nothing else was added.
    const bool presorted = PresortByName(found);
    StartBatchUpdate();
    if (!found.empty()) {
        // why: one bulk link of all children is far cheaper than appending them one by one.
        SetNodeChildCount(node, static_cast<std::uint32_t>(found.size()));
        std::size_t i = 0;
        // The new child nodes take the namespaces in found's order, each with a fresh column
        // manager; from here on the nodes own them.
        for (PLazyNode child = node->ChildHead; child && i < found.size(); child = child->NextLink)
            SetAreaOf(child, TNodeArea{found[i++], std::make_unique<TColumnManager>().release()});
    }
    try {
        // FireCustomNamespace may add rows (My Documents, or the application's own), so the child
        // count is compared with found below.
        FireCustomNamespace(node);
    } catch (...) {
        FinishBatchUpdate();
        WaitCursor(false);
        throw;
    }
    // Sorted unless the presort covers every child. Example: 10 found and presorted, then My
    // Documents added, makes 11, so the whole set is sorted.
    if (node->NumChildren > 0 && (!presorted || node->NumChildren != found.size()))
        SortChildren(node, Header().SortColumn(), Header().SortDirection(), false);
    FinishBatchUpdate();
    WaitCursor(false);
    // The folder is watched for changes after its listing.
    WatchNodeFolder(node);
    return static_cast<int>(node->NumChildren);
}

bool TCustomShellExplorerTree::ColumnSortsByName(TColumnIndex column) const
{
    // A negative column (no sort column) sorts by name. With shell columns, column 0 is the name;
    // otherwise the column's kind decides. toUserSort turns name order off.
    const bool byName = column < 0 || (FColumnDetails == TColumnDetailType::cdShellColumns
                                           ? column == 0
                                           : ColumnKind(column) == TColumnDetails::cdFileName);
    return byName && !Has(toUserSort);
}

bool TCustomShellExplorerTree::PresortByName(std::vector<TNamespace*>& items)
{
    // Fewer than two items need no order.
    if (!SortsByName() || items.size() < 2)
        return false;
    // Only file-system entries (the entry kind) are ordered by their names alone, folders first.
    std::vector<TEnumEntry> keyed;
    keyed.reserve(items.size());
    for (TNamespace* item : items) {
        TEnumEntry entry;
        entry.Item = item;
        // One item that is not a file-system entry stops the presort; items is untouched because
        // it is written only at the end.
        if (!KeyEnumEntry(entry))
            return false;
        keyed.push_back(std::move(entry));
    }
    std::sort(keyed.begin(), keyed.end(), EnumEntryLess);
    // Descending order is the ascending order reversed.
    if (Header().SortDirection() == TSortDirection::sdDescending)
        std::reverse(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        items[i] = keyed[i].Item;
    return true;
}

void TCustomShellExplorerTree::WatchNodeFolder(PLazyNode node)
{
    TNamespace* ns = NodeNamespace(node);
    // insert fails for a node that is already watched, so a folder is not watched twice; the erase
    // in refresh and disposal undoes the entry.
    if (!FChangeNotifierOn || !ns || !FWatched.insert(node).second)
        return;
    ChangeNotifier().WatchFolder(this, ns->AbsolutePIDL());
}

void TCustomShellExplorerTree::FireEnumFolder(TNamespace* ns, bool& allowAsChild)
{
    if (OnEnumFolder)
        OnEnumFolder(this, ns, allowAsChild);
}

PLazyNode TCustomShellExplorerTree::AddNamespaceNode(PLazyNode parent, std::unique_ptr<TNamespace> ns, bool hasChildren,
                                                     bool checkBox)
{
    PLazyNode node = AppendChildNode(parent);
    // With no node, ns is destroyed by its unique_ptr on return.
    if (!node)
        return nullptr;
    TNamespace* item = ns.release();
    // The node takes ownership of the namespace; no column manager is made for it.
    SetAreaOf(node, TNodeArea{item, nullptr});
    if (checkBox) {
        SetNodeCheckKind(node, chkBox);
        node->CheckMark = csUncheckedNormal;
    }
    // A button is given only to a node that is already initialised and whose folder may have
    // children.
    if (hasChildren && node->Has(nsReady) && MayHaveChildren(item, node))
        SetNodeHasChildren(node, true);
    FireNamespaceStructureChange(node, item, TNamespaceStructureChange::nscAdd);
    return node;
}

void TCustomShellExplorerTree::FireCustomNamespace(PLazyNode parentNode)
{
    if (Has(toForceShowMyDocuments))
        AddMyDocumentsNode(parentNode);
    if (OnCustomNamespace)
        OnCustomNamespace(this, parentNode);
}

void TCustomShellExplorerTree::AddMyDocumentsNode(PLazyNode node)
{
    TNamespace* folder = NodeNamespace(node);
    // Only the desktop folder gets a My Documents row.
    if (!folder || !folder->IsDesktop())
        return;
    TPIDLHolder documents(MyDocumentsPIDL());
    if (!documents)
        return;
    // An existing child at the same location means the row is already there.
    for (PLazyNode child = node->ChildHead; child; child = child->NextLink)
        if (TNamespace* ns = NodeNamespace(child); ns && PIDLMgr().EqualPIDL(ns->AbsolutePIDL(), documents.Get()))
            return;
    auto item = std::make_unique<TNamespace>(documents.Release(), nullptr);
    // Under the hidden root the row is added at top level (parent nullptr); it gets a check box
    // only with toCheckSupport.
    AddNamespaceNode(node == HiddenRoot() ? nullptr : node, std::move(item), true, HasOption(toCheckSupport));
}

void TCustomShellExplorerTree::FireNamespaceStructureChange(PLazyNode node, TNamespace* ns,
                                                            TNamespaceStructureChange change)
{
    if (OnNamespaceStructureChange)
        OnNamespaceStructureChange(this, node, ns, change);
}

// ---- sorting, expanding, collapsing

int TCustomShellExplorerTree::FireCompareNodes(PLazyNode node1, PLazyNode node2, TColumnIndex column)
{
    // User sort hands all comparing to the base. Precomputed sort keys come next, and two rows
    // where one has no namespace compare equal.
    if (Has(toUserSort))
        return TCustomLazyStringTree::FireCompareNodes(node1, node2, column);
    if (FSortKeys)
        return CompareSortKeys(node1, node2);
    TNamespace* ns1 = NodeNamespace(node1);
    TNamespace* ns2 = NodeNamespace(node2);
    if (!ns1 || !ns2)
        return 0;
    TShellSortHelper& helper = SortHelper();
    // The shared helper takes this tree's FileSort before every comparison.
    helper.FileSort = FFileSort;
    // No sort column means sorting by name, through shell column 0.
    if (column < 0)
        return CompareShellColumn(0, ns1, ns2);
    // why: the application's columns after the shell's have no kind of their own.
    if (FColumnDetails == TColumnDetailType::cdShellColumns && column >= FShellColumnCount)
        return FireCustomColumnCompare(column, node1, node2);
    switch (ColumnKind(column)) {
    case TColumnDetails::cdFileName:
        return CompareShellColumn(0, ns1, ns2);
    case TColumnDetails::cdSize:
        return helper.SortFileSize(ns1, ns2);
    case TColumnDetails::cdType:
        return helper.SortType(ns1, ns2);
    case TColumnDetails::cdModified:
        return helper.SortFileTime(ns1->ModifiedTime(), ns2->ModifiedTime(), ns1, ns2);
    case TColumnDetails::cdAccessed:
        return helper.SortFileTime(ns1->AccessedTime(), ns2->AccessedTime(), ns1, ns2);
    case TColumnDetails::cdCreated:
        return helper.SortFileTime(ns1->CreatedTime(), ns2->CreatedTime(), ns1, ns2);
    case TColumnDetails::cdAttributes:
        return helper.SortString(ns1->AttributesText(), ns2->AttributesText(), ns1, ns2);
    case TColumnDetails::cdPath:
        return helper.SortString(ns1->ParsingPathForAddressBar(), ns2->ParsingPathForAddressBar(), ns1, ns2);
    case TColumnDetails::cdDOSName:
        return helper.SortString(ns1->ShortFileName(), ns2->ShortFileName(), ns1, ns2);
    case TColumnDetails::cdCustom:
        // A custom kind is a shell column while it lies within the shell's columns; beyond them,
        // the application compares it.
        if (FColumnDetails == TColumnDetailType::cdShellColumns && column < FShellColumnCount)
            return CompareShellColumn(column, ns1, ns2);
        return FireCustomColumnCompare(column, node1, node2);
    }
    return 0;
}

int TCustomShellExplorerTree::FireCustomColumnCompare(TColumnIndex column, PLazyNode node1, PLazyNode node2)
{
    int result = 0;
    if (OnCustomColumnCompare)
        OnCustomColumnCompare(this, column, node1, node2, result);
    return result;
}

int TCustomShellExplorerTree::CompareShellColumn(TColumnIndex column, TNamespace* ns1, TNamespace* ns2)
{
    TShellSortHelper& helper = SortHelper();
    // why: the file system's own order knows no folders; a file browser lists them first. Its
    // first four columns are name, size, type and modified.
    if (!ns1->IsFileSystemItem() || !ns2->IsFileSystemItem())
        return helper.CompareIDSort(column, ns1, ns2);
    // Size, type and modified compare directly. Name and every later column put folders first and
    // fall back to the shell's order.
    switch (column) {
    case 1:
        return helper.SortFileSize(ns1, ns2);
    case 2:
        return helper.SortType(ns1, ns2);
    case 3:
        return helper.SortFileTime(ns1->ModifiedTime(), ns2->ModifiedTime(), ns1, ns2);
    default:
        if (const int folders = helper.DiscriminateFolders(ns1, ns2))
            return folders;
        return helper.CompareIDSort(column, ns1, ns2);
    }
}

bool TCustomShellExplorerTree::FireExpanding(PLazyNode node)
{
    // A node whose listing runs on the enumeration thread was let expand when the listing began.
    const bool mayExpand = Has(toBrowseExecuteFolder) || node == FirstNodeRaw() || FExpandButtonHit ||
                           (FEnumListing && FEnumListing->Node == node);
    // Once any of the four conditions holds, the base still has its say.
    return mayExpand && TCustomLazyStringTree::FireExpanding(node);
}

bool TCustomShellExplorerTree::FireCollapsing(PLazyNode node)
{
    // Only an allowed collapse moves the selection.
    const bool allowed = TCustomLazyStringTree::FireCollapsing(node);
    if (allowed) {
        const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
        // A selection inside the subtree would be hidden, so it moves to the collapsing node,
        // which also takes the focus.
        if (!selected.empty() && IsDescendantOf(selected.front(), node)) {
            AssignFocusedNode(nullptr);
            DeselectAll();
            SetNodeSelected(node, true);
            AssignFocusedNode(node);
        }
    }
    return allowed;
}

void TCustomShellExplorerTree::FireCollapsed(PLazyNode node)
{
    TCustomLazyStringTree::FireCollapsed(node);
    // why: withdrawing every request of the tree left the rows still on screen marked as waiting
    // for an icon that never came; only the rows the collapse hid give theirs up.
    if (!FBrowsing && FThreadedImagesOn)
        WithdrawHiddenIconRequests(node);
    // Expand marks are withdrawn for the whole tree after a collapse, but not during BrowseTo,
    // which may collapse the tree itself.
    if (!FBrowsing)
        WithdrawExpandMarks(nullptr);
}

void TCustomShellExplorerTree::WithdrawHiddenIconRequests(PLazyNode collapsed)
{
    // Every descendant is collected with an explicit stack; the collapsed node itself is not
    // included.
    std::unordered_set<PLazyNode> hidden;
    std::vector<PLazyNode> pending{collapsed};
    while (!pending.empty()) {
        PLazyNode parent = pending.back();
        pending.pop_back();
        for (PLazyNode child = parent->ChildHead; child; child = child->NextLink) {
            hidden.insert(child);
            if (child->ChildHead)
                pending.push_back(child);
        }
    }
    // A node without children hides nothing.
    if (hidden.empty())
        return;
    // Answers that arrived already are applied; the rows still shown keep their lookups.
    TIconThreadManager::Instance().ClearPendingItemsOf(
        this, VM_ICONREADY, [&hidden](PLazyNode node) { return hidden.contains(node); },
        [this](TMessage& message) { ApplyIconAnswer(message); });
    // why: a withdrawn row asks again when it is shown again.
    for (PLazyNode node : hidden)
        if (TNamespace* ns = NodeNamespace(node); ns && ns->ThreadIconLoading())
            ns->SetThreadIconLoading(false);
}

void TCustomShellExplorerTree::FireUpdating(TLTUpdateState state)
{
    if (state == TLTUpdateState::usBegin) {
        // Each batch keeps the hourglass and holds change links back. The end releases them,
        // sending one change if any was held, then drops the hourglass.
        WaitCursor(true);
        SuppressChangeLinks();
    }
    TCustomLazyStringTree::FireUpdating(state);
    if (state == TLTUpdateState::usEnd) {
        ReleaseChangeLinks();
        WaitCursor(false);
    }
}

void TCustomShellExplorerTree::FireChange(PLazyNode node)
{
    // A right click's selection for the menu is no choice of the user's: nobody follows it.
    if (FContextMenuManager->MenuShown() || FContextMenuManager->RightClickActive())
        return;
    TCustomLazyStringTree::FireChange(node);
    // After the base's handlers, the new selection goes out to linked views.
    DispatchChangeLink();
}

// ---- lookup and browsing

PLazyNode TCustomShellExplorerTree::FindExistingNodeByPIDL(PCItemIDList list)
{
    if (!list || !FRootNamespace)
        return nullptr;
    // Only nodes already made are looked at; nothing is expanded or listed.
    PLazyNode node = RootNode();
    TNamespace* rootNs = NodeNamespace(node);
    if (!node || !rootNs)
        return nullptr;
    // why: the desktop names the root node only when the root is the desktop; under another
    // root it lies outside the tree, and answering the root would act on the wrong folder.
    if (PIDLMgr().IsDesktopFolder(list) && PIDLMgr().IsDesktopFolder(rootNs->AbsolutePIDL()))
        return node;
    if (ILIsEqual(rootNs->AbsolutePIDL(), list))
        return node;
    if (!ILIsParent(rootNs->AbsolutePIDL(), list, false))
        return nullptr;
    // Walks one ID per level. Example: root of 2 IDs and a list of 4. At level 3, the list cut to
    // 3 IDs is matched among the root's children; at level 4, the whole list is matched among that
    // match's children. Any level without a match ends the walk with nullptr.
    const int rootCount = PIDLMgr().IDCount(rootNs->AbsolutePIDL());
    const int count = PIDLMgr().IDCount(list);
    for (int level = rootCount + 1; level <= count && node; ++level) {
        TPIDLHolder cut(PIDLMgr().CopyPIDL(list));
        while (PIDLMgr().IDCount(cut.Get()) > level)
            PIDLMgr().StripLastID(cut.Get());
        PLazyNode match = nullptr;
        for (PLazyNode child = node->ChildHead; child && !match; child = child->NextLink)
            if (TNamespace* ns = NodeNamespace(child); ns && ILIsEqual(ns->AbsolutePIDL(), cut.Get()))
                match = child;
        node = match;
    }
    return node;
}

PLazyNode TCustomShellExplorerTree::LocateNodeByPIDL(PCItemIDList list, bool select, bool expandPath,
                                                     bool reinitializeChildren, bool doExpansion)
{
    if (!list || !FRootNamespace)
        return nullptr;
    PLazyNode node = RootNode();
    // The visible root is readied first, so it has its namespace.
    if (node && node != HiddenRoot() && !node->Has(nsReady))
        EnsureNodeReady(node, false);
    TNamespace* rootNs = NodeNamespace(node);
    if (!node || !rootNs)
        return nullptr;
    const bool equal = ILIsEqual(rootNs->AbsolutePIDL(), list);
    if (!equal && !ILIsParent(rootNs->AbsolutePIDL(), list, false))
        return nullptr;
    const int rootCount = PIDLMgr().IDCount(rootNs->AbsolutePIDL());
    const int count = PIDLMgr().IDCount(list);
    for (int level = rootCount + 1; level <= count && node; ++level) {
        // With doExpansion, each level is first reinitialised or, with expandPath, expanded, so
        // the next level's children exist.
        if (doExpansion) {
            if (reinitializeChildren)
                ReinitializeChildren(node, false);
            else if (expandPath && node != HiddenRoot() && !node->Has(nsOpen))
                SetNodeExpanded(node, true);
        }
        TPIDLHolder cut(PIDLMgr().CopyPIDL(list));
        while (PIDLMgr().IDCount(cut.Get()) > level)
            PIDLMgr().StripLastID(cut.Get());
        PLazyNode match = nullptr;
        // An expanding walk reads children through FirstChildOf; the hidden root and a walk
        // without expansion read ChildHead directly.
        PLazyNode child = node == HiddenRoot() ? node->ChildHead : (doExpansion ? FirstChildOf(node) : node->ChildHead);
        for (; child && !match; child = child->NextLink)
            if (TNamespace* ns = NodeNamespace(child); ns && ILIsEqual(ns->AbsolutePIDL(), cut.Get()))
                match = child;
        // why: no node is made for an item missing under a network folder: no network
        // neighbourhood folder exists here, so every item is found by walking its folders.
        node = match;
    }
    // select puts the node at the top, selected and focused; the hidden root is never selected.
    if (node && select && node != HiddenRoot()) {
        DeselectAll();
        SetNodeSelected(node, true);
        SetNodeAtTop(node);
        AssignFocusedNode(node);
    }
    return node;
}

bool TCustomShellExplorerTree::BrowseAllowed(PCItemIDList)
{
    // Every target is allowed here; the list view narrows this.
    return true;
}

bool TCustomShellExplorerTree::BrowseTo(PCItemIDList list, bool expandTarget, bool selectTarget, bool takeFocus,
                                        bool collapseAllFirst, bool expandPath)
{
    if (!BrowseAllowed(list))
        return false;
    // FBrowsing keeps FireCollapsed from withdrawing icon requests and expand marks during the
    // walk, and change links are held back while the tree moves.
    FBrowsing = true;
    SuppressChangeLinks();
    StartBatchUpdate();
    PLazyNode node = nullptr;
    try {
        node = LocateNodeByPIDL(list, false, expandPath, false, true);
        // collapseAllFirst collapses each top-level subtree once the target is found, before the
        // target is expanded and selected.
        if (node && collapseAllFirst)
            for (PLazyNode top = FirstNodeRaw(); top; top = top->NextLink)
                CollapseSubtree(top);
        if (node && node != HiddenRoot()) {
            if (expandTarget && !node->Has(nsOpen))
                SetNodeExpanded(node, true);
            if (takeFocus)
                setFocus(Qt::OtherFocusReason);
        }
        if (selectTarget && node && node != HiddenRoot()) {
            DeselectAll();
            AssignFocusedNode(nullptr);
            SetNodeSelected(node, true);
            AssignFocusedNode(node);
        }
    } catch (...) {
        FinishBatchUpdate();
        FBrowsing = false;
        throw;
    }
    FinishBatchUpdate();
    // The node is scrolled into view only after the batch, horizontally as well with
    // toAutoScrollHorz.
    if (node && node != HiddenRoot())
        MakeNodeVisible(node, false, Has(toAutoScrollHorz));
    FBrowsing = false;
    // True also when the target is the hidden root, which is found but not selected.
    return node != nullptr;
}

bool TCustomShellExplorerTree::BrowseToPath(const QString& path)
{
    TPIDLHolder list(PathToPIDL(path));
    // A path that does not resolve gives no list, and the result is false.
    if (!list)
        return false;
    return BrowseTo(list.Get(), Has(toExpandTarget), Has(toSelectTarget), false, Has(toCollapseTargetFirst), true);
}

// ---- refresh

bool TCustomShellExplorerTree::RefreshNode(PLazyNode node)
{
    TNamespace* ns = NodeNamespace(node);
    // Nothing is refreshed while the notify manager holds dispatches back, or for a node without a
    // namespace.
    if (!ShellNotifyManager().OkToDispatch() || !ns)
        return false;
    StartBatchUpdate();
    TVETPersistent state;
    // The expanded folders and the selection below the node are captured before its children go.
    state.SaveSubtree(*this, node, true);
    if (node->NumChildren > 0)
        RemoveChildNodes(node);
    // The watch ends with the children; EnumerateNodeChildren watches the folder again when it
    // relists.
    if (FWatched.erase(node) > 0 && FChangeNotifierOn)
        ChangeNotifier().UnwatchFolder(this, ns->AbsolutePIDL());
    // The namespace forgets its cache, so the new listing and the button test see the file system
    // as it is now.
    ns->InvalidateCache();
    // why: the hidden root is never expanded, so its children must come back here or the
    // refreshed tree would stay empty.
    if (node == HiddenRoot())
        EnumerateNodeChildren(node);
    else
        SetNodeHasChildren(node, MayHaveChildren(ns, node));
    // Reopening the folders that were expanded lists their children again; the selection is then
    // found among them.
    state.RestoreExpanded(*this);
    state.RestoreSelection(*this);
    FinishBatchUpdate();
    if (node != HiddenRoot())
        RepaintNode(node);
    return true;
}

void TCustomShellExplorerTree::SetShellExplorerTree(TCustomShellExplorerTree* value)
{
    RelinkChangeClient(this, FShellExplorerTree, value);
}

void TCustomShellExplorerTree::SetExplorerComboBox(QObject* value)
{
    RelinkChangeClient(this, FComboBox, value);
}

void TCustomShellExplorerTree::InitializeMadeNodes(PLazyNode start)
{
    // Post-order walk with an explicit stack. A node is pushed again with childrenDone before its
    // children, so all its descendants are readied before it. Only nodes already made are visited,
    // and the hidden root itself is never readied.
    std::vector<std::pair<PLazyNode, bool>> pending{{start ? start : HiddenRoot(), false}};
    while (!pending.empty()) {
        const auto [node, childrenDone] = pending.back();
        pending.pop_back();
        if (childrenDone) {
            if (node != HiddenRoot() && !node->Has(nsReady))
                EnsureNodeReady(node, false);
            continue;
        }
        pending.emplace_back(node, true);
        for (PLazyNode child = node->ChildHead; child; child = child->NextLink)
            pending.emplace_back(child, false);
    }
}

bool TCustomShellExplorerTree::RefreshKeepingState(bool restoreUppermost)
{
    if (!ShellNotifyManager().OkToDispatch())
        return false;
    WaitCursor(true);
    // Captures the expanded folders, selection and focus, then rebuilds and puts them back.
    FViewState->SaveTree(*this, true, true);
    FViewState->RestoreTree(*this, true, restoreUppermost, true);
    // The rows of a listing on the enumeration thread come later: the state returns with them.
    if (FEnumListing)
        FEnumListing->RestoreState = restoreUppermost ? TEnumListing::TRestore::WithUppermost
                                                      : TEnumListing::TRestore::Shown;
    WaitCursor(false);
    return true;
}

void TCustomShellExplorerTree::InvalidateChildNamespaces(PLazyNode node, bool forgetIcons)
{
    // Only the node's children are invalidated, not the node itself; forgetIcons is passed on to
    // each.
    if (!node)
        return;
    StartBatchUpdate();
    for (PLazyNode child = node->ChildHead; child; child = child->NextLink)
        if (TNamespace* ns = NodeNamespace(child)) {
            ns->InvalidateNamespace(forgetIcons);
            RepaintNode(child);
        }
    FinishBatchUpdate();
}

// ---- selection

TNamespaceArray TCustomShellExplorerTree::SelectedNamespaces()
{
    TNamespaceArray result;
    PLazyNode focus = FocusNode();
    // SIZE_MAX means the focused node is not among the results.
    std::size_t focusIndex = SIZE_MAX;
    for (PLazyNode node : CollectSelectedNodes(false))
        if (TNamespace* ns = NodeNamespace(node); ns && ns->OkToBrowse()) {
            if (node == focus)
                focusIndex = result.size();
            result.push_back(ns);
        }
    // The focused item goes first by a swap: selected A, B, C with focus on C gives C, B, A.
    if (focusIndex != SIZE_MAX && focusIndex > 0)
        std::swap(result[0], result[focusIndex]);
    return result;
}

TPIDLArray TCustomShellExplorerTree::SelectedRelativePIDLs()
{
    TPIDLArray result;
    // Unlike SelectedNamespaces, the order is the selection's own, and focus is ignored.
    for (PLazyNode node : CollectSelectedNodes(false))
        if (TNamespace* ns = NodeNamespace(node); ns && ns->OkToBrowse())
            result.push_back(ns->RelativePIDL());
    return result;
}

// ---- change links

void TCustomShellExplorerTree::SuppressChangeLinks()
{
    // Suppressions do not nest: one ReleaseChangeLinks ends them all. The counter only records
    // that one happened.
    FChangeLinksSuppressed = true;
    ++FSuppressedDispatches;
}

void TCustomShellExplorerTree::ReleaseChangeLinks()
{
    FChangeLinksSuppressed = false;
    // One dispatch however many suppressions there were, and none if there were none.
    if (FSuppressedDispatches > 0) {
        FSuppressedDispatches = 0;
        DispatchChangeLink();
    }
}

void TCustomShellExplorerTree::DispatchChangeLink()
{
    // No change goes out while suppressed, while a selection rectangle is being drawn, or while
    // destroying.
    if (FChangeLinksSuppressed || TreeStates().Contains(tsDrawSelecting) || IsDestroying())
        return;
    PLazyNode node = nullptr;
    const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
    // The first selected node is used, else the focused node when nothing is selected. No node
    // gives no namespace and no dispatch.
    if (!selected.empty())
        node = selected.front();
    else if (SelectionCount() == 0)
        node = FocusNode();
    if (TNamespace* ns = NodeNamespace(node))
        VETChangeDispatch().DispatchChange(this, ns->AbsolutePIDL());
}

void TCustomShellExplorerTree::ChangeLinkDispatch(QObject*, PCItemIDList list)
{
    // FFollowing stops a change this tree causes while following from being followed again.
    if (FFollowing || !list)
        return;
    FFollowing = true;
    try {
        const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
        TNamespace* current = selected.empty() ? nullptr : NodeNamespace(selected.front());
        // If the target is already the first selected item, there is no browse.
        if (!current || !ILIsEqual(current->AbsolutePIDL(), list))
            BrowseTo(list, Has(toExpandTarget), Has(toSelectTarget), false, Has(toCollapseTargetFirst), true);
    } catch (...) {
        FFollowing = false;
        throw;
    }
    FFollowing = false;
}

// ---- streams

void TCustomShellExplorerTree::ReadTreeStream(TStream&)
{
    // Always throws: a view's state is stored through the view manager, never through the tree's
    // own stream.
    throw EAssertionFailed("LoadFromStream is not supported in VET. Use the ViewManager Property");
}

void TCustomShellExplorerTree::WriteTreeStream(TStream&, PLazyNode)
{
    throw EAssertionFailed("SaveToStream is not supported in VET. Use the ViewManager Property");
}
