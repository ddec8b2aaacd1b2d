// The compare window: laying out two files, the options, stepping between differences, copying
// blocks, saving a side (also while only differences are shown), the report of two fixtures,
// its settings, and cancelling or closing during a comparison.

#include "src/run/ShellTestSupport.h"
#include "src/settings/RewriteCount.h"

#include "compare/CodeEditor.h"
#include "compare/DiffUnit.h"
#include "compare/zuCompareMainForm.h"
#include "compare/zuCompareSelectForm.h"
#include "compare/zuCompareWidgets.h"

#include "settings/zuSettings.h"

#include "Platform/core/Application.h"
#include "Platform/files/FileNames.h"
#include "support/TempDir.h"

#include "ExLib/run/edits/ExFileDirEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A PHP page and its next version: a changed comment, a new line, a removed line, a changed
// return value.
const char* const Php1 = "<?php\n"
                         "// greeting\n"
                         "$name = \"World\";\n"
                         "echo \"Hello $name\";\n"
                         "$unused = 1;\n"
                         "function f() {\n"
                         "    return 1;\n"
                         "}\n"
                         "?>\n";
const char* const Php2 = "<?php\n"
                         "// greeting, changed\n"
                         "$name = \"World\";\n"
                         "$time = time();\n"
                         "echo \"Hello $name\";\n"
                         "function f() {\n"
                         "    return 1 + 1;\n"
                         "}\n"
                         "?>\n";
// Lines added at the very start, and two lines against three.
const char* const Text1 = "a\nX\nY\nb\n";
const char* const Text2 = "new1\nnew2\na\nP\nQ\nR\nb\n";

using TRow = std::tuple<std::string, TColor, int>;

// The shell's test harness without the main window: the main settings file is open and message
// boxes are answered by the test.
struct CompareWindowTest : ShellTest {
    // The settings files are opened before any window is made, because the window reads its
    // colours, layout and last file names from them when it starts.
    void SetUp() override
    {
        ShellTest::SetUp();
        // The user directory is created first, so the settings files have a place to be opened in.
        ForceDirectories(UserFile(""));
        OpenSettingsFiles(UserFile(""));
    }

    // The window is closed before the settings files, because it writes its settings as it closes;
    // in the other order those writes would find no open file.
    void TearDown() override
    {
        // Close also frees the window through its deferred delete, so each test starts without a
        // window left over from the last one.
        Close();
        CloseSettingsFiles();
        ShellTest::TearDown();
    }

    // A window as the main window makes it; the first "Select Files" dialog is cancelled unless
    // the test answers it.
    void Open()
    {
        // The window has no owner and is held only by a QPointer; it frees itself when closed, and
        // the pointer then reads null.
        Window = new TCompareMainForm(nullptr);
        Window->resize(1000, 700);
        // Stands in for running a modal dialog: the value returned is taken as the dialog's
        // result, so no modal loop blocks the test.
        Window->ModalHook = [this](QDialog& dialog) {
            auto* select = dynamic_cast<TCompareSelectForm*>(&dialog);
            EXPECT_NE(select, nullptr);
            // A test's own SelectHook takes precedence over SelectAnswer.
            if (select && SelectHook)
                return SelectHook(*select);
            // An empty first name in SelectAnswer cancels the dialog. Any dialog that is not a
            // select dialog is rejected as well, after the expectation above has already failed
            // the test.
            if (!select || SelectAnswer.first.empty())
                return int(QDialog::Rejected);
            select->SetFile1(SelectAnswer.first);
            select->SetFile2(SelectAnswer.second);
            return int(QDialog::Accepted);
        };
        // All three file dialogs take their answers from the one FileAnswers queue, in the order
        // the dialogs open.
        Window->SaveDialog.ExecuteHook = [this](TFileDialog& dialog) { return AnswerFile(dialog); };
        Window->ReportDialog.ExecuteHook = [this](TFileDialog& dialog) { return AnswerFile(dialog); };
        Window->OpenDialog.ExecuteHook = [this](TFileDialog& dialog) { return AnswerFile(dialog); };
        // The window asks for the files during its first show, so after the events are processed
        // the comparison is already laid out if SelectAnswer named two files.
        Window->show();
        QApplication::processEvents();
    }

    void Close()
    {
        // The window may already be gone, for instance after Escape closed it, so there is nothing
        // to close.
        if (!Window)
            return;
        Window->close();
        QApplication::processEvents();
        // Runs the pending deleteLater of the closed window, which empties the QPointer before the
        // next Open makes a new window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Compares two texts through the "Select Files" dialog of the first show.
    void OpenComparing(const std::string& text1, const std::string& text2)
    {
        // Dir.Write returns the full path of the file it wrote, so the select dialog receives the
        // two file names.
        SelectAnswer = {Dir.Write("one.php", text1), Dir.Write("two.php", text2)};
        Open();
        // An ASSERT inside a helper returns only from the helper; the failure is still recorded
        // for the test.
        ASSERT_TRUE(Window->ComparisonShown());
    }

    // Two files of 40,000 short lines that differ all over: comparing them takes long enough to
    // act while it runs, and it lets events through at every step.
    void OpenForALongComparison()
    {
        // The two files take their lines from "abc" by different formulas, so they differ nearly
        // everywhere. For i = 1 the left line is "abc"[(7 + 0) % 3] = "b" and the right line is
        // "abc"[(5 + 0) % 3] = "c".
        std::string one, two;
        for (int i = 0; i < 40000; ++i) {
            one += "abc"[(i * 7 + i / 3) % 3];
            one += '\n';
            two += "abc"[(i * 5 + i / 7) % 3];
            two += '\n';
        }
        // The first show compares against a one-line file, so it finishes at once. Loading the
        // long second file afterwards ends that comparison, and the long comparison starts only
        // when a test triggers acCompare.
        SelectAnswer = {Dir.Write("one.php", one), Dir.Write("two.php", "x\n")};
        Open();
        Window->LoadFile(1, Dir.Write("two.php", two));
        // An interval of 1 lets events through at every step, so the tests' timers fire while the
        // comparison is still running.
        Window->Diff().EventInterval = 1;
    }

    // Reads every row of a pane together with the line object that holds the row's colour and file
    // line number.
    std::vector<TRow> Rows(int side) const
    {
        std::vector<TRow> rows;
        const TLines& lines = Window->Pane(side)->Lines();
        for (int i = 0; i < lines.Count(); ++i)
            rows.emplace_back(lines[i], lines.GetLineObj(i).Color, lines.GetLineObj(i).LineNumber);
        return rows;
    }
    std::vector<std::string> Texts(int side) const
    {
        std::vector<std::string> texts;
        for (const TRow& row : Rows(side))
            texts.push_back(std::get<0>(row));
        return texts;
    }
    void Caret(int side, int row)
    {
        // Focus is set and its events processed before the caret is placed. Entering a pane moves
        // its caret to the row the other pane showed, and the caret set afterwards must not be
        // overwritten by that move.
        Window->Pane(side)->setFocus();
        QApplication::processEvents();
        Window->Pane(side)->SetCaretPoint(0, row);
    }
    // Each character as a key press that types it, as an input method delivers any character.
    void TypeKeys(int side, const char* text)
    {
        for (const QChar c : QString::fromUtf8(text)) {
            // Key_unknown carries no key of its own, so the pane takes the character from the
            // event's text, as it would from an input method.
            QTest::sendKeyEvent(QTest::KeyAction::Click, Window->Pane(side), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
    }
    std::string SaveSide(int side, const std::string& name)
    {
        // The name is queued before the Save action, whose file dialog takes it from the queue
        // through AnswerFile; the file is then read back byte for byte.
        FileAnswers.push_back(Dir.File(name));
        Window->Side(side).Save->trigger();
        return ReadWholeFile(Dir.File(name));
    }

    bool AnswerFile(TFileDialog& dialog)
    {
        // A copy of every dialog is kept, so a test can check the name, filter and folder it
        // offered.
        Dialogs.push_back(dialog);
        if (FileAnswers.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            // An empty queue fails the test and reports the dialog as cancelled; an empty queued
            // name is also taken as a cancel.
            return false;
        }
        dialog.FileName = FileAnswers.front();
        FileAnswers.pop_front();
        return !dialog.FileName.empty();
    }

    QPointer<TCompareMainForm> Window;
    std::pair<std::string, std::string> SelectAnswer;
    // Answers the first "Select Files" dialog in place of SelectAnswer.
    std::function<int(TCompareSelectForm&)> SelectHook;
    // File names for the coming file dialogs, taken from the front of the queue one per dialog.
    std::deque<std::string> FileAnswers;
    std::vector<TFileDialog> Dialogs;
};

// Short names for the expected row colours: unchanged, added, modified and deleted.
constexpr TColor W = clWindow;
constexpr TColor A = TCompareMainForm::DefaultAddColor;
constexpr TColor M = TCompareMainForm::DefaultModColor;
constexpr TColor D = TCompareMainForm::DefaultDelColor;

} // namespace

TEST_F(CompareWindowTest, TwoFilesAreLaidOutSideBySideWithFillersColoursAndNumbers)
{
    OpenComparing(Php1, Php2);
    // The four changes come in file order, matching the two modified lines, the one added line and
    // the one deleted line of the fixtures.
    EXPECT_EQ(Window->Diff().Changes(), (std::vector<TDiffChange>{
                                          {dcModified, 1, 1, 1}, {dcAdded, 3, 3, 1}, {dcDeleted, 4, 0, 1}, {dcModified, 6, 6, 1}}));
    // The left side gets a filler row of number 0 in the added colour opposite $time. The deleted
    // $unused keeps its own line number 5, so the numbers skip filler rows and count only lines of
    // the file.
    EXPECT_EQ(Rows(0), (std::vector<TRow>{{"<?php", W, 1}, {"// greeting", M, 2}, {"$name = \"World\";", W, 3},
                                          {"", A, 0}, {"echo \"Hello $name\";", W, 4}, {"$unused = 1;", D, 5},
                                          {"function f() {", W, 6}, {"    return 1;", M, 7}, {"}", W, 8}, {"?>", W, 9}}));
    EXPECT_EQ(Rows(1), (std::vector<TRow>{{"<?php", W, 1}, {"// greeting, changed", M, 2}, {"$name = \"World\";", W, 3},
                                          {"$time = time();", A, 4}, {"echo \"Hello $name\";", W, 5}, {"", D, 0},
                                          {"function f() {", W, 6}, {"    return 1 + 1;", M, 7}, {"}", W, 8}, {"?>", W, 9}}));
    // The status text keeps its leading and trailing blanks, and the other tests expect the same
    // spacing.
    EXPECT_EQ(Window->StatusText(), "  Changes: 4 ");
    EXPECT_TRUE(Window->Overview()->isVisible());
    EXPECT_TRUE(Window->acNextDiff->isEnabled());
    EXPECT_TRUE(Window->acSaveReport->isEnabled());
    // Saving stays disabled until a side is edited; laying out the comparison is not an edit.
    EXPECT_FALSE(Window->acSaveFile1->isEnabled());
    EXPECT_FALSE(Window->Pane(0)->Lines().Modified());
    // While a comparison is shown, the numbers come from the rows rather than from automatic
    // numbering; after a plain load, AutoLineNum is on again.
    EXPECT_FALSE(Window->Pane(0)->AutoLineNum());
    EXPECT_EQ(Window->Pane(0)->GutterWidth(), 2 * Window->Pane(0)->CharWidth());
    // The change map has a line in each changed row's colour.
    const QImage& map = Window->Overview()->Map();
    // The map is split into ten equal bands, one for each row, and column 2 is sampled at the top
    // of each band. With a map 500 pixels high, row 3 is read at y = 150.
    const auto at = [&map](int row) { return map.pixelColor(2, static_cast<int>(row * (map.height() / 10.0))); };
    EXPECT_EQ(at(1), ToQColor(M));
    EXPECT_EQ(at(3), ToQColor(A));
    EXPECT_EQ(at(5), ToQColor(D));
    // Row 2 is an unchanged row, so its band keeps the window colour.
    EXPECT_EQ(at(2), ToQColor(clWindow));
}

TEST_F(CompareWindowTest, TwoLinesAgainstThreeGiveTwoModifiedPairsAndOneAddedRow)
{
    OpenComparing(Text1, Text2);
    EXPECT_EQ(Rows(0), (std::vector<TRow>{{"", A, 0}, {"", A, 0}, {"a", W, 1}, {"X", M, 2}, {"Y", M, 3}, {"", A, 0}, {"b", W, 4}}));
    EXPECT_EQ(Rows(1), (std::vector<TRow>{{"new1", A, 1}, {"new2", A, 2}, {"a", W, 3}, {"P", M, 4}, {"Q", M, 5}, {"R", A, 6}, {"b", W, 7}}));
}

TEST_F(CompareWindowTest, IdenticalFilesShowNoColourAndNoChanges)
{
    OpenComparing(Php1, Php1);
    for (const TRow& row : Rows(0))
        EXPECT_EQ(std::get<1>(row), W);
    EXPECT_EQ(Window->StatusText(), "  Changes: 0 ");
    Caret(0, 0);
    // With no changes, Next Difference has nowhere to go and beeps once; Beeps counts these beeps.
    Window->acNextDiff->trigger();
    EXPECT_EQ(Window->Beeps, 1);
}

TEST_F(CompareWindowTest, IgnoringCaseAndBlanksMakesSuchLinesEqualAndSaysSo)
{
    struct TCase {
        bool IgnoreCase, IgnoreBlanks;
        const char* Status;
    };
    // The status names each ignored option, in this order and separated by a comma.
    const TCase cases[] = {
        {false, false, "  Changes: 2 "},
        {true, false, "  Changes: 1   (Case Ignored)"},
        {false, true, "  Changes: 1   (Blanks Ignored)"},
        {true, true, "  Changes: 0   (Case Ignored, Blanks Ignored)"},
    };
    // The first lines differ only in case and the third lines only in blanks, so each option alone
    // makes one of the two changes equal.
    OpenComparing("Echo $X;\nmiddle\nif ($a)  {\n", "echo $x;\nmiddle\nif($a) {\n");
    for (const TCase& c : cases) {
        Window->acIgnoreCase->setChecked(c.IgnoreCase);
        Window->acIgnoreBlanks->setChecked(c.IgnoreBlanks);
        // Compare runs the comparison again with the new options; with no edit it asks no
        // question.
        Window->acCompare->trigger();
        EXPECT_EQ(Window->StatusText(), c.Status);
    }
}

TEST_F(CompareWindowTest, ShowingDifferencesOnlyHidesUnchangedRowsAndKeepsEachFilesNumbers)
{
    OpenComparing(Php1, Php2);
    Window->acDiffOnly->trigger();
    // Only the changed rows remain, and each keeps its file's line number, so the left rows read
    // 2, 0, 5 and 7.
    EXPECT_EQ(Rows(0), (std::vector<TRow>{{"// greeting", M, 2}, {"", A, 0}, {"$unused = 1;", D, 5}, {"    return 1;", M, 7}}));
    EXPECT_EQ(Rows(1), (std::vector<TRow>{{"// greeting, changed", M, 2}, {"$time = time();", A, 4}, {"", D, 0},
                                          {"    return 1 + 1;", M, 7}}));
    // Laying out again is no edit.
    EXPECT_FALSE(Window->acSaveFile1->isEnabled());
    EXPECT_FALSE(Window->acSaveFile2->isEnabled());
    // Turning the option off lays all ten rows out again.
    Window->acDiffOnly->trigger();
    EXPECT_EQ(Rows(0).size(), 10u);
}

TEST_F(CompareWindowTest, SavingWhileOnlyDifferencesAreShownWritesTheWholeFileWithItsEdits)
{
    OpenComparing(Php1, Php2);
    Window->acDiffOnly->trigger();
    // An edit inside a row, a new line typed after a row, and a block copied over.
    Caret(1, 3);
    // A column past the end of the row puts the caret at its end, so Enter (13) starts a new line
    // after it.
    Window->Pane(1)->SetCaretPoint(100, 3);
    Window->Pane(1)->TypeChar(13);
    for (const char c : std::string("// after"))
        Window->Pane(1)->TypeChar(static_cast<unsigned char>(c));
    Caret(0, 0);
    // The caret is on row 0 of the left pane, so the left "// greeting" is copied over the right's
    // changed comment.
    Window->acCopyRight->trigger();
    EXPECT_TRUE(Window->acSaveFile2->isEnabled());
    // The saved file holds the unchanged lines that were hidden, each edit in its place, and no
    // filler row.
    EXPECT_EQ(SaveSide(1, "two.php"), "<?php\n"
                                      "// greeting\n"
                                      "$name = \"World\";\n"
                                      "$time = time();\n"
                                      "echo \"Hello $name\";\n"
                                      "function f() {\n"
                                      "    return 1 + 1;\n"
                                      "// after\n"
                                      "}\n"
                                      "?>\n");
    // The saved file is loaded again, which ends the comparison.
    EXPECT_FALSE(Window->ComparisonShown());
    // The reloaded file is shown alone: ten lines with no fillers.
    EXPECT_EQ(Window->Pane(1)->Lines().Count(), 10);
    // The dialog offered the side's own file.
    EXPECT_EQ(Dialogs.back().FileName, Dir.File("two.php"));
}

TEST_F(CompareWindowTest, SavingASideWhileTheComparisonIsShownLeavesTheFillersOut)
{
    OpenComparing(Php1, Php2);
    Caret(0, 0);
    // Both sides are edited, so each side has something to save.
    Window->Pane(0)->TypeChar('#');
    Caret(1, 0);
    Window->Pane(1)->TypeChar('#');
    // An edited side shows its caption bar in the edited colour until it is saved.
    EXPECT_EQ(Window->Side(0).Caption->BarColor(), TCompareMainForm::EditedCaptionColor);
    // The left filler row is left out, so the file is Php1 with only the typed character added.
    EXPECT_EQ(SaveSide(0, "one.php"), std::string("#") + Php1);
    EXPECT_EQ(Window->Side(0).Caption->BarColor(), clBtnFace);
    EXPECT_FALSE(Window->acSaveFile1->isEnabled());
    // Saving the left side ended the comparison; the right pane still holds its laid-out rows,
    // and its filler row is no line of the file.
    EXPECT_FALSE(Window->ComparisonShown());
    // The right pane still holds its laid-out rows, including one filler row, yet the file gets
    // only the nine lines of Php2.
    EXPECT_EQ(SaveSide(1, "two.php"), std::string("#") + Php2);
}

TEST_F(CompareWindowTest, ASavedSideKeepsTheLineBreaksOfItsFile)
{
    struct Case {
        const char* Name;
        // Going by the case names and the report test below, "0" is CR LF, "1" is LF and "2" is
        // CR.
        const char* LineEnding; // [General] LineEnding
        std::string Left;
        std::string Saved;
    };
    const std::vector<Case> cases = {
        {"CR LF stays CR LF under the LF setting", "1", "a\r\nb\r\nc\r\n", "#a\r\nb\r\nc\r\n"},
        {"LF stays LF under the CR LF setting", "0", "a\nb\nc\n", "#a\nb\nc\n"},
        {"CR stays CR", "1", "a\rb\rc\r", "#a\rb\rc\r"},
        {"a file without a break takes the setting's", "0", "a", "#a\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The setting is written and the settings files are reopened, so the window made by
        // OpenComparing reads the new value.
        Setting("General", "LineEnding", c.LineEnding);
        CloseSettingsFiles();
        OpenSettingsFiles(UserFile(""));
        // The window of the previous case is closed before a new one is opened.
        Close();
        OpenComparing(c.Left, "a\nz\n");
        Caret(0, 0);
        Window->Pane(0)->TypeChar('#');
        // In the last case the file has no line break, so its only line is saved with the CR LF of
        // setting "0".
        EXPECT_EQ(SaveSide(0, "saved.php"), c.Saved);
    }
}

// Replacing a pane's whole text and undoing it leaves the file's bytes as they were.
TEST_F(CompareWindowTest, APaneSavedAfterAReplacementWasUndoneKeepsTheOldBytes)
{
    struct Case {
        const char* Name;
        std::string File;
        bool Paste;
    };
    const std::vector<Case> cases = {
        {"one line, a typed character", "abc\n", false},
        {"two lines, a paste", "one\ntwo\n", true},
        {"CR LF lines, a typed character", "one\r\ntwo\r\n", false},
    };
    // No files are selected at the first show; each case loads its own file straight into the left
    // pane.
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Window->LoadFile(0, Dir.Write("one.php", c.File));
        TCodeEdit* pane = Window->Pane(0);
        // Ctrl+A selects the whole text; the typed x or the pasted text then replaces it, which
        // leaves a single line, as the ASSERT checks.
        QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
        if (c.Paste) {
            QApplication::clipboard()->setText(QStringLiteral("pasted"));
            QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClick(pane, Qt::Key_X);
        }
        ASSERT_EQ(Texts(0).size(), 1U);
        // One undo takes back the whole replacement, and the saved bytes, CR LF included, must
        // match the file exactly.
        QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(SaveSide(0, "saved.php"), c.File);
    }
}

// An undone deletion gives the rows back what they carried: filler rows stay fillers, in their
// colours, and are no lines of the saved file.
TEST_F(CompareWindowTest, UndoingADeletionOfEveryRowBringsBackFillersColoursAndNumbers)
{
    OpenComparing(Php1, Php2);
    const std::vector<TRow> laidOut = Rows(0);
    TCodeEdit* pane = Window->Pane(0);
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    // Deleting the whole selection removes the filler rows too, so the pane has no lines at all.
    QTest::keyClick(pane, Qt::Key_Delete);
    ASSERT_EQ(pane->Lines().Count(), 0);
    QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    // The undo restores every row as it was laid out, with text, colour and number.
    EXPECT_EQ(Rows(0), laidOut);
    // Scrolling to the top makes row 3, the filler opposite $time, the fourth visible row.
    QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
    // The filler row of the added line is painted in the added colour again.
    const QImage image = pane->viewport()->grab().toImage();
    // The middle of row 3: below the upper margin and three full rows, plus half a row.
    const int y = TCodeEdit::UpperMargin + 3 * pane->LineHeight() + pane->LineHeight() / 2;
    // The pixel is sampled near the right edge of the viewport, where no text is drawn and only
    // the row's background shows.
    EXPECT_EQ(image.pixelColor(pane->viewport()->width() - 10, y), ToQColor(A));
    // The restored filler rows are not written, so the file saves exactly as Php1.
    EXPECT_EQ(SaveSide(0, "one.php"), Php1);
}

TEST_F(CompareWindowTest, AnEightBitFileIsComparedInItsLettersAndSavedInItsOwnEncoding)
{
    // The same words in Latin-1 and in UTF-8 are the same lines.
    OpenComparing("caf\xE9\nna\xEFve \x80\n", "caf\xC3\xA9\nnaive\n");
    // The pane holds the left file's text in UTF-8 once it has been read from its 8-bit encoding.
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"caf\xC3\xA9", "na\xC3\xAFve \xE2\x82\xAC"}));
    // The first lines compare equal across the two encodings; the second lines differ, so that row
    // is modified.
    EXPECT_EQ(std::get<1>(Rows(0)[0]), W);
    EXPECT_EQ(std::get<1>(Rows(0)[1]), M);
    // A letter typed into the Latin-1 side is saved in Latin-1, the rest byte for byte.
    Caret(0, 0);
    TypeKeys(0, "\xC3\xBC");
    // The bytes that were not edited are written back exactly as they were read.
    EXPECT_EQ(SaveSide(0, "one.php"), "\xFC" "caf\xE9\nna\xEFve \x80\n");
    Caret(1, 0);
    TypeKeys(1, "\xC3\xBC");
    EXPECT_EQ(SaveSide(1, "two.php"), "\xC3\xBC" "caf\xC3\xA9\nnaive\n") << "a UTF-8 file stays UTF-8";
}

TEST_F(CompareWindowTest, ACharacterAnEightBitFileCannotHoldIsNotSaved)
{
    const std::string latin1 = "caf\xE9\nb\n";
    OpenComparing(latin1, "x\n");
    Caret(0, 1);
    TypeKeys(0, "\xE2\x82\xB9"); // the rupee sign
    // Queued so the message box about the failed save is answered with OK.
    Answers.push_back(IDOK);
    // The save is refused, so the file on disk still holds its original bytes.
    EXPECT_EQ(SaveSide(0, "one.php"), latin1) << "nothing written";
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Caption, "Zentu");
    EXPECT_EQ(Questions[0].Text, "Cannot save \"" + Dir.File("one.php") +
                                     "\". The character \"\xE2\x82\xB9\" (U+20B9) in line 2 cannot be stored in "
                                     "Windows-1252, the file's 8-bit encoding.");
    EXPECT_TRUE(Window->acSaveFile1->isEnabled()) << "the side is still edited";
    EXPECT_EQ(Window->Side(0).Caption->BarColor(), TCompareMainForm::EditedCaptionColor);
    // The typed character stays in the pane, so the edit is not lost.
    EXPECT_EQ(Texts(0)[1], "\xE2\x82\xB9" "b");
}

TEST_F(CompareWindowTest, CopyingBlocksMakesOneSideLikeTheOther)
{
    OpenComparing(Php1, Php2);
    // A modified block to the right, the added line to the left, the deleted line to the right.
    Caret(0, 7);
    ASSERT_TRUE(Window->acCopyRight->isEnabled());
    Window->acCopyRight->trigger();
    EXPECT_EQ(Texts(1)[7], "    return 1;");
    Caret(1, 3);
    // The caret is now in the right pane, so copying to the right is disabled and only copying to
    // the left is offered.
    EXPECT_FALSE(Window->acCopyRight->isEnabled());
    ASSERT_TRUE(Window->acCopyLeft->isEnabled());
    // The added $time line fills the left side's filler row.
    Window->acCopyLeft->trigger();
    Caret(0, 5);
    // Row 5 is the deleted $unused line; copying it fills the right side's filler row.
    Window->acCopyRight->trigger();
    // The right side keeps its changed comment, because that block was never copied.
    EXPECT_EQ(SaveSide(1, "two.php"), "<?php\n// greeting, changed\n$name = \"World\";\n$time = time();\n"
                                      "echo \"Hello $name\";\n$unused = 1;\nfunction f() {\n    return 1;\n}\n?>\n");
    EXPECT_EQ(SaveSide(0, "one.php"), "<?php\n// greeting\n$name = \"World\";\n$time = time();\n"
                                      "echo \"Hello $name\";\n$unused = 1;\nfunction f() {\n    return 1;\n}\n?>\n");
}

TEST_F(CompareWindowTest, CopyingTheFillersOfAnAddedBlockRemovesTheAddedLines)
{
    OpenComparing(Text1, Text2);
    // Row 1 lies in the left pane's two filler rows, opposite the added new1 and new2.
    Caret(0, 1);
    Window->acCopyRight->trigger();
    // The right rows become fillers like the left ones, not blank lines.
    EXPECT_EQ(Rows(1)[0], (TRow{"", A, 0}));
    EXPECT_EQ(Rows(1)[1], (TRow{"", A, 0}));
    // Row 3 is the modified X/Y block, and row 5 is the filler opposite R; after both copies the
    // right side matches Text1.
    Caret(0, 3);
    Window->acCopyRight->trigger();
    Caret(0, 5);
    Window->acCopyRight->trigger();
    EXPECT_EQ(SaveSide(1, "two.php"), "a\nX\nY\nb\n");
}

TEST_F(CompareWindowTest, NextAndPreviousStepThroughTheBlocks)
{
    OpenComparing(Text1 + std::string("c\nd\n"), Text2 + std::string("c\nZ\n"));
    // Rows: added 0-1, a, modified 3-4, added 5, b, c, modified 8.
    Caret(0, 2);
    std::vector<int> rows;
    for (int i = 0; i < 3; ++i) {
        Window->acNextDiff->trigger();
        rows.push_back(Window->Pane(0)->CaretRow());
    }
    EXPECT_EQ(rows, (std::vector<int>{3, 5, 8}));
    // Past the last block, Next Difference beeps and leaves the caret on row 8.
    Window->acNextDiff->trigger();
    EXPECT_EQ(Window->Beeps, 1);
    EXPECT_EQ(Window->Pane(0)->CaretRow(), 8);
    rows.clear();
    for (int i = 0; i < 3; ++i) {
        Window->acPrevDiff->trigger();
        rows.push_back(Window->Pane(0)->CaretRow());
    }
    // Going back from row 8, each step lands on the first row of the block before it, down to the
    // block at row 0.
    EXPECT_EQ(rows, (std::vector<int>{5, 3, 0}));
    Window->acPrevDiff->trigger();
    // Before the first block, Previous Difference beeps again, so the count reaches two.
    EXPECT_EQ(Window->Beeps, 2);
    // The other pane follows the first visible row.
    Window->resize(1000, 220);
    QApplication::processEvents();
    Window->Pane(0)->SetFirstRow(3);
    EXPECT_EQ(Window->Pane(0)->FirstRow(), 3);
    EXPECT_EQ(Window->Pane(1)->FirstRow(), Window->Pane(0)->FirstRow());
    // Entering the other pane puts its caret on the row the first one showed.
    Caret(0, 4);
    Window->Pane(1)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Window->Pane(1)->CaretRow(), 4);
}

TEST_F(CompareWindowTest, ReportsOfTheTwoFixtures)
{
    // A fixed time, so the first line of the report can be compared in full.
    const TDateTime now = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0);
    struct TCase {
        const char* One;
        const char* Two;
        std::vector<std::string> Body;
    };
    const std::string rule(80, '=');
    const TCase cases[] = {
        {Php1, Php2,
         {rule, "Lines modified at 2", rule, "- // greeting", "+ // greeting, changed", rule, "Lines added at 4", rule,
          "+ $time = time();", rule, "Lines deleted at 5", rule, "- $unused = 1;", rule, "Lines modified at 7", rule,
          "-     return 1;", "+     return 1 + 1;"}},
        {Text1, Text2,
         {rule, "Lines added at 1", rule, "+ new1", "+ new2", rule, "Lines modified at 2", rule, "- X", "+ P", "- Y", "+ Q",
          rule, "Lines added at 4", rule, "+ R"}},
    };
    for (const TCase& c : cases) {
        OpenComparing(c.One, c.Two);
        const std::vector<std::string> report = Window->ReportLines(now);
        // The first eight lines are the header: title, rule, a blank line, both file names each
        // followed by its modification line, and a closing blank line; the body starts at index 8.
        ASSERT_GE(report.size(), 8u);
        EXPECT_EQ(report[0], "Difference Report - 05/03/2024, 14:07");
        EXPECT_EQ(report[1], rule);
        EXPECT_EQ(report[2], "");
        EXPECT_EQ(report[3], "File 1: \"" + Dir.File("one.php") + "\"");
        EXPECT_EQ(report[4].rfind("        Last modified on ", 0), 0u);
        EXPECT_EQ(report[5], "File 2: \"" + Dir.File("two.php") + "\"");
        EXPECT_EQ(report[7], "");
        // Each heading gives the left file's line number. An added block is placed at the left
        // line after its fillers, so R in the second case is "added at 4", before the left file's
        // b.
        EXPECT_EQ(std::vector<std::string>(report.begin() + 8, report.end()), c.Body);
        // Each case needs its own window, so the current one is closed here.
        Close();
    }
}

TEST_F(CompareWindowTest, TouchingBlocksOfOneKindGetAHeadingEachWhenOnlyDifferencesAreShown)
{
    // The modified lines X and Y lie two rows apart, with b between them; with only differences
    // shown, the two blocks become adjacent rows 0 and 1.
    OpenComparing("a\nX\nb\nY\nc\n", "a\nP\nb\nQ\nc\n");
    Window->acDiffOnly->trigger();
    // The time is 0 because only the body of the report is checked.
    const std::vector<std::string> report = Window->ReportLines(0);
    const std::vector<std::string> body(report.begin() + 8, report.end());
    const std::string rule(80, '=');
    // Adjacent rows still give two headings, each with its own line number in the left file.
    EXPECT_EQ(body, (std::vector<std::string>{rule, "Lines modified at 2", rule, "- X", "+ P", rule, "Lines modified at 4",
                                              rule, "- Y", "+ Q"}));
    // Copying the first block copies that block alone.
    Caret(0, 0);
    Window->acCopyRight->trigger();
    // Only X is copied; the right side's Q stays.
    EXPECT_EQ(Texts(1), (std::vector<std::string>{"X", "Q"}));
}

TEST_F(CompareWindowTest, SaveReportWritesTheReportAsText)
{
    OpenComparing(Text1, Text2);
    // The report dialog takes its name from the same queue as the save dialogs.
    FileAnswers.push_back(Dir.File("report.txt"));
    Window->acSaveReport->trigger();
    const TFileDialog& dialog = Dialogs.back();
    EXPECT_EQ(dialog.Filter, "Text Files (*.txt)|*.txt");
    EXPECT_EQ(dialog.DefaultExt, "txt");
    // The dialog opens in the folder of the compared files, with a trailing slash.
    EXPECT_EQ(dialog.InitialDir, Dir.Path() + "/");
    const std::vector<std::string> lines = ReadLines(Dir.File("report.txt"));
    ASSERT_GT(lines.size(), 10u);
    // Eight header lines and the rule before it put the first heading at index 9.
    EXPECT_EQ(lines[9], "Lines added at 1");
    EXPECT_EQ(lines.back(), "+ R");
}

TEST_F(CompareWindowTest, TheReportTakesTheLineBreaksOfTheLineEndingSetting)
{
    // Whatever the compared files hold: a report is a new text of this system.
    for (const auto& [setting, lineBreak] : std::vector<std::pair<std::string, std::string>>{
             {"0", "\r\n"}, {"1", "\n"}, {"2", "\r"}}) {
        SCOPED_TRACE(setting);
        Setting("General", "LineEnding", setting);
        CloseSettingsFiles();
        OpenSettingsFiles(UserFile(""));
        Close();
        // The compared files use CR LF and LF, so neither of them decides the report's line
        // breaks.
        OpenComparing("a\r\nX\r\nb\r\n", "a\nY\nb\n");
        FileAnswers.push_back(Dir.File("report.txt"));
        Window->acSaveReport->trigger();
        const std::string report = ReadWholeFile(Dir.File("report.txt"));
        const std::string rule(80, '=');
        // The header rule, the blank line and "File 1: " must be joined by the setting's breaks.
        EXPECT_NE(report.find(lineBreak + rule + lineBreak + lineBreak + "File 1: "), std::string::npos) << report;
        // The report ends with its last line, "+ Y", followed by one line break.
        EXPECT_EQ(report.substr(report.size() - 3 - lineBreak.size()), "+ Y" + lineBreak);
        // For LF the report must hold no CR, and for CR no LF; CR LF contains both characters, so
        // nothing is checked for it.
        const std::string others = setting == "1" ? "\r" : setting == "2" ? "\n" : "";
        if (!others.empty()) {
            EXPECT_EQ(report.find(others), std::string::npos);
        }
    }
}

TEST_F(CompareWindowTest, ComparingAfterAnEditAsksFirstAndNoKeepsTheEdit)
{
    OpenComparing(Text1, Text2);
    Caret(1, 0);
    Window->Pane(1)->TypeChar('!');
    // No keeps the edit and skips the new comparison.
    Answers.push_back(IDNO);
    Window->acCompare->trigger();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].Text, "Changes will be lost if you proceed with this compare.\nContinue? ...");
    EXPECT_EQ(Questions[0].Caption, "Zentu");
    // The question defaults to No, shows an error icon, and offers Yes and No.
    EXPECT_EQ(Questions[0].Flags, unsigned(MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2));
    EXPECT_EQ(Texts(1)[0], "!new1");
    Answers.push_back(IDYES);
    // Yes runs the comparison on the files as they are on disk, so the typed character is gone and
    // the side is no longer edited.
    Window->acCompare->trigger();
    EXPECT_EQ(Texts(1)[0], "new1");
    EXPECT_FALSE(Window->acSaveFile2->isEnabled());
}

TEST_F(CompareWindowTest, LoadingAFileEndsTheComparisonAndAMissingFileIsIgnored)
{
    OpenComparing(Text1, Text2);
    // Loading a file that does not exist leaves the comparison as it was.
    Window->LoadFile(0, Dir.File("missing.php"));
    EXPECT_TRUE(Window->ComparisonShown());
    FileAnswers.push_back(Dir.Write("three.php", "one\ntwo\n"));
    // Opening a file from the dialog ends the comparison and shows that file alone in its pane.
    Window->acOpen1->trigger();
    // The dialog offers the file loaded last on that side.
    EXPECT_EQ(Dialogs.back().FileName, Dir.File("one.php"));
    EXPECT_EQ(Dialogs.back().InitialDir, Dir.Path() + "/");
    EXPECT_FALSE(Window->ComparisonShown());
    EXPECT_FALSE(Window->Overview()->isVisible());
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"one", "two"}));
    // The caption shows the file's full path after two blanks.
    EXPECT_EQ(Window->Side(0).Caption->Caption(), "  " + Dir.File("three.php"));
    // With no comparison shown, the pane numbers its lines by itself again.
    EXPECT_TRUE(Window->Pane(0)->AutoLineNum());
    EXPECT_TRUE(Window->acCompare->isEnabled());
    EXPECT_FALSE(Window->acNextDiff->isEnabled());
    EXPECT_EQ(Window->StatusText(), "");
}

TEST_F(CompareWindowTest, SelectFilesComparesOnlyOnceBothFilesAreChosen)
{
    // The dialog starts with both names empty, so Compare is disabled.
    TCompareSelectForm dialog("", "", "", nullptr);
    QPushButton* compare = nullptr;
    // The button is found by its caption, accelerator marker included.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Co&mpare")
            compare = button;
    ASSERT_NE(compare, nullptr);
    EXPECT_FALSE(compare->isEnabled());
    dialog.SetFile1(Dir.Write("one.php", Text1));
    EXPECT_FALSE(compare->isEnabled()) << "one file alone compares nothing";
    dialog.show();
    // Return is pressed while the second box is empty; the dialog stays open.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Enter does not take the dialog away with a box empty";
    dialog.SetFile2(Dir.Write("two.php", Text2));
    EXPECT_TRUE(compare->isEnabled());
    // With both names set, Return accepts the dialog.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

// The boxes take no typing; each name comes from its browse button as it is, blanks and all,
// and reaches the comparison.
TEST_F(CompareWindowTest, SelectFilesTakesEachNameFromItsBrowseButtonAndComparesThem)
{
    const std::string first = Dir.Write("first one.php", Text1);
    const std::string second = Dir.Write("second one.php", Text2);
    const auto choose = [](TExFilenameEdit& edit, const std::string& name) {
        // The browse button blocks in the file dialog's modal loop, so the choice is made by a
        // timer that fires inside that loop. It finds the active modal file dialog, selects the
        // name and accepts it.
        QTimer::singleShot(0, [name] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // An ASSERT inside the lambda returns only from the lambda, so a missing dialog fails
            // the test without hanging it.
            ASSERT_NE(box, nullptr);
            box->selectFile(QString::fromStdString(name));
            QMetaObject::invokeMethod(box, "accept", Qt::DirectConnection);
        });
        edit.InnerButtonClick();
    };
    int asked = 0;
    SelectHook = [&](TCompareSelectForm& select) {
        ++asked;
        for (TExFilenameEdit* edit : {select.edFile1, select.edFile2}) {
            // With DirectInput off, the boxes ignore typing. With AddQuotes off, names that
            // contain blanks are shown without quotes.
            EXPECT_FALSE(edit->DirectInput());
            EXPECT_FALSE(edit->AddQuotes);
        }
        select.show();
        QTest::keyClicks(select.edFile1, "typed");
        EXPECT_EQ(select.edFile1->Text(), "") << "the box takes no typing";
        choose(*select.edFile1, first);
        choose(*select.edFile2, second);
        EXPECT_EQ(select.edFile1->Text(), first) << "shown as chosen, without quotes";
        EXPECT_EQ(select.edFile2->Text(), second);
        // Accepting makes the window compare the two chosen files.
        return int(QDialog::Accepted);
    };
    Open();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Window->Side(0).FileName, first);
    EXPECT_EQ(Window->Side(1).FileName, second);
    EXPECT_TRUE(Window->ComparisonShown());
}

TEST_F(CompareWindowTest, SettingsAreReadAtStartAndWrittenAtClose)
{
    // The settings are written before the window opens, so it reads them at start.
    TIniFileEx& ini = *SettingsFile;
    ini.WriteString("Compare", "AddColor", "clYellow");
    ini.WriteString("Compare", "Horizontal", "1");
    ini.WriteString("Compare", "File1", Dir.File("last1.php"));
    Open();
    EXPECT_EQ(Window->AddColor(), clYellow);
    EXPECT_EQ(Window->ModColor(), TCompareMainForm::DefaultModColor);
    EXPECT_TRUE(Window->Horizontal());
    // The horizontal setting stacks the panes in a vertical splitter, and the copy actions then
    // say Down instead of Right.
    EXPECT_EQ(Window->acCopyRight->Caption(), "Copy Block &Down");
    EXPECT_EQ(Window->findChild<QSplitter*>()->orientation(), Qt::Vertical);
    EXPECT_EQ(Window->Side(0).FileName, Dir.File("last1.php"));
    // Answers the colour dialog with a fixed colour, as if the user had picked it.
    Window->ColorDialogHook = [](TColor& color) {
        color = 0x00123456;
        return true;
    };
    Window->acDelColor->trigger();
    // Switching the split back makes the copy actions speak of Left and Right again.
    Window->acSplitHorizontally->trigger();
    EXPECT_EQ(Window->acCopyLeft->Caption(), "Copy Block &Left");
    // Counts how many times the settings file is rewritten on disk from here on.
    TRewriteCount rewrites(ini.FileName());
    ASSERT_TRUE(rewrites.Watching());
    Close();
    EXPECT_EQ(rewrites.Count(), 1) << "the settings of the close reach the disk in one rewrite";
    // The picked colour is stored as a hex number. The untouched added colour keeps its name, and
    // File1 keeps the last file name read at start.
    EXPECT_EQ(ini.ReadString("Compare", "DelColor", ""), "$00123456");
    EXPECT_EQ(ini.ReadString("Compare", "AddColor", ""), "clYellow");
    EXPECT_EQ(ini.ReadString("Compare", "Horizontal", ""), "0");
    EXPECT_EQ(ini.ReadString("Compare", "File1", ""), Dir.File("last1.php"));
}

TEST_F(CompareWindowTest, CancelStopsALongComparisonAndClosingWaitsForIt)
{
    OpenForALongComparison();
    // The timer fires while the comparison runs and checks that Compare is disabled for its
    // duration.
    QTimer::singleShot(100, [this] {
        EXPECT_TRUE(Window->Comparing());
        EXPECT_FALSE(Window->acCompare->isEnabled());
        Window->acCancelCompare->trigger();
    });
    // The trigger returns only when the comparison has ended or been cancelled, so the checks
    // below see the cancelled state.
    Window->acCompare->trigger();
    EXPECT_FALSE(Window->ComparisonShown());
    EXPECT_EQ(Window->StatusText(), "Compare cancelled.");
    EXPECT_TRUE(Window->acCompare->isEnabled());
    EXPECT_FALSE(Window->acCancelCompare->isEnabled());
    // Cancelling keeps the loaded files: the right pane still has its 40,000 lines, with no
    // fillers.
    EXPECT_EQ(Texts(1).size(), 40000u);

    // The window is closed while a second comparison runs. It waits for that comparison before it
    // closes and frees itself.
    QTimer::singleShot(100, [this] { Window->close(); });
    Window->acCompare->trigger();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The deferred delete has freed the window, so the QPointer reads null.
    EXPECT_TRUE(Window.isNull());
}

TEST_F(CompareWindowTest, AFileDroppedOnAPaneIsLoadedIntoThatSide)
{
    OpenComparing(Text1, Text2);
    bool accepted = false;
    // The drop is reported as accepted, and the file replaces the right side, ending the
    // comparison.
    Window->Pane(1)->OnDropFiles(Window->Pane(1), Dir.Write("dropped.php", "dropped\n"), accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(Texts(1), std::vector<std::string>{"dropped"});
    EXPECT_EQ(Window->Side(1).FileName, Dir.File("dropped.php"));
}

TEST_F(CompareWindowTest, EscapeClosesTheWindowAsExitDoes)
{
    OpenComparing("a\nb\n", "a\nc\n");
    // Escape closes the window only when no comparison is running; during one it cancels, as the
    // last test shows.
    ASSERT_FALSE(Window->Comparing());
    Caret(0, 0);
    QTest::keyClick(Window->Pane(0), Qt::Key_Escape);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Window.isNull()) << "the window closed and freed itself";
}

TEST_F(CompareWindowTest, TheWindowStaysInFrontAndItsDialogsInFrontOfIt)
{
    QWidget* selectParent = nullptr;
    // The window is made directly, so the parent of its select dialog can be recorded.
    Window = new TCompareMainForm(nullptr);
    Window->ModalHook = [&selectParent](QDialog& dialog) {
        selectParent = dialog.parentWidget();
        return int(QDialog::Rejected);
    };
    Window->show();
    QApplication::processEvents();
    EXPECT_TRUE(Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The hint is set on the window and also on its platform window.
    EXPECT_TRUE(Window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << "the platform window is told";
    // A dialog of a window kept in front must be its own, or it would open behind it.
    EXPECT_EQ(selectParent, Window.data());
}

// The marker beside the change map stands at the middle of what the left pane shows, and follows
// it when either pane scrolls.
TEST_F(CompareWindowTest, ThePositionMarkerFollowsWhatThePanesShow)
{
    std::string one, two;
    for (int i = 0; i < 200; ++i) {
        one += "line " + std::to_string(i) + "\n";
        two += (i == 150 ? "changed " : "line ") + std::to_string(i) + "\n";
    }
    OpenComparing(one, two);
    // A low window shows only part of the rows, so scrolling moves the marker.
    Window->resize(1000, 300);
    QApplication::processEvents();
    TCompareOverview& overview = *Window->Overview();
    const auto expectedY = [this, &overview] {
        const TCodeEdit& pane = *Window->Pane(0);
        // The marker stands at the middle visible row, scaled to the overview's height with
        // integer division. With first row 120, 20 visible rows, height 280 and 200 lines, it is
        // at (120 + 10) * 280 / 200 = 182.
        return (pane.FirstRow() + pane.VisibleRows() / 2) * overview.height() / pane.Lines().Count();
    };
    const auto markerDrawnAt = [&overview](int y) {
        const QImage image = overview.grab().toImage();
        // The marker is drawn in black just right of the change map.
        return image.pixelColor(TCompareOverview::MapWidth + 2, y) == QColor(Qt::black);
    };
    EXPECT_EQ(overview.MarkerY(), expectedY());
    EXPECT_TRUE(markerDrawnAt(overview.MarkerY()));

    Window->Pane(0)->SetFirstRow(120);
    EXPECT_EQ(overview.MarkerY(), expectedY());
    // Row 120 of 200 lies past the middle, so the marker is below half the height.
    EXPECT_GT(overview.MarkerY(), overview.height() / 2);
    EXPECT_TRUE(markerDrawnAt(overview.MarkerY()));

    // Scrolling the right pane scrolls the left one too, and the marker follows the left pane.
    Window->Pane(1)->SetFirstRow(10);
    EXPECT_EQ(Window->Pane(0)->FirstRow(), 10) << "the panes scroll together";
    EXPECT_EQ(overview.MarkerY(), expectedY());
    EXPECT_TRUE(markerDrawnAt(overview.MarkerY()));
}

// When the Edit menu opens, its commands follow the pane the user works in: Undo and Redo its
// history, Cut and Copy its selection, Paste the clipboard; closed, their keys work again.
TEST_F(CompareWindowTest, TheEditMenuFollowsTheActivePane)
{
    OpenComparing(Text1, Text2);
    const auto openEditMenu = [this] {
        Window->EditMenu->popup(QPoint(0, 0));
        QApplication::processEvents();
    };
    const auto closeEditMenu = [this] {
        Window->EditMenu->hide();
        QApplication::processEvents();
    };
    // An empty clipboard, no edit and no selection leave all five commands disabled.
    QApplication::clipboard()->clear();
    Caret(0, 2);
    openEditMenu();
    EXPECT_FALSE(Window->acUndo->isEnabled());
    EXPECT_FALSE(Window->acRedo->isEnabled());
    EXPECT_FALSE(Window->acCut->isEnabled());
    EXPECT_FALSE(Window->acCopy->isEnabled());
    EXPECT_FALSE(Window->acPaste->isEnabled());
    closeEditMenu();

    // Typing gives the pane an undo step, Shift+Left selects the typed z, and the clipboard now
    // has text to paste.
    QTest::keyClick(Window->Pane(0), Qt::Key_Z);
    QTest::keyClick(Window->Pane(0), Qt::Key_Left, Qt::ShiftModifier);
    QApplication::clipboard()->setText(QStringLiteral("text"));
    openEditMenu();
    EXPECT_TRUE(Window->acUndo->isEnabled());
    EXPECT_FALSE(Window->acRedo->isEnabled());
    EXPECT_TRUE(Window->acCut->isEnabled());
    EXPECT_TRUE(Window->acCopy->isEnabled());
    EXPECT_TRUE(Window->acPaste->isEnabled());
    closeEditMenu();

    // Undo takes the z back out, so the row reads "a" again and only Redo is enabled.
    QTest::keyClick(Window->Pane(0), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Texts(0)[2], "a");
    openEditMenu();
    EXPECT_FALSE(Window->acUndo->isEnabled());
    EXPECT_TRUE(Window->acRedo->isEnabled());
    closeEditMenu();
    // Ctrl+Shift+Z redoes the typing once the menu is closed.
    QTest::keyClick(Window->Pane(0), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Texts(0)[2], "za") << "the keys work again once the menu has closed";
}

// The progress of a comparison is a status text at once; the font command sets both panes.
TEST_F(CompareWindowTest, ProgressShowsInTheStatusBarAndTheFontGoesToBothPanes)
{
    OpenComparing(Text1, Text2);
    ASSERT_TRUE(Window->Diff().OnProgress);
    // The progress callback is called directly with 37 percent, as the comparison would call it.
    Window->Diff().OnProgress(&Window->Diff(), 37);
    EXPECT_EQ(Window->StatusText(), "Approx. 37% complete");
    bool shown = false;
    // The text must also appear on a label in the status bar, not only in StatusText.
    for (QLabel* label : Window->statusBar()->findChildren<QLabel*>())
        shown = shown || label->text() == QStringLiteral("Approx. 37% complete");
    EXPECT_TRUE(shown);

    const std::string before = Window->Pane(0)->Font().Name();
    std::string offered;
    // Answers the font dialog, recording the font it was offered and returning a different name
    // and size.
    Window->FontDialogHook = [&offered](TFont& font) {
        offered = font.Name();
        font.SetName("DejaVu Sans Mono");
        font.SetSize(14);
        return true;
    };
    Window->acFont->trigger();
    EXPECT_EQ(offered, before) << "the dialog starts with the left pane's font";
    // Both panes take the chosen font, not only the left pane it came from.
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(Window->Pane(side)->Font().Name(), "DejaVu Sans Mono");
        EXPECT_EQ(Window->Pane(side)->Font().Size(), 14);
    }
}

// Escape during a comparison cancels it, and the window stays.
TEST_F(CompareWindowTest, EscapeDuringAComparisonCancelsIt)
{
    OpenForALongComparison();
    // The timer fires during the long comparison and sends Escape to the right pane.
    QTimer::singleShot(100, [this] {
        EXPECT_TRUE(Window->Comparing());
        QTest::keyClick(Window->Pane(1), Qt::Key_Escape);
    });
    // The trigger returns once the cancelled comparison has stopped.
    Window->acCompare->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(Window.isNull()) << "Escape cancels; it does not close";
    EXPECT_FALSE(Window->ComparisonShown());
    // The window stays open, and the cancel is reported as the Cancel action reports it.
    EXPECT_EQ(Window->StatusText(), "Compare cancelled.");
}
