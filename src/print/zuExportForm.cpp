/*
 * Builds a modal dialog that exports the editor's lines, coloured by a highlighter picked from a
 * list, through one of three exporter members (HTML, RTF, TeX) to a file, the clipboard or both.
 * The constructor fills the format and scheme combo boxes and a file-name box whose extension
 * follows the chosen format. The header shows the tooltip of whichever field gains focus. The
 * Export button calls Export, which checks the target file and the scheme, sets up the exporter
 * that ChosenExporter picks, runs it over the editor's lines and writes the result. Any exception
 * from that path goes to HandleCurrentException and the dialog stays open.
 */
#include "print/zuExportForm.h"

#include "SrcEdit/Source/highlighters/SrcEditHighlighter.h"
#include "SrcEdit/Source/view/SrcEdit.h"

#include "common/zuDialogParts.h"
#include "options/zuOptionsControls.h"

#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/graphics/ExWizardHeader.h"

#include "Platform/core/Application.h"
#include "Platform/text/Format.h"
#include "Platform/core/QtBridge.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/TextUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Indexed by the format combo's position (0 HTML, 1 RTF, 2 TeX), so its order must match the
// combo's items and the switch in ChosenExporter.
constexpr const char* Extensions[] = {".html", ".rtf", ".tex"};

} // namespace

TExportForm::TExportForm(const TCustomSrcEdit& editor, const std::string& fileName,
                         const std::vector<TSrcCustomHighlighter*>& highlighters, QWidget* parent)
    : QDialog(parent), FEditor(editor), FHighlighters(highlighters)
{
    setWindowTitle(QStringLiteral("Export"));
    // Every exporter starts with the same title and no background colour; the casts give the
    // braced list a single element type.
    for (TSrcCustomExporter* exporter : {static_cast<TSrcCustomExporter*>(&ExportHTML),
                                         static_cast<TSrcCustomExporter*>(&ExportRTF),
                                         static_cast<TSrcCustomExporter*>(&ExportTeX)}) {
        exporter->SetTitle("Untitled");
        exporter->SetUseBackground(false);
    }
    HeaderPanel = MakeWizardHeader(this, "Export Syntax Highlighted Code");
    QVBoxLayout* layout = LayoutUnderHeader(*this, *HeaderPanel);
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* form = new QFormLayout(options);
    cmExportFormat = new QComboBox(options);
    cmExportFormat->addItems({QStringLiteral("HTML"), QStringLiteral("Rich Text Format (RTF)"), QStringLiteral("(La)TeX")});
    cmExportFormat->setToolTip(QStringLiteral("Select output format"));
    form->addRow(QStringLiteral("Export Format"), cmExportFormat);
    cmSyntaxScheme = new QComboBox(options);
    cmSyntaxScheme->setToolTip(QStringLiteral("Select the syntax highlighting scheme"));
    for (TSrcCustomHighlighter* h : FHighlighters) {
        std::string name = h->Name();
        // Names are listed with each '_' shown as '+', so a name such as C__ appears as C++.
        std::replace(name.begin(), name.end(), '_', '+');
        cmSyntaxScheme->addItem(QStr(name));
    }
    // Preselects the editor's own highlighter by its position in the list. If it is not in the
    // list the index is -1, leaving no selection, which Export later rejects with a message.
    const auto own = std::find(FHighlighters.begin(), FHighlighters.end(), editor.Highlighter());
    cmSyntaxScheme->setCurrentIndex(own == FHighlighters.end() ? -1 : static_cast<int>(own - FHighlighters.begin()));
    form->addRow(QStringLiteral("Syntax Scheme"), cmSyntaxScheme);
    edFileName = new TExFilenameEdit(nullptr, options);
    edFileName->SetDialogKind(TFileDialogKind::dkSave);
    edFileName->AddQuotes = false;
    edFileName->SetDirectInput(false);
    UseDialogPathEdit(*edFileName);
    // One filter entry per exporter in the same order as the format combo, followed by a trailing
    // separator.
    edFileName->SetFilter(ExportHTML.DefaultFilter() + "|" + ExportRTF.DefaultFilter() + "|" +
                          ExportTeX.DefaultFilter() + "|");
    edFileName->setMinimumWidth(360);
    edFileName->setToolTip(QStringLiteral("Select the filename for exported code"));
    // The starting name is the document's full path with its extension swapped for ".html",
    // matching the format combo's first item, which is selected by default.
    edFileName->SetText(ChangeFileExt(ExpandFileName(fileName), Extensions[0]));
    // Kept so TargetFile can place a name typed without a folder beside the document.
    FDocumentFolder = ExtractFilePath(ExpandFileName(fileName));
    form->addRow(QStringLiteral("File Name"), edFileName);
    ckFile = new QCheckBox(QStringLiteral("Export To File"), options);
    ckFile->setToolTip(QStringLiteral("Export syntax highlighted code to specified file"));
    ckFile->setChecked(true);
    ckClipboard = new QCheckBox(QStringLiteral("Export To Clipboard"), options);
    ckClipboard->setToolTip(QStringLiteral("Export syntax highlighted code to clipboard"));
    form->addRow(ckFile);
    form->addRow(ckClipboard);
    layout->addWidget(options);
    auto* buttons = new QHBoxLayout;
    ExportButton = new QPushButton(QStringLiteral("Export"), this);
    ExportButton->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    buttons->addWidget(ExportButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Routes these five fields' events through eventFilter, which only reacts to focus-in.
    for (QWidget* w : std::initializer_list<QWidget*>{cmExportFormat, cmSyntaxScheme, edFileName, ckFile, ckClipboard})
        w->installEventFilter(this);
    connect(cmExportFormat, &QComboBox::currentIndexChanged, this, [this](int index) { FormatChanged(index); });
    // The dialog is accepted only on true, so a warning or a declined overwrite leaves it open for
    // another try.
    connect(ExportButton, &QPushButton::clicked, this, [this] {
        try {
            if (Export())
                accept();
        } catch (...) {
            HandleCurrentException();
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TExportForm::~TExportForm() = default;

bool TExportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            // The focused field's hint becomes the header's comment.
            ShowHeaderComment(*HeaderPanel, StdStr(w->toolTip()));
        }
    return QDialog::eventFilter(watched, event);
}

void TExportForm::FormatChanged(int index)
{
    // Skips -1 (no selection) and anything past the three extensions. For example, index 1 turns
    // "a.html" into "a.rtf".
    if (index >= 0 && index < 3)
        edFileName->SetText(ChangeFileExt(edFileName->Text(), Extensions[index]));
}

TSrcCustomExporter& TExportForm::ChosenExporter()
{
    // Any index other than 1 or 2, including -1, falls back to the HTML exporter.
    switch (cmExportFormat->currentIndex()) {
    case 1: return ExportRTF;
    case 2: return ExportTeX;
    default: return ExportHTML;
    }
}

std::string TExportForm::TargetFile() const
{
    // The trimmed text is returned unchanged when empty or starting with '/'; otherwise it is
    // appended directly to FDocumentFolder and expanded. A folder of /docs/ and a typed out.rtf
    // give /docs/out.rtf.
    const std::string typed = Trim(edFileName->Text());
    // why: a name without a folder belongs beside the document, not in whatever folder the
    // program was started from.
    return typed.empty() || typed.front() == '/' ? typed : ExpandFileName(FDocumentFolder + typed);
}

bool TExportForm::Export()
{
    const std::string fileName = TargetFile();
    // why: an export to no file name failed with the file system's error on "" after the
    // export had run; saying what is missing keeps the dialog open for the name.
    if (ckFile->isChecked() && fileName.empty()) {
        ShowMessageBox("Enter the name of the file to export to", MB_OK | MB_ICONWARNING);
        edFileName->setFocus();
        return false;
    }
    // Declining the overwrite prompt returns false before anything is exported.
    if (ckFile->isChecked() && FileExists(fileName) &&
        ShowMessageBox(Format("A file named %s already exists.\r\nDo you wish to overwrite it?", {fileName}),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // With neither target ticked there is nothing to write, and true closes the dialog without
    // exporting. The file checks above are skipped when the file box is unticked.
    if (!ckFile->isChecked() && !ckClipboard->isChecked())
        return true;
    const int scheme = cmSyntaxScheme->currentIndex();
    // Catches the -1 left by the constructor when the editor's highlighter is not in the list.
    if (scheme < 0 || scheme >= static_cast<int>(FHighlighters.size())) {
        ShowMessageBox("Select the syntax highlighting scheme", MB_OK | MB_ICONWARNING);
        return false;
    }
    TSrcCustomExporter& exporter = ChosenExporter();
    exporter.SetFont(&FEditor.Font());
    exporter.SetHighlighter(FHighlighters[static_cast<size_t>(scheme)]);
    exporter.SetDocumentMode(true);
    try {
        // The exporter signals an empty document with EAbort, which becomes a message and keeps
        // the dialog open. Any other exception reaches the button's handler.
        exporter.ExportLines(FEditor.Lines());
    } catch (const EAbort&) {
        ShowMessageBox("The document is empty: there is nothing to export", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Both targets get the output of the single ExportLines call above.
    if (ckFile->isChecked())
        exporter.WriteToFile(fileName);
    if (ckClipboard->isChecked())
        exporter.PutOnClipboard();
    return true;
}
