// Test program: the whole Zentu program (main window, editor module, documents) with a private
// hand-over channel and program folder, logging what a user would see of its tab strip.
// Usage: ide_program_probe CHANNEL LOG PROGRAM_FOLDER [ARGUMENTS...]
// LOG receives "ready" once the message loop runs, then "tabs A|B|..." whenever the tab texts
// change, and "box TEXT" for every message box (answered with Cancel). Creating the file
// LOG.quit closes the main window as the user would; creating LOG.options opens the Environment
// and the Application Options dialogs, shows each of their pages and cancels them, and then logs
// "options used". Creating LOG.float floats the window that holds Search Results (the tab host
// it shares with its neighbours in the panel, else itself) at 600,300, 400 by 200 pixels, with
// Search Results in front, as a drag of the panel's caption leaves it, and logs "floated".
// LOG.shell receives whether the shell browsing library was started, when the
// loop runs ("running 1") and after the run ("after 0"). The program runs offscreen unless
// ZENTU_PROBE_PLATFORM names another platform (xcb, with DISPLAY).

#include "app/mainform/zuMainForm.h"
#include "app/zuProgram.h"
#include "search/zuSearchResultForm.h"

#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockHostForms.h"

#include "Platform/core/Application.h"
#include "Platform/docking/DockCore.h"
#include "Platform/files/FileNames.h"
#include "ShellBrowsing/Source/common/ShellLibrary.h"

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// Shows every page of the modal dialog that `open` runs, then cancels it.
void UseDialog(TAction& open)
{
    QTimer::singleShot(300, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        for (QTabWidget* pages : dialog->findChildren<QTabWidget*>())
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                QApplication::processEvents();
            }
        if (auto* modal = qobject_cast<QDialog*>(dialog))
            modal->reject();
    });
    open.Execute();
}

void UseOptionsDialogs(const std::function<void(const std::string&)>& log)
{
    UseDialog(*MainForm->acEnvironmentOptions);
    UseDialog(*MainForm->acApplicationOptions);
    log("options used");
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray platform = qgetenv("ZENTU_PROBE_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    TApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const std::string logFile = argv[2];
    auto log = [&](const std::string& line) {
        if (std::FILE* f = std::fopen(logFile.c_str(), "ab")) {
            std::fputs((line + "\n").c_str(), f);
            std::fclose(f);
        }
    };
    app.MessageBoxHook = [&](const TMessageBoxRequest& request) {
        log("box " + request.Text);
        return int(IDCANCEL);
    };

    QTimer watch;
    std::string lastTabs;
    bool optionsUsed = false;
    bool floated = false;
    TZentuOptions options;
    options.Entry.ChannelPath = argv[1];
    options.ProgramFolder = argv[3];
    const auto logShell = [&](const char* when) {
        if (std::FILE* f = std::fopen((logFile + ".shell").c_str(), "ab")) {
            std::fprintf(f, "%s %d\n", when, ShellBrowsingStarted() ? 1 : 0);
            std::fclose(f);
        }
    };
    options.OnStarted = [&] {
        logShell("running");
        log("ready");
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!MainForm)
                return;
            if (FileExists(logFile + ".quit") && MainForm->isVisible()) {
                MainForm->close();
                return;
            }
            if (FileExists(logFile + ".float") && !floated) {
                floated = true;
                TSearchResultForm* results = MainForm->SearchResultForm();
                if (!results)
                    return;
                ShowDockableForm(results);
                TCustomForm* window = results;
                for (QWidget* w = results->parentWidget(); w; w = w->parentWidget())
                    if (auto* host = dynamic_cast<TExDockableForm*>(w)) {
                        window = host;
                        break;
                    }
                if (ManualFloat(*window, Bounds(600, 300, 400, 200))) {
                    ShowDockableForm(results);
                    log("floated");
                }
                return;
            }
            if (FileExists(logFile + ".options") && !optionsUsed) {
                optionsUsed = true;
                UseOptionsDialogs(log);
                return;
            }
            std::string tabs;
            for (int i = 0; i < MainForm->FileTabs->TabCount(); ++i)
                tabs += (i > 0 ? "|" : "") + MainForm->FileTabs->TabText(i);
            if (tabs != lastTabs) {
                lastTabs = tabs;
                log("tabs " + tabs);
            }
        });
        watch.start(20);
    };
    std::vector<std::string> arguments = ProgramArguments(argc, argv);
    arguments.erase(arguments.begin(), arguments.begin() + 3);
    const int exitCode = RunZentu(app, arguments, options);
    logShell("after");
    return exitCode;
}
