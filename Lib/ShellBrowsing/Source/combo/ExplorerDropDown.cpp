/*
 * Drives a shell folder tree inside TPopupExplorerDropDown. Prepare activates the tree and browses
 * to the target ID list, or to the desktop when there is none. The tree's mouse handlers select
 * the node under the moving mouse, start auto-scroll when the mouse is beyond the list, and close
 * the drop-down on a left release over a node. HandleKey passes navigation keys on to the tree.
 * RollUp gives the selected folder to the combo box, deactivates the tree and then tells the combo
 * box that the drop-down has closed.
 */
#include "ShellBrowsing/Source/combo/ExplorerDropDown.h"

#include "ShellBrowsing/Source/combo/ShellExplorerCombobox.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"

#include "TreeView/Source/core/LTScrollBarOptions.h"

#include "Platform/controls/Keys.h"

#include <QTimer>

namespace {

// Mouse messages carry the position in the LParam.
TPoint MessagePoint(const TMessage& message)
{
    // The words are read as signed values, so a release above the list gives a negative Y, which
    // MouseReleased checks.
    return {LowWordSigned(message.LParam), HighWordSigned(message.LParam)};
}

// Beyond this distance outside the list the auto-scroll runs fast.
constexpr int FastScrollDistance = 20;

} // namespace

// ---- tree

TPopupExplorerTree::TPopupExplorerTree(TPopupExplorerDropDown* dropDown, QWidget* parent)
    : TCustomShellExplorerTree(dropDown, parent), FDropDown(dropDown)
{
    AssignDefaultOptions();
    SetIndent(10);
    // This runs after AssignDefaultOptions, which sets the folder options to
    // {toFoldersExpandable}. Done earlier, the extra flag would be overwritten.
    TVETFolderOptions folder = VETFolderOptions();
    folder.Include(toNoUseVETColorsProp);
    SetVETFolderOptions(folder);
    // The list never takes the focus; keys reach it only through the drop-down's HandleKey.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
    // why: an hourglass at every expansion of a list that opens and closes in a moment flickers.
    SetWaitCursorDisabled(true);
    ApplyRegistrations();
}

void TPopupExplorerTree::AssignDefaultOptions()
{
    TCustomLazyTreeOptions& options = TreeOptions();
    options.SetAutoOptions({toAutoScroll, toAutoScrollOnExpand});
    options.SetMiscOptions({});
    options.SetPaintOptions({toHideFocusRect, toPopupMode, toShowBackground, toUseBlendedImages});
    options.SetSelectionOptions({toDisableDrawSelection});
    SetVETFolderOptions({toFoldersExpandable});
    SetVETImageOptions({toImages});
    SetVETShellOptions({});
    SetVETMiscOptions({toBrowseExecuteFolder, toBrowseExecuteZipFolder});
    SetVETSyncOptions({toCollapseTargetFirst, toSelectTarget});
}

void TPopupExplorerTree::FireEnumFolder(TNamespace* ns, bool& allowAsChild)
{
    TCustomShellExplorerTree::FireEnumFolder(ns, allowAsChild);
    // The base handler, and through it OnEnumFolder, decides first. ItemShown can only remove an
    // item it admitted and can never bring back one it refused.
    if (allowAsChild)
        allowAsChild = ItemShown(ns);
}

bool TPopupExplorerTree::ItemShown(TNamespace* ns) const
{
    if (!ns)
        return false;
    // The enhanced style lists every folder.
    if (FDropDown->ComboBoxStyle() == TComboBoxStyle::cbsVETEnhanced)
        return true;
    // An item whose absolute ID list has fewer than three IDs always shows. A deeper item shows
    // only when a target is set and IsSubPIDL holds for the target and the item.
    if (PIDLMgr().IDCount(ns->AbsolutePIDL()) < 3)
        return true;
    const PCItemIDList target = FDropDown->TargetPIDL();
    return target && PIDLMgr().IsSubPIDL(target, ns->AbsolutePIDL());
}

bool TPopupExplorerTree::BrowseTo(PCItemIDList list, bool expandTarget, bool selectTarget, bool takeFocus,
                                  bool collapseAllFirst, bool expandPath)
{
    (void)takeFocus;
    (void)collapseAllFirst;
    (void)expandPath;
    // The catch finishes the batch before rethrowing, so an exception never leaves the tree in
    // batch mode.
    StartBatchUpdate();
    bool found = false;
    try {
        // The filter depends on the target, so the folders are listed afresh.
        if (Active())
            RebuildTree();
        else
            SetActive(true);
        // takeFocus and collapseAllFirst are always passed as false and expandPath as true,
        // whatever the caller asked for.
        found = TCustomShellExplorerTree::BrowseTo(list, expandTarget, selectTarget, false, false, true);
        AssignFocusedNode(nullptr);
        if (TNamespace* computer = KnownNamespaces().MyComputerFolder.get())
            if (PLazyNode node = FindExistingNodeByPIDL(computer->AbsolutePIDL()))
                SetNodeExpanded(node, true);
    } catch (...) {
        FinishBatchUpdate();
        throw;
    }
    FinishBatchUpdate();
    // The target is scrolled into view only after the batch has finished.
    if (PLazyNode target = FindExistingNodeByPIDL(list))
        MakeNodeVisible(target, false, false);
    return found;
}

void TPopupExplorerTree::FireExpanded(PLazyNode node)
{
    TCustomShellExplorerTree::FireExpanded(node);
    // The refresh is queued to run after the current event. Because FDropDown is the context
    // object, Qt drops the call if the drop-down is destroyed first.
    QTimer::singleShot(0, FDropDown, [dropDown = FDropDown] { dropDown->UpdateScrollbar(); });
}

void TPopupExplorerTree::FireCollapsed(PLazyNode node)
{
    TCustomShellExplorerTree::FireCollapsed(node);
    QTimer::singleShot(0, FDropDown, [dropDown = FDropDown] { dropDown->UpdateScrollbar(); });
}

void TPopupExplorerTree::MouseMove(TShiftState shift, int x, int y)
{
    TDropDownWnd& dropDown = *FDropDown;
    // Example: with ClientHeight 200, y = 230 gives a distance of 30, which is over 20, so a fast
    // downward scroll starts. y = -5 gives a distance of 5, so a slow upward scroll starts. The
    // flag checks keep the timer from restarting on every move.
    if (y < 0 || y > ClientHeight()) {
        const int distance = y < 0 ? -y : y - ClientHeight();
        const bool fast = distance > FastScrollDistance;
        dropDown.SetAutoScrollDirection(y < 0);
        if (fast && !(dropDown.DropState() & dsFastScroll))
            dropDown.StartAutoScroll(true);
        else if (!fast && !(dropDown.DropState() & dsSlowScroll))
            dropDown.StartAutoScroll(false);
    } else {
        dropDown.StopAutoScroll(true);
    }
    const QPoint here(x, y);
    // Hover selection pauses while auto-scroll runs, and also when the point has not changed since
    // the last move.
    if (!(dropDown.DropState() & (dsScrollUp | dsScrollDown)) && here != FLastMouse) {
        PLazyNode node = NodeAtY(y, true);
        if (node && node != FirstSelectedNode()) {
            DeselectAll();
            SetNodeSelected(node, true);
            AssignFocusedNode(node);
        }
    }
    FLastMouse = here;
    TCustomShellExplorerTree::MouseMove(shift, x, y);
}

void TPopupExplorerTree::MousePressed(TMessage& message, const TLTHitRecord& hit)
{
    // Right presses are dropped. No press is passed to the base class; only a left press on an
    // expand button acts.
    if (message.Msg == WM_RBUTTONDOWN)
        return;
    if (message.Msg == WM_LBUTTONDOWN && hit.HitNode && hit.HitParts.Contains(htOnButton)) {
        FlipExpanded(hit.HitNode);
        // The grab keeps moves and the release coming to this tree even when the mouse leaves it.
        grabMouse();
    }
}

void TPopupExplorerTree::MouseReleased(TMessage& message, const TLTHitRecord& hit)
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    FDropDown->StopAutoScroll(true);
    if (message.Msg != WM_LBUTTONUP)
        return;
    // In the enhanced style, a release on a button or on the indent only expands or collapses the
    // node; it does not pick it.
    if (FDropDown->ComboBoxStyle() == TComboBoxStyle::cbsVETEnhanced
        && (hit.HitParts.Contains(htOnButton) || hit.HitParts.Contains(htOnIndent)))
        return;
    const TPoint p = MessagePoint(message);
    // The drop-down closes with a pick only when the release lands on a node inside the client
    // height.
    if (hit.HitNode && p.Y >= 0 && p.Y < ClientHeight())
        FDropDown->CloseUp(true);
}

// ---- drop-down

TPopupExplorerDropDown::TPopupExplorerDropDown(TCustomShellExplorerCombobox* comboBox, QWidget* parent)
    : TDropDownWnd(comboBox, parent), FComboBox(comboBox)
{
    FTree = new TPopupExplorerTree(this, this);
    FTree->SetBorderStyle(TBorderStyle::bsNone);
    FTree->SetFileObjects({TFileObject::foFolders, TFileObject::foHidden});
    FTree->SetDefaultNodeHeight(17);
    // These make the base window's auto-scroll and scroll bar work on this tree.
    SetScrolledControl(FTree);
    SetFocusControl(FTree);
    SetDropDownCount(8);
    hide();
}

TPopupExplorerDropDown::~TPopupExplorerDropDown()
{
    PIDLMgr().FreeAndNilPIDL(FTargetPIDL);
}

void TPopupExplorerDropDown::SetTargetPIDL(PCItemIDList list)
{
    PIDLMgr().FreeAndNilPIDL(FTargetPIDL);
    // The drop-down owns the copy. It is freed here on replacement, in RollUp and in the
    // destructor.
    FTargetPIDL = list ? PIDLMgr().CopyPIDL(list) : nullptr;
}

void TPopupExplorerDropDown::SetComboBoxStyle(TComboBoxStyle value)
{
    FComboBoxStyle = value;
    TCustomLazyTreeOptions& options = FTree->TreeOptions();
    TLTPaintOptions paint = options.PaintOptions();
    if (value == TComboBoxStyle::cbsVETEnhanced)
        paint.Include(toShowButtons).Include(toShowTreeLines);
    else
        paint.Exclude(toShowButtons).Exclude(toShowTreeLines);
    options.SetPaintOptions(paint);
}

void TPopupExplorerDropDown::SetOptions(TPopupOptions value)
{
    TDropDownWnd::SetOptions(value);
    TCustomLazyTreeOptions& options = FTree->TreeOptions();
    TLTPaintOptions paint = options.PaintOptions();
    if (value.Contains(TPopupOption::poThemeAware))
        paint.Include(toThemeAware);
    else
        paint.Exclude(toThemeAware);
    options.SetPaintOptions(paint);
}

void TPopupExplorerDropDown::Prepare()
{
    FTree->SetActive(true);
    if (FTargetPIDL) {
        // When SelectTarget is off, the path is still expanded, but the list is scrolled back to
        // the top.
        FTree->BrowseTo(FTargetPIDL, true, FSelectTarget);
        if (!FSelectTarget)
            FTree->SetOffsetY(0);
    } else {
        TPIDLHolder desktop(PIDLMgr().CopyPIDL(KnownNamespaces().DesktopFolder->AbsolutePIDL()));
        // With no target, the desktop is browsed to. FSelectTarget then controls expansion, and
        // selection is always requested.
        FTree->BrowseTo(desktop.Get(), FSelectTarget, true);
    }
    // The focus follows the selection, so key navigation starts from the selected node.
    FTree->AssignFocusedNode(FTree->FirstSelectedNode());
    UpdateScrollbar();
}

void TPopupExplorerDropDown::HandleKey(WORD key, bool& handled)
{
    handled = false;
    // Tab moves like Down. Enter picks the selection, and any key not listed closes the drop-down
    // without a pick. In both of those cases handled stays false.
    if (key == VK_TAB)
        key = VK_DOWN;
    switch (key) {
    case VK_RETURN: CloseUp(true); return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_ADD:
    case VK_SUBTRACT:
        if (PLazyNode selected = FTree->FirstSelectedNode()) {
            FTree->AssignFocusedNode(selected);
            // The tree's own key handling moves the focus. The new focused node then becomes the
            // only selected one.
            FTree->Perform(WM_KEYDOWN, key, 0);
            if (PLazyNode focused = FTree->FocusNode(); focused && focused != selected) {
                FTree->DeselectAll();
                FTree->SetNodeSelected(focused, true);
            }
            if (PLazyNode now = FTree->FirstSelectedNode())
                FTree->MakeNodeVisible(now, false, FTree->Has(toAutoScrollHorz));
            UpdateScrollbar();
            handled = true;
        } else if (PLazyNode first = FTree->FirstVisibleNode()) {
            FTree->SetNodeSelected(first, true);
            FTree->AssignFocusedNode(first);
        }
        return;
    default: CloseUp(false); return;
    }
}

void TPopupExplorerDropDown::RollUp(bool selected)
{
    // The target is cleared, so the next drop-down starts without one unless a new target is set.
    PIDLMgr().FreeAndNilPIDL(FTargetPIDL);
    if (selected) {
        // The selected namespace is read before the tree is deactivated.
        if (TNamespace* ns = FTree->NodeNamespace(FTree->FirstSelectedNode()))
            FComboBox->SetPath(ns);
    }
    FTree->SetActive(false);
    TDropDownWnd::RollUp(selected);
    FComboBox->DropDownClosed(this);
}

void TPopupExplorerDropDown::UpdateScrollbar()
{
    UpdateScrollbarFromList();
}
