// Code insight in the running shell: the PHP list and parameter hints, tag closing, HTML and CSS
// completion, entities, auto-correction with its file, the settings that switch it off, and
// missing data files. Keys go to the active document's editor as the user types them.

#include "code/zuCodeInsight.h"

#include "src/code/CaretText.h"
#include "src/run/ShellTestSupport.h"
#include "support/WaitFor.h"

#include "SrcEdit/Source/autocorrect/SrcEditAutoCorrect.h"

#include "Platform/text/TextUtils.h"

#include <QDir>

namespace {

// Built by joining string literals at compile time, so the build must define ZENTU_TEST_SOURCE_DIR
// as a string literal.
const std::string InstalledData = ZENTU_TEST_SOURCE_DIR "/../../src/data";

// Insight stays null until StartWithData sets it, or a test that starts without data sets it
// itself; every helper below that reads it must come after that.
struct CodeInsightTest : ShellTest {
    // The program's data files beside the test program.
    void InstallData()
    {
        // Only plain files are listed, so subdirectories of the data folder are not copied; an
        // absent folder copies nothing and the shell then starts as if it had no data.
        const QStringList names = QDir(QString::fromStdString(InstalledData)).entryList(QDir::Files);
        for (const QString& name : names)
            Dir.Write("program/data/" + name.toStdString(), ReadWholeFile(InstalledData + "/" + name.toStdString()));
    }
    // The order matters: the data must be in place before Start, and Module exists only after
    // Start. The 20 ms intervals make lists and hints that open on a timer appear well within
    // WaitFor.
    void StartWithData()
    {
        InstallData();
        Start();
        Insight = Module->CodeInsight;
        Insight->CompletionProposal->SetTimerInterval(20);
        Insight->ParameterProposal->SetTimerInterval(20);
    }
    // This changes with each Document call, so every helper acts on the editor of the document
    // opened last.
    TSrcEdit* Editor() const { return Form->ActiveEditor(); }
    // A new document of this name holding `text`, with the caret where "|" stands.
    void Document(const std::string& name, const std::string& text)
    {
        // TCaretText takes the "|" out of the text and keeps its place as the caret to set once
        // the file is open.
        const TCaretText document(text);
        // An ASSERT in a helper returns only from the helper; the test goes on and fails again at
        // its next check.
        ASSERT_NE(Open(WriteWork(name, document.Text)), nullptr);
        ASSERT_EQ(Insight->AttachedEditor(), Editor());
        Editor()->SetCaretCoord(document.Caret);
    }
    // The key goes straight to the editor widget, so the test does not depend on which widget has
    // focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(Editor(), key, modifiers); }
    void CtrlSpace() { Key(Qt::Key_Space, Qt::ControlModifier); }
    // n counts from 1, like the editor's coordinates, while Lines().Get counts from 0.
    std::string Line(int n) const { return Editor()->Lines().Get(n - 1); }
    TBufferCoord Caret() const { return Editor()->GetCaretCoord(); }
    bool ListShown() const { return Insight->CompletionProposal->Visible(); }
    bool HintShown() const { return Insight->ParameterProposal->Visible(); }
    // The list's lines without their formatting.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> lines;
        TSrcBaseCompletionProposalForm& form = Insight->CompletionProposal->Form();
        for (int i = 0; i < form.AssignedCount(); ++i)
            lines.push_back(Trim(StripPrettyText(form.AssignedText(i))));
        return lines;
    }
    // Only the first item is the signature; a second item, when present, is the description. Empty
    // when no hint is built.
    std::string Hint() const
    {
        const TStringList& items = Insight->ParameterProposal->ItemList();
        return items.Count() > 0 ? StripPrettyText(items.Get(0)) : std::string();
    }

    TCodeInsight* Insight = nullptr;
};

} // namespace

// "str" is typed before Ctrl+Space, so the list opens already filtered; each line holds " str"
// because the return type comes before the name.
TEST_F(CodeInsightTest, CtrlSpaceOpensThePHPListTypingNarrowsItAndEnterInsertsTheFunctionName)
{
    StartWithData();
    Document("page.php", "<?php\n$x = |;\n?>\n");
    Type("str");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Line(2), "$x = str;");
    const std::vector<std::string> all = Shown();
    EXPECT_GT(all.size(), 20u);
    for (const std::string& line : all)
        EXPECT_NE(line.find(" str"), std::string::npos) << line;
    // After "_re" the first entry is str_repeat; Down selects the second, which Return then
    // inserts as str_replace.
    Type("_re");
    const std::vector<std::string> narrowed = Shown();
    ASSERT_GE(narrowed.size(), 2u);
    EXPECT_LT(narrowed.size(), all.size());
    EXPECT_EQ(narrowed[0], "string str_repeat (string $string, int $times)");
    Key(Qt::Key_Down);
    EXPECT_EQ(Shown()[1].substr(0, 19), "array|string str_re");
    Key(Qt::Key_Return);
    EXPECT_FALSE(ListShown());
    // The name alone: the "(" typed next is the only one, closed once.
    EXPECT_EQ(Line(2), "$x = str_replace;");
    // "$x = " takes 5 columns and "str_replace" 11, so the caret sits at column 17, just before
    // ";".
    EXPECT_EQ(Caret(), MakeBufferCoord(17, 2));
    // The "(" is closed at once: "()" with the caret at 18 between them.
    Type("(");
    EXPECT_EQ(Line(2), "$x = str_replace();");
    EXPECT_EQ(Caret(), MakeBufferCoord(18, 2));
    // The caret between the parentheses brings the function's parameters.
    EXPECT_TRUE(HintShown());
    // The search string uses the same non-breaking blanks as the hint.
    EXPECT_NE(Hint().find("str_replace (array|string\xC2\xA0$search,\xC2\xA0"), std::string::npos) << Hint();
}

// With a single entry left, a typed "(" accepts strlen and adds only that "(": the line shows no
// ")".
TEST_F(CodeInsightTest, AnEndCharacterTypedInTheListKeepsTheFunctionWithoutParentheses)
{
    StartWithData();
    Document("page.php", "<?php\n|\n");
    Type("strle");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Shown(), std::vector<std::string>{"int strlen (string $string)"});
    Type("(");
    EXPECT_EQ(Line(2), "strlen(");
    EXPECT_TRUE(HintShown());
}

// The index is 2 for the first argument, 3 after one comma and 4 after two, as the checks below
// show.
TEST_F(CodeInsightTest, TheParameterHintFollowsTheArgumentIndex)
{
    StartWithData();
    Document("page.php", "<?php\n|\n");
    Type("$a = substr(");
    EXPECT_EQ(Line(2), "$a = substr()");
    ASSERT_TRUE(HintShown());
    // Every blank between the parentheses is a non-breaking one, the one after a comma too.
    EXPECT_EQ(Hint(), "string substr (string\xC2\xA0$string,\xC2\xA0int\xC2\xA0$offset,\xC2\xA0?int\xC2\xA0$length"
                      "\xC2\xA0=\xC2\xA0null)");
    EXPECT_EQ(Insight->ParameterProposal->CurrentIndex(), 2);
    // The hint keeps the editor's focus and its keys.
    EXPECT_TRUE(Editor()->hasFocus());
    Type("$s, ");
    EXPECT_EQ(Insight->ParameterProposal->CurrentIndex(), 3);
    // Inside the nested call the hint switches to strlen.
    Type("strlen($t");
    EXPECT_EQ(Hint(), "int strlen (string\xC2\xA0$string)");
    // Right steps over the ")" closing strlen, back into substr's argument list.
    Key(Qt::Key_Right);
    Type(", ");
    EXPECT_EQ(Hint().substr(0, 13), "string substr");
    EXPECT_EQ(Insight->ParameterProposal->CurrentIndex(), 4);
    EXPECT_EQ(Line(2), "$a = substr($s, strlen($t), )");
    // End leaves the caret after substr's ")", outside any argument list, so the hint closes.
    Key(Qt::Key_End);
    EXPECT_FALSE(HintShown());
    // A semicolon met on the way back shows nothing; an unknown function shows nothing.
    Type(";");
    Key(Qt::Key_Return);
    Type("nosuchfunction(");
    EXPECT_FALSE(HintShown());
    // Asking for the hint directly still finds no signature for an unknown name.
    Insight->ParameterProposal->OpenForEditor();
    EXPECT_FALSE(HintShown());
}

TEST_F(CodeInsightTest, TheHintShowsTheDescriptionWhenAsked)
{
    StartWithData();
    Document("page.php", "<?php\n|\n");
    Type("trim(");
    ASSERT_TRUE(HintShown());
    // trim has no description in the data, so only the signature line is built.
    EXPECT_EQ(Insight->ParameterProposal->ItemList().Count(), 1); // no description
    // Puts a description for strlen straight into the loaded data, looked up by name.
    Insight->Data().PHPDescriptions.Put(Insight->Data().FindPHPName("strlen"), "Length in bytes.");
    Type("strlen(");
    ASSERT_EQ(Insight->ParameterProposal->ItemList().Count(), 2);
    // The description's blanks are non-breaking too.
    EXPECT_EQ(Insight->ParameterProposal->ItemList().Get(1), "Length\xC2\xA0in\xC2\xA0" "bytes.");
    // The hint is rebuilt on caret moves, so Left then Right applies the new setting without
    // retyping.
    Setting("CodeInsight", "DisplayDescription", "0");
    Key(Qt::Key_Left);
    Key(Qt::Key_Right);
    EXPECT_EQ(Insight->ParameterProposal->ItemList().Count(), 1);
    // With hints off, the next caret move hides the hint.
    Setting("CodeInsight", "ParameterHints", "0");
    Key(Qt::Key_Left);
    EXPECT_FALSE(HintShown());
}

TEST_F(CodeInsightTest, TagsCloseThemselves)
{
    StartWithData();
    Document("page.html", "|");
    Type("<div>");
    EXPECT_EQ(Line(1), "<div></div>");
    // The caret stays after "<div>", before the end tag put in for it.
    EXPECT_EQ(Caret(), MakeBufferCoord(6, 1));
    // No end tag is added for "<br>".
    Type("<br>");
    EXPECT_EQ(Line(1), "<div><br></div>");
    Type("<section>");
    EXPECT_EQ(Line(1), "<div><br><section></section></div>");
    // With this on, "<hr>" becomes "<hr />" rather than getting an end tag.
    Insight->SelfClosingTags = true;
    Key(Qt::Key_End);
    Type("<hr>");
    EXPECT_EQ(Line(1), "<div><br><section></section></div><hr />");
    // Nothing closes after "/", "!", "?" or a closing tag.
    Key(Qt::Key_Return);
    Type("<br/></p><!-- x -->");
    EXPECT_EQ(Line(2), "<br/></p><!-- x -->");
    // The end tag goes before text that follows the caret, and undoes with the typing.
    Key(Qt::Key_Return);
    Type("x");
    Key(Qt::Key_Home);
    Type("<p>");
    EXPECT_EQ(Line(3), "<p></p>x");
    Editor()->UndoLastChange();
    EXPECT_EQ(Line(3), "x");
}

TEST_F(CodeInsightTest, ATypedEndTagTakesThePlaceOfTheOneClosingPutIn)
{
    StartWithData();
    Document("page.html", "|");
    // Each string, typed key by key, must come out unchanged: every typed end tag replaces the one
    // put in. "<P>x</p>" shows tag names match in any letter case.
    for (const char* typed : {"<p>x</p>", "<div><b>bold</b> and <li>item</li></div>", "<P>x</p>", "<p></p>after"}) {
        SCOPED_TRACE(typed);
        Editor()->SetAllText("");
        Editor()->SetCaretCoord(MakeBufferCoord(1, 1));
        Type(typed);
        EXPECT_EQ(Line(1), typed);
        // Columns start at 1, so after n characters the caret is at column n + 1.
        EXPECT_EQ(Caret(), MakeBufferCoord(static_cast<int>(std::string(typed).size()) + 1, 1));
    }
    // An end tag that was there before, or one for another tag, is typed as it is.
    Editor()->SetAllText("<p></p>");
    // Column 4 lies between "<p>" and a "</p>" that was already there.
    Editor()->SetCaretCoord(MakeBufferCoord(4, 1));
    Type("</p>");
    EXPECT_EQ(Line(1), "<p></p></p>");
    Editor()->SetAllText("");
    // "</i>" matches no open tag, so the end tags for b and p stay after it.
    Type("<p><b></i>");
    EXPECT_EQ(Line(1), "<p><b></i></b></p>");
    // One undo takes back the ">" that stepped over.
    Editor()->SetAllText("");
    Type("<p>x</p>");
    Editor()->UndoLastChange();
    // The undo takes back only the step over ">", leaving the typed "</p" before the end tag that
    // was put in.
    EXPECT_EQ(Line(1), "<p>x</p</p>");
}

TEST_F(CodeInsightTest, TagsCloseInTheHTMLOfAPHPPageButNotInItsPHP)
{
    StartWithData();
    Document("page.php", "<html>\n|\n<?php\n\n?>\n");
    Type("<b>");
    EXPECT_EQ(Line(2), "<b></b>");
    Editor()->SetCaretCoord(MakeBufferCoord(1, 4));
    Type("if ($a <b>");
    // In PHP "<b>" is not closed, while the "(" is.
    EXPECT_EQ(Line(4), "if ($a <b>)");
}

TEST_F(CodeInsightTest, AnHTMLAttributeAndItsValueComplete)
{
    StartWithData();
    Document("page.html", "<form>\n<input ty|\n</form>\n");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    // "ty" leaves only "type".
    EXPECT_EQ(Shown(), std::vector<std::string>{"type"});
    Key(Qt::Key_Return);
    EXPECT_EQ(Line(2), "<input type=\"\"");
    // "<input type=\"" is 13 characters, so the caret lands between the quotes at column 14.
    EXPECT_EQ(Caret(), MakeBufferCoord(14, 2));
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Shown()[0], "text");
    Type("pa");
    // Tab accepts the entry as Return does; "pa" has filtered to password.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Line(2), "<input type=\"password\"");
    // Tags after "<", in any letter case.
    Key(Qt::Key_End);
    Key(Qt::Key_Return);
    Type("<TEXTA");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Shown(), std::vector<std::string>{"textarea"});
    Key(Qt::Key_Return);
    // The typed "<TEXTA" is replaced by the name in lower case.
    EXPECT_EQ(Line(3), "<textarea");
}

TEST_F(CodeInsightTest, ASpaceInATagOffersTheAttributesAfterTheDelay)
{
    StartWithData();
    Document("page.html", "<table|\n");
    Type(" ");
    // The list opens on the timer, not at once, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return ListShown(); }));
    const std::vector<std::string> shown = Shown();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "cellpadding"), shown.end());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(ListShown());
    // Typing "<" offers the tags after the delay.
    Key(Qt::Key_End);
    Key(Qt::Key_Return);
    Type("<");
    ASSERT_TRUE(WaitFor([&] { return ListShown(); }));
    // The exact number of tag entries the installed data offers after a bare "<"; it changes with
    // that file.
    EXPECT_EQ(Shown().size(), 91u);
    Type("sp");
    EXPECT_EQ(Shown(), std::vector<std::string>{"span"});
}

TEST_F(CodeInsightTest, ACSSPropertyCompletesAndItsValuesFollow)
{
    StartWithData();
    Document("style.css", "p {\n  bord|\n}\n");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Shown()[0], "border");
    Key(Qt::Key_Return);
    EXPECT_EQ(Line(2), "  border: ");
    // The values open by themselves after a property.
    ASSERT_TRUE(WaitFor([&] { return ListShown(); }));
    // A value list that starts with a "[color]" entry.
    EXPECT_EQ(Shown()[0], "[color]");
    Type("so");
    Key(Qt::Key_Return);
    // The accepted value gets a ";" after it.
    EXPECT_EQ(Line(2), "  border: solid;");
}

TEST_F(CodeInsightTest, DashedNamesCompleteAsAWhole)
{
    StartWithData();
    Document("style.css", "p {\n  fo|\n}\n");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    // A dash typed into the list goes on filtering.
    Type("nt-w");
    EXPECT_EQ(Shown(), std::vector<std::string>{"font-weight"});
    Key(Qt::Key_Return);
    EXPECT_EQ(Line(2), "  font-weight: ");
    ASSERT_TRUE(WaitFor([&] { return ListShown(); }));
    Key(Qt::Key_Escape);
    Type("bold;");
    // A name typed up to its dash before the list opens is taken whole.
    Key(Qt::Key_Return);
    // The whole dashed prefix is used, not just the part after the last dash.
    Type("list-style-t");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Shown(), std::vector<std::string>{"list-style-type"});
    Key(Qt::Key_Return);
    EXPECT_EQ(Line(3), "  list-style-type: ");
    // The same holds for an HTML attribute with a dash.
    Document("page.html", "<meta http-e|");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    Key(Qt::Key_Return);
    EXPECT_EQ(Line(1), "<meta http-equiv=\"\"");
}

TEST_F(CodeInsightTest, ACSSValueRequestLooksThePropertyUpByItsWholeName)
{
    StartWithData();
    Document("style.css", "p {\n  border-left: |\n  left: \n}\n");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    // "[color]" comes from border-left's values, so the lookup used "border-left", not "left".
    EXPECT_EQ(Shown()[0], "[color]");
    Key(Qt::Key_Escape);
    // "  left: " is 8 characters, so column 9 is its end.
    Editor()->SetCaretCoord(MakeBufferCoord(9, 3));
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"0", "auto", "inherit"}));
    Key(Qt::Key_Escape);
    // An unknown property offers nothing.
    Editor()->SetCaretCoord(MakeBufferCoord(3, 3));
    // Column 3 is before "left", so the line becomes "  size: left: " and the property is "size".
    Type("size: ");
    CtrlSpace();
    EXPECT_FALSE(ListShown());
}

TEST_F(CodeInsightTest, AColourValueComesFromTheColourDialog)
{
    StartWithData();
    std::vector<int> asked;
    // Stands in for the colour dialog: counts each call, picks clRed and returns true.
    Insight->ColorDialogHook = [&](TColor& color) {
        asked.push_back(1);
        color = clRed;
        return true;
    };
    Document("page.php", "<p style=\"color: |\">\n");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    Key(Qt::Key_Return);
    // The chosen colour is written as "#FF0000" with a ";" after it.
    EXPECT_EQ(Line(1), "<p style=\"color: #FF0000;\">");
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(CodeInsightTest, AnEntityCompletesAfterAnAmpersand)
{
    StartWithData();
    Document("page.html", "<p>|</p>\n");
    Type("&cop");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    // The entry shows the character before its entity; Return puts in only the entity text.
    EXPECT_EQ(Shown(), std::vector<std::string>{"\xC2\xA9&copy;"});
    Key(Qt::Key_Return);
    EXPECT_EQ(Line(1), "<p>&copy;</p>");
}

TEST_F(CodeInsightTest, SettingsSwitchEachLanguageOff)
{
    // Set before the start so the shell reads them when it starts.
    Setting("CodeInsight", "CodeCompletion", "0");
    Setting("CodeInsight", "HTMLCompletion", "0");
    StartWithData();
    Document("page.php", "<p>\n<?php\n|\n");
    Type("str");
    CtrlSpace();
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(Line(3), "str");
    Editor()->SetCaretCoord(MakeBufferCoord(4, 1));
    CtrlSpace();
    EXPECT_FALSE(ListShown());
    // Turning PHP completion back on takes effect at the next Ctrl+Space, without restarting.
    Setting("CodeInsight", "CodeCompletion", "1");
    Editor()->SetCaretCoord(MakeBufferCoord(4, 3));
    CtrlSpace();
    EXPECT_TRUE(ListShown());
}

TEST_F(CodeInsightTest, WithoutDataFilesNothingIsOfferedAndNothingBreaks)
{
    // No InstallData here, so the program has no data files.
    Start();
    Insight = Module->CodeInsight;
    Document("page.php", "<p>\n<?php\n|\n");
    Type("str");
    CtrlSpace();
    EXPECT_FALSE(ListShown());
    Type("substr(");
    EXPECT_FALSE(HintShown());
    Editor()->SetCaretCoord(MakeBufferCoord(4, 1));
    Type("<div>");
    // Without the tag list every tag counts as one with an end tag.
    EXPECT_EQ(Line(1), "<p><div></div>");
}

TEST_F(CodeInsightTest, TheDataFilesAreReadWhenCompletionFirstNeedsThem)
{
    // A start reads none of them: files that come after it are what the first list offers.
    Start();
    Insight = Module->CodeInsight;
    Insight->CompletionProposal->SetTimerInterval(20);
    Document("page.php", "<?php\n|\n");
    // Typing before the data exists does not read it, since no completion is asked for.
    Type("$a = 1;");
    InstallData();
    Type("substr_cou");
    CtrlSpace();
    ASSERT_TRUE(ListShown());
    ASSERT_FALSE(Shown().empty());
    // The first list after install offers substr_count, so reading waited for this first need.
    EXPECT_EQ(Shown()[0].substr(0, 16), "int substr_count");
}

TEST_F(CodeInsightTest, TheActiveDocumentsEditorIsTheOneServed)
{
    StartWithData();
    Document("one.php", "<?php\n|\n");
    TSrcEdit* first = Editor();
    Document("two.html", "|");
    EXPECT_EQ(Insight->AttachedEditor(), Editor());
    EXPECT_NE(Editor(), first);
    // The first editor has its own handlers back: its key press still closes brackets.
    QTest::keyClicks(first, "f(");
    // Lines().Get counts from 0, so this is the document's second line.
    EXPECT_EQ(first->Lines().Get(1), "f()");
    Type("<ul>");
    EXPECT_EQ(Line(1), "<ul></ul>");
    // Closing the attached document leaves nothing behind.
    Answers.push_back(IDNO);
    ASSERT_TRUE(Close(Form->ActiveEditorForm()));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Insight->AttachedEditor(), Editor());
    // Back in one.php, the reattached insight shows hints again.
    Type("substr(");
    EXPECT_TRUE(HintShown());
}

TEST_F(CodeInsightTest, TypedAbbreviationsAreCorrectedAsTheSettingsSay)
{
    StartWithData();
    Document("page.php", "|");
    // why: the document would close each "(" as it is typed
    Form->ActiveEditorForm()->CloseParenthesis = false;
    // Each abbreviation is corrected when the space after it is typed.
    Type("(c) (r) ");
    EXPECT_EQ(Line(1), "\xC2\xA9 \xC2\xAE ");
    // The setting is read at start, hence the Stop and the second StartWithData.
    Stop();
    Setting("AutoCorrection", "Enabled", "0");
    StartWithData();
    Document("other.php", "|");
    Form->ActiveEditorForm()->CloseParenthesis = false;
    Type("(c) ");
    EXPECT_EQ(Line(1), "(c) ");
}

TEST_F(CodeInsightTest, TheCorrectionListLoadsFromAndSavesToItsFileByteForByte)
{
    // Three tab-separated pairs with CRLF line ends; the save must give back these exact bytes.
    const std::string bytes = "teh\tthe\r\n(c)\t\xC2\xA9\r\nTM\t\xE2\x84\xA2\r\n";
    // The user folder is created first so the file can be written into it.
    ForceDirectories(UserFile(""));
    Dir.Write("appdata/Zentu Systems/Zentu/autocorrect.dat", bytes);
    // With case not kept, "Teh" becomes "the", and "tm" matches the "TM" entry.
    Setting("AutoCorrection", "MaintainCase", "0");
    StartWithData();
    ASSERT_EQ(Module->AutoCorrection->Items().Count(), 3);
    Document("page.php", "|");
    Type("Teh tm ");
    EXPECT_EQ(Line(1), "the \xE2\x84\xA2 ");
    Module->AutoCorrection->SaveItemsToFile(UserFile("autocorrect.dat"));
    // A byte-for-byte compare, so separators, line ends and the multibyte text must all survive
    // the round trip.
    EXPECT_EQ(ReadWholeFile(UserFile("autocorrect.dat")), bytes);
}
