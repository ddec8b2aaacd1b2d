// The caption-bar style's drop rules: the drop side of each point of a target, the band along the
// edges that takes a drop, the drops that make side-by-side and tab hosts (also from a dragged
// host), the drag frame with its tab, the gradient fill and the caption option's system values.

#include "DockFixture.h"

#include "ExLib/run/docking/vid/ExDockVIDStyle.h"
#include "ExLib/run/docking/vid/ExDockVIDTabs.h"
#include "ExLib/run/docking/vid/ExDockVIDTree.h"

#include "Platform/core/Exceptions.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The fixture is given this factory, so every site in these tests uses the caption-bar style.
TExDockBasicStyle* MakeVID(TComponent* owner)
{
    return new TExDockVIDStyle(owner);
}

// Drags take screen points, so a point given in the form's client coordinates is converted first.
TPoint At(TWinControlCore* form, int x, int y)
{
    return form->ClientToScreen({x, y});
}

// The rectangle in the form's client coordinates.
TRect Local(TWinControlCore* form, TRect r)
{
    // VIDDockSide fills its rectangle in screen coordinates, so subtracting the client origin
    // turns it back into client coordinates for the expectations.
    const TPoint origin = form->ClientToScreen({0, 0});
    OffsetRect(r, -origin.X, -origin.Y);
    return r;
}

// B dragged by its caption onto the middle of A's caption bar; the tab host's page control.
TExDockVIDTabPageControl* DropOnCaption(TExForm* b, TExForm* a)
{
    // A y of -5 lies above the client area, on the floating form's caption bar.
    DockFixture::Drag(b, CaptionPoint(b), At(a, a->ClientWidth() / 2, -5));
    // The cast gives nullptr when A's host is not a tab page control, and the callers assert
    // against that.
    return dynamic_cast<TExDockVIDTabPageControl*>(HostDockSite(*a));
}

} // namespace

// A point within a fifth of an edge picks that side; for the 200 x 100 target, x below 40 is left,
// y below 20 is top, x from 160 is right, y from 80 is bottom, and the caption is the centre. The
// preview lies along the chosen side with the dragged client's width or height, capped at half the
// target, and covers the caption for a centre drop.
TEST(ExDockVIDStyle, EachPointOfAFormFallsOnItsSideWithItsPreview)
{
    DockFixture f(MakeVID);
    TExForm* target = f.Tool("Target", 1000, 100);
    TExForm* dragged = f.Tool("Dragged", 1000, 400);
    // The floating frame adds 6 to the width and 24 to the height, so these sizes give exactly the
    // client sizes the cases rely on, as the assertions check.
    target->resize(200 + 6, 100 + 24); // client 200 x 100 inside the floating frame
    dragged->resize(60 + 6, 30 + 24);  // client 60 x 30
    ASSERT_EQ(target->ClientWidth(), 200);
    ASSERT_EQ(target->ClientHeight(), 100);
    const int c = SystemCaptionHeight();
    struct Case {
        TPoint p;
        TAlign side;
        TRect preview;
    };
    const Case cases[] = {
        {{100, -5}, TAlign::alClient, Rect(0, -c, 200, 100)},  // the caption
        {{39, 50}, TAlign::alLeft, Rect(0, 0, 60, 100)},       // as wide as the dragged form
        {{40, 5}, TAlign::alTop, Rect(0, 0, 200, 30)},
        {{160, 50}, TAlign::alRight, Rect(140, 0, 200, 100)},
        {{100, 80}, TAlign::alBottom, Rect(0, 70, 200, 100)},
    };
    for (const Case& k : cases) {
        TRect r;
        EXPECT_EQ(VIDDockSide(target, dragged, r, k.p), k.side) << k.p.X << "," << k.p.Y;
        EXPECT_EQ(Local(target, r), k.preview) << k.p.X << "," << k.p.Y;
    }
    TRect unchanged = Rect(1, 2, 3, 4);
    EXPECT_EQ(VIDDockSide(target, dragged, unchanged, {100, 50}), TAlign::alNone) << "the middle takes no drop";
    EXPECT_EQ(unchanged, Rect(1, 2, 3, 4));
    // A null target gives alNone.
    EXPECT_EQ(VIDDockSide(nullptr, dragged, unchanged, {0, 0}), TAlign::alNone);

    // A preview is never more than half the target.
    dragged->resize(180 + 6, 90 + 24);
    // The dragged client is now 180 x 90, more than half the 200-wide target, so the left and
    // right previews are cut to 100.
    TRect r;
    EXPECT_EQ(VIDDockSide(target, dragged, r, {10, 50}), TAlign::alLeft);
    EXPECT_EQ(Local(target, r), Rect(0, 0, 100, 100));
    EXPECT_EQ(VIDDockSide(target, dragged, r, {190, 50}), TAlign::alRight);
    EXPECT_EQ(Local(target, r), Rect(100, 0, 200, 100));
}

// In a tab page control, the bottom strip of caption height, where the tabs are, counts as the
// centre. The bottom side starts at four fifths of the height and stops above that strip, and it
// spans only the middle three fifths of the width, leaving the left fifth to the left side.
TEST(ExDockVIDStyle, InATabControlTheTabStripIsTheCentreAndTheBottomZoneStopsAboveIt)
{
    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    TExDockVIDTabPageControl* pages = DropOnCaption(b, a);
    ASSERT_NE(pages, nullptr);
    const int W = pages->ClientWidth();
    const int H = pages->ClientHeight();
    ASSERT_GT(H, 100);
    const int c = SystemCaptionHeight();
    TRect r;
    // For example, with H = 150 and c = 20, the strip runs from y 130 to 150 and the bottom side
    // from y 120 to 130.
    EXPECT_EQ(VIDDockSide(pages, b, r, {W / 2, H - c + 2}), TAlign::alClient) << "the tab strip";
    EXPECT_EQ(VIDDockSide(pages, b, r, {W / 2, H - c - 2}), TAlign::alBottom);
    EXPECT_EQ(Local(pages, r).Left, W / 5);
    EXPECT_EQ(Local(pages, r).Right, 4 * (W / 5));
    EXPECT_EQ(Local(pages, r).Bottom, H - c);
    EXPECT_EQ(VIDDockSide(pages, b, r, {W / 5 - 1, H - c - 2}), TAlign::alLeft) << "the bottom zone leaves the left fifth";
    EXPECT_EQ(VIDDockSide(pages, b, r, {W / 2, 4 * (H / 5) - 1}), TAlign::alNone) << "it starts at four fifths";
}

// ClientSiteInfo keeps canDock true, and the influence rectangle as given, only for a point in the
// band along the edges or on the caption. For a point in the middle, it sets canDock false and
// empties the rectangle.
TEST(ExDockVIDStyle, OnlyTheBandAlongTheEdgesAndTheCaptionTakeADrop)
{
    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    TExDockDragDockObject drag(b);
    TRect influence;
    bool canDock = true;
    const TRect frame = ScreenBounds(*a);
    struct Case {
        TPoint p;
        bool takes;
    };
    const Case cases[] = {
        {{frame.Left + 5, frame.Top + 60}, true},
        {{frame.Left + 30, frame.Top + 8}, true},
        {{frame.Left + 60, frame.Top + 70}, false},
        {{frame.Right - 10, frame.Top + 70}, true},
        {{frame.Left + 60, frame.Bottom - 10}, true},
    };
    for (const Case& k : cases) {
        // Both values are reset before each case, so a refusal in one case cannot decide the next.
        canDock = true;
        influence = frame;
        f.style->ClientSiteInfo(drag, FindDockClientOf(a), b, influence, k.p, canDock);
        EXPECT_EQ(canDock, k.takes) << k.p.X - frame.Left << "," << k.p.Y - frame.Top;
        EXPECT_EQ(influence.IsEmpty(), !k.takes);
    }
}

// x = 5 lies in A's left fifth, so B lands on A's left in a new side-by-side host of the
// caption-bar kind, whose tree has root orientation V and B as its first child.
TEST(ExDockVIDStyle, DroppingOnTheLeftFifthPutsTheDroppedFormOnTheLeftOfASideBySideHost)
{
    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    DockFixture::Drag(b, CaptionPoint(b), At(a, 5, a->ClientHeight() / 2));
    auto* panel = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*a));
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(dynamic_cast<TExDockVIDConjoinPanel*>(panel), nullptr);
    EXPECT_EQ(HostDockSite(*b), panel);
    auto* tree = dynamic_cast<TExDockTree*>(panel->ExDockManager());
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(dynamic_cast<TExDockVIDTree*>(tree), nullptr);
    EXPECT_EQ(tree->RootZone()->Orientation, TDockOrientation::doVertical);
    EXPECT_EQ(tree->RootZone()->FirstChild->Control, b);
    EXPECT_LT(b->Left(), a->Left());
}

// A drop on a form's caption makes a tab host. When the dragged form is itself a side-by-side
// host, each of its forms gets its own tab rather than the host getting one tab.
TEST(ExDockVIDStyle, DroppingOnTheCaptionMakesATabHostAndADraggedHostGivesATabPerForm)
{
    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 300);
    TExForm* c = f.Tool("C", 1300, 300);
    TExForm* d = f.Tool("D", 1300, 500);
    // B and C side by side, then that host dropped on D's caption.
    DockFixture::Drag(c, CaptionPoint(c), At(b, 5, b->ClientHeight() / 2));
    auto* conjoin = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*b));
    ASSERT_NE(conjoin, nullptr);
    TExDockConjoinHostForm* pair = conjoin->Host();
    pair->move(1300, 100);
    // y = -6 is on D's caption bar, above its client area.
    DockFixture::Drag(pair, CaptionPoint(pair), At(d, d->ClientWidth() / 2, -6));
    // Settle lets the work left pending after the drop finish before the hosts are checked.
    DockFixture::Settle();
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*d));
    ASSERT_NE(pages, nullptr) << "dropping on the caption makes a tab host";
    EXPECT_EQ(HostDockSite(*b), pages);
    EXPECT_EQ(HostDockSite(*c), pages);
    EXPECT_EQ(pages->PageCount(), 3) << "one tab per form of the dragged host";
    // A took no part in the drops and stays undocked.
    EXPECT_FALSE(HostDockSite(*a));
    EXPECT_EQ(GlobalDockManager()->DockableFormCount(), 1) << "the emptied side-by-side host is gone";
}

TEST(ExDockVIDStyle, TheDragFrameOfATabDropHasATabAndIsErasedWithTheShapeItWasDrawnWith)
{
    // A plain frame tiles its four strips.
    EXPECT_EQ(VIDDragFrameStrips(Rect(0, 0, 100, 50), 4, false),
              (std::vector<TRect>{Bounds(4, 0, 96, 4), Bounds(96, 4, 4, 46), Bounds(0, 46, 96, 4), Bounds(0, 0, 4, 46)}));
    // The outline of a window with a tab of 30 x 15 hanging below its bottom edge, near the left.
    EXPECT_EQ(VIDDragFrameStrips(Rect(0, 0, 200, 100), 4, true),
              (std::vector<TRect>{Bounds(4, 0, 196, 4), Bounds(196, 4, 4, 77), Bounds(0, 81, 12, 4),
                                  Bounds(8, 85, 4, 15), Bounds(12, 96, 30, 4), Bounds(42, 81, 4, 19),
                                  Bounds(46, 81, 154, 4), Bounds(0, 0, 4, 81)}));
    // A small frame narrows the tab to fit.
    const std::vector<TRect> small = VIDDragFrameStrips(Rect(0, 0, 60, 30), 4, true);
    // In the tab outline above, the body's bottom edge moves up to 81 = 100 - 15 - 4, and the tab
    // runs from x 12 to 42 down to the frame's bottom, giving eight strips in all. Here, each
    // strip of the narrowed tab must stay inside the 60 x 30 frame.
    for (const TRect& s : small) {
        EXPECT_GE(s.Left, 0);
        EXPECT_LE(s.Right, 60);
        EXPECT_LE(s.Bottom, 30);
    }

    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    // The shape of the drag frame follows the drop kind: a centre drop is drawn with a tab.
    TExDockVIDDragDockObject drag(a);
    drag.DropTarget = a;
    drag.DockRect = Bounds(200, 200, 120, 80);
    drag.DropAlign = TAlign::alClient;
    drag.ShowFrame();
    EXPECT_TRUE(drag.TabShape);
    // HideFrame erases with the shape recorded when the frame was drawn, not with the current
    // DropAlign, so changing the drop to left before hiding still erases a tab outline. Only the
    // next ShowFrame picks up the new shape.
    drag.ShownRect = drag.DockRect;
    drag.DropAlign = TAlign::alLeft;
    drag.HideFrame();
    EXPECT_TRUE(drag.TabShape) << "erased as the tab it was drawn with";
    EXPECT_FALSE(drag.FrameOverlay()->Shown());
    drag.ShowFrame();
    EXPECT_FALSE(drag.TabShape);
}

// The fill is split into 256 equal bands, each painted in one colour stepped from the start colour
// to the end colour. For a 256-wide rectangle, band x has red and blue equal to x * 255 / 256
// rounded, so x = 128 gives 128 and x = 255 gives 254.
TEST(ExDockVIDStyle, AGradientFillsTwoHundredFiftySixBandsOrOneColour)
{
    QImage image(256, 10, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        TCanvas canvas(&painter);
        FillGradientRect(canvas, Rect(0, 0, 256, 10), clBlack, false, clWhite);
    }
    for (int x : {0, 1, 128, 255}) {
        const int expected = static_cast<int>(std::nearbyint(x * 255.0 / 256));
        EXPECT_EQ(qRed(image.pixel(x, 5)), expected) << x;
        EXPECT_EQ(qBlue(image.pixel(x, 5)), expected) << x;
    }
    QImage vertical(10, 512, QImage::Format_RGB32);
    {
        QPainter painter(&vertical);
        TCanvas canvas(&painter);
        FillGradientRect(canvas, Rect(0, 0, 10, 512), RGBColor(0, 0, 255), true, RGBColor(255, 0, 255));
    }
    EXPECT_EQ(qRed(vertical.pixel(5, 0)), 0);
    // Over 512 rows, each of the 256 bands is two rows high, so row 3 falls in band 1 and has red
    // 1.
    EXPECT_EQ(qRed(vertical.pixel(5, 3)), 1) << "each band is two rows high";
    EXPECT_EQ(qBlue(vertical.pixel(5, 511)), 255);
    QImage flat(20, 20, QImage::Format_RGB32);
    flat.fill(Qt::black);
    {
        QPainter painter(&flat);
        TCanvas canvas(&painter);
        // Equal start and end colours fill the rectangle with that single colour.
        FillGradientRect(canvas, Rect(5, 5, 15, 15), clSilver, false, clSilver);
    }
    EXPECT_EQ(flat.pixel(5, 5), QColor(192, 192, 192).rgb());
    EXPECT_EQ(flat.pixel(4, 5), QColor(0, 0, 0).rgb()) << "nothing outside the rectangle";
}

// The caption option starts with SystemInfo on and the system values. Setting any value of its own
// turns SystemInfo off, and turning it on again restores every value from the system, including
// the font name, the alignment and the splitter width. Each change of SystemInfo is reported
// through SystemInfoChange.
TEST(ExDockVIDStyle, SettingACaptionValueEndsSystemInfoAndTurningItOnTakesTheSystemValues)
{
    TExForm owner(nullptr);
    auto* style = new TExDockVIDStyle(&owner);
    TExDockVIDConjoinServerOption* option = style->VIDConjoinOption();
    ASSERT_NE(option, nullptr);
    std::vector<bool> told;
    // The lambda records each value SystemInfoChange reports, so the last entry shows the latest
    // state.
    style->SystemInfoChange = [&told](bool value) { told.push_back(value); };
    EXPECT_TRUE(option->SystemInfo());
    EXPECT_EQ(option->GrabbersSize(), 18);
    EXPECT_EQ(option->SplitterWidth(), 4);
    EXPECT_EQ(option->ActiveTitleStartColor(), ActiveCaptionColor());
    EXPECT_TRUE(option->ActiveFont().Style().Contains(fsBold));

    option->SetActiveTitleStartColor(clSilver);
    EXPECT_FALSE(option->SystemInfo());
    EXPECT_EQ(option->ActiveTitleStartColor(), clSilver);
    option->SetTextAlignment(taCenter);
    option->ActiveFontRef().SetName("Trebuchet MS");
    option->SetSplitterWidth(3);
    EXPECT_FALSE(option->SystemInfo());

    option->SetSystemInfo(true);
    EXPECT_TRUE(option->SystemInfo());
    EXPECT_EQ(option->ActiveTitleStartColor(), ActiveCaptionColor());
    EXPECT_EQ(option->TextAlignment(), taLeftJustify);
    EXPECT_EQ(option->SplitterWidth(), 4);
    EXPECT_NE(option->ActiveFont().Name(), "Trebuchet MS");
    EXPECT_EQ(option->InactiveFont().Color(), InactiveCaptionTextColor());
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told.back());

    // A grabber size other than the system's cannot go with SystemInfo.
    option->SetGrabbersSize(22);
    EXPECT_FALSE(option->SystemInfo());
    EXPECT_FALSE(told.back());
}

// The tab option defaults to tabs at the bottom, and a tab host made by the style takes that
// position. Asking the host for tabs on the left or right raises EInvalidOperation, with one
// message that names both.
TEST(ExDockVIDStyle, TheTabOptionStartsAtTheBottomAndRefusesTheSides)
{
    TExForm owner(nullptr);
    auto* style = new TExDockVIDStyle(&owner);
    TExDockVIDTabServerOption* tabs = style->VIDTabOption();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->TabPosition(), TTabPosition::tpBottom);
    EXPECT_EQ(tabs->InactiveFont().Color(), clWhite);
    EXPECT_EQ(tabs->HotTrackColor(), clBlue);
    EXPECT_TRUE(tabs->ShowCloseButtonOnGrabber());

    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    TExDockVIDTabPageControl* pages = DropOnCaption(b, a);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->TabPosition(), TTabPosition::tpBottom) << "the style's option reached the host";
    EXPECT_THROW(pages->SetTabPosition(TTabPosition::tpLeft), EInvalidOperation);
    try {
        pages->SetTabPosition(TTabPosition::tpRight);
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Cannot set TabPosition property to tpLeft or tpRight");
    }
}

// A client that gets the style while its form is being loaded drags a frame, not the form; one
// that gets it later keeps its own choice.
TEST(ExDockVIDStyle, AClientGivenTheStyleWhileLoadingDragsAFrame)
{
    TExForm owner(nullptr);
    auto* style = new TExDockVIDStyle(&owner);
    TExForm loading(nullptr);
    auto* loaded = new TExDockClient(&loading);
    loaded->DirectDrag = true;
    // BeginLoading marks the client as being loaded, so the style assigned before Loaded clears
    // DirectDrag.
    loaded->BeginLoading();
    loaded->SetDockStyle(style);
    loaded->Loaded();
    EXPECT_FALSE(loaded->DirectDrag);

    TExForm running(nullptr);
    auto* later = new TExDockClient(&running);
    later->DirectDrag = true;
    // Assigned outside loading, the style leaves DirectDrag as the client set it.
    later->SetDockStyle(style);
    EXPECT_TRUE(later->DirectDrag);
    // Both clients let go of the style before the test ends.
    loaded->SetDockStyle(nullptr);
    later->SetDockStyle(nullptr);
}
