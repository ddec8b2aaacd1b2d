/*
 * Provides a frameless pop-up window that holds a lazy tree list, an owner-drawn vertical scroll
 * bar and an optional size grip, dropped below or above an anchor control. DropDown places the
 * window on the anchor's screen and shows it, optionally sliding open. It then installs an
 * application-wide event filter that closes the window on outside clicks, Alt keys, Return, Escape
 * or deactivation, and passes other keys to HandleKey. CloseUp undoes this and calls RollUp, which
 * subclasses extend. The FDropState bit flags are shared by every part: dropped, above or below,
 * right to left, and auto-scroll direction and speed.
 */
#include "ShellBrowsing/Source/combo/DropDownWnd.h"

#include "TreeView/Source/core/LTScrollBarOptions.h"
#include "TreeView/Source/core/LazyTree.h"

#include "Platform/controls/Keys.h"
#include "Platform/controls/ScrollCodes.h"
#include "Platform/graphics/Colors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QThread>
#include <QVariantAnimation>

// ---- size grip

TSizeGrabber::TSizeGrabber(TDropDownWnd* dropDown, QWidget* parent)
    : TCustomControl(dropDown, parent), FDropDown(dropDown)
{
    setFocusPolicy(Qt::NoFocus);
    // The cursor depends on the drop state, so LayoutChildren sets it again after each placement.
    setCursor(CornerCursor());
}

Qt::CursorShape TSizeGrabber::CornerCursor() const
{
    const bool above = FDropDown->DropState() & dsAbove;
    const bool rightToLeft = FDropDown->DropState() & dsRightToLeft;
    // The diagonal flips when exactly one of above and right to left holds, because each of them
    // mirrors the grip's corner.
    return above != rightToLeft ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
}

void TSizeGrabber::PaintGrip(QPainter& painter, const QRect& r) const
{
    // Drawn into a transparent image first so that it can be flipped vertically before it reaches
    // the painter.
    QImage image(r.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QStyleOptionSizeGrip option;
        option.initFrom(this);
        option.rect = QRect(QPoint(0, 0), r.size());
        option.corner = (FDropDown->DropState() & dsRightToLeft) ? Qt::BottomLeftCorner : Qt::BottomRightCorner;
        style()->drawControl(QStyle::CE_SizeGrip, &option, &p, this);
    }
    // Above the anchor the grip sits in the upper corner, upside down.
    if (FDropDown->DropState() & dsAbove)
        image = image.mirrored(false, true);
    painter.drawImage(r.topLeft(), image);
}

void TSizeGrabber::Paint()
{
    QPainter& painter = *Canvas().Handle();
    if (FInsideList) {
        // Inside the list the grip takes only its corner's triangle, over the list's colour; the
        // list's rows show around it.
        const int w = width();
        const int h = height();
        const bool above = FDropDown->DropState() & dsAbove;
        const bool rightToLeft = FDropDown->DropState() & dsRightToLeft;
        // The triangle's right angle sits at the window's outer corner: bottom-right below the
        // anchor and top-right above it, moved to the left side in right to left.
        const int side = rightToLeft ? 0 : w;
        QPolygon corner;
        if (above)
            corner << QPoint(0, 0) << QPoint(w, 0) << QPoint(side, h);
        else
            corner << QPoint(side, 0) << QPoint(w, h) << QPoint(0, h);
        painter.setClipRegion(QRegion(corner));
        const TBaseLazyTree* list = FDropDown->ScrolledControl();
        // Falls back to the palette's base colour when no list is attached.
        painter.fillRect(rect(), list ? ToQColor(list->Color()) : palette().color(QPalette::Base));
    } else {
        painter.fillRect(rect(), palette().color(QPalette::Window));
    }
    PaintGrip(painter, rect());
}

void TSizeGrabber::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft)
        return;
    FSizing = true;
    // The press point and the starting geometry are kept in global coordinates, because the window
    // moves while it is sized and local positions would drift.
    FPressPoint = mapToGlobal(QPoint(x, y));
    FStartGeometry = FDropDown->geometry();
}

void TSizeGrabber::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (!FSizing)
        return;
    // Each move applies the whole offset since the press to the starting geometry, not a step. The
    // edge that moves is the one at the grip: right or left by direction, and top when above,
    // bottom otherwise.
    const QPoint offset = mapToGlobal(QPoint(x, y)) - FPressPoint;
    QRect r = FStartGeometry;
    const bool above = FDropDown->DropState() & dsAbove;
    if (FDropDown->DropState() & dsRightToLeft)
        r.setLeft(r.left() + offset.x());
    else
        r.setRight(r.right() + offset.x());
    if (above)
        r.setTop(r.top() + offset.y());
    else
        r.setBottom(r.bottom() + offset.y());
    // A size less than the grip plus four pixels in either direction is ignored, and the last
    // accepted geometry stays.
    const QSize least(width() + 4, height() + 4);
    if (r.width() < least.width() || r.height() < least.height())
        return;
    FDropDown->setGeometry(r);
    FDropDown->repaint();
    QThread::msleep(10);
}

void TSizeGrabber::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    FSizing = false;
}

// ---- drop-down window

TDropDownWnd::TDropDownWnd(TComponent* AOwner, QWidget* parent) : TCustomControl(AOwner, parent)
{
    // A frameless tool window that stays on top and never takes activation, so keyboard focus
    // stays with the anchor and keys reach this window through the event filter.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                   | Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // The scroll bar sends its scroll messages to this window, which handles them in WndProc.
    FScrollbar = new TOwnerDrawScrollbar(this, this);
    FScrollbar->SetScrollTarget(this);
    FGrabber = new TSizeGrabber(this, this);
    hide();
}

TDropDownWnd::~TDropDownWnd()
{
    // Removes the event filter and the state connection if they are still in place.
    EndLoop();
}

void TDropDownWnd::SetOptions(TPopupOptions value)
{
    FOptions = value;
    // Only soThemeAware is changed, and the scroll bar's other options stay. The layout is redone
    // because poSizeable decides whether there is a grip.
    TScrollOptions scrollOptions = FScrollbar->Options();
    if (value.Contains(TPopupOption::poThemeAware))
        scrollOptions.Include(TScrollOption::soThemeAware);
    else
        scrollOptions.Exclude(TScrollOption::soThemeAware);
    FScrollbar->SetOptions(scrollOptions);
    LayoutChildren(Width(), Height());
}

void TDropDownWnd::SetDropDownCount(int value)
{
    FDropDownCount = value;
    // The count takes effect at the next Place, which uses it when no height is requested.
    UpdateScrollbar();
}

void TDropDownWnd::SetScrolledControl(TBaseLazyTree* list)
{
    FScrolledControl = list;
    // The list's own scroll bars are turned off, and this window's bar takes their place.
    if (list)
        list->ScrollBarOptions().SetScrollBars(TScrollStyle::ssNone);
}

bool TDropDownWnd::RollDown()
{
    // A handler can prevent the drop by clearing allow.
    bool allow = true;
    if (OnRollDown)
        OnRollDown(this, allow);
    return allow;
}

void TDropDownWnd::RollUp(bool selected)
{
    // The timer is stopped and the scroll flags cleared before the handler runs.
    StopAutoScroll(true);
    if (OnRollUp)
        OnRollUp(this, selected);
}

void TDropDownWnd::HandleKey(WORD key, bool& handled)
{
    (void)key;
    handled = false;
}

// Does nothing by default; subclasses with a list call UpdateScrollbarFromList.
void TDropDownWnd::UpdateScrollbar() {}

void TDropDownWnd::UpdateScrollbarFromList()
{
    TBaseLazyTree* list = FScrolledControl;
    // Skipped when there is no list or the list has no height yet, so a page size of zero is never
    // set.
    if (!list || list->ClientHeight() <= 0)
        return;
    FScrollbar->SetMin(0);
    // The maximum is RangeY, at least 1. The position is the negated OffsetY, because the list's
    // offset runs opposite to the bar: an OffsetY of -34 gives position 34.
    FScrollbar->SetMax(std::max(1, list->RangeY()));
    FScrollbar->SetPageSize(list->ClientHeight());
    FScrollbar->SetLargeChange(list->ClientHeight());
    FScrollbar->SetSmallChange(list->ScrollBarOptions().VerticalIncrement());
    FScrollbar->SetPosition(-list->OffsetY());
    const bool needed = list->RangeY() > list->ClientHeight();
    // why: isHidden, since the window itself is still hidden while it is prepared.
    if (needed == FScrollbar->isHidden()) {
        FScrollbar->setVisible(needed);
        LayoutChildren(Width(), Height());
    }
    FScrollbar->Repaint();
    // Without a bar, the grip sits over the list and paints only its triangle, and the list is
    // repainted around it.
    FGrabber->SetInsideList(!needed);
    if (!needed)
        list->Invalidate();
}

void TDropDownWnd::LayoutChildren(int width, int height)
{
    // The bar and the grip share one column inside the one-pixel border: at x 1 in right to left,
    // else at width - column - 1. Example: a width of 200 and a column of 17 give x 182.
    const int column = ScrollBarWidth();
    const bool rightToLeft = FDropState & dsRightToLeft;
    const int columnLeft = rightToLeft ? 1 : width - column - 1;
    // A grip exists only with poSizeable. Its height is the scroll button height, and it shortens
    // the bar by that much.
    const int grip = FOptions.Contains(TPopupOption::poSizeable) ? ScrollBarButtonHeight() : 0;
    const bool above = FDropState & dsAbove;
    const int inner = height - 2;
    FGrabber->setVisible(grip > 0);
    FGrabber->setCursor(FGrabber->CornerCursor());
    // Above the anchor the grip is at the top of the column, and below it at the bottom, so it is
    // always at the edge away from the anchor.
    if (above) {
        FGrabber->setGeometry(columnLeft, 1, column, grip);
        FScrollbar->setGeometry(columnLeft, 1 + grip, column, std::max(0, inner - grip));
    } else {
        FGrabber->setGeometry(columnLeft, 1 + inner - grip, column, grip);
        FScrollbar->setGeometry(columnLeft, 1, column, std::max(0, inner - grip));
    }
    if (FScrolledControl) {
        const bool bar = !FScrollbar->isHidden();
        // The list fills the inside of the border, less the column when the bar shows; in right to
        // left it moves right by the column.
        const int listWidth = width - 2 - (bar ? column : 0);
        const int listLeft = bar && rightToLeft ? 1 + column : 1;
        FScrolledControl->setGeometry(listLeft, 1, std::max(0, listWidth), std::max(0, inner));
        // Without a bar, the grip overlaps the list's corner, so it is raised above the list.
        if (!bar)
            FGrabber->raise();
    }
}

void TDropDownWnd::Resize()
{
    TCustomControl::Resize();
    LayoutChildren(Width(), Height());
    UpdateScrollbar();
}

void TDropDownWnd::Paint()
{
    QPainter& painter = *Canvas().Handle();
    // Fills the base colour and draws the one-pixel border that LayoutChildren keeps the children
    // inside.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- dropping down and closing

void TDropDownWnd::DropDown(TWinControlCore* anchor, TWinControlCore* comboBox, QSize requested)
{
    // Ignored without an anchor, when the window is already dropped, or without poEnabled; the
    // RollDown handler can still refuse.
    if (!anchor || Dropped() || !FOptions.Contains(TPopupOption::poEnabled))
        return;
    if (!RollDown())
        return;
    FAnchor = anchor;
    FAnchorWidget = anchor->Widget();
    // dsDropped is set before placing. If placing throws, CloseUp can therefore run, then the
    // override cursor is restored, the flags are reset and the exception is thrown on.
    FDropState |= dsDropped;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        Place(anchor, comboBox, requested);
        ShowPlaced();
        // dsSizedOnce lets poPersistentSizing keep the current size on later drops.
        FDropState |= dsSizedOnce;
        QApplication::restoreOverrideCursor();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        CloseUp(false);
        FDropState &= ~(dsDropped | dsAbove | dsBelow | dsSizedOnce);
        throw;
    }
    // The anchor becomes the focus control unless one was already set.
    FFocusControl = FFocusControl ? FFocusControl : anchor;
    // From here the filter sees every event of the application until EndLoop.
    qApp->installEventFilter(this);
    FFiltering = true;
    // why: the press that dropped the window is still being delivered (to the parents, when
    // the anchor leaves it alone); it must not count as a click outside.
    FDroppingPress = true;
    // The queued call clears the flag only once control is back in the event loop, after that
    // press has been delivered.
    QMetaObject::invokeMethod(this, [this] { FDroppingPress = false; }, Qt::QueuedConnection);
    // Leaving the active state closes the window without a selection; EndLoop removes this
    // connection.
    FAppStateConnection = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                           [this](Qt::ApplicationState state) {
                                               if (state != Qt::ApplicationActive)
                                                   CloseUp(false);
                                           });
}

void TDropDownWnd::Place(TWinControlCore* anchor, TWinControlCore* comboBox, QSize requested)
{
    // The vertical flags and the direction are worked out again on every placement.
    FDropState &= ~(dsAbove | dsBelow);
    if (layoutDirection() == Qt::RightToLeft)
        FDropState |= dsRightToLeft;
    else
        FDropState &= ~dsRightToLeft;
    // The combobox, when given, sets the vertical position and the screen; the anchor gives the
    // default width.
    TWinControlCore* placer = comboBox ? comboBox : anchor;
    QWidget* placerWidget = placer->Widget();
    int width = Width();
    int height = Height();
    // With poPersistentSizing, later drops keep the current size. Otherwise the requested size is
    // used, else the anchor's width and a frame plus one ItemHeight per row. Example: a frame
    // metric of 1 gives 3, and with ItemHeight 17 and 8 rows the height is 139.
    if (!(FOptions.Contains(TPopupOption::poPersistentSizing) && (FDropState & dsSizedOnce))) {
        width = requested.width() > 0 ? requested.width() : anchor->Width();
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
        height = requested.height() > 0 ? requested.height() : frame + ItemHeight() * FDropDownCount;
    }
    const QPoint below = placerWidget->mapToGlobal(QPoint(0, placerWidget->height()));
    const QPoint top = placerWidget->mapToGlobal(QPoint(0, 0));
    QScreen* screen = placerWidget->screen() ? placerWidget->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    QPoint position = below;
    // The room below runs from the placer's lower edge to the bottom of the available area,
    // inclusive; the room above runs from the area's top to the placer's top.
    const int roomBelow = area.bottom() + 1 - below.y();
    const int roomAbove = top.y() - area.top();
    // Below is preferred when the window fits; otherwise above when it fits there; otherwise the
    // larger side wins and the height shrinks to it. Example: height 200 with 150 below and 300
    // above gives y = top - 200 and dsAbove.
    if (height > roomBelow) {
        if (height > roomAbove) {
            if (roomAbove > roomBelow) {
                height = roomAbove;
                position.setY(area.top());
                FDropState |= dsAbove;
            } else {
                height = roomBelow;
                FDropState |= dsBelow;
            }
        } else {
            position.setY(top.y() - height);
            FDropState |= dsAbove;
        }
    } else {
        FDropState |= dsBelow;
    }
    // FPlacedGeometry is the target ShowPlaced grows to. The layout and Prepare run before the
    // move, so the contents are ready when the window shows.
    FPlacedGeometry = QRect(position, QSize(width, height));
    resize(width, height);
    LayoutChildren(width, height);
    Prepare();
    move(position);
}

bool TDropDownWnd::AnimationAllowed() const
{
    // With poRespectSysAnimationFlag, the platform's combo animation setting decides; otherwise
    // animation is allowed.
    if (FOptions.Contains(TPopupOption::poRespectSysAnimationFlag))
        return QApplication::isEffectEnabled(Qt::UI_AnimateCombo);
    return true;
}

void TDropDownWnd::ShowPlaced()
{
    // Animation needs poAnimated, permission from AnimationAllowed, and a positive
    // FAnimationSpeed, which is the duration in milliseconds.
    if (FOptions.Contains(TPopupOption::poAnimated) && AnimationAllowed() && FAnimationSpeed > 0) {
        // Slides open: downward from the upper edge below the anchor, upward from the lower edge above it.
        const QRect target = FPlacedGeometry;
        const bool above = FDropState & dsAbove;
        FAnimation = std::make_unique<QVariantAnimation>();
        FAnimation->setDuration(FAnimationSpeed);
        FAnimation->setStartValue(1);
        FAnimation->setEndValue(target.height());
        // Each value is a height. Above the anchor the lower edge stays at target.bottom + 1 and
        // the top rises; below it the top edge stays fixed.
        auto grow = [this, target, above](const QVariant& v) {
            const int h = v.toInt();
            setGeometry(above ? QRect(target.left(), target.bottom() + 1 - h, target.width(), h)
                              : QRect(target.topLeft(), QSize(target.width(), h)));
        };
        QObject::connect(FAnimation.get(), &QVariantAnimation::valueChanged, this, grow);
        // The window starts one pixel high at the fixed edge before it is shown.
        setGeometry(above ? QRect(target.left(), target.bottom(), target.width(), 1)
                          : QRect(target.topLeft(), QSize(target.width(), 1)));
        show();
        FAnimation->start();
    } else {
        show();
    }
}

void TDropDownWnd::CloseUp(bool selected)
{
    if (!Dropped())
        return;
    // A mouse grab held by a child, such as the size grip, is released before hiding.
    if (QWidget::mouseGrabber() && isAncestorOf(QWidget::mouseGrabber()))
        QWidget::mouseGrabber()->releaseMouse();
    // dsDropped is cleared first, so any nested CloseUp returns at the Dropped check.
    FDropState &= ~dsDropped;
    EndLoop();
    if (FAnimation) {
        FAnimation->stop();
        FAnimation.reset();
    }
    hide();
    // Only an anchor widget that still exists gets its window repainted and its focus back.
    if (QWidget* anchor = FAnchorWidget.data()) {
        anchor->window()->update();
        anchor->setFocus(Qt::OtherFocusReason);
    }
    RollUp(selected);
    StopAutoScroll(true);
}

void TDropDownWnd::EndLoop()
{
    // Can run more than once: the flag guards the removal, and disconnecting a spent connection
    // does nothing.
    if (FFiltering) {
        qApp->removeEventFilter(this);
        FFiltering = false;
    }
    QObject::disconnect(FAppStateConnection);
}

bool TDropDownWnd::ContainsScreenPoint(const QPoint& global) const
{
    return isVisible() && frameGeometry().contains(global);
}

// The loop's rules, applied to every event of the application while the window is down.
bool TDropDownWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Deactivation closes the window without consuming the event.
    if (Dropped() && event->type() == QEvent::ApplicationDeactivate) {
        CloseUp(false);
        return false;
    }
    if (!Dropped() || !watched->isWidgetType())
        return TCustomControl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A key the focused widget leaves alone travels on to its parents; it is looked at once.
        if (QWidget* focus = QApplication::focusWidget(); focus && watched != focus)
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        const WORD vk = VirtualKeyFromQt(key->key());
        // Alt with any key closes the window and lets the key through. Return and Escape close it,
        // Return as a selection, and are consumed. Other keys are consumed only when HandleKey
        // handled them.
        if (key->modifiers() & Qt::AltModifier) {
            CloseUp(false);
            return false;
        }
        bool handled = false;
        HandleKey(vk, handled);
        if (vk == VK_RETURN || vk == VK_ESCAPE) {
            CloseUp(vk == VK_RETURN);
            return true;
        }
        return handled;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (FDroppingPress)
            break;
        if (!ContainsScreenPoint(mouse->globalPosition().toPoint())) {
            // The click only closes the window.
            CloseUp(false);
            return true;
        }
        // A click inside the window goes on to its widget.
        break;
    }
    case QEvent::Wheel:
        // The wheel over the list or any child scrolls the list itself. The bar is synced again by
        // a queued call, after the list has handled the event.
        if (static_cast<QWidget*>(watched) == FScrolledControl || isAncestorOf(static_cast<QWidget*>(watched)))
            QMetaObject::invokeMethod(this, [this] { UpdateScrollbar(); }, Qt::QueuedConnection);
        break;
    default: break;
    }
    return TCustomControl::eventFilter(watched, event);
}

// ---- auto-scrolling and the scroll bar's messages

void TDropDownWnd::SetAutoScrollDirection(bool up)
{
    // Only one direction flag is set at a time.
    FDropState = (FDropState & ~(dsScrollUp | dsScrollDown)) | (up ? dsScrollUp : dsScrollDown);
}

void TDropDownWnd::StartAutoScroll(bool fast)
{
    // Restarting stops any running timer but keeps the flags, so the direction set earlier
    // survives.
    StopAutoScroll(false);
    if (fast) {
        // The speed flags are exclusive as well, and FAutoScrollTimer remembers which timer id to
        // stop.
        FDropState = (FDropState & ~dsSlowScroll) | dsFastScroll;
        FAutoScrollTimer = FastScrollTimerId;
        SetTimer(FastScrollTimerId, static_cast<unsigned>(FAutoScrollTimeFast));
    } else {
        FDropState = (FDropState & ~dsFastScroll) | dsSlowScroll;
        FAutoScrollTimer = SlowScrollTimerId;
        SetTimer(SlowScrollTimerId, static_cast<unsigned>(FAutoScrollTimeSlow));
    }
}

void TDropDownWnd::StopAutoScroll(bool clearFlags)
{
    if (FAutoScrollTimer) {
        KillTimer(FAutoScrollTimer);
        FAutoScrollTimer = 0;
    }
    if (clearFlags)
        FDropState &= ~(dsScrollUp | dsScrollDown | dsFastScroll | dsSlowScroll);
}

void TDropDownWnd::AutoScrollTimerProc()
{
    if (!FScrolledControl)
        return;
    const int step = static_cast<int>(FScrolledControl->DefaultNodeHeight());
    // Scrolling up raises OffsetY by one row, and scrolling down lowers it; with no direction flag
    // only the bar is refreshed.
    if (FDropState & dsScrollUp)
        FScrolledControl->SetOffsetY(FScrolledControl->OffsetY() + step);
    else if (FDropState & dsScrollDown)
        FScrolledControl->SetOffsetY(FScrolledControl->OffsetY() - step);
    UpdateScrollbar();
}

void TDropDownWnd::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_TIMER:
        // Only the two auto-scroll timer ids are handled here; other timers go to the base.
        if (message.WParam == SlowScrollTimerId || message.WParam == FastScrollTimerId) {
            AutoScrollTimerProc();
            return;
        }
        break;
    case WM_VSCROLL: {
        // The scroll code is the low word of WParam. SB_ENDSCROLL, or no list, changes nothing,
        // but the message is still consumed with result 0.
        const int code = static_cast<int>(message.WParam & 0xFFFF);
        if (FScrolledControl && code != SB_ENDSCROLL) {
            TBaseLazyTree& list = *FScrolledControl;
            const int line = list.ScrollBarOptions().VerticalIncrement();
            switch (code) {
            case SB_THUMBPOSITION:
            // Thumb moves set the offset from the bar's position, negated as in
            // UpdateScrollbarFromList; line steps use the list's vertical increment, and pages use
            // its client height.
            case SB_THUMBTRACK: list.SetOffsetY(-FScrollbar->Position()); break;
            case SB_LINEUP: list.SetOffsetY(list.OffsetY() + line); break;
            case SB_LINEDOWN: list.SetOffsetY(list.OffsetY() - line); break;
            case SB_PAGEUP: list.SetOffsetY(list.OffsetY() + list.ClientHeight()); break;
            case SB_PAGEDOWN: list.SetOffsetY(list.OffsetY() - list.ClientHeight()); break;
            default: break;
            }
            UpdateScrollbar();
        }
        message.Result = 0;
        return;
    }
    default: break;
    }
    TCustomControl::WndProc(message);
}

// ---- options

const QImage& TPopupDropDownOptions::Background() const { return FBase->ScrolledControl()->Background(); }
// Each accessor goes straight to the scrolled control and dereferences it without a null check.
void TPopupDropDownOptions::SetBackground(const QImage& value) { FBase->ScrolledControl()->SetBackground(value); }
int TPopupDropDownOptions::BackgroundOffsetX() const { return FBase->ScrolledControl()->BackgroundOffsetX(); }
// The first argument of SetBackgroundOffset is 0 for the X offset here and 1 for the Y offset
// below.
void TPopupDropDownOptions::SetBackgroundOffsetX(int value) { FBase->ScrolledControl()->SetBackgroundOffset(0, value); }
int TPopupDropDownOptions::BackgroundOffsetY() const { return FBase->ScrolledControl()->BackgroundOffsetY(); }
void TPopupDropDownOptions::SetBackgroundOffsetY(int value) { FBase->ScrolledControl()->SetBackgroundOffset(1, value); }
TColor TPopupDropDownOptions::Color() const { return FBase->ScrolledControl()->Color(); }
void TPopupDropDownOptions::SetColor(TColor value) { FBase->ScrolledControl()->SetColor(value); }
std::uint32_t TPopupDropDownOptions::DefaultNodeHeight() const { return FBase->ScrolledControl()->DefaultNodeHeight(); }
void TPopupDropDownOptions::SetDefaultNodeHeight(std::uint32_t value)
{
    FBase->ScrolledControl()->SetDefaultNodeHeight(value);
}
std::uint32_t TPopupDropDownOptions::Indent() const { return FBase->ScrolledControl()->Indent(); }
void TPopupDropDownOptions::SetIndent(std::uint32_t value) { FBase->ScrolledControl()->SetIndent(value); }
