// The internal browser panel costs nothing at start: its controls and its source editor are
// made when it is first shown or used, and the engine only on first use.

#include "run/zuBrowserFrame.h"
#include "run/zuWebBrowserView.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include "ExLib/run/panels/ExPageControl.h"
#include "ExLib/run/panels/ExStatusBar.h"
#include "ExLib/run/panels/ExTabBar.h"

#include <QApplication>
#include <QImage>
#include <QAction>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(BrowserFrameTest, ThePanelMakesItsControlsWhenFirstShownAndItsEngineOnlyOnUse)
{
    QWidget window;
    auto* frame = new TBrowserFrame(&window);
    int made = 0;
    frame->CreateView = [&made](QWidget* parent) {
        ++made;
        return CreateUnavailableBrowserView(parent, "idle");
    };
    EXPECT_EQ(frame->TitlePanel, nullptr);
    EXPECT_EQ(frame->findChild<TSrcEdit*>(), nullptr) << "the source editor is made at start";
    EXPECT_TRUE(frame->findChildren<QWidget*>().isEmpty());

    window.show();
    ASSERT_NE(frame->Editor, nullptr);
    EXPECT_EQ(frame->findChild<TSrcEdit*>(), frame->Editor);
    EXPECT_FALSE(frame->BackwardButton->isEnabled());
    EXPECT_FALSE(frame->StopButton->isEnabled());
    EXPECT_EQ(made, 0) << "showing the panel starts the engine";
    ASSERT_NE(frame->PageControl, nullptr);
    EXPECT_EQ(frame->PageControl->ClientBorderWidth(), 2);
    EXPECT_EQ(frame->PageControl->Style(), TTabStyle::tsButtons);
    EXPECT_EQ(frame->PageControl->TabHeight(), 5);
    EXPECT_EQ(frame->PageControl->TabWidth(), 30);
    EXPECT_TRUE(frame->PageControl->HotTrack());
    QWidget* const title = frame->TitlePanel;
    frame->hide();
    frame->show();
    EXPECT_EQ(frame->TitlePanel, title) << "the controls are made once";

    frame->URLEdit->setText(QStringLiteral("http://localhost/"));
    frame->URLEditKeyDown();
    EXPECT_EQ(made, 1);
}

TEST(BrowserFrameTest, FirstUseWithoutShowingMakesTheControlsBeforeTheEngine)
{
    TBrowserFrame frame;
    frame.CreateView = [](QWidget* parent) { return CreateUnavailableBrowserView(parent, "idle"); };
    TBrowserRequest request;
    request.URL = "http://localhost/";
    frame.Navigate(request);
    ASSERT_NE(frame.Editor, nullptr);
    EXPECT_TRUE(frame.HasBrowser());
    EXPECT_TRUE(frame.Browser().Widget()->parentWidget() != nullptr);
    EXPECT_TRUE(frame.ScrollBox1->isAncestorOf(frame.Browser().Widget()));

    TBrowserFrame sized;
    sized.N1280x10241Click(3);
    ASSERT_NE(sized.SizeItems[3], nullptr) << "a size command before first show";
    EXPECT_TRUE(sized.SizeItems[3]->isChecked());
    EXPECT_EQ(sized.BrowserTag(), 480);
}

TEST(BrowserFrameTest, TheSourcePagesContextHelpIsOnCtrlF1)
{
    TBrowserFrame frame;
    frame.CreateView = [](QWidget* parent) { return CreateUnavailableBrowserView(parent, "idle"); };
    TBrowserRequest request;
    request.URL = "http://localhost/";
    frame.Navigate(request);
    ASSERT_NE(frame.Editor, nullptr);
    frame.Editor->SetAllText("strlen");
    std::vector<std::string> asked;
    frame.Editor->OnContextHelp = [&asked](TObject*, const std::string& word) { asked.push_back(word); };
    QTest::keyClick(frame.Editor, Qt::Key_F1);
    EXPECT_TRUE(asked.empty()) << "F1 is the program's help";
    QTest::keyClick(frame.Editor, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(asked, std::vector<std::string>{"strlen"});
}

namespace {

// A shown panel without an engine, at a size where every part has room.
struct ShownFrame {
    QWidget window;
    TBrowserFrame* frame = new TBrowserFrame(&window);
    ShownFrame()
    {
        frame->CreateView = [](QWidget* parent) { return CreateUnavailableBrowserView(parent, "idle"); };
        window.resize(700, 400);
        frame->resize(700, 400);
        window.show();
        QApplication::processEvents();
    }
    QPoint MiddleOfTab(int index) const
    {
        const TRect r = frame->TabBar->TabRect(frame->TabBar->Tabs().Items(index));
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
};

} // namespace

// The row below the pages is the library's status bar: 26 high, the tabs in its first panel
// (105 wide), the browser's status text in the second.
TEST(BrowserFrameTest, TheStatusBarHostsTheTabsInItsFirstPanelAndShowsTheStatusTextInItsSecond)
{
    ShownFrame shown;
    TBrowserFrame& frame = *shown.frame;
    ASSERT_NE(frame.StatusBar, nullptr);
    EXPECT_EQ(frame.StatusBar->height(), 26);
    ASSERT_EQ(frame.StatusBar->PanelCount(), 2);
    // 105 and 100 wide, or as wide as both tabs need in a wider font.
    const int tabsWidth = frame.TabBar->TabRect(frame.TabBar->Tabs().Items(1)).Right + 1;
    const int barWidth = std::max(100, tabsWidth);
    EXPECT_EQ(frame.StatusBar->Panels(0).Width(), barWidth + 5);
    EXPECT_EQ(frame.StatusBar->Panels(0).Alignment(), TAlignment::taCenter);
    EXPECT_EQ(frame.StatusBar->Panels(1).Width(), 800);
    EXPECT_EQ(frame.StatusBar->Panels(0).Control(), static_cast<TWinControlCore*>(frame.TabBar));
    EXPECT_EQ(frame.TabBar->parentWidget(), frame.StatusBar);
    EXPECT_EQ(frame.TabBar->geometry(), QRect(3, 3, barWidth, 22));
    EXPECT_EQ(frame.TabBar->ScrollButtonRight(), nullptr) << "both tabs show";
    EXPECT_GE(frame.StatusBar->geometry().top(), frame.PageControl->geometry().bottom());

    QImage before(frame.StatusBar->size(), QImage::Format_RGB32);
    frame.StatusBar->render(&before);
    frame.BrowserStatusTextChange("Done");
    EXPECT_EQ(frame.StatusBar->Panels(1).Text(), "Done");
    QImage after(frame.StatusBar->size(), QImage::Format_RGB32);
    frame.StatusBar->render(&after);
    // The text is drawn in the second panel, right of the tabs.
    int changedLeft = after.width(), changedRight = -1;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixel(x, y) != before.pixel(x, y)) {
                changedLeft = std::min(changedLeft, x);
                changedRight = std::max(changedRight, x);
            }
    ASSERT_GE(changedRight, 0) << "the status text is not drawn";
    EXPECT_GE(changedLeft, barWidth + 5);
    EXPECT_LT(changedRight, barWidth + 5 + 60);
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        frame.grab().save(QString::fromUtf8(folder) + QStringLiteral("/browser-frame.png"));
}

// The tabs are the library's tab bar along the status bar's upper edge, without close buttons;
// a click on "Source" shows the source page, a click on "Preview" the page again.
TEST(BrowserFrameTest, AClickOnSourceShowsTheSourcePageAndOnPreviewThePage)
{
    ShownFrame shown;
    TBrowserFrame& frame = *shown.frame;
    ASSERT_EQ(frame.TabBar->Tabs().Count(), 2);
    EXPECT_EQ(frame.TabBar->Tabs().Items(0)->Caption(), "Preview");
    EXPECT_EQ(frame.TabBar->Tabs().Items(1)->Caption(), "Source");
    EXPECT_EQ(frame.TabBar->Orientation(), TExTabBarOrientation::toBottom);
    EXPECT_FALSE(frame.TabBar->CloseButton());
    EXPECT_EQ(frame.TabBar->TabRect(frame.TabBar->Tabs().Items(0)).Left, 2);
    EXPECT_EQ(frame.PageControl->ActivePage(), frame.TabSheet1);

    QTest::mouseClick(frame.TabBar, Qt::LeftButton, {}, shown.MiddleOfTab(1));
    EXPECT_EQ(frame.TabBar->SelectedTab(), frame.TabBar->Tabs().Items(1));
    EXPECT_EQ(frame.PageControl->ActivePage(), frame.TabSheet2);
    EXPECT_TRUE(frame.Editor->isVisible());
    EXPECT_FALSE(frame.ScrollBox1->isVisible());
    // A second click on the shown tab keeps it: there is nothing to close.
    QTest::mouseClick(frame.TabBar, Qt::LeftButton, {}, shown.MiddleOfTab(1));
    EXPECT_EQ(frame.TabBar->Tabs().Count(), 2);
    EXPECT_EQ(frame.PageControl->ActivePage(), frame.TabSheet2);

    QTest::mouseClick(frame.TabBar, Qt::LeftButton, {}, shown.MiddleOfTab(0));
    EXPECT_EQ(frame.PageControl->ActivePage(), frame.TabSheet1);
    EXPECT_TRUE(frame.ScrollBox1->isVisible());
    EXPECT_FALSE(frame.Editor->isVisible());
}

// The pages are the library's page control with its tabs hidden, each page 2 pixels inside
// the frame (2 more on every side than the control's default of 4).
TEST(BrowserFrameTest, ThePagesHideTheirTabsAndSitTwoPixelsInsideTheFrame)
{
    ShownFrame shown;
    TBrowserFrame& frame = *shown.frame;
    EXPECT_TRUE(frame.PageControl->HideAllTabs());
    EXPECT_EQ(frame.PageControl->ClientBorderWidth(), 2);
    ASSERT_EQ(frame.PageControl->PageCount(), 2);
    EXPECT_EQ(frame.PageControl->Pages(0), frame.TabSheet1);
    EXPECT_EQ(frame.PageControl->Pages(1), frame.TabSheet2);
    EXPECT_TRUE(frame.TabSheet1->isAncestorOf(frame.ScrollBox1));
    EXPECT_TRUE(frame.TabSheet2->isAncestorOf(frame.Editor));

    TExPageControl standard(nullptr, nullptr);
    standard.SetHideAllTabs(true);
    auto* sheet = new TTabSheet(nullptr);
    sheet->SetPageControl(&standard);
    standard.resize(frame.PageControl->size());
    standard.show();
    QApplication::processEvents();
    EXPECT_EQ(frame.TabSheet1->width(), sheet->width() + 4);
    EXPECT_EQ(frame.TabSheet1->height(), sheet->height() + 4);
}
