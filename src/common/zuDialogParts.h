#pragma once
// Parts that the IDE's tool dialogs share: the header strip along their upper edge and the
// marking of invalid fields, which are painted red (colour value 255) until they are entered
// again.

#include "Platform/graphics/Colors.h"

#include <QImage>

#include <string>
#include <string_view>

class QIcon;
class QVBoxLayout;
class QWidget;
class TExgWizardHeader;

inline constexpr TColor InvalidFieldColor = 255;

// A header strip with the caption, fonts and gradient the dialogs give it and a blank comment,
// aligned to the parent's upper edge; to be placed first in the dialog's layout.
TExgWizardHeader* MakeWizardHeader(QWidget* parent, std::string_view caption, int height = 60);
// The dialog's layout: the header across its top and, returned, the layout for the rest.
QVBoxLayout* LayoutUnderHeader(QWidget& dialog, TExgWizardHeader& header);
// The picture of `icon` at the size a header's glyph has.
QImage HeaderGlyph(const QIcon& icon);
// The comment line shows `text` (the hint of the field that got the focus).
void ShowHeaderComment(TExgWizardHeader& header, const std::string& text);

// Paints the field's background in `color` (clWindow gives it the normal colour back).
void SetFieldColor(QWidget* field, TColor color);
// The colour the field was painted in: InvalidFieldColor when marked, else clWindow.
TColor FieldColor(const QWidget* field);
// Entering a marked field makes it normal again; true when it was marked.
bool ClearFieldMark(QWidget* field);
