// The project options dialog.

#include "projects/zuProjectOptionsDialog.h"

#include "common/zuDialogParts.h"
#include "settings/zentuIniFiles.h"
#include "projects/zuCurrentProject.h"
#include "projects/zuProjects.h"
#include "settings/zuSettings.h"

#include "Platform/files/FileNames.h"
#include "Platform/core/QtBridge.h"

#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/graphics/ExWizardHeader.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace {

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* hint)
{
    // The tool tip also serves as the field's hint: DoShowHint copies it into the header whenever
    // the field gets focus.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(QString::fromLatin1(hint));
    return edit;
}

QComboBox* MakeDropDown(QWidget* parent, const char* name, const char* hint)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(QString::fromLatin1(hint));
    // Not editable, so the current index always names one of the added rows.
    box->setEditable(false);
    return box;
}

} // namespace

QIcon ProjectImage(const TProjectServices& services)
{
    // Uses the configured project icon, or the style's folder icon when none is set.
    return services.ProjectIcon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DirIcon)
                                         : services.ProjectIcon;
}

TProjectOptionsForm::TProjectOptionsForm(const TProjectServices& services, QWidget* parent)
    : QDialog(parent), FServices(services)
{
    setWindowTitle(QStringLiteral("Project Options"));
    setModal(true);
    // why: document roots are long paths; a narrow field hides the part that tells them apart.
    setMinimumWidth(480);
    HeaderPanel = MakeWizardHeader(this, "Project:");
    HeaderPanel->SetGlyph(HeaderGlyph(ProjectImage(FServices)));
    QVBoxLayout* layout = LayoutUnderHeader(*this, *HeaderPanel);

    auto* projectGroup = new QGroupBox(QStringLiteral("Project"), this);
    auto* projectForm = new QFormLayout(projectGroup);
    edProjectName = MakeEdit(projectGroup, "edProjectName", "Project name");
    projectForm->addRow(QStringLiteral("Project Name"), edProjectName);
    layout->addWidget(projectGroup);

    auto* localGroup = new QGroupBox(QStringLiteral("Local Side"), this);
    auto* localForm = new QFormLayout(localGroup);
    cmbxHTTPServer = MakeDropDown(localGroup, "cmbxHTTPServer", "Select the server which you want to use");
    // The row index is used directly as the server choice and compared with psInternal,
    // psThirdParty and psNone, so the order of these rows has to match those values.
    cmbxHTTPServer->addItems({QStringLiteral("-- Internal HTTP Server --"), QStringLiteral("-- 3rd Party HTTP Server --"),
                              QStringLiteral("-- None --")});
    edLocalURL = MakeEdit(localGroup, "edLocalURL", "Local URL");
    edLocalPath = new TExDirectoryEdit(nullptr, localGroup);
    edLocalPath->setObjectName(QStringLiteral("edLocalPath"));
    edLocalPath->setToolTip(QStringLiteral("Local document root"));
    edLocalPath->DialogKind = TDirDialogKind::dkWin32;
    edLocalPath->SetClipboardCommands({});
    edLocalPath->SetButtonFlat(true);
    localForm->addRow(QStringLiteral("HTTP Server"), cmbxHTTPServer);
    localForm->addRow(QStringLiteral("Base URL"), edLocalURL);
    localForm->addRow(QStringLiteral("Root Directory"), edLocalPath);
    layout->addWidget(localGroup);

    auto* remoteGroup = new QGroupBox(QStringLiteral("Remote Side"), this);
    auto* remoteForm = new QFormLayout(remoteGroup);
    edRemoteURL = MakeEdit(remoteGroup, "edRemoteURL", "Remote URL");
    edRemotePath = MakeEdit(remoteGroup, "edRemotePath", "Remote document root");
    cmbxFTPAccount = MakeDropDown(remoteGroup, "cmbxFTPAccount", "Select the server FTP account");
    btnEditAccount = new QToolButton(remoteGroup);
    btnEditAccount->setText(QStringLiteral("..."));
    // Enabled only when an EditFTPAccount callback is supplied; DoEditFTPAccount checks it again.
    btnEditAccount->setEnabled(static_cast<bool>(FServices.EditFTPAccount));
    auto* accountRow = new QHBoxLayout();
    accountRow->addWidget(cmbxFTPAccount, 1);
    accountRow->addWidget(btnEditAccount);
    remoteForm->addRow(QStringLiteral("Base URL"), edRemoteURL);
    remoteForm->addRow(QStringLiteral("Remote Path"), edRemotePath);
    remoteForm->addRow(QStringLiteral("FTP Account"), accountRow);
    layout->addWidget(remoteGroup);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    btnApply = new QPushButton(QStringLiteral("&Apply"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnApply->setDefault(true);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // The dialog filters each field, so focusing it shows its hint in the header and clears any
    // red invalid mark.
    for (QWidget* field : std::initializer_list<QWidget*>{edProjectName, edLocalURL, edLocalPath, edRemoteURL,
                                                          edRemotePath, cmbxHTTPServer, cmbxFTPAccount})
        field->installEventFilter(this);
    // The folder completer's popup is filtered too, so KeepListAboveButtons can trim it whenever
    // it shows, moves or resizes.
    if (QCompleter* completer = edLocalPath->Completer())
        completer->popup()->installEventFilter(this);
    connect(cmbxHTTPServer, &QComboBox::currentIndexChanged, this, [this] { cmbxHTTPServerChange(); });
    connect(cmbxFTPAccount, &QComboBox::currentIndexChanged, this, [this] { cmbxFTPAccountChange(); });
    connect(btnEditAccount, &QToolButton::clicked, this, [this] { DoEditFTPAccount(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { DoApply(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TProjectOptionsForm::~TProjectOptionsForm() = default;

void TProjectOptionsForm::LoadProject(const TGUID& project)
{
    // Loading the same GUID again does nothing, so text already typed into the fields survives a
    // repeated call.
    if (project == FProject)
        return;
    FProject = project;
    const TIniFileEx& projects = *FServices.Projects;
    const TIniFileEx& settings = *FServices.Settings;
    // Two URL and path pairs are kept: per-project values for the internal server and shared
    // settings for a third-party server. Switching the server choice swaps between them without
    // losing either.
    FProjectLocalURL = ReadProjectString(projects, project, ProjectKeys::LocalURL, ProjectDefaults::DialogLocalURL);
    FSharedServerURL = Settings::HTTPServer::ServerURL.Read(settings);
    FProjectLocalPath = ReadProjectString(projects, project, ProjectKeys::LocalPath, "");
    // An empty stored path, or an empty shared document path below, falls back to ProjectFolder.
    if (FProjectLocalPath.empty())
        FProjectLocalPath = FServices.ProjectFolder;
    FSharedDocumentPath = Settings::HTTPServer::DocumentPath.Read(settings);
    if (FSharedDocumentPath.empty())
        FSharedDocumentPath = FServices.ProjectFolder;
    FChoice = ReadProjectServer(projects, project);
    // Fills the local fields from FChoice before the combo is set, because the blocked combo
    // change below does not run cmbxHTTPServerChange.
    ShowChoice();

    edProjectName->setText(QStr(ReadProjectString(projects, project, ProjectKeys::ProjectName, ProjectDefaults::ProjectName)));
    edRemoteURL->setText(QStr(ReadProjectString(projects, project, ProjectKeys::RemoteURL, ProjectDefaults::DialogRemoteURL)));
    edRemotePath->setText(QStr(ReadProjectString(projects, project, ProjectKeys::RemotePath, ProjectDefaults::RemotePath)));
    {
        // why: selecting the loaded choice is not a change of choice.
        const QSignalBlocker block(cmbxHTTPServer);
        // A stored choice outside 0..2 leaves no row selected (-1), and ShowChoice then treats it
        // like "None": both local fields are cleared and disabled.
        cmbxHTTPServer->setCurrentIndex(FChoice >= 0 && FChoice <= 2 ? FChoice : -1);
    }
    FAccount = ReadProjectAccount(projects, project);
    FillAccountCombo(false);
}

void TProjectOptionsForm::ShowChoice()
{
    const bool local = FChoice == psInternal || FChoice == psThirdParty;
    if (FChoice == psInternal) {
        edLocalURL->setText(QStr(FProjectLocalURL));
        edLocalPath->setText(QStr(FProjectLocalPath));
    } else if (FChoice == psThirdParty) {
        edLocalURL->setText(QStr(FSharedServerURL));
        edLocalPath->setText(QStr(FSharedDocumentPath));
    } else {
        edLocalURL->clear();
        edLocalPath->clear();
    }
    edLocalURL->setEnabled(local);
    edLocalPath->setEnabled(local);
}

void TProjectOptionsForm::FillAccountCombo(bool clearOnly)
{
    // The blocker keeps clear, addItem and setCurrentIndex(0) from running cmbxFTPAccountChange;
    // otherwise FAccount would become row 0's null GUID before findData looks for it.
    const QSignalBlocker block(cmbxFTPAccount);
    cmbxFTPAccount->clear();
    if (clearOnly)
        return;
    // Row 0 carries the null GUID and each account row carries its own GUID as text, so findData
    // can match FAccount. An account not in the list leaves "None" shown while FAccount keeps its
    // value.
    cmbxFTPAccount->addItem(QStringLiteral("-- None --"), QStr(GUIDToString(NullGUID)));
    std::vector<std::string> skipped;
    if (FServices.FTPAccounts)
        for (const TProjectListEntry& account : ReadAccountList(*FServices.FTPAccounts, &skipped))
            cmbxFTPAccount->addItem(QStr(account.Name), QStr(GUIDToString(account.ID)));
    cmbxFTPAccount->setCurrentIndex(0);
    const int row = cmbxFTPAccount->findData(QStr(GUIDToString(FAccount)));
    if (row >= 0)
        cmbxFTPAccount->setCurrentIndex(row);
    if (FServices.FTPAccounts)
        FSkippedNotice.Report(*FServices.FTPAccounts, skipped);
}

void TProjectOptionsForm::cmbxHTTPServerChange()
{
    // Saves the shown text into the store of the choice being left, then shows the new one. Going
    // from Internal to third-party keeps the typed project URL in FProjectLocalURL and shows
    // FSharedServerURL.
    if (FChoice == psInternal) {
        FProjectLocalURL = StdStr(edLocalURL->text());
        FProjectLocalPath = StdStr(edLocalPath->text());
    } else if (FChoice == psThirdParty) {
        FSharedServerURL = StdStr(edLocalURL->text());
        FSharedDocumentPath = StdStr(edLocalPath->text());
    }
    FChoice = cmbxHTTPServer->currentIndex();
    ShowChoice();
}

void TProjectOptionsForm::cmbxFTPAccountChange()
{
    const int row = cmbxFTPAccount->currentIndex();
    // The index is -1 when the combo is empty, and FAccount is then left alone.
    if (row >= 0)
        FAccount = StringToGUID(StdStr(cmbxFTPAccount->itemData(row).toString()));
}

void TProjectOptionsForm::DoEditFTPAccount()
{
    if (!FServices.EditFTPAccount)
        return;
    // With no account selected, a fresh GUID is made for the callback to create. A false answer
    // sets FAccount to NullGUID, whatever it held before.
    if (FAccount == NullGUID)
        FAccount = CreateGUID();
    if (FServices.EditFTPAccount(FAccount, this))
        FillAccountCombo(false);
    else
        FAccount = NullGUID;
}

bool TProjectOptionsForm::DoApply()
{
    const int choice = cmbxHTTPServer->currentIndex();
    bool valid = true;
    // Every check runs, so each bad field is painted InvalidFieldColor at once; a single failure
    // stops everything being written. DoEnter clears a field's mark when it is focused again.
    auto check = [&](QWidget* field, bool ok) {
        if (!ok) {
            SetFieldColor(field, InvalidFieldColor);
            valid = false;
        }
    };
    check(edProjectName, !edProjectName->text().isEmpty());
    // The local URL and root are required only when a server is chosen, and the root has to be an
    // existing directory.
    if (choice != psNone) {
        check(edLocalURL, !edLocalURL->text().isEmpty());
        const std::string localPath = StdStr(edLocalPath->text());
        check(edLocalPath, !localPath.empty() && DirectoryExists(localPath));
    }
    check(edRemoteURL, !edRemoteURL->text().isEmpty());
    check(edRemotePath, !edRemotePath->text().isEmpty());
    if (!valid)
        return false;

    // A dialog with a null project gets a GUID only now, once validation has passed.
    if (FProject == NullGUID)
        FProject = CreateGUID();
    const int accountRow = cmbxFTPAccount->currentIndex();
    if (accountRow >= 0)
        FAccount = StringToGUID(StdStr(cmbxFTPAccount->itemData(accountRow).toString()));

    TIniFileEx& projects = *FServices.Projects;
    // Internal writes per-project values, third-party writes the shared settings, and "None"
    // writes neither, so earlier values stay stored.
    if (choice == psInternal) {
        WriteProjectString(projects, FProject, ProjectKeys::LocalURL, StdStr(edLocalURL->text()));
        WriteProjectString(projects, FProject, ProjectKeys::LocalPath, StdStr(edLocalPath->text()));
    } else if (choice == psThirdParty) {
        Settings::HTTPServer::ServerURL.Write(*FServices.Settings, StdStr(edLocalURL->text()));
        Settings::HTTPServer::DocumentPath.Write(*FServices.Settings, StdStr(edLocalPath->text()));
    }
    WriteProjectString(projects, FProject, ProjectKeys::ProjectName, StdStr(edProjectName->text()));
    WriteProjectString(projects, FProject, ProjectKeys::RemoteURL, StdStr(edRemoteURL->text()));
    WriteProjectString(projects, FProject, ProjectKeys::RemotePath, StdStr(edRemotePath->text()));
    WriteProjectString(projects, FProject, ProjectKeys::FTPAccount, GUIDToString(FAccount));
    // The combo index itself is stored as the server choice, which LoadProject reads back through
    // ReadProjectServer.
    projects.WriteInteger(ProjectSection(FProject), std::string(ProjectKeys::HTTPServer), choice);
    // Writes the projects file before the project is opened, so OpenProject reads the new values.
    projects.UpdateFile();

    if (FServices.CurrentProject)
        FServices.CurrentProject->OpenProject(FProject);
    accept();
    return true;
}

TColor TProjectOptionsForm::FieldColor(const QWidget* field) const
{
    return ::FieldColor(field);
}

void TProjectOptionsForm::DoEnter(QWidget* field)
{
    ClearFieldMark(field);
    DoShowHint(field);
}

void TProjectOptionsForm::DoShowHint(QWidget* field)
{
    ShowHeaderComment(*HeaderPanel, StdStr(field->toolTip()));
}

std::string TProjectOptionsForm::HeaderComment() const
{
    // Returns the header's first comment line, or an empty string when the header has none.
    return HeaderPanel->Comments().Count() > 0 ? HeaderPanel->Comments()[0] : std::string();
}

bool TProjectOptionsForm::eventFilter(QObject* watched, QEvent* event)
{
    QCompleter* completer = edLocalPath->Completer();
    // Show, Move and Resize all let the popup extend over Apply, so each one re-trims it.
    if (completer && watched == completer->popup() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        KeepListAboveButtons(*completer->popup());
    if (event->type() == QEvent::FocusIn) {
        auto* field = static_cast<QWidget*>(watched);
        // The combos only show their hint; DoApply never marks them, so they have no mark to
        // clear.
        if (field == cmbxHTTPServer || field == cmbxFTPAccount)
            DoShowHint(field);
        else
            DoEnter(field);
    }
    // Passes every event on to the base class, so the filter never consumes one.
    return QDialog::eventFilter(watched, event);
}

void TProjectOptionsForm::KeepListAboveButtons(QWidget& list) const
{
    // why: dropped over Apply, the folder list took the click meant for the button and chose the
    // entry under it, which became the document root.
    const int limit = btnApply->mapToGlobal(QPoint(0, 0)).y() - 2;
    const QRect at = list.geometry();
    if (at.top() >= limit || at.bottom() < limit)
        return;
    // Cuts the height so the list ends at the limit: with Apply at y 500 and the list top at 400,
    // the height becomes 98. std::max keeps the height from going below zero.
    list.resize(at.width(), std::max(limit - at.top(), 0));
}
