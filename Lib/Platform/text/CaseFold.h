#pragma once
// Letter case of the characters of UTF-8 text, for searches that ignore it. Two characters are
// alike without regard to case when their case folds are equal (Unicode simple case folding,
// as Qt gives it), so "é" and "É" are alike, and so are "σ", "ς" and "Σ". One rule is our own:
// ASCII letters are alike only with ASCII letters, so KELVIN SIGN and LATIN SMALL LETTER LONG S,
// whose folds are "k" and "s", are alike only with themselves.
// why: a search for an ASCII pattern then stays a scan of bytes, without decoding the text.
//
// A byte that begins no valid sequence is a character without case; folding keeps it as it is.

#include <string>
#include <string_view>
#include <vector>

namespace TextChars {

// The case fold of a code point ("A" -> "a", "É" -> "é", "ς" -> "σ").
char32_t FoldCase(char32_t codePoint);
// The upper-case and lower-case forms of a code point, the code point itself when it has none;
// a character outside ASCII never turns into an ASCII one.
char32_t ToUpperCase(char32_t codePoint);
char32_t ToLowerCase(char32_t codePoint);

// Every code point alike with `codePoint` without regard to case, itself included, ascending.
std::vector<char32_t> CaseVariants(char32_t codePoint);
// Whether a code point has a variant other than itself.
bool HasCaseVariants(char32_t codePoint);
// The code points from U+0080 on that have a variant other than themselves, ascending.
const std::vector<char32_t>& CasedCodePoints();

// Whether the text holds a character outside ASCII that has case variants.
bool HasCasedNonAscii(std::string_view text);

// The text with every character folded. With `origins`, it receives one entry for each byte of
// the result, the offset in `text` of the character that byte comes from, and one more entry:
// the length of `text`.
std::string FoldText(std::string_view text, std::vector<int>* origins = nullptr);

} // namespace TextChars
