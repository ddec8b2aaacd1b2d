#include "ExLib/run/process/ExSpawn.h"

#include "ExLib/run/process/ExSpawnChild.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        FFd = other.Release();
    }
    return *this;
}

int TFileHandle::Release()
{
    const int fd = FFd;
    FFd = -1;
    return fd;
}

void TFileHandle::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

TPipe CreatePipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        RaiseLastOSError();
    return TPipe{TFileHandle(fds[0]), TFileHandle(fds[1])};
}

TStopEvent::TStopEvent() : FHandle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!FHandle.Valid())
        RaiseLastOSError();
}

void TStopEvent::Set()
{
    const std::uint64_t one = 1;
    // invariant: the counter is never read, so the event stays set.
    [[maybe_unused]] const ssize_t n = ::write(FHandle.Fd(), &one, sizeof one);
}

bool TStopEvent::IsSet() const
{
    pollfd p{FHandle.Fd(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

namespace {

bool IsExecutableFile(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0 && FileExists(path);
}

// The file exec runs: a name without "/" is looked up on PATH, as the shell does.
std::string ResolveProgram(const std::string& program, int& error)
{
    error = 0;
    if (program.empty()) {
        error = ENOENT;
        return {};
    }
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    const std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
        const std::string candidate = dir + "/" + program;
        if (IsExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    error = ENOENT;
    return {};
}

} // namespace

std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

namespace {

// The keeper program: beside this program's executable, else where the build put it; "" when
// there is none.
std::string KeeperExecutable()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string beside(self, static_cast<size_t>(n));
        beside.erase(beside.rfind('/') + 1);
        beside += "zentu-keeper";
        if (IsExecutableFile(beside))
            return beside;
    }
#ifdef ZENTU_KEEPER_BUILD_PATH
    if (IsExecutableFile(ZENTU_KEEPER_BUILD_PATH))
        return ZENTU_KEEPER_BUILD_PATH;
#endif
    return {};
}

// Starts the keeper program for a contained run without copying this process: the program
// and its arguments follow the keeper's own, the run's environment is the keeper's.
pid_t SpawnKeeper(const std::string& keeper, const TSpawnRequest& request, const std::string& file,
                  const std::vector<std::string>& args, char* const* envp, int report)
{
    std::vector<std::string> keeperArgs = {keeper, std::to_string(::getpid())};
    std::string flags = request.NewProcessGroup ? "g" : "";
    if (request.NewSession)
        flags += 's';
    if (request.Isolation == TSpawnIsolation::PidNamespace)
        flags += 'p';
    else if (request.Isolation == TSpawnIsolation::UserPidNamespace)
        flags += 'u';
    keeperArgs.push_back(flags.empty() ? "-" : flags);
    keeperArgs.push_back(request.Niceness ? std::to_string(*request.Niceness) : std::string("-"));
    keeperArgs.push_back(request.Directory);
    keeperArgs.push_back(file);
    keeperArgs.insert(keeperArgs.end(), args.begin(), args.end());
    std::vector<char*> keeperArgv = PointersTo(keeperArgs);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // invariant: the standard descriptors go first, so that the report's place (3) is taken
    // last whatever numbers the others had.
    const int standard[] = {request.StdIn, request.StdOut, request.StdErr};
    for (int target = 0; target < 3; ++target)
        if (standard[target] >= 0)
            posix_spawn_file_actions_adddup2(&actions, standard[target], target);
    posix_spawn_file_actions_adddup2(&actions, report, 3);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, keeper.c_str(), &actions, &attributes, keeperArgv.data(), envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        RaiseLastOSError(error);
    return pid;
}

// Starts the request and waits for the child's report: `childError` is 0 once the program
// runs, else what the child reported (the errno of a failed exec; minus the errno of namespaces
// that could not be made), and the child has been collected.
pid_t StartAndAwaitReport(const TSpawnRequest& request, int& childError)
{
    int error = 0;
    const std::string file = ResolveProgram(request.Program, error);
    if (error != 0)
        RaiseLastOSError(error);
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
    TPipe report = CreatePipe();
    pid_t pid = 0;
    if (request.ContainTree) {
        // why: a fork of this program, even one that execs at once, copies its page tables,
        // which grow with what it has open; the keeper starts without copying anything.
        const std::string keeper = KeeperExecutable();
        if (keeper.empty())
            throw EOSError("The program zentu-keeper, which every contained run needs, is not beside Zentu.", ENOENT);
        pid = SpawnKeeper(keeper, request, file, args, request.Environment ? envp.data() : environ, report.Write.Fd());
    } else {
        pid = ::fork();
        if (pid < 0)
            RaiseLastOSError();
        if (pid == 0) {
            report.Read.Close();
            RunChild(request, file.c_str(), argv.data(), request.Environment ? envp.data() : environ,
                     report.Write.Fd(), false);
        }
    }
    report.Write.Close();
    childError = 0;
    ssize_t n;
    do
        n = ::read(report.Read.Fd(), &childError, sizeof childError);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof childError)) {
        childError = 0;
        return pid;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return pid;
}

// Namespaces that the system does not allow, as opposed to a passing shortage.
bool NamespacesRefused(int error)
{
    // EPERM: no privilege, user namespaces switched off, or a /proc the run may not mount;
    // EINVAL: a kernel without them; ENOSPC, EUSERS: the namespace limits reached.
    return error == EPERM || error == EINVAL || error == ENOSPC || error == EUSERS || error == ENOSYS ||
           error == EACCES;
}

} // namespace

pid_t SpawnProcess(const TSpawnRequest& request)
{
    int childError = 0;
    const pid_t pid = StartAndAwaitReport(request, childError);
    if (childError != 0)
        RaiseLastOSError(childError < 0 ? -childError : childError);
    return pid;
}

pid_t SpawnIsolated(const TSpawnRequest& request)
{
    int childError = 0;
    const pid_t pid = StartAndAwaitReport(request, childError);
    if (childError < 0 && NamespacesRefused(-childError))
        return -1;
    if (childError != 0)
        RaiseLastOSError(childError < 0 ? -childError : childError);
    return pid;
}

std::uint32_t ExitCodeOfStatus(int status)
{
    if (WIFEXITED(status))
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return ExitCodeWaitFailed;
}

TWaitResult WaitForChild(pid_t pid, const TStopEvent& stop)
{
    // why: the C library's header of this call lacks C linkage here; the system call is the same.
    TFileHandle process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    for (;;) {
        pollfd fds[2] = {{stop.Fd(), POLLIN, 0}, {process.Fd(), POLLIN, 0}};
        // Without a process descriptor the end is asked for every 50 ms.
        const int ready = ::poll(fds, process.Valid() ? 2 : 1, process.Valid() ? -1 : 50);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return {ExitCodeWaitFailed, errno};
        }
        if (fds[0].revents & POLLIN)
            return {ExitCodeStopped, 0};
        if (process.Valid() && fds[1].revents == 0)
            continue;
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, process.Valid() ? 0 : WNOHANG);
        if (done == pid)
            return {ExitCodeOfStatus(status), 0};
        if (done == 0)
            continue;
        if (errno == EINTR)
            continue;
        return {ExitCodeWaitFailed, errno};
    }
}

void EndProcessTree(pid_t keeper)
{
    ::kill(keeper, SIGTERM);
}

void ReapInBackground(pid_t pid)
{
    // why: a child nobody waits for would stay a zombie until the program ends.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
