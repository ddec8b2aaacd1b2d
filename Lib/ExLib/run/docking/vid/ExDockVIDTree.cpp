/*
 * Lays out the caption-bar style's dock sites as a tree of zones whose limits are pixel edges
 * along their parent's axis. A zone being shown takes room from its visible neighbours in
 * proportion to where it sits, and a zone being hidden hands back exactly what it held.
 * PositionDockRect and InfluenceRectAt turn a drag position into a drop rectangle and may set
 * DropZone. InsertControl then docks using DropZone and DropSize, turning centre drops into tab
 * hosts and merging a conjoin host's saved layout, and clears both afterwards. Rescaling passes
 * share ScaleFactor, ScaleOrigin and AdjustOrientation with RescaleChild and RescaleZone, and
 * always put ScaleFactor back to 1.0 when done.
 */
#include "ExLib/run/docking/vid/ExDockVIDTree.h"

#include "ExLib/run/controls/ExThemes.h"
#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockServer.h"
#include "ExLib/run/docking/support/ExDockSupportProc.h"
#include "ExLib/run/docking/tree/ExDockStreamValues.h"
#include "ExLib/run/docking/vid/ExDockVIDStyle.h"

#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"
#include "Platform/files/Streams.h"
#include "Platform/graphics/Edges.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <cmath>

namespace {

// Short names for the three orientations; H and V are also the only orientation bytes
// ReadMergedZones and MergeConjoinHost accept.
constexpr TDockOrientation H = TDockOrientation::doHorizontal;
constexpr TDockOrientation V = TDockOrientation::doVertical;
constexpr TDockOrientation None = TDockOrientation::doNoOrient;

// A zone level of -1 in the stream ends the merged zones. ReadMergedZones also stops on any level
// of zero or below, or on a short read.
constexpr std::int32_t MergeEndMarker = -1;

// True when four bytes could be read.
bool TryReadInt32(TStream& stream, std::int32_t& value)
{
    // A short read gives false, and callers then treat the stream as ended or unusable.
    return stream.Read(&value, sizeof value) == sizeof value;
}

int Nearest(double v)
{
    // Uses the current rounding mode, by default round-half-to-even, so 2.5 gives 2 and 37.5 gives
    // 38.
    return static_cast<int>(std::nearbyint(v));
}

TDockOrientation OrientationOfSide(TAlign side)
{
    // Top and bottom sides stack zones in an H parent; every other side, alClient and alNone
    // included, maps to V.
    return side == TAlign::alTop || side == TAlign::alBottom ? H : V;
}

// The span of a container along its own axis.
void AxisSpan(const TExDockZone* parent, int& begin, int& end)
{
    // For a parent whose edge on its own axis is 100 and whose extent there is 300, the span is
    // 100..400.
    begin = parent->EdgeOf(parent->Orientation);
    end = begin + parent->ExtentOf(parent->Orientation);
}

} // namespace

// The default zone factory: each zone made for a tree is a TExDockVIDZone. The constructor falls
// back to it when no factory is passed.
TExDockZoneFactory VIDZoneClass()
{
    return [](TExDockTree* tree) { return std::make_unique<TExDockVIDZone>(tree); };
}

bool DropsIntoOwnHost(TExDockDragDockObject& source)
{
    // Only a centre drop that names a drop control can be a drop into the form's own host.
    if (!source.Control || source.DropAlign != TAlign::alClient || !source.DropControl)
        return false;
    TWinControlCore* site = HostSiteControl(source.Control);
    // True when the host site holding the dragged control is a child of the drop control. Both
    // panels' DropOnSite then do nothing.
    return site && site->Parent() == source.DropControl;
}

namespace {

// While a caption-bar drag moves over a panel, the tree may turn the frame into a side strip.
void HookDockEdge(IDockManager* manager, TExDockDragDockObject& source, const TRect& frame, TPoint mousePos,
                  TDragState state, bool accept)
{
    // Only accepted moves of a caption-bar drag object reach the tree's edge hook; drops, enters
    // and leaves do not.
    if (accept && state == TDragState::dsDragMove && dynamic_cast<TExDockVIDDragDockObject*>(&source))
        if (auto* tree = dynamic_cast<TExDockVIDTree*>(manager)) {
            // A copy of the drop side, so whatever the hook does to it never reaches the drag
            // object.
            TAlign align = source.DropAlign;
            tree->DockEdgeHook(frame, mousePos, align);
        }
}

// A form dropped into a panel becomes its active form and takes the focus.
void ActivateDropped(IDockManager* manager, TWinControlCore* control)
{
    if (auto* tree = dynamic_cast<TExDockVIDTree*>(manager))
        tree->SetActiveControl(control);
    // Focus is only given to a form that is visible and can take it.
    if (control && ControlVisible(*control) && control->CanFocus())
        control->SetFocus();
}

} // namespace

// ---- zones

int TExDockVIDZone::InnerBound(bool isEnd)
{
    // The end of the zone is its limit; its start is where the zone before it ends.
    return isEnd ? Limit : LimitBegin();
}

void TExDockVIDTree::RescaleRange(TExDockZone* first, TExDockZone* stop, int origin, double factor)
{
    // A null range or a factor of 1.0 leaves every limit as it is.
    if (!first || factor == 1.0)
        return;
    // All zones in the range are siblings, so they are scaled along their common parent's axis; a
    // zone without a parent gets no orientation.
    const TDockOrientation o = first->Parent ? first->Parent->Orientation : None;
    ScaleFactor = factor;
    ScaleOrigin = origin;
    // Walks siblings from first up to, but not including, stop; a null stop runs to the last
    // sibling. Each subtree is scaled by RescaleChild, which reads the three shared scale fields
    // set here.
    for (TExDockZone* z = first; z && z != stop; z = z->NextZone) {
        AdjustOrientation = o;
        ForEachInSubtree(z, [this](TExDockZone* c) { RescaleChild(c); });
    }
    // Only the factor is reset; ScaleOrigin and AdjustOrientation keep the values of this pass.
    ScaleFactor = 1.0;
}

void TExDockVIDZone::Show(int size, bool flag)
{
    TExDockZone* parent = Parent;
    auto* tree = static_cast<TExDockVIDTree*>(Tree);
    // A parent hidden with no visible children is shown first, with its saved size, so the room
    // this zone takes is carved from a visible span. This recurses up to just below the root.
    if (parent && parent != tree->RootZone() && !parent->Shown() && parent->VisibleChildCount() == 0)
        parent->Show(parent->SavedSize, flag);
    // With no parent, as the root's only child, or under a parent with no orientation, there is
    // nothing to share, so the zone is only marked shown.
    if (!parent || (parent == tree->RootZone() && parent->ChildCount() == 1) || parent->Orientation == None) {
        SetShown(true);
        return;
    }
    int begin = 0;
    int end = 0;
    AxisSpan(parent, begin, end);
    const int extent = end - begin;
    TExDockZone* prev = PrevVisible();
    TExDockZone* next = NextVisible();
    int others = 0;
    for (TExDockZone* z = parent->FirstChild; z; z = z->NextZone)
        if (z != this && z->Shown())
            ++others;
    // Alone in its parent, or in an empty span, the zone takes the whole span up to end.
    if (others == 0 || extent <= 0) {
        SetShown(true);
        Limit = end;
        return;
    }
    const int m = tree->GetMinZoneSize();
    // The size is cut so every other shown zone keeps the minimum. With extent 400, two others and
    // a minimum of 20 the ceiling is 360, so a request of 380 becomes 180.
    if (size >= extent - others * m)
        size = (extent - others * m) / 2;
    // A size under the minimum, including a DropSize of 0, becomes half the span: with extent 400
    // that gives 200.
    if (size < m)
        size = extent / 2;
    // The zone starts where the zones before it end; those after it reach from there to the end.
    // (A limit left from an older size of the site counts as the nearest edge.)
    if (prev)
        prev->Limit = std::clamp(prev->Limit, begin, end);
    // The zones before this one end here; what lies after it, up to end, belongs to the zones
    // after it.
    const int beforeEnd = prev ? prev->Limit : begin;
    int takeBefore = 0;
    // The last visible zone takes everything from those before it, a first zone everything from
    // those after it. Between them the cost is split by the before part's share: with extent 400,
    // the before part ending at 300 and size 100, 75 comes from before and 25 from after.
    if (!next)
        takeBefore = size;
    else if (prev)
        takeBefore = Nearest(static_cast<double>(size) * (beforeEnd - begin) / extent);
    const int takeAfter = size - takeBefore;
    // In that example the zones before are scaled about begin by (300 - 75) / 300 = 0.75, so they
    // now end at 225.
    if (prev && takeBefore > 0 && beforeEnd > begin)
        tree->RescaleRange(parent->FirstChild, this, begin,
                           static_cast<double>(beforeEnd - begin - takeBefore) / (beforeEnd - begin));
    // The zones after, hidden ones included from NextZone on, are scaled about end by (100 - 25) /
    // 100. They then fill 325..400, leaving 225..325 to this zone.
    if (next && takeAfter > 0 && end > beforeEnd)
        tree->RescaleRange(NextZone, nullptr, end, static_cast<double>(end - beforeEnd - takeAfter) / (end - beforeEnd));
    // The previous zone never drops under the minimum size, even if the scaling squeezed it.
    if (prev && prev->Limit - prev->LimitBegin() < m)
        prev->Limit = prev->LimitBegin() + m;
    const int start = prev ? prev->Limit : begin;
    SetShown(true);
    // The last visible zone reaches exactly to end, so no rounding gap is left.
    Limit = next ? start + size : end;
    tree->ExtendLastZones(parent);
    tree->RefreshSubtree(parent);
}

void TExDockVIDZone::Hide(int size, bool flag)
{
    TExDockZone* parent = Parent;
    auto* tree = static_cast<TExDockVIDTree*>(Tree);
    // When this is the parent's only visible child, the parent is hidden first, with all it holds,
    // and this recurses upward to just below the root.
    if (parent && parent != tree->RootZone() && Shown() && parent->VisibleChildCount() == 1)
        parent->Hide(parent->LimitSize(), flag);
    // Here the zone is only marked; with flag false it is marked shown rather than hidden.
    if (!parent || (parent == tree->RootZone() && parent->ChildCount() == 1) || parent->Orientation == None) {
        SetShown(!flag);
        return;
    }
    int begin = 0;
    int end = 0;
    AxisSpan(parent, begin, end);
    const int extent = end - begin;
    TExDockZone* prev = PrevVisible();
    TExDockZone* next = NextVisible();
    const int zoneBegin = LimitBegin();
    // A zone already hidden spans nothing, so it frees nothing.
    const int zoneEnd = Shown() ? Limit : zoneBegin;
    const int m = tree->GetMinZoneSize();
    // why: the neighbours get what the zone really held, not the size asked for: handing out less
    // would leave a gap where the zone was, handing out more would crush them.
    (void)size;
    const int freed = std::max(0, zoneEnd - zoneBegin);
    // Without flag the zone stays marked shown while still giving its room away and ending at zero
    // width.
    if (flag)
        SetShown(false);
    int giveBefore = 0;
    // The room goes back the way Show took it. A zone at 200..300 in 0..400 frees 100, giving 100
    // * 200 / 400 = 50 to the zones before it and 50 to those after it.
    if (!next)
        giveBefore = freed;
    else if (prev)
        giveBefore = Nearest(static_cast<double>(freed) * (zoneBegin - begin) / std::max(1, extent));
    // The zones before are stretched about begin by (200 + 50) / 200 = 1.25, so they end at 250.
    if (prev && giveBefore > 0 && zoneBegin > begin)
        tree->RescaleRange(parent->FirstChild, this, begin,
                           static_cast<double>(zoneBegin - begin + giveBefore) / (zoneBegin - begin));
    // The zones after are stretched about end by (400 - 200 - 50) / (400 - 300) = 1.5, so they
    // fill 250..400.
    if (next && end > zoneEnd)
        tree->RescaleRange(NextZone, nullptr, end,
                           static_cast<double>(end - zoneBegin - giveBefore) / (end - zoneEnd));
    if (prev && prev->Limit - prev->LimitBegin() < m)
        prev->Limit = prev->LimitBegin() + m;
    // The hidden zone ends where it begins, with zero width, ready to be shown again with Show.
    Limit = LimitBegin();
    tree->ExtendLastZones(parent);
}

// ---- the tree

TExDockVIDTree::TExDockVIDTree(TDockSite& site, TExDockZoneFactory zoneClass)
    : TExDockAdvTree(site, zoneClass ? std::move(zoneClass) : VIDZoneClass())
{
    // A grabber size already set is kept; 18 is also the largest band for which DrawCloseButton
    // uses the small themed close element.
    if (GetGrabbersSize() <= 0)
        SetGrabbersSize(18);
    ButtonHeight = 11;
    ButtonWidth = 13;
    RightOffset = 4;
    VerticalOffset = 4;
    ButtonSplitter = 2;
    SetBorderWidth(0);
    SetMinZoneSize(20);
}

TExDockVIDTree::~TExDockVIDTree() = default;

TExDockVIDConjoinServerOption* TExDockVIDTree::ConjoinOption() const
{
    // The style is the dock server's for a dock panel, or the host's dock client's for a conjoin
    // panel. With neither, the result is null and painting falls back to its defaults.
    TExDockBasicStyle* style = nullptr;
    if (auto* panel = dynamic_cast<TExDockPanel*>(&DockSite())) {
        if (TExDockServer* server = panel->DockServer())
            style = server->DockStyle();
    } else if (auto* conjoin = dynamic_cast<TExDockConjoinPanel*>(&DockSite())) {
        if (conjoin->Host() && conjoin->Host()->DockClient())
            style = conjoin->Host()->DockClient()->DockStyle();
    }
    return style ? dynamic_cast<TExDockVIDConjoinServerOption*>(style->ConjoinServerOption()) : nullptr;
}

bool TExDockVIDTree::SiteFillsParent() const
{
    return AlignOf(SiteControl()) == TAlign::alClient;
}

int TExDockVIDTree::GrabberPosition() const
{
    // Grabbers are always drawn on top of their forms.
    return gpTop;
}

void TExDockVIDTree::TopGrabberHitTest(TPoint p, int& code, TExDockZone* zone)
{
    const TRect r = zone->ZoneRect();
    // A point outside the zone's grabber band, with its edges counted as inside, leaves code
    // untouched for the caller.
    if (p.Y < r.Top || p.Y > r.Top + GetGrabbersSize() || p.X < r.Left || p.X > r.Right)
        return;
    // Expects the zone to hold a control; the close button is placed from that control's right
    // edge and top.
    const TWinControlCore* c = zone->Control;
    const int right = c->Left() + c->Width();
    const int top = c->Top() + VerticalOffset - GetGrabbersSize();
    // The same offsets DrawGrabber passes to DrawCloseButton: RightOffset in from the right,
    // VerticalOffset down the band, and ButtonWidth by ButtonHeight in size.
    const TRect close = Rect(right - ButtonWidth - RightOffset, top, right - RightOffset, top + ButtonHeight);
    code = close.Contains(p) ? HTCLOSE_ZONE : HTCAPTION_ZONE;
}

void TExDockVIDTree::AdjustControlRect(TWinControlCore* control, TRect& r)
{
    // A site that fills its parent and holds at most one zone gets no grabber room, so r is left
    // as it is. A VID panel whose style has AlwaysShowGrabber is the only exception.
    if (SiteFillsParent() && RootZone() && RootZone()->ChildCount() <= 1) {
        auto* panel = dynamic_cast<TExDockVIDPanel*>(&DockSite());
        auto* style = panel && panel->DockServer() ? dynamic_cast<TExDockVIDStyle*>(panel->DockServer()->DockStyle())
                                                   : nullptr;
        if (!style || !style->AlwaysShowGrabber())
            return;
    }
    TExDockAdvTree::AdjustControlRect(control, r);
}

void TExDockVIDTree::CaptionTextRect(TRect& r)
{
    // The caption stops short of the close button and its right offset, and sits one pixel down
    // and two up from the bar's edges.
    r.Left += CaptionLeftOffset + 2;
    r.Top += 1;
    r.Right += 1 - ButtonWidth - CaptionRightOffset;
    r.Bottom -= 2;
}

void TExDockVIDTree::SetActiveControl(TWinControlCore* control)
{
    // Setting the same control again causes no repaint. Any other control repaints the site so the
    // grabbers change between active and inactive colours.
    if (control == GetActiveControl())
        return;
    TExDockAdvTree::SetActiveControl(control);
    InvalidateSite();
}

void TExDockVIDTree::WindowProcHook(TMessage& message)
{
    // A dock message with a remembered drop rectangle makes the drag object dock there. The edge
    // hook runs again on that rectangle, with an empty point, so DropSize and the dock rect match
    // it.
    if (message.Msg == CM_DOCKCLIENT && !VIDLastDropRect().IsEmpty())
        if (auto* source = reinterpret_cast<TDragDockObject*>(message.WParam)) {
            source->DockRect = VIDLastDropRect();
            DockEdgeHook(source->DockRect, {}, source->DropAlign);
        }
    TExDockAdvTree::WindowProcHook(message);
}

bool TExDockVIDTree::DockEdgeHook(const TRect& r, TPoint p, TAlign& align)
{
    // The base decides the result first. While DockInPlace holds InsertSizeLock, the size and rect
    // it set are left alone.
    const bool result = TExDockAdvTree::DockEdgeHook(r, p, align);
    if (InsertSizeLock == 0) {
        // DropSize is the rectangle's width for left and right drops, its height for top and
        // bottom, and 0 for anything else, which Show turns into half the span.
        DropSize = align == TAlign::alLeft || align == TAlign::alRight   ? r.Width()
                   : align == TAlign::alTop || align == TAlign::alBottom ? r.Height()
                                                                          : 0;
        SetDockRect(r);
    }
    return result;
}

void TExDockVIDTree::InsertAsSibling(TExDockZone* zone, TExDockZone* sibling, bool update, bool after)
{
    // A zone picked by StraddleSplitter overrides the sibling the caller named.
    if (DropZone)
        sibling = DropZone;
    // The base inserts without updating, so it recomputes no limits; the room is made below
    // instead.
    TExDockTree::InsertAsSibling(zone, sibling, false, after);
    if (!update)
        return;
    // A new zone takes its room from its neighbours as a hidden one that is shown.
    zone->Limit = zone->LimitBegin();
    zone->SetShown(false);
    zone->Show(DropSize, false);
    ExtendLastZones(zone->Parent);
    RefreshSubtree(zone->Parent);
}

void TExDockVIDTree::InsertAsNewParent(TExDockZone* zone, TExDockZone* sibling, bool update, bool after,
                                       TDockOrientation orientation)
{
    // When a splitter was straddled, the zone becomes a sibling of the zone before that splitter
    // rather than a new parent.
    if (DropZone) {
        InsertAsSibling(zone, DropZone, update, after);
        return;
    }
    // The reload zone is swapped in only for the base insertion and is put back on every path,
    // exceptions included.
    TExDockZone* saved = ReloadZone();
    // why: the new zone's Show makes its room; the old zones keep their limits until then.
    if (!sibling)
        SetReloadZone(RootZone());
    try {
        TExDockTree::InsertAsNewParent(zone, sibling, false, after, orientation);
    } catch (...) {
        SetReloadZone(saved);
        throw;
    }
    SetReloadZone(saved);
    TExDockZone* parent = zone->Parent;
    if (!parent)
        return;
    int begin = 0;
    int end = 0;
    AxisSpan(parent, begin, end);
    // The zones that were already there are stretched to the end of the new parent's span, so the
    // new zone's Show then carves its room out of them.
    for (TExDockZone* z = parent->FirstChild; z; z = z->NextZone)
        if (z != zone)
            z->Limit = end;
    if (!update)
        return;
    zone->Limit = zone->LimitBegin();
    zone->SetShown(false);
    zone->Show(DropSize, false);
    RefreshSubtree(parent);
    ExtendLastZones(parent);
}

void TExDockVIDTree::UnlinkZone(TExDockZone* zone)
{
    // Unlinking the straddled zone, or the one after its splitter, drops DropZone, so no later
    // insert lands beside a zone that has gone.
    if (zone && (zone == DropZone || (DropZone && zone == DropZone->NextZone)))
        DropZone = nullptr;
    TExDockAdvTree::UnlinkZone(zone);
}

// ---- positions of a drop

void TExDockVIDTree::StraddleSplitter(TExDockZone* zone, TWinControlCore* client, TRect& r)
{
    TExDockZone* parent = zone->Parent;
    // Expects a zone with a parent; the splitter is the zone's limit on the parent's axis.
    const TDockOrientation o = parent->Orientation;
    int begin = 0;
    int end = 0;
    AxisSpan(parent, begin, end);
    const int extent = std::max(1, end - begin);
    // The rectangle lies across the splitter in the same ratio as the splitter lies in its span.
    // With span 0..400, limit 100 and a client 150 across, e is 150, the ratio 0.25, and the start
    // 100 - 38 = 62, giving 62..212.
    const double ratio = static_cast<double>(zone->Limit - begin) / extent;
    const int clientExtent = client ? (o == H ? client->ClientHeight() : client->ClientWidth()) : extent / 2;
    // The rectangle is never more than half the span, and without a client it is exactly half.
    const int e = std::min(extent / 2, clientExtent);
    const int start = zone->Limit - Nearest(e * ratio);
    const TRect across = parent->ZoneRect();
    r = o == H ? Rect(across.Left, start, across.Right, start + e) : Rect(start, across.Top, start + e, across.Bottom);
    // A hidden zone yields only the rectangle; it becomes no drop target.
    if (!zone->Shown())
        return;
    if (TExDockDragDockObject* drag = GlobalDockManager()->DragObject()) {
        // The drop goes below or right of the zone's form, and DropZone makes InsertAsSibling put
        // it just after that zone.
        drag->DropAlign = o == H ? TAlign::alBottom : TAlign::alRight;
        drag->DropControl = zone->Control;
    }
    DropZone = zone;
}

void TExDockVIDTree::PositionDockRect(TWinControlCore* client, TWinControlCore* dropControl, TAlign dropAlign,
                                      TRect& dockRect)
{
    // alNone is handled as a centre drop.
    TAlign side = dropAlign == TAlign::alNone ? TAlign::alClient : dropAlign;
    // DropZone is cleared on every call and set again only by StraddleSplitter.
    DropZone = nullptr;
    TExDockDragDockObject* drag = GlobalDockManager()->DragObject();
    const TPoint screen = drag ? drag->DragPos : TPoint::FromQt(QCursor::pos());
    const TPoint p = SiteControl().ScreenToClient(screen);
    int code = 0;
    TExDockZone* hit = InternalHitTest(p, code);
    TRect r = dockRect;
    // A point on a grabber or its close button means dropping into that form as a tab, shown as
    // the form's whole bounds.
    const bool onCaption = hit && hit->Control && (code == HTCAPTION_ZONE || code == HTCLOSE_ZONE);
    if (onCaption) {
        r = hit->Control->BoundsRect();
        if (drag)
            drag->DropAlign = TAlign::alClient;
        side = TAlign::alClient;
    }
    bool done = false;
    // With no drop control named, the zone under the point decides. Its caption names the control,
    // its client area supplies the drop control, and its splitter is straddled.
    if (!dropControl) {
        if (onCaption) {
            if (drag)
                drag->DropControl = hit->Control;
            done = true;
        } else if (hit && code == HTCLIENT_ZONE) {
            dropControl = hit->Control;
        } else if (hit && code == HTSPLITTER) {
            StraddleSplitter(hit, client, r);
            done = true;
        } else {
            // Over empty site area the whole client rect is shown, halved toward the side once the
            // site holds visible forms; on a 400-wide site a left drop shows 0..200.
            r = SiteClientRect();
            if (DockSite().VisibleDockClientCount() > 0)
                switch (side) {
                case TAlign::alTop: r.Bottom = r.Top + r.Height() / 2; break;
                case TAlign::alBottom: r.Top = r.Bottom - r.Height() / 2; break;
                case TAlign::alLeft: r.Right = r.Left + r.Width() / 2; break;
                case TAlign::alRight: r.Left = r.Right - r.Width() / 2; break;
                default: break;
                }
            done = true;
        }
    }
    TExDockZone* zone = !done && dropControl ? FindZone(dropControl, false) : nullptr;
    if (!done && zone && zone->Parent) {
        TExDockZone* parent = zone->Parent;
        const TDockOrientation o = parent->Orientation;
        TExDockZone* straddled = nullptr;
        // A side facing a visible neighbour on the parent's axis straddles the splitter between
        // them. Dropping right of a zone in a V parent that has a visible next zone uses this
        // zone's own splitter.
        if (o == V && side == TAlign::alRight && zone->NextVisible())
            straddled = zone;
        else if (o == V && side == TAlign::alLeft && zone->PrevVisible())
            straddled = zone->PrevVisible();
        else if (o == H && side == TAlign::alBottom && zone->NextVisible())
            straddled = zone;
        else if (o == H && side == TAlign::alTop && zone->PrevVisible())
            straddled = zone->PrevVisible();
        if (straddled) {
            StraddleSplitter(straddled, client, r);
        } else {
            // Along the parent's axis, at its outer edge, the rectangle is cut from the whole
            // parent. Across it, the rectangle is cut from the drop control together with its
            // grabber band.
            const bool alongAxis = (o == H && (side == TAlign::alTop || side == TAlign::alBottom)) ||
                                   (o == V && (side == TAlign::alLeft || side == TAlign::alRight));
            if (alongAxis) {
                r = parent->ZoneRect();
            } else {
                r = dropControl->BoundsRect();
                r.Top -= GetGrabbersSize();
            }
            int x = r.Left;
            int y = r.Top;
            int w = r.Width();
            int h = r.Height();
            if (side == TAlign::alLeft || side == TAlign::alRight) {
                // The side strip is the client's undock size but never more than half. A 300-wide
                // area and an undock width of 200 give 150, moved to x + 150 for a right drop.
                const int width = std::min(client ? UndockWidth(*client) : w, w / 2);
                if (side == TAlign::alRight)
                    x += w - width;
                w = width;
            } else if (side == TAlign::alTop || side == TAlign::alBottom) {
                const int height = std::min(client ? UndockHeight(*client) : h, h / 2);
                if (side == TAlign::alBottom)
                    y += h - height;
                h = height;
            }
            r = Bounds(x, y, w, h);
        }
    } else if (!done && dropControl) {
        r = SiteClientRect();
    }
    // The rectangle is returned in screen coordinates.
    const TPoint origin = SiteControl().ClientToScreen({0, 0});
    OffsetRect(r, origin.X, origin.Y);
    dockRect = r;
}

void TExDockVIDTree::InfluenceRectAt(TWinControlCore* control, TRect& r, bool& canDock, TPoint p)
{
    int code = 0;
    TExDockZone* zone = InternalHitTest(SiteControl().ScreenToClient(p), code);
    const TPoint origin = SiteControl().ClientToScreen({0, 0});
    // A point over no zone gives an empty rectangle and no dock.
    if (!zone) {
        r = TRect{};
        canDock = false;
        return;
    }
    // Over a splitter, the splitter itself is the influence area, and canDock is left as the
    // caller set it.
    if (code == HTSPLITTER) {
        r = GetSplitterRect(zone);
        OffsetRect(r, origin.X, origin.Y);
        return;
    }
    TRect sideRect;
    const TAlign side = zone->Control ? VIDDockSide(zone->Control, control, sideRect, zone->Control->ScreenToClient(p))
                                      : TAlign::alNone;
    // No side, or a form over its own zone, cannot dock there.
    if (side == TAlign::alNone || zone->Control == control) {
        r = TRect{};
        canDock = false;
        return;
    }
    if (TExDockZone* parent = zone->Parent) {
        TExDockZone* straddled = nullptr;
        if (parent->Orientation == V && side == TAlign::alRight && zone->NextVisible())
            straddled = zone;
        else if (parent->Orientation == V && side == TAlign::alLeft && zone->PrevVisible())
            straddled = zone->PrevVisible();
        else if (parent->Orientation == H && side == TAlign::alBottom && zone->NextVisible())
            straddled = zone;
        else if (parent->Orientation == H && side == TAlign::alTop && zone->PrevVisible())
            straddled = zone->PrevVisible();
        // A side facing a visible neighbour highlights the splitter between them, widened by 10
        // pixels on each side across it.
        if (straddled) {
            r = GetSplitterRect(straddled);
            if (parent->Orientation == V)
                InflateRect(r, 10, 0);
            else
                InflateRect(r, 0, 10);
            OffsetRect(r, origin.X, origin.Y);
            return;
        }
    }
    r = sideRect;
}

// ---- insertion

TExDockTabHostForm* TExDockVIDTree::ReplaceWithTabHost(TWinControlCore* control, TWinControlCore* dropControl,
                                                       TAlign& side, TWinControlCore*& beside)
{
    TExDockZone* zone = dropControl ? FindZone(dropControl, false) : nullptr;
    TExDockClient* client = FindDockClientOf(dropControl);
    // Without a zone and a dock client for the drop control, no host is made and side and beside
    // keep their values.
    if (!zone || !client)
        return nullptr;
    side = TAlign::alClient;
    beside = nullptr;
    // The side is chosen so the host, docked beside a visible neighbour, takes the drop control's
    // place: after the zone before it, or before the zone after it. A lone zone gets alClient and
    // no neighbour.
    if (TExDockZone* parent = zone->Parent) {
        TExDockZone* prev = zone->PrevVisible();
        TExDockZone* next = zone->NextVisible();
        if (parent->Orientation == H) {
            if (prev) {
                side = TAlign::alBottom;
                beside = prev->Control;
            } else if (next) {
                side = TAlign::alTop;
                beside = next->Control;
            }
        } else if (parent->Orientation == V) {
            if (prev) {
                side = TAlign::alRight;
                beside = prev->Control;
            } else if (next) {
                side = TAlign::alLeft;
                beside = next->Control;
            }
        }
    }
    // The dock client makes the tab host holding both the drop control and the dragged control.
    TExDockTabHostForm* host = client->CreateTabHost(dropControl, control);
    if (auto* conjoin = dynamic_cast<TExDockConjoinPanel*>(&DockSite()))
        conjoin->Host()->UndockingControl = host;
    // Both forms are marked as no longer docked in this site.
    SetDockSite(dropControl, false);
    SetDockSite(control, false);
    TPoint origin = SiteControl().ClientToScreen({0, 0});
    const TAlign siteAlign = AlignOf(SiteControl());
    // For a site aligned to the bottom or right, the host starts up or left from the site's origin
    // by the drop control's docked height or width.
    if (siteAlign == TAlign::alBottom)
        origin.Y -= ::TBDockHeight(*dropControl);
    else if (siteAlign == TAlign::alRight)
        origin.X -= ::LRDockWidth(*dropControl);
    host->move(origin.X, origin.Y);
    SetUndockWidth(*host, UndockWidth(*dropControl));
    SetUndockHeight(*host, UndockHeight(*dropControl));
    SetLRDockWidth(*host, ::LRDockWidth(*dropControl));
    // The host keeps the drop control's sizes; its top-bottom height also counts the grabber band
    // the host will need.
    SetTBDockHeight(*host, ::TBDockHeight(*dropControl) + GetGrabbersSize());
    host->Show();
    return host;
}

TRect TExDockVIDTree::PlaceOfForm(TWinControlCore* dropControl)
{
    // Without a drop control, the place is the whole site.
    if (!dropControl)
        return SiteClientRect();
    TRect rect = dropControl->BoundsRect();
    // A form short of the site's far edge also owns the splitter after it.
    if (TExDockZone* zone = FindZone(dropControl, false); zone && zone->ParentOrientation() != None) {
        const TRect site = SiteClientRect();
        if (zone->ParentOrientation() == H) {
            if (zone->Limit != site.Height())
                rect.Bottom += GetSplitterWidth();
        } else if (zone->Limit != site.Width()) {
            rect.Right += GetSplitterWidth();
        }
    }
    return rect;
}

void TExDockVIDTree::DockInPlace(TExDockTabHostForm* host, const TRect& place, TAlign side, TWinControlCore* beside)
{
    SetDockRect(place);
    // DropSize is the place's width for left and right docks, or its height plus the grabber band
    // for top and bottom.
    DropSize = side == TAlign::alLeft || side == TAlign::alRight ? place.Width() : place.Height() + GetGrabbersSize();
    // The raised lock keeps DockEdgeHook, called during ManualDock, from changing DropSize or the
    // dock rect; it is lowered on every path.
    RaiseInsertSizeLock();
    try {
        ManualDock(*host, &DockSite(), beside, side);
    } catch (...) {
        LowerInsertSizeLock();
        throw;
    }
    LowerInsertSizeLock();
}

bool TExDockVIDTree::ReplaceByTabHost(TWinControlCore* control, TWinControlCore* dropControl)
{
    // The count and the place are taken before ReplaceWithTabHost moves the forms out of their
    // zones.
    const int rootChildren = RootZone() ? RootZone()->ChildCount() : 0;
    TAlign side = TAlign::alClient;
    TWinControlCore* beside = nullptr;
    const TRect place = PlaceOfForm(dropControl);
    TExDockTabHostForm* host = ReplaceWithTabHost(control, dropControl, side, beside);
    if (!host)
        return false;
    // With other zones still in the site, or in a dock panel, the host docks where the form was.
    // Otherwise it takes its parent control's screen bounds.
    if (rootChildren > 1 || dynamic_cast<TExDockPanel*>(&DockSite())) {
        DockInPlace(host, place, side, beside);
    } else if (TWinControlCore* parent = SiteControl().Parent()) {
        SetDockRect(place);
        const TRect r = ScreenBounds(*parent);
        host->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    }
    return true;
}

void TExDockVIDTree::InsertControl(TWinControlCore* control, TAlign insertAt, TWinControlCore* dropControl)
{
    // While a reload zone is set, when reading a layout or filling merged zones, the base inserts
    // into that zone and nothing below runs.
    if (ReloadZone()) {
        TExDockAdvTree::InsertControl(control, insertAt, dropControl);
        return;
    }
    // The desktop update lock is taken only when no layout is loading.
    const TDesktopUpdateLock lock(!LayoutLoading());
    auto* hostForm = dynamic_cast<TExDockableForm*>(control);
    auto* dropTabs = dynamic_cast<TExDockTabHostForm*>(dropControl);
    // A dockable host dropped in the centre onto a tab host, or onto a form in a custom panel
    // showing more than one form, is broken up and its forms are docked one by one.
    if (hostForm && insertAt == TAlign::alClient && (dropTabs || (dropControl && DockSite().VisibleDockClientCount() > 1 &&
                                                                  dynamic_cast<TExDockCustomPanel*>(&DockSite())))) {
        const std::vector<TWinControlCore*> forms = CollectDockForms(control);
        for (TWinControlCore* f : forms)
            UndockControl(f);
        UndockControl(control);
        ReleaseEmptyHostForms();
        if (dropTabs) {
            // Docked in reverse order onto the target's page control, each one settled as it
            // lands.
            for (auto it = forms.rbegin(); it != forms.rend(); ++it)
                if (TExDockTabPageControl* pages = dropTabs->PageControl()) {
                    ManualDock(**it, pages, nullptr, TAlign::alClient);
                    SettleDroppedForm(*it);
                }
        } else if (!forms.empty()) {
            TAlign side = TAlign::alClient;
            TWinControlCore* beside = nullptr;
            // why: the new host docks beside the drop control's neighbour with its room rather
            // than at the centre: the drop control's zone went with it into the host, and a
            // centre drop without a drop control would put the host at the site's far edge.
            const TRect place = PlaceOfForm(dropControl);
            if (TExDockTabHostForm* host = ReplaceWithTabHost(forms.front(), dropControl, side, beside)) {
                // The first form went into the new host with the drop control; the others, from
                // last to second, are added as pages before the host is docked in place.
                for (size_t i = forms.size(); i-- > 1;)
                    if (TExDockTabPageControl* pages = host->PageControl())
                        ManualDock(*forms[i], pages, nullptr, TAlign::alClient);
                DockInPlace(host, place, side, beside);
            }
        }
    } else if (auto* conjoin = dynamic_cast<TExDockConjoinHostForm*>(control)) {
        // The conjoin host's own tree is fitted to its current bounds before its layout is saved
        // and merged here.
        if (TExDockConjoinPanel* panel = conjoin->Panel(); panel && panel->DockManager())
            panel->DockManager()->ResetBounds(true);
        MergeConjoinHost(conjoin, insertAt, dropControl);
    } else if (hostForm) {
        TExDockAdvTree::InsertControl(control, insertAt, dropControl);
    } else {
        // Top and left drops ask for half a splitter more room.
        if (insertAt == TAlign::alTop || insertAt == TAlign::alLeft)
            DropSize += GetSplitterWidth() / 2;
        if (insertAt == TAlign::alClient && dropTabs) {
            if (TExDockTabPageControl* pages = dropTabs->PageControl())
                ManualDock(*control, pages, nullptr, TAlign::alClient);
        } else if (insertAt == TAlign::alClient && RootZone() && RootZone()->FirstChild && dropControl &&
                   dropControl != control) {
            // A centre drop onto another form turns both into a tab host; when no host can be
            // made, the form docks to the right of the drop control.
            if (!ReplaceByTabHost(control, dropControl))
                TExDockAdvTree::InsertControl(control, TAlign::alRight, dropControl);
        } else {
            TExDockAdvTree::InsertControl(control, insertAt, dropControl);
        }
    }
    // After any insertion the dock rect goes back to the last drop rect. DropSize and DropZone are
    // cleared so they never carry over to the next drop.
    if (!VIDLastDropRect().IsEmpty())
        SetDockRect(VIDLastDropRect());
    DropSize = 0;
    DropZone = nullptr;
    RefreshAll();
    InvalidateSite();
}

void TExDockVIDTree::SpliceIntoParent(TExDockZone* container)
{
    // An empty container is left as it is and is not freed.
    TExDockZone* first = container->FirstChild;
    if (!first) {
        return;
    }
    TExDockZone* last = first;
    for (TExDockZone* z = first; z; z = z->NextZone) {
        // Each child takes the container's place in the parent's child list, keeping its order;
        // the container must have a parent.
        z->Parent = container->Parent;
        last = z;
    }
    first->PrevZone = container->PrevZone;
    if (container->PrevZone)
        container->PrevZone->NextZone = first;
    else
        container->Parent->FirstChild = first;
    last->NextZone = container->NextZone;
    if (container->NextZone)
        container->NextZone->PrevZone = last;
    // The last child ends where the container ended, so the parent's limits stay continuous.
    last->Limit = container->Limit;
    // The container is unlinked from everything before being freed, so freeing it touches none of
    // the moved zones.
    container->FirstChild = nullptr;
    container->PrevZone = nullptr;
    container->NextZone = nullptr;
    container->Parent = nullptr;
    FreeZone(container);
}

void TExDockVIDTree::DockIntoCopies(const std::vector<std::pair<TExDockZone*, TWinControlCore*>>& docked)
{
    // The source tree changes as each form leaves it, so the copies are made first.
    for (const auto& [zone, control] : docked) {
        // The reload zone points at the prepared zone, so InsertControl hands the form to the
        // base, which fills that zone instead of making a new one.
        SetReloadZone(zone);
        zone->Control = control;
        try {
            ManualDock(*control, &DockSite(), nullptr, TAlign::alNone);
        } catch (...) {
            SetReloadZone(nullptr);
            throw;
        }
        SetReloadZone(nullptr);
        SettleDroppedForm(control);
    }
}

std::string TExDockVIDTree::SkipZoneTail(TStream& stream)
{
    // The shown flag, the control's visibility, the saved size and the docked-here flag.
    stream.Seek(1 + 1 + 4 + 1, TSeekOrigin::soCurrent);
    // The name of the docked form, or empty for a container zone.
    return ReadName(stream);
}

void TExDockVIDTree::ReadMergedZones(TStream& stream, TExDockZone* container,
                                     const std::function<int(TExDockZone*, int)>& place,
                                     std::vector<std::pair<TExDockZone*, TWinControlCore*>>& docked)
{
    int prevLevel = 0;
    TExDockZone* prev = container;
    for (;;) {
        std::int32_t level = 0;
        // A record is: level as int32, orientation as a byte, limit as int32, then the tail
        // skipped by SkipZoneTail.
        if (!TryReadInt32(stream, level) || level == MergeEndMarker || level <= 0)
            return;
        const auto orientation = ReadValue<std::uint8_t>(stream);
        // An orientation byte past V makes the stream unreadable and throws.
        if (orientation > static_cast<std::uint8_t>(V))
            throw EReadError("Stream read error");
        const auto limit = ReadValue<std::int32_t>(stream);
        const std::string name = SkipZoneTail(stream);
        TWinControlCore* control = nullptr;
        if (!name.empty()) {
            control = DockSite().ReloadDockedControl(name);
            // A form that cannot be reloaded drops its record; prev and prevLevel stay, so later
            // records attach as if it had never been there.
            if (!control)
                continue; // the form went meanwhile: no zone for it
        }
        TExDockZone* parent = nullptr;
        TExDockZone* anchor = nullptr;
        // A deeper level becomes the first child of the previous zone. Jumps of more than one
        // level count as one, and the first record always becomes a child of the container.
        if (level > prevLevel) {
            level = prevLevel + 1;
            parent = prev;
        } else {
            // A level that is the same or shallower climbs prevLevel - level parents from the
            // previous zone to find the sibling to follow.
            anchor = prev;
            for (int climb = prevLevel - level; anchor && climb > 0; --climb)
                anchor = anchor->Parent;
            // Without such a sibling, or when that sibling already has a next zone, the record is
            // skipped so no chain is overwritten.
            if (!anchor || !anchor->Parent || anchor->NextZone)
                continue;
            parent = anchor->Parent;
        }
        TExDockZone* zone = NewZone();
        zone->Orientation = static_cast<TDockOrientation>(orientation);
        zone->Parent = parent;
        if (anchor) {
            zone->PrevZone = anchor;
            anchor->NextZone = zone;
        } else {
            parent->FirstChild = zone;
        }
        // The stream's limit is mapped into this tree's coordinates by the caller's place
        // function.
        zone->Limit = place(zone, limit);
        if (control)
            docked.emplace_back(zone, control);
        prev = zone;
        prevLevel = level;
    }
}

void TExDockVIDTree::MergeConjoinHost(TExDockConjoinHostForm* host, TAlign side, TWinControlCore* dropControl)
{
    TExDockConjoinPanel* panel = host ? host->Panel() : nullptr;
    IDockManager* other = panel ? panel->DockManager() : nullptr;
    // The emptied host leaves this site; it closes itself once its forms have gone.
    if (host && HostDockSite(*host) == &DockSite()) {
        ManualFloat(*host, ScreenBounds(*host));
        host->Hide();
    }
    if (!other)
        return;
    TMemoryStream stream;
    other->SaveToStream(stream);
    stream.SetPosition(0);
    std::int32_t version = 0;
    std::int32_t sourceExtent = 0;
    std::int32_t level = 0;
    // The stream must start with this tree's stream version, the source root extent, and a root at
    // level 0. Otherwise nothing is merged, although the host has already been floated.
    if (!TryReadInt32(stream, version) || version != StreamVersion() || !TryReadInt32(stream, sourceExtent) ||
        !TryReadInt32(stream, level) || level != 0)
        return;
    const auto rootOrientation = ReadValue<std::uint8_t>(stream);
    if (rootOrientation > static_cast<std::uint8_t>(V))
        return;
    const TDockOrientation sourceOrientation = static_cast<TDockOrientation>(rootOrientation);
    const std::int32_t sourceLimit = ReadValue<std::int32_t>(stream);
    SkipZoneTail(stream);
    // The limits in the stream are the host's client coordinates.
    auto* sourceTree = dynamic_cast<TExDockTree*>(other);
    // The source limits are in the source site's client coordinates, so its client rect gives the
    // origin to subtract.
    const TRect from = sourceTree ? sourceTree->SiteClientRect() : panel->ClientRect();
    // An H root's limit is its width and its extent its height; a V root is the other way round. A
    // root with no orientation uses the client rect.
    const int sourceWidth = sourceOrientation == H ? sourceLimit : sourceOrientation == V ? sourceExtent : from.Width();
    const int sourceHeight =
        sourceOrientation == H ? sourceExtent : sourceOrientation == V ? sourceLimit : from.Height();
    auto scaled = [](int v, int toExtent, int fromExtent) {
        // Scales v from one extent to another, so 150 of 600 becomes 75 of 300. A source extent of
        // zero or less maps to the whole target extent.
        return fromExtent <= 0 ? toExtent : Nearest(static_cast<double>(v) * toExtent / fromExtent);
    };
    std::vector<std::pair<TExDockZone*, TWinControlCore*>> docked;
    bool refit = false;
    BeginUpdate();
    try {
        const TRect site = SiteClientRect();
        // An empty site copies the source layout as it stands, only shifted to its origin;
        // ResetBounds(true) afterwards fits it like a resize.
        if (!RootZone() || !RootZone()->FirstChild) {
            // An empty site takes the host's layout as it is and is then fitted like a resize.
            if (!FRootZone)
                FRootZone = NewZone();
            FRootZone->Orientation = sourceOrientation;
            FRootZone->Limit = sourceLimit;
            SetRootExtent(sourceExtent);
            DropSize = sourceOrientation == H ? site.Height() : sourceOrientation == V ? site.Width() : 0;
            ReadMergedZones(
                stream, FRootZone,
                [&](TExDockZone* z, int limit) { return limit - (z->Parent->Orientation == H ? from.Top : from.Left); },
                docked);
            refit = true;
        } else {
            // A centre or unaligned merge goes to the right.
            if (side == TAlign::alNone || side == TAlign::alClient)
                side = TAlign::alRight;
            const TDockOrientation o = OrientationOfSide(side);
            const TDockOrientation across = o == H ? V : H;
            const bool after = side == TAlign::alBottom || side == TAlign::alRight;
            DropSize = o == H ? site.Height() : site.Width();
            TExDockZone* beside = FindZone(dropControl, false);
            // With no zone for the drop control and a single zone at the root, the merged zones go
            // beside that zone.
            if (!beside && RootZone()->ChildCount() == 1)
                beside = RootZone()->FirstChild;
            TExDockZone* container = NewZone();
            // The container stacks as the source root did, or along the drop side when the source
            // root had no orientation.
            container->Orientation = sourceOrientation == None ? o : sourceOrientation;
            const TDockOrientation besideOrientation =
                beside && beside->Parent ? beside->Parent->Orientation : RootZone()->Orientation;
            if (besideOrientation == o || besideOrientation == None) {
                // A root with one child and no orientation is first given the drop side's
                // orientation, with its only child filling it, so the container can be its
                // sibling.
                if (besideOrientation == None && RootZone()->ChildCount() == 1) {
                    const TRect only = RootZone()->FirstChild->ZoneRect();
                    RootZone()->Orientation = o;
                    RootZone()->Limit = o == H ? only.Width() : only.Height();
                    SetRootExtent(o == H ? only.Height() : only.Width());
                    RootZone()->FirstChild->Limit = o == H ? only.Bottom : only.Right;
                }
                InsertAsSibling(container, beside, false, after);
            } else {
                // Under a parent stacked across the drop side, the container and the zone beside
                // it get a new parent stacked along it.
                InsertAsNewParent(container, beside, false, after, o);
            }
            // The host's extent along the side is what the new zones ask for; they give it back
            // only when the site cannot spare it.
            const int sourceAlong = o == H ? sourceHeight : sourceWidth;
            const int sourceAcross = o == H ? sourceWidth : sourceHeight;
            // Shown from zero width, the container asks for the source's extent along the drop
            // side, and Show trims that to what the site can spare.
            container->Limit = container->LimitBegin();
            container->SetShown(false);
            container->Show(sourceAlong, false);
            const int start = container->LimitBegin();
            const int size = container->Limit - start;
            const int acrossBegin = container->EdgeOf(across);
            const int acrossExtent = container->ExtentOf(across);
            const int originAlong = o == H ? from.Top : from.Left;
            const int originAcross = o == H ? from.Left : from.Top;
            ReadMergedZones(
                stream, container,
                [&](TExDockZone* z, int limit) {
                    // Limits on the drop side's axis are scaled from the source extent into the
                    // container's span. Limits across it are scaled into the container's extent
                    // across, starting at its edge.
                    if (z->Parent->Orientation == o)
                        return start + scaled(limit - originAlong, size, sourceAlong);
                    return acrossBegin + scaled(limit - originAcross, acrossExtent, sourceAcross);
                },
                docked);
            // invariant: a container never stacks the same way as its parent; such zones join it.
            if (container->Parent && container->Parent->Orientation == container->Orientation)
                SpliceIntoParent(container);
        }
        // The forms are docked only after every zone has been read.
        DockIntoCopies(docked);
    } catch (...) {
        // The update is ended on every path.
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (refit)
        ResetBounds(true);
    ExtendLastZones(nullptr);
    RefreshAll();
}

// ---- fitting

void TExDockVIDTree::ResetBounds(bool force)
{
    // Nothing is fitted without a root, without docked forms, or while the site is loading.
    if (!RootZone() || !SiteHasDockClients() || SiteControl().ComponentState().Contains(csLoading))
        return;
    TRect r = SiteClientRect();
    if (auto* conjoin = dynamic_cast<TExDockConjoinPanel*>(&DockSite()); conjoin && conjoin->Host()) {
        // A conjoin panel with no width or height yet uses its host's undock size.
        if (r.Width() <= 0)
            r.Right = r.Left + UndockWidth(*conjoin->Host());
        if (r.Height() <= 0)
            r.Bottom = r.Top + UndockHeight(*conjoin->Host());
    }
    // An unchanged client rect needs no fitting unless forced.
    if (!force && r == FLastClientRect)
        return;
    TExDockZone* root = RootZone();
    // The zones are laid out for the extents the root holds now.
    const int oldWidth = root->Orientation == H ? root->Limit : root->Orientation == V ? RootExtent() : 0;
    const int oldHeight = root->Orientation == H ? RootExtent() : root->Orientation == V ? root->Limit : 0;
    if (root->Orientation == H) {
        if (r.Width() > 0)
            root->Limit = r.Width();
        if (r.Height() > 0)
            SetRootExtent(r.Height());
    } else if (root->Orientation == V) {
        if (r.Height() > 0)
            root->Limit = r.Height();
        if (r.Width() > 0)
            SetRootExtent(r.Width());
    }
    // While a layout loads or the tree is suspended, the root takes the new extents but the zones
    // inside are not scaled.
    if (!LayoutLoading() && SuspendCount() == 0) {
        // V zones scale by the width ratio and H zones by the height ratio; a width going from 400
        // to 600 scales by 1.5. An axis with no old or new extent is not scaled.
        const std::pair<TDockOrientation, double> axes[] = {
            {V, oldWidth > 0 && r.Width() > 0 ? static_cast<double>(r.Width()) / oldWidth : 1.0},
            {H, oldHeight > 0 && r.Height() > 0 ? static_cast<double>(r.Height()) / oldHeight : 1.0},
        };
        for (const auto& [orientation, factor] : axes) {
            if (factor == 1.0)
                continue;
            ScaleFactor = factor;
            ScaleOrigin = 0;
            AdjustOrientation = orientation;
            ForEachInSubtree(root, [this](TExDockZone* z) { RescaleZone(z); });
        }
        ScaleFactor = 1.0;
    }
    ExtendLastZones(nullptr);
    if (!Updating())
        RefreshAll();
    // The rect is remembered so an unforced call with the same rect returns early.
    FLastClientRect = r;
}

void TExDockVIDTree::EndDragSplitter()
{
    TExDockZone* zone = DragZone();
    if (!zone)
        return;
    if (DragBar())
        DragBar()->Hide();
    const TDockOrientation o = zone->ParentOrientation();
    const int start = zone->LimitBegin();
    const int old = zone->Limit;
    const int pos = o == H ? SplitterPos().Y : SplitterPos().X;
    // The new limit is the middle of the splitter bar where the drag left it.
    const int now = pos + GetSplitterWidth() / 2;
    zone->Limit = now;
    auto rescaleInside = [this, o](TExDockZone* z, int origin, double factor) {
        // Only the children of a zone are scaled, about the given origin along the splitter's
        // axis; a leaf or a factor of 1.0 changes nothing.
        if (!z->FirstChild || factor == 1.0)
            return;
        ScaleFactor = factor;
        ScaleOrigin = origin;
        AdjustOrientation = o;
        for (TExDockZone* c = z->FirstChild; c; c = c->NextZone)
            ForEachInSubtree(c, [this](TExDockZone* d) { RescaleChild(d); });
        ScaleFactor = 1.0;
    };
    // The dragged zone's children follow its new extent: start 0, old limit 200 and new 300 scale
    // them by 1.5.
    rescaleInside(zone, start, old == start ? 1.0 : static_cast<double>(now - start) / (old - start));
    TExDockZone* next = zone->NextZone;
    // Hidden zones after the splitter keep zero width at the new boundary.
    for (; next && !next->Shown(); next = next->NextZone)
        next->Limit = now;
    // The next visible zone's children are scaled about its far limit. With that limit at 400, old
    // 200 and new 300, they scale by 0.5.
    if (next)
        rescaleInside(next, next->Limit, next->Limit == old ? 1.0 : static_cast<double>(next->Limit - now) /
                                                                       (next->Limit - old));
    ExtendLastZones(nullptr);
    RefreshSubtree(zone->Parent);
    ClearDragZone();
}

// ---- painting

void TExDockVIDTree::DrawGrabber(TWinControlCore* control, const TRect& rect)
{
    // Painting a grabber for no control is an error.
    if (!control)
        throw Exception("Assertion failure");
    TCanvas& canvas = Canvas();
    bool showClose = true;
    // A tab host in a dock panel shows the close button only as the style's tab option says; all
    // other grabbers show it.
    if (dynamic_cast<TExDockPanel*>(&DockSite()) && dynamic_cast<TExDockTabHostForm*>(control)) {
        auto* panel = static_cast<TExDockPanel*>(&DockSite());
        auto* style = panel->DockServer() ? dynamic_cast<TExDockVIDStyle*>(panel->DockServer()->DockStyle()) : nullptr;
        if (style && style->VIDTabOption())
            showClose = style->VIDTabOption()->ShowCloseButtonOnGrabber();
    }
    TExDockVIDConjoinServerOption* option = ConjoinOption();
    const bool active = control == GetActiveControl();
    TRect bar = rect;
    // The bar runs from two pixels below the top to one pixel short of the grabber band.
    bar.Top = rect.Top + 2;
    bar.Bottom = rect.Top + GetGrabbersSize() - 1;
    // Without a conjoin option the bar gets no gradient fill.
    if (option) {
        if (active)
            FillGradientRect(canvas, bar, option->ActiveTitleStartColor(), option->ActiveTitleVerticalGradient(),
                             option->ActiveTitleEndColor());
        else
            FillGradientRect(canvas, bar, option->InactiveTitleStartColor(), option->InactiveTitleVerticalGradient(),
                             option->InactiveTitleEndColor());
    }
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    // Draws nothing in this class.
    DrawCaptionFrame(canvas, control, option && option->ActiveDockGrabber(), bar);
    if (option)
        canvas.Font().Assign(active ? option->ActiveFont() : option->InactiveFont());
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    TRect text = bar;
    CaptionTextRect(text);
    if (QPainter* painter = canvas.Handle(); painter && !text.IsEmpty()) {
        painter->save();
        painter->setFont(canvas.Font().ToQFont());
        QString caption = QStr(control->Text());
        // The caption is elided on the right unless the option turns it off; without an option it
        // is always elided.
        if (!option || option->TextEllipsis())
            caption = painter->fontMetrics().elidedText(caption, Qt::ElideRight, text.Width());
        int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        const TAlignment alignment = option ? option->TextAlignment() : taLeftJustify;
        flags |= alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        painter->setPen(ToQColor(canvas.Font().Color()));
        // The clip keeps unelided text from running under the close button.
        painter->setClipRect(text.ToQt());
        painter->drawText(text.ToQt(), flags, caption);
        painter->restore();
    }
    // The close button uses the same offsets TopGrabberHitTest uses for its hit rectangle.
    if (showClose)
        DrawCloseButton(canvas, FindZone(control, false), rect.Top + VerticalOffset,
                        rect.Right - RightOffset - ButtonWidth);
}

void TExDockVIDTree::DrawCaptionFrame(TCanvas& canvas, TWinControlCore* control, bool frame, const TRect& r)
{
    (void)canvas, (void)control, (void)frame, (void)r;
}

void TExDockVIDTree::DrawCloseButton(TCanvas& canvas, TExDockZone* zone, int top, int left)
{
    if (!zone || !zone->Control)
        return;
    // A dock client that disables its close button gets none drawn.
    if (TExDockClient* client = FindDockClientOf(zone->Control); client && !client->EnableCloseButton)
        return;
    QPainter* painter = canvas.Handle();
    if (!painter)
        return;
    // Expects an advanced zone, whose flag shows the button pushed.
    const bool pressed = static_cast<TExDockAdvZone*>(zone)->CloseButtonDown;
    TRect r = Bounds(left, top, ButtonWidth, ButtonHeight);
    const TExThemeServices& themes = CurrentThemeServices();
    if (!themes.ThemesEnabled()) {
        // The classic caption button: a bevelled face with a cross that moves in when pushed.
        painter->save();
        TRect face = r;
        DrawEdge(*painter, face, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        // A square cross, its strokes two pixels wide, in the middle of the face.
        const int side = std::max(1, std::min(face.Width(), face.Height()) - 2);
        const int shift = pressed ? 1 : 0;
        const int x = face.Left + (face.Width() - side) / 2 + shift;
        const int y = face.Top + (face.Height() - side) / 2 + shift;
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(ToQColor(clBtnText), 1));
        // Each diagonal is drawn twice, one pixel apart, for strokes two pixels wide; each line
        // runs side - 2 across so the pair spans side pixels.
        for (int dx = 0; dx < 2; ++dx) {
            painter->drawLine(x + dx, y, x + dx + side - 2, y + side - 1);
            painter->drawLine(x + dx, y + side - 1, x + dx + side - 2, y);
        }
        painter->restore();
        return;
    }
    QStyle* style = themes.Theme();
    const QWidget* widget = SiteControl().Widget();
    // Without a style, or with a grabber band of 18 or less, the themed close element is drawn at
    // the button's size.
    if (!style || GetGrabbersSize() <= 18) {
        themes.DrawElement(*painter,
                           TExThemeServices::GetElementDetails(TThemedElement::CloseButton,
                                                               pressed ? TThemedState::Pressed : TThemedState::Normal),
                           r, widget);
        return;
    }
    // A caption bar tall enough for it gets the window's own close button.
    QStyleOptionToolButton option;
    option.rect = r.ToQt();
    option.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    option.palette = widget ? widget->palette() : QApplication::palette();
    style->drawPrimitive(QStyle::PE_PanelButtonTool, &option, painter, widget);
    const QIcon icon = style->standardIcon(QStyle::SP_TitleBarCloseButton, &option, widget);
    const int shift = pressed ? 1 : 0;
    // The icon moves one pixel down and right while pressed.
    icon.paint(painter, r.ToQt().translated(shift, shift), Qt::AlignCenter);
}

// ---- panels

std::unique_ptr<IDockManager> TExDockVIDPanel::CreateDockManager()
{
    std::unique_ptr<IDockManager> manager = TExDockAdvPanel::CreateDockManager();
    auto* tree = dynamic_cast<IExDockManager*>(manager.get());
    TExDockBasicStyle* style = DockServer() ? DockServer()->DockStyle() : nullptr;
    // Only a non-zero grabber size from the conjoin option replaces the tree's own; the conjoin
    // panel below takes it even when zero.
    if (tree && style && style->ConjoinServerOption() && style->ConjoinServerOption()->GrabbersSize() != 0)
        tree->SetGrabbersSize(style->ConjoinServerOption()->GrabbersSize());
    return manager;
}

void TExDockVIDPanel::QuerySiteInfo(TExDockDragDockObject& source, TWinControlCore* client, TRect& influenceRect,
                                    TPoint mousePos, bool& canDock)
{
    // An empty panel leaves everything to the base.
    if (VisibleDockClientCount() == 0) {
        TExDockAdvPanel::QuerySiteInfo(source, client, influenceRect, mousePos, canDock);
        return;
    }
    // The influence rectangle is only worked out when docking is allowed, and InfluenceRectAt may
    // still turn it off.
    canDock = CanDockOnto(this, client, source.DropControl, source.DropAlign);
    if (canDock)
        if (auto* tree = dynamic_cast<TExDockVIDTree*>(DockManager()))
            tree->InfluenceRectAt(client, influenceRect, canDock, mousePos);
}

void TExDockVIDPanel::DragOverSite(TExDockDragDockObject& source, int x, int y, TDragState state, bool& accept)
{
    TExDockAdvPanel::DragOverSite(source, x, y, state, accept);
    HookDockEdge(DockManager(), source, source.DockRect, {x, y}, state, accept);
}

void TExDockVIDPanel::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    // A dockable form dropped here shows the panel first.
    if (auto* host = dynamic_cast<TExDockableForm*>(source.Control))
        ShowDockPanel(true, host, true);
    // A form dropped into its own host stays where it is.
    if (DropsIntoOwnHost(source))
        return;
    TExDockAdvPanel::DropOnSite(source, x, y);
    ActivateDropped(DockManager(), source.Control);
}

// Leaves align as it came.
void TExDockVIDPanel::QueryDockEdge(TExDockDragDockObject& source, TPoint mousePos, TAlign& align)
{
    (void)source, (void)mousePos, (void)align;
}

void TExDockVIDPanel::RefreshHostCaption(TWinControlCore* exclude)
{
    TExDockAdvPanel::RefreshHostCaption(exclude);
    // Repaints so the grabbers show the captions.
    Invalidate();
}

std::unique_ptr<IDockManager> TExDockVIDConjoinPanel::CreateDockManager()
{
    std::unique_ptr<IDockManager> manager = TExDockAdvConjoinPanel::CreateDockManager();
    auto* tree = dynamic_cast<IExDockManager*>(manager.get());
    TExDockClient* client = Host() ? Host()->DockClient() : nullptr;
    TExDockBasicStyle* style = client ? client->DockStyle() : nullptr;
    // Applies the option's grabber size whatever its value.
    if (tree && style && style->ConjoinServerOption())
        tree->SetGrabbersSize(style->ConjoinServerOption()->GrabbersSize());
    return manager;
}

void TExDockVIDConjoinPanel::QuerySiteInfo(TExDockDragDockObject& source, TWinControlCore* client,
                                           TRect& influenceRect, TPoint mousePos, bool& canDock)
{
    // The rectangle comes first; canDock is then set by CanDockOnto alone, whatever
    // InfluenceRectAt set.
    if (auto* tree = dynamic_cast<TExDockVIDTree*>(DockManager()))
        tree->InfluenceRectAt(client, influenceRect, canDock, mousePos);
    canDock = CanDockOnto(this, client, source.DropControl, source.DropAlign);
}

void TExDockVIDConjoinPanel::DragOverSite(TExDockDragDockObject& source, int x, int y, TDragState state,
                                          bool& accept)
{
    TExDockAdvConjoinPanel::DragOverSite(source, x, y, state, accept);
    // Unlike the dock panel, the conjoin panel passes the drag's shown rectangle to the edge hook.
    HookDockEdge(DockManager(), source, source.ShownRect, {x, y}, state, accept);
}

void TExDockVIDConjoinPanel::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    if (DropsIntoOwnHost(source))
        return;
    TExDockAdvConjoinPanel::DropOnSite(source, x, y);
    // The host caption is cleared after the drop.
    Host()->SetCaption("");
    ActivateDropped(DockManager(), source.Control);
}

void TExDockVIDConjoinPanel::QueryDockEdge(TExDockDragDockObject& source, TPoint mousePos, TAlign& align)
{
    (void)source, (void)mousePos, (void)align;
}

void TExDockVIDConjoinPanel::RefreshHostCaption(TWinControlCore* exclude)
{
    // With fewer than two visible forms the base sets the caption; with more, the caption is
    // blank.
    if (VisibleDockClientCount() < 2)
        TExDockAdvConjoinPanel::RefreshHostCaption(exclude);
    else
        Host()->SetCaption("");
    Invalidate();
}
