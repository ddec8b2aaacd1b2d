// What the user does to items in an explorer tree besides browsing: keys, double-clicks,
// clipboard commands, delete, properties, opening, renaming in place and new folders.

#include "ShellBrowsing/Source/explorer/ShellExplorerTree.h"

#include "ShellBrowsing/Source/common/WideStrings.h"
#include "ShellBrowsing/Source/explorer/ExplorerViewState.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/notify/ShellChangeNotifier.h"
#include "ShellBrowsing/Source/operations/ShellKitLink.h"
#include "ShellBrowsing/Source/views/NodeStorage.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/controls/Keys.h"
#include "Platform/core/Exceptions.h"
#include "Platform/core/PostedMessage.h"

#include <QApplication>
#include <QFileInfo>

namespace {

TColumnIndex NameColumn(TBaseLazyTree& tree)
{
    // NoColumn is used when the tree has no columns, so the edit then targets the tree's single
    // unnamed column.
    return tree.Header().Columns().Count() > 0 ? 0 : NoColumn;
}

} // namespace

// ---- clipboard

void TCustomShellExplorerTree::CopySelectionToClipboard()
{
    WaitCursor(true);
    // A handler that sets handled takes over the copy entirely. Otherwise the first selected
    // item's namespace copies all selected namespaces, and the items are marked only if that
    // succeeds.
    bool handled = false;
    if (OnClipboardCopy)
        OnClipboardCopy(this, handled);
    const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
    if (!handled && !selected.empty())
        if (TNamespace* ns = NodeNamespace(selected.front()))
            if (ns->Copy(SelectedNamespaces()))
                MarkSelectionCopied();
    WaitCursor(false);
}

void TCustomShellExplorerTree::CutSelectionToClipboard()
{
    if (Has(toVETReadOnly))
        return;
    WaitCursor(true);
    // When a handler takes over, the selection is still marked as cut unless the handler clears
    // markCut; the tree's own cut marks only on success.
    bool markCut = true;
    bool handled = false;
    if (OnClipboardCut)
        OnClipboardCut(this, markCut, handled);
    const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
    if (!handled) {
        if (!selected.empty())
            if (TNamespace* ns = NodeNamespace(selected.front()))
                if (ns->Cut(SelectedNamespaces()))
                    MarkSelectionCut();
    } else if (markCut) {
        MarkSelectionCut();
    }
    WaitCursor(false);
}

bool TCustomShellExplorerTree::PasteClipboardNodes()
{
    return PasteFromClipboard();
}

bool TCustomShellExplorerTree::PasteFromClipboard()
{
    if (Has(toVETReadOnly))
        return false;
    WaitCursor(true);
    bool handled = false;
    if (OnClipboardPaste)
        OnClipboardPaste(this, handled);
    // The result is true when a handler took over, or when exactly one item was selected to
    // receive the paste. It is false with no handler and zero or several items selected. Paste's
    // own outcome does not change it.
    bool result = handled;
    const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
    if (!handled && selected.size() == 1)
        if (TNamespace* ns = NodeNamespace(selected.front())) {
            // why: a paste copies (or moves after a cut), as in every file manager; pasting
            // links would leave shortcuts where the user meant copies. Links come from a right
            // drop's "Link Here".
            ns->Paste({ns}, true);
            result = true;
        }
    WaitCursor(false);
    return result;
}

void TCustomShellExplorerTree::PasteIntoSelection(bool all)
{
    const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
    // With all false, exactly one item must be selected. With all true, each selected item that
    // OkToBrowse accepts receives its own paste, so three selected folders get three pastes.
    if (selected.empty() || (!all && selected.size() != 1))
        return;
    for (std::size_t i = 0; i < (all ? selected.size() : 1); ++i)
        if (TNamespace* ns = NodeNamespace(selected[i]); ns && ns->OkToBrowse())
            ns->Paste({ns}, true);
}

void TCustomShellExplorerTree::MarkSelectionCopied()
{
    if (!Has(toMarkCutAndCopy))
        return;
    // Earlier marks are dropped first, so a copy mark and a cut mark never coexist; the pending
    // state is then entered and the selected nodes flagged before the repaint.
    DropCutCopyMarks();
    ShiftTreeStates(tsCopyPending, {});
    FlagSelectedForCutCopy();
    viewport()->update();
}

void TCustomShellExplorerTree::MarkSelectionCut()
{
    if (!Has(toMarkCutAndCopy))
        return;
    // The same steps as MarkSelectionCopied, with the cut state in place of the copy state.
    DropCutCopyMarks();
    ShiftTreeStates(tsCutPending, {});
    FlagSelectedForCutCopy();
    viewport()->update();
}

// ---- item commands

void TCustomShellExplorerTree::DeleteSelection()
{
    if (Has(toVETReadOnly))
        return;
    WaitCursor(true);
    const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
    // The first selected item's namespace carries out the delete for all selected namespaces
    // together.
    if (!selected.empty())
        if (TNamespace* ns = NodeNamespace(selected.front()))
            ns->Delete(SelectedNamespaces());
    WaitCursor(false);
}

void TCustomShellExplorerTree::ShowSelectionProperties()
{
    const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
    if (!selected.empty())
        if (TNamespace* ns = NodeNamespace(selected.front()))
            ns->ShowPropertySheetMulti(SelectedNamespaces());
}

void TCustomShellExplorerTree::ExecuteNode(PLazyNode node)
{
    TNamespace* ns = NodeNamespace(node);
    if (!ns || !Has(toExecuteOnDblClk))
        return;
    QString workingDir;
    QString arguments;
    bool allow = true;
    // The handler may fill in the working directory and arguments, or veto the execution by
    // clearing allow.
    if (OnShellExecute)
        OnShellExecute(this, ns, workingDir, arguments, allow);
    if (!allow)
        return;
    ShellExecuteItem(ns, workingDir, arguments);
    // After a shortcut has been executed, its target folder is also browsed when
    // toBrowseExecuteFolderShortcut is set.
    if (ns->IsShellLinkItem() && Has(toBrowseExecuteFolderShortcut))
        BrowseShortcutTarget(ns);
}

void TCustomShellExplorerTree::ShellExecuteItem(TNamespace* ns, const QString& workingDir, const QString& arguments)
{
    if (!ns)
        return;
    // Folders are executed by default. With toBrowseExecuteFolder set, a folder item is executed
    // only if it is a .zip and toBrowseExecuteZipFolder is off: a plain folder gives false, and a
    // .zip with zip browsing off gives true.
    bool executeFolders = true;
    if (Has(toBrowseExecuteFolder) && ns->IsFolderItem())
        executeFolders = ns->ExtensionText().compare(QLatin1String(".zip"), Qt::CaseInsensitive) == 0 &&
                         !Has(toBrowseExecuteZipFolder);
    ns->ShellExecuteNamespace(workingDir, arguments, !Has(toBrowseExecuteFolderShortcut), executeFolders);
}

void TCustomShellExplorerTree::BrowseShortcutTarget(TNamespace* ns)
{
    if (!ns || !ns->IsShellLinkItem())
        return;
    TShellKitLink link;
    // The link file is read through its parsing path; a target that is not an existing directory
    // is ignored.
    if (!link.ReadLink(ns->ParsingPathForAddressBar()))
        return;
    const QString target = link.TargetPath;
    if (!QFileInfo(target).isDir())
        return;
    // The holder owns the converted ID list for the length of the browse.
    TPIDLHolder list(PathToPIDL(target));
    if (list && BrowseAllowed(list.Get()))
        BrowseTo(list.Get(), Has(toExpandTarget), Has(toSelectTarget), false, Has(toCollapseTargetFirst), true);
}

QString TCustomShellExplorerTree::CreateNewFolder(PCItemIDList folder, const QString& suggestedName)
{
    // The toEditable check comes before every other test, so even a null folder throws when the
    // option is off; every later failure returns an empty string.
    if (!HasOption(toEditable))
        throw EAssertionFailed("You must set the toEditable option to Edit paths");
    if (Has(toVETReadOnly) || !folder)
        return {};
    const QString path = QString::fromStdString(PIDLToFileSystemPath(folder));
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    PLazyNode parent = LocateNodeByPIDL(folder, false, true, false, true);
    if (!parent)
        return {};
    // The new directory gets a name unused in the folder, based on the suggested one.
    const QString newPath = UniqueDirName(path, suggestedName);
    if (newPath.isEmpty() || !WideCreateDir(newPath))
        return {};
    std::unique_ptr<TNamespace> created;
    try {
        created = TNamespace::CreateFromFileName(newPath);
    } catch (const Exception&) {
        return {};
    }
    // The parent is expanded so that the new child is listed under it; the hidden root is always
    // open and is skipped.
    if (parent != HiddenRoot() && !parent->Has(nsOpen))
        SetNodeExpanded(parent, true);
    // The folder may have come with the expansion already.
    PLazyNode node = FindExistingNodeByPIDL(created->AbsolutePIDL());
    if (!node)
        node = AddNamespaceNode(parent == HiddenRoot() ? nullptr : parent, std::move(created), true,
                                HasOption(toCheckSupport));
    if (!node)
        return {};
    // The new folder becomes the only selected, focused and visible node, and it opens straight
    // into a name edit; the returned text is its name for editing.
    DeselectAll();
    AssignFocusedNode(nullptr);
    SetNodeSelected(node, true);
    AssignFocusedNode(node);
    MakeNodeVisible(node);
    BeginNodeEdit(node, NameColumn(*this));
    return NodeNamespace(node)->NameForEditing();
}

bool TCustomShellExplorerTree::EditSelectedName()
{
    const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
    // Renaming starts only when exactly one item is selected.
    if (selected.size() != 1)
        return false;
    AssignFocusedNode(selected.front());
    return BeginNodeEdit(selected.front(), NameColumn(*this));
}

// ---- renaming in place

void TCustomShellExplorerTree::FireNewText(PLazyNode node, TColumnIndex column, const QString& text)
{
    if (TreeStates().Contains(tsEditPending))
        SoundBeep();
    // Application columns are those past the shell set in shell mode, or custom columns with a
    // real index otherwise; their text goes to the base handling and never renames the item.
    const bool applicationColumn = FColumnDetails == TColumnDetailType::cdShellColumns
                                       ? column >= FShellColumnCount
                                       : ColumnKind(column) == TColumnDetails::cdCustom && column >= 0;
    if (applicationColumn) {
        TCustomLazyStringTree::FireNewText(node, column, text);
        return;
    }
    TNamespace* ns = NodeNamespace(node);
    if (!ns)
        return;
    // An unchanged name does nothing, so no rename reaches the shell.
    if (text == ns->NameForEditingInFolder())
        return;
    // The old ID list is copied before SetNameOf, because the rename changes the namespace's
    // absolute ID list, and the stored node state is keyed by the old one.
    const TPIDLHolder oldList(PIDLMgr().CopyPIDL(ns->AbsolutePIDL()));
    if (ns->SetNameOf(text)) {
        ns->InvalidateCache();
        // Check marks and a column layout stay with the item under its new name.
        FViewState->NodeStorage().Move(oldList.Get(), ns->AbsolutePIDL());
        RepaintNode(node);
    } else {
        // A failed rename posts a retry carrying the node pointer, so the editor reopens only
        // after the current edit has finished.
        PostMessageTo(this, TMessage{VM_RETRYRENAME, reinterpret_cast<WPARAM>(node), 0, 0});
    }
}

void TCustomShellExplorerTree::RetryRename(PLazyNode node)
{
    // The node may have gone meanwhile.
    for (PLazyNode walk = FirstNodeRaw(); walk; walk = NextNodeRaw(walk))
        if (walk == node) {
            SoundBeep();
            BeginNodeEdit(node, NameColumn(*this));
            return;
        }
}

bool TCustomShellExplorerTree::CommitNodeEdit()
{
    // The focused item's namespace is invalidated, so its name is fetched again after the commit.
    if (TNamespace* ns = NodeNamespace(FocusNode()))
        ns->InvalidateNamespace(true);
    // why: no wait for the rename's own notification: it reaches the tree only after the dispatch
    // thread's quiet time, far beyond any short wait here.
    // why: a batch posted before the rename describes the folder as it was; handled now, while
    // the editor is open and the tree not ready, it waits in the shell notify manager and is
    // applied after the edit has ended, to the item under its new name.
    for (TMessage& message : TakePostedMessages(this, VM_SHELLEVENTS))
        HandleShellEvents(reinterpret_cast<TShellKitEventList*>(message.WParam));
    return TCustomLazyStringTree::CommitNodeEdit();
}

void TCustomShellExplorerTree::SoundBeep()
{
    QApplication::beep();
}

// ---- keys and mouse

bool TCustomShellExplorerTree::FireKeyAction(WORD& charCode, TShiftState& shift)
{
    // When the base has already taken the key, nothing below runs. Below, true lets the key pass
    // on and false marks it as used.
    if (!TCustomLazyStringTree::FireKeyAction(charCode, shift))
        return false;
    const bool ctrl = shift.Contains(ssCtrl);
    // why: the command keys below answer as used: a key the tree leaves unused travels on to the
    // window, where the program's own shortcut for it would run the same command a second time.
    switch (charCode) {
    case VK_ESCAPE:
        // Escape clears the cut and copy marks but still passes on.
        DropCutCopyMarks();
        viewport()->update();
        return true;
    case VK_SPACE:
        // Plain Space selects the focused node, Ctrl+Space deselects it, and the key always passes
        // on.
        if (!shift.Contains(ssShift) && !shift.Contains(ssAlt))
            if (PLazyNode focus = FocusNode()) {
                if (!GetNodeSelected(focus))
                    SetNodeSelected(focus, true);
                else if (ctrl)
                    SetNodeSelected(focus, false);
            }
        return true;
    case VK_PRIOR:
    case VK_NEXT:
        // Ctrl with page or arrow keys moves only the focus, leaving the selection as it is;
        // without Ctrl the keys pass on to the normal handling.
        if (!ctrl)
            return true;
        if (!FocusNode())
            AssignFocusedNode(FirstNodeRaw());
        else if (charCode == VK_PRIOR)
            FocusPageUp();
        else
            FocusPageDown();
        return false;
    case VK_UP:
    case VK_DOWN:
        if (!ctrl)
            return true;
        if (PLazyNode focus = FocusNode()) {
            if (PLazyNode next = charCode == VK_UP ? focus->PrevLink : focus->NextLink)
                AssignFocusedNode(next);
        } else {
            AssignFocusedNode(FirstNodeRaw());
        }
        return false;
    case VK_INSERT:
        // In read-only mode Insert passes on. Otherwise Shift+Insert pastes and Ctrl+Insert
        // copies, and the key is used either way.
        if (Has(toVETReadOnly))
            return true;
        if (shift.Contains(ssShift))
            PasteFromClipboard();
        else if (ctrl)
            CopySelectionToClipboard();
        return false;
    case VK_DELETE:
        // Delete is always used; DeleteSelection itself does nothing in read-only mode.
        DeleteSelection();
        return false;
    case 'A':
        if (ctrl && shift.Contains(ssShift)) {
            FlipSelection(false);
            return false;
        }
        return true;
    case 'C':
        if (!ctrl)
            return true;
        CopySelectionToClipboard();
        return false;
    case 'V':
        if (!ctrl)
            return true;
        PasteFromClipboard();
        return false;
    case 'X':
        if (!ctrl)
            return true;
        CutSelectionToClipboard();
        return false;
    case VK_DIVIDE:
        if (FocusNode())
            CollapseSubtree(FocusNode());
        // The char code is zeroed so nothing after this step acts on the key.
        charCode = 0;
        return false;
    case VK_F2:
        // A read-only view has no use for the key.
        if (Has(toVETReadOnly))
            return true;
        EditSelectedName();
        return false;
    case VK_F3: {
        const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
        if (!selected.empty())
            RefreshNode(selected.front());
        return false;
    }
    case VK_F5:
        RefreshKeepingState(Has(toRestoreTopNodeOnRefresh));
        return false;
    case VK_RETURN:
        if (shift.Contains(ssAlt)) {
            ShowSelectionProperties();
            return false;
        }
        return true;
    default:
        return true;
    }
}

void TCustomShellExplorerTree::FocusPageUp()
{
    PLazyNode top = NodeAtTop();
    if (top && top == FocusNode()) {
        // Only when the focus is already the top row does the view scroll one page up, and the
        // focus then moves to the new top. Example: client height 400 and offset -1200 give offset
        // -800.
        SetOffsetY(OffsetY() + ClientHeight());
        top = NodeAtTop();
    }
    if (top)
        AssignFocusedNode(top);
}

PLazyNode TCustomShellExplorerTree::PageLastNode()
{
    PLazyNode first = NodeAtTop();
    if (!first)
        return nullptr;
    // why: the running height counts the uppermost row twice, so the walk stops one row early
    // and the page's last row is one shown whole.
    int height = GetRowHeight(first);
    PLazyNode node = first;
    for (;;) {
        height += GetRowHeight(node);
        if (!node->NextLink)
            return node;
        node = node->NextLink;
        if (height >= ClientHeight())
            break;
    }
    return node->NextLink ? node->PrevLink : node;
}

void TCustomShellExplorerTree::FocusPageDown()
{
    PLazyNode last = PageLastNode();
    PLazyNode focus = FocusNode();
    PLazyNode lastFirstLevel = HiddenRoot()->ChildTail;
    // When the focus is not yet on the page's last row, nor on the last top-level node, it only
    // moves there.
    if (last && last != focus && focus != lastFirstLevel) {
        AssignFocusedNode(last);
        return;
    }
    const int before = OffsetY();
    SetOffsetY(OffsetY() - ClientHeight());
    if (PLazyNode top = NodeAtTop())
        MakeNodeVisible(top, false, Has(toAutoScrollHorz));
    // An unchanged offset means the view is already at the bottom, so the focus goes to the last
    // top-level node; otherwise it goes to the new page's last row.
    if (OffsetY() == before) {
        if (lastFirstLevel)
            AssignFocusedNode(lastFirstLevel);
    } else if (PLazyNode newLast = PageLastNode()) {
        AssignFocusedNode(newLast);
    }
}

void TCustomShellExplorerTree::FireTreeDblClick(TMouseButton button, TPoint point)
{
    if (OnTreeDblClick)
        OnTreeDblClick(this, NodeAtPoint(point.X, point.Y), button, point);
}

void TCustomShellExplorerTree::MousePressed(TMessage& message, const TLTHitRecord& hit)
{
    // The flag is true only while the base handles the press, so code it calls can tell a click on
    // the expand button.
    FExpandButtonHit = hit.HitParts.Contains(htOnButton);
    TCustomLazyStringTree::MousePressed(message, hit);
    FExpandButtonHit = false;
}

void TCustomShellExplorerTree::MouseDoubleClicked(TMessage& message, const TLTHitRecord& hit)
{
    // The middle button's double-click gets only the base's handling (the right one never
    // gets here).
    if (message.Msg != WM_LBUTTONDBLCLK) {
        TCustomLazyStringTree::MouseDoubleClicked(message, hit);
        return;
    }
    // Alt+double-click shows properties and skips both the event and the base handling.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) {
        ShowSelectionProperties();
        return;
    }
    // The click point is unpacked from LParam as signed low and high words, so coordinates left of
    // or above the origin stay negative.
    FireTreeDblClick(TMouseButton::mbLeft, {LowWordSigned(message.LParam), HighWordSigned(message.LParam)});
    FExpandButtonHit = hit.HitParts.Contains(htOnButton);
    TCustomLazyStringTree::MouseDoubleClicked(message, hit);
    FExpandButtonHit = false;
    const std::vector<PLazyNode> selected = CollectSelectedNodes(false);
    // The item is executed only if the double-clicked node is the first selected one, and the
    // click hit its label or icon or full-row execution applies.
    if (selected.empty() || selected.front() != hit.HitNode)
        return;
    const bool onItem = hit.HitParts.Contains(htOnLabel) || hit.HitParts.Contains(htOnNormalImage);
    const bool onRow = Has(toExecuteOnDblClkFullRow) && HasOption(toFullRowSelect);
    if (onItem || onRow)
        ExecuteNode(hit.HitNode);
}
