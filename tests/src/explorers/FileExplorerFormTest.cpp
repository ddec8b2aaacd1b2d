// The file explorer window over a temporary folder: the filter box decides which files the list
// shows, double-clicking a file opens it as a document (links open nothing), the list follows
// the disk, and the folder shown is written to [Application] LastPath and shown again by the
// next window.

#include "src/explorers/ExplorerTestSupport.h"

#include "explorers/zuExplorerFiles.h"
#include "explorers/zuFileExplorerForm.h"
#include "settings/zentuIniFiles.h"
#include "settings/zuSettings.h"

#include "ShellBrowsing/Source/combo/ShellExplorerCombobox.h"
#include "ShellBrowsing/Source/explorer/ExplorerViews.h"
#include "ShellBrowsing/Source/notify/ShellChangeNotifier.h"

#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"
#include "Platform/controls/FilterComboBox.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr const char* EditorFilters =
    "All Supported Formats|*.php;*.inc;|PHP Formats|*.php;*.inc|Text Formats|*.txt|All Formats|*.*";

class FileExplorerTest : public ::testing::Test {
protected:
    FileExplorerTest()
    {
        Files.Write("site/index.php", "<?php echo 1;");
        Files.Write("site/lib.inc", "<?php");
        Files.Write("site/notes.txt", "notes");
        Files.Write("site/README", "readme");
        Files.Write("site/INDEX2.PHP", "<?php");
        Files.Write("site/sub/inner.php", "<?php");
        QFile::link(QString::fromStdString(Files.File("site/index.php")), QString::fromStdString(Files.File("site/link.php")));
        Style = new TExDockVSNetStyle(&Owner);
        Settings = std::make_unique<TIniFileEx>(Files.File("Zentupad.dat"));
        Settings::Application::LastPath.Write(*Settings, Site());
    }

    std::string Site() const { return Files.File("site"); }

    std::unique_ptr<TFileExplorerForm> MakeForm()
    {
        auto form = std::make_unique<TFileExplorerForm>(Style, Settings.get(), [this](const std::string& path) {
            Opened.push_back(path);
        });
        form->resize(400, 700);
        return form;
    }

    TempDir Files;
    TExForm Owner{nullptr};
    TExDockVSNetStyle* Style;
    std::unique_ptr<TIniFileEx> Settings;
    std::vector<std::string> Opened;
};

TEST_F(FileExplorerTest, TheFilterBoxDecidesWhichFilesTheListShows)
{
    auto form = MakeForm();
    ASSERT_EQ(form->ShownFolder(), Site());
    // Before the editor's filters arrive every file shows; never a folder.
    EXPECT_EQ(ListedNames(*form->LocalListView),
              (std::vector<std::string>{"INDEX2.PHP", "README", "index.php", "lib.inc", "link.php", "notes.txt"}));
    form->SetFileFilter(EditorFilters);
    EXPECT_EQ(ListedNames(*form->LocalListView),
              (std::vector<std::string>{"INDEX2.PHP", "index.php", "lib.inc", "link.php"}));
    form->FilterEdit->setCurrentIndex(2);
    EXPECT_EQ(ListedNames(*form->LocalListView), std::vector<std::string>{"notes.txt"});
    form->FilterEdit->setCurrentIndex(3);
    EXPECT_EQ(ListedNames(*form->LocalListView).size(), 6u);
}

// Another filter lists the folder again keeping the selection and the focus, and brings the
// focused row to the top.
TEST_F(FileExplorerTest, ANewFilterBringsTheFocusedRowToTheTop)
{
    for (int i = 0; i < 60; ++i)
        Files.Write("site/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".php", "<?php");
    auto form = MakeForm();
    form->SetFileFilter(EditorFilters);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TShellExplorerListview& list = *form->LocalListView;
    ScrollAndFocus(list, "f10.php", "f20.php");
    ASSERT_EQ(TopRowName(list), "f10.php");
    form->FilterEdit->setCurrentIndex(3);
    EXPECT_EQ(TopRowName(list), "f20.php");
    ASSERT_NE(list.FocusNode(), nullptr);
    EXPECT_EQ(list.NodeNamespace(list.FocusNode())->ParsingNameInFolder().toStdString(), "f20.php");
}

TEST_F(FileExplorerTest, DoubleClickingAFileOpensItAsADocumentAndNothingElseOpens)
{
    auto form = MakeForm();
    form->show();
    TShellExplorerListview& list = *form->LocalListView;
    // why: the desktop would otherwise run the file as well.
    EXPECT_FALSE(list.Has(toExecuteOnDblClk));
    list.OnContextMenuShow = [](TCustomShellExplorerTree*, TNamespace*, QMenu*, bool& allow) { allow = false; };
    for (const char* name : {"index.php", "link.php"}) {
        PLazyNode node = NodeNamed(list, name);
        ASSERT_TRUE(node) << name;
        DoubleClickRow(list, node);
    }
    EXPECT_EQ(Opened, std::vector<std::string>{Files.File("site/index.php")}) << "a link opens nothing";

    // Enter opens the file as the double-click does; the desktop runs nothing.
    Opened.clear();
    SelectOnly(list, NodeNamed(list, "index.php"));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(Opened, std::vector<std::string>{Files.File("site/index.php")});
    Opened.clear();
    list.DeselectAll();
    form->LocalListViewDblClick();
    EXPECT_TRUE(Opened.empty());
}

// Typed letters move to the next name that starts with them, whatever their case, and Enter
// opens the file found as a double-click does; on a link Enter opens nothing.
TEST_F(FileExplorerTest, TypedLettersFindAFileAndEnterOpensIt)
{
    auto form = MakeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TShellExplorerListview& list = *form->LocalListView;
    list.OnContextMenuShow = [](TCustomShellExplorerTree*, TNamespace*, QMenu*, bool& allow) { allow = false; };
    ASSERT_TRUE(NodeNamed(list, "notes.txt"));
    list.setFocus();
    const std::vector<TypeAheadCase> cases = {
        {"no", "notes.txt", {Files.File("site/notes.txt")}},
        {"r", "README", {Files.File("site/README")}},
        {"LI", "lib.inc", {Files.File("site/lib.inc")}},
        {"lin", "link.php", {}},
    };
    CheckTypeAheadAndEnter(list, cases, Opened);
}

// The folder tree watches every folder on the way to the one shown; one of them that never
// rests (here a log written every 20 ms beside the folder) must not hold the list's changes back.
TEST_F(FileExplorerTest, TheListFollowsFilesCreatedAndDeletedOnDiskBesideABusyFolder)
{
    // why: the program's 750 ms of quiet before a batch would only slow the test down.
    ChangeNotifier().SetQuietTimeForTesting(60);
    auto form = MakeForm();
    form->show();
    TShellExplorerListview& list = *form->LocalListView;
    ASSERT_EQ(ListedNames(list).size(), 6u);
    ASSERT_TRUE(list.ChangeNotifierOn());
    // The watcher takes up the folders a moment after they are asked for.
    ASSERT_TRUE(WaitUntil([] { return ChangeNotifier().WatchedFolderCount() > 1; }));
    WaitUntil([] { return false; }, 300);

    QFile busy(QString::fromStdString(Files.File("busy.log")));
    ASSERT_TRUE(busy.open(QIODevice::WriteOnly));
    QTimer writer;
    QObject::connect(&writer, &QTimer::timeout, [&busy] {
        busy.write("line\n");
        busy.flush();
    });
    writer.start(20);
    Files.Write("site/new.php", "<?php");
    const bool added = WaitUntil([&] { return NodeNamed(list, "new.php") != nullptr; });
    QFile::remove(QString::fromStdString(Files.File("site/notes.txt")));
    const bool removed = WaitUntil([&] { return NodeNamed(list, "notes.txt") == nullptr; });
    writer.stop();
    ChangeNotifier().SetQuietTimeForTesting(750);
    EXPECT_TRUE(added) << "a new file shows without a refresh";
    EXPECT_TRUE(removed) << "a deleted file leaves the list";
}

TEST_F(FileExplorerTest, TheFolderShownIsRememberedForTheNextWindow)
{
    {
        auto form = MakeForm();
        ASSERT_TRUE(form->ShowFolder(Files.File("site/sub")));
        EXPECT_EQ(ListedNames(*form->LocalListView), std::vector<std::string>{"inner.php"});
    }
    EXPECT_EQ(Settings::Application::LastPath.Read(*Settings), Files.File("site/sub"));
    auto again = MakeForm();
    EXPECT_EQ(again->ShownFolder(), Files.File("site/sub"));
}

TEST_F(FileExplorerTest, ThePathComboShowsTheListsFolderAndBrowsesToATypedOne)
{
    auto form = MakeForm();
    ASSERT_NE(form->PathCombo->Namespace(), nullptr);
    EXPECT_EQ(form->PathCombo->Namespace()->ParsingPath().toStdString(), Site());
    ASSERT_TRUE(form->PathCombo->BrowseToPath(QString::fromStdString(Files.File("site/sub"))));
    EXPECT_EQ(form->ShownFolder(), Files.File("site/sub"));
    EXPECT_EQ(ListedNames(*form->LocalListView), std::vector<std::string>{"inner.php"});
    ASSERT_TRUE(form->ShowFolder(Site()));
    EXPECT_EQ(form->PathCombo->Namespace()->ParsingPath().toStdString(), Site());
}

TEST_F(FileExplorerTest, AFolderThatNoLongerExistsLeavesTheHomeFolderShown)
{
    Settings::Application::LastPath.Write(*Settings, Files.File("gone"));
    auto form = MakeForm();
    EXPECT_EQ(form->ShownFolder(), QDir::homePath().toStdString());
    EXPECT_FALSE(form->ShowFolder(Files.File("gone")));
}

TEST(ExplorerFilterMask, ListsFilesByWholeExtensionsOfTheMask)
{
    struct TCase {
        const char* Mask;
        const char* File;
        bool Listed;
    };
    const TCase cases[] = {
        {"*.php;*.inc", "/a/b.inc", true},
        {"*.php;*.inc", "/a/b.PHP", true},
        {"*.PHP", "/a/b.php", true},
        {"*.php;*.inc", "/a/b.txt", false},
        {"*.php;*.inc", "/a/b", false},
        {"*.php;*.inc", "/a/b.ph", false}, // only a whole extension counts
        {"*.php;*.inc;", "/a/b.p", false},
        {"*.php; *.inc", "/a/b.inc", true},
        {"*.*", "/a/b", true},
        {"*.txt;*.*", "/a/b.zzz", true},
        {"", "/a/b.php", false},
        {"*.php", "/a.php/b", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FileMatchesFilterMask(c.Mask, c.File), c.Listed) << c.Mask << " " << c.File;
}

} // namespace
