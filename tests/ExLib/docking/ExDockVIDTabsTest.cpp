// The caption-bar style's tab strip: tab widths shared fairly, widths that follow a caption,
// hit tests, reordering and undocking by dragging a tab, the double click that floats a form, a
// host with one form that shows no strip, the images of removed pages, and the page control's
// dock events at the steps of a drag onto it and of an undock.

#include "DockFixture.h"

#include "ExLib/run/docking/drag/ExDockDragObject.h"
#include "ExLib/run/docking/vid/ExDockVIDStyle.h"
#include "ExLib/run/docking/vid/ExDockVIDTabs.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"

#include "Platform/graphics/Colors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <numeric>

namespace {

// Style factory handed to DockFixture, so every test built with it docks under the caption-bar
// style. The style is created with the component the fixture passes in as its owner.
TExDockBasicStyle* MakeVID(TComponent* owner)
{
    return new TExDockVIDStyle(owner);
}

// A tab host of the given forms, made by dropping each on the first one's caption.
struct TabHost {
    // Callers pass at least two captions, because the page control only exists once the second
    // form has been dropped. Form n is placed at screen position (1000 + 30n, 100 + 180n), so the
    // third form sits at (1060, 460) and no two forms start at the same spot.
    TabHost(DockFixture& f, const std::vector<std::string>& captions)
    {
        for (size_t i = 0; i < captions.size(); ++i) {
            const int n = static_cast<int>(i);
            forms.push_back(f.Tool("Tool" + std::to_string(n), 1000 + 30 * n, 100 + 180 * n));
            forms.back()->SetCaption(captions[i]);
        }
        TExForm* first = forms.front();
        for (size_t i = 1; i < forms.size(); ++i) {
            TWinControlCore* target = i == 1 ? static_cast<TWinControlCore*>(first)
                                             : static_cast<TWinControlCore*>(pages->Host());
            // The first join is a real mouse drag. It drops form 1 on a point 5 pixels above the
            // first form's client area, which is that form's caption, and this creates the tab
            // host. Later forms are docked straight into the existing page control with alClient.
            if (i == 1)
                DockFixture::Drag(forms[i], CaptionPoint(forms[i]), target->ClientToScreen({20, -5}));
            else
                ManualDock(*forms[i], pages, nullptr, TAlign::alClient);
            // Re-read after every round, because the page control appears only after the first
            // drop. The ManualDock in the next round needs it already set.
            pages = dynamic_cast<TExDockVIDTabPageControl*>(HostDockSite(*first));
        }
        // Fixes the tab side and the host size that the tests' coordinates are based on, such as
        // the empty strip past the last tab.
        pages->SetTabPosition(TTabPosition::tpTop);
        pages->Host()->resize(400, 300);
        strip = pages->TabPanel();
    }
    TExDockVIDTabSheet* Sheet(int i) const { return dynamic_cast<TExDockVIDTabSheet*>(pages->Pages(i)); }
    // The middle of the tab of page i, in strip coordinates.
    QPoint TabCentre(int i) const
    {
        // Adds up the left offset, then each earlier tab's width plus one splitter. With an offset
        // of 4, tab widths of 50 and 70 and a splitter of 2, tab 1's centre is at x = 4 + 50 + 2 +
        // 35 = 91, and y is half the strip's height.
        int x = strip->TabLeftOffset;
        for (int k = 0; k < i; ++k)
            x += Sheet(k)->TabWidth + strip->TabSplitterWidth;
        return {x + Sheet(i)->TabWidth / 2, strip->Height() / 2};
    }
    // One form per caption, kept in the order given, so forms[i] is the form whose caption is
    // captions[i].
    std::vector<TExForm*> forms;
    TExDockVIDTabPageControl* pages = nullptr;
    TExDockTabPanel* strip = nullptr;
};

} // namespace

// In a 1000-pixel strip every tab gets its natural width. In the narrow strip the short tab keeps
// its natural width and the two long captions are expected to be cut to an equal 60 each.
TEST(ExDockVIDTabs, TabsKeepTheirWidthsWhileTheyFitAndTheWidestShareWhatIsLeft)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"A", "A rather long caption", "Another long caption here"});
    TExDockTabPanel* strip = t.strip;
    strip->resize(1000, strip->Height());
    // Widths are recomputed only when ResetTabWidths is called, so each resize is followed by a
    // call to it.
    strip->ResetTabWidths();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.Sheet(i)->TabWidth, t.Sheet(i)->NaturalTabWidth) << i;
    // Confirms that the captions really differ in width; otherwise the narrow-strip expectations
    // below would prove nothing.
    EXPECT_LT(t.Sheet(0)->NaturalTabWidth, t.Sheet(1)->NaturalTabWidth);

    const int narrow = t.Sheet(0)->NaturalTabWidth;
    // The width leaves exactly 2 × 60 for the two long tabs once the narrow tab, the fixed amounts
    // added here and the strip's caption offsets are taken away.
    const int width = narrow + 3 + 2 * 60 + 2 * 3 + strip->CaptionLeftOffset + strip->CaptionRightOffset;
    strip->resize(width, strip->Height());
    strip->ResetTabWidths();
    EXPECT_EQ(t.Sheet(0)->TabWidth, narrow) << "the narrow tab keeps its width";
    EXPECT_EQ(t.Sheet(1)->TabWidth, 60);
    EXPECT_EQ(t.Sheet(2)->TabWidth, 60) << "the wide ones share what is left equally";
}

TEST(ExDockVIDTabs, RenamingAFormResortsItsTabAndRecomputesItsWidth)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"Alpha", "Beta", "Gamma"});
    const int before = t.Sheet(1)->NaturalTabWidth;
    // The caption set on the form reaches its sheet and changes the sheet's natural width.
    // SortedSheets is ordered by width, so the lengthened tab must now be its last entry.
    t.forms[1]->SetCaption("A much longer caption for Beta");
    EXPECT_EQ(t.Sheet(1)->Caption(), "A much longer caption for Beta");
    EXPECT_GT(t.Sheet(1)->NaturalTabWidth, before);
    EXPECT_EQ(t.strip->SortedSheets.back(), t.Sheet(1)) << "now the widest";
}

TEST(ExDockVIDTabs, TheHitTestFindsEachTabAndNothingOutsideTheTabBand)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two", "Three"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.strip->TabIndexAt(t.TabCentre(i).x(), t.TabCentre(i).y()), i);
    // The bottom row of the strip is the band that joins the tabs to the pages, so no tab is found
    // there even though x is inside tab 1.
    EXPECT_EQ(t.strip->TabIndexAt(t.TabCentre(1).x(), t.strip->Height() - 1), -1) << "the band joining the pages";
    // Three short captions in a 400-pixel host leave empty strip near the right edge, so nothing
    // is found there.
    EXPECT_EQ(t.strip->TabIndexAt(t.strip->Width() - 2, t.TabCentre(0).y()), -1) << "past the last tab";
}

TEST(ExDockVIDTabs, DraggingATabOverAnotherMovesItsPageAndDraggingItOffUndocksItsForm)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two", "Three"});
    TExDockTabPanel* strip = t.strip;
    // Sends mouse messages straight to the strip. Presses and moves carry MK_LBUTTON, as a held
    // button would; the release carries no button flag.
    auto send = [strip](UINT msg, QPoint p) { strip->Perform(msg, msg == WM_LBUTTONUP ? WPARAM(0) : WPARAM(MK_LBUTTON), MakeLParam(p.x(), p.y())); };
    TExDockTabSheet* dragged = t.pages->Pages(0);
    send(WM_LBUTTONDOWN, t.TabCentre(0));
    EXPECT_EQ(strip->DraggedSheet, dragged);
    // The page moves while the button is still down; it does not wait for the release.
    send(WM_MOUSEMOVE, t.TabCentre(2));
    EXPECT_EQ(dragged->PageIndex(), 2) << "the tab went where it was dragged";
    send(WM_LBUTTONUP, t.TabCentre(2));
    EXPECT_EQ(strip->DraggedSheet, nullptr);
    EXPECT_EQ(HostDockSite(*t.forms[0]), t.pages) << "moving along the strip undocks nothing";

    // The sheet dragged before is now at index 2. Dragging it 30 pixels below the strip leaves the
    // strip and hands the drag to the global dock manager, which carries form 0.
    send(WM_LBUTTONDOWN, t.TabCentre(2));
    send(WM_MOUSEMOVE, QPoint(t.TabCentre(2).x(), strip->Height() + 30));
    ASSERT_NE(GlobalDockManager()->DragObject(), nullptr) << "leaving the strip starts a dock drag";
    EXPECT_EQ(GlobalDockManager()->DragObject()->Control, t.forms[0]);
    // Aborting the dock drag must also clear the strip's own drag state, otherwise a later press
    // would find a stale DraggedSheet.
    GlobalDockManager()->AbortDrag();
    EXPECT_EQ(strip->DraggedSheet, nullptr) << "the end of the dock drag ends the tab drag";
}

// The case: the window in front (Server Logs) dragged by the mouse over the first tab
// stays in front, and its page is the one drawn, not the neighbour's that its tab passed.
TEST(ExDockVIDTabs, DraggingTheActiveTabAlongTheStripKeepsItsPageInFront)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"Output", "Search Results", "Server Logs"});
    // Each form fills its background with its own colour, so a pixel sample shows which page is
    // actually painted.
    const TColor colours[] = {clRed, clLime, clBlue};
    for (size_t i = 0; i < t.forms.size(); ++i) {
        t.forms[i]->SetColor(colours[i]);
        t.forms[i]->setAutoFillBackground(true);
    }
    TExDockTabSheet* logs = t.pages->PageOfControl(t.forms[2]);
    t.pages->SetActivePage(logs);
    // Uses the strip's Qt widget so that QTest delivers real Qt mouse events, not the Perform
    // messages used in the earlier test.
    QWidget* strip = t.strip->Widget();
    const QPoint from = t.TabCentre(logs->PageIndex());
    const QPoint to = t.TabCentre(t.pages->PageOfControl(t.forms[0])->PageIndex());
    QTest::mousePress(strip, Qt::LeftButton, {}, from);
    QTest::mouseMove(strip, to);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, to);
    // Lets pending repaints and deferred work finish before visibility and pixels are checked.
    QApplication::processEvents();

    EXPECT_EQ(logs->PageIndex(), 0) << "the tab went where it was dragged";
    EXPECT_EQ(t.pages->ActivePage(), logs);
    EXPECT_TRUE(t.forms[2]->isVisible());
    EXPECT_FALSE(t.forms[1]->isVisible()) << "the neighbour's page stays behind";
    EXPECT_EQ(t.pages->Host()->Caption(), "Server Logs");
    const QImage drawn = t.pages->Host()->Widget()->grab().toImage();
    // The centre of form 2 is mapped into the host's coordinates so it can be sampled in the
    // host's grabbed image.
    const QPoint inPage = t.forms[2]->Widget()->mapTo(t.pages->Host()->Widget(), t.forms[2]->Widget()->rect().center());
    EXPECT_EQ(QColor(drawn.pixel(inPage)), ToQColor(clBlue)) << "Server Logs' page is the one drawn";
    // The strip draws the moved tab first and in the active tab's colour.
    const QImage tabs = strip->grab().toImage();
    // The point 2 pixels inside the strip's top-left tab offsets lies in the first tab, which must
    // now be the active one.
    EXPECT_EQ(QColor(tabs.pixel(t.strip->TabLeftOffset + 2, t.strip->TabTopOffset + 2)), ToQColor(t.strip->ActiveSheetColor));
}

// A tab dragged by the mouse in many small steps goes to the place under the cursor and stays
// there while the cursor does, on either side of the pages: over the first tab it is first.
TEST(ExDockVIDTabs, ATabDraggedStepByStepStaysWhereTheCursorIs)
{
    // Both tab sides are run, each with a fresh fixture, so state left over from one side cannot
    // affect the other.
    for (const TTabPosition position : {TTabPosition::tpTop, TTabPosition::tpBottom}) {
        SCOPED_TRACE(position == TTabPosition::tpTop ? "top" : "bottom");
        DockFixture f(MakeVID);
        TabHost t(f, {"Output", "Search Results", "Server Logs"});
        t.pages->SetTabPosition(position);
        TExDockTabSheet* logs = t.pages->PageOfControl(t.forms[2]);
        t.pages->SetActivePage(logs);
        QWidget* strip = t.strip->Widget();
        const int y = t.strip->Height() / 2;
        // The places of the tabs as they stand before the drag.
        std::vector<std::pair<int, int>> places;
        for (int i = 0; i < 3; ++i)
            places.emplace_back(t.TabCentre(i).x() - t.Sheet(i)->TabWidth / 2, t.TabCentre(i).x() + t.Sheet(i)->TabWidth / 2);
        const auto placeAt = [&](int x) {
            for (int i = 0; i < 3; ++i)
                if (x >= places[i].first && x <= places[i].second)
                    return i;
            return -1;
        };
        QTest::mousePress(strip, Qt::LeftButton, {}, t.TabCentre(2));
        // Moves left 3 pixels at a time from tab 2's centre to tab 0's left edge. At every step
        // that falls inside a span, the dragged tab must already hold that span's index and must
        // not jump back when the cursor stays put.
        for (int x = t.TabCentre(2).x(); x >= places[0].first; x -= 3) {
            QTest::mouseMove(strip, QPoint(x, y));
            if (const int place = placeAt(x); place >= 0) {
                ASSERT_EQ(logs->PageIndex(), place) << "x " << x;
            }
        }
        // Ends 2 pixels inside the first tab's left edge, so the release happens over the first
        // place.
        QTest::mouseMove(strip, QPoint(places[0].first + 2, y));
        QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(places[0].first + 2, y));
        QApplication::processEvents();
        EXPECT_EQ(logs->PageIndex(), 0);
        EXPECT_EQ(t.pages->Pages(1), t.pages->PageOfControl(t.forms[0])) << "the others keep their order";
        EXPECT_EQ(t.pages->ActivePage(), logs);
        EXPECT_TRUE(t.forms[2]->isVisible());
        EXPECT_FALSE(t.forms[0]->isVisible());
        EXPECT_FALSE(t.forms[1]->isVisible());
    }
}

TEST(ExDockVIDTabs, ADoubleClickOnATabFloatsItsForm)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two", "Three"});
    // Page order is still One, Two, Three, so the tab at index 1 is form 1's tab.
    QTest::mouseDClick(t.strip->Widget(), Qt::LeftButton, {}, t.TabCentre(1));
    EXPECT_TRUE(Floating(*t.forms[1]));
    EXPECT_EQ(HostDockSite(*t.forms[0]), t.pages);
    // With form 1 gone, index 1 now holds form 2's tab, which has been forbidden to float.
    FindDockClientOf(t.forms[2])->CanFloat = false;
    QTest::mouseDClick(t.strip->Widget(), Qt::LeftButton, {}, t.TabCentre(1));
    EXPECT_EQ(HostDockSite(*t.forms[2]), t.pages) << "a form that may not float stays";
}

// A form floated off its tab leaves the strip with its sheet: the strip, drawn once the sheet
// is gone, lists and draws only the tabs still there.
TEST(ExDockVIDTabs, ASheetThatLeavesItsPageControlLeavesTheStrip)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two", "Three"});
    QTest::mouseDClick(t.strip->Widget(), Qt::LeftButton, {}, t.TabCentre(1));
    ASSERT_TRUE(Floating(*t.forms[1]));
    // Lets the removal finish before the strip's list and paint are inspected.
    DockFixture::Settle();
    EXPECT_EQ(t.strip->SortedSheets.size(), 2u);
    for (const TExDockVIDTabSheet* sheet : t.strip->SortedSheets)
        EXPECT_EQ(sheet->PageControl(), t.pages);
    const QImage drawn = t.strip->Widget()->grab().toImage();
    EXPECT_FALSE(drawn.isNull());
    // After the removal, index 1 refers to the last remaining sheet, and the hit test must find it
    // there.
    EXPECT_EQ(t.strip->TabIndexAt(t.TabCentre(1).x(), t.TabCentre(1).y()), 1);
}

TEST(ExDockVIDTabs, AHostWithOneVisibleFormShowsNoStrip)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two"});
    TRect r = t.pages->ClientRect();
    t.pages->AdjustClientRect(r);
    // With the strip on top, the pages start TabHeight − 1 below the client rect's top.
    EXPECT_EQ(r.Top, t.strip->TabHeight - 1);
    EXPECT_TRUE(t.strip->isVisibleTo(t.pages));
    // Hiding one of the two forms leaves a single visible form. The pages then get the whole
    // client rect and the strip is hidden.
    t.forms[1]->Hide();
    r = t.pages->ClientRect();
    t.pages->AdjustClientRect(r);
    EXPECT_EQ(r, t.pages->ClientRect());
    EXPECT_FALSE(t.strip->isVisibleTo(t.pages));
}

TEST(ExDockVIDTabs, RemovingAPageDropsItsImageAndMovesTheLaterImagesDown)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two", "Three"});
    t.pages->SetShowTabImages(true);
    ASSERT_NE(t.pages->OwnImages(), nullptr);
    // One image per page, and each page's image index matches its position.
    ASSERT_EQ(t.pages->OwnImages()->Count(), 3);
    EXPECT_EQ(t.pages->Pages(2)->ImageIndex(), 2);
    // Floating the middle form removes its image, so the last page's image index drops from 2 to
    // 1.
    ManualFloat(*t.forms[1], Bounds(1300, 100, 200, 150));
    EXPECT_EQ(t.pages->OwnImages()->Count(), 2);
    const int last = t.pages->PageOfControl(t.forms[2])->PageIndex();
    EXPECT_EQ(t.pages->Pages(last)->ImageIndex(), 1);
}

TEST(ExDockVIDTabs, ATabWithAnImageIsWideEnoughForImageAndCaption)
{
    // Built with the VSNet style instead of the caption-bar style; the test requires that style to
    // show tab images.
    DockFixture f([](TComponent* owner) -> TExDockBasicStyle* { return new TExDockVSNetStyle(owner); });
    TabHost t(f, {"Output", "Server Logs"});
    ASSERT_TRUE(t.pages->ShowTabImages());
    // Both pages take a turn as the active one, because the active and inactive fonts can measure
    // the same caption differently.
    for (int active = 0; active < 2; ++active) {
        t.pages->SetActivePageIndex(active);
        t.strip->ResetTabWidths();
        for (int i = 0; i < 2; ++i) {
            auto* sheet = t.Sheet(i);
            const TFont& font = sheet == t.pages->ActivePage() ? t.strip->ActiveFont() : t.strip->InactiveFont();
            const int text = QFontMetrics(font.ToQFont(), t.strip->Widget()).horizontalAdvance(QString::fromStdString(sheet->Caption()));
            // The caption is measured with the font the tab actually uses. The lower bound adds
            // the fixed amounts written here to that text width.
            EXPECT_GE(sheet->TabWidth, text + 16 + 3 * t.strip->CaptionLeftOffset) << sheet->Caption() << " active " << active;
        }
    }
}

TEST(ExDockVIDTabs, TheStripComesBackWhenASecondFormShowsAgain)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two"});
    t.forms[1]->Hide();
    EXPECT_FALSE(t.strip->isVisibleTo(t.pages));
    // Showing the hidden form again brings back two visible forms, so the strip returns.
    t.forms[1]->Show();
    EXPECT_TRUE(t.strip->isVisibleTo(t.pages));
    TRect r = t.pages->ClientRect();
    t.pages->AdjustClientRect(r);
    EXPECT_EQ(r.Top, t.strip->TabHeight - 1) << "the pages leave room for it";
}

TEST(ExDockVIDTabs, ThePageControlsDockEventsSeeEachStepAndDecide)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two"});
    TExForm* third = f.Tool("Third", 1000, 700);
    std::vector<std::string> steps;
    t.pages->OnGetSiteInfo = [&](TObject* sender, TWinControlCore* client, TRect&, TPoint, bool& canDock) {
        EXPECT_EQ(sender, t.pages);
        EXPECT_EQ(client, third);
        // Site and over events can repeat during a single drag. A step is recorded only when it
        // differs from the last one, so the list shows the order of distinct steps.
        if (steps.empty() || steps.back() != "site")
            steps.push_back("site");
        (void)canDock;
    };
    t.pages->OnDockOver = [&](TObject*, TDragDockObject* source, int, int, TDragState, bool& accept) {
        EXPECT_EQ(source->Control, third);
        if (steps.empty() || steps.back() != "over")
            steps.push_back("over");
        // The handler receives accept as true and leaves it unchanged, so the drop goes ahead.
        EXPECT_TRUE(accept);
    };
    t.pages->OnDockDrop = [&](TObject*, TDragDockObject* source, int, int) {
        EXPECT_EQ(source->Control, third);
        steps.push_back("drop");
    };
    TExDockableForm* host = t.pages->Host();
    // Five pixels above the host's client area is its caption band, the spot where a drop joins
    // the tab host.
    const TPoint onHost = host->ClientToScreen({60, -5});
    DockFixture::Drag(third, CaptionPoint(third), onHost);
    DockFixture::Settle();
    EXPECT_EQ(HostDockSite(*third), t.pages);
    EXPECT_EQ(steps, (std::vector<std::string>{"site", "over", "drop"}));

    // An event that says no: the site is no target, or refuses the drag over it.
    TExForm* fourth = f.Tool("Fourth", 1000, 900);
    // Saying no in OnGetSiteInfo alone is enough to keep the fourth form out of the page control.
    t.pages->OnGetSiteInfo = [](TObject*, TWinControlCore*, TRect&, TPoint, bool& canDock) { canDock = false; };
    t.pages->OnDockOver = nullptr;
    t.pages->OnDockDrop = nullptr;
    DockFixture::Drag(fourth, CaptionPoint(fourth), host->ClientToScreen({60, -5}));
    DockFixture::Settle();
    EXPECT_NE(HostDockSite(*fourth), t.pages);

    // OnUnDock keeps a form in its page when it says no.
    int asked = 0;
    // Floating has no new target, so newTarget is null. Setting allow to false makes ManualFloat
    // fail and leaves the form in its page.
    t.pages->OnUnDock = [&](TObject*, TWinControlCore* client, TWinControlCore* newTarget, bool& allow) {
        ++asked;
        EXPECT_EQ(client, third);
        EXPECT_EQ(newTarget, nullptr);
        allow = false;
    };
    EXPECT_FALSE(ManualFloat(*third, {1000, 500, 1200, 650}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(HostDockSite(*third), t.pages);
    // Once the handler is removed, the same float succeeds.
    t.pages->OnUnDock = nullptr;
    EXPECT_TRUE(ManualFloat(*third, {1000, 500, 1200, 650}));
    DockFixture::Settle();
    EXPECT_NE(HostDockSite(*third), t.pages);
}

// A form dragged onto a tab host's caption brings one picture: one image per page, each page its
// own.
TEST(ExDockVIDTabs, AFormDroppedOnTheHostAddsOneImage)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two"});
    ASSERT_EQ(t.pages->OwnImages()->Count(), 2);
    TExForm* third = f.Tool("Third", 1000, 700);
    DockFixture::Drag(third, CaptionPoint(third), t.pages->Host()->ClientToScreen({60, -5}));
    DockFixture::Settle();
    ASSERT_EQ(HostDockSite(*third), t.pages);
    EXPECT_EQ(t.pages->OwnImages()->Count(), 3);
    std::vector<int> indexes;
    for (int i = 0; i < t.pages->PageCount(); ++i)
        indexes.push_back(t.pages->Pages(i)->ImageIndex());
    // Sorted because page order is not checked here. Exactly 0, 1 and 2 means three distinct
    // images, one for each page.
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2}));
}

// The second press of a double click is a press like the first: held and moved over another
// tab, it moves the page there; its release makes the tab's form's client the current one.
TEST(ExDockVIDTabs, TheSecondPressOfADoubleClickDragsTheTabToo)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two", "Three"});
    TExDockTabPanel* strip = t.strip;
    // No form may float, so the double click cannot float a form away and the test can check the
    // tab drag alone.
    for (TExForm* form : t.forms)
        FindDockClientOf(form)->CanFloat = false;
    auto send = [strip](UINT msg, QPoint p) {
        strip->Perform(msg, msg == WM_LBUTTONUP ? WPARAM(0) : WPARAM(MK_LBUTTON), MakeLParam(p.x(), p.y()));
    };
    TExDockTabSheet* dragged = t.pages->Pages(0);
    TWinControlCore* form = t.pages->PageOfControl(t.forms[0]) == dragged ? t.forms[0] : nullptr;
    ASSERT_NE(form, nullptr);
    send(WM_LBUTTONDOWN, t.TabCentre(0));
    send(WM_LBUTTONUP, t.TabCentre(0));
    // The message that arrives in place of the second press must start a tab drag, just as a plain
    // press does.
    send(WM_LBUTTONDBLCLK, t.TabCentre(0));
    EXPECT_EQ(strip->DraggedSheet, dragged);
    send(WM_MOUSEMOVE, t.TabCentre(2));
    EXPECT_EQ(dragged->PageIndex(), 2);
    // Cleared just before the release, so a current client seen afterwards can only have been set
    // by the release.
    SetCurrentDockClient(nullptr);
    send(WM_LBUTTONUP, t.TabCentre(2));
    EXPECT_EQ(strip->DraggedSheet, nullptr);
    EXPECT_EQ(CurrentDockClient(), FindDockClientOf(form));
}

// Entering a floating tab host's caption band gives the drop frame at once, before any move.
TEST(ExDockVIDTabs, EnteringTheCaptionBandGivesTheDropFrameAtOnce)
{
    DockFixture f(MakeVID);
    TabHost t(f, {"One", "Two"});
    TExForm* third = f.Tool("Third", 1000, 700);
    SetCurrentDockClient(FindDockClientOf(third));
    // Starts a dock drag of the third form directly, without moving the mouse.
    GlobalDockManager()->BeginControlDrag(third, true, -1);
    TExDockDragDockObject* drag = GlobalDockManager()->DragObject();
    ASSERT_NE(drag, nullptr);
    // Both rects are emptied, so any non-empty value afterwards must come from the enter call
    // below.
    drag->DockRect = TRect{};
    VIDLastDropRect() = TRect{};
    bool accept = true;
    // Point (30, −5) lies in the host's caption band. Only the enter state is sent; no move
    // follows it.
    t.pages->DragOverSite(*drag, 30, -5, TDragState::dsDragEnter, accept);
    ASSERT_TRUE(accept);
    EXPECT_EQ(drag->DropAlign, TAlign::alClient);
    EXPECT_FALSE(drag->DockRect.IsEmpty());
    EXPECT_EQ(VIDLastDropRect(), drag->DockRect);
    GlobalDockManager()->AbortDrag();
}
