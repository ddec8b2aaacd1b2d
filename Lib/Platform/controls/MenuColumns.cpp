/*
 * Keeps each action's column break as a property on the QAction and, for a drop-down window whose
 * visible items have a break after the first, replaces Qt's single-column layout with its own.
 * Layout measures every visible item the way the style sizes a menu item, gives all items of a
 * column that column's widest width plus one shared shortcut width, and starts each new column at
 * the top. Paint, the mouse handlers, KeyPress, ActionAt and ActionRect each recompute Layout on
 * every call, so nothing is cached between events. When there are no columns, each handler returns
 * false and the window does its own work.
 */
#include "Platform/controls/MenuColumns.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// The break is stored under this property name as the int value of TMenuBreak.
constexpr const char* BreakProperty = "zentuMenuBreak";
// The room between columns with a line in it.
constexpr int BarGap = 6;

} // namespace

TMenuBreak MenuBreakOf(const QAction* action)
{
    const QVariant value = action ? action->property(BreakProperty) : QVariant();
    // A null action, or an action that was never given a break, has no valid property and so reads
    // as mbNone.
    return value.isValid() ? static_cast<TMenuBreak>(value.toInt()) : TMenuBreak::mbNone;
}

void SetMenuBreakOf(QAction& action, TMenuBreak value)
{
    action.setProperty(BreakProperty, static_cast<int>(value));
}

bool TMenuColumns::Active() const
{
    // The first visible item's break is ignored, because there is no column before it to break
    // from.
    bool first = true;
    for (const QAction* action : FMenu.actions()) {
        if (!action->isVisible())
            continue;
        if (!first && MenuBreakOf(action) != TMenuBreak::mbNone)
            return true;
        first = false;
    }
    return false;
}

std::vector<TMenuColumns::TPlace> TMenuColumns::Layout(QSize* size) const
{
    std::vector<TPlace> places;
    // An empty result is how callers learn that the window keeps its own one-column layout.
    if (!Active())
        return places;
    const QStyle* style = FMenu.style();
    const int frame = style->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &FMenu);
    const int hmargin = style->pixelMetric(QStyle::PM_MenuHMargin, nullptr, &FMenu);
    const int vmargin = style->pixelMetric(QStyle::PM_MenuVMargin, nullptr, &FMenu);
    const QMargins margins = FMenu.contentsMargins();
    const int icon = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &FMenu);
    const QFontMetrics metrics = FMenu.fontMetrics();

    // As the window measures its items: the text without its key, the widest key apart.
    struct Item {
        QAction* Action;
        QSize Size;
        int Column;
        bool Bar;
    };
    std::vector<Item> items;
    // One shortcut width is shared by every column, not kept per column.
    int tabWidth = 0;
    int column = 0;
    for (QAction* action : FMenu.actions()) {
        if (!action->isVisible())
            continue;
        const TMenuBreak itemBreak = MenuBreakOf(action);
        // The column count rises only for a breaking item that has a visible item before it, which
        // matches Active.
        if (!items.empty() && itemBreak != TMenuBreak::mbNone)
            ++column;
        QStyleOptionMenuItem option;
        FInitOption(&option, action);
        QSize content;
        if (action->isSeparator()) {
            // A separator is sized from a 2 by 2 content box; the style adds its own margins
            // around it.
            content = QSize(2, 2);
        } else {
            QString text = action->text();
            const qsizetype tab = text.indexOf(QLatin1Char('\t'));
            // Text after a tab is the key text. It is measured apart from the caption and dropped
            // from the caption's width. Without a tab, the action's shortcut in native text is
            // measured instead.
            if (tab >= 0) {
                tabWidth = std::max(tabWidth, metrics.horizontalAdvance(text.mid(tab + 1)));
                text = text.left(tab);
            } else if (!action->shortcut().isEmpty()) {
                tabWidth = std::max(tabWidth,
                                    metrics.horizontalAdvance(action->shortcut().toString(QKeySequence::NativeText)));
            }
            // TextShowMnemonic keeps an '&' marker from adding to the width.
            content.setWidth(metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, text).width());
            content.setHeight(metrics.height());
            if (!action->icon().isNull())
                content.setHeight(std::max(content.height(), icon));
        }
        const QSize measured = style->sizeFromContents(QStyle::CT_MenuItem, &option, content, &FMenu);
        items.push_back({action, measured, column, itemBreak == TMenuBreak::mbBarBreak && !items.empty()});
    }
    const int columns = column + 1;
    std::vector<int> widths(static_cast<size_t>(columns), 0);
    for (const Item& item : items)
        widths[static_cast<size_t>(item.Column)] = std::max(widths[static_cast<size_t>(item.Column)], item.Size.width());
    const int top = margins.top() + frame + vmargin;
    int x = margins.left() + frame + hmargin;
    int y = top;
    int bottom = top;
    int current = 0;
    for (const Item& item : items) {
        if (item.Column != current) {
            // Moving to the next column adds the previous column's width, the shortcut width, the
            // margin, and the gap if the column has a bar. For example, with a width of 100, a
            // shortcut width of 40, a margin of 3 and a bar, x moves by 149.
            x += widths[static_cast<size_t>(current)] + tabWidth + hmargin + (item.Bar ? BarGap : 0);
            y = top;
            current = item.Column;
        }
        // Every item of a column gets the same width, so a highlight spans the whole column.
        const int width = widths[static_cast<size_t>(current)] + tabWidth;
        places.push_back({item.Action, QRect(x, y, width, item.Size.height()), current});
        y += item.Size.height();
        bottom = std::max(bottom, y);
    }
    if (size) {
        // The window's width ends at the last column; its height comes from the tallest column.
        const int right = x + widths[static_cast<size_t>(current)] + tabWidth;
        *size = QSize(right + hmargin + frame + margins.right(), bottom + vmargin + frame + margins.bottom());
    }
    return places;
}

QAction* TMenuColumns::ActionAt(QPoint p) const
{
    // The first placed rectangle that holds the point wins; a point in a gap or margin gives null.
    for (const TPlace& place : Layout())
        if (place.Rect.contains(p))
            return place.Action;
    return nullptr;
}

QRect TMenuColumns::ActionRect(const QAction* action) const
{
    for (const TPlace& place : Layout())
        if (place.Action == action)
            return place.Rect;
    // An action that is hidden, or any action while there are no columns, gets an empty rectangle.
    return {};
}

bool TMenuColumns::Paint(QPaintEvent*)
{
    const std::vector<TPlace> places = Layout();
    if (places.empty())
        return false;
    QPainter painter(&FMenu);
    QStyle* style = FMenu.style();
    QStyleOptionMenuItem panel;
    panel.initFrom(&FMenu);
    panel.state = QStyle::State_None;
    panel.checkType = QStyleOptionMenuItem::NotCheckable;
    panel.maxIconWidth = 0;
    panel.reservedShortcutWidth = 0;
    // The panel is painted over the whole window first; each item is then painted clipped to its
    // own rectangle.
    style->drawPrimitive(QStyle::PE_PanelMenu, &panel, &painter, &FMenu);
    // The empty-area painting is clipped to the window minus all item rectangles, so it cannot
    // cover the items.
    QRegion empty(FMenu.rect());
    for (const TPlace& place : places) {
        QStyleOptionMenuItem option;
        FInitOption(&option, place.Action);
        option.rect = place.Rect;
        empty -= place.Rect;
        painter.setClipRect(place.Rect);
        style->drawControl(QStyle::CE_MenuItem, &option, &painter, &FMenu);
    }
    painter.setClipRegion(empty);
    panel.rect = FMenu.rect();
    panel.menuItemType = QStyleOptionMenuItem::EmptyArea;
    style->drawControl(QStyle::CE_MenuEmptyArea, &panel, &painter, &FMenu);
    // A bar break's line stands in the middle of the room before its column.
    painter.setClipping(false);
    // The loop starts at 1 because the first place never has a bar. A line is drawn only where the
    // column changes and the item's break is a bar break.
    for (size_t i = 1; i < places.size(); ++i) {
        const TPlace& place = places[i];
        if (place.Column == places[i - 1].Column || MenuBreakOf(place.Action) != TMenuBreak::mbBarBreak)
            continue;
        // With a gap of 6, lineX is 4 pixels left of the column. The Mid pixel and the Light pixel
        // beside it sit around the middle of the gap and give an etched line.
        const int lineX = place.Rect.left() - BarGap / 2 - 1;
        const QRect inner = FMenu.contentsRect();
        painter.setPen(FMenu.palette().color(QPalette::Mid));
        painter.drawLine(lineX, inner.top() + 2, lineX, inner.bottom() - 2);
        painter.setPen(FMenu.palette().color(QPalette::Light));
        painter.drawLine(lineX + 1, inner.top() + 2, lineX + 1, inner.bottom() - 2);
    }
    // The frame is drawn last, over the items and lines, and only when the style gives the panel a
    // width.
    if (const int width = style->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &FMenu); width > 0) {
        QStyleOptionFrame border;
        border.rect = FMenu.rect();
        border.palette = FMenu.palette();
        border.state = QStyle::State_None;
        border.lineWidth = width;
        border.midLineWidth = 0;
        style->drawPrimitive(QStyle::PE_FrameMenu, &border, &painter, &FMenu);
    }
    return true;
}

bool TMenuColumns::MouseMove(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // A point outside the window goes to the window's own handling.
    if (!Active() || !FMenu.rect().contains(p))
        return false;
    QAction* action = ActionAt(p);
    // A separator never becomes active; moving over one clears the active action.
    if (action && action->isSeparator())
        action = nullptr;
    if (action != FMenu.activeAction())
        FMenu.setActiveAction(action);
    FMenu.update();
    return true;
}

bool TMenuColumns::MousePress(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!Active() || !FMenu.rect().contains(p))
        return false;
    QAction* action = ActionAt(p);
    // A press only marks the item; triggering waits for the release.
    FMenu.setActiveAction(action && !action->isSeparator() ? action : nullptr);
    FMenu.update();
    return true;
}

bool TMenuColumns::MouseRelease(QMouseEvent* event, const std::function<void()>& trigger)
{
    const QPoint p = event->position().toPoint();
    if (!Active() || !FMenu.rect().contains(p))
        return false;
    QAction* action = ActionAt(p);
    // A release over a disabled item, a separator or an item with a sub-menu triggers nothing, but
    // it is still consumed inside the window.
    if (action && action->isEnabled() && !action->isSeparator() && !action->menu()) {
        FMenu.setActiveAction(action);
        trigger();
    }
    return true;
}

bool TMenuColumns::KeyPress(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)
        return false;
    const std::vector<TPlace> places = Layout();
    const auto current = std::find_if(places.begin(), places.end(),
                                      [&](const TPlace& place) { return place.Action == FMenu.activeAction(); });
    if (current == places.end())
        return false;
    // No place has column -1 or a column past the last, so at the outer edges best stays null.
    const int column = current->Column + (event->key() == Qt::Key_Right ? 1 : -1);
    const TPlace* best = nullptr;
    int distance = std::numeric_limits<int>::max();
    for (const TPlace& place : places) {
        if (place.Column != column || place.Action->isSeparator() || !place.Action->isEnabled())
            continue;
        // The nearest vertical centre wins. Because the test is strict, a tie keeps the upper
        // item.
        const int d = std::abs(place.Rect.center().y() - current->Rect.center().y());
        if (d < distance) {
            distance = d;
            best = &place;
        }
    }
    if (!best)
        return false; // the outer column: the window's own handling (sub-menus, the menu bar)
    FMenu.setActiveAction(best->Action);
    FMenu.update();
    return true;
}

QRect MenuItemGeometry(const QMenu& menu, const QAction* action)
{
    // Windows that are not column hosts, and hosts without columns, fall back to
    // QMenu::actionGeometry, which takes a non-const action.
    if (const auto* host = dynamic_cast<const IMenuColumnsHost*>(&menu); host && host->Columns().Active())
        return host->Columns().ActionRect(action);
    return menu.actionGeometry(const_cast<QAction*>(action));
}
