// Host forms: a form dropped on another makes a tab host or a side-by-side host, hosts name
// themselves and build their caption, close themselves when one form is left, hide with
// several, and a tab host writes and reads its own stream.

#include "DockFixture.h"

#include "ExLib/run/docking/drag/ExDockDragObject.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The screen point of a client point of a form.
TPoint At(TWinControlCore* form, int x, int y)
{
    // ClientToScreen turns a point inside a form's client area into screen coordinates, so each
    // drag aims at a spot relative to the target form wherever that form sits.
    return form->ClientToScreen({x, y});
}

// Three tools in one tab host: B dragged onto A's centre, then C docked among their tabs; the
// host's page control, or null when the drag made none.
TExDockTabPageControl* ThreeTabbed(DockFixture& f, TExForm*& a, TExForm*& b, TExForm*& c, const char* nameOfB = "B")
{
    a = f.Tool("A", 1000, 100);
    b = f.Tool(nameOfB, 1000, 300);
    c = f.Tool("C", 1000, 500);
    // Dragging B by its caption onto the middle of A's client area is the drop that makes a tab
    // host, as the first test checks.
    DockFixture::Drag(b, CaptionPoint(b), At(a, a->ClientWidth() / 2, a->ClientHeight() / 2));
    // The cast gives null when the drop made a side-by-side host or no host at all, so callers
    // must ASSERT on the result before using it.
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a));
    // C is docked only when tabs exist, so a failed drop reaches the caller as null instead of
    // docking into nothing.
    if (pages)
        ManualDock(*c, pages, nullptr, TAlign::alClient);
    return pages;
}

} // namespace

TEST(ExDockHostForms, DroppingOnTheCentreMakesANamedTabHost)
{
    DockFixture f;
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    DockFixture::Drag(b, CaptionPoint(b), At(a, a->ClientWidth() / 2, a->ClientHeight() / 2));
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(HostDockSite(*b), pages);
    TExDockTabHostForm* host = pages->Host();
    // rfind with position 0 tests that the name starts with the prefix, which is built from the
    // host's class and the two docked form names.
    EXPECT_EQ(host->Name().rfind("TExDockTabHostForm_A_B_", 0), 0u) << host->Name();
    // After the names the host adds exactly eight more characters: the 23-character prefix plus 8
    // gives a name 31 long.
    EXPECT_EQ(host->Name().size(), std::string("TExDockTabHostForm_A_B_").size() + 8);
    EXPECT_EQ(pages->Name(), "TExDockTabPageControl_A_B");
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->Tabs().Get(0), "A");
    EXPECT_EQ(pages->Tabs().Get(1), "B");
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(host->isWindow());
    // The page control is the registered dock site, not the host form, so later drops land on the
    // tabs.
    EXPECT_FALSE(GlobalDockManager()->IsRegisteredDockSite(host));
    EXPECT_TRUE(GlobalDockManager()->IsRegisteredDockSite(pages));
}

TEST(ExDockHostForms, DroppingOnTheLeftFifthPutsTheDroppedFormOnTheLeft)
{
    DockFixture f;
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    // x = 5 lies in A's left strip instead of its centre, so the drop builds a side-by-side host
    // rather than tabs.
    DockFixture::Drag(b, CaptionPoint(b), At(a, 5, a->ClientHeight() / 2));
    auto* panel = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*a));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(HostDockSite(*b), panel);
    IExDockManager* manager = panel->ExDockManager();
    auto* tree = dynamic_cast<TExDockTree*>(manager);
    ASSERT_NE(tree, nullptr);
    // A vertical root with B as its first child puts B to the left of A, which the Left comparison
    // then confirms.
    EXPECT_EQ(tree->RootZone()->Orientation, TDockOrientation::doVertical);
    EXPECT_EQ(tree->RootZone()->FirstChild->Control, b);
    EXPECT_LT(b->Left(), a->Left());
    // The caption lists A before B, each followed by a space, even though B holds the first zone.
    EXPECT_EQ(panel->Host()->Caption(), "A B ");
}

TEST(ExDockHostForms, ASideBySideHostWithOneFormLeftFloatsItAndGoes)
{
    DockFixture f;
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    // A point 5 pixels from A's right edge also makes a side-by-side host, here with B on the
    // right.
    DockFixture::Drag(b, CaptionPoint(b), At(a, a->ClientWidth() - 5, a->ClientHeight() / 2));
    auto* panel = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*a));
    ASSERT_NE(panel, nullptr);
    // The host's position is kept before B leaves, because A should float where the host stood.
    const QPoint hostPos = panel->Host()->pos();
    // Only the conjoin host counts as a dockable form here, so a count of zero afterwards shows
    // the host is gone.
    ASSERT_EQ(GlobalDockManager()->DockableFormCount(), 1);
    ManualFloat(*b, Bounds(1300, 300, 200, 150));
    // Settle runs before the count is checked, so the host's release does not have to happen
    // inside ManualFloat.
    DockFixture::Settle();
    EXPECT_EQ(GlobalDockManager()->DockableFormCount(), 0) << "the host freed itself";
    EXPECT_TRUE(Floating(*a));
    EXPECT_TRUE(a->isVisible());
    // Up to four pixels of difference are allowed between A's position and the old host position.
    EXPECT_LE((a->pos() - hostPos).manhattanLength(), 4) << "floated where the host was";
    EXPECT_TRUE(Floating(*b));
}

TEST(ExDockHostForms, ClosingATabHostWithThreeFormsHidesItAndShowingOneShowsItAgain)
{
    DockFixture f;
    TExForm *a = nullptr, *b = nullptr, *c = nullptr;
    TExDockTabPageControl* pages = ThreeTabbed(f, a, b, c);
    ASSERT_NE(pages, nullptr);
    TExDockTabHostForm* host = pages->Host();
    ASSERT_EQ(pages->PageCount(), 3);
    // With three forms inside, closing the host hides it instead of freeing it, which the count of
    // one confirms.
    host->close();
    DockFixture::Settle();
    ASSERT_EQ(GlobalDockManager()->DockableFormCount(), 1);
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(HostDockSite(*b), pages) << "the forms stay inside";
    // Showing any one of the docked forms reopens the whole host and brings that form's page to
    // the front.
    ShowDockableForm(b);
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(pages->ActivePage(), pages->PageOfControl(b));
}

TEST(ExDockHostForms, TheTabHostStreamListsItsFormsAndReadsBackWithoutTheMissingOnes)
{
    DockFixture f;
    TExForm *a = nullptr, *b = nullptr, *c = nullptr;
    // B is named "Bee" so that one entry's name is longer than the others.
    TExDockTabPageControl* pages = ThreeTabbed(f, a, b, c, "Bee");
    ASSERT_NE(pages, nullptr);
    pages->SetActivePage(pages->Pages(1));
    TMemoryStream saved;
    pages->SaveToStream(saved);
    TMemoryStream expected(HexBytes("00 00 04 00  03 00 00 00"
                                 "01 00 00 00  41  01"
                                 "03 00 00 00  42 65 65  01"
                                 "01 00 00 00  43  01"
                                 "01 00 00 00  F6 FF FF FF"));
    // The streams are compared as hex text, so a failure prints both of them readably.
    EXPECT_EQ(StreamToHexText(saved), StreamToHexText(expected));

    // Loading while the second form no longer exists: the first and third, the third active.
    TExDockTabHostForm other(nullptr);
    // The load goes into a fresh host that belongs to `other`, so every page it ends up with comes
    // from the stream.
    auto* target = new TExDockTabPageControl(&other);
    other.SetDockableControl(target);
    // Removing B's fixture entry and settling leaves no form by that name for the load to find.
    f.tools.erase(f.tools.begin() + 1);
    DockFixture::Settle();
    // C is hidden before the load, so its visibility afterwards can only come from its entry in
    // the stream.
    c->hide();
    // SaveToStream left the position at the end of the stream, so it is rewound before reading.
    saved.SetPosition(0);
    target->LoadFromStream(saved);
    ASSERT_EQ(target->PageCount(), 2);
    EXPECT_EQ(HostDockSite(*a), target);
    EXPECT_EQ(HostDockSite(*c), target);
    EXPECT_TRUE(ControlVisible(*c)) << "each with its own entry's shown flag";
    EXPECT_EQ(target->ActivePage(), target->PageOfControl(c));
}

TEST(ExDockHostForms, ATabHostWithAnEmptySheetReadsBackItsActivePageAndShownFlags)
{
    DockFixture f;
    TExForm *a = nullptr, *b = nullptr, *c = nullptr;
    TExDockTabPageControl* pages = ThreeTabbed(f, a, b, c);
    ASSERT_NE(pages, nullptr);
    // The empty sheet goes in at index 1, between A's and B's pages, which gives four pages but
    // only three forms.
    auto* empty = new TExDockTabSheet(pages);
    empty->SetPageControl(pages);
    empty->SetPageIndex(1);
    ASSERT_EQ(pages->PageCount(), 4);
    // The active page is chosen by its form, so at save time it sits at index 2, after the empty
    // sheet.
    pages->SetActivePage(pages->PageOfControl(b));
    // C is hidden so that one entry carries a cleared shown flag.
    c->SetVisible(false);
    TMemoryStream saved;
    pages->SaveToStream(saved);
    TMemoryStream expected(HexBytes("00 00 04 00  03 00 00 00"
                                    "01 00 00 00  41  01"
                                    "01 00 00 00  42  01"
                                    "01 00 00 00  43  00"
                                    "01 00 00 00  F6 FF FF FF"));
    EXPECT_EQ(StreamToHexText(saved), StreamToHexText(expected)) << "entries counted as written";

    TExDockTabHostForm other(nullptr);
    auto* target = new TExDockTabPageControl(&other);
    other.SetDockableControl(target);
    saved.SetPosition(0);
    target->LoadFromStream(saved);
    // Only the three forms get pages back; the empty sheet is not recreated.
    ASSERT_EQ(target->PageCount(), 3);
    // B's page comes back active even though the empty sheet shifted the indices when the stream
    // was saved.
    EXPECT_EQ(target->ActivePage(), target->PageOfControl(b));
    EXPECT_TRUE(ControlVisible(*a));
    EXPECT_FALSE(ControlVisible(*c));
}

TEST(ExDockHostForms, ATabHostStreamThatCountedAnEmptySheetStillReads)
{
    // Written before: four sheets counted, three entries, the active index among the sheets.
    DockFixture f;
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 300);
    TExForm* c = f.Tool("C", 1000, 500);
    TExDockTabHostForm host(nullptr);
    auto* pages = new TExDockTabPageControl(&host);
    host.SetDockableControl(pages);
    TMemoryStream old(HexBytes("00 00 04 00  04 00 00 00"
                               "01 00 00 00  41  01"
                               "01 00 00 00  42  00"
                               "01 00 00 00  43  01"
                               "02 00 00 00  F6 FF FF FF"));
    pages->LoadFromStream(old);
    // The stream counts four sheets, yet only its three entries become pages.
    ASSERT_EQ(pages->PageCount(), 3);
    for (TExForm* form : {a, b, c})
        EXPECT_EQ(HostDockSite(*form), pages) << form->Name();
    EXPECT_TRUE(ControlVisible(*a));
    EXPECT_FALSE(ControlVisible(*b));
    EXPECT_TRUE(ControlVisible(*c));
    // The stored active index is taken against the loaded pages, which makes the third page
    // active.
    EXPECT_EQ(pages->ActivePage(), pages->Pages(2));
}

TEST(ExDockHostForms, ADamagedTabHostStreamStopsCleanly)
{
    DockFixture f;
    TExForm* a = f.Tool("A", 1000, 100);
    TExDockTabHostForm host(nullptr);
    // The fresh host gives every damaged stream an empty target, while A is a form that none of
    // them may dock.
    auto* pages = new TExDockTabPageControl(&host);
    host.SetDockableControl(pages);
    const std::string cases[] = {
        "00 00 04 00  FF FF FF 7F",                          // a page count far beyond the data
        "00 00 04 00  01 00 00 00  40 00 00 00  41 01 00 00", // a name longer than what remains
        "00 00 04 00  01 00 00 00  01 00 00 00  41",          // cut inside an entry
        "00 00 04 00",
    };
    // Each case loads into the same page control, so a case that fails partway must leave it able
    // to take the next case.
    for (const std::string& hex : cases) {
        TMemoryStream s(HexBytes(hex));
        EXPECT_NO_THROW(pages->LoadFromStream(s)) << hex;
    }
    EXPECT_EQ(HostDockSite(*a), nullptr);
}

TEST(ExDockHostForms, ShowingAHiddenFormInsideATabHostInAPanelOpensEverything)
{
    DockFixture f;
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    // A docked alone in the left panel is no drop target by itself, which is why the drop below
    // goes through the style.
    ManualDock(*a, f.Panel(0));
    // A form docked in a panel is no drop target by itself; its style takes the drop.
    TExDockDragDockObject drop(b);
    f.style->ClientDockDrop(DockFixture::ClientOf(a), drop, a->ClientWidth() / 2, a->ClientHeight() / 2);
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a));
    ASSERT_NE(pages, nullptr);
    TExDockTabHostForm* host = pages->Host();
    EXPECT_EQ(HostDockSite(*host), f.Panel(0)) << "the tab host took A's place in the panel";
    // A's page is made active so that B sits behind it; showing B later has to switch the page.
    pages->SetActivePage(pages->PageOfControl(a));
    int shown = 0;
    // The handler counts show events on B's client, which shows the form really received a show.
    DockFixture::ClientOf(b)->OnFormShow = [&](TObject*) { ++shown; };
    // Hiding the host empties the panel, so the panel collapses to zero width.
    HideDockableForm(host);
    EXPECT_FALSE(ControlVisible(*host));
    EXPECT_EQ(f.Panel(0)->Width(), 0) << "the emptied panel collapsed";
    // Showing B reopens the host and the panel and brings B's page to the front.
    ShowDockableForm(b);
    EXPECT_TRUE(ControlVisible(*host));
    EXPECT_TRUE(ControlVisible(*b));
    EXPECT_EQ(pages->ActivePage(), pages->PageOfControl(b));
    EXPECT_GT(f.Panel(0)->Width(), 0);
    EXPECT_GE(shown, 1);
}

TEST(ExDockHostForms, ChangingAFormsCaptionRenamesItsTabAndTheHost)
{
    DockFixture f;
    TExForm* a = f.Tool("A", 1000, 100);
    TExForm* b = f.Tool("B", 1000, 400);
    DockFixture::Drag(b, CaptionPoint(b), At(a, a->ClientWidth() / 2, a->ClientHeight() / 2));
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a));
    ASSERT_NE(pages, nullptr);
    // The caption holds a CR LF pair; the tab keeps only the first line, and the host's caption
    // also contains it.
    b->SetCaption("Output\r\nmore");
    EXPECT_EQ(pages->Tabs().Get(1), "Output") << "cut at the first line break";
    EXPECT_NE(pages->Host()->Caption().find("Output"), std::string::npos);
}

TEST(ExDockHostForms, AStayOnTopFormDroppedIntoATabHostMakesTheHostStayOnTop)
{
    DockFixture f;
    TExForm *a = nullptr, *b = nullptr, *c = nullptr;
    TExDockTabPageControl* pages = ThreeTabbed(f, a, b, c);
    ASSERT_NE(pages, nullptr);
    // None of the three forms stays on top, so at this point the host does not either.
    EXPECT_NE(pages->Host()->FormStyle(), TFormStyle::fsStayOnTop);
    TExForm* d = f.Tool("D", 1000, 600);
    // D is made stay-on-top before it docks, so the docking must pass that style on to the host.
    d->SetFormStyle(TFormStyle::fsStayOnTop);
    ManualDock(*d, pages, nullptr, TAlign::alClient);
    ASSERT_EQ(HostDockSite(*d), pages);
    EXPECT_EQ(pages->Host()->FormStyle(), TFormStyle::fsStayOnTop);
}

// The tab control's drop, by the framework's drag or by the platform's dock, gives a form a
// page and leaves the host's active control where it was.
TEST(ExDockHostForms, ADropOnATabHostLeavesTheHostsActiveControl)
{
    // Both drop paths run the same checks, each against a fresh fixture.
    for (const bool byDrag : {true, false}) {
        SCOPED_TRACE(byDrag ? "the framework's drop" : "the platform's drop");
        DockFixture f;
        TExForm *a = nullptr, *b = nullptr, *c = nullptr;
        TExDockTabPageControl* pages = ThreeTabbed(f, a, b, c);
        ASSERT_NE(pages, nullptr);
        TExDockTabHostForm* host = pages->Host();
        host->show();
        // The edit is a child of C's window, so focusing it makes it the host's active control
        // through C's page.
        auto* edit = new TWinControl(nullptr, c->Widget()); // owned by the form as its child
        edit->setFocusPolicy(Qt::StrongFocus);
        edit->setGeometry(10, 10, 50, 20);
        edit->show();
        host->activateWindow();
        // Processing events lets the activation of the host take effect before focus is set on the
        // edit.
        QApplication::processEvents();
        edit->SetFocus();
        ASSERT_EQ(host->ActiveControl(), edit);
        // A hidden form gets a page behind the others, so the drop alone could move the keys.
        TExForm* d = f.Tool("D", 1000, 600);
        d->Hide();
        if (byDrag) {
            TExDockDragDockObject drop(d);
            drop.DropAlign = TAlign::alClient;
            // A client alignment and the page control's screen bounds stand in for a drag released
            // over the tabs.
            drop.DockRect = ScreenBounds(*pages);
            pages->DropOnSite(drop, pages->ClientWidth() / 2, pages->ClientHeight() / 2);
        } else {
            ManualDock(*d, pages, nullptr, TAlign::alClient);
        }
        ASSERT_EQ(HostDockSite(*d), pages);
        EXPECT_EQ(host->ActiveControl(), edit);
        EXPECT_TRUE(edit->Focused());
        // Queued work from the drop runs before this round's fixture is destroyed.
        DockFixture::Settle();
    }
}

TEST(ExDockHostForms, AStoredActivePageOutOfRangeLeavesNoPageActive)
{
    DockFixture f;
    f.Tool("A", 1000, 100);
    f.Tool("B", 1000, 300);
    TExDockTabHostForm host(nullptr);
    auto* pages = new TExDockTabPageControl(&host);
    host.SetDockableControl(pages);
    TMemoryStream stored(HexBytes("00 00 04 00  02 00 00 00"
                                  "01 00 00 00  41  01"
                                  "01 00 00 00  42  01"
                                  "07 00 00 00  F6 FF FF FF"));
    // The stream's stored active page lies outside the two pages it loads, so no page becomes
    // active, rather than a clamped one.
    pages->LoadFromStream(stored);
    ASSERT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->ActivePage(), nullptr);
}
