// The web engine's module as the internal browser panel loads it: a module that cannot be
// loaded (missing, not a library, or a library without the module's entry) leaves the panel
// showing why instead of failing, and the panel's commands stay harmless. The real module
// loading and showing pages is BrowserGraphicsTest's.

#include "run/zuBrowserFrame.h"
#include "run/zuWebBrowserView.h"
#include "run/zuWebViewModule.h"

#include "support/TempDir.h"

#include <QAction>
#include <QLabel>
#include <QLibraryInfo>
#include <gtest/gtest.h>

#include <string>

namespace {

struct TBadModule {
    const char* Name;
    // The module's path inside `dir`, made as the case needs.
    std::string (*Make)(const TempDir& dir);
};

const TBadModule BadModules[] = {
    {"missing", [](const TempDir& dir) { return dir.File(WebViewModuleFileName); }},
    {"not a library", [](const TempDir& dir) { return dir.Write(WebViewModuleFileName, "#!/bin/sh\n"); }},
    {"a library without the entry",
     [](const TempDir&) {
         return QLibraryInfo::path(QLibraryInfo::LibrariesPath).toStdString() + "/libQt6Core.so.6";
     }},
};

} // namespace

TEST(BrowserModuleTest, AModuleThatCannotBeLoadedGivesAViewThatSaysWhy)
{
    for (const TBadModule& bad : BadModules) {
        SCOPED_TRACE(bad.Name);
        const TempDir dir;
        const std::string path = bad.Make(dir);
        QWidget parent;
        const std::unique_ptr<TBrowserView> view = CreateBrowserViewFromModule(path, &parent);
        ASSERT_NE(view, nullptr);
        const auto* label = qobject_cast<QLabel*>(view->Widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), &parent);
        const std::string text = label->text().toStdString();
        EXPECT_EQ(text.rfind(BrowserUnavailableText(path, ""), 0), 0u) << text;
        EXPECT_GT(text.size(), BrowserUnavailableText(path, "").size()) << "the loader's reason is missing";
        // Commands of a view without an engine do nothing.
        view->Navigate({"http://localhost/", false, {}, {}});
        view->GoBack();
        view->GoForward();
        view->Refresh();
        view->Stop();
        EXPECT_FALSE(view->CanGoBack());
        EXPECT_FALSE(view->CanGoForward());
        EXPECT_FALSE(view->Busy());
    }
}

TEST(BrowserModuleTest, ThePanelWithoutItsModuleShowsTheTextAndKeepsItsCommandsOff)
{
    const TempDir dir;
    const std::string path = dir.File(WebViewModuleFileName);
    TBrowserFrame frame;
    frame.CreateView = [path](QWidget* parent) { return CreateBrowserViewFromModule(path, parent); };
    frame.resize(640, 480);
    TBrowserRequest request;
    request.URL = "http://localhost/index.php";
    frame.Navigate(request);
    ASSERT_TRUE(frame.HasBrowser());
    const auto* label = frame.findChild<QLabel*>(QStringLiteral("BrowserUnavailable"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(frame.Browser().Widget(), label);
    EXPECT_NE(label->text().toStdString().find(path), std::string::npos);
    EXPECT_FALSE(frame.BackwardButton->isEnabled());
    EXPECT_FALSE(frame.ForwardButton->isEnabled());
    EXPECT_FALSE(frame.StopButton->isEnabled());
    frame.OnRefresh();
    frame.CloseButtonClick();
    frame.N1280x10241Click(2);
    EXPECT_EQ(frame.BrowserSize().width(), 800) << "the text takes the page's place in the viewport";
}
