#pragma once
// Records every top-level window shown while it lives (a window shown on a desktop is mapped
// there, so a window shown on the way to its place flashes), but the one main window, and
// whether that main window was up at the moment.

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class ShownWindows : public QObject {
public:
    struct Show {
        std::string Window;
        bool AfterMain;
        const QWidget* Widget; // for identity only: it may be gone

    };

    // `main` gives the main window at the moment of a show (null: none yet).
    explicit ShownWindows(std::function<const QWidget*()> main) : FMain(std::move(main))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~ShownWindows() override { QApplication::instance()->removeEventFilter(this); }
    ShownWindows(const ShownWindows&) = delete;
    ShownWindows& operator=(const ShownWindows&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            const QWidget* main = FMain();
            if (widget && widget->isWindow() && widget != main)
                Shows.push_back({std::string(widget->metaObject()->className()) + " \"" +
                                     (widget->objectName().isEmpty() ? widget->windowTitle() : widget->objectName()).toStdString() + "\"",
                                 main && main->isVisible(), widget});
        }
        return false;
    }

    // One line per show, for a failure message.
    std::string List() const
    {
        std::string text;
        for (const Show& show : Shows)
            text += show.Window + (show.AfterMain ? " after the main window\n" : " before the main window\n");
        return text;
    }

    std::vector<Show> Shows;

private:
    std::function<const QWidget*()> FMain;
};
