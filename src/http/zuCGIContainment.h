#pragma once
// How the processes of one CGI run are held together, so that all of them end with the run:
// every run starts from the small keeper program; where the system allows, in PID and mount
// namespaces of their own below an init of the keeper's (then the kernel itself ends every
// process of the run when the init ends, nothing in it can reach a process or terminal outside
// it, and nothing in it can keep the init from ending), else below two keepers. The first run
// finds out what the system allows; later runs go the same way.

#include "ExLib/run/process/ExSpawn.h"

#include <atomic>
#include <string_view>
#include <sys/types.h>

enum class TCGIContainment {
    // The first of the three below that the system allows.
    Automatic,
    // The run has a PID and a mount namespace of its own. Needs the privilege to make
    // namespaces (root, or CAP_SYS_ADMIN).
    PidNamespace,
    // The same inside a user namespace that maps the user and the group to themselves, which
    // an unprivileged user may make where the kernel allows it.
    UserPidNamespace,
    // Two keeper processes above the interpreter (TSpawnRequest::ContainTree).
    Keepers,
};

// "PID namespace", "user and PID namespace", "keepers", "automatic".
std::string_view ContainmentName(TCGIContainment containment);

// Which containment runs use: the one asked for, or with Automatic what the system allowed
// the runs so far. Safe from any thread.
class TCGIContainmentChoice {
public:
    // Automatic (the default) finds out again from the next run on.
    void Set(TCGIContainment wanted);
    TCGIContainment Wanted() const { return FWanted.load(); }
    // What the next run tries first: the one asked for, or the best not refused yet.
    TCGIContainment Current() const;
    // The system refused `containment`; with Automatic the next candidate is tried from now on.
    void Refused(TCGIContainment containment);

private:
    std::atomic<TCGIContainment> FWanted{TCGIContainment::Automatic};
    std::atomic<TCGIContainment> FFound{TCGIContainment::PidNamespace};
};

// The isolation a run is started with for `containment` (none below keepers).
TSpawnIsolation IsolationFor(TCGIContainment containment);

// Ends a run's processes by asking its keeper, which ends them all and then itself.
void EndContainedRun(pid_t pid);
