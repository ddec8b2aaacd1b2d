#include "SrcEdit/Source/view/SrcEditScrollHint.h"

#include "Platform/core/QtBridge.h"

#include <QLabel>
#include <QPalette>

namespace {

constexpr int HintMaxWidth = 200;

} // namespace

std::shared_ptr<QLabel> AcquireScrollHint(std::weak_ptr<QLabel>& family)
{
    std::shared_ptr<QLabel> window = family.lock();
    if (!window) {
        window = std::make_shared<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        window->setMargin(2);
        window->setFrameShape(QFrame::Box);
        window->setAutoFillBackground(true);
        window->setMaximumWidth(HintMaxWidth);
        family = window;
    }
    return window;
}

void SetScrollHintText(QLabel& hint, const std::string& text, TColor background)
{
    QPalette palette = hint.palette();
    palette.setColor(QPalette::Window, ToQColor(background));
    palette.setColor(QPalette::WindowText, ToQColor(clInfoText));
    hint.setPalette(palette);
    hint.setText(QStr(std::string_view(text).substr(0, 255)));
    // why: the size follows the text; a fixed width would leave the hint's right edge wherever
    // a longer text would have put it.
    hint.adjustSize();
}

void ShowScrollHintAt(QLabel& hint, QPoint screen)
{
    hint.move(screen);
    hint.show();
    hint.repaint();
}
