#pragma once
// The controls the two options dialogs place, made and laid out one way: pages of a page
// control with a form layout, labelled edits of the control library, the "&Apply" and
// "&Cancel" buttons, and the small input rules the dialogs share.

#include <functional>
#include <memory>
#include <string>

class QBoxLayout;
class QDialog;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QValidator;
class QWidget;
class TExCustomComboEdit;
class TExDirectoryEdit;
class TExFilenameEdit;
class TExPageControl;
class TExSpinEdit;
class TCustomImageList;

// A new page at the end of the page control, with a form layout for its fields.
QFormLayout* AddFormPage(TExPageControl& pages, const std::string& caption);
// A file-name edit whose browse button offers `filter` ("Description|masks|..."); without
// `typing` the name can only be chosen through the button.
TExFilenameEdit* AddFileEdit(QFormLayout& form, const std::string& caption, const std::string& filter, bool typing);
TExDirectoryEdit* AddFolderEdit(QFormLayout& form, const std::string& caption);
// The manners every file and folder edit of the IDE's dialogs shares: a flat browse button and
// no clipboard commands.
void UseDialogPathEdit(TExCustomComboEdit& edit);
QLineEdit* AddLineEdit(QFormLayout& form, const std::string& caption);
// A spin edit bounded to minimum..maximum (unbounded with 0..0), checked while typing and on
// leaving it.
TExSpinEdit* AddSpinEdit(QFormLayout& form, const std::string& caption, int minimum, int maximum);
// A spin edit on its own, bounded like AddSpinEdit's.
TExSpinEdit* MakeSpinEdit(QWidget* parent, int minimum, int maximum);
// The look and manners every number field of the IDE's dialogs shares: 21 high and 80 wide,
// centred, the up-down buttons, silent on a wrong character, no clipboard commands.
void UseDialogNumberField(TExSpinEdit& edit);
// Leaving the field with a number out of its bounds is refused with a message instead of
// cutting the number to the bound.
void ReportOutOfRange(TExSpinEdit& edit);

// Refuses blanks typed or pasted into the edit.
QValidator* NoBlanksValidator(QWidget* parent);
// What is typed shows in lower case.
void KeepLowerCase(QLineEdit& edit);

// "&Apply" (the default button) and "&Cancel" (Esc, result Cancel) at the right of a row
// added to `layout`; the row is returned.
QBoxLayout* AddDialogButtons(QBoxLayout& layout, QDialog& dialog, QPushButton*& apply, QPushButton*& cancel);

// The pictures of the line-ending selector: 0 a text page, 1 a line break of CR and LF (down,
// then back), 2 LF alone (down), 3 CR alone (back); 16 x 16.
std::unique_ptr<TCustomImageList> MakeLineEndingImages();

// Runs a handler of a button or control; an exception is shown by the application's handler
// instead of reaching Qt.
void RunGuarded(const std::function<void()>& handler);
