// Project records and the current project: the default project of a first start, opening a
// project by its server choice, where a changed folder text is stored, the document root
// with its fallback and its use from other threads, and the server module's start-up.

#include "projects/zuCurrentProject.h"
#include "http/zuHTTPModule.h"
#include "projects/zuProjects.h"
#include "settings/zuSettings.h"

#include "src/http/HttpTestSupport.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Each test gets fresh projects and settings files and a project folder. The two callbacks log
// "start"/"stop" and "path <text>" into Events, so tests can check both which notifications arrive
// and in what order.
class CurrentProjectTest : public ::testing::Test {
protected:
    // Initialized in declaration order: Dir, then the two files and ProjectFolder, then Current,
    // which takes all three.
    CurrentProjectTest()
        : Projects(Dir.File("projects.dat")), Settings(Dir.File("Zentupad.dat")),
          ProjectFolder(Dir.Path() + "/project/"), Current(Projects, Settings, ProjectFolder)
    {
        ForceDirectories(ProjectFolder);
        Current.OnRestartServer = [this](bool start) { Events.push_back(start ? "start" : "stop"); };
        Current.OnLocalPathChange = [this](const std::string& text) { Events.push_back("path " + text); };
    }

    // A project section with the given choice and local path.
    TGUID AddProject(int choice, const std::string& localPath = {})
    {
        const TGUID id = CreateGUID();
        Projects.WriteInteger(ProjectSection(id), "HTTPServer", choice);
        if (!localPath.empty())
            Projects.WriteString(ProjectSection(id), "LocalPath", localPath);
        return id;
    }

    // Creates the subfolder with any missing parents and returns its path with no trailing slash.
    std::string Folder(const std::string& name)
    {
        const std::string path = Dir.Path() + "/" + name;
        ForceDirectories(path);
        return path;
    }

    TempDir Dir;
    TIniFileEx Projects;
    TIniFileEx Settings;
    std::string ProjectFolder;
    TCurrentProject Current;
    std::vector<std::string> Events;
};

} // namespace

TEST_F(CurrentProjectTest, AFirstStartCreatesTheDefaultProject)
{
    EXPECT_EQ(Current.CurrentProject(), NullGUID);
    // With empty files, opening NullGUID creates a new project whose choice is 0 and whose path is
    // ProjectFolder. The path notification comes before the server start.
    Current.OpenProject(NullGUID);
    const TGUID created = Current.CurrentProject();
    ASSERT_NE(created, NullGUID);
    EXPECT_EQ(Projects.ReadString(ProjectSection(created), "LocalPath", "?"), ProjectFolder);
    EXPECT_EQ(Projects.ReadInteger(ProjectSection(created), "HTTPServer", -1), 0);
    EXPECT_EQ(Current.DocumentRoot(), ProjectFolder);
    EXPECT_EQ(Events, (std::vector<std::string>{"path " + ProjectFolder, "start"}));
}

TEST_F(CurrentProjectTest, OpeningAProjectFollowsItsServerChoice)
{
    const std::string previous = Folder("previous");
    const std::string own = Folder("own");
    const std::string shared = Folder("shared");
    // The shared folder that choice-1 projects use.
    Settings.WriteString("HTTPServer", "DocumentPath", shared);
    struct Case {
        int choice;
        std::vector<std::string> events;
        std::string text;
    };
    // Choice 0 reports the project's own folder and starts the server. Choice 1 reports the shared
    // folder and stops it. Choice 2 reports no path at all and keeps the previous text.
    const std::vector<Case> cases = {
        {0, {"path " + own, "start"}, own},
        {1, {"path " + shared, "stop"}, shared},
        {2, {"stop"}, previous},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // Each round first opens a choice-0 project on "previous", so choice 2 has a known path to
        // carry over. The events from that opening are cleared.
        const TGUID previousProject = AddProject(0, previous);
        Current.OpenProject(previousProject);
        Events.clear();
        const TGUID project = AddProject(c.choice, own);
        Current.OpenProject(project);
        EXPECT_EQ(Current.CurrentProject(), project);
        EXPECT_EQ(Events, c.events);
        EXPECT_EQ(Current.LocalPath(), c.text);
        // DocumentRoot is the path with "/" added, because Folder returns paths without one.
        EXPECT_EQ(Current.DocumentRoot(), c.text + "/");
    }
}

TEST_F(CurrentProjectTest, AProjectWithoutSectionOpensWithTheDefaults)
{
    const TGUID unknown = CreateGUID();
    // An unknown GUID is opened as it is, not replaced. It gets the defaults, which are then
    // written into a new section.
    Current.OpenProject(unknown);
    EXPECT_EQ(Current.CurrentProject(), unknown);
    EXPECT_EQ(Current.LocalPath(), ProjectFolder);
    EXPECT_EQ(Events.back(), "start");
    EXPECT_EQ(Projects.ReadString(ProjectSection(unknown), "LocalPath", "?"), ProjectFolder);
}

TEST_F(CurrentProjectTest, ANewFolderTextIsStoredWhereTheChoiceSays)
{
    const std::string typed = Folder("typed");
    const TGUID internal = AddProject(0, Folder("a"));
    // Neither choice-1 project has a LocalPath key.
    const TGUID thirdParty = AddProject(1);
    const TGUID otherThirdParty = AddProject(1);
    const TGUID none = AddProject(2);

    Current.OpenProject(internal);
    Current.SetLocalPath(typed);
    EXPECT_EQ(Projects.ReadString(ProjectSection(internal), "LocalPath", "?"), typed);

    Current.OpenProject(thirdParty);
    // Under choice 1 the text goes to the shared DocumentPath setting and leaves the project's
    // section untouched.
    Current.SetLocalPath(typed + "/1");
    EXPECT_EQ(Settings.ReadString("HTTPServer", "DocumentPath", "?"), typed + "/1");
    EXPECT_FALSE(Projects.ValueExists(ProjectSection(thirdParty), "LocalPath"));
    // Every project of the other server shares the one folder.
    Current.OpenProject(otherThirdParty);
    EXPECT_EQ(Current.LocalPath(), typed + "/1");

    Current.OpenProject(none);
    const std::string before = ReadWholeFile(Projects.FileName()) + ReadWholeFile(Settings.FileName());
    // Under choice 2 the new text is not written to either file.
    Current.SetLocalPath(typed + "/2");
    EXPECT_EQ(ReadWholeFile(Projects.FileName()) + ReadWholeFile(Settings.FileName()), before);
}

TEST_F(CurrentProjectTest, TheDocumentRootFallsBackToTheProjectFolder)
{
    // LocalPath keeps the text of the folder that does not exist, while DocumentRoot falls back to
    // ProjectFolder, which ends in "/".
    Current.OpenProject(AddProject(0, Dir.Path() + "/missing"));
    EXPECT_EQ(Current.LocalPath(), Dir.Path() + "/missing");
    EXPECT_EQ(Current.DocumentRoot(), ProjectFolder);
    // An empty text falls back in the same way.
    Current.SetLocalPath("");
    EXPECT_EQ(Current.DocumentRoot(), ProjectFolder);
    // The folder appearing later is taken at once.
    ForceDirectories(Dir.Path() + "/missing");
    Current.SetLocalPath(Dir.Path() + "/missing");
    EXPECT_EQ(Current.DocumentRoot(), Dir.Path() + "/missing/");
}

TEST_F(CurrentProjectTest, TheDocumentRootIsReadSafelyFromOtherThreads)
{
    // Both paths already end in "/". Each reader's equality check therefore also proves
    // DocumentRoot does not add a second slash.
    const std::string a = Folder("a") + "/";
    const std::string b = Folder("b") + "/";
    Current.OpenProject(AddProject(0, a));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    // Four readers loop until done is set. Any result other than a or b, such as an empty or torn
    // string, is counted as wrong.
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!done.load()) {
                const std::string root = Current.DocumentRoot();
                if (root != a && root != b)
                    ++wrong;
            }
        });
    // 300 writes alternate between the two folders: odd i sets a, even i sets b.
    for (int i = 0; i < 300; ++i)
        Current.SetLocalPath(i % 2 ? a : b);
    done.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(CurrentProjectTest, AccountAndSavedProject)
{
    const TGUID project = AddProject(0, Folder("p"));
    Current.OpenProject(project);
    // A project with no FTPAccount key has no account.
    EXPECT_EQ(Current.ProjectAccountID(), NullGUID);
    const TGUID account = CreateGUID();
    Projects.WriteString(ProjectSection(project), "FTPAccount", GUIDToString(account));
    // The key is read from the file on each call, so a value written after opening the project is
    // seen at once.
    EXPECT_EQ(Current.ProjectAccountID(), account);
    Projects.WriteString(ProjectSection(project), "FTPAccount", "not a guid");
    // A value that does not parse as a GUID also counts as no account.
    EXPECT_EQ(Current.ProjectAccountID(), NullGUID);
    Current.SaveCurrentProject();
    // Saving stores the current GUID as a string under Application/Project in the settings file.
    EXPECT_EQ(Settings.ReadString("Application", "Project", ""), GUIDToString(project));
}

TEST(ProjectRecords, TheListNamesEveryProjectInFileOrder)
{
    TempDir dir;
    TIniFileEx projects(dir.File("projects.dat"));
    const TGUID first = CreateGUID(), second = CreateGUID();
    projects.WriteString(ProjectSection(first), "ProjectName", "Shop");
    projects.WriteInteger(ProjectSection(second), "HTTPServer", 2);
    // Entries come back in section order. A section without ProjectName gets the default name.
    const std::vector<TProjectListEntry> list = ReadProjectList(projects);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ID, first);
    EXPECT_EQ(list[0].Name, "Shop");
    EXPECT_EQ(list[1].ID, second);
    EXPECT_EQ(list[1].Name, "Untitled Project");

    // A section that is not named by a GUID is left out and named, and it stays in the file.
    projects.WriteString("not-a-guid", "ProjectName", "x");
    std::vector<std::string> skipped;
    // The optional second argument collects the names of skipped sections. The bad section was
    // added last, so the valid entries keep their positions.
    const std::vector<TProjectListEntry> rest = ReadProjectList(projects, &skipped);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[1].ID, second);
    EXPECT_EQ(skipped, std::vector<std::string>{"not-a-guid"});
    EXPECT_EQ(projects.ReadString("not-a-guid", "ProjectName", ""), "x");
}

TEST(HTTPModuleStart, OpensTheSavedProjectAndFollowsItsChoice)
{
    TempDir dir;
    TIniFileEx projects(dir.File("projects.dat"));
    TIniFileEx settings(dir.File("Zentupad.dat"));
    // Written into the data folder, which the module is given as its last argument.
    dir.Write("data/AccessDenied.html", "denied");
    dir.Write("www/hello.txt", "hello from the project");
    // Makes the fallback project folder exist.
    dir.Write("project/.keep", "");
    const TGUID served = CreateGUID();
    projects.WriteString(ProjectSection(served), "LocalPath", dir.Path() + "/www");
    projects.WriteInteger(ProjectSection(served), "HTTPServer", 0);
    const TGUID serverless = CreateGUID();
    projects.WriteInteger(ProjectSection(serverless), "HTTPServer", 2);
    settings.WriteString("Application", "Project", GUIDToString(served));
    // Port 0 is saved, so the port actually bound is read back through BoundPort.
    settings.WriteInteger("HTTPServer", "Port", 0);
    settings.WriteInteger("HTTPServer", "TimeOut", 7);
    settings.WriteString("Environment", "INI", "/etc/custom/php.ini");

    TCurrentProject current(projects, settings, dir.Path() + "/project/");
    THTTPModule module;
    module.DataModuleCreate(settings, current, "", dir.Path() + "/data");
    // A TimeOut of 7 is expected back as 7000.
    EXPECT_EQ(module.CGIRunner.TimeOut(), 7000);
    EXPECT_EQ(module.CGIRunner.PHPIniPath(), "/etc/custom/php.ini");
    EXPECT_EQ(module.ServerValues().IndexFiles, "index.php,index.phtml,index.html,index.htm");
    // The data folder is expected with a trailing "/" added.
    EXPECT_EQ(module.ServerValues().DataFolder, dir.Path() + "/data/");
    ASSERT_TRUE(module.Active());
    EXPECT_EQ(current.CurrentProject(), served);
    // The saved project is opened at start-up and its www folder is served.
    EXPECT_EQ(HttpGet(module.BoundPort(), "/hello.txt").Body, "hello from the project");

    // The folder box changes the root of the running server.
    dir.Write("other/hello.txt", "hello from elsewhere");
    // Changing the folder takes effect on the running server without stopping it.
    current.SetLocalPath(dir.Path() + "/other");
    EXPECT_EQ(HttpGet(module.BoundPort(), "/hello.txt").Body, "hello from elsewhere");

    // Opening a choice-2 project stops the server, and opening the served project again restarts
    // it.
    current.OpenProject(serverless);
    EXPECT_FALSE(module.Active());
    current.OpenProject(served);
    EXPECT_TRUE(module.Active());

    module.DataModuleDestroy();
    EXPECT_FALSE(module.Active());
}

TEST(HTTPModuleStart, AGarbledSavedProjectCountsAsNone)
{
    TempDir dir;
    TIniFileEx projects(dir.File("projects.dat"));
    TIniFileEx settings(dir.File("Zentupad.dat"));
    dir.Write("project/index.php", "<?php");
    // A saved value that cannot be parsed as a GUID.
    settings.WriteString("Application", "Project", "{garbled");
    settings.WriteInteger("HTTPServer", "Port", 0);
    TCurrentProject current(projects, settings, dir.Path() + "/project/");
    THTTPModule module;
    module.DataModuleCreate(settings, current, "", dir.Path() + "/data");
    // The garbled value counts as no saved project, so a new one is created on the project folder
    // and the server starts on it.
    EXPECT_NE(current.CurrentProject(), NullGUID);
    EXPECT_TRUE(module.Active());
    EXPECT_EQ(current.DocumentRoot(), dir.Path() + "/project/");
}
