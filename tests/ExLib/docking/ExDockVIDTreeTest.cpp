// The caption-bar tree: caption bars with their colours and hit areas, a lone form that fills
// its site, drops across a splitter and onto a docked form's caption, a side-by-side host brought
// into a panel with its own sizes, proportional sizes on resize and on showing a zone, and the
// close button in its three looks.

#include "DockFixture.h"

#include "ExLib/run/controls/ExThemes.h"
#include "ExLib/run/docking/vid/ExDockVIDStyle.h"
#include "ExLib/run/docking/vid/ExDockVIDTabs.h"
#include "ExLib/run/docking/vid/ExDockVIDTree.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Style factory for the fixture, so every panel's dock manager is the caption-bar tree.
TExDockBasicStyle* MakeVID(TComponent* owner)
{
    return new TExDockVIDStyle(owner);
}

TExDockVIDTree& TreeOf(TExDockPanel* panel)
{
    // The panel's dock manager is expected to be a TExDockVIDTree under this style; the cast
    // result is dereferenced without a check.
    return *dynamic_cast<TExDockVIDTree*>(panel->DockManager());
}

// A and B stacked in the left panel, B below A.
struct Stacked {
    // A first fills panel 0 on its own; B is then docked against A with alBottom, which places it
    // below A.
    explicit Stacked(DockFixture& f) : panel(f.Panel(0))
    {
        a = f.Tool("A", 1000, 100);
        b = f.Tool("B", 1000, 300);
        ManualDock(*a, panel);
        ManualDock(*b, panel, a, TAlign::alBottom);
    }
    TExDockVIDTree& Tree() const { return TreeOf(panel); }
    TExDockZone* Zone(TWinControlCore* c) const { return Tree().FindZone(c, true); }
    TExDockPanel* panel;
    TExForm* a;
    TExForm* b;
};

std::vector<TWinControlCore*> ControlsInOrder(TExDockTree& tree)
{
    std::vector<TWinControlCore*> controls;
    // Depth-first walk over each sibling chain and each zone's children, in tree order. It lists
    // only zones that hold a control and are shown, so hidden forms are left out.
    std::function<void(TExDockZone*)> walk = [&](TExDockZone* z) {
        for (; z; z = z->NextZone) {
            if (z->Control && z->Shown())
                controls.push_back(z->Control);
            walk(z->FirstChild);
        }
    };
    walk(tree.RootZone());
    return controls;
}

} // namespace

TEST(ExDockVIDTree, ADockedFormHasACaptionBarWhoseCloseButtonAndCaptionAnswerTheMouse)
{
    DockFixture f(MakeVID);
    Stacked s(f);
    TExDockVIDTree& tree = s.Tree();
    EXPECT_EQ(tree.GetGrabbersSize(), 18);
    // The form starts below an 18-pixel caption bar, so its top equals the grabber size.
    EXPECT_EQ(s.a->Top(), 18) << "the caption bar lies above the form";
    const int right = s.a->Left() + s.a->Width();
    // The top of A's caption bar, in panel coordinates, worked out from the form's top.
    const int top = s.a->Top() + tree.VerticalOffset - tree.GetGrabbersSize();
    struct Case {
        TPoint p;
        int code;
    };
    // The close button covers x from right − 17 to right − 10 or further. Both right − 18 and
    // right − 3 fall on caption. For example, with right = 200, x = 183 and x = 190 hit the
    // button, while x = 182 and x = 197 hit the caption.
    const Case cases[] = {
        {{right - 10, top + 5}, HTCLOSE_ZONE},
        {{right - 17, top}, HTCLOSE_ZONE},
        {{right - 18, top + 5}, HTCAPTION_ZONE},
        {{right - 3, top + 5}, HTCAPTION_ZONE},
        {{10, top + 5}, HTCAPTION_ZONE},
        {{10, 40}, HTCLIENT_ZONE},
    };
    for (const Case& k : cases)
        EXPECT_EQ(tree.HitTestCode(k.p), k.code) << k.p.X << "," << k.p.Y;
    const int bTop = s.b->Top() + tree.VerticalOffset - tree.GetGrabbersSize();
    EXPECT_EQ(tree.HitTestCode({right - 10, bTop + 5}), HTCLOSE_ZONE);

    // A form whose dock client keeps its close button off has none.
    FindDockClientOf(s.a)->EnableCloseButton = false;
    TExDockVIDConjoinServerOption* option = dynamic_cast<TExDockVIDStyle*>(f.style)->VIDConjoinOption();
    // Start and end colours are set equal, so each bar is one flat colour and a single pixel shows
    // which bar is active.
    option->SetActiveTitleStartColor(clRed);
    option->SetActiveTitleEndColor(clRed);
    option->SetInactiveTitleStartColor(clBlue);
    option->SetInactiveTitleEndColor(clBlue);
    tree.SetActiveControl(s.b);
    const QImage image = s.panel->Widget()->grab().toImage();
    // The sample at right − 25 lies left of the close button, on plain bar, 5 pixels below the top
    // of each zone.
    EXPECT_EQ(image.pixel(right - 25, s.Zone(s.a)->ZoneRect().Top + 5), QColor(0, 0, 255).rgb()) << "inactive";
    EXPECT_EQ(image.pixel(right - 25, s.Zone(s.b)->ZoneRect().Top + 5), QColor(255, 0, 0).rgb()) << "active";
}

TEST(ExDockVIDTree, ALoneFormFillingItsSiteHasNoCaptionBarUnlessTheStyleAlwaysShowsOne)
{
    // Builds its own main form and server instead of using the fixture, so that the custom-panel
    // handler can place a panel over the whole main form with alClient.
    TExForm main(nullptr);
    main.SetName("MainForm");
    main.setGeometry(100, 100, 800, 600);
    auto* style = new TExDockVIDStyle(&main);
    auto* server = new TExDockServer(&main);
    server->OnCustomPanel = [&main](TExDockServer*, QWidget*& parent, TAlign& align) {
        parent = &main;
        align = TAlign::alClient;
    };
    server->SetDockStyle(style);
    main.show();
    TExForm tool(nullptr);
    tool.SetName("Tool");
    new TExDockClient(&tool);
    FindDockClientOf(&tool)->SetDockStyle(style);
    tool.show();
    TExDockPanel* custom = server->DockPanelAt(4);
    ASSERT_NE(custom, nullptr);
    ASSERT_TRUE(ManualDock(tool, custom));
    // A lone form filling its site has no caption bar, so it starts at the top and takes the full
    // client height.
    EXPECT_EQ(tool.Top(), 0);
    EXPECT_EQ(tool.Height(), custom->ClientHeight());
    // Always showing the grabber brings the 18-pixel bar back, and turning it off removes it
    // again.
    style->SetAlwaysShowGrabber(true);
    EXPECT_EQ(tool.Top(), 18);
    style->SetAlwaysShowGrabber(false);
    EXPECT_EQ(tool.Top(), 0);
    ManualFloat(tool, Bounds(1000, 100, 200, 150));
}

TEST(ExDockVIDTree, ATabHostInAPanelShowsTheCloseButtonOnlyWhenTheTabOptionSaysSo)
{
    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 300);
    DockFixture::Drag(b, CaptionPoint(b), a->ClientToScreen({a->ClientWidth() / 2, -5}));
    TExDockTabHostForm* host = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a))->Host();
    ManualDock(*host, f.Panel(0));
    TExDockVIDTree& tree = TreeOf(f.Panel(0));
    TExDockVIDConjoinServerOption* option = dynamic_cast<TExDockVIDStyle*>(f.style)->VIDConjoinOption();
    // With every title colour black, any non-black pixel inside the close button's rect belongs to
    // the button.
    option->SetActiveTitleStartColor(clBlack);
    option->SetActiveTitleEndColor(clBlack);
    option->SetInactiveTitleStartColor(clBlack);
    option->SetInactiveTitleEndColor(clBlack);
    const int right = host->Left() + host->Width();
    const int top = host->Top() + tree.VerticalOffset - tree.GetGrabbersSize();
    auto buttonPixels = [&] {
        const QImage image = f.Panel(0)->Widget()->grab().toImage();
        int drawn = 0;
        // Counts non-black pixels inside the button rect, placed RightOffset in from the host's
        // right edge.
        for (int x = right - tree.RightOffset - tree.ButtonWidth; x < right - tree.RightOffset; ++x)
            for (int y = top; y < top + tree.ButtonHeight; ++y)
                if (image.pixel(x, y) != QColor(0, 0, 0).rgb())
                    ++drawn;
        return drawn;
    };
    EXPECT_GT(buttonPixels(), 0) << "the close button is drawn on the black bar";
    // The tab option, not the dock client, decides whether a tab host's bar has the button.
    dynamic_cast<TExDockVIDStyle*>(f.style)->VIDTabOption()->SetShowCloseButtonOnGrabber(false);
    EXPECT_EQ(buttonPixels(), 0);
}

TEST(ExDockVIDTree, AFormDroppedOnASplitterGoesBetweenTheTwoZones)
{
    DockFixture f(MakeVID);
    Stacked s(f);
    TExForm* c = f.Tool("C", 1300, 100);
    // Two pixels above the end of A's zone is taken as a point on the splitter between A and B.
    const int splitterY = s.Zone(s.a)->Limit - 2;
    const TPoint onSplitter = s.panel->ClientToScreen({s.panel->ClientWidth() / 2, splitterY});
    // The final argument leaves the drag open, so the drag object and its preview rect can be
    // inspected before MouseReleased drops the form.
    DockFixture::Drag(c, CaptionPoint(c), onSplitter, false);
    TExDockDragDockObject* drag = GlobalDockManager()->DragObject();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->DropTarget, s.panel);
    EXPECT_LT(drag->DockRect.Top, onSplitter.Y) << "the preview straddles the splitter";
    EXPECT_GT(drag->DockRect.Bottom, onSplitter.Y);
    GlobalDockManager()->MouseReleased();
    EXPECT_EQ(HostDockSite(*c), s.panel);
    EXPECT_EQ(ControlsInOrder(s.Tree()), (std::vector<TWinControlCore*>{s.a, c, s.b}));
    EXPECT_LT(s.a->Top(), c->Top());
    EXPECT_LT(c->Top(), s.b->Top());
}

TEST(ExDockVIDTree, AFormDroppedOnADockedFormsCaptionMakesATabHostInItsPlace)
{
    DockFixture f(MakeVID);
    Stacked s(f);
    TExForm* c = f.Tool("C", 1300, 100);
    // B's caption, away from the top panel's edge.
    const TPoint caption = s.panel->ClientToScreen({20, s.Zone(s.b)->ZoneRect().Top + 8});
    DockFixture::Drag(c, CaptionPoint(c), caption);
    DockFixture::Settle();
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*s.b));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(HostDockSite(*c), pages);
    TExDockTabHostForm* host = pages->Host();
    EXPECT_EQ(HostDockSite(*host), s.panel);
    // The tab host takes B's place in the tree, below A.
    EXPECT_EQ(ControlsInOrder(s.Tree()), (std::vector<TWinControlCore*>{s.a, host})) << "where B was";
}

TEST(ExDockVIDTree, ASideBySideHostDroppedIntoAPanelBringsItsFormsAsZones)
{
    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    ManualDock(*a, f.Panel(0));
    TExForm* b = f.Tool("B", 1300, 100);
    TExForm* c = f.Tool("C", 1300, 300);
    // Dropping C 5 pixels above B's bottom edge, centred, makes a side-by-side host of B and C.
    DockFixture::Drag(c, CaptionPoint(c), b->ClientToScreen({b->ClientWidth() / 2, b->ClientHeight() - 5}));
    auto* conjoin = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*b));
    ASSERT_NE(conjoin, nullptr);
    TExDockConjoinHostForm* host = conjoin->Host();
    // Read while C is still in the host, so the later check compares against the height it had
    // there.
    const int cHeightInHost = c->Height();
    ManualDock(*host, f.Panel(0), a, TAlign::alBottom);
    DockFixture::Settle();
    EXPECT_EQ(HostDockSite(*b), f.Panel(0));
    EXPECT_EQ(HostDockSite(*c), f.Panel(0));
    TExDockVIDTree& tree = TreeOf(f.Panel(0));
    EXPECT_EQ(ControlsInOrder(tree), (std::vector<TWinControlCore*>{a, b, c}));
    // Once its forms have moved into the panel, the emptied host is expected to be gone.
    EXPECT_EQ(GlobalDockManager()->DockableFormCount(), 0) << "the emptied host went";
    EXPECT_LT(a->Top(), b->Top());
    EXPECT_LT(b->Top(), c->Top());
    EXPECT_EQ(c->Height(), cHeightInHost) << "the size it had in the host";
}

TEST(ExDockVIDTree, ResizingTheSiteRescalesTheZonesProportionally)
{
    DockFixture f(MakeVID);
    Stacked s(f);
    const int height = s.panel->ClientHeight();
    const int aLimit = s.Zone(s.a)->Limit;
    f.main.resize(f.main.width(), f.main.height() + height);
    const int grown = s.panel->ClientHeight();
    ASSERT_GT(grown, height);
    // A's limit scales with the panel's height. For example, a limit of 150 in a 300-pixel panel
    // grown to 600 becomes 300. B, the last zone, ends at the new extent.
    const double expected = static_cast<double>(aLimit) * grown / height;
    EXPECT_NEAR(s.Zone(s.a)->Limit, expected, 1.0);
    EXPECT_EQ(s.Zone(s.b)->Limit, grown);

    // While a layout loads, shrinking back must leave the scaled limits untouched.
    SetLayoutLoading(true);
    f.main.resize(f.main.width(), f.main.height() - height);
    SetLayoutLoading(false);
    EXPECT_NEAR(s.Zone(s.a)->Limit, expected, 1.0) << "no rescaling while a layout loads";
}

TEST(ExDockVIDTree, ShowingAZoneThatAsksForMoreThanIsFreeGetsHalfOfWhatTheOthersCanSpare)
{
    DockFixture f(MakeVID);
    Stacked s(f);
    TExForm* c = f.Tool("C", 1300, 100);
    ManualDock(*c, s.panel, s.b, TAlign::alBottom);
    TExDockVIDTree& tree = s.Tree();
    const int extent = s.panel->ClientHeight();
    s.b->Hide();
    TExDockZone* zone = s.Zone(s.b);
    ASSERT_FALSE(zone->Shown());
    TExDockZone* za = s.Zone(s.a);
    TExDockZone* zc = s.Zone(c);
    // After B is hidden, A and C share the whole extent between them.
    EXPECT_EQ((za->Limit - za->LimitBegin()) + (zc->Limit - zc->LimitBegin()), extent) << "the others took the room";
    // Asks for ten times the extent. The request cannot be met, so B gets half of what A and C can
    // give while each keeps at least the minimum zone size m: with an extent of 400 and m = 20,
    // that is (400 − 40) / 2 = 180.
    zone->Show(10 * extent, false);
    const int m = tree.GetMinZoneSize();
    EXPECT_EQ(zone->Limit - zone->LimitBegin(), (extent - 2 * m) / 2);
    // C is the last zone and still ends at the panel's edge.
    EXPECT_EQ(s.Zone(c)->Limit, extent);
    EXPECT_GE(s.Zone(s.a)->Limit, m);
}

TEST(ExDockVIDTree, ATabHostLeftWithOneFormInAPanelHandsItsPlaceToThatForm)
{
    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 300);
    TExForm* c = f.Tool("C", 1300, 300);
    DockFixture::Drag(b, CaptionPoint(b), a->ClientToScreen({a->ClientWidth() / 2, -5}));
    TExDockTabHostForm* host = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a))->Host();
    ManualDock(*host, f.Panel(3));
    ManualDock(*c, f.Panel(3), host, TAlign::alRight);
    // Floating B leaves the tab host with one form. The host closes, and A takes its zone in the
    // panel, next to C.
    ManualFloat(*b, Bounds(1300, 500, 200, 150));
    DockFixture::Settle();
    EXPECT_EQ(GlobalDockManager()->DockableFormCount(), 0) << "the host closed itself";
    EXPECT_EQ(HostDockSite(*a), f.Panel(3)) << "A took the host's place";
    EXPECT_TRUE(ControlVisible(*a));
    EXPECT_EQ(ControlsInOrder(TreeOf(f.Panel(3))), (std::vector<TWinControlCore*>{a, c}));
    EXPECT_GT(a->Width(), 20);
    // Back in the tree as a docked form, A again sits below its 18-pixel caption bar.
    EXPECT_EQ(a->Top(), 18) << "below its caption bar";

    // Alone in the panel as well.
    ManualFloat(*c, Bounds(1300, 100, 200, 150));
    TExForm* d = f.Tool("D", 1000, 500);
    DockFixture::Drag(d, CaptionPoint(d), a->ClientToScreen({a->ClientWidth() / 2, -5}));
    ASSERT_NE(dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a)), nullptr);
    ManualFloat(*d, Bounds(1300, 500, 200, 150));
    DockFixture::Settle();
    EXPECT_EQ(HostDockSite(*a), f.Panel(3));
    EXPECT_EQ(a->Top(), 18);
    EXPECT_GT(a->Height(), 20);
}

namespace {

int ExtentOfZone(TExDockZone* zone)
{
    // A zone's size along its parent's axis: where it ends minus where it begins.
    return zone->Limit - zone->LimitBegin();
}

// A side-by-side host of B and C, C dropped at `side` of B.
TExDockConjoinHostForm* JoinSideBySide(DockFixture& f, TExForm*& b, TExForm*& c, bool stacked)
{
    b = f.Tool("B", 1300, 100);
    c = f.Tool("C", 1300, 300);
    // With stacked, C is dropped 5 pixels above B's bottom edge, centred. Otherwise it is dropped
    // 5 pixels in from B's right edge, halfway down. Returns null if the drop made no side-by-side
    // host.
    const TPoint target = stacked ? b->ClientToScreen({b->ClientWidth() / 2, b->ClientHeight() - 5})
                                  : b->ClientToScreen({b->ClientWidth() - 5, b->ClientHeight() / 2});
    DockFixture::Drag(c, CaptionPoint(c), target);
    auto* conjoin = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*b));
    return conjoin ? conjoin->Host() : nullptr;
}

} // namespace

TEST(ExDockVIDTree, ASideBySideHostBroughtIntoAPanelKeepsTheSizesItsFormsHadInIt)
{
    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    TExDockPanel* panel = f.Panel(0);
    ManualDock(*a, panel);
    TExForm* b = nullptr;
    TExForm* c = nullptr;
    TExDockConjoinHostForm* host = JoinSideBySide(f, b, c, true);
    ASSERT_NE(host, nullptr);
    auto& hostTree = *dynamic_cast<TExDockTree*>(host->Panel()->DockManager());
    const int bSize = ExtentOfZone(hostTree.FindZone(b, false));
    const int cSize = ExtentOfZone(hostTree.FindZone(c, false));
    // Two different sizes let the test tell the host's own split apart from an even one.
    ASSERT_NE(bSize, cSize) << "sizes that tell the host's own split from an even one";
    ManualDock(*host, panel, a, TAlign::alBottom);
    DockFixture::Settle();
    TExDockVIDTree& tree = TreeOf(panel);
    ASSERT_EQ(ControlsInOrder(tree), (std::vector<TWinControlCore*>{a, b, c}));
    const int extent = panel->ClientHeight();
    // The panel must be taller than both sizes together, or A could not give up the room the test
    // expects.
    ASSERT_GT(extent, 2 * (bSize + cSize)) << "room for the host's own height";
    EXPECT_NEAR(ExtentOfZone(tree.FindZone(b, false)), bSize, 1);
    EXPECT_NEAR(ExtentOfZone(tree.FindZone(c, false)), cSize, 1);
    // A's zone shrinks to whatever B and C leave of the panel's height.
    EXPECT_NEAR(ExtentOfZone(tree.FindZone(a, false)), extent - bSize - cSize, 1) << "A gave the room";
}

TEST(ExDockVIDTree, ASideBySideHostBroughtIntoAPanelSharesThePanelsWidthAsItSharedItsOwn)
{
    DockFixture f(MakeVID);
    TExForm* a = f.Tool("A", 1000, 100);
    TExDockPanel* panel = f.Panel(0);
    ManualDock(*a, panel);
    TExForm* b = nullptr;
    TExForm* c = nullptr;
    TExDockConjoinHostForm* host = JoinSideBySide(f, b, c, false);
    ASSERT_NE(host, nullptr);
    auto& hostTree = *dynamic_cast<TExDockTree*>(host->Panel()->DockManager());
    const TRect hostClient = hostTree.SiteClientRect();
    // B's share of the host's width. For example, 0.5 of a 300-pixel panel is expected to give B
    // 150 pixels.
    const double bShare = static_cast<double>(ExtentOfZone(hostTree.FindZone(b, false))) / hostClient.Width();
    ManualDock(*host, panel, a, TAlign::alBottom);
    DockFixture::Settle();
    TExDockVIDTree& tree = TreeOf(panel);
    ASSERT_EQ(ControlsInOrder(tree), (std::vector<TWinControlCore*>{a, b, c}));
    TExDockZone* zb = tree.FindZone(b, false);
    TExDockZone* zc = tree.FindZone(c, false);
    // B and C stay together under one parent zone, which sits in the panel's stack below A.
    EXPECT_EQ(zb->Parent, zc->Parent);
    EXPECT_EQ(zb->Parent->Orientation, TDockOrientation::doVertical);
    EXPECT_NEAR(ExtentOfZone(zb), bShare * panel->ClientWidth(), 1.0);
    EXPECT_EQ(zc->Limit, panel->ClientWidth());
    // The parent zone's extent in the stack equals the height the host's client had.
    EXPECT_NEAR(zb->Parent->Limit - zb->Parent->LimitBegin(), hostClient.Height(), 1) << "the host's own height";
}

TEST(ExDockVIDTree, ATabHostMadeOnADockedFormsCaptionTakesTheWholeZoneOfThatForm)
{
    DockFixture f(MakeVID);
    Stacked s(f);
    TExForm* c = f.Tool("C", 1300, 100);
    ManualDock(*c, s.panel, s.b, TAlign::alBottom);
    // B's extent before the drop, which includes the splitter below B, because C follows it.
    const int before = ExtentOfZone(s.Zone(s.b));
    TExForm* d = f.Tool("D", 1300, 300);
    const TPoint caption = s.panel->ClientToScreen({20, s.Zone(s.b)->ZoneRect().Top + 8});
    DockFixture::Drag(d, CaptionPoint(d), caption);
    DockFixture::Settle();
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*s.b));
    ASSERT_NE(pages, nullptr);
    TExDockTabHostForm* host = pages->Host();
    ASSERT_EQ(ControlsInOrder(s.Tree()), (std::vector<TWinControlCore*>{s.a, host, c}));
    EXPECT_EQ(ExtentOfZone(s.Zone(host)), before) << "with the splitter below B";
}

TEST(ExDockVIDTree, TheCloseButtonIsClassicWithoutThemesAndTheWindowsOwnOnATallCaptionBar)
{
    DockFixture f(MakeVID);
    Stacked s(f);
    TExDockVIDTree& tree = s.Tree();
    TExThemeServices& themes = CurrentThemeServices();
    auto button = [&](bool pressed) {
        // Sets A's pressed flag, then grabs the button rect from the panel. The rect starts
        // RightOffset in from A's right edge and VerticalOffset below the zone's top.
        static_cast<TExDockAdvZone*>(s.Zone(s.a))->CloseButtonDown = pressed;
        const TRect zone = s.Zone(s.a)->ZoneRect();
        const int right = s.a->Left() + s.a->Width();
        const QRect r(right - tree.RightOffset - tree.ButtonWidth, zone.Top + tree.VerticalOffset, tree.ButtonWidth,
                      tree.ButtonHeight);
        return s.panel->Widget()->grab().toImage().copy(r).convertToFormat(QImage::Format_RGB32);
    };
    themes.SetThemesEnabled(false);
    const QImage classic = button(false);
    const QImage classicDown = button(true);
    themes.SetThemesEnabled(true);
    const QImage small = button(false);
    // Raising the bar above 18 pixels switches to the full-size themed button.
    tree.SetGrabbersSize(24);
    const QImage normal = button(false);
    const QImage normalDown = button(true);
    // Size and pressed flag are restored so they do not affect later painting of this tree.
    tree.SetGrabbersSize(18);
    static_cast<TExDockAdvZone*>(s.Zone(s.a))->CloseButtonDown = false;
    EXPECT_NE(classic, small) << "without themes the classic caption button";
    EXPECT_NE(classic, classicDown) << "pushed in";
    EXPECT_NE(small, normal) << "a caption bar over 18 pixels has the full-size button";
    EXPECT_NE(normal, normalDown);
    // The classic button's frame: light at the top left, dark at the bottom right.
    EXPECT_GT(QColor(classic.pixel(0, 0)).lightness(), QColor(classic.pixel(classic.width() - 1, classic.height() - 1)).lightness());
}

TEST(ExDockVIDTree, ATabHostDroppedOnADockedFormsCaptionTakesThatFormAsItsFirstPageInItsPlace)
{
    DockFixture f(MakeVID);
    Stacked s(f);
    TExForm* c = f.Tool("C", 1300, 100);
    ManualDock(*c, s.panel, s.b, TAlign::alBottom);
    const int before = ExtentOfZone(s.Zone(s.b));
    TExForm* d = f.Tool("D", 1300, 300);
    TExForm* e = f.Tool("E", 1300, 500);
    // D and E are joined into a tab host, which is moved clear of the panel before being dragged
    // by its caption.
    DockFixture::Drag(e, CaptionPoint(e), d->ClientToScreen({d->ClientWidth() / 2, -5}));
    auto* dragged = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*d));
    ASSERT_NE(dragged, nullptr);
    TExDockTabHostForm* tabs = dragged->Host();
    tabs->move(1300, 300);
    const TPoint caption = s.panel->ClientToScreen({20, s.Zone(s.b)->ZoneRect().Top + 8});
    DockFixture::Drag(tabs, CaptionPoint(tabs), caption);
    DockFixture::Settle();
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*s.b));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(HostDockSite(*d), pages);
    EXPECT_EQ(HostDockSite(*e), pages);
    ASSERT_EQ(pages->PageCount(), 3);
    // B, the form already in the zone, becomes the first page, ahead of the pages the host
    // brought.
    EXPECT_EQ(pages->Pages(0), pages->PageOfControl(s.b)) << "B is the first page";
    TExDockTabHostForm* host = pages->Host();
    ASSERT_EQ(ControlsInOrder(s.Tree()), (std::vector<TWinControlCore*>{s.a, host, c})) << "where B was";
    // The new host keeps roughly B's extent; the tolerance is 4 pixels.
    EXPECT_NEAR(ExtentOfZone(s.Zone(host)), before, 4);
}
