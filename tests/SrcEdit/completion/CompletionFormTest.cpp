// The completion pop-up on its own: filtering and preselection, moving the selection by keys,
// wheel and clicks, sizing by the user, placement on the screen, and painting.

#include "SrcEdit/Source/completion/SrcEditCompletionForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Exercises the completion pop-up form on its own, without an editor; each test gets a fresh
// parentless form set to the code list type. Items and NumberedItems load the list and
// SetCurrentString filters it. Shown reads the displayed lines back through AssignedCount and
// AssignedText, and LogicalIndex maps a displayed line to its index in the item list. Keys go
// through HandleKeyDown, while the wheel and the mouse use real Qt events, sent once ShowAt has
// placed and shown the form. After each key the selected line is expected to stay inside the
// visible window.
class CompletionForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = std::make_unique<TSrcBaseCompletionProposalForm>(nullptr);
        Form->SetDisplayType(SrcCompletionType::ctCode);
    }

    // Loads the given strings as the form's items through a TStringList.
    void Items(std::initializer_list<const char*> items)
    {
        TStringList list;
        for (const char* item : items)
            list.Add(item);
        Form->SetItemList(list);
    }
    // Names the items item0, item1 and so on, so tests can count lines without caring about their
    // text.
    void NumberedItems(int count)
    {
        TStringList list;
        for (int i = 0; i < count; ++i)
            list.Add("item" + std::to_string(i));
        Form->SetItemList(list);
    }
    // The lines left after filtering, in display order, not the whole item list.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < Form->AssignedCount(); ++i)
            lines.push_back(Form->AssignedText(i));
        return lines;
    }
    // 16 is the height of the editor line, as the placement test passes it; processEvents lets the
    // show take effect, so the form has its geometry before events reach it.
    void ShowAt(int x, int y, int width = 200)
    {
        Form->PlaceAt(x, y, width, 16);
        Form->ShowPopup();
        QApplication::processEvents();
    }
    void Wheel(int delta, Qt::KeyboardModifiers modifiers = {})
    {
        // The point lies in the list area at half the form's height.
        const QPoint local(20, Form->height() / 2);
        // A negative vertical delta scrolls down the list; 120 is one notch in Qt's units.
        QWheelEvent event(local, Form->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Form.get(), &event);
    }

    std::unique_ptr<TSrcBaseCompletionProposalForm> Form;
};

} // namespace

TEST_F(CompletionForm, TheListShowsTheItemsThatStartWithTheTypedText)
{
    Form->LimitToMatchedText = true;
    // "ab" matches "Abc" and "abd" regardless of case, but not "xab", which only contains it.
    Items({"Abc", "abd", "xab"});
    Form->SetCurrentString("ab");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Abc", "abd"}));
    EXPECT_EQ(Form->LogicalIndex(1), 1);
    Form->CaseSensitive = true;
    Form->SetCurrentString("ab");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"abd"}));
    EXPECT_EQ(Form->LogicalIndex(0), 1);
    EXPECT_EQ(Form->Position(), 0);
    // No match: an empty list, the selection stays on line 0.
    Form->SetCurrentString("q");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Form->Position(), 0);
    EXPECT_EQ(Form->LogicalIndex(0), -1);
}

TEST_F(CompletionForm, MatchingComparesCharactersNotBytes)
{
    Form->LimitToMatchedText = true;
    Items({"\xC3\x84rger", "\xC3\xA4rmel", "arm"});
    // Without the locale-aware comparison only ASCII letters fold.
    Form->SetCurrentString("\xC3\xA4r");
    // Without AnsiStrings, only the item whose first letter matches the typed bytes exactly is
    // kept; AnsiStrings adds the other case of that letter, and CaseSensitive takes it away again.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"\xC3\xA4rmel"}));
    Form->AnsiStrings = true;
    Form->SetCurrentString("\xC3\xA4r");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"\xC3\x84rger", "\xC3\xA4rmel"}));
    Form->CaseSensitive = true;
    Form->SetCurrentString("\xC3\xA4r");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"\xC3\xA4rmel"}));
}

TEST_F(CompletionForm, TheInsertListOrTheStrippedItemIsWhatMatches)
{
    Form->LimitToMatchedText = true;
    Form->UsePrettyText = true;
    Items({"\\image{0} \\style{+B}alpha", "\\image{0} \\style{+B}beta"});
    // UsePrettyText strips the formatting commands before matching, so " b" matches only what is
    // left of the second item, which keeps the blank between its two commands.
    Form->SetCurrentString(" b");
    EXPECT_EQ(Form->AssignedCount(), 1);
    Form->UseInsertList = true;
    TStringList inserts;
    inserts.Add("<alpha");
    inserts.Add("<beta");
    Form->SetInsertList(inserts);
    // With UseInsertList the insert strings are matched instead: "<a" keeps only the first line,
    // which maps to item 0.
    Form->SetCurrentString("<a");
    ASSERT_EQ(Form->AssignedCount(), 1);
    EXPECT_EQ(Form->LogicalIndex(0), 0);
}

TEST_F(CompletionForm, WithoutLimitTheSelectionJumpsToTheFirstMatch)
{
    Items({"apple", "banana", "berry", "cherry"});
    Form->SetCurrentString("be");
    // Without LimitToMatchedText all four lines stay; "banana" does not start with "be", so the
    // selection jumps to "berry" at index 2.
    EXPECT_EQ(Form->AssignedCount(), 4);
    EXPECT_EQ(Form->Position(), 2);
    Form->SetCurrentString("zz");
    EXPECT_EQ(Form->Position(), 0);
}

TEST_F(CompletionForm, KeysMoveTheSelectionWithinTheList)
{
    NumberedItems(20);
    // Twenty lines in a window of 8: Next goes 0, 8, 16, then stops at 19; Prior from 18 gives 10
    // and from 19 gives 11; Ctrl with Up or Down jumps to the first or the last line.
    Form->SetNbLinesInWindow(8);
    const struct {
        WORD Key;
        TShiftState Shift;
        int Expected;
    } steps[] = {
        {VK_NEXT, {}, 8},  {VK_NEXT, {}, 16}, {VK_NEXT, {}, 19}, {VK_NEXT, {}, 19},
        {VK_UP, {}, 18},   {VK_PRIOR, {}, 10}, {VK_HOME, {}, 0}, {VK_UP, {}, 0},
        {VK_END, {}, 19},  {VK_DOWN, {}, 19},  {VK_UP, {ssCtrl}, 0}, {VK_DOWN, {ssCtrl}, 19},
        {VK_PRIOR, {}, 11}, {VK_DOWN, {}, 12},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(Form->HandleKeyDown(step.Key, step.Shift));
        EXPECT_EQ(Form->Position(), step.Expected) << "key " << step.Key;
        // After every step TopLine <= Position < TopLine + NbLinesInWindow, so the selected line
        // is in view.
        EXPECT_LE(Form->TopLine(), Form->Position());
        EXPECT_GT(Form->TopLine() + Form->NbLinesInWindow(), Form->Position());
    }
    // HandleKeyDown returns false for a key the list does not use.
    EXPECT_FALSE(Form->HandleKeyDown('A', {}));
    // A selection beyond the last line is refused.
    Form->SetPosition(40);
    // 40 lies past the last line, 19, so the selection keeps its last value, 12.
    EXPECT_EQ(Form->Position(), 12);
}

TEST_F(CompletionForm, ALineBeforeTheFirstSelectsTheFirstAndShowsIt)
{
    NumberedItems(20);
    Form->SetNbLinesInWindow(8);
    Form->SetPosition(15);
    ASSERT_GT(Form->TopLine(), 0);
    Form->SetPosition(-3);
    EXPECT_EQ(Form->Position(), 0);
    EXPECT_EQ(Form->TopLine(), 0);
    EXPECT_EQ(Form->LogicalIndex(Form->Position()), 0);
}

TEST_F(CompletionForm, TipsIgnoreKeys)
{
    NumberedItems(5);
    // With the parameter type HandleKeyDown returns false, and a typed character does not move the
    // selection.
    Form->SetDisplayType(SrcCompletionType::ctParams);
    EXPECT_FALSE(Form->HandleKeyDown(VK_DOWN, {}));
    Form->HandleKeyPress('a', {});
    EXPECT_EQ(Form->Position(), 0);
}

TEST_F(CompletionForm, BackspaceTakesAWholeCharacterOffTheTypedText)
{
    Form->LimitToMatchedText = true;
    // The first item's second letter takes two bytes in UTF-8, as does the last letter of the
    // typed text.
    Items({"f\xC3\xBC\xC3\x9F" "e", "fa"});
    Form->SetCurrentString("f\xC3\xBC");
    EXPECT_EQ(Form->AssignedCount(), 1);
    // VK_BACK drops both bytes of the last character, leaving "f", which both items match again.
    Form->HandleKeyDown(VK_BACK, {});
    EXPECT_EQ(Form->CurrentString(), "f");
    EXPECT_EQ(Form->AssignedCount(), 2);
    // VK_LEFT also takes the last character off the typed text, here the "f" itself.
    Form->HandleKeyDown(VK_LEFT, {});
    EXPECT_EQ(Form->CurrentString(), "");
}

TEST_F(CompletionForm, TheWheelMovesByTheSystemsLinesKeepingPartialSteps)
{
    // Three lines per notch.
    QApplication::setWheelScrollLines(3);
    NumberedItems(30);
    Form->SetNbLinesInWindow(8);
    ShowAt(10, 10);
    // One full notch down moves 3 lines.
    Wheel(-120);
    EXPECT_EQ(Form->Position(), 3);
    // A half notch moves nothing but is kept, so the second half completes a notch and moves on to
    // 6.
    Wheel(-60);
    EXPECT_EQ(Form->Position(), 3);
    Wheel(-60);
    EXPECT_EQ(Form->Position(), 6);
    // One notch up moves back 3.
    Wheel(120);
    EXPECT_EQ(Form->Position(), 3);
    // With Ctrl a step moves a window's worth.
    Wheel(-120, Qt::ControlModifier);
    // With Ctrl, one notch moves 3 + 8 = 11.
    EXPECT_EQ(Form->Position(), 3 + Form->NbLinesInWindow());
}

TEST_F(CompletionForm, AClickSelectsTheLineUnderThePointerButNotInTheTitle)
{
    NumberedItems(30);
    // The title takes a band above the first line.
    Form->SetTitle("Functions");
    Form->SetNbLinesInWindow(8);
    ShowAt(10, 10);
    ASSERT_GT(Form->TitleHeight(), 0);
    Form->SetPosition(10);
    const int top = Form->TopLine();
    // Lines start below the frame and the title, so a click at listTop + 2 * LineHeight + 1 hits
    // the third visible line, TopLine + 2.
    const int listTop = Form->FrameSize() + Form->TitleHeight();
    // The title lies above the first line: a click there keeps the selection.
    QTest::mouseClick(Form.get(), Qt::LeftButton, {}, QPoint(40, Form->FrameSize() + 1));
    EXPECT_EQ(Form->Position(), 10);
    QTest::mouseClick(Form.get(), Qt::LeftButton, {}, QPoint(40, listTop + 2 * Form->LineHeight() + 1));
    EXPECT_EQ(Form->Position(), top + 2);
}

TEST_F(CompletionForm, AUserResizeSnapsToWholeLines)
{
    NumberedItems(30);
    Form->SetNbLinesInWindow(8);
    ShowAt(10, 10);
    const int frame = Form->FrameSize();
    ASSERT_GT(frame, 0);
    const int lineHeight = Form->LineHeight();
    const QPoint grip(50, Form->height() - 1);
    // The bottom edge is dragged up to 2.5 lines' height; with 16-pixel lines and a 2-pixel frame,
    // for example, target is 44 and the release is at 43.
    const int target = frame * 2 + lineHeight * 5 / 2; // 2.5 lines
    QTest::mousePress(Form.get(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(Form.get(), QPoint(50, target - 1));
    QTest::mouseRelease(Form.get(), Qt::LeftButton, {}, QPoint(50, target - 1));
    // The half line is dropped: two whole lines plus the frame at top and bottom, 36 in that
    // example.
    EXPECT_EQ(Form->height(), 2 * lineHeight + 2 * frame);
    EXPECT_EQ(Form->NbLinesInWindow(), 2);
    EXPECT_EQ(Form->Position(), 0);
}

// Switching Resizeable on a shown list gives it the other frame: the list keeps its lines, its
// height fits them in the new frame, and only a sizing frame can be dragged.
TEST_F(CompletionForm, ResizeableSwitchesTheFrameOfAShownList)
{
    NumberedItems(30);
    Form->SetNbLinesInWindow(8);
    ShowAt(10, 10);
    const int lineHeight = Form->LineHeight();
    // The first pass uses the fixed frame and the second the sizing frame; both must show 8 lines
    // at the height their frame calls for.
    for (const bool resizeable : {false, true}) {
        SCOPED_TRACE(resizeable);
        Form->SetResizeable(resizeable);
        const int frame = Form->FrameSize();
        EXPECT_EQ(Form->NbLinesInWindow(), 8);
        EXPECT_EQ(Form->height(), 8 * lineHeight + 2 * frame);
        const int height = Form->height();
        const QPoint grip(50, height - 1);
        QTest::mousePress(Form.get(), Qt::LeftButton, {}, grip);
        QTest::mouseMove(Form.get(), QPoint(50, height - 1 + 3 * lineHeight));
        QTest::mouseRelease(Form.get(), Qt::LeftButton, {}, QPoint(50, height - 1 + 3 * lineHeight));
        // A drag three lines down grows only the resizeable list, to 11 lines.
        EXPECT_EQ(Form->NbLinesInWindow(), resizeable ? 11 : 8);
        // Restores 8 lines and their height, so the next pass starts from the same state.
        Form->SetNbLinesInWindow(8);
        Form->resize(Form->width(), 8 * lineHeight + 2 * frame);
    }
}

TEST_F(CompletionForm, AListOpensWithItsNumberOfLinesWhateverItsFont)
{
    // A new form opens with 8 lines.
    EXPECT_EQ(Form->NbLinesInWindow(), 8);
    // A bigger font and a title change the height in pixels, not the number of lines.
    Form->Font().SetName("DejaVu Sans");
    Form->Font().SetHeight(-20);
    Form->SetTitle("Title");
    EXPECT_EQ(Form->NbLinesInWindow(), 8);
    NumberedItems(30);
    ShowAt(10, 10);
    // The height is 8 lines plus the title plus the frame at top and bottom.
    EXPECT_EQ(Form->height(), 8 * Form->LineHeight() + Form->TitleHeight() + 2 * Form->FrameSize());
    EXPECT_EQ(Form->NbLinesInWindow(), 8);
}

TEST_F(CompletionForm, AListThatWouldLeaveTheScreenOpensAboveTheCaretLine)
{
    NumberedItems(30);
    Form->SetNbLinesInWindow(8);
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    const int editorLine = 16;
    // The list would start 10 pixels above the screen's bottom, so it opens above: its top lies
    // height + editorLine + 2 pixels above the y given, clear of the caret line.
    Form->PlaceAt(40, desktop.bottom() - 10, 200, editorLine);
    const int height = Form->height();
    EXPECT_EQ(Form->y(), desktop.bottom() - 10 - height - editorLine - 2);
    // Near the right edge x moves left, so the 200-pixel list ends 5 pixels inside the desktop; y,
    // which fits, stays at 40.
    Form->PlaceAt(desktop.right() - 20, 40, 200, editorLine);
    EXPECT_EQ(Form->x(), desktop.left() + desktop.width() - 200 - 5);
    EXPECT_EQ(Form->y(), 40);
}

TEST_F(CompletionForm, ATipIsAsWideAsItsWidestLine)
{
    Items({"short", "a much longer line of text"});
    Form->SetDisplayType(SrcCompletionType::ctHint);
    Form->PlaceAt(10, 10, 300, 16);
    const int narrow = Form->width();
    // A hint is sized to its lines: 2 lines plus 2 pixels plus Margin above and below.
    EXPECT_EQ(Form->height(), 2 * Form->LineHeight() + 2 + 2 * Form->Margin);
    Form->SetDisplayType(SrcCompletionType::ctParams);
    // Every parameter in bold is measured: the widest rendering decides.
    Form->PlaceAt(10, 10, 300, 16);
    EXPECT_GT(Form->width(), narrow);
    int measured = 0;
    // The measure handler runs once per line and may widen that line's measured width; adding 20
    // to each widens the form by 20.
    Form->OnMeasureItem = [&](TObject*, int, TCanvas&, int& width) {
        ++measured;
        width += 20;
    };
    const int before = Form->width();
    Form->PlaceAt(10, 10, 300, 16);
    EXPECT_EQ(measured, 2);
    EXPECT_EQ(Form->width(), before + 20);
}

TEST_F(CompletionForm, TheSelectedLineIsDrawnInTheSelectionColours)
{
    Items({"first", "second", "third"});
    Form->ClSelect = 0x00FF00;   // green
    Form->ClBackground = 0xFFFFFF;
    ShowAt(10, 10);
    // Selects the second line.
    Form->SetPosition(1);
    const QImage image = Form->grab().toImage();
    const int listTop = Form->FrameSize() + Form->TitleHeight();
    const int y1 = listTop + Form->LineHeight() + Form->LineHeight() / 2;
    const int y0 = listTop + Form->LineHeight() / 2;
    int green1 = 0;
    int green0 = 0;
    // Counts green pixels along each middle, from just inside the frame up to x 99: the selected
    // line must be mostly green, the other line not green at all.
    for (int x = Form->FrameSize() + 1; x < 100; ++x) {
        green1 += image.pixel(x, y1) == qRgb(0, 255, 0);
        green0 += image.pixel(x, y0) == qRgb(0, 255, 0);
    }
    EXPECT_GT(green1, 40);
    EXPECT_EQ(green0, 0);
}

TEST_F(CompletionForm, TabAndEnterAcceptOnlyWhenTheirOptionIsOnAndEscapeCancels)
{
    NumberedItems(3);
    int accepted = 0;
    int cancelled = 0;
    // Accepting by a key passes 0 as the end character.
    Form->OnAccept = [&](TObject*, TShiftState, char32_t end) {
        EXPECT_EQ(end, 0u) << "no end character";
        ++accepted;
    };
    Form->OnCancel = [&](TObject*) { ++cancelled; };
    // Tab accepts only with CompleteWithTab and Return only with CompleteWithEnter; Escape cancels
    // whatever the two options are.
    const struct {
        WORD Key;
        bool WithTab;
        bool WithEnter;
        int Accepted;
        int Cancelled;
    } cases[] = {
        {VK_TAB, false, false, 0, 0},   {VK_TAB, true, false, 1, 0},    {VK_RETURN, true, false, 0, 0},
        {VK_RETURN, false, true, 1, 0}, {VK_ESCAPE, true, true, 0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Key);
        // The counters are reset each time, so every row is checked on its own.
        accepted = 0;
        cancelled = 0;
        Form->CompleteWithTab = k.WithTab;
        Form->CompleteWithEnter = k.WithEnter;
        EXPECT_TRUE(Form->HandleKeyDown(k.Key, {})) << "the list keeps the key either way";
        EXPECT_EQ(accepted, k.Accepted);
        EXPECT_EQ(cancelled, k.Cancelled);
    }
}

TEST_F(CompletionForm, TheChangeHandlerHearsTheItemIndexOfTheSelectionWhileTheListIsShown)
{
    Form->LimitToMatchedText = true;
    Items({"alpha", "beta", "bravo", "gamma"});
    std::vector<int> heard;
    // Filtering and moving both report through OnChange.
    Form->OnChange = [&](TObject*, int index) { heard.push_back(index); };
    Form->SetCurrentString("b");
    EXPECT_TRUE(heard.empty()) << "nothing while hidden";
    ShowAt(100, 100);
    ASSERT_TRUE(Form->PopupVisible());
    // "br" selects "bravo", item 2; going back to "b" selects "beta", item 1; MoveLine(1) moves
    // one shown line down, to "bravo" again.
    Form->SetCurrentString("br");
    Form->SetCurrentString("b");
    Form->MoveLine(1);
    EXPECT_EQ(heard, (std::vector<int>{2, 1, 2})) << "indexes into the items, not into the shown lines";
    // Hides the pop-up before the fixture destroys the form.
    Form->HidePopup();
}
