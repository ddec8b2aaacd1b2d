// The editor's words, tokens and brackets: word positions for the word commands, the word and
// the highlighter token under a position, and bracket matching.

#include "SrcEdit/Source/view/SrcEdit.h"

#include "SrcEdit/Source/view/SrcEditScopes.h"

#include "Platform/text/CharClass.h"
#include "Platform/text/TextChars.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

// The part of a line that has tokens: all of it, or the head of a long line, as it is painted.
// why: scanning past the head would cost the line's length at every paint of the caret.
std::string_view TokenizedPart(std::string_view line)
{
    return line.size() > HighlightedLineLimit ? line.substr(0, TextChars::CharStart(line, HighlightedLineLimit)) : line;
}

// '0'..'9', 'A'..'Z', '_', 'a'..'z' and the letters of the upper half of the 8-bit set.
TSrcCharSet DefaultIdentifierChars()
{
    return CharRange('0', '9') | CharRange('A', 'Z') | CharSetOf("_") | CharRange('a', 'z') | CharRange(192, 214) |
           CharRange(216, 246) | CharRange(248, 255);
}

const TSrcCharSet& DefaultWordBreakChars()
{
    static const TSrcCharSet set = CharSetOf("!\"'()*+,-./:;=?[\\]^{|}");
    return set;
}

// Classifies the characters of one line. A single byte is a word character when WordChars
// holds it. A character of two or more bytes takes its class from the platform's character
// types: letters of alphabetic scripts are word characters (as the accented letters of an
// 8-bit code page are); ideographs, kana and symbols are the double-byte characters, each of
// them a stop of its own for the word moves.
class TWordScanner {
public:
    TWordScanner(std::string_view text, const TSrcCharSet& wordChars) : FText(text), FWordChars(wordChars) {}

    int Length() const { return static_cast<int>(FText.size()); }
    // The class of the character at the 0-based byte index: 0 for a single-byte non-word
    // character, 1 for a word character, above for the other classes of double-byte text.
    int ClassAt(int i) const
    {
        const auto at = static_cast<size_t>(i);
        if (!TextChars::IsLeadByte(FText, at))
            return FWordChars.test(static_cast<unsigned char>(FText[at])) ? WordClass : 0;
        const TextChars::TCharClass kind = TextChars::CharClassOf(TextChars::Decode(FText, at));
        return kind == TextChars::TCharClass::Word ? WordClass : WordClass + 1 + static_cast<int>(kind);
    }
    bool IsWord(int i) const { return ClassAt(i) == WordClass; }
    bool IsDoubleByte(int i) const { return ClassAt(i) > WordClass; }
    int Next(int i) const { return static_cast<int>(TextChars::NextCharStart(FText, static_cast<size_t>(i))); }
    int Prev(int i) const { return static_cast<int>(TextChars::PrevCharStart(FText, static_cast<size_t>(i))); }
    // The start of the character that holds byte i.
    int Start(int i) const { return static_cast<int>(TextChars::CharStart(FText, static_cast<size_t>(i))); }

private:
    static constexpr int WordClass = 1;
    std::string_view FText;
    TSrcCharSet FWordChars;
};

} // namespace

void TCustomSrcEdit::GetWordCharSets(TSrcCharSet& wordChars, TSrcCharSet& nonWordChars) const
{
    wordChars = FHighlighter ? FHighlighter->IdentifierChars() & ~FHighlighter->WordBreakChars()
                             : DefaultIdentifierChars() & ~DefaultWordBreakChars();
    nonWordChars = ~wordChars;
    nonWordChars.reset(0);
}

TSrcCharSet TCustomSrcEdit::WordChars() const
{
    TSrcCharSet wordChars, nonWordChars;
    GetWordCharSets(wordChars, nonWordChars);
    return wordChars;
}

TBufferCoord TCustomSrcEdit::NextWordStartFrom(TBufferCoord p)
{
    if (p.LineNumber < 1 || p.LineNumber > LineCount())
        return p;
    const TSrcCharSet wordChars = WordChars();
    const std::string text = LineText(p.LineNumber);
    const TWordScanner scan(text, wordChars);
    const int length = scan.Length();
    const int lastStart = length > 0 ? scan.Start(length - 1) : 0;
    if (length > 0 && p.CharIndex >= 1 && p.CharIndex - 1 < lastStart) {
        const int from = scan.Start(p.CharIndex - 1);
        int i = from;
        if (scan.IsWord(i))
            while (i < length && scan.IsWord(i))
                i = scan.Next(i);
        while (i < length && !scan.IsWord(i))
            i = scan.Next(i);
        for (int k = scan.Next(from); k < i; k = scan.Next(k))
            if (scan.IsDoubleByte(k))
                return MakeBufferCoord(k + 1, p.LineNumber);
        return MakeBufferCoord(i + 1, p.LineNumber);
    }
    if (p.LineNumber < LineCount()) {
        const std::string next = LineText(p.LineNumber + 1);
        const TWordScanner nextScan(next, wordChars);
        int i = 0;
        while (i < nextScan.Length() && !nextScan.IsWord(i) && !nextScan.IsDoubleByte(i))
            i = nextScan.Next(i);
        return MakeBufferCoord(i < nextScan.Length() ? i + 1 : 1, p.LineNumber + 1);
    }
    return p;
}

TBufferCoord TCustomSrcEdit::WordBeginFrom(TBufferCoord p)
{
    if (p.LineNumber < 1 || p.LineNumber > LineCount())
        return p;
    const std::string text = LineText(p.LineNumber);
    const TWordScanner scan(text, WordChars());
    int i = std::clamp(p.CharIndex - 1, 0, scan.Length());
    while (i > 0 && scan.IsWord(scan.Prev(i)))
        i = scan.Prev(i);
    return MakeBufferCoord(i + 1, p.LineNumber);
}

TBufferCoord TCustomSrcEdit::WordFinishFrom(TBufferCoord p)
{
    if (p.LineNumber < 1 || p.LineNumber > LineCount())
        return p;
    const std::string text = LineText(p.LineNumber);
    const TWordScanner scan(text, WordChars());
    int i = std::max(p.CharIndex - 1, 0);
    if (i >= scan.Length())
        return MakeBufferCoord(scan.Length() + 1, p.LineNumber);
    i = scan.Start(i);
    while (i < scan.Length() && scan.IsWord(i))
        i = scan.Next(i);
    return MakeBufferCoord(i + 1, p.LineNumber);
}

TBufferCoord TCustomSrcEdit::PreviousWordStartFrom(TBufferCoord p)
{
    if (p.LineNumber < 1 || p.LineNumber > LineCount())
        return p;
    auto previousLineEnd = [&] {
        return p.LineNumber > 1 ? MakeBufferCoord(LineLength(p.LineNumber - 1) + 1, p.LineNumber - 1)
                                : MakeBufferCoord(1, 1);
    };
    const std::string text = LineText(p.LineNumber);
    const TWordScanner scan(text, WordChars());
    const int end = std::min(p.CharIndex - 1, scan.Length());
    if (end <= 0)
        return previousLineEnd();
    // The start of the word before P, past the single-byte non-word characters before it.
    int found = -1;
    if (!scan.IsDoubleByte(scan.Prev(end))) {
        int i = end;
        while (i > 0 && !scan.IsWord(scan.Prev(i)))
            i = scan.Prev(i);
        while (i > 0 && scan.IsWord(scan.Prev(i)))
            i = scan.Prev(i);
        if (i < end && scan.IsWord(i))
            found = i;
    }
    // The last double-byte character before P wins when it lies after that start.
    for (int k = scan.Prev(end); k > found; k = k > 0 ? scan.Prev(k) : -1)
        if (scan.IsDoubleByte(k))
            return MakeBufferCoord(k + 1, p.LineNumber);
    return found >= 0 ? MakeBufferCoord(found + 1, p.LineNumber) : previousLineEnd();
}

std::string TCustomSrcEdit::GetWordAtPos(TBufferCoord p) const
{
    if (p.LineNumber < 1 || p.LineNumber > LineCount())
        return {};
    const std::string text = LineText(p.LineNumber);
    const int length = static_cast<int>(text.size());
    if (length == 0 || p.CharIndex < 1 || p.CharIndex > length)
        return {};
    const TSrcCharSet identChars = FHighlighter ? FHighlighter->IdentifierChars() : DefaultIdentifierChars();
    const auto isIdent = [&](int i) {
        const auto c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        return c >= 0x80 || identChars.test(c);
    };
    const auto next = [&](int i) { return static_cast<int>(TextChars::NextCharStart(text, static_cast<size_t>(i))); };
    const auto prev = [&](int i) { return static_cast<int>(TextChars::PrevCharStart(text, static_cast<size_t>(i))); };
    const int at = static_cast<int>(TextChars::CharStart(text, static_cast<size_t>(p.CharIndex - 1)));
    if (!isIdent(at))
        return {};
    int begin = at;
    while (begin > 0 && isIdent(prev(begin)))
        begin = prev(begin);
    int end = at;
    while (end < length && isIdent(end))
        end = next(end);
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

// why: the word's text is read without setting the selection and restoring it, which would
// turn a selection made backwards round and, with SelectionMode smLine, read the whole line.
std::string TCustomSrcEdit::GetWordAtCaret()
{
    const TBufferCoord begin = WordBeginAtCaret();
    const TBufferCoord end = WordFinishAtCaret();
    if (begin.LineNumber != end.LineNumber || end.CharIndex <= begin.CharIndex)
        return {};
    const std::string text = LineText(begin.LineNumber);
    const int from = std::min(begin.CharIndex - 1, static_cast<int>(text.size()));
    const int to = std::min(end.CharIndex - 1, static_cast<int>(text.size()));
    return from < to ? text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)) : std::string();
}

void TCustomSrcEdit::SelectWordAt(TBufferCoord p)
{
    p = ClampSelectionPoint(p);
    const std::string text = LineText(p.LineNumber);
    const int length = static_cast<int>(text.size());
    if (p.CharIndex > length + 1) {
        MoveCaret(MakeBufferCoord(length + 1, p.LineNumber));
        return;
    }
    const TWordScanner scan(text, WordChars());
    int begin = std::min(p.CharIndex - 1, length);
    int end = begin;
    if (length > 0) {
        // A word at P, else a word that ends at P (the caret just after it), else the run of
        // the class of the character at P.
        int probe = begin < length ? scan.Start(begin) : scan.Prev(length);
        if (!scan.IsWord(probe) && begin > 0 && begin <= length && scan.IsWord(scan.Prev(begin)))
            probe = scan.Prev(begin);
        const int kind = scan.ClassAt(probe);
        begin = probe;
        while (begin > 0 && scan.ClassAt(scan.Prev(begin)) == kind)
            begin = scan.Prev(begin);
        end = probe;
        while (end < length && scan.ClassAt(end) == kind)
            end = scan.Next(end);
    }
    WithPaintLock([&] {
        InvalidateSelectionRows();
        MoveCaret(MakeBufferCoord(end + 1, p.LineNumber));
        FBlockBegin = MakeBufferCoord(begin + 1, p.LineNumber);
        FBlockEnd = MakeBufferCoord(end + 1, p.LineNumber);
        InvalidateTextRows(p.LineNumber, p.LineNumber);
        FStatusChanges.Include(scSelection);
    });
}

// ---- tokens

bool TCustomSrcEdit::GetTokenInfoAtPos(TBufferCoord p, std::string& token, TSrcHighlighterAttributes*& attri,
                                       int& start, int& kind) const
{
    token.clear();
    attri = nullptr;
    start = 0;
    kind = 0;
    if (!FHighlighter || p.LineNumber < 1 || p.LineNumber > LineCount())
        return false;
    const std::string_view text = TokenizedPart(FLines->LineView(p.LineNumber - 1));
    if (p.CharIndex < 1 || p.CharIndex > static_cast<int>(text.size()))
        return false;
    ScanRangesTo(p.LineNumber - 2);
    if (p.LineNumber == 1)
        FHighlighter->ClearRange();
    else
        FHighlighter->RestoreRange(static_cast<TSrcRange>(FLines->LineRange(p.LineNumber - 2)));
    FHighlighter->StartLine(text, p.LineNumber - 1);
    while (!FHighlighter->AtLineEnd()) {
        const int tokenStart = FHighlighter->TokenStart() + 1;
        const std::string tokenText = FHighlighter->TokenText();
        if (p.CharIndex >= tokenStart && p.CharIndex < tokenStart + static_cast<int>(tokenText.size())) {
            token = tokenText;
            attri = FHighlighter->TokenAttri();
            start = tokenStart;
            kind = FHighlighter->TokenKindCode();
            return true;
        }
        FHighlighter->AdvanceToken();
    }
    return false;
}

bool TCustomSrcEdit::GetTokenAtPos(TBufferCoord p, std::string& token, TSrcHighlighterAttributes*& attri) const
{
    int start = 0;
    int kind = 0;
    return GetTokenInfoAtPos(p, token, attri, start, kind);
}

// ---- brackets

TBufferCoord TCustomSrcEdit::MatchingBracketAt(TBufferCoord p) const
{
    static constexpr char brackets[] = "()[]{}<>";
    if (p.LineNumber < 1 || p.LineNumber > LineCount())
        return {0, 0};
    // The search covers whole lines; only the tokenised head of a long line has strings and
    // comments to pass over.
    const std::string_view startText = FLines->LineView(p.LineNumber - 1);
    if (p.CharIndex < 1 || p.CharIndex > static_cast<int>(startText.size()))
        return {0, 0};
    const char at = startText[static_cast<size_t>(p.CharIndex) - 1];
    const char* hit = std::find(brackets, brackets + 8, at);
    if (hit == brackets + 8)
        return {0, 0};
    const int index = static_cast<int>(hit - brackets);
    const bool opening = index % 2 == 0;
    const char counterpart = brackets[opening ? index + 1 : index - 1];
    TSrcHighlighterAttributes* const stringAttri = FHighlighter ? FHighlighter->RoleAttri(arString) : nullptr;
    TSrcHighlighterAttributes* const commentAttri = FHighlighter ? FHighlighter->RoleAttri(arComment) : nullptr;
    // A bracket inside a string or a comment does not count.
    // why: each line's tokens are walked once, not once for every bracket in it.
    int walkedLine = 0;
    std::vector<std::pair<int, int>> quiet; // [first, end) character indexes of strings and comments
    auto counts = [&](int charIndex, int line) {
        if (!FHighlighter)
            return true;
        if (line != walkedLine) {
            walkedLine = line;
            quiet.clear();
            ScanRangesTo(line - 2);
            if (line == 1)
                FHighlighter->ClearRange();
            else
                FHighlighter->RestoreRange(static_cast<TSrcRange>(FLines->LineRange(line - 2)));
            FHighlighter->StartLine(TokenizedPart(FLines->LineView(line - 1)), line - 1);
            for (; !FHighlighter->AtLineEnd(); FHighlighter->AdvanceToken()) {
                const TSrcHighlighterAttributes* attri = FHighlighter->TokenAttri();
                if (attri && (attri == stringAttri || attri == commentAttri)) {
                    const int first = FHighlighter->TokenStart() + 1;
                    quiet.emplace_back(first, first + FHighlighter->TokenLength());
                }
            }
        }
        // invariant: tokens come in order, so the ranges are sorted and apart.
        const auto after = std::upper_bound(quiet.begin(), quiet.end(), std::pair{charIndex, INT_MAX});
        return after == quiet.begin() || charIndex >= std::prev(after)->second;
    };
    int level = 1;
    // invariant: brackets are ASCII, and ASCII bytes never occur inside a UTF-8 sequence.
    if (opening) {
        for (int line = p.LineNumber; line <= LineCount(); ++line) {
            const std::string_view text = line == p.LineNumber ? startText : FLines->LineView(line - 1);
            for (int i = line == p.LineNumber ? p.CharIndex : 0; i < static_cast<int>(text.size()); ++i) {
                const char c = text[static_cast<size_t>(i)];
                if ((c != at && c != counterpart) || !counts(i + 1, line))
                    continue;
                level += c == at ? 1 : -1;
                if (level == 0)
                    return MakeBufferCoord(i + 1, line);
            }
        }
    } else {
        for (int line = p.LineNumber; line >= 1; --line) {
            const std::string_view text = line == p.LineNumber ? startText : FLines->LineView(line - 1);
            for (int i = line == p.LineNumber ? p.CharIndex - 2 : static_cast<int>(text.size()) - 1; i >= 0; --i) {
                const char c = text[static_cast<size_t>(i)];
                if ((c != at && c != counterpart) || !counts(i + 1, line))
                    continue;
                level += c == at ? 1 : -1;
                if (level == 0)
                    return MakeBufferCoord(i + 1, line);
            }
        }
    }
    return {0, 0};
}

void TCustomSrcEdit::JumpToMatchingBracket()
{
    const TBufferCoord p = MatchingBracketOfCaret();
    if (p.CharIndex > 0 && p.LineNumber > 0)
        MoveCaret(p);
}
