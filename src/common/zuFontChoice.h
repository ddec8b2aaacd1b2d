#pragma once
// The program's font dialog: Qt's, except that choosing another family selects that family's
// regular style (upright, of normal weight) rather than whichever style the dialog lists first
// (DejaVu Sans Mono came up Oblique).

#include <QFont>
#include <QFontDialog>
#include <QString>

#include <optional>

class QWidget;

// The upright style of the family whose weight is nearest to normal; "" when it has none.
QString RegularFontStyle(const QString& family);

// Shows the dialog modally; the chosen font, or nothing when it was cancelled.
std::optional<QFont> ChooseFontDialog(QWidget* parent, const QFont& initial, const QString& title,
                                      QFontDialog::FontDialogOptions options);
