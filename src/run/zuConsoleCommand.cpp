/*
 * Runs a command on a worker thread, one per run, with its standard input on one pipe and its
 * standard output and standard error merged on another. The worker splits the output into lines
 * and queues each to FReceiver, where Deliver filters it and writes it to the output list, to
 * FLines and to OnNewLine. StartCommand copies the command's settings into a TRun that the worker
 * and every queued call share. Finished marks the TRun ended on the receiving thread, and the next
 * StartCommand joins and drops it. One TProcessTimer is shared by all runs: it ticks on the
 * receiving thread and the worker reads it to enforce the limits.
 */
#include "run/zuConsoleCommand.h"

#include "ExLib/run/process/ExSpawn.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Each run has its own copy of the settings, so changing Arguments, the limits or LineFilter after
// StartCommand does not affect a run that is already going.
struct TDosCommand::TRun {
    std::vector<std::string> Arguments;
    int MaxTimeAfterBeginning = 0;
    int MaxTimeAfterLastOutput = 0;
    TProcessTimer* Timer = nullptr;
    TStopEvent Stop;
    // Set only by Finished, on the receiving thread. Running and ReapFinishedRuns read it there.
    std::atomic<bool> Ended{false};
    std::thread Worker;
    // GUI side: the last row of the output list is the beginning of a line.
    bool PartialShown = false;
    std::function<std::string(const std::string&)> Filter;
    // Kept alive for the whole run and released by Finished, so whatever it holds lasts until the
    // command's output is done.
    std::shared_ptr<void> Holds;
};

// ---- the clock

TProcessTimer::TProcessTimer()
{
    // One tick per second, so SinceBeginning and SinceLastOutput count whole seconds, and the
    // limits are compared in seconds.
    FTimer.setInterval(1000);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
}

void TProcessTimer::Restart()
{
    // Both counters start from zero. Because the timer is shared, a new run also resets the
    // counters that earlier runs still compare against.
    SinceBeginning = 0;
    SinceLastOutput = 0;
    FTimer.start();
}

void TProcessTimer::Stop()
{
    FTimer.stop();
}

void TProcessTimer::Tick()
{
    ++SinceBeginning;
    ++SinceLastOutput;
}

// ---- the command

TDosCommand::TDosCommand(TComponent* AOwner) : TComponent(AOwner), FReceiver(std::make_unique<QObject>()) {}

// Each worker is told to stop, ends its process tree and is joined before FReceiver goes. Calls
// still queued to FReceiver are dropped with it, so none of them reaches a destroyed command.
TDosCommand::~TDosCommand()
{
    for (const std::shared_ptr<TRun>& run : FRuns) {
        run->Stop.Set();
        if (run->Worker.joinable())
            run->Worker.join();
    }
    FRuns.clear();
    FReceiver.reset();
}

std::string TDosCommand::CommandLine() const
{
    std::string line;
    for (const std::string& argument : Arguments) {
        if (!line.empty())
            line += ' ';
        // Quoting is for display only. For example {"php", "-f", "my file.php"} shows as php -f
        // "my file.php", and an empty argument shows as "".
        const bool quote = argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
        line += quote ? "\"" + argument + "\"" : argument;
    }
    return line;
}

bool TDosCommand::Running() const
{
    for (const std::shared_ptr<TRun>& run : FRuns)
        if (!run->Ended)
            return true;
    return false;
}

// Finished is the last thing a worker queues, so once Ended is set the worker is returning and the
// join is short.
void TDosCommand::ReapFinishedRuns()
{
    for (auto it = FRuns.begin(); it != FRuns.end();) {
        if ((*it)->Ended) {
            if ((*it)->Worker.joinable())
                (*it)->Worker.join();
            it = FRuns.erase(it);
        } else {
            ++it;
        }
    }
}

void TDosCommand::StartCommand()
{
    // Besides doing nothing, this guard keeps the worker from calling front() on an empty list.
    if (Arguments.empty())
        return;
    ReapFinishedRuns();
    if (!FTimer)
        FTimer = std::make_unique<TProcessTimer>();
    // FLines holds the complete lines of the newest run only. Lines of an older run that is still
    // going are added to it too.
    FLines.Clear();
    FTimer->Restart();
    auto run = std::make_shared<TRun>();
    run->Arguments = Arguments;
    run->MaxTimeAfterBeginning = MaxTimeAfterBeginning;
    run->MaxTimeAfterLastOutput = MaxTimeAfterLastOutput;
    run->Timer = FTimer.get();
    run->Filter = LineFilter;
    // The holds move into this run and RunHolds is emptied, so the next run starts without them
    // unless they are set again.
    run->Holds = std::move(RunHolds);
    RunHolds.reset();
    FRuns.push_back(run);
    // std::thread stores its own copy of the shared pointer, so the TRun outlives StartCommand's
    // local variable.
    run->Worker = std::thread(&TDosCommand::RunCommandLoop, this, run);
}

// Queued calls to one receiver run in the order they were posted, which keeps the lines in the
// order they were read. An exception from Deliver is handled there instead of escaping the event
// loop.
void TDosCommand::Post(const std::shared_ptr<TRun>& run, std::string line, TOutputType type)
{
    QMetaObject::invokeMethod(
        FReceiver.get(),
        [this, run, line = std::move(line), type] {
            try {
                Deliver(run, line, type);
            } catch (...) {
                HandleCurrentException();
            }
        },
        Qt::QueuedConnection);
}

void TDosCommand::Deliver(const std::shared_ptr<TRun>& run, const std::string& raw, TOutputType type)
{
    const std::string line = run->Filter ? run->Filter(raw) : raw;
    // This is decided before PartialShown changes. If the last row is an unfinished line, the next
    // delivery overwrites it: "Load" shown as a beginning, then "Loading done" as an entire line,
    // puts the second text in place of the first.
    const bool replace = run->PartialShown && FOutputList && FOutputList->Count() > 0;
    // Only complete lines reset the silence counter and go into FLines. A beginning of a line
    // appears only in the output list and the event.
    if (type == TOutputType::otEntireLine) {
        if (FTimer)
            FTimer->SinceLastOutput = 0;
        FLines.Add(line);
        run->PartialShown = false;
    } else {
        run->PartialShown = true;
    }
    if (FOutputList) {
        if (replace)
            FOutputList->Put(FOutputList->Count() - 1, line);
        else
            FOutputList->Add(line);
    }
    if (OnNewLine)
        OnNewLine(this, line, type);
}

void TDosCommand::Finished(const std::shared_ptr<TRun>& run, bool started)
{
    if (FTimer)
        FTimer->Stop();
    run->Ended = true;
    run->Holds.reset();
    // A run whose command never started ends without OnTerminated.
    if (started && OnTerminated)
        OnTerminated(this);
}

namespace {

bool ProcessEnded(pid_t pid, bool& reaped)
{
    if (reaped)
        return true;
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, so the process counts as collected.
    // The flag is sticky, so waitpid is never called again for a collected pid.
    if (r == pid || (r < 0 && errno == ECHILD))
        reaped = true;
    return reaped;
}

// Ends the command with everything it started and collects it.
void EndProcess(pid_t pid, bool& reaped)
{
    if (reaped)
        return;
    EndProcessTree(pid);
    int status = 0;
    // This blocking wait is retried only when a signal interrupts it. The pid is marked collected
    // even if the wait fails for another reason.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
}

} // namespace

void TDosCommand::RunCommandLoop(TDosCommand* command, const std::shared_ptr<TRun>& run)
{
    // invariant: the worker reaches the command only through queued deliveries and the clock.
    TPipe input;
    TPipe output;
    pid_t pid = -1;
    try {
        input = CreatePipe();
        output = CreatePipe();
        TSpawnRequest request;
        // why: this system starts a program from a list of arguments; no call takes one command
        // line, and a shell in between would read quotes and blanks in file names as its own.
        request.Program = run->Arguments.front();
        request.Arguments = run->Arguments;
        request.StdIn = input.Read.Fd();
        request.StdOut = output.Write.Fd();
        request.StdErr = output.Write.Fd();
        // why: a command sharing this program's session could push input into the terminal
        // the program was started from.
        request.NewSession = true;
        // why: whatever the command starts ends with it, also in a group or session of its own.
        request.ContainTree = true;
        pid = SpawnProcess(request);
    } catch (const std::exception&) {
        // A command that cannot start ends the run silently: no line and no end event.
        QMetaObject::invokeMethod(
            command->FReceiver.get(), [command, run] { command->Finished(run, false); }, Qt::QueuedConnection);
        return;
    }
    // The child's ends are closed here, so a read reaches end of file once the command and
    // everything holding its output have closed the pipe.
    input.Read.Close();
    output.Write.Close();
    // The descriptor is made non-blocking so the read loop drains whatever is waiting and stops at
    // EAGAIN instead of blocking the worker.
    fcntl(output.Read.Fd(), F_SETFL, fcntl(output.Read.Fd(), F_GETFL) | O_NONBLOCK);

    std::string line;
    bool reaped = false;
    bool eof = false;
    bool stopped = false;
    auto deliverComplete = [&] {
        command->Post(run, line, TOutputType::otEntireLine);
        line.clear();
    };
    for (;;) {
        // This is checked before polling so that once the process has exited, poll waits 0 ms and
        // the remaining output is drained without a pause.
        const bool ended = ProcessEnded(pid, reaped);
        pollfd fds[2] = {{run->Stop.Fd(), POLLIN, 0}, {output.Read.Fd(), POLLIN, 0}};
        // Once end of file is reached, only the stop event is watched. Otherwise the wait is at
        // most 50 ms per round.
        poll(fds, eof ? 1 : 2, ended ? 0 : 50);
        if (run->Stop.IsSet()) {
            // A stopped run discards its unfinished line: stopped skips the final delivery at the
            // end.
            stopped = true;
            EndProcess(pid, reaped);
            break;
        }
        // Everything waiting is read at once; a CR LF split between two reads gives an empty
        // line, as the command's reader sees it.
        char buffer[65536];
        bool readAny = false;
        while (!eof) {
            const ssize_t n = read(output.Read.Fd(), buffer, sizeof buffer);
            if (n > 0) {
                readAny = true;
                for (ssize_t i = 0; i < n; ++i) {
                    const char c = buffer[i];
                    if (c == '\0')
                        continue;
                    // CR, LF and CR LF each end one line, so "a\r\nb\n" gives "a" and "b". NUL
                    // bytes are dropped.
                    if (c == '\n' || c == '\r') {
                        deliverComplete();
                        if (c == '\r' && i + 1 < n && buffer[i + 1] == '\n')
                            ++i;
                    } else {
                        line += c;
                    }
                }
                continue;
            }
            // The read loop ends on EOF, EAGAIN or a real error, and is retried after EINTR.
            if (n == 0)
                eof = true;
            else if (errno == EINTR)
                continue;
            break;
        }
        // Unfinished text is shown, for example a prompt without a newline. Each later read posts
        // the whole text gathered so far, and Deliver overwrites the shown row with it.
        if (readAny && !line.empty())
            command->Post(run, line, TOutputType::otBeginningOfLine);
        // A process that has exited ends the wait even without end of file if nothing more
        // arrived, because something it started may still hold the pipe open.
        if (ended && (eof || !readAny))
            break;
        // A limit only leaves the loop. The process goes on and is collected by ReapInBackground
        // below.
        if (run->MaxTimeAfterBeginning > 0 && run->Timer->SinceBeginning > run->MaxTimeAfterBeginning)
            break;
        if (run->MaxTimeAfterLastOutput > 0 && run->Timer->SinceLastOutput > run->MaxTimeAfterLastOutput)
            break;
    }
    // Text left without a newline becomes a last complete line, unless the run was stopped.
    if (!line.empty() && !stopped)
        deliverComplete();
    if (!reaped)
        ReapInBackground(pid);
    // Finished is queued after every line, so OnTerminated comes after the last delivery.
    QMetaObject::invokeMethod(
        command->FReceiver.get(), [command, run] { command->Finished(run, true); }, Qt::QueuedConnection);
}
