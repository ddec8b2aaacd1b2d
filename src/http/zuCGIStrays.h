#pragma once
// What a CGI run can leave behind when its keeper does not end it: the processes below a
// keeper that can no longer act (stopped), found through /proc and ended.

#include <chrono>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The fields of a /proc/<pid>/stat line that tell where a process belongs.
struct TProcessStat {
    char State = '?';
    pid_t Parent = -1;
    pid_t Group = -1;
    // In clock ticks since the system started.
    unsigned long long StartTime = 0;
};

// nullopt for a line that is not a stat line.
std::optional<TProcessStat> ParseProcessStat(std::string_view line);
std::optional<TProcessStat> ReadProcessStat(pid_t pid);

// The pids in a /proc/<pid>/task/<tid>/children text.
std::vector<pid_t> ParseChildList(std::string_view text);

// Kills everything below `keeper` from the top down, whatever the keeper itself does (it may
// be stopped): a killed process's children pass to the keeper, so rounds go on until no living
// process is left below it or `deadline` has passed. The dead stay the keeper's to collect.
void KillTreeBelow(pid_t keeper, std::chrono::steady_clock::time_point deadline);
