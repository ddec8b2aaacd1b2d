#pragma once
// Starting and watching child processes on Linux: pipes with close-on-exec on every
// descriptor, a fork-exec start that reports a failed exec as the system error it was, runs
// whose whole process tree is kept together and ended with them, waiting for a child's end
// together with a stop event, and reaping children nobody watches.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Exit codes a run can end with besides the process's own (0 to 255, or 128 + the signal
// number for a process ended by a signal): none of them can be a process's exit status.
constexpr std::uint32_t ExitCodeStopped = 0xFFFFFFFF;    // watching was stopped first
constexpr std::uint32_t ExitCodeWaitFailed = 0xFFFFFFFE; // the wait itself failed

// A file descriptor that is closed when its owner goes.
class TFileHandle {
public:
    TFileHandle() = default;
    explicit TFileHandle(int fd) : FFd(fd) {}
    ~TFileHandle() { Close(); }
    TFileHandle(TFileHandle&& other) noexcept : FFd(other.Release()) {}
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int Fd() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    int Release();
    void Close();

private:
    int FFd = -1;
};

struct TPipe {
    TFileHandle Read;
    TFileHandle Write;
};
// Raises EOSError when the system refuses.
TPipe CreatePipe();

// The null-terminated pointer array exec and spawn calls take; valid while `strings` lives
// unchanged.
std::vector<char*> PointersTo(std::vector<std::string>& strings);

// A manual-reset event that wakes a poll: once set it stays set.
class TStopEvent {
public:
    TStopEvent();
    void Set();
    bool IsSet() const;
    int Fd() const { return FHandle.Fd(); }

private:
    TFileHandle FHandle;
};

// How a contained run is set apart from the rest of the system.
enum class TSpawnIsolation {
    // Below two keepers in this program's PID namespace (the program sees all of the run).
    None,
    // The keeper starts the run in a PID and a mount namespace of their own, below a small init
    // of its own as the namespace's first process; the run's /proc and /dev/pts are its own, so
    // it reaches no process and no terminal outside it. Needs the privilege to make namespaces.
    PidNamespace,
    // The same inside a user namespace that maps the user and the group to themselves, which an
    // unprivileged user may make where the kernel allows it.
    UserPidNamespace,
};

struct TSpawnRequest {
    std::string Program;                // a path, or a name looked up on PATH
    std::vector<std::string> Arguments; // argv, the program's name first
    std::optional<std::vector<std::string>> Environment; // none: the parent's
    std::string Directory;              // empty: the parent's
    std::optional<int> Niceness;        // none: the parent's
    bool NewProcessGroup = false;
    // A session of its own, with no controlling terminal; a standard descriptor inherited from
    // this program that is a terminal is replaced by /dev/null.
    bool NewSession = false;
    bool Suspended = false;             // stopped (SIGSTOP) before the program starts
    int StdIn = -1;                     // -1: inherited
    int StdOut = -1;
    int StdErr = -1;
    // The program runs below a keeper process of its own that holds everything the program
    // starts, whatever it does to its process group or session, and ends all of it when the
    // program ends, when EndProcessTree asks, or when this process ends. The pid returned is
    // then the keeper's; it ends with the program's own status once nothing of the run is
    // left. Not with Suspended: the keeper would not pass the resumption on. The keeper is the
    // small program "zentu-keeper" beside this one, started without copying this process; a run
    // cannot start without it.
    bool ContainTree = false;
    // With ContainTree: how the run is set apart.
    TSpawnIsolation Isolation = TSpawnIsolation::None;
};

// Starts the program; raises EOSError with the system's code when it cannot run (also when the
// program is missing or not executable, and when the system refuses the isolation asked for).
pid_t SpawnProcess(const TSpawnRequest& request);
// The same for a contained run with an isolation; -1 when the system refuses its namespaces
// (nothing was started).
pid_t SpawnIsolated(const TSpawnRequest& request);

// The exit code of a wait status: the exit status, or 128 + the signal number.
std::uint32_t ExitCodeOfStatus(int status);

struct TWaitResult {
    std::uint32_t ExitCode = ExitCodeWaitFailed;
    int Error = 0; // errno of a failed wait
};
// Waits until the child `pid` ends (ExitCode from its status) or `stop` is set (ExitCodeStopped).
TWaitResult WaitForChild(pid_t pid, const TStopEvent& stop);

// Ends the whole process tree of a contained run (the keeper's pid) with SIGKILL; the keeper
// ends last, killed by SIGKILL unless the program had ended by itself, and only once nothing of
// the run is left.
void EndProcessTree(pid_t keeper);

// Lets the system collect `pid` once it ends, so that no zombie is left behind.
void ReapInBackground(pid_t pid);
