// Undo and redo in the editor: every edit is undone back to the file's exact bytes and redone
// again, steps group as recorded, and the modified flag follows the saved state.

#include "SrcEdit/view/EditorTestSupport.h"

#include "SrcEdit/Source/view/SrcEditClipboardBlock.h"
#include "support/TempDir.h"

#include <QClipboard>
#include <QMimeData>
#include <functional>

namespace {

using EditorUndo = EditorTest;

// A file with LF breaks, tabs, a multi-byte line and no final break.
const std::string Original = "<?php\n"
                             "function f($a) {\n"
                             "\treturn $a + 1;\n"
                             "}\n"
                             "\n"
                             "// gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC\n"
                             "    indented line\n"
                             "short\n"
                             "a much longer line of text here\n"
                             "end";

// Runs a long script of mixed edits, then checks that undo gives back the file's bytes and that
// redo rebuilds the edited text.
TEST_F(EditorUndo, ScriptedEditsUndoToTheExactBytesOfTheFileAndRedoAgain)
{
    TempDir dir;
    const std::string file = dir.Write("sample.php", Original);
    Edit->SetWantTabs(true);
    Edit->Lines().LoadFromFile(file);
    // Marks the loaded text as the saved state, so undoing every step must clear the modified flag
    // again.
    Edit->SetContentModified(false);
    // Set after loading; it governs the width Tab and the virtual-space columns work with.
    Edit->SetTabWidth(4);

    // Typing, line breaks, deletions and moves in normal mode.
    GoTo(1, 2);
    Key(Qt::Key_End);
    Key(Qt::Key_Return);
    Type("$b = 2;");
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Down);
    Key(Qt::Key_End);
    Type(" // done");
    Key(Qt::Key_Left, Qt::ControlModifier);
    Key(Qt::Key_T, Qt::ControlModifier);
    // Tab, and typing beyond a line end in virtual space.
    GoTo(1, 9);
    Key(Qt::Key_Tab);
    GoTo(20, 10);
    Type("x");
    Key(Qt::Key_Return);
    // Overwrite mode across a multi-byte character.
    GoTo(6, 7);
    Key(Qt::Key_Insert);
    Type("AB");
    Key(Qt::Key_Insert);
    // A normal selection replaced, a line selection deleted, a column selection typed over.
    Select(MakeBufferCoord(3, 3), MakeBufferCoord(5, 4));
    Type("Z");
    Key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    Select(MakeBufferCoord(2, 5), MakeBufferCoord(1, 6));
    Key(Qt::Key_Delete);
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    Select(MakeBufferCoord(3, 8), MakeBufferCoord(9, 11));
    Key(Qt::Key_Delete);
    Type("Q");
    Key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // Block indent and unindent, case changes, word and line deletions.
    Select(MakeBufferCoord(1, 2), MakeBufferCoord(1, 5));
    Key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    GoTo(3, 1);
    Command(ecUpperCase);
    Key(Qt::Key_Y, Qt::ControlModifier);
    Key(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    Edit->SetSelectedText("inserted\r\ntwo lines");

    // Kept so that after redo the text can be compared with what the edits made.
    const std::string edited = Text();
    ASSERT_NE(edited, Original);
    EXPECT_TRUE(Edit->ContentModified());

    UndoAll();
    EXPECT_FALSE(Edit->ContentModified());
    // Compares saved bytes rather than Text(), which joins lines with CRLF; the file must come
    // back with its LF breaks and without a final break.
    Edit->Lines().SaveToFile(dir.File("undone.php"));
    EXPECT_EQ(dir.Read("undone.php"), Original);

    RedoAll();
    EXPECT_EQ(Text(), edited);
    EXPECT_TRUE(Edit->ContentModified());

    // A second full undo after redo shows that redo leaves the undo list able to reach the start
    // again.
    UndoAll();
    Edit->Lines().SaveToFile(dir.File("again.php"));
    EXPECT_EQ(dir.Read("again.php"), Original);
}

TEST_F(EditorUndo, TypedCharactersUndoAsOneStepWithGroupUndo)
{
    SetText("x");
    GoTo(2, 1);
    // With eoGroupUndo on by default, the three typed characters form one step.
    Type("abc");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "x");
    // The caret goes back to column 2 where typing began; after redo it stands at 5, that is 2
    // plus 3 characters.
    EXPECT_EQ(Caret(), MakeBufferCoord(2, 1));
    Edit->RedoLastChange();
    EXPECT_EQ(Text(), "xabc");
    EXPECT_EQ(Caret(), MakeBufferCoord(5, 1));

    // The second list turns options off, so eoGroupUndo is now off and each typed character is its
    // own step.
    Options({}, {eoGroupUndo});
    SetText("x");
    GoTo(2, 1);
    Type("abc");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "xab");
}

TEST_F(EditorUndo, ACaretMoveSplitsTypingIntoSteps)
{
    SetText("");
    Type("ab");
    // Left and then Right bring the caret back to the same place, but the move still ends the
    // first group.
    Key(Qt::Key_Left);
    Key(Qt::Key_Right);
    Type("cd");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "ab");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "");
}

TEST_F(EditorUndo, UndoingDeletionsRestoresTextAndCaret)
{
    SetText("hello world");
    // Column 6 is the blank between the words.
    GoTo(6, 1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(), "helloworld");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "hello world");
    EXPECT_EQ(Caret(), MakeBufferCoord(6, 1));
    EXPECT_FALSE(Edit->HasSelection());

    // The end column is not included, so columns 1 to 5 select "hello"; undo must select it again.
    Select(MakeBufferCoord(1, 1), MakeBufferCoord(6, 1));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(), " world");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "hello world");
    EXPECT_EQ(Edit->GetSelectedText(), "hello");
}

// Redone by its keys, a deletion leaves the caret where the keys that made it left it.
TEST_F(EditorUndo, RedoneDeletionsLeaveTheCaretWhereTheDeletionLeftIt)
{
    struct TCase {
        const char* Name;
        Qt::Key DeleteKey;
        std::string After;
        TBufferCoord Caret;
    };
    // Delete at column 6 takes the blank and leaves the caret there. Backspace takes the "o" at
    // column 5 and moves the caret to 5.
    const TCase cases[] = {
        {"Delete", Qt::Key_Delete, "helloworld", MakeBufferCoord(6, 1)},
        {"Backspace", Qt::Key_Backspace, "hell world", MakeBufferCoord(5, 1)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetText("hello world");
        GoTo(6, 1);
        Key(c.DeleteKey);
        // Undo and redo go through their keys here, not through UndoLastChange and RedoLastChange.
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(Text(), "hello world");
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Text(), c.After);
        EXPECT_EQ(Caret(), c.Caret);
        EXPECT_FALSE(Edit->HasSelection());
    }
}

TEST_F(EditorUndo, UndoingALineBreakJoinsTheLinesAndRestoresTheCaret)
{
    SetText("abcdef");
    // Column 4 lies between "abc" and "def".
    GoTo(4, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), "abc\r\ndef");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "abcdef");
    EXPECT_EQ(Caret(), MakeBufferCoord(4, 1));
}

TEST_F(EditorUndo, TheModifiedFlagFollowsTheSavedState)
{
    SetText("saved");
    Edit->SetContentModified(false);
    GoTo(6, 1);
    Type("!");
    EXPECT_TRUE(Edit->ContentModified());
    Edit->UndoLastChange();
    EXPECT_FALSE(Edit->ContentModified());
    Edit->RedoLastChange();
    EXPECT_TRUE(Edit->ContentModified());
    // Moves the saved point to the state after the redo. Undoing "?" returns to it, so the flag is
    // off; undoing "!" goes past it, so the flag is on again.
    Edit->SetContentModified(false); // saved here
    Type("?");
    Edit->UndoLastChange();
    EXPECT_FALSE(Edit->ContentModified());
    Edit->UndoLastChange();
    EXPECT_TRUE(Edit->ContentModified());
}

TEST_F(EditorUndo, ANewChangeAfterUndoEmptiesTheRedoList)
{
    SetText("");
    Type("ab");
    Edit->UndoLastChange();
    ASSERT_TRUE(Edit->RedoAvailable());
    // A group break alone is not a change and keeps the redo list.
    Edit->UndoList().AddGroupBreak();
    EXPECT_TRUE(Edit->RedoAvailable()); // a group break alone keeps it
    Type("c");
    EXPECT_FALSE(Edit->RedoAvailable());
}

TEST_F(EditorUndo, OnChangeFiresOnceForAnUndoBlock)
{
    SetText("");
    int changes = 0;
    Edit->OnChange = [&](TObject*) { ++changes; };
    // Inside the undo block, OnChange waits until EndUndoBlock and then fires once; one
    // UndoLastChange takes back all three insertions.
    Edit->BeginUndoBlock();
    Edit->SetSelectedText("a");
    Edit->SetSelectedText("b");
    Edit->SetSelectedText("c");
    EXPECT_EQ(changes, 0);
    Edit->EndUndoBlock();
    EXPECT_EQ(changes, 1);
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "");
}

TEST_F(EditorUndo, UndoAndRedoDoNothingWhenReadOnly)
{
    SetText("");
    Type("a");
    // Read-only hides the undo step that exists and makes UndoLastChange leave the text as it is.
    Edit->SetReadOnly(true);
    EXPECT_FALSE(Edit->UndoAvailable());
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), "a");
}

// ---- faults mended: each undo or redo gives back exactly the text it should

struct ExactCase {
    // Name feeds SCOPED_TRACE, Text is the starting text, and Edit runs the case's edits on the
    // fixture.
    const char* Name;
    std::string Text;
    std::function<void(EditorTest&)> Edit;
};

class EditorUndoExact : public EditorTest {
protected:
    // Runs one case, then undoes it all, redoes it all and undoes it all again. The text must
    // match at each turn, and both full undos and the redo must take the same number of steps.
    // Options and selection mode are put back afterwards, so the next case in the same test starts
    // as this one did.
    void Check(const ExactCase& c)
    {
        SCOPED_TRACE(c.Name);
        // Saved before the case runs, because cases change options through Options and the edit is
        // reused for the next case.
        const TSrcEditorOptions options = Edit->Options();
        // Emptied so the step counts hold only this case's steps.
        Edit->UndoList().Clear();
        Edit->RedoList().Clear();
        SetText(c.Text);
        c.Edit(*this);
        const std::string edited = Text();
        const int undoSteps = StepsToUndoAll();
        EXPECT_EQ(Text(), c.Text);
        // Every redo step is undone again by one undo step, as the edit was.
        EXPECT_EQ(StepsToRedoAll(), undoSteps);
        EXPECT_EQ(Text(), edited);
        EXPECT_EQ(StepsToUndoAll(), undoSteps);
        EXPECT_EQ(Text(), c.Text);
        Edit->SetOptions(options);
        Edit->SetSelectionMode(TSrcSelectionMode::smNormal);
    }

    int StepsToUndoAll()
    {
        int steps = 0;
        // The 10000 cap ends the loop even if UndoAvailable never turns false.
        for (; steps < 10000 && Edit->UndoAvailable(); ++steps)
            Edit->UndoLastChange();
        return steps;
    }
    int StepsToRedoAll()
    {
        int steps = 0;
        for (; steps < 10000 && Edit->RedoAvailable(); ++steps)
            Edit->RedoLastChange();
        return steps;
    }

public:
    // Puts `text` on the clipboard as the editor's own block of `mode`.
    static void ClipBlock(TSrcSelectionMode mode, const std::string& text)
    {
        // Filled in the editor's own format with the mode, so a paste treats the text as a stream,
        // line or column block.
        auto data = std::make_unique<QMimeData>();
        SrcEditFillMimeData(*data, mode, text);
        // QClipboard::setMimeData takes ownership, so the unique_ptr gives up the object.
        QGuiApplication::clipboard()->setMimeData(data.release());
    }
};

TEST_F(EditorUndoExact, EditsInVirtualSpaceAndInEveryModeUndoExactly)
{
    // With WantTabs on, Tab is typed into the text instead of moving focus.
    Edit->SetWantTabs(true);
    const std::vector<ExactCase> cases = {
        {"overwrite typing is redone as an overwrite", "abcdef",
         [](EditorTest& t) {
             // Insert switches to overwrite mode, and the second press switches back, because
             // Check does not reset that mode.
             t.Key(Qt::Key_Insert);
             t.GoTo(2, 1);
             t.Type("XY");
             t.Key(Qt::Key_Insert);
         }},
        {"overwrite typing beyond the end of a line", "ab",
         [](EditorTest& t) {
             t.Key(Qt::Key_Insert);
             // "ab" ends at column 3, so column 5 lies two columns into virtual space.
             t.GoTo(5, 1);
             t.Type("x");
             t.Key(Qt::Key_Insert);
         }},
        {"overwriting a multi-byte character", "a\xC3\xA4z",
         [](EditorTest& t) {
             t.Key(Qt::Key_Insert);
             t.GoTo(2, 1);
             t.Type("b");
             t.Key(Qt::Key_Insert);
         }},
        {"a line break beyond the end of a line", "abc\r\ndef",
         [](EditorTest& t) {
             t.GoTo(10, 1);
             t.Key(Qt::Key_Return);
         }},
        {"a character typed over a line selection", "one\r\ntwo\r\nthree",
         [](EditorTest& t) {
             t.Edit->SetSelectionMode(TSrcSelectionMode::smLine);
             t.Select(MakeBufferCoord(1, 1), MakeBufferCoord(1, 2));
             t.Type("X");
             t.Edit->SetSelectionMode(TSrcSelectionMode::smNormal);
         }},
        {"a column selection over short lines deleted", "0123456789\r\nab\r\n0123",
         [](EditorTest& t) {
             t.Edit->SetSelectionMode(TSrcSelectionMode::smColumn);
             t.Select(MakeBufferCoord(2, 1), MakeBufferCoord(6, 3));
             t.Key(Qt::Key_Delete);
             t.Edit->SetSelectionMode(TSrcSelectionMode::smNormal);
         }},
        {"a tab typed beyond the end of a line", "ab",
         [](EditorTest& t) {
             t.GoTo(7, 1);
             t.Key(Qt::Key_Tab);
         }},
        {"Delete in virtual space joins the next line", "ab\r\ncd",
         [](EditorTest& t) {
             t.GoTo(6, 1);
             t.Key(Qt::Key_Delete);
         }},
        {"a word deleted from virtual space", "ab\r\ncd ef",
         [](EditorTest& t) {
             t.GoTo(6, 1);
             t.Key(Qt::Key_T, Qt::ControlModifier);
         }},
        {"input-method text beyond the end of a line", "ab",
         [](EditorTest& t) {
             t.GoTo(5, 1);
             const std::string ime = "\xE6\x97\xA5";
             // The address of the string goes in WPARAM, with GCS_RESULTSTR marking it as finished
             // input-method text; the string lives until Perform returns.
             t.Edit->Perform(WM_IME_COMPOSITION, reinterpret_cast<WPARAM>(&ime), GCS_RESULTSTR);
         }},
        {"a column block indented and unindented", "abc\r\nd\r\nefgh",
         [](EditorTest& t) {
             t.Edit->SetSelectionMode(TSrcSelectionMode::smColumn);
             // The short middle line "d" ends inside the column, so the block edges differ from
             // line to line.
             t.Select(MakeBufferCoord(2, 1), MakeBufferCoord(3, 3));
             t.Command(ecBlockIndent);
             t.Command(ecBlockUnindent);
             t.Edit->SetSelectionMode(TSrcSelectionMode::smNormal);
         }},
    };
    for (const ExactCase& c : cases)
        Check(c);
}

TEST_F(EditorUndoExact, LineBreaksRedoAsTheyWereMade)
{
    Edit->SetWantTabs(true);
    const std::vector<ExactCase> cases = {
        // Redone as Enter, the inserted line got the indentation of the line above.
        {"a line inserted after the end of an indented line", "  ab\r\ncd",
         [](EditorTest& t) {
             // Column 5 is the end of "  ab".
             t.GoTo(5, 1);
             t.Command(ecInsertLine);
         }},
        {"a line inserted after a tab-indented line", "x\r\n\tgamma\r\ny",
         [](EditorTest& t) {
             // Column 7 is the end of the tab-indented line: the tab is column 1 and "gamma" takes
             // 2 to 6.
             t.GoTo(7, 2);
             t.Command(ecInsertLine);
             t.Command(ecInsertLine);
         }},
        {"Enter at the end of an indented line", "  ab\r\ncd",
         [](EditorTest& t) {
             t.GoTo(5, 1);
             t.Key(Qt::Key_Return);
         }},
        // Trimming took the tab before the caret; undo padded the line with a blank instead.
        {"Enter after a tab with trailing-space trimming", "\tgamma",
         [](EditorTest& t) {
             t.Options({eoTrimTrailingSpaces}, {eoAutoIndent});
             t.GoTo(2, 1);
             t.Key(Qt::Key_Return);
         }},
    };
    for (const ExactCase& c : cases)
        Check(c);
}

// A line break redone runs as the command again; the undo block it opens belongs to the redo
// step, or one Ctrl+Z after a redo takes back only part of that step.
TEST_F(EditorUndoExact, RedoneStepsWithLineBreaksUndoInOneStep)
{
    const std::vector<ExactCase> cases = {
        {"Enter over a selection", "abc def\r\nx",
         [](EditorTest& t) {
             // Enter replaces "bc", columns 2 and 3, with a line break.
             t.Select(MakeBufferCoord(2, 1), MakeBufferCoord(4, 1));
             t.Key(Qt::Key_Return);
         }},
        {"a column block pasted past the last line", "ab",
         [](EditorTest& t) {
             // The three-line column block is pasted into a one-line text, so lines below the last
             // must be added.
             ClipBlock(TSrcSelectionMode::smColumn, "x\r\ny\r\nz");
             t.GoTo(2, 1);
             t.Command(ecPaste);
         }},
        {"a column block pasted over a column selection at the end", "xyzw\r\na\xC3\xA9" "bc",
         [](EditorTest& t) {
             ClipBlock(TSrcSelectionMode::smColumn, "12\r\n34");
             t.Edit->SetSelectionMode(TSrcSelectionMode::smColumn);
             t.Select(MakeBufferCoord(3, 1), MakeBufferCoord(5, 2));
             t.Command(ecPaste);
         }},
        {"typing, Enter and typing without grouping", "ab",
         [](EditorTest& t) {
             t.Options({}, {eoGroupUndo});
             // Group undo is off, but the explicit undo block still joins typing, Enter and
             // typing; Check then demands that redo takes as many steps as undo.
             t.Edit->BeginUndoBlock();
             t.GoTo(2, 1);
             t.Type("x");
             t.Key(Qt::Key_Return);
             t.Type("y");
             t.Edit->EndUndoBlock();
         }},
    };
    for (const ExactCase& c : cases)
        Check(c);
}

TEST_F(EditorUndoExact, WhatTrimmingTakesComesBackExactly)
{
    Edit->SetWantTabs(true);
    const std::vector<ExactCase> cases = {
        // The blanks filled in up to the caret were tabs; undo trimmed them before taking the
        // fill back, and redo filled plain blanks.
        {"a character typed far beyond the end of an emptied line", "  alpha beta\r\nx",
         [](EditorTest& t) {
             // Trimming on, tabs-to-spaces and auto-indent off; the caret then goes beyond the end
             // of the line.
             t.Options({eoTrimTrailingSpaces}, {eoTabsToSpaces, eoAutoIndent});
             t.Command(ecDeleteEOL);
             t.GoTo(13, 1);
             t.Type("b");
         }},
        {"the rest of a line deleted after a tab", "\tgamma(delta)",
         [](EditorTest& t) {
             // Deleting to the end right after the tab leaves only the tab, which is then a
             // trailing blank.
             t.Options({eoTrimTrailingSpaces});
             t.GoTo(2, 1);
             t.Command(ecDeleteEOL);
         }},
        {"Backspace before the end, after a tab", "ab\tc",
         [](EditorTest& t) {
             t.Options({eoTrimTrailingSpaces});
             t.GoTo(5, 1);
             t.Key(Qt::Key_Backspace);
         }},
        {"Delete of the last character after a tab", "ab\tc",
         [](EditorTest& t) {
             t.Options({eoTrimTrailingSpaces});
             t.GoTo(4, 1);
             t.Key(Qt::Key_Delete);
         }},
        {"a selection after a tab deleted", "ab\tcd\r\nx",
         [](EditorTest& t) {
             t.Options({eoTrimTrailingSpaces});
             t.Select(MakeBufferCoord(4, 1), MakeBufferCoord(6, 1));
             t.Key(Qt::Key_Delete);
         }},
        {"a line break pasted after a blank", "eps \xC3\xA9t\xC3\xA9",
         [](EditorTest& t) {
             t.Options({eoTrimTrailingSpaces});
             ClipBlock(TSrcSelectionMode::smNormal, "\r\n");
             t.GoTo(5, 1);
             t.Command(ecPaste);
         }},
        {"Delete in virtual space before an empty line", "\r\n\r\nab",
         [](EditorTest& t) {
             t.Options({eoTrimTrailingSpaces});
             // Column 6 of the empty first line is virtual space; Delete joins the empty second
             // line to it.
             t.GoTo(6, 1);
             t.Key(Qt::Key_Delete);
         }},
        {"a word deleted in virtual space before an empty line", "a\r\n\r\nb",
         [](EditorTest& t) {
             t.Options({eoTrimTrailingSpaces});
             t.GoTo(5, 1);
             t.Command(ecDeleteWord);
         }},
        // Trimming took the blank line with the inserted tab; undo could not give the blanks back.
        {"a blank line indented by a tab", "a\r\n    \r\nb",
         [](EditorTest& t) {
             t.Options({eoTrimTrailingSpaces}, {eoTabsToSpaces});
             // The selection runs backward inside the blank line, and tabs-to-spaces is off, so
             // the indent adds a tab.
             t.Select(MakeBufferCoord(5, 2), MakeBufferCoord(4, 2));
             t.Command(ecBlockIndent);
         }},
        {"a column selection after a tab changed to upper case", "\tgamma",
         [](EditorTest& t) {
             t.Options({eoTrimTrailingSpaces});
             t.Edit->SetSelectionMode(TSrcSelectionMode::smColumn);
             // Columns 2 to 6 cover the letters after the tab.
             t.Select(MakeBufferCoord(2, 1), MakeBufferCoord(7, 1));
             t.Command(ecUpperCaseBlock);
         }},
    };
    for (const ExactCase& c : cases)
        Check(c);
}

// Trimming the edited line took the blanks at its end although the edit was elsewhere on the
// line; undo gave the line back without them.
TEST_F(EditorUndoExact, BlanksTrimmedFromTheEndOfALineEditedElsewhereComeBack)
{
    Edit->SetWantTabs(true);
    const std::string line = "ab  cd  \r\nx";
    auto trim = [](EditorTest& t) { t.Options({eoTrimTrailingSpaces}, {eoScrollPastEol}); };
    const std::vector<ExactCase> cases = {
        {"a character typed in the middle", line, [&](EditorTest& t) { trim(t); t.GoTo(3, 1); t.Type("x"); }},
        {"a character typed right before the blanks", line,
         [&](EditorTest& t) { trim(t); t.GoTo(7, 1); t.Type("x"); }},
        {"a character typed over in overwrite mode", line,
         [&](EditorTest& t) {
             trim(t);
             t.GoTo(2, 1);
             t.Key(Qt::Key_Insert);
             t.Type("x");
             t.Key(Qt::Key_Insert);
         }},
        {"Backspace in the middle", line, [&](EditorTest& t) { trim(t); t.GoTo(4, 1); t.Key(Qt::Key_Backspace); }},
        {"Delete in the middle", line, [&](EditorTest& t) { trim(t); t.GoTo(3, 1); t.Key(Qt::Key_Delete); }},
        {"a stream pasted in the middle", line,
         [&](EditorTest& t) {
             trim(t);
             ClipBlock(TSrcSelectionMode::smNormal, "xy");
             t.GoTo(3, 1);
             t.Command(ecPaste);
         }},
        {"two lines pasted in the middle", line,
         [&](EditorTest& t) {
             trim(t);
             ClipBlock(TSrcSelectionMode::smNormal, "x\r\ny");
             t.GoTo(3, 1);
             t.Command(ecPaste);
         }},
        {"a column block pasted in the middle", line,
         [&](EditorTest& t) {
             trim(t);
             ClipBlock(TSrcSelectionMode::smColumn, "x");
             t.GoTo(3, 1);
             t.Command(ecPaste);
         }},
        {"input-method text in the middle", line,
         [&](EditorTest& t) {
             trim(t);
             t.GoTo(3, 1);
             const std::string ime = "x\xC3\xA9y";
             t.Edit->Perform(WM_IME_COMPOSITION, reinterpret_cast<WPARAM>(&ime), GCS_RESULTSTR);
         }},
        {"a selection in the middle typed over", line,
         [&](EditorTest& t) {
             trim(t);
             t.Select(MakeBufferCoord(3, 1), MakeBufferCoord(5, 1));
             t.Type("Z");
         }},
        {"a selection in the middle deleted, past the line end allowed", line,
         [&](EditorTest& t) {
             // Unlike the other cases, this one leaves scrolling past the end of line on.
             t.Options({eoTrimTrailingSpaces, eoScrollPastEol});
             t.Select(MakeBufferCoord(2, 1), MakeBufferCoord(4, 1));
             t.Key(Qt::Key_Delete);
         }},
        {"Tab in the middle", line,
         [&](EditorTest& t) {
             // Tabs-to-spaces, smart tabs and scrolling past the end of line are turned off, so
             // ecTab puts a tab in.
             t.Options({eoTrimTrailingSpaces}, {eoTabsToSpaces, eoSmartTabs, eoScrollPastEol});
             t.GoTo(3, 1);
             t.Command(ecTab);
         }},
        {"the next word deleted", line, [&](EditorTest& t) { trim(t); t.GoTo(1, 1); t.Command(ecDeleteWord); }},
        {"the previous word deleted", line,
         [&](EditorTest& t) { trim(t); t.GoTo(5, 1); t.Command(ecDeleteLastWord); }},
        {"a word changed to upper case", line, [&](EditorTest& t) { trim(t); t.GoTo(1, 1); t.Command(ecUpperCase); }},
        {"the line indented as a block", line,
         [&](EditorTest& t) {
             trim(t);
             t.Select(MakeBufferCoord(1, 1), MakeBufferCoord(3, 1));
             t.Command(ecBlockIndent);
         }},
        {"Backspace joining the line to the one above", "x\r\nab  cd\t ",
         [&](EditorTest& t) { trim(t); t.GoTo(1, 2); t.Key(Qt::Key_Backspace); }},
        {"Delete joining the line below", "ab\r\ncd \t",
         [&](EditorTest& t) { trim(t); t.GoTo(3, 1); t.Key(Qt::Key_Delete); }},
        {"a line break in the middle", line, [&](EditorTest& t) { trim(t); t.GoTo(3, 1); t.Key(Qt::Key_Return); }},
    };
    for (const ExactCase& c : cases)
        Check(c);
}

// The blanks trimming takes apart from an edit are recorded on their own; they must still go
// with the edit in one step, and undo must leave the caret where the edit was, not at the line end.
TEST_F(EditorUndo, BlanksTrimmedApartFromAnEditComeBackInTheEditsStep)
{
    struct Case {
        const char* Name;
        TBufferCoord At;
        std::function<void(EditorTest&)> Edit;
        TBufferCoord CaretAfterUndo;
    };
    const std::vector<Case> cases = {
        {"typing", MakeBufferCoord(3, 1), [](EditorTest& t) { t.Type("xy"); }, MakeBufferCoord(3, 1)},
        {"Backspace", MakeBufferCoord(4, 1), [](EditorTest& t) { t.Key(Qt::Key_Backspace); }, MakeBufferCoord(4, 1)},
        {"Delete", MakeBufferCoord(3, 1), [](EditorTest& t) { t.Key(Qt::Key_Delete); }, MakeBufferCoord(3, 1)},
        {"the previous word deleted", MakeBufferCoord(5, 1), [](EditorTest& t) { t.Command(ecDeleteLastWord); },
         MakeBufferCoord(5, 1)},
    };
    // Set once for every case, since the edit carries over from one loop pass to the next.
    Options({eoTrimTrailingSpaces, eoGroupUndo}, {eoScrollPastEol});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetText("ab  cd  \r\nx");
        // With the history empty, the single undo must restore the edit and the trimmed blanks
        // together; UndoAvailable then being false shows they shared one step.
        Edit->ClearUndoHistory();
        GoTo(c.At.CharIndex, c.At.LineNumber);
        c.Edit(*this);
        Edit->UndoLastChange();
        EXPECT_EQ(Text(), "ab  cd  \r\nx");
        EXPECT_EQ(Caret(), c.CaretAfterUndo);
        EXPECT_FALSE(Edit->UndoAvailable());
    }
}

TEST_F(EditorUndoExact, PastesAndInputOverSelectionsOfEveryModeUndoExactly)
{
    const std::vector<ExactCase> cases = {
        // Recorded in line mode, the pasted column piece took its whole line with it on undo.
        {"a column block pasted in line-selection mode", "alpha\r\nbeta",
         [](EditorTest& t) {
             ClipBlock(TSrcSelectionMode::smColumn, " ");
             t.Edit->SetSelectionMode(TSrcSelectionMode::smLine);
             // There is no selection, so the column block goes in at the caret while the selection
             // mode is line.
             t.Command(ecPaste);
         }},
        // The blanks up to the caret were not recorded and stayed behind on undo.
        {"a line break pasted beyond the end of a line", "ab\r\nzeta",
         [](EditorTest& t) {
             ClipBlock(TSrcSelectionMode::smNormal, "\r\n");
             // "zeta" ends at column 5, so column 9 lies four columns into virtual space.
             t.GoTo(9, 2);
             t.Command(ecPaste);
         }},
        // Recorded twice, undo took away text beside the inserted string as well.
        {"input-method text over a column selection", "  alpha beta\r\nx",
         [](EditorTest& t) {
             t.Edit->SetSelectionMode(TSrcSelectionMode::smColumn);
             t.Select(MakeBufferCoord(1, 1), MakeBufferCoord(2, 1));
             const std::string ime = "x\xC3\xA9y";
             t.Edit->Perform(WM_IME_COMPOSITION, reinterpret_cast<WPARAM>(&ime), GCS_RESULTSTR);
         }},
        // The text goes in on the line of the selection's free end; recorded from its start,
        // undo took away the wrong text.
        {"stream text pasted over a column selection of two lines", "\tgamma(delta)\r\n\r\nend",
         [](EditorTest& t) {
             ClipBlock(TSrcSelectionMode::smNormal, ")\r\n\r\n");
             t.Edit->SetSelectionMode(TSrcSelectionMode::smColumn);
             t.Select(MakeBufferCoord(6, 1), MakeBufferCoord(13, 2));
             t.Command(ecPaste);
         }},
    };
    for (const ExactCase& c : cases)
        Check(c);
}

} // namespace

TEST_F(EditorUndo, AColumnWhoseLeftEdgeCutsACharacterOnItsFirstLineUndoesInPlace)
{
    // "é" takes bytes 2 and 3 of the first line; column 3 lies inside it there but not below.
    struct Case {
        const char* What;
        TBufferCoord From;
        TBufferCoord To;
        std::string Edited;
    };
    // Only the first line holds the two-byte character; the second line is plain.
    const std::string original = "a\xC3\xA9" "bcd\r\nabcdef";
    const std::vector<Case> cases = {
        {"only the line below loses text", {4, 1}, {3, 2}, "a\xC3\xA9" "bcd\r\nabdef"},
        {"both lines lose text", {5, 1}, {3, 2}, "a\xC3\xA9" "cd\r\nabef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetText(original);
        Edit->ClearUndoHistory();
        TBufferCoord from = c.From;
        TBufferCoord to = c.To;
        // The coordinates go by pointer as the command's data; column-select mode with ecSelGotoXY
        // then stretches a column selection between the two corners, and ecDeleteLastChar deletes
        // it.
        Command(ecGotoXY, 0, &from);
        Command(ecColumnSelect);
        Command(ecSelGotoXY, 0, &to);
        Command(ecDeleteLastChar);
        EXPECT_EQ(Text(), c.Edited);
        UndoAll();
        EXPECT_EQ(Text(), original);
        RedoAll();
        EXPECT_EQ(Text(), c.Edited);
        // Puts back normal selection, since the same edit runs the next case.
        Command(ecNormalSelect);
    }
}

TEST_F(EditorUndo, UndoingALineBreakTakesTheMarksOfTheJoinedLineAlong)
{
    struct Case {
        const char* What;
        int MarkLine;
        int LineAfterUndo;
    };
    // The break splits "onetwo" into lines 1 and 2; "three" is line 3.
    const std::vector<Case> cases = {
        {"on the line joined in", 2, 1},
        {"below it", 3, 2},
        {"above it", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetText("onetwo\r\nthree");
        Edit->ClearUndoHistory();
        GoTo(4, 1);
        // A break at column 4 splits "onetwo" into "one" and "two".
        Command(ecLineBreak);
        ASSERT_EQ(Text(), "one\r\ntwo\r\nthree");
        // Bookmark 0 goes on the case's line after the break, so undo must move it with the text
        // it marks.
        Edit->PlaceBookmark(0, 1, c.MarkLine);
        ASSERT_NE(Edit->Bookmark(0), nullptr);
        Edit->UndoLastChange();
        EXPECT_EQ(Text(), "onetwo\r\nthree");
        EXPECT_EQ(Edit->Bookmark(0)->Line(), c.LineAfterUndo);
        // Removed so the next case places its own mark.
        Edit->RemoveBookmark(0);
    }
    // The last line joined in: a mark there must not stay beyond the text.
    SetText("one");
    Edit->ClearUndoHistory();
    GoTo(4, 1);
    Command(ecLineBreak);
    Edit->PlaceBookmark(0, 1, 2);
    Edit->UndoLastChange();
    EXPECT_EQ(Edit->Lines().Count(), 1);
    EXPECT_EQ(Edit->Bookmark(0)->Line(), 1);
}
