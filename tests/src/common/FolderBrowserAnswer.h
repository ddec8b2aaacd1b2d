#pragma once
// Answers the folder browser that a test's next step opens, from inside the browser's own modal
// loop.

#include "ExLib/run/dialogs/ExBrowseForFolder.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// `answer` gets the browser's window; any other modal window that comes instead is closed. The
// flag tells whether a browser came.
inline std::shared_ptr<bool> AnswerFolderBrowser(std::function<void(TExBrowseWindow&)> answer)
{
    auto came = std::make_shared<bool>(false);
    QTimer::singleShot(0, [came, answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* window = dynamic_cast<TExBrowseWindow*>(modal);
        if (!window) {
            if (modal)
                modal->close();
            return;
        }
        *came = true;
        answer(*window);
    });
    return came;
}
