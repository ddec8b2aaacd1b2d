#pragma once
// Finding a scroll bar's thumb to drag it with the mouse, and the scroll hint shown meanwhile.

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

// The middle of the thumb of a scroll bar, in the bar's coordinates.
inline QPoint ThumbCentre(const QScrollBar& bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.subControls = QStyle::SC_All;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar).center();
}

// The scroll hint on screen, or null.
inline QLabel* VisibleScrollHint()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisible() && w->windowType() == Qt::ToolTip)
            return label;
    return nullptr;
}
