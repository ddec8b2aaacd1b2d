// Zentu: the program entry.

#include "app/zuProgram.h"
#include "http/zuCGIStrays.h"
#include "run/zuWebBrowserView.h"

#include "Platform/core/Application.h"

int main(int argc, char** argv)
{
    // why: what a PHP script started must end with its run even when the script killed the
    // process that held it; orphans come here instead of to the system, where they are found.
    AdoptOrphanedDescendants();
    PrepareWebEngineEnvironment();
    TApplication app(argc, argv);
    try {
        return RunZentu(app, ProgramArguments(argc, argv));
    } catch (const std::exception& e) {
        app.ShowException(e);
        return 1;
    }
}
