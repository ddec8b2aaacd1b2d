// Holding a CGI run's processes together: PID namespaces where the system allows them.

#include "http/zuCGIContainment.h"

#include "ExLib/run/process/ExSpawnChild.h"

#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"

#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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
    FFound.store(TCGIContainment::PidNamespace);
}

TCGIContainment TCGIContainmentChoice::Current() const
{
    const TCGIContainment wanted = FWanted.load();
    return wanted == TCGIContainment::Automatic ? FFound.load() : wanted;
}

void TCGIContainmentChoice::Refused(TCGIContainment containment)
{
    if (FWanted.load() != TCGIContainment::Automatic)
        return;
    const TCGIContainment next =
        containment == TCGIContainment::PidNamespace ? TCGIContainment::UserPidNamespace : TCGIContainment::Keepers;
    // invariant: the choice only ever moves down the list, also when runs are refused at once.
    TCGIContainment found = FFound.load();
    while (static_cast<int>(found) < static_cast<int>(next) && !FFound.compare_exchange_weak(found, next)) {
    }
}

namespace {

// The child's own report of a namespace it could not set up; exec failures report errno as it
// is (always positive), so a negative number tells the two apart.
int SetUpFailure(int error)
{
    return -(error > 0 ? error : EPERM);
}

[[noreturn]] void FailSetUp(int report)
{
    const int code = SetUpFailure(errno);
    [[maybe_unused]] const ssize_t n = ::write(report, &code, sizeof code);
    ::_exit(127);
}

bool WriteProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

struct TNamespaceChild {
    const TSpawnRequest* Request = nullptr;
    const char* File = nullptr;
    char* const* Argv = nullptr;
    char* const* Envp = nullptr;
    int Report = -1;
    // A descriptor of the starting process, readable once it has ended; -1 for none.
    int Starter = -1;
    bool UserNamespace = false;
    std::string UidMap;
    std::string GidMap;
};

// Runs in the new process, a copy of this multi-threaded program: only async-signal-safe calls
// until the exec, and nothing allocated.
[[noreturn]] void StartInNamespace(const TNamespaceChild& child)
{
    // why: an unprivileged user may map only itself, and its groups only once setgroups is
    // denied; the user and group stay the same numbers inside as outside.
    if (child.UserNamespace && (!WriteProcFile("/proc/self/setgroups", "deny") ||
                                !WriteProcFile("/proc/self/uid_map", child.UidMap) ||
                                !WriteProcFile("/proc/self/gid_map", child.GidMap)))
        FailSetUp(child.Report);
    // why: the first process of a namespace ignores every signal from inside it that it has no
    // handler for, so the script cannot end it early; the program's end ends it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0)
        FailSetUp(child.Report);
    if (child.Starter >= 0) {
        // invariant: a starter that ended before the line above would never send the signal.
        pollfd p{child.Starter, POLLIN, 0};
        if (::poll(&p, 1, 0) != 0)
            ::_exit(127);
        ::close(child.Starter);
    }
    RunChild(*child.Request, child.File, child.Argv, child.Envp, child.Report, false);
}

bool NamespacesRefused(int error)
{
    // EPERM: no privilege, or user namespaces switched off; EINVAL: a kernel without them;
    // ENOSPC, EUSERS: the namespace limits reached.
    return error == EPERM || error == EINVAL || error == ENOSPC || error == EUSERS || error == ENOSYS ||
           error == EACCES;
}

pid_t CloneIntoNamespaces(unsigned long flags)
{
#if defined(__s390__) || defined(__CRIS__)
    return static_cast<pid_t>(::syscall(SYS_clone, nullptr, flags, nullptr, nullptr, nullptr));
#else
    // why: a fork with namespace flags: the child goes on from here on a copy of this stack.
    return static_cast<pid_t>(::syscall(SYS_clone, flags, nullptr, nullptr, nullptr, nullptr));
#endif
}

} // namespace

pid_t SpawnInPidNamespace(const TSpawnRequest& request, bool userNamespace)
{
    std::string file = request.Program;
    if (file.find('/') == std::string::npos)
        file = StdStr(QStandardPaths::findExecutable(QStr(file)));
    if (file.empty())
        RaiseLastOSError(ENOENT);
    std::vector<std::string> args = request.Arguments;
    if (args.empty())
        args.push_back(request.Program);
    std::vector<char*> argv = PointersTo(args);
    std::vector<std::string> env;
    std::vector<char*> envp;
    if (request.Environment) {
        env = *request.Environment;
        envp = PointersTo(env);
    }

    TNamespaceChild child;
    child.Request = &request;
    child.File = file.c_str();
    child.Argv = argv.data();
    child.Envp = request.Environment ? envp.data() : environ;
    child.UserNamespace = userNamespace;
    child.UidMap = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1\n";
    child.GidMap = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1\n";
    TPipe report = CreatePipe();
    const TFileHandle starter(static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0)));
    child.Report = report.Write.Fd();
    child.Starter = starter.Fd();

    const unsigned long flags = CLONE_NEWPID | (userNamespace ? CLONE_NEWUSER : 0) | SIGCHLD;
    const pid_t pid = CloneIntoNamespaces(flags);
    if (pid == 0)
        StartInNamespace(child);
    if (pid < 0) {
        if (NamespacesRefused(errno))
            return -1;
        RaiseLastOSError();
    }
    report.Write.Close();
    int childError = 0;
    ssize_t n;
    do
        n = ::read(report.Read.Fd(), &childError, sizeof childError);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof childError))
        return pid;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (childError < 0 && NamespacesRefused(-childError))
        return -1;
    RaiseLastOSError(childError < 0 ? -childError : childError);
}

void EndContainedRun(pid_t pid, TCGIContainment containment)
{
    if (containment == TCGIContainment::Keepers)
        EndProcessTree(pid);
    else
        ::kill(pid, SIGKILL);
}
