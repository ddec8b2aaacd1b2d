// The internal browser panel costs nothing at start: its controls and its source editor are
// made when it is first shown or used, and the engine only on first use.

#include "run/zuBrowserFrame.h"
#include "run/zuWebBrowserView.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include <QAction>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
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
