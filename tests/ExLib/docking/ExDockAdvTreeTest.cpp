// The advanced zone tree: the close button follows the mouse while it is held, a zone docked at
// the far edge leaves the others as they were, one tree per advanced panel; and the advanced style
// sends a floating form back into the zone it left when its caption is double-clicked.

#include "DockFixture.h"
#include "DockTestSite.h"

#include "ExLib/run/docking/tree/ExDockAdvTree.h"

#include "Platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Returns the factory that DockTestBench calls for each site, so every bench built with it holds a
// TExDockAdvTree made for that site with nullptr as the second argument.
TestSite::TreeFactory AdvTrees()
{
    return [](TDockSite& site) { return std::make_unique<TExDockAdvTree>(site, nullptr); };
}

} // namespace

// Pressing the close button marks the zone's CloseButtonDown and the tree's PressedZone. Moving
// away with the button held clears the flag and moving back sets it again. Releasing away from the
// button clears both and closes nothing.
TEST(ExDockAdvTree, TheCloseButtonFollowsTheHeldMouse)
{
    DockTestBench bench(300, 100, AdvTrees());
    TCustomForm* a = bench.Dock("A");
    auto& tree = dynamic_cast<TExDockAdvTree&>(bench.Tree());
    // The starting value is only a fallback. The scan along row y=5, across the 300-pixel width,
    // keeps the first x whose hit code is HTCLOSE_ZONE. If no x matches, close stays {0, 5} and
    // the ASSERT below stops the test.
    TPoint close{0, 5};
    for (int x = 0; x < 300; ++x)
        if (tree.HitTestCode({x, 5}) == HTCLOSE_ZONE) {
            close = {x, 5};
            break;
        }
    ASSERT_EQ(tree.HitTestCode(close), HTCLOSE_ZONE);
    // The cast must give an advanced zone, because CloseButtonDown is read from that type.
    auto* zone = dynamic_cast<TExDockAdvZone*>(bench.ZoneOf(a));
    ASSERT_NE(zone, nullptr);
    // Perform delivers the message at once, so the zone's state can be checked on the very next
    // line.
    bench.site->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(close.X, close.Y));
    EXPECT_TRUE(zone->CloseButtonDown);
    EXPECT_EQ(tree.PressedZone, zone);
    // MK_LBUTTON in wParam marks the left button as still held during the move; the test treats
    // x=20 as a point off the button.
    bench.site->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(20, 5));
    EXPECT_FALSE(zone->CloseButtonDown) << "up while the pointer is away";
    bench.site->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(close.X, close.Y));
    EXPECT_TRUE(zone->CloseButtonDown) << "down again when it comes back";
    // The pointer leaves the button before the release, so the release lands away from it; wParam
    // 0 on the up message means no button is held.
    bench.site->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(20, 5));
    bench.site->Perform(WM_LBUTTONUP, 0, MakeLParam(20, 5));
    EXPECT_FALSE(zone->CloseButtonDown);
    EXPECT_EQ(tree.PressedZone, nullptr);
    EXPECT_TRUE(a->isVisible()) << "released away from the button: nothing closes";
}

// A is docked, then B to the right of A, then C at the right edge with no reference zone. The
// Limit values of A and B are taken before C arrives and must be the same afterwards.
TEST(ExDockAdvTree, DockingAtTheFarEdgeLeavesTheOtherZonesAlone)
{
    DockTestBench bench(300, 100, AdvTrees());
    TCustomForm* a = bench.Dock("A");
    TCustomForm* b = bench.Dock("B", TAlign::alRight, a);
    const int aLimit = bench.ZoneOf(a)->Limit;
    const int bLimit = bench.ZoneOf(b)->Limit;
    TCustomForm* c = bench.Dock("C", TAlign::alRight, nullptr);
    EXPECT_EQ(bench.ZoneOf(a)->Limit, aLimit);
    EXPECT_EQ(bench.ZoneOf(b)->Limit, bLimit);
    EXPECT_NE(bench.ZoneOf(c), nullptr);
}

// Constructing a tree on a panel records it in panel.AdvTree; a second tree on the same panel must
// throw Exception.
TEST(ExDockAdvTree, OneTreePerAdvancedPanel)
{
    TExForm main(nullptr);
    TExDockAdvPanel panel(nullptr, &main);
    TExDockAdvTree first(panel, nullptr);
    EXPECT_EQ(panel.AdvTree, &first);
    // The throwing construction lives only inside EXPECT_THROW, and panel.AdvTree has just been
    // checked to point at first.
    EXPECT_THROW(TExDockAdvTree second(panel, nullptr), Exception);
}

TEST(ExDockAdvStyle, DoubleClickingAFloatingCaptionDocksTheFormBackIntoItsZone)
{
    // The fixture takes a style factory. This one builds an advanced style whose DockPanelClass
    // makes a TExDockAdvPanel for each server, so the dock panels are advanced ones.
    DockFixture f([](TComponent* owner) {
        auto* style = new TExDockAdvStyle(owner);
        style->DockPanelClass = [](TExDockServer* server) { return new TExDockAdvPanel(server); };
        return style;
    });
    TExForm* a = f.Tool("A");
    TExForm* b = f.Tool("B", 1000, 400);
    ManualDock(*a, f.Panel(0));
    // B goes below A in panel 0, so A's zone sits above B's.
    ManualDock(*b, f.Panel(0), a, TAlign::alBottom);
    IExDockManager* manager = f.Panel(0)->ExDockManager();
    ASSERT_NE(manager, nullptr);

    // Out of the panel: the zone stays, hidden, for the way back.
    ManualDock(*a, nullptr);
    EXPECT_TRUE(Floating(*a));
    EXPECT_EQ(DockFixture::ClientOf(a)->LastDockSite(), f.Panel(0));
    EXPECT_TRUE(manager->HasZone(a));
    // With A's zone hidden, B moves up to the top of the panel, so its Top equals the grabber
    // size.
    EXPECT_EQ(b->Top(), f.Panel(0)->ExDockManager()->GetGrabbersSize()) << "B took the room";

    // The double-click carries HTCAPTION at a point 20 right and 5 down from the form's x and y.
    a->Perform(WM_NCLBUTTONDBLCLK, HTCAPTION, MakeLParam(a->x() + 20, a->y() + 5));
    EXPECT_EQ(HostDockSite(*a), f.Panel(0));
    // A comes back above B, in its old zone, rather than being added below B as a new zone.
    EXPECT_LT(a->Top(), b->Top()) << "back above B, in the zone it left";
}

TEST(ExDockSplitter, SizingFollowsMinSizeAutoSnapAndTellsOnMovedTwice)
{
    DockFixture f;
    TExForm* a = f.Tool("A");
    ManualDock(*a, f.Panel(0));
    // Splitter 0 belongs to panel 0, the left panel, as FindSizedControl confirms.
    TExDockSplitter* splitter = f.server->SplitterAt(0);
    ASSERT_TRUE(splitter->isVisibleTo(&f.main));
    EXPECT_EQ(splitter->FindSizedControl(), f.Panel(0));
    int moved = 0;
    splitter->OnMoved = [&](TObject*) { ++moved; };
    // The press is at x=1 and the move is to x=51, a 50-pixel drag to the right, so the width goes
    // from 100 to 150 on release.
    splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 10));
    splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(51, 10));
    EXPECT_TRUE(splitter->Line()->Shown()) << "a line shows where the edge goes";
    EXPECT_EQ(f.Panel(0)->Width(), 100) << "nothing moves before the release";
    splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(51, 10));
    EXPECT_EQ(f.Panel(0)->Width(), 150);
    // OnMoved fires twice for one completed sizing.
    EXPECT_EQ(moved, 2) << "once when the size is applied, once when sizing stops";

    // The width is now 150. A drag from x=1 to x=-200 is -201 pixels and asks for 150-201 = -51,
    // which is below MinSize, so without AutoSnap the width is clamped to MinSize.
    splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 10));
    splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(-200, 10));
    splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(-200, 10));
    EXPECT_EQ(f.Panel(0)->Width(), splitter->MinSize()) << "without AutoSnap it stops at MinSize";

    // The same drag starts from MinSize this time; with AutoSnap it collapses the panel to 0.
    splitter->SetAutoSnap(true);
    splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 10));
    splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(-200, 10));
    splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(-200, 10));
    EXPECT_EQ(f.Panel(0)->Width(), 0) << "with AutoSnap it collapses";
}

// A panel collapsed to nothing by AutoSnap opens again when its splitter is dragged back, on
// each of the four sides (index: left, right, top, bottom).
TEST(ExDockSplitter, APanelCollapsedToNothingCanBeDraggedOpenAgain)
{
    const struct {
        int Index;
        int Away, Back; // the mouse offsets that collapse and reopen it
        bool Horizontal;
    } sides[] = {{0, -300, 80, true}, {1, 300, -80, true}, {2, -300, 80, false}, {3, 300, -80, false}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.Index);
        DockFixture f;
        TExForm* a = f.Tool("A");
        ManualDock(*a, f.Panel(side.Index));
        TExDockSplitter* splitter = f.server->SplitterAt(side.Index);
        splitter->SetAutoSnap(true);
        // Each drag presses at (1, 1) and moves only along the axis that the splitter sizes, so
        // the offset is the whole change in size.
        const auto drag = [&](int offset) {
            const int x = side.Horizontal ? 1 + offset : 1;
            const int y = side.Horizontal ? 1 : 1 + offset;
            splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 1));
            splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(x, y));
            splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(x, y));
        };
        TExDockPanel* panel = f.Panel(side.Index);
        const auto size = [&] { return side.Horizontal ? panel->Width() : panel->Height(); };
        drag(side.Away);
        // A failed ASSERT ends the whole test, not just this side, since the reopen check means
        // nothing without the collapse.
        ASSERT_EQ(size(), 0);
        // At zero size the splitter still finds the panel as the control it sizes, which is what
        // lets the drag back reopen it.
        EXPECT_EQ(splitter->FindSizedControl(), panel);
        drag(side.Back);
        EXPECT_EQ(size(), 80);
    }
}

TEST(ExDockSplitter, EscapeStopsSizingWithoutAChange)
{
    DockFixture f;
    TExForm* a = f.Tool("A");
    ManualDock(*a, f.Panel(0));
    TExDockSplitter* splitter = f.server->SplitterAt(0);
    splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 10));
    splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(60, 10));
    // Escape is sent to the main form in the middle of sizing. It ends the sizing and hides the
    // line, so the release at x=60 afterwards applies nothing and the width stays 100.
    QTest::keyClick(&f.main, Qt::Key_Escape);
    EXPECT_FALSE(splitter->Sizing());
    EXPECT_FALSE(splitter->Line()->Shown());
    splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(60, 10));
    EXPECT_EQ(f.Panel(0)->Width(), 100);
}
