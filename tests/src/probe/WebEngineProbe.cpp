// Test program: the web engine as the program starts it, and its first view.
// Usage: ide_webengine_probe
// Prints "graphics at start N" (1: the engine's shared graphics context was created while the
// application object was made), then makes a browser view, loads a page with a title and
// prints "graphics at first use N", "loaded N" and "title T".

#include "run/zuWebBrowserView.h"

#include "Platform/core/Application.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    PrepareWebEngineEnvironment();
    TApplication app(argc, argv);
    std::printf("graphics at start %d\n", WebEngineGraphicsStarted() ? 1 : 0);
    std::fflush(stdout);

    QWidget window;
    window.resize(400, 300);
    std::unique_ptr<TBrowserView> view = CreateWebEngineBrowserView(&window);
    std::printf("graphics at first use %d\n", WebEngineGraphicsStarted() ? 1 : 0);
    std::string title;
    view->OnTitleChange = [&](const std::string& text) { title = text; };
    view->OnDocumentComplete = [&](bool ok) {
        std::printf("loaded %d\n", ok ? 1 : 0);
        // why: the title may arrive after the load.
        QTimer::singleShot(500, &app, [&] { app.quit(); });
    };
    view->Widget()->resize(window.size());
    window.show();
    TBrowserRequest request;
    request.URL = "data:text/html,<html><head><title>probe%20page</title></head><body>x</body></html>";
    view->Navigate(request);
    QTimer::singleShot(30000, &app, [&] { app.quit(); });
    app.exec();
    std::printf("title %s\n", title.c_str());
    std::fflush(stdout);
    view.reset();
    return 0;
}
