/*
 * Builds menus as trees of TMenuItem objects over Qt actions. Each item owns a QAction that
 * carries a process-wide command number, and UpdateAction copies the item's properties into it. An
 * item's sub-items live in a TMenuWindow that Container creates on first need, while the root
 * item's container is the menu bar or pop-up window given through InitRoot. The windows send Qt's
 * action add, change and remove events back to their parent item, which adopts actions inserted
 * straight into the window as items that follow those actions. Hovering sends WM_MENUSELECT to the
 * menu's window control. With OwnerDraw on, a proxy style sends item measuring and painting there
 * as WM_MEASUREITEM and WM_DRAWITEM, and falls back to the base style when the control returns 0.
 */
#include "Platform/controls/Menus.h"

#include "Platform/controls/Keys.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/graphics/PainterState.h"
#include "Platform/core/QtBridge.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <atomic>

namespace {

// Command numbers start at 1 and are never reused; the atomic counter is shared by every item,
// including each menu's root.
UINT NextCommand()
{
    static std::atomic<UINT> next{1};
    return next++;
}

// What the owner-draw style needs to know of a menu window.
class IMenuWindow {
public:
    virtual ~IMenuWindow() = default;
    virtual TMenu* OwnerMenu() const = 0;
    // The item whose sub-items the window shows.
    virtual TMenuItem* ParentItem() const = 0;
    // The action whose style option was made last: the one being measured or drawn.
    virtual const QAction* StyledAction() const = 0;

protected:
    IMenuWindow() = default;
    IMenuWindow(const IMenuWindow&) = default;
    IMenuWindow& operator=(const IMenuWindow&) = default;
};

// Tells the item of a menu window that one of the window's actions came, changed or went.
void ForwardActionEvent(const QWidget& window, TMenuItem* item, const QActionEvent* event)
{
    // No item, or an event without an action, is dropped.
    if (!item || !event->action())
        return;
    // Exceptions are caught here so that none escapes into Qt's event dispatch.
    try {
        switch (event->type()) {
        case QEvent::ActionAdded:
            // The base class has already handled the add, so the index is the action's position in
            // the window's list; ActionAdded clamps it.
            item->ActionAdded(event->action(), static_cast<int>(window.actions().indexOf(event->action())));
            break;
        case QEvent::ActionRemoved: item->ActionRemoved(event->action()); break;
        case QEvent::ActionChanged: item->ActionChanged(event->action()); break;
        default: break;
        }
    } catch (...) {
        HandleCurrentException();
    }
}

// The item that a menu window shows for `action`.
TMenuItem* ItemShowing(const QWidget* window, const QAction* action)
{
    // A window that is not one of these menu windows yields no item.
    const auto* menuWindow = dynamic_cast<const IMenuWindow*>(window);
    TMenuItem* parent = menuWindow ? menuWindow->ParentItem() : nullptr;
    // Only direct children are searched, so the action must be one of this window's own.
    return parent && action ? parent->ItemOfAction(action) : nullptr;
}

// A drop-down window. It belongs to an item (or to a pop-up menu) and finds its menu through it.
// Items with a break lay it out in columns (MenuColumns.h).
class TMenuWindow : public QMenu, public IMenuWindow, public IMenuColumnsHost {
public:
    // A sub-menu window is given its item, and a pop-up root is given its menu. The columns use
    // this window's initStyleOption, so measuring through them also records FStyled.
    TMenuWindow(TMenuItem* item, TMenu* menu)
        : FItem(item), FMenu(menu),
          FColumns(*this, [this](QStyleOptionMenuItem* option, const QAction* action) { initStyleOption(option, action); })
    {
        QObject::connect(this, &QMenu::hovered, this, [this](QAction* action) {
            try {
                TMenu* m = OwnerMenu();
                if (m)
                    m->ItemHovered(this, action);
                // why: an owner-drawn selection reaches into the frame, and items in columns lie
                // elsewhere than where Qt repaints them.
                if ((m && m->OwnerDraw()) || FColumns.Active())
                    update();
            } catch (...) {
                HandleCurrentException();
            }
        });
    }
    // A pop-up root answers with its own menu; a sub-menu window climbs to the menu through its
    // item.
    TMenu* OwnerMenu() const override { return FMenu ? FMenu : (FItem ? FItem->GetParentMenu() : nullptr); }
    // A pop-up root's items are its menu's root item.
    TMenuItem* ParentItem() const override { return FItem ? FItem : (FMenu ? FMenu->Items() : nullptr); }
    const QAction* StyledAction() const override { return FStyled; }
    const TMenuColumns& Columns() const override { return FColumns; }

    QSize sizeHint() const override
    {
        QSize size;
        // With columns, the window's size comes from the column layout.
        if (!FColumns.Layout(&size).empty())
            return size;
        return QMenu::sizeHint();
    }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        // The style's Measure and Draw get no action argument, so they read this last-styled
        // action through StyledAction.
        FStyled = action;
    }

    void actionEvent(QActionEvent* event) override
    {
        // The base runs first, so actions() already reflects the change when the index is looked
        // up.
        QMenu::actionEvent(event);
        ForwardActionEvent(*this, ParentItem(), event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (!FColumns.Paint(event))
            QMenu::paintEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!FColumns.MouseMove(event))
            QMenu::mouseMoveEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!FColumns.MousePress(event))
            QMenu::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The window's own triggering of its active item: Return does it.
        const auto trigger = [this] {
            // A Return press handed to QMenu's own key handling triggers the action that
            // MouseRelease has just made active.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QMenu::keyPressEvent(&enter);
        };
        if (!FColumns.MouseRelease(event, trigger))
            QMenu::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Checking Active first skips building the layout when there are no columns.
        if (!FColumns.Active() || !FColumns.KeyPress(event))
            QMenu::keyPressEvent(event);
    }

private:
    TMenuItem* FItem;
    TMenu* FMenu;
    TMenuColumns FColumns;
    mutable const QAction* FStyled = nullptr;
};

class TMenuBarWidget : public QMenuBar, public IMenuWindow {
public:
    explicit TMenuBarWidget(TMenu* menu) : FMenu(menu)
    {
        QObject::connect(this, &QMenuBar::hovered, this, [this](QAction* action) {
            try {
                // FMenu is not checked for null; TMainMenu always builds the bar with itself as
                // the menu.
                FMenu->ItemHovered(this, action);
            } catch (...) {
                HandleCurrentException();
            }
        });
    }
    TMenu* OwnerMenu() const override { return FMenu; }
    TMenuItem* ParentItem() const override { return FMenu->Items(); }
    const QAction* StyledAction() const override { return FStyled; }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenuBar::initStyleOption(option, action);
        FStyled = action;
    }

    void actionEvent(QActionEvent* event) override
    {
        QMenuBar::actionEvent(event);
        ForwardActionEvent(*this, ParentItem(), event);
    }

private:
    TMenu* FMenu;
    mutable const QAction* FStyled = nullptr;
};

// Keeps a press inside a screen rectangle from reaching anything once it has closed the menu.
class TNoReplayFilter : public QObject {
public:
    TNoReplayFilter(QMenu& menu, const TRect& area) : FMenu(menu), FArea(area) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees only presses on the watched pop-up and never consumes them. It only sets
        // WA_NoMouseReplay, so the press that closes the pop-up is not replayed to the widget
        // under it.
        if (watched == &FMenu && event->type() == QEvent::MouseButtonPress) {
            const auto* me = static_cast<QMouseEvent*>(event);
            const QPoint global = me->globalPosition().toPoint();
            // FArea is in screen coordinates, so it is compared with the global position.
            if (!FMenu.rect().contains(me->position().toPoint()) && FArea.Contains(TPoint::FromQt(global)))
                FMenu.setAttribute(Qt::WA_NoMouseReplay, true);
        }
        return false;
    }

private:
    QMenu& FMenu;
    TRect FArea;
};

} // namespace

// ---- owner drawing

class TOwnerDrawMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        // Only the owner-draw frame width is kept; the margins and spacings become 0, so items
        // start right at the frame.
        case PM_MenuPanelWidth: return OwnerDrawMenuFrame;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuBarItemSpacing:
        case PM_MenuBarPanelWidth:
        case PM_MenuBarHMargin:
        case PM_MenuBarVMargin:
        case PM_MenuDesktopFrameWidth: return 0;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // When Measure declines, the base style sizes the item.
        if (type == CT_MenuItem || type == CT_MenuBarItem)
            if (const auto measured = Measure(widget, type == CT_MenuItem))
                return *measured;
        if (type == CT_Menu)
            return size;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // When Draw declines, the base style paints the item.
        if ((element == CE_MenuItem || element == CE_MenuBarItem) &&
            Draw(static_cast<const QStyleOptionMenuItem*>(option), painter, widget, element == CE_MenuItem))
            return;
        if (element == CE_MenuEmptyArea)
            return; // the panel is filled before the items, the frame drawn by the items
        if (element == CE_MenuBarEmptyArea) {
            painter->fillRect(option->rect, ToQColor(clMenu));
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_PanelMenu: {
            // The classic raised frame; item painters may draw over it.
            const QRect r = option->rect;
            painter->fillRect(r, ToQColor(clMenu));
            const struct {
                TColor TopLeft, BottomRight;
            } rings[] = {{cl3DLight, cl3DDkShadow}, {clBtnHighlight, clBtnShadow}};
            for (int i = 0; i < 2; ++i) {
                // Ring i is inset by i at the top left and by i+1 at the bottom right. For
                // QRect(0,0,100,50), ring 0 spans 0 to 98 by 0 to 48, and ring 1 spans 1 to 97 by
                // 1 to 47.
                const QRect ring = r.adjusted(i, i, -i - 1, -i - 1);
                painter->setPen(ToQColor(rings[i].TopLeft));
                painter->drawLine(ring.topLeft(), ring.topRight());
                painter->drawLine(ring.topLeft(), ring.bottomLeft());
                painter->setPen(ToQColor(rings[i].BottomRight));
                painter->drawLine(ring.bottomLeft(), ring.bottomRight());
                painter->drawLine(ring.topRight(), ring.bottomRight());
            }
            return;
        }
        case PE_FrameMenu:
        // Nothing is drawn for these, because the panel primitive above already paints the frame.
        case PE_PanelMenuBar: return;
        default: QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

private:
    static const IMenuWindow* WindowOf(const QWidget* widget) { return dynamic_cast<const IMenuWindow*>(widget); }

    // The width Qt adds for shortcut texts after measuring the items (as QMenu computes it).
    static int ShortcutColumn(const QWidget* widget)
    {
        int width = 0;
        const QFontMetrics metrics = widget->fontMetrics();
        // This follows Layout's tab and shortcut rule, but skips separators and hidden actions.
        for (const QAction* action : widget->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString text = action->text();
            const qsizetype tab = text.indexOf(QLatin1Char('\t'));
            if (tab >= 0)
                width = std::max(width, metrics.horizontalAdvance(text.mid(tab + 1)));
            else if (!action->shortcut().isEmpty())
                width = std::max(width, metrics.horizontalAdvance(action->shortcut().toString(QKeySequence::NativeText)));
        }
        return width;
    }

    static std::optional<QSize> Measure(const QWidget* widget, bool dropDown)
    {
        const IMenuWindow* window = WindowOf(widget);
        TMenu* menu = window ? window->OwnerMenu() : nullptr;
        const QAction* action = window ? window->StyledAction() : nullptr;
        TWinControlCore* target = menu ? menu->WindowControl() : nullptr;
        // Owner drawing needs a menu window, an action being styled, and a window control to ask.
        if (!action || !target)
            return std::nullopt;
        const TMenuItem* item = ItemShowing(widget, action);
        if (!item)
            return std::nullopt;
        TMeasureItemStruct record;
        record.itemID = item->Command();
        // A result of 0 from WM_MEASUREITEM means the control did not measure, and Qt's size is
        // used.
        if (target->Perform(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&record)) == 0)
            return std::nullopt;
        // Qt adds the shortcut column back after measuring, so it is subtracted here first. For
        // example, an item width of 120 with a widest key of 40 gives 80 plus the padding, and the
        // result is never below 0.
        int width = static_cast<int>(record.itemWidth) + OwnerDrawItemPadding;
        if (dropDown)
            width -= ShortcutColumn(widget);
        return QSize(std::max(0, width), static_cast<int>(record.itemHeight));
    }

    static bool Draw(const QStyleOptionMenuItem* option, QPainter* painter, const QWidget* widget, bool dropDown)
    {
        const IMenuWindow* window = WindowOf(widget);
        TMenu* menu = window ? window->OwnerMenu() : nullptr;
        const QAction* action = window ? window->StyledAction() : nullptr;
        TWinControlCore* target = menu ? menu->WindowControl() : nullptr;
        if (!action || !target)
            return false;
        const TMenuItem* item = ItemShowing(widget, action);
        if (!item)
            return false;
        TDrawItemStruct record;
        record.itemID = item->Command();
        // hwndItem carries the window widget pointer.
        record.hwndItem = const_cast<QWidget*>(widget);
        const QStyle::State state = option->state;
        if (!(state & State_Enabled))
            record.itemState |= ODS_GRAYED | ODS_DISABLED;
        if (dropDown) {
            if (state & State_Selected)
                record.itemState |= ODS_SELECTED;
            if (option->checked)
                record.itemState |= ODS_CHECKED;
            if (option->menuItemType == QStyleOptionMenuItem::DefaultItem)
                record.itemState |= ODS_DEFAULT;
        } else if (state & State_Selected) {
            // A selected bar item that is sunken (its drop-down is open) is marked ODS_SELECTED; a
            // selected one that is not sunken is marked ODS_HOTLIGHT.
            record.itemState |= (state & State_Sunken) ? ODS_SELECTED : ODS_HOTLIGHT;
        }
        // The guard restores the painter after the translate below.
        const TPainterStateGuard guard(painter);
        TRect r = TRect::FromQt(option->rect);
        if (dropDown) {
            // The shift and the offset cancel out, so the item stays where Qt placed it. Its
            // coordinates are simply smaller by the frame: with a frame of 3, an item at (3,3)
            // reaches the handler at (0,0).
            painter->translate(OwnerDrawMenuFrame, OwnerDrawMenuFrame);
            OffsetRect(r, -OwnerDrawMenuFrame, -OwnerDrawMenuFrame);
        }
        record.hDC = painter;
        record.rcItem = r;
        // A nonzero reply means the control painted the item; 0 lets the base style paint it.
        return target->Perform(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&record)) != 0;
    }
};

// ---- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner), FCommand(NextCommand()), FAction(std::make_unique<QAction>()), FActionInUse(FAction.get())
{
    // The QAction carries the item's command number as its data.
    FAction->setData(FCommand);
    FAction->setShortcutVisibleInContextMenu(true);
    // Triggering the action runs Click, and any exception stays inside this handler.
    QObject::connect(FAction.get(), &QAction::triggered, FAction.get(), [this] {
        try {
            Click();
        } catch (...) {
            HandleCurrentException();
        }
    });
}

TMenuItem::~TMenuItem()
{
    // The item leaves its parent first. Each child is then removed before it is deleted, so the
    // child's destructor finds no parent to leave.
    Destroying();
    if (FParent)
        FParent->Remove(this);
    while (!FItems.empty()) {
        TMenuItem* child = FItems.back();
        Remove(child);
        delete child;
    }
    // The sub-window goes last, after every child's action has been taken out of it.
    QObject::disconnect(FAction.get(), nullptr, nullptr, nullptr);
    FSubMenu.reset();
}

void TMenuItem::SetCaption(const std::string& caption)
{
    // An unchanged value does nothing; a changed one is copied into the action by UpdateAction.
    if (caption == FCaption)
        return;
    FCaption = caption;
    UpdateAction();
}

void TMenuItem::SetShortCut(TShortCut shortCut)
{
    if (shortCut == FShortCut)
        return;
    FShortCut = shortCut;
    UpdateAction();
}

void TMenuItem::SetChecked(bool checked)
{
    if (checked == FChecked)
        return;
    FChecked = checked;
    UpdateAction();
}

void TMenuItem::SetBreak(TMenuBreak value)
{
    if (value == FBreak)
        return;
    FBreak = value;
    UpdateAction();
}

void TMenuItem::SetRadioItem(bool value)
{
    // The radio flag is only stored and is not copied into the action.
    FRadioItem = value;
}

void TMenuItem::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    UpdateAction();
}

void TMenuItem::SetVisible(bool visible)
{
    if (visible == FVisible)
        return;
    FVisible = visible;
    UpdateAction();
}

void TMenuItem::SetDefault(bool value)
{
    if (value == FDefault)
        return;
    FDefault = value;
    UpdateAction();
}

void TMenuItem::SetImageIndex(int index)
{
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    UpdateIcon();
}

void TMenuItem::SetHint(const std::string& hint)
{
    FHint = hint;
    // For a hint of the form "short|long", the status tip gets the text after the first '|'.
    // "Open|Opens a file" gives "Opens a file"; a hint without '|' is used whole.
    const size_t bar = hint.find('|');
    FAction->setStatusTip(QStr(bar == std::string::npos ? hint : hint.substr(bar + 1)));
}

void TMenuItem::SetBitmap(const QImage& bitmap)
{
    FBitmap = bitmap;
    UpdateIcon();
}

// The rebuild flag tells the menu whether the item list changed; TMenu::MenuChanged itself ignores
// both arguments.
void TMenuItem::Changed(bool rebuild)
{
    if (TMenu* menu = GetParentMenu())
        menu->MenuChanged(this, rebuild);
}

void TMenuItem::FollowAction()
{
    const QAction& action = *FActionInUse;
    const QString text = action.text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    // A separator action reads as "-". Otherwise the caption is the text before any tab.
    FCaption = action.isSeparator() ? std::string("-") : StdStr(tab >= 0 ? text.left(tab) : text);
    // why: an entry that mirrors a command shows the command's key after a tab instead of
    // binding it a second time.
    if (!action.shortcut().isEmpty())
        FShortCut = KeySequenceToShortCut(action.shortcut());
    else if (tab >= 0)
        FShortCut = KeySequenceToShortCut(QKeySequence::fromString(text.mid(tab + 1), QKeySequence::NativeText));
    else
        FShortCut = 0;
    FChecked = action.isCheckable() && action.isChecked();
    // An item counts as a radio item only when its action belongs to an exclusive action group.
    FRadioItem = action.actionGroup() && action.actionGroup()->isExclusive();
    FEnabled = action.isEnabled();
    FVisible = action.isVisible();
    FHint = StdStr(action.statusTip());
}

TMenuItem* TMenuItem::ItemOfAction(const QAction* action) const
{
    // This is a linear search over direct children, matched by the action each one shows.
    for (TMenuItem* child : FItems)
        if (child->FActionInUse == action)
            return child;
    return nullptr;
}

void TMenuItem::ActionAdded(QAction* action, int index)
{
    if (ItemOfAction(action))
        return; // one of ours, placed by Insert
    // An adopted item keeps its own unused QAction; FActionInUse points at the foreign one.
    auto item = std::make_unique<TMenuItem>(nullptr);
    item->FAdopted = true;
    item->FActionInUse = action;
    item->FollowAction();
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, item.get());
    item->FParent = this;
    item.release(); // why: the parent frees its sub-items
    Changed(true);
}

void TMenuItem::ActionRemoved(const QAction* action)
{
    TMenuItem* item = ItemOfAction(action);
    // Only adopted items are dropped here. Owned items leave through Remove, which takes them out
    // of the list before the window's notice comes.
    if (!item || !item->FAdopted)
        return;
    FItems.erase(std::find(FItems.begin(), FItems.end(), item));
    item->FParent = nullptr;
    delete item;
    Changed(true);
}

void TMenuItem::ActionChanged(const QAction* action)
{
    TMenuItem* item = ItemOfAction(action);
    if (!item || !item->FAdopted)
        return;
    item->FollowAction();
    item->Changed(false);
}

void TMenuItem::UpdateAction()
{
    // An adopted item never writes to the foreign action; it only reports the change.
    if (FAdopted) {
        Changed(false);
        return; // the action belongs to someone else
    }
    FAction->setSeparator(IsLine());
    // why: a divider's caption "-" only marks it; the style would draw it as the divider's text.
    FAction->setText(IsLine() ? QString() : QStr(FCaption));
    SetMenuBreakOf(*FAction, FBreak);
    FAction->setShortcut(ShortCutToKeySequence(FShortCut));
    // The action is checkable only while it is checked, so unchecking also makes it uncheckable.
    FAction->setCheckable(FChecked);
    FAction->setChecked(FChecked);
    FAction->setEnabled(FEnabled);
    FAction->setVisible(FVisible);
    // Calling the parent's Container can create the parent's sub-window. The default action is set
    // only when that container is a QMenu, not the bar.
    auto* menu = FParent ? qobject_cast<QMenu*>(FParent->Container()) : nullptr;
    if (menu && FDefault)
        menu->setDefaultAction(FAction.get());
    else if (menu && menu->defaultAction() == FAction.get())
        menu->setDefaultAction(nullptr);
    Changed(false);
}

void TMenuItem::UpdateIcon()
{
    if (FAdopted)
        return;
    const TMenu* menu = GetParentMenu();
    const TCustomImageList* images = menu ? menu->Images() : nullptr;
    // A valid image-list entry wins over the bitmap; with neither, the icon is cleared.
    if (images && images->ValidIndex(FImageIndex))
        FAction->setIcon(QIcon(QPixmap::fromImage(images->Image(FImageIndex))));
    else if (!FBitmap.isNull())
        FAction->setIcon(QIcon(QPixmap::fromImage(FBitmap)));
    else
        FAction->setIcon(QIcon());
}

TMenuItem* TMenuItem::Items(int index) const
{
    // An index outside 0 to Count()-1 throws EListError.
    if (index < 0 || index >= Count())
        throw EListError("Menu index out of range");
    return FItems[static_cast<size_t>(index)];
}

int TMenuItem::MenuIndex() const
{
    if (!FParent)
        return -1;
    const auto& siblings = FParent->FItems;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    // A null item or the item itself is ignored.
    if (!item || item == this)
        return;
    // An item that already has a parent leaves it first, so it is never in two lists.
    if (item->FParent)
        item->FParent->Remove(item);
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
    // An adopted item's action is already in the window, so it is not inserted again.
    if (!item->FAdopted)
        item->ShowIn(Container(), index);
    // Once the subtree is in a menu, every window in it gets the menu's style and every item its
    // icon, because images come from the menu.
    if (TMenu* menu = GetParentMenu())
        item->ForEach([menu](TMenuItem& i) {
            if (i.FSubMenu)
                menu->PrepareWindow(i.FSubMenu.get());
            i.UpdateIcon();
        });
    Changed(true);
}

void TMenuItem::ShowIn(QWidget* container, int index)
{
    UpdateAction();
    // The item is already in FItems, so index+1 is the next sibling; its action is the one to
    // insert before, or null to append.
    QAction* before = index + 1 < FParent->Count() ? FParent->Items(index + 1)->Action() : nullptr;
    container->insertAction(before, FAction.get());
}

void TMenuItem::Remove(TMenuItem* item)
{
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end())
        return;
    // why: the item leaves the list first, so the window's removal notice finds nothing to drop.
    FItems.erase(it);
    item->FParent = nullptr;
    // Without a container there is nothing to take the action out of, and none is created for
    // this.
    if (QWidget* container = FRootContainer ? FRootContainer : FSubMenu.get())
        container->removeAction(item->Action());
    Changed(true);
}

void TMenuItem::Clear()
{
    // Each delete removes the item from FItems through its destructor, so the list shrinks until
    // it is empty.
    while (!FItems.empty())
        delete FItems.back(); // leaves the list through its destructor
}

QWidget* TMenuItem::Container()
{
    if (FRootContainer)
        return FRootContainer;
    if (!FSubMenu) {
        // The window is made on first need and set as the action's menu, which turns the item into
        // a sub-menu entry.
        FSubMenu = std::make_unique<TMenuWindow>(this, nullptr);
        // why: as Qt's own sub-menus, a child of the window it drops from, so that the window's
        // children are found through it; the item still frees it, before that window goes.
        if (QWidget* above = FParent ? FParent->SubMenuWidget() : nullptr)
            FSubMenu->setParent(above, FSubMenu->windowFlags());
        FAction->setMenu(FSubMenu.get());
        if (TMenu* menu = GetParentMenu())
            menu->PrepareWindow(FSubMenu.get());
    }
    return FSubMenu.get();
}

QWidget* TMenuItem::SubMenuWidget() const
{
    return FRootContainer ? FRootContainer : FSubMenu.get();
}

QMenu* TMenuItem::SubMenu()
{
    return qobject_cast<QMenu*>(Container());
}

TMenuItem* TMenuItem::Find(UINT command)
{
    // The search is depth first and checks the item itself before its children.
    if (FCommand == command)
        return this;
    for (TMenuItem* child : FItems)
        if (TMenuItem* found = child->Find(command))
            return found;
    return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* item = this;
    while (item->FParent)
        item = item->FParent;
    // Only a menu's root item has FRootOf set, so an item in a detached tree returns null.
    return item->FRootOf;
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

void TMenuItem::ForEach(const std::function<void(TMenuItem&)>& f)
{
    f(*this);
    for (TMenuItem* child : FItems)
        child->ForEach(f);
}

// ---- TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr))
{
    // The root item finds its menu through FRootOf.
    FItems->FRootOf = this;
}

TMenu::~TMenu()
{
    Destroying();
    if (FImages)
        FImages->UnRegisterChanges(FImagesLink);
    FItems.reset();
}

void TMenu::InitRoot(QWidget* container)
{
    FItems->SetRootContainer(container);
}

void TMenu::DestroyItems()
{
    FItems->Clear();
}

TMenuItem* TMenu::FindItem(UINT command) const
{
    // The root item's own command is excluded and gives null.
    return FItems->FCommand == command ? nullptr : FItems->Find(command);
}

void TMenu::SetOwnerDraw(bool value)
{
    if (value == FOwnerDraw)
        return;
    FOwnerDraw = value;
    RefreshWindows();
}

void TMenu::SetImages(TCustomImageList* images)
{
    if (images == FImages)
        return;
    if (FImages) {
        FImages->UnRegisterChanges(FImagesLink);
        FImages->RemoveFreeNotification(this);
    }
    FImages = images;
    if (FImages) {
        // Changes to the image list restyle the windows and redo the icons. The free notification
        // tells Notification when the list is destroyed.
        FImagesLink = FImages->RegisterChanges([this](TObject*) { RefreshWindows(); });
        FImages->FreeNotification(this);
    }
    RefreshWindows();
}

TWinControlCore* TMenu::WindowControl() const
{
    // Without an explicit control, the owner is used when it is a TWinControlCore.
    return FWindowControl ? FWindowControl : dynamic_cast<TWinControlCore*>(Owner());
}

void TMenu::SetWindowControl(TWinControlCore* control)
{
    if (FWindowControl)
        FWindowControl->RemoveFreeNotification(this);
    FWindowControl = control;
    if (control)
        control->FreeNotification(this);
}

void TMenu::PrepareWindow(QWidget* window)
{
    if (!window)
        return;
    // All windows of a menu share one owner-draw style, created the first time it is needed. When
    // owner drawing is turned off, only windows still using it go back to the default style.
    if (FOwnerDraw) {
        if (!FStyle)
            FStyle = std::make_unique<TOwnerDrawMenuStyle>();
        window->setStyle(FStyle.get());
    } else if (FStyle && window->style() == FStyle.get()) {
        window->setStyle(nullptr);
    }
    // Geometry and painting are refreshed so that the items are measured again under the new
    // style.
    window->updateGeometry();
    window->update();
}

void TMenu::RefreshWindows()
{
    PrepareWindow(MenuWidget());
    FItems->ForEach([this](TMenuItem& item) {
        if (item.FSubMenu)
            PrepareWindow(item.FSubMenu.get());
        // The root item is skipped because it shows no action of its own.
        if (&item != FItems.get())
            item.UpdateIcon();
    });
}

void TMenu::MenuChanged(TMenuItem* source, bool rebuild)
{
    (void)source;
    (void)rebuild;
}

void TMenu::ItemHovered(QWidget* window, QAction* action)
{
    TWinControlCore* target = WindowControl();
    if (!target || !action)
        return;
    // An action that no item shows is reported with command 0.
    const TMenuItem* item = ItemShowing(window, action);
    UINT flags = 0;
    if (action->menu())
        flags |= MF_POPUP;
    if (window->underMouse())
        flags |= MF_MOUSESELECT;
    // As with WM_MENUSELECT, the command goes in the low word and the flags in the high word. For
    // command 5 on a sub-menu entry, wParam is 5 | MF_POPUP << 16. The window pointer travels in
    // lParam.
    const WPARAM wParam = ((item ? item->Command() : 0) & 0xFFFF) | (static_cast<WPARAM>(flags) << 16);
    target->Perform(WM_MENUSELECT, wParam, reinterpret_cast<LPARAM>(window));
}

void TMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    if (component == FImages) {
        FImages = nullptr;
        RefreshWindows();
    }
    // When the images or the window control are destroyed, the references to them are dropped.
    if (component == static_cast<TComponent*>(FWindowControl))
        FWindowControl = nullptr;
}

QMenu* InsertSubMenu(QWidget& window, QAction* before, const QString& title)
{
    const auto* menuWindow = dynamic_cast<const IMenuWindow*>(&window);
    // Inside a menu window, the sub-menu is created as a new item in the tree. In any other
    // window, it is a plain QMenu owned by that window.
    if (TMenuItem* parent = menuWindow ? menuWindow->ParentItem() : nullptr) {
        auto item = std::make_unique<TMenuItem>(nullptr);
        item->SetCaption(StdStr(title));
        // The position of `before` in the window's actions becomes the item index; a null or
        // missing `before` appends at the end.
        const qsizetype at = before ? window.actions().indexOf(before) : -1;
        TMenuItem* raw = item.release(); // why: the parent frees its sub-items
        parent->Insert(at < 0 ? parent->Count() : static_cast<int>(at), raw);
        // SubMenu creates the item's window on first use.
        return raw->SubMenu();
    }
    auto* menu = new QMenu(title, &window);
    window.insertAction(before, menu->menuAction());
    return menu;
}

// ---- TMainMenu

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner), FBar(std::make_unique<TMenuBarWidget>(this))
{
    // The bar is the root item's container.
    InitRoot(FBar.get());
}

TMainMenu::~TMainMenu()
{
    // invariant: the items leave the bar before it goes.
    DestroyItems();
}

QMenuBar* TMainMenu::MenuBar() const
{
    return FBar.get();
}

QWidget* TMainMenu::MenuWidget() const
{
    return FBar.get();
}

// ---- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner), FMenu(std::make_unique<TMenuWindow>(nullptr, this))
{
    // The pop-up window is the root item's container.
    InitRoot(FMenu.get());
}

TPopupMenu::~TPopupMenu()
{
    // The items leave the window before it is destroyed.
    DestroyItems();
}

QMenu* TPopupMenu::Menu() const
{
    return FMenu.get();
}

QWidget* TPopupMenu::MenuWidget() const
{
    return FMenu.get();
}

void TPopupMenu::Popup(int x, int y, const TRect* noReplay)
{
    // OnPopup runs before measuring, so changes it makes count in the width.
    if (OnPopup)
        OnPopup(this);
    // For paRight, x is the right edge; for paCenter, it is the middle. With x of 500 and a width
    // of 120, paRight gives 380 and paCenter gives 440.
    const int width = FMenu->sizeHint().width();
    switch (Alignment) {
    case TPopupAlignment::paRight: x -= width; break;
    case TPopupAlignment::paCenter: x -= width / 2; break;
    case TPopupAlignment::paLeft: break;
    }
    FPopupPoint = {x, y};
    // The flag is cleared on every popup so a previous press filter's setting does not carry over.
    FMenu->setAttribute(Qt::WA_NoMouseReplay, false);
    std::unique_ptr<TNoReplayFilter> filter;
    if (noReplay) {
        filter = std::make_unique<TNoReplayFilter>(*FMenu, *noReplay);
        FMenu->installEventFilter(filter.get());
    }
    // exec blocks until the pop-up closes; only then is the filter removed and freed.
    FMenu->exec(QPoint(x, y));
    if (filter)
        FMenu->removeEventFilter(filter.get());
}
