#pragma once
// TWorkerThread: the one background thread of the process that rebuilds the position caches of
// large trees. Trees queue themselves when their cache went stale; the worker takes them one by
// one, runs each tree's RebuildPositionCache and reports the start and the end of the rebuild to
// the tree by a sent message (WM_CHANGESTATE): the tree's states change on the GUI thread while
// the worker waits.
//
// invariant: the worker touches a tree only between taking it from the queue and releasing it;
// it never calls events, painting or any GUI code itself. It waits for the GUI thread only in a
// send, and a GUI thread that waits for it (Halt) runs the pending send of its tree meanwhile,
// so neither waits for the other for good.

#include "Platform/core/Messages.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class TBaseLazyTree;

class TWorkerThread {
public:
    // Every tree holds one reference from construction to destruction; the first creates the
    // thread, the last ends it and waits for its end.
    static TWorkerThread* AcquireWorkerThread();
    static void ReleaseWorkerThread(TBaseLazyTree* tree);
    // The worker of the process, or nil while no tree exists.
    static TWorkerThread* CacheWorker();

    // Appends the tree unless it is queued already and wakes the worker; the tree's stop request
    // is cleared.
    void QueueTree(TBaseLazyTree* tree);
    void DequeueTree(TBaseLazyTree* tree);
    // Removes the tree from the queue or, while the worker rebuilds its cache, waits until it has
    // stopped, running the state changes the worker sends to the tree meanwhile. True when a
    // running rebuild was stopped.
    bool Halt(TBaseLazyTree* tree);
    // The tree being rebuilt right now (nil between rounds).
    TBaseLazyTree* ActiveTree();
    int TreeRefCount() const { return FTreeRefCount; }

private:
    friend struct std::default_delete<TWorkerThread>;
    TWorkerThread();
    ~TWorkerThread();
    void Execute();
    // Runs WM_CHANGESTATE on the tree's (the GUI) thread and returns once it has run there.
    void SendStateChange(TBaseLazyTree* tree, WPARAM enter, LPARAM leave);
    // On the GUI thread: runs the change sent to `tree` when one waits. `lock` holds FLock.
    void RunSentChange(TBaseLazyTree* tree, std::unique_lock<std::mutex>& lock);

    // A state change the worker waits on.
    struct TSentChange {
        TBaseLazyTree* Tree = nullptr;
        WPARAM Enter = 0;
        LPARAM Leave = 0;
    };

    std::mutex FLock;
    std::condition_variable FWorkSignal;
    // Signalled when the worker releases a tree and when it sends a change.
    std::condition_variable FReleased;
    std::condition_variable FChangeRan;
    bool FSignalled = false;
    bool FTerminated = false;
    std::deque<TBaseLazyTree*> FWaitingTrees;
    TBaseLazyTree* FActiveTree = nullptr;
    TSentChange FSent;
    bool FSending = false;   // FSent waits to run
    TBaseLazyTree* FRunning = nullptr; // the tree whose sent change runs on the GUI thread now
    int FTreeRefCount = 0; // changed on the GUI thread only
    std::thread FThread;
};
