// The status bar: controls hosted in its panels and kept in place, the refusal to host itself,
// and hint mode, which hides the hosted controls until the hint is cleared.

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/panels/ExStatusBar.h"

#include "Platform/controls/Forms.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

struct BarFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TExStatusBar* bar = new TExStatusBar(&form, &form);
    TWinControl* hosted = new TWinControl(&form, nullptr);

    BarFixture()
    {
        form.resize(900, 100);
        bar->SetBounds(0, 74, 900, 26);
        bar->AddPanel().SetWidth(105);
        bar->Panels(0).SetAlignment(TAlignment::taCenter);
        bar->AddPanel().SetWidth(800);
        hosted->resize(60, 10);
        form.show();
    }
};

} // namespace

TEST_F(BarFixture, AControlInTheSecondPanelSitsAfterTheFirstPanelAndItsMargins)
{
    bar->Panels(1).SetControl(hosted);
    EXPECT_EQ(hosted->Parent(), bar);
    EXPECT_EQ(hosted->Left(), 105 + 3);
    EXPECT_EQ(hosted->Top(), 3);
    EXPECT_EQ(hosted->Height(), bar->ClientHeight() - 4);
    bar->Panels(0).SetWidth(120);
    EXPECT_EQ(hosted->Left(), 123);
    bar->Panels(1).SetMarginLeft(10);
    bar->Panels(1).SetMarginTop(1);
    EXPECT_EQ(hosted->Left(), 130);
    EXPECT_EQ(hosted->Top(), 1);

    // A freed control leaves its panel.
    delete hosted;
    EXPECT_EQ(bar->Panels(1).Control(), nullptr);
}

TEST_F(BarFixture, TheBarCannotHostItself)
{
    bar->Panels(0).SetControl(hosted);
    try {
        bar->Panels(0).SetControl(bar);
        FAIL() << "no exception";
    } catch (const EExLibException& e) {
        EXPECT_EQ(e.Message(), "Invalid control selection");
    }
    EXPECT_EQ(bar->Panels(0).Control(), nullptr);
}

TEST_F(BarFixture, HintModeHidesTheHostedControlsUntilTheHintIsCleared)
{
    bar->Panels(1).SetControl(hosted);
    EXPECT_TRUE(bar->ShowActionHint("Opens a file"));
    EXPECT_TRUE(bar->HintMode());
    EXPECT_FALSE(hosted->isVisible());
    EXPECT_TRUE(bar->ShowActionHint("Saves the file"));
    EXPECT_EQ(bar->HintText(), "Saves the file");
    EXPECT_FALSE(hosted->isVisible());
    EXPECT_TRUE(bar->ShowActionHint("   "));
    EXPECT_FALSE(bar->HintMode());
    EXPECT_TRUE(hosted->isVisible());

    // With automatic hints the status tips Qt shows reach the bar as hints.
    bar->SetAutoHint(true);
    bar->showMessage("A status tip");
    EXPECT_TRUE(bar->HintMode());
    bar->clearMessage();
    EXPECT_FALSE(bar->HintMode());
    EXPECT_TRUE(hosted->isVisible());
}

TEST_F(BarFixture, AFreedHostedControlReportsTheChangeAndTheOthersArePlacedAgain)
{
    auto* other = new TWinControl(&form, nullptr);
    other->resize(40, 10);
    bar->Panels(0).SetControl(hosted);
    bar->Panels(1).SetControl(other);
    other->Widget()->move(50, 10);
    delete hosted;
    EXPECT_EQ(bar->Panels(0).Control(), nullptr);
    EXPECT_EQ(other->Left(), 105 + 3);
    EXPECT_EQ(other->Top(), 3);
}

TEST_F(BarFixture, PanelChangesWaitWhileAHintShows)
{
    bar->Panels(1).SetControl(hosted);
    bar->ShowActionHint("Opens a file");
    bar->Panels(0).SetWidth(150);
    EXPECT_EQ(hosted->Left(), 105 + 3);
    bar->ShowActionHint("");
    EXPECT_EQ(hosted->Left(), 150 + 3);
    EXPECT_TRUE(hosted->isVisible());
}

namespace {

// Height of the ink in the leftmost column of the bar that has any: a tall letter stroke or a
// low punctuation mark tells which end of the hint is drawn first.
int LeftmostInkHeight(const QImage& image)
{
    const QRgb background = image.pixel(image.width() - 1, 0);
    for (int x = 0; x < image.width(); ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        if (top >= 0)
            return bottom - top + 1;
    }
    return 0;
}

} // namespace

TEST_F(BarFixture, AHintReadsRightToLeftInARightToLeftBar)
{
    QFont big = bar->font();
    big.setPixelSize(16);
    bar->setFont(big);
    bar->ShowActionHint("I....");
    const int ltr = LeftmostInkHeight(bar->grab().toImage());
    ASSERT_GT(ltr, 8) << "the letter starts the line";

    bar->SetBiDiMode(TBiDiMode::bdRightToLeft);
    const int rtl = LeftmostInkHeight(bar->grab().toImage());
    EXPECT_GT(rtl, 0);
    EXPECT_LT(rtl * 2, ltr) << "the dots start the line";
}
