// The tree header: its stream, and the mouse over it: clicks, resizing by the splitter, and
// reordering by dragging a column.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/stream/LTStreamIO.h"

#include "Platform/files/Streams.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// Tests the tree header's stream and how it answers the mouse and keyboard. The fixture shows a
// header with three 80-wide columns, at 0-80, 80-160 and 160-240, and logs each header event as a
// string, so tests compare event sequences. Mouse tests drive the header widget through QTest at
// half the header's height. The stream tests compare WriteHeaderStream's bytes with a sequence
// built from the same integer writer, read a stream back into a second tree, and read a stream
// without the leading marker. Cursor and hint tests check what the header shows as the mouse rests
// on, presses and releases over it.
std::string Le32(std::int32_t v)
{
    TMemoryStream s;
    WriteInt32(s, v);
    return std::string(s.View());
}

class HeaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        header.SetOptions(header.Options() + hoVisible);
        for (int i = 0; i < 3; ++i)
            header.Columns().AddColumn()->SetWidth(80);
        header.Columns().ColumnAt(0)->SetText("Name");
        tree.OnHeaderClick = [this](TLTHeader*, TColumnIndex column, TMouseButton, TShiftState, int, int) {
            log.push_back("click " + std::to_string(column));
        };
        tree.OnHeaderMouseDown = [this](TLTHeader*, TMouseButton, TShiftState, int, int) { log.push_back("down"); };
        tree.OnHeaderMouseUp = [this](TLTHeader*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
        tree.OnHeaderDragged = [this](TLTHeader*, TColumnIndex column, int old) {
            log.push_back("dragged " + std::to_string(column) + " from " + std::to_string(old));
        };
        tree.OnHeaderDraggedOut = [this](TLTHeader*, TColumnIndex column, TPoint) {
            log.push_back("out " + std::to_string(column));
        };
        // Lets the header widget be laid out and shown before a test reads its geometry or sends
        // it input.
        QCoreApplication::processEvents();
    }

    QWidget* Widget() { return header.Widget(); }
    // Mid-height of the header, so only the x position decides which column or splitter is hit.
    QPoint At(int x) { return {x, header.Height() / 2}; }

    TTestTree tree;
    // Declared after tree, so it is bound once tree is built.
    TLTHeader& header = tree.Header();
    std::vector<std::string> log;
};

} // namespace

TEST_F(HeaderFixture, TheHeaderSitsAboveTheClientArea)
{
    EXPECT_TRUE(Widget()->isVisible());
    // 17 is the height the fixture leaves unchanged; the stream bytes below record the same value.
    EXPECT_EQ(Widget()->height(), 17);
    EXPECT_EQ(Widget()->geometry().bottom() + 1, tree.viewport()->geometry().top());
    header.SetOptions(header.Options() - hoVisible);
    EXPECT_FALSE(Widget()->isVisible());
}

TEST_F(HeaderFixture, AClickOnAColumn)
{
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, At(100));
    // x 100 lies in column 1 (80 to 160); the click is reported between the press and the release.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "click 1", "up"}));
}

TEST_F(HeaderFixture, AColumnThatTakesNoClicksStillReportsDownAndUp)
{
    TLazyTreeColumn* c = header.Columns().ColumnAt(1);
    c->SetOptions(c->Options() - coAllowClick);
    QTest::mouseClick(Widget(), Qt::LeftButton, {}, At(100));
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
}

TEST_F(HeaderFixture, DraggingTheSplitterResizesTheColumn)
{
    // x 80 is the splitter between columns 0 and 1. The release at 130 leaves column 0 130 wide
    // and moves column 1's left edge with it.
    QTest::mousePress(Widget(), Qt::LeftButton, {}, At(80));
    QTest::mouseMove(Widget(), At(100));
    QTest::mouseMove(Widget(), At(130));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, At(130));
    EXPECT_EQ(header.Columns().ColumnAt(0)->Width(), 130);
    EXPECT_EQ(header.Columns().ColumnAt(1)->AbsoluteLeft(), 130);
}

TEST_F(HeaderFixture, DroppingOnTheLeftHalfOfALaterColumn)
{
    // Column 0 onto the left half of the column at position 2: it lands at position 1.
    QTest::mousePress(Widget(), Qt::LeftButton, {}, At(30));
    // The press is in column 0. The moves carry it to 175, which lies in the left half (160 to
    // 199) of the column at position 2.
    QTest::mouseMove(Widget(), At(60));
    QTest::mouseMove(Widget(), At(175));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, At(175));
    EXPECT_EQ(header.Columns().ColumnAt(0)->Position(), 1);
    // Lists column indexes in the order of their positions: column 1 now comes first and column 0
    // second.
    EXPECT_EQ(header.Columns().PositionToIndex(), (std::vector<TColumnIndex>{1, 0, 2}));
    EXPECT_EQ(log.back(), "up");
    // The drag is reported just before the release's up event.
    EXPECT_EQ(log[log.size() - 2], "dragged 0 from 0");
}

TEST_F(HeaderFixture, DraggingOutOfTheWindowLeavesTheOrder)
{
    QTest::mousePress(Widget(), Qt::LeftButton, {}, At(30));
    QTest::mouseMove(Widget(), At(60));
    QTest::mouseMove(Widget(), At(175));
    // Far above the header, outside the window, before the button is released there.
    QTest::mouseMove(Widget(), QPoint(175, -200));
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, QPoint(175, -200));
    EXPECT_EQ(header.Columns().PositionToIndex(), (std::vector<TColumnIndex>{0, 1, 2}));
    EXPECT_NE(std::find(log.begin(), log.end(), "out 0"), log.end());
}

TEST_F(HeaderFixture, EscapeEndsAColumnDragWithoutReordering)
{
    QTest::mousePress(Widget(), Qt::LeftButton, {}, At(30));
    QTest::mouseMove(Widget(), At(60));
    QTest::mouseMove(Widget(), At(175));
    // The drag must already be under way, or the escape would have nothing to cancel.
    ASSERT_TRUE(header.States().Contains(hsDragging));
    tree.Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    // Escape clears every header state, not only the drag.
    EXPECT_TRUE(header.States().Empty());
    // A release after the cancel does not finish the reorder.
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, At(175));
    EXPECT_EQ(header.Columns().PositionToIndex(), (std::vector<TColumnIndex>{0, 1, 2}));
}

TEST_F(HeaderFixture, StreamBytes)
{
    header.SetSortColumn(2);
    // Hiding column 1 still writes three columns; its visibility is written inside the column
    // block.
    header.Columns().ColumnAt(1)->SetOptions(header.Columns().ColumnAt(1)->Options() - coVisible);
    TMemoryStream stream;
    header.WriteHeaderStream(stream);
    TMemoryStream columnBlock;
    header.Columns().WriteColumnBlock(columnBlock);
    // The whole stream in order: the column records are whatever WriteColumnBlock writes, and sort
    // column 2 is the second of the last three values.
    const std::string expected = Le32(-1) + Le32(3) + std::string(columnBlock.View()) +
                                 Le32(-1) +                         // auto-size index
                                 Le32(clBtnFace) + Le32(17) +       // background, height
                                 Le32((1 << 1) | (1 << 3) | (1 << 10)) + // resize, drag, visible
                                 Le32(0) +                          // style
                                 Le32(clWindowText) + Le32(-11) +   // font colour, height
                                 Le32(13) + "MS Sans Serif" +       // font name
                                 Le32(0) + Le32(0) +                // pitch, style
                                 Le32(0) + Le32(2) + Le32(0);       // main, sort column, direction
    EXPECT_EQ(stream.View(), expected);
}

TEST_F(HeaderFixture, StreamRoundTrip)
{
    header.SetHeight(24);
    header.SetStyle(TLTHeaderStyle::hsPlates);
    header.SetSortColumn(1);
    header.SetSortDirection(TSortDirection::sdDescending);
    // Moves column 2 to position 0, so the round trip must keep the column order as well as the
    // column values.
    header.Columns().ColumnAt(2)->SetPosition(0);
    // Non-ASCII text checks that captions survive the stream's text encoding.
    header.Columns().ColumnAt(1)->SetText(QString::fromUtf8("Größe"));
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetStyle({fsBold});
    header.SetFont(font);
    TMemoryStream stream;
    header.WriteHeaderStream(stream);

    TTestTree other;
    // Rewinds to the start, since writing leaves the position at the end.
    stream.SetPosition(0);
    other.Header().ReadHeaderStream(stream);
    const TLTHeader& copy = other.Header();
    EXPECT_EQ(copy.Height(), 24);
    EXPECT_EQ(copy.Style(), TLTHeaderStyle::hsPlates);
    EXPECT_EQ(copy.Options(), header.Options());
    EXPECT_EQ(copy.SortColumn(), 1);
    EXPECT_EQ(copy.SortDirection(), TSortDirection::sdDescending);
    EXPECT_EQ(copy.Font().Name(), "DejaVu Sans");
    EXPECT_EQ(copy.Font().Style(), TFontStyles{fsBold});
    EXPECT_TRUE(copy.Columns().SameColumns(header.Columns()));
    EXPECT_EQ(copy.Columns().ColumnAt(1)->Text(), QString::fromUtf8("Größe"));
    // The loading state is cleared once reading ends.
    EXPECT_FALSE(copy.States().Contains(hsLoading));
}

TEST_F(HeaderFixture, AStreamWithoutMarkerReadsAsTheOldestVersion)
{
    TMemoryStream block;
    header.Columns().WriteColumnBlock(block);
    // Without the marker the stream starts with the column count (version -1: no tag, alignment
    // or colour in the records, no main and sort columns at the end).
    const std::string record = Le32(1) + Le32(0) + Le32(0) + Le32(90) + Le32(10) + Le32(10000) + Le32(0) +
                               Le32(-1) + Le32(0) + Le32(4) + Le32(4) + Le32(0) + Le32(0x0F) + Le32(0);
    const std::string rest = Le32(-1) + Le32(clBtnFace) + Le32(20) + Le32(0) + Le32(0) + Le32(clWindowText) +
                             Le32(-11) + Le32(0) + Le32(0) + Le32(0);
    TMemoryStream stream(record + rest);
    TTestTree other;
    other.Header().ReadHeaderStream(stream);
    EXPECT_EQ(other.Header().Columns().Count(), 1);
    EXPECT_EQ(other.Header().Columns().ColumnAt(0)->Width(), 90);
    EXPECT_EQ(other.Header().Height(), 20);
    // The reader takes exactly the bytes of the old layout and leaves none unread.
    EXPECT_EQ(stream.Position(), stream.Size());
}

namespace {

struct THeaderCursorCase {
    const char* Name;
    int X;               // where the mouse rests in the header
    TCursor TreeCursor;  // the tree's own Cursor
    TCursor Answer;      // what OnGetHeaderCursor answers (crNone: no handler)
    Qt::CursorShape Shape;
    bool Set;            // whether the header shows a cursor of its own
};

void PrintTo(const THeaderCursorCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The fixture's header and event log, run once for each cursor case.
class HeaderCursor : public HeaderFixture, public ::testing::WithParamInterface<THeaderCursorCase> {};

} // namespace

TEST_P(HeaderCursor, StartsFromTheTreesCursorTakesTheSplitterAndTheEventsAnswer)
{
    const THeaderCursorCase& c = GetParam();
    tree.SetCursor(c.TreeCursor);
    std::vector<TCursor> asked;
    // A handler is installed only when the case gives an answer, so the other cases show the
    // header's own choice.
    if (c.Answer != crNone)
        tree.OnGetHeaderCursor = [&](TLTHeader*, TCursor& cursor) {
            asked.push_back(cursor);
            cursor = c.Answer;
        };
    // why: a move to where the mouse already is reaches nobody; it comes from the rows.
    QTest::mouseMove(tree.viewport(), QPoint(c.X, 40));
    // Only the move inside the header should count as asking the handler.
    asked.clear();
    QTest::mouseMove(Widget(), At(c.X));
    // Qt sets WA_SetCursor only when a cursor is set on the widget itself, so false means the
    // header shows the cursor it inherits.
    EXPECT_EQ(Widget()->testAttribute(Qt::WA_SetCursor), c.Set);
    if (c.Set) {
        EXPECT_EQ(Widget()->cursor().shape(), c.Shape);
    }
    if (c.Answer != crNone) {
        ASSERT_EQ(asked.size(), 1u);
        // The handler is offered the splitter cursor over the splitter at x 80, and the tree's
        // cursor over a column.
        EXPECT_EQ(asked.front(), c.X == 80 ? crHeaderSplit : c.TreeCursor) << "what the event is offered";
    }
}

// The last case shows that an answer of crDefault leaves the header with no cursor of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderCursor,
    ::testing::Values(THeaderCursorCase{"SplitterWithoutHandler", 80, crDefault, crNone, Qt::SplitHCursor, true},
                      THeaderCursorCase{"ColumnWithoutHandler", 40, crDefault, crNone, Qt::ArrowCursor, false},
                      THeaderCursorCase{"ColumnTakesTheTreesCursor", 40, crCross, crNone, Qt::CrossCursor, true},
                      THeaderCursorCase{"TheEventChangesAColumnsCursor", 40, crDefault, crHandPoint,
                                        Qt::PointingHandCursor, true},
                      THeaderCursorCase{"TheEventChangesTheSplitter", 80, crDefault, crSizeAll, Qt::SizeAllCursor, true},
                      THeaderCursorCase{"TheEventTakesTheCursorAway", 80, crCross, crDefault, Qt::ArrowCursor, false}),
    [](const ::testing::TestParamInfo<THeaderCursorCase>& info) { return std::string(info.param.Name); });

TEST_F(HeaderFixture, PressesAndReleasesInTheHeaderEndTheHint)
{
    tree.SetShowHint(true);
    header.SetOptions(header.Options() + hoShowHint - hoDrag);
    header.Columns().ColumnAt(1)->SetHint("Sizes");
    // Sends a tooltip request over column 1 at x 100 and reports whether a hint is then shown.
    const auto showHint = [&] {
        QHelpEvent help(QEvent::ToolTip, At(100), Widget()->mapToGlobal(At(100)));
        QApplication::sendEvent(Widget(), &help);
        return tree.HintShown();
    };
    ASSERT_TRUE(showHint()) << "the column's hint";
    QTest::mousePress(Widget(), Qt::LeftButton, {}, At(100));
    EXPECT_FALSE(tree.HintShown()) << "a left press";
    // While the button is down the tree's own hint may show over its rows.
    tree.SetHint("Rows");
    // A tooltip request over the rows, sent while the left button is still held in the header.
    QHelpEvent overRows(QEvent::ToolTip, QPoint(50, 50), tree.viewport()->mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(tree.viewport(), &overRows);
    ASSERT_TRUE(tree.HintShown());
    QTest::mouseRelease(Widget(), Qt::LeftButton, {}, At(100));
    EXPECT_FALSE(tree.HintShown()) << "a left release";
    ASSERT_TRUE(showHint());
    QTest::mousePress(Widget(), Qt::RightButton, {}, At(100));
    // A right press keeps the hint; only the release that follows ends it.
    EXPECT_TRUE(tree.HintShown()) << "a right press leaves it";
    QTest::mouseRelease(Widget(), Qt::RightButton, {}, At(100));
    EXPECT_FALSE(tree.HintShown()) << "a right release";
}
