/*
 * Makes a form's main menu draw its own items. The constructor hooks the form's window procedure
 * after the form has handled each message. Route picks out menu draw and measure requests and
 * passes each item to ActivePainter, attaching the menu and a canvas only for that call. The menu
 * owns a style painter built from FStyle and may instead use an external item painter, which it
 * tracks through free notification. The three image lists are watched through change links that
 * re-apply owner drawing. Registered change links are told of every menu change before the base
 * class handles it.
 */
#include "ExLib/run/menus/ExMainMenu.h"

#include "ExLib/run/menus/ExMenuItemPainter.h"

#include "Platform/controls/ControlFont.h"
#include "Platform/graphics/PainterState.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

// Each platform ODS_ bit that is set adds its matching state flag; a zero state word gives an
// empty set.
TOwnerDrawState OwnerDrawStateFromFlags(UINT itemState)
{
    static constexpr struct {
        UINT Flag;
        TOwnerDrawStateFlag State;
    } map[] = {
        {ODS_SELECTED, odSelected}, {ODS_GRAYED, odGrayed},   {ODS_DISABLED, odDisabled}, {ODS_CHECKED, odChecked},
        {ODS_FOCUS, odFocused},     {ODS_DEFAULT, odDefault}, {ODS_HOTLIGHT, odHotLight}, {ODS_NOACCEL, odNoAccel},
    };
    TOwnerDrawState state;
    for (const auto& m : map)
        if (itemState & m.Flag)
            state.Include(m.State);
    return state;
}

void TExImageMargin::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TExImageMargin*>(&source);
    if (!other)
        AssignError(&source);
    Left = other->Left;
    Top = other->Top;
    Right = other->Right;
    Bottom = other->Bottom;
}

void TExMenuImageSize::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TExMenuImageSize*>(&source);
    if (!other)
        AssignError(&source);
    Height = other->Height;
    Width = other->Width;
}

QFont MenuFont()
{
    return QApplication::font("QMenu");
}

int MenuBarHeight()
{
    // The menu font's line height plus a fixed 6 pixels; a font 16 high gives 22.
    return QFontMetrics(MenuFont()).height() + 6;
}

int MenuCheckSize()
{
    // The check mark size is the current style's indicator width.
    return QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
}

// ---- TExMainMenu

TExMainMenu::TExMainMenu(TComponent* AOwner) : TMainMenu(AOwner), FStylePainter(CreateStylePainter(FStyle))
{
    // Without a window control no hook is registered. Route then never runs, and the destructor
    // skips unregistering.
    FHookTarget = WindowControl();
    if (FHookTarget)
        RegisterWndProcHook(FHookTarget, TExHookOrder::AfterMessage, MakeHookProc<&TExMainMenu::Route>(this));
    // Owner drawing is applied here and again in Loaded, once the component state is final.
    ApplyOwnerDraw();
}

TExMainMenu::~TExMainMenu()
{
    // Marks the component as being destroyed; MenuChanged and Notification check that state.
    Destroying();
    // The hook proc is built from the same member and this pointer as at registration, so the
    // registry can match it.
    if (FHookTarget)
        UnregisterWndProcHook(FHookTarget, TExHookOrder::AfterMessage, MakeHookProc<&TExMainMenu::Route>(this));
    // An external painter outlives the menu, so it is left holding no pointer to it.
    if (FItemPainter)
        FItemPainter->Attach(nullptr, nullptr);
    FChangeLinks.clear();
    // Only lists still set are unregistered; Notification has already cleared the fields of lists
    // that were freed.
    for (auto [list, link] :
         {std::pair{FImages, FImagesLink}, std::pair{FDisabledImages, FDisabledLink}, std::pair{FHotImages, FHotLink}})
        if (list)
            list->UnRegisterChanges(link);
}

void TExMainMenu::Loaded()
{
    TMainMenu::Loaded();
    ApplyOwnerDraw();
}

void TExMainMenu::ApplyOwnerDraw()
{
    // Items are owner drawn only at run time; at design time the platform draws the menu.
    SetOwnerDraw(!ComponentState().Contains(csDesigning));
    RefreshWindows();
}

bool TExMainMenu::IsBarItem(const TMenuItem* item) const
{
    // A bar item is a direct child of the root item.
    return item && item->Parent() == Items();
}

void TExMainMenu::SetImages(TCustomImageList* images)
{
    TMainMenu::SetImages(images);
    WatchList(FImages, FImagesLink, images);
}

int TExMainMenu::RegisterChanges(TExMenuChangeEvent link)
{
    // Numbers start at 1 and only increase, so a number is never reused. Links are told in the
    // order they were registered.
    FChangeLinks.emplace_back(FNextChangeLink, std::move(link));
    return FNextChangeLink++;
}

void TExMainMenu::UnRegisterChanges(int link)
{
    // An unknown number removes nothing.
    std::erase_if(FChangeLinks, [link](const auto& entry) { return entry.first == link; });
}

void TExMainMenu::MenuChanged(TMenuItem* source, bool rebuild)
{
    // While loading or destroying, neither the links nor the base handler are told.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    // why: a link may unregister itself (or another) while it is told.
    const auto links = FChangeLinks;
    for (const auto& [number, link] : links)
        if (link)
            link(this, source, rebuild);
    TMainMenu::MenuChanged(source, rebuild);
}

// Does nothing when the list is unchanged. Otherwise the old list loses its change link and free
// notification, and the new list gets both. Its changes then re-apply owner drawing, and freeing
// it clears the field through Notification. The link number is meaningful only while the field is
// non-null.
void TExMainMenu::WatchList(TCustomImageList*& field, int& link, TCustomImageList* images)
{
    if (field == images)
        return;
    if (field) {
        field->UnRegisterChanges(link);
        field->RemoveFreeNotification(this);
    }
    field = images;
    if (field) {
        link = field->RegisterChanges([this](TObject*) { ApplyOwnerDraw(); });
        field->FreeNotification(this);
    }
    ApplyOwnerDraw();
}

void TExMainMenu::SetDisabledImages(TCustomImageList* images)
{
    WatchList(FDisabledImages, FDisabledLink, images);
}

void TExMainMenu::SetHotImages(TCustomImageList* images)
{
    WatchList(FHotImages, FHotLink, images);
}

void TExMainMenu::SetStyle(TExMenuStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    // The external painter is kept only when the new style is msItemPainter and a painter is set.
    // In every other case it is detached and dropped, and a style painter is made for the new
    // style. Example: switching to msOffice with a painter set detaches it and creates the Office
    // painter. msItemPainter without a painter gets the standard painter.
    if (!(style == TExMenuStyle::msItemPainter && FItemPainter)) {
        if (FItemPainter) {
            FItemPainter->Attach(nullptr, nullptr);
            FItemPainter->RemoveFreeNotification(this);
            FItemPainter = nullptr;
        }
        FStylePainter = CreateStylePainter(style);
    }
    ApplyOwnerDraw();
}

void TExMainMenu::SetItemPainter(TExCustomMenuItemPainter* painter)
{
    if (painter == FItemPainter)
        return;
    if (FItemPainter) {
        FItemPainter->Attach(nullptr, nullptr);
        FItemPainter->RemoveFreeNotification(this);
    }
    FItemPainter = painter;
    // Setting a painter forces msItemPainter and leaves FStylePainter as it is. Clearing the
    // painter falls back to msStandard with a new standard painter.
    if (painter) {
        FStyle = TExMenuStyle::msItemPainter;
        painter->FreeNotification(this);
        painter->Attach(this, nullptr);
    } else {
        FStyle = TExMenuStyle::msStandard;
        FStylePainter = CreateStylePainter(FStyle);
    }
    ApplyOwnerDraw();
}

TExCustomMenuItemPainter* TExMainMenu::ActivePainter() const
{
    return FStyle == TExMenuStyle::msItemPainter && FItemPainter ? FItemPainter : FStylePainter.get();
}

void TExMainMenu::Notification(TComponent* component, TOperation operation)
{
    TMainMenu::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    // A freed external painter drops the menu back to the standard style. Owner drawing is not
    // re-applied while this menu itself is being destroyed.
    if (component == FItemPainter) {
        FItemPainter = nullptr;
        FStyle = TExMenuStyle::msStandard;
        FStylePainter = CreateStylePainter(FStyle);
        if (!ComponentState().Contains(csDestroying))
            ApplyOwnerDraw();
    }
    if (component == FImages)
        FImages = nullptr;
    if (component == FDisabledImages)
        FDisabledImages = nullptr;
    if (component == FHotImages)
        FHotImages = nullptr;
    // Clearing this stops the destructor from unregistering from a window that no longer exists.
    if (component == static_cast<TComponent*>(FHookTarget))
        FHookTarget = nullptr;
}

bool TExMainMenu::Route(TMessage& message)
{
    switch (message.Msg) {
    case WM_DRAWITEM: {
        // LParam points to the platform record. Only menu records whose item ID resolves to an
        // item of this menu are handled; others stay as they are for other handlers.
        auto* record = reinterpret_cast<TDrawItemStruct*>(message.LParam);
        if (record && record->CtlType == ODT_MENU)
            if (TMenuItem* item = FindItem(record->itemID)) {
                // Drawing works on a copy whose itemData carries the item. Measuring writes
                // itemData into the original record instead, since the sizes must go back in that
                // record.
                TDrawItemStruct copy = *record;
                copy.itemData = reinterpret_cast<std::uintptr_t>(item);
                DrawItemHandler(copy, *item);
                // A Result of 1 marks the request as handled.
                message.Result = 1;
            }
        break;
    }
    case WM_MEASUREITEM: {
        auto* record = reinterpret_cast<TMeasureItemStruct*>(message.LParam);
        if (record && record->CtlType == ODT_MENU)
            if (TMenuItem* item = FindItem(record->itemID)) {
                record->itemData = reinterpret_cast<std::uintptr_t>(item);
                MeasureItemHandler(*record, *item);
                message.Result = 1;
            }
        break;
    }
    case WM_MENUSELECT: SelectHandler(message); break;
    default: break;
    }
    return false; // the form's other observers see the message too
}

void TExMainMenu::DrawItemHandler(TDrawItemStruct& record, TMenuItem& item)
{
    // Without a device context there is nothing to draw on.
    if (!record.hDC)
        return;
    const TPainterStateGuard guard(record.hDC);
    TCanvas canvas(record.hDC);
    // Canvas defaults are the menu font and colours, with bold for the default item. Selected
    // items get highlight colours, except in the two button styles, whose painter marks selection
    // with a bevel frame instead.
    AssignQFont(canvas.Font(), MenuFont());
    canvas.Font().SetColor(clMenuText);
    canvas.Brush().SetColor(clMenu);
    const TOwnerDrawState state = OwnerDrawStateFromFlags(record.itemState);
    if (state.Contains(odDefault))
        canvas.Font().SetStyle(canvas.Font().Style() + TFontStyles{fsBold});
    if (state.Contains(odSelected) && FStyle != TExMenuStyle::msBtnLowered && FStyle != TExMenuStyle::msBtnRaised) {
        canvas.Brush().SetColor(clHighlight);
        canvas.Font().SetColor(clHighlightText);
    }
    // The clip is intersected with the item rectangle, so the painter cannot draw outside its
    // item.
    record.hDC->setClipRect(record.rcItem.ToQt(), Qt::IntersectClip);
    TExCustomMenuItemPainter* painter = ActivePainter();
    // The painter holds the stack canvas only during this call. Detach's destructor re-attaches
    // the menu with a null canvas even if RenderItem throws.
    painter->Attach(this, &canvas, record.hwndItem);
    struct Detach {
        TExCustomMenuItemPainter* Painter;
        TExMainMenu* Menu;
        ~Detach() { Painter->Attach(Menu, nullptr); }
    } detach{painter, this};
    painter->RenderItem(&item, record.rcItem, state);
}

void TExMainMenu::MeasureItemHandler(TMeasureItemStruct& record, TMenuItem& item)
{
    // A fresh canvas is used only for measuring. The default item is made bold here too, so its
    // measured width matches its drawn width.
    TCanvas canvas;
    AssignQFont(canvas.Font(), MenuFont());
    if (item.Default())
        canvas.Font().SetStyle(canvas.Font().Style() + TFontStyles{fsBold});
    TExCustomMenuItemPainter* painter = ActivePainter();
    painter->Attach(this, &canvas);
    struct Detach {
        TExCustomMenuItemPainter* Painter;
        TExMainMenu* Menu;
        ~Detach() { Painter->Attach(Menu, nullptr); }
    } detach{painter, this};
    // The record's sizes go in as starting values for the painter. Negative results are clamped to
    // 0 before converting back to unsigned.
    int width = static_cast<int>(record.itemWidth);
    int height = static_cast<int>(record.itemHeight);
    painter->ComputeItemSize(&item, width, height);
    record.itemWidth = static_cast<UINT>(std::max(0, width));
    record.itemHeight = static_cast<UINT>(std::max(0, height));
}

void TExMainMenu::SelectHandler(const TMessage& message)
{
    // With the default cursor the menu leaves the window's cursor alone.
    if (Cursor == crDefault)
        return;
    auto* window = reinterpret_cast<QWidget*>(message.LParam);
    if (!window)
        return;
    // The low word of WParam is the command ID and the high word holds the MF_ flags.
    const UINT command = static_cast<UINT>(message.WParam & 0xFFFF);
    const UINT flags = static_cast<UINT>((message.WParam >> 16) & 0xFFFF);
    const TMenuItem* item = FindItem(command);
    // The plain cursor is used for unknown items, bar items that open a submenu, and selection not
    // made with the mouse. Any other item shows the menu's Cursor.
    const bool plain = !item || (IsBarItem(item) && item->Count() > 0) || !(flags & MF_MOUSESELECT);
    if (plain)
        window->unsetCursor();
    else
        window->setCursor(CursorShape(Cursor));
}
