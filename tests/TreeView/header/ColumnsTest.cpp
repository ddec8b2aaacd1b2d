// Tree columns: positions, width limits, the automatically sized column, removal, geometry and
// the binary column block.

#include "TreeView/TreeTestSupport.h"

#include "Platform/core/Exceptions.h"

#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/stream/LTStreamIO.h"

#include "Platform/files/Streams.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Encodes one value with the same WriteInt32 the column block uses, so the expected strings match
// the writer byte for byte.
std::string Le32(std::int32_t v)
{
    TMemoryStream s;
    WriteInt32(s, v);
    return std::string(s.View());
}

class ColumnsFixture : public ::testing::Test {
protected:
    // Three columns of 100 give left edges 0, 100 and 200 and a total width of 300.
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            columns.AddColumn()->SetWidth(100);
    }
    TTestTree tree;
    TLazyTreeColumns& columns = tree.Header().Columns();
};

} // namespace

// A new column comes fourth, at position 3, with width 50, starting at 300 and taking the total to
// 350; the main column stays the first.
TEST_F(ColumnsFixture, NewColumnsTakeTheNextPosition)
{
    TLazyTreeColumn* fourth = columns.AddColumn();
    EXPECT_EQ(fourth->Position(), 3);
    EXPECT_EQ(fourth->Width(), 50);
    EXPECT_EQ(fourth->AbsoluteLeft(), 300);
    EXPECT_EQ(tree.Header().MainColumn(), 0);
    EXPECT_EQ(columns.TotalColumnWidth(), 350);
}

// Width 3 is raised to the default minimum of 10; a minimum of 60 widens the column at once; a
// maximum of 40 is raised to that minimum; then 500 is cut to 60, and the next column starts at
// 60.
TEST_F(ColumnsFixture, WidthsKeepToTheirLimits)
{
    TLazyTreeColumn* c = columns.ColumnAt(0);
    c->SetWidth(3);
    EXPECT_EQ(c->Width(), 10);
    c->SetMinWidth(60);
    EXPECT_EQ(c->Width(), 60);
    c->SetMaxWidth(40);
    EXPECT_EQ(c->MaxWidth(), 60) << "not below the minimum";
    c->SetWidth(500);
    EXPECT_EQ(c->Width(), 60);
    EXPECT_EQ(columns.ColumnAt(1)->AbsoluteLeft(), 60);
    // A negative margin is not kept; it reads back as 4.
    c->SetMargin(-3);
    EXPECT_EQ(c->Margin(), 4);
}

// Moving column 2 to position 0 pushes the others right: positions map to indices 2, 0, 1 and the
// lefts become 0, 100 and 200.
TEST_F(ColumnsFixture, MovingAColumnShiftsTheOthers)
{
    columns.ColumnAt(2)->SetPosition(0);
    EXPECT_EQ(columns.PositionToIndex(), (std::vector<TColumnIndex>{2, 0, 1}));
    EXPECT_EQ(columns.ColumnAt(0)->Position(), 1);
    EXPECT_EQ(columns.ColumnAt(2)->AbsoluteLeft(), 0);
    EXPECT_EQ(columns.ColumnAt(1)->AbsoluteLeft(), 200);
    // A position past the end is clamped to the last one, 2, which restores the order 0, 1, 2 that
    // the neighbour queries then see.
    columns.ColumnAt(2)->SetPosition(99);
    EXPECT_EQ(columns.ColumnAt(2)->Position(), 2);
    EXPECT_EQ(columns.FirstShownColumn(), 0);
    EXPECT_EQ(columns.ColumnAfter(0), 1);
    EXPECT_EQ(columns.ColumnAfter(2), InvalidColumn);
    EXPECT_EQ(columns.ColumnBefore(0), InvalidColumn);
}

// With the middle column hidden, column 2 starts at 100, and the shown-column walks step over
// index 1.
TEST_F(ColumnsFixture, HiddenColumnsTakeNoSpace)
{
    TLazyTreeColumn* middle = columns.ColumnAt(1);
    middle->SetOptions(middle->Options() - coVisible);
    EXPECT_EQ(columns.ColumnAt(2)->AbsoluteLeft(), 100);
    EXPECT_EQ(columns.NextShownColumn(0), 2);
    EXPECT_EQ(columns.PreviousShownColumn(2), 0);
    EXPECT_EQ(columns.VisibleColumnList().size(), 2u);
}

// Column 2, moved in front of the fixed column, takes on coFixed, so the fixed block now spans
// both: 200.
TEST_F(ColumnsFixture, FixedColumnsStayTogetherAtTheLeft)
{
    TLazyTreeColumn* first = columns.ColumnAt(0);
    first->SetOptions(first->Options() + coFixed);
    EXPECT_EQ(columns.FixedColumnsWidth(), 100);
    columns.ColumnAt(2)->SetPosition(0);
    EXPECT_TRUE(columns.ColumnAt(2)->Options().Contains(coFixed)) << "it took over its neighbour's state";
    EXPECT_EQ(columns.FixedColumnsWidth(), 200);
}

// A column's range includes its left edge and excludes its right one: 299 is in column 2, while
// 300 and -1 are in none.
TEST_F(ColumnsFixture, PointsFindTheirColumn)
{
    EXPECT_EQ(columns.ColumnAtPoint({150, 5}, false), 1);
    EXPECT_EQ(columns.ColumnAtPoint({299, 5}, false), 2);
    EXPECT_EQ(columns.ColumnAtPoint({300, 5}, false), InvalidColumn) << "right of the last column";
    EXPECT_EQ(columns.ColumnAtPoint({-1, 5}, false), InvalidColumn);
    int left = 0;
    int right = 0;
    // The bounds come back with the column: 120 lies in column 1, which spans 100 to 200.
    EXPECT_EQ(columns.ColumnAndBoundsAt(120, left, right, false), 1);
    EXPECT_EQ(left, 100);
    EXPECT_EQ(right, 200);
}

// Deleting column 1 renumbers the later columns, so sort column 2 becomes 1. The main column
// itself went, so column 0 takes over; deleting every column leaves NoColumn.
TEST_F(ColumnsFixture, DeletingColumnsKeepsTheIndicesRight)
{
    tree.Header().SetSortColumn(2);
    tree.Header().SetMainColumn(1);
    columns.Delete(1);
    EXPECT_EQ(columns.Count(), 2);
    EXPECT_EQ(tree.Header().SortColumn(), 1);
    EXPECT_EQ(tree.Header().MainColumn(), 0) << "the main column went; the first one takes over";
    EXPECT_EQ(columns.PositionToIndex(), (std::vector<TColumnIndex>{0, 1}));
    columns.Delete(0);
    EXPECT_EQ(tree.Header().MainColumn(), 0);
    columns.Delete(0);
    EXPECT_EQ(tree.Header().MainColumn(), NoColumn);
}

// Under hoAutoResize, column 1 takes the client width less the other two columns' 200, but never
// less than 10.
TEST_F(ColumnsFixture, TheAutoSizeColumnTakesTheFreeWidth)
{
    TLTHeader& header = tree.Header();
    header.SetAutoSizeIndex(1);
    header.SetOptions(header.Options() + hoAutoResize);
    const int client = tree.ClientWidth();
    EXPECT_EQ(columns.ColumnAt(1)->Width(), std::max(client - 200, 10));
    // A minimum as wide as the whole client beats the shrink: after the tree narrows by 50, the
    // column keeps the client width and column 0 keeps 100.
    columns.ColumnAt(1)->SetMinWidth(client);
    tree.resize(tree.width() - 50, tree.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(columns.ColumnAt(1)->Width(), client) << "never below its minimum";
    EXPECT_EQ(columns.ColumnAt(0)->Width(), 100);
}

// The sort column is clamped to the columns there are: 99 becomes the last index 2 and -5 becomes
// -1.
TEST_F(ColumnsFixture, SortColumnIsClamped)
{
    tree.Header().SetSortColumn(99);
    EXPECT_EQ(tree.Header().SortColumn(), 2);
    tree.Header().SetSortColumn(-5);
    EXPECT_EQ(tree.Header().SortColumn(), -1);
}

// Each field is four bytes as WriteInt32 writes it; the text is its character count followed by
// two bytes per character, and a fresh column carries width 50, minimum 10 and maximum 10000.
TEST(ColumnBlock, ExactBytesOfARecord)
{
    TTestTree tree;
    TLazyTreeColumn* column = tree.Header().Columns().AddColumn();
    column->SetText("Ab");
    column->SetTag(7);
    TMemoryStream stream;
    tree.Header().Columns().WriteColumnBlock(stream);
    const std::string expected = Le32(1) +                               // count
                                 Le32(2) + std::string("A\0b\0", 4) +     // text
                                 Le32(0) +                               // hint
                                 Le32(50) + Le32(10) + Le32(10000) +     // width, min, max
                                 Le32(0) + Le32(-1) + Le32(0) +          // style, image, layout
                                 Le32(4) + Le32(4) + Le32(0) +           // margin, spacing, bidi
                                 Le32(0xFF) + Le32(7) + Le32(0) +        // options, tag, alignment
                                 Le32(clWindow) +                        // colour
                                 Le32(0);                                // positions
    EXPECT_EQ(stream.View(), expected);
}

TEST(ColumnBlock, OlderVersionsConvertOptionsAndDefaultTheColour)
{
    TTestTree tree;
    // Version 1: no colour field; options bits 0-3 stay, 4-6 move up by one, 7-14 go.
    const std::string record = Le32(1) + Le32(0) + Le32(0) + Le32(80) + Le32(10) + Le32(500) + Le32(0) + Le32(-1) +
                               Le32(0) + Le32(4) + Le32(4) + Le32(0) + Le32(0x00F5) + Le32(3) + Le32(1) + Le32(0);
    // Sixteen fields with no colour between alignment and positions: count 1, empty text, hint,
    // width 80, minimum 10, maximum 500, style, image -1, layout, margin, spacing, bidi, options,
    // tag 3, alignment 1 and positions.
    TMemoryStream stream(record);
    tree.Header().Columns().ReadColumnBlock(stream, 1);
    const TLazyTreeColumn* column = tree.Header().Columns().ColumnAt(0);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->Options().Bits(), 0x00E5u) << "0x05 stays, 0x70 becomes 0xE0, 0x80 goes";
    // With no stored colour the column gets clWindow, alignment 1 reads as right-justified, and
    // reading stops exactly at the end of the data.
    EXPECT_EQ(column->Color(), clWindow);
    EXPECT_EQ(column->Tag(), 3);
    EXPECT_EQ(column->Alignment(), TAlignment::taRightJustify);
    EXPECT_EQ(column->Width(), 80);
    EXPECT_EQ(stream.Position(), stream.Size());
}

// The stored red is kept in both cases, but coParentColor stays only when the reading tree has
// that colour itself. Because coParentBidiMode is kept, the reading order always becomes the
// reader's left-to-right.
TEST(ColumnBlock, AReadColumnFollowsTheTreesReadingOrderButKeepsAStoredColourOtherThanTheTrees)
{
    // Written by a right-to-left tree coloured red, whose column follows it in both.
    TTestTree writer;
    writer.SetColor(clRed);
    writer.setLayoutDirection(Qt::RightToLeft);
    writer.Header().Columns().AddColumn();
    const TLazyTreeColumn* written = writer.Header().Columns().ColumnAt(0);
    ASSERT_EQ(written->BiDiMode(), TBiDiMode::bdRightToLeft);
    ASSERT_EQ(written->Color(), clRed);
    TMemoryStream stream;
    writer.Header().Columns().WriteColumnBlock(stream);
    struct Case {
        const char* What;
        TColor ReaderColor;
        bool FollowsColour;
    };
    const Case cases[] = {
        {"the stored colour is the reading tree's", clRed, true},
        {"the stored colour is another", clWindow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TTestTree reader;
        reader.SetColor(c.ReaderColor);
        // The same stream is rewound for each reader.
        stream.SetPosition(0);
        reader.Header().Columns().ReadColumnBlock(stream, 3);
        const TLazyTreeColumn* read = reader.Header().Columns().ColumnAt(0);
        EXPECT_EQ(read->Color(), clRed);
        EXPECT_EQ(read->Options().Contains(coParentColor), c.FollowsColour);
        EXPECT_TRUE(read->Options().Contains(coParentBidiMode));
        EXPECT_EQ(read->BiDiMode(), TBiDiMode::bdLeftToRight) << "the reading order of the tree it is read into";
    }
}

// A count of 100000000 columns is more than the eight bytes can hold, so reading fails with
// EReadError and no column is made. The second stream claims one column whose text is far longer
// than the bytes left.
TEST(ColumnBlock, ACountTheDataCannotHoldFailsBeforeMakingColumns)
{
    TTestTree tree;
    TMemoryStream stream(Le32(100000000) + Le32(0));
    EXPECT_THROW(tree.Header().Columns().ReadColumnBlock(stream, 3), EReadError);
    EXPECT_EQ(tree.Header().Columns().Count(), 0);
    TMemoryStream text(Le32(1) + Le32(0x40000000));
    EXPECT_THROW(tree.Header().Columns().ReadColumnBlock(text, 3), EReadError);
}

// A width of 4 and a maximum of 20000, outside the defaults of 10 and 10000, both come back as
// stored.
TEST(ColumnBlock, AStoredWidthBelowTheDefaultMinimumSurvives)
{
    TTestTree tree;
    TLazyTreeColumn* column = tree.Header().Columns().AddColumn();
    column->SetMinWidth(0);
    column->SetWidth(4);
    column->SetMaxWidth(20000);
    TMemoryStream stream;
    tree.Header().Columns().WriteColumnBlock(stream);
    TTestTree other;
    stream.SetPosition(0);
    other.Header().Columns().ReadColumnBlock(stream, 3);
    EXPECT_EQ(other.Header().Columns().ColumnAt(0)->Width(), 4);
    EXPECT_EQ(other.Header().Columns().ColumnAt(0)->MaxWidth(), 20000);
}

namespace {

// The left edges of the parts of the rows that are painted while it listens.
class TPaintLog : public QObject {
public:
    // Lefts grows by one entry per paint event while Listening is set.
    std::vector<int> Lefts;
    bool Listening = false;

protected:
    // The event is passed on unchanged, so painting goes ahead as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Listening && event->type() == QEvent::Paint)
            Lefts.push_back(static_cast<QPaintEvent*>(event)->rect().left());
        return QObject::eventFilter(watched, event);
    }
};

// Change is the width added to column 0, and OffsetX is the horizontal scroll set before the
// resize.
struct TAnimatedResizeCase {
    const char* Name;
    int Change;
    int OffsetX;
    // The strips painted along the way: none, or 32 of Change / 32 pixels.
    bool Steps;
};

// Lets gtest print a case by its name.
void PrintTo(const TAnimatedResizeCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AnimatedColumnResize : public ::testing::TestWithParam<TAnimatedResizeCase> {};

} // namespace

// The header is shown over three 150-pixel columns in a 300-pixel-wide tree, and the edges of
// column 0 are taken after the scroll.
TEST_P(AnimatedColumnResize, SlidesTheRestOfTheRowsIn32StepsAndEndsAtTheExactWidth)
{
    const TAnimatedResizeCase& c = GetParam();
    TTestTree tree;
    tree.Header().SetOptions(tree.Header().Options() + hoVisible);
    TLazyTreeColumns& columns = tree.Header().Columns();
    for (int i = 0; i < 3; ++i)
        columns.AddColumn()->SetWidth(150);
    tree.SetRootNodeCount(20);
    tree.resize(300, 200);
    tree.show();
    QCoreApplication::processEvents();
    tree.SetOffsetX(c.OffsetX);
    ASSERT_EQ(tree.OffsetX(), c.OffsetX);
    QCoreApplication::processEvents();
    int left = 0;
    int right = 0;
    columns.ColumnEdges(0, left, right);
    const int oldWidth = columns.ColumnAt(0)->Width();

    TPaintLog log;
    tree.viewport()->installEventFilter(&log);
    log.Listening = true;
    columns.AnimatedColumnResize(0, oldWidth + c.Change);
    log.Listening = false;

    EXPECT_EQ(columns.ColumnAt(0)->Width(), oldWidth + c.Change);
    std::vector<int> expected;
    // step is Change / 32 rounded toward zero: 64 gives 2, with lefts right, right + 2 up to right
    // + 62; -64 gives -2, and std::min(0, step) shifts each strip one step left, from right - 2
    // down to right - 64; 45 gives 1, yet the final width still grows by exactly 45.
    const int step = c.Change / 32;
    if (c.Steps)
        for (int i = 0; i < 32; ++i)
            expected.push_back(right + i * step + std::min(0, step));
    EXPECT_EQ(log.Lefts, expected) << "the strip uncovered or covered by each step, from the column's edge on";
}

// A change of 20 is below 32 pixels and jumps with no strips; a change of 0 paints nothing.
INSTANTIATE_TEST_SUITE_P(Cases, AnimatedColumnResize,
                         ::testing::Values(TAnimatedResizeCase{"Grows", 64, 0, true},
                                           TAnimatedResizeCase{"Shrinks", -64, 0, true},
                                           TAnimatedResizeCase{"GrowsByNoMultipleOf32", 45, 0, true},
                                           TAnimatedResizeCase{"GrowsScrolled", 64, -40, true},
                                           TAnimatedResizeCase{"ShrinksScrolled", -96, -40, true},
                                           TAnimatedResizeCase{"LessThan32PixelsJumps", 20, 0, false},
                                           TAnimatedResizeCase{"NoChangeDoesNothing", 0, 0, false}),
                         [](const ::testing::TestParamInfo<TAnimatedResizeCase>& info) { return std::string(info.param.Name); });

namespace {

// The rows as the screen shows them at each paint while it listens, before that paint.
class TScreenLog : public QObject {
public:
    // Shown gets one screen grab of the rows' area per paint event, taken before that paint is
    // handled.
    explicit TScreenLog(QWidget* rows) : FRows(rows) {}
    std::vector<QImage> Shown;
    bool Listening = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Listening && event->type() == QEvent::Paint) {
            // The rows' origin in window coordinates locates the area to grab.
            const QPoint at = FRows->mapTo(FRows->window(), QPoint(0, 0));
            Shown.push_back(FRows->window()
                                ->windowHandle()
                                ->screen()
                                ->grabWindow(FRows->window()->winId(), at.x(), at.y(), FRows->width(), FRows->height())
                                .toImage());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* FRows;
};

} // namespace

// Three 90-pixel columns, the second red and the third blue; column 0 grows by 64 in 32 steps of 2
// pixels.
TEST(AnimatedColumnResizeStrips, AGrowingColumnUncoversTheTreesColourNotTheNextColumn)
{
    TTestTree tree;
    tree.SetColor(0x00C0FFC0);
    tree.Header().SetOptions(tree.Header().Options() + hoVisible);
    TLazyTreeColumns& columns = tree.Header().Columns();
    for (int i = 0; i < 3; ++i)
        columns.AddColumn()->SetWidth(90);
    columns.ColumnAt(1)->SetColor(clRed);
    columns.ColumnAt(2)->SetColor(clBlue);
    tree.SetRootNodeCount(20);
    QCoreApplication::processEvents();
    TScreenLog log(tree.viewport());
    tree.viewport()->installEventFilter(&log);
    log.Listening = true;
    columns.AnimatedColumnResize(0, 90 + 64);
    log.Listening = false;
    // One grab per step.
    ASSERT_EQ(log.Shown.size(), 32u);
    // Before each step's paint the screen shows the strip the step before uncovered.
    for (std::size_t k = 1; k < log.Shown.size(); ++k)
        EXPECT_EQ(log.Shown[k].pixel(90 + static_cast<int>(k - 1) * 2, 9), ToQColor(tree.Color()).rgb()) << "step " << k;
}

// Asking for 500 stops at the maximum 130, and asking for 0 stops at the minimum 40.
TEST(AnimatedColumnResizeLimits, AWidthBeyondTheLimitsStopsAtThem)
{
    TTestTree tree;
    TLazyTreeColumn* column = tree.Header().Columns().AddColumn();
    column->SetWidth(100);
    column->SetMaxWidth(130);
    tree.Header().Columns().AnimatedColumnResize(0, 500);
    EXPECT_EQ(column->Width(), 130);
    column->SetMinWidth(40);
    tree.Header().Columns().AnimatedColumnResize(0, 0);
    EXPECT_EQ(column->Width(), 40);
}
