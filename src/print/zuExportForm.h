#pragma once
// TExportForm: "Export" writes the active document, coloured by a chosen highlighter, as an
// HTML, RTF or TeX document to a file and/or the clipboard.

#include "SrcEdit/Source/export/SrcEditExportHTML.h"
#include "SrcEdit/Source/export/SrcEditExportRTF.h"
#include "SrcEdit/Source/export/SrcEditExportTeX.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class TExgWizardHeader;
class QPushButton;
class TCustomSrcEdit;
class TExFilenameEdit;
class TSrcCustomHighlighter;

class TExportForm : public QDialog {
public:
    // `highlighters` in component order; the editor's own one is chosen at first.
    TExportForm(const TCustomSrcEdit& editor, const std::string& fileName,
                const std::vector<TSrcCustomHighlighter*>& highlighters, QWidget* parent = nullptr);
    ~TExportForm() override;

    TSrcExporterHTML ExportHTML;
    TSrcExporterRTF ExportRTF;
    TSrcExporterTeX ExportTeX;

    QComboBox* cmExportFormat = nullptr;
    QComboBox* cmSyntaxScheme = nullptr;
    // The target file, chosen through its browse button only.
    TExFilenameEdit* edFileName = nullptr;
    QCheckBox* ckFile = nullptr;
    QCheckBox* ckClipboard = nullptr;
    QPushButton* ExportButton = nullptr;
    // The header; its comment shows the hint of the field that has the focus.
    TExgWizardHeader* HeaderPanel = nullptr;

    // The "Export" button: false when the dialog stays open.
    bool Export();
    TSrcCustomExporter& ChosenExporter();
    // The file the box names: a path typed without a folder is taken from the document's.
    std::string TargetFile() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormatChanged(int index);

    const TCustomSrcEdit& FEditor;
    std::vector<TSrcCustomHighlighter*> FHighlighters;
    std::string FDocumentFolder;
};
