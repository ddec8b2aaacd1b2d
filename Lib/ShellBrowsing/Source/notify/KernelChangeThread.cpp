#include "ShellBrowsing/Source/notify/KernelChangeThread.h"

#include "ShellBrowsing/Source/notify/ChangeDispatchThread.h"
#include "ShellBrowsing/Source/notify/ShellEvents.h"

#include <cerrno>
#include <set>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t SelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::uint32_t TShellKernelChangeThread::InotifyMask(TKernelNotifyFilters filters)
{
    std::uint32_t mask = SelfEvents | IN_ONLYDIR;
    // why: inotify has one set of name events for files and folders; the IN_ISDIR flag of each
    // event tells them apart (Counts), so the two filters stay exact.
    if (filters.Contains(knfFileName) || filters.Contains(knfDirName))
        mask |= NameEvents;
    // why: inotify has no attribute-only event; IN_ATTRIB also comes for changed times, owner,
    // link count and extended attributes.
    if (filters.Contains(knfAttributes))
        mask |= IN_ATTRIB;
    // why: there is no size-only event; every write counts, also one that keeps the size.
    if (filters.Contains(knfSize) || filters.Contains(knfLastWrite))
        mask |= IN_MODIFY;
    // why: inotify reports every read, not the lazily updated access time; only who asks gets it.
    if (filters.Contains(knfLastAccess))
        mask |= IN_ACCESS;
    // why: a birth time cannot be changed here; a set time arrives as IN_ATTRIB.
    if (filters.Contains(knfCreation))
        mask |= IN_ATTRIB;
    // why: owner, mode and access-list changes arrive as IN_ATTRIB with the other metadata.
    if (filters.Contains(knfSecurity))
        mask |= IN_ATTRIB;
    return mask;
}

bool TShellKernelChangeThread::Counts(TKernelNotifyFilters filters, std::uint32_t mask)
{
    if (mask & (SelfEvents | IN_IGNORED))
        return true;
    if (mask & NameEvents)
        return filters.Contains((mask & IN_ISDIR) ? knfDirName : knfFileName);
    return (mask & InotifyMask(filters) & (IN_ATTRIB | IN_MODIFY | IN_ACCESS)) != 0;
}

TShellKernelChangeThread::TShellKernelChangeThread(TShellChangeDispatchThread& dispatch)
    : TShellThread(false), FDispatch(dispatch)
{
    FInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    FWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TShellKernelChangeThread::~TShellKernelChangeThread()
{
    Terminate();
    WaitFor();
    for (int fd : {FInotify, FWakeFd})
        if (fd >= 0)
            ::close(fd);
}

void TShellKernelChangeThread::Wake()
{
    const std::uint64_t one = 1;
    if (FWakeFd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(FWakeFd, &one, sizeof one);
}

void TShellKernelChangeThread::Terminate()
{
    TShellThread::Terminate();
    Wake();
}

void TShellKernelChangeThread::SetWatches(std::vector<TKernelWatch> watches)
{
    {
        const std::lock_guard guard(FPendingLock);
        FPending = std::move(watches);
        FChanged = true;
    }
    Wake();
}

std::vector<std::string> TShellKernelChangeThread::WatchedPaths()
{
    const std::lock_guard guard(FPathsLock);
    return FWatchedPaths;
}

void TShellKernelChangeThread::Execute()
{
    if (FInotify < 0 || FWakeFd < 0)
        return;
    while (!Terminated()) {
        pollfd fds[2] = {{FWakeFd, POLLIN, 0}, {FInotify, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (Terminated())
            return;
        try {
            if (fds[0].revents & POLLIN) {
                std::uint64_t ignored = 0;
                [[maybe_unused]] const ssize_t got = ::read(FWakeFd, &ignored, sizeof ignored);
                Rebuild();
            }
            if (fds[1].revents & POLLIN)
                ReadInotify();
        } catch (...) {
            // A failed report loses that change only; the source goes on.
        }
    }
}

void TShellKernelChangeThread::Rebuild()
{
    {
        const std::lock_guard guard(FPendingLock);
        if (!FChanged)
            return;
        FChanged = false;
        FWatches.swap(FPending);
        FPending.clear();
    }
    for (const auto& [wd, indexes] : FByDescriptor)
        ::inotify_rm_watch(FInotify, wd);
    FByDescriptor.clear();
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < FWatches.size() && FByDescriptor.size() < MaxWatches; ++i) {
        const TKernelWatch& watch = FWatches[i];
        if (!watch.List)
            continue;
        // why: two paths of one folder (a link) share a descriptor; the masks add up then.
        std::uint32_t mask = InotifyMask(watch.Filters);
        const int wd = ::inotify_add_watch(FInotify, watch.Path.c_str(), mask | IN_MASK_ADD);
        if (wd < 0)
            continue; // a folder that cannot be watched is skipped
        FByDescriptor[wd].push_back(i);
        paths.push_back(watch.Path);
    }
    const std::lock_guard guard(FPathsLock);
    FWatchedPaths.swap(paths);
}

void TShellKernelChangeThread::ReadInotify()
{
    alignas(inotify_event) char buffer[16 * 1024];
    std::set<std::size_t> changed;
    for (;;) {
        const ssize_t got = ::read(FInotify, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // why: events were lost; any folder may have changed, so every one is reported.
            if (event->mask & IN_Q_OVERFLOW)
                for (const auto& [wd, indexes] : FByDescriptor)
                    changed.insert(indexes.begin(), indexes.end());
            const auto it = FByDescriptor.find(event->wd);
            if (it == FByDescriptor.end())
                continue;
            for (std::size_t index : it->second)
                if (Counts(FWatches[index].Filters, event->mask))
                    changed.insert(index);
        }
    }
    for (std::size_t index : changed)
        Report(index);
}

void TShellKernelChangeThread::Report(std::size_t index)
{
    const TKernelWatch& watch = FWatches[index];
    const bool invalid = !IsFolder(watch.Path);
    FDispatch.AddEvent(TShellKitEventKind::UPDATEDIR, watch.List.Get(), nullptr, 0, 0, invalid);
    // A folder inside a special folder known by a virtual list is reported under it too.
    const TPIDLManager& m = PIDLMgr();
    for (const TKernelWatch& special : FWatches) {
        if (!special.Special || !special.VirtualList || !special.List
            || !m.IsSubPIDL(watch.List.Get(), special.List.Get()))
            continue;
        PCItemIDList rest = watch.List.Get();
        for (int i = m.IDCount(special.List.Get()); i > 0; --i)
            rest = m.NextID(rest);
        const TPIDLHolder moved(m.AppendPIDL(special.VirtualList.Get(), rest));
        if (moved && !ILIsEqual(moved.Get(), watch.List.Get()))
            FDispatch.AddEvent(TShellKitEventKind::UPDATEDIR, moved.Get(), nullptr, 0, 0, invalid);
    }
    if (invalid)
        Unwatch(index);
}

void TShellKernelChangeThread::Unwatch(std::size_t index)
{
    for (auto it = FByDescriptor.begin(); it != FByDescriptor.end(); ++it) {
        auto& indexes = it->second;
        std::erase(indexes, index);
        if (indexes.empty()) {
            ::inotify_rm_watch(FInotify, it->first);
            FByDescriptor.erase(it);
            break;
        }
    }
    const std::lock_guard guard(FPathsLock);
    std::erase(FWatchedPaths, FWatches[index].Path);
}
