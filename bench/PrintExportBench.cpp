// Export and printing beside their peers in one run: a 10 MB PHP page exported to HTML by our
// exporter and by Debian's `highlight --out-format=html`, and a 10,000-line PHP file paginated
// and printed to PDF by our print engine and, as plain text, by QTextDocument::print on the same
// PDF printer, each side once before it is timed. The pages are built from the highlighter
// tests' sample pages.

#include "SrcEdit/highlighters/IdePageHighlighter.h"

#include "SrcEdit/Source/export/SrcEditExportHTML.h"
#include "SrcEdit/Source/print/SrcEditPrint.h"

#include "ComparingReporter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Set by main from a QTemporaryDir before any benchmark runs. The copied page, highlight's HTML
// and both PDFs are written here, and all of it is removed when that directory goes out of scope
// at the end of main.
QString Folder;

std::string Sample(const char* name)
{
    QFile file(QStringLiteral(ZENTU_GOLDEN_DIR "/") + QString::fromLatin1(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// The samples repeated until the text reaches `bytes` or `lines`.
std::string Page(size_t bytes, int lines)
{
    const std::string samples[] = {Sample("multi/page.php"), Sample("multi/php-html.php"), Sample("php/sample.php")};
    std::string text;
    int lineCount = 0;
    // The three samples are taken in turn. The byte limit is checked only before each sample, so
    // the text can pass `bytes` by up to one sample. The line limit is checked at each newline, so
    // it stops exactly there. The inner break ends the outer loop too, because `lineCount < lines`
    // is then false. ExportPage passes 1 << 30 lines, so only its 10 MB counts; PrintPage passes 1
    // GiB, so only its 10,000 lines count.
    for (size_t i = 0; text.size() < bytes && lineCount < lines; ++i) {
        const std::string& s = samples[i % 3];
        for (const char c : s) {
            text += c;
            if (c == '\n' && ++lineCount == lines)
                break;
        }
    }
    return text;
}

void Fill(TStringList& list, const std::string& text)
{
    list.SetText(text);
}

const std::string& ExportPage()
{
    // Built once on first use and shared by the export benchmarks. main calls both page functions
    // in its first printf, so the building never falls inside a timed loop.
    static const std::string page = Page(10u << 20, 1 << 30);
    return page;
}

const std::string& PrintPage()
{
    static const std::string page = Page(1u << 30, 10000);
    return page;
}

// Each iteration exports all the lines again in document mode, with the multi-language highlighter
// of an IdePage. The input size gives the bytes processed, so throughput is comparable with
// HighlightProgramToHtml, which uses the same page.
void ExportHtml(benchmark::State& state)
{
    IdePage page;
    TStringList lines;
    Fill(lines, ExportPage());
    TSrcExporterHTML exporter;
    exporter.SetHighlighter(&page.Multi);
    exporter.SetDocumentMode(true);
    size_t bytes = 0;
    for (auto _ : state) {
        exporter.ExportLines(lines);
        // Only the last iteration's output size is kept; it is reported as html_bytes.
        bytes = exporter.Output().size();
    }
    state.counters["html_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ExportPage().size()));
}
BENCHMARK(ExportHtml)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void HighlightProgramToHtml(benchmark::State& state)
{
    // The page is written to disk once, outside the timed loop, because the other program reads a
    // file.
    const QString input = Folder + QStringLiteral("/page.php");
    QFile file(input);
    file.open(QIODevice::WriteOnly);
    file.write(ExportPage().data(), static_cast<qint64>(ExportPage().size()));
    file.close();
    // Each iteration starts a new process, so its start-up is part of the measured time, as it
    // would be for any user of that program.
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("highlight"), {QStringLiteral("--syntax=php"), QStringLiteral("--out-format=html"),
                                                    QStringLiteral("--input=") + input,
                                                    QStringLiteral("--output=") + Folder + QStringLiteral("/out.html")});
        // The process gets up to 600000 ms (10 minutes). A timeout, a failed start or a nonzero
        // exit skips the whole benchmark with an error.
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("highlight is missing or failed (apt-get install highlight)");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ExportPage().size()));
}
BENCHMARK(HighlightProgramToHtml)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Both print benchmarks use these same settings: PDF, 300 dpi, A4. Their page geometry therefore
// matches, and only the engines differ.
void SetUpPrinter(QPrinter& printer, const char* name)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Folder + QLatin1Char('/') + QLatin1String(name));
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

void PrintEngineToPdf(benchmark::State& state)
{
    IdePage page;
    TStringList lines;
    Fill(lines, PrintPage());
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, "engine.pdf");
    TSrcEditPrint print;
    print.SetPrinter(&printer);
    TFont font;
    font.SetName("Courier New");
    font.SetSize(10);
    print.SetFont(font);
    // The argument picks the run: 0 prints plain text, 1 prints with the multi-language
    // highlighter, which lets highlighting's share of the cost be seen.
    print.SetHighlighter(state.range(0) ? &page.Multi : nullptr);
    print.SetLines(lines);
    print.LineNumbers = true;
    // The footer is right-justified "page / page count" on every page, which needs the total page
    // count before printing.
    print.Footer().AddTextItem("$PAGENUM$ / $PAGECOUNT$", nullptr, 1, taRightJustify);
    // why: the first print of a process loads the fonts and would be charged to whichever side
    // runs first; both sides are timed warm.
    print.PrintAllPages();
    for (auto _ : state)
        print.PrintAllPages();
    state.counters["pages"] = print.TotalPages();
}
// The two arguments register the runs "PrintEngineToPdf/highlighted:0" and
// "PrintEngineToPdf/highlighted:1"; main looks them up under exactly these names.
BENCHMARK(PrintEngineToPdf)->Arg(0)->Arg(1)->ArgName("highlighted")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void TextDocumentToPdf(benchmark::State& state)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, "document.pdf");
    QTextDocument document;
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    document.setDefaultFont(font);
    document.setPlainText(QString::fromStdString(PrintPage()));
    // Warm-up print outside the timing, for the same reason as the engine's.
    document.print(&printer);
    for (auto _ : state) {
        // Setting the text is inside the loop, so converting the text to a QString and laying it
        // out are counted on this side. The engine side is given its lines once, before its loop.
        document.setPlainText(QString::fromStdString(PrintPage()));
        document.print(&printer);
    }
}
BENCHMARK(TextDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();


} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is built, so the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    Folder = folder.path();
    std::printf("export page: %zu bytes; print file: %zu bytes, 10000 lines\n", ExportPage().size(), PrintPage().size());
    benchmark::Initialize(&argc, argv);
    TComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ours = reporter.Find("ExportHtml");
    const double peer = reporter.Find("HighlightProgramToHtml");
    // A ratio is printed only when both runs produced a positive time. A skipped run therefore
    // prints nothing.
    if (ours > 0 && peer > 0)
        std::printf("HTML export: highlight takes %.1fx our exporter's time (goal: at least 10x)\n", peer / ours);
    const double document = reporter.Find("TextDocumentToPdf");
    for (const char* name : {"PrintEngineToPdf/highlighted:0", "PrintEngineToPdf/highlighted:1"})
        if (const double engine = reporter.Find(name); engine > 0 && document > 0)
            std::printf("%s: %.2fx the time of QTextDocument::print (goal: at most 1x)\n", name, engine / document);
    return 0;
}
