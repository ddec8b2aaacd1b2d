// Dock server, dock clients and the global procedures: the panels and splitters a server makes,
// the docking test, the drop side of a point, one dock control per form, and the clean-up of the
// hooks and of the current client when a dock control goes before its form.

#include "DockFixture.h"

#include "Platform/controls/Menus.h"
#include "Platform/core/Exceptions.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ExDockServer, AttachingAStyleMakesThePanelsAndSplitters)
{
    DockFixture f;
    // names and aligns follow the same index order as Panel(i) and SplitterAt(i): left, right,
    // top, bottom.
    const char* names[] = {"LeftDockPanel", "RightDockPanel", "TopDockPanel", "BottomDockPanel"};
    const TAlign aligns[] = {TAlign::alLeft, TAlign::alRight, TAlign::alTop, TAlign::alBottom};
    for (int i = 0; i < 4; ++i) {
        TExDockPanel* panel = f.Panel(i);
        ASSERT_NE(panel, nullptr) << i;
        EXPECT_EQ(panel->Name(), names[i]);
        EXPECT_EQ(AlignOf(*panel), aligns[i]);
        EXPECT_EQ(panel->Parent(), &f.main);
        EXPECT_EQ(panel->DockServer(), f.server);
        EXPECT_EQ(f.server->DockPanelWithAlign(aligns[i]), panel);
        EXPECT_TRUE(IsDockSite(*panel));
        EXPECT_NE(panel->ExDockManager(), nullptr) << "the style names the zone tree";
        ASSERT_NE(f.server->SplitterAt(i), nullptr);
        EXPECT_FALSE(f.server->SplitterAt(i)->isVisibleTo(&f.main)) << "splitters show with their panel";
        // Left and right panels (i < 2) size by width, top and bottom by height.
        const bool across = i < 2;
        EXPECT_EQ(across ? panel->Width() : panel->Height(), 0) << "a panel starts collapsed";
    }
    // Index 4 is the slot for the custom panel; it stays empty unless OnCustomPanel fills it, as
    // the later test shows.
    EXPECT_EQ(f.server->DockPanelAt(4), nullptr);
    EXPECT_EQ(f.server->SplitterAt(4), nullptr);
    EXPECT_EQ(f.server->DockPanelWithAlign(TAlign::alClient), nullptr);

    TExDockPanel* left = f.Panel(0);
    // Setting the style that is already attached keeps the same panel objects.
    f.server->SetDockStyle(f.style);
    EXPECT_EQ(f.Panel(0), left) << "the same style again changes nothing";
}

TEST(ExDockServer, TheSplittersShowTheSplitCursorsAndTheCustomOneNone)
{
    DockFixture f;
    // There are five entries: the four side splitters, then the custom slot at 4. That slot's
    // style names BlankCursor even though it has no splitter widget.
    const Qt::CursorShape expected[] = {Qt::SplitHCursor, Qt::SplitHCursor, Qt::SplitVCursor, Qt::SplitVCursor,
                                        Qt::BlankCursor};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.server->SplitterStyleAt(i).Cursor(), expected[i]) << i;
    // Only the four real splitters are checked for their widget cursor.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.server->SplitterAt(i)->cursor().shape(), expected[i]) << i;
}

TEST(ExDockServer, DestroyingOneSplitterFreesAllPanelsAndSplitters)
{
    DockFixture f;
    // Deleting any one splitter, here the top one, tears down the whole set, so every slot from 0
    // to 4 reads nullptr.
    delete f.server->SplitterAt(2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.server->DockPanelAt(i), nullptr) << i;
        EXPECT_EQ(f.server->SplitterAt(i), nullptr) << i;
    }
}

TEST(ExDockServer, TheCustomPanelComesFromTheEvent)
{
    TExForm main(nullptr);
    main.resize(400, 300);
    auto* style = new TExDockBasicStyle(&main);
    auto* server = new TExDockServer(&main);
    // The event sets parent and align through its reference parameters. With alClient the server
    // adds a panel at index 4 named CustomDockPanel and flagged IsCustomPanel, with no splitter.
    server->OnCustomPanel = [&](TExDockServer*, QWidget*& parent, TAlign& align) {
        parent = &main;
        align = TAlign::alClient;
    };
    server->SetDockStyle(style);
    ASSERT_NE(server->DockPanelAt(4), nullptr);
    EXPECT_EQ(server->DockPanelAt(4)->Name(), "CustomDockPanel");
    EXPECT_TRUE(server->DockPanelAt(4)->IsCustomPanel);
    EXPECT_EQ(server->SplitterAt(4), nullptr);
}

TEST(ExDockServer, PanelsOpenToTheClientsSizeAndRememberTheirOwnWhenTheyCollapse)
{
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    // A client width of 0 still opens the left panel 100 wide, and the panel's splitter shows with
    // it.
    DockFixture::ClientOf(tool)->SetLRDockWidth(0);
    ManualDock(*tool, f.Panel(0));
    EXPECT_EQ(f.Panel(0)->Width(), 100) << "a width of 0 opens 100 wide";
    EXPECT_TRUE(f.server->SplitterAt(0)->isVisibleTo(&f.main));

    TExForm* bottom = f.Tool("Bottom");
    DockFixture::ClientOf(bottom)->SetTBDockHeight(140);
    ManualDock(*bottom, f.Panel(3));
    EXPECT_EQ(f.Panel(3)->Height(), 140);
    // The bottom panel grows upward: its bottom edge stays at 600 while its height becomes 140.
    EXPECT_EQ(f.Panel(3)->BoundsRect().Bottom, 600);
    // Hiding the panel drops its height to 0, but its own TBDockHeight keeps 140, so showing it
    // again with the bottom form restores 140.
    f.Panel(3)->ShowDockPanel(false, nullptr, false);
    EXPECT_EQ(f.Panel(3)->Height(), 0);
    EXPECT_EQ(TBDockHeight(*f.Panel(3)), 140) << "the panel keeps its own height";
    f.Panel(3)->ShowDockPanel(true, bottom, false);
    EXPECT_EQ(f.Panel(3)->Height(), 140);
}

TEST(ExDockServer, AnotherDockControlOnTheSameFormIsRefused)
{
    DockFixture f;
    // The fixture already put a TExDockServer on main, so a client on the same form throws
    // EInvalidOperation with this exact message. Afterwards no client is found and the server is
    // unchanged.
    try {
        new TExDockClient(&f.main);
        // Reached only if the constructor returns, which marks the test failed.
        ADD_FAILURE();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Only one TExDockServer allowed on each form. Cannot add another TExDockClient");
    }
    EXPECT_EQ(FindDockClientOf(&f.main), nullptr);
    EXPECT_EQ(FindDockServerOf(&f.main), f.server);
}

TEST(ExDockGlobals, DropSideOfEachPoint)
{
    TExForm form(nullptr);
    // The form sits at (200, 200) on screen and is 100×100. Points are given in client
    // coordinates, and each preview is moved by 200,200 into screen coordinates before it is
    // compared.
    form.setGeometry(200, 200, 100, 100);
    form.show();
    // The table shows a 20-pixel band along each edge: x<20 is left, y<20 is top, x>=80 is right,
    // y>=80 is bottom, and the rest is client. Corners resolve as listed, for example (0,0) is
    // left, (79,19) is top and (99,99) is right. Edge previews cover half the form and the client
    // preview is inset by 20. Points outside the form give alNone.
    struct Case {
        TPoint p;
        TAlign side;
        TRect preview; // client coordinates
    } cases[] = {
        {{19, 50}, TAlign::alLeft, Rect(0, 0, 50, 100)},     {{0, 0}, TAlign::alLeft, Rect(0, 0, 50, 100)},
        {{20, 10}, TAlign::alTop, Rect(0, 0, 100, 50)},      {{79, 19}, TAlign::alTop, Rect(0, 0, 100, 50)},
        {{80, 50}, TAlign::alRight, Rect(50, 0, 100, 100)},  {{99, 99}, TAlign::alRight, Rect(50, 0, 100, 100)},
        {{50, 80}, TAlign::alBottom, Rect(0, 50, 100, 100)}, {{20, 99}, TAlign::alBottom, Rect(0, 50, 100, 100)},
        {{50, 50}, TAlign::alClient, Rect(20, 20, 80, 80)},  {{20, 20}, TAlign::alClient, Rect(20, 20, 80, 80)},
        {{100, 50}, TAlign::alNone, Rect(1, 2, 3, 4)},       {{-1, 50}, TAlign::alNone, Rect(1, 2, 3, 4)},
    };
    for (const Case& c : cases) {
        // r starts as the rectangle (1,2,3,4) so that the alNone cases can show it was left
        // untouched.
        TRect r = Rect(1, 2, 3, 4);
        EXPECT_EQ(DockSideAtPoint(&form, r, c.p), c.side) << c.p.X << "," << c.p.Y;
        TRect expected = c.preview;
        if (c.side != TAlign::alNone)
            OffsetRect(expected, 200, 200);
        EXPECT_EQ(r, expected) << c.p.X << "," << c.p.Y;
    }
    TRect r;
    // A null form gives alNone.
    EXPECT_EQ(DockSideAtPoint(nullptr, r, {1, 1}), TAlign::alNone);
}

TEST(ExDockGlobals, TheDockingTestFollowsThePermissions)
{
    DockFixture f;
    TExForm* a = f.Tool("A");
    TExForm* b = f.Tool("B", 1000, 400);
    EXPECT_TRUE(CanDockOnto(f.Panel(2), a, nullptr, TAlign::alNone));
    // With top docking off, the top panel still exists, but CanDockOnto refuses it.
    f.server->SetTopDock(false);
    EXPECT_NE(f.Panel(2), nullptr) << "the top panel stays";
    EXPECT_FALSE(CanDockOnto(f.Panel(2), a, nullptr, TAlign::alNone)) << "but takes nobody";
    EXPECT_TRUE(CanDockOnto(f.Panel(0), a, nullptr, TAlign::alNone));
    // Each client flag blocks its own kind of target: LeftDock blocks panel 0, EachOtherDock
    // blocks docking onto another form, and EnableDock blocks every target and turns DragKind into
    // dkDrag (a client's form otherwise has dkDock).
    DockFixture::ClientOf(a)->SetLeftDock(false);
    EXPECT_FALSE(CanDockOnto(f.Panel(0), a, nullptr, TAlign::alNone));
    EXPECT_TRUE(CanDockOnto(b, a, nullptr, TAlign::alNone)) << "forms dock onto each other";
    DockFixture::ClientOf(a)->SetEachOtherDock(false);
    EXPECT_FALSE(CanDockOnto(b, a, nullptr, TAlign::alNone));
    DockFixture::ClientOf(a)->SetEnableDock(false);
    EXPECT_FALSE(CanDockOnto(f.Panel(1), a, nullptr, TAlign::alNone));
    EXPECT_EQ(DragKind(*a), TDragKind::dkDrag);

    // A form without a TExDockClient can never dock.
    TExForm plain(nullptr);
    EXPECT_FALSE(CanDockOnto(f.Panel(1), &plain, nullptr, TAlign::alNone)) << "no dock client";
}

TEST(ExDockGlobals, StylesOfDifferentKindsDoNotMix)
{
    DockFixture f;
    TExForm* a = f.Tool("A");
    TExDockAdvStyle other(nullptr);
    // A client given a style of another kind than the server's may not dock on the server's
    // panels.
    DockFixture::ClientOf(a)->SetDockStyle(&other);
    EXPECT_FALSE(CanDockOnto(f.Panel(0), a, nullptr, TAlign::alNone));
    // The style is cleared before the local other is destroyed at the end of the scope.
    DockFixture::ClientOf(a)->SetDockStyle(nullptr);
}

TEST(ExDockClient, AFreedClientIsNeverLeftAsTheCurrentOne)
{
    DockFixture f;
    TExForm* a = f.Tool("A");
    SetCurrentDockClient(DockFixture::ClientOf(a));
    // Clearing f.tools frees A's form; the current client must then read nullptr.
    f.tools.clear();
    EXPECT_EQ(CurrentDockClient(), nullptr);
    TExForm* b = f.Tool("B");
    // With no current client, the next client made takes the slot.
    EXPECT_EQ(CurrentDockClient(), DockFixture::ClientOf(b)) << "the first client made becomes the current one";
    // Deleting the client itself, not its form, clears the slot too.
    delete DockFixture::ClientOf(b);
    EXPECT_EQ(CurrentDockClient(), nullptr);
}

TEST(ExDockClient, ADockControlThatGoesBeforeItsFormGivesBackTheFormsHandlers)
{
    TExForm form(nullptr);
    std::vector<std::string> calls;
    form.OnCreate = [&](TObject*) { calls.push_back("create"); };
    form.OnClose = [&](TObject*, TCloseAction& action) {
        calls.push_back("close");
        action = TCloseAction::caNone;
    };
    int messages = 0;
    // The form's own window procedure is wrapped so the test can count the messages that reach it.
    const TWndMethod original = form.WindowProc;
    form.WindowProc = [&](TMessage& m) {
        ++messages;
        original(m);
    };
    // The client hooks the form. The first DoCreate shows that the hook still passes OnCreate on
    // to the form's handler.
    auto* client = new TExDockClient(&form);
    form.DoCreate();
    EXPECT_EQ(calls, std::vector<std::string>{"create"}) << "the hook passes OnCreate on";
    // Once the client is deleted the form's own handlers run again: DoCreate records a second
    // create, and close runs OnClose, whose caNone keeps the form shown.
    delete client;
    form.DoCreate();
    form.show();
    form.close();
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "create", "close"}));
    EXPECT_TRUE(form.isVisible()) << "the form's own handler decides again";
    const int before = messages;
    // Exactly one more message passes through the wrapper, so the window procedure is the wrapped
    // one again.
    form.Perform(CM_TEXTCHANGED);
    EXPECT_EQ(messages, before + 1) << "the window procedure is the form's own again";
}

TEST(ExDockClient, AClientMakesItsFormAFramelessDockableToolWindow)
{
    DockFixture f;
    TExForm* a = f.Tool("A");
    EXPECT_EQ(DragKind(*a), TDragKind::dkDock);
    EXPECT_EQ(DragMode(*a), TDragMode::dmAutomatic);
    EXPECT_TRUE(a->windowFlags().testFlag(Qt::FramelessWindowHint));
    // A floating client form is registered with the global manager as a dock site, and it is
    // unregistered once it is freed.
    EXPECT_TRUE(GlobalDockManager()->IsRegisteredDockSite(a));
    EXPECT_EQ(DockFixture::ClientOf(a)->LRDockWidth(), 100);
    EXPECT_EQ(DockFixture::ClientOf(a)->TBDockHeight(), 100);
    f.tools.clear();
    EXPECT_FALSE(GlobalDockManager()->IsRegisteredDockSite(a)) << "no freed form stays registered";
}

// A right click in a floating form's caption pops the client's menu up at the cursor when the
// button comes up, for the form; a menu that goes is forgotten, and a host's client takes the
// menu of the client that made the host.
TEST(ExDockClient, ARightClickInTheCaptionPopsTheMenuUpForTheForm)
{
    DockFixture f;
    TExForm* a = f.Tool("A");
    TExDockClient* client = DockFixture::ClientOf(a);
    auto* menu = new TPopupMenu(a); // owned by the form
    auto* item = new TMenuItem(a);
    item->SetCaption("Hide");
    menu->Items()->Add(item);
    client->SetNCPopupMenu(menu);
    // Lets queued events settle before the mouse is used.
    QApplication::processEvents();

    const QPoint caption(40, 8);
    QTest::mousePress(a, Qt::RightButton, {}, caption);
    EXPECT_FALSE(menu->Menu()->isVisible()) << "the press alone shows nothing";
    bool shown = false;
    // The zero-delay timer runs when events are next processed, even inside the menu's own loop.
    // It records whether the menu is visible and then closes it, so the test does not wait on the
    // menu.
    QTimer::singleShot(0, [&] {
        shown = menu->Menu()->isVisible();
        menu->Menu()->close();
    });
    QTest::mouseRelease(a, Qt::RightButton, {}, caption);
    QApplication::processEvents();
    EXPECT_TRUE(shown);
    EXPECT_EQ(menu->PopupComponent, a);
    // PopupPoint is the screen position of the caption point, taken from the cursor.
    EXPECT_EQ(menu->PopupPoint(), TPoint::FromQt(a->mapToGlobal(caption)));

    TExDockTabHostForm host(nullptr);
    // Assign copies the client's settings into the host's client, including the menu.
    host.DockClient()->Assign(*client);
    EXPECT_EQ(host.DockClient()->NCPopupMenu(), menu);
    // Deleting the menu clears it from both clients, so neither keeps pointing at it.
    delete menu;
    EXPECT_EQ(client->NCPopupMenu(), nullptr);
    EXPECT_EQ(host.DockClient()->NCPopupMenu(), nullptr);
}
