// Check boxes, radio buttons and push buttons of TBaseLazyTree: the check state machine, the
// propagation of tri-state boxes to children and ancestors, and the check image sets.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/core/LTCheckImages.h"

#include "Platform/graphics/ImgList.h"

namespace {
// Radio buttons and push buttons are not boxes, so tri-state propagation passes over them in both
// directions.
bool IsBox(TLTCheckKind kind)
{
    return kind == chkTriState || kind == chkBox;
}

// Maps each normal state to its pressed twin. A state that is already pressed comes back
// unchanged, so a second call changes nothing.
TCheckState Pressed(TCheckState state)
{
    switch (state) {
    case csUncheckedNormal:
        return csUncheckedPressed;
    case csCheckedNormal:
        return csCheckedPressed;
    case csMixedNormal:
        return csMixedPressed;
    default:
        return state;
    }
}

// The inverse of Pressed. A normal state comes back unchanged, so undoing a press that never
// happened does nothing.
TCheckState Unpressed(TCheckState state)
{
    switch (state) {
    case csUncheckedPressed:
        return csUncheckedNormal;
    case csCheckedPressed:
        return csCheckedNormal;
    case csMixedPressed:
        return csMixedNormal;
    default:
        return state;
    }
}

// A box held down while checked still counts as checked, so a parent's derived mark does not
// flicker while a child is pressed.
bool IsChecked(TCheckState state)
{
    return state == csCheckedNormal || state == csCheckedPressed;
}
} // namespace

// Returns without firing the checking event when there is no node, when the node is the hidden
// root, when it is inactive, or when the mark would not change. The switch runs only if
// FireChecking agrees.
void TBaseLazyTree::SetNodeCheckMark(PLazyNode node, TCheckState state)
{
    if (!node || node == FRoot || node->CheckMark == state || node->Has(nsInactive))
        return;
    if (FireChecking(node, state))
        ApplyCheckClick(node, state);
}

// Changing the kind always restarts the node as unchecked. With tri-state tracking, a new box
// under a tri-state parent whose mark is settled (normal unchecked or normal checked, not mixed or
// pressed) takes on that mark through SetNodeCheckMark, so the checking events still fire.
void TBaseLazyTree::SetNodeCheckKind(PLazyNode node, TLTCheckKind kind)
{
    if (!node || node == FRoot || node->CheckKind == kind || HasOption(toReadOnly))
        return;
    node->CheckKind = kind;
    node->CheckMark = csUncheckedNormal;
    PLazyNode parent = node->ParentLink;
    if (HasOption(toAutoTristateTracking) && IsBox(kind) && parent != FRoot) {
        // The parent's check kind is only valid once the parent is prepared.
        if (!parent->Has(nsReady))
            PrepareNode(parent);
        if (parent->CheckKind == chkTriState &&
            (parent->CheckMark == csUncheckedNormal || parent->CheckMark == csCheckedNormal))
            SetNodeCheckMark(node, parent->CheckMark);
    }
    RepaintNode(node);
}

void TBaseLazyTree::ApplyCheckClick(PLazyNode node, TCheckState newState)
{
    if (SwitchCheckMark(node, newState))
        FireChecked(node);
}

// Returns false when the node is already in a switch, which stops re-entry. It also returns false
// when an ancestor refused the derived mark. A true result does not mean every child accepted the
// pushed mark.
bool TBaseLazyTree::SwitchCheckMark(PLazyNode node, TCheckState newState)
{
    if (node->Has(nsCheckChanging))
        return false;
    node->StateBits.Include(nsCheckChanging);
    // Guard that clears nsCheckChanging and decrements the depth counter on every return path.
    // tsCheckPropagation is set on entering the outermost switch and cleared on leaving it,
    // however deeply the switches nest.
    struct TDepth {
        TBaseLazyTree& Tree;
        PLazyNode Node;
        explicit TDepth(TBaseLazyTree& tree, PLazyNode node) : Tree(tree), Node(node)
        {
            if (Tree.FCheckPropagationDepth++ == 0)
                Tree.ShiftTreeStates(tsCheckPropagation, {});
        }
        ~TDepth()
        {
            Node->StateBits.Exclude(nsCheckChanging);
            if (--Tree.FCheckPropagationDepth == 0)
                Tree.ShiftTreeStates({}, tsCheckPropagation);
        }
        TDepth(const TDepth&) = delete;
        TDepth& operator=(const TDepth&) = delete;
    } depth(*this, node);
    if (!node->Has(nsReady))
        PrepareNode(node);
    const bool tracking = HasOption(toAutoTristateTracking);
    // A mark is pushed down only from a tri-state node and only when it is a settled unchecked or
    // checked state; mixed or pressed states stay on the node itself.
    const bool toChildren =
        tracking && node->CheckKind == chkTriState && (newState == csUncheckedNormal || newState == csCheckedNormal);
    // Children not made or not initialised yet have no check kind; they must not be passed over.
    if (toChildren && node->NumChildren == 0 && node->Has(nsMayHaveChildren))
        LoadChildNodes(node);
    // Children may refuse the pushed mark, so the node's own mark is rebuilt from what the box
    // children ended up with. For example, if two boxes accept "checked" and one stays unchecked,
    // the counts are checked 2 and unchecked 1, so the node becomes mixed.
    if (toChildren && node->ChildHead) {
        int unchecked = 0;
        int checked = 0;
        int mixed = 0;
        for (PLazyNode child = node->ChildHead; child; child = child->NextLink) {
            if (!child->Has(nsReady))
                PrepareNode(child);
            if (!IsBox(child->CheckKind))
                continue;
            SetNodeCheckMark(child, newState);
            switch (child->CheckMark) {
            case csUncheckedNormal:
                ++unchecked;
                break;
            case csCheckedNormal:
                ++checked;
                break;
            case csMixedNormal:
                ++mixed;
                break;
            default:
                break;
            }
        }
        // When no box child ended checked or mixed, newState is left as requested.
        if (mixed > 0)
            newState = csMixedNormal;
        else if (checked > 0)
            newState = unchecked > 0 ? csMixedNormal : csCheckedNormal;
    }
    // The other radio siblings are cleared directly, with no events and no propagation. The whole
    // client is repainted because the siblings may be anywhere on screen.
    if (node->CheckKind == chkRadio && newState == csCheckedNormal) {
        for (PLazyNode sibling = node->ParentLink->ChildHead; sibling; sibling = sibling->NextLink)
            if (sibling != node && sibling->CheckKind == chkRadio)
                sibling->CheckMark = csUncheckedNormal;
        InvalidateClient();
    }
    node->CheckMark = newState;
    PLazyNode parent = node->ParentLink;
    bool result = true;
    if (parent != FRoot) {
        if (!parent->Has(nsReady))
            PrepareNode(parent);
        // A parent that is itself in a switch is the one pushing this mark down, so deriving its
        // mark here would bounce the change back up.
        if (tracking && !parent->Has(nsCheckChanging | nsInactive) && IsBox(node->CheckKind) &&
            parent->CheckKind == chkTriState)
            result = DeriveParentCheckMark(node, newState);
    }
    RepaintNode(node);
    return result;
}

// Counts the box siblings, using newState for the node being switched. For example, with four
// boxes, two checked gives mixed and four checked gives checked. With no box checked but one
// mixed, checked (0) is below boxes, so the result is mixed.
bool TBaseLazyTree::DeriveParentCheckMark(PLazyNode node, TCheckState newState)
{
    PLazyNode parent = node->ParentLink;
    int boxes = 0;
    int checked = 0;
    bool mixed = false;
    for (PLazyNode sibling = parent->ChildHead; sibling; sibling = sibling->NextLink) {
        if (!sibling->Has(nsReady))
            PrepareNode(sibling);
        if (!IsBox(sibling->CheckKind))
            continue;
        ++boxes;
        const TCheckState state = sibling == node ? newState : sibling->CheckMark;
        if (IsChecked(state))
            ++checked;
        if (state == csMixedNormal)
            mixed = true;
    }
    TCheckState parentState;
    if (checked == 0 && !mixed)
        parentState = csUncheckedNormal;
    else
        parentState = checked < boxes ? csMixedNormal : csCheckedNormal;
    // A refusal is counted so that every switch below this one up the chain can see it.
    if (!FireChecking(parent, parentState)) {
        ++FCheckRefusals;
        return false;
    }
    // why: the parent's own switch carries the change on to its ancestors; walking up from here
    // as well told the k-th ancestor of a clicked node 2^(k-1) times of one change.
    const int refusals = FCheckRefusals;
    ApplyCheckClick(parent, parentState);
    return FCheckRefusals == refusals;
}

// A box toggles between checked and unchecked, and a mixed box goes to checked. A radio always
// goes to checked, and a button falls back to unchecked. Any other kind gets mixed.
TCheckState TBaseLazyTree::NextCheckMarkFor(TLTCheckKind kind, TCheckState state) const
{
    switch (kind) {
    case chkTriState:
    case chkBox:
        return state == csCheckedNormal ? csUncheckedNormal : csCheckedNormal;
    case chkRadio:
        return csCheckedNormal;
    case chkButton:
        return csUncheckedNormal;
    default:
        return csMixedNormal;
    }
}

// Returns -1 for a node without a control. Otherwise the result is a group base plus 0 to 3: radio
// unchecked 1, radio checked 5, box unchecked 9, box checked 13, mixed 17, button 21. For example,
// a hot checked box gives 14, and a disabled pressed box gives 12, because disabled wins over
// pressed.
int TBaseLazyTree::CheckImageIndexFor(PLazyNode node) const
{
    if (node->CheckKind == chkNone)
        return -1;
    const bool disabled = node->Has(nsInactive) || !isEnabled();
    const bool hot = node == FHotNode;
    // Each group of four: normal, hot, pressed, disabled; pressed states ignore hot.
    auto pick = [&](int base, bool pressed) {
        if (disabled)
            return base + 3;
        if (pressed)
            return base + 2;
        return hot ? base + 1 : base;
    };
    const TCheckState state = node->CheckMark;
    const bool pressed = state == csUncheckedPressed || state == csCheckedPressed || state == csMixedPressed;
    // Mixed uses one group for every kind, ahead of the kind switch.
    if (state == csMixedNormal || state == csMixedPressed)
        return pick(17, pressed);
    const bool checked = IsChecked(state);
    switch (node->CheckKind) {
    case chkRadio:
        return pick(checked ? 5 : 1, pressed);
    case chkButton:
        return pick(21, pressed);
    default:
        return pick(checked ? 13 : 9, pressed);
    }
}

TCustomImageList* TBaseLazyTree::CheckImagesForKind(TCheckImageKind kind) const
{
    return ::CheckImagesForKind(kind);
}

// When the kind has no built-in image set, the custom list is used. Repainting waits while the
// window is absent, while a batch is open, or while the tree is loading.
void TBaseLazyTree::SetCheckImageKind(TCheckImageKind value)
{
    if (value == FCheckImageKind)
        return;
    FCheckImageKind = value;
    FCheckImages = CheckImagesForKind(value);
    if (!FCheckImages)
        FCheckImages = FCustomCheckImages;
    if (WindowExists() && FUpdateDepth == 0 && !Loading())
        InvalidateClient();
}

void TBaseLazyTree::SetCustomCheckImages(TCustomImageList* value)
{
    if (value == FCustomCheckImages)
        return;
    // FCheckImages is dropped if it still points at the outgoing custom list, so it never keeps
    // the replaced list. In custom mode it is pointed again at FCustomCheckImages after the
    // RegisterImages call.
    if (FCustomCheckImages && FCheckImages == FCustomCheckImages)
        FCheckImages = nullptr;
    RegisterImages(FCustomCheckImages, FCustomCheckImagesLink, value);
    if (FCheckImageKind == TCheckImageKind::ckCustom)
        FCheckImages = FCustomCheckImages;
    if (!Loading())
        InvalidateClient();
}

// ---- pressing a control with the mouse or Space

bool TBaseLazyTree::PressCheckControl(PLazyNode node)
{
    // The next mark is worked out from the unpressed state and offered to FireChecking at press
    // time. The press only shows the pressed image and stores the pending mark; nothing is
    // switched yet. Returns false when the node has no usable control or the change is refused.
    if (!node || node == FRoot || node->CheckKind == chkNone || node->Has(nsInactive))
        return false;
    TCheckState next = NextCheckMarkFor(node->CheckKind, Unpressed(node->CheckMark));
    if (!FireChecking(node, next))
        return false;
    FCheckNode = node;
    FPendingCheckState = next;
    node->CheckMark = Pressed(node->CheckMark);
    RepaintNode(node);
    return true;
}

// The pressed look is always undone. The pending mark is applied only when the release lands on
// the node that was pressed, and without asking FireChecking a second time.
void TBaseLazyTree::ReleaseCheckControl(PLazyNode node)
{
    if (!FCheckNode)
        return;
    PLazyNode pressed = FCheckNode;
    FCheckNode = nullptr;
    pressed->CheckMark = Unpressed(pressed->CheckMark);
    if (node == pressed)
        ApplyCheckClick(pressed, FPendingCheckState);
    RepaintNode(pressed);
}

void TBaseLazyTree::CancelCheckPress()
{
    // A nil node never equals the stored node, so the press is undone without any switch.
    ReleaseCheckControl(nullptr);
}
