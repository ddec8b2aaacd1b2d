/*
 * Extends a tab widget with a pluggable tab painter, an adjustable client border, per-page tab
 * visibility that survives hiding the whole strip, and its own handling of tab clicks,
 * right-clicks, Ctrl+Tab and tab hints. A painter keeps a list of client controls that it creates
 * when the first one registers. Each control joins through SetTabPainter and asks for free
 * notification, so whichever side is destroyed first clears the link. The private TabBar sizes and
 * draws tabs from the owner's settings, and ClientStyle widens or narrows the page area by the
 * border width. Page changes from clicks and keys go through CanChange, which fires OnChanging,
 * and OnChange is raised from the widget's currentChanged signal.
 */
#include "ExLib/run/panels/ExPageControl.h"

#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QTabBar>

// ---- painter

TExTabControlPainter::~TExTabControlPainter()
{
    Destroying();
    // Each SetTabPainter(nullptr) call unregisters that client, which erases it from the list; the
    // loop relies on the list shrinking in this way to end.
    while (FClients && !FClients->empty())
        FClients->back()->SetTabPainter(nullptr);
}

void TExTabControlPainter::NotifyClients()
{
    if (FClients)
        for (TExPageControl* client : *FClients)
            client->tabBar()->update();
}

void TExTabControlPainter::RegisterClient(TExPageControl* control)
{
    // The list is created on first registration; until then ClientCount reports 0 and
    // NotifyClients does nothing.
    if (!FClients)
        FClients = std::make_unique<std::vector<TExPageControl*>>();
    // There is no duplicate check here: SetTabPainter's early return for the same painter is what
    // keeps a control from being listed twice.
    FClients->push_back(control);
    control->tabBar()->update();
}

void TExTabControlPainter::UnregisterClient(TExPageControl* control)
{
    if (!FClients)
        return;
    FClients->erase(std::remove(FClients->begin(), FClients->end(), control), FClients->end());
    // A control that is being destroyed is removed from the list but not repainted.
    if (!control->ComponentState().Contains(csDestroying))
        control->tabBar()->update();
}

// ---- the page control's own tab bar and style

class TExPageControl::TabBar : public QTabBar {
public:
    explicit TabBar(TExPageControl& owner) : QTabBar(&owner), FOwner(owner) {}

protected:
    // A positive TabHeight or TabWidth replaces the style's value on that axis only; zero or less
    // keeps Qt's size. For example, TabHeight 24 with TabWidth 0 gives 24-pixel-high tabs of
    // natural width.
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        if (FOwner.TabHeight() > 0)
            size.setHeight(FOwner.TabHeight());
        if (FOwner.TabWidth() > 0)
            size.setWidth(FOwner.TabWidth());
        return size;
    }

    void paintEvent(QPaintEvent* event) override
    {
        TExTabControlPainter* painter = FOwner.TabPainter();
        if (!painter) {
            QTabBar::paintEvent(event);
            return;
        }
        QPainter p(this);
        TCanvas canvas(&p);
        try {
            // Hidden tabs are skipped. The image index comes from a TTabSheet page, and any other
            // page widget gets -1.
            for (int i = 0; i < count(); ++i) {
                if (!isTabVisible(i))
                    continue;
                QWidget* page = FOwner.widget(i);
                const auto* sheet = dynamic_cast<const TTabSheet*>(page);
                painter->PaintTab(FOwner, canvas, FOwner.Images(), sheet ? sheet->ImageIndex() : -1,
                                  StdStr(tabText(i)), TRect::FromQt(tabRect(i)), i == currentIndex(),
                                  page && page->isEnabled());
            }
        } catch (...) {
            // A painter that throws is reported through HandleCurrentException, and the exception
            // does not leave the paint event.
            HandleCurrentException();
        }
        // Detaches the canvas from the local QPainter before that painter goes out of scope.
        canvas.SetHandle(nullptr);
    }

private:
    TExPageControl& FOwner;
};

class TExPageControl::ClientStyle : public QProxyStyle {
public:
    explicit ClientStyle(const TExPageControl& owner) : FOwner(owner) {}

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        QRect r = QProxyStyle::subElementRect(element, option, widget);
        if (element == SE_TabWidgetTabContents && widget == &FOwner) {
            // With the default border of 4, grow is 0 and Qt's rectangle is kept. A border of 0
            // grows the page area by 4 on every side, and a border of 6 shrinks it by 2.
            const int grow = 4 - FOwner.ClientBorderWidth();
            r.adjust(-grow, -grow, grow, grow);
        }
        return r;
    }

private:
    const TExPageControl& FOwner;
};

// ---- TExPageControl

TExPageControl::TExPageControl(TComponent* AOwner, QWidget* parent)
    : TExExPageControl(AOwner, parent), FClientStyle(std::make_unique<ClientStyle>(*this))
{
    setTabBar(new TabBar(*this));
    setStyle(FClientStyle.get());
    // The filter is installed on the replacement bar, so eventFilter sees presses on the tabs this
    // control actually shows.
    tabBar()->installEventFilter(this);
    SetInitialColor(clWindow);
    // The connection is kept so the destructor can cut it before pages are torn down.
    FChanged = QObject::connect(this, &QTabWidget::currentChanged, this, [this] {
        // why: pages leaving while the form goes must not call the form's handlers.
        const bool going = ComponentState().Contains(csDestroying) ||
                           (Owner() && Owner()->ComponentState().Contains(csDestroying));
        try {
            if (OnChange && !going)
                OnChange(this);
        } catch (...) {
            HandleCurrentException();
        }
    });
}

TExPageControl::~TExPageControl()
{
    Destroying();
    // Page removals during destruction then no longer reach the change handler.
    QObject::disconnect(FChanged);
    if (FTabPainter)
        FTabPainter->UnregisterClient(this);
    tabBar()->removeEventFilter(this);
    // FClientStyle is destroyed after this body runs, so the widget is detached from the style
    // first.
    setStyle(nullptr);
}

void TExPageControl::SetTabPainter(TExTabControlPainter* painter)
{
    // Setting the same painter again is a no-op, which keeps the painter's client list free of
    // duplicates.
    if (painter == FTabPainter)
        return;
    if (FTabPainter) {
        FTabPainter->UnregisterClient(this);
        FTabPainter->RemoveFreeNotification(this);
    }
    FTabPainter = painter;
    if (painter) {
        painter->RegisterClient(this);
        painter->FreeNotification(this);
    }
    tabBar()->update();
}

void TExPageControl::Notification(TComponent* component, TOperation operation)
{
    TExExPageControl::Notification(component, operation);
    // Once the painter is freed, the pointer is dropped so that paintEvent falls back to Qt's
    // drawing.
    if (operation == TOperation::opRemove && component == FTabPainter)
        FTabPainter = nullptr;
}

void TExPageControl::Relayout()
{
    // The tab widget lays its pages out again when its style changes.
    QEvent change(QEvent::StyleChange);
    // Qt's relayout asks ClientStyle::subElementRect again, which picks up the new border width.
    QApplication::sendEvent(this, &change);
}

void TExPageControl::SetClientBorderWidth(int value)
{
    // Negative widths are clamped to 0.
    value = std::max(0, value);
    if (value == FClientBorderWidth)
        return;
    FClientBorderWidth = value;
    Relayout();
}

bool TExPageControl::TabVisible(TTabSheet* page) const
{
    const auto it = FTabVisible.find(page);
    // A page that was never set counts as visible.
    return it == FTabVisible.end() || it->second;
}

void TExPageControl::SetTabVisible(TTabSheet* page, bool visible)
{
    // The setting is kept by page pointer even when the page is not in this control yet;
    // ApplyHideAllTabs reapplies it later.
    FTabVisible[page] = visible;
    const int index = indexOf(page);
    if (index >= 0)
        setTabVisible(index, visible);
}

void TExPageControl::SetHideAllTabs(bool value)
{
    FHideAllTabs = value;
    // While designing or loading, the value is only stored, and Loaded applies it.
    if (ComponentState().Contains(csDesigning) || ComponentState().Contains(csLoading))
        return;
    ApplyHideAllTabs();
}

void TExPageControl::ApplyHideAllTabs()
{
    // why: hiding the strip leaves each page's own tab visibility alone, so the tabs come back as
    // they were when HideAllTabs is turned off again.
    TTabSheet* active = ActivePage();
    tabBar()->setVisible(!FHideAllTabs);
    for (int i = 0; i < count(); ++i)
        if (auto* page = dynamic_cast<TTabSheet*>(widget(i)))
            setTabVisible(i, TabVisible(page));
    // Changing tab visibility can move the current index, so the page that was active is selected
    // again.
    if (active)
        SetActivePage(active);
    // With the strip hidden, the control takes no keyboard focus.
    setFocusPolicy(FHideAllTabs ? Qt::NoFocus : Qt::TabFocus);
    Relayout();
}

void TExPageControl::Loaded()
{
    TExExPageControl::Loaded();
    ApplyHideAllTabs();
}

bool TExPageControl::CanChange()
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    // why: ReduceMemoryUse frees the left page's window elsewhere; Qt's pages are drawn into
    // the top-level window and own no window of their own, so there is nothing to free here.
    return allow;
}

TTabSheet* TExPageControl::PageOfTab(int tabIndex) const
{
    // Only visible tabs are counted. For example, if tab 0 is hidden and tabs 1 and 2 are visible,
    // tabIndex 1 yields the page at index 2.
    int visible = -1;
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i) && ++visible == tabIndex)
            return dynamic_cast<TTabSheet*>(widget(i));
    return nullptr;
}

TRect TExPageControl::TabRect(int pageIndex) const
{
    const QRect r = tabBar()->tabRect(pageIndex);
    // Maps the rectangle from tab-bar coordinates into this control's coordinates.
    return TRect::FromQt(QRect(tabBar()->mapTo(this, r.topLeft()), r.size()));
}

TRect TExPageControl::PageArea() const
{
    QWidget* page = currentWidget();
    // Returns an empty rectangle when there is no current page.
    if (!page || !page->parentWidget())
        return {};
    const QRect r = page->parentWidget()->geometry();
    return TRect::FromQt(r);
}

bool TExPageControl::SelectPage(int index)
{
    // Reselecting the current page succeeds without asking CanChange.
    if (index == currentIndex())
        return true;
    if (!CanChange())
        return false;
    setCurrentIndex(index);
    return true;
}

bool TExPageControl::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses on the tab bar are handled here, and only at run time.
    if (watched != tabBar() || event->type() != QEvent::MouseButtonPress || ComponentState().Contains(csDesigning))
        return TExExPageControl::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int index = tabBar()->tabAt(mouse->position().toPoint());
    // A press outside every tab is passed on untouched.
    if (index < 0)
        return false;
    try {
        if (mouse->button() == Qt::LeftButton) {
            QWidget* page = widget(index);
            // A click on the tab of a disabled page, or one the change handler refuses, goes nowhere.
            if ((page && !page->isEnabled()) || (index != currentIndex() && !CanChange()))
                return true;
        } else if (mouse->button() == Qt::RightButton && RightClickSelect) {
            SelectPage(index);
        }
    } catch (...) {
        HandleCurrentException();
        // If a handler throws, the press is swallowed.
        return true;
    }
    // Returning false lets QTabBar handle the press and change the tab itself.
    return false;
}

std::optional<bool> TExPageControl::SwitchPage(bool forward)
{
    const int start = currentIndex();
    const int n = count();
    if (n == 0 || start < 0)
        return std::nullopt;
    // Each other index is visited once, wrapping around, and the current page is skipped.
    for (int step = 1; step < n; ++step) {
        // The outer "+ n" corrects C++'s negative remainder. For example, start 0, n 3, going back
        // one step: ((0 - 1) % 3 + 3) % 3 = (-1 + 3) % 3 = 2.
        const int i = ((start + (forward ? step : -step)) % n + n) % n;
        QWidget* page = widget(i);
        if (isTabVisible(i) && page && page->isEnabled())
            return SelectPage(i);
    }
    return std::nullopt;
}

bool TExPageControl::DialogChar(char32_t key, TShiftState shift, const std::u32string& keyText)
{
    // When no other page qualifies, SwitchPage returns nothing and the key goes on to the base
    // class.
    if (HandleGlobalTab && key == 9 && shift.Contains(ssCtrl))
        if (const std::optional<bool> switched = SwitchPage(shift.Contains(ssShift)))
            return *switched;
    return TExExPageControl::DialogChar(key, shift, keyText);
}

void TExPageControl::WndProc(TMessage& message)
{
    // Ctrl+Tab arrives as a dialog key and is routed through DialogChar as character 9. A result
    // of 1 marks the key as handled.
    if (message.Msg == CM_DIALOGKEY && message.WParam == VK_TAB && HandleGlobalTab) {
        const TShiftState shift = CurrentShiftState();
        if (shift.Contains(ssCtrl)) {
            message.Result = DialogChar(9, shift, U"\t") ? 1 : 0;
            return;
        }
    }
    TExExPageControl::WndProc(message);
}

bool TExPageControl::HintShow(THintInfo& hintInfo)
{
    if (TExExPageControl::HintShow(hintInfo))
        return true;
    // With hsDefault, or when the hint is for some other control, the base hint is left as it is.
    if (HintSource == TExHintSource::hsDefault || hintInfo.HintControl != this)
        return false;
    const int index = tabBar()->tabAt(tabBar()->mapFrom(this, hintInfo.CursorPos.ToQt()));
    const auto* page = index >= 0 ? dynamic_cast<TTabSheet*>(widget(index)) : nullptr;
    const std::string mainHint = GetShortHint(Hint());
    const std::string pageHint = page ? GetShortHint(page->Hint()) : std::string();
    if (HintSource == TExHintSource::hsForceMain || (HintSource == TExHintSource::hsPreferMain && !mainHint.empty())) {
        hintInfo.HintStr = mainHint;
    } else if (page && (HintSource == TExHintSource::hsForceChildren ||
                        (HintSource == TExHintSource::hsPreferChildren && !pageHint.empty()) ||
                        (HintSource == TExHintSource::hsPreferMain && mainHint.empty()))) {
        hintInfo.HintStr = pageHint;
        // The page hint is limited to the rectangle of the tab under the cursor.
        hintInfo.CursorRect = TabRect(index);
    }
    return false;
}
