// The scroll offset, the wheel, automatic scrolling during a rubber band and the type-ahead
// search.

#include "TreeView/input/InputTestSupport.h"

#include "Platform/controls/ControlDrag.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Sends a wheel event at viewport point (50, 50) whose vertical angle delta is `delta`, with no
// pixel delta. In Qt's units, 120 is one notch of a standard wheel. sendEvent delivers it
// synchronously, so the new offset can be read right after the call.
void Wheel(TInputTree& tree, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint at(50, 50);
    QWheelEvent event(at, tree.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(tree.viewport(), &event);
}

// Sends one key click per character to the tree itself. toLatin1 limits the text to Latin-1.
void Type(TInputTree& tree, const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(&tree, c.toLatin1());
}

// A control whose drag shows a picture under the pointer.
class TPicturedSource : public TWinControl {
public:
    TPicturedSource() : TWinControl(nullptr, nullptr) {}
    // Returns a non-empty 24 by 24 picture, so a drag started from this control shows a drag image
    // window.
    QImage GetDragImage() override
    {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }
};

// Records whether a window was hidden and shown.
class TShownLog : public QObject {
public:
    // Hide and Show events in the order they reached the watched window.
    std::vector<QEvent::Type> Events;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Show)
            Events.push_back(e->type());
        // Returning false lets every event go on to the window, so logging it does not change its
        // behaviour.
        return false;
    }
};

} // namespace

// A control placed on the rows moves with them, with a background picture (which stays put, so
// nothing can be scrolled) as without one.
TEST(Scroll, ControlsOnTheRowsMoveWithThem)
{
    // The same check runs without and with a background picture. The tree is shown and exposed so
    // that the child widget has real geometry.
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "with a background picture" : "without one");
        TInputTree tree(100);
        if (picture) {
            QImage background(64, 64, QImage::Format_RGB32);
            background.fill(Qt::yellow);
            tree.SetBackground(background);
            tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() + toShowBackground);
        }
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        QWidget control(tree.viewport());
        control.setGeometry(20, 60, 30, 10);
        control.show();
        // Scrolling down 36 pixels moves the child from y 60 to y 24, and scrolling back restores
        // 60.
        tree.SetOffsetY(-36);
        EXPECT_EQ(control.pos(), QPoint(20, 24));
        tree.SetOffsetY(0);
        EXPECT_EQ(control.pos(), QPoint(20, 60));
    }
}

// While a drag between controls runs, its picture is taken away while the rows move and put back
// after, so that the scroll does not carry a copy of it along.
TEST(Scroll, ADragPictureIsOutOfTheWayWhileTheRowsMove)
{
    TInputTree tree(100);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    TPicturedSource source;
    // The drag shows its picture in a window, which DragImageWindow returns while the drag runs.
    source.BeginDrag(true);
    QWidget* picture = DragImageWindow();
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->isVisible());
    TShownLog log;
    picture->installEventFilter(&log);
    tree.SetOffsetY(-36);
    // A single scroll hides the picture once and shows it once, in that order.
    EXPECT_EQ(log.Events, (std::vector<QEvent::Type>{QEvent::Hide, QEvent::Show}));
    EXPECT_TRUE(picture->isVisible());
    picture->removeEventFilter(&log);
    source.CancelDrag();
    // Cancelling the drag removes the picture window.
    EXPECT_EQ(DragImageWindow(), nullptr);
}

// OnScroll receives the change in offset, not the new offset. The steps are -50, the same -50
// again (no event), 5 (clamped to 0, so +50), and -1000000 (clamped to the bottom, ClientHeight
// minus RangeY, so a change equal to that value from 0).
TEST(Scroll, OffsetsAreClampedAndAnUnchangedOffsetFiresNothing)
{
    TInputTree tree(100);
    std::vector<std::pair<int, int>> scrolls;
    tree.OnScroll = [&](TBaseLazyTree*, int dx, int dy) { scrolls.emplace_back(dx, dy); };
    tree.SetOffsetY(-50);
    tree.SetOffsetY(-50);
    tree.SetOffsetY(5);
    tree.SetOffsetY(-1000000);
    const int bottom = tree.ClientHeight() - tree.RangeY();
    EXPECT_EQ(tree.OffsetY(), bottom);
    ASSERT_EQ(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[0], std::make_pair(0, -50));
    EXPECT_EQ(scrolls[1], std::make_pair(0, 50)) << "clamped at 0";
    EXPECT_EQ(scrolls[2], std::make_pair(0, bottom));
    tree.SetOffsetX(-10);
    EXPECT_EQ(tree.OffsetX(), 0) << "nothing to scroll sideways";
}

// One notch scrolls the system's number of wheel lines at 18 pixels each; with 3 lines, OffsetY
// becomes -54. With Ctrl it scrolls a page that is a multiple of 18; a client height of 200 would
// give -198.
TEST(Scroll, TheWheelScrollsLinesPagesOrSideways)
{
    TInputTree tree(100);
    const int lines = QApplication::wheelScrollLines();
    Wheel(tree, -120);
    EXPECT_EQ(tree.OffsetY(), -lines * 18) << "the system's lines per notch";
    tree.SetOffsetY(0);
    Wheel(tree, -120, Qt::ControlModifier);
    EXPECT_EQ(tree.OffsetY(), -(tree.ClientHeight() / 18) * 18) << "a page of whole rows";
    tree.SetOffsetY(0);
    // Eight deltas of -15 add up to -120, so together they move the view as far as one notch.
    for (int i = 0; i < 8; ++i)
        Wheel(tree, -15);
    EXPECT_EQ(tree.OffsetY(), -lines * 18) << "eight touchpad eighths make one notch";
    // A list that fits scrolls sideways by the indent.
    TInputTree wide(2);
    // Root(0)'s name of 200 characters makes the rows wider than the client area, while two rows
    // fit the height, so the wheel turns to sideways scrolling.
    wide.SetNames({QString(200, 'w'), "x"});
    // The ranges are refreshed so that RangeX reflects the new names before it is checked.
    wide.RefreshScrollBars(false);
    ASSERT_GT(wide.RangeX(), wide.ClientWidth());
    Wheel(wide, -120);
    EXPECT_EQ(wide.OffsetX(), -18);
}

// Auto scrolling waits 150 ms once the band touches the border and then scrolls every 10 ms. The
// first wait of 60 ms is shorter than the delay.
TEST(Scroll, ARubberBandHeldAtTheBorderScrollsAfterTheDelay)
{
    TInputTree tree(100);
    tree.TreeOptions().SetSelectionOptions(tree.TreeOptions().SelectionOptions() + toMultiSelect);
    tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() + toAutoScroll);
    tree.SetAutoScrollDelay(150);
    tree.SetAutoScrollInterval(10);
    tree.Activate();
    const QPoint start = tree.RowRightPoint(tree.Root(1));
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Four pixels above the bottom edge of the client area, just beside Root(1)'s label.
    const QPoint border(tree.LabelPoint(tree.Root(1)).x() + 2, tree.ClientHeight() - 4);
    // A move of 20 pixels down first passes the drag threshold, so a band is being drawn when the
    // pointer reaches the border.
    QTest::mouseMove(tree.viewport(), start + QPoint(0, 20));
    QTest::mouseMove(tree.viewport(), border);
    QTest::qWait(60);
    // Each wait is followed by a move, so the tree gets a pointer event at the border after time
    // has passed.
    QTest::mouseMove(tree.viewport(), border + QPoint(1, 0));
    EXPECT_EQ(tree.OffsetY(), 0) << "not before the delay";
    QTest::qWait(300);
    QTest::mouseMove(tree.viewport(), border);
    QTest::qWait(300);
    EXPECT_LT(tree.OffsetY(), 0) << "then every interval";
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, border);
    // Rows scrolled in under the held band were added to the selection.
    EXPECT_GT(tree.SelectionCount(), 10u) << "the band grew with the scrolling";
    EXPECT_FALSE(tree.TreeStates().Contains(tsScrolling));
}

// The timeout of 100000 ms keeps the buffer from being reset during the test. "ap" finds apple,
// "apr" finds apricot from the focused node on, Backspace goes back to "ap" and searches backwards
// from apricot past banana to apple, and "apx" matches nothing.
TEST(TypeAhead, CharactersWithinTheTimeoutSearchTogether)
{
    TInputTree tree(6);
    tree.SetNames({"apple", "banana", "apricot", "avocado", "berry", "cherry"});
    tree.SetIncrementalSearch(TLTIncrementalSearch::isAll);
    tree.SetIncrementalSearchTimeout(100000);
    tree.Activate();
    Type(tree, "ap");
    EXPECT_EQ(tree.FocusNode(), tree.Root(0));
    Type(tree, "r");
    EXPECT_EQ(tree.FocusNode(), tree.Root(2)) << "'apr' from the focused node on";
    EXPECT_EQ(tree.SearchBuffer(), "apr");
    QTest::keyClick(&tree, Qt::Key_Backspace);
    EXPECT_EQ(tree.SearchBuffer(), "ap") << "Backspace shortens and searches backwards";
    EXPECT_EQ(tree.FocusNode(), tree.Root(0));
    Type(tree, "x");
    EXPECT_EQ(tree.FocusNode(), tree.Root(0)) << "no match: the focus stays";
    EXPECT_EQ(tree.SelectionCount(), 1u);
}

// Typing the same single letter again keeps the buffer at "a" and moves on to the next node
// starting with it: apricot, then avocado, then aardvark. At aardvark the fifth "a" makes "aa",
// which aardvark matches, so the focus stays and the buffer grows.
TEST(TypeAhead, TheSameLetterAgainMovesToTheNextNodeWithIt)
{
    TInputTree tree(6);
    tree.SetNames({"apple", "banana", "apricot", "avocado", "berry", "aardvark"});
    tree.SetIncrementalSearch(TLTIncrementalSearch::isAll);
    tree.SetIncrementalSearchTimeout(100000);
    tree.Activate();
    Type(tree, "a");
    EXPECT_EQ(tree.FocusNode(), tree.Root(0));
    Type(tree, "a");
    EXPECT_EQ(tree.FocusNode(), tree.Root(2)) << "the next node starting with a";
    Type(tree, "a");
    EXPECT_EQ(tree.FocusNode(), tree.Root(3));
    Type(tree, "a");
    EXPECT_EQ(tree.FocusNode(), tree.Root(5));
    EXPECT_EQ(tree.SearchBuffer(), "a");
    Type(tree, "a");
    EXPECT_EQ(tree.FocusNode(), tree.Root(5)) << "unless the node matches the letter typed twice";
    EXPECT_EQ(tree.SearchBuffer(), "aa");
}

// With a 50 ms timeout, the 150 ms wait ends the search and empties the buffer. "b" then searches
// alone from ab onward, so it finds ba and not bx, which comes before the focused node.
TEST(TypeAhead, AfterTheTimeoutANewSearchStarts)
{
    TInputTree tree(4);
    tree.SetNames({"bx", "ab", "ba", "cc"});
    tree.SetIncrementalSearch(TLTIncrementalSearch::isAll);
    tree.SetIncrementalSearchTimeout(50);
    tree.Activate();
    Type(tree, "a");
    EXPECT_EQ(tree.FocusNode(), tree.Root(1));
    QTest::qWait(150);
    EXPECT_FALSE(tree.TreeStates().Contains(tsIncrementalSearching));
    EXPECT_TRUE(tree.SearchBuffer().isEmpty());
    Type(tree, "b");
    EXPECT_EQ(tree.FocusNode(), tree.Root(2)) << "'b' alone, from the focused node on";
    // With isNone, typed characters no longer move the focus.
    tree.SetIncrementalSearch(TLTIncrementalSearch::isNone);
    Type(tree, "c");
    EXPECT_EQ(tree.FocusNode(), tree.Root(2)) << "no search with isNone";
}

TEST(Scroll, NodeAtTopExpandsTheNodesAboveItFirst)
{
    TInputTree tree(30, 3);
    tree.Activate();
    // Root(10)'s children are made ready without opening it, so the child exists while its parent
    // is still collapsed.
    tree.EnsureChildrenReady(tree.Root(10), false);
    PLazyNode child = tree.Child(tree.Root(10), 2);
    ASSERT_NE(child, nullptr);
    ASSERT_FALSE(tree.Root(10)->Has(nsOpen));
    // To put the child at the top, the nodes above it are expanded first.
    tree.SetNodeAtTop(child);
    EXPECT_TRUE(tree.Root(10)->Has(nsOpen));
    EXPECT_EQ(tree.NodeAtTop(), child);
}

// Without columns the sideways range is that of the rows shown: scrolling down to a long row
// must make it reachable.
TEST(Scroll, ScrollingDownMeasuresTheRowsNowShownForTheSidewaysRange)
{
    // Every name is "n" except Root(90), which gets 300 characters. That row starts out of view,
    // so the measured sideways range is smaller than the client width.
    TInputTree tree(100);
    std::vector<QString> names(100, "n");
    names[90] = QString(300, 'W');
    tree.SetNames(names);
    tree.Activate();
    const int shortRange = tree.RangeX();
    ASSERT_LT(shortRange, tree.ClientWidth());
    QScrollBar* vertical = tree.verticalScrollBar();
    // Scrolling to the end brings Root(90) into view. Its width is measured then, which enlarges
    // RangeX and gives the horizontal bar a range.
    vertical->setValue(vertical->maximum());
    EXPECT_GT(tree.RangeX(), 1000);
    EXPECT_GT(tree.horizontalScrollBar()->maximum(), 0) << "the long row can be scrolled to";
}

TEST(Scroll, DraggingTheThumbTracksUntilItIsLetGo)
{
    TInputTree tree(100);
    tree.Activate();
    std::vector<std::pair<bool, bool>> reports; // (entered, left) thumb tracking
    // Records only the entries into and exits from tsThumbTracking, as (entered, left) pairs.
    tree.OnStateChange = [&](TBaseLazyTree*, TLazyTreeStates enter, TLazyTreeStates leave) {
        if (enter.Contains(tsThumbTracking) || leave.Contains(tsThumbTracking))
            reports.emplace_back(enter.Contains(tsThumbTracking), leave.Contains(tsThumbTracking));
    };
    QScrollBar* vertical = tree.verticalScrollBar();
    vertical->setSliderDown(true);
    EXPECT_TRUE(tree.TreeStates().Contains(tsThumbTracking));
    // While the slider is held down, moving it to 200 moves the content to -200 at once.
    vertical->setSliderPosition(200);
    EXPECT_EQ(tree.OffsetY(), -200) << "the content follows the thumb";
    vertical->setSliderDown(false);
    EXPECT_FALSE(tree.TreeStates().Contains(tsThumbTracking));
    // Exactly one entry and one exit, in that order.
    EXPECT_EQ(reports, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
    EXPECT_EQ(vertical->value(), 200);
}

// A click in a bar's trough moves the content by exactly the client area, not by the bar's page
// step (which is one pixel more, for the thumb's size).
TEST(Scroll, AClickInTheTroughScrollsByOnePage)
{
    TInputTree tree(100);
    std::vector<QString> names(100, "n");
    names[0] = QString(300, 'W');
    tree.SetNames(names);
    tree.Activate();
    QScrollBar* vertical = tree.verticalScrollBar();
    // The range is more than two pages, so the two page steps down below are not cut short by
    // clamping.
    ASSERT_GT(vertical->maximum(), 2 * tree.ClientHeight());
    // Thirty pixels above the bottom of the bar, below the thumb, so the click pages down.
    QTest::mouseClick(vertical, Qt::LeftButton, {}, QPoint(vertical->width() / 2, vertical->height() - 30));
    EXPECT_EQ(tree.OffsetY(), -tree.ClientHeight());
    QTest::mouseClick(vertical, Qt::LeftButton, {}, QPoint(vertical->width() / 2, vertical->height() - 30));
    EXPECT_EQ(tree.OffsetY(), -2 * tree.ClientHeight());
    // Near the top of the bar the click lands above the thumb, which has moved down, so it pages
    // up one client height.
    QTest::mouseClick(vertical, Qt::LeftButton, {}, QPoint(vertical->width() / 2, 20));
    EXPECT_EQ(tree.OffsetY(), -tree.ClientHeight()) << "and back up";
    tree.SetOffsetY(0);
    QScrollBar* horizontal = tree.horizontalScrollBar();
    // The wide Root(0) makes the sideways range larger than one client width, so a page to the
    // right is not clamped.
    ASSERT_GT(horizontal->maximum(), tree.ClientWidth());
    // Thirty pixels from the right end of the bar, right of the thumb, so the click pages right by
    // exactly the client width.
    QTest::mouseClick(horizontal, Qt::LeftButton, {}, QPoint(horizontal->width() - 30, horizontal->height() / 2));
    EXPECT_EQ(tree.OffsetX(), -tree.ClientWidth());
}
