// The application options' list pages: automatic correction, key mapping and file
// associations.

#include "options/zuApplicationOptionsForm.h"

#include "options/zuFileAssociations.h"
#include "options/zuOptionsControls.h"

#include "app/mainform/zuMainForm.h"
#include "app/zuFolders.h"
#include "documents/zuEditorModule.h"
#include "settings/zuSettings.h"

#include "SrcEdit/Source/autocorrect/SrcEditAutoCorrect.h"

#include "ExLib/run/lists/ExListBox.h"
#include "ExLib/run/lists/ExTextListBox.h"

#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/Format.h"
#include "Platform/text/TextUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// Rows ordered by their first column without regard to letter case.
class TCorrectionItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // Texts that differ only in letter case compare equal here and are then ordered
        // case-sensitively, so "Teh" sorts before "teh" and the order is fixed.
        const int order = text(0).compare(other.text(0), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text(0) < other.text(0);
    }
};

// A caption as a list shows it: "&" marks removed, "&&" kept as one "&".
std::string WithoutAccelerator(const std::string& caption)
{
    std::string text;
    // A "&" with a character after it is dropped and that character copied whatever it is. So
    // "&File" gives "File" and "Save && Close" gives "Save & Close", while a "&" at the very end
    // is dropped.
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        else if (caption[i] == '&')
            continue;
        text += caption[i];
    }
    return text;
}

// The main-menu entry that shows `action`: the action itself, or an entry made for it under
// the menu's own caption, which keeps the action in its data.
bool MenuHolds(const QMenu& menu, const TAction& action)
{
    for (QAction* entry : menu.actions()) {
        // An entry matches by pointer or by the QObject* kept in its data, and submenus are
        // searched depth-first.
        if (entry == &action || entry->data().value<QObject*>() == &action)
            return true;
        if (entry->menu() && MenuHolds(*entry->menu(), action))
            return true;
    }
    return false;
}

// Inserts `text` where the list's alphabetical order (without regard to case) puts it, after
// the entries that compare equal.
void InsertSorted(TStrings& items, const std::string& text)
{
    const QString key = QStr(text);
    int at = 0;
    // Entries that compare equal stay ahead, so a new text goes after them: inserting "PHP" into
    // [css, php] passes both and gives [css, php, PHP].
    while (at < items.Count() && QString::compare(QStr(items[at]), key, Qt::CaseInsensitive) <= 0)
        ++at;
    items.Insert(at, text);
}

} // namespace

// The category is the caption of the first top-level menu, in menu bar order, whose tree holds the
// action, with accelerator marks removed. It is "Other" when there is no main form or no menu
// holds the action. Each call walks the menu tree again.
std::string ActionCategory(const TAction& action)
{
    if (MainForm)
        for (QAction* top : MainForm->menuBar()->actions())
            if (top->menu() && MenuHolds(*top->menu(), action))
                return WithoutAccelerator(StdStr(top->text()));
    return "Other";
}

// ---- Automatic Correction

QWidget* TApplicationOptionsForm::MakeAutoCorrectPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* options = new QGroupBox(QStringLiteral("Auto Correct Options"), page);
    auto* grid = new QGridLayout(options);
    cbAutoCorrect = new QCheckBox(QStringLiteral("&Enable Auto Correction"), options);
    cbCorrectOnMouseDown = new QCheckBox(QStringLiteral("Correct On Mouse Down"), options);
    cbIgnoreCase = new QCheckBox(QStringLiteral("&Ignore Case"), options);
    cbMaintainCase = new QCheckBox(QStringLiteral("Maintain &Case"), options);
    grid->addWidget(cbAutoCorrect, 0, 0);
    grid->addWidget(cbCorrectOnMouseDown, 0, 1);
    grid->addWidget(cbIgnoreCase, 1, 0);
    grid->addWidget(cbMaintainCase, 1, 1);
    layout->addWidget(options);

    lvCorrections = new QTreeWidget(page);
    lvCorrections->setObjectName(QStringLiteral("Corrections"));
    lvCorrections->setColumnCount(2);
    lvCorrections->setHeaderHidden(true);
    lvCorrections->setRootIsDecorated(false);
    lvCorrections->setColumnWidth(0, 180);
    layout->addWidget(lvCorrections, 1);

    auto* edits = new QGridLayout;
    edits->addWidget(new QLabel(QStringLiteral("&Replace:")), 0, 0);
    edReplace = new QLineEdit(page);
    edits->addWidget(edReplace, 1, 0);
    edits->addWidget(new QLabel(QStringLiteral("&With:")), 0, 1);
    edWith = new QLineEdit(page);
    edits->addWidget(edWith, 1, 1);
    layout->addLayout(edits);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnAddCorrection = new QPushButton(QStringLiteral("&Add"), page);
    btnReplaceCorrection = new QPushButton(QStringLiteral("&Replace"), page);
    btnRemoveCorrection = new QPushButton(QStringLiteral("&Remove"), page);
    for (QPushButton* button : {btnAddCorrection, btnReplaceCorrection, btnRemoveCorrection})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    // Choosing a row copies both its texts into the edit boxes, ready for Replace or as the start
    // of a new entry. A null item, as when the list is cleared, changes nothing.
    connect(lvCorrections, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        edReplace->setText(item->text(0));
        edWith->setText(item->text(1));
    });
    connect(btnAddCorrection, &QPushButton::clicked, this, [this] { AddCorrection(); });
    connect(btnReplaceCorrection, &QPushButton::clicked, this, [this] { ReplaceCorrection(); });
    connect(btnRemoveCorrection, &QPushButton::clicked, this, [this] { RemoveCorrection(); });
    return page;
}

void TApplicationOptionsForm::LoadAutoCorrect()
{
    const TSrcAutoCorrect& component = *EditorModule->AutoCorrection;
    cbAutoCorrect->setChecked(component.Enabled);
    cbCorrectOnMouseDown->setChecked(component.Options.Contains(ascoCorrectOnMouseDown));
    cbIgnoreCase->setChecked(component.Options.Contains(ascoIgnoreCase));
    cbMaintainCase->setChecked(component.Options.Contains(ascoMaintainCase));
    lvCorrections->clear();
    for (int i = 0; i < component.Items().Count(); ++i) {
        const std::string& item = component.Items()[i];
        // Each stored item is split at the first separator character, and an item without one
        // becomes the typed text with an empty correction.
        const size_t separator = item.find(component.ItemSepChar);
        const std::string original = item.substr(0, separator);
        const std::string correction = separator == std::string::npos ? std::string() : item.substr(separator + 1);
        new TCorrectionItem(lvCorrections, QStringList{QStr(original), QStr(correction)});
    }
    // Sorting follows TCorrectionItem's operator<, so the shown order does not depend on the
    // stored order.
    SortCorrections();
}

void TApplicationOptionsForm::SortCorrections()
{
    lvCorrections->sortItems(0, Qt::AscendingOrder);
}

void TApplicationOptionsForm::AddCorrection()
{
    const QString original = edReplace->text();
    // why: an item without its typed text never corrects anything; one with a tab or a line
    // break would be read back as another item
    if (original.isEmpty() || original.contains(QLatin1Char('\t')) || edWith->text().contains(QLatin1Char('\t')))
        return;
    // The duplicate test follows the Ignore Case box. With it checked, typing "Teh" while "teh" is
    // listed selects that row instead of adding one; unchecked, both can stand.
    const Qt::CaseSensitivity sensitivity = cbIgnoreCase->isChecked() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; i < lvCorrections->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvCorrections->topLevelItem(i);
        if (item->text(0).compare(original, sensitivity) == 0) {
            lvCorrections->setCurrentItem(item);
            return;
        }
    }
    // The new row is selected before sorting, so it stays selected as it moves to its place, and
    // focus returns to Replace for the next entry.
    auto* item = new TCorrectionItem(lvCorrections, QStringList{original, edWith->text()});
    lvCorrections->setCurrentItem(item);
    SortCorrections();
    edReplace->setFocus();
}

void TApplicationOptionsForm::ReplaceCorrection()
{
    // Only the selected row is changed, in place. Both texts must be present and free of tabs, and
    // the re-sort moves the row to its new place.
    QTreeWidgetItem* item = lvCorrections->currentItem();
    if (!item || edReplace->text().isEmpty() || edWith->text().isEmpty())
        return;
    if (edReplace->text().contains(QLatin1Char('\t')) || edWith->text().contains(QLatin1Char('\t')))
        return;
    item->setText(0, edReplace->text());
    item->setText(1, edWith->text());
    SortCorrections();
}

void TApplicationOptionsForm::RemoveCorrection()
{
    // With no row selected this deletes a null pointer, which does nothing. Deleting a
    // QTreeWidgetItem takes it out of its tree.
    delete lvCorrections->currentItem();
}

void TApplicationOptionsForm::ApplyAutoCorrect()
{
    TSrcAutoCorrect& component = *EditorModule->AutoCorrection;
    // The component gets the boxes' values before they are written to the settings file. The
    // options set is rebuilt from empty, so unchecked boxes drop out.
    component.Enabled = cbAutoCorrect->isChecked();
    TAsSrcAutoCorrectOptions options;
    if (cbIgnoreCase->isChecked())
        options.Include(ascoIgnoreCase);
    if (cbMaintainCase->isChecked())
        options.Include(ascoMaintainCase);
    if (cbCorrectOnMouseDown->isChecked())
        options.Include(ascoCorrectOnMouseDown);
    component.Options = options;
    TIniFileEx& ini = *SettingsFile;
    Settings::AutoCorrection::Enabled.Write(ini, component.Enabled);
    Settings::AutoCorrection::IgnoreCase.Write(ini, cbIgnoreCase->isChecked());
    Settings::AutoCorrection::MaintainCase.Write(ini, cbMaintainCase->isChecked());
    Settings::AutoCorrection::MouseDown.Write(ini, cbCorrectOnMouseDown->isChecked());
    // Items are rebuilt from the rows in their shown, sorted order as text, separator and
    // correction, the form LoadAutoCorrect splits again. The whole list replaces the component's
    // and is saved in the user folder.
    TStringList items;
    for (int i = 0; i < lvCorrections->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvCorrections->topLevelItem(i);
        items.Add(StdStr(item->text(0)) + component.ItemSepChar + StdStr(item->text(1)));
    }
    component.SetItems(items);
    component.SaveItemsToFile(UserFolder + std::string(AutoCorrectFileName));
}

// ---- Key Mapping

QWidget* TApplicationOptionsForm::MakeKeyMapPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Categories:")), 0, 0);
    lbCategories = new TExListBox(nullptr, page);
    lbCategories->setObjectName(QStringLiteral("Categories"));
    lbCategories->SetSorted(true);
    // why: the platform draws a plain list's rows at its own height; an owner-drawn style takes this one.
    lbCategories->SetItemHeight(13);
    lbCategories->setFixedWidth(130);
    layout->addWidget(lbCategories, 1, 0, 4, 1);
    layout->addWidget(new QLabel(QStringLiteral("Commands:")), 0, 1);
    lvCommands = new QTreeWidget(page);
    lvCommands->setObjectName(QStringLiteral("Commands"));
    lvCommands->setColumnCount(2);
    lvCommands->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("ShortCut")});
    lvCommands->setRootIsDecorated(false);
    lvCommands->setUniformRowHeights(true);
    lvCommands->setIconSize(QSize(16, 16));
    lvCommands->setColumnWidth(0, 220);
    layout->addWidget(lvCommands, 1, 1, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Current ShortCut:")), 2, 1);
    edCurrentShortCut = new QLineEdit(page);
    edCurrentShortCut->setReadOnly(true);
    layout->addWidget(edCurrentShortCut, 2, 2);
    btnAssign = new QPushButton(QStringLiteral("Assign"), page);
    layout->addWidget(btnAssign, 2, 3);
    layout->addWidget(new QLabel(QStringLiteral("New ShortCut:")), 3, 1);
    hkNewShortCut = new QKeySequenceEdit(page);
    // why: a shortcut of the key map is one key with its modifiers
    connect(hkNewShortCut, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& sequence) {
        // Only the first key of a longer sequence is kept. The sequence set has one key, so this
        // handler leaves it as it is.
        if (sequence.count() > 1)
            hkNewShortCut->setKeySequence(QKeySequence(sequence[0]));
    });
    layout->addWidget(hkNewShortCut, 3, 2);
    btnClearShortCut = new QPushButton(QStringLiteral("Clear"), page);
    layout->addWidget(btnClearShortCut, 3, 3);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(2, 1);

    // The command list follows the chosen category, and the shortcut boxes follow the chosen
    // command.
    connect(lbCategories, &QListWidget::currentRowChanged, this, [this](int row) { ChooseCategory(row); });
    connect(lvCommands, &QTreeWidget::currentItemChanged, this, [this] { ShowCommand(); });
    // AssignShortCut can ask a question and change other actions. RunGuarded hands any exception
    // from it to the application's handler.
    connect(btnAssign, &QPushButton::clicked, this, [this] { RunGuarded([this] { AssignShortCut(); }); });
    connect(btnClearShortCut, &QPushButton::clicked, this, [this] { ClearShortCut(); });
    return page;
}

void TApplicationOptionsForm::LoadKeyMap()
{
    // Every action's shortcut is recorded in FSavedShortCuts before any change on this page. A
    // category is added the first time one of its actions is met, the set keeps it from being
    // listed twice, and the sorted list shows categories alphabetically.
    FSavedShortCuts.clear();
    std::set<std::string> seen;
    lbCategories->Items().Clear();
    for (TAction* action : MainForm->ActionList.Actions()) {
        FSavedShortCuts.emplace_back(action, action->ShortCut());
        const std::string category = ActionCategory(*action);
        if (seen.insert(category).second)
            lbCategories->Items().Add(category);
    }
    lbCategories->SetItemIndex(0);
    // The first category's commands are filled by a direct call.
    ChooseCategory(0);
}

void TApplicationOptionsForm::ChooseCategory(int index)
{
    // FCategoryCommands keeps the category's actions in ActionList order, and FillCommands builds
    // row i of the command list from entry i; ChosenCommand depends on that pairing. An index out
    // of range leaves the list empty.
    FCategoryCommands.clear();
    if (index >= 0 && index < lbCategories->Items().Count()) {
        const std::string category = lbCategories->Items()[index];
        for (TAction* action : MainForm->ActionList.Actions())
            if (ActionCategory(*action) == category)
                FCategoryCommands.push_back(action);
    }
    FillCommands();
}

void TApplicationOptionsForm::FillCommands()
{
    // The selected row is read before the list is cleared, so after a shortcut change the same
    // command stays chosen; with none selected it is 0. The clamp keeps it inside a shorter list,
    // so row 7 in a list of 3 rows becomes row 2.
    const int row = lvCommands->currentItem() ? lvCommands->indexOfTopLevelItem(lvCommands->currentItem()) : 0;
    // why: captions of commands without an image line up with the others
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    const QIcon blankIcon(blank);
    lvCommands->clear();
    for (TAction* action : FCategoryCommands) {
        auto* item = new QTreeWidgetItem(lvCommands, QStringList{QStr(WithoutAccelerator(action->Caption())),
                                                                  QStr(ShortCutToText(action->ShortCut()))});
        item->setIcon(0, action->icon().isNull() ? blankIcon : action->icon());
    }
    if (lvCommands->topLevelItemCount() > 0)
        lvCommands->setCurrentItem(lvCommands->topLevelItem(std::clamp(row, 0, lvCommands->topLevelItemCount() - 1)));
    ShowCommand();
}

TAction* TApplicationOptionsForm::ChosenCommand() const
{
    QTreeWidgetItem* item = lvCommands->currentItem();
    const int row = item ? lvCommands->indexOfTopLevelItem(item) : -1;
    // The row picks the action from FCategoryCommands. No selection, or a row beyond it, gives
    // nullptr, which every caller here checks.
    return row >= 0 && row < static_cast<int>(FCategoryCommands.size()) ? FCategoryCommands[static_cast<size_t>(row)]
                                                                         : nullptr;
}

void TApplicationOptionsForm::ShowCommand()
{
    const TAction* action = ChosenCommand();
    edCurrentShortCut->setText(action ? QStr(ShortCutToText(action->ShortCut())) : QString());
    // The new-shortcut box is emptied on every change of command, so a key typed for one command
    // is not assigned to the next.
    hkNewShortCut->clear();
}

void TApplicationOptionsForm::AssignShortCut()
{
    TAction* action = ChosenCommand();
    if (!action)
        return;
    const TShortCut shortCut = KeySequenceToShortCut(hkNewShortCut->keySequence());
    // Giving a command the shortcut it already has changes nothing and sets no flag.
    if (shortCut == action->ShortCut())
        return;
    FKeymapChanged = true;
    // For a real shortcut, the first other action holding it is found. Any answer but Yes leaves
    // both actions as they were, though the change flag is already set. Only that first holder
    // loses the shortcut.
    if (shortCut != scNone)
        for (TAction* other : MainForm->ActionList.Actions()) {
            if (other == action || other->ShortCut() != shortCut)
                continue;
            const std::string question =
                Format("Selected shortcut [%s] is assigned to \"%s\". Would you like to overwrite it ?",
                       {ShortCutToText(shortCut), WithoutAccelerator(other->Caption())});
            if (Application()->MessageBox(question, "Confirmation", MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            other->SetShortCut(scNone);
            break;
        }
    action->SetShortCut(shortCut);
    // UpdateWindowKeys runs after every shortcut change here, before the list is refilled with the
    // new shortcut texts.
    MainForm->UpdateWindowKeys();
    FillCommands();
}

void TApplicationOptionsForm::ClearShortCut()
{
    TAction* action = ChosenCommand();
    if (!action)
        return;
    // Clearing sets scNone without asking, since no other action can lose its shortcut to it.
    action->SetShortCut(scNone);
    FKeymapChanged = true;
    MainForm->UpdateWindowKeys();
    FillCommands();
}

// ---- File Associations

QWidget* TApplicationOptionsForm::MakeAssociationsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Associated File Types:")), 0, 0);
    // Kept in alphabetical order as entries come in.
    lbFileTypes = new TExTextListBox(nullptr, page);
    lbFileTypes->setObjectName(QStringLiteral("FileTypes"));
    layout->addWidget(lbFileTypes, 1, 0, 4, 1);
    layout->addWidget(new QLabel(QStringLiteral("Extension:")), 1, 1);
    edExtension = new QLineEdit(page);
    // Extensions are at most 32 characters and show in lower case as they are typed.
    edExtension->setMaxLength(32);
    KeepLowerCase(*edExtension);
    layout->addWidget(edExtension, 2, 1);
    btnAddFileType = new QPushButton(QStringLiteral("Add"), page);
    btnRemoveFileType = new QPushButton(QStringLiteral("Remove"), page);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAddFileType);
    buttons->addWidget(btnRemoveFileType);
    layout->addLayout(buttons, 3, 1);
    layout->setRowStretch(4, 1);
    connect(btnAddFileType, &QPushButton::clicked, this, [this] { AddFileType(); });
    connect(btnRemoveFileType, &QPushButton::clicked, this, [this] { RemoveFileType(); });
    return page;
}

void TApplicationOptionsForm::LoadAssociations()
{
    TStringList stored;
    // The stored list is read from its numbered section, and each entry is inserted in sorted
    // place, so the stored order does not matter.
    ReadNumberedList(*SettingsFile, Settings::AssociatedFileTypesSection, stored);
    lbFileTypes->Items().Clear();
    for (int i = 0; i < stored.Count(); ++i)
        InsertSorted(lbFileTypes->Items(), stored[i]);
}

void TApplicationOptionsForm::AddFileType()
{
    const std::string extension = NormalizeExtension(StdStr(edExtension->text()));
    // why: an empty box would list "." and a typed ".php" would list "..php"; neither names a
    // file type, and registering them would claim no file or the wrong ones.
    if (extension.empty()) {
        QApplication::beep();
        edExtension->setFocus();
        return;
    }
    // The change flag is set for every non-empty extension, even one already listed. A listed one,
    // compared with SameText, is not added twice, and the box is emptied either way.
    FAssociationsChanged = true;
    bool listed = false;
    for (int i = 0; i < lbFileTypes->Items().Count(); ++i)
        listed = listed || SameText(lbFileTypes->Items()[i], extension);
    if (!listed)
        InsertSorted(lbFileTypes->Items(), extension);
    edExtension->clear();
    edExtension->setFocus();
}

void TApplicationOptionsForm::RemoveFileType()
{
    const int index = lbFileTypes->ItemIndex();
    // Without a selected row nothing is removed and the change flag stays as it was.
    if (index < 0 || index >= lbFileTypes->Items().Count())
        return;
    lbFileTypes->Items().Delete(index);
    FAssociationsChanged = true;
}
