/*
 * Builds the auto-hide variant of the docking panels, zone tree and tab controls. A panel makes
 * its channel when a dock server with a style attaches and frees it on detach. The tree adds a pin
 * button left of the close button in zone captions and tracks hover and press states through the
 * mouse hooks. Releasing the pin asks the panel to move the form into the channel's popup panel,
 * where a hidden zone keeps its old place. Saving a zone appends one visibility byte, and loading
 * reads it back into the channel's panes. The option classes recolour captions and tabs.
 */
#include "ExLib/run/docking/vsnet/ExDockVSNetTree.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockServer.h"
#include "ExLib/run/docking/support/ExDockSupportProc.h"
#include "ExLib/run/docking/tree/ExDockStreamValues.h"
#include "ExLib/run/docking/vsnet/ExDockVSChannel.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"

#include "Platform/core/Exceptions.h"

#include <QPainter>

namespace {

// Returns null when the zone or its control is missing, so callers can pass any zone.
TExDockClient* ClientOf(const TExDockZone* zone)
{
    return zone && zone->Control ? FindDockClientOf(zone->Control) : nullptr;
}

// True only when a dock client exists and has its close button disabled; a control with no client
// counts as having its close button on.
bool CloseButtonOff(const TExDockZone* zone)
{
    TExDockClient* client = ClientOf(zone);
    return client && !client->EnableCloseButton;
}

} // namespace

// Used by the tree constructor when it gets an empty factory, so every zone carries the pin and
// close state fields.
TExDockZoneFactory VSNETZoneClass()
{
    return [](TExDockTree* tree) { return std::make_unique<TExDockVSNETZone>(tree); };
}

// ---- the dock panel

TExDockVSNETPanel::TExDockVSNETPanel(TComponent* AOwner, QWidget* parent) : TExDockVIDPanel(AOwner, parent)
{
    // CreateChannel builds the channel through this factory; if it is cleared, no channel is made.
    ChannelClass = [](TExDockVSNETPanel* panel) { return new TExDockVSChannel(panel); };
}

TExDockVSNETPanel::~TExDockVSNETPanel()
{
    FreeChannel();
}

// A null server is ignored. An attached server must already have a dock style, otherwise an
// exception is thrown before any channel exists.
void TExDockVSNETPanel::DockServerAttached(TExDockServer* server)
{
    if (!server)
        return;
    if (!server->DockStyle())
        throw Exception("Assertion failure");
    CreateChannel();
}

void TExDockVSNETPanel::DockServerDetached(TExDockServer* server)
{
    (void)server;
    FreeChannel();
}

// Returns early when a channel already exists, so repeated attaches make at most one. The channel
// is parented beside the panel, takes the panel's alignment so it lies on the same edge, and
// starts hidden. The free notification lets Notification drop the pointer if the channel is
// destroyed elsewhere.
void TExDockVSNETPanel::CreateChannel()
{
    if (!ChannelClass || FChannel)
        return;
    FChannel = ChannelClass(this);
    FChannel->SetParent(parentWidget());
    SetAlign(*FChannel, AlignOf(*this));
    FChannel->PrepareVerticalFont();
    FChannel->UpdatePlacement();
    FChannel->SetVisible(false);
    if (!Name().empty())
        FChannel->SetName(Name() + "_VSChannel");
    FChannel->CreatePopup();
    FreeNotification(FChannel);
}

// The field is cleared and the free notification removed before the delete, so nothing left refers
// to the channel while it is being destroyed.
void TExDockVSNETPanel::FreeChannel()
{
    if (!FChannel)
        return;
    TExDockVSChannel* channel = FChannel;
    FChannel = nullptr;
    RemoveFreeNotification(channel);
    delete channel;
}

// Drops the pointer when the channel is destroyed elsewhere, so FreeChannel cannot delete it a
// second time.
void TExDockVSNETPanel::Notification(TComponent* component, TOperation operation)
{
    TExDockVIDPanel::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FChannel)
        FChannel = nullptr;
}

TExDockPanel* TExDockVSNETPanel::PopupPanel() const
{
    return FChannel ? FChannel->PopupPanel() : nullptr;
}

// After a drop, a channel that is showing a form slides its popup back in.
void TExDockVSNETPanel::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    TExDockVIDPanel::DropOnSite(source, x, y);
    if (FChannel && FChannel->ShownForm)
        FChannel->SlideInPopup();
}

// Only top and bottom panels react. When one of them resizes, the left and right panels of the
// same server refit their channel popups. Panels of another class, or panels without a channel,
// are skipped.
void TExDockVSNETPanel::Resized()
{
    TExDockVIDPanel::Resized();
    const TAlign align = AlignOf(*this);
    if ((align != TAlign::alTop && align != TAlign::alBottom) || !DockServer())
        return;
    for (TAlign side : {TAlign::alLeft, TAlign::alRight})
        if (auto* panel = dynamic_cast<TExDockVSNETPanel*>(DockServer()->DockPanelWithAlign(side)); panel && panel->Channel())
            panel->Channel()->FitPopupToChannel();
}

// The base version always auto-hides; pinning back is left to overrides.
void TExDockVSNETPanel::TogglePin(TWinControlCore* control)
{
    AutoHideForm(control);
}

// Does nothing unless the control is a form, a popup panel exists, and the form is docked on this
// panel. The desktop lock and the align disabler hold off repaints and realignment until the scope
// ends. The order is: add the form to the channel, update this panel's visibility, dock the form
// into the popup, then hide its zone in the manager.
void TExDockVSNETPanel::AutoHideForm(TWinControlCore* control)
{
    auto* form = dynamic_cast<TCustomForm*>(control);
    TExDockVSPopupPanel* popup = FChannel ? FChannel->PopupPanel() : nullptr;
    if (!form || !popup || HostDockSite(*form) != this)
        return;
    const TDesktopUpdateLock lock;
    const TAlignDisabler disabled(parentWidget());
    FChannel->AddChannelForm(form);
    // The panel is kept shown only when more than one visible dock client is counted.
    ShowDockPanel(VisibleDockClientCount() > 1, form, false);
    // The form keeps a hidden zone here so that pinning brings it back to the same place.
    const TRect bounds = form->BoundsRect();
    Dock(*form, popup, bounds);
    FChannel->AddToPopupSite(form);
    if (IExDockManager* manager = ExDockManager())
        manager->HideControlZone(form);
    FChannel->UpdateTopBottomOffsets();
    Invalidate();
}

// ---- zones and the tree

void TExDockVSNETZone::BeforeReload()
{
    // Assumes that zones of this class always belong to a TExDockVSNETTree.
    auto* tree = static_cast<TExDockVSNETTree*>(Tree);
    auto* popup = dynamic_cast<TExDockVSPopupPanel*>(&tree->DockSite());
    auto* form = dynamic_cast<TCustomForm*>(Control);
    // Acts only when the tree's site is a channel's popup panel and the zone holds a form.
    TExDockVSChannel* channel = popup ? ChannelOfPopupPanel(popup) : nullptr;
    if (!channel || !form)
        return;
    channel->AddChannelForm(form);
    // Restores every pane's size from its client's stored width. A width of zero or less leaves
    // the pane size as it is.
    for (const auto& block : channel->Blocks)
        for (const auto& pane : block->Panes)
            if (TExDockClient* client = FindDockClientOf(pane->Form); client && client->VSPaneWidth > 0)
                pane->PaneSize = client->VSPaneWidth;
}

// An empty factory falls back to VSNETZoneClass. The grabber size is set to 19 only when no
// positive size has been set yet.
TExDockVSNETTree::TExDockVSNETTree(TDockSite& site, TExDockZoneFactory zoneClass)
    : TExDockVIDTree(site, zoneClass ? std::move(zoneClass) : VSNETZoneClass())
{
    ButtonHeight = 12;
    ButtonWidth = 16;
    RightOffset = 3;
    VerticalOffset = 4;
    ButtonSplitter = 2;
    CaptionLeftOffset = 5;
    CaptionRightOffset = 5;
    if (GetGrabbersSize() <= 0)
        SetGrabbersSize(19);
}

TExDockVSNETTree::~TExDockVSNETTree() = default;

bool TExDockVSNETTree::InPopup() const
{
    return dynamic_cast<TExDockVSPopupPanel*>(&DockSite()) != nullptr;
}

// A zone with its close button off reports the close area as the auto-hide code, because
// DrawAutoHideButton moves the pin into the close button's place. Otherwise, except when the site
// fills its parent, the pin rectangle is tested.
void TExDockVSNETTree::TopGrabberHitTest(TPoint p, int& code, TExDockZone* zone)
{
    TExDockVIDTree::TopGrabberHitTest(p, code, zone);
    // Code 0 means the point hit nothing in the grabber.
    if (code == 0)
        return;
    if (CloseButtonOff(zone)) {
        if (code == HTCLOSE_ZONE)
            code = HTAUTOHIDE_ZONE;
        return;
    }
    if (SiteFillsParent() || code == HTCLOSE_ZONE)
        return;
    const TWinControlCore* c = zone->Control;
    const int right = c->Left() + c->Width();
    const int top = c->Top() + VerticalOffset - GetGrabbersSize();
    // Example: a control whose right edge is 200 gives a pin from x 163 (200-32-3-2) to x 179
    // (200-16-3-2), 12 pixels high.
    const TRect pin = Rect(right - 2 * ButtonWidth - RightOffset - ButtonSplitter, top,
                           right - ButtonWidth - RightOffset - ButtonSplitter, top + ButtonHeight);
    if (pin.Contains(p))
        code = HTAUTOHIDE_ZONE;
}

// Repaints only when a state actually changes, so moving the mouse within one area does not
// invalidate the site.
void TExDockVSNETTree::SetButtonStates(TExDockVSNETZone* zone, int pin, int close)
{
    if (!zone || (zone->PinState == pin && zone->CloseState == close))
        return;
    zone->PinState = pin;
    zone->CloseState = close;
    InvalidateSite();
}

// Pressing close sinks the close button. Pressing the pin sinks the pin and records the zone, so
// LButtonUpHook can tell whether the release lands on the same pin.
bool TExDockVSNETTree::LButtonDownHook(TMessage& message, TExDockZone*& zone, int& code)
{
    const bool consumed = TExDockVIDTree::LButtonDownHook(message, zone, code);
    auto* z = dynamic_cast<TExDockVSNETZone*>(zone);
    if (z && code == HTCLOSE_ZONE) {
        SetButtonStates(z, z->PinState, 2);
    } else if (z && code == HTAUTOHIDE_ZONE) {
        PinPressedZone = z;
        z->PinPressStarted = true;
        SetButtonStates(z, 2, z->CloseState);
    }
    return consumed;
}

// While a press is held, the pressed button is sunken (2) when the mouse is over it and raised (0)
// when not, and the other button stays flat. With no press, the hovered button is raised. Example:
// pin held and the mouse over close gives pin 0 and close 1.
void TExDockVSNETTree::MouseMoveHook(TMessage& message, TExDockZone*& zone, int& code)
{
    TExDockVIDTree::MouseMoveHook(message, zone, code);
    auto* z = dynamic_cast<TExDockVSNETZone*>(zone);
    if (!z)
        return;
    const bool closeDown = z->CloseButtonDown;
    const int pin = z->PinPressStarted ? (code == HTAUTOHIDE_ZONE ? 2 : 0)
                                       : (code == HTAUTOHIDE_ZONE && !closeDown ? 0 : 1);
    const int close = closeDown ? (code == HTCLOSE_ZONE ? 2 : 0)
                                : (code == HTCLOSE_ZONE && !z->PinPressStarted ? 0 : 1);
    SetButtonStates(z, pin, close);
}

// The close button goes flat before the base handles the release. The pin toggles only if the
// mouse is released over the same zone's pin, so dragging off the pin cancels the toggle.
void TExDockVSNETTree::LButtonUpHook(TMessage& message, TExDockZone*& zone, int& code)
{
    if (auto* pressed = dynamic_cast<TExDockVSNETZone*>(PressedZone))
        SetButtonStates(pressed, pressed->PinState, 1);
    TExDockVIDTree::LButtonUpHook(message, zone, code);
    TExDockVSNETZone* pinned = PinPressedZone;
    PinPressedZone = nullptr;
    if (!pinned)
        return;
    pinned->PinPressStarted = false;
    SetButtonStates(pinned, 1, pinned->CloseState);
    if (zone == pinned && code == HTAUTOHIDE_ZONE && pinned->Control)
        if (auto* panel = dynamic_cast<TExDockVSNETPanel*>(&DockSite()))
            panel->TogglePin(pinned->Control);
}

void TExDockVSNETTree::StartControlDrag(TWinControlCore* control, bool immediate, int threshold)
{
    // An auto-hidden form is not dragged or docked again by its caption.
    if (!InPopup())
        TExDockVIDTree::StartControlDrag(control, immediate, threshold);
}

// Double-clicks in a popup are ignored, just as caption drags are.
void TExDockVSNETTree::LButtonDblClkHook(TMessage& message, TExDockZone*& zone, int& code)
{
    if (!InPopup())
        TExDockVIDTree::LButtonDblClkHook(message, zone, code);
}

// For a tab host, closing acts only on the active page's form. The form is closed if it has no
// client or its client allows closing; the host itself is never passed to the base.
void TExDockVSNETTree::CloseZoneControl(TExDockZone* zone)
{
    if (auto* host = zone ? dynamic_cast<TExDockTabHostForm*>(zone->Control) : nullptr) {
        TWinControlCore* form = host->ActiveDockForm();
        TExDockClient* client = form ? FindDockClientOf(form) : nullptr;
        if (form && (!client || client->EnableCloseButton))
            form->Widget()->close();
        return;
    }
    TExDockVIDTree::CloseZoneControl(zone);
}

void TExDockVSNETTree::CustomHintText(TExDockZone* zone, int code, std::string& text)
{
    if (code == HTAUTOHIDE_ZONE)
        text = "Auto Hide";
    else
        TExDockVIDTree::CustomHintText(zone, code, text);
}

// Appends one byte after the base zone data. It holds the zone's PaneVisible value, replaced by
// the pane's visibility when the site is a popup, and that result is stored back on the zone.
// Zones of other classes write 1.
void TExDockVSNETTree::WriteZone(TStream& stream, TExDockZone* zone)
{
    TExDockVIDTree::WriteZone(stream, zone);
    auto* z = dynamic_cast<TExDockVSNETZone*>(zone);
    bool visible = z ? z->PaneVisible : true;
    if (InPopup() && zone->Control)
        if (TExDockVSChannel* channel = ChannelOfPopupPanel(&SiteControl()))
            if (TExDockVSPane* pane = channel->PaneForControl(zone->Control))
                visible = pane->Visible;
    if (z)
        z->PaneVisible = visible;
    WriteValue<std::uint8_t>(stream, visible ? 1 : 0);
}

// Must skip exactly the one byte that WriteZone appends, or later zones would be read out of step.
std::string TExDockVSNETTree::SkipZoneTail(TStream& stream)
{
    std::string name = TExDockVIDTree::SkipZoneTail(stream);
    stream.Seek(1, TSeekOrigin::soCurrent); // the auto-hide flag
    return name;
}

// The byte is read even for zones of other classes, so the stream position stays in step. In a tab
// host, each page's forms take the sheet's ShownInChannel value instead of the byte.
TExDockZone* TExDockVSNETTree::ReadZone(TStream& stream, TExDockZone* zone)
{
    TExDockZone* read = TExDockVIDTree::ReadZone(stream, zone);
    const bool visible = ReadValue<std::uint8_t>(stream) != 0;
    auto* z = dynamic_cast<TExDockVSNETZone*>(read);
    if (!z)
        return read;
    z->PaneVisible = visible;
    TExDockVSChannel* channel = InPopup() ? ChannelOfPopupPanel(&SiteControl()) : nullptr;
    if (!channel || !z->Control)
        return read;
    // A shown pane also makes its control visible. A hidden pane only announces the change and
    // does not hide the control.
    auto apply = [channel](TWinControlCore* control, bool shown) {
        TExDockVSPane* pane = channel->PaneForControl(control);
        if (!pane)
            return;
        pane->Visible = shown;
        if (TExDockClient* client = FindDockClientOf(control)) {
            if (shown)
                control->SetVisible(true);
            client->AnnounceShown(shown);
        }
    };
    if (auto* host = dynamic_cast<TExDockTabHostForm*>(z->Control)) {
        if (TExDockTabPageControl* pages = host->PageControl())
            for (int i = 0; i < pages->PageCount(); ++i)
                if (auto* sheet = dynamic_cast<TExDockVSNETTabSheet*>(pages->Pages(i)))
                    for (QObject* child : sheet->Widget()->children())
                        if (TWinControlCore* form = TWinControlCore::ControlOf(qobject_cast<QWidget*>(child)))
                            apply(form, sheet->ShownInChannel);
    } else {
        apply(z->Control, visible);
    }
    channel->UpdatePlacement();
    return read;
}

// Reserves room on the right for both buttons. Example: with width 16, offset 5 and splitter 2,
// the right edge moves by 1-32-5-2 = -38 and the left edge moves right by 7.
void TExDockVSNETTree::CaptionTextRect(TRect& r)
{
    if (SiteFillsParent()) {
        TExDockVIDTree::CaptionTextRect(r);
        return;
    }
    r.Left += CaptionLeftOffset + 2;
    r.Top += 1;
    r.Right += 1 - 2 * ButtonWidth - CaptionRightOffset - ButtonSplitter;
    r.Bottom -= 2;
}

void TExDockVSNETTree::DrawGrabber(TWinControlCore* control, const TRect& r)
{
    TExDockVIDTree::DrawGrabber(control, r);
    // The pin's left edge sits two button widths plus the offsets in from the right, the same
    // place TopGrabberHitTest tests.
    if (!SiteFillsParent())
        DrawAutoHideButton(FindZone(control, false), r.Right - RightOffset - 2 * ButtonWidth - ButtonSplitter,
                           r.Top + VerticalOffset);
}

void TExDockVSNETTree::DrawCaptionFrame(TCanvas& canvas, TWinControlCore* control, bool frame, const TRect& r)
{
    // The outline is skipped only for the active control when no frame is asked for.
    if (!frame && control == GetActiveControl())
        return;
    canvas.Pen().SetColor(RGBColor(128, 128, 128));
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.RoundRect(r.Left + 1, r.Top, r.Right, r.Bottom, 2, 2);
}

// State 1 (flat) draws nothing. State 0 draws black bottom and right edges with light top and left
// edges; state 2 reverses the order into a sunken look.
void TExDockVSNETTree::DrawButtonFrame(TCanvas& canvas, int x, int y, int state, bool active)
{
    if (state == 1)
        return;
    const int w = ButtonWidth;
    const int h = ButtonHeight;
    canvas.Pen().SetColor(state == 0 ? clBlack : clBtnFace);
    canvas.MoveTo(x, y + h);
    canvas.LineTo(x + w, y + h);
    canvas.LineTo(x + w, y);
    canvas.Pen().SetColor(state == 0 ? (active ? clBtnFace : clWhite) : clBlack);
    canvas.LineTo(x, y);
    canvas.LineTo(x, y + h);
}

void TExDockVSNETTree::DrawAutoHideButton(TExDockZone* zone, int left, int top)
{
    auto* z = dynamic_cast<TExDockVSNETZone*>(zone);
    if (!z || !z->Control)
        return;
    TCanvas& canvas = PaintCanvas();
    // With close off, the pin moves one button width right into the close button's place, matching
    // TopGrabberHitTest.
    if (CloseButtonOff(zone))
        left += ButtonWidth;
    const bool active = z->Control == GetActiveControl();
    DrawButtonFrame(canvas, left, top, z->PinState, active);
    // A pressed button shifts its glyph one pixel right and down.
    const int d = z->PinState == 2 ? 1 : 0;
    const int x = left + d;
    const int y = top + d;
    canvas.Pen().SetColor(active ? clWhite : clBlack);
    auto line = [&canvas, x, y](std::initializer_list<TPoint> points) {
        std::vector<TPoint> shifted;
        for (TPoint p : points)
            shifted.push_back({x + p.X, y + p.Y});
        canvas.Polyline(shifted);
    };
    // An edge-docked site draws the upright pin and an alNone site draws it on its side; any other
    // alignment draws only the frame.
    switch (AlignOf(SiteControl())) {
    case TAlign::alTop:
    case TAlign::alBottom:
    case TAlign::alLeft:
    case TAlign::alRight:
        // Pinned: the pin stands upright.
        line({{9, 10}, {9, 7}});
        line({{6, 7}, {13, 7}});
        line({{7, 6}, {7, 2}, {10, 2}, {10, 6}, {11, 6}, {11, 1}});
        break;
    case TAlign::alNone:
        // Auto-hidden: the pin lies on its side.
        line({{5, 6}, {8, 6}});
        line({{8, 3}, {8, 10}});
        line({{9, 4}, {12, 4}, {12, 7}, {9, 7}, {9, 8}, {13, 8}});
        break;
    default:
        break;
    }
}

// Skips drawing when the close button is off, including a tab host whose active form's client
// disables closing, the same rule CloseZoneControl uses.
void TExDockVSNETTree::DrawCloseButton(TCanvas& canvas, TExDockZone* zone, int top, int left)
{
    auto* z = dynamic_cast<TExDockVSNETZone*>(zone);
    if (!z || !z->Control || CloseButtonOff(zone))
        return;
    if (auto* host = dynamic_cast<TExDockTabHostForm*>(z->Control))
        if (TWinControlCore* form = host->ActiveDockForm())
            if (TExDockClient* client = FindDockClientOf(form); client && !client->EnableCloseButton)
                return;
    const bool active = z->Control == GetActiveControl();
    DrawButtonFrame(canvas, left, top, z->CloseState, active);
    const int d = z->CloseState == 2 ? 1 : 0;
    // The cross spans (6,3) to (13,10) from the button's corner, plus 1 when pressed.
    const TRect r = Rect(left + 6 + d, top + 3 + d, left + 13 + d, top + 10 + d);
    canvas.Pen().SetColor(active ? clWhite : clBlack);
    canvas.MoveTo(r.Left, r.Top);
    canvas.LineTo(r.Right, r.Bottom);
    canvas.MoveTo(r.Right - 1, r.Top);
    canvas.LineTo(r.Left - 1, r.Bottom);
}

// ---- tab hosts

TExDockVSNETTabPanel::TExDockVSNETTabPanel(TComponent* AOwner, QWidget* parent) : TExDockTabPanel(AOwner, parent)
{
    TabHeight = 25 + 3 + 3;
    CaptionTopOffset = 1;
}

TExDockVSNETTabPageControl::TExDockVSNETTabPageControl(TExDockTabHostForm* host) : TExDockVIDTabPageControl(host)
{
    // The factories are set before RecreateTabPanel, so the panel it builds is already of this
    // class.
    TabSheetClass = [](TComponent* owner) { return new TExDockVSNETTabSheet(owner); };
    TabPanelClass = [](TExDockVIDTabPageControl* owner) { return new TExDockVSNETTabPanel(owner, owner->Widget()); };
    RecreateTabPanel();
}

bool TExDockVSNETTabPageControl::PageShown(const TWinControlCore& page) const
{
    // In a channel only the active page is visible; the others keep their place as tabs.
    if (Host() && ChannelOfControl(Host()))
        if (auto* sheet = dynamic_cast<TExDockVSNETTabSheet*>(PageOfControl(&page)))
            return sheet->ShownInChannel;
    // Pages outside a channel, or not held in a sheet of this class, fall back to the base rule.
    return TExDockVIDTabPageControl::PageShown(page);
}

void TExDockVSNETTabPageControl::UndockClientMessage(TMessage& m)
{
    // The host leaves its channel before the base processes the undock.
    if (Host())
        if (TExDockVSChannel* channel = ChannelOfControl(Host()))
            channel->RemoveChannelForm(Host());
    TExDockVIDTabPageControl::UndockClientMessage(m);
}

// ---- options

TExDockVSNETConjoinServerOption::TExDockVSNETConjoinServerOption(TExDockBasicStyle* style)
    : TExDockVIDConjoinServerOption(style)
{
    // why: the base took the system values with its own reading of them.
    SetSystemInfo(false);
    SetSystemInfo(true);
}

// After the base reads the system values, the active caption gets white text on one colour, since
// its start and end colours are equal. The inactive caption gets black text on button face, and
// both fonts lose their styles.
void TExDockVSNETConjoinServerOption::ApplySystemCaptionInfo()
{
    TExDockVIDConjoinServerOption::ApplySystemCaptionInfo();
    ActiveFontRef().SetColor(clWhite);
    ActiveFontRef().SetStyle({});
    InactiveFontRef().SetColor(clBlack);
    InactiveFontRef().SetStyle({});
    SetActiveTitleEndColor(ActiveTitleStartColor());
    SetInactiveTitleStartColor(clBtnFace);
    SetInactiveTitleEndColor(clBtnFace);
}

TExDockVSNETTabServerOption::TExDockVSNETTabServerOption(TExDockBasicStyle* style) : TExDockVIDTabServerOption(style)
{
    InactiveFontRef().SetColor(5395794);
    SetInactiveSheetColor(15725559);
    SetShowTabImages(true);
}
