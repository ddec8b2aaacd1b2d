// The editor's line store: byte-exact load and save with break-style detection, the change
// events and update counter, index errors, the tab-expansion cache and the longest line.

#include "SrcEdit/Source/text/SrcEditStringList.h"
#include "SrcEdit/text/HintedSizeStream.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/Streams.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Copies every line through Get into a vector, so that a whole list can be compared with one
// EXPECT_EQ and a failure prints each line; an empty list gives an empty vector.
Lines Items(const TSrcEditStringList& list)
{
    Lines items;
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list.Get(i));
    return items;
}

// Builds the string with an explicit size so that embedded NUL bytes stay in it, which a plain
// char pointer constructor would cut at the first NUL; for example Bytes("a\0b", 3) has size 3,
// where "a\0b" alone would give "a".
std::string Bytes(const char* data, size_t size)
{
    return std::string(data, size);
}

// Turns a style into a name so that EXPECT_STREQ prints a readable pair on failure; any value
// outside the three enumerators gives "?".
const char* StyleName(TLineBreakStyle style)
{
    switch (style) {
    case TLineBreakStyle::lbsCRLF: return "CRLF";
    case TLineBreakStyle::lbsLF: return "LF";
    case TLineBreakStyle::lbsCR: return "CR";
    }
    return "?";
}

// Records the list's events in the order they arrive.
struct EventLog {
    // One entry per event, in the order the handlers ran; line events are written by Line, so the
    // expected vectors in the tests read as "inserted 3,1" and the like.
    std::vector<std::string> Events;

    // Replaces all six handlers of the list with lambdas that capture this, so the log must stay
    // alive for as long as the list can raise events.
    void Attach(TSrcEditStringList& list)
    {
        list.OnChanging = [this](TObject*) { Events.push_back("changing"); };
        list.OnChange = [this](TObject*) { Events.push_back("change"); };
        list.OnCleared = [this](TObject*) { Events.push_back("cleared"); };
        list.OnLinesInserted = [this](TObject*, int i, int n) { Events.push_back(Line("inserted", i, n)); };
        list.OnLinesDeleted = [this](TObject*, int i, int n) { Events.push_back(Line("deleted", i, n)); };
        list.OnLinesPut = [this](TObject*, int i, int n) { Events.push_back(Line("put", i, n)); };
    }
    // Formats a line event as its name, the first line and the count; Line("deleted", 1, 2) gives
    // "deleted 1,2".
    static std::string Line(const char* what, int index, int count)
    {
        return std::string(what) + " " + std::to_string(index) + "," + std::to_string(count);
    }
};

// An empty TObject subclass used only for its address, so PutObject and GetObject can be checked
// by comparing pointers.
class TObjectTag : public TObject {};

// A stream that promises bytes and then fails to deliver them.
class TFailingStream : public TStream {
public:
    // Read delivers nothing while Size claims ten bytes, so a load that trusts the size comes up
    // short; the read error test expects EReadError from this.
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
    std::int64_t Size() override { return 10; }
    void SetSize(std::int64_t) override {}
};

} // namespace

// ---- Loading and saving

TEST(LineStoreFiles, CorpusLoadsWithItsBreakStyleAndSavesBackByteForByte)
{
    struct Case {
        std::string Name;
        std::string Content;
        Lines Expected;
        TLineBreakStyle Style;
        std::string Saved; // what a save writes back
    };
    // A one-byte sentinel that no case uses as real saved content; a case whose Saved equals it
    // expects the save to give back its Content unchanged.
    const std::string same = "\x01";
    // A file with one kind of break reports that kind, while an empty file, a file without a break
    // and a file with mixed breaks all report lbsCRLF. The slice cases use 262143 bytes, one less
    // than 256 KiB (262144), so in "cr lf across a slice" the CR is the last byte of the first
    // slice and its LF the first byte of the next.
    const std::vector<Case> cases = {
        {"empty", "", {}, TLineBreakStyle::lbsCRLF, same},
        {"one byte", "a", {"a"}, TLineBreakStyle::lbsCRLF, same},
        {"crlf final", "a\r\n", {"a", ""}, TLineBreakStyle::lbsCRLF, same},
        {"crlf alone", "\r\n", {"", ""}, TLineBreakStyle::lbsCRLF, same},
        {"crlf", "<?php\r\necho 1;\r\n?>\r\n", {"<?php", "echo 1;", "?>", ""}, TLineBreakStyle::lbsCRLF, same},
        {"lf", "x\ny\n", {"x", "y", ""}, TLineBreakStyle::lbsLF, same},
        {"lf no final break", "a\nb", {"a", "b"}, TLineBreakStyle::lbsLF, same},
        {"lf only breaks", "\n\n\n", {"", "", "", ""}, TLineBreakStyle::lbsLF, same},
        {"cr", "a\rb\r", {"a", "b", ""}, TLineBreakStyle::lbsCR, same},
        {"cr no final break", "a\r\rb", {"a", "", "b"}, TLineBreakStyle::lbsCR, same},
        // Mixed breaks: each line keeps its own.
        {"lf cr is two breaks", "a\n\rb", {"a", "", "b"}, TLineBreakStyle::lbsCRLF, same},
        {"mixed crlf and lf", "a\r\nb\nc\r\n", {"a", "b", "c", ""}, TLineBreakStyle::lbsCRLF, same},
        {"mixed cr and lf", "a\rb\nc", {"a", "b", "c"}, TLineBreakStyle::lbsCRLF, same},
        {"all three and lf cr", "1\r\n2\n3\r4\n\r5\r\n\r\n", {"1", "2", "3", "4", "", "5", "", ""},
         TLineBreakStyle::lbsCRLF, same},
        {"lone cr inside crlf text", "<?php\r\n$a = '\r';\r\n", {"<?php", "$a = '", "';", ""}, TLineBreakStyle::lbsCRLF,
         same},
        // Not UTF-8: the lines hold the bytes' Windows-1252 characters ("\x89" is U+2030).
        {"binary", Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\r\r\n\n\0", 21),
         {"\xE2\x80\xB0PNG", "\x1a", Bytes("\0\0\0", 3), "IHDR", "", "", Bytes("\0", 1)}, TLineBreakStyle::lbsCRLF, same},
        {"nul bytes", Bytes("a\0b\n\0\nc\0", 8), {Bytes("a\0b", 3), Bytes("\0", 1), Bytes("c\0", 2)},
         TLineBreakStyle::lbsLF, same},
        {"invalid utf-8", "\xFF\xFE\n\xC3\n\xE6\xBC\n", {"\xC3\xBF\xC3\xBE", "\xC3\x83", "\xC3\xA6\xC2\xBC", ""},
         TLineBreakStyle::lbsLF, same},
        {"invalid utf-8 after a byte order mark", "\xEF\xBB\xBF\xFF\n\xC3", {"\xEF\xBB\xBF\xFF", "\xC3"},
         TLineBreakStyle::lbsLF, same},
        {"utf-8", "\xC3\xA9\t\xE6\xBC\xA2\r\n\xF0\x9F\x98\x80", {"\xC3\xA9\t\xE6\xBC\xA2", "\xF0\x9F\x98\x80"},
         TLineBreakStyle::lbsCRLF, same},
        {"long line", std::string(40000, 'x') + "\ny", {std::string(40000, 'x'), "y"}, TLineBreakStyle::lbsLF, same},
        // Loads read in slices of 256 KiB: breaks and lines that straddle a slice boundary.
        {"cr lf across a slice", std::string(262143, 'a') + "\r\nb", {std::string(262143, 'a'), "b"},
         TLineBreakStyle::lbsCRLF, same},
        {"lf cr across a slice", std::string(262143, 'a') + "\n\rb", {std::string(262143, 'a'), "", "b"},
         TLineBreakStyle::lbsCRLF, same},
        {"cr lf and lf across a slice", std::string(262143, 'a') + "\r\n" + std::string(262142, 'b') + "\nc",
         {std::string(262143, 'a'), std::string(262142, 'b'), "c"}, TLineBreakStyle::lbsCRLF, same},
        {"cr at a slice end", std::string(262143, 'a') + "\rb\r", {std::string(262143, 'a'), "b", ""},
         TLineBreakStyle::lbsCR, same},
        {"line over three slices", "x\n" + std::string(700000, 'y') + "\nz", {"x", std::string(700000, 'y'), "z"},
         TLineBreakStyle::lbsLF, same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Resolves the sentinel: for the cases here expectedSave is just c.Content, byte for byte.
        const std::string expectedSave = c.Saved == same ? c.Content : c.Saved;
        // A fresh folder for each case, so an earlier case's in.php or out.php cannot be read by a
        // later one.
        TempDir dir;
        const std::string source = dir.Write("in.php", c.Content);

        TSrcEditStringList list;
        list.LoadFromFile(source);
        EXPECT_EQ(Items(list), c.Expected);
        EXPECT_STREQ(StyleName(list.LineBreakStyle()), StyleName(c.Style));

        // Watched line by line, the load gives the same lines, each reported as it arrives.
        TSrcEditStringList watched;
        // The watched list starts with a line, so the load must drop it before reporting any new
        // one; otherwise index would not equal Count() - 1 for the first reported line.
        watched.Add("old");
        Lines seen;
        watched.OnLinesInserted = [&](TObject*, int index, int count) {
            EXPECT_EQ(count, 1);
            // Index equal to Count() - 1 with a count of 1 shows each line is appended and
            // reported before the next line is added.
            EXPECT_EQ(index, watched.Count() - 1);
            seen.push_back(watched.Get(index));
        };
        watched.LoadFromFile(source);
        EXPECT_EQ(seen, c.Expected);
        EXPECT_EQ(Items(watched), c.Expected);

        // The same bytes are checked three ways: saved to a new file, written to a stream and
        // saved over the file they were loaded from.
        list.SaveToFile(dir.File("out.php"));
        EXPECT_EQ(dir.Read("out.php"), expectedSave);

        TStringStream stream;
        list.SaveToStream(stream);
        EXPECT_EQ(stream.DataString(), expectedSave);

        // Saving over the source replaces it with the same bytes.
        list.SaveToFile(source);
        // Reads the file back after the list wrote over its own source, so the save must not
        // depend on the old file bytes staying in place.
        EXPECT_EQ(ReadWholeFile(source), expectedSave);
    }
}

TEST(LineStoreFiles, LoadReplacesEarlierLinesAndRedetectsTheStyle)
{
    TSrcEditStringList list;
    // A CR-only text sets lbsCR, so the later load proves the style is detected again rather than
    // kept.
    TStringStream cr("a\rb");
    list.LoadFromStream(cr);
    EXPECT_EQ(list.LineBreakStyle(), TLineBreakStyle::lbsCR);
    TStringStream lf("x\n");
    lf.SetPosition(1); // the load reads from the start whatever the position
    list.LoadFromStream(lf);
    EXPECT_EQ(Items(list), (Lines{"x", ""}));
    EXPECT_EQ(list.LineBreakStyle(), TLineBreakStyle::lbsLF);
    // An empty stream leaves no lines and resets the style to lbsCRLF, the value an empty file
    // reports in the corpus too.
    TStringStream none("");
    list.LoadFromStream(none);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.LineBreakStyle(), TLineBreakStyle::lbsCRLF);
}

// The events hold changing and change but no cleared, so the read fails before the old lines go;
// an UpdateCount of 0 shows the update opened by the load is closed again on the exception path.
TEST(LineStoreFiles, ReadErrorLeavesTheLinesAndClosesTheUpdate)
{
    TSrcEditStringList list;
    list.Add("kept");
    EventLog log;
    log.Attach(list);
    TFailingStream stream;
    EXPECT_THROW(list.LoadFromStream(stream), EReadError);
    EXPECT_EQ(Items(list), (Lines{"kept"}));
    EXPECT_EQ(log.Events, (std::vector<std::string>{"changing", "change"}));
    EXPECT_EQ(list.UpdateCount(), 0);
}

// "a\nb" has no final break, so it gives two lines; the old line is dropped with one cleared, and
// each new line has its own inserted event, all inside one changing and change pair.
TEST(LineStoreFiles, LoadReportsEachLineAndOneClearInsideOneUpdate)
{
    TSrcEditStringList list;
    list.Add("old");
    EventLog log;
    log.Attach(list);
    TStringStream stream("a\nb");
    list.LoadFromStream(stream);
    EXPECT_EQ(log.Events,
              (std::vector<std::string>{"changing", "cleared", "inserted 0,1", "inserted 1,1", "change"}));
}

// A missing source raises EFOpenError and leaves "kept" in place; a target inside folders that do
// not exist raises EFCreateError.
TEST(LineStoreFiles, MissingFileAndUnwritableTargetRaiseAndKeepWhatWasThere)
{
    TempDir dir;
    TSrcEditStringList list;
    list.Add("kept");
    EXPECT_THROW(list.LoadFromFile(dir.File("missing.php")), EFOpenError);
    EXPECT_EQ(Items(list), (Lines{"kept"}));
    EXPECT_THROW(list.SaveToFile(dir.File("no/such/folder/x.php")), EFCreateError);
}

// The file's breaks are all CR, so the style is lbsCR and both the changed line and the inserted
// one are written with CR.
TEST(LineStoreFiles, SaveAfterEditsUsesTheLoadedBreak)
{
    TempDir dir;
    TSrcEditStringList list;
    list.LoadFromFile(dir.Write("a.php", "one\rtwo\r"));
    list.Put(1, "2");
    list.Insert(0, "zero");
    list.SaveToFile(dir.File("a.php"));
    EXPECT_EQ(dir.Read("a.php"), "zero\rone\r2\r");
}

TEST(LineStoreFiles, AnEditChangesTheBytesOfTheEditedLinesOnly)
{
    using namespace std::string_literals;
    // A file with every kind of break (LF CR too), a NUL byte and no break at its end.
    const std::string original = "one\r\ntwo\nthree\rfour\n\rfi\0ve\r\nsix"s;
    // Edit changes a freshly loaded copy of original, and Saved is the exact file expected
    // afterwards.
    struct Case {
        const char* Name;
        std::function<void(TSrcEditStringList&)> Edit;
        std::string Saved;
    };
    // The lines of original are one (CR LF), two (LF), three (CR), four (LF), an empty line (CR),
    // fi\0ve (CR LF) and six (no break), numbered 0 to 6. Adding after six gives six the style's
    // CR LF and leaves seven without a break, and an exchange moves each line with its own break,
    // so "two\n" comes first.
    const std::vector<Case> cases = {
        {"nothing", [](auto&) {}, original},
        {"a line put twice, back to its text", [](auto& l) { l.Put(2, "threeX"); l.Put(2, "three"); }, original},
        {"a line changed", [](auto& l) { l.Put(1, "TWO"); }, "one\r\nTWO\nthree\rfour\n\rfi\0ve\r\nsix"s},
        {"the last line changed", [](auto& l) { l.Put(6, "6"); }, "one\r\ntwo\nthree\rfour\n\rfi\0ve\r\n6"s},
        {"a line deleted", [](auto& l) { l.Delete(2); }, "one\r\ntwo\nfour\n\rfi\0ve\r\nsix"s},
        // A new line ends with the style's break (mixed breaks give CR LF).
        {"a line inserted", [](auto& l) { l.Insert(3, "new"); },
         "one\r\ntwo\nthree\rnew\r\nfour\n\rfi\0ve\r\nsix"s},
        {"a line added after the last", [](auto& l) { l.Add("seven"); },
         "one\r\ntwo\nthree\rfour\n\rfi\0ve\r\nsix\r\nseven"s},
        {"blank lines filled", [](auto& l) { l.InsertBlankLines(1, 2); l.Put(1, "a"); l.Put(2, "b"); },
         "one\r\na\r\nb\r\ntwo\nthree\rfour\n\rfi\0ve\r\nsix"s},
        {"two lines exchanged, each with its break", [](auto& l) { l.Exchange(0, 1); },
         "two\none\r\nthree\rfour\n\rfi\0ve\r\nsix"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        TSrcEditStringList list;
        list.LoadFromFile(dir.Write("mixed.bin", original));
        c.Edit(list);
        // FileText and the saved file must agree, so FileText is the bytes a save writes.
        EXPECT_EQ(list.FileText(), c.Saved);
        list.SaveToFile(dir.File("mixed.bin"));
        EXPECT_EQ(dir.Read("mixed.bin"), c.Saved);
    }
}

TEST(LineStoreFiles, LinesOfAnyLengthLoadEditAndSaveByteForByte)
{
    // Short lines are kept apart from long ones: the lengths on both sides of where that
    // happens, and far beyond it.
    for (const size_t length : {size_t{4094}, size_t{4095}, size_t{4096}, size_t{100000}}) {
        SCOPED_TRACE(length);
        // Writes a digit every seven bytes, so a slice that lands in the wrong place changes the
        // content and not only the length; byte 0 becomes '0', byte 7 '7' and byte 14 '4'.
        std::string line(length, 'a');
        for (size_t i = 0; i < length; i += 7)
            line[i] = static_cast<char>('0' + i % 10);
        // Five lines: "<?php" with CR LF, the long line with LF, the long line again with CR,
        // "\tshort" with LF, and the long line with no break at the end.
        const std::string original = "<?php\r\n" + line + "\n" + line + "\r\tshort\n" + line;
        TempDir dir;
        TSrcEditStringList list;
        list.LoadFromFile(dir.Write("long.php", original));
        ASSERT_EQ(Items(list), (Lines{"<?php", line, line, "\tshort", line}));
        // The long line has no tabs, so its expanded length is its byte length; "\tshort" expands
        // to only 13 columns at the default width of 8, so the long line is also the longest.
        EXPECT_EQ(list.ExpandedLineLength(1), static_cast<int>(length));
        EXPECT_EQ(list.LongestLineLength(), static_cast<int>(length));
        const TSrcEditStringList::TSharedText lent = list.SharedText();
        ASSERT_EQ(lent.Parts.size(), 1u);
        EXPECT_EQ(lent.Parts[0], original);

        // Each long line edited once: in the middle, at its end, and emptied.
        list.DeleteFromLine(1, 3, 2);
        list.InsertIntoLine(2, length, "end");
        list.DeleteFromLine(4, 0, length);
        std::string edited = line;
        edited.erase(3, 2);
        const std::string saved = "<?php\r\n" + edited + "\n" + line + "end\r\tshort\n";
        EXPECT_EQ(list.FileText(), saved);
        EXPECT_EQ(list.ExpandedLineLength(2), static_cast<int>(length + 3));
        EXPECT_EQ(list.LongestLineLength(), static_cast<int>(length + 3));
        EXPECT_EQ(lent.Parts[0], original) << "the lent bytes stay as they were";
        list.SaveToFile(dir.File("long.php"));
        EXPECT_EQ(dir.Read("long.php"), saved);
    }
}

// Setting the style changes only the breaks that new lines bring: "c" had no break and now ends
// with the style's CR before the added "d".
TEST(LineStoreFiles, TheStyleIsTheBreakOfNewLinesAndApplyingItDropsTheFilesBreaks)
{
    TSrcEditStringList list;
    TStringStream mixed("a\r\nb\nc");
    list.LoadFromStream(mixed);
    list.SetLineBreakStyle(TLineBreakStyle::lbsCR);
    list.Add("d");
    EXPECT_EQ(list.FileText(), "a\r\nb\nc\rd");
    // Loaded lines keep the break they came with; the added line reports lbDefault and is written
    // without one, since it is last.
    EXPECT_EQ(list.LineBreak(0), TLineBreak::lbCRLF);
    EXPECT_EQ(list.LineBreak(1), TLineBreak::lbLF);
    EXPECT_EQ(list.LineBreak(3), TLineBreak::lbDefault);
    // Applying a style rewrites every line's break to LF and makes LF the style as well.
    list.ApplyLineBreakStyle(TLineBreakStyle::lbsLF);
    EXPECT_EQ(list.FileText(), "a\nb\nc\nd");
    EXPECT_EQ(list.LineBreakStyle(), TLineBreakStyle::lbsLF);
    // Text given whole takes the style too.
    list.SetText("x\r\ny\rz");
    EXPECT_EQ(list.FileText(), "x\ny\nz");
}

TEST(LineStoreFiles, AFileWithoutAKnownSizeLoadsToItsEnd)
{
    // procfs reports no size (cpuinfo, status) or a size of 0 (environ).
    for (const auto& [file, start] : std::vector<std::pair<const char*, const char*>>{
             {"/proc/cpuinfo", "processor"}, {"/proc/self/status", "Name:"}, {"/proc/self/environ", ""}}) {
        SCOPED_TRACE(file);
        TSrcEditStringList list;
        list.LoadFromFile(file);
        EXPECT_TRUE(list.FileText().starts_with(start)) << list.FileText().substr(0, 50);
        // More than ten bytes shows the load read past a reported size of zero or no size at all.
        EXPECT_GT(list.FileText().size(), 10u);
    }
}

TEST(LineStoreFiles, AStreamThatNeverEndsIsRefusedAfterTheBoundAndTheLinesStay)
{
    // As /proc/self/pagemap: no size, and bytes without end.
    class TEndlessStream : public TStream {
    public:
        // Fills every byte asked for with 'z' and, when more than 100 bytes are asked, puts an LF
        // at offset 100; the stream never reports an end, so only a bound inside the load can stop
        // it.
        std::int64_t Read(void* buffer, std::int64_t count) override
        {
            std::memset(buffer, 'z', static_cast<size_t>(count));
            if (count > 100)
                static_cast<char*>(buffer)[100] = '\n';
            return count;
        }
        std::int64_t Write(const void*, std::int64_t) override { return 0; }
        std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
        // No size and no exact size, so the load has nothing to read up to and must stop on a
        // bound of its own.
        std::int64_t Size() override { return -1; }
        void SetSize(std::int64_t) override {}
        bool ExactSize() const override { return false; }
    };
    TSrcEditStringList list;
    list.Add("kept");
    TEndlessStream endless;
    // The load gives up with EReadError and, as with a failing stream, the earlier line stays.
    EXPECT_THROW(list.LoadFromStream(endless), EReadError);
    EXPECT_EQ(Items(list), (Lines{"kept"}));
}

TEST(LineStoreFiles, AStreamThatGrowsPastItsSizeIsReadWhole)
{
    // A file's size is a hint: more may arrive, across slices and CR LF pairs.
    std::string content = "ab\r\ncd";
    // "ab\r\ncd" is two lines, and each pass adds one break and one line, so there are 100002
    // lines; a CR is always followed by 'y', so it never joins an LF.
    for (int i = 0; i < 100000; ++i)
        content += i % 3 == 0 ? "\r\nline" : (i % 3 == 1 ? "\nx" : "\ry");
    // A size hint of 5 is far below the content's length, so almost every byte arrives after the
    // size the stream gives.
    THintedSizeStream stream(content, 5);
    TSrcEditStringList list;
    list.LoadFromStream(stream);
    // The count and FileText show that nothing past the hinted size was lost or split wrongly.
    EXPECT_EQ(list.Count(), 100002);
    EXPECT_EQ(list.FileText(), content);
    // The lines moved with the buffer as it grew: lent, they are still the file.
    const TSrcEditStringList::TSharedText shared = list.SharedText();
    ASSERT_EQ(shared.Parts.size(), 1u);
    EXPECT_EQ(shared.Parts[0], content);
}

TEST(LineStoreFiles, WriterReplacesTheFileOnlyOnCommit)
{
    TempDir dir;
    const std::string file = dir.Write("w.txt", "original");
    {
        // The writer goes out of scope after Flush without Commit, and the file must still hold
        // "original".
        TSrcEditFileWriter writer(file);
        writer.WriteLine(std::string(20000, 'x'));
        writer.Write("tail");
        writer.Flush();
    }
    EXPECT_EQ(ReadWholeFile(file), "original");

    // One line bigger than the buffer makes WriteLine write more than one buffer's worth at once.
    const std::string big(300000, 'b'); // larger than the writer's buffer
    for (const TLineBreakStyle style : {TLineBreakStyle::lbsCRLF, TLineBreakStyle::lbsLF, TLineBreakStyle::lbsCR}) {
        SCOPED_TRACE(StyleName(style));
        TSrcEditFileWriter writer(file);
        writer.SetLineBreakStyle(style);
        std::string expected;
        // The break each style writes: CR LF, LF or CR; every WriteLine ends with it and Write
        // adds none.
        const std::string lineBreak = style == TLineBreakStyle::lbsCRLF ? "\r\n" : (style == TLineBreakStyle::lbsLF ? "\n" : "\r");
        for (int i = 0; i < 30000; ++i) {
            const std::string line = "line " + std::to_string(i);
            writer.WriteLine(line);
            expected += line + lineBreak;
        }
        writer.WriteLine(big);
        writer.Write("end");
        expected += big + lineBreak + "end";
        // Only Commit puts the new bytes in place of the file.
        writer.Commit();
        EXPECT_EQ(ReadWholeFile(file), expected);
    }
}

// ---- Events and the update counter

TEST(LineStoreEvents, EachChangeIsBracketedByChangingAndChange)
{
    struct Case {
        std::string Name;
        std::function<void(TSrcEditStringList&)> Change;
        std::vector<std::string> Expected;
    };
    // Two lines for the AddStrings case, captured by reference by its lambda.
    TStringList more;
    more.Add("x");
    more.Add("y");
    // The list starts with three lines. Put at Count appends and is reported as an insert, a range
    // delete is clipped to the two lines that exist, and calls with nothing to do raise no event
    // at all. Setting width 8 raises nothing because 8 is already the width.
    const std::vector<Case> cases = {
        {"add", [](auto& l) { l.Add("n"); }, {"changing", "inserted 3,1", "change"}},
        {"insert", [](auto& l) { l.Insert(1, "n"); }, {"changing", "inserted 1,1", "change"}},
        {"put", [](auto& l) { l.Put(2, "n"); }, {"changing", "put 2,1", "change"}},
        {"put at count", [](auto& l) { l.Put(3, "n"); }, {"changing", "inserted 3,1", "change"}},
        {"delete", [](auto& l) { l.Delete(0); }, {"changing", "deleted 0,1", "change"}},
        {"delete range", [](auto& l) { l.DeleteLineRange(1, 9); }, {"changing", "deleted 1,2", "change"}},
        {"blank lines", [](auto& l) { l.InsertBlankLines(3, 2); }, {"changing", "inserted 3,2", "change"}},
        {"add strings", [&](auto& l) { l.AddStrings(more); }, {"changing", "inserted 3,2", "change"}},
        {"clear", [](auto& l) { l.Clear(); }, {"changing", "cleared", "change"}},
        {"exchange", [](auto& l) { l.Exchange(0, 2); }, {"changing", "change"}},
        {"object", [](auto& l) { l.PutObject(0, nullptr); }, {"changing", "change"}},
        {"range", [](auto& l) { l.SetLineRange(0, 7); }, {"changing", "change"}},
        {"text", [](auto& l) { l.SetText("p\nq"); }, {"changing", "cleared", "inserted 0,1", "inserted 1,1", "change"}},
        {"nothing to delete", [](auto& l) { l.DeleteLineRange(3, 4); }, {}},
        {"no lines to delete", [](auto& l) { l.DeleteLineRange(0, 0); }, {}},
        {"no blank lines", [](auto& l) { l.InsertBlankLines(0, 0); }, {}},
        {"no strings", [](auto& l) { l.AddStrings(TStringList()); }, {}},
        {"same tab width", [](auto& l) { l.SetTabWidth(8); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSrcEditStringList list;
        // The text is set before Attach, so the setup's own events are not logged.
        list.SetText("a\nb\nc");
        EventLog log;
        log.Attach(list);
        c.Change(list);
        EXPECT_EQ(log.Events, c.Expected);
    }
}

TEST(LineStoreEvents, ALoadReportsItsLinesOnceToAListenerThatTakesThemWhole)
{
    struct Case {
        std::string Name;
        std::function<void(TSrcEditStringList&)> Before;
        std::function<void(TSrcEditStringList&)> Load;
        Lines Expected;
        std::vector<std::string> Events;
    };
    // Returns a lambda that captures the bytes by value, so each case owns its input and loads it
    // through a fresh stream.
    const auto load = [](std::string bytes) {
        return [bytes](TSrcEditStringList& l) {
            TStringStream stream(bytes);
            l.LoadFromStream(stream);
        };
    };
    // A final break makes one more empty line, which arrives as a separate inserted event after
    // the loaded block, as in "a\nb\nc\n". A list that is already empty gets no cleared, and an
    // empty file gives no loaded event.
    const std::vector<Case> cases = {
        {"into a new list", [](auto&) {}, load("a\nb\nc\n"), {"a", "b", "c", ""},
         {"changing", "loaded 0,3", "inserted 3,1", "change"}},
        {"over lines", [](auto& l) { l.SetText("x\ny"); }, load("a\r\nb"), {"a", "b"},
         {"changing", "cleared", "loaded 0,2", "change"}},
        // An emptied list keeps its room, and the lines are appended to it one by one.
        {"into an emptied list", [](auto& l) { l.Add("x"); l.Delete(0); }, load("a\rb\r"), {"a", "b", ""},
         {"changing", "loaded 0,2", "inserted 2,1", "change"}},
        {"text", [](auto& l) { l.SetText("x"); }, [](auto& l) { l.SetText("p\nq"); }, {"p", "q"},
         {"changing", "cleared", "loaded 0,2", "change"}},
        {"an empty file", [](auto& l) { l.SetText("x"); }, load(""), {}, {"changing", "cleared", "change"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSrcEditStringList list;
        c.Before(list);
        EventLog log;
        log.Attach(list);
        Lines seen;
        // Handles the block event: it logs it and takes the lines it reports, to compare with the
        // expected lines afterwards.
        list.OnLinesLoaded = [&](TObject*, int index, int count) {
            log.Events.push_back(EventLog::Line("loaded", index, count));
            // Every line is in place when the load reports them.
            EXPECT_EQ(list.Count(), index + count);
            for (int i = index; i < index + count; ++i)
                seen.push_back(list.Get(i));
        };
        c.Load(list);
        EXPECT_EQ(log.Events, c.Events);
        EXPECT_EQ(Items(list), c.Expected);
        // Lines that arrive through inserted events are not seen by this handler, so seen is
        // compared with the first lines of Expected only; for "a\nb\nc\n" seen is {"a", "b", "c"}.
        const size_t loaded = std::min(seen.size(), c.Expected.size());
        EXPECT_EQ(seen, Lines(c.Expected.begin(), c.Expected.begin() + static_cast<std::ptrdiff_t>(loaded)));
    }
}

TEST(LineStoreEvents, AnOuterUpdateGivesOneChangingAndOneChange)
{
    TSrcEditStringList list;
    EventLog log;
    log.Attach(list);
    // Inside an outer update each line event is still reported, but changing and change come once,
    // at the outer bounds.
    list.BeginUpdate();
    list.Add("a");
    list.Add("b");
    list.Put(0, "c");
    list.EndUpdate();
    EXPECT_EQ(log.Events, (std::vector<std::string>{"changing", "inserted 0,1", "inserted 1,1", "put 0,1", "change"}));
}

TEST(LineStoreEvents, ClearOfAnEmptyListDoesNothing)
{
    TSrcEditStringList list;
    // Capacity 32 with no lines: Clear raises nothing and keeps the room, where clearing a list
    // that has lines sets the capacity to 0.
    list.SetCapacity(32);
    EventLog log;
    log.Attach(list);
    list.Clear();
    EXPECT_TRUE(log.Events.empty());
    EXPECT_EQ(list.Capacity(), 32);
}

// ---- Operations

TEST(LineStoreIndexes, OutOfRangeWritesRaiseAndChangeNothing)
{
    struct Case {
        std::string Name;
        std::function<void(TSrcEditStringList&)> Call;
        // The index the error message must name, which is not always the first argument, as in the
        // exchange with (0, -1).
        int Index;
    };
    // The list has two lines: Insert and Put fail above the count, which is 2, and Delete fails at
    // it, while a DeleteLineRange starting at the count raises nothing in the events test.
    const std::vector<Case> cases = {
        {"insert below", [](auto& l) { l.Insert(-1, "x"); }, -1},
        {"insert above", [](auto& l) { l.Insert(3, "x"); }, 3},
        {"blank lines above", [](auto& l) { l.InsertBlankLines(3, 1); }, 3},
        {"delete at count", [](auto& l) { l.Delete(2); }, 2},
        {"delete below", [](auto& l) { l.Delete(-1); }, -1},
        {"delete range above", [](auto& l) { l.DeleteLineRange(3, 1); }, 3},
        {"delete range below", [](auto& l) { l.DeleteLineRange(-1, 1); }, -1},
        {"put beyond count", [](auto& l) { l.Put(3, "x"); }, 3},
        {"put below", [](auto& l) { l.Put(-1, "x"); }, -1},
        {"exchange first", [](auto& l) { l.Exchange(2, 0); }, 2},
        {"exchange second", [](auto& l) { l.Exchange(0, -1); }, -1},
        {"object", [](auto& l) { l.PutObject(2, nullptr); }, 2},
        {"range", [](auto& l) { l.SetLineRange(5, 1); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSrcEditStringList list;
        list.SetText("a\nb");
        list.SetLineRange(0, 11);
        try {
            c.Call(list);
            ADD_FAILURE() << "no error";
        } catch (const ESrcEditStringList& e) {
            // The message names the bad index, so a failing case shows which argument was
            // rejected.
            EXPECT_EQ(e.Message(), "Invalid stringlist index " + std::to_string(c.Index));
        }
        EXPECT_EQ(Items(list), (Lines{"a", "b"}));
        EXPECT_EQ(list.LineRange(0), 11);
    }
    TSrcEditStringList list;
    EXPECT_THROW(list.Delete(0), EListError) << "the index error is a list error";
}

TEST(LineStoreIndexes, ReadsOutsideTheListGiveEmptyValues)
{
    TSrcEditStringList list;
    TObjectTag tag;
    list.Add("a\tb");
    list.PutObject(0, &tag);
    for (const int index : {-1, 1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.Get(index), "");
        EXPECT_EQ(list.GetObject(index), nullptr);
        EXPECT_EQ(list.LineRange(index), 0);
        EXPECT_EQ(list.ExpandedLine(index), "");
        EXPECT_EQ(list.ExpandedLineLength(index), 0);
    }
    // The reads outside the list left the real line's object in place.
    EXPECT_EQ(list.GetObject(0), &tag);
}

TEST(LineStoreRecords, NewLinesCarryTheirInitialRangeAndObject)
{
    TSrcEditStringList list;
    TObjectTag tag;
    list.Add("a");
    list.Insert(0, "b");
    list.InsertBlankLines(1, 2);
    // Add and Insert give range -1; InsertBlankLines gives 0, and it sizes the array exactly to
    // four.
    EXPECT_EQ(Items(list), (Lines{"b", "", "", "a"}));
    EXPECT_EQ(list.LineRange(0), -1);
    EXPECT_EQ(list.LineRange(1), 0);
    EXPECT_EQ(list.LineRange(2), 0);
    EXPECT_EQ(list.LineRange(3), -1);
    EXPECT_EQ(list.Capacity(), 4) << "blank lines size the array exactly";

    list.SetLineRange(3, 42);
    list.PutObject(3, &tag);
    // Put changes only the text, so the range and the object stay with the line.
    list.Put(3, "changed");
    EXPECT_EQ(list.LineRange(3), 42) << "a replaced line keeps its range";
    EXPECT_EQ(list.GetObject(3), &tag);

    list.Exchange(0, 3);
    EXPECT_EQ(Items(list), (Lines{"changed", "", "", "b"}));
    EXPECT_EQ(list.LineRange(0), 42);
    EXPECT_EQ(list.GetObject(0), &tag);
    EXPECT_EQ(list.LineRange(3), -1);
}

TEST(LineStoreRecords, EveryHighlighterStateIsKeptApartFromUnscanned)
{
    // A state with every bit set must not read as a line nobody scanned, or a rescan would stop
    // at it too early.
    TSrcEditStringList list;
    list.Add("a");
    // Values at the ends of 32 bits, 0 and -1, each set with SetLineRange and then with
    // StoreScannedRange, and each must read back unchanged.
    for (const std::intptr_t range : {std::intptr_t{0xFFFFFFFF}, std::intptr_t{0x80000000}, std::intptr_t{0}, std::intptr_t{-1}}) {
        list.SetLineRange(0, range);
        EXPECT_EQ(list.LineRange(0), range);
        list.StoreScannedRange(0, range);
        EXPECT_EQ(list.LineRange(0), range);
    }
}

TEST(LineStoreRecords, AnyNumberOfDistinctRangesIsKeptThroughEdits)
{
    // More distinct states than a highlighter ever makes: each line keeps its own through the
    // edits that keep a line, on loaded lines, lines of its own and empty ones.
    constexpr int Lines = 70000;
    std::string text;
    // Every third line is empty, so the edits below hit empty lines as well as lines with text.
    for (int i = 0; i < Lines; ++i)
        text += (i % 3 == 0 ? std::string() : "line " + std::to_string(i)) + "\n";
    TSrcEditStringList list;
    list.SetText(text);
    ASSERT_EQ(list.Count(), Lines);
    const auto rangeOf = [](int line) { return std::intptr_t{40000} * line + 7; };
    for (int i = 0; i < Lines; ++i)
        list.StoreScannedRange(i, rangeOf(i));
    for (int i = 0; i < Lines; i += 997) {
        switch (i % 5) {
        case 0: list.Put(i, "put"); break;
        case 1: list.InsertIntoLine(i, 0, "typed"); break;
        case 2: list.DeleteFromLine(i, 0, 100); break;
        case 3: list.Put(i, ""); break;
        default: list.Exchange(i, i + 1); break;
        }
    }
    for (int i = 0; i < Lines; ++i) {
        // An exchange swaps two lines with their ranges.
        const bool first = i % 997 == 0 && i % 5 == 4;
        const bool second = i % 997 == 1 && (i - 1) % 5 == 4;
        ASSERT_EQ(list.LineRange(i), rangeOf(first ? i + 1 : second ? i - 1 : i)) << "line " << i;
    }
    list.DeleteLineRange(0, Lines / 2);
    EXPECT_EQ(list.LineRange(Lines / 2 - 1), rangeOf(Lines - 1));
    list.SetLineRange(0, 5);
    EXPECT_EQ(list.LineRange(0), 5);
}

TEST(LineStoreRecords, ObjectsFollowTheirLines)
{
    TSrcEditStringList list;
    TObjectTag a, b;
    list.SetText("0\n1\n2");
    list.PutObject(1, nullptr);
    EXPECT_EQ(list.GetObject(1), nullptr);
    list.PutObject(1, &a);
    list.PutObject(2, &b);
    list.Insert(0, "new");
    list.InsertBlankLines(1, 2);
    EXPECT_EQ(list.GetObject(4), &a);
    EXPECT_EQ(list.GetObject(5), &b);
    // Deleting three lines leaves 0, 1, 2 with null, a and b.
    list.DeleteLineRange(0, 3);
    EXPECT_EQ(list.GetObject(0), nullptr);
    EXPECT_EQ(list.GetObject(1), &a);
    list.Exchange(1, 2);
    EXPECT_EQ(list.GetObject(1), &b);
    EXPECT_EQ(list.GetObject(2), &a);
    list.Put(2, "replaced");
    EXPECT_EQ(list.GetObject(2), &a);
    list.Clear();
    // A line added after Clear carries no object left over from before.
    list.Add("x");
    EXPECT_EQ(list.GetObject(0), nullptr);
}

TEST(LineStoreRecords, AddStringsCopiesObjectsAndRoundsTheCapacity)
{
    TObjectTag tag;
    TStringList source;
    source.AddObject("x", &tag);
    source.Add("y");
    TSrcEditStringList list;
    list.Add("a");
    list.AddStrings(source);
    EXPECT_EQ(Items(list), (Lines{"a", "x", "y"}));
    EXPECT_EQ(list.GetObject(1), &tag);
    // Added lines get range -1, the same as Add.
    EXPECT_EQ(list.LineRange(2), -1);
    // Adding the list to itself doubles it, appending the three lines as they were before the
    // call.
    list.AddStrings(list);
    EXPECT_EQ(Items(list), (Lines{"a", "x", "y", "a", "x", "y"}));

    TSrcEditStringList many;
    for (int i = 0; i < 70; ++i)
        many.Add("a");
    // 70 single adds grow the capacity to 80; adding 20 more needs 90, rounded up to 96.
    ASSERT_EQ(many.Capacity(), 80);
    TStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty.Add("b");
    many.AddStrings(twenty);
    EXPECT_EQ(many.Capacity(), 96) << "Count + added, rounded up to a multiple of 16";
}

TEST(LineStoreRecords, DeleteLineRangeStopsAtTheEnd)
{
    TSrcEditStringList list;
    list.SetText("a\nb\nc\nd");
    list.DeleteLineRange(1, 100);
    EXPECT_EQ(Items(list), (Lines{"a"}));
    // With one line left, a range starting at the count removes nothing and raises nothing.
    list.DeleteLineRange(1, 3);
    EXPECT_EQ(Items(list), (Lines{"a"}));
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(LineStoreRecords, CapacityGrowsInSteps)
{
    TSrcEditStringList list;
    std::vector<int> capacities;
    // Records the capacity each time it changes over 101 adds: 16, 32, 48, 64, then 80, 100 and
    // 125.
    for (int i = 0; i < 101; ++i) {
        list.Add("x");
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{16, 32, 48, 64, 80, 100, 125}));
    try {
        // 100 is below the count of 101, so this raises and leaves the capacity at 125; 101 is
        // accepted.
        list.SetCapacity(100);
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "Stringlist capacity cannot be smaller than count");
    }
    EXPECT_EQ(list.Capacity(), 125);
    list.SetCapacity(101);
    EXPECT_EQ(list.Capacity(), 101);
    EXPECT_EQ(list.Count(), 101);
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(LineStoreText, TextJoinsWithCrLfAndWritingSplitsEveryBreak)
{
    TSrcEditStringList list;
    EXPECT_EQ(list.Text(), "");
    list.Add("a");
    list.Add("");
    // Text joins lines with CR LF and adds none after the last line, so "a" and "" give "a\r\n".
    EXPECT_EQ(list.Text(), "a\r\n");
    list.SetText(list.Text());
    // SetText of "a\r\n" gives only "a": a final break makes no empty last line here, unlike a
    // load.
    EXPECT_EQ(Items(list), (Lines{"a"}));

    struct Case {
        std::string Text;
        Lines Expected;
    };
    // A NUL byte ends the text: "a\nb\0c\nd" gives only a and b, and text starting with NUL gives
    // no lines.
    const std::vector<Case> cases = {
        {"", {}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},
        {Bytes("a\nb\0c\nd", 7), {"a", "b"}},
        {Bytes("\0a", 2), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TSrcEditStringList lf;
        TStringStream stream("x\ny");
        // The list is loaded as LF first, so the style check shows SetText does not detect the
        // style again.
        lf.LoadFromStream(stream);
        lf.SetText(c.Text);
        EXPECT_EQ(Items(lf), c.Expected);
        EXPECT_EQ(lf.LineBreakStyle(), TLineBreakStyle::lbsLF) << "writing the text keeps the style";
    }
}

// ---- Tab expansion cache and the longest line

TEST(LineStoreExpansion, ExpandedLinesFollowTheTabWidth)
{
    TSrcEditStringList list;
    list.Add("a\tb");
    list.Add("plain");
    list.Add("\xE6\xBC\xA2\t\xC3\xA9");
    // At width 4, "a\tb" puts a in column 0, the tab runs to column 4 and b follows, so the length
    // is 5; the expanded text fills the tab's three columns with three tab bytes.
    list.SetTabWidth(4);
    EXPECT_EQ(list.ExpandedLine(0), "a\t\t\tb");
    EXPECT_EQ(list.ExpandedLineLength(0), 5);
    EXPECT_EQ(list.ExpandedLine(1), "plain");
    EXPECT_EQ(list.ExpandedLineLength(1), 5);
    // 漢 takes two columns, so its tab pads two more; é is one column.
    EXPECT_EQ(list.ExpandedLine(2), "\xE6\xBC\xA2\t\t\xC3\xA9");
    EXPECT_EQ(list.ExpandedLineLength(2), 5);

    // At width 1 the tab takes one column and the line is "a b" of length 3; at width 6 the tab
    // takes five columns, so the length is 7.
    list.SetTabWidth(1);
    EXPECT_EQ(list.ExpandedLine(0), "a b");
    EXPECT_EQ(list.ExpandedLineLength(0), 3);
    list.SetTabWidth(6);
    EXPECT_EQ(list.ExpandedLineLength(0), 7);
    EXPECT_EQ(list.ExpandedLine(0), "a\t\t\t\t\tb");
}

TEST(LineStoreExpansion, LengthAndTextAgreeWhicheverIsAskedFirst)
{
    const Lines lines = {"", "\t", "x\t\ty", "\xF0\x9F\x98\x80\tz", "\xFF\t\xC3", "abc"};
    for (const int width : {1, 2, 3, 4, 8, 13}) {
        for (const std::string& line : lines) {
            SCOPED_TRACE(line + " width " + std::to_string(width));
            // Separate lists for the two orders, so neither call finds a value cached by the
            // other.
            TSrcEditStringList lengthFirst;
            lengthFirst.SetTabWidth(width);
            lengthFirst.Add(line);
            const int length = lengthFirst.ExpandedLineLength(0);
            // ExpandedTextLength at width 1 counts the expanded text itself, which must match the
            // cached length.
            EXPECT_EQ(length, ExpandedTextLength(lengthFirst.ExpandedLine(0), 1));

            TSrcEditStringList textFirst;
            textFirst.SetTabWidth(width);
            textFirst.Add(line);
            const std::string expanded = textFirst.ExpandedLine(0);
            EXPECT_EQ(textFirst.ExpandedLineLength(0), length);
            EXPECT_EQ(expanded, lengthFirst.ExpandedLine(0));
        }
    }
}

TEST(LineStoreExpansion, LongestLineFollowsChangesAndTabWidth)
{
    TSrcEditStringList list;
    EXPECT_EQ(list.LongestLineLength(), 0);
    list.Add("");
    EXPECT_EQ(list.LongestLineLength(), 0);
    list.SetText("abcd\n\tx\nwxyz");
    // At width 8 "\tx" takes 9 columns, more than "abcd"; at width 2 it takes 3, so the four-byte
    // lines are the longest.
    EXPECT_EQ(list.LongestLineLength(), 9) << "tab width 8";
    list.SetTabWidth(2);
    EXPECT_EQ(list.LongestLineLength(), 4);
    list.Put(1, "a much longer line");
    // The put line is 18 bytes; deleting it brings the longest back to 4, and the inserted
    // "0123456" then makes 7.
    EXPECT_EQ(list.LongestLineLength(), 18);
    list.Delete(1);
    EXPECT_EQ(list.LongestLineLength(), 4);
    list.Insert(0, "0123456");
    EXPECT_EQ(list.LongestLineLength(), 7);
}

TEST(LineStoreExpansion, LongestLineIsRecomputedAfterBlockDeletionAndInsertion)
{
    TSrcEditStringList list;
    list.SetText("the longest line\nshort\nmid line");
    EXPECT_EQ(list.LongestLineLength(), 16);
    // The deleted line was the longest, so the 8 of "mid line" must come from a recount.
    list.DeleteLineRange(0, 1);
    EXPECT_EQ(list.LongestLineLength(), 8);

    list.SetText("x\nyyyy");
    EXPECT_EQ(list.LongestLineLength(), 4);
    list.DeleteLineRange(1, 1);
    EXPECT_EQ(list.LongestLineLength(), 1);

    list.SetText("a\nbb\nccc");
    EXPECT_EQ(list.LongestLineLength(), 3);
    list.InsertBlankLines(0, 2);
    EXPECT_EQ(list.LongestLineLength(), 3);
}

TEST(LineStoreExpansion, ExchangeCarriesTheLongestLine)
{
    TSrcEditStringList list;
    list.SetText("a\nlongest\nbb");
    EXPECT_EQ(list.LongestLineLength(), 7);
    // The longest line moves with each exchange, and its expanded length stays 7 at whatever index
    // it lands.
    list.Exchange(1, 2);
    EXPECT_EQ(list.LongestLineLength(), 7);
    list.Exchange(2, 0);
    EXPECT_EQ(list.LongestLineLength(), 7);
    EXPECT_EQ(list.ExpandedLineLength(0), 7);
}

TEST(LineStoreExpansion, TheLongestLineStaysTheLongestOfAFreshCountThroughAnyEdits)
{
    // Plain lines, tabs, wide and broken characters, and lines long enough to need more than a
    // record, asked about between edits so that the list keeps what it knows.
    const Lines pieces = {"", "ab", "\tx", "\xE6\xBC\xA2", "\xC3\xA9\t", "\xFF", std::string(5000, 'w'),
                          "\t\t", "0123456789"};
    // A fixed seed, so every run makes the same edits and a failing step can be found again.
    std::mt19937 random(20261213);
    const auto piece = [&] { return pieces[random() % pieces.size()]; };
    TSrcEditStringList list;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += piece() + piece() + "\n";
    TStringStream stream(text);
    list.LoadFromStream(stream);
    for (int step = 0; step < 600; ++step) {
        const int line = static_cast<int>(random() % static_cast<unsigned>(list.Count()));
        // The line's byte length, used so typing appends at the end and erasing starts at its
        // middle.
        const size_t length = list.LineView(line).size();
        switch (random() % 9) {
        case 0: list.Put(line, piece() + piece()); break;
        case 1: list.Insert(line, piece() + piece()); break;
        case 2:
            // The delete is skipped on a last line, so the list never becomes empty and the modulo
            // by Count() stays valid.
            if (list.Count() > 1)
                list.Delete(line);
            break;
        case 3: list.InsertIntoLine(line, length, piece()); break;
        // Asks to erase up to 5999 bytes from the middle, often more than the line has left.
        case 4: list.DeleteFromLine(line, length / 2, random() % 6000); break;
        case 5: list.Exchange(line, static_cast<int>(random() % static_cast<unsigned>(list.Count()))); break;
        case 6: list.InsertBlankLines(line, 1 + static_cast<int>(random() % 3)); break;
        // The range size is at most Count() - 1, so at least one line always remains.
        case 7: list.DeleteLineRange(line, std::min(list.Count() - 1, 1 + static_cast<int>(random() % 3))); break;
        default: list.SetTabWidth(1 + static_cast<int>(random() % 8)); break;
        }
        // A fresh count of every line at the current tab width, to check each cached length and
        // the longest one.
        int longest = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const int expanded = ExpandedTextLength(list.LineView(i), list.TabWidth());
            ASSERT_EQ(list.ExpandedLineLength(i), expanded) << "step " << step << " line " << i;
            longest = std::max(longest, expanded);
        }
        ASSERT_EQ(list.LongestLineLength(), longest) << "step " << step;
    }
}

TEST(LineStoreLifetime, DestroyingTheListCallsNoHandler)
{
    int calls = 0;
    {
        // Lines are set before the handlers, and the list is destroyed with lines still in it; no
        // handler, not even cleared or deleted, may run.
        TSrcEditStringList list;
        list.SetText("a\nb");
        list.OnChange = [&](TObject*) { ++calls; };
        list.OnChanging = [&](TObject*) { ++calls; };
        list.OnCleared = [&](TObject*) { ++calls; };
        list.OnLinesDeleted = [&](TObject*, int, int) { ++calls; };
    }
    EXPECT_EQ(calls, 0);
}
