// The preview control: scale modes and percent, the page selector of the whole-page view, paging
// with and without an engine, the wheel, and the page drawn through the engine.

#include "SrcEdit/Source/print/SrcEditPrintPreview.h"
#include "SrcEdit/Source/print/SrcEditPrint.h"
#include "SrcEdit/view/ScrollHintTestSupport.h"

#include "Platform/controls/Keys.h"
#include "Platform/controls/Menus.h"
#include "Platform/graphics/Colors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A fixture whose 200-line engine fills several pages, shown in a 600 by 500 preview; every page
// the preview reports through OnPreviewPage is recorded in Pages.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TStringList lines;
        for (int i = 0; i < 200; ++i)
            lines.Add("line " + std::to_string(i + 1));
        Print.SetLines(lines);
        Preview.resize(600, 500);
        Preview.show();
        Preview.SetSrcEditPrint(&Print);
        Preview.OnPreviewPage = [this](TObject*, int page) { Pages.push_back(page); };
        Preview.RefreshPages();
        // Events are processed so the shown widget's layout and scroll bars have settled before
        // each test starts.
        QApplication::processEvents();
    }

    TSrcEditPrint Print;
    TSrcEditPrintPreview Preview;
    std::vector<int> Pages;
};

} // namespace

TEST_F(PreviewTest, PercentScalesThePageAndAModeChangeResetsTheScrollPosition)
{
    Preview.SetScalePercent(100);
    const QSize full = Preview.PageExtent();
    Preview.SetScalePercent(200);
    // Doubling the percent doubles the page, give or take a pixel of rounding.
    EXPECT_NEAR(Preview.PageExtent().width(), 2 * full.width(), 1);
    EXPECT_NEAR(Preview.PageExtent().height(), 2 * full.height(), 1);
    EXPECT_GT(Preview.horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(Preview.verticalScrollBar()->maximum(), 0);
    Preview.VScrollBy(-300);
    Preview.HScrollBy(-100);
    // The view offset has the sign the page moves by: scrolling by -300 down and -100 across gives
    // (-100, -300).
    EXPECT_EQ(Preview.ViewOffset(), QPoint(-100, -300));
    Preview.SetScaleMode(pscPageWidth);
    EXPECT_EQ(Preview.ViewOffset(), QPoint(0, 0));
    // In page-width mode the page is 26 pixels narrower than the viewport.
    EXPECT_EQ(Preview.PageExtent().width(), Preview.viewport()->width() - 26);
}

TEST_F(PreviewTest, RefreshingPassesThroughOneHundredPercentAndTellsTheScaleChanges)
{
    using Scale = std::pair<TSrcPreviewScale, int>;
    const struct {
        TSrcPreviewScale Mode;
        std::vector<Scale> Changes; // what OnScaleChange sees during the refresh
    } cases[] = {
        {pscWholePage, {{pscUserScaled, 100}, {pscWholePage, 100}}},
        {pscPageWidth, {{pscUserScaled, 100}, {pscPageWidth, 100}}},
        {pscUserScaled, {{pscUserScaled, 100}, {pscUserScaled, 150}}},
    };
    for (const auto& c : cases) {
        Preview.SetScalePercent(150);
        Preview.SetScaleMode(c.Mode);
        std::vector<Scale> seen;
        // The handler captures the case's local vector by reference, so it is removed after the
        // refresh, before that vector goes away.
        Preview.OnScaleChange = [&](TObject*) { seen.emplace_back(Preview.ScaleMode(), Preview.ScalePercent()); };
        Preview.RefreshPages();
        Preview.OnScaleChange = nullptr;
        // A refresh always passes through user-scaled 100 % first. It then returns to the mode it
        // had, and a user scale also gets its own percent back.
        EXPECT_EQ(seen, c.Changes) << c.Mode;
        EXPECT_EQ(Preview.ScaleMode(), c.Mode);
    }
}

TEST_F(PreviewTest, TheWholePageViewPagesWithItsScrollBarAndStaysAtTheEnds)
{
    Preview.SetScaleMode(pscWholePage);
    const int total = Preview.PageTotal();
    ASSERT_GE(total, 3);
    // In whole-page mode the whole page fits, 26 pixels less than the viewport's height.
    EXPECT_LE(Preview.PageExtent().height(), Preview.viewport()->height() - 26);
    EXPECT_EQ(Preview.verticalScrollBar()->minimum(), 1);
    // In this mode the vertical bar counts pages, from 1 to the total, rather than pixels.
    EXPECT_EQ(Preview.verticalScrollBar()->maximum(), total);
    Preview.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Preview.ShownPage(), 2);
    Preview.GoLastPage();
    Pages.clear();
    Preview.GoNextPage();
    EXPECT_EQ(Preview.ShownPage(), total);
    // Going past the last page keeps it shown, but the page event still fires.
    EXPECT_EQ(Pages, std::vector<int>{total}) << "the page event fires also when the page stays";
    Preview.GoFirstPage();
    Preview.GoPreviousPage();
    EXPECT_EQ(Preview.ShownPage(), 1);
    // A wheel delta of -240 is two notches down; in whole-page mode the view does not move.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Preview.viewport(), &wheel);
    EXPECT_EQ(Preview.ViewOffset(), QPoint(0, 0)) << "the whole page always fits";
}

// Dragging the page thumb with the mouse: the hint names the page, sits 10 pixels below the
// control's upper edge with its right edge 4 pixels left of the client's right edge, and goes
// when the thumb is released.
TEST_F(PreviewTest, DraggingThePageThumbShowsThePageHintInTheUpperRightCorner)
{
    Preview.SetScaleMode(pscWholePage);
    QScrollBar* bar = Preview.verticalScrollBar();
    // ThumbCentre gives the middle of the bar's thumb, where the drag starts.
    const QPoint from = ThumbCentre(*bar);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(bar, QPoint(from.x(), bar->height() * 2 / 3));
    ASSERT_GT(Preview.ShownPage(), 1);
    QLabel* hint = VisibleScrollHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text().toStdString(), "Page: " + std::to_string(Preview.ShownPage()));
    const QWidget* client = Preview.viewport();
    EXPECT_EQ(hint->geometry().right() + 1, client->mapToGlobal(QPoint(client->width() - 4, 0)).x());
    EXPECT_EQ(hint->geometry().top(), Preview.mapToGlobal(QPoint(0, 10)).y());
    EXPECT_LT(hint->width(), 200) << "measured for its text";
    // The hint is painted in the clInfoBk colour.
    EXPECT_EQ(hint->grab().toImage().pixel(2, hint->height() / 2), ToQColor(clInfoBk).rgb());

    QTest::mouseMove(bar, QPoint(from.x(), bar->height() - 2));
    EXPECT_EQ(hint->text().toStdString(), "Page: " + std::to_string(Preview.PageTotal()));
    // Dragging to the bottom shows the last page; releasing the thumb hides the hint.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(from.x(), bar->height() - 2));
    EXPECT_EQ(VisibleScrollHint(), nullptr);

    Preview.ShowScrollHint = false;
    const QPoint last = ThumbCentre(*bar);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, last);
    QTest::mouseMove(bar, QPoint(last.x(), bar->height() / 3));
    // With ShowScrollHint off, a drag shows no hint at all.
    EXPECT_EQ(VisibleScrollHint(), nullptr);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(last.x(), bar->height() / 3));
}

// Whatever the frame, the hint's top stands 10 pixels below the control's own upper edge; only
// its right edge follows the client area.
TEST_F(PreviewTest, ThePageHintHangsFromTheControlsEdgeWhateverTheFrame)
{
    const struct {
        const char* Name;
        TBorderStyle Border;
        int LineWidth;  // 0: the border style's own frame
    } frames[] = {
        {"single", TBorderStyle::bsSingle, 0},
        {"none", TBorderStyle::bsNone, 0},
        {"thick", TBorderStyle::bsSingle, 9},
    };
    Preview.SetScaleMode(pscWholePage);
    for (const auto& f : frames) {
        SCOPED_TRACE(f.Name);
        Preview.SetBorderStyle(f.Border);
        if (f.LineWidth > 0) {
            Preview.setFrameStyle(QFrame::Box | QFrame::Plain);
            Preview.setLineWidth(f.LineWidth);
        }
        QApplication::processEvents();
        // The frame's width is where the client area starts below the control's own top.
        const int frame = Preview.viewport()->mapTo(&Preview, QPoint(0, 0)).y();
        EXPECT_EQ(frame, f.LineWidth > 0 ? f.LineWidth : Preview.frameWidth());
        Preview.GoFirstPage();
        QScrollBar* bar = Preview.verticalScrollBar();
        const QPoint from = ThumbCentre(*bar);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(bar, QPoint(from.x(), bar->height() * 2 / 3));
        QLabel* hint = VisibleScrollHint();
        ASSERT_NE(hint, nullptr);
        const QPoint controlTop = Preview.mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(hint->geometry().top() - controlTop.y(), 10) << "frame of " << frame << " pixels";
        const QWidget* client = Preview.viewport();
        EXPECT_EQ(client->mapToGlobal(QPoint(client->width(), 0)).x() - (hint->geometry().right() + 1), 4);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(from.x(), bar->height() * 2 / 3));
    }
}

TEST_F(PreviewTest, ThePageShowsTheEnginesTextOnPaper)
{
    Preview.SetScaleMode(pscPageWidth);
    // Render draws the control into an image the test can read.
    const QImage image = Preview.Render();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 30; x < image.width() - 30; ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 100);
}

// The paper: its outline is one pixel larger than the page and clipped to it, so only its left
// and upper sides show; the two-pixel shadow alone edges it on the right and below.
TEST_F(PreviewTest, ThePaperIsOutlinedLeftAndAboveAndShadowedRightAndBelow)
{
    Preview.SetScaleMode(pscWholePage);
    const QImage image = Preview.Render();
    const QSize page = Preview.PageExtent();
    const QRgb black = qRgb(0, 0, 0), paper = qRgb(255, 255, 255);
    // The pixel at (2, 2) lies outside the page, so its colour is the backdrop.
    const QRgb backdrop = image.pixel(2, 2);
    ASSERT_NE(backdrop, black);
    ASSERT_NE(backdrop, paper);
    const int y = image.height() / 2;
    int left = 0;
    // The first pixel on the middle row that is not backdrop is the outline's left side.
    while (left < image.width() && image.pixel(left, y) == backdrop)
        ++left;
    ASSERT_LT(left, image.width());
    int top = 0;
    // The upper side is looked for down the page's middle column, away from the shadow.
    const int x = left + page.width() / 2;
    while (top < image.height() && image.pixel(x, top) == backdrop)
        ++top;
    ASSERT_LT(top, image.height());
    const int right = left + page.width();   // first column after the page
    const int bottom = top + page.height();  // first row after the page
    EXPECT_EQ(image.pixel(left, y), black) << "left side of the outline";
    EXPECT_EQ(image.pixel(x, top), black) << "upper side of the outline";
    EXPECT_EQ(image.pixel(left + 1, y), paper);
    EXPECT_EQ(image.pixel(right - 1, y), paper) << "the outline's right side lies outside the page";
    EXPECT_EQ(image.pixel(x, bottom - 1), paper) << "the outline's lower side lies outside the page";
    EXPECT_EQ(image.pixel(right, y), black) << "shadow";
    EXPECT_EQ(image.pixel(right + 1, y), black) << "shadow";
    EXPECT_EQ(image.pixel(right + 2, y), backdrop);
    EXPECT_EQ(image.pixel(x, bottom), black) << "shadow";
    EXPECT_EQ(image.pixel(x, bottom + 1), black) << "shadow";
    EXPECT_EQ(image.pixel(x, bottom + 2), backdrop);
}

// A scroll bar that cannot scroll is shown disabled, in every mode.
TEST_F(PreviewTest, AScrollBarThatCannotScrollIsDisabled)
{
    Preview.SetScaleMode(pscWholePage);
    // Two hundred lines give several pages, so the whole-page bar can step.
    EXPECT_TRUE(Preview.verticalScrollBar()->isEnabled()) << "several pages to step through";
    Preview.SetScalePercent(200);
    EXPECT_TRUE(Preview.horizontalScrollBar()->isEnabled());
    EXPECT_TRUE(Preview.verticalScrollBar()->isEnabled());
    Preview.SetScalePercent(10);
    // At 10 % the page fits in both directions, so neither bar can scroll.
    EXPECT_FALSE(Preview.horizontalScrollBar()->isEnabled()) << "the small page fits";
    EXPECT_FALSE(Preview.verticalScrollBar()->isEnabled());

    TStringList oneLine;
    oneLine.Add("only line");
    Print.SetLines(oneLine);
    Preview.SetScaleMode(pscWholePage);
    Preview.RefreshPages();
    // With one line there is one page, so the page bar has nothing to step through.
    EXPECT_FALSE(Preview.verticalScrollBar()->isEnabled()) << "one page: nothing to step through";
}

// The placeholder page spans columns 12 to 54 and rows 12 to 41, outline included.
TEST(PreviewWithoutEngine, ThePlaceholderPageEndsOnColumn54AndRow41)
{
    TSrcEditPrintPreview preview;
    preview.resize(120, 100);
    // With no engine, a placeholder page is drawn at fixed coordinates.
    const QImage image = preview.Render();
    const QRgb black = qRgb(0, 0, 0), paper = qRgb(255, 255, 255);
    const QRgb backdrop = image.pixel(2, 2);
    EXPECT_EQ(image.pixel(12, 20), black);
    EXPECT_EQ(image.pixel(13, 20), paper);
    EXPECT_EQ(image.pixel(53, 20), paper);
    EXPECT_EQ(image.pixel(54, 20), black);
    EXPECT_EQ(image.pixel(55, 20), backdrop);
    EXPECT_EQ(image.pixel(30, 12), black);
    EXPECT_EQ(image.pixel(30, 40), paper);
    EXPECT_EQ(image.pixel(30, 41), black);
    EXPECT_EQ(image.pixel(30, 42), backdrop);
}

TEST(PreviewWithoutEngine, GoingToTheLastPageTellsTheShownPage)
{
    TSrcEditPrintPreview preview;
    preview.GoNextPage();
    preview.GoNextPage();
    std::vector<int> pages;
    preview.OnPreviewPage = [&](TObject*, int page) { pages.push_back(page); };
    // Without an engine, GoLastPage ends on page 3 here and reports that page once.
    preview.GoLastPage();
    EXPECT_EQ(preview.ShownPage(), 3);
    EXPECT_EQ(pages, std::vector<int>{3});
}

TEST(PreviewWithoutEngine, PagesMoveFreelyAndOnlyThePlaceholderIsDrawn)
{
    TSrcEditPrintPreview preview;
    preview.resize(300, 200);
    preview.GoPreviousPage();
    // Without an engine the page number has no lower or upper bound.
    EXPECT_EQ(preview.ShownPage(), 0);
    preview.GoNextPage();
    preview.GoNextPage();
    EXPECT_EQ(preview.ShownPage(), 2);
    const QImage image = preview.Render();
    // Only the small placeholder is paper-white; elsewhere the image shows the backdrop, whatever
    // page is set.
    EXPECT_EQ(image.pixel(30, 25), qRgb(255, 255, 255));
    EXPECT_NE(image.pixel(150, 150), qRgb(255, 255, 255));
}

TEST(PreviewWithoutEngine, AnEngineThatGoesIsForgotten)
{
    TSrcEditPrintPreview preview;
    {
        TSrcEditPrint print;
        preview.SetSrcEditPrint(&print);
    }
    // The engine is destroyed at the end of its block, and the preview lets go of it.
    EXPECT_EQ(preview.SrcEditPrint(), nullptr);
}

// Mouse events: a left press and release inside the control is a click; every release reports
// its button and position.
TEST_F(PreviewTest, ALeftPressAndReleaseInsideIsAClick)
{
    int clicks = 0;
    std::vector<std::tuple<TMouseButton, bool, QPoint>> ups;
    Preview.OnClick = [&](TObject*) { ++clicks; };
    Preview.OnMouseUp = [&](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        ups.emplace_back(button, shift.Contains(ssCtrl), QPoint(x, y));
    };
    QWidget* area = Preview.viewport();
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(40, 50));
    EXPECT_EQ(clicks, 1);
    // A right button never makes a click, but its release is still reported, with Ctrl among the
    // keys held.
    QTest::mouseClick(area, Qt::RightButton, Qt::ControlModifier, QPoint(41, 51));
    EXPECT_EQ(clicks, 1) << "the right button is no click";
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(40, 50));
    // Releasing outside the control cancels the click; the release still counts as the third
    // mouse-up.
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(area->width() + 30, 50));
    EXPECT_EQ(clicks, 1) << "released outside the control";
    ASSERT_EQ(ups.size(), 3u);
    EXPECT_EQ(ups[0], std::make_tuple(TMouseButton::mbLeft, false, QPoint(40, 50)));
    EXPECT_EQ(ups[1], std::make_tuple(TMouseButton::mbRight, true, QPoint(41, 51))) << "the keys held come along";
}

// A right click opens the preview's pop-up menu, when it has one, and tells the menu who
// opened it; a menu that is destroyed is let go.
TEST_F(PreviewTest, ARightClickOpensThePopupMenu)
{
    TPopupMenu menu(nullptr);
    menu.Menu()->addAction("Zoom");
    QWidget* area = Preview.viewport();
    const QPoint at(40, 50);
    // The run without a menu comes first, so the menu's PopupComponent is still null when it is
    // checked there.
    for (TPopupMenu* popup : {static_cast<TPopupMenu*>(nullptr), &menu}) {
        SCOPED_TRACE(popup ? "with a menu" : "without");
        Preview.SetPopupMenu(popup);
        // why: the menu runs its own loop until it closes; it is looked at and closed from there.
        bool shown = false;
        if (popup)
            QTimer::singleShot(0, popup->Menu(), [&] {
                shown = menu.Menu()->isVisible();
                menu.Menu()->close();
            });
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
        QApplication::sendEvent(area, &request);
        EXPECT_EQ(shown, popup != nullptr);
        // The request is accepted only when a menu opens.
        EXPECT_EQ(request.isAccepted(), popup != nullptr);
        EXPECT_EQ(menu.PopupComponent, popup ? static_cast<TComponent*>(&Preview) : nullptr);
    }
    {
        auto gone = std::make_unique<TPopupMenu>(nullptr);
        // The menu is destroyed at the end of its block, and the preview's pointer to it is
        // cleared.
        Preview.SetPopupMenu(gone.get());
    }
    EXPECT_EQ(Preview.PopupMenu(), nullptr);
}

// Setting the colour around the page repaints with it; the border style takes or gives the
// frame's room and the page box follows.
TEST_F(PreviewTest, ColourAndBorderStyleShowAtOnce)
{
    struct TPaintCounter : QObject {
        // Counts paint events on the viewport and returns false, so every event still reaches the
        // viewport.
        bool eventFilter(QObject*, QEvent* event) override
        {
            Paints += event->type() == QEvent::Paint;
            return false;
        }
        int Paints = 0;
    } counter;
    Preview.viewport()->installEventFilter(&counter);
    Preview.SetScaleMode(pscPageWidth);
    QApplication::processEvents();
    // Paints from the mode change are processed first and then cleared, so only the repaints
    // caused by SetColor are counted.
    counter.Paints = 0;
    Preview.SetColor(clRed);
    QApplication::processEvents();
    EXPECT_GT(counter.Paints, 0);
    EXPECT_EQ(Preview.Color(), clRed);
    // The backdrop around the page takes the new colour.
    EXPECT_EQ(Preview.Render().pixel(3, 3), qRgb(255, 0, 0));

    EXPECT_EQ(Preview.BorderStyle(), TBorderStyle::bsSingle);
    const int framed = Preview.viewport()->width();
    const int page = Preview.PageExtent().width();
    Preview.SetBorderStyle(TBorderStyle::bsNone);
    QApplication::processEvents();
    EXPECT_GT(Preview.viewport()->width(), framed);
    // Without a frame the viewport grows, and the page-width page follows it, again 26 pixels
    // narrower.
    EXPECT_EQ(Preview.PageExtent().width(), Preview.viewport()->width() - 26);
    EXPECT_GT(Preview.PageExtent().width(), page);
    Preview.viewport()->removeEventFilter(&counter);
}

namespace {

// A preview that takes over scrolling and the page layout, and notes every call.
class TRecordingPreview : public TSrcEditPrintPreview {
public:
    using TSrcEditPrintPreview::TSrcEditPrintPreview;
    // Each override records the call and then passes it on to the base class, so the preview
    // behaves as before.
    void HScrollTo(int x) override
    {
        Calls.push_back("HScrollTo " + std::to_string(x));
        TSrcEditPrintPreview::HScrollTo(x);
    }
    void VScrollTo(int y) override
    {
        Calls.push_back("VScrollTo " + std::to_string(y));
        TSrcEditPrintPreview::VScrollTo(y);
    }
    std::vector<std::string> Calls;

protected:
    void SyncScrollBars() override
    {
        Calls.push_back("SyncScrollBars");
        TSrcEditPrintPreview::SyncScrollBars();
    }
    void RecalcPageBox() override
    {
        Calls.push_back("RecalcPageBox");
        TSrcEditPrintPreview::RecalcPageBox();
    }
};

} // namespace

TEST(PreviewSubclass, ScrollingAndThePageLayoutGoThroughItsOverrides)
{
    TSrcEditPrint print;
    TStringList lines;
    lines.Add("one line");
    print.SetLines(lines);
    TRecordingPreview preview;
    preview.resize(400, 300);
    preview.show();
    preview.SetSrcEditPrint(&print);
    preview.RefreshPages();
    // Changing the scale lays out the page box again and then updates the scroll bars, in that
    // order.
    preview.SetScalePercent(200);
    ASSERT_GE(preview.Calls.size(), 2u);
    EXPECT_EQ(preview.Calls[preview.Calls.size() - 2], "RecalcPageBox");
    EXPECT_EQ(preview.Calls.back(), "SyncScrollBars");

    preview.Calls.clear();
    preview.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The horizontal scroll goes to the negative of the bar's value, which is the view offset's
    // sign.
    const std::string across = "HScrollTo " + std::to_string(-preview.horizontalScrollBar()->value());
    EXPECT_EQ(preview.Calls, (std::vector<std::string>{across, "SyncScrollBars"}));

    preview.Calls.clear();
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(preview.viewport(), &wheel);
    // One wheel notch down, a delta of -120, scrolls the view to -120 and then updates the bars.
    EXPECT_EQ(preview.Calls, (std::vector<std::string>{"VScrollTo -120", "SyncScrollBars"}));
    EXPECT_EQ(preview.ViewOffset().y(), -120);
}

TEST(PreviewAlign, TheClientAlignedPreviewFillsItsParentAndFollowsItsSize)
{
    QWidget parent;
    parent.resize(400, 300);
    // A preview created with a parent is client-aligned and fills the parent.
    auto* preview = new TSrcEditPrintPreview(nullptr, &parent);
    preview->SetScaleMode(pscWholePage);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_EQ(preview->Align(), TAlign::alClient);
    EXPECT_EQ(preview->geometry(), QRect(0, 0, 400, 300));

    parent.resize(520, 360);
    EXPECT_EQ(preview->geometry(), QRect(0, 0, 520, 360));

    preview->SetAlign(TAlign::alNone);
    parent.resize(300, 200);
    // With alNone the preview keeps its size when the parent is resized.
    EXPECT_EQ(preview->size(), QSize(520, 360)); // no longer laid out
    // Switching back to alClient lays the preview out again at once.
    preview->SetAlign(TAlign::alClient);
    EXPECT_EQ(preview->geometry(), QRect(0, 0, 300, 200));
}

TEST(PreviewAlign, InAParentsLayoutTheLayoutPlacesThePreview)
{
    QWidget parent;
    parent.resize(400, 300);
    auto* layout = new QVBoxLayout(&parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(&parent);
    bar->setFixedHeight(30);
    layout->addWidget(bar);
    auto* preview = new TSrcEditPrintPreview(nullptr, &parent);
    layout->addWidget(preview, 1);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    parent.resize(420, 320);
    QApplication::processEvents();
    // The layout wins over the alignment: the 30-pixel bar sits on top, and the preview gets the
    // remaining 290 of the 320 pixels.
    EXPECT_EQ(preview->geometry(), QRect(0, 30, 420, 290));
}

TEST(PreviewCursor, TheCursorShowsOverThePage)
{
    TSrcEditPrintPreview preview;
    EXPECT_EQ(preview.Cursor(), crDefault);
    // The cursor is set on the viewport, where the page is drawn; crDefault shows as the arrow.
    EXPECT_EQ(preview.viewport()->cursor().shape(), Qt::ArrowCursor);
    preview.SetCursor(crHandPoint);
    EXPECT_EQ(preview.viewport()->cursor().shape(), Qt::PointingHandCursor);
    preview.SetVisible(false);
    EXPECT_FALSE(preview.Visible());
}
