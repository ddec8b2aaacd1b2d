// The zone tree: where inserted controls go, how space is shared when zones come and go, what a
// resize and a splitter drag move, and the errors of its operations.

#include "DockTestSite.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/core/Exceptions.h"
#include "Platform/graphics/Colors.h"

#include <QApplication>
#include <QImage>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// These are short names for the orientations the expectations compare. As the tests below show, V
// is the orientation of a zone whose children sit side by side, H is that of one whose children
// sit one above the other, and None means the zone is not split.
constexpr TDockOrientation H = TDockOrientation::doHorizontal;
constexpr TDockOrientation V = TDockOrientation::doVertical;
constexpr TDockOrientation None = TDockOrientation::doNoOrient;

} // namespace

// A single control does not split the root, so the root has one child and no orientation. The zone
// covers the whole 200 x 400 site, while the control itself starts below the grabber band of
// height g.
TEST(ExDockTree, TheFirstControlFillsTheSiteAndTheRootKeepsNoOrientation)
{
    DockTestBench bench;
    TCustomForm* alpha = bench.Dock("Alpha");
    EXPECT_EQ(bench.Tree().RootZone()->Orientation, None);
    EXPECT_EQ(bench.Tree().RootZone()->ChildCount(), 1);
    const int g = bench.Tree().GetGrabbersSize();
    EXPECT_EQ(alpha->BoundsRect(), Rect(0, g, 200, 400)) << "below the grabber band";
    EXPECT_EQ(bench.ZoneOf(alpha)->ZoneRect(), Rect(0, 0, 200, 400));
}

// A site that sizes itself gives an empty side the first control's undock size (the tool form
// floats at 120 x 80) and grows to hold it; any other site keeps its size.
TEST(ExDockTree, TheFirstControlOfASelfSizingSiteFillsItsEmptySideWithItsUndockSize)
{
    struct Case {
        const char* name;
        int width, height;
        bool autoSize;
        TRect control;
        int siteWidth, siteHeight;
    };
    // The assertion inside the loop checks that the bench's tree reports this band height, so the
    // control rectangles below cannot pass with a different band.
    constexpr int g = 18; // the grabber band above the control
    const Case cases[] = {
        {"empty width", 0, 400, true, Rect(0, g, 120, 400), 120, 400},
        {"empty height", 200, 0, true, Rect(0, g, 200, 80), 200, 80},
        {"both empty", 0, 0, true, Rect(0, g, 120, 80), 120, 80},
        {"nothing empty", 200, 400, true, Rect(0, g, 200, 400), 200, 400},
        {"not self-sizing", 0, 400, false, Rect(0, g, 0, 400), 0, 400},
    };
    // Each case builds a fresh bench, so one case's growth cannot carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockTestBench bench(c.width, c.height);
        ASSERT_EQ(bench.Tree().GetGrabbersSize(), g);
        // Self-sizing is set before the first dock. The "not self-sizing" case shows that without
        // it the site stays 0 wide and the control gets zero width.
        bench.site->SetAutoSize(c.autoSize);
        TCustomForm* alpha = bench.Dock("Alpha");
        EXPECT_EQ(alpha->BoundsRect(), c.control);
        EXPECT_EQ(bench.site->Width(), c.siteWidth);
        EXPECT_EQ(bench.site->Height(), c.siteHeight);
        EXPECT_EQ(bench.Tree().RootZone()->Orientation, None);
    }
}

// A collapsed site on the right edge of its window opens leftward to the docked form's undock
// width, and the form shows there.
TEST(ExDockTree, ASelfSizingSiteOnTheRightEdgeShowsTheFirstFormDockedIntoIt)
{
    // The same steps run with and without self-sizing, and only the self-sizing site opens and
    // paints the form.
    for (const bool autoSize : {true, false}) {
        SCOPED_TRACE(autoSize ? "self-sizing" : "fixed");
        DockTestBench bench(0, 300);
        SetAlign(*bench.site, TAlign::alRight);
        // A site of width 0 aligned right sits at the window's right edge, so its Left equals the
        // window width.
        const int right = bench.main.width();
        ASSERT_EQ(bench.site->Left(), right);
        bench.site->SetAutoSize(autoSize);
        TCustomForm* alpha = bench.Form("Alpha");
        alpha->SetColor(clLime);
        alpha->setAutoFillBackground(true);
        ManualDock(*alpha, bench.site, nullptr, TAlign::alNone);
        QApplication::processEvents();
        const QImage drawn = bench.main.grab().toImage();
        // The pixel 60 to the left of the right edge lies inside the 120-wide undock width only if
        // the site opened leftward; otherwise that pixel belongs to the main window.
        const bool shown = QColor(drawn.pixel(right - 60, 150)) == ToQColor(clLime);
        EXPECT_EQ(shown, autoSize);
        // In both runs the site's Left moves by whatever width it takes, so Left + Width stays at
        // the old right edge.
        EXPECT_EQ(bench.site->Left() + bench.site->Width(), right) << "the outer edge stays";
    }
}

// Docking beside gives the root orientation V and each child a Limit, the far edge of its zone
// along that direction: Alpha ends at 100 and Beta at 200 of the width, while the root's Limit is
// the site's 400 height. Docking below Beta then turns Beta's leaf into an H container holding
// Beta over Gamma, split at 200 of the height.
TEST(ExDockTree, DockingBesideAndBelowBuildsNestedContainers)
{
    DockTestBench bench;
    TCustomForm* alpha = bench.Dock("Alpha");
    TCustomForm* beta = bench.Dock("Beta", TAlign::alRight, alpha);
    TExDockZone* root = bench.Tree().RootZone();
    EXPECT_EQ(root->Orientation, V);
    EXPECT_EQ(root->Limit, 400);
    EXPECT_EQ(bench.Tree().RootExtent(), 200);
    EXPECT_EQ(bench.ZoneOf(alpha)->Limit, 100);
    EXPECT_EQ(bench.ZoneOf(beta)->Limit, 200);
    const int sw = bench.Tree().GetSplitterWidth();
    // The splitter is taken from the end of the zone before it, so Alpha's zone ends at 100 while
    // Alpha itself is sw narrower, and Beta starts right at 100.
    EXPECT_EQ(alpha->Width(), 100 - sw) << "a splitter follows the first zone";
    EXPECT_EQ(beta->Left(), 100);

    TCustomForm* gamma = bench.Dock("Gamma", TAlign::alBottom, beta);
    TExDockZone* container = bench.ZoneOf(beta)->Parent;
    ASSERT_NE(container, root);
    EXPECT_EQ(container->Orientation, H);
    EXPECT_EQ(container->Parent, root);
    EXPECT_EQ(container->FirstChild->Control, beta);
    EXPECT_EQ(container->FirstChild->NextZone->Control, gamma);
    EXPECT_EQ(bench.ZoneOf(beta)->Limit, 200);
    EXPECT_EQ(bench.ZoneOf(gamma)->Limit, 400);
    // Gamma starts at its zone's top edge, 200, plus its own grabber band.
    EXPECT_EQ(gamma->Top(), 200 + bench.Tree().GetGrabbersSize());
    EXPECT_EQ(gamma->Left(), 100);
}

// Sharing gives each zone except the last the integer share extent / count, stepped from the
// start, and the last zone always ends at the extent. For 100 over 3, the share is 33, giving
// limits 33 and 66, so the last zone runs from 66 to 100 and is 34 wide.
TEST(ExDockTree, SharedSpaceLeavesNoGapAtTheFarEnd)
{
    struct Case {
        int extent;
        int count;
        std::vector<int> limits;
    } cases[] = {
        {300, 3, {100, 200, 300}},
        {100, 3, {33, 66, 100}}, // the last gets 34
        {10, 4, {2, 4, 6, 10}},  // the rest, not a remainder that leaves a gap
        {7, 2, {3, 7}},
    };
    for (const Case& c : cases) {
        DockTestBench bench(c.extent, 50);
        std::vector<TCustomForm*> forms{bench.Dock("F0")};
        for (int i = 1; i < c.count; ++i)
            forms.push_back(bench.Dock("F" + std::to_string(i), TAlign::alRight, forms.back()));
        // Called on the root with nullptr, the space is shared over all the root's children, so
        // the limits checked come from the sharing alone.
        bench.Tree().RootZone()->ShareSpace(nullptr);
        std::vector<int> limits;
        for (TCustomForm* f : forms)
            limits.push_back(bench.ZoneOf(f)->Limit);
        EXPECT_EQ(limits, c.limits) << c.extent << " over " << c.count;
    }
}

// Floating Gamma leaves Beta alone in its container, and the container then stands in for Beta's
// zone directly under the root. Floating Alpha then leaves the root holding only Beta, which fills
// the site below its grabber.
TEST(ExDockTree, RemovingOneOfTwoControlsCollapsesTheContainer)
{
    DockTestBench bench;
    TCustomForm* alpha = bench.Dock("Alpha");
    TCustomForm* beta = bench.Dock("Beta", TAlign::alRight, alpha);
    TCustomForm* gamma = bench.Dock("Gamma", TAlign::alBottom, beta);
    // ManualFloat undocks the form into the given floating rectangle, and the tree has been
    // updated by the time the call returns.
    ManualFloat(*gamma, Bounds(10, 10, 100, 100));
    TExDockZone* betaZone = bench.ZoneOf(beta);
    EXPECT_EQ(betaZone->Parent, bench.Tree().RootZone()) << "the parent became a leaf holding Beta";
    EXPECT_EQ(betaZone->Orientation, None);
    EXPECT_EQ(betaZone->FirstChild, nullptr);
    EXPECT_EQ(bench.ZoneOf(gamma), nullptr);
    // Beta now spans the full height of the site, less its grabber band.
    EXPECT_EQ(beta->Height(), 400 - bench.Tree().GetGrabbersSize());

    ManualFloat(*alpha, Bounds(10, 10, 100, 100));
    TExDockZone* root = bench.Tree().RootZone();
    EXPECT_EQ(root->ChildCount(), 1);
    EXPECT_EQ(root->FirstChild->Control, beta);
    EXPECT_EQ(beta->BoundsRect(), Rect(0, bench.Tree().GetGrabbersSize(), 200, 400));
}

// Three zones over 300 first get 100 each. Floating the middle one does not reshare the space: its
// 100 pixels go to the next zone, so A keeps 0 to 100 and C grows to cover 100 to 300.
TEST(ExDockTree, RemovingTheMiddleZoneGivesItsSpaceToItsSuccessor)
{
    DockTestBench bench(300, 100);
    TCustomForm* a = bench.Dock("A");
    TCustomForm* b = bench.Dock("B", TAlign::alRight, a);
    TCustomForm* c = bench.Dock("C", TAlign::alRight, b);
    EXPECT_EQ(bench.ZoneOf(b)->Limit, 200);
    ManualFloat(*b, Bounds(0, 0, 50, 50));
    EXPECT_EQ(bench.ZoneOf(a)->Limit, 100);
    EXPECT_EQ(bench.ZoneOf(c)->Limit, 300);
    EXPECT_EQ(c->Left(), 100);
    EXPECT_EQ(c->Width(), 200);
}

// Hiding keeps a zone in the tree but gives its space to a neighbour, and showing it shares the
// space again.
TEST(ExDockTree, HidingAndShowingZones)
{
    DockTestBench bench;
    TCustomForm* alpha = bench.Dock("Alpha");
    TCustomForm* beta = bench.Dock("Beta", TAlign::alRight, alpha);
    TCustomForm* gamma = bench.Dock("Gamma", TAlign::alBottom, beta);

    gamma->hide();
    EXPECT_FALSE(bench.ZoneOf(gamma)->Shown());
    EXPECT_EQ(bench.ZoneOf(beta)->Limit, 400) << "the predecessor takes the hidden zone's limit";
    EXPECT_EQ(beta->Height(), 400 - bench.Tree().GetGrabbersSize());

    beta->hide();
    TExDockZone* container = bench.ZoneOf(beta)->Parent;
    EXPECT_FALSE(container->Shown()) << "a container without shown children hides too";
    EXPECT_EQ(bench.ZoneOf(alpha)->Limit, 200);
    // Alpha's Width is the full 200, with no splitter taken off, because it is now the last shown
    // zone of the root.
    EXPECT_EQ(alpha->Width(), 200);

    gamma->show();
    EXPECT_TRUE(container->Shown());
    EXPECT_EQ(bench.ZoneOf(alpha)->Limit, 100) << "space shared equally again";
    EXPECT_EQ(container->Limit, 200);
    // Beta is still hidden, so Gamma fills the whole container: x from 100 to 200, over the full
    // height below its grabber.
    EXPECT_EQ(gamma->BoundsRect(), Rect(100, bench.Tree().GetGrabbersSize(), 200, 400));
}

// After a resize, ResetBounds(false) leaves every limit except the last alone. With the width
// going from 300 to 450, A and B keep 100 and 200, and C takes the 150 added pixels, growing from
// 100 to 250 wide.
TEST(ExDockTree, ResizingTheSiteMovesOnlyTheLastSplitter)
{
    DockTestBench bench(300, 100);
    TCustomForm* a = bench.Dock("A");
    TCustomForm* b = bench.Dock("B", TAlign::alRight, a);
    TCustomForm* c = bench.Dock("C", TAlign::alRight, b);
    bench.site->resize(450, 100);
    bench.Tree().ResetBounds(false);
    EXPECT_EQ(bench.ZoneOf(a)->Limit, 100);
    EXPECT_EQ(bench.ZoneOf(b)->Limit, 200);
    EXPECT_EQ(bench.ZoneOf(c)->Limit, 450);
    EXPECT_EQ(c->Width(), 250);
}

// A site still being read keeps its zones where they are; they follow its size once it is loaded.
TEST(ExDockTree, ASiteBeingLoadedIsNotRefittedUntilItIsLoaded)
{
    DockTestBench bench(300, 100);
    TCustomForm* a = bench.Dock("A");
    TCustomForm* b = bench.Dock("B", TAlign::alRight, a);
    bench.site->BeginLoading();
    bench.site->resize(450, 100);
    // While the site is loading, ResetBounds leaves B's limit at the old 300 width, so B stays 150
    // wide even though the site is now 450.
    bench.Tree().ResetBounds(true);
    EXPECT_EQ(bench.ZoneOf(b)->Limit, 300);
    EXPECT_EQ(b->Width(), 150);
    bench.site->Loaded();
    // Once the site is loaded, the same call moves only the last limit to the new width: A stays
    // at 150, and B grows from 150 to 300 wide.
    bench.Tree().ResetBounds(true);
    EXPECT_EQ(bench.ZoneOf(a)->Limit, 150);
    EXPECT_EQ(bench.ZoneOf(b)->Limit, 450);
    EXPECT_EQ(b->Width(), 300);
}

// Pressing on a splitter only starts a drag: the zone before it becomes DragZone, and a drag bar
// follows the mouse, clamped so each neighbour keeps at least the minimum zone size. The zone
// limits change only when the button is released.
TEST(ExDockTree, ASplitterDragStopsShortOfItsNeighboursAndChangesNothingUntilRelease)
{
    DockTestBench bench(300, 100);
    TCustomForm* a = bench.Dock("A");
    TCustomForm* b = bench.Dock("B", TAlign::alRight, a);
    TExDockTree& tree = bench.Tree();
    const int sw = tree.GetSplitterWidth();
    const int m = tree.GetMinZoneSize();
    // The splitter takes the last sw pixels of A's zone, which ends at 150, so 150 - sw / 2 is its
    // middle.
    const TPoint splitter{150 - sw / 2, 50};
    EXPECT_EQ(tree.HitTestCode(splitter), HTSPLITTER);

    bench.site->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(splitter.X, splitter.Y));
    ASSERT_EQ(tree.DragZone(), bench.ZoneOf(a));
    ASSERT_TRUE(tree.DragBar()->Shown());
    bench.site->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(2, 50));
    EXPECT_EQ(tree.SplitterPos().X, m) << "no closer than the minimum to the zone before";
    EXPECT_EQ(bench.ZoneOf(a)->Limit, 150) << "nothing moves before the release";
    bench.site->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(299, 50));
    EXPECT_EQ(tree.SplitterPos().X, 300 - m - sw) << "nor to the far bound of the zone after";
    bench.site->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(120, 50));
    // On release, the drag bar's position sets A's limit. For example, with sw = 4, a release at
    // 120 gives a limit of 122, Alpha 118 wide, and Beta starting at 122.
    bench.site->Perform(WM_LBUTTONUP, 0, MakeLParam(120, 50));
    EXPECT_EQ(tree.DragZone(), nullptr);
    EXPECT_FALSE(tree.DragBar()->Shown());
    EXPECT_EQ(bench.ZoneOf(a)->Limit, 120 + sw / 2);
    EXPECT_EQ(a->Width(), 120 + sw / 2 - sw);
    EXPECT_EQ(b->Left(), 120 + sw / 2);
}

// Each point maps to the part of the site under it. The grabber band at the top of a zone is a
// caption with a close button near its right end, a splitter ends A's zone at 150, and below the
// grabber lies the docked control.
TEST(ExDockTree, HitTestCodesOfGrabbersSplittersAndControls)
{
    DockTestBench bench(300, 100);
    TCustomForm* a = bench.Dock("A");
    TCustomForm* b = bench.Dock("B", TAlign::alRight, a);
    TExDockTree& tree = bench.Tree();
    const int g = tree.GetGrabbersSize();
    struct Case {
        TPoint p;
        int code;
    } cases[] = {
        {{20, 5}, HTCAPTION_ZONE},
        {{140, 5}, HTCLOSE_ZONE},
        {{148, 50}, HTSPLITTER},
        {{50, g + 10}, HTCLIENT_ZONE}, // over the docked control itself
        {{200, 5}, HTCAPTION_ZONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.HitTestCode(c.p), c.code) << c.p.X << "," << c.p.Y;
    // With a border width of 0, a point at the site's left edge does not report a border.
    tree.SetBorderWidth(0);
    EXPECT_NE(tree.HitTestCode({0, 50}), HTBORDER_ZONE);

    // After B floats, A's zone reaches 300 and is the last one, so there is no splitter near its
    // right end.
    ManualFloat(*b, Bounds(0, 0, 50, 50));
    (void)a;
    EXPECT_EQ(tree.HitTestCode({298, 50}), HTCLIENT_ZONE) << "no splitter after the last zone";
}

// A hit test treats the strip at a zone's limit as a splitter only when a shown zone follows it.
// Here B is hidden, so the stale limit of 200 gives a client hit.
TEST(ExDockTree, ASplitterAfterTheLastShownZoneCountsAsClient)
{
    DockTestBench bench(300, 100);
    TCustomForm* a = bench.Dock("A");
    TCustomForm* b = bench.Dock("B", TAlign::alRight, a);
    b->hide();
    const int sw = bench.Tree().GetSplitterWidth();
    EXPECT_EQ(bench.ZoneOf(a)->Limit, 300);
    bench.ZoneOf(a)->Limit = 200; // a stale splitter position before a hidden zone
    int code = 0;
    // InternalHitTest returns the zone under the point and writes the hit code through its second
    // argument.
    TExDockZone* zone = bench.Tree().InternalHitTest({200 - sw / 2, 5}, code);
    EXPECT_EQ(zone, bench.ZoneOf(a));
    EXPECT_EQ(code, HTCLIENT_ZONE);
}

// Each failing operation raises Exception with a fixed message: for a null control, for a null
// zone, for the root (which holds no control), and for getting or setting the site size along an
// orientation when the bench's site has no dock orientation.
TEST(ExDockTree, ErrorsCarryTheirTexts)
{
    DockTestBench bench;
    TExDockTree& tree = bench.Tree();
    TRect r;
    try {
        tree.ControlZoneRect(nullptr, r);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Control can not be nil");
    }
    try {
        tree.UnlinkZone(nullptr);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error removing control from dock tree - Dock zone not found");
    }
    try {
        tree.UnlinkZone(tree.RootZone());
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error removing control from dock tree - Dock zone has no control");
    }
    try {
        tree.SiteSizeAlongOrientation();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot get data of control that has no dock orientation");
    }
    EXPECT_THROW(tree.SetSiteSizeAlongOrientation(10), Exception);
}

// A bottom-aligned site's size along its orientation is its height. Setting it to 60 moves the top
// edge down by 40, so the bottom edge stays where it was.
TEST(ExDockTree, SiteSizeAlongOrientationKeepsTheOuterEdgeOfABottomSite)
{
    DockTestBench bench;
    SetAlign(*bench.site, TAlign::alBottom);
    bench.site->resize(bench.site->width(), 100);
    const int bottom = bench.site->BoundsRect().Bottom;
    EXPECT_EQ(bench.Tree().SiteSizeAlongOrientation(), 100);
    bench.Tree().SetSiteSizeAlongOrientation(60);
    EXPECT_EQ(bench.site->Height(), 60);
    EXPECT_EQ(bench.site->BoundsRect().Bottom, bottom);
}

// Moving from one part of a grabber to another shows the new part's hint at once.
TEST(ExDockTree, TheHintFollowsTheMouseFromTheCaptionToTheCloseButtonAtOnce)
{
    DockTestBench bench(300, 100);
    bench.Dock("A");
    bench.site->show();
    QApplication::processEvents();
    TExDockTree& tree = bench.Tree();
    TPoint close{0, 5};
    // The loop finds the first x whose code is HTCLOSE_ZONE, because where the close button falls
    // depends on the grabber's layout. The assertion after the loop stops the test if no such x is
    // found.
    for (int x = 0; x < 300; ++x)
        if (tree.HitTestCode({x, 5}) == HTCLOSE_ZONE) {
            close = {x, 5};
            break;
        }
    ASSERT_EQ(tree.HitTestCode(close), HTCLOSE_ZONE);
    // Moving over the caption shows the zone's hint, the form's name. Moving to the close button
    // changes it to "Close" with no hide in between, and a second move to the same point keeps
    // that hint.
    bench.site->Perform(WM_MOUSEMOVE, 0, MakeLParam(20, 5));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "A");
    bench.site->Perform(WM_MOUSEMOVE, 0, MakeLParam(close.X, close.Y));
    EXPECT_EQ(QToolTip::text(), "Close");
    bench.site->Perform(WM_MOUSEMOVE, 0, MakeLParam(close.X, close.Y));
    EXPECT_EQ(QToolTip::text(), "Close") << "the same part keeps its hint";
    QToolTip::hideText();
}

// The grabbers' hints show on a form that keeps its own hints off.
TEST(ExDockTree, GrabberHintsShowOnAFormThatKeepsItsOwnHintsOff)
{
    // The main form turns its own hints off, yet the site's grabber hint still appears.
    DockTestBench bench(300, 100);
    bench.main.SetShowHint(false);
    bench.Dock("A");
    bench.site->show();
    QApplication::processEvents();
    // Any leftover tooltip is hidden first, so the visible tooltip checked below comes from this
    // move.
    QToolTip::hideText();
    bench.site->Perform(WM_MOUSEMOVE, 0, MakeLParam(20, 5));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "A");
    QToolTip::hideText();
}
