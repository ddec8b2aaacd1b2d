// The explorer's option sets and colours: the rules each setter keeps, what a change switches
// (threads, image lists, rebuilds, the size column's alignment, repaints), copying between
// explorers and from options of no tree, and a tree that is still loading.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"

#include "ShellBrowsing/Source/icons/ShellSysImages.h"

#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

#include <QEvent>
#include <QTest>

namespace {

// Adds a rebuild counter on top of the shared explorer fixture.
class ExplorerOptionSetters : public TExplorerTest {
protected:
    // Counts the rebuilds of a tree.
    static int* CountRebuilds(TCustomShellExplorerTree& tree)
    {
        // Shared so that both the handler's captured copy and FCounts keep the int alive.
        auto count = std::make_shared<int>(0);
        // Assignment replaces any OnRootRebuild handler the tree had before.
        tree.OnRootRebuild = [count](TCustomShellExplorerTree*) { ++*count; };
        // Kept here as well, so the returned raw pointer stays valid even after the tree and its
        // handler are gone.
        FCounts.push_back(count);
        return count.get();
    }
    // inline lets the static member be defined inside the class with no separate definition.
    static inline std::vector<std::shared_ptr<int>> FCounts;
};

// Counts the paints of a widget.
class TPaintCounter : public QObject {
public:
    // Public so a test can reset it to 0 before the paints it wants to count.
    int Paints = 0;

protected:
    // Only counts: it returns the base result, which for QObject is false, so the watched widget
    // still gets and handles its paint event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

// Before is applied first and Set second; After and NotifierOn are what the list must show after
// the second call.
struct TMiscCase {
    const char* Name;
    TVETMiscOptions Before;
    TVETMiscOptions Set;
    TVETMiscOptions After;
    bool NotifierOn;
};

class ExplorerMiscOptions : public ExplorerOptionSetters, public ::testing::WithParamInterface<TMiscCase> {};

} // namespace

TEST_P(ExplorerMiscOptions, MappedDriveTrackingGoesWithTheChangeNotifier)
{
    const TMiscCase& c = GetParam();
    TTestListview list;
    list.SetVETMiscOptions(c.Before);
    // Two calls let a case start from a state where the notifier is already on, as
    // NotifierOffEndsTracking needs.
    list.SetVETMiscOptions(c.Set);
    EXPECT_EQ(list.VETMiscOptions(), c.After);
    EXPECT_EQ(list.ChangeNotifierOn(), c.NotifierOn);
}

// Traced: tracking alone gains toChangeNotifierThread and the notifier goes on; dropping the
// notifier from a set that had both also drops tracking, although Set still names it; the notifier
// alone stays as given; unrelated options pass through, and the notifier goes off because Set
// leaves it out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplorerMiscOptions,
    ::testing::Values(
        TMiscCase{"TrackingAloneTurnsTheNotifierOn", {}, {toTrackChangesInMappedDrives},
                  {toTrackChangesInMappedDrives, toChangeNotifierThread}, true},
        TMiscCase{"NotifierOffEndsTracking", {toTrackChangesInMappedDrives, toChangeNotifierThread},
                  {toTrackChangesInMappedDrives}, {}, false},
        TMiscCase{"NotifierAloneStaysAlone", {}, {toChangeNotifierThread}, {toChangeNotifierThread}, true},
        TMiscCase{"OtherOptionsPassUntouched", {toChangeNotifierThread}, {toVETReadOnly, toUserSort},
                  {toVETReadOnly, toUserSort}, false}),
    [](const ::testing::TestParamInfo<TMiscCase>& info) { return std::string(info.param.Name); });

TEST_F(ExplorerOptionSetters, AMultipleSelectionStaysAmongSiblingsAndTheExplorerSortsByItself)
{
    TTestTreeview tree;
    TCustomLazyTreeOptions& options = tree.TreeOptions();
    // With multiple selection toLevelSelectConstraint is swapped for toSiblingSelectConstraint;
    // the next call shows that single selection keeps it.
    options.SetSelectionOptions({toMultiSelect, toLevelSelectConstraint, toRightClickSelect});
    EXPECT_EQ(options.SelectionOptions(),
              (TLTSelectionOptions{toMultiSelect, toSiblingSelectConstraint, toRightClickSelect}));
    options.SetSelectionOptions({toLevelSelectConstraint});
    EXPECT_EQ(options.SelectionOptions(), TLTSelectionOptions{toLevelSelectConstraint}) << "single selection keeps it";
    // toAutoSort is removed from the auto options, leaving toAutoScroll.
    options.SetAutoOptions({toAutoScroll, toAutoSort});
    EXPECT_EQ(options.AutoOptions(), TLTAutoOptions{toAutoScroll});

    TTestListview list;
    // A new list starts with multiple selection, right-click select and the sibling constraint.
    EXPECT_EQ(list.TreeOptions().SelectionOptions(),
              (TLTSelectionOptions{toMultiSelect, toRightClickSelect, toSiblingSelectConstraint}));
}

TEST_F(ExplorerOptionSetters, ImageOptionsSwitchTheImageListAndRebuildOnEveryCall)
{
    MakeFile("a.txt");
    auto list = MakeList(Dir());
    const int* rebuilds = CountRebuilds(*list);
    TVETImageOptions images = list->VETImageOptions();
    images.Exclude(toImages);
    // Without toImages the list has no image list; every set call rebuilds once.
    list->SetVETImageOptions(images);
    EXPECT_EQ(list->Images(), nullptr);
    EXPECT_EQ(*rebuilds, 1);
    images.Include(toImages);
    images.Include(toLargeImages);
    list->SetVETImageOptions(images);
    EXPECT_EQ(list->Images(), LargeSysImages());
    // Setting the same set again still rebuilds, so the count goes 1, 2, 3.
    list->SetVETImageOptions(images);
    EXPECT_EQ(*rebuilds, 3) << "an unchanged set rebuilds as well";
    images.Exclude(toLargeImages);
    images.Include(toThreadedImages);
    list->SetVETImageOptions(images);
    // Without toLargeImages the small system list is used, and toThreadedImages switches threaded
    // images on.
    EXPECT_EQ(list->Images(), SmallSysImages());
    EXPECT_TRUE(list->ThreadedImagesOn());
    // The file is still listed after three rebuilds and an image-list switch.
    EXPECT_EQ(RowNames(*list), (std::vector<std::string>{"a.txt"}));
}

TEST_F(ExplorerOptionSetters, RightAligningSizesRealignsTheSizeColumnAndRebuilds)
{
    MakeFile("a.txt");
    for (TColumnDetailType kind : {TColumnDetailType::cdShellColumns, TColumnDetailType::cdVETColumns}) {
        auto list = MakeList(Dir());
        list->SetColumnDetails(kind);
        // Both column kinds start right-aligned; column 1 is the one this option aligns.
        ASSERT_TRUE(list->Has(toRightAlignSizeColumn));
        ASSERT_EQ(list->Header().Columns()[1]->Alignment(), taRightJustify);
        const int* rebuilds = CountRebuilds(*list);
        TVETShellOptions shell = list->VETShellOptions();
        shell.Exclude(toRightAlignSizeColumn);
        // Clearing the option left-justifies the column and rebuilds once.
        list->SetVETShellOptions(shell);
        EXPECT_EQ(list->Header().Columns()[1]->Alignment(), taLeftJustify) << static_cast<int>(kind);
        EXPECT_EQ(*rebuilds, 1);
        shell.Include(toRightAlignSizeColumn);
        list->SetVETShellOptions(shell);
        EXPECT_EQ(list->Header().Columns()[1]->Alignment(), taRightJustify);
        shell.Include(toShellHints);
        list->SetVETShellOptions(shell);
        // The count stays at 2 because re-aligning rebuilt once and toShellHints adds nothing.
        EXPECT_EQ(*rebuilds, 2) << "other shell options rebuild nothing";
    }
}

TEST_F(ExplorerOptionSetters, ALoadingTreeOnlyStoresItsFolderOptions)
{
    MakeDir("sub");
    auto tree = std::make_unique<TTestTreeview>();
    WithoutThreads(*tree);
    tree->SetActive(true);
    tree->SetRootFolderCustomPath(QString::fromStdString(Dir()));
    const int* rebuilds = CountRebuilds(*tree);
    // While loading, the setter stores the set without acting on it: no rebuild and no threaded
    // expand mark.
    tree->BeginLoading();
    tree->SetVETFolderOptions({toFoldersExpandable, toHideRootFolder, toThreadedExpandMark});
    EXPECT_TRUE(tree->Has(toHideRootFolder));
    EXPECT_EQ(*rebuilds, 0);
    EXPECT_FALSE(tree->ThreadedExpandMarkOn()) << "nothing is switched while loading";
    // Loaded applies the stored set: the threaded mark starts, one rebuild runs and the root
    // folder's row is hidden.
    tree->Loaded();
    EXPECT_TRUE(tree->ThreadedExpandMarkOn()) << "the end of loading applies the options";
    EXPECT_EQ(*rebuilds, 1);
    EXPECT_EQ(RowNames(*tree), (std::vector<std::string>{"sub"})) << "the root folder is hidden now";
    // After loading a change acts at once, turning the threaded mark off and rebuilding again.
    tree->SetVETFolderOptions({toFoldersExpandable});
    EXPECT_FALSE(tree->ThreadedExpandMarkOn());
    EXPECT_EQ(*rebuilds, 2);
}

TEST_F(ExplorerOptionSetters, ALoadingTreeFollowsChangesOnlyOnceLoaded)
{
    auto list = MakeList(Dir());
    ASSERT_FALSE(list->ChangeNotifierOn());
    list->BeginLoading();
    TVETMiscOptions misc = list->VETMiscOptions();
    misc.Include(toChangeNotifierThread);
    list->SetVETMiscOptions(misc);
    // Both the option set and the direct setter are held back until Loaded.
    list->SetChangeNotifierThread(true);
    EXPECT_FALSE(list->ChangeNotifierOn()) << "nothing is switched while loading";
    list->Loaded();
    EXPECT_TRUE(list->ChangeNotifierOn()) << "the end of loading applies the option";
}

TEST_F(ExplorerOptionSetters, ColoursRepaintTheTreeAndCopyBetweenExplorers)
{
    MakeFile("a.txt");
    auto list = MakeList(Dir());
    list->show();
    // Waits until the window is shown, so paint events can reach the viewport.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    TPaintCounter counter;
    list->viewport()->installEventFilter(&counter);
    // Delivers the paints caused by showing first, then resets, so only paints caused by the
    // colour are counted.
    QCoreApplication::processEvents();
    counter.Paints = 0;
    list->VETColors().SetFileTextColor(0x0000FF);
    EXPECT_TRUE(WaitUntil([&] { return counter.Paints > 0; }, 2000)) << "a new colour shows at once";
    counter.Paints = 0;
    list->VETColors().SetFileTextColor(0x0000FF);
    // Delivers any posted paint before the count is read, so a zero means none was queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints, 0) << "the same colour paints nothing";

    list->VETColors().SetFolderTextColor(0x00FF00);
    TTestListview other;
    // SetVETColors copies every colour; CompressedTextColor was not changed by the test, so the
    // value checked is the one both lists hold.
    other.SetVETColors(list->VETColors());
    EXPECT_EQ(other.VETColors().FileTextColor(), 0x0000FF);
    EXPECT_EQ(other.VETColors().FolderTextColor(), 0x00FF00);
    EXPECT_EQ(other.VETColors().CompressedTextColor(), 0xFF0000);
}

TEST_F(ExplorerOptionSetters, OptionsCopyBetweenExplorersWithTheirRules)
{
    TTestListview source;
    WithoutThreads(source);
    source.SetVETFolderOptions({toHideRootFolder, toForceHideRecycleBin});
    source.SetVETMiscOptions({toTrackChangesInMappedDrives, toVETReadOnly});
    source.SetVETSyncOptions({toSelectTarget});
    TTestTreeview target;
    WithoutThreads(target);
    // Assign copies through the setters, so the misc rule runs and tracking brings the notifier
    // thread along.
    target.TreeOptions().Assign(source.TreeOptions());
    EXPECT_EQ(target.VETFolderOptions(), source.VETFolderOptions());
    EXPECT_EQ(target.VETShellOptions(), source.VETShellOptions());
    EXPECT_EQ(target.VETMiscOptions(),
              (TVETMiscOptions{toTrackChangesInMappedDrives, toChangeNotifierThread, toVETReadOnly}));
    EXPECT_TRUE(target.ChangeNotifierOn()) << "copied through the setters";
    EXPECT_EQ(target.VETImageOptions(), source.VETImageOptions());
    EXPECT_EQ(target.VETSyncOptions(), TVETSyncOptions{toSelectTarget});
    EXPECT_EQ(target.TreeOptions().SelectionOptions(), source.TreeOptions().SelectionOptions());
}

TEST_F(ExplorerOptionSetters, OptionsOfNoTreeHoldTheirSetsAndATreeActsOnThemWhenTheyAreAssigned)
{
    // Options with no tree: setters only store their sets.
    TShellExplorerTreeOptions loose(nullptr);
    // A fresh set of folder options holds only toFoldersExpandable.
    EXPECT_EQ(loose.VETFolderOptions(), TVETFolderOptions{toFoldersExpandable});
    loose.SetVETFolderOptions({toFoldersExpandable, toHideRootFolder});
    // Without a tree the rules that act on a tree do not run: the set stays as given.
    loose.SetVETMiscOptions({toTrackChangesInMappedDrives});
    loose.SetVETImageOptions({toMarkCutAndCopy});
    loose.SetVETSyncOptions({toExpandTarget});
    EXPECT_EQ(loose.VETFolderOptions(), (TVETFolderOptions{toFoldersExpandable, toHideRootFolder}));
    EXPECT_EQ(loose.VETMiscOptions(), TVETMiscOptions{toTrackChangesInMappedDrives});
    EXPECT_EQ(loose.VETImageOptions(), TVETImageOptions{toMarkCutAndCopy});
    EXPECT_EQ(loose.VETSyncOptions(), TVETSyncOptions{toExpandTarget});

    MakeFile("a.txt");
    auto list = MakeList(Dir());
    ASSERT_NE(list->Images(), nullptr);
    // Assigning makes the list act on each set: with no toImages it drops its image list, and
    // tracking turns the notifier on.
    list->TreeOptions().Assign(loose);
    EXPECT_EQ(list->Images(), nullptr) << "the tree dropped its images with toImages";
    EXPECT_TRUE(list->ChangeNotifierOn()) << "tracking brought the notifier along";
    EXPECT_EQ(list->VETMiscOptions(), (TVETMiscOptions{toTrackChangesInMappedDrives, toChangeNotifierThread}));
    EXPECT_EQ(list->VETSyncOptions(), TVETSyncOptions{toExpandTarget});
    EXPECT_EQ(RowNames(*list), (std::vector<std::string>{"a.txt"}));
}
