// The colour button: its size and halves, dropping the colour window down and closing it by a
// colour, "More...", the arrow and Escape, where the window opens, tearing off and hot tracking.

#include "ColorDialogDriver.h"

#include "ExLib/run/colors/ExOfficeColorButton.h"

#include "Platform/controls/Forms.h"
#include "Platform/core/Application.h"
#include "Platform/graphics/Colors.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh form with the colour button at (10, 10). The four handlers append to
// events in firing order, so tests compare whole sequences. A "button N" entry records the Tag of
// whichever control raised the click.
struct ColorButtonFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TExOfficeColorButton* button = new TExOfficeColorButton(&form, &form);
    std::vector<std::string> events;

    ColorButtonFixture()
    {
        form.resize(300, 200);
        button->move(10, 10);
        button->OnColorChange = [this](TObject*) { events.push_back("color"); };
        button->OnColorButtonClick = [this](TObject* sender) {
            events.push_back("button " + std::to_string(dynamic_cast<TComponent*>(sender)->Tag));
        };
        button->OnDropDown = [this](TObject*) { events.push_back("drop"); };
        button->OnArrowClick = [this](TObject*) { events.push_back("arrow"); };
        form.show();
    }
    // The settings of the IDE's option dialogs.
    void AsOnTheOptionsDialog()
    {
        // These bounds and properties are set before any test opens the window, so the panel is
        // laid out without the automatic button, colour hints or drag bar.
        button->SetBounds(10, 10, 75, 22);
        button->SetFaceColor(clBtnFace);
        TExOfficeColorButtonProperties& p = button->Properties();
        p.SetShowDragBar(false);
        p.SetAutoCaption("Automatic");
        p.SetDragBarHint("Drag to floating");
        p.SetShowAutoButton(false);
        p.SetShowColorHint(false);
        p.SetOtherCaption("More...");
        // cdFullOpen here is what the "More..." dialog is later expected to receive.
        button->SetOptions(TColorDialogOptions{cdFullOpen});
    }
    // The point (6, 10) lies inside the 13 by 22 arrow half, so the click lands on the arrow and
    // not on the main half.
    void ClickArrow() { QTest::mouseClick(button->ArrowButton(), Qt::LeftButton, {}, QPoint(6, 10)); }
    // The panel lives inside the button's colour window. Tests reach its cells, automatic button
    // and other button through it.
    TExOfficeColorPanel& Panel() { return button->ColorWindow().ColorPanel(); }
};

} // namespace

TEST_F(ColorButtonFixture, ANewButtonIs36By22BlackAndNeverNarrowerThanItsArrowAnd23)
{
    EXPECT_EQ(button->Width(), 36);
    EXPECT_EQ(button->Height(), 22);
    EXPECT_EQ(button->SelectedColor(), clBlack);
    // A 20 by 10 request is raised back to 36 by 22, the size the button starts with.
    button->SetBounds(10, 10, 20, 10);
    EXPECT_EQ(button->Width(), 36);
    EXPECT_EQ(button->Height(), 22);
    button->SetBounds(10, 10, 75, 22);
    // With a width of 75 and the arrow at its minimum of 13, the main half gets 75 - 13 = 62 and
    // the arrow starts at x = 62.
    EXPECT_EQ(button->MainButton()->Width(), 62);
    EXPECT_EQ(button->ArrowButton()->Left(), 62);
    EXPECT_EQ(button->ArrowButton()->Width(), 13);
    button->Properties().SetArrowWidth(5); // below 13: 13 again
    EXPECT_EQ(button->Properties().ArrowWidth(), 13);
    button->Properties().SetArrowWidth(20);
    // A 20-pixel arrow leaves 75 - 20 = 55 for the main half.
    EXPECT_EQ(button->MainButton()->Width(), 55);
}

TEST_F(ColorButtonFixture, WritingTheColourReportsItOnceAndAcceptsColoursOutsideTheGrid)
{
    // clNone is held by no cell. The second identical write adds no second "color" event.
    button->SetSelectedColor(clNone);
    button->SetSelectedColor(clNone);
    EXPECT_EQ(events, (std::vector<std::string>{"color"}));
    EXPECT_EQ(button->MainButton()->ButtonColor(), clNone);
    // Since clNone matches no cell, no cell of the grid may stay down.
    for (int tag = 0; tag < TExCustomOfficeColorPanel::ColorCount; ++tag)
        EXPECT_FALSE(Panel().Cell(tag)->Down()) << tag;
}

TEST_F(ColorButtonFixture, TheArrowOpensAndClosesTheWindowBelowTheButton)
{
    ClickArrow();
    EXPECT_TRUE(button->ColorWindow().isVisible());
    EXPECT_TRUE(button->Dropped());
    EXPECT_TRUE(button->ArrowButton()->Down());
    // The window's expected top-left corner is the main half's screen origin moved down by the
    // button's height of 22.
    const TPoint origin = button->MainButton()->ClientToScreen({0, 0});
    EXPECT_EQ(button->ColorWindow().pos(), QPoint(origin.X, origin.Y + 22));
    ClickArrow();
    EXPECT_FALSE(button->ColorWindow().isVisible());
    EXPECT_FALSE(button->ArrowButton()->Down());
    // Opening reports "drop" then "arrow"; closing through the arrow reports only "arrow".
    EXPECT_EQ(events, (std::vector<std::string>{"drop", "arrow", "arrow"}));
}

TEST_F(ColorButtonFixture, ChoosingACellClosesTheWindowAndReportsTheClickThenTheColour)
{
    ClickArrow();
    // Clearing drops the events of opening, so only what the cell click causes is compared.
    events.clear();
    // Cell 16 holds clRed. Its click event is expected before the colour change.
    QTest::mouseClick(Panel().Cell(16), Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_FALSE(button->ColorWindow().isVisible());
    EXPECT_FALSE(button->Dropped());
    EXPECT_EQ(button->SelectedColor(), clRed);
    EXPECT_EQ(button->MainButton()->ButtonColor(), clRed);
    EXPECT_EQ(events, (std::vector<std::string>{"button 16", "color"}));
}

TEST_F(ColorButtonFixture, OnTheOptionsDialogMoreClosesThePanelAndOpensTheFullColourDialog)
{
    AsOnTheOptionsDialog();
    button->SetSelectedColor(clWhite);
    EXPECT_EQ(Panel().Width(), 158);
    EXPECT_EQ(Panel().Height(), 126);
    EXPECT_FALSE(Panel().AutoButton()->Visible());
    EXPECT_FALSE(Panel().Cell(0)->ShowHint());
    EXPECT_FALSE(button->ColorWindow().DragBar().Visible());

    ClickArrow();
    button->ColorWindow().grab(); // a new caption shows with the next painting
    EXPECT_EQ(Panel().OtherButton()->Caption(), "More...");
    events.clear();
    // Starts true so that a dialog whose OnShow never runs fails the check. The handler records
    // whether the colour window was still visible when the dialog appeared, and which options the
    // dialog was given.
    bool windowShownWithDialog = true;
    TColorDialogOptions options;
    Panel().ColorDialog().OnShow = [&](TObject*) {
        windowShownWithDialog = button->ColorWindow().isVisible();
        options = Panel().ColorDialog().Options();
    };
    // With no colour queued the dialog ends without a choice. The selection stays clWhite, and
    // only the click of the other button, tag 42, is reported.
    AnswerNextColorDialog(std::nullopt);
    QTest::mouseClick(Panel().OtherButton(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(windowShownWithDialog);
    EXPECT_EQ(options, TColorDialogOptions{cdFullOpen});
    EXPECT_EQ(button->SelectedColor(), clWhite);
    EXPECT_EQ(events, (std::vector<std::string>{"button 42"}));

    // The window closed with the first dialog, so it is opened again before the second click on
    // "More...".
    ClickArrow();
    AnswerNextColorDialog(QColor(0x10, 0x20, 0x30));
    QTest::mouseClick(Panel().OtherButton(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(button->SelectedColor(), RGBColor(0x10, 0x20, 0x30));
}

TEST_F(ColorButtonFixture, EscapeHidesTheWindowAndTheNextArrowClickOpensItAgain)
{
    ClickArrow();
    QTest::keyClick(&button->ColorWindow(), Qt::Key_Escape);
    EXPECT_FALSE(button->ColorWindow().isVisible());
    EXPECT_EQ(button->ColorWindow().ModalResult(), TExOfficeColorForm::ModalCancel);
    EXPECT_FALSE(button->ArrowButton()->Down());
    ClickArrow();
    EXPECT_TRUE(button->ColorWindow().isVisible());
}

TEST(ColorPopupPlacement, TheWindowStaysOnTheButtonsScreen)
{
    // Two 1920 by 1080 screens side by side; the window is 162 by 131 and the button 22 high.
    const TRect primary = Rect(0, 0, 1920, 1080);
    const TRect second = Rect(1920, 0, 3840, 1080);
    struct Case {
        TRect screen;
        TPoint origin;
        TPoint expected;
    };
    // At x = 1850 the window would end at 2012, past 1920, so x becomes 1920 - 162 = 1758. At y =
    // 1000 it would end at 1000 + 22 + 131 = 1153, past 1080, so it goes above the button at 1000
    // - 131 = 869.
    const Case cases[] = {
        {primary, {100, 100}, {100, 122}},
        {primary, {1850, 100}, {1920 - 162, 122}},   // shifted left to stay on screen
        {primary, {100, 1000}, {100, 1000 - 131}},   // opens above the button
        {second, {3000, 100}, {3000, 122}},          // on the second screen it stays where it is
        {second, {3800, 1000}, {3840 - 162, 1000 - 131}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceColorPopup(c.screen, c.origin, {162, 131}, 22), c.expected) << c.origin.X << "," << c.origin.Y;
}

TEST_F(ColorButtonFixture, ATornOffWindowLosesItsBarAndStaysOpenAcrossColourClicks)
{
    TExOfficeColorForm& window = button->ColorWindow();
    EXPECT_TRUE(window.DragBar().isVisibleTo(&window));
    const int withBar = window.Height();
    // The height is the bar space of 3 above and below the bar, the bar height of 7, then 1 + 148
    // + 4 around the 148-pixel panel; 3 and 7 are the standard space and minimum height checked in
    // the drag-bar test.
    EXPECT_EQ(withBar, 2 * 3 + 7 + 1 + 148 + 4);
    ClickArrow();
    window.SetTornOff(true);
    EXPECT_TRUE(window.TornOff());
    EXPECT_EQ(window.BorderStyle(), TFormBorderStyle::bsToolWindow);
    EXPECT_FALSE(window.DragBar().isVisibleTo(&window));
    // Losing the bar removes its 7 pixels and both 3-pixel spaces: 2 * 3 + 7 = 13.
    EXPECT_EQ(window.Height(), withBar - 13);
    EXPECT_FALSE(button->ArrowButton()->Down());

    // Cell 13 holds clBlue. A torn-off window takes the colour but stays open.
    QTest::mouseClick(Panel().Cell(13), Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(button->SelectedColor(), clBlue);
    // Hiding brings the drop-down style back.
    window.Hide();
    EXPECT_FALSE(window.TornOff());
    EXPECT_TRUE(window.DragBar().isVisibleTo(&window));

    // Without a drag bar the window cannot be torn off.
    button->Properties().SetShowDragBar(false);
    window.SetTornOff(true);
    EXPECT_FALSE(window.TornOff());
    // Without the bar, the bar and its two spaces are gone, leaving 1 + 148 + 4 = 153.
    EXPECT_EQ(window.Height(), 1 + 148 + 4);
}

TEST(ColorWindow, ItsHintsTakeTheApplicationsHintColour)
{
    TApplication* app = Application();
    ASSERT_NE(app, nullptr);
    const TColor saved = app->HintColor;
    app->HintColor = RGBColor(0x40, 0xC0, 0x80);
    // The application's hint colour is changed only while the window is built and is restored
    // right after. The later check therefore shows the colour the window read at construction, not
    // the application's current one.
    TExOfficeColorForm window(nullptr);
    app->HintColor = saved;
    // The drag bar asks its window, which answers with the colour the application had.
    THintInfo info;
    info.HintControl = &window.DragBar();
    window.DragBar().Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintColor, RGBColor(0x40, 0xC0, 0x80));
}

TEST_F(ColorButtonFixture, TheDragBarsMetricsHaveTheirMinimums)
{
    TExOfficeColorForm& window = button->ColorWindow();
    button->Properties().SetDragBarHeight(3);
    // A requested height of 3 is raised to 7, and setting any metric explicitly turns standard
    // metrics off.
    EXPECT_EQ(window.DragBarHeight(), 7);
    EXPECT_FALSE(window.StandardMetrics());
    button->Properties().SetDragBarSpace(10);
    EXPECT_EQ(window.DragBarSpace(), 10);
    // A space of 10 on both sides of the 7-pixel bar gives 20 + 7 + 1 + 148 + 4 = 180.
    EXPECT_EQ(window.Height(), 2 * 10 + 7 + 1 + 148 + 4);
    window.SetStandardMetrics(true);
    // Turning standard metrics back on returns the space to 3.
    EXPECT_EQ(window.DragBarSpace(), 3);
    button->Properties().SetDragBarHint("Tear me off");
    EXPECT_EQ(window.DragBar().Hint(), "Tear me off");
}

TEST_F(ColorButtonFixture, FlatHalvesLightUpTogether)
{
    QApplication::setActiveWindow(&form);
    // Entering only the main half marks both halves as hovered, and leaving it clears both.
    button->MainButton()->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(button->MainButton()->MouseInside());
    EXPECT_TRUE(button->ArrowButton()->MouseInside());
    button->MainButton()->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(button->ArrowButton()->MouseInside());
    EXPECT_FALSE(button->MainButton()->MouseInside());
}

TEST_F(ColorButtonFixture, ADisabledArrowKeepsItsBlackFillInsideAShadowOutline)
{
    const auto arrow = [this] {
        // Renders the arrow half alone into an image of its own size, so pixel coordinates are
        // relative to that half.
        QImage image(button->ArrowButton()->size(), QImage::Format_RGB32);
        button->ArrowButton()->render(&image);
        return image;
    };
    // The arrow of a 13 x 22 half: corners (3, 9), (9, 9) and (6, 12).
    EXPECT_EQ(arrow().pixelColor(6, 10), QColor(Qt::black));
    // (3, 9) is a corner of the triangle, so it lies on its outline.
    EXPECT_EQ(arrow().pixelColor(3, 9), QColor(Qt::black));
    button->SetEnabled(false);
    const QImage disabled = arrow();
    EXPECT_EQ(disabled.pixelColor(6, 10), QColor(Qt::black));
    // When disabled, the interior stays black and only the outline takes the button-shadow colour.
    EXPECT_EQ(disabled.pixelColor(3, 9), ToQColor(ColorToRGB(clBtnShadow)));
}
