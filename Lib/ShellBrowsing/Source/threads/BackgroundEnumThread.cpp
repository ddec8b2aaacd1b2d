/*
 * Lists a folder on a worker thread and hands its items to a receiver in batches of growing size,
 * each posted as VM_ENUMBATCH with ownership of the batch in WParam. Execute builds one namespace
 * per item, optionally keys and sorts each batch with KeyEnumEntry and EnumEntryLess, and sends it
 * through Post. Post checks the receiver under FPostLock, the lock Cancel takes to clear it.
 * File-level atomics shared by all threads let tests pause a listing and count live and held
 * threads.
 */
#include "ShellBrowsing/Source/threads/BackgroundEnumThread.h"

#include "ShellBrowsing/Source/namespace/ItemTexts.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/Namespace.h"

#include "Platform/core/PostedMessage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Shared by every thread: a hold point set here affects each listing that reaches a check after it
// is set.
std::atomic<TShellBackGndEnumThread::THoldPoint> HoldPoint{TShellBackGndEnumThread::THoldPoint::None};
std::atomic<bool> HoldReleased{false};
std::atomic<int> LiveThreads{0};
std::atomic<int> HeldThreads{0};

// why: a small first batch paints the first rows at once; doubling keeps the receiver's merges
// at O(n log n) for the whole folder.
constexpr std::size_t FirstBatchSize = 64;

} // namespace

bool KeyEnumEntry(TEnumEntry& entry)
{
    PCItemIDList relative = PIDLMgr().GetPointerToLastID(entry.Item->AbsolutePIDL());
    if (!relative || ItemKind(relative) != TItemKind::Entry)
        return false;
    entry.Folder = entry.Item->IsFolderItem();
    entry.Name = ItemName(relative);
    entry.Key = NameSortKey(entry.Name);
    return true;
}

bool EnumEntryLess(const TEnumEntry& a, const TEnumEntry& b)
{
    // Folders sort before non-folders, so folder "b" precedes file "a"; equal keys fall back to
    // the name's bytes.
    if (a.Folder != b.Folder)
        return a.Folder;
    if (a.Key != b.Key)
        return a.Key < b.Key;
    return a.Name < b.Name;
}

TEnumBatch::~TEnumBatch()
{
    // Items still set here were never taken; a taker clears Item, and deleting null does nothing.
    for (TEnumEntry& entry : Entries)
        delete entry.Item;
}

TShellBackGndEnumThread::TShellBackGndEnumThread(PCItemIDList folder, QObject* receiver, TFileObjects objects,
                                                 bool keyed, std::uint64_t ticket)
    : TShellThread(false), FFolder(PIDLMgr().CopyPIDL(folder)), FObjects(objects), FKeyed(keyed), FTicket(ticket),
      FReceiver(receiver)
{
    ++LiveThreads;
}

TShellBackGndEnumThread::~TShellBackGndEnumThread()
{
    Cancel();
    WaitFor();
    PIDLFree(FFolder);
    --LiveThreads;
}

void TShellBackGndEnumThread::HoldForTesting(THoldPoint point)
{
    HoldReleased = false;
    HoldPoint = point;
}

void TShellBackGndEnumThread::ReleaseHoldForTesting()
{
    HoldReleased = true;
}

int TShellBackGndEnumThread::LiveThreadsForTesting()
{
    return LiveThreads.load();
}

int TShellBackGndEnumThread::HeldThreadsForTesting()
{
    return HeldThreads.load();
}

void TShellBackGndEnumThread::Cancel()
{
    {
        const std::lock_guard lock(FPostLock);
        // Clearing under the lock means a Post already running finishes first, and any later Post
        // sees null; Terminate then stops the enumeration loop.
        FReceiver = nullptr;
    }
    Terminate();
}

bool TShellBackGndEnumThread::Post(std::unique_ptr<TEnumBatch> batch)
{
    batch->Ticket = FTicket;
    const std::lock_guard lock(FPostLock);
    // With no receiver, the unique_ptr frees the batch and its items on return.
    if (!FReceiver)
        return false;
    PostMessageTo(FReceiver, TMessage{VM_ENUMBATCH, reinterpret_cast<WPARAM>(batch.release()), 0, 0});
    return true;
}

void TShellBackGndEnumThread::Execute()
{
    // The items point at this folder while they are made here; the receiver moves them under
    // its own namespace of the same folder when it takes them.
    TNamespace folder(PIDLMgr().CopyPIDL(FFolder));
    auto batch = std::make_unique<TEnumBatch>();
    batch->Keyed = FKeyed;
    bool keyed = FKeyed;
    std::size_t batchSize = FirstBatchSize;
    bool first = true;
    const auto send = [&](bool last) {
        if (keyed)
            std::sort(batch->Entries.begin(), batch->Entries.end(), EnumEntryLess);
        batch->Keyed = keyed;
        batch->Last = last;
        // A refused post means Cancel ran, and returning false makes the caller stop enumerating.
        if (!Post(std::move(batch)))
            return false;
        batch = std::make_unique<TEnumBatch>();
        // Only a first batch that is not the last pauses, so a folder that fits in one batch is
        // never held.
        if (first && !last && HoldPoint.load() == THoldPoint::AfterFirstBatch) {
            SetSuspended(true);
            CheckSuspended();
        }
        first = false;
        return !Terminated();
    };
    const bool opened = folder.OkToBrowse() && folder.ShellFolder();
    if (!opened) {
        // An unopenable folder still gets one empty last batch, so the receiver stops waiting.
        batch->Failed = true;
        send(true);
        return;
    }
    if (HoldPoint.load() == THoldPoint::BeforeFirstBatch) {
        SetSuspended(true);
        CheckSuspended();
    }
    if (HoldPoint.load() == THoldPoint::BeforeFirstBatchUnreleased) {
        ++HeldThreads;
        while (!HoldReleased.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --HeldThreads;
    }
    try {
        folder.EnumerateFolder(FObjects, [&](TNamespace& parent, PItemIDList relative, bool& stop) {
            auto item = std::make_unique<TNamespace>(relative, &parent);
            TEnumEntry entry;
            entry.Item = item.get();
            // One item that cannot be keyed turns keying off for the rest of the listing, so the
            // current batch and all later ones go out unsorted with Keyed false.
            if (keyed && !KeyEnumEntry(entry))
                keyed = false;
            if (!keyed)
                entry.Folder = item->IsFolderItem();
            batch->Entries.push_back(std::move(entry));
            // Released only after push_back succeeded, so a throwing push_back leaves the item to
            // the unique_ptr.
            item.release();
            if (batch->Entries.size() >= batchSize) {
                // The limit doubles before each send, giving batches of 64, 128, 256 and so on;
                // after 448 items, three batches have gone out.
                batchSize *= 2;
                stop = !send(false);
            }
            stop = stop || Terminated();
            return true;
        });
    } catch (...) {
        // What was read is still handed over; the receiver must not wait for more.
    }
    // A cancelled listing sends no last batch, because its receiver was already cleared.
    if (!Terminated())
        send(true);
}
