// Holding a CGI run's processes together: namespaces where the system allows them.

#include "http/zuCGIContainment.h"

// Each enumerator has its own text; a value outside the enum falls out of the switch and reads
// "?".
std::string_view ContainmentName(TCGIContainment containment)
{
    switch (containment) {
    case TCGIContainment::Automatic: return "automatic";
    case TCGIContainment::PidNamespace: return "PID namespace";
    case TCGIContainment::UserPidNamespace: return "user and PID namespace";
    case TCGIContainment::Keepers: return "keepers";
    }
    return "?";
}

void TCGIContainmentChoice::Set(TCGIContainment wanted)
{
    FWanted.store(wanted);
    // Resetting the found value means that, with Automatic, the next run tries a PID namespace
    // again before anything else.
    FFound.store(TCGIContainment::PidNamespace);
}

TCGIContainment TCGIContainmentChoice::Current() const
{
    const TCGIContainment wanted = FWanted.load();
    // FFound is never Automatic, so Current never returns Automatic.
    return wanted == TCGIContainment::Automatic ? FFound.load() : wanted;
}

void TCGIContainmentChoice::Refused(TCGIContainment containment)
{
    if (FWanted.load() != TCGIContainment::Automatic)
        return;
    // A refused PidNamespace steps to UserPidNamespace, and any other refusal steps to Keepers.
    const TCGIContainment next =
        containment == TCGIContainment::PidNamespace ? TCGIContainment::UserPidNamespace : TCGIContainment::Keepers;
    // invariant: the choice only ever moves down the list, also when runs are refused at once.
    TCGIContainment found = FFound.load();
    // On failure compare_exchange_weak reloads found, so the loop stops as soon as another thread
    // has stored next or a later value. For example, a late PidNamespace refusal after Keepers was
    // stored leaves Keepers in place. This depends on the enum order PidNamespace <
    // UserPidNamespace < Keepers.
    while (static_cast<int>(found) < static_cast<int>(next) && !FFound.compare_exchange_weak(found, next)) {
    }
}

TSpawnIsolation IsolationFor(TCGIContainment containment)
{
    switch (containment) {
    case TCGIContainment::PidNamespace: return TSpawnIsolation::PidNamespace;
    case TCGIContainment::UserPidNamespace: return TSpawnIsolation::UserPidNamespace;
    // Automatic gets no isolation, the same as Keepers, so callers pass a resolved value from
    // Current.
    case TCGIContainment::Automatic:
    case TCGIContainment::Keepers: break;
    }
    return TSpawnIsolation::None;
}

void EndContainedRun(pid_t pid)
{
    EndProcessTree(pid);
}
