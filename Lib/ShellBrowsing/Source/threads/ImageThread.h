#pragma once
// TShellImageThreadManager: a process-wide worker that answers questions about items which
// would stall the GUI thread (an item's icon, whether a folder has children). A control
// registers, queues requests that name an item, a node and a message, and gets each answer
// back as that message posted to it (WParam: the request, which the receiver frees with
// ReleaseItem). The worker never touches a node or a widget: the node travels only as a value.
// The worker runs from the first registered control to the last. Requests that name a control
// which is not registered are a programming error: while the worker runs they raise
// EAssertionFailed; with no worker at all a new request is dropped.

#include "ShellBrowsing/Source/idlist/PIDL.h"
#include "ShellBrowsing/Source/threads/ShellThread.h"

#include "TreeView/Source/core/LTTypes.h"

#include "Platform/core/Messages.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

struct TImageThreadRequest {
    PItemIDList PIDL = nullptr; // owned copy of the item's absolute list
    bool Large = false;
    QObject* Window = nullptr;
    PLazyNode Node = nullptr;
    std::uintptr_t Data = 0;
    UINT MessageID = 0;
    int ImageIndex = -1;   // the icon thread's answer
    int ChildrenFound = 0; // the expand-mark thread's answer: 1 when the folder has children
    ~TImageThreadRequest();
};

class TShellImageThreadManager {
public:
    // `extract` answers one request on the worker; `newestFirst` serves the request queued last
    // first (otherwise they are served in queue order).
    TShellImageThreadManager(std::function<void(TImageThreadRequest&)> extract, bool newestFirst);
    ~TShellImageThreadManager();
    TShellImageThreadManager(const TShellImageThreadManager&) = delete;
    TShellImageThreadManager& operator=(const TShellImageThreadManager&) = delete;

    // Registers the control and starts the worker when none runs.
    void RegisterControl(QObject* window);
    // Withdraws the control's requests, including the answers `messageId` posted to it and not
    // yet taken.
    void UnRegisterControl(QObject* window, UINT messageId);
    void AddNewItem(QObject* window, UINT messageId, PCItemIDList pidl, bool large, PLazyNode node,
                    std::uintptr_t data = 0);
    // As AddNewItem, but at the end the worker serves last: for a worker that serves the newest
    // first, after every request queued already; otherwise in queue order like any other.
    void InsertNewItem(QObject* window, UINT messageId, PCItemIDList pidl, bool large, PLazyNode node,
                       std::uintptr_t data = 0);
    // Starts the worker when none runs (it stops again with the last control's unregistering).
    void EnsureThread();
    // Kept for the workers to come, and applied to the running one.
    void SetThreadPriority(TThreadPriority priority);
    TThreadPriority ThreadPriority();
    // The worker's thread id (0 while none runs).
    int ThreadId() const { return FThreadId.load(); }
    // The queued requests, in the order opposite to that in which the worker serves them when it
    // serves the newest first, else in that order; nil without a worker. The worker waits until
    // UnlockThreadList, which every LockThreadList needs; never call it from the worker.
    std::deque<std::unique_ptr<TImageThreadRequest>>* LockThreadList();
    void UnlockThreadList();
    // Applies (through `dispatch`) every answer already posted to the window, so that they reach
    // the node while it exists, then drops the node's queued requests.
    void ClearPendingItem(QObject* window, PLazyNode node, UINT messageId,
                          const std::function<void(TMessage&)>& dispatch);
    // Applies (through `dispatch`) every answer already posted to the window, then drops the
    // queued requests of the nodes that `withdrawn` names; other nodes keep theirs.
    void ClearPendingItemsOf(QObject* window, UINT messageId, const std::function<bool(PLazyNode)>& withdrawn,
                             const std::function<void(TMessage&)>& dispatch);
    // Drops every queued request of the window and every answer posted to it.
    void ClearPendingItems(QObject* window, UINT messageId);
    static void ReleaseItem(TImageThreadRequest* request) { delete request; }

    int QueuedCount();
    bool Running();

private:
    void Execute();
    void StopThread(std::unique_lock<std::mutex>& lock);
    void StartThreadLocked();
    void ApplyPriority();
    bool Registered(QObject* window) const;
    void QueueItem(QObject* window, UINT messageId, PCItemIDList pidl, bool large, PLazyNode node,
                   std::uintptr_t data, bool last);

    const std::function<void(TImageThreadRequest&)> FExtract;
    const bool FNewestFirst;
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::unique_ptr<TImageThreadRequest>> FQueue;
    std::vector<QObject*> FControls;
    std::thread FThread;
    bool FStop = false;
    TThreadPriority FPriority = TThreadPriority::tpNormal;
    std::atomic<int> FThreadId{0};
    // The request being answered, and whether it was withdrawn meanwhile.
    TImageThreadRequest* FCurrent = nullptr;
    bool FCurrentWithdrawn = false;
};
