// The environment options dialog.

#include "options/zuEnvironmentOptionsForm.h"

#include "options/zuOptionsControls.h"

#include "app/zuScopeGuards.h"
#include "app/zuTypes.h"
#include "common/zuDialogParts.h"
#include "documents/zuEditorModule.h"
#include "http/zuHTTPModule.h"
#include "settings/zuSettings.h"

#include "SrcEdit/Source/highlighters/SrcEditHighlighterPhp.h"

#include "ExLib/run/edits/ExComboEdit.h"
#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/edits/ExSpinEdit.h"
#include "ExLib/run/graphics/ExWizardHeader.h"
#include "ExLib/run/panels/ExPageControl.h"

#include "Platform/core/QtBridge.h"
#include "Platform/text/TextUtils.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <initializer_list>

namespace {

// The server module's values when it exists, else the stored ones.
int CurrentPort()
{
    // Returns the port the running server is bound to, which can differ from the stored port until
    // Apply restarts the server.
    return HTTPModule ? HTTPModule->BoundPort() : Settings::HTTPServer::Port.Read(*SettingsFile);
}

int CurrentTimeOutSeconds()
{
    // The runner keeps milliseconds and the dialog shows whole seconds, so the value is truncated:
    // 30000 ms shows as 30 and 2500 ms as 2.
    return HTTPModule ? HTTPModule->CGIRunner.TimeOut() / 1000 : Settings::HTTPServer::TimeOut.Read(*SettingsFile);
}

std::string CurrentPHPIni()
{
    return HTTPModule ? HTTPModule->CGIRunner.PHPIniPath() : Settings::Environment::INI.Read(*SettingsFile);
}

} // namespace

// CreateControls must run before LoadValues, which fills its edits. The focus hook is connected
// last and its connection is kept so the destructor can drop it.
TEnvironmentOptionsForm::TEnvironmentOptionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnvironmentOptionsForm"));
    setWindowTitle(QStringLiteral("Environment Options"));
    CreateControls();
    LoadValues();
    FFocusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

TEnvironmentOptionsForm::~TEnvironmentOptionsForm()
{
    // why: the fields lose the focus while the dialog is being destroyed
    disconnect(FFocusConnection);
}

// Lays out a header, three pages (PHP, internal server, external server) and the button row. Each
// field is listed in FHints, so focusing it puts its hint in the header.
void TEnvironmentOptionsForm::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    HeaderPanel = MakeWizardHeader(this, "Environment Options");
    layout->addWidget(HeaderPanel);

    PageControl = new TExPageControl(nullptr, this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(PageControl, 1);
    layout->addLayout(body, 1);

    QFormLayout* php = AddFormPage(*PageControl, "PHP");
    edCGIExecutable = AddFileEdit(*php, "PHP Interpreter", "PHP Executable|*php*", false);
    // why: the PHP manual may be a folder of HTML pages or a URL as well as a file
    edHelpFile = AddFileEdit(*php, "PHP Help File", "Help File|*.html;*.htm|All files|*", true);
    edFilter = AddLineEdit(*php, "PHP Extension(s)");
    edFilter->setValidator(NoBlanksValidator(edFilter));
    // LoadValues also lowercases the highlighter's filter, so the loaded text and typed text
    // agree.
    KeepLowerCase(*edFilter);
    edPHPIniFile = AddFileEdit(*php, "PHP.INI File", "PHP.INI|*.ini", false);

    QFormLayout* server = AddFormPage(*PageControl, "Internal HTTP Server");
    // 0 to 65535 is the full TCP port range.
    edServerPort = AddSpinEdit(*server, "Server Port", 0, 65535);
    // At least one second. Apply converts to milliseconds, and 65535 s is 65,535,000 ms, which
    // fits an int.
    edTimeOut = AddSpinEdit(*server, "TimeOut (sec)", 1, 65535);
    ReportOutOfRange(*edTimeOut);
    edIndexFiles = AddLineEdit(*server, "Default Documents");
    edIndexFiles->setValidator(NoBlanksValidator(edIndexFiles));

    QFormLayout* external = AddFormPage(*PageControl, "External HTTP Server");
    edServerURL = AddLineEdit(*external, "URL");
    edServerURL->setValidator(NoBlanksValidator(edServerURL));
    edServerPath = AddFolderEdit(*external, "Document Path");
    edAccessLog = AddFileEdit(*external, "Access Log", "All files|*", true);
    edErrorLog = AddFileEdit(*external, "Error Log", "All files|*", true);
    // These three edits are accessed through their shared combo-edit base to narrow their buttons
    // alike.
    for (TExCustomComboEdit* edit : std::initializer_list<TExCustomComboEdit*>{edServerPath, edAccessLog, edErrorLog})
        edit->SetButtonWidth(20);

    // FocusChanged scans these pairs in this order and stops at the first match.
    FHints = {
        {edCGIExecutable, "Select the location of PHP interpreter: php.exe for PHP4 or php-cgi.exe for PHP5"},
        {edHelpFile, "Select the location of PHP documentation"},
        {edFilter, "Specify PHP extension(s)"},
        {edPHPIniFile, "Select the location of PHP configuration file"},
        {edServerPort, "Specify the port number for internal HTTP server"},
        {edTimeOut, "Specify the time-out value for scripts"},
        {edIndexFiles, "Specify the default document names for internal HTTP server"},
        {edServerURL, "URL for accessing external HTTP server"},
        {edServerPath, "Specify the location of document root"},
        {edAccessLog, "Specify the location of access log"},
        {edErrorLog, "Specify the location of error log"},
    };

    auto* buttons = AddDialogButtons(*layout, *this, ApplyButton, CancelButton);
    buttons->setContentsMargins(8, 0, 8, 0);
    // Only Apply is connected here; closing without it goes through reject.
    connect(ApplyButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { Apply(); }); });
    resize(480, 330);
}

// The interpreter and manual come from PHPEnvironment and the filter from the editor module's PHP
// highlighter. The INI path, port and timeout come from the server module when it exists. The
// remaining values come from the settings file. Without the editor module the filter edit stays
// empty.
void TEnvironmentOptionsForm::LoadValues()
{
    const TIniFileEx& ini = *SettingsFile;
    edCGIExecutable->setText(QStr(PHPEnvironment.PHPExecutable));
    edHelpFile->setText(QStr(PHPEnvironment.PHPManual));
    if (EditorModule)
        edFilter->setText(QStr(LowerCase(EditorModule->PHP->DefaultFilter())));
    edPHPIniFile->setText(QStr(CurrentPHPIni()));
    edServerPort->SetIntValue(CurrentPort());
    edTimeOut->SetIntValue(CurrentTimeOutSeconds());
    edIndexFiles->setText(QStr(Settings::HTTPServer::IndexFiles.Read(ini)));
    edServerURL->setText(QStr(Settings::HTTPServer::ServerURL.Read(ini)));
    edServerPath->setText(QStr(Settings::HTTPServer::DocumentPath.Read(ini)));
    edAccessLog->setText(QStr(Settings::HTTPServer::AccessLog.Read(ini)));
    edErrorLog->setText(QStr(Settings::HTTPServer::ErrorLog.Read(ini)));
}

// Focus changes anywhere in the application arrive here. A match covers the field itself or any
// widget inside it, such as a combo edit's inner line edit. Focus on an unlisted widget, or null,
// leaves the last hint showing.
void TEnvironmentOptionsForm::FocusChanged(QWidget* now)
{
    for (const auto& [field, hint] : FHints)
        if (now && (now == field || field->isAncestorOf(now))) {
            ShowHeaderComment(*HeaderPanel, hint);
            return;
        }
}

// Returns the header's first comment line, or an empty string when it has none.
std::string TEnvironmentOptionsForm::HeaderComment() const
{
    return HeaderPanel->Comments().Count() > 0 ? HeaderPanel->Comments()[0] : std::string();
}

// Reads every field first, then updates the live PHP environment, highlighter and server, then
// writes the settings, rebuilds the file filters and closes.
void TEnvironmentOptionsForm::Apply()
{
    TWaitCursor wait;
    const std::string interpreter = StdStr(edCGIExecutable->text());
    const std::string manual = StdStr(edHelpFile->text());
    const std::string filter = StdStr(edFilter->text());
    const std::string phpIni = StdStr(edPHPIniFile->text());
    const int port = edServerPort->IntValue();
    const int timeOut = edTimeOut->IntValue();
    // Only the default documents are trimmed; the other texts are used as typed.
    const std::string indexFiles = Trim(StdStr(edIndexFiles->text()));

    PHPEnvironment.PHPExecutable = interpreter;
    PHPEnvironment.PHPManual = manual;
    if (EditorModule)
        EditorModule->PHP->SetDefaultFilter(filter);
    if (HTTPModule) {
        HTTPModule->CGIRunner.SetPHPIniPath(phpIni);
        // Seconds become milliseconds in 64-bit arithmetic and are clamped to INT_MAX. For
        // example, 30 becomes 30000.
        HTTPModule->CGIRunner.SetTimeOut(static_cast<int>(std::min<long long>(timeOut * 1000LL, INT_MAX)));
        // why: each request reads these from the snapshot, so they take effect at once
        HTTPModule->UpdateServerValues([&](TServerValues& values) {
            values.PHPExecutable = CGIExecutableFor(interpreter);
            values.IndexFiles = indexFiles;
            values.ErrorLog = StdStr(edErrorLog->text());
        });
        // The server is restarted only for a new port. The port is set before the restart, and
        // whether the server was active is passed on.
        if (port != HTTPModule->BoundPort()) {
            const bool wasRunning = HTTPModule->Active();
            HTTPModule->HTTPServer.SetDefaultPort(port);
            HTTPModule->RestartServer(wasRunning);
        }
    }

    // The server URL, document path and access log are only stored here; of the external-server
    // values, only the error log also reaches the running server.
    TIniFileEx& ini = *SettingsFile;
    // why: each write alone would rewrite the whole file.
    ini.WriteTogether([&] {
        Settings::Environment::CGI.Write(ini, interpreter);
        Settings::Environment::INI.Write(ini, phpIni);
        Settings::Environment::Documentation.Write(ini, manual);
        if (EditorModule)
            ini.WriteString(EditorModule->PHP->Name(), std::string(Settings::HighlighterFilterKey), filter);
        Settings::HTTPServer::IndexFiles.Write(ini, indexFiles);
        Settings::HTTPServer::Port.Write(ini, port);
        Settings::HTTPServer::TimeOut.Write(ini, timeOut);
        Settings::HTTPServer::ServerURL.Write(ini, StdStr(edServerURL->text()));
        Settings::HTTPServer::DocumentPath.Write(ini, StdStr(edServerPath->text()));
        Settings::HTTPServer::AccessLog.Write(ini, StdStr(edAccessLog->text()));
        Settings::HTTPServer::ErrorLog.Write(ini, StdStr(edErrorLog->text()));
    });
    // Called once, after the whole batch of writes.
    ini.UpdateFile();
    // The Open and Save filters and the server's PHP test follow the new extensions.
    if (EditorModule)
        EditorModule->BuildFileFilters();
    accept();
}
