#pragma once
// A console reporter that keeps the mean real time of every run in seconds, so that a benchmark program can
// print how its runs compare (ours against a peer, a large case against a small one) at the end. Run with
// --benchmark_repetitions=N (and --benchmark_enable_random_interleaving=true to interleave ours with the
// peer's), a run's time is the median of its repetitions, and Spread gives their range.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class TComparingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) {
                std::vector<double>& times = Repetitions[run.benchmark_name()];
                times.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
                Seconds[run.benchmark_name()] = Median(times);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of the first run whose name starts with `prefix`; 0 when there is none.
    double Find(const std::string& prefix) const
    {
        for (const auto& [name, time] : Seconds)
            if (name.rfind(prefix, 0) == 0)
                return time;
        return 0;
    }
    // "median ms (min-max, n runs)" of the first run whose name starts with `prefix`.
    std::string Spread(const std::string& prefix) const
    {
        for (const auto& [name, times] : Repetitions)
            if (name.rfind(prefix, 0) == 0) {
                const auto [low, high] = std::minmax_element(times.begin(), times.end());
                char text[96];
                std::snprintf(text, sizeof text, "%.1f ms (%.1f-%.1f, %zu runs)", Median(times) * 1000, *low * 1000,
                              *high * 1000, times.size());
                return text;
            }
        return "-";
    }
    static double Median(std::vector<double> times)
    {
        if (times.empty())
            return 0;
        std::sort(times.begin(), times.end());
        const size_t middle = times.size() / 2;
        return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    }
    std::map<std::string, double> Seconds;
    std::map<std::string, std::vector<double>> Repetitions;
};
