#pragma once
// The first process of an isolated run's namespaces: a small init of the keeper's own, which
// nothing in the run can signal, stop or change, and whose end ends every process of the run.

#include "ExLib/run/process/ExSpawn.h"

#include <sys/types.h>

// Starts, from the keeper (a single-threaded process), the first process of a new PID and mount
// namespace (inside a new user namespace with UserPidNamespace). It mounts the run's own /proc
// and /dev/pts, starts the program below it as RunChild does (exec failures go to `report`),
// and ends, taking the whole namespace with it, when the program ends, when the keeper ends or
// when `program` (a process descriptor of the process that asked for the run; -1 for none)
// reports its end. `status` gets the read end of a pipe on which the init leaves the program's
// wait status once the program has ended by itself. Returns the init's pid; -1 with errno set
// when the namespaces cannot be made (a set-up the init cannot finish reports minus its errno
// to `report` and ends it with 127).
pid_t StartNamespaceInit(const TSpawnRequest& request, const char* file, char* const* argv, char* const* envp,
                         int report, int program, int& status);
