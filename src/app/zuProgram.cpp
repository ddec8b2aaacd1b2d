// The program: start-up, the message loop and the end, in order.

#include "app/zuProgram.h"

#include "projects/zuCurrentProject.h"
#include "documents/zuEditorModule.h"
#include "app/zuFolders.h"
#include "ftp/zuFTPModule.h"
#include "http/zuHTTPModule.h"
#include "app/mainform/zuMainForm.h"
#include "app/zuTerminationSignal.h"
#include "settings/zuSettings.h"
#include "app/zuTypes.h"

#include "Platform/core/Application.h"
#include "utility/UclFileUtils.h"

#include "imageformats/common/FileFormatList.h"
#include "ShellBrowsing/Source/common/ShellLibrary.h"

#include <QScreen>
#include <QTimer>

#include <memory>

int RunZentu(TApplication& app, const std::vector<std::string>& arguments, const TZentuOptions& options)
{
    // why: each connection of the built-in server holds a descriptor, and its connection cap
    // follows the soft limit, which is often far below what the system allows.
    RaiseOpenFileLimit();
    // The picture formats are known before any window exists and until the last is gone.
    TImgLibFormatsScope imageFormats;
    // So is the shell browsing library, made in its own order rather than by whichever window
    // first asks for a part of it.
    const TShellBrowsingScope shellBrowsing;
    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<THTTPModule> httpModule;
    std::unique_ptr<TFTPModule> ftpModule;
    std::unique_ptr<TEditorModule> editorModule;

    const std::string programFolder = options.ProgramFolder.empty() ? ProgramFolder() : options.ProgramFolder;
    const std::string appData = options.AppDataFolder.empty() ? AppDataFolderPath() : options.AppDataFolder;
    const std::string dataHome = options.DataHomeFolder.empty() ? DataHomeFolderPath() : options.DataHomeFolder;
    TProgramOptions entry = options.Entry;
    // why: one instance at a time per settings folder, wherever the instances' other folders are.
    entry.SettingsFolder = UserFolderPath(programFolder, appData);

    TProgramHooks hooks;
    hooks.CreateMainWindow = [&] {
        mainForm = std::make_unique<TMainForm>();
        mainForm->DockingEnabled = options.Docking;
        if (!mainForm->FormCreate(programFolder, appData, dataHome))
            return false;
        // why: without a window manager (a bare X server) maximising does nothing.
        if (const QScreen* screen = mainForm->screen())
            mainForm->setGeometry(screen->availableGeometry());
        mainForm->showMaximized();
        return true;
    };
    // The HTTP server module first (it opens the last project), then the FTP module, and
    // then the editor module, which hands the server its PHP file filter.
    hooks.CreateModules = [&] {
        httpModule = std::make_unique<THTTPModule>();
        HTTPModule = httpModule.get();
        TMainForm* form = mainForm.get();
        httpModule->ProjectHostSource = [form] { return form->ProjectLocalHost(); };
        httpModule->DataModuleCreate(*SettingsFile, *mainForm->CurrentProject, PHPEnvironment.PHPExecutable,
                                     DataFolder);
        ftpModule = std::make_unique<TFTPModule>(*FTPAccountsFile, *SettingsFile);
        FTPModule = ftpModule.get();
        ftpModule->ProgressOwner = mainForm.get();
        editorModule = std::make_unique<TEditorModule>();
        if (options.OnStarted)
            QTimer::singleShot(0, [&] { options.OnStarted(); });
    };
    hooks.OpenFiles = [&](const std::vector<std::string>& paths) {
        // why: an unreadable file named on the command line must not end the program.
        try {
            mainForm->OpenFiles(paths);
        } catch (...) {
            HandleCurrentException();
        }
    };
    hooks.BringToFront = [&] { mainForm->BringToFront(); };

    // why: a SIGTERM that killed the program outright left its temporary folders and unsaved
    // documents; it closes the main window instead, as the user would.
    const TTerminationSignal termination([&] {
        if (mainForm && mainForm->isVisible())
            mainForm->close();
    });
    const int exitCode = RunProgram(app, arguments, hooks, entry);
    // After the loop: the server stops first, before anything its connection threads read
    // goes; then the documents, the editor module, the FTP module, the tool windows (the
    // current project is recorded) and the main window, which frees the settings files last.
    httpModule.reset();
    HTTPModule = nullptr;
    if (mainForm)
        mainForm->DestroyDocuments();
    editorModule.reset();
    FTPModule = nullptr;
    ftpModule.reset();
    if (mainForm)
        mainForm->DestroyToolWindows();
    mainForm.reset();
    return exitCode;
}
