/*
 * Holds the geometry of one zone in the dock tree. A zone stores only its far edge (Limit) along
 * its parent's split. Its near edge, length and rectangle are worked out on demand from the
 * previous shown sibling, the ancestors and the site's client rectangle. Showing and hiding pass
 * space between siblings through ShareSpace, which resizes every shown child evenly. Before
 * handing grandchildren to the tree's RescaleChild and OffsetZone, it sets the tree's scale and
 * shift fields. UpdateControlBounds then turns a zone's rectangle into its control's bounds, less
 * splitter widths.
 */
#include "ExLib/run/docking/tree/ExDockTree.h"

#include "ExLib/run/docking/support/ExDockSupportProc.h"

#include <QWidget>

#include <algorithm>

namespace {

constexpr TDockOrientation H = TDockOrientation::doHorizontal;
constexpr TDockOrientation V = TDockOrientation::doVertical;
constexpr TDockOrientation None = TDockOrientation::doNoOrient;

} // namespace

TExDockZone::TExDockZone(TExDockTree* tree) : Tree(tree) {}

TExDockZone::~TExDockZone() = default;

void TExDockZone::SetShown(bool value)
{
    // Hiding a shown child records its current length along the parent's split, which Show later
    // hands back to a reopened parent. A zone under an unsplit parent records the root extent
    // instead.
    if (!value && FShown && Parent)
        SavedSize = Parent->Orientation == None ? Tree->RootExtent() : LimitSize();
    FShown = value;
}

// A root zone has no parent, so it answers with its own orientation.
TDockOrientation TExDockZone::ParentOrientation() const
{
    return Parent ? Parent->Orientation : Orientation;
}

int TExDockZone::LimitBegin() const
{
    // The near edge along the parent's split; under an unsplit parent it is 0.
    const TDockOrientation o = ParentOrientation();
    return o == None ? 0 : EdgeOf(o);
}

int TExDockZone::LimitSize() const
{
    const TDockOrientation o = ParentOrientation();
    return o == None ? Tree->RootExtent() : ExtentOf(o);
}

int TExDockZone::EdgeOf(TDockOrientation o) const
{
    // Climbs to the first level split along o that has a shown previous sibling; that sibling's
    // Limit is where this zone starts. With none, the zone starts at the client rectangle's top
    // for a horizontal split or its left for a vertical one.
    for (const TExDockZone* z = this; z && z->Parent; z = z->Parent)
        if (z->Parent->Orientation == o)
            if (const TExDockZone* prev = z->PrevVisible())
                return prev->Limit;
    const TRect client = Tree->SiteClientRect();
    return o == H ? client.Top : client.Left;
}

int TExDockZone::ExtentOf(TDockOrientation o) const
{
    const TExDockZone* root = Tree->RootZone();
    const TRect client = Tree->SiteClientRect();
    // The root, and a control zone that is the root's only child, fill the whole client rectangle
    // in both directions.
    if (this == root || (Control && Parent == root && root && root->ChildCount() == 1))
        return o == H ? client.Height() : client.Width();
    // Otherwise the length is taken at the nearest level split along o, as far edge minus near
    // edge: a Limit of 250 after a sibling ending at 100 gives 150.
    for (const TExDockZone* z = this; z && z->Parent; z = z->Parent)
        if (z->Parent->Orientation == o)
            return z->Limit - z->LimitBegin();
    // When no level splits along o, the root's own direction uses the stored root extent and the
    // other direction uses the root's Limit.
    if (!root)
        return 0;
    return o == root->Orientation ? Tree->RootExtent() : root->Limit;
}

TRect TExDockZone::ZoneRect() const
{
    // Bounds takes left, top, width and height, so vertical splits give x and width and horizontal
    // splits give y and height.
    return Bounds(EdgeOf(V), EdgeOf(H), ExtentOf(V), ExtentOf(H));
}

int TExDockZone::ChildCount() const
{
    int n = 0;
    for (const TExDockZone* z = FirstChild; z; z = z->NextZone)
        ++n;
    return n;
}

int TExDockZone::VisibleChildCount() const
{
    int n = 0;
    for (const TExDockZone* z = FirstChild; z; z = z->NextZone)
        if (z->Shown())
            ++n;
    return n;
}

TExDockZone* TExDockZone::FirstVisibleChild() const
{
    for (TExDockZone* z = FirstChild; z; z = z->NextZone)
        if (z->Shown())
            return z;
    return nullptr;
}

TExDockZone* TExDockZone::LastVisibleChild() const
{
    TExDockZone* last = nullptr;
    for (TExDockZone* z = FirstChild; z && z->Shown(); z = z->NextZone)
        last = z;
    return last;
}

TExDockZone* TExDockZone::NextVisible() const
{
    for (TExDockZone* z = NextZone; z; z = z->NextZone)
        if (z->Shown())
            return z;
    return nullptr;
}

TExDockZone* TExDockZone::PrevVisible() const
{
    for (TExDockZone* z = PrevZone; z; z = z->PrevZone)
        if (z->Shown())
            return z;
    return nullptr;
}

int TExDockZone::NextSiblingsVisibleTotal() const
{
    int n = 0;
    // Each later sibling adds one when shown, plus its shown descendants, which count even under a
    // hidden sibling.
    for (const TExDockZone* z = NextZone; z; z = z->NextZone)
        n += (z->Shown() ? 1 : 0) + z->VisibleDescendantCount();
    return n;
}

int TExDockZone::VisibleDescendantCount() const
{
    int n = 0;
    for (const TExDockZone* z = FirstChild; z; z = z->NextZone)
        n += (z->Shown() ? 1 : 0) + z->VisibleDescendantCount();
    return n;
}

void TExDockZone::Undock()
{
    if (Control)
        ManualDock(*Control, nullptr, nullptr, TAlign::alTop);
}

int TExDockZone::InnerBound(bool isEnd)
{
    // Starts from the zone's own end (or start) and lets shown descendants split the same way pull
    // it inward. For an end this is the smallest descendant Limit; for a start it is the largest
    // Limit among those with a shown sibling after them. For example, a zone spanning 100..300
    // with children ending at 180 and 300 gives 180 both ways.
    int bound = isEnd ? Limit : LimitBegin();
    if (FirstChild)
        FirstChild->CollectInnerBound(ParentOrientation(), isEnd, bound);
    return bound;
}

void TExDockZone::CollectInnerBound(TDockOrientation o, bool isEnd, int& bound)
{
    // Walks this zone and every later sibling, descending into each one's children as well.
    for (TExDockZone* z = this; z; z = z->NextZone) {
        if (z->Shown() && z->Parent && z->Parent->Orientation == o) {
            if (isEnd)
                bound = std::min(bound, z->Limit);
            else if (z->NextVisible())
                bound = std::max(bound, z->Limit);
        }
        if (z->FirstChild)
            z->FirstChild->CollectInnerBound(o, isEnd, bound);
    }
}

void TExDockZone::ApplyControlVisible()
{
    if (!Control)
        return;
    // why: a window of its own that floats elsewhere, shown while a layout loads, is mapped before
    // the main window exists and so belongs to no window the window system knows: it would stay
    // under the main window. Its own record shows it once the layout is in.
    const QWidget* widget = Control->Widget();
    if (ControlShown && !DockedHere && LayoutLoading() && widget->isWindow() && widget->isHidden())
        return;
    Control->SetVisible(ControlShown);
}

void TExDockZone::Show(int size, bool flag)
{
    VisibilityChanging(size, true, flag);
    // A hidden parent with no shown children is shown first, at the size it saved when hidden, so
    // ancestors reopen upward before this zone takes its share.
    if (Parent && !Parent->Shown() && Parent->VisibleChildCount() == 0)
        Parent->Show(Parent->SavedSize, flag);
    SetShown(true);
    if (Parent) {
        // Passing this zone as the exception keeps its collapsed old extent from being used as the
        // edge that the next sibling's old length is measured from.
        Parent->ShareSpace(this);
        Tree->ExtendLastZones(Parent);
        Tree->RefreshSubtree(Parent);
    }
}

void TExDockZone::Hide(int size, bool flag)
{
    VisibilityChanging(size, false, flag);
    SetShown(!flag);
    // A parent left with no shown children is hidden as well, except the root, so empty branches
    // collapse upward.
    if (Parent && Parent != Tree->RootZone() && Parent->VisibleChildCount() == 0)
        Parent->Hide(Parent->LimitSize(), flag);
    // When the hidden zone was the last shown one, the previous shown sibling takes its far edge,
    // so no gap stays at the end.
    if (!NextVisible())
        if (TExDockZone* prev = PrevVisible()) {
            prev->Limit = Limit;
            Tree->ExtendLastZones(prev);
        }
    // The hidden zone keeps no length: its far edge falls back to its start.
    Limit = LimitBegin();
}

void TExDockZone::ShareSpace(TExDockZone* except)
{
    // Returns for an unsplit zone or one with no shown children, which also keeps the division
    // below from dividing by zero.
    if (Orientation == None || VisibleChildCount() == 0)
        return;
    const int size = ExtentOf(Orientation);
    // Every shown child gets an equal share: 301 across 3 children gives 100 each, and the last is
    // stretched to end at begin + 301.
    const int share = size / VisibleChildCount();
    TExDockZone* first = FirstVisibleChild();
    const int begin = first->LimitBegin();
    Tree->AdjustOrientation = Orientation;
    Tree->ScaleOrigin = 0;
    // A child whose old length was under 1 leaves its children unscaled instead of dividing by
    // zero.
    auto factorFor = [share](int oldExtent) { return oldExtent >= 1 ? static_cast<double>(share) / oldExtent : 1.0; };
    auto rescaleChildren = [this](TExDockZone* z, int order) {
        if (Tree->ScaleFactor != 1.0 && z->VisibleChildCount() > 0)
            Tree->ForEachZone(z->FirstChild, order, true, [this](TExDockZone* c) { Tree->RescaleChild(c); });
    };

    Tree->ScaleFactor = factorFor(first->Limit - begin);
    rescaleChildren(first, 1);
    int oldEdge = first == except ? begin : first->Limit;
    first->Limit = begin + share;
    // why: the last shown child takes all that is left; a remainder of size mod share would leave
    // a strip at the far end that no zone covers.
    if (!first->NextVisible())
        first->Limit = begin + size;
    first->UpdateControlBounds();

    TExDockZone* prev = first;
    for (TExDockZone* z = first->NextVisible(); z; z = z->NextVisible()) {
        // oldEdge is the previous child's far edge before this pass. So z->Limit - oldEdge is z's
        // old length, and prev->Limit - oldEdge is how far z's start moved, which is the amount
        // its children are shifted by.
        Tree->ScaleFactor = factorFor(z->Limit - oldEdge);
        Tree->ShiftAmount = prev->Limit - oldEdge;
        if (Tree->ShiftAmount != 0 && z->VisibleChildCount() > 0)
            Tree->ForEachZone(z->FirstChild, 0, false, [this](TExDockZone* c) { Tree->OffsetZone(c); });
        Tree->ScaleOrigin = prev->Limit;
        rescaleChildren(z, 0);
        if (z != except)
            oldEdge = z->Limit;
        z->Limit = prev->Limit + share;
        // why: as above, the last one takes what is left, so no gap stays at the far end.
        if (!z->NextVisible())
            z->Limit = begin + size;
        z->UpdateControlBounds();
        prev = z;
    }
}

void TExDockZone::UpdateControlBounds()
{
    // Nothing is placed while the tree is updating, nor for a hidden zone or one without a
    // control.
    if (!Control || !Shown() || Tree->Updating())
        return;
    const TDockOrientation po = Parent ? Parent->Orientation : None;
    SetDockOrientation(*Control, po);
    int width = ExtentOf(V);
    int height = ExtentOf(H);
    const int sw = Tree->GetSplitterWidth();
    // The first ancestor split like this zone's parent that has a shown sibling after it leaves a
    // splitter along the side, which is taken off the other dimension.
    for (const TExDockZone* z = Parent; z; z = z->Parent)
        if (z->Orientation == po && z->NextVisible()) {
            if (po == H)
                width -= sw;
            else if (po == V)
                height -= sw;
            break;
        }
    // A splitter also follows the last shown child when its far edge stops short of the end: the
    // root extent for a parent split like the root, or the root's Limit for a parent split the
    // other way.
    bool splitterFollows = NextVisible() != nullptr;
    if (!splitterFollows && Parent) {
        const TExDockZone* root = Tree->RootZone();
        if (Parent != root && Parent->Orientation == root->Orientation && Limit < Tree->RootExtent())
            splitterFollows = true;
        else if (Parent->Orientation != root->Orientation && Limit < root->Limit)
            splitterFollows = true;
    }
    // With a splitter width of 4, a zone 200 wide in a vertical split with a splitter after it
    // gets a control 196 wide.
    if (splitterFollows) {
        if (po == H)
            height -= sw;
        else if (po == V)
            width -= sw;
    }
    TRect r = Bounds(EdgeOf(V), EdgeOf(H), width, height);
    // The tree gets the rectangle before it is applied and may still change it.
    Tree->AdjustControlRect(Control, r);
    Control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

TRect TExDockZone::GetFrameRect()
{
    TRect r = ZoneRect();
    // A zone with any later sibling, shown or not, gives up the border width on its right and
    // bottom.
    if (NextZone) {
        r.Right -= Tree->GetBorderWidth();
        r.Bottom -= Tree->GetBorderWidth();
    }
    return r;
}
