// The file list on its own: the folder it may not browse above, pasting into its selection,
// the Enter key, and the shell columns it builds for each folder it shows.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"
#include "ShellBrowsing/operations/OperationsTestSupport.h"

#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/controls/Keys.h"

#include <QTest>

namespace {

class ExplorerListview : public TExplorerTest {
protected:
    // A list showing `folder` that may not browse above it.
    std::unique_ptr<TTestListview> MakeLimitedList(const std::string& folder)
    {
        auto list = MakeList(folder);
        TVETMiscOptions misc = list->VETMiscOptions();
        misc.Include(toListviewLimitBrowseToRoot);
        list->SetVETMiscOptions(misc);
        return list;
    }

    static std::vector<QString> Captions(TCustomShellExplorerTree& list)
    {
        std::vector<QString> captions;
        for (int i = 0; i < list.Header().Columns().Count(); ++i)
            captions.push_back(list.Header().Columns()[i]->Text());
        return captions;
    }
};

} // namespace

TEST_F(ExplorerListview, RefreshingASubfolderKeepsTheLimitWhereTheApplicationSetIt)
{
    MakeFile("one/two/file.txt");
    auto list = MakeLimitedList(Dir());
    list->setFocus();
    ASSERT_TRUE(list->BrowseToPath(QString::fromStdString(PathOf("one/two"))));
    QTest::keyClick(list.get(), Qt::Key_F5);
    EXPECT_EQ(ShownFolder(*list), PathOf("one/two")) << "F5 shows the same folder again";
    ASSERT_NE(list->BrowseLimitRoot(), nullptr);
    EXPECT_EQ(list->BrowseLimitRoot()->PathBytes(), Dir());
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    EXPECT_EQ(ShownFolder(*list), PathOf("one")) << "Backspace still browses up after F5";
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    EXPECT_EQ(ShownFolder(*list), Dir()) << "and stops at the folder the application set";

    // A root the application sets is the new limit.
    list->SetRootFolderCustomPath(QString::fromStdString(PathOf("one")));
    EXPECT_EQ(list->BrowseLimitRoot()->PathBytes(), PathOf("one"));
}

TEST_F(ExplorerListview, ALinkedExplorerTreesRootIsTheLimitUntilThatTreeGoes)
{
    MakeDir("top/mid/low/deeper");
    auto tree = std::make_unique<TShellExplorerTree>();
    WithoutThreads(*tree);
    tree->SetActive(true);
    tree->SetRootFolderCustomPath(QString::fromStdString(PathOf("top/mid")));
    auto list = MakeLimitedList(PathOf("top/mid/low"));
    list->SetShellExplorerTree(tree.get());
    ASSERT_EQ(list->ShellExplorerTree(), tree.get());
    list->setFocus();
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    EXPECT_EQ(ShownFolder(*list), PathOf("top/mid")) << "the linked tree's root lets the list up to it";
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    EXPECT_EQ(ShownFolder(*list), PathOf("top/mid")) << "and no further";

    // Without the tree the list's own first root is the limit again.
    tree.reset();
    EXPECT_EQ(list->ShellExplorerTree(), nullptr);
    TPIDLHolder mid(PathToPIDL(PathOf("top/mid")));
    TPIDLHolder deeper(PathToPIDL(PathOf("top/mid/low/deeper")));
    EXPECT_FALSE(list->BrowseAllowed(mid.Get()));
    EXPECT_TRUE(list->BrowseAllowed(deeper.Get()));
}

// Copying one explorer into a list: from another list the copy takes that list's limit with
// the folder it shows; from any other explorer the root it takes is the limit.
struct TAssignLimitCase {
    const char* Name;
    bool FromList;    // else from a folder tree showing the same folder
    bool ThroughCopy; // the source copies itself into the list (AssignTo), else the list copies it
    const char* Limit;
};

class ExplorerListviewAssign : public ExplorerListview, public ::testing::WithParamInterface<TAssignLimitCase> {};

TEST_P(ExplorerListviewAssign, TheLimitComesWithACopyOfAListAndIsTheNewRootOtherwise)
{
    const TAssignLimitCase& c = GetParam();
    MakeFile("top/mid/low/file.txt");
    std::unique_ptr<TCustomShellExplorerTree> source;
    if (c.FromList) {
        auto list = MakeLimitedList(PathOf("top"));
        ASSERT_TRUE(list->BrowseToPath(QString::fromStdString(PathOf("top/mid"))));
        ASSERT_EQ(list->BrowseLimitRoot()->PathBytes(), PathOf("top"));
        source = std::move(list);
    } else {
        source = MakeTree(PathOf("top/mid"));
    }
    auto copy = std::make_unique<TTestListview>();
    WithoutThreads(*copy);
    if (c.ThroughCopy)
        static_cast<TTestListview*>(source.get())->AssignTo(*copy);
    else
        copy->Assign(*source);
    // The root folder, for a copy of a folder tree shows it as a row of its own.
    const auto shown = [&] { return copy->RootNamespace() ? copy->RootNamespace()->PathBytes() : std::string(); };
    EXPECT_EQ(shown(), PathOf("top/mid"));
    ASSERT_NE(copy->BrowseLimitRoot(), nullptr);
    EXPECT_EQ(copy->BrowseLimitRoot()->PathBytes(), PathOf(c.Limit));

    // The copy's limit is its own: it holds when the source goes, and Backspace stops there.
    source.reset();
    TVETMiscOptions misc = copy->VETMiscOptions();
    misc.Include(toListviewLimitBrowseToRoot);
    copy->SetVETMiscOptions(misc);
    copy->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(copy.get(), Qt::Key_Backspace);
    EXPECT_EQ(shown(), PathOf(c.Limit));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplorerListviewAssign,
    ::testing::Values(TAssignLimitCase{"AListCopiedIntoAList", true, false, "top"},
                      TAssignLimitCase{"AListCopyingItselfIntoAList", true, true, "top"},
                      TAssignLimitCase{"AFolderTreeCopiedIntoAList", false, false, "top/mid"}),
    [](const ::testing::TestParamInfo<TAssignLimitCase>& info) { return std::string(info.param.Name); });

// Pasting into the selection: without `all` only a single selected item takes the paste.
struct TPasteIntoCase {
    const char* Name;
    std::vector<std::string> Selected;
    bool All;
    std::vector<std::string> Receivers; // folders (of the shown folder, "." itself) that get the file
};

class ExplorerPasteIntoSelection : public ExplorerListview, public ::testing::WithParamInterface<TPasteIntoCase> {};

TEST_P(ExplorerPasteIntoSelection, PastesWhereTheFlagAndTheSelectionSay)
{
    const TPasteIntoCase& c = GetParam();
    MakeFile("src/copied.txt", "c");
    MakeDir("shown/a");
    MakeDir("shown/b");
    auto source = MakeList(PathOf("src"));
    SelectRows(*source, {"copied.txt"});
    source->CopySelectionToClipboard();
    auto list = MakeList(PathOf("shown"));
    list->DeselectAll();
    for (const std::string& name : c.Selected)
        list->SetNodeSelected(RowNamed(*list, name), true);
    list->PasteIntoSelection(c.All);
    for (const char* folder : {".", "a", "b"}) {
        const bool wanted = std::find(c.Receivers.begin(), c.Receivers.end(), folder) != c.Receivers.end();
        EXPECT_EQ(Exists(PathOf(std::string("shown/") + folder + "/copied.txt")), wanted) << folder;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplorerPasteIntoSelection,
    ::testing::Values(TPasteIntoCase{"NothingSelectedPastesNothing", {}, false, {}},
                      TPasteIntoCase{"NothingSelectedWithAllPastesIntoTheShownFolder", {}, true, {"."}},
                      TPasteIntoCase{"OneSelectedTakesIt", {"a"}, false, {"a"}},
                      TPasteIntoCase{"TwoSelectedWithoutAllPasteNothing", {"a", "b"}, false, {}},
                      TPasteIntoCase{"TwoSelectedWithAllTakeItBoth", {"a", "b"}, true, {"a", "b"}}),
    [](const ::testing::TestParamInfo<TPasteIntoCase>& info) { return std::string(info.param.Name); });

TEST_F(ExplorerListview, EnterOnAFolderBrowsesIntoItAndTheKeyGoesOnToTheApplication)
{
    MakeFile("sub/inner.txt");
    auto list = MakeList(Dir());
    std::vector<WORD> seen;
    list->OnKeyAction = [&](TBaseLazyTree*, WORD& key, TShiftState&, bool&) { seen.push_back(key); };
    SelectRows(*list, {"sub"});
    list->setFocus();
    QTest::keyClick(list.get(), Qt::Key_Return);
    EXPECT_EQ(ShownFolder(*list), PathOf("sub"));
    EXPECT_NE(std::find(seen.begin(), seen.end(), WORD(VK_RETURN)), seen.end())
        << "the application's key handler still sees Enter";
}

TEST_F(ExplorerListview, ShellColumnsFollowEveryFolderTheListShows)
{
    MakeFile("page.php", std::string(2048, 'x'));
    auto list = MakeList(Dir());
    ASSERT_EQ(list->ColumnDetails(), TColumnDetailType::cdShellColumns);
    const std::vector<QString> folderCaptions = Captions(*list);
    ASSERT_GE(folderCaptions.size(), 2u);
    EXPECT_EQ(folderCaptions[1], "Size");

    list->SetRootFolder(TRootFolder::rfBitBucket);
    const std::vector<QString> trashCaptions = Captions(*list);
    ASSERT_GE(trashCaptions.size(), 2u);
    EXPECT_NE(trashCaptions, folderCaptions) << "the Trash has columns of its own";
    EXPECT_EQ(list->ShellColumnCount(), static_cast<int>(trashCaptions.size()));

    list->SetRootFolder(TRootFolder::rfDrives);
    std::vector<QString> computerCaptions = Captions(*list);
    EXPECT_NE(computerCaptions, trashCaptions) << "Computer has columns of its own";

    list->SetRootFolderCustomPath(QString::fromStdString(Dir()));
    EXPECT_EQ(Captions(*list), folderCaptions);
    EXPECT_EQ(list->GetCellText(RowNamed(*list, "page.php"), 1), "2 KB") << "the Size column shows sizes again";
}
