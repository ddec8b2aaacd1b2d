// Giant lines: opening a file that is one line of minified JavaScript (5 MB, and 200 MB with
// --huge) in a shown editor with the JavaScript highlighter and painting its first screen,
// against the 5 s limit; typing a character at the end of a 5 MB line and painting it, against
// typing in a short line of the same document (the long line must cost at most twice as much),
// also with Backspace after each character and in the middle of the long line; and the caret's
// blink in such a line, in plain text and on a bracket, with the document window's bracket
// marking, against the same blink in a short line.

#include "SrcEdit/Source/highlighters/SrcEditHighlighterJScript.h"
#include "SrcEdit/Source/view/SrcEdit.h"

#include "ComparingReporter.h"
#include "RepaintingEdit.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t SmallLine = 5u << 20;
constexpr size_t HugeLine = 200u << 20;

std::string Folder;

// Minified JavaScript: statements, strings, numbers, a regular expression and a comment,
// without a line break.
std::string MinifiedLine(size_t bytes)
{
    static const char* const pieces[] = {
        "var a=function(b,c){return b+c*2};",
        "if(x<10){y=\"text, \\\"quoted\\\"\"}else{y='other'};",
        "for(var i=0;i<n.length;i++)s+=n[i].value;",
        "/*!c*/",
        "window.addEventListener(\"load\",function(){init(0x1F,3.5e2)});",
        "z=r.replace(/[a-z]+/g,\"\");",
        "o={name:\"Gr\xC3\xBC\xC3\x9F" "e\",id:42,list:[1,2,3]};",
    };
    std::mt19937 rng(20261211);
    std::string text;
    text.reserve(bytes + 128);
    while (text.size() < bytes)
        text += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    return text;
}

std::unique_ptr<TRepaintingEdit> ShownEditor(TSrcCustomHighlighter& highlighter)
{
    auto edit = std::make_unique<TRepaintingEdit>();
    edit->resize(900, 700);
    edit->Gutter().SetShowLineNumbers(true);
    edit->SetHighlighter(&highlighter);
    // why: without it typing stops at MaxScrollWidth columns.
    TSrcEditorOptions options = edit->Options();
    options.Include(eoAutoSizeMaxScrollWidth);
    edit->SetOptions(options);
    edit->show();
    QApplication::processEvents();
    return edit;
}

std::string WrittenFile(size_t bytes)
{
    const std::string name = Folder + "/line-" + std::to_string(bytes) + ".js";
    if (::access(name.c_str(), F_OK) != 0)
        std::ofstream(name, std::ios::binary) << MinifiedLine(bytes) << '\n';
    return name;
}

// Loading the file into a shown editor and painting its first screen into an image.
void OpenLongLine(benchmark::State& state, size_t bytes)
{
    const std::string file = WrittenFile(bytes);
    for (auto _ : state) {
        state.PauseTiming();
        TSrcJScriptSyn highlighter;
        std::unique_ptr<TRepaintingEdit> edit = ShownEditor(highlighter);
        QImage image(edit->viewport()->size(), QImage::Format_RGB32);
        state.ResumeTiming();
        edit->Lines().LoadFromFile(file);
        edit->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        edit->SetHighlighter(nullptr);
        edit.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Where the caret types: at the end of a short line out of the long line's sight, at the end of
// the 5 MB line, or in its middle.
enum class TTypingPlace { ShortLine, LongLineEnd, LongLineMiddle };

// One character typed in a document of short lines around one 5 MB line, and the repaint it
// causes; with `erase` the character is taken out again with Backspace in the same iteration.
void TypeCharacter(benchmark::State& state, TTypingPlace place, bool erase)
{
    std::string text;
    for (int i = 1; i < 100; ++i) {
        text += i == 50 ? MinifiedLine(SmallLine) : "var short" + std::to_string(i) + "=function(b){return b+1};";
        text += '\n';
    }
    TSrcJScriptSyn highlighter;
    const std::unique_ptr<TRepaintingEdit> edit = ShownEditor(highlighter);
    edit->SetAllText(text);
    const int caretLine = place == TTypingPlace::ShortLine ? 10 : 50;
    edit->SetCaretCoord(MakeBufferCoord(1, caretLine));
    edit->DispatchCommand(ecLineEnd, U'\0', nullptr);
    if (place == TTypingPlace::LongLineMiddle) {
        // A character start near the middle of the line.
        const std::string_view line = edit->Lines().LineView(caretLine - 1);
        size_t middle = line.size() / 2;
        while ((static_cast<unsigned char>(line[middle]) & 0xC0) == 0x80)
            ++middle;
        edit->SetCaretCoord(MakeBufferCoord(static_cast<int>(middle) + 1, caretLine));
    }
    QApplication::processEvents();
    edit->RepaintDirty();
    for (auto _ : state) {
        edit->DispatchCommand(ecChar, U'x', nullptr);
        edit->RepaintDirty();
        if (erase) {
            edit->DispatchCommand(ecDeleteLastChar, U'\0', nullptr);
            edit->RepaintDirty();
        }
    }
    state.counters["line bytes"] = static_cast<double>(edit->Lines().Get(caretLine - 1).size());
    edit->SetHighlighter(nullptr);
}

// One blink of the caret (the timer and the repaint of its rectangle) at `column` of a line of
// `bytes` bytes that starts with an opening bracket, with a paint hook that marks a bracket under
// the caret and its match as the document window does.
void BlinkOnLine(benchmark::State& state, size_t bytes, int column)
{
    TSrcJScriptSyn highlighter;
    const std::unique_ptr<TRepaintingEdit> edit = ShownEditor(highlighter);
    edit->SetAllText("z=[" + MinifiedLine(bytes) + "];\n");
    edit->SetShowCaretUnfocused(true);
    edit->SetCaretCoord(MakeBufferCoord(column, 1));
    edit->OnPaintTransient = [&edit](TObject*, TCanvas&, TTransientType) {
        const TBufferCoord caret = edit->GetCaretCoord();
        std::string token;
        TSrcHighlighterAttributes* attri = nullptr;
        if (edit->GetTokenAtPos(caret, token, attri))
            benchmark::DoNotOptimize(edit->MatchingBracketAt(caret));
    };
    QApplication::processEvents();
    edit->RepaintDirty();
    for (auto _ : state) {
        edit->Perform(WM_TIMER, SrcEditCaretTimer, 0);
        edit->RepaintDirty();
    }
    edit->OnPaintTransient = nullptr;
    edit->SetHighlighter(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bool huge = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--huge") == 0) {
            huge = true;
            std::memmove(argv + i, argv + i + 1, sizeof *argv * static_cast<size_t>(argc - i));
            --argc;
            break;
        }
    QApplication app(argc, argv);
    char pattern[] = "/tmp/zentu-longline-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    Folder = pattern;

    const struct {
        const char* Name;
        TTypingPlace Place;
        bool Erase;
    } typing[] = {
        {"TypeCharacter/short", TTypingPlace::ShortLine, false},
        {"TypeCharacter/long", TTypingPlace::LongLineEnd, false},
        {"TypeCharacter/middle", TTypingPlace::LongLineMiddle, false},
        {"TypeAndErase/short", TTypingPlace::ShortLine, true},
        {"TypeAndErase/long", TTypingPlace::LongLineEnd, true},
        {"TypeAndErase/middle", TTypingPlace::LongLineMiddle, true},
    };
    for (const auto& t : typing)
        benchmark::RegisterBenchmark(t.Name, TypeCharacter, t.Place, t.Erase)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(200);
    // Column 3 is the bracket, column 2 plain text.
    benchmark::RegisterBenchmark("Blink/short", BlinkOnLine, size_t{40}, 2)->Unit(benchmark::kMicrosecond)->Iterations(200);
    benchmark::RegisterBenchmark("Blink/5MB", BlinkOnLine, SmallLine, 2)->Unit(benchmark::kMicrosecond)->Iterations(200);
    benchmark::RegisterBenchmark("BracketBlink/short", BlinkOnLine, size_t{40}, 3)->Unit(benchmark::kMicrosecond)->Iterations(20);
    benchmark::RegisterBenchmark("BracketBlink/5MB", BlinkOnLine, SmallLine, 3)->Unit(benchmark::kMicrosecond)->Iterations(3);
    if (huge)
        benchmark::RegisterBenchmark("Blink/200MB", BlinkOnLine, HugeLine, 2)->Unit(benchmark::kMicrosecond)->Iterations(50);
    benchmark::RegisterBenchmark("OpenLongLine/5MB", OpenLongLine, SmallLine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    if (huge)
        benchmark::RegisterBenchmark("OpenLongLine/200MB", OpenLongLine, HugeLine)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);

    benchmark::Initialize(&argc, argv);
    TComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double shortLine = reporter.Find("TypeCharacter/short");
    const double longLine = reporter.Find("TypeCharacter/long");
    const double longMiddle = reporter.Find("TypeCharacter/middle");
    const double eraseShort = reporter.Find("TypeAndErase/short");
    const double eraseLong = reporter.Find("TypeAndErase/long");
    const double eraseMiddle = reporter.Find("TypeAndErase/middle");
    const double open5 = reporter.Find("OpenLongLine/5MB");
    const double open200 = reporter.Find("OpenLongLine/200MB");
    if (shortLine > 0 && longLine > 0)
        std::printf("typing at the end of a 5 MB line against a short line: %.2fx (at most 2)\n", longLine / shortLine);
    if (shortLine > 0 && longMiddle > 0)
        std::printf("typing in the middle of a 5 MB line against a short line: %.2fx\n", longMiddle / shortLine);
    if (eraseShort > 0 && eraseLong > 0)
        std::printf("typing and erasing at the end of a 5 MB line against a short line: %.2fx (at most 2)\n",
                    eraseLong / eraseShort);
    if (eraseShort > 0 && eraseMiddle > 0)
        std::printf("typing and erasing in the middle of a 5 MB line against a short line: %.2fx\n",
                    eraseMiddle / eraseShort);
    const double blinkShort = reporter.Find("Blink/short");
    for (const char* name : {"Blink/5MB", "Blink/200MB"})
        if (const double blink = reporter.Find(name); blink > 0 && blinkShort > 0)
            std::printf("a blink of the caret in a %s line against a short line: %.2fx\n", name + 6,
                        blink / blinkShort);
    const double bracketShort = reporter.Find("BracketBlink/short");
    if (const double bracket = reporter.Find("BracketBlink/5MB"); bracket > 0 && bracketShort > 0)
        std::printf("a blink of the caret on a bracket in a 5MB line against a short line: %.2fx\n", bracket / bracketShort);
    if (open5 > 0)
        std::printf("opening a 5 MB line and painting it: %.3f s (at most 5)\n", open5);
    if (open200 > 0)
        std::printf("opening a 200 MB line and painting it: %.3f s (at most 5)\n", open200);

    for (const size_t bytes : {SmallLine, HugeLine})
        std::remove((Folder + "/line-" + std::to_string(bytes) + ".js").c_str());
    ::rmdir(Folder.c_str());
    return 0;
}
