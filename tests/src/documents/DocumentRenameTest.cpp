// An open document follows its file when the user renames the file, or a folder above it, in
// the project explorer: its name, tab, title bar and the recent files take the new name, and Save
// writes the file under it.

#include "src/explorers/ExplorerTestSupport.h"
#include "src/run/ShellTestSupport.h"

#include "app/zuToolWindows.h"
#include "explorers/zuProjectExplorerForm.h"
#include "projects/zuCurrentProject.h"
#include "projects/zuProjects.h"

#include "ShellBrowsing/Source/explorer/ExplorerViews.h"

#include "TreeView/Source/strings/LTStringEditLink.h"

#include <QFileInfo>

namespace {

struct DocumentRename : ShellTest {
    // The main window with its tool windows docked, the project explorer showing `site`.
    TProjectExplorerForm* StartWithProject()
    {
        WriteDefaultDockLayout(Dir.File("program/data/docking.dat"));
        WriteWork("site/index.php", "<?php");
        WriteWork("site/lib/tools.php", "<?php // tools");
        Start();
        TProjectExplorerForm* project = nullptr;
        for (const auto& window : Form->ToolWindows)
            if ((project = dynamic_cast<TProjectExplorerForm*>(window.get())))
                break;
        if (!project)
            return nullptr;
        project->MakeContents();
        const TGUID site = CreateGUID();
        WriteProjectString(*ProjectsFile, site, ProjectKeys::LocalPath, Work("site"));
        Form->CurrentProject->OpenProject(site);
        return project;
    }
    // Renames the item in the project's local view as the user does: F2, the new name, Enter.
    static void RenameInView(TShellExplorerTreeview& view, const std::string& name, const std::string& newName)
    {
        PLazyNode node = NodeNamed(view, name);
        ASSERT_TRUE(node) << name;
        SelectOnly(view, node);
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_F2);
        ASSERT_TRUE(WaitUntil([&] { return view.EditorActive(); }, 3000));
        auto* edit = view.findChild<TLTEdit*>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromStdString(newName));
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

} // namespace

TEST_F(DocumentRename, ADocumentFollowsItsFileRenamedInTheProjectExplorer)
{
    TProjectExplorerForm* project = StartWithProject();
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(ListedNames(*project->LocalView), (std::vector<std::string>{"index.php", "lib"}));
    TCodeEditorForm* tools = Open(Work("site/lib/tools.php"));
    TCodeEditorForm* page = Open(Work("site/index.php"));
    ASSERT_TRUE(page && tools);
    Form->AddRecentFile(Work("site/index.php"));

    RenameInView(*project->LocalView, "index.php", "home.php");
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(Work("site/home.php"))));
    ASSERT_TRUE(WaitUntil([&] { return page->FileName() == Work("site/home.php"); }, 5000))
        << "still " << page->FileName();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"tools.php", "home.php"}));
    EXPECT_EQ(Form->FileTabs->tabToolTip(1).toStdString(), Work("site/home.php"));
    EXPECT_EQ(Form->windowTitle().toStdString(), "Zentu - [" + Work("site/home.php") + "]");
    EXPECT_EQ(Form->RecentFileList[0], Work("site/home.php"));
    // Ctrl+S saves under the new name, asking nothing (an unexpected Save As dialog fails).
    Type("x");
    QTest::keyClick(page->Editor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadWholeFile(Work("site/home.php")), "x<?php");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Work("site/index.php"))));

    // A renamed folder takes the documents of the files inside it along.
    RenameInView(*project->LocalView, "lib", "code");
    ASSERT_TRUE(WaitUntil([&] { return tools->FileName() == Work("site/code/tools.php"); }, 5000))
        << "still " << tools->FileName();
    EXPECT_EQ(page->FileName(), Work("site/home.php"));
}
