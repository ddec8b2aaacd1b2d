// The static text: auto-size, its accelerator, the layout of its caption with margins, and the
// hot-track font.

#include "ExLib/run/controls/ExTextDraw.h"
#include "ExLib/run/panels/ExStaticText.h"

#include "Platform/controls/Forms.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// Each test gets a form holding one static text, plus a canvas that measures strings with the
// text's font so expected sizes can be computed rather than hard-coded.
struct TextFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TExStaticText* text = new TExStaticText(&form, &form);
    TCanvas canvas;

    TextFixture()
    {
        form.resize(300, 200);
        // The font is copied once, at construction, so Extent keeps measuring with the text's
        // starting font even if a test later changes the control's font.
        canvas.Font().Assign(text->Font());
    }
    TSize Extent(const std::string& s)
    {
        TRect r{};
        // With DT_CALCRECT the call only measures: r starts empty and comes back sized to the
        // whole string, tabs expanded, without anything being drawn.
        DrawTextOnCanvas(canvas, s, -1, DT_EXPANDTABS | DT_CALCRECT, r);
        return {r.Width(), r.Height()};
    }
};

} // namespace

TEST_F(TextFixture, AutoSizeFollowsTheCaptionUnlessItIsOff)
{
    // The width before any caption is set is checked first, so the later widths can be seen to
    // come from the caption.
    EXPECT_EQ(text->Width(), 65);
    text->SetCaption("Application options");
    const TSize e = Extent("Application options");
    // Auto-size adds 4 to the measured extent in each direction, e.g. a caption measuring 120x16
    // makes the control 124x20.
    EXPECT_EQ(text->Width(), e.cx + 4);
    EXPECT_EQ(text->Height(), e.cy + 4);
    // With auto-size off, a later caption leaves the size from resize untouched, however short the
    // new caption is.
    text->SetAutoSize(false);
    text->resize(300, 20);
    text->SetCaption("Short");
    EXPECT_EQ(text->Width(), 300);
    EXPECT_EQ(text->Height(), 20);
}

TEST_F(TextFixture, TheAcceleratorFocusesItsControlOnlyWhenItHasOne)
{
    text->SetCaption("&Name:");
    // The Alt flag marks the character as an accelerator; Perform returns 1 when the text handles
    // it and 0 when it does not.
    const auto accel = [&](char32_t key) { return text->Perform(CM_DIALOGCHAR, key, KF_ALTDOWN_BIT); };
    // Even the key that matches "&Name:" is refused while no focus control is set.
    EXPECT_EQ(accel('n'), 0);
    auto* edit = new TWinControl(&form, &form);
    edit->setFocusPolicy(Qt::StrongFocus);
    text->SetFocusControl(edit);
    form.show();
    // The form is shown and made active so that focus can actually move to the edit.
    QApplication::setActiveWindow(&form);
    // Only the letter after the ampersand is the accelerator, so 'x' is refused and 'n' is taken.
    EXPECT_EQ(accel('x'), 0);
    EXPECT_EQ(accel('n'), 1);
    // The focus change is polled for rather than checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    // Without Alt, or with the accelerator shown as text, nothing happens.
    EXPECT_EQ(text->Perform(CM_DIALOGCHAR, 'n', 0), 0);
    // With ShowAccelChar off the ampersand is drawn as text, so the caption has no accelerator.
    text->SetShowAccelChar(false);
    EXPECT_EQ(accel('n'), 0);
    // Freeing the edit clears the text's link to it, so FocusControl never returns a freed
    // control.
    delete edit;
    EXPECT_EQ(text->FocusControl(), nullptr);
}

TEST_F(TextFixture, CentredCaptionsIgnoreTheVerticalMarginBottomOnesKeepIt)
{
    text->SetAutoSize(false);
    text->resize(200, 60);
    text->SetCaption("Header");
    // Margins of 7 horizontally and 5 vertically are used in every check below.
    text->TextMargins().SetX(7);
    text->TextMargins().SetY(5);
    const int h = Extent("Header").cy;
    text->SetLayout(TTextLayout::tlCenter);
    // Centred vertically, the Y margin is ignored: with h = 16 the caption's top is (60 - 16) / 2
    // = 22.
    EXPECT_EQ(text->CaptionRect(canvas, text->ClientRect()).Top, (60 - h) / 2);
    text->SetLayout(TTextLayout::tlBottom);
    // Bottom layout keeps the margin: with h = 16 the top is 60 - 16 - 5 = 39.
    EXPECT_EQ(text->CaptionRect(canvas, text->ClientRect()).Top, 60 - h - 5);
    text->SetLayout(TTextLayout::tlTop);
    EXPECT_EQ(text->CaptionRect(canvas, text->ClientRect()).Top, 5);
    EXPECT_EQ(text->CaptionRect(canvas, text->ClientRect()).Left, 7);
    text->SetAlignment(TAlignment::taRightJustify);
    // Right-justified, the caption ends the X margin before the right edge, at 193.
    EXPECT_EQ(text->CaptionRect(canvas, text->ClientRect()).Right, 200 - 7);
    text->SetAlignment(TAlignment::taCenter);
    TRect centred{};
    // The width is measured with DT_CENTER as well, matching how the centred caption is laid out.
    DrawTextOnCanvas(canvas, "Header", -1, DT_CENTER | DT_EXPANDTABS | DT_CALCRECT, centred);
    const int w = centred.Width();
    // Centred horizontally, the X margin is ignored too: with w = 50 the left is (200 - 50) / 2 =
    // 75.
    EXPECT_EQ(text->CaptionRect(canvas, text->ClientRect()).Left, (200 - w) / 2);
}

TEST_F(TextFixture, TheHotFontIsShownWhileTheMouseIsOver)
{
    text->HotTrack = true;
    text->HotTrackFont().SetColor(clRed);
    text->HotTrackFont().SetStyle({fsUnderline});
    // The text itself is passed as the control the mouse entered or left.
    const auto enter = [&] { text->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(text)); };
    const auto leave = [&] { text->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(text)); };
    enter();
    // Both the Qt widget font and the wrapped Font are checked, so the hot font must reach the
    // drawn widget as well as the property.
    EXPECT_TRUE(text->font().underline());
    EXPECT_EQ(text->Font().Color(), clRed);
    leave();
    EXPECT_FALSE(text->font().underline());
    // Leaving restores the normal font, whose colour is not the hot red.
    EXPECT_NE(text->Font().Color(), clRed);
}

namespace {

// The left and right ends of the ink in rows [top, bottom) of `image`; (-1, -1) without ink.
std::pair<int, int> InkSpan(const QImage& image, int top, int bottom)
{
    // The bottom-right pixel is taken as background, so that corner must be free of ink.
    const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
    int left = -1;
    int right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background) {
                // The first inked column found sets left; later ones only lower it.
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

} // namespace

// Read right to left, the sides swap: a short second line lines up with the end its reading
// direction starts from, inside the block that the alignment places.
TEST_F(TextFixture, RightToLeftReadingSwapsTheLeftAndRightAlignment)
{
    // A fixed 240x60 size keeps the block from filling the control, so left and right alignment
    // place it differently.
    text->SetAutoSize(false);
    text->resize(240, 60);
    text->SetCaption("Wide first line of text\nab");
    text->Font().SetColor(clBlack);
    text->SetColor(clWhite);
    // The two lines are told apart by rows: the first line is rows [0, lineHeight) and the short
    // line the next lineHeight rows.
    const int lineHeight = Extent("ab").cy;
    // Half of blockWidth is the threshold that decides which end of the block the short line hugs.
    const int blockWidth = Extent("Wide first line of text").cx;
    struct Case {
        TAlignment alignment;
        Qt::LayoutDirection direction;
        bool shortLineAtBlockEnd;
    };
    // Left justification gives the short line at the block's end only when reading right to left,
    // and right justification only when reading left to right.
    const Case cases[] = {
        {TAlignment::taLeftJustify, Qt::LeftToRight, false},
        {TAlignment::taLeftJustify, Qt::RightToLeft, true},
        {TAlignment::taRightJustify, Qt::LeftToRight, true},
        {TAlignment::taRightJustify, Qt::RightToLeft, false},
    };
    for (const Case& c : cases) {
        // Each failure is labelled with its case, since all four share the same checks.
        SCOPED_TRACE(testing::Message() << "alignment " << int(c.alignment) << ", direction " << int(c.direction));
        text->SetAlignment(c.alignment);
        text->setLayoutDirection(c.direction);
        // DT_LEFT is zero, so a left-aligned result leaves no bits in this mask and equals
        // DT_LEFT.
        const unsigned side = text->TextFlags() & (DT_RIGHT | DT_CENTER);
        EXPECT_EQ(side, c.shortLineAtBlockEnd ? unsigned(DT_RIGHT) : unsigned(DT_LEFT));
        QImage image(text->size(), QImage::Format_RGB32);
        // The image starts white like the text's own colour, so the bottom-right background read
        // by InkSpan matches the unpainted area.
        image.fill(Qt::white);
        text->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto [firstLeft, firstRight] = InkSpan(image, 0, lineHeight);
        const auto [shortLeft, shortRight] = InkSpan(image, lineHeight, 2 * lineHeight);
        // A line without ink would make the position checks meaningless, so the case stops here.
        ASSERT_GE(firstLeft, 0);
        ASSERT_GE(shortLeft, 0);
        // The block stays where the alignment puts it, whatever the direction.
        if (c.alignment == TAlignment::taLeftJustify)
            EXPECT_LT(firstLeft, 4);
        else
            EXPECT_GT(firstRight, 240 - 5);
        if (c.shortLineAtBlockEnd) {
            // At the block's end the short line starts past the block's middle and ends within 3
            // pixels of where the first line ends.
            EXPECT_GT(shortLeft, firstLeft + blockWidth / 2);
            EXPECT_GE(shortRight, firstRight - 3);
        } else {
            // At the block's start the short line begins within 3 pixels of the first line and
            // ends before the block's middle.
            EXPECT_LE(shortLeft, firstLeft + 3);
            EXPECT_LT(shortRight, firstLeft + blockWidth / 2);
        }
    }
}
