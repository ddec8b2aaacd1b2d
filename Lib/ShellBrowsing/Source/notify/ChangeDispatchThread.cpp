/*
 * Collects change events from any thread into a queue, folding them into folder updates and
 * merging duplicates while filtering is on, and hands them out in batches from its own thread.
 * AddEvent queues under the inherited Lock and then raises FNewEvents under FWakeLock, while Queue
 * raises FWoken. Execute sleeps until FWoken is set, waits out the quiet windows, then swaps the
 * whole queue into a new event list and passes it to the delivery callback. Wherever both locks
 * are held, Lock is taken first, then FWakeLock.
 */
#include "ShellBrowsing/Source/notify/ChangeDispatchThread.h"

#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

TShellChangeDispatchThread::TShellChangeDispatchThread(std::function<void(TShellKitEventList*)> deliver)
    : TShellThread(false), FDeliver(std::move(deliver))
{
    BuildRecycleLists();
}

TShellChangeDispatchThread::~TShellChangeDispatchThread()
{
    // The thread is stopped and joined before the queue and lists it reads are freed.
    Terminate();
    WaitFor();
    for (TShellKitEvent* event : FQueue)
        delete event;
    for (PItemIDList list : FRecycleLists)
        PIDLFree(list);
}

void TShellChangeDispatchThread::BuildRecycleLists()
{
    const std::lock_guard guard(Lock);
    // Index 0 is the virtual trash, which RecycleListOf tests last.
    FRecycleLists.push_back(MakeItem(TItemKind::Trash));
    std::vector<std::string> folders = TrashFolders();
    // The home trash is kept even when it does not exist yet, and the lists are built lexically,
    // so its events still map to the trash.
    if (std::find(folders.begin(), folders.end(), HomeTrashPath()) == folders.end())
        folders.insert(folders.begin(), HomeTrashPath());
    for (const std::string& folder : folders)
        if (PItemIDList list = PathToPIDLLexical(folder))
            FRecycleLists.push_back(list);
}

void TShellChangeDispatchThread::Terminate()
{
    TShellThread::Terminate();
    {
        // FWoken is set under FWakeLock before the notify, so Execute cannot miss the wake between
        // checking its predicate and starting to wait.
        const std::lock_guard guard(FWakeLock);
        FWoken = true;
    }
    FWake.notify_all();
}

PCItemIDList TShellChangeDispatchThread::RecycleListOf(PCItemIDList list) const
{
    // Real trash folders are tried before the virtual trash, so an event inside one maps to that
    // folder.
    for (std::size_t i = 1; i < FRecycleLists.size(); ++i)
        if (PIDLMgr().IsSubPIDL(list, FRecycleLists[i]))
            return FRecycleLists[i];
    if (!FRecycleLists.empty() && PIDLMgr().IsSubPIDL(list, FRecycleLists[0]))
        return FRecycleLists[0];
    return nullptr;
}

TShellKitEvent* TShellChangeDispatchThread::Queued(TShellKitEventKind kind, PCItemIDList list1, std::uint32_t value1) const
{
    for (TShellKitEvent* event : FQueue) {
        if (event->Kind != kind)
            continue;
        // FREESPACE events match by their first value and all others by their first list, with two
        // nil lists counting as equal.
        if (kind == TShellKitEventKind::FREESPACE ? event->DWord1 == value1
                                                   : (list1 == nullptr && event->PIDL1 == nullptr) || ILIsEqual(event->PIDL1, list1))
            return event;
    }
    return nullptr;
}

void TShellChangeDispatchThread::Queue(TShellKitEventKind kind, PCItemIDList list1, PCItemIDList list2,
                                       std::uint32_t value1, std::uint32_t value2, bool invalid)
{
    // This runs with Lock held; raising FWoken lets a sleeping Execute start its quiet windows.
    FQueue.push_back(new TShellKitEvent(kind, list1, list2, value1, value2, invalid));
    {
        const std::lock_guard guard(FWakeLock);
        FWoken = true;
    }
    FWake.notify_all();
}

void TShellChangeDispatchThread::AddEvent(TShellKitEventKind kind, PCItemIDList list1, PCItemIDList list2,
                                          std::uint32_t value1, std::uint32_t value2, bool invalid)
{
    {
        const std::lock_guard guard(Lock);
        AddEventLocked(kind, list1, list2, value1, value2, invalid);
    }
    // FNewEvents is set after Lock is released, and also for a merged event, so Execute's current
    // quiet window counts as busy.
    const std::lock_guard guard(FWakeLock);
    FNewEvents = true;
}

void TShellChangeDispatchThread::AddEventLocked(TShellKitEventKind kind, PCItemIDList list1, PCItemIDList list2,
                                                std::uint32_t value1, std::uint32_t value2, bool invalid)
{
    using K = TShellKitEventKind;
    // With filtering off, every event is queued as it came, with no merging.
    if (!FFilterEvents.load()) {
        Queue(kind, list1, list2, value1, value2, invalid);
        return;
    }
    const TPIDLManager& m = PIDLMgr();
    switch (kind) {
    case K::CREATE:
    case K::DELETE:
    case K::MKDIR:
    case K::RMDIR: {
        // Example: deleting Home/a/b.txt queues UPDATEDIR of Home/a, which then passes through the
        // UPDATEDIR case and the merging below.
        TPIDLHolder parent(m.StripLastID(m.CopyPIDL(list1)));
        if (parent)
            AddEventLocked(K::UPDATEDIR, parent.Get(), nullptr, 0, 0, invalid);
        return;
    }
    case K::RENAMEFOLDER:
    case K::RENAMEITEM: {
        TPIDLHolder parent1(m.StripLastID(m.CopyPIDL(list1)));
        TPIDLHolder parent2(m.StripLastID(m.CopyPIDL(list2)));
        // Renames carry no invalid mark, and a rename within one folder gives a single update.
        if (parent1)
            AddEventLocked(K::UPDATEDIR, parent1.Get(), nullptr, 0, 0, false);
        if (parent2 && !ILIsEqual(parent1.Get(), parent2.Get()))
            AddEventLocked(K::UPDATEDIR, parent2.Get(), nullptr, 0, 0, false);
        return;
    }
    case K::UPDATEDIR:
        // Example: an UPDATEDIR inside a real trash folder queues one UPDATEDIR of that folder and
        // one of the virtual trash, each only when not already queued. The event's own list and
        // invalid mark are dropped.
        if (PCItemIDList recycle = RecycleListOf(list1)) {
            if (!Queued(K::UPDATEDIR, recycle, 0))
                Queue(K::UPDATEDIR, recycle, nullptr, 0, 0, false);
            if (!Queued(K::UPDATEDIR, FRecycleLists[0], 0))
                Queue(K::UPDATEDIR, FRecycleLists[0], nullptr, 0, 0, false);
            return;
        }
        break;
    case K::UPDATEITEM:
        if (RecycleListOf(list1))
            return;
        break;
    default:
        break;
    }
    if (TShellKitEvent* queued = Queued(kind, list1, value1)) {
        // why: a folder's change and its removal often come one after the other; the merged
        // event must still say the folder is gone.
        queued->InvalidNamespace = queued->InvalidNamespace || invalid;
        return;
    }
    Queue(kind, list1, list2, value1, value2, invalid);
}

void TShellChangeDispatchThread::Execute()
{
    while (!Terminated()) {
        {
            std::unique_lock guard(FWakeLock);
            FWake.wait(guard, [this] { return FWoken || Terminated(); });
            if (Terminated())
                return;
            // The batch goes out after a whole quiet time without new events, or at the latest
            // after MaxWaitQuietTimes of them.
            // why: a folder that never rests (a log, a build's temporary files) would otherwise
            // hold back every batch for good, the changes of every other folder with it.
            const auto deadline = std::chrono::steady_clock::now() + MaxWaitQuietTimes * QuietTime;
            // Example with 750 ms: the event that woke the thread also set FNewEvents, so the
            // first window counts as busy. If nothing else arrives, the batch goes out after about
            // 1500 ms; under steady events it goes out at 3000 ms, after four windows.
            bool more = true;
            while (more && !Terminated() && std::chrono::steady_clock::now() < deadline) {
                // Only termination ends a window early; a notify from Queue re-checks the
                // predicate and the wait goes on.
                FWake.wait_for(guard, QuietTime, [this] { return Terminated(); });
                more = FNewEvents;
                FNewEvents = false;
            }
            if (Terminated())
                return;
        }
        auto* batch = new TShellKitEventList();
        {
            const std::lock_guard guard(Lock);
            {
                const std::lock_guard wake(FWakeLock);
                // FWoken is cleared together with the swap, so an event queued after this point
                // wakes the next round.
                FWoken = false;
            }
            std::vector<TShellKitEvent*>& events = batch->LockList();
            events.swap(FQueue);
            batch->UnlockList();
        }
        // This reference is released at once when the batch is empty or there is no callback;
        // otherwise it passes to FDeliver.
        batch->AddRef();
        if (batch->Count() == 0 || !FDeliver)
            batch->Release();
        else
            FDeliver(batch);
    }
}
