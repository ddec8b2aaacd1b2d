#pragma once
// How the processes of one CGI run are held together, so that all of them end with the run:
// in a PID namespace of their own where the system allows one (then the kernel itself ends
// every process of the run when the interpreter ends, and nothing in it can reach a process
// outside it), else below the keeper processes of a contained spawn. The first run finds out
// what the system allows; later runs go the same way.

#include "ExLib/run/process/ExSpawn.h"

#include <atomic>
#include <string_view>
#include <sys/types.h>

enum class TCGIContainment {
    // The first of the three below that the system allows.
    Automatic,
    // The interpreter is the first process of a PID namespace of its own. Needs the privilege
    // to make namespaces (root, or CAP_SYS_ADMIN).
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

// Starts `request` (its ContainTree unset) as the first process of a new PID namespace, in a
// new user namespace too with `userNamespace`. The process gets SIGKILL when the thread that
// started it ends (so the whole namespace goes with the program), and it can be ended, with
// everything in its namespace, only by SIGKILL from outside. Returns its pid; -1 when the
// system does not allow the namespaces (nothing was started). Raises EOSError when the
// program cannot run.
pid_t SpawnInPidNamespace(const TSpawnRequest& request, bool userNamespace);

// Ends a run's processes: the namespace's first process by SIGKILL (which takes the rest),
// the keeper of a run below keepers by asking it.
void EndContainedRun(pid_t pid, TCGIContainment containment);
