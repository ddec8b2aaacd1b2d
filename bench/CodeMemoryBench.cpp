// The memory a file of many small functions costs the program: a generated PHP file (50 MB;
// ZENTU_CODEMEMORY_MB sets another size) with some 430,000 functions in 3 million short lines,
// opened in the program on a fresh profile until the code explorer's tree shows it, then one key
// typed and the rescan shown.
// At both points the peak and the resident size of the process and the heap in use, each over the
// program started with no document at all, per byte of the file; runs with the file and without
// one interleaved (ZENTU_CODEMEMORY_RUNS, 5), medians. Then the time the scan and the outline of
// the file take.

#include "app/mainform/zuMainForm.h"
#include "app/zuProgram.h"
#include "code/zuCodeExplorerForm.h"
#include "code/zuCodeOutline.h"
#include "code/zuPHPParser.h"

#include "SrcEdit/Source/text/SrcEditStringList.h"

#include "Platform/core/Application.h"

#include "ComparingReporter.h"
#include "FreshProgram.h"
#include "ProcessMemory.h"
#include "ShortFunctionsFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string BigFile;
size_t FileBytes = 0;
size_t Functions = 0;

long HeapKb()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// Watches the program: once the code explorer's tree shows the document, its memory; then a key
// typed, and once the tree shows the rescanned page, the memory again (peak since the key).
// Without a document, the memory once the idle work has settled, and again a while later.
class TMemoryWatch : public QObject {
public:
    explicit TMemoryWatch(bool withDocument)
        : FWithDocument(withDocument)
    {
    }

    enum : size_t { vPeak, vRss, vHeap, vEditPeak, vEditRss, vEditHeap, vEntries, vCount };

    static bool ExplorerDone()
    {
        const TCodeExplorerForm* explorer = MainForm->CodeExplorerForm();
        const TCodeEditorForm* document = MainForm->ActiveEditorForm();
        if (!explorer)
            return true;
        return document && document->CodePage() && explorer->ShownPage() == document->CodePage() &&
               !explorer->BuildingTree() && explorer->PendingRequests() == 0;
    }

    void Start()
    {
        FClock.start();
        QObject::connect(&FTicker, &QTimer::timeout, [this] {
            if (!FWithDocument) {
                WatchEmpty();
                return;
            }
            if (!MainForm || !MainForm->ActiveEditorForm())
                return;
            const bool done = ExplorerDone();
            if (FTypedPage) {
                if (done && MainForm->ActiveEditorForm()->CodePage().get() != FTypedPage) {
                    Record(vEditPeak);
                    Stop();
                } else if (FClock.elapsed() > 120000)
                    Stop();
                return;
            }
            // why: the idle work after the first paint (highlighting ahead, the tree's first
            // build) settles before the figures are taken.
            if (done && FClock.elapsed() > 3000) {
                Record(vPeak);
                if (const TCodeExplorerForm* explorer = MainForm->CodeExplorerForm())
                    Values[vEntries] = explorer->Tree1->RootNodeCount();
                TypeAKey();
            } else if (FClock.elapsed() > 120000)
                Stop();
        });
        FTicker.start(20);
    }

    std::vector<long> Values = std::vector<long>(vCount, -1);

private:
    void WatchEmpty()
    {
        if (!MainForm)
            return;
        // why: an empty start that opened a document would hide that document's cost.
        if (MainForm->ActiveEditorForm()) {
            Stop();
            return;
        }
        if (Values[vPeak] < 0 && FClock.elapsed() > 3000) {
            Record(vPeak);
            Values[vEntries] = 0;
            ResetPeak();
        } else if (Values[vPeak] >= 0 && FClock.elapsed() > 4000) {
            Record(vEditPeak);
            Stop();
        }
    }

    void Record(size_t first)
    {
        Values[first] = StatusKb("VmHWM:");
        Values[first + 1] = StatusKb("VmRSS:");
        Values[first + 2] = HeapKb();
    }

    void TypeAKey()
    {
        ResetPeak();
        TCodeEditorForm* document = MainForm->ActiveEditorForm();
        FTypedPage = document->CodePage().get();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QCoreApplication::sendEvent(document->Editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
        QCoreApplication::sendEvent(document->Editor(), &release);
    }

    void Stop()
    {
        FTicker.stop();
        if (MainForm)
            MainForm->close();
    }

    const bool FWithDocument;
    const TPHPPage* FTypedPage = nullptr;
    QElapsedTimer FClock;
    QTimer FTicker;
};

// The program with `file` open, or with no document when `file` is empty.
std::vector<long> RunProgram(const std::string& file)
{
    return InChild(TMemoryWatch::vCount, [&] {
        TFreshProgram program(ZENTU_PROGRAM_FOLDER);
        TMemoryWatch watch(!file.empty());
        watch.Start();
        if (file.empty())
            RunZentu(program.App(), {}, program.Options);
        else
            program.Run(file);
        return watch.Values;
    });
}

// The file's text as the line store lends it to a scan: one block, which the scan may hold.
std::shared_ptr<const char[]> LentText()
{
    std::ifstream in(BigFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto block = std::make_shared<char[]>(FileBytes);
    text.copy(block.get(), FileBytes);
    return block;
}

TPHPPageRef ScanLent(const std::shared_ptr<const char[]>& text)
{
    const std::string_view parts[] = {{text.get(), FileBytes}};
    const std::shared_ptr<const char[]> owners[] = {text};
    return ScanPHPParts(parts, nullptr, nullptr, owners);
}

// The heap the code explorer's model of the file takes, made as the parser thread makes it of
// the text the line store lends: the page, then with its outline, in kB.
std::vector<long> ModelHeap()
{
    return InChild(2, [] {
        const std::shared_ptr<const char[]> text = LentText();
        const long before = HeapKb();
        TPHPPageRef page = ScanLent(text);
        const long scanned = HeapKb();
        page->Outline = std::make_shared<const TCodeOutline>(*page);
        const long outlined = HeapKb();
        benchmark::DoNotOptimize(page.get());
        return std::vector<long>{scanned - before, outlined - scanned};
    });
}

// What the editor's line store keeps of the file beyond its bytes: the peak and the resident
// rise of a load, in kB, and the lines.
std::vector<long> LineStoreMemory()
{
    return InChild(3, [] {
        ::malloc_trim(0);
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        TSrcEditStringList list;
        list.LoadFromFile(BigFile);
        const long after = StatusKb("VmRSS:");
        return std::vector<long>{StatusKb("VmHWM:") - before, after - before, list.Count()};
    });
}

// The code explorer's model of the file as the parser thread makes it: the page, then its outline.
void ScanAndOutline(benchmark::State& state)
{
    const std::shared_ptr<const char[]> text = LentText();
    for (auto _ : state) {
        TPHPPageRef page = ScanLent(text);
        page->Outline = std::make_shared<const TCodeOutline>(*page);
        benchmark::DoNotOptimize(page.get());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes));
}

} // namespace

int main(int argc, char** argv)
{
    const char* mb = std::getenv("ZENTU_CODEMEMORY_MB");
    const size_t targetBytes = (mb && std::atol(mb) > 0 ? static_cast<size_t>(std::atol(mb)) : 50u) << 20;
    const char* runsText = std::getenv("ZENTU_CODEMEMORY_RUNS");
    const int runs = runsText && std::atoi(runsText) > 0 ? std::atoi(runsText) : 5;
    char pattern[] = "/tmp/zentu-codememory-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    BigFile = folder + "/generated.php";
    Functions = WriteShortFunctions(BigFile, targetBytes);
    struct stat st {};
    ::stat(BigFile.c_str(), &st);
    FileBytes = static_cast<size_t>(st.st_size);
    const double fileKb = static_cast<double>(FileBytes) / 1024;

    // why: every figure that needs a Qt application comes from a child made before this process
    // has threads of its own; runs with the file and without it alternate so load changes hit both.
    using W = TMemoryWatch;
    std::vector<std::vector<double>> ratios(W::vEditHeap + 1);
    long entries = 0;
    for (int run = 0; run < runs; ++run) {
        const std::vector<long> empty = RunProgram({});
        const std::vector<long> big = RunProgram(BigFile);
        if (std::find(big.begin(), big.end(), -1) != big.end() || std::find(empty.begin(), empty.end(), -1) != empty.end()) {
            std::printf("run %d: the program did not show the page in time\n", run);
            continue;
        }
        entries = big[W::vEntries];
        for (size_t v = 0; v < ratios.size(); ++v)
            ratios[v].push_back(static_cast<double>(big[v] - empty[v]) / fileKb);
        std::printf("run %d: peak %.2fx, after a key %.2fx\n", run, ratios[W::vPeak].back(), ratios[W::vEditPeak].back());
    }
    if (ratios[0].empty())
        return 1;
    const auto median = [&ratios](size_t v) { return TComparingReporter::Median(ratios[v]); };
    std::printf("file: %zu bytes, %zu functions; the code explorer's tree shows %ld entries\n", FileBytes, Functions, entries);
    std::printf("program over an empty start, per byte of the file (medians of %zu runs each):\n", ratios[0].size());
    std::printf("  opened:          peak %.2fx (goal: at most 2.4x), resident %.2fx, heap in use %.2fx\n",
                median(W::vPeak), median(W::vRss), median(W::vHeap));
    std::printf("  a key typed:     peak %.2fx (goal: at most 2.9x), resident %.2fx, heap in use %.2fx\n",
                median(W::vEditPeak), median(W::vEditRss), median(W::vEditHeap));
    const std::vector<long> store = LineStoreMemory();
    std::printf("the line store: %ld lines (%.1f bytes a line), resident %.2fx file, %.1f bytes a line beyond "
                "the text; peak %.2fx\n",
                store[2], static_cast<double>(FileBytes) / static_cast<double>(store[2]),
                static_cast<double>(store[1]) / fileKb,
                (static_cast<double>(store[1]) * 1024 - static_cast<double>(FileBytes)) / static_cast<double>(store[2]),
                static_cast<double>(store[0]) / fileKb);
    const std::vector<long> model = ModelHeap();
    std::printf("the code model's heap: page %.2fx file (%.0f bytes a function), its outline %.2fx (%.0f bytes a function)\n",
                static_cast<double>(model[0]) / fileKb, static_cast<double>(model[0]) * 1024 / static_cast<double>(Functions),
                static_cast<double>(model[1]) / fileKb, static_cast<double>(model[1]) * 1024 / static_cast<double>(Functions));
    std::fflush(stdout);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("ScanAndOutline", ScanAndOutline)->Unit(benchmark::kMillisecond)->Iterations(5);
    TComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::remove(BigFile.c_str());
    ::rmdir(folder.c_str());
    return 0;
}
