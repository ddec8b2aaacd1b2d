// The text list box: its horizontal extent follows the widest line as lines come and go, a font
// change re-measures every line, tabs expand to the list's tab stops, and a sorted list
// measures each line where it went.

#include "ExLib/run/lists/ExTextListBox.h"

#include "Platform/controls/ControlFont.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

struct ListFixture : ::testing::Test {
    TExTextListBox list{nullptr};
    TCanvas canvas;

    ListFixture()
    {
        list.resize(100, 80);
        AssignQFont(canvas.Font(), list.font());
    }
    int Width(const std::string& line) { return canvas.TextWidth(line + "x"); }
};

} // namespace

TEST_F(ListFixture, TheExtentIsTheWidestLineAndShrinksWhenItGoes)
{
    EXPECT_EQ(list.WidestItem(), 0);
    EXPECT_EQ(list.Perform(LB_GETHORIZONTALEXTENT), 0);
    list.Items().Add("short");
    const std::string wide = "a rather wide line of output that needs scrolling";
    list.Items().Add(wide);
    list.Items().Add("medium line");
    EXPECT_EQ(list.WidestItem(), Width(wide));
    EXPECT_EQ(list.Perform(LB_GETHORIZONTALEXTENT), Width(wide));
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), Width(wide) - list.viewport()->width());

    // A narrower line goes: the extent stays.
    list.Items().Delete(0);
    EXPECT_EQ(list.WidestItem(), Width(wide));
    // The widest goes: back to the left, the next widest.
    list.horizontalScrollBar()->setValue(20);
    list.Items().Delete(0);
    EXPECT_EQ(list.WidestItem(), Width("medium line"));
    EXPECT_EQ(list.horizontalScrollBar()->value(), 0);
    list.Items().Clear();
    EXPECT_EQ(list.WidestItem(), 0);
}

TEST_F(ListFixture, ReplacingALineMeasuresTheNewLineAndTheRestWhenTheWidestGoes)
{
    list.Items().Add("short");
    list.Items().Add("medium line");
    const std::string wide = "a rather wide line of output that needs scrolling";
    list.Items().Put(0, wide);
    EXPECT_EQ(list.Items()[0], wide);
    EXPECT_EQ(list.WidestItem(), Width(wide));
    EXPECT_EQ(list.Perform(LB_GETHORIZONTALEXTENT), Width(wide));

    // The widest line is replaced by a short one: the next widest sets the extent.
    list.horizontalScrollBar()->setValue(20);
    list.Items().Put(0, "x");
    EXPECT_EQ(list.WidestItem(), Width("medium line"));
    EXPECT_EQ(list.horizontalScrollBar()->value(), 0);
}

TEST_F(ListFixture, OfTwoEquallyWideLinesEitherMayGo)
{
    list.Items().Add("same width");
    list.Items().Add("same width");
    list.Items().Insert(0, "x");
    list.Items().Delete(1);
    EXPECT_EQ(list.WidestItem(), Width("same width"));
}

TEST_F(ListFixture, AFontChangeMeasuresEveryLineAgain)
{
    list.Items().Add("some line of text");
    const int before = list.WidestItem();
    QFont bigger = list.font();
    bigger.setPixelSize(QFontInfo(bigger).pixelSize() * 2);
    list.setFont(bigger);
    EXPECT_GT(list.WidestItem(), before);
}

TEST_F(ListFixture, TabsExpandToTheListsTabStops)
{
    EXPECT_EQ(ListTabStop(7, 8), 14);
    EXPECT_EQ(ListTabStop(6, 5), 8); // 7.5 rounds to even
    const int stop = 40;
    EXPECT_EQ(TabbedTextWidth(canvas, "\tA", stop), stop + canvas.TextWidth("A"));
    list.Items().Add("a\tb");
    list.SetTabWidth(32);
    const int zero = canvas.TextWidth("0");
    EXPECT_EQ(list.WidestItem(), TabbedTextWidth(canvas, "a\tbx", ListTabStop(zero, 32)));
}

TEST_F(ListFixture, RowsFollowTheFontUntilAnItemHeightIsSetThenAllAreThatHigh)
{
    QFont big = list.font();
    big.setPixelSize(24);
    list.setFont(big);
    list.Items().Add("first");
    list.Items().Add("second");
    EXPECT_GE(list.visualItemRect(list.item(0)).height(), 24);
    EXPECT_EQ(list.ItemHeight(), QFontMetrics(big).height());

    list.SetItemHeight(13);
    list.Items().Add("third");
    EXPECT_EQ(list.ItemHeight(), 13);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.visualItemRect(list.item(i)).height(), 13) << i;
    EXPECT_EQ(list.visualItemRect(list.item(2)).top(), 26);
    // No height is no change.
    list.SetItemHeight(0);
    EXPECT_EQ(list.ItemHeight(), 13);
}

// Sorted, the text list box measures the line where the list put it.
TEST_F(ListFixture, ASortedListMeasuresEachLineWhereItWent)
{
    list.SetSorted(true);
    const std::string wide = "zz a rather wide line that sorts last";
    list.Items().Add(wide);
    list.Items().Add("aa short");
    EXPECT_EQ(list.Items()[0], "aa short");
    EXPECT_EQ(list.WidestItem(), Width(wide));
    list.Items().Add("mm");
    EXPECT_EQ(list.Items()[1], "mm");
    EXPECT_EQ(list.WidestItem(), Width(wide));
    list.Items().Delete(2);
    EXPECT_EQ(list.WidestItem(), Width("aa short"));
    // A wide line that sorts in before the end is measured where it went, not at the end.
    const std::string first = "a a rather wide line that sorts first";
    list.Items().Add(first);
    EXPECT_EQ(list.Items()[0], first);
    EXPECT_EQ(list.WidestItem(), Width(first));
}
