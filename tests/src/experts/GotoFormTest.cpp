// The Go To dialog: where each kind of text moves the caret, and the dialog's own buttons.

#include "experts/zuGotoForm.h"

#include "src/run/ShellTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <limits>

namespace {

// One text typed into the dialog, the caret it starts from, and where the caret must end up.
struct TGotoCase {
    const char* Text;
    TBufferCoord From;
    TBufferCoord Expected;
};

} // namespace

TEST(GotoTarget, AbsoluteRelativeAndInvalidParts)
{
    const TBufferCoord caret = MakeBufferCoord(7, 20);
    const TGotoCase cases[] = {
        {"25", caret, MakeBufferCoord(7, 25)},        // the column stays
        {"+3", caret, MakeBufferCoord(7, 23)},
        {"-3", caret, MakeBufferCoord(7, 17)},
        {"10:5", caret, MakeBufferCoord(5, 10)},
        {":8", caret, MakeBufferCoord(8, 20)},        // an empty line part keeps the line
        {"-2:+4", caret, MakeBufferCoord(11, 18)},
        {"abc", caret, caret},                       // no number: nothing changes
        {"+x", caret, caret},                        // a relative part that is no number adds 0
        {"12:+", caret, MakeBufferCoord(7, 12)},
        {"", caret, caret},
        {"5:", caret, MakeBufferCoord(7, 5)},         // an empty column part keeps the column
        {"3:4:5", caret, MakeBufferCoord(7, 3)},      // "4:5" is no number
        {"-50", caret, MakeBufferCoord(7, 1)},        // never before the first line
        {":-50", caret, MakeBufferCoord(1, 20)},
        {"0", caret, MakeBufferCoord(7, 1)},
    };
    // Line and column are compared separately so a failure shows which part went wrong; for
    // "-2:+4" the line is 20 - 2 = 18 and the column 7 + 4 = 11.
    for (const TGotoCase& c : cases) {
        const TBufferCoord got = GotoTarget(c.Text, c.From);
        EXPECT_EQ(got.LineNumber, c.Expected.LineNumber) << '"' << c.Text << '"';
        EXPECT_EQ(got.CharIndex, c.Expected.CharIndex) << '"' << c.Text << '"';
    }
}

// Sums beyond 32 bits clamp instead of wrapping round to the other end.
TEST(GotoTarget, HugeValuesClampToTheFirstAndTheLargestPlace)
{
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const TBufferCoord caret = MakeBufferCoord(7, 20);
    const TGotoCase cases[] = {
        {"+2147483647", caret, MakeBufferCoord(7, most)},
        {"2147483647", caret, MakeBufferCoord(7, most)},
        {":+2147483647", caret, MakeBufferCoord(most, 20)},
        {"+2147483647:+2147483647", MakeBufferCoord(most, most), MakeBufferCoord(most, most)},
        {"-2147483648", caret, MakeBufferCoord(7, 1)},
        {"-2147483648", MakeBufferCoord(7, most), MakeBufferCoord(7, 1)},
        {":-2147483648", caret, MakeBufferCoord(1, 20)},
        {"+2147483648", caret, caret}, // no 32-bit number: adds 0
    };
    for (const TGotoCase& c : cases) {
        const TBufferCoord got = GotoTarget(c.Text, c.From);
        EXPECT_EQ(got.LineNumber, c.Expected.LineNumber) << '"' << c.Text << '"';
        EXPECT_EQ(got.CharIndex, c.Expected.CharIndex) << '"' << c.Text << '"';
    }
}

TEST(GotoTarget, AColumnPartIsReadUpTo255Characters)
{
    // A 4 followed by 300 blanks, far longer than the 255 characters the column part is read to.
    const std::string longColumn = "4" + std::string(300, ' ');
    EXPECT_EQ(GotoTarget("2:" + longColumn, MakeBufferCoord(1, 1)).CharIndex, 1)
        << "the first 255 characters are '4' and blanks, which is no number";
    // A short relative column still works from the same start: column 1 + 4 = 5.
    EXPECT_EQ(GotoTarget("2:+4", MakeBufferCoord(1, 1)).CharIndex, 5);
}

struct GotoForm : ShellTest {};

TEST_F(GotoForm, GoToMovesTheCaretMarksTheLineAndCloses)
{
    Start();
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += "line " + std::to_string(i) + " with some text\n";
    TCodeEditorForm* document = Open(WriteWork("a.php", text));
    document->Editor()->SetCaretCoord(MakeBufferCoord(3, 10));
    TGotoForm dialog(document);
    EXPECT_EQ(dialog.PositionEdit->maxLength(), 21);
    dialog.PositionEdit->setText(QStringLiteral("+5:9"));
    dialog.GotoClick();
    EXPECT_EQ(document->Editor()->CaretLine(), 15);
    EXPECT_EQ(document->Editor()->CaretChar(), 9);
    EXPECT_EQ(document->MarkedLine(), 15);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(GotoForm, AHugeRelativeLineGoesToTheLastLine)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("a.php", "one\ntwo\nthree\n"));
    document->Editor()->SetCaretCoord(MakeBufferCoord(1, 2));
    TGotoForm dialog(document);
    // Far beyond the three lines, the caret stops on the document's last line.
    dialog.PositionEdit->setText(QStringLiteral("+2147483647"));
    dialog.GotoClick();
    EXPECT_EQ(document->Editor()->CaretLine(), document->Editor()->Lines().Count());
}

TEST_F(GotoForm, EnterInTheBoxGoesThereAndCloseChangesNothing)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("a.php", "a\nb\nc\nd\n"));
    {
        // The first dialog lives in its own block and is destroyed before the second is made.
        TGotoForm dialog(document);
        dialog.show();
        QTest::keyClicks(dialog.PositionEdit, QStringLiteral("3"));
        QTest::keyClick(dialog.PositionEdit, Qt::Key_Return);
        EXPECT_EQ(document->Editor()->CaretLine(), 3);
        EXPECT_FALSE(dialog.isVisible());
    }
    TGotoForm dialog(document);
    dialog.show();
    dialog.PositionEdit->setText(QStringLiteral("1"));
    // The button is found by its text, mnemonic ampersand included; Close leaves the caret where
    // the first dialog put it.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Close"))
            button->click();
    EXPECT_EQ(document->Editor()->CaretLine(), 3);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(GotoForm, KeysTypedRightAfterEnterReachTheDocumentInOrder)
{
    Start();
    TCodeEditorForm* document = Open(WriteWork("a.php", "one\ntwo\nthree\nfour\n"));
    TSrcEdit* editor = document->Editor();
    editor->setFocus();
    // The user types "3", Enter, then "abcd", one key every 10 ms. As under a window manager,
    // the first keys after Enter still arrive at the dialog's window; the main window has the
    // focus again from the third on.
    QPointer<QWindow> dialogWindow;
    // Counts timer ticks once the dialog is up: 0 types 3 and Enter, 1 to 4 type a to d, and 5
    // stops the timer.
    int step = 0;
    QTimer typist;
    typist.setInterval(10);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (step == 0) {
            auto* dialog = dynamic_cast<TGotoForm*>(QApplication::activeModalWidget());
            // Until the dialog is the active modal widget the tick returns without raising step,
            // so typing waits for it to open.
            if (!dialog)
                return;
            dialogWindow = dialog->windowHandle();
            QTest::keyClick(dialog->PositionEdit, Qt::Key_3);
            QTest::keyClick(dialog->PositionEdit, Qt::Key_Return);
        } else if (step <= 4) {
            const Qt::Key keys[] = {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_D};
            // Keys a and b go to the dialog's window, held in a QPointer that reads null once that
            // window is destroyed; c and d go to the main window.
            QWindow* focus = step <= 2 ? dialogWindow.data() : Form->windowHandle();
            if (focus) // a window that is gone takes no keys
                QTest::keyClick(focus, keys[step - 1]);
        } else {
            typist.stop();
        }
        ++step;
    });
    typist.start();
    QTest::keyClick(editor, Qt::Key_G, Qt::ControlModifier);
    // Waits at most 500 x 10 ms, five seconds, for the timer to stop.
    for (int i = 0; i < 500 && typist.isActive(); ++i)
        QTest::qWait(10);
    // The stop branch raises step to 6, so anything up to 5 means the typing never finished.
    ASSERT_GT(step, 5) << "the dialog did not open";
    // Index 2 is the third line: all four letters arrived there in order, before "three", leaving
    // the caret at column 5.
    EXPECT_EQ(editor->Lines().Get(2), "abcdthree");
    EXPECT_EQ(editor->CaretLine(), 3);
    EXPECT_EQ(editor->CaretChar(), 5);
}
