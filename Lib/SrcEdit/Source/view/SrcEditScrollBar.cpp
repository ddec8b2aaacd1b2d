// The editor's scroll bar with arrows that can be disabled one by one.

#include "SrcEdit/Source/view/SrcEditScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

TSrcEditScrollBar::TSrcEditScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void TSrcEditScrollBar::SetDisabledArrows(bool sub, bool add)
{
    if (sub == FSubDisabled && add == FAddDisabled)
        return;
    FSubDisabled = sub;
    FAddDisabled = add;
    update();
}

void TSrcEditScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!isEnabled() || (!FSubDisabled && !FAddDisabled))
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    QPainter painter(this);
    // why: styles draw the arrows of an enabled bar alike whatever the state given for one of
    // them; a disabled arrow is washed over with the bar's background, as disabled controls are.
    QColor wash = palette().color(QPalette::Window);
    wash.setAlpha(170);
    for (const auto& [control, disabled] :
         {std::pair{QStyle::SC_ScrollBarSubLine, FSubDisabled}, std::pair{QStyle::SC_ScrollBarAddLine, FAddDisabled}})
        if (disabled)
            painter.fillRect(style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this), wash);
}

void TSrcEditScrollBar::mousePressEvent(QMouseEvent* event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QStyle::SubControl hit =
        style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, event->position().toPoint(), this);
    if ((hit == QStyle::SC_ScrollBarSubLine && FSubDisabled) || (hit == QStyle::SC_ScrollBarAddLine && FAddDisabled)) {
        event->accept();
        return;
    }
    QScrollBar::mousePressEvent(event);
}
