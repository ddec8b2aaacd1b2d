#include "compare/zuCompareSelectForm.h"

#include "common/zuDialogParts.h"

#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/graphics/ExWizardHeader.h"

#include "Platform/core/QtBridge.h"
#include "Platform/files/FileNames.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

std::string CompareStartFolder(const std::string& lastFile, const std::string& startFolder)
{
    const std::string folder = ExtractFilePath(lastFile);
    // why: an empty folder would leave the dialog in the program's working folder, which is
    // wherever it happened to be started from.
    return !folder.empty() && DirectoryExists(folder) ? folder : startFolder;
}

TCompareSelectForm::TCompareSelectForm(const std::string& lastFile1, const std::string& lastFile2,
                                       const std::string& startFolder, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Files"));
    setObjectName(QStringLiteral("CompareSelectForm"));
    HeaderPanel = MakeWizardHeader(this, "Select Files", 45);
    auto* grid = new QGridLayout;
    LayoutUnderHeader(*this, *HeaderPanel)->addLayout(grid);
    const auto addRow = [&](int row, const char* caption, TExFilenameEdit*& edit, const std::string& last) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        grid->addWidget(label, row, 0);
        edit = new TExFilenameEdit(nullptr, this);
        edit->setObjectName(QStringLiteral("edFile%1").arg(row + 1));
        // why: the compare reads the names as they are; a quoted name would name no file.
        edit->AddQuotes = false;
        edit->SetDirectInput(false);
        edit->SetClipboardCommands(TExClipboardCommands{});
        edit->SetButtonFlat(true);
        // An empty box browses from the folder of the file compared last on its side.
        edit->Dialog().InitialDir = CompareStartFolder(last, startFolder);
        edit->setMinimumWidth(360);
        label->setBuddy(edit);
        grid->addWidget(edit, row, 1);
    };
    addRow(0, "1. File :", edFile1, lastFile1);
    addRow(1, "2. File :", edFile2, lastFile2);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* compare = buttons->addButton(QStringLiteral("Co&mpare"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    compare->setDefault(true);
    // why: with a box left empty the comparison would silently not start.
    const auto enableCompare = [this, compare](TObject*) {
        compare->setEnabled(!edFile1->Text().empty() && !edFile2->Text().empty());
    };
    enableCompare(nullptr);
    edFile1->OnChange = enableCompare;
    edFile2->OnChange = enableCompare;
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 3);
}

std::string TCompareSelectForm::File1() const
{
    return edFile1->FileName();
}

std::string TCompareSelectForm::File2() const
{
    return edFile2->FileName();
}

void TCompareSelectForm::SetFile1(const std::string& name)
{
    edFile1->SetText(name);
}

void TCompareSelectForm::SetFile2(const std::string& name)
{
    edFile2->SetText(name);
}
