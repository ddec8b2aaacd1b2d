#pragma once
// Memory readings of a benchmark's own process, and measurements run in a child process so that
// each starts from the same heap.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// A "kB" field of /proc/self/status ("VmRSS:", "VmHWM:"), or -1.
inline long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

inline void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5"; // resets VmHWM to the current size
}

// Runs `work` in a child process, which writes `count` longs to the pipe it is given.
template <typename Work>
std::vector<long> InChild(size_t count, Work&& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::vector<long> values = work();
        values.resize(count, -1);
        const auto size = static_cast<ssize_t>(values.size() * sizeof(long));
        std::_Exit(::write(pipeFds[1], values.data(), static_cast<size_t>(size)) == size ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::vector<long> values(count, -1);
    const auto size = static_cast<ssize_t>(count * sizeof(long));
    if (::read(pipeFds[0], values.data(), static_cast<size_t>(size)) != size)
        values.assign(count, -1);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return values;
}
