#include "ExLib/run/process/ExSpawnInit.h"

#include "ExLib/run/process/ExSpawnChild.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TInit {
    const TSpawnRequest* Request = nullptr;
    const char* File = nullptr;
    char* const* Argv = nullptr;
    char* const* Envp = nullptr;
    int Report = -1;
    // The process that asked for the run, and the keeper: descriptors readable once they end.
    int Program = -1;
    int Keeper = -1;
    int Status = -1;
    bool UserNamespace = false;
    char UidMap[48] = {};
    char GidMap[48] = {};
};

// why: minus the errno tells a set-up the system refused from a failed exec.
[[noreturn]] void FailSetUp(int report)
{
    const int code = -(errno > 0 ? errno : EPERM);
    [[maybe_unused]] const ssize_t n = ::write(report, &code, sizeof code);
    ::_exit(127);
}

bool WriteText(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const size_t size = std::strlen(text);
    const bool written = ::write(fd, text, size) == static_cast<ssize_t>(size);
    ::close(fd);
    return written;
}

bool HasEnded(int process)
{
    pollfd p{process, POLLIN, 0};
    return process >= 0 && ::poll(&p, 1, 0) != 0;
}

// why: mounts handed on to a user namespace below the one that made them cannot be unmounted
// there, so a program that is root in its user namespace cannot take the run's /proc away.
bool LockMounts(const TInit& init)
{
    // why: the init's own files in /proc belong to root while it is not dumpable, so that a
    // user could not write the maps; the program's exec makes it dumpable again anyway.
    return ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) == 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
           WriteText("/proc/self/setgroups", "deny") && WriteText("/proc/self/uid_map", init.UidMap) &&
           WriteText("/proc/self/gid_map", init.GidMap);
}

// Runs in the new namespaces, a fork of the single-threaded keeper.
[[noreturn]] void RunInit(const TInit& init)
{
    // why: an unprivileged user may map only itself, and its groups only once setgroups is
    // denied; the user and group stay the same numbers inside as outside.
    if (init.UserNamespace &&
        (!WriteText("/proc/self/setgroups", "deny") || !WriteText("/proc/self/uid_map", init.UidMap) ||
         !WriteText("/proc/self/gid_map", init.GidMap)))
        FailSetUp(init.Report);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0)
        FailSetUp(init.Report);
    // invariant: a keeper that ended before the line above would never send the signal.
    if (HasEnded(init.Keeper))
        ::_exit(127);
    ::close(init.Keeper);
    ::setsid();
    // why: the run's mounts stay its own; its /proc shows only its own processes, so that not
    // even a run as root reads another process's memory or environment, and its /dev/pts holds
    // no terminal of the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0)
        FailSetUp(init.Report);
    // why: a run as root could otherwise unmount its own /proc and find the system's below it.
    // Inside a user namespace the system's cannot be taken away (it is locked in place); the
    // program's own user namespace below locks the run's over it instead.
    if (!init.UserNamespace && ::umount2("/proc", MNT_DETACH) != 0)
        FailSetUp(init.Report);
    if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        FailSetUp(init.Report);
    // why: a system without the folder has no terminals to hide there.
    ::mount("devpts", "/dev/pts", "devpts", MS_NOSUID | MS_NOEXEC, "newinstance,ptmxmode=0666,mode=0620");
    // why: the run's processes, of the same user, may not trace the init and change it.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);

    // why: only SIGCHLD is blocked: any other signal from inside the namespace finds the init
    // with no handler, so the kernel drops it; a blocked one would stay pending.
    sigset_t children;
    sigemptyset(&children);
    sigaddset(&children, SIGCHLD);
    ::sigprocmask(SIG_SETMASK, &children, nullptr);
    const int signalFd = ::signalfd(-1, &children, SFD_CLOEXEC);
    if (signalFd < 0)
        FailSetUp(init.Report);
    const pid_t program = ::fork();
    if (program < 0)
        FailSetUp(init.Report);
    if (program == 0) {
        ::close(signalFd);
        ::close(init.Status);
        if (init.Program >= 0)
            ::close(init.Program);
        if (init.UserNamespace && !LockMounts(init))
            FailSetUp(init.Report);
        RunChild(*init.Request, init.File, init.Argv, init.Envp, init.Report, true);
    }
    ::close(init.Report);
    ::close(0);
    ::close(1);
    ::close(2);

    // invariant: whenever the init ends, the kernel ends every process of the namespace.
    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {init.Program, POLLIN, 0}};
        const int ready = ::poll(fds, init.Program >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (init.Program >= 0 && fds[1].revents != 0))
            ::_exit(127);
        signalfd_siginfo info{};
        [[maybe_unused]] const ssize_t n = ::read(signalFd, &info, sizeof info);
        for (;;) {
            int status = 0;
            const pid_t ended = ::waitpid(-1, &status, WNOHANG);
            if (ended == program) {
                [[maybe_unused]] const ssize_t written = ::write(init.Status, &status, sizeof status);
                ::_exit(0);
            }
            if (ended == 0 || (ended < 0 && errno != EINTR))
                break;
        }
    }
}

} // namespace

pid_t StartNamespaceInit(const TSpawnRequest& request, const char* file, char* const* argv, char* const* envp,
                         int report, int program, int& status)
{
    int statusPipe[2];
    if (::pipe2(statusPipe, O_CLOEXEC) != 0)
        return -1;
    TInit init;
    init.Request = &request;
    init.File = file;
    init.Argv = argv;
    init.Envp = envp;
    init.Report = report;
    init.Program = program;
    init.Keeper = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
    init.Status = statusPipe[1];
    init.UserNamespace = request.Isolation == TSpawnIsolation::UserPidNamespace;
    std::snprintf(init.UidMap, sizeof init.UidMap, "%u %u 1\n", ::geteuid(), ::geteuid());
    std::snprintf(init.GidMap, sizeof init.GidMap, "%u %u 1\n", ::getegid(), ::getegid());

    const unsigned long flags = CLONE_NEWPID | CLONE_NEWNS | (init.UserNamespace ? CLONE_NEWUSER : 0) | SIGCHLD;
#if defined(__s390__) || defined(__CRIS__)
    const pid_t pid = static_cast<pid_t>(::syscall(SYS_clone, nullptr, flags, nullptr, nullptr, nullptr));
#else
    // why: a fork with namespace flags; the child goes on from here on a copy of this stack.
    const pid_t pid = static_cast<pid_t>(::syscall(SYS_clone, flags, nullptr, nullptr, nullptr, nullptr));
#endif
    if (pid == 0) {
        ::close(statusPipe[0]);
        RunInit(init);
    }
    const int error = errno;
    ::close(statusPipe[1]);
    if (init.Keeper >= 0)
        ::close(init.Keeper);
    if (pid < 0) {
        ::close(statusPipe[0]);
        errno = error;
        return -1;
    }
    ::fcntl(statusPipe[0], F_SETFL, O_NONBLOCK);
    status = statusPipe[0];
    return pid;
}
