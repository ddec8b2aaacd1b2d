// The main window's project commands in the running shell with its server: where they sit and
// their shortcut, the dialogs they show, and what New Project, Open Project and Project Options
// do to the current project, the internal server, the document root and the run URL.

#include "src/http/HttpTestSupport.h"
#include "src/run/ShellTestSupport.h"

#include "projects/zuCurrentProject.h"
#include "app/zuFolders.h"
#include "http/zuHTTPModule.h"
#include "projects/zuProjectManager.h"
#include "projects/zuProjectOptionsDialog.h"
#include "projects/zuProjects.h"

#include "ExLib/run/edits/ExFileDirEdit.h"

#include "Platform/core/QtBridge.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <deque>
#include <functional>

namespace {

// An answer to a modal dialog; its return value is the dialog's result.
using TDialogAnswer = std::function<int(QDialog& dialog)>;

// Fixture for the project commands: SetUp writes two site folders, server settings and one saved
// project "First" recorded as the current one, and StartWithServer adds the server module and
// answers every modal dialog from DialogAnswers, front first. Tests check that DialogAnswers is
// empty afterwards, which proves each expected dialog really opened.
struct ProjectCommandsTest : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        // Two roots with different contents, so a fetched body ("first site" or "second site")
        // shows which folder the server is serving.
        Dir.Write("www/a.html", "first site");
        Dir.Write("www2/page.html", "second site");
        // Port 0 leaves the choice of port to the server; tests read it back through BoundPort
        // instead of assuming a number.
        Setting("HTTPServer", "Port", "0");
        Setting("HTTPServer", "ServerURL", "http://127.0.0.1:8080/");
        // Projects without a LocalPath of their own fall back to this root: the "Shared server"
        // and "No server" cases expect www2/ as the root.
        Setting("HTTPServer", "DocumentPath", Dir.File("www2"));
        // The choice is stored as a number, and Apply uses such a number as the index of the
        // server combo box.
        Project = AddProject("First", 0, Dir.File("www"));
        // Naming the GUID under Application/Project makes "First" the current project when the
        // program starts; tests assert Current() == Project before acting.
        Setting("Application", "Project", GUIDToString(Project));
    }

    void TearDown() override
    {
        // HTTPModule points into Server, so the module is destroyed and the pointer cleared before
        // the shell is torn down; otherwise the global pointer would be left pointing at a freed
        // module.
        Server.reset();
        HTTPModule = nullptr;
        ShellTest::TearDown();
    }

    // A project section written before the start.
    TGUID AddProject(const std::string& name, int choice, const std::string& localPath)
    {
        // A fresh GUID for each call, so several projects can be added to one test without
        // clashing sections.
        const TGUID project = CreateGUID();
        // The user folder must exist before the settings file is written into it.
        ForceDirectories(UserFile(""));
        TIniFileEx projects(UserFile("projects.dat"));
        projects.WriteString(ProjectSection(project), "ProjectName", name);
        projects.WriteInteger(ProjectSection(project), "HTTPServer", choice);
        // An empty path writes no LocalPath key at all, so such a project uses the DocumentPath
        // setting as its root.
        if (!localPath.empty())
            projects.WriteString(ProjectSection(project), "LocalPath", localPath);
        return project;
    }

    // Starts as the program does: main window, server module (which opens the saved project),
    // editor module; every modal dialog goes to the next prepared answer.
    void StartWithServer()
    {
        // The main window comes first, because the server module is given the form's current
        // project and settings and takes its host from the form.
        Start();
        Server = std::make_unique<THTTPModule>();
        HTTPModule = Server.get();
        TMainForm* form = Form.get();
        Server->ProjectHostSource = [form] { return form->ProjectLocalHost(); };
        // Only "mysite.test" counts as resolving to the loopback address, so the project-host
        // checks do not depend on a real name lookup.
        Server->HostResolvesToLoopback = [](const std::string& host) { return host == "mysite.test"; };
        Server->DataModuleCreate(*SettingsFile, *Form->CurrentProject, "", DataFolder);
        // An unexpected dialog fails the test and is rejected, so the program goes on as if the
        // user cancelled it.
        Form->ModalHook = [this](QDialog& dialog) {
            if (DialogAnswers.empty()) {
                ADD_FAILURE() << "unexpected dialog " << StdStr(dialog.windowTitle());
                return int(QDialog::Rejected);
            }
            // The answer is copied and popped before it runs. An answer can open a nested dialog,
            // as the manager's New Project does, and that re-entry must find the next answer at
            // the front.
            const TDialogAnswer answer = DialogAnswers.front();
            DialogAnswers.pop_front();
            return answer(dialog);
        };
    }

    TGUID Current() const { return Form->CurrentProject->CurrentProject(); }
    std::string Root() const { return Form->CurrentProject->DocumentRoot(); }
    std::string ProjectsBytes() const { return ReadWholeFile(UserFile("projects.dat")); }
    // The file is opened as a document first, because ScriptURL gives the run URL of the active
    // document.
    std::string URLFor(const std::string& file)
    {
        Open(file);
        return Form->ScriptURL();
    }
    std::string InternalURL(const std::string& host, const std::string& path) const
    {
        // Uses the port the server actually bound, since the settings ask for port 0.
        return "http://" + host + ":" + std::to_string(Server->BoundPort()) + path;
    }

    // Fills an options dialog with a valid project and applies it.
    static int Apply(QDialog& dialog, const std::string& name, int choice, const std::string& url,
                     const std::string& path)
    {
        // A reference cast throws std::bad_cast if the dialog is not the options form, so a wrong
        // dialog ends the test instead of being filled in.
        auto& form = dynamic_cast<TProjectOptionsForm&>(dialog);
        form.edProjectName->setText(QStr(name));
        form.cmbxHTTPServer->setCurrentIndex(choice);
        // With no server chosen, the URL and path fields keep what the dialog loaded.
        if (choice != psNone) {
            form.edLocalURL->setText(QStr(url));
            form.edLocalPath->setText(QStr(path));
        }
        // DoApply must succeed; the dialog's own result is then returned, so the hook reports what
        // the dialog set itself.
        EXPECT_TRUE(form.DoApply());
        return form.result();
    }

    TGUID Project;
    std::unique_ptr<THTTPModule> Server;
    std::deque<TDialogAnswer> DialogAnswers;
};

} // namespace

TEST_F(ProjectCommandsTest, TheCommandsSitInTheFileAndProjectMenusAndOnTheToolBar)
{
    Start();
    EXPECT_EQ(Form->acProjectOptions->Caption(), "Project Options...");
    EXPECT_EQ(Form->acNewProject->Caption(), "New Project...");
    EXPECT_EQ(Form->acOpenProject->Caption(), "Open Project");
    EXPECT_EQ(Form->acProjectOptions->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11));
    EXPECT_EQ(Form->acNewProject->ShortCut(), scNone);
    EXPECT_EQ(Form->acOpenProject->ShortCut(), scNone);
    EXPECT_FALSE(Form->acProjectOptions->icon().isNull());

    std::vector<std::string> menus;
    QMenu* file = nullptr;
    QMenu* project = nullptr;
    for (QAction* entry : Form->menuBar()->actions()) {
        menus.push_back(StdStr(entry->text()));
        if (entry->text() == "&File")
            file = entry->menu();
        if (entry->text() == "&Project")
            project = entry->menu();
    }
    // The full order of the top-level menus is checked, not just whether File and Project are
    // present.
    EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Edit", "&Search", "&View", "&Insert", "&Project", "&Run",
                                                "&Tools", "&Window", "&Help"}));
    ASSERT_TRUE(file && project);
    const QList<QAction*> entries = file->actions();
    ASSERT_GE(entries.size(), 4);
    EXPECT_TRUE(entries[0]->text().startsWith("&New..."));
    EXPECT_TRUE(entries[1]->text().startsWith("&Open..."));
    EXPECT_EQ(entries[2], Form->acNewProject);
    EXPECT_EQ(entries[3], Form->acOpenProject);
    EXPECT_EQ(project->actions(), QList<QAction*>{Form->acProjectOptions});
    EXPECT_TRUE(Form->findChild<QToolBar*>(QStringLiteral("ToolBar"))->actions().contains(Form->acProjectOptions));

    // They need no document.
    EXPECT_EQ(Form->DocumentCount, 0);
    // All three commands stay enabled while no document is open.
    for (TAction* action : {Form->acProjectOptions, Form->acNewProject, Form->acOpenProject})
        EXPECT_TRUE(action->Enabled()) << action->Name();
}

TEST_F(ProjectCommandsTest, TheKeyMapAppliesToTheProjectCommands)
{
    ForceDirectories(UserFile(""));
    TIniFileEx keymap(UserFile("keymap.dat"));
    // A stored 0 removes the default Ctrl+Shift+F11, and a stored key value sets Ctrl+Alt+P;
    // acNewProject has no entry and keeps having no shortcut.
    keymap.WriteInteger("Keymap", "acProjectOptions", 0);
    keymap.WriteInteger("Keymap", "acOpenProject", ShortCut('P', TShiftState{ssCtrl, ssAlt}));
    Start();
    EXPECT_TRUE(Form->acProjectOptions->shortcut().isEmpty());
    EXPECT_EQ(Form->acOpenProject->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    EXPECT_EQ(Form->acNewProject->ShortCut(), scNone);
}

TEST_F(ProjectCommandsTest, TheShortcutShowsTheOptionsOfTheCurrentProjectModally)
{
    StartWithServer();
    ASSERT_EQ(Current(), Project);
    const std::string before = ProjectsBytes();
    DialogAnswers = {[&](QDialog& dialog) {
        auto* form = dynamic_cast<TProjectOptionsForm*>(&dialog);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        EXPECT_TRUE(form->isModal());
        EXPECT_EQ(form->parentWidget(), Form.get());
        EXPECT_EQ(form->LoadedProject(), Project);
        EXPECT_EQ(StdStr(form->edProjectName->text()), "First");
        EXPECT_EQ(StdStr(form->edLocalPath->text()), Dir.File("www"));
        form->edProjectName->setText("typed, then cancelled");
        return int(QDialog::Rejected);
    }};
    // The key only reaches the action's shortcut while the main window is the active window.
    Form->activateWindow();
    QApplication::setActiveWindow(Form.get());
    QTest::keyClick(Form->MDIArea, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    // The answer is consumed only if the shortcut showed the dialog.
    EXPECT_TRUE(DialogAnswers.empty()) << "the shortcut showed no dialog";
    // The typed name was cancelled, so projects.dat must be byte for byte what it was.
    EXPECT_EQ(ProjectsBytes(), before);
    EXPECT_EQ(Current(), Project);
}

TEST_F(ProjectCommandsTest, ProjectOptionsEditTheCurrentProjectAndTheRunURLFollows)
{
    StartWithServer();
    ASSERT_TRUE(Server->Active());
    EXPECT_EQ(Root(), Dir.File("www") + "/");
    // Before the edit, the run URL begins with the default local URL on 127.0.0.1.
    EXPECT_EQ(URLFor(Dir.File("www2/page.html")).find("http://127.0.0.1:"), 0u) << "the default local URL";

    DialogAnswers = {[&](QDialog& dialog) {
        return Apply(dialog, "First, moved", psInternal, "http://mysite.test/app/", Dir.File("www2"));
    }};
    Form->acProjectOptions->Execute();
    ASSERT_TRUE(DialogAnswers.empty());
    EXPECT_EQ(Current(), Project) << "the same project, edited";
    TIniFileEx projects(UserFile("projects.dat"));
    EXPECT_EQ(projects.ReadString(ProjectSection(Project), "ProjectName", ""), "First, moved");
    EXPECT_EQ(projects.ReadString(ProjectSection(Project), "LocalPath", ""), Dir.File("www2"));
    EXPECT_EQ(ReadProjectList(projects).size(), 1u);

    EXPECT_EQ(Root(), Dir.File("www2") + "/");
    ASSERT_TRUE(Server->Active());
    EXPECT_EQ(Server->ServerValues().ProjectHost, "mysite.test");
    // The URL path joins the URL's "/app/" with the file's place under the new root www2, giving
    // "/app/page.html".
    EXPECT_EQ(URLFor(Dir.File("www2/page.html")), InternalURL("mysite.test", "/app/page.html"));
    // The server serves the new root, and to the new project host.
    const int port = Server->BoundPort();
    // A request without a project host and one sent with "Host: mysite.test" both get the page
    // from www2.
    EXPECT_EQ(HttpGet(port, "/page.html").Body, "second site");
    const THttpReply named =
        SendRaw(port, "GET /page.html HTTP/1.1\r\nHost: mysite.test:" + std::to_string(port) + "\r\n\r\n");
    EXPECT_EQ(named.Status, 200);
    EXPECT_EQ(named.Body, "second site");
}

TEST_F(ProjectCommandsTest, NewProjectCancelledWritesNothingAndConfirmedBecomesCurrent)
{
    StartWithServer();
    const std::string before = ProjectsBytes();
    TGUID offered;
    DialogAnswers = {[&](QDialog& dialog) {
        auto& form = dynamic_cast<TProjectOptionsForm&>(dialog);
        offered = form.LoadedProject();
        EXPECT_EQ(StdStr(form.edProjectName->text()), "Untitled Project");
        EXPECT_EQ(form.parentWidget(), Form.get());
        form.edProjectName->setText("Not kept");
        return int(QDialog::Rejected);
    }};
    Form->acNewProject->Execute();
    ASSERT_TRUE(DialogAnswers.empty());
    // The dialog offers a new GUID, different from the current project, before anything is saved;
    // cancelling it writes nothing.
    EXPECT_NE(offered, NullGUID);
    EXPECT_NE(offered, Project);
    EXPECT_EQ(ProjectsBytes(), before);
    EXPECT_EQ(Current(), Project);
    EXPECT_TRUE(Server->Active());

    // A project without a server: current, the server stops, the folder text stays.
    TGUID made;
    DialogAnswers = {[&](QDialog& dialog) {
        made = dynamic_cast<TProjectOptionsForm&>(dialog).LoadedProject();
        return Apply(dialog, "Static", psNone, "", "");
    }};
    Form->acNewProject->Execute();
    EXPECT_NE(made, Project);
    EXPECT_EQ(Current(), made);
    EXPECT_FALSE(Server->Active());
    // A project with no server and no path leaves the root at www/, the root already in use.
    EXPECT_EQ(Root(), Dir.File("www") + "/");
    EXPECT_EQ(URLFor(Dir.File("www/a.html")), "file://" + Dir.File("www/a.html"));

    // A project on the internal server: the server starts again on the new root.
    DialogAnswers = {[&](QDialog& dialog) {
        made = dynamic_cast<TProjectOptionsForm&>(dialog).LoadedProject();
        return Apply(dialog, "Served", psInternal, "http://127.0.0.1", Dir.File("www2"));
    }};
    Form->acNewProject->Execute();
    EXPECT_EQ(Current(), made);
    ASSERT_TRUE(Server->Active());
    EXPECT_EQ(Root(), Dir.File("www2") + "/");
    EXPECT_EQ(URLFor(Dir.File("www2/page.html")), InternalURL("127.0.0.1", "/page.html"));
    EXPECT_EQ(HttpGet(Server->BoundPort(), "/page.html").Body, "second site");

    TIniFileEx projects(UserFile("projects.dat"));
    std::vector<std::string> names;
    for (const TProjectListEntry& entry : ReadProjectList(projects))
        names.push_back(entry.Name);
    // Projects are listed in the order they were added, and the cancelled "Not kept" is absent.
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Static", "Served"}));

    // The current project is recorded at exit.
    Server.reset();
    HTTPModule = nullptr;
    Stop();
    // Stopping writes the last current project into Zentupad.dat under Application/Project.
    EXPECT_EQ(TIniFileEx(UserFile("Zentupad.dat")).ReadString("Application", "Project", ""), GUIDToString(made));
}

TEST_F(ProjectCommandsTest, OpenProjectSwitchesTheCurrentProjectAndTheServerFollows)
{
    // Both extra projects have no LocalPath, so their root comes from DocumentPath (www2).
    const TGUID shared = AddProject("Shared server", psThirdParty, "");
    const TGUID none = AddProject("No server", psNone, "");
    StartWithServer();
    const std::string page = Dir.File("www2/page.html");
    struct Case {
        TGUID project;
        bool serverActive;
        std::string root;
        std::string url; // of www2/page.html; "" for the internal server's
    };
    const std::vector<Case> cases = {
        {shared, false, Dir.File("www2") + "/", "http://127.0.0.1:8080/page.html"},
        {none, false, Dir.File("www2") + "/", "file://" + page},
        {Project, true, Dir.File("www") + "/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GUIDToString(c.project));
        DialogAnswers = {[&](QDialog& dialog) {
            auto& manager = dynamic_cast<TProjectManagerForm&>(dialog);
            EXPECT_TRUE(manager.isModal());
            EXPECT_EQ(manager.ProjectNames(), (std::vector<std::string>{"First", "Shared server", "No server"}));
            const std::vector<TGUID> ids = manager.ProjectIDs();
            const auto row = std::find(ids.begin(), ids.end(), c.project);
            EXPECT_NE(row, ids.end());
            // ProjectIDs lines up row for row with ProjectNames, so the found position is the row
            // to select.
            manager.SelectRow(static_cast<int>(row - ids.begin()));
            manager.DoOpenProject();
            return manager.result();
        }};
        Form->acOpenProject->Execute();
        ASSERT_TRUE(DialogAnswers.empty());
        EXPECT_EQ(Current(), c.project);
        EXPECT_EQ(Server->Active(), c.serverActive);
        EXPECT_EQ(Root(), c.root);
        const std::string url = URLFor(page);
        if (c.url.empty())
            EXPECT_EQ(url.find(InternalURL("127.0.0.1", "/")), 0u) << url;
        else
            EXPECT_EQ(url, c.url);
    }
    // After the last switch the server serves www again: "/a.html" returns "first site".
    EXPECT_EQ(HttpGet(Server->BoundPort(), "/a.html").Body, "first site");
}

TEST_F(ProjectCommandsTest, TheManagersOptionsDialogsAnswerThroughTheSameSeam)
{
    StartWithServer();
    TGUID made;
    DialogAnswers = {
        [&](QDialog& dialog) {
            auto& manager = dynamic_cast<TProjectManagerForm&>(dialog);
            // DoNewProject shows the options dialog modally from inside the manager; that
            // re-enters ModalHook and uses the second answer before this line returns.
            manager.DoNewProject(); // the next answer fills the options dialog
            EXPECT_EQ(manager.ProjectNames(), (std::vector<std::string>{"First", "From the manager"}));
            // Closing the manager with Rejected does not undo the project that Apply made current.
            return int(QDialog::Rejected); // "Close"
        },
        [&](QDialog& dialog) {
            made = dynamic_cast<TProjectOptionsForm&>(dialog).LoadedProject();
            return Apply(dialog, "From the manager", psInternal, "http://127.0.0.1", Dir.File("www2"));
        },
    };
    Form->acOpenProject->Execute();
    EXPECT_TRUE(DialogAnswers.empty());
    EXPECT_EQ(Current(), made) << "Apply made the new project current";
    EXPECT_EQ(Root(), Dir.File("www2") + "/");
    EXPECT_TRUE(Server->Active());
}

TEST_F(ProjectCommandsTest, ASectionNameThatIsNoGuidIsLeftOutOfTheManagerAndTold)
{
    // A section whose name is not a GUID, written before the start so the program reads it.
    TIniFileEx(UserFile("projects.dat")).WriteString("broken", "ProjectName", "Hand-made");
    StartWithServer();
    // IDOK answers the one message box the manager shows; the box is recorded in Questions.
    Answers = {IDOK};
    std::vector<std::string> listed;
    DialogAnswers = {[&](QDialog& dialog) {
        listed = dynamic_cast<TProjectManagerForm&>(dialog).ProjectNames();
        return int(QDialog::Rejected);
    }};
    Form->acOpenProject->trigger();
    EXPECT_TRUE(DialogAnswers.empty()) << "the manager opened";
    EXPECT_EQ(listed, std::vector<std::string>{"First"});
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Caption, "Zentu");
    EXPECT_EQ(Questions[0].Text, "These sections of \"projects.dat\" are not named by a GUID: [broken]. They are left out "
                                 "of the list and kept in the file.");
    // The section is left in the file untouched; it only drops out of the manager's list.
    EXPECT_EQ(TIniFileEx(UserFile("projects.dat")).ReadString("broken", "ProjectName", ""), "Hand-made");
    // The malformed section changes neither the current project nor the running server.
    EXPECT_EQ(Current(), Project);
    EXPECT_TRUE(Server->Active());
}
