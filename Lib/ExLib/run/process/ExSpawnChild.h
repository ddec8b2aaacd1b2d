#pragma once
// What runs in a child before the program starts: the program's own set-up and exec (in a fork
// of a program with threads, so only async-signal-safe calls), and the keeper of a contained
// run (in the keeper program).

#include "ExLib/run/process/ExSpawn.h"

// Sets up the child as the request says and execs `file`; on failure writes errno to `report`
// and ends with 127. With `stdioInPlace` the standard descriptors are already where they go.
[[noreturn]] void RunChild(const TSpawnRequest& request, const char* file, char* const* argv, char* const* envp,
                           int report, bool stdioInPlace);

// Becomes the keeper of a contained run (in the keeper program, the standard descriptors in
// place): a child subreaper that starts the program below it, so that everything the program
// starts stays its descendant whatever it does to its process group or session. When the
// program ends, when the keeper is asked to (SIGTERM, SIGHUP, SIGINT) or when `parent` (the
// process that asked for the run) ends, it kills and collects every process below it, then
// ends with the program's own status. With `nested` the program is started below a second
// keeper of the same kind, so that a program that kills its own keeper leaves what it started
// to this one (which then ends it), never to whoever started the run. With the request's
// isolation the program is started below the init of namespaces of its own instead, which
// nothing in the run can reach, and the keeper outside them ends it (and with it the run).
[[noreturn]] void RunKeeper(const TSpawnRequest& request, const char* file, char* const* argv, char* const* envp,
                            int report, pid_t parent, bool nested);
