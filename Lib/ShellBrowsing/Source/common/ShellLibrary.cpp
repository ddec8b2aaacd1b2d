#include "ShellBrowsing/Source/common/ShellLibrary.h"

#include "ShellBrowsing/Source/icons/ShellSysImages.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/notify/ShellChangeNotifier.h"
#include "ShellBrowsing/Source/notify/ShellNotifyManager.h"

#include <QCoreApplication>
#include <atomic>

namespace {

std::atomic<bool> AtExitArranged{false};
std::atomic<bool> Started{false};

void StopAtApplicationEnd()
{
    StopShellBrowsing();
    AtExitArranged = false;
}

} // namespace

void StartShellBrowsing()
{
    StopShellBrowsingAtExit();
    // The library's order: identifier lists, the special namespaces, the system image lists,
    // change notification. Texts and platform tests are constants; the auto-complete and the
    // worker threads keep nothing shared.
    // why: no step readies a shared system icon cache or looks up list comparisons by ordinal:
    // no system library keeps either here; both are this library's own.
    PIDLMgr();
    KnownNamespaces();
    SmallSysImages();
    LargeSysImages();
    ShellNotifyManager();
    Started = true;
}

void StopShellBrowsing()
{
    Started = false;
    FreeChangeNotifier();
    FreeShellNotifyManager();
    FreeSysImageLists();
    FreeKnownNamespaces();
}

bool ShellBrowsingStarted()
{
    return Started;
}

void StopShellBrowsingAtExit()
{
    // why: adding a routine while the application runs its routines would never end.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown() || AtExitArranged.exchange(true))
        return;
    qAddPostRoutine(StopAtApplicationEnd);
}
