// Dock drags through the global dock manager: into a dock panel, cancelled by Escape, short of
// the threshold, floating while Ctrl is held, and out to float where the frame was.

#include "DockFixture.h"

#include <QApplication>
#include <QCursor>
#include <QTabBar>
#include <gtest/gtest.h>

TEST(ExDockDrag, AFormDraggedToTheLeftEdgeDocksInTheLeftPanel)
{
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    // Without a false last argument, as later tests pass, the helper finishes the drag.
    DockFixture::Drag(tool, CaptionPoint(tool), {105, 400});
    EXPECT_EQ(GlobalDockManager()->DragObject(), nullptr) << "the drag is over";
    EXPECT_EQ(HostDockSite(*tool), f.Panel(0));
    EXPECT_EQ(tool->Parent(), f.Panel(0));
    EXPECT_FALSE(tool->isWindow());
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(f.Panel(0)->Width(), 100) << "opened to the tool's docked width";
    // Once docked, the form is dropped as a dock site, so it cannot be a drop target itself.
    EXPECT_FALSE(GlobalDockManager()->IsRegisteredDockSite(tool)) << "a docked form is no target itself";
}

TEST(ExDockDrag, EachEdgeTakesTheFormWhereItsPanelIs)
{
    struct Case {
        TPoint to;
        int panel;
    } cases[] = {
        {{105, 400}, 0}, {{895, 400}, 1}, {{500, 103}, 2}, {{500, 697}, 3},
    };
    for (const Case& c : cases) {
        DockFixture f;
        TExForm* tool = f.Tool("Tool");
        DockFixture::Drag(tool, CaptionPoint(tool), c.to);
        EXPECT_EQ(HostDockSite(*tool), f.Panel(c.panel)) << c.panel;
    }
}

TEST(ExDockDrag, EscapeCancelsAndTheFormStaysWhereItWas)
{
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    const QRect before = tool->geometry();
    // false leaves the drag running, so the drag object, its target and its overlay can be
    // inspected mid-drag.
    DockFixture::Drag(tool, CaptionPoint(tool), {105, 400}, false);
    ASSERT_NE(GlobalDockManager()->DragObject(), nullptr);
    EXPECT_EQ(GlobalDockManager()->DragObject()->DropTarget, f.Panel(0));
    const TExDockOverlay* frame = GlobalDockManager()->DragObject()->Overlay();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Shown()) << "the frame follows the mouse";
    // Escape ends the drag without a drop: the form keeps its floating geometry and the left panel
    // stays at 0.
    QTest::keyClick(tool, Qt::Key_Escape);
    EXPECT_EQ(GlobalDockManager()->DragObject(), nullptr);
    EXPECT_TRUE(Floating(*tool));
    EXPECT_EQ(tool->geometry(), before);
    EXPECT_EQ(f.Panel(0)->Width(), 0);
}

TEST(ExDockDrag, AReleaseShortOfTheThresholdDropsNothing)
{
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    const TPoint start = CaptionPoint(tool);
    QCursor::setPos(start.ToQt());
    // The current client is set first, as a caption press would set it.
    SetCurrentDockClient(DockFixture::ClientOf(tool));
    // The threshold is 20 pixels. A move of (5, 5) stays under it, so DragState stays 0 and the
    // release drops nothing and restores the cursor.
    GlobalDockManager()->BeginControlDrag(tool, false, 20);
    GlobalDockManager()->DragMoveTo({start.X + 5, start.Y + 5});
    EXPECT_EQ(GlobalDockManager()->DragState(), 0);
    GlobalDockManager()->MouseReleased();
    EXPECT_EQ(GlobalDockManager()->DragObject(), nullptr);
    EXPECT_TRUE(Floating(*tool));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is back";
}

TEST(ExDockDrag, HoldingCtrlShowsTheFloatingFrameAndReleasingItDocksAgain)
{
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    DockFixture::Drag(tool, CaptionPoint(tool), {105, 400}, false);
    TExDockDragDockObject* drag = GlobalDockManager()->DragObject();
    ASSERT_NE(drag, nullptr);
    // The docking rectangle is kept so it can be compared after Ctrl comes up.
    const TRect docking = drag->DockRect;
    // Holding Ctrl drops the target, and the frame takes the form's floating width of 200 around
    // the cursor. Releasing Ctrl restores both the target and the rectangle.
    GlobalDockManager()->KeyChanged(Qt::Key_Control, true);
    EXPECT_EQ(drag->DropTarget, nullptr);
    EXPECT_EQ(drag->DockRect.Width(), 200) << "the form's floating size";
    EXPECT_TRUE(drag->DockRect.Contains({105, 400}));
    GlobalDockManager()->KeyChanged(Qt::Key_Control, false);
    EXPECT_EQ(drag->DropTarget, f.Panel(0));
    EXPECT_EQ(drag->DockRect, docking);
    GlobalDockManager()->MouseReleased();
    EXPECT_EQ(HostDockSite(*tool), f.Panel(0));
}

TEST(ExDockDrag, ADockedFormReleasedOverNothingFloatsAtTheFrame)
{
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    ManualDock(*tool, f.Panel(0));
    ASSERT_EQ(f.Panel(0)->Width(), 100);
    // The grabber point is (30, 5) inside the left panel, converted to screen coordinates.
    const TPoint grabber = f.Panel(0)->ClientToScreen({30, 5});
    // (1300, 500) is over no dock site, so the form floats where the frame was, at its floating
    // size, and the emptied panel collapses.
    DockFixture::Drag(tool, grabber, {1300, 500});
    EXPECT_TRUE(Floating(*tool));
    EXPECT_TRUE(tool->isVisible());
    EXPECT_TRUE(tool->geometry().contains(QPoint(1300, 500))) << "where the frame was";
    EXPECT_EQ(tool->size(), QSize(200, 150)) << "at its floating size";
    EXPECT_EQ(f.Panel(0)->Width(), 0) << "the emptied panel collapses";
    EXPECT_TRUE(GlobalDockManager()->IsRegisteredDockSite(tool));
}

TEST(ExDockDrag, AFormThatMayNotFloatStaysDockedOverNothing)
{
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    // With CanFloat false, a release over nothing leaves the form docked.
    DockFixture::ClientOf(tool)->CanFloat = false;
    ManualDock(*tool, f.Panel(0));
    DockFixture::Drag(tool, f.Panel(0)->ClientToScreen({30, 5}), {1300, 500});
    EXPECT_EQ(HostDockSite(*tool), f.Panel(0));
}

TEST(ExDockDrag, APressOnAFloatingCaptionStartsADrag)
{
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    // The cursor is placed at the caption before the press, so the drag starts from the press
    // point.
    QCursor::setPos(CaptionPoint(tool).ToQt());
    QTest::mousePress(tool, Qt::LeftButton, {}, QPoint(40, 8));
    ASSERT_NE(GlobalDockManager()->DragObject(), nullptr);
    EXPECT_EQ(GlobalDockManager()->DragControl(), tool);
    EXPECT_EQ(CurrentDockClient(), DockFixture::ClientOf(tool));
    // The drag is aborted so that none is left running when the fixture is torn down.
    GlobalDockManager()->AbortDrag();
}

// A press on a floating form's caption that starts a dock drag still tells of its release: the
// drag takes the mouse, so the release is posted to the form at once.
TEST(ExDockDrag, ACaptionPressThatStartsADragAlsoFiresTheButtonUpEvent)
{
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    TExDockClient* client = DockFixture::ClientOf(tool);
    ASSERT_NE(client, nullptr);
    std::vector<int> downs, ups;
    client->OnNCButtonDown = [&](TExDockClient*, TMouseButton, int, int, int hit, TExDockMouseStation) {
        downs.push_back(hit);
    };
    client->OnNCButtonUp = [&](TExDockClient*, TMouseButton, int, int, int hit, TExDockMouseStation) {
        ups.push_back(hit);
    };
    const TPoint p = CaptionPoint(tool);
    // The caption press starts a drag and MouseReleased ends it. Settle lets the posted release
    // arrive, so each handler sees HTCAPTION exactly once.
    tool->Perform(WM_NCLBUTTONDOWN, HTCAPTION, MakeLParam(p.X, p.Y));
    EXPECT_NE(GlobalDockManager()->DragObject(), nullptr) << "the press started a drag";
    GlobalDockManager()->MouseReleased();
    DockFixture::Settle();
    EXPECT_EQ(downs, std::vector<int>{HTCAPTION});
    EXPECT_EQ(ups, std::vector<int>{HTCAPTION});
}

// A drag that begins while a control holds the left button down sends that control the release
// at the cursor, so that it stops tracking the click the drag takes over: a tab pressed to drag
// its form off tells the form's client of the button coming up. A press on a floating caption
// is no click in the form: the form hears of its release once, as the caption's.
TEST(ExDockDrag, ADragReleasesTheButtonForTheControlThatHoldsIt)
{
    DockFixture f;
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    // Dropping B on the centre of A puts both into a tab page control, which is then read back as
    // A's host.
    DockFixture::Drag(b, CaptionPoint(b), a->ClientToScreen({a->ClientWidth() / 2, a->ClientHeight() / 2}));
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a));
    ASSERT_NE(pages, nullptr);
    QTabBar* bar = pages->TabBar();
    const int tab = pages->PageOfControl(b)->TabIndex();
    std::vector<std::pair<std::string, QPoint>> events;
    TExDockClient* client = DockFixture::ClientOf(b);
    // Only msTabPage events are recorded, so caption events from the form do not count.
    client->OnNCButtonDown = [&](TExDockClient*, TMouseButton, int x, int y, int, TExDockMouseStation station) {
        if (station == TExDockMouseStation::msTabPage)
            events.emplace_back("down", QPoint(x, y));
    };
    client->OnNCButtonUp = [&](TExDockClient*, TMouseButton, int x, int y, int, TExDockMouseStation station) {
        if (station == TExDockMouseStation::msTabPage)
            events.emplace_back("up", QPoint(x, y));
    };
    const QPoint press = bar->tabRect(tab).center();
    // The cursor is placed 2 right and 1 down from the press point, so the test can tell that the
    // release was sent at the cursor and not at the press.
    const QPoint cursor = bar->mapToGlobal(press + QPoint(2, 1));
    QCursor::setPos(cursor);
    QTest::mousePress(bar, Qt::LeftButton, {}, press);
    ASSERT_NE(GlobalDockManager()->DragObject(), nullptr) << "the tab press began a drag";
    EXPECT_EQ(GlobalDockManager()->DragControl(), b);
    // Two events are expected: the press itself, then the release sent as the drag began.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].first, "up") << "the tab bar had its release";
    EXPECT_EQ(events[1].second, cursor) << "at the cursor";
    GlobalDockManager()->AbortDrag();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, press);

    // The floating caption: the form hears of the release once, as the caption's.
    TExForm* c = f.Tool("C", 1000, 600);
    std::vector<int> captionUps;
    DockFixture::ClientOf(c)->OnNCButtonUp = [&](TExDockClient*, TMouseButton, int, int, int hit, TExDockMouseStation) {
        captionUps.push_back(hit);
    };
    QCursor::setPos(CaptionPoint(c).ToQt());
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(40, 8));
    ASSERT_EQ(GlobalDockManager()->DragControl(), c);
    GlobalDockManager()->AbortDrag();
    DockFixture::Settle();
    // A release on the main form, away from C, after the abort must not add a second up for C.
    QTest::mouseRelease(&f.main, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(captionUps, std::vector<int>{HTCAPTION});
}
