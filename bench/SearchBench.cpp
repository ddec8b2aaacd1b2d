// The plain search engine over 16 MB of PHP-like source, line by line as the editor searches,
// beside memmem finding every occurrence in the same buffer. Case ignored, the ASCII patterns go
// through the same byte scan as with case matched, so their time beside the case-matched time of
// the same run shows what ignoring case costs them; a pattern with a letter outside ASCII is
// searched in folded lines, here over the same source with one line in four holding accented words.

#include "ComparingReporter.h"

#include "SrcEdit/Source/search/SrcEditSearch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string& Text()
{
    static const std::string text = [] {
        static const char* const lines[] = {
            "<?php",
            "class UserRepository extends BaseRepository {",
            "    private $connection;",
            "    public function findByEmail($email, $limit = 10) {",
            "        $query = \"SELECT id, name FROM users WHERE email = '\" . $email . \"'\";",
            "        $rows = $this->connection->fetchAll($query);",
            "        if (count($rows) > 0) { return $rows[0]; } else { return null; }",
            "    }",
            "    // Contact: support@example.com for anything missing",
            "        while ($index < $total) { $index++; $sum += $values[$index]; }",
            "?>",
            "<div class=\"heading\">Processing incoming settings</div>",
        };
        std::mt19937 rng(11);
        std::string s;
        while (s.size() < (16u << 20)) {
            s += lines[rng() % (sizeof lines / sizeof *lines)];
            s += '\n';
        }
        return s;
    }();
    return text;
}

const std::vector<std::string>& Lines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> v;
        const std::string& t = Text();
        size_t start = 0;
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] == '\n') {
                v.emplace_back(t, start, i - start);
                start = i + 1;
            }
        return v;
    }();
    return lines;
}

// The same lines, one in four followed by a line of accented words in both cases.
const std::vector<std::string>& AccentedLines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> v;
        const std::vector<std::string>& plain = Lines();
        for (size_t i = 0; i < plain.size(); ++i) {
            v.push_back(plain[i]);
            if (i % 4 == 0)
                v.push_back(i % 8 ? "    // Caf\xC3\xA9 M\xC3\xBCller \xC3\x9C" "BER alles" : "    echo 'CAF\xC3\x89 \xC3\xBC" "ber';");
        }
        return v;
    }();
    return lines;
}

const char* const Patterns[] = {"connection", "function", "$index", "missing"};

size_t SearchLines(benchmark::State& state, const char* pattern, TSrcEditSearchFlags options,
                   const std::vector<std::string>& lines)
{
    TSrcEditSearch engine;
    engine.AssignPattern(pattern);
    engine.ApplyOptions(options);
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& line : lines)
            found += static_cast<size_t>(engine.FindAllInLine(line));
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetLabel(pattern);
    return found;
}

void PlainEngine(benchmark::State& state)
{
    // why: splitting the text is not the search being timed
    SearchLines(state, Patterns[state.range(0)], TSrcEditSearchFlags{sfMatchCase}, Lines());
}
BENCHMARK(PlainEngine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void PlainEngineIgnoringCase(benchmark::State& state)
{
    SearchLines(state, Patterns[state.range(0)], TSrcEditSearchFlags{}, Lines());
}
BENCHMARK(PlainEngineIgnoringCase)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// "café" finds "Café" and "CAFÉ" in the lines that hold them; every other line is passed over.
void FoldedEngineIgnoringCase(benchmark::State& state)
{
    SearchLines(state, "caf\xC3\xA9", TSrcEditSearchFlags{}, AccentedLines());
}
BENCHMARK(FoldedEngineIgnoringCase)->Unit(benchmark::kMillisecond);

void MemmemBaseline(benchmark::State& state)
{
    const char* pattern = Patterns[state.range(0)];
    const size_t n = std::strlen(pattern);
    const std::string& text = Text();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        const char* p = text.data();
        const char* end = text.data() + text.size();
        while (const void* hit = ::memmem(p, static_cast<size_t>(end - p), pattern, n)) {
            ++found;
            p = static_cast<const char*>(hit) + n;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetLabel(pattern);
}
BENCHMARK(MemmemBaseline)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCase ignored / case matched, the same ASCII patterns in this run:\n");
    for (int i = 0; i < static_cast<int>(std::size(Patterns)); ++i) {
        const std::string n = "/" + std::to_string(i);
        const double matched = reporter.Find("PlainEngine" + n);
        const double ignored = reporter.Find("PlainEngineIgnoringCase" + n);
        if (matched > 0 && ignored > 0)
            std::printf("  %-12s %.3f\n", Patterns[i], ignored / matched);
    }
    benchmark::Shutdown();
    return 0;
}
