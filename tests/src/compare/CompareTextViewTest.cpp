// The compare text view: its line store, typing and undo, the keyboard and mouse, the clipboard,
// scrolling of very long texts, and the colours it paints rows in.

#include "compare/CodeEditor.h"

#include "Platform/core/Exceptions.h"
#include "Platform/core/Messages.h"
#include "Platform/graphics/Colors.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Before each test, a 500x300 window holding one TCodeEdit that fills it is shown and focused, so
// key, paint and focus events reach the view.
struct CompareTextViewTest : ::testing::Test {
    void SetUp() override
    {
        Window = std::make_unique<QWidget>();
        Window->resize(500, 300);
        // The view is a child of Window, so the unique_ptr frees it together with its parent; its
        // first argument is null.
        Edit = new TCodeEdit(nullptr, Window.get());
        Edit->setGeometry(0, 0, 500, 300);
        Window->show();
        Edit->setFocus();
        // Lets the show and the focus change settle before a test reads geometry or grabs a
        // picture.
        QApplication::processEvents();
    }

    // Replaces the whole store with the given lines.
    void Load(const std::vector<std::string>& lines) { Edit->Lines().AssignLines(lines); }
    // Copies the store's lines in order; the result is empty when the store has no lines.
    std::vector<std::string> Text() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < Edit->Lines().Count(); ++i)
            lines.push_back(Edit->Lines()[i]);
        return lines;
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Edit, key, modifiers);
    }
    // Each character as a key press that types it, as an input method delivers any character.
    void Type(const char* text)
    {
        // Each character goes as its own press and release with key code 0 and only the text set,
        // so the view must take what it types from the event's text.
        for (const QChar c : QString::fromUtf8(text)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Edit, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Edit, &release);
        }
    }
    // The colour painted in the middle of a row's text area, right of its text.
    QColor RowColor(int row)
    {
        const QImage image = Edit->viewport()->grab().toImage();
        const int y = TCodeEdit::UpperMargin + (row - Edit->FirstRow()) * Edit->LineHeight() + Edit->LineHeight() / 2;
        return image.pixelColor(Edit->viewport()->width() - 10, y);
    }

    std::unique_ptr<QWidget> Window;
    TCodeEdit* Edit = nullptr;
};

} // namespace

// Position is the offset of a line's start in the whole text, counting two characters for each
// break: "abc", "xyzw", "", "de" start at 0, 3+2=5, 5+4+2=11 and 11+0+2=13, and TextLength
// 13+2+2=17 includes a break after the last line as well.
TEST_F(CompareTextViewTest, LineStoreKeepsPositionsMarksAndItsErrors)
{
    TLines& lines = Edit->Lines();
    lines.Add("abc");
    lines.Add("");
    lines.Add("de");
    lines.Insert(1, "xyzw");
    EXPECT_EQ(lines.GetLineObj(0).Position, 0);
    EXPECT_EQ(lines.GetLineObj(1).Position, 5);
    EXPECT_EQ(lines.GetLineObj(2).Position, 11);
    EXPECT_EQ(lines.GetLineObj(3).Position, 13);
    EXPECT_EQ(lines.TextLength(), 17);
    EXPECT_TRUE(lines.Modified());
    EXPECT_TRUE(lines.GetLineObj(3).Modified);
    // Clearing the modified flag of the store also clears the flag of each line.
    lines.SetModified(false);
    EXPECT_FALSE(lines.GetLineObj(3).Modified);
    // Putting "x" over "xyzw" shortens the text by 3, so the last line moves from 13 to 10; only
    // the replaced line is flagged modified.
    lines.Put(1, "x");
    EXPECT_TRUE(lines.GetLineObj(1).Modified);
    EXPECT_FALSE(lines.GetLineObj(0).Modified);
    EXPECT_EQ(lines.GetLineObj(3).Position, 10);
    // Lines "x", "", "de" remain, starting at 0, 3 and 5.
    lines.Delete(0);
    EXPECT_EQ(lines.GetLineObj(0).Position, 0);
    EXPECT_EQ(lines.GetLineObj(2).Position, 5);

    // A past-the-end index (3, with three lines) and -1 both throw EListError; the message of the
    // first is checked word for word.
    try {
        lines.GetLineObj(3);
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "TLines.GetLineObj() - index out of bounds.");
    }
    EXPECT_THROW(lines.GetLineObj(-1), EListError);
    // The store refuses objects supplied from outside, with the messages checked; the three lines
    // stay.
    try {
        lines.AddObject("a", nullptr);
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "TLines.AddObject - invalid method");
    }
    try {
        lines.InsertObject(0, "a", nullptr);
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "TLines.InsertObject - invalid method");
    }
    EXPECT_EQ(lines.Count(), 3);
}

// The store's objects are its lines' own: through the string-list interface they can be read
// but not supplied.
TEST_F(CompareTextViewTest, ThroughTheStringListTheObjectsAreTheLinesAndCannotBeGiven)
{
    Load({"one", "two"});
    TStrings& strings = Edit->Lines();
    // Objects(i) is the line's own TLineObj, the same one GetLineObj returns; Length is 3 for
    // "one".
    const auto* first = dynamic_cast<const TLineObj*>(strings.Objects(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Length, 3);
    EXPECT_EQ(strings.Objects(1), &Edit->Lines().GetLineObj(1));
    EXPECT_THROW(strings.Objects(2), EListError);
    TObject other;
    // Each call is expected to throw its listed message; ADD_FAILURE marks any call that returns
    // normally.
    const struct {
        const char* Message;
        std::function<void()> Call;
    } calls[] = {
        {"TLines.AddObject - invalid method", [&] { strings.AddObject("three", &other); }},
        {"TLines.InsertObject - invalid method", [&] { strings.InsertObject(0, "zero", &other); }},
    };
    for (const auto& call : calls) {
        try {
            call.Call();
            ADD_FAILURE() << "no error: " << call.Message;
        } catch (const EListError& e) {
            EXPECT_STREQ(e.what(), call.Message);
        }
    }
    // The refused calls leave the text as it was.
    EXPECT_EQ(Text(), (std::vector<std::string>{"one", "two"}));
}

// Assign takes the text with each line's Color and LineNumber, and leaves the store unmodified
// with an empty undo list; typing "x" first gives the list a step to lose.
TEST_F(CompareTextViewTest, AssignCopiesColoursAndNumbersAndForgetsUndo)
{
    TCodeEdit other(nullptr, Window.get());
    other.Lines().AssignLines({"one", "two"});
    other.Lines().GetLineObj(1).Color = 0x123456;
    other.Lines().GetLineObj(1).LineNumber = 7;
    Type("x");
    ASSERT_TRUE(Edit->CanUndo());
    Edit->Lines().Assign(other.Lines());
    EXPECT_EQ(Text(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Edit->Lines().GetLineObj(1).Color, 0x123456);
    EXPECT_EQ(Edit->Lines().GetLineObj(1).LineNumber, 7);
    EXPECT_FALSE(Edit->Lines().Modified());
    EXPECT_FALSE(Edit->Lines().GetLineObj(0).Modified);
    EXPECT_FALSE(Edit->CanUndo());
}

// In an empty view the first Enter makes one empty line, not two; the second splits it. Backspace
// and Delete on an empty store add no lines.
TEST_F(CompareTextViewTest, EnterInAnEmptyViewMakesOneLine)
{
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), std::vector<std::string>{""});
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), (std::vector<std::string>{"", ""}));
    Edit->Lines().Clear();
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Edit->Lines().Count(), 0);
}

// Columns count UTF-8 bytes: in "a" + ä + "b" the ä spans columns 1–2, so Backspace at column 3 or
// Delete at column 1 removes it whole; in "a€" the end is column 4, and Left moves over the
// three-byte € to column 1, so Backspace then removes the "a".
TEST_F(CompareTextViewTest, TypingEditsLikeAnEditor)
{
    struct TCase {
        std::vector<std::string> Lines;
        int Column, Row;
        std::vector<Qt::Key> Keys;
        const char* Typed;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {{"abcd"}, 2, 0, {Qt::Key_Return}, "", {"ab", "cd"}},
        {{"abcd"}, 0, 0, {Qt::Key_Return}, "", {"", "abcd"}},
        {{"abcd"}, 4, 0, {Qt::Key_Return}, "x", {"abcd", "x"}},
        {{"ab", "cd"}, 0, 1, {Qt::Key_Backspace}, "", {"abcd"}},
        {{"ab", "cd"}, 2, 0, {Qt::Key_Delete}, "", {"abcd"}},
        {{"ab", "cd"}, 2, 1, {Qt::Key_Delete}, "", {"ab", "cd"}},
        {{"ab"}, 0, 0, {Qt::Key_Backspace}, "", {"ab"}},
        {{"a\xC3\xA4" "b"}, 3, 0, {Qt::Key_Backspace}, "", {"ab"}},
        {{"a\xC3\xA4" "b"}, 1, 0, {Qt::Key_Delete}, "", {"ab"}},
        {{"a\xE2\x82\xAC"}, 4, 0, {Qt::Key_Left, Qt::Key_Backspace}, "", {"\xE2\x82\xAC"}},
        {{"ab"}, 1, 0, {}, "\xC3\xBC", {"a\xC3\xBC" "b"}},
    };
    // Each case reloads the lines and places the caret by column and row, so no case depends on
    // the one before.
    for (const TCase& c : cases) {
        Load(c.Lines);
        Edit->SetCaretPoint(c.Column, c.Row);
        for (const Qt::Key key : c.Keys)
            Key(key);
        Type(c.Typed);
        EXPECT_EQ(Text(), c.Expected) << c.Lines.front() << " at " << c.Column << "," << c.Row;
    }
}

// The empty line is removed, and "b" moves up keeping its Color and LineNumber, with the caret at
// the start of the row it moved to.
TEST_F(CompareTextViewTest, BackspaceOverAnEmptyLineKeepsTheLineBelowWithItsColour)
{
    Load({"a", "", "b"});
    Edit->Lines().GetLineObj(2).Color = 0x00AABBCC;
    Edit->Lines().GetLineObj(2).LineNumber = 3;
    Edit->SetCaretPoint(0, 2);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Edit->Lines().GetLineObj(1).Color, 0x00AABBCC);
    EXPECT_EQ(Edit->Lines().GetLineObj(1).LineNumber, 3);
    EXPECT_EQ(Edit->CaretRow(), 1);
    EXPECT_EQ(Edit->CaretCol(), 0);
}

// "a" fills cell 0 and the tab fills cells 1–4, so "b", at column 2, starts at cell 5.
TEST_F(CompareTextViewTest, TabsTakeFourCells)
{
    Load({"a\tb"});
    EXPECT_EQ(Edit->DisplayColumn(0, 2), 5);
    Edit->SetCaretPoint(2, 0);
    EXPECT_EQ(Edit->CaretCol(), 2);
    // A click on the cell of b puts the caret before it.
    const int x = Edit->GutterWidth() + TCodeEdit::TextMargin + 5 * Edit->CharWidth() + 1;
    EXPECT_EQ(Edit->ColumnAt(x, 0), 2);
    EXPECT_EQ(Edit->ColumnAt(x + Edit->CharWidth() - 2, 0), 3);
    // Wide characters take two cells.
    Load({"\xE6\x97\xA5x"});
    EXPECT_EQ(Edit->DisplayColumn(0, 3), 2);
}

// 101 typed characters leave 100 undo steps, the oldest dropped, so undoing all of them leaves the
// first "a"; two redos give "aaa", and a new keystroke empties the redo list.
TEST_F(CompareTextViewTest, UndoKeepsAHundredStepsAndANewEditDropsTheRedoSteps)
{
    Load({""});
    Edit->SetCaretPoint(0, 0);
    for (int i = 0; i < 101; ++i)
        Type("a");
    EXPECT_EQ(Edit->UndoList().Count(), 100);
    int undone = 0;
    while (Edit->CanUndo()) {
        Edit->Undo();
        ++undone;
    }
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(Text(), std::vector<std::string>{"a"});
    Edit->Redo();
    Edit->Redo();
    EXPECT_EQ(Text(), std::vector<std::string>{"aaa"});
    EXPECT_TRUE(Edit->CanRedo());
    Type("b");
    EXPECT_FALSE(Edit->CanRedo());
    EXPECT_EQ(Text(), std::vector<std::string>{"aaab"});
}

// The selection at offset 4, length 3, is "two"; typing replaces it, and undo restores both the
// text and the selection.
TEST_F(CompareTextViewTest, UndoAndRedoRestoreTextAndSelection)
{
    Load({"one two", "three"});
    Edit->SetSelStart(4);
    Edit->SetSelLength(3);
    EXPECT_EQ(Edit->GetSelText(), "two");
    Type("X");
    EXPECT_EQ(Text(), (std::vector<std::string>{"one X", "three"}));
    Edit->Undo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(Edit->GetSelText(), "two");
    Edit->Redo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"one X", "three"}));

    Edit->SetCaretPoint(5, 0);
    // Both "\r\n" and "\n" break the inserted text, and the whole insertion undoes as one step.
    Edit->InsertText("a\r\nb\nc");
    EXPECT_EQ(Text(), (std::vector<std::string>{"one Xa", "b", "c", "three"}));
    Edit->Undo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"one X", "three"}));
    EXPECT_TRUE(Edit->CanRedo());
}

// Replacing the whole text opens the one line of an emptied store; undoing the replacement
// must take that line with it.
TEST_F(CompareTextViewTest, UndoAfterReplacingEverythingGivesBackExactlyTheOldLines)
{
    // Each case replaces the whole text or its tail by typing, pasting or Enter, then undoes,
    // redoes and undoes again.
    enum TAction { Typing, Pasting, Enter };
    struct TCase {
        const char* Name;
        std::vector<std::string> Lines;
        // Offset and length of the selection; length -1 selects all with Ctrl+A.
        int SelStart, SelLength;
        TAction Action;
        const char* Text;
        std::vector<std::string> Replaced;
    };
    const TCase cases[] = {
        {"a character over one line", {"abc"}, 0, -1, Typing, "X", {"X"}},
        {"a character over two lines", {"one", "two"}, 0, -1, Typing, "X", {"X"}},
        {"a pasted word", {"one", "two"}, 0, -1, Pasting, "xyz", {"xyz"}},
        {"pasted lines", {"one", "two"}, 0, -1, Pasting, "p\nq", {"p", "q"}},
        {"an Enter", {"abc"}, 0, -1, Enter, "", {""}},
        {"a character over an empty line", {""}, 0, -1, Typing, "X", {"X"}},
        {"from inside a line through the last break", {"ab", "cd"}, 1, 100, Typing, "X", {"aX"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(c.Lines);
        // A length of -1 selects all with Ctrl+A; the last case's length of 100 runs past the end
        // of the text, so the selection ends at the end of the text.
        if (c.SelLength < 0) {
            Key(Qt::Key_A, Qt::ControlModifier);
        } else {
            Edit->SetSelStart(c.SelStart);
            Edit->SetSelLength(c.SelLength);
        }
        switch (c.Action) {
        case Typing:
            Type(c.Text);
            break;
        case Pasting:
            QApplication::clipboard()->setText(QString::fromUtf8(c.Text));
            Key(Qt::Key_V, Qt::ControlModifier);
            break;
        case Enter:
            Key(Qt::Key_Return);
            break;
        }
        // One undo must give back exactly the old lines and leave nothing to undo, so the
        // replacement is a single step; redo and a second undo must repeat that.
        EXPECT_EQ(Text(), c.Replaced);
        Edit->Undo();
        EXPECT_EQ(Text(), c.Lines);
        EXPECT_FALSE(Edit->CanUndo());
        Edit->Redo();
        EXPECT_EQ(Text(), c.Replaced);
        Edit->Undo();
        EXPECT_EQ(Text(), c.Lines);
    }
}

// The deleted selection and the character typed over it are one replacement; dropping only the
// first of them at the limit would let the last undo make text the user never had.
TEST_F(CompareTextViewTest, TheUndoLimitDropsAReplacementWhole)
{
    // Shift+Right selects "a" and typing X replaces it; that replacement plus 99 typed "y" exceed
    // the limit, and the replacement leaves the list whole, so undoing everything stops at "Xbc".
    Load({"abc"});
    Edit->SetCaretPoint(0, 0);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Type("X");
    for (int i = 0; i < 99; ++i)
        Type("y");
    ASSERT_EQ(Text(), std::vector<std::string>{"X" + std::string(99, 'y') + "bc"});
    while (Edit->CanUndo())
        Edit->Undo();
    EXPECT_EQ(Text(), std::vector<std::string>{"Xbc"});
    while (Edit->CanRedo())
        Edit->Redo();
    EXPECT_EQ(Text(), std::vector<std::string>{"X" + std::string(99, 'y') + "bc"});
}

// Deleting everything leaves zero lines rather than one empty line, and one undo brings back all
// three.
TEST_F(CompareTextViewTest, SelectingEverythingAndDeletingLeavesAnEmptyStore)
{
    Load({"a", "b", "c"});
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Edit->Lines().Count(), 0);
    Edit->Undo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"a", "b", "c"}));
}

// Ctrl+Right goes to the next word start: 6 ("beta"), 12 ("gamma", after two spaces), then the
// line end 17, then the start of the next row; Ctrl+Left from there returns to 17 on row 0.
TEST_F(CompareTextViewTest, ArrowsWordsAndLineEnds)
{
    Load({"alpha beta  gamma", "x", "a long line here"});
    Edit->SetCaretPoint(0, 0);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Edit->CaretCol(), 6);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Edit->CaretCol(), 12);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Edit->CaretCol(), 17);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ((std::pair{Edit->CaretCol(), Edit->CaretRow()}), (std::pair{0, 1}));
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ((std::pair{Edit->CaretCol(), Edit->CaretRow()}), (std::pair{17, 0}));
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Edit->CaretCol(), 12);
    // Up and down keep the column the caret came from across a short line.
    Edit->SetCaretPoint(10, 0);
    // From column 10, Down onto "x" stops at its end, column 1, but the next Down returns to
    // column 10.
    Key(Qt::Key_Down);
    EXPECT_EQ((std::pair{Edit->CaretCol(), Edit->CaretRow()}), (std::pair{1, 1}));
    Key(Qt::Key_Down);
    EXPECT_EQ((std::pair{Edit->CaretCol(), Edit->CaretRow()}), (std::pair{10, 2}));
    Key(Qt::Key_End);
    EXPECT_EQ(Edit->CaretCol(), 16);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ((std::pair{Edit->CaretCol(), Edit->CaretRow()}), (std::pair{0, 0}));
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    // Selecting from the start to the end returns the text with "\r\n" between lines; an unshifted
    // Right then removes the selection.
    EXPECT_EQ(Edit->GetSelText(), "alpha beta  gamma\r\nx\r\na long line here");
    Key(Qt::Key_Right);
    EXPECT_EQ(Edit->SelLength(), 0);
    // Nothing happens while Alt is held.
    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Edit->CaretCol(), 16);
}

// Offset 3, length 6 in "first" + break + "second" covers "st", the two-character break and "se";
// the clipboard gets the break as "\n".
TEST_F(CompareTextViewTest, ClipboardCarriesLinesAndPasteIsOneStep)
{
    Load({"first", "second"});
    Edit->SetSelStart(3);
    Edit->SetSelLength(6);
    Edit->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "st\nse");
    // All three break forms split the pasted text, giving four lines, the last joined to "second";
    // the whole paste undoes in one step.
    QApplication::clipboard()->setText(QStringLiteral("A\r\nB\rC\nD"));
    Edit->SetCaretPoint(0, 1);
    Edit->PasteFromClipboard();
    EXPECT_EQ(Text(), (std::vector<std::string>{"first", "A", "B", "C", "Dsecond"}));
    Edit->Undo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"first", "second"}));
    Edit->SetSelStart(0);
    Edit->SetSelLength(5);
    Edit->CutToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "first");
    EXPECT_EQ(Text(), (std::vector<std::string>{"", "second"}));
    // While read only, neither paste nor typing changes the text.
    Edit->SetReadOnly(true);
    Edit->PasteFromClipboard();
    Type("zz");
    EXPECT_EQ(Text(), (std::vector<std::string>{"", "second"}));
}

TEST_F(CompareTextViewTest, MouseSelectsWordsAndDragsText)
{
    Load({"move this word", "to here"});
    // A point one pixel into a cell and two pixels below the top of a row.
    const auto xOf = [this](int cell) { return Edit->GutterWidth() + TCodeEdit::TextMargin + cell * Edit->CharWidth() + 1; };
    const auto yOf = [this](int row) { return TCodeEdit::UpperMargin + row * Edit->LineHeight() + 2; };
    // A double-click selects "this" at cells 5–8 and leaves the caret at its end, column 9.
    QTest::mouseDClick(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(6), yOf(0)));
    EXPECT_EQ(Edit->GetSelText(), "this");
    EXPECT_EQ(Edit->CaretCol(), 9);
    // A press inside the selection starts a drag: moving keeps the selection, and the release at
    // the end of "to here" moves the word there, as one undo step.
    QTest::mousePress(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(6), yOf(0)));
    QMouseEvent move(QEvent::MouseMove, QPointF(xOf(7), yOf(1)), Edit->viewport()->mapToGlobal(QPointF(xOf(7), yOf(1))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Edit->viewport(), &move);
    EXPECT_EQ(Edit->GetSelText(), "this");
    QTest::mouseRelease(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(7), yOf(1)));
    EXPECT_EQ(Text(), (std::vector<std::string>{"move  word", "to herethis"}));
    Edit->Undo();
    EXPECT_EQ(Text(), (std::vector<std::string>{"move this word", "to here"}));
    // A press elsewhere puts the caret there and drags a selection.
    QTest::mousePress(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(1), yOf(0)));
    QMouseEvent select(QEvent::MouseMove, QPointF(xOf(3), yOf(0)), Edit->viewport()->mapToGlobal(QPointF(xOf(3), yOf(0))),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Edit->viewport(), &select);
    QTest::mouseRelease(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(3), yOf(0)));
    EXPECT_EQ(Edit->GetSelText(), "ov");
}

// 100000 rows are too many for the scroll bar, so its values are rows shifted right by
// VScrollShift; a shift of 2 means the value is FirstRow / 4, keeping the maximum at most 32766.
TEST_F(CompareTextViewTest, AHundredThousandLinesScrollWithAShiftOfTwo)
{
    std::vector<std::string> lines(100000, "line");
    Load(lines);
    EXPECT_EQ(Edit->VScrollShift(), 2);
    EXPECT_LE(Edit->verticalScrollBar()->maximum(), 32766);
    // SetFirstRow clamps so the text's end stays at the bottom: 99990 becomes 100000 - VisibleRows
    // + 1.
    Edit->SetFirstRow(99990);
    EXPECT_EQ(Edit->FirstRow(), 100000 - Edit->VisibleRows() + 1);
    EXPECT_EQ(Edit->verticalScrollBar()->value(), Edit->FirstRow() >> 2);
    // A single step of the bar moves one row, not the four rows one bar unit stands for.
    Edit->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Edit->FirstRow(), 100000 - Edit->VisibleRows());
    Edit->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Edit->FirstRow(), 0);
    Edit->SetCaretPoint(0, 50000);
    Edit->ScrollCaretIntoView();
    EXPECT_LE(Edit->FirstRow(), 50000);
    EXPECT_GT(Edit->FirstRow() + Edit->VisibleRows(), 50000);
}

// Row 0 paints in the window colour, row 1 in its own colour, and the typed row in the modified
// colour until the store is marked unmodified.
TEST_F(CompareTextViewTest, RowsPaintInTheirColoursAndEditedRowsInTheModifiedColour)
{
    Load({"plain", "coloured", "edited"});
    Edit->Lines().GetLineObj(1).Color = 0x00F0CCA8;
    Edit->SetCaretPoint(0, 2);
    Type("x");
    QApplication::processEvents();
    EXPECT_EQ(RowColor(0), ToQColor(clWindow));
    EXPECT_EQ(RowColor(1), ToQColor(0x00F0CCA8));
    EXPECT_EQ(RowColor(2), ToQColor(TCodeEdit::DefaultModifiedLineColor));
    Edit->Lines().SetModified(false);
    EXPECT_EQ(RowColor(2), ToQColor(clWindow));
    // A new control colour takes along the lines that had the old one.
    Edit->SetColor(0x00EEEEEE);
    EXPECT_EQ(Edit->Lines().GetLineObj(0).Color, 0x00EEEEEE);
    EXPECT_EQ(Edit->Lines().GetLineObj(1).Color, 0x00F0CCA8);
    EXPECT_EQ(RowColor(0), ToQColor(0x00EEEEEE));
}

TEST_F(CompareTextViewTest, GutterShowsRowNumbersOrTheOwnersMarginNumbers)
{
    // With two lines the gutter is two characters wide.
    Load({"a", "b"});
    EXPECT_EQ(Edit->GutterWidth(), 2 * Edit->CharWidth());
    std::vector<std::pair<int, int>> margins;
    // The handler is not called while automatic numbering is on; with it off, it is called per
    // visible line with the 1-based line number and the line's LineNumber as tag, e.g. {2, 42}.
    Edit->OnPaintLeftMargin = [&](TObject*, TCanvas&, const TRect&, int lineNo, int tag) { margins.emplace_back(lineNo, tag); };
    Edit->viewport()->grab();
    EXPECT_TRUE(margins.empty());
    Edit->SetAutoLineNum(false);
    Edit->Lines().GetLineObj(1).LineNumber = 42;
    Edit->viewport()->grab();
    EXPECT_EQ(margins, (std::vector<std::pair<int, int>>{{1, 0}, {2, 42}}));
}

// The events the owner listens to: scrolling (only when the first row or the left column
// changes), the selection, the caret, the focus and the mouse.
TEST_F(CompareTextViewTest, ItsEventsTellScrollingSelectionCaretFocusAndClicks)
{
    // The 300-character line gives the view a horizontal range, so SetLeftCol can move.
    std::vector<std::string> lines(100, "line");
    lines[3] = std::string(300, 'w');
    Load(lines);
    std::vector<std::string> events;
    const auto note = [&events](const char* name) { return [&events, name](TObject*) { events.push_back(name); }; };
    Edit->OnScroll = note("scroll");
    Edit->OnSelectionChange = note("selection");
    Edit->OnCaretPtChange = note("caret");
    Edit->OnEnter = note("enter");
    Edit->OnExit = note("exit");
    Edit->OnDblClick = note("dblclick");
    Edit->OnMouseDown = [&events](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("mousedown"); };

    // Setting row 10 twice reports one scroll; the column change and the bar step report one each.
    Edit->SetFirstRow(10);
    Edit->SetFirstRow(10);
    Edit->SetLeftCol(5);
    Edit->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(events, (std::vector<std::string>{"scroll", "scroll", "scroll"})) << "once per change, none without";
    events.clear();

    // Scrolling back before clearing keeps these events out of the checks that follow; Down then
    // reports the selection change first, then the caret change.
    Edit->SetFirstRow(0);
    Edit->SetLeftCol(0);
    events.clear();
    Key(Qt::Key_Down);
    EXPECT_EQ(events, (std::vector<std::string>{"selection", "caret"}));
    events.clear();
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(events, (std::vector<std::string>{"selection", "caret"}));
    events.clear();

    const QPoint word(Edit->GutterWidth() + TCodeEdit::TextMargin + 2, TCodeEdit::UpperMargin + 2);
    QTest::mouseClick(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, word);
    EXPECT_EQ(events.front(), "mousedown");
    events.clear();
    QTest::mouseDClick(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, word);
    EXPECT_NE(std::find(events.begin(), events.end(), "dblclick"), events.end());
    events.clear();

    // The line edit is a child of Window and is freed with it; moving the focus away and back
    // reports exit, then enter.
    auto* other = new QLineEdit(Window.get());
    other->show();
    other->setFocus();
    Edit->setFocus();
    EXPECT_EQ(events, (std::vector<std::string>{"exit", "enter"}));
    // The events list goes before the view.
    Edit->OnEnter = Edit->OnExit = Edit->OnScroll = Edit->OnSelectionChange = Edit->OnCaretPtChange = nullptr;
    Edit->OnDblClick = nullptr;
    Edit->OnMouseDown = nullptr;
}

// Tab is the view's only while it wants tabs; otherwise it moves the focus on.
TEST_F(CompareTextViewTest, TabIsTypedOnlyWhenTheViewWantsIt)
{
    // The line edit is the next stop when focus moves on; without WantTabs, Tab leaves the text
    // alone, and with it the tab is typed at column 0.
    auto* other = new QLineEdit(Window.get());
    other->setGeometry(0, 250, 100, 20);
    other->show();
    Load({"ab"});
    Edit->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), std::vector<std::string>{"ab"});
    EXPECT_TRUE(other->hasFocus()) << "the focus goes on";
    Edit->SetWantTabs(true);
    Edit->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), std::vector<std::string>{"\tab"});
    EXPECT_TRUE(Edit->hasFocus()) << "a typed Tab keeps the focus";
}

// The window messages for cut, copy and paste run the clipboard commands, as Ctrl+X, Ctrl+C and
// Ctrl+V do; read only, cutting copies and pasting does nothing. With Alt held, keys do nothing.
TEST_F(CompareTextViewTest, ClipboardMessagesAndKeysAndNothingWithAlt)
{
    Load({"one two"});
    QApplication::clipboard()->clear();
    Edit->SetSelStart(0);
    Edit->SetSelLength(3);
    // Perform delivers the window message to the view: WM_COPY copies "one" and WM_PASTE appends
    // it at column 7.
    Edit->Perform(WM_COPY);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "one");
    Edit->SetCaretPoint(7, 0);
    Edit->Perform(WM_PASTE);
    EXPECT_EQ(Text(), std::vector<std::string>{"one twoone"});
    Edit->SetSelStart(4);
    Edit->SetSelLength(3);
    Edit->Perform(WM_CUT);
    EXPECT_EQ(Text(), std::vector<std::string>{"one one"});
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "two");

    // Read only, Ctrl+X copies "one" without removing it, and neither Ctrl+V nor WM_PASTE inserts
    // anything.
    Edit->SetReadOnly(true);
    Edit->SetSelStart(0);
    Edit->SetSelLength(3);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(), std::vector<std::string>{"one one"}) << "read only, cutting only copies";
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "one");
    Edit->SetCaretPoint(0, 0);
    Key(Qt::Key_V, Qt::ControlModifier);
    Edit->Perform(WM_PASTE);
    EXPECT_EQ(Text(), std::vector<std::string>{"one one"});

    // Alt+Right and Alt+Delete neither move the caret from column 1 nor delete.
    Edit->SetReadOnly(false);
    Edit->SetCaretPoint(1, 0);
    Key(Qt::Key_Right, Qt::AltModifier);
    Key(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(Edit->CaretCol(), 1);
    EXPECT_EQ(Text(), std::vector<std::string>{"one one"});
}

// What is drawn shows where the focus is: the gutter pale yellow with it and grey without, the
// selection in the highlight colour with it and on silver without, and the caret only with it
// and only when the text may be edited.
TEST_F(CompareTextViewTest, TheGutterSelectionAndCaretShowWhetherTheViewHasTheFocus)
{
    auto* other = new QLineEdit(Window.get());
    other->setGeometry(0, 280, 100, 20);
    other->show();
    Load({"select me", "second"});
    Edit->SetSelStart(0);
    Edit->SetSelLength(6);
    // Sample points: x 2 lies in the gutter, gutter - 1 and gutter - 2 on its right edge, and
    // selectedX in the first selected character near the bottom of row 0.
    const int gutter = Edit->GutterWidth();
    const int y = TCodeEdit::UpperMargin + Edit->LineHeight() / 2;
    const int selectedX = gutter + TCodeEdit::TextMargin + Edit->CharWidth() / 2;
    const auto shot = [this] {
        QApplication::processEvents();
        return Edit->viewport()->grab().toImage();
    };

    Edit->setFocus();
    QImage image = shot();
    EXPECT_EQ(image.pixelColor(2, y), ToQColor(11202286));
    EXPECT_EQ(image.pixelColor(gutter - 1, y), ToQColor(8421504));
    EXPECT_EQ(image.pixelColor(gutter - 2, y), ToQColor(clSilver));
    EXPECT_EQ(image.pixelColor(selectedX, y + Edit->LineHeight() / 2 - 1), ToQColor(clHighlight));

    other->setFocus();
    image = shot();
    EXPECT_EQ(image.pixelColor(2, y), ToQColor(13684944));
    EXPECT_EQ(image.pixelColor(selectedX, y + Edit->LineHeight() / 2 - 1), ToQColor(clSilver));

    // The caret: a 2-pixel bar at the start of row 2, with the focus only.
    Edit->SetCaretPoint(0, 1);
    const int caretX = gutter + TCodeEdit::TextMargin;
    const int caretY = TCodeEdit::UpperMargin + Edit->LineHeight() + Edit->LineHeight() / 2;
    // The caret counts as shown only when both of the two pixel columns at the row start are in
    // the window text colour.
    const auto caretShown = [&](const QImage& picture) {
        return picture.pixelColor(caretX, caretY) == ToQColor(clWindowText) &&
               picture.pixelColor(caretX + 1, caretY) == ToQColor(clWindowText);
    };
    EXPECT_FALSE(caretShown(shot()));
    Edit->setFocus();
    EXPECT_TRUE(caretShown(shot()));
    // Read only hides the caret even while the view has the focus; update forces a repaint for the
    // next grab.
    Edit->SetReadOnly(true);
    Edit->update();
    EXPECT_FALSE(caretShown(shot()));
}

// The owner keeps other views in step through OnScroll, so a first row or left column that moves
// because the text shrank or the view grew is told like any other scroll.
TEST_F(CompareTextViewTest, RowsAndColumnsMovedByAShorterTextOrALargerViewAreTold)
{
    // The 200-character first line and 100 rows let both scroll positions move; SetFirstRow and
    // SetLeftCol clamp to positive values.
    std::vector<std::string> lines(100, "line");
    lines[0] = std::string(200, 'w');
    Load(lines);
    Edit->SetFirstRow(100);
    Edit->SetLeftCol(1000);
    ASSERT_GT(Edit->FirstRow(), 0);
    ASSERT_GT(Edit->LeftCol(), 0);
    std::vector<std::pair<int, int>> told;
    Edit->OnScroll = [this, &told](TObject*) { told.emplace_back(Edit->FirstRow(), Edit->LeftCol()); };

    // Deleting the last three lines leaves 97, so the first row clamps to 97 - VisibleRows + 1,
    // and OnScroll reports that new position.
    for (int i = 0; i < 3; ++i)
        Edit->Lines().Delete(Edit->Lines().Count() - 1);
    EXPECT_EQ(Edit->FirstRow(), 97 - Edit->VisibleRows() + 1);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), (std::pair{Edit->FirstRow(), Edit->LeftCol()}));

    told.clear();
    // A larger view shows more rows and columns, so both clamps move lower; the left column
    // becomes 200 - VisibleCols + 3.
    Edit->setGeometry(0, 0, 800, 600);
    QApplication::processEvents();
    EXPECT_EQ(Edit->FirstRow(), 97 - Edit->VisibleRows() + 1);
    EXPECT_EQ(Edit->LeftCol(), 200 - Edit->VisibleCols() + 3);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), (std::pair{Edit->FirstRow(), Edit->LeftCol()}));

    told.clear();
    // Clearing the text reports one scroll, to (0,0).
    Edit->Lines().Clear();
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 0}}));
    Edit->OnScroll = nullptr;
}

// Only a move with the left button alone extends a selection; with another button or a modifier
// key held the selection stays.
TEST_F(CompareTextViewTest, OnlyTheLeftButtonAloneExtendsTheSelection)
{
    Load({"some words here"});
    // A point one pixel into a cell of row 0.
    const auto at = [this](int cell) {
        return QPoint(Edit->GutterWidth() + TCodeEdit::TextMargin + cell * Edit->CharWidth() + 1, TCodeEdit::UpperMargin + 2);
    };
    const auto move = [this](QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseMove, QPointF(p), Edit->viewport()->mapToGlobal(QPointF(p)), Qt::NoButton, buttons,
                          modifiers);
        QApplication::sendEvent(Edit->viewport(), &event);
    };
    // After the press at cell 1, a move with Ctrl held or with the right button also down leaves
    // no selection; a move with the left button alone selects cells 1–3, "ome".
    QTest::mousePress(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
    move(at(4), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Edit->SelLength(), 0);
    move(at(4), Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(Edit->SelLength(), 0);
    move(at(4), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(Edit->GetSelText(), "ome");
    QTest::mouseRelease(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, at(4));
}

TEST_F(CompareTextViewTest, ADragCutShortByTheFocusLeavingLeavesNoDragCursor)
{
    // The double-click selects "this", and a press inside the selection shows the drag cursor;
    // losing the focus ends the drag, returning the cursor to the I-beam, so the later release
    // moves nothing.
    Load({"move this word"});
    const QPoint inWord(Edit->GutterWidth() + TCodeEdit::TextMargin + 6 * Edit->CharWidth() + 1, TCodeEdit::UpperMargin + 2);
    QTest::mouseDClick(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, inWord);
    QTest::mousePress(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, inWord);
    ASSERT_EQ(Edit->viewport()->cursor().shape(), Qt::DragMoveCursor);
    auto* other = new QLineEdit(Window.get());
    other->show();
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Edit->viewport()->cursor().shape(), Qt::IBeamCursor);
    // The release that follows moves nothing.
    QTest::mouseRelease(Edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(inWord.x() + 5 * Edit->CharWidth(), inWord.y()));
    EXPECT_EQ(Edit->Lines()[0], "move this word");
}
