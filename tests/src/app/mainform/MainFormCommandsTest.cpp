// The main window's edit, bookmark, view, insert, window and help commands: what each does to
// the active document, which dialog it opens, its menu entries and keys, and the status bar.

#include "src/run/ShellTestSupport.h"

#include "code/zuCodeExplorerForm.h"
#include "experts/zuCharmapForm.h"
#include "experts/zuGotoForm.h"
#include "experts/zuSelectSyntaxForm.h"
#include "experts/zuTableExpertForm.h"
#include "experts/zuTagCaseForm.h"
#include "help/zuHelpRouter.h"
#include "options/zuApplicationOptionsForm.h"
#include "run/zuBrowserFrame.h"

#include "Platform/controls/ColorDialog.h"

#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QLineEdit>
#include <QStatusTipEvent>
#include <QTimer>

namespace {

// Help viewer that only records the pages it is asked to show, into a vector the test owns, so the
// help router's path through a manual can be compared as a list of names.
class TPagesViewer : public THelpViewer {
public:
    explicit TPagesViewer(std::vector<std::string>& pages) : FPages(pages) {}
    // A local file is recorded by its file name alone, such as "index.html", and any other URL in
    // full; returning true reports every page as shown.
    bool ShowPage(const QUrl& page) override
    {
        FPages.push_back(page.isLocalFile() ? QFileInfo(page.toLocalFile()).fileName().toStdString()
                                            : page.toString().toStdString());
        return true;
    }
    void ShowPopup(const std::string&, QPoint) override {}
    void CloseAll() override {}

private:
    // Held by reference: the vector must outlive the viewer, so each test declares it before it
    // installs the viewer factory.
    std::vector<std::string>& FPages;
};

// Fixture for the command tests: it starts the shell, opens one document and offers helpers to
// select text, read marks, look up menu entries and intercept modal dialogs.
struct Commands : ShellTest {
    // Start must come before Open, because Open goes through the main form that Start creates; the
    // ASSERT ends the test at once when the file does not open, so later helpers can rely on
    // Document.
    void StartWithDocument(const std::string& text, const std::string& name = "a.php")
    {
        Start();
        Document = Open(WriteWork(name, text));
        ASSERT_NE(Document, nullptr);
    }
    TSrcEdit* Editor() const { return Document->Editor(); }
    // Coordinates are (column, line), both 1-based, and the end column is exclusive: (1,1) to
    // (4,1) covers the first three characters.
    void Select(TBufferCoord from, TBufferCoord to) const
    {
        Editor()->SetSelectionStart(from);
        Editor()->SetSelectionEnd(to);
    }
    // Gives the line of every entry of the editor's mark list in list order, numbered bookmarks
    // included.
    std::vector<int> MarkedLines() const
    {
        std::vector<int> lines;
        for (int i = 0; i < Editor()->MarkList().Count(); ++i)
            lines.push_back(Editor()->MarkList().GetMark(i)->Line());
        return lines;
    }
    // The captions of a menu of the menu bar, separators as "-".
    std::vector<std::string> MenuEntries(const QString& title) const
    {
        // Captions are cut at the first tab, so the key text a menu entry carries after it is
        // ignored; an unknown title gives an empty list, and two menus with the same title would
        // be joined.
        std::vector<std::string> entries;
        for (QAction* menu : Form->menuBar()->actions())
            if (menu->text() == title)
                for (QAction* entry : menu->menu()->actions())
                    entries.push_back(entry->isSeparator() ? "-" : entry->text().section('\t', 0, 0).toStdString());
        return entries;
    }
    // Matches as MenuEntries does but returns the first matching action, or nullptr when the title
    // or caption is absent; callers that dereference it require the entry to exist.
    QAction* MenuEntry(const QString& title, const QString& caption) const
    {
        for (QAction* menu : Form->menuBar()->actions())
            if (menu->text() == title)
                for (QAction* entry : menu->menu()->actions())
                    if (entry->text().section('\t', 0, 0) == caption)
                        return entry;
        return nullptr;
    }
    // Records the class of each modal dialog and closes it.
    void RecordDialogs()
    {
        // The dialog's window title is what is stored, and returning Rejected without showing the
        // dialog makes every dialog act as cancelled, so a command under test cannot change the
        // document through it.
        Form->ModalHook = [this](QDialog& dialog) {
            Dialogs.push_back(dialog.windowTitle().toStdString());
            return int(QDialog::Rejected);
        };
    }

    // Set by StartWithDocument, or by a test that opens its own file.
    TCodeEditorForm* Document = nullptr;
    // Titles in the order the dialogs opened; tests clear it between phases.
    std::vector<std::string> Dialogs;
};

} // namespace

// ---- clipboard

TEST_F(Commands, CopyAppendAddsTheSelectionToTheClipboardText)
{
    StartWithDocument("def ghi");
    // The clipboard starts with "abc" and the selection covers "def", so append must join them as
    // "abcdef" while copying leaves the text as it was.
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    Select(MakeBufferCoord(1, 1), MakeBufferCoord(4, 1));
    Form->acCopyAppend->Execute();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "abcdef");
    EXPECT_EQ(Editor()->GetAllText(), "def ghi");
}

TEST_F(Commands, WithoutTextOnTheClipboardAppendCopiesOrCutsAlone)
{
    StartWithDocument("def ghi");
    // An image puts no text on the clipboard, so there is nothing to append to and the copy gives
    // "def" alone.
    QApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
    Select(MakeBufferCoord(1, 1), MakeBufferCoord(4, 1));
    Form->acCopyAppend->Execute();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "def");
    // The cleared clipboard is empty too: cutting "ghi" (columns 5 to 8) gives it alone and leaves
    // "def " with its space.
    QApplication::clipboard()->clear();
    Select(MakeBufferCoord(5, 1), MakeBufferCoord(8, 1));
    Form->acCutAppend->Execute();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "ghi");
    EXPECT_EQ(Editor()->GetAllText(), "def ");
}

TEST_F(Commands, CutAppendDeletesTheSelectionAsOneUndoStep)
{
    StartWithDocument("one two three");
    QApplication::clipboard()->setText(QStringLiteral("x:"));
    // Columns 5 to 8 hold "two"; the spaces on both sides stay, giving "one  three".
    Select(MakeBufferCoord(5, 1), MakeBufferCoord(8, 1));
    Form->acCutAppend->Execute();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "x:two");
    EXPECT_EQ(Editor()->GetAllText(), "one  three");
    // One undo brings back the whole text, so the cut is a single undo step.
    Form->acUndo->Execute();
    EXPECT_EQ(Editor()->GetAllText(), "one two three");
}

TEST_F(Commands, TheAppendCommandsFollowTheSelection)
{
    StartWithDocument("abc");
    EXPECT_FALSE(Form->acCopyAppend->Enabled());
    EXPECT_FALSE(Form->acCutAppend->Enabled());
    Select(MakeBufferCoord(1, 1), MakeBufferCoord(2, 1));
    // processEvents lets pending updates of the actions' state run before the check.
    QApplication::processEvents();
    EXPECT_TRUE(Form->acCopyAppend->Enabled());
    EXPECT_TRUE(Form->acCutAppend->Enabled());
}

// Ctrl+Shift+I and Ctrl+Shift+U work on the lines that hold selected characters: a selection
// that ends at the start of a line leaves that line alone.
TEST_F(Commands, IndentAndUnindentKeysLeaveTheLineWhereTheSelectionEndsAtItsStart)
{
    // One case: the key pressed with Ctrl+Shift, the starting text, the selection and the first
    // three lines expected afterwards.
    struct TCase {
        const char* Name;
        Qt::Key Key;
        std::string Text;
        TBufferCoord From, To;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"IndentUpToTheThirdLineStart", Qt::Key_I, "a\nb\nc\n", MakeBufferCoord(1, 1), MakeBufferCoord(1, 3),
         {"\ta", "\tb", "c"}},
        {"IndentInsideTheThirdLine", Qt::Key_I, "a\nb\nc\n", MakeBufferCoord(1, 1), MakeBufferCoord(2, 3),
         {"\ta", "\tb", "\tc"}},
        {"UnindentUpToTheThirdLineStart", Qt::Key_U, "\ta\n\tb\n\tc\n", MakeBufferCoord(1, 1),
         MakeBufferCoord(1, 3), {"a", "b", "\tc"}},
    };
    StartWithDocument("");
    Editor()->SetTabWidth(4);
    // Without eoTabsToSpaces an indent inserts a tab character, which is what the expected lines
    // hold.
    Editor()->SetOptions(Editor()->Options() - TSrcEditorOptions{eoTabsToSpaces});
    for (const TCase& c : cases) {
        // Each case resets the text so cases do not build on one another; Lines().Get below is
        // 0-based while the coordinates are 1-based.
        Editor()->Lines().SetText(c.Text);
        Select(c.From, c.To);
        QTest::keyClick(Editor(), c.Key, Qt::ControlModifier | Qt::ShiftModifier);
        std::vector<std::string> lines;
        for (int i = 0; i < 3; ++i)
            lines.push_back(Editor()->Lines().Get(i));
        EXPECT_EQ(lines, c.Expected) << c.Name;
    }
    // The selection made with Shift+Down from the start of the first line, and with the mouse.
    Editor()->Lines().SetText("a\nb\nc\n");
    Editor()->SetCaretCoord(MakeBufferCoord(1, 1));
    QTest::keyClick(Editor(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(Editor(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(Editor(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Editor()->Lines().Get(2), "c");
    Editor()->Lines().SetText("a\nb\nc\n");
    // Maps column 1 of a line to a client point one pixel in and half a line down, so a press
    // lands inside that line's first character.
    const auto at = [this](int line) {
        const TPoint p = Editor()->DisplayPointToClient(Editor()->BufferToDisplayPoint(MakeBufferCoord(1, line)));
        return QPoint(p.X + 1, p.Y + Editor()->LineHeight() / 2);
    };
    QWidget* port = Editor()->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, at(1));
    QMouseEvent drag(QEvent::MouseMove, at(3), port->mapToGlobal(at(3)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &drag);
    QTest::mouseRelease(port, Qt::LeftButton, {}, at(3));
    ASSERT_EQ(Editor()->GetSelectionEnd(), MakeBufferCoord(1, 3));
    QTest::keyClick(Editor(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Editor()->Lines().Get(1), "\tb");
    EXPECT_EQ(Editor()->Lines().Get(2), "c");
}

// ---- bookmarks

TEST_F(Commands, ToggleBookmarkTwiceLeavesNoMarkAndKeepsNumberedBookmarks)
{
    StartWithDocument("a\nb\nc\n");
    Editor()->SetCaretCoord(MakeBufferCoord(1, 2));
    Form->acToggleBookmark->Execute();
    EXPECT_EQ(MarkedLines(), std::vector<int>{2});
    Form->acToggleBookmark->Execute();
    EXPECT_TRUE(MarkedLines().empty());
    // Numbered bookmark 4 must survive a toggle on the caret line, unlike the plain mark above.
    Editor()->PlaceBookmark(4, 1, 3);
    Editor()->SetCaretCoord(MakeBufferCoord(1, 3));
    Form->acToggleBookmark->Execute();
    EXPECT_NE(Editor()->Bookmark(4), nullptr) << "numbered bookmarks stay";
}

// One jump case: the lines to mark, the caret line, the direction, and the line the caret must
// land on.
struct TJumpCase {
    const char* Name;
    std::vector<int> Marks;
    int From;
    bool Next;
    int Expected;
};

TEST_F(Commands, NextAndPreviousBookmarkWrapAroundTheDocument)
{
    StartWithDocument("1\n2\n3\n4\n5\n6");
    const TJumpCase cases[] = {
        {"NextFromTheLastLineWraps", {3}, 6, true, 3},
        {"NextSkipsTheCaretLine", {2, 4}, 2, true, 4},
        {"NextFindsTheCaretLineLast", {2}, 2, true, 2},
        {"PreviousFindsTheLineAbove", {1, 6}, 2, false, 1},
        {"PreviousFromTheFirstLineWraps", {1, 6}, 1, false, 6},
        {"NoMarksStay", {}, 4, true, 4},
        {"NoMarksStayBackwards", {}, 4, false, 4},
    };
    for (const TJumpCase& c : cases) {
        // Each case clears all marks first and then places its own with toggles at column 1.
        Form->acRemoveBookmarks->Execute();
        for (int line : c.Marks) {
            Editor()->SetCaretCoord(MakeBufferCoord(1, line));
            Form->acToggleBookmark->Execute();
        }
        Editor()->SetCaretCoord(MakeBufferCoord(1, c.From));
        (c.Next ? Form->acNextBookmark : Form->acPreviousBookmark)->Execute();
        EXPECT_EQ(Editor()->CaretLine(), c.Expected) << c.Name;
    }
}

TEST_F(Commands, ABookmarkRemembersItsColumn)
{
    StartWithDocument("abcdef\nxyz");
    Editor()->SetCaretCoord(MakeBufferCoord(5, 1));
    Form->acToggleBookmark->Execute();
    Editor()->SetCaretCoord(MakeBufferCoord(2, 2));
    Form->acNextBookmark->Execute();
    EXPECT_EQ(Editor()->CaretLine(), 1);
    EXPECT_EQ(Editor()->CaretChar(), 5);
    // Remove Bookmarks leaves the mark list empty.
    Form->acRemoveBookmarks->Execute();
    EXPECT_TRUE(MarkedLines().empty());
}

// A jump to a line far below the view shows it with lines of context around it, not on the
// bottom row: F2 centres the mark's line, Go To puts its line a third down the window.
TEST_F(Commands, JumpsShowTheirTargetLineWithContextBelowIt)
{
    std::string text;
    // 300 lines of "line N", far more than any view shows.
    for (int i = 1; i <= 300; ++i)
        text += "line " + std::to_string(i) + "\n";
    StartWithDocument(text);
    TSrcEdit* editor = Editor();
    editor->setFocus();
    const int rows = editor->VisibleLineCount();
    // The checks below compare against rows / 2 and rows / 3 with a tolerance of one, which needs
    // a view of several rows.
    ASSERT_GT(rows, 6);
    Editor()->SetCaretCoord(MakeBufferCoord(1, 150));
    Form->acToggleBookmark->Execute();
    Editor()->SetCaretCoord(MakeBufferCoord(1, 1));
    editor->SetFirstVisibleLine(1);

    QTest::keyClick(editor, Qt::Key_F2);
    ASSERT_EQ(editor->CaretLine(), 150);
    // With 30 visible rows, for example, the first visible row must be about 135.
    EXPECT_NEAR(150 - editor->FirstVisibleRow(), rows / 2, 1) << "the mark's line in the middle";

    // Go To through its dialog, typed as a user does.
    editor->SetFirstVisibleLine(1);
    Editor()->SetCaretCoord(MakeBufferCoord(1, 1));
    // The Go To dialog is modal, so the Ctrl+G click below does not return until it closes; this
    // timer fires inside the dialog's event loop, types "240" and Return there, and typed stops it
    // typing again while it keeps firing.
    QTimer typist;
    typist.setInterval(10);
    bool typed = false;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<TGotoForm*>(QApplication::activeModalWidget());
        if (!dialog || typed)
            return;
        typed = true;
        QTest::keyClicks(dialog->PositionEdit, QStringLiteral("240"));
        QTest::keyClick(dialog->PositionEdit, Qt::Key_Return);
    });
    typist.start();
    QTest::keyClick(editor, Qt::Key_G, Qt::ControlModifier);
    typist.stop();
    // Lets events queued as the dialog closed be handled before the caret and view are checked.
    QApplication::processEvents();
    ASSERT_TRUE(typed) << "the dialog did not open";
    ASSERT_EQ(editor->CaretLine(), 240);
    EXPECT_NEAR(240 - editor->FirstVisibleRow(), rows / 3, 1) << "a third down the window";

    // A file opened at a line (a search hit, a message): the same.
    TCodeEditorForm* other = Form->OpenFile(WriteWork("b.php", text), false, 200);
    ASSERT_NE(other, nullptr);
    QApplication::processEvents();
    // Measured against the new editor's own visible row count, since its window can differ in
    // height.
    EXPECT_NEAR(200 - other->Editor()->FirstVisibleRow(), other->Editor()->VisibleLineCount() / 3, 1);
}

// ---- insert

TEST_F(Commands, InsertColorWritesTheChosenColourAsHtml)
{
    StartWithDocument("color: ;");
    // Column 8 is between "color: " and ";", so the inserted text lands before the semicolon.
    Editor()->SetCaretCoord(MakeBufferCoord(8, 1));
    TColor started = 0;
    std::string customA, customP;
    bool fullOpen = false;
    // The hook stands in for the dialog: it records the colour and custom colours it was opened
    // with and whether it opened fully, then sets a colour and returns true as OK would.
    Form->ColorDialogHook = [&](TColorDialog& dialog) {
        started = dialog.Color();
        customA = dialog.CustomColors().Values("ColorA");
        customP = dialog.CustomColors().Values("ColorP");
        fullOpen = dialog.Options().Contains(cdFullOpen);
        dialog.SetColor(0x000080FF);
        return true;
    };
    Form->acInsertColor->Execute();
    // The HTML text holds the set value's bytes in reverse order: 0x000080FF gives FF, 80, 00,
    // written "#FF8000".
    EXPECT_EQ(Editor()->GetAllText(), "color: #FF8000;");
    EXPECT_EQ(started, TColor(0x00C13EAA));
    EXPECT_EQ(customA, "9494FE");
    EXPECT_EQ(customP, "C13EAA");
    EXPECT_TRUE(fullOpen);
    // Returning false acts as Cancel, so the text must stay as it was.
    Form->ColorDialogHook = [](TColorDialog&) { return false; };
    Form->acInsertColor->Execute();
    EXPECT_EQ(Editor()->GetAllText(), "color: #FF8000;") << "a cancelled dialog inserts nothing";
}

struct TDateCase {
    const char* Format;
    const char* Expected;
};

TEST_F(Commands, InsertDateFollowsTheDateTimeFormat)
{
    StartWithDocument("");
    // A fixed clock makes the output known: 7 March 2026 at 09:05:04.
    Form->Clock = [] { return EncodeDate(2026, 3, 7) + EncodeTime(9, 5, 4, 0); };
    // Cases run in order and a written setting stays for the next ones, so the default case must
    // come first, before any DateTimeFormat is written.
    const TDateCase cases[] = {
        {nullptr, "07/03/2026 [09:05:04]"},   // the default
        {"yyyy-mm-dd", "2026-03-07"},         // date fields only: only the date
        {"hh:nn", "09:05"},
        {"yyyy\"-W\"ww", "2026-W10"},         // the ISO week
    };
    for (const TDateCase& c : cases) {
        if (c.Format)
            SettingsFile->WriteString("General", "DateTimeFormat", c.Format);
        // The text is cleared so each result is compared on its own.
        Editor()->SetAllText("");
        Form->acInsertDate->Execute();
        EXPECT_EQ(Editor()->GetAllText(), c.Expected) << (c.Format ? c.Format : "default");
    }
}

TEST_F(Commands, SpecialCharacterOpensAWindowThatStaysInFrontEachTimeANewOne)
{
    // The entity table is copied from the source tree into the program's data folder, where the
    // command reads it; without it the command only reports the missing file, as the next test
    // shows.
    Dir.Write("program/data/htmlentity.dat",
              ReadWholeFile(ZENTU_TEST_SOURCE_DIR "/../../src/data/htmlentity.dat"));
    StartWithDocument("x");
    Form->acInsertEntity->Execute();
    // Two runs must give two windows, so each run opens a new window instead of raising the first.
    Form->acInsertEntity->Execute();
    std::vector<TCharmapForm*> windows;
    // Only visible character map windows are counted.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TCharmapForm*>(widget); form && form->isVisible())
            windows.push_back(form);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(windows[0]->windowFlags() & Qt::WindowStaysOnTopHint);
    // The caret after "x" at column 2 makes the double-clicked cell's entity land at the end:
    // "x&amp;".
    Editor()->SetCaretCoord(MakeBufferCoord(2, 1));
    windows[0]->CellDoubleClick(1, 0);
    EXPECT_EQ(Editor()->GetAllText(), "x&amp;");
    for (TCharmapForm* window : windows)
        window->close();
    Flush();
}

TEST_F(Commands, SpecialCharacterWithoutTheEntityFileSaysSo)
{
    StartWithDocument("x");
    // One prepared answer for the message box the command shows; its text, kept in Questions, must
    // name the entity file.
    Answers = {IDOK};
    // Fired through the QAction's own trigger.
    Form->acInsertEntity->trigger();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_NE(Questions[0].Text.find("HTMLEntity.dat"), std::string::npos) << Questions[0].Text;
}

TEST_F(Commands, EachDialogCommandOpensItsDialogModally)
{
    StartWithDocument("<p>x</p>");
    RecordDialogs();
    // Every dialog is rejected by the hook, so the titles come in the order of the commands and
    // nothing is inserted.
    for (TAction* action : {Form->acGoto, Form->acInsertTable, Form->acConvertTagCase, Form->acChangeSyntax})
        action->Execute();
    EXPECT_EQ(Dialogs, (std::vector<std::string>{"Go To", "Table Designer", "Convert Case", "Syntax Highlighting"}));
    EXPECT_EQ(Editor()->GetAllText(), "<p>x</p>") << "cancelled dialogs change nothing";
}

TEST_F(Commands, ApplyingTheSyntaxChoiceShowsItInTheStatusBar)
{
    StartWithDocument("<?php ?>");
    // The hook selects the scheme list's last row and applies it, then returns the dialog's own
    // result; the checks show that this row leaves the document without a highlighter and panel 3
    // reading "--".
    Form->ModalHook = [](QDialog& dialog) {
        auto& syntax = dynamic_cast<TSelectSyntaxForm&>(dialog);
        syntax.SchemeBox->setCurrentRow(syntax.SchemeBox->count() - 1);
        syntax.ApplyClick();
        return dialog.result();
    };
    Form->acChangeSyntax->Execute();
    EXPECT_EQ(Editor()->Highlighter(), nullptr);
    EXPECT_EQ(Form->StatusPanel(3), "--");
}

// ---- status bar

TEST_F(Commands, StatusBarClicksOpenGoToAndTheSyntaxChoice)
{
    StartWithDocument("x");
    RecordDialogs();
    // Dialogs keeps click order, so the first three positions (0, 40, 75) must open Go To, three
    // of the later ones the syntax choice, and the rest nothing.
    for (int x : {0, 40, 75, 76, 150, 224, 225, 300, 375, 376, 600})
        Form->StatusBarClick(x);
    EXPECT_EQ(Dialogs, (std::vector<std::string>{"Go To", "Go To", "Go To", "Syntax Highlighting",
                                                 "Syntax Highlighting", "Syntax Highlighting"}));
    // With the only document closed the bar has one panel, and a click on it opens nothing.
    Close(Document);
    Dialogs.clear();
    Form->StatusBarClick(10);
    EXPECT_TRUE(Dialogs.empty()) << "a one-panel status bar opens nothing";
}

// The caret's panel is as wide as the positions of the document need: a line of a 7-digit line
// count and a 7-digit column of a long line are drawn whole, as a panel wide enough draws them. The
// panels after it move along, and a click still opens the panel's own dialog.
TEST_F(Commands, TheCaretPanelDrawsTheWholePositionOfLongDocuments)
{
    // The columns in which a panel's image holds text (dark pixels), inside its frame.
    const auto inkColumns = [](QLabel& label) {
        // grab renders the label as it is drawn on screen.
        const QImage image = label.grab().toImage();
        const int frame = label.frameWidth();
        std::pair<int, int> ink{-1, -1};
        // Each column is scanned top to bottom inside the frame and stops at its first pixel
        // darker than grey 128; ink keeps the first and last columns that had one, or stays {-1,
        // -1} when nothing is drawn.
        for (int x = frame; x < image.width() - frame; ++x)
            for (int y = frame; y < image.height() - frame; ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    ink = {ink.first < 0 ? x : ink.first, x};
                    break;
                }
        return ink;
    };
    struct Case {
        const char* Name;
        std::string Text;
        TBufferCoord Caret;
        const char* Shown;
    };
    // 1234566 newlines make 1234567 lines with the caret on the last; the long line holds 1234567
    // characters with the caret at column 1234568, just after its end. Shown is the panel's padded
    // text.
    const std::vector<Case> cases = {
        {"a 7-digit line", std::string(1234566, '\n'), MakeBufferCoord(1, 1234567), "1234567:  1"},
        {"a long line", "x\n" + std::string(1234567, 'y'), MakeBufferCoord(1234568, 2), "     2:1234568"},
    };
    Start();
    RecordDialogs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Document = Open(WriteWork("long.txt", c.Text));
        ASSERT_NE(Document, nullptr);
        Editor()->SetCaretCoord(c.Caret);
        QApplication::processEvents();
        ASSERT_EQ(Form->StatusPanel(0), c.Shown);
        QLabel* panel = nullptr;
        // The leftmost visible label of the bar is taken as the caret panel.
        for (QLabel* label : Form->statusBar()->findChildren<QLabel*>())
            if (label->isVisible() && (!panel || label->x() < panel->x()))
                panel = label;
        ASSERT_NE(panel, nullptr);

        // The same text in a label of the same look with room to spare.
        QLabel whole;
        // A reference label with the same font and frame, centred and 200 pixels wider, so its
        // text is never cut; its ink span is the width the whole text needs.
        whole.setFont(panel->font());
        whole.setFrameStyle(panel->frameStyle());
        whole.setAlignment(Qt::AlignCenter);
        whole.setText(QString::fromUtf8(c.Shown));
        whole.resize(panel->width() + 200, panel->height());
        const auto [left, right] = inkColumns(*panel);
        const auto [wholeLeft, wholeRight] = inkColumns(whole);
        ASSERT_GE(left, 0);
        // Equal spans mean every character is drawn; the two checks after it show no edge of the
        // text touches the frame.
        EXPECT_EQ(right - left, wholeRight - wholeLeft) << "the whole text is drawn: " << panel->text().toStdString();
        EXPECT_GT(left, panel->frameWidth()) << "and not cut at the frame";
        EXPECT_LT(right, panel->width() - panel->frameWidth() - 1);

        // A click at the panel's far end opens Go To; the syntax panel, moved along, its dialog.
        Dialogs.clear();
        // The click lands 3 pixels inside the panel's right end, so all of the widened panel must
        // answer with Go To.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 3, panel->height() / 2));
        QLabel* syntax = nullptr;
        // The syntax panel is found by its text, equal to StatusPanel(3), wherever it has moved.
        for (QLabel* label : Form->statusBar()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == QString::fromStdString(Form->StatusPanel(3)))
                syntax = label;
        ASSERT_NE(syntax, nullptr);
        QTest::mouseClick(syntax, Qt::LeftButton, {}, syntax->rect().center());
        EXPECT_EQ(Dialogs, (std::vector<std::string>{"Go To", "Syntax Highlighting"}));
        // Closed so the next case opens long.txt afresh.
        Close(Document);
    }
}

TEST_F(Commands, AClickOnTheFirstPanelIsMeasuredInWindowCoordinates)
{
    StartWithDocument("x");
    RecordDialogs();
    QWidget* bar = Form->statusBar();
    // mapTo gives the bar's offset inside the window; subtracting it puts the click at window x
    // 30, which opens Go To only when clicks are measured from the window's left edge.
    const int x = 30 - bar->mapTo(Form.get(), QPoint(0, 0)).x();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2));
    EXPECT_EQ(Dialogs, std::vector<std::string>{"Go To"});
}

TEST_F(Commands, HintsGoToTheFifthPanel)
{
    StartWithDocument("x");
    // The status tip event a hovered menu entry sends; the form must put its text in panel 4, the
    // fifth, and leave the bar's own message empty so the panels stay shown.
    QStatusTipEvent tip(QStringLiteral("Inserts a table"));
    QApplication::sendEvent(Form.get(), &tip);
    EXPECT_EQ(Form->StatusPanel(4), "Inserts a table");
    EXPECT_TRUE(Form->statusBar()->currentMessage().isEmpty()) << "the panels stay";
}

// ---- keys and menus

TEST_F(Commands, TheColorEntrysOwnKeyBeatsAnActionCarryingIt)
{
    // The key map is written in the user folder before Start, so the form reads it at start-up.
    ForceDirectories(UserFile(""));
    // Ctrl+Alt+R is also the Insert menu's Color entry key, checked in DefaultKeysOfTheCommands.
    TIniFileEx(UserFile("keymap.dat")).WriteInteger("Keymap", "acGoto", ShortCut('R', {ssCtrl, ssAlt}));
    StartWithDocument("x");
    EXPECT_EQ(Form->acGoto->ShortCut(), ShortCut('R', {ssCtrl, ssAlt})) << "the key map keeps the action's key";
    EXPECT_TRUE(Form->acGoto->shortcut().isEmpty()) << "but the entry answers it";
    int colours = 0;
    Form->ColorDialogHook = [&](TColorDialog&) {
        ++colours;
        return false;
    };
    RecordDialogs();
    // The key opens the colour dialog once and no Go To dialog.
    QTest::keyClick(Editor(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(colours, 1);
    EXPECT_TRUE(Dialogs.empty());
}

TEST_F(Commands, CtrlAltCShowsTheCodeExplorerAndInsertsNoColour)
{
    StartWithDocument("<?php function f() {} ?>");
    ASSERT_NE(Form->CodeExplorerForm(), nullptr);
    // Closed first, so its visibility afterwards comes from the key.
    Form->CodeExplorerForm()->Close();
    int colours = 0;
    Form->ColorDialogHook = [&](TColorDialog&) {
        ++colours;
        return false;
    };
    QTest::keyClick(Editor(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(Form->CodeExplorerForm()->isVisible());
    // No colour dialog: Insert Color's own Ctrl+Alt+C does not fire.
    EXPECT_EQ(colours, 0);
}

TEST_F(Commands, EveryMenuEntryWithAKeyOfItsOwnBeatsTheActions)
{
    ForceDirectories(UserFile(""));
    TIniFileEx keymap(UserFile("keymap.dat"));
    // Ctrl+Alt+F is owned by a menu entry and Ctrl+Alt+Q by none, so only Go To loses its key.
    keymap.WriteInteger("Keymap", "acGoto", ShortCut('F', {ssCtrl, ssAlt}));
    keymap.WriteInteger("Keymap", "acRemoveBookmarks", ShortCut('Q', {ssCtrl, ssAlt}));
    Start();
    EXPECT_TRUE(Form->acGoto->shortcut().isEmpty()) << "the FTP Explorer entry's Ctrl+Alt+F";
    EXPECT_EQ(Form->acRemoveBookmarks->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
}

TEST_F(Commands, DefaultKeysOfTheCommands)
{
    Start();
    // Keys with no key map written.
    const std::pair<TAction*, QKeySequence> keys[] = {
        {Form->acGoto, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {Form->acToggleBookmark, QKeySequence(Qt::CTRL | Qt::Key_F2)},
        {Form->acNextBookmark, QKeySequence(Qt::Key_F2)},
        {Form->acPreviousBookmark, QKeySequence(Qt::ALT | Qt::Key_F2)},
        {Form->acHelpTopics, QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        {Form->acPHPHelp, QKeySequence(Qt::Key_F1)},
    };
    for (const auto& [action, key] : keys)
        EXPECT_EQ(action->shortcut(), key) << action->Name();
    EXPECT_EQ(MenuEntry("&Insert", "&Color...")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    // Insert Color carries Ctrl+Alt+C, but the View menu's Code Explorer entry answers it.
    EXPECT_EQ(Form->acInsertColor->ShortCut(), ShortCut('C', {ssCtrl, ssAlt}));
    EXPECT_EQ(MenuEntry("&View", "Code Explorer")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    // The action list holds acTransferLog, so a key map naming it has an action to bind.
    EXPECT_NE(Form->ActionList.Find("acTransferLog"), nullptr) << "a name in the key map";
}

TEST_F(Commands, MenusHoldTheirCommandsInOrder)
{
    Start();
    const std::vector<std::string> edit = MenuEntries("&Edit");
    // Gives a caption's position in the Edit menu, or the list size when it is absent.
    const auto at = [&](const char* caption) { return std::find(edit.begin(), edit.end(), caption) - edit.begin(); };
    EXPECT_LT(at("&Paste"), at("Cut && &Append"));
    EXPECT_LT(at("Cut && &Append"), at("Copy && Append"));
    EXPECT_LT(at("Copy && Append"), at("&Select All"));
    EXPECT_EQ(edit.back(), "Convert &Tag Case");
    EXPECT_EQ(MenuEntries("&Insert"), (std::vector<std::string>{"&Color...", "Date/Time", "Image...",
                                                                 "&Special Character...", "Table..."}));
    EXPECT_EQ(MenuEntries("&Help"), (std::vector<std::string>{"&Zentu Help Topics", "-", "&PHP Help Topics", "-",
                                                               "Zentu &Home Page", "Technical &Support"}));
    const std::vector<std::string> search = MenuEntries("&Search");
    EXPECT_NE(std::find(search.begin(), search.end(), "&Goto Line/Column..."), search.end());
    EXPECT_EQ(search.back(), "Remove Bookmarks");
    const std::vector<std::string> view = MenuEntries("&View");
    EXPECT_EQ(std::vector<std::string>(view.end() - 2, view.end()),
              (std::vector<std::string>{"Syntax Highlighting...", "Full &Screen"}));
    // The first entry of the editor's context menu.
    EXPECT_EQ(Form->TextEditorPopup->actions().value(0)->text(), QStringLiteral("&Topic Search"));
}

TEST_F(Commands, DocumentCommandsWaitForADocumentWindowAndHelpDoesNot)
{
    Start();
    // Checked before any document is open.
    for (TAction* action : {Form->acGoto, Form->acToggleBookmark, Form->acNextBookmark, Form->acInsertColor,
                            Form->acInsertDate, Form->acInsertEntity, Form->acInsertTable, Form->acChangeSyntax,
                            Form->acConvertTagCase, Form->acRemoveBookmarks, Form->acCutAppend, Form->acCopyAppend})
        EXPECT_FALSE(action->Enabled()) << action->Name();
    EXPECT_FALSE(MenuEntry("&Insert", "&Color...")->isEnabled());
    for (TAction* action : {Form->acHelpTopics, Form->acPHPHelp, Form->acHomePage, Form->acCustomerSupport,
                            Form->acFullScreen, Form->acWndCascade, Form->acWndTileHorz})
        EXPECT_TRUE(action->Enabled()) << action->Name();
    // Opening a document enables the document commands and the Color entry.
    Open(WriteWork("a.php", ""));
    EXPECT_TRUE(Form->acInsertTable->Enabled());
    EXPECT_TRUE(MenuEntry("&Insert", "&Color...")->isEnabled());
}

// ---- view and window

TEST_F(Commands, FullScreenTogglesAndComesBack)
{
    Start();
    // showNormal first, so the geometry set here is a normal window's, which leaving full screen
    // must restore exactly.
    Form->showNormal();
    Form->setGeometry(50, 60, 700, 500);
    QApplication::processEvents();
    const QRect before = Form->geometry();
    Form->acFullScreen->Execute();
    EXPECT_TRUE(Form->acFullScreen->Checked());
    EXPECT_TRUE(Form->isFullScreen());
    EXPECT_TRUE(Form->menuBar()->isVisible()) << "the menu bar stays";
    Form->acFullScreen->Execute();
    QApplication::processEvents();
    EXPECT_FALSE(Form->acFullScreen->Checked());
    EXPECT_FALSE(Form->isFullScreen());
    EXPECT_EQ(Form->geometry(), before);
}

TEST_F(Commands, WindowArrangements)
{
    Start();
    Open(WriteWork("a.php", ""));
    Open(WriteWork("b.php", ""));
    Open(WriteWork("c.php", ""));
    // The viewport's rectangle is the room the windows are arranged in.
    const QRect area = Form->MDIArea->viewport()->rect();
    // Creation order, so windows[i] is the i-th file opened.
    const auto windows = Form->MDIArea->subWindowList(QMdiArea::CreationOrder);
    Form->acWndTileVert->Execute();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(windows[i]->geometry().top(), 0);
        EXPECT_EQ(windows[i]->geometry().height(), area.height());
        // Each window takes a third of the width: with 900 pixels the lefts are 0, 300 and 600.
        EXPECT_EQ(windows[i]->geometry().left(), area.width() * i / 3) << "side by side";
    }
    Form->acWndTileHorz->Execute();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(windows[i]->geometry().left(), 0);
        EXPECT_EQ(windows[i]->geometry().width(), area.width());
        EXPECT_EQ(windows[i]->geometry().top(), area.height() * i / 3) << "one below the other";
    }
    Form->acWndCascade->Execute();
    // Cascade places each later window lower.
    EXPECT_LT(windows[0]->geometry().top(), windows[2]->geometry().top());
    Form->acWndMinimizeAll->Execute();
    for (QMdiSubWindow* window : windows)
        EXPECT_TRUE(window->isMinimized());
    // The minimized windows are lined up along the lower edge, left to right without gaps.
    Form->acWndArrange->Execute();
    for (QMdiSubWindow* window : windows)
        EXPECT_EQ(window->geometry().bottom(), area.height() - 1) << "along the lower edge";
    EXPECT_EQ(windows[0]->geometry().left(), 0);
    EXPECT_EQ(windows[1]->geometry().left(), windows[0]->geometry().right() + 1);
}

TEST_F(Commands, TheWindowMenuHoldsTheArrangementsBeforeTheDocuments)
{
    Start();
    Open(WriteWork("a.php", ""));
    QMenu* window = nullptr;
    for (QAction* menu : Form->menuBar()->actions())
        if (menu->text() == QStringLiteral("&Window"))
            window = menu->menu();
    ASSERT_NE(window, nullptr);
    // Emitted by hand, since the menu fills in its document entries when it is about to show.
    emit window->aboutToShow();
    const std::vector<std::string> entries = MenuEntries("&Window");
    // The first eight entries are fixed; the document entries follow, the last naming a.php.
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 8),
              (std::vector<std::string>{"&Next Window", "&Previous Window", "-", "&Cascade", "Tile &Horizontally",
                                        "Tile &Vertically", "&Minimize All", "&Arrange Icons"}));
    EXPECT_NE(entries.back().find("a.php"), std::string::npos);
}

// ---- help

TEST_F(Commands, HelpTopicsShowTheProgramsHelpContents)
{
    // A contents page where the program's help is read from.
    Dir.Write("program/data/help/index.html", "<html>contents</html>");
    Start();
    std::vector<std::string> pages;
    ASSERT_NE(Form->HelpRouter, nullptr);
    // The factory is replaced so the router's viewer records pages instead of showing them.
    Form->HelpRouter->ViewerFactory = [&] { return std::make_unique<TPagesViewer>(pages); };
    Form->acHelpTopics->Execute();
    EXPECT_EQ(pages, std::vector<std::string>{"index.html"});
}

TEST_F(Commands, F1OpensTheManualAtTheWordAtTheCaret)
{
    // A small manual with contents, function index and a strlen page; the Documentation setting
    // points at it.
    Dir.Write("manual/index.html", "m");
    Dir.Write("manual/indexes.functions.html", "i");
    Dir.Write("manual/function.strlen.html", "s");
    Setting("Environment", "Documentation", Dir.File("manual"));
    StartWithDocument("<?php echo strlen($a); ?>");
    std::vector<std::string> pages;
    Form->HelpRouter->ViewerFactory = [&] { return std::make_unique<TPagesViewer>(pages); };
    // Column 14 lies inside "strlen", which starts at column 12.
    Editor()->SetCaretCoord(MakeBufferCoord(14, 1));
    QTest::keyClick(Editor(), Qt::Key_F1);
    // F1 shows the contents, then the index at the word, then the contents again and the topic
    // page.
    EXPECT_EQ(pages, (std::vector<std::string>{"index.html", "indexes.functions.html", "index.html",
                                               "function.strlen.html"}))
        << "contents, index at the word, then the topic found";
    pages.clear();
    // Columns 7 to 11 select "echo"; the manual has no page for it, so the last page shown is the
    // index.
    Select(MakeBufferCoord(7, 1), MakeBufferCoord(11, 1));
    Form->acPHPHelp->Execute();
    EXPECT_EQ(pages.back(), "indexes.functions.html") << "the selection \"echo\" has no page of its own";
}

// The options dialog's sample and the browser's source page keep F1 for the program's help and
// answer Ctrl+F1 with the manual's page of the word at the caret.
TEST_F(Commands, CtrlF1InTheOtherEditorsLooksTheWordUpAsF1DoesInADocument)
{
    Dir.Write("manual/index.html", "m");
    Dir.Write("manual/indexes.functions.html", "i");
    Dir.Write("manual/function.strlen.html", "s");
    Setting("Environment", "Documentation", Dir.File("manual"));
    Start();
    std::vector<std::string> pages;
    Form->HelpRouter->ViewerFactory = [&] { return std::make_unique<TPagesViewer>(pages); };
    // An options dialog with the form as parent, and the browser frame's controls built, so both
    // editors exist for the key.
    TApplicationOptionsForm options(Form.get());
    Form->BrowserFrame->MakeControls();
    const std::pair<const char*, TSrcEdit*> editors[] = {
        {"options sample", options.Preview},
        {"browser source", Form->BrowserFrame->Editor},
    };
    for (const auto& [what, editor] : editors) {
        SCOPED_TRACE(what);
        pages.clear();
        editor->SetAllText("<?php echo strlen($a); ?>");
        editor->SetCaretCoord(MakeBufferCoord(14, 1));
        // Ctrl+F1 in each editor must take the same four-page path as F1 in a document.
        QTest::keyClick(editor, Qt::Key_F1, Qt::ControlModifier);
        EXPECT_EQ(pages, (std::vector<std::string>{"index.html", "indexes.functions.html", "index.html",
                                                   "function.strlen.html"}));
    }
}

TEST_F(Commands, F1WithoutAManualOpensTheEnvironmentOptions)
{
    // A folder that does not exist: the command opens Environment Options instead, and no viewer
    // is loaded.
    Setting("Environment", "Documentation", Dir.File("no-such-manual"));
    StartWithDocument("strlen");
    RecordDialogs();
    Form->acPHPHelp->Execute();
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0], "Environment Options");
    EXPECT_FALSE(Form->HelpRouter->ViewerLoaded());
}

TEST_F(Commands, AManualOnTheWebOpensOnceInTheBrowserAtTheTopic)
{
    // With a web address the topic is built in the same folder, underscores turned to hyphens:
    // str_replace gives function.str-replace.php.
    Setting("Environment", "Documentation", "https://www.php.net/manual/en/index.php");
    StartWithDocument("str_replace");
    std::vector<std::string> urls;
    Form->OpenURLHook = [&](const std::string& url) { urls.push_back(url); };
    Form->acPHPHelp->Execute();
    // Lets any queued open run, so the single recorded URL shows the page opens once.
    QApplication::processEvents();
    EXPECT_EQ(urls, std::vector<std::string>{"https://www.php.net/manual/en/function.str-replace.php"});
}

TEST_F(Commands, HomePageAndSupportGoToTheBrowserAndTheMailer)
{
    Start();
    std::vector<std::string> urls;
    Form->OpenURLHook = [&](const std::string& url) { urls.push_back(url); };
    Form->acHomePage->Execute();
    Form->acCustomerSupport->Execute();
    ASSERT_EQ(urls.size(), 2u);
    // rfind with position 0 returning 0 checks that the URL starts with the prefix.
    EXPECT_EQ(urls[0].rfind("https://", 0), 0u);
    EXPECT_EQ(urls[1].rfind("mailto:", 0), 0u);
    // The subject is the program name in quotes, encoded as %22.
    EXPECT_NE(urls[1].find("?subject=%22Zentu%22"), std::string::npos);
}
