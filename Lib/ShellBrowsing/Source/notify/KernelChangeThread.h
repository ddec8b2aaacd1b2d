#pragma once
// TShellKernelChangeThread: the kernel change source. It watches single folders (not their
// subfolders) through inotify: the folders kernel-registered controls name and the special
// folders asked for. Any counted change in a folder becomes one UPDATEDIR of that folder for
// the dispatch thread, flagged InvalidNamespace when the folder is gone (its watch then ends);
// a folder inside a special folder that has a virtual list is reported once more under it.
//
// The notifier hands the whole watch set over (SetWatches) and the thread rebuilds its inotify
// watches from it at once; the thread waits in poll() and never polls on a timer.

#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/threads/ShellThread.h"

#include "Platform/core/Set.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class TShellChangeDispatchThread;

// What a kernel-registered control wants reported about its folder.
enum TKernelNotifyFilter {
    knfFileName, knfDirName, knfAttributes, knfSize, knfLastWrite, knfLastAccess, knfCreation, knfSecurity,
};
using TKernelNotifyFilters = TSet<TKernelNotifyFilter>;

// The filters of the special-folder watches.
inline constexpr TKernelNotifyFilters SpecialFolderFilters{knfFileName, knfDirName, knfAttributes, knfSize,
                                                          knfLastWrite};

// One folder to watch.
struct TKernelWatch {
    std::string Path;
    TKernelNotifyFilters Filters;
    TPIDLHolder List;        // the folder's list
    TPIDLHolder VirtualList; // special folders only: the list it is also known by (may be nil)
    bool Special = false;
};

class TShellKernelChangeThread : public TShellThread {
public:
    // The inotify events a filter set counts (the folder's own end is always watched).
    static std::uint32_t InotifyMask(TKernelNotifyFilters filters);
    // Whether an inotify event of that mask counts under the filters.
    static bool Counts(TKernelNotifyFilters filters, std::uint32_t mask);
    // why: the set keeps the bound it has always had (64 with the wake-up), so many open
    // folders cannot use up the inotify watches that every program of the user shares.
    static constexpr std::size_t MaxWatches = 63;

    explicit TShellKernelChangeThread(TShellChangeDispatchThread& dispatch);
    ~TShellKernelChangeThread() override;

    // Replaces the watch set (any thread) and wakes the thread to rebuild.
    void SetWatches(std::vector<TKernelWatch> watches);
    // The folders watched now, in set order (for tests).
    std::vector<std::string> WatchedPaths();

    void Terminate() override;

protected:
    void Execute() override;

private:
    void Wake();
    void Rebuild();
    void ReadInotify();
    void Report(std::size_t index);
    void Unwatch(std::size_t index);

    TShellChangeDispatchThread& FDispatch;
    int FInotify = -1;
    int FWakeFd = -1;
    std::mutex FPendingLock;
    std::vector<TKernelWatch> FPending;
    bool FChanged = false;
    std::vector<TKernelWatch> FWatches; // this thread only
    std::map<int, std::vector<std::size_t>> FByDescriptor; // descriptor -> indexes into FWatches
    std::mutex FPathsLock;
    std::vector<std::string> FWatchedPaths;
};
