/*
 * Builds and runs the "Find in Files" dialog. The constructor lays out the controls, then fills
 * the pattern history, folder and masks from the [Find] section of `FSettings`, or from the
 * defaults when there are no settings. It then checks the folder scope. ScopeChanged turns the
 * folder and mask fields on or off to fit the checked scope. Parameters gathers the choices into a
 * TGrepSettings, and done writes the history, folder and masks back on every close.
 */
#include "search/zuExFindForm.h"

#include "search/zuDialogPlacement.h"
#include "search/zuSearchHistory.h"
#include "settings/zuSettings.h"

#include "Platform/core/QtBridge.h"

#include "ExLib/run/edits/ExFileDirEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TExFindForm::TExFindForm(TIniFileEx* settings, const std::string& wordAtCaret, const std::string& defaultFolder,
                         QWidget* parent)
    : QDialog(parent), FSettings(settings)
{
    setObjectName(QStringLiteral("ExFindForm"));
    setWindowTitle(QStringLiteral("Find in Files"));
    // Clears only the window-type bits and sets Qt::Tool in their place, so the other flags set on
    // the window are kept.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    auto* layout = new QVBoxLayout(this);

    auto* find = new QLabel(QStringLiteral("Find"), this);
    layout->addWidget(find);
    cmPattern = new QComboBox(this);
    cmPattern->setObjectName(QStringLiteral("cmPattern"));
    cmPattern->setEditable(true);
    // The combo box never adds typed text itself; done adds it to the history through
    // PushSearchHistory instead.
    cmPattern->setInsertPolicy(QComboBox::NoInsert);
    cmPattern->lineEdit()->setMaxLength(TSearcher::MaxPatternLength);
    cmPattern->setMinimumWidth(360);
    find->setBuddy(cmPattern);
    layout->addWidget(cmPattern);

    auto* where = new QGroupBox(QStringLiteral("Where"), this);
    where->setObjectName(QStringLiteral("rgWhere"));
    auto* whereLayout = new QGridLayout(where);
    rgWhere = new QButtonGroup(this);
    const char* scopes[] = {"Current File Only", "All Opened Files", "Search in Active Project",
                            "Search in Directories"};
    // Button ids 0 to 3 follow the order of TGrepSettings::TScope, so Scope() returns a scope
    // value directly. The grid is two by two: i = 3 lands in row 1, column 1.
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(scopes[i]), where);
        rgWhere->addButton(button, i);
        whereLayout->addWidget(button, i / 2, i % 2);
    }
    layout->addWidget(where);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsLayout = new QHBoxLayout(options);
    const auto addCheck = [&](const char* name, const char* caption) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), options);
        box->setObjectName(QString::fromUtf8(name));
        optionsLayout->addWidget(box);
        return box;
    };
    // When checked, this box makes the search case sensitive, as its caption says; Parameters
    // copies it into CaseSensitive.
    ckbxNoCase = addCheck("ckbxNoCase", "Case Sensitive");
    ckbxWholeWords = addCheck("ckbxWholeWords", "Whole Words Only");
    ckbxSubDirs = addCheck("ckbxSubDirs", "Recurse in subdirectories");
    layout->addWidget(options);

    auto* folderLabel = new QLabel(QStringLiteral("Directory"), this);
    layout->addWidget(folderLabel);
    cmPath = new TExDirectoryEdit(nullptr, this);
    cmPath->setObjectName(QStringLiteral("cmPath"));
    cmPath->DialogKind = TDirDialogKind::dkWin32;
    cmPath->SetClipboardCommands({});
    cmPath->SetButtonFlat(true);
    folderLabel->setBuddy(cmPath);
    layout->addWidget(cmPath);

    auto* masksLabel = new QLabel(QStringLiteral("Document(s)"), this);
    layout->addWidget(masksLabel);
    cmExtensions = new QLineEdit(this);
    cmExtensions->setObjectName(QStringLiteral("cmExtensions"));
    masksLabel->setBuddy(cmExtensions);
    layout->addWidget(cmExtensions);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* findButton = buttons->addButton(QStringLiteral("&Find"), QDialogButtonBox::AcceptRole);
    findButton->setDefault(true);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Used as they are when `FSettings` is null: an empty history, the caller's folder and the
    // default filter.
    std::vector<std::string> history;
    std::string folder = defaultFolder;
    std::string masks(Settings::Find::Filter.Default);
    if (FSettings) {
        history = ReadSearchHistory(*FSettings, Settings::Find::Section);
        folder = Settings::Find::Path.Read(*FSettings, defaultFolder);
        masks = Settings::Find::Filter.Read(*FSettings);
    }
    FillHistoryBox(*cmPattern, history, wordAtCaret);
    // Selecting the whole pattern lets typing replace the word taken from the caret.
    cmPattern->lineEdit()->selectAll();
    cmPath->SetText(folder);
    cmExtensions->setText(QStr(masks));
    // idClicked fires only on clicks by the user. SetScope therefore calls ScopeChanged itself.
    connect(rgWhere, &QButtonGroup::idClicked, this, [this] { ScopeChanged(); });
    SetScope(TGrepSettings::gsFolder);
    cmPattern->setFocus();
}

int TExFindForm::Scope() const
{
    // The id of the checked radio button, or -1 when none is checked; the constructor always
    // checks one.
    return rgWhere->checkedId();
}

void TExFindForm::SetScope(int scope)
{
    // An id without a button leaves the check as it is, but the fields are still refreshed below.
    if (QAbstractButton* button = rgWhere->button(scope))
        button->setChecked(true);
    ScopeChanged();
}

void TExFindForm::ScopeChanged()
{
    const int scope = Scope();
    // The folder is used only for the folder scope; the masks are used for the project and folder
    // scopes. For example, "All Opened Files" disables both fields.
    cmPath->setEnabled(scope == TGrepSettings::gsFolder);
    cmExtensions->setEnabled(scope == TGrepSettings::gsActiveProject || scope == TGrepSettings::gsFolder);
}

TGrepSettings TExFindForm::Parameters() const
{
    TGrepSettings parameters;
    parameters.CaseSensitive = ckbxNoCase->isChecked();
    parameters.WholeWords = ckbxWholeWords->isChecked();
    parameters.Recurse = ckbxSubDirs->isChecked();
    parameters.Folder = cmPath->Text();
    parameters.Masks = StdStr(cmExtensions->text());
    parameters.SearchText = StdStr(cmPattern->currentText());
    parameters.Scope = static_cast<std::uint8_t>(Scope());
    return parameters;
}

// Runs for both Find and Close, and for any other close, so the history, folder and masks are
// stored even when nothing is searched. The options and the scope are not stored.
void TExFindForm::done(int result)
{
    if (FSettings) {
        std::vector<std::string> history = HistoryOfBox(*cmPattern);
        PushSearchHistory(history, StdStr(cmPattern->currentText()));
        WriteSearchHistory(*FSettings, Settings::Find::Section, history);
        Settings::Find::Path.Write(*FSettings, cmPath->Text());
        Settings::Find::Filter.Write(*FSettings, StdStr(cmExtensions->text()));
    }
    QDialog::done(result);
}

void TExFindForm::showEvent(QShowEvent* event)
{
    // The dialog is centred on each showing, before the base class shows it.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}
