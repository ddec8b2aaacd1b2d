// The main window's search commands: where they sit, Find with Find Next and Find Previous,
// Replace with its confirmation and undo steps, and Find in Files into the results window.

#include "src/run/ShellTestSupport.h"

#include "app/zuMainDockArea.h"
#include "app/zuToolWindows.h"
#include "search/zuConfirmationForm.h"
#include "search/zuExFindForm.h"
#include "search/zuReplaceForm.h"
#include "search/zuSearchResultForm.h"
#include "search/zuSearchResultTree.h"

#include "SrcEdit/Source/search/SrcEditRegexSearch.h"

#include "ExLib/run/docking/control/ExDockPanel.h"
#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/docking/control/ExDockServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

class SearchCommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The search options and last texts are process-wide, so each test turns them all off and
        // empties them. Otherwise a case-sensitive or regular-expression search left by an earlier
        // test would change what Find and Find Next match here.
        SearchCaseSensitive = SearchWholeWords = SearchSelectedOnly = SearchFromCaret = SearchRegExp =
            SearchBackwards = false;
        LastSearchText.clear();
        LastReplaceText.clear();
    }

    // A document with `text`, the caret at its start.
    TSrcEdit* OpenText(const std::string& text)
    {
        // A failed open is recorded as a test failure, and the caller gets nullptr instead of a
        // call through a null form.
        TCodeEditorForm* document = Open(WriteWork("doc.php", text));
        EXPECT_NE(document, nullptr);
        return document ? document->Editor() : nullptr;
    }

    // The Find or Replace dialog answers with these texts; the confirmations with `answers`.
    void AnswerDialogs(const std::string& search, const std::string& replace = "", std::vector<int> answers = {})
    {
        // The count restarts with each call. The lambda holds its own copy of `answers` and is
        // mutable, so each confirmation dialog takes the front answer and removes it, in the order
        // given.
        Confirmations = 0;
        Form->ModalHook = [=, this](QDialog& dialog) mutable {
            // Confirmations are told apart from the search dialogs by type. Any other dialog is
            // cast to a TSearchForm reference, which throws std::bad_cast if it is neither.
            if (dynamic_cast<TConfirmationForm*>(&dialog)) {
                ++Confirmations;
                if (answers.empty()) {
                    // A confirmation beyond the scripted answers fails the test and is answered
                    // with Rejected.
                    ADD_FAILURE() << "unexpected confirmation";
                    return int(QDialog::Rejected);
                }
                const int answer = answers.front();
                answers.erase(answers.begin());
                return answer;
            }
            // Only a TReplaceForm has a replacement box, so the replacement is set only there. The
            // result after accept() is what the modal call hands back.
            auto& form = dynamic_cast<TSearchForm&>(dialog);
            form.cmbSearchText->setEditText(QString::fromStdString(search));
            if (auto* replaceForm = dynamic_cast<TReplaceForm*>(&dialog))
                replaceForm->cmbReplaceText->setEditText(QString::fromStdString(replace));
            form.accept();
            return form.result();
        };
    }

    // Reads the active editor of the main window, which after OpenText is the document just
    // opened.
    std::string Selected() { return Form->ActiveEditor()->GetSelectedText(); }

    int Confirmations = 0;
};

} // namespace

TEST_F(SearchCommandsTest, TheCommandsSitInTheSearchMenuAndNeedADocument)
{
    Start();
    QMenu* search = nullptr;
    QMenu* view = nullptr;
    for (QAction* entry : Form->menuBar()->actions()) {
        if (entry->text() == "&Search")
            search = entry->menu();
        if (entry->text() == "&View")
            view = entry->menu();
    }
    ASSERT_TRUE(search && view);
    // Each caption is cut at the tab that separates it from its shortcut text, and separators give
    // empty strings. The expected list puts one empty entry between each group.
    std::vector<std::string> entries;
    for (QAction* entry : search->actions())
        entries.push_back(entry->text().section(QLatin1Char('\t'), 0, 0).toStdString());
    // Go to line and the bookmarks follow the search commands.
    EXPECT_EQ(entries, (std::vector<std::string>{"&Find...", "Find &Next", "Find &Previous", "&Replace...", "",
                                                 "Find in Files...", "", "&Goto Line/Column...", "",
                                                 "Toggle Bookmark", "Next Bookmark", "Previous Bookmark",
                                                 "Remove Bookmarks"}));
    EXPECT_EQ(Form->acFind->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(Form->acFindNext->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(Form->acFindPrevious->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F3));
    EXPECT_EQ(Form->acReplace->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_TRUE(view->actions().contains(Form->ActionList.Find("acSearchResults")));
    // The tool bar order is Paste two places before Find, then Replace and Find in Files right
    // after Find.
    const QList<QAction*> buttons = Form->findChild<QToolBar*>(QStringLiteral("ToolBar"))->actions();
    const qsizetype find = buttons.indexOf(Form->acFind);
    ASSERT_GT(find, 0);
    EXPECT_EQ(buttons.value(find + 1), Form->acReplace);
    EXPECT_EQ(buttons.value(find + 2), Form->acExFind);
    EXPECT_EQ(buttons.indexOf(Form->acPaste), find - 2);

    // With no document open, the four editor search commands are disabled while Find in Files
    // stays enabled.
    for (TAction* action : {Form->acFind, Form->acFindNext, Form->acFindPrevious, Form->acReplace})
        EXPECT_FALSE(action->Enabled()) << action->Name();
    EXPECT_TRUE(Form->acExFind->Enabled());
    OpenText("x");
    EXPECT_TRUE(Form->acFind->Enabled());
}

TEST_F(SearchCommandsTest, FindFindsTheLettersOfAnEightBitFile)
{
    Start();
    // The document's bytes are single-byte encoded, while the dialog's text and the selection read
    // back are UTF-8. MakeBufferCoord takes the column and then the line, both counted from 1, so
    // (2, 3) is the character after "$" on the third line.
    TSrcEdit* editor = OpenText("<?php\n// d\xE9j\xE0 vu\n$caf\xE9 = '\x93x\x94';\n");
    AnswerDialogs("caf\xC3\xA9 = '\xE2\x80\x9C");
    Form->acFind->trigger();
    EXPECT_EQ(Selected(), "caf\xC3\xA9 = '\xE2\x80\x9C");
    EXPECT_EQ(editor->GetSelectionStart(), MakeBufferCoord(2, 3));
}

TEST_F(SearchCommandsTest, FindThenFindNextAndPreviousAndNotFound)
{
    Start();
    TSrcEdit* editor = OpenText("alpha Alpha alpha\nbeta");
    // Before a search has given the editor an engine, Find Next does nothing.
    Form->acFindNext->trigger();
    EXPECT_EQ(editor->SearchEngine(), nullptr);

    AnswerDialogs("alpha");
    Form->acFind->trigger();
    EXPECT_EQ(Selected(), "alpha");
    EXPECT_EQ(editor->GetSelectionStart(), MakeBufferCoord(1, 1));
    // Matches start at columns 1, 7 and 13: "alpha " is six characters and "alpha Alpha " is
    // twelve.
    Form->acFindNext->trigger();
    EXPECT_EQ(editor->GetSelectionStart(), MakeBufferCoord(7, 1)) << "case is ignored";
    Form->acFindNext->trigger();
    EXPECT_EQ(editor->GetSelectionStart(), MakeBufferCoord(13, 1));
    EXPECT_TRUE(Questions.empty());
    // The queued IDOK answers the message box. The fourth Find Next starts after the match at
    // column 13, finds nothing and reports instead of starting again from the top.
    Answers.push_back(IDOK);
    Form->acFindNext->trigger();
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{"\"alpha\" not found"})) << "no going round past the last";
    Questions.clear();

    // A text without the word: nothing found anywhere, said once, the selection collapsed at its end.
    editor->SetCaretCoord(MakeBufferCoord(1, 2));
    editor->SetSelectionStart(MakeBufferCoord(1, 2));
    editor->SetSelectionEnd(MakeBufferCoord(4, 2));
    LastSearchText = "gamma";
    Answers.push_back(IDOK);
    Form->acFindNext->trigger();
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{"\"gamma\" not found"}));
    EXPECT_FALSE(editor->HasSelection());
    EXPECT_EQ(editor->GetCaretCoord(), MakeBufferCoord(4, 2)) << "the end of the former selection";

    // Case sensitivity and regular expressions from the dialog.
    SearchCaseSensitive = true;
    SearchRegExp = true;
    AnswerDialogs("A[a-z]+");
    Form->acFind->trigger();
    EXPECT_EQ(Selected(), "Alpha");
    EXPECT_EQ(editor->SearchEngine(), Module->RegExpSearch);
    EXPECT_TRUE(Form->SearchFlags.Contains(sfMatchCase));
}

// F3 past the last match and Ctrl+F3 before the first do not go round: they beep, say
// "\"x\" not found" and leave the caret at the end (forwards) or start (backwards) of the last
// match found, with nothing selected.
TEST_F(SearchCommandsTest, FindNextAndPreviousStopAtTheEndsOfTheTextAndSayNotFound)
{
    Start();
    TSrcEdit* editor = OpenText("one x\ntwo x\nthree");
    AnswerDialogs("x");
    Form->acFind->trigger();
    // In "one x" the x is the fifth character, so the first match is at (5, 1) and the next one at
    // (5, 2).
    ASSERT_EQ(editor->GetSelectionStart(), MakeBufferCoord(5, 1));
    QTest::keyClick(editor, Qt::Key_F3);
    EXPECT_EQ(editor->GetSelectionStart(), MakeBufferCoord(5, 2));
    EXPECT_TRUE(Questions.empty()) << "no message while a match is found";
    Answers.push_back(IDOK);
    QTest::keyClick(editor, Qt::Key_F3);
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{"\"x\" not found"})) << "past the last match";
    EXPECT_EQ(editor->GetCaretCoord(), MakeBufferCoord(6, 2));
    EXPECT_FALSE(editor->HasSelection());
    Questions.clear();
    editor->SetCaretCoord(MakeBufferCoord(3, 1));
    Answers.push_back(IDOK);
    QTest::keyClick(editor, Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(QuestionTexts(), (std::vector<std::string>{"\"x\" not found"})) << "before the first match";
    EXPECT_EQ(editor->GetCaretCoord(), MakeBufferCoord(3, 1));
}

// Turning round with Ctrl+F3 after F3 (and back) goes to the neighbouring match, not to the one
// just found; a search restricted to the selection keeps its selection.
TEST_F(SearchCommandsTest, TurningRoundGoesToTheNeighbouringMatch)
{
    Start();
    TSrcEdit* editor = OpenText("x one x two x");
    AnswerDialogs("x");
    Form->acFind->trigger();
    ASSERT_EQ(editor->GetSelectionStart(), MakeBufferCoord(1, 1));
    // In "x one x two x" the matches are at columns 1, 7 and 13. Two presses of F3 go from 1 to 13
    // through 7.
    QTest::keyClick(editor, Qt::Key_F3);
    QTest::keyClick(editor, Qt::Key_F3);
    ASSERT_EQ(editor->GetSelectionStart(), MakeBufferCoord(13, 1));
    QTest::keyClick(editor, Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(editor->GetSelectionStart(), MakeBufferCoord(7, 1)) << "backwards after forwards";
    QTest::keyClick(editor, Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(editor->GetSelectionStart(), MakeBufferCoord(1, 1));
    QTest::keyClick(editor, Qt::Key_F3);
    EXPECT_EQ(editor->GetSelectionStart(), MakeBufferCoord(7, 1)) << "forwards after backwards";
    EXPECT_EQ(Selected(), "x");
    EXPECT_TRUE(Questions.empty());
}

TEST_F(SearchCommandsTest, ReplaceAsksForEachMatchAndLeavesOneUndoStepPerAnswer)
{
    Start();
    const std::string original = "a x a x a x a";
    struct Case {
        const char* Name;
        std::vector<int> Answers;
        std::string Expected;
        int UndoSteps;
    };
    const int yes = TConfirmationForm::caYes;
    const int no = TConfirmationForm::caNo;
    const int all = TConfirmationForm::caYesToAll;
    const int cancel = QDialog::Rejected;
    // The text holds four matches of "a", and each answer is used by one confirmation. Cancel ends
    // the run early. "Yes to all" replaces every remaining match in one step: for yes, no, all,
    // the first replacement is one undo step and the third and fourth together are another, so
    // two.
    const std::vector<Case> cases = {
        {"yes, no, cancel", {yes, no, cancel}, "b x a x a x a", 1},
        {"yes to all at once", {all}, "b x b x b x b", 1},
        {"no to each", {no, no, no, no}, original, 0},
        {"yes, no, then yes to all", {yes, no, all}, "b x a x b x b", 2},
        {"yes to each", {yes, yes, yes, yes}, "b x b x b x b", 4},
    };
    for (const Case& c : cases) {
        TSrcEdit* editor = OpenText(original);
        AnswerDialogs("a", "b", c.Answers);
        Form->acReplace->trigger();
        EXPECT_EQ(Confirmations, static_cast<int>(c.Answers.size())) << c.Name;
        EXPECT_EQ(editor->Lines().Text(), c.Expected) << c.Name;
        int steps = 0;
        // Undoes until the original text is back. The cap of 10 keeps a failing undo from looping
        // forever, and the count shows in the expectation.
        while (editor->Lines().Text() != original && steps < 10) {
            editor->UndoLastChange();
            ++steps;
        }
        EXPECT_EQ(steps, c.UndoSteps) << c.Name;
        // Closing the document lets the next case's OpenText start from the original text again.
        Close(Form->ActiveEditorForm());
    }
}

TEST_F(SearchCommandsTest, AMatchEqualToItsReplacementIsSkippedWithoutAsking)
{
    Start();
    // Both matches equal the replacement, so no confirmation is shown and the text is unchanged.
    // No "not found" message appears either.
    TSrcEdit* editor = OpenText("same and same");
    AnswerDialogs("same", "same");
    Form->acReplace->trigger();
    EXPECT_EQ(Confirmations, 0);
    EXPECT_EQ(editor->Lines().Text(), "same and same");
    EXPECT_TRUE(QuestionTexts().empty()) << "the matches were found";
}

TEST_F(SearchCommandsTest, FindInFilesListsTheHitsInTheDockedWindowAndADoubleClickOpensTheLine)
{
    // The default dock layout is written before Start, so the main window reads it when it starts.
    WriteDefaultDockLayout(Dir.File("program/data/docking.dat"));
    Start();
    WriteWork("site/index.php", "<?php\n// needle\n?>");
    WriteWork("site/lib/util.php", "needle();\n");
    // The only modal dialog expected here is Find in Files. The hook searches the "site" folder
    // and its subfolders for "needle".
    Form->ModalHook = [this](QDialog& dialog) {
        auto& form = dynamic_cast<TExFindForm&>(dialog);
        form.cmPattern->setEditText("needle");
        form.cmPath->setText(QString::fromStdString(Work("site")));
        form.ckbxSubDirs->setChecked(true);
        form.accept();
        return form.result();
    };
    Form->acExFind->trigger();
    TSearchResultForm* results = Form->SearchResultForm();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_TRUE(Form->DockArea->DockServer->DockPanelWithAlign(TAlign::alBottom)->isAncestorOf(results));
    TSearchResultTree* list = results->ResultList;
    std::vector<PLazyNode> rows = list->Rows();
    // Collapsed, the tree shows one row per file with a hit, index.php first.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(list->FileOf(rows[0])->FileName, Work("site/index.php"));
    list->ExpandAll();
    rows = list->Rows();
    ASSERT_EQ(rows.size(), 4u);
    list->SelectRow(rows[1]);
    // Return on a hit row opens its file and puts the caret on the hit's line.
    QTest::keyClick(list, Qt::Key_Return);
    TCodeEditorForm* opened = Form->ActiveEditorForm();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->FileName(), Work("site/index.php"));
    EXPECT_EQ(opened->Editor()->CaretLine(), 2);

    // The View command shows the window again at its place after Esc hid it.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(results->isVisible());
    // The View menu's acSearchResults action shows the hidden window again, docked in the bottom
    // panel as before.
    Form->ActionList.Find("acSearchResults")->trigger();
    EXPECT_TRUE(results->isVisible());
    EXPECT_TRUE(Form->DockArea->DockServer->DockPanelWithAlign(TAlign::alBottom)->isAncestorOf(results));
}
