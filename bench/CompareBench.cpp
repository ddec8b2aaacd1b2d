// The file compare tool's engine (reading both files, hashing the lines, the shortest edit script)
// against GNU diff on the same files in the same run: two versions of a 20,000-line file with 1%
// of the lines changed against `diff`, two unrelated 3 MB files against `diff --minimal` (both
// find a shortest script), two reorderings of the lines of one file (100,000 and 1,000,000 lines)
// against `diff` (both settle for a near-shortest script), and how soon Cancel stops a long
// comparison, with progress reported. Then the first comparison of a process in the compare
// window (the 20,000-line pair, until both panes are painted) beside the second one, each run in a
// fresh probe process.

#include "compare/CompareText.h"
#include "compare/DiffUnit.h"

#include "ComparingReporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

// Both spawned programs, diff and the probe, get this process's environment through environ.
extern char** environ;

namespace {

// main sets this to a fresh temporary folder before MakeFiles runs and before any benchmark runs.
std::string Folder;

std::string FileName(const char* name)
{
    return Folder + "/" + name;
}

void WriteFile(const std::string& name, const std::vector<std::string>& lines)
{
    std::ofstream out(name, std::ios::binary);
    for (const std::string& line : lines)
        out << line << '\n';
}

// PHP-like code: statements with their own names and numbers (mostly lines of their own) between
// the lines every program repeats (braces, blank lines, returns).
std::string CodeLine(std::mt19937& rng)
{
    // Cases 0 and 1 of the eight pick from these ten lines, so about a quarter of all lines repeat
    // often. The other cases carry random numbers, which makes their lines mostly unique.
    static const char* const common[] = {"}", "{", "", "return $result;", "} else {", "<?php", "?>",
                                         "break;", "// TODO", "$i++;"};
    // rng() % 4 * 4 gives 0, 4, 8 or 12 spaces.
    const std::string indent(rng() % 4 * 4, ' ');
    switch (rng() % 8) {
    case 0:
    case 1: return indent + common[rng() % 10];
    case 2: return indent + "if ($value" + std::to_string(rng() % 5000) + " > " + std::to_string(rng() % 100) + ") {";
    case 3: return indent + "echo \"<td class=\\\"c" + std::to_string(rng() % 90000) + "\\\">\" . $row['name'] . \"</td>\";";
    default:
        return indent + "$name" + std::to_string(rng() % 100000) + " = compute" + std::to_string(rng() % 3000) +
               "($argument" + std::to_string(rng() % 700) + ", " + std::to_string(rng() % 1000000) + ");";
    }
}

// With bytes above zero, the loop stops once the counted size, one newline per line included,
// reaches bytes, so the file can overshoot by one line. Otherwise it stops at exactly lines lines.
// The same seed always yields the same file.
std::vector<std::string> CodeFile(unsigned seed, size_t lines, size_t bytes)
{
    std::mt19937 rng(seed);
    std::vector<std::string> file;
    size_t size = 0;
    while (bytes > 0 ? size < bytes : file.size() < lines) {
        file.push_back(CodeLine(rng));
        size += file.back().size() + 1;
    }
    return file;
}

void MakeFiles()
{
    const std::vector<std::string> base = CodeFile(1, 20000, 0);
    std::vector<std::string> changed = base;
    std::mt19937 rng(2);
    // The 200 edits cycle through replace, insert and delete, about 67 of each, which is 1% of
    // 20,000 lines. Each position is drawn from the current size, so it stays in range as lines
    // come and go.
    for (int edit = 0; edit < 200; ++edit) {
        const size_t at = rng() % changed.size();
        switch (edit % 3) {
        case 0: changed[at] = CodeLine(rng); break;
        case 1: changed.insert(changed.begin() + static_cast<long>(at), CodeLine(rng)); break;
        default: changed.erase(changed.begin() + static_cast<long>(at)); break;
        }
    }
    WriteFile(FileName("similar1.php"), base);
    WriteFile(FileName("similar2.php"), changed);
    // 3u << 20 is 3 MiB, the byte target for each unrelated file.
    WriteFile(FileName("unrelated1.php"), CodeFile(3, 0, 3u << 20));
    WriteFile(FileName("unrelated2.php"), CodeFile(4, 0, 3u << 20));
    for (const auto& [lines, first, second] : {std::tuple{size_t{100000}, "reordered100k1.php", "reordered100k2.php"},
                                               std::tuple{size_t{1000000}, "reordered1m1.php", "reordered1m2.php"}}) {
        const std::vector<std::string> file = CodeFile(5, lines, 0);
        std::vector<std::string> reordered = file;
        // The seeded shuffle keeps exactly the same lines and changes only their order, so every
        // difference between the two files is a move.
        std::shuffle(reordered.begin(), reordered.end(), std::mt19937(6));
        WriteFile(FileName(first), file);
        WriteFile(FileName(second), reordered);
    }
}

// The hashing flags are passed as false in every compare here. The result is -1 when CompareHashes
// reports false. A modified run counts twice, as a deletion plus an insertion: 3 changed lines
// count 6, while 3 added lines count 3.
int OurCompare(const std::string& first, const std::string& second)
{
    const TTextLines lines1 = ReadTextLines(first);
    const TTextLines lines2 = ReadTextLines(second);
    const std::vector<std::uint32_t> hashes1 = HashLines(lines1, false, false);
    const std::vector<std::uint32_t> hashes2 = HashLines(lines2, false, false);
    TDiff diff(nullptr);
    if (!diff.CompareHashes(hashes1.data(), hashes2.data(), static_cast<int>(hashes1.size()),
                            static_cast<int>(hashes2.size())))
        return -1;
    int edits = 0;
    for (const TDiffChange& c : diff.Changes())
        edits += c.Kind == dcModified ? 2 * c.Count : c.Count;
    return edits;
}

// Runs GNU diff with its output thrown away; its exit code.
int PeerDiff(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // The arguments are copied because argv needs non-const char pointers, and these strings must
    // live until the spawn. "diff" becomes argv[0]. posix_spawnp finds diff through PATH.
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), "diff");
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to /dev/null, so diff still writes its script but not to a terminal or pipe.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "diff", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void OursSimilar(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(OurCompare(FileName("similar1.php"), FileName("similar2.php")));
    // The edit count is taken once more outside the timed loop, so it adds nothing to the timing.
    state.counters["edits"] = OurCompare(FileName("similar1.php"), FileName("similar2.php"));
}
BENCHMARK(OursSimilar)->Unit(benchmark::kMillisecond);

void DiffSimilar(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerDiff({FileName("similar1.php"), FileName("similar2.php")}));
}
BENCHMARK(DiffSimilar)->Unit(benchmark::kMillisecond);

void OursUnrelated(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(OurCompare(FileName("unrelated1.php"), FileName("unrelated2.php")));
}
// A fixed iteration count caps the slow cases at three runs, and at one run for the million-line
// pair.
BENCHMARK(OursUnrelated)->Unit(benchmark::kMillisecond)->Iterations(3);

void DiffMinimalUnrelated(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerDiff({"--minimal", FileName("unrelated1.php"), FileName("unrelated2.php")}));
}
BENCHMARK(DiffMinimalUnrelated)->Unit(benchmark::kMillisecond)->Iterations(3);

void OursReordered100k(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(OurCompare(FileName("reordered100k1.php"), FileName("reordered100k2.php")));
    state.counters["edits"] = OurCompare(FileName("reordered100k1.php"), FileName("reordered100k2.php"));
}
BENCHMARK(OursReordered100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void DiffReordered100k(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerDiff({FileName("reordered100k1.php"), FileName("reordered100k2.php")}));
}
BENCHMARK(DiffReordered100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void OursReordered1M(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(OurCompare(FileName("reordered1m1.php"), FileName("reordered1m2.php")));
}
BENCHMARK(OursReordered1M)->Unit(benchmark::kMillisecond)->Iterations(1);

void DiffReordered1M(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerDiff({FileName("reordered1m1.php"), FileName("reordered1m2.php")}));
}
BENCHMARK(DiffReordered1M)->Unit(benchmark::kMillisecond)->Iterations(1);

// The time from a Cancel that falls due during the comparison to its end, measured by hand: the
// unrelated pair is compared and a timer cancels it after 1.2 s, past the first progress report.
// The timer fires only when the search lets events through, so the wait for that is included.
void CancelUnrelated(benchmark::State& state)
{
    const TTextLines lines1 = ReadTextLines(FileName("unrelated1.php"));
    const TTextLines lines2 = ReadTextLines(FileName("unrelated2.php"));
    const std::vector<std::uint32_t> hashes1 = HashLines(lines1, false, false);
    const std::vector<std::uint32_t> hashes2 = HashLines(lines2, false, false);
    constexpr qint64 CancelAfterMs = 1200;
    double worst = 0;
    int reports = 0, percent = -1;
    // OnProgress counts reports across all iterations and keeps only the last percent it saw.
    for (auto _ : state) {
        TDiff diff(nullptr);
        diff.OnProgress = [&](TObject*, int value) {
            ++reports;
            percent = value;
        };
        QTimer::singleShot(CancelAfterMs, Qt::PreciseTimer, [&diff] { diff.RequestCancel(); });
        QElapsedTimer clock;
        clock.start();
        const bool finished = diff.CompareHashes(hashes1.data(), hashes2.data(), static_cast<int>(hashes1.size()),
                                                 static_cast<int>(hashes2.size()));
        // The timer's due time is subtracted: 1.25 s elapsed gives 0.05 s, which is 50 ms past
        // Cancel.
        const double seconds = static_cast<double>(clock.nsecsElapsed() - CancelAfterMs * 1000000) / 1e9;
        if (finished || seconds < 0)
            state.SkipWithError("the comparison ended before Cancel fell due");
        worst = std::max(worst, seconds);
        // The clamp keeps an iteration that ended before the timer from reporting a negative time.
        state.SetIterationTime(std::max(seconds, 0.0));
        // Lets any pending events run before the next iteration starts.
        QCoreApplication::processEvents();
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["reports"] = reports;
    state.counters["last_percent"] = percent;
}
BENCHMARK(CancelUnrelated)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The probe's first and second comparison in milliseconds; empty when it failed.
std::vector<double> ProbeCompare()
{
    // The probe writes its two times to stdout, which is redirected into this pipe's write end.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    std::string probe = ZENTU_COMPARE_PROBE;
    std::string first = FileName("similar1.php");
    std::string second = FileName("similar2.php");
    char* argv[] = {probe.data(), first.data(), second.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    // The child's copies of both original ends are closed, leaving only its stdout on the pipe.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // The parent's write end is already closed, so the read loop sees end of file once the probe
    // exits.
    std::string output;
    if (failed == 0) {
        char buffer[256];
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // When the spawn failed, the || stops before waitpid, so pid is never used unset. Otherwise
    // the probe must exit normally with code 0.
    if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    double times[2] = {};
    // The expected output is two numbers in milliseconds, the first comparison's time and the
    // second's.
    if (std::sscanf(output.c_str(), "%lf %lf", &times[0], &times[1]) != 2)
        return {};
    return {times[0], times[1]};
}

// FirstCompareInWindow fills these, and main reads them after all benchmarks have run.
std::vector<double> FirstTimes, SecondTimes;

// Each iteration a fresh process; its time is the first comparison's.
void FirstCompareInWindow(benchmark::State& state)
{
    for (auto _ : state) {
        const std::vector<double> times = ProbeCompare();
        if (times.empty()) {
            state.SkipWithError("the compare probe failed");
            break;
        }
        FirstTimes.push_back(times[0]);
        SecondTimes.push_back(times[1]);
        // The probe reports milliseconds, and dividing by 1000 gives the seconds SetIterationTime
        // expects.
        state.SetIterationTime(times[0] / 1000);
    }
}
BENCHMARK(FirstCompareInWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// "median ms (min-max)" of times in milliseconds.
std::string Spread(const std::vector<double>& times)
{
    if (times.empty())
        return "-";
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ms (%.1f-%.1f)", TComparingReporter::Median(times), *low, *high);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // The Qt application object must exist for the single-shot timer that CancelUnrelated uses to
    // cancel a comparison.
    QCoreApplication app(argc, argv);
    char pattern[] = "/tmp/zentu-compare-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    Folder = pattern;
    MakeFiles();

    benchmark::Initialize(&argc, argv);
    TComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double ours = reporter.Find("OursSimilar");
    const double peer = reporter.Find("DiffSimilar");
    const double oursUnrelated = reporter.Find("OursUnrelated");
    const double peerUnrelated = reporter.Find("DiffMinimalUnrelated");
    // Each ratio divides our time by the peer's and is printed only when both times are positive.
    if (ours > 0 && peer > 0)
        std::printf("20,000 lines, 1%% changed, against diff: %.2fx (at most 1.5)\n", ours / peer);
    if (oursUnrelated > 0 && peerUnrelated > 0)
        std::printf("unrelated 3 MB files against diff --minimal: %.2fx (at most 1)\n", oursUnrelated / peerUnrelated);
    // The pair's name builds the registered benchmark names, for example OursReordered100k and
    // DiffReordered100k.
    for (const auto& [lines, name] : {std::pair{"100,000", "Reordered100k"}, std::pair{"1,000,000", "Reordered1M"}}) {
        const double oursReordered = reporter.Find(std::string("Ours") + name);
        const double peerReordered = reporter.Find(std::string("Diff") + name);
        if (oursReordered > 0 && peerReordered > 0)
            std::printf("%s reordered lines against diff: %.2fx (at most 3)\n", lines, oursReordered / peerReordered);
    }
    if (const double cancel = reporter.Find("CancelUnrelated"); cancel > 0)
        std::printf("Cancel due to the end of the comparison: %.1f ms on average (at most 100)\n", cancel * 1000);

    // The last figure divides the median first time by the median second time.
    if (!FirstTimes.empty())
        std::printf("compare window, 20,000 lines, %zu fresh processes: first comparison %s, second %s: %.1fx\n",
                    FirstTimes.size(), Spread(FirstTimes).c_str(), Spread(SecondTimes).c_str(),
                    TComparingReporter::Median(FirstTimes) / TComparingReporter::Median(SecondTimes));

    // Removes all eight generated files first, since rmdir removes only an empty folder.
    for (const char* name : {"similar1.php", "similar2.php", "unrelated1.php", "unrelated2.php", "reordered100k1.php",
                             "reordered100k2.php", "reordered1m1.php", "reordered1m2.php"})
        std::remove(FileName(name).c_str());
    ::rmdir(Folder.c_str());
    return 0;
}
