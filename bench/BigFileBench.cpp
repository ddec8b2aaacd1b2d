// Opening a large PHP file (100 MB; ZENTU_BIGFILE_MB sets another size, e.g. 1024): its load
// into the line store (also through the progress window a document shows for it, with Cancel)
// and into an editor with the PHP highlighter beside a plain read of the same file, the peak and
// after-load memory over the file's size, the code explorer's model of it, and the whole program
// started with the file on its command line, and again with WordPress's sources made into a
// file of that size: the time to the editor's first paint and how long the main thread stays
// busy after it (the longest wait of a 10 ms timer and the moment the last wait over 100 ms
// ended), watched until the code explorer shows the file's classes and functions.
// ZENTU_BIGFILE_PAINTS=N times only the first paint, N runs with the file interleaved with N
// with an empty file (e.g. ZENTU_BIGFILE_MB=50 ZENTU_BIGFILE_PAINTS=5); ZENTU_BIGFILE_TIMES_ONLY=1
// leaves out the memory figures and the program's runs.
// The loads against the plain read, interleaved: --benchmark_filter='Load|PlainRead/'
// --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true; the ratios are of the
// medians, each given with its range.

#include "app/zuProgram.h"
#include "app/mainform/zuMainForm.h"
#include "code/zuCodeExplorerForm.h"
#include "code/zuCodeOutline.h"
#include "code/zuPHPParser.h"
#include "common/zuProgressStream.h"
#include "documents/zuLoadProgress.h"

#include "SrcEdit/Source/highlighters/SrcEditHighlighterPhp.h"
#include "SrcEdit/Source/text/SrcEditStringList.h"
#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/core/Application.h"

#include "ComparingReporter.h"
#include "FreshProgram.h"
#include "ProcessMemory.h"
#include "WordPressCorpus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Folder;
std::string BigFile;
size_t FileBytes = 0;

// Many small functions, as generated or concatenated PHP is.
void WritePhp(const std::string& name, size_t bytes)
{
    std::mt19937 rng(20261211);
    std::ofstream out(name, std::ios::binary);
    std::string chunk = "<?php\n";
    size_t written = 0;
    for (size_t n = 0; written < bytes; ++n) {
        chunk += "/**\n * Returns the total of item " + std::to_string(n) + ".\n */\n";
        chunk += "function total_" + std::to_string(n) + "($items, $rate = 0.2)\n{\n";
        chunk += "    $sum = 0;\n    foreach ($items as $item) {\n";
        chunk += "        $sum += $item['price'] * $item['count']; // net\n    }\n";
        if (rng() % 3 == 0)
            chunk += "    echo \"<td class=\\\"sum\\\">$sum</td>\";\n";
        chunk += "    return $sum * (1 + $rate);\n}\n\n";
        if (chunk.size() > (1u << 20)) {
            out << chunk;
            written += chunk.size();
            chunk.clear();
        }
    }
    out << chunk;
}

// Debian's WordPress sources (ZENTU_WORDPRESS, else /usr/share/wordpress), one file after the
// other, repeated up to `bytes`: PHP as people write it, with far fewer declarations per megabyte
// than the generated file. False when there are none.
bool WriteWordPress(const std::string& name, size_t bytes)
{
    const std::vector<std::string> files = WordPressFiles();
    if (files.empty())
        return false;
    std::ofstream out(name, std::ios::binary);
    size_t written = 0;
    while (written < bytes)
        for (size_t i = 0; i < files.size() && written < bytes; ++i) {
            std::ifstream in(files[i], std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            out << text << "\n";
            written += text.size() + 1;
        }
    return true;
}

// Reads the whole file into a buffer of its size: from the heap, or with `hugePages` a mapping
// that asks for huge pages as the line store's buffers do.
size_t ReadPlain(const std::string& name, bool hugePages = false)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    const size_t size = static_cast<size_t>(st.st_size);
    char* bytes = nullptr;
    std::unique_ptr<char[]> heap;
    if (hugePages) {
        bytes = static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::madvise(bytes, size, MADV_HUGEPAGE);
    } else {
        heap = std::make_unique_for_overwrite<char[]>(size);
        bytes = heap.get();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t r = ::read(fd, bytes + done, size - done);
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    ::close(fd);
    benchmark::DoNotOptimize(bytes);
    if (hugePages)
        ::munmap(bytes, size);
    return done;
}

// Peak rise while `load` runs and the rise that stays after it, in kB.
template <typename Load>
std::vector<long> MemoryOf(Load&& load)
{
    return InChild(2, [&] {
        int argc = 1;
        char name[] = "bench";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        ::malloc_trim(0);
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        auto kept = load();
        ::malloc_trim(0);
        const long after = StatusKb("VmRSS:");
        benchmark::DoNotOptimize(kept.get());
        return std::vector<long>{StatusKb("VmHWM:") - before, after - before};
    });
}

std::unique_ptr<TSrcEdit> LoadedEditor(TSrcPHPSyn& highlighter)
{
    auto edit = std::make_unique<TSrcEdit>(nullptr);
    edit->resize(800, 600);
    edit->show();
    edit->SetHighlighter(&highlighter);
    edit->Lines().LoadFromFile(BigFile);
    return edit;
}

// The program started on a fresh profile with the file on its command line. Gives the time to
// the editor's first paint, the wait of the first timer after it, the longest wait of a 10 ms
// timer in the 4 s after it (longer while the code explorer's tree is not complete, up to a
// minute), when the last wait over 100 ms ended, the peak memory, and when the code explorer's
// tree was complete with how many entries at its top. Then a key is typed into the document:
// how long until the tree shows the page of the edited text, the peak memory meanwhile and the
// longest wait of the timer (all in ms and kB).
class TProgramWatch : public QObject {
public:
    enum : size_t {
        vPaint, vFirstTimer, vLongestWait, vBusyUntil, vPeak, vTreeComplete, vEntries,
        vEditScanned, vEditPeak, vEditLongestWait, vCount
    };

    static bool ExplorerDone()
    {
        const TCodeExplorerForm* explorer = MainForm->CodeExplorerForm();
        const TCodeEditorForm* document = MainForm->ActiveEditorForm();
        if (!explorer)
            return true;
        // why: a document activated in the middle of its load asks for a scan of its empty text
        // first; the tree is complete with the page of the loaded text, when no request is left.
        return document && document->CodePage() && explorer->ShownPage() == document->CodePage() &&
               !explorer->BuildingTree() && explorer->PendingRequests() == 0;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!FPainted && event->type() == QEvent::Paint && MainForm) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->parentWidget() && dynamic_cast<TCustomSrcEdit*>(widget->parentWidget())) {
                FPainted = true;
                Values[vPaint] = FClock.elapsed();
                FSincePaint.start();
                QTimer::singleShot(0, [this] {
                    Values[vFirstTimer] = FSincePaint.elapsed();
                    FLast = FSincePaint.elapsed();
                    FTicker.start(10);
                });
            }
        }
        return false;
    }

    void Start()
    {
        FClock.start();
        QObject::connect(&FTicker, &QTimer::timeout, [this] {
            const qint64 now = FSincePaint.elapsed();
            const qint64 wait = now - FLast - 10;
            FLast = now;
            const bool explorerDone = MainForm && ExplorerDone();
            if (FTypedPage) {
                Values[vEditLongestWait] = std::max<long>(Values[vEditLongestWait], wait);
                const TCodeEditorForm* document = MainForm ? MainForm->ActiveEditorForm() : nullptr;
                const bool rescanned = document && document->CodePage().get() != FTypedPage && explorerDone;
                if (rescanned)
                    Values[vEditScanned] = FSinceKey.elapsed();
                if (rescanned || FSinceKey.elapsed() > 60000)
                    Stop();
                return;
            }
            Values[vLongestWait] = std::max<long>(Values[vLongestWait], wait);
            if (wait > 100)
                Values[vBusyUntil] = now;
            if (explorerDone && Values[vTreeComplete] == 0) {
                Values[vTreeComplete] = now;
                if (const TCodeExplorerForm* explorer = MainForm->CodeExplorerForm())
                    Values[vEntries] = explorer->Tree1->RootNodeCount();
            }
            if (now > 60000)
                Stop();
            else if (now > 4000 && explorerDone)
                TypeAKey();
        });
    }

    std::vector<long> Values = std::vector<long>(vCount, 0);

private:
    void TypeAKey()
    {
        Values[vPeak] = StatusKb("VmHWM:");
        ResetPeak();
        TCodeEditorForm* document = MainForm->ActiveEditorForm();
        FTypedPage = document->CodePage().get();
        FSinceKey.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QCoreApplication::sendEvent(document->Editor(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
        QCoreApplication::sendEvent(document->Editor(), &release);
    }

    void Stop()
    {
        FTicker.stop();
        Values[FTypedPage ? vEditPeak : vPeak] = StatusKb("VmHWM:");
        if (MainForm)
            MainForm->close();
    }

    bool FPainted = false;
    const TPHPPage* FTypedPage = nullptr;
    QElapsedTimer FClock;
    QElapsedTimer FSincePaint;
    QElapsedTimer FSinceKey;
    QTimer FTicker;
    qint64 FLast = 0;
};

std::vector<long> RunProgram(const std::string& file)
{
    return InChild(TProgramWatch::vCount, [&] {
        TFreshProgram program(ZENTU_PROGRAM_FOLDER);
        TProgramWatch watch;
        program.App().installEventFilter(&watch);
        watch.Start();
        program.Run(file);
        return watch.Values;
    });
}

void PlainRead(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPlain(BigFile));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->Iterations(5);

void PlainReadHugePages(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPlain(BigFile, true));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(PlainReadHugePages)->Unit(benchmark::kMillisecond)->Iterations(5);

// Times `load` once per iteration; the line store it returns is freed outside the timing.
template <class TLoad>
void TimeLoads(benchmark::State& state, TLoad load)
{
    for (auto _ : state) {
        std::unique_ptr<TSrcEditStringList> list = load();
        benchmark::DoNotOptimize(list->Count());
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes));
}

void LineStoreLoad(benchmark::State& state)
{
    TimeLoads(state, [] {
        auto list = std::make_unique<TSrcEditStringList>();
        list->LoadFromFile(BigFile);
        return list;
    });
}
BENCHMARK(LineStoreLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The load a document makes of a large file: the progress window shows, and the application
// handles its events between slices.
void ProgressLoad(benchmark::State& state)
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    TimeLoads(state, [&owner] {
        auto list = std::make_unique<TSrcEditStringList>();
        TFileStream file(BigFile, fmOpenRead | fmShareDenyNone);
        TLoadProgress progress(&owner, BigFile, file.Size());
        TProgressStream watched(file, [&progress](std::int64_t position) { progress.Report(position); });
        list->LoadFromStream(watched);
        return list;
    });
}
BENCHMARK(ProgressLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void EditorLoad(benchmark::State& state)
{
    for (auto _ : state) {
        TSrcPHPSyn highlighter(nullptr);
        std::unique_ptr<TSrcEdit> edit = LoadedEditor(highlighter);
        benchmark::DoNotOptimize(edit->Lines().Count());
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(EditorLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// What asking for a scan of an edited document costs the GUI thread: its text lent in parts (one
// line in the middle typed into), beside the whole text joined into one copy as a scan took it
// before.
TSrcEditStringList& EditedList()
{
    static const std::unique_ptr<TSrcEditStringList> list = [] {
        auto loaded = std::make_unique<TSrcEditStringList>();
        loaded->LoadFromFile(BigFile);
        loaded->InsertIntoLine(loaded->Count() / 2, 0, "x");
        return loaded;
    }();
    return *list;
}

void EditedTextLent(benchmark::State& state)
{
    const TSrcEditStringList& list = EditedList();
    for (auto _ : state) {
        TSrcEditStringList::TSharedText shared = list.SharedText();
        benchmark::DoNotOptimize(shared.Parts.data());
    }
}
BENCHMARK(EditedTextLent)->Unit(benchmark::kMillisecond)->Iterations(5);

void EditedTextJoined(benchmark::State& state)
{
    const TSrcEditStringList& list = EditedList();
    for (auto _ : state) {
        std::string text = list.Text();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(EditedTextJoined)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const char* mb = std::getenv("ZENTU_BIGFILE_MB");
    const size_t targetBytes = (mb && std::atol(mb) > 0 ? static_cast<size_t>(std::atol(mb)) : 100u) << 20;
    char pattern[] = "/tmp/zentu-bigfile-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    Folder = pattern;
    BigFile = Folder + "/big.php";
    WritePhp(BigFile, targetBytes);
    struct stat st {};
    ::stat(BigFile.c_str(), &st);
    FileBytes = static_cast<size_t>(st.st_size);
    const double fileKb = static_cast<double>(FileBytes) / 1024;

    // With ZENTU_BIGFILE_PAINTS=N, only the program's first paint: N runs with the file
    // interleaved with N runs with an empty file, medians and ranges.
    if (const char* paints = std::getenv("ZENTU_BIGFILE_PAINTS"); paints && std::atoi(paints) > 0) {
        const std::string emptyFile = Folder + "/empty.php";
        WritePhp(emptyFile, 0);
        std::vector<double> big, empty;
        for (int run = 0; run < std::atoi(paints); ++run) {
            big.push_back(static_cast<double>(RunProgram(BigFile)[TProgramWatch::vPaint]) / 1000);
            empty.push_back(static_cast<double>(RunProgram(emptyFile)[TProgramWatch::vPaint]) / 1000);
        }
        const auto spread = [](const std::vector<double>& times) {
            const auto [low, high] = std::minmax_element(times.begin(), times.end());
            char text[64];
            std::snprintf(text, sizeof text, "%.0f ms (%.0f-%.0f)", TComparingReporter::Median(times) * 1000,
                          *low * 1000, *high * 1000);
            return std::string(text);
        };
        std::printf("program: first paint of the document of %zu bytes, %zu runs: %s; with an empty file %s\n", FileBytes,
                    big.size(), spread(big).c_str(), spread(empty).c_str());
        std::remove(emptyFile.c_str());
        std::remove(BigFile.c_str());
        ::rmdir(Folder.c_str());
        return 0;
    }

    // With ZENTU_BIGFILE_TIMES_ONLY set, only the timed loads: no memory figures, no program runs.
    const bool timesOnly = std::getenv("ZENTU_BIGFILE_TIMES_ONLY") != nullptr;
    if (!timesOnly) {
        // why: every figure that needs a Qt application comes from a child made before this
        // process has threads of its own.
        const std::vector<long> store = MemoryOf([] {
            auto list = std::make_unique<TSrcEditStringList>();
            list->LoadFromFile(BigFile);
            return list;
        });
        const std::vector<long> editor = MemoryOf([] {
            auto highlighter = std::make_unique<TSrcPHPSyn>(nullptr);
            auto edit = LoadedEditor(*highlighter);
            return std::make_unique<std::pair<decltype(highlighter), decltype(edit)>>(std::move(highlighter), std::move(edit));
        });
        // The code explorer's share: the page the scanner makes of the file's bytes, then with its outline.
        const auto codeModel = [](bool outline) {
            return InChild(3, [outline] {
                std::ifstream in(BigFile, std::ios::binary);
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                ::malloc_trim(0);
                ResetPeak();
                const long before = StatusKb("VmRSS:");
                TPHPPageRef page = ScanPHPText(text, nullptr);
                if (outline)
                    page->Outline = std::make_shared<const TCodeOutline>(*page);
                const long after = StatusKb("VmRSS:");
                benchmark::DoNotOptimize(page.get());
                return std::vector<long>{StatusKb("VmHWM:") - before, after - before, page->Count()};
            });
        };
        const std::vector<long> page = codeModel(false);
        const std::vector<long> outlined = codeModel(true);
        const std::string emptyFile = Folder + "/empty.php";
        WritePhp(emptyFile, 0);
        const std::vector<long> bare = RunProgram(emptyFile);
        const std::vector<long> program = RunProgram(BigFile);
        std::remove(emptyFile.c_str());
        const std::string wordPressFile = Folder + "/wordpress.php";
        std::vector<long> wordPress;
        double wordPressKb = 0;
        if (WriteWordPress(wordPressFile, FileBytes)) {
            ::stat(wordPressFile.c_str(), &st);
            wordPressKb = static_cast<double>(st.st_size) / 1024;
            wordPress = RunProgram(wordPressFile);
            std::remove(wordPressFile.c_str());
        }

        std::printf("file: %zu bytes\n", FileBytes);
        // The generated file breaks its lines with LF alone and ends with one: its lines are its LFs.
        size_t lines = 1;
        {
            std::ifstream in(BigFile, std::ios::binary);
            std::vector<char> buffer(1u << 20);
            while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
                lines += static_cast<size_t>(std::count(buffer.begin(), buffer.begin() + in.gcount(), '\n'));
        }
        std::printf("line store: peak %.2fx file, after load %.2fx (goals 2.5x, 2x); %zu lines of %.1f bytes, %.1f bytes a "
                    "line beyond the text\n",
                    store[0] / fileKb, store[1] / fileKb, lines, static_cast<double>(FileBytes) / static_cast<double>(lines),
                    (static_cast<double>(store[1]) * 1024 - static_cast<double>(FileBytes)) / static_cast<double>(lines));
        std::printf("editor with PHP highlighter: peak %.2fx file, after load %.2fx (goals 2.5x, 2x)\n", editor[0] / fileKb,
                    editor[1] / fileKb);
        std::printf("code model of %ld items: page peak %.2fx file, after %.2fx; with its outline peak %.2fx, after %.2fx\n",
                    page[2], page[0] / fileKb, page[1] / fileKb, outlined[0] / fileKb, outlined[1] / fileKb);
        using W = TProgramWatch;
        const auto overBare = [&bare](const std::vector<long>& run, size_t peak, double kb) {
            return static_cast<double>(run[peak] - bare[W::vPeak]) / kb;
        };
        std::printf("program: first paint of the document %ld ms (%ld ms with an empty file), first timer after it %ld ms, "
                    "longest wait of a 10 ms timer %ld ms, busy until %ld ms after the first paint (goal: 1000)\n",
                    program[W::vPaint], bare[W::vPaint], program[W::vFirstTimer], program[W::vLongestWait],
                    program[W::vBusyUntil]);
        std::printf("program: the code explorer's tree complete %ld ms after the first paint (%ld entries)\n",
                    program[W::vTreeComplete], program[W::vEntries]);
        std::printf("program: peak memory %.2fx file over the program with an empty file (goal: 2.5x)\n",
                    overBare(program, W::vPeak, fileKb));
        std::printf("program: a key typed then: the tree shows the edited text's page %ld ms later, longest wait of a "
                    "10 ms timer meanwhile %ld ms, peak memory %.2fx file\n",
                    program[W::vEditScanned], program[W::vEditLongestWait], overBare(program, W::vEditPeak, fileKb));
        if (wordPress.empty())
            std::printf("program with WordPress's sources: skipped (install the wordpress package)\n");
        else
            std::printf("program with WordPress's sources repeated to %.0f kB: code explorer's tree complete %ld ms after the "
                        "first paint (%ld entries), peak memory %.2fx file over the program with an empty file (goal: "
                        "2.5x); after a key, %.2fx\n",
                        wordPressKb, wordPress[W::vTreeComplete], wordPress[W::vEntries],
                        overBare(wordPress, W::vPeak, wordPressKb), overBare(wordPress, W::vEditPeak, wordPressKb));
        std::fflush(stdout);
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double plain = reporter.Find("PlainRead/");
    const double plainHuge = reporter.Find("PlainReadHugePages");
    const double list = reporter.Find("LineStoreLoad");
    const double edit = reporter.Find("EditorLoad");
    const double shown = reporter.Find("ProgressLoad");
    if (plain > 0 && list > 0)
        std::printf("line store load against a plain read: %.2fx (goal: at most 2); %s against %s\n", list / plain,
                    reporter.Spread("LineStoreLoad").c_str(), reporter.Spread("PlainRead/").c_str());
    if (plain > 0 && shown > 0 && list > 0)
        std::printf("line store load behind the progress window against a plain read: %.2fx (goal: at most 2), "
                    "against the load without it: %.2fx; %s\n",
                    shown / plain, shown / list, reporter.Spread("ProgressLoad").c_str());
    if (plain > 0 && edit > 0)
        std::printf("editor load with the PHP highlighter against a plain read: %.2fx (goal: at most 2); %s\n",
                    edit / plain, reporter.Spread("EditorLoad").c_str());
    // why: the store's buffers ask for huge pages; against a read into huge pages as well, the
    // ratio shows what the load costs beyond the cheaper page faults.
    if (plainHuge > 0 && list > 0 && edit > 0)
        std::printf("line store / editor load against a plain read into huge pages: %.2fx / %.2fx\n", list / plainHuge,
                    edit / plainHuge);

    const double lent = reporter.Find("EditedTextLent");
    const double joined = reporter.Find("EditedTextJoined");
    if (lent > 0 && joined > 0)
        std::printf("scan request of an edited document: its text lent in parts against one joined copy: %.3fx\n",
                    lent / joined);

    std::remove(BigFile.c_str());
    ::rmdir(Folder.c_str());
    return 0;
}
