#pragma once

#include <QPainter>
#include <QProxyStyle>
#include <QRect>
#include <QString>
#include <QStyleOption>
#include <QWidget>

#include <vector>

// Notes each item a menu window draws: its text, whether it is a divider and where it goes, so
// that a test looks at what the menu draws rather than at the actions it holds.
class MenuRecordingStyle : public QProxyStyle {
public:
    struct Drawn {
        QString Text;
        bool Separator;
        QRect Rect;
    };
    mutable std::vector<Drawn> Items;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuItem) {
            const auto* item = static_cast<const QStyleOptionMenuItem*>(option);
            Items.push_back({item->text, item->menuItemType == QStyleOptionMenuItem::Separator, item->rect});
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};
