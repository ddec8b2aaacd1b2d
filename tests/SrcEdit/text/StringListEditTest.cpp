// Edits inside a stored line: the text, the cached columns, the line's break, range and object,
// the events and the saved bytes come out as replacing the whole line gives them; and the column
// marks of a long line stay true through every change of the list.

#include "SrcEdit/Source/text/SrcEditStringList.h"

#include "SrcEdit/Source/text/SrcEditTextRoutines.h"
#include "SrcEdit/text/MixedLine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int TabWidth = 8;

// Records the list's events in the order they arrive.
struct TEventLog {
    std::vector<std::string> Events;

    void Attach(TSrcEditStringList& list)
    {
        list.OnChanging = [this](TObject*) { Events.emplace_back("changing"); };
        list.OnChange = [this](TObject*) { Events.emplace_back("change"); };
        list.OnCleared = [this](TObject*) { Events.emplace_back("cleared"); };
        list.OnLinesInserted = [this](TObject*, int i, int n) { Add("inserted", i, n); };
        list.OnLinesDeleted = [this](TObject*, int i, int n) { Add("deleted", i, n); };
        list.OnLinesPut = [this](TObject*, int i, int n) { Add("put", i, n); };
    }
    void Add(const char* what, int index, int count)
    {
        Events.push_back(std::string(what) + " " + std::to_string(index) + "," + std::to_string(count));
    }
};

class TObjectTag : public TObject {};

// The expansion a list gives a line it has never cached anything for.
std::string FreshExpansion(const std::string& line)
{
    TSrcEditStringList fresh;
    fresh.SetTabWidth(TabWidth);
    fresh.Add(line);
    return fresh.ExpandedLine(0);
}

// ---- Edits inside a line

TEST(LineStoreLineEdits, AnEditGivesWhatReplacingTheLineGives)
{
    struct TCase {
        const char* Name;
        std::string Line;
        bool Insert;
        size_t At;
        std::string Text; // inserted
        size_t Count;     // deleted
    } const cases[] = {
        {"a letter at the start", "hello world", true, 0, "x", 0},
        {"a wide character in the middle", "hello world", true, 5, "\xE6\x97\xA5", 0},
        {"a letter at the end", "hello world", true, 11, "x", 0},
        {"into an empty line", "", true, 0, "abc", 0},
        {"a tab into a line without one", "hello", true, 2, "\t", 0},
        {"a letter before a tab", "a\tbc\td", true, 1, "x", 0},
        {"a trail byte that completes a character", "ab\xC3", true, 3, "\xA9", 0},
        {"a letter that splits a character", "ab\xE6\x97\xA5" "cd", true, 4, "x", 0},
        {"a letter before a trail byte", "ab\xA9", true, 2, "x", 0},
        {"a letter after a broken character", "ab\xE6\x97", true, 4, "x", 0},
        {"a letter from the middle", "hello world", false, 4, "", 1},
        {"the last letter", "hello world", false, 10, "", 1},
        {"a wide character", "a\xE6\x97\xA5z", false, 1, "", 3},
        {"a byte of a wide character", "a\xE6\x97\xA5z", false, 2, "", 1},
        {"a letter between a lead and its trail byte", "\xC3x\xA9", false, 1, "", 1},
        {"a letter before a tab", "ab\tc", false, 1, "", 1},
        {"more than the line holds", "hello", false, 3, "", 10},
        {"the whole line", "hello", false, 0, "", 5},
    };
    for (const TCase& c : cases) {
        std::string expected = c.Line;
        if (c.Insert)
            expected.insert(c.At, c.Text);
        else
            expected.erase(c.At, c.Count);
        // The line as loaded from a file, as put by the editor, and after an edit of its own.
        // why: the byte order mark keeps a file with broken UTF-8 a UTF-8 file, whose lines are
        // its bytes; without it the file would be 8-bit and its lines its letters.
        const std::string bom = "\xEF\xBB\xBF";
        for (const char* origin : {"loaded", "put", "edited"}) {
            SCOPED_TRACE(std::string(c.Name) + ", " + origin);
            TempDir dir;
            TSrcEditStringList list;
            list.SetTabWidth(TabWidth);
            list.LoadFromFile(dir.Write("in.txt", bom + "one\n" + c.Line + "\r\nthree"));
            if (std::string(origin) == "put") {
                list.Put(1, c.Line);
            } else if (std::string(origin) == "edited") {
                list.InsertIntoLine(1, 0, "#");
                list.DeleteFromLine(1, 0, 1);
            }
            TObjectTag tag;
            list.PutObject(1, &tag);
            list.SetLineRange(1, 5);
            // The cached length the edit starts from.
            ASSERT_EQ(list.ExpandedLineLength(1), ExpandedTextLength(c.Line, TabWidth));
            TEventLog log;
            log.Attach(list);

            if (c.Insert)
                list.InsertIntoLine(1, c.At, c.Text);
            else
                list.DeleteFromLine(1, c.At, c.Count);

            EXPECT_EQ(list.Get(1), expected);
            EXPECT_EQ(list.Get(0), bom + "one");
            EXPECT_EQ(list.Get(2), "three");
            EXPECT_EQ(list.ExpandedLineLength(1), ExpandedTextLength(expected, TabWidth));
            EXPECT_EQ(list.ExpandedLine(1), FreshExpansion(expected));
            EXPECT_EQ(list.LineBreak(1), TLineBreak::lbCRLF);
            EXPECT_EQ(list.LineRange(1), 5);
            EXPECT_EQ(list.GetObject(1), &tag);
            EXPECT_EQ(list.FileText(), bom + "one\n" + expected + "\r\nthree");
            EXPECT_EQ(log.Events, (std::vector<std::string>{"changing", "put 1,1", "change"}));
        }
    }
}

TEST(LineStoreLineEdits, EmptyEditsDoNothingAndBadPlacesRaise)
{
    TSrcEditStringList list;
    list.SetText("abc\ndef");
    TEventLog log;
    log.Attach(list);
    list.InsertIntoLine(0, 1, "");
    list.DeleteFromLine(0, 1, 0);
    list.DeleteFromLine(1, 3, 5);
    EXPECT_TRUE(log.Events.empty());

    const std::vector<std::function<void()>> bad = {
        [&] { list.InsertIntoLine(-1, 0, "x"); }, [&] { list.InsertIntoLine(2, 0, "x"); },
        [&] { list.InsertIntoLine(0, 4, "x"); },  [&] { list.DeleteFromLine(-1, 0, 1); },
        [&] { list.DeleteFromLine(2, 0, 1); },    [&] { list.DeleteFromLine(1, 4, 1); },
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_THROW(bad[i](), ESrcEditStringList) << "case " << i;
        EXPECT_EQ(list.Text(), "abc\r\ndef") << "case " << i;
    }
    EXPECT_TRUE(log.Events.empty());
}

TEST(LineStoreLineEdits, ManyEditsInOneLineKeepEveryByte)
{
    TSrcEditStringList list;
    list.SetText("head\n" + MixedLine(50000) + "\ntail");
    std::string model = list.Get(1);
    for (int i = 0; i < 3000; ++i) {
        const size_t at = i % 3 == 0 ? model.size() : (model.size() * static_cast<size_t>(i % 7)) / 7;
        if (i % 5 == 4) {
            list.DeleteFromLine(1, at, 2);
            model.erase(at, 2);
        } else {
            const std::string piece = i % 2 == 0 ? "x" : "\xE6\x97\xA5\t";
            list.InsertIntoLine(1, at, piece);
            model.insert(at, piece);
        }
    }
    EXPECT_TRUE(list.Get(1) == model);
    EXPECT_EQ(list.ExpandedLineLength(1), ExpandedTextLength(model, TabWidth));
    // A piece that is the line itself.
    list.InsertIntoLine(1, 3, list.LineView(1));
    model.insert(3, std::string(model));
    EXPECT_TRUE(list.Get(1) == model);
    EXPECT_EQ(list.Get(0), "head");
    EXPECT_EQ(list.Get(2), "tail");
}

// ---- Column marks of a long line

// Each mark lies at a character start at or before what was asked, not far from it, and holds
// the columns that counting the line afresh gives.
void ExpectTrueMarks(const TSrcEditStringList& list, int index)
{
    const std::string line = list.Get(index);
    constexpr size_t Near = 32u << 10;
    for (size_t k = 0; k <= 10; ++k) {
        const size_t byte = line.size() * k / 10;
        SCOPED_TRACE(testing::Message() << "line " << index << ", byte " << byte);
        const TSrcEditStringList::TColumnMark mark = list.ColumnMarkAtByte(index, byte);
        ASSERT_LE(mark.Byte, byte);
        EXPECT_LE(byte - mark.Byte, Near);
        EXPECT_FALSE(mark.Byte < line.size() && (static_cast<unsigned char>(line[mark.Byte]) & 0xC0) == 0x80);
        EXPECT_EQ(mark.Columns, ExpandedTextLength(std::string_view(line).substr(0, mark.Byte), list.TabWidth()));

        const int columns = ExpandedTextLength(std::string_view(line).substr(0, byte), list.TabWidth());
        const TSrcEditStringList::TColumnMark byColumns = list.ColumnMarkAtColumns(index, columns);
        ASSERT_LE(byColumns.Columns, columns);
        EXPECT_LE(byte - byColumns.Byte, Near);
        EXPECT_EQ(byColumns.Columns,
                  ExpandedTextLength(std::string_view(line).substr(0, byColumns.Byte), list.TabWidth()));
    }
}

TEST(LineStoreColumnMarks, MarksStayTrueThroughEveryChange)
{
    const std::string longLine = MixedLine(100000);
    struct TCase {
        const char* Name;
        std::function<void(TSrcEditStringList&)> Change;
        int LongIndex; // where the long line is afterwards
    } const cases[] = {
        {"a wide character typed in the middle", [](auto& l) { l.InsertIntoLine(1, 50000, "\xE6\x97\xA5"); }, 1},
        {"a tab typed near the start", [](auto& l) { l.InsertIntoLine(1, 10, "\t"); }, 1},
        {"letters deleted in the middle", [](auto& l) { l.DeleteFromLine(1, 49999, 7); }, 1},
        {"letters typed at the end", [](auto& l) { l.InsertIntoLine(1, l.Get(1).size(), "xyz"); }, 1},
        {"the line put anew", [](auto& l) { l.Put(1, "\t" + l.Get(1)); }, 1},
        {"a line inserted before it", [](auto& l) { l.Insert(0, "new"); }, 2},
        {"the line before it deleted", [](auto& l) { l.Delete(0); }, 0},
        {"lines exchanged", [](auto& l) { l.Exchange(1, 2); }, 2},
        {"the tab width changed", [](auto& l) { l.SetTabWidth(3); }, 1},
        {"blank lines inserted before it", [](auto& l) { l.InsertBlankLines(0, 2); }, 3},
        {"the text set anew", [](auto& l) { l.SetText("short\n\t" + l.Get(1)); }, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSrcEditStringList list;
        list.SetTabWidth(TabWidth);
        list.SetText("short\n" + longLine + "\n\t" + longLine);
        // Marks over the whole of both long lines, the one asked about last kept.
        ExpectTrueMarks(list, 2);
        ExpectTrueMarks(list, 1);
        c.Change(list);
        ExpectTrueMarks(list, c.LongIndex);
        ExpectTrueMarks(list, c.LongIndex == 2 ? 1 : 2);
    }
}

TEST(LineStoreColumnMarks, ShortLinesAndPlacesOutsideTheListGiveTheLineStart)
{
    TSrcEditStringList list;
    list.SetText("short\t\xE6\x97\xA5 line");
    for (const int index : {-1, 0, 1}) {
        EXPECT_EQ(list.ColumnMarkAtByte(index, 9).Byte, 0u) << index;
        EXPECT_EQ(list.ColumnMarkAtColumns(index, 9).Columns, 0) << index;
    }
}

} // namespace
