#pragma once
// The word class of a character of two or more bytes, from the platform's character types:
// where double clicks and word moves split text that is not ASCII.

namespace TextChars {

enum class TCharClass { Word, Ideograph, Hiragana, Katakana, Symbol };

// Letters, digits and marks of alphabetic scripts are Word (as the accented letters of an
// 8-bit code page are word characters); ideographs and the two kana scripts are classes of
// their own; punctuation, symbols and spaces are Symbol.
TCharClass CharClassOf(char32_t codePoint);

} // namespace TextChars
