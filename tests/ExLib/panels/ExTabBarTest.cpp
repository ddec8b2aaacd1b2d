// The tab bar: its layout and scroll buttons, selection rules, close buttons with their press
// and release, the modified cross, reordering by dragging, pop-up menus, the page list and the
// painter it falls back to.

#include "ExLib/run/buttons/ExSpeedButton.h"
#include "ExLib/run/panels/ExTabBar.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/controls/Forms.h"
#include "Platform/graphics/Colors.h"

#include <QContextMenuEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a form with one tab bar; closed records, in order, the caption of each tab
// reported through OnTabClosed.
struct TabBarFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TExTabBar* bar = new TExTabBar(&form, &form);
    std::vector<std::string> closed;

    TabBarFixture()
    {
        form.resize(400, 200);
        bar->OnTabClosed = [this](TObject*, TExTabBarItem* tab) { closed.push_back(tab->Caption()); };
    }
    TExTabBarItem* AddTab(const std::string& caption)
    {
        // Tabs are appended through the collection, so their index follows the order of AddTab
        // calls.
        TExTabBarItem* tab = bar->Tabs().Add();
        tab->SetCaption(caption);
        return tab;
    }
    int TextWidth(const std::string& s)
    {
        TCanvas canvas;
        // The width is measured with the modern painter's font; the static_cast relies on
        // CurrentPainter being a TExModernTabBarPainter.
        canvas.Font().Assign(static_cast<TExModernTabBarPainter&>(bar->CurrentPainter()).Font());
        return canvas.TextWidth(s);
    }
    QPoint CloseButtonOf(TExTabBarItem* tab)
    {
        const TRect r = bar->TabRect(tab);
        // The point 10 pixels in from a tab's top-left corner is where the close tests click to
        // hit its close button.
        return QPoint(r.Left + 10, r.Top + 10);
    }
    QImage Render()
    {
        // The bar is rendered into its own image so that pixel checks do not depend on the form
        // being shown.
        QImage image(bar->size(), QImage::Format_RGB32);
        bar->render(&image);
        return image;
    }
};

// A page list that records the pages it was asked to show.
class TPages : public TWinControl, public ITabBarPageList {
public:
    using TWinControl::TWinControl;
    // Each index is recorded in call order, so a test can see which pages were shown and when.
    void ShowPage(int index) override { Shown.push_back(index); }
    std::vector<int> Shown;
};

// A menu that records where it would open.
class TRecordingMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    // The point is recorded instead of opening a menu, so a test can count how often Popup was
    // called.
    void Popup(int x, int y, const TRect*) override { Points.push_back({x, y}); }
    std::vector<TPoint> Points;
};

} // namespace

TEST_F(TabBarFixture, TheBrowserFramesBarLaysItsTabsOutFromTheMargin)
{
    // With no alignment, SetBounds keeps the 100x22 size instead of the bar being stretched across
    // the form.
    SetAlign(*bar, TAlign::alNone);
    bar->SetBounds(3, 3, 100, 22);
    bar->SetOrientation(TExTabBarOrientation::toBottom);
    bar->SetCloseButton(false);
    bar->SetMargin(2);
    TExTabBarItem* preview = AddTab("Preview");
    TExTabBarItem* source = AddTab("Source");
    // The first tab added is selected without being asked.
    EXPECT_EQ(bar->SelectedTab(), preview);
    const TRect first = bar->TabRect(preview);
    EXPECT_EQ(first.Left, 2);
    EXPECT_EQ(first.Top, 0);
    // A tab is 11 pixels wider than its caption when there is no close button, e.g. a 40-pixel
    // caption gives a 51-pixel tab.
    EXPECT_EQ(first.Width(), TextWidth("Preview") + 11);
    // Each tab starts one pixel after the previous tab's Right.
    EXPECT_EQ(bar->TabRect(source).Left, first.Right + 1);
    // The line toward the page is the upper edge.
    const QImage image = Render();
    // With tabs at the bottom, the upper row is black at the last column and the lower row is not.
    EXPECT_EQ(image.pixelColor(99, 0), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(99, 21), QColor(Qt::black));
}

TEST_F(TabBarFixture, TooManyTabsBringScrollButtonsAndSelectingTheLastScrollsItIntoView)
{
    bar->SetBounds(0, 0, 200, 23);
    std::vector<TExTabBarItem*> tabs;
    for (int i = 0; i < 8; ++i)
        tabs.push_back(AddTab("Document " + std::to_string(i)));
    ASSERT_NE(bar->ScrollButtonLeft(), nullptr);
    // For a 200x23 bar the 12x12 buttons sit at x 174 and 186, both at y 9, in the bar's lower
    // right.
    EXPECT_EQ(bar->ScrollButtonLeft()->BoundsRect(), Bounds(200 - 26, 23 - 14, 12, 12));
    EXPECT_EQ(bar->ScrollButtonRight()->BoundsRect(), Bounds(200 - 14, 23 - 14, 12, 12));
    // The tab area shrinks to 172 so that the tabs stop short of the buttons.
    EXPECT_EQ(bar->BarWidth(), 200 - 26 - 2);
    EXPECT_FALSE(bar->ScrollButtonLeft()->Enabled());
    EXPECT_TRUE(bar->ScrollButtonRight()->Enabled());

    // Selecting the last tab scrolls until it fits inside BarWidth.
    tabs.back()->SetSelected(true);
    EXPECT_GT(bar->LeftIndex(), 0);
    EXPECT_LE(bar->TabRect(tabs.back()).Right, bar->BarWidth());
    // Whichever tab LeftIndex names is drawn from x = 0.
    EXPECT_EQ(bar->TabRect(tabs[static_cast<size_t>(bar->LeftIndex())]).Left, 0);
    EXPECT_TRUE(bar->ScrollButtonLeft()->Enabled());
    // Selecting the first tab again scrolls all the way back.
    tabs.front()->SetSelected(true);
    EXPECT_EQ(bar->LeftIndex(), 0);
    // Unscrolled, the first tab starts at 6 rather than at 0.
    EXPECT_EQ(bar->TabRect(tabs.front()).Left, 6);

    while (bar->Tabs().Count() > 1)
        bar->Tabs().Delete(1);
    // Pending events are run before the buttons are checked gone.
    QApplication::processEvents();
    EXPECT_EQ(bar->ScrollButtonLeft(), nullptr);
    EXPECT_EQ(bar->BarWidth(), 200);
}

TEST_F(TabBarFixture, OnlySelectableTabsAreSelectedAndHidingTheSelectedOneMovesOn)
{
    TExTabBarItem* a = AddTab("a");
    TExTabBarItem* b = AddTab("b");
    TExTabBarItem* c = AddTab("c");
    c->SetEnabled(false);
    // A disabled tab cannot be selected, so the selection stays on a.
    c->SetSelected(true);
    EXPECT_EQ(bar->SelectedTab(), a);
    b->SetSelected(true);
    b->SetVisible(false); // the next selectable is c, which is disabled: the previous one
    EXPECT_EQ(bar->SelectedTab(), a);
    b->SetVisible(true);
    c->SetEnabled(true);
    b->SetSelected(true);
    b->SetVisible(false);
    // Once c is enabled, hiding the selected b moves the selection forward to c.
    EXPECT_EQ(bar->SelectedTab(), c);
    bar->SetAllowUnselected(true);
    c->SetVisible(false);
    // With unselected allowed, hiding the last selectable tab leaves nothing selected instead of
    // falling back to a.
    EXPECT_EQ(bar->SelectedTab(), nullptr);

    bool refuse = true;
    // OnTabSelecting can veto a selection; while refuse is true nothing gets selected.
    bar->OnTabSelecting = [&](TObject*, TExTabBarItem*, bool& allow) { allow = !refuse; };
    a->SetSelected(true);
    EXPECT_EQ(bar->SelectedTab(), nullptr);
    refuse = false;
    a->SetSelected(true);
    EXPECT_TRUE(a->Selected());
}

TEST_F(TabBarFixture, WithSelectBeforeCloseTheFirstClickOnlySelects)
{
    form.show();
    AddTab("first");
    TExTabBarItem* second = AddTab("second");
    bar->SelectBeforeClose = true;
    // The first click on an unselected tab's close button only selects it and reports no close.
    QTest::mouseClick(bar, Qt::LeftButton, {}, CloseButtonOf(second));
    EXPECT_TRUE(second->Selected());
    EXPECT_TRUE(closed.empty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, CloseButtonOf(second));
    EXPECT_EQ(closed, (std::vector<std::string>{"second"}));
    // The closed tab is also removed from the collection.
    EXPECT_EQ(bar->Tabs().Count(), 1);
}

TEST_F(TabBarFixture, ACloseButtonClosesOnlyWhenReleasedOverIt)
{
    form.show();
    TExTabBarItem* tab = AddTab("doc");
    const QPoint button = CloseButtonOf(tab);
    QTest::mousePress(bar, Qt::LeftButton, {}, button);
    // Pressing marks the tab's close button as down; moving off clears it, and a release there
    // closes nothing.
    EXPECT_EQ(bar->CloseButtonDown(), tab);
    QTest::mouseMove(bar, QPoint(button.x() + 40, button.y()));
    EXPECT_EQ(bar->CloseButtonDown(), nullptr);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(button.x() + 40, button.y()));
    EXPECT_TRUE(closed.empty());

    QTest::mousePress(bar, Qt::LeftButton, {}, button);
    QTest::mouseMove(bar, QPoint(button.x() + 40, button.y()));
    QTest::mouseMove(bar, button);
    // Moving back over the button restores the pressed state, so the release closes.
    EXPECT_EQ(bar->CloseButtonDown(), tab);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, button);
    EXPECT_EQ(closed, (std::vector<std::string>{"doc"}));
    EXPECT_EQ(bar->Tabs().Count(), 0);
}

TEST_F(TabBarFixture, ARefusedCloseKeepsTheTabAndAnUnfreedCloseKeepsItVisible)
{
    form.show();
    TExTabBarItem* tab = AddTab("doc");
    // A refused OnTabClosing stops even the press from marking the button down.
    bar->OnTabClosing = [](TObject*, TExTabBarItem*, bool& allow) { allow = false; };
    QTest::mousePress(bar, Qt::LeftButton, {}, CloseButtonOf(tab));
    EXPECT_EQ(bar->CloseButtonDown(), nullptr);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, CloseButtonOf(tab));
    EXPECT_TRUE(closed.empty());

    bar->OnTabClosing = nullptr;
    // With AutoFreeClosed off, OnTabClosed still reports the close but the tab stays in the list
    // and visible.
    bar->AutoFreeClosed = false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, CloseButtonOf(tab));
    EXPECT_EQ(closed, (std::vector<std::string>{"doc"}));
    EXPECT_EQ(bar->Tabs().Count(), 1);
    EXPECT_TRUE(tab->Visible());
}

TEST_F(TabBarFixture, AModifiedTabShowsARedCrossWithItsCentreCleared)
{
    bar->SetBounds(0, 0, 200, 23);
    AddTab("selected");
    TExTabBarItem* other = AddTab("other");
    other->SetModified(true);
    TCanvas measure;
    // The close button's rectangle comes from the painter, given the tab's rectangle.
    const TRect c = bar->CurrentPainter().CloseButtonBounds(measure, *other, bar->TabRect(other));
    const QImage image = Render();
    int red = 0;
    // Pure red pixels inside the button's rectangle are counted; more than 4 count as a drawn
    // cross.
    for (int x = c.Left; x < c.Right; ++x)
        for (int y = c.Top; y < c.Bottom; ++y)
            red += image.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_GT(red, 4);
    // The centre of the cross is the close button's background.
    EXPECT_EQ(image.pixelColor((c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2), QColor(Qt::white));
}

TEST_F(TabBarFixture, DraggingTheSelectedTabMovesItToTheDropTarget)
{
    bar->AllowTabMoving = true;
    TExTabBarItem* a = AddTab("a");
    AddTab("b");
    TExTabBarItem* c = AddTab("c");
    const TRect target = bar->TabRect(c);
    const TPoint over{target.Left + 20, target.Top + 5};
    // Over c, DragOverAt accepts and c becomes the drop target; the dragged tab is the selected
    // one, a.
    EXPECT_TRUE(bar->DragOverAt(over));
    EXPECT_EQ(bar->DropTarget(), c);
    EXPECT_FALSE(bar->DragOverAt({bar->TabRect(a).Left + 20, 5})); // over the dragged tab itself
    EXPECT_EQ(bar->DropTarget(), nullptr);
    bar->DragOverAt(over);
    bar->DragDropAt(over);
    // Dropping on c moves a from index 0 to 2 and clears the target.
    EXPECT_EQ(a->Index(), 2);
    EXPECT_EQ(bar->DropTarget(), nullptr);
    bar->DragOverAt({bar->TabRect(a).Left - 5, 5});
    // A cancelled drag clears whatever target was set.
    bar->DragCanceled();
    EXPECT_EQ(bar->DropTarget(), nullptr);
}

// The mouse drags the selected tab onto another, its move marker showing there; the form's
// OnDragOver is asked over a tab it may drop on, and a release elsewhere moves nothing.
TEST_F(TabBarFixture, TheMouseDragsATabOntoAnotherAndTheFormHearsOfIt)
{
    bar->AllowTabMoving = true;
    bar->SetCloseButton(false);
    bar->SetBounds(0, 0, 300, 23);
    TExTabBarItem* a = AddTab("a");
    AddTab("b");
    TExTabBarItem* c = AddTab("c");
    form.show();
    // The window must be exposed before the mouse events below can reach the bar.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    std::vector<std::string> log;
    bar->OnDragOver = [&](TObject*, TObject* source, int, int, TDragState, bool&) {
        log.push_back(source == bar ? "over from the bar" : "over");
    };
    bar->OnEndDrag = [&](TObject*, TObject* target, int, int) { log.push_back(target == bar ? "end on the bar" : "end"); };
    const auto centre = [&](TExTabBarItem* tab) {
        const TRect r = bar->TabRect(tab);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    QTest::mousePress(bar, Qt::LeftButton, {}, centre(a));
    // A move down from the press point comes before the move over c.
    QTest::mouseMove(bar, centre(a) + QPoint(0, 12));
    QTest::mouseMove(bar, centre(c));
    EXPECT_EQ(bar->DropTarget(), c);
    // The move marker: a strip at the target's right edge (it lies after the dragged tab).
    const TRect target = bar->TabRect(c);
    const QColor marker =
        ToQColor(static_cast<TExModernTabBarPainter&>(bar->CurrentPainter()).MoveDividerColor());
    // The marker colour is checked 3 pixels inside c's right edge at half height.
    EXPECT_EQ(Render().pixelColor(target.Right - 3, (target.Top + target.Bottom) / 2), marker);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, centre(c));
    EXPECT_EQ(a->Index(), 2);
    EXPECT_EQ(bar->DropTarget(), nullptr);
    ASSERT_FALSE(log.empty());
    // The first OnDragOver names the bar as source, and the last OnEndDrag names the bar as
    // target.
    EXPECT_EQ(log.front(), "over from the bar");
    EXPECT_EQ(log.back(), "end on the bar");

    // Released away from the tabs, nothing moves.
    log.clear();
    QTest::mousePress(bar, Qt::LeftButton, {}, centre(a));
    QTest::mouseMove(bar, centre(a) + QPoint(0, 12));
    // The release happens on the form, away from the bar, so OnEndDrag gets a target other than
    // the bar.
    QTest::mouseMove(&form, QPoint(200, 150));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(a->Index(), 2);
    EXPECT_EQ(bar->DropTarget(), nullptr);
    EXPECT_EQ(log.back(), "end");
}

TEST_F(TabBarFixture, ARightClickSelectsTheTabAndOpensItsMenu)
{
    form.show();
    AddTab("a");
    TExTabBarItem* b = AddTab("b");
    auto* menu = new TRecordingMenu(&form);
    b->SetPopupMenu(menu);
    const TRect r = bar->TabRect(b);
    // A right click 30 pixels into b selects it and opens b's own menu once.
    QTest::mouseClick(bar, Qt::RightButton, {}, QPoint(r.Left + 30, r.Top + 5));
    EXPECT_TRUE(b->Selected());
    ASSERT_EQ(menu->Points.size(), 1u);
    delete menu;
    // Freeing the menu clears the tab's link to it.
    EXPECT_EQ(b->PopupMenu(), nullptr);
}

TEST_F(TabBarFixture, ABarWithAMenuOfItsOwnShowsItAndLeavesTheTabsAlone)
{
    form.show();
    TExTabBarItem* a = AddTab("a");
    TExTabBarItem* b = AddTab("b");
    auto* tabMenu = new TRecordingMenu(&form);
    b->SetPopupMenu(tabMenu);
    auto* barMenu = new TRecordingMenu(&form);
    bar->SetPopupMenu(barMenu);
    const TRect r = bar->TabRect(b);
    const QPoint at(r.Left + 30, r.Top + 5);
    QTest::mouseClick(bar, Qt::RightButton, {}, at);
    // A context-menu request is sent directly, in addition to the right click.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QCoreApplication::sendEvent(bar, &request);
    // With a menu of its own, the bar opens that menu, leaves a selected and never opens b's menu.
    EXPECT_TRUE(a->Selected());
    EXPECT_TRUE(tabMenu->Points.empty());
    EXPECT_EQ(barMenu->Points.size(), 1u);
}

TEST_F(TabBarFixture, OnlyAPageListThatShowsPagesIsTaken)
{
    AddTab("a");
    TExTabBarItem* b = AddTab("b");
    auto* plain = new TWinControl(&form, &form);
    // A control that does not implement ITabBarPageList is refused, leaving PageList empty.
    bar->SetPageList(plain);
    EXPECT_EQ(bar->PageList(), nullptr);
    auto* pages = new TPages(&form, &form);
    bar->SetPageList(pages);
    EXPECT_EQ(bar->PageList(), pages);
    b->SetSelected(true);
    // The list shows page 0 for the selected a when it is set, then page 1 when b is selected.
    EXPECT_EQ(pages->Shown, (std::vector<int>{0, 1}));
    delete pages;
    // Freeing the page list clears the bar's link to it.
    EXPECT_EQ(bar->PageList(), nullptr);
}

TEST_F(TabBarFixture, AFreedPainterLeavesTheBarWithANewModernPainter)
{
    auto* painter = new TExModernTabBarPainter(&form);
    painter->SetColor(clYellow);
    bar->SetPainter(painter);
    EXPECT_EQ(&bar->CurrentPainter(), painter);
    // Freeing the painter clears Painter, and CurrentPainter then hands back a new modern painter
    // with clWindow instead of the freed painter's yellow.
    delete painter;
    EXPECT_EQ(bar->Painter(), nullptr);
    auto* fallback = dynamic_cast<TExModernTabBarPainter*>(&bar->CurrentPainter());
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->Color(), clWindow);
}

TEST_F(TabBarFixture, TheHintIsTheTabsOwnWhereItHasOne)
{
    bar->SetBarHint("The bar");
    TExTabBarItem* tab = AddTab("tab");
    tab->SetHint("The tab");
    form.show();
    const TRect r = bar->TabRect(tab);
    // Over a tab that has a hint, the bar shows the tab's hint.
    QTest::mouseMove(bar, QPoint(r.Left + 30, r.Top + 5));
    EXPECT_EQ(bar->Hint(), "The tab");
    tab->SetShowHint(false);
    // Once the tab's hint is switched off, a one-pixel move brings back the bar's own hint.
    QTest::mouseMove(bar, QPoint(r.Left + 31, r.Top + 5));
    EXPECT_EQ(bar->Hint(), "The bar");
}
