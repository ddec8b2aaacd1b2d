/*
 * Manages the docking areas of one form: four edge dock panels with their splitters in slots 0 to
 * 3 (left, right, top, bottom) and an optional custom panel in slot 4, plus five splitter styles
 * that keep their settings whether or not a splitter exists. Attaching a dock style registers the
 * server with the global dock manager, picks the panel and splitter factories, builds the panels
 * and binds each style to its splitter. Detaching does the reverse in order: clients are handed to
 * their styles' RedockClient, the panels are freed and the server is unregistered. Turning a side
 * or all docking off sends that panel's clients away the same way before the flag changes. Panels
 * and splitters are watched through free notifications, so losing one frees the whole set.
 */
#include "ExLib/run/docking/control/ExDockServer.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockPanel.h"

#include "Platform/core/Application.h"

namespace {

// Slot order shared by FDockPanels, FSplitters and the splitter styles; IndexOfAlign is its
// inverse.
constexpr TAlign SideAligns[4] = {TAlign::alLeft, TAlign::alRight, TAlign::alTop, TAlign::alBottom};

// Any align other than the four edges, such as alClient, gives -1, which DockPanelAt and
// SplitterAt turn into nullptr.
int IndexOfAlign(TAlign align)
{
    switch (align) {
    case TAlign::alLeft: return 0;
    case TAlign::alRight: return 1;
    case TAlign::alTop: return 2;
    case TAlign::alBottom: return 3;
    default: return -1;
    }
}

} // namespace

// ---- splitter styles

TExDockSplitterStyle::TExDockSplitterStyle(TExDockServer* server, int index) : FServer(server)
{
    // The custom entry's splitter shows no cursor at all.
    FCursor = index == 0 || index == 1 ? Qt::SplitHCursor : (index < 4 ? Qt::SplitVCursor : Qt::BlankCursor);
}

// An explicit colour turns ParentColor off. Passing the colour already stored returns early, so
// ParentColor stays as it was.
void TExDockSplitterStyle::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    FParentColor = false;
    if (FSplitter)
        FSplitter->SetColor(value);
}

void TExDockSplitterStyle::SetCursor(Qt::CursorShape value)
{
    FCursor = value;
    if (FSplitter)
        FSplitter->setCursor(value);
}

// Turning ParentColor on copies the parent form's current colour into FColor, so a later
// ApplyToSplitter or Assign carries a real value.
void TExDockSplitterStyle::SetParentColor(bool value)
{
    FParentColor = value;
    if (value && FServer)
        FColor = FServer->ParentForm()->Color();
    if (FSplitter)
        FSplitter->SetParentColor(value);
}

void TExDockSplitterStyle::SetResizeStyle(TResizeStyle value)
{
    FResizeStyle = value;
    if (FSplitter)
        FSplitter->SetResizeStyle(value);
}

// Size is clamped to 0..32767, so -5 becomes 0. The size goes on the axis across the splitter:
// height for top and bottom splitters, width for left and right ones.
void TExDockSplitterStyle::SetSize(int value)
{
    FSize = std::clamp(value, 0, 32767);
    if (!FSplitter)
        return;
    const TAlign align = AlignOf(*FSplitter);
    if (align == TAlign::alTop || align == TAlign::alBottom)
        FSplitter->resize(FSplitter->width(), FSize);
    else
        FSplitter->resize(FSize, FSplitter->height());
}

void TExDockSplitterStyle::SetMinSize(int value)
{
    FMinSize = std::clamp(value, 0, 32767);
    if (FSplitter)
        FSplitter->SetMinSize(FMinSize);
}

// Pushes every stored setting into a newly bound splitter. ParentColor comes after Color so a true
// flag is applied last. Size goes through SetSize so the splitter's own alignment picks the axis.
void TExDockSplitterStyle::ApplyToSplitter()
{
    if (!FSplitter)
        return;
    FSplitter->SetColor(FColor);
    FSplitter->setCursor(FCursor);
    FSplitter->SetParentColor(FParentColor);
    FSplitter->SetResizeStyle(FResizeStyle);
    SetSize(FSize);
}

// Copies through the setters so a bound splitter updates at once. Order matters: SetColor may
// clear ParentColor, and SetParentColor then restores the source's flag.
void TExDockSplitterStyle::Assign(const TPersistent& source)
{
    if (const auto* other = dynamic_cast<const TExDockSplitterStyle*>(&source)) {
        SetColor(other->Color());
        SetCursor(other->Cursor());
        SetParentColor(other->ParentColor());
        SetResizeStyle(other->ResizeStyle());
        SetSize(other->Size());
        return;
    }
    TPersistent::Assign(source);
}

// A splitter-style destination copies through its own Assign; other types go to the base.
void TExDockSplitterStyle::AssignTo(TPersistent& dest) const
{
    if (auto* other = dynamic_cast<TExDockSplitterStyle*>(&dest)) {
        other->Assign(*this);
        return;
    }
    TPersistent::AssignTo(dest);
}

// ---- server

TExDockServer::TExDockServer(TComponent* AOwner) : TExDockBaseControl(AOwner)
{
    CheckSingleDockControl();
    // The index sets the default cursor: slots 0 and 1 get a horizontal split cursor, 2 and 3 a
    // vertical one, and 4 (custom) none.
    for (int i = 0; i < 5; ++i)
        FSplitterStyles[static_cast<size_t>(i)] = std::make_unique<TExDockSplitterStyle>(this, i);
}

TExDockServer::~TExDockServer()
{
    try {
        // Detaching here frees the panels and unregisters the server from the global dock manager.
        // Errors are reported rather than let out of the destructor.
        SetDockStyle(nullptr);
    } catch (...) {
        HandleCurrentException();
    }
}

TExDockPanel* TExDockServer::DockPanelAt(int index) const
{
    // Indexes outside 0..4, including -1, give nullptr.
    return index >= 0 && index < 5 ? FDockPanels[static_cast<size_t>(index)] : nullptr;
}

TExDockSplitter* TExDockServer::SplitterAt(int index) const
{
    return index >= 0 && index < 5 ? FSplitters[static_cast<size_t>(index)] : nullptr;
}

TExDockSplitterStyle& TExDockServer::SplitterStyleAt(int index) const
{
    // Unlike the other slot accessors, a bad index throws std::out_of_range from at().
    return *FSplitterStyles.at(static_cast<size_t>(index));
}

void TExDockServer::SetSplitterStyleAt(int index, const TExDockSplitterStyle& style)
{
    SplitterStyleAt(index).Assign(style);
}

TExDockPanel* TExDockServer::DockPanelWithAlign(TAlign align) const
{
    return DockPanelAt(IndexOfAlign(align));
}

TExDockSplitter* TExDockServer::SplitterWithAlign(TAlign align) const
{
    return SplitterAt(IndexOfAlign(align));
}

int TExDockServer::ClientAlignSize(TAlign align)
{
    // Starts from the size of the controls aligned to that side of the parent form. The event may
    // then change the value in place.
    int value = AlignedControlsSize(ParentForm(), align, nullptr);
    if (OnGetClientAlignSize)
        OnGetClientAlignSize(align, value);
    return value;
}

void TExDockServer::UndockPanelClients(TExDockPanel* panel)
{
    if (!panel)
        return;
    // Walks backwards because each redock takes clients out of the panel. The count check skips
    // indexes left past the end when one redock removed several clients.
    for (int i = panel->DockClientCount() - 1; i >= 0; --i) {
        if (i >= panel->DockClientCount())
            continue;
        if (TExDockClient* client = FindDockClientOf(panel->DockClients(i)); client && client->DockStyle())
            client->DockStyle()->RedockClient(client);
    }
}

void TExDockServer::SetLeftDock(bool value)
{
    // Clients leave before the side is disabled in the base class.
    if (!value)
        UndockPanelClients(DockPanelAt(0));
    TExDockBaseControl::SetLeftDock(value);
}

void TExDockServer::SetRightDock(bool value)
{
    if (!value)
        UndockPanelClients(DockPanelAt(1));
    TExDockBaseControl::SetRightDock(value);
}

void TExDockServer::SetTopDock(bool value)
{
    if (!value)
        UndockPanelClients(DockPanelAt(2));
    TExDockBaseControl::SetTopDock(value);
}

void TExDockServer::SetBottomDock(bool value)
{
    if (!value)
        UndockPanelClients(DockPanelAt(3));
    TExDockBaseControl::SetBottomDock(value);
}

void TExDockServer::SetEnableDock(bool value)
{
    if (!value)
        for (int index : {2, 3, 0, 1})
            UndockPanelClients(DockPanelAt(index));
    TExDockBaseControl::SetEnableDock(value);
}

void TExDockServer::AttachStyle(TExDockBasicStyle* style)
{
    GlobalDockManager()->RegisterDockServer(this);
    // The style's own factories win; otherwise plain panels and splitters are built.
    DockPanelClass = style->DockPanelClass ? style->DockPanelClass
                                           : [](TExDockServer* server) { return new TExDockPanel(server); };
    DockSplitterClass = style->DockSplitterClass ? style->DockSplitterClass
                                                 : [](TExDockServer* server) { return new TExDockSplitter(server); };
    CreateDockPanels();
    // Slot 4 never has a splitter, so its style is bound to nullptr and ApplyToSplitter returns at
    // once.
    for (int i = 0; i < 5; ++i) {
        TExDockSplitterStyle& s = SplitterStyleAt(i);
        s.SetSplitter(SplitterAt(i));
        s.ApplyToSplitter();
    }
}

void TExDockServer::DetachStyle(TExDockBasicStyle* style)
{
    (void)style;
    // Clients leave before the panels are freed. Clearing the factories afterwards makes
    // CreateDockPanel and CreateSplitter return nullptr until a style is attached again.
    for (int index : {2, 3, 0, 1})
        UndockPanelClients(DockPanelAt(index));
    FreeDockPanels();
    DockPanelClass = nullptr;
    DockSplitterClass = nullptr;
    GlobalDockManager()->UnregisterDockServer(this);
}

void TExDockServer::CreateDockPanels()
{
    QWidget* form = ParentForm();
    const char* panelNames[4] = {"LeftDockPanel", "RightDockPanel", "TopDockPanel", "BottomDockPanel"};
    const char* splitterNames[4] = {"LeftSplitter", "RightSplitter", "TopSplitter", "BottomSplitter"};
    for (int i = 0; i < 4; ++i) {
        FDockPanels[static_cast<size_t>(i)] = CreateDockPanel(panelNames[i], SideAligns[i], form);
        FSplitters[static_cast<size_t>(i)] = CreateSplitter(splitterNames[i], SideAligns[i]);
    }
    // The custom slot starts empty. OnCustomPanel can change the parent and the align by
    // reference; a null parent or alNone means no custom panel is made, and it never gets a
    // splitter.
    FDockPanels[4] = nullptr;
    FSplitters[4] = nullptr;
    if (OnCustomPanel) {
        QWidget* parent = form;
        TAlign align = TAlign::alClient;
        OnCustomPanel(this, parent, align);
        if (parent && align != TAlign::alNone) {
            TExDockPanel* custom = CreateDockPanel("CustomDockPanel", align, parent);
            if (custom) {
                custom->IsCustomPanel = true;
                // A custom panel placed inside a TCustomPanel takes that panel's colour.
                if (auto* panel = dynamic_cast<TCustomPanel*>(parent))
                    custom->SetColor(panel->Color());
            }
            FDockPanels[4] = custom;
        }
    }
}

TExDockPanel* TExDockServer::CreateDockPanel(const std::string& name, TAlign align, QWidget* parent)
{
    if (!DockPanelClass)
        return nullptr;
    TExDockPanel* panel = DockPanelClass(this);
    panel->SetParent(parent);
    panel->SetName(name);
    panel->SetText("");
    {
        // Alignment and position are set while the parent's alignment is disabled. The panel
        // starts with zero thickness across its edge (height 0 for top and bottom, width 0
        // otherwise), so an empty panel takes no space.
        const TAlignDisabler disabled(parent);
        SetAlign(*panel, align);
        panel->SetDockServer(this);
        panel->PlaceAtEdge();
        if (align == TAlign::alTop || align == TAlign::alBottom)
            panel->resize(panel->width(), 0);
        else
            panel->resize(0, panel->height());
    }
    SetDockSite(panel, true);
    if (DockStyle())
        DockStyle()->ApplyConjoinOptions(panel);
    // Registers for a free notification so Notification can clear the slot if something else
    // deletes the panel.
    FreeNotification(panel);
    return panel;
}

TExDockSplitter* TExDockServer::CreateSplitter(const std::string& name, TAlign align)
{
    if (!DockSplitterClass)
        return nullptr;
    TExDockSplitter* splitter = DockSplitterClass(this);
    splitter->SetParent(ParentForm());
    splitter->SetName(name);
    // Splitters are always parented to the form and start hidden.
    splitter->SetVisible(false);
    splitter->SetSplitterAlign(align);
    splitter->SetDockServer(this);
    FreeNotification(splitter);
    return splitter;
}

void TExDockServer::FreeDockPanels()
{
    // The flag stops reentry while a panel or splitter is being deleted.
    if (FFreeingPanels)
        return;
    FFreeingPanels = true;
    for (int i = 0; i < 5; ++i) {
        const auto index = static_cast<size_t>(i);
        FSplitterStyles[index]->SetSplitter(nullptr);
        TExDockPanel* panel = FDockPanels[index];
        TExDockSplitter* splitter = FSplitters[index];
        // Slots are cleared and notifications removed before deleting, so the deletions are not
        // seen again as removals.
        FDockPanels[index] = nullptr;
        FSplitters[index] = nullptr;
        if (panel) {
            RemoveFreeNotification(panel);
            delete panel;
        }
        if (splitter) {
            RemoveFreeNotification(splitter);
            delete splitter;
        }
    }
    FFreeingPanels = false;
}

void TExDockServer::Notification(TComponent* component, TOperation operation)
{
    TExDockBaseControl::Notification(component, operation);
    // If any panel or splitter is destroyed from outside, its slot is cleared and the rest of the
    // set is freed too.
    if (operation != TOperation::opRemove)
        return;
    bool ours = false;
    for (size_t i = 0; i < 5; ++i) {
        if (FDockPanels[i] == component) {
            FDockPanels[i] = nullptr;
            ours = true;
        }
        if (FSplitters[i] == component) {
            FSplitters[i] = nullptr;
            FSplitterStyles[i]->SetSplitter(nullptr);
            ours = true;
        }
    }
    if (ours)
        FreeDockPanels();
}

void TExDockServer::FormWindowProcHook(TMessage& message)
{
    // The style's hook can consume the message, and then the base hook is skipped as well.
    if (DockStyle() && DockStyle()->ServerMessageHook(this, message))
        return;
    if (message.Msg == WM_ACTIVATE) {
        // When the form is deactivated, every edge panel's dock manager drops its active control.
        if (message.WParam == WA_INACTIVE) {
            for (int index : {2, 3, 0, 1})
                if (TExDockPanel* panel = DockPanelAt(index))
                    if (IExDockManager* manager = panel->ExDockManager())
                        manager->SetActiveControl(nullptr);
        } else if (AutoFocusDockedForm()) {
            // When the form is activated and AutoFocusDockedForm is set, the first docked control
            // is made active and focused, but only if it sits in one of the four edge panels.
            if (TWinControlCore* docked = FirstDockedControl(ParentForm()))
                for (int index : {2, 3, 0, 1})
                    if (TExDockPanel* panel = DockPanelAt(index); panel && HostDockSite(*docked) == panel) {
                        if (IExDockManager* manager = panel->ExDockManager())
                            manager->SetActiveControl(docked);
                        if (docked->CanFocus())
                            docked->SetFocus();
                    }
        }
    }
    TExDockBaseControl::FormWindowProcHook(message);
}
