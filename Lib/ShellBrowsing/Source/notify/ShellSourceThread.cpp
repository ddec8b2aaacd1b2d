/*
 * Turns inotify events on the watched folders, changes to the mount table and changes the program
 * posts into shell events for the dispatch thread. Other threads touch only the pending fields,
 * under FPendingLock (SetWatches, PostManualChange), and then write the eventfd. Execute wakes
 * from poll, puts the newest watch set in force, forwards the posted changes, and reads inotify
 * and the mount table. Each change is named once for every list under which its folder is watched
 * (TWatch::Forms), and Announce repeats a change inside the documents folder's file-system list
 * under the documents item.
 */
#include "ShellBrowsing/Source/notify/ShellSourceThread.h"

#include <algorithm>

#include "ShellBrowsing/Source/namespace/ListedItems.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/notify/ChangeDispatchThread.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// IN_ONLYDIR makes inotify_add_watch fail for a path that is not a folder, so ApplyWatches skips
// that entry; the SELF bits report the watched folder itself going away.
constexpr std::uint32_t WatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// HandleMountChange compares two of these sets to find volumes that were added or removed.
std::set<std::string> MountPoints()
{
    std::set<std::string> points;
    for (const TVolume& volume : UserVolumes())
        points.insert(volume.MountPoint);
    return points;
}

// The list of a child of a folder known by `form`: a trash item under the virtual trash, an
// entry under any other form; nil under the recently-used list and the bookmarks, whose items
// are not the files of the folder that holds the list.
PItemIDList ChildOf(PCItemIDList form, const std::string& folderPath, const std::string& name)
{
    const TPIDLManager& m = PIDLMgr();
    if (!ListFileOfFolder(form).empty())
        return nullptr;
    // A form counts as the trash only when it is the single-ID trash item itself; its children are
    // built from the full path, and every other form's child from the bare name.
    const bool trash = m.IDCount(form) == 1 && ItemKind(form) == TItemKind::Trash;
    TPIDLHolder item(trash ? MakeItem(TItemKind::TrashEntry, folderPath + "/" + name) : MakeItem(TItemKind::Entry, name));
    // Nil when MakeItem fails; otherwise a new list that the caller frees (the callers hold it in
    // a TPIDLHolder).
    return item ? m.AppendPIDL(form, item.Get()) : nullptr;
}

} // namespace

// The TWatch entries in FByDescriptor point at these lists, so they stay valid only while FWatches
// holds this folder.
TWatchedFolder::~TWatchedFolder()
{
    for (PItemIDList form : Forms)
        PIDLFree(form);
}

TShellSourceThread::TShellSourceThread(TShellChangeDispatchThread& dispatch)
    : TShellThread(false), FDispatch(dispatch)
{
    // A descriptor stays -1 when its call fails: Execute then returns at once without inotify or
    // the wake-up descriptor, and it runs without mount watching when only FMounts failed.
    FInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    FWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    FMounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    // The starting snapshot, so the first mount-table signal reports only volumes that changed
    // after construction.
    FVolumes = MountPoints();
}

TShellSourceThread::~TShellSourceThread()
{
    // The thread must leave poll before the descriptors close, or it could wait on closed or
    // reused descriptors.
    Terminate();
    WaitFor();
    for (int fd : {FInotify, FWakeFd, FMounts})
        if (fd >= 0)
            ::close(fd);
}

void TShellSourceThread::Wake()
{
    // Adds one to the eventfd counter; several wakes before the thread reads merge into one
    // readable state and one read.
    const std::uint64_t one = 1;
    if (FWakeFd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(FWakeFd, &one, sizeof one);
}

void TShellSourceThread::Terminate()
{
    TShellThread::Terminate();
    // Called after the flag is set, so the loop's check right after poll sees it.
    Wake();
}

void TShellSourceThread::SetWatches(TWatchSet watches)
{
    {
        const std::lock_guard guard(FPendingLock);
        // Only the newest set is kept; a set replaced before the thread applied it is freed
        // without being applied.
        FPendingWatches = std::move(watches);
        FWatchesChanged = true;
    }
    Wake();
}

void TShellSourceThread::PostManualChange(TShellKitEventKind kind, PCItemIDList list1, PCItemIDList list2)
{
    {
        const std::lock_guard guard(FPendingLock);
        // The copies let the caller free its lists at once; the thread forwards the changes in the
        // order they were posted.
        FManual.push_back({kind, TPIDLHolder(PIDLMgr().CopyPIDL(list1)), TPIDLHolder(PIDLMgr().CopyPIDL(list2))});
    }
    Wake();
}

int TShellSourceThread::WatchCount()
{
    return FWatchCount.load();
}

void TShellSourceThread::Execute()
{
    if (FInotify < 0 || FWakeFd < 0)
        return;
    // Worked out once per run; when either form cannot be made or both are the same list,
    // FPhysicalDocuments stays nil and no change is repeated.
    if (const std::string documents = DocumentsPath(); !documents.empty()) {
        FPhysicalDocuments.Reset(VolumePathToPIDL(documents));
        FVirtualDocuments.Reset(MyDocumentsPIDL());
        if (!FPhysicalDocuments || !FVirtualDocuments || ILIsEqual(FPhysicalDocuments.Get(), FVirtualDocuments.Get())) {
            FPhysicalDocuments.Reset();
            FVirtualDocuments.Reset();
        }
    }
    while (!Terminated()) {
        pollfd fds[3] = {{FWakeFd, POLLIN, 0}, {FInotify, POLLIN, 0}, {FMounts, POLLPRI, 0}};
        const int count = FMounts >= 0 ? 3 : 2;
        // A timeout of -1 blocks until a descriptor is ready; EINTR retries, and any other poll
        // error ends the thread.
        if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (Terminated())
            return;
        try {
            // The wake-up is handled before inotify, so a new watch set is in force before this
            // round's events are matched to descriptors.
            if (fds[0].revents & POLLIN) {
                std::uint64_t ignored = 0;
                [[maybe_unused]] const ssize_t got = ::read(FWakeFd, &ignored, sizeof ignored);
                ApplyWatches();
                std::vector<TManualChange> manual;
                {
                    const std::lock_guard guard(FPendingLock);
                    manual.swap(FManual);
                }
                // Posted changes go straight to the dispatch thread and bypass Announce, so they
                // are never repeated under the documents item.
                for (const TManualChange& change : manual)
                    FDispatch.AddEvent(change.Kind, change.List1.Get(), change.List2.Get());
            }
            if (fds[1].revents & POLLIN)
                ReadInotify();
            // The mount table reports a change with POLLPRI or POLLERR, not with POLLIN.
            if (count == 3 && (fds[2].revents & (POLLPRI | POLLERR)))
                HandleMountChange();
        } catch (...) {
            // A failed announcement loses that event only; the source goes on.
        }
    }
}

void TShellSourceThread::ApplyWatches()
{
    {
        const std::lock_guard guard(FPendingLock);
        if (!FWatchesChanged)
            return;
        FWatchesChanged = false;
        // The pending set comes into force; the previous folders move to FPendingWatches and
        // clear() frees them, and after that only the old map's descriptors are read.
        FWatches.swap(FPendingWatches);
        FPendingWatches.clear();
    }
    std::map<int, TWatch> next;
    for (const auto& folder : FWatches) {
        // inotify returns the existing descriptor when the same file-system object is added again,
        // so two folders sharing an object fall into one TWatch and their forms add up; Path keeps
        // the first.
        const int wd = ::inotify_add_watch(FInotify, folder->Path.c_str(), WatchMask);
        if (wd < 0)
            continue;
        TWatch& watch = next[wd];
        if (watch.Path.empty())
            watch.Path = folder->Path;
        watch.Forms.insert(watch.Forms.end(), folder->Forms.begin(), folder->Forms.end());
    }
    // Descriptors missing from the new map are removed; their later IN_IGNORED finds no entry and
    // is skipped.
    for (const auto& [wd, watch] : FByDescriptor)
        if (!next.count(wd))
            ::inotify_rm_watch(FInotify, wd);
    FByDescriptor.swap(next);
    FWatchCount = static_cast<int>(FByDescriptor.size());
}

void TShellSourceThread::Announce(TShellKitEventKind kind, PCItemIDList list1, PCItemIDList list2)
{
    FDispatch.AddEvent(kind, list1, list2);
    if (!FTranslateMyDocuments || !FPhysicalDocuments)
        return;
    const TPIDLHolder moved1(UnderDocumentsItem(list1));
    const TPIDLHolder moved2(UnderDocumentsItem(list2));
    // One moved list is enough; the other side is passed unchanged, so a rename out of the
    // documents folder pairs a moved list with an original one.
    if (moved1 || moved2)
        FDispatch.AddEvent(kind, moved1 ? moved1.Get() : list1, moved2 ? moved2.Get() : list2);
}

PItemIDList TShellSourceThread::UnderDocumentsItem(PCItemIDList list) const
{
    const TPIDLManager& m = PIDLMgr();
    PCItemIDList physical = FPhysicalDocuments.Get();
    // ILIsParent with false accepts any depth below the documents folder.
    if (!list || !(ILIsEqual(physical, list) || ILIsParent(physical, list, false)))
        return nullptr;
    PCItemIDList rest = list;
    // Skips the documents folder's own IDs: with a 3-ID folder list and a 5-ID item list, the last
    // 2 IDs are appended to the documents item.
    for (int i = m.IDCount(physical); i > 0; --i)
        rest = m.NextID(rest);
    return m.AppendPIDL(FVirtualDocuments.Get(), rest);
}

void TShellSourceThread::AnnounceChild(TShellKitEventKind kind, const TWatch& watch, const std::string& name)
{
    // One event for each form that yields a child; forms that yield nil (list folders) are
    // skipped.
    for (PCItemIDList form : watch.Forms) {
        TPIDLHolder child(ChildOf(form, watch.Path, name));
        if (child)
            Announce(kind, child.Get(), nullptr);
    }
}

void TShellSourceThread::AnnounceListChange(const TWatch& watch, const std::string& name)
{
    for (PCItemIDList form : watch.Forms) {
        const std::string list = ListFileOfFolder(form);
        // Only a change to that exact file updates the folder that shows the list.
        if (!list.empty() && list == watch.Path + "/" + name)
            Announce(TShellKitEventKind::UPDATEDIR, form, nullptr);
    }
}

void TShellSourceThread::ReadInotify()
{
    using K = TShellKitEventKind;
    struct TMoveFrom {
        int Wd;
        std::string Name;
        bool Folder;
    };
    std::map<std::uint32_t, TMoveFrom> moves;
    alignas(inotify_event) char buffer[64 * 1024];
    // Reads until the nonblocking queue is empty, so the halves of a move that arrive in separate
    // reads still meet in `moves`.
    for (;;) {
        const ssize_t length = ::read(FInotify, buffer, sizeof buffer);
        if (length <= 0)
            break;
        // Stops when less than a header remains; `at` moves past the header and its padded name.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* namePtr = buffer + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            // strnlen drops the NUL padding after the name.
            const std::string name = event.len ? std::string(namePtr, ::strnlen(namePtr, event.len)) : std::string();
            const bool folder = event.mask & IN_ISDIR;
            // After an overflow, events were lost, so every form of every watch is refreshed as a
            // whole.
            if (event.mask & IN_Q_OVERFLOW) {
                for (const auto& [wd, watch] : FByDescriptor)
                    for (PCItemIDList form : watch.Forms)
                        Announce(K::UPDATEDIR, form, nullptr);
                continue;
            }
            const auto found = FByDescriptor.find(event.wd);
            if (found == FByDescriptor.end())
                continue;
            const TWatch& watch = found->second;
            // The kernel dropped the watch; its entry and the count go with it, and `watch` is not
            // used after the erase.
            if (event.mask & IN_IGNORED) {
                FByDescriptor.erase(found);
                FWatchCount = static_cast<int>(FByDescriptor.size());
                continue;
            }
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                for (PCItemIDList form : watch.Forms)
                    Announce(K::RMDIR, form, nullptr);
                continue;
            }
            // Runs for every named event, before the handling by kind below.
            if (!name.empty())
                AnnounceListChange(watch, name);
            // An unnamed event concerns the watched folder itself; of these, only an attribute
            // change is reported.
            if (name.empty()) {
                if (event.mask & IN_ATTRIB)
                    for (PCItemIDList form : watch.Forms)
                        Announce(K::ATTRIBUTES, form, nullptr);
                continue;
            }
            if (event.mask & IN_CREATE) {
                AnnounceChild(folder ? K::MKDIR : K::CREATE, watch, name);
            } else if (event.mask & IN_DELETE) {
                AnnounceChild(folder ? K::RMDIR : K::DELETE, watch, name);
            } else if (event.mask & IN_MOVED_FROM) {
                // Held until the IN_MOVED_TO with the same cookie; a move whose other half never
                // comes is handled after the loop.
                moves[event.cookie] = {event.wd, name, folder};
            } else if (event.mask & IN_MOVED_TO) {
                const auto from = moves.find(event.cookie);
                const auto fromWatch = from == moves.end() ? FByDescriptor.end() : FByDescriptor.find(from->second.Wd);
                if (fromWatch == FByDescriptor.end()) {
                    // Moved in from an unwatched place, so it is reported as a new item.
                    AnnounceChild(folder ? K::MKDIR : K::CREATE, watch, name);
                } else {
                    // why: a folder open under several paths (links) shows the rename under each.
                    const std::vector<PItemIDList>& fromForms = fromWatch->second.Forms;
                    // Forms are paired by index, and the shorter side repeats its last form: 2
                    // source forms and 1 target form give pairs (0,0) and (1,0).
                    const std::size_t count = std::max(fromForms.size(), watch.Forms.size());
                    for (std::size_t i = 0; i < count; ++i) {
                        PCItemIDList fromForm = fromForms[std::min(i, fromForms.size() - 1)];
                        PCItemIDList toForm = watch.Forms[std::min(i, watch.Forms.size() - 1)];
                        TPIDLHolder oldItem(ChildOf(fromForm, fromWatch->second.Path, from->second.Name));
                        TPIDLHolder newItem(ChildOf(toForm, watch.Path, name));
                        if (oldItem && newItem)
                            Announce(folder ? K::RENAMEFOLDER : K::RENAMEITEM, oldItem.Get(), newItem.Get());
                    }
                }
                if (from != moves.end())
                    moves.erase(from);
            } else if (event.mask & IN_MODIFY) {
                // Writes reported on a subfolder's entry are ignored.
                if (!folder)
                    AnnounceChild(K::UPDATEITEM, watch, name);
            } else if (event.mask & IN_ATTRIB) {
                AnnounceChild(K::ATTRIBUTES, watch, name);
            }
        }
    }
    // A name moved out of the watched folders is gone from them.
    for (const auto& [cookie, from] : moves)
        if (const auto watch = FByDescriptor.find(from.Wd); watch != FByDescriptor.end())
            AnnounceChild(from.Folder ? K::RMDIR : K::DELETE, watch->second, from.Name);
}

// Points present now but not before are announced as DRIVEADD and points that vanished as
// DRIVEREMOVED, each as Computer followed by the volume.
void TShellSourceThread::HandleMountChange()
{
    // why: the mount table signals again only after it was read through the descriptor polled.
    char buffer[4096];
    ::lseek(FMounts, 0, SEEK_SET);
    while (::read(FMounts, buffer, sizeof buffer) > 0) {
    }
    const std::set<std::string> now = MountPoints();
    const auto announce = [this](TShellKitEventKind kind, const std::string& mountPoint) {
        TPIDLHolder computer(MakeItem(TItemKind::Computer));
        TPIDLHolder volume(MakeItem(TItemKind::Volume, mountPoint));
        TPIDLHolder list(PIDLMgr().AppendPIDL(computer.Get(), volume.Get()));
        Announce(kind, list.Get(), nullptr);
    };
    for (const std::string& point : now)
        if (!FVolumes.count(point))
            announce(TShellKitEventKind::DRIVEADD, point);
    for (const std::string& point : FVolumes)
        if (!now.count(point))
            announce(TShellKitEventKind::DRIVEREMOVED, point);
    // Kept for the next comparison; a signal that changes no user volume announces nothing.
    FVolumes = now;
}
