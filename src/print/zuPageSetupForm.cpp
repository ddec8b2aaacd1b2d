/*
 * Builds a two-tab modal dialog for a print object's margins, header, footer and print flags. The
 * dialog edits its own FMargins, FHeader and FFooter and hands them back to the print object only
 * in Apply. Focus on any of the six band text boxes makes that box current: only its "$" button is
 * enabled, only it keeps the normal base colour, and the shared macro menu inserts into it. Apply
 * reads every control back, passes the values to the print object, saves them when a settings
 * object was given and then calls OnApplied. Cancel leaves the print object untouched.
 */
#include "print/zuPageSetupForm.h"

#include "options/zuOptionsControls.h"
#include "print/zuPrintSettings.h"

#include "ExLib/run/buttons/ExSpeedButton.h"
#include "ExLib/run/colors/ExOfficeColorButton.h"
#include "ExLib/run/edits/ExSpinEdit.h"

#include "Platform/controls/ControlFont.h"
#include "Platform/controls/Menus.h"
#include "Platform/core/QtBridge.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Maps box index to alignment (0 Left, 1 Center, 2 Right). FillBand uses it to place band items
// into boxes, and ApplyBand uses it to write them back.
constexpr TAlignment BoxAlignments[3] = {taLeftJustify, taCenter, taRightJustify};

// Pairs of menu caption and the placeholder text that the menu item inserts into the current box.
const std::pair<const char*, const char*> Macros[] = {{"Title", "$TITLE$"},
                                                      {"Page Number", "$PAGENUM$"},
                                                      {"Total Page Count", "$PAGECOUNT$"},
                                                      {"Date", "$DATE$"},
                                                      {"Time", "$TIME$"}};

// A margin in the dialog's unit: two decimals, 0 to 65535, checked while typing and on leaving.
TExSpinEdit* MarginBox(QWidget* parent)
{
    auto* box = new TExSpinEdit(nullptr, parent);
    box->SetValueType(TValueType::vtFloat);
    box->SetDecimal(2);
    box->SetMinValue(0);
    box->SetMaxValue(65535);
    box->SetCheckMinValue(true);
    box->SetCheckMaxValue(true);
    UseDialogNumberField(*box);
    ReportOutOfRange(*box);
    return box;
}

} // namespace

TPageSetupForm::TPageSetupForm(TSrcEditPrint& print, TIniFileEx* settings, QWidget* parent)
    : QDialog(parent), FPrint(print), FSettings(settings)
{
    setWindowTitle(QStringLiteral("Page Setup"));
    FMacroMenu = new TPopupMenu(nullptr);
    // Reparenting keeps the menu's own window flags, so it still opens as a separate popup while
    // belonging to the dialog, as the colour windows do in MakeColorButton.
    FMacroMenu->Menu()->setParent(this, FMacroMenu->Menu()->windowFlags());
    for (const auto& [caption, macro] : Macros) {
        auto* item = new TMenuItem(FMacroMenu);
        item->SetCaption(caption);
        // The placeholder is captured by value, so each item's handler keeps its own text after
        // the loop ends.
        const std::string text = macro;
        item->OnClick = [this, text](TObject*) { InsertMacro(text); };
        FMacroMenu->Items()->Add(item);
    }
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->addTab(MakeMarginsPage(), QStringLiteral("Margins/Options"));
    auto* bands = new QWidget(tabs);
    auto* bandLayout = new QVBoxLayout(bands);
    // MakeBandGroup tags buttons by comparing the address with FooterControls, so these must be
    // the member structs themselves.
    bandLayout->addWidget(MakeBandGroup("Header", HeaderControls));
    bandLayout->addWidget(MakeBandGroup("Footer", FooterControls));
    tabs->addTab(bands, QStringLiteral("Header/Footer"));
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(this);
    ApplyButton = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    // Apply runs before accept, so OnApplied fires while the dialog is still open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The controls are filled from the dialog's own margin and band objects, loaded here through
    // Assign, and never read directly from the print object afterwards.
    FMargins.Assign(FPrint.Margins());
    FillMargins();
    FHeader.Assign(FPrint.Header());
    FFooter.Assign(FPrint.Footer());
    FillBand(HeaderControls, FHeader);
    FillBand(FooterControls, FFooter);
    PrintSyntax->setChecked(FPrint.Highlight);
    WordWrap->setChecked(FPrint.Wrap);
    PrintLineNumbers->setChecked(FPrint.LineNumbers);
    PrintColors->setChecked(FPrint.Colors);
    NumbersInMargin->setChecked(FPrint.LineNumbersInMargin);
    MirrorMargins->setChecked(FMargins.MirrorMargins());
    // Makes the header's left box current from the start, so the macro menu has a target and only
    // that box's "$" button is enabled before any focus change.
    MakeCurrent(HeaderControls.Texts[0]);
}

TPageSetupForm::~TPageSetupForm()
{
    // why: the menu's window is one of the dialog's children; the menu frees it first.
    delete FMacroMenu;
}

QWidget* TPageSetupForm::MakeMarginsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* margins = new QGroupBox(QStringLiteral("Margins"), page);
    auto* form = new QFormLayout(margins);
    Units = new QComboBox(margins);
    Units->addItems({QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("inch")});
    form->addRow(QStringLiteral("Units"), Units);
    // Pointers to the member fields let one loop create all seven boxes and store each one; the
    // array order is the form's row order.
    const std::pair<const char*, TExSpinEdit**> boxes[] = {
        {"Top", &MarginTop},       {"Bottom", &MarginBottom}, {"Left", &MarginLeft},    {"Right", &MarginRight},
        {"Gutter", &MarginGutter}, {"Header", &MarginHeader}, {"Footer", &MarginFooter}};
    for (const auto& [label, box] : boxes) {
        *box = MarginBox(margins);
        form->addRow(QString::fromLatin1(label), *box);
    }
    // A unit change switches FMargins to the new unit and refills the boxes from it; the boxes'
    // current text is not read into FMargins first.
    connect(Units, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The combo index is cast directly to TUnitSystem, so the item order mm, cm, inch must
        // follow that type's order.
        FMargins.SetUnitSystem(static_cast<TUnitSystem>(index));
        FillMargins();
    });
    layout->addWidget(margins);
    auto* options = new QGroupBox(QStringLiteral("Options"), page);
    auto* optionLayout = new QVBoxLayout(options);
    const std::pair<const char*, QCheckBox**> checks[] = {{"Print with Syntax Highlight", &PrintSyntax},
                                                          {"Word Wrap", &WordWrap},
                                                          {"Print Line Numbers", &PrintLineNumbers},
                                                          {"Print with Color", &PrintColors},
                                                          {"Mirror Margins", &MirrorMargins},
                                                          {"Line Numbers in Margin", &NumbersInMargin}};
    for (const auto& [caption, check] : checks) {
        *check = new QCheckBox(QString::fromLatin1(caption), options);
        optionLayout->addWidget(*check);
    }
    layout->addWidget(options);
    return page;
}

QWidget* TPageSetupForm::MakeBandGroup(const char* title, TBandControls& controls)
{
    auto* group = new QGroupBox(QString::fromLatin1(title), this);
    auto* grid = new QGridLayout(group);
    const char* const labels[3] = {"Left", "Center", "Right"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), group), i, 0);
        controls.Texts[i] = new QLineEdit(group);
        // Lets eventFilter make this box current when it gains focus.
        controls.Texts[i]->installEventFilter(this);
        grid->addWidget(controls.Texts[i], i, 1);
        TExSpeedButton* insert = new TExSpeedButton(nullptr, group);
        controls.Inserts[i] = insert;
        insert->SetCaption("$");
        insert->setFixedSize(23, 22);
        // All six buttons share one macro menu. The box that receives a macro is FCurrentBox, not
        // the box beside the clicked button.
        insert->SetDropDownMenu(FMacroMenu);
        insert->SetLayout(TButtonLayout::blGlyphLeft);
        insert->SetStyle(TButtonStyle::bsNew);
        insert->SetTransparent(true);
        // The header's buttons are 0 to 2, the footer's 3 to 5.
        insert->Tag = (&controls == &FooterControls ? 3 : 0) + i;
        TFont font;
        // The hot-track font is taken from the dialog's own font.
        AssignQFont(font, this->font());
        insert->SetHotTrackFont(font);
        grid->addWidget(controls.Inserts[i], i, 2);
    }
    controls.Line = new QCheckBox(QStringLiteral("&Line"), group);
    controls.Box = new QCheckBox(QStringLiteral("&Box"), group);
    controls.Shadow = new QCheckBox(QStringLiteral("&Shadow"), group);
    controls.MirrorPosition = new QCheckBox(QStringLiteral("&Mirror Position"), group);
    controls.LineColor = MakeColorButton(group, clBlack);
    controls.ShadowColor = MakeColorButton(group, clWhite);
    grid->addWidget(controls.Line, 0, 3);
    grid->addWidget(controls.Box, 1, 3);
    grid->addWidget(controls.Shadow, 2, 3);
    grid->addWidget(controls.MirrorPosition, 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("Line Color"), group), 0, 4);
    grid->addWidget(controls.LineColor, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("Shadow Color"), group), 1, 4);
    grid->addWidget(controls.ShadowColor, 1, 5);
    return group;
}

TExOfficeColorButton* TPageSetupForm::MakeColorButton(QWidget* parent, TColor color)
{
    auto* button = new TExOfficeColorButton(nullptr, parent);
    button->SetFaceColor(clBtnFace);
    TExOfficeColorButtonProperties& p = button->Properties();
    p.SetShowDragBar(false);
    p.SetAutoCaption("Automatic");
    p.SetDragBarHint("Drag to floating");
    p.SetShowAutoButton(false);
    p.SetShowColorHint(false);
    p.SetOtherCaption("More...");
    button->SetSelectedColor(color);
    button->setFixedSize(75, 22);
    // why: a modal dialog blocks input to every window but its own, so the colour window
    // that drops down becomes one of the dialog's windows.
    QWidget& popup = button->ColorWindow();
    popup.setParent(this, popup.windowFlags());
    return button;
}

void TPageSetupForm::FillMargins()
{
    // Blocks Units' signals so that setting the index here does not rerun the unit-change handler,
    // which would call FillMargins again.
    const QSignalBlocker block(Units);
    Units->setCurrentIndex(FMargins.UnitSystem());
    MarginTop->SetValue(FMargins.Top());
    MarginBottom->SetValue(FMargins.Bottom());
    MarginLeft->SetValue(FMargins.Left());
    MarginRight->SetValue(FMargins.Right());
    MarginGutter->SetValue(FMargins.Gutter());
    MarginHeader->SetValue(FMargins.Header());
    MarginFooter->SetValue(FMargins.Footer());
}

void TPageSetupForm::FillBand(TBandControls& controls, THeaderFooter& band)
{
    const TFrameTypes frame = band.FrameTypes();
    controls.Line->setChecked(frame.Contains(ftLine));
    controls.Box->setChecked(frame.Contains(ftBox));
    controls.Shadow->setChecked(frame.Contains(ftShaded));
    controls.MirrorPosition->setChecked(band.MirrorPosition());
    controls.LineColor->SetSelectedColor(band.LineColor());
    controls.ShadowColor->SetSelectedColor(band.ShadedColor());
    // Each text item goes to the box whose alignment matches its own. A later item with the same
    // alignment overwrites the earlier one's text, so two left-aligned items leave only the second
    // one shown.
    for (int i = 0; i < band.TextItemCount(); ++i) {
        const THeaderFooterItem& item = band.TextItemAt(i);
        for (int box = 0; box < 3; ++box)
            if (BoxAlignments[box] == item.ItemAlignment)
                controls.Texts[box]->setText(QStr(item.ItemText));
    }
}

void TPageSetupForm::MakeCurrent(QLineEdit* box)
{
    FCurrentBox = box;
    for (TBandControls* controls : {&HeaderControls, &FooterControls})
        for (int i = 0; i < 3; ++i) {
            // The current box keeps the application's Base colour and the others take the Button
            // colour, so inactive boxes look greyed while staying editable.
            const bool current = controls->Texts[i] == box;
            controls->Inserts[i]->setEnabled(current);
            QPalette palette = controls->Texts[i]->palette();
            palette.setColor(QPalette::Base, current ? QApplication::palette().color(QPalette::Base)
                                                     : QApplication::palette().color(QPalette::Button));
            controls->Texts[i]->setPalette(palette);
        }
}

bool TPageSetupForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus-in on a QLineEdit changes the current box; every event still goes on to QDialog.
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            MakeCurrent(box);
    return QDialog::eventFilter(watched, event);
}

void TPageSetupForm::InsertMacro(const std::string& macro)
{
    // QLineEdit::insert puts the macro at the cursor and replaces any selected text.
    if (FCurrentBox)
        FCurrentBox->insert(QStr(macro));
}

void TPageSetupForm::ApplyBand(TBandControls& controls, THeaderFooter& band)
{
    // Text items and frame types are rebuilt from the controls, so an emptied box or an unticked
    // frame option is removed from the band.
    band.ClearTextItems();
    TFrameTypes frame;
    if (controls.Line->isChecked())
        frame.Include(ftLine);
    if (controls.Box->isChecked())
        frame.Include(ftBox);
    if (controls.Shadow->isChecked())
        frame.Include(ftShaded);
    band.SetFrameTypes(frame);
    for (int i = 0; i < 3; ++i) {
        const std::string text = StdStr(controls.Texts[i]->text());
        // Empty boxes add no item, so filling only the Center box gives a band with a single
        // centred item.
        if (!text.empty())
            band.AddTextItem(text, nullptr, 1, BoxAlignments[i]);
    }
    band.SetMirrorPosition(controls.MirrorPosition->isChecked());
    band.SetLineColor(controls.LineColor->SelectedColor());
    band.SetShadedColor(controls.ShadowColor->SelectedColor());
}

void TPageSetupForm::Apply()
{
    // The unit is set before the values, so they are stored against the unit the combo shows.
    FMargins.SetUnitSystem(static_cast<TUnitSystem>(Units->currentIndex()));
    FMargins.SetTop(MarginTop->Value());
    FMargins.SetBottom(MarginBottom->Value());
    FMargins.SetLeft(MarginLeft->Value());
    FMargins.SetRight(MarginRight->Value());
    FMargins.SetGutter(MarginGutter->Value());
    FMargins.SetHeader(MarginHeader->Value());
    FMargins.SetFooter(MarginFooter->Value());
    FMargins.SetMirrorMargins(MirrorMargins->isChecked());
    ApplyBand(HeaderControls, FHeader);
    ApplyBand(FooterControls, FFooter);
    FPrint.Highlight = PrintSyntax->isChecked();
    FPrint.Wrap = WordWrap->isChecked();
    FPrint.LineNumbers = PrintLineNumbers->isChecked();
    FPrint.Colors = PrintColors->isChecked();
    FPrint.LineNumbersInMargin = NumbersInMargin->isChecked();
    // The print object receives the edited margins and bands only after every control has been
    // read.
    FPrint.SetMargins(FMargins);
    FPrint.SetHeader(FHeader);
    FPrint.SetFooter(FFooter);
    // Settings are written only when a settings object was passed in; OnApplied runs last, once
    // the print object holds the new values.
    if (FSettings)
        WritePrintSettings(*FSettings, FPrint);
    if (OnApplied)
        OnApplied();
}
