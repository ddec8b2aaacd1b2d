// The page control: hidden tabs that come back, the client border width, clicks on the tabs of
// disabled pages, right-click selection, Ctrl+Tab from anywhere, hint sources and tab painters.

#include "ExLib/run/panels/ExPageControl.h"

#include "Platform/controls/Forms.h"
#include "Platform/graphics/ImgList.h"

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Three sheets form tabs 0 to 2 in creation order, and the page control fills the 400 x 300 form.
struct PagesFixture : ::testing::Test {
    TCustomForm form{nullptr};
    TExPageControl* pages = new TExPageControl(&form, &form);
    std::vector<TTabSheet*> sheets;

    PagesFixture()
    {
        form.resize(400, 300);
        pages->SetBounds(0, 0, 400, 300);
        for (const char* caption : {"General", "Editor", "Colors"}) {
            auto* sheet = new TTabSheet(&form);
            sheet->SetCaption(caption);
            // The form owns each sheet; SetPageControl is what places it as a page and adds its
            // tab.
            sheet->SetPageControl(pages);
            sheets.push_back(sheet);
        }
        form.show();
        // Showing the form and processing events gives the tab bar real geometry, so tabRect
        // returns usable rectangles.
        QApplication::processEvents();
    }
    // The point is in the tab bar's own coordinates, which is what mouseClick on tabBar() expects;
    // the hint test maps it into the page control.
    QPoint TabCentre(int index) { return pages->tabBar()->tabRect(index).center(); }
};

// Counts the tabs it is asked to paint and keeps the pictures it is given.
class CountingPainter : public TExTabControlPainter {
public:
    using TExTabControlPainter::TExTabControlPainter;
    int Painted = 0;
    std::vector<std::pair<TCustomImageList*, int>> Pictures;
    // Nothing is drawn: each call only counts the tab and records its list and index in paint
    // order.
    void PaintTab(TExPageControl&, TCanvas&, TCustomImageList* images, int imageIndex, const std::string&,
                  const TRect&, bool, bool) override
    {
        ++Painted;
        Pictures.emplace_back(images, imageIndex);
    }
};

// A list of plain-coloured 16 x 16 pictures.
TImageList* ColourList(TComponent* owner, std::initializer_list<QColor> colours)
{
    // Each colour becomes a 16 x 16 picture whose index is its position in colours.
    auto* list = new TImageList(owner, 16, 16);
    for (const QColor& colour : colours) {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(colour);
        list->Add(picture);
    }
    return list;
}

// How many pixels of `colour` the rectangle of the image holds.
int Count(const QImage& image, const QRect& r, const QColor& colour)
{
    int n = 0;
    // The bounds are inclusive, because QRect's right and bottom name the last pixel.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

} // namespace

TEST_F(PagesFixture, HiddenTabsComeBackAsTheyWere)
{
    pages->SetActivePage(sheets[1]);
    // Tab 2 is hidden on its own before all tabs are hidden; hiding all of them keeps the active
    // page and drops the focus policy to NoFocus.
    pages->SetTabVisible(sheets[2], false);
    pages->SetHideAllTabs(true);
    EXPECT_FALSE(pages->tabBar()->isVisible());
    EXPECT_EQ(pages->ActivePage(), sheets[1]);
    EXPECT_EQ(pages->focusPolicy(), Qt::NoFocus);
    // Showing the tabs again restores each tab's own visibility, so tab 2 stays hidden and
    // PageOfTab(2) gives nullptr.
    pages->SetHideAllTabs(false);
    EXPECT_TRUE(pages->tabBar()->isVisible());
    EXPECT_TRUE(pages->isTabVisible(0));
    EXPECT_TRUE(pages->isTabVisible(1));
    EXPECT_FALSE(pages->isTabVisible(2)); // hidden on its own before
    EXPECT_EQ(pages->ActivePage(), sheets[1]);
    EXPECT_EQ(pages->PageOfTab(1), sheets[1]);
    EXPECT_EQ(pages->PageOfTab(2), nullptr);
}

TEST_F(PagesFixture, AClientBorderOfZeroMakesThePagesFourPixelsLargerOnEachSide)
{
    const TRect normal = pages->PageArea();
    // A border of 0 grows PageArea by 4 on every side, so it ends 8 wider and 8 taller.
    pages->SetClientBorderWidth(0);
    const TRect wide = pages->PageArea();
    EXPECT_EQ(wide.Left, normal.Left - 4);
    EXPECT_EQ(wide.Top, normal.Top - 4);
    EXPECT_EQ(wide.Right, normal.Right + 4);
    EXPECT_EQ(wide.Bottom, normal.Bottom + 4);
}

TEST_F(PagesFixture, TabHeightAndWidthSizeEveryTabAndZeroGivesTheTextsSize)
{
    // The natural size is read first; processEvents lets the tab bar lay out again after each
    // change.
    const QSize natural = pages->tabBar()->tabRect(0).size();
    pages->SetTabHeight(10);
    pages->SetTabWidth(40);
    QApplication::processEvents();
    for (int i = 0; i < pages->PageCount(); ++i)
        EXPECT_EQ(pages->tabBar()->tabRect(i).size(), QSize(40, 10)) << "tab " << i;
    pages->SetTabHeight(0);
    pages->SetTabWidth(0);
    QApplication::processEvents();
    EXPECT_EQ(pages->tabBar()->tabRect(0).size(), natural);
}

TEST_F(PagesFixture, TheTabOfADisabledPageCannotBeClicked)
{
    // A click on the disabled page's tab leaves index 0, while a click on an enabled tab is
    // accepted.
    sheets[2]->SetEnabled(false);
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, TabCentre(2));
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, TabCentre(1));
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    // A refusing change handler keeps the page.
    pages->OnChanging = [](TObject*, bool& allow) { allow = false; };
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, TabCentre(0));
    EXPECT_EQ(pages->ActivePageIndex(), 1);
}

TEST_F(PagesFixture, TheRightButtonSelectsOnlyWhenAskedTo)
{
    int changes = 0;
    pages->OnChange = [&](TObject*) { ++changes; };
    // Without RightClickSelect a right click does nothing. With it set, tab 2 is selected and
    // OnChange fires exactly once, so the first click raised no change.
    QTest::mouseClick(pages->tabBar(), Qt::RightButton, {}, TabCentre(2));
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    pages->RightClickSelect = true;
    QTest::mouseClick(pages->tabBar(), Qt::RightButton, {}, TabCentre(2));
    EXPECT_EQ(pages->ActivePageIndex(), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(PagesFixture, CtrlTabSwitchesPagesFromAnywhereSkippingDisabledOnes)
{
    // HandleGlobalTab lets the page control act on Ctrl+Tab while focus sits in a sibling edit
    // outside it; disabled sheet 1 is skipped in both directions.
    pages->HandleGlobalTab = true;
    sheets[1]->SetEnabled(false);
    auto* edit = new TWinControl(&form, &form);
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->show();
    QApplication::setActiveWindow(&form);
    edit->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages->ActivePageIndex(), 2); // forwards, past the disabled page
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->ActivePageIndex(), 0); // backwards, past it again
}

TEST_F(PagesFixture, HintSourcesChooseBetweenThePageControlsAndThePagesHints)
{
    pages->SetHint("The options");
    sheets[1]->SetHint("Editor settings|more");
    // hintOver sends CM_HINTSHOW with the cursor at the tab's centre, mapped into the page
    // control, and the control's hint preset; the handler may rewrite HintStr and CursorRect.
    const auto hintOver = [&](int tab) {
        THintInfo info;
        info.HintControl = pages;
        info.CursorPos = TPoint::FromQt(pages->tabBar()->mapTo(pages, TabCentre(tab)));
        info.HintStr = "The options";
        pages->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        return info;
    };
    // Preferring children takes the page's hint up to "|" and narrows the cursor rect to that tab;
    // a page without a hint falls back to the control's hint.
    pages->HintSource = TExHintSource::hsPreferChildren;
    EXPECT_EQ(hintOver(1).HintStr, "Editor settings");
    EXPECT_EQ(hintOver(1).CursorRect, pages->TabRect(1));
    EXPECT_EQ(hintOver(0).HintStr, "The options"); // a page without a hint
    // Forcing children gives an empty hint over a page that has none.
    pages->HintSource = TExHintSource::hsForceChildren;
    EXPECT_EQ(hintOver(0).HintStr, "");
    // hsPreferMain and hsDefault both keep the control's own hint, even over a page that has one.
    pages->HintSource = TExHintSource::hsPreferMain;
    EXPECT_EQ(hintOver(1).HintStr, "The options");
    pages->HintSource = TExHintSource::hsDefault;
    EXPECT_EQ(hintOver(1).HintStr, "The options");
}

TEST_F(PagesFixture, ATabPainterPaintsTheVisibleTabsUntilItGoes)
{
    auto* painter = new CountingPainter(&form);
    // Setting the painter registers the page control as its one client; repaint is synchronous, so
    // Painted counts all 3 tabs at once.
    pages->SetTabPainter(painter);
    EXPECT_EQ(painter->ClientCount(), 1);
    pages->tabBar()->repaint();
    EXPECT_EQ(painter->Painted, 3);
    // Deleting the painter clears the control's pointer, and the repaint after it shows the tab
    // bar still paints without one.
    delete painter;
    EXPECT_EQ(pages->TabPainter(), nullptr);
    pages->tabBar()->repaint();
}

TEST_F(PagesFixture, TabsShowTheirPagesPicturesFromTheImages)
{
    // Red is index 0 and blue is index 1; sheet 0 shows blue, sheet 2 shows red and sheet 1 has
    // none. The threshold of 100 is well below a full picture's 256 pixels.
    TImageList* images = ColourList(&form, {QColor(255, 0, 0), QColor(0, 0, 255)});
    sheets[0]->SetImageIndex(1);
    sheets[2]->SetImageIndex(0);
    pages->SetImages(images);
    QApplication::processEvents();
    QImage picture(pages->tabBar()->size(), QImage::Format_RGB32);
    pages->tabBar()->render(&picture);
    const QColor red(255, 0, 0), blue(0, 0, 255);
    EXPECT_GE(Count(picture, pages->tabBar()->tabRect(0), blue), 100);
    EXPECT_EQ(Count(picture, pages->tabBar()->tabRect(1), blue) + Count(picture, pages->tabBar()->tabRect(1), red), 0);
    EXPECT_GE(Count(picture, pages->tabBar()->tabRect(2), red), 100);

    // A new index, and the list going, reach the tabs.
    sheets[1]->SetImageIndex(0);
    delete images;
    // The image is refilled first, so pixels left from the earlier render cannot count.
    picture.fill(Qt::white);
    pages->tabBar()->render(&picture);
    EXPECT_EQ(Count(picture, picture.rect(), red) + Count(picture, picture.rect(), blue), 0);
}

TEST_F(PagesFixture, ATabPainterIsGivenTheImagesAndEachPagesPicture)
{
    TImageList* images = ColourList(&form, {Qt::red, Qt::blue});
    pages->SetImages(images);
    sheets[1]->SetImageIndex(1);
    auto* painter = new CountingPainter(&form);
    pages->SetTabPainter(painter);
    // The log is cleared after SetTabPainter, so only this repaint counts; every tab gets the same
    // list, and pages without a picture pass -1.
    painter->Pictures.clear();
    pages->tabBar()->repaint();
    using P = std::pair<TCustomImageList*, int>;
    EXPECT_EQ(painter->Pictures, (std::vector<P>{{images, -1}, {images, 1}, {images, -1}}));
}
