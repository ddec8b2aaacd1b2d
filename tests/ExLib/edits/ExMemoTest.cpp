// The memo and its caret shape: the line limit while pasting, typing and lifting it, the
// scroll-only viewer with a hidden caret, clipboard commands that leave only copying, scroll
// events, pastes that bring no clipboard with them (a drop, a middle click) refused as Ctrl+V
// is, and the caret's shapes, update brackets and going with the focus.

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/edits/ExMemo.h"

#include "Platform/controls/Forms.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh form with a 200 by 100 memo on it.
struct MemoFixture : ::testing::Test {
    TCustomForm form{nullptr};
    // Members are built in declaration order, so the form exists before the memo that is handed
    // its address.
    TExMemo* memo = new TExMemo(&form, &form);

    MemoFixture()
    {
        form.resize(300, 200);
        memo->SetBounds(0, 0, 200, 100);
    }
    // Text() joins lines with \r\n, even where the clipboard or the source text used \n.
    std::string Text() { return memo->Text(); }
};

} // namespace

TEST_F(MemoFixture, ThePasteOfFiveLinesUnderAThreeLineLimitKeepsTheFirstThree)
{
    // Under a 3-line limit, a five-line paste is cut after its third line and the change is
    // reported once.
    memo->SetMaxLines(3);
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    QApplication::clipboard()->setText("one\ntwo\nthree\nfour\nfive");
    memo->Perform(WM_PASTE);
    EXPECT_EQ(Text(), "one\r\ntwo\r\nthree");
    EXPECT_EQ(changes, 1);

    // Lifting the limit keeps what is there now, also what was typed under the limit.
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(memo, "X");
    memo->SetMaxLines(0);
    EXPECT_EQ(Text(), "Xone\r\ntwo\r\nthree");
}

TEST_F(MemoFixture, AtTheLimitEnterDoesNothingButTypingOnTheLinesWorks)
{
    memo->SetText("ab\r\ncd");
    // The text has 2 lines and the limit is 2. Return would add a third line and is dropped, while
    // characters can still be typed on either line.
    memo->SetMaxLines(2);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(Text(), "ab\r\ncd");
    QTest::keyClicks(memo, "e");
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(memo, "z");
    EXPECT_EQ(Text(), "zab\r\ncde");
    QApplication::clipboard()->setText("x\ny");
    // A paste containing a line break would also add a line, so the line count stays 2.
    memo->Perform(WM_PASTE);
    EXPECT_EQ(memo->Lines().Count(), 2);

    // Lines given through Lines beyond the limit are kept in the full text.
    TStringList lines;
    lines.SetText("1\n2\n3\n4");
    // SetLines with 4 lines shows only 2, but FullText keeps all 4.
    memo->SetLines(lines);
    EXPECT_EQ(memo->Lines().Count(), 2);
    EXPECT_EQ(memo->FullText().Count(), 4);
}

TEST_F(MemoFixture, LiftingTheLimitBringsBackTheLinesItCutOffAfterWhatWasTyped)
{
    memo->SetMaxLines(2);
    TStringList lines;
    lines.SetText("1\n2\n3\n4");
    memo->SetLines(lines);
    EXPECT_EQ(Text(), "1\r\n2");
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(memo, "X");
    memo->SetMaxLines(0);
    EXPECT_EQ(Text(), "X1\r\n2\r\n3\r\n4");
    EXPECT_EQ(memo->FullText().Count(), 0);
    // A limit set again starts from the text as it is then.
    memo->SetMaxLines(3);
    EXPECT_EQ(Text(), "X1\r\n2\r\n3");
    memo->SetMaxLines(0);
    EXPECT_EQ(Text(), "X1\r\n2\r\n3\r\n4");
}

TEST_F(MemoFixture, AMemoUnderALimitGoesWithItsWholeText)
{
    memo->SetMaxLines(2);
    TStringList lines;
    lines.SetText("1\n2\n3\n4");
    memo->SetLines(lines);
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    QTextDocument* document = memo->document();
    QString last;
    // The slot records the document's text each time it changes. Deleting the memo writes the
    // whole text, cut lines included, into the document, and OnChange is not raised for it.
    QObject::connect(document, &QTextDocument::contentsChanged, [&] { last = document->toPlainText(); });
    delete memo;
    EXPECT_EQ(last, "1\n2\n3\n4");
    EXPECT_EQ(changes, 0);
}

TEST_F(MemoFixture, AHiddenCaretMakesTheMemoAScrollOnlyViewer)
{
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    memo->SetText(lines);
    // With the caret hidden, keys scroll the view instead of moving the caret: two Down presses
    // set the scroll bar to 2 while the caret line stays 0, and End scrolls to the maximum.
    memo->SetHideCaret(true);
    form.show();
    QApplication::setActiveWindow(&form);
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClick(memo, Qt::Key_Down);
    QTest::keyClick(memo, Qt::Key_Down);
    EXPECT_EQ(memo->CaretLine(), 0);
    EXPECT_EQ(memo->verticalScrollBar()->value(), 2);
    QTest::keyClick(memo, Qt::Key_End);
    EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
    // Typed characters are not inserted, so the text stays exactly as set.
    QTest::keyClicks(memo, "typed");
    EXPECT_EQ(Text(), lines);
    // A click only focuses.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(memo->CaretLine(), 0);
    EXPECT_TRUE(memo->hasFocus());
    // A cursorWidth of 0 means the text edit draws no caret of its own.
    EXPECT_EQ(memo->cursorWidth(), 0);
}

TEST_F(MemoFixture, OnlyCopyingLeftMakesTheMemoReadOnly)
{
    memo->SetText("log");
    // Leaving only caCopy makes the memo read-only. After that, neither WM_PASTE nor WM_CLEAR over
    // a full selection changes the text.
    memo->SetClipboardCommands({caCopy});
    EXPECT_TRUE(memo->ReadOnly());
    QApplication::clipboard()->setText("x");
    memo->Perform(WM_PASTE);
    memo->selectAll();
    memo->Perform(WM_CLEAR);
    EXPECT_EQ(Text(), "log");
}

TEST_F(MemoFixture, WithoutPasteADropOrAMiddleClickPastesNothing)
{
    // Sends a text drag to the viewport, which is where a scroll area's drops arrive, and returns
    // whether the enter was accepted.
    const auto drop = [&](const char* text) {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &dropped);
        return enter.isAccepted();
    };
    // Every command except caPaste is kept, so a drop counts as a paste and is refused at the
    // enter.
    memo->SetClipboardCommands(AllClipboardCommands - TExClipboardCommands{caPaste});
    EXPECT_FALSE(drop("dropped"));
    EXPECT_EQ(Text(), "");
    memo->SetClipboardCommands(AllClipboardCommands);
    // With paste back, the same drop is accepted and inserts its text.
    EXPECT_TRUE(drop("dropped"));
    EXPECT_EQ(Text(), "dropped");

    // The X11 selection pasted by the middle button (where the platform has a selection).
    if (!QApplication::clipboard()->supportsSelection())
        GTEST_SKIP() << "no X11 selection on this platform";
    QApplication::clipboard()->setText("selected", QClipboard::Selection);
    memo->SetText("");
    memo->SetClipboardCommands(AllClipboardCommands - TExClipboardCommands{caPaste});
    // The middle click pastes the selection only while caPaste is among the commands.
    QTest::mouseClick(memo->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(Text(), "");
    memo->SetClipboardCommands(AllClipboardCommands);
    QTest::mouseClick(memo->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(Text(), "selected");
}

TEST_F(MemoFixture, ScrollingRaisesTheScrollEvents)
{
    int vertical = 0;
    memo->OnVerticalScroll = [&](TObject*) { ++vertical; };
    std::string lines;
    for (int i = 0; i < 50; ++i)
        lines += "x\r\n";
    memo->SetText(lines);
    form.show();
    // Setting the scroll bar moves the view, which must raise OnVerticalScroll at least once.
    memo->verticalScrollBar()->setValue(5);
    EXPECT_GE(vertical, 1);
}

// A memo's scroll bars are drawn whenever it has them, also while its text fits; the transfer
// logs have the vertical one.
TEST_F(MemoFixture, TheScrollBarsItHasAreAlwaysDrawn)
{
    struct Case {
        TScrollStyle Bars;
        bool Vertical, Horizontal;
    };
    const Case cases[] = {
        {TScrollStyle::ssNone, false, false},
        {TScrollStyle::ssVertical, true, false},
        {TScrollStyle::ssHorizontal, false, true},
        {TScrollStyle::ssBoth, true, true},
    };
    // ssNone is the default, so the first row also checks that no bar is drawn without being asked
    // for.
    EXPECT_EQ(memo->ScrollBars(), TScrollStyle::ssNone);
    memo->SetText("one short line");
    form.show();
    // Whether anything but the text's background is drawn in a strip along an inner edge
    // (before the corner, where both bars would meet).
    const auto drawnAlong = [&](bool rightEdge) {
        // processEvents lets the new bars be laid out before the memo is grabbed.
        QApplication::processEvents();
        const QImage image = memo->grab().toImage();
        const QRgb base = memo->palette().color(QPalette::Base).rgb();
        int other = 0;
        for (int a = 10; a < (rightEdge ? image.height() : image.width()) - 30; ++a)
            for (int b = 5; b < 10; ++b) {
                const QPoint p = rightEdge ? QPoint(image.width() - b, a) : QPoint(a, image.height() - b);
                other += image.pixel(p) != base;
            }
        return other > 20;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Bars));
        memo->SetScrollBars(c.Bars);
        EXPECT_EQ(memo->ScrollBars(), c.Bars);
        EXPECT_EQ(drawnAlong(true), c.Vertical);
        EXPECT_EQ(drawnAlong(false), c.Horizontal);
    }
}

TEST_F(MemoFixture, HotTrackingIsFlatUntilTheMouseComesIn)
{
    // With hot tracking on, the memo looks flat until CM_MOUSEENTER and again after CM_MOUSELEAVE.
    // The lParam carries the memo itself as the control concerned.
    memo->SetHotTrack(true);
    EXPECT_TRUE(memo->LooksFlat());
    memo->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(memo));
    EXPECT_FALSE(memo->LooksFlat());
    memo->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(memo));
    EXPECT_TRUE(memo->LooksFlat());
}

TEST(Caret, ACaretNeedsAnOwner)
{
    try {
        // A null owner is refused in the constructor with EExLibException.
        TExCaret caret(nullptr);
        FAIL() << "no exception";
    } catch (const EExLibException& e) {
        EXPECT_EQ(e.Message(), "TExCaret: cannot be created without a valid Owner");
    }
}

TEST(Caret, APictureReplacesASizedShapeUntilASizeIsSetAgain)
{
    TWinControl owner(nullptr);
    TExCaret caret(&owner);
    // A new caret has the default shape. Setting a bitmap after a width resets the width to 0.
    // Setting a width again switches back to the sized shape, but the bitmap stays stored.
    EXPECT_TRUE(caret.IsDefault());
    caret.SetWidth(2);
    caret.SetBitmap(QImage(3, 8, QImage::Format_RGB32));
    EXPECT_EQ(caret.Width(), 0);
    EXPECT_TRUE(caret.IsBitmap());
    caret.SetWidth(2);
    EXPECT_FALSE(caret.IsBitmap());
    EXPECT_FALSE(caret.Bitmap().isNull());
}

TEST(Caret, ChangesInsideUpdateBracketsAreReportedOnce)
{
    TWinControl owner(nullptr);
    TExCaret caret(&owner);
    int changes = 0;
    caret.OnChanged = [&](TObject*) { ++changes; };
    // BeginUpdate nests. The inner EndUpdate reports nothing, and the outer one reports the three
    // changes as a single OnChanged.
    caret.BeginUpdate();
    caret.BeginUpdate();
    caret.SetWidth(2);
    caret.SetHeight(10);
    caret.SetGray(true);
    caret.EndUpdate();
    EXPECT_EQ(changes, 0);
    caret.EndUpdate();
    EXPECT_EQ(changes, 1);
    TExCaret copy(&owner);
    int copied = 0;
    copy.OnChanged = [&](TObject*) { ++copied; };
    // Assign copies the Gray setting and reports the copy as a single change.
    copy.Assign(caret);
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(copy.Gray());
}

TEST(Caret, OnlyAFocusedOwnerGetsACaretAndOnlyAShapeThatIsNotTheDefault)
{
    TCustomForm form(nullptr);
    auto* memo = new TExMemo(&form, &form);
    TExCaret& caret = memo->Caret();
    // CreateCaret does nothing for the default shape. After a width is set, it still does nothing
    // while the memo lacks focus. Gaining focus then creates the caret.
    caret.CreateCaret();
    EXPECT_FALSE(caret.Created()); // default shape
    caret.SetWidth(4);
    caret.CreateCaret();
    EXPECT_FALSE(caret.Created()); // no focus
    form.show();
    QApplication::setActiveWindow(&form);
    memo->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }));
    EXPECT_TRUE(caret.Created());
    EXPECT_EQ(memo->cursorWidth(), 0); // the memo draws the shape itself
    // Setting an empty picture leaves the caret no longer created.
    caret.SetBitmap(QImage());
    EXPECT_FALSE(caret.Created());
}

TEST(Caret, ACaretShapeGoesWithTheFocusAndIsDrawnNoMore)
{
    TCustomForm form(nullptr);
    auto* memo = new TExMemo(&form, &form);
    memo->SetBounds(0, 0, 200, 100);
    auto* other = new TWinControl(&form, &form);
    other->SetBounds(0, 110, 50, 20);
    other->setFocusPolicy(Qt::StrongFocus);
    memo->Caret().SetWidth(6);
    memo->Caret().SetHeight(12);
    form.resize(300, 200);
    form.show();
    QApplication::setActiveWindow(&form);
    memo->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }));
    // The middle of the block, in the memo's own picture.
    const QPoint block = memo->viewport()->mapTo(memo, memo->cursorRect().topLeft() + QPoint(3, 6));
    const QColor ink = memo->palette().color(QPalette::Text);
    // The block is drawn in the text colour, so a text-coloured pixel at that point means the
    // block is shown.
    const auto blockShown = [&] { return QColor(memo->grab().toImage().pixel(block)) == ink; };
    EXPECT_TRUE(blockShown());

    other->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    EXPECT_FALSE(memo->Caret().Created());
    // Over two blinks the block never comes back.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(blockShown()) << i;
        QTest::qWait(200);
    }
}

TEST(Caret, AnEmptyPictureIsNotStoredAndAPictureRoundTrips)
{
    TWinControl owner(nullptr);
    TExCaret caret(&owner);
    // A caret without a picture stores no data. A picture written out and read back by another
    // caret keeps its size and pixel colour.
    EXPECT_TRUE(caret.CaretBitmapData().isEmpty());
    QImage picture(2, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    caret.SetBitmap(picture);
    TExCaret other(&owner);
    other.ReadCaretBitmap(caret.CaretBitmapData());
    EXPECT_EQ(other.Bitmap().size(), QSize(2, 6));
    EXPECT_EQ(QColor(other.Bitmap().pixel(1, 5)), QColor(Qt::red));
}
