#pragma once
// The plain-text search engine: finds every occurrence of a pattern in one line with a tuned
// Boyer-Moore scan.
//
// Letter case and word characters do not depend on the host locale, so a search gives the same
// result wherever the program runs. Text is UTF-8 bytes. When case is ignored, characters match
// when their case folds agree (the platform's case service): "café" finds "CAFÉ". A pattern
// whose letters are all ASCII is searched byte by byte through a fold table; one with a letter
// outside ASCII is searched in the folded text, where a match may take another number of bytes
// than the pattern (each match has its own length). The word characters of whole-word matching
// are the ASCII letters and digits, "_" and every byte from 128 to 255, so every non-ASCII
// character counts as part of a word, as it does for identifiers. A match never starts or ends
// inside a multi-byte character.

#include "SrcEdit/Source/search/SrcEditSearchCustom.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class TSrcEditSearch : public TSrcEditSearchCustom {
public:
    explicit TSrcEditSearch(TComponent* AOwner = nullptr);

    std::string ReadPattern() const override;
    // A different text drops the skip data; any call forgets the matches of the last line.
    void AssignPattern(const std::string& text) override;
    // The length of match `index` in the line; the pattern length for an index outside them.
    int MatchLength(int index) const override;
    // 0 for an index outside the matches of the last line.
    int MatchPosition(int index) const override;
    int MatchCount() const override;
    void ApplyOptions(TSrcEditSearchFlags options) override;
    // Left to right, without overlap. Raises Exception "Pattern is empty" for an empty pattern.
    int FindAllInLine(const std::string& line) override;
    int FindAllInView(std::string_view line) override;
    // The replacement text as it is.
    std::string ReplacementFor(const std::string& foundText, const std::string& replaceText) override;
    bool ReplacesLiterally() const override { return true; }

private:
    void BuildTranslation();
    void PrepareSkipData();
    unsigned char Translated(char c) const { return FTranslation[static_cast<unsigned char>(c)]; }
    // Index of the byte under the searched pattern's last byte for the first window at or after
    // `pos` that is an acceptable match; std::string_view::npos when none is left.
    size_t Scan(std::string_view line, size_t pos) const;
    // The same in a folded line, whose windows are taken back to the line through the origins
    // of its bytes.
    size_t ScanFolded(std::string_view line, std::string_view folded, size_t pos) const;
    template <class F>
    size_t ScanWith(std::string_view text, size_t pos, const F& acceptable) const;
    // Whether bytes [start, end) of the line start and end between characters and, for whole
    // words, stand alone.
    bool Acceptable(std::string_view line, size_t start, size_t end) const;
    int FindInFoldedLine(std::string_view line);

    std::string FPattern;
    bool FMatchCase = false;
    bool FWholeWord = false;
    std::array<unsigned char, 256> FTranslation{};
    // The pattern as it is searched for: folded when case is ignored and it holds a letter
    // outside ASCII (then the lines are folded too), else the pattern itself.
    std::string FSearched;
    bool FFoldsLines = false;
    // Skip data of the searched pattern and case option; entries may exceed 255.
    std::array<size_t, 256> FShift{};
    size_t FLookAt = 1;
    bool FSkipValid = false;
    std::vector<int> FPositions;
    // The lengths of the matches in a folded line; empty when every match is the pattern's length.
    std::vector<int> FLengths;
    // The last folded line and where each of its bytes comes from, kept to reuse their memory.
    std::string FFolded;
    std::vector<int> FOrigins;
};
