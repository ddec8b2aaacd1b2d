/*
 * Folds and maps the case of code points and of UTF-8 text. ASCII is handled by byte arithmetic,
 * and other code points through Qt, with any mapping that would land in ASCII refused. A table
 * built once on first use groups every code point from U+0080 to U+1FFFF by its fold. CaseVariants
 * reads groups from that table, and HasCaseVariants and CasedCodePoints use its sorted member
 * list. FoldText and HasCasedNonAscii walk UTF-8 with the TextChars Decode and Encode helpers and
 * keep bytes that decode to nothing as they are.
 */
#include "Platform/text/CaseFold.h"

#include "Platform/text/TextChars.h"

#include <QChar>

#include <algorithm>
#include <utility>

namespace TextChars {

namespace {

// why: no character from U+20000 on has a case; the table below covers every one that has.
constexpr char32_t LastCased = 0x1FFFF;

char32_t AsciiLower(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// A mapping of Qt's applied to a code point outside ASCII, kept out of ASCII.
char32_t KeptOutOfAscii(char32_t codePoint, char32_t mapped)
{
    // When Qt's mapping lands below 0x80, the code point maps to itself instead, so every fold,
    // upper and lower of a non-ASCII code point stays at or above U+0080.
    return mapped < 0x80 ? codePoint : mapped;
}

bool Surrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// (fold, code point) for every code point from U+0080 on whose fold is shared with another one,
// sorted; built once.
struct TFoldTable {
    std::vector<std::pair<char32_t, char32_t>> Members;
    std::vector<char32_t> Cased;

    // Each code point whose fold differs from it adds (fold, code point), and each distinct fold
    // then adds (fold, fold), so a group holds its fold too. Sorting the pairs makes each group
    // contiguous and ascending. For example, U+00C9 gives (E9, C9), and the fold adds (E9, E9), so
    // that group is {C9, E9}.
    TFoldTable()
    {
        // invariant: a fold folds to itself, so every fold met is the first member of its group.
        std::vector<char32_t> folds;
        for (char32_t c = 0x80; c <= LastCased; ++c) {
            const char32_t fold = Surrogate(c) ? c : FoldCase(c);
            if (fold != c) {
                Members.emplace_back(fold, c);
                folds.push_back(fold);
            }
        }
        std::sort(folds.begin(), folds.end());
        folds.erase(std::unique(folds.begin(), folds.end()), folds.end());
        for (const char32_t fold : folds)
            Members.emplace_back(fold, fold);
        std::sort(Members.begin(), Members.end());
        for (const auto& member : Members)
            Cased.push_back(member.second);
        std::sort(Cased.begin(), Cased.end());
    }
};

const TFoldTable& FoldTable()
{
    // A function-local static is initialised once, even with concurrent first calls; the first
    // call pays for the scan of about 130,000 code points.
    static const TFoldTable table;
    return table;
}

} // namespace

char32_t FoldCase(char32_t codePoint)
{
    if (codePoint < 0x80)
        return AsciiLower(codePoint);
    // Values past U+10FFFF and surrogates are no code points, so they come back unchanged rather
    // than going to Qt.
    if (codePoint > 0x10FFFF || Surrogate(codePoint))
        return codePoint;
    return KeptOutOfAscii(codePoint, QChar::toCaseFolded(codePoint));
}

char32_t ToUpperCase(char32_t codePoint)
{
    if (codePoint < 0x80)
        return codePoint >= 'a' && codePoint <= 'z' ? codePoint - 'a' + 'A' : codePoint;
    if (codePoint > 0x10FFFF || Surrogate(codePoint))
        return codePoint;
    return KeptOutOfAscii(codePoint, QChar::toUpper(codePoint));
}

char32_t ToLowerCase(char32_t codePoint)
{
    if (codePoint < 0x80)
        return AsciiLower(codePoint);
    if (codePoint > 0x10FFFF || Surrogate(codePoint))
        return codePoint;
    return KeptOutOfAscii(codePoint, QChar::toLower(codePoint));
}

std::vector<char32_t> CaseVariants(char32_t codePoint)
{
    // An ASCII letter gives upper before lower, which is ascending because upper-case bytes are
    // smaller: 'a' gives {'A', 'a'}. Any other ASCII character gives itself.
    if (codePoint < 0x80) {
        const char32_t lower = AsciiLower(codePoint);
        const char32_t upper = ToUpperCase(codePoint);
        if (lower == upper)
            return {codePoint};
        return {upper, lower};
    }
    const auto& members = FoldTable().Members;
    const char32_t fold = FoldCase(codePoint);
    // Searching with (fold, 0) finds the first pair of the group. For 'ς', the fold is U+03C3 and
    // the group reads {U+03A3, U+03C2, U+03C3}. A code point in no group yields only itself.
    const auto first = std::lower_bound(members.begin(), members.end(), std::pair<char32_t, char32_t>(fold, 0));
    std::vector<char32_t> variants;
    for (auto it = first; it != members.end() && it->first == fold; ++it)
        variants.push_back(it->second);
    if (variants.empty())
        variants.push_back(codePoint);
    return variants;
}

bool HasCaseVariants(char32_t codePoint)
{
    if (codePoint < 0x80)
        return AsciiLower(codePoint) != ToUpperCase(codePoint);
    const std::vector<char32_t>& cased = CasedCodePoints();
    return std::binary_search(cased.begin(), cased.end(), codePoint);
}

const std::vector<char32_t>& CasedCodePoints()
{
    return FoldTable().Cased;
}

bool HasCasedNonAscii(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        int length = 1;
        const char32_t c = Decode(text, i, &length);
        // A length of 1 means a byte that begins no sequence, which counts as having no case.
        if (length > 1 && HasCaseVariants(c))
            return true;
        i += static_cast<size_t>(length);
    }
    return false;
}

std::string FoldText(std::string_view text, std::vector<int>* origins)
{
    std::string folded;
    folded.reserve(text.size());
    if (origins) {
        origins->clear();
        // One slot is reserved per input byte plus the end entry; the folded text may be longer or
        // shorter, which is why the offsets are needed.
        origins->reserve(text.size() + 1);
    }
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = 1;
        if (byte < 0x80) {
            folded += static_cast<char>(AsciiLower(byte));
        } else {
            const char32_t c = Decode(text, i, &length);
            // why: a byte that begins no sequence decodes as U+FFFD; it stays the byte it is.
            if (length == 1)
                folded += static_cast<char>(byte);
            else
                folded += Encode(FoldCase(c));
        }
        if (origins)
            origins->resize(folded.size(), static_cast<int>(i));
        i += static_cast<size_t>(length);
    }
    if (origins)
        origins->push_back(static_cast<int>(text.size()));
    return folded;
}

} // namespace TextChars
