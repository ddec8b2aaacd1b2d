#pragma once
// TSearchForm: the "Find Text" dialog. It opens with the options of the last search, the
// history of [Find] and the word at the caret, and on "Find" leaves its choices in the
// process-wide search state and puts the text at the front of the history. Its expression
// menu appends regular-expression pieces to the search text.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class QRadioButton;
class TExSpeedButton;
class TIniFileEx;
class TPopupMenu;

// The process-wide search state: set by the Find and Replace dialogs, read by the main window's
// commands; not stored in the settings.
inline bool SearchCaseSensitive = false;
inline bool SearchWholeWords = false;
inline bool SearchSelectedOnly = false;
inline bool SearchFromCaret = false;
inline bool SearchRegExp = false;
inline bool SearchBackwards = false;
inline std::string LastSearchText;
inline std::string LastReplaceText;

// One entry of an expression menu: its caption and the text it appends.
struct TExpressionItem {
    std::string_view Caption;
    std::string_view Text;
    // A rule follows the entry.
    bool RuleAfter = false;
    // The entry starts the menu's next column.
    bool NewColumn = false;
};
// The entries of the search text's expression menu, in menu order.
const std::vector<TExpressionItem>& SearchExpressionItems();

class TSearchForm : public QDialog {
public:
    // `settings` may be null (no history then); a non-empty word at the caret becomes the
    // search text and LastSearchText at once.
    TSearchForm(TIniFileEx* settings, const std::string& wordAtCaret, QWidget* parent = nullptr);
    ~TSearchForm() override;

    QComboBox* cmbSearchText = nullptr;
    QCheckBox* cbCaseSensitive = nullptr;
    QCheckBox* cbWholeWords = nullptr;
    QCheckBox* cbSelectedOnly = nullptr;
    QCheckBox* cbFromCaret = nullptr;
    QCheckBox* cbRegExp = nullptr;
    QRadioButton* rbUp = nullptr;
    QRadioButton* rbDown = nullptr;
    TExSpeedButton* btnSearchExpressions = nullptr;
    TPopupMenu* SearchExpressionMenu = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* btnHelp = nullptr;

    // "&Help"; the button is disabled without it.
    void SetHelpHandler(std::function<void()> handler);

protected:
    // Closing with "Find" stores the choices; nothing is stored otherwise.
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void StoreChoices();
    // The widgets in the order Tab walks them: the fields, the options, the buttons, and the
    // expression buttons last.
    virtual std::vector<QWidget*> TabChain() const;
    // Adds a row below the search text: a caption, a box and its expression button.
    void AddTextRow(const QString& caption, QWidget* box, QWidget* button);
    // An expression button whose menu appends to `box` and checks "&Regular Expressions".
    TExSpeedButton* MakeExpressionButton(QComboBox* box, const std::vector<TExpressionItem>& items,
                                         TPopupMenu*& menu);

    TIniFileEx* FSettings;

private:
    QGridLayout* FTextRows = nullptr;
    QPushButton* FCloseButton = nullptr;
    std::function<void()> FHelp;
    std::vector<std::unique_ptr<TPopupMenu>> FExpressionMenus;
    std::vector<TExSpeedButton*> FExpressionButtons;
};
