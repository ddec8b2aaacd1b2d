// The multi-language highlighter: the marker search, fragments handed to the highlighter in
// charge, the range encodings that carry schemes and sub-states over line ends, the hooks on its
// highlighters, the scheme setters and the mixed-page golden sample.

#include "SrcEdit/highlighters/HighlighterScan.h"
#include "SrcEdit/highlighters/HighlighterTestSupport.h"
#include "SrcEdit/highlighters/IdePageHighlighter.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterMulti.h"
#include "SrcEdit/Source/regexpr/SrcEditRegExpr.h"
#include "SrcEdit/highlighters/TestHighlighter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// (token text, attribute name or "-")
using Tokens = TAttributePairs;

// The scheme bits of a packed range.
int SchemeOf(TSrcRange range)
{
    // The low four bits hold the scheme number plus one, so 0 means no scheme (-1). For example, a
    // range of 0x32 gives 2 - 1 = scheme 1.
    return static_cast<int>(range & 0xF) - 1;
}

// One token per line; a line of digits sets the range to their value, other lines keep it.
class TStateSyn : public TTestSyn {
public:
    using TTestSyn::TTestSyn;
    // The whole range is the single FState value, so it round-trips unchanged through the
    // multi-highlighter's packing.
    TSrcRange CurrentRange() const override { return FState; }
    void RestoreRange(TSrcRange range) override { FState = range; }
    void ClearRange() override { FState = 0; }
    bool AtLineEnd() const override { return FDone; }
    std::string TokenText() const override { return FDone ? std::string() : FText; }
    // Reports 0 while the single token is current, and the line length once it has been consumed.
    int TokenStart() const override { return FDone ? static_cast<int>(FText.size()) : 0; }
    // Treats the whole fragment as one token. A fragment of digits only, such as "15", sets the
    // range to 15, and an empty fragment is at the line end at once.
    void StartLine(std::string_view lineText, int) override
    {
        FText = std::string(lineText);
        FDone = FText.empty();
        if (!FText.empty() && FText.find_first_not_of("0123456789") == std::string::npos)
            FState = static_cast<TSrcRange>(std::stoul(FText));
    }
    // One advance consumes the only token on the line.
    void AdvanceToken() override { FDone = true; }

private:
    std::string FText;
    // Starts true, so before any StartLine the highlighter reports being at the line end.
    bool FDone = true;
    TSrcRange FState = 0;
};

// Lines of an IDE page, their tokens and the scheme each line ends in.
struct TPageCase {
    const char* Name;
    std::vector<std::string> Lines;
    Tokens Expected;
    // One entry per line, -1 where the line ends in the default highlighter.
    std::vector<int> SchemeAtLineEnd;
};

// Scans all lines and records the range at each line end, then reduces each range to its scheme
// number so line-end schemes can be compared as plain integers.
void ExpectTokensAndSchemes(IdePage& page, const TPageCase& c)
{
    std::vector<TSrcRange> ranges;
    EXPECT_EQ(ScanAttributes(page.Multi, c.Lines, &ranges), c.Expected);
    std::vector<int> schemes;
    for (TSrcRange r : ranges)
        schemes.push_back(SchemeOf(r));
    EXPECT_EQ(schemes, c.SchemeAtLineEnd);
}

} // namespace

// ---- marker search and tokens

TEST(MultiHighlighter, PhpBlockOnOneLine)
{
    IdePage page;
    std::vector<TSrcRange> ranges;
    const Tokens tokens = ScanAttributes(page.Multi, {"<?php echo 1; ?>"}, &ranges);
    EXPECT_EQ(tokens, (Tokens{{"<?php", "Marker"},
                              {" ", "Space"},
                              {"echo", "Reserved Word"},
                              {" ", "Space"},
                              {"1", "Number"},
                              {";", "Symbol"},
                              {" ", "Space"},
                              {"?>", "Marker"}}));
    // The block closes on its own line, so the line ends outside any scheme.
    EXPECT_EQ(SchemeOf(ranges[0]), -1);
    EXPECT_EQ(page.Multi.CurrentScheme(), -1);
    // The start marker and the end marker found on the line.
    EXPECT_EQ(page.Multi.Markers().size(), 2u);
}

TEST(MultiHighlighter, MarkerTokensAndSchemeInCharge)
{
    IdePage page;
    // Clearing first makes the line start in the default highlighter, with no state left from an
    // earlier scan.
    page.Multi.ClearRange();
    page.Multi.StartLine("a<?x?>b", 0);
    std::vector<int> schemes;
    std::vector<int> kinds;
    while (!page.Multi.AtLineEnd()) {
        schemes.push_back(page.Multi.CurrentScheme());
        kinds.push_back(page.Multi.TokenKindCode());
        page.Multi.AdvanceToken();
    }
    // "a" (HTML text), "<?" (marker), "x" (PHP identifier), "?>" (marker), "b" (HTML text)
    EXPECT_EQ(schemes, (std::vector<int>{-1, 1, 1, 1, -1})) << "the end marker still belongs to its scheme";
    // Marker tokens report kind code 0; the other tokens carry the kind code of the highlighter
    // that scanned them.
    EXPECT_EQ(kinds, (std::vector<int>{tkHtmlText, 0, tkPhpIdentifier, 0, tkHtmlText}));
    // Past the last token, TokenStart equals the line length, which is 7 for "a<?x?>b".
    EXPECT_EQ(page.Multi.TokenStart(), 7);
}

TEST(MultiHighlighter, SchemeSelection)
{
    // Going by the expected line-end schemes, the page's schemes are numbered XML 0, PHP 1, script
    // 2, style block 3 and style attribute 4.
    const std::vector<TPageCase> cases = {
        {"an open PHP marker at the line end carries the scheme to the next line",
         {"<p><?", "$a = 'x'; ?>"},
         {{"<", "Symbol"}, {"p", "Reserved Word"}, {">", "Symbol"}, {"<?", "Marker"}, {"$a", "Variable"},
          {" ", "Space"}, {"=", "Symbol"}, {" ", "Space"}, {"'x'", "String"}, {";", "Symbol"}, {" ", "Space"},
          {"?>", "Marker"}},
         {1, -1}},
        {"the XML scheme comes first in the collection",
         {"<?xml version=\"1.0\"?>"},
         {{"<?xml", "Marker"}, {" version=\"1.0\"", "Text"}, {"?>", "Marker"}},
         {-1}},
        {"the first scheme that matches anywhere wins over one further left",
         {"<style>x</style><script>y</script>"},
         {{"<", "Symbol"}, {"style", "Reserved Word"}, {">", "Symbol"}, {"x", "Text"}, {"<", "Symbol"},
          {"/style", "Reserved Word"}, {">", "Symbol"}, {"<script>", "Marker"}, {"y", "Identifier"},
          {"</script>", "Marker"}},
         {-1}},
        {"but a script element before a PHP block on the same line stays a script",
         {"<script>x</script><?php y ?>"},
         {{"<script>", "Marker"}, {"x", "Identifier"}, {"</script>", "Marker"}, {"<?php", "Marker"}, {" ", "Space"},
          {"y", "Identifier"}, {" ", "Space"}, {"?>", "Marker"}},
         {-1}},
        {"markers ignore letter case",
         {"<SCRIPT language=js>var a;", "</Script>"},
         {{"<SCRIPT language=js>", "Marker"}, {"var", "Reserved Word"}, {" ", "Space"}, {"a", "Identifier"},
          {";", "Symbol"}, {"</Script>", "Marker"}},
         {2, -1}},
        {"a style attribute hands its value to CSS and the tag goes on after it",
         {"<p style=\"color: red\" id=x>t"},
         {{"<", "Symbol"}, {"p", "Reserved Word"}, {" ", "Space"}, {"style=\"", "Marker"},
          {"color: red", "Reserved Word"}, {"\"", "Marker"}, {" ", "Space"}, {"id", "Identifier"}, {"=", "Symbol"},
          {"x", "Value"}, {">", "Symbol"}, {"t", "Text"}},
         {-1}},
        {"a question mark and bracket inside a PHP string still end the scheme",
         {"<?php echo \"?>\"; ?>"},
         {{"<?php", "Marker"}, {" ", "Space"}, {"echo", "Reserved Word"}, {" ", "Space"}, {"\"", "String"},
          {"?>", "Marker"}, {"\"; ?>", "Text"}},
         {-1}},
        {"a line comment ends at the PHP end marker too",
         {"<?php // x ?> y"},
         {{"<?php", "Marker"}, {" ", "Space"}, {"// x ", "Comment"}, {"?>", "Marker"}, {" y", "Text"}},
         {-1}},
        {"a style block runs over lines",
         {"<style type=\"text/css\">", "p { color: red }", "</style>x"},
         {{"<style type=\"text/css\">", "Marker"}, {"p ", "Reserved Word"}, {"{", "Symbol"}, {" ", "Space"},
          {"color", "Property"}, {":", "Symbol"}, {" ", "Space"}, {"red ", "Value"}, {"}", "Symbol"},
          {"</style>", "Marker"}, {"x", "Text"}},
         {3, 3, -1}},
    };
    for (const TPageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh page for each case, so no range from the previous case carries over.
        IdePage page;
        ExpectTokensAndSchemes(page, c);
    }
}

TEST(MultiHighlighter, SkipsSchemesThatCannotTakePart)
{
    IdePage page;
    // With PHP disabled, "<?php" falls to the HTML highlighter and splits into a symbol and an
    // identifier.
    page.Php.SetEnabled(false);
    EXPECT_EQ(ScanAttributes(page.Multi, {"<?php"}), (Tokens{{"<", "Symbol"}, {"?php", "Identifier"}}))
        << "a disabled highlighter's scheme is skipped";
    page.Php.SetEnabled(true);
    page.Multi.Schemes().SchemeAt(1)->SetEndExpr("");
    EXPECT_EQ(ScanAttributes(page.Multi, {"<?php"}), (Tokens{{"<", "Symbol"}, {"?php", "Identifier"}}))
        << "a scheme without an end expression is skipped";
    page.Multi.Schemes().SchemeAt(1)->SetEndExpr("\\?>");
    // The expression is valid again, but the scheme now points at the multi-highlighter itself,
    // and this too must leave "<?php" to HTML.
    page.Multi.Schemes().SchemeAt(1)->SetHighlighter(&page.Multi);
    EXPECT_EQ(ScanAttributes(page.Multi, {"<?php"}), (Tokens{{"<", "Symbol"}, {"?php", "Identifier"}}))
        << "a scheme cannot hand its text back to the multi-language highlighter itself";
}

TEST(MultiHighlighter, WithoutDefaultHighlighterTheLineIsOneToken)
{
    TSrcPHPSyn php;
    TSrcMultiSyn multi;
    // No default highlighter is set, only one PHP scheme.
    AddScheme(multi, "PHP", "<\\?", "\\?>", &php);
    multi.ClearRange();
    multi.StartLine("a <? b ?>", 0);
    ASSERT_FALSE(multi.AtLineEnd());
    // The whole line is one token even though it holds PHP markers.
    EXPECT_EQ(multi.TokenText(), "a <? b ?>");
    EXPECT_EQ(multi.TokenAttri(), nullptr);
    EXPECT_EQ(multi.TokenKindCode(), 0);
    EXPECT_EQ(multi.TokenStart(), 0);
    multi.AdvanceToken();
    EXPECT_TRUE(multi.AtLineEnd());
}

TEST(MultiHighlighter, CheckMarkerEventsMayMoveMarkers)
{
    IdePage page;
    std::vector<int> lines;
    // The hook gets the sender, the 1-based start position, the marker length, the marker text and
    // the line index, all by reference where they can be changed.
    page.Multi.Schemes().SchemeAt(1)->OnCheckStartMarker = [&](TSrcMultiSyn* sender, int& startPos, int& markerLen,
                                                                std::string& text, int line) {
        EXPECT_EQ(sender, &page.Multi);
        lines.push_back(line);
        // Shortening the marker to two characters leaves "php" to the PHP highlighter, which then
        // scans it as an identifier.
        markerLen = 2; // only "<?" is the marker; "php" goes to PHP
        text = text.substr(0, 2);
        EXPECT_EQ(startPos, 1);
    };
    page.Multi.ClearRange();
    page.Multi.StartLine("<?php x", 7);
    // Running to the line end drives the marker search, so the hook fires and receives the line
    // index 7 that StartLine was given.
    page.Multi.SkipToLineEnd();
    EXPECT_EQ(lines, (std::vector<int>{7}));
    EXPECT_EQ(ScanAttributes(page.Multi, {"<?php x"}),
              (Tokens{{"<?", "Marker"}, {"php", "Identifier"}, {" ", "Space"}, {"x", "Identifier"}}));

    // an event that pushes a marker past the line end or over the previous one cannot break the line
    page.Multi.Schemes().SchemeAt(1)->OnCheckEndMarker = [](TSrcMultiSyn*, int& startPos, int& markerLen,
                                                             std::string&, int) {
        startPos = 1;
        markerLen = 100;
    };
    // The line still comes out whole: after the "<?" marker, all remaining text becomes a single
    // marker token.
    EXPECT_EQ(ScanAttributes(page.Multi, {"<?php x ?>y"}),
              (Tokens{{"<?", "Marker"}, {"php x ?>y", "Marker"}}));
}

// ---- the two faults mended

TEST(MultiHighlighter, ExpressionsThatMatchTheEmptyStringStillEndTheSearch)
{
    TSrcHTMLSyn html;
    TTestSyn test;
    TSrcMultiSyn multi;
    multi.SetDefaultHighlighter(&html);
    // "a*" and "b*" can match the empty string, yet the search must still find "aa" and "bb" and
    // go on. Lines without any a or b stay plain text, and the empty line yields no token.
    AddScheme(multi, "runs", "a*", "b*", &test);
    EXPECT_EQ(ScanAttributes(multi, {"xaayybbz", "nothing to see", ""}),
              (Tokens{{"x", "Text"}, {"aa", "Marker"}, {"yy", "Identifier"}, {"bb", "Marker"}, {"z", "Text"},
                      {"nothing to see", "Text"}}));
    // an expression that only ever matches the empty string opens nothing
    multi.Schemes().SchemeAt(0)->SetStartExpr("^");
    EXPECT_EQ(ScanAttributes(multi, {"abc"}), (Tokens{{"abc", "Text"}}));
    // "\b" matches only empty word boundaries, so again no scheme opens.
    multi.Schemes().SchemeAt(0)->SetStartExpr("\\b");
    EXPECT_EQ(ScanAttributes(multi, {"ab cd"}), (Tokens{{"ab cd", "Text"}}));
}

TEST(MultiHighlighter, PhpBlocksOpenInsideScriptAndStyleElements)
{
    // In the last two cases, line-end schemes step through nested states. A PHP comment inside a
    // script ends its line in PHP (1), and the script (2) follows once the block closes. A stray
    // "?>" with no open block is plain text.
    const std::vector<TPageCase> cases = {
        {"a PHP block inside a script element, and the script goes on after it",
         {"<script>var s = <?php echo $a; ?>;</script>x"},
         {{"<script>", "Marker"}, {"var", "Reserved Word"}, {" ", "Space"}, {"s", "Identifier"}, {" ", "Space"},
          {"=", "Symbol"}, {" ", "Space"}, {"<?php", "Marker"}, {" ", "Space"}, {"echo", "Reserved Word"},
          {" ", "Space"}, {"$a", "Variable"}, {";", "Symbol"}, {" ", "Space"}, {"?>", "Marker"}, {";", "Symbol"},
          {"</script>", "Marker"}, {"x", "Text"}},
         {-1}},
        {"the block's end marker and the script's follow one another",
         {"<script><?php f(); ?></script>"},
         {{"<script>", "Marker"}, {"<?php", "Marker"}, {" ", "Space"}, {"f", "Identifier"}, {"(", "Symbol"},
          {")", "Symbol"}, {";", "Symbol"}, {" ", "Space"}, {"?>", "Marker"}, {"</script>", "Marker"}},
         {-1}},
        {"a script end inside the PHP block belongs to PHP",
         {"<script><?php $t = '</script>'; ?>x</script>"},
         {{"<script>", "Marker"}, {"<?php", "Marker"}, {" ", "Space"}, {"$t", "Variable"}, {" ", "Space"},
          {"=", "Symbol"}, {" ", "Space"}, {"'</script>'", "String"}, {";", "Symbol"}, {" ", "Space"},
          {"?>", "Marker"}, {"x", "Identifier"}, {"</script>", "Marker"}},
         {-1}},
        {"a PHP block inside a style element and inside a style attribute",
         {"<style>p { color: <?= $c ?> }</style><p style=\"width: <?php echo $w ?>\">"},
         {{"<style>", "Marker"}, {"p ", "Reserved Word"}, {"{", "Symbol"}, {" ", "Space"}, {"color", "Property"},
          {":", "Symbol"}, {" ", "Space"}, {"<?", "Marker"}, {"=", "Symbol"}, {" ", "Space"}, {"$c", "Variable"},
          {" ", "Space"}, {"?>", "Marker"}, {" ", "Space"}, {"}", "Symbol"}, {"</style>", "Marker"},
          {"<", "Symbol"}, {"p", "Reserved Word"}, {" ", "Space"}, {"style=\"", "Marker"}, {"width: ", "Reserved Word"},
          {"<?php", "Marker"}, {" ", "Space"}, {"echo", "Reserved Word"},
          {" ", "Space"}, {"$w", "Variable"}, {" ", "Space"}, {"?>", "Marker"}, {"\"", "Marker"},
          {">", "Symbol"}},
         {-1}},
        {"a PHP block over lines inside a script: each line end keeps both schemes",
         {"<script>a(", "<?php /* x", "y */ ?> b);", "</script>"},
         {{"<script>", "Marker"}, {"a", "Identifier"}, {"(", "Symbol"}, {"<?php", "Marker"}, {" ", "Space"},
          {"/* x", "Comment"}, {"y */", "Comment"}, {" ", "Space"}, {"?>", "Marker"}, {" ", "Space"},
          {"b", "Identifier"}, {")", "Symbol"}, {";", "Symbol"}, {"</script>", "Marker"}},
         {2, 1, 2, -1}},
        // wp-login.php of Debian's wordpress package
        {"the login script of wordpress",
         {"\t\t?>", "\t\t<script type=\"text/javascript\">", "\t\t\t<?php echo $login_script; ?>", "\t\t</script>",
          "\t\t<?php"},
         {{"\t", "Space"}, {"\t", "Space"}, {"?>", "Text"}, {"\t", "Space"}, {"\t", "Space"},
          {"<script type=\"text/javascript\">", "Marker"}, {"\t\t\t", "Space"},
          {"<?php", "Marker"}, {" ", "Space"}, {"echo", "Reserved Word"}, {" ", "Space"},
          {"$login_script", "Variable"}, {";", "Symbol"}, {" ", "Space"}, {"?>", "Marker"}, {"\t\t", "Space"},
          {"</script>", "Marker"}, {"\t", "Space"}, {"\t", "Space"}, {"<?php", "Marker"}},
         {-1, 2, 2, -1, 1}},
    };
    for (const TPageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        IdePage page;
        ExpectTokensAndSchemes(page, c);
        // the editor restarts at any line from its stored range
        std::string text;
        // The joined text gives the rescan check the same lines as one document.
        for (const std::string& line : c.Lines)
            text += line + "\n";
        ExpectRescanAgrees(page.Multi, text);
    }
    // without the setting PHP inside a script is script text, as before
    IdePage plain;
    // With opening inside other schemes turned off, "<?php ?>" inside the script is scanned by the
    // script highlighter as symbols and an identifier.
    plain.Multi.Schemes().SchemeAt(1)->SetOpensInsideSchemes(false);
    EXPECT_EQ(ScanAttributes(plain.Multi, {"<script>", "<?php ?>", "</script>"}),
              (Tokens{{"<script>", "Marker"}, {"<", "Symbol"}, {"?", "Symbol"}, {"php", "Identifier"}, {" ", "Space"},
                      {"?", "Symbol"}, {">", "Symbol"}, {"</script>", "Marker"}}));
}

TEST(MultiHighlighter, PackedRangeKeepsTheInterruptedScheme)
{
    // PHP interrupts CSS inside a comment, CSS stands inside a tag of the page; PHP's own comment
    // runs over the line end.
    IdePage page;
    const std::vector<std::string> lines = {"<a <style>p { /* <?php /* x", "*/ ?> y */ }</style> b>"};
    std::vector<TSrcRange> ranges;
    // Only the first line is scanned, so the range at its end holds all the interrupted states.
    ScanAttributes(page.Multi, {lines[0]}, &ranges);
    // The CSS state while inside its comment must be nonzero, or its return after the restore
    // would prove nothing.
    const TSrcRange cssInComment = page.Css.CurrentRange();
    ASSERT_NE(cssInComment, 0u);
    // Every highlighter is cleared so that the states read after the restore can come only from
    // the one packed range.
    page.Multi.ClearRange();
    page.Css.ClearRange();
    page.Php.ClearRange();
    // The single value brings back the current scheme (PHP, 1), the interrupted scheme (style
    // block, 3), PHP's comment state, CSS's comment state and HTML's tag-parameter state.
    page.Multi.RestoreRange(ranges[0]);
    EXPECT_EQ(page.Multi.CurrentScheme(), 1);
    EXPECT_EQ(page.Multi.OuterScheme(), 3);
    EXPECT_EQ(page.Php.CurrentRange(), static_cast<TSrcRange>(rsPhpComment));
    EXPECT_EQ(page.Css.CurrentRange(), cssInComment);
    EXPECT_EQ(page.Html.CurrentRange(), static_cast<TSrcRange>(rsHtmlParam));
    EXPECT_EQ(page.Multi.CurrentRange(), ranges[0]);
    // Both lines are rescanned from the start, and only the tokens of the second line's end are
    // compared.
    const Tokens second = ScanAttributes(page.Multi, lines);
    const Tokens expectedEnd = {{"*/", "Comment"},   {" ", "Space"},   {"?>", "Marker"},  {" y */", "Comment"},
                                {" ", "Space"},      {"}", "Symbol"},  {"</style>", "Marker"}, {" ", "Space"},
                                {"b", "Identifier"}, {">", "Symbol"}};
    ASSERT_GE(second.size(), expectedEnd.size());
    EXPECT_EQ(Tokens(second.end() - static_cast<std::ptrdiff_t>(expectedEnd.size()), second.end()), expectedEnd);
    // Once the style element has closed, no interrupted scheme is left.
    EXPECT_EQ(page.Multi.OuterScheme(), -1);
}

TEST(MultiHighlighter, XmlStatesAboveFifteenSurviveTheLineEnd)
{
    IdePage page;
    const std::vector<std::string> lines = {"<?xml <!DOCTYPE r [", "<!ENTITY e \"x\">", "]> ?>after"};
    std::vector<TSrcRange> ranges;
    ScanAttributes(page.Multi, lines, &ranges);
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(SchemeOf(ranges[0]), 0);
    // restore each stored range alone, as the editor does after an edit
    page.Multi.RestoreRange(ranges[0]);
    EXPECT_EQ(page.Multi.CurrentScheme(), 0);
    EXPECT_EQ(page.Xml.CurrentRange(), static_cast<TSrcRange>(rsDocTypeSquareBraces));
    EXPECT_EQ(page.Html.CurrentRange(), static_cast<TSrcRange>(rsHtmlText));
    page.Multi.StartLine(lines[2], 2);
    // Starting the third line from that state yields "]" as the first token, which shows the
    // subset state continued.
    EXPECT_EQ(page.Multi.TokenText(), "]") << "the DOCTYPE subset goes on";
    page.Multi.SkipToLineEnd();
    // Running the line to its end reproduces the range the full scan stored for it.
    EXPECT_EQ(page.Multi.CurrentRange(), ranges[2]);
    ExpectRescanAgrees(page.Multi, "<?xml <!DOCTYPE r [\n<!ENTITY e \"x\">\n]> ?>after\n<?xml <!DOCTYPE s\n>?>");

    // A DOCTYPE with no subset restores to the plain DOCTYPE state instead of the subset state.
    ScanAttributes(page.Multi, {"<?xml <!DOCTYPE s"}, &ranges);
    page.Multi.ClearRange();
    page.Multi.RestoreRange(ranges[0]);
    EXPECT_EQ(page.Xml.CurrentRange(), static_cast<TSrcRange>(rsDocType));
}

TEST(MultiHighlighter, AnEmptyFirstTokenOfALineMovesOn)
{
    // A highlighter whose first token is empty (as the XML highlighter's text token before an
    // entity can be): the next AdvanceToken must go on, not hand the line over again.
    class TEmptyFirstSyn : public TStateSyn {
    public:
        using TStateSyn::TStateSyn;
        // Phase 0 is an empty token, phase 1 is the whole fragment and phase 2 is the line end;
        // the highlighter starts in phase 2, at the line end.
        bool AtLineEnd() const override { return FPhase == 2; }
        std::string TokenText() const override { return FPhase == 1 ? FText : std::string(); }
        int TokenStart() const override { return FPhase == 2 ? static_cast<int>(FText.size()) : 0; }
        void StartLine(std::string_view lineText, int) override
        {
            FText = std::string(lineText);
            FPhase = 0;
        }
        // An empty fragment jumps straight to the line end after its empty token; otherwise each
        // advance moves one phase on.
        void AdvanceToken() override { FPhase = FText.empty() ? 2 : FPhase + 1; }

    private:
        std::string FText;
        int FPhase = 2;
    };
    TSrcHTMLSyn html;
    TEmptyFirstSyn empty;
    TSrcMultiSyn multi;
    multi.SetDefaultHighlighter(&html);
    AddScheme(multi, "empty", "\\[", "\\]", &empty);
    // After "[", the first line's empty rest gives one empty token and the second line gives a
    // second one before "abc ". None of these tokens has an attribute, shown as "-".
    EXPECT_EQ(ScanAttributes(multi, {"[", "abc ] d"}),
              (Tokens{{"[", "Marker"}, {"", "-"}, {"", "-"}, {"abc ", "-"}, {"]", "Marker"}, {" d", "Text"}}));
}

TEST(MultiHighlighter, PackedRangeKeepsEveryFieldApart)
{
    // The default highlighter stands inside a tag (range 3) when the scheme opens; the scheme's
    // highlighter ends the line in states up to the widest the field holds.
    TSrcHTMLSyn html;
    TStateSyn state;
    TTestSyn other;
    TSrcMultiSyn multi;
    multi.SetDefaultHighlighter(&html);
    AddScheme(multi, "other", "\\{", "\\}", &other);
    AddScheme(multi, "state", "\\[", "\\]", &state);
    // The values sit at the field's edges: 15 and 16 cross four bits, 17 and 18 lie just past 16,
    // and 0xFFF is the widest value the field holds.
    for (TSrcRange value : {0u, 1u, 15u, 16u, 17u, 18u, 0x505u, 0xFFFu}) {
        SCOPED_TRACE(value);
        // The digits after "[" set the state highlighter's range to the value, and "] x>" closes
        // the scheme inside the still-open tag.
        const std::vector<std::string> lines = {"<a [" + std::to_string(value), "] x>"};
        std::vector<TSrcRange> ranges;
        const Tokens tokens = ScanAttributes(multi, lines, &ranges);
        EXPECT_EQ(tokens.back(), (std::pair<std::string, std::string>{">", "Symbol"}));
        EXPECT_EQ(tokens[tokens.size() - 2], (std::pair<std::string, std::string>{"x", "Identifier"}))
            << "the tag goes on after the scheme";
        multi.ClearRange();
        // The state is zeroed before the restore so that the value checked next can come only from
        // the packed range.
        state.RestoreRange(0);
        multi.RestoreRange(ranges[0]);
        // "state" is scheme 1 because it was added after "other".
        EXPECT_EQ(multi.CurrentScheme(), 1);
        EXPECT_EQ(state.CurrentRange(), value);
        EXPECT_EQ(html.CurrentRange(), static_cast<TSrcRange>(rsHtmlParam));
        EXPECT_EQ(multi.CurrentRange(), ranges[0]);
    }
    // a range wider than the field is cut to it without touching the other fields
    multi.ClearRange();
    // Five tokens: "<", "a", " ", the "[" marker and "70000".
    EXPECT_EQ(ScanAttributes(multi, {"<a [70000"}).size(), 5u);
    const TSrcRange wide = multi.CurrentRange();
    multi.RestoreRange(wide);
    EXPECT_EQ(multi.CurrentScheme(), 1);
    EXPECT_EQ(html.CurrentRange(), static_cast<TSrcRange>(rsHtmlParam));
    // 70000 is 0x11170, so only 0x170 (368) survives the twelve-bit field.
    EXPECT_EQ(state.CurrentRange(), 70000u & 0xFFFu);
}

TEST(MultiHighlighter, ManySchemesFitThePackedRange)
{
    TSrcHTMLSyn html;
    TStateSyn state;
    TSrcMultiSyn multi;
    multi.SetDefaultHighlighter(&html);
    // Sixteen schemes, numbered 0 to 15, all using the state highlighter.
    for (int i = 0; i < 16; ++i)
        AddScheme(multi, "s" + std::to_string(i), "<" + std::to_string(i) + ">", "</" + std::to_string(i) + ">",
                  &state);
    std::vector<TSrcRange> ranges;
    // Scheme 14 is stored as 15, the largest value four bits hold, and "9" sets the state to 9.
    ScanAttributes(multi, {"<14>9", "</14>"}, &ranges);
    multi.RestoreRange(ranges[0]);
    EXPECT_EQ(multi.CurrentScheme(), 14);
    EXPECT_EQ(state.CurrentRange(), 9u);
    // scheme 15 has no room: the next line starts in the default highlighter, in the state it
    // had before the scheme began
    ScanAttributes(multi, {"<a <15>9"}, &ranges);
    multi.RestoreRange(ranges[0]);
    EXPECT_EQ(multi.CurrentScheme(), -1);
    EXPECT_EQ(html.CurrentRange(), static_cast<TSrcRange>(rsHtmlParam));
}

// ---- other range encodings

TEST(MultiHighlighter, NestedEncodingForANestedMultiHighlighter)
{
    TSrcHTMLSyn html;
    TSrcPHPSyn php;
    TSrcMultiSyn inner;
    inner.SetDefaultHighlighter(&php);
    TSrcMultiSyn outer;
    outer.SetDefaultHighlighter(&html);
    ChangeListener listener;
    outer.AddAttriChangeHook(listener.Method());
    // Giving a scheme a multi-highlighter of its own switches the outer one to the nested
    // encoding.
    AddScheme(outer, "inner", "\\[", "\\]", &inner);
    EXPECT_EQ(listener.Senders.back(), &outer) << "the change of encoding is reported";
    std::vector<TSrcRange> ranges;
    EXPECT_EQ(ScanAttributes(outer, {"x [ /* a", "b */ ] y"}, &ranges),
              (Tokens{{"x ", "Text"}, {"[", "Marker"}, {" ", "Space"}, {"/* a", "Comment"}, {"b */", "Comment"},
                      {" ", "Space"}, {"]", "Marker"}, {" y", "Text"}}));
    // Here the low four bits are 2 instead of the packed encoding's scheme-plus-one, and the inner
    // range fills the bits above them.
    EXPECT_EQ(ranges[0], 2u + 16u * (rsPhpComment << 16)) << "scheme 0, the inner (packed) range above it";
    outer.RestoreRange(ranges[0]);
    EXPECT_EQ(outer.CurrentScheme(), 0);
    EXPECT_EQ(php.CurrentRange(), static_cast<TSrcRange>(rsPhpComment));
    // With plain PHP in place of the inner multi-highlighter, the packed encoding returns.
    outer.Schemes().SchemeAt(0)->SetHighlighter(&php);
    outer.ClearRange();
    ScanAttributes(outer, {"[ /* a"}, &ranges);
    EXPECT_EQ(SchemeOf(ranges[0]), 0) << "without a nested highlighter the packed encoding is back";
    // Bits 4 to 15 carry the scheme highlighter's own range.
    EXPECT_EQ(ranges[0] >> 4 & 0xFFF, static_cast<TSrcRange>(rsPhpComment));
}

TEST(MultiHighlighter, CustomEncodingDoesTheWholeWork)
{
    IdePage page;
    std::vector<TRangeOperation> operations;
    TSrcRange stored = 0;
    // The callback fills the range on roGet and records the incoming one on roSet, so the built-in
    // encoding is bypassed both ways.
    page.Multi.SetOnCustomRange([&](TSrcMultiSyn* sender, TRangeOperation operation, TSrcRange& range) {
        operations.push_back(operation);
        if (operation == roGet)
            range = 1000 + static_cast<TSrcRange>(sender->CurrentScheme() + 1);
        else
            stored = range;
    });
    page.Multi.StartLine("<?php", 0);
    page.Multi.SkipToLineEnd();
    // After "<?php" the current scheme is 1, so the callback returns 1000 + 2 = 1002.
    EXPECT_EQ(page.Multi.CurrentRange(), 1002u);
    page.Multi.RestoreRange(77);
    EXPECT_EQ(stored, 77u);
    EXPECT_EQ(operations, (std::vector<TRangeOperation>{roGet, roSet}));
    // Removing the callback brings back the packed encoding, whose scheme bits show PHP.
    page.Multi.SetOnCustomRange(nullptr);
    EXPECT_EQ(SchemeOf(page.Multi.CurrentRange()), 1) << "the packed encoding is back";
}

// ---- attributes, hooks and setters

TEST(MultiHighlighter, AttributeList)
{
    IdePage page;
    TSrcMultiSyn& multi = page.Multi;
    // One marker attribute for each of the five schemes comes first, then each highlighter's
    // attributes in scheme order. CSS is counted twice because two schemes use it.
    const int expected = 5 + page.Html.AttriCount() + page.Xml.AttriCount() + page.Php.AttriCount() +
                         page.JScript.AttriCount() + 2 * page.Css.AttriCount();
    EXPECT_EQ(multi.AttriCount(), expected);
    EXPECT_EQ(multi.AttriByIndex(0), multi.Schemes().SchemeAt(0)->MarkerAttri());
    EXPECT_EQ(multi.AttriByIndex(5), page.Html.AttriByIndex(0));
    EXPECT_EQ(multi.AttriByIndex(5 + page.Html.AttriCount()), page.Xml.AttriByIndex(0));
    EXPECT_EQ(multi.AttriByIndex(expected - 1), page.Css.AttriByIndex(page.Css.AttriCount() - 1));
    // An index one past the end gives null, while a negative index throws.
    EXPECT_EQ(multi.AttriByIndex(expected), nullptr);
    EXPECT_THROW(multi.AttriByIndex(-1), EListError);

    TScheme* php = multi.Schemes().SchemeAt(1);
    EXPECT_EQ(php->MarkerAttri()->Name(), "Marker");
    EXPECT_EQ(php->MarkerAttri()->Background(), static_cast<TColor>(8421631));
    EXPECT_TRUE(php->MarkerAttri()->Style().Contains(fsBold));
    EXPECT_TRUE(multi.Schemes().SchemeAt(4)->MarkerAttri()->Style().Empty());
    EXPECT_EQ(multi.GetLanguageTitle(), "General Multi-Highlighter");
    // The class is absent from the highlighter list.
    EXPECT_LT(HighlighterList().IndexOf(TSrcMultiSyn::StaticClass()), 0) << "the class is not registered";

    // role and word characters follow the highlighter in charge
    multi.ClearRange();
    // Before any scheme opens, the keyword role comes from the default HTML highlighter.
    EXPECT_EQ(multi.RoleAttri(arKeyword), page.Html.KeyAttri());
    multi.StartLine("<?php", 0);
    multi.SkipToLineEnd();
    // After "<?php", PHP is in charge, so its keyword attribute and word characters are the ones
    // reported.
    EXPECT_EQ(multi.RoleAttri(arKeyword), page.Php.KeyAttri());
    EXPECT_EQ(multi.IdentifierChars(), page.Php.IdentifierChars());
}

TEST(MultiHighlighter, HooksFollowTheHighlighters)
{
    ChangeListener listener;
    auto html = std::make_unique<TSrcHTMLSyn>();
    auto css = std::make_unique<TSrcCssSyn>();
    TSrcMultiSyn multi;
    multi.SetDefaultHighlighter(html.get());
    TScheme* block = AddScheme(multi, "block", "<style>", "</style>", css.get());
    TScheme* attribute = AddScheme(multi, "attribute", "style=\"", "\"", css.get());
    // The hook is added after the schemes, so only the changes made later are recorded.
    multi.AddAttriChangeHook(listener.Method());

    html->KeyAttri()->SetForeground(clRed);
    ASSERT_EQ(listener.Senders.size(), 1u);
    // The sender is the changed attribute itself, not the multi-highlighter.
    EXPECT_EQ(listener.Senders[0], html->KeyAttri()) << "a change in the default highlighter reaches the listeners";

    listener.Senders.clear();
    block->SetHighlighter(nullptr);
    css->CommentAttri()->SetForeground(clRed);
    // The style block no longer uses CSS, but the attribute scheme still does, so the CSS change
    // reaches the listener as well.
    EXPECT_EQ(listener.Senders.size(), 2u) << "one for the scheme change, one from the scheme still using it";

    css.reset();
    // Destroying the CSS highlighter clears every scheme still pointing at it.
    EXPECT_EQ(attribute->Highlighter(), nullptr) << "the destroyed highlighter is forgotten";
    html.reset();
    EXPECT_EQ(multi.DefaultHighlighter(), nullptr);
    multi.ClearRange();
    // With no highlighters left, the line is one token without an attribute.
    EXPECT_EQ(ScanAttributes(multi, {"<style>x"}), (Tokens{{"<style>x", "-"}}));
}

TEST(MultiHighlighter, AHighlighterFreedWhileInChargeHandsTheLineToTheDefaultOne)
{
    TSrcHTMLSyn html;
    auto css = std::make_unique<TSrcCssSyn>();
    TSrcMultiSyn multi;
    multi.SetDefaultHighlighter(&html);
    AddScheme(multi, "block", "<style>", "</style>", css.get());
    multi.ClearRange();
    multi.StartLine("<style>a { color: red }", 0);
    // One advance moves past the "<style>" marker, so CSS is in charge at "a".
    multi.AdvanceToken();
    ASSERT_EQ(multi.TokenText().substr(0, 1), "a");
    ASSERT_EQ(multi.TokenAttri(), css->TokenAttri());

    // CSS is freed while it is in charge in the middle of the line.
    css.reset();
    // From then on, token and role queries are answered by the default HTML highlighter.
    EXPECT_EQ(multi.TokenAttri(), html.TokenAttri()) << "nothing may reach the freed highlighter";
    EXPECT_EQ(multi.RoleAttri(arKeyword), html.KeyAttri());
}

TEST(MultiHighlighter, ItemChangesReachTheOwner)
{
    ChangeListener listener;
    IdePage page;
    page.Multi.AddAttriChangeHook(listener.Method());
    TScheme* php = page.Multi.Schemes().SchemeAt(1);

    php->MarkerAttri()->SetForeground(clRed);
    // A marker colour change is reported with the scheme item as sender.
    EXPECT_EQ(listener.Senders, (std::vector<TObject*>{php})) << "a marker colour changes that item only";

    listener.Senders.clear();
    // The scheme matches without regard to letter case, so a change of case alone is not reported.
    php->SetStartExpr("<\\?(PHP){0,1}");
    EXPECT_TRUE(listener.Senders.empty()) << "a change of letter case only is no change without case sensitivity";
    php->SetCaseSensitive(true);
    php->SetStartExpr("<\\?(php){0,1}");
    // Turning on case sensitivity and changing the expression report two changes, both with the
    // multi-highlighter as sender.
    EXPECT_EQ(listener.Senders, (std::vector<TObject*>{&page.Multi, &page.Multi}));

    listener.Senders.clear();
    TSrcHighlighterAttributes copy("Other");
    copy.SetBackground(clLime);
    // The marker attribute is set from another attribute, and its background is taken over.
    php->SetMarkerAttri(copy);
    EXPECT_EQ(php->MarkerAttri()->Background(), clLime);
    EXPECT_EQ(listener.Senders, (std::vector<TObject*>{php}));

    listener.Senders.clear();
    // Deleting the style-attribute scheme leaves four schemes and is reported once by the
    // multi-highlighter.
    page.Multi.Schemes().Delete(4);
    EXPECT_EQ(page.Multi.Schemes().Count(), 4);
    EXPECT_EQ(listener.Senders, (std::vector<TObject*>{&page.Multi}));
    EXPECT_EQ(page.Multi.Schemes().SchemeAt(3)->DisplayName(), "CSS within <style>...</style> ");
    // A new scheme without a name shows the class name.
    EXPECT_EQ(page.Multi.Schemes().Add()->DisplayName(), "TScheme");
    // After Add there are five schemes, so index 5 is out of range.
    EXPECT_THROW(page.Multi.Schemes().SchemeAt(5), EListError);
}

TEST(MultiHighlighter, RefusedSettings)
{
    IdePage page;
    TScheme* php = page.Multi.Schemes().SchemeAt(1);
    try {
        php->SetStartExpr("<\\?(php");
        FAIL() << "an expression that does not compile is refused";
    } catch (const ERegExpr& e) {
        const std::string message = e.Message();
        // rfind at position 0 checks a prefix: the message must start with the quoted expression
        // and the error position.
        EXPECT_EQ(message.rfind("\"<\\?(php\" is not a valid Regular Expression.\rError (pos ", 0), 0u) << message;
        EXPECT_NE(message.find("): "), std::string::npos) << message;
        EXPECT_EQ(message.find("TRegExpr(comp)"), std::string::npos) << "the engine's prefix is cut off";
        // Error numbers below 1000 come from the expression engine.
        EXPECT_LT(e.ErrorNumber(), 1000);
    }
    // The refused expression leaves the old one in place, and PHP blocks are still found.
    EXPECT_EQ(php->StartExpr(), "<\\?(php){0,1}") << "the old expression stays";
    EXPECT_EQ(ScanAttributes(page.Multi, {"<?php ?>"}).front().second, "Marker");

    try {
        page.Multi.SetDefaultHighlighter(&page.Multi);
        FAIL() << "the highlighter cannot be its own default";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "A SrcMultiSyn cannot be its own DefaultHighlighter.");
    }
    // The refusal leaves the default highlighter unchanged.
    EXPECT_EQ(page.Multi.DefaultHighlighter(), &page.Html);
}

TEST(MultiHighlighter, SettingsRoundTrip)
{
    // The registry outlives the first page, so the second page reads what the first one wrote.
    TSrcMemoryRegistry registry;
    {
        IdePage page;
        page.Multi.Schemes().SchemeAt(1)->MarkerAttri()->SetForeground(clRed);
        page.Html.KeyAttri()->SetForeground(clGreen);
        EXPECT_TRUE(page.Multi.WriteToRegistry(registry, "Software\\Zentu\\Multi"));
    }
    IdePage page;
    EXPECT_TRUE(page.Multi.ReadFromRegistry(registry, "Software\\Zentu\\Multi"));
    EXPECT_EQ(page.Multi.Schemes().SchemeAt(1)->MarkerAttri()->Foreground(), clRed);
    EXPECT_EQ(page.Html.KeyAttri()->Foreground(), clGreen);
    page.Multi.Schemes().Add();
    // A scheme without a name makes the whole write fail.
    EXPECT_FALSE(page.Multi.WriteToRegistry(registry, "Software\\Zentu\\Multi")) << "a scheme without a name fails";
    TSrcMultiSyn bare;
    // A multi-highlighter without schemes or highlighters cannot read the stored settings.
    EXPECT_FALSE(bare.ReadFromRegistry(registry, "Software\\Zentu\\Multi"));
}

// ---- whole pages

TEST(MultiHighlighter, GoldenMixedPage)
{
    IdePage page;
    // Compares the tokens of the whole sample page with the stored expected output.
    ExpectGolden(page.Multi, "multi", "page.php");
}

TEST(MultiHighlighter, GoldenPhpAndHtmlOnly)
{
    TSrcHTMLSyn html;
    TSrcPHPSyn php;
    TSrcMultiSyn multi;
    multi.SetDefaultHighlighter(&html);
    // Only HTML and one PHP scheme are used, the same markers the page uses for PHP.
    AddScheme(multi, "PHP Marker", "<\\?(php){0,1}", "\\?>", &php);
    ExpectGolden(multi, "multi", "php-html.php");
}

// Markers on short lines, at a line's very start and end, in either case, and lines that hold
// only part of one; the lines before the last set the scheme it starts in.
TEST(MultiHighlighter, MarkersAtTheEdgesOfShortLines)
{
    struct Case {
        std::vector<std::string> Lines;
        std::vector<std::pair<int, std::string>> Markers;  // of the last line: (1-based position, text)
    };
    const std::vector<Case> cases = {
        {{"<"}, {}},
        {{"<?"}, {{1, "<?"}}},
        {{"x<?"}, {{2, "<?"}}},
        {{"<?PHP"}, {{1, "<?PHP"}}},
        {{"<?php", "?>"}, {{1, "?>"}}},
        {{"<?php", "$a ?>"}, {{4, "?>"}}},
        {{"<?php", "?"}, {}},
        {{"<?php", ">?"}, {}},
        {{"<SCRIPT>"}, {{1, "<SCRIPT>"}}},
        {{"<script>", "</SCRIPT>"}, {{1, "</SCRIPT>"}}},
        {{"<script>", "x</script"}, {}},
        {{"<Style>", "a{}</style>"}, {{4, "</style>"}}},
        {{"<p STYLE=\""}, {{4, "STYLE=\""}}},
        {{"<p style="}, {}},
        {{"<?xml"}, {{1, "<?xml"}}},
        {{"s"}, {}},
        {{"?>"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines.back());
        IdePage page;
        page.Multi.ClearRange();
        // Each line before the last is run to its end so that its end state carries over, while
        // the last line is only started, which fills Markers.
        for (size_t i = 0; i < c.Lines.size(); ++i) {
            page.Multi.StartLine(c.Lines[i], static_cast<int>(i));
            if (i + 1 < c.Lines.size())
                while (!page.Multi.AtLineEnd())
                    page.Multi.AdvanceToken();
        }
        std::vector<std::pair<int, std::string>> found;
        for (const TMarker& marker : page.Multi.Markers())
            found.emplace_back(marker.StartPos, marker.MarkerText);
        EXPECT_EQ(found, c.Markers);
    }
}

TEST(MultiHighlighter, MarkersAreFoundAmongMultiByteCharacters)
{
    // A scheme whose markers hold one character of any width.
    IdePage page;
    // "." takes exactly one character, whatever its byte width, so "{éé}" holds no marker.
    AddScheme(page.Multi, "Braces", "\\{.\\}", "\\[.\\]", &page.Css);
    const std::string e = "\xC3\xA9";
    const std::string euro = "\xE2\x82\xAC";
    const std::string face = "\xF0\x9F\x98\x80";
    struct Case {
        std::string Line;
        std::vector<std::string> Markers;
    };
    const std::vector<Case> cases = {
        {e + "{" + e + "}a[" + euro + "]" + e, {"{" + e + "}", "[" + euro + "]"}},
        {"{" + face + "}[x]", {"{" + face + "}", "[x]"}},
        {"{" + e + e + "}", {}},
        {euro + "<?php echo '" + e + "'; ?>" + e, {"<?php", "?>"}},
        {"<p style=\"" + e + "\">", {"style=\"", "\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        page.Multi.ClearRange();
        page.Multi.StartLine(c.Line, 0);
        std::vector<std::string> found;
        for (const TMarker& marker : page.Multi.Markers()) {
            found.push_back(marker.MarkerText);
            // StartPos is a 1-based byte offset. In "é{é}a[€]é", for example, "{" starts at byte 3
            // because "é" takes two bytes.
            EXPECT_EQ(c.Line.substr(static_cast<size_t>(marker.StartPos - 1), marker.MarkerText.size()), marker.MarkerText);
        }
        EXPECT_EQ(found, c.Markers);
    }
}
