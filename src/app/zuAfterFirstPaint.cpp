#include "app/zuAfterFirstPaint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// A child of the owner, so that it goes with it; it watches the widget from outside, so that
// the widget's going does not take it along.
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(QWidget& widget, QObject& owner, std::chrono::milliseconds patience, std::function<void()> done)
        : QObject(&owner), FDone(std::move(done))
    {
        widget.installEventFilter(this);
        connect(&widget, &QObject::destroyed, this, [this] { FPatience.start(0); });
        FPatience.setSingleShot(true);
        connect(&FPatience, &QTimer::timeout, this, [this] { Fire(); });
        FPatience.start(patience);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // why: the filter sees the paint before it is drawn; a zero timer runs after the whole
        // window's drawing has been put on the screen.
        if (event->type() == QEvent::Paint && !FPainted) {
            FPainted = true;
            watched->removeEventFilter(this);
            FPatience.start(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Fire()
    {
        const std::function<void()> done = std::exchange(FDone, nullptr);
        deleteLater();
        if (done)
            done();
    }

    std::function<void()> FDone;
    QTimer FPatience;
    bool FPainted = false;
};

} // namespace

void AfterFirstPaint(QWidget& widget, QObject& owner, std::chrono::milliseconds patience, std::function<void()> done)
{
    // Owned by `owner` (Qt parent ownership).
    new TFirstPaintWatch(widget, owner, patience, std::move(done));
}
