// The dock page control: a page per docked form with the form's caption and visibility, pages
// cycled with Ctrl+Tab, a right click that selects a tab, the rules between tab position, style
// and multi-line, the tabs' pictures, owner drawing, size, highlight and button look, their
// accelerators, and page events that fail.

#include "DockFixture.h"

#include "ExLib/run/docking/sites/ExDockTabRows.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/graphics/Colors.h"
#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTabBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct PageBench {
    PageBench()
    {
        main.setGeometry(100, 100, 400, 300);
        main.show();
        pages = new TExDockPageControl(nullptr, &main);
        pages->setGeometry(0, 0, 400, 300);
        SetControlDockSite(*pages, true);
        pages->show();
    }
    ~PageBench()
    {
        for (auto& f : forms)
            f->SetParent(nullptr);
    }
    TCustomForm* Dock(const std::string& name, bool visible = true)
    {
        auto form = std::make_unique<TCustomForm>(nullptr);
        form->SetName(name);
        form->SetCaption(name);
        form->resize(100, 80);
        form->setVisible(visible);
        ManualDock(*form, pages);
        forms.push_back(std::move(form));
        return forms.back().get();
    }
    TCustomForm main{nullptr};
    TExDockPageControl* pages;
    std::vector<std::unique_ptr<TCustomForm>> forms;
};

} // namespace

TEST(ExDockPageControl, EachDockedFormGetsAPageWithItsCaption)
{
    PageBench b;
    TCustomForm* one = b.Dock("One");
    TCustomForm* hidden = b.Dock("Hidden", false);
    ASSERT_EQ(b.pages->PageCount(), 2);
    EXPECT_EQ(b.pages->Tabs().Count(), 1) << "a hidden form's tab is not shown";
    EXPECT_EQ(b.pages->ActivePage(), b.pages->PageOfControl(one));
    EXPECT_EQ(AlignOf(*one), TAlign::alClient);
    EXPECT_GT(b.pages->PageOfControl(one)->Top(), 0) << "the page lies below the tabs";
    EXPECT_EQ(one->Width(), b.pages->PageOfControl(one)->Width()) << "and the form fills it";
    hidden->show();
    EXPECT_EQ(b.pages->Tabs().Count(), 2);
    EXPECT_EQ(b.pages->Tabs().Get(1), "Hidden");
    one->SetCaption("First\nline");
    EXPECT_EQ(b.pages->Tabs().Get(0), "First");
}

TEST(ExDockPageControl, TheNextPageSkipsHiddenTabsAndWrapsAround)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B", false);
    b.Dock("C");
    b.pages->SetActivePage(b.pages->Pages(0));
    b.pages->SelectNextPage(true);
    EXPECT_EQ(b.pages->ActivePage(), b.pages->Pages(2)) << "the hidden page is skipped";
    b.pages->SelectNextPage(true);
    EXPECT_EQ(b.pages->ActivePage(), b.pages->Pages(0)) << "and it wraps around";
    b.pages->SelectNextPage(false);
    EXPECT_EQ(b.pages->ActivePage(), b.pages->Pages(2));
}

TEST(ExDockPageControl, ARightClickSelectsTheTab)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B");
    b.pages->SetActivePage(b.pages->Pages(0));
    QTabBar* bar = b.pages->TabBar();
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(b.pages->ActivePage(), b.pages->Pages(1));
}

TEST(ExDockPageControl, TabPositionStyleAndMultiLineRules)
{
    PageBench b;
    b.pages->SetTabPosition(TTabPosition::tpLeft);
    EXPECT_TRUE(b.pages->MultiLine());
    try {
        b.pages->SetMultiLine(false);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "MultiLine must be True when TabPosition is tpLeft or tpRight");
    }
    try {
        b.pages->SetStyle(TTabStyle::tsButtons);
        ADD_FAILURE();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Tab style incompatible with current tab position");
    }
    b.pages->SetTabPosition(TTabPosition::tpTop);
    b.pages->SetStyle(TTabStyle::tsFlatButtons);
    try {
        b.pages->SetTabPosition(TTabPosition::tpBottom);
        ADD_FAILURE();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Tab position incompatible with current tab style");
    }
    try {
        b.pages->SetTabHeight(-1);
        ADD_FAILURE();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "TExDockPageControl property out of range");
    }
    b.pages->SetScrollOpposite(true);
    EXPECT_TRUE(b.pages->MultiLine());
    b.pages->SetMultiLine(false);
    EXPECT_FALSE(b.pages->ScrollOpposite());
}

// Right-to-left reading exchanges a left and a right tab row: the tabs stand on the other edge
// and the page fills the rest; back to left-to-right, they return.
TEST(ExDockPageControl, ARightToLeftControlExchangesTheLeftAndRightTabRows)
{
    for (const TTabPosition position : {TTabPosition::tpLeft, TTabPosition::tpRight}) {
        const bool left = position == TTabPosition::tpLeft;
        SCOPED_TRACE(left ? "tpLeft" : "tpRight");
        PageBench b;
        TCustomForm* form = b.Dock("One");
        form->SetColor(clLime);
        form->setAutoFillBackground(true);
        b.pages->SetTabPosition(position);
        // Whether the page shows at the left and at the right edge of the drawn control.
        const auto pageAtEdges = [&] {
            QApplication::processEvents();
            const QImage drawn = b.pages->Widget()->grab().toImage();
            const int y = drawn.height() / 2;
            return std::make_pair(QColor(drawn.pixel(3, y)) == ToQColor(clLime),
                                  QColor(drawn.pixel(drawn.width() - 4, y)) == ToQColor(clLime));
        };
        EXPECT_EQ(pageAtEdges(), std::make_pair(!left, left)) << "left to right";
        b.pages->setLayoutDirection(Qt::RightToLeft);
        EXPECT_EQ(pageAtEdges(), std::make_pair(left, !left)) << "right to left";
        EXPECT_EQ(b.pages->TabPosition(), position) << "the property keeps its value";
        b.pages->setLayoutDirection(Qt::LeftToRight);
        EXPECT_EQ(pageAtEdges(), std::make_pair(!left, left)) << "left to right again";
    }
}

TEST(ExDockPageControl, AnInvalidPageIndexIsRefused)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B");
    try {
        b.pages->Pages(0)->SetPageIndex(2);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "2 is an invalid PageIndex value.  PageIndex must be between 0 and 1");
    }
    b.pages->Pages(1)->SetPageIndex(0);
    EXPECT_EQ(b.pages->Tabs().Get(0), "B");
}

namespace {

QImage Filled(QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// How many pixels of `colour` the tab's rectangle shows on the drawn tab bar.
int PixelsOf(QTabBar* bar, int tab, QColor colour)
{
    const QImage drawn = bar->grab().toImage();
    const QRect r = bar->tabRect(tab) & drawn.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += QColor(drawn.pixel(x, y)) == colour ? 1 : 0;
    return n;
}

} // namespace

// The tabs show the pictures of the image list: each page's own, or what OnGetImageIndex says;
// they follow a change of the list and go with it.
TEST(ExDockPageControl, TabsShowThePicturesOfTheirPages)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B");
    QTabBar* bar = b.pages->TabBar();
    auto* images = new TCustomImageList(&b.main); // owned by the form
    images->Add(Filled(Qt::red));
    images->Add(Filled(Qt::blue));
    b.pages->Pages(0)->SetImageIndex(1);
    b.pages->Pages(1)->SetImageIndex(0);
    b.pages->SetImages(images);
    EXPECT_GT(PixelsOf(bar, 0, Qt::blue), 100) << "page 0 shows picture 1";
    EXPECT_GT(PixelsOf(bar, 1, Qt::red), 100);
    EXPECT_EQ(PixelsOf(bar, 1, Qt::blue), 0);

    b.pages->Pages(1)->SetImageIndex(1);
    EXPECT_GT(PixelsOf(bar, 1, Qt::blue), 100) << "a new index rewrites the tab";
    b.pages->OnGetImageIndex = [](TExDockCustomTabControl*, int tab, int& index) { index = tab == 0 ? 0 : -1; };
    b.pages->UpdateTabImages();
    EXPECT_GT(PixelsOf(bar, 0, Qt::red), 100) << "the event decides";
    EXPECT_EQ(PixelsOf(bar, 1, Qt::blue), 0);
    images->Replace(0, Filled(Qt::green));
    EXPECT_GT(PixelsOf(bar, 0, Qt::green), 100) << "a change of the list shows at once";
    delete images;
    EXPECT_EQ(b.pages->Images(), nullptr);
    EXPECT_EQ(PixelsOf(bar, 0, Qt::green), 0) << "no pictures without the list";
}

// Owner-drawn tabs get their contents from OnDrawTab, told which one is active; a fixed tab
// size gives every tab that size; a highlighted page's tab is drawn in the highlight colour.
TEST(ExDockPageControl, TabsAreOwnerDrawnSizedAndHighlighted)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B");
    QTabBar* bar = b.pages->TabBar();
    b.pages->SetTabWidth(90);
    b.pages->SetTabHeight(30);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(bar->tabRect(i).size(), QSize(90, 30)) << i;

    const QColor highlight = bar->palette().color(QPalette::Highlight);
    EXPECT_EQ(PixelsOf(bar, 1, highlight), 0);
    b.pages->Pages(1)->SetHighlighted(true);
    EXPECT_GT(PixelsOf(bar, 1, highlight), 500);
    EXPECT_EQ(PixelsOf(bar, 0, highlight), 0);
    b.pages->Pages(1)->SetHighlighted(false);
    EXPECT_EQ(PixelsOf(bar, 1, highlight), 0);

    std::vector<std::pair<int, bool>> drawn;
    b.pages->OnDrawTab = [&](TExDockCustomTabControl* control, int tab, const TRect& rect, bool active) {
        drawn.emplace_back(tab, active);
        control->Canvas().Brush().SetColor(active ? clLime : clFuchsia);
        control->Canvas().FillRect(rect);
    };
    b.pages->SetActivePage(b.pages->Pages(1));
    b.pages->SetOwnerDraw(true);
    EXPECT_GT(PixelsOf(bar, 1, ToQColor(clLime)), 500) << "the active tab";
    EXPECT_GT(PixelsOf(bar, 0, ToQColor(clFuchsia)), 500);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(1, true)), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(0, false)), drawn.end());
}

// Tabs drawn as buttons look otherwise than tabs: the active one is pushed in.
TEST(ExDockPageControl, ButtonStylesDrawTheTabsAsButtons)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B");
    QTabBar* bar = b.pages->TabBar();
    const QImage tabs = bar->grab().toImage();
    b.pages->SetStyle(TTabStyle::tsButtons);
    const QImage buttons = bar->grab().toImage();
    b.pages->SetStyle(TTabStyle::tsFlatButtons);
    const QImage flat = bar->grab().toImage();
    EXPECT_NE(tabs, buttons);
    EXPECT_NE(buttons, flat) << "a flat button shows no frame unless it is pressed or hot";
}

// Alt with a tab's accelerator selects that tab, when the change is allowed; either way the key
// goes no further.
TEST(ExDockPageControl, ATabsAcceleratorSelectsIt)
{
    PageBench b;
    b.Dock("One")->SetCaption("&Alpha");
    b.Dock("Two")->SetCaption("&Beta");
    b.pages->SetActivePage(b.pages->Pages(0));
    int changes = 0;
    b.pages->OnChange = [&](TObject*) { ++changes; };
    EXPECT_NE(b.main.Perform(CM_DIALOGCHAR, 'b', 0), 0);
    EXPECT_EQ(b.pages->ActivePage(), b.pages->Pages(1));
    EXPECT_EQ(changes, 1);
    b.pages->OnChanging = [](TObject*, bool& allow) { allow = false; };
    EXPECT_NE(b.main.Perform(CM_DIALOGCHAR, 'A', 0), 0) << "consumed all the same";
    EXPECT_EQ(b.pages->ActivePage(), b.pages->Pages(1));
    EXPECT_EQ(b.main.Perform(CM_DIALOGCHAR, 'x', 0), 0) << "no tab's accelerator";
}

// A page whose show event fails still comes to the front; the application's handler shows the
// error.
TEST(ExDockPageControl, AFailingShowEventDoesNotStopThePageChange)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B");
    b.pages->SetActivePage(b.pages->Pages(0));
    std::vector<std::string> reported;
    Application()->OnException = [&](TObject*, const std::exception& e) { reported.push_back(e.what()); };
    b.pages->Pages(1)->OnShow = [](TObject*) { throw Exception("show failed"); };
    b.pages->Pages(0)->OnHide = [](TObject*) { throw Exception("hide failed"); };
    b.pages->SetActivePage(b.pages->Pages(1));
    Application()->OnException = nullptr;
    EXPECT_EQ(b.pages->ActivePage(), b.pages->Pages(1));
    EXPECT_TRUE(b.pages->Pages(1)->isVisible());
    EXPECT_FALSE(b.pages->Pages(0)->isVisible());
    EXPECT_EQ(b.pages->TabIndex(), 1);
    EXPECT_EQ(reported, (std::vector<std::string>{"show failed", "hide failed"}));
}

// A form leaving its page moves the control on to the next page, as Ctrl+Tab would: the change is
// asked for and told, also when the page that goes was not the one in front.
TEST(ExDockPageControl, AFormLeavingSelectsTheNextPage)
{
    PageBench b;
    std::vector<TCustomForm*> forms;
    for (const char* name : {"A", "B", "C", "D"})
        forms.push_back(b.Dock(name));
    b.pages->SetActivePage(b.pages->PageOfControl(forms[0]));
    int changes = 0;
    b.pages->OnChange = [&](TObject*) { ++changes; };
    ManualFloat(*forms[0], Bounds(1300, 300, 200, 150));
    QApplication::processEvents();
    EXPECT_EQ(b.pages->PageCount(), 3);
    EXPECT_EQ(b.pages->ActivePage(), b.pages->PageOfControl(forms[1]));
    EXPECT_EQ(changes, 1);
    ManualFloat(*forms[3], Bounds(1300, 300, 200, 150));
    QApplication::processEvents();
    EXPECT_EQ(b.pages->PageCount(), 2);
    EXPECT_EQ(b.pages->ActivePage(), b.pages->PageOfControl(forms[2]));
    EXPECT_EQ(changes, 2);
    for (TCustomForm* gone : {forms[0], forms[3]})
        gone->hide();
}

// The keys that the page in front had go with the change of page: to the new page's first
// control, to the page itself when it has none, or to the page control when the page cannot take
// them.
TEST(ExDockPageControl, TheFocusOfThePageInFrontMovesToTheNewPage)
{
    PageBench b;
    const auto focusable = [](QWidget* parent) {
        auto* control = new TWinControl(nullptr, parent); // owned by its parent widget
        control->setFocusPolicy(Qt::StrongFocus);
        control->setGeometry(5, 5, 40, 20);
        control->show();
        return control;
    };
    std::vector<TWinControl*> edits;
    edits.push_back(focusable(b.Dock("A")));
    // Next in the focus chain after the first page's control: where the keys would go by chance.
    TWinControl* other = focusable(&b.main);
    other->move(300, 250);
    edits.push_back(focusable(b.Dock("B")));
    b.Dock("C");
    b.pages->SetActivePage(b.pages->Pages(0));
    b.main.activateWindow();
    QApplication::processEvents();
    edits[0]->SetFocus();
    ASSERT_TRUE(edits[0]->Focused());
    b.pages->SetActivePage(b.pages->Pages(1));
    EXPECT_TRUE(edits[1]->Focused());
    b.pages->SetActivePage(b.pages->Pages(2));
    EXPECT_EQ(QApplication::focusWidget(), b.pages->Pages(2)->Widget()) << "a page without controls";
    b.pages->SetActivePage(b.pages->Pages(1));
    ASSERT_TRUE(edits[1]->Focused());
    b.pages->Pages(0)->setEnabled(false);
    b.pages->SetActivePage(b.pages->Pages(0));
    EXPECT_EQ(QApplication::focusWidget(), b.pages->Widget()) << "a page that cannot take the focus";
}

// While another window is active, a change of page still carries the host's own focus to the
// new page, so that the keys go there when the host is active again.
TEST(ExDockPageControl, TheFocusMovesWithThePageAlsoWhileTheHostIsNotActive)
{
    PageBench b;
    std::vector<TWinControl*> edits;
    for (const char* name : {"A", "B"}) {
        auto* control = new TWinControl(nullptr, b.Dock(name)); // owned by its parent widget
        control->setFocusPolicy(Qt::StrongFocus);
        control->setGeometry(5, 5, 40, 20);
        control->show();
        edits.push_back(control);
    }
    b.pages->SetActivePage(b.pages->Pages(0));
    b.main.activateWindow();
    QApplication::processEvents();
    edits[0]->SetFocus();
    ASSERT_TRUE(edits[0]->Focused());
    TCustomForm elsewhere(nullptr);
    elsewhere.setGeometry(600, 100, 100, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &elsewhere);
    b.pages->SetActivePage(b.pages->Pages(1));
    EXPECT_EQ(b.main.focusWidget(), edits[1]);
    b.main.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), edits[1]) << "the keys go to the page in front";
}

// A page control that is no tab stop is passed over by Tab, its tab row too.
TEST(ExDockPageControl, TabPassesOverAControlThatIsNoTabStop)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B");
    auto* before = new TWinControl(nullptr, &b.main); // owned by its parent widget
    before->setFocusPolicy(Qt::StrongFocus);
    before->setGeometry(300, 250, 40, 20);
    before->show();
    b.main.activateWindow();
    QApplication::processEvents();
    const auto tabStops = [&] {
        std::vector<QWidget*> reached;
        before->SetFocus();
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.push_back(QApplication::focusWidget());
        }
        return reached;
    };
    const auto inPages = [&](const std::vector<QWidget*>& reached) {
        return std::count_if(reached.begin(), reached.end(), [&](QWidget* w) {
            return w && (w == b.pages->Widget() || b.pages->Widget()->isAncestorOf(w));
        });
    };
    ASSERT_GT(inPages(tabStops()), 0) << "a tab stop is reached by Tab";
    b.pages->SetTabStop(false);
    EXPECT_EQ(inPages(tabStops()), 0);
    b.pages->SetTabStop(true);
    EXPECT_GT(inPages(tabStops()), 0);
}

TEST(ExDockTabRows, TabsFillRowsAndTheSelectedRowStandsNextToThePages)
{
    // Five tabs of 40 in rows of 100: rows {0, 1}, {2, 3}, {4}.
    const std::vector<int> lengths(5, 40);
    struct Case {
        int Selected;
        bool Ragged, Opposite;
        std::vector<int> Distance;   // per tab
        std::vector<bool> Far;       // per tab: on the other side
        int NearRows, FarRows;
    };
    const std::vector<Case> cases = {
        {0, true, false, {0, 0, 1, 1, 2}, {false, false, false, false, false}, 3, 0},
        // The rows turn round: the selected row first, those before it at the back.
        {4, true, false, {1, 1, 2, 2, 0}, {false, false, false, false, false}, 3, 0},
        {2, true, false, {2, 2, 0, 0, 1}, {false, false, false, false, false}, 3, 0},
        // The rows before the selected one roll over to the other side, the nearest first.
        {4, true, true, {1, 1, 0, 0, 0}, {true, true, true, true, false}, 1, 2},
        {2, true, true, {0, 0, 0, 0, 1}, {true, true, false, false, false}, 2, 1},
        {0, true, true, {0, 0, 1, 1, 2}, {false, false, false, false, false}, 3, 0},
    };
    for (const Case& c : cases) {
        const TTabRows rows = PlaceTabRows(lengths, 100, c.Selected, c.Ragged, c.Opposite);
        ASSERT_EQ(rows.RowCount, 3);
        EXPECT_EQ(rows.NearRows, c.NearRows) << c.Selected << c.Opposite;
        EXPECT_EQ(rows.FarRows, c.FarRows) << c.Selected << c.Opposite;
        for (size_t i = 0; i < lengths.size(); ++i) {
            EXPECT_EQ(rows.Tabs[i].Distance, c.Distance[i]) << c.Selected << c.Opposite << " tab " << i;
            EXPECT_EQ(rows.Tabs[i].Opposite, c.Far[i]) << c.Selected << c.Opposite << " tab " << i;
        }
    }
    // Stretched rows fill the row; ragged ones keep the natural lengths; one row never stretches.
    const TTabRows stretched = PlaceTabRows({30, 35, 40, 20}, 100, 0, false, false);
    EXPECT_EQ(stretched.Tabs[1].Offset + stretched.Tabs[1].Length, 100);
    EXPECT_EQ(stretched.Tabs[0].Length + stretched.Tabs[1].Length, 100);
    EXPECT_EQ(stretched.Tabs[2].Length + stretched.Tabs[3].Length, 100);
    const TTabRows ragged = PlaceTabRows({30, 35, 40, 20}, 100, 0, true, false);
    EXPECT_EQ(ragged.Tabs[1].Offset + ragged.Tabs[1].Length, 65);
    const TTabRows single = PlaceTabRows({30, 35}, 100, 0, false, false);
    EXPECT_EQ(single.RowCount, 1);
    EXPECT_EQ(single.Tabs[1].Offset + single.Tabs[1].Length, 65);
    // A tab longer than the row has a row of its own.
    EXPECT_EQ(PlaceTabRows({150, 30}, 100, 0, true, false).RowCount, 2);
}

namespace {

// A page control 240 wide with ten pages whose tabs take several rows.
struct RowsBench : PageBench {
    RowsBench()
    {
        pages->setGeometry(0, 0, 240, 260);
        for (int i = 0; i < 10; ++i)
            Dock("Page" + std::to_string(i))->SetCaption("Page number " + std::to_string(i));
        pages->SetActivePageIndex(0);
        main.resize(240, 260);
    }
    QImage Shown() { return pages->grab().toImage(); }
    // Whether anything but the page's background is drawn in the strip of the control.
    static bool Drawn(const QImage& image, const QRect& strip, QColor background)
    {
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                if (image.pixelColor(x, y) != background)
                    return true;
        return false;
    }
};

} // namespace

TEST(ExDockPageControl, TabsThatDoNotFitTakeSeveralRowsTheSelectedRowNextToThePage)
{
    RowsBench b;
    const QImage oneRow = b.Shown();
    const TRect oneRowClient = AlignClientRect(b.pages);
    b.pages->SetMultiLine(true);
    const TRect client = AlignClientRect(b.pages);
    const int rowHeight = b.pages->TabRect(0).height();
    ASSERT_GT(rowHeight, 0);
    EXPECT_GE(client.Top, 3 * rowHeight) << "at least three rows above the page";
    EXPECT_GT(client.Top, oneRowClient.Top);
    const QImage rows = b.Shown();
    EXPECT_NE(rows, oneRow);
    // Every tab stands inside the control, none over another.
    for (int i = 0; i < b.pages->Tabs().Count(); ++i) {
        EXPECT_TRUE(b.pages->rect().contains(b.pages->TabRect(i))) << i;
        for (int k = i + 1; k < b.pages->Tabs().Count(); ++k)
            EXPECT_FALSE(b.pages->TabRect(i).intersects(b.pages->TabRect(k))) << i << " " << k;
    }
    // The first tab (selected) lies in the row next to the page; a click on a tab of the top
    // row selects it and brings its row down to the page.
    EXPECT_EQ(b.pages->TabRect(0).bottom() + 3, client.Top) << "two pixels below the row";
    const int last = b.pages->Tabs().Count() - 1;
    const QRect top = b.pages->TabRect(last);
    EXPECT_LT(top.top(), rowHeight);
    QTest::mouseClick(b.pages->TabBar(), Qt::LeftButton, {}, b.pages->TabBar()->mapFrom(b.pages, top.center()));
    EXPECT_EQ(b.pages->TabIndex(), last);
    EXPECT_EQ(b.pages->TabRect(last).bottom() + 3, AlignClientRect(b.pages).Top);
    EXPECT_EQ(b.pages->ActivePage(), b.pages->PageOfTab(last));
}

TEST(ExDockPageControl, WithoutRaggedRightTheRowsAreStretchedToTheRightEdge)
{
    RowsBench b;
    b.pages->SetMultiLine(true);
    b.pages->SetRaggedRight(true);
    const QColor background = b.pages->palette().color(QPalette::Window);
    const TRect client = AlignClientRect(b.pages);
    // A strip at the right edge, down the rows above the page.
    const QRect edge(b.pages->width() - 3, 2, 2, client.Top - 4);
    int raggedGap = 0;
    for (int i = 0; i < b.pages->Tabs().Count(); ++i)
        raggedGap = std::max(raggedGap, b.pages->TabRect(i).right());
    EXPECT_LT(raggedGap, b.pages->width() - 3) << "a ragged row ends before the edge";
    EXPECT_FALSE(RowsBench::Drawn(b.Shown(), edge, background));
    b.pages->SetRaggedRight(false);
    for (int i = 0; i < b.pages->Tabs().Count(); ++i) {
        if (i + 1 == b.pages->Tabs().Count() || b.pages->TabRect(i + 1).top() != b.pages->TabRect(i).top()) {
            EXPECT_EQ(b.pages->TabRect(i).right(), b.pages->width() - 1) << "row end " << i;
        }
    }
    EXPECT_TRUE(RowsBench::Drawn(b.Shown(), edge, background));
}

TEST(ExDockPageControl, WithScrollOppositeTheRowsBeforeTheSelectedOneGoBelowThePage)
{
    RowsBench b;
    b.pages->SetScrollOpposite(true);
    EXPECT_TRUE(b.pages->MultiLine());
    const QColor background = b.pages->palette().color(QPalette::Window);
    EXPECT_EQ(AlignClientRect(b.pages).Bottom, b.pages->height());
    const QImage before = b.Shown();
    const int last = b.pages->Tabs().Count() - 1;
    QTest::mouseClick(b.pages->TabBar(), Qt::LeftButton, {},
                      b.pages->TabBar()->mapFrom(b.pages, b.pages->TabRect(last).center()));
    ASSERT_EQ(b.pages->TabIndex(), last);
    const TRect client = AlignClientRect(b.pages);
    EXPECT_LT(client.Bottom, b.pages->height()) << "rows stand below the page now";
    EXPECT_GT(b.pages->TabRect(0).top(), client.Bottom - 1) << "the first tabs rolled over";
    // Below the page, where the page was drawn before, tabs are drawn now.
    const QRect below(0, client.Bottom + 2, b.pages->width(), 4);
    EXPECT_FALSE(RowsBench::Drawn(before, below, background));
    EXPECT_TRUE(RowsBench::Drawn(b.Shown(), below, background));
    // The selected row stands next to the page above it, two pixels away.
    EXPECT_EQ(b.pages->TabRect(last).bottom() + 3, client.Top);
}

TEST(ExDockPageControl, WithMultiSelectCtrlPressesFurtherButtonsAndAPlainClickReleasesThem)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B");
    b.Dock("C");
    b.pages->SetStyle(TTabStyle::tsButtons);
    QTabBar* bar = b.pages->TabBar();
    const auto tabImage = [&](int i) { return bar->grab(bar->tabRect(i)).toImage(); };
    b.pages->SetActivePageIndex(0);
    const QImage up = tabImage(2);
    // Without MultiSelect a Ctrl click selects as any click does.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::ControlModifier, bar->tabRect(2).center());
    EXPECT_EQ(b.pages->TabIndex(), 2);
    EXPECT_FALSE(b.pages->TabPressed(2));
    b.pages->SetActivePageIndex(0);

    b.pages->SetMultiSelect(true);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::ControlModifier, bar->tabRect(2).center());
    EXPECT_EQ(b.pages->TabIndex(), 0);
    EXPECT_TRUE(b.pages->TabPressed(2));
    EXPECT_NE(tabImage(2), up) << "drawn pressed";
    QTest::mouseClick(bar, Qt::LeftButton, Qt::ControlModifier, bar->tabRect(2).center());
    EXPECT_FALSE(b.pages->TabPressed(2));
    EXPECT_EQ(tabImage(2), up);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::ControlModifier, bar->tabRect(2).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(b.pages->TabIndex(), 1);
    EXPECT_FALSE(b.pages->TabPressed(2));
    EXPECT_EQ(tabImage(2), up);
}

// The tab row follows its tabs: a longer caption widens its tab (also in several rows), a larger
// font makes the row higher and the page smaller, and with no tabs left the page has it all.
TEST(ExDockPageControl, TheTabRowFollowsCaptionsFontsAndTheTabCount)
{
    for (const bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "several rows" : "one row");
        RowsBench b;
        b.pages->SetMultiLine(rows);
        const QRect before = b.pages->TabRect(0);
        const std::string longer = "A caption that is a good deal longer";
        b.pages->Tabs().Put(0, longer);
        const int text = QFontMetrics(b.pages->TabBar()->font()).horizontalAdvance(QString::fromStdString(longer));
        EXPECT_GE(b.pages->TabRect(0).width(), text) << "the renamed tab holds its caption";
        EXPECT_GT(b.pages->TabRect(0).width(), before.width());

        const int top = AlignClientRect(b.pages).Top;
        QFont big = b.pages->font();
        big.setPointSize(big.pointSize() * 3);
        b.pages->setFont(big);
        EXPECT_GT(b.pages->TabRect(0).height(), before.height() * 2) << "the tabs take the new font";
        EXPECT_GT(AlignClientRect(b.pages).Top, top) << "and the page leaves room for them";
    }
    PageBench b;
    b.Dock("A");
    ASSERT_GT(AlignClientRect(b.pages).Top, 0);
    b.pages->Tabs().Clear();
    EXPECT_EQ(AlignClientRect(b.pages).Top, 0) << "no tabs, no tab row";
    // While the tabs are in an update the row waits for its end.
    b.pages->Tabs().BeginUpdate();
    b.pages->Tabs().Insert(0, "A");
    b.pages->Tabs().PutObject(0, b.pages->Pages(0));
    EXPECT_EQ(AlignClientRect(b.pages).Top, 0);
    b.pages->Tabs().EndUpdate();
    EXPECT_GT(AlignClientRect(b.pages).Top, 0);
}

// OnChanging that says no holds against every way of changing the tab: the arrow keys and the
// wheel leave it and tell nothing; allowed, they change it and OnChange follows.
TEST(ExDockPageControl, ARefusedChangeHoldsAgainstTheKeysAndTheWheel)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B");
    b.Dock("C");
    QTabBar* bar = b.pages->TabBar();
    int changes = 0;
    b.pages->OnChange = [&](TObject*) { ++changes; };
    bool allow = false;
    b.pages->OnChanging = [&](TObject*, bool& allowed) { allowed = allow; };
    const auto wheel = [&] {
        const QPointF at = bar->tabRect(0).center();
        QWheelEvent event(at, bar->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(bar, &event);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"key", [&] { QTest::keyClick(bar, Qt::Key_Right); }},
        {"wheel", wheel},
    };
    for (const auto& [name, change] : ways) {
        SCOPED_TRACE(name);
        b.pages->SetActivePageIndex(0);
        changes = 0;
        allow = false;
        change();
        EXPECT_EQ(b.pages->TabIndex(), 0);
        EXPECT_EQ(b.pages->ActivePage(), b.pages->Pages(0));
        EXPECT_EQ(changes, 0);
        allow = true;
        change();
        EXPECT_EQ(b.pages->TabIndex(), 1);
        EXPECT_EQ(b.pages->ActivePage(), b.pages->Pages(1));
        EXPECT_EQ(changes, 1);
    }
}

// Owner-drawn tabs are drawn with the control's brush and font: without OnDrawTab the tab is
// filled in the control's colour, and OnDrawTab finds the control's font on the canvas.
TEST(ExDockPageControl, OwnerDrawnTabsGetTheControlsBrushAndFont)
{
    PageBench b;
    b.Dock("A");
    b.Dock("B");
    QTabBar* bar = b.pages->TabBar();
    b.pages->SetColor(clLime);
    QFont font = b.pages->font();
    font.setPixelSize(23);
    b.pages->setFont(font);
    b.pages->SetOwnerDraw(true);
    EXPECT_GT(PixelsOf(bar, 1, ToQColor(clLime)), 300);
    EXPECT_GT(PixelsOf(bar, 0, ToQColor(clLime)), 300);
    int height = 0;
    b.pages->OnDrawTab = [&](TExDockCustomTabControl* control, int, const TRect& rect, bool) {
        height = control->Canvas().Font().Height();
        control->Canvas().Brush().SetColor(clFuchsia);
        control->Canvas().FillRect(rect);
    };
    EXPECT_GT(PixelsOf(bar, 1, ToQColor(clFuchsia)), 300);
    EXPECT_EQ(std::abs(height), 23);
    b.pages->OnDrawTab = nullptr;
    EXPECT_GT(PixelsOf(bar, 1, ToQColor(clLime)), 300) << "the brush is the control's again";
}

// With HotTrack the caption of the tab under the mouse is drawn in the hot-light colour; without
// it, or once the mouse has left, the tab looks as before.
TEST(ExDockPageControl, HotTrackDrawsTheTabUnderTheMouseInTheHotLightColour)
{
    PageBench b;
    b.Dock("Alpha");
    b.Dock("Beta");
    b.Dock("Gamma");
    b.pages->SetActivePageIndex(0);
    QTabBar* bar = b.pages->TabBar();
    const QColor hotLight = ToQColor(clHotLight);
    // Pixels of the tab's caption drawn in the hot-light colour (smoothed edges count too).
    const auto hotPixels = [bar, hotLight](int tab) {
        const QImage drawn = bar->grab().toImage();
        const QRect r = bar->tabRect(tab) & drawn.rect();
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                n += std::abs(c.red() - hotLight.red()) + std::abs(c.green() - hotLight.green()) +
                             std::abs(c.blue() - hotLight.blue()) < 90
                         ? 1
                         : 0;
            }
        return n;
    };
    const QPoint over = bar->tabRect(2).center();
    const QPoint elsewhere = bar->tabRect(1).center();
    QTest::mouseMove(bar, elsewhere);
    QTest::mouseMove(bar, over);
    EXPECT_EQ(hotPixels(2), 0) << "no hot tracking";
    b.pages->SetHotTrack(true);
    QTest::mouseMove(bar, elsewhere);
    QTest::mouseMove(bar, over);
    EXPECT_GT(hotPixels(2), 5);
    EXPECT_EQ(hotPixels(1), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    EXPECT_EQ(hotPixels(2), 0) << "the mouse left";
    QTest::mouseMove(bar, over);
    b.pages->SetHotTrack(false);
    EXPECT_EQ(hotPixels(2), 0);
}

// A press on another tab that OnChanging refuses leaves the selection, but it still reaches the
// dock client of the form on that tab: the form can be dragged off its tab all the same.
TEST(ExDockPageControl, APressOnATabReachesItsFormAlsoWhenTheChangeIsRefused)
{
    DockFixture f;
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    DockFixture::Drag(b, CaptionPoint(b), a->ClientToScreen({a->ClientWidth() / 2, a->ClientHeight() / 2}));
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a));
    ASSERT_NE(pages, nullptr);
    TExDockTabSheet* pageOfA = pages->PageOfControl(a);
    pages->SetActivePage(pages->PageOfControl(b));
    pages->OnChanging = [](TObject*, bool& allow) { allow = false; };
    SetCurrentDockClient(FindDockClientOf(b));
    QTabBar* bar = pages->TabBar();
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->tabRect(pageOfA->TabIndex()).center());
    EXPECT_EQ(pages->ActivePage(), pages->PageOfControl(b)) << "the change is refused";
    EXPECT_EQ(CurrentDockClient(), FindDockClientOf(a));
    EXPECT_EQ(GlobalDockManager()->DragControl(), a) << "a drag of the form on the pressed tab waits for the mouse";
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->tabRect(pageOfA->TabIndex()).center());
    GlobalDockManager()->AbortDrag();
}

// Tabs on top stand two pixels above the pages; at the bottom the pages reach the tab row.
TEST(ExDockPageControl, TabsOnTopStandTwoPixelsAboveThePages)
{
    for (const TTabPosition position : {TTabPosition::tpTop, TTabPosition::tpBottom}) {
        const bool top = position == TTabPosition::tpTop;
        SCOPED_TRACE(top ? "top" : "bottom");
        PageBench b;
        TCustomForm* form = b.Dock("One");
        form->SetColor(clLime);
        form->setAutoFillBackground(true);
        b.pages->SetTabPosition(position);
        QApplication::processEvents();
        const QImage drawn = b.pages->Widget()->grab().toImage();
        const QRect row = b.pages->TabRect(0);
        const int x = b.pages->width() - 10;
        const auto lime = [&](int y) { return QColor(drawn.pixel(x, y)) == ToQColor(clLime); };
        if (top) {
            EXPECT_FALSE(lime(row.bottom() + 1));
            EXPECT_FALSE(lime(row.bottom() + 2));
            EXPECT_TRUE(lime(row.bottom() + 3));
        } else {
            EXPECT_TRUE(lime(row.top() - 1));
        }
    }
}
