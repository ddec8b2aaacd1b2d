// The wizard header: which caption and comment a page shows, the symbol and the glyph at the
// right, and the gradient line along the bottom.

#include "ExLib/run/graphics/ExWizardHeader.h"

#include "Platform/controls/AlignLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Each test gets a 392×60 header, and the symbol and glyph positions below are measured from these
// edges.
struct HeaderFixture : ::testing::Test {
    TExgWizardHeader header{nullptr};
    HeaderFixture() { header.resize(392, 60); }
};

} // namespace

TEST_F(HeaderFixture, EmptyListsShowTheirPlaceholders)
{
    // With no captions or comments, the layout falls back to fixed placeholder texts.
    const auto l = header.ComputeLayout();
    EXPECT_EQ(l.Caption, "Caption");
    EXPECT_EQ(l.Comment, "Some comment text");
    EXPECT_EQ(header.Height(), 60);
    EXPECT_TRUE(header.CaptionFont().Style().Contains(fsBold));
}

TEST_F(HeaderFixture, PageOneShowsTheOnlyCommentOrTheSecondOfThree)
{
    // A single comment is shown as it is. With three lines the default page shows the second, and
    // a negative page number shows the first.
    header.Comments().SetText("Only");
    EXPECT_EQ(header.ComputeLayout().Comment, "Only");
    header.Comments().SetText("First\nSecond\nThird");
    EXPECT_EQ(header.ComputeLayout().Comment, "Second");
    header.Captions().Add("Environment Options");
    EXPECT_EQ(header.ComputeLayout().Caption, "Environment Options");
    header.SetPageNo(-3);
    EXPECT_EQ(header.ComputeLayout().Comment, "First");
}

TEST_F(HeaderFixture, TheSymbolShowsItsFirstCharacterInABoxThatAGlyphReplaces)
{
    header.SetSymbol("ABC");
    auto l = header.ComputeLayout();
    EXPECT_EQ(l.Symbol, "A");
    // The symbol box sits 5 in from the right edge and 5 down from the top. With the gradient line
    // on, its bottom stays 8 above the header's bottom; with the line off, only 5.
    EXPECT_EQ(l.SymbolRect, Rect(392 - 50, 5, 392 - 5, 60 - 8));
    header.Gradient().SetActive(false);
    EXPECT_EQ(header.ComputeLayout().SymbolRect.Bottom, 60 - 5);
    QImage glyph(32, 32, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    header.SetGlyph(glyph);
    l = header.ComputeLayout();
    EXPECT_TRUE(l.ShowsGlyph);
    // A glyph replaces the symbol, so the symbol box becomes empty. The 32-pixel glyph sits 14
    // from the right and top, at x = 392 − 32 − 14 = 346.
    EXPECT_EQ(l.SymbolRect, TRect{});
    EXPECT_EQ(l.GlyphPos, (TPoint{392 - 32 - 14, 14}));
}

TEST_F(HeaderFixture, TheGradientLineRunsAboveTheEtchedEdge)
{
    header.Gradient().SetFromColor(clRed);
    header.Gradient().SetToColor(clBlue);
    const QImage shown = header.grab().toImage();
    // Row 56 holds the gradient line, red at its left end and blue at its right. The body is in
    // the window colour, and the last row shows the button highlight of the etched edge.
    EXPECT_EQ(QColor(shown.pixel(0, 56)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(391, 56)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shown.pixel(200, 30)), ToQColor(ColorToRGB(clWindow)));
    EXPECT_EQ(QColor(shown.pixel(200, 59)), ToQColor(ColorToRGB(clBtnHighlight)));
}

TEST(WizardHeaderPlacement, ANewHeaderStretchesAlongItsParentsUpperEdge)
{
    QWidget parent;
    parent.resize(300, 200);
    TExgWizardHeader header(nullptr, &parent);
    // A header given a parent aligns to the parent's top and takes its full width at 60 high. It
    // follows the parent's width when the parent is resized after showing.
    EXPECT_EQ(AlignOf(&header), TAlign::alTop);
    EXPECT_EQ(header.geometry(), QRect(0, 0, 300, 60));
    parent.show();
    parent.resize(420, 200);
    EXPECT_EQ(header.geometry(), QRect(0, 0, 420, 60));
}
