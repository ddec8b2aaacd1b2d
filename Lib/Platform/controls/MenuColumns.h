#pragma once
// Drop-down windows in columns: an item with a break starts a new column at the top of the
// window (a bar break with a line before it). Qt's menu window lays its items out in one column
// (a second one only when the screen is too low for them), so a window with breaks lays them
// out, paints them and finds them under the mouse with the layout below; everything else (keys,
// hover, triggering, closing) stays the window's own.

#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QStyleOptionMenuItem;

enum class TMenuBreak { mbNone, mbBreak, mbBarBreak };

// The break of the item that shows `action` (mbNone for an action no item made).
TMenuBreak MenuBreakOf(const QAction* action);
void SetMenuBreakOf(QAction& action, TMenuBreak value);

class TMenuColumns {
public:
    // Fills a style option as the window does for its own painting (QMenu::initStyleOption).
    using TInitOption = std::function<void(QStyleOptionMenuItem* option, const QAction* action)>;

    TMenuColumns(QMenu& menu, TInitOption initOption) : FMenu(menu), FInitOption(std::move(initOption)) {}

    struct TPlace {
        QAction* Action;
        QRect Rect;
        int Column;
    };
    // The places of the visible items, empty when no item after the first has a break; `size`
    // gets the window's size.
    std::vector<TPlace> Layout(QSize* size = nullptr) const;
    bool Active() const;
    QAction* ActionAt(QPoint p) const;
    QRect ActionRect(const QAction* action) const;

    // The window's handling while it has columns; false when the window handles it itself.
    bool Paint(QPaintEvent* event);
    bool MouseMove(QMouseEvent* event);
    bool MousePress(QMouseEvent* event);
    // `trigger` runs the window's own triggering of its active action.
    bool MouseRelease(QMouseEvent* event, const std::function<void()>& trigger);
    // Left and Right move to the nearest item of the column beside.
    bool KeyPress(QKeyEvent* event);

private:
    QMenu& FMenu;
    TInitOption FInitOption;
};

// A drop-down window that may lay its items out in columns.
class IMenuColumnsHost {
public:
    virtual ~IMenuColumnsHost() = default;
    virtual const TMenuColumns& Columns() const = 0;

protected:
    IMenuColumnsHost() = default;
    IMenuColumnsHost(const IMenuColumnsHost&) = default;
    IMenuColumnsHost& operator=(const IMenuColumnsHost&) = default;
};

// Where a drop-down window shows an item: its column place when it has columns, else Qt's.
QRect MenuItemGeometry(const QMenu& menu, const QAction* action);
