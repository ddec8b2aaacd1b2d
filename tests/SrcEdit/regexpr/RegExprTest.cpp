// The regular-expression engine: syntax, compile errors, matching, sub-matches, continuing,
// templates and replacement, run-time errors and the step budget.

#include "SrcEdit/Source/regexpr/SrcEditRegExpr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Holds one pair as SubMatchPosition and SubMatchLength give it; a group that took no part in the
// match, or a number past the last group, reads as -1 and -1.
struct TSpan {
    int Position;  // 1-based; -1 when unset
    int Length;
};

// Runs Exec and gives pair 0 and the groups 1..groups, or nothing when Exec fails.
std::vector<TSpan> Match(TRegExpr& re, std::string_view subject, int groups)
{
    // A failed Exec gives an empty vector, so a case whose Expected is empty passes only when
    // nothing matches; the group count is not looked at then.
    if (!re.Exec(subject))
        return {};
    std::vector<TSpan> result;
    // Reads pairs 0 through groups inclusive, so groups = 2 gives three spans: the whole match,
    // group 1 and group 2.
    for (int n = 0; n <= groups; ++n)
        result.push_back({re.SubMatchPosition(n), re.SubMatchLength(n)});
    return result;
}

// EXPECT_EQ on vectors of TSpan needs this comparison; both fields must agree, so an unset group
// (-1, -1) differs from an empty one such as (5, 0).
bool operator==(const TSpan& a, const TSpan& b) { return a.Position == b.Position && a.Length == b.Length; }

// gtest finds this PrintTo by argument-dependent lookup and prints a failing span as
// "(position,length)" instead of raw bytes.
void PrintTo(const TSpan& s, std::ostream* os) { *os << "(" << s.Position << "," << s.Length << ")"; }

struct TMatchCase {
    std::string Pattern;
    std::string Subject;
    std::vector<TSpan> Expected;  // pair 0 then groups; empty: no match
};

// Each case compiled with the default settings and run once.
void ExpectMatches(const std::vector<TMatchCase>& cases)
{
    for (const TMatchCase& c : cases) {
        SCOPED_TRACE("pattern \"" + c.Pattern + "\" on \"" + c.Subject + "\"");
        TRegExpr re;
        re.SetExpression(c.Pattern);
        // The number of groups to read comes from the expected spans: {{1, 2}, {1, 1}, {-1, -1}}
        // has size 3, so groups = 2. An empty Expected gives 0; if the pattern does match, Match
        // returns one span and the comparison fails.
        const int groups = c.Expected.empty() ? 0 : static_cast<int>(c.Expected.size()) - 1;
        EXPECT_EQ(Match(re, c.Subject, groups), c.Expected);
    }
}

// Named so that patterns and subjects built by concatenation, such as "a" + CR + LF + "b", show
// the two-byte pair that the multi-line rows test.
const std::string CR = "\r";
const std::string LF = "\n";

TEST(RegExprMatch, TableOfPatterns)
{
    // Positions are 1-based byte offsets. Worked row: "(a|ab)(c|bcd)(d*)" on "abcd" takes "a" for
    // group 1, fails "c" against "b", takes "bcd" for group 2 at 2, and leaves group 3 empty at 5,
    // giving {1, 4}, {1, 1}, {2, 3}, {5, 0}.
    const std::vector<TMatchCase> cases = {
        // literals, runs and the first alternative that matches
        {"abc", "xxabcx", {{3, 3}}},
        {"abc", "ab", {}},
        {"a|ab", "xabx", {{2, 1}}},
        {"ab|a", "xabx", {{2, 2}}},
        {"abc+", "abccc", {{1, 5}}},
        {"abc+", "abcabc", {{1, 3}}},
        {"a{2}", "a", {}},
        {"a{2}", "baaa", {{2, 2}}},
        {"a{x}", "a{x}", {{1, 4}}},
        {"a{x}", "ax", {}},
        {"{", "x{y", {{2, 1}}},
        {"{2}", "a{2}", {{2, 3}}},
        {"a{1, 2}", "a{1, 2}", {{1, 7}}},
        {"x{2,}", "xxxxx", {{1, 5}}},
        {"x{1,3}", "xxxxx", {{1, 3}}},
        {"x{0}y", "xy", {{2, 1}}},
        // classes
        {"[]a]", "x]", {{2, 1}}},
        {"[]a]", "xa", {{2, 1}}},
        {"[^]a]", "]ab", {{3, 1}}},
        {"[a-]", "x-", {{2, 1}}},
        {"[a-]", "xa", {{2, 1}}},
        {"[-a]+", "x-a-", {{2, 3}}},
        {"[a-c]+", "xabcd", {{2, 3}}},
        {"[^a-c]+", "abxyc", {{3, 2}}},
        {"[\\d]+", "ab12c", {{3, 2}}},
        {"[\\D]", "x1D", {{3, 1}}},
        {"[\\w.]+", "  a.b_c ", {{3, 5}}},
        {"[\\s]", "a\tb", {{2, 1}}},
        {"[a-\\d]+", "z-9a", {{2, 3}}},
        {"[\\x41-\\x43]+", "xABCD", {{2, 3}}},
        {"[\\n]", "a\nb", {{2, 1}}},
        {"[\\]]", "a]", {{2, 1}}},
        {"[\\b]", "ab", {{2, 1}}},
        {"(?i)[a-c]+", "xAbC", {{2, 3}}},
        {"(?i)[^a]", "Aab", {{3, 1}}},
        // escapes
        {"\\x41", "zA", {{2, 1}}},
        {"\\x{41}", "zA", {{2, 1}}},
        {"\\x{0041}", "zA", {{2, 1}}},
        {"\\t\\r\\n\\f\\a\\e", "\t\r\n\f\a\x1B", {{1, 6}}},
        {"\\.\\$\\^\\\\", "a.$^\\", {{2, 4}}},
        {"\\d+", "ab123c", {{3, 3}}},
        {"\\D+", "12ab3", {{3, 2}}},
        {"\\w+", "  foo_1!", {{3, 5}}},
        {"\\W+", "ab !c", {{3, 2}}},
        {"\\s+", "a \t\r\n\fb", {{2, 5}}},
        {"\\S+", "  ab ", {{3, 2}}},
        // "." and modifier s
        {"a.c", "a\nc", {{1, 3}}},
        {"(?-s)a.c", "a\nc", {}},
        {"(?-s).", "\r", {}},
        {"(?-s).", "\rx", {{2, 1}}},
        {"(?s).", "\r", {{1, 1}}},
        // anchors and boundaries
        {"^ab", "ab", {{1, 2}}},
        {"^ab", "xab", {}},
        {"ab$", "abab", {{3, 2}}},
        {"ab$", "ab\n", {}},
        {"\\Aab", "xab", {}},
        {"ab\\Z", "ab", {{1, 2}}},
        {"\\bcat\\b", "cats a cat.", {{8, 3}}},
        {"\\Bat", "at cat", {{5, 2}}},
        {"\\b", "  ", {}},
        {"\\b", "x", {{1, 0}}},
        {"$", "abc", {{4, 0}}},
        {"^", "", {{1, 0}}},
        {"^$", "", {{1, 0}}},
        // modifier m and the paired separator
        {"(?m)^b", "a" + CR + LF + "b", {{4, 1}}},
        {"(?m)^.", "a" + CR + LF + "b", {{1, 1}}},
        {"(?m)a$", "a" + CR + LF + "b", {{1, 1}}},
        {"(?m)" + CR + "^", "a" + CR + LF + "b", {}},
        {"(?m)" + LF + "^b", "a" + CR + LF + "b", {{3, 2}}},
        {"(?m)$" + LF, "a" + CR + LF + "b", {}},
        {"(?m)" + CR + "$", "a" + CR + LF + "b", {}},
        {"(?m)^b", "a" + LF + "b", {{3, 1}}},
        {"(?m)^b", "a" + CR + "b", {{3, 1}}},
        {"(?m)a$", "a" + CR + "b", {{1, 1}}},
        {"(?m)^$", "a" + CR + LF + CR + LF + "b", {{4, 0}}},
        {"(?m)^\\s*//", "x\n  // y", {{3, 4}}},
        {"^b", "a\nb", {}},
        // groups
        {"(a)(b)?c", "ac", {{1, 2}, {1, 1}, {-1, -1}}},
        {"(a|b)+", "abba", {{1, 4}, {4, 1}}},
        {"((a)|b)+", "ab", {{1, 2}, {2, 1}, {1, 1}}},
        {"(a*)b", "aab", {{1, 3}, {1, 2}}},
        {"(a)|b", "b", {{1, 1}, {-1, -1}}},
        {"(x)(y)(z)", "xyz", {{1, 3}, {1, 1}, {2, 1}, {3, 1}}},
        {"(ab)+c", "ababc", {{1, 5}, {3, 2}}},
        {"(ab)*c", "c", {{1, 1}, {-1, -1}}},
        {"(ab){2,3}", "abababab", {{1, 6}, {5, 2}}},
        {"(ab){2,3}?", "abababab", {{1, 4}, {3, 2}}},
        {"(ab)+?", "abab", {{1, 2}, {1, 2}}},
        {"(ab)??c", "abc", {{1, 3}, {1, 2}}},
        {"(a|ab)(c|bcd)(d*)", "abcd", {{1, 4}, {1, 1}, {2, 3}, {5, 0}}},
        {"()", "x", {{1, 0}, {1, 0}}},
        // greedy and lazy
        {"a.*b", "aXbYb", {{1, 5}}},
        {"a.*?b", "aXbYb", {{1, 3}}},
        {"a+?", "aaa", {{1, 1}}},
        {"a??b", "ab", {{1, 2}}},
        {"a{2,}?", "aaaa", {{1, 2}}},
        {"(?-g)a+", "aaa", {{1, 1}}},
        {"(?-g)a+?", "aaa", {{1, 1}}},
        {"(?-g)(a)+", "aaa", {{1, 1}, {1, 1}}},
        {"(?-g)<.*>", "<a><b>", {{1, 3}}},
        // back-references
        {"(a+)b\\1", "aabaa", {{1, 5}, {1, 2}}},
        {"(a+)b\\1", "aaba", {{2, 3}, {2, 1}}},
        {"(a)|\\1x", "x", {}},
        {"(?i)(a)\\1", "aA", {{1, 2}, {1, 1}}},
        {"(a)\\1", "aA", {}},
        {"(a*)(\\1)*c", "c", {{1, 1}, {1, 0}, {1, 0}}},
        {"(a)\\1*", "aaaa", {{1, 4}, {1, 1}}},
        // inside its own group a back-reference sees the text of the previous iteration
        {"(a|b\\1)+", "abab", {{1, 3}, {2, 2}}},
        {"(a|b\\1)+", "ababba", {{1, 6}, {4, 3}}},
        // case-insensitive
        {"(?i)abc", "xABC", {{2, 3}}},
        {"(?i)a1b", "A1B", {{1, 3}}},
        {"a(?i)b", "AB aB", {{4, 2}}},
        {"(a(?i)b)c", "aBC aBc", {{5, 3}, {5, 2}}},
        {"(a(?i)b|c)", "C", {{1, 1}, {1, 1}}},
        {"(?i)x+", "xXxy", {{1, 3}}},
        {"(?i-i)a", "A", {}},
        // extended syntax
        {"(?x)a b #comment\nc", "abc", {{1, 3}}},
        {"(?x)a b #comment\nc", "a b", {}},
        {"(?x)ab *", "abbb", {{1, 4}}},
        {"(?x)[ ]", "a b", {{2, 1}}},
        {"a(?#note)b", "ab", {{1, 2}}},
        {"ab(?#note)+", "abb", {{1, 3}}},
        // the multi-language highlighter's markers
        {"<\\?(php){0,1}", "<?php echo 1; ?>", {{1, 5}, {3, 3}}},
        {"<\\?(php){0,1}", "x <?= 1 ?>", {{3, 2}, {-1, -1}}},
        {"\\?>", "<?php echo 1; ?>", {{15, 2}}},
        {"<\\?(xml)", "<?xml version=\"1.0\"?>", {{1, 5}, {3, 3}}},
        {"<(script)[^>]*>", "a<script type=x>b", {{2, 15}, {3, 6}}},
        {"style=\"", "<p style=\"x\">", {{4, 7}}},
        // start-up analysis must not skip real matches
        {"(abc)?d", "xd", {{2, 1}, {-1, -1}}},
        {"(ab){0,1}c", "c", {{1, 1}, {-1, -1}}},
        // a start anchor inside a group that may be skipped does not anchor the whole pattern
        {"(b|^c){0}-", "x-", {{2, 1}, {-1, -1}}},
        {"(\\Ab)?-", "x-", {{2, 1}, {-1, -1}}},
        {"x*y", "y", {{1, 1}}},
        {"(a|)b", "b", {{1, 1}, {1, 0}}},
        {"x*(abc)?d", "d", {{1, 1}, {-1, -1}}},
        {"a*(bc|de)f", "def", {{1, 3}, {1, 2}}},
        {"a+(bcd){0,2}e", "ae", {{1, 2}, {-1, -1}}},
        {"(?i)x*abc", "ABC", {{1, 3}}},
        {"a*", "bbb", {{1, 0}}},
        {"a*$", "bbb", {{4, 0}}},
        {"(?i)ab", "xAB", {{2, 2}}},
        {"\\w+@\\w+\\.com", "mail bob@site.com now", {{6, 12}}},
        {"[a-z]+ing", "Sing singing", {{6, 7}}},
        {"(\\w+)\\s(\\w+)", "hello big world", {{1, 9}, {1, 5}, {7, 3}}},
        {"\\$[A-Za-z_]\\w*", "echo $foo_1;", {{6, 6}}},
        {"\\b(if|else|while)\\b", "elsewhere else", {{11, 4}, {11, 4}}},
        {"public|private|protected", "a protected b", {{3, 9}}},
        // the Cyrillic byte ranges of modifier r
        {"[\\xE0-\\xFF]", "\xB8", {{1, 1}}},
        {"(?-r)[\\xE0-\\xFF]", "\xB8", {}},
        {"[\\xC0-\\xDF]", "\xA8", {{1, 1}}},
        {"[\\xE0-\\xDF]+", "\xC0\xFF\xA8\xB8", {{1, 4}}},
        {"[\\xE1-\\xFF]", "\xB8", {}},
        // a quantifier after a multi-byte character repeats all of it; bytes from 128 on are
        // word characters
        {"\xC3\xA9+", "caf\xC3\xA9\xC3\xA9\xA9", {{4, 4}}},
        {"\\W+", "caf\xC3\xA9!", {{6, 1}}},
    };
    // Each row compiles with the default settings; EXPECT_EQ does not stop the loop, and
    // SCOPED_TRACE names the failing row's pattern and subject.
    ExpectMatches(cases);
}

// UTF-8 subjects: one character may be two to four bytes, a byte that begins no valid
// sequence is a character of its own, and no match starts or ends inside a character.
TEST(RegExprUtf8, DotsClassesAndWordsTakeWholeCharacters)
{
    const std::string e = "\xC3\xA9";          // é
    const std::string a = "\xC3\xA0";          // à
    const std::string E = "\xC3\x89";          // É
    const std::string euro = "\xE2\x82\xAC";   // €
    const std::string face = "\xF0\x9F\x98\x80";  // a four-byte character
    // Positions and lengths count bytes, not characters: "caf" + e is five bytes, so "caf." gives
    // {1, 5} while "^.{4}$" matches it as four characters and "^.{5}$" does not; face alone gives
    // "^.$" a length of 4 and leaves ".." unmatched.
    const std::vector<TMatchCase> cases = {
        // "." and its repeats
        {"caf.", "caf" + e, {{1, 5}}},
        {"caf.$", "un caf" + e, {{4, 5}}},
        {"^.{4}$", "caf" + e, {{1, 5}}},
        {"^.{5}$", "caf" + e, {}},
        {"^.$", face, {{1, 4}}},
        {"..", face, {}},
        {"(?-s)a.b", "a" + euro + "b", {{1, 5}}},
        {".*?x", e + e + "x", {{1, 5}}},
        {".*b", e + "b" + e, {{1, 3}}},
        {"(.)(.)", e + "a", {{1, 3}, {1, 2}, {3, 1}}},
        {"(.*)(.)", "a" + e, {{1, 3}, {1, 1}, {2, 2}}},
        {"([^x]+?)(.)$", "a" + euro, {{1, 4}, {1, 1}, {2, 3}}},
        {"x.{2,3}?y", "x" + e + euro + "y", {{1, 7}}},
        // negated classes
        {"[^a]+", "a" + e + euro + "a", {{2, 5}}},
        {"[^x]*" + e, "a" + e + e, {{1, 5}}},
        {"[^x]{2}", euro + e, {{1, 5}}},
        {"\"[^\"]*\"", "s = \"caf" + e + "\";", {{5, 7}}},
        {"[^" + e + "]+", e + a + e, {{3, 2}}},
        {"\\D+", "1" + e + "2", {{2, 2}}},
        {"\\S+", " " + euro + "x ", {{2, 4}}},
        // classes with multi-byte members and ranges
        {"[" + e + a + "]+", "x" + e + a + "y", {{2, 4}}},
        {"[" + a + "-\xC3\xBF]+", "a" + e + "b", {{2, 2}}},
        {"[a-" + e + "]+", "z" + e + euro, {{1, 3}}},
        {"[\\x80-\\xFF]+", "a" + e + euro + "b", {{2, 5}}},
        // word characters, words and boundaries
        {"\\w+", " caf" + e + " ", {{2, 5}}},
        {"caf\\w", "caf" + e, {{1, 5}}},
        {"\\bcaf" + e + "\\b", "un caf" + e + ".", {{4, 5}}},
        {"\\bcaf\\b", "caf" + e, {}},
        {"\\W", e + "!", {{3, 1}}},
        {"[\\w]+", "-" + e + "x-", {{2, 3}}},
        {"[^\\w]", e + "-", {{3, 1}}},
        // literals: a multi-byte character repeats whole and is never split
        {e + "?x", "x", {{1, 1}}},
        {e + "*x", e + e + "x", {{1, 5}}},
        {e + "{2}", e + e + e, {{1, 4}}},
        {"\\xC3", e, {}},
        {"\\xA9", e, {}},
        {"\\xC3x", "\xC3x", {{1, 2}}},
        // bytes that begin no valid sequence are characters of their own
        {".", "\xC3", {{1, 1}}},
        {"a.b", "a\xC3" "b", {{1, 3}}},
        {"[^a]", "\xA9", {{1, 1}}},
        // case folding takes whole characters
        {"(?i)CAF" + E, "caf" + e, {{1, 5}}},
        {"(?i)caf", "CAF" + e, {{1, 3}}},
        // the multi-language highlighter's markers on a page with text around them
        {"<(script)[^>]*>", e + "<script title=\"" + euro + "\">", {{3, 20}, {4, 6}}},
        {"<\\?(php){0,1}", euro + "<?php echo '" + e + "'; ?>", {{4, 5}, {6, 3}}},
    };
    // The same helper as the ASCII table, so these rows also run with the default modifiers.
    ExpectMatches(cases);
}

// Modifier i folds whole characters wherever the pattern names one: in literals, in classes and
// their ranges (negated too), in back-references, whatever their byte lengths.
TEST(RegExprUtf8, CaseInsensitiveMatchingFoldsWholeCharacters)
{
    const std::string e = "\xC3\xA9";          // é
    const std::string E = "\xC3\x89";          // É
    const std::string u = "\xC3\xBC";          // ü
    const std::string U = "\xC3\x9C";          // Ü
    const std::string zhe = "\xD0\xB6";        // ж
    const std::string ZHE = "\xD0\x96";        // Ж
    const std::string sigma = "\xCF\x83";      // σ
    const std::string SIGMA = "\xCE\xA3";      // Σ
    const std::string finalSigma = "\xCF\x82"; // ς
    const std::string ohm = "\xE2\x84\xA6";    // OHM SIGN, whose fold is ω
    const std::string omega = "\xCF\x89";      // ω
    const std::string kelvin = "\xE2\x84\xAA"; // KELVIN SIGN
    // Worked rows: "(?i)" + sigma + "+" on SIGMA + finalSigma + sigma + "x" takes all three
    // two-byte characters and stops before "x", giving {1, 6}; "(?i)k" on kelvin + "K" finds no k
    // in the sign's three bytes and matches "K" at byte 4.
    const std::vector<TMatchCase> cases = {
        // literals
        {"(?i)caf" + e, "un CAF" + E + ".", {{4, 5}}},
        {"(?i)" + u + "ber", U + "BER", {{1, 5}}},
        {"(?i)" + U + "BER", "x " + u + "ber", {{3, 5}}},
        {"(?i)" + sigma + "+", SIGMA + finalSigma + sigma + "x", {{1, 6}}},
        {"(?i)" + omega, "a" + ohm, {{2, 3}}},
        {"(?i)" + ohm + "m", omega + "M", {{1, 3}}},
        {"(?i)x" + e + "?y", "X" + E + "Y", {{1, 4}}},
        {"caf" + e, "CAF" + E, {}},
        {"(?i)caf(?-i)" + e, "CAF" + E, {}},
        // classes, ranges and negations
        {"(?i)[" + e + "]", E, {{1, 2}}},
        {"(?i)[\xC3\xA0-\xC3\xBF]+", "x" + E + U + "y", {{2, 4}}},  // [à-ÿ]
        {"(?i)[\xD0\xB0-\xD1\x8F]+", ZHE + zhe, {{1, 4}}},          // [а-я]
        {"(?i)[^" + e + "]", E + "a", {{3, 1}}},
        {"[" + e + "]", E, {}},
        {"(?i)[a-c]+", "xAbC", {{2, 3}}},
        // back-references
        {"(?i)(" + e + ")\\1", e + E, {{1, 4}, {1, 2}}},
        {"(?i)(" + omega + ")\\1", omega + ohm, {{1, 5}, {1, 2}}},
        {"(?i)(" + ohm + ")\\1", ohm + omega, {{1, 5}, {1, 3}}},
        {"(" + e + ")\\1", e + E, {}},
        // ASCII letters stay apart from the signs outside ASCII that fold onto them
        {"(?i)k", kelvin + "K", {{4, 1}}},
        {"(?i)" + kelvin, "kK" + kelvin, {{3, 3}}},
        {"(?i)(k)\\1", "k" + kelvin + "kK", {{5, 2}, {5, 1}}},
    };
    // The rows run with modifier i given inline, so the object's own settings stay the defaults.
    ExpectMatches(cases);
}

TEST(RegExprUtf8, SuccessiveMatchesAndReplacementsKeepCharactersWhole)
{
    const std::string e = "\xC3\xA9";
    const std::string euro = "\xE2\x82\xAC";
    TRegExpr re;
    re.SetExpression(".");
    std::vector<TSpan> found;
    // Exec finds the first match and each ExecNext resumes behind the last one; over "a" + e +
    // euro this yields lengths 1, 2 and 3 bytes at positions 1, 2 and 4.
    for (bool more = re.Exec("a" + e + euro); more; more = re.ExecNext())
        found.push_back({re.SubMatchPosition(0), re.SubMatchLength(0)});
    EXPECT_EQ(found, (std::vector<TSpan>{{1, 1}, {2, 2}, {4, 3}}));

    // An empty match steps over a whole character to the next one.
    re.SetExpression("x*");
    found.clear();
    // "x*" on e + "x" matches empty at 1, then steps over both bytes of é instead of one, matches
    // "x" at 3, and ends with an empty match at 4 behind the last byte.
    for (bool more = re.Exec(e + "x"); more; more = re.ExecNext())
        found.push_back({re.SubMatchPosition(0), re.SubMatchLength(0)});
    EXPECT_EQ(found, (std::vector<TSpan>{{1, 0}, {3, 1}, {4, 0}}));

    struct Case {
        std::string Pattern;
        std::string Subject;
        std::string Replacement;
        std::string Result;
    };
    // Each row replaces every match; worked row: "\\w+" on e + "t" + e + "!" takes all five bytes
    // as one word, since bytes from 128 on are word characters, so "[$&]" wraps them and leaves
    // "!" outside.
    const std::vector<Case> cases = {
        {"(.)", "a" + e + euro, "<$1>", "<a><" + e + "><" + euro + ">"},
        {e, "caf" + e + " caf" + e, "e", "cafe cafe"},
        {"[^ ]+", "caf" + e + " au " + euro, "X", "X X X"},
        {"\\w+", e + "t" + e + "!", "[$&]", "[" + e + "t" + e + "]!"},
        {"caf.", "un caf" + e + ".", "tea", "un tea."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pattern);
        re.SetExpression(c.Pattern);
        // The third argument true makes "$1" and "$&" expand; the replacement table shows false
        // leaving such text as it is.
        EXPECT_EQ(re.ReplaceAll(c.Subject, c.Replacement, true), c.Result);
    }
}

TEST(RegExprMatch, FourteenGroupsAndBackReferences)
{
    TRegExpr re;
    // Fourteen groups then a back-reference to group 9, which holds "i", so the subject needs a
    // second "i" after "n" and the whole match is 15 bytes.
    re.SetExpression("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)\\9");
    ASSERT_TRUE(re.Exec("abcdefghijklmni"));
    EXPECT_EQ(re.SubMatchPosition(14), 14);
    EXPECT_EQ(re.SubMatchLength(14), 1);
    EXPECT_EQ(re.SubMatchLength(0), 15);
    // A group number past the fourteenth, or a negative one, reads as -1 rather than raising an
    // error.
    EXPECT_EQ(re.SubMatchPosition(15), -1);
    EXPECT_EQ(re.SubMatchLength(15), -1);
    EXPECT_EQ(re.SubMatchPosition(-1), -1);
}

TEST(RegExprMatch, NoInputGivesNoSubMatches)
{
    TRegExpr re;
    re.SetExpression("a");
    // Before any Exec no input is set, so even pair 0 reads as -1 and -1.
    EXPECT_EQ(re.SubMatchPosition(0), -1);
    EXPECT_EQ(re.SubMatchLength(0), -1);
    // A failed Exec leaves the pairs unset as well, not at the last successful values.
    re.Exec("b");
    EXPECT_EQ(re.SubMatchPosition(0), -1);
}

TEST(RegExprMatch, InputStopsAtTheFirstNul)
{
    TRegExpr re;
    re.SetExpression("cd");
    // The explicit length keeps the NUL inside the std::string; the engine takes input only up to
    // it, so "cd" is never seen and InputString reports "ab".
    EXPECT_FALSE(re.Exec(std::string("ab\0cd", 5)));
    EXPECT_EQ(re.InputString(), "ab");
    re.SetExpression("b$");
    // "b$" matches because the end of input is right after "b", where the NUL stands.
    EXPECT_TRUE(re.Exec(std::string("ab\0cd", 5)));
}

TEST(RegExprMatch, PatternStopsAtTheFirstNul)
{
    TRegExpr re;
    // The pattern is cut at its NUL the same way, so Expression gives "ab" and "cd" is never
    // compiled.
    re.SetExpression(std::string("ab\0cd", 5));
    EXPECT_EQ(re.Expression(), "ab");
    EXPECT_TRUE(re.Exec("xab"));
}

TEST(RegExprMatch, LongSubjectsNeedNoDeepRecursion)
{
    // The match runs over all 300000 bytes; group 1 keeps its last iteration, the byte at position
    // 300000.
    const std::string subject(300000, 'x');
    TRegExpr re;
    re.SetExpression("(x)*$");
    ASSERT_TRUE(re.Exec(subject));
    EXPECT_EQ(re.SubMatchLength(0), 300000);
    EXPECT_EQ(re.SubMatchPosition(1), 300000);
    // The lazy loop takes as little as it can and must still grow until "$" holds at the end of
    // the subject, so the match again spans every byte.
    re.SetExpression("(xx|x)+?$");
    ASSERT_TRUE(re.Exec(subject));
    EXPECT_EQ(re.SubMatchLength(0), 300000);
}

// ---- continuing after a match ----

std::vector<TSpan> AllMatches(TRegExpr& re, std::string_view subject)
{
    // Same collection as the start-search tests, but reading only pair 0.
    std::vector<TSpan> result;
    if (re.Exec(subject)) {
        // The do-while records Exec's own match before the first ExecNext, and stops at the first
        // ExecNext that finds nothing.
        do
            result.push_back({re.SubMatchPosition(0), re.SubMatchLength(0)});
        while (re.ExecNext());
    }
    return result;
}

TEST(RegExprExecNext, ContinuesBehindEachMatch)
{
    struct TCase {
        std::string Pattern;
        std::string Subject;
        std::vector<TSpan> Expected;
    };
    // Worked row: "a*" on "baa" matches empty at 1, then "aa" at 2, then empty at 4 behind the
    // last byte; "x" on "" yields nothing, while "$" on "" yields one empty match at 1.
    const std::vector<TCase> cases = {
        {"a*", "bbb", {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"o", "foo", {{2, 1}, {3, 1}}},
        {"aa", "aaaaa", {{1, 2}, {3, 2}}},
        {"a*", "baa", {{1, 0}, {2, 2}, {4, 0}}},
        {"^a", "aaa", {{1, 1}}},
        {"(?m)^a", "a\na\na", {{1, 1}, {3, 1}, {5, 1}}},
        {"\\d+", "1 22 333", {{1, 1}, {3, 2}, {6, 3}}},
        {"x", "", {}},
        {"$", "", {{1, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("pattern \"" + c.Pattern + "\" on \"" + c.Subject + "\"");
        TRegExpr re;
        re.SetExpression(c.Pattern);
        EXPECT_EQ(AllMatches(re, c.Subject), c.Expected);
    }
}

TEST(RegExprExecNext, NeedsAPreviousSuccessfulMatch)
{
    TRegExpr re;
    re.SetExpression("a");
    // FAIL is reached only if ExecNext returns instead of raising; the catch checks the number and
    // the exact message text.
    try {
        re.ExecNext();
        FAIL() << "no error";
    } catch (const ERegExpr& e) {
        EXPECT_EQ(e.ErrorNumber(), 1007);
        EXPECT_EQ(e.Message(), "TRegExpr(exec): ExecNext Without Exec[Pos]");
    }
    // A failed Exec does not count as a previous match, so ExecNext still raises 1007 and
    // LastError records it.
    EXPECT_FALSE(re.Exec("b"));
    EXPECT_THROW(re.ExecNext(), ERegExpr);
    EXPECT_EQ(re.LastError(), 1007);
}

// ---- compile errors ----

struct TErrorCase {
    std::string Pattern;
    int Number;
    int Position;
};

TEST(RegExprCompile, ErrorNumbersAndPositions)
{
    // Each row gives the pattern, the expected error number and the position the exception
    // reports. Two readings: "(a|(b)" fails with 103 at 6, its length; fifteen nested groups fail
    // with 102 at 15, while fourteen compile.
    const std::vector<TErrorCase> cases = {
        {"a)", 104, 1},
        {"(a", 103, 2},
        {"(a|(b)", 103, 6},
        {"*a", 115, 1},
        {"a|+", 115, 3},
        {"(?)?", 115, 4},
        {"a**", 107, 3},
        {"a*?+", 107, 4},
        {"a{2}{3}", 107, 5},
        {"a???", 107, 4},
        {"(a*)*", 106, 5},
        {"(a|)+", 106, 5},
        {"^*", 106, 2},
        {"\\b{2}", 106, 5},
        {"()*", 106, 3},
        {"a{3,2}", 124, 6},
        {"a{123456789}", 122, 12},
        {"a{1,123456789}", 122, 14},
        {"[z-a]", 109, 4},
        {"[abc", 113, 4},
        {"[", 113, 1},
        {"[abc\\", 110, 5},
        {"[a-\\", 110, 4},
        {"\\x{141}", 112, 6},
        {"\\xG0", 108, 3},
        {"\\x4G", 108, 4},
        {"\\x4", 111, 3},
        {"\\x{41", 111, 5},
        {"\\x{}", 111, 4},
        {"[\\x{1FF}]", 112, 7},
        {"ab\\", 116, 3},
        {"(?#open", 125, 7},
        {"a(?#x)(?#y", 125, 10},
        {"(?q)", 127, 3},
        {"(?i", 127, 3},
        {"(?:a)", 127, 3},
        {"(((((((((((((((a)))))))))))))))", 102, 15},
    };
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE("pattern \"" + c.Pattern + "\"");
        TRegExpr re;
        re.SetExpression(c.Pattern);
        try {
            // CompileExpression is called directly so the error comes from compiling; ADD_FAILURE
            // does not stop the loop, so the other rows still run.
            re.CompileExpression();
            ADD_FAILURE() << "compiled";
        } catch (const ERegExpr& e) {
            EXPECT_EQ(e.ErrorNumber(), c.Number);
            EXPECT_EQ(e.ErrorPosition(), c.Position);
            // The message is the number's text followed by " (pos N)"; for 103 at 2 it reads
            // "TRegExpr(comp): ParseReg Unmatched () (pos 2)".
            EXPECT_EQ(e.Message(), re.ErrorMsg(c.Number) + " (pos " + std::to_string(c.Position) + ")");
            EXPECT_EQ(re.LastError(), c.Number);
        }
    }
}

TEST(RegExprCompile, ErrorTexts)
{
    struct TCase {
        int Number;
        const char* Text;
    };
    // Several numbers share a text: 103 and 104 read alike, and 1013 gives the same "Unknown
    // error" as a number with no text of its own, such as 42.
    const std::vector<TCase> cases = {
        {102, "TRegExpr(comp): ParseReg Too Many ()"},
        {103, "TRegExpr(comp): ParseReg Unmatched ()"},
        {104, "TRegExpr(comp): ParseReg Unmatched ()"},
        {106, "TRegExpr(comp): *+ Operand Could Be Empty"},
        {107, "TRegExpr(comp): Nested *?+"},
        {108, "TRegExpr(comp): Bad Hex Digit"},
        {109, "TRegExpr(comp): Invalid [] Range"},
        {110, "TRegExpr(comp): Parse Atom Trailing \\"},
        {111, "TRegExpr(comp): No Hex Code After \\x"},
        {112, "TRegExpr(comp): Hex Code After \\x Is Too Big"},
        {113, "TRegExpr(comp): Unmatched []"},
        {115, "TRegExpr(comp): ?+*{ Follows Nothing"},
        {116, "TRegExpr(comp): Trailing \\"},
        {122, "TRegExpr(comp): BRACES Argument Too Big"},
        {124, "TRegExpr(comp): BRACE Min Param Greater then Max"},
        {125, "TRegExpr(comp): Unclosed (?#Comment)"},
        {127, "TRegExpr(comp): Urecognized Modifier"},
        {128, "TRegExpr(comp): LinePairedSeparator must countain two different chars or no chars at all"},
        {1000, "TRegExpr(exec): RegRepeat Called Inappropriately"},
        {1001, "TRegExpr(exec): MatchPrim Memory Corruption"},
        {1002, "TRegExpr(exec): MatchPrim Corrupted Pointers"},
        {1003, "TRegExpr(exec): Not Assigned Expression Property"},
        {1004, "TRegExpr(exec): Corrupted Program"},
        {1005, "TRegExpr(exec): No Input String Specified"},
        {1006, "TRegExpr(exec): Offset Must Be Greater Then 0"},
        {1007, "TRegExpr(exec): ExecNext Without Exec[Pos]"},
        {1013, "Unknown error"},
        {1014, "TRegExpr(exec): Loop Stack Exceeded"},
        {1015, "TRegExpr(exec): Loop Without LoopEntry !"},
        {TRegExpr::ErrorMatchTooComplex, "TRegExpr(exec): Match Too Complex"},
        {42, "Unknown error"},
    };
    TRegExpr re;
    // ErrorMsg needs no expression or match; a fresh object answers every number.
    for (const TCase& c : cases)
        EXPECT_EQ(re.ErrorMsg(c.Number), c.Text) << c.Number;
}

TEST(RegExprCompile, FourteenGroupsCompile)
{
    TRegExpr re;
    // Fourteen nested groups stay within the limit that the error table shows failing at fifteen.
    re.SetExpression("((((((((((((((a))))))))))))))");
    EXPECT_NO_THROW(re.CompileExpression());
    ASSERT_TRUE(re.Exec("a"));
    // The innermost group is number 14, and it starts at the only byte.
    EXPECT_EQ(re.SubMatchPosition(14), 1);
}

TEST(RegExprCompile, CommentsAndModifierGroupsAreNotGroups)
{
    TRegExpr re;
    // Neither the modifier group nor the comment takes a group number, so "(n)" is still group 14
    // and matches at byte 14.
    re.SetExpression("(?i)(?#c)(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)");
    ASSERT_TRUE(re.Exec("ABCDEFGHIJKLMN"));
    EXPECT_EQ(re.SubMatchPosition(14), 14);
}

TEST(RegExprCompile, FailedCompileKeepsPatternAndDropsProgram)
{
    TRegExpr re;
    // A failed compile keeps the pattern text but leaves no compiled program, so each later Exec
    // compiles again and raises again.
    re.SetExpression("a(");
    EXPECT_THROW(re.CompileExpression(), ERegExpr);
    EXPECT_EQ(re.Expression(), "a(");
    // The next match compiles again and fails the same way.
    EXPECT_THROW(re.Exec("a"), ERegExpr);
    // Setting a valid expression replaces the broken one, and Exec compiles and matches it.
    re.SetExpression("a");
    EXPECT_TRUE(re.Exec("a"));
}

TEST(RegExprCompile, ErrorsOutsideCompilingHaveNoPosition)
{
    TRegExpr re;
    // The failed compile first shows that an earlier error does not lend its position to the later
    // one.
    re.SetExpression("(");
    EXPECT_THROW(re.CompileExpression(), ERegExpr);
    try {
        // A separator of two equal bytes raises 128; since this error comes from a setter and not
        // from compiling, its position is 0 and the message ends " (pos 0)".
        re.SetLinePairedSeparator("xx");
        FAIL() << "no error";
    } catch (const ERegExpr& e) {
        EXPECT_EQ(e.ErrorNumber(), 128);
        EXPECT_EQ(e.ErrorPosition(), 0);
        EXPECT_EQ(e.Message(), re.ErrorMsg(128) + " (pos 0)");
    }
}

// ---- settings and modifiers ----

TEST(RegExprSettings, EmptyExpressionRaises1003)
{
    TRegExpr re;
    // A first successful match shows that clearing the expression undoes it rather than leaving
    // the old program in use.
    re.SetExpression("a");
    EXPECT_TRUE(re.Exec("a"));
    re.SetExpression("");
    EXPECT_EQ(re.Expression(), "");
    // Exec on an empty expression raises 1003 instead of matching, with position 0.
    try {
        re.Exec("a");
        FAIL() << "no error";
    } catch (const ERegExpr& e) {
        EXPECT_EQ(e.ErrorNumber(), 1003);
        EXPECT_EQ(e.Message(), "TRegExpr(exec): Not Assigned Expression Property");
        EXPECT_EQ(e.ErrorPosition(), 0);
    }
    // Compiling directly raises the same error, and LastError keeps it.
    EXPECT_THROW(re.CompileExpression(), ERegExpr);
    EXPECT_EQ(re.LastError(), 1003);
}

TEST(RegExprSettings, ModifierNumbers)
{
    // Modifiers are read by number; the defaults shown here are off for 1, 5 and 6 and on for 2, 3
    // and 4. Number 1 is modifier i and number 6 is modifier x, as the assignments below confirm.
    TRegExpr re;
    EXPECT_FALSE(re.ReadModifier(1));
    EXPECT_TRUE(re.ReadModifier(2));
    EXPECT_TRUE(re.ReadModifier(3));
    EXPECT_TRUE(re.ReadModifier(4));
    EXPECT_FALSE(re.ReadModifier(5));
    EXPECT_FALSE(re.ReadModifier(6));
    re.AssignModifier(1, true);
    EXPECT_TRUE(re.ModifierI());
    re.AssignModifier(6, true);
    EXPECT_TRUE(re.ModifierX());
    // Numbers outside 1..6 raise 1013 with the "Unknown error" text, both when assigning and when
    // reading.
    for (int number : {0, 7, -1}) {
        try {
            re.AssignModifier(number, true);
            ADD_FAILURE() << number;
        } catch (const ERegExpr& e) {
            EXPECT_EQ(e.ErrorNumber(), 1013);
            EXPECT_EQ(e.Message(), "Unknown error");
        }
        EXPECT_THROW(re.ReadModifier(number), ERegExpr);
    }
}

TEST(RegExprSettings, ChangedModifierRecompilesAtTheNextMatch)
{
    TRegExpr re;
    re.SetExpression("abc");
    // The explicit compile happens before the modifier changes, so the later Exec calls show that
    // a change is applied without compiling again by hand.
    re.CompileExpression();
    EXPECT_FALSE(re.Exec("ABC"));
    re.SetModifierI(true);
    EXPECT_TRUE(re.Exec("ABC"));
    re.SetModifierI(false);
    EXPECT_FALSE(re.Exec("ABC"));
    re.SetModifierX(true);
    re.SetExpression("a b c");
    EXPECT_TRUE(re.Exec("abc"));
    re.SetModifierM(true);
    re.SetExpression("^b");
    EXPECT_TRUE(re.Exec("a\nb"));
    // With modifier g off, "a+" takes a single "a", as a lazy repeat would.
    re.SetModifierG(false);
    re.SetExpression("a+");
    ASSERT_TRUE(re.Exec("aaa"));
    EXPECT_EQ(re.SubMatchLength(0), 1);
    // With modifier s off, "." refuses the line break "\n".
    re.SetModifierS(false);
    re.SetExpression(".");
    EXPECT_FALSE(re.Exec("\n"));
}

TEST(RegExprSettings, InlineModifiersEndWithTheirGroup)
{
    TRegExpr re;
    // The inline (?i) ends with its group, so only the first "a" ignores case and "AA" fails.
    re.SetExpression("((?i)a)a");
    EXPECT_TRUE(re.Exec("Aa"));
    EXPECT_FALSE(re.Exec("AA"));
    re.SetModifierI(true);
    // With modifier i on for the object, (?-i) turns it off for the first "a" only, until (?i)
    // turns it back on.
    re.SetExpression("(?-i)a(?i)a");
    EXPECT_TRUE(re.Exec("aA"));
    EXPECT_FALSE(re.Exec("Aa"));
}

TEST(RegExprSettings, ProcessWideDefaultsApplyToNewObjects)
{
    // The process-wide default is saved and put back right after "after" is built, before any
    // expectation, so a failing check cannot leave other tests with modifier i switched on.
    const bool saved = TRegExpr::DefaultModifier(1);
    TRegExpr before;
    TRegExpr::SetDefaultModifier(1, true);
    TRegExpr after;
    TRegExpr::SetDefaultModifier(1, saved);
    // "before" was built under the old default and keeps it; a default only takes effect for
    // objects constructed after it changes.
    EXPECT_FALSE(before.ModifierI());
    EXPECT_TRUE(after.ModifierI());
    EXPECT_TRUE(TRegExpr::DefaultModifier(2));
    // The default accessors reject 6, although an object's ReadModifier accepted 6 above.
    EXPECT_THROW(TRegExpr::DefaultModifier(6), ERegExpr);
    EXPECT_THROW(TRegExpr::SetDefaultModifier(0, true), ERegExpr);
}

TEST(RegExprSettings, CharacterSetsApplyAfterAChange)
{
    TRegExpr re;
    // The default character sets, as the engine gives them back.
    EXPECT_EQ(re.BlankChars(), " \t\n\r\f");
    EXPECT_EQ(re.WordCharSet(), "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    EXPECT_EQ(re.LineSeparatorChars(), "\r\n");
    EXPECT_EQ(re.LinePairedSeparator(), "\r\n");

    re.SetExpression("\\w+");
    ASSERT_TRUE(re.Exec("a-b"));
    EXPECT_EQ(re.SubMatchLength(0), 1);
    // Adding "-" to the word characters lets "\\w+" take all of "a-b", three bytes instead of one.
    re.SetWordCharSet("ab-");
    ASSERT_TRUE(re.Exec("a-b"));
    EXPECT_EQ(re.SubMatchLength(0), 3);
    // "-" and "b" are now both word characters, so no boundary lies between them and "\\bb" fails.
    re.SetExpression("\\bb");
    EXPECT_FALSE(re.Exec("-b"));

    re.SetExpression("\\s");
    EXPECT_FALSE(re.Exec("a_b"));
    // "_" becomes the only blank, so "\\s" now matches it.
    re.SetBlankChars("_");
    EXPECT_TRUE(re.Exec("a_b"));

    re.SetModifierM(true);
    re.SetExpression("^b");
    EXPECT_FALSE(re.Exec("a;b"));
    // With ";" as the line separator and modifier m on, "^" matches after it.
    re.SetLineSeparatorChars(";");
    EXPECT_TRUE(re.Exec("a;b"));
}

TEST(RegExprSettings, LinePairedSeparator)
{
    TRegExpr re;
    re.SetModifierM(true);
    re.SetExpression("^");
    // Without the pair, CR and LF are two line breaks.
    re.SetLinePairedSeparator("");
    EXPECT_EQ(re.LinePairedSeparator(), "");
    EXPECT_EQ(AllMatches(re, "a\r\nb"), (std::vector<TSpan>{{1, 0}, {3, 0}, {4, 0}}));
    re.SetLinePairedSeparator("\r\n");
    EXPECT_EQ(AllMatches(re, "a\r\nb"), (std::vector<TSpan>{{1, 0}, {4, 0}}));
    // A pair alone, without separator characters, still breaks lines.
    re.SetLineSeparatorChars("");
    // No single separator bytes remain, so only the pair "{}" breaks lines: in "a{}b{c" "^"
    // matches at 1 and at 4 behind the pair, and the lone "{" breaks nothing.
    re.SetLinePairedSeparator("{}");
    EXPECT_EQ(AllMatches(re, "a{}b{c"), (std::vector<TSpan>{{1, 0}, {4, 0}}));
    re.SetExpression("$");
    // "$" matches at 2, before the pair, and at 7, the end of the text.
    EXPECT_EQ(AllMatches(re, "a{}b{c"), (std::vector<TSpan>{{2, 0}, {7, 0}}));
    re.SetModifierS(false);
    re.SetExpression(".");
    // With modifier s off, "." refuses the "{" that begins the pair but matches the "}" on its own
    // at 2.
    EXPECT_EQ(AllMatches(re, "{}"), (std::vector<TSpan>{{2, 1}}));

    // "x", "aa" and "abc" are one byte, two equal bytes and three bytes; each raises 128 and
    // leaves the earlier "{}" in place.
    for (const char* bad : {"x", "aa", "abc"}) {
        try {
            re.SetLinePairedSeparator(bad);
            ADD_FAILURE() << bad;
        } catch (const ERegExpr& e) {
            EXPECT_EQ(e.ErrorNumber(), 128);
        }
    }
    EXPECT_EQ(re.LinePairedSeparator(), "{}");
}

TEST(RegExprSettings, InvertCaseCallbackFoldsCase)
{
    TRegExpr re;
    // DefaultInvertCase maps one code point to its other case and gives back characters that have
    // none, such as '1'.
    EXPECT_EQ(TRegExpr::DefaultInvertCase(U'a'), U'A');
    EXPECT_EQ(TRegExpr::DefaultInvertCase(U'Z'), U'z');
    EXPECT_EQ(TRegExpr::DefaultInvertCase(U'1'), U'1');
    EXPECT_EQ(TRegExpr::DefaultInvertCase(U'\u00E9'), U'\u00C9');
    EXPECT_EQ(TRegExpr::DefaultInvertCase(U'\u00C9'), U'\u00E9');
    re.SetModifierI(true);
    // A lone 0xE9 byte begins no valid sequence here, so it is treated as a byte of its own
    // without case, and 0xC9 does not match it.
    re.SetExpression("\xE9");
    EXPECT_FALSE(re.Exec("\xC9")) << "bytes that begin no sequence have no case";
    re.SetExpression("\xC3\xA9");  // é
    EXPECT_FALSE(re.Exec("e"));
    // The callback swaps é and e and falls back to the default for every other character; with it,
    // é matches "e" but no longer "É", since é's only other case is now "e".
    re.SetInvertCase([](char32_t c) {
        return c == U'\u00E9' ? U'e' : c == U'e' ? U'\u00E9' : TRegExpr::DefaultInvertCase(c);
    });
    EXPECT_TRUE(re.Exec("e"));
    EXPECT_FALSE(re.Exec("\xC3\x89")) << "the caller's callback gives each character one other case";
    // The callback also drives back-references: group 1 holds "e" and the reference then accepts
    // é.
    re.SetExpression("(?i)(e)\\1");
    EXPECT_TRUE(re.Exec("e\xC3\xA9"));
    // Clearing the callback ends the é and e pairing, so the same back-reference fails again.
    re.SetInvertCase(nullptr);
    EXPECT_FALSE(re.Exec("e\xC3\xA9"));
}

// ---- templates and replacement ----

TEST(RegExprReplace, TemplatesAndReplaceAll)
{
    struct TCase {
        std::string Pattern;
        std::string Text;
        std::string Replace;
        bool UseTemplate;
        std::string Expected;
    };
    // Rows give the pattern, text, template, whether templates expand, and the result. Worked
    // rows: "$0$0" on "2024" doubles each digit into "22002244"; "$20" names group 20, which does
    // not exist and expands empty, while "${2}0" gives group 2 then "0"; "b*" on "abc" gives
    // "-a--c-", with the empty match right after the replaced "b" replaced too; text after a NUL
    // is copied unchanged.
    const std::vector<TCase> cases = {
        {"-", "a-b-c", "+", true, "a+b+c"},
        {"-", "a-b-c", "[$&]", true, "a[-]b[-]c"},
        {"-", "a-b-c", "[${&}]", true, "a[-]b[-]c"},
        {"-", "a-b-c", "$1", true, "abc"},
        {"-", "a-b-c", "\\$", true, "a$b$c"},
        {"-", "a-b-c", "\\$", false, "a\\$b\\$c"},
        {"-", "a-b-c", "$&", false, "a$&b$&c"},
        {"\\d", "2024", "$0$0", true, "22002244"},
        {"(\\w+)=(\\w+)", "a=1, b=2", "$2=$1", true, "1=a, 2=b"},
        {"(\\w+)=(\\w+)", "a=1", "${2}0", true, "10"},
        {"(\\w+)=(\\w+)", "a=1", "$20", true, ""},
        {"(\\w+)=(\\w+)", "a=1", "$15|$99999999999999999999", true, "|"},
        {"(a)", "a", "${1", true, "${1"},
        {"(a)", "a", "${x}", true, "${x}"},
        {"(a)", "a", "$", true, "$"},
        {"(a)", "a", "x$", true, "x$"},
        {"(a)", "a", "\\", true, "\\"},
        {"(a)", "a", "\\\\\\n", true, "\\n"},
        {"(a)|b", "ab", "<$1>", true, "<a><>"},
        {"(a)", "a", "", true, ""},
        {"x*", "abc", "-", true, "-a-b-c-"},
        {"b*", "abc", "-", true, "-a--c-"},
        {"z", "abc", "-", true, "abc"},
        {"c", std::string("abc\0c", 5), "-", true, std::string("ab-\0c", 5)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("pattern \"" + c.Pattern + "\" template \"" + c.Replace + "\"");
        TRegExpr re;
        re.SetExpression(c.Pattern);
        // The fourth field decides whether "$" and "\\" sequences in the replacement expand or are
        // copied as written.
        EXPECT_EQ(re.ReplaceAll(c.Text, c.Replace, c.UseTemplate), c.Expected);
    }
}

TEST(RegExprReplace, ExpandTemplateNeedsAMatchState)
{
    TRegExpr re;
    re.SetExpression("(b)");
    try {
        // With no Exec yet there is no input, so expanding raises 1005.
        re.ExpandTemplate("$1");
        FAIL() << "no error";
    } catch (const ERegExpr& e) {
        EXPECT_EQ(e.ErrorNumber(), 1005);
        EXPECT_EQ(e.Message(), "TRegExpr(exec): No Input String Specified");
    }
    ASSERT_TRUE(re.Exec("abc"));
    // After matching "abc", group 1 and pair 0 are both "b", giving "<bb>".
    EXPECT_EQ(re.ExpandTemplate("<$1$0>"), "<bb>");
    EXPECT_FALSE(re.Exec("x"));
    // After a failed Exec the input is set again but no group is, so "$1" expands empty without an
    // error.
    EXPECT_EQ(re.ExpandTemplate("<$1>"), "<>");
}

// ---- run-time errors and limits ----

std::string NestedLoops(int levels)
{
    // Each level wraps the previous pattern: two levels give "((a){1,2}){1,2}".
    std::string pattern = "a";
    for (int i = 0; i < levels; ++i)
        pattern = "(" + pattern + "){1,2}";
    return pattern;
}

TEST(RegExprLimits, LoopNestingIsLimitedToTenLevels)
{
    TRegExpr re;
    // Ten nested loops still match, here at byte 2.
    re.SetExpression(NestedLoops(10));
    ASSERT_TRUE(re.Exec("xa"));
    EXPECT_EQ(re.SubMatchPosition(0), 2);
    re.SetExpression(NestedLoops(11));
    // Eleven levels compile but raise 1014 once Exec enters the loops.
    try {
        re.Exec("a");
        FAIL() << "no error";
    } catch (const ERegExpr& e) {
        EXPECT_EQ(e.ErrorNumber(), 1014);
        EXPECT_EQ(e.Message(), "TRegExpr(exec): Loop Stack Exceeded");
    }
    // The limit counts nesting, not loops one after another.
    re.SetExpression("(a){1,2}(b){1,2}(c){1,2}(d){1,2}(e){1,2}(f){1,2}(g){1,2}(h){1,2}(i){1,2}(j){1,2}(k){1,2}");
    EXPECT_TRUE(re.Exec("abcdefghijk"));
}

class RegExprStepBudget : public ::testing::Test {
protected:
    static double Seconds(const std::chrono::steady_clock::time_point& since)
    {
        // Elapsed wall-clock time in seconds since the given start.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }
    // Runs Exec and gives the error number, or 0 when it returns.
    static int ExecError(TRegExpr& re, const std::string& subject)
    {
        // Returns 0 whether Exec found a match or not; only a raised ERegExpr gives a number, and
        // its message must then be the budget's text.
        try {
            re.Exec(subject);
            return 0;
        } catch (const ERegExpr& e) {
            EXPECT_EQ(e.Message(), "TRegExpr(exec): Match Too Complex");
            return e.ErrorNumber();
        }
    }
};

TEST_F(RegExprStepBudget, CatastrophicPatternEndsWithAnError)
{
    TRegExpr re;
    // A new object starts with the class-wide default step limit.
    EXPECT_EQ(re.MatchStepLimit(), TRegExpr::DefaultMatchStepLimit);
    re.SetExpression("(a+)+b");
    // A lower limit keeps the failing search short on any machine.
    re.SetMatchStepLimit(2'000'000);
    const auto start = std::chrono::steady_clock::now();
    // The "!" keeps "b" from ever following the run of forty a's, so the nested repeat tries ways
    // to split the run until the budget ends the call.
    EXPECT_EQ(ExecError(re, std::string(40, 'a') + "!b"), TRegExpr::ErrorMatchTooComplex);
    EXPECT_LT(Seconds(start), 5.0);
    EXPECT_EQ(re.LastError(), TRegExpr::ErrorMatchTooComplex);
    // After the budget error no group is left set.
    EXPECT_EQ(re.SubMatchPosition(1), -1);
    // The failed call counts as no previous match, so ExecNext raises.
    EXPECT_THROW(re.ExecNext(), ERegExpr);
    // The object stays usable.
    EXPECT_TRUE(re.Exec("aab"));
    EXPECT_EQ(re.SubMatchLength(0), 3);
}

TEST_F(RegExprStepBudget, DefaultBudgetStopsAnExponentialSearch)
{
    TRegExpr re;
    re.SetExpression("(a|aa)+$");
    // Without the budget this search would run for ages; the test's time-out is the bound, a
    // wall-clock check here only failed on loaded machines.
    EXPECT_EQ(ExecError(re, std::string(200, 'a') + "b"), TRegExpr::ErrorMatchTooComplex);
}

TEST_F(RegExprStepBudget, PolynomialSearchesAreBoundedToo)
{
    // Each start position alone is cheap here; the budget counts the whole call.
    TRegExpr re;
    // The limit covers every start position of one Exec together, so 3000 cheap starts still run
    // it out.
    re.SetMatchStepLimit(5'000'000);
    re.SetExpression("a*a*a*!");
    EXPECT_EQ(ExecError(re, std::string(3000, 'a') + "b!"), TRegExpr::ErrorMatchTooComplex);
}

TEST_F(RegExprStepBudget, OrdinarySearchesStayWellInside)
{
    std::string line;
    // Two thousand copies of a source-like line give a long subject on which the patterns below
    // must all finish within the default budget.
    for (int i = 0; i < 2000; ++i)
        line += "$value = strtolower($name) . 'suffix'; // comment ";
    TRegExpr re;
    for (const char* pattern : {"\\$[A-Za-z_]\\w*", "\\b(if|else|strtolower)\\b", "(\\w+)\\s*=\\s*(\\w+)", "[a-z]+ing", "//.*$"}) {
        SCOPED_TRACE(pattern);
        re.SetExpression(pattern);
        int count = 0;
        // The check that matters is that no budget error escapes while Exec and every ExecNext
        // walk the whole line.
        EXPECT_NO_THROW({
            if (re.Exec(line))
                do
                    ++count;
                while (re.ExecNext());
        });
        EXPECT_GE(count, 0);
    }
}

TEST_F(RegExprStepBudget, RequiredLiteralAnswersAtOnce)
{
    TRegExpr re;
    // A budget of only 1000 steps, against a 100000-byte subject holding no "b".
    re.SetMatchStepLimit(1000);
    re.SetExpression("(a+)+b");
    // Exec returns false without raising, so answering this cannot have spent a step per start
    // position.
    EXPECT_FALSE(re.Exec(std::string(100000, 'a')));
}

// A start inside a word that a leading repeat already took whole cannot match where the word's
// first letter did not; a long identifier then costs its length once, not once per letter.
TEST_F(RegExprStepBudget, LeadingRunIsTriedOncePerRun)
{
    const std::string word(20000, 'a');
    struct TCase {
        std::string Pattern;
        std::string Subject;
        int Position;  // of the match; 0: none
    };
    // Each row gives the pattern, the subject and the match position, 0 for none; "\\w+@" on word
    // + " " + word + "@" matches the second word, which starts at byte 20002 behind the 20000 a's
    // and the space.
    const std::vector<TCase> cases = {
        {"\\w+@", word + " @", 0},
        {"\\w+@", word + " " + word + "@", 20002},
        {"[a-z]+ing", word + " ing", 0},
        {"[a-z]+ing", word + " " + word + "ing", 20002},
        {"[a-z]+x", word + "-x", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pattern);
        TRegExpr re;
        re.SetMatchStepLimit(1'000'000);
        re.SetExpression(c.Pattern);
        EXPECT_EQ(ExecError(re, c.Subject), 0);
        // With no match the pair reads -1, so a row's 0 is turned into -1 here.
        EXPECT_EQ(re.SubMatchPosition(0), c.Position == 0 ? -1 : c.Position);
    }
}

}  // namespace
