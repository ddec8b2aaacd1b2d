// The editor's coordinates, caret clamping, selection in three modes, words and brackets.

#include "SrcEdit/view/EditorTestSupport.h"
#include "SrcEdit/highlighters/TestHighlighter.h"

#include <climits>

namespace {

using EditorCaret = EditorTest;

// The text mixes a tab, a three-byte two-column character and a two-byte one-column character;
// buffer columns count bytes, display columns count screen cells.
TEST_F(EditorCaret, BufferAndDisplayPositionsExpandTabsAndWideCharacters)
{
    Edit->SetTabWidth(4);
    SetText("\tabc\r\nx\xE4\xB8\xADy\r\n\xC3\xA4z");
    struct Case {
        TBufferCoord Buffer;
        TDisplayPoint Display;
    };
    // The four bytes "\tabc" end at display column 8, and past the end each position adds one
    // column, so position 10 is column 8 + 5 = 13.
    const std::vector<Case> toDisplay = {
        {{3, 1}, {6, 1}},   // after the tab (4 columns) and "a"
        {{1, 1}, {1, 1}},
        {{10, 1}, {13, 1}}, // beyond the end: one column per position
        {{5, 2}, {4, 2}},   // after x and the wide character (3 bytes, 2 columns)
        {{3, 3}, {2, 3}},   // after the two-byte a-umlaut
    };
    for (const Case& c : toDisplay) {
        SCOPED_TRACE(testing::Message() << c.Buffer);
        EXPECT_EQ(Edit->BufferToDisplayPoint(c.Buffer), c.Display);
    }
    // Entries keep the {Buffer, Display} order, so here the second pair is the input; display 7
    // maps to byte 8 because display column 5 and byte 6 both lie just after "y".
    const std::vector<Case> toBuffer = {
        {{1, 1}, {3, 1}},  // every column inside the tab maps to the tab
        {{2, 1}, {5, 1}},
        {{2, 2}, {2, 2}},
        {{5, 2}, {3, 2}},  // the second column of the wide character maps past it
        {{6, 2}, {5, 2}},  // just after "y"
        {{8, 2}, {7, 2}},  // virtual space
    };
    for (const Case& c : toBuffer) {
        SCOPED_TRACE(testing::Message() << c.Display);
        EXPECT_EQ(Edit->DisplayPointToBuffer(c.Display), c.Buffer);
    }
}

TEST_F(EditorCaret, MoveCaretClampsToTheLineOrToTheScrollWidth)
{
    SetText("first\r\n0123456789\r\nlast");
    struct Case {
        bool PastEol;
        TBufferCoord Wanted;
        TBufferCoord Got;
    };
    const std::vector<Case> cases = {
        {false, {50, 2}, {11, 2}}, {true, {50, 2}, {50, 2}}, {true, {5000, 2}, {1025, 2}},
        {false, {3, 0}, {1, 1}},   {true, {3, 0}, {3, 1}},   {false, {2, 99}, {2, 3}},
        {false, {-4, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Wanted << " past eol " << c.PastEol);
        // The option is switched for each case, since each result depends on it.
        if (c.PastEol)
            Options({eoScrollPastEol});
        else
            Options({}, {eoScrollPastEol});
        Edit->MoveCaret(c.Wanted);
        EXPECT_EQ(Caret(), c.Got);
    }
}

TEST_F(EditorCaret, TheCaretNeverStopsInsideAMultiByteCharacter)
{
    // In bytes "a" is 1, the two-byte character 2 to 3, the three-byte one 4 to 6 and "b" 7, so
    // Right steps to 2, 4 and 7, and a position inside a character falls back to its first byte.
    SetText("a\xC3\xA4\xE4\xB8\xAD" "b");
    Key(Qt::Key_Right);
    EXPECT_EQ(Caret(), MakeBufferCoord(2, 1));
    Key(Qt::Key_Right);
    EXPECT_EQ(Caret(), MakeBufferCoord(4, 1)); // over the two bytes of a-umlaut
    Key(Qt::Key_Right);
    EXPECT_EQ(Caret(), MakeBufferCoord(7, 1)); // over the three bytes of the wide character
    Key(Qt::Key_Left);
    EXPECT_EQ(Caret(), MakeBufferCoord(4, 1));
    Edit->MoveCaret(MakeBufferCoord(5, 1)); // inside the wide character
    EXPECT_EQ(Caret(), MakeBufferCoord(4, 1));
    Edit->SetSelectionEnd(MakeBufferCoord(3, 1));
    // The selection end is moved the same way: byte 3 becomes 2.
    EXPECT_EQ(Edit->BlockEnd(), MakeBufferCoord(2, 1));
}

TEST_F(EditorCaret, VerticalMovesKeepTheDisplayColumnAcrossTabs)
{
    Edit->SetTabWidth(4);
    SetText("abcdef\r\n\tx\r\nabcdef");
    GoTo(6, 1);
    Key(Qt::Key_Down);
    EXPECT_EQ(Caret(), MakeBufferCoord(3, 2)); // column 6 is after the tab and "x"
    Key(Qt::Key_Down);
    EXPECT_EQ(Caret(), MakeBufferCoord(6, 3));
}

TEST_F(EditorCaret, AColumnSelectionOfZeroWidthIsEmpty)
{
    // One ten-letter line followed by nine more line ends; start and end share column 5, so the
    // column block has no width and HasSelection is false although it spans eight lines.
    SetText("aaaaaaaaaa\r\n" + std::string(9, '\n'));
    Edit->SetSelectionMode(TSrcSelectionMode::smColumn);
    Edit->SetSelectionStart(MakeBufferCoord(5, 2));
    Edit->SetSelectionEnd(MakeBufferCoord(5, 9));
    EXPECT_FALSE(Edit->HasSelection());
    Edit->SetSelectionMode(TSrcSelectionMode::smNormal);
    Options({eoScrollPastEol});
    Edit->SetSelectionStart(MakeBufferCoord(1, 2));
    Edit->SetSelectionEnd(MakeBufferCoord(1, 9));
    EXPECT_TRUE(Edit->HasSelection());
}

TEST_F(EditorCaret, SelectedTextFollowsTheSelectionMode)
{
    SetText("one\r\ntwo\r\nthree\r\nfour");
    Edit->SetSelectionMode(TSrcSelectionMode::smLine);
    Edit->SetSelectionStart(MakeBufferCoord(2, 3));
    Edit->SetSelectionEnd(MakeBufferCoord(1, 4));
    EXPECT_EQ(Edit->GetSelectedText(), "three\r\nfour"); // the last line of the store: no CR LF after it
    Edit->SetSelectionStart(MakeBufferCoord(2, 2));
    Edit->SetSelectionEnd(MakeBufferCoord(1, 3));
    EXPECT_EQ(Edit->GetSelectedText(), "two\r\nthree\r\n");

    Edit->SetSelectionMode(TSrcSelectionMode::smNormal);
    Edit->SetSelectionStart(MakeBufferCoord(2, 1));
    Edit->SetSelectionEnd(MakeBufferCoord(3, 3));
    EXPECT_EQ(Edit->GetSelectedText(), "ne\r\ntwo\r\nth");
}

TEST_F(EditorCaret, ColumnSelectionPadsShortLinesUnlessTrimming)
{
    SetText("0123456789\r\nab\r\n0123456789");
    Edit->SetSelectionMode(TSrcSelectionMode::smColumn);
    // Columns 3 to 5 take "234" from the full lines; "ab" ends at column 2, so its part is three
    // padding spaces.
    Edit->SetSelectionStart(MakeBufferCoord(3, 1));
    Edit->SetSelectionEnd(MakeBufferCoord(6, 3));
    EXPECT_EQ(Edit->GetSelectedText(), "234\r\n   \r\n234");
    Options({eoTrimTrailingSpaces});
    // With eoTrimTrailingSpaces the padding is dropped, leaving that line empty.
    EXPECT_EQ(Edit->GetSelectedText(), "234\r\n\r\n234");
}

TEST_F(EditorCaret, ShiftMovesSelectInAllThreeModes)
{
    SetText("alpha\r\nbeta\r\ngamma");
    GoTo(2, 1);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Edit->GetSelectedText(), "lpha\r\nbe");

    GoTo(2, 1);
    Key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier); // ecLineSelect
    ASSERT_EQ(Edit->SelectionMode(), TSrcSelectionMode::smLine);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Edit->GetSelectedText(), "alpha\r\nbeta\r\n");

    GoTo(2, 1);
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier); // ecColumnSelect
    ASSERT_EQ(Edit->SelectionMode(), TSrcSelectionMode::smColumn);
    // Two Rights and two Downs bring the caret to (4, 3), so the block covers columns 2 and 3 of
    // three lines.
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Edit->GetSelectedText(), "lp\r\net\r\nam");
    EXPECT_EQ(Caret(), MakeBufferCoord(4, 3));
}

TEST_F(EditorCaret, TheFirstVisibleLineIsClampedToTheText)
{
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    // Dropping the last CR LF leaves exactly 100 lines.
    text.resize(text.size() - 2);
    SetText(text);
    const int visible = Edit->VisibleLineCount();
    ASSERT_GT(visible, 5);
    Edit->SetFirstVisibleLine(1000);
    EXPECT_EQ(Edit->FirstVisibleRow(), 100 - visible + 1);
    Options({eoScrollPastEof});
    Edit->SetFirstVisibleLine(1000);
    EXPECT_EQ(Edit->FirstVisibleRow(), 100);
    // A negative line is raised to 1.
    Edit->SetFirstVisibleLine(-5);
    EXPECT_EQ(Edit->FirstVisibleRow(), 1);
}

TEST_F(EditorCaret, MovingTheCaretScrollsItIntoView)
{
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += std::string(300, 'x') + "\r\n";
    SetText(text);
    Edit->MoveCaret(MakeBufferCoord(250, 150));
    EXPECT_TRUE(Edit->IsCaretVisible());
    EXPECT_GT(Edit->FirstVisibleRow(), 1);
    EXPECT_GT(Edit->FirstVisibleColumn(), 1);
    Edit->MoveCaret(MakeBufferCoord(1, 1));
    EXPECT_EQ(Edit->FirstVisibleRow(), 1);
    EXPECT_EQ(Edit->FirstVisibleColumn(), 1);
}

TEST_F(EditorCaret, AHiddenEditorScrollsTheCaretIntoViewWhenShown)
{
    TSrcEdit edit;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    edit.SetAllText(text);
    edit.SetCaretCoord(MakeBufferCoord(3, 250));
    EXPECT_EQ(edit.FirstVisibleColumn(), 1); // no scrolling by the size of a window not yet laid out
    edit.resize(500, 300);
    edit.show();
    // Lets the resize and show events run, after which the caret's line is in view while the
    // column stays at 1.
    QApplication::processEvents();
    EXPECT_TRUE(edit.IsCaretVisible());
    EXPECT_EQ(edit.FirstVisibleColumn(), 1);
    EXPECT_GT(edit.FirstVisibleRow(), 200);
}

TEST_F(EditorCaret, ClientPixelsMapToDisplayPoints)
{
    SetText("abc\r\ndef");
    const int cw = Edit->CharWidth();
    const int lh = Edit->LineHeight();
    // The test takes the text area to begin two pixels past the gutter.
    const int left = Edit->GutterWidth() + 2;
    // Display columns and rows are 1-based: column 3 starts two character widths in, row 2 one
    // line height down.
    EXPECT_EQ(Edit->DisplayPointToClient(MakeDisplayPoint(3, 2)), (TPoint{left + 2 * cw, lh}));
    // One pixel inside the cell still falls in it.
    EXPECT_EQ(Edit->ClientToDisplayPoint(left + 2 * cw + 1, lh + 1), MakeDisplayPoint(3, 2));
    // The nearest point rounds to the closer column border.
    EXPECT_EQ(Edit->ClientToNearestDisplayPoint(left + 2 * cw - cw / 3, 0), MakeDisplayPoint(3, 1));
    // A quarter width into column 1 stays at column 1, since its left border is nearer.
    EXPECT_EQ(Edit->ClientToNearestDisplayPoint(left + cw / 4, 0), MakeDisplayPoint(1, 1));
    // Placing the caret by pixels lands on the same cell and gives buffer (3, 2).
    Edit->PlaceCaretAtClient(left + 2 * cw, lh + 2);
    EXPECT_EQ(Caret(), MakeBufferCoord(3, 2));
}

TEST_F(EditorCaret, WordPositionsCrossLineEnds)
{
    SetText("foo bar\r\n  baz qux\r\nend");
    EXPECT_EQ(Edit->NextWordStartFrom(MakeBufferCoord(1, 1)), MakeBufferCoord(5, 1));
    EXPECT_EQ(Edit->NextWordStartFrom(MakeBufferCoord(7, 1)), MakeBufferCoord(3, 2)); // last character
    EXPECT_EQ(Edit->NextWordStartFrom(MakeBufferCoord(4, 3)), MakeBufferCoord(4, 3)); // last line stays
    EXPECT_EQ(Edit->PreviousWordStartFrom(MakeBufferCoord(1, 1)), MakeBufferCoord(1, 1));
    // From the start of a line the previous word start is the end of the line above, (8, 1), not
    // the start of "bar".
    EXPECT_EQ(Edit->PreviousWordStartFrom(MakeBufferCoord(1, 2)), MakeBufferCoord(8, 1));
    EXPECT_EQ(Edit->PreviousWordStartFrom(MakeBufferCoord(7, 2)), MakeBufferCoord(3, 2));
    EXPECT_EQ(Edit->PreviousWordStartFrom(MakeBufferCoord(3, 2)), MakeBufferCoord(8, 1)); // only blanks before
    EXPECT_EQ(Edit->WordBeginFrom(MakeBufferCoord(6, 1)), MakeBufferCoord(5, 1));
    // WordFinishFrom gives the position one past the last letter, 8 for "bar", and that position
    // itself belongs to no word.
    EXPECT_EQ(Edit->WordFinishFrom(MakeBufferCoord(6, 1)), MakeBufferCoord(8, 1));
    EXPECT_EQ(Edit->GetWordAtPos(MakeBufferCoord(6, 1)), "bar");
    EXPECT_EQ(Edit->GetWordAtPos(MakeBufferCoord(8, 1)), ""); // just after the last letter
    // Letters of other scripts belong to words.
    SetText("gr\xC3\xB6\xC3\x9F" "e x");
    // In bytes g is 1, r 2, the two two-byte letters 3 to 6 and e 7, so the word ends at the blank
    // at 8.
    EXPECT_EQ(Edit->WordFinishFrom(MakeBufferCoord(1, 1)), MakeBufferCoord(8, 1));
    EXPECT_EQ(Edit->GetWordAtPos(MakeBufferCoord(3, 1)), "gr\xC3\xB6\xC3\x9F" "e");
}

TEST_F(EditorCaret, WordCharactersAreTheHighlightersIdentifiersLessItsWordBreaks)
{
    struct Case {
        unsigned char c;
        bool word;
    };
    // Checks each listed byte against both sets, which must be complements for these bytes.
    const auto check = [&](const std::vector<Case>& cases) {
        TSrcCharSet word, nonWord;
        Edit->GetWordCharSets(word, nonWord);
        for (const Case& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.c));
            EXPECT_EQ(word.test(c.c), c.word);
            EXPECT_EQ(nonWord.test(c.c), !c.word);
        }
        // Character 0 is neither.
        EXPECT_FALSE(word.test(0));
        EXPECT_FALSE(nonWord.test(0));
    };
    // Without a highlighter ASCII letters, digits and '_' plus 192 and 255 are word characters,
    // while 215, 247, 128, punctuation and the blank are not.
    check({{'a', true}, {'Z', true}, {'0', true}, {'_', true}, {192, true}, {255, true}, {215, false}, {247, false},
           {128, false}, {'$', false}, {'.', false}, {'-', false}, {'}', false}, {' ', false}});
    TTestSyn highlighter;
    // The delimiters "_x" take '_' and 'x' out of the word set; 192 also leaves it once this
    // highlighter is set.
    highlighter.SetWordDelimiters(CharSetOf("_x"));
    Edit->SetHighlighter(&highlighter);
    check({{'a', true}, {'Z', true}, {'0', true}, {'_', false}, {'x', false}, {192, false}, {'.', false}});
    // Detached before the local highlighter is destroyed at the end of the test.
    Edit->SetHighlighter(nullptr);
}

TEST_F(EditorCaret, DoubleByteTextSplitsWhereItsCharacterClassChanges)
{
    // Curly quotes, ideographs then katakana, an em dash, an accented letter.
    const std::string line = "say \xE2\x80\x9Cquoted\xE2\x80\x9D \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
                             "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 a\xE2\x80\x94" "b caf\xC3\xA9";
    SetText(line);
    const auto at = [&](const std::string& piece) { return MakeBufferCoord(static_cast<int>(line.find(piece)) + 1, 1); };
    struct Case {
        std::string clicked, selected;
    };
    // Clicking inside the ASCII word between the quotes selects only that word; a quote is a word
    // of its own; clicking the middle of a three-character run of one class selects the run; "b"
    // after the dash stands alone; the accented letter stays with "caf".
    const std::vector<Case> cases = {
        {"uoted", "quoted"},
        {"\xE2\x80\x9C", "\xE2\x80\x9C"},
        {"\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"\xE3\x82\xB9", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
        {"b caf", "b"},
        {"af\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        Edit->SelectWordAt(at(c.clicked));
        EXPECT_EQ(Edit->GetSelectedText(), c.selected);
    }

    // Word moves stop at every double-byte character: the first one after the position, the
    // last one before it.
    EXPECT_EQ(Edit->NextWordStartFrom(at("ay")), at("\xE2\x80\x9C"));
    EXPECT_EQ(Edit->NextWordStartFrom(at("\xE2\x80\x9C")), at("quoted"));
    EXPECT_EQ(Edit->NextWordStartFrom(at("\xE6\x97\xA5")), at("\xE6\x9C\xAC"));
    // After "caf" there is no later word, so the next start is one past the last byte of the line.
    EXPECT_EQ(Edit->NextWordStartFrom(at("caf")), MakeBufferCoord(static_cast<int>(line.size()) + 1, 1));
    EXPECT_EQ(Edit->PreviousWordStartFrom(at("quoted")), at("\xE2\x80\x9C"));
    EXPECT_EQ(Edit->PreviousWordStartFrom(at("\xE3\x83\x86")), at("\xE8\xAA\x9E"));
    EXPECT_EQ(Edit->PreviousWordStartFrom(at(" a")), at("\xE3\x83\x88"));
    EXPECT_EQ(Edit->PreviousWordStartFrom(at("b caf")), at("\xE2\x80\x94"));
    EXPECT_EQ(Edit->PreviousWordStartFrom(MakeBufferCoord(static_cast<int>(line.size()) + 1, 1)), at("caf"));

    // A double-byte character starts the next line's first word.
    SetText("x\r\n  \xE6\x97\xA5 y");
    EXPECT_EQ(Edit->NextWordStartFrom(MakeBufferCoord(1, 1)), MakeBufferCoord(3, 2));
}

TEST_F(EditorCaret, BracketsInStringsAndCommentsDoNotMatch)
{
    TTestSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    // In bytes the '(' is 2, the quoted ')' 7, the ')' inside the comment 16 and the closing ')'
    // 20.
    SetText("f(a, \")\", b /* ) */)\r\nx");
    EXPECT_EQ(Edit->MatchingBracketAt(MakeBufferCoord(2, 1)), MakeBufferCoord(20, 1));
    EXPECT_EQ(Edit->MatchingBracketAt(MakeBufferCoord(20, 1)), MakeBufferCoord(2, 1));
    Edit->SetHighlighter(nullptr);
    // Without a highlighter the quoted ')' at 7 closes the bracket.
    EXPECT_EQ(Edit->MatchingBracketAt(MakeBufferCoord(2, 1)), MakeBufferCoord(7, 1));
    GoTo(3, 1);
    Edit->JumpToMatchingBracket();
    EXPECT_EQ(Caret(), MakeBufferCoord(3, 1)); // not a bracket: the caret stays
    SetText("{\r\n  [x]\r\n}");
    GoTo(1, 3);
    Key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier); // ecMatchBracket
    EXPECT_EQ(Caret(), MakeBufferCoord(1, 1));
}

namespace {

// Counts the lines it is asked to walk.
class TCountingSyn : public TTestSyn {
public:
    // Counts every StartLine call before passing it on, so a test can see how many line walks a
    // bracket match costs.
    void StartLine(std::string_view lineText, int lineNumber) override
    {
        ++Starts;
        TTestSyn::StartLine(lineText, lineNumber);
    }
    int Starts = 0;
};

} // namespace

TEST_F(EditorCaret, BracketMatchingWalksEachLineOnceHoweverManyBracketsItHolds)
{
    TCountingSyn highlighter;
    Edit->SetHighlighter(&highlighter);
    std::string quoted;
    for (int i = 0; i < 100; ++i)
        quoted += "\"((\" ";
    SetText("f(" + quoted + "\r\n/* )) */ " + quoted + "\r\n)");
    Edit->ScanRangesTo(2);
    // The count is reset after ScanRangesTo, so only the walks made by MatchingBracketAt are
    // counted; three lines lie between the brackets.
    highlighter.Starts = 0;
    EXPECT_EQ(Edit->MatchingBracketAt(MakeBufferCoord(2, 1)), MakeBufferCoord(1, 3));
    EXPECT_LE(highlighter.Starts, 3) << "a walk of the line for every bracket in it";
    highlighter.Starts = 0;
    EXPECT_EQ(Edit->MatchingBracketAt(MakeBufferCoord(1, 3)), MakeBufferCoord(2, 1));
    EXPECT_LE(highlighter.Starts, 3);
    Edit->SetHighlighter(nullptr);
}

TEST_F(EditorCaret, BracketsMatchAcrossTheWholeOfALongLine)
{
    // The filler alone is longer than HighlightedLineLimit, so brackets must be matched beyond
    // that limit.
    const std::string filler(HighlightedLineLimit + 5000, 'x');
    SetText("f(" + filler + "[a]" + filler + ")\r\n{" + filler + "\r\n}");
    const int close = static_cast<int>(2 * filler.size()) + 6;
    const int openSquare = static_cast<int>(filler.size()) + 3;
    for (const bool highlighted : {false, true}) {
        SCOPED_TRACE(highlighted);
        TTestSyn highlighter;
        Edit->SetHighlighter(highlighted ? &highlighter : nullptr);
        EXPECT_EQ(Edit->MatchingBracketAt(MakeBufferCoord(2, 1)), MakeBufferCoord(close, 1));
        EXPECT_EQ(Edit->MatchingBracketAt(MakeBufferCoord(close, 1)), MakeBufferCoord(2, 1));
        EXPECT_EQ(Edit->MatchingBracketAt(MakeBufferCoord(openSquare, 1)), MakeBufferCoord(openSquare + 2, 1));
        EXPECT_EQ(Edit->MatchingBracketAt(MakeBufferCoord(1, 3)), MakeBufferCoord(1, 2));
        Edit->SetHighlighter(nullptr);
    }
}

TEST_F(EditorCaret, WordWrapMapsRowsAndKeepsTheCaretOnWholeRows)
{
    // Wrapping is switched on before the text is set.
    Edit->SetWordWrap(true);
    const int width = Edit->CharsInWindow();
    ASSERT_GT(width, 10);
    SetText(std::string(static_cast<size_t>(width * 2 + 5), 'w') + "\r\nnext");
    EXPECT_EQ(Edit->DisplayRowCount(), 4);
    EXPECT_EQ(Edit->LineToRow(2), 4);
    EXPECT_EQ(Edit->RowToLine(3), 1);
    // Byte width + 3 lies on row 2, at column 3.
    EXPECT_EQ(Edit->BufferToDisplayPoint(MakeBufferCoord(width + 3, 1)), MakeDisplayPoint(3, 2));
    Key(Qt::Key_Down);
    EXPECT_EQ(Edit->CaretDisplayRow(), 2);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Caret(), MakeBufferCoord(1, 2));
    Edit->SetWordWrap(false);
    // With wrapping off each line is one row again.
    EXPECT_EQ(Edit->DisplayRowCount(), 2);
}

} // namespace
