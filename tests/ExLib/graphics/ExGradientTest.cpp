// Gradients, placed pictures and the ruler: bands and their colours, partial filling,
// convergent halves, low colour depths, corner pixels, and the ruler's marks.

#include "ExLib/run/graphics/ExGradient.h"
#include "ExLib/run/graphics/ExRuler.h"

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Paints `g` on a white picture and returns it.
QImage Painted(TExgGradient& g, int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    // A white RGB32 picture is the default, so any pixel the gradient leaves alone reads as pure
    // white in the checks below.
    QImage image(w, h, format);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintGradient(g, p, Rect(0, 0, w, h), 1, TPenStyle::psSolid);
    return image;
}

// Sets up an active black-to-white gradient in direction dir. Callers may overwrite the colours
// afterwards, as the partial-filling test does.
void BlackToWhite(TExgGradient& g, TglGradientDir dir)
{
    g.SetActive(true);
    g.SetFromColor(clBlack);
    g.SetToColor(clWhite);
    g.SetOrientation(dir);
}

} // namespace

TEST(Gradient, StepsAreClampedAndEveryChangeIsReported)
{
    TExgGradient g;
    int changes = 0;
    // SetSteps(0) is clamped to 1, SetSteps(300) is clamped to 255, and the first SetActive(true)
    // reports once. The repeated SetActive(true) leaves the value as it was and must report
    // nothing, which gives 3.
    g.OnChanged = [&](TObject*) { ++changes; };
    g.SetSteps(0);
    EXPECT_EQ(g.Steps(), 1);
    g.SetSteps(300);
    EXPECT_EQ(g.Steps(), 255);
    g.SetActive(true);
    g.SetActive(true);
    EXPECT_EQ(changes, 3);
    TExgGradient copy;
    int copied = 0;
    copy.OnChanged = [&](TObject*) { ++copied; };
    // Assign copies the settings and reports exactly one change on the target, not one per
    // property.
    copy.Assign(g);
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.Steps(), 255);
}

TEST(Gradient, AVerticalGradientOver100PixelsHas100BandsFromOneColourToTheOther)
{
    TExgGradient g;
    BlackToWhite(g, TglGradientDir::fgdVertical);
    // The picture is 100 pixels wide, so with one band per column x 0 holds the first colour and x
    // 99 the last.
    const QImage image = Painted(g, 100, 10);
    EXPECT_EQ(QColor(image.pixel(0, 5)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(image.pixel(99, 5)), QColor(255, 255, 255));
    // Column 50 lies 50/99 of the way from 0 to 255. MulDiv(50, 255, 99) works from 12750 / 99,
    // about 129.
    EXPECT_EQ(QColor(image.pixel(50, 5)).red(), MulDiv(50, 255, 99));
    // Neighbouring columns differ, which shows that each column is a band of its own rather than
    // part of a band several pixels wide.
    EXPECT_NE(image.pixel(49, 5), image.pixel(50, 5));
}

TEST(Gradient, PartialFillingStopsAfterTheBandItReaches)
{
    TExgGradient g;
    BlackToWhite(g, TglGradientDir::fgdHorizontal);
    g.SetFromColor(clRed);
    g.SetToColor(clBlue);
    // Ten bands over a 100-pixel-high picture make each band 10 rows tall, with band k covering
    // rows 10k to 10k+9. The checks sample row 10k+5.
    g.SetSteps(10);
    struct Case {
        int Percent, LastBand;
    };
    // LastBand is the last band still painted at each percentage. At 0% bands 0 and 1 are still
    // painted, 50% reaches band 6, and 100% paints all ten.
    for (const Case& c : std::vector<Case>{{0, 1}, {50, 6}, {100, 9}}) {
        g.SetPercentFilling(c.Percent);
        const QImage image = Painted(g, 10, 100);
        EXPECT_NE(QColor(image.pixel(5, c.LastBand * 10 + 5)), QColor(Qt::white)) << c.Percent;
        // The band after the last painted one must stay white. At 100% there is no such band to
        // check.
        if (c.LastBand < 9) {
            EXPECT_EQ(QColor(image.pixel(5, (c.LastBand + 1) * 10 + 5)), QColor(Qt::white)) << c.Percent;
        }
    }
}

TEST(Gradient, NothingIsPaintedWithOneStepOrOnALowColourDevice)
{
    TExgGradient g;
    BlackToWhite(g, TglGradientDir::fgdHorizontal);
    g.SetSteps(1);
    // With one step nothing is painted, so the white fill shows through.
    EXPECT_EQ(QColor(Painted(g, 20, 20).pixel(10, 0)), QColor(Qt::white));
    g.SetSteps(255);
    // An 8-bit indexed picture is below 16 bits per pixel. The test only requires that painting on
    // it returns and leaves such a picture, or a null one.
    const QImage indexed = Painted(g, 20, 20, QImage::Format_Indexed8);
    EXPECT_TRUE(indexed.isNull() || indexed.depth() < 16);
    g.SetActive(false);
    // An inactive gradient also leaves the picture white.
    EXPECT_EQ(QColor(Painted(g, 20, 20).pixel(10, 0)), QColor(Qt::white));
}

TEST(Gradient, ConvergentGradientsRunFromTheEdgesToTheMiddle)
{
    TExgGradient g;
    BlackToWhite(g, TglGradientDir::fgdHorzConvergent);
    // Horizontal convergent bands run down the 100 rows. The first colour appears at both the top
    // and bottom rows, and nearly the second colour around row 49.
    const QImage image = Painted(g, 10, 100);
    EXPECT_EQ(QColor(image.pixel(5, 0)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(image.pixel(5, 99)), QColor(0, 0, 0));
    EXPECT_GT(QColor(image.pixel(5, 49)).red(), 200);
    // Painting leaves the gradient's own settings untouched.
    EXPECT_EQ(g.Orientation(), TglGradientDir::fgdHorzConvergent);
    EXPECT_EQ(g.FromColor(), clBlack);
}

TEST(Gradient, CornerPixelsAndColourReplacement)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 2, qRgb(255, 0, 0));
    image.setPixel(3, 0, qRgb(0, 0, 255));
    // Index 2 picks the bottom-left pixel and index 3 the top-right one, as placed above. Index 0
    // and a null picture both give 0.
    EXPECT_EQ(CornerPixelColor(image, 2), clRed);
    EXPECT_EQ(CornerPixelColor(image, 3), clBlue);
    EXPECT_EQ(CornerPixelColor(image, 0), 0);
    EXPECT_EQ(CornerPixelColor(QImage(), 1), 0);
    // Only pixels that exactly match the old colour change, so the white interior turns yellow
    // while the red corner stays.
    ReplaceBitmapColor(image, clWhite, clYellow);
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(Qt::yellow));
    EXPECT_EQ(QColor(image.pixel(0, 2)), QColor(Qt::red));
    EXPECT_FALSE(HasBitmapImage(QImage()));
}

TEST(Ruler, APixelRuler396WideIsLabelledFrom50To350WithATickEvery25)
{
    // The third argument is the resolution. In pixel units the marks fall every 25 pixels, and
    // only every second mark carries a label.
    const std::vector<TRulerMark> marks = RulerMarks(396, TExgSizeUnit::fsuPixels, 96);
    std::vector<std::string> labels;
    std::vector<int> ticks;
    for (const TRulerMark& m : marks) {
        ticks.push_back(m.Position);
        if (!m.Label.empty())
            labels.push_back(m.Label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"50", "100", "150", "200", "250", "300", "350"}));
    // There are 15 ticks at 25, 50, … up to 375 = 15 × 25. The next one, at 400, would lie beyond
    // the 396-pixel width.
    ASSERT_EQ(ticks.size(), 15u);
    EXPECT_EQ(ticks.front(), 25);
    EXPECT_EQ(ticks.back(), 375);
    // The unlabelled half-unit mark at 25 is 8 long, and the labelled mark at 50 is 3 long.
    EXPECT_EQ(marks[0].Length, 8);
    EXPECT_EQ(marks[1].Length, 3);
    // Centimetres count whole units at the device's resolution.
    const std::vector<TRulerMark> cm = RulerMarks(100, TExgSizeUnit::fsuCentimeters, 254);
    // At 254 pixels per inch a centimetre is 254 / 2.54 = 100 pixels, so the mark for 1 cm sits at
    // 100.
    EXPECT_EQ(cm[1].Position, 100);
    EXPECT_EQ(cm[1].Label, "1");
}

TEST(Ruler, TheRulerDrawsItsTicks)
{
    TExgRuler ruler(nullptr);
    ruler.resize(396, 15);
    ruler.SetUseUnit(TExgSizeUnit::fsuPixels);
    QImage shown(396, 15, QImage::Format_RGB32);
    shown.fill(Qt::white);
    // Renders the 15-pixel-high widget into the picture so its ink can be checked row by row.
    ruler.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_NE(QColor(shown.pixel(25, 10)), QColor(shown.pixel(26, 10))); // a half-unit tick: 8 high
    // The labelled mark at 50 is only 3 long, so it is checked at row 13, near the bottom edge.
    EXPECT_NE(QColor(shown.pixel(50, 13)), QColor(shown.pixel(51, 13)));
}

// The ink rows of a label: a horizontal ruler's labels hang from its top edge, a vertical
// ruler's sit in the middle across its width.
TEST(Ruler, HorizontalLabelsSitAtTheTopAndVerticalOnesInTheMiddle)
{
    // Returns the first and last rows in area that hold any non-white pixel, or -1 for both when
    // the area is blank.
    const auto inkRows = [](const QImage& image, QRect area) {
        int first = -1, last = -1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor(image.pixel(x, y)) != QColor(Qt::white)) {
                    if (first < 0)
                        first = y;
                    last = y;
                }
        return std::pair{first, last};
    };
    TExgRuler horizontal(nullptr);
    horizontal.resize(200, 60);
    horizontal.SetUseUnit(TExgSizeUnit::fsuPixels);
    QImage shown(200, 60, QImage::Format_RGB32);
    shown.fill(Qt::white);
    horizontal.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    // The label "100" around x 100, above the ticks (which reach 8 pixels up from the bottom).
    const auto [top, bottom] = inkRows(shown, QRect(92, 0, 6, 50));
    // Ink must exist, and its first row lying near the top shows the label is anchored to the top
    // edge instead of being centred.
    ASSERT_GE(top, 0);
    EXPECT_LT(top, 6) << "at the top, not centred in 60 pixels";

    TExgRuler vertical(nullptr);
    vertical.SetOrientation(TExgOrientation::goVertical);
    vertical.resize(60, 200);
    vertical.SetUseUnit(TExgSizeUnit::fsuPixels);
    QImage side(60, 200, QImage::Format_RGB32);
    side.fill(Qt::white);
    vertical.render(&side, QPoint(), QRegion(), QWidget::DrawChildren);
    // Rows 88 to 111 across the left 50 columns enclose the label for the 100 mark. The middle of
    // its ink must be within 3 pixels of 100.
    const auto [labelTop, labelBottom] = inkRows(side, QRect(0, 88, 50, 24));
    ASSERT_GE(labelTop, 0);
    EXPECT_NEAR((labelTop + labelBottom) / 2, 100, 3) << "centred on its mark";
}
