/*
 * A tab control and page control that also work as dock sites. TExDockTabBar, a QTabBar, tells its
 * control of every mouse press, release and double click through MouseOnTab, lets the keyboard and
 * wheel change tabs only when CanChange allows it, and, when MultiLine needs several rows, lays
 * out, paints and hit-tests those rows itself from PlaceTabRows. TExDockTabStrings edits the bar's
 * tabs with FSettingIndex raised, which stops the currentChanged handler from calling Change, and
 * then relays the bar out through TabsChanged. TExDockPageControl keeps every sheet in FPages but
 * gives tabs only to sheets whose tab shows; a sheet's tab index is the number of showing sheets
 * before it. Docking a form into the page control makes a new sheet for it, and undocking selects
 * the next page and deletes the emptied sheet.
 */
#include "ExLib/run/docking/sites/ExDockPageControl.h"
#include "ExLib/run/docking/sites/ExDockTabRows.h"

#include "ExLib/run/common/ExStrUtils.h"
#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/support/ExDockStrings.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/controls/ControlFont.h"
#include "Platform/core/QtBridge.h"
#include "Platform/graphics/Colors.h"
#include "Platform/text/Format.h"

#include <QApplication>
#include <QRegion>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>
#include <vector>

// The platform's tab bar, telling its control of every mouse action after handling it. When its
// control's tabs take several rows it lays them out, draws them and hit-tests them itself: it
// then covers the whole control, cut down (masked) to the bands of rows on either side of the
// pages.
class TExDockTabBar : public QTabBar {
public:
    TExDockTabBar(TExDockCustomTabControl& owner, QWidget* parent) : QTabBar(parent), FOwner(owner)
    {
        // No base line, tabs at their own sizes, and scroll buttons while there is one row; mouse
        // tracking lets the hot tab follow the mouse with no button held.
        setDrawBase(false);
        setExpanding(false);
        setUsesScrollButtons(true);
        setMouseTracking(true);
        // FPressed runs parallel to the tabs, so a tab dragged to a new place takes its pressed
        // flag along: flags [T,F,F] after a move from 0 to 2 become [F,F,T].
        QObject::connect(this, &QTabBar::tabMoved, this, [this](int from, int to) {
            if (from < 0 || to < 0 || from >= static_cast<int>(FPressed.size()) || to >= static_cast<int>(FPressed.size()))
                return;
            const bool pressed = FPressed[static_cast<size_t>(from)];
            FPressed.erase(FPressed.begin() + from);
            FPressed.insert(FPressed.begin() + to, pressed);
        });
    }

    // ---- several rows
    bool RowsMode() const { return FRowsMode; }
    // Lays the rows out in the control's `client` rectangle (control coordinates); false, and
    // nothing changes, when the tabs fit in one row.
    bool LayOutRows(const QRect& client, bool vertical, bool bottomOrRight)
    {
        // Each tab's length along the row is collected, and the rows' thickness is the largest
        // size across among all tabs.
        std::vector<int> lengths;
        int thickness = 0;
        for (int i = 0; i < count(); ++i) {
            const QSize size = tabSizeHint(i);
            lengths.push_back(vertical ? size.height() : size.width());
            thickness = std::max(thickness, vertical ? size.width() : size.height());
        }
        const int available = vertical ? client.height() : client.width();
        // The rows are computed even with MultiLine off, but rows mode starts only when MultiLine
        // is set and more than one row results.
        TTabRows rows = PlaceTabRows(lengths, available, currentIndex(), FOwner.RaggedRight(), FOwner.ScrollOpposite());
        FRowsMode = FOwner.MultiLine() && rows.RowCount > 1;
        // Scroll buttons are shown only while the tabs stay in one row.
        setUsesScrollButtons(!FRowsMode);
        if (!FRowsMode)
            return false;
        // The placement, thickness, orientation, side and client rectangle are kept for
        // RowTabRect, RowTabAt and RowBands.
        FRows = std::move(rows);
        FThickness = thickness;
        FVertical = vertical;
        FFlipped = bottomOrRight;
        FClient = client;
        return true;
    }
    // The room the rows take on the tab side and on the other side.
    int NearBand() const { return FRowsMode ? FRows.NearRows * FThickness : 0; }
    // A band is its row count times the thickness: two near rows 20 pixels thick take 40 pixels,
    // one far row takes 20.
    int FarBand() const { return FRowsMode ? FRows.FarRows * FThickness : 0; }
    // A tab's rectangle in the control's coordinates (the bar covers the control in rows mode).
    QRect RowTabRect(int index) const
    {
        // An index outside the last layout gets an empty rectangle.
        if (index < 0 || index >= static_cast<int>(FRows.Tabs.size()))
            return {};
        const TTabPlace& place = FRows.Tabs[static_cast<size_t>(index)];
        // Across: from the pages outward, on the tab side or on the other one.
        const bool atEnd = place.Opposite != FFlipped; // the band below (or right of) the pages
        // The extent is the client's size across the rows, the height for horizontal tabs.
        const int extent = FVertical ? FClient.width() : FClient.height();
        // Rows stack outward from the pages: the band's inner edge is next to them.
        const int rows = place.Opposite ? FRows.FarRows : FRows.NearRows;
        // Tabs on top in a client 300 high with thickness 20 and 2 near rows: distance 0 starts at
        // (2-1-0)*20 = 20, next to the pages, and distance 1 at 0; one far row at distance 0
        // starts at 300-20 = 280.
        const int start = atEnd ? extent - rows * FThickness + place.Distance * FThickness
                                : (rows - 1 - place.Distance) * FThickness;
        return FVertical ? QRect(FClient.left() + start, FClient.top() + place.Offset, FThickness, place.Length)
                         : QRect(FClient.left() + place.Offset, FClient.top() + start, place.Length, FThickness);
    }
    // The first tab whose row rectangle holds the point, or -1.
    int RowTabAt(QPoint p) const
    {
        for (int i = 0; i < count(); ++i)
            if (RowTabRect(i).contains(p))
                return i;
        return -1;
    }
    // The bands the rows take, as the bar's mask.
    QRegion RowBands() const
    {
        // The union of every tab's rectangle; used as the bar's mask, so the pages beneath the bar
        // get the clicks outside it.
        QRegion bands;
        for (int i = 0; i < count(); ++i)
            bands += RowTabRect(i);
        return bands;
    }

    // ---- several selected tabs (buttons only)
    bool TabPressed(int index) const
    {
        return index >= 0 && index < static_cast<int>(FPressed.size()) && FPressed[static_cast<size_t>(index)];
    }
    void SetTabPressed(int index, bool value)
    {
        // An index out of range is ignored.
        if (index < 0 || index >= static_cast<int>(FPressed.size()))
            return;
        FPressed[static_cast<size_t>(index)] = value;
        update();
    }
    void ReleaseTabs()
    {
        // Every button is released and the bar is repainted.
        std::fill(FPressed.begin(), FPressed.end(), false);
        update();
    }

    // ---- hot tracking: the tab under the mouse, or -1
    void SetHot(int index)
    {
        // The bar repaints only when the hot tab really changes.
        if (index == FHot)
            return;
        FHot = index;
        update();
    }

protected:
    void tabInserted(int index) override
    {
        // A new tab starts unpressed; the index is clamped into [0, size] so the flags stay
        // parallel to the tabs.
        FPressed.insert(FPressed.begin() + std::clamp(index, 0, static_cast<int>(FPressed.size())), false);
        QTabBar::tabInserted(index);
    }
    void tabRemoved(int index) override
    {
        // The removed tab's flag goes with it, keeping the indices of the rest aligned.
        if (index >= 0 && index < static_cast<int>(FPressed.size()))
            FPressed.erase(FPressed.begin() + index);
        QTabBar::tabRemoved(index);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        // In rows mode the tab under the mouse comes from the row rectangles, not from the bar's
        // own layout.
        const int index = FRowsMode ? RowTabAt(at) : tabAt(at);
        // The button becomes a message code; every button other than right and middle counts as a
        // left one.
        const UINT msg = e->button() == Qt::RightButton    ? WM_RBUTTONDOWN
                         : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                           : WM_LBUTTONDOWN;
        // Ctrl adds a button to the pressed ones, or takes it away, and leaves the selection.
        if (index >= 0 && FOwner.MultiSelect() && FOwner.Style() != TTabStyle::tsTabs && e->button() == Qt::LeftButton &&
            (e->modifiers() & Qt::ControlModifier)) {
            // The tab's flag is toggled and the current tab stays; the control still hears of a
            // left press.
            SetTabPressed(index, !TabPressed(index));
            Notify(WM_LBUTTONDOWN, e);
            return;
        }
        // A refused change leaves the selection, but the press still reaches the control.
        if (index >= 0 && index != currentIndex() && !FOwner.CanChange()) {
            Notify(msg, e);
            return;
        }
        // A plain click on a tab releases every pressed button first.
        if (index >= 0)
            ReleaseTabs();
        // In rows mode the bar's own tab rectangles are not where the tabs are drawn, so the index
        // found by RowTabAt is set directly, as it is for a right click.
        if (e->button() == Qt::RightButton || FRowsMode) {
            // A right click selects the tab as a left one would.
            if (index >= 0)
                setCurrentIndex(index);
        } else {
            // A left or middle click outside rows mode gets the tab bar's own handling.
            QTabBar::mousePressEvent(e);
        }
        Notify(msg, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // The tab bar's own move handling is skipped in rows mode, since it works from its own tab
        // layout.
        if (!FRowsMode)
            QTabBar::mouseMoveEvent(e);
        const QPoint at = e->position().toPoint();
        // With HotTrack off the hot tab is always cleared.
        SetHot(FOwner.HotTrack() ? (FRowsMode ? RowTabAt(at) : tabAt(at)) : -1);
    }
    // The keyboard and the wheel change the tab only when the control allows it.
    void keyPressEvent(QKeyEvent* e) override
    {
        // A key that would change the tab goes through AskedChange, so OnChanging can refuse it.
        AskedChange([this, e] { QTabBar::keyPressEvent(e); });
    }
    void wheelEvent(QWheelEvent* e) override
    {
        AskedChange([this, e] { QTabBar::wheelEvent(e); });
    }
    void leaveEvent(QEvent* e) override
    {
        // Leaving the bar clears the hot tab.
        SetHot(-1);
        QTabBar::leaveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // In rows mode the base release handling is skipped; the control is told in every mode.
        if (!FRowsMode)
            QTabBar::mouseReleaseEvent(e);
        Notify(e->button() == Qt::RightButton ? WM_RBUTTONUP
               : e->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                                 : WM_LBUTTONUP,
               e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // As with the release, the base double-click handling is skipped in rows mode and the
        // control is always told.
        if (!FRowsMode)
            QTabBar::mouseDoubleClickEvent(e);
        Notify(e->button() == Qt::RightButton ? WM_RBUTTONDBLCLK
               : e->button() == Qt::MiddleButton ? WM_MBUTTONDBLCLK
                                                 : WM_LBUTTONDBLCLK,
               e);
    }

    // A fixed TabWidth and TabHeight give every tab that size.
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        const bool vertical = shape() == QTabBar::RoundedWest || shape() == QTabBar::RoundedEast;
        // For tabs on the left or right, along means height: TabWidth 80 there gives every tab a
        // height of 80, and TabHeight sets the width.
        int& along = vertical ? size.rheight() : size.rwidth();
        int& across = vertical ? size.rwidth() : size.rheight();
        if (FOwner.TabWidth() > 0)
            along = FOwner.TabWidth();
        if (FOwner.TabHeight() > 0)
            across = FOwner.TabHeight();
        return size;
    }

    void paintEvent(QPaintEvent* e) override
    {
        // The platform's own painting is used only for plain tabs with no owner drawing, no rows
        // mode, no hot tab and no highlighted tab; anything else is drawn by PaintTabs.
        bool plain = FOwner.Style() == TTabStyle::tsTabs && !FOwner.OwnerDraw() && !FRowsMode && FHot < 0;
        for (int i = 0; plain && i < count(); ++i)
            plain = !FOwner.TabHighlighted(i);
        if (plain) {
            QTabBar::paintEvent(e);
            return;
        }
        // An exception from painting, such as one thrown by OnDrawTab, is handed to
        // HandleCurrentException and does not leave the paint event.
        try {
            PaintTabs();
        } catch (...) {
            HandleCurrentException();
        }
    }

private:
    // The shape of a tab on the tab side, or on the other side of the pages.
    QTabBar::Shape ShapeOf(int index) const
    {
        // Only a tab in a row on the far side of the pages is mirrored; everything else keeps the
        // bar's shape.
        const bool opposite = FRowsMode && FRows.Tabs[static_cast<size_t>(index)].Opposite;
        if (!opposite)
            return shape();
        switch (shape()) {
        case QTabBar::RoundedNorth: return QTabBar::RoundedSouth;
        case QTabBar::RoundedSouth: return QTabBar::RoundedNorth;
        case QTabBar::RoundedWest: return QTabBar::RoundedEast;
        // RoundedEast falls to the default and turns into RoundedWest.
        default: return QTabBar::RoundedWest;
        }
    }

    // The order tabs are drawn in: rows from the outermost in, the selected tab last.
    std::vector<int> PaintOrder() const
    {
        // Tabs 0 to 3 with tab 1 current and distances 0, 1, 0, 1 give the others [0,2,3]; sorting
        // by distance, outermost first, keeps equal ones in order and gives [3,0,2], and the
        // current tab 1 comes last, drawn on top of all.
        std::vector<int> order;
        for (int i = 0; i < count(); ++i)
            if (i != currentIndex())
                order.push_back(i);
        if (FRowsMode)
            std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
                return FRows.Tabs[static_cast<size_t>(a)].Distance > FRows.Tabs[static_cast<size_t>(b)].Distance;
            });
        if (currentIndex() >= 0)
            order.push_back(currentIndex());
        return order;
    }

    // Tabs as the platform draws them, or as buttons; then the owner's contents, or the
    // caption and picture, highlighted where a page asks for it.
    void PaintTabs()
    {
        QStylePainter painter(this);
        const bool buttons = FOwner.Style() != TTabStyle::tsTabs;
        const bool flat = FOwner.Style() == TTabStyle::tsFlatButtons;
        for (const int i : PaintOrder()) {
            QStyleOptionTab tab;
            initStyleOption(&tab, i);
            if (FRowsMode) {
                // In rows mode each tab is drawn at its own row rectangle and shape, as a lone
                // tab, with its hover state taken from FHot rather than from the style option.
                tab.rect = RowTabRect(i);
                tab.shape = ShapeOf(i);
                tab.position = QStyleOptionTab::OnlyOneTab;
                tab.state &= ~QStyle::State_MouseOver;
                if (i == FHot)
                    tab.state |= QStyle::State_MouseOver;
            }
            const bool active = i == currentIndex();
            const bool highlighted = FOwner.TabHighlighted(i);
            if (buttons) {
                QStyleOptionButton button;
                button.initFrom(this);
                button.rect = tab.rect;
                // A button is drawn down when its tab is current or pressed.
                const bool down = active || TabPressed(i);
                button.state = QStyle::State_Enabled | (down ? QStyle::State_Sunken | QStyle::State_On : QStyle::State_Raised);
                // Flat buttons get a panel only when down or under the mouse; other button styles
                // always get one.
                if (!flat || down || (tab.state & QStyle::State_MouseOver))
                    painter.drawPrimitive(QStyle::PE_PanelButtonCommand, button);
            } else {
                DrawTabPart(painter, QStyle::CE_TabBarTabShape, tab);
            }
            // The highlight and the owner's drawing use the tab's rectangle inset by 3 pixels on
            // every side.
            const QRect content = tab.rect.adjusted(3, 3, -3, -3);
            if (highlighted)
                painter.fillRect(content, palette().brush(QPalette::Highlight));
            // For owner drawing the control's canvas is bound to this painter, moved by the bar's
            // position so coordinates are the control's, and given the control's font, text colour
            // and colour; the canvas handle and painter state come back both after the drawing and
            // when it throws.
            if (FOwner.OwnerDraw()) {
                TCanvas& canvas = FOwner.Canvas();
                QPainter* outer = canvas.Handle();
                painter.save();
                painter.translate(pos());
                canvas.SetHandle(&painter);
                AssignQFont(canvas.Font(), FOwner.Widget()->font());
                canvas.Font().SetColor(FromQColor(FOwner.Widget()->palette().color(QPalette::WindowText)));
                canvas.Brush().SetColor(FOwner.Color());
                const TRect rect = TRect::FromQt(tab.rect.translated(pos()));
                try {
                    FOwner.DrawTab(i, rect, active);
                } catch (...) {
                    canvas.SetHandle(outer);
                    painter.restore();
                    throw;
                }
                canvas.SetHandle(outer);
                painter.restore();
                continue;
            }
            // A highlighted tab's text uses the highlighted-text colour; otherwise the hot tab's
            // text takes clHotLight.
            if (highlighted)
                tab.palette.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
            else if (i == FHot)
                tab.palette.setColor(QPalette::WindowText, ToQColor(clHotLight));
            DrawTabPart(painter, QStyle::CE_TabBarTabLabel, tab);
        }
    }

    // why: a style turns a tab of another side about its own corner, as if it stood at the bar's
    // edge; a tab of a row further in is drawn where it stands by moving the origin to it.
    static void DrawTabPart(QStylePainter& painter, QStyle::ControlElement element, const QStyleOptionTab& tab)
    {
        QStyleOptionTab local = tab;
        local.rect.moveTo(0, 0);
        painter.save();
        painter.translate(tab.rect.topLeft());
        painter.drawControl(element, local);
        painter.restore();
    }

    // Runs the tab bar's own handling; a change of tab it makes is taken back and made again
    // only when the control allows it, and only then told.
    template <class Handle>
    void AskedChange(Handle handle)
    {
        // With tab 2 current, a key that moves to 3 does so with signals blocked; 2 is put back
        // silently, and only if CanChange allows it is 3 set again with signals on, so
        // currentChanged fires and the control calls Change.
        const int before = currentIndex();
        {
            const QSignalBlocker quiet(this);
            handle();
        }
        const int after = currentIndex();
        if (after == before)
            return;
        {
            const QSignalBlocker quiet(this);
            setCurrentIndex(before);
        }
        try {
            if (FOwner.CanChange())
                setCurrentIndex(after);
        } catch (...) {
            HandleCurrentException();
        }
    }

    void Notify(UINT msg, QMouseEvent* e)
    {
        try {
            // The mouse position goes to the control in the control's own coordinates.
            FOwner.MouseOnTab(msg, mapTo(FOwner.Widget(), e->position().toPoint()));
        } catch (...) {
            HandleCurrentException();
        }
    }
    TExDockCustomTabControl& FOwner;
    // Rows mode and the fields below it hold the last layout from LayOutRows.
    bool FRowsMode = false;
    TTabRows FRows;
    int FThickness = 0;
    bool FVertical = false;
    bool FFlipped = false;
    QRect FClient;
    // The hot tab, or -1 for none.
    int FHot = -1;
    // One pressed flag per tab, in tab order.
    std::vector<bool> FPressed;
};

namespace {

// The first control inside `container` that takes the focus by Tab, or null.
QWidget* FirstFocusableIn(QWidget* container)
{
    // The walk follows the focus chain from the container until it wraps back to it, taking the
    // first descendant that is visible within it, enabled and reachable by Tab.
    for (QWidget* w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain())
        if (container->isAncestorOf(w) && w->isVisibleTo(container) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

} // namespace

// ---- tab strings

int TExDockTabStrings::Count() const
{
    return FControl.TabBar()->count();
}

std::string TExDockTabStrings::Get(int index) const
{
    // An index out of range throws EListError rather than returning an empty text.
    if (index < 0 || index >= Count())
        throw EListError(Format("Failed to retrieve tab at index %d", {index}));
    // why: the tab gives back its whole text; a fixed 4096-character buffer was a limit of the
    // platform's item query, and a longer caption read back cut short would be lost.
    return StdStr(FControl.TabBar()->tabText(index));
}

void TExDockTabStrings::Put(int index, const std::string& s)
{
    if (index < 0 || index >= Count())
        throw EListError(Format("Failed to set tab \"%s\" at index %d", {s, index}));
    // The tab's picture is fetched again for its new text, then the bar is relaid out unless an
    // update is in progress.
    FControl.TabBar()->setTabText(index, QStr(s));
    FControl.UpdateTabImage(index);
    FControl.TabsChanged();
}

TObject* TExDockTabStrings::GetObject(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(Format("Failed to get object at index %d", {index}));
    // A tab's object is kept as an integer in its data; a tab whose data was never set gives a
    // QVariant whose integer value is 0, so the object is null.
    return reinterpret_cast<TObject*>(FControl.TabBar()->tabData(index).value<quintptr>());
}

void TExDockTabStrings::PutObject(int index, TObject* object)
{
    if (index < 0 || index >= Count())
        throw EListError(Format("Failed to set object at index %d", {index}));
    FControl.TabBar()->setTabData(index, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

void TExDockTabStrings::Clear()
{
    // FSettingIndex is raised around the removals, so the currentChanged they cause does not call
    // Change; its old value is put back, so nested calls keep the outer setting.
    const bool setting = FControl.FSettingIndex;
    FControl.FSettingIndex = true;
    // Tabs go from the last one, so no remaining index shifts during the loop.
    while (FControl.TabBar()->count() > 0)
        FControl.TabBar()->removeTab(FControl.TabBar()->count() - 1);
    FControl.FSettingIndex = setting;
    FControl.TabsChanged();
}

void TExDockTabStrings::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(Format("Failed to delete tab at index %d", {index}));
    const bool setting = FControl.FSettingIndex;
    FControl.FSettingIndex = true;
    FControl.TabBar()->removeTab(index);
    FControl.FSettingIndex = setting;
    FControl.TabsChanged();
}

void TExDockTabStrings::Insert(int index, const std::string& s)
{
    // Insert also takes index == Count, which appends the tab.
    if (index < 0 || index > Count())
        throw EListError(Format("Failed to set tab \"%s\" at index %d", {s, index}));
    const bool setting = FControl.FSettingIndex;
    FControl.FSettingIndex = true;
    FControl.TabBar()->insertTab(index, QStr(s));
    FControl.FSettingIndex = setting;
    FControl.UpdateTabImage(index);
    FControl.TabsChanged();
}

void TExDockTabStrings::Move(int curIndex, int newIndex)
{
    // Moving a tab onto its own index does nothing, even for an index out of range.
    if (curIndex == newIndex)
        return;
    if (curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count())
        throw EListError(Format("List index out of bounds (%d)", {curIndex < 0 || curIndex >= Count() ? curIndex : newIndex}));
    const bool setting = FControl.FSettingIndex;
    FControl.FSettingIndex = true;
    FControl.TabBar()->moveTab(curIndex, newIndex);
    FControl.FSettingIndex = setting;
    FControl.TabsChanged();
}

void TExDockTabStrings::SetUpdateState(bool updating)
{
    // Repainting stops while an update is in progress; its end relays the bar out once.
    FControl.TabBar()->setUpdatesEnabled(!updating);
    if (!updating)
        FControl.LayoutTabBar();
}

// ---- tab control

TExDockCustomTabControl::TExDockCustomTabControl(TComponent* AOwner, QWidget* parent)
    : TExDockCustomControl(AOwner, parent), FTabBar(new TExDockTabBar(*this, this))
{
    // The control takes child controls and double clicks, starts at 289 by 193, and is reached by
    // Tab.
    SetControlStyle(TControlStyle{csAcceptsControls, csDoubleClicks});
    setAutoFillBackground(true);
    resize(289, 193);
    setFocusPolicy(Qt::TabFocus);
    // Any change of current tab relays the rows out in rows mode, since the selected tab's row
    // moves next to the pages; Change is then called unless FSettingIndex is raised, so
    // SetTabIndex and the tab-string edits stay silent.
    QObject::connect(FTabBar, &QTabBar::currentChanged, FTabBar, [this](int) {
        // The selected tab's row comes next to the pages.
        if (FTabBar->RowsMode())
            LayoutTabBar();
        if (FSettingIndex)
            return;
        try {
            Change();
        } catch (...) {
            HandleCurrentException();
        }
    });
    LayoutTabBar();
}

TExDockCustomTabControl::~TExDockCustomTabControl()
{
    // The control stops listening to its image list's changes before it goes.
    if (FImages)
        FImages->UnRegisterChanges(FImagesLink);
}

void TExDockCustomTabControl::SetHotTrack(bool value)
{
    FHotTrack = value;
    // Hover events reach the bar only while HotTrack is set; turning it off clears the hot tab.
    FTabBar->setAttribute(Qt::WA_Hover, value);
    if (!value)
        FTabBar->SetHot(-1);
}

void TExDockCustomTabControl::SetImages(TCustomImageList* images)
{
    // Setting the same list again does nothing; a new list replaces the old one's change and free
    // notifications with its own.
    if (images == FImages)
        return;
    if (FImages) {
        FImages->UnRegisterChanges(FImagesLink);
        RemoveFreeNotification(FImages);
    }
    FImages = images;
    if (images) {
        // Any change in the list refreshes every tab's picture.
        FImagesLink = images->RegisterChanges([this](TObject*) { UpdateTabImages(); });
        FreeNotification(images);
    }
    UpdateTabImages();
}

void TExDockCustomTabControl::Notification(TComponent* component, TOperation operation)
{
    TExDockCustomControl::Notification(component, operation);
    // A removed image list is forgotten and only the pictures are cleared, with no new layout.
    if (operation == TOperation::opRemove && component == FImages) {
        FImages = nullptr;
        // why: the list may go with the form that holds this control, which must not be laid
        // out while it is being destroyed; the tabs only lose their pictures.
        for (int i = 0; i < FTabBar->count(); ++i)
            FTabBar->setTabIcon(i, QIcon());
    }
}

int TExDockCustomTabControl::GetImageIndex(int tabIndex)
{
    // The image index defaults to the tab index unless OnGetImageIndex changes it.
    int index = tabIndex;
    if (OnGetImageIndex)
        OnGetImageIndex(this, tabIndex, index);
    return index;
}

void TExDockCustomTabControl::UpdateTabImage(int tabIndex)
{
    if (tabIndex < 0 || tabIndex >= FTabBar->count())
        return;
    const int image = FImages ? GetImageIndex(tabIndex) : -1;
    // With no list, or an index the list does not hold, the tab gets an empty icon.
    FTabBar->setTabIcon(tabIndex, FImages && FImages->ValidIndex(image) ? QIcon(QPixmap::fromImage(FImages->Image(image)))
                                                                       : QIcon());
}

void TExDockCustomTabControl::UpdateTabImages()
{
    for (int i = 0; i < FTabBar->count(); ++i)
        UpdateTabImage(i);
    LayoutTabBar();
}

void TExDockCustomTabControl::SetOwnerDraw(bool value)
{
    if (value == FOwnerDraw)
        return;
    // A new OwnerDraw value only repaints the bar.
    FOwnerDraw = value;
    FTabBar->update();
}

void TExDockCustomTabControl::DrawTab(int tabIndex, const TRect& rect, bool active)
{
    // With no OnDrawTab the rectangle is filled with the canvas brush, which PaintTabs has set to
    // the control's colour.
    if (OnDrawTab)
        OnDrawTab(this, tabIndex, rect, active);
    else
        Canvas().FillRect(rect);
}

bool TExDockCustomTabControl::DialogChar(char32_t key, TShiftState shift, const std::u32string& keyText)
{
    // The first tab whose caption has the key as its accelerator and whose tab can be shown takes
    // the key; it is used up even when OnChanging refuses the change.
    for (int i = 0; i < FTabBar->count(); ++i)
        if (IsAccelerator(key, StdStr(FTabBar->tabText(i))) && CanShowTab(i)) {
            if (CanChange()) {
                // SetTabIndex is silent, so Change is called here to tell of the change.
                SetTabIndex(i);
                Change();
            }
            return true;
        }
    return TExDockCustomControl::DialogChar(key, shift, keyText);
}

void TExDockCustomTabControl::SetMultiLine(bool value)
{
    // Tabs on the left or right need MultiLine, so turning it off there throws; turning it off
    // elsewhere also turns ScrollOpposite off.
    if (!value && (FTabPosition == TTabPosition::tpLeft || FTabPosition == TTabPosition::tpRight))
        throw EListError(ExDockRes::MultiLineNeeded);
    FMultiLine = value;
    if (!value)
        FScrollOpposite = false;
    LayoutTabBar();
}

void TExDockCustomTabControl::SetScrollOpposite(bool value)
{
    // ScrollOpposite forces MultiLine on; turning ScrollOpposite off leaves MultiLine as it is.
    FScrollOpposite = value;
    if (value)
        FMultiLine = true;
    LayoutTabBar();
}

void TExDockCustomTabControl::SetRaggedRight(bool value)
{
    FRaggedRight = value;
    LayoutTabBar();
}

void TExDockCustomTabControl::SetMultiSelect(bool value)
{
    FMultiSelect = value;
    // Turning MultiSelect off releases every pressed button.
    if (!value)
        FTabBar->ReleaseTabs();
}

bool TExDockCustomTabControl::TabPressed(int tabIndex) const
{
    return FTabBar->TabPressed(tabIndex);
}

QTabBar* TExDockCustomTabControl::TabBar() const
{
    return FTabBar;
}

QRect TExDockCustomTabControl::TabRect(int tabIndex) const
{
    // Tab rectangles are in the control's coordinates in both modes; outside rows mode the bar's
    // own rectangle is moved by the bar's position.
    if (FTabBar->RowsMode())
        return FTabBar->RowTabRect(tabIndex);
    return FTabBar->tabRect(tabIndex).translated(FTabBar->pos());
}

int TExDockCustomTabControl::TabAt(QPoint p) const
{
    if (FTabBar->RowsMode())
        return FTabBar->RowTabAt(p);
    // The point is in control coordinates; outside rows mode it is mapped into the bar first.
    return FTabBar->tabAt(FTabBar->mapFrom(this, p));
}

void TExDockCustomTabControl::SetStyle(TTabStyle value)
{
    // Button styles need tabs on top; SetTabPosition enforces the same pairing from the other
    // side.
    if (value != TTabStyle::tsTabs && FTabPosition != TTabPosition::tpTop)
        throw EInvalidOperation(ExDockRes::TabStyleIncompatible);
    FStyle = value;
    FTabBar->update();
}

void TExDockCustomTabControl::SetTabHeight(int value)
{
    // Negative sizes throw; zero means the platform's own size.
    if (value < 0)
        throw EInvalidOperation(Format(ExDockRes::PropertyOutOfRange, {ClassName()}));
    FTabHeight = value;
    // why: the tab bar asks again for the tabs' sizes only when their text or icon changes.
    FTabBar->setIconSize(FTabBar->iconSize());
    LayoutTabBar();
}

void TExDockCustomTabControl::SetTabWidth(int value)
{
    if (value < 0)
        throw EInvalidOperation(Format(ExDockRes::PropertyOutOfRange, {ClassName()}));
    FTabWidth = value;
    FTabBar->setIconSize(FTabBar->iconSize());
    LayoutTabBar();
}

void TExDockCustomTabControl::SetTabPosition(TTabPosition value)
{
    if (value != TTabPosition::tpTop && FStyle != TTabStyle::tsTabs)
        throw EInvalidOperation(ExDockRes::TabPositionIncompatible);
    // Tabs on the left or right force MultiLine on.
    FTabPosition = value;
    if (value == TTabPosition::tpLeft || value == TTabPosition::tpRight)
        FMultiLine = true;
    LayoutTabBar();
}

TTabPosition TExDockCustomTabControl::ShownTabPosition() const
{
    // A right-to-left layout swaps left and right; top and bottom stay.
    if (layoutDirection() != Qt::RightToLeft)
        return FTabPosition;
    switch (FTabPosition) {
    case TTabPosition::tpLeft: return TTabPosition::tpRight;
    case TTabPosition::tpRight: return TTabPosition::tpLeft;
    default: return FTabPosition;
    }
}

void TExDockCustomTabControl::WndProc(TMessage& m)
{
    // The tab row never takes the focus of a control that is no tab stop.
    if (m.Msg == CM_TABSTOPCHANGED)
        FTabBar->setFocusPolicy(TabStop() ? Qt::TabFocus : Qt::NoFocus);
    TExDockCustomControl::WndProc(m);
}

void TExDockCustomTabControl::changeEvent(QEvent* event)
{
    TExDockCustomControl::changeEvent(event);
    // A new font gives the tabs new sizes.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        LayoutTabBar();
}

void TExDockCustomTabControl::TabsChanged()
{
    // Tab edits relay the bar out only outside an update of FTabs.
    if (FTabs.UpdateCount() == 0)
        LayoutTabBar();
}

int TExDockCustomTabControl::TabIndex() const
{
    return FTabBar->currentIndex();
}

void TExDockCustomTabControl::SetTabIndex(int index)
{
    // FSettingIndex keeps this change from calling Change; its old value is put back for nested
    // calls.
    const bool setting = FSettingIndex;
    FSettingIndex = true;
    FTabBar->setCurrentIndex(index);
    FSettingIndex = setting;
}

void TExDockCustomTabControl::Change()
{
    if (OnChange)
        OnChange(this);
}

bool TExDockCustomTabControl::CanChange()
{
    // The change is allowed unless OnChanging sets `allow` to false.
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

void TExDockCustomTabControl::LayoutTabBar()
{
    const QSize hint = FTabBar->sizeHint();
    const TTabPosition side = ShownTabPosition();
    switch (side) {
    case TTabPosition::tpBottom: FTabBar->setShape(QTabBar::RoundedSouth); break;
    case TTabPosition::tpLeft: FTabBar->setShape(QTabBar::RoundedWest); break;
    case TTabPosition::tpRight: FTabBar->setShape(QTabBar::RoundedEast); break;
    default: FTabBar->setShape(QTabBar::RoundedNorth); break;
    }
    const bool vertical = side == TTabPosition::tpLeft || side == TTabPosition::tpRight;
    // In rows mode the bar covers the whole control and is masked to its row bands, so the pages
    // beneath still get input everywhere else.
    if (FTabBar->LayOutRows(rect(), vertical, side == TTabPosition::tpBottom || side == TTabPosition::tpRight)) {
        // The bar covers the control, cut down to its rows on either side of the pages.
        FTabBar->setGeometry(rect());
        FTabBar->setMask(FTabBar->RowBands());
        FTabBar->setVisible(UsesNativeTabBar());
        FTabBar->raise();
        FTabBar->update();
        // Realign lets the children take the client area that AdjustClientRect now gives.
        Realign(this);
        return;
    }
    FTabBar->clearMask();
    // The bar's thickness is 0 with no tabs, TabHeight when it is set, or the bar's size hint
    // across; tabs on top with a hint 24 high and TabHeight 0 give a bar at (0, 0, width, 24).
    const int thickness = FTabBar->count() == 0 ? 0 : (FTabHeight > 0 ? FTabHeight : (vertical ? hint.width() : hint.height()));
    switch (side) {
    case TTabPosition::tpBottom: FTabBar->setGeometry(0, height() - thickness, width(), thickness); break;
    case TTabPosition::tpLeft: FTabBar->setGeometry(0, 0, thickness, height()); break;
    case TTabPosition::tpRight: FTabBar->setGeometry(width() - thickness, 0, thickness, height()); break;
    default: FTabBar->setGeometry(0, 0, width(), thickness); break;
    }
    // A bar with no tabs is hidden, so it takes no room from the pages.
    FTabBar->setVisible(thickness > 0 && UsesNativeTabBar());
    FTabBar->raise();
    Realign(this);
}

void TExDockCustomTabControl::AdjustClientRect(TRect& rect) const
{
    // A hidden bar leaves the client rectangle as it is.
    if (!FTabBar->isVisibleTo(this))
        return;
    if (FTabBar->RowsMode()) {
        // In rows mode the near band comes off the tab side and the far band off the other; tabs
        // on top with 2 near rows and 1 far row 20 thick give Top += 40 and Bottom -= 20.
        const int start = FTabBar->NearBand(), end = FTabBar->FarBand();
        switch (ShownTabPosition()) {
        case TTabPosition::tpBottom: rect.Top += end; rect.Bottom -= start; break;
        case TTabPosition::tpLeft: rect.Left += start; rect.Right -= end; break;
        case TTabPosition::tpRight: rect.Left += end; rect.Right -= start; break;
        default: rect.Top += start; rect.Bottom -= end; break;
        }
    } else {
        // With one row the rectangle stops at the bar's inner edge, and min and max leave an edge
        // already inside the bar's edge where it is.
        const QRect bar = FTabBar->geometry();
        switch (ShownTabPosition()) {
        case TTabPosition::tpBottom: rect.Bottom = std::min(rect.Bottom, bar.top()); break;
        case TTabPosition::tpLeft: rect.Left = std::max(rect.Left, bar.left() + bar.width()); break;
        case TTabPosition::tpRight: rect.Right = std::min(rect.Right, bar.left()); break;
        default: rect.Top = std::max(rect.Top, bar.top() + bar.height()); break;
        }
    }
    // Tabs on top keep two pixels between their row and the pages.
    if (FTabPosition == TTabPosition::tpTop)
        rect.Top += 2;
}

void TExDockCustomTabControl::Resized()
{
    // The tab bar is laid out before the base resize handling, so the dock manager works with the
    // new client area.
    LayoutTabBar();
    TExDockCustomControl::Resized();
}

// ---- tab sheet

TExDockTabSheet::TExDockTabSheet(TComponent* AOwner) : TExWinControl(AOwner)
{
    // A sheet fills its page control and starts hidden; it is shown when it becomes the active
    // page.
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csNoDesignVisible});
    setAutoFillBackground(true);
    SetAlign(*this, TAlign::alClient);
    hide();
}

bool TExDockTabSheet::CanTakeFocus() const
{
    const QWidget* self = Widget();
    // A sheet can take the focus when it is enabled and would be visible within its window,
    // whether or not the window itself shows.
    return self->isEnabled() && self->isVisibleTo(self->window());
}

TExDockTabSheet::~TExDockTabSheet()
{
    // The sheet leaves a page control that is still alive; a page control being destroyed clears
    // its pages' back pointers itself.
    if (FPageControl && !FPageControl->ComponentState().Contains(csDestroying))
        FPageControl->RemovePage(this);
}

void TExDockTabSheet::SetPageControl(TExDockPageControl* pageControl)
{
    if (pageControl == FPageControl)
        return;
    // The old page control drops the sheet, the sheet is reparented, and the new control appends
    // it at the end of its pages.
    if (FPageControl)
        FPageControl->RemovePage(this);
    SetParent(pageControl ? pageControl->Widget() : nullptr);
    if (pageControl)
        pageControl->InsertPage(this);
}

void TExDockTabSheet::SetCaption(const std::string& caption)
{
    SetText(caption);
    // The tab's text changes only while the tab shows.
    if (FTabShowing && FPageControl)
        FPageControl->Tabs().Put(TabIndex(), caption);
}

void TExDockTabSheet::SetImageIndex(int value)
{
    if (value == FImageIndex)
        return;
    FImageIndex = value;
    if (FTabShowing && FPageControl)
        FPageControl->UpdateTabImage(TabIndex());
}

void TExDockTabSheet::SetHighlighted(bool value)
{
    if (value == FHighlighted)
        return;
    FHighlighted = value;
    // The highlight is drawn by the bar, so the bar is repainted.
    if (FPageControl)
        FPageControl->TabBar()->update();
}

void TExDockTabSheet::Notify(const TNotifyEvent& event)
{
    // A missing handler is skipped; an exception from a handler is handed to
    // HandleCurrentException, so the page switch that raised it goes on.
    if (!event)
        return;
    try {
        event(this);
    } catch (...) {
        HandleCurrentException();
    }
}

void TExDockTabSheet::SetTabVisible(bool value)
{
    if (value == FTabVisible)
        return;
    FTabVisible = value;
    UpdateTabShowing();
}

void TExDockTabSheet::UpdateTabShowing()
{
    // A tab shows when the sheet is in a page control and its tab is visible; ShowTab and HideTab
    // set FTabShowing.
    const bool showing = FPageControl && FTabVisible;
    if (showing == FTabShowing)
        return;
    if (showing)
        FPageControl->ShowTab(this);
    else if (FPageControl)
        FPageControl->HideTab(this);
}

int TExDockTabSheet::PageIndex() const
{
    // The sheet's position in its control's pages, or -1 when it has no control.
    if (!FPageControl)
        return -1;
    for (int i = 0; i < FPageControl->PageCount(); ++i)
        if (FPageControl->Pages(i) == this)
            return i;
    return -1;
}

void TExDockTabSheet::SetPageIndex(int index)
{
    if (!FPageControl)
        return;
    // Indices outside 0 to PageCount - 1 throw.
    const int last = FPageControl->PageCount() - 1;
    if (index < 0 || index > last)
        throw EListError(Format(ExDockRes::InvalidPageIndex, {index, last}));
    // why: the tab moves with its page; taking it out and putting it back would select a
    // neighbour in between, and the active page would be another window's.
    const int oldTab = TabIndex();
    auto& pages = FPageControl->FPages;
    pages.erase(std::find(pages.begin(), pages.end(), this));
    pages.insert(pages.begin() + index, this);
    // The tab moves from its old index to the one the new page order gives; Tabs().Move raises
    // FSettingIndex, so no Change is called.
    if (FTabShowing)
        FPageControl->Tabs().Move(oldTab, TabIndex());
    // The active page's tab is selected again at its new index.
    if (FPageControl->ActivePage() == this)
        FPageControl->SetTabIndex(TabIndex());
}

int TExDockTabSheet::TabIndex() const
{
    // Pages A (tab showing), B (tab hidden) and C (tab showing) give C tab index 1; B also gets 1,
    // the index its tab would take if shown.
    if (!FPageControl)
        return -1;
    int index = 0;
    for (int i = 0; i < FPageControl->PageCount(); ++i) {
        TExDockTabSheet* page = FPageControl->Pages(i);
        if (page == this)
            return index;
        if (page->FTabShowing)
            ++index;
    }
    return -1;
}

// ---- page control

TExDockPageControl::TExDockPageControl(TComponent* AOwner, QWidget* parent) : TExDockCustomTabControl(AOwner, parent)
{
    SetControlStyle(TControlStyle{csOpaque, csDoubleClicks, csAcceptsControls});
}

TExDockPageControl::~TExDockPageControl()
{
    // Pages go with the control; they need not leave it one by one.
    for (TExDockTabSheet* page : FPages)
        page->FPageControl = nullptr;
    // The control's list of pages is emptied after each page has lost its pointer to the control.
    FPages.clear();
}

TExDockTabSheet* TExDockPageControl::Pages(int index) const
{
    // Indices out of range throw EListError.
    if (index < 0 || index >= PageCount())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return FPages[static_cast<size_t>(index)];
}

int TExDockPageControl::ActivePageIndex() const
{
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TExDockPageControl::SetActivePageIndex(int index)
{
    // An index out of range leaves the control with no active page.
    SetActivePage(index >= 0 && index < PageCount() ? Pages(index) : nullptr);
}

TExDockTabSheet* TExDockPageControl::PageOfControl(const TWinControlCore* control) const
{
    if (!control)
        return nullptr;
    // A control belongs to the page whose widget is its direct parent.
    for (TExDockTabSheet* page : FPages)
        if (control->Widget()->parentWidget() == page->Widget())
            return page;
    return nullptr;
}

void TExDockPageControl::InsertPage(TExDockTabSheet* page)
{
    // The sheet is appended and then gets a tab if its tab is visible.
    FPages.push_back(page);
    page->FPageControl = this;
    page->UpdateTabShowing();
}

void TExDockPageControl::RemovePage(TExDockTabSheet* page)
{
    // The next page is found before the removal; FindNextPage gives the page itself when it is the
    // only one with a visible tab, which counts as none.
    TExDockTabSheet* next = FindNextPage(page, true, true);
    if (next == page)
        next = nullptr;
    // The tab goes while the page still counts as showing, so its index is right.
    if (page->FTabShowing)
        HideTab(page);
    FPages.erase(std::remove(FPages.begin(), FPages.end(), page), FPages.end());
    page->FPageControl = nullptr;
    // FActivePage is cleared first, so SetActivePage sees a real change and shows the next page.
    if (FActivePage == page) {
        FActivePage = nullptr;
        SetActivePage(next);
    }
}

void TExDockPageControl::ShowTab(TExDockTabSheet* page)
{
    // The tab goes in at the number of showing sheets before this one, so tab order follows page
    // order, and the sheet is kept as the tab's object for GetObject.
    page->FTabShowing = true;
    const int index = page->TabIndex();
    Tabs().Insert(index, page->Caption());
    Tabs().PutObject(index, page);
    UpdateTabImage(index);
    // The active page's tab is selected silently.
    if (FActivePage == page)
        SetTabIndex(index);
}

void TExDockPageControl::HideTab(TExDockTabSheet* page)
{
    const int index = page->TabIndex();
    const bool wasActiveTab = TabIndex() == index;
    Tabs().Delete(index);
    page->FTabShowing = false;
    // When the deleted tab was selected, the tab now at its index, or the last tab, is selected:
    // deleting index 2 of 3 leaves 2 tabs and selects 1. Its page then becomes active.
    if (wasActiveTab) {
        const int count = Tabs().Count();
        SetTabIndex(count == 0 ? -1 : std::min(index, count - 1));
        UpdateActivePage();
    }
}

void TExDockPageControl::SetActivePage(TExDockTabSheet* page)
{
    // A page that belongs to another control is ignored.
    if (page && page->PageControl() != this)
        return;
    TExDockTabSheet* old = FActivePage;
    if (page != old) {
        // why: the form's own focus counts, also while another window is active; Qt has no
        // refusable focus change, so moving it to the old page first could not fail here.
        QWidget* focus = Widget()->window()->focusWidget();
        // Whether the old page held the form's focus is found before anything moves.
        const bool oldHadFocus = old && focus && old->Widget()->isAncestorOf(focus);
        if (page) {
            // The new page is raised, shown and told OnShow before the old page is hidden and told
            // OnHide.
            page->Widget()->raise();
            page->SetVisible(true);
            page->Notify(page->OnShow);
        }
        // The focus the old page had goes to the new page, or to the page control when the new
        // page cannot take it.
        if (oldHadFocus)
            (page && page->CanTakeFocus() ? page->Widget() : Widget())->setFocus(Qt::OtherFocusReason);
        if (old) {
            old->SetVisible(false);
            old->Notify(old->OnHide);
        }
        FActivePage = page;
        // A page holding the focus hands it on to its first control, when it has one.
        if (page && Widget()->window()->focusWidget() == page->Widget())
            if (QWidget* first = FirstFocusableIn(page->Widget()))
                first->setFocus(Qt::OtherFocusReason);
    }
    // The tab selection is brought in line even when the page did not change; no page, or a page
    // whose tab is hidden, selects no tab.
    SetTabIndex(page && page->TabShowing() ? page->TabIndex() : -1);
}

void TExDockPageControl::UpdateActivePage()
{
    // The selected tab's stored object gives its page; no selected tab leaves no active page.
    const int index = TabIndex();
    SetActivePage(index >= 0 ? dynamic_cast<TExDockTabSheet*>(Tabs().GetObject(index)) : nullptr);
}

void TExDockPageControl::Change()
{
    // With no tab selected the active page stays as it is; OnChange still runs.
    if (TabIndex() >= 0)
        UpdateActivePage();
    TExDockCustomTabControl::Change();
}

TExDockTabSheet* TExDockPageControl::PageOfTab(int tabIndex) const
{
    if (tabIndex < 0 || tabIndex >= TabBar()->count())
        return nullptr;
    // The tab's data is turned back into its page; a tab with no sheet gives null.
    return dynamic_cast<TExDockTabSheet*>(reinterpret_cast<TObject*>(TabBar()->tabData(tabIndex).value<quintptr>()));
}

bool TExDockPageControl::CanShowTab(int tabIndex)
{
    TExDockTabSheet* page = PageOfTab(tabIndex);
    // A tab can be shown only when its page exists and is enabled.
    return page && page->Enabled();
}

int TExDockPageControl::GetImageIndex(int tabIndex)
{
    // OnGetImageIndex takes precedence; otherwise the page's own ImageIndex is used, or -1 with no
    // page.
    if (OnGetImageIndex)
        return TExDockCustomTabControl::GetImageIndex(tabIndex);
    TExDockTabSheet* page = PageOfTab(tabIndex);
    return page ? page->ImageIndex() : -1;
}

bool TExDockPageControl::TabHighlighted(int tabIndex)
{
    TExDockTabSheet* page = PageOfTab(tabIndex);
    return page && page->Highlighted();
}

TExDockTabSheet* TExDockPageControl::FindNextPage(TExDockTabSheet* page, bool forward, bool visibleOnly) const
{
    const int count = PageCount();
    // From page 2 of 3, forward goes to 0; a page not in the list starts from the last page
    // forward, or the first backward, so the search begins at one end.
    if (count == 0)
        return nullptr;
    int start = -1;
    for (int i = 0; i < count; ++i)
        if (FPages[static_cast<size_t>(i)] == page)
            start = i;
    if (start < 0)
        start = forward ? count - 1 : 0;
    int i = start;
    do {
        // The page the search started from is checked last, so the only visible page returns
        // itself; null comes back only when no page qualifies.
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        TExDockTabSheet* candidate = FPages[static_cast<size_t>(i)];
        if (!visibleOnly || candidate->TabVisible())
            return candidate;
    } while (i != start);
    return nullptr;
}

void TExDockPageControl::SelectNextPage(bool forward, bool visibleOnly)
{
    TExDockTabSheet* next = FindNextPage(FActivePage, forward, visibleOnly);
    // Nothing happens when there is no other page or OnChanging refuses; the base Change then runs
    // OnChange without working out the active page again.
    if (next && next != FActivePage && CanChange()) {
        SetActivePage(next);
        TExDockCustomTabControl::Change();
    }
}

void TExDockPageControl::KeyDown(WORD& key, TShiftState shift)
{
    // Ctrl+Tab goes forward and Ctrl+Shift+Tab backward, and the key is used up.
    if (key == VK_TAB && shift.Contains(ssCtrl)) {
        SelectNextPage(!shift.Contains(ssShift));
        key = 0;
        return;
    }
    TExDockCustomTabControl::KeyDown(key, shift);
}

TWinControlCore* TExDockPageControl::DockedControlAtTab(TPoint p)
{
    // Only a page control that is a dock site has docked controls at its tabs.
    if (!IsDockSite(*this))
        return nullptr;
    const int tab = TabAt(p.ToQt());
    if (tab < 0)
        return nullptr;
    auto* page = dynamic_cast<TExDockTabSheet*>(Tabs().GetObject(tab));
    if (!page)
        return nullptr;
    // The first child of the tab's page that has a dock client.
    for (QObject* child : page->Widget()->children())
        if (TWinControlCore* control = ControlOf(qobject_cast<QWidget*>(child)); control && HasDockClient(control))
            return control;
    return nullptr;
}

void TExDockPageControl::TabMouseMessage(UINT msg, QPoint pos, TMessage& out) const
{
    // The message is built from the tab message moved by a fixed offset, marked as a caption hit,
    // with the screen position in LParam.
    const TPoint screen = ClientToScreen(TPoint::FromQt(pos));
    out.Msg = msg - 0x160;
    out.WParam = HTCAPTION;
    out.LParam = MakeLParam(screen.X, screen.Y);
    out.Result = 0;
}

void TExDockPageControl::MouseOnTab(UINT msg, QPoint pos)
{
    // Tab mouse actions go to the hooks only while there is a current dock client.
    if (!CurrentDockClient())
        return;
    TWinControlCore* control = DockedControlAtTab(TPoint::FromQt(pos));
    if (!control)
        return;
    TExDockClient* client = FindDockClientOf(control);
    // The client of the form at the tab becomes the current dock client.
    SetCurrentDockClient(client);
    TMessage nc;
    // A right press goes into the message as a left press, while the hook is still called with
    // mbRight.
    const UINT asMessage = msg == WM_RBUTTONDOWN ? UINT(WM_LBUTTONDOWN) : msg;
    TabMouseMessage(asMessage, pos, nc);
    const auto station = TExDockMouseStation::msTabPage;
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (client)
            client->NCButtonDownHook(nc, TMouseButton::mbLeft, station);
        // A left press on tabs of the tsTabs style also begins dragging the docked control.
        if (Style() == TTabStyle::tsTabs)
            GlobalDockManager()->BeginControlDrag(control, false, -1);
        break;
    case WM_LBUTTONUP:
        if (client)
            client->NCButtonUpHook(nc, TMouseButton::mbLeft, station);
        break;
    case WM_LBUTTONDBLCLK:
        if (client) {
            client->NCButtonDblClkHook(nc, TMouseButton::mbLeft, station);
            // A left double click floats the form when its client allows floating.
            if (client->CanFloat)
                ManualDock(*control, nullptr);
        }
        break;
    case WM_MBUTTONDOWN:
        if (client)
            client->NCButtonDownHook(nc, TMouseButton::mbMiddle, station);
        break;
    case WM_MBUTTONUP:
        if (client)
            client->NCButtonUpHook(nc, TMouseButton::mbMiddle, station);
        break;
    case WM_MBUTTONDBLCLK:
        if (client)
            client->NCButtonDblClkHook(nc, TMouseButton::mbMiddle, station);
        break;
    case WM_RBUTTONDOWN:
        if (client)
            client->NCButtonDownHook(nc, TMouseButton::mbRight, station);
        break;
    case WM_RBUTTONUP:
        if (client)
            client->NCButtonUpHook(nc, TMouseButton::mbRight, station);
        break;
    case WM_RBUTTONDBLCLK:
        if (client)
            client->NCButtonDblClkHook(nc, TMouseButton::mbRight, station);
        break;
    default:
        break;
    }
}

void TExDockPageControl::DoAddDockClient(TWinControlCore* client, const TRect& rect)
{
    // Outside DockClientMessage the default handling applies; during it, the client is placed in
    // the new sheet at the given bounds.
    if (!FNewDockSheet) {
        TExDockCustomTabControl::DoAddDockClient(client, rect);
        return;
    }
    client->SetParent(FNewDockSheet->Widget());
    client->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
}

// why: the page control gives no answers of its own to a drag over it or a question about docking
// there (a frame over the whole control, no second page for a form it holds): the platform here
// has no drag-dock of its own, and the docking framework's drag asks the site operations.
void TExDockPageControl::DockClientMessage(TMessage& m)
{
    auto* source = reinterpret_cast<TDragDockObject*>(m.WParam);
    TWinControlCore* control = source->Control;
    // Every docked control gets a new sheet, made by TabSheetClass when it is set; a form gives
    // the sheet its caption.
    TExDockTabSheet* sheet = TabSheetClass ? TabSheetClass(this) : new TExDockTabSheet(this);
    FNewDockSheet = sheet;
    try {
        sheet->SetPageControl(this);
        if (control->IsForm())
            sheet->SetCaption(control->Text());
        DefaultDockHandler(m);
    } catch (...) {
        FNewDockSheet = nullptr;
        delete sheet;
        throw;
    }
    FNewDockSheet = nullptr;
    // The tab shows only for a visible control, which also becomes the active page; the control
    // then fills its sheet.
    const bool visible = ControlVisible(*control);
    sheet->SetTabVisible(visible);
    if (visible)
        SetActivePage(sheet);
    SetAlign(*control, TAlign::alClient);
    m.Result = 0;
}

void TExDockPageControl::UndockClientMessage(TMessage& m)
{
    auto* control = reinterpret_cast<TWinControlCore*>(m.LParam);
    // The sheet is remembered here for DoRemoveDockClient, which runs during the undock.
    FUndockSheet = PageOfControl(control);
    if (control)
        SetAlign(*control, TAlign::alNone);
    // With at most one visible client, or at most two clients in all, WM_CLOSE is posted to the
    // parent.
    if (VisibleDockClientCount() == 1 || DockClientCount() <= 2)
        if (TWinControlCore* parent = Parent())
            parent->PostMessage(WM_CLOSE);
    TExDockCustomTabControl::UndockClientMessage(m);
}

void TExDockPageControl::DoRemoveDockClient(TWinControlCore* client)
{
    // Nothing is removed while the page control is being destroyed.
    if (ComponentState().Contains(csDestroying))
        return;
    TExDockTabSheet* sheet = FUndockSheet;
    // Without a remembered sheet, the first page with no children, or with no child that has a
    // dock client, is taken.
    if (!sheet)
        for (TExDockTabSheet* page : FPages)
            if (page->Widget()->children().isEmpty() ||
                std::none_of(page->Widget()->children().begin(), page->Widget()->children().end(),
                             [this](QObject* o) {
                                 TWinControlCore* c = ControlOf(qobject_cast<QWidget*>(o));
                                 return c && HasDockClient(c);
                             })) {
                sheet = page;
                break;
            }
    (void)client;
    FUndockSheet = nullptr;
    if (!sheet)
        return;
    // The next page is selected as by Ctrl+Tab, with its change asked for and told; a page that
    // stays in front is replaced when it goes.
    SelectNextPage(true, true);
    // The sheet leaves the control at once and is deleted later by Qt's event loop.
    sheet->SetPageControl(nullptr);
    sheet->deleteLater();
}

void TExDockPageControl::DockNotification(TMessage& m)
{
    auto* control = reinterpret_cast<TWinControlCore*>(m.WParam);
    const auto* rec = reinterpret_cast<const TDockNotifyRec*>(m.LParam);
    TExDockTabSheet* page = PageOfControl(control);
    // Only notices for a control on one of the pages, with a record, are handled.
    if (!page || !rec)
        return;
    if (rec->ClientMsg == WM_SETTEXT) {
        const std::string& text = *reinterpret_cast<const std::string*>(rec->LParam);
        // Only the first line of the new text becomes the caption: "Doc\r\nx" gives "Doc".
        page->SetCaption(text.substr(0, text.find_first_of("\r\n")));
    } else if (rec->ClientMsg == CM_VISIBLECHANGED) {
        // The tab shows or hides with the control's visibility.
        page->SetTabVisible(rec->WParam != 0);
    }
}
