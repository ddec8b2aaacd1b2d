#pragma once
// A piece of work run in a child process that the test holds at the system calls it names
// (ptrace): what another process finds while the work is stopped there is certain, not a race.
// The child is killed when the object goes, and with the test process.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

class TTracedChild {
public:
    // Forks a child that runs `work` (its exit code is what it returns; 100 when it throws) once
    // the test lets it go.
    explicit TTracedChild(const std::function<int()>& work)
    {
        FPid = ::fork();
        if (FPid == 0) {
            int code = 100;
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 && ::raise(SIGSTOP) == 0) {
                try {
                    code = work();
                } catch (...) {
                }
            }
            ::_exit(code);
        }
        int status = 0;
        if (FPid < 0 || ::waitpid(FPid, &status, 0) != FPid || !WIFSTOPPED(status)) {
            ADD_FAILURE() << "the child could not be traced";
            FPid = -1;
            return;
        }
        ::ptrace(PTRACE_SETOPTIONS, FPid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    }
    ~TTracedChild() { Kill(); }
    TTracedChild(const TTracedChild&) = delete;
    TTracedChild& operator=(const TTracedChild&) = delete;

    // Lets the child run until it enters the system call `number` (SYS_...), for which `match`
    // (given its arguments) holds; it stays stopped there. False when it ended first.
    bool RunToEntry(long number, const std::function<bool(const std::uint64_t* args)>& match = {})
    {
        while (Step()) {
            if (FInfo.op == PTRACE_SYSCALL_INFO_ENTRY && static_cast<long>(FInfo.entry.nr) == number &&
                (!match || match(FInfo.entry.args)))
                return true;
        }
        return false;
    }
    pid_t Pid() const { return FPid; }
    // Lets the system call the child stopped in run to its end; it stays stopped after it.
    bool RunToExit()
    {
        while (Step())
            if (FInfo.op == PTRACE_SYSCALL_INFO_EXIT)
                return true;
        return false;
    }
    // Lets the child run to its end: its exit code, -1 when it was killed.
    int Finish()
    {
        if (FPid <= 0)
            return FExit;
        ::ptrace(PTRACE_DETACH, FPid, nullptr, nullptr);
        int status = 0;
        while (::waitpid(FPid, &status, 0) == FPid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        }
        FPid = -1;
        FExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return FExit;
    }
    // Ends the child at once, as SIGKILL does, wherever it is.
    void Kill()
    {
        if (FPid <= 0)
            return;
        ::kill(FPid, SIGKILL);
        int status = 0;
        while (::waitpid(FPid, &status, 0) == FPid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        }
        FPid = -1;
        FExit = -1;
    }

private:
    // One more stop at a system call; false when the child ended.
    bool Step()
    {
        while (FPid > 0) {
            if (::ptrace(PTRACE_SYSCALL, FPid, nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(FSignal))) != 0)
                return false;
            FSignal = 0;
            int status = 0;
            if (::waitpid(FPid, &status, 0) != FPid)
                return false;
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                FExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                FPid = -1;
                return false;
            }
            if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
                if (::ptrace(PTRACE_GET_SYSCALL_INFO, FPid, reinterpret_cast<void*>(sizeof FInfo), &FInfo) <= 0)
                    return false;
                return true;
            }
            // A signal of the child's own goes on to it.
            FSignal = WSTOPSIG(status);
        }
        return false;
    }

    pid_t FPid = -1;
    int FSignal = 0;
    int FExit = -1;
    __ptrace_syscall_info FInfo {};
};
