/*
 * Builds the Find Text dialog: a grid of text rows (the search text and its expression button),
 * option checkboxes, a direction group and Find, Close and Help buttons. The initial states come
 * from the process-wide search flags and the [Find] history. Each expression button owns a popup
 * menu whose entries append a regular-expression piece to their combo box and tick the
 * regular-expression option; an event filter opens that menu with Space. Tab walks TabChain
 * instead of the widgets' own order. Only an accepted close copies the choices back to the globals
 * and pushes the text onto the history, and TabChain and StoreChoices are virtual so a derived
 * dialog can extend both.
 */
#include "search/zuSearchForm.h"

#include "search/zuDialogPlacement.h"
#include "search/zuSearchHistory.h"
#include "settings/zuSettings.h"

#include "ExLib/run/buttons/ExSpeedButton.h"

#include "Platform/controls/ControlFont.h"
#include "Platform/controls/Menus.h"
#include "Platform/core/QtBridge.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

// Built once on first call as a function-local static, so every caller shares one vector and the
// string_views point at literals that live for the whole run. The third field puts a rule after an
// entry; the fourth, set only on "Find URL", starts a new menu column.
const std::vector<TExpressionItem>& SearchExpressionItems()
{
    static const std::vector<TExpressionItem> items = {
        {". Any Single Character", "."},
        {"* 0 or More Matches", "*"},
        {"+ 1 or More Matches", "+", true},
        {"^ Beginning of Line", "^"},
        {"$ End of Line", "$", true},
        {"[ ] Character in Range", "[]"},
        {"[^ ] Character Not in Range", "[^]"},
        {"| Or", "|"},
        {"\\ Escape Special Character", "\\"},
        {"( ) Subexpression", "()"},
        {"{ } Tag Expression", "{}", true},
        {"\\w Alphanumeric Character", "\\w"},
        {"\\W Nonalphanumeric Character", "\\W"},
        {"\\d Numeric Character", "\\d"},
        {"\\D Non-numeric Character", "\\D"},
        {"Find URL", R"((http|https|ftp|news):\/\/[\w]+(\.[\w]+)+([\w\-\.,@?^=%&:/~\+#]*[\w\-\@?^=%&/~\+#])?)", false,
         true},
        {"Find Tag", "<[^>]+>"},
        {"Find Opening Tag", "<[^/][^>]+>"},
        {"Find Closing Tag", "</[^>]+>", true},
        {"Find String in \" \"", R"("((\\")|[^"(\\")])+")"},
        {"Find String in ( )", R"(\(((\\")|[^"(\\")])+\))"},
        {"Find String in { }", R"({((\\")|[^"(\\")])+})"},
        {"Find String in [ ]", R"(\[((\\")|[^"(\\")])+\])"},
    };
    return items;
}

// Every widget is created with the dialog as its Qt parent, so Qt deletes them with it.
TSearchForm::TSearchForm(TIniFileEx* settings, const std::string& wordAtCaret, QWidget* parent)
    : QDialog(parent), FSettings(settings)
{
    setObjectName(QStringLiteral("SearchForm"));
    setWindowTitle(QStringLiteral("Find Text"));
    // A tool window that stays above the other windows (the replace dialog inherits it).
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    FTextRows = new QGridLayout();
    layout->addLayout(FTextRows);

    cmbSearchText = new QComboBox(this);
    cmbSearchText->setObjectName(QStringLiteral("cmbSearchText"));
    cmbSearchText->setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the list; the history changes only
    // through StoreChoices.
    cmbSearchText->setInsertPolicy(QComboBox::NoInsert);
    cmbSearchText->setMinimumWidth(280);
    // MakeExpressionButton fills SearchExpressionMenu through its reference parameter, so the
    // member is set once this line returns.
    btnSearchExpressions = MakeExpressionButton(cmbSearchText, SearchExpressionItems(), SearchExpressionMenu);
    AddTextRow(QStringLiteral("&Search for:"), cmbSearchText, btnSearchExpressions);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    // Each checkbox starts from the matching process-wide flag, so the dialog reopens with the
    // options of the last accepted search.
    const auto addCheck = [&](const char* name, const char* caption, bool checked) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), options);
        box->setObjectName(QString::fromUtf8(name));
        box->setChecked(checked);
        optionsLayout->addWidget(box);
        return box;
    };
    cbCaseSensitive = addCheck("cbCaseSensitive", "C&ase sensitivity", SearchCaseSensitive);
    cbWholeWords = addCheck("cbWholeWords", "&Whole words only", SearchWholeWords);
    cbSelectedOnly = addCheck("cbSelectedOnly", "&Selected text only", SearchSelectedOnly);
    cbFromCaret = addCheck("cbFromCaret", "&Search from caret", SearchFromCaret);
    cbRegExp = addCheck("cbRegExp", "&Regular Expressions", SearchRegExp);

    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    direction->setObjectName(QStringLiteral("rgDirection"));
    auto* directionLayout = new QVBoxLayout(direction);
    rbUp = new QRadioButton(QStringLiteral("&Up"), direction);
    rbDown = new QRadioButton(QStringLiteral("&Down"), direction);
    directionLayout->addWidget(rbUp);
    directionLayout->addWidget(rbDown);
    // The stretch keeps the two radio buttons at the top when the options box makes the row
    // taller.
    directionLayout->addStretch();
    (SearchBackwards ? rbUp : rbDown)->setChecked(true);

    auto* boxes = new QHBoxLayout();
    boxes->addWidget(options);
    boxes->addWidget(direction);
    layout->addLayout(boxes);

    auto* buttons = new QDialogButtonBox(this);
    btnFind = buttons->addButton(QStringLiteral("Find"), QDialogButtonBox::AcceptRole);
    btnFind->setDefault(true);
    FCloseButton = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    btnHelp = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    // Help stays disabled until SetHelpHandler supplies a handler.
    btnHelp->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The handler is checked at click time, so an empty one does nothing.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (FHelp)
            FHelp();
    });
    layout->addWidget(buttons);

    // With no settings file the box gets no history entries, only the word at the caret as its
    // edit text.
    const std::vector<std::string> history =
        FSettings ? ReadSearchHistory(*FSettings, Settings::Find::Section) : std::vector<std::string>();
    FillHistoryBox(*cmbSearchText, history, wordAtCaret);
    // LastSearchText changes here, before the dialog is shown, so it holds the caret word even if
    // the dialog is then cancelled.
    if (!wordAtCaret.empty())
        LastSearchText = wordAtCaret;
    // Selecting the whole suggested text lets the first keystroke replace it.
    cmbSearchText->lineEdit()->selectAll();
    cmbSearchText->setFocus();
}

// why: the menus' windows are the dialog's children; each menu frees its window first.
TSearchForm::~TSearchForm() = default;

void TSearchForm::SetHelpHandler(std::function<void()> handler)
{
    FHelp = std::move(handler);
    // Passing an empty function disables the button again.
    btnHelp->setEnabled(static_cast<bool>(FHelp));
}

void TSearchForm::AddTextRow(const QString& caption, QWidget* box, QWidget* button)
{
    // rowCount is the next free row, so each call lands below the rows already added, whether from
    // this constructor or a derived dialog.
    const int row = FTextRows->rowCount();
    auto* label = new QLabel(caption, this);
    // The buddy makes the caption's & mnemonic move focus to the box.
    label->setBuddy(box);
    FTextRows->addWidget(label, row, 0);
    FTextRows->addWidget(box, row, 1);
    FTextRows->addWidget(button, row, 2);
}

TExSpeedButton* TSearchForm::MakeExpressionButton(QComboBox* box, const std::vector<TExpressionItem>& items,
                                                  TPopupMenu*& menu)
{
    // FExpressionMenus owns the menu for the dialog's lifetime; only the raw pointer is handed
    // back through `menu`.
    menu = FExpressionMenus.emplace_back(std::make_unique<TPopupMenu>(nullptr)).get();
    // why: a modal dialog blocks input to every window but its own, so the menu's window is
    // one of the dialog's windows.
    menu->Menu()->setParent(this, menu->Menu()->windowFlags());
    for (const TExpressionItem& item : items) {
        auto* entry = new TMenuItem(menu);
        entry->SetCaption(std::string(item.Caption));
        // NewColumn becomes a menu break, so this entry heads a new column.
        if (item.NewColumn)
            entry->SetBreak(TMenuBreak::mbBreak);
        const QString text = QStr(item.Text);
        // `box` and `text` are captured by value. A pick appends at the end of the current text,
        // not at the caret, and ticks the regular-expression option: with "foo" in the box,
        // choosing "\d Numeric Character" gives "foo\d".
        entry->OnClick = [this, box, text](TObject*) {
            cbRegExp->setChecked(true);
            box->setEditText(box->currentText() + text);
        };
        menu->Items()->Add(entry);
        // A rule is a separate item captioned "-" added right after its entry.
        if (item.RuleAfter) {
            auto* rule = new TMenuItem(menu);
            rule->SetCaption("-");
            menu->Items()->Add(rule);
        }
    }
    auto* button = new TExSpeedButton(nullptr, this);
    button->setFixedSize(24, 21);
    button->SetFlat(true);
    button->SetDropDownMenu(menu);
    TFont font;
    // The hot-track font is copied from the dialog's own font.
    AssignQFont(font, this->font());
    button->SetHotTrackFont(font);
    // why: the library's button takes no focus; Tab still reaches it and Space opens its menu,
    // so the expressions are there without a mouse.
    button->setFocusPolicy(Qt::TabFocus);
    // Both steps are needed for Space to work: the filter routes the button's key events to
    // eventFilter, which recognises the button only through FExpressionButtons.
    button->installEventFilter(this);
    FExpressionButtons.push_back(button);
    return button;
}

bool TSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    // Objects that are not expression buttons, and any key other than Space, fall through to the
    // base filter.
    const auto found = std::find(FExpressionButtons.begin(), FExpressionButtons.end(), watched);
    if (found != FExpressionButtons.end() && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            TExSpeedButton& button = **found;
            TPopupMenu* menu = button.DropDownMenu();
            // The menu is told which button popped it, then shown at the button's drop-down
            // origin; returning true consumes the Space so the button never sees it.
            menu->PopupComponent = &button;
            const TPoint at = button.DropDownMenuOrigin();
            menu->Popup(at.X, at.Y);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::vector<QWidget*> TSearchForm::TabChain() const
{
    // focusNextPrevChild walks this list in order and wraps at both ends; a derived dialog's
    // override decides where its own widgets fall in the Tab order.
    return {cmbSearchText, cbCaseSensitive, cbWholeWords, cbSelectedOnly, cbFromCaret, cbRegExp,
            rbUp,          rbDown,          btnFind,      FCloseButton,   btnHelp,     btnSearchExpressions};
}

void TSearchForm::showEvent(QShowEvent* event)
{
    // The dialog is centred on every show, before the base class handles the event.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

bool TSearchForm::focusNextPrevChild(bool next)
{
    // why: Tab goes from field to field; the small expression buttons, which only add to a
    // field, come last, so typing after a Tab never lands on one of them. The walk follows
    // TabChain itself: the window's own order, rearranged with setTabOrder, broke into a ring
    // of the buttons that never came back to the replacement's expression button.
    const std::vector<QWidget*> chain = TabChain();
    const QWidget* focus = QApplication::focusWidget();
    const auto at = std::find_if(chain.begin(), chain.end(), [focus](const QWidget* w) {
        // The focused widget may be a child, such as the combo box's line edit, so an ancestor
        // match maps it back to its chain entry.
        return w && focus && (w == focus || w->isAncestorOf(focus));
    });
    // Focus outside the chain gets Qt's default handling.
    if (at == chain.end())
        return QDialog::focusNextPrevChild(next);
    const int count = static_cast<int>(chain.size());
    const int from = static_cast<int>(at - chain.begin());
    for (int step = 1; step < count; ++step) {
        // The double modulo wraps negative indices: with 12 entries, Shift+Tab from index 0 gives
        // (-1 % 12 + 12) % 12 = 11, the last entry.
        QWidget* w = chain[static_cast<size_t>(((next ? from + step : from - step) % count + count) % count)];
        const auto* radio = qobject_cast<const QRadioButton*>(w);
        // Null, disabled (Help without a handler), hidden and non-Tab widgets are skipped, as is
        // an unchecked radio button, so only the chosen direction is a Tab stop.
        if (!w || !w->isEnabled() || !w->isVisibleTo(this) || !(w->focusPolicy() & Qt::TabFocus) ||
            (radio && !radio->isChecked()))
            continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // If no other entry qualifies, Qt's default order decides.
    return QDialog::focusNextPrevChild(next);
}

void TSearchForm::done(int result)
{
    // StoreChoices runs before the base class closes the dialog, so the widgets are still intact
    // while their states are read.
    if (result == QDialog::Accepted)
        StoreChoices();
    QDialog::done(result);
}

void TSearchForm::StoreChoices()
{
    // The option flags are kept even when the search text is empty.
    SearchCaseSensitive = cbCaseSensitive->isChecked();
    SearchWholeWords = cbWholeWords->isChecked();
    SearchSelectedOnly = cbSelectedOnly->isChecked();
    SearchFromCaret = cbFromCaret->isChecked();
    SearchRegExp = cbRegExp->isChecked();
    SearchBackwards = rbUp->isChecked();
    const std::string text = StdStr(cmbSearchText->currentText());
    // An empty text leaves LastSearchText and the history untouched.
    if (text.empty())
        return;
    LastSearchText = text;
    // The history is rebuilt from the combo box's items. PushSearchHistory moves a
    // case-insensitive match to the front, keeping its stored spelling, or inserts the text at the
    // front: ["Foo", "bar"] with "bar" becomes ["bar", "Foo"].
    std::vector<std::string> history = HistoryOfBox(*cmbSearchText);
    PushSearchHistory(history, text);
    // Without a settings file the reordered history is only discarded. The Path and Filter keys of
    // the same section are passed as keys to keep.
    if (FSettings)
        WriteSearchHistory(*FSettings, Settings::Find::Section, history,
                           {Settings::Find::Path.Key, Settings::Find::Filter.Key});
}
