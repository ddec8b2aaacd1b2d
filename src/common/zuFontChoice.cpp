/*
 * Wraps Qt's font dialog so that picking another family moves the selection to that family's
 * upright style whose weight is nearest normal. RegularFontStyle chooses that style from the font
 * database, and ChooseFontDialog applies it from the dialog's current-font signal, once per change
 * of family.
 */
#include "common/zuFontChoice.h"

#include <QFontDatabase>
#include <QStringList>

#include <climits>
#include <cstdlib>

QString RegularFontStyle(const QString& family)
{
    QString best;
    // Starting at INT_MAX lets the first upright style win until a closer one turns up.
    int bestDistance = INT_MAX;
    for (const QString& style : QFontDatabase::styles(family)) {
        // why: an oblique style is no italic to the font database, but slanted all the same.
        if (QFontDatabase::italic(family, style) || QFontDatabase::font(family, style, 10).style() != QFont::StyleNormal)
            continue;
        // A style whose weight equals QFont::Normal gives 0; because the comparison is strict, a
        // tie keeps the style listed first.
        const int distance = std::abs(QFontDatabase::weight(family, style) - static_cast<int>(QFont::Normal));
        if (distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<QFont> ChooseFontDialog(QWidget* parent, const QFont& initial, const QString& title,
                                      QFontDialog::FontDialogOptions options)
{
    QFontDialog dialog(parent);
    dialog.setOptions(options);
    dialog.setWindowTitle(title);
    dialog.setCurrentFont(initial);
    // The family is recorded so that changing only the style or size within it leaves the user's
    // choice alone.
    QString family = dialog.currentFont().family();
    bool adjusting = false;
    QObject::connect(&dialog, &QFontDialog::currentFontChanged, &dialog, [&](const QFont& font) {
        if (adjusting || font.family() == family)
            return;
        family = font.family();
        const QString regular = RegularFontStyle(family);
        // Nothing changes when the family has no upright style or is already on it.
        if (regular.isEmpty() || font.styleName() == regular)
            return;
        QFont upright(font);
        upright.setStyleName(regular);
        // The flag makes the handler ignore the signal that setCurrentFont raises for the adjusted
        // font.
        adjusting = true;
        dialog.setCurrentFont(upright);
        adjusting = false;
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}
