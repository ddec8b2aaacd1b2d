// The combo edit in a dialog: its button and click key, read-only and direct-input modes,
// groups of edits, the button's width and pictures, and the disabled look.

#include "ExLib/run/edits/ExComboEdit.h"

#include "Platform/controls/ActnList.h"
#include "Platform/controls/Forms.h"
#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QCompleter>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

struct ComboFixture : ::testing::Test {
    TCustomForm dialog{nullptr};
    // edit is built by Make before the constructor body runs, which works only because members are
    // initialised in declaration order and dialog is declared first; moving edit above dialog
    // would hand Make a parent that does not exist yet.
    TExCustomComboEdit* edit = Make("first", 0);
    int buttonClicks = 0;

    ComboFixture()
    {
        dialog.resize(300, 200);
        dialog.show();
        // The handler only counts, so a test tells a button action from no action by comparing
        // buttonClicks before and after a key or click.
        edit->OnButtonClick = [this](TObject*) { ++buttonClicks; };
    }
    // The dialog is passed as both constructor arguments, and each edit made here is 150 wide and
    // 21 high, stacked by the given top offset so several edits do not overlap.
    TExCustomComboEdit* Make(const std::string& name, int top)
    {
        auto* e = new TExCustomComboEdit(&dialog, &dialog);
        e->SetName(name);
        e->SetBounds(0, top, 150, 21);
        return e;
    }
};

// The dark pixels of each row of a picture.
std::vector<int> DarkColumns(const QImage& image, int row)
{
    // Collects, left to right, the x positions in the given row whose grey value is below 128; a
    // row dark at 1, 2 and 6 gives {1, 2, 6}.
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, row)) < 128)
            columns.push_back(x);
    return columns;
}

} // namespace

TEST_F(ComboFixture, AFreshEditIs21HighWithA21PixelButtonInsideItsRightEdge)
{
    // The button lies within the rightmost 24 pixels (21 plus up to 3 of frame), and the right
    // text margin is the button width plus 2, so text stops 23 pixels short of the edge.
    EXPECT_GE(edit->Height(), 21);
    EXPECT_EQ(edit->ButtonWidth(), 21);
    const QRect button = edit->ButtonContainer()->geometry();
    EXPECT_LE(button.right(), edit->Width() - 1);
    EXPECT_GE(button.left(), edit->Width() - 21 - 3);
    EXPECT_EQ(edit->textMargins().right(), 21 + 2);
}

TEST_F(ComboFixture, TheEditGrowsToItsFontButNeverShrinks)
{
    // The minimum height is the font's line height plus 8 with a frame, or plus 6 when flat; a
    // smaller request is raised to it and a larger one such as 80 is kept. A line height of 35
    // gives 43, or 41 when flat.
    const auto textHeight = [this] { return QFontMetrics(edit->font()).height(); };
    EXPECT_GE(edit->Height(), textHeight() + 8);
    QFont big = edit->font();
    big.setPixelSize(30);
    edit->setFont(big);
    EXPECT_EQ(edit->Height(), textHeight() + 8);
    edit->SetBounds(0, 0, 150, 10);
    EXPECT_EQ(edit->Height(), textHeight() + 8);
    edit->SetFlat(true);
    edit->SetBounds(0, 0, 150, 10);
    EXPECT_EQ(edit->Height(), textHeight() + 6);
    edit->SetBounds(0, 0, 150, 80);
    EXPECT_EQ(edit->Height(), 80);
}

TEST_F(ComboFixture, AltDownClicksTheButtonUnlessItHasNoWidth)
{
    // Alt+Down acts as the click key: it and a click inside the button each add one to
    // buttonClicks, but once the button width is 0 the key fires nothing.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(buttonClicks, 1);
    QTest::mouseClick(edit->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(buttonClicks, 2);
    edit->SetButtonWidth(0);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(buttonClicks, 2);
}

TEST_F(ComboFixture, WithoutDirectInputTypingCutAndPasteDoNothingButTheButtonWorks)
{
    // With direct input off, typed keys, paste and cut all leave "kept" in place even with the
    // whole text selected, yet Alt+Down still reaches the button handler.
    edit->SetText("kept");
    edit->SetDirectInput(false);
    QTest::keyClicks(edit, "xy");
    QApplication::clipboard()->setText("pasted");
    edit->selectAll();
    edit->Perform(WM_PASTE);
    edit->Perform(WM_CUT);
    EXPECT_EQ(edit->Text(), "kept");
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(buttonClicks, 1);

    // Read-only: no button action either, and only copying is left.
    edit->SetDirectInput(true);
    // Read-only goes further than turning off direct input: the click key is ignored and
    // ClipboardCommands is cut down to caCopy alone.
    edit->SetReadOnly(true);
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(edit->ClipboardCommands(), TExClipboardCommands{caCopy});
}

TEST_F(ComboFixture, TypingIntoAnEditOfAGroupEmptiesTheOthersOfThatGroup)
{
    TExCustomComboEdit* second = Make("second", 30);
    TExCustomComboEdit* third = Make("third", 60);
    TExCustomComboEdit* outsider = Make("outsider", 90);
    // Only the three edits given group index 1 are linked; outsider keeps its default group, so
    // its text survives the keystroke.
    for (TExCustomComboEdit* e : {edit, second, third})
        e->SetGroupIndex(1);
    second->SetText("two");
    third->SetText("three");
    outsider->SetText("four");
    // One typed character in edit is enough to empty second and third, while the edit typed into
    // keeps its own new text.
    QTest::keyClicks(edit, "a");
    EXPECT_EQ(edit->Text(), "a");
    EXPECT_EQ(second->Text(), "");
    EXPECT_EQ(third->Text(), "");
    EXPECT_EQ(outsider->Text(), "four");
}

TEST_F(ComboFixture, AWidthBelowTwoHidesTheButtonAndALaterWidthShowsItAgain)
{
    // A width of 1 counts as below two: the container is hidden, ButtonWidth reads 0 and the right
    // text margin drops to 0 rather than 0 + 2.
    edit->SetButtonWidth(1);
    EXPECT_FALSE(edit->ButtonContainer()->isVisibleTo(edit));
    EXPECT_EQ(edit->ButtonWidth(), 0);
    EXPECT_EQ(edit->textMargins().right(), 0);
    edit->SetButtonWidth(20);
    EXPECT_TRUE(edit->ButtonContainer()->isVisibleTo(edit));
    EXPECT_EQ(edit->ButtonWidth(), 20);
    // Hiding with SetShowButton keeps the stored width of 20, which the button gets back when
    // shown again.
    edit->SetShowButton(false);
    EXPECT_FALSE(edit->ButtonContainer()->isVisibleTo(edit));
    EXPECT_EQ(edit->ButtonWidth(), 20);
    edit->SetShowButton(true);
    EXPECT_EQ(edit->Button()->Width(), 20);
    // A button as wide as the edit is refused.
    edit->SetButtonWidth(150);
    EXPECT_EQ(edit->ButtonWidth(), 20);
}

TEST(ComboGlyphs, TheEllipsisOfA21PixelButtonHasThreeDotsAt1And6And11)
{
    // A 21 pixel button gives a 15 by 4 picture: rows 1 and 2 hold three dots two pixels wide
    // starting at columns 1, 6 and 11, five apart, with blank rows 0 and 3 around them.
    const QImage dots = EllipsisGlyph(21);
    ASSERT_EQ(dots.size(), QSize(15, 4));
    EXPECT_EQ(DarkColumns(dots, 1), (std::vector<int>{1, 2, 6, 7, 11, 12}));
    EXPECT_EQ(DarkColumns(dots, 2), DarkColumns(dots, 1));
    EXPECT_TRUE(DarkColumns(dots, 0).empty());
    EXPECT_TRUE(DarkColumns(dots, 3).empty());
    // Narrow buttons shrink the picture: width 4 leaves a single column, and width 13 packs the
    // dots at 0, 3 and 6, with only column 6 of the third dot dark.
    EXPECT_EQ(EllipsisGlyph(4).width(), 1);
    EXPECT_EQ(DarkColumns(EllipsisGlyph(13), 1), (std::vector<int>{0, 1, 3, 4, 6}));
}

TEST_F(ComboFixture, PictureKindsGiveTheButtonItsPicture)
{
    // The ellipsis kind uses the same 15 by 4 picture as a 21 pixel button.
    edit->SetImageKind(TExImageKind::ikEllipsis);
    EXPECT_EQ(edit->Glyph().size(), QSize(15, 4));
    edit->SetButtonFlat(true);
    // With a flat button, the drop-down kind sizes the button to the style's scroll bar extent and
    // draws its own 7 by 4 arrow instead of a themed one.
    edit->SetImageKind(TExImageKind::ikDropDown);
    EXPECT_EQ(edit->ButtonWidth(), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_FALSE(edit->Button()->ThemedDropDown);
    EXPECT_EQ(edit->Glyph().size(), QSize(7, 4));
    // A stored legacy kind loads as the picture kind of the same position.
    EXPECT_TRUE(edit->ReadLegacyProperty("GlyphKind", "GKELLIPSIS"));
    EXPECT_EQ(edit->ImageKind(), TExImageKind::ikEllipsis);
    EXPECT_FALSE(edit->ReadLegacyProperty("Caption", "x"));
}

TEST_F(ComboFixture, ADisabledEditShowsItsTextInItsDisabledColours)
{
    edit->SetText("C:/Program Files/a rather long path that does not fit");
    // Disabling puts the window colour behind the text and grey on it, and disables the button
    // too; SetDisabledColor afterwards replaces only the background.
    edit->SetEnabled(false);
    EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Base), ToQColor(clWindow));
    EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Text), ToQColor(clGrayText));
    EXPECT_FALSE(edit->Button()->Enabled());
    edit->SetDisabledColor(clYellow);
    EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Base), QColor(Qt::yellow));
}

TEST_F(ComboFixture, ADisabledEditShowsALongTextFromItsStart)
{
    // start holds only the first 10 characters, which fit, so its disabled picture shows how the
    // start of the long path ought to look.
    TExCustomComboEdit* start = Make("start", 40);
    start->show();
    const std::string path = "/home/user/projects/a rather long path that does not fit into the box";
    start->SetText(path.substr(0, 10));
    start->SetEnabled(false);
    edit->SetText(path);
    edit->SetEnabled(false);
    QApplication::processEvents();
    // Left of where the short text ends.
    const int shown = QFontMetrics(edit->font()).horizontalAdvance(QString::fromStdString(path.substr(0, 5)));
    const auto picture = [shown](QWidget* w) {
        QImage image(w->size(), QImage::Format_RGB32);
        w->render(&image);
        // Rendering both widgets into RGB32 images and cropping to the same strip makes the
        // comparison pixel exact.
        return image.copy(0, 0, shown, image.height());
    };
    EXPECT_EQ(picture(edit), picture(start));
    // Text given while disabled starts there too.
    edit->SetText(path + " and more");
    EXPECT_EQ(picture(edit), picture(start));
}

TEST_F(ComboFixture, CompletionOffersTheEditsItems)
{
    edit->CompletionItems().Add("alpha");
    edit->CompletionItems().Add("beta");
    // acoAutoSuggest creates a completer over the two items and installs it as the line edit's own
    // QCompleter; empty options remove it again.
    edit->SetAutoCompleteOptions({acoAutoSuggest});
    ASSERT_NE(edit->Completer(), nullptr);
    EXPECT_EQ(edit->completer(), edit->Completer());
    EXPECT_EQ(edit->Completer()->model()->rowCount(), 2);
    edit->SetAutoCompleteOptions({});
    EXPECT_EQ(edit->completer(), nullptr);
}

TEST_F(ComboFixture, DeleteEmptiesEvenAReadOnlyEdit)
{
    edit->SetText("chosen");
    edit->SetReadOnly(true);
    // WM_CLEAR empties the text even though the edit is read-only.
    edit->Perform(WM_CLEAR);
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(ComboFixture, TheCompletionListFollowsTheItemsAsTheyChange)
{
    edit->CompletionItems().Add("alpha");
    edit->SetAutoCompleteOptions({acoAutoSuggest});
    ASSERT_NE(edit->Completer(), nullptr);
    EXPECT_EQ(edit->Completer()->model()->rowCount(), 1);
    // The completer's model follows the items: each Add or Clear shows at once in rowCount without
    // setting the options again.
    edit->CompletionItems().Add("alpine");
    EXPECT_EQ(edit->Completer()->model()->rowCount(), 2);
    edit->CompletionItems().Clear();
    EXPECT_EQ(edit->Completer()->model()->rowCount(), 0);
}

// The completion options, typed: appending beside suggesting, Up and Down dropping the list,
// Tab stepping through it, and right-to-left reading.
TEST_F(ComboFixture, CompletionOptionsActOnTheKeys)
{
    for (const char* item : {"alpha", "alpine", "beta"})
        edit->CompletionItems().Add(item);
    // Focus and an active window are set first so the completer reacts to the typed keys; with
    // acoAutoAppend, "alp" grows to the first match and the added "ha" is left selected.
    edit->SetAutoCompleteOptions({acoAutoSuggest, acoAutoAppend});
    edit->setFocus();
    QApplication::setActiveWindow(&dialog);
    QTest::keyClicks(edit, "alp");
    QApplication::processEvents();
    EXPECT_EQ(edit->Text(), "alpha") << "the first suggestion's rest is appended";
    EXPECT_EQ(edit->selectedText(), "ha");
    // Backspace removes the selected "ha", and because this is a deletion nothing is appended
    // again, leaving "alp".
    QTest::keyClick(edit, Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_EQ(edit->Text(), "alp") << "deleting appends nothing";
    edit->Completer()->popup()->hide();

    // New options reconfigure the same completer: acoRTLReading turns the popup right to left, and
    // with an empty text Down shows all three items.
    edit->SetAutoCompleteOptions({acoAutoSuggest, acoUpDownKeyDropsList, acoUseTab, acoRTLReading});
    EXPECT_EQ(edit->Completer()->popup()->layoutDirection(), Qt::RightToLeft);
    edit->SetText("");
    QTest::keyClick(edit, Qt::Key_Down);
    QAbstractItemView* list = edit->Completer()->popup();
    ASSERT_TRUE(list->isVisible()) << "Down drops the whole list";
    EXPECT_EQ(edit->Completer()->completionCount(), 3);
    // Inside the popup Tab moves the current row from none to 0, then to 1, and Backtab goes back
    // to 0.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Backtab);
    EXPECT_EQ(list->currentIndex().row(), 0);
    list->hide();

    // Without acoRTLReading the popup turns left to right again, and without acoUpDownKeyDropsList
    // Down shows nothing.
    edit->SetAutoCompleteOptions({acoAutoSuggest});
    EXPECT_EQ(edit->Completer()->popup()->layoutDirection(), Qt::LeftToRight);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_FALSE(edit->Completer()->popup()->isVisible()) << "without the option Down drops nothing";
}

TEST_F(ComboFixture, ABoundCommandGivesTheEditItsHintImageKeyAndHandlerAndOnlyLinkedValuesFollowIt)
{
    // The 16 by 16 image list reaches the edit only through the action list the action joins.
    TImageList images(nullptr, 16, 16);
    TActionList list;
    list.Images = &images;
    TAction browse("acBrowse", "Browse", ShortCut(VK_F4, {}), nullptr);
    list.Add(&browse);
    browse.setToolTip(QStringLiteral("Choose a folder"));
    browse.SetImageIndex(1);
    int runs = 0;
    browse.OnExecute = [&](TObject*) { ++runs; };
    // Clearing the fixture handler makes the action's OnExecute the only thing the button can run.
    edit->OnButtonClick = nullptr;

    // Binding takes the action's tooltip, image index, image list and shortcut into the edit; the
    // button click and F4 then each run the action once.
    edit->SetAction(&browse);
    EXPECT_EQ(edit->Action(), &browse);
    EXPECT_EQ(edit->ButtonHint(), "Choose a folder");
    EXPECT_EQ(edit->ImageIndex(), 1);
    EXPECT_EQ(edit->Images(), &images);
    EXPECT_EQ(edit->ClickKey, ShortCut(VK_F4, {}));
    QTest::mouseClick(edit->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(runs, 1) << "the button runs the command";
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_EQ(runs, 2) << "so does the command's key";

    // Tooltip changes keep reaching the hint until SetButtonHint gives the edit its own; the image
    // index and enabled state, never set on the edit, keep following.
    browse.setToolTip(QStringLiteral("Pick a folder"));
    EXPECT_EQ(edit->ButtonHint(), "Pick a folder");
    edit->SetButtonHint("my own");
    browse.setToolTip(QStringLiteral("Another"));
    EXPECT_EQ(edit->ButtonHint(), "my own") << "a hint of the edit's own is no longer linked";
    browse.SetImageIndex(2);
    EXPECT_EQ(edit->ImageIndex(), 2);
    browse.SetEnabled(false);
    EXPECT_FALSE(edit->Enabled());

    // After unbinding nothing follows any more: the index stays at 2 when the action moves to 3.
    edit->SetAction(nullptr);
    EXPECT_EQ(edit->Action(), nullptr);
    browse.SetImageIndex(3);
    EXPECT_EQ(edit->ImageIndex(), 2);
}

namespace {

// An edit with a popup of its own that notes each layout and popup step it is asked for.
class TTracingComboEdit : public TExCustomComboEdit {
public:
    using TExCustomComboEdit::TExCustomComboEdit;
    // Steps records, in call order, the overridden hooks that ran; tests clear it before each
    // phase.
    std::vector<std::string> Steps;
    // RevealedAt keeps the screen position handed to RevealPopup.
    QPoint RevealedAt;
    // Added after the base margins, so a test can see AddButtonMargin feed textMargins.
    int ExtraLeftMargin = 0;
    struct TList : QWidget {
        // A fixed 80 by 40 size hint lets the test work out where the popup must appear.
        QSize sizeHint() const override { return {80, 40}; }
    } List;

protected:
    void RelayoutEdit() override
    {
        Steps.push_back("relayout");
        TExCustomComboEdit::RelayoutEdit();
    }
    // Only records the call and does not call the base version.
    void PlaceButtonHook() override { Steps.push_back("place"); }
    void AddButtonMargin(int& left, int& right) override
    {
        TExCustomComboEdit::AddButtonMargin(left, right);
        left += ExtraLeftMargin;
    }
    // Hands over List each time a popup is about to be shown.
    void PreparePopup() override { SetPopup(&List); }
    void RevealPopup(int x, int y) override
    {
        Steps.push_back("reveal");
        RevealedAt = QPoint(x, y);
        // The base version is called after recording, so List is really shown at the given point.
        TExCustomComboEdit::RevealPopup(x, y);
    }
    void ConcealPopup() override
    {
        Steps.push_back("conceal");
        TExCustomComboEdit::ConcealPopup();
    }
};

} // namespace

TEST_F(ComboFixture, ADescendantTakesPartInLayoutAndInShowingAndHidingItsPopup)
{
    auto* traced = new TTracingComboEdit(&dialog, &dialog);
    traced->SetBounds(0, 60, 150, 21);
    traced->show();
    traced->Steps.clear();

    // Becoming flat removes the frame, which needs a relayout that itself places the button; a
    // plain resize only places it.
    traced->SetFlat(true);
    EXPECT_EQ(traced->Steps, (std::vector<std::string>{"relayout", "place"})) << "the frame went";
    traced->Steps.clear();
    traced->ExtraLeftMargin = 5;
    traced->resize(160, 21);
    EXPECT_EQ(traced->Steps, std::vector<std::string>{"place"});
    // The left margin is only ExtraLeftMargin's 5, and the right is the container width plus 2, as
    // for a plain edit.
    EXPECT_EQ(traced->textMargins(), QMargins(5, 0, traced->ButtonContainer()->width() + 2, 0));

    traced->Steps.clear();
    int hidden = 0;
    traced->OnAfterPopupHide = [&](TObject*) { ++hidden; };
    // The first click opens the popup through RevealPopup alone and makes List visible.
    QTest::mouseClick(traced->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(traced->Steps, std::vector<std::string>{"reveal"});
    EXPECT_TRUE(traced->PopupVisible());
    EXPECT_TRUE(traced->List.isVisible());
    const QPoint origin = traced->mapToGlobal(QPoint(0, 0));
    // The popup's right edge meets the edit's and its top meets the edit's bottom: an edit at
    // global (100, 200), 160 wide and 21 high, reveals an 80 wide list at (180, 221).
    EXPECT_EQ(traced->RevealedAt, QPoint(origin.x() + 160 - 80, origin.y() + 21)) << "right edges aligned, below";
    EXPECT_EQ(traced->List.pos(), traced->RevealedAt);

    // A second click closes through ConcealPopup, and OnAfterPopupHide fires once.
    QTest::mouseClick(traced->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(traced->Steps, (std::vector<std::string>{"reveal", "conceal"}));
    EXPECT_FALSE(traced->PopupVisible());
    EXPECT_FALSE(traced->List.isVisible());
    EXPECT_EQ(hidden, 1);
}

// The caret drawn in a focused edit is one pixel wide, two for a bold font.
TEST_F(ComboFixture, TheCaretIsOnePixelWideTwoForABoldFont)
{
    // A second edit gives focus somewhere to go, so each pass gives edit a new focus-in with the
    // changed font.
    TExCustomComboEdit* other = Make("other", 40);
    other->show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "normal");
        other->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
        QFont font = edit->font();
        font.setBold(bold);
        edit->setFont(font);
        edit->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
        // The caret stands at the text's left margin of the empty edit; the columns there that
        // are black over the middle of the text line are the caret.
        const QImage image = edit->grab().toImage();
        const QRect text = edit->contentsRect().marginsRemoved(edit->textMargins());
        int columns = 0;
        // Scans the first 8 columns from the text's left edge; a column counts as caret only when
        // all 7 pixels around the line's middle are darker than 64.
        for (int x = text.left(); x < text.left() + 8; ++x) {
            int black = 0;
            for (int y = text.center().y() - 3; y <= text.center().y() + 3; ++y)
                black += qGray(image.pixel(x, y)) < 64;
            columns += black == 7;
        }
        EXPECT_EQ(columns, bold ? 2 : 1);
    }
}

TEST_F(ComboFixture, TheButtonsHintFollowsTheEditsShowHint)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    edit->SetButtonHint("Browse");
    // Any tooltip is hidden first, so the check sees only what a ToolTip help event sent to the
    // button at (5, 5) brings up.
    const auto hintOverButton = [this] {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), edit->Button()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(edit->Button(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hintOverButton(), "Browse");
    // With ShowHint off, the button no longer shows "Browse".
    edit->SetShowHint(false);
    EXPECT_NE(hintOverButton(), "Browse");
}
