// The colour panel: its layout by the settings, selecting colours by value and by click, the
// other-colours dialog, right-click selection and the swatches it paints.

#include "ColorDialogDriver.h"

#include "ExLib/run/colors/ExOfficeColorPanel.h"

#include "Platform/controls/Forms.h"

#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh 300 by 300 form holding the panel, left unshown until a test needs mouse
// clicks. colorChanges counts OnColorChange calls, and clickedTags keeps the Tag of each clicked
// button.
struct ColorPanelFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TExOfficeColorPanel* panel = new TExOfficeColorPanel(&form, &form);
    int colorChanges = 0;
    std::vector<int> clickedTags;

    ColorPanelFixture()
    {
        form.resize(300, 300);
        panel->OnColorChange = [this](TObject*) { ++colorChanges; };
        panel->OnColorButtonClick = [this](TObject* sender) {
            clickedTags.push_back(static_cast<int>(dynamic_cast<TComponent*>(sender)->Tag));
        };
    }
    // The tags of the buttons that are down.
    std::vector<int> DownTags() const
    {
        std::vector<int> tags;
        for (int tag = 0; tag < TExCustomOfficeColorPanel::ColorCount; ++tag)
            if (panel->Cell(tag)->Down())
                tags.push_back(tag);
        if (panel->AutoButton()->Down())
            tags.push_back(TExCustomOfficeColorPanel::AutoButtonTag);
        if (panel->OtherButton()->Down())
            tags.push_back(TExCustomOfficeColorPanel::OtherButtonTag);
        return tags;
    }
};

QRect BoundsOf(const TWinControlCore* control)
{
    // Gives the bounds relative to the parent as a QRect, to compare with expected rectangles.
    return control->BoundsRect().ToQt();
}

} // namespace

TEST_F(ColorPanelFixture, TheDefaultsGiveA158By148PanelWithTheAutomaticButtonDown)
{
    // 158 = 7 + 8 * 18 + 7: eight 18-pixel cells per row between 7-pixel margins. Cell 39 sits in
    // column 7 of row 4, so the grid is 8 by 5.
    EXPECT_EQ(panel->Width(), 158);
    EXPECT_EQ(panel->Height(), 148);
    EXPECT_EQ(BoundsOf(panel->AutoButton()), QRect(7, 2, 144, 22));
    // Cells start at 28, which is the automatic button's top of 2 plus its height of 22 plus a gap
    // of 4.
    EXPECT_EQ(BoundsOf(panel->Cell(0)), QRect(7, 28, 18, 18));
    EXPECT_EQ(BoundsOf(panel->Cell(39)), QRect(7 + 7 * 18, 28 + 4 * 18, 18, 18));
    // The other button sits 4 below the last row, at 28 + 5 * 18 + 4 = 122. With its 22 pixels and
    // 4 more below, the panel ends at 148.
    EXPECT_EQ(BoundsOf(panel->OtherButton()), QRect(7, 28 + 5 * 18 + 4, 144, 22));
    EXPECT_EQ(panel->AutoButton()->Caption(), "Automatic");
    EXPECT_EQ(panel->OtherButton()->Caption(), "Other Colors...");
    EXPECT_EQ(DownTags(), (std::vector<int>{TExCustomOfficeColorPanel::AutoButtonTag}));
    EXPECT_EQ(panel->SelectedColor(), clBlack);
}

TEST_F(ColorPanelFixture, WithoutTheAutomaticButtonThePanelIs158By126)
{
    panel->Properties().SetShowAutoButton(false);
    EXPECT_EQ(panel->Width(), 158);
    EXPECT_EQ(panel->Height(), 126);
    EXPECT_FALSE(panel->AutoButton()->Visible());
    // With the automatic button hidden, the grid moves up to 4 and the other button to 4 + 5 * 18
    // + 4 = 98.
    EXPECT_EQ(panel->Cell(0)->Top(), 4);
    EXPECT_EQ(panel->OtherButton()->Top(), 98);
    // Emptying a caption hides its button too.
    panel->Properties().SetOtherCaption("");
    EXPECT_FALSE(panel->Properties().ShowOtherButton());
    EXPECT_EQ(panel->Height(), 104);
}

TEST_F(ColorPanelFixture, MetricsCannotGoBelowTheirDefaults)
{
    std::vector<std::string> reported;
    TExOfficeColorPanelProperties properties;
    properties.OnChange = [&](const std::string& name) { reported.push_back(name); };
    // 10 is below the minimum and becomes 18, yet the write is still reported.
    properties.SetColorSize(10);
    EXPECT_EQ(properties.ColorSize(), 18);
    properties.SetButtonHeight(30);
    EXPECT_EQ(properties.ButtonHeight(), 30);
    // A repeated write of the same height is not reported again. Neither is a write that leaves
    // ShowColorHint as it was.
    properties.SetButtonHeight(30);
    properties.SetShowColorHint(true); // unchanged
    properties.SetRightClickSelect(false); // reported on every write
    EXPECT_EQ(reported, (std::vector<std::string>{"ColorSize", "ButtonHeight", "RightClickSelect"}));

    panel->SetProperties(properties); // copied without a report
    // The copied height of 30 does not lay the panel out again, so it stays 148.
    EXPECT_EQ(panel->Height(), 148);
    panel->Properties().SetButtonHeight(31);
    // The next write, 31, does. Each of the two 22-pixel buttons grows by 9, so 148 + 2 * 9 = 166.
    EXPECT_EQ(panel->Height(), 148 + 2 * 9);
}

TEST_F(ColorPanelFixture, SettingTheColorPutsItsButtonDownAndAlwaysReportsTheChange)
{
    // 0x00003399 is the colour of cell 1, whose hint spells the same value.
    panel->SetSelectedColor(0x00003399);
    EXPECT_EQ(DownTags(), (std::vector<int>{1}));
    EXPECT_EQ(colorChanges, 1);
    // An unchanged value is not reported. Any new one is, even one that no cell holds.
    panel->SetSelectedColor(0x00003399);
    EXPECT_EQ(colorChanges, 1);
    panel->SetSelectedColor(0x00123456); // in no cell
    EXPECT_TRUE(DownTags().empty());
    EXPECT_EQ(colorChanges, 2);
    panel->SetSelectedColor(clDefault); // the automatic button's colour
    EXPECT_EQ(DownTags(), (std::vector<int>{TExCustomOfficeColorPanel::AutoButtonTag}));
}

TEST_F(ColorPanelFixture, CellsCarryTheGridColoursWithTheirNamesAsHints)
{
    const std::pair<int, const char*> cells[] = {
        {0, "clBlack"}, {1, "$00003399"}, {5, "clNavy"}, {13, "clBlue"}, {16, "clRed"}, {39, "clWhite"},
    };
    // A cell's hint is a colour name where the grid has one, otherwise the value in "$" hex. Its
    // swatch colour matches CellColor for that tag.
    for (auto [tag, hint] : cells) {
        EXPECT_EQ(panel->Cell(tag)->Hint(), hint) << tag;
        EXPECT_EQ(panel->Cell(tag)->ButtonColor(), TExCustomOfficeColorPanel::CellColor(tag)) << tag;
    }
}

TEST_F(ColorPanelFixture, ClickingACellSelectsItsColour)
{
    form.show();
    // (9, 9) is the middle of an 18 by 18 cell.
    QTest::mouseClick(panel->Cell(16), Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_EQ(panel->SelectedColor(), clRed);
    EXPECT_EQ(DownTags(), (std::vector<int>{16}));
    EXPECT_EQ(clickedTags, (std::vector<int>{16}));
    EXPECT_EQ(panel->ClickedKind(), TExColorButtonKind::cbkColor);
    // A second click keeps the cell down.
    QTest::mouseClick(panel->Cell(16), Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_EQ(DownTags(), (std::vector<int>{16}));
}

TEST_F(ColorPanelFixture, TheOtherButtonOpensTheDialogAndTakesItsColourOnlyWhenConfirmed)
{
    form.show();
    panel->SetSelectedColor(clGreen);
    colorChanges = 0;
    panel->SetOptions(TColorDialogOptions{cdFullOpen});
    // Captured at OnShow, so the test sees what the dialog was opened with: the panel's options
    // and its current colour.
    TColorDialogOptions seenOptions;
    TColor seenColor = clNone;
    panel->ColorDialog().OnShow = [&](TObject*) {
        seenOptions = panel->ColorDialog().Options();
        seenColor = panel->ColorDialog().Color();
    };
    // With no answer the dialog yields no colour. The click is still reported, but the selection
    // and the change count stay as they were.
    AnswerNextColorDialog(std::nullopt);
    QTest::mouseClick(panel->OtherButton(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(clickedTags, (std::vector<int>{TExCustomOfficeColorPanel::OtherButtonTag}));
    EXPECT_EQ(seenOptions, TColorDialogOptions{cdFullOpen});
    EXPECT_EQ(seenColor, clGreen);
    EXPECT_EQ(panel->SelectedColor(), clGreen);
    EXPECT_EQ(colorChanges, 0);

    AnswerNextColorDialog(QColor(0x12, 0x34, 0x56));
    QTest::mouseClick(panel->OtherButton(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(panel->SelectedColor(), RGBColor(0x12, 0x34, 0x56));
    // A confirmed colour is kept as the other button's swatch. Its hint gives the value in "$" hex
    // with red in the low byte, so 0x12, 0x34, 0x56 becomes $00563412.
    EXPECT_EQ(panel->OtherButton()->ButtonColor(), RGBColor(0x12, 0x34, 0x56));
    EXPECT_EQ(panel->OtherButton()->Hint(), "$00563412");
    EXPECT_EQ(colorChanges, 1);
}

TEST_F(ColorPanelFixture, ARightButtonReleaseSelectsOnlyWhenAllowedAndNoPopupMenuIsInTheWay)
{
    form.show();
    // Right-click selection starts off, so the colour stays black.
    QTest::mouseClick(panel->Cell(2), Qt::RightButton, {}, QPoint(9, 9));
    EXPECT_EQ(panel->SelectedColor(), clBlack);
    panel->Properties().SetRightClickSelect(true);
    QTest::mouseClick(panel->Cell(2), Qt::RightButton, {}, QPoint(9, 9));
    EXPECT_EQ(panel->SelectedColor(), TExCustomOfficeColorPanel::CellColor(2));

    // Under a custom context-menu policy on the form, a right click is left to the popup. It
    // selects nothing until SelectIfPopup allows it.
    form.setContextMenuPolicy(Qt::CustomContextMenu);
    QTest::mouseClick(panel->Cell(3), Qt::RightButton, {}, QPoint(9, 9));
    EXPECT_EQ(panel->SelectedColor(), TExCustomOfficeColorPanel::CellColor(2));
    panel->Properties().SetSelectIfPopup(true);
    QTest::mouseClick(panel->Cell(3), Qt::RightButton, {}, QPoint(9, 9));
    EXPECT_EQ(panel->SelectedColor(), TExCustomOfficeColorPanel::CellColor(3));
}

TEST_F(ColorPanelFixture, ACellsMouseUpReachesThePanelsEventWithItsButtonShiftAndPoint)
{
    form.show();
    struct Call {
        TObject* Sender;
        TMouseButton Button;
        TShiftState Shift;
        int X, Y;
    };
    std::vector<Call> calls;
    panel->OnMouseUp = [&](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        calls.push_back({sender, button, shift, x, y});
    };
    // Press and release are sent separately, so the release carries Shift and the cell-local point
    // (5, 6).
    QTest::mousePress(panel->Cell(5), Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
    QTest::mouseRelease(panel->Cell(5), Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
    // The application keeps the last event's modifiers; later tests start with none held.
    QTest::mouseClick(panel, Qt::RightButton, {}, QPoint(1, 1));
    // The panel may also report a mouse-up of its own, so the call raised by cell 5 is searched
    // for rather than taken by position.
    const auto fromCell = std::find_if(calls.begin(), calls.end(), [&](const Call& c) { return c.Sender == panel->Cell(5); });
    ASSERT_NE(fromCell, calls.end());
    EXPECT_EQ(fromCell->Button, TMouseButton::mbRight);
    EXPECT_TRUE(fromCell->Shift.Contains(ssShift));
    EXPECT_EQ(fromCell->X, 5);
    EXPECT_EQ(fromCell->Y, 6);
}

TEST_F(ColorPanelFixture, ACellPaintsA12PixelSwatchWithAGreyOutlineAndGreysOutWhenDisabled)
{
    form.show();
    TExSubColorButton* cell = panel->Cell(16); // red
    const auto render = [cell] {
        QImage image(cell->size(), QImage::Format_RGB32);
        // Filling with white first makes any pixel the cell leaves unpainted read as white.
        image.fill(Qt::white);
        cell->render(&image);
        return image;
    };
    QImage image = render();
    // The grey outline runs from (3, 3) to (14, 14) and the red fill from (4, 4) to (13, 13). The
    // swatch is thus 12 pixels wide including its outline, and nothing grey is drawn at (15, 15).
    EXPECT_EQ(image.pixelColor(3, 3), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(image.pixelColor(14, 14), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(13, 13), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(15, 15), QColor(0x80, 0x80, 0x80));
    panel->SetEnabled(false);
    image = render();
    // Once disabled, the middle of the swatch is painted grey instead of red.
    EXPECT_EQ(image.pixelColor(9, 9), QColor(0x80, 0x80, 0x80));
}
