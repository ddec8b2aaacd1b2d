/*
 * Implements the host forms that hold docked forms, and the two docking controls placed in them: a
 * side-by-side panel whose dock tree comes from the host's dock style, and a tab control. Docking
 * and undocking on either control go through Perform with CM_DOCKCLIENT or CM_UNDOCKCLIENT, then
 * refresh the host caption. When few clients would remain, the control posts WM_CLOSE to its host,
 * and the host's DoClose then frees, hides or keeps itself. The side-by-side panel sets the host's
 * UndockingControl before each undock, and DoClose clears it. The Adv variants record undock
 * positions before delegating, except while a layout loads, and the tab control saves and reloads
 * its pages as a stream.
 */
#include "ExLib/run/docking/control/ExDockHostForms.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/drag/ExDockDragObject.h"
#include "ExLib/run/docking/support/ExDockStrings.h"
#include "ExLib/run/docking/support/ExDockSupportProc.h"
#include "ExLib/run/docking/tree/ExDockStreamValues.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"

#include <QFont>
#include <vector>

namespace {

// Written after the active index as the last value of a saved tab layout; OnlyTheTailLeft peeks
// for it to detect that only the tail is left.
constexpr std::int32_t TabStreamEnd = -10;

} // namespace

// ---- dockable form

TExDockableForm::TExDockableForm(TComponent* AOwner) : TExForm(AOwner)
{
    setGeometry(168, 133, 272, 241);
    SetColor(clBtnFace);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    hide();
    // Dragging the form docks it instead of just moving it.
    SetDragKind(*this, TDragKind::dkDock);
    FDockClient = new TExDockClient(this); // owned by the form
    // The destructor undoes this registration.
    GlobalDockManager()->RegisterDockableForm(this);
}

TExDockableForm::~TExDockableForm()
{
    // GlobalDockManager() may be null by the time the form is destroyed, and unregistering is
    // skipped then.
    if (TExGlobalDockManager* manager = GlobalDockManager())
        manager->UnregisterDockableForm(this);
}

// Floats control over the host's spot on screen: both corners are offset from the host's client
// origin by the same border and caption amounts, so the rect's size is the host's undock size.
// Example: b=4, c=20, undock size 300x200 gives client points (-7,-25) and (293,175).
void TExDockableForm::FloatAtHostPosition(TWinControlCore* control)
{
    const int b = SystemBorderWidth();
    const int c = SystemCaptionHeight();
    const TPoint topLeft = ClientToScreen({-b - 3, -(b + c + 1)});
    const TPoint bottomRight = ClientToScreen({UndockWidth(*this) - b - 3, UndockHeight(*this) - b - c - 1});
    const TRect r = Rect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
    ManualFloat(*control, r);
    // ManualFloat may leave the control elsewhere than r, so it is moved to r's corner afterwards.
    if (control->Left() != r.Left || control->Top() != r.Top)
        control->Widget()->move(r.Left, r.Top);
}

void TExDockableForm::DoClose(TCloseAction& action)
{
    TDockSite* site = DockingSite();
    const int count = site ? site->DockClientCount() : 0;
    // One client left: it becomes FloatingChild and the host frees itself once that child has
    // taken its place or been floated.
    if (count == 1) {
        FloatingChild = site->DockClients(0);
        // why: while the host is still whole its site can give its place to the form left; once
        // the host is being destroyed it is no longer known as a host.
        if (auto* outer = dynamic_cast<TExDockCustomControl*>(HostDockSite(*this)))
            outer->HandOverToFloatingChild(this);
        else
            FloatAtHostPosition(FloatingChild);
        action = TCloseAction::caFree;
    } else if (count >= 2) {
        action = TCloseAction::caHide;
        if (UndockingControl && count == 2 && site->HasDockClient(UndockingControl))
            action = TCloseAction::caNone;
    } else {
        // No site or no clients: the host is freed.
        action = TCloseAction::caFree;
    }
    // A host that is the only visible client of a dock panel collapses that panel, unless a
    // floating child was set up to take its place.
    if (auto* panel = dynamic_cast<TExDockPanel*>(HostDockSite(*this));
        panel && panel->VisibleDockClientCount() == 1 && !FloatingChild)
        panel->ShowDockPanel(false, this, true);
    TExForm::DoClose(action);
    // Cleared after every close so a later close never sees this undock.
    UndockingControl = nullptr;
}

TExDockConjoinHostForm::TExDockConjoinHostForm(TComponent* AOwner) : TExDockableForm(AOwner)
{
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
}

TExDockConjoinPanel* TExDockConjoinHostForm::Panel() const
{
    // Null when the docking control is not a side-by-side panel.
    return dynamic_cast<TExDockConjoinPanel*>(DockableControl());
}

TExDockTabHostForm::TExDockTabHostForm(TComponent* AOwner) : TExDockableForm(AOwner)
{
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
}

TExDockTabPageControl* TExDockTabHostForm::PageControl() const
{
    return dynamic_cast<TExDockTabPageControl*>(DockableControl());
}

void TExDockTabHostForm::SelectTabOfControl(TWinControlCore* control)
{
    // A null control throws; a control on no page returns quietly.
    if (!control)
        throw Exception(ExDockRes::AssertionFailure);
    TExDockTabPageControl* pages = PageControl();
    TExDockTabSheet* page = pages ? pages->PageOfControl(control) : nullptr;
    if (!page)
        return;
    pages->SetActivePage(page);
    // Only a form's text is copied into the tab; the host caption then mirrors the tab caption.
    if (control->IsForm())
        page->SetCaption(control->Text());
    SetCaption(page->Caption());
}

void TExDockTabHostForm::RefreshTabCaption(TWinControlCore* control)
{
    if (!control)
        throw Exception(ExDockRes::AssertionFailure);
    TExDockTabPageControl* pages = PageControl();
    TExDockTabSheet* page = pages ? pages->PageOfControl(control) : nullptr;
    if (!page)
        return;
    if (control->IsForm())
        page->SetCaption(control->Text());
    // Unlike SelectTabOfControl, the active page is not changed, and the host caption only follows
    // when the control's page is already active.
    if (pages->ActivePage() == page)
        SetCaption(page->Caption());
}

TWinControlCore* TExDockTabHostForm::ActiveDockForm() const
{
    TExDockTabPageControl* pages = PageControl();
    TExDockTabSheet* page = pages ? pages->ActivePage() : nullptr;
    if (!page)
        return nullptr;
    TWinControlCore* single = nullptr;
    int count = 0;
    // Counts child widgets of the active page that are controls; two or more, or none, yield null.
    for (QObject* child : page->Widget()->children())
        if (TWinControlCore* c = TWinControlCore::ControlOf(qobject_cast<QWidget*>(child))) {
            single = c;
            ++count;
        }
    return count == 1 ? single : nullptr;
}

// ---- side-by-side panel

TExDockConjoinPanel::TExDockConjoinPanel(TExDockConjoinHostForm* host) : TExDockCustomPanel(host), FHost(host)
{
    SetParent(host);
    // The panel fills the host's client area.
    SetAlign(*this, TAlign::alClient);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetText("");
}

std::unique_ptr<IDockManager> TExDockConjoinPanel::CreateDockManager()
{
    TExDockClient* client = FHost ? FHost->DockClient() : nullptr;
    TExDockBasicStyle* style = client ? client->DockStyle() : nullptr;
    // Without host, dock client, style or tree class no dock manager is made.
    if (!style || !style->ConjoinPanelTreeClass)
        return nullptr;
    return style->ConjoinPanelTreeClass(*this, style->ConjoinPanelZoneClass);
}

TWinControlCore* TExDockConjoinPanel::ReloadDockedControl(const std::string& name)
{
    // Names read from a saved layout resolve to registered dockable forms.
    return FindDockableFormByName(name);
}

void TExDockConjoinPanel::StartDockDrag(TExDockDragDockObject& source)
{
    // A drag that starts here leaves no undock pending on the host.
    FHost->UndockingControl = nullptr;
    TExDockCustomPanel::StartDockDrag(source);
}

void TExDockConjoinPanel::QuerySiteInfo(TExDockDragDockObject& source, TWinControlCore* client,
                                        TRect& influenceRect, TPoint mousePos, bool& canDock)
{
    // Set before the base call, so the base sees this verdict and may change it.
    canDock = CanDockOnto(this, client, source.DropControl, source.DropAlign);
    TExDockCustomPanel::QuerySiteInfo(source, client, influenceRect, mousePos, canDock);
}

void TExDockConjoinPanel::DragOverSite(TExDockDragDockObject& source, int x, int y, TDragState state, bool& accept)
{
    TExDockCustomPanel::DragOverSite(source, x, y, state, accept);
    // Set after the base call, so CanDockOnto overrides whatever the base decided.
    accept = CanDockOnto(this, source.Control, source.DropControl, source.DropAlign);
}

void TExDockConjoinPanel::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    TExDockCustomPanel::DropOnSite(source, x, y);
    // A dropped form clears the host's active control, and a stay-on-top form makes the host stay
    // on top too.
    if (auto* form = dynamic_cast<TCustomForm*>(source.Control)) {
        FHost->SetActiveControl(nullptr);
        if (form->FormStyle() == TFormStyle::fsStayOnTop)
            FHost->SetFormStyle(TFormStyle::fsStayOnTop);
    }
    RefreshHostCaption(nullptr);
}

bool TExDockConjoinPanel::LeaveWouldEmpty(TWinControlCore* newTarget, bool checkTarget) const
{
    // True with one visible client or at most two clients, unless checkTarget is set and the
    // target is this panel itself. Example: three clients with one visible gives true; three
    // clients with two visible gives false.
    const bool few = VisibleDockClientCount() == 1 || DockClientCount() <= 2;
    return few && (!checkTarget || newTarget != this);
}

bool TExDockConjoinPanel::UndockFromSite(TWinControlCore* newTarget, TWinControlCore* client)
{
    // Set before the close is posted, so the host's DoClose can see which client is leaving.
    FHost->UndockingControl = client;
    RegisterAgainUnlessHost(client);
    // Posted rather than performed, so the close runs after this undock completes.
    if (LeaveWouldEmpty(newTarget, true))
        FHost->PostMessage(WM_CLOSE);
    RefreshHostCaption(client);
    // Success is a CM_UNDOCKCLIENT result of 0.
    return Perform(CM_UNDOCKCLIENT, reinterpret_cast<WPARAM>(newTarget), reinterpret_cast<LPARAM>(client)) == 0;
}

bool TExDockConjoinPanel::DoUnDock(TWinControlCore* newTarget, TWinControlCore* client)
{
    FHost->UndockingControl = client;
    RegisterAgainUnlessHost(client);
    // Unlike UndockFromSite, a move back onto this same panel is not exempt from closing the host.
    if (LeaveWouldEmpty(newTarget, false))
        FHost->PostMessage(WM_CLOSE);
    RefreshHostCaption(client);
    return Perform(CM_UNDOCKCLIENT, reinterpret_cast<WPARAM>(newTarget), reinterpret_cast<LPARAM>(client)) == 0;
}

void TExDockConjoinPanel::DockDrop(TDragDockObject& source, int x, int y)
{
    // A negative result means the dock failed, and the follow-up steps are skipped.
    if (Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(&source), MakeLParam(x, y)) >= 0) {
        if (auto* form = dynamic_cast<TCustomForm*>(source.Control)) {
            form->SetActiveControl(nullptr);
            FHost->SetActiveControl(nullptr);
            // The docked form stops being a dock site while it sits in the panel.
            SetDockSite(form, false);
            if (form->FormStyle() == TFormStyle::fsStayOnTop)
                FHost->SetFormStyle(TFormStyle::fsStayOnTop);
        }
        RefreshHostCaption(nullptr);
    }
}

void TExDockConjoinPanel::UndockClientMessage(TMessage& m)
{
    // The leaving client is in LParam. The counts below exclude it whether or not the base handler
    // has removed it already.
    auto* leaving = reinterpret_cast<TWinControlCore*>(m.LParam);
    TExDockCustomPanel::UndockClientMessage(m);
    const int remaining = DockClientCount() - (HasDockClient(leaving) ? 1 : 0);
    int visible = 0;
    for (int i = 0; i < DockClientCount(); ++i)
        if (DockClients(i) != leaving && ControlVisible(*DockClients(i)))
            ++visible;
    // Example: three clients, one leaving, gives remaining 2; if only one of those two is visible,
    // the host closes.
    if (remaining < 2 || (remaining == 2 && visible == 1))
        FHost->PostMessage(WM_CLOSE);
    if (VisibleDockClientCount() <= 2)
        UpdateHostCaption(this, leaving);
    // The tree relays its zones for the changed client set.
    if (DockManager())
        DockManager()->ResetBounds(true);
}

void TExDockAdvConjoinPanel::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    // Skipped while a layout is loading. Each Adv override records the position before the base
    // behaviour runs.
    if (!LayoutLoading())
        RecordUndockPosition(source.Control, this);
    TExDockConjoinPanel::DropOnSite(source, x, y);
}

bool TExDockAdvConjoinPanel::UndockFromSite(TWinControlCore* newTarget, TWinControlCore* client)
{
    if (!LayoutLoading())
        RecordUndockPosition(client, newTarget);
    return TExDockConjoinPanel::UndockFromSite(newTarget, client);
}

bool TExDockAdvConjoinPanel::DoUnDock(TWinControlCore* newTarget, TWinControlCore* client)
{
    if (!LayoutLoading())
        RecordUndockPosition(client, newTarget);
    return TExDockConjoinPanel::DoUnDock(newTarget, client);
}

void TExDockAdvConjoinPanel::DockDrop(TDragDockObject& source, int x, int y)
{
    if (!LayoutLoading())
        RecordUndockPosition(source.Control, this);
    TExDockConjoinPanel::DockDrop(source, x, y);
}

// ---- tab control of a tab host

TExDockTabPageControl::TExDockTabPageControl(TExDockTabHostForm* host)
    : TExDockPageControl(host), FHost(host), FDockClient(FindDockClientOf(host))
{
    SetParent(host);
    // The tab control accepts docking; the destructor turns this off again.
    SetDockSite(this, true);
    SetHotTrack(false);
    // Unlike the side-by-side panel, Qt still paints this control's background.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    SetText("");
}

TExDockTabPageControl::~TExDockTabPageControl()
{
    SetDockSite(this, false);
}

TWinControlCore* TExDockTabPageControl::ReloadDockedControl(const std::string& name)
{
    return FindDockableFormByName(name);
}

void TExDockTabPageControl::AdjustClientRect(TRect& rect) const
{
    TExDockPageControl::AdjustClientRect(rect);
    // The page area is trimmed by the tab position, then its top is clamped to 0. Example: bottom
    // tabs with base top 0 give top -1, clamped to 0, and bottom 2 higher.
    switch (TabPosition()) {
    case TTabPosition::tpBottom:
        rect.Top -= 1;
        rect.Bottom -= 2;
        break;
    case TTabPosition::tpLeft: rect.Left += 2; break;
    case TTabPosition::tpRight: rect.Right -= 2; break;
    default: break;
    }
    rect.Top = std::max(rect.Top, 0);
}

void TExDockTabPageControl::DragOverSite(TExDockDragDockObject& source, int x, int y, TDragState state, bool& accept)
{
    TExDockPageControl::DragOverSite(source, x, y, state, accept);
    accept = CanDockOnto(this, source.Control, source.DropControl, source.DropAlign);
    if (accept) {
        TRect r;
        // When a side is found at the client centre, the rect that DockSideAtPoint fills becomes
        // the drag preview.
        if (DockSideAtPoint(this, r, {ClientWidth() / 2, ClientHeight() / 2}) != TAlign::alNone)
            source.DockRect = r;
    }
}

void TExDockTabPageControl::QuerySiteInfo(TExDockDragDockObject& source, TWinControlCore* client,
                                          TRect& influenceRect, TPoint mousePos, bool& canDock)
{
    // Unlike the side-by-side panel, the base runs first and CanDockOnto has the last word.
    TExDockPageControl::QuerySiteInfo(source, client, influenceRect, mousePos, canDock);
    canDock = CanDockOnto(this, client, source.DropControl, source.DropAlign);
}

void TExDockTabPageControl::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    // Drops onto a side go to the base; centre or unaligned drops become a platform drag object
    // and dock as a new tab.
    if (source.DropAlign != TAlign::alNone && source.DropAlign != TAlign::alClient) {
        TExDockPageControl::DropOnSite(source, x, y);
    } else {
        TDragDockObject platformSource(source.Control);
        platformSource.DockRect = source.DockRect;
        platformSource.DropAlign = source.DropAlign;
        Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(&platformSource), MakeLParam(x, y));
        RefreshHostCaption(nullptr);
    }
    // Runs for both kinds of drop.
    SettleDroppedForm(source.Control);
    PassStayOnTop(source.Control);
}

void TExDockTabPageControl::PassStayOnTop(TWinControlCore* control)
{
    if (auto* form = dynamic_cast<TCustomForm*>(control); form && form->FormStyle() == TFormStyle::fsStayOnTop)
        FHost->SetFormStyle(TFormStyle::fsStayOnTop);
}

bool TExDockTabPageControl::LeaveClosesHost() const
{
    // Same count rule as the side-by-side panel, but without exempting a move onto this control.
    return VisibleDockClientCount() == 1 || DockClientCount() <= 2;
}

bool TExDockTabPageControl::UndockFromSite(TWinControlCore* newTarget, TWinControlCore* client)
{
    // Unlike the side-by-side panel, the host's UndockingControl is not set here.
    RegisterAgainUnlessHost(client);
    if (LeaveClosesHost())
        FHost->PostMessage(WM_CLOSE);
    RefreshHostCaption(client);
    return Perform(CM_UNDOCKCLIENT, reinterpret_cast<WPARAM>(newTarget), reinterpret_cast<LPARAM>(client)) == 0;
}

bool TExDockTabPageControl::DoUnDock(TWinControlCore* newTarget, TWinControlCore* client)
{
    // If DoUnDockEvent refuses, UndockFromSite never runs and nothing undocks.
    return DoUnDockEvent(client, newTarget) && UndockFromSite(newTarget, client);
}

void TExDockTabPageControl::DockDrop(TDragDockObject& source, int x, int y)
{
    if (Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(&source), MakeLParam(x, y)) >= 0) {
        SettleDroppedForm(source.Control);
        PassStayOnTop(source.Control);
        RefreshHostCaption(nullptr);
    }
    // Runs even when CM_DOCKCLIENT reported failure.
    DoDockDrop(source, x, y);
}

bool TExDockTabPageControl::PageShown(const TWinControlCore& page) const
{
    return ControlVisible(page);
}

void TExDockTabPageControl::SaveToStream(TStream& stream)
{
    // why: a sheet without a control writes no entry, so the count and the active index are
    // those of the entries written; read back, the sheets are made from the entries alone.
    std::vector<TWinControlCore*> controls;
    // Stays -1 when the active page has no control.
    std::int32_t active = -1;
    for (int i = 0; i < PageCount(); ++i) {
        TWinControlCore* control = nullptr;
        // The first child widget that is a control stands for the page.
        for (QObject* child : Pages(i)->Widget()->children())
            if ((control = ControlOf(qobject_cast<QWidget*>(child))))
                break;
        if (!control)
            continue;
        if (i == ActivePageIndex())
            active = static_cast<std::int32_t>(controls.size());
        controls.push_back(control);
    }
    // Layout: int32 version and count, then per entry an int32 length, the name bytes and a shown
    // byte, then the int32 active index and the end marker.
    WriteValue<std::int32_t>(stream, StreamVersion);
    WriteValue<std::int32_t>(stream, static_cast<std::int32_t>(controls.size()));
    for (TWinControlCore* control : controls) {
        const std::string& name = control->Name();
        WriteValue<std::int32_t>(stream, static_cast<std::int32_t>(name.size()));
        // An empty name writes length 0 and no bytes.
        if (!name.empty())
            stream.WriteString(name);
        WriteValue<std::uint8_t>(stream, PageShown(*control) ? 1 : 0);
    }
    WriteValue<std::int32_t>(stream, active);
    WriteValue<std::int32_t>(stream, TabStreamEnd);
}

namespace {

// Older layouts counted every sheet but wrote entries only for sheets with a control: when the
// entries run out early, what is left is just the active index and the end marker.
bool OnlyTheTailLeft(TStream& stream)
{
    // Exactly eight bytes left means two int32 values; the second is peeked and the position
    // restored.
    if (stream.Size() - stream.Position() != 8)
        return false;
    const std::int64_t at = stream.Position();
    stream.SetPosition(at + 4);
    const auto end = ReadValue<std::int32_t>(stream);
    stream.SetPosition(at);
    return end == TabStreamEnd;
}

} // namespace

void TExDockTabPageControl::LoadFromStream(TStream& stream)
{
    std::int32_t active = -1;
    bool whole = false;
    try {
        ReadValue<std::int32_t>(stream); // the version is not compared
        const auto count = ReadValue<std::int32_t>(stream);
        // Each entry takes at least five bytes; a count the stream cannot hold is damaged.
        if (count < 0 || count > (stream.Size() - stream.Position()) / 5)
            return;
        // Indexes the client expected to be the form just docked; its visibility is set only when
        // that index exists.
        int found = 0;
        // Stops early when only the active index and end marker remain, for layouts whose count
        // exceeds their entries.
        for (int i = 0; i < count && !OnlyTheTailLeft(stream); ++i) {
            const auto length = ReadValue<std::int32_t>(stream);
            // A length longer than the bytes left marks a damaged stream, and loading stops.
            if (length < 0 || length > stream.Size() - stream.Position())
                return;
            std::string name(static_cast<size_t>(length), '\0');
            if (length > 0)
                stream.ReadBuffer(name.data(), length);
            const bool shown = ReadValue<std::uint8_t>(stream) != 0;
            // An empty name still consumed its shown byte before being skipped.
            if (name.empty())
                continue;
            TWinControlCore* form = FindDockableFormByName(name);
            // Unknown names, and the host itself, are skipped.
            if (!form || form == FHost)
                continue;
            ManualDock(*form, this, nullptr, TAlign::alClient);
            if (found < DockClientCount())
                DockClients(found)->SetVisible(shown);
            ++found;
        }
        active = ReadValue<std::int32_t>(stream);
        whole = true;
    } catch (const EReadError&) {
        // A stream cut short keeps what was docked so far.
    }
    // The active page is set only after a complete read; an index outside the pages leaves no page
    // active.
    if (whole)
        SetActivePage(active >= 0 && active < PageCount() ? Pages(active) : nullptr);
    // Reached after a complete read or a read error, but not after the two damaged-data returns
    // above.
    if (OnChange)
        OnChange(this);
}

void TExDockAdvTabPageControl::DropOnSite(TExDockDragDockObject& source, int x, int y)
{
    if (!LayoutLoading())
        RecordUndockPosition(source.Control, this);
    TExDockTabPageControl::DropOnSite(source, x, y);
}

bool TExDockAdvTabPageControl::UndockFromSite(TWinControlCore* newTarget, TWinControlCore* client)
{
    if (!LayoutLoading())
        RecordUndockPosition(client, newTarget);
    return TExDockTabPageControl::UndockFromSite(newTarget, client);
}

bool TExDockAdvTabPageControl::DoUnDock(TWinControlCore* newTarget, TWinControlCore* client)
{
    if (!LayoutLoading())
        RecordUndockPosition(client, newTarget);
    return TExDockTabPageControl::DoUnDock(newTarget, client);
}

void TExDockAdvTabPageControl::DockDrop(TDragDockObject& source, int x, int y)
{
    if (!LayoutLoading())
        RecordUndockPosition(source.Control, this);
    TExDockTabPageControl::DockDrop(source, x, y);
}
