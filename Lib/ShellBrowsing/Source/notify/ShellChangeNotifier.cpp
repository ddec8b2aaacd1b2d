/*
 * Keeps one process-wide notifier that records the registered controls and runs up to three
 * threads: a dispatch thread, a shell source thread for shell registrations and a kernel thread
 * for kernel registrations. Register and unregister calls change a control's entry under FLock,
 * add or release a reference on the matching thread, and rebuild that thread's whole watch set
 * (UpdateWatches or UpdateKernelWatches). StopUnusedThreads then destroys each thread whose count
 * reached zero, the source threads before the dispatch thread they hold references on. The
 * dispatch thread posts batches to a hidden message window, and Deliver numbers each batch and
 * forwards it to every registered control.
 */
#include "ShellBrowsing/Source/notify/ShellChangeNotifier.h"

#include "ShellBrowsing/Source/common/ShellLibrary.h"
#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/namespace/ListedItems.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/notify/ChangeDispatchThread.h"
#include "ShellBrowsing/Source/notify/KernelChangeThread.h"
#include "ShellBrowsing/Source/notify/ShellAnnounce.h"
#include "ShellBrowsing/Source/notify/ShellSourceThread.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/core/MessageWindow.h"
#include "Platform/core/PostedMessage.h"

#include <algorithm>

namespace {

// A function-local static, so the notifier is created only by ChangeNotifier and destroyed by
// FreeChangeNotifier.
std::unique_ptr<TShellChangeNotifier>& Instance()
{
    static std::unique_ptr<TShellChangeNotifier> notifier;
    return notifier;
}

// The file-system folders behind a watched list: the trash's "files" folders for the trash, the
// folder that holds the list for the recently-used list and the bookmarks, nothing for Computer
// and the desktop (their items change only with the mount table).
std::vector<std::string> WatchedPaths(PCItemIDList folder)
{
    // Checks run in order: a list file wins, then the single-ID trash, then the desktop and
    // Computer, then a plain file-system path. For a list file "/x/y/list" the watched folder is
    // "/x/y"; with no '/' at all, find_last_of gives npos and the whole string is kept.
    const TPIDLManager& m = PIDLMgr();
    if (const std::string list = ListFileOfFolder(folder); !list.empty())
        return {list.substr(0, list.find_last_of('/'))};
    // Each trash folder adds its own "files" subfolder, so one trash list can yield several paths.
    if (m.IDCount(folder) == 1 && ItemKind(folder) == TItemKind::Trash) {
        std::vector<std::string> paths;
        for (const std::string& trash : TrashFolders())
            paths.push_back(trash + "/files");
        return paths;
    }
    if (m.IsDesktopFolder(folder) || (m.IDCount(folder) == 1 && ItemKind(folder) == TItemKind::Computer))
        return {};
    // An empty path means the folder has no file-system form, and it gets no watch.
    const std::string path = PIDLToFileSystemPath(folder);
    return path.empty() ? std::vector<std::string>() : std::vector<std::string>{path};
}

} // namespace

TShellChangeNotifier& ChangeNotifier()
{
    std::unique_ptr<TShellChangeNotifier>& notifier = Instance();
    // Calls StopShellBrowsingAtExit before the first notifier is made.
    if (!notifier) {
        StopShellBrowsingAtExit();
        notifier = std::make_unique<TShellChangeNotifier>();
    }
    return *notifier;
}

TShellChangeNotifier* ExistingChangeNotifier()
{
    return Instance().get();
}

void FreeChangeNotifier()
{
    std::unique_ptr<TShellChangeNotifier>& notifier = Instance();
    if (!notifier)
        return;
    // Unregistering first lets the threads stop through their counts, so the destructor does not
    // find them still running.
    notifier->UnRegisterAllControls();
    notifier.reset();
}

void AnnounceShellChange(TShellKitEventKind kind, const std::string& path1, const std::string& path2)
{
    // Never creates a notifier; without a running shell thread the announcement is dropped.
    TShellChangeNotifier* notifier = ExistingChangeNotifier();
    if (!notifier || !notifier->ShellThreadRunning())
        return;
    TPIDLHolder list1(PathToPIDLLexical(path1));
    // An empty second path becomes a null second list; if the first path gives no list, nothing is
    // posted.
    TPIDLHolder list2(path2.empty() ? nullptr : PathToPIDLLexical(path2));
    if (list1)
        notifier->PostShellChange(kind, list1.Get(), list2.Get());
}

TShellChangeNotifier::TShellChangeNotifier()
    : FWindow(std::make_unique<TMessageWindow>([this](TMessage& m) { HandleWindowMessage(m); },
                                               "vstVirtualNotifyWndClass"))
{
}

TShellChangeNotifier::~TShellChangeNotifier()
{
    // Any thread still alive means a registration was never ended; it is checked in the order
    // kernel, shell, dispatch.
    const char* still = FKernelThread ? ShellTexts::KernelStillRegistered
        : FShellThread                ? ShellTexts::ShellStillRegistered
        : FDispatchThread             ? ShellTexts::DispatchStillRegistered
                                      : nullptr;
    if (still) {
        try {
            // Throwing and catching at once routes the assertion through HandleCurrentException,
            // so the destructor itself never throws.
            throw EAssertionFailed(still);
        } catch (...) {
            HandleCurrentException();
        }
        // The source threads go before the dispatch thread they hold a reference on; batches still
        // queued to the window are then released.
        FKernelThread.reset();
        FShellThread.reset();
        FDispatchThread.reset();
        TakeBackPosted(FWindow.get());
    }
    // Each entry owns copies of its watch folders, so they are freed here.
    for (auto& entry : FControls)
        for (PItemIDList folder : entry->WatchFolders)
            PIDLFree(folder);
}

TShellChangeControl* TShellChangeNotifier::Find(const QObject* control)
{
    // A linear search by Key; every caller holds FLock while it runs and while it uses the entry.
    for (auto& entry : FControls)
        if (entry->Key == control)
            return entry.get();
    return nullptr;
}

bool TShellChangeNotifier::RegisterShellChangeNotify(QObject* control)
{
    if (!control)
        return false;
    const std::lock_guard guard(FLock);
    TShellChangeControl* entry = Find(control);
    // A second registration returns without another AddRef, so each control holds at most one
    // shell reference.
    if (entry && entry->ShellRegistered)
        return true;
    if (!entry)
        entry = AddControl(control);
    entry->ShellRegistered = true;
    StartThreads();
    FShellThread->AddRef();
    UpdateWatches();
    return true;
}

void TShellChangeNotifier::StartDispatchThread()
{
    if (FDispatchThread)
        return;
    // The batch pointer itself is posted as WPARAM; the window handler turns it back in
    // HandleWindowMessage.
    FDispatchThread = std::make_unique<TShellChangeDispatchThread>([this](TShellKitEventList* batch) {
        FWindow->PostMessage(VM_SHELLEVENTS, reinterpret_cast<WPARAM>(batch));
    });
    // A new dispatch thread takes the current filter and quiet-time settings, since the setters
    // reach only a running thread.
    FDispatchThread->SetFilterEvents(FFilterEvents);
    FDispatchThread->QuietTime = std::chrono::milliseconds(FQuietTime);
    FDispatchThread->Start();
}

void TShellChangeNotifier::StartKernelThread()
{
    if (FKernelThread)
        return;
    StartDispatchThread();
    FKernelThread = std::make_unique<TShellKernelChangeThread>(*FDispatchThread);
    FKernelThread->Start();
    // Each source thread started adds one dispatch reference; StopUnusedThreads releases it when
    // that source stops.
    FDispatchThread->AddRef();
}

void TShellChangeNotifier::StartThreads()
{
    if (FShellThread)
        return;
    StartDispatchThread();
    FShellThread = std::make_unique<TShellSourceThread>(*FDispatchThread);
    FShellThread->SetTranslateMyDocuments(FTranslateMyDocuments);
    FShellThread->Start();
    FDispatchThread->AddRef();
}

TShellChangeControl* TShellChangeNotifier::AddControl(QObject* control)
{
    FControls.push_back(std::make_unique<TShellChangeControl>());
    TShellChangeControl* entry = FControls.back().get();
    entry->Control = control;
    entry->Key = control;
    // A direct connection runs ControlDestroyed in the destroying thread, while the object still
    // exists.
    QObject::connect(control, &QObject::destroyed, FWindow.get(), [this, control] { ControlDestroyed(control); },
                     Qt::DirectConnection);
    return entry;
}

void TShellChangeNotifier::RemoveControl(TShellChangeControl* entry, QObject* control)
{
    // Batches already posted to the control are released, and the entry pointer is invalid after
    // the erase.
    TakeBackPosted(control);
    QObject::disconnect(control, &QObject::destroyed, FWindow.get(), nullptr);
    for (PItemIDList folder : entry->WatchFolders)
        PIDLFree(folder);
    FControls.erase(std::find_if(FControls.begin(), FControls.end(), [&](const auto& e) { return e.get() == entry; }));
}

bool TShellChangeNotifier::UnRegisterShellChangeNotify(QObject* control)
{
    const std::lock_guard guard(FLock);
    TShellChangeControl* entry = Find(control);
    if (!entry || !entry->ShellRegistered)
        return false;
    entry->ShellRegistered = false;
    if (FShellThread)
        FShellThread->Release();
    // why: a control still registered for kernel changes keeps the batches already on the way.
    if (!entry->KernelRegistered) {
        RemoveControl(entry, control);
    }
    UpdateWatches();
    StopUnusedThreads();
    return true;
}

bool TShellChangeNotifier::RegisterKernelChangeNotify(QObject* control, TKernelNotifyFilters filters)
{
    if (!control)
        return false;
    const std::lock_guard guard(FLock);
    TShellChangeControl* entry = Find(control);
    if (!entry)
        entry = AddControl(control);
    // Registering again with the same filters is a no-op; new filters only rebuild the watches and
    // add no reference.
    if (entry->KernelRegistered && entry->KernelFilters == filters)
        return true;
    entry->KernelFilters = filters;
    if (!entry->KernelRegistered) {
        entry->KernelRegistered = true;
        StartKernelThread();
        FKernelThread->AddRef();
    }
    UpdateKernelWatches();
    return true;
}

bool TShellChangeNotifier::UnRegisterKernelChangeNotify(QObject* control)
{
    const std::lock_guard guard(FLock);
    TShellChangeControl* entry = Find(control);
    if (!entry || !entry->KernelRegistered)
        return false;
    entry->KernelRegistered = false;
    // With an empty WatchFolder, UpdateKernelWatches gives this control no watch.
    entry->WatchFolder.clear();
    if (FKernelThread)
        FKernelThread->Release();
    if (!entry->ShellRegistered) {
        RemoveControl(entry, control);
    }
    UpdateKernelWatches();
    StopUnusedThreads();
    return true;
}

bool TShellChangeNotifier::ChangeWatchFolder(QObject* control, const QString& path)
{
    const std::lock_guard guard(FLock);
    TShellChangeControl* entry = Find(control);
    if (!entry)
        return false;
    // A watch folder is meaningful only with a kernel registration, so a misuse is raised as an
    // assertion.
    if (!entry->KernelRegistered)
        throw EAssertionFailed(ShellTexts::WatchFolderWithoutKernel);
    if (entry->WatchFolder != path) {
        entry->WatchFolder = path;
        // An unchanged path skips the rebuild; an empty path removes the control's kernel watch.
        UpdateKernelWatches();
    }
    return true;
}

void TShellChangeNotifier::RegisterKernelSpecialFolderWatch(int csidl)
{
    const std::lock_guard guard(FLock);
    if (!FKernelThread)
        throw EAssertionFailed(ShellTexts::SpecialWatchWithoutKernel);
    std::string path;
    TPIDLHolder virtualList;
    // Only the desktop and the documents folder get a virtual list; other ids resolve through a
    // special namespace and get none.
    switch (csidl) {
    case CSIDL_DESKTOP:
        path = PhysicalDesktopPath();
        virtualList.Reset(MakeDesktopPIDL());
        break;
    case CSIDL_PERSONAL:
        path = DocumentsPath();
        virtualList.Reset(MyDocumentsPIDL());
        break;
    default:
        if (const std::unique_ptr<TNamespace> folder = CreateSpecialNamespace(csidl))
            path = PIDLToFileSystemPath(folder->AbsolutePIDL());
        break;
    }
    if (path.empty())
        return; // no such folder here
    {
        const std::lock_guard special(FSpecialLock);
        // Fills Path, List and VirtualList in that order of TSpecialWatch.
        FSpecialWatches.push_back({path, TPIDLHolder(VolumePathToPIDL(path)), std::move(virtualList)});
    }
    UpdateKernelWatches();
}

void TShellChangeNotifier::UpdateKernelWatches()
{
    if (!FKernelThread)
        return;
    // Special folders are listed before the controls' folders; the kernel thread keeps at most
    // MaxWatches in set order, so they come first when the cap is hit.
    std::vector<TKernelWatch> watches;
    {
        const std::lock_guard special(FSpecialLock);
        for (const TSpecialWatch& folder : FSpecialWatches) {
            TKernelWatch& watch = watches.emplace_back();
            watch.Path = folder.Path;
            watch.Filters = SpecialFolderFilters;
            // The lists are copied, so the kernel thread owns its watch set apart from
            // FSpecialWatches.
            watch.List.Reset(PIDLMgr().CopyPIDL(folder.List.Get()));
            watch.VirtualList.Reset(PIDLMgr().CopyPIDL(folder.VirtualList.Get()));
            watch.Special = true;
        }
    }
    for (const auto& entry : FControls) {
        if (!entry->KernelRegistered || entry->WatchFolder.isEmpty())
            continue;
        TKernelWatch& watch = watches.emplace_back();
        // A control's path is normalized before it becomes the watch path and the source of its
        // list.
        watch.Path = NormalizePath(entry->WatchFolder.toStdString());
        watch.Filters = entry->KernelFilters;
        watch.List.Reset(VolumePathToPIDL(watch.Path));
    }
    FKernelThread->SetWatches(std::move(watches));
}

bool TShellChangeNotifier::UnRegisterChangeNotify(QObject* control)
{
    // Both registrations are ended, but only the shell result is returned.
    const bool shell = UnRegisterShellChangeNotify(control);
    UnRegisterKernelChangeNotify(control);
    return shell;
}

void TShellChangeNotifier::UnRegisterAllControls()
{
    // The keys are copied under the lock and unregistered outside it, because each UnRegister call
    // takes FLock itself.
    std::vector<QObject*> controls;
    {
        const std::lock_guard guard(FLock);
        for (const auto& entry : FControls)
            controls.push_back(const_cast<QObject*>(entry->Key));
    }
    for (QObject* control : controls)
        UnRegisterChangeNotify(control);
    // A source started by a setting alone has no registration whose end would stop it.
    const std::lock_guard guard(FLock);
    StopUnusedThreads();
}

int TShellChangeNotifier::RegisteredCount()
{
    const std::lock_guard guard(FLock);
    // Counts shell registrations only; kernel-only controls are not included.
    return static_cast<int>(std::count_if(FControls.begin(), FControls.end(), [](const auto& e) { return e->ShellRegistered; }));
}

void TShellChangeNotifier::ControlDestroyed(const QObject* control)
{
    const std::lock_guard guard(FLock);
    TShellChangeControl* entry = Find(control);
    if (!entry)
        return;
    // why: the control is going; it is unregistered without touching it.
    if (entry->ShellRegistered && FShellThread)
        FShellThread->Release();
    if (entry->KernelRegistered && FKernelThread)
        FKernelThread->Release();
    TakeBackPosted(const_cast<QObject*>(control));
    for (PItemIDList folder : entry->WatchFolders)
        PIDLFree(folder);
    FControls.erase(std::find_if(FControls.begin(), FControls.end(), [&](const auto& e) { return e.get() == entry; }));
    // Both watch sets are rebuilt, since the entry may have fed either.
    UpdateWatches();
    UpdateKernelWatches();
    StopUnusedThreads();
}

void TShellChangeNotifier::StopUnusedThreads()
{
    // A thread is destroyed only when no registration still holds a reference on it.
    if (FKernelThread && FKernelThread->RefCount() <= 0) {
        FKernelThread->SetPriority(TThreadPriority::tpNormal);
        FKernelThread.reset(); // terminates, wakes and waits for the thread
        if (FDispatchThread)
            FDispatchThread->Release();
        // why: the watches belong to the kernel registrations that are all gone now.
        const std::lock_guard special(FSpecialLock);
        FSpecialWatches.clear();
    }
    if (FShellThread && FShellThread->RefCount() <= 0) {
        FShellThread->SetPriority(TThreadPriority::tpNormal);
        FShellThread.reset(); // terminates, wakes and waits for the thread
        if (FDispatchThread)
            FDispatchThread->Release();
    }
    // The dispatch thread goes last; once it is gone, batches still queued for the window are
    // released so none leak.
    if (FDispatchThread && FDispatchThread->RefCount() <= 0) {
        FDispatchThread.reset();
        TakeBackPosted(FWindow.get());
    }
}

void TShellChangeNotifier::TakeBackPosted(QObject* receiver)
{
    // Each posted batch carries one reference, which is dropped here for every message taken back.
    for (const TMessage& message : TakePostedMessages(receiver, VM_SHELLEVENTS))
        reinterpret_cast<TShellKitEventList*>(message.WParam)->Release();
}

bool TShellChangeNotifier::WatchFolder(QObject* control, PCItemIDList folder)
{
    const std::lock_guard guard(FLock);
    TShellChangeControl* entry = Find(control);
    if (!entry || !entry->ShellRegistered || !folder)
        return false;
    // An equal folder is not added twice; the copy made below is owned by the entry.
    for (PCItemIDList known : entry->WatchFolders)
        if (ILIsEqual(known, folder))
            return true;
    entry->WatchFolders.push_back(PIDLMgr().CopyPIDL(folder));
    UpdateWatches();
    return true;
}

bool TShellChangeNotifier::UnwatchFolder(QObject* control, PCItemIDList folder)
{
    const std::lock_guard guard(FLock);
    TShellChangeControl* entry = Find(control);
    if (!entry)
        return false;
    auto& folders = entry->WatchFolders;
    // Folders are matched by ILIsEqual, so any equal list removes the stored copy.
    const auto it = std::find_if(folders.begin(), folders.end(), [&](PCItemIDList known) { return ILIsEqual(known, folder); });
    if (it == folders.end())
        return false;
    PIDLFree(*it);
    folders.erase(it);
    UpdateWatches();
    return true;
}

void TShellChangeNotifier::UnwatchAllFolders(QObject* control)
{
    const std::lock_guard guard(FLock);
    if (TShellChangeControl* entry = Find(control)) {
        for (PItemIDList folder : entry->WatchFolders)
            PIDLFree(folder);
        entry->WatchFolders.clear();
        UpdateWatches();
    }
}

void TShellChangeNotifier::UpdateWatches()
{
    if (!FShellThread)
        return;
    // Merges by path: two controls watching one folder share one entry, and each distinct list
    // that maps to a path becomes one of its Forms.
    TWatchSet watches;
    for (const auto& entry : FControls) {
        if (!entry->ShellRegistered)
            continue;
        for (PCItemIDList folder : entry->WatchFolders) {
            for (const std::string& path : WatchedPaths(folder)) {
                auto it = std::find_if(watches.begin(), watches.end(), [&](const auto& w) { return w->Path == path; });
                if (it == watches.end()) {
                    watches.push_back(std::make_unique<TWatchedFolder>());
                    watches.back()->Path = path;
                    it = watches.end() - 1;
                }
                auto& forms = (*it)->Forms;
                if (std::none_of(forms.begin(), forms.end(), [&](PCItemIDList f) { return ILIsEqual(f, folder); }))
                    forms.push_back(PIDLMgr().CopyPIDL(folder));
            }
        }
    }
    FShellThread->SetWatches(std::move(watches));
}

int TShellChangeNotifier::WatchedFolderCount()
{
    const std::lock_guard guard(FLock);
    return FShellThread ? FShellThread->WatchCount() : 0;
}

void TShellChangeNotifier::PostShellChange(TShellKitEventKind kind, PCItemIDList list1, PCItemIDList list2)
{
    const std::lock_guard guard(FLock);
    // A manual change goes through the shell source thread; without it the change is dropped.
    if (FShellThread)
        FShellThread->PostManualChange(kind, list1, list2);
}

void TShellChangeNotifier::NotifyEvent(TShellKitEventKind kind, PCItemIDList list1, PCItemIDList list2)
{
    const std::lock_guard guard(FLock);
    // Goes straight to the dispatch thread, bypassing both source threads; it is dropped when none
    // runs.
    if (FDispatchThread)
        FDispatchThread->AddEvent(kind, list1, list2);
}

bool TShellChangeNotifier::FilterEvents()
{
    const std::lock_guard guard(FLock);
    return FFilterEvents;
}

void TShellChangeNotifier::SetFilterEvents(bool value)
{
    const std::lock_guard guard(FLock);
    FFilterEvents = value;
    if (FDispatchThread)
        FDispatchThread->SetFilterEvents(value);
}

bool TShellChangeNotifier::TranslateMyDocuments()
{
    const std::lock_guard guard(FLock);
    return FTranslateMyDocuments;
}

void TShellChangeNotifier::SetTranslateMyDocuments(bool value)
{
    const std::lock_guard guard(FLock);
    FTranslateMyDocuments = value;
    // Starts the shell source thread even with no registration, which is why UnRegisterAllControls
    // ends with StopUnusedThreads.
    StartThreads();
    FShellThread->SetTranslateMyDocuments(value);
}

const TShellChangeControlList& TShellChangeNotifier::LockControlList()
{
    // FLock stays held after return; the list is valid only until UnlockControlList, which the
    // caller must call.
    FLock.lock();
    return FControls;
}

void TShellChangeNotifier::UnlockControlList()
{
    FLock.unlock();
}

void TShellChangeNotifier::SetQuietTimeForTesting(int milliseconds)
{
    const std::lock_guard guard(FLock);
    FQuietTime = milliseconds;
    if (FDispatchThread)
        FDispatchThread->QuietTime = std::chrono::milliseconds(milliseconds);
}

bool TShellChangeNotifier::ShellThreadRunning()
{
    const std::lock_guard guard(FLock);
    return FShellThread != nullptr;
}

bool TShellChangeNotifier::KernelThreadRunning()
{
    const std::lock_guard guard(FLock);
    return FKernelThread != nullptr;
}

std::vector<std::string> TShellChangeNotifier::KernelWatchedFolders()
{
    const std::lock_guard guard(FLock);
    return FKernelThread ? FKernelThread->WatchedPaths() : std::vector<std::string>();
}

bool TShellChangeNotifier::DispatchThreadRunning()
{
    const std::lock_guard guard(FLock);
    return FDispatchThread != nullptr;
}

void TShellChangeNotifier::StripDuplicateEvents(std::vector<TShellKitEvent*>& events)
{
    const TPIDLManager& m = PIDLMgr();
    // Event i is dropped when its folder lies inside another event's folder or equals an earlier
    // one. With /a, /a/b and /a, the second goes (inside /a) and so does the third (equal to the
    // first).
    std::vector<bool> drop(events.size(), false);
    for (std::size_t i = 0; i < events.size(); ++i) {
        for (std::size_t j = 0; j < events.size() && !drop[i]; ++j) {
            // Events without PIDL1 are never compared, so they are always kept.
            if (i == j || drop[j] || !events[i]->PIDL1 || !events[j]->PIDL1)
                continue;
            const bool equal = ILIsEqual(events[i]->PIDL1, events[j]->PIDL1);
            // invariant: of equal events the first stays, so two equal events never drop each other.
            if ((equal && j < i) || (!equal && m.IsSubPIDL(events[i]->PIDL1, events[j]->PIDL1)))
                drop[i] = true;
        }
    }
    std::vector<TShellKitEvent*> kept;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Dropped events are deleted here; the vector owns its events.
        if (drop[i])
            delete events[i];
        else
            kept.push_back(events[i]);
    }
    events.swap(kept);
}

void TShellChangeNotifier::HandleWindowMessage(TMessage& message)
{
    if (message.Msg == VM_SHELLEVENTS)
        Deliver(reinterpret_cast<TShellKitEventList*>(message.WParam));
}

void TShellChangeNotifier::Deliver(TShellKitEventList* batch)
{
    {
        const std::lock_guard guard(FLock);
        // FSerial gives each batch a rising ID under FLock.
        batch->ID = ++FSerial;
        std::vector<QPointer<QObject>> receivers;
        for (const auto& entry : FControls)
            if (entry->ShellRegistered || entry->KernelRegistered)
                receivers.push_back(entry->Control);
        // All references are added before any post, so a receiver that releases early cannot free
        // the batch under later posts.
        batch->AddToRefCount(static_cast<int>(receivers.size()));
        for (const QPointer<QObject>& receiver : receivers) {
            if (receiver)
                PostMessageTo(receiver.data(), TMessage{VM_SHELLEVENTS, reinterpret_cast<WPARAM>(batch), 0, 0});
            else
                batch->Release();
        }
    }
    // Drops the reference carried by the window's own message; with two live receivers, the batch
    // then lives until both release it.
    batch->Release();
}
