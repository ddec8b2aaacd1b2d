// The document window: closing brackets and quotes as they are typed, the status bar and the
// caption, the question before a modified document closes, the recent files it leaves behind,
// and the colours of matching brackets and of a marked line. Its own editor: a narrow gutter
// that grows with the line numbers, bookmarks shown by their lines' colours rather than by
// images, the clicked mark found by the document's mark spacing, the first and last line in the
// scroll hint, and Tab kept as a key.

#include "src/run/ShellTestSupport.h"

#include "documents/zentuMDITabControl.h"
#include "search/zuSearchForm.h"

#include "SrcEdit/Source/search/SrcEditSearch.h"
#include "SrcEdit/Source/view/SrcEditMarks.h"

#include "Platform/controls/ScrollCodes.h"
#include "Platform/core/Messages.h"
#include "Platform/graphics/Colors.h"
#include "Platform/files/FileNames.h"

#include <QImage>
#include <QLabel>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Start is left to each test, so a test can write settings before the main window reads them, as
// the gutter and editor-setting tests do.
struct DocumentWindow : ShellTest {
    void SetUp() override { ShellTest::SetUp(); }
    TCodeEditorForm* StartWith(const std::string& name, const std::string& text)
    {
        Start();
        return Open(WriteWork(name, text));
    }
    // Lines numbered from 1, as the editor's coordinates are; Lines().Get itself counts from 0.
    std::string Line(int n) const { return Form->ActiveEditor()->Lines().Get(n - 1); }
    TBufferCoord Caret() const { return Form->ActiveEditor()->GetCaretCoord(); }
    // A document of `count` numbered lines; its editor.
    TSrcEdit& OpenLines(int count)
    {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        Start();
        Open(WriteWork("lines.txt", text));
        return *Form->ActiveEditor();
    }
    // Only the viewport is grabbed: the gutter and the text area, without the scroll bars.
    static QImage Render(TSrcEdit& editor) { return editor.viewport()->grab().toImage(); }
    // The gutter's part of one row of the rendering.
    static QImage GutterRow(TSrcEdit& editor, int row)
    {
        // Rows count from 1 from the top of the viewport. Row 2 covers y from LineHeight to 2 *
        // LineHeight and x from 0 to the gutter's width.
        return Render(editor).copy(0, (row - 1) * editor.LineHeight(), editor.GutterWidth(), editor.LineHeight());
    }
};

QLabel* VisibleScrollHint()
{
    // The first visible QLabel shown as a tool-tip window is taken as the hint. If none is shown,
    // the result is nullptr.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisible() && w->windowType() == Qt::ToolTip)
            return label;
    return nullptr;
}

// Pixels of one colour in a rendering of the widget.
int CountPixels(QWidget& widget, TColor color)
{
    const QImage image = widget.grab().toImage();
    const QRgb wanted = ToQColor(color).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF))
                ++count;
    return count;
}

} // namespace

TEST_F(DocumentWindow, TypedOpeningBracketsAndQuotesGetTheirClosingPartner)
{
    struct Case {
        const char* Typed;
        const char* Line;
        int Caret;
    };
    StartWith("a.php", "");
    for (const Case& c : std::vector<Case>{{"(", "()", 2}, {"[", "[]", 2}, {"\"", "\"\"", 2}, {"'", "''", 2},
                                           {"f(a", "f(a)", 4}}) {
        SCOPED_TRACE(c.Typed);
        // Text and caret are reset for every case, so a pair left by an earlier case cannot be
        // stepped over.
        Form->ActiveEditor()->SetAllText("");
        Form->ActiveEditor()->SetCaretCoord(MakeBufferCoord(1, 1));
        Type(c.Typed);
        EXPECT_EQ(Line(1), c.Line);
        EXPECT_EQ(Caret().CharIndex, c.Caret);
    }
}

TEST_F(DocumentWindow, EachClosingPartnerFollowsItsOwnSetting)
{
    // Close1..Close5: brace, bracket, parenthesis, double quote, single quote. Each flag is
    // turned off alone, so a flag read into the wrong partner shows.
    struct Opener {
        const char* Key;
        const char* Typed;
        const char* Closed;
    };
    const std::vector<Opener> openers = {{"Close1", "{", "{\n}"}, {"Close2", "[", "[]"}, {"Close3", "(", "()"},
                                         {"Close4", "\"", "\"\""}, {"Close5", "'", "''"}};
    StartWith("a.php", "");
    TSrcEdit& editor = *Form->ActiveEditor();
    for (const Opener& off : openers) {
        for (const Opener& flag : openers)
            Setting("Editor", flag.Key, &flag == &off ? "0" : "1");
        // Written settings reach the already open editor only through ApplyEditorSettings.
        Form->ActiveEditorForm()->ApplyEditorSettings();
        for (const Opener& typed : openers) {
            SCOPED_TRACE(std::string(off.Key) + " off, typed " + typed.Typed);
            editor.SetAllText("");
            editor.SetCaretCoord(MakeBufferCoord(1, 1));
            Type(typed.Typed);
            // The brace's middle line holds only its indentation.
            std::string text = editor.GetAllText();
            if (editor.Lines().Count() == 3)
                text = editor.Lines().Get(0) + "\n" + editor.Lines().Get(2);
            // The expected text is the typed opener alone when it is the one switched off, and its
            // closed form otherwise.
            EXPECT_EQ(text, &typed == &off ? std::string(typed.Typed) : std::string(typed.Closed));
        }
    }
}

TEST_F(DocumentWindow, TypedClosersStepOverTheOnesTheEditorPutIn)
{
    struct Case {
        const char* Typed;
        const char* Line;
    };
    StartWith("a.php", "");
    TSrcEdit& editor = *Form->ActiveEditor();
    for (const Case& c : std::vector<Case>{
             {"$greeting = \"hello\";", "$greeting = \"hello\";"},
             {"$a = f($b[1], 'x');", "$a = f($b[1], 'x');"},
             {"$m = [[1], [f(\"\")]];", "$m = [[1], [f(\"\")]];"},
             {"$s = '';", "$s = '';"},
             // an escaped quote is text of the string, which its auto-inserted quote still ends
             {"echo \"say \\\"hi\\\"\";", "echo \"say \\\"hi\\\"\";"},
             {"$t = 'it\\'s';", "$t = 'it\\'s';"},
             // auto-correction ends the word at the blank, after the closer was stepped over
             {"(c) 2024", "\xC2\xA9 2024"},
             // a closer that nobody opened is typed as it is
             {"a)b]c", "a)b]c"},
         }) {
        SCOPED_TRACE(c.Typed);
        editor.SetAllText("");
        editor.SetCaretCoord(MakeBufferCoord(1, 1));
        Type(c.Typed);
        EXPECT_EQ(Line(1), c.Line);
        // The caret ends one past the whole line, so every closer the editor had inserted was
        // stepped over, not pushed ahead.
        EXPECT_EQ(Caret().CharIndex, static_cast<int>(std::string(c.Line).size()) + 1);
    }
    // a closer that was there before is not stepped over
    editor.SetAllText("f(x)");
    // Column 4 is just before the ")" of "f(x)".
    editor.SetCaretCoord(MakeBufferCoord(4, 1));
    Type(")");
    EXPECT_EQ(Line(1), "f(x))");
    // once Return has carried the closer to the next line, a closer typed where it stood is added
    editor.SetAllText("");
    editor.SetCaretCoord(MakeBufferCoord(1, 1));
    Type("g(a");
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClick(&editor, Qt::Key_Up);
    QTest::keyClick(&editor, Qt::Key_End);
    Type(")");
    EXPECT_EQ(editor.GetAllText(), "g(a)\r\n)");
}

TEST_F(DocumentWindow, BackspaceRightAfterAnAutoInsertionRemovesThePair)
{
    StartWith("a.php", "");
    TSrcEdit& editor = *Form->ActiveEditor();
    struct Case {
        const char* Typed;
        int Backspaces;
        const char* Line;
    };
    // Each case traced: "(ab" with two backspaces removes "b" and "a" and leaves "()". A third,
    // now right after the opener, takes the pair. In "(x)" the ")" was stepped over, so one
    // backspace deletes it as a plain character. "$a[\"" loses the quote pair first, then the
    // bracket pair.
    for (const Case& c : std::vector<Case>{{"f(", 1, "f"},
                                           {"$a[\"", 1, "$a[]"},
                                           {"$a[\"", 2, "$a"},
                                           {"'", 1, ""},
                                           {"(ab", 2, "()"},
                                           {"(ab", 3, ""},
                                           {"(x)", 1, "(x"}}) {
        SCOPED_TRACE(std::string(c.Typed) + " with " + std::to_string(c.Backspaces) + " backspaces");
        editor.SetAllText("");
        editor.SetCaretCoord(MakeBufferCoord(1, 1));
        Type(c.Typed);
        for (int i = 0; i < c.Backspaces; ++i)
            QTest::keyClick(&editor, Qt::Key_Backspace);
        EXPECT_EQ(Line(1), c.Line);
    }
    // a pair that was there before loses only its opener
    editor.SetAllText("()");
    editor.SetCaretCoord(MakeBufferCoord(2, 1));
    QTest::keyClick(&editor, Qt::Key_Backspace);
    EXPECT_EQ(Line(1), ")");
    // the pair comes back with one undo
    editor.SetAllText("");
    editor.SetCaretCoord(MakeBufferCoord(1, 1));
    Type("x(");
    // The pair goes in one backspace, and the single undo below gives it back whole.
    QTest::keyClick(&editor, Qt::Key_Backspace);
    ASSERT_EQ(Line(1), "x");
    editor.UndoLastChange();
    EXPECT_EQ(Line(1), "x()");
}

TEST_F(DocumentWindow, ATypedBraceMakesABlockWithTheCaretOnItsIndentedMiddleLine)
{
    StartWith("a.php", "");
    Type("{");
    ASSERT_EQ(Form->ActiveEditor()->Lines().Count(), 3);
    EXPECT_EQ(Line(1), "{");
    // The middle line is not empty: it holds the indentation that the caret sits after.
    EXPECT_FALSE(Line(2).empty());
    EXPECT_EQ(Line(2).find_first_not_of(" \t"), std::string::npos) << "only indentation";
    EXPECT_EQ(Line(3), "}");
    EXPECT_EQ(Caret().LineNumber, 2);
    EXPECT_EQ(Caret().CharIndex, static_cast<int>(Line(2).size()) + 1);
    EXPECT_TRUE(Form->ActiveEditor()->Options().Contains(eoTabsToSpaces)) << "the options come back";

    Setting("Editor", "Close1", "0");
    Form->ActiveEditorForm()->ApplyEditorSettings();
    Form->ActiveEditor()->SetAllText("");
    Type("{");
    // With Close1 off, no block is made and the brace alone is typed.
    EXPECT_EQ(Form->ActiveEditor()->GetAllText(), "{");
}

TEST_F(DocumentWindow, TheIndentationOfATypedBraceFollowsTabsToSpaces)
{
    StartWith("a.php", "");
    TSrcEdit& editor = *Form->ActiveEditor();
    for (const bool spaces : {true, false}) {
        SCOPED_TRACE(spaces ? "tabs to spaces" : "tabs");
        Setting("Editor", "TabsToSpaces", spaces ? "1" : "0");
        Form->ActiveEditorForm()->ApplyEditorSettings();
        editor.SetAllText("");
        editor.SetCaretCoord(MakeBufferCoord(1, 1));
        Type("{");
        // With TabsToSpaces the middle line is one tab width of spaces; without it, a single tab
        // character.
        EXPECT_EQ(Line(2), spaces ? std::string(static_cast<size_t>(editor.TabWidth()), ' ') : "\t");
        Type("$a;");
        QTest::keyClick(&editor, Qt::Key_Return);
        EXPECT_EQ(Line(3), Line(2).substr(0, Line(2).find('$'))) << "the next line is indented alike";
    }
}

TEST_F(DocumentWindow, ATypedClosingBraceTakesThePlaceOfTheOneTheEditorPutIn)
{
    StartWith("a.php", "");
    TSrcEdit& editor = *Form->ActiveEditor();
    // The expected indentation assumes TabsToSpaces is on by default, which the brace test above
    // checks.
    const std::string indent(static_cast<size_t>(editor.TabWidth()), ' ');
    // Typed key by key, a block on one line gives exactly the text typed.
    for (const char* typed : {"if ($a) { $b = 1; }", "function f() {}", "$f = function () { return [1]; };",
                              "if ($a) { if ($b) { c(); } else { d(); } }", "a } b"}) {
        SCOPED_TRACE(typed);
        editor.SetAllText("");
        editor.SetCaretCoord(MakeBufferCoord(1, 1));
        Type(typed);
        EXPECT_EQ(editor.GetAllText(), typed);
        EXPECT_EQ(Caret(), MakeBufferCoord(static_cast<int>(std::string(typed).size()) + 1, 1));
    }
    // Inside a class the method's block stays on its line and the class keeps its own "}".
    editor.SetAllText("");
    // The class's brace opens a block, and the caret waits on its indented middle line.
    Type("class A {");
    Type("function f() { return 1; }");
    EXPECT_EQ(editor.GetAllText(), "class A {\r\n" + indent + "function f() { return 1; }\r\n}");
    // A block typed over several lines ends with its "}" where the editor put it.
    editor.SetAllText("");
    Type("if ($a) {");
    Type("b();");
    QTest::keyClick(&editor, Qt::Key_Return);
    Type("c();");
    QTest::keyClick(&editor, Qt::Key_Return);
    Type("}");
    EXPECT_EQ(editor.GetAllText(), "if ($a) {\r\n" + indent + "b();\r\n" + indent + "c();\r\n}");
    EXPECT_EQ(Caret(), MakeBufferCoord(2, 4));
    Type("x}");
    EXPECT_EQ(Line(4), "}x}") << "past the block a \"}\" is typed as it is";
    // One undo takes back the "}" and gives the block back.
    editor.SetAllText("");
    Type("if ($a) { $b; }");
    editor.UndoLastChange();
    // Undo takes back only the typed "}". It leaves the block the editor built for "{", with " $b;
    // " after the indentation on the middle line.
    EXPECT_EQ(editor.GetAllText(), "if ($a) {\r\n" + indent + " $b; \r\n}");
}

TEST_F(DocumentWindow, ShiftEnterInsertsALineBreakTag)
{
    StartWith("a.html", "ab");
    Form->ActiveEditor()->SetCaretCoord(MakeBufferCoord(2, 1));
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_Return, Qt::ShiftModifier);
    // In an .html document, Shift+Return inserts the tag at the caret and breaks no line.
    EXPECT_EQ(Form->ActiveEditor()->GetAllText(), "a<br>b");
}

TEST_F(DocumentWindow, StatusBarShowsCaretInsertModeModifiedAndHighlighter)
{
    StartWith("index.php", "<?php\r\necho 1;\r\n?>");
    EXPECT_FALSE(Form->StatusBarSimple());
    EXPECT_EQ(Form->StatusPanel(3), "PHP+HTML+XML+CSS+JS");
    EXPECT_EQ(Form->StatusPanel(1), "Insert");
    EXPECT_EQ(Form->StatusPanel(2), "");
    // MakeBufferCoord takes the column first and the line second. Panel 0 shows the line first,
    // then the column, each right-aligned.
    Form->ActiveEditor()->SetCaretCoord(MakeBufferCoord(3, 2));
    EXPECT_EQ(Form->StatusPanel(0), "     2:  3");
    Type("x");
    EXPECT_EQ(Form->StatusPanel(2), "Modified");
    QTest::keyClick(Form->ActiveEditor(), Qt::Key_Insert);
    EXPECT_EQ(Form->StatusPanel(1), "Overwrite");

    Open(WriteWork("notes.txt", "plain"));
    // A .txt document has no highlighter, and panel 3 shows "--".
    EXPECT_EQ(Form->StatusPanel(3), "--");
}

TEST_F(DocumentWindow, CaptionAndTabMarkUnsavedChanges)
{
    TCodeEditorForm* document = StartWith("index.php", "x");
    EXPECT_EQ(document->windowTitle().toStdString(), Work("index.php"));
    Type("y");
    EXPECT_EQ(document->windowTitle().toStdString(), Work("index.php") + "*");
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"index.php*"});
    // Save is enabled only while the active document has unsaved changes.
    EXPECT_TRUE(Form->acSave->Enabled());
    ASSERT_TRUE(document->SaveDocument(false));
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"index.php"});
    EXPECT_FALSE(Form->acSave->Enabled());
}

// Two files of one name from different folders: their tabs read alike, their tips name the
// full paths, and the title bar names the active document whichever way it became active.
TEST_F(DocumentWindow, TabTipsTellFilesOfOneNameApartAndTheTitleNamesTheActiveDocument)
{
    Start();
    TCodeEditorForm* first = Open(WriteWork("one/index.php", "1"));
    TCodeEditorForm* second = Open(WriteWork("two/index.php", "2"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"index.php", "index.php"}));
    EXPECT_EQ(Form->FileTabs->tabToolTip(0).toStdString(), Work("one/index.php"));
    EXPECT_EQ(Form->FileTabs->tabToolTip(1).toStdString(), Work("two/index.php"));
    const auto title = [this] { return Form->windowTitle().toStdString(); };
    // The last document opened is the active one.
    EXPECT_EQ(title(), "Zentu - [" + Work("two/index.php") + "]");

    // A click on the first tab, a change, a save, another document through the Window command.
    QTest::mouseClick(Form->FileTabs, Qt::LeftButton, {}, Form->FileTabs->tabRect(0).center());
    // The click activates the first document only once the queued events are handled.
    QApplication::processEvents();
    ASSERT_EQ(Form->ActiveEditorForm(), first);
    EXPECT_EQ(title(), "Zentu - [" + Work("one/index.php") + "]");
    Type("x");
    // The unsaved mark goes inside the brackets of the title.
    EXPECT_EQ(title(), "Zentu - [" + Work("one/index.php") + "*]");
    EXPECT_EQ(Form->FileTabs->tabToolTip(0).toStdString(), Work("one/index.php")) << "the tip has no mark";
    ASSERT_TRUE(first->SaveDocument(false));
    EXPECT_EQ(title(), "Zentu - [" + Work("one/index.php") + "]");
    // The Window command's next-document action activates the other document without a tab click.
    Form->acWndNext->Execute();
    QApplication::processEvents();
    EXPECT_EQ(title(), "Zentu - [" + Work("two/index.php") + "]");

    // None open: the program's name alone.
    Close(second);
    EXPECT_EQ(title(), "Zentu - [" + Work("one/index.php") + "]");
    Close(first);
    EXPECT_EQ(title(), "Zentu");
}

// The tab under the mouse is drawn hot (its text in the hot-light colour) as the mouse moves over
// the strip, one tab at a time, and no tab is hot once the mouse has left the strip.
TEST_F(DocumentWindow, TheTabUnderTheMouseIsDrawnHot)
{
    Start();
    ASSERT_NE(Open(WriteWork("one.php", "1")), nullptr);
    ASSERT_NE(Open(WriteWork("two.php", "2")), nullptr);
    TMDITabControl& tabs = *Form->FileTabs;
    // Pixels near the hot-light colour in a tab's part of the strip as drawn.
    const auto hotPixels = [&](int index) {
        const QImage image = tabs.grab(tabs.tabRect(index)).toImage();
        const QColor hot = ToQColor(clHotLight);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Near colours count too: a pixel whose channels differ from the hot-light colour
                // by less than 60 in sum.
                if (std::abs(c.red() - hot.red()) + std::abs(c.green() - hot.green()) + std::abs(c.blue() - hot.blue()) < 60)
                    ++count;
            }
        return count;
    };
    // Before any mouse move, no tab is drawn hot.
    ASSERT_EQ(hotPixels(0), 0);
    ASSERT_EQ(hotPixels(1), 0);

    QTest::mouseMove(&tabs, tabs.tabRect(0).center());
    QApplication::processEvents();
    EXPECT_GT(hotPixels(0), 0) << "the tab under the mouse";
    EXPECT_EQ(hotPixels(1), 0);

    QTest::mouseMove(&tabs, tabs.tabRect(1).center());
    QApplication::processEvents();
    EXPECT_EQ(hotPixels(0), 0) << "the tab the mouse left";
    EXPECT_GT(hotPixels(1), 0);

    QWidget* viewport = Form->MDIArea->viewport();
    // The middle of the document area is off the tab strip.
    QTest::mouseMove(viewport, viewport->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(hotPixels(0) + hotPixels(1), 0) << "the mouse is off the strip";
}

TEST_F(DocumentWindow, CloseQuestionYesSavesNoDiscardsCancelKeeps)
{
    struct Case {
        int Answer;
        bool Closes;
        const char* OnDisk;
    };
    Start();
    int n = 0;
    // With Yes the typed "1" is saved in front of "x". With No the file stays "x" and the document
    // closes. With Cancel the document stays open and the file is unchanged.
    for (const Case& c : std::vector<Case>{{IDYES, true, "1x"}, {IDNO, true, "x"}, {IDCANCEL, false, "x"}}) {
        SCOPED_TRACE(c.Answer);
        const std::string path = WriteWork("c" + std::to_string(n++) + ".php", "x");
        TCodeEditorForm* document = Open(path);
        Type("1");
        // Earlier cases' questions are cleared, so the checks see only this close's question.
        Questions.clear();
        Answers = {c.Answer};
        EXPECT_EQ(Close(document), c.Closes);
        EXPECT_EQ(QuestionTexts(), std::vector<std::string>{"Save changes to " + path + " ?"});
        EXPECT_EQ(Questions[0].Caption, "Zentu");
        EXPECT_EQ(Questions[0].Flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(ReadWholeFile(path), c.OnDisk);
        EXPECT_EQ(static_cast<int>(Form->Documents().size()), c.Closes ? 0 : 1);
        if (!c.Closes) {
            // The document kept by Cancel is discarded, so the next case starts with no document
            // open.
            Answers = {IDNO};
            Close(document);
        }
    }
}

TEST_F(DocumentWindow, AnUntitledDocumentClosesOnlyWhenItsSaveAsSucceeded)
{
    Start();
    TCodeEditorForm* document = Form->OpenFile(Dir.File("program/template/PHP Page.php"), true, 0);
    Type("keep me");
    // Yes, then Cancel in the Save As dialog: the text must not be lost.
    Answers = {IDYES};
    AnswerNextFileDialog("");
    // A cancelled dialog makes Close return false and keeps the document with its text.
    EXPECT_FALSE(Close(document));
    ASSERT_EQ(Form->Documents().size(), 1u);
    EXPECT_NE(Form->ActiveEditor()->GetAllText().find("keep me"), std::string::npos);
    ASSERT_EQ(FileDialogs.size(), 1u);
    EXPECT_EQ(FileDialogs[0].FileName, "Untitled0.php");
    EXPECT_EQ(FileDialogs[0].InitialDir, UserProjectFolder()) << "the user's own default project, never the program's";

    // Yes, and a name this time: saved, then closed.
    Answers = {IDYES};
    AnswerNextFileDialog(Work("kept.php"));
    EXPECT_TRUE(Close(document));
    EXPECT_NE(ReadWholeFile(Work("kept.php")).find("keep me"), std::string::npos);
    EXPECT_TRUE(Form->Documents().empty());
}

TEST_F(DocumentWindow, AFailedSaveInTheCloseQuestionKeepsTheWindow)
{
    Start();
    const std::string path = WriteWork("gone/a.php", "a");
    TCodeEditorForm* document = Open(path);
    Type("b");
    // The folder goes away and a file takes its name: the save cannot be written.
    ASSERT_TRUE(DeleteFile(path));
    ASSERT_TRUE(RemoveDir(Work("gone")));
    WriteWork("gone", "not a folder");
    Answers = {IDYES};
    AnswerNextFileDialog(path);
    Answers.push_back(IDOK); // the error message
    // The failed write is reported, the window stays open, and the changes are still marked
    // unsaved.
    EXPECT_FALSE(Close(document));
    EXPECT_EQ(Form->Documents().size(), 1u);
    EXPECT_TRUE(document->Editor()->ContentModified());
    Answers = {IDNO};
    Close(document);
}

TEST_F(DocumentWindow, AClosedDocumentGoesToTheFrontOfTheRecentFiles)
{
    Start();
    Form->RecentFileList.Add(Work("b.php"));
    Form->RecentFileList.Add(Work("a.php"));
    Close(Open(WriteWork("a.php", "a")));
    // a.php was already listed, so closing it moves it to the front without adding a second entry.
    ASSERT_EQ(Form->RecentFileList.Count(), 2);
    EXPECT_EQ(Form->RecentFileList[0], Work("a.php"));
    EXPECT_EQ(Form->RecentFileList[1], Work("b.php"));

    // A file deleted meanwhile, and a new document, are not remembered.
    TCodeEditorForm* deleted = Open(WriteWork("c.php", "c"));
    ASSERT_TRUE(DeleteFile(Work("c.php")));
    Close(deleted);
    Close(Form->OpenFile(Dir.File("program/template/PHP Page.php"), true, 0));
    // Neither the deleted file nor the untitled document adds an entry, so the count stays 2.
    EXPECT_EQ(Form->RecentFileList.Count(), 2);
}

TEST_F(DocumentWindow, DocumentBoundCommandsFollowTheNumberOfDocuments)
{
    Start();
    // With no document open, the status bar is in simple mode.
    EXPECT_TRUE(Form->StatusBarSimple());
    for (TAction* action : {Form->acSave, Form->acSaveAs, Form->acClose, Form->acCloseAll, Form->acUndo,
                            Form->acCopy, Form->acSelectAll, Form->acWordWrap})
        EXPECT_FALSE(action->Enabled()) << action->Name();
    // Opening a file needs no document, so that command stays enabled throughout.
    EXPECT_TRUE(Form->acOpenFile->Enabled());
    TCodeEditorForm* document = Open(WriteWork("a.php", "a"));
    EXPECT_FALSE(Form->StatusBarSimple());
    for (TAction* action : {Form->acSaveAs, Form->acClose, Form->acCloseAll, Form->acSelectAll, Form->acWordWrap})
        EXPECT_TRUE(action->Enabled()) << action->Name();
    // A freshly opened document is unmodified, and Save stays disabled until an edit.
    EXPECT_FALSE(Form->acSave->Enabled()) << "nothing to save yet";
    Close(document);
    EXPECT_TRUE(Form->StatusBarSimple());
    EXPECT_FALSE(Form->acSaveAs->Enabled());
    EXPECT_FALSE(Form->acUndo->Enabled());
}

TEST_F(DocumentWindow, MatchingBracketsOfSymbolsAreDrawnInTheMatchedLineColours)
{
    StartWith("a.php", "<?php f($a); $s = \"(x)\"; ?>");
    TSrcEdit& editor = *Form->ActiveEditor();
    const TColor matched = Module->MatchedLineBG;
    // The caret before the ")" of the call.
    editor.SetCaretCoord(MakeBufferCoord(11, 1));
    EXPECT_GT(CountPixels(editor, matched), 0);
    // The caret on a bracket inside a string: no highlight.
    editor.SetCaretCoord(MakeBufferCoord(20, 1));
    EXPECT_EQ(CountPixels(editor, matched), 0);
    Setting("Editor", "MatchBrackets", "0");
    Form->ActiveEditorForm()->ApplyEditorSettings();
    editor.SetCaretCoord(MakeBufferCoord(11, 1));
    EXPECT_EQ(CountPixels(editor, matched), 0);
}

TEST_F(DocumentWindow, ShowLineMarksTheLineUntilTheNextClick)
{
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    TCodeEditorForm* document = StartWith("long.txt", text);
    // Character index 0 is given, and the checks below only concern the line: it is marked, the
    // caret is on it, and it is scrolled into view.
    document->ShowLine(MakeBufferCoord(0, 120));
    TSrcEdit& editor = *document->Editor();
    EXPECT_EQ(document->MarkedLine(), 120);
    EXPECT_EQ(editor.CaretLine(), 120);
    EXPECT_LT(editor.FirstVisibleRow(), 120);
    EXPECT_GT(editor.FirstVisibleRow() + editor.VisibleLineCount(), 120);
    // The marked line is drawn in the same background colour used for matching brackets.
    EXPECT_GT(CountPixels(editor, Module->MatchedLineBG), 0);
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
    EXPECT_EQ(document->MarkedLine(), 0);
    EXPECT_EQ(CountPixels(editor, Module->MatchedLineBG), 0);

    // Any button's click, not only the left one's.
    document->ShowLine(MakeBufferCoord(0, 120));
    ASSERT_EQ(document->MarkedLine(), 120);
    QTest::mouseClick(editor.viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(100, 5));
    EXPECT_EQ(document->MarkedLine(), 0);
    EXPECT_EQ(CountPixels(editor, Module->MatchedLineBG), 0);
}

TEST_F(DocumentWindow, TheMarkOfAJumpGoesWithTheNextCaretMoveOrSearch)
{
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    TCodeEditorForm* document = StartWith("long.txt", text);
    TSrcEdit& editor = *document->Editor();
    editor.SetSearchEngine(Module->BasicSearch);
    struct Case {
        const char* Name;
        std::function<void()> Act;
    };
    for (const Case& c : std::vector<Case>{
             {"Down", [&] { QTest::keyClick(&editor, Qt::Key_Down); }},
             {"Right", [&] { QTest::keyClick(&editor, Qt::Key_Right); }},
             {"End", [&] { QTest::keyClick(&editor, Qt::Key_End); }},
             {"Ctrl+Home", [&] { QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier); }},
             {"typing", [&] { QTest::keyClicks(&editor, "x"); }},
             {"a search on the marked line",
              [&] {
                  // LastSearchText and Form->SearchFlags are what SearchAgain reads. The
                  // whole-scope flag makes it search the entire document.
                  LastSearchText = "line 120";
                  Form->SearchFlags = {sfWholeScope};
                  Form->SearchAgain();
              }},
         }) {
        SCOPED_TRACE(c.Name);
        document->ShowLine(MakeBufferCoord(1, 120));
        // Queued events are handled before the check, so a handler that runs after the jump must
        // not take the mark away.
        QApplication::processEvents();
        ASSERT_EQ(document->MarkedLine(), 120) << "the jump itself keeps the mark";
        c.Act();
        QApplication::processEvents();
        EXPECT_EQ(document->MarkedLine(), 0);
        EXPECT_EQ(CountPixels(editor, Module->MatchedLineBG), 0);
    }
    // a search that finds nothing takes the mark too
    document->ShowLine(MakeBufferCoord(1, 120));
    LastSearchText = "no such text";
    Form->SearchFlags = {sfWholeScope};
    // The answer goes to the message that says the text was not found.
    Answers.push_back(IDOK);
    Form->SearchAgain();
    EXPECT_EQ(document->MarkedLine(), 0);
}

TEST_F(DocumentWindow, EditorSettingsComeFromTheEditorSection)
{
    Setting("Editor", "TabWidth", "4");
    Setting("Editor", "LineNumbers", "0");
    Setting("Editor", "RightMarginAt", "120");
    Setting("Editor", "TabsToSpaces", "0");
    Setting("Editor", "TrimTrailingSpaces", "1");
    // The settings are written before Start, so the editor takes them when the document opens.
    StartWith("a.php", "");
    TSrcEdit& editor = *Form->ActiveEditor();
    EXPECT_EQ(editor.TabWidth(), 4);
    EXPECT_FALSE(editor.Gutter().ShowLineNumbers());
    EXPECT_EQ(editor.RightEdge(), 120);
    const TSrcEditorOptions options = editor.Options();
    EXPECT_FALSE(options.Contains(eoTabsToSpaces));
    EXPECT_TRUE(options.Contains(eoTrimTrailingSpaces));
    EXPECT_TRUE(options.Contains(eoAutoIndent));
    EXPECT_TRUE(options.Contains(eoDragDropEditing));
    EXPECT_TRUE(options.Contains(eoShowScrollHint));
    EXPECT_FALSE(options.Contains(eoEnhanceEndKey)) << "not one of the document's options";
}

TEST_F(DocumentWindow, LinesLongerThanAThousandColumnsTakeTheCaretAndTypingAnywhere)
{
    const std::string line(3000, 'x');
    StartWith("min.js", line);
    TSrcEdit& editor = *Form->ActiveEditor();
    for (const char* pastEnd : {"1", "0"}) {
        Setting("Editor", "ScrollPastEOL", pastEnd);
        Form->ActiveEditorForm()->ApplyEditorSettings();
        // Column 1500 is inside the 3000-character line and 3001 is just past its end, each tried
        // with ScrollPastEOL on and off.
        for (const int column : {1500, 3001}) {
            SCOPED_TRACE(std::string("ScrollPastEOL=") + pastEnd + ", column " + std::to_string(column));
            editor.SetAllText(line);
            editor.SetCaretCoord(MakeBufferCoord(column, 1));
            // The caret is not pulled back to any shorter limit on a line this long.
            ASSERT_EQ(Caret().CharIndex, column);
            Type(";");
            EXPECT_EQ(Line(1).size(), line.size() + 1);
            EXPECT_EQ(Line(1)[column - 1], ';');
            EXPECT_EQ(Caret().CharIndex, column + 1);
        }
    }
}

TEST_F(DocumentWindow, TheGutterIsNarrowAndGrowsWithTheNumberOfTheLastLine)
{
    Setting("Editor", "LineNumbers", "0");
    TSrcEdit& editor = OpenLines(5);
    EXPECT_EQ(editor.GutterWidth(), 24);
    const QImage image = Render(editor);
    // The point (10, 2) lies in the gutter.
    EXPECT_EQ(image.pixelColor(10, 2), ToQColor(editor.Gutter().Color())) << "the gutter";
    // Row 8 lies below the five lines of text, but its pixels at x 26 still belong to the text
    // area.
    EXPECT_NE(image.pixelColor(26, editor.LineHeight() * 8), ToQColor(editor.Gutter().Color())) << "the text";

    // Numbers: 5 pixels before them, two digits at least, then the right offset and the border.
    Setting("Editor", "LineNumbers", "1");
    Form->ActiveEditorForm()->ApplyEditorSettings();
    const int cw = editor.CharWidth();
    // The gutter holds two digits even for five lines. With a character width of 8 this would be 5
    // + 16 + 2 + 2 = 25 pixels.
    EXPECT_EQ(editor.GutterWidth(), 5 + 2 * cw + 2 + 2);
    std::string lines;
    for (int i = 1; i <= 150; ++i)
        lines += "x\r\n";
    editor.SetAllText(lines);
    // From 150 lines on, three digits are needed, and the gutter grows by one character width.
    EXPECT_EQ(editor.GutterWidth(), 5 + 3 * cw + 2 + 2);
    EXPECT_FALSE(editor.Gutter().UseFontStyle()) << "the numbers are in the text's font";
    EXPECT_EQ(editor.Gutter().Font().Name(), "Terminal");
}

TEST_F(DocumentWindow, BookmarkedLinesShowTheirColoursAndNoImageInTheGutter)
{
    Setting("Editor", "LineNumbers", "0");
    TSrcEdit& editor = OpenLines(5);
    const QImage plain = GutterRow(editor, 2);
    editor.SetCaretCoord(MakeBufferCoord(1, 2));
    Form->acToggleBookmark->Execute();
    editor.SetCaretCoord(MakeBufferCoord(1, 4));
    Form->acToggleBookmark->Execute();
    // A third mark is placed directly, so the list holds three marks.
    editor.PlaceBookmark(3, 1, 4);
    ASSERT_EQ(editor.MarkList().Count(), 3);
    // Bookmarked rows render exactly like a plain row, so no image is drawn in the gutter.
    EXPECT_EQ(GutterRow(editor, 2), plain);
    EXPECT_EQ(GutterRow(editor, 4), plain);
    const QImage image = Render(editor);
    const int y = editor.LineHeight() + editor.LineHeight() / 2;
    // y is the middle of row 2. Near the right edge of the text area that row shows the bookmark
    // background colour.
    EXPECT_EQ(image.pixelColor(editor.ClientWidth() - 5, y), ToQColor(Module->BookmarkBG));
    EXPECT_FALSE(editor.BookMarkOptions().DrawBookmarksFirst());
}

TEST_F(DocumentWindow, AGutterClickFindsTheMarkByTheDocumentsMarkSpacing)
{
    TSrcEdit& editor = OpenLines(5);
    for (int i = 0; i < 2; ++i) {
        auto mark = std::make_unique<TSrcEditMark>(&editor);
        mark->SetLineNumber(2);
        mark->SetCharIndex(1);
        mark->SetVisibleFlag(true);
        editor.MarkList().PlaceMark(mark.release());
    }
    std::vector<TSrcEditMark*> clicked;
    editor.OnGutterClick = [&](TObject*, TMouseButton, int, int, int, TSrcEditMark* mark) { clicked.push_back(mark); };
    const int y = editor.LineHeight() + editor.LineHeight() / 2;
    // Marks 8 pixels apart: x 4 is the first, x 10 the second, x 17 none.
    for (const int x : {4, 10, 17})
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    ASSERT_EQ(clicked.size(), 3u);
    EXPECT_EQ(clicked[0], editor.MarkList().GetMark(0));
    EXPECT_EQ(clicked[1], editor.MarkList().GetMark(1));
    EXPECT_EQ(clicked[2], nullptr);
    // The handler captures clicked, which lives only for this test, so it is removed before the
    // test ends.
    editor.OnGutterClick = nullptr;
}

TEST_F(DocumentWindow, TheScrollHintNamesTheFirstAndTheLastVisibleLine)
{
    TSrcEdit& editor = OpenLines(300);
    // SB_THUMBTRACK in the low word and the thumb position 40 in the high word make the editor
    // show its hint while dragging.
    editor.Perform(WM_VSCROLL, static_cast<WPARAM>(SB_THUMBTRACK) | (WPARAM{40} << 16), 0);
    QLabel* hint = VisibleScrollHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text().toStdString(), "40 - " + std::to_string(40 + editor.VisibleLineCount()));
    // SB_ENDSCROLL ends the thumb drag the test started.
    editor.Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
}

TEST_F(DocumentWindow, TabIsAKeyOfTheEditorNotOfTheDialog)
{
    TSrcEdit& editor = OpenLines(1);
    // An editor that returns DLGC_WANTTAB for WM_GETDLGCODE receives Tab itself, so the key does
    // not move the focus to the next control.
    EXPECT_NE(editor.Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB, 0);
}
