// Finding and ending what CGI runs leave behind.

#include "http/zuCGIStrays.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A small /proc file whole; empty when it is gone.
std::string ReadProcFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char chunk[4096];
    // why: a children list of a busy process can be long, but never without end.
    while (text.size() < (1u << 20)) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

bool ParseNumber(std::string_view text, unsigned long long& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (ULLONG_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// The children of `pid` (all its threads when `allThreads`, else its first thread only, to
// which the system hands adopted orphans); a scan of every process where the kernel keeps no
// lists.
std::vector<pid_t> ChildrenOf(pid_t pid, bool allThreads)
{
    const std::string task = "/proc/" + std::to_string(pid) + "/task/";
    if (::access((task + std::to_string(pid) + "/children").c_str(), R_OK) == 0) {
        if (!allThreads)
            return ParseChildList(ReadProcFile(task + std::to_string(pid) + "/children"));
        std::vector<pid_t> children;
        if (DIR* dir = ::opendir(task.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                if (entry->d_name[0] == '.')
                    continue;
                const std::vector<pid_t> more = ParseChildList(ReadProcFile(task + entry->d_name + "/children"));
                children.insert(children.end(), more.begin(), more.end());
            }
            ::closedir(dir);
        }
        return children;
    }
    std::vector<pid_t> children;
    if (DIR* dir = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(dir)) {
            unsigned long long value = 0;
            if (!ParseNumber(entry->d_name, value) || value > 0x7fffffffULL)
                continue;
            const auto stat = ReadProcessStat(static_cast<pid_t>(value));
            if (stat && stat->Parent == pid)
                children.push_back(static_cast<pid_t>(value));
        }
        ::closedir(dir);
    }
    return children;
}

void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

std::optional<TProcessStat> ParseProcessStat(std::string_view line)
{
    // why: the name in parentheses may hold anything, blanks and ")" included; the fields
    // after its last ")" are "state ppid pgrp session tty tpgid flags minflt cminflt majflt
    // cmajflt utime stime cutime cstime priority nice threads itrealvalue starttime".
    const size_t close = line.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> fields;
    size_t at = close + 1;
    while (at < line.size() && fields.size() < 20) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\n'))
            ++at;
        const size_t end = std::min(line.find_first_of(" \n", at), line.size());
        if (end > at)
            fields.push_back(line.substr(at, end - at));
        at = end;
    }
    unsigned long long parent = 0, group = 0, start = 0;
    if (fields.size() < 20 || fields[0].size() != 1 || !ParseNumber(fields[1], parent) ||
        !ParseNumber(fields[2], group) || !ParseNumber(fields[19], start) || parent > 0x7fffffffULL ||
        group > 0x7fffffffULL)
        return std::nullopt;
    TProcessStat stat;
    stat.State = fields[0][0];
    stat.Parent = static_cast<pid_t>(parent);
    stat.Group = static_cast<pid_t>(group);
    stat.StartTime = start;
    return stat;
}

std::optional<TProcessStat> ReadProcessStat(pid_t pid)
{
    return ParseProcessStat(ReadProcFile("/proc/" + std::to_string(pid) + "/stat"));
}

std::vector<pid_t> ParseChildList(std::string_view text)
{
    std::vector<pid_t> pids;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find_first_of(" \n", at), text.size());
        unsigned long long value = 0;
        if (end > at && ParseNumber(text.substr(at, end - at), value) && value > 0 && value <= 0x7fffffffULL)
            pids.push_back(static_cast<pid_t>(value));
        at = end + 1;
    }
    return pids;
}

void KillTreeBelow(pid_t keeper, Clock::time_point deadline)
{
    const auto keeperStat = ReadProcessStat(keeper);
    if (!keeperStat)
        return;
    do {
        // invariant: the keeper is not collected yet, so every pid below it is of this run.
        std::vector<pid_t> pending = ChildrenOf(keeper, true);
        bool living = false;
        while (!pending.empty()) {
            const pid_t pid = pending.back();
            pending.pop_back();
            const auto stat = ReadProcessStat(pid);
            if (!stat || stat->State == 'Z' || stat->StartTime < keeperStat->StartTime)
                continue;
            living = true;
            ::kill(pid, SIGKILL);
            const std::vector<pid_t> below = ChildrenOf(pid, true);
            pending.insert(pending.end(), below.begin(), below.end());
        }
        if (!living)
            return;
        Pause();
    } while (Clock::now() < deadline);
}
