// The application options' "Syntax Highlighting" page: the live colours, styles and masks of
// the editor module's highlighters, written on Apply and put back on Cancel.

#include "options/zuApplicationOptionsForm.h"

#include "common/zuContextHelpKey.h"
#include "documents/zuEditorModule.h"
#include "settings/zuSettings.h"

#include "SrcEdit/Source/highlighters/SrcEditHighlighterMulti.h"
#include "SrcEdit/Source/view/SrcEdit.h"

#include "ExLib/run/lists/ExTextListBox.h"
#include "ExLib/run/colors/ExOfficeColorButton.h"
#include "ExLib/run/lists/ExComboBox.h"
#include "ExLib/run/lists/ExListBox.h"

#include "Platform/core/QtBridge.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The largest height up to `height` that shows whole rows only, as a list whose height is
// integral takes it.
int IntegralHeight(TExTextListBox& list, int height)
{
    // sizeHintForRow needs a row to measure, so an empty list gets the sample "Wg" and loses it
    // again. max(1, ...) keeps the divisor non-zero. With frame width 1, rows of 16 and 160 asked:
    // frame 2, (160 - 2) / 16 = 9 rows, height 2 + 144 = 146. At least one row is kept even when
    // the height cannot hold one.
    const bool empty = list.Items().Count() == 0;
    if (empty)
        list.Items().Add("Wg");
    const int row = std::max(1, list.sizeHintForRow(0));
    if (empty)
        list.Items().Clear();
    const int frame = 2 * list.frameWidth();
    return frame + std::max(1, (height - frame) / row) * row;
}

} // namespace

QWidget* TApplicationOptionsForm::MakeHighlightingPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Scheme")), 0, 0);
    cmbxScheme = new TExComboBox(nullptr, page);
    cmbxScheme->SetStyle(TComboBoxStyle::csDropDownList);
    layout->addWidget(cmbxScheme, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Extension(s)")), 1, 0);
    edExtensions = new QLineEdit(page);
    edExtensions->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\S*")), page));
    layout->addWidget(edExtensions, 1, 1);

    Preview = new TSrcEdit(nullptr, page);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setMinimumHeight(150);
    MoveContextHelpToCtrlF1(*Preview);
    layout->addWidget(Preview, 2, 0, 1, 3);

    lbElements = new TExTextListBox(nullptr, page);
    lbElements->setObjectName(QStringLiteral("Elements"));
    lbElements->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list is 165 wide and as tall as the whole rows that fit in 160.
    lbElements->setFixedSize(165, IntegralHeight(*lbElements, 160));
    layout->addWidget(lbElements, 3, 0, 2, 2, Qt::AlignLeft | Qt::AlignTop);

    auto* colors = new QGroupBox(QStringLiteral("Colors"), page);
    auto* colorGrid = new QGridLayout(colors);
    colorGrid->addWidget(new QLabel(QStringLiteral("Foreground Color")), 0, 0);
    btnForeground = MakeOptionsColorButton(colors);
    colorGrid->addWidget(btnForeground, 0, 1);
    colorGrid->addWidget(new QLabel(QStringLiteral("Background Color")), 1, 0);
    btnBackground = MakeOptionsColorButton(colors);
    colorGrid->addWidget(btnBackground, 1, 1);
    layout->addWidget(colors, 3, 2);
    auto* styles = new QGroupBox(QStringLiteral("Styles"), page);
    auto* styleGrid = new QGridLayout(styles);
    cbBold = new QCheckBox(QStringLiteral("Bold"), styles);
    cbItalic = new QCheckBox(QStringLiteral("Italic"), styles);
    cbUnderline = new QCheckBox(QStringLiteral("Underline"), styles);
    cbStrikeOut = new QCheckBox(QStringLiteral("Strike Out"), styles);
    styleGrid->addWidget(cbBold, 0, 0);
    styleGrid->addWidget(cbItalic, 0, 1);
    styleGrid->addWidget(cbUnderline, 1, 0);
    styleGrid->addWidget(cbStrikeOut, 1, 1);
    layout->addWidget(styles, 4, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    layout->setRowStretch(3, 1);

    // FSetting is set while LoadHighlighting, ChooseScheme and ChooseElement fill the controls, so
    // these handlers ignore the changes those fills cause.
    connect(cmbxScheme, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!FSetting)
            ChooseScheme(index);
    });
    connect(lbElements, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FSetting)
            ChooseElement(row);
    });
    for (QCheckBox* box : {cbBold, cbItalic, cbUnderline, cbStrikeOut})
        connect(box, &QCheckBox::toggled, this, [this] { AttributeEdited(); });
    // Every style box and both colour buttons lead to AttributeEdited, which rebuilds the
    // attribute from all six controls.
    for (TExOfficeColorButton* button : {btnForeground, btnBackground})
        button->OnColorChange = [this](TObject*) { AttributeEdited(); };
    connect(edExtensions, &QLineEdit::textEdited, this, [this](const QString& text) { ExtensionsEdited(text); });
    // Any status change of the preview, such as the caret moving, runs PreviewClicked, which
    // chooses the element of the token under the caret.
    Preview->OnStatusChange = [this](TObject*, TSrcStatusChanges) { PreviewClicked(); };
    return page;
}

void TApplicationOptionsForm::LoadHighlighting()
{
    // The snapshot is taken before any edit so RestoreHighlighters can put the live highlighters
    // back on Cancel. Attributes are kept as text by index: the schemes' marker attributes in
    // scheme order for the combined highlighter, and AttriByIndex order for the others. The
    // restore pairs them by the same indices.
    FSavedHighlighters.clear();
    for (TSrcCustomHighlighter* highlighter : EditorModule->Highlighters()) {
        THighlighterState saved{highlighter, highlighter->DefaultFilter(), {}};
        if (highlighter == EditorModule->PHP_HTML_XML_CSS_JS) {
            const TSchemes& schemes = EditorModule->PHP_HTML_XML_CSS_JS->Schemes();
            for (int i = 0; i < schemes.Count(); ++i)
                saved.Attributes.push_back(AttributeText(*schemes.SchemeAt(i)->MarkerAttri()));
        } else {
            for (int i = 0; i < highlighter->AttriCount(); ++i)
                saved.Attributes.push_back(AttributeText(*highlighter->AttriByIndex(i)));
        }
        FSavedHighlighters.push_back(std::move(saved));
    }

    FSetting = true;
    cmbxScheme->Items().Clear();
    for (TSrcCustomHighlighter* highlighter : EditorModule->Highlighters()) {
        // The combined highlighter is listed under its own name with each '_' shown as '+', every
        // other one under its language title. The combo's rows follow the Highlighters() order,
        // which ChooseScheme indexes.
        std::string name = highlighter->Name();
        if (highlighter == EditorModule->PHP_HTML_XML_CSS_JS)
            std::replace(name.begin(), name.end(), '_', '+');
        else
            name = highlighter->GetLanguageTitle();
        cmbxScheme->Items().Add(name);
    }
    cmbxScheme->SetItemIndex(0);
    FSetting = false;
    // The combo's change signal was ignored while FSetting was set, so the first scheme is shown
    // by a direct call.
    ChooseScheme(0);
}

void TApplicationOptionsForm::ChooseScheme(int index)
{
    const std::vector<TSrcCustomHighlighter*> highlighters = EditorModule->Highlighters();
    // An index outside the list, such as -1 from a cleared combo, leaves everything as it was.
    if (index < 0 || index >= static_cast<int>(highlighters.size()))
        return;
    FHighlighter = highlighters[static_cast<size_t>(index)];
    FSetting = true;
    edExtensions->setText(QStr(FHighlighter->DefaultFilter()));
    lbElements->Items().Clear();
    // The combined highlighter gets an empty preview without a highlighter, and its elements are
    // its schemes. Any other highlighter colours its own sample text. Because the preview uses the
    // live highlighter object, edits show there at once.
    if (FHighlighter == EditorModule->PHP_HTML_XML_CSS_JS) {
        Preview->SetHighlighter(nullptr);
        Preview->SetAllText("");
        const TSchemes& schemes = EditorModule->PHP_HTML_XML_CSS_JS->Schemes();
        for (int i = 0; i < schemes.Count(); ++i)
            lbElements->Items().Add(schemes.SchemeAt(i)->DisplayName());
    } else {
        Preview->SetHighlighter(FHighlighter);
        Preview->SetAllText(FHighlighter->SampleText());
        for (int i = 0; i < FHighlighter->AttriCount(); ++i)
            lbElements->Items().Add(FHighlighter->AttriByIndex(i)->Name());
    }
    // FSetting is cleared before the first row is chosen. ChooseElement(0) also runs directly, so
    // the first element's values show even if no row-change signal arrives.
    FSetting = false;
    lbElements->SetItemIndex(0);
    ChooseElement(0);
}

void TApplicationOptionsForm::ChooseElement(int index)
{
    // FAttribute is cleared first, so a negative index or one past the schemes leaves no
    // attribute, and ShowAttribute and AttributeEdited then do nothing.
    FAttribute = nullptr;
    if (!FHighlighter || index < 0)
        return;
    if (FHighlighter == EditorModule->PHP_HTML_XML_CSS_JS) {
        const TSchemes& schemes = EditorModule->PHP_HTML_XML_CSS_JS->Schemes();
        if (index < schemes.Count())
            FAttribute = schemes.SchemeAt(index)->MarkerAttri();
    } else {
        FAttribute = FHighlighter->AttriByIndex(index);
    }
    // The list is moved only when it shows another row, as when PreviewClicked picks the element.
    // FSetting keeps that move from calling ChooseElement again.
    if (lbElements->ItemIndex() != index) {
        FSetting = true;
        lbElements->SetItemIndex(index);
        FSetting = false;
    }
    ShowAttribute();
}

void TApplicationOptionsForm::ShowAttribute()
{
    if (!FAttribute)
        return;
    FSetting = true;
    const TFontStyles style = FAttribute->Style();
    cbBold->setChecked(style.Contains(fsBold));
    cbItalic->setChecked(style.Contains(fsItalic));
    cbUnderline->setChecked(style.Contains(fsUnderline));
    cbStrikeOut->setChecked(style.Contains(fsStrikeOut));
    // An unset colour (clNone) is shown as the window's background or text colour.
    btnBackground->SetSelectedColor(FAttribute->Background() == clNone ? clWindow : FAttribute->Background());
    btnForeground->SetSelectedColor(FAttribute->Foreground() == clNone ? clWindowText : FAttribute->Foreground());
    FSetting = false;
}

void TApplicationOptionsForm::AttributeEdited()
{
    if (FSetting || !FAttribute)
        return;
    // The change flag is set on any edit that gets this far, even when the values end up as
    // before.
    FHighlightersChanged = true;
    TFontStyles style;
    if (cbBold->isChecked())
        style.Include(fsBold);
    if (cbItalic->isChecked())
        style.Include(fsItalic);
    if (cbUnderline->isChecked())
        style.Include(fsUnderline);
    if (cbStrikeOut->isChecked())
        style.Include(fsStrikeOut);
    FAttribute->SetStyle(style);
    // why: an unset colour shows as the window's; it stays unset until the user picks another
    const TColor shownBackground = FAttribute->Background() == clNone ? clWindow : FAttribute->Background();
    if (btnBackground->SelectedColor() != shownBackground)
        FAttribute->SetBackground(btnBackground->SelectedColor());
    const TColor shownForeground = FAttribute->Foreground() == clNone ? clWindowText : FAttribute->Foreground();
    if (btnForeground->SelectedColor() != shownForeground)
        FAttribute->SetForeground(btnForeground->SelectedColor());
    // Repainting the preview's viewport shows the new look at once, since the preview draws with
    // this very attribute.
    Preview->viewport()->update();
}

void TApplicationOptionsForm::ExtensionsEdited(const QString& text)
{
    if (!FHighlighter)
        return;
    // textEdited fires only for typing, so ChooseScheme's setText marks no change. The text goes
    // straight into the live highlighter's default filter.
    FHighlighter->SetDefaultFilter(StdStr(text));
    FHighlightersChanged = true;
}

void TApplicationOptionsForm::PreviewClicked()
{
    // Only a preview that shows the chosen highlighter is looked at. That leaves out the combined
    // one, whose preview has no highlighter.
    if (FSetting || !FHighlighter || Preview->Highlighter() != FHighlighter)
        return;
    std::string token;
    TSrcHighlighterAttributes* attribute = nullptr;
    if (!Preview->GetTokenAtPos({Preview->CaretChar(), Preview->CaretLine()}, token, attribute) || !attribute)
        return;
    // The attribute is found by pointer, and its index equals the list row because ChooseScheme
    // fills the list in AttriByIndex order.
    for (int i = 0; i < FHighlighter->AttriCount(); ++i)
        if (FHighlighter->AttriByIndex(i) == attribute) {
            ChooseElement(i);
            return;
        }
}

void TApplicationOptionsForm::ApplyHighlighters()
{
    // Every highlighter is written, changed or not, in a section named after it. The combined one
    // writes one key per scheme, named by SchemeSettingKey, holding its marker attribute as text,
    // and no filter key. Each other one writes its filter under HighlighterFilterKey and each
    // attribute under the attribute's name.
    TIniFileEx& ini = *SettingsFile;
    for (TSrcCustomHighlighter* highlighter : EditorModule->Highlighters()) {
        const std::string& section = highlighter->Name();
        if (highlighter == EditorModule->PHP_HTML_XML_CSS_JS) {
            const TSchemes& schemes = EditorModule->PHP_HTML_XML_CSS_JS->Schemes();
            for (int i = 0; i < schemes.Count(); ++i)
                ini.WriteString(section, SchemeSettingKey(schemes.SchemeAt(i)->SchemeName()),
                               AttributeText(*schemes.SchemeAt(i)->MarkerAttri()));
            continue;
        }
        ini.WriteString(section, std::string(Settings::HighlighterFilterKey), highlighter->DefaultFilter());
        for (int i = 0; i < highlighter->AttriCount(); ++i) {
            const TSrcHighlighterAttributes& attribute = *highlighter->AttriByIndex(i);
            ini.WriteString(section, attribute.Name(), AttributeText(attribute));
        }
    }
}

void TApplicationOptionsForm::RestoreHighlighters()
{
    // Each saved state is put back by index, stopping at the shorter of the current count and the
    // saved one. The filter is restored for every highlighter, the combined one included.
    for (const THighlighterState& saved : FSavedHighlighters) {
        saved.Highlighter->SetDefaultFilter(saved.Filter);
        if (saved.Highlighter == EditorModule->PHP_HTML_XML_CSS_JS) {
            const TSchemes& schemes = EditorModule->PHP_HTML_XML_CSS_JS->Schemes();
            for (int i = 0; i < schemes.Count() && i < static_cast<int>(saved.Attributes.size()); ++i)
                ApplyAttributeText(saved.Attributes[static_cast<size_t>(i)], *schemes.SchemeAt(i)->MarkerAttri());
            continue;
        }
        for (int i = 0; i < saved.Highlighter->AttriCount() && i < static_cast<int>(saved.Attributes.size()); ++i)
            ApplyAttributeText(saved.Attributes[static_cast<size_t>(i)], *saved.Highlighter->AttriByIndex(i));
    }
}
