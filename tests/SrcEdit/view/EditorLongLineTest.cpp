// Giant lines: the caret, the mouse and painting map far columns of a long line to the right
// characters, and a line longer than the highlighted length is highlighted in its head only and
// hands the state before it on to the next line.

#include "SrcEdit/view/EditorTestSupport.h"
#include "SrcEdit/highlighters/TestHighlighter.h"
#include "SrcEdit/text/MixedLine.h"

#include "Platform/graphics/Colors.h"
#include "Platform/text/TextChars.h"

#include <QImage>

#include <cctype>
#include <cstring>

namespace {

constexpr int TabWidth = 8;

// The display column of the character at `byte`, counted afresh for the pieces above.
int ColumnAt(std::string_view line, size_t byte)
{
    int column = 1;
    for (size_t i = 0; i < byte;) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\t') {
            column += TabWidth - (column - 1) % TabWidth;
            ++i;
        } else if (c >= 0xE0) {
            column += 2;
            i += 3;
        } else {
            column += 1;
            i += c >= 0xC0 ? 2 : 1;
        }
    }
    return column;
}

// The first byte at or after `from` that starts an ASCII letter.
size_t LetterAtOrAfter(std::string_view line, size_t from)
{
    while (from < line.size() && !std::isalpha(static_cast<unsigned char>(line[from])))
        ++from;
    return from;
}

class EditorLongLine : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Edit->SetTabWidth(TabWidth);
        Edit->SetColor(clWhite);
        TFont font;
        font.Assign(Edit->Font());
        font.SetColor(clBlack);
        Edit->SetFont(font);
        Edit->SetRightEdge(0);
        // why: scrolling past the line end would stop at MaxScrollWidth columns.
        Options({}, {eoScrollPastEol});
    }

    // Row 1 of the text area, right of the gutter's margin.
    QImage FirstRow()
    {
        const int left = Edit->GutterWidth() + 2;
        return Edit->viewport()->grab().toImage().copy(left, 0, Edit->viewport()->width() - left, Edit->LineHeight());
    }

    // Whether some pixel of row 1 of the text area is mostly blue (the test highlighter's numbers).
    bool BlueInFirstRow()
    {
        const QImage row = FirstRow();
        for (int y = 0; y < row.height(); ++y)
            for (int x = 0; x < row.width(); ++x) {
                const QColor c = row.pixelColor(x, y);
                if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                    return true;
            }
        return false;
    }
};

TEST_F(EditorLongLine, CaretColumnsAndCharactersMapBothWays)
{
    const std::string line = MixedLine(3 * HighlightedLineLimit);
    SetText(line);
    for (const size_t from : {size_t{0}, size_t{4090}, size_t{4100}, HighlightedLineLimit - 5, HighlightedLineLimit + 3,
                              line.size() / 2, line.size() - 12}) {
        const size_t byte = LetterAtOrAfter(line, from);
        const int index = static_cast<int>(byte) + 1;
        const int column = ColumnAt(line, byte);
        SCOPED_TRACE(testing::Message() << "byte " << byte);
        EXPECT_EQ(Edit->BufferToDisplayPoint(MakeBufferCoord(index, 1)).DisplayColumn, column);
        EXPECT_EQ(Edit->DisplayPointToBuffer(MakeDisplayPoint(column, 1)).CharIndex, index);
    }
    const int end = static_cast<int>(line.size()) + 1;
    EXPECT_EQ(Edit->BufferToDisplayPoint(MakeBufferCoord(end, 1)).DisplayColumn, ColumnAt(line, line.size()));
}

TEST_F(EditorLongLine, AColumnIsMeasuredAfreshOnceTheLineChanges)
{
    std::string line = "abcdefgh" + MixedLine(2 * HighlightedLineLimit);
    SetText(line);
    const size_t byte = LetterAtOrAfter(line, HighlightedLineLimit);
    const TBufferCoord p = MakeBufferCoord(static_cast<int>(byte) + 1, 1);
    ASSERT_EQ(Edit->BufferToDisplayPoint(p).DisplayColumn, ColumnAt(line, byte));
    // The same number of bytes, but a tab in front now takes eight columns instead of one.
    line[0] = '\t';
    Edit->Lines().Put(0, line);
    EXPECT_EQ(Edit->BufferToDisplayPoint(p).DisplayColumn, ColumnAt(line, byte));
}

TEST_F(EditorLongLine, AClickFarOutPlacesTheCaretOnTheCharacterUnderIt)
{
    const std::string line = MixedLine(3 * HighlightedLineLimit);
    SetText(line);
    for (const size_t from : {size_t{30}, HighlightedLineLimit + 100, line.size() - 200}) {
        const size_t byte = LetterAtOrAfter(line, from);
        const int column = ColumnAt(line, byte);
        Edit->SetFirstVisibleChar(column - 10);
        ASSERT_EQ(Edit->FirstVisibleColumn(), column - 10);
        Click(CellPoint(column, 1));
        EXPECT_EQ(Caret(), MakeBufferCoord(static_cast<int>(byte) + 1, 1)) << "byte " << byte;
    }
}

// A long line scrolled to a far column shows what a short line holding the same characters
// shows from its start.
TEST_F(EditorLongLine, AFarScrollPositionShowsTheTextThere)
{
    Options({eoShowSpecialChars});
    const std::string line = MixedLine(3 * HighlightedLineLimit);
    for (const size_t from : {size_t{40}, HighlightedLineLimit + 7, line.size() - 300}) {
        // A character that starts on a tab stop, so that tabs after it line up alike in both.
        size_t byte = from;
        while ((ColumnAt(line, byte) - 1) % TabWidth != 0 || line[byte] == '\t' ||
               TextChars::IsTrailByte(line, byte))
            ++byte;
        SCOPED_TRACE(testing::Message() << "byte " << byte);
        // The caret stands on line 2, out of the way.
        SetText(line.substr(byte, 400) + "\r\nz");
        GoTo(1, 2);
        const QImage expected = FirstRow();
        SetText(line + "\r\nz");
        GoTo(1, 2);
        Edit->SetFirstVisibleChar(ColumnAt(line, byte));
        ASSERT_EQ(Edit->FirstVisibleColumn(), ColumnAt(line, byte));
        EXPECT_EQ(FirstRow(), expected);
    }
}

TEST_F(EditorLongLine, TheHeadOfALongLineIsHighlightedAndItsTailDrawnPlain)
{
    TTestSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    std::string line;
    while (line.size() < 2 * HighlightedLineLimit)
        line += "12 ";
    SetText(line);
    EXPECT_TRUE(BlueInFirstRow());
    Edit->SetFirstVisibleChar(static_cast<int>(HighlightedLineLimit) + 600);
    const QImage tail = FirstRow();
    EXPECT_FALSE(BlueInFirstRow());
    bool ink = false;
    for (int x = 0; x < tail.width() && !ink; ++x)
        for (int y = 0; y < tail.height() && !ink; ++y)
            ink = tail.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(ink);
    Edit->SetHighlighter(nullptr);
}

// The range stored for each line; the test highlighter's states are 3 normal and 4 in a comment.
TEST_F(EditorLongLine, ALongLineHandsTheStateBeforeItOn)
{
    const std::string longPlain(HighlightedLineLimit + 1, 'x');
    struct TCase {
        const char* Name;
        std::vector<std::string> Lines;
        std::vector<std::intptr_t> Ranges;
    } const cases[] = {
        {"a comment opened on a short line runs on", {"a /* b", "c", "d */ e"}, {4, 4, 3}},
        {"a line at the limit is still scanned", {std::string(HighlightedLineLimit - 2, 'x') + "/*", "c"}, {4, 4}},
        {"a comment opened on a long line does not", {longPlain + "/* b", "c"}, {3, 3}},
        {"a comment closed on a long line stays open", {"/* a", longPlain + " */", "c"}, {4, 4, 4}},
    };
    TTestSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text;
        for (const std::string& l : c.Lines)
            text += l + "\r\n";
        text.resize(text.size() - 2);
        SetText(text);
        for (size_t i = 0; i < c.Ranges.size(); ++i)
            EXPECT_EQ(Edit->Lines().LineRange(static_cast<int>(i)), c.Ranges[i]) << "line " << i + 1;
    }
    Edit->SetHighlighter(nullptr);
}

// The first byte at or after `from` that holds `c`.
size_t ByteOf(std::string_view line, char c, size_t from)
{
    return line.find(c, from);
}

// Keys typed and deleted in the long middle line of three, with columns of that line measured far
// out before the edit: the text, the caret and its column, the far column, the events, the
// modified state, undo and redo all come out as for any line.
TEST_F(EditorLongLine, TypingAndDeletingInALongLineChangeOnlyWhatTheyTouch)
{
    const std::string line = "\t\xE6\x97\xA5" + MixedLine(3 * HighlightedLineLimit) + "end";
    const size_t middle = LetterAtOrAfter(line, line.size() / 2);
    const size_t wide = line.find("\xE6\x97\xA5", line.size() / 2);
    const size_t tab = ByteOf(line, '\t', line.size() / 2);
    // why: without it typing stops at MaxScrollWidth columns.
    Options({eoAutoSizeMaxScrollWidth});
    enum class TKey { Char, Backspace, Delete };
    struct TCase {
        const char* Name;
        size_t Caret;       // byte before which the caret stands
        size_t SelectBytes; // bytes selected from the caret on
        TKey Key;
        char32_t Char;
        size_t EditAt;          // where the line changes
        size_t Removed;         // bytes it loses there
        const char* Inserted;   // bytes it gains there
    } const cases[] = {
        {"a letter at the start", 0, 0, TKey::Char, U'x', 0, 0, "x"},
        {"a letter in the middle", middle, 0, TKey::Char, U'x', middle, 0, "x"},
        {"a letter at the end", line.size(), 0, TKey::Char, U'x', line.size(), 0, "x"},
        {"a wide character before a tab", tab, 0, TKey::Char, U'\u65E5', tab, 0, "\xE6\x97\xA5"},
        {"a letter after a wide character", wide + 3, 0, TKey::Char, U'x', wide + 3, 0, "x"},
        {"backspace at the end", line.size(), 0, TKey::Backspace, 0, line.size() - 1, 1, ""},
        {"backspace after a wide character", wide + 3, 0, TKey::Backspace, 0, wide, 3, ""},
        {"backspace after a tab", tab + 1, 0, TKey::Backspace, 0, tab, 1, ""},
        {"delete of the leading tab", 0, 0, TKey::Delete, 0, 0, 1, ""},
        {"delete of a wide character", wide, 0, TKey::Delete, 0, wide, 3, ""},
        {"delete of the last character", line.size() - 1, 0, TKey::Delete, 0, line.size() - 1, 1, ""},
        {"a selection replaced", middle, 10, TKey::Char, U'x', middle, 10, "x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetText("first\r\n" + line + "\r\nlast");
        Edit->SetContentModified(false);
        const std::string savedBefore = Edit->Lines().FileText();
        const TBufferCoord before = MakeBufferCoord(static_cast<int>(c.Caret) + 1, 2);
        if (c.SelectBytes > 0)
            Select(before, MakeBufferCoord(static_cast<int>(c.Caret + c.SelectBytes) + 1, 2));
        else
            GoTo(before.CharIndex, 2);
        // Far columns measured before the edit must not survive it.
        ASSERT_EQ(Edit->BufferToDisplayPoint(MakeBufferCoord(static_cast<int>(line.size()) + 1, 2)).DisplayColumn,
                  ColumnAt(line, line.size()));

        std::vector<std::string> events;
        TSrcEditStringList& lines = Edit->Lines();
        auto log = [&events](const char* what, int index, int count) {
            events.push_back(std::string(what) + " " + std::to_string(index) + "," + std::to_string(count));
        };
        const TStringListChangeEvent put = lines.OnLinesPut;
        const TStringListChangeEvent inserted = lines.OnLinesInserted;
        const TStringListChangeEvent deleted = lines.OnLinesDeleted;
        lines.OnLinesPut = [&](TObject* sender, int i, int n) { log("put", i, n); if (put) put(sender, i, n); };
        lines.OnLinesInserted = [&](TObject* sender, int i, int n) { log("inserted", i, n); if (inserted) inserted(sender, i, n); };
        lines.OnLinesDeleted = [&](TObject* sender, int i, int n) { log("deleted", i, n); if (deleted) deleted(sender, i, n); };
        int changes = 0;
        Edit->OnChange = [&](TObject*) { ++changes; };

        switch (c.Key) {
        case TKey::Char: Command(ecChar, c.Char); break;
        case TKey::Backspace: Command(ecDeleteLastChar); break;
        case TKey::Delete: Command(ecDeleteChar); break;
        }
        lines.OnLinesPut = put;
        lines.OnLinesInserted = inserted;
        lines.OnLinesDeleted = deleted;
        Edit->OnChange = nullptr;

        std::string expected = line;
        expected.replace(c.EditAt, c.Removed, c.Inserted);
        EXPECT_EQ(Line(1), "first");
        EXPECT_TRUE(Line(2) == expected) << "line 2 differs";
        EXPECT_EQ(Line(3), "last");
        const size_t caretByte = c.Key == TKey::Char ? c.EditAt + std::strlen(c.Inserted) : c.EditAt;
        const TBufferCoord after = MakeBufferCoord(static_cast<int>(caretByte) + 1, 2);
        EXPECT_EQ(Caret(), after);
        EXPECT_EQ(Edit->BufferToDisplayPoint(after).DisplayColumn, ColumnAt(expected, caretByte));
        EXPECT_EQ(Edit->BufferToDisplayPoint(MakeBufferCoord(static_cast<int>(expected.size()) + 1, 2)).DisplayColumn,
                  ColumnAt(expected, expected.size()));
        // A selection is taken out before the key goes in.
        EXPECT_EQ(events, std::vector<std::string>(c.SelectBytes > 0 ? 2 : 1, "put 1,1"));
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(Edit->ContentModified());

        Edit->UndoLastChange();
        EXPECT_EQ(Edit->Lines().FileText(), savedBefore);
        EXPECT_EQ(Caret(), c.SelectBytes > 0 ? MakeBufferCoord(static_cast<int>(c.Caret + c.SelectBytes) + 1, 2) : before);
        EXPECT_EQ(Edit->BufferToDisplayPoint(MakeBufferCoord(static_cast<int>(line.size()) + 1, 2)).DisplayColumn,
                  ColumnAt(line, line.size()));
        EXPECT_FALSE(Edit->ContentModified());
        EXPECT_FALSE(Edit->UndoAvailable());

        Edit->RedoLastChange();
        EXPECT_TRUE(Line(2) == expected) << "line 2 differs after redo";
        EXPECT_EQ(Caret(), after);
        EXPECT_TRUE(Edit->ContentModified());
    }
}

} // namespace
