/*
 * Tests the owner-drawn vertical scrollbar: how its setters clamp the range, page and position,
 * the layout of its buttons, track and thumb, the mapping between y coordinates and positions,
 * reporting scroll messages to a target instead of moving, auto-repeat while a page area is held,
 * and painting in the classic look and through a custom paint handler. Each test gets a fresh
 * 50×200 bar that is shown on screen and driven with synthetic QTest mouse events. Render paints
 * the bar into a transparent image for pixel checks. WaitUntilSettled pumps events and sleeps so
 * that the bar's repeat timers get the chance to fire.
 */
#include "ShellBrowsing/Source/combo/OwnerDrawScrollbar.h"

#include "Platform/controls/ScrollCodes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThread>

namespace {

// Records the scroll messages a bar sends.
class TScrollTarget : public TCustomControl {
public:
    // The target has no parent and is never shown; the tests only use the messages its WndProc
    // receives.
    TScrollTarget() : TCustomControl(nullptr) {}
    // One pair per WM_VSCROLL, in the order the messages arrived.
    std::vector<std::pair<int, int>> Received; // code, position

protected:
    void WndProc(TMessage& message) override
    {
        if (message.Msg == WM_VSCROLL) {
            // The low 16 bits of WParam hold the scroll code and the high bits hold the position,
            // so WParam = (40 << 16) | SB_LINEUP is recorded as {SB_LINEUP, 40}. Returning here
            // keeps the message away from the base WndProc.
            Received.emplace_back(static_cast<int>(message.WParam & 0xFFFF), static_cast<int>(message.WParam >> 16));
            return;
        }
        TCustomControl::WndProc(message);
    }
};

class TScrollbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new bar for each test, so held buttons, options or colours never carry over from one
        // test to the next.
        Bar = std::make_unique<TOwnerDrawScrollbar>();
        Bar->SetBounds(0, 0, 50, 200);
        Bar->show();
        // Lets the show take effect before the tests read the geometry or send mouse events.
        QApplication::processEvents();
    }
    QImage Render()
    {
        QImage image(Bar->size(), QImage::Format_ARGB32);
        // A transparent fill lets a test tell pixels the bar never painted (still Qt::transparent)
        // from painted ones.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Bar->PaintTo(painter);
        return image;
    }
    // Integer division rounds down, so a rect spanning 0..50 gives x = 25.
    static QPoint Middle(const TRect& r) { return {r.Left + r.Width() / 2, r.Top + r.Height() / 2}; }
    void Press(QPoint p) { QTest::mousePress(Bar.get(), Qt::LeftButton, Qt::NoModifier, p); }
    void Release(QPoint p) { QTest::mouseRelease(Bar.get(), Qt::LeftButton, Qt::NoModifier, p); }
    // Lets timers run until the position stays put for a while (or 5 seconds passed).
    void WaitUntilSettled()
    {
        QElapsedTimer clock;
        clock.start();
        int last = Bar->Position();
        qint64 lastChange = 0;
        // The loop ends once the position has not changed for 900 ms, or after 5 s in all. Because
        // lastChange starts at 0, a bar that never moves lets the loop end after about 900 ms.
        while (clock.elapsed() < 5000 && clock.elapsed() - lastChange < 900) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            // The sleep lets repeat timers come due between passes; processEvents alone would spin
            // without waiting.
            QThread::msleep(5);
            if (Bar->Position() != last) {
                last = Bar->Position();
                lastChange = clock.elapsed();
            }
        }
    }

    std::unique_ptr<TOwnerDrawScrollbar> Bar;
};

TEST_F(TScrollbarTest, SettersKeepTheValuesInRange)
{
    struct TCase {
        const char* what;
        std::function<void(TOwnerDrawScrollbar&)> change;
        int min, max, page, position;
    };
    // Each case starts from the defaults (min 0, max 99, page 1, position 0), applies its change
    // and checks the clamped result. Max reads the largest position the thumb can reach, that is,
    // the range minus the page. With page 10 over 0..99 (a range of 100) this gives 90, so
    // SetPosition(95) stops at 90. A page of 500 is cut to the whole range of 100, which leaves a
    // largest position of 0, and a page of 0 is raised to 1.
    const TCase cases[] = {
        {"the defaults", [](TOwnerDrawScrollbar&) {}, 0, 99, 1, 0},
        {"a position beyond the largest", [](auto& b) { b.SetPageSize(10); b.SetPosition(95); }, 0, 90, 10, 90},
        {"a position below the minimum", [](auto& b) { b.SetPosition(-5); }, 0, 99, 1, 0},
        {"a page larger than the range", [](auto& b) { b.SetPageSize(500); }, 0, 0, 100, 0},
        {"a page of nothing", [](auto& b) { b.SetPageSize(0); }, 0, 99, 1, 0},
        {"a maximum not above the minimum", [](auto& b) { b.SetMax(0); }, 0, 0, 1, 0},
        {"a minimum not below the maximum", [](auto& b) { b.SetMin(200); }, 99, 99, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A local bar rather than the fixture's, so that every case begins from the defaults.
        TOwnerDrawScrollbar bar;
        c.change(bar);
        EXPECT_EQ(bar.Min(), c.min);
        EXPECT_EQ(bar.Max(), c.max) << "Max reads the largest position";
        EXPECT_EQ(bar.PageSize(), c.page);
        EXPECT_EQ(bar.Position(), c.position);
    }
    TOwnerDrawScrollbar bar;
    bar.SetPageSize(10);
    EXPECT_EQ(bar.Max(), 90);
    // Range counts the whole span (100) while Max is Range minus PageSize (90).
    EXPECT_EQ(bar.Range(), 100);
    bar.SetBounds(0, 0, 300, 100);
    // SetBounds asks for a width of 300, but the bar keeps the system scrollbar width.
    EXPECT_EQ(bar.Width(), ScrollBarWidth()) << "the width is always the system's";
}

TEST_F(TScrollbarTest, TheThumbFollowsThePositionAndTheMouseFollowsTheThumb)
{
    Bar->SetPageSize(10);
    const int button = ScrollBarButtonHeight();
    EXPECT_EQ(Bar->UpButtonRect().Bottom, button);
    EXPECT_EQ(Bar->DownButtonRect().Top, 200 - button);
    // The track is the height left between the two buttons.
    const int track = 200 - 2 * button;
    EXPECT_EQ(Bar->TrackHeight(), track);
    // The thumb takes the page's share of the track: page 10 of range 100 is 10% of the track,
    // rounded to the nearest pixel, but never less than half of ScrollBarMinThumb.
    EXPECT_EQ(Bar->ThumbHeight(), std::max(static_cast<int>(std::nearbyint(track * 0.1F)), ScrollBarMinThumb() / 2));

    EXPECT_EQ(Bar->ThumbRect().Top, Bar->TrackRect().Top);
    Bar->SetPosition(90);
    // At the largest position the thumb sits at the bottom of the track, so the page-down area
    // shrinks to nothing.
    EXPECT_EQ(Bar->ThumbRect().Bottom, Bar->TrackRect().Bottom);
    EXPECT_EQ(Bar->PageDownRect().Height(), 0);
    // For each position the thumb's centre maps back to that position within one step of rounding,
    // and the two page areas meet the thumb's edges exactly.
    for (int position : {0, 13, 45, 77, 90}) {
        SCOPED_TRACE(position);
        Bar->SetPosition(position);
        EXPECT_NEAR(Bar->PositionFromY(Bar->ThumbCenter()), position, 1);
        EXPECT_EQ(Bar->PageUpRect().Bottom, Bar->ThumbRect().Top);
        EXPECT_EQ(Bar->PageDownRect().Top, Bar->ThumbRect().Bottom);
    }
    // A y above or below the track is clamped to the smallest or largest position.
    EXPECT_EQ(Bar->PositionFromY(-50), 0);
    EXPECT_EQ(Bar->PositionFromY(500), 90);

    // A bar no taller than two buttons has half-height buttons and no track or thumb.
    Bar->SetBounds(0, 0, 0, button);
    // The bar's height equals one button height here, so each of the two buttons gets half of it.
    EXPECT_EQ(Bar->ButtonHeight(), button / 2);
    EXPECT_EQ(Bar->TrackHeight(), 0);
    EXPECT_EQ(Bar->ThumbHeight(), 0);
    EXPECT_TRUE(Bar->ThumbRect().IsEmpty());
}

TEST_F(TScrollbarTest, WithATargetTheBarReportsInsteadOfMoving)
{
    TScrollTarget target;
    // With a target set, the bar sends WM_VSCROLL to the target and leaves its own position to the
    // target.
    Bar->SetScrollTarget(&target);
    Bar->SetPageSize(10);
    Bar->SetPosition(40);

    Press(Middle(Bar->UpButtonRect()));
    Release(Middle(Bar->UpButtonRect()));
    // The press sends SB_LINEUP with the current position (40), and the release ends the scroll
    // with SB_ENDSCROLL and a position of 0.
    EXPECT_EQ(target.Received, (std::vector<std::pair<int, int>>{{SB_LINEUP, 40}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(Bar->Position(), 40) << "the target moves the bar";

    target.Received.clear();
    const QPoint thumb = Middle(Bar->ThumbRect());
    // Each of the two moves while the thumb is held sends an SB_THUMBTRACK with a growing
    // position; the release sends SB_ENDSCROLL.
    Press(thumb);
    QTest::mouseMove(Bar.get(), thumb + QPoint(0, 20));
    QTest::mouseMove(Bar.get(), thumb + QPoint(0, 40));
    Release(thumb + QPoint(0, 40));
    ASSERT_EQ(target.Received.size(), 3U);
    EXPECT_EQ(target.Received[0].first, SB_THUMBTRACK);
    EXPECT_EQ(target.Received[1].first, SB_THUMBTRACK);
    EXPECT_LT(target.Received[0].second, target.Received[1].second);
    // Unlike the line button, dragging the thumb moves the bar's own position as well, up to the
    // last reported value.
    EXPECT_EQ(target.Received[1].second, Bar->Position()) << "dragging moves the thumb itself";
    EXPECT_EQ(target.Received[2].first, SB_ENDSCROLL);
    // After the release neither the thumb-held bit nor the button-down bit is left set.
    EXPECT_EQ(Bar->ScrollState() & (ssThumbHeld | ssLButtonDown), 0);
}

TEST_F(TScrollbarTest, HoldingAPageAreaRepeatsUntilTheThumbReachesTheMouse)
{
    Bar->SetPageSize(10);
    Bar->SetLargeChange(10);
    Bar->SetSmallChange(1);
    Press(Middle(Bar->DownButtonRect()));
    Release(Middle(Bar->DownButtonRect()));
    // A press and release on the down button steps once, by the small change of 1.
    EXPECT_EQ(Bar->Position(), 1);

    Bar->SetPosition(0);
    // At position 0 the thumb fills the top tenth of the track, so three quarters of the way down
    // lies in the page-down area.
    const QPoint p(Bar->Width() / 2, Bar->TrackRect().Top + Bar->TrackHeight() * 3 / 4);
    Press(p);
    // The press steps once by the large change, right away and without any timer.
    EXPECT_EQ(Bar->Position(), 10) << "the press itself steps once";
    EXPECT_TRUE(Bar->ScrollState() & ssPageDownHeld);
    // While the button stays held, the timers repeat page-down until the thumb covers the mouse
    // point. Every step is 10, so the result is a multiple of 10 between 10 and 90.
    WaitUntilSettled();
    EXPECT_EQ(Bar->Position() % 10, 0) << "by whole pages";
    EXPECT_GT(Bar->Position(), 10) << "the held button repeated";
    EXPECT_LT(Bar->Position(), 90) << "and stopped at the mouse";
    EXPECT_FALSE(Bar->PageDownRect().Contains({p.x(), p.y()}));
    // Once the thumb covers the point, the mouse is no longer inside the held page area.
    EXPECT_FALSE(Bar->ScrollState() & ssMouseInHeldPage);
    Release(p);
    // The release clears both the held-page bit and the button-down bit.
    EXPECT_EQ(Bar->ScrollState() & (ssPageDownHeld | ssLButtonDown), 0);
}

TEST_F(TScrollbarTest, TheClassicLookAndCustomPainting)
{
    // Empty options select the classic look, which paints the track as a checker.
    Bar->SetOptions({});
    Bar->SetPageSize(20);
    Bar->SetPosition(40);
    Bar->Colors().SetThumbButton(RGBColor(255, 0, 0));
    Bar->Colors().SetBackground(RGBColor(0, 0, 255));
    Bar->Colors().SetBackgroundBlend(RGBColor(255, 255, 255));
    Bar->Colors().SetPageScrollHot(RGBColor(0, 255, 0));
    const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);

    QImage image = Render();
    const QPoint thumb = Middle(Bar->ThumbRect());
    EXPECT_EQ(image.pixelColor(thumb), red);
    // The track is a checker of the two background colours.
    const TRect page = Bar->PageUpRect();
    // The colour of a track pixel depends on whether x + y is odd or even: odd pixels take the
    // background colour (blue) and even ones the blend colour (white). The two points checked are
    // horizontal neighbours, so they test both colours.
    for (const QPoint p : {QPoint(page.Left + 3, page.Top + 4), QPoint(page.Left + 4, page.Top + 4)})
        EXPECT_EQ(image.pixelColor(p), (p.x() + p.y()) % 2 ? blue : white) << p.x() << "," << p.y();

    std::vector<TScrollPaintCycle> asked;
    // The handler records every paint cycle it is asked about. It sets handled only for the thumb,
    // so the bar's own thumb drawing is skipped.
    Bar->OnScrollCustomPaint = [&](TObject*, TScrollPaintCycle cycle, TScrollPaintState, TRect& r, TCanvas&,
                                   bool& handled) {
        asked.push_back(cycle);
        if (cycle == TScrollPaintCycle::pcThumb) {
            EXPECT_EQ(r.Top, Bar->ThumbRect().Top);
            handled = true;
        }
    };
    image = Render();
    // The bar asks for the background first, then the two buttons, then the thumb.
    EXPECT_EQ(asked, (std::vector<TScrollPaintCycle>{TScrollPaintCycle::pcBackground, TScrollPaintCycle::pcScrollUp,
                                                     TScrollPaintCycle::pcScrollDown, TScrollPaintCycle::pcThumb}));
    // The handler painted nothing, so the thumb's pixel is no longer red.
    EXPECT_NE(image.pixelColor(thumb), red) << "the handler drew the thumb (here: nothing)";
    const QImage classic = image;
    const TRect up = Bar->UpButtonRect();
    // The buttons are not handled by the handler, so the bar still paints them over the
    // transparent fill.
    EXPECT_NE(image.pixelColor(Middle(up)), QColor(Qt::transparent)) << "the buttons are still drawn";

    // A held page area takes the hot colour.
    Bar->OnScrollCustomPaint = nullptr;
    // The press holds the page-down area; Render runs while the button is still down.
    Press(Middle(Bar->PageDownRect()));
    image = Render();
    // A point two pixels above the bottom of the track, inside the held page-down area, shows the
    // hot colour.
    EXPECT_EQ(image.pixelColor(QPoint(Bar->Width() / 2, Bar->TrackRect().Bottom - 2)), QColor(0, 255, 0));
    Release(Middle(Bar->PageDownRect()));
}

} // namespace
