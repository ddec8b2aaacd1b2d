// The help router: one instance, the commands it answers and the pages it names for the
// program's help book and for a PHP manual given as a folder or a web address.

#include "help/zuHelpBook.h"
#include "help/zuHelpRouter.h"
#include "help/zuHelpWindow.h"

#include "support/TempDir.h"

#include "Platform/core/Application.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Shared by the recording viewer and the test body; tests clear the vectors between cases.
struct TViewerLog {
    std::vector<std::string> Pages;
    std::vector<std::string> Popups;
    int Closes = 0;
};

class TRecordingViewer : public THelpViewer {
public:
    explicit TRecordingViewer(TViewerLog& log) : FLog(log) {}
    bool ShowPage(const QUrl& page) override
    {
        // A local page is logged as "file:" plus its file name, any other address as its full
        // text.
        FLog.Pages.push_back(page.isLocalFile() ? "file:" + QFileInfo(page.toLocalFile()).fileName().toStdString()
                                                : page.toString().toStdString());
        return true;
    }
    void ShowPopup(const std::string& text, QPoint position) override
    {
        // A pop-up is logged as its text, "@", then the position; "Type a line." at (40, 300)
        // gives "Type a line.@40,300".
        FLog.Popups.push_back(text + "@" + std::to_string(position.x()) + "," + std::to_string(position.y()));
    }
    void CloseAll() override { ++FLog.Closes; }

private:
    TViewerLog& FLog;
};

struct HelpRouter : ::testing::Test {
    void SetUp() override
    {
        Router = std::make_unique<THelpRouter>(nullptr);
        Router->HelpType = THelpType::htHTMLhelp;
        Router->ViewerFactory = [this] { return std::make_unique<TRecordingViewer>(Log); };
        // The book folder ends with a slash, as the program's help file settings do.
        Book = Dir.Path() + "/help/";
        Dir.Write("help/index.html", "<html><title>Contents</title></html>");
        Dir.Write("help/dialog-goto.html", "<html>goto</html>");
        // Context 104 names a page outside the book folder, used below to check that such an entry
        // shows the contents instead.
        Dir.Write("help/helpmap.dat", "[Contexts]\n103=dialog-goto.html\n104=../secret.html\n"
                                      "[Keywords]\nGo To=dialog-goto.html\n");
        // Topics use CRLF line ends and are separated by blank lines; the two-line topic 107 is
        // expected back as "Apply inserts\nthe table.", one newline between its lines.
        Dir.Write("help/CSHelp.txt", ".topic 103\r\nType a line.\r\n\r\n.topic 107\r\nApply inserts\r\nthe table.\r\n");
        // Manual pages follow PHP manual names: a function's underscores become hyphens, as in
        // function.array-map.html, and indexes.functions.html lists the functions.
        Manual = Dir.Path() + "/manual/";
        Dir.Write("manual/index.html", "<html>manual</html>");
        Dir.Write("manual/indexes.functions.html", "<html>index</html>");
        Dir.Write("manual/function.strlen.html", "<html>strlen</html>");
        Dir.Write("manual/function.array-map.html", "<html>array_map</html>");
        Dir.Write("manual/class.pdo.html", "<html>PDO</html>");
    }

    TempDir Dir;
    TViewerLog Log;
    std::unique_ptr<THelpRouter> Router;
    std::string Book;
    std::string Manual;
};

} // namespace

TEST_F(HelpRouter, OnlyOneRouterAtATime)
{
    try {
        // The router in SetUp is still alive, so this construction throws.
        THelpRouter second(nullptr);
        FAIL() << "a second router was made";
    } catch (const EHelpRouterError& e) {
        EXPECT_STREQ(e.what(), "Multiple instances of THelpRouter are not allowed");
    }
    // The throwing constructor leaves the registered instance as it was.
    EXPECT_EQ(THelpRouter::Instance(), Router.get()) << "the failed one does not unregister the first";
    Router.reset();
    EXPECT_EQ(THelpRouter::Instance(), nullptr);
    // Once the first router is destroyed, a new one may be made and becomes the instance.
    THelpRouter again(nullptr);
    EXPECT_EQ(THelpRouter::Instance(), &again);
}

TEST_F(HelpRouter, QuitBeforeAnyHelpMakesNoViewer)
{
    // Quit is answered even when no viewer has been made, and it does not create one just to close
    // it.
    EXPECT_TRUE(Router->HelpCommand(HELP_QUIT, 0));
    EXPECT_FALSE(Router->ViewerLoaded());
    Router->Helpfile = Book;
    Router->HelpContents();
    EXPECT_TRUE(Router->ViewerLoaded());
    EXPECT_TRUE(Router->HelpCommand(HELP_QUIT, 0));
    // Once a viewer exists, quit asks it to close its windows once.
    EXPECT_EQ(Log.Closes, 1);
}

TEST_F(HelpRouter, CommandsNameThePagesOfTheBook)
{
    Router->Helpfile = Book;
    const std::string keyword = "Go To";
    struct TCommandCase {
        int Command;
        std::intptr_t Data;
        bool Answered;
        // The expected page is null when the command shows nothing.
        const char* Page;
    } cases[] = {
        {HELP_TAB, 0, true, "file:index.html"},
        {HELP_CONTENTS, 0, true, "file:index.html"},
        {HELP_FINDER, 0, true, "file:index.html"},
        {HELP_CONTEXT, 103, true, "file:dialog-goto.html"},
        // an unknown number, or a map entry outside the book, shows the contents
        {HELP_CONTEXT, 999, true, "file:index.html"},
        {HELP_CONTEXT, 104, true, "file:index.html"},
        {HELP_KEY, reinterpret_cast<std::intptr_t>(keyword.c_str()), true, "file:index.html"},
        {77, 0, false, nullptr},
    };
    // Each case starts with an empty log, so the expectation holds just that command's pages.
    for (const TCommandCase& c : cases) {
        Log.Pages.clear();
        // Command 77 is not a help command; the router returns false and shows nothing.
        EXPECT_EQ(Router->HelpCommand(c.Command, c.Data), c.Answered) << c.Command;
        if (c.Page)
            EXPECT_EQ(Log.Pages, std::vector<std::string>{c.Page}) << c.Command;
        else
            EXPECT_TRUE(Log.Pages.empty()) << c.Command;
    }
}

TEST_F(HelpRouter, APopupUsesTheStoredPositionOnce)
{
    Router->Helpfile = Book;
    // The stored position is packed into the command's data and is used by the next pop-up only.
    EXPECT_TRUE(Router->HelpCommand(HELP_SETPOPUP_POS, PackPopupPosition(QPoint(40, 300))));
    EXPECT_TRUE(Router->HelpCommand(HELP_CONTEXTPOPUP, 103));
    ASSERT_EQ(Log.Popups.size(), 1u);
    EXPECT_EQ(Log.Popups[0], "Type a line.@40,300");
    // With the main show type a pop-up request shows its context's page in the viewer instead.
    Router->ShowType = TShowType::stMain;
    EXPECT_TRUE(Router->HelpCommand(HELP_CONTEXTPOPUP, 103));
    EXPECT_EQ(Log.Popups.size(), 1u) << "the main-window show type turns pop-ups into topics";
    EXPECT_EQ(Log.Pages.back(), "file:dialog-goto.html");
}

TEST_F(HelpRouter, PopupTextsComeFromTheBooksPopupTopicsFile)
{
    Router->Helpfile = Book;
    // Topic 1030 must not be taken for 103 even though its number starts the same.
    Dir.Write("help/Other.txt", ".topic 103\nFrom the other file.\n.topic 1030\nNot this one.\n");
    // Written in the folder above the book, so naming it as "../secret.txt" must find nothing.
    Dir.Write("secret.txt", ".topic 103\nOutside the book.\n");
    struct TTopicsCase {
        const char* TopicsFile;
        int Context;
        const char* Text;
    } cases[] = {
        {"CSHelp.txt", 103, "Type a line."},
        {"CSHelp.txt", 107, "Apply inserts\nthe table."},
        {"CSHelp.txt", 10, ""},
        {"", 103, "Type a line."}, // empty: the default file
        {"Other.txt", 103, "From the other file."},
        {"Other.txt", 107, ""},
        {"Missing.txt", 103, ""},
        {"../secret.txt", 103, ""}, // files of the book's folder only
    };
    for (const TTopicsCase& c : cases) {
        Router->CHMPopupTopics = c.TopicsFile;
        Log.Popups.clear();
        EXPECT_TRUE(Router->HelpCommand(HELP_SETPOPUP_POS, PackPopupPosition(QPoint(1, 2))));
        EXPECT_TRUE(Router->HelpCommand(HELP_CONTEXTPOPUP, c.Context));
        // An unknown topic or file still gives a pop-up, with empty text, at the stored position.
        EXPECT_EQ(Log.Popups, std::vector<std::string>{std::string(c.Text) + "@1,2"}) << c.TopicsFile << " " << c.Context;
    }
}

TEST_F(HelpRouter, OnHelpIsAskedFirstAndMayEndTheRequest)
{
    std::vector<int> asked;
    // Records every command; clearing callHelp for HELP_CONTEXT ends that request before the
    // router shows anything, while other commands go on.
    Router->OnHelp = [&](int command, std::intptr_t, bool& callHelp) {
        asked.push_back(command);
        callHelp = command != HELP_CONTEXT;
        return true;
    };
    Router->Helpfile = Book;
    EXPECT_TRUE(Router->HelpCommand(HELP_CONTEXT, 103));
    EXPECT_TRUE(Log.Pages.empty());
    Router->HelpContents();
    // HelpContents reaches OnHelp as HELP_TAB and, since that one is let through, the viewer shows
    // the contents.
    EXPECT_EQ(asked, (std::vector<int>{HELP_CONTEXT, HELP_TAB}));
    EXPECT_EQ(Log.Pages, std::vector<std::string>{"file:index.html"});
}

TEST_F(HelpRouter, KeywordLookupInAManualFolder)
{
    Router->Helpfile = Manual;
    struct TKeywordCase {
        const char* Keyword;
        bool Found;
        const char* Page;
    } cases[] = {
        {"strlen", true, "file:function.strlen.html"},
        {"STRLEN", true, "file:function.strlen.html"},
        {"array_map", true, "file:function.array-map.html"},
        {"PDO", true, "file:class.pdo.html"},
        {"no_such_function", false, "file:indexes.functions.html"},
        {"../index", false, "file:indexes.functions.html"},
    };
    for (const TKeywordCase& c : cases) {
        Log.Pages.clear();
        EXPECT_EQ(Router->KeywordLookup(c.Keyword), c.Found) << c.Keyword;
        // Every lookup shows the manual's index.html first, then the keyword's page or, when
        // nothing matches, the functions index.
        EXPECT_EQ(Log.Pages, (std::vector<std::string>{"file:index.html", c.Page})) << c.Keyword;
    }
    Log.Pages.clear();
    // A keyword of a thousand characters still succeeds and shows the functions index.
    EXPECT_TRUE(Router->ShowIndex(std::string(1000, 'x')));
    EXPECT_EQ(Log.Pages, std::vector<std::string>{"file:indexes.functions.html"});
}

TEST_F(HelpRouter, TheHelpInstalledBeforeHearsOfContextsFirst)
{
    TApplication* app = Application();
    ASSERT_NE(app, nullptr);
    // The fixture's router is destroyed first so that the application's OnHelp is in place when
    // the new router is made.
    Router.reset();
    std::vector<int> heard;
    bool shows = true;
    // Stands for the help the application had before the router; it records each context and
    // answers with shows.
    app->OnHelp = [&](int context) {
        heard.push_back(context);
        return shows;
    };
    Router = std::make_unique<THelpRouter>(nullptr);
    Router->ViewerFactory = [this] { return std::make_unique<TRecordingViewer>(Log); };
    Router->Helpfile = Book;

    // the earlier help shows the context: the router shows nothing
    EXPECT_TRUE(Router->HelpCommand(HELP_CONTEXT, 103));
    EXPECT_TRUE(Log.Pages.empty());
    // the application's own help request reaches it through the router too
    EXPECT_TRUE(app->HelpContext(104));
    EXPECT_TRUE(Log.Pages.empty());
    Router->Helpfile = Book;
    // it does not know the context: the router answers
    shows = false;
    EXPECT_TRUE(Router->HelpCommand(HELP_CONTEXT, 103));
    EXPECT_EQ(Log.Pages, std::vector<std::string>{"file:dialog-goto.html"});
    // a request that OnHelp ends never reaches it
    Router->OnHelp = [](int, std::intptr_t, bool& callHelp) {
        callHelp = false;
        return true;
    };
    Router->HelpCommand(HELP_CONTEXT, 105);
    EXPECT_EQ(heard, (std::vector<int>{103, 104, 103}));

    Router.reset();
    // Destroying the router restores the OnHelp the application had before it was made.
    EXPECT_TRUE(static_cast<bool>(app->OnHelp)) << "the earlier help is back";
    // The lambda refers to locals of this test, so it must not stay installed for later tests.
    app->OnHelp = nullptr;
}

TEST_F(HelpRouter, KeywordLookupNeedsHtmlHelp)
{
    // Keyword lookup is only done for HTML help; with WinHelp it fails and shows nothing.
    Router->HelpType = THelpType::htWinhelp;
    Router->Helpfile = Manual;
    EXPECT_FALSE(Router->KeywordLookup("strlen"));
    EXPECT_TRUE(Log.Pages.empty());
}

TEST(HelpBook, WebAddresses)
{
    // An address holding %s is a template: the keyword replaces %s, percent-encoded, so "a b&c"
    // becomes "a%20b%26c".
    const THelpBook templated("https://www.php.net/manual/en/function.%s.php");
    EXPECT_TRUE(templated.Exists());
    EXPECT_EQ(templated.Keyword("str_replace")->toString().toStdString(),
              "https://www.php.net/manual/en/function.str_replace.php");
    EXPECT_EQ(templated.Keyword("a b&c")->toString(QUrl::FullyEncoded).toStdString(),
              "https://www.php.net/manual/en/function.a%20b%26c.php");
    // Without %s the address names the contents, and keywords become pages beside it: "array_map"
    // gives function.array-map.php in the same folder.
    const THelpBook folder("https://www.php.net/manual/en/index.php");
    EXPECT_EQ(folder.Contents().toString().toStdString(), "https://www.php.net/manual/en/index.php");
    EXPECT_EQ(folder.Keyword("array_map")->toString().toStdString(),
              "https://www.php.net/manual/en/function.array-map.php");
    EXPECT_FALSE(THelpBook("").Exists());
    EXPECT_FALSE(THelpBook("/no/such/manual").Exists());
}

TEST(HelpViewer, LocalPagesShowInTheHelpWindowWebPagesReachTheBrowserOnce)
{
    TempDir dir;
    const std::string index = dir.Write("index.html", "<html><head><title>Zentu Help</title></head>"
                                                      "<body><a href=\"page.html\">p</a></body></html>");
    dir.Write("page.html", "<html><head><title>Page</title></head></html>");
    std::vector<std::string> opened;
    {
        // Web addresses are handed to this callback instead of the help window.
        TProgramHelpViewer viewer([&](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
        EXPECT_TRUE(viewer.ShowPage(QUrl::fromLocalFile(QString::fromStdString(index))));
        ASSERT_NE(viewer.Window(), nullptr);
        EXPECT_TRUE(viewer.Window()->isVisible());
        // A local page that does not exist is refused.
        EXPECT_FALSE(viewer.ShowPage(QUrl::fromLocalFile(QString::fromStdString(dir.File("missing.html")))));
        EXPECT_TRUE(viewer.ShowPage(QUrl(QStringLiteral("https://example.org/index.php"))));
        EXPECT_TRUE(viewer.ShowPage(QUrl(QStringLiteral("https://example.org/function.strlen.php"))));
        // Two web pages asked for before events run reach the callback only once, with the last
        // address, after the event loop runs.
        EXPECT_TRUE(opened.empty()) << "the browser opens after the request";
        QApplication::processEvents();
        EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/function.strlen.php"});
        // This request is made just before the viewer is destroyed, so its delayed opening must
        // never happen.
        viewer.ShowPage(QUrl(QStringLiteral("https://example.org/late.php")));
    }
    QApplication::processEvents();
    EXPECT_EQ(opened.size(), 1u) << "nothing opens after the viewer is gone";
}

TEST(HelpViewer, TheIndexOpensAtTheKeyword)
{
    TempDir dir;
    QString entries;
    // Pads each number to three digits, so i = 7 gives f007; the 300 entries push the wanted links
    // far down the page.
    for (int i = 0; i < 300; ++i)
        entries += QStringLiteral("<p><a href=\"function.f%1.html\">f%1</a></p>").arg(i, 3, 10, QLatin1Char('0'));
    // a longer name holding the word comes first; the word's own link is far down the page
    entries += QStringLiteral("<p><a href=\"function.mb-strlen.html\">mb_strlen</a></p>"
                              "<p><a href=\"function.strlen.html\">strlen</a></p><p><a name=\"tail\">end</a></p>");
    dir.Write("manual/index.html", "<html>manual</html>");
    dir.Write("manual/indexes.functions.html", "<html><body>" + entries.toStdString() + "</body></html>");
    // A plain TEST has no fixture router, so this router may be made here.
    THelpRouter router(nullptr);
    router.HelpType = THelpType::htHTMLhelp;
    TProgramHelpViewer* viewer = nullptr;
    router.ViewerFactory = [&viewer] {
        auto made = std::make_unique<TProgramHelpViewer>([](const QUrl&) {});
        viewer = made.get();
        return made;
    };
    router.Helpfile = dir.Path() + "/manual/";
    struct TIndexCase {
        const char* Keyword;
        const char* Selected;
        const char* Link;
    } cases[] = {{"strlen", "strlen", "function.strlen.html"},
                 {"STRLEN", "strlen", "function.strlen.html"},
                 {"mb_strlen", "mb_strlen", "function.mb-strlen.html"},
                 {"f150", "f150", "function.f150.html"}};
    for (const TIndexCase& c : cases) {
        ASSERT_TRUE(router.ShowIndex(c.Keyword)) << c.Keyword;
        ASSERT_NE(viewer, nullptr);
        QTextBrowser* browser = viewer->Window()->Browser;
        // The keyword is found by its link's own text, case ignored, so "STRLEN" selects "strlen"
        // and "strlen" does not stop at "mb_strlen".
        EXPECT_EQ(browser->textCursor().selectedText().toStdString(), c.Selected) << c.Keyword;
        EXPECT_EQ(browser->textCursor().charFormat().anchorHref().toStdString(), c.Link) << c.Keyword;
        QApplication::processEvents();
        // After layout, the selected link's caret must be inside the visible area, which needs the
        // page scrolled down.
        const QRect caret = browser->cursorRect();
        EXPECT_TRUE(browser->viewport()->rect().contains(caret.center())) << c.Keyword << " is not in view";
        EXPECT_GT(browser->verticalScrollBar()->value(), 0) << c.Keyword;
    }
}

TEST(HelpViewer, EscapeClosesTheHelpWindow)
{
    TempDir dir;
    const std::string index = dir.Write("index.html", "<html><body>help</body></html>");
    TProgramHelpViewer viewer([](const QUrl&) {});
    ASSERT_TRUE(viewer.ShowPage(QUrl::fromLocalFile(QString::fromStdString(index))));
    QPointer<THelpWindow> window = viewer.Window();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The key goes to the browser inside the help window, not to the window itself.
    window->Browser->setFocus();
    QTest::keyClick(window->Browser, Qt::Key_Escape);
    QApplication::processEvents();
    // The window frees itself with a deferred delete, so posted deletions are run before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "the window closed and freed itself";
}
