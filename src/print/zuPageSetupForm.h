#pragma once
// TPageSetupForm: "Page Setup" edits copies of the print component's margins, header and footer
// and its options; "&Apply" gives them to the component, writes [Print] and tells the caller
// (which re-paginates a shown print preview).

#include "SrcEdit/Source/print/SrcEditPrint.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TExOfficeColorButton;
class TExSpeedButton;
class TExSpinEdit;
class TIniFileEx;
class TPopupMenu;

class TPageSetupForm : public QDialog {
public:
    TPageSetupForm(TSrcEditPrint& print, TIniFileEx* settings, QWidget* parent = nullptr);
    ~TPageSetupForm() override;

    // Run after "&Apply" has stored the values.
    std::function<void()> OnApplied;

    // The controls, named as the dialog shows them.
    QComboBox* Units = nullptr;
    TExSpinEdit* MarginTop = nullptr;
    TExSpinEdit* MarginBottom = nullptr;
    TExSpinEdit* MarginLeft = nullptr;
    TExSpinEdit* MarginRight = nullptr;
    TExSpinEdit* MarginGutter = nullptr;
    TExSpinEdit* MarginHeader = nullptr;
    TExSpinEdit* MarginFooter = nullptr;
    QCheckBox* PrintSyntax = nullptr;
    QCheckBox* WordWrap = nullptr;
    QCheckBox* PrintLineNumbers = nullptr;
    QCheckBox* PrintColors = nullptr;
    QCheckBox* MirrorMargins = nullptr;
    QCheckBox* NumbersInMargin = nullptr;
    struct TBandControls {
        QLineEdit* Texts[3] = {}; // left, centre, right
        // Each drops down the macro menu.
        TExSpeedButton* Inserts[3] = {};
        QCheckBox* Line = nullptr;
        QCheckBox* Box = nullptr;
        QCheckBox* Shadow = nullptr;
        QCheckBox* MirrorPosition = nullptr;
        TExOfficeColorButton* LineColor = nullptr;
        TExOfficeColorButton* ShadowColor = nullptr;
    };
    TBandControls HeaderControls;
    TBandControls FooterControls;
    QPushButton* ApplyButton = nullptr;
    QLineEdit* CurrentBox() const { return FCurrentBox; }

    void Apply();
    // Inserts a macro at the caret of the box entered last, replacing its selection.
    void InsertMacro(const std::string& macro);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeMarginsPage();
    QWidget* MakeBandGroup(const char* title, TBandControls& controls);
    void FillMargins();
    void FillBand(TBandControls& controls, THeaderFooter& band);
    void ApplyBand(TBandControls& controls, THeaderFooter& band);
    void MakeCurrent(QLineEdit* box);
    TExOfficeColorButton* MakeColorButton(QWidget* parent, TColor color);

    TSrcEditPrint& FPrint;
    TIniFileEx* FSettings;
    TSrcEditPrintMargins FMargins;
    THeader FHeader;
    TFooter FFooter;
    QLineEdit* FCurrentBox = nullptr;
    // The macro menu of the insert buttons.
    TPopupMenu* FMacroMenu = nullptr;
};
