#include "TreeView/Source/cache/LTWorkerThread.h"

#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/core/LazyTree.h"

#include <QMetaObject>

#include <algorithm>
#include <memory>

namespace {
std::unique_ptr<TWorkerThread> Worker;

// State bits of WM_CHANGESTATE; the request number rides above them in WParam.
constexpr WPARAM StopBit = 1, UseCacheBit = 2, ValidatingBit = 4, NeededBit = 8;
constexpr int RequestShift = 8;
} // namespace

TWorkerThread::TWorkerThread() : FThread([this] { Execute(); }) {}

TWorkerThread::~TWorkerThread()
{
    {
        std::lock_guard lock(FLock);
        FTerminated = true;
        FSignalled = true;
    }
    FWorkSignal.notify_all();
    if (FThread.joinable())
        FThread.join();
}

TWorkerThread* TWorkerThread::AcquireWorkerThread()
{
    if (!Worker)
        Worker.reset(new TWorkerThread()); // the constructor is the class's own
    ++Worker->FTreeRefCount;
    return Worker.get();
}

void TWorkerThread::ReleaseWorkerThread(TBaseLazyTree* tree)
{
    if (!Worker)
        return;
    --Worker->FTreeRefCount;
    tree->HaltCacheWorker();
    if (Worker->FTreeRefCount == 0)
        Worker.reset();
}

TWorkerThread* TWorkerThread::CacheWorker()
{
    return Worker.get();
}

void TWorkerThread::QueueTree(TBaseLazyTree* tree)
{
    LTAssert(tree != nullptr, "Tree must not be nil.");
    tree->ShiftTreeStates({}, tsStopValidation);
    {
        std::lock_guard lock(FLock);
        tree->FStopValidation = false;
        if (std::find(FWaitingTrees.begin(), FWaitingTrees.end(), tree) == FWaitingTrees.end()) {
            FWaitingTrees.push_back(tree);
            ++tree->FCacheRequest;
            tree->FInWorker = true;
        }
        FSignalled = true;
    }
    FWorkSignal.notify_one();
}

void TWorkerThread::DequeueTree(TBaseLazyTree* tree)
{
    LTAssert(tree != nullptr, "Tree must not be nil.");
    std::lock_guard lock(FLock);
    const auto it = std::find(FWaitingTrees.begin(), FWaitingTrees.end(), tree);
    if (it != FWaitingTrees.end()) {
        FWaitingTrees.erase(it);
        if (FActiveTree != tree)
            tree->FInWorker = false;
    }
}

bool TWorkerThread::Halt(TBaseLazyTree* tree)
{
    std::unique_lock lock(FLock);
    const auto it = std::find(FWaitingTrees.begin(), FWaitingTrees.end(), tree);
    if (it != FWaitingTrees.end())
        FWaitingTrees.erase(it);
    const bool wasActive = FActiveTree == tree;
    while (FActiveTree == tree) {
        // why: a halt asked for while the tree handles a change the worker sent cannot wait for
        // the worker, which waits for that handler. It need not: the worker looks at the stop
        // request before it walks the tree, and after its closing change it walks no more.
        if (FRunning == tree)
            break;
        if (FSending && FSent.Tree == tree) {
            RunSentChange(tree, lock);
            continue;
        }
        FReleased.wait(lock);
    }
    if (FActiveTree != tree)
        tree->FInWorker = false;
    return wasActive;
}

TBaseLazyTree* TWorkerThread::ActiveTree()
{
    std::lock_guard lock(FLock);
    return FActiveTree;
}

void TWorkerThread::RunSentChange(TBaseLazyTree* tree, std::unique_lock<std::mutex>& lock)
{
    if (!FSending || FSent.Tree != tree || FRunning)
        return;
    const TSentChange change = FSent;
    FRunning = tree;
    lock.unlock();
    const auto finish = [&] {
        lock.lock();
        FRunning = nullptr;
        FSending = false;
        FChangeRan.notify_all();
    };
    try {
        // why: a tree whose window is gone hears nothing from the worker.
        if (tree->WindowExists())
            tree->Perform(WM_CHANGESTATE, change.Enter, change.Leave);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TWorkerThread::SendStateChange(TBaseLazyTree* tree, WPARAM enter, LPARAM leave)
{
    std::unique_lock lock(FLock);
    FSent = {tree, enter, leave};
    FSending = true;
    // A halting GUI thread waits on FReleased; it runs the change itself.
    FReleased.notify_all();
    lock.unlock();
    // invariant: the tree outlives the call: destroying it halts the worker first, which runs
    // the change, so the queued call is never the only way out of the wait below.
    QMetaObject::invokeMethod(
        tree,
        [this, tree] {
            std::unique_lock guiLock(FLock);
            RunSentChange(tree, guiLock);
        },
        Qt::QueuedConnection);
    lock.lock();
    FChangeRan.wait(lock, [&] { return !FSending; });
}

void TWorkerThread::Execute()
{
    for (;;) {
        TBaseLazyTree* tree = nullptr;
        std::uint64_t request = 0;
        {
            std::unique_lock lock(FLock);
            FWorkSignal.wait(lock, [&] { return FSignalled; });
            FSignalled = false;
            if (FTerminated)
                return;
            if (FWaitingTrees.empty())
                continue;
            tree = FWaitingTrees.front();
            FWaitingTrees.pop_front();
            // why: the signal resets itself on every wait; more queued trees need another round.
            FSignalled = !FWaitingTrees.empty();
            FActiveTree = tree;
            request = tree->FCacheRequest;
        }
        const WPARAM tag = static_cast<WPARAM>(request) << RequestShift;
        bool result = false;
        bool failed = false;
        try {
            SendStateChange(tree, ValidatingBit | tag, UseCacheBit);
            if (!tree->FStopValidation.load())
                result = tree->RebuildPositionCache();
        } catch (...) {
            // why: a failing rebuild ends the worker; the trees keep walking without a cache.
            failed = true;
            result = false;
        }
        SendStateChange(tree, (result ? UseCacheBit : 0) | tag,
                        static_cast<LPARAM>(StopBit | ValidatingBit | (result ? NeededBit : 0)));
        {
            std::lock_guard lock(FLock);
            FActiveTree = nullptr;
            tree->FInWorker = std::find(FWaitingTrees.begin(), FWaitingTrees.end(), tree) != FWaitingTrees.end();
        }
        FReleased.notify_all();
        if (failed)
            return;
    }
}
