/*
 * Implements a tab strip whose tabs are items of an owned collection; item edits and additions
 * reach the bar through the collection's Update and Notify, which call TabsChanged to revalidate
 * the selection, fire OnChange and recompute scrolling. Tab positions are computed on demand by
 * CalcTabsRects, which stores each tab's left edge in FTabLeft from the current painter's
 * measurements and the scroll position FLeftIndex; painting, hit testing, close-button checks and
 * MakeVisible all depend on it. When the tabs overflow, two small scroll buttons are created and
 * FBarWidth shrinks to the space left of them. Mouse handlers drive selection, the
 * press-and-release cycle of a tab's close button and drag-to-reorder, using several tab pointers
 * that DropTab clears when an item leaves the collection.
 */
#include "ExLib/run/panels/ExTabBar.h"

#include "ExLib/run/buttons/ExSpeedButton.h"

#include "Platform/controls/AlignLayout.h"

#include <array>
#include <QPainter>
#include <QToolTip>

// ---- tabs

TExTabBarItem::~TExTabBarItem()
{
    // Hiding the tab runs Changed while the item is still in its collection.
    SetPopupMenu(nullptr);
    SetVisible(false);
}

TExCustomTabBar* TExTabBarItem::TabBar() const
{
    // An item outside any collection has no bar, so Selected is false and SetSelected does
    // nothing.
    auto* items = static_cast<TExTabBarItems*>(Collection());
    return items ? &items->Bar() : nullptr;
}

void TExTabBarItem::SetCaption(const std::string& value)
{
    ChangeField(FCaption, value);
}

bool TExTabBarItem::Selected() const
{
    TExCustomTabBar* bar = TabBar();
    return bar && bar->SelectedTab() == this;
}

void TExTabBarItem::SetSelected(bool value)
{
    // Passing false does nothing; a tab loses the selection only when the bar selects something
    // else.
    if (TExCustomTabBar* bar = TabBar(); bar && value)
        bar->SelectTab(this);
}

bool TExTabBarItem::Enabled()
{
    // The stored flag is only a default that OnGetEnabled may override, so Selectable follows the
    // handler; Modified works the same way.
    bool enabled = FEnabled;
    if (OnGetEnabled)
        OnGetEnabled(this, enabled);
    return enabled;
}

void TExTabBarItem::SetEnabled(bool value)
{
    ChangeField(FEnabled, value);
}

bool TExTabBarItem::Modified()
{
    bool modified = FModified;
    if (OnGetModified)
        OnGetModified(this, modified);
    return modified;
}

void TExTabBarItem::SetModified(bool value)
{
    ChangeField(FModified, value);
}

void TExTabBarItem::SetImageIndex(int value)
{
    ChangeField(FImageIndex, value);
}

void TExTabBarItem::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    // -1 marks the position as stale, so the next TabRect recomputes all positions.
    FTabLeft = -1;
    Changed(false);
}

void TExTabBarItem::SetPopupMenu(TPopupMenu* menu)
{
    if (menu == FPopupMenu)
        return;
    FPopupMenu = menu;
    // Registering the bar lets its Notification clear FPopupMenu when the menu is destroyed; a tab
    // outside any bar registers nothing.
    if (menu)
        if (TExCustomTabBar* bar = TabBar())
            menu->FreeNotification(bar);
}

bool TExTabBarItem::Selectable()
{
    return FVisible && Enabled();
}

void TExTabBarItem::Assign(const TPersistent& source)
{
    // Only another tab item is copied field by field; the popup menu and the OnGet handlers are
    // not copied, and Changed runs once at the end.
    const auto* other = dynamic_cast<const TExTabBarItem*>(&source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    FCaption = other->FCaption;
    FHint = other->FHint;
    FShowHint = other->FShowHint;
    FImageIndex = other->FImageIndex;
    FEnabled = other->FEnabled;
    FVisible = other->FVisible;
    FModified = other->FModified;
    Tag = other->Tag;
    Changed(false);
}

TExTabBarItems::TExTabBarItems(TExCustomTabBar& bar)
    : TOwnedCollection(&bar, [] { return new TExTabBarItem; }), FBar(bar)
{
}

void TExTabBarItems::Notify(TCollectionItem* item, TCollectionNotification action)
{
    TOwnedCollection::Notify(item, action);
    // Every notification clears any of the bar's tab pointers that refer to this item.
    FBar.DropTab(item);
    // why: a tab that goes is still in the list here; the change that follows its removal
    // brings the bar up to date.
    if (action == TCollectionNotification::cnAdded)
        FBar.TabsChanged();
}

void TExTabBarItems::Update(TCollectionItem* item)
{
    TOwnedCollection::Update(item);
    // Property edits arriving through Changed refresh the bar the same way additions do.
    FBar.TabsChanged();
}

// ---- bar

TExCustomTabBar::TExCustomTabBar(TComponent* AOwner, QWidget* parent)
    : TCustomControl(AOwner, parent), FTabs(std::make_unique<TExTabBarItems>(*this))
{
    // The bar is created with mouse tracking so MouseMove runs with no button held, which hot
    // tracking and per-tab hints need; its default height is 23 pixels at the top of its parent.
    SetControlStyle(ControlStyle() - TControlStyle{csAcceptsControls});
    setMouseTracking(true);
    SetAlign(*this, TAlign::alTop);
    resize(width(), 23);
    FBarWidth = ClientWidth();
}

TExCustomTabBar::~TExCustomTabBar()
{
    // Setting this first makes Invalidate, TabsChanged and UpdateScrollButtons calls made during
    // teardown return early; the handlers are cleared so no events fire while the tabs are
    // destroyed.
    FDestroying = true;
    OnTabClosing = nullptr;
    OnTabClosed = nullptr;
    OnTabSelecting = nullptr;
    OnTabSelected = nullptr;
    OnChange = nullptr;
    SetPainter(nullptr);
    SetImages(nullptr);
    FTabs.reset();
}

TExTabBarPainter& TExCustomTabBar::CurrentPainter()
{
    // An assigned painter wins; otherwise the bar lazily builds and owns a modern painter, whose
    // changes also just repaint the bar.
    if (FPainter)
        return *FPainter;
    if (!FInternalPainter) {
        FInternalPainter = std::make_unique<TExModernTabBarPainter>(nullptr);
        FInternalPainter->OnChangeCallback = [this](TObject*) { ImagesNotify(); };
    }
    return *FInternalPainter;
}

void TExCustomTabBar::SetPainter(TExTabBarPainter* painter)
{
    if (FPainter) {
        FPainter->OnChangeCallback = nullptr;
        FPainter->RemoveFreeNotification(this);
    }
    if (painter) {
        // An external painter replaces the internal one, which is rebuilt on demand if the
        // external painter is later cleared or removed.
        FInternalPainter.reset();
        painter->FreeNotification(this);
        painter->OnChangeCallback = [this](TObject*) { ImagesNotify(); };
    }
    FPainter = painter;
    if (!FDestroying)
        Invalidate();
}

void TExCustomTabBar::SetImages(TCustomImageList* images)
{
    if (FImages.Set(images, [this](TObject*) { ImagesNotify(); }) && !FDestroying)
        Invalidate();
}

void TExCustomTabBar::SetPageList(TWinControlCore* control)
{
    // Null detaches the page list; a control that is not an ITabBarPageList is ignored and leaves
    // the current page list in place.
    if (!control) {
        if (FPageList)
            FPageList->RemoveFreeNotification(this);
        FPageList = nullptr;
        return;
    }
    auto* pages = dynamic_cast<ITabBarPageList*>(control);
    if (!pages)
        return;
    // The new page list immediately shows the selected tab's page, or page 0 when nothing is
    // selected.
    pages->ShowPage(FSelectedTab ? FSelectedTab->Index() : 0);
    if (FPageList)
        FPageList->RemoveFreeNotification(this);
    FPageList = control;
    control->FreeNotification(this);
}

void TExCustomTabBar::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    // The checks are independent, since one component can fill several roles at once.
    if (component == FPainter) {
        FPainter = nullptr;
        Invalidate();
    }
    if (FImages.Forget(component))
        Invalidate();
    if (component == static_cast<TComponent*>(FPageList))
        FPageList = nullptr;
    // FTabs is checked because notifications can still arrive after the destructor has released
    // the tabs.
    for (int i = 0; FTabs && i < FTabs->Count(); ++i)
        if (FTabs->Items(i)->FPopupMenu == component)
            FTabs->Items(i)->FPopupMenu = nullptr;
}

void TExCustomTabBar::SetOrientation(TExTabBarOrientation value)
{
    FOrientation = value;
    Invalidate();
}

void TExCustomTabBar::SetCloseButton(bool value)
{
    if (value == FCloseButton)
        return;
    FCloseButton = value;
    UpdateScrollButtons();
    Invalidate();
}

void TExCustomTabBar::SetHotTracking(bool value)
{
    FHotTracking = value;
    // Turning tracking off also drops the highlighted tab.
    if (!value)
        FHotTab = nullptr;
    Invalidate();
}

void TExCustomTabBar::SetAllowUnselected(bool value)
{
    if (value == FAllowUnselected)
        return;
    FAllowUnselected = value;
    // TabsChanged reapplies ValidTab, so turning the flag off selects a tab if one is selectable.
    TabsChanged();
}

void TExCustomTabBar::SetMargin(int value)
{
    if (value == FMargin)
        return;
    FMargin = value;
    // The margin shifts every tab, so the overflow and scroll buttons are recomputed.
    UpdateScrollButtons();
    Invalidate();
}

void TExCustomTabBar::SetBarHint(const std::string& hint)
{
    FBarHint = hint;
    SetHint(hint);
}

TCanvas& TExCustomTabBar::MeasureCanvas()
{
    return FMeasure;
}

// ---- geometry

void TExCustomTabBar::CalcTabsRects()
{
    TExTabBarPainter& painter = CurrentPainter();
    TCanvas& canvas = MeasureCanvas();
    // x runs along the visible tabs and shown counts them. The first FLeftIndex visible tabs are
    // scrolled out: their widths pile up in offset, x restarts at 0, and they get negative lefts,
    // never -1. Example: margin 0, tabs 60 and 70 wide with dividers, FLeftIndex 1: the first tab
    // gets -70, the second 0, giving FTotalWidth 130 and FRightEdge 70.
    int x = FMargin, offset = 0, shown = 0;
    for (int i = 0; i < FTabs->Count(); ++i) {
        TExTabBarItem& tab = *FTabs->Items(i);
        if (!tab.Visible()) {
            tab.FTabLeft = -1;
            continue;
        }
        tab.FTabLeft = x;
        x += painter.MeasureTab(canvas, tab).cx + painter.TabDividerWidth(canvas, tab);
        if (shown < FLeftIndex) {
            // Scrolled out: the first tab shown then starts at 0.
            offset += x;
            x = 0;
            tab.FTabLeft = -offset - 10;
        }
        ++shown;
    }
    FTotalWidth = offset + x;
    FRightEdge = x;
}

TRect TExCustomTabBar::TabRect(TExTabBarItem* tab)
{
    // A null or hidden tab gets a rectangle of -1s, which the hit tests in this file never match.
    if (!tab || !tab->Visible())
        return {-1, -1, -1, -1};
    if (tab->FTabLeft == -1)
        CalcTabsRects();
    const TSize size = CurrentPainter().MeasureTab(MeasureCanvas(), *tab);
    // With toBottom the tab hangs from y 0; otherwise it sits on the client's bottom edge.
    if (FOrientation == TExTabBarOrientation::toBottom)
        return {tab->FTabLeft, 0, tab->FTabLeft + size.cx, size.cy};
    return {tab->FTabLeft, ClientHeight() - size.cy, tab->FTabLeft + size.cx, ClientHeight()};
}

TExTabBarItem* TExCustomTabBar::TabAtPos(TPoint point)
{
    CalcTabsRects();
    // With scroll buttons present, points at or right of FBarWidth lie over the buttons, not over
    // a tab.
    if (FScrollLeft && point.X >= FBarWidth)
        return nullptr;
    for (int i = 0; i < FTabs->Count(); ++i)
        if (TExTabBarItem* tab = FTabs->Items(i); tab->Visible() && TabRect(tab).Contains(point))
            return tab;
    return nullptr;
}

bool TExCustomTabBar::InCloseButton(TExTabBarItem* tab, TPoint point)
{
    return FCloseButton && tab &&
           CurrentPainter().CloseButtonBounds(MeasureCanvas(), *tab, TabRect(tab)).Contains(point);
}

// ---- scrolling

QImage TExCustomTabBar::ArrowPicture(bool left)
{
    // Each arrow is drawn once into an 8x8 white image with a black triangle and cached; the left
    // one points left, its tip at (1, 3).
    QImage& picture = left ? FLeftArrow : FRightArrow;
    if (picture.isNull()) {
        picture = QImage(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::black);
        const std::array<QPoint, 3> triangle = left ? std::array<QPoint, 3>{QPoint(4, 0), QPoint(4, 6), QPoint(1, 3)}
                                                    : std::array<QPoint, 3>{QPoint(2, 0), QPoint(2, 6), QPoint(5, 3)};
        painter.drawPolygon(triangle.data(), 3);
    }
    return picture;
}

void TExCustomTabBar::UpdateScrollButtons()
{
    if (FDestroying)
        return;
    CalcTabsRects();
    const int width = ClientWidth(), height = ClientHeight();
    // The buttons go when everything fits: either the total width is under the client width, or
    // the bar is not scrolled and the last tab ends within it. The scroll position resets, so
    // positions are recomputed.
    if (FTotalWidth < width || (FLeftIndex == 0 && width >= FRightEdge)) {
        for (TExSpeedButton* button : {FScrollLeft, FScrollRight})
            if (button) {
                // why: a button may be the one whose click got us here.
                button->Hide();
                button->deleteLater();
            }
        FScrollLeft = FScrollRight = nullptr;
        FLeftIndex = 0;
        CalcTabsRects();
        FBarWidth = width;
        Invalidate();
        return;
    }
    // Both buttons are created together, so checking the left one suffices; each click handler
    // passes its own button to ScrollButtonPressed.
    if (!FScrollLeft) {
        for (bool left : {true, false}) {
            auto* button = new TExSpeedButton(this, this);
            button->SetFlat(FFlatScrollButtons);
            button->SetGlyph(ArrowPicture(left));
            button->OnClick = [this, button](TObject*) { ScrollButtonPressed(button); };
            button->Show();
            (left ? FScrollLeft : FScrollRight) = button;
        }
    }
    // The buttons are 12x12 in the bottom-right corner: at width 400 and height 23 they sit at
    // (374, 9) and (386, 9), and FBarWidth becomes 372.
    FScrollLeft->SetBounds(width - 26, height - 14, 12, 12);
    FScrollRight->SetBounds(width - 14, height - 14, 12, 12);
    FBarWidth = FScrollLeft->Left() - 2;
    // Left scrolling is possible once scrolled; right scrolling while tabs end past the client
    // width.
    FScrollLeft->SetEnabled(FLeftIndex > 0);
    FScrollRight->SetEnabled(width < FRightEdge);
}

void TExCustomTabBar::SetFlatScrollButtons(bool value)
{
    // Flatness is applied only when a button is created, so both buttons are rebuilt.
    FFlatScrollButtons = value;
    for (TExSpeedButton* button : {FScrollLeft, FScrollRight})
        if (button) {
            button->Hide();
            button->deleteLater();
        }
    FScrollLeft = FScrollRight = nullptr;
    UpdateScrollButtons();
}

void TExCustomTabBar::ScrollButtonPressed(TExSpeedButton* button)
{
    // The left button steps back and the other steps forward; SetLeftIndex keeps the index at 0 or
    // above.
    SetLeftIndex(FLeftIndex + (button == FScrollLeft ? -1 : 1));
}

void TExCustomTabBar::SetLeftIndex(int value)
{
    value = std::max(0, value);
    if (value == FLeftIndex)
        return;
    FLeftIndex = value;
    UpdateScrollButtons();
    Invalidate();
}

void TExCustomTabBar::MakeVisible(TExTabBarItem* tab)
{
    if (!tab || !tab->Visible())
        return;
    const int before = FLeftIndex;
    // With no room for tabs the scroll position simply resets.
    if (FBarWidth <= 0) {
        FLeftIndex = 0;
    } else {
        CalcTabsRects();
        // Scrolls right one tab at a time, recomputing each step, until the tab's right edge fits
        // or no further step is possible.
        while (TabRect(tab).Right > FBarWidth && FLeftIndex + 1 < FTabs->Count()) {
            ++FLeftIndex;
            CalcTabsRects();
        }
        // why: a tab scrolled out to the left comes back into view whatever its distance.
        while (TabRect(tab).Left < 0 && FLeftIndex > 0) {
            --FLeftIndex;
            CalcTabsRects();
        }
    }
    // Buttons and repaint are updated only when the scroll position moved.
    if (FLeftIndex != before) {
        UpdateScrollButtons();
        Invalidate();
    }
}

void TExCustomTabBar::Resize()
{
    TCustomControl::Resize();
    UpdateScrollButtons();
}

// ---- selection

TExTabBarItem* TExCustomTabBar::ValidTab(TExTabBarItem* tab)
{
    // A selectable tab stands. Otherwise, unless unselected is allowed, the nearest selectable tab
    // after it is taken, then the nearest before it. Example: tab 1 hidden with tab 2 disabled and
    // tab 3 enabled gives tab 3. With no tab given, the first selectable one is taken.
    if (tab && tab->Selectable())
        return tab;
    if (tab) {
        if (FAllowUnselected)
            return nullptr;
        for (int i = tab->Index() + 1; i < FTabs->Count(); ++i)
            if (FTabs->Items(i)->Selectable())
                return FTabs->Items(i);
        for (int i = tab->Index() - 1; i >= 0; --i)
            if (FTabs->Items(i)->Selectable())
                return FTabs->Items(i);
        return nullptr;
    }
    if (!FAllowUnselected)
        for (int i = 0; i < FTabs->Count(); ++i)
            if (FTabs->Items(i)->Selectable())
                return FTabs->Items(i);
    return nullptr;
}

bool TExCustomTabBar::QueryTabSelect(TExTabBarItem* tab)
{
    bool allow = true;
    // The handler vetoes by setting allow to false.
    if (OnTabSelecting)
        OnTabSelecting(this, tab, allow);
    return allow;
}

void TExCustomTabBar::AfterTabSelect(TExTabBarItem* tab)
{
    // A null selection leaves the page list as it is, but OnTabSelected still fires.
    if (auto* pages = dynamic_cast<ITabBarPageList*>(FPageList); pages && tab)
        pages->ShowPage(tab->Index());
    if (OnTabSelected)
        OnTabSelected(this, tab);
}

void TExCustomTabBar::SelectTab(TExTabBarItem* tab)
{
    // Null passes the selectability check, so clearing the selection still goes through
    // OnTabSelecting. The tab is stored, repainted and scrolled into view before listeners are
    // told.
    if (tab == FSelectedTab || (tab && !tab->Selectable()) || !QueryTabSelect(tab))
        return;
    FSelectedTab = tab;
    Invalidate();
    MakeVisible(tab);
    AfterTabSelect(tab);
}

// Called from the collection's Notify for each item notification.
void TExCustomTabBar::DropTab(const TCollectionItem* tab)
{
    // why: a tab on its way out is only compared, never used.
    for (TExTabBarItem** held : {&FSelectedTab, &FHotTab, &FClosingTab, &FCloseButtonDown, &FDropTarget})
        if (*held && static_cast<const TCollectionItem*>(*held) == tab)
            *held = nullptr;
}

void TExCustomTabBar::TabsChanged()
{
    if (FDestroying || !FTabs)
        return;
    // A selected tab that became hidden or disabled hands the selection to a neighbour, subject to
    // OnTabSelecting.
    SelectTab(ValidTab(FSelectedTab));
    Invalidate();
    if (OnChange)
        OnChange(this);
    UpdateScrollButtons();
}

void TExCustomTabBar::ImagesNotify()
{
    if (!FDestroying)
        Invalidate();
}

// ---- closing

bool TExCustomTabBar::QueryTabClose(TExTabBarItem* tab)
{
    bool allow = true;
    if (OnTabClosing)
        OnTabClosing(this, tab, allow);
    return allow;
}

void TExCustomTabBar::AfterTabClose(TExTabBarItem* tab)
{
    // With AutoFreeClosed the tab is hidden before OnTabClosed runs and deleted afterwards, also
    // when the handler throws, in which case the exception is passed on.
    if (AutoFreeClosed)
        tab->SetVisible(false);
    try {
        if (OnTabClosed)
            OnTabClosed(this, tab);
    } catch (...) {
        if (AutoFreeClosed)
            delete tab;
        throw;
    }
    if (AutoFreeClosed)
        delete tab;
}

// ---- painting

void TExCustomTabBar::DrawOneTab(TCanvas& canvas, TExTabBarItem& tab)
{
    if (FDestroying || !tab.Visible())
        return;
    const TRect r = TabRect(&tab);
    // Tabs ending left of 0 or starting at or past FBarWidth are skipped; partly visible ones are
    // drawn and cut by Paint's clip.
    if (r.Right < 0 || r.Left >= FBarWidth)
        return;
    TExTabBarPainter& painter = CurrentPainter();
    painter.PaintTabItem(canvas, tab, r);
    const int divider = painter.TabDividerWidth(canvas, tab);
    // The divider fills the strip just right of the tab, as wide as the painter reports.
    painter.PaintTabDivider(canvas, tab, {r.Right, r.Top, r.Right + divider - 1, r.Bottom});
}

void TExCustomTabBar::Paint()
{
    CalcTabsRects();
    const TRect client = ClientRect();
    // Drawing goes into an image of at least 1x1, so an empty client still gets a valid image, and
    // the image is copied to the screen in one step.
    QImage image(std::max(1, client.Width()), std::max(1, client.Height()), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        TCanvas canvas(&painter);
        TExTabBarPainter& tabPainter = CurrentPainter();
        tabPainter.PaintBarBackground(canvas, *this, client);
        if (FBarWidth > 0) {
            if (FScrollLeft)
                canvas.IntersectClipRect({0, 0, FBarWidth, client.Bottom});
            for (int i = 0; i < FTabs->Count(); ++i)
                DrawOneTab(canvas, *FTabs->Items(i));
            if (FDropTarget && FSelectedTab)
                tabPainter.PaintMoveMarker(canvas, *FDropTarget, FDropTarget->Index() < FSelectedTab->Index());
        }
        // The canvas lets go of the QPainter before the painter's scope ends; the finished image
        // is drawn only after that.
        canvas.SetHandle(nullptr);
    }
    Canvas().Draw(0, 0, image);
}

void TExCustomTabBar::WndProc(TMessage& message)
{
    switch (message.Msg) {
    // Erasing is skipped because Paint covers the whole client with its image.
    case WM_ERASEBKGND: message.Result = 1; return;
    case CM_MOUSELEAVE:
        if (FHotTab) {
            FHotTab = nullptr;
            Invalidate();
        }
        break;
    default: break;
    }
    TCustomControl::WndProc(message);
}

// ---- mouse

void TExCustomTabBar::UpdateHint(TExTabBarItem* tab)
{
    // A tab's own hint is used only when it has ShowHint set; otherwise the bar's hint applies.
    const std::string text = tab && tab->ShowHint() ? tab->Hint() : FBarHint;
    if (text == Hint())
        return;
    // The visible tooltip is hidden when the text changes, so the new text appears on the next
    // show.
    QToolTip::hideText();
    SetHint(text);
}

void TExCustomTabBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbLeft) {
        // Each left press starts with no pending close.
        FClosingTab = nullptr;
        FCloseButtonDown = nullptr;
        TExTabBarItem* previous = FSelectedTab;
        TExTabBarItem* tab = TabAtPos({x, y});
        if (tab)
            SelectTab(tab);
        // A close press counts only on the tab that ended up selected; with SelectBeforeClose it
        // must already have been selected, so a first click only selects. OnTabClosing is asked at
        // press time.
        if (tab && tab == FSelectedTab && FCloseButton && (!SelectBeforeClose || previous == tab) &&
            InCloseButton(tab, {x, y}) && QueryTabClose(tab)) {
            FClosingTab = FCloseButtonDown = tab;
            Invalidate();
        }
        const bool onlyLeft = shift.Contains(ssLeft) && !shift.Contains(ssRight) && !shift.Contains(ssMiddle);
        // Dragging starts only when no close press is pending and the left button alone is held.
        if (!FCloseButtonDown && AllowTabMoving && onlyLeft)
            BeginDrag(false);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TExCustomTabBar::MouseMove(TShiftState shift, int x, int y)
{
    TExTabBarItem* tab = TabAtPos({x, y});
    const bool anyButton = shift.Contains(ssLeft) || shift.Contains(ssRight) || shift.Contains(ssMiddle);
    // The highlighted tab changes only while no button is held.
    if (FHotTracking && !anyButton && tab != FHotTab) {
        FHotTab = tab;
        Invalidate();
    }
    if (FClosingTab && FCloseButton && shift.Contains(ssLeft)) {
        // While the button is held after a close press, the pressed look follows whether the
        // pointer is inside that close button, so moving out shows the press as cancelled.
        TExTabBarItem* down = InCloseButton(FClosingTab, {x, y}) ? FClosingTab : nullptr;
        if (down != FCloseButtonDown) {
            FCloseButtonDown = down;
            Invalidate();
        }
    }
    UpdateHint(tab);
    TCustomControl::MouseMove(shift, x, y);
}

void TExCustomTabBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // With a menu of its own the bar leaves the right click to that menu.
    if (button == TMouseButton::mbRight && RightClickSelect && !PopupMenu()) {
        TExTabBarItem* tab = TabAtPos({x, y});
        if (tab && tab->Selectable()) {
            SelectTab(tab);
            // The tab's menu opens only when the selection actually moved to it.
            if (tab->PopupMenu() && tab == FSelectedTab) {
                const TPoint at = ClientToScreen({x, y});
                tab->PopupMenu()->Popup(at.X, at.Y);
            }
        }
    } else if (button == TMouseButton::mbLeft) {
        if (TExTabBarItem* tab = FCloseButtonDown; tab && FCloseButton) {
            // Positions are recomputed before testing the release point.
            CalcTabsRects();
            if (InCloseButton(tab, {x, y})) {
                // The pointers are cleared before AfterTabClose, which may delete the tab.
                FClosingTab = FCloseButtonDown = nullptr;
                AfterTabClose(tab);
            }
        }
    }
    // Any other release cancels a pending close press.
    if (FClosingTab || FCloseButtonDown) {
        FClosingTab = FCloseButtonDown = nullptr;
        Invalidate();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

// ---- moving tabs

bool TExCustomTabBar::DragOverAt(TPoint point)
{
    if (!AllowTabMoving)
        return false;
    TExTabBarItem* tab = TabAtPos(point);
    // A drop is accepted only over a tab other than the selected one; the marker repaints only
    // when its target changes.
    const bool accept = FSelectedTab && tab && tab != FSelectedTab;
    if (accept && tab != FDropTarget) {
        FDropTarget = tab;
        Invalidate();
    } else if (!accept && FDropTarget) {
        FDropTarget = nullptr;
        Invalidate();
    }
    return accept;
}

void TExCustomTabBar::DragDropAt(TPoint point)
{
    if (AllowTabMoving && FSelectedTab) {
        if (TExTabBarItem* tab = TabAtPos(point))
            FSelectedTab->SetIndex(tab->Index());
    }
    FDropTarget = nullptr;
    Invalidate();
}

void TExCustomTabBar::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    // Only the bar's own drags are handled here; OnDragOver may still refuse.
    if (AllowTabMoving && source == this && state != TDragState::dsDragLeave && DragOverAt({x, y})) {
        accept = true;
        if (OnDragOver)
            OnDragOver(this, source, x, y, state, accept);
        return;
    }
    // Otherwise the marker is dropped and the base class handles the drag.
    if (FDropTarget) {
        FDropTarget = nullptr;
        Invalidate();
    }
    TCustomControl::DragOver(source, x, y, state, accept);
}

void TExCustomTabBar::DragDrop(TObject* source, int x, int y)
{
    if (AllowTabMoving && source == this)
        DragDropAt({x, y});
    TCustomControl::DragDrop(source, x, y);
}

void TExCustomTabBar::DoEndDrag(TObject* target, int x, int y)
{
    // A null target means the drop did not land, so the marker is cleared.
    if (!target)
        DragCanceled();
    TCustomControl::DoEndDrag(target, x, y);
}

void TExCustomTabBar::DragCanceled()
{
    FDropTarget = nullptr;
    Invalidate();
}
