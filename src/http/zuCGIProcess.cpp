// CGI process runs and the register of the runs in progress.

#include "http/zuCGIProcess.h"

#include "http/zuCGIStrays.h"
#include "http/zuHttpConnection.h"

#include "Platform/core/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

TCGIProcessGroups::TCGIProcessGroups() : FEndedEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!FEndedEvent.Valid())
        RaiseLastOSError();
}

void TCGIProcessGroups::EndAll()
{
    const std::lock_guard lock(FLock);
    FEnded = true;
    for (const pid_t pid : FGroups)
        EndContainedRun(pid);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(FEndedEvent.Fd(), &one, sizeof one);
}

void TCGIProcessGroups::AllowRuns()
{
    const std::lock_guard lock(FLock);
    FEnded = false;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(FEndedEvent.Fd(), &count, sizeof count);
}

bool TCGIProcessGroups::RunsAllowed() const
{
    const std::lock_guard lock(FLock);
    return !FEnded;
}

size_t TCGIProcessGroups::Count() const
{
    const std::lock_guard lock(FLock);
    return FGroups.size();
}

bool TCGIProcessGroups::Register(pid_t pid)
{
    const std::lock_guard lock(FLock);
    FGroups.insert(pid);
    if (FEnded)
        EndContainedRun(pid);
    return !FEnded;
}

void TCGIProcessGroups::Unregister(pid_t pid)
{
    const std::lock_guard lock(FLock);
    FGroups.erase(pid);
}

namespace {

// Reads one chunk of what is there; false at the end of the stream.
// why: one read per wake-up; a child that writes without pause would otherwise keep the
// reader here, past the time-out and the output limit.
bool ReadChunk(int fd, std::string& into)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Carries on the spool in memory: a file there holds what the folder's file took so far. False
// when no such file can be made.
bool MoveSpoolToMemory(TCGIProcessResult& result)
{
    TFileHandle memory(::memfd_create("zentu-cgi-output", MFD_CLOEXEC));
    if (!memory.Valid())
        return false;
    if (result.OutputSpool.Valid()) {
        const off_t spooled = ::lseek(result.OutputSpool.Fd(), 0, SEEK_CUR);
        char chunk[65536];
        for (off_t at = 0; at < spooled;) {
            const ssize_t n = ::pread(result.OutputSpool.Fd(), chunk,
                                      static_cast<size_t>(std::min<off_t>(spooled - at, sizeof chunk)), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || !WriteWhole(memory.Fd(), chunk, static_cast<size_t>(n)))
                return false;
            at += n;
        }
    }
    result.OutputSpool = std::move(memory);
    result.OutputSpoolInMemory = true;
    return true;
}

// Reads one chunk of the standard output; what goes beyond the part held in memory is written
// to the spool file (made at the first need). False at the end of the stream.
bool ReadOutputChunk(int fd, const TCGIProcessRequest& request, TCGIProcessResult& result)
{
    const size_t before = result.Output.size();
    if (!ReadChunk(fd, result.Output))
        return false;
    result.OutputSize += result.Output.size() - before;
    const size_t kept = request.MaxOutputInMemory;
    if (result.Output.size() <= kept)
        return true;
    if (result.OutputLost) {
        result.Output.resize(kept);
        return true;
    }
    if (!result.OutputSpool.Valid()) {
        result.OutputSpool = TFileHandle(OpenSpoolFile(request.SpoolFolder));
        if (!result.OutputSpool.Valid()) {
            result.SpoolError = errno;
            result.OutputLost = !MoveSpoolToMemory(result);
        }
    }
    const std::string_view rest = std::string_view(result.Output).substr(kept);
    const off_t spooledBefore = result.OutputLost ? 0 : ::lseek(result.OutputSpool.Fd(), 0, SEEK_CUR);
    if (!result.OutputLost && !WriteWhole(result.OutputSpool.Fd(), rest.data(), rest.size())) {
        // why: a full or read-only folder must neither lose the answer nor keep its memory
        // once it has gone out; the spool goes on in a file in memory, which a close gives
        // back whole.
        const int error = errno;
        const off_t taken = ::lseek(result.OutputSpool.Fd(), 0, SEEK_CUR) - spooledBefore;
        if (result.OutputSpoolInMemory || !MoveSpoolToMemory(result) ||
            !WriteWhole(result.OutputSpool.Fd(), rest.data() + taken, rest.size() - static_cast<size_t>(taken)))
            result.OutputLost = true;
        else
            result.SpoolError = error;
    }
    result.Output.resize(kept);
    return true;
}

// Blocks SIGPIPE on the calling thread while it lives, so that writing to a child that has
// gone fails with EPIPE instead of ending the program; a SIGPIPE raised meanwhile is taken
// back before the old mask returns.
class TPipeSignalGuard {
public:
    TPipeSignalGuard()
    {
        sigemptyset(&FPipe);
        sigaddset(&FPipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        FWasPending = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
    }
    ~TPipeSignalGuard()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!FWasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            while (::sigtimedwait(&FPipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    TPipeSignalGuard(const TPipeSignalGuard&) = delete;
    TPipeSignalGuard& operator=(const TPipeSignalGuard&) = delete;

private:
    sigset_t FPipe;
    sigset_t FOld;
    bool FWasPending = false;
};

using Clock = std::chrono::steady_clock;

// How long a keeper asked to end has before it is ended by force; also how long the pipes may
// stay open once the tree was ended.
constexpr auto EndGrace = std::chrono::milliseconds(1000);
// How long a process whose output has ended may take to end by itself (finishing its
// session files, say) before the rest of its run is ended.
constexpr auto OutputEndGrace = std::chrono::milliseconds(200);
// How long ending by force may take before the run stops waiting for it.
constexpr auto ForceBound = std::chrono::milliseconds(3000);

// Whether the keeper has ended, and whether by a signal; it is not collected.
bool HasExited(pid_t pid, bool& bySignal)
{
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid)
        return false;
    bySignal = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    return true;
}

// Waits until the keeper has ended or `until` has passed.
bool AwaitExit(pid_t pid, const TFileHandle& process, Clock::time_point until, bool& bySignal)
{
    for (;;) {
        if (HasExited(pid, bySignal))
            return true;
        const auto now = Clock::now();
        if (now >= until)
            return false;
        long long waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        if (!process.Valid())
            waitMs = std::min<long long>(waitMs, 20);
        pollfd p{process.Fd(), POLLIN, 0};
        ::poll(&p, process.Valid() ? 1 : 0, static_cast<int>(waitMs));
    }
}

} // namespace

namespace {

// The standard input of a run: the given bytes first, then what the source delivers, written
// as the process takes it. Holds at most one chunk of the source at a time.
class TRunInput {
public:
    TRunInput(const TCGIProcessRequest& request, TFileHandle& pipe) : FGiven(request.Input), FSource(request.InputSource), FPipe(pipe)
    {
        CloseWhenDone();
        if (FPipe.Valid())
            ::fcntl(FPipe.Fd(), F_SETFL, ::fcntl(FPipe.Fd(), F_GETFL) | O_NONBLOCK);
    }

    // Has bytes for the process.
    bool HasPending() const { return FPipe.Valid() && (!FGiven.empty() || FChunkAt < FChunk.size()); }
    // Wants more from the source.
    bool WantsSource() const { return FPipe.Valid() && !HasPending() && SourceLeft(); }

    // Takes what the source has now (it may hold bytes that no descriptor announces). False
    // when the source failed: the rest of the input will never come, and the input ends.
    bool TakeFromSource()
    {
        FChunk.clear();
        FChunkAt = 0;
        if (!FSource->TakeInput(FChunk, ChunkSize)) {
            FPipe.Close();
            return false;
        }
        CloseWhenDone();
        return true;
    }

    void WriteSome()
    {
        std::string_view bytes = !FGiven.empty() ? FGiven : std::string_view(FChunk).substr(FChunkAt);
        const ssize_t n = ::write(FPipe.Fd(), bytes.data(), bytes.size());
        if (n > 0) {
            if (!FGiven.empty())
                FGiven.remove_prefix(static_cast<size_t>(n));
            else
                FChunkAt += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            // why: a child that does not read its input gets EPIPE or leaves it unread; either
            // way the input ends and the run goes on.
            FPipe.Close();
        }
        CloseWhenDone();
    }

private:
    static constexpr size_t ChunkSize = 65536;
    bool SourceLeft() const { return FSource && FSource->InputLeft() > 0; }
    void CloseWhenDone()
    {
        if (FPipe.Valid() && !HasPending() && !SourceLeft())
            FPipe.Close();
    }

    std::string_view FGiven;
    TCGIInputSource* FSource;
    TFileHandle& FPipe;
    std::string FChunk;
    size_t FChunkAt = 0;
};

} // namespace

namespace {

// Starts the run the way `choice` says; with Automatic, each way the system refuses is given up
// for good and the next is tried. Raises EOSError when the program cannot run.
pid_t SpawnContained(TSpawnRequest spawn, TCGIContainmentChoice& choice, TCGIContainment& used)
{
    // why: the keeper holds the interpreter and anything it starts, in whatever group or
    // session, so that the run's end or a server stop ends all of it and nothing else; and it
    // starts without copying this program, whatever this program has open.
    spawn.ContainTree = true;
    for (;;) {
        used = choice.Current();
        spawn.Isolation = IsolationFor(used);
        if (used == TCGIContainment::Keepers)
            return SpawnProcess(spawn);
        const pid_t pid = SpawnIsolated(spawn);
        if (pid > 0)
            return pid;
        if (choice.Wanted() != TCGIContainment::Automatic)
            RaiseLastOSError(EPERM);
        choice.Refused(used);
    }
}

} // namespace

TCGIProcessResult RunCGIProcess(const TCGIProcessRequest& request, TCGIProcessGroups& groups)
{
    TCGIProcessResult result;
    if (!groups.RunsAllowed()) {
        result.StartError = ECANCELED;
        return result;
    }
    TPipe input, output, errors;
    try {
        input = CreatePipe();
        output = CreatePipe();
        errors = CreatePipe();
    } catch (const EOSError& e) {
        result.StartError = e.ErrorCode();
        result.PipeFailed = true;
        return result;
    }
    result.PipesMade = true;

    TSpawnRequest spawn;
    spawn.Program = request.Executable;
    spawn.Arguments.reserve(request.Arguments.size() + 1);
    spawn.Arguments.push_back(request.Executable);
    spawn.Arguments.insert(spawn.Arguments.end(), request.Arguments.begin(), request.Arguments.end());
    spawn.Environment = request.Environment;
    spawn.StdIn = input.Read.Fd();
    spawn.StdOut = output.Write.Fd();
    spawn.StdErr = errors.Write.Fd();
    // why: a run that shared this program's session could push input into the terminal the
    // program was started from (TIOCSTI), which its shell would then run.
    spawn.NewSession = true;
    pid_t pid = 0;
    try {
        pid = SpawnContained(spawn, groups.ContainmentChoice(), result.Containment);
    } catch (const EOSError& e) {
        result.StartError = e.ErrorCode();
        return result;
    }
    input.Read.Close();
    output.Write.Close();
    errors.Write.Close();
    groups.Register(pid);

    TFileHandle process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    ::fcntl(output.Read.Fd(), F_SETFL, ::fcntl(output.Read.Fd(), F_GETFL) | O_NONBLOCK);
    ::fcntl(errors.Read.Fd(), F_SETFL, ::fcntl(errors.Read.Fd(), F_GETFL) | O_NONBLOCK);

    const TPipeSignalGuard pipeSignal;
    TRunInput stdIn(request, input.Write);
    const auto deadline = Clock::now() + request.TimeOut;
    // Once the tree was ended, how long to wait for the pipes to report their end.
    auto giveUp = Clock::time_point::max();
    // When the tree is ended after the output has.
    auto endAfterOutput = Clock::time_point::max();
    bool exited = false;
    bool killed = false;
    bool clientFinished = false;
    const auto endGroup = [&](Clock::time_point now) {
        if (giveUp == Clock::time_point::max()) {
            EndContainedRun(pid);
            giveUp = now + EndGrace;
        }
    };
    const auto noteExit = [&] { exited = true; };
    for (;;) {
        const auto now = Clock::now();
        // invariant: the keeper is not collected yet, so its pid is still ours to signal.
        if (exited || now >= endAfterOutput)
            endGroup(now);
        if (exited && !output.Read.Valid() && !errors.Read.Valid())
            break;
        bool ending = result.TimedOut || result.OutputTooLarge || result.ClientGone || result.OutputEnded;
        if (!ending && stdIn.WantsSource() && !stdIn.TakeFromSource()) {
            result.ClientGone = ending = true;
            endGroup(now);
        }
        const bool overLimit = result.OutputSize > request.MaxOutput || result.ErrorOutput.size() > request.MaxOutput;
        if (overLimit || result.OutputLost) {
            if (overLimit && !ending)
                result.OutputTooLarge = true;
            if (!ending || result.OutputLost)
                endGroup(now);
            // invariant: nothing more is kept once an output has passed its limit.
            output.Read.Close();
            errors.Read.Close();
        } else if (!ending && now >= deadline) {
            result.TimedOut = true;
            endGroup(now);
        }
        if (now >= giveUp)
            break;
        const auto until = giveUp != Clock::time_point::max() ? giveUp : std::min(deadline, endAfterOutput);
        auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        if (!process.Valid() && !exited)
            waitMs = std::min<long long>(waitMs, 20);

        pollfd fds[7];
        int count = 0;
        const auto watch = [&](int fd, short events) {
            if (fd < 0)
                return -1;
            fds[count] = {fd, events, 0};
            return count++;
        };
        const bool live = giveUp == Clock::time_point::max();
        const int outIndex = watch(output.Read.Valid() ? output.Read.Fd() : -1, POLLIN);
        const int errIndex = watch(errors.Read.Valid() ? errors.Read.Fd() : -1, POLLIN);
        const int inIndex = watch(stdIn.HasPending() ? input.Write.Fd() : -1, POLLOUT);
        watch(stdIn.WantsSource() ? request.InputSource->InputFd() : -1, POLLIN);
        const int processIndex = watch(process.Valid() && !exited ? process.Fd() : -1, POLLIN);
        // why: a client that has only finished sending still takes the answer; from then on
        // only a reset (an error) tells that it has gone.
        const int clientIndex = watch(live ? request.ClientFd : -1, clientFinished ? 0 : POLLRDHUP);
        const int endedIndex = watch(live ? groups.EndedFd() : -1, POLLIN);
        const int ready = ::poll(fds, static_cast<nfds_t>(count), static_cast<int>(waitMs));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0) {
            if (!process.Valid() && !exited && HasExited(pid, killed))
                noteExit();
            continue;
        }
        // invariant: the keeper's end is seen before the end of the output that it may cause.
        if (processIndex >= 0 && fds[processIndex].revents && HasExited(pid, killed))
            noteExit();
        if (outIndex >= 0 && fds[outIndex].revents && !ReadOutputChunk(output.Read.Fd(), request, result)) {
            output.Read.Close();
            // why: the answer is all there once the output has ended; a script that goes on
            // without it (or stopped its keeper) must not hold the answer until the time-out.
            if (!ending && !exited) {
                result.OutputEnded = true;
                endAfterOutput = Clock::now() + OutputEndGrace;
            }
        }
        if (errIndex >= 0 && fds[errIndex].revents && !ReadChunk(errors.Read.Fd(), result.ErrorOutput))
            errors.Read.Close();
        if (inIndex >= 0 && fds[inIndex].revents)
            stdIn.WriteSome();
        if (clientIndex >= 0 && fds[clientIndex].revents && !ending) {
            const short events = fds[clientIndex].revents;
            clientFinished = true;
            if ((events & (POLLHUP | POLLERR | POLLNVAL)) || (request.ClientStillThere && !request.ClientStillThere())) {
                result.ClientGone = true;
                endGroup(Clock::now());
            }
        }
        if (endedIndex >= 0 && fds[endedIndex].revents)
            endGroup(Clock::now());
        if (!process.Valid() && !exited && HasExited(pid, killed))
            noteExit();
    }
    input.Write.Close();
    // invariant: the keeper leaves the register before it is collected, so that a later EndAll
    // can never signal a pid the system has handed out again.
    groups.Unregister(pid);
    bool ended = HasExited(pid, killed);
    if (!ended && giveUp == Clock::time_point::max()) {
        EndContainedRun(pid);
        ended = AwaitExit(pid, process, Clock::now() + EndGrace, killed);
    }
    if (!ended) {
        // why: a keeper that did not end within its grace cannot act (its script stopped it);
        // its tree is ended from here, and SIGKILL ends the keeper whatever state it is in.
        const auto until = Clock::now() + ForceBound;
        KillTreeBelow(pid, until);
        ::kill(pid, SIGKILL);
        ended = AwaitExit(pid, process, until, killed);
    }
    if (!ended) {
        ReapInBackground(pid);
        result.Killed = true;
        return result;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (result.OutputSpool.Valid() && ::lseek(result.OutputSpool.Fd(), 0, SEEK_SET) != 0)
        result.OutputSpool.Close();
    if (WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    result.Killed = WIFSIGNALED(status);
    return result;
}
