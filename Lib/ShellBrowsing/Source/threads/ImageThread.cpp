#include "ShellBrowsing/Source/threads/ImageThread.h"

#include "ShellBrowsing/Source/idlist/PIDLManager.h"

#include "Platform/core/Exceptions.h"
#include "Platform/core/PostedMessage.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

TImageThreadRequest::~TImageThreadRequest()
{
    PIDLFree(PIDL);
}

TShellImageThreadManager::TShellImageThreadManager(std::function<void(TImageThreadRequest&)> extract,
                                                   bool newestFirst)
    : FExtract(std::move(extract)), FNewestFirst(newestFirst)
{
}

TShellImageThreadManager::~TShellImageThreadManager()
{
    std::unique_lock lock(FLock);
    StopThread(lock);
}

bool TShellImageThreadManager::Registered(QObject* window) const
{
    return std::find(FControls.begin(), FControls.end(), window) != FControls.end();
}

void TShellImageThreadManager::RegisterControl(QObject* window)
{
    const std::lock_guard lock(FLock);
    if (Registered(window))
        return;
    FControls.push_back(window);
    StartThreadLocked();
}

void TShellImageThreadManager::EnsureThread()
{
    const std::lock_guard lock(FLock);
    StartThreadLocked();
}

void TShellImageThreadManager::StartThreadLocked()
{
    if (FThread.joinable())
        return;
    FStop = false;
    FThread = std::thread([this] { Execute(); });
}

void TShellImageThreadManager::SetThreadPriority(TThreadPriority priority)
{
    const std::lock_guard lock(FLock);
    FPriority = priority;
    ApplyPriority();
}

TThreadPriority TShellImageThreadManager::ThreadPriority()
{
    const std::lock_guard lock(FLock);
    return FPriority;
}

void TShellImageThreadManager::ApplyPriority()
{
    const int tid = FThreadId.load();
    if (tid == 0)
        return;
    static const int nice[] = {19, 10, 5, 0, -5, -10, -15};
    // why: raising the priority needs privileges; a refusal leaves the worker as it is.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice[static_cast<int>(FPriority)]);
}

std::deque<std::unique_ptr<TImageThreadRequest>>* TShellImageThreadManager::LockThreadList()
{
    FLock.lock();
    return FThread.joinable() ? &FQueue : nullptr;
}

void TShellImageThreadManager::UnlockThreadList()
{
    FLock.unlock();
}

void TShellImageThreadManager::UnRegisterControl(QObject* window, UINT messageId)
{
    ClearPendingItems(window, messageId);
    std::unique_lock lock(FLock);
    FControls.erase(std::remove(FControls.begin(), FControls.end(), window), FControls.end());
    if (FControls.empty())
        StopThread(lock);
}

void TShellImageThreadManager::StopThread(std::unique_lock<std::mutex>& lock)
{
    if (!FThread.joinable())
        return;
    FStop = true;
    FWake.notify_all();
    std::thread thread = std::move(FThread);
    lock.unlock();
    thread.join();
    lock.lock();
    FQueue.clear();
    FThreadId = 0;
}

void TShellImageThreadManager::AddNewItem(QObject* window, UINT messageId, PCItemIDList pidl, bool large, PLazyNode node,
                                    std::uintptr_t data)
{
    QueueItem(window, messageId, pidl, large, node, data, false);
}

void TShellImageThreadManager::InsertNewItem(QObject* window, UINT messageId, PCItemIDList pidl, bool large,
                                             PLazyNode node, std::uintptr_t data)
{
    QueueItem(window, messageId, pidl, large, node, data, true);
}

void TShellImageThreadManager::QueueItem(QObject* window, UINT messageId, PCItemIDList pidl, bool large,
                                         PLazyNode node, std::uintptr_t data, bool last)
{
    auto request = std::make_unique<TImageThreadRequest>();
    request->PIDL = PIDLMgr().CopyPIDL(pidl);
    request->Large = large;
    request->Window = window;
    request->Node = node;
    request->Data = data;
    request->MessageID = messageId;
    const std::lock_guard lock(FLock);
    if (!FThread.joinable())
        return;
    if (!Registered(window))
        throw EAssertionFailed("Trying to add Image Thread Item to a unregistered control");
    // The worker takes from the back when it serves the newest first, else from the front.
    if (last && FNewestFirst)
        FQueue.push_front(std::move(request));
    else
        FQueue.push_back(std::move(request));
    FWake.notify_one();
}

void TShellImageThreadManager::ClearPendingItem(QObject* window, PLazyNode node, UINT messageId,
                                          const std::function<void(TMessage&)>& dispatch)
{
    ClearPendingItemsOf(window, messageId, [node](PLazyNode item) { return item == node; }, dispatch);
}

void TShellImageThreadManager::ClearPendingItemsOf(QObject* window, UINT messageId,
                                                   const std::function<bool(PLazyNode)>& withdrawn,
                                                   const std::function<void(TMessage&)>& dispatch)
{
    {
        const std::lock_guard lock(FLock);
        if (FThread.joinable() && !Registered(window))
            throw EAssertionFailed("Trying to clear pending Image Thead Items from an unregistered control");
        std::erase_if(FQueue, [&](const auto& r) { return r->Window == window && withdrawn(r->Node); });
        if (FCurrent && FCurrent->Window == window && withdrawn(FCurrent->Node))
            FCurrentWithdrawn = true;
    }
    // why: after the lock no answer for these nodes can be posted any more; the ones already
    // posted are applied now, while the nodes still exist.
    for (TMessage& message : TakePostedMessages(window, messageId)) {
        if (dispatch)
            dispatch(message);
        else
            ReleaseItem(reinterpret_cast<TImageThreadRequest*>(message.WParam));
    }
}

// why: the answers already posted are dropped, not applied: every caller frees the nodes or gives
// their rows other items right after, so an applied answer would reach a node that is going or
// give a row its former item's icon.
void TShellImageThreadManager::ClearPendingItems(QObject* window, UINT messageId)
{
    ClearPendingItemsOf(window, messageId, [](PLazyNode) { return true; }, nullptr);
}

int TShellImageThreadManager::QueuedCount()
{
    const std::lock_guard lock(FLock);
    return static_cast<int>(FQueue.size());
}

bool TShellImageThreadManager::Running()
{
    const std::lock_guard lock(FLock);
    return FThread.joinable();
}

void TShellImageThreadManager::Execute()
{
    std::unique_lock lock(FLock);
    FThreadId = static_cast<int>(::syscall(SYS_gettid));
    ApplyPriority();
    for (;;) {
        FWake.wait(lock, [this] { return FStop || !FQueue.empty(); });
        if (FStop)
            return;
        // why: icons serve the newest request first, so the rows the user scrolled to last get
        // theirs first.
        std::unique_ptr<TImageThreadRequest> request;
        if (FNewestFirst) {
            request = std::move(FQueue.back());
            FQueue.pop_back();
        } else {
            request = std::move(FQueue.front());
            FQueue.pop_front();
        }
        FCurrent = request.get();
        FCurrentWithdrawn = false;
        lock.unlock();
        FExtract(*request);
        lock.lock();
        FCurrent = nullptr;
        // why: a posted event cannot be refused, so there is nothing to retry; a control that
        // left meanwhile gets nothing and the request is freed here.
        if (!FCurrentWithdrawn && !FStop && Registered(request->Window)) {
            QObject* window = request->Window;
            const UINT id = request->MessageID;
            PostMessageTo(window, TMessage{id, reinterpret_cast<WPARAM>(request.release()), 0, 0});
        }
    }
}
