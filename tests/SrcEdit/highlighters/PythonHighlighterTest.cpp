// The Python highlighter: names and their classes, strings with prefixes, triple-quoted and
// backslash-continued strings over lines (with the closing quote carried in the range), number
// notations and malformed numbers, symbols, attributes and class data, and the golden samples.

#include "SrcEdit/highlighters/HighlighterScan.h"
#include "SrcEdit/highlighters/HighlighterTestSupport.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterPython.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <span>

namespace {

using K = TPythonTokenKind;
using TTok = TScanToken<K>;
constexpr TLineCaseRunner<TSrcPythonSyn, K> RunCases{};

// One-letter aliases for the token kinds keep each expected-token table on a few lines; the same
// letters are reused by the later tests.
const K C = K::tkComment, I = K::tkIdentifier, R = K::tkKey, N = K::tkNumber, S = K::tkSpace, Q = K::tkString,
        Y = K::tkSymbol, W = K::tkNonKeyword, D = K::tkTripleQuotedString, Sys = K::tkSystemDefined,
        Hex = K::tkHex, Oct = K::tkOct, F = K::tkFloat, E = K::tkUnknown;

// The five ranges a line can end in: plain code, a triple-quoted string of either quote, or a
// backslash-continued string of either quote.
const TSrcRange Normal = rsPyNormal, Triple1 = rsPyTripleSingle, Triple2 = rsPyTripleDouble,
                Cont1 = rsPyContinuedSingle, Cont2 = rsPyContinuedDouble;

} // namespace

// Word classes are case-sensitive: "None" and "True" are non-keywords while "none" and "true" are
// plain identifiers. A name gets the system-defined class only with two underscores, at least one
// other character, then two underscores. "__future__" has that shape but takes its listed
// non-keyword class. "____", "___x___", "__x_" and "__ab" stay identifiers.
TEST(PythonHighlighter, NamesAndTheirClasses)
{
    // Each case gives a line, the range it starts in, the tokens expected and the range expected
    // after it. Bytes of a non-ASCII letter and "$", "?" and "@" are unknown, but the backtick is
    // a symbol.
    RunCases({
        {"", Normal, {}, Normal},
        {"def f(self):", Normal, {{"def", R}, {" ", S}, {"f", I}, {"(", Y}, {"self", W}, {")", Y}, {":", Y}}, Normal},
        {"None True False none true", Normal, {{"None", W}, {" ", S}, {"True", W}, {" ", S}, {"False", W}, {" ", S},
                                               {"none", I}, {" ", S}, {"true", I}}, Normal},
        {"__init__ __a__ __future__", Normal, {{"__init__", Sys}, {" ", S}, {"__a__", Sys}, {" ", S},
                                               {"__future__", W}}, Normal},
        {"____ ___x___ __x_ __ab", Normal, {{"____", I}, {" ", S}, {"___x___", I}, {" ", S}, {"__x_", I}, {" ", S},
                                           {"__ab", I}}, Normal},
        {"# comment 'x'", Normal, {{"# comment 'x'", C}}, Normal},
        {"caf\xC3\xA9 $?@`", Normal, {{"caf", I}, {"\xC3\xA9", E}, {" ", S}, {"$", E}, {"?", E}, {"@", E}, {"`", Y}},
         Normal},
    });
}

// The prefixes r, u and ur are taken in either case and join the string token. "rx" is not a
// prefix, so it scans as an identifier followed by a string, and a lone "u" is an identifier.
TEST(PythonHighlighter, StringsWithTheirPrefixes)
{
    // An unclosed string without a trailing backslash ends with the line and the range returns to
    // Normal. A trailing backslash carries the range of the quote that opened the string, Cont2
    // for double and Cont1 for single.
    RunCases({
        {"r'a' u\"b\" ur'c' UR\"d\" U'e' R\"f\"", Normal,
         {{"r'a'", Q}, {" ", S}, {"u\"b\"", Q}, {" ", S}, {"ur'c'", Q}, {" ", S}, {"UR\"d\"", Q}, {" ", S}, {"U'e'", Q},
          {" ", S}, {"R\"f\"", Q}}, Normal},
        {"rx'y'", Normal, {{"rx", I}, {"'y'", Q}}, Normal},
        {"u", Normal, {{"u", I}}, Normal},
        // two backslashes before the quote end the string there; one or three do not
        {R"('a\\' b)", Normal, {{R"('a\\')", Q}, {" ", S}, {"b", I}}, Normal},
        {R"('a\' b' c)", Normal, {{R"('a\' b')", Q}, {" ", S}, {"c", I}}, Normal},
        {R"('a\\\' b' c)", Normal, {{R"('a\\\' b')", Q}, {" ", S}, {"c", I}}, Normal},
        {"'open", Normal, {{"'open", Q}}, Normal},
        {"\"open \\", Normal, {{"\"open \\", Q}}, Cont2},
        {"u'open \\", Normal, {{"u'open \\", Q}}, Cont1},
    });
}

// The closing quotes belong to the triple-quoted token. Inside a triple string, the other quote
// and a backslash-escaped triple do not close it. In "b\\'''" the two backslashes cancel, so the
// triple closes. Six quotes open and close at once.
TEST(PythonHighlighter, StringsOverLines)
{
    // A continued line closes only on its own quote, so "'" does not end a Cont2 string. It keeps
    // going only when the line ends in a backslash, and otherwise falls back to Normal.
    RunCases({
        {"x = \"\"\"doc", Normal, {{"x", I}, {" ", S}, {"=", Y}, {" ", S}, {"\"\"\"doc", D}}, Triple2},
        {"", Triple2, {}, Triple2},
        {"middle ''' \\\"\"\" still", Triple2, {{"middle ''' \\\"\"\" still", D}}, Triple2},
        {"end\"\"\" + 1", Triple2, {{"end\"\"\"", D}, {" ", S}, {"+", Y}, {" ", S}, {"1", N}}, Normal},
        {"r'''a", Normal, {{"r'''a", D}}, Triple1},
        {"b\\\\''' c", Triple1, {{"b\\\\'''", D}, {" ", S}, {"c", I}}, Normal},
        {"'''''' x", Normal, {{"''''''", D}, {" ", S}, {"x", I}}, Normal},
        {"two' + x", Cont1, {{"two'", Q}, {" ", S}, {"+", Y}, {" ", S}, {"x", I}}, Normal},
        {"still \\", Cont1, {{"still \\", Q}}, Cont1},
        {"no end", Cont1, {{"no end", Q}}, Normal},
        {"", Cont2, {}, Cont2},
        {"it\\\" goes\" on", Cont2, {{"it\\\" goes\"", Q}, {" ", S}, {"on", I}}, Normal},
        {"' is not the end", Cont2, {{"' is not the end", Q}}, Normal},
    });
}

// A string continued by a backslash closes with the quote that opened it, also when the editor
// restarts at the next line after the one shared instance scanned a string of the other quote.
TEST(PythonHighlighter, AContinuedStringClosesWithItsOwnQuoteAfterAnyOtherScan)
{
    const std::vector<std::string> document = {"s = \"one \\", "two' still\" + 'x'"};
    const std::vector<std::string> other = {"t = 'a \\", "b'"};

    TSrcPythonSyn alone;
    std::vector<TSrcRange> ranges;
    // Scanning on a fresh instance gives the reference dump. ranges[0] is the range after the
    // first line, which must say a double-quoted string continues.
    const std::string expected = DumpTokens(ScanTokens(alone, document, &ranges));
    EXPECT_EQ(ranges[0], Cont2);

    TSrcPythonSyn shared;
    ScanTokens(shared, document);
    // The second scan leaves the shared instance last inside a single-quoted continuation. Any
    // quote remembered outside the range would then be the wrong one.
    ScanTokens(shared, other);
    EXPECT_EQ(ScanLineFrom<K>(shared, document[1], ranges[0]),
              (std::vector<TTok>{{"two' still\"", Q}, {" ", S}, {"+", Y}, {" ", S}, {"'x'", Q}}));
    EXPECT_EQ(DumpTokens(ScanTokens(shared, document)), expected);
}

TEST(PythonHighlighter, NumbersByNotation)
{
    // Each text scanned alone from Normal must give one token of that kind. A leading 0 means
    // octal, yet "019" is an error while "019.5", "09e1" and "019j" are floats. The L suffix is
    // accepted only on hex and octal, a bare "0x" is still hex, and underscores make an error.
    const std::vector<std::pair<std::string, K>> cases = {
        {"123", N},      {"0", N},        {"0x1F", Hex},   {"0x1fL", Hex},  {"0x", Hex},    {"017", Oct},
        {"017L", Oct},   {"1.5", F},      {".5", F},       {"1e10", F},     {"1e-3", F},     {"1E+3", F},
        {"3j", F},       {"1.5J", F},     {"019.5", F},    {"09e1", F},     {"019j", F},     {"1.", F},
        {"0.", F},       {"1.e5", F},     {"017j", F},     {"10L", E},      {"019", E},      {"1.2.3", E},
        {"0x1.2", E},    {"1e", E},       {"1e+", E},      {"12abc", E},    {"0x1j", E},     {"1e5e", E},
        {"1.5L", E},     {"09", E},       {"1_000", E},    {"0xFFg", E},
    };
    TSrcPythonSyn h;
    for (const auto& [text, kind] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ScanLineFrom<K>(h, text, Normal), (std::vector<TTok>{{text, kind}}));
    }
}

TEST(PythonHighlighter, NumbersEndAtEllipsesAndSymbols)
{
    // A valid number ends before "...", but an invalid one such as "019..." or "1.5." swallows the
    // dots into one error token. Of the multi-character operators shown, only "<>", "<=", ">=" and
    // "..." stay one symbol: "==", "**" and ".." split into single characters.
    RunCases({
        {"1...", Normal, {{"1", N}, {"...", Y}}, Normal},
        {"1.5...", Normal, {{"1.5", F}, {"...", Y}}, Normal},
        {"019...", Normal, {{"019...", E}}, Normal},
        {"1.5.", Normal, {{"1.5.", E}}, Normal},
        {"a[1:2]", Normal, {{"a", I}, {"[", Y}, {"1", N}, {":", Y}, {"2", N}, {"]", Y}}, Normal},
        {"... .. a.b", Normal, {{"...", Y}, {" ", S}, {".", Y}, {".", Y}, {" ", S}, {"a", I}, {".", Y}, {"b", I}},
         Normal},
        {"<> <= >= < > == **", Normal, {{"<>", Y}, {" ", S}, {"<=", Y}, {" ", S}, {">=", Y}, {" ", S}, {"<", Y},
                                        {" ", S}, {">", Y}, {" ", S}, {"=", Y}, {"=", Y}, {" ", S}, {"*", Y},
                                        {"*", Y}}, Normal},
        {"1+2", Normal, {{"1", N}, {"+", Y}, {"2", N}}, Normal},
    });
}

TEST(PythonHighlighter, RangeRoundTripsAndUnknownValuesStartAfresh)
{
    TSrcPythonSyn h;
    EXPECT_EQ(h.CurrentRange(), Normal);
    for (TSrcRange r : {Normal, Triple1, Triple2, Cont1, Cont2}) {
        h.RestoreRange(r);
        EXPECT_EQ(h.CurrentRange(), r);
    }
    for (TSrcRange r : {0u, 1u, 7u, 0xFFFFFFFFu}) {
        // Restoring Triple1 first shows that each listed value resets the state rather than being
        // ignored.
        h.RestoreRange(Triple1);
        h.RestoreRange(r);
        EXPECT_EQ(h.CurrentRange(), Normal);
    }
    h.RestoreRange(Cont1);
    h.ClearRange();
    EXPECT_EQ(h.CurrentRange(), Normal);
}

TEST(PythonHighlighter, WordListAttributesRolesAndClassData)
{
    TSrcPythonSyn h;
    // The list holds 95 unique words: the first 29 are reserved, ending at "yield", and the rest,
    // from "__future__" on, are non-reserved.
    const auto list = h.PythonKeywordList();
    ASSERT_EQ(list.size(), 95u);
    EXPECT_EQ(list.front().Word, "and");
    EXPECT_EQ(list[28].Word, "yield");
    EXPECT_EQ(list[29].Word, "__future__");
    std::set<std::string_view> words;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].Kind, i < 29 ? K::tkKey : K::tkNonKeyword) << list[i].Word;
        EXPECT_TRUE(words.insert(list[i].Word).second) << "twice: " << list[i].Word;
    }

    // StartLine sets the text that ClassifyIdentifier reads from the given offset, and
    // IdentifierLength then reports the word's length.
    h.StartLine("self", 0);
    EXPECT_EQ(h.ClassifyIdentifier(0), K::tkNonKeyword);
    EXPECT_EQ(h.IdentifierLength(), 4u);

    EXPECT_EQ(AttributeNames(h),
              (std::vector<std::string>{"Comment", "Documentation", "Float", "Hexadecimal", "Identifier",
                                        "Non-reserved Keyword", "Number", "Octal", "Reserved Word", "Space", "String",
                                        "Symbol", "Syntax Error", "System Functions and Variables"}));
    EXPECT_EQ(h.CommentAttri()->Foreground(), clGray);
    EXPECT_EQ(h.CommentAttri()->Style(), TFontStyles{fsItalic});
    EXPECT_EQ(h.NonKeyAttri()->Foreground(), clNavy);
    EXPECT_EQ(h.NonKeyAttri()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(h.DocStringAttri()->Foreground(), clTeal);
    EXPECT_EQ(h.ErrorAttri()->Foreground(), clRed);
    EXPECT_EQ(h.FloatAttri()->Foreground(), clBlue);

    // Only comment, keyword, whitespace and symbol roles map to an attribute; identifier and
    // string roles have none.
    EXPECT_EQ(h.RoleAttri(arComment), h.CommentAttri());
    EXPECT_EQ(h.RoleAttri(arKeyword), h.KeyAttri());
    EXPECT_EQ(h.RoleAttri(arWhitespace), h.SpaceAttri());
    EXPECT_EQ(h.RoleAttri(arSymbol), h.SymbolAttri());
    EXPECT_EQ(h.RoleAttri(arIdentifier), nullptr);
    EXPECT_EQ(h.RoleAttri(arString), nullptr);

    EXPECT_EQ(h.GetLanguageTitle(), "Python");
    EXPECT_GE(HighlighterList().IndexOf(TSrcPythonSyn::StaticClass()), 0);
    EXPECT_EQ(h.DefaultFilter(), "Python Files (*.py)|*.py");
    EXPECT_FALSE(h.IsFilterStored());
}

namespace {

// A highlighter for a dialect with words of its own.
class TDialectSyn : public TSrcPythonSyn {
public:
    std::span<const TPythonKeyword> PythonKeywordList() const override
    {
        // The array is static so the returned span stays valid after the call returns.
        static const TPythonKeyword words[] = {{"match", K::tkKey}, {"print", K::tkNonKeyword}};
        return words;
    }
};

} // namespace

TEST(PythonHighlighter, ADerivedHighlighterClassifiesByItsOwnWordList)
{
    TDialectSyn h;
    struct Case {
        const char* Word;
        K Kind;
    };
    // Classification follows the overriding list, so "def" drops to identifier. "__init__" stays
    // system-defined because that class comes from the underscore shape, not from the list.
    for (const Case& c : {Case{"match", R}, Case{"print", W}, Case{"def", I}, Case{"__init__", Sys}}) {
        SCOPED_TRACE(c.Word);
        h.StartLine(c.Word, 0);
        EXPECT_EQ(h.ClassifyIdentifier(0), c.Kind);
    }
}

TEST(PythonHighlighterGolden, Samples)
{
    TSrcPythonSyn h;
    // The built-in sample text must match the golden file byte for byte before the token dumps are
    // compared.
    EXPECT_EQ(ReadWholeFile(GoldenFolder("python") + "/builtin-sample.py"), h.SampleText());
    ExpectGolden(h, "python", "builtin-sample.py");
    ExpectGolden(h, "python", "edge-cases.py");
}
