// The keeper of contained runs as a small program of its own, so that starting a run costs the
// same whatever the program that asks for it holds in memory (a fork of a large program copies
// its page tables and keeps its pages shared for as long as the fork lives).
//
// Usage (by SpawnProcess only): zentu-keeper PARENT FLAGS NICENESS DIRECTORY FILE ARGV...
// with the run's standard descriptors in place, the exec report on descriptor 3 and the run's
// environment as its own. FLAGS holds "g" for a process group of its own, "s" for a session of
// its own, "p" for PID and mount namespaces of its own, "u" for those in a user namespace (or
// "-"); NICENESS is a number or "-"; DIRECTORY "" for the keeper's own.

#include "ExLib/run/process/ExSpawnChild.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv)
{
    constexpr int ReportFd = 3;
    if (argc < 7)
        return 127;
    char* end = nullptr;
    errno = 0;
    const long parent = std::strtol(argv[1], &end, 10);
    if (errno != 0 || *end != '\0' || parent <= 1)
        return 127;
    TSpawnRequest request;
    request.NewProcessGroup = std::strchr(argv[2], 'g') != nullptr;
    request.NewSession = std::strchr(argv[2], 's') != nullptr;
    if (std::strchr(argv[2], 'p'))
        request.Isolation = TSpawnIsolation::PidNamespace;
    else if (std::strchr(argv[2], 'u'))
        request.Isolation = TSpawnIsolation::UserPidNamespace;
    if (std::strcmp(argv[3], "-") != 0)
        request.Niceness = static_cast<int>(std::strtol(argv[3], nullptr, 10));
    request.Directory = argv[4];
    // invariant: the report closes when the program starts, so its reader learns of the start.
    if (::fcntl(ReportFd, F_SETFD, FD_CLOEXEC) != 0)
        return 127;
    // why: a run in namespaces of its own is held by their init, which the run cannot reach.
    RunKeeper(request, argv[5], argv + 6, environ, ReportFd, static_cast<pid_t>(parent),
              request.Isolation == TSpawnIsolation::None);
}
