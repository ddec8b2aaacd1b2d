// The editor and the mouse: clicks, selecting by dragging, double clicks, the gutter, the wheel,
// the scroll bars, auto-scroll, the cursor, dragging text and dropping files.

#include "SrcEdit/view/EditorTestSupport.h"
#include "SrcEdit/view/ScrollHintTestSupport.h"

#include "SrcEdit/Source/view/SrcEditScrollBar.h"

#include "Platform/controls/ControlDrag.h"
#include "Platform/controls/Menus.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>
#include <functional>

namespace {

using EditorMouse = EditorTest;

std::string ManyLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + (i < count ? "\r\n" : "");
    return text;
}

TEST_F(EditorMouse, AClickPlacesTheCaretOnTheNearestCharacterBoundary)
{
    Edit->SetTabWidth(4);
    // a, a-umlaut (2 bytes), a wide character (3 bytes, 2 columns), b; then a tab line.
    SetText("a\xC3\xA4\xE4\xB8\xAD" "b\r\n\tx\r\nlast");
    const int cw = Edit->CharWidth();
    struct Case {
        const char* What;
        QPoint At;
        TBufferCoord Caret;
    };
    const std::vector<Case> cases = {
        {"before the two-byte character", CellPoint(2, 1), {2, 1}},
        {"before the wide character", CellPoint(3, 1), {4, 1}},
        {"the middle of the wide character goes past it", CellPoint(4, 1), {7, 1}},
        {"the right half of a cell rounds to its end", CellPoint(1, 1) + QPoint(cw * 2 / 3, 0), {2, 1}},
        {"inside a tab", CellPoint(3, 2), {1, 2}},
        {"after the tab", CellPoint(5, 2), {2, 2}},
        {"beyond the end (eoScrollPastEol)", CellPoint(9, 3), {9, 3}},
        {"below the last line", CellPoint(2, 3) + QPoint(0, Edit->LineHeight() * 5), {2, 3}},
        {"in the gutter", QPoint(2, Edit->LineHeight() / 2), {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Click(c.At);
        EXPECT_EQ(Caret(), c.Caret);
        EXPECT_FALSE(Edit->HasSelection());
    }
}

TEST_F(EditorMouse, DraggingSelectsInEachSelectionMode)
{
    struct Case {
        const char* What;
        TSrcSelectionMode Mode;
        bool AltSetsColumnMode;
        Qt::KeyboardModifiers Keys;
        QPoint From;
        QPoint To;
        std::string Selected;
        TSrcSelectionMode Active;
    };
    // Alt switches a drag to column mode only with eoAltSetsColumnMode; with that option on, a
    // drag without Alt is normal even when the column mode was set.
    SetText("abcdef\r\nghijkl\r\nmnopqr");
    const std::vector<Case> cases = {
        {"normal", TSrcSelectionMode::smNormal, false, {}, CellPoint(2, 1), CellPoint(3, 2), "bcdef\r\ngh",
         TSrcSelectionMode::smNormal},
        {"normal, upwards", TSrcSelectionMode::smNormal, false, {}, CellPoint(3, 2), CellPoint(2, 1), "bcdef\r\ngh",
         TSrcSelectionMode::smNormal},
        {"line", TSrcSelectionMode::smLine, false, {}, CellPoint(4, 1), CellPoint(2, 2), "abcdef\r\nghijkl\r\n",
         TSrcSelectionMode::smLine},
        {"column", TSrcSelectionMode::smColumn, false, {}, CellPoint(2, 1), CellPoint(4, 3), "bc\r\nhi\r\nno",
         TSrcSelectionMode::smColumn},
        {"Alt sets column mode", TSrcSelectionMode::smNormal, true, Qt::AltModifier, CellPoint(2, 1),
         CellPoint(4, 3), "bc\r\nhi\r\nno", TSrcSelectionMode::smColumn},
        {"without Alt the option sets normal mode", TSrcSelectionMode::smColumn, true, {}, CellPoint(2, 1),
         CellPoint(4, 3), "bcdef\r\nghijkl\r\nmno", TSrcSelectionMode::smNormal},
        {"Alt alone does nothing", TSrcSelectionMode::smNormal, false, Qt::AltModifier, CellPoint(2, 1),
         CellPoint(4, 2), "bcdef\r\nghi", TSrcSelectionMode::smNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Edit->SetSelectionMode(c.Mode);
        if (c.AltSetsColumnMode)
            Options({eoAltSetsColumnMode});
        else
            Options({}, {eoAltSetsColumnMode});
        GoTo(1, 1);
        Press(c.From, c.Keys);
        // The press captures the mouse and the release lets it go again.
        EXPECT_TRUE(Edit->MouseCaptured());
        DragTo(c.To);
        Release(c.To, c.Keys);
        EXPECT_FALSE(Edit->MouseCaptured());
        EXPECT_EQ(Edit->GetSelectedText(), c.Selected);
        EXPECT_EQ(Edit->ActiveSelectionMode(), c.Active);
        // BlockBegin is the buffer position under the press, even for the upward drag, so it holds
        // the anchor and not the lower end.
        const TDisplayPoint anchor = Edit->ClientToNearestDisplayPoint(c.From.x(), c.From.y());
        EXPECT_EQ(Edit->BlockBegin(), Edit->DisplayPointToBuffer(anchor));
    }
}

TEST_F(EditorMouse, ShiftClickExtendsTheSelectionFromItsAnchor)
{
    SetText("abcdef\r\nghijkl");
    // The first Shift+click extends from the caret (3,1) to (5,2). The second one goes left of
    // that anchor and selects only "b", while BlockBegin stays at the anchor.
    Click(CellPoint(3, 1));
    Click(CellPoint(5, 2), Qt::ShiftModifier);
    EXPECT_EQ(Edit->GetSelectedText(), "cdef\r\nghij");
    Click(CellPoint(2, 1), Qt::ShiftModifier);
    EXPECT_EQ(Edit->GetSelectedText(), "b");
    EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(3, 1));
}

TEST_F(EditorMouse, ADoubleClickSelectsTheWordUnderThePointer)
{
    SetText("foo bar_baz, qux\r\n\xC3\xA4hm ja");
    int dblClicks = 0;
    Edit->OnDblClick = [&](TObject*) { ++dblClicks; };
    // Plays a press and release, then Qt's double click on top of them, then the release that
    // follows it.
    const auto doubleClick = [&](QPoint p) {
        Click(p);
        QTest::mouseDClick(Edit->viewport(), Qt::LeftButton, {}, p);
        Release(p);
    };
    doubleClick(CellPoint(7, 1));
    EXPECT_EQ(Edit->GetSelectedText(), "bar_baz");
    EXPECT_EQ(Caret(), MakeBufferCoord(12, 1));
    EXPECT_EQ(dblClicks, 1);
    doubleClick(CellPoint(2, 2));
    EXPECT_EQ(Edit->GetSelectedText(), "\xC3\xA4hm");

    // Moving on with the button still down after a double click does not extend the word.
    Click(CellPoint(1, 1));
    // The double-click press at column 2 selects "foo"; the move to column 10 while the button is
    // still down leaves the selection as it is.
    QTest::mouseDClick(Edit->viewport(), Qt::LeftButton, {}, CellPoint(2, 1));
    DragTo(CellPoint(10, 1));
    Release(CellPoint(10, 1));
    EXPECT_EQ(Edit->GetSelectedText(), "foo");

    // In the gutter only the event fires.
    GoTo(1, 1);
    // The gutter double click still raises OnDblClick; the count of 4 covers the two words, the
    // double click before the drag, and this one.
    doubleClick(QPoint(2, Edit->LineHeight() / 2));
    EXPECT_FALSE(Edit->HasSelection());
    EXPECT_EQ(dblClicks, 4);

    // With eoNoSelection a double click selects nothing.
    Options({eoNoSelection});
    doubleClick(CellPoint(7, 1));
    EXPECT_FALSE(Edit->HasSelection());
}

TEST_F(EditorMouse, AClickInsideTheSelectionWaitsForADragThenCollapsesOnRelease)
{
    SetText("one two three");
    Select(MakeBufferCoord(5, 1), MakeBufferCoord(8, 1));
    Press(CellPoint(6, 1));
    // Still selected while it may become a drag.
    EXPECT_EQ(Edit->GetSelectedText(), "two");
    Release(CellPoint(6, 1));
    EXPECT_FALSE(Edit->HasSelection());
    EXPECT_EQ(Caret(), MakeBufferCoord(6, 1));

    // Without drag-and-drop editing there is nothing to wait for, so the press collapses the
    // selection at once.
    Options({}, {eoDragDropEditing});
    Select(MakeBufferCoord(5, 1), MakeBufferCoord(8, 1));
    Press(CellPoint(6, 1));
    EXPECT_FALSE(Edit->HasSelection());
    Release(CellPoint(6, 1));
}

TEST_F(EditorMouse, TheRightButtonMovesTheCaretOnlyWithItsOptionAndOutsideTheSelection)
{
    SetText("one two three");
    struct Case {
        const char* What;
        bool Option;
        int Column;
        TBufferCoord Caret;
        std::string Selected;
    };
    // Column 6 lies inside "two" and column 11 outside it; only the last case moves the caret and
    // so drops the selection.
    const std::vector<Case> cases = {
        {"without the option", false, 11, {8, 1}, "two"},
        {"inside the selection", true, 6, {8, 1}, "two"},
        {"outside the selection", true, 11, {11, 1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Option)
            Options({eoRightMouseMovesCursor});
        else
            Options({}, {eoRightMouseMovesCursor});
        Select(MakeBufferCoord(5, 1), MakeBufferCoord(8, 1));
        Click(CellPoint(c.Column, 1), {}, Qt::RightButton);
        EXPECT_EQ(Caret(), c.Caret);
        EXPECT_EQ(Edit->GetSelectedText(), c.Selected);
    }
}

TEST_F(EditorMouse, GutterClicksReportTheLine)
{
    SetText(ManyLines(5));
    std::vector<std::pair<TMouseButton, int>> clicks;
    Edit->OnGutterClick = [&](TObject*, TMouseButton button, int, int, int line, TSrcEditMark*) {
        clicks.emplace_back(button, line);
    };
    const int lh = Edit->LineHeight();
    Click(QPoint(3, lh * 2 + lh / 2));
    // The right button reaches the gutter only when it may move the caret; it reports at once,
    // on the press.
    Click(QPoint(3, lh / 2), {}, Qt::RightButton);
    EXPECT_EQ(clicks.size(), 1u);
    Options({eoRightMouseMovesCursor});
    Press(QPoint(3, lh / 2), {}, Qt::RightButton);
    EXPECT_EQ(clicks.size(), 2u);
    Release(QPoint(3, lh / 2), {}, Qt::RightButton);
    // A press in the gutter released over the text is no gutter click.
    Press(QPoint(3, lh / 2));
    DragTo(CellPoint(3, 1));
    Release(CellPoint(3, 1));
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0], std::make_pair(TMouseButton::mbLeft, 3));
    EXPECT_EQ(clicks[1], std::make_pair(TMouseButton::mbRight, 1));
}

// A right click opens the editor's pop-up menu at the pointer; the release leaves no gutter click
// pending for a later click.
TEST_F(EditorMouse, ARightClickOpensThePopupMenu)
{
    SetText(ManyLines(5));
    Options({eoRightMouseMovesCursor});
    TPopupMenu menu(nullptr);
    // One action gives the menu something to show.
    menu.Menu()->addAction("Copy");
    std::vector<int> clicks;
    Edit->OnGutterClick = [&](TObject*, TMouseButton, int, int, int line, TSrcEditMark*) { clicks.push_back(line); };
    for (TPopupMenu* popup : {static_cast<TPopupMenu*>(nullptr), &menu}) {
        SCOPED_TRACE(popup ? "with a menu" : "without");
        Edit->SetPopupMenu(popup);
        clicks.clear();
        const QPoint gutter(3, Edit->LineHeight() / 2);
        Click(gutter, {}, Qt::RightButton);
        // The context-menu request is sent straight to the viewport at the gutter point, once
        // without a menu set and once with one.
        QContextMenuEvent request(QContextMenuEvent::Mouse, gutter, Edit->viewport()->mapToGlobal(gutter));
        // why: the menu runs its own loop until it closes; it is looked at and closed from there.
        bool shown = false;
        if (popup)
            QTimer::singleShot(0, popup->Menu(), [&] {
                shown = menu.Menu()->isVisible();
                menu.Menu()->close();
            });
        QApplication::sendEvent(Edit->viewport(), &request);
        EXPECT_EQ(shown, popup != nullptr);
        // Only with a menu set does the editor record itself as the menu's component and the
        // request's screen point as its point; without one, both stay empty.
        EXPECT_EQ(menu.PopupComponent, popup ? static_cast<TComponent*>(Edit.get()) : nullptr);
        const TPoint expected = popup ? TPoint{request.globalPos().x(), request.globalPos().y()} : TPoint{};
        EXPECT_EQ(menu.PopupPoint(), expected);
        Press(CellPoint(3, 2));
        Release(gutter);
        EXPECT_EQ(clicks, std::vector<int>{1}) << "only the right press reported itself";
    }
}

// ---- wheel and scroll bars

void Wheel(TCustomSrcEdit& edit, int delta, Qt::KeyboardModifiers modifiers = {})
{
    // The vertical angle delta carries the wheel turn: negative values scroll down, and 120 is one
    // notch.
    QWheelEvent event(QPointF(50, 50), edit.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit.viewport(), &event);
}

TEST_F(EditorMouse, TheWheelScrollsByWholeNotches)
{
    SetText(ManyLines(300));
    // A notch scrolls the system's wheel lines, but at most one screen. The three -40s add up to
    // one notch, -240 adds two more, and +120 takes one back: 1 + 2 × perNotch. The test expects
    // five OnScroll calls for these five events.
    const int perNotch = std::min(QApplication::wheelScrollLines(), Edit->VisibleLineCount());
    const int page = Edit->VisibleLineCount();
    int scrolls = 0;
    Edit->OnScroll = [&](TObject*, TScrollBarKind kind) {
        EXPECT_EQ(kind, TScrollBarKind::sbVertical);
        ++scrolls;
    };
    Wheel(*Edit, -40);
    Wheel(*Edit, -40);
    EXPECT_EQ(Edit->FirstVisibleRow(), 1);
    Wheel(*Edit, -40); // three small deltas make one notch
    EXPECT_EQ(Edit->FirstVisibleRow(), 1 + perNotch);
    Wheel(*Edit, -240);
    EXPECT_EQ(Edit->FirstVisibleRow(), 1 + 3 * perNotch);
    Wheel(*Edit, 120);
    EXPECT_EQ(Edit->FirstVisibleRow(), 1 + 2 * perNotch);
    EXPECT_EQ(scrolls, 5);

    // With Ctrl a notch scrolls a whole page, or half a page with eoHalfPageScroll; 100 notches
    // upwards stop at row 1.
    Wheel(*Edit, -120, Qt::ControlModifier);
    EXPECT_EQ(Edit->FirstVisibleRow(), 1 + 2 * perNotch + page);
    Options({eoHalfPageScroll});
    Wheel(*Edit, -120, Qt::ControlModifier);
    EXPECT_EQ(Edit->FirstVisibleRow(), 1 + 2 * perNotch + page + page / 2);
    Wheel(*Edit, 120 * 100);
    EXPECT_EQ(Edit->FirstVisibleRow(), 1);
}

void Scroll(TCustomSrcEdit& edit, UINT msg, int code, int position = 0)
{
    // The scroll code goes in the low 16 bits of WPARAM and the position in the high 16 bits, so
    // code 5 with position 50 becomes 5 | 50 << 16.
    edit.Perform(msg, static_cast<WPARAM>(code) | (static_cast<WPARAM>(position) << 16), 0);
}

TEST_F(EditorMouse, ScrollBarMessagesMoveTheView)
{
    SetText(ManyLines(300));
    const int page = Edit->VisibleLineCount();
    const int highest = 300 - page + 1;
    // The enum runs from 0 for LineUp to 8 for EndScroll, matching the raw codes 5 and 8 used in
    // the scroll-hint tests below.
    enum { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll };
    struct Case {
        const char* What;
        int Code;
        int Position;
        bool ByOneLess;
        int FirstRow;
    };
    // The cases run in order from row 1. Line down gives 2, and page down gives 2 + page. With
    // eoScrollByOneLess, page down moves page − 1 rows, giving 1 + 2 × page. Line up gives 2 ×
    // page and page up gives page. A thumb at 5000 is held to the last page, 300 − page + 1.
    const std::vector<Case> cases = {
        {"line down", LineDown, 0, false, 2},
        {"page down", PageDown, 0, false, 2 + page},
        {"page down, one less", PageDown, 0, true, 1 + 2 * page},
        {"line up", LineUp, 0, false, 2 * page},
        {"page up", PageUp, 0, false, page},
        {"thumb", ThumbTrack, 120, false, 120},
        {"thumb beyond the end", ThumbPosition, 5000, false, highest},
        {"top", Top, 0, false, 1},
        {"bottom", Bottom, 0, false, highest},
    };
    int scrolls = 0;
    Edit->OnScroll = [&](TObject*, TScrollBarKind) { ++scrolls; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.ByOneLess)
            Options({eoScrollByOneLess});
        else
            Options({}, {eoScrollByOneLess});
        Scroll(*Edit, WM_VSCROLL, c.Code, c.Position);
        EXPECT_EQ(Edit->FirstVisibleRow(), c.FirstRow);
        EXPECT_EQ(Edit->verticalScrollBar()->value(), c.FirstRow);
    }
    EXPECT_EQ(scrolls, static_cast<int>(cases.size()));
    // Thumb tracking began with the ThumbTrack case and lasts until EndScroll.
    EXPECT_TRUE(Edit->ThumbTracking());
    Scroll(*Edit, WM_VSCROLL, EndScroll);
    EXPECT_FALSE(Edit->ThumbTracking());

    // Without eoScrollPastEol, 300 columns allow horizontal scrolling only until the last window
    // ends at column 300; page down moves by one window.
    SetText(std::string(300, 'x'));
    Options({}, {eoScrollPastEol});
    Scroll(*Edit, WM_HSCROLL, PageDown);
    EXPECT_EQ(Edit->FirstVisibleColumn(), 1 + Edit->CharsInWindow());
    Scroll(*Edit, WM_HSCROLL, Bottom);
    EXPECT_EQ(Edit->FirstVisibleColumn(), 300 - Edit->CharsInWindow() + 1);
    Scroll(*Edit, WM_HSCROLL, ThumbTrack, 7);
    EXPECT_EQ(Edit->FirstVisibleColumn(), 7);
}

// With eoDisableScrollArrows an arrow that has nowhere to go is disabled and drawn greyed;
// without it both arrows stay enabled.
TEST_F(EditorMouse, ScrollArrowsAreDisabledAtTheEndsWithTheirOption)
{
    SetText(std::string(300, 'x') + "\r\n" + ManyLines(300));
    auto* across = dynamic_cast<TSrcEditScrollBar*>(Edit->horizontalScrollBar());
    auto* down = dynamic_cast<TSrcEditScrollBar*>(Edit->verticalScrollBar());
    ASSERT_TRUE(across && down);
    const int lastColumn = 300 - Edit->CharsInWindow() + 1;
    struct Case {
        const char* What;
        bool Option;
        int Column;
        int Row;
        bool Left, Right, Up;
    };
    const std::vector<Case> cases = {
        {"without the option", false, 1, 1, false, false, false},
        {"at the start", true, 1, 1, true, false, true},
        {"in the middle", true, 20, 20, false, false, false},
        {"at the end", true, lastColumn, 20, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // eoScrollPastEof is on with the option, and the down arrow is expected to stay enabled in
        // every case. The up arrow is disabled only at row 1, and the right arrow only at the last
        // column.
        if (c.Option)
            Options({eoDisableScrollArrows, eoScrollPastEof}, {eoScrollPastEol});
        else
            Options({}, {eoDisableScrollArrows, eoScrollPastEol});
        Edit->SetFirstVisibleChar(c.Column);
        Edit->SetFirstVisibleLine(c.Row);
        EXPECT_EQ(across->SubArrowDisabled(), c.Left);
        EXPECT_EQ(across->AddArrowDisabled(), c.Right);
        EXPECT_EQ(down->SubArrowDisabled(), c.Up);
        EXPECT_FALSE(down->AddArrowDisabled());
    }

    // The disabled left arrow looks different; the right arrow does not change.
    const auto arrows = [&](bool option) {
        if (option)
            Options({eoDisableScrollArrows});
        else
            Options({}, {eoDisableScrollArrows});
        Edit->SetFirstVisibleChar(1);
        const QImage bar = across->grab().toImage();
        const int h = bar.height();
        return std::pair{bar.copy(0, 0, h, h), bar.copy(bar.width() - h, 0, h, h)};
    };
    const auto [plainLeft, plainRight] = arrows(false);
    const auto [greyLeft, greyRight] = arrows(true);
    EXPECT_NE(plainLeft, greyLeft);
    EXPECT_EQ(plainRight, greyRight);
}

TEST_F(EditorMouse, TheBarsThemselvesSendTheMessages)
{
    SetText(ManyLines(300));
    std::vector<TScrollBarKind> scrolls;
    Edit->OnScroll = [&](TObject*, TScrollBarKind kind) { scrolls.push_back(kind); };
    // Actions triggered on the bar itself must move the view as the scroll messages do.
    Edit->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Edit->FirstVisibleRow(), 2);
    Edit->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Edit->FirstVisibleRow(), 2 + Edit->VisibleLineCount());
    // A thumb moved without being held (the wheel over the bar) ends its tracking at once.
    Edit->verticalScrollBar()->setSliderPosition(40);
    EXPECT_EQ(Edit->FirstVisibleRow(), 40);
    EXPECT_FALSE(Edit->ThumbTracking());
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.front(), TScrollBarKind::sbVertical);
}

TEST_F(EditorMouse, DraggingTheThumbReachesEveryRowOfFortyThousandLines)
{
    const int count = 40000;
    SetText(ManyLines(count));
    QScrollBar* bar = Edit->verticalScrollBar();
    const int page = Edit->VisibleLineCount();
    // Presses the thumb at its centre, moves it straight to the given y and releases it there.
    const auto drag = [&](int toY) {
        const QPoint from = ThumbCentre(*bar);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(bar, QPoint(from.x(), toY));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(from.x(), toY));
    };
    drag(bar->height() / 2);
    EXPECT_NEAR(Edit->FirstVisibleRow(), count / 2, count / 20);
    drag(bar->height() + 50);
    EXPECT_EQ(Edit->FirstVisibleRow(), count - page + 1);
    EXPECT_EQ(Edit->RowToLine(Edit->FirstVisibleRow() + page - 1), count);
    EXPECT_FALSE(Edit->ThumbTracking());
    drag(-50);
    EXPECT_EQ(Edit->FirstVisibleRow(), 1);
}

TEST_F(EditorMouse, TheScrollHintShowsLineNumbersWhileTheThumbIsDragged)
{
    SetText(ManyLines(300));
    const int page = Edit->VisibleLineCount();
    // The raw code 5 is thumb tracking and 8 ends it. With the top-to-bottom format the hint shows
    // the top row and that row plus a page.
    Scroll(*Edit, WM_VSCROLL, 5 /* thumb track */, 50);
    QLabel* hint = VisibleScrollHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text().toStdString(), "Top Line: 50");
    Edit->SetScrollHintFormat(TScrollHintFormat::shfTopToBottom);
    Scroll(*Edit, WM_VSCROLL, 5, 60);
    EXPECT_EQ(hint->text().toStdString(), "60 - " + std::to_string(60 + page));
    Scroll(*Edit, WM_VSCROLL, 8 /* end */);
    EXPECT_EQ(VisibleScrollHint(), nullptr);

    // With eoShowScrollHint off, no hint appears while tracking.
    Options({}, {eoShowScrollHint});
    Scroll(*Edit, WM_VSCROLL, 5, 70);
    EXPECT_EQ(VisibleScrollHint(), nullptr);
    Scroll(*Edit, WM_VSCROLL, 8);
}

TEST_F(EditorMouse, AFollowingScrollHintStandsBesideTheThumbsPlaceInTheWholeRange)
{
    SetText(ManyLines(300));
    // Turning eoScrollPastEof off keeps the range at exactly the 300 rows.
    Options({eoScrollHintFollows}, {eoScrollPastEof});
    const int page = Edit->VisibleLineCount();
    const int range = 300; // the rows; the bar shows positions 1 .. range - page + 1
    const int arrow = Edit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Edit->verticalScrollBar());
    for (const int row : {1, 100, range - page + 1}) {
        SCOPED_TRACE(row);
        Scroll(*Edit, WM_VSCROLL, 5 /* thumb track */, row);
        QLabel* hint = VisibleScrollHint();
        ASSERT_NE(hint, nullptr);
        // The hint is placed beside the thumb's share of the track between the two arrows, plus
        // half its height. If that track were 300 pixels, row 100 would put it 100 pixels below
        // the top arrow. It stands 4 pixels left of the right edge.
        const int y = arrow +
                      static_cast<int>(std::lround(static_cast<double>(Edit->ClientHeight() - 2 * arrow) * row / range)) +
                      hint->height() / 2;
        EXPECT_EQ(hint->pos(), Edit->viewport()->mapToGlobal(QPoint(Edit->ClientWidth() - hint->width() - 4, y)));
        Scroll(*Edit, WM_VSCROLL, 8 /* end */);
    }
}

// ---- auto-scroll

TEST_F(EditorMouse, DraggingBelowTheTextScrollsAndExtendsTheSelection)
{
    SetText(ManyLines(300));
    const int page = Edit->VisibleLineCount();
    Press(CellPoint(3, 2));
    // The point is the middle of the row just below the last visible one; the drag alone does not
    // scroll.
    const QPoint below(CellPoint(3, 1).x(), page * Edit->LineHeight() + Edit->LineHeight() / 2);
    DragTo(below);
    // The pointer is one row below the text: the timer scrolls one row per tick.
    EXPECT_EQ(Edit->FirstVisibleRow(), 1);
    // Each timer tick is run with the system cursor over that point. Two ticks scroll two rows,
    // the caret follows to the last visible row, and the anchor stays at (3,2).
    QCursor::setPos(Edit->viewport()->mapToGlobal(below));
    Edit->Perform(WM_TIMER, SrcEditScrollTimer, 0);
    Edit->Perform(WM_TIMER, SrcEditScrollTimer, 0);
    EXPECT_EQ(Edit->FirstVisibleRow(), 3);
    EXPECT_EQ(Caret().LineNumber, 3 + page - 1);
    EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(3, 2));
    EXPECT_EQ(Edit->BlockEnd(), Caret());
    Release(below);
    EXPECT_FALSE(Edit->MouseCaptured());
    // Released: a tick that was still queued changes nothing.
    Edit->Perform(WM_TIMER, SrcEditScrollTimer, 0);
    EXPECT_EQ(Edit->FirstVisibleRow(), 3);
}

TEST_F(EditorMouse, LosingTheFocusEndsSelectingAndScrolling)
{
    SetText(ManyLines(300));
    Press(CellPoint(3, 2));
    const QPoint below(CellPoint(3, 1).x(), Edit->VisibleLineCount() * Edit->LineHeight() + 2);
    DragTo(below);
    ASSERT_TRUE(Edit->MouseCaptured());
    // A dialog took the focus, and with it the button's release.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // The focus loss must release the capture, so a later tick finds no drag and leaves the view
    // at row 1.
    QApplication::sendEvent(Edit.get(), &out);
    EXPECT_FALSE(Edit->MouseCaptured());
    QCursor::setPos(Edit->viewport()->mapToGlobal(below));
    Edit->Perform(WM_TIMER, SrcEditScrollTimer, 0);
    EXPECT_EQ(Edit->FirstVisibleRow(), 1);
    Release(below);
}

TEST_F(EditorMouse, DraggingRightOfTheTextScrollsSideways)
{
    SetText(std::string(400, 'x'));
    Press(CellPoint(2, 1));
    // The last pixel column of the text area, where a tick must scroll to the right.
    const QPoint right(Edit->ClientWidth() - 1, Edit->LineHeight() / 2);
    DragTo(right);
    QCursor::setPos(Edit->viewport()->mapToGlobal(right));
    Edit->Perform(WM_TIMER, SrcEditScrollTimer, 0);
    EXPECT_GT(Edit->FirstVisibleColumn(), 1);
    // The caret went to the column after the window, which scrolled it into the last one.
    EXPECT_EQ(Edit->CaretDisplayColumn(), Edit->FirstVisibleColumn() + Edit->CharsInWindow() - 1);
    EXPECT_EQ(Edit->GetSelectionStart(), MakeBufferCoord(2, 1));
    Release(right);
}

// ---- cursor

void Hover(TCustomSrcEdit& edit, QPoint p)
{
    // A move with no button held, which only updates the cursor.
    QMouseEvent event(QEvent::MouseMove, p, edit.viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &event);
}

TEST_F(EditorMouse, TheCursorShowsWhatAClickWouldDo)
{
    SetText("one two three");
    Select(MakeBufferCoord(5, 1), MakeBufferCoord(8, 1));
    const auto shape = [&] { return Edit->viewport()->cursor().shape(); };
    Hover(*Edit, CellPoint(6, 1));
    EXPECT_EQ(shape(), Qt::ArrowCursor); // over the selection a click may drag
    Hover(*Edit, CellPoint(2, 1));
    EXPECT_EQ(shape(), Qt::IBeamCursor);
    Hover(*Edit, QPoint(2, 2));
    EXPECT_EQ(shape(), Qt::ArrowCursor); // the gutter's default cursor
    // Once the gutter has its own cursor, hovering over it shows that shape.
    Edit->Gutter().SetCursor(crHandPoint);
    Hover(*Edit, QPoint(2, 2));
    EXPECT_EQ(shape(), Qt::PointingHandCursor);

    TBufferCoord asked{0, 0};
    // The handler receives the buffer position under the pointer and may replace the cursor the
    // editor chose.
    Edit->OnMouseCursor = [&](TObject*, const TBufferCoord& pos, TCursor& cursor) {
        asked = pos;
        cursor = crCross;
    };
    Hover(*Edit, CellPoint(10, 1));
    EXPECT_EQ(asked, MakeBufferCoord(10, 1));
    EXPECT_EQ(shape(), Qt::CrossCursor);
    Edit->OnMouseCursor = nullptr;
    // Without drag-and-drop editing, the selection no longer offers a drag, so it shows the text
    // cursor.
    Options({}, {eoDragDropEditing});
    Hover(*Edit, CellPoint(6, 1));
    EXPECT_EQ(shape(), Qt::IBeamCursor);
}

// ---- dragging text

// An editor whose drags are played by the test instead of the platform.
class DragEdit : public TSrcEdit {
public:
    using TSrcEdit::TSrcEdit;
    // Run with the drag's data in place of the platform's drag loop; Drags counts how often a drag
    // began.
    std::function<void(QMimeData&)> WhileDragging;
    int Drags = 0;

protected:
    // Nothing here blocks as a platform drag would, and the data is freed when this returns, so
    // every drop must happen inside WhileDragging.
    void ExecuteDrag(std::unique_ptr<QMimeData> data) override
    {
        ++Drags;
        if (WhileDragging)
            WhileDragging(*data);
    }
};

// Enters, moves over and drops on `target` at `p`; whether the drop was taken.
bool DropOn(TCustomSrcEdit& target, QPoint p, QMimeData& data, Qt::KeyboardModifiers keys = {})
{
    // Offers both copy and move. If the enter is refused, nothing further is sent and the drop
    // counts as not taken.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(p, actions, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target.viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(p, actions, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target.viewport(), &move);
    QDropEvent drop(QPointF(p), actions, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target.viewport(), &drop);
    return drop.isAccepted();
}

class EditorDragDrop : public EditorTest {
protected:
    void SetUp() override
    {
        // Edit becomes a DragEdit, which it owns; Dragger is a typed view of that same object.
        // Both editors are shown and their events run before any mouse input.
        auto edit = std::make_unique<DragEdit>();
        Dragger = edit.get();
        Edit = std::move(edit);
        Edit->resize(640, 400);
        Edit->show();
        Other = std::make_unique<TSrcEdit>();
        Other->resize(640, 400);
        Other->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The second editor goes first, before the base class tears down Edit.
        Other.reset();
        EditorTest::TearDown();
    }

    // Presses inside the selection at `from` and moves far enough for the drag to start; the
    // drag itself runs `during`.
    void DragSelection(QPoint from, std::function<void(QMimeData&)> during)
    {
        Dragger->WhileDragging = std::move(during);
        Press(from);
        // Three rows down from the press is far enough to start the drag.
        DragTo(from + QPoint(0, Edit->LineHeight() * 3));
        Release(from + QPoint(0, Edit->LineHeight() * 3));
        Dragger->WhileDragging = nullptr;
    }

    DragEdit* Dragger = nullptr;
    std::unique_ptr<TSrcEdit> Other;
};

TEST_F(EditorDragDrop, MovingOrCopyingWithinOneEditor)
{
    struct Case {
        const char* What;
        Qt::KeyboardModifiers Keys;
        TBufferCoord SelFrom;
        TBufferCoord SelTo;
        TDisplayPoint DropAt;
        std::string Text;
        TBufferCoord Caret;
        std::string Selected;
    };
    const std::string original = "one two three\r\nfour five";
    // Drops take the selection and leave the caret at the start of the dropped text. Moving "two"
    // to column 14 removes three characters before the drop point, so it lands at 11. A copy keeps
    // the point at 14, and a drop exactly at the selection's end (8) is still taken.
    const std::vector<Case> cases = {
        {"move after it on its line", {}, {5, 1}, {8, 1}, {14, 1}, "one  threetwo\r\nfour five", {11, 1}, "two"},
        {"move before it", {}, {5, 1}, {9, 1}, {1, 1}, "two one three\r\nfour five", {1, 1}, "two "},
        {"move to the next line", {}, {5, 1}, {8, 1}, {5, 2}, "one  three\r\nfourtwo five", {5, 2}, "two"},
        // The text after the selection's end joins its first line; the drop point goes with it.
        {"move two lines to the end of the second", {}, {9, 1}, {5, 2}, {10, 2}, "one two  fivethree\r\nfour",
         {14, 1}, "three\r\nfour"},
        {"Ctrl copies", Qt::ControlModifier, {5, 1}, {8, 1}, {14, 1}, "one two threetwo\r\nfour five", {14, 1},
         "two"},
        {"Ctrl copies onto its own end", Qt::ControlModifier, {5, 1}, {8, 1}, {8, 1},
         "one twotwo three\r\nfour five", {8, 1}, "two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetText(original);
        Edit->ClearUndoHistory();
        Select(c.SelFrom, c.SelTo);
        // One column right of the selection's start, so the press lands inside it.
        const QPoint inside = CellPoint(Edit->BufferToDisplayPoint(c.SelFrom).DisplayColumn + 1, c.SelFrom.LineNumber);
        bool taken = false;
        DragSelection(inside, [&](QMimeData& data) {
            taken = DropOn(*Edit, CellPoint(c.DropAt.DisplayColumn, c.DropAt.DisplayRow), data, c.Keys);
        });
        EXPECT_EQ(Dragger->Drags, 1);
        Dragger->Drags = 0;
        EXPECT_TRUE(taken);
        EXPECT_EQ(Text(), c.Text);
        EXPECT_EQ(Edit->GetSelectedText(), c.Selected);
        EXPECT_EQ(Caret(), c.Caret);
        Edit->UndoLastChange();
        EXPECT_EQ(Text(), original) << "one undo step";
    }
}

TEST_F(EditorDragDrop, ADropBeyondTheLineEndUndoesAndRedoesWithoutTheBlanksTrimmingTook)
{
    // The drop pads the line with blanks up to the drop point; the text dropped starts with a
    // line break, so they end the line and trimming takes them again.
    struct Case {
        const char* What;
        Qt::KeyboardModifiers Keys;
        std::string Text;
    };
    const std::string original = "ab\r\ncd\r\nef";
    const std::vector<Case> cases = {
        {"copied", Qt::ControlModifier, "ab\r\nef\r\ncd\r\nef"},
        {"moved", {}, "ab\r\nef\r\ncd"},
    };
    Options({eoScrollPastEol, eoTrimTrailingSpaces});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetText(original);
        Edit->ClearUndoHistory();
        Select(MakeBufferCoord(3, 2), MakeBufferCoord(3, 3));
        DragSelection(CellPoint(1, 3), [&](QMimeData& data) { DropOn(*Edit, CellPoint(6, 1), data, c.Keys); });
        Dragger->Drags = 0;
        EXPECT_EQ(Text(), c.Text);
        // UndoAll and RedoAll go through every step, so the blanks the drop padded and trimming
        // removed must come back and go again together.
        UndoAll();
        EXPECT_EQ(Text(), original) << "undo";
        RedoAll();
        EXPECT_EQ(Text(), c.Text) << "redo";
    }
}

TEST_F(EditorDragDrop, ADropInsideTheSelectionOrOnAReadOnlyEditorDoesNothing)
{
    SetText("one two three");
    Select(MakeBufferCoord(5, 1), MakeBufferCoord(9, 1));
    // The drop inside "two " is accepted but leaves the text as it was and adds no undo step; the
    // read-only editor refuses the drop outright.
    DragSelection(CellPoint(6, 1), [&](QMimeData& data) { EXPECT_TRUE(DropOn(*Edit, CellPoint(7, 1), data)); });
    EXPECT_EQ(Text(), "one two three");
    EXPECT_FALSE(Edit->UndoAvailable());

    Select(MakeBufferCoord(5, 1), MakeBufferCoord(9, 1));
    Edit->SetReadOnly(true);
    DragSelection(CellPoint(6, 1), [&](QMimeData& data) { EXPECT_FALSE(DropOn(*Edit, CellPoint(1, 1), data)); });
    EXPECT_EQ(Text(), "one two three");
}

TEST_F(EditorDragDrop, TheCaretFollowsTheDragAndReturnsWhenItLeaves)
{
    SetText("one two three\r\nfour five");
    Select(MakeBufferCoord(5, 1), MakeBufferCoord(8, 1));
    const QPoint down = CellPoint(6, 1);
    DragSelection(down, [&](QMimeData& data) {
        // While the drag is over the editor, the caret moves to the drop point. When the drag
        // leaves, the caret returns to (6,1), the position of the press.
        QDragEnterEvent enter(CellPoint(3, 2), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(Edit->viewport(), &enter);
        EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
        EXPECT_EQ(Caret(), MakeBufferCoord(3, 2));
        EXPECT_EQ(Edit->GetSelectedText(), "two"); // the selection stays while the caret moves
        QDragLeaveEvent leave;
        QApplication::sendEvent(Edit->viewport(), &leave);
        EXPECT_EQ(Caret(), MakeBufferCoord(6, 1));
    });
}

TEST_F(EditorDragDrop, BetweenEditorsShiftMovesAndTheDefaultCopies)
{
    struct Case {
        const char* What;
        Qt::KeyboardModifiers Keys;
        bool SourceReadOnly;
        std::string Source;
        std::string Target;
    };
    // Between editors a drop copies unless Shift is held. Shift moves the text, but never out of a
    // read-only source, which then copies. The target selects the dropped text and places the
    // caret at its start.
    const std::vector<Case> cases = {
        {"copy", {}, false, "alpha beta", "xbetay"},
        {"Shift moves", Qt::ShiftModifier, false, "alpha ", "xbetay"},
        {"never out of a read-only editor", Qt::ShiftModifier, true, "alpha beta", "xbetay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetText("alpha beta");
        Edit->SetReadOnly(c.SourceReadOnly);
        Edit->ClearUndoHistory();
        Other->SetAllText("xy");
        Select(MakeBufferCoord(7, 1), MakeBufferCoord(11, 1));
        DragSelection(CellPoint(8, 1), [&](QMimeData& data) {
            EXPECT_TRUE(DropOn(*Other, CellPoint(*Other, 2, 1), data, c.Keys));
        });
        EXPECT_EQ(Text(), c.Source);
        EXPECT_EQ(Other->GetAllText(), c.Target);
        EXPECT_EQ(Other->GetSelectedText(), "beta");
        EXPECT_EQ(Other->GetCaretCoord(), MakeBufferCoord(2, 1));
        Other->UndoLastChange();
        EXPECT_EQ(Other->GetAllText(), "xy");
        Edit->SetReadOnly(false);
        Edit->UndoLastChange();
        EXPECT_EQ(Text(), "alpha beta");
    }
}

// The application hears of a drag of text at every step: its start and end at the source, and
// the drag over and the drop at the target, before the editors' own handling.
TEST_F(EditorDragDrop, TheApplicationsDragEventsComeAlongTheEditorsOwnSteps)
{
    std::vector<std::string> log;
    const auto nameOf = [&](TObject* object) {
        return object == Dragger ? std::string("source") : object == Other.get() ? std::string("target") : "none";
    };
    Edit->OnStartDrag = [&](TObject*, TDragObject*&) { log.push_back("start"); };
    Edit->OnEndDrag = [&](TObject*, TObject* target, int x, int y) {
        log.push_back("end " + nameOf(target) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    bool acceptAnyway = false;
    Other->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState state, bool& accept) {
        // The names index TDragState by its value, so the order assumed here is enter, leave,
        // move.
        static const char* states[] = {"enter", "leave", "move"};
        log.push_back(std::string("over ") + states[static_cast<int>(state)] + " from " + nameOf(source) +
                      (accept ? " offered" : ""));
        // "offered" means accept was already true when the handler ran. The first run answers
        // false, yet the drop is still taken.
        accept = acceptAnyway;
    };
    Other->OnDragDrop = [&](TObject*, TObject* source, int, int) { log.push_back("drop from " + nameOf(source)); };

    SetText("alpha beta");
    Other->SetAllText("xy");
    Select(MakeBufferCoord(7, 1), MakeBufferCoord(11, 1));
    const QPoint at = CellPoint(*Other, 2, 1);
    DragSelection(CellPoint(8, 1), [&](QMimeData& data) { EXPECT_TRUE(DropOn(*Other, at, data)); });
    // The source's end event names the target and gives the drop point in the target's
    // coordinates. When the read-only target refuses, it names no target and gives 0,0.
    const std::string end = "end target " + std::to_string(at.x()) + "," + std::to_string(at.y());
    EXPECT_EQ(log, (std::vector<std::string>{"start", "over enter from source offered", "over move from source offered",
                                             "drop from source", end}));
    EXPECT_EQ(Other->GetAllText(), "xbetay") << "an editor source is taken whatever the handler answers";

    // A read-only target takes no text, but the application still hears of the drop.
    log.clear();
    acceptAnyway = true;
    Other->SetAllText("xy");
    Other->SetReadOnly(true);
    Select(MakeBufferCoord(7, 1), MakeBufferCoord(11, 1));
    DragSelection(CellPoint(8, 1), [&](QMimeData& data) { EXPECT_FALSE(DropOn(*Other, at, data)); });
    EXPECT_EQ(log, (std::vector<std::string>{"start", "over enter from source offered", "over move from source offered",
                                             "drop from source", "end none 0,0"}));
    EXPECT_EQ(Other->GetAllText(), "xy");
}

TEST_F(EditorDragDrop, TheDragCarriesTheTextInBothClipboardFormats)
{
    SetText("abc\r\ndef");
    Select(MakeBufferCoord(2, 1), MakeBufferCoord(3, 2));
    DragSelection(CellPoint(3, 1), [&](QMimeData& data) {
        EXPECT_EQ(data.data("text/plain").toStdString(), "bc\nde") << "Linux line breaks for other programs";
        // Besides the plain text, the drag carries the editor's own format. The test expects
        // exactly the eight bytes shown: the text with CRLF between two zero bytes, built with an
        // explicit length because the literal holds zero bytes.
        const QByteArray block = data.data("application/x-zentu-srcedit-control-block-type");
        EXPECT_EQ(block.toStdString(), std::string("\0bc\r\nde\0", 8));
    });
}

// ---- files

TEST_F(EditorMouse, DroppedFilesReachTheEventInOrderWithTheirWholeNames)
{
    std::vector<std::string> names;
    TPoint at{-1, -1};
    Edit->OnDropFiles = [&](TObject*, int x, int y, TStrings& files) {
        at = {x, y};
        for (int i = 0; i < files.Count(); ++i)
            names.push_back(files.Get(i));
    };
    // A name of over 300 characters, to see that names arrive whole.
    const std::string longName = "/tmp/" + std::string(300, 'n') + ".php";
    QMimeData data;
    // The web address is not a local file and is left out, so only the two local names reach the
    // event, in their order.
    data.setUrls({QUrl::fromLocalFile(QString::fromUtf8("/tmp/b \xC3\xA4.php")),
                  QUrl(QStringLiteral("https://example.invalid/x")),
                  QUrl::fromLocalFile(QString::fromStdString(longName))});
    const QPoint p = CellPoint(4, 2);

    // Without eoDropFiles the enter is refused and the event never runs.
    EXPECT_FALSE(DropOn(*Edit, p, data)) << "not without eoDropFiles";
    EXPECT_TRUE(names.empty());

    Options({eoDropFiles});
    EXPECT_TRUE(DropOn(*Edit, p, data));
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/b \xC3\xA4.php", longName}));
    // The event gets the drop point in the viewport's coordinates.
    EXPECT_EQ(at, TPoint::FromQt(p));

    // Files are taken by a read-only editor too.
    names.clear();
    Edit->SetReadOnly(true);
    EXPECT_TRUE(DropOn(*Edit, p, data));
    EXPECT_EQ(names.size(), 2u);
}

} // namespace
