#pragma once
// TCompareSelectForm: the "Select Files" dialog of a new comparison: two file names chosen with
// their browse buttons (the boxes take no typing), "Co&mpare" (once both are chosen) and "&Cancel".

#include <QDialog>

#include <string>

class TExFilenameEdit;
class TExgWizardHeader;

// Where a side's open dialog starts: the folder of the file last loaded on that side while that
// folder exists, else `startFolder`.
std::string CompareStartFolder(const std::string& lastFile, const std::string& startFolder);

class TCompareSelectForm : public QDialog {
public:
    // The browse buttons start in the folders of these files; where a side's folder is gone (or
    // it has none yet), in `startFolder`.
    TCompareSelectForm(const std::string& lastFile1, const std::string& lastFile2, const std::string& startFolder,
                       QWidget* parent);

    std::string File1() const;
    std::string File2() const;
    void SetFile1(const std::string& name);
    void SetFile2(const std::string& name);

    TExgWizardHeader* HeaderPanel = nullptr;
    TExFilenameEdit* edFile1 = nullptr;
    TExFilenameEdit* edFile2 = nullptr;
};
