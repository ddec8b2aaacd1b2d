/*
 * Saves and restores a docking layout as named records in an app storage. AddFormRecord builds a
 * tree of records from a control and everything docked in it, each record holding bounds, styles,
 * dock flags and the site's own layout as hex text; SaveLayout erases the storage subtree and
 * writes each named record under RootPath's Forms folder, listed in FormNames. LoadLayout reads
 * that list back into a tree linked by ParentName, undocks every form, then applies each record:
 * it finds the form or side panel by name, creates a tab or conjoin host where needed, loads the
 * site layout and restores the settings. Windows that should show are held back until the whole
 * layout is applied. Mode selects what ScanZone does in a scan: 2 writes, 1 applies, 0 nothing.
 */
#include "ExLib/run/docking/layout/ExDockInfo.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockHostForms.h"
#include "ExLib/run/docking/control/ExDockServer.h"
#include "ExLib/run/docking/support/ExDockStrings.h"
#include "ExLib/run/docking/support/ExDockSupportProc.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/docking/ShowWhenDocked.h"

#include <QApplication>
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

// Bounds read from a file stay within what a screen can hold.
int Sane(int v)
{
    // Example: a stored DockLeft of 250000 becomes 100000, while values inside the range pass
    // unchanged.
    return std::clamp(v, -100000, 100000);
}

// Entry i is compared with the panel that DockPanelAt(i) returns, so this order must match the
// server's panel order.
const char* const SideNames[4] = {"LeftDockPanel", "RightDockPanel", "TopDockPanel", "BottomDockPanel"};

// A record name that a path in the store cannot be confused with.
bool UsableRecordName(const std::string& name)
{
    // A backslash would split the name into path parts when ReadFromStorage joins it with a
    // backslash, and a name made only of dots is refused as well.
    return !name.empty() && name.find('\\') == std::string::npos &&
           name.find_first_not_of('.') != std::string::npos;
}

// The controls docked in a site, in the order they were docked.
std::vector<TWinControlCore*> DockedInDockingOrder(const TDockSite* site)
{
    std::vector<TWinControlCore*> result;
    // A null site gives an empty list.
    if (site)
        for (int i = 0; i < site->DockClientCount(); ++i)
            result.push_back(site->DockClients(i));
    return result;
}

} // namespace

TWinControlCore* FindDockPanelByName(const std::string& name)
{
    // The part before the first '@' names the form whose dock server owns the panel; a name
    // without '@' never names a panel.
    const size_t at = name.find('@');
    if (at == std::string::npos)
        return nullptr;
    TExDockServer* server = FindDockServerOf(FindFormByName(name.substr(0, at)));
    if (!server)
        return nullptr;
    // why: the whole suffix must be a side's name, or that name with "_PopupPanel": the names
    // the layout file is written with. A search for the side's name anywhere after the "@" and
    // for "PopupPanel" past a fixed position would take other names for a panel.
    const std::string suffix = name.substr(at + 1);
    // Example: "Main@TopDockPanel_PopupPanel" matches index 2 and returns that panel's popup
    // panel; an index with no panel is skipped.
    for (int i = 0; i < 4; ++i) {
        TExDockPanel* panel = server->DockPanelAt(i);
        if (!panel)
            continue;
        if (suffix == SideNames[i])
            return panel;
        if (suffix == std::string(SideNames[i]) + "_PopupPanel")
            return panel->PopupPanel();
    }
    return nullptr;
}

// ---- records

TExDockInfoTree& TExDockInfoZone::InfoTree() const
{
    // This cast relies on the zone belonging to a TExDockInfoTree, whose constructor makes every
    // zone a TExDockInfoZone.
    return *static_cast<TExDockInfoTree*>(Tree);
}

void TExDockInfoZone::TakeFromControl(TWinControlCore* control)
{
    // Bounds are kept as edges; ApplyToControl turns them back into width and height.
    const TRect r = control->BoundsRect();
    DockLeft = r.Left;
    DockTop = r.Top;
    DockRight = r.Right;
    DockBottom = r.Bottom;
    UnDockWidth = UndockWidth(*control);
    UnDockHeight = UndockHeight(*control);
    Visible = ControlVisible(*control);
    // On a tab page the control counts as visible only while its page is shown, whatever its own
    // visibility says.
    if (auto* pages = dynamic_cast<const TExDockTabPageControl*>(HostDockSite(*control)))
        Visible = pages->PageShown(*control);
    // Side effect: a popup panel is hidden here and is always saved as hidden.
    if (auto* panel = dynamic_cast<TExDockPanel*>(control); panel && panel->IsPopupPanel()) {
        panel->SetVisible(false);
        Visible = false;
    }
    // The form-only fields keep their previous values for controls that are not forms.
    if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        BorderStyle = static_cast<int>(form->BorderStyle());
        FormStyle = static_cast<int>(form->FormStyle());
        WindowState = static_cast<int>(form->WindowState());
        LRDockWidth = ::LRDockWidth(*form);
        TBDockHeight = ::TBDockHeight(*form);
    }
}

void TExDockInfoZone::TakeFromDockControl(TExDockBaseControl* dockControl)
{
    CanDocked = dockControl->EnableDock();
    EachOtherDocked = dockControl->EachOtherDock();
    LeftDocked = dockControl->LeftDock();
    TopDocked = dockControl->TopDock();
    RightDocked = dockControl->RightDock();
    BottomDocked = dockControl->BottomDock();
    CustomDocked = dockControl->CustomDock();
    auto* client = dynamic_cast<TExDockClient*>(dockControl);
    // Only a dock client carries the floating position and last dock site; for other dock controls
    // those fields keep what they held.
    if (!client) {
        VSPaneWidth = 0;
        return;
    }
    VSPaneWidth = client->VSPaneWidth;
    UnDockLeft = client->UnDockLeft;
    UnDockTop = client->UnDockTop;
    // This default stays when the client has no last site or the site fits neither naming form
    // below.
    LastDockSiteName = ExDockRes::CannotFindWindow;
    // A site inside a dockable host form is named by that form, and a side panel by
    // "Parent@Panel", the form FindDockPanelByName parses.
    if (TWinControlCore* site = client->LastDockSite()) {
        if (auto* host = dynamic_cast<TExDockableForm*>(site->Parent()))
            LastDockSiteName = host->Name();
        else if (dynamic_cast<TExDockPanel*>(site) && site->Parent())
            LastDockSiteName = site->Parent()->Name() + "@" + site->Name();
    }
}

void TExDockInfoZone::ApplyToControl(TWinControlCore* control)
{
    auto* panel = dynamic_cast<TExDockPanel*>(control);
    // A docking area inside another window (a main window's) keeps its place and visibility there.
    const bool embeddedArea = ParentName.empty() && !control->Widget()->isWindow() && FindDockServerOf(control);
    // Sizes and styles are restored only for a top-level record outside an embedded area, or for a
    // panel that has visible docked clients.
    if ((ParentName.empty() && !embeddedArea) || (panel && panel->VisibleDockClientCount() > 0)) {
        const TAlignDisabler disabled(control->Widget());
        if (auto* form = dynamic_cast<TCustomForm*>(control)) {
            // Stored enum values are clamped into their ranges, so a damaged file cannot give an
            // out-of-range style or state.
            form->SetBorderStyle(static_cast<TFormBorderStyle>(std::clamp(BorderStyle, 0, 5)));
            form->SetFormStyle(static_cast<TFormStyle>(std::clamp(FormStyle, 0, 3)));
            const auto state = static_cast<TWindowState>(std::clamp(WindowState, 0, 2));
            // Bounds are set only for wsNormal, and before SetWindowState. Example: DockLeft 10
            // and DockRight 310 give width 300; a right edge left of the left edge gives width 0.
            if (state == TWindowState::wsNormal)
                form->SetBounds(Sane(DockLeft), Sane(DockTop), std::max(0, Sane(DockRight - DockLeft)),
                                std::max(0, Sane(DockBottom - DockTop)));
            form->SetWindowState(state);
        } else if (panel && !panel->IsPopupPanel()) {
            if (IExDockManager* manager = panel->ExDockManager()) {
                // The size is taken along the panel's alignment: height for top or bottom, width
                // otherwise. Example: a top panel with DockTop 0 and DockBottom 120 gets 120.
                const TAlign align = AlignOf(*panel);
                const int size = align == TAlign::alTop || align == TAlign::alBottom ? DockBottom - DockTop
                                                                                      : DockRight - DockLeft;
                manager->SetSiteSizeAlongOrientation(std::max(0, Sane(size)));
            }
        }
    }
    if (!embeddedArea) {
        // why: shown now, a window that a later record docks would flash on the desktop.
        QWidget* widget = control->Widget();
        if (Visible && widget->isWindow() && widget->isHidden())
            InfoTree().ShowAfterLoad(*control);
        else
            control->SetVisible(Visible);
    }
    ::SetLRDockWidth(*control, LRDockWidth);
    ::SetTBDockHeight(*control, TBDockHeight);
    SetUndockHeight(*control, UnDockHeight);
    SetUndockWidth(*control, UnDockWidth);
}

void TExDockInfoZone::ApplyToDockControl(TExDockBaseControl* dockControl)
{
    if (auto* client = dynamic_cast<TExDockClient*>(dockControl)) {
        client->UnDockLeft = Sane(UnDockLeft);
        client->UnDockTop = Sane(UnDockTop);
        // The last site name is tried first as a side panel ("Form@Panel"), then as a dockable
        // host form whose dockable control is the site; if neither matches, the last dock site
        // becomes null.
        TWinControlCore* site = FindDockPanelByName(LastDockSiteName);
        if (!site) {
            TCustomForm* form = FindFormByName(LastDockSiteName);
            auto* host = dynamic_cast<TExDockableForm*>(form);
            site = host ? host->DockableControl() : nullptr;
        }
        client->SetLastDockSite(site);
        client->AnnounceShown(Visible);
        client->VSPaneWidth = VSPaneWidth;
    }
    // The dock flags apply to any dock control; the fields above apply only to dock clients.
    dockControl->SetEnableDock(CanDocked);
    dockControl->SetLeftDock(LeftDocked);
    dockControl->SetTopDock(TopDocked);
    dockControl->SetBottomDock(BottomDocked);
    dockControl->SetCustomDock(CustomDocked);
    dockControl->SetRightDock(RightDocked);
    dockControl->SetEachOtherDock(EachOtherDocked);
}

void TExDockInfoZone::Write(TExCustomAppStorage& s) const
{
    // Keys match Read one for one, so a key renamed here must be renamed there too.
    s.PutString("ParentName", ParentName);
    s.PutInteger("DockLeft", DockLeft);
    s.PutInteger("DockTop", DockTop);
    s.PutInteger("DockRight", DockRight);
    s.PutInteger("DockBottom", DockBottom);
    s.PutString("LastDockSiteName", LastDockSiteName);
    s.PutInteger("UnDockLeft", UnDockLeft);
    s.PutInteger("UnDockTop", UnDockTop);
    s.PutInteger("LRDockWidth", LRDockWidth);
    s.PutInteger("TBDockHeight", TBDockHeight);
    s.PutInteger("UnDockWidth", UnDockWidth);
    s.PutInteger("UnDockHeight", UnDockHeight);
    s.PutInteger("VSPaneWidth", VSPaneWidth);
    s.PutBoolean("Visible", Visible);
    s.PutInteger("BorderStyle", BorderStyle);
    s.PutInteger("FormStyle", FormStyle);
    s.PutInteger("WindowState", WindowState);
    s.PutInteger("DockFormStyle", DockFormStyle);
    s.PutBoolean("CanDocked", CanDocked);
    s.PutBoolean("EachOtherDocked", EachOtherDocked);
    s.PutBoolean("LeftDocked", LeftDocked);
    s.PutBoolean("TopDocked", TopDocked);
    s.PutBoolean("RightDocked", RightDocked);
    s.PutBoolean("BottomDocked", BottomDocked);
    s.PutBoolean("CustomDocked", CustomDocked);
    s.PutString("DockClientData", DockClientData);
}

void TExDockInfoZone::Read(TExCustomAppStorage& s)
{
    // Missing keys give defaults: zero for numbers, empty names, and true for Visible and every
    // dock flag, so a record lacking them leaves the control visible and dockable.
    ParentName = s.GetString("ParentName", "");
    DockLeft = s.GetInteger("DockLeft", 0);
    DockTop = s.GetInteger("DockTop", 0);
    DockRight = s.GetInteger("DockRight", 0);
    DockBottom = s.GetInteger("DockBottom", 0);
    LastDockSiteName = s.GetString("LastDockSiteName", "");
    UnDockLeft = s.GetInteger("UnDockLeft", 0);
    UnDockTop = s.GetInteger("UnDockTop", 0);
    LRDockWidth = s.GetInteger("LRDockWidth", 0);
    TBDockHeight = s.GetInteger("TBDockHeight", 0);
    UnDockWidth = s.GetInteger("UnDockWidth", 0);
    UnDockHeight = s.GetInteger("UnDockHeight", 0);
    VSPaneWidth = s.GetInteger("VSPaneWidth", 0);
    Visible = s.GetBoolean("Visible", true);
    BorderStyle = s.GetInteger("BorderStyle", 0);
    FormStyle = s.GetInteger("FormStyle", 0);
    WindowState = s.GetInteger("WindowState", 0);
    DockFormStyle = s.GetInteger("DockFormStyle", 0);
    CanDocked = s.GetBoolean("CanDocked", true);
    EachOtherDocked = s.GetBoolean("EachOtherDocked", true);
    LeftDocked = s.GetBoolean("LeftDocked", true);
    TopDocked = s.GetBoolean("TopDocked", true);
    RightDocked = s.GetBoolean("RightDocked", true);
    BottomDocked = s.GetBoolean("BottomDocked", true);
    CustomDocked = s.GetBoolean("CustomDocked", true);
    DockClientData = s.GetString("DockClientData", "");
}

// ---- the tree

TExDockInfoTree::TExDockInfoTree()
    : TExDockBaseTree([](TExDockBaseTree* tree) { return std::make_unique<TExDockInfoZone>(tree); })
{
}

TExDockInfoTree::~TExDockInfoTree() = default;

void TExDockInfoTree::ScanZone(TExDockBaseZone* zone)
{
    auto* record = static_cast<TExDockInfoZone*>(zone);
    // In Mode 2 each zone is written, and in Mode 1 applied, before the base scan goes on; Mode 0
    // only scans.
    if (Mode == 2)
        WriteRecord(record);
    else if (Mode == 1)
        VisitForApply(record);
    TExDockBaseTree::ScanZone(zone);
}

void TExDockInfoTree::WriteRecord(TExDockInfoZone* record)
{
    // Unnamed zones, and a tree without storage, write nothing.
    if (record->Name.empty() || !Storage)
        return;
    TExCustomAppStorage& s = *Storage;
    // The current path is restored on both normal and thrown exits, so callers keep their place in
    // the storage.
    const std::string saved = s.CurrentPath();
    try {
        const std::string forms = TExCustomAppStorage::JoinPaths({saved, RootPath, "Forms"});
        s.SetCurrentPath(forms);
        // Each name is appended with a trailing ';' in scan order; ReadFromStorage splits on that
        // ';' and uses the order to find children. Example: saving A, then B, leaves "A;B;".
        s.PutString("FormNames", s.GetString("FormNames", "") + record->Name + ";");
        s.SetCurrentPath(TExCustomAppStorage::JoinPaths({forms, record->Name}));
        record->Write(s);
    } catch (...) {
        s.SetCurrentPath(saved);
        throw;
    }
    s.SetCurrentPath(saved);
}

void TExDockInfoTree::AddFormRecord(TWinControlCore* control)
{
    // Records are built under CurrTreeZone, which each recursive call moves to its new record and
    // sets back to the parent at the end.
    auto* parent = static_cast<TExDockInfoZone*>(CurrTreeZone);
    auto* record = static_cast<TExDockInfoZone*>(AddChildZone(parent, nullptr));
    record->ParentName = parent->Name;
    record->TakeFromControl(control);
    auto* panel = dynamic_cast<TExDockPanel*>(control);
    // A panel's record is named "Parent@Panel" from its parent record's name, the form
    // FindDockPanelByName looks up on load.
    record->Name = panel ? parent->Name + "@" + control->Name() : control->Name();
    // SiteStream is shared scratch space, cleared before each control writes its site layout into
    // it.
    SiteStream.Clear();
    if (auto* tabHost = dynamic_cast<TExDockTabHostForm*>(control)) {
        if (TExDockTabPageControl* pages = tabHost->PageControl())
            pages->SaveToStream(SiteStream);
    } else if (auto* conjoin = dynamic_cast<TExDockConjoinHostForm*>(control)) {
        if (TExDockConjoinPanel* site = conjoin->Panel(); site && site->DockManager())
            site->DockManager()->SaveToStream(SiteStream);
    } else if (panel && panel->DockManager()) {
        panel->DockManager()->SaveToStream(SiteStream);
    }
    // The site layout is stored as hex text so that it fits a string value.
    record->DockClientData = StreamToHexText(SiteStream);
    if (TExDockBaseControl* dockControl = FindDockBaseControlOf(control)) {
        record->TakeFromDockControl(dockControl);
        // 2 marks a tab host and 1 a conjoin host, the two kinds CreateHostForRecord rebuilds on
        // load.
        record->DockFormStyle = dynamic_cast<TExDockTabHostForm*>(control)       ? 2
                                : dynamic_cast<TExDockConjoinHostForm*>(control) ? 1
                                                                                 : 0;
        CurrTreeZone = record;
        if (auto* host = dynamic_cast<TExDockableForm*>(control)) {
            for (TWinControlCore* docked : DockedInDockingOrder(host->DockingSite()))
                AddFormRecord(docked);
        } else if (auto* server = dynamic_cast<TExDockServer*>(dockControl)) {
            // Each of the five panel slots that holds a panel is recorded, each followed by its
            // popup panel if it has one.
            for (int i = 0; i < 5; ++i)
                if (TExDockPanel* p = server->DockPanelAt(i)) {
                    AddFormRecord(p);
                    if (TExDockPanel* popup = p->PopupPanel())
                        AddFormRecord(popup);
                }
        }
    }
    if (panel) {
        // 3 marks a panel and overrides any style set above.
        record->DockFormStyle = 3;
        CurrTreeZone = record;
        for (TWinControlCore* docked : DockedInDockingOrder(panel))
            AddFormRecord(docked);
    }
    CurrTreeZone = parent;
}

void TExDockInfoTree::SaveLayout()
{
    // The old records under RootPath are erased first, so forms no longer saved leave nothing
    // behind; the batch is ended and Mode reset whether or not writing throws.
    Storage->BeginBatch();
    try {
        Storage->EraseTree(RootPath);
        Mode = 2;
        MiddleOrderScan(TopTreeZone);
        Mode = 0;
    } catch (...) {
        Mode = 0;
        Storage->EndBatch();
        throw;
    }
    Storage->EndBatch();
}

void TExDockInfoTree::ReadFromStorage()
{
    Mode = 1;
    TExCustomAppStorage& s = *Storage;
    const std::string saved = s.CurrentPath();
    try {
        const std::string forms = TExCustomAppStorage::JoinPaths({saved, RootPath, "Forms"});
        s.SetCurrentPath(forms);
        // No list means no layout was saved, and the tree is left as it is.
        if (!s.HasValue("FormNames")) {
            s.SetCurrentPath(saved);
            return;
        }
        const std::string list = s.GetString("FormNames", "");
        std::vector<std::string> names;
        // Example: "A;B;C" gives A and B, and "A;;B;" gives A, an empty name and B.
        for (size_t start = 0;;) {
            const size_t semicolon = list.find(';', start);
            if (semicolon == std::string::npos)
                break; // a last piece without ";" is dropped
            names.push_back(list.substr(start, semicolon - start));
            start = semicolon + 1;
        }
        // Parents are read up front so that children can be found without moving in the store; an
        // unusable name keeps an empty parent and is then refused by readRecord.
        std::vector<std::string> parents(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            if (UsableRecordName(names[i]))
                parents[i] = s.GetString(names[i] + "\\ParentName", "");
        // invariant: every entry is read at most once, so no file can make the reading explode.
        std::set<size_t> used;
        std::function<void(size_t, TExDockInfoZone*)> readRecord = [&](size_t i, TExDockInfoZone* parent) {
            // A listed name without its own folder is skipped, and so are the records below it,
            // since a record is reached only from its parent or as a root.
            if (used.count(i) || !UsableRecordName(names[i]) || !s.HasFolder(names[i]))
                return;
            used.insert(i);
            auto* record = static_cast<TExDockInfoZone*>(AddChildZone(parent, nullptr));
            record->Name = names[i];
            s.SetCurrentPath(TExCustomAppStorage::JoinPaths({forms, names[i]}));
            record->Read(s);
            s.SetCurrentPath(forms);
            // Only entries earlier in the list than this one are taken as its children, searched
            // from the nearest one backward.
            for (size_t n = i; n-- > 0;)
                if (parents[n] == names[i])
                    readRecord(n, record);
        };
        // Roots are the entries with no ParentName, tried from the last to the first; an entry
        // whose ParentName matches no read record stays unread.
        for (size_t i = names.size(); i-- > 0;)
            if (parents[i].empty())
                readRecord(i, Root());
    } catch (...) {
        s.SetCurrentPath(saved);
        throw;
    }
    s.SetCurrentPath(saved);
}

void TExDockInfoTree::VisitForApply(TExDockInfoZone* record)
{
    // Before a record applies, each child is matched to an existing form by name (panel names give
    // null), so CreateHostForRecord can tell which docked forms exist.
    for (TExDockInfoZone* child = record->FirstChild(); child; child = child->Next())
        child->DockControl = child->Name.find('@') == std::string::npos ? FindFormByName(child->Name) : nullptr;
    ApplyRecord(record);
}

TWinControlCore* TExDockInfoTree::CreateHostForRecord(TExDockInfoZone* record)
{
    TExDockInfoZone* first = record->FirstChild();
    // A host is built only when the first child's form exists, at least one later child's form
    // exists, the first has a dock client, and the record was a conjoin (1) or tab (2) host; in
    // every other case the result is null.
    if (!first || !first->DockControl)
        return nullptr;
    bool laterFound = false;
    for (TExDockInfoZone* z = first->Next(); z; z = z->Next())
        laterFound = laterFound || z->DockControl;
    TExDockClient* client = FindDockClientOf(first->DockControl);
    if (!laterFound || !client || (record->DockFormStyle != 1 && record->DockFormStyle != 2))
        return nullptr;
    TExDockableForm* host = nullptr;
    if (record->DockFormStyle == 1) {
        auto* conjoin = new TExDockConjoinHostForm(nullptr); // frees itself when it closes
        host = conjoin;
        // The new host takes the first child's client settings, and its site comes from that
        // client's factory; with no factory the host gets no dockable control.
        conjoin->DockClient()->Assign(*client);
        if (client->ConjoinPanelClass) {
            TExDockConjoinPanel* panel = client->ConjoinPanelClass(conjoin);
            SetAlign(*panel, TAlign::alClient);
            conjoin->SetDockableControl(panel);
            SetDockSite(panel, true);
            if (client->DockStyle())
                client->DockStyle()->ApplyConjoinOptions(panel);
        }
    } else {
        auto* tabHost = new TExDockTabHostForm(nullptr); // frees itself when it closes
        host = tabHost;
        tabHost->DockClient()->Assign(*client);
        if (client->TabDockClass) {
            TExDockTabPageControl* pages = client->TabDockClass(tabHost);
            SetAlign(*pages, TAlign::alClient);
            tabHost->SetDockableControl(pages);
            SetDockSite(pages, true);
            if (client->DockStyle())
                client->DockStyle()->ApplyTabOptions(pages);
        }
    }
    // The host floats at the size it had, as the record keeps it.
    if (record->UnDockWidth > 0 && record->UnDockHeight > 0)
        host->resize(std::min(record->UnDockWidth, 100000), std::min(record->UnDockHeight, 100000));
    // A name the file gives that is not a usable component name leaves the host unnamed.
    if (IsValidIdent(record->Name) && !FindFormByName(record->Name)) {
        try {
            host->SetName(record->Name);
        } catch (const EComponentError&) {
        }
    }
    return host;
}

void TExDockInfoTree::ApplyRecord(TExDockInfoZone* record)
{
    // Unnamed records apply nothing.
    if (record->Name.empty())
        return;
    TWinControlCore* control = record->Name.find('@') == std::string::npos ? FindFormByName(record->Name)
                                                                           : FindDockPanelByName(record->Name);
    // A missing host that has two or more child records is recreated; any other missing control
    // leaves the record without effect.
    if (!control && record->ChildCount() >= 2)
        control = CreateHostForRecord(record);
    if (!control)
        return;
    if (!record->DockClientData.empty()) {
        SiteStream.Clear();
        bool readable = true;
        try {
            HexTextToStream(SiteStream, record->DockClientData);
        } catch (const EConvertError&) {
            readable = false; // damaged data lays nothing out
        }
        // Rewound so that LoadFromStream reads from the start.
        SiteStream.SetPosition(0);
        if (readable) {
            const TAlignDisabler disabled(control->Widget());
            if (auto* tabHost = dynamic_cast<TExDockTabHostForm*>(control)) {
                if (TExDockTabPageControl* pages = tabHost->PageControl())
                    pages->LoadFromStream(SiteStream);
            } else if (auto* conjoin = dynamic_cast<TExDockConjoinHostForm*>(control)) {
                if (TExDockConjoinPanel* panel = conjoin->Panel(); panel && panel->DockManager())
                    panel->DockManager()->LoadFromStream(SiteStream);
            } else if (auto* panel = dynamic_cast<TExDockPanel*>(control); panel && panel->DockManager()) {
                panel->DockManager()->LoadFromStream(SiteStream);
            }
        }
    }
    // The settings apply even when the site layout could not be read.
    record->ApplyToControl(control);
    if (TExDockBaseControl* dockControl = FindDockBaseControlOf(control))
        record->ApplyToDockControl(dockControl);
}

void TExDockInfoTree::LoadLayout()
{
    Storage->BeginBatch();
    try {
        // The records are read, then every form is undocked, then queued events and deferred
        // deletions run, and only then is each record applied by name.
        ReadFromStorage();
        UndockAllForms();
        QCoreApplication::sendPostedEvents();
        // Objects queued for deletion during undocking are deleted here, before the apply scan
        // looks forms up by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Mode = 1;
        MiddleOrderScan(TopTreeZone);
        Mode = 0;
    } catch (...) {
        Mode = 0;
        // Queued windows are shown even when loading throws, so none is left waiting.
        ShowWaitingWindows();
        Storage->EndBatch();
        throw;
    }
    ShowWaitingWindows();
    Storage->EndBatch();
}

void TExDockInfoTree::ShowAfterLoad(TWinControlCore& window)
{
    // ShowWaitingWindows shows the window only while this flag is still set; a window is queued
    // once, however often this is called.
    SetShowWhenDocked(window, true);
    if (std::find(FWaitingToShow.begin(), FWaitingToShow.end(), window.Widget()) == FWaitingToShow.end())
        FWaitingToShow.emplace_back(window.Widget());
}

void TExDockInfoTree::ShowWaitingWindows()
{
    // A window docked since then has shown inside its site; one that still floats shows now,
    // or when the caller says.
    for (const QPointer<QWidget>& window : std::exchange(FWaitingToShow, {})) {
        // A window deleted in the meantime leaves a null pointer and is skipped.
        TWinControlCore* control = window ? TWinControlCore::ControlOf(window) : nullptr;
        if (!control || !ShowWhenDocked(*control))
            continue;
        SetShowWhenDocked(*control, false);
        if (!window->isWindow() || !window->isHidden())
            continue;
        // With FloatingToShow set, the caller collects the windows and shows them itself.
        if (FloatingToShow)
            FloatingToShow->push_back(window);
        else
            window->show();
    }
}
