// The spin edit in a dialog: reading and writing its value in the three types, the bounds while
// typing, on steps and on leaving the field, the keys it takes and refuses, decimal separators
// of the user's locale, the step buttons, right-to-left reading and a bevel ring.

#include "ExLib/run/edits/ExSpinEdit.h"

#include "Platform/controls/Forms.h"
#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/graphics/Colors.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sets the user's locale for one test.
struct ScopedLocale {
    // Saved is built from the current default before the constructor body replaces that default,
    // so the destructor restores the locale that was in force before the test.
    QLocale Saved;
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(Saved); }
};

// A dialog that records the dialog keys it receives.
class Dialog : public TCustomForm {
public:
    Dialog() : TCustomForm(nullptr) { resize(300, 200); }
    // The wParam of each CM_DIALOGKEY, in arrival order. The message still goes on to the form's
    // own handling.
    std::vector<WPARAM> DialogKeys;

protected:
    void WndProc(TMessage& m) override
    {
        if (m.Msg == CM_DIALOGKEY)
            DialogKeys.push_back(m.WParam);
        TCustomForm::WndProc(m);
    }
};

struct SpinEditFixture : ::testing::Test {
    Dialog dialog;
    // Members are built in declaration order, so the dialog exists before the edit that is handed
    // its address.
    TExSpinEdit* edit = new TExSpinEdit(&dialog, &dialog);
    int changes = 0;
    int tops = 0;
    int bottoms = 0;

    SpinEditFixture()
    {
        edit->OnChange = [this](TObject*) { ++changes; };
        edit->OnTopClick = [this](TObject*) { ++tops; };
        edit->OnBottomClick = [this](TObject*) { ++bottoms; };
        // Error beeps are switched off for every test.
        edit->SetBeepOnError(false);
    }
    // Sends each character as a separate key press.
    void Type(const char* keys) { QTest::keyClicks(edit, keys); }
};

} // namespace

TEST_F(SpinEditFixture, IntValueTruncatesTowardZeroAndUnreadableTextReadsAsTheLowerBound)
{
    edit->SetValueType(TValueType::vtFloat);
    struct Case {
        const char* Text;
        int Int;
    };
    const ScopedLocale c(QLocale::c());
    // The C locale makes '.' the decimal separator. IntValue truncates toward zero, so -0.5 gives
    // 0 and -2.7 gives -2, not -3.
    for (const Case& k : std::vector<Case>{{"12.7", 12}, {"-0.5", 0}, {"-2.7", -2}, {"65535.9", 65535}}) {
        edit->SetText(k.Text);
        EXPECT_EQ(edit->IntValue(), k.Int) << k.Text;
    }
    // This field has no parent. Text it cannot read falls back to the lower bound, so empty text
    // gives 1.
    TExSpinEdit field(nullptr);
    field.SetMinValue(1);
    field.SetText("");
    EXPECT_EQ(field.IntValue(), 1);
    field.SetMinValue(2.5);
    field.SetText("x");
    EXPECT_EQ(field.IntValue(), 2); // rounded half to even
}

TEST_F(SpinEditFixture, TypingBeyondTheUpperBoundCutsToItAtOnce)
{
    // Setting an upper bound turns both checks on.
    edit->SetMaxValue(65535);
    EXPECT_TRUE(edit->CheckMinValue());
    EXPECT_TRUE(edit->CheckMaxValue());
    edit->SetText("6553");
    edit->setCursorPosition(4);
    changes = 0;
    // Typing 9 after 6553 gives 65539, which is over 65535. The text is cut to the bound at once,
    // one change is reported, and the caret stays after the typed digit.
    Type("9");
    EXPECT_EQ(edit->Text(), "65535");
    EXPECT_EQ(edit->cursorPosition(), 5); // where typing left it
    EXPECT_EQ(changes, 1);
    // Leading zeros vanish while typing.
    edit->SetText("");
    // An empty text shows as 0, and a digit typed in front of that 0 gives 70.
    EXPECT_EQ(edit->Text(), "0");
    edit->setCursorPosition(0);
    Type("7");
    EXPECT_EQ(edit->Text(), "70");
}

TEST_F(SpinEditFixture, TheTimeOutFieldShowsItsLowerBoundWhenEmptied)
{
    edit->SetMinValue(1);
    edit->SetMaxValue(65535);
    // With checking on change, erasing everything falls below the lower bound 1, so the text
    // becomes 1 at once rather than empty or 0.
    edit->CheckOptions = {coCheckOnChange, coCheckOnExit};
    edit->SetValue(60);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "1");
}

TEST_F(SpinEditFixture, CheckValueWithCrossedBoundsTestsTheValueItself)
{
    edit->SetMinValue(10);
    edit->SetMaxValue(5);
    ASSERT_TRUE(edit->CheckMinValue() && edit->CheckMaxValue());
    // With crossed bounds, the upper one is tested first and then the lower one. 7 and 20 are
    // above 5 and become 5. 3 and 5 are not above 5 but are below 10, so they become 10.
    for (auto [in, out] : std::vector<std::pair<double, double>>{{3, 10}, {7, 5}, {20, 5}, {5, 10}})
        EXPECT_EQ(edit->CheckValue(in), out) << in;
}

TEST_F(SpinEditFixture, AZeroUpperBoundOnAFieldFromZeroSwitchesBothChecksOff)
{
    // A maximum of 100 turns both checks on. Setting it back to 0 while the minimum is 0 switches
    // both off, so -5 and 500 are kept as typed.
    edit->SetMaxValue(100);
    edit->SetMaxValue(0);
    EXPECT_FALSE(edit->CheckMinValue());
    EXPECT_FALSE(edit->CheckMaxValue());
    edit->SetValue(-5);
    EXPECT_EQ(edit->Text(), "-5");
    edit->SetValue(500);
    // Setting 100 again turns both checks back on and cuts 500 to 100.
    edit->SetMaxValue(100);
    EXPECT_EQ(edit->Text(), "100");
    EXPECT_TRUE(edit->CheckMinValue() && edit->CheckMaxValue());

    // The same bound again does not rewrite the text.
    edit->CheckOptions = {};
    // With check options empty, setting the same bound 100 again leaves 0042 as written.
    edit->SetText("0042");
    edit->SetMaxValue(100);
    EXPECT_EQ(edit->Text(), "0042");
}

TEST_F(SpinEditFixture, StepsStopAtTheBoundButStillReportTheClick)
{
    // Up from 9 reaches 10. A second Up cannot pass 10, so no change is reported, but OnTopClick
    // still fires.
    edit->SetMaxValue(10);
    edit->SetValue(9);
    changes = 0;
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->Text(), "10");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tops, 1);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->Text(), "10");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tops, 2);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->Text(), "9");
    EXPECT_EQ(bottoms, 1);
}

TEST_F(SpinEditFixture, EachWheelNotificationStepsOnceWhateverItsSize)
{
    const auto wheel = [&](int delta) {
        // The delta goes in the high 16 bits of wParam, as in WM_MOUSEWHEEL; the uint16 cast keeps
        // a negative delta as its 16-bit two's complement. As the steps show, 360 and 1 each step
        // up by one, while 0 and -720 each step down by one.
        edit->Perform(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16, 0);
    };
    wheel(360);
    EXPECT_EQ(edit->Text(), "1");
    wheel(1);
    EXPECT_EQ(edit->Text(), "2");
    wheel(0);
    EXPECT_EQ(edit->Text(), "1");
    wheel(-720);
    EXPECT_EQ(edit->Text(), "0");
}

TEST_F(SpinEditFixture, AReadOnlyFieldChangesOnNoStepAndReportsNone)
{
    // On a read-only field, keys, the wheel and direct clicks all leave 0, and no click event
    // fires.
    edit->setReadOnly(true);
    QTest::keyClick(edit, Qt::Key_Up);
    edit->Perform(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0);
    edit->UpClick(nullptr);
    edit->DownClick(nullptr);
    EXPECT_EQ(edit->Text(), "0");
    EXPECT_EQ(tops + bottoms, 0);
}

TEST_F(SpinEditFixture, WithTheEditorDisabledOnlyTheButtonsChangeTheValue)
{
    // With EditorEnabled false, typing, Backspace, paste and cut are all ignored; only UpClick
    // moves the value.
    edit->EditorEnabled = false;
    edit->setCursorPosition(1);
    Type("5");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "0");
    edit->UpClick(nullptr);
    EXPECT_EQ(edit->Text(), "1");
    QApplication::clipboard()->setText("42");
    edit->selectAll();
    edit->Perform(WM_PASTE);
    edit->Perform(WM_CUT);
    EXPECT_EQ(edit->Text(), "1");
}

TEST_F(SpinEditFixture, WithoutClipboardCommandsNoClipboardKeyHasAnEffect)
{
    // With no clipboard commands, Ctrl+C leaves the clipboard alone, and Ctrl+V, Ctrl+X and Ctrl+Z
    // leave the text alone.
    edit->SetClipboardCommands({});
    edit->SetValue(77);
    QApplication::clipboard()->setText("untouched");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
    QApplication::clipboard()->setText("5");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "77");
}

TEST_F(SpinEditFixture, FloatFieldsFollowTheLocalesDecimalSeparator)
{
    // In the German locale, ',' separates decimals and '.' groups thousands. 1234.5 shows as
    // 1234,50, or as 1.234,50 with thousands on, and Value reads the grouped text back.
    const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    edit->CheckOptions = {};
    edit->SetValueType(TValueType::vtFloat);
    edit->SetValue(1234.5);
    EXPECT_EQ(edit->Text(), "1234,50");
    edit->SetThousands(true);
    EXPECT_EQ(edit->Text(), "1.234,50");
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.5);
    edit->SetThousands(false);

    // "." types the locale's separator; a second one moves the caret behind the first.
    edit->SetText("12");
    edit->setCursorPosition(2);
    Type(".");
    EXPECT_EQ(edit->Text(), "12,");
    edit->setCursorPosition(0);
    // With the caret at 0, a second separator is not inserted; the caret moves to 3, just after
    // the existing separator.
    Type(",");
    EXPECT_EQ(edit->Text(), "12,");
    EXPECT_EQ(edit->cursorPosition(), 3);
    // One 'e' is taken as the exponent and a second one is refused. 12,5e2 then reads as 12.5 ×
    // 100 = 1250.
    Type("5e");
    Type("e");
    EXPECT_EQ(edit->Text(), "12,5e");
    Type("2");
    EXPECT_DOUBLE_EQ(edit->Value(), 1250);
}

TEST_F(SpinEditFixture, HexadecimalValuesRoundTripInThirtyTwoBits)
{
    edit->CheckOptions = {};
    // Hex text is written in upper case and read in either case, so "ff" gives 255.
    edit->SetValueType(TValueType::vtHex);
    edit->SetValue(255);
    EXPECT_EQ(edit->Text(), "FF");
    edit->SetText("ff");
    EXPECT_EQ(edit->Value(), 255);
    // Negative values are written in the width they are read in.
    edit->SetValue(-1);
    // In 32-bit two's complement, -1 is FFFFFFFF and -255 is FFFFFF01, and both read back as the
    // negative value.
    EXPECT_EQ(edit->Text(), "FFFFFFFF");
    EXPECT_EQ(edit->Value(), -1);
    edit->SetValue(-255);
    EXPECT_EQ(edit->Text(), "FFFFFF01");
    EXPECT_EQ(edit->IntValue(), -255);
    // 1FFFFFFFF needs 33 bits.
    edit->SetText("1FFFFFFFF");
    EXPECT_EQ(edit->Value(), 0); // unreadable: the lower bound

    TExSpinEdit other(nullptr);
    // The increment is set while the type is integer and checked after switching to hex: 0.5
    // becomes 1, 2.5 becomes 2 and 3.5 becomes 4.
    for (auto [from, to] : std::vector<std::pair<double, double>>{{0.5, 1}, {2.5, 2}, {3.5, 4}}) {
        other.SetValueType(TValueType::vtInteger);
        other.SetIncrement(from);
        other.SetValueType(TValueType::vtHex);
        EXPECT_EQ(other.Increment(), to) << from;
    }
}

TEST_F(SpinEditFixture, EnterReachesTheDialogAndIsNotInsertedEscapeIsPassedOn)
{
    edit->SetValue(5);
    // Return and Escape reach the dialog as CM_DIALOGKEY with the virtual-key codes 13 and 27, and
    // neither changes the text.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), "5");
    EXPECT_NE(std::find(dialog.DialogKeys.begin(), dialog.DialogKeys.end(), WPARAM(13)), dialog.DialogKeys.end());
    EXPECT_NE(std::find(dialog.DialogKeys.begin(), dialog.DialogKeys.end(), WPARAM(27)), dialog.DialogKeys.end());
}

TEST_F(SpinEditFixture, LeavingTheFieldOutOfRangeCutsOrComplainsAndKeepsTheFocus)
{
    // A second field that takes the focus when the tested one is left.
    auto* next = new TExSpinEdit(&dialog, &dialog);
    next->move(0, 40);
    edit->SetMaxValue(100);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    edit->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));

    // Cropping: the value is cut to the bound when the field is left.
    edit->CheckOptions = {coCheckOnExit, coCropBeyondLimit};
    edit->SetText("500");
    next->SetFocus();
    // With coCropBeyondLimit, leaving the field cuts 500 to 100 without a message.
    EXPECT_EQ(edit->Text(), "100");

    // Without cropping: the range error, the text selected and the focus back in the field.
    edit->SetFocus();
    edit->CheckOptions = {coCheckOnExit};
    edit->SetText("500");
    std::vector<std::string> messages;
    auto saved = Application()->MessageBoxHook;
    // The hook catches the range message instead of showing a box. Exactly one message must come,
    // and it must start with the range text.
    Application()->MessageBoxHook = [&](const TMessageBoxRequest& r) {
        messages.push_back(r.Text);
        return IDOK;
    };
    next->SetFocus();
    // processEvents lets the queued focus handling and the message run before the checks.
    QApplication::processEvents();
    Application()->MessageBoxHook = saved;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Value must be between 0 and 100", 0), 0u);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->SelText(), "500");
}

TEST_F(SpinEditFixture, TheUpDownButtonsStepAndReturnToTheMiddle)
{
    edit->SetButtonKind(TSpinButtonKind::bkStandard);
    TExUpDown* upDown = edit->UpDown();
    ASSERT_NE(upDown, nullptr);
    EXPECT_EQ(upDown->Width(), TExCustomSpinEdit::DefaultButtonWidth());
    // bkStandard gives an up-down control. A click near its top steps up, a click near its bottom
    // steps down, and its position goes back to 0 after each step.
    QTest::mouseClick(upDown, Qt::LeftButton, {}, QPoint(3, 2));
    EXPECT_EQ(edit->Text(), "1");
    EXPECT_EQ(upDown->Position(), 0);
    QTest::mouseClick(upDown, Qt::LeftButton, {}, QPoint(3, upDown->Height() - 2));
    QTest::mouseClick(upDown, Qt::LeftButton, {}, QPoint(3, upDown->Height() - 2));
    EXPECT_EQ(edit->Text(), "-1");
    EXPECT_EQ(tops, 1);
    EXPECT_EQ(bottoms, 2);
    // The text stops before the buttons.
    EXPECT_EQ(edit->textMargins().right(), upDown->Width() + 2);

    // The drawn buttons step the same way.
    edit->SetButtonKind(TSpinButtonKind::bkDiagonal);
    ASSERT_NE(edit->SpinButton(), nullptr);
    EXPECT_EQ(edit->UpDown(), nullptr);
    // bkDiagonal replaces the up-down with a spin button. A click at (2, 2) steps up from -1 to 0.
    QTest::mouseClick(edit->SpinButton(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(edit->Text(), "0");
}

// Tab into the field selects its number when AutoSelect is on (the default) and leaves the
// caret where it was when it is off; a click into the field never selects everything.
TEST_F(SpinEditFixture, AutoSelectDecidesWhetherEnteringSelectsTheNumber)
{
    auto* before = new TExSpinEdit(&dialog, &dialog);
    before->move(0, 40);
    edit->SetValue(1234);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // AutoSelect is on by default.
    EXPECT_TRUE(edit->AutoSelect());
    for (const bool autoSelect : {true, false}) {
        SCOPED_TRACE(autoSelect ? "AutoSelect" : "no AutoSelect");
        edit->SetAutoSelect(autoSelect);
        before->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }));
        // The caret is put at 2 before tabbing in. With AutoSelect off it stays there; with it on,
        // all of 1234 is selected and the caret ends at 4.
        edit->setCursorPosition(2);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->SelText(), autoSelect ? "1234" : "");
        EXPECT_EQ(edit->cursorPosition(), autoSelect ? 4 : 2);
    }
    edit->SetAutoSelect(true);
    before->SetFocus();
    // A click into the field selects nothing, even with AutoSelect on.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->SelText(), "");
}

TEST_F(SpinEditFixture, RightToLeftPutsTheButtonsOnTheLeftAndSwapsTheAlignment)
{
    dialog.show();
    edit->resize(100, 24);
    edit->SetAlignment(taLeftJustify);
    for (const TSpinButtonKind kind : {TSpinButtonKind::bkStandard, TSpinButtonKind::bkDiagonal}) {
        edit->SetBiDiMode(TBiDiMode::bdLeftToRight);
        edit->SetButtonKind(kind);
        // The standard kind has an UpDown, while the diagonal kind keeps its buttons in
        // ButtonContainer, so whichever is present is taken.
        QWidget* buttons = edit->UpDown() ? static_cast<QWidget*>(edit->UpDown()) : edit->ButtonContainer();
        // In a 100-pixel field read left to right, the buttons lie right of x 50. Right to left,
        // they start before x 5, and left alignment turns into right alignment.
        EXPECT_GT(buttons->x(), 50);
        EXPECT_EQ(edit->alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter), Qt::AlignLeft);
        edit->SetBiDiMode(TBiDiMode::bdRightToLeft);
        buttons = edit->UpDown() ? static_cast<QWidget*>(edit->UpDown()) : edit->ButtonContainer();
        EXPECT_LT(buttons->x(), 5);
        EXPECT_EQ(edit->alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter), Qt::AlignRight);
        EXPECT_EQ(edit->textMargins().left(), edit->ButtonWidth() + 1);
        // Drawn: the number stands at the right, beside no button.
        edit->SetValue(7);
        const QImage image = edit->grab().toImage();
        const QColor ink = edit->palette().color(QPalette::Text);
        // Finds the rightmost text-coloured pixel right of the buttons. It must lie beyond x 80,
        // so the digit stands at the far side from the buttons.
        int inkRight = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (QColor(image.pixel(x, y)) == ink && x > buttons->geometry().right())
                    inkRight = std::max(inkRight, x);
        EXPECT_GT(inkRight, 80) << static_cast<int>(kind);
    }
}

TEST_F(SpinEditFixture, TheButtonsStandInsideABevelRing)
{
    dialog.show();
    edit->SetButtonKind(TSpinButtonKind::bkStandard);
    edit->SetAutoSize(false);
    edit->resize(100, 30);
    // The up-down's place is taken before the bevel is set. A flat 3-pixel bevel moves its right
    // edge 3 pixels in and its top 3 pixels down.
    const QRect before = edit->UpDown()->geometry();
    edit->SetBevelKind(TBevelKind::bkFlat);
    edit->SetBevelInner(TBevelCut::bvNone);
    edit->SetBevelWidth(3);
    const QRect after = edit->UpDown()->geometry();
    EXPECT_EQ(after.right(), before.right() - 3);
    EXPECT_EQ(after.top(), before.top() + 3);
    const QImage image = edit->grab().toImage();
    // Pixels at x 1 and x 98 on row 15 must both have the button shadow colour, so the ring is
    // drawn on both sides.
    EXPECT_EQ(QColor(image.pixel(1, 15)), ToQColor(clBtnShadow));
    EXPECT_EQ(QColor(image.pixel(98, 15)), ToQColor(clBtnShadow));
}
