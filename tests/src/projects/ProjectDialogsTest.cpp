// The project options dialog and the project manager, driven without showing them: what a
// project loads as, switching the server choice, validation with red fields, what Apply
// writes, FTP account rows, and the manager's list, removal, opening and new projects.

#include "src/common/FolderBrowserAnswer.h"
#include "projects/zuCurrentProject.h"
#include "projects/zuProjectManager.h"
#include "projects/zuProjectOptionsDialog.h"
#include "projects/zuProjects.h"

#include "settings/zentuIniFiles.h"

#include "support/TempDir.h"

#include "ExLib/run/dialogs/ExBrowseForFolder.h"
#include "ExLib/run/edits/ExFileDirEdit.h"

#include "Platform/core/Application.h"
#include "Platform/files/FileNames.h"
#include "Platform/core/QtBridge.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ProjectDialogsTest : public ::testing::Test {
protected:
    // Member initializers run in declaration order, not in the order written here. Dir is declared
    // first, so its path exists before the ini files and ProjectFolder are built from it. Current
    // is declared after Projects, Settings and ProjectFolder, which it takes. Reordering the
    // fields would hand Current objects that are not yet constructed.
    ProjectDialogsTest()
        : Projects(Dir.File("projects.dat")), Settings(Dir.File("Zentupad.dat")), Accounts(Dir.File("ftp.dat")),
          ProjectFolder(Dir.Path() + "/project/"), Current(Projects, Settings, ProjectFolder)
    {
        // ProjectFolder ends in "/" and is created on disk, so tests that fall back to it, or
        // expect it as the default local path, start with a real directory.
        ForceDirectories(ProjectFolder);
        // Services holds plain pointers to fixture members, so any dialog built from it must not
        // outlive the test that built it.
        Services.Projects = &Projects;
        Services.Settings = &Settings;
        Services.FTPAccounts = &Accounts;
        Services.ProjectFolder = ProjectFolder;
        Services.CurrentProject = &Current;
    }

    // Creates the subfolder with any missing parents and returns its path with no trailing slash.
    // Validation and apply tests use it wherever an existing directory is required.
    std::string Folder(const std::string& name)
    {
        const std::string path = Dir.Path() + "/" + name;
        ForceDirectories(path);
        return path;
    }

    // Reads one key of the project's section. An absent key yields "(missing)", so tests can
    // assert that a key was never written.
    std::string Read(const TGUID& project, const std::string& key)
    {
        return Projects.ReadString(ProjectSection(project), key, "(missing)");
    }

    // Joins the full text of the projects and settings files with "|". Comparing the result before
    // and after an action proves neither file changed. The FTP accounts file is not included.
    std::string Files() { return ReadWholeFile(Projects.FileName()) + "|" + ReadWholeFile(Settings.FileName()); }

    // Types a complete set of fields that passes validation. For choice 2 the local URL and path
    // are left alone, because that choice clears and disables those edits. The remote fields get
    // fixed values that the apply test reads back.
    static void Fill(TProjectOptionsForm& form, const std::string& name, int choice, const std::string& url,
                     const std::string& path)
    {
        form.edProjectName->setText(QStr(name));
        form.cmbxHTTPServer->setCurrentIndex(choice);
        if (choice != 2) {
            form.edLocalURL->setText(QStr(url));
            form.edLocalPath->setText(QStr(path));
        }
        form.edRemoteURL->setText("http://www.example.invalid");
        form.edRemotePath->setText("/htdocs/");
    }

    TempDir Dir;
    TIniFileEx Projects;
    TIniFileEx Settings;
    TIniFileEx Accounts;
    std::string ProjectFolder;
    TCurrentProject Current;
    TProjectServices Services;
};

// Converts the edit's text to std::string so it can be compared directly with std::string
// expectations.
std::string Text(const QLineEdit* edit)
{
    return StdStr(edit->text());
}

} // namespace

TEST_F(ProjectDialogsTest, ANewProjectLoadsWithTheDialogDefaults)
{
    TProjectOptionsForm form(Services);
    EXPECT_EQ(form.windowTitle(), "Project Options");
    const TGUID project = CreateGUID();
    // The GUID has no section yet, so every field takes the dialog's default. The default local
    // path is the fixture's ProjectFolder, trailing slash included.
    form.LoadProject(project);
    EXPECT_EQ(form.LoadedProject(), project);
    EXPECT_EQ(Text(form.edProjectName), "Untitled Project");
    EXPECT_EQ(form.cmbxHTTPServer->currentIndex(), 0);
    EXPECT_EQ(Text(form.edLocalURL), "http://127.0.0.1");
    EXPECT_EQ(Text(form.edLocalPath), ProjectFolder);
    EXPECT_EQ(Text(form.edRemoteURL), "http://www.");
    EXPECT_EQ(Text(form.edRemotePath), "/public_html/");
    EXPECT_EQ(form.cmbxFTPAccount->currentText(), "-- None --");
    // The "-- None --" row maps to NullGUID.
    EXPECT_EQ(form.Account(), NullGUID);

    // Loading the loaded project again keeps what was typed.
    form.edProjectName->setText("typed");
    // Reloading the GUID that is already loaded leaves the edits untouched instead of reading them
    // again.
    form.LoadProject(project);
    EXPECT_EQ(Text(form.edProjectName), "typed");
}

TEST_F(ProjectDialogsTest, SwitchingTheServerChoiceKeepsWhatWasTypedForEach)
{
    // The shared server URL is written before the form exists. Choice 1 must therefore show this
    // value, not anything the project holds.
    Settings.WriteString("HTTPServer", "ServerURL", "http://127.0.0.1:8080/");
    TProjectOptionsForm form(Services);
    form.LoadProject(CreateGUID());
    form.edLocalURL->setText("http://own");
    // The URL typed under choice 0 is put aside for choice 0, and choice 1 shows the shared URL
    // from settings in its place.
    form.cmbxHTTPServer->setCurrentIndex(1);
    EXPECT_EQ(Text(form.edLocalURL), "http://127.0.0.1:8080/");
    EXPECT_EQ(Text(form.edLocalPath), ProjectFolder);
    form.edLocalURL->setText("http://shared");
    // Choice 2 empties and disables both local edits. The texts typed for choices 0 and 1 are each
    // restored when their choice returns.
    form.cmbxHTTPServer->setCurrentIndex(2);
    EXPECT_EQ(Text(form.edLocalURL), "");
    EXPECT_FALSE(form.edLocalURL->isEnabled());
    EXPECT_FALSE(form.edLocalPath->isEnabled());
    form.cmbxHTTPServer->setCurrentIndex(0);
    EXPECT_EQ(Text(form.edLocalURL), "http://own");
    EXPECT_TRUE(form.edLocalURL->isEnabled());
    form.cmbxHTTPServer->setCurrentIndex(1);
    // Choice 1 gives back the text typed under it, not the URL still stored in settings.
    EXPECT_EQ(Text(form.edLocalURL), "http://shared");
}

TEST_F(ProjectDialogsTest, InvalidFieldsAreRedAndNothingIsWritten)
{
    const std::string folder = Folder("site");
    struct Case {
        std::string name;
        int choice;
        std::string url, path, remoteURL, remotePath;
        // Each entry is an edit's object name, found with findChild.
        std::vector<std::string> red; // the fields' names
    };
    // Case 0 leaves the name empty. Case 1 has no URL and a folder that does not exist. Case 2,
    // under choice 1, has only the path empty. Case 3, under choice 2, leaves only the remote
    // fields empty, since the local edits are not in use there.
    const std::vector<Case> cases = {
        {"", 0, "http://x", folder, "r", "/", {"edProjectName"}},
        {"n", 0, "", Dir.Path() + "/missing", "r", "/", {"edLocalURL", "edLocalPath"}},
        {"n", 1, "http://x", "", "r", "/", {"edLocalPath"}},
        {"n", 2, "", "", "", "", {"edRemoteURL", "edRemotePath"}},
    };
    const std::vector<std::string> all = {"edProjectName", "edLocalURL", "edLocalPath", "edRemoteURL", "edRemotePath"};
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Taken fresh each round, so this round's failed apply is measured against the files as
        // they are now.
        const std::string before = Files();
        TProjectOptionsForm form(Services);
        form.LoadProject(CreateGUID());
        form.edProjectName->setText(QStr(c.name));
        form.cmbxHTTPServer->setCurrentIndex(c.choice);
        if (c.choice != 2) {
            form.edLocalURL->setText(QStr(c.url));
            form.edLocalPath->setText(QStr(c.path));
        }
        form.edRemoteURL->setText(QStr(c.remoteURL));
        form.edRemotePath->setText(QStr(c.remotePath));
        // A failed apply returns false and leaves the dialog result at 0, meaning it was neither
        // accepted nor rejected.
        EXPECT_FALSE(form.DoApply());
        EXPECT_EQ(form.result(), 0);
        const auto field = [&form](const std::string& name) { return form.findChild<QLineEdit*>(QStr(name)); };
        for (const std::string& name : all) {
            const bool red = std::find(c.red.begin(), c.red.end(), name) != c.red.end();
            ASSERT_NE(field(name), nullptr) << name;
            // All five edits are checked, not just the listed ones. A listed edit must show
            // TColor(255) and every other edit clWindow, so a case also fails if an extra field
            // gets marked.
            EXPECT_EQ(form.FieldColor(field(name)), red ? TColor(255) : clWindow) << name;
        }
        // A rejected apply writes nothing to either file and opens no project.
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(Current.CurrentProject(), NullGUID);

        // Entering a red field makes it normal and shows its hint in the header.
        QLineEdit* first = field(c.red.front());
        // Every case lists at least one red field, so front() is always valid. Entering the field
        // resets its color and copies its tooltip into the header comment.
        form.DoEnter(first);
        EXPECT_EQ(form.FieldColor(first), clWindow);
        EXPECT_EQ(form.HeaderComment(), StdStr(first->toolTip()));
    }
}

TEST_F(ProjectDialogsTest, TheRootDirectoryIsChosenInTheBrowserOfItsFolderEdit)
{
    const std::string site = Folder("site");
    TProjectOptionsForm form(Services);
    const TGUID project = CreateGUID();
    form.LoadProject(project);
    Fill(form, "Shop", 0, "http://localhost/shop", ProjectFolder);
    // The form is shown and exposed so the real mouse click reaches the button inside the folder
    // edit.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The handler runs when the folder browser window opens: it selects site and confirms. The
    // returned flag, read through *browsed, records whether the handler ran at all.
    const auto browsed = AnswerFolderBrowser([&](TExBrowseWindow& window) {
        EXPECT_TRUE(window.SelectPath(site));
        window.Confirm();
    });
    QTest::mouseClick(form.edLocalPath->Button(), Qt::LeftButton);
    EXPECT_TRUE(*browsed) << "the folder browser opened";
    EXPECT_EQ(Text(form.edLocalPath), site);
    // The folder chosen in the browser is the one stored as LocalPath.
    ASSERT_TRUE(form.DoApply());
    EXPECT_EQ(Read(project, "LocalPath"), site);

    // Without a local server there is no folder to choose.
    TProjectOptionsForm none(Services);
    none.LoadProject(CreateGUID());
    // Choice 2 also disables the browse button, not just the edit.
    none.cmbxHTTPServer->setCurrentIndex(2);
    EXPECT_FALSE(none.edLocalPath->Button()->isEnabled());
}

// The folder list that drops down while the root is typed ends above Apply; moving the mouse
// across it chooses nothing, the click that misses it closes it, and Apply then writes the folder
// as it was typed.
TEST_F(ProjectDialogsTest, TheFolderListStaysOffTheButtonsAndChoosesNothingOnItsOwn)
{
    const std::string site = Folder("site");
    // Twelve subfolders. Typing site + "/" matches all of them, so the popup gets twelve rows.
    const std::vector<std::string> names = {"templates", "themes", "tools", "tests", "tmp", "texts",
                                            "tags", "teams", "tables", "tasks", "tiles", "tours"};
    for (const std::string& below : names)
        Folder("site/" + below);
    TProjectOptionsForm form(Services);
    const TGUID project = CreateGUID();
    form.LoadProject(project);
    Fill(form, "Shop", 0, "http://localhost/shop", "");
    form.show();
    // The form must be the active window, or the completer popup does not open and the typed keys
    // do not reach the edit.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QCompleter* completer = form.edLocalPath->Completer();
    ASSERT_NE(completer, nullptr);
    // The entries as the file system offers them (its model fills in the background).
    QStringList entries;
    for (const std::string& below : names)
        entries << QString::fromStdString(site + "/" + below);
    // The fixed string list, owned by the completer, replaces the file-system model. Its rows then
    // exist at once, which lets the row count below be exact.
    completer->setModel(new QStringListModel(entries, completer));
    // A list as tall as its entries would reach down over the buttons.
    completer->setMaxVisibleItems(static_cast<int>(names.size()));
    // The folder text that Fill left empty is cleared again through the edit itself, so the typing
    // starts from an empty field.
    form.edLocalPath->SetFocus();
    form.edLocalPath->SetText("");
    const std::string typed = site + "/";
    // Typing the path one key at a time is what makes the completer open its popup.
    QTest::keyClicks(form.edLocalPath, QString::fromStdString(typed));
    QAbstractItemView* list = completer->popup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    ASSERT_EQ(list->model()->rowCount(), static_cast<int>(names.size()));
    // Both sides are in global coordinates. The popup's top must lie below the top edge of the
    // edit.
    ASSERT_GT(list->geometry().top(), form.edLocalPath->mapToGlobal(QPoint(0, 0)).y()) << "the list drops down";
    // Even at its full twelve-row height, the popup must end at or above the top of Apply.
    EXPECT_LE(list->geometry().bottom(), form.btnApply->mapToGlobal(QPoint(0, 0)).y()) << "the list ends above Apply";
    // The pointer crosses the list on its way to Apply (through the windows, as the window
    // system delivers it).
    for (int row = 0; row < 3; ++row)
        QTest::mouseMove(list->windowHandle(),
                         list->viewport()->mapTo(list, list->visualRect(list->model()->index(row, 0)).center()));
    EXPECT_EQ(Text(form.edLocalPath), typed) << "pointing at an entry chooses nothing";
    // Apply's center in the form's own coordinates, because the clicks are sent to the form's
    // window handle.
    const QPoint apply = form.btnApply->mapTo(&form, form.btnApply->rect().center());
    // This first click lands where the popup does not reach. It only closes the popup, so Apply is
    // not pressed.
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, apply);
    EXPECT_FALSE(list->isVisible()) << "the click closes the list";
    EXPECT_EQ(Text(form.edLocalPath), typed) << "without choosing";
    // The second click presses Apply. The stored path keeps the trailing slash exactly as typed.
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, apply);
    EXPECT_EQ(Read(project, "LocalPath"), typed);
}

TEST_F(ProjectDialogsTest, ApplyWritesTheProjectByItsChoiceAndOpensIt)
{
    const std::string folder = Folder("site");
    struct Case {
        int choice;
        // localKeys means LocalURL is written into the project's section. sharedKeys means
        // ServerURL and DocumentPath are written into the settings' HTTPServer section instead.
        bool localKeys;
        bool sharedKeys;
    };
    for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}}) {
        SCOPED_TRACE(c.choice);
        // Clears the shared keys at the start of each round, so a choice-1 write from an earlier
        // round cannot satisfy a later round's "(missing)" check.
        Settings.EraseSection("HTTPServer");
        const TGUID project = CreateGUID();
        TProjectOptionsForm form(Services);
        form.LoadProject(project);
        Fill(form, "Shop", c.choice, "http://localhost/shop", folder);
        ASSERT_TRUE(form.DoApply());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(Read(project, "ProjectName"), "Shop");
        EXPECT_EQ(Read(project, "RemoteURL"), "http://www.example.invalid");
        EXPECT_EQ(Read(project, "RemotePath"), "/htdocs/");
        // With no account chosen, the NullGUID string is written rather than leaving the key out.
        EXPECT_EQ(Read(project, "FTPAccount"), GUIDToString(NullGUID));
        EXPECT_EQ(Read(project, "HTTPServer"), std::to_string(c.choice));
        EXPECT_EQ(Read(project, "LocalURL"), c.localKeys ? "http://localhost/shop" : "(missing)");
        EXPECT_EQ(Settings.ReadString("HTTPServer", "ServerURL", "(missing)"),
                  c.sharedKeys ? "http://localhost/shop" : "(missing)");
        EXPECT_EQ(Settings.ReadString("HTTPServer", "DocumentPath", "(missing)"), c.sharedKeys ? folder : "(missing)");
        // A successful apply also opens the project as the current one.
        EXPECT_EQ(Current.CurrentProject(), project);
    }
}

TEST_F(ProjectDialogsTest, AnUnsavedProjectGetsItsGuidOnApply)
{
    // No LoadProject call is made. The GUID is assigned during apply and is readable through
    // LoadedProject afterwards.
    TProjectOptionsForm form(Services);
    Fill(form, "Fresh", 0, "http://x", Folder("fresh"));
    ASSERT_TRUE(form.DoApply());
    ASSERT_NE(form.LoadedProject(), NullGUID);
    EXPECT_EQ(Read(form.LoadedProject(), "ProjectName"), "Fresh");
}

TEST_F(ProjectDialogsTest, AccountRowsAndEditingAnAccount)
{
    const TGUID first = CreateGUID(), second = CreateGUID();
    Accounts.WriteString(GUIDToString(first), "Name", "Main host");
    // The second account has a Host but no Name key, and its row is expected to read "Untitled".
    Accounts.WriteString(GUIDToString(second), "Host", "ftp.example.invalid");
    const TGUID project = CreateGUID();
    Projects.WriteString(ProjectSection(project), "FTPAccount", GUIDToString(second));

    TGUID edited;
    bool answer = true;
    // The stub records the GUID it is given. When answering OK it writes a name, so the combo must
    // reread the accounts file to show it.
    Services.EditFTPAccount = [&](const TGUID& account, QWidget*) {
        edited = account;
        if (answer)
            Accounts.WriteString(GUIDToString(account), "Name", "Made in the dialog");
        return answer;
    };
    TProjectOptionsForm form(Services);
    form.LoadProject(project);
    // One "-- None --" row followed by one row for each account, in file order.
    ASSERT_EQ(form.cmbxFTPAccount->count(), 3);
    EXPECT_EQ(form.cmbxFTPAccount->itemText(1), "Main host");
    EXPECT_EQ(form.cmbxFTPAccount->itemText(2), "Untitled");
    // The project's stored FTPAccount selects the matching row.
    EXPECT_EQ(form.cmbxFTPAccount->currentIndex(), 2);
    EXPECT_EQ(form.Account(), second);
    EXPECT_TRUE(form.btnEditAccount->isEnabled());

    // "-- None --" then "...": a new account, selected once the dialog says OK.
    form.cmbxFTPAccount->setCurrentIndex(0);
    EXPECT_EQ(form.Account(), NullGUID);
    // Starting from "-- None --", the edit is passed a new, non-null GUID. After OK that account
    // is listed under its new name and selected.
    form.DoEditFTPAccount();
    ASSERT_NE(edited, NullGUID);
    EXPECT_EQ(form.Account(), edited);
    EXPECT_EQ(form.cmbxFTPAccount->currentText(), "Made in the dialog");

    // A cancelled account dialog leaves no account.
    answer = false;
    form.DoEditFTPAccount();
    EXPECT_EQ(form.Account(), NullGUID);

    // Fill leaves the account combo alone, so the row chosen here is the one that apply stores.
    form.cmbxFTPAccount->setCurrentIndex(1);
    Fill(form, "With account", 2, "", "");
    ASSERT_TRUE(form.DoApply());
    EXPECT_EQ(Read(project, "FTPAccount"), GUIDToString(first));
}

TEST_F(ProjectDialogsTest, WithoutAnAccountDialogTheButtonIsOff)
{
    // The default Services has no EditFTPAccount callback, so the button starts disabled.
    TProjectOptionsForm form(Services);
    EXPECT_FALSE(form.btnEditAccount->isEnabled());
}

TEST_F(ProjectDialogsTest, TheManagerListsRemovesAndOpensProjects)
{
    const TGUID a = CreateGUID(), b = CreateGUID();
    Projects.WriteString(ProjectSection(a), "ProjectName", "Alpha");
    // Project b has no ProjectName, so the list shows the default name for it.
    Projects.WriteInteger(ProjectSection(b), "HTTPServer", 2);
    TProjectManagerForm manager(Services);
    EXPECT_EQ(manager.ProjectNames(), (std::vector<std::string>{"Alpha", "Untitled Project"}));
    // IDs come back in the order the sections appear in the file.
    EXPECT_EQ(manager.ProjectIDs(), (std::vector<TGUID>{a, b}));

    // Without a selection the commands do nothing.
    manager.DoRemoveProject();
    manager.DoOpenProject();
    EXPECT_EQ(manager.ProjectIDs().size(), 2u);
    EXPECT_EQ(manager.result(), 0);

    manager.SelectRow(1);
    // Opening accepts the manager dialog in addition to making b current.
    manager.DoOpenProject();
    EXPECT_EQ(Current.CurrentProject(), b);
    EXPECT_EQ(manager.result(), QDialog::Accepted);

    // Removing the current project leaves it current.
    manager.SelectRow(1);
    // Removal deletes the section from the file and drops the row, but does not close the current
    // project.
    manager.DoRemoveProject();
    EXPECT_EQ(manager.ProjectIDs(), (std::vector<TGUID>{a}));
    EXPECT_FALSE(Projects.SectionExists(ProjectSection(b)));
    EXPECT_EQ(Current.CurrentProject(), b);
}

TEST_F(ProjectDialogsTest, NewAndEditGoThroughTheOptionsDialog)
{
    const std::string folder = Folder("site");
    TProjectManagerForm manager(Services);
    int shown = 0;
    bool apply = false;
    TGUID seen;
    // Stands in for running the options dialog modally. It counts calls and records the GUID the
    // dialog was loaded with, then either rejects, or fills and applies, and returns the matching
    // result code.
    manager.ExecuteOptions = [&](TProjectOptionsForm& dialog) {
        ++shown;
        seen = dialog.LoadedProject();
        if (!apply)
            return static_cast<int>(QDialog::Rejected);
        Fill(dialog, "Made", 0, "http://x", folder);
        return dialog.DoApply() ? static_cast<int>(QDialog::Accepted) : static_cast<int>(QDialog::Rejected);
    };

    const std::string before = Files();
    // The dialog is handed a fresh GUID, yet a rejection writes nothing, so no project is listed.
    manager.DoNewProject();
    EXPECT_EQ(shown, 1);
    EXPECT_NE(seen, NullGUID);
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(manager.ProjectIDs().empty());

    apply = true;
    manager.DoNewProject();
    // The list holds exactly the GUID the dialog saw, so the project is saved under that GUID.
    ASSERT_EQ(manager.ProjectIDs(), std::vector<TGUID>{seen});
    EXPECT_EQ(manager.ProjectNames(), std::vector<std::string>{"Made"});
    EXPECT_EQ(Current.CurrentProject(), seen);

    manager.SelectRow(0);
    // One more call, with the dialog loaded from the selected row. Apply is still true, so the
    // edit applies again.
    manager.DoEditProject();
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(seen, manager.ProjectIDs().front());
}

TEST_F(ProjectDialogsTest, TheNewProjectCommandOpensWhatTheDialogMade)
{
    const std::string folder = Folder("site");
    const std::string before = Files();
    // A rejected dialog makes the command return false and write nothing. The parent widget passed
    // is null.
    EXPECT_FALSE(ExecuteNewProject(Services, nullptr, [](TProjectOptionsForm&) { return int(QDialog::Rejected); }));
    EXPECT_EQ(Files(), before);
    TGUID made;
    // Made is read from the dialog while it runs; after a true return it must be the current
    // project.
    EXPECT_TRUE(ExecuteNewProject(Services, nullptr, [&](TProjectOptionsForm& dialog) {
        Fill(dialog, "Via command", 0, "http://x", folder);
        made = dialog.LoadedProject();
        return dialog.DoApply() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }));
    EXPECT_EQ(Current.CurrentProject(), made);
    EXPECT_EQ(Read(made, "ProjectName"), "Via command");
}

// A section that is not named by a GUID (written by hand or by another program) is left out of
// the lists, kept in the file, and told once in a box captioned "Zentu".
TEST_F(ProjectDialogsTest, SectionsNotNamedByAGuidAreLeftOutKeptAndToldOnce)
{
    std::vector<TMessageBoxRequest> boxes;
    // Requests are recorded and answered with IDOK instead of showing a box. The previous hook is
    // put back at the end.
    const auto savedHook = Application()->MessageBoxHook;
    Application()->MessageBoxHook = [&](const TMessageBoxRequest& request) {
        boxes.push_back(request);
        return int(IDOK);
    };
    const TGUID a = CreateGUID(), b = CreateGUID();
    Projects.WriteString(ProjectSection(a), "ProjectName", "Alpha");
    // Written between the two valid sections, so it is skipped from the middle of the file order.
    Projects.WriteString("My old site", "ProjectName", "Hand made");
    Projects.WriteString(ProjectSection(b), "ProjectName", "Beta");
    const TGUID account = CreateGUID();
    Accounts.WriteString("{not-a-guid}", "Name", "Broken");
    Accounts.WriteString(GUIDToString(account), "Name", "Host");

    {
        // Building the manager fills the list once. That fill shows exactly one box, which quotes
        // the file name and gives the section name in square brackets.
        TProjectManagerForm manager(Services);
        EXPECT_EQ(manager.ProjectNames(), (std::vector<std::string>{"Alpha", "Beta"}));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Zentu");
        EXPECT_NE(boxes[0].Text.find("\"projects.dat\""), std::string::npos) << boxes[0].Text;
        EXPECT_NE(boxes[0].Text.find("[My old site]"), std::string::npos) << boxes[0].Text;
        // Filled again after a removal: the list says it no more.
        manager.SelectRow(1);
        manager.DoRemoveProject();
        EXPECT_EQ(manager.ProjectNames(), std::vector<std::string>{"Alpha"});
        EXPECT_EQ(boxes.size(), 1u);
    }
    // The section is still in the file after the manager is gone.
    EXPECT_EQ(Projects.ReadString("My old site", "ProjectName", ""), "Hand made");

    boxes.clear();
    {
        // The accounts combo lists only the valid account after "-- None --". Across the load and
        // the extra FillAccountCombo(false) call, exactly one box appears, naming ftp.dat and the
        // bad section.
        TProjectOptionsForm form(Services);
        form.LoadProject(a);
        ASSERT_EQ(form.cmbxFTPAccount->count(), 2);
        EXPECT_EQ(form.cmbxFTPAccount->itemText(1), "Host");
        form.FillAccountCombo(false);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Zentu");
        EXPECT_NE(boxes[0].Text.find("\"ftp.dat\""), std::string::npos) << boxes[0].Text;
        EXPECT_NE(boxes[0].Text.find("[{not-a-guid}]"), std::string::npos) << boxes[0].Text;
    }
    EXPECT_EQ(Accounts.ReadString("{not-a-guid}", "Name", ""), "Broken");
    Application()->MessageBoxHook = savedHook;
}

TEST_F(ProjectDialogsTest, RowsAreDrawnWithIconTextAndSeparator)
{
    Projects.WriteString(ProjectSection(CreateGUID()), "ProjectName", "Drawn");
    TProjectManagerForm manager(Services);
    // The manager is sized, shown and given a pass of events so the list lays out and paints
    // before its viewport is grabbed.
    manager.resize(400, 200);
    manager.show();
    QCoreApplication::processEvents();
    const QImage image = manager.ProjectList->viewport()->grab().toImage();
    manager.hide();
    const QRect row = manager.ProjectList->visualItemRect(manager.ProjectList->item(0));
    EXPECT_EQ(row.height(), 22);
    // The middle pixel of the row's bottom line must have the separator color.
    EXPECT_EQ(image.pixelColor(row.width() / 2, row.bottom()), QColor(0xC0, 0xC0, 0xC0));
    // The icon sits 10 pixels in; the text starts after it.
    bool iconPainted = false;
    // Scans a 16 by 16 area starting 10 pixels in from the left, looking for any pixel that
    // differs from a background sample taken at x = 2, left of the icon.
    for (int x = 10; x < 26; ++x)
        for (int y = row.top() + 1; y < row.top() + 17; ++y)
            iconPainted = iconPainted || image.pixelColor(x, y) != image.pixelColor(2, row.top() + 5);
    EXPECT_TRUE(iconPainted);
}
