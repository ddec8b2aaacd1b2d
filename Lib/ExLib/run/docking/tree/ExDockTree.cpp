/*
 * Keeps a site's docked controls in a tree of zones linked by Parent, FirstChild, PrevZone and
 * NextZone, each with a Control and a Limit measured along its parent's orientation. FZones owns
 * every zone: NewZone creates one through the factory or as a plain TExDockZone, and FreeZone
 * destroys one. Insertion either fills the empty root, adds a sibling when the drop orientation
 * matches, or wraps zones in a new container, making a new root and rescaling the old zones when
 * there is no drop zone. BeginUpdate and EndUpdate nest a counter, and refreshes are skipped while
 * it is raised. The constructor inserts the site's existing clients inside one update and only
 * then hooks the site's window procedure, which the destructor removes before the zones go.
 */
#include "ExLib/run/docking/tree/ExDockTree.h"

#include "ExLib/run/docking/support/ExDockStrings.h"
#include "ExLib/run/docking/support/ExDockSupportProc.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TDockOrientation H = TDockOrientation::doHorizontal;
constexpr TDockOrientation V = TDockOrientation::doVertical;
constexpr TDockOrientation None = TDockOrientation::doNoOrient;

// A top or bottom drop stacks zones down the height, so it gives horizontal, and left or right
// gives vertical. Any other align gives none, which InsertControl treats as matching the drop
// zone's parent.
TDockOrientation OrientationOfAlign(TAlign align)
{
    switch (align) {
    case TAlign::alTop:
    case TAlign::alBottom: return H;
    case TAlign::alLeft:
    case TAlign::alRight: return V;
    default: return None;
    }
}

// Rounds to the nearest integer, halves to the even neighbour.
int RoundEven(double v)
{
    // Relies on the default rounding mode of std::nearbyint: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

// Widens and heightens a site by the given amounts; a site at the right or bottom edge keeps that
// edge where it is.
void GrowSite(TWinControlCore& site, int growWidth, int growHeight)
{
    // Only growth is handled, so a negative amount in one direction is applied only while the
    // other amount is positive.
    if (growWidth <= 0 && growHeight <= 0)
        return;
    const TAlign align = AlignOf(site);
    const TAlignDisabler disabled(site.Widget()->parentWidget());
    // Example: a right-aligned site at Left 500 growing by 100 moves to Left 400, so its right
    // edge stays put.
    const int left = align == TAlign::alRight ? site.Left() - growWidth : site.Left();
    const int top = align == TAlign::alBottom ? site.Top() - growHeight : site.Top();
    site.SetBounds(left, top, site.Width() + growWidth, site.Height() + growHeight);
}

} // namespace

// Gives null for a null site, and also for a dock manager that does not implement IExDockManager.
IExDockManager* ExDockManagerOf(const TDockSite* site)
{
    return site ? dynamic_cast<IExDockManager*>(site->DockManager()) : nullptr;
}

TExDockTree::TExDockTree(TDockSite& site, TExDockZoneFactory zoneClass)
    : FSite(site), FZoneClass(std::move(zoneClass))
{
    if (SiteControl().Hint().empty())
        SiteControl().SetHint(" "); // why: hints are asked only of controls that have one
    // The grabbers' hints show whatever the site's form does with its own.
    SiteControl().SetShowHint(true);
    // The root must exist first, because InsertControl ignores controls while there is no root.
    FRootZone = NewZone();
    // The update suppresses per-zone refreshes while clients are inserted one by one. The catch
    // lowers the level again before rethrowing, so the tree is not left stuck in updating.
    BeginUpdate();
    try {
        for (int i = 0; i < FSite.DockClientCount(); ++i)
            InsertControl(FSite.DockClients(i), TAlign::alLeft, nullptr);
        FRootZone->ShareSpace(nullptr);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    // Hooked last, so WindowProcHook sees only a fully built tree.
    HookSite();
}

TExDockTree::~TExDockTree()
{
    // Unhooked first, because the installed lambda captures this and must not outlive the tree.
    UnhookSite();
    FDragBar.reset();
    FZones.clear();
}

void TExDockTree::HookSite()
{
    // The previous procedure is kept, so WindowProcHook can pass every message on to it.
    FSavedWindowProc = SiteControl().WindowProc;
    SiteControl().WindowProc = [this](TMessage& m) { WindowProcHook(m); };
    FHooked = true;
}

void TExDockTree::UnhookSite() noexcept
{
    // FHooked stops a second call, or a call without HookSite, from installing an empty saved
    // procedure.
    if (FHooked)
        SiteControl().WindowProc = FSavedWindowProc;
    FHooked = false;
}

TExDockZone* TExDockTree::NewZone()
{
    // The returned pointer stays valid until FreeZone or destruction, because the zone lives on
    // the heap behind the unique_ptr in FZones.
    std::unique_ptr<TExDockZone> zone = FZoneClass ? FZoneClass(this) : std::make_unique<TExDockZone>(this);
    FZones.push_back(std::move(zone));
    return FZones.back().get();
}

void TExDockTree::FreeZone(TExDockZone* zone)
{
    // Clears the reload and drag pointers so they do not dangle after the erase. The zone's links
    // are not touched, so callers must unlink it first. A pointer not found in FZones is ignored.
    if (zone == FReloadZone)
        FReloadZone = nullptr;
    if (zone == FDragZone)
        FDragZone = nullptr;
    const auto it = std::find_if(FZones.begin(), FZones.end(), [zone](const auto& z) { return z.get() == zone; });
    if (it != FZones.end())
        FZones.erase(it);
}

TRect TExDockTree::SiteClientRect() const
{
    TRect r = SiteControl().ClientRect();
    // Widgets that implement IAlignClientRect may shrink the rect, for example for their own
    // frames.
    if (const auto* adjust = dynamic_cast<const IAlignClientRect*>(SiteControl().Widget()))
        adjust->AdjustClientRect(r);
    return r;
}

bool TExDockTree::SiteHasDockClients() const
{
    return FSite.DockClientCount() > 0;
}

void TExDockTree::InvalidateSite()
{
    SiteControl().Invalidate();
}

// ---- updating

void TExDockTree::BeginUpdate()
{
    ++FUpdateLevel;
}

void TExDockTree::EndUpdate()
{
    // The level never goes below zero, so an unmatched EndUpdate still triggers RefreshAll.
    if (FUpdateLevel > 0)
        --FUpdateLevel;
    if (FUpdateLevel == 0)
        RefreshAll();
}

void TExDockTree::DecSuspendCount()
{
    // Saturates at zero, like EndUpdate.
    if (FSuspendCount > 0)
        --FSuspendCount;
}

void TExDockTree::RefreshZone(TExDockZone* zone)
{
    if (!Updating())
        zone->UpdateControlBounds();
}

void TExDockTree::RefreshAll()
{
    if (Updating() || !SiteHasDockClients())
        return;
    // Passing null walks from the root, and creates the root if it is missing.
    ForEachZone(nullptr, 0, false, [this](TExDockZone* z) { RefreshZone(z); });
}

void TExDockTree::RefreshSubtree(TExDockZone* zone)
{
    if (Updating() || !SiteHasDockClients() || !zone)
        return;
    ForEachInSubtree(zone, [this](TExDockZone* z) { RefreshZone(z); });
}

// Visits the zone, every sibling after it and all their descendants. Order 0 is pre-order, order 1
// visits a zone between its two halves, and any other order visits last. For example, with a root
// holding children A and B, order 0 without childrenFirst gives root, A, B, B's children, then A's
// children.
void TExDockTree::ForEachZone(TExDockZone* zone, int order, bool childrenFirst,
                              const std::function<void(TExDockZone*)>& visit)
{
    if (!zone) {
        if (!FRootZone)
            FRootZone = NewZone();
        zone = FRootZone;
    }
    // The links are read before any visit, so a visit that relinks this zone does not change where
    // the walk goes next.
    TExDockZone* next = zone->NextZone;
    TExDockZone* child = zone->FirstChild;
    auto siblings = [&] {
        if (next)
            ForEachZone(next, order, childrenFirst, visit);
    };
    auto children = [&] {
        if (child)
            ForEachZone(child, order, childrenFirst, visit);
    };
    switch (order) {
    case 0:
        visit(zone);
        childrenFirst ? (children(), siblings()) : (siblings(), children());
        break;
    case 1:
        childrenFirst ? children() : siblings();
        visit(zone);
        childrenFirst ? siblings() : children();
        break;
    default:
        siblings();
        children();
        visit(zone);
        break;
    }
}

// Unlike ForEachZone, this covers only the zone and its descendants, never the zone's own later
// siblings.
void TExDockTree::ForEachInSubtree(TExDockZone* zone, const std::function<void(TExDockZone*)>& visit)
{
    if (!zone)
        return;
    visit(zone);
    for (TExDockZone* c = zone->FirstChild; c; c = c->NextZone)
        ForEachInSubtree(c, visit);
}

// ---- finding zones

TExDockZone* TExDockTree::FindZone(const TWinControlCore* control, bool includeHidden) const
{
    int depth = 0;
    return FindZoneDepth(control, depth, includeHidden);
}

// Searches level by level within each chain: it first checks all siblings in a row, then descends
// into each sibling's children in turn. Depth is 0 at the root's level and is written only on a
// match. A null control never matches, and hidden zones match only with includeHidden.
TExDockZone* TExDockTree::FindZoneDepth(const TWinControlCore* control, int& depth, bool includeHidden) const
{
    if (!control)
        return nullptr;
    std::function<TExDockZone*(TExDockZone*, int)> search = [&](TExDockZone* z, int level) -> TExDockZone* {
        for (TExDockZone* s = z; s; s = s->NextZone)
            if (s->Control == control && (includeHidden || s->Shown())) {
                depth = level;
                return s;
            }
        for (TExDockZone* s = z; s; s = s->NextZone)
            if (TExDockZone* found = search(s->FirstChild, level + 1))
                return found;
        return nullptr;
    };
    return search(FRootZone, 0);
}

void TExDockTree::GetControlBounds(TWinControlCore* control, TRect& rect)
{
    TExDockZone* zone = FindZone(control, false);
    // A control with no shown zone gets an empty rect.
    rect = zone ? zone->ZoneRect() : TRect{};
}

void TExDockTree::SetReplacingControl(TWinControlCore* control)
{
    // From now on InsertControl puts controls into this zone instead of inserting. The value
    // becomes null when the control has no shown zone.
    FReloadZone = FindZone(control, false);
}

// ---- insertion

void TExDockTree::InsertControl(TWinControlCore* control, TAlign insertAt, TWinControlCore* dropControl)
{
    // The reused zone keeps its place and limits, and only its control and that control's bounds
    // change.
    if (FReloadZone) {
        FReloadZone->Control = control;
        FReloadZone->UpdateControlBounds();
        return;
    }
    if (!FRootZone)
        return;
    // The first control fills the client area, minus border and grabber. With AutoSize and an
    // empty area, the site first grows to the control's undock size. For example, a client width
    // of -5 with an undock width of 200 grows the site by 205.
    if (!FRootZone->FirstChild) {
        TRect r = SiteClientRect();
        if (FSite.AutoSize()) {
            const int growWidth = r.Width() <= 0 ? UndockWidth(*control) - r.Width() : 0;
            const int growHeight = r.Height() <= 0 ? UndockHeight(*control) - r.Height() : 0;
            r.Right += growWidth;
            r.Bottom += growHeight;
            GrowSite(SiteControl(), growWidth, growHeight);
        }
        AdjustControlRect(control, r);
        control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        TExDockZone* zone = NewZone();
        zone->Control = control;
        zone->Parent = FRootZone;
        FRootZone->FirstChild = zone;
        InvalidateSite();
        return;
    }
    // None and client drops are treated as right drops.
    if (insertAt == TAlign::alNone || insertAt == TAlign::alClient)
        insertAt = TAlign::alRight;
    // A control already in the tree, hidden or not, is unlinked first so that it never sits in two
    // zones.
    if (TExDockZone* existing = FindZone(control, true))
        UnlinkZone(existing);
    TExDockZone* dropZone = FindZone(dropControl, false);
    const TDockOrientation newOrientation = OrientationOfAlign(insertAt);
    // Going from one child to two, the root takes the new orientation. For example, if the only
    // zone is (0,0,300,200) and the drop is at the bottom (H), the root's Limit becomes 300, the
    // extent becomes 200 and the child's Limit becomes 200.
    if (FRootZone->ChildCount() == 1 && FRootZone->FirstChild) {
        const TRect only = FRootZone->FirstChild->ZoneRect();
        FRootZone->Orientation = newOrientation;
        FRootZone->Limit = newOrientation == H ? only.Width() : only.Height();
        FRootExtent = newOrientation == H ? only.Height() : only.Width();
        // The only zone reaches to the far edge along the new axis until it shares it.
        FRootZone->FirstChild->Limit = newOrientation == H ? only.Bottom : only.Right;
    }
    TExDockZone* zone = NewZone();
    zone->Control = control;
    // The drop zone's parent decides the orientation, or the root does when there is no drop zone.
    TDockOrientation dropOrientation = dropZone && dropZone->Parent ? dropZone->Parent->Orientation
                                                                    : FRootZone->Orientation;
    if (dropOrientation == None)
        dropOrientation = newOrientation;
    const bool after = insertAt == TAlign::alBottom || insertAt == TAlign::alRight;
    // A matching orientation extends the existing chain. Otherwise a container with the new
    // orientation is made.
    if (dropOrientation == newOrientation)
        InsertAsSibling(zone, dropZone, true, after);
    else
        InsertAsNewParent(zone, dropZone, true, after, newOrientation);
    InvalidateSite();
}

void TExDockTree::InsertAsSibling(TExDockZone* zone, TExDockZone* sibling, bool update, bool after)
{
    // Dropping a control onto its own zone is treated as having no drop target.
    if (sibling && zone->Control && sibling->Control == zone->Control)
        sibling = nullptr;
    // With no target, the zone goes before the root's first child, or after its last child when
    // after is set. In an empty root it becomes the first child.
    if (!sibling) {
        sibling = FRootZone->FirstChild;
        if (after && sibling)
            while (sibling->NextZone)
                sibling = sibling->NextZone;
    }
    TExDockZone* parent = sibling ? sibling->Parent : FRootZone;
    zone->Parent = parent;
    if (!sibling) {
        parent->FirstChild = zone;
    } else if (after) {
        zone->PrevZone = sibling;
        zone->NextZone = sibling->NextZone;
        if (sibling->NextZone)
            sibling->NextZone->PrevZone = zone;
        sibling->NextZone = zone;
    } else {
        zone->NextZone = sibling;
        zone->PrevZone = sibling->PrevZone;
        if (sibling->PrevZone)
            sibling->PrevZone->NextZone = zone;
        else
            parent->FirstChild = zone;
        sibling->PrevZone = zone;
    }
    if (update) {
        parent->ShareSpace(nullptr);
        if (!Updating() && SiteHasDockClients())
            RefreshSubtree(parent);
    }
}

void TExDockTree::InsertAsNewParent(TExDockZone* zone, TExDockZone* sibling, bool update, bool after,
                                    TDockOrientation orientation)
{
    TExDockZone* container = NewZone();
    container->Orientation = orientation;
    // The container takes the sibling's place in its chain, with the same Limit, and holds the
    // sibling and the new zone in drop order.
    if (sibling) {
        container->Limit = sibling->Limit;
        container->Parent = sibling->Parent;
        container->PrevZone = sibling->PrevZone;
        container->NextZone = sibling->NextZone;
        if (sibling->PrevZone)
            sibling->PrevZone->NextZone = container;
        else if (sibling->Parent)
            sibling->Parent->FirstChild = container;
        if (sibling->NextZone)
            sibling->NextZone->PrevZone = container;
        TExDockZone* first = after ? sibling : zone;
        TExDockZone* second = after ? zone : sibling;
        first->Parent = container;
        second->Parent = container;
        first->PrevZone = nullptr;
        first->NextZone = second;
        second->PrevZone = first;
        second->NextZone = nullptr;
        container->FirstChild = first;
        // When the new zone comes second, the sibling's Limit is set to its grandparent's Limit.
        if (after && container->Parent)
            sibling->Limit = container->Parent->Limit;
    } else {
        // Without a sibling, the container becomes the new root. Its Limit and FRootExtent swap,
        // because the main axis turns.
        TExDockZone* oldRoot = FRootZone;
        container->Limit = FRootExtent;
        FRootExtent = oldRoot->Limit;
        FRootZone = container;
        AdjustOrientation = orientation;
        // RescaleChild halves the Limit of every shown zone whose parent runs along the new axis.
        // This includes the old root, which now sits in the container.
        ScaleFactor = 0.5;
        TExDockZone* first = after ? oldRoot : zone;
        TExDockZone* second = after ? zone : oldRoot;
        first->Parent = container;
        second->Parent = container;
        first->PrevZone = nullptr;
        first->NextZone = second;
        second->PrevZone = first;
        second->NextZone = nullptr;
        container->FirstChild = first;
        if (after) {
            // The old root stays shown only while it still has a visible child.
            oldRoot->SetShown(oldRoot->VisibleChildCount() > 0);
            ScaleOrigin = 0;
            ForEachInSubtree(oldRoot, [this](TExDockZone* z) { RescaleZone(z); });
        } else {
            // Example with an extent of 400: the new zone ends at 200. An old zone ending at 300
            // is halved to 150 and then shifted by 200 to 350.
            zone->Limit = FRootExtent / 2;
            ScaleOrigin = 0;
            ForEachInSubtree(oldRoot, [this](TExDockZone* z) { RescaleZone(z); });
            ShiftAmount = FRootExtent / 2;
            ForEachInSubtree(oldRoot, [this](TExDockZone* z) { OffsetZone(z); });
        }
        ForEachZone(nullptr, 0, false, [this](TExDockZone* z) { RefreshZone(z); });
    }
    if (update) {
        container->ShareSpace(nullptr);
        // Refreshed a second time, because ShareSpace may have moved limits after the refresh
        // above.
        ForEachZone(nullptr, 0, false, [this](TExDockZone* z) { RefreshZone(z); });
    }
}

void TExDockTree::RescaleZone(TExDockZone* zone)
{
    RescaleChild(zone);
}

void TExDockTree::RescaleChild(TExDockZone* zone)
{
    // With ScaleOrigin 0 and ScaleFactor 0.5, a Limit of 301 gives 150.5, which rounds to 150.
    if (zone->Shown() && zone->Parent && zone->Parent->Orientation == AdjustOrientation)
        zone->Limit = RoundEven(zone->Limit * ScaleFactor + (1.0 - ScaleFactor) * ScaleOrigin);
}

void TExDockTree::RescaleSibling(TExDockZone* zone)
{
    RescaleChild(zone);
}

void TExDockTree::OffsetZone(TExDockZone* zone)
{
    // Only zones lying along AdjustOrientation move. A shifted zone keeps at least FMinZoneSize
    // beyond its LimitBegin.
    if (!zone->Parent || zone->Parent->Orientation != AdjustOrientation)
        return;
    zone->Limit += ShiftAmount;
    if (zone->LimitSize() < FMinZoneSize)
        zone->Limit = zone->LimitBegin() + FMinZoneSize;
}

// ---- fitting

void TExDockTree::ResetBounds(bool force)
{
    const TComponentState state = SiteControl().ComponentState();
    // Skipped while the site loads or reads, and when there is nothing docked.
    if (state.Contains(csLoading) || state.Contains(csReading) || !FRootZone || !SiteHasDockClients())
        return;
    const TRect r = SiteClientRect();
    // Unless forced, an unchanged client rect does no work.
    if (!force && r == FLastClientRect)
        return;
    FLastClientRect = r;
    // Along H, the root's Limit is the width and the extent is the height. A zero height keeps the
    // old extent. A root with no orientation only has its last zones extended.
    if (FRootZone->Orientation == H) {
        FRootZone->Limit = r.Width();
        if (r.Height() > 0)
            FRootExtent = r.Height();
    } else if (FRootZone->Orientation == V) {
        FRootZone->Limit = r.Height();
        if (r.Width() > 0)
            FRootExtent = r.Width();
    }
    ExtendLastZones(nullptr);
    if (!Updating())
        ForEachZone(nullptr, 0, false, [this](TExDockZone* z) { RefreshZone(z); });
}

void TExDockTree::ExtendLastZones(TExDockZone* zone)
{
    if (LayoutLoading() || !FRootZone)
        return;
    // A given zone's later siblings and all descendants are walked, not just the zone itself.
    TExDockZone* start = zone ? zone : FRootZone->FirstChild;
    if (!start)
        return;
    ForEachZone(start, 0, false, [this](TExDockZone* z) {
        if (!z->Parent || z->NextVisible())
            return;
        // A zone with no visible next sibling reaches the far edge. For the root's children that
        // edge is FRootExtent, and deeper down it is the grandparent's Limit.
        z->Limit = z->Parent == FRootZone ? FRootExtent : (z->Parent->Parent ? z->Parent->Parent->Limit : z->Limit);
    });
    InvalidateSite();
}

// ---- sizes

void TExDockTree::SetGrabbersSize(int value)
{
    if (value == FGrabbersSize)
        return;
    FGrabbersSize = value;
    RefreshAll();
    InvalidateSite();
}

void TExDockTree::SetSplitterWidth(int value)
{
    if (value == FSplitterWidth)
        return;
    FSplitterWidth = value;
    if (!Updating())
        RefreshAll();
}

void TExDockTree::SetBorderWidth(int value)
{
    if (value == FBorderWidth)
        return;
    FBorderWidth = value;
    if (!Updating())
        RefreshAll();
}

int TExDockTree::SiteSizeAlongOrientation()
{
    // Orientation code 1 maps to the site's height and 2 to its width. Any other code throws.
    switch (DockOrientationOf(&SiteControl())) {
    case 1: return SiteControl().Height();
    case 2: return SiteControl().Width();
    default: throw Exception(ExDockRes::CannotGetOrientationData);
    }
}

void TExDockTree::SetSiteSizeAlongOrientation(int value)
{
    TWinControlCore& site = SiteControl();
    const int orientation = DockOrientationOf(&site);
    if (orientation == 0)
        throw Exception(ExDockRes::CannotSetOrientationData);
    const TAlignDisabler disabled(site.Widget()->parentWidget());
    const TAlign align = AlignOf(site);
    if (orientation == 1) {
        // A bottom-aligned site keeps its bottom edge. For example, Top 400 with Height 100 set to
        // 150 moves to Top 350.
        const int top = align == TAlign::alBottom ? site.Top() + site.Height() - value : site.Top();
        site.SetBounds(site.Left(), top, site.Width(), value);
    } else {
        const int left = align == TAlign::alRight ? site.Left() + site.Width() - value : site.Left();
        site.SetBounds(left, site.Top(), value, site.Height());
    }
}

void TExDockTree::AdjustControlRect(TWinControlCore* control, TRect& r)
{
    (void)control;
    // Example: (0,0,200,100) with border 2 and a 12-pixel grabber at the top gives (2,14,198,98).
    InflateRect(r, -FBorderWidth, -FBorderWidth);
    switch (GrabberPosition()) {
    case gpTop: r.Top += FGrabbersSize; break;
    case gpBottom: r.Bottom -= FGrabbersSize; break;
    case gpLeft: r.Left += FGrabbersSize; break;
    case gpRight: r.Right -= FGrabbersSize; break;
    default: break;
    }
}

int TExDockTree::GrabberPosition() const
{
    const TAlign align = AlignOf(SiteControl());
    // Sites aligned to the top or bottom put grabbers at the left. All others put them at the top.
    return align == TAlign::alTop || align == TAlign::alBottom ? gpLeft : gpTop;
}

bool TExDockTree::DockEdgeHook(const TRect& r, TPoint p, TAlign& align)
{
    (void)r, (void)p, (void)align;
    // Reports no edge drop and leaves align unchanged.
    return false;
}

void TExDockTree::InfluenceRect(TRect& r)
{
    r = ScreenBounds(SiteControl());
    InflateRect(r, 10, 10);
}

int TExDockTree::OuterLimit(TDockOrientation o, bool isBegin)
{
    if (!FRootZone)
        return 0;
    // With one child, the limits are 0 and the site's full height (H) or width. Otherwise the
    // start value comes from the visible children along the root's axis, with 0 across it, and
    // CollectInnerBound refines it.
    if (FRootZone->ChildCount() == 1) {
        if (isBegin)
            return 0;
        return o == H ? SiteControl().Height() : SiteControl().Width();
    }
    int result = 0;
    if (o == FRootZone->Orientation) {
        if (isBegin) {
            if (TExDockZone* last = FRootZone->LastVisibleChild())
                result = last->LimitBegin();
        } else if (TExDockZone* first = FRootZone->FirstVisibleChild()) {
            result = first->Limit;
        }
    }
    if (FRootZone->FirstChild)
        FRootZone->FirstChild->CollectInnerBound(o, isBegin, result);
    return result;
}

void TExDockTree::ControlZoneRect(TWinControlCore* control, TRect& r)
{
    if (!control)
        throw Exception(ExDockRes::ControlCannotBeNil);
    TRect adjusted = control->BoundsRect();
    AdjustControlRect(control, adjusted);
    const int left = control->Left();
    const int top = control->Top();
    const int right = left + control->Width();
    const int bottom = top + control->Height();
    // Each edge moves out by as much as AdjustControlRect moved it in, that is 2*edge-adjusted,
    // and left is one pixel further, clamped at 0. Example: left 10 and border 2 give 7; top 10
    // with border 2 and a 12-pixel top grabber gives -4.
    r = Rect(std::max(0, 2 * left - adjusted.Left - 1), 2 * top - adjusted.Top, 2 * right - adjusted.Right,
             2 * bottom - adjusted.Bottom);
}

void TExDockTree::ControlZoneScreenRect(TWinControlCore* control, TRect& r)
{
    ControlZoneRect(control, r);
    const TPoint origin = SiteControl().ClientToScreen({0, 0});
    OffsetRect(r, origin.X, origin.Y);
}

void TExDockTree::PositionDockRect(TWinControlCore* client, TWinControlCore* dropControl, TAlign dropAlign,
                                   TRect& dockRect)
{
    (void)client;
    TRect r;
    // Over a docked control with an orientation, and with more than one visible client, the
    // preview is that control's half on the drop side.
    if (dropControl && DockOrientation(*dropControl) != None && FSite.VisibleDockClientCount() > 1) {
        r = dropControl->BoundsRect();
        const int w = r.Width() / 2;
        const int h = r.Height() / 2;
        switch (dropAlign) {
        case TAlign::alLeft: r.Right = r.Left + w; break;
        case TAlign::alRight: r.Left += w; r.Right = r.Left + w; break;
        case TAlign::alTop: r.Bottom = r.Top + h; break;
        case TAlign::alBottom: r.Top += h; r.Bottom = r.Top + h; break;
        default: break;
        }
    } else {
        // Otherwise the preview is half of the site's client area, or all of it when no client is
        // visible. The result is in screen coordinates.
        r = Rect(0, 0, SiteControl().ClientWidth(), SiteControl().ClientHeight());
        if (FSite.VisibleDockClientCount() > 0) {
            switch (dropAlign) {
            case TAlign::alTop: r.Bottom = r.Bottom / 2; break;
            case TAlign::alBottom: r.Top = r.Bottom / 2; break;
            case TAlign::alLeft: r.Right = r.Right / 2; break;
            case TAlign::alRight: r.Left = r.Right / 2; break;
            default: break;
            }
        }
    }
    const TPoint origin = SiteControl().ClientToScreen({0, 0});
    OffsetRect(r, origin.X, origin.Y);
    dockRect = r;
}
