// The list box: sorting, the horizontal extent, word-wrapped and aligned items, reordering by
// drag and drop, moving and deleting selected items, the background picture, scroll requests,
// the wrap-around search and a linked provider's rows.

#include "ExLib/data/DataTestProvider.h"

#include "ExLib/run/controls/ExTextDraw.h"
#include "ExLib/run/lists/ExItemsSearchs.h"
#include "ExLib/run/lists/ExListBox.h"

#include "Platform/controls/ControlDrag.h"
#include "Platform/controls/Forms.h"
#include "Platform/docking/DockCore.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A 300×300 form holds a 120×150 list box. Every string the list reports deleting is collected in
// deleted.
struct ExListFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TExListBox* list = new TExListBox(&form, &form);
    std::vector<std::string> deleted;

    ExListFixture()
    {
        form.resize(300, 300);
        list->SetBounds(10, 10, 120, 150);
        list->OnDeleteString = [this](TObject*, const std::string& s) { deleted.push_back(s); };
    }
    // Takes a snapshot of Items() in order, for comparison with the expected lists.
    std::vector<std::string> Strings() const
    {
        std::vector<std::string> strings;
        for (int i = 0; i < list->Items().Count(); ++i)
            strings.push_back(list->Items()[i]);
        return strings;
    }
    void Fill(std::initializer_list<const char*> strings)
    {
        for (const char* s : strings)
            list->Items().Add(s);
    }
    // Reads the horizontal extent through the list-box message.
    int Extent() { return static_cast<int>(list->Perform(LB_GETHORIZONTALEXTENT)); }
    // The extent an added string asks for.
    int WidthFor(const std::string& s)
    {
        // The extent is the larger of two widths: the text plus one trailing space in the list's
        // font, and the width from MeasureString.
        TCanvas canvas;
        canvas.Font().Assign(list->Font());
        return std::max(canvas.TextWidth(s + " "), list->MeasureString(s, 0).cx);
    }
    // Returns the centre of a row's rectangle in viewport coordinates, where drags and drops aim.
    TPoint PointOf(int row) const
    {
        const QRect r = list->visualItemRect(list->item(row));
        return {r.center().x(), r.center().y()};
    }
};

} // namespace

TEST_F(ExListFixture, ASortedListKeepsItsStringsInOrderHoweverTheyAreAdded)
{
    // Sorting ignores case, so "code insight" falls between "Backup" and "Colors".
    list->SetSorted(true);
    Fill({"Editor", "General", "Colors", "Backup", "code insight"});
    EXPECT_EQ(Strings(), (std::vector<std::string>{"Backup", "code insight", "Colors", "Editor", "General"}));
    // Display sorts after Colors, so Add returns 3.
    EXPECT_EQ(list->Items().Add("Display"), 3);
    // Unsorted, Add appends, making Alpha item 6 of seven. Sorting again moves it to the front.
    list->SetSorted(false);
    list->Items().Add("Alpha");
    EXPECT_EQ(list->Items()[6], "Alpha");
    list->SetSorted(true);
    EXPECT_EQ(list->Items()[0], "Alpha");
}

TEST_F(ExListFixture, TheExtentFollowsTheWidestStringAndDeletingItShrinksIt)
{
    // An empty list has no extent.
    EXPECT_EQ(Extent(), 0);
    const std::string widest = "A category name much wider than the list box";
    const std::string second = "A fairly long category name";
    Fill({"Short", widest.c_str(), second.c_str()});
    EXPECT_EQ(Extent(), WidthFor(widest));
    EXPECT_EQ(list->MaxWidth(), Extent());
    list->Items().Delete(0); // narrower: the extent stays
    EXPECT_EQ(Extent(), WidthFor(widest));
    // Deleting the widest string recomputes the extent from the remaining strings, measured by
    // MeasureString alone.
    list->Items().Delete(0);
    EXPECT_EQ(Extent(), list->MeasureString(second, 0).cx);
    // OnDeleteString reported both removed strings, in order.
    EXPECT_EQ(deleted, (std::vector<std::string>{"Short", widest}));
}

TEST_F(ExListFixture, ReplacingAStringDeletesAndInsertsItKeepingItsObjectAndSelection)
{
    Fill({"Editor", "General"});
    TObject marker;
    // An object and the selection are attached to item 1 before it is replaced.
    list->Items().PutObject(1, &marker);
    list->SetItemIndex(1);
    int changes = 0;
    list->OnChange = [&](TObject*) { ++changes; };
    const std::string wide = "A category name much wider than the list box";
    // Put counts as one deletion of General, reported through OnDeleteString, and as one change.
    // It keeps the object and the selection, and the wider string raises the extent.
    list->Items().Put(1, wide);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"Editor", wide}));
    EXPECT_EQ(deleted, std::vector<std::string>{"General"});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Extent(), WidthFor(wide));
    EXPECT_EQ(list->Items().GetObject(1), &marker);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_TRUE(list->Selected(1));
    EXPECT_FALSE(list->Selected(0));

    // The widest string is replaced by a short one: the extent shrinks to the next widest.
    list->Items().Put(1, "Ed");
    EXPECT_EQ(Extent(), list->MeasureString("Editor", 0).cx);
}

TEST_F(ExListFixture, ClearingTheListResetsTheExtentForTheStringsThatFollow)
{
    Fill({"A category name much wider than the list box", "B"});
    // Clearing drops the extent to 0, so the next string sets it afresh instead of being compared
    // with the old widest.
    list->Items().Clear();
    EXPECT_EQ(Extent(), 0);
    list->Items().Add("Tiny");
    EXPECT_EQ(Extent(), WidthFor("Tiny"));
}

TEST_F(ExListFixture, MultiLineItemsWrapWithinTheListUpTo255PixelsHigh)
{
    // Multi-line mode switches to vertical scrolling only and to variable owner drawing, and keeps
    // no width.
    list->SetMultiLine(true);
    EXPECT_EQ(list->ScrollBars(), TScrollStyle::ssVertical);
    EXPECT_EQ(list->Style(), TListBoxStyle::lbOwnerDrawVariable);
    EXPECT_EQ(list->MaxWidth(), 0);
    // The third item is an x followed by 3000 letters, far too long for any row height.
    Fill({"One line", "A long item that wraps over several lines in this narrow list box",
          std::string(3000, 'w').insert(0, "x ").c_str()});
    QAbstractItemDelegate* delegate = list->itemDelegate();
    QStyleOptionViewItem option;
    // The delegate's heights are checked three ways. A single line is at least ItemHeight, the
    // wrapping item spans at least two font lines, and the long item is capped at 255.
    const int one = delegate->sizeHint(option, list->model()->index(0, 0)).height();
    const int several = delegate->sizeHint(option, list->model()->index(1, 0)).height();
    EXPECT_GE(one, list->ItemHeight());
    EXPECT_GE(several, 2 * QFontMetrics(list->font()).height());
    EXPECT_LE(delegate->sizeHint(option, list->model()->index(2, 0)).height(), 255);
    // Wrapped items ask for no horizontal extent.
    EXPECT_EQ(Extent(), 0);
}

TEST_F(ExListFixture, AnAlignmentOtherThanLeftSwitchesToFixedOwnerDrawing)
{
    // Centring needs owner drawing, with rows two pixels taller than the font.
    list->SetAlignment(taCenter);
    EXPECT_EQ(list->Style(), TListBoxStyle::lbOwnerDrawFixed);
    TCanvas canvas;
    canvas.Font().Assign(list->Font());
    EXPECT_EQ(list->ItemHeight(), QFontMetrics(list->font()).height() + 2);
    // The text is drawn in the middle of the row (which begins 2 pixels in).
    Fill({"Mid"});
    form.show();
    list->Font().SetColor(clBlack);
    const int width = list->viewport()->width();
    QImage image(width, list->ItemHeight(), QImage::Format_RGB32);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, list->ItemHeight());
    option.state = QStyle::State_Enabled;
    list->itemDelegate()->paint(&painter, option, list->model()->index(0, 0));
    painter.end();
    // The leftmost and rightmost dark columns give the horizontal span of the drawn text.
    int left = width, right = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_LE(std::abs((left + right) / 2 - (2 + width) / 2), 2);
}

TEST_F(ExListFixture, TabsStandAtTheTabStopsInPlainAndOwnerDrawnRows)
{
    Fill({"a\tb"});
    list->Font().SetColor(clBlack);
    list->SetTabWidth(32); // 8 characters of the width of "0"
    // TabStop is in pixels. It must lie well inside the viewport so that the letter after the tab
    // is visible.
    const int stop = list->TabStop();
    ASSERT_GT(stop, 20);
    ASSERT_LT(stop, list->viewport()->width() - 20);
    form.show();
    // The same checks run for plain rows and for owner-drawn rows.
    for (const TListBoxStyle style : {TListBoxStyle::lbStandard, TListBoxStyle::lbOwnerDrawFixed}) {
        SCOPED_TRACE(static_cast<int>(style));
        list->SetStyle(style);
        QApplication::processEvents();
        const QImage image = list->viewport()->grab().toImage();
        const QRect row = list->visualItemRect(list->item(0));
        std::vector<int> columns; // those with dark (text) pixels inside the row's focus rectangle
        // For each column the scan stops at its first dark pixel, so each column is recorded at
        // most once.
        for (int x = 2; x < image.width() - 2; ++x)
            for (int y = row.top() + 2; y <= row.bottom() - 2; ++y)
                if (qGray(image.pixel(x, y)) < 100) {
                    columns.push_back(x);
                    break;
                }
        ASSERT_FALSE(columns.empty());
        // "b" starts at the tab stop, counted from the start of "a", and nothing lies between.
        const int start = columns.front();
        EXPECT_TRUE(std::any_of(columns.begin(), columns.end(), [&](int x) { return std::abs(x - (start + stop)) <= 2; }));
        EXPECT_TRUE(std::none_of(columns.begin(), columns.end(), [&](int x) { return x > start + 10 && x < start + stop - 2; }));
    }
}

TEST_F(ExListFixture, RightToLeftAlignmentPutsTheTextAtTheRightEdgeInPlainAndOwnerDrawnRows)
{
    Fill({"Mid"});
    list->Font().SetColor(clBlack);
    form.show();
    for (const TListBoxStyle style : {TListBoxStyle::lbStandard, TListBoxStyle::lbOwnerDrawFixed})
        for (const TBiDiMode mode : {TBiDiMode::bdLeftToRight, TBiDiMode::bdRightToLeft}) {
            // The trace id, style × 10 + mode, tells the four combinations apart.
            SCOPED_TRACE(static_cast<int>(style) * 10 + static_cast<int>(mode));
            list->SetStyle(style);
            list->SetBiDiMode(mode);
            // Lets the style and direction changes repaint before the grab.
            QApplication::processEvents();
            const QImage image = list->viewport()->grab().toImage();
            const QRect row = list->visualItemRect(list->item(0));
            int left = image.width(), right = -1; // the text's ink inside the focus rectangle
            for (int x = 2; x < image.width() - 2; ++x)
                for (int y = row.top() + 2; y <= row.bottom() - 2; ++y)
                    if (qGray(image.pixel(x, y)) < 100) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(right, 0);
            // Right-to-left text must begin in the right half and end within 6 pixels of the row's
            // right edge. Left-to-right text must start within 6 pixels of the left edge and end
            // in the left half.
            if (mode == TBiDiMode::bdRightToLeft) {
                EXPECT_GT(left, image.width() / 2);
                EXPECT_GE(right, row.right() - 6);
            } else {
                EXPECT_LE(left, 6);
                EXPECT_LT(right, image.width() / 2);
            }
        }
}

TEST_F(ExListFixture, DraggingAnItemDropsItWhereTheMouseIs)
{
    Fill({"zero", "one", "two", "three", "four"});
    form.show();
    EXPECT_FALSE(list->DefaultStartDrag()); // nothing selected
    list->SetItemIndex(0);
    ASSERT_TRUE(list->DefaultStartDrag());
    // The drag picture is as wide as the text plus 15 pixels.
    EXPECT_EQ(list->DragImage().width(), QFontMetrics(list->font()).horizontalAdvance("zero") + 15);
    // Dragging over the list itself is accepted, but with the form as the source it is refused.
    EXPECT_TRUE(list->DefaultDragOver(list, PointOf(2)));
    EXPECT_FALSE(list->DefaultDragOver(&form, PointOf(2)));
    // Dropping item 0 on row 3 removes zero, then inserts it at index 2, before three, which was
    // the item under the pointer.
    list->DefaultDragDrop(list, PointOf(3));
    EXPECT_EQ(Strings(), (std::vector<std::string>{"one", "two", "zero", "three", "four"}));

    list->SetItemIndex(1);
    list->DefaultStartDrag();
    list->DefaultDragDrop(list, {10, 140}); // below the last item
    // Dropped below the last row, two is appended.
    EXPECT_EQ(Strings(), (std::vector<std::string>{"one", "zero", "three", "four", "two"}));
}

// With DragMode automatic the mouse drags an item to where it is released, its picture under
// the pointer; an assigned event replaces the built-in step it stands for.
TEST_F(ExListFixture, TheMouseDragsAnItemUnlessTheFormsEventsTakeTheDragOver)
{
    Fill({"zero", "one", "two", "three", "four"});
    // In automatic drag mode, pressing and moving the mouse starts the drag.
    SetDragMode(*list, TDragMode::dmAutomatic);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWidget* rows = list->viewport();
    // Presses at a row's centre and moves 12 pixels down to start the drag, noting whether the
    // drag picture window is showing. It then moves to the target row, releases, and returns
    // whether the picture was seen.
    const auto drag = [&](int from, int to) {
        QTest::mousePress(rows, Qt::LeftButton, {}, PointOf(from).ToQt());
        QTest::mouseMove(rows, PointOf(from).ToQt() + QPoint(0, 12));
        const bool pictured = DragImageWindow() && DragImageWindow()->isVisible();
        QTest::mouseMove(rows, PointOf(to).ToQt());
        QTest::mouseRelease(rows, Qt::LeftButton, {}, PointOf(to).ToQt());
        return pictured;
    };
    EXPECT_TRUE(drag(0, 3)) << "the item's picture follows the pointer";
    EXPECT_EQ(Strings(), (std::vector<std::string>{"one", "two", "zero", "three", "four"}));
    // The picture window is gone once the drop ends.
    EXPECT_EQ(DragImageWindow(), nullptr);

    // The form's events replace the built-in steps.
    std::vector<std::string> log;
    // With OnDragOver and OnDragDrop assigned, the source seen on entering is the list itself. The
    // drop runs only the event, so the items stay where they are.
    list->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState state, bool& accept) {
        if (state == TDragState::dsDragEnter)
            log.push_back(source == list ? "over from the list" : "over");
        accept = true;
    };
    list->OnDragDrop = [&](TObject*, TObject*, int, int) { log.push_back("dropped"); };
    drag(0, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"over from the list", "dropped"}));
    EXPECT_EQ(Strings(), (std::vector<std::string>{"one", "two", "zero", "three", "four"})) << "nothing moved";

    // A start of the form's own starts no built-in drag: no picture, and the drag object is the form's.
    TDragObject formsObject(list);
    log.clear();
    // OnStartDrag hands back its own object, so the drag-over sees that object as the source and
    // no drag picture shows.
    list->OnStartDrag = [&](TObject*, TDragObject*& object) {
        log.push_back("start");
        object = &formsObject;
    };
    list->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState state, bool& accept) {
        if (state == TDragState::dsDragEnter)
            log.push_back(source == &formsObject ? "over with the form's object" : "over");
        accept = true;
    };
    EXPECT_FALSE(drag(1, 4));
    EXPECT_EQ(log, (std::vector<std::string>{"start", "over with the form's object", "dropped"}));

    // Without the events, a drop that nobody else takes reorders again.
    list->OnStartDrag = nullptr;
    list->OnDragOver = nullptr;
    list->OnDragDrop = nullptr;
    drag(4, 0);
    // Dragging four to row 0 moves it to the front.
    EXPECT_EQ(Strings(), (std::vector<std::string>{"four", "one", "two", "zero", "three"}));
}

TEST_F(ExListFixture, MovingSelectedItemsStopsAtTheEnds)
{
    // Moves stop at the ends: moving item 0 up, or the last item down, does nothing.
    Fill({"a", "b", "c", "d"});
    list->SetItemIndex(0);
    list->MoveSelectedUp();
    EXPECT_EQ(Strings(), (std::vector<std::string>{"a", "b", "c", "d"}));
    list->SetItemIndex(2);
    list->MoveSelectedUp();
    EXPECT_EQ(Strings(), (std::vector<std::string>{"a", "c", "b", "d"}));
    // The selection follows the moved item.
    EXPECT_EQ(list->ItemIndex(), 1);
    list->SetItemIndex(3);
    list->MoveSelectedDown();
    EXPECT_EQ(list->ItemIndex(), 3);
    list->SetItemIndex(0);
    list->MoveSelectedDown();
    // Moving down from item 0 swaps c and a.
    EXPECT_EQ(Strings(), (std::vector<std::string>{"c", "a", "b", "d"}));

    // With several items selected, nothing moves up while item 0 is among them. Once item 0 is
    // deselected, item 2 moves to index 1 and its selection goes with it.
    list->SetMultiSelect(true);
    list->clearSelection();
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    list->MoveSelectedUp(); // item 0 is among the selected
    EXPECT_EQ(Strings(), (std::vector<std::string>{"c", "a", "b", "d"}));
    list->SetSelected(0, false);
    list->MoveSelectedUp();
    EXPECT_EQ(Strings(), (std::vector<std::string>{"c", "b", "a", "d"}));
    EXPECT_TRUE(list->Selected(1));
    EXPECT_FALSE(list->Selected(2));
}

TEST_F(ExListFixture, DeletingTheSelectedItemSelectsTheOneAboveIt)
{
    Fill({"a", "b", "c"});
    int changes = 0;
    list->OnChange = [&](TObject*) { ++changes; };
    // Deleting the last item selects the one above it, at index 1.
    list->SetItemIndex(2);
    list->DeleteSelected();
    EXPECT_EQ(Strings(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(changes, 2); // the deleted string and the deletion
    list->SetMultiSelect(true);
    // With every item selected, DeleteSelected removes them all.
    list->SelectAll();
    list->DeleteSelected();
    EXPECT_TRUE(Strings().empty());
}

TEST_F(ExListFixture, ABackgroundDrawsOnlyWithAPictureAndVisible)
{
    TExListBoxBackground& background = list->Background();
    // Setting Visible alone is not enough to draw the background; a picture is needed too.
    background.SetVisible(true);
    EXPECT_FALSE(background.DoDraw());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    background.SetImage(picture);
    EXPECT_TRUE(background.DoDraw());
    Fill({"x"});
    form.show();
    const QImage shown = list->viewport()->grab().toImage();
    // The viewport's bottom-right corner, away from the single row, shows the green picture.
    EXPECT_EQ(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor(Qt::green));
    background.SetVisible(false);
    EXPECT_FALSE(background.DoDraw());
}

TEST_F(ExListFixture, TheBackgroundPictureStaysInPlaceWhileTheRowsScroll)
{
    // Every eighth pixel row of the picture is red, counted from the client area's top.
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(Qt::white);
    for (int x = 0; x < 8; ++x)
        tile.setPixel(x, 0, qRgb(255, 0, 0));
    // The tile repeats every 8 rows, so red rows are expected at 0, 8, 16, 24 and 32 within the
    // first 40 rows of the viewport.
    list->Background().SetImage(tile);
    list->Background().SetVisible(true);
    // Forty empty rows make the list scrollable.
    for (int i = 0; i < 40; ++i)
        list->Items().Add("");
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // What the screen shows (a fresh rendering would hide rows copied by the scroll).
    const auto redRows = [&] {
        // A short wait lets the scroll and the repaint reach the screen before it is grabbed.
        // Column 60 of the viewport is the one sampled.
        QTest::qWait(30);
        const QPoint origin = list->viewport()->mapTo(&form, QPoint(0, 0));
        const QImage shown = form.screen()->grabWindow(form.winId()).toImage();
        std::vector<int> rows;
        for (int y = 0; y < 40; ++y) {
            const QColor c = shown.pixelColor(origin.x() + 60, origin.y() + y);
            if (c.red() > 200 && c.green() < 80)
                rows.push_back(y);
        }
        return rows;
    };
    const std::vector<int> expected{0, 8, 16, 24, 32};
    ASSERT_EQ(redRows(), expected);
    // Three single steps and a wheel turn scroll the rows, but the red rows must stay where they
    // were.
    for (int step = 0; step < 3; ++step) {
        list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(redRows(), expected) << "after step " << step + 1;
    }
    QWheelEvent wheel(QPointF(50, 20), list->viewport()->mapToGlobal(QPointF(50, 20)), {}, QPoint(0, -120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    EXPECT_EQ(redRows(), expected);
    // The scroll bar has moved past 3, which confirms the rows really scrolled while the picture
    // stayed in place.
    EXPECT_GT(list->verticalScrollBar()->value(), 3);
}

TEST_F(ExListFixture, AnEmptyFocusedOwnerDrawnListShowsTheFocusWhereItsFirstItemWouldBe)
{
    list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    // With 16-pixel rows, the first item's place covers viewport rows 0 to 15.
    list->SetItemHeight(16);
    form.show();
    QApplication::setActiveWindow(&form);
    list->SetFocus();
    ASSERT_TRUE(list->hasFocus());
    // Counts the dark pixels across one viewport row of a fresh grab.
    const auto darkInRow = [&](int y) {
        const QImage shown = list->viewport()->grab().toImage();
        int dark = 0;
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) < 128)
                ++dark;
        return dark;
    };
    // The dotted frame runs along the top and bottom edges of the first item's place.
    EXPECT_GT(darkInRow(0), 10);
    EXPECT_GT(darkInRow(15), 10);
    // Row 20 lies below the first item's place and stays blank.
    EXPECT_EQ(darkInRow(20), 0);

    // Not without the focus.
    list->clearFocus();
    EXPECT_EQ(darkInRow(0), 0);
}

TEST_F(ExListFixture, AScrollEventCanKeepTheListFromScrolling)
{
    for (int i = 0; i < 40; ++i)
        list->Items().Add("Line " + std::to_string(i));
    form.show();
    std::vector<int> codes;
    bool refuse = true;
    // Records each scroll code and refuses to scroll while refuse is true.
    list->OnVerticalScroll = [&](TObject*, const TWMScroll& message, bool& dontScroll) {
        codes.push_back(message.ScrollCode);
        dontScroll = refuse;
    };
    QScrollBar* bar = list->verticalScrollBar();
    // A refused line step leaves the list at the top. Once scrolling is allowed, a page step
    // scrolls, and both codes arrive in order.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 0);
    refuse = false;
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN, SB_PAGEDOWN}));
}

TEST(ItemsSearchs, TheSearchWrapsAroundAndExaminesTheStartLast)
{
    TStringList items;
    for (const char* s : {"beta", "alpha", "gamma", "alps", "delta"})
        items.Add(s);
    struct Case {
        const char* value;
        int start;
        int expected;
    };
    // The search wraps around and examines the start item last. For example, "AL" from 3 examines
    // items 4 and 0, then finds alpha at 1, and "be" from 0 finds beta only on the final check. An
    // empty prefix finds nothing, and a start of -1 begins at item 0.
    const Case prefixes[] = {
        {"al", 2, 3}, {"AL", 3, 1}, {"be", 4, 0}, {"be", 0, 0}, {"z", 1, -1}, {"", 1, -1}, {"gam", -1, 2},
    };
    for (const Case& c : prefixes)
        EXPECT_EQ(TExItemsSearchs::FindPrefix(items, c.value, c.start, false), c.expected) << c.value << " " << c.start;
    // The case-sensitive search finds no match for "AL".
    EXPECT_EQ(TExItemsSearchs::FindPrefix(items, "AL", 0, true), -1);
    // The exact search also examines the start last: DELTA from 4 finds item 4 when case is
    // ignored, but not when case counts. A prefix alone is no exact match, and an empty list gives
    // -1.
    EXPECT_EQ(TExItemsSearchs::FindExact(items, "DELTA", 4, false), 4);
    EXPECT_EQ(TExItemsSearchs::FindExact(items, "DELTA", 4, true), -1);
    EXPECT_EQ(TExItemsSearchs::FindExact(items, "alp", 0, false), -1);
    TStringList empty;
    EXPECT_EQ(TExItemsSearchs::FindExact(empty, "x", 0, false), -1);

    // From item 2 of five, "al" at index 1 is found only after items 3, 4 and 0.
    TStringList order;
    for (const char* s : {"x", "al", "y", "z", "w"})
        order.Add(s);
    EXPECT_EQ(TExItemsSearchs::FindPrefix(order, "al", 2, false), 1);
    order.Put(3, "also");
    // Once item 3 also matches, it is reached before the wrap and wins over item 1.
    EXPECT_EQ(TExItemsSearchs::FindPrefix(order, "al", 2, false), 3);
    // From the last item the search wraps to item 0 at once.
    EXPECT_EQ(TExItemsSearchs::FindPrefix(order, "x", 4, false), 0);
}

TEST_F(ExListFixture, ALinkedProviderShowsItsRowsAndTheStringsComeBack)
{
    Fill({"mine"});
    TTestProvider provider;
    // Top with its child Inner makes two rows.
    TExBaseDataItem* top = provider.Add("top", "Top");
    TTestProvider::Add(TTestProvider::Children(top), "inner", "Inner");
    list->Provider().SetProvider(&provider);
    EXPECT_TRUE(list->ProviderMode());
    EXPECT_EQ(list->ItemsShowing().Count(), 2);
    EXPECT_EQ(list->ItemsShowing()[1], "Inner");
    // The widget shows the two provider rows while the list's own string, mine, waits.
    EXPECT_EQ(list->count(), 2);
    list->SetItemIndex(0);
    list->MoveSelectedDown(); // nothing moves in provider mode
    EXPECT_EQ(list->ItemsShowing()[0], "Top");
    // Unlinking brings back the list's own strings.
    list->Provider().SetProvider(nullptr);
    EXPECT_EQ(Strings(), (std::vector<std::string>{"mine"}));
}
