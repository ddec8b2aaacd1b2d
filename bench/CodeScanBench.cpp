// Scanning every PHP file of Debian's wordpress package into code models, beside PHP's own
// token_get_all over the same files in php-cli (timed inside PHP with hrtime, so the start of
// the interpreter is not counted), in one run. As a sanity check it compares, per file, the
// classes and functions the scanner found with the class-like and function declarations PHP's
// tokenizer reports. Skipped when the corpus (ZENTU_WORDPRESS, else /usr/share/wordpress) or
// php is missing.

#include "code/zuPHPParser.h"

#include "src/code/Declarations.h"

#include "ComparingReporter.h"
#include "WordPressCorpus.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TCorpus {
    std::vector<std::string> Files;
    std::vector<std::vector<std::string>> Lines;
    long long Bytes = 0;
};

// main points both of these at objects on its own stack before any benchmark runs, and the
// benchmark functions use them without checking for null.
TCorpus* Corpus = nullptr;
QProcess* Php = nullptr;

// Each file's lines are kept in the same order as Files. The byte count adds one per line for its
// newline, so lines of 10 and 20 characters count as 32 bytes.
TCorpus LoadCorpus()
{
    TCorpus corpus;
    corpus.Files = WordPressFiles();
    for (const std::string& file : corpus.Files) {
        corpus.Lines.push_back(ReadSourceLines(file));
        for (const std::string& line : corpus.Lines.back())
            corpus.Bytes += static_cast<long long>(line.size()) + 1;
    }
    return corpus;
}

// Every iteration scans every file again from its lines.
void ScanAllFiles(benchmark::State& state)
{
    long long items = 0;
    for (auto _ : state) {
        // The count restarts on each pass, so the counter reports the top-level items of one pass
        // over the corpus rather than a sum over all iterations.
        items = 0;
        for (const auto& lines : Corpus->Lines) {
            const TPHPPageRef page = ScanPHPPage(lines, nullptr);
            items += page->Count();
        }
    }
    state.SetBytesProcessed(state.iterations() * Corpus->Bytes);
    state.counters["files"] = static_cast<double>(Corpus->Files.size());
    state.counters["outer items"] = static_cast<double>(items);
}
BENCHMARK(ScanAllFiles)->Unit(benchmark::kMillisecond);

// Each iteration sends one "run" line to the php process that main started and waits for one
// answer line. That answer is read as nanoseconds, and dividing by 1e9 turns it into the
// iteration's time in seconds. The time spent on the pipe is therefore not counted.
void TokenGetAllInPhp(benchmark::State& state)
{
    for (auto _ : state) {
        Php->write("run\n");
        while (!Php->canReadLine())
            if (!Php->waitForReadyRead(60000)) {
                state.SkipWithError("php did not answer");
                return;
            }
        state.SetIterationTime(std::stod(Php->readLine().toStdString()) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * Corpus->Bytes);
}
// With UseManualTime, the reported time is the one passed to SetIterationTime, not the time the
// loop took.
BENCHMARK(TokenGetAllInPhp)->UseManualTime()->Unit(benchmark::kMillisecond);

void ReportDeclarations(const std::string& script)
{
    // A file that has no entry in the tokenizer's results is compared as an empty list.
    const auto tokenized = TokenizedDeclarations(script, Corpus->Files);
    long long scanned = 0;
    long long declared = 0;
    int differing = 0;
    int shown = 0;
    for (size_t i = 0; i < Corpus->Files.size(); ++i) {
        const std::vector<std::string> ours = ScannedDeclarations(*ScanPHPPage(Corpus->Lines[i], nullptr));
        const auto it = tokenized.find(Corpus->Files[i]);
        const std::vector<std::string> theirs = it == tokenized.end() ? std::vector<std::string>() : it->second;
        scanned += static_cast<long long>(ours.size());
        declared += static_cast<long long>(theirs.size());
        // Whole lists are compared, so the same names in a different order still count as a
        // difference.
        if (ours == theirs)
            continue;
        ++differing;
        // Only the first eight differing files are printed, each with at most three mismatched
        // positions.
        if (shown++ < 8) {
            std::printf("  %s: %zu found, %zu declared\n", Corpus->Files[i].c_str(), ours.size(), theirs.size());
            const size_t n = std::max(ours.size(), theirs.size());
            // Positions are paired index by index, with "-" past the end of the shorter list. One
            // missing name early in a list therefore shifts every later pair into a mismatch.
            for (size_t k = 0, printed = 0; k < n && printed < 3; ++k) {
                const std::string a = k < ours.size() ? ours[k] : "-";
                const std::string b = k < theirs.size() ? theirs[k] : "-";
                if (a != b) {
                    std::printf("    found \"%s\", declared \"%s\"\n", a.c_str(), b.c_str());
                    ++printed;
                }
            }
        }
    }
    std::printf("classes and functions: %lld found by the scanner, %lld declared per token_get_all "
                "(%.2f and %.2f per file); %d of %zu files differ\n",
                scanned, declared, static_cast<double>(scanned) / static_cast<double>(Corpus->Files.size()),
                static_cast<double>(declared) / static_cast<double>(Corpus->Files.size()), differing,
                Corpus->Files.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString root = WordPressRoot();
    TCorpus corpus = LoadCorpus();
    if (corpus.Files.empty()) {
        std::printf("skipped: no PHP files under %s (install the wordpress package)\n", qPrintable(root));
        return 0;
    }
    Corpus = &corpus;
    std::printf("%zu PHP files, %.1f MB under %s\n", corpus.Files.size(), static_cast<double>(corpus.Bytes) / 1e6,
                qPrintable(root));

    // The file names go one per line into a temporary file whose name php receives. The flush
    // makes the whole list readable before php opens it.
    QTemporaryFile list;
    list.open();
    for (const std::string& file : corpus.Files)
        list.write((file + "\n").c_str());
    list.flush();
    QProcess php;
    // One php process serves every iteration, so the interpreter's start-up is paid once, outside
    // all timings.
    php.start("php", {ZENTU_DECLARATIONS_SCRIPT, "time", list.fileName()});
    if (!php.waitForStarted()) {
        std::printf("skipped: php-cli is not installed\n");
        return 0;
    }
    Php = &php;

    benchmark::Initialize(&argc, argv);
    TComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Closing php's input lets the script finish, and the wait reaps it.
    php.closeWriteChannel();
    php.waitForFinished();

    // Find gives seconds, which is why the figures are multiplied by 1e3 for milliseconds. The
    // ratio is printed only when both benchmarks produced a positive time.
    const double ours = reporter.Find("ScanAllFiles");
    const double theirs = reporter.Find("TokenGetAllInPhp");
    if (ours > 0 && theirs > 0)
        std::printf("scanning into code models: %.1f ms, token_get_all: %.1f ms; the scanner takes %.2fx "
                    "token_get_all's time (below 1 is faster)\n",
                    ours * 1e3, theirs * 1e3, ours / theirs);
    // The declaration check runs after the timings, on the same corpus.
    ReportDeclarations(ZENTU_DECLARATIONS_SCRIPT);
    return 0;
}
