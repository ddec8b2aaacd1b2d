/*
 * Shows a pop-up list of completions for a shell explorer combobox: TPopupAutoCompleteDropDown is
 * a drop-down window that hosts a TPopupAutoCompleteTree. The candidate strings live in the tree's
 * Candidates list, and each node stores only a 32-bit index into it, so NodeText looks up a row's
 * text when it is needed. UpdateList fills the list either from the OnAutoCompleteUpdateList
 * handler or from the contents of the typed path's folder, filtered by prefix. HandleKey and
 * hovering move the selection and HandleKey copies its text to the combobox; RollUp commits the
 * choice and clears both the nodes and the candidates.
 */
#include "ShellBrowsing/Source/combo/AutoCompleteDropDown.h"

#include "ShellBrowsing/Source/combo/ShellExplorerCombobox.h"
#include "ShellBrowsing/Source/common/WideStrings.h"

#include "TreeView/Source/core/LTScrollBarOptions.h"

#include "Platform/controls/Keys.h"

namespace {

// Near the list's edges a drag of more than this scrolls a line.
constexpr int EdgeZone = 20;
// EdgeStep is the number of pixels between two mouse moves that a drag must exceed before the list
// scrolls.
constexpr int EdgeStep = 4;

} // namespace

// ---- list

TPopupAutoCompleteTree::TPopupAutoCompleteTree(TPopupAutoCompleteDropDown* dropDown, QWidget* parent)
    : TCustomLazyStringTree(dropDown, parent), FDropDown(dropDown),
      FAutoComplete(std::make_unique<TShellKitAutoComplete>())
{
    SetBorderStyle(TBorderStyle::bsNone);
    SetDefaultNodeHeight(17);
    TCustomLazyTreeOptions& options = TreeOptions();
    options.SetAutoOptions({toAutoScroll, toAutoScrollOnExpand});
    options.SetMiscOptions({});
    options.SetPaintOptions({toHideFocusRect, toPopupMode, toShowBackground, toUseBlendedImages});
    options.SetSelectionOptions({toDisableDrawSelection});
    // Four bytes per node hold the uint32 candidate index that UpdateList stores.
    SetNodeDataSize(4);
    SetIndent(0);
    // NoFocus keeps keyboard focus out of the list. Mouse tracking delivers MouseMove without a
    // button held, so hovering selects rows.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
}

QString TPopupAutoCompleteTree::NodeText(PLazyNode node) const
{
    // A node without data, or with an index past the candidate count (e.g. after Candidates was
    // cleared), gives empty text.
    const auto* index = NodeData<std::uint32_t>(node);
    if (!index || static_cast<int>(*index) >= FCandidates.Count())
        return {};
    return FCandidates[static_cast<int>(*index)];
}

std::vector<QString> TPopupAutoCompleteTree::ShownTexts() const
{
    std::vector<QString> texts;
    // Walks only the hidden root's direct children, which is where UpdateList appends every node.
    for (PLazyNode node = HiddenRoot()->ChildHead; node; node = node->NextLink)
        texts.push_back(NodeText(node));
    return texts;
}

void TPopupAutoCompleteTree::FireGetText(PLazyNode node, TColumnIndex column, TVSTTextType textType, QString& text)
{
    // The base call runs first and its text is then replaced, so the candidate index is the only
    // source of a row's text.
    TCustomLazyStringTree::FireGetText(node, column, textType, text);
    text = NodeText(node);
}

void TPopupAutoCompleteTree::MouseMove(TShiftState shift, int x, int y)
{
    const QPoint here(x, y);
    // Edge scrolling applies only while the window is dropped and an earlier position with
    // non-negative x exists. Example: y 10 with a previous y of 16 gives moved -6, which is below
    // -4 inside the top zone, so OffsetY rises by one row and the list scrolls toward its start.
    if (FLastMouse.x() >= 0 && (FDropDown->DropState() & dsDropped)) {
        const int moved = y - FLastMouse.y();
        if (y < EdgeZone && moved < -EdgeStep)
            SetOffsetY(OffsetY() + static_cast<int>(DefaultNodeHeight()));
        else if (y > ClientHeight() - EdgeZone && moved > EdgeStep)
            SetOffsetY(OffsetY() - static_cast<int>(DefaultNodeHeight()));
        FDropDown->UpdateScrollbar();
    }
    if (here != FLastMouse) {
        PLazyNode node = NodeAtY(y, true);
        // Hovering selects the row under the pointer. The batch keeps this to one repaint, and the
        // focused node is cleared so that only the selection marks the row.
        if (node && node != FirstSelectedNode()) {
            StartBatchUpdate();
            DeselectAll();
            SetNodeSelected(node, true);
            AssignFocusedNode(nullptr);
            FinishBatchUpdate();
        }
    }
    FLastMouse = here;
    TCustomLazyStringTree::MouseMove(shift, x, y);
}

// Does nothing in place of the tree's press handling; the choice is made on release.
void TPopupAutoCompleteTree::MousePressed(TMessage& message, const TLTHitRecord& hit)
{
    (void)message;
    (void)hit;
}

void TPopupAutoCompleteTree::MouseReleased(TMessage& message, const TLTHitRecord& hit)
{
    // Every release stops auto-scrolling, but only a left release over a node selects that node
    // and closes the window as a selection.
    FDropDown->StopAutoScroll(true);
    if (message.Msg == WM_LBUTTONUP && hit.HitNode) {
        DeselectAll();
        SetNodeSelected(hit.HitNode, true);
        FDropDown->CloseUp(true);
    }
}

// ---- drop-down

TPopupAutoCompleteDropDown::TPopupAutoCompleteDropDown(TCustomShellExplorerCombobox* comboBox, QWidget* parent)
    : TDropDownWnd(comboBox, parent), FComboBox(comboBox)
{
    // The tree becomes the window's scrolled control and focus control, so the base window lays it
    // out and drives its scrolling; the default height is eight rows.
    FTree = new TPopupAutoCompleteTree(this, this);
    SetScrolledControl(FTree);
    SetFocusControl(FTree);
    SetDropDownCount(8);
    hide();
}

void TPopupAutoCompleteDropDown::UpdateList(const QString& typed)
{
    // Nodes are removed before the candidates are cleared, so no node outlives the strings it
    // indexes.
    FTree->RemoveAllNodes();
    TWideStringList& candidates = FTree->Candidates();
    candidates.Clear();
    bool handled = false;
    // A handler that sets handled supplies the whole list, which is shown unfiltered and in its
    // own order.
    if (OnAutoCompleteUpdateList)
        OnAutoCompleteUpdateList(this, typed, candidates, handled);
    FTree->StartBatchUpdate();
    if (handled) {
        for (int i = 0; i < candidates.Count(); ++i)
            FTree->AppendChildNode(nullptr, static_cast<std::uint32_t>(i));
    } else {
        // why: no drive letters here, so a one-character text is no drive to complete in.
        const QString folder = WideExtractFileDir(typed);
        // The folder part of the typed path, with a trailing separator added, is listed, and its
        // entries are added to the candidates.
        if (!folder.isEmpty()) {
            TShellKitAutoComplete& complete = FTree->AutoComplete();
            complete.SetCurrentDir(WideIncludeTrailingBackslash(folder));
            complete.Refresh();
            candidates.AddStrings(complete.Strings());
        }
        // Filtering is a case-insensitive prefix match on the whole typed text, e.g. "Doc" keeps
        // both "docs" and "DOCUMENT"; a text ending in '/' keeps every candidate.
        const QString lowerTyped = typed.toLower();
        const bool all = typed.endsWith(u'/');
        for (int i = 0; i < candidates.Count(); ++i)
            if (all || candidates[i].toLower().startsWith(lowerTyped))
                FTree->AppendChildNode(nullptr, static_cast<std::uint32_t>(i));
    }
    FTree->FinishBatchUpdate();
    UpdateScrollbar();
}

void TPopupAutoCompleteDropDown::Prepare()
{
    // Called from Place before the window moves, so the selected row is also the focused one when
    // the list appears.
    FTree->AssignFocusedNode(FTree->FirstSelectedNode());
    UpdateScrollbar();
}

void TPopupAutoCompleteDropDown::HandleKey(WORD key, bool& handled)
{
    handled = false;
    // Tab acts as Down. Any key other than the four navigation keys leaves handled false.
    if (key == VK_TAB)
        key = VK_DOWN;
    if (key != VK_PRIOR && key != VK_NEXT && key != VK_UP && key != VK_DOWN)
        return;
    PLazyNode selected = FTree->FirstSelectedNode();
    PLazyNode next = nullptr;
    // With nothing selected, any navigation key picks the first visible row.
    if (!selected) {
        next = FTree->FirstVisibleNode();
    } else {
        // A page is the number of whole rows that fit, at least 1, and both max calls guard
        // against a zero height. Example: a client height of 136 with 17-pixel rows gives 8.
        const int page = std::max(1, FTree->ClientHeight() / std::max(1, static_cast<int>(FTree->DefaultNodeHeight())));
        const int steps = key == VK_PRIOR || key == VK_NEXT ? page : 1;
        const bool down = key == VK_NEXT || key == VK_DOWN;
        next = selected;
        // Stepping stops at either end of the list, so a page near the bottom lands on the last
        // row.
        for (int i = 0; i < steps; ++i) {
            PLazyNode step = down ? FTree->NextVisibleAfter(next) : FTree->PreviousVisibleBefore(next);
            if (!step)
                break;
            next = step;
        }
    }
    if (next) {
        FTree->DeselectAll();
        FTree->SetNodeSelected(next, true);
        FTree->AssignFocusedNode(next);
        FTree->MakeNodeVisible(next, false, false);
        FComboBox->ShowCompletion(FTree->NodeText(next));
        UpdateScrollbar();
    }
    // Every navigation key counts as handled, even when no row could be chosen, as in an empty
    // list.
    handled = true;
}

void TPopupAutoCompleteDropDown::RollUp(bool selected)
{
    // The base call runs first. On a selection, the selected row's text goes into the combobox,
    // which then interprets its edit text. Nodes and candidates are cleared in every case before
    // the combobox is told the window closed.
    TDropDownWnd::RollUp(selected);
    if (selected) {
        if (PLazyNode node = FTree->FirstSelectedNode())
            FComboBox->ShowCompletion(FTree->NodeText(node));
        FComboBox->InterpretEditText();
    }
    FTree->RemoveAllNodes();
    FTree->Candidates().Clear();
    FComboBox->DropDownClosed(this);
}

void TPopupAutoCompleteDropDown::UpdateScrollbar()
{
    // Uses the base helper, which derives the scroll bar from the tree's range and offset.
    UpdateScrollbarFromList();
}
