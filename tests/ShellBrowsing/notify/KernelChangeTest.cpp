/*
 * Tests kernel change notification on real temporary folders: a recording control registers for
 * kernel changes, a watch folder is set, files are changed, and the VM_SHELLEVENTS batches that
 * arrive are checked for their text, their count and their timing. The fixture shortens the
 * notifier's quiet time, the wait during which changes merge into one batch, and TearDown
 * unregisters every control before putting 750 back, so the shared notifier leaves each test as it
 * entered it. Tests that expect silence wait NoBatchWait before checking that no batch came. The
 * cases cover the filters, moving the watch, folders that vanish, the lifetime of the notifier's
 * threads, the assertions for misuse and special folders reported under their virtual items.
 */
#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/notify/KernelChangeThread.h"
#include "ShellBrowsing/Source/notify/ShellChangeNotifier.h"

#include "ShellBrowsing/ShellTestSupport.h"
#include "ShellBrowsing/notify/ShellNotifyTestSupport.h"
#include "support/WaitFor.h"

#include "Platform/core/Exceptions.h"
#include "Platform/core/MessageWindow.h"

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Kernel registrations on real temporary folders, with a short quiet time unless a test needs
// the real one.
class TKernelChangeNotification : public TShellTest {
protected:
    // In milliseconds. At 60 the filter table stays fast; the first test sets 750 itself to
    // measure the real delay.
    static constexpr int QuietTime = 60;
    // Long enough for a change that counts to arrive as a batch.
    static constexpr int NoBatchWait = 6 * QuietTime;

    void SetUp() override
    {
        TShellTest::SetUp();
        // Set after the base SetUp, so every test starts with the short quiet time.
        ChangeNotifier().SetQuietTimeForTesting(QuietTime);
    }
    void TearDown() override
    {
        // Unregistering first means no window of this test is still registered when the next test
        // starts or when its controls are destroyed.
        ChangeNotifier().UnRegisterAllControls();
        // 750 is the value the first test treats as the real quiet time.
        ChangeNotifier().SetQuietTimeForTesting(750);
        TShellTest::TearDown();
    }
    // Registers the control for kernel changes in `folder` and waits until it is watched.
    void Watch(TRecordingControl& control, const std::string& folder,
               TKernelNotifyFilters filters = SpecialFolderFilters)
    {
        TShellChangeNotifier& notifier = ChangeNotifier();
        ASSERT_TRUE(notifier.RegisterKernelChangeNotify(&control.Window, filters));
        ASSERT_TRUE(notifier.ChangeWatchFolder(&control.Window, QString::fromStdString(folder)));
        // The watched list only changes some time after ChangeWatchFolder returns, so this wait
        // keeps a change made right after Watch from going unseen. Comparing with exactly {folder}
        // also proves that no other folder is still watched.
        ASSERT_TRUE(WaitFor([&] { return notifier.KernelWatchedFolders() == Lines{folder}; }));
    }
};

// Twenty files written within the quiet time must merge into a single "Update Directory" event for
// the folder. The delay is taken from the last write, so it must be at least the 750 ms quiet
// time; 1600 leaves slack for a loaded machine.
TEST_F(TKernelChangeNotification, ANewFileComesAsOneUpdateOfTheFolderAfterTheQuietTime)
{
    ChangeNotifier().SetQuietTimeForTesting(750);
    TRecordingControl control;
    Watch(control, Dir());
    for (int i = 0; i < 20; ++i)
        std::ofstream(PathOf("file" + std::to_string(i))) << "x";
    const qint64 last = control.Clock.elapsed();
    ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }, 4000));
    // The extra 300 ms gives a second batch time to arrive, so the size check can catch a split.
    QTest::qWait(300);
    ASSERT_EQ(control.Batches.size(), 1u);
    EXPECT_EQ(control.Batches[0].Events, (Lines{"Update Directory " + Dir()}));
    const qint64 delay = control.Batches[0].At - last;
    EXPECT_GE(delay, 750);
    EXPECT_LE(delay, 1600);
}

// Each filter counts only its own kind of change. A new folder counts under knfDirName but not
// under knfFileName. A read counts only under knfLastAccess, which the special folder set leaves
// out.
TEST_F(TKernelChangeNotification, TheFiltersDecideWhichChangesCount)
{
    struct TCase {
        const char* Name;
        TKernelNotifyFilters Filters;
        std::function<void(const std::string& folder)> Change;
        bool Counts;
    };
    const auto createFile = [](const std::string& folder) { std::ofstream(folder + "/new") << "x"; };
    const auto makeDir = [](const std::string& folder) { std::filesystem::create_directory(folder + "/sub"); };
    const auto append = [](const std::string& folder) { std::ofstream(folder + "/old", std::ios::app) << "more"; };
    const auto chmod = [](const std::string& folder) { ::chmod((folder + "/old").c_str(), 0600); };
    const auto read = [](const std::string& folder) {
        std::string bytes;
        std::ifstream(folder + "/old") >> bytes;
    };
    const std::vector<TCase> cases = {
        {"file name: a new file", {knfFileName}, createFile, true},
        {"file name: a new folder", {knfFileName}, makeDir, false},
        {"directory name: a new folder", {knfDirName}, makeDir, true},
        {"directory name: a new file", {knfDirName}, createFile, false},
        {"last write: a write", {knfLastWrite}, append, true},
        {"size: a write", {knfSize}, append, true},
        {"file name: a write", {knfFileName}, append, false},
        {"attributes: a mode change", {knfAttributes}, chmod, true},
        {"security: a mode change", {knfSecurity}, chmod, true},
        {"last write: a mode change", {knfLastWrite}, chmod, false},
        {"last access: a read", {knfLastAccess}, read, true},
        {"the special set: a read", SpecialFolderFilters, read, false},
    };
    int serial = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case gets a fresh folder and a fresh control, so a late event from one case cannot
        // be taken for the next case's result.
        const std::string folder = MakeDir("case" + std::to_string(++serial));
        // The file is made before Watch, so its own creation is never reported. It gives the
        // append, mode change and read cases a target.
        std::ofstream(folder + "/old") << "x";
        TRecordingControl control;
        Watch(control, folder, c.Filters);
        c.Change(folder);
        // A change that counts is awaited with WaitFor's default time. Silence can only be shown
        // by waiting the full NoBatchWait.
        if (c.Counts) {
            ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }));
            EXPECT_EQ(control.Batches[0].Events, (Lines{"Update Directory " + folder}));
        } else {
            QTest::qWait(NoBatchWait);
            EXPECT_TRUE(control.Batches.empty());
        }
        // The registration is removed before `control` is destroyed at the end of the iteration.
        ASSERT_TRUE(ChangeNotifier().UnRegisterKernelChangeNotify(&control.Window));
    }
}

// After ChangeWatchFolder moves to `after`, a write in `before` produces no batch and a write in
// `after` produces one. Asking for the same folder again still returns true.
TEST_F(TKernelChangeNotification, ChangingTheWatchFolderMovesTheWatch)
{
    const std::string before = MakeDir("before");
    const std::string after = MakeDir("after");
    TRecordingControl control;
    Watch(control, before);
    TShellChangeNotifier& notifier = ChangeNotifier();
    // The same folder again changes nothing.
    EXPECT_TRUE(notifier.ChangeWatchFolder(&control.Window, QString::fromStdString(before)));
    ASSERT_TRUE(notifier.ChangeWatchFolder(&control.Window, QString::fromStdString(after)));
    // Waiting for exactly {after} confirms that the old watch was dropped and not merely joined by
    // the new one.
    ASSERT_TRUE(WaitFor([&] { return notifier.KernelWatchedFolders() == Lines{after}; }));
    std::ofstream(before + "/ignored") << "x";
    QTest::qWait(NoBatchWait);
    EXPECT_TRUE(control.Batches.empty());
    std::ofstream(after + "/seen") << "x";
    ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }));
    EXPECT_EQ(control.Batches.back().Events, (Lines{"Update Directory " + after}));
}

// The folder is checked empty and holding 30 files. remove_all deletes the files first, so the
// folder changes before it disappears, yet exactly one batch must come, and it must mark the
// folder "(gone)".
TEST_F(TKernelChangeNotification, TheFolderRemovedIsReportedGoneAndNoLongerWatched)
{
    // Emptied first, the folder changes before it goes; the batch still says it is gone.
    for (const int files : {0, 30}) {
        SCOPED_TRACE(files);
        const std::string folder = MakeDir("doomed" + std::to_string(files));
        for (int i = 0; i < files; ++i)
            std::ofstream(folder + "/f" + std::to_string(i)) << "x";
        TRecordingControl control;
        Watch(control, folder);
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }));
        // Two quiet times give any batch from the file deletions time to arrive as a second batch.
        QTest::qWait(2 * QuietTime);
        ASSERT_EQ(control.Batches.size(), 1u);
        EXPECT_EQ(control.Batches[0].Events, (Lines{"Update Directory " + folder + " (gone)"}));
        // The notifier drops the watch by itself while the control is still registered. Only then
        // is the control unregistered.
        EXPECT_TRUE(WaitFor([] { return ChangeNotifier().KernelWatchedFolders().empty(); }));
        ASSERT_TRUE(ChangeNotifier().UnRegisterKernelChangeNotify(&control.Window));
    }
}

// The kernel and dispatch threads start with the first kernel registration and stop with the last
// one. The shell thread is not started.
TEST_F(TKernelChangeNotification, TheThreadsRunFromTheFirstKernelRegistrationToTheLast)
{
    TShellChangeNotifier& notifier = ChangeNotifier();
    TRecordingControl a;
    TRecordingControl b;
    Watch(a, Dir());
    EXPECT_TRUE(notifier.KernelThreadRunning());
    EXPECT_TRUE(notifier.DispatchThreadRunning());
    EXPECT_FALSE(notifier.ShellThreadRunning());
    // A second registration of the same control only takes the new filters.
    ASSERT_TRUE(notifier.RegisterKernelChangeNotify(&a.Window, {knfDirName}));
    ASSERT_TRUE(notifier.RegisterKernelChangeNotify(&b.Window, {knfFileName}));
    EXPECT_TRUE(notifier.UnRegisterKernelChangeNotify(&a.Window));
    EXPECT_FALSE(notifier.UnRegisterKernelChangeNotify(&a.Window));
    // `b` is still registered, so the kernel thread keeps running.
    EXPECT_TRUE(notifier.KernelThreadRunning());
    EXPECT_TRUE(notifier.UnRegisterKernelChangeNotify(&b.Window));
    EXPECT_FALSE(notifier.KernelThreadRunning());
    EXPECT_FALSE(notifier.DispatchThreadRunning());
    // With a shell registration beside it, the dispatch thread outlives the kernel source.
    ASSERT_TRUE(notifier.RegisterShellChangeNotify(&a.Window));
    ASSERT_TRUE(notifier.RegisterKernelChangeNotify(&a.Window, {knfFileName}));
    EXPECT_TRUE(notifier.UnRegisterKernelChangeNotify(&a.Window));
    EXPECT_FALSE(notifier.KernelThreadRunning());
    EXPECT_TRUE(notifier.DispatchThreadRunning());
    // UnRegisterChangeNotify removes the shell registration, the last user of the dispatch thread.
    EXPECT_TRUE(notifier.UnRegisterChangeNotify(&a.Window));
    EXPECT_FALSE(notifier.DispatchThreadRunning());
}

// With no registration at all, ChangeWatchFolder returns false. With only a shell registration, it
// and RegisterKernelSpecialFolderWatch throw EAssertionFailed, whose texts are compared word for
// word.
TEST_F(TKernelChangeNotification, WatchesNeedAKernelRegistration)
{
    TShellChangeNotifier& notifier = ChangeNotifier();
    TRecordingControl control;
    EXPECT_FALSE(notifier.ChangeWatchFolder(&control.Window, QString::fromStdString(Dir())));
    ASSERT_TRUE(notifier.RegisterShellChangeNotify(&control.Window));
    try {
        notifier.ChangeWatchFolder(&control.Window, QString::fromStdString(Dir()));
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Attempting to change WatchFolder with out registering a Kernel notifier in "
                               "TShellChangeNotifier class");
    }
    try {
        notifier.RegisterKernelSpecialFolderWatch(CSIDL_PERSONAL);
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "A control must be registered with the ShellChangeNotifier using "
                               "RegisterShellChangeNotify before this method may be used.");
    }
    // None of the refused calls starts the kernel thread.
    EXPECT_FALSE(notifier.KernelThreadRunning());
}

// A special folder watch reports a change under every top item the folder belongs to. The
// Documents folder appears under Computer and Home. CSIDL_DESKTOP appears under Computer and
// Desktop, and CSIDL_DESKTOPDIRECTORY only under Computer.
TEST_F(TKernelChangeNotification, SystemFoldersAreReportedAlsoUnderTheirVirtualItems)
{
    const std::string documents = FakeHome() + "/Documents";
    const std::string desktop = FakeHome() + "/Desktop";
    // The other tests find neither folder in the home folder.
    struct TMadeFolder {
        std::string Path;
        bool Made;
        ~TMadeFolder()
        {
            std::error_code ignored;
            if (Made)
                std::filesystem::remove_all(Path, ignored);
        }
    } madeDocuments{documents, std::filesystem::create_directories(documents)},
        madeDesktop{desktop, std::filesystem::create_directories(desktop)};
    // These checks confirm that both locations resolve inside the fake home before any watch
    // depends on them.
    ASSERT_EQ(DocumentsPath(), documents);
    ASSERT_EQ(PhysicalDesktopPath(), desktop);
    // Unlike TRecordingControl, this control keeps EventForms, which names the top item each
    // event's folder is reported under.
    struct TFormsControl {
        std::vector<Lines> Batches;
        TMessageWindow Window{[this](TMessage& m) {
            if (m.Msg != VM_SHELLEVENTS)
                return;
            auto* batch = reinterpret_cast<TShellKitEventList*>(m.WParam);
            Batches.push_back(EventForms(*batch));
            batch->Release();
        }};
    };
    struct TCase {
        int Csidl;
        std::string Folder;
        Lines Expected;
    };
    const std::vector<TCase> cases = {
        {CSIDL_PERSONAL, documents, {"Computer " + documents, "Home " + documents}},
        {CSIDL_DESKTOP, desktop, {"Computer " + desktop, "Desktop " + desktop}},
        {CSIDL_DESKTOPDIRECTORY, desktop, {"Computer " + desktop}},
    };
    TShellChangeNotifier& notifier = ChangeNotifier();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Csidl);
        TFormsControl control;
        ASSERT_TRUE(notifier.RegisterKernelChangeNotify(&control.Window, {knfFileName}));
        notifier.RegisterKernelSpecialFolderWatch(c.Csidl);
        ASSERT_TRUE(WaitFor([&] { return notifier.KernelWatchedFolders() == Lines{c.Folder}; }));
        const std::string file = c.Folder + "/kernel-new";
        std::ofstream(file) << "x";
        ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }));
        // The desktop folder is used by two cases, and only knfFileName is watched. If the file
        // were left behind, the second ofstream would rewrite an existing name, and no change
        // would count.
        std::filesystem::remove(file);
        EXPECT_EQ(control.Batches[0], c.Expected);
        // The watch goes with the last kernel registration.
        ASSERT_TRUE(notifier.UnRegisterKernelChangeNotify(&control.Window));
    }
    {
        // A control's folder deep inside the documents folder is reported under both lists too.
        const std::string deep = documents + "/a/b";
        std::filesystem::create_directories(deep);
        TFormsControl control;
        ASSERT_TRUE(notifier.RegisterKernelChangeNotify(&control.Window, {knfFileName}));
        notifier.RegisterKernelSpecialFolderWatch(CSIDL_PERSONAL);
        ASSERT_TRUE(notifier.ChangeWatchFolder(&control.Window, QString::fromStdString(deep)));
        // The special folder and the control's own folder are watched side by side, in this order.
        ASSERT_TRUE(WaitFor([&] { return notifier.KernelWatchedFolders() == Lines{documents, deep}; }));
        std::ofstream(deep + "/kernel-new") << "x";
        ASSERT_TRUE(WaitFor([&] { return !control.Batches.empty(); }));
        EXPECT_EQ(control.Batches[0], (Lines{"Computer " + deep, "Home " + deep}));
        ASSERT_TRUE(notifier.UnRegisterKernelChangeNotify(&control.Window));
        std::filesystem::remove_all(documents + "/a");
    }
    // A fresh kernel registration does not bring back the special folder watch, which ended with
    // the last unregistration above.
    TFormsControl control;
    ASSERT_TRUE(notifier.RegisterKernelChangeNotify(&control.Window, {knfFileName}));
    QTest::qWait(NoBatchWait);
    EXPECT_TRUE(notifier.KernelWatchedFolders().empty());
}

} // namespace
