// The case service: folds, upper and lower forms and variants of code points, ASCII kept apart
// from the signs outside it, and folded text with the origin of each of its bytes.

#include "Platform/text/CaseFold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TextChars;

TEST(CaseFold, FoldsUpperAndLowerFormsOfCodePoints)
{
    const struct {
        char32_t Code;
        char32_t Fold;
        char32_t Upper;
        char32_t Lower;
    } cases[] = {
        {U'A', U'a', U'A', U'a'},
        {U'z', U'z', U'Z', U'z'},
        {U'1', U'1', U'1', U'1'},
        {U'\u00C9', U'\u00E9', U'\u00C9', U'\u00E9'},  // É
        {U'\u00FC', U'\u00FC', U'\u00DC', U'\u00FC'},  // ü
        {U'\u03A3', U'\u03C3', U'\u03A3', U'\u03C3'},  // Σ
        {U'\u03C2', U'\u03C3', U'\u03A3', U'\u03C2'},  // ς folds to σ
        {U'\u2126', U'\u03C9', U'\u2126', U'\u03C9'},  // OHM SIGN folds to ω
        {U'\u1E9E', U'\u00DF', U'\u1E9E', U'\u00DF'},  // capital sharp s
        {U'\u0416', U'\u0436', U'\u0416', U'\u0436'},  // Ж
        // ASCII stays apart: these would fold, or turn, into ASCII letters
        {U'\u212A', U'\u212A', U'\u212A', U'\u212A'},  // KELVIN SIGN
        {U'\u017F', U'\u017F', U'\u017F', U'\u017F'},  // LONG S
        {U'\u0131', U'\u0131', U'\u0131', U'\u0131'},  // dotless i
        {U'\u20AC', U'\u20AC', U'\u20AC', U'\u20AC'},  // €
        {U'\U0001F600', U'\U0001F600', U'\U0001F600', U'\U0001F600'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.Code));
        EXPECT_EQ(FoldCase(c.Code), c.Fold);
        EXPECT_EQ(ToUpperCase(c.Code), c.Upper);
        EXPECT_EQ(ToLowerCase(c.Code), c.Lower);
    }
}

TEST(CaseFold, VariantsAreEveryCharacterWithTheSameFold)
{
    const struct {
        char32_t Code;
        std::vector<char32_t> Variants;
    } cases[] = {
        {U'k', {U'K', U'k'}},
        {U'K', {U'K', U'k'}},
        {U'1', {U'1'}},
        {U'\u00E9', {U'\u00C9', U'\u00E9'}},
        {U'\u03C3', {U'\u03A3', U'\u03C2', U'\u03C3'}},
        {U'\u03C2', {U'\u03A3', U'\u03C2', U'\u03C3'}},
        {U'\u03C9', {U'\u03A9', U'\u03C9', U'\u2126'}},
        {U'\u01C5', {U'\u01C4', U'\u01C5', U'\u01C6'}},  // Dž: capital, title and small
        {U'\u212A', {U'\u212A'}},
        {U'\u20AC', {U'\u20AC'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.Code));
        EXPECT_EQ(CaseVariants(c.Code), c.Variants);
        EXPECT_EQ(HasCaseVariants(c.Code), c.Variants.size() > 1);
    }
    const std::vector<char32_t>& cased = CasedCodePoints();
    EXPECT_TRUE(std::is_sorted(cased.begin(), cased.end()));
    EXPECT_TRUE(std::binary_search(cased.begin(), cased.end(), U'\u0416'));
    EXPECT_FALSE(std::binary_search(cased.begin(), cased.end(), U'\u212A'));
    EXPECT_GE(cased.front(), U'\u0080');
}

TEST(CaseFold, FoldedTextKeepsWhereEachByteComesFrom)
{
    const struct {
        const char* Name;
        std::string Text;
        std::string Folded;
        std::vector<int> Origins;
    } cases[] = {
        {"ASCII", "aB", "ab", {0, 1, 2}},
        {"two bytes", "\xC3\x89" "A", "\xC3\xA9" "a", {0, 0, 2, 3}},
        {"three bytes fold to two", "x\xE2\x84\xA6y", "x\xCF\x89y", {0, 1, 1, 4, 5}},
        {"bytes that begin no sequence", "\xC3" "A\xE9", "\xC3" "a\xE9", {0, 1, 2, 3}},
        {"no case", "\xE2\x82\xAC", "\xE2\x82\xAC", {0, 0, 0, 3}},
        {"empty", "", "", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<int> origins;
        EXPECT_EQ(FoldText(c.Text, &origins), c.Folded);
        EXPECT_EQ(origins, c.Origins);
        EXPECT_EQ(FoldText(c.Text), c.Folded);
    }
    EXPECT_TRUE(HasCasedNonAscii("caf\xC3\xA9"));
    EXPECT_FALSE(HasCasedNonAscii("cafe \xE2\x82\xAC \xC3"));
    EXPECT_FALSE(HasCasedNonAscii("\xE2\x84\xAA"));
}
