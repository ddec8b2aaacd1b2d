// The main window's run commands: the file that runs and its URL, the internal browser panel,
// the user's browser, the console run and the script parameters dialog.

#include "app/mainform/zuMainForm.h"

#include "run/zuBrowserFrame.h"
#include "documents/zuCodeEditorForm.h"
#include "run/zuProgramLauncher.h"
#include "app/zuConstants.h"
#include "projects/zuCurrentProject.h"
#include "app/zuFolders.h"
#include "http/zuHTTPModule.h"
#include "projects/zuProjects.h"
#include "run/zuRunCommands.h"
#include "run/zuScriptParameters.h"
#include "run/zuScriptParametersForm.h"
#include "settings/zuSettings.h"
#include "app/zuTypes.h"
#include "run/zuConsoleCommand.h"
#include "app/zuScopeGuards.h"
#include "windows/zuOutputForm.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include "ExLib/run/process/ExProcessRunner.h"

#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/lists/ExTextListBox.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"
#include "Platform/core/QtBridge.h"
#include "Platform/files/SafeFileStream.h"
#include "Platform/text/TextUtils.h"

#include <QDir>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr std::string_view FormContentType = "application/x-www-form-urlencoded";

// The PHP interpreter of the console run and the syntax check; without one the Environment
// Options dialog, where it is chosen, opens instead and "" comes back.
std::string InterpreterOrOptions(TMainForm& form)
{
    const std::string interpreter = ConsoleInterpreterFor(PHPEnvironment.PHPExecutable);
    if (!interpreter.empty() && FileExists(interpreter))
        return interpreter;
    form.EnvironmentOptionsExecute();
    return {};
}

} // namespace

std::string TMainForm::RunFileName() const
{
    const TCodeEditorForm* document = ActiveEditorForm();
    if (!document)
        return {};
    const std::string& fileName = document->FileName();
    if (document->HasFile())
        return document->Editor()->ContentModified() ? RunCopyFileName(fileName) : fileName;
    const std::string root = CurrentProject ? CurrentProject->DocumentRoot() : ProjectFolder;
    return RunCopyFileName(ExpandFileName(IncludeTrailingPathDelimiter(root) + ExtractFileName(fileName)));
}

std::string TMainForm::ScriptFileForRun()
{
    const std::string runFile = RunFileName();
    const TCodeEditorForm* document = ActiveEditorForm();
    if (!document || (document->HasFile() && runFile == document->FileName()))
        return runFile;
    // why: the copy's name is predictable; whatever is found there is replaced, never written
    // through. It holds the bytes a save would write, so the script runs as it will saved.
    SaveOwnFile(runFile, document->FileText(),
                document->HasFile() ? FilePermissions(document->FileName()) : std::nullopt);
    // why: exact comparison; two copies whose names differ only in letter case are two files.
    for (int i = 0; i < RunCopyList.Count(); ++i)
        if (RunCopyList[i] == runFile)
            return runFile;
    RunCopyList.Add(runFile);
    return runFile;
}

std::string TMainForm::ProjectLocalHost() const
{
    if (!CurrentProject || !ProjectsFile)
        return {};
    const std::string localURL = ReadProjectString(*ProjectsFile, CurrentProject->CurrentProject(),
                                                   ProjectKeys::LocalURL, ProjectDefaults::RunLocalURL);
    return URLHost(localURL);
}

std::string TMainForm::ScriptURL()
{
    if (!ActiveEditorForm())
        return {};
    return ScriptURLFor(ScriptFileForRun());
}

std::string TMainForm::ScriptURLFor(const std::string& runFile) const
{
    const TGUID project = CurrentProject ? CurrentProject->CurrentProject() : NullGUID;
    // A document opened over FTP runs on its remote site.
    if (const TCodeEditorForm* document = ActiveEditorForm(); document && document->IsRemote()) {
        const std::string remoteURL = ProjectsFile ? ReadProjectString(*ProjectsFile, project, ProjectKeys::RemoteURL,
                                                                       ProjectDefaults::RunRemoteURL)
                                                   : std::string(ProjectDefaults::RunRemoteURL);
        const std::string remotePath = ProjectsFile ? ReadProjectString(*ProjectsFile, project, ProjectKeys::RemotePath,
                                                                        ProjectDefaults::RemotePath)
                                                    : std::string(ProjectDefaults::RemotePath);
        return RemoteScriptURL(remoteURL, remotePath, document->RemotePath());
    }
    TScriptURLInputs inputs;
    inputs.ServerChoice = ProjectsFile ? ReadProjectServer(*ProjectsFile, project) : psInternal;
    inputs.LocalURL = ProjectsFile ? ReadProjectString(*ProjectsFile, project, ProjectKeys::LocalURL,
                                                       ProjectDefaults::RunLocalURL)
                                   : std::string(ProjectDefaults::RunLocalURL);
    inputs.ServerURL = SettingsFile ? Settings::HTTPServer::ServerURL.Read(*SettingsFile)
                                    : std::string(Settings::HTTPServer::ServerURL.Default);
    inputs.BoundPort = HTTPModule ? HTTPModule->BoundPort()
                                  : SettingsFile ? Settings::HTTPServer::Port.Read(*SettingsFile)
                                                 : Settings::HTTPServer::Port.Default;
    inputs.DocumentRoot = CurrentProject ? CurrentProject->DocumentRoot() : ProjectFolder;
    inputs.RunFile = runFile;
    return LocalScriptURL(inputs);
}

bool TMainForm::BrowserShown() const
{
    return FClientStack->currentWidget() == BrowserFrame;
}

// why: a file outside the document root has no address on the server: its relative path climbs
// out with "..", which a browser folds away, so the run would show another page or a refusal.
bool TMainForm::CheckRunFileServed(const std::string& runFile)
{
    const TCodeEditorForm* document = ActiveEditorForm();
    if (document && document->IsRemote())
        return true;
    const TGUID project = CurrentProject ? CurrentProject->CurrentProject() : NullGUID;
    const int server = ProjectsFile ? ReadProjectServer(*ProjectsFile, project) : psInternal;
    if (server != psInternal && server != psThirdParty)
        return true;
    const std::string root = CurrentProject ? CurrentProject->DocumentRoot() : ProjectFolder;
    if (InsideDocumentRoot(root, runFile))
        return true;
    // why: the user knows the document, not the run copy that stands in for it.
    ShowMessageBox(Format(sOutsideDocumentRoot, {document ? document->FileName() : runFile, root}),
                   MB_OK | MB_ICONINFORMATION);
    return false;
}

void TMainForm::InternalPreviewExecute()
{
    TCodeEditorForm* document = ActiveEditorForm();
    if (!document)
        return;
    // why: a run the server cannot serve writes no run copy; the copy is written before
    // anything changes on screen, so a failed write leaves the screen as it was.
    if (!CheckRunFileServed(RunFileName()))
        return;
    const std::string runFile = ScriptFileForRun();
    TBrowserRequest request;
    request.URL = ScriptURLFor(runFile);
    const std::string query = document->BuildQueryString();
    if (document->RequestMethod == RequestMethodPOST) {
        request.Post = true;
        // why: the body is the query alone: a zero byte after it would reach the script as part
        // of the last value ("b=x+y" read as "x y" and a zero byte) and count in Content-Length.
        request.Body = query;
        request.Headers = {{"Content-Type", std::string(FormContentType)}};
    } else {
        request.URL += query;
    }
    SetPreviewMode(true);
    BrowserFrame->setEnabled(true);
    FClientStack->setCurrentWidget(BrowserFrame);
    BrowserFrame->Navigate(request);
    BrowserFrame->Browser().Widget()->setFocus();
}

void TMainForm::BrowserCloseButtonClick()
{
    BrowserFrame->CloseButtonClick();
    FClientStack->setCurrentWidget(FClientPage);
    BrowserFrame->setEnabled(false);
    SetPreviewMode(false);
    if (TSrcEdit* editor = ActiveEditor())
        editor->setFocus();
}

void TMainForm::ExternalPreviewExecute()
{
    TCodeEditorForm* document = ActiveEditorForm();
    if (!document)
        return;
    if (!CheckRunFileServed(RunFileName()))
        return;
    std::string url = ScriptURLFor(ScriptFileForRun());
    // POST parameters cannot travel in a URL; the page opens without them.
    if (document->RequestMethod == RequestMethodGET)
        url += document->BuildQueryString();
    if (OpenURLHook)
        OpenURLHook(url);
    else
        OpenInBrowser(url);
}

void TMainForm::OpenInBrowser(const std::string& url)
{
    const std::string opener = StdStr(QStandardPaths::findExecutable(QStr(BrowserOpenerProgram)));
    if (opener.empty()) {
        ShowMessageBox(Format(sNoWebBrowser, {url}), MB_OK | MB_ICONWARNING);
        return;
    }
    // why: the opener finds no browser only while it runs; its end says how it went.
    FBrowserURLs[BrowserLauncher->Launch({opener, url}, {})] = url;
}

void TMainForm::BrowserOpenerEnded(pid_t pid, std::uint32_t exitCode)
{
    const auto run = FBrowserURLs.find(pid);
    if (run == FBrowserURLs.end())
        return;
    const std::string url = run->second;
    FBrowserURLs.erase(run);
    if (exitCode != 0)
        ShowMessageBox(Format(sNoWebBrowser, {url}), MB_OK | MB_ICONWARNING);
}

void TMainForm::RunConsoleExecute()
{
    if (!ActiveEditorForm())
        return;
    const std::string interpreter = InterpreterOrOptions(*this);
    if (interpreter.empty())
        return;
    const std::string terminal = StdStr(QStandardPaths::findExecutable(QStr(ConsoleTerminalProgram)));
    if (terminal.empty()) {
        ShowMessageBox(Format(sUnableToFind, {ConsoleTerminalProgram}), MB_OK | MB_ICONERROR);
        return;
    }
    const std::string runFile = ScriptFileForRun();
    ProcessManager->SetCurrentDirectory(ExtractFilePath(runFile));
    ProcessManager->SetArguments(ConsoleRunArguments(terminal, interpreter, runFile));
    ProcessManager->Launch();
}

void TMainForm::SyntaxCheckExecute()
{
    TCodeEditorForm* document = ActiveEditorForm();
    if (!document)
        return;
    TOutputForm* output = OutputForm();
    const std::string interpreter = InterpreterOrOptions(*this);
    if (interpreter.empty())
        return;
    const TWaitCursor hourglass;
    std::string checked = document->FileName();
    // why: a copy of unsaved text written into the project stayed there until exit, and Find
    // in Files found it; it goes to a folder of its own that only this user can read, under
    // the document's own name, and goes as soon as the check ends. The messages name the
    // document, not the copy.
    if (document->IsRemote() || !document->HasFile() || document->Editor()->ContentModified()) {
        auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zentu-check-XXXXXX"));
        if (!folder->isValid())
            throw EFCreateError(Format("Cannot create a temporary folder in %s. %s",
                                       {StdStr(QDir::tempPath()), StdStr(folder->errorString())}));
        const std::string copy = IncludeTrailingPathDelimiter(StdStr(folder->path())) + ExtractFileName(checked);
        SaveOwnFile(copy, document->FileText());
        ProcessWrapper->LineFilter = [copy, shown = checked](const std::string& line) {
            return StringReplace(line, copy, shown, TReplaceFlags{rfReplaceAll});
        };
        ProcessWrapper->RunHolds = std::move(folder);
        checked = copy;
    } else {
        ProcessWrapper->LineFilter = nullptr;
    }
    if (output)
        output->OutputEdit->Items().Clear();
    ProcessWrapper->Arguments = {interpreter, "-l", checked};
    ProcessWrapper->AssignLineList(output ? &output->OutputEdit->Items() : nullptr);
    if (output)
        ShowDockableForm(output);
    ProcessWrapper->StartCommand();
}

void TMainForm::ScriptParametersExecute()
{
    TCodeEditorForm* document = ActiveEditorForm();
    if (!document)
        return;
    TScriptParametersForm form(document, this);
    ShowModal(form);
}
