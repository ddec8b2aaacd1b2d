// Listing a folder on the enumeration thread: the rows arrive complete and in the order the
// synchronous listing gives, a listing left behind never adds rows to the next folder, a folder
// removed meanwhile ends the listing cleanly, and a list destroyed meanwhile leaves nothing behind.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/threads/BackgroundEnumThread.h"

#include "TreeView/Source/header/LTHeader.h"

#include <QProgressBar>
#include <algorithm>
#include <filesystem>
#include <random>
#include <thread>
#include <atomic>
#include <chrono>

namespace {

using THold = TShellBackGndEnumThread::THoldPoint;

// More than the first few batches, so that later batches are merged into the rows shown.
constexpr int ManyFiles = 1500;

// Fixture for views that list folders on a background thread; hold points let a test freeze that
// thread at set moments of a listing.
class BackgroundEnum : public TExplorerTest {
protected:
    void TearDown() override
    {
        // The release comes first so a thread still frozen by the test can run on, then the hold
        // point is cleared so the next test starts without one.
        TShellBackGndEnumThread::ReleaseHoldForTesting();
        TShellBackGndEnumThread::HoldForTesting(THold::None);
        TExplorerTest::TearDown();
    }

    // Files and folders whose names sort differently by bytes, case and number value, made in
    // a shuffled order.
    std::string MakeMixedFolder(const std::string& name, int files)
    {
        // Names cycle through three prefixes by i mod 3 and two extensions by parity: i=0 gives
        // File0.txt, i=1 file1.php, i=2 a_2.txt. Byte order, case-blind order and number order
        // therefore all differ.
        std::vector<std::string> names;
        for (int i = 0; i < files; ++i)
            names.push_back((i % 3 == 0 ? "File" : i % 3 == 1 ? "file" : "a_") + std::to_string(i) +
                            (i % 2 ? ".php" : ".txt"));
        // Twelve folders, dir0 to dir77 in steps of 7, marked by a trailing slash; the tests count
        // rows as files + 12 because of them.
        for (int i = 0; i < 12; ++i)
            names.push_back("dir" + std::to_string(i * 7) + "/");
        // A fixed seed keeps the creation order the same on every run while still matching no sort
        // order.
        std::shuffle(names.begin(), names.end(), std::mt19937(7));
        MakeDir(name);
        for (const std::string& entry : names) {
            if (entry.back() == '/')
                MakeDir(name + "/" + entry.substr(0, entry.size() - 1));
            else
                MakeFile(name + "/" + entry, std::string(static_cast<std::size_t>(entry.size() % 5), 'x'));
        }
        return PathOf(name);
    }

    // Builds a list sorted as given; with threaded false it lists synchronously and serves as the
    // reference order.
    std::unique_ptr<TTestListview> MakeThreadedList(TColumnIndex sortColumn = 0,
                                                    TSortDirection direction = TSortDirection::sdAscending,
                                                    bool threaded = true)
    {
        auto list = std::make_unique<TTestListview>();
        WithoutThreads(*list);
        list->SetThreadedEnum(threaded);
        list->resize(700, 400);
        list->Header().SetSortColumn(sortColumn);
        list->Header().SetSortDirection(direction);
        list->SetActive(true);
        return list;
    }

    // Spins without taking posted messages until the thread holds after its first batch, so
    // that the batch waits undelivered.
    static bool WaitForHeldThread(TCustomShellExplorerTree& list)
    {
        // Gives up after 10 seconds of 2 ms sleeps and returns false, so the caller's assertion
        // fails instead of the test hanging.
        QElapsedTimer clock;
        clock.start();
        // EnumThread can be null before the listing starts, so it is checked before Suspended is
        // asked.
        while (!(list.EnumThread() && list.EnumThread()->Suspended())) {
            if (clock.elapsed() > 10000)
                return false;
            QThread::msleep(2);
        }
        return true;
    }
};

// Makes row the sole selection and the focused row, the state OnlyRowPickedIs later checks.
void SelectOnlyRow(TCustomShellExplorerTree& list, PLazyNode row)
{
    list.DeselectAll();
    list.SetNodeSelected(row, true);
    list.AssignFocusedNode(row);
}

// Holds when exactly one row is selected, it is named `name`, and it has the focus.
::testing::AssertionResult OnlyRowPickedIs(TCustomShellExplorerTree& list, const std::string& name)
{
    const std::vector<PLazyNode> selected = list.CollectSelectedNodes(false);
    if (selected.size() != 1)
        return ::testing::AssertionFailure() << selected.size() << " rows selected";
    const std::string shown = list.NodeNamespace(selected.front())->DisplayNameInFolder().toStdString();
    if (shown != name)
        return ::testing::AssertionFailure() << "selected " << shown;
    if (list.FocusNode() != selected.front())
        return ::testing::AssertionFailure() << "the focus is elsewhere";
    return ::testing::AssertionSuccess();
}

// One sort scenario: Name labels the test instance, Files is how many files the mixed folder gets,
// and Column with Direction set the list's sort.
struct TOrderCase {
    const char* Name;
    int Files;
    TColumnIndex Column;
    TSortDirection Direction;
};

class BackgroundEnumOrder : public BackgroundEnum, public ::testing::WithParamInterface<TOrderCase> {};

TEST_P(BackgroundEnumOrder, RowsArriveCompleteInTheSynchronousOrder)
{
    const TOrderCase& c = GetParam();
    const std::string folder = MakeMixedFolder("big", c.Files);

    // A synchronous list of the same folder and sort gives the expected row order.
    auto expected = MakeThreadedList(c.Column, c.Direction, false);
    expected->SetRootFolderCustomPath(QString::fromStdString(folder));
    auto list = MakeThreadedList(c.Column, c.Direction);
    int finished = 0;
    list->OnEnumFinished = [&](TCustomShellExplorerTree*) { ++finished; };
    list->SetRootFolderCustomPath(QString::fromStdString(folder));
    // Enumerating is true right after the root changes, which shows the listing went to the thread
    // instead of finishing inside the call.
    EXPECT_TRUE(list->Enumerating());
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));

    // OnEnumFinished fires once per listing, not once per batch.
    EXPECT_EQ(finished, 1);
    // Every file plus the twelve folders; for the empty-folder case that is 12.
    EXPECT_EQ(list->RootNodeCount(), static_cast<std::uint32_t>(c.Files + 12));
    EXPECT_EQ(RowNames(*list), RowNames(*expected));
    // The busy cursor used during the listing must be gone once it ends.
    EXPECT_NE(list->cursor().shape(), Qt::BusyCursor);
    // The rows' items belong to the list's folder, not to the thread that made them.
    if (list->RootNodeCount() > 0) {
        TNamespace* first = list->NodeNamespace(list->HiddenRoot()->ChildHead);
        // The first row's parent must be the very namespace object of the list's root, compared by
        // pointer.
        EXPECT_EQ(first->Parent(), list->NodeNamespace(list->HiddenRoot()));
        // The file type text is compared with the synchronous list's first row, which the order
        // check above has made the same item.
        EXPECT_EQ(first->FileTypeText(), expected->NodeNamespace(expected->HiddenRoot()->ChildHead)->FileTypeText());
    }
}

// The cases cover many batches in both name directions, a size sort, fewer files than one batch
// and an empty folder; the lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Sorts, BackgroundEnumOrder,
    ::testing::Values(TOrderCase{"NameAscending", ManyFiles, 0, TSortDirection::sdAscending},
                      TOrderCase{"NameDescending", ManyFiles, 0, TSortDirection::sdDescending},
                      TOrderCase{"SizeSortedAtTheEnd", ManyFiles, 1, TSortDirection::sdAscending},
                      TOrderCase{"FewerThanOneBatch", 5, 0, TSortDirection::sdAscending},
                      TOrderCase{"EmptyFolder", 0, 0, TSortDirection::sdAscending}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BackgroundEnum, RefusedItemsStayOutAndTheOthersArrive)
{
    const std::string folder = MakeMixedFolder("big", ManyFiles);
    auto list = MakeThreadedList();
    // The handler refuses every .php name; since odd i gives .php, half of the files are refused.
    list->OnEnumFolder = [](TCustomShellExplorerTree*, TNamespace* ns, bool& allow) {
        allow = !ns->DisplayNameInFolder().endsWith(QStringLiteral(".php"));
    };
    list->SetRootFolderCustomPath(QString::fromStdString(folder));
    // why: every item passes the handler on the GUI thread; a loaded machine under the sanitizers
    // needs more than the usual wait.
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }, 60000));
    const std::vector<std::string> rows = RowNames(*list);
    // 1500 / 2 = 750 .txt files plus 12 folders gives 762 rows.
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(ManyFiles / 2 + 12));
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const std::string& n) { return n.ends_with(".php"); }));
    // The first twelve rows must all be folders, which the ascending name sort places ahead of
    // files.
    EXPECT_TRUE(std::all_of(rows.begin(), rows.begin() + 12, [](const std::string& n) { return n.starts_with("dir"); }))
        << "folders first";
}

TEST_F(BackgroundEnum, BrowsingElsewhereDropsTheOldListing)
{
    const std::string big = MakeMixedFolder("big", ManyFiles);
    MakeFile("small/one.txt");
    MakeFile("small/two.php");
    MakeDir("small/sub");
    // The thread is to stop right after posting its first batch of the big folder.
    TShellBackGndEnumThread::HoldForTesting(THold::AfterFirstBatch);
    auto list = MakeThreadedList();
    list->SetRootFolderCustomPath(QString::fromStdString(big));
    // The first batch of the big folder is posted and not yet delivered when the list moves on.
    ASSERT_TRUE(WaitForHeldThread(*list));
    list->SetRootFolderCustomPath(QString::fromStdString(PathOf("small")));
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    // A 100 ms wait that always times out lets any stale batch of the big folder be delivered, so
    // the row check below would catch it.
    WaitUntil([] { return false; }, 100);
    // The folder first, then the files by name.
    EXPECT_EQ(RowNames(*list), (std::vector<std::string>{"sub", "one.txt", "two.php"}));
    EXPECT_EQ(ShownFolder(*list), PathOf("small"));
}

TEST_F(BackgroundEnum, RowsPickedWhileListedStayPickedAsMoreRowsArrive)
{
    const std::string big = MakeMixedFolder("big", ManyFiles);
    TShellBackGndEnumThread::HoldForTesting(THold::AfterFirstBatch);
    auto list = MakeThreadedList();
    list->SetRootFolderCustomPath(QString::fromStdString(big));
    ASSERT_TRUE(WaitForHeldThread(*list));
    ASSERT_TRUE(WaitUntil([&] { return list->RootNodeCount() > 0; }));
    // The last row of the first batch is picked, so the batches merged later land around it.
    PLazyNode picked = list->HiddenRoot()->ChildTail;
    const std::string name = list->NodeNamespace(picked)->DisplayNameInFolder().toStdString();
    SelectOnlyRow(*list, picked);
    // Unsuspending the thread lets it post the remaining batches, which are merged into the rows
    // while the selection stands.
    list->EnumThread()->SetSuspended(false);
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    EXPECT_TRUE(OnlyRowPickedIs(*list, name));
}

TEST_F(BackgroundEnum, TheDesktopListedWithoutTheTrashKeepsItsOwnOrder)
{
    // Opens the desktop with the trash forced hidden, threaded or not, and waits for its listing
    // to end.
    const auto open = [&](bool threaded) {
        auto list = MakeThreadedList(0, TSortDirection::sdAscending, threaded);
        TVETFolderOptions folders = list->VETFolderOptions();
        folders.Include(toForceHideRecycleBin);
        list->SetVETFolderOptions(folders);
        list->SetRootFolder(TRootFolder::rfDesktop);
        EXPECT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
        return list;
    };
    auto expected = open(false);
    auto list = open(true);
    EXPECT_EQ(RowNames(*list), RowNames(*expected));
    EXPECT_EQ(list->RootNodeCount(), 2u) << "home and computer, no trash";
    for (PLazyNode node = list->HiddenRoot()->ChildHead; node; node = node->NextLink)
        EXPECT_FALSE(list->NodeNamespace(node)->IsRecycleBin());
}

TEST_F(BackgroundEnum, BrowsingToAFileSelectsItOnceItsFolderIsListed)
{
    const std::string big = MakeMixedFolder("big", ManyFiles);
    auto list = MakeThreadedList();
    // The test's base folder is listed first, so BrowseTo must leave it and list big before it can
    // select the file.
    list->SetRootFolderCustomPath(QString::fromStdString(PathOf("")));
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    // file1498.txt is i=1498: 1498 mod 3 is 1 for the lowercase prefix, and 1498 is even for .txt.
    TPIDLHolder file(PathToPIDL(big + "/file1498.txt"));
    ASSERT_TRUE(list->BrowseTo(file.Get()));
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    EXPECT_TRUE(OnlyRowPickedIs(*list, "file1498.txt"));
}

TEST_F(BackgroundEnum, ARefreshKeepsTheSelectionOnceTheRowsAreBack)
{
    const std::string big = MakeMixedFolder("big", ManyFiles);
    auto list = MakeThreadedList();
    list->SetRootFolderCustomPath(QString::fromStdString(big));
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    // a_1001.php is i=1001: 1001 mod 3 is 2 for the a_ prefix, and 1001 is odd for .php.
    PLazyNode picked = RowNamed(*list, "a_1001.php");
    ASSERT_NE(picked, nullptr);
    SelectOnlyRow(*list, picked);
    // RefreshKeepingState lists again on the thread, so the selection can only come back once the
    // rows do.
    ASSERT_TRUE(list->RefreshKeepingState(false));
    EXPECT_TRUE(list->Enumerating());
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    EXPECT_TRUE(OnlyRowPickedIs(*list, "a_1001.php"));
}

TEST_F(BackgroundEnum, FolderRemovedWhileListedEndsTheListingCleanly)
{
    const std::string big = MakeMixedFolder("big", ManyFiles);
    TShellBackGndEnumThread::HoldForTesting(THold::AfterFirstBatch);
    auto list = MakeThreadedList();
    int invalid = 0;
    int finished = 0;
    list->OnInvalidRootNamespace = [&](TCustomShellExplorerTree*) { ++invalid; };
    list->OnEnumFinished = [&](TCustomShellExplorerTree*) { ++finished; };
    list->SetRootFolderCustomPath(QString::fromStdString(big));
    ASSERT_TRUE(WaitForHeldThread(*list));
    // The folder disappears while the thread is held, so the rest of the listing meets a missing
    // folder.
    std::filesystem::remove_all(big);
    list->EnumThread()->SetSuspended(false);
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    // Each callback fires once: the listing still ends, and the root is reported invalid.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(invalid, 1);
    EXPECT_NE(list->cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(list->RootNodeCount(), 0u) << "rows of a folder that is gone";
    // Showing and repainting makes the view draw with an invalid root and no rows.
    list->show();
    list->viewport()->repaint();
}

TEST_F(BackgroundEnum, ChangesWhileListedAreAppliedWhenTheListingEnds)
{
    const std::string big = MakeMixedFolder("big", ManyFiles);
    TShellBackGndEnumThread::HoldForTesting(THold::AfterFirstBatch);
    auto list = MakeThreadedList();
    list->SetRootFolderCustomPath(QString::fromStdString(big));
    ASSERT_TRUE(WaitForHeldThread(*list));
    ASSERT_TRUE(WaitUntil([&] { return list->RootNodeCount() > 0; }));
    // The first row shown is removed from disk and a new file is made while the listing is held
    // part way.
    const std::string listed = RowNames(*list).front();
    std::filesystem::remove_all(big + "/" + listed);
    MakeFile("big/new-file.txt");
    // What a change event for the folder does: the refresh waits for the listing.
    list->RefreshNodeChildren(list->HiddenRoot(), true);
    list->EnumThread()->SetSuspended(false);
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    std::vector<std::string> rows = RowNames(*list);
    std::sort(rows.begin(), rows.end());
    // After the queued refresh the rows match the folder on disk: the removed row is gone and
    // new-file.txt is there.
    EXPECT_EQ(rows, Listing(big));
}

TEST_F(BackgroundEnum, SwitchingChangeTrackingStopsTheListing)
{
    const std::string big = MakeMixedFolder("big", 200);
    TShellBackGndEnumThread::HoldForTesting(THold::AfterFirstBatch);
    auto list = MakeThreadedList();
    list->SetRootFolderCustomPath(QString::fromStdString(big));
    ASSERT_TRUE(WaitForHeldThread(*list));
    ASSERT_TRUE(list->Enumerating());
    TVETMiscOptions misc = list->VETMiscOptions();
    // Turning on the change-notifier thread must end the running listing within the setter call.
    misc.Include(toChangeNotifierThread);
    list->SetVETMiscOptions(misc);
    EXPECT_TRUE(list->ChangeNotifierOn());
    EXPECT_FALSE(list->Enumerating()) << "the listing stops before the tree registers";
}

TEST_F(BackgroundEnum, AListingLeftBehindEndsOnItsOwnWithoutHoldingTheWindow)
{
    const std::string first = MakeMixedFolder("first", 40);
    const std::string second = MakeMixedFolder("second", 40);
    // This hold freezes the thread before its first batch and is not lifted by clearing the hold
    // point; only ReleaseHoldForTesting frees it.
    TShellBackGndEnumThread::HoldForTesting(THold::BeforeFirstBatchUnreleased);
    // The list starts unthreaded so the first folder is set synchronously; threading is then
    // switched on and the refresh starts the threaded listing that gets stuck.
    auto list = MakeThreadedList(0, TSortDirection::sdAscending, false);
    list->SetRootFolderCustomPath(QString::fromStdString(first));
    list->SetThreadedEnum(true);
    list->RefreshKeepingState(false);
    ASSERT_TRUE(list->Enumerating());
    // Exactly one thread is held, and one live, before the switch.
    ASSERT_TRUE(WaitUntil([] { return TShellBackGndEnumThread::HeldThreadsForTesting() == 1; }));
    const int live = TShellBackGndEnumThread::LiveThreadsForTesting();
    ASSERT_EQ(live, 1);
    // A stuck listing (a slow drive) must not hold the window when the user goes elsewhere; a
    // watchdog frees it should the switch wait for it.
    std::atomic<bool> switched{false};
    std::atomic<bool> watchdogFreed{false};
    // The watchdog polls up to 10000 times at 1 ms; if the switch has not returned by then it
    // releases the hold so the test can go on, and records that it had to.
    std::thread watchdog([&] {
        for (int i = 0; i < 10000 && !switched.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!switched.load()) {
            watchdogFreed = true;
            TShellBackGndEnumThread::ReleaseHoldForTesting();
        }
    });
    // Clearing the hold point lets the second folder's listing run while the first stays held.
    TShellBackGndEnumThread::HoldForTesting(THold::None);
    list->SetRootFolderCustomPath(QString::fromStdString(second));
    switched = true;
    watchdog.join();
    EXPECT_FALSE(watchdogFreed.load()) << "the switch waited for the stuck listing";
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    EXPECT_EQ(TShellBackGndEnumThread::LiveThreadsForTesting(), live) << "the stuck one still runs";
    std::vector<std::string> rows = RowNames(*list);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, Listing(second));
    TShellBackGndEnumThread::ReleaseHoldForTesting();
    EXPECT_TRUE(WaitUntil([&] { return TShellBackGndEnumThread::LiveThreadsForTesting() == 0; }))
        << "released, it ends and frees itself";
    // Processing events delivers anything the ended thread posted, which must not add rows.
    QCoreApplication::processEvents();
    EXPECT_EQ(RowNames(*list).size(), rows.size()) << "and adds nothing to the folder shown";
}

struct TLengthyCase {
    const char* Name;
    // What the lengthy-operation handler answers when asked whether to show the animation.
    bool HandlerShowsAnimation;
};

class BackgroundEnumLengthy : public BackgroundEnum, public ::testing::WithParamInterface<TLengthyCase> {};

TEST_P(BackgroundEnumLengthy, AFolderSlowToReadAsksOnceASecondPassedWhetherToShowTheAnimation)
{
    const std::string big = MakeMixedFolder("big", 20);
    // The thread holds before any batch, so the folder seems slow to read and the
    // lengthy-operation question comes up.
    TShellBackGndEnumThread::HoldForTesting(THold::BeforeFirstBatch);
    auto list = MakeThreadedList();
    list->show();
    int asked = 0;
    list->OnEnumThreadLengthyOperation = [&](TCustomShellExplorerTree*, bool& showAnimation) {
        ++asked;
        showAnimation = GetParam().HandlerShowsAnimation;
    };
    QElapsedTimer clock;
    clock.start();
    list->SetRootFolderCustomPath(QString::fromStdString(big));
    ASSERT_TRUE(WaitForHeldThread(*list));
    // Waits for a second question, so the handler is asked again while the folder stays slow.
    ASSERT_TRUE(WaitUntil([&] { return asked >= 2; }, 5000));
    // By the second question at least a second must have passed since the listing began.
    EXPECT_GE(clock.elapsed(), 1000) << "asked before about a second passed";
    EXPECT_EQ(list->EnumAnimation() != nullptr, GetParam().HandlerShowsAnimation);
    QWidget* animation = list->EnumAnimation();
    if (animation) {
        EXPECT_TRUE(animation->isVisible());
        // Exactly one progress bar beside the animation, so repeated questions do not build
        // another.
        EXPECT_EQ(animation->parentWidget()->findChildren<QProgressBar*>().size(), 1) << "made once";
    }
    list->EnumThread()->SetSuspended(false);
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    EXPECT_EQ(list->EnumAnimation(), nullptr);
    // 20 files plus 12 folders.
    EXPECT_EQ(list->RootNodeCount(), 32u);
    const int askedWhileWaiting = asked;
    // A 200 ms wait that always times out; no question may come once the listing has ended.
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(asked, askedWhileWaiting) << "asked again after the rows arrived";
}

INSTANTIATE_TEST_SUITE_P(Handlers, BackgroundEnumLengthy,
                         ::testing::Values(TLengthyCase{"ShowsTheAnimation", true},
                                           TLengthyCase{"RefusesTheAnimation", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TAnimationEndCase {
    const char* Name;
    bool RowsArrive; // else the listing is stopped before its first rows
};

class BackgroundEnumAnimationPlace : public BackgroundEnum, public ::testing::WithParamInterface<TAnimationEndCase> {};

// Whether the band the header takes at the list's top shows only the list's empty background.
bool HeaderBandBlank(TCustomShellExplorerTree& list, int headerHeight)
{
    // Pending paint events are handled first, so the grab shows the current state.
    QCoreApplication::processEvents();
    const QImage image = list.grab().toImage();
    // The background is sampled near the bottom middle. Every pixel of the header band must match
    // it, leaving out 2 pixels at its top and bottom, 4 at the left and 20 at the right.
    const QRgb background = image.pixel(list.width() / 2, list.height() - 4);
    for (int y = 2; y < headerHeight - 2; ++y)
        for (int x = 4; x < list.width() - 20; ++x)
            if (image.pixel(x, y) != background)
                return false;
    return true;
}

TEST_P(BackgroundEnumAnimationPlace, TheAnimationTakesTheHeadersPlaceUnderAnHourglassUntilTheListingEnds)
{
    const std::string big = MakeMixedFolder("big", 20);
    auto list = MakeThreadedList();
    list->show();
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); })) << "the first folder's listing";
    ASSERT_TRUE(list->Header().Options().Contains(hoVisible));
    const int headerHeight = list->Header().Height();
    const QCursor normal = list->cursor();
    // With the first listing done and the header shown, the band is not blank, which gives the
    // later blank check its meaning.
    ASSERT_FALSE(HeaderBandBlank(*list, headerHeight));

    TShellBackGndEnumThread::HoldForTesting(THold::BeforeFirstBatch);
    list->SetRootFolderCustomPath(QString::fromStdString(big));
    ASSERT_TRUE(WaitForHeldThread(*list));
    // While the thread is held, the list shows the wait cursor.
    EXPECT_EQ(list->cursor().shape(), Qt::WaitCursor);
    ASSERT_TRUE(WaitUntil([&] { return list->EnumAnimation() != nullptr; }, 5000));
    EXPECT_TRUE(HeaderBandBlank(*list, headerHeight)) << "the header is still drawn above the animation";

    if (GetParam().RowsArrive) {
        list->EnumThread()->SetSuspended(false);
        ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    } else {
        // Stopping before any rows arrive must undo the animation, the header and the cursor just
        // as an ended listing does.
        list->StopBackgroundEnum();
    }
    EXPECT_EQ(list->EnumAnimation(), nullptr);
    EXPECT_FALSE(HeaderBandBlank(*list, headerHeight)) << "the header did not come back";
    EXPECT_EQ(list->cursor().shape(), normal.shape());
}

INSTANTIATE_TEST_SUITE_P(Ends, BackgroundEnumAnimationPlace,
                         ::testing::Values(TAnimationEndCase{"RowsArrive", true},
                                           TAnimationEndCase{"ListingStopped", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TShutdownCase {
    const char* Name;
    bool HeldWithBatchPosted;
};

class BackgroundEnumShutdown : public BackgroundEnum, public ::testing::WithParamInterface<TShutdownCase> {};

TEST_P(BackgroundEnumShutdown, DestroyingTheListStopsTheThreadAndFreesItsBatches)
{
    const std::string big = MakeMixedFolder("big", ManyFiles);
    // In the posted case the thread is held with a batch queued for the list; otherwise it runs
    // freely and the list is destroyed mid-listing.
    TShellBackGndEnumThread::HoldForTesting(GetParam().HeldWithBatchPosted ? THold::AfterFirstBatch : THold::None);
    auto list = MakeThreadedList();
    list->SetRootFolderCustomPath(QString::fromStdString(big));
    if (GetParam().HeldWithBatchPosted) {
        ASSERT_TRUE(WaitForHeldThread(*list));
    }
    list.reset();
    // Nothing was posted to the gone list after it went (the sanitizers watch this).
    WaitUntil([] { return false; }, 100);
    // No override cursor may remain on the application after the list is gone.
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

INSTANTIATE_TEST_SUITE_P(States, BackgroundEnumShutdown,
                         ::testing::Values(TShutdownCase{"WhileListing", false},
                                           TShutdownCase{"WithABatchUndelivered", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// A header click sorts through keys made once per item; the order must be the one the pairwise
// name comparison gives, in both directions.
TEST_F(BackgroundEnum, HeaderClickSortByKeysAgreesWithThePairwiseComparison)
{
    const std::string folder = MakeMixedFolder("big", 300);
    // The list starts sorted on column 1, so the first click on column 0 changes the sort.
    auto list = MakeThreadedList(1);
    list->SetRootFolderCustomPath(QString::fromStdString(folder));
    ASSERT_TRUE(WaitUntil([&] { return !list->Enumerating(); }));
    for (TSortDirection direction : {TSortDirection::sdDescending, TSortDirection::sdAscending}) {
        list->SortByColumn(0);
        // A click may leave either direction, so a second click flips it to the one wanted.
        if (list->Header().SortDirection() != direction)
            list->SortByColumn(0);
        ASSERT_EQ(list->Header().SortDirection(), direction);
        const int sign = direction == TSortDirection::sdAscending ? 1 : -1;
        int misplaced = 0;
        for (PLazyNode node = list->HiddenRoot()->ChildHead; node && node->NextLink; node = node->NextLink)
            if (sign * list->FireCompareNodes(node, node->NextLink, 0) > 0)
                ++misplaced;
        EXPECT_EQ(misplaced, 0);
        // 300 files plus 12 folders; re-sorting neither adds nor drops rows.
        EXPECT_EQ(list->RootNodeCount(), 312u);
    }
}

} // namespace

// In a tree, every folder is listed on the thread when it is opened, and its rows come under its
// own node, which opens with them; a folder whose listing another one replaced before any row
// came keeps its button and is listed when opened again.
TEST_F(BackgroundEnum, EveryFolderOfATreeIsListedOnTheThreadUnderItsOwnNode)
{
    MakeDir("top/A/x");
    MakeDir("top/A/y");
    MakeDir("top/B/z");
    auto tree = std::make_unique<TTestTreeview>();
    WithoutThreads(*tree);
    tree->SetThreadedEnum(true);
    tree->resize(300, 400);
    tree->SetActive(true);
    tree->SetRootFolderCustomPath(QString::fromStdString(PathOf("top")));
    // The tree shows the root folder as a single top node, and its children are listed under it.
    PLazyNode rootFolder = tree->HiddenRoot()->ChildHead;
    ASSERT_NE(rootFolder, nullptr);
    // Waits both for the listing to end and for rows to be under the root folder's node.
    ASSERT_TRUE(WaitUntil([&] { return !tree->Enumerating() && rootFolder->NumChildren > 0; }));
    EXPECT_EQ(tree->HiddenRoot()->NumChildren, 1u) << "the root folder's node stays the only top node";
    EXPECT_TRUE(rootFolder->Has(nsOpen));
    EXPECT_EQ(RowNames(*tree, rootFolder), (std::vector<std::string>{"A", "B"}));

    PLazyNode a = RowNamed(*tree, "A", rootFolder);
    PLazyNode b = RowNamed(*tree, "B", rootFolder);
    ASSERT_TRUE(a && b);
    // A's listing is held before any batch, so no row of A arrives before B's listing replaces it.
    TShellBackGndEnumThread::HoldForTesting(THold::BeforeFirstBatch);
    tree->SetNodeExpanded(a, true);
    EXPECT_TRUE(tree->Enumerating()) << "a folder below the root is listed on the thread too";
    ASSERT_TRUE(WaitForHeldThread(*tree));
    // Clearing the hold point lets the next listing run; expanding B then replaces A's held
    // listing.
    TShellBackGndEnumThread::HoldForTesting(THold::None);
    tree->SetNodeExpanded(b, true);
    ASSERT_TRUE(WaitUntil([&] { return !tree->Enumerating(); }));
    EXPECT_TRUE(b->Has(nsOpen));
    EXPECT_EQ(RowNames(*tree, b), (std::vector<std::string>{"z"}));
    EXPECT_EQ(a->NumChildren, 0u);
    EXPECT_TRUE(a->Has(nsMayHaveChildren)) << "the replaced listing's folder keeps its button";

    // Expanding A again starts a new threaded listing, since none of its rows arrived the first
    // time.
    tree->SetNodeExpanded(a, true);
    ASSERT_TRUE(WaitUntil([&] { return !tree->Enumerating(); }));
    EXPECT_TRUE(a->Has(nsOpen));
    EXPECT_EQ(RowNames(*tree, a), (std::vector<std::string>{"x", "y"}));
    TColumnManager* manager = nullptr;
    EXPECT_TRUE(tree->ColumnManagerOfNode(RowNamed(*tree, "x", a), manager)) << "rows listed on the thread have one";
    EXPECT_EQ(tree->HiddenRoot()->NumChildren, 1u);
}
