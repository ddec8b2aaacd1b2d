// The Find and Replace dialogs: the process-wide search state, the histories in the settings,
// the expression menus; and where "Confirm Replace" stands beside a match.

#include "search/zuConfirmationForm.h"
#include "search/zuExFindForm.h"
#include "search/zuReplaceForm.h"

#include "settings/zentuIniFiles.h"

#include "ExLib/run/buttons/ExSpeedButton.h"

#include "Platform/controls/Menus.h"

#include "support/MenuRecordingStyle.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Each test gets its own temporary folder and settings file, so the histories start empty.
class SearchDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialogs read and write these process-wide values, so every test starts with all
        // options off and no last texts.
        SearchCaseSensitive = SearchWholeWords = SearchSelectedOnly = SearchFromCaret = SearchRegExp =
            SearchBackwards = false;
        LastSearchText.clear();
        LastReplaceText.clear();
    }

    // Shows the dialog active, with the keyboard in `box`; false when the window never activates.
    static bool ShowWithKeysIn(QDialog& dialog, QComboBox& box)
    {
        // QTest key events reach a widget only once its window is active. Returning false lets the
        // caller stop with an assertion instead of typing into another window.
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            return false;
        box.setFocus();
        return true;
    }

    static void Search(TSearchForm& form, const std::string& text)
    {
        // accept() is where the dialog stores the search text, the options and the history, as the
        // tests below check.
        form.cmbSearchText->setEditText(QString::fromStdString(text));
        form.accept();
    }

    std::vector<std::string> Section(const std::string& name, int count)
    {
        std::vector<std::string> values;
        for (int i = 0; i < count; ++i)
            values.push_back(Ini.ReadString(name, std::to_string(i), "<none>"));
        return values;
    }

    TempDir Dir;
    TIniFileEx Ini{Dir.File("Zentupad.dat")};
};

QAction* MenuEntry(QMenu* menu, const QString& caption)
{
    // Compares the whole caption, ampersands included, and returns nullptr when no entry matches.
    for (QAction* action : menu->actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

} // namespace

TEST_F(SearchDialogsTest, FindStoresItsChoicesAndPutsTheTextFirstInTheHistory)
{
    // Path and Filter share the "Find" section with the history. The test checks that writing the
    // history leaves them alone.
    Ini.WriteString("Find", "Path", "/srv/www/");
    Ini.WriteString("Find", "Filter", "*.inc");
    // Twenty searches, each in a fresh dialog. The history keeps the 16 newest, text20 down to
    // text5, and key "16" is never written.
    for (int i = 1; i <= 20; ++i) {
        TSearchForm form(&Ini, "", nullptr);
        Search(form, "text" + std::to_string(i));
    }
    std::vector<std::string> expected;
    for (int i = 20; i > 4; --i)
        expected.push_back("text" + std::to_string(i));
    EXPECT_EQ(Section("Find", 16), expected);
    EXPECT_FALSE(Ini.ValueExists("Find", "16"));
    EXPECT_EQ(Ini.ReadString("Find", "Path", ""), "/srv/www/");
    EXPECT_EQ(Ini.ReadString("Find", "Filter", ""), "*.inc");
    EXPECT_EQ(LastSearchText, "text20");

    // An entry that differs only in case moves to the front with its own spelling.
    TSearchForm form(&Ini, "", nullptr);
    // TEXT10 is already in the history as "text10". Moving it to the front keeps the count at 16,
    // while LastSearchText takes the spelling typed.
    form.cbCaseSensitive->setChecked(true);
    form.rbUp->setChecked(true);
    form.cbRegExp->setChecked(true);
    Search(form, "TEXT10");
    EXPECT_EQ(Section("Find", 3), (std::vector<std::string>{"text10", "text20", "text19"}));
    EXPECT_EQ(LastSearchText, "TEXT10");
    EXPECT_TRUE(SearchCaseSensitive);
    EXPECT_TRUE(SearchBackwards);
    EXPECT_TRUE(SearchRegExp);
    EXPECT_FALSE(SearchWholeWords);

    // The next dialog opens with these options.
    TSearchForm next(&Ini, "", nullptr);
    // A new dialog takes its options from the process-wide values set by the last accept. It loads
    // all 16 history entries, text10 first.
    EXPECT_TRUE(next.cbCaseSensitive->isChecked());
    EXPECT_TRUE(next.rbUp->isChecked());
    EXPECT_EQ(next.cmbSearchText->count(), 16);
    EXPECT_EQ(next.cmbSearchText->itemText(0), "text10");
}

TEST_F(SearchDialogsTest, ClosingStoresNothingButTheWordAtTheCaretIsTakenAtOnce)
{
    // The word at the caret becomes LastSearchText as soon as the dialog is built. reject() then
    // leaves both the options and the history untouched.
    TSearchForm form(&Ini, "caretWord", nullptr);
    EXPECT_EQ(form.cmbSearchText->currentText(), "caretWord");
    EXPECT_EQ(LastSearchText, "caretWord");
    form.cbWholeWords->setChecked(true);
    form.reject();
    EXPECT_FALSE(SearchWholeWords);
    EXPECT_FALSE(Ini.ValueExists("Find", "0"));

    // An empty text keeps the previous one and the history.
    TSearchForm empty(&Ini, "", nullptr);
    // An accept with an empty search text changes neither LastSearchText nor the history.
    Search(empty, "");
    EXPECT_EQ(LastSearchText, "caretWord");
    EXPECT_FALSE(Ini.ValueExists("Find", "0"));
}

TEST_F(SearchDialogsTest, ExpressionEntriesAppendToTheTextAndTurnOnRegularExpressions)
{
    TReplaceForm form(&Ini, "", nullptr);
    const QList<QAction*> entries = form.SearchExpressionMenu->Menu()->actions();
    std::vector<int> rules;
    int items = 0;
    // Counts the entries and records, at each separator, how many entries came before it: 23
    // entries with rules after the 3rd, 5th, 11th and 19th.
    for (QAction* entry : entries) {
        if (entry->isSeparator())
            rules.push_back(items);
        else
            ++items;
    }
    EXPECT_EQ(items, 23);
    EXPECT_EQ(rules, (std::vector<int>{3, 5, 11, 19}));

    // An entry appends its expression to the text already there. "a" becomes "a<[^>]+>", and
    // regular expressions are switched on.
    form.cmbSearchText->setEditText("a");
    MenuEntry(form.SearchExpressionMenu->Menu(), "Find Tag")->trigger();
    EXPECT_EQ(form.cmbSearchText->currentText(), "a<[^>]+>");
    EXPECT_TRUE(form.cbRegExp->isChecked());
    form.cmbSearchText->setEditText("");
    // Two entries chosen in turn on an empty text give their expressions one after the other.
    MenuEntry(form.SearchExpressionMenu->Menu(), "Find String in \" \"")->trigger();
    MenuEntry(form.SearchExpressionMenu->Menu(), "[^ ] Character Not in Range")->trigger();
    EXPECT_EQ(form.cmbSearchText->currentText(), R"("((\\")|[^"(\\")])+"[^])");

    // Regular expressions are switched off first, so the test can show that the replacement menu
    // switches them back on.
    form.cbRegExp->setChecked(false);
    form.cmbReplaceText->setEditText("<b>");
    MenuEntry(form.ReplaceExpressionMenu->Menu(), "$n Tagged Expression")->trigger();
    EXPECT_EQ(form.cmbReplaceText->currentText(), "<b>$0");
    EXPECT_TRUE(form.cbRegExp->isChecked());
}

// Each text's expression button is a flat library button, 24 x 21, that drops its menu down
// below itself on a mouse press, and on Space once Tab has brought the focus to it.
TEST_F(SearchDialogsTest, TheExpressionButtonsDropTheirMenusDownOnAPressAndOnSpace)
{
    TReplaceForm form(&Ini, "", nullptr);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const std::pair<TExSpeedButton*, TPopupMenu*> buttons[] = {
        {form.btnSearchExpressions, form.SearchExpressionMenu},
        {form.btnReplaceExpressions, form.ReplaceExpressionMenu},
    };
    for (const auto& [button, menu] : buttons) {
        // The traces name the button and the way it was opened, so a failure shows which of the
        // four rounds broke.
        SCOPED_TRACE(menu == form.SearchExpressionMenu ? "search text" : "replacement");
        EXPECT_EQ(button->size(), QSize(24, 21));
        EXPECT_TRUE(button->Flat());
        EXPECT_EQ(button->DropDownMenu(), menu);
        for (const bool byKey : {false, true}) {
            SCOPED_TRACE(byKey ? "Space" : "press");
            QWidget* shown = nullptr;
            // Ends with the round, so a menu that never opened leaves no call behind.
            QTimer look;
            // The zero-delay timer fires from the event loop while the menu is up. It records the
            // popup and closes it, so the click or key press returns.
            look.setSingleShot(true);
            QObject::connect(&look, &QTimer::timeout, [&] {
                shown = QApplication::activePopupWidget();
                if (shown)
                    shown->close();
            });
            look.start(0);
            if (byKey) {
                // TabFocusReason gives the button focus as Tab would, which is the state in which
                // Space must open the menu.
                button->setFocus(Qt::TabFocusReason);
                QTest::keyClick(button, Qt::Key_Space);
            } else {
                QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
            }
            EXPECT_EQ(shown, menu->Menu());
            // Asked to open under the button (the screen may move a tall menu up).
            const QPoint under = button->mapToGlobal(QPoint(-1, button->height()));
            EXPECT_EQ(menu->PopupPoint(), (TPoint{under.x(), under.y()}));
        }
    }
    // When ZENTU_SHOTS names a folder, a picture of the dialog is saved there.
    if (const char* folder = std::getenv("ZENTU_SHOTS"))
        form.grab().save(QString::fromUtf8(folder) + QStringLiteral("/replace-text.png"));
    form.reject();
}

// The expression menu as it is drawn: the rules without text, the last eight entries in a
// second column that starts at the top; both dialogs are tool windows above the others.
TEST_F(SearchDialogsTest, TheExpressionMenuShowsItsLastEightEntriesInASecondColumn)
{
    TReplaceForm form(&Ini, "", nullptr);
    TSearchForm find(&Ini, "", nullptr);
    for (const QDialog* dialog : {static_cast<const QDialog*>(&form), static_cast<const QDialog*>(&find)}) {
        // Both dialogs are checked before the menu is drawn: tool windows that stay above the
        // others.
        EXPECT_EQ(dialog->windowType(), Qt::Tool);
        EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    QMenu* menu = form.SearchExpressionMenu->Menu();
    // The recording style notes each menu item it draws. Clearing the list after the first
    // exposure keeps only the items painted for the grab.
    MenuRecordingStyle style;
    menu->setStyle(&style);
    menu->popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    style.Items.clear();
    const QImage shown = menu->grab().toImage();
    std::vector<MenuRecordingStyle::Drawn> entries;
    std::vector<MenuRecordingStyle::Drawn> rules;
    for (const MenuRecordingStyle::Drawn& drawn : style.Items)
        (drawn.Separator ? rules : entries).push_back(drawn);
    menu->close();
    // The style is removed again because it is a local object that is destroyed at the end of the
    // test.
    menu->setStyle(nullptr);
    ASSERT_EQ(entries.size(), 23U);
    ASSERT_EQ(rules.size(), 4U);
    // Entries 0 to 14 share the first column's left edge. Entries 15 to 22, the last eight, start
    // to the right of entry 0's rectangle.
    const int firstColumn = entries[0].Rect.left();
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].Text.toStdString());
        if (i < 15)
            EXPECT_EQ(entries[i].Rect.left(), firstColumn);
        else
            EXPECT_GT(entries[i].Rect.left(), entries[0].Rect.right()) << "in the second column";
    }
    EXPECT_EQ(entries[15].Text, "Find URL");
    EXPECT_EQ(entries[15].Rect.top(), entries[0].Rect.top()) << "the second column starts at the top";
    EXPECT_GT(rules[3].Rect.left(), entries[0].Rect.right()) << "the last rule stands in the second column";
    // Counts every pixel in a rule's rectangle whose gray value is below 100. A rule may have
    // none.
    for (const MenuRecordingStyle::Drawn& rule : rules) {
        EXPECT_EQ(rule.Text, QString()) << "a rule has no text";
        int dark = 0;
        for (int y = rule.Rect.top(); y <= rule.Rect.bottom(); ++y)
            for (int x = rule.Rect.left(); x <= rule.Rect.right(); ++x)
                dark += qGray(shown.pixel(x, y)) < 100;
        EXPECT_EQ(dark, 0) << "nothing as dark as text in a rule's row";
    }
}

TEST_F(SearchDialogsTest, ReplaceKeepsItsOwnHistoryAndAnEmptyReplacementDeletes)
{
    // A stored "old" shows that the replacement history has its own section, separate from "Find".
    Ini.WriteString("Replace", "0", "old");
    {
        TReplaceForm form(&Ini, "", nullptr);
        // The stored replacement is offered in the drop-down, but the box itself opens empty.
        EXPECT_EQ(form.cmbReplaceText->count(), 1);
        EXPECT_EQ(form.cmbReplaceText->currentText(), "");
        form.cmbReplaceText->setEditText("new");
        Search(form, "find");
    }
    EXPECT_EQ(LastReplaceText, "new");
    EXPECT_EQ(Section("Replace", 2), (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(Section("Find", 1), (std::vector<std::string>{"find"}));
    {
        TReplaceForm form(&Ini, "", nullptr);
        // An empty replacement is stored as LastReplaceText, unlike an empty search text. It is
        // not added to the history.
        Search(form, "find");
    }
    EXPECT_EQ(LastReplaceText, "");
    EXPECT_EQ(Section("Replace", 2), (std::vector<std::string>{"new", "old"}));
}

TEST_F(SearchDialogsTest, TabGoesFromFieldToFieldSoTheReplacementTypedNextIsKept)
{
    // The user's way: type the search text, Tab, type the replacement, Enter.
    TReplaceForm form(&Ini, "", nullptr);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Keys go to whatever has the focus at that moment, so the test follows the focus as a user's
    // typing would.
    const auto typeIntoFocus = [](const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    typeIntoFocus("foo");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeIntoFocus("bar");
    // Return accepts the dialog, and accept stores both texts.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(LastSearchText, "foo");
    EXPECT_EQ(LastReplaceText, "bar");

    // Tab walks the fields, the options and the buttons; the expression buttons come last.
    TReplaceForm walk(&Ini, "", nullptr);
    walk.show();
    walk.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&walk));
    std::vector<QWidget*> order;
    // Records the focused widget before each of 14 Tab presses. The first seven must be the two
    // text boxes and the five check boxes, in that order.
    for (int i = 0; i < 14; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // an editable combo box has its line edit focused
        order.push_back(focus && qobject_cast<QComboBox*>(focus->parentWidget()) ? focus->parentWidget() : focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    const std::vector<QWidget*> fields = {walk.cmbSearchText, walk.cmbReplaceText, walk.cbCaseSensitive,
                                          walk.cbWholeWords,  walk.cbSelectedOnly, walk.cbFromCaret,
                                          walk.cbRegExp};
    EXPECT_EQ(std::vector<QWidget*>(order.begin(), order.begin() + 7), fields);
    // A widget never focused gets the position 14, the size of `order`. So the last check also
    // proves the replacement's expression button was reached within 14 presses.
    const auto position = [&](QWidget* widget) {
        return std::find(order.begin(), order.end(), widget) - order.begin();
    };
    EXPECT_GT(position(walk.btnSearchExpressions), position(walk.btnFind));
    EXPECT_GT(position(walk.btnReplaceExpressions), position(walk.btnSearchExpressions));
    EXPECT_LT(position(walk.btnReplaceExpressions), 14);
    walk.reject();
}

TEST_F(SearchDialogsTest, ATypedTermStaysAsTypedInEverySearchBoxTheHistoryStaysInTheDropDown)
{
    // An older entry that starts with what the user types next.
    Ini.WriteString("Find", "0", "padding text");
    Ini.WriteString("Replace", "0", "margin left");
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<QDialog>()> Make;
        std::function<QComboBox*(QDialog&)> Box;
        const char* Typed;
    };
    const std::vector<Case> cases = {
        {"Find", [&] { return std::make_unique<TSearchForm>(&Ini, "", nullptr); },
         [](QDialog& d) { return static_cast<TSearchForm&>(d).cmbSearchText; }, "padding"},
        {"Replace: search text", [&] { return std::make_unique<TReplaceForm>(&Ini, "", nullptr); },
         [](QDialog& d) { return static_cast<TReplaceForm&>(d).cmbSearchText; }, "padding"},
        {"Replace: replacement", [&] { return std::make_unique<TReplaceForm>(&Ini, "", nullptr); },
         [](QDialog& d) { return static_cast<TReplaceForm&>(d).cmbReplaceText; }, "margin"},
        {"Find in Files", [&] { return std::make_unique<TExFindForm>(&Ini, "", Dir.Path(), nullptr); },
         [](QDialog& d) { return static_cast<TExFindForm&>(d).cmPattern; }, "padding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<QDialog> dialog = c.Make();
        QComboBox* box = c.Box(*dialog);
        ASSERT_TRUE(ShowWithKeysIn(*dialog, *box));
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), c.Typed);
        // The text is checked right after typing and again after Tab moves the focus away.
        EXPECT_EQ(box->currentText().toStdString(), c.Typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
        EXPECT_EQ(box->currentText().toStdString(), c.Typed);
        EXPECT_FALSE(box->hasFocus());
        // The history is still offered in the drop-down.
        EXPECT_EQ(box->count(), 1);
        // The single drop-down item still contains a space, so it is the stored entry, not the
        // typed word.
        EXPECT_NE(box->itemText(0).toStdString().find(' '), std::string::npos);
        dialog->reject();
    }
}

// Down in a history box walks the history from its newest entry: in an empty box, in a box
// holding the word at the caret, and in a history of one entry.
TEST_F(SearchDialogsTest, DownInASearchBoxGivesTheNewestHistoryEntryFirst)
{
    Ini.WriteString("Find", "0", "newest");
    Ini.WriteString("Find", "1", "older");
    Ini.WriteString("Replace", "0", "only");
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<QDialog>()> Make;
        std::function<QComboBox*(QDialog&)> Box;
        std::vector<std::string> Downs;
    };
    // Each Down press is followed by the text expected in the box. After the last entry, another
    // Down keeps it: "older, older" and "only, only". A box already holding the newest entry goes
    // straight to the next one.
    const std::vector<Case> cases = {
        {"Find, empty", [&] { return std::make_unique<TSearchForm>(&Ini, "", nullptr); },
         [](QDialog& d) { return static_cast<TSearchForm&>(d).cmbSearchText; }, {"newest", "older", "older"}},
        {"Find, the word at the caret", [&] { return std::make_unique<TSearchForm>(&Ini, "word", nullptr); },
         [](QDialog& d) { return static_cast<TSearchForm&>(d).cmbSearchText; }, {"newest", "older"}},
        {"Find, the word at the caret is the newest entry",
         [&] { return std::make_unique<TSearchForm>(&Ini, "newest", nullptr); },
         [](QDialog& d) { return static_cast<TSearchForm&>(d).cmbSearchText; }, {"older"}},
        {"Replace: search text", [&] { return std::make_unique<TReplaceForm>(&Ini, "", nullptr); },
         [](QDialog& d) { return static_cast<TReplaceForm&>(d).cmbSearchText; }, {"newest", "older"}},
        {"Replace: replacement, one entry", [&] { return std::make_unique<TReplaceForm>(&Ini, "", nullptr); },
         [](QDialog& d) { return static_cast<TReplaceForm&>(d).cmbReplaceText; }, {"only", "only"}},
        {"Find in Files", [&] { return std::make_unique<TExFindForm>(&Ini, "", Dir.Path(), nullptr); },
         [](QDialog& d) { return static_cast<TExFindForm&>(d).cmPattern; }, {"newest", "older"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<QDialog> dialog = c.Make();
        QComboBox* box = c.Box(*dialog);
        ASSERT_TRUE(ShowWithKeysIn(*dialog, *box));
        for (const std::string& expected : c.Downs) {
            QTest::keyClick(box->lineEdit(), Qt::Key_Down);
            EXPECT_EQ(box->lineEdit()->text().toStdString(), expected);
        }
        dialog->reject();
    }
}

TEST(ConfirmReplace, SaysWhatTheReplacementPutsIn)
{
    TConfirmationForm form;
    // Every call uses the same 800 by 600 area and the same three numbers, and only the search and
    // replacement texts change.
    form.ShowAt(QRect(0, 0, 800, 600), 10, 10, 26, "foo", "bar");
    EXPECT_EQ(form.lblConfirmation->text(), "Replace this occurence of \"foo\"?");
    EXPECT_EQ(form.lblReplacement->text(), "with \"bar\"");
    form.ShowAt(QRect(0, 0, 800, 600), 10, 10, 26, "foo", "");
    // An empty replacement gets its own wording instead of empty quotes.
    EXPECT_EQ(form.lblReplacement->text(), "with nothing: the text is deleted");
    form.ShowAt(QRect(0, 0, 800, 600), 10, 10, 26, "foo", "<b>x</b>");
    // A replacement that looks like markup is shown as plain text, so its tags appear as typed.
    EXPECT_EQ(form.lblReplacement->textFormat(), Qt::PlainText);
}

TEST(ConfirmReplace, StandsBelowTheMatchInTheUpperTwoThirdsAndAboveItBelow)
{
    const QRect area(100, 50, 600, 300); // two thirds: down to y 250
    const QSize window(200, 80);
    struct Case {
        const char* Name;
        int X, LineY, LowerY;
        QPoint Expected;
    };
    // The choice depends on the match's lower edge. In the first case 116 is above 250, so the
    // window goes 4 pixels below: 120. In the second, 250 on the line still counts as above,
    // giving 254. In the third, 256 is past the line, so the window goes above the match's top:
    // 240 - 80 - 4 = 156. In the last case 650 + 200 passes the right edge at 700, so x becomes
    // 700 - 200 = 500.
    const Case cases[] = {
        {"upper part: 4 pixels below the line", 150, 100, 116, {150, 120}},
        {"at the two-thirds line", 150, 234, 250, {150, 254}},
        {"lower third: 4 pixels above the line", 150, 240, 256, {150, 156}},
        {"kept inside the right edge", 650, 100, 116, {500, 120}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfirmationPosition(area, window, c.X, c.LineY, c.LowerY), c.Expected) << c.Name;
    // A window wider than the area is centred on it (halves rounded towards zero).
    EXPECT_EQ(ConfirmationPosition(QRect(100, 50, 151, 300), window, 120, 100, 116).x(), 76);
    EXPECT_EQ(ConfirmationPosition(QRect(100, 50, 200, 300), window, 120, 100, 116).x(), 100);
    // The division by three rounds: 301 * 2 / 3 = 200.67 gives 201.
    EXPECT_EQ(ConfirmationPosition(QRect(0, 0, 600, 301), window, 0, 180, 201).y(), 205);
    // With the line at 201, a lower edge of 201 puts the window below at 205. A lower edge of 202
    // puts it above: 186 - 80 - 4 = 102.
    EXPECT_EQ(ConfirmationPosition(QRect(0, 0, 600, 301), window, 0, 186, 202).y(), 102);
}

TEST(ConfirmReplace, AsksAboutTheSearchText)
{
    TConfirmationForm form;
    form.ShowAt(QRect(0, 0, 800, 600), 10, 10, 26, "foo", "bar");
    EXPECT_EQ(form.lblConfirmation->text(), "Replace this occurence of \"foo\"?");
    // The Replace button is the default, so Enter answers yes. "Yes to all" carries its own
    // accelerator.
    EXPECT_TRUE(form.btnReplace->isDefault());
    EXPECT_EQ(form.btnReplaceAll->text(), "Yes to &All");
}

TEST(SearchDialogPlacement, TheDialogsOpenInTheMiddleOfTheScreenWhateverWindowOpensThem)
{
    TempDir dir;
    TIniFileEx ini(dir.File("Zentupad.dat"));
    // The opener sits in a corner, as the results window does at the bottom of the screen.
    QWidget opener;
    const QRect screen = opener.screen()->availableGeometry();
    // The opener fills the bottom-right corner of the available screen area. Its position must not
    // pull the dialogs toward it.
    opener.setGeometry(screen.right() - 300, screen.bottom() - 120, 300, 120);
    opener.show();
    TSearchForm find(&ini, "", &opener);
    TReplaceForm replace(&ini, "", &opener);
    TExFindForm files(&ini, "", "/srv/", &opener);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&find, &replace, &files}) {
        dialog->show();
        const QPoint centre = dialog->frameGeometry().center();
        // A tolerance of one pixel on each axis allows for centres that fall between pixels.
        EXPECT_LE(std::abs(centre.x() - screen.center().x()), 1) << dialog->windowTitle().toStdString();
        EXPECT_LE(std::abs(centre.y() - screen.center().y()), 1) << dialog->windowTitle().toStdString();
        dialog->reject();
    }
}

TEST(SearchDialogPlacement, TheSearchDialogsAreToolWindowsAndFindAndReplaceStayAbove)
{
    TempDir dir;
    TIniFileEx ini(dir.File("Zentupad.dat"));
    QWidget opener;
    opener.show();
    TSearchForm find(&ini, "", &opener);
    TReplaceForm replace(&ini, "", &opener);
    TExFindForm files(&ini, "", "/srv/", &opener);
    TConfirmationForm confirm(&opener);
    struct TWindowCase {
        QDialog* Dialog;
        bool StaysAbove;
    };
    // Find and Replace stay above other windows. Find in Files and the confirmation are tool
    // windows that do not.
    const TWindowCase cases[] = {{&find, true}, {&replace, true}, {&files, false}, {&confirm, false}};
    for (const TWindowCase& c : cases) {
        c.Dialog->show();
        const std::string name = c.Dialog->windowTitle().toStdString();
        // The type the window system is given: a tool window, with its small caption and no
        // entry in the task bar.
        ASSERT_NE(c.Dialog->windowHandle(), nullptr) << name;
        // The window handle's type and flags are what the window system receives, so they are
        // checked after show() has created the handle.
        EXPECT_EQ(c.Dialog->windowHandle()->type(), Qt::Tool) << name;
        EXPECT_EQ(c.Dialog->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), c.StaysAbove) << name;
        c.Dialog->reject();
    }
}
