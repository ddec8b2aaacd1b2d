// The explorer tree's own settings: copying one tree into another, the options it refuses, the
// hourglass it may be kept from showing, the program menu it forgets when that menu goes, the
// root kinds, and which items may be dragged out.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include "Platform/controls/Menus.h"
#include "Platform/core/Exceptions.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

namespace {

class ExplorerTreeCore : public TExplorerTest {
protected:
    void TearDown() override
    {
        // Qt stacks override cursors and each restore pops one, so this loop empties the stack
        // however many a failed wait-cursor test left behind; without it the hourglass would leak
        // into the tests after it.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        TExplorerTest::TearDown();
    }
};

// A test list that opens FireDragAllowed and counts SoundBeep calls in Beeps instead of sounding
// them, so a test can check how often the tree beeped.
class TBeepingList : public TTestListview {
public:
    using TTestListview::TTestListview;
    using TTestListview::FireDragAllowed;
    int Beeps = 0;

protected:
    void SoundBeep() override { ++Beeps; }
};

} // namespace

TEST_F(ExplorerTreeCore, AssignCopiesTheSettingsTheRootAndActiveLast)
{
    MakeFile("listed.txt");
    auto source = MakeList(Dir());
    source->SetFileSort(TFileSort::fsFileExtension);
    source->SetFileSizeFormat(TFileSizeFormat::fsfActual);
    source->SetColumnMenuItemCount(5);
    source->VETColors().SetFileTextColor(RGBColor(1, 2, 3));
    // toUserSort is switched on so the check below shows that the VET misc options are copied as
    // well.
    TVETMiscOptions misc = source->VETMiscOptions();
    misc.Include(toUserSort);
    source->SetVETMiscOptions(misc);

    TTestListview copy;
    WithoutThreads(copy);
    // Starts true, so the check below fails unless OnRootChange ran during Assign and saw the copy
    // still inactive.
    bool activeAtRootChange = true;
    copy.OnRootChange = [&](TCustomShellExplorerTree* tree) { activeAtRootChange = tree->Active(); };
    copy.Assign(*source);
    EXPECT_EQ(copy.RootFolderCustomPath(), source->RootFolderCustomPath());
    EXPECT_EQ(copy.FileSort(), TFileSort::fsFileExtension);
    EXPECT_EQ(copy.FileSizeFormat(), TFileSizeFormat::fsfActual);
    EXPECT_EQ(copy.ColumnMenuItemCount(), 5);
    EXPECT_EQ(copy.VETColors().FileTextColor(), RGBColor(1, 2, 3));
    EXPECT_TRUE(copy.Has(toUserSort));
    EXPECT_FALSE(activeAtRootChange) << "the root is set before the tree is switched on";
    EXPECT_TRUE(copy.Active());
    // The copy lists the root's one file, which shows that switching it on after the root was set
    // loaded the children.
    EXPECT_EQ(RowNames(copy), (std::vector<std::string>{"listed.txt"}));

    // A tree assigned through the base's own copy (TPersistent::Assign) gets the same.
    TTestListview target;
    WithoutThreads(target);
    // The casts call the TPersistent overload of Assign; the copy's root must come out the same as
    // through the tree's own Assign.
    static_cast<TPersistent&>(target).Assign(static_cast<const TPersistent&>(*source));
    EXPECT_EQ(target.RootFolderCustomPath(), source->RootFolderCustomPath());
}

TEST_F(ExplorerTreeCore, OptionsThatSetTheTreeViewsReadOnlyFlagAreRefused)
{
    TTestListview list;
    TTestListview other;
    other.TreeOptions().SetMiscOptions(other.TreeOptions().MiscOptions() + toReadOnly);
    // SetTreeOptions must throw EAssertionFailed with exactly this message; if it returns,
    // ADD_FAILURE marks the test failed.
    try {
        list.SetTreeOptions(other.TreeOptions());
        ADD_FAILURE() << "accepted";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Please use the TreeOptions.VETMiscOptions ReadOnly property and not the "
                               "TreeOptions.MiscOptions ReadOnly property");
    }
    // A refused set leaves the list's own options as they were.
    EXPECT_FALSE(list.TreeOptions().MiscOptions().Contains(toReadOnly));

    // With toReadOnly taken out and toCheckSupport put in, the same call succeeds, so only that
    // one flag is refused.
    other.TreeOptions().SetMiscOptions(other.TreeOptions().MiscOptions() - toReadOnly + toCheckSupport);
    list.SetTreeOptions(other.TreeOptions());
    EXPECT_TRUE(list.TreeOptions().MiscOptions().Contains(toCheckSupport)) << "any other options are copied";
}

TEST_F(ExplorerTreeCore, ADisabledWaitCursorNeverShowsAndDisablingHidesIt)
{
    TTestListview list;
    // A request pushes the hourglass as Qt's override cursor.
    list.WaitCursor(true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    list.SetWaitCursorDisabled(true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass it showed goes";
    // While disabled, a request shows nothing.
    list.WaitCursor(true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    list.WaitCursor(false);
    list.SetWaitCursorDisabled(false);
    // Once enabled again, one request shows the hourglass and its matching release removes it.
    list.WaitCursor(true);
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    list.WaitCursor(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The hourglass stays while any tree still works, whichever tree finishes first.
TEST_F(ExplorerTreeCore, TheHourglassStaysUntilTheLastBusyTreeIsDone)
{
    // Two lists share one hourglass. It must survive the first list's release because the second
    // is still busy, and go only with the last release.
    TTestListview first;
    TTestListview second;
    first.WaitCursor(true);
    second.WaitCursor(true);
    first.WaitCursor(false);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << "the second tree still works";
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    second.WaitCursor(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ExplorerTreeCore, TheProgramsMenuIsForgottenWithABeepWhenItIsFreed)
{
    TBeepingList list;
    auto menu = std::make_unique<TPopupMenu>(nullptr);
    // The list remembers the menu it was given.
    list.SetShellContextSubMenu(menu.get());
    EXPECT_EQ(list.ShellContextSubMenu(), menu.get());
    // Freeing the menu must clear the list's pointer to it and beep once.
    menu.reset();
    EXPECT_EQ(list.ShellContextSubMenu(), nullptr);
    EXPECT_EQ(list.Beeps, 1);

    // A menu replaced before it goes is not watched any more.
    auto first = std::make_unique<TPopupMenu>(nullptr);
    auto second = std::make_unique<TPopupMenu>(nullptr);
    list.SetShellContextSubMenu(first.get());
    // Replacing the menu stops the list watching the first one. Freeing that one afterwards must
    // neither clear the pointer to the second menu nor beep again, so Beeps stays at 1.
    list.SetShellContextSubMenu(second.get());
    first.reset();
    EXPECT_EQ(list.ShellContextSubMenu(), second.get());
    EXPECT_EQ(list.Beeps, 1);
}

TEST_F(ExplorerTreeCore, TheDesktopDirectoryIsARootKind)
{
    // The desktop folder of the test's home, there only while this test runs.
    struct TDesktopFolder {
        // create_directory returns false when the folder already exists, so Made is true only for
        // a folder this test created. The destructor removes only that folder and leaves one that
        // was already there.
        std::string Path = FakeHome() + "/Desktop";
        bool Made = std::filesystem::create_directory(Path);
        ~TDesktopFolder()
        {
            if (Made)
                std::filesystem::remove(Path);
        }
    } made;
    const std::string desktop = PhysicalDesktopPath();
    ASSERT_FALSE(desktop.empty());
    TTestListview list;
    WithoutThreads(list);
    list.SetActive(true);
    // The root namespace must be the folder PhysicalDesktopPath reports.
    list.SetRootFolder(TRootFolder::rfDesktopDirectory);
    EXPECT_EQ(list.RootFolder(), TRootFolder::rfDesktopDirectory);
    ASSERT_NE(list.RootNamespace(), nullptr);
    EXPECT_EQ(list.RootNamespace()->PathBytes(), desktop);
}

// Every kind with a folder on this system opens that folder; the others open nothing.
TEST_F(ExplorerTreeCore, EveryRootKindOpensItsFolderHere)
{
    const std::string home = FakeHome();
    // The user's folders, some named by the user-folder list, there only while this test runs.
    struct TMadeFolders {
        std::vector<std::string> Made;
        std::string List;
        void Folder(const std::string& path)
        {
            // create_directories returns true only when it had to create something, so Made
            // records just folders this test created. The destructor removes them newest first and
            // then the list file if one was written.
            if (std::filesystem::create_directories(path))
                Made.push_back(path);
        }
        ~TMadeFolders()
        {
            for (auto it = Made.rbegin(); it != Made.rend(); ++it)
                std::filesystem::remove(*it);
            if (!List.empty())
                std::filesystem::remove(List);
        }
    } made;
    for (const char* folder : {"/Pictures", "/Vorlagen", "/Öffentlich", "/.config/autostart", "/.local/share/applications",
                               "/.cache"})
        made.Folder(home + folder);
    made.Folder(QStandardPaths::writableLocation(QStandardPaths::FontsLocation).toStdString());
    made.List = home + "/.config/user-dirs.dirs";
    {
        // The user-folder list names the templates folder and the public folder, the second with a
        // trailing slash. The cases below expect the public folder without the slash, so the slash
        // must be dropped.
        std::ofstream list(made.List);
        list << "# written by a test\nXDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\nXDG_PUBLICSHARE_DIR=\"$HOME/Öffentlich/\"\n";
    }
    // One root kind and the folder it must open. An empty Folder means the kind opens nothing: no
    // root namespace and no root nodes.
    struct Case {
        TRootFolder Kind;
        std::string Folder; // empty: no root
    };
    // rfPrograms and rfStartMenu both expect the same applications folder. rfFonts expects the
    // folder Qt reports as writable for fonts, which was created above.
    const std::vector<Case> cases = {
        {TRootFolder::rfProfile, home},
        {TRootFolder::rfMyPictures, home + "/Pictures"},
        {TRootFolder::rfTemplate, home + "/Vorlagen"},
        {TRootFolder::rfCommonDocuments, home + "/Öffentlich"},
        {TRootFolder::rfAppData, home + "/.config"},
        {TRootFolder::rfLocalAppData, home + "/.local/share"},
        {TRootFolder::rfInternetCache, home + "/.cache"},
        {TRootFolder::rfPrograms, home + "/.local/share/applications"},
        {TRootFolder::rfStartMenu, home + "/.local/share/applications"},
        {TRootFolder::rfStartUp, home + "/.config/autostart"},
        {TRootFolder::rfFonts, QStandardPaths::writableLocation(QStandardPaths::FontsLocation).toStdString()},
        {TRootFolder::rfWindows, "/usr"},
        {TRootFolder::rfProgramFiles, "/usr"},
        {TRootFolder::rfSystem, "/usr/lib"},
        {TRootFolder::rfCommonProgramFiles, "/usr/share"},
        {TRootFolder::rfControlPanel, ""},
        {TRootFolder::rfNetwork, ""},
        {TRootFolder::rfPrinters, ""},
        {TRootFolder::rfAdminTools, ""},
        {TRootFolder::rfCommonAdminTools, ""},
        {TRootFolder::rfAltStartup, ""},
        {TRootFolder::rfCommonAltStartup, ""},
        {TRootFolder::rfCommonDesktopDirectory, ""},
        {TRootFolder::rfCommonFavorties, ""},
        {TRootFolder::rfCommonTemplates, ""},
        {TRootFolder::rfCookies, ""},
        {TRootFolder::rfHistory, ""},
        {TRootFolder::rfInternet, ""},
        {TRootFolder::rfNetHood, ""},
        {TRootFolder::rfPrintHood, ""},
        {TRootFolder::rfSendTo, ""},
    };
    TTestListview list;
    WithoutThreads(list);
    list.SetActive(true);
    // One list is reused, so each kind replaces the previous root. SCOPED_TRACE adds the kind's
    // number to any failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        list.SetRootFolder(c.Kind);
        EXPECT_EQ(list.RootFolder(), c.Kind);
        if (c.Folder.empty()) {
            EXPECT_EQ(list.RootNamespace(), nullptr);
            EXPECT_EQ(list.RootNodeCount(), 0U);
            continue;
        }
        ASSERT_NE(list.RootNamespace(), nullptr);
        EXPECT_EQ(list.RootNamespace()->PathBytes(), c.Folder);
    }
    // The recent files and the favourites are the recently-used list and the bookmarks.
    for (const auto& [kind, parsing] : {std::pair{TRootFolder::rfRecent, "recent:///"},
                                        std::pair{TRootFolder::rfFavorites, "bookmarks:///"}}) {
        SCOPED_TRACE(parsing);
        list.SetRootFolder(kind);
        ASSERT_NE(list.RootNamespace(), nullptr);
        EXPECT_EQ(list.RootNamespace()->ParsingPath().toStdString(), parsing);
    }
}

// A new data size for the nodes rebuilds the tree: every node is made anew with its item, none
// keeps an area of the old size; the tree offers its own clipboard formats.
TEST_F(ExplorerTreeCore, ANewNodeDataSizeRebuildsTheTreeAndItsFormatsAreTheTreesOwn)
{
    MakeFile("a.txt");
    MakeDir("sub");
    TTestListview list;
    WithoutThreads(list);
    // The reference format is not one a tree renders, so only the data format is kept.
    EXPECT_EQ(list.ClipboardFormats(), std::vector<std::string>{"Lazy Tree Data"});
    list.SetActive(true);
    list.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    const std::vector<std::string> before = RowNames(list);
    // Folders come before files, so sub is listed ahead of a.txt.
    ASSERT_EQ(before, (std::vector<std::string>{"sub", "a.txt"}));
    // Changing the node data size rebuilds the tree. The tree stays active, keeps the same rows in
    // the same order, and each new node still resolves to its own file, as the loop checks.
    list.SetNodeDataSize(16);
    EXPECT_EQ(list.NodeDataSize(), 16);
    EXPECT_TRUE(list.Active());
    EXPECT_EQ(RowNames(list), before);
    for (const char* name : {"sub", "a.txt"}) {
        TNamespace* ns = nullptr;
        ASSERT_TRUE(list.NamespaceOfNode(RowNamed(list, name), ns)) << name;
        EXPECT_EQ(ns->PathBytes(), PathOf(name));
    }
}

// Name becomes the test's suffix. DragDrop and AcceptOLEDrop choose the options, and Allowed is
// the expected answer.
struct TDragAllowedCase {
    const char* Name;
    bool DragDrop, AcceptOLEDrop, Allowed;
};

class ExplorerDragAllowed : public ExplorerTreeCore, public ::testing::WithParamInterface<TDragAllowedCase> {};

TEST_P(ExplorerDragAllowed, ItemsLeaveOnlyATreeThatTakesPartInDragAndDrop)
{
    MakeFile("a.txt");
    TBeepingList list;
    WithoutThreads(list);
    TVETShellOptions shell = list.VETShellOptions();
    // toDragDrop is only ever added, never removed, so the NoDragDrop case tests the shell options
    // as a new list has them.
    if (GetParam().DragDrop)
        shell.Include(toDragDrop);
    list.SetVETShellOptions(shell);
    TLTMiscOptions misc = list.TreeOptions().MiscOptions();
    list.TreeOptions().SetMiscOptions(GetParam().AcceptOLEDrop ? misc + toAcceptOLEDrop : misc - toAcceptOLEDrop);
    list.SetActive(true);
    list.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    // Of the three cases, only the one with both options on lets a.txt be dragged.
    EXPECT_EQ(list.FireDragAllowed(RowNamed(list, "a.txt"), 0), GetParam().Allowed);
}

// The lambda names each instance by its Name, for example
// Options/ExplorerDragAllowed.ItemsLeaveOnlyATreeThatTakesPartInDragAndDrop/NoDrops.
INSTANTIATE_TEST_SUITE_P(Options, ExplorerDragAllowed,
                         ::testing::Values(TDragAllowedCase{"Both", true, true, true},
                                           TDragAllowedCase{"NoDrops", true, false, false},
                                           TDragAllowedCase{"NoDragDrop", false, true, false}),
                         [](const ::testing::TestParamInfo<TDragAllowedCase>& info) { return std::string(info.param.Name); });
