#pragma once
// One CGI process run: the executable started directly (no shell) below a keeper that holds
// its whole process tree (in namespaces of their own where the system allows), with the given environment, the request body on its standard input,
// its standard output and standard error collected apart, a time-out after which the whole tree
// is ended; and the register of running runs through which the server ends exactly the
// processes it started.

#include "http/zuCGIContainment.h"

#include "ExLib/run/process/ExSpawn.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

// The runs in progress, by the pids of their keepers, and how runs hold their processes
// together.
class TCGIProcessGroups {
public:
    TCGIProcessGroups();

    // Ends the process tree of every registered run and refuses (ends at once) runs registered
    // from now on, until AllowRuns.
    void EndAll();
    void AllowRuns();
    bool RunsAllowed() const;
    size_t Count() const;

    // false: runs are refused, the run's tree has been ended already.
    bool Register(pid_t pid);
    void Unregister(pid_t pid);

    // How the next runs hold their processes together; Automatic (the default) takes the best
    // the system allows, which the first run finds out.
    void SetContainment(TCGIContainment containment) { FContainment.Set(containment); }
    TCGIContainment Containment() const { return FContainment.Current(); }
    TCGIContainmentChoice& ContainmentChoice() { return FContainment; }

    // Readable from EndAll until AllowRuns, so that a run whose keeper cannot act (stopped)
    // still learns that it must end.
    int EndedFd() const { return FEndedEvent.Fd(); }

private:
    mutable std::mutex FLock;
    std::set<pid_t> FGroups;
    bool FEnded = false;
    TFileHandle FEndedEvent;
    TCGIContainmentChoice FContainment;
};

// Standard input that arrives while the run goes on (a request body coming in over the
// network): taken as the process reads, so that it is never held whole.
class TCGIInputSource {
public:
    virtual ~TCGIInputSource() = default;
    // Bytes still to come; 0 once all were taken.
    virtual std::int64_t InputLeft() const = 0;
    // Becomes readable when more can be taken.
    virtual int InputFd() const = 0;
    // Appends at most `limit` bytes that have arrived, without waiting; false when the rest
    // will never come.
    virtual bool TakeInput(std::string& into, size_t limit) = 0;
};

struct TCGIProcessResult {
    // 0 when the process started, else the system's error code.
    int StartError = 0;
    // The pipes to the process could not be made (StartError holds why).
    bool PipeFailed = false;
    // The pipes were made (the run went as far as starting the process).
    bool PipesMade = false;
    bool TimedOut = false;
    // Ended by TCGIProcessGroups::EndAll (or by another signal) rather than by itself.
    bool Killed = false;
    // It wrote more than MaxOutput bytes to one of its outputs and its tree was ended.
    bool OutputTooLarge = false;
    // Its output could be kept neither in the spool folder nor in memory, and its tree was
    // ended.
    bool OutputLost = false;
    // The client hung up, or its input stopped coming, and the tree was ended.
    bool ClientGone = false;
    // The process closed its standard output while it went on, and was then ended with all
    // it had started: what it wrote before is its whole output, whatever its end.
    bool OutputEnded = false;
    int ExitCode = -1;
    // The start of the standard output; what came after its first MaxOutputInMemory bytes is
    // in OutputSpool (from its start), when that is open.
    std::string Output;
    TFileHandle OutputSpool;
    // The spool folder could not take the output (SpoolError says why), so OutputSpool is a
    // file in memory, which gives its memory back when it is closed.
    bool OutputSpoolInMemory = false;
    int SpoolError = 0;
    // How the run held its processes together.
    TCGIContainment Containment = TCGIContainment::Keepers;
    // The bytes of the standard output in all.
    std::uint64_t OutputSize = 0;
    std::string ErrorOutput;
};

// why: a script that never stops writing must not take the program's memory (or its temporary
// folder) with it.
inline constexpr size_t MaxCGIOutputSize = 64u << 20;

struct TCGIProcessRequest {
    std::string Executable;
    std::vector<std::string> Arguments; // after the program name
    std::vector<std::string> Environment; // "NAME=VALUE", nothing else is passed
    std::string Input;
    // More standard input after `Input`, streamed as the process takes it; not owned.
    TCGIInputSource* InputSource = nullptr;
    // When the peer of this socket resets the connection, the run ends (ClientGone); -1 for
    // none.
    int ClientFd = -1;
    // Asked once when the peer has finished sending (shut its side down, or closed it
    // altogether): true when it still waits for the answer, false when it has gone (ClientGone).
    std::function<bool()> ClientStillThere;
    std::chrono::milliseconds TimeOut{30000};
    // The most bytes kept of the standard output and of the standard error each.
    size_t MaxOutput = MaxCGIOutputSize;
    // The most of the standard output held in memory; the rest waits in an unnamed file of
    // `SpoolFolder` ("" : TMPDIR, else /tmp), or in a file in memory when the folder cannot
    // take it.
    size_t MaxOutputInMemory = size_t(1) << 20;
    std::string SpoolFolder;
};

// Runs the process to its end, the end of its standard output, its time-out, its output limit,
// its client's end or EndAll. Never raises: a failed start is StartError. A child that stops
// reading early only ends the input. Whichever way the run ends, its whole process tree is
// ended with it before this returns, within a bounded time whatever the script does: whatever
// the script started goes too, also in a process group or session of its own. The run is in
// a session of its own with no terminal. In namespaces (the groups' containment) the kernel
// ends all of it with their init, which the script can neither reach nor change, and the
// script reaches no process or terminal outside; below keepers, a script that kills or stops
// the keeper it sees leaves what it started to an outer one, which ends it (this program
// adopts nothing), but one that kills both keepers leaves its children running.
TCGIProcessResult RunCGIProcess(const TCGIProcessRequest& request, TCGIProcessGroups& groups);
