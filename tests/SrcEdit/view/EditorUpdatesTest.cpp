// The editor's properties and deferred updates: clamping writers, the paint lock and status
// reports, line-store notifications with their highlighter rescans, the highlighter and the font.

#include "SrcEdit/view/EditorTestSupport.h"
#include "SrcEdit/highlighters/TestHighlighter.h"

#include "SrcEdit/Source/highlighters/SrcEditHighlighterPhp.h"
#include "SrcEdit/Source/view/SrcEditScopes.h"

#include "Platform/core/Messages.h"
#include "Platform/files/Streams.h"

#include <QImage>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using EditorUpdates = EditorTest;

// Counts the lines the highlighter is asked to scan.
class TCountingSyn : public TTestSyn {
public:
    using TTestSyn::TTestSyn;
    void StartLine(std::string_view lineText, int lineNumber) override
    {
        Scanned.push_back(lineNumber);
        TTestSyn::StartLine(lineText, lineNumber);
    }
    std::vector<int> Scanned;
};

// Records what the editor asks to repaint.
class TInvalidateProbe : public TSrcEdit {
public:
    using TSrcEdit::TSrcEdit;
    void InvalidateArea(const TRect& rect, bool erase) override
    {
        Areas.push_back(rect);
        TSrcEdit::InvalidateArea(rect, erase);
    }
    std::vector<TRect> Areas;
};

// SetTabWidth clamps to 1..256, and the clamped width reaches the line store as well as the
// editor. SetMaxScrollWidth clamps to at least 1 and at most INT_MAX - 1, so INT_MAX becomes
// 2147483646. SetMaxUndo ignores a negative limit instead of clamping it: the 5 set first still
// holds on both the undo and the redo list.
TEST_F(EditorUpdates, WritersClampOrIgnoreOutOfRangeValues)
{
    Edit->SetTabWidth(0);
    EXPECT_EQ(Edit->TabWidth(), 1);
    Edit->SetTabWidth(300);
    EXPECT_EQ(Edit->TabWidth(), 256);
    EXPECT_EQ(Edit->Lines().TabWidth(), 256);
    Edit->SetMaxScrollWidth(0);
    EXPECT_EQ(Edit->MaxScrollWidth(), 1);
    Edit->SetMaxScrollWidth(INT_MAX);
    EXPECT_EQ(Edit->MaxScrollWidth(), 2147483646);
    Edit->SetMaxUndo(5);
    Edit->SetMaxUndo(-1);
    EXPECT_EQ(Edit->UndoList().MaxEntries(), 5);
    EXPECT_EQ(Edit->RedoList().MaxEntries(), 5);
}

// Builds a fresh control instead of using the fixture's editor, so no fixture setup can touch the
// defaults. The option bits are compared as one whole word, so adding or dropping any default flag
// fails here. The keystroke check only asks for more than 80 bindings.
TEST_F(EditorUpdates, TheDefaultsAreThoseOfTheControl)
{
    TSrcEdit edit;
    EXPECT_EQ(edit.Options().Bits(), 0x026C0192u);
    EXPECT_EQ(edit.Width(), 200);
    EXPECT_EQ(edit.Height(), 150);
    EXPECT_EQ(edit.Font().Name(), "Courier New");
    EXPECT_EQ(edit.Font().Size(), 10);
    EXPECT_EQ(edit.RightEdge(), 80);
    EXPECT_EQ(edit.TabWidth(), 8);
    EXPECT_EQ(edit.MaxScrollWidth(), 1024);
    EXPECT_TRUE(edit.InsertMode());
    EXPECT_TRUE(edit.WantReturns());
    EXPECT_FALSE(edit.WantTabs());
    // GutterWidth is expected to follow the gutter object's own width, not to be kept as a
    // separate value.
    EXPECT_EQ(edit.GutterWidth(), edit.Gutter().Width());
    EXPECT_GT(edit.Keystrokes().Count(), 80);
}

// LockPainting nests. The inner unlock leaves the outer lock held, so the caret moves keep piling
// up with no report. Only the outer unlock reports, and it merges all three moves into one report
// with both the caret X and Y flags. One more unlock with no lock held fails an assertion, so lock
// and unlock calls must balance.
TEST_F(EditorUpdates, ABurstOfChangesIsReportedOnce)
{
    SetText("one\r\ntwo\r\nthree");
    std::vector<TSrcStatusChanges> reports;
    Edit->OnStatusChange = [&](TObject*, TSrcStatusChanges changes) { reports.push_back(changes); };
    Edit->LockPainting();
    Edit->MoveCaret(MakeBufferCoord(2, 1));
    Edit->LockPainting();
    Edit->MoveCaret(MakeBufferCoord(2, 2));
    Edit->UnlockPainting();
    Edit->MoveCaret(MakeBufferCoord(3, 3));
    EXPECT_TRUE(reports.empty());
    Edit->UnlockPainting();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].Contains(scCaretX));
    EXPECT_TRUE(reports[0].Contains(scCaretY));
    EXPECT_THROW(Edit->UnlockPainting(), EAssertionFailed);
}

// Changes raised while no handler is attached are kept, not dropped. The caret X and read-only
// flags wait, and the first change after the handler is set, the insert mode, delivers all three
// flags together.
TEST_F(EditorUpdates, WithoutAHandlerTheChangesWaitForTheFirstOne)
{
    SetText("abc");
    Edit->MoveCaret(MakeBufferCoord(3, 1));
    Edit->SetReadOnly(true);
    TSrcStatusChanges got;
    Edit->OnStatusChange = [&](TObject*, TSrcStatusChanges changes) { got = changes; };
    Edit->SetInsertMode(false);
    EXPECT_TRUE(got.Contains(scCaretX));
    EXPECT_TRUE(got.Contains(scReadOnly));
    EXPECT_TRUE(got.Contains(scInsertMode));
}

// Two hundred lines of 200 characters make the view scroll both ways once the caret moves to
// (150,150). The assertion on the first visible row checks that the reset below really has a
// scrolled view to undo.
TEST_F(EditorUpdates, ClearingTheLinesResetsCaretViewAndHistory)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += std::string(200, 'x') + "\r\n";
    SetText(text);
    Type("more");
    Edit->MoveCaret(MakeBufferCoord(150, 150));
    ASSERT_GT(Edit->FirstVisibleRow(), 1);
    TSrcStatusChanges got;
    // Uses += so that every flag raised by Clear is kept, even if Clear reports more than once.
    Edit->OnStatusChange = [&](TObject*, TSrcStatusChanges changes) { got += changes; };
    Edit->Lines().Clear();
    EXPECT_EQ(Caret(), MakeBufferCoord(1, 1));
    EXPECT_EQ(Edit->FirstVisibleRow(), 1);
    EXPECT_EQ(Edit->FirstVisibleColumn(), 1);
    EXPECT_FALSE(Edit->UndoAvailable());
    EXPECT_FALSE(Edit->RedoAvailable());
    // got is emptied after Clear. So finding scAll after typing shows that the whole-text flag
    // from Clear was held back and delivered with the next report.
    got = {};
    Type("a"); // scAll waits for the next report
    EXPECT_TRUE(got.Contains(scAll));
}

TEST_F(EditorUpdates, RangesAreRescannedOnlyAsFarAsTheyChange)
{
    TCountingSyn highlighter;
    SetText("a\r\nb\r\nc\r\nd\r\ne\r\nf");
    Edit->SetHighlighter(&highlighter);
    EXPECT_EQ(highlighter.Scanned.size(), 6u); // attaching scans everything

    highlighter.Scanned.clear();
    Edit->Lines().Put(2, "c changed");
    EXPECT_EQ(highlighter.Scanned, (std::vector<int>{2}));

    highlighter.Scanned.clear();
    Edit->Lines().Put(1, "b /* open");
    EXPECT_EQ(highlighter.Scanned, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Edit->Lines().LineRange(5), TTestSyn::rsComment);

    highlighter.Scanned.clear();
    Edit->Lines().Put(3, "*/ closed");
    EXPECT_EQ(highlighter.Scanned, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Edit->Lines().LineRange(5), TTestSyn::rsNormal);

    highlighter.Scanned.clear();
    Edit->Lines().InsertBlankLines(1, 3); // unchanged ranges inside the block still get scanned
    EXPECT_EQ(highlighter.Scanned, (std::vector<int>{1, 2, 3, 4}));
    // Detaches the highlighter before the local one is destroyed at the end of the test.
    Edit->SetHighlighter(nullptr);
}

// A text far larger than what is scanned at once: comments that open on one line and close
// lines later, so that every range depends on the lines before it.
std::string CommentedLines(int count)
{
    // The pattern repeats every seven lines: index 3 opens a comment and index 5 closes it. For
    // example, i = 10 opens and i = 12 closes. Each line ends in CR LF, so a load gives count + 1
    // lines, and the last one is empty.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += i % 7 == 3 ? "x /* open\r\n" : i % 7 == 5 ? "y */ z\r\n" : "word 42\r\n";
    return text;
}

// The ranges a scan from the first line gives.
std::vector<std::intptr_t> FullScan(const TSrcEditStringList& lines)
{
    // A fresh highlighter, reset by ClearRange and fed every line in order, gives reference ranges
    // that do not depend on the editor's incremental or idle scanning. Each entry is the
    // highlighter's state at the end of a line, cast to the integer type the line store keeps.
    TTestSyn highlighter;
    std::vector<std::intptr_t> ranges;
    highlighter.ClearRange();
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string text = lines.Get(i);
        highlighter.StartLine(text, i);
        highlighter.SkipToLineEnd();
        ranges.push_back(static_cast<std::intptr_t>(highlighter.CurrentRange()));
    }
    return ranges;
}

// Reads the ranges the line store currently holds, for comparison with FullScan.
std::vector<std::intptr_t> StoredRanges(const TSrcEditStringList& lines)
{
    std::vector<std::intptr_t> ranges;
    for (int i = 0; i < lines.Count(); ++i)
        ranges.push_back(lines.LineRange(i));
    return ranges;
}

TEST_F(EditorUpdates, ALargeTextScansItsFirstScreensAtOnceAndTheRestWhileIdle)
{
    constexpr int count = 200000;
    TCountingSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    TMemoryStream bytes;
    const std::string text = CommentedLines(count);
    bytes.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    Edit->Lines().LoadFromStream(bytes);
    ASSERT_EQ(Edit->Lines().Count(), count + 1);
    // Fewer than 50000 scans of 200001 lines shows that the load returned after a first portion
    // and left the rest for later. Scanned.front() being 0 shows that portion starts at the top.
    EXPECT_LT(highlighter.Scanned.size(), 50000u) << "the load must not wait for every line's scan";
    EXPECT_TRUE(Edit->RangeScanPending());
    EXPECT_EQ(highlighter.Scanned.front(), 0);

    // A line far ahead is scanned on demand, from the state of the lines before it.
    TSrcHighlighterAttributes* attri = nullptr;
    std::string token;
    int start = 0;
    int kind = 0;
    ASSERT_TRUE(Edit->GetTokenInfoAtPos(MakeBufferCoord(1, 150002), token, attri, start, kind));
    EXPECT_EQ(attri, highlighter.CommentAttri) << "line " << 150002 << " lies inside a comment";

    // The scan in the background changes nothing the user sees: the selection and the state.
    Select(MakeBufferCoord(2, 1), MakeBufferCoord(3, 2));
    int changes = 0;
    Edit->OnChange = [&](TObject*) { ++changes; };
    // Runs the event loop in 5 ms steps, up to 2000 of them, so the idle scan can finish. The loop
    // stops as soon as nothing is pending.
    for (int i = 0; i < 2000 && Edit->RangeScanPending(); ++i)
        QTest::qWait(5);
    EXPECT_FALSE(Edit->RangeScanPending());
    // When the idle scan is done, the stored ranges must equal a scan from scratch. The unchanged
    // selection, the zero change count and the clear modified flag show that the background scan
    // writes only ranges.
    EXPECT_EQ(StoredRanges(Edit->Lines()), FullScan(Edit->Lines()));
    EXPECT_EQ(Edit->GetSelectionStart(), MakeBufferCoord(2, 1));
    EXPECT_EQ(Edit->GetSelectionEnd(), MakeBufferCoord(3, 2));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(Edit->ContentModified());
    Edit->OnChange = nullptr;
    Edit->SetHighlighter(nullptr);
}

// Loads the bytes into the editor's lines as a document does.
void Load(TSrcEdit& edit, const std::string& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    edit.Lines().LoadFromStream(stream);
}

// Compares a bulk load with the same lines added inside one BeginUpdate/EndUpdate pair, for the
// four mixes of word wrap and auto-sized scroll width. Both editors are sized, shown, given their
// options, a highlighter and the text "before", in the same order. Any difference afterwards
// therefore comes from load versus add.
TEST_F(EditorUpdates, ALoadLeavesTheEditorAsTheSameLinesAddedOneByOne)
{
    // Short lines around a long one with a tab far down, comments across lines, past what is
    // scanned at once.
    std::string text = CommentedLines(30000);
    const std::string longLine = "\t" + std::string(3000, 'w');
    text.insert(text.size() / 2, longLine + "\r\n");
    // No trailing break, so the last line is "last" rather than an empty line.
    text += "last";
    struct TCase {
        const char* Name;
        bool WordWrap;
        TSrcEditorOptions Options;
    };
    const TCase cases[] = {
        {"plain", false, {}},
        {"auto-sized scroll width", false, {eoAutoSizeMaxScrollWidth}},
        {"word wrap", true, {}},
        {"word wrap and auto-sized scroll width", true, {eoAutoSizeMaxScrollWidth}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestSyn loadedSyn;
        TTestSyn addedSyn;
        TSrcEdit loaded;
        TSrcEdit added;
        for (auto [edit, syn] : {std::pair{&loaded, &loadedSyn}, std::pair{&added, &addedSyn}}) {
            edit->resize(640, 400);
            edit->show();
            edit->SetOptions(edit->Options() + c.Options);
            edit->SetWordWrap(c.WordWrap);
            edit->SetHighlighter(syn);
            edit->SetAllText("before");
        }
        Load(loaded, text);
        const std::vector<std::string> lines = SrcEditSplitLines(text);
        added.Lines().BeginUpdate();
        added.Lines().Clear();
        for (const std::string& line : lines)
            added.Lines().Add(line);
        added.Lines().EndUpdate();

        ASSERT_EQ(loaded.Lines().Count(), added.Lines().Count());
        EXPECT_EQ(loaded.MaxScrollWidth(), added.MaxScrollWidth());
        if (c.Options.Contains(eoAutoSizeMaxScrollWidth)) {
            // 8 + 3000 is the leading tab expanded to the default tab width of 8, plus the 3000
            // characters after it.
            EXPECT_EQ(loaded.MaxScrollWidth(), 8 + 3000) << "the longest line, tab expanded";
        }
        EXPECT_EQ(loaded.DisplayRowCount(), added.DisplayRowCount());
        if (c.WordWrap) {
            EXPECT_GT(loaded.DisplayRowCount(), loaded.Lines().Count()) << "the long line wraps";
        }
        // Sampling every 997th line keeps the row-mapping check cheap over about 30000 lines. The
        // check after the loop covers the last line, which the step can skip.
        for (int line = 1; line <= loaded.Lines().Count(); line += 997)
            ASSERT_EQ(loaded.LineToRow(line), added.LineToRow(line)) << "line " << line;
        EXPECT_EQ(loaded.LineToRow(loaded.Lines().Count()), added.LineToRow(added.Lines().Count()));
        EXPECT_EQ(loaded.RangeScanPending(), added.RangeScanPending());
        EXPECT_EQ(StoredRanges(loaded.Lines()), StoredRanges(added.Lines()));
        EXPECT_EQ(loaded.GetCaretCoord(), MakeBufferCoord(1, 1));
        loaded.SetHighlighter(nullptr);
        added.SetHighlighter(nullptr);
    }
}

TEST_F(EditorUpdates, AFarLineOfALoadedPhpCommentShowsAsCommentWhenScrolledTo)
{
    // A comment of 30000 lines: its end lies past the lines scanned as the load arrives.
    std::string text = "<?php\n$a = 1;\n/*\n";
    for (int i = 0; i < 30000; ++i)
        text += " * note " + std::to_string(i) + "\n";
    text += " */\necho $a;\n";
    TSrcPHPSyn highlighter(nullptr);
    Edit->SetHighlighter(&highlighter);
    Load(*Edit, text);
    const int count = Edit->Lines().Count();
    const auto attributeAt = [&](int line) {
        std::string token;
        TSrcHighlighterAttributes* attri = nullptr;
        int start = 0;
        int kind = 0;
        Edit->GetTokenInfoAtPos(MakeBufferCoord(4, line), token, attri, start, kind);
        return attri;
    };
    struct TCase {
        int Line;
        bool Comment;
    };
    // Lines near the top, deep inside the comment past the first screens and after it.
    const TCase cases[] = {{5, true}, {100, true}, {25000, true}, {30003, true}, {count - 1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.Line));
        Edit->SetFirstVisibleLine(c.Line);
        QImage image(Edit->viewport()->size(), QImage::Format_RGB32);
        Edit->viewport()->render(&image);
        TSrcHighlighterAttributes* attri = attributeAt(c.Line);
        ASSERT_NE(attri, nullptr);
        EXPECT_EQ(attri == highlighter.CommentAttri(), c.Comment) << attri->Name();
    }
    Edit->SetHighlighter(nullptr);
}

TEST_F(EditorUpdates, EditsBeforeAndAfterTheScannedLinesKeepTheRangesOfAFullScan)
{
    TTestSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    SetText(CommentedLines(100000));
    ASSERT_TRUE(Edit->RangeScanPending());
    TSrcEditStringList& lines = Edit->Lines();
    lines.Put(1, "/* opens before the scanned end");
    lines.InsertBlankLines(10, 5);
    lines.Insert(90000, "*/ closes after it");
    lines.DeleteLineRange(5, 3);
    lines.DeleteLineRange(19990, 20);
    lines.Put(95000, "/*");
    for (int i = 0; i < 2000 && Edit->RangeScanPending(); ++i)
        QTest::qWait(5);
    ASSERT_FALSE(Edit->RangeScanPending());
    EXPECT_EQ(StoredRanges(lines), FullScan(lines));
    Edit->SetHighlighter(nullptr);
}

TEST_F(EditorUpdates, PaintingAScreenAheadOfTheScanScansThroughIt)
{
    TTestSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    SetText(CommentedLines(100000));
    Edit->SetFirstVisibleLine(80000);
    QImage image(Edit->viewport()->size(), QImage::Format_RGB32);
    Edit->viewport()->render(&image);
    const int last = 80000 + Edit->VisibleLineCount();
    const std::vector<std::intptr_t> expected = FullScan(Edit->Lines());
    for (int i = 79990; i < last; ++i)
        ASSERT_EQ(Edit->Lines().LineRange(i), expected[static_cast<size_t>(i)]) << "line " << i + 1;
    Edit->SetHighlighter(nullptr);
}

TEST_F(EditorUpdates, TypingRepaintsOnlyTheChangedRows)
{
    TInvalidateProbe edit;
    edit.resize(600, 400);
    edit.show();
    edit.SetAllText("one\r\ntwo\r\nthree\r\nfour\r\nfive");
    edit.SetCaretCoord(MakeBufferCoord(1, 2));
    QApplication::processEvents();
    edit.Areas.clear();
    edit.DispatchCommand(ecChar, U'x', nullptr);
    TRect all;
    for (const TRect& r : edit.Areas)
        UnionRect(all, all, r);
    EXPECT_GE(all.Top, edit.LineHeight() * 1);
    EXPECT_LE(all.Bottom, edit.LineHeight() * 2 + 1);
}

TEST_F(EditorUpdates, InvalidatedRowsAreOrderedAndClipped)
{
    TInvalidateProbe edit;
    edit.resize(600, 400);
    edit.show();
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "line\r\n";
    edit.SetAllText(text);
    QApplication::processEvents();
    const int lh = edit.LineHeight();
    edit.Areas.clear();
    // Rows are one-based, and the test passes them in reverse order. Rows 3..5 map to y from 2*lh
    // to 5*lh, starting at the gutter width so the gutter is left out.
    edit.InvalidateTextRows(5, 3);
    ASSERT_EQ(edit.Areas.size(), 1u);
    EXPECT_EQ(edit.Areas[0], Rect(edit.GutterWidth(), 2 * lh, edit.ClientWidth(), 5 * lh));
    edit.Areas.clear();
    // With -1 for both rows, the request is expected to cover the whole text area below the top,
    // from the gutter edge to the client size.
    edit.InvalidateTextRows(-1, -1);
    ASSERT_EQ(edit.Areas.size(), 1u);
    EXPECT_EQ(edit.Areas[0], Rect(edit.GutterWidth(), 0, edit.ClientWidth(), edit.ClientHeight()));
    edit.Areas.clear();
    // Gutter row 2 spans y from lh to 2*lh, and x from 0 to the gutter width.
    edit.InvalidateGutterRows(2, 2);
    ASSERT_EQ(edit.Areas.size(), 1u);
    EXPECT_EQ(edit.Areas[0], Rect(0, lh, edit.GutterWidth(), 2 * lh));

    // Changes inside one update of the line store are invalidated once, as one rectangle.
    edit.Areas.clear();
    // Put takes zero-based indexes here. Inside the update nothing is invalidated. At EndUpdate a
    // single rectangle covers index 2 (top 2*lh) through index 6 (bottom 7*lh), including the
    // unchanged rows in between.
    edit.Lines().BeginUpdate();
    edit.Lines().Put(2, "changed");
    edit.Lines().Put(6, "changed");
    EXPECT_TRUE(edit.Areas.empty());
    edit.Lines().EndUpdate();
    ASSERT_EQ(edit.Areas.size(), 1u);
    EXPECT_EQ(edit.Areas[0].Top, 2 * lh);
    EXPECT_EQ(edit.Areas[0].Bottom, 7 * lh);
}

// Passing the current options back must cause no repaint and no status report. The real change
// that follows does repaint, so the empty checks are not passing just because nothing ever
// invalidates.
TEST_F(EditorUpdates, SettingTheSameOptionsDoesNothing)
{
    TInvalidateProbe edit;
    edit.show();
    QApplication::processEvents();
    int reports = 0;
    edit.OnStatusChange = [&](TObject*, TSrcStatusChanges) { ++reports; };
    edit.Areas.clear();
    edit.SetOptions(edit.Options());
    EXPECT_TRUE(edit.Areas.empty());
    EXPECT_EQ(reports, 0);
    TSrcEditorOptions options = edit.Options();
    options.Include(eoShowSpecialChars);
    edit.SetOptions(options);
    EXPECT_FALSE(edit.Areas.empty());
}

// After SetFont with the proportional font, the name, size, colour and bold style are kept and the
// pitch reads fixed. The second font is expected to keep its default pitch.
TEST_F(EditorUpdates, AProportionalFontIsReplacedByAFixedPitchOne)
{
    TFont proportional;
    proportional.SetName("DejaVu Sans");
    proportional.SetSize(12);
    proportional.SetStyle({fsBold});
    proportional.SetColor(clMaroon);
    Edit->SetFont(proportional);
    EXPECT_EQ(Edit->Font().Name(), "DejaVu Sans");
    EXPECT_EQ(Edit->Font().Pitch(), TFontPitch::fpFixed);
    EXPECT_EQ(Edit->Font().Size(), 12);
    EXPECT_EQ(Edit->Font().Color(), clMaroon);
    EXPECT_TRUE(Edit->Font().Style().Contains(fsBold));

    TFont fixed;
    fixed.SetName("DejaVu Sans Mono");
    fixed.SetSize(9);
    Edit->SetFont(fixed);
    EXPECT_EQ(Edit->Font().Name(), "DejaVu Sans Mono");
    EXPECT_EQ(Edit->Font().Pitch(), TFontPitch::fpDefault);
}

// Extra spacing is added on top of the natural line height set by the highlighter's styles: 3
// extra pixels make the height exactly 3 larger.
TEST_F(EditorUpdates, ExtraLineSpacingAddsToTheTallestStyle)
{
    TTestSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    const int height = Edit->LineHeight();
    Edit->SetExtraLineSpacing(3);
    EXPECT_EQ(Edit->LineHeight(), height + 3);
    Edit->SetHighlighter(nullptr);
}

// Each spacing, from 1 - natural down to -1000, must leave the line height at 1. The visible line
// count then equals the client height in pixels. A click at y = 9 falls in the tenth one-pixel
// row, since y = 0..8 cover rows 1..9. TextOffset() + 1 puts the click in the text area.
TEST_F(EditorUpdates, ANegativeSpacingLeavesEveryLineAtLeastOnePixelHigh)
{
    std::string text;
    for (int i = 1; i <= 500; ++i)
        text += "line\r\n";
    SetText(text);
    const int natural = Edit->LineHeight();
    for (const int spacing : {1 - natural, -natural, -natural - 1, -1000}) {
        SCOPED_TRACE(spacing);
        Edit->SetExtraLineSpacing(spacing);
        EXPECT_EQ(Edit->LineHeight(), 1);
        EXPECT_EQ(Edit->VisibleLineCount(), Edit->ClientHeight());
    }
    // The one-pixel rows are still there to click on.
    QTest::mouseClick(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(Edit->TextOffset() + 1, 9));
    EXPECT_EQ(Edit->CaretLine(), 10);
    Edit->SetExtraLineSpacing(0);
    EXPECT_EQ(Edit->LineHeight(), natural);
}

// Once the highlighter is destroyed, the editor's pointer must read null. Typing and grabbing the
// viewport then exercise editing and painting with no highlighter.
TEST_F(EditorUpdates, TheEditorForgetsAHighlighterThatIsDestroyed)
{
    auto highlighter = std::make_unique<TTestSyn>();
    Edit->SetHighlighter(highlighter.get());
    SetText("if x");
    highlighter.reset();
    EXPECT_EQ(Edit->Highlighter(), nullptr);
    Type("y"); // no rescan through a dead highlighter
    EXPECT_EQ(Text(), "yif x");
    (void)Edit->viewport()->grab();
}

// A new foreground colour or a disabled highlighter changes only how lines look, not their ranges,
// so neither may cause any StartLine call.
TEST_F(EditorUpdates, AnAttributeChangeRepaintsWithoutRescanning)
{
    TCountingSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    SetText("a\r\nb");
    highlighter.Scanned.clear();
    highlighter.KeyAttri->SetForeground(clRed);
    EXPECT_TRUE(highlighter.Scanned.empty());
    highlighter.SetEnabled(false);
    EXPECT_TRUE(highlighter.Scanned.empty());
    Edit->SetHighlighter(nullptr);
}

TEST_F(EditorUpdates, TextMessagesReadAndReplaceTheWholeText)
{
    SetText("ab\r\ncd");
    char buffer[5] = {};
    // A 5-byte buffer takes 4 characters plus the terminator, so the copy stops after "ab\r\n" and
    // the call returns 4.
    EXPECT_EQ(Edit->Perform(WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_STREQ(buffer, "ab\r\n");
    // The LF in the new text becomes a CR LF break, and the message is expected to answer -1.
    EXPECT_EQ(Edit->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("new\ntext")), -1);
    EXPECT_EQ(Text(), "new\r\ntext");
    GoTo(2, 2);
    Edit->SetCaretLineText("line");
    EXPECT_EQ(Text(), "new\r\nline");
    EXPECT_EQ(Edit->GetCaretLineText(), "line");
}

// The length of the whole text, lines joined by CR LF, as WM_GETTEXT would copy it.
TEST_F(EditorUpdates, TheTextLengthMessageAnswersTheWholeLength)
{
    // Breaks count as the two bytes CR LF: "\r\n\r\nx" is 2 + 2 + 1 = 5, and the empty text gives
    // 0. Each length must also match Text().
    const std::vector<std::pair<std::string, LRESULT>> cases = {
        {"", 0}, {"ab", 2}, {"ab\r\ncd", 6}, {"\r\n\r\nx", 5},
    };
    for (const auto& [text, length] : cases) {
        SCOPED_TRACE(text);
        SetText(text);
        EXPECT_EQ(Edit->Perform(WM_GETTEXTLENGTH, 0, 0), length);
        EXPECT_EQ(static_cast<LRESULT>(Text().size()), length);
    }
}

// Setting another set leaves the editor with exactly its one binding. Passing nullptr leaves no
// bindings at all.
TEST_F(EditorUpdates, KeystrokesCanBeClearedOrCopied)
{
    TSrcEditKeyStrokes other;
    other.AddBinding(ecUndo, 'Q', {ssCtrl});
    Edit->SetKeystrokes(&other);
    EXPECT_EQ(Edit->Keystrokes().Count(), 1);
    Edit->SetKeystrokes(nullptr);
    EXPECT_EQ(Edit->Keystrokes().Count(), 0);
}

// The load must clear the undo history left by typing. Saving must give back exactly the loaded
// bytes, with the LF breaks and the final newline, not the CR LF joins that Text() uses.
TEST_F(EditorUpdates, LoadingAFileClearsTheHistoryAndKeepsTheBytes)
{
    SetText("old");
    Type("x");
    const std::string bytes = "alpha\nbeta\n";
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Edit->Lines().LoadFromStream(stream);
    EXPECT_FALSE(Edit->UndoAvailable());
    TMemoryStream out;
    Edit->Lines().SaveToStream(out);
    EXPECT_EQ(std::string(out.Memory(), static_cast<size_t>(out.Size())), bytes);
}

} // namespace
