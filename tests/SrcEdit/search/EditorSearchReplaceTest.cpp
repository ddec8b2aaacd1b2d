// The editor's search and replace with the plain and the regular-expression engines.

#include "SrcEdit/view/EditorTestSupport.h"

#include "SrcEdit/Source/search/SrcEditRegexSearch.h"
#include "SrcEdit/Source/search/SrcEditSearch.h"

#include "Platform/files/Streams.h"

#include <optional>

namespace {

using F = TSrcEditSearchFlag;

// Builds a flag set from a braced list so the case tables can write Flags({...}); an empty list
// gives a default-constructed set.
TSrcEditSearchFlags Flags(std::initializer_list<TSrcEditSearchFlag> flags)
{
    TSrcEditSearchFlags result;
    for (TSrcEditSearchFlag f : flags)
        result.Include(f);
    return result;
}

// A regular-expression engine whose matching runs out of steps on any line holding "boom".
class RunawayEngine : public TSrcEditRegexSearch {
public:
    using TSrcEditRegexSearch::TSrcEditRegexSearch;
    // Throws before any matching on a line that contains "boom" and otherwise runs the
    // regular-expression engine unchanged, so a replace-all can fail partway with the earlier
    // lines already replaced.
    int FindAllInLine(const std::string& line) override
    {
        if (line.find("boom") != std::string::npos)
            throw ERegExpr("TRegExpr(exec): Match Too Complex", TRegExpr::ErrorMatchTooComplex, 0);
        return TSrcEditRegexSearch::FindAllInLine(line);
    }
};

// Starts every test with the plain engine assigned and unassigns it on teardown, before the base
// teardown, so the editor is not left holding the address of Plain or Regex once the fixture is
// destroyed.
class EditorSearchReplace : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Edit->SetSearchEngine(&Plain);
    }
    void TearDown() override
    {
        Edit->SetSearchEngine(nullptr);
        EditorTest::TearDown();
    }

    // Run after every FindAndReplace, even one that threw: no paint lock may be left held and no
    // undo block left open.
    void ExpectSettled()
    {
        EXPECT_EQ(Edit->PaintLockCount(), 0);
        EXPECT_EQ(Edit->UndoList().BlockCount(), 0);
    }

    // The two engines the tests switch between; they live as long as the fixture, and the editor
    // is only given their addresses.
    TSrcEditSearch Plain;
    TSrcEditRegexSearch Regex;
};

// One row of the main table: a start as a caret or a selection, the engine, search and
// replacement, flags, the value FindAndReplace must return, and the text, selection and caret
// expected afterwards.
struct TReplaceCase {
    const char* What;
    std::string Text;
    // Column first, then line; {1, 1} is the start of the text.
    TBufferCoord Caret;
    std::optional<std::pair<TBufferCoord, TBufferCoord>> Selection;
    // Selection mode, set before selecting; it shapes what a selection-only search covers.
    TSrcSelectionMode Mode;
    bool UseRegex;
    std::string Search;
    std::string Replace;
    TSrcEditSearchFlags Options;
    int Count;
    // Expected text after replacing; find rows leave it empty and the text must stay as it was.
    std::string Result;
    // For a search without replacing: the selected match and where the caret is left.
    std::string Selected;
    // A line of 0 means the caret is not checked after a replace, as in every replace-all row.
    TBufferCoord CaretAfter;
};

TEST_F(EditorSearchReplace, FindsAndReplacesAsTheOptionsSay)
{
    const auto normal = TSrcSelectionMode::smNormal;
    const auto sel = [](int c1, int l1, int c2, int l2) {
        return std::optional<std::pair<TBufferCoord, TBufferCoord>>({MakeBufferCoord(c1, l1), MakeBufferCoord(c2, l2)});
    };
    // Example: in "forward from the caret" the caret is at column 2 of "abc abc", so the search
    // starts past the first abc and selects columns 5 to 7, leaving the caret at 8. In "only
    // matches wholly inside the selection" the range 3..10 cuts into the abc-like runs at 1..3 and
    // 9..11, so only the one at 5..7 is replaced and the count is 1.
    const std::vector<TReplaceCase> cases = {
        // Finding.
        {"forward from the caret", "abc abc\r\nabc", {2, 1}, {}, normal, false, "abc", "", {}, 1, "", "abc", {8, 1}},
        {"nothing before the caret on its line", "abc abc", {6, 1}, {}, normal, false, "abc", "", {}, 0, "", "",
         {6, 1}},
        {"whole scope starts at the top", "abc abc", {6, 1}, {}, normal, false, "abc", "", Flags({F::sfWholeScope}), 1,
         "", "abc", {4, 1}},
        {"backwards leaves the caret at the match start", "abc abc\r\nx", {1, 2}, {}, normal, false, "abc", "",
         Flags({F::sfBackwards}), 1, "", "abc", {5, 1}},
        {"backwards does not take a match through the caret", "abc abc", {7, 1}, {}, normal, false, "abc", "",
         Flags({F::sfBackwards}), 1, "", "abc", {1, 1}},
        {"case is ignored by default", "x ABC", {1, 1}, {}, normal, false, "abc", "", {}, 1, "", "ABC", {6, 1}},
        {"case", "x ABC", {1, 1}, {}, normal, false, "abc", "", Flags({F::sfMatchCase}), 0, "", "", {1, 1}},
        {"a whole word", "cats _cat cat.", {1, 1}, {}, normal, false, "cat", "", Flags({F::sfWholeWord}), 1, "",
         "cat", {14, 1}},
        {"multi-byte text", "\xC3\xA4x \xC3\xA4x", {3, 1}, {}, normal, false, "\xC3\xA4x", "", {}, 1, "",
         "\xC3\xA4x", {8, 1}},
        {"accented letters fold whole", "un CAF\xC3\x89, caf\xC3\xA9", {1, 1}, {}, normal, false, "caf\xC3\xA9", "",
         {}, 1, "", "CAF\xC3\x89", {9, 1}},
        // Replacing.
        {"replace all, matches of other lengths than the pattern", "\xE2\x84\xA6m \xCF\x89M", {1, 1}, {}, normal,
         false, "\xCF\x89m", "x", Flags({F::sfReplaceAll}), 2, "x x", "", {0, 0}},
        {"replace the next one", "a b a b", {2, 1}, {}, normal, false, "a", "X", Flags({F::sfReplace}), 1,
         "a b X b", "", {6, 1}},
        {"replace all by a longer text", "a b a b a", {1, 1}, {}, normal, false, "a", "xx",
         Flags({F::sfReplaceAll, F::sfWholeScope}), 3, "xx b xx b xx", "", {0, 0}},
        {"replace all by a shorter text, backwards", "aa b aa\r\naa", {1, 3}, {}, normal, false, "aa", "y",
         Flags({F::sfReplaceAll, F::sfWholeScope, F::sfBackwards}), 3, "y b y\r\ny", "", {0, 0}},
        {"replace all from the caret", "a a\r\na a", {2, 1}, {}, normal, false, "a", "b", Flags({F::sfReplaceAll}), 3,
         "a b\r\nb b", "", {0, 0}},
        {"replace all whole words, matching case", "cat Cat cats cat", {1, 1}, {}, normal, false, "cat", "dog",
         Flags({F::sfReplaceAll, F::sfWholeWord, F::sfMatchCase}), 2, "dog Cat cats dog", "", {0, 0}},
        {"replace all in multi-byte text", "\xC3\xA4\xC3\xB6\xC3\xA4", {1, 1}, {}, normal, false, "\xC3\xA4", "ae",
         Flags({F::sfReplaceAll}), 2, "ae\xC3\xB6" "ae", "", {0, 0}},
        // Selection only.
        {"only matches wholly inside the selection", "aaa aaa aaa", {1, 1}, sel(3, 1, 10, 1), normal, false, "aaa",
         "X", Flags({F::sfReplaceAll, F::sfSelectionOnly}), 1, "aaa X aaa", "", {0, 0}},
        {"the end of the range moves with the text", "ab ab\r\nab ab", {1, 1}, sel(1, 1, 6, 2), normal, false, "ab",
         "abcd", Flags({F::sfReplaceAll, F::sfSelectionOnly}), 4, "abcd abcd\r\nabcd abcd", "", {0, 0}},
        {"a line selection takes whole lines", "ab ab\r\nab ab\r\nab", {1, 1}, sel(4, 1, 2, 2),
         TSrcSelectionMode::smLine, false, "ab", "X", Flags({F::sfReplaceAll, F::sfSelectionOnly}), 4,
         "X X\r\nX X\r\nab", "", {0, 0}},
        {"a column selection", "xaax\r\nxaax\r\naaaa", {1, 1}, sel(4, 3, 2, 1), TSrcSelectionMode::smColumn, false,
         "aa", "B", Flags({F::sfReplaceAll, F::sfSelectionOnly}), 2, "xBx\r\nxBx\r\naaaa", "", {0, 0}},
        {"without a selection the whole text", "ab ab", {1, 1}, {}, normal, false, "ab", "X",
         Flags({F::sfReplaceAll, F::sfSelectionOnly, F::sfWholeScope}), 2, "X X", "", {0, 0}},
        // Prompting without a handler: as raReplace.
        {"prompt without a handler replaces one", "a a a", {1, 1}, {}, normal, false, "a", "b",
         Flags({F::sfReplace, F::sfPromptReplace}), 1, "b a a", "", {2, 1}},
        {"prompt without a handler replaces all", "a a a", {1, 1}, {}, normal, false, "a", "b",
         Flags({F::sfReplaceAll, F::sfPromptReplace}), 3, "b b b", "", {0, 0}},
        // Regular expressions.
        {"groups", "me@host you@there", {1, 1}, {}, normal, true, "(\\w+)@(\\w+)", "$2 at $1",
         Flags({F::sfReplaceAll}), 2, "host at me there at you", "", {0, 0}},
        {"the whole match", "a1b22", {1, 1}, {}, normal, true, "\\d+", "<$0>", Flags({F::sfReplaceAll}), 2,
         "a<1>b<22>", "", {0, 0}},
        {"accented letters fold in expressions", "\xC3\x9C" "BER \xC3\xBC" "ber", {1, 1}, {}, normal, true,
         "\xC3\xBC" "ber", "<$0>", Flags({F::sfReplaceAll}), 2, "<\xC3\x9C" "BER> <\xC3\xBC" "ber>", "", {0, 0}},
        {"an expression at the line start", "ab\r\nab", {1, 1}, {}, normal, true, "^a", "X",
         Flags({F::sfReplaceAll}), 2, "Xb\r\nXb", "", {0, 0}},
        // Replacements that bring line breaks.
        {"line breaks in the replacement", "a,b,c\r\nd,e", {1, 1}, {}, normal, false, ",", ";\r\n",
         Flags({F::sfReplaceAll}), 3, "a;\r\nb;\r\nc\r\nd;\r\ne", "", {0, 0}},
        {"line breaks, selection only", "a,b,c\r\nd,e\r\nf,g", {1, 1}, sel(1, 1, 4, 2), normal, false, ",", "\r\n",
         Flags({F::sfReplaceAll, F::sfSelectionOnly}), 3, "a\r\nb\r\nc\r\nd\r\ne\r\nf,g", "", {0, 0}},
    };
    for (const TReplaceCase& c : cases) {
        SCOPED_TRACE(c.What);
        SetText(c.Text);
        // Without this the undo checks at the end could go back past c.Text into the steps that
        // SetText made.
        Edit->ClearUndoHistory();
        // The mode is set first so that Select makes the selection in that mode.
        Edit->SetSelectionMode(c.Mode);
        if (c.Selection)
            Select(c.Selection->first, c.Selection->second);
        else
            GoTo(c.Caret.CharIndex, c.Caret.LineNumber);
        // One arm is cast to the common base pointer because the two arms of the conditional
        // operator have different pointer types.
        Edit->SetSearchEngine(c.UseRegex ? static_cast<TSrcEditSearchCustom*>(&Regex) : &Plain);
        EXPECT_EQ(Edit->FindAndReplace(c.Search, c.Replace, c.Options), c.Count);
        ExpectSettled();
        // Find rows must leave the text as it was and are judged by selection and caret alone.
        const bool replacing = c.Options.Contains(F::sfReplace) || c.Options.Contains(F::sfReplaceAll);
        if (!replacing) {
            EXPECT_EQ(Text(), c.Text);
            EXPECT_EQ(Edit->GetSelectedText(), c.Selected);
            EXPECT_EQ(Caret(), c.CaretAfter);
            continue;
        }
        EXPECT_EQ(Text(), c.Result);
        // Checked only for rows that give a caret, the single replacements.
        if (c.CaretAfter.LineNumber > 0) {
            EXPECT_EQ(Caret(), c.CaretAfter);
        }
        // An unprompted replace-all must undo in one step; prompted and single replacements are
        // undone with UndoAll, since with a prompt each replacement may be a step of its own.
        if (c.Options.Contains(F::sfReplaceAll) && !c.Options.Contains(F::sfPromptReplace)) {
            Edit->UndoLastChange();
            EXPECT_EQ(Text(), c.Text) << "replace all is one undo step";
        } else {
            UndoAll();
            EXPECT_EQ(Text(), c.Text);
        }
    }
}

// No sfWholeScope: each successful search selects the occurrence and leaves the caret after it, so
// the next call starts past it, and the loop ends at the first call that does not return 1.
TEST_F(EditorSearchReplace, RepeatedSearchesWalkThroughTheOccurrences)
{
    SetText("x a x a\r\na x");
    std::vector<TBufferCoord> found;
    // Forward over "x a x a" and "a x" this finds (3,1), (7,1) and (1,2) and then stops at the end
    // of the text.
    while (Edit->FindAndReplace("a", "", {}) == 1)
        found.push_back(Edit->GetSelectionStart());
    EXPECT_EQ(found, (std::vector<TBufferCoord>{{3, 1}, {7, 1}, {1, 2}}));
    found.clear();
    while (Edit->FindAndReplace("a", "", Flags({F::sfBackwards})) == 1)
        found.push_back(Edit->GetSelectionStart());
    // The selected occurrence ends at the caret, so going back finds it first.
    EXPECT_EQ(found, (std::vector<TBufferCoord>{{1, 2}, {7, 1}, {3, 1}}));
}

// The handler answers from a script per row. The returned count includes occurrences that were
// skipped or cancelled as well as replaced: "skip twice, then all" returns 4 with two X, and
// "cancel at the second" returns 2 with one X.
TEST_F(EditorSearchReplace, ThePromptDecidesEachReplacement)
{
    struct Case {
        const char* What;
        std::vector<TSrcReplaceAction> Answers;
        TSrcEditSearchFlags Options;
        int Count;
        std::string Result;
        int Asked;
    };
    using A = TSrcReplaceAction;
    // In "all after a single replace" the flags hold only sfReplace, yet a raReplaceAll answer
    // replaces all four with a single prompt.
    const std::vector<Case> cases = {
        {"skip twice, then all", {A::raSkip, A::raSkip, A::raReplaceAll}, Flags({F::sfReplaceAll, F::sfPromptReplace}),
         4, "a a X X", 3},
        {"replace, skip, replace", {A::raReplace, A::raSkip, A::raReplace, A::raSkip},
         Flags({F::sfReplaceAll, F::sfPromptReplace}), 4, "X a X a", 4},
        {"cancel at the second", {A::raReplace, A::raCancel}, Flags({F::sfReplaceAll, F::sfPromptReplace}), 2,
         "X a a a", 2},
        {"one replacement asks once", {A::raSkip}, Flags({F::sfReplace, F::sfPromptReplace}), 1, "a a a a", 1},
        {"all after a single replace", {A::raReplaceAll}, Flags({F::sfReplace, F::sfPromptReplace}), 4, "X X X X", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetText("a a a a");
        Edit->ClearUndoHistory();
        size_t asked = 0;
        std::vector<std::pair<int, int>> where;
        // Captures locals by reference, so it must be cleared before they go out of scope.
        Edit->OnReplaceText = [&](TObject*, const std::string& search, const std::string& replace, int line,
                                  int column, TSrcReplaceAction& action) {
            EXPECT_EQ(search, "a");
            EXPECT_EQ(replace, "X");
            EXPECT_EQ(Edit->GetSelectedText(), "a") << "the occurrence is selected while asking";
            where.emplace_back(line, column);
            // Calls beyond the scripted answers get raCancel, so an unexpected extra prompt ends
            // the search and shows up in the Asked count.
            action = asked < c.Answers.size() ? c.Answers[asked] : A::raCancel;
            ++asked;
        };
        EXPECT_EQ(Edit->FindAndReplace("a", "X", c.Options), c.Count);
        EXPECT_EQ(Text(), c.Result);
        EXPECT_EQ(static_cast<int>(asked), c.Asked);
        ASSERT_FALSE(where.empty());
        EXPECT_EQ(where.front(), std::make_pair(1, 1));
        ExpectSettled();
        UndoAll();
        EXPECT_EQ(Text(), "a a a a");
    }
    // Cleared so that no later test calls a handler whose captured locals no longer exist.
    Edit->OnReplaceText = nullptr;
}

// With no engine even an empty search throws, so the engine is checked before the search text;
// once an engine is assigned, an empty search replaces nothing and returns 0.
TEST_F(EditorSearchReplace, WithoutAnEngineEvenAnEmptySearchRaises)
{
    SetText("abc");
    Edit->SetSearchEngine(nullptr);
    for (const char* search : {"", "a"}) {
        try {
            Edit->FindAndReplace(search, "", {});
            // ADD_FAILURE rather than FAIL, so the loop still goes on to the other search string.
            ADD_FAILURE() << "no exception for \"" << search << "\"";
        } catch (const ESrcEditError& e) {
            EXPECT_EQ(e.Message(), "No search engine has been assigned");
        }
    }
    Edit->SetSearchEngine(&Plain);
    EXPECT_EQ(Edit->FindAndReplace("", "x", Flags({F::sfReplaceAll})), 0);
    EXPECT_EQ(Text(), "abc");
}

// The editor's engine reads back as null once the engine object is destroyed, without any
// SetSearchEngine call in between.
TEST_F(EditorSearchReplace, TheEditorForgetsAnEngineThatIsDestroyed)
{
    auto engine = std::make_unique<TSrcEditSearch>();
    Edit->SetSearchEngine(engine.get());
    engine.reset();
    EXPECT_EQ(Edit->SearchEngine(), nullptr);
}

// Both replace modes return 0 and leave the text, the undo list and the modified flag untouched,
// while a plain search still finds and selects.
TEST_F(EditorSearchReplace, AReadOnlyEditorFindsButRefusesToReplace)
{
    SetText("one two one");
    Edit->SetReadOnly(true);
    EXPECT_EQ(Edit->FindAndReplace("one", "1", Flags({F::sfReplaceAll, F::sfWholeScope})), 0);
    EXPECT_EQ(Edit->FindAndReplace("one", "1", Flags({F::sfReplace, F::sfPromptReplace})), 0);
    EXPECT_EQ(Text(), "one two one");
    EXPECT_FALSE(Edit->UndoList().HasItems());
    EXPECT_FALSE(Edit->ContentModified());
    EXPECT_EQ(Edit->FindAndReplace("one", "", {}), 1);
    EXPECT_EQ(Edit->GetSelectedText(), "one");
}

TEST_F(EditorSearchReplace, AnEngineErrorPropagatesAndLeavesUndoConsistent)
{
    RunawayEngine runaway;
    Edit->SetSearchEngine(&runaway);
    // "a1", "a2" and "a3" come before the "boom" line, so three replacements are made before
    // RunawayEngine throws on the third line.
    const std::string original = "a1 a2\r\na3\r\nboom a4\r\na5";
    SetText(original);
    Edit->ClearUndoHistory();
    try {
        Edit->FindAndReplace("a(\\d)", "b$1", Flags({F::sfReplaceAll, F::sfWholeScope}));
        FAIL() << "no exception";
    } catch (const ERegExpr& e) {
        EXPECT_EQ(e.ErrorNumber(), TRegExpr::ErrorMatchTooComplex);
        EXPECT_EQ(e.Message(), "TRegExpr(exec): Match Too Complex");
    }
    // The paint lock and the undo block must be released on the exception path too.
    ExpectSettled();
    // What was replaced before the error stays, as one undo step.
    EXPECT_EQ(Text(), "b1 b2\r\nb3\r\nboom a4\r\na5");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), original);
    // The replacements made before the error form a single step: one undo reaches the original and
    // nothing more is left to undo.
    EXPECT_FALSE(Edit->UndoAvailable());
    Edit->RedoLastChange();
    EXPECT_EQ(Text(), "b1 b2\r\nb3\r\nboom a4\r\na5");

    // With prompting the replacements so far are each their own step; the editor stays usable.
    SetText(original);
    // Accepts every prompt, so each replacement is made one at a time until the engine throws.
    Edit->OnReplaceText = [](TObject*, const std::string&, const std::string&, int, int, TSrcReplaceAction& action) {
        action = TSrcReplaceAction::raReplace;
    };
    EXPECT_THROW(Edit->FindAndReplace("a(\\d)", "b$1", Flags({F::sfReplaceAll, F::sfPromptReplace, F::sfWholeScope})),
                 ERegExpr);
    Edit->OnReplaceText = nullptr;
    ExpectSettled();
    EXPECT_EQ(Text(), "b1 b2\r\nb3\r\nboom a4\r\na5");
    // UndoAll rather than one undo, because prompted replacements may each be a step of their own.
    UndoAll();
    EXPECT_EQ(Text(), original);
    // The real engine also finds "a4" on the "boom" line, five matches in all, which shows the
    // editor is still usable after the error.
    Edit->SetSearchEngine(&Regex);
    EXPECT_EQ(Edit->FindAndReplace("a(\\d)", "c$1", Flags({F::sfReplaceAll, F::sfWholeScope})), 5);
    EXPECT_EQ(Text(), "c1 c2\r\nc3\r\nboom c4\r\nc5");
}

TEST_F(EditorSearchReplace, AnInvalidExpressionChangesNothing)
{
    Edit->SetSearchEngine(&Regex);
    SetText("abc");
    // "(a" cannot be compiled, so the throw comes before any change and leaves no undo step.
    EXPECT_THROW(Edit->FindAndReplace("(a", "x", Flags({F::sfReplaceAll})), ERegExpr);
    ExpectSettled();
    EXPECT_EQ(Text(), "abc");
    EXPECT_FALSE(Edit->UndoAvailable());
}

} // namespace

TEST_F(EditorSearchReplace, MatchesThatTrimmingTookAfterAReplacementAreNotReplaced)
{
    // Replacing a blank with a line break leaves the blanks after it at the end of a line,
    // where trimming takes them: the matches found among them are gone.
    struct Case {
        const char* What;
        bool UseRegex;
        std::string Search;
        TSrcEditSearchFlags Options;
        int Count;
        std::string Result;
    };
    // Backwards on "a b  ": replacing the blank at column 5 leaves "a b " before the break, and
    // trimming removes the blank at 4; then the one at 2 is replaced, giving two replacements and
    // an empty line.
    const std::vector<Case> cases = {
        {"plain, forwards", false, " ", Flags({F::sfReplaceAll, F::sfWholeScope}), 1, "a\r\nb\r\nc"},
        {"regular expression", true, " ", Flags({F::sfReplaceAll, F::sfWholeScope}), 1, "a\r\nb\r\nc"},
        // The last blank first: the line before it loses its own last blank to trimming.
        {"backwards", false, " ", Flags({F::sfReplaceAll, F::sfWholeScope, F::sfBackwards}), 2, "a\r\nb\r\n\r\nc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Set on each pass; the text is reloaded below so the option applies before the replace.
        Options({eoTrimTrailingSpaces});
        SetText("a b  \r\nc");
        Edit->ClearUndoHistory();
        Edit->SetSearchEngine(c.UseRegex ? static_cast<TSrcEditSearchCustom*>(&Regex) : &Plain);
        // Forward, the first blank becomes a break and the two blanks after "b" end up trailing,
        // so trimming removes them and only one replacement is counted.
        EXPECT_EQ(Edit->FindAndReplace(c.Search, "\r\n", c.Options), c.Count);
        EXPECT_EQ(Text(), c.Result);
        UndoAll();
        EXPECT_EQ(Text(), "a b  \r\nc");
        RedoAll();
        EXPECT_EQ(Text(), c.Result);
        ExpectSettled();
    }
}

namespace {

// `lines` lines of "a x b x" and a last line without a match, as a loaded text is.
std::string ManyMatches(int lines)
{
    // Two "x" per line, so 300 lines give 600 matches.
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "a x b x\r\n";
    return text + "end";
}

std::string Replaced(std::string text, const std::string& search, const std::string& replace)
{
    // Advancing by the replacement's length skips the text just inserted, so a replacement that
    // contains the search is not matched again.
    for (size_t at = 0; (at = text.find(search, at)) != std::string::npos; at += replace.size())
        text.replace(at, search.size(), replace);
    return text;
}

} // namespace

// "yes to all" answers raReplaceAll at the first prompt; with trimming on, the editor replaces one
// match at a time, yet all three must still undo in a single step.
TEST_F(EditorSearchReplace, AReplaceAllIsOneUndoStepWhateverTheUndoLimit)
{
    // 600 matches against a limit of 8 items, replaced all at once, after a Yes to All, and edit
    // by edit (trimming makes the editor replace one match at a time).
    struct Case {
        const char* What;
        TSrcEditSearchFlags Options;
        bool Trim;
    };
    const std::vector<Case> cases = {
        {"replace all", Flags({F::sfReplaceAll, F::sfWholeScope}), false},
        {"yes to all", Flags({F::sfReplace, F::sfReplaceAll, F::sfPromptReplace, F::sfWholeScope}), false},
        {"edit by edit", Flags({F::sfReplaceAll, F::sfWholeScope}), true},
    };
    const std::string original = ManyMatches(300);
    const std::string replaced = Replaced(original, "x", "yz");
    // Shared by all rows, but only the prompting row calls it.
    Edit->OnReplaceText = [](TObject*, const std::string&, const std::string&, int, int, TSrcReplaceAction& action) {
        action = TSrcReplaceAction::raReplaceAll;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Trim)
            Options({eoTrimTrailingSpaces});
        // Eight items are far fewer than 600 replacements, so one undo restoring everything shows
        // the replace-all is a single item.
        Edit->SetMaxUndo(8);
        SetText(original);
        Edit->ClearUndoHistory();
        Edit->SetContentModified(false);
        Type("q");
        // These two steps take the undo history back to the unmodified state; the 600-match step
        // then pushes them out of the limit.
        Key(Qt::Key_Backspace); // two steps before, which the limit pushes out
        EXPECT_EQ(Edit->FindAndReplace("x", "yz", c.Options), 600);
        ExpectSettled();
        EXPECT_EQ(Text(), replaced);
        EXPECT_TRUE(Edit->ContentModified());
        Edit->UndoLastChange();
        EXPECT_EQ(Text(), original) << "one Ctrl+Z gives back every match";
        // The step that led back to the unmodified state is gone, so undoing to the loaded text
        // still counts as modified.
        EXPECT_TRUE(Edit->ContentModified()) << "the steps before are out of reach: the saved state too";
        Edit->RedoLastChange();
        EXPECT_EQ(Text(), replaced);
        EXPECT_FALSE(Edit->RedoAvailable());
        // Turns trimming off for the next row; for rows that never set it, this changes nothing.
        Options({}, {eoTrimTrailingSpaces});
    }
    Edit->OnReplaceText = nullptr;
}

TEST_F(EditorSearchReplace, UndoingEverythingTheLimitKeptLeavesTheDocumentModified)
{
    // Without grouping each typed letter is its own step, so a limit of 3 keeps only "c", "d" and
    // "e": UndoAll undoes 3 and leaves "loadedab", still modified.
    Options({}, {eoGroupUndo});
    Edit->SetMaxUndo(3);
    SetText("loaded");
    Edit->ClearUndoHistory();
    Edit->SetContentModified(false);
    GoTo(7, 1);
    Type("abcde");
    EXPECT_EQ(UndoAll(), 3);
    EXPECT_EQ(Text(), "loadedab");
    EXPECT_TRUE(Edit->ContentModified());
    EXPECT_FALSE(Edit->UndoAvailable());
}

TEST_F(EditorSearchReplace, AReplaceAllGivesWhatReplacingEachMatchInTurnGives)
{
    // The replace-all against the same replacements answered one by one at the prompt, which
    // the editor makes edit by edit; both undo to the text and redo to the result.
    struct Case {
        const char* What;
        bool UseRegex;
        std::string Text;
        TBufferCoord Caret;
        std::optional<std::pair<TBufferCoord, TBufferCoord>> Selection;
        std::string Search;
        std::string Replace;
        TSrcEditSearchFlags Options;
    };
    const auto sel = [](int c1, int l1, int c2, int l2) {
        return std::optional<std::pair<TBufferCoord, TBufferCoord>>({MakeBufferCoord(c1, l1), MakeBufferCoord(c2, l2)});
    };
    // Mixes matches before and after a multi-byte character, an empty line and an uppercase "AB",
    // so the two ways of replacing meet every kind of position.
    const std::string text = "ab ab\r\nxx\r\nab\xC3\xA4" "ab ab\r\n\r\nAB ab";
    const std::vector<Case> cases = {
        {"longer", false, text, {1, 1}, {}, "ab", "wxyz", Flags({F::sfWholeScope})},
        {"shorter", false, text, {1, 1}, {}, "ab", "q", Flags({F::sfWholeScope})},
        {"deleted", false, text, {1, 1}, {}, "ab", "", Flags({F::sfWholeScope})},
        {"matching case", false, text, {1, 1}, {}, "AB", "-", Flags({F::sfWholeScope, F::sfMatchCase})},
        {"whole words", false, text, {1, 1}, {}, "ab", "W", Flags({F::sfWholeScope, F::sfWholeWord})},
        {"from the caret", false, text, {4, 1}, {}, "ab", "Z", {}},
        {"backwards from the caret", false, text, {3, 3}, {}, "ab", "Z", Flags({F::sfBackwards})},
        {"backwards, whole text", false, text, {1, 1}, {}, "ab", "ZZZ", Flags({F::sfBackwards, F::sfWholeScope})},
        {"selection", false, text, {1, 1}, sel(2, 1, 3, 3), "ab", "Z", Flags({F::sfSelectionOnly})},
        {"groups", true, "me@host you@there\r\nno\r\nx@y", {1, 1}, {}, "(\\w+)@(\\w+)", "$2 at $1",
         Flags({F::sfWholeScope})},
        {"line breaks", false, "ab\r\nxx\r\nab ab", {1, 1}, {}, "b", "\r\n", Flags({F::sfWholeScope})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Index 0 holds the unprompted replace-all and index 1 the run that answers each prompt.
        std::string results[2];
        int counts[2] = {0, 0};
        for (int prompted = 0; prompted < 2; ++prompted) {
            SetText(c.Text);
            Edit->ClearUndoHistory();
            if (c.Selection)
                Select(c.Selection->first, c.Selection->second);
            else
                GoTo(c.Caret.CharIndex, c.Caret.LineNumber);
            Edit->SetSearchEngine(c.UseRegex ? static_cast<TSrcEditSearchCustom*>(&Regex) : &Plain);
            Edit->OnReplaceText = nullptr;
            TSrcEditSearchFlags options = c.Options;
            options.Include(F::sfReplaceAll);
            if (prompted) {
                options.Include(F::sfPromptReplace);
                // Answers raReplace every time, so each match is replaced as its own edit.
                Edit->OnReplaceText = [](TObject*, const std::string&, const std::string&, int, int,
                                         TSrcReplaceAction& action) { action = TSrcReplaceAction::raReplace; };
            }
            counts[prompted] = Edit->FindAndReplace(c.Search, c.Replace, options);
            Edit->OnReplaceText = nullptr;
            ExpectSettled();
            results[prompted] = Text();
            UndoAll();
            EXPECT_EQ(Text(), c.Text);
            RedoAll();
            EXPECT_EQ(Text(), results[prompted]);
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(counts[0], counts[1]);
        // Makes sure each row changes the text, so the two results cannot be equal merely because
        // nothing was replaced.
        EXPECT_NE(results[0], c.Text);
    }
}

TEST_F(EditorSearchReplace, AReplaceAllThatBringsLineBreaksGoesOnAfterThem)
{
    // The regular expression's replacement holds a break only on the line with ";".
    Edit->SetSearchEngine(&Regex);
    const std::string original = "a,b\r\nc;d\r\ne,f";
    SetText(original);
    Edit->ClearUndoHistory();
    // After each inserted break the search goes on in the rest of that line: the ",", ";" and ","
    // on the three lines all match, three in all.
    EXPECT_EQ(Edit->FindAndReplace("([,;])", "$1\r\n", Flags({F::sfReplaceAll, F::sfWholeScope})), 3);
    EXPECT_EQ(Text(), "a,\r\nb\r\nc;\r\nd\r\ne,\r\nf");
    Edit->UndoLastChange();
    EXPECT_EQ(Text(), original);
    Edit->RedoLastChange();
    EXPECT_EQ(Text(), "a,\r\nb\r\nc;\r\nd\r\ne,\r\nf");
}

TEST_F(EditorSearchReplace, AReplaceAllKeepsEachLinesBreakAndItsBookmark)
{
    // The bytes mix a CR, an LF and a CRLF break; loading them keeps each line's own break, and
    // FileText writes them back.
    TMemoryStream bytes;
    const std::string file = "ab\rab\nxx\r\nab";
    bytes.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    Edit->Lines().LoadFromStream(bytes);
    Edit->ClearUndoHistory();
    Edit->PlaceBookmark(1, 1, 2);
    EXPECT_EQ(Edit->FindAndReplace("ab", "c", Flags({F::sfReplaceAll, F::sfWholeScope})), 3);
    EXPECT_EQ(Edit->Lines().FileText(), "c\rc\nxx\r\nc");
    ASSERT_NE(Edit->Bookmark(1), nullptr);
    EXPECT_EQ(Edit->Bookmark(1)->Line(), 2);
    Edit->UndoLastChange();
    EXPECT_EQ(Edit->Lines().FileText(), file);
    EXPECT_EQ(Caret(), MakeBufferCoord(1, 1)) << "undo leaves the caret at the first match";
    Edit->RedoLastChange();
    EXPECT_EQ(Edit->Lines().FileText(), "c\rc\nxx\r\nc");
    EXPECT_EQ(Caret(), MakeBufferCoord(2, 4)) << "redo leaves it after the last replacement";
}
