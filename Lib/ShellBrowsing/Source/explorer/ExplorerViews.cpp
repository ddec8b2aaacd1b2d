/*
 * Configures the two linked panes and gives the list its browsing rules. Each pane's constructor
 * sets its own default options, then starts the workers those options ask for. The list shows one
 * folder as the hidden root's children. BrowseTo swaps that root for the target's folder, BrowseUp
 * moves to its parent, and both stop at a limit root. Only a root change from outside the list
 * sets that limit; FBrowsingRoot marks the list's own root changes. The list announces the folder
 * it shows to linked views, and it browses when a linked view announces another.
 */
#include "ShellBrowsing/Source/explorer/ExplorerViews.h"

#include "ShellBrowsing/Source/explorer/ChangeDispatch.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/Namespace.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/controls/Keys.h"

// ---- tree view

TShellExplorerTreeview::TShellExplorerTreeview(TComponent* AOwner, QWidget* parent)
    : TShellExplorerViews(AOwner, parent)
{
    // A virtual call inside the base constructor runs the base's version, so the tree view's own
    // defaults are set here. They come before ApplyRegistrations, which reads toThreadedImages,
    // toThreadedExpandMark and toChangeNotifierThread to start or stop the matching workers.
    AssignDefaultOptions();
    ApplyRegistrations();
}

TShellExplorerTreeview::~TShellExplorerTreeview()
{
    // Drops this view's change links while it is still a tree view, before the base destructor
    // runs.
    VETChangeDispatch().UnRegisterChangeLink(this, this, TLinkMatch::Either);
}

void TShellExplorerTreeview::AssignDefaultOptions()
{
    // Folders and hidden items only, no files: the tree view shows the folder hierarchy and leaves
    // the files to the list.
    SetFileObjects({TFileObject::foFolders, TFileObject::foHidden});
    TCustomLazyTreeOptions& options = TreeOptions();
    options.SetAutoOptions({toAutoScroll});
    options.SetSelectionOptions({toLevelSelectConstraint});
    options.SetMiscOptions({toAcceptOLEDrop, toEditable, toToggleOnDblClick});
    options.SetPaintOptions({toShowButtons, toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused});
    SetVETFolderOptions({toFoldersExpandable});
    SetVETShellOptions({toContextMenus});
    SetVETMiscOptions({toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toBrowseExecuteZipFolder,
                       toChangeNotifierThread, toRemoveContextMenuShortCut});
    SetVETImageOptions({toImages, toThreadedImages, toMarkCutAndCopy});
    SetVETSyncOptions({toCollapseTargetFirst, toExpandTarget, toSelectTarget});
}

void TShellExplorerTreeview::SetShellExplorerListview(TShellExplorerListview* value)
{
    RelinkChangeClient(this, FListview, value);
}

// ---- list view

TShellExplorerListview::TShellExplorerListview(TComponent* AOwner, QWidget* parent)
    : TShellExplorerViews(AOwner, parent)
{
    // Same order as the tree view: the list's defaults must be in place before ApplyRegistrations
    // starts the workers.
    AssignDefaultOptions();
    ApplyRegistrations();
}

TShellExplorerListview::~TShellExplorerListview()
{
    VETChangeDispatch().UnRegisterChangeLink(this, this, TLinkMatch::Either);
}

void TShellExplorerListview::AssignDefaultOptions()
{
    // Files as well as folders: the list shows everything in the folder it browses.
    SetFileObjects({TFileObject::foFolders, TFileObject::foNonFolders, TFileObject::foHidden});
    TCustomLazyTreeOptions& options = TreeOptions();
    options.SetAutoOptions({toAutoScroll});
    // The explorer's options keep a multiple selection among siblings.
    options.SetSelectionOptions({toLevelSelectConstraint, toMultiSelect, toRightClickSelect});
    options.SetMiscOptions({toAcceptOLEDrop, toEditable, toReportMode, toToggleOnDblClick});
    options.SetPaintOptions({toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused});
    // toHideRootFolder makes the browsed folder the hidden root, so its items are the top-level
    // rows; RebuildTree lists them straight onto the hidden root.
    SetVETFolderOptions({toHideRootFolder});
    SetVETShellOptions({toRightAlignSizeColumn, toContextMenus, toShellColumnMenu});
    SetVETMiscOptions({toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toBrowseExecuteZipFolder,
                       toChangeNotifierThread, toExecuteOnDblClk});
    SetVETImageOptions({toImages, toThreadedImages, toMarkCutAndCopy});
    SetVETSyncOptions({toCollapseTargetFirst, toExpandTarget, toSelectTarget});
    TLTHeader& header = Header();
    header.SetHeight(17);
    header.SetOptions({hoColumnResize, hoDblClickResize, hoDrag, hoShowSortGlyphs});
    // No indent because the rows form one flat level, plus a 4-pixel margin.
    SetIndent(0);
    SetMargin(4);
    // Shell columns: the folder supplies the columns, which RebuildTree rebuilds on every rebuild
    // of the list.
    SetColumnDetails(TColumnDetailType::cdShellColumns);
}

void TShellExplorerListview::SetShellExplorerTreeview(TShellExplorerTreeview* value)
{
    RelinkChangeClient(this, FTreeview, value);
}

void TShellExplorerListview::Assign(const TPersistent& source)
{
    TShellExplorerViews::Assign(source);
    // why: a list that has browsed below its limit shows a subfolder; taking that as the limit
    // would stop the copy's Backspace where the original's still goes on.
    if (const auto* list = dynamic_cast<const TShellExplorerListview*>(&source))
        FBrowseLimitRoot = list->FBrowseLimitRoot ? list->FBrowseLimitRoot->CloneNamespace() : nullptr;
}

void TShellExplorerListview::AssignTo(TPersistent& dest) const
{
    // A list target takes the list's Assign, so the browse limit goes with the copy; any other
    // target falls back to the base's copy.
    if (auto* list = dynamic_cast<TShellExplorerListview*>(&dest))
        list->Assign(*this);
    else
        TShellExplorerViews::AssignTo(dest);
}

void TShellExplorerListview::SetBrowseLimitRoot()
{
    // No root means no limit either, so BrowseAllowed lets everything through.
    if (!RootNamespace()) {
        FBrowseLimitRoot.reset();
        return;
    }
    // Only a root at another location replaces the limit. A clone is held because the root
    // namespace itself is destroyed whenever ApplyRoot installs a new one.
    if (!FBrowseLimitRoot || !ILIsEqual(FBrowseLimitRoot->AbsolutePIDL(), RootNamespace()->AbsolutePIDL()))
        FBrowseLimitRoot = RootNamespace()->CloneNamespace();
}

bool TShellExplorerListview::BrowseAllowed(PCItemIDList list)
{
    // Without the option, or before any limit is known, every folder may be browsed.
    if (!Has(toListviewLimitBrowseToRoot) || !FBrowseLimitRoot)
        return true;
    // The limit comes from the linked tree view's root first, then the linked explorer tree's, and
    // only then from the list's stored limit.
    TNamespace* limit = FTreeview               ? FTreeview->RootNamespace()
                        : ShellExplorerTree() ? ShellExplorerTree()->RootNamespace()
                                              : FBrowseLimitRoot.get();
    if (!limit)
        return true;
    // The target must be the limit itself or lie anywhere below it; false asks for any ancestor,
    // not only the direct parent. Example: with limit /data, the target /data/a/b passes and / is
    // refused.
    return ILIsEqual(limit->AbsolutePIDL(), list) || ILIsParent(limit->AbsolutePIDL(), list, false);
}

bool TShellExplorerListview::BrowseTo(PCItemIDList list, bool, bool selectTarget, bool, bool, bool)
{
    // Only selectTarget is used here; the other flags of the base's signature are ignored.
    if (!list || !BrowseAllowed(list))
        return false;
    TNamespace item(PIDLMgr().CopyPIDL(list));
    TPIDLHolder folderList(PIDLMgr().CopyPIDL(list));
    const bool isFolder = item.IsFolderItem();
    if (!isFolder)
        PIDLMgr().StripLastID(folderList.Get());
    // The root is replaced only when the folder differs, so browsing to a file in the shown folder
    // keeps the listing.
    if (!RootNamespace() || !ILIsEqual(RootNamespace()->AbsolutePIDL(), folderList.Get())) {
        // Marks the root change as the list's own, so FireRootChange keeps the limit. The flag is
        // cleared on both paths, even when setting the root throws.
        FBrowsingRoot = true;
        try {
            SetRootFolderCustomPIDL(folderList.Get());
        } catch (...) {
            FBrowsingRoot = false;
            throw;
        }
        FBrowsingRoot = false;
    }
    if (!isFolder && selectTarget) {
        // If no row for the file exists yet, selecting it is handed to SelectWhenListed.
        if (PLazyNode node = FindExistingNodeByPIDL(list)) {
            DeselectAll();
            SetNodeSelected(node, true);
            AssignFocusedNode(node);
            MakeNodeVisible(node);
        } else {
            SelectWhenListed(list);
        }
    }
    // True whenever a root exists afterwards, including when the root stayed as it was.
    return RootNamespace() != nullptr;
}

bool TShellExplorerListview::BrowseUp()
{
    // The desktop has no parent to show.
    if (!RootNamespace() || RootNamespace()->IsDesktop())
        return false;
    TPIDLHolder parentList(PIDLMgr().CopyPIDL(RootNamespace()->AbsolutePIDL()));
    PIDLMgr().StripLastID(parentList.Get());
    // At the limit the parent fails this check. With limit /data and /data shown, the parent / is
    // neither equal to nor below /data, so Backspace does nothing.
    if (!BrowseAllowed(parentList.Get()))
        return false;
    // selectTarget is false: going up selects nothing in the parent.
    return BrowseTo(parentList.Get(), false, false, false, false, true);
}

void TShellExplorerListview::RebuildTree()
{
    // While a root rebuild lock is held, neither the rows nor the columns are rebuilt.
    if (RootRebuildLocked())
        return;
    TCustomShellExplorerTree::RebuildTree();
    // why: every folder has columns of its own (Computer and the Trash differ from a folder).
    if (ColumnDetails() == TColumnDetailType::cdShellColumns)
        RebuildColumns();
}

void TShellExplorerListview::FireRootChange()
{
    // why: only a root the application sets is a new limit; browsing and refreshing (which
    // rebuild the same root) must not move it, or Backspace is refused after F5 in a subfolder.
    if (!FBrowsingRoot)
        SetBrowseLimitRoot();
    TCustomShellExplorerTree::FireRootChange();
}

void TShellExplorerListview::RefreshNodeChildren(PLazyNode node, bool sortAfterwards)
{
    // Only the hidden root, which holds the shown folder's items, is refreshed; requests for any
    // other node are ignored.
    if (node == HiddenRoot())
        TCustomShellExplorerTree::RefreshNodeChildren(node, sortAfterwards);
}

void TShellExplorerListview::ExecuteNode(PLazyNode node)
{
    TNamespace* ns = NodeNamespace(node);
    // A folder is browsed into instead of opened only with toBrowseExecuteFolder. A .zip folder
    // (case ignored) also needs toBrowseExecuteZipFolder.
    if (ns && ns->IsFolderItem() && Has(toBrowseExecuteFolder) &&
        (ns->ExtensionText().compare(QLatin1String(".zip"), Qt::CaseInsensitive) != 0 || Has(toBrowseExecuteZipFolder))) {
        const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
        // When there is a selection, its first row is used instead of node. If that row is no
        // folder or the browse fails, the base executes node as usual.
        PLazyNode first = selected.empty() ? node : selected.front();
        if (TNamespace* target = NodeNamespace(first); target && target->IsFolderItem()) {
            TPIDLHolder list(PIDLMgr().CopyPIDL(target->AbsolutePIDL()));
            if (BrowseTo(list.Get(), false, false, false, false, true))
                return;
        }
    }
    TCustomShellExplorerTree::ExecuteNode(node);
}

bool TShellExplorerListview::PasteFromClipboard()
{
    // Read-only lists and lists without a folder refuse the paste.
    if (Has(toVETReadOnly) || !RootNamespace())
        return false;
    // Into the folder shown, whatever is selected; copies, or moves after a cut (why: see the
    // tree's PasteFromClipboard).
    RootNamespace()->Paste({RootNamespace()}, true);
    return true;
}

void TShellExplorerListview::PasteIntoSelection(bool all)
{
    const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
    // Without `all`, only a single selected item takes the paste.
    if (!all && selected.size() != 1)
        return;
    // Reached only with all set and nothing selected: the paste goes into the shown folder.
    if (selected.empty()) {
        PasteFromClipboard();
        return;
    }
    // With all set, each selected item gets the paste; otherwise only the single selected one
    // does.
    for (std::size_t i = 0; i < (all ? selected.size() : 1); ++i)
        if (TNamespace* ns = NodeNamespace(selected[i]))
            ns->Paste({ns}, true);
}

void TShellExplorerListview::DispatchChangeLink()
{
    // The list announces the folder it shows, not its selected item, so a linked tree follows the
    // folder.
    if (TNamespace* root = NodeNamespace(HiddenRoot()))
        VETChangeDispatch().DispatchChange(this, root->AbsolutePIDL());
}

void TShellExplorerListview::ChangeLinkDispatch(QObject*, PCItemIDList list)
{
    // FollowingNow blocks re-entry while the list is already following a change.
    if (!list || FollowingNow())
        return;
    TNamespace* root = NodeNamespace(HiddenRoot());
    // The list already shows that folder, so it does not browse and does not rebuild the listing.
    if (root && ILIsEqual(root->AbsolutePIDL(), list))
        return;
    // The following flag is reset on both paths, so a throw from BrowseTo does not leave the list
    // ignoring later changes.
    SetFollowing(true);
    try {
        BrowseTo(list, Has(toExpandTarget), Has(toSelectTarget), false, Has(toCollapseTargetFirst), true);
    } catch (...) {
        SetFollowing(false);
        throw;
    }
    SetFollowing(false);
}

bool TShellExplorerListview::FireKeyAction(WORD& charCode, TShiftState& shift)
{
    if (charCode == VK_BACK) {
        // Backspace browses up; false is returned without the base seeing the key.
        BrowseUp();
        return false;
    }
    // Enter on exactly one selected row, without Alt: the linked tree's focused node is refreshed
    // before the row is executed.
    if (charCode == VK_RETURN && SelectionCount() == 1 && !shift.Contains(ssAlt)) {
        if (FTreeview && FTreeview->FocusNode())
            FTreeview->RefreshNode(FTreeview->FocusNode());
        ExecuteNode(CollectSelectedNodes(false).front());
        // why: the key goes on, so that the application's key handling sees it too.
        return TCustomShellExplorerTree::FireKeyAction(charCode, shift);
    }
    if (charCode == 'V' && shift.Contains(ssCtrl)) {
        // Ctrl+V: OnClipboardPaste may handle the paste; otherwise the list pastes into its shown
        // folder. The hourglass brackets both.
        WaitCursor(true);
        bool handled = false;
        if (OnClipboardPaste)
            OnClipboardPaste(this, handled);
        if (!handled)
            PasteFromClipboard();
        WaitCursor(false);
        return false;
    }
    return TCustomShellExplorerTree::FireKeyAction(charCode, shift);
}

TCustomImageList* TShellExplorerListview::FireGetImageIndex(PLazyNode node, TLTImageKind kind, TColumnIndex column,
                                                            bool& ghosted, int& index)
{
    // A selected row asks for its normal icon instead of the selected one.
    return TCustomShellExplorerTree::FireGetImageIndex(
        node, kind == TLTImageKind::ikSelected ? TLTImageKind::ikNormal : kind, column, ghosted, index);
}
