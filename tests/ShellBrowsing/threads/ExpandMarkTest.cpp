// The item question threads (icons, expand marks): the order requests are answered in,
// withdrawing a node's requests, the thread's life with its controls, and a folder tree whose
// expand buttons are settled by the expand-mark thread.

#include "ShellBrowsing/explorer/ExplorerTestSupport.h"
#include "ShellBrowsing/Source/threads/ExpandMarkThread.h"

#include "Platform/core/PostedMessage.h"

#include <QObject>

#include "Platform/core/Exceptions.h"

#include <sys/resource.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace {

constexpr UINT AnswerMessage = 0x8099;

// A manager whose answers are the request's Data, and which holds the request with Data 0
// until it is let go, so that the others queue up behind it.
class THeldManager {
public:
    // The worker callback sets FBusy and wakes WaitBusy, then blocks only while the request's Data
    // is 0 and Release has not been called. Every other request passes straight through and
    // answers with its own Data, so request 0 holds the worker while the rest queue behind it.
    // newestFirst picks the manager's serving order.
    explicit THeldManager(bool newestFirst)
        : Manager(
              [this](TImageThreadRequest& r) {
                  std::unique_lock lock(FLock);
                  FBusy = true;
                  FWake.notify_all();
                  FWake.wait(lock, [&] { return r.Data != 0 || FReleased; });
                  r.ChildrenFound = static_cast<int>(r.Data);
              },
              newestFirst)
    {
    }
    // Returns once the worker has entered the callback for the first request. Calling it before
    // queuing more requests ensures they wait in the list instead of being taken at once. FBusy is
    // never reset, so later calls return immediately.
    void WaitBusy()
    {
        std::unique_lock lock(FLock);
        FWake.wait(lock, [&] { return FBusy; });
    }
    // The flag is set under the lock so the worker cannot miss it between testing the predicate
    // and starting to wait. The notify can then safely happen after the lock is dropped.
    void Release()
    {
        {
            const std::lock_guard lock(FLock);
            FReleased = true;
        }
        FWake.notify_all();
    }

    // The answers posted to `receiver`, oldest first, once `count` arrived (taken back from the
    // queue, so nothing reaches the plain receiver).
    static std::vector<int> Answers(QObject& receiver, std::size_t count)
    {
        // Polls for at most ten seconds. If answers stop coming, the caller gets a short vector
        // and its EXPECT fails instead of hanging.
        std::vector<int> answers;
        QElapsedTimer clock;
        clock.start();
        while (answers.size() < count && clock.elapsed() < 10000) {
            for (TMessage& message : TakePostedMessages(&receiver, AnswerMessage)) {
                // WParam carries the answered request. It is read, then handed back to the manager
                // with ReleaseItem.
                auto* request = reinterpret_cast<TImageThreadRequest*>(message.WParam);
                answers.push_back(request->ChildrenFound);
                TShellImageThreadManager::ReleaseItem(request);
            }
            QThread::msleep(2);
        }
        return answers;
    }

    TShellImageThreadManager Manager;

private:
    std::mutex FLock;
    std::condition_variable FWake;
    bool FBusy = false;
    bool FReleased = false;
};

// Turns a small integer into a distinct node pointer. ClearPendingItem matches requests by this
// identity, so NodeTag(2) stands for one node across calls.
PLazyNode NodeTag(std::uintptr_t n)
{
    return reinterpret_cast<PLazyNode>(n);
}

// Expected lists the answers in arrival order. NewestFirst is passed to THeldManager, and Name
// becomes the test's name.
struct TOrderCase {
    const char* Name;
    bool NewestFirst;
    std::vector<int> Expected;
};

class ItemThreadOrder : public ::testing::TestWithParam<TOrderCase> {};

TEST_P(ItemThreadOrder, QueuedRequestsAreAnsweredInTheManagersOrder)
{
    THeldManager held(GetParam().NewestFirst);
    QObject receiver;
    TPIDLHolder item(MakeDesktopPIDL());
    held.Manager.RegisterControl(&receiver);
    // Data 0 with node 1 is the request that holds the worker.
    held.Manager.AddNewItem(&receiver, AnswerMessage, item.Get(), false, NodeTag(1), 0);
    held.WaitBusy();
    // Queues Data 1, 2, 3 for nodes 2, 3, 4 while the worker is held. After Release, newest first
    // gives 0, 3, 2, 1 and queue order gives 0, 1, 2, 3.
    for (std::uintptr_t data : {1, 2, 3})
        held.Manager.AddNewItem(&receiver, AnswerMessage, item.Get(), false, NodeTag(data + 1), data);
    held.Release();
    EXPECT_EQ(THeldManager::Answers(receiver, 4), GetParam().Expected);
    held.Manager.UnRegisterControl(&receiver, AnswerMessage);
}

INSTANTIATE_TEST_SUITE_P(Managers, ItemThreadOrder,
                         ::testing::Values(TOrderCase{"IconsNewestFirst", true, {0, 3, 2, 1}},
                                           TOrderCase{"ExpandMarksInQueueOrder", false, {0, 1, 2, 3}}),
                         [](const auto& info) { return std::string(info.param.Name); });

class ItemThreadInsertOrder : public ::testing::TestWithParam<TOrderCase> {};

// An inserted request goes where the expand-mark manager puts every request: so the icon
// thread, which serves the newest first, answers it after the others.
TEST_P(ItemThreadInsertOrder, InsertedRequestsGoWhereTheQueueOrderPutsThemLast)
{
    // Same setup as above, but the middle request uses InsertNewItem. Newest first answers 0, then
    // the last Add (3), then 1, and the inserted 2 comes last. In queue order the insert behaves
    // like Add, giving 0, 1, 2, 3.
    THeldManager held(GetParam().NewestFirst);
    QObject receiver;
    TPIDLHolder item(MakeDesktopPIDL());
    held.Manager.RegisterControl(&receiver);
    held.Manager.AddNewItem(&receiver, AnswerMessage, item.Get(), false, NodeTag(1), 0);
    held.WaitBusy();
    held.Manager.AddNewItem(&receiver, AnswerMessage, item.Get(), false, NodeTag(2), 1);
    held.Manager.InsertNewItem(&receiver, AnswerMessage, item.Get(), false, NodeTag(3), 2);
    held.Manager.AddNewItem(&receiver, AnswerMessage, item.Get(), false, NodeTag(4), 3);
    // The list as the worker sees it, while it waits.
    std::vector<int> listed;
    // LockThreadList yields the waiting queue while a worker runs and nullptr when none does.
    // UnlockThreadList is called either way. Only 3 of the 4 requests are listed because the held
    // request 0 has already been taken by the worker.
    if (auto* list = held.Manager.LockThreadList())
        for (const auto& request : *list)
            listed.push_back(static_cast<int>(request->Data));
    held.Manager.UnlockThreadList();
    EXPECT_EQ(listed.size(), 3U);
    held.Release();
    EXPECT_EQ(THeldManager::Answers(receiver, 4), GetParam().Expected);
    held.Manager.UnRegisterControl(&receiver, AnswerMessage);
    // Unregistering the only control ends the worker, so no list is returned any more.
    EXPECT_EQ(held.Manager.LockThreadList(), nullptr) << "no worker, no list";
    held.Manager.UnlockThreadList();
}

INSTANTIATE_TEST_SUITE_P(Managers, ItemThreadInsertOrder,
                         ::testing::Values(TOrderCase{"IconsNewestFirst", true, {0, 3, 1, 2}},
                                           TOrderCase{"ExpandMarksInQueueOrder", false, {0, 1, 2, 3}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ItemThread, RequestsOfUnregisteredControlsAreAClearError)
{
    THeldManager held(true);
    QObject registered;
    QObject stranger;
    TPIDLHolder item(MakeDesktopPIDL());
    // Without a worker a request has nobody to go to: it is dropped.
    EXPECT_NO_THROW(held.Manager.AddNewItem(&stranger, AnswerMessage, item.Get(), false, NodeTag(1), 1));
    // Nothing was queued because no worker was running yet.
    EXPECT_EQ(held.Manager.QueuedCount(), 0);

    held.Manager.RegisterControl(&registered);
    held.Manager.AddNewItem(&registered, AnswerMessage, item.Get(), false, NodeTag(1), 0);
    held.WaitBusy();
    // Returns the EAssertionFailed text, or "no error" when the call does not throw. This lets
    // each comparison name the exact message.
    const auto message = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const EAssertionFailed& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { held.Manager.AddNewItem(&stranger, AnswerMessage, item.Get(), false, NodeTag(2), 2); }),
              "Trying to add Image Thread Item to a unregistered control");
    EXPECT_EQ(message([&] { held.Manager.InsertNewItem(&stranger, AnswerMessage, item.Get(), false, NodeTag(2), 2); }),
              "Trying to add Image Thread Item to a unregistered control");
    EXPECT_EQ(message([&] { held.Manager.ClearPendingItems(&stranger, AnswerMessage); }),
              "Trying to clear pending Image Thead Items from an unregistered control");
    EXPECT_EQ(message([&] { held.Manager.ClearPendingItem(&stranger, NodeTag(2), AnswerMessage, nullptr); }),
              "Trying to clear pending Image Thead Items from an unregistered control");
    // The count is 0 because the held request 0 is already with the worker and each stranger call
    // threw before queuing.
    EXPECT_EQ(held.Manager.QueuedCount(), 0) << "nothing of the stranger was queued";
    held.Release();
    EXPECT_EQ(THeldManager::Answers(registered, 1), (std::vector<int>{0}));
    held.Manager.UnRegisterControl(&registered, AnswerMessage);
}

TEST(ItemThread, EnsureThreadStartsTheWorkerAtTheStoredPriority)
{
    THeldManager held(true);
    EXPECT_FALSE(held.Manager.Running());
    // The priority is stored before any worker exists, and EnsureThread applies it when it starts
    // the worker.
    held.Manager.SetThreadPriority(TThreadPriority::tpLowest);
    held.Manager.EnsureThread();
    EXPECT_TRUE(held.Manager.Running());
    // The kernel is only asked for the priority once a nonzero thread id is available.
    ASSERT_TRUE(WaitUntil([&] { return held.Manager.ThreadId() != 0; }));
    // getpriority can legitimately return -1, so errno is cleared to tell a real error apart from
    // that value. Per these expectations, tpLowest reads back as nice 10 and tpIdle as 19.
    errno = 0;
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(held.Manager.ThreadId())), 10);
    held.Manager.SetThreadPriority(TThreadPriority::tpIdle);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(held.Manager.ThreadId())), 19)
        << "applied to the running worker";
    EXPECT_EQ(held.Manager.ThreadPriority(), TThreadPriority::tpIdle);
}

TEST(ItemThread, WithdrawingANodeLeavesOtherNodesAndWindowsQueued)
{
    // Uses queue order, with first's request 0 holding the worker. Queued after it: first/node 2
    // (Data 2), first/node 3 (Data 3) and second/node 2 (Data 4).
    THeldManager held(false);
    QObject first;
    QObject second;
    TPIDLHolder item(MakeDesktopPIDL());
    held.Manager.RegisterControl(&first);
    held.Manager.RegisterControl(&second);
    held.Manager.AddNewItem(&first, AnswerMessage, item.Get(), false, NodeTag(1), 0);
    held.WaitBusy();
    held.Manager.AddNewItem(&first, AnswerMessage, item.Get(), false, NodeTag(2), 2);
    held.Manager.AddNewItem(&first, AnswerMessage, item.Get(), false, NodeTag(3), 3);
    held.Manager.AddNewItem(&second, AnswerMessage, item.Get(), false, NodeTag(2), 4);
    // Withdraws only first's request for node 2. Second's request for the same node survives, so 2
    // requests remain queued and the answers are 0, 3 for first and 4 for second.
    held.Manager.ClearPendingItem(&first, NodeTag(2), AnswerMessage, nullptr);
    EXPECT_EQ(held.Manager.QueuedCount(), 2);
    held.Release();
    EXPECT_EQ(THeldManager::Answers(first, 2), (std::vector<int>{0, 3}));
    EXPECT_EQ(THeldManager::Answers(second, 1), (std::vector<int>{4}));
    held.Manager.UnRegisterControl(&first, AnswerMessage);
    // The worker's life follows the registrations: it stops with the last control and starts again
    // with the next RegisterControl.
    EXPECT_TRUE(held.Manager.Running()) << "a control is still registered";
    held.Manager.UnRegisterControl(&second, AnswerMessage);
    EXPECT_FALSE(held.Manager.Running());
    held.Manager.RegisterControl(&first);
    EXPECT_TRUE(held.Manager.Running()) << "a new thread for a new control";
    held.Manager.UnRegisterControl(&first, AnswerMessage);
}

// A folder tree that takes every folder's expand button from the thread, as it does for folders
// on network file systems.
class TThreadMarksTree : public TTestTreeview {
public:
    using TTestTreeview::TTestTreeview;

protected:
    // Every folder takes its mark from the thread; non-folders never do.
    bool ExpandMarkFromThread(TNamespace* ns) override { return ns->IsFolderItem(); }
};

struct TMarksCase {
    const char* Name;
    TFileObjects Objects;
    std::vector<std::pair<std::string, bool>> Expected;
};

class ExpandMarks : public TExplorerTest, public ::testing::WithParamInterface<TMarksCase> {};

// withSub holds a folder, withFiles holds only a file, and empty holds nothing. With folders only,
// withFiles gets no button. Once non-folders count as well, it does. empty gets no button in
// either case.
TEST_P(ExpandMarks, ButtonsFollowWhatTheFoldersHold)
{
    MakeDir("withSub/inner");
    MakeFile("withFiles/a.txt");
    MakeDir("empty");
    auto tree = std::make_unique<TThreadMarksTree>();
    TVETMiscOptions misc = tree->VETMiscOptions();
    // The change notifier thread is turned off, and the next assertion checks that the
    // threaded-mark option really took effect before the tree is filled.
    misc.Exclude(toChangeNotifierThread);
    tree->SetVETMiscOptions(misc);
    TVETFolderOptions folders = tree->VETFolderOptions();
    folders.Include(toThreadedExpandMark);
    tree->SetVETFolderOptions(folders);
    ASSERT_TRUE(tree->ThreadedExpandMarkOn());
    tree->SetFileObjects(GetParam().Objects);
    tree->resize(300, 400);
    tree->SetActive(true);
    tree->SetRootFolderCustomPath(QString::fromStdString(Dir()));
    PLazyNode root = tree->FirstNodeRaw();
    ASSERT_NE(root, nullptr);
    // Readying each top-level row is what sends its expand-mark request to the thread.
    for (PLazyNode node = root->ChildHead; node; node = node->NextLink)
        tree->EnsureNodeReady(node, false);
    const auto settled = [&] {
        for (const auto& [name, marked] : GetParam().Expected)
            if (PLazyNode node = RowNamed(*tree, name, root); !node || node->Has(nsMayHaveChildren) != marked)
                return false;
        return true;
    };
    // The wait's result is not checked. The loop below reports which row failed, or which row is
    // missing.
    WaitUntil(settled, 5000);
    for (const auto& [name, marked] : GetParam().Expected) {
        PLazyNode node = RowNamed(*tree, name, root);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->Has(nsMayHaveChildren), marked) << name;
    }
    // Expanding and collapsing with answers on their way, then going, leaves nothing behind.
    tree->SetNodeExpanded(RowNamed(*tree, "withSub", root), true);
    tree->RefreshNode(root);
    tree.reset();
    EXPECT_FALSE(TExpandMarkManager::Instance().Running());
}

INSTANTIATE_TEST_SUITE_P(
    FileObjects, ExpandMarks,
    ::testing::Values(
        TMarksCase{"FoldersOnly", {TFileObject::foFolders},
                   {{"withSub", true}, {"withFiles", false}, {"empty", false}}},
        TMarksCase{"FoldersAndFiles", {TFileObject::foFolders, TFileObject::foNonFolders},
                   {{"withSub", true}, {"withFiles", true}, {"empty", false}}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
