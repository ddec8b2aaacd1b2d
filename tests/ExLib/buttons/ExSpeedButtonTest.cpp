// Speed buttons in a dialog: clicks, groups, repeat while held, drop-down menus that do not
// replay the click that closed them, the picture strip and its states, the content layout and
// the classic border.

#include "ExLib/run/buttons/ExSpeedButton.h"
#include "ExLib/run/buttons/ExSpeedButtonActionLink.h"
#include "ExLib/run/controls/ExThemes.h"

#include "Platform/controls/ActnList.h"
#include "Platform/controls/Forms.h"
#include "Platform/docking/DockCore.h"
#include "Platform/graphics/Colors.h"
#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QObject>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Turns themes off while the object lives, so the test sees the classic drawing. The destructor
// always turns themes back on; it does not restore whatever setting was there before.
struct ThemesOff {
    ThemesOff() { CurrentThemeServices().SetThemesEnabled(false); }
    ~ThemesOff() { CurrentThemeServices().SetThemesEnabled(true); }
};

// Builds a strip of `pictures` square pictures, each `size` pixels wide, on a magenta background.
// Each picture holds a coloured square inset 4 pixels on every side. For example, Strip(4) is 64 x
// 16, and picture 2 is blue from x 36 to 43. The centre pixel (8, 8) of a 16-pixel picture lies
// inside its square, and the bottom-left pixel is always magenta.
QImage Strip(int pictures, int size = 16)
{
    QImage strip(pictures * size, size, QImage::Format_RGB32);
    strip.fill(Qt::magenta);
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    QPainter p(&strip);
    for (int i = 0; i < pictures; ++i)
        p.fillRect(i * size + 4, 4, size - 8, size - 8, colors[i % 5]);
    return strip;
}

// `dialog` is declared before `button`, so it already exists when `Make(0)` runs in the member
// initialiser. `clicks` is initialised afterwards, but the click handler only reads it on later
// clicks. Every button made by `Make` counts into the same `clicks`.
struct ButtonFixture : ::testing::Test {
    TCustomForm dialog{nullptr};
    TExSpeedButton* button = Make(0);
    int clicks = 0;

    ButtonFixture() { dialog.resize(300, 200); }

    // Makes a 25 x 25 button at (left, 0) in the dialog, with a handler that counts its clicks.
    TExSpeedButton* Make(int left)
    {
        auto* b = new TExSpeedButton(&dialog, &dialog);
        b->SetBounds(left, 0, 25, 25);
        b->OnClick = [this](TObject*) { ++clicks; };
        return b;
    }
    // Raises the repeat timer's timeout at once and in this thread, so the repeat logic runs
    // without waiting for real time.
    void Tick(TExCustomSpeedButton* b) { QMetaObject::invokeMethod(b->RepeatTimer(), "timeout", Qt::DirectConnection); }
};

} // namespace

TEST_F(ButtonFixture, AClickInsideClicksOnceAndAReleaseOutsideDoesNot)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button->State(), TExButtonState::bsDown);
    // x = 40 lies outside the 25-pixel-wide button, so the held button pops up while the mouse is
    // away.
    QTest::mouseMove(button, QPoint(40, 5));
    EXPECT_EQ(button->State(), TExButtonState::bsUp);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->Down());
}

// Two buttons in group 1: pressing one releases the other, and releasing the last down button
// needs AllowAllUp.
TEST_F(ButtonFixture, InAGroupOneButtonIsDownAndCannotBeReleasedUnlessAllMayBeUp)
{
    TExSpeedButton* other = Make(30);
    button->SetGroupIndex(1);
    other->SetGroupIndex(1);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button->Down());
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(other->Down());
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(button->State(), TExButtonState::bsUp);
    // A second click does not release the down button...
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(other->Down());
    // ...unless the group allows all up, which the whole group takes over.
    other->SetAllowAllUp(true);
    EXPECT_TRUE(button->AllowAllUp());
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(other->Down());
    // Every click fires OnClick, even when the down state does not change: button, other, other
    // again, and other once more make 4.
    EXPECT_EQ(clicks, 4);
    // Without a group a button never stays down.
    TExSpeedButton* single = Make(60);
    single->SetDown(true);
    EXPECT_FALSE(single->Down());
}

// Unlike the spin button, a press alone does not click. The first click comes after the 500 ms
// pause, and each later one after 100 ms.
TEST_F(ButtonFixture, HoldingARepeatingButtonClicksAfterTheInitialPauseThenAtTheInterval)
{
    button->SetAllowTimer(true);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(button->RepeatTimer(), nullptr);
    EXPECT_EQ(button->RepeatTimer()->interval(), 500);
    EXPECT_EQ(clicks, 0);
    Tick(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->RepeatTimer()->interval(), 100);
    Tick(button);
    EXPECT_EQ(clicks, 2);
    // Outside the button the repetition pauses.
    QTest::mouseMove(button, QPoint(40, 5));
    Tick(button);
    EXPECT_EQ(clicks, 2);
    QTest::mouseMove(button, QPoint(5, 5));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 3); // the release inside clicks once more
    EXPECT_FALSE(button->RepeatTimer()->isActive());
    // Turning repetition off frees the timer, so RepeatTimer() returns null again.
    button->SetAllowTimer(false);
    EXPECT_EQ(button->RepeatTimer(), nullptr);
}

// The dialog is shown so that the menu can pop up at real screen positions relative to the button.
TEST_F(ButtonFixture, ADropDownButtonOpensItsMenuBelowItsLeftEdgeAndNeverClicks)
{
    auto* menu = new TPopupMenu(&dialog);
    auto* item = new TMenuItem(&dialog);
    item->SetCaption("Page number");
    menu->Items()->Add(item);
    button->SetDropDownMenu(menu);
    button->move(40, 30);
    dialog.show();
    QApplication::processEvents();

    int presses = 0;
    button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
    bool shown = false;
    // The check runs from a zero timer, so it happens after the click has opened the menu, whether
    // the menu's own loop or the processEvents below delivers it.
    QTimer::singleShot(0, [&] {
        shown = menu->Menu()->isVisible();
        // A click on the button closes the menu.
        const QPoint onButton = menu->Menu()->mapFromGlobal(button->mapToGlobal(QPoint(5, 5)));
        QTest::mouseClick(menu->Menu(), Qt::LeftButton, {}, onButton);
        if (menu->Menu()->isVisible())
            menu->Menu()->close();
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(shown);
    // Below the left edge: one pixel left of x = 0, and at y = 25, the button's height.
    EXPECT_EQ(menu->PopupPoint(), button->ClientToScreen({-1, 25}));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->State(), TExButtonState::bsUp);
    // The press that closed the menu reached nothing else.
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(menu->Menu()->isVisible());

    // To the right: at the button's right edge, one pixel up.
    button->MenuPosition = TExDropDownMenuPos::dmpRight;
    EXPECT_EQ(button->DropDownMenuOrigin(), button->ClientToScreen({25, -1}));

    // A freed menu is forgotten.
    delete menu;
    EXPECT_EQ(button->DropDownMenu(), nullptr);
}

// The number of pictures is width / height when that ratio is at most five: 64 gives 4 and 80
// gives 5. A ratio of six (96 / 16) falls back to one picture.
TEST_F(ButtonFixture, AStripWhoseWidthIsAMultipleOfItsHeightHoldsThatManyPictures)
{
    struct Case {
        QSize Size;
        int Glyphs;
    };
    for (const Case& c : std::vector<Case>{{{64, 16}, 4}, {{96, 16}, 1}, {{16, 16}, 1}, {{80, 16}, 5}}) {
        QImage strip(c.Size, QImage::Format_RGB32);
        strip.fill(Qt::white);
        button->SetGlyph(strip);
        EXPECT_EQ(button->NumGlyphs(), c.Glyphs) << c.Size.width();
    }
    // Asking for seven pictures leaves five with the 80-pixel strip last set.
    button->SetNumGlyphs(7);
    EXPECT_EQ(button->NumGlyphs(), 5);
    // The bottom-left colour of the strip is transparent.
    button->SetGlyph(Strip(1));
    // Strip(1) has a magenta bottom-left pixel, which the glyph takes as its transparent colour.
    // The magenta pixel (0, 0) of the up picture therefore has alpha 0.
    EXPECT_EQ(button->GlyphObject().TransparentColor(), clFuchsia);
    EXPECT_EQ(qAlpha(button->GlyphObject().StatePicture(TExButtonState::bsUp).pixel(0, 0)), 0);
}

// With four pictures, each state takes its own picture in strip order: up 0, disabled 1, down 2,
// exclusive 3. Each is sampled at the centre of its inset square.
TEST_F(ButtonFixture, StatesTakeTheirOwnPicturesOrDeriveThem)
{
    button->SetGlyph(Strip(4));
    TExxButtonGlyph& glyph = button->GlyphObject();
    const auto centre = [&](TExButtonState s) { return QColor(glyph.StatePicture(s).pixel(8, 8)); };
    EXPECT_EQ(centre(TExButtonState::bsUp), QColor(Qt::red));
    EXPECT_EQ(centre(TExButtonState::bsDisabled), QColor(Qt::green));
    EXPECT_EQ(centre(TExButtonState::bsDown), QColor(Qt::blue));
    EXPECT_EQ(centre(TExButtonState::bsExclusive), QColor(Qt::yellow));
    // Inactive with fewer than five pictures: the grey of picture 0.
    const int gray = (77 * 255) >> 8;
    EXPECT_EQ(centre(TExButtonState::bsInactive), QColor(gray, gray, gray));

    // With two pictures the down state uses the up picture.
    button->SetGlyph(Strip(2));
    EXPECT_EQ(centre(TExButtonState::bsDown), QColor(Qt::red));
    // One picture: the disabled look is derived, not the picture itself.
    button->SetGlyph(Strip(1));
    EXPECT_NE(centre(TExButtonState::bsDisabled), QColor(Qt::red));
}

// Both buttons hold 16-pixel pictures, so they share one list in the glyph cache.
TEST_F(ButtonFixture, PicturesOfOneSizeShareOneListThatGoesWithTheLastPicture)
{
    TExSpeedButton* other = Make(30);
    button->SetGlyph(Strip(1));
    other->SetGlyph(Strip(1));
    // Asking for a state picture builds it, and that is when a list is taken from the cache.
    button->GlyphObject().StatePicture(TExButtonState::bsUp);
    other->GlyphObject().StatePicture(TExButtonState::bsUp);
    ASSERT_NE(GlyphCache(), nullptr);
    EXPECT_EQ(GlyphCache()->ListCount(), 1);
    // A 24-pixel picture cannot share the 16-pixel list, so a second list appears.
    other->SetGlyph(Strip(1, 24));
    other->GlyphObject().StatePicture(TExButtonState::bsUp);
    EXPECT_EQ(GlyphCache()->ListCount(), 2);
    // Clearing both glyphs drops the count to zero: a list goes with the last picture that uses
    // it.
    button->SetGlyph(QImage());
    other->SetGlyph(QImage());
    EXPECT_EQ(GlyphCache()->ListCount(), 0);
}

// Places a 16 x 16 picture with no caption in a 40 x 30 content rectangle. Vertical centring gives
// y = (30 - 16) / 2 = 7.
TEST(ButtonLayout, MarginAndSpacingPlaceThePicture)
{
    TCanvas canvas;
    const TRect content = Rect(0, 0, 40, 30);
    const TSize glyph{16, 16};
    struct Case {
        int Margin, Spacing;
        TButtonLayout Layout;
        TPoint Expected;
    };
    // With margin and spacing both -1, the free 24 pixels split in three, putting x at 8. With
    // spacing 1 the picture is centred, at (40 - 16) / 2 = 12. A margin of 4 puts it at 4 from the
    // left, or at 40 - 4 - 16 = 20 from the right. A bottom margin of 2 gives y = 30 - 2 - 16 =
    // 12.
    const std::vector<Case> cases = {
        {-1, -1, TButtonLayout::blGlyphLeft, {(40 - 16) / 3, 7}},
        {-1, 1, TButtonLayout::blGlyphLeft, {12, 7}},
        {-1, 1, TButtonLayout::blGlyphTop, {12, 7}},
        {4, 1, TButtonLayout::blGlyphLeft, {4, 7}},
        {4, 1, TButtonLayout::blGlyphRight, {40 - 4 - 16, 7}},
        {2, 1, TButtonLayout::blGlyphBottom, {12, 30 - 2 - 16}},
    };
    for (const Case& c : cases) {
        const TExContentLayout l =
            ComputeContentLayout(canvas, content, {}, false, "", c.Layout, c.Margin, c.Spacing, glyph, false, false);
        EXPECT_EQ(l.GlyphPos, c.Expected) << c.Margin << " " << c.Spacing << " " << static_cast<int>(c.Layout);
    }
    // A caption beside the picture starts after it and the spacing; the offset moves the picture.
    const TExContentLayout l = ComputeContentLayout(canvas, Rect(0, 0, 120, 30), {1, 1}, false, "Print",
                                                    TButtonLayout::blGlyphLeft, 4, 6, glyph, false, false);
    EXPECT_EQ(l.GlyphPos, (TPoint{5, 8}));
    EXPECT_EQ(l.TextRect.Left, 4 + 16 + 6);
}

// Grey face 128. The up look has a light top-left pixel, a window-frame outer bottom-right pixel,
// and a dark pixel just inside it. Pressed, the frame and dark lines move to the top-left, and the
// light line moves to the bottom-right.
TEST_F(ButtonFixture, ClassicBordersAreRaisedUpAndSunkenWhenPressed)
{
    ThemesOff off;
    button->SetColor(RGBColor(128, 128, 128));
    const QColor light(192, 192, 192), dark(64, 64, 64);
    QImage up = button->grab().toImage();
    EXPECT_EQ(QColor(up.pixel(0, 0)), light);
    EXPECT_EQ(QColor(up.pixel(24, 24)), ToQColor(ColorToRGB(clWindowFrame)));
    EXPECT_EQ(QColor(up.pixel(23, 23)), dark);
    // The image is grabbed while the button is held, and the release follows so the button is up
    // again for the flat checks.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    QImage pressed = button->grab().toImage();
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(QColor(pressed.pixel(0, 0)), ToQColor(ColorToRGB(clWindowFrame)));
    EXPECT_EQ(QColor(pressed.pixel(1, 1)), dark);
    EXPECT_EQ(QColor(pressed.pixel(24, 24)), light);

    // A flat button shows no border and its inactive picture until the mouse is over it.
    button->SetFlat(true);
    button->SetGlyph(Strip(1));
    QImage flat = button->grab().toImage();
    EXPECT_EQ(QColor(flat.pixel(0, 0)), QColor(128, 128, 128));
    // (12, 12) is the centre of the 25-pixel button, where the picture's red square is drawn in
    // the grey of red, (77 * 255) >> 8 = 76.
    const int gray = (77 * 255) >> 8;
    EXPECT_EQ(QColor(flat.pixel(12, 12)), QColor(gray, gray, gray));
}

// Perform returns 1 only when the character is handled. Only 'p' with the Alt bit matches
// "&Print", and a disabled button ignores even that.
TEST_F(ButtonFixture, AnAltAcceleratorClicksAnEnabledButton)
{
    button->SetCaption("&Print");
    auto dialogChar = [&](char32_t key, LPARAM altBit) { return button->Perform(CM_DIALOGCHAR, key, altBit); };
    EXPECT_EQ(dialogChar('p', KF_ALTDOWN_BIT), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dialogChar('p', 0), 0);
    EXPECT_EQ(dialogChar('r', KF_ALTDOWN_BIT), 0);
    button->SetEnabled(false);
    EXPECT_EQ(dialogChar('p', KF_ALTDOWN_BIT), 0);
    EXPECT_EQ(clicks, 1);
}

// The list gets Strip(3) cut into three 16-pixel images: red, green and blue. Index 0 is red, and
// the hot index 2 is blue, sampled at the button's centre.
TEST_F(ButtonFixture, AnImageButtonDrawsFromItsListAndItsHotIndexUnderTheMouse)
{
    ThemesOff off;
    TImageList images(nullptr, 16, 16);
    images.Add(Strip(3));
    auto* imageButton = new TExImageSpeedButton(&dialog, &dialog);
    imageButton->SetBounds(0, 40, 25, 25);
    imageButton->SetImages(&images);
    imageButton->SetImageIndex(0);
    imageButton->SetHotTrackImageIndex(2);
    EXPECT_EQ(QColor(imageButton->grab().toImage().pixel(12, 12)), QColor(Qt::red));
    imageButton->SetHotTrack(true);
    // The message's parameter names the button itself as the control the mouse entered.
    imageButton->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(imageButton));
    EXPECT_EQ(QColor(imageButton->grab().toImage().pixel(12, 12)), QColor(Qt::blue));
}

namespace {

// Counts the paint events a widget gets.
struct TPaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Adds 1 only for paint events. Returning false lets every event go on to the button.
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// The button is put in a group that allows all up, so it can stay down. A down, flat, hot-tracked
// button draws the hot-track frame without the mouse over it.
TEST_F(ButtonFixture, ChangingTheHotTrackLookRepaintsTheButton)
{
    TPaintCounter counter;
    const ThemesOff classic; // the hot-track frame is the classic look's
    button->SetFlat(true);
    button->SetHotTrack(true);
    button->SetGroupIndex(1);
    button->SetAllowAllUp(true);
    button->SetDown(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The filter goes in after the dialog is exposed, and the following processEvents drains the
    // paints from showing. Each measurement starts from zero inside paintsAfter.
    button->installEventFilter(&counter);
    QApplication::processEvents();

    // Resets the count, applies the change, and delivers the queued repaints, returning how many
    // paint events arrived.
    const auto paintsAfter = [&](const std::function<void()>& change) {
        counter.Paints = 0;
        change();
        QApplication::processEvents();
        return counter.Paints;
    };
    EXPECT_GT(paintsAfter([&] { button->HotTrackOptions().SetEnabled(true); }), 0);
    EXPECT_GT(paintsAfter([&] { button->HotTrackOptions().SetFrameColor(clRed); }), 0);
    // Setting the colour the options already hold must not repaint.
    EXPECT_EQ(paintsAfter([&] { button->HotTrackOptions().SetFrameColor(clRed); }), 0) << "no change, no paint";
    TExSpeedButtonHotTrackOptions other;
    other.SetEnabled(true);
    other.SetFrameColor(clRed);
    other.SetColor(clYellow);
    EXPECT_GT(paintsAfter([&] { button->SetHotTrackOptions(other); }), 0);
    // The down button shows the frame in the new colour.
    EXPECT_EQ(QColor(button->grab().toImage().pixel(0, 0)), QColor(Qt::red));
    button->removeEventFilter(&counter);
}

// Image 0 of the list is the red Strip(1), and image 1 is solid green. The action takes image 1,
// group 3 and the check mark.
TEST_F(ButtonFixture, ABoundActionGivesItsGroupCheckMarkAndPictureFromItsList)
{
    TImageList images(nullptr, 16, 16);
    images.Add(Strip(1));
    QImage green(16, 16, QImage::Format_RGB32);
    green.fill(Qt::green);
    images.Add(green);
    TActionList list;
    list.Images = &images;
    TAction wrap("acWrap", "&Wrap", 0, nullptr);
    list.Add(&wrap);
    wrap.SetImageIndex(1);
    wrap.SetGroupIndex(3);
    wrap.SetChecked(true);

    // Allowing all up lets the check mark become the down state, as the last test below shows when
    // it is false.
    button->SetAllowAllUp(true);
    button->SetAction(&wrap);
    EXPECT_EQ(button->Caption(), "&Wrap");
    EXPECT_EQ(button->GroupIndex(), 3);
    EXPECT_TRUE(button->Down());
    ASSERT_FALSE(button->Glyph().isNull());
    EXPECT_EQ(button->Glyph().size(), QSize(16, 16));
    EXPECT_EQ(QColor(button->Glyph().pixel(8, 8)), QColor(Qt::green));

    wrap.SetGroupIndex(4);
    EXPECT_EQ(button->GroupIndex(), 4);
    wrap.SetChecked(false);
    EXPECT_FALSE(button->Down());
    // A glyph of the button's own stays.
    wrap.SetImageIndex(0);
    EXPECT_EQ(QColor(button->Glyph().pixel(8, 8)), QColor(Qt::green));

    // An image button takes the action list's images and follows the action's index. The index is
    // 0 here because the action was just set to 0.
    auto* imageButton = new TExImageSpeedButton(&dialog, &dialog);
    imageButton->SetAction(&wrap);
    EXPECT_EQ(imageButton->Images(), &images);
    EXPECT_EQ(imageButton->ImageIndex(), 0);
    wrap.SetImageIndex(1);
    EXPECT_EQ(imageButton->ImageIndex(), 1);
    // Both buttons are unbound before wrap, list and images are destroyed as locals of this test,
    // while the buttons live on in the fixture's dialog.
    imageButton->SetAction(nullptr);
    button->SetAction(nullptr);
}

TEST_F(ButtonFixture, LaterActionChangesReachOnlyTheValuesTheButtonStillSharesWithTheAction)
{
    TImageList images(nullptr, 16, 16);
    TActionList list;
    list.Images = &images;
    TAction wrap("acWrap", "&Wrap", 0, nullptr);
    list.Add(&wrap);
    wrap.SetImageIndex(1);
    wrap.SetGroupIndex(2);
    wrap.SetChecked(true);
    button->SetAllowAllUp(true);
    button->SetAction(&wrap);
    // On a panel of its own, so that the two buttons are not of one group.
    auto* imageButton = new TExImageSpeedButton(&dialog, new QWidget(&dialog));
    imageButton->SetAction(&wrap);
    ASSERT_NE(button->ActionLink(), nullptr);
    // The image button gets the image-button kind of action link.
    ASSERT_NE(dynamic_cast<TExImageSpeedButtonActionLink*>(imageButton->ActionLink()), nullptr);
    ASSERT_TRUE(button->Down());

    // Values the buttons set themselves stay; the caption always follows.
    button->SetDown(false);
    button->SetGroupIndex(7);
    imageButton->SetImageIndex(0);
    wrap.SetCaption("Wra&p lines");
    wrap.SetGroupIndex(5);
    wrap.SetImageIndex(2);
    EXPECT_EQ(button->Caption(), "Wra&p lines");
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(button->GroupIndex(), 7);
    EXPECT_EQ(imageButton->ImageIndex(), 0);
    EXPECT_EQ(imageButton->GroupIndex(), 5) << "the image button still had the action's group";

    // Once the button agrees with the action again, the action leads it again.
    button->SetGroupIndex(5);
    button->SetDown(true);
    imageButton->SetImageIndex(2);
    // The button is down again, as the checked action is, so unchecking the action releases it.
    wrap.SetChecked(false);
    EXPECT_FALSE(button->Down());
    wrap.SetGroupIndex(6);
    wrap.SetImageIndex(1);
    EXPECT_EQ(button->GroupIndex(), 6);
    EXPECT_EQ(imageButton->ImageIndex(), 1);

    // Without a group whose buttons may all be up, the check mark is not linked.
    button->SetAllowAllUp(false);
    wrap.SetChecked(true);
    EXPECT_FALSE(button->Down());

    // Unbinding drops the link, which ActionLink() then reports as null.
    imageButton->SetAction(nullptr);
    button->SetAction(nullptr);
    EXPECT_EQ(button->ActionLink(), nullptr);
}

TEST_F(ButtonFixture, AButtonShowsItsHintEvenWhereItsDialogShowsNone)
{
    dialog.SetShowHint(false);
    button->SetHint("Print");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Any tooltip left from before is hidden first, so the visibility check below sees only this
    // button's tip.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    // A ToolTip help event at (5, 5) is sent directly, instead of waiting for the hover delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(button, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Print");
    QToolTip::hideText();
}

namespace {

// Rows of ink (dark pixels) in the leftmost column that has any, inside the button's face.
int InkInFirstInkedColumn(const QImage& image)
{
    // The 3-pixel edges are skipped so the border is not read as ink. A pixel is ink when its grey
    // is under 110, and 0 means no column had any.
    for (int x = 3; x < image.width() - 3; ++x) {
        int ink = 0;
        for (int y = 3; y < image.height() - 3; ++y)
            if (qGray(image.pixel(x, y)) < 110)
                ++ink;
        if (ink > 0)
            return ink;
    }
    return 0;
}

// Sets the application's palette for the lifetime of the object.
struct PaletteChange {
    // The palette in force before the change, captured before the constructor body runs.
    QPalette Original = QApplication::palette();
    explicit PaletteChange(const std::function<void(QPalette&)>& change)
    {
        QPalette changed = Original;
        change(changed);
        QApplication::setPalette(changed);
        // Processing events delivers the palette change to the widgets before the test grabs them;
        // the destructor does the same after restoring.
        QApplication::processEvents();
    }
    ~PaletteChange()
    {
        QApplication::setPalette(Original);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(ButtonFixture, ACaptionReadsRightToLeftWhenTheButtonDoes)
{
    ThemesOff off;
    button->SetBounds(0, 0, 120, 25);
    button->SetCaption("Print...");
    // Left to right the caption begins with the stem of the P; read right to left, the three
    // dots come first.
    const int leftToRight = InkInFirstInkedColumn(button->grab().toImage());
    button->SetBiDiMode(TBiDiMode::bdRightToLeft);
    const int rightToLeft = InkInFirstInkedColumn(button->grab().toImage());
    // The stem of the P inks at least six rows, while a column through the dots inks only one or
    // two.
    EXPECT_GE(leftToRight, 6);
    EXPECT_GT(rightToLeft, 0);
    EXPECT_LE(rightToLeft, 2);
    button->SetBiDiMode(TBiDiMode::bdLeftToRight);
    EXPECT_EQ(InkInFirstInkedColumn(button->grab().toImage()), leftToRight);
}

// Between BeginLoading and Loaded, setting a glyph builds nothing. Loaded then builds the current
// picture, taking one list from the cache.
TEST_F(ButtonFixture, LoadingBuildsTheCurrentPictureBeforeTheFirstPaint)
{
    button->BeginLoading();
    button->SetGlyph(Strip(1));
    ASSERT_NE(GlyphCache(), nullptr);
    EXPECT_EQ(GlyphCache()->ListCount(), 0) << "nothing is built while the button loads";
    button->Loaded();
    EXPECT_EQ(GlyphCache()->ListCount(), 1);
}

TEST_F(ButtonFixture, ANewDesktopPaletteRemakesTheDisabledPicture)
{
    ThemesOff off;
    button->SetGlyph(Strip(1));
    button->SetEnabled(false);
    const QColor shadow = ToQColor(ColorToRGB(clBtnShadow));
    const QColor newShadow(0x12, 0x34, 0x56);
    // Counts the pixels of exactly that colour.
    const auto count = [](const QImage& image, QColor color) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += QColor(image.pixel(x, y)) == color ? 1 : 0;
        return n;
    };
    ASSERT_GT(count(button->grab().toImage(), shadow), 0) << "the embossed picture in the old shadow colour";
    // Changing the palette's Mid colour must show up in the disabled picture. The palette comes
    // back when `change` goes out of scope at the end of the test.
    PaletteChange change([&](QPalette& p) { p.setColor(QPalette::Mid, newShadow); });
    const QImage after = button->grab().toImage();
    EXPECT_GT(count(after, newShadow), 0) << "the picture is made again in the new shadow colour";
}

// Under the mouse a flat button is repainted to rise, unless it drags itself automatically.
TEST_F(ButtonFixture, AFlatButtonThatDragsItselfIsNotRepaintedWhenTheMouseEnters)
{
    TPaintCounter counter;
    const ThemesOff classic;
    button->SetFlat(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    button->installEventFilter(&counter);
    // Each round first sends a leave, so that the enter is a real change. The count is reset after
    // the leave's repaints have been delivered, so only paints caused by the enter are counted.
    for (const TDragMode mode : {TDragMode::dmManual, TDragMode::dmAutomatic}) {
        SetDragMode(*button, mode);
        button->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(button));
        QApplication::processEvents();
        counter.Paints = 0;
        button->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(button));
        QApplication::processEvents();
        EXPECT_EQ(counter.Paints > 0, mode == TDragMode::dmManual)
            << (mode == TDragMode::dmManual ? "manual" : "automatic");
    }
    button->removeEventFilter(&counter);
}
