#pragma once
// TShellChangeNotifier: the one process-wide change notifier. Controls register for shell
// changes; the first registration starts the shell source and the dispatch thread, the last
// unregistration stops the source and then the dispatch thread. Each batch of events reaches
// every registered control on the GUI thread as the posted message VM_SHELLEVENTS (WParam: the
// TShellKitEventList; the receiver owns one reference and calls Release).
//
// Linux has no desktop-wide change feed: a control names the folders it shows (WatchFolder,
// UnwatchFolder) and the source watches the union of them; a folder no control needs any more
// is released.
// A control that dies while registered is unregistered, and the batches posted to it and not
// yet delivered are taken back and released.
//
// A control may also register for kernel changes: one folder (ChangeWatchFolder, a path) watched
// on its own, not its subfolders, with the control's filters, plus the special folders asked for
// by number. The kernel source starts with the first such registration and stops with the last
// one, which also ends the special-folder watches; its batches reach every registered control as
// the shell source's do.

#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/notify/KernelChangeThread.h"
#include "ShellBrowsing/Source/notify/ShellEvents.h"

#include "Platform/core/Messages.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TMessageWindow;
class TShellChangeDispatchThread;
class TShellKernelChangeThread;
class TShellSourceThread;

enum : UINT {
    VM_SHELLEVENTS = 0x8033,
    VM_STOPCHANGETHREAD = 0x8036,
    VM_MANUALCHANGE = 0x803C,
};

struct TShellChangeControl {
    bool ShellRegistered = false;
    bool KernelRegistered = false;
    QPointer<QObject> Control;
    QString WatchFolder;                // the kernel source's folder ("" for none)
    TKernelNotifyFilters KernelFilters; // what the kernel source counts there
    const QObject* Key = nullptr;
    std::vector<PItemIDList> WatchFolders; // owned
};

using TShellChangeControlList = std::vector<std::unique_ptr<TShellChangeControl>>;

class TShellChangeNotifier {
public:
    TShellChangeNotifier();
    ~TShellChangeNotifier();
    TShellChangeNotifier(const TShellChangeNotifier&) = delete;
    TShellChangeNotifier& operator=(const TShellChangeNotifier&) = delete;

    bool RegisterShellChangeNotify(QObject* control);
    bool UnRegisterShellChangeNotify(QObject* control);
    // The kernel source: true; an already kernel-registered control only takes the new filters.
    bool RegisterKernelChangeNotify(QObject* control, TKernelNotifyFilters filters);
    bool UnRegisterKernelChangeNotify(QObject* control);
    // Moves a kernel-registered control's watch; false for a control not registered at all.
    // Raises EAssertionFailed for a control registered for shell changes only.
    bool ChangeWatchFolder(QObject* control, const QString& path);
    // Watches a special folder (CSIDL_*) for every control; needs a kernel registration (raises
    // EAssertionFailed otherwise). Changes inside the desktop or documents folder are reported
    // once more under the desktop or the documents item.
    void RegisterKernelSpecialFolderWatch(int csidl);
    // Both registrations end; the result is the shell part's.
    bool UnRegisterChangeNotify(QObject* control);
    void UnRegisterAllControls();
    int RegisteredCount();

    // The folders a control shows; events come for them and their items.
    bool WatchFolder(QObject* control, PCItemIDList folder);
    bool UnwatchFolder(QObject* control, PCItemIDList folder);
    void UnwatchAllFolders(QObject* control);
    // Folders the source watches now (0 while no source runs).
    int WatchedFolderCount();

    // Announces a change made by this program (while the source runs).
    void PostShellChange(TShellKitEventKind kind, PCItemIDList list1, PCItemIDList list2);
    // Adds an event to the dispatch thread directly (while it runs).
    void NotifyEvent(TShellKitEventKind kind, PCItemIDList list1, PCItemIDList list2);

    bool FilterEvents();
    void SetFilterEvents(bool value);
    // Whether the shell source reports a change inside the documents folder, seen under the
    // path the file system gives that folder, once more under the documents item (on from
    // creation). Setting it starts the source.
    bool TranslateMyDocuments();
    void SetTranslateMyDocuments(bool value);
    // Locks the registered controls and returns them; every call needs its UnlockControlList.
    const TShellChangeControlList& LockControlList();
    void UnlockControlList();
    // Removes every event whose first list equals or lies inside the first list of another
    // event of the list (frees it), keeping the first of equal events.
    static void StripDuplicateEvents(std::vector<TShellKitEvent*>& events);

    bool ShellThreadRunning();
    bool DispatchThreadRunning();
    bool KernelThreadRunning();
    // The folders the kernel source watches now (none while it does not run).
    std::vector<std::string> KernelWatchedFolders();
    // The quiet time of the dispatch thread, for the tests (750 ms).
    void SetQuietTimeForTesting(int milliseconds);

private:
    TShellChangeControl* Find(const QObject* control);
    // A new entry for `control`, forgotten again when the control goes.
    TShellChangeControl* AddControl(QObject* control);
    // Drops the entry of a control registered for nothing any more, with its batches on the way.
    void RemoveControl(TShellChangeControl* entry, QObject* control);
    void StartThreads();
    void StartDispatchThread();
    void StartKernelThread();
    void UpdateKernelWatches();
    void StopUnusedThreads();
    void UpdateWatches();
    void ControlDestroyed(const QObject* control);
    void HandleWindowMessage(TMessage& message);
    void Deliver(TShellKitEventList* batch);
    void TakeBackPosted(QObject* receiver);

    std::recursive_mutex FLock; // the control list's lock
    TShellChangeControlList FControls;
    std::unique_ptr<TShellChangeDispatchThread> FDispatchThread;
    std::unique_ptr<TShellSourceThread> FShellThread;
    std::unique_ptr<TShellKernelChangeThread> FKernelThread;
    std::mutex FSpecialLock; // the special-folder watches; taken after FLock
    struct TSpecialWatch {
        std::string Path;
        TPIDLHolder List;
        TPIDLHolder VirtualList;
    };
    std::vector<TSpecialWatch> FSpecialWatches;
    std::unique_ptr<TMessageWindow> FWindow;
    std::uint32_t FSerial = 0;
    bool FFilterEvents = true;
    bool FTranslateMyDocuments = true;
    int FQuietTime = 750;
};

// The process-wide notifier, made on first request.
TShellChangeNotifier& ChangeNotifier();
// The notifier if it exists (nil otherwise): announcing needs no notifier.
TShellChangeNotifier* ExistingChangeNotifier();
// Unregisters every control, stops the threads and frees the notifier (the library's end).
void FreeChangeNotifier();
