// What each column of an explorer shows: the kind a column carries (its caption, width and
// alignment follow it), application columns beside the built ones, and how a column build
// ends when the application's handler fails, and which columns a form stream keeps.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"
#include "ShellBrowsing/explorer/MenuTestSupport.h"

#include "ShellBrowsing/Source/explorer/VETColumn.h"

#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

#include "Platform/files/PropertyStream.h"
#include "Platform/files/Streams.h"

#include <map>
#include <stdexcept>

namespace {

class ExplorerColumnKinds : public TExplorerTest {
protected:
    // Returns null when the column at that index is not an explorer column.
    static TVETColumn* VETColumn(TCustomShellExplorerTree& tree, int index)
    {
        return dynamic_cast<TVETColumn*>(tree.Header().Columns()[index]);
    }
};

// A column kind together with the caption and width the column takes on when it is switched to
// that kind.
struct TKindCase {
    TColumnDetails Kind;
    const char* Caption;
    int Width;
};

class ExplorerColumnKindLooks : public ExplorerColumnKinds, public ::testing::WithParamInterface<TKindCase> {};

} // namespace

TEST_P(ExplorerColumnKindLooks, CaptionWidthAndAlignmentFollowTheKind)
{
    const TKindCase& c = GetParam();
    TTestListview list;
    WithoutThreads(list);
    // User mode, so that columns can be added by hand. A new column starts as a file-name column
    // with width 200, which is not the 180 it gets when switched to that kind.
    list.SetColumnDetails(TColumnDetailType::cdUser);
    TVETColumn* column = dynamic_cast<TVETColumn*>(list.Header().Columns().AddColumn());
    ASSERT_NE(column, nullptr) << "explorer columns know their kind";
    EXPECT_EQ(column->ColumnDetails(), TColumnDetails::cdFileName);
    EXPECT_EQ(column->Text(), "Name");
    EXPECT_EQ(column->Width(), 200);
    // Start from another kind, so that every kind is a change.
    column->SetColumnDetails(c.Kind == TColumnDetails::cdCustom ? TColumnDetails::cdPath : TColumnDetails::cdCustom);
    // Alignment is reset first, so the value checked afterwards comes only from the kind change.
    column->SetAlignment(taLeftJustify);
    column->SetColumnDetails(c.Kind);
    EXPECT_EQ(column->ColumnDetails(), c.Kind);
    EXPECT_EQ(column->Text(), c.Caption);
    EXPECT_EQ(column->Width(), c.Width);
    EXPECT_EQ(column->Alignment(), c.Kind == TColumnDetails::cdSize ? taRightJustify : taLeftJustify)
        << "the list right-aligns sizes";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExplorerColumnKindLooks,
                         ::testing::Values(TKindCase{TColumnDetails::cdFileName, "Name", 180},
                                           TKindCase{TColumnDetails::cdSize, "Size", 96},
                                           TKindCase{TColumnDetails::cdType, "Type", 120},
                                           TKindCase{TColumnDetails::cdModified, "Modified", 120},
                                           TKindCase{TColumnDetails::cdAccessed, "Accessed", 180},
                                           TKindCase{TColumnDetails::cdCreated, "Created", 120},
                                           TKindCase{TColumnDetails::cdAttributes, "Attributes", 60},
                                           TKindCase{TColumnDetails::cdPath, "Path", 150},
                                           TKindCase{TColumnDetails::cdDOSName, "DOS Name", 80},
                                           TKindCase{TColumnDetails::cdCustom, "Custom", 80}));

TEST_F(ExplorerColumnKinds, ShellColumnsTakeNoOtherKindAndAreLeftOutOfStoredHeaders)
{
    MakeFile("a.txt");
    auto list = MakeList(Dir());
    ASSERT_EQ(list->ColumnDetails(), TColumnDetailType::cdShellColumns);
    TVETColumn* size = VETColumn(*list, 1);
    ASSERT_NE(size, nullptr);
    const QString caption = size->Text();
    // In shell-column mode any kind that is set becomes cdCustom, and the caption the shell gave
    // the column stays.
    size->SetColumnDetails(TColumnDetails::cdModified);
    EXPECT_EQ(size->ColumnDetails(), TColumnDetails::cdCustom);
    EXPECT_EQ(size->Text(), caption) << "the shell's caption stays";
    EXPECT_FALSE(list->Header().ShouldStreamColumns());
    list->SetColumnDetails(TColumnDetailType::cdVETColumns);
    EXPECT_TRUE(list->Header().ShouldStreamColumns());
}

TEST_F(ExplorerColumnKinds, AnApplicationColumnBesideTheStandardOnesShowsAndSortsAsTheApplicationSays)
{
    MakeFile("a.txt", "333");
    MakeFile("b.txt", "1");
    MakeFile("c.txt", "22");
    TTestListview list;
    WithoutThreads(list);
    // The rebuild handler adds one column after the nine built ones, so Rank sits at index 9.
    list.OnHeaderRebuild = [](TCustomShellExplorerTree*, TLTHeader* header) {
        auto* rank = dynamic_cast<TVETColumn*>(header->Columns().AddColumn());
        ASSERT_NE(rank, nullptr);
        rank->SetColumnDetails(TColumnDetails::cdCustom);
        rank->SetText(QStringLiteral("Rank"));
    };
    const std::map<std::string, int> rank{{"c.txt", 0}, {"a.txt", 1}, {"b.txt", 2}};
    int asked = 0;
    // The comparison is the difference of the ranks, so c (0) sorts before a (1), and a before b
    // (2).
    list.OnCustomColumnCompare = [&](TCustomShellExplorerTree* sender, TColumnIndex column, PLazyNode node1,
                                     PLazyNode node2, int& result) {
        ++asked;
        EXPECT_EQ(column, 9);
        result = rank.at(sender->NodeNamespace(node1)->DisplayNameInFolder().toStdString()) -
                 rank.at(sender->NodeNamespace(node2)->DisplayNameInFolder().toStdString());
    };
    // The handler fills only column 9 and leaves the text alone when no namespace is given.
    list.OnGetVETText = [&](TCustomShellExplorerTree*, TColumnIndex column, PLazyNode, TNamespace* ns, QString& text) {
        if (column == 9 && ns)
            text = QString::number(rank.at(ns->DisplayNameInFolder().toStdString()));
    };
    list.SetColumnDetails(TColumnDetailType::cdVETColumns);
    list.SetActive(true);
    list.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    ASSERT_EQ(list.Header().Columns().Count(), 10);
    EXPECT_EQ(list.GetCellText(RowNamed(list, "a.txt"), 9), "1") << "not the file name";
    list.SortByColumn(9);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"c.txt", "a.txt", "b.txt"}));
    list.SortByColumn(1);
    // The file contents are 3, 1 and 2 bytes long, so a sort by size gives b, c, a.
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"b.txt", "c.txt", "a.txt"})) << "the Size column sorts by size";
}

TEST_F(ExplorerColumnKinds, AFirstShellColumnBuildSortsByNoColumnAndLaterBuildsByTheName)
{
    MakeFile("b.txt");
    MakeFile("a.txt");
    MakeDir("sub");
    TTestListview list;
    WithoutThreads(list);
    ASSERT_EQ(list.Header().Columns().Count(), 0);
    list.SetRootFolderCustomPath(QString::fromStdString(Dir()));
    EXPECT_GT(list.Header().Columns().Count(), 0);
    // No columns existed when the first build ran, so no sort column is set; the rows come folder
    // first, then files by name.
    EXPECT_EQ(list.Header().SortColumn(), NoColumn) << "the header had no columns to sort by";
    list.SetActive(true);
    EXPECT_EQ(RowNames(list), (std::vector<std::string>{"sub", "a.txt", "b.txt"}));
    // After a sort by column 2, browsing to another folder rebuilds the columns and goes back to
    // column 0, ascending.
    list.SortByColumn(2);
    list.BrowseToPath(QString::fromStdString(PathOf("sub")));
    EXPECT_EQ(list.Header().SortColumn(), 0);
    EXPECT_EQ(list.Header().SortDirection(), TSortDirection::sdAscending);
}

TEST_F(ExplorerColumnKinds, AFailingHeaderHandlerLeavesNoUpdateOpen)
{
    MakeFile("a.txt");
    auto list = MakeList(Dir());
    list->OnHeaderRebuild = [](TCustomShellExplorerTree*, TLTHeader*) { throw std::runtime_error("handler"); };
    // The handler's exception leaves RebuildColumns, but the tree's update depth and the columns'
    // update are both closed first.
    EXPECT_THROW(list->RebuildColumns(), std::runtime_error);
    EXPECT_EQ(list->UpdateDepth(), 0);
    EXPECT_FALSE(list->Header().Columns().Updating());
    list->OnHeaderRebuild = nullptr;
    // With the handler removed the columns build normally, so the failure left nothing blocked.
    list->RebuildColumns();
    EXPECT_GT(list->Header().Columns().Count(), 0);
}

TEST_F(ExplorerColumnKinds, AFormStreamKeepsTheExplorersOwnColumnsButNeverTheShells)
{
    MakeFile("a.txt");
    auto shell = MakeList(Dir());
    ASSERT_EQ(shell->ColumnDetails(), TColumnDetailType::cdShellColumns);
    TMemoryStream nothing;
    TWriter shellWriter(nothing);
    shell->WriteStreamedProperties(shellWriter);
    EXPECT_EQ(nothing.Size(), 0) << "the shell's columns are the folder's, never stored";

    TTestListview own;
    WithoutThreads(own);
    own.SetColumnDetails(TColumnDetailType::cdVETColumns);
    // A width that differs from the kind's default shows that the reader takes the stored value.
    VETColumn(own, 2)->SetWidth(200);
    TMemoryStream stream;
    TWriter writer(stream);
    own.WriteStreamedProperties(writer);
    ASSERT_GT(stream.Size(), 0);

    TTestListview read;
    WithoutThreads(read);
    read.SetColumnDetails(TColumnDetailType::cdUser);
    stream.SetPosition(0);
    TReader reader(stream);
    // The stream begins with the property name, and ReadStreamedProperty then reads the value that
    // follows it.
    const std::string name = reader.ReadStr();
    EXPECT_EQ(name, "Columns");
    ASSERT_TRUE(read.ReadStreamedProperty(name, reader));
    ASSERT_EQ(read.Header().Columns().Count(), own.Header().Columns().Count());
    for (int i = 0; i < own.Header().Columns().Count(); ++i) {
        EXPECT_EQ(VETColumn(read, i)->ColumnDetails(), VETColumn(own, i)->ColumnDetails()) << i;
        EXPECT_EQ(VETColumn(read, i)->Text(), VETColumn(own, i)->Text()) << i;
        EXPECT_EQ(VETColumn(read, i)->Width(), VETColumn(own, i)->Width()) << i;
    }
    EXPECT_EQ(VETColumn(read, 2)->Width(), 200) << "the stored width, not the kind's";
}

// One header menu case: the column mode, the column menu item count, how many column entries the
// menu lists, and whether a separator and "More ..." follow them.
struct TColumnMenuCase {
    const char* Name;
    TColumnDetailType Details;
    int MenuItemCount;
    int Listed; // the column entries the menu shows, the first columns in order
    bool More;
};

class ExplorerColumnMenu : public ExplorerColumnKinds, public ::testing::WithParamInterface<TColumnMenuCase> {};

TEST_P(ExplorerColumnMenu, TheHeaderMenuListsTheColumnsAndOffersMoreOnlyForShellColumnsLeftOut)
{
    const TColumnMenuCase& c = GetParam();
    MakeFile("site/index.php", "<?php echo 1;");
    auto list = MakeList(PathOf("site"));
    list->SetColumnDetails(c.Details);
    list->SetColumnMenuItemCount(c.MenuItemCount);
    // The list is shown and events are processed so that the header widget is laid out before it
    // is clicked.
    list->show();
    QCoreApplication::processEvents();
    TLazyTreeColumns& columns = list->Header().Columns();
    ASSERT_GE(columns.Count(), c.Listed);

    // The picker records how often a popup is shown and which entries it lists.
    TPopupPicker picker("zentuVerb", QVariant());
    QWidget* header = list->Header().Widget();
    // A right click 20 pixels in and halfway down the header opens the header menu.
    const QPoint at(20, list->Header().Height() / 2);
    QTest::mousePress(header, Qt::RightButton, {}, at);
    QTest::mouseRelease(header, Qt::RightButton, {}, at);
    // Waits up to 5000 ms for the menu to appear.
    ASSERT_TRUE(WaitUntil([&] { return picker.Shown > 0; }, 5000));

    std::vector<QString> expected;
    for (int i = 0; i < c.Listed; ++i)
        expected.push_back(columns[i]->Text());
    if (c.More) {
        expected.push_back(QStringLiteral("-"));
        expected.push_back(QStringLiteral("More ..."));
    }
    EXPECT_EQ(picker.Entries, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ExplorerColumnMenu,
    ::testing::Values(TColumnMenuCase{"ExplorerColumnsAllListed", TColumnDetailType::cdVETColumns, 2, 9, false},
                      TColumnMenuCase{"ShellColumnsBeyondTheCount", TColumnDetailType::cdShellColumns, 2, 2, true}),
    [](const auto& info) { return std::string(info.param.Name); });
