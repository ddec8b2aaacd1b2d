// Test program: the web engine as the program starts it, and its first view.
// Usage: ide_webengine_probe
// Prints "graphics at start N" (1: the engine's shared graphics context was created while the
// application object was made) and "engine at start N" (1: the web engine's library is loaded),
// then makes a browser view as the panel does, loads a page with a title and prints "graphics
// at first use N", "engine at first use N", "loaded N", "title T" and "software compositing N"
// (1: the engine composes its pages without OpenGL).

#include "run/zuWebBrowserView.h"

#include "Platform/core/Application.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

// 1 while the web engine's library is mapped into this process.
int EngineLoaded()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libQt6WebEngineCore") != std::string::npos)
            return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareWebEngineEnvironment();
    TApplication app(argc, argv);
    std::printf("graphics at start %d\n", WebEngineGraphicsStarted() ? 1 : 0);
    std::printf("engine at start %d\n", EngineLoaded());
    std::fflush(stdout);

    QWidget window;
    window.resize(400, 300);
    std::unique_ptr<TBrowserView> view = CreateWebEngineBrowserView(&window);
    std::printf("graphics at first use %d\n", WebEngineGraphicsStarted() ? 1 : 0);
    std::printf("engine at first use %d\n", EngineLoaded());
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
    std::printf("software compositing %d\n", WebEngineSoftwareCompositing() ? 1 : 0);
    std::fflush(stdout);
    view.reset();
    return 0;
}
