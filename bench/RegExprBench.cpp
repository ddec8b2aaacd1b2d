// The editor's regular-expression engine beside PCRE2 (interpreter and JIT) and std::regex:
// every match of ten typical search patterns in 16 MB of PHP-like source, with per-engine totals,
// and the literal pattern beside memmem finding the same occurrences.

#include "SrcEdit/Source/regexpr/SrcEditRegExpr.h"

// Selects the 8-bit code-unit API of PCRE2. It has to come before the include, or pcre2.h does not
// map pcre2_compile and its kin to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One search pattern. The two flags map to each engine's own options: ModifierI/ModifierM,
// PCRE2_CASELESS/PCRE2_MULTILINE, and icase/multiline.
struct TPattern {
    const char* Name;
    const char* Expression;
    bool CaseInsensitive;
    bool Multiline;
};

// Order matters: LiteralPattern and CaselessPattern take entries 0 and 1. Each Name becomes the
// last part of a benchmark name and a key in TTotalsReporter.
const TPattern Patterns[] = {
    {"literal", "function", false, false},
    {"caseless", "select", true, false},
    {"alternation", "public|private|protected", false, false},
    {"class_suffix", "[a-z]+ing", false, false},
    {"number", "\\d+\\.\\d+", false, false},
    {"line_comment", "^\\s*//", false, true},
    {"email_groups", "(\\w+)@(\\w+)\\.com", false, false},
    {"php_variable", "\\$[A-Za-z_]\\w*", false, false},
    {"script_tag", "<(script)[^>]*>", false, false},
    {"keywords", "\\b(if|else|while|return)\\b", false, false},
};

const std::string& Text()
{
    // Built once, so every engine and pattern searches the same bytes. The fixed seed makes it
    // identical in every run. Lines are picked at random from the list, each followed by '\n', and
    // the empty entry gives blank lines. The loop stops at the first size of at least 16 MiB, so
    // the text ends a little past that.
    static const std::string text = [] {
        static const char* const lines[] = {
            "<?php",
            "class UserRepository extends BaseRepository {",
            "    private $connection;",
            "    protected static $instances = array();",
            "    public function findByEmail($email, $limit = 10) {",
            "        // Looking up the user by the e-mail address given",
            "        $query = \"SELECT id, name FROM users WHERE email = '\" . $email . \"'\";",
            "        $rows = $this->connection->fetchAll($query);",
            "        if (count($rows) > 0) { return $rows[0]; } else { return null; }",
            "    }",
            "    // Contact: support@example.com or admin@zentu.com for anything missing",
            "        $ratio = 3.14159 * $radius + 2.5;",
            "        while ($index < $total) { $index++; $sum += $values[$index]; }",
            "?>",
            "<script type=\"text/javascript\">var loading = true;</script>",
            "<div class=\"heading\">Processing incoming settings</div>",
            "  select Name, Price from Products where Price > 12.50 order by Name",
            "    private function buildString($parts) { return implode(',', $parts); }",
            "",
        };
        std::mt19937 rng(20240601);
        std::string s;
        s.reserve(16u << 20);
        while (s.size() < (16u << 20)) {
            s += lines[rng() % std::size(lines)];
            s += '\n';
        }
        return s;
    }();
    return text;
}

// Every match by the editor's engine, with the given case callback (null: the default).
size_t CountZentuWith(const TPattern& p, const std::string& text, TRegExprInvertCaseFunction invertCase)
{
    TRegExpr re;
    re.SetInvertCase(invertCase);
    re.SetModifierI(p.CaseInsensitive);
    re.SetModifierM(p.Multiline);
    re.SetExpression(p.Expression);
    size_t count = 0;
    // Exec finds the first match and ExecNext continues after the previous one, so every
    // non-overlapping match is counted once. No first match gives 0.
    if (re.Exec(text)) {
        do
            ++count;
        while (re.ExecNext());
    }
    return count;
}

size_t CountZentu(const TPattern& p, const std::string& text) { return CountZentuWith(p, text, nullptr); }

// why: with a case callback that turns ASCII letters only, the caseless pattern compiles to the
// byte-fold program the engine had before letters outside ASCII folded; beside the default
// callback in the same run it shows what folding whole characters costs an ASCII pattern.
char32_t AsciiOnlyInvertCase(char32_t c)
{
    // Code points at or above 0x80 come back unchanged, so only ASCII characters can have another
    // case.
    return c < 0x80 ? TRegExpr::DefaultInvertCase(c) : c;
}

size_t CountZentuAsciiFold(const TPattern& p, const std::string& text)
{
    return CountZentuWith(p, text, &AsciiOnlyInvertCase);
}

// Every match by PCRE2, compiled by its JIT when jit is set.
size_t CountPcre2With(const TPattern& p, const std::string& text, bool jit)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    const std::uint32_t options = (p.CaseInsensitive ? PCRE2_CASELESS : 0) | (p.Multiline ? PCRE2_MULTILINE : 0);
    // Compiled with the default compile context. A pattern PCRE2 rejects throws instead of
    // counting 0, so a broken pattern cannot pass for a fast one.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.Expression), PCRE2_ZERO_TERMINATED, options,
                                     &error, &offset, nullptr);
    if (!code)
        throw std::runtime_error("pcre2_compile failed");
    if (jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
        pcre2_code_free(code);
        throw std::runtime_error("pcre2_jit_compile failed");
    }
    // Match data sized for the pattern's capture groups. After pcre2_jit_compile, pcre2_match uses
    // the JIT code by itself.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    size_t count = 0;
    PCRE2_SIZE start = 0;
    // `start <= text.size()` still lets a match be tried at the very end. A result of 0 or below
    // (no match or an error) ends the count.
    while (start <= text.size() && pcre2_match(code, subject, text.size(), start, 0, data, nullptr) > 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        ++count;
        // The next search starts at the end of the match. An empty match would be found again at
        // the same place, so it steps one byte past it instead: an empty match at 40..40 gives a
        // next start of 41.
        start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return count;
}

size_t CountPcre2(const TPattern& p, const std::string& text) { return CountPcre2With(p, text, false); }
size_t CountPcre2Jit(const TPattern& p, const std::string& text) { return CountPcre2With(p, text, true); }

size_t CountStdRegex(const TPattern& p, const std::string& text)
{
    // ECMAScript grammar. The multiline flag only changes how ^ and $ treat line breaks, as
    // PCRE2_MULTILINE does.
    auto flags = std::regex::ECMAScript;
    if (p.CaseInsensitive)
        flags |= std::regex::icase;
    if (p.Multiline)
        flags |= std::regex::multiline;
    const std::regex re(p.Expression, flags);
    // The iterator walks every non-overlapping match to the end of the text, so std::distance both
    // runs the whole search and counts it.
    return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

using TCounter = size_t (*)(const TPattern&, const std::string&);

struct TEngine {
    const char* Name;
    TCounter Count;
    // Timed iterations for every pattern of this engine. StdRegex gets 1 and the others 3.
    int Iterations;
};

const TEngine Engines[] = {
    {"Zentu", &CountZentu, 3},
    {"PCRE2", &CountPcre2, 3},
    {"PCRE2JIT", &CountPcre2Jit, 3},
    {"StdRegex", &CountStdRegex, 1},
};

// The baseline of the literal pattern: every occurrence found by memmem, one after another.
size_t CountMemmem(const TPattern& p, const std::string& text)
{
    const size_t n = std::strlen(p.Expression);
    size_t count = 0;
    const char* from = text.data();
    const char* const end = text.data() + text.size();
    // Each search starts after the previous occurrence, so occurrences don't overlap, the same as
    // the regex engines' matches.
    while (const void* hit = ::memmem(from, static_cast<size_t>(end - from), p.Expression, n)) {
        ++count;
        from = static_cast<const char*>(hit) + n;
    }
    return count;
}

// These index into Patterns. Reordering that table changes which pattern the Memmem and
// ZentuAsciiFold benchmarks, and the reporter's last two ratios, use.
const TPattern& LiteralPattern() { return Patterns[0]; }
const TPattern& CaselessPattern() { return Patterns[1]; }

// Collects the time of every engine and pattern; prints per-engine totals and the ratios of the
// editor's engine to each peer after the table.
class TTotalsReporter : public benchmark::ConsoleReporter {
public:
    // Names have the form "RegExpr/<engine>/<pattern>", and anything after a third slash is
    // dropped. For example, "RegExpr/PCRE2/number/iterations:3/real_time" gives engine "PCRE2" and
    // pattern "number". Names with fewer than two slashes are skipped, and so is every run that
    // isn't RT_Iteration. Aggregate rows such as a mean of repetitions therefore don't add to the
    // sums, while the repetitions themselves do.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const size_t first = name.find('/');
            const size_t second = name.find('/', first + 1);
            if (first == std::string::npos || second == std::string::npos || run.run_type != Run::RT_Iteration)
                continue;
            const size_t third = name.find('/', second + 1);
            const std::string engine = name.substr(first + 1, second - first - 1);
            const std::string pattern = name.substr(second + 1, third == std::string::npos ? third : third - second - 1);
            // Per-iteration wall time in the benchmark's unit, milliseconds here, summed per
            // engine and pattern.
            FTimes[engine][pattern] += run.GetAdjustedRealTime();
        }
        // The table is printed as usual; the sums are only gathered here.
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        // The library's own output is finished first, so the totals come after the table.
        ConsoleReporter::Finalize();
        std::map<std::string, double> totals;
        // Totals are summed only for engines in Engines. Memmem and ZentuAsciiFold each time one
        // pattern only, so they stay out of the totals and appear only in the two ratios below.
        for (const TEngine& engine : Engines)
            if (FTimes.count(engine.Name))
                for (const auto& [pattern, time] : FTimes[engine.Name])
                    totals[engine.Name] += time;
        std::printf("\nTotal time of all patterns (ms):\n");
        for (const auto& [engine, total] : totals)
            std::printf("  %-10s %10.1f\n", engine.c_str(), total);
        if (totals.count("Zentu")) {
            // A value below 1 means the editor's engine needed less time than that peer over all
            // patterns.
            for (const auto& [engine, total] : totals)
                if (engine != "Zentu")
                    std::printf("  Zentu / %-9s = %.3f\n", engine.c_str(), totals["Zentu"] / total);
        }
        if (FTimes.count("Zentu") && FTimes.count("PCRE2JIT")) {
            std::printf("\nZentu / PCRE2JIT per pattern:\n");
            // Listed only for patterns that have a time in both maps, so a filtered run prints
            // just the pairs it ran.
            for (const auto& [pattern, time] : FTimes["Zentu"])
                if (FTimes["PCRE2JIT"].count(pattern))
                    std::printf("  %-14s %6.2f\n", pattern.c_str(), time / FTimes["PCRE2JIT"][pattern]);
        }
        const std::string caseless = CaselessPattern().Name;
        if (FTimes["Zentu"].count(caseless) && FTimes["ZentuAsciiFold"].count(caseless))
            std::printf("\nZentu / the ASCII byte fold of before on the caseless pattern = %.3f\n",
                        FTimes["Zentu"][caseless] / FTimes["ZentuAsciiFold"][caseless]);
        const std::string literal = LiteralPattern().Name;
        if (FTimes["Zentu"].count(literal) && FTimes["Memmem"].count(literal))
            std::printf("\nZentu / memmem on the literal pattern = %.2f\n",
                        FTimes["Zentu"][literal] / FTimes["Memmem"][literal]);
    }

private:
    // Engine name to pattern name to summed milliseconds, filled by ReportRuns.
    std::map<std::string, std::map<std::string, double>> FTimes;
};

void Register(const std::string& name, TCounter count, const TPattern& pattern, int iterations)
{
    const std::string& text = Text();
    // The pattern is captured by reference to its entry in a static table, and the text by
    // reference to the static from Text(). Both outlive every run.
    benchmark::RegisterBenchmark(name.c_str(), [count, &pattern, &text](benchmark::State& state) {
        // why: the first search of a run pays for faulting in fresh memory; none should.
        size_t matches = count(pattern, text);
        for (auto _ : state)
            benchmark::DoNotOptimize(matches = count(pattern, text));
        // The last count is shown beside the time. Engines that disagree on a pattern show
        // different counts here.
        state.counters["matches"] = static_cast<double>(matches);
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    })->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv)
{
    // Every engine times every pattern. Calling Register also builds the 16 MB text here, before
    // any timing starts.
    for (const TEngine& engine : Engines)
        for (const TPattern& pattern : Patterns)
            Register(std::string("RegExpr/") + engine.Name + "/" + pattern.Name, engine.Count, pattern, engine.Iterations);
    Register(std::string("RegExpr/Memmem/") + LiteralPattern().Name, &CountMemmem, LiteralPattern(), 10);
    Register(std::string("RegExpr/ZentuAsciiFold/") + CaselessPattern().Name, &CountZentuAsciiFold, CaselessPattern(), 3);
    benchmark::Initialize(&argc, argv);
    // Arguments left over after Initialize are reported and end the program with 1 instead of
    // being ignored.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TTotalsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
