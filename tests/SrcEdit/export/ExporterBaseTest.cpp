// The exporter base as every format sees it: refused exports leave nothing behind, runs open and
// close only where colour or style change, files and the clipboard get the output, and a
// clipboard that cannot take the data is reported.

#include "SrcEdit/export/ExportTestSupport.h"
#include "SrcEdit/highlighters/TestHighlighter.h"

#include "SrcEdit/Source/export/SrcEditExportHTML.h"
#include "SrcEdit/Source/export/SrcEditExportRTF.h"

#include "Platform/core/Exceptions.h"
#include "support/TempDir.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// Counts non-overlapping matches, because each search resumes just past the previous match. For
// example, "aaaa" holds "aa" twice, not three times.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

TEST(ExporterBase, RefusedExportsAbortSilentlyAndLeaveNoEarlierOutput)
{
    TTestSyn syn;
    TSrcExporterHTML exporter;
    // This first export must produce output, so the empty output after the refused export shows
    // that the earlier result was cleared, not that nothing was ever written.
    ASSERT_FALSE(Exported(exporter, syn, {"if x"}).empty());
    TStringList empty;
    EXPECT_THROW(exporter.ExportLines(empty), EAbort);
    EXPECT_TRUE(exporter.Output().empty()) << "an empty document exports nothing, not the last export";

    ASSERT_FALSE(Exported(exporter, syn, {"if x"}).empty());
    TStringList lines;
    FillLines(lines, {"abc"});
    EXPECT_THROW(exporter.ExportLineRange(lines, MakeBufferCoord(2, 1), MakeBufferCoord(2, 1)), EAbort);
    EXPECT_TRUE(exporter.Output().empty());
}

TEST(ExporterBase, WithoutAHighlighterTheExportAbortsAndIsEmpty)
{
    TTestSyn syn;
    TSrcExporterRTF exporter;
    ASSERT_FALSE(Exported(exporter, syn, {"if x"}).empty());
    // The highlighter is removed only after one successful export, so the empty output afterwards
    // shows the old result was dropped.
    exporter.SetHighlighter(nullptr);
    TStringList lines;
    FillLines(lines, {"abc"});
    EXPECT_THROW(exporter.ExportLines(lines), EAbort);
    EXPECT_TRUE(exporter.Output().empty());
}

TEST(ExporterBase, OneEmptyLineGivesPreambleLineBreakAndTrailerWithoutRuns)
{
    TTestSyn syn;
    TSrcExporterHTML exporter;
    exporter.CreateHTMLFragment = true;
    const std::string& out = Exported(exporter, syn, {""});
    // The expected text holds the pre and code wrapper and the font span around the line break,
    // but no class span, because the empty line has no tokens.
    EXPECT_EQ(out, "<pre>\r\n<code><span style=\"font: 10pt Courier New;\">\r\n</span>\r\n</code></pre>\r\n");
}

TEST(ExporterBase, RunsChangeOnlyWithColourOrStyle)
{
    TTestSyn syn;
    TSrcExporterHTML exporter;
    exporter.CreateHTMLFragment = true;
    // Identifier, blank and symbol share the plain look: one run for all of them.
    const std::string plain = Exported(exporter, syn, {"abc def ;"});
    // Only spans with a class attribute are counted, so the preamble's font span, which has a
    // style attribute instead, does not add to the count.
    EXPECT_EQ(Occurrences(plain, "<span class="), 1u) << plain;
    // The keyword's bold opens and closes a run of its own.
    const std::string bold = Exported(exporter, syn, {"abc if def"});
    // Three runs: "abc " in the plain look, "if" in bold, and " def" in the plain look again.
    EXPECT_EQ(Occurrences(bold, "<span class="), 3u) << bold;

    TSrcExporterRTF rtf;
    // "\cb" is RTF's background colour control word, so its presence shows whether the
    // identifier's yellow background was written.
    syn.IdentifierAttri->SetBackground(clYellow);
    const std::string noBackground = Exported(rtf, syn, {"a b"});
    EXPECT_EQ(noBackground.find("\\cb"), std::string::npos) << "background is ignored without UseBackground";
    rtf.SetUseBackground(true);
    EXPECT_NE(Exported(rtf, syn, {"a b"}).find("\\cb"), std::string::npos);
}

TEST(ExporterBase, ThePartOfALineRangeIsExported)
{
    TTestSyn syn;
    TSrcExporterRTF exporter;
    exporter.SetDocumentMode(true);
    exporter.SetHighlighter(&syn);
    TStringList lines;
    FillLines(lines, {"first line", "second line", "third line"});
    // Columns are 1-based and the end column is exclusive. Column 7 of "first line" starts at
    // "line", and column 4 of "third line" stops after "thi".
    exporter.ExportLineRange(lines, MakeBufferCoord(7, 1), MakeBufferCoord(4, 3));
    const std::string& out = exporter.Output();
    EXPECT_NE(out.find("line"), std::string::npos);
    EXPECT_EQ(out.find("first"), std::string::npos);
    EXPECT_NE(out.find("second line"), std::string::npos);
    EXPECT_NE(out.find("thi"), std::string::npos);
    EXPECT_EQ(out.find("third"), std::string::npos);
}

TEST(ExporterBase, TheOutputGoesToAFileAndToTheClipboardAsText)
{
    TTestSyn syn;
    TSrcExporterRTF exporter;
    const std::string out = Exported(exporter, syn, {"if x"});
    TempDir dir;
    exporter.WriteToFile(dir.File("a.rtf"));
    // The file holds exactly the bytes of the last export.
    EXPECT_EQ(ReadWholeFile(dir.File("a.rtf")), out);
    // A path inside a directory that does not exist makes the write throw.
    EXPECT_ANY_THROW(exporter.WriteToFile(dir.File("missing/a.rtf")));

    exporter.PutOnClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), out);
    // After a second export without document mode, the clipboard is checked for its MIME data
    // instead of its plain text.
    exporter.SetDocumentMode(false);
    TStringList lines;
    FillLines(lines, {"if x"});
    exporter.ExportLines(lines);
    exporter.PutOnClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("application/x-zentu-rich-text-format").toStdString(), exporter.Output());
    // Both the application-specific type and "text/rtf" must carry the same bytes as Output.
    EXPECT_EQ(data->data("text/rtf").toStdString(), exporter.Output()) << "word processors look for this type";
}

// A copy there is no room for changes nothing: no error, and the clipboard keeps what it held.
TEST(ExporterBase, AClipboardCopyWithoutRoomLeavesTheClipboardAsItWas)
{
    // The override throws bad_alloc where the clipboard data would be built, as if memory ran out
    // during the copy.
    class TFailingExporter : public TSrcExporterHTML {
    protected:
        std::unique_ptr<QMimeData> MakeClipboardData(const std::string&, const std::string&) const override
        {
            throw std::bad_alloc();
        }
    };
    // Seeding the clipboard lets the test tell a clipboard that was left alone from one that was
    // cleared or overwritten.
    QGuiApplication::clipboard()->setText("before");
    TTestSyn syn;
    TFailingExporter exporter;
    Exported(exporter, syn, {"if x"});
    EXPECT_NO_THROW(exporter.PutOnClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// With UseBackground the page takes the whitespace background, also when that is clNone.
TEST(ExporterBase, ThePageTakesTheWhitespaceBackground)
{
    // Each pair is the whitespace background and the page colour expected from it.
    const std::vector<std::pair<TColor, TColor>> cases = {{clYellow, clYellow}, {clNone, clNone}};
    for (const auto& [space, page] : cases) {
        SCOPED_TRACE(space);
        TTestSyn syn;
        syn.SpaceAttri->SetBackground(space);
        TSrcExporterHTML exporter;
        exporter.Color = clBlue;
        exporter.SetHighlighter(&syn);
        // Setting the highlighter alone leaves the exporter's own colour in place.
        EXPECT_EQ(exporter.Color, clBlue) << "only with UseBackground";
        exporter.SetUseBackground(true);
        // Turning on UseBackground copies the whitespace background into Color, clNone included.
        EXPECT_EQ(exporter.Color, page);
        const std::string out = Exported(exporter, syn, {"if x"});
        // A clNone page is written as white "#FFFFFF", and yellow as "#FFFF00".
        EXPECT_NE(out.find(std::string("background-color: ") + (space == clNone ? "#FFFFFF" : "#FFFF00") + "; }"),
                  std::string::npos)
            << out;
    }
}

TEST(ExporterBase, TitleAndFontHaveTheirDefaults)
{
    TSrcExporterHTML exporter;
    EXPECT_EQ(exporter.Title(), "Untitled");
    exporter.SetTitle("x");
    // An empty title falls back to "Untitled" even after a real title was set.
    exporter.SetTitle("");
    EXPECT_EQ(exporter.Title(), "Untitled");
    EXPECT_EQ(exporter.Font().Name(), "Courier New");
    EXPECT_EQ(exporter.Font().Size(), 10);
}
