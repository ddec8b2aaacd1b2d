// The editor's editing commands: typing, deleting, line breaks, tabs, indentation and case.

#include "SrcEdit/view/EditorTestSupport.h"

#include "Platform/core/Messages.h"
#include "Platform/files/Streams.h"

namespace {

using EditorEditing = EditorTest;

TEST_F(EditorEditing, TypedKeysInsertTextAndMoveTheCaret)
{
    // The fixture reports caret positions as 1-based character indexes: typing five letters into
    // an empty line leaves the caret at 6.
    SetText("");
    Type("hello");
    EXPECT_EQ(Text(), "hello");
    EXPECT_EQ(Caret(), MakeBufferCoord(6, 1));
    // Two steps left from 6 put the caret at 4, between "hel" and "lo", so "XY" lands there and
    // the caret ends at 6.
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    Type("XY");
    EXPECT_EQ(Text(), "helXYlo");
    Key(Qt::Key_Return);
    Type("z");
    EXPECT_EQ(Text(), "helXY\r\nzlo");
}

TEST_F(EditorEditing, ACharacterIsInsertedAsItsUtf8Bytes)
{
    SetText("ab");
    GoTo(2, 1);
    // WM_CHAR carries the character code in wParam; the editor stores it in the line as UTF-8.
    Edit->Perform(WM_CHAR, 0xE4, 0);   // a-umlaut
    Edit->Perform(WM_CHAR, 0x4E2D, 0); // a wide character
    EXPECT_EQ(Text(), "a\xC3\xA4\xE4\xB8\xAD" "b");
    // The caret index counts bytes: from 2, two bytes and then three bytes bring it to 7.
    EXPECT_EQ(Caret(), MakeBufferCoord(7, 1));
    // Backspace removes the whole three-byte character before the caret, not just its last byte.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(), "a\xC3\xA4" "b");
    // Left steps over both bytes of the two-byte character, so Delete then removes all of it.
    Key(Qt::Key_Left);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(), "ab");
}

TEST_F(EditorEditing, InputMethodTextIsInsertedOnceAndLaterKeysStillType)
{
    SetText("");
    const std::string committed = "\xE6\x97\xA5\xE6\x9C\xAC"; // two wide characters, 6 bytes
    // The message passes the address of the committed string as wParam, so the string must stay
    // alive until Perform returns; GCS_RESULTSTR marks it as finished text.
    Edit->Perform(WM_IME_COMPOSITION, reinterpret_cast<WPARAM>(&committed), GCS_RESULTSTR);
    EXPECT_EQ(Text(), committed);
    Type("abcdef");
    EXPECT_EQ(Text(), committed + "abcdef");
    // Undoing everything takes back both the input-method insert and the typed letters, leaving
    // the empty text.
    UndoAll();
    EXPECT_EQ(Text(), "");
}

TEST_F(EditorEditing, TabMovesTheFocusUnlessTheEditorWantsTabs)
{
    SetText("ab");
    GoTo(3, 1);
    // Without WantTabs the key is left to focus handling and the text is untouched.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), "ab");
    Edit->SetWantTabs(true);
    Key(Qt::Key_Tab);
    // With WantTabs the caret at 3 is padded with six blanks, up to column 9.
    EXPECT_EQ(Text(), "ab      ");
}

TEST_F(EditorEditing, KeysThatRunACommandTypeNothing)
{
    SetText("text");
    // Ctrl+A is bound to select-all, so it selects the text instead of inserting a letter.
    Key(Qt::Key_A, Qt::ControlModifier); // ecSelectAll
    EXPECT_EQ(Text(), "text");
    EXPECT_EQ(Edit->GetSelectedText(), "text");
    // Typed text replaces the whole selection.
    Type("x");
    EXPECT_EQ(Text(), "x");
}

TEST_F(EditorEditing, TypingBeyondTheLineEndFillsWithBlanks)
{
    SetText("ab");
    // Character 6 lies past the end of "ab", in virtual space.
    GoTo(6, 1);
    Type("x");
    // Three blanks fill characters 3 to 5 before the "x" at 6, and the caret moves to 7.
    EXPECT_EQ(Text(), "ab   x");
    EXPECT_EQ(Caret(), MakeBufferCoord(7, 1));
    // The padding and the letter make at least two undo items, the top one an insert, yet one
    // UndoLastChange takes back both.
    ASSERT_GE(Edit->UndoList().ItemCount(), 2);
    EXPECT_EQ(Edit->UndoList().PeekItem()->Reason, TSrcUndoReason::urInsert);
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "ab");

    SetText("ab");
    // Insert toggles into overwrite mode; padding past the line end works the same there.
    Key(Qt::Key_Insert); // overwrite mode
    ASSERT_FALSE(Edit->InsertMode());
    GoTo(6, 1);
    Type("x");
    EXPECT_EQ(Text(), "ab   x");
    EXPECT_EQ(Caret(), MakeBufferCoord(7, 1));
    GoTo(1, 1);
    // In overwrite mode "Q" replaces the "a" under the caret instead of pushing it right.
    Type("Q");
    EXPECT_EQ(Text(), "Qb   x");
}

TEST_F(EditorEditing, WithTrimmingATrailingBlankOnlyMovesTheCaret)
{
    // Options takes the options to switch on and, as its second argument, those to switch off.
    Options({eoTrimTrailingSpaces});
    SetText("abc");
    GoTo(4, 1);
    // With trimming, a blank typed at the line end is not stored; only the caret moves to 5.
    Type(" ");
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(Caret(), MakeBufferCoord(5, 1));
    // Typing "d" at 5 pads the gap, so the blank appears once text follows it.
    Type("d");
    EXPECT_EQ(Text(), "abc d");
}

TEST_F(EditorEditing, DeletingAtTheEdgesOfTheTextChangesAndRecordsNothing)
{
    SetText("one\r\ntwo");
    GoTo(1, 1);
    // Backspace at the start of the text and Delete at the end of the last line (character 4 of
    // "two") have nothing to remove.
    Key(Qt::Key_Backspace);
    GoTo(4, 2);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(), "one\r\ntwo");
    // No undo item is recorded for these no-op deletions.
    EXPECT_FALSE(Edit->UndoAvailable());
}

TEST_F(EditorEditing, BackspaceAndDeleteJoinLines)
{
    SetText("one\r\ntwo\r\nthree");
    GoTo(1, 2);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(), "onetwo\r\nthree");
    EXPECT_EQ(Caret(), MakeBufferCoord(4, 1));
    GoTo(7, 1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(), "onetwothree");
    GoTo(20, 1);
    // "onetwothree" has 11 characters, so the line end is at 12.
    Key(Qt::Key_Backspace); // in virtual space: the caret goes to the line end
    EXPECT_EQ(Caret(), MakeBufferCoord(12, 1));
}

TEST_F(EditorEditing, SmartBackspaceUnindentsToAnEarlierIndent)
{
    Options({eoAutoIndent, eoSmartTabDelete});
    SetText("a\r\n    b\r\n        c");
    GoTo(9, 3);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Line(3), "    c");
    EXPECT_EQ(Caret(), MakeBufferCoord(5, 3));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Line(3), "c");

    Options({}, {eoSmartTabDelete});
    Edit->SetTabWidth(4);
    SetText("      x");
    GoTo(7, 1);
    // Tab stops at width 4 fall on characters 1, 5, 9, so from 7 two blanks are removed.
    Key(Qt::Key_Backspace); // back to the previous tab stop (column 5)
    EXPECT_EQ(Line(1), "    x");
}

TEST_F(EditorEditing, LineBreaksIndentLikeTheLineAbove)
{
    SetText("    abcdef");
    GoTo(8, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), "    abc\r\n    def");
    EXPECT_EQ(Caret(), MakeBufferCoord(5, 2));

    Options({}, {eoTabsToSpaces});
    Edit->SetTabWidth(4);
    SetText("    abcdef");
    GoTo(8, 1);
    Key(Qt::Key_Return);
    // With tabs kept, the four-column indent is written as one tab, so the caret sits at character
    // 2.
    EXPECT_EQ(Text(), "    abc\r\n\tdef");
    EXPECT_EQ(Caret(), MakeBufferCoord(2, 2));
}

TEST_F(EditorEditing, TheIndentOfANewLineFollowsTabsToSpaces)
{
    struct Case {
        const char* What;
        bool TabsToSpaces;
        int Column;
        std::string Line2;
        TBufferCoord CaretAfter;
    };
    const std::vector<Case> cases = {
        {"at the end, tabs to spaces", true, 4, "    ", {5, 2}},
        {"at the end, tabs kept", false, 4, "\t", {2, 2}},
        {"in the middle, tabs to spaces", true, 3, "    b", {5, 2}},
        {"in the middle, tabs kept", false, 3, "\tb", {2, 2}},
    };
    Edit->SetTabWidth(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.TabsToSpaces)
            Options({eoAutoIndent, eoTabsToSpaces});
        else
            Options({eoAutoIndent}, {eoTabsToSpaces});
        SetText("\tab");
        // Column 4 is just past "ab", the line end; column 3 lies between "a" and "b".
        GoTo(c.Column, 1);
        Key(Qt::Key_Return);
        EXPECT_EQ(Line(2), c.Line2);
        EXPECT_EQ(Caret(), c.CaretAfter);
    }
}

// Each line keeps its own break; the break made by Return copies the break of the line split, and
// a split of the last line, which has none, gets CR LF.
TEST_F(EditorEditing, ANewLineTakesTheBreakOfTheLineItWasSplitFrom)
{
    // A file of mixed breaks: "a" CR, "bc" LF, "d" CR LF, "e".
    const std::string file = "a\rbc\nd\r\ne";
    struct Case {
        const char* What;
        TBufferCoord At;
        std::string Saved;
    };
    const std::vector<Case> cases = {
        {"at the end of the CR line", {2, 1}, "a\r\rbc\nd\r\ne"},
        {"in the middle of the LF line", {2, 2}, "a\rb\nc\nd\r\ne"},
        {"at the start of the CR LF line", {1, 3}, "a\rbc\n\r\nd\r\ne"},
        {"on the last line", {2, 4}, "a\rbc\nd\r\ne\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The mixed breaks are loaded from raw bytes so that each line's own break is kept.
        TMemoryStream bytes;
        bytes.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
        Edit->Lines().LoadFromStream(bytes);
        // Clearing the history leaves the line break as the only change for the undo below.
        Edit->ClearUndoHistory();
        GoTo(c.At.CharIndex, c.At.LineNumber);
        Key(Qt::Key_Return);
        // FileText writes each line with its own break, so the expected bytes show which break was
        // added.
        EXPECT_EQ(Edit->Lines().FileText(), c.Saved);
        Edit->UndoLastChange();
        // Undo must give back the exact original bytes, breaks included, and redo the changed
        // ones.
        EXPECT_EQ(Edit->Lines().FileText(), file);
        Edit->RedoLastChange();
        EXPECT_EQ(Edit->Lines().FileText(), c.Saved);
    }
}

TEST_F(EditorEditing, ALineBreakOnAnEmptyLinePutsTheCaretAtTheIndentWithoutBlanks)
{
    SetText("    x\r\n\r\n");
    GoTo(1, 2);
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), "    x\r\n\r\n");
    EXPECT_EQ(Caret(), MakeBufferCoord(5, 3));
    // Typing at the indent pads the line with the four blanks before "y".
    Type("y");
    EXPECT_EQ(Line(3), "    y");
}

TEST_F(EditorEditing, InsertLineLeavesTheCaret)
{
    SetText("abcd");
    GoTo(3, 1);
    // Ctrl+N is bound to ecInsertLine, which breaks the line after the caret instead of before it.
    Key(Qt::Key_N, Qt::ControlModifier); // ecInsertLine
    EXPECT_EQ(Text(), "ab\r\ncd");
    EXPECT_EQ(Caret(), MakeBufferCoord(3, 1));
}

TEST_F(EditorEditing, TabInsertsBlanksToTheNextStop)
{
    Edit->SetWantTabs(true);
    Edit->SetTabWidth(4);
    Options({eoTabsToSpaces}, {eoSmartTabs});
    SetText("ab");
    // From character 3 the next stop at width 4 is 5, so two blanks are inserted.
    GoTo(3, 1);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), "ab  ");
    EXPECT_EQ(Caret(), MakeBufferCoord(5, 1));

    Options({eoSmartTabs});
    SetText("if  (x)\r\nab");
    GoTo(3, 2);
    // The words of "if  (x)" start at 1 and 5; from 3 the next start above is 5, again two blanks.
    Key(Qt::Key_Tab); // to the start of the next word above: column 5
    EXPECT_EQ(Line(2), "ab  ");

    // Shift+Tab goes back to the start of the word above at or before the caret's column.
    SetText("    if (x)\r\n        y");
    // The words above start at 5 and 8; from 9 the nearest at or before the caret is 8.
    GoTo(9, 2);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Line(2), "       y");
    // One blank is removed, from eight to seven, and the caret lands on 8.
    EXPECT_EQ(Caret(), MakeBufferCoord(8, 2));
    Options({}, {eoSmartTabs});
    // Without smart tabs the previous stop at width 4 is 5, so three more blanks go.
    Key(Qt::Key_Backtab, Qt::ShiftModifier); // to the previous tab stop
    EXPECT_EQ(Line(2), "    y");
}

TEST_F(EditorEditing, BlockIndentLeavesALineSelectedOnlyAtItsStartAlone)
{
    Edit->SetTabWidth(2);
    SetText("l1\r\nl2\r\nl3\r\nl4\r\nl5");
    Select(MakeBufferCoord(3, 2), MakeBufferCoord(1, 5));
    Key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(), "l1\r\n  l2\r\n  l3\r\n  l4\r\nl5");
    // The block begin moves with its text, from 3 to 5.
    EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(5, 2));
    // Ctrl+Shift+U removes the same two blanks from the same lines.
    Key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(), "l1\r\nl2\r\nl3\r\nl4\r\nl5");
    // Undoing both block commands returns the starting text.
    UndoAll();
    EXPECT_EQ(Text(), "l1\r\nl2\r\nl3\r\nl4\r\nl5");
}

TEST_F(EditorEditing, TabIndentsASelectedBlockWithTabIndent)
{
    Edit->SetWantTabs(true);
    Edit->SetTabWidth(2);
    // With eoTabIndent, Tab on a selection indents its lines instead of replacing the selection.
    Options({eoTabIndent});
    SetText("a\r\nb\r\nc");
    Select(MakeBufferCoord(1, 1), MakeBufferCoord(2, 2));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), "  a\r\n  b\r\nc");
    // Shift+Tab unindents the same two lines.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Text(), "a\r\nb\r\nc");
}

TEST_F(EditorEditing, CaseCommandsConvertTheWordOrTheBlock)
{
    SetText("some words here");
    // ecUpperCase converts the word the caret touches; at 5 that is "some" before it, and the
    // caret stays put.
    GoTo(5, 1); // in the blank after "some"
    Command(ecUpperCase);
    EXPECT_EQ(Text(), "SOME words here");
    EXPECT_EQ(Caret(), MakeBufferCoord(5, 1));

    // Characters 6 to 11 select "words"; the caret ends at the block end, 11.
    Select(MakeBufferCoord(6, 1), MakeBufferCoord(11, 1));
    Command(ecUpperCaseBlock);
    EXPECT_EQ(Text(), "SOME WORDS here");
    EXPECT_EQ(Edit->GetSelectedText(), "WORDS");
    EXPECT_EQ(Caret(), MakeBufferCoord(11, 1));

    GoTo(12, 1);
    // With no selection, the block toggle changes the single character under the caret, "h" at 12,
    // and steps the caret to 13.
    Command(ecToggleCaseBlock);
    EXPECT_EQ(Text(), "SOME WORDS Here");
    EXPECT_EQ(Caret(), MakeBufferCoord(13, 1));

    GoTo(1, 1);
    // Title case at 1 turns "SOME" into "Some", and lower case then acts on that same word.
    Command(ecTitleCase);
    EXPECT_EQ(Text(), "Some WORDS Here");
    Command(ecLowerCase);
    EXPECT_EQ(Text(), "some WORDS Here");
}

TEST_F(EditorEditing, WordAndLineDeletions)
{
    SetText("alpha beta gamma\r\nnext");
    // Character 7 is the "b" of "beta".
    GoTo(7, 1);
    Key(Qt::Key_T, Qt::ControlModifier); // ecDeleteWord: the word and its blank
    EXPECT_EQ(Line(1), "alpha gamma");
    // After the word delete the caret is still at 7, before "gamma", so the previous word "alpha "
    // goes and the caret moves to 1.
    Key(Qt::Key_Backspace, Qt::ControlModifier); // ecDeleteLastWord
    EXPECT_EQ(Line(1), "gamma");
    EXPECT_EQ(Caret(), MakeBufferCoord(1, 1));
    GoTo(3, 1);
    // Ctrl+Shift+Y removes from the caret at 3 to the line end, keeping "ga".
    Key(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier); // ecDeleteEOL
    EXPECT_EQ(Line(1), "ga");
    Key(Qt::Key_Y, Qt::ControlModifier); // ecDeleteLine
    EXPECT_EQ(Text(), "next");
    // All four deletions undo back to the starting text.
    UndoAll();
    EXPECT_EQ(Text(), "alpha beta gamma\r\nnext");
}

TEST_F(EditorEditing, EveryEditingCommandDoesNothingWhenReadOnly)
{
    const std::string text = "  one two\r\nthree";
    SetText(text);
    Edit->SetReadOnly(true);
    // The list includes undo and redo, so no change is taken back either.
    const std::vector<TSrcEditorCommand> commands = {
        ecChar,        ecDeleteLastChar, ecDeleteChar,   ecDeleteWord,     ecDeleteLastWord, ecDeleteBOL,
        ecDeleteEOL,   ecDeleteLine,     ecClearAll,     ecLineBreak,      ecInsertLine,     ecTab,
        ecShiftTab,    ecBlockIndent,    ecBlockUnindent, ecUpperCase,     ecUpperCaseBlock, ecToggleCase,
        ecUndo,        ecRedo,
    };
    for (TSrcEditorCommand command : commands) {
        SCOPED_TRACE(EditorCommandToText(command));
        // The selection is set again on each pass, because a command may move the caret or drop
        // the selection.
        Select(MakeBufferCoord(3, 1), MakeBufferCoord(3, 2));
        // U'x' is the character for ecChar; other commands pass it unused.
        Command(command, U'x');
        const std::string ime = "ime";
        // An input-method string is refused as well as commands.
        Edit->Perform(WM_IME_COMPOSITION, reinterpret_cast<WPARAM>(&ime), GCS_RESULTSTR);
        EXPECT_EQ(Text(), text);
    }
    // No command recorded an undo item while read-only.
    EXPECT_FALSE(Edit->UndoAvailable());
    // The program itself may still replace text.
    Edit->SetSelectedText("X");
    EXPECT_NE(Text(), text);
}

TEST_F(EditorEditing, TypingReplacesTheSelectionInEachMode)
{
    SetText("abcd\r\nefgh\r\nijkl");
    Select(MakeBufferCoord(2, 1), MakeBufferCoord(3, 2));
    // The stream selection from (2,1) to (3,2) removes "bcd", the break and "ef", so "a" and "gh"
    // join around the "X".
    Type("X");
    EXPECT_EQ(Text(), "aXgh\r\nijkl");

    SetText("abcd\r\nefgh\r\nijkl");
    Edit->SetSelectionMode(TSrcSelectionMode::smColumn);
    Select(MakeBufferCoord(2, 1), MakeBufferCoord(4, 3));
    Type("X"); // the block goes; the character lands at the free end's line
    EXPECT_EQ(Text(), "ad\r\neh\r\niXl");

    SetText("abcd\r\nefgh\r\nijkl");
    Edit->SetSelectionMode(TSrcSelectionMode::smLine);
    Select(MakeBufferCoord(2, 1), MakeBufferCoord(2, 2));
    Type("X");
    EXPECT_EQ(Text(), "Xijkl");
}

} // namespace

// An input-method string at or past the line end pads the line up to the caret and leaves one
// blank after itself; undo gives back the line as it was.
TEST_F(EditorEditing, InputMethodTextPastTheLineEndIsFollowedByABlank)
{
    // Trimming is switched off so the blank after the committed text stays in the line.
    Options({}, {eoTrimTrailingSpaces});
    struct Case {
        int Column;
        const char* Line;
        TBufferCoord Caret;
    };
    const std::vector<Case> cases = {
        {3, "xyab ", {5, 1}},
        {5, "xy  ab ", {7, 1}},
        {2, "xaby", {4, 1}}, // inside the line: nothing is padded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column);
        SetText("xy");
        // Clearing the history makes UndoAll stop at the text set just above.
        Edit->ClearUndoHistory();
        GoTo(c.Column, 1);
        const std::string committed = "ab";
        Edit->Perform(WM_IME_COMPOSITION, reinterpret_cast<WPARAM>(&committed), GCS_RESULTSTR);
        EXPECT_EQ(Line(1), c.Line);
        EXPECT_EQ(Caret(), c.Caret);
        UndoAll();
        EXPECT_EQ(Text(), "xy");
        RedoAll();
        EXPECT_EQ(Line(1), c.Line);
    }
}

// With tabs to spaces, Tab counts characters, not display columns, to the next stop: after a tab
// and one letter (character 3, column 6) it inserts two blanks.
TEST_F(EditorEditing, TabToSpacesCountsCharactersToTheNextStop)
{
    Edit->SetWantTabs(true);
    Edit->SetTabWidth(4);
    Options({eoTabsToSpaces}, {eoSmartTabs, eoTrimTrailingSpaces});
    SetText("\tx");
    // GoTo takes a character index: 3 is right after the "x".
    GoTo(3, 1);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Line(1), "\tx  ");
    // The two blanks bring the caret from 3 to 5.
    EXPECT_EQ(Caret(), MakeBufferCoord(5, 1));
}
