/*
 * Tests the change-notification pipeline. A dispatch thread collects shell events, waits for a
 * quiet time, then merges and filters them into batches, and the notifier hands each batch to
 * every registered control window, which must release it. TDispatchRules drives a dispatch thread
 * on its own and records each batch as text lines. TChangeNotification uses the shared notifier
 * with real file changes and recording controls. Tests that shorten the quiet time set it back to
 * 750 ms, the value the hundred-files test relies on.
 */
#include "ShellBrowsing/Source/common/WideStrings.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/notify/ChangeDispatchThread.h"
#include "ShellBrowsing/Source/notify/ShellChangeNotifier.h"

#include "ShellBrowsing/ShellTestSupport.h"
#include "ShellBrowsing/notify/ShellNotifyTestSupport.h"
#include "support/ConsumerTools.h"
#include "support/WaitFor.h"

#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class TChangeNotification : public TShellTest {
protected:
    // Unregistering every control stops the notifier's threads, so the next test starts with them
    // stopped, as the thread-lifetime test expects.
    void TearDown() override
    {
        ChangeNotifier().UnRegisterAllControls();
        TShellTest::TearDown();
    }
    // Registers the control and watches the folders (paths or "trash:///").
    void Watch(TRecordingControl& control, std::initializer_list<std::string> folders)
    {
        // A control must be registered before it can watch folders.
        ASSERT_TRUE(ChangeNotifier().RegisterShellChangeNotify(&control.Window));
        for (const std::string& folder : folders) {
            TPIDLHolder list(PathToPIDL(folder));
            ASSERT_TRUE(ChangeNotifier().WatchFolder(&control.Window, list.Get())) << folder;
        }
        // The source applies watches on its own thread.
        ASSERT_TRUE(WaitFor([&] { return ChangeNotifier().WatchedFolderCount() >= static_cast<int>(folders.size()); }));
    }
};

// A dispatch thread on its own, with a short quiet time, for the merging rules.
class TDispatchRules : public TShellTest {
protected:
    // Guards Batches, which the dispatch thread's callback appends to while the test thread reads
    // and pops.
    std::mutex Lock;
    std::vector<std::vector<std::string>> Batches;
    std::unique_ptr<TShellChangeDispatchThread> Thread;

    void SetUp() override
    {
        TShellTest::SetUp();
        // The callback runs on the dispatch thread. It copies the batch as text and then releases
        // it, since the receiver owns the batch.
        Thread = std::make_unique<TShellChangeDispatchThread>([this](TShellKitEventList* batch) {
            const std::lock_guard guard(Lock);
            Batches.push_back(DescribeBatch(*batch));
            batch->Release();
        });
        // Set before Start so the first batch already uses the short quiet time.
        Thread->QuietTime = std::chrono::milliseconds(40);
        Thread->Start();
    }
    void TearDown() override
    {
        // Destroys the dispatch thread before the base teardown.
        Thread.reset();
        TShellTest::TearDown();
    }
    void Add(TShellKitEventKind kind, const std::string& path1, const std::string& path2 = {}, std::uint32_t value = 0)
    {
        // An empty path means no list. The lexical form builds the list without looking at the
        // disk, so these paths need not exist.
        TPIDLHolder list1(path1.empty() ? nullptr : PathToPIDLLexical(path1));
        TPIDLHolder list2(path2.empty() ? nullptr : PathToPIDLLexical(path2));
        Thread->AddEvent(kind, list1.Get(), list2.Get(), value);
    }
    // Waits for a batch and pops the oldest. On timeout it records a failure and returns an empty
    // batch, so the caller's comparison fails too.
    std::vector<std::string> NextBatch()
    {
        std::vector<std::string> batch;
        const bool came = WaitFor([&] {
            const std::lock_guard guard(Lock);
            return !Batches.empty();
        });
        EXPECT_TRUE(came);
        const std::lock_guard guard(Lock);
        if (!Batches.empty()) {
            batch = Batches.front();
            Batches.erase(Batches.begin());
        }
        return batch;
    }
};

using Lines = std::vector<std::string>;

} // namespace

// Up to 300 rounds of about 10 ms, so roughly three seconds. A batch must appear even though the
// 40 ms quiet never comes, and all the updates of the one file still merge into a single line.
TEST_F(TDispatchRules, AFolderThatNeverRestsHoldsNoBatchBackForLong)
{
    // An event every 10 ms, never the 40 ms of quiet; the batch still goes out, bounded.
    bool came = false;
    for (int i = 0; i < 300 && !came; ++i) {
        Add(TShellKitEventKind::UPDATEITEM, PathOf("busy.log"));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::lock_guard guard(Lock);
        came = !Batches.empty();
    }
    ASSERT_TRUE(came) << "no batch while the events kept coming";
    EXPECT_EQ(NextBatch(), Lines{"Update Item " + PathOf("busy.log")}) << "equal events are still merged";
}

// Only the middle event carries the gone flag, and the merged event keeps it even though a later
// event lacks it.
TEST_F(TDispatchRules, AFolderFoundGoneStaysGoneWhenMergedWithItsOtherChanges)
{
    const TPIDLHolder folder(PathToPIDLLexical(PathOf("gone")));
    const auto update = TShellKitEventKind::UPDATEDIR;
    Thread->AddEvent(update, folder.Get(), nullptr);
    Thread->AddEvent(update, folder.Get(), nullptr, 0, 0, true);
    Thread->AddEvent(update, folder.Get(), nullptr);
    EXPECT_EQ(NextBatch(), Lines{"Update Directory " + PathOf("gone") + " (gone)"});
}

// Each case sends its events and then takes exactly one batch, so a case's leftovers would spoil
// the next case.
TEST_F(TDispatchRules, ItemEventsBecomeOneUpdateOfTheirFolder)
{
    using K = TShellKitEventKind;
    const std::string trash = HomeTrashPath();
    const struct {
        const char* What;
        std::function<void()> Events;
        Lines Expected;
    } cases[] = {
        {"create, delete, mkdir and rmdir in one folder",
         [&] {
             // Create, delete, mkdir and rmdir of items in one folder all collapse into one update
             // of that folder.
             Add(K::CREATE, PathOf("a"));
             Add(K::DELETE, PathOf("b"));
             Add(K::MKDIR, PathOf("c"));
             Add(K::RMDIR, PathOf("d"));
         },
         {"Update Directory " + Dir()}},
        {"rename inside one folder", [&] { Add(K::RENAMEITEM, PathOf("a"), PathOf("b")); }, {"Update Directory " + Dir()}},
        {"move between two folders", [&] { Add(K::RENAMEFOLDER, PathOf("x/a"), PathOf("y/a")); },
         {"Update Directory " + PathOf("x"), "Update Directory " + PathOf("y")}},
        {"a change inside the trash",
         [&] {
             // Changes under the trash's files/ and info/ folders become an update of the trash
             // folder's path plus one of the "trash:" item.
             Add(K::CREATE, trash + "/files/f");
             Add(K::UPDATEITEM, trash + "/files/f");
             Add(K::DELETE, trash + "/info/f.trashinfo");
         },
         {"Update Directory " + trash, "Update Directory trash:"}},
        {"two free-space events for one drive",
         [&] {
             // Equal values merge, so 4, 4 and 8 leave two lines.
             Add(K::FREESPACE, "", "", 4);
             Add(K::FREESPACE, "", "", 4);
             Add(K::FREESPACE, "", "", 8);
         },
         {"Free Space -", "Free Space -"}},
        {"repeated updates of one item", [&] {
             // The two updates of the same item merge, while the attributes change stays separate.
             Add(K::UPDATEITEM, PathOf("a"));
             Add(K::UPDATEITEM, PathOf("a"));
             Add(K::ATTRIBUTES, PathOf("a"));
         },
         {"Attributes " + PathOf("a"), "Update Item " + PathOf("a")}},
    };
    for (const auto& c : cases) {
        c.Events();
        EXPECT_EQ(NextBatch(), c.Expected) << c.What;
    }
}

TEST_F(TDispatchRules, WithoutTheFilterEveryEventGoesOutUnchanged)
{
    using K = TShellKitEventKind;
    // With filtering off, duplicates are not merged and item events are not turned into folder
    // updates.
    Thread->SetFilterEvents(false);
    Add(K::CREATE, PathOf("a"));
    Add(K::CREATE, PathOf("a"));
    EXPECT_EQ(NextBatch(), (Lines{"Item Create " + PathOf("a"), "Item Create " + PathOf("a")}));
}

TEST_F(TDispatchRules, ABatchWaitsForTheQuietTime)
{
    // With 60 ms between events, no gap reaches the 150 ms quiet time, so all five events land in
    // one batch.
    Thread->QuietTime = std::chrono::milliseconds(150);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 5; ++i) {
        Add(TShellKitEventKind::UPDATEITEM, PathOf("f" + std::to_string(i)));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    const qint64 last = clock.elapsed();
    EXPECT_EQ(NextBatch().size(), 5u);
    // The clock was read after the final 60 ms sleep, so at least 150 − 60 = 90 ms must still pass
    // before delivery.
    EXPECT_GE(clock.elapsed() - last, 150 - 60);
}

TEST(StripDuplicateEvents, KeepsTheOutermostAndTheFirstOfEqualEvents)
{
    // The vector owns these raw events, and the loop below deletes the ones that remain.
    auto event = [](const char* path) {
        TPIDLHolder list(PathToPIDLLexical(path));
        return new TShellKitEvent(TShellKitEventKind::UPDATEDIR, list.Get(), nullptr);
    };
    // "/a/b/c" lies under "/a/b" and the second "/a/b" repeats the first, so both go. "/a/bc" only
    // shares characters with "/a/b", not a folder, so it stays.
    std::vector<TShellKitEvent*> events = {event("/a/b/c"), event("/a/b"), event("/x"), event("/a/b"), event("/a/bc")};
    TShellChangeNotifier::StripDuplicateEvents(events);
    std::vector<std::string> paths;
    for (TShellKitEvent* e : events) {
        paths.push_back(PIDLToFileSystemPath(e->PIDL1));
        delete e;
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/a/b", "/x", "/a/bc"}));
}

TEST_F(TChangeNotification, AHundredNewFilesComeAsOneBatchAfterTheQuietTime)
{
    TRecordingControl control;
    Watch(control, {Dir()});
    // A hundred creates in one folder with the default 750 ms quiet time.
    for (int i = 0; i < 100; ++i)
        std::ofstream(PathOf("file" + std::to_string(i)));
    const qint64 last = control.Clock.elapsed();
    ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }, 4000));
    // The extra wait gives a second batch time to show up, so the size check proves there was only
    // one.
    QTest::qWait(900);
    ASSERT_EQ(control.Batches.size(), 1u);
    EXPECT_EQ(control.Batches[0].Events, (Lines{"Update Directory " + Dir()}));
    const qint64 delay = control.Batches[0].At - last;
    // The delay is counted from the last write, so it cannot be below the 750 ms quiet time. 1600
    // leaves room for a slow machine.
    EXPECT_GE(delay, 750);
    EXPECT_LE(delay, 1600);
}

TEST_F(TChangeNotification, RenamesAndMovesUpdateTheirFolders)
{
    MakeFile("x/a");
    MakeFile("x/b");
    MakeDir("y");
    TRecordingControl control;
    // A short quiet time keeps the waits small. It is set back at the end of the test.
    ChangeNotifier().SetQuietTimeForTesting(150);
    Watch(control, {PathOf("x"), PathOf("y")});
    ASSERT_EQ(std::rename(PathOf("x/a").c_str(), PathOf("x/a2").c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }));
    EXPECT_EQ(control.Batches.back().Events, (Lines{"Update Directory " + PathOf("x")}));

    // A move between two watched folders updates both.
    ASSERT_EQ(std::rename(PathOf("x/b").c_str(), PathOf("y/b").c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return control.Batches.size() == 2; }));
    EXPECT_EQ(control.Batches.back().Events, (Lines{"Update Directory " + PathOf("x"), "Update Directory " + PathOf("y")}));
    ChangeNotifier().SetQuietTimeForTesting(750);
}

TEST_F(TChangeNotification, ARenameInAFolderOpenUnderTwoPathsUpdatesBoth)
{
    MakeFile("x/a");
    MakeFile("x/b");
    MakeLink("alias", PathOf("x"));
    TRecordingControl control;
    ChangeNotifier().SetQuietTimeForTesting(150);
    // One folder, so one watch with two paths.
    ASSERT_TRUE(ChangeNotifier().RegisterShellChangeNotify(&control.Window));
    // "alias" is a link to "x", so both lists name one folder and share one watch, which is why
    // the count below waits for only 1.
    for (const char* path : {"x", "alias"}) {
        TPIDLHolder list(PathToPIDLLexical(PathOf(path)));
        ASSERT_TRUE(ChangeNotifier().WatchFolder(&control.Window, list.Get()));
    }
    // Written in sorted order, as std::includes requires of both ranges.
    const Lines both{"Update Directory " + PathOf("alias"), "Update Directory " + PathOf("x")};
    ASSERT_TRUE(WaitFor([] { return ChangeNotifier().WatchedFolderCount() >= 1; }));
    // Creates were reported under both paths already: once one shows so, both paths are watched.
    bool watched = false;
    // The second path may join the watch a little later. Probe files are created until one batch
    // names both paths, so the rename below is seen under both.
    for (int i = 0; i < 10 && !watched; ++i) {
        MakeFile("x/probe" + std::to_string(i));
        watched = WaitFor(
            [&] {
                if (control.Batches.empty())
                    return false;
                const Lines& events = control.Batches.back().Events;
                return std::includes(events.begin(), events.end(), both.begin(), both.end());
            },
            1000);
    }
    ASSERT_TRUE(watched);
    const std::size_t before = control.Batches.size();
    ASSERT_EQ(std::rename(PathOf("x/a").c_str(), PathOf("x/a2").c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return control.Batches.size() > before; }));
    EXPECT_EQ(control.Batches.back().Events, both);
    ChangeNotifier().SetQuietTimeForTesting(750);
}

TEST_F(TChangeNotification, WritesAndDeletesAreReported)
{
    const std::string file = MakeFile("f", "1");
    TRecordingControl control;
    ChangeNotifier().SetQuietTimeForTesting(150);
    Watch(control, {Dir()});
    // Appending to a watched file reports the item itself.
    std::ofstream(file, std::ios::app) << "more";
    ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }));
    EXPECT_EQ(control.Batches.back().Events, (Lines{"Update Item " + file}));
    // Removing the file reports its folder instead.
    ASSERT_EQ(std::remove(file.c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return control.Batches.size() == 2; }));
    EXPECT_EQ(control.Batches.back().Events, (Lines{"Update Directory " + Dir()}));
    ChangeNotifier().SetQuietTimeForTesting(750);
}

TEST_F(TChangeNotification, TrashingUpdatesTheFolderAndTheTrashOnly)
{
    const std::string file = MakeFile("doomed.txt");
    ASSERT_TRUE(WideCreateDir(QString::fromStdString(HomeTrashPath())));
    ASSERT_TRUE(WideCreateDir(QString::fromStdString(HomeTrashPath() + "/files")));
    TRecordingControl control;
    ChangeNotifier().SetQuietTimeForTesting(150);
    Watch(control, {Dir(), "trash:///"});
    // Moves the file into the home trash through the system's trash tool. The expectation allows
    // just two lines, the source folder and "trash:", and nothing for the trash's own files.
    const TToolResult trashed = RunTool("gio", {"trash", file});
    ASSERT_EQ(trashed.ExitCode, 0) << trashed.Errors;
    ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }));
    EXPECT_EQ(control.Batches.back().Events, (Lines{"Update Directory " + Dir(), "Update Directory trash:"}));
    ChangeNotifier().SetQuietTimeForTesting(750);
    std::error_code ignored;
    std::filesystem::remove_all(HomeTrashPath(), ignored);
}

TEST_F(TChangeNotification, ChangesThisProgramAnnouncesNeedNoWatch)
{
    TRecordingControl control;
    ChangeNotifier().SetQuietTimeForTesting(100);
    ASSERT_TRUE(ChangeNotifier().RegisterShellChangeNotify(&control.Window));
    // The program's own folder creation is announced directly. The control gets its parent's
    // update even though it watches no folder.
    ASSERT_TRUE(WideCreateDir(QString::fromStdString(PathOf("made"))));
    ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }));
    EXPECT_EQ(control.Batches.back().Events, (Lines{"Update Directory " + Dir()}));
    ChangeNotifier().SetQuietTimeForTesting(750);
}

TEST_F(TChangeNotification, ThreadsStartWithTheFirstControlAndStopAfterTheLast)
{
    TShellChangeNotifier& notifier = ChangeNotifier();
    EXPECT_FALSE(notifier.ShellThreadRunning());
    EXPECT_FALSE(notifier.DispatchThreadRunning());
    TRecordingControl a;
    TRecordingControl b;
    Watch(a, {Dir()});
    // Control b watches Dir again plus the home folder, so two distinct folders are watched.
    Watch(b, {Dir(), FakeHome()});
    EXPECT_TRUE(notifier.ShellThreadRunning());
    EXPECT_TRUE(notifier.DispatchThreadRunning());
    EXPECT_EQ(notifier.RegisteredCount(), 2);
    EXPECT_EQ(notifier.WatchedFolderCount(), 2);
    EXPECT_TRUE(notifier.UnRegisterShellChangeNotify(&b.Window));
    // A second unregister of the same window reports failure.
    EXPECT_FALSE(notifier.UnRegisterShellChangeNotify(&b.Window));
    // The home folder is no longer needed by anyone.
    EXPECT_TRUE(WaitFor([&] { return notifier.WatchedFolderCount() == 1; }));
    EXPECT_TRUE(notifier.ShellThreadRunning());
    EXPECT_TRUE(notifier.UnRegisterShellChangeNotify(&a.Window));
    EXPECT_FALSE(notifier.ShellThreadRunning());
    EXPECT_FALSE(notifier.DispatchThreadRunning());
    // Registering again starts both anew, and events flow again.
    notifier.SetQuietTimeForTesting(100);
    Watch(a, {Dir()});
    EXPECT_TRUE(notifier.DispatchThreadRunning());
    MakeFile("again");
    EXPECT_TRUE(WaitFor([&] { return !a.Batches.empty(); }));
    notifier.SetQuietTimeForTesting(750);
}

TEST_F(TChangeNotification, AControlDestroyedWithABatchInFlightLeaksNothing)
{
    TShellChangeNotifier& notifier = ChangeNotifier();
    notifier.SetQuietTimeForTesting(50);
    TRecordingControl survivor;
    Watch(survivor, {Dir()});
    auto doomed = std::make_unique<TRecordingControl>();
    ASSERT_TRUE(notifier.RegisterShellChangeNotify(&doomed->Window));
    // The survivor gets the batch first; the doomed control dies before its copy arrives.
    survivor.OnBatch = [&] { doomed.reset(); };
    MakeFile("new");
    ASSERT_TRUE(WaitFor([&] { return !survivor.Batches.empty(); }));
    EXPECT_FALSE(doomed);
    // A count of one shows the destroyed control's window left the registry.
    EXPECT_EQ(notifier.RegisteredCount(), 1);
    notifier.SetQuietTimeForTesting(750);
    // The sanitizer's leak check at the end of the program catches a batch that was not released.
}

TEST_F(TChangeNotification, ChangesInTheDocumentsFolderAreReportedAgainUnderTheDocumentsItem)
{
    const std::string documents = FakeHome() + "/Documents";
    const std::string sub = documents + "/sub";
    // The other tests find no documents folder in the home folder.
    struct TMadeFolder {
        std::string Path;
        ~TMadeFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
    } made{std::filesystem::exists(documents) ? sub : documents};
    std::filesystem::create_directories(sub);
    MakeDir("elsewhere");
    struct TFormsControl {
        std::vector<std::vector<std::string>> Batches;
        // Only shell-event messages carry a batch, and WParam is the batch pointer. The handler
        // records each event's forms and then releases the batch.
        TMessageWindow Window{[this](TMessage& m) {
            if (m.Msg != VM_SHELLEVENTS)
                return;
            auto* batch = reinterpret_cast<TShellKitEventList*>(m.WParam);
            Batches.push_back(EventForms(*batch));
            batch->Release();
        }};
    } control;
    TShellChangeNotifier& notifier = ChangeNotifier();
    ASSERT_TRUE(notifier.TranslateMyDocuments());
    notifier.SetQuietTimeForTesting(100);
    ASSERT_TRUE(notifier.RegisterShellChangeNotify(&control.Window));
    // Both folders are watched under the lists the file system gives them, below Computer.
    for (const std::string& folder : {sub, PathOf("elsewhere")}) {
        // Both folders are watched under their Computer-rooted lists, not the home form.
        TPIDLHolder list(VolumePathToPIDL(folder));
        ASSERT_EQ(ItemKind(list.Get()), TItemKind::Computer);
        ASSERT_TRUE(notifier.WatchFolder(&control.Window, list.Get()));
    }
    ASSERT_TRUE(WaitFor([&] { return notifier.WatchedFolderCount() == 2; }));

    struct TCase {
        std::string Folder;
        bool Translate;
        std::vector<std::string> Expected;
    };
    // With translation on, a change under documents is reported again under its home form. Folders
    // outside documents never are, and with translation off only the Computer form arrives.
    const std::vector<TCase> cases = {
        {sub, true, {"Computer " + sub, "Home " + sub}},
        {PathOf("elsewhere"), true, {"Computer " + PathOf("elsewhere")}},
        {sub, false, {"Computer " + sub}},
    };
    int serial = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder + (c.Translate ? " translated" : " as is"));
        notifier.SetTranslateMyDocuments(c.Translate);
        EXPECT_EQ(notifier.TranslateMyDocuments(), c.Translate);
        const std::size_t before = control.Batches.size();
        // A new file name each round, so each round's change is fresh.
        std::ofstream(c.Folder + "/new" + std::to_string(++serial));
        ASSERT_TRUE(WaitFor([&] { return control.Batches.size() > before; }));
        EXPECT_EQ(control.Batches.back(), c.Expected);
    }
    // Translation is switched back on for the tests that follow.
    notifier.SetTranslateMyDocuments(true);
    notifier.SetQuietTimeForTesting(750);
    ASSERT_TRUE(notifier.UnRegisterShellChangeNotify(&control.Window));
}

TEST_F(TChangeNotification, SettingTheDocumentsSwitchStartsTheSourceUntilTheControlsAreUnregistered)
{
    TShellChangeNotifier& notifier = ChangeNotifier();
    ASSERT_FALSE(notifier.ShellThreadRunning());
    // Changing the documents setting starts the source and the dispatch thread even though no
    // control is registered.
    notifier.SetTranslateMyDocuments(false);
    EXPECT_TRUE(notifier.ShellThreadRunning());
    EXPECT_TRUE(notifier.DispatchThreadRunning());
    EXPECT_FALSE(notifier.TranslateMyDocuments());
    // A registration takes the running source over; its end stops it.
    TRecordingControl control;
    ASSERT_TRUE(notifier.RegisterShellChangeNotify(&control.Window));
    // Once a registration has taken the running source over, its end stops both threads.
    ASSERT_TRUE(notifier.UnRegisterShellChangeNotify(&control.Window));
    EXPECT_FALSE(notifier.ShellThreadRunning());
    EXPECT_FALSE(notifier.DispatchThreadRunning());

    notifier.SetTranslateMyDocuments(true);
    EXPECT_TRUE(notifier.ShellThreadRunning());
    // With no control registered, UnRegisterAllControls still stops the source started by the
    // setting, and the setting itself is kept.
    notifier.UnRegisterAllControls();
    EXPECT_FALSE(notifier.ShellThreadRunning()) << "nothing else would stop it before the notifier goes";
    EXPECT_FALSE(notifier.DispatchThreadRunning());
    EXPECT_TRUE(notifier.TranslateMyDocuments());
}

TEST_F(TChangeNotification, TheLockedControlListHoldsOffRegistrationsUntilUnlocked)
{
    TShellChangeNotifier& notifier = ChangeNotifier();
    TRecordingControl first;
    ASSERT_TRUE(notifier.RegisterShellChangeNotify(&first.Window));
    // Holds the list locked until UnlockControlList, giving read access to each registered window
    // and its registration flag.
    const TShellChangeControlList& controls = notifier.LockControlList();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0]->Control.data(), &first.Window);
    EXPECT_TRUE(controls[0]->ShellRegistered);

    // −1 marks that the other thread has not got its count yet.
    std::atomic<int> counted{-1};
    std::thread other([&] { counted = notifier.RegisteredCount(); });
    // Gives the other thread time to block on the locked list, so a count that is still −1 shows
    // it is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(counted.load(), -1) << "another thread waits for the list";
    notifier.UnlockControlList();
    other.join();
    EXPECT_EQ(counted.load(), 1);
}
