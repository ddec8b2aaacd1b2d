// The environment options: what the dialog shows, what Apply gives to the running program and
// writes, the move of the built-in server to a new port, the input rules and Cancel.

#include "src/run/ShellTestSupport.h"
#include "src/settings/RewriteCount.h"

#include "options/zuEnvironmentOptionsForm.h"

#include "app/zuTypes.h"
#include "http/zuHTTPModule.h"

#include "SrcEdit/Source/highlighters/SrcEditHighlighterPhp.h"

#include "ExLib/run/edits/ExComboEdit.h"
#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/edits/ExSpinEdit.h"
#include "ExLib/run/panels/ExPageControl.h"

#include "Platform/core/QtBridge.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace {

// Fixture that starts the shell and can attach a real server module; it saves the global
// PHPEnvironment in SetUp and restores it in TearDown, so the edits each test makes to it do not
// carry into the next test.
struct EnvironmentOptionsTest : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        SavedEnvironment = PHPEnvironment;
    }
    void TearDown() override
    {
        // The global HTTPModule points into Server, so it is cleared along with the module it
        // points at.
        Server.reset();
        HTTPModule = nullptr;
        PHPEnvironment = SavedEnvironment;
        ShellTest::TearDown();
    }
    // The server module with the built-in server running on a port the system chose.
    void StartServer(bool running = true)
    {
        // Published through the global HTTPModule so that the form under test works on this module
        // rather than on one of its own.
        Server = std::make_unique<THTTPModule>();
        HTTPModule = Server.get();
        const std::string root = Dir.Path() + "/program/project/";
        Server->SetDocumentRootSource([root] { return root; });
        Server->HTTPServer.SetDefaultPort(FreePort());
        Server->CGIRunner.SetTimeOut(30000);
        // With running false the module is configured with the chosen port but does not listen,
        // which is what the stopped-server test depends on.
        Server->RestartServer(running);
    }
    static int FreePort()
    {
        // Listening on port 0 lets the system pick a free port; the probe closes when it goes out
        // of scope at return, which releases the port for the caller.
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        return probe.serverPort();
    }
    // True only if something accepts a connection on the port within three seconds; used to tell
    // which port the server really listens on.
    static bool Answers(int port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        return socket.waitForConnected(3000);
    }
    // Raw bytes of the settings file, so Cancel can be checked byte for byte instead of key by
    // key.
    std::string SettingsBytes() const { return ReadWholeFile(UserFile("Zentupad.dat")); }

    std::unique_ptr<THTTPModule> Server;
    TEnvironment SavedEnvironment;
};

} // namespace

TEST_F(EnvironmentOptionsTest, OpeningShowsTheValuesInUse)
{
    // Settings are written before Start so that they are loaded at startup, while the values below
    // are set on the live objects after startup, before the form reads them.
    Setting("HTTPServer", "ServerURL", "http://localhost:8080/");
    Setting("HTTPServer", "DocumentPath", "/var/www");
    Setting("HTTPServer", "AccessLog", "/var/log/access.log");
    Setting("HTTPServer", "ErrorLog", "/var/log/error.log");
    Start();
    StartServer();
    PHPEnvironment.PHPExecutable = "/usr/bin/php-cgi";
    PHPEnvironment.PHPManual = "/usr/share/doc/php-doc/html";
    Server->CGIRunner.SetPHPIniPath("/etc/php/php.ini");
    Server->CGIRunner.SetTimeOut(45000);
    // Upper-case extension on purpose; the form is expected to show it lower-cased.
    Module->PHP->SetDefaultFilter("*.PHP;*.inc");

    TEnvironmentOptionsForm form(Form.get());
    EXPECT_EQ(StdStr(form.edCGIExecutable->text()), "/usr/bin/php-cgi");
    EXPECT_EQ(StdStr(form.edHelpFile->text()), "/usr/share/doc/php-doc/html");
    EXPECT_EQ(StdStr(form.edFilter->text()), "*.php;*.inc");
    EXPECT_EQ(StdStr(form.edPHPIniFile->text()), "/etc/php/php.ini");
    EXPECT_EQ(form.edServerPort->IntValue(), Server->BoundPort());
    // The runner holds milliseconds and the form shows seconds: 45000 ms appears as 45.
    EXPECT_EQ(form.edTimeOut->IntValue(), 45);
    // No index files were configured, so this is the list the form shows by default.
    EXPECT_EQ(StdStr(form.edIndexFiles->text()), "index.php,index.phtml,index.html,index.htm");
    EXPECT_EQ(StdStr(form.edServerURL->text()), "http://localhost:8080/");
    EXPECT_EQ(StdStr(form.edServerPath->text()), "/var/www");
    EXPECT_EQ(StdStr(form.edAccessLog->text()), "/var/log/access.log");
    EXPECT_EQ(StdStr(form.edErrorLog->text()), "/var/log/error.log");
}

TEST_F(EnvironmentOptionsTest, ApplyGivesTheValuesToTheProgramAndWritesEveryKey)
{
    Start();
    StartServer();
    const int port = Server->BoundPort();
    {
        TEnvironmentOptionsForm form(Form.get());
        form.edCGIExecutable->setText(QStringLiteral("/usr/local/bin/php-cgi"));
        form.edHelpFile->setText(QStringLiteral("https://www.php.net/manual/en/"));
        form.edFilter->setText(QStringLiteral("*.php;*.tpl"));
        form.edPHPIniFile->setText(QStringLiteral("/etc/php.ini"));
        form.edTimeOut->SetIntValue(7);
        // The spaces around the list are trimmed on Apply, as checked against ServerValues and the
        // stored key below.
        form.edIndexFiles->setText(QStringLiteral("  main.php,index.html "));
        form.edServerURL->setText(QStringLiteral("http://127.0.0.1:8000/"));
        form.edServerPath->setText(QStringLiteral("/srv/www"));
        form.edAccessLog->setText(QStringLiteral("/srv/access.log"));
        form.edErrorLog->setText(QStringLiteral("/srv/error.log"));
        // Counts rewrites of the settings file from here on, so the check after Apply shows that
        // all keys were saved together in one write.
        TRewriteCount rewrites(SettingsFile->FileName());
        ASSERT_TRUE(rewrites.Watching());
        form.Apply();
        EXPECT_EQ(rewrites.Count(), 1) << "every key reaches the disk in one rewrite";
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(PHPEnvironment.PHPExecutable, "/usr/local/bin/php-cgi");
    EXPECT_EQ(PHPEnvironment.PHPManual, "https://www.php.net/manual/en/");
    EXPECT_EQ(Module->PHP->DefaultFilter(), "*.php;*.tpl");
    // Adding *.tpl to the filter also routes that extension to the PHP highlighter.
    EXPECT_EQ(Module->HighlighterForExtension(".tpl"), reinterpret_cast<TSrcCustomHighlighter*>(Module->PHP));
    EXPECT_EQ(Server->CGIRunner.PHPIniPath(), "/etc/php.ini");
    // Seven seconds entered in the form become 7000 ms in the runner.
    EXPECT_EQ(Server->CGIRunner.TimeOut(), 7000);
    EXPECT_EQ(Server->ServerValues().PHPFilter, "*.php;*.tpl");
    EXPECT_EQ(Server->ServerValues().IndexFiles, "main.php,index.html");
    EXPECT_NE(Form->OpenDialog.Filter.find("PHP Formats|*.php;*.tpl|"), std::string::npos);
    // A time-out alone leaves the server where it was.
    EXPECT_TRUE(Server->Active());
    // The port field still holds the bound port, so Apply neither restarts nor moves the server.
    EXPECT_EQ(Server->BoundPort(), port);

    const TIniFileEx& ini = *SettingsFile;
    const std::vector<std::tuple<const char*, const char*, std::string>> keys = {
        {"Environment", "CGI", "/usr/local/bin/php-cgi"},
        {"Environment", "INI", "/etc/php.ini"},
        {"Environment", "Documentation", "https://www.php.net/manual/en/"},
        {"PHP", "Filter", "*.php;*.tpl"},
        {"HTTPServer", "IndexFiles", "main.php,index.html"},
        {"HTTPServer", "Port", std::to_string(port)},
        {"HTTPServer", "TimeOut", "7"},
        {"HTTPServer", "ServerURL", "http://127.0.0.1:8000/"},
        {"HTTPServer", "DocumentPath", "/srv/www"},
        {"HTTPServer", "AccessLog", "/srv/access.log"},
        {"HTTPServer", "ErrorLog", "/srv/error.log"},
    };
    // SCOPED_TRACE names the key in any failure message; a missing key reads as "(missing)" and
    // fails the comparison.
    for (const auto& [section, key, value] : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ini.ReadString(section, key, "(missing)"), value);
    }

    // The next dialog reads them back.
    TEnvironmentOptionsForm again(Form.get());
    EXPECT_EQ(StdStr(again.edIndexFiles->text()), "main.php,index.html");
    EXPECT_EQ(StdStr(again.edServerPath->text()), "/srv/www");
    EXPECT_EQ(again.edTimeOut->IntValue(), 7);
}

TEST_F(EnvironmentOptionsTest, APortChangeMovesARunningServerToTheNewPort)
{
    Start();
    StartServer();
    const int oldPort = Server->BoundPort();
    const int newPort = FreePort();
    // Guards the test: if both ports were equal, the move could not be observed.
    ASSERT_NE(oldPort, newPort);
    TEnvironmentOptionsForm form(Form.get());
    form.edServerPort->SetIntValue(newPort);
    form.Apply();
    EXPECT_TRUE(Server->Active());
    EXPECT_EQ(Server->BoundPort(), newPort);
    EXPECT_TRUE(Answers(newPort));
    // The old port must be closed, not just the new one opened.
    EXPECT_FALSE(Answers(oldPort));
    EXPECT_EQ(Settings::HTTPServer::Port.Read(*SettingsFile), newPort);
}

TEST_F(EnvironmentOptionsTest, APortChangeWhileTheServerIsStoppedOnlyStoresThePort)
{
    Start();
    // The module exists but does not listen, so Apply should only record the port.
    StartServer(false);
    const int newPort = FreePort();
    TEnvironmentOptionsForm form(Form.get());
    form.edServerPort->SetIntValue(newPort);
    form.Apply();
    EXPECT_FALSE(Server->Active());
    // Nothing was started on the new port.
    EXPECT_FALSE(Answers(newPort));
    EXPECT_EQ(Server->HTTPServer.DefaultPort(), newPort);
    EXPECT_EQ(Settings::HTTPServer::Port.Read(*SettingsFile), newPort);
}

TEST_F(EnvironmentOptionsTest, BlanksAreRefusedAndExtensionsShowInLowerCase)
{
    Start();
    TEnvironmentOptionsForm form(Form.get());
    // The form is shown so that the simulated key presses reach the edits.
    form.show();
    for (QLineEdit* edit : {form.edFilter, form.edIndexFiles, form.edServerURL}) {
        edit->clear();
        // Every edit gets the same keys; spaces and the tab are dropped in all three, and only the
        // filter lower-cases, giving "abc" there and "abC" in the others.
        QTest::keyClicks(edit, QStringLiteral("a b\tC"));
    }
    EXPECT_EQ(StdStr(form.edFilter->text()), "abc");
    EXPECT_EQ(StdStr(form.edIndexFiles->text()), "abC");
    EXPECT_EQ(StdStr(form.edServerURL->text()), "abC");
}

TEST_F(EnvironmentOptionsTest, PortAndTimeOutStayInTheirRanges)
{
    Start();
    TEnvironmentOptionsForm form(Form.get());
    // Out-of-range values are clamped rather than rejected: 70000 becomes 65535 and 0 becomes 1.
    form.edServerPort->SetIntValue(70000);
    form.edTimeOut->SetIntValue(0);
    EXPECT_EQ(form.edServerPort->IntValue(), 65535);
    EXPECT_EQ(form.edTimeOut->IntValue(), 1);
}

TEST_F(EnvironmentOptionsTest, TheHeaderShowsTheHintOfTheFieldWithTheFocus)
{
    Start();
    TEnvironmentOptionsForm form(Form.get());
    form.show();
    // The window has to be active and the events processed before focus changes reach the form and
    // update the header.
    QApplication::setActiveWindow(&form);
    form.edServerPort->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(form.HeaderComment(), "Specify the port number for internal HTTP server");
    form.edFilter->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(form.HeaderComment(), "Specify PHP extension(s)");
}

TEST_F(EnvironmentOptionsTest, CancelChangesNothing)
{
    // Seeds a key before startup so the settings file already has contents for the byte comparison
    // below.
    Setting("HTTPServer", "TimeOut", "30");
    Start();
    StartServer();
    const std::string before = SettingsBytes();
    const int port = Server->BoundPort();
    const std::string interpreter = PHPEnvironment.PHPExecutable;
    TEnvironmentOptionsForm form(Form.get());
    form.edServerPort->SetIntValue(FreePort());
    form.edFilter->setText(QStringLiteral("*.x"));
    form.edCGIExecutable->setText(QStringLiteral("/nowhere/php"));
    // reject stands for Cancel; none of the edited port, filter or interpreter may reach the
    // settings file or the live objects.
    form.reject();
    EXPECT_EQ(SettingsBytes(), before);
    EXPECT_EQ(Server->BoundPort(), port);
    // The filter keeps its default list, since *.x was never applied.
    EXPECT_EQ(Module->PHP->DefaultFilter(), "*.php;*.php3;*.phtml;*.inc");
    EXPECT_EQ(PHPEnvironment.PHPExecutable, interpreter);
}

TEST_F(EnvironmentOptionsTest, TheInterpreterAndPhpIniBrowsersOfferOnlyTheirOwnFiles)
{
    Start();
    TEnvironmentOptionsForm form(Form.get());
    form.show();
    QApplication::setActiveWindow(&form);
    struct TFilterCase {
        const char* Name;
        TExFilenameEdit* Edit;
        QStringList Filters;
    };
    const TFilterCase cases[] = {
        {"interpreter", form.edCGIExecutable, {QStringLiteral("PHP Executable (*php*)")}},
        {"php.ini", form.edPHPIniFile, {QStringLiteral("PHP.INI (*.ini)")}},
    };
    for (const TFilterCase& c : cases) {
        QStringList filters;
        bool came = false;
        // Queued before the click because the file dialog is modal; the timer fires inside the
        // dialog's own event loop, records its filters and rejects it so mouseClick can return. If
        // no file dialog is the active modal widget, came stays false.
        QTimer::singleShot(0, &form, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files)
                return;
            came = true;
            filters = files->nameFilters();
            files->reject();
        });
        QTest::mouseClick(c.Edit->Button(), Qt::LeftButton);
        EXPECT_TRUE(came) << c.Name;
        // The filters found are printed in the failure message to make a mismatch readable.
        EXPECT_EQ(filters, c.Filters) << c.Name << ": " << filters.join(QLatin1Char(';')).toStdString();
    }
}

TEST_F(EnvironmentOptionsTest, PathEditsHaveFlatButtonsAndRefuseTheClipboard)
{
    Start();
    TEnvironmentOptionsForm form(Form.get());
    form.show();
    QApplication::setActiveWindow(&form);
    // The width of the interpreter's button serves as the standard; the three edits listed after
    // php.ini use a fixed 20.
    const int standardWidth = form.edCGIExecutable->ButtonWidth();
    struct TPathEditCase {
        const char* Name;
        TExCustomComboEdit* Edit;
        bool Typing;
        int ButtonWidth;
    };
    const TPathEditCase cases[] = {
        {"interpreter", form.edCGIExecutable, false, standardWidth},
        {"help file", form.edHelpFile, true, standardWidth},
        {"php.ini", form.edPHPIniFile, false, standardWidth},
        {"document root", form.edServerPath, false, 20},
        {"access log", form.edAccessLog, true, 20},
        {"error log", form.edErrorLog, true, 20},
    };
    for (const TPathEditCase& c : cases) {
        EXPECT_TRUE(c.Edit->ButtonFlat()) << c.Name;
        EXPECT_TRUE(c.Edit->ClipboardCommands().Empty()) << c.Name;
        // Typing is allowed only in the help file and the two log edits; the others can only be
        // filled through their buttons.
        EXPECT_EQ(c.Edit->DirectInput(), c.Typing) << c.Name;
        EXPECT_EQ(c.Edit->ButtonWidth(), c.ButtonWidth) << c.Name;
    }
    // Guards the width checks: if the standard width were 20, the two groups of edits could not be
    // told apart.
    EXPECT_NE(standardWidth, 20);
    // Ctrl+V and Ctrl+X do nothing even where typing is allowed
    form.PageControl->SetActivePageIndex(2);
    form.edAccessLog->setText(QStringLiteral("/var/log/access.log"));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    form.edAccessLog->setFocus();
    // The caret is moved to the end so that a paste, if it were accepted, would change the text.
    QTest::keyClick(form.edAccessLog, Qt::Key_End);
    QTest::keyClick(form.edAccessLog, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(form.edAccessLog, Qt::Key_A, Qt::ControlModifier);
    // Select-all followed by Ctrl+X would empty the edit and overwrite the clipboard if cut
    // worked; the unchanged text and clipboard below show that both paste and cut are blocked.
    QTest::keyClick(form.edAccessLog, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(StdStr(form.edAccessLog->text()), "/var/log/access.log");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pasted"));
    // A screenshot is saved only when ZENTU_SHOTS names a folder; otherwise the test writes
    // nothing.
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        form.grab().save(QString::fromUtf8(folder) + QStringLiteral("/environment-external.png"));
}
