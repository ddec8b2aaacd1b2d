// The run commands in the running shell: the file that runs (the document's own or a run copy,
// deleted at exit), the URL through the internal server of the current project, GET and POST
// parameters reaching the script, the browser panel taking the whole window and giving it back,
// its source page, the user's browser, the console run and the script parameters dialog. The
// browser engine is a stand-in that sends the request to the real server.

#include "src/http/HttpTestSupport.h"
#include "src/run/ShellTestSupport.h"
#include "support/PseudoTerminal.h"

#include "run/zuBrowserFrame.h"
#include "run/zuConsoleCommand.h"
#include "projects/zuCurrentProject.h"
#include "app/zuFolders.h"
#include "http/zuHTTPModule.h"
#include "projects/zuProjects.h"
#include "run/zuScriptParametersForm.h"
#include "app/zuTypes.h"
#include "windows/zuLogForm.h"

#include "ExLib/run/graphics/ExRuler.h"

#include "SrcEdit/Source/highlighters/SrcEditHighlighterMulti.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterPhp.h"

#include "ExLib/run/lists/ExTextListBox.h"
#include "ExLib/run/panels/ExPageControl.h"
#include "ExLib/run/panels/ExStatusBar.h"
#include "ExLib/run/panels/ExTabBar.h"
#include "ExLib/run/process/ExProcessRunner.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

// The page as the web engine shows it: it takes every key it is given and hands none back; it
// claims a key before shortcuts only where the page asks for it (Claimed).
class TFakePage : public QWidget {
public:
    // StrongFocus lets the page take focus by click or Tab, as a page in the engine does.
    explicit TFakePage(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> Claimed;
    std::vector<int> Keys;

protected:
    // Accepting a ShortcutOverride makes Qt deliver the key to this widget instead of firing a
    // matching shortcut; only keys listed in Claimed are accepted, so every other key is free to
    // trigger the window's shortcuts first.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (std::find(Claimed.begin(), Claimed.end(), key) != Claimed.end())
                event->accept();
        }
        return QWidget::event(event);
    }
    // Every key that arrives is recorded and accepted, so none travels on to the parent widgets.
    void keyPressEvent(QKeyEvent* event) override
    {
        Keys.push_back(event->key());
        event->accept();
    }
};

// A browser engine that fetches pages from the server with the test client.
class TFakeBrowserView : public TBrowserView {
public:
    explicit TFakeBrowserView(QWidget* parent) : FWidget(new TFakePage(parent)) {}
    ~TFakeBrowserView() override { delete FWidget.data(); }

    QWidget* Widget() override { return FWidget; }
    // Each request is recorded before anything else, also a non-http one such as the about:blank
    // that closing the panel loads; those return before any title or completion event.
    void Navigate(const TBrowserRequest& request) override
    {
        Requests.push_back(request);
        if (OnBeforeNavigate)
            OnBeforeNavigate(request.URL);
        const QUrl url(QString::fromStdString(request.URL));
        if (url.scheme() != QLatin1String("http"))
            return;
        // The target keeps the fully encoded path and query, so "/sub/echo.php?a=1&b=x+y%26z"
        // reaches the server as written.
        const std::string target =
            url.toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString();
        std::string head = (request.Post ? "POST " : "GET ") + target + " HTTP/1.1\r\nHost: " +
                           url.host().toStdString() + ":" + std::to_string(url.port()) + "\r\n";
        // Headers the frame adds, such as the form content type of a POST, are passed through;
        // only Content-Length is added here.
        for (const auto& [name, value] : request.Headers)
            head += name + ": " + value + "\r\n";
        if (request.Post)
            head += "Content-Length: " + std::to_string(request.Body.size()) + "\r\n";
        Reply = SendRaw(url.port(), head + "\r\n" + request.Body);
        // The title names the path, which the panel's title label then shows, e.g. "Title of
        // /sub/echo.php".
        if (OnTitleChange)
            OnTitleChange("Title of " + url.path().toStdString());
        if (OnDocumentComplete)
            OnDocumentComplete(Reply.Status == 200);
    }
    void GoBack() override {}
    void GoForward() override {}
    // Stops counts calls, so a test can check that closing the panel stops the engine exactly
    // once.
    void Stop() override { ++Stops; }
    void Refresh() override {}
    bool CanGoBack() const override { return false; }
    bool CanGoForward() const override { return false; }
    bool Busy() const override { return false; }
    // The page's source is the body of the last reply, as the server sent it.
    void RequestHtml(std::function<void(const std::string&)> done) override { done(Reply.Body); }

    // The cast holds because the constructor makes FWidget a TFakePage; the reference is only good
    // while that widget lives.
    TFakePage& Page() { return *static_cast<TFakePage*>(FWidget.data()); }
    QPointer<QWidget> FWidget;
    std::vector<TBrowserRequest> Requests;
    THttpReply Reply;
    int Stops = 0;
};

struct RunShellTest : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        // The program's data folder gets a NotFound.html, and echo.php prints the request method,
        // its GET and POST fields as JSON and its own file name, so a reply tells which file ran
        // and with what.
        Dir.Write("program/data/NotFound.html", "<html>no php</html>");
        Dir.Write("www/sub/echo.php",
                  "<?php echo $_SERVER['REQUEST_METHOD'], ' ', json_encode($_GET), ' ', json_encode($_POST), ' ', "
                  "basename(__FILE__);");
        // Port 0 lets the server take a free port; the tests read it back through BoundPort, not
        // from the project's LocalURL.
        Setting("HTTPServer", "Port", "0");
        // A new project whose local document root is Root(), with HTTPServer 0, is written to
        // projects.dat and made the current one.
        Project = CreateGUID();
        TIniFileEx projects(UserFile("projects.dat"));
        projects.WriteString(ProjectSection(Project), "LocalPath", Root());
        projects.WriteString(ProjectSection(Project), "LocalURL", "http://localhost:8080/");
        projects.WriteInteger(ProjectSection(Project), "HTTPServer", 0);
        Setting("Application", "Project", GUIDToString(Project));
    }

    void TearDown() override
    {
        // The server goes before the base fixture tears down.
        StopWithServer();
        ShellTest::TearDown();
    }

    // Starts as the program does: main window, server module, editor module.
    void StartWithServer()
    {
        Form = std::make_unique<TMainForm>();
        ASSERT_TRUE(Form->FormCreate(ProgramFolder(), AppDataFolder(), DataHomeFolder()));
        Form->resize(900, 600);
        Form->show();
        // The server module is made after the window is shown and becomes the shared HTTPModule;
        // it asks the window for the project's host and is set up with the settings file and the
        // window's current project.
        Server = std::make_unique<THTTPModule>();
        HTTPModule = Server.get();
        TMainForm* form = Form.get();
        Server->ProjectHostSource = [form] { return form->ProjectLocalHost(); };
        Server->DataModuleCreate(*SettingsFile, *Form->CurrentProject, "", DataFolder);
        Module = std::make_unique<TEditorModule>();
        // Every view the frame makes is a TFakeBrowserView; View points at the latest one, which
        // the frame owns.
        Form->BrowserFrame->CreateView = [this](QWidget* parent) {
            auto view = std::make_unique<TFakeBrowserView>(parent);
            View = view.get();
            return view;
        };
        // External-browser runs land in OpenedURLs instead of starting a browser; a test that sets
        // the hook to null gets BrowserOpenerProgram started instead.
        Form->OpenURLHook = [this](const std::string& url) { OpenedURLs.push_back(url); };
        // Making the window active lets key clicks such as F9 reach it and its shortcuts.
        Form->activateWindow();
        QApplication::setActiveWindow(Form.get());
        QApplication::processEvents();
    }

    void StopWithServer()
    {
        // The server module is destroyed and the shared pointer cleared before the base Stop runs.
        Server.reset();
        HTTPModule = nullptr;
        Stop();
    }

    // Ends with a slash, as the project's LocalPath is written.
    std::string Root() const { return Dir.File("www") + "/"; }
    // A file that may run as a program.
    std::string Executable(const std::string& name, const std::string& text) const
    {
        const std::string file = Dir.Write(name, text);
        // Owner read, write and execute only, so the script can run as a program.
        QFile::setPermissions(QString::fromStdString(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    // A terminal without a window: it runs what follows "-e" with no input, then `afterwards`,
    // the time its window would stay open.
    std::string FakeTerminal(const std::string& afterwards) const
    {
        // Output also goes to /dev/null; with an empty `afterwards` the window ends with the
        // command, while a loop there keeps it open as long as a test wants.
        return Executable("bin/fake-terminal", "#!/bin/sh\n"
                                               "while [ \"$1\" != -e ]; do shift; done\n"
                                               "shift\n"
                                               "\"$@\" </dev/null >/dev/null\n" +
                                                   afterwards);
    }
    std::string URLOf(const std::string& path) const
    {
        return "http://localhost:" + std::to_string(Server->BoundPort()) + path;
    }
    bool ChromeHidden() const
    {
        // All four must be hidden: menu bar, status bar, the tool bar named "ToolBar" and the file
        // tabs.
        return Form->menuBar()->isHidden() && Form->statusBar()->isHidden() &&
               Form->findChild<QToolBar*>(QStringLiteral("ToolBar"))->isHidden() && !Form->FileTabs->isVisible();
    }

    TGUID Project;
    std::unique_ptr<THTTPModule> Server;
    TFakeBrowserView* View = nullptr;
    std::vector<std::string> OpenedURLs;
};

} // namespace

TEST_F(RunShellTest, ASavedDocumentRunsFromItsOwnFileAtTheProjectsURL)
{
    StartWithServer();
    ASSERT_TRUE(Server->Active());
    Open(Dir.File("www/sub/echo.php"));
    Form->acInternalPreview->Execute();
    ASSERT_NE(View, nullptr);
    // Exactly one request, a GET at the file's path below the document root, answered by echo.php
    // itself; an unmodified document leaves no run copy.
    ASSERT_EQ(View->Requests.size(), 1u);
    EXPECT_EQ(View->Requests[0].URL, URLOf("/sub/echo.php"));
    EXPECT_FALSE(View->Requests[0].Post);
    EXPECT_EQ(View->Reply.Status, 200);
    EXPECT_EQ(View->Reply.Body, "GET [] [] echo.php");
    EXPECT_EQ(Form->RunCopyList.Count(), 0);
}

TEST_F(RunShellTest, AModifiedDocumentRunsFromACopyBesideItThatIsGoneAfterExit)
{
    StartWithServer();
    const std::string original = ReadWholeFile(Dir.File("www/sub/echo.php"));
    Open(Dir.File("www/sub/echo.php"));
    // The insertion makes the document differ from its file, so the run has to use a copy.
    Form->ActiveEditor()->SetSelectedText("<?php echo 'changed '; ?>\r\n");
    ASSERT_TRUE(Form->ActiveEditor()->ContentModified());
    Form->acInternalPreview->Execute();
    // The copy sits beside the file, with ~znt~ before the extension: echo.php gives
    // echo~znt~.php.
    const std::string copy = Dir.File("www/sub/echo~znt~.php");
    EXPECT_EQ(View->Requests.back().URL, URLOf("/sub/echo~znt~.php"));
    EXPECT_EQ(View->Reply.Body, "changed GET [] [] echo~znt~.php");
    // The inserted CRLF is written with the document's line break, LF here: the 25 characters of
    // the PHP line plus "\n" make the 26 compared.
    EXPECT_EQ(ReadWholeFile(copy).substr(0, 26), "<?php echo 'changed '; ?>\n") << "the document's line breaks";
    EXPECT_EQ(ReadWholeFile(Dir.File("www/sub/echo.php")), original) << "the document's file stays as it was";

    // A second run overwrites the copy and lists it once.
    Form->BrowserCloseButtonClick();
    Type("x");
    Form->acInternalPreview->Execute();
    // The second run writes the same copy again, so the list still holds one entry.
    EXPECT_EQ(Form->RunCopyList.Count(), 1);

    Form->BrowserCloseButtonClick();
    // IDNO is the answer given to the question the close asks; exit then deletes the run copy.
    Answers = {IDNO};
    EXPECT_TRUE(Form->close());
    EXPECT_FALSE(FileExists(copy));
}

TEST_F(RunShellTest, TheRunCopyHoldsTheBytesASaveWouldWrite)
{
    StartWithServer();
    // LineEnding 0 with a file whose lines end in LF, CRLF and CR: the copy keeps each line's own
    // break, byte for byte what FileText gives.
    Setting("General", "LineEnding", "0");
    const std::string original = "<?php\necho 'a';\r\necho 'b';\recho 'c';\n";
    const std::string path = Dir.Write("www/sub/mixed.php", original);
    TCodeEditorForm* document = Open(path);
    // The caret goes to the start of the second line, so the typed code comes before echo 'a'; the
    // reply "7abc" shows the copy ran.
    document->Editor()->SetCaretCoord(MakeBufferCoord(1, 2));
    Type("echo 7; ");
    Form->acInternalPreview->Execute();
    const std::string copy = Dir.File("www/sub/mixed~znt~.php");
    EXPECT_EQ(ReadWholeFile(copy), "<?php\necho 7; echo 'a';\r\necho 'b';\recho 'c';\n");
    EXPECT_EQ(ReadWholeFile(copy), document->FileText());
    ASSERT_NE(View, nullptr);
    EXPECT_EQ(View->Reply.Body, "7abc");
    EXPECT_EQ(ReadWholeFile(path), original);
    Form->BrowserCloseButtonClick();
}

TEST_F(RunShellTest, TheRunCopyOfAnEightBitFileHoldsTheFilesEncoding)
{
    StartWithServer();
    const std::string original = "<?php echo strlen('caf\xE9');\n";
    const std::string path = Dir.Write("www/sub/latin1.php", original);
    TCodeEditorForm* document = Open(path);
    document->Editor()->SetCaretCoord(MakeBufferCoord(1, 1));
    // The typed ü arrives as UTF-8 C3 BC and is written in the file's one-byte encoding as FC.
    Type("\xC3\xBC");
    Form->acInternalPreview->Execute();
    EXPECT_EQ(ReadWholeFile(Dir.File("www/sub/latin1~znt~.php")), "\xFC" + original);
    ASSERT_NE(View, nullptr);
    // PHP reads the word in one byte a letter, as from the saved file.
    EXPECT_EQ(View->Reply.Body, "\xFC" "4");
    EXPECT_EQ(ReadWholeFile(path), original);
    Form->BrowserCloseButtonClick();
}

TEST_F(RunShellTest, AModifiedDocumentOutsideTheRootIsNamedNotItsRunCopyAndNoCopyIsWritten)
{
    StartWithServer();
    const std::string outside = WriteWork("elsewhere.php", "<?php echo 1;");
    Open(outside);
    Type("// ");
    // Two IDOK answers are ready: the F9 run asks once and the external run asks the second time.
    Answers = {IDOK, IDOK};
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_F9);
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_TRUE(Questions[0].Text.starts_with(outside + " lies outside the document root")) << Questions[0].Text;
    EXPECT_EQ(Questions[0].Text.find("~znt~"), std::string::npos);
    Form->acExternalPreview->trigger();
    EXPECT_EQ(Questions.size(), 2u);
    EXPECT_FALSE(FileExists(Work("elsewhere~znt~.php"))) << "a refused run writes nothing";
    EXPECT_EQ(Form->RunCopyList.Count(), 0);
}

TEST_F(RunShellTest, RunCopiesOfNewAndModifiedDocumentsAreDeletedAtExit)
{
    StartWithServer();
    // The template opens as a new, untitled document with no file, so its run copy goes to the
    // document root as Untitled0~znt~.php.
    Form->OpenFile(Dir.File("program/template/PHP Page.php"), true, 0);
    Form->acInternalPreview->Execute();
    const std::string untitled = Root() + "Untitled0~znt~.php";
    EXPECT_TRUE(FileExists(untitled)) << "a new document runs from a copy in the document root";
    EXPECT_EQ(View->Requests.back().URL, URLOf("/Untitled0~znt~.php"));
    EXPECT_EQ(View->Reply.Body, "new");
    Form->BrowserCloseButtonClick();

    Open(Dir.File("www/sub/echo.php"));
    Type(" ");
    // An external run of a modified document writes a copy too.
    Form->acExternalPreview->Execute();
    const std::string modified = Dir.File("www/sub/echo~znt~.php");
    EXPECT_TRUE(FileExists(modified));

    // One IDNO answers the close; exit removes both copies and keeps echo.php.
    Answers = {IDNO};
    EXPECT_TRUE(Form->close());
    EXPECT_FALSE(FileExists(untitled));
    EXPECT_FALSE(FileExists(modified));
    EXPECT_TRUE(FileExists(Dir.File("www/sub/echo.php")));
}

// The title bar names the document by its name of now: the first run after Save As of an untitled
// page shows the new name, also when the page ran under its untitled name before, and so does
// the window the run gives back.
TEST_F(RunShellTest, TheFirstRunAfterSaveAsShowsTheNewNameInTheTitle)
{
    StartWithServer();
    // Both orders are tried, each saving to a name of its own so the two rounds do not share a
    // file.
    for (const bool ranBefore : {false, true}) {
        SCOPED_TRACE(ranBefore ? "a run before the save" : "no run before the save");
        TCodeEditorForm* document = Form->OpenFile(Dir.File("program/template/PHP Page.php"), true, 0);
        ASSERT_NE(document, nullptr);
        QApplication::processEvents();
        if (ranBefore) {
            Form->acInternalPreview->Execute();
            Form->BrowserCloseButtonClick();
        }
        const std::string saved = Root() + (ranBefore ? "shop.php" : "cart.php");
        // The save dialog is not shown: the hook fills in the chosen file and reports success.
        Form->SaveDialog.ExecuteHook = [&saved](TFileDialog& dialog) {
            dialog.Files = {saved};
            return true;
        };
        Form->acSaveAs->Execute();
        QApplication::processEvents();
        const std::string title = "Zentu - [" + saved + "]";
        ASSERT_EQ(Form->windowTitle().toStdString(), title);
        Form->acInternalPreview->Execute();
        QApplication::processEvents();
        // The run uses the saved file's name, e.g. "/shop.php", not Untitled0.
        EXPECT_EQ(View->Requests.back().URL, URLOf("/" + ExtractFileName(saved)));
        EXPECT_EQ(Form->windowTitle().toStdString(), title) << "while the page runs";
        Form->BrowserCloseButtonClick();
        QApplication::processEvents();
        EXPECT_EQ(Form->windowTitle().toStdString(), title) << "after the run";
        Close(document);
    }
}

TEST_F(RunShellTest, ParametersTravelAsAQueryOrAsTheBody)
{
    StartWithServer();
    TCodeEditorForm* document = Open(Dir.File("www/sub/echo.php"));
    document->ScriptParameters().Add("a=1");
    document->ScriptParameters().Add("b=x y&z");

    Form->acInternalPreview->Execute();
    // The query is form-encoded: the space of "x y&z" becomes "+" and the "&" "%26", so the value
    // does not split into two fields.
    EXPECT_EQ(View->Requests.back().URL, URLOf("/sub/echo.php?a=1&b=x+y%26z"));
    EXPECT_EQ(View->Reply.Body, "GET {\"a\":\"1\",\"b\":\"x y&z\"} [] echo.php");
    Form->BrowserCloseButtonClick();

    // RequestMethod 1 sends the parameters as a POST body with the same encoding and a URL without
    // a query.
    document->RequestMethod = 1;
    Form->acInternalPreview->Execute();
    const TBrowserRequest& post = View->Requests.back();
    EXPECT_TRUE(post.Post);
    EXPECT_EQ(post.URL, URLOf("/sub/echo.php"));
    EXPECT_EQ(post.Body, "a=1&b=x+y%26z") << "no zero byte behind the parameters";
    EXPECT_EQ(post.Headers, (std::vector<std::pair<std::string, std::string>>{
                                {"Content-Type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(View->Reply.Body, "POST [] {\"a\":\"1\",\"b\":\"x y&z\"} echo.php");
}

TEST_F(RunShellTest, TheExternalBrowserGetsTheSameURLWithGETParametersOnly)
{
    StartWithServer();
    TCodeEditorForm* document = Open(Dir.File("www/sub/echo.php"));
    document->ScriptParameters().Add("q=a b");
    Form->acExternalPreview->Execute();
    // With POST chosen the external browser gets the bare URL, since an opened URL carries no
    // body.
    document->RequestMethod = 1;
    Form->acExternalPreview->Execute();
    EXPECT_EQ(OpenedURLs, (std::vector<std::string>{URLOf("/sub/echo.php?q=a+b"), URLOf("/sub/echo.php")}));
    // The external runs leave the window out of preview mode.
    EXPECT_FALSE(Form->PreviewMode());
}

TEST_F(RunShellTest, WithoutAWebBrowserTheExternalRunSaysSo)
{
    StartWithServer();
    // Without the hook the run starts BrowserOpenerProgram itself.
    Form->OpenURLHook = nullptr;
    Open(Dir.File("www/sub/echo.php"));
    const std::string message = "No web browser could be started to show " + URLOf("/sub/echo.php") +
                                ".\r\nInstall a web browser, or make one the default web browser of your desktop.";

    // The opener is there but finds no browser: it ends with an error code.
    Form->BrowserOpenerProgram = Executable("bin/opener", "#!/bin/sh\nexit 3\n");
    Answers = {IDOK};
    Form->acExternalPreview->trigger();
    // The failing opener is found out only when it ends, so the test waits up to 5 seconds (500
    // times 10 ms) for the message.
    for (int i = 0; i < 500 && Questions.empty(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{message});

    // No opener at all.
    Questions.clear();
    Form->BrowserOpenerProgram = Dir.File("bin/no-such-opener");
    Answers = {IDOK};
    Form->acExternalPreview->trigger();
    // A missing opener is known at once, so the message is there without waiting.
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{message});

    // A browser that opens says nothing.
    Questions.clear();
    const std::string opened = Dir.File("opened.txt");
    // This opener writes its first argument to opened.txt and ends with 0.
    Form->BrowserOpenerProgram = Executable("bin/opener", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened + "\"\n");
    Form->acExternalPreview->trigger();
    for (int i = 0; i < 500 && !FileExists(opened); ++i)
        QTest::qWait(10);
    // The extra 100 ms leave time for a message that would come after the opener ends.
    QTest::qWait(100);
    EXPECT_EQ(ReadWholeFile(opened), URLOf("/sub/echo.php"));
    EXPECT_TRUE(Questions.empty());
}

TEST_F(RunShellTest, AFileOutsideTheDocumentRootIsExplainedInsteadOfRefused)
{
    StartWithServer();
    const std::string outside = WriteWork("elsewhere.php", "<?php echo 1;");
    Open(outside);
    const std::string message = outside + " lies outside the document root of the current project (" + Root() +
                                "), so the web server cannot serve it.\r\nTo run it, make a project for its folder: "
                                "File > New Project..., with that folder as the local document root, or choose that "
                                "folder as the current project's document root in Project > Project Options...";
    Answers = {IDOK, IDOK};
    Form->acInternalPreview->trigger();
    Form->acExternalPreview->trigger();
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{message, message}));
    EXPECT_EQ(Questions[0].Flags, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_FALSE(Form->PreviewMode()) << "nothing was opened";
    // The view may not exist yet, since nothing was run; if it does, it got no request.
    EXPECT_TRUE(View == nullptr || View->Requests.empty());
    EXPECT_TRUE(OpenedURLs.empty());

    // A folder whose name only starts like the root's is outside too; a project without a
    // server opens the file itself.
    Questions.clear();
    Open(Dir.Write("www-old/a.php", "<?php"));
    Answers = {IDOK};
    Form->acExternalPreview->trigger();
    EXPECT_EQ(Questions.size(), 1u);
    ProjectsFile->WriteInteger(ProjectSection(Project), "HTTPServer", 2);
    Form->acExternalPreview->trigger();
    EXPECT_EQ(OpenedURLs, std::vector<std::string>{"file://" + Dir.File("www-old/a.php")});
}

TEST_F(RunShellTest, ThePanelTakesTheWholeWindowAndTheCloseButtonGivesItBack)
{
    StartWithServer();
    Open(Dir.File("www/sub/echo.php"));
    EXPECT_FALSE(Form->BrowserFrame->isVisible());
    Form->acInternalPreview->Execute();
    EXPECT_TRUE(Form->PreviewMode());
    EXPECT_TRUE(ChromeHidden());
    EXPECT_TRUE(Form->BrowserFrame->isVisible());
    EXPECT_TRUE(Form->BrowserFrame->isEnabled());
    EXPECT_FALSE(Form->MDIArea->isVisible());
    // The title label shows what the view's OnTitleChange gave, and the address box the URL of the
    // run.
    EXPECT_EQ(Form->BrowserFrame->TitleLabel->text(), "Title of /sub/echo.php");
    EXPECT_EQ(Form->BrowserFrame->URLEdit->text().toStdString(), URLOf("/sub/echo.php"));
    // The status bar sits below the pages, not over the title; its text panel starts beside
    // the tabs.
    const TBrowserFrame& frame = *Form->BrowserFrame;
    const QRect status = frame.StatusBar->geometry();
    EXPECT_GE(status.top(), frame.PageControl->geometry().bottom());
    EXPECT_FALSE(status.intersects(frame.TitlePanel->geometry()));
    EXPECT_GE(frame.StatusBar->Panels(0).Width(), frame.TabBar->geometry().right());

    // Keys belong to the panel now: the commands' shortcuts are asleep.
    QTest::keyClick(Form->BrowserFrame->Browser().Widget(), Qt::Key_F9);
    EXPECT_EQ(View->Requests.size(), 1u);

    QTest::mouseClick(Form->BrowserFrame->CloseButton, Qt::LeftButton);
    EXPECT_FALSE(Form->PreviewMode());
    EXPECT_FALSE(ChromeHidden());
    EXPECT_FALSE(Form->BrowserFrame->isVisible());
    EXPECT_FALSE(Form->BrowserFrame->isEnabled());
    EXPECT_TRUE(Form->MDIArea->isVisible());
    EXPECT_EQ(View->Requests.back().URL, "about:blank");
    EXPECT_EQ(View->Stops, 1);

    // The shortcuts are awake again.
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_F9);
    EXPECT_EQ(View->Requests.back().URL, URLOf("/sub/echo.php"));
}

// The keys go where the user is: in the page (where the engine puts them when a page loads, and a
// click does) or in the address box.
TEST_F(RunShellTest, EscapeClosesThePanelAsItsCloseButtonDoes)
{
    StartWithServer();
    Open(Dir.File("www/sub/echo.php"));
    for (const bool inThePage : {true, false}) {
        SCOPED_TRACE(inThePage ? "in the page" : "in the address box");
        QTest::keyClick(Form->ActiveEditor(), Qt::Key_F9);
        ASSERT_TRUE(Form->BrowserFrame->isVisible());
        QApplication::processEvents();
        QWidget* focus = inThePage ? static_cast<QWidget*>(View->FWidget) : Form->BrowserFrame->URLEdit;
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(Form->PreviewMode());
        EXPECT_FALSE(Form->BrowserFrame->isVisible());
        EXPECT_TRUE(Form->MDIArea->isVisible());
        EXPECT_EQ(View->Requests.back().URL, "about:blank");
    }
    // Escape reached the shortcut before the page in both rounds, so the page's Keys list stayed
    // empty.
    EXPECT_TRUE(View->Page().Keys.empty()) << "the page never saw the Escape that closed it";

    // A page that claims Escape before shortcuts are looked up keeps it, and the panel stays.
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_F9);
    // With Escape in Claimed the page accepts the ShortcutOverride, so Qt gives the key to the
    // page as a key press and no shortcut closes the panel.
    View->Page().Claimed = {Qt::Key_Escape};
    View->FWidget->setFocus();
    QTest::keyClick(View->FWidget, Qt::Key_Escape);
    EXPECT_TRUE(Form->BrowserFrame->isVisible());
    EXPECT_EQ(View->Page().Keys, std::vector<int>{Qt::Key_Escape});
}

TEST_F(RunShellTest, ClosingTheWindowDuringARunOnlyClosesThePanel)
{
    StartWithServer();
    Open(Dir.File("www/sub/echo.php"));
    Form->acInternalPreview->Execute();
    // The first close is refused and only closes the panel, loading about:blank; the second, with
    // no run showing, lets the window close.
    EXPECT_FALSE(Form->close());
    EXPECT_FALSE(Form->PreviewMode());
    EXPECT_FALSE(Form->BrowserFrame->isVisible());
    EXPECT_EQ(View->Requests.back().URL, "about:blank");
    EXPECT_TRUE(Form->close());
}

TEST_F(RunShellTest, TheSourcePageShowsThePageAsLoaded)
{
    StartWithServer();
    Open(Dir.File("www/sub/echo.php"));
    Form->acInternalPreview->Execute();
    TBrowserFrame& frame = *Form->BrowserFrame;
    // The source page holds the reply body the view gives from RequestHtml, read-only and shown
    // with the editor module's PHP_HTML_XML_CSS_JS highlighter.
    EXPECT_EQ(frame.Editor->GetAllText(), "GET [] [] echo.php");
    EXPECT_TRUE(frame.Editor->ReadOnly());
    EXPECT_EQ(frame.Editor->Highlighter(), static_cast<TSrcCustomHighlighter*>(Module->PHP_HTML_XML_CSS_JS));
    EXPECT_EQ(frame.PageControl->ActivePage(), frame.TabSheet1);
    // Clicks the middle of a tab's rectangle, in the tab bar's own coordinates.
    const auto click = [&frame](int tab) {
        const TRect r = frame.TabBar->TabRect(frame.TabBar->Tabs().Items(tab));
        QTest::mouseClick(frame.TabBar, Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    };
    click(1);
    EXPECT_EQ(frame.PageControl->ActivePage(), frame.TabSheet2);
    EXPECT_TRUE(frame.Editor->isVisible());
    click(0);
    EXPECT_EQ(frame.PageControl->ActivePage(), frame.TabSheet1);
    EXPECT_TRUE(frame.ScrollBox1->isVisible());

    // Enter in the address box goes elsewhere without leaving the panel.
    frame.URLEdit->setText(QString::fromStdString(URLOf("/sub/echo.php?x=2")));
    QTest::keyClick(frame.URLEdit, Qt::Key_Return);
    EXPECT_EQ(View->Requests.back().URL, URLOf("/sub/echo.php?x=2"));
    EXPECT_EQ(frame.Editor->GetAllText(), "GET {\"x\":\"2\"} [] echo.php");
    EXPECT_TRUE(Form->PreviewMode());
}

TEST_F(RunShellTest, FixedViewportSizesStopAtTheHeightOfTheBox)
{
    StartWithServer();
    Open(Dir.File("www/sub/echo.php"));
    Form->acInternalPreview->Execute();
    TBrowserFrame& frame = *Form->BrowserFrame;
    // The style's scroll bar extent, which the expected viewport height subtracts.
    const int scrollBar = frame.ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, frame.ScrollBox1);
    // The box's usable height is its height less the 15-pixel ruler above the page.
    const int boxHeight = frame.ScrollBox1->height() - frame.ExRuler1->height();
    ASSERT_LT(boxHeight, 600) << "the window is lower than the viewport";
    // The library's pixel ruler, 15 high, above the page.
    const auto* ruler = dynamic_cast<const TExgRuler*>(frame.ExRuler1);
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->UseUnit(), TExgSizeUnit::fsuPixels);
    EXPECT_EQ(frame.ExRuler1->height(), 15);

    frame.SizeItems[2]->trigger(); // 800 x 600
    EXPECT_EQ(frame.BrowserTag(), 600);
    EXPECT_TRUE(frame.SizeItems[2]->isChecked());
    // A fixed size higher than the box is cut to the box height less one scroll bar: for a box of
    // 500 and a bar of 17 that is 483, as ViewportHeight shows.
    EXPECT_EQ(frame.BrowserSize(), QSize(800, boxHeight - scrollBar));

    Form->resize(900, 1000);
    QApplication::processEvents();
    // Once the box is higher than 600 plus the bar, the viewport keeps its own 600:
    // ViewportHeight(600, 700, 17) gives 600 because 683 is more than 600.
    EXPECT_EQ(frame.BrowserSize(), QSize(800, 600)) << "a higher box keeps the viewport's own height";

    frame.FitToWindowItem->trigger();
    QApplication::processEvents();
    // Fit to window sets the tag to 0 and makes the page as wide as the scroll area's viewport.
    EXPECT_EQ(frame.BrowserTag(), 0);
    EXPECT_EQ(frame.BrowserSize().width(), frame.ScrollBox1->viewport()->width());
    EXPECT_EQ(ViewportHeight(600, 500, 17), 483);
    EXPECT_EQ(ViewportHeight(600, 700, 17), 600);
}

TEST_F(RunShellTest, ConsoleRunsGetTheFileAsAnArgumentWhateverItsName)
{
    StartWithServer();
    const std::string seen = Dir.File("seen.txt");
    const std::string interpreter =
        Executable("bin/php", "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + seen + "\"\n");
    Form->ConsoleTerminalProgram = FakeTerminal("");
    PHPEnvironment.PHPExecutable = interpreter;
    // The name holds an apostrophe, double quotes, spaces and a command substitution; the expected
    // arguments show it reaches the interpreter whole, after "-f", and no file named pwned appears
    // in either folder, so the name was never run as shell code.
    const std::string script = Dir.Write("www/it's a \"test\" $(touch pwned).php", "<?php");

    std::vector<std::uint32_t> ends;
    Form->ProcessManager->OnTerminate = [&](TObject*, std::uint32_t code) { ends.push_back(code); };
    Open(script);
    Form->acRunConsole->trigger();
    EXPECT_EQ(Form->ProcessManager->RunState(), TExProcessRunState::psRunning) << "watched until the window closes";
    // With the fake terminal's empty `afterwards` the run ends soon; the test waits up to 5
    // seconds for OnTerminate.
    for (int i = 0; i < 500 && ends.empty(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(ends.size(), 1u) << "the runner sees the end of the run";
    EXPECT_EQ(Form->ProcessManager->RunState(), TExProcessRunState::psReady);
    EXPECT_EQ(ReadWholeFile(seen), Dir.File("www") + "\n-f\n" + script + "\n") << "run in the script's folder";
    EXPECT_FALSE(FileExists(Dir.File("www/pwned")));
    EXPECT_FALSE(FileExists(Dir.File("pwned")));
    PHPEnvironment.PHPExecutable.clear();
}

TEST_F(RunShellTest, WhatAConsoleRunStartedOutlivesItsWindow)
{
    StartWithServer();
    Form->ConsoleTerminalProgram = FakeTerminal("");
    // A real PHP runs here, because the script itself must start a process.
    PHPEnvironment.PHPExecutable = "/usr/bin/php";
    const std::string pidFile = Dir.File("child.pid");
    // The script starts a sleep of 300 seconds in a session of its own with setsid, in the
    // background, and writes its process id to child.pid.
    Open(Dir.Write("www/start.php", "<?php file_put_contents('" + pidFile +
                                        "', exec('setsid sleep 300 > /dev/null 2>&1 & echo $!'));"));
    std::vector<std::uint32_t> ends;
    Form->ProcessManager->OnTerminate = [&](TObject*, std::uint32_t code) { ends.push_back(code); };
    Form->acRunConsole->trigger();
    for (int i = 0; i < 1000 && ends.empty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(ends.size(), 1u);
    const int child = ReadPid(pidFile);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(ProcessAlive(child)) << "the console run ended what its script started, as only the server's runs do";
    ::kill(child, SIGKILL);
    PHPEnvironment.PHPExecutable.clear();
}

// Run by RunShellEnd.AConsoleOutlivesTheProgramWhileTheServersRunsDoNot as the program: opens a
// console whose window stays open (a sleeper with the argument ZENTU_CONSOLE_SLEEP) and serves a
// script that starts a sleeper in a session of its own (ZENTU_SERVER_SLEEP) and waits; writes
// ZENTU_END_PROBE once both run, then ends as the program ends when ZENTU_END_PROBE.exit
// appears, unless it is killed first.
TEST_F(RunShellTest, ProbeOpensAConsoleAndAServerRunThenEnds)
{
    const char* ready = std::getenv("ZENTU_END_PROBE");
    if (!ready)
        GTEST_SKIP() << "only run by RunShellEnd.AConsoleOutlivesTheProgramWhileTheServersRunsDoNot";
    // The sleep lengths, such as "303." followed by the parent's process id, are unique to that
    // parent, so it can find each sleeper by its argument.
    const std::string console = std::getenv("ZENTU_CONSOLE_SLEEP");
    const std::string server = std::getenv("ZENTU_SERVER_SLEEP");
    StartWithServer();
    // The terminal replaces itself with sleep, so the console's window lives as long as that
    // sleeper.
    Form->ConsoleTerminalProgram = Executable("bin/terminal", "#!/bin/sh\nexec sleep " + console + "\n");
    PHPEnvironment.PHPExecutable = "/usr/bin/php";
    Open(Dir.Write("www/console.php", "<?php"));
    Form->acRunConsole->trigger();
    Dir.Write("www/wait.php", "<?php exec('setsid sleep " + server + " > /dev/null 2>&1 &'); sleep(300);");
    // The request runs on a detached thread because wait.php sleeps 300 seconds before answering
    // and the probe must not wait for it.
    std::thread([port = Server->BoundPort()] { HttpGet(port, "/wait.php"); }).detach();
    // Up to 60 seconds (3000 times 20 ms) for both sleepers to show.
    for (int i = 0; i < 3000 && (SleepersWith(console).empty() || SleepersWith(server).empty()); ++i)
        QTest::qWait(20);
    WriteAtOnce(ready, "");
    // After ready is written, up to another 60 seconds for the parent's .exit file.
    for (int i = 0; i < 3000 && !FileExists(std::string(ready) + ".exit"); ++i)
        QTest::qWait(20);
    PHPEnvironment.PHPExecutable.clear();
}

TEST(RunShellEnd, AConsoleOutlivesTheProgramWhileTheServersRunsDoNot)
{
    struct Case {
        const char* Name;
        bool Killed;
    };
    // Each case runs the whole probe once: an ordinary end through the .exit file, and a SIGKILL
    // that gives the program no time to clean up.
    for (const Case c : {Case{"ordinary exit", false}, Case{"killed", true}}) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string ready = dir.File("ready");
        // 303 and 304 seconds with the parent's process id as the fraction keep the two sleepers
        // apart from each other and from other test runs.
        const std::string console = "303." + std::to_string(::getpid());
        const std::string server = "304." + std::to_string(::getpid());
        TSpawnRequest request;
        // The child is this same test program, limited by the gtest filter to the probe.
        request.Arguments = {SelfExecutable(), "--gtest_filter=RunShellTest.ProbeOpensAConsoleAndAServerRunThenEnds"};
        request.Program = request.Arguments.front();
        request.Environment = EnvironmentWith(
            {"ZENTU_END_PROBE=" + ready, "ZENTU_CONSOLE_SLEEP=" + console, "ZENTU_SERVER_SLEEP=" + server});
        const pid_t probe = SpawnProcess(request);
        // `running` records whether the probe got both sleepers going within 90 seconds; the case
        // goes on either way so the child is always ended and reaped.
        const bool running = WaitFor([&] { return FileExists(ready); }, std::chrono::seconds(90));
        if (c.Killed)
            ::kill(probe, SIGKILL);
        else
            WriteAtOnce(ready + ".exit", "");
        // If the child has not ended within 60 seconds it is killed and waited for, so no child is
        // left behind.
        if (!WaitFor([&] { return ::waitpid(probe, nullptr, WNOHANG) == probe; }, std::chrono::seconds(60))) {
            ::kill(probe, SIGKILL);
            ::waitpid(probe, nullptr, 0);
        }
        EXPECT_TRUE(running);
        EXPECT_TRUE(WaitFor([&] { return SleepersWith(server).empty(); }, std::chrono::seconds(1)))
            << "the server's run outlived the program";
        EXPECT_EQ(SleepersWith(console).size(), 1u) << "the console window ended with the program";
        // All sleepers of both kinds are killed, so the next case and later tests start without
        // them.
        for (const std::string& sleeper : {console, server})
            for (const int pid : SleepersWith(sleeper))
                ::kill(pid, SIGKILL);
    }
}

// Run by RunShellEnd.AConsoleRunTypesNothingIntoTheTerminalTheProgramWasStartedFrom on a terminal
// of its own, as the program: runs the script that types into terminals in a console (a terminal
// program that runs the command it is given in its own place), writes ZENTU_TERMINAL_PROBE once
// it has ended and waits for ZENTU_TERMINAL_PROBE.done.
TEST_F(RunShellTest, ProbeRunsAScriptThatTypesIntoTerminalsInAConsole)
{
    const char* result = std::getenv("ZENTU_TERMINAL_PROBE");
    if (!result)
        GTEST_SKIP() << "only run by RunShellEnd.AConsoleRunTypesNothingIntoTheTerminalTheProgramWasStartedFrom";
    StartWithServer();
    // This terminal replaces itself with the command after "-e", so the script runs on the
    // terminal the probe was started on.
    Form->ConsoleTerminalProgram = Executable("bin/terminal", "#!/bin/sh\n"
                                                              "while [ \"$1\" != -e ]; do shift; done\n"
                                                              "shift\n"
                                                              "exec \"$@\"\n");
    PHPEnvironment.PHPExecutable = "/usr/bin/php";
    const std::string typed = Dir.File("typed");
    Open(Dir.Write("www/type.php", TerminalTypingScript(typed)));
    std::vector<std::uint32_t> ends;
    Form->ProcessManager->OnTerminate = [&](TObject*, std::uint32_t code) { ends.push_back(code); };
    Form->acRunConsole->trigger();
    for (int i = 0; i < 3000 && ends.empty(); ++i)
        QTest::qWait(20);
    // The result file holds the content of `typed` and, on the next line, how many runs ended.
    WriteAtOnce(result, ReadWholeFile(typed) + "\n" + std::to_string(ends.size()) + "\n");
    for (int i = 0; i < 3000 && !FileExists(std::string(result) + ".done"); ++i)
        QTest::qWait(20);
    PHPEnvironment.PHPExecutable.clear();
}

TEST(RunShellEnd, AConsoleRunTypesNothingIntoTheTerminalTheProgramWasStartedFrom)
{
    TempDir dir;
    // The probe gets a pseudo terminal of its own as the terminal it was started from.
    TPseudoTerminal terminal;
    ASSERT_TRUE(terminal.Valid());
    const std::string result = dir.File("result");
    const pid_t probe = terminal.Start(
        {SelfExecutable(), "--gtest_filter=RunShellTest.ProbeRunsAScriptThatTypesIntoTerminalsInAConsole"},
        EnvironmentWith({"ZENTU_TERMINAL_PROBE=" + result}));
    const bool ended = WaitFor(
        [&] {
            // The probe's output is read on every poll while waiting.
            terminal.TakeOutput();
            return FileExists(result);
        },
        std::chrono::seconds(90));
    // Input still waiting on the terminal is read before .done lets the probe end; any bytes there
    // were typed in by the console run.
    const std::string pending = terminal.PendingInput();
    WriteAtOnce(result + ".done", "");
    if (!WaitFor([&] { return ::waitpid(probe, nullptr, WNOHANG) == probe; }, std::chrono::seconds(60))) {
        ::kill(probe, SIGKILL);
        ::waitpid(probe, nullptr, 0);
    }
    ASSERT_TRUE(ended) << terminal.TakeOutput();
    // The expected lines are "0" from `typed` and "1" for one ended run.
    EXPECT_EQ(ReadLines(result), (std::vector<std::string>{"0", "1"})) << "bytes typed, then runs ended";
    EXPECT_EQ(pending, "") << "reached the terminal the program was started from";
}

TEST_F(RunShellTest, ASecondConsoleRunWaitsUntilTheFirstWindowHasClosed)
{
    StartWithServer();
    // A terminal window that stays open until the test closes it.
    const std::string closeSignal = Dir.File("close-the-window");
    Form->ConsoleTerminalProgram = FakeTerminal("while [ ! -e \"" + closeSignal + "\" ]; do sleep 0.05; done\n");
    // The interpreter does nothing, so each run lasts exactly as long as its window.
    PHPEnvironment.PHPExecutable = Executable("bin/php", "#!/bin/sh\n");
    std::vector<std::uint32_t> ends;
    Form->ProcessManager->OnTerminate = [&](TObject*, std::uint32_t code) { ends.push_back(code); };
    Open(Dir.File("www/sub/echo.php"));

    Form->acRunConsole->trigger();
    Answers = {IDOK};
    // A second run while the first window is open is refused with a message; the prepared IDOK
    // answers it.
    Form->acRunConsole->trigger();
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Cannot perform this operation when process is running."});

    Dir.Write("close-the-window", "");
    for (int i = 0; i < 500 && ends.empty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(ends.size(), 1u);
    // The signal file is removed so the next window stays open again.
    QFile::remove(QString::fromStdString(closeSignal));
    Form->acRunConsole->trigger();
    EXPECT_EQ(Form->ProcessManager->RunState(), TExProcessRunState::psRunning) << "a new window opens";
    // The run starts without a new message, so Questions still holds only the first.
    EXPECT_EQ(Questions.size(), 1u);
    Dir.Write("close-the-window", "");
    for (int i = 0; i < 500 && ends.size() < 2; ++i)
        QTest::qWait(10);
    EXPECT_EQ(ends.size(), 2u);
    PHPEnvironment.PHPExecutable.clear();
}

TEST_F(RunShellTest, ThePHPErrorsOfARunGoToTheNamedErrorLogThatServerLogsShows)
{
    // Without a log in the options the server keeps none of its own, and Server Logs says so.
    StartWithServer();
    Open(Dir.Write("www/warn.php", "<?php trigger_error('mine is wrong', E_USER_WARNING); echo 'page';\n"));
    Form->acInternalPreview->Execute();
    ASSERT_NE(View, nullptr);
    EXPECT_EQ(View->Reply.Body, "page");
    EXPECT_FALSE(FileExists(UserFile("php_errors.log")));
    TLogForm* logs = Form->LogForm();
    ASSERT_NE(logs, nullptr);
    logs->ErrorLogClick();
    EXPECT_TRUE(logs->ShownFile().empty());
    ASSERT_EQ(logs->LogListBox->Items().Count(), 1);
    EXPECT_EQ(logs->LogListBox->Items().Get(0), "Unable to find error log! Please check environment options");
    StopWithServer();
    // The next StartWithServer makes a new window with a new frame; clearing View lets the check
    // after the next run prove a new view was made.
    View = nullptr;

    // A log named in the options is kept: the errors go there, and it is the one shown.
    const std::string named = Dir.File("logs/site-errors.log");
    Dir.Write("logs/site-errors.log", "older line\n");
    Setting("HTTPServer", "ErrorLog", named);
    StartWithServer();
    Open(Dir.File("www/warn.php"));
    Form->acInternalPreview->Execute();
    ASSERT_NE(View, nullptr);
    const std::string namedText = ReadWholeFile(named);
    // The older line is still first, so the errors are added to the named log rather than
    // replacing it.
    EXPECT_EQ(namedText.rfind("older line\n", 0), 0u);
    EXPECT_NE(namedText.find("mine is wrong"), std::string::npos) << namedText;
    Form->LogForm()->ErrorLogClick();
    EXPECT_EQ(Form->LogForm()->ShownFile(), named);
    bool shown = false;
    const TStrings& rows = Form->LogForm()->LogListBox->Items();
    for (int i = 0; i < rows.Count(); ++i)
        shown = shown || rows.Get(i).find("mine is wrong") != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST_F(RunShellTest, AConsoleRunOrSyntaxCheckWithoutAnInterpreterOpensTheEnvironmentOptions)
{
    StartWithServer();
    PHPEnvironment.PHPExecutable = Dir.File("no/such/php");
    Open(Dir.File("www/sub/echo.php"));
    std::vector<std::string> dialogs;
    // The hook records each dialog's class and object name and rejects it, so no dialog waits for
    // the user.
    Form->ModalHook = [&dialogs](QDialog& dialog) {
        dialogs.push_back(dialog.metaObject()->className() + std::string(" ") + dialog.objectName().toStdString());
        return int(QDialog::Rejected);
    };
    Form->acRunConsole->Execute();
    Form->acSyntaxCheck->Execute();
    ASSERT_EQ(dialogs.size(), 2u);
    // Both commands open the environment options instead of a message box, and no process starts.
    for (const std::string& shown : dialogs)
        EXPECT_NE(shown.find("EnvironmentOptions"), std::string::npos) << shown;
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(Form->ProcessManager->RunState(), TExProcessRunState::psReady);
    EXPECT_FALSE(Form->ProcessWrapper->Running());
    EXPECT_TRUE(Form->ProcessWrapper->Arguments.empty());
    PHPEnvironment.PHPExecutable.clear();
}

TEST_F(RunShellTest, TheParametersDialogEditsTheActiveDocumentsParameters)
{
    StartWithServer();
    TCodeEditorForm* document = Open(Dir.File("www/sub/echo.php"));
    document->ScriptParameters().Add("old=1");

    // Cancel changes nothing.
    Form->ModalHook = [](QDialog& dialog) {
        auto& form = dynamic_cast<TScriptParametersForm&>(dialog);
        EXPECT_EQ(form.ParameterType->currentText(), "GET");
        // Clear All inside a cancelled dialog must not reach the document.
        form.ClearAllClick();
        return int(QDialog::Rejected);
    };
    Form->acScriptParameters->Execute();
    EXPECT_EQ(document->ScriptParameters().Text(), "old=1\r\n");

    // Two rows of one name are refused; Apply then hands the rows and the method over.
    Form->ModalHook = [this](QDialog& dialog) {
        auto& form = dynamic_cast<TScriptParametersForm&>(dialog);
        TStringList rows;
        EXPECT_EQ(form.ParameterEditor->rowCount(), 2) << "the row and an empty one to type into";
        rows.Add("a=1");
        rows.Add("a=2");
        form.SetParameterLines(rows);
        Answers = {IDOK};
        // Two rows named "a" make Apply show the message and keep the dialog's result Rejected.
        form.ApplyClick();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        rows.Clear();
        rows.Add("a=1");
        rows.Add("b=x y");
        form.SetParameterLines(rows);
        // Index 1 of the method list is POST, stored as RequestMethod 1.
        form.ParameterType->setCurrentIndex(1);
        form.ApplyClick();
        return form.result();
    };
    Form->acScriptParameters->Execute();
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"A key with the name of \"a\" already exists"});
    EXPECT_EQ(document->ScriptParameters().Text(), "a=1\r\nb=x y\r\n");
    EXPECT_EQ(document->RequestMethod, 1);
    // The parameters are kept as CRLF-ended lines, and the query is built from them with the space
    // as "+".
    EXPECT_EQ(document->BuildQueryString(), "a=1&b=x+y");
}

TEST_F(RunShellTest, TheServerRunsPHPByTheHighlightersFilterAndKnowsTheProjectsHost)
{
    StartWithServer();
    // The server's PHP filter is the one the PHP highlighter has by default, and its project host
    // is the host of LocalURL without the port.
    EXPECT_EQ(Server->ServerValues().PHPFilter, Module->PHP->DefaultFilter());
    EXPECT_EQ(Server->ServerValues().ProjectHost, "localhost");

    // Another project's host is taken when it opens.
    TIniFileEx& projects = *ProjectsFile;
    const TGUID other = CreateGUID();
    projects.WriteString(ProjectSection(other), "LocalURL", "http://mysite.test:81/x/");
    projects.WriteString(ProjectSection(other), "LocalPath", Root());
    // Opening another project hands its host, without port or path, to the running server.
    Form->CurrentProject->OpenProject(other);
    EXPECT_EQ(Server->ServerValues().ProjectHost, "mysite.test");
}

TEST_F(RunShellTest, TheCurrentProjectIsRecordedAtExit)
{
    StartWithServer();
    EXPECT_EQ(Form->CurrentProject->CurrentProject(), Project);
    EXPECT_EQ(Form->ProjectLocalPath(), Root());
    EXPECT_TRUE(Form->close());
    StopWithServer();
    // Closing the window writes the current project's GUID to Zentupad.dat under Application and
    // Project.
    EXPECT_EQ(TIniFileEx(UserFile("Zentupad.dat")).ReadString("Application", "Project", ""), GUIDToString(Project));
}
