// The auto-hide style: the pin button unpins a docked form into its edge's channel and pins it
// back, channel blocks and tabs, the hover that slides a popup out and the hold time after which
// it slides back, the slide's ticks, the popup splitter, the options' bounds, and a layout with an
// auto-hidden form, and one slide at a time.

#include "DockFixture.h"

#include "ExLib/run/docking/layout/ExDockLayout.h"
#include "ExLib/run/docking/vsnet/ExDockVSChannel.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"
#include "ExLib/run/docking/vid/ExDockVIDTabs.h"

#include "Platform/controls/AlignLayout.h"

#include "support/TempDir.h"

#include <QApplication>
#include <array>
#include <QImage>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Each DockFixture in this file is built with this factory, so its dock panels, trees, channels
// and popups are the VS.NET kinds that the unchecked casts in the helpers below expect.
TExDockBasicStyle* MakeVSNet(TComponent* owner)
{
    return new TExDockVSNetStyle(owner);
}

// Panel 0 is the left panel, 1 the right and 3 the bottom, as the tests use them. The cast gives
// null for a panel of another kind, and callers use the result unchecked.
TExDockVSNETPanel* VSPanel(DockFixture& f, int index)
{
    return dynamic_cast<TExDockVSNETPanel*>(f.Panel(index));
}

// The cast result is dereferenced without a check, so the site's dock manager must be a
// TExDockVSNETTree. That holds for panels, popups and conjoin hosts built under MakeVSNet.
TExDockVSNETTree& TreeOf(TDockSite* site)
{
    return *dynamic_cast<TExDockVSNETTree*>(site->DockManager());
}

// The middle of a docked form's pin or close button, in its site's coordinates.
TPoint ButtonPoint(TExDockVSNETTree& tree, TWinControlCore* form, int fromRight)
{
    // `fromRight` counts buttons from the right edge: 0 is the close button and 1 the pin beside
    // it, as the hit tests below confirm.
    const int right = form->Left() + form->Width();
    // The grabber sits above the form, so the grabber size is taken off the form's top to reach
    // the caption row. VerticalOffset then moves down into it.
    const int top = form->Top() + tree.VerticalOffset - tree.GetGrabbersSize();
    // For the pin (fromRight 1), x = right - RightOffset - (ButtonWidth + ButtonSplitter) -
    // ButtonWidth/2. That skips the close button and its gap, then lands in the middle of the pin.
    return {right - tree.RightOffset - fromRight * (tree.ButtonWidth + tree.ButtonSplitter) - tree.ButtonWidth / 2,
            top + tree.ButtonHeight / 2};
}

// Down and up go to the same point, because a caption button acts only when it is released over
// the place where it was pressed (see the press-and-release-elsewhere test).
void Click(TWinControlCore& site, TPoint p)
{
    site.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(p.X, p.Y));
    site.Perform(WM_LBUTTONUP, 0, MakeLParam(p.X, p.Y));
}

// Runs the slide to its end, as the timer would.
int RunSlide()
{
    // The animator's timer is stopped so that only this loop advances the slide, and the count of
    // ticks stays exact.
    TPopupPanelAnimate* animator = PopupAnimator();
    animator->stop();
    int ticks = 0;
    // A finished slide clears the animator's Channel. The cap of 100 makes a slide that never ends
    // show up as a wrong tick count instead of a hang.
    while (animator->Channel && ticks < 100) {
        animator->AnimateTick();
        ++ticks;
    }
    return ticks;
}

// A tab host of A and B.
TExDockTabHostForm* TabHostOf(TExForm* a, TExForm* b)
{
    // B's caption is dropped 5 px above A's client area, onto A's caption, which makes a tab host
    // of the two. The host is then reached through A's new site, a tab page control.
    DockFixture::Drag(b, CaptionPoint(b), a->ClientToScreen({20, -5}));
    return dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a))->Host();
}

// A docked into panel `index` and moved into that panel's channel; the channel.
TExDockVSChannel* AutoHidden(DockFixture& f, int index, TExForm* a)
{
    TExDockVSNETPanel* panel = VSPanel(f, index);
    // The form must be docked before AutoHideForm, because auto-hiding moves a form out of a panel
    // it already sits in.
    ManualDock(*a, panel);
    panel->AutoHideForm(a);
    return panel->Channel();
}

// A tab host of A, B and C in panel 0, auto-hidden.
struct AutoHiddenTabHost {
    // A and B make the tab host. C is docked as alClient into its page control, giving a third
    // page. The host then goes into the left panel and is auto-hidden, so the left channel gets
    // one block with a pane per page.
    explicit AutoHiddenTabHost(DockFixture& f)
        : a(f.Tool("A", 1000, 100)), b(f.Tool("B", 1000, 300)), c(f.Tool("C", 1300, 300)), host(TabHostOf(a, b))
    {
        ManualDock(*c, host->PageControl(), nullptr, TAlign::alClient);
        ManualDock(*host, VSPanel(f, 0));
        VSPanel(f, 0)->AutoHideForm(host);
    }
    TExForm* a;
    TExForm* b;
    TExForm* c;
    TExDockTabHostForm* host;
};

} // namespace

TEST(ExDockVSNet, ThePinButtonMovesTheOnlyFormOfAPanelIntoItsChannelAndBack)
{
    // The panel's width is kept so the pinned-back form can be checked to return at the same size.
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExDockVSNETPanel* panel = VSPanel(f, 0);
    ManualDock(*a, panel);
    const int width = panel->Width();
    ASSERT_GT(width, 0);
    TExDockVSChannel* channel = panel->Channel();
    ASSERT_NE(channel, nullptr);
    // The channel and popup names are the panel's name with a suffix.
    EXPECT_EQ(channel->Name(), "LeftDockPanel_VSChannel");
    EXPECT_EQ(channel->PopupPanel()->Name(), "LeftDockPanel_PopupPanel");
    // A channel with no blocks stays hidden even though it exists from the start.
    EXPECT_FALSE(channel->isVisible());

    TExDockVSNETTree& tree = TreeOf(panel);
    const TPoint pin = ButtonPoint(tree, a, 1);
    // The pin is one button left of close and answers with its own hit code.
    EXPECT_EQ(tree.HitTestCode(pin), HTAUTOHIDE_ZONE);
    EXPECT_EQ(tree.HitTestCode(ButtonPoint(tree, a, 0)), HTCLOSE_ZONE);
    Click(*panel, pin);

    EXPECT_EQ(panel->Width(), 0) << "the panel collapses with its last visible form";
    EXPECT_TRUE(channel->isVisible());
    // The left channel takes a fixed width of 22 once it has a tab to show.
    EXPECT_EQ(channel->Width(), 22);
    ASSERT_EQ(channel->Blocks.size(), 1u);
    ASSERT_EQ(channel->Blocks[0]->PaneCount(), 1);
    EXPECT_EQ(channel->Blocks[0]->Pane(0)->Form, a);
    EXPECT_EQ(HostDockSite(*a), channel->PopupPanel());
    // The form now lives in the popup, yet the panel's tree still holds a zone for it, so pinning
    // back can restore its place and size.
    EXPECT_TRUE(TreeOf(panel).HasZone(a)) << "the panel keeps the form's place";
    EXPECT_FALSE(channel->PopupPanel()->isVisible());

    // Pinned back from the popup's own pin button.
    TExDockVSNETTree& popupTree = TreeOf(channel->PopupPanel());
    // ShowFormAtOnce pins the form back without a slide. It empties the channel's blocks, and the
    // channel hides again.
    channel->ShowFormAtOnce(a);
    EXPECT_EQ(HostDockSite(*a), panel) << "showing at once returns the form to its panel";
    EXPECT_EQ(panel->Width(), width) << "at its previous size";
    EXPECT_FALSE(channel->isVisible());
    EXPECT_TRUE(channel->Blocks.empty());
    (void)popupTree;
}

TEST(ExDockVSNet, PressingThePinButtonAndReleasingElsewhereChangesNothing)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExDockVSNETPanel* panel = VSPanel(f, 0);
    ManualDock(*a, panel);
    TExDockVSNETTree& tree = TreeOf(panel);
    const TPoint pin = ButtonPoint(tree, a, 1);
    // Only the press is sent here. PinState 2 is the pressed look, and the release comes later,
    // away from the button.
    panel->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(pin.X, pin.Y));
    auto* zone = dynamic_cast<TExDockVSNETZone*>(tree.FindZone(a, false));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->PinState, 2);
    // (10, 40) lies in the form's body, away from the caption buttons. PinState 0 is the raised
    // look, the same one the hover test below reads over the pin.
    panel->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(10, 40));
    EXPECT_EQ(zone->PinState, 0) << "raised while the held pointer is away";
    panel->Perform(WM_LBUTTONUP, 0, MakeLParam(10, 40));
    // Released away from the button, the pin goes back to the flat state 1 and does nothing. The
    // form stays docked and the channel hidden.
    EXPECT_EQ(zone->PinState, 1);
    EXPECT_EQ(HostDockSite(*a), panel);
    EXPECT_FALSE(panel->Channel()->isVisible());
}

TEST(ExDockVSNet, WithoutACloseButtonThePinTakesItsPlace)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    // With no close button, the rightmost caption slot (fromRight 0) holds the pin, so the close
    // position answers HTAUTOHIDE_ZONE.
    FindDockClientOf(a)->EnableCloseButton = false;
    TExDockVSNETPanel* panel = VSPanel(f, 0);
    ManualDock(*a, panel);
    TExDockVSNETTree& tree = TreeOf(panel);
    const TPoint closePlace = ButtonPoint(tree, a, 0);
    EXPECT_EQ(tree.HitTestCode(closePlace), HTAUTOHIDE_ZONE);
    Click(*panel, closePlace);
    EXPECT_EQ(HostDockSite(*a), panel->Channel()->PopupPanel());
}

TEST(ExDockVSNet, SingleFormsShareTheFirstBlockAndATabHostHasABlockOfItsOwn)
{
    DockFixture f(MakeVSNet);
    TExDockVSNETPanel* panel = VSPanel(f, 0);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 300);
    TExForm* c = f.Tool("C", 1300, 100);
    TExForm* d = f.Tool("D", 1300, 300);
    TExDockTabHostForm* host = TabHostOf(c, d);
    // The panel is stacked top to bottom as the tab host, then A, then B, each docked below the
    // previous one.
    ManualDock(*host, panel);
    ManualDock(*a, panel, host, TAlign::alBottom);
    ManualDock(*b, panel, a, TAlign::alBottom);
    TExDockVSChannel* channel = panel->Channel();

    // A tab host gets a block of type 1 with a pane per page: two here, for C and D.
    panel->AutoHideForm(host);
    ASSERT_EQ(channel->Blocks.size(), 1u);
    EXPECT_EQ(channel->Blocks[0]->BlockType, 1);
    EXPECT_EQ(channel->Blocks[0]->PaneCount(), 2) << "a tab per page";
    // A single form auto-hidden while only a tab block exists gets a new block inserted at index
    // 0, ahead of the tab block.
    panel->AutoHideForm(a);
    ASSERT_EQ(channel->Blocks.size(), 2u);
    EXPECT_EQ(channel->Blocks[0]->Pane(0)->Form, a) << "before a tab block a single form gets a new first block";
    // B finds a single-form block at index 0 and joins it as its second pane instead of making a
    // third block.
    panel->AutoHideForm(b);
    ASSERT_EQ(channel->Blocks.size(), 2u);
    EXPECT_EQ(channel->Blocks[0]->PaneCount(), 2) << "joins the first block of single forms";
    EXPECT_EQ(channel->Blocks[0]->Pane(1)->Form, b);

    // Each visible pane takes a tab; the hit test finds the tab painted under a point.
    channel->PaintPos = channel->BlockStartOffset;
    const TRect first = channel->TabRectOf(channel->Blocks[0].get(), 0);
    // A point 3 px in and 5 px down from the first tab's corner must hit the pane painted there,
    // A.
    EXPECT_EQ(channel->PaneAtPoint({first.Left + 3, first.Top + 5}), channel->Blocks[0]->Pane(0));

    // Removing one page of the auto-hidden tab host removes its whole block.
    ManualFloat(*d, Bounds(1300, 300, 200, 150));
    DockFixture::Settle();
    ASSERT_EQ(channel->Blocks.size(), 1u);
    EXPECT_EQ(channel->Blocks[0]->BlockType, 0);
}

TEST(ExDockVSNet, ASideChannelDrawsItsActiveCaptionInsideTheTab)
{
    // Both side channels are checked, because each one draws its caption running downward inside a
    // vertical tab.
    for (const int index : {0, 1}) { // the left and the right channel
        SCOPED_TRACE(index);
        DockFixture f(MakeVSNet);
        TExForm* a = f.Tool("Output");
        TExDockVSChannel* channel = AutoHidden(f, index, a);
        ASSERT_TRUE(channel->isVisible());
        channel->PaintPos = channel->BlockStartOffset;
        const TRect tab = channel->TabRectOf(channel->Blocks[0].get(), 0);
        // The channel is rendered to an image, and the box of all dark pixels is taken as the
        // caption's extent.
        const QImage image = channel->Widget()->grab().toImage();
        // The caption is the only black ink; the tab's frame is grey.
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "no caption drawn";
        // Each bound is strict and keeps one pixel off the right and bottom edges, so the caption
        // never touches the tab's frame.
        EXPECT_GT(left, tab.Left);
        EXPECT_LT(right, tab.Right - 1);
        EXPECT_GT(top, tab.Top);
        EXPECT_LT(bottom, tab.Bottom - 1);
        // Taller than wide means the text runs along the vertical tab.
        EXPECT_GT(bottom - top, right - left) << "the caption runs downward";
    }
}

TEST(ExDockVSNet, AChannelWhosePanesAreAllHiddenIsHidden)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExDockVSChannel* channel = AutoHidden(f, 0, a);
    ASSERT_TRUE(channel->isVisible());
    // Hiding the only form marks its pane invisible, and a channel with no visible pane hides
    // itself.
    HideDockableForm(a);
    EXPECT_FALSE(channel->Blocks[0]->Pane(0)->Visible);
    EXPECT_FALSE(channel->isVisible());
    EXPECT_FALSE(IsDockableFormShowing(a));
    // Showing the form again makes its pane visible and the channel reappears. Showing an
    // auto-hidden form also starts it sliding out.
    ShowDockableForm(a);
    EXPECT_TRUE(channel->Blocks[0]->Pane(0)->Visible);
    EXPECT_TRUE(channel->isVisible());
    EXPECT_EQ(channel->ShownForm, a) << "showing an auto-hidden form slides it out";
}

TEST(ExDockVSNet, ASlideTakesATickPerTwentyPixelsAndOneMore)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExDockVSChannel* channel = AutoHidden(f, 3, a); // the bottom panel
    TExDockVSPane* pane = channel->Blocks[0]->Pane(0);
    struct Case {
        int size;
        int ticks;
    };
    // Ticks = ceil(size / 20) + 1. 200 gives 10 + 1 = 11, and 210 gives 11 + 1 = 12, the 10 px
    // beyond 200 costing a whole tick.
    for (const Case& k : {Case{200, 11}, Case{210, 12}}) {
        // PaneSize is the popup's height for this bottom channel, so setting it directly chooses
        // how far the slide travels.
        pane->PaneSize = k.size;
        channel->SlideOutPane(pane);
        EXPECT_EQ(channel->ShownForm, a);
        EXPECT_EQ(RunSlide(), k.ticks) << k.size;
        TExDockVSPopupPanel* popup = channel->PopupPanel();
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->Height(), k.size);
        // On the bottom channel the popup grows upward, and its bottom edge meets the channel's
        // top.
        EXPECT_EQ(popup->Top() + popup->Height(), channel->Top()) << "out of the channel's top edge";
        // The splitter sits directly above the popup, on the edge away from the channel.
        EXPECT_EQ(channel->PopupSplitter()->Top() + channel->PopupSplitter()->Height(), popup->Top());
        channel->SlideInPopup();
        // Sliding back covers the same distance in the same number of ticks, and ends with the
        // popup hidden and no form shown.
        EXPECT_EQ(RunSlide(), k.ticks);
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(channel->ShownForm, nullptr);
    }
}

TEST(ExDockVSNet, HoveringATabSlidesItsFormOutAndTheMouseAwayForTheHoldTimeSlidesItBack)
{
    DockFixture f(MakeVSNet);
    auto* style = dynamic_cast<TExDockVSNetStyle*>(f.style);
    // A hold time of 200 ms is two hide-timer ticks of 100 ms each, per the test's own comments.
    style->ChannelOption()->SetHideHoldTime(200);
    TExForm* a = f.Tool("A");
    TExDockVSChannel* channel = AutoHidden(f, 0, a);
    channel->PaintPos = channel->BlockStartOffset;
    const TRect tab = channel->TabRectOf(channel->Blocks[0].get(), 0);
    const TPoint over{tab.Left + 5, tab.Top + 10};
    // The cursor is put over the tab as well, so the mouse is still on the channel when the hide
    // timer runs later.
    QCursor::setPos(channel->ClientToScreen(over).ToQt());
    channel->Perform(WM_MOUSEMOVE, 0, MakeLParam(over.X, over.Y));
    EXPECT_TRUE(channel->HoverTimerRunning()) << "the hover waits 400 ms";
    EXPECT_EQ(channel->ShownForm, nullptr);
    // The hover tick is called directly instead of waiting the 400 ms, and it picks the hovered
    // pane's form to slide out.
    channel->HoverTimerTick();
    EXPECT_EQ(channel->ShownForm, a);
    RunSlide();
    // The hold countdown begins only when the slide-out has finished.
    ASSERT_TRUE(style->HideTimerRunning()) << "the end of the slide starts the hold time";

    // The mouse on the channel keeps the popup out. (No button is held: a held left button
    // would keep it out too.)
    QTest::mouseRelease(&f.main, Qt::LeftButton);
    ASSERT_FALSE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    // MouseLeftClient is set as if the mouse had left the popup. Because the cursor is still on
    // the channel, five ticks leave the countdown at the full 200.
    style->MouseLeftClient = true;
    for (int i = 0; i < 5; ++i)
        style->HideTimerTick();
    EXPECT_EQ(style->HideCountdown, 200);
    EXPECT_EQ(PopupAnimator()->Channel, nullptr);

    // Away from it, two ticks of 100 ms start the slide back.
    QCursor::setPos(f.main.ClientToScreen({600, 300}).ToQt());
    // The first tick takes 200 down to 100 and nothing moves. The second reaches 0 and starts the
    // slide back on this channel.
    style->HideTimerTick();
    EXPECT_EQ(PopupAnimator()->Channel, nullptr);
    style->HideTimerTick();
    EXPECT_EQ(PopupAnimator()->Channel, channel);
    // Direction 1 is a slide back in. A slide out starts with Direction 0, as the replacement test
    // shows.
    EXPECT_EQ(PopupAnimator()->Direction, 1);
    RunSlide();
    EXPECT_EQ(channel->ShownForm, nullptr);
    EXPECT_FALSE(style->HideTimerRunning());
}

TEST(ExDockVSNet, AFormShownByACommandStaysOutUntilTheMouseHasBeenOnItAndLeft)
{
    DockFixture f(MakeVSNet);
    auto* style = dynamic_cast<TExDockVSNetStyle*>(f.style);
    style->ChannelOption()->SetHideHoldTime(200);
    TExForm* a = f.Tool("A");
    TExDockVSChannel* channel = AutoHidden(f, 0, a);
    QTest::mouseRelease(&f.main, Qt::LeftButton);
    QCursor::setPos(f.main.ClientToScreen({600, 300}).ToQt());
    // The flag is set before the form is shown. Five ticks with no slide back show that showing by
    // command does not keep that earlier value.
    style->MouseLeftClient = true; // as an earlier popup left it
    ShowDockableForm(a);
    RunSlide();
    ASSERT_EQ(channel->ShownForm, a);
    ASSERT_TRUE(style->HideTimerRunning());
    for (int i = 0; i < 5; ++i)
        style->HideTimerTick();
    EXPECT_EQ(PopupAnimator()->Channel, nullptr) << "no slide back while the mouse has not been on it";
    EXPECT_EQ(channel->ShownForm, a);

    // Once the flag is set again after the show, two ticks, 200 ms, are enough to slide the popup
    // back.
    style->MouseLeftClient = true; // the mouse came and went
    style->HideTimerTick();
    style->HideTimerTick();
    EXPECT_EQ(PopupAnimator()->Channel, channel);
    EXPECT_EQ(PopupAnimator()->Direction, 1);
    RunSlide();
    EXPECT_EQ(channel->ShownForm, nullptr);
}

TEST(ExDockVSNet, ResizingTheFormCollapsesAnOpenPopupAtOnce)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExDockVSChannel* channel = AutoHidden(f, 0, a);
    channel->SlideOutForm(a);
    RunSlide();
    ASSERT_TRUE(channel->PopupPanel()->isVisible());
    // Any resize of the main form hides an open popup at once. The animator is left idle instead
    // of running a slide back.
    f.main.resize(f.main.width() + 50, f.main.height());
    EXPECT_FALSE(channel->PopupPanel()->isVisible());
    EXPECT_EQ(channel->ShownForm, nullptr);
    EXPECT_EQ(PopupAnimator()->Channel, nullptr) << "without animation";
}

TEST(ExDockVSNet, TheOptionsKeepTheirLowerBounds)
{
    TExForm owner(nullptr);
    auto* style = new TExDockVSNetStyle(&owner);
    TExDockVSNETChannelOption* option = style->ChannelOption();
    ASSERT_NE(option, nullptr);
    // The defaults are an active pane size of 100 and a hold time of 1000 ms.
    EXPECT_EQ(option->ActivePaneSize(), 100);
    EXPECT_EQ(option->HideHoldTime(), 1000);
    // Values below the lower bounds are raised to them: 10 becomes 24, and 50 ms becomes 100 ms.
    option->SetActivePaneSize(10);
    EXPECT_EQ(option->ActivePaneSize(), 24);
    option->SetHideHoldTime(50);
    EXPECT_EQ(option->HideHoldTime(), 100);
    auto* tabs = style->VIDTabOption();
    EXPECT_EQ(tabs->InactiveSheetColor(), 15725559);
    EXPECT_TRUE(tabs->ShowTabImages());
    auto* caption = style->VIDConjoinOption();
    EXPECT_EQ(caption->ActiveFont().Color(), clWhite);
    EXPECT_EQ(caption->InactiveTitleStartColor(), clBtnFace);
    // The active title's end colour equals its start colour, so the active caption is drawn in one
    // colour.
    EXPECT_EQ(caption->ActiveTitleEndColor(), caption->ActiveTitleStartColor());
}

TEST(ExDockVSNet, DraggingTheSplitterOfABottomPopupGrowsItUpwardsWithinItsBounds)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExDockVSChannel* channel = AutoHidden(f, 3, a);
    // The bottom popup starts 100 px tall, which keeps the drag arithmetic simple.
    channel->Blocks[0]->Pane(0)->PaneSize = 100;
    channel->SlideOutForm(a);
    RunSlide();
    TExDockVSPopupPanel* popup = channel->PopupPanel();
    TExDockVSPopupPanelSplitter* splitter = channel->PopupSplitter();
    const int bottom = popup->Top() + popup->Height();
    // Splitter coordinates are used. The press at y = 1 and the move to y = 1 - 60 drag the
    // splitter 60 px up, which grows the popup from 100 to 160.
    splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 1));
    splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(5, 1 - 60));
    splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(5, 1 - 60));
    EXPECT_EQ(popup->Height(), 160);
    EXPECT_EQ(popup->Top() + popup->Height(), bottom) << "the bottom edge stays on the channel";
    EXPECT_EQ(splitter->Top() + splitter->Height(), popup->Top());
    // The pane's stored size is the popup's height plus the popup tree's grabber size. The dock
    // client is given the same value.
    EXPECT_EQ(channel->Blocks[0]->Pane(0)->PaneSize, 160 + TreeOf(popup).GetGrabbersSize());
    EXPECT_EQ(FindDockClientOf(a)->VSPaneWidth, channel->Blocks[0]->Pane(0)->PaneSize);

    splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 1));
    // A drag of 1000 px down is held at the splitter's MinSize instead of shrinking the popup
    // further.
    splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(5, 1 + 1000));
    splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(5, 1 + 1000));
    EXPECT_EQ(popup->Height(), splitter->MinSize);
    splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 1));
    // The 5000 px upward move is never released. Escape ends the sizing, and the popup keeps the
    // MinSize from the last release, so a size is applied only on button-up.
    splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(5, 1 - 5000));
    WORD escape = VK_ESCAPE;
    splitter->Perform(WM_KEYDOWN, escape, 0);
    EXPECT_FALSE(splitter->Sizing());
    EXPECT_EQ(popup->Height(), splitter->MinSize) << "Escape keeps the last applied size";
}

TEST(ExDockVSNet, ALayoutWithAnAutoHiddenHiddenFormComesBackSo)
{
    TempDir dir;
    const std::string file = dir.File("docking.dat");
    {
        // The first fixture lives only in this scope, so its forms and dock server are gone before
        // the layout is read into a fresh one.
        DockFixture f(MakeVSNet);
        TExDockVSNETPanel* panel = VSPanel(f, 0);
        TExForm* a = f.Tool("A");
        TExForm* b = f.Tool("B");
        ManualDock(*a, panel);
        ManualDock(*b, panel, a, TAlign::alBottom);
        panel->AutoHideForm(a);
        // A is both auto-hidden and hidden when the layout is written, so reading it back must
        // restore both states.
        HideDockableForm(a);
        SaveDockLayoutToIniFile(file);
    }
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExForm* b = f.Tool("B");
    LoadDockLayoutFromIniFile(file);
    // Settle lets any queued docking work finish before the result is checked.
    DockFixture::Settle();
    TExDockVSNETPanel* panel = VSPanel(f, 0);
    TExDockVSChannel* channel = panel->Channel();
    EXPECT_EQ(HostDockSite(*b), panel);
    EXPECT_EQ(HostDockSite(*a), channel->PopupPanel()) << "auto-hidden again";
    TExDockVSPane* pane = channel->PaneForControl(a);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->Visible) << "and hidden";
    EXPECT_FALSE(channel->isVisible());
    EXPECT_TRUE(TreeOf(panel).HasZone(a)) << "its place in the panel is kept";
    // Pinning back uses the zone the panel kept, so A returns into the panel even after a reload.
    channel->ShowFormAtOnce(a);
    EXPECT_EQ(HostDockSite(*a), panel);
}

TEST(ExDockVSNet, ALayoutWithAnAutoHiddenTabHostKeepsItsInactivePagesAsTabs)
{
    TempDir dir;
    const std::string file = dir.File("docking.dat");
    {
        DockFixture f(MakeVSNet);
        const AutoHiddenTabHost three(f);
        // C is hidden while in the channel, and A is slid out when the layout is saved, so the
        // file records both a hidden page and a shown one.
        HideDockableForm(three.c);
        VSPanel(f, 0)->Channel()->SlideOutForm(three.a);
        RunSlide();
        SaveDockLayoutToIniFile(file);
    }
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExForm* b = f.Tool("B");
    TExForm* c = f.Tool("C");
    LoadDockLayoutFromIniFile(file);
    DockFixture::Settle();
    TExDockVSChannel* channel = VSPanel(f, 0)->Channel();
    ASSERT_EQ(channel->Blocks.size(), 1u);
    ASSERT_EQ(channel->Blocks[0]->PaneCount(), 3);
    EXPECT_TRUE(channel->PaneForControl(a)->Visible);
    // B was neither active nor hidden, so it comes back as a visible tab.
    EXPECT_TRUE(channel->PaneForControl(b)->Visible) << "a page behind the active one keeps its tab";
    EXPECT_FALSE(channel->PaneForControl(c)->Visible) << "a page hidden in the channel stays hidden";
    // Pinning the whole host back shows B as a page and leaves C hidden.
    channel->PopupPanel()->PinForm(dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a))->Host());
    EXPECT_TRUE(ControlVisible(*b));
    EXPECT_FALSE(ControlVisible(*c));
}

TEST(ExDockVSNet, PinningATabHostBackShowsItsPagesAsTheyWereInTheChannel)
{
    DockFixture f(MakeVSNet);
    const AutoHiddenTabHost three(f);
    // The binding copies the four pointers out of the fixture's const struct.
    auto [a, b, c, host] = three;
    TExDockVSNETPanel* panel = VSPanel(f, 0);
    TExDockVSChannel* channel = panel->Channel();
    ASSERT_EQ(channel->Blocks[0]->PaneCount(), 3);
    HideDockableForm(c);
    EXPECT_FALSE(channel->PaneForControl(c)->Visible);
    channel->SlideOutForm(b);
    RunSlide();
    // Sliding out B shows only B's page. A stays hidden inside the host while the popup is out.
    EXPECT_FALSE(a->isVisibleTo(host)) << "a page slides out alone";
    channel->PopupPanel()->PinForm(host);
    EXPECT_EQ(HostDockSite(*host), panel);
    EXPECT_TRUE(ControlVisible(*a));
    EXPECT_TRUE(ControlVisible(*b));
    // A page hidden while in the channel remains hidden once the host is back in the panel.
    EXPECT_FALSE(ControlVisible(*c)) << "hidden in the channel, hidden when pinned";
    auto* pages = dynamic_cast<TExDockVIDTabPageControl*>(host->PageControl());
    // The host's tab strip shows again after pinning back.
    EXPECT_TRUE(pages->TabPanel()->isVisibleTo(pages));
    EXPECT_FALSE(channel->isVisible());
}

TEST(ExDockVSNet, ASideBySideHostBroughtIntoAPanelKeepsItsFormsAndTheirSizes)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A", 1000, 100);
    ManualDock(*a, VSPanel(f, 0));
    TExForm* b = f.Tool("B", 1300, 100);
    TExForm* c = f.Tool("C", 1300, 300);
    // C is dropped near the bottom of B's client area, which docks them one above the other in a
    // conjoin panel.
    DockFixture::Drag(c, CaptionPoint(c), b->ClientToScreen({b->ClientWidth() / 2, b->ClientHeight() - 5}));
    auto* conjoin = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*b));
    ASSERT_NE(conjoin, nullptr);
    const int bHeight = b->Height();
    const int cHeight = c->Height();
    // The whole conjoin host is docked below A, so the panel's tree must take over B's and C's
    // zones from the host's own tree.
    ManualDock(*conjoin->Host(), VSPanel(f, 0), a, TAlign::alBottom);
    DockFixture::Settle();
    TExDockVSNETTree& tree = TreeOf(VSPanel(f, 0));
    for (TExForm* form : {a, b, c}) {
        EXPECT_EQ(HostDockSite(*form), VSPanel(f, 0)) << form->Name();
        ASSERT_NE(tree.FindZone(form, false), nullptr) << form->Name() << " has a zone, read past the auto-hide bytes";
    }
    EXPECT_LT(a->Top(), b->Top());
    EXPECT_LT(b->Top(), c->Top());
    // B and C keep the heights they had in the conjoin host.
    EXPECT_EQ(b->Height(), bHeight);
    EXPECT_EQ(c->Height(), cHeight);
}

TEST(ExDockVSNet, ThePopupSplitterShowsTheRaisedEdgeOfAButtonTowardsTheContent)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExDockVSChannel* channel = AutoHidden(f, 0, a);
    ASSERT_EQ(channel->ChannelAlign(), TAlign::alLeft);
    channel->SlideOutForm(a);
    RunSlide();
    TExDockVSPopupPanelSplitter* splitter = channel->PopupSplitter();
    // A red face makes the splitter's own colour easy to tell apart from the 3D edge colours.
    splitter->SetColor(clRed);
    const QImage image = splitter->Widget()->grab().toImage();
    // The left channel's popup splitter is 4 px wide. It is sampled at mid-height across its
    // columns 0 to 3.
    ASSERT_EQ(image.width(), 4);
    const int y = image.height() / 2;
    // Columns 3 and 2 are the dark outer and inner edge lines, and columns 0 and 1 are the face.
    EXPECT_EQ(image.pixel(3, y), ToQColor(cl3DDkShadow).rgb()) << "the outer line on the content's side";
    EXPECT_EQ(image.pixel(2, y), ToQColor(clBtnShadow).rgb()) << "the inner line";
    EXPECT_EQ(image.pixel(0, y), QColor(Qt::red).rgb()) << "the face in the splitter's colour";
    EXPECT_EQ(image.pixel(1, y), QColor(Qt::red).rgb());
}

TEST(ExDockVSNet, ASecondSlideOutReplacesTheRunningOneAndASlideInWaitsUntilNoneRuns)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 300);
    TExDockVSChannel* left = AutoHidden(f, 0, a);
    TExDockVSChannel* bottom = AutoHidden(f, 3, b);
    TPopupPanelAnimate* animator = PopupAnimator();
    left->SlideOutForm(a);
    // The timer is stopped so that exactly two manual ticks advance the left slide partway.
    animator->stop();
    animator->AnimateTick();
    animator->AnimateTick();
    ASSERT_EQ(animator->Channel, left);
    ASSERT_GT(animator->Progress, 0);
    // While a popup slides, alignment of the channel's parent is held off.
    ASSERT_TRUE(AlignDisabled(left->parentWidget())) << "the layout is held while a popup slides";
    // A slide out started during another one takes over the animator. It restarts from progress 0
    // and releases the first slide's hold on the layout.
    bottom->SlideOutForm(b);
    animator->stop();
    EXPECT_EQ(animator->Channel, bottom);
    EXPECT_EQ(animator->Progress, 0) << "the new slide starts from nothing";
    EXPECT_EQ(animator->Direction, 0);
    EXPECT_FALSE(AlignDisabled(left->parentWidget())) << "the first slide's hold on the layout ends";
    // A slide-in requested while the bottom slide runs is ignored. The animator keeps the bottom
    // channel and the outward direction.
    animator->StartSlideIn(left, 100);
    EXPECT_EQ(animator->Channel, bottom) << "a slide-in waits for no slide";
    EXPECT_EQ(animator->Direction, 0);
    // When the bottom slide finishes, the animator is idle and the layout hold on its parent is
    // gone.
    RunSlide();
    EXPECT_EQ(animator->Channel, nullptr);
    EXPECT_FALSE(AlignDisabled(bottom->parentWidget()));
}

TEST(ExDockVSNet, RemovingTheActiveTabOfABlockActivatesTheNextVisibleOneWrappingToTheFirst)
{
    struct Case {
        int removed; // of A, B, C, made active first
        int active;
    };
    // Each case pins back the active form at index `removed`. The next visible tab becomes active,
    // and removing the last, C, wraps to A: 2→0, 1→2, 0→1.
    for (const Case& k : {Case{2, 0}, Case{1, 2}, Case{0, 1}}) {
        SCOPED_TRACE(k.removed);
        DockFixture f(MakeVSNet);
        TExDockVSNETPanel* panel = VSPanel(f, 0);
        const std::array<TExForm*, 3> forms{f.Tool("A", 1000, 100), f.Tool("B", 1000, 300), f.Tool("C", 1300, 100)};
        ManualDock(*forms[0], panel);
        ManualDock(*forms[1], panel, forms[0], TAlign::alBottom);
        ManualDock(*forms[2], panel, forms[1], TAlign::alBottom);
        for (TExForm* form : forms)
            panel->AutoHideForm(form);
        TExDockVSChannel* channel = panel->Channel();
        ASSERT_EQ(channel->Blocks.size(), 1u);
        TExDockVSBlock* block = channel->Blocks[0].get();
        ASSERT_EQ(block->PaneCount(), 3);
        block->SetActiveForm(forms[static_cast<size_t>(k.removed)]);
        // Pinning back takes the pane out of the block, which leaves two panes and forces a new
        // active form.
        channel->PopupPanel()->PinForm(forms[static_cast<size_t>(k.removed)]);
        ASSERT_EQ(block->PaneCount(), 2);
        EXPECT_EQ(block->ActiveForm, forms[static_cast<size_t>(k.active)]);
    }
}

TEST(ExDockVSNet, TheActivePaneSizeBoundsEveryChannelsTabsAndIsCopiedWithTheOtherOptions)
{
    DockFixture f(MakeVSNet);
    auto* style = dynamic_cast<TExDockVSNetStyle*>(f.style);
    // Setting the size on the style's option reaches all four channels' MaxTabLength.
    style->ChannelOption()->SetActivePaneSize(60);
    const std::vector<TExDockVSChannel*> channels = ChannelsOf(f.server);
    ASSERT_EQ(channels.size(), 4u);
    for (TExDockVSChannel* channel : channels)
        EXPECT_EQ(channel->MaxTabLength, 60) << channel->Name();

    TExForm* wide = f.Tool("Wide", 1000, 100);
    wide->SetCaption("A caption far wider than any tab of the channel");
    TExForm* narrow = f.Tool("B", 1000, 300);
    TExDockVSChannel* channel = AutoHidden(f, 0, wide);
    // A caption wider than the limit gets an active tab exactly at the limit, 60.
    EXPECT_EQ(channel->Blocks[0]->ActiveTabWidth, 60) << "a long caption gets a tab of exactly the size";
    TExDockVSChannel* right = AutoHidden(f, 1, narrow);
    EXPECT_LT(right->Blocks[0]->ActiveTabWidth, 60) << "a short caption a shorter one";
    // A short caption gets a shorter active tab, still at least 10 px wider than an inactive one.
    EXPECT_GE(right->Blocks[0]->ActiveTabWidth, right->Blocks[0]->InactiveTabWidth + 10);

    // A separate option object carries the new values. The style's own option is set to 70 first,
    // so the copy visibly replaces it.
    TExDockVSNETChannelOption given(style);
    given.SetHideHoldTime(300);
    given.SetMouseleaveHide(false);
    given.SetTabColor(clRed);
    given.SetActivePaneSize(90);
    style->ChannelOption()->SetActivePaneSize(70);
    style->SetChannelOption(given);
    EXPECT_EQ(style->ChannelOption()->HideHoldTime(), 300);
    EXPECT_FALSE(style->ChannelOption()->MouseleaveHide());
    EXPECT_EQ(style->ChannelOption()->TabColor(), clRed);
    EXPECT_EQ(style->ChannelOption()->ActivePaneSize(), 90);
    // Assigning the options also updates the existing channel's tab limit, to 90.
    EXPECT_EQ(channel->MaxTabLength, 90);
}

TEST(ExDockVSNet, AfterABlockWhoseTabsAreAllHiddenTheHitTestFindsTheTabPaintedThere)
{
    DockFixture f(MakeVSNet);
    TExDockVSNETPanel* panel = VSPanel(f, 0);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 300);
    TExForm* c = f.Tool("C", 1300, 100);
    TExForm* d = f.Tool("D", 1300, 300);
    TExDockTabHostForm* host = TabHostOf(c, d);
    ManualDock(*host, panel);
    ManualDock(*a, panel, host, TAlign::alBottom);
    // This makes block 0 the singles A and B and block 1 the tab host of C and D, as in the block
    // test above.
    ManualDock(*b, panel, a, TAlign::alBottom);
    panel->AutoHideForm(host);
    panel->AutoHideForm(a);
    panel->AutoHideForm(b);
    TExDockVSChannel* channel = panel->Channel();
    ASSERT_EQ(channel->Blocks.size(), 2u);
    // Hiding A and B leaves block 0 with no visible tab. The channel stays visible because the tab
    // host's block still shows.
    HideDockableForm(a);
    HideDockableForm(b);
    ASSERT_TRUE(channel->isVisible());
    TExDockVSBlock* tabs = channel->Blocks[1].get();
    channel->PaintPos = channel->BlockStartOffset; // the hidden block takes no room, not even its gap
    const TRect first = channel->TabRectOf(tabs, 0);
    // Points 3 px inside the top and the bottom of the first painted tab must both hit the tab
    // host's first pane, not a pane of the hidden block.
    EXPECT_EQ(channel->PaneAtPoint({first.Left + 5, first.Top + 3}), tabs->Pane(0));
    EXPECT_EQ(channel->PaneAtPoint({first.Left + 5, first.Bottom - 3}), tabs->Pane(0));
}

TEST(ExDockVSNet, ClickingTheTabOfTheFormOutFocusesItAndAnotherTabSwapsThePopup)
{
    DockFixture f(MakeVSNet);
    TExDockVSNETPanel* panel = VSPanel(f, 0);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 300);
    // The line edit gives form B a focusable control. Its parent is B's widget, which deletes it.
    auto* edit = new QLineEdit(b->Widget()); // owned by the form's widget
    edit->show();
    ManualDock(*a, panel);
    ManualDock(*b, panel, a, TAlign::alBottom);
    panel->AutoHideForm(a);
    panel->AutoHideForm(b);
    TExDockVSChannel* channel = panel->Channel();
    TExDockVSBlock* block = channel->Blocks[0].get();
    auto tabPoint = [&](TExForm* form) {
        // The lambda repeats the channel's tab layout. It starts at BlockStartOffset and advances
        // PaintPos by each tab's height minus 1, so neighbouring tabs share a pixel. It returns a
        // point 5 px inside the wanted form's tab.
        channel->PaintPos = channel->BlockStartOffset;
        TPoint p;
        for (int i = 0; i < block->PaneCount(); ++i) {
            const TRect r = channel->TabRectOf(block, i);
            if (block->Pane(i)->Form == form)
                p = {r.Left + 5, r.Top + 5};
            channel->PaintPos += r.Bottom - r.Top - 1;
        }
        return p;
    };
    Click(*channel, tabPoint(a));
    EXPECT_EQ(channel->ShownForm, a);
    RunSlide();
    ASSERT_TRUE(channel->PopupPanel()->isVisible());

    // Clicking another tab while A's popup is out hides A's popup at once, then starts B sliding
    // out on the same channel.
    Click(*channel, tabPoint(b));
    EXPECT_EQ(channel->ShownForm, b);
    EXPECT_FALSE(channel->PopupPanel()->isVisible()) << "the shown popup collapses before the next slides out";
    EXPECT_EQ(PopupAnimator()->Channel, channel);
    RunSlide();

    // The window's focused control (the offscreen window is never the active one).
    edit->clearFocus();
    ASSERT_NE(f.main.focusWidget(), edit);
    // Clicking the tab of the form already out starts no slide. It gives focus to that form, which
    // passes it on to its control.
    Click(*channel, tabPoint(b));
    EXPECT_EQ(PopupAnimator()->Channel, nullptr) << "no new slide";
    EXPECT_EQ(channel->ShownForm, b);
    EXPECT_EQ(f.main.focusWidget(), edit) << "the form out takes the focus, into its control";
}

TEST(ExDockVSNet, AHeldLeftButtonKeepsThePopupOut)
{
    DockFixture f(MakeVSNet);
    auto* style = dynamic_cast<TExDockVSNetStyle*>(f.style);
    style->ChannelOption()->SetHideHoldTime(200);
    TExForm* a = f.Tool("A");
    TExDockVSChannel* channel = AutoHidden(f, 0, a);
    channel->SlideOutForm(a);
    RunSlide();
    ASSERT_TRUE(style->HideTimerRunning());
    const QPoint away = f.main.ClientToScreen({600, 300}).ToQt();
    QCursor::setPos(away);
    style->MouseLeftClient = true;
    // The button is pressed away from the popup. While it is held, five ticks leave the countdown
    // at 200 even though the mouse has left.
    QTest::mousePress(&f.main, Qt::LeftButton, {}, f.main.mapFromGlobal(away));
    for (int i = 0; i < 5; ++i)
        style->HideTimerTick();
    EXPECT_EQ(style->HideCountdown, 200) << "the hold time does not run down";
    EXPECT_EQ(PopupAnimator()->Channel, nullptr);
    // After the release, two 100 ms ticks use up the 200 ms hold and start the slide back.
    QTest::mouseRelease(&f.main, Qt::LeftButton, {}, f.main.mapFromGlobal(away));
    style->HideTimerTick();
    style->HideTimerTick();
    EXPECT_EQ(PopupAnimator()->Channel, channel) << "released, the popup slides back after the hold time";
    RunSlide();
}

TEST(ExDockVSNet, ASidePopupResizedByItsSplitterSlidesOutToExactlyThatWidthNextTime)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExDockVSChannel* channel = AutoHidden(f, 0, a);
    channel->Blocks[0]->Pane(0)->PaneSize = 100;
    channel->SlideOutForm(a);
    RunSlide();
    TExDockVSPopupPanel* popup = channel->PopupPanel();
    TExDockVSPopupPanelSplitter* splitter = channel->PopupSplitter();
    // For the left channel the popup's width is the pane size, so it opens 100 px wide.
    ASSERT_EQ(popup->Width(), 100);
    splitter->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 5));
    // The splitter lies right of the popup. Dragging it 40 px right widens the popup to 140, and
    // the splitter stays on its right edge.
    splitter->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(1 + 40, 5));
    splitter->Perform(WM_LBUTTONUP, 0, MakeLParam(1 + 40, 5));
    EXPECT_EQ(popup->Width(), 140);
    EXPECT_EQ(splitter->Left(), popup->Left() + popup->Width());
    // For a side popup the stored pane size equals the width, with no grabber added, unlike the
    // bottom popup's height.
    EXPECT_EQ(channel->Blocks[0]->Pane(0)->PaneSize, 140);
    EXPECT_EQ(FindDockClientOf(a)->VSPaneWidth, 140);
    // CollapsePopup closes at once. The next slide out then opens to the stored 140, with the
    // popup's left edge on the channel's right edge.
    channel->CollapsePopup(channel->ShownPane);
    channel->SlideOutForm(a);
    RunSlide();
    EXPECT_EQ(popup->Width(), 140);
    EXPECT_EQ(popup->Left(), channel->Left() + channel->Width());
}

TEST(ExDockVSNet, ASiteThatFillsItsHostHasNoPinButtonToHit)
{
    DockFixture f(MakeVSNet);
    TExForm* b = f.Tool("B", 1300, 100);
    TExForm* c = f.Tool("C", 1300, 300);
    // This drop stacks C under B in a conjoin panel that fills the floating host (alClient), not
    // in a dock panel.
    DockFixture::Drag(c, CaptionPoint(c), b->ClientToScreen({b->ClientWidth() / 2, b->ClientHeight() - 5}));
    auto* conjoin = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*b));
    ASSERT_NE(conjoin, nullptr);
    ASSERT_EQ(AlignOf(*conjoin), TAlign::alClient);
    TExDockVSNETTree& tree = TreeOf(conjoin);
    EXPECT_EQ(tree.HitTestCode(ButtonPoint(tree, b, 0)), HTCLOSE_ZONE);
    // In a site that fills its host there is no pin. The pin's place is plain caption, and
    // clicking it leaves B where it is.
    EXPECT_EQ(tree.HitTestCode(ButtonPoint(tree, b, 1)), HTCAPTION_ZONE) << "where a dock panel has its pin";
    Click(*conjoin, ButtonPoint(tree, b, 1));
    EXPECT_EQ(HostDockSite(*b), conjoin);
}

TEST(ExDockVSNet, FocusAndMouseOnTheFormsOfPopupsDecideWhenPopupsGoBack)
{
    DockFixture f(MakeVSNet);
    auto* style = dynamic_cast<TExDockVSNetStyle*>(f.style);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 300);
    TExForm* floating = f.Tool("F", 1300, 300);
    TExDockVSChannel* left = AutoHidden(f, 0, a);
    TExDockVSChannel* bottom = AutoHidden(f, 3, b);
    left->SlideOutForm(a);
    RunSlide();
    ASSERT_EQ(left->ShownForm, a);

    // The mouse over the form out, and leaving it.
    style->MouseLeftClient = true;
    // CM_MOUSEENTER on the form out clears MouseLeftClient.
    a->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_FALSE(style->MouseLeftClient);
    // A leave whose cursor is still inside the form, as over one of its children, does not count,
    // and the flag stays cleared.
    QCursor::setPos(a->ClientToScreen({5, 5}).ToQt());
    a->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(style->MouseLeftClient) << "a leave towards a child of the form is no leave";
    // With the cursor outside the form, the same leave message sets the flag.
    QCursor::setPos(f.main.ClientToScreen({600, 300}).ToQt());
    a->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(style->MouseLeftClient);

    // The focus leaving the form out slides it back.
    FindDockClientOf(a)->FormExitHook();
    EXPECT_EQ(PopupAnimator()->Channel, left);
    EXPECT_EQ(PopupAnimator()->Direction, 1);
    RunSlide();
    EXPECT_EQ(left->ShownForm, nullptr);

    // The focus entering a form of another channel collapses this one's popup at once; entering
    // a form that is not auto-hidden collapses every popup.
    left->SlideOutForm(a);
    RunSlide();
    ASSERT_TRUE(left->PopupPanel()->isVisible());
    // Focus entering B, a form of another channel, hides the left popup at once without animation.
    FindDockClientOf(b)->FormEnterHook();
    EXPECT_EQ(left->ShownForm, nullptr);
    EXPECT_FALSE(left->PopupPanel()->isVisible());
    EXPECT_EQ(PopupAnimator()->Channel, nullptr) << "without animation";
    bottom->SlideOutForm(b);
    RunSlide();
    ASSERT_EQ(bottom->ShownForm, b);
    // Focus entering the form that is out leaves its own popup open.
    FindDockClientOf(b)->FormEnterHook();
    EXPECT_EQ(bottom->ShownForm, b) << "entering the form out keeps its own popup";
    // Focus entering a form that is not auto-hidden closes the bottom popup too.
    FindDockClientOf(floating)->FormEnterHook();
    EXPECT_EQ(bottom->ShownForm, nullptr);
}

TEST(ExDockVSNet, TheCloseButtonOfATabHostClosesItsActivePageUnlessThatPageForbidsIt)
{
    for (const bool closable : {true, false}) {
        SCOPED_TRACE(closable);
        DockFixture f(MakeVSNet);
        TExForm* a = f.Tool("A", 1000, 100);
        TExForm* b = f.Tool("B", 1000, 300);
        TExDockTabHostForm* host = TabHostOf(a, b);
        TExDockVSNETPanel* panel = VSPanel(f, 0);
        ManualDock(*host, panel);
        // The active page decides what the host's close button does, so the test reads it instead
        // of assuming A or B.
        auto* active = dynamic_cast<TExForm*>(host->ActiveDockForm());
        ASSERT_NE(active, nullptr);
        TExForm* other = active == a ? b : a;
        // EnableCloseButton on the active page's client decides whether the close closes that
        // page.
        FindDockClientOf(active)->EnableCloseButton = closable;
        TExDockVSNETTree& tree = TreeOf(panel);
        const TPoint close = ButtonPoint(tree, host, 0);
        ASSERT_EQ(tree.HitTestCode(close), HTCLOSE_ZONE);
        Click(*panel, close);
        DockFixture::Settle();
        // A closable active page is hidden, and one that forbids closing stays visible. The other
        // page stays visible either way.
        EXPECT_EQ(ControlVisible(*active), !closable);
        EXPECT_TRUE(ControlVisible(*other)) << "the other page stays";
    }
}

TEST(ExDockVSNet, ALayoutReadWithoutOneOfItsFormsPlacesTheOthers)
{
    TempDir dir;
    const std::string file = dir.File("docking.dat");
    {
        DockFixture f(MakeVSNet);
        TExDockVSNETPanel* panel = VSPanel(f, 0);
        TExForm* a = f.Tool("A", 1000, 100);
        TExForm* b = f.Tool("B", 1000, 300);
        TExForm* c = f.Tool("C", 1300, 100);
        ManualDock(*a, panel);
        ManualDock(*b, panel, a, TAlign::alBottom);
        ManualDock(*c, panel, b, TAlign::alBottom);
        SaveDockLayoutToIniFile(file);
    }
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* c = f.Tool("C", 1300, 100);
    LoadDockLayoutFromIniFile(file);
    DockFixture::Settle();
    TExDockVSNETPanel* panel = VSPanel(f, 0);
    TExDockVSNETTree& tree = TreeOf(panel);
    for (TExForm* form : {a, c}) {
        EXPECT_EQ(HostDockSite(*form), panel) << form->Name();
        // A and C are still placed in the left panel with their own zones, and A stays above C.
        EXPECT_NE(tree.FindZone(form, false), nullptr) << form->Name();
    }
    EXPECT_LT(a->Top(), c->Top());
}

TEST(ExDockVSNet, TheCaptionButtonsRiseUnderTheMouseAndThePinExplainsItself)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExDockVSNETPanel* panel = VSPanel(f, 0);
    ManualDock(*a, panel);
    TExDockVSNETTree& tree = TreeOf(panel);
    auto* zone = dynamic_cast<TExDockVSNETZone*>(tree.FindZone(a, false));
    ASSERT_NE(zone, nullptr);
    // PinState and CloseState read 0 raised under the mouse, 1 flat and 2 pressed. A move over one
    // button raises it and flattens the other, and a move in the form's body leaves both flat.
    const struct {
        TPoint at;
        int pin;
        int close;
    } moves[] = {
        {ButtonPoint(tree, a, 1), 0, 1},
        {ButtonPoint(tree, a, 0), 1, 0},
        {{a->Left() + 10, a->Top() + 40}, 1, 1},
    };
    for (const auto& m : moves) {
        panel->Perform(WM_MOUSEMOVE, 0, MakeLParam(m.at.X, m.at.Y));
        EXPECT_EQ(zone->PinState, m.pin) << m.at.X << "," << m.at.Y;
        EXPECT_EQ(zone->CloseState, m.close) << m.at.X << "," << m.at.Y;
    }
    std::string hint;
    // The pin's hint text is asked from the tree directly for the auto-hide hit code.
    tree.CustomHintText(zone, HTAUTOHIDE_ZONE, hint);
    EXPECT_EQ(hint, "Auto Hide");
}

TEST(ExDockVSNet, TheTabsOfTheTopAndBottomChannelsStartBesideTheLeftChannel)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A", 1000, 100);
    TExDockVSNETPanel* left = VSPanel(f, 0);
    std::vector<TExDockVSChannel*> edges;
    for (TExDockVSChannel* channel : ChannelsOf(f.server))
        if (channel->ChannelAlign() == TAlign::alTop || channel->ChannelAlign() == TAlign::alBottom)
            edges.push_back(channel);
    ASSERT_EQ(edges.size(), 2u);
    ManualDock(*a, left);
    left->AutoHideForm(a);
    ASSERT_TRUE(left->Channel()->isVisible());
    for (TExDockVSChannel* channel : edges)
        EXPECT_EQ(channel->BlockStartOffset, left->Channel()->Width() + 2) << channel->Name();
    left->Channel()->PopupPanel()->PinForm(a);
    ASSERT_FALSE(left->Channel()->isVisible());
    for (TExDockVSChannel* channel : edges)
        EXPECT_EQ(channel->BlockStartOffset, 2) << channel->Name();
}

TEST(ExDockVSNet, ThePinButtonOfAFormOutPinsItBack)
{
    DockFixture f(MakeVSNet);
    TExForm* a = f.Tool("A");
    TExDockVSChannel* channel = AutoHidden(f, 0, a);
    channel->SlideOutForm(a);
    RunSlide();
    TExDockVSPopupPanel* popup = channel->PopupPanel();
    TExDockVSNETTree& tree = TreeOf(popup);
    // The popup has its own tree, and the form's pin is found at the same caption position there.
    const TPoint pin = ButtonPoint(tree, a, 1);
    ASSERT_EQ(tree.HitTestCode(pin), HTAUTOHIDE_ZONE);
    Click(*popup, pin);
    // Clicking the popup's pin returns the form to the channel's dock panel.
    EXPECT_EQ(HostDockSite(*a), channel->DockPanel());
}
