// The main window's docking: the docking area around the client area, the tool windows made at
// start (most of them fill themselves on their first use), the dock layout loaded at start and
// saved at exit, the view commands that show the tool windows, and the syntax check, whose
// messages fill the output window.

#include "app/mainform/zuMainForm.h"

#include "app/zuConstants.h"
#include "app/zuFolders.h"
#include "app/zuMainDockArea.h"
#include "app/zuScopeGuards.h"
#include "app/zuToolWindows.h"
#include "app/zuTypes.h"
#include "code/zuCodeExplorerForm.h"
#include "documents/zuCodeEditorForm.h"
#include "explorers/zuFileExplorerForm.h"
#include "explorers/zuProjectExplorerForm.h"
#include "ftp/explorer/zuFTPExplorerToolForm.h"
#include "projects/zuCurrentProject.h"
#include "run/zuConsoleCommand.h"
#include "run/zuRunCommands.h"
#include "settings/zuSettings.h"
#include "windows/zuLogForm.h"
#include "windows/zuOutputForm.h"
#include "windows/zuToolWindowForm.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/layout/ExDockLayout.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"
#include "ExLib/run/lists/ExTextListBox.h"

#include "Platform/core/Application.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/Format.h"

#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

template <class T>
T* FindToolWindow(const std::vector<std::unique_ptr<TToolWindowForm>>& windows)
{
    for (const auto& window : windows)
        if (auto* found = dynamic_cast<T*>(window.get()))
            return found;
    return nullptr;
}

// Shows windows once `main` has been shown and mapped: tool windows floating at start appear
// after the main window, never before it.
class TShowAfterWindow : public QObject {
public:
    TShowAfterWindow(QWidget* main, TDockWindowList windows) : QObject(main), FWindows(std::move(windows))
    {
        main->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Show) {
            // why: queued, since the window maps only once its show event has returned.
            QTimer::singleShot(0, this, [this] {
                for (const QPointer<QWidget>& window : FWindows)
                    if (window)
                        window->show();
                deleteLater();
            });
            parent()->removeEventFilter(this);
        }
        return false;
    }

private:
    TDockWindowList FWindows;
};

// The control that takes the keys in a tool window: the one that had them last, else the first
// that takes focus by Tab, else the window itself.
void FocusToolWindow(QWidget& window)
{
    QWidget* target = window.focusWidget();
    if (target && !window.isAncestorOf(target))
        target = nullptr;
    for (QWidget* w = window.nextInFocusChain(); !target && w && w != &window; w = w->nextInFocusChain())
        if (window.isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            target = w;
    (target ? target : &window)->setFocus(Qt::MouseFocusReason);
}

// why: a click on a tool window's tab makes it the current window, drawn as focused, but left
// the keys with the control that had them: typing went on into the document.
void FocusOnTabClick(TToolWindowForm& window)
{
    TExDockClient* client = window.DockClient();
    if (!client)
        return;
    client->OnNCButtonDown = [&window, previous = client->OnNCButtonDown](
                                 TExDockClient* sender, TMouseButton button, int x, int y, int hitTest,
                                 TExDockMouseStation station) {
        if (previous)
            previous(sender, button, x, y, hitTest, station);
        if (station == TExDockMouseStation::msTabPage && button == TMouseButton::mbLeft)
            FocusToolWindow(window);
    };
}

} // namespace

void TMainForm::CreateDockArea(QWidget* client)
{
    DockArea = new TMainDockArea(this); // owned by the window as its central widget
    DockArea->SetClient(client);
    setCentralWidget(DockArea);
}

void TMainForm::CreateDockingActions()
{
    for (const TToolWindowKind& kind : ToolWindowKinds()) {
        const std::size_t index = ToolWindowActions.size();
        TAction* action = AddAction(kind.ActionName, kind.Caption, kind.ShortCut, nullptr);
        // With docking off there are no tool windows to show.
        action->OnExecute = [this, index](TObject*) {
            if (index < ToolWindows.size())
                ShowDockableForm(ToolWindows[index].get());
        };
        ToolWindowActions.push_back(action);
    }
    BindFTPExplorerAction();
    acSyntaxCheck = AddAction("acSyntaxCheck", "&Syntax Check", scNone, &TMainForm::SyntaxCheckExecute);
    ProcessWrapper = std::make_unique<TDosCommand>(nullptr);
}

void TMainForm::AddToolWindowMenuEntries(QMenu& view)
{
    const std::span<const TToolWindowKind> kinds = ToolWindowKinds();
    for (std::size_t i = 0; i < kinds.size() && i < ToolWindowActions.size(); ++i) {
        if (i > 0 && kinds[i].Group != kinds[i - 1].Group)
            view.addSeparator();
        if (kinds[i].MenuShortCut != scNone) {
            QAction* entry = AddOwnKeyEntry(view, ToolWindowActions[i], kinds[i].Caption,
                                            ShortCutToKeySequence(kinds[i].MenuShortCut));
            entry->setObjectName(QString::fromLatin1(kinds[i].ActionName).mid(2) + QStringLiteral("MenuEntry"));
        } else
            view.addAction(ToolWindowActions[i]);
    }
}

void TMainForm::CreateDockedToolWindows()
{
    if (!DockingEnabled)
        return;
    DockArea->CreateDocking();
    TProjectExplorerServices projects;
    projects.Project = CurrentProject.get();
    projects.Projects = ProjectsFile;
    projects.FTPAccounts = FTPAccountsFile;
    projects.Settings = SettingsFile;
    projects.OpenFile = [this](const std::string& path) { OpenFile(path, false, 0); };
    projects.OpenRemoteFile = [this](const std::string& localCopy, const std::string& remotePath, const TGUID& account) {
        OpenRemoteFile(localCopy, remotePath, account);
    };
    projects.RemoteRenamed = [this](const TGUID& account, const std::string& from, const std::string& to) {
        RemoteFileRenamed(account, from, to);
    };
    projects.ProjectOptions = [this] { ProjectOptionsExecute(); };
    projects.ProjectManager = [this] { OpenProjectExecute(); };
    projects.ExecuteDialog = [this](QDialog& dialog) { return ShowModal(dialog); };
    projects.ProgressOwner = this;
    TToolWindowServices services;
    services.Style = DockArea->DockStyleNET;
    services.Settings = SettingsFile;
    services.OpenFile = projects.OpenFile;
    services.Projects = &projects;
    ToolWindows = MakeToolWindows(services);
    for (const auto& window : ToolWindows)
        FocusOnTabClick(*window);
    // The FTP explorer is made when its window first shows, so a layout that shows the window
    // shows it filled.
    if (TFTPExplorerToolForm* window = FTPExplorerWindow())
        window->OnNeedExplorer = [this] { FTPExplorer(); };
    if (auto* output = FindToolWindow<TOutputForm>(ToolWindows))
        output->OnShowLine = [this](const std::string& fileName, int line) { ShowOutputLine(fileName, line); };
    LoadDockLayout();
}

TProjectExplorerForm* TMainForm::ProjectExplorerForm() const
{
    return FindToolWindow<TProjectExplorerForm>(ToolWindows);
}

TFTPExplorerToolForm* TMainForm::FTPExplorerWindow() const
{
    return FindToolWindow<TFTPExplorerToolForm>(ToolWindows);
}

void TMainForm::SetExplorerFileFilter(const std::string& filter)
{
    if (TFileExplorerForm* files = FindToolWindow<TFileExplorerForm>(ToolWindows))
        files->SetFileFilter(filter);
    if (TProjectExplorerForm* project = ProjectExplorerForm())
        project->SetFileFilter(filter);
}

void TMainForm::DestroyDockedToolWindows()
{
    // A syntax check still running ends before the window that shows its lines.
    if (ProcessWrapper)
        ProcessWrapper->AssignLineList(nullptr);
    while (!ToolWindows.empty())
        ToolWindows.pop_back();
    FreeEmptyHostForms();
}

namespace {

// The window of `T`, its contents made for the caller's use.
template <class T>
T* ToolWindowInUse(const std::vector<std::unique_ptr<TToolWindowForm>>& windows)
{
    T* window = FindToolWindow<T>(windows);
    if (window)
        window->MakeContents();
    return window;
}

} // namespace

TOutputForm* TMainForm::OutputForm() const
{
    return ToolWindowInUse<TOutputForm>(ToolWindows);
}

TLogForm* TMainForm::LogForm() const
{
    return ToolWindowInUse<TLogForm>(ToolWindows);
}

TCodeExplorerForm* TMainForm::CodeExplorerForm() const
{
    return FindToolWindow<TCodeExplorerForm>(ToolWindows);
}

void TMainForm::LoadDockLayout()
{
    const std::string own = UserFolder + "docking.dat";
    const std::string file = FileExists(own) ? own : DataFolder + "docking.dat";
    TDockWindowList floating;
    // why: a layout that cannot be read leaves the tool windows floating; the program starts.
    try {
        LoadDockLayoutFromIniFile(file, isVisible() ? nullptr : &floating);
    } catch (const std::exception& e) {
        if (TApplication* app = Application())
            app->ShowException(e);
    }
    if (!floating.empty())
        new TShowAfterWindow(this, std::move(floating)); // owned by the window; frees itself
}

void TMainForm::SaveDockLayout()
{
    if (!DockingEnabled || ToolWindows.empty() || UserFolder.empty())
        return;
    SaveDockLayoutToIniFile(UserFolder + "docking.dat");
}

void TMainForm::ShowOutputLine(const std::string& fileName, int line)
{
    TCodeEditorForm* target = nullptr;
    if (!fileName.empty()) {
        const std::string root =
            IncludeTrailingPathDelimiter(CurrentProject ? CurrentProject->DocumentRoot() : ProjectFolder);
        for (TCodeEditorForm* document : Documents()) {
            const std::string& own = document->FileName();
            const std::string copy = document->HasFile() ? RunCopyFileName(own)
                                                         : RunCopyFileName(ExpandFileName(root + ExtractFileName(own)));
            if (own == fileName || copy == fileName) {
                target = document;
                break;
            }
        }
        // A file the message names that is open nowhere opens, unless it is a run copy.
        if (!target && FileExists(fileName) && RunCopyList.IndexOf(fileName) < 0) {
            OpenFile(fileName, false, line);
            return;
        }
    }
    if (!target)
        target = ActiveEditorForm();
    if (!target)
        return;
    target->ShowLine(MakeBufferCoord(0, line));
    BringDocumentToFront(target);
    target->Editor()->setFocus();
}
