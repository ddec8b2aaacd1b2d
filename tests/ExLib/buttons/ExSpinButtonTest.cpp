// The drawn spin button: which half a point falls in, stepping and repeating while held, the
// pictures it shows, and the cache that spin buttons of one size share.

#include "ExLib/run/buttons/ExSpinButton.h"
#include "ExLib/run/controls/ExThemes.h"

#include "Platform/graphics/Colors.h"

#include <QApplication>
#include <QPalette>

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Turns themes off while the object lives; the destructor always turns them back on.
struct ThemesOff {
    ThemesOff() { CurrentThemeServices().SetThemesEnabled(false); }
    ~ThemesOff() { CurrentThemeServices().SetThemesEnabled(true); }
};

// The button has no parent and sits in a unique_ptr, so a test can destroy it. It keeps its
// default size, which later comments take as 20 x 20. `up` and `down` count the clicks of each
// half.
struct SpinButtonFixture : ::testing::Test {
    std::unique_ptr<TExSpinButton> button = std::make_unique<TExSpinButton>(nullptr);
    int up = 0;
    int down = 0;

    SpinButtonFixture()
    {
        button->OnTopClick = [this](TObject*) { ++up; };
        button->OnBottomClick = [this](TObject*) { ++down; };
    }
    // Grabbing paints the button, which is also when it takes its pictures from the shared cache.
    QImage Shown() { return button->grab().toImage(); }
    // One tick of the repeat timer, without waiting for it.
    void Tick() { QMetaObject::invokeMethod(button->RepeatTimer(), "timeout", Qt::DirectConnection); }
};

} // namespace

// On a 20 x 10 button, the default style splits the halves along the diagonal from the bottom-left
// to the top-right corner, and a point on the line counts as the top half. At x = 10 the line is
// at y = 5, so y 5 is top and 6 is bottom. At x = 19 it is at 0.5, so y 1 is bottom. The classic
// style splits at the middle row instead: y 5 is top and 6 is bottom.
TEST_F(SpinButtonFixture, TheDiagonalAndTheMiddleSplitTheHalves)
{
    button->resize(20, 10);
    struct Case {
        TExSpinButtonStyle Style;
        int X, Y;
        bool Bottom;
    };
    const std::vector<Case> cases = {
        {TExSpinButtonStyle::sbsDefault, 0, 9, false},  {TExSpinButtonStyle::sbsDefault, 0, 10, false},
        {TExSpinButtonStyle::sbsDefault, 10, 6, true},  {TExSpinButtonStyle::sbsDefault, 10, 5, false},
        {TExSpinButtonStyle::sbsDefault, 19, 1, true},  {TExSpinButtonStyle::sbsDefault, 2, 2, false},
        {TExSpinButtonStyle::sbsClassic, 0, 5, false},  {TExSpinButtonStyle::sbsClassic, 19, 6, true},
        {TExSpinButtonStyle::sbsClassic, 19, 0, false},
    };
    for (const Case& c : cases) {
        button->SetButtonStyle(c.Style);
        EXPECT_EQ(button->InBottomHalf(c.X, c.Y), c.Bottom) << c.X << "," << c.Y;
    }
}

// Unlike the speed button, the press itself steps once. The timer then waits 400 ms, and 100 ms
// after that.
TEST_F(SpinButtonFixture, HoldingAHalfStepsAtOnceThenAfter400msThenEvery100ms)
{
    QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(up, 1);
    EXPECT_EQ(button->DownState(), TSpinButtonState::dsTop);
    ASSERT_NE(button->RepeatTimer(), nullptr);
    EXPECT_TRUE(button->RepeatTimer()->isActive());
    EXPECT_EQ(button->RepeatTimer()->interval(), 400);
    Tick();
    EXPECT_EQ(up, 2);
    EXPECT_EQ(button->RepeatTimer()->interval(), 100);

    // Dragging onto the other half pauses the repetition, dragging back resumes it.
    QTest::mouseMove(button.get(), QPoint(17, 17));
    EXPECT_EQ(button->DownState(), TSpinButtonState::dsNone);
    Tick();
    EXPECT_EQ(up, 2);
    QTest::mouseMove(button.get(), QPoint(4, 4));
    Tick();
    EXPECT_EQ(up, 3);
    EXPECT_EQ(down, 0);

    QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(button->DownState(), TSpinButtonState::dsNone);
    EXPECT_FALSE(button->RepeatTimer()->isActive());

    // A click on the bottom half steps down once and leaves the up count alone.
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, QPoint(17, 17));
    EXPECT_EQ(down, 1);
    EXPECT_EQ(up, 3);
}

TEST_F(SpinButtonFixture, ARealHoldRepeatsOnTheTimer)
{
    // Uses real time rather than Tick, so the timer's own firing is checked.
    QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(17, 17));
    QTest::qWait(650);
    QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(17, 17));
    // At once, after 400 ms, then at least once more before 650 ms.
    EXPECT_GE(down, 3);
}

TEST_F(SpinButtonFixture, ADisabledButtonShowsItsDisabledPictureAndIgnoresPresses)
{
    ThemesOff off;
    button->setEnabled(false);
    const QImage shown = Shown();
    ASSERT_NE(button->Bitmaps(), nullptr);
    // The grabbed image is compared with the cached disabled picture converted to the grab's
    // format, since the two formats may differ.
    EXPECT_EQ(shown, button->Bitmaps()->Image(TSpinButtonBitmaps::DisabledPicture).convertToFormat(shown.format()));
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(up, 0);
}

TEST_F(SpinButtonFixture, PicturesFollowTheStateWithoutThemes)
{
    ThemesOff off;
    const QImage normal = Shown();
    TSpinButtonBitmaps* bitmaps = button->Bitmaps();
    EXPECT_EQ(normal, bitmaps->Image(TSpinButtonBitmaps::Normal).convertToFormat(normal.format()));
    // No hot picture is made here.
    EXPECT_TRUE(bitmaps->Image(TSpinButtonBitmaps::HotUp).isNull());
    QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(17, 17));
    const QImage pressed = Shown();
    EXPECT_EQ(pressed, bitmaps->Image(TSpinButtonBitmaps::PressedDown).convertToFormat(pressed.format()));
    QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(17, 17));
    // The down arrow of a 20 x 20 button starts at (round(15 - 3) - 1, round(15 - 3) - 1).
    EXPECT_EQ(QColor(normal.pixel(11 + 2, 11 + 5)), ToQColor(ColorToRGB(clBtnText)));
    EXPECT_NE(QColor(normal.pixel(11, 11 + 5)), ToQColor(ColorToRGB(clBtnText)));
}

TEST_F(SpinButtonFixture, ButtonsOfOneSizeShareTheirPicturesAndTheLastOneFreesTheCache)
{
    auto second = std::make_unique<TExSpinButton>(nullptr);
    // Both buttons have the default size, and each must paint once to take its pictures.
    Shown();
    second->grab();
    EXPECT_EQ(button->Bitmaps(), second->Bitmaps());
    EXPECT_EQ(button->Bitmaps()->RefCount, 2);
    EXPECT_EQ(SpinButtonBitmapsManager().EntryCount(), 1);

    // At 15 x 20 the second button needs pictures of another size, and so gets a second cache
    // entry.
    second->resize(15, 20);
    second->grab();
    EXPECT_NE(button->Bitmaps(), second->Bitmaps());
    EXPECT_EQ(SpinButtonBitmapsManager().EntryCount(), 2);
    second.reset();
    EXPECT_EQ(SpinButtonBitmapsManager().EntryCount(), 1);
    // Releasing the last button frees the manager itself.
    button.reset();
    EXPECT_FALSE(SpinButtonBitmapsManagerExists());
}

TEST_F(SpinButtonFixture, CustomGlyphsReplaceTheArrowsAndAColourChangeRendersAgain)
{
    ThemesOff off;
    QImage glyph(4, 4, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    glyph.setPixel(1, 1, qRgb(255, 0, 0));
    button->SetUpGlyph(glyph);
    const QImage shown = Shown();
    TSpinButtonBitmaps* bitmaps = button->Bitmaps();
    EXPECT_TRUE(bitmaps->CustomGlyphs());
    // No arrow in the cached picture, the glyph on the shown one.
    const QImage cached = bitmaps->Image(TSpinButtonBitmaps::Normal);
    // The cached picture has no arrow at (13, 16), because the custom glyph is drawn on top at
    // paint time.
    EXPECT_NE(QColor(cached.pixel(13, 16)), ToQColor(ColorToRGB(clBtnText)));
    // The up glyph stands at round(5 - 2) + 1 = 4 on each axis, so its red pixel (1, 1) shows at
    // (5, 5).
    const int gx = 5 - 2 + 1, gy = 5 - 2 + 1;
    EXPECT_EQ(QColor(shown.pixel(gx + 1, gy + 1)), QColor(255, 0, 0));

    const int renders = bitmaps->RenderCount;
    // A system colour change only marks the pictures for rendering; the next paint renders them
    // exactly once more.
    button->Perform(CM_SYSCOLORCHANGE);
    EXPECT_TRUE(bitmaps->NeedsRender);
    Shown();
    EXPECT_EQ(bitmaps->RenderCount, renders + 1);
}

TEST(SpinButtonGlyphs, AHeldUpperHalfSinksTheUpGlyphAPixelOnlyWithoutThemes)
{
    QImage glyph(4, 4, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    glyph.setPixel(1, 1, qRgb(255, 0, 0));
    const auto redAt = [](const QImage& image, int x, int y) { return QColor(image.pixel(x, y)) == QColor(255, 0, 0); };
    // The up glyph of a 20 x 20 button stands at (round(5 - 2) + k, round(5 - 2) + k), k being 2
    // while the upper half is held without themes and 1 otherwise; the down glyph stays put.
    for (const bool themes : {false, true}) {
        CurrentThemeServices().SetThemesEnabled(themes);
        TExSpinButton button(nullptr);
        button.SetUpGlyph(glyph);
        button.SetDownGlyph(glyph);
        const auto shown = [&] { return button.grab().toImage(); };
        // The held up glyph's red pixel is at 3 + k + 1, while the down glyph's stays at 12 + 1.
        // After release, and while the bottom half is held, the up glyph is back at 3 + 1 + 1.
        const int k = themes ? 1 : 2;
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
        const QImage held = shown();
        EXPECT_TRUE(redAt(held, 3 + k + 1, 3 + k + 1)) << themes;
        EXPECT_TRUE(redAt(held, 12 + 1, 12 + 1)) << themes;
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_TRUE(redAt(shown(), 3 + 1 + 1, 3 + 1 + 1)) << themes;
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(17, 17));
        EXPECT_TRUE(redAt(shown(), 3 + 1 + 1, 3 + 1 + 1)) << themes;
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(17, 17));
    }
    // Leaves themes on for the tests that follow.
    CurrentThemeServices().SetThemesEnabled(true);
}

TEST(SpinArrows, ArrowPicturesHaveTheirRows)
{
    const QImage up = SpinArrowPicture(true, false);
    ASSERT_EQ(up.size(), QSize(6, 6));
    // Counts the pixels in a row whose grey is under 128.
    auto dark = [](const QImage& image, int row) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, row)) < 128;
        return n;
    };
    // The 6 x 6 up arrow has 2, 4 and 6 dark pixels in rows 0 to 2, then 2 in rows 3 and 5.
    EXPECT_EQ((std::vector<int>{dark(up, 0), dark(up, 1), dark(up, 2), dark(up, 3), dark(up, 5)}),
              (std::vector<int>{2, 4, 6, 2, 2}));
    const QImage pole = SpinArrowPicture(false, true);
    ASSERT_EQ(pole.size(), QSize(7, 4));
    // The 7 x 4 picture has a full top row of 7 and a single dark pixel in its bottom row.
    EXPECT_EQ((std::vector<int>{dark(pole, 0), dark(pole, 3)}), (std::vector<int>{7, 1}));
}

TEST_F(SpinButtonFixture, ANewDesktopPaletteRendersTheCachedImagesAgain)
{
    ThemesOff off;
    // (12, 3) lies on the face of the upper half, away from the arrows and the diagonal.
    ASSERT_EQ(QColor(Shown().pixel(12, 3)), ToQColor(ColorToRGB(clBtnFace)));
    const QPalette original = QApplication::palette();
    QPalette changed = original;
    const QColor face(0x20, 0x90, 0x40);
    // Changing the Button colour must change the face of a re-grabbed button.
    changed.setColor(QPalette::Button, face);
    QApplication::setPalette(changed);
    QApplication::processEvents();
    const QColor shown(Shown().pixel(12, 3));
    // The palette is restored before the checks, so later tests get the original palette. The last
    // check shows that the cached images render again on the way back.
    QApplication::setPalette(original);
    QApplication::processEvents();
    EXPECT_EQ(shown, face);
    EXPECT_EQ(QColor(Shown().pixel(12, 3)), ToQColor(ColorToRGB(clBtnFace))) << "and back";
}
