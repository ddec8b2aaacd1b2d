// The regular-expression compiler: parses a pattern into a tree, checks it, emits the
// backtracking program and computes its start-up data.

#include "SrcEdit/Source/regexpr/SrcEditRegExpr.h"

#include "Platform/text/CaseFold.h"
#include "Platform/text/TextChars.h"
#include "Platform/text/TextUtils.h"

#include <algorithm>
#include <optional>

using namespace RegExprDetail;

namespace {

// Stands for "no upper limit" in the Max of "*", "+" and "{n,}"; the code generator and Analyse
// test for this exact value.
constexpr std::int32_t Unbounded = 2147483646;

// Thrown by TParser::Fail with the error number and the pattern offset; CompileExpression turns it
// into an ERegExpr through Error.
struct TCompileError {
    int Number;
    size_t Pos;
};

enum class TKind : std::uint8_t { Empty, Literal, OneChar, Assert, BackRef, Group, Alt, Seq, Repeat };

// Alt and Seq hold any number of kids; Group and Repeat hold exactly one, read as Kids[0].
struct TNode {
    TKind Kind = TKind::Empty;
    std::string Text;              // Literal
    bool CaseInsensitive = false;  // Literal, BackRef
    TOp Op = TOp::Match;           // OneChar: Char, Set, Any or AnyNoSep; Assert: the assertion
    int Value = 0;                 // OneChar: byte or set; BackRef and Group: group number
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    bool Greedy = true;
    bool Braces = false;
    std::vector<TNode> Kids;
};

TNode MakeNode(TKind kind, TOp op = TOp::Match, int value = 0)
{
    TNode node;
    node.Kind = kind;
    node.Op = op;
    node.Value = value;
    return node;
}

// Letters count in either case; 0 marks an unknown letter, which ParseModifiers rejects with 127.
int ModifierLetter(char c)
{
    switch (c) {
    case 'i': case 'I': return ModI;
    case 'r': case 'R': return ModR;
    case 's': case 'S': return ModS;
    case 'g': case 'G': return ModG;
    case 'm': case 'M': return ModM;
    case 'x': case 'X': return ModX;
    default: return 0;
    }
}

// Inside a class, "a-\d" is no range: this tells ParseClass to keep the "-" as a member of its
// own.
bool IsSetEscape(char c)
{
    return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W';
}

TByteTable TableOf(std::string_view chars)
{
    TByteTable table{};
    for (char c : chars)
        table[static_cast<unsigned char>(c)] = 1;
    // Byte 0 is always cleared because index 0 of a set stands for the end of the text.
    table[0] = 0;
    return table;
}

// Word characters: the given ones and every byte from 128 to 255, as the highlighters count
// identifier characters.
TByteTable WordTable(std::string_view chars)
{
    TByteTable table = TableOf(chars);
    std::fill(table.begin() + 0x80, table.end(), 1);
    return table;
}

bool HasHighBytes(const TByteTable& table)
{
    return std::any_of(table.begin() + 0x80, table.end(), [](std::uint8_t b) { return b != 0; });
}

// The first byte of the UTF-8 form of a code point from U+0080 on.
int LeadByte(char32_t codePoint)
{
    // Example: U+00E9 gives 0xC3, U+20AC gives 0xE2 and U+1F600 gives 0xF0.
    if (codePoint < 0x800)
        return 0xC0 | static_cast<int>(codePoint >> 6);
    if (codePoint < 0x10000)
        return 0xE0 | static_cast<int>(codePoint >> 12);
    return 0xF0 | static_cast<int>(codePoint >> 18);
}

// The bytes a character of the class can start with.
TByteTable FirstBytes(const TProgram& program, const TCharClass& charClass)
{
    const TByteTable& bytes = program.Sets[static_cast<size_t>(charClass.Table)];
    TByteTable first{};
    if (charClass.Negated) {
        for (int c = 1; c < 256; ++c)
            first[c] = !bytes[c];
        // A negated class also takes any multi-byte character outside its ranges, so every lead
        // byte 0xC2..0xF4 may start one.
        std::fill(first.begin() + 0xC2, first.begin() + 0xF5, 1);
    } else {
        first = bytes;
        // Each range adds the lead bytes from its low end to its high end: U+00C0..U+00FF adds
        // just 0xC3, U+0400..U+04FF adds 0xD0..0xD3.
        for (const auto& [low, high] : charClass.Ranges)
            std::fill(first.begin() + LeadByte(low), first.begin() + LeadByte(high) + 1, 1);
    }
    first[0] = 0;
    return first;
}

TByteTable Complement(const TByteTable& table)
{
    TByteTable result{};
    // Byte 0 stays 0 in the result too, so a complemented set never matches the end of the text.
    for (int c = 1; c < 256; ++c)
        result[c] = !table[c];
    return result;
}

int AddSet(TProgram& program, const TByteTable& table)
{
    // Equal tables share one index, so two "\d" in a pattern add a single set.
    const auto found = std::find(program.Sets.begin(), program.Sets.end(), table);
    if (found != program.Sets.end())
        return static_cast<int>(found - program.Sets.begin());
    program.Sets.push_back(table);
    return static_cast<int>(program.Sets.size() - 1);
}

// Sorted, with ranges that overlap or touch joined.
std::vector<std::pair<char32_t, char32_t>> Joined(std::vector<std::pair<char32_t, char32_t>> ranges)
{
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<char32_t, char32_t>> joined;
    for (const auto& range : ranges) {
        // Touching ranges join as well as overlapping ones: (0x100,0x120), (0x121,0x130) and
        // (0x200,0x210) become (0x100,0x130) and (0x200,0x210).
        if (!joined.empty() && range.first <= joined.back().second + 1)
            joined.back().second = std::max(joined.back().second, range.second);
        else
            joined.push_back(range);
    }
    return joined;
}

int AddClass(TProgram& program, const TByteTable& table, std::vector<std::pair<char32_t, char32_t>> ranges,
             bool negated)
{
    TCharClass charClass;
    charClass.Table = AddSet(program, table);
    charClass.Ranges = Joined(std::move(ranges));
    charClass.Negated = negated;
    for (int c = 1; c < 0x80; ++c)
        charClass.Ascii[c] = (table[c] != 0) != negated ? 1 : 0;
    program.Classes.push_back(std::move(charClass));
    return static_cast<int>(program.Classes.size() - 1);
}

// The instruction that takes one character of a byte table: a byte set for ASCII members, a
// class that takes whole characters once bytes from 128 on belong to it.
std::pair<TOp, int> OneCharOf(TProgram& program, const TByteTable& table)
{
    // A table of ASCII bytes only becomes a byte set, since each such byte is a whole character;
    // any byte from 0x80 on needs a class, which reads whole UTF-8 characters.
    if (!HasHighBytes(table))
        return {TOp::Set, AddSet(program, table)};
    return {TOp::Class, AddClass(program, table, {}, false)};
}

// Whether a node can match the empty text; ParsePiece refuses "*", "+" and braces on such an
// operand (106). Empty and assertions fall to the default and count as empty.
bool Nullable(const TNode& node)
{
    switch (node.Kind) {
    case TKind::Literal:
    case TKind::OneChar:
    case TKind::BackRef:  // why: checked at run time, where a loop stops on an empty iteration
        return false;
    case TKind::Group:
        return Nullable(node.Kids[0]);
    case TKind::Alt:
        // "(a|)" is nullable through its empty branch; "(ab|c)" is not.
        return std::any_of(node.Kids.begin(), node.Kids.end(), Nullable);
    case TKind::Seq:
        return std::all_of(node.Kids.begin(), node.Kids.end(), Nullable);
    case TKind::Repeat:
        return node.Min == 0 || Nullable(node.Kids[0]);
    default:
        return true;
    }
}

bool ContainsBackRef(const TNode& node)
{
    return node.Kind == TKind::BackRef || std::any_of(node.Kids.begin(), node.Kids.end(), ContainsBackRef);
}

// The case-sensitive literals that every match contains.
void CollectRequiredLiterals(const TNode& node, std::vector<std::string>& found)
{
    // Alternatives are left out because no one branch is certain to match, and so are repeats that
    // may run zero times: "(ab)*" adds nothing, "(ab)+" adds "ab". A text already found is kept
    // once.
    switch (node.Kind) {
    case TKind::Literal:
        if (!node.CaseInsensitive && std::find(found.begin(), found.end(), node.Text) == found.end())
            found.push_back(node.Text);
        break;
    case TKind::Group:
    case TKind::Seq:
        for (const TNode& kid : node.Kids)
            CollectRequiredLiterals(kid, found);
        break;
    case TKind::Repeat:
        if (node.Min >= 1)
            CollectRequiredLiterals(node.Kids[0], found);
        break;
    default:
        break;
    }
}

// Min and Max of a brace quantifier, End the offset after its "}", TooBig set when a number has
// more than eight digits.
struct TBraces {
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    size_t End = 0;
    bool TooBig = false;
};

// Recursive descent over the pattern: expression -> branches -> pieces -> atoms.
class TParser {
public:
    // Modifiers start as the object's and change as "(?...)" is parsed; blanks and word characters
    // become tables once, here.
    TParser(std::string_view pattern, int modifiers, TProgram& program, const std::string& blanks,
            const std::string& words)
        : FPattern(pattern), FMods(modifiers), FProgram(program), FBlanks(TableOf(blanks)),
          FWords(WordTable(words))
    {
    }

    TNode Parse() { return ParseReg(false); }

private:
    char Peek(size_t ahead = 0) const
    {
        // '\0' stands for the end of the pattern, which SetExpression cuts at its first NUL, so no
        // real byte reads as it.
        return FPos + ahead < FPattern.size() ? FPattern[FPos + ahead] : '\0';
    }
    char At(size_t i) const { return i < FPattern.size() ? FPattern[i] : '\0'; }

    // FPos at the time of the throw becomes the error position.
    [[noreturn]] void Fail(int number) const { throw TCompileError{number, FPos}; }

    // Blanks and "#" comments of modifier x, from i on.
    size_t SkipExtendedBlanks(size_t i) const
    {
        // Only under modifier x; without it, blanks and "#" are ordinary characters.
        if (!(FMods & ModX))
            return i;
        for (;;) {
            const char c = At(i);
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
            } else if (c == '#') {
                // A comment runs to the end of its line; the line break itself is skipped as a
                // blank on the next round.
                while (i < FPattern.size() && At(i) != '\n' && At(i) != '\r')
                    ++i;
            } else {
                return i;
            }
        }
    }

    bool CommentAt(size_t i) const { return At(i) == '(' && At(i + 1) == '?' && At(i + 2) == '#'; }

    // Extended blanks and "(?#...)" comments from i on, without consuming; an unclosed comment
    // stops the look-ahead there.
    size_t PeekPastComments(size_t i) const
    {
        for (;;) {
            i = SkipExtendedBlanks(i);
            if (!CommentAt(i))
                return i;
            const size_t close = FPattern.find(')', i + 3);
            // Leaves an unclosed comment in place, so that SkipComments reaches it and reports
            // 125.
            if (close == std::string_view::npos)
                return i;
            i = close + 1;
        }
    }

    void SkipComments()
    {
        for (;;) {
            FPos = SkipExtendedBlanks(FPos);
            if (!CommentAt(FPos))
                return;
            const size_t close = FPattern.find(')', FPos + 3);
            if (close == std::string_view::npos) {
                // The error position of an unclosed comment is the end of the pattern.
                FPos = FPattern.size();
                Fail(125);
            }
            FPos = close + 1;
        }
    }

    // Comments and "(?letters)" modifier changes before an atom.
    void SkipNonAtoms()
    {
        for (;;) {
            SkipComments();
            // Any "(?" that starts no comment is read as modifiers, so "(?:" fails with 127 at the
            // ":".
            if (Peek() != '(' || Peek(1) != '?')
                return;
            ParseModifiers();
        }
    }

    void ParseModifiers()
    {
        FPos += 2;
        bool on = true;
        for (;;) {
            const char c = Peek();
            if (c == ')') {
                ++FPos;
                return;
            }
            if (c == '-') {
                // Letters after a "-" switch modifiers off: "(?i-sx)" turns i on and s and x off.
                on = false;
                ++FPos;
                continue;
            }
            const int bit = ModifierLetter(c);
            if (bit == 0) {
                // At the end of the pattern Peek gives '\0', an unknown letter, so an unclosed
                // "(?i" fails here with the position left at the end.
                if (FPos < FPattern.size())
                    ++FPos;
                Fail(127);
            }
            FMods = on ? (FMods | bit) : (FMods & ~bit);
            ++FPos;
        }
    }

    // "{n}", "{n,}" or "{n,m}" at i; anything else is not a quantifier.
    std::optional<TBraces> ReadBraces(size_t i) const
    {
        if (At(i) != '{')
            return std::nullopt;
        auto readNumber = [&](size_t& j, std::int32_t& value, bool& tooBig) {
            const size_t first = j;
            value = 0;
            while (At(j) >= '0' && At(j) <= '9') {
                // Only the first eight digits count toward the value, which therefore stays below
                // 10^8 and fits in int32; a ninth digit sets TooBig, which ParsePiece reports as
                // 122.
                if (j - first < 8)
                    value = value * 10 + (At(j) - '0');
                ++j;
            }
            tooBig = tooBig || j - first > 8;
            return j > first;
        };
        TBraces braces;
        size_t j = i + 1;
        if (!readNumber(j, braces.Min, braces.TooBig))
            return std::nullopt;
        if (At(j) == '}') {
            braces.Max = braces.Min;
        } else if (At(j) == ',') {
            ++j;
            if (!readNumber(j, braces.Max, braces.TooBig))
                braces.Max = Unbounded;
            if (At(j) != '}')
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        // Example: "{2,5}" at offset 1 gives Min 2, Max 5 and End 6.
        braces.End = j + 1;
        return braces;
    }

    bool QuantifierAt(size_t i) const
    {
        const char c = At(i);
        return c == '*' || c == '+' || c == '?' || ReadBraces(i).has_value();
    }

    TNode ParseReg(bool inGroup)
    {
        TNode alt = MakeNode(TKind::Alt);
        for (;;) {
            alt.Kids.push_back(ParseBranch());
            if (Peek() != '|')
                break;
            ++FPos;
        }
        // A group must end with ")" (103); a ")" left at the top level has no opening partner
        // (104).
        if (inGroup) {
            if (Peek() != ')')
                Fail(103);
            ++FPos;
        } else if (Peek() == ')') {
            Fail(104);
        }
        // A single branch is returned unwrapped, so "a" becomes a Literal node rather than an Alt
        // of one kid.
        if (alt.Kids.size() == 1)
            return std::move(alt.Kids[0]);
        return alt;
    }

    TNode ParseBranch()
    {
        TNode seq = MakeNode(TKind::Seq);
        for (;;) {
            SkipNonAtoms();
            const char c = Peek();
            // An empty branch, as in "a|" or "()", yields an Empty node.
            if (c == '\0' || c == '|' || c == ')')
                break;
            TNode piece = ParsePiece();
            if (piece.Kind == TKind::Seq) {
                // A literal text that modifier i turned into pieces.
                for (TNode& kid : piece.Kids)
                    Append(seq, std::move(kid));
            } else if (piece.Kind != TKind::Empty) {
                Append(seq, std::move(piece));
            }
        }
        if (seq.Kids.empty())
            return MakeNode(TKind::Empty);
        if (seq.Kids.size() == 1)
            return std::move(seq.Kids[0]);
        return seq;
    }

    static void Append(TNode& seq, TNode piece)
    {
        // why: adjacent literals become one run, which the start-up analysis and the matcher
        // handle in one step.
        if (piece.Kind == TKind::Literal && !seq.Kids.empty() && seq.Kids.back().Kind == TKind::Literal &&
            seq.Kids.back().CaseInsensitive == piece.CaseInsensitive) {
            // Only runs with the same case setting merge; a case-insensitive run next to an exact
            // one stays apart.
            seq.Kids.back().Text += piece.Text;
            return;
        }
        seq.Kids.push_back(std::move(piece));
    }

    TNode ParsePiece()
    {
        TNode atom = ParseAtom();
        SkipComments();
        std::int32_t min = 0;
        std::int32_t max = 0;
        bool braces = false;
        const char c = Peek();
        // Example "a{2,5}?": Min 2 and Max 5 here, then the trailing "?" below makes the repeat
        // lazy.
        if (c == '*' || c == '+' || c == '?') {
            min = c == '+' ? 1 : 0;
            max = c == '?' ? 1 : Unbounded;
            ++FPos;
        } else if (const std::optional<TBraces> b = ReadBraces(FPos)) {
            FPos = b->End;
            if (b->TooBig)
                Fail(122);
            if (b->Max < b->Min)
                Fail(124);
            min = b->Min;
            max = b->Max;
            braces = true;
        } else {
            return atom;
        }
        // "?" may follow an operand that can be empty: "(a*)+" fails with 106 while "(a*)?"
        // compiles.
        if (c != '?' && Nullable(atom))
            Fail(106);
        bool lazy = false;
        if (Peek() == '?') {
            lazy = true;
            ++FPos;
        }
        const size_t next = PeekPastComments(FPos);
        // A further quantifier after this one, comments and blanks skipped, fails with 107, as in
        // "a**" or "a*?+".
        if (QuantifierAt(next)) {
            FPos = next + 1;
            Fail(107);
        }
        TNode repeat = MakeNode(TKind::Repeat);
        repeat.Min = min;
        repeat.Max = max;
        // With modifier g off every repeat is lazy, whether or not "?" follows.
        repeat.Greedy = (FMods & ModG) && !lazy;
        repeat.Braces = braces;
        repeat.Kids.push_back(std::move(atom));
        return repeat;
    }

    TNode ParseAtom()
    {
        switch (Peek()) {
        case '^':
            ++FPos;
            // Under m, "^" and "$" match at line boundaries; otherwise only at the start and end
            // of the text.
            return MakeNode(TKind::Assert, (FMods & ModM) ? TOp::LineStart : TOp::TextStart);
        case '$':
            ++FPos;
            return MakeNode(TKind::Assert, (FMods & ModM) ? TOp::LineEnd : TOp::TextEnd);
        case '.':
            ++FPos;
            return MakeNode(TKind::OneChar, (FMods & ModS) ? TOp::Any : TOp::AnyNoSep);
        case '[':
            ++FPos;
            return ParseClass();
        case '(': {
            ++FPos;
            // Groups are numbered by their opening parenthesis from 1 on; a fifteenth "(" fails
            // with 102.
            if (++FGroupCount > TRegExpr::MaxGroups)
                Fail(102);
            TNode group = MakeNode(TKind::Group, TOp::Match, FGroupCount);
            const int saved = FMods;  // why: "(?x)" changes last to the end of the enclosing group
            group.Kids.push_back(ParseReg(true));
            FMods = saved;
            return group;
        }
        case '*':
        case '+':
        case '?':
            ++FPos;
            // A quantifier where an atom should stand, as in "*a" or "a|+b", fails with 115; Fail
            // never returns, so nothing falls through.
            Fail(115);
        case '\\':
            return ParseEscape();
        default:
            // A "{" that opens no valid quantifier also lands here and starts a literal run.
            return ParseLiteralRun();
        }
    }

    // The characters that match c under modifier i, c included.
    std::vector<char32_t> Variants(char32_t c) const
    {
        // Without a callback of the caller's, the platform's case service lists every variant;
        // with one, a character has at most one other case.
        if (!FProgram.OtherCase)
            return TextChars::CaseVariants(c);
        const char32_t other = FProgram.OtherCase(c);
        return other == c ? std::vector<char32_t>{c} : std::vector<char32_t>{c, other};
    }

    // A class of exactly the given characters.
    TNode ClassOf(const std::vector<char32_t>& chars)
    {
        TByteTable members{};
        std::vector<std::pair<char32_t, char32_t>> ranges;
        for (const char32_t c : chars) {
            if (c < 0x80)
                members[static_cast<size_t>(c)] = 1;
            else
                ranges.emplace_back(c, c);
        }
        // ASCII members go into the byte table, all others into ranges of one code point.
        return MakeNode(TKind::OneChar, TOp::Class, AddClass(FProgram, members, std::move(ranges), false));
    }

    // A literal text. Under modifier i a character whose other case is an ASCII letter stays in
    // the text, matched through the fold table, and any other character with case variants
    // becomes a class of them, so that it matches whole whatever their bytes; the result is then
    // a sequence.
    TNode Literal(std::string text)
    {
        TNode literal = MakeNode(TKind::Literal);
        // Without modifier i the text stays one exact literal.
        if (!(FMods & ModI)) {
            literal.Text = std::move(text);
            return literal;
        }
        TNode seq = MakeNode(TKind::Seq);
        auto flush = [&] {
            if (!literal.Text.empty())
                seq.Kids.push_back(std::move(literal));
            literal = MakeNode(TKind::Literal);
        };
        for (size_t i = 0; i < text.size();) {
            int length = 1;
            const auto byte = static_cast<unsigned char>(text[i]);
            // Decode reports the bytes it took: length stays 1 for a high byte that begins no
            // valid sequence.
            const char32_t c = byte < 0x80 ? byte : TextChars::Decode(text, i, &length);
            // why: a byte that begins no valid sequence is no character with a case.
            const std::vector<char32_t> variants = byte >= 0x80 && length == 1 ? std::vector<char32_t>{c} : Variants(c);
            const bool asciiPair = variants.size() == 2 && variants[0] < 0x80 && variants[1] < 0x80;
            // Example under i: "ab" stays one literal marked case-insensitive, since each letter's
            // other case is ASCII; "aé" becomes the literal "a" followed by a class of "é" and its
            // other case. A digit has a single variant and joins the current literal.
            if (variants.size() > 1 && !asciiPair) {
                flush();
                seq.Kids.push_back(ClassOf(variants));
            } else {
                literal.Text.append(text, i, static_cast<size_t>(length));
                literal.CaseInsensitive = literal.CaseInsensitive || asciiPair;
            }
            i += static_cast<size_t>(length);
        }
        flush();
        if (seq.Kids.size() == 1)
            return std::move(seq.Kids[0]);
        return seq;
    }

    // Under modifier i: the case variants of every member, ranges included.
    void AddCaseVariants(TByteTable& members, std::vector<std::pair<char32_t, char32_t>>& ranges) const
    {
        std::vector<char32_t> added;
        // Variants of ASCII members may lie outside ASCII; those end up in ranges below.
        for (char32_t m = 1; m < 0x80; ++m)
            if (members[static_cast<size_t>(m)])
                for (const char32_t v : Variants(m))
                    added.push_back(v);
        for (const auto& [low, high] : ranges) {
            if (!FProgram.OtherCase) {
                // why: only the cased characters of a range can add anything; a range may be wide.
                const std::vector<char32_t>& cased = TextChars::CasedCodePoints();
                for (auto it = std::lower_bound(cased.begin(), cased.end(), low); it != cased.end() && *it <= high; ++it)
                    for (const char32_t v : Variants(*it))
                        added.push_back(v);
            } else {
                // A callback of the caller's is asked once per code point of the range, so
                // U+0400..U+04FF means 256 calls.
                for (char32_t c = low; c <= high; ++c)
                    added.push_back(FProgram.OtherCase(c));
            }
        }
        for (const char32_t v : added) {
            if (v < 0x80)
                members[static_cast<size_t>(v)] = 1;
            else
                ranges.emplace_back(v, v);
        }
    }

    TNode SetNode(const TByteTable& table)
    {
        const auto [op, value] = OneCharOf(FProgram, table);
        return MakeNode(TKind::OneChar, op, value);
    }

    // Bytes of the pattern's character at i: a whole UTF-8 sequence, else one byte.
    size_t CharLengthAt(size_t i) const { return static_cast<size_t>(std::max(1, TextChars::CharLength(FPattern, i))); }

    TNode ParseEscape()
    {
        ++FPos;
        // A backslash at the very end fails with 116.
        if (FPos >= FPattern.size())
            Fail(116);
        const char c = Peek();
        switch (c) {
        case 'd': ++FPos; return SetNode(TableOf("0123456789"));
        case 'D': ++FPos; return SetNode(Complement(TableOf("0123456789")));
        case 'w': ++FPos; return SetNode(FWords);
        case 'W': ++FPos; return SetNode(Complement(FWords));
        case 's': ++FPos; return SetNode(FBlanks);
        case 'S': ++FPos; return SetNode(Complement(FBlanks));
        case 'b': ++FPos; return MakeNode(TKind::Assert, TOp::WordBound);
        case 'B': ++FPos; return MakeNode(TKind::Assert, TOp::NotWordBound);
        case 'A': ++FPos; return MakeNode(TKind::Assert, TOp::TextStart);
        case 'Z': ++FPos; return MakeNode(TKind::Assert, TOp::TextEnd);
        default:
            break;
        }
        // Back-references take one digit: "\12" is group 1 followed by the literal "2".
        if (c >= '1' && c <= '9') {
            ++FPos;
            TNode node = MakeNode(TKind::BackRef, TOp::Match, c - '0');
            // The case setting comes from the modifiers in force where the reference stands.
            node.CaseInsensitive = (FMods & ModI) != 0;
            return node;
        }
        // Any other escape is one byte; unknown letters stand for themselves, so "\." is a literal
        // dot and "\(" a parenthesis.
        return Literal(std::string(1, ParseCharEscape()));
    }

    // The character escape at the current position (after the backslash).
    char ParseCharEscape()
    {
        const char c = Peek();
        ++FPos;
        switch (c) {
        case 't': return '\t';
        case 'n': return '\n';
        case 'r': return '\r';
        case 'f': return '\f';
        case 'a': return '\a';
        case 'e': return '\x1B';
        case 'x': return static_cast<char>(ParseHex());
        default: return c;
        }
    }

    int ParseHex()
    {
        auto digit = [&]() {
            if (FPos >= FPattern.size())
                Fail(111);
            const int value = HexDigitValue(FPattern[FPos++]);
            if (value < 0)
                Fail(108);
            return value;
        };
        // Without braces exactly two hex digits follow, as in "\x41"; "\x4" at the end fails with
        // 111 and "\x4g" with 108.
        if (Peek() != '{') {
            const int high = digit();
            return high * 16 + digit();
        }
        ++FPos;
        int value = 0;
        bool any = false;
        for (;;) {
            if (FPos >= FPattern.size())
                Fail(111);
            // "\x{41}" gives 0x41, "\x{}" fails with 111, and "\x{100}" fails with 112 as soon as
            // the value passes 255.
            if (Peek() == '}') {
                ++FPos;
                if (!any)
                    Fail(111);
                return value;
            }
            value = value * 16 + digit();
            any = true;
            if (value > 255)
                Fail(112);
        }
    }

    TNode ParseLiteralRun()
    {
        // Any of these bytes ends the run: ")" and "|" end the branch, the others start a new
        // atom.
        static constexpr std::string_view RunEnds = "^$.[()|?+*\\{";
        std::string run;
        size_t last = FPos;  // where the run's last character starts
        size_t lastLength = 0;
        // Each step copies a whole UTF-8 character and records where it began, for the split-off
        // below.
        auto take = [&](size_t at) {
            lastLength = CharLengthAt(at);
            run.append(FPattern.substr(at, lastLength));
            last = at;
            FPos = at + lastLength;
        };
        take(FPos);
        for (;;) {
            // Under x, blanks between characters drop out: "a b" reads as "ab".
            const size_t next = SkipExtendedBlanks(FPos);
            const char c = At(next);
            if (c == '\0' || RunEnds.find(c) != std::string_view::npos)
                break;
            take(next);
        }
        // why: a quantifier after a run applies to its last character alone, all its bytes.
        if (run.size() > lastLength && QuantifierAt(PeekPastComments(FPos))) {
            run.erase(run.size() - lastLength);
            FPos = last;
        }
        return Literal(std::move(run));
    }

    void AddRange(TByteTable& members, int low, int high) const
    {
        const bool cyrillic = (FMods & ModR) != 0;
        // This reversed range is tested before the order check below, which would otherwise refuse
        // it with 109.
        if (cyrillic && low == 0xE0 && high == 0xDF) {
            std::fill(members.begin() + 0xC0, members.end(), 1);
            members[0xA8] = members[0xB8] = 1;
            return;
        }
        // Any other reversed range, such as "z-a", fails with 109.
        if (high < low)
            Fail(109);
        std::fill(members.begin() + low, members.begin() + high + 1, 1);
        if (cyrillic && low == 0xE0 && high == 0xFF)
            members[0xB8] = 1;
        if (cyrillic && low == 0xC0 && high == 0xDF)
            members[0xA8] = 1;
    }

    // A class member or range end: a byte, or the code point of a multi-byte character.
    struct TMember {
        // -1 means no member is pending, so a following "-" cannot open a range.
        int Value = -1;
        bool CodePoint = false;
    };

    // The member at the current position outside escapes.
    TMember ReadMember()
    {
        const size_t length = CharLengthAt(FPos);
        TMember member;
        // Multi-byte characters count by code point; single bytes, ASCII or ones that begin no
        // sequence, by byte value.
        if (length > 1) {
            member = {static_cast<int>(TextChars::Decode(FPattern, FPos)), true};
        } else {
            member = {static_cast<unsigned char>(Peek()), false};
        }
        FPos += length;
        return member;
    }

    void AddMemberRange(TByteTable& members, std::vector<std::pair<char32_t, char32_t>>& ranges, TMember low,
                        TMember high) const
    {
        if (!low.CodePoint && !high.CodePoint) {
            // Both ends are single bytes: a byte range, with the special cases of modifier r.
            AddRange(members, low.Value, high.Value);
            return;
        }
        if (high.Value < low.Value)
            Fail(109);
        // A mixed range is split at 0x80: "a-é" (0x61..0xE9) sets the bytes 0x61..0x7F and adds
        // the code-point range 0x80..0xE9.
        if (low.Value < 0x80)
            std::fill(members.begin() + low.Value, members.begin() + std::min(high.Value, 0x7F) + 1, 1);
        if (high.Value >= 0x80)
            ranges.emplace_back(static_cast<char32_t>(std::max(low.Value, 0x80)), static_cast<char32_t>(high.Value));
    }

    TNode ParseClass()
    {
        TByteTable members{};
        std::vector<std::pair<char32_t, char32_t>> ranges;  // multi-byte characters
        bool negate = false;
        if (Peek() == '^') {
            negate = true;
            ++FPos;
        }
        TMember previous;  // the last single member, which may start a range
        bool first = true;
        for (;;) {
            if (FPos >= FPattern.size())
                Fail(113);
            const char c = Peek();
            // A "]" right after "[" or "[^" is a member: "[]a]" holds "]" and "a".
            if (c == ']' && !first) {
                ++FPos;
                break;
            }
            first = false;
            // A "-" opens a range only after a single member and before something other than "]",
            // the end or a set escape: "[a-]" holds "a" and "-", "[-a]" holds "-" and "a".
            if (c == '-' && previous.Value >= 0) {
                const char next = Peek(1);
                if (next != ']' && next != '\0' && !(next == '\\' && IsSetEscape(Peek(2)))) {
                    ++FPos;
                    TMember high;
                    if (Peek() == '\\') {
                        ++FPos;
                        if (FPos >= FPattern.size())
                            Fail(110);
                        // A range end may be an escape, as in "[0-\x39]".
                        high = {static_cast<unsigned char>(ParseCharEscape()), false};
                    } else {
                        high = ReadMember();
                    }
                    AddMemberRange(members, ranges, previous, high);
                    // After a range no member is pending, so "[a-c-e]" holds a..c, "-" and "e".
                    previous = {};
                    continue;
                }
            }
            if (c == '\\') {
                ++FPos;
                if (FPos >= FPattern.size())
                    Fail(110);
                const char e = Peek();
                // Inside a class only these three lower-case escapes add a whole set of bytes, and
                // they leave no member pending.
                if (e == 'd' || e == 's' || e == 'w') {
                    ++FPos;
                    const TByteTable& set = e == 'd' ? TableOf("0123456789") : e == 's' ? FBlanks : FWords;
                    for (int m = 0; m < 256; ++m)
                        members[m] |= set[m];
                    previous = {};
                    continue;
                }
                previous = {static_cast<unsigned char>(ParseCharEscape()), false};
            } else {
                previous = ReadMember();
            }
            if (previous.CodePoint)
                ranges.emplace_back(static_cast<char32_t>(previous.Value), static_cast<char32_t>(previous.Value));
            else
                members[previous.Value] = 1;
        }
        // Case variants are added before negation applies, so "[^a]" under i leaves out both "a"
        // and "A".
        if (FMods & ModI)
            AddCaseVariants(members, ranges);
        members[0] = 0;
        // Without negation or multi-byte ranges a byte table is enough.
        if (!negate && ranges.empty())
            return SetNode(members);
        // why: a negated class takes every character that is not a member, multi-byte ones whole.
        return MakeNode(TKind::OneChar, TOp::Class, AddClass(FProgram, members, std::move(ranges), negate));
    }

    std::string_view FPattern;
    size_t FPos = 0;
    int FMods;
    int FGroupCount = 0;
    TProgram& FProgram;
    TByteTable FBlanks;
    TByteTable FWords;
};

// Emits the program of a tree.
class TCodeGen {
public:
    // Writes straight into the program's code vector, so instructions land in the order Emit
    // visits the tree.
    explicit TCodeGen(TProgram& program) : FProgram(program), FCode(program.Code) {}

    void Emit(const TNode& node)
    {
        switch (node.Kind) {
        case TKind::Empty:
            break;
        case TKind::Literal:
            EmitLiteral(node);
            break;
        case TKind::OneChar: {
            TInstr& in = Add(node.Op);
            // A holds the byte, the set index or the class index, as the parser chose.
            in.A = node.Value;
            break;
        }
        case TKind::Assert:
            Add(node.Op);
            break;
        case TKind::BackRef:
            Add(node.CaseInsensitive ? TOp::BackRefCI : TOp::BackRef).A = node.Value;
            break;
        case TKind::Group:
            Add(TOp::Open).A = node.Value;
            Emit(node.Kids[0]);
            Add(TOp::Close).A = node.Value;
            break;
        case TKind::Seq:
            for (const TNode& kid : node.Kids)
                Emit(kid);
            break;
        case TKind::Alt:
            EmitAlt(node);
            break;
        case TKind::Repeat:
            EmitRepeat(node);
            break;
        }
    }

    void Finish()
    {
        // Every program ends with Match, which PrepareProgram checks; RegisterCount leaves room
        // for one mark per looping repeat whose body holds a back-reference.
        Add(TOp::Match);
        FProgram.RegisterCount = RegFirstMark + FMarks;
    }

private:
    TInstr& Add(TOp op)
    {
        // The returned reference dies at the next Add, since push_back may move the vector; later
        // fix-ups therefore go through FCode[index].
        FCode.push_back(TInstr{});
        FCode.back().Op = op;
        return FCode.back();
    }
    int Here() const { return static_cast<int>(FCode.size()); }

    // A one-character operand for a simple repeat, if the node is one.
    std::optional<std::pair<TOp, int>> SingleByte(const TNode& node)
    {
        if (node.Kind == TKind::OneChar)
            return std::pair{node.Op, node.Value};
        if (node.Kind == TKind::Literal && node.Text.size() == 1) {
            const auto c = static_cast<unsigned char>(node.Text[0]);
            // A one-byte case-insensitive literal becomes a set of the byte and its fold: "a" with
            // Fold['a'] = 'A' becomes {a, A}.
            if (!node.CaseInsensitive)
                return std::pair{TOp::Char, int{c}};
            TByteTable table{};
            table[c] = table[FProgram.Fold[c]] = 1;
            return OneCharOf(FProgram, table);
        }
        return std::nullopt;
    }

    void EmitLiteral(const TNode& node)
    {
        if (const auto single = SingleByte(node)) {
            Add(single->first).A = single->second;
            return;
        }
        TInstr& in = Add(node.CaseInsensitive ? TOp::StrCI : TOp::Str);
        // Literals and LiteralsAlt grow in step, so one offset A indexes both: case-insensitive
        // "Ab" stores "Ab" and "aB"; an exact literal stores the same bytes twice.
        in.A = static_cast<std::int32_t>(FProgram.Literals.size());
        in.B = static_cast<std::int32_t>(node.Text.size());
        FProgram.Literals += node.Text;
        for (char c : node.Text)
            FProgram.LiteralsAlt += static_cast<char>(
                node.CaseInsensitive ? FProgram.Fold[static_cast<unsigned char>(c)] : static_cast<unsigned char>(c));
    }

    // Layout of "a|b": 0 Split A=1 B=3, 1 Char a, 2 Jmp to 4, 3 Char b, 4 onward; the last branch
    // needs no Split or Jmp.
    void EmitAlt(const TNode& node)
    {
        std::vector<int> exits;
        for (size_t i = 0; i < node.Kids.size(); ++i) {
            if (i + 1 == node.Kids.size()) {
                Emit(node.Kids[i]);
                break;
            }
            const int split = Here();
            Add(TOp::Split).A = split + 1;
            Emit(node.Kids[i]);
            exits.push_back(Here());
            Add(TOp::Jmp);
            FCode[split].B = Here();
        }
        for (int exit : exits)
            FCode[exit].A = Here();
    }

    void EmitRepeat(const TNode& node)
    {
        const TNode& body = node.Kids[0];
        // A one-character operand becomes a single Repeat instruction holding the counts, whatever
        // they are.
        if (const auto single = SingleByte(body)) {
            TInstr& in = Add(TOp::Repeat);
            in.Operand = single->first;
            in.A = single->second;
            in.Min = node.Min;
            in.Max = node.Max;
            in.Greedy = node.Greedy;
            return;
        }
        const bool star = node.Min == 0 && node.Max == Unbounded;
        const bool plus = node.Min == 1 && node.Max == Unbounded;
        const bool optional = node.Min == 0 && node.Max == 1;
        // Greedy "*", "+" and "?" of a longer operand become plain branches; braces, even "{0,1}",
        // and lazy repeats use the counted LoopEntry/Loop pair, as in "(ab){2,3}" or "(ab)*?".
        if (node.Greedy && !node.Braces && (star || plus || optional)) {
            EmitBranchLoop(node, star, plus);
            return;
        }
        const int entry = Here();
        Add(TOp::LoopEntry);
        const int bodyStart = Here();
        Emit(body);
        // LoopEntry points at the Loop instruction, whose A points back at the body.
        FCode[entry].A = Here();
        TInstr& loop = Add(TOp::Loop);
        loop.A = bodyStart;
        loop.Min = node.Min;
        loop.Max = node.Max;
        loop.Greedy = node.Greedy;
    }

    // Greedy "*", "+" and "?" of a complex operand: branches that loop back.
    void EmitBranchLoop(const TNode& node, bool star, bool plus)
    {
        const TNode& body = node.Kids[0];
        // "?" is a Split around the body: A into it, B past it.
        if (!star && !plus) {
            const int split = Here();
            Add(TOp::Split).A = split + 1;
            Emit(body);
            FCode[split].B = Here();
            return;
        }
        // why: a back-reference to an empty group matches nothing; stop looping then.
        const int mark = ContainsBackRef(body) ? RegFirstMark + FMarks++ : -1;
        // Layout of "(ab)*" without a back-reference: 0 Split A=1 B=5, 1 Open, 2 Str, 3 Close, 4
        // Jmp 0, 5 onward. "+" puts the body first and a Split back to the top after it.
        const int top = Here();
        if (star)
            Add(TOp::Split).A = top + 1;
        if (mark >= 0)
            Add(TOp::Mark).A = mark;
        Emit(body);
        int loopBack = -1;
        if (mark >= 0) {
            loopBack = Here();
            TInstr& in = Add(TOp::LoopBack);
            in.C = mark;
            // When the body took nothing since the Mark, LoopBack goes to B, past the loop;
            // otherwise "*" goes back to its Split and "+" on to the Split that follows.
            in.A = star ? top : loopBack + 1;
        }
        if (star) {
            if (mark < 0)
                Add(TOp::Jmp).A = top;
            FCode[top].B = Here();
        } else {
            const int split = Here();
            Add(TOp::Split).A = top;
            FCode[split].B = Here();
        }
        if (loopBack >= 0)
            FCode[loopBack].B = Here();
    }

    TProgram& FProgram;
    std::vector<TInstr>& FCode;
    int FMarks = 0;
};

// The bytes that a match continuing at pc can start with; index 0 stands for the end of the text.
class TFirstSets {
public:
    // Each From call starts with a fresh visited list, so one object serves many start points.
    explicit TFirstSets(const TProgram& program) : FProgram(program) {}

    TByteTable From(int pc)
    {
        TByteTable result{};
        FVisited.assign(FProgram.Code.size(), false);
        Walk(pc, result);
        return result;
    }

private:
    static void All(TByteTable& out) { out.fill(1); }
    static void Merge(TByteTable& out, const TByteTable& more)
    {
        for (int c = 0; c < 256; ++c)
            out[c] |= more[c];
    }

    void Walk(int pc, TByteTable& out)
    {
        const std::vector<TInstr>& code = FProgram.Code;
        for (;;) {
            if (FVisited[pc])
                return;  // invariant: reached again without consuming; adds nothing new
            FVisited[pc] = true;
            const TInstr& in = code[pc];
            switch (in.Op) {
            // A consuming instruction adds the bytes it can start with and ends this path.
            case TOp::Char:
                out[in.A] = 1;
                return;
            case TOp::Str:
                out[static_cast<unsigned char>(FProgram.Literals[in.A])] = 1;
                return;
            case TOp::StrCI:
                out[static_cast<unsigned char>(FProgram.Literals[in.A])] = 1;
                out[static_cast<unsigned char>(FProgram.LiteralsAlt[in.A])] = 1;
                return;
            case TOp::Set:
                Merge(out, FProgram.Sets[in.A]);
                return;
            case TOp::Class:
                Merge(out, FirstBytes(FProgram, FProgram.Classes[static_cast<size_t>(in.A)]));
                return;
            case TOp::TextEnd:
                out[0] = 1;
                return;
            case TOp::LineEnd:
                // "$" under m can stand before any separator or the pair's head, as well as at the
                // end.
                out[0] = 1;
                for (int c = 1; c < 256; ++c)
                    out[c] |= FProgram.Separators[c];
                if (FProgram.PairHead >= 0)
                    out[FProgram.PairHead] = 1;
                return;
            // Assertions, group markers and marks consume nothing, so the walk goes on through
            // them.
            case TOp::TextStart:
            case TOp::LineStart:
            case TOp::WordBound:
            case TOp::NotWordBound:
            case TOp::Open:
            case TOp::Close:
            case TOp::Mark:
                ++pc;
                break;
            case TOp::Split:
            case TOp::LoopBack:
                // Both ways count: the A side recursively, the B side in this loop.
                Walk(in.A, out);
                pc = in.B;
                break;
            case TOp::Jmp:
            case TOp::LoopEntry:
                pc = in.A;
                break;
            case TOp::Loop:
                // The body of a counted loop may start again and its minimum may already be met,
                // so both the body and what follows count.
                Walk(in.A, out);
                ++pc;
                break;
            case TOp::Repeat:
                if (in.Operand == TOp::Char) {
                    out[in.A] = 1;
                } else if (in.Operand == TOp::Set) {
                    Merge(out, FProgram.Sets[in.A]);
                } else if (in.Operand == TOp::Class) {
                    Merge(out, FirstBytes(FProgram, FProgram.Classes[static_cast<size_t>(in.A)]));
                } else {
                    All(out);
                    return;
                }
                // A repeat that must take at least one character ends the path; one that may take
                // none lets the walk go on past it.
                if (in.Min > 0)
                    return;
                ++pc;
                break;
            default:  // any byte, back-references, the end of the program
                All(out);
                return;
            }
        }
    }

    const TProgram& FProgram;
    std::vector<bool> FVisited;
};

bool IsFull(const TByteTable& table)
{
    return std::all_of(table.begin(), table.end(), [](std::uint8_t b) { return b != 0; });
}

TScanSet MakeScanSet(TProgram& program, const TByteTable& table)
{
    // A full table, the end of the text included, means every position qualifies, so Set stays -1.
    TScanSet scan;
    if (IsFull(table))
        return scan;
    scan.Set = AddSet(program, table);
    for (int c = 1; c < 256; ++c) {
        if (!table[c])
            continue;
        (scan.Count == 0 ? scan.C1 : scan.C2) = static_cast<unsigned char>(c);
        ++scan.Count;
    }
    return scan;
}

// The literal an instruction matches, for scanning ahead; empty for other instructions.
TLiteralScan LiteralScanOf(const TProgram& program, const TInstr& in)
{
    if (in.Op == TOp::Char)
        return {std::string(1, static_cast<char>(in.A)), std::string(1, static_cast<char>(in.A))};
    if (in.Op != TOp::Str && in.Op != TOp::StrCI)
        return {};
    const auto at = static_cast<size_t>(in.A);
    const auto n = static_cast<size_t>(in.B);
    return {program.Literals.substr(at, n), program.LiteralsAlt.substr(at, n)};
}

// The literal that starts at pc, through the starts and ends of groups between its pieces.
TLiteralScan PrefixOf(const TProgram& program, size_t pc)
{
    // Consecutive literal instructions join across group markers, so "(ab)cd" gives "abcd"; the
    // loop stops at the first other instruction, at the latest the program's closing Match.
    std::string text;
    std::string alt;
    for (;; ++pc) {
        const TInstr& in = program.Code[pc];
        if (in.Op == TOp::Open || in.Op == TOp::Close)
            continue;
        const TLiteralScan piece = LiteralScanOf(program, in);
        if (piece.Empty())
            break;
        text += piece.Text();
        alt += piece.Alt();
    }
    return {std::move(text), std::move(alt)};
}

// The bytes that can stand right after the first byte of a match that starts at pc; index 0
// stands for the end of the text. Every byte where the first step may take more than one byte.
TByteTable SecondBytes(const TProgram& program, TFirstSets& first, int pc)
{
    // Walks the control flow from pc for each way the first step can go: a literal of two or more
    // bytes gives its own second byte, a one-byte step gives the first bytes of what follows it.
    TByteTable result{};
    std::vector<bool> visited(program.Code.size(), false);
    std::vector<int> pending{pc};
    while (!pending.empty()) {
        int at = pending.back();
        pending.pop_back();
        for (;;) {
            if (visited[static_cast<size_t>(at)])
                break;
            visited[static_cast<size_t>(at)] = true;
            const TInstr& in = program.Code[static_cast<size_t>(at)];
            if (in.Op == TOp::Open || in.Op == TOp::Close || in.Op == TOp::WordBound || in.Op == TOp::NotWordBound ||
                in.Op == TOp::TextStart || in.Op == TOp::LineStart) {
                ++at;
                continue;
            }
            if (in.Op == TOp::Jmp) {
                at = in.A;
                continue;
            }
            if (in.Op == TOp::Split) {
                // Both sides of a split are followed; pending holds the B sides still to walk.
                pending.push_back(in.B);
                at = in.A;
                continue;
            }
            if (in.Op == TOp::Str || in.Op == TOp::StrCI) {
                // invariant: literals of one byte are emitted as Char or Set.
                result[static_cast<unsigned char>(program.Literals[static_cast<size_t>(in.A) + 1])] = 1;
                result[static_cast<unsigned char>(program.LiteralsAlt[static_cast<size_t>(in.A) + 1])] = 1;
            } else if (in.Op == TOp::Char || in.Op == TOp::Set) {
                const TByteTable next = first.From(at + 1);
                for (int c = 0; c < 256; ++c)
                    result[c] |= next[c];
            } else {
                // Any other first step (classes, any character, repeats, back-references) may take
                // several bytes or none, so every byte counts.
                result.fill(1);
                return result;
            }
            break;
        }
    }
    return result;
}

// Whether the one-character operand of a repeat can never take byte c.
bool NeverTaken(const TProgram& program, const TInstr& repeat, unsigned char c)
{
    if (c >= 0x80)
        return false;  // why: multi-byte characters are judged whole; leave them to the matcher
    switch (repeat.Operand) {
    case TOp::Char: return c != repeat.A;
    case TOp::Set: return !program.Sets[static_cast<size_t>(repeat.A)][c];
    case TOp::Class: return !program.Classes[static_cast<size_t>(repeat.A)].Ascii[c];
    // A "." without s never takes a line separator.
    case TOp::AnyNoSep: return program.Separators[c] != 0;
    default: return false;
    }
}

void Analyse(TProgram& program, const TNode& tree)
{
    // Runs on the finished code, after Match was appended, and reads the tree only for the
    // required literals.
    TFirstSets first(program);
    auto hint = [&](int pc) {
        const TByteTable table = first.From(pc);
        // A hint is the set of bytes the path from pc can start with; -1 when every byte, the end
        // included, could.
        return IsFull(table) ? -1 : AddSet(program, table);
    };
    for (size_t pc = 0; pc < program.Code.size(); ++pc) {
        // why: the guards let the matcher skip branches and repeat counts that cannot go on.
        const TInstr in = program.Code[pc];
        if (in.Op == TOp::Split) {
            program.Code[pc].Hint = hint(in.A);
            program.Code[pc].HintB = hint(in.B);
        } else if (in.Op == TOp::Repeat) {
            // A Repeat's hint is what may follow its run, the path from pc + 1.
            program.Code[pc].Hint = hint(static_cast<int>(pc) + 1);
        }
    }
    program.FirstChars = MakeScanSet(program, first.From(0));
    // Second bytes are worked out only when the first bytes already narrow the search.
    if (program.FirstChars.Set >= 0) {
        const TByteTable second = SecondBytes(program, first, 0);
        if (!IsFull(second))
            program.SecondChars = AddSet(program, second);
    }

    size_t pc = 0;
    // Leading group openings are skipped, so "(^a)" is anchored just as "^a" is; "(^a)|b" starts
    // with a Split and is not.
    while (program.Code[pc].Op == TOp::Open)
        ++pc;
    const TInstr& start = program.Code[pc];
    program.Anchored = start.Op == TOp::TextStart;
    program.StartsAtLineStart = start.Op == TOp::LineStart;
    // The prefix is read from the same instruction, so a pattern that starts with "^" has none,
    // while "abc" gives the prefix "abc".
    program.Prefix = PrefixOf(program, pc);
    if (program.StartsAtLineStart) {
        TByteTable breaks = program.Separators;
        // PairTail is -1 when no pair is set.
        if (program.PairTail > 0)
            breaks[program.PairTail] = 1;
        program.LineBreaks = MakeScanSet(program, breaks);
    }
    size_t lead = pc;
    // Under m a leading "^" and the group openings after it are skipped to reach the repeat.
    if (program.StartsAtLineStart)
        for (++lead; program.Code[lead].Op == TOp::Open;)
            ++lead;
    const TInstr& leading = program.Code[lead];
    // Example under m: "^\s*foo" gives the Repeat of \s as LeadingRepeat, "foo" as FollowLiteral,
    // and FollowEndsRun because \s never takes "f".
    if (leading.Op == TOp::Repeat && leading.Max == Unbounded) {
        program.LeadingRepeat = static_cast<int>(lead);
        program.FollowLiteral = PrefixOf(program, lead + 1);
        const TLiteralScan& follow = program.FollowLiteral;
        // Both forms of the literal's first byte must lie outside the operand, so "a*ab" leaves
        // FollowEndsRun false.
        program.FollowEndsRun = !follow.Empty() &&
            NeverTaken(program, leading, static_cast<unsigned char>(follow.Text()[0])) &&
            NeverTaken(program, leading, static_cast<unsigned char>(follow.Alt()[0]));
    }
    program.HasBackRefs = std::any_of(program.Code.begin(), program.Code.end(), [](const TInstr& in) {
        return in.Op == TOp::BackRef || in.Op == TOp::BackRefCI;
    });

    // why: a few of the longest are enough to refuse texts that cannot match; the prefix scan
    // already looks for the prefix.
    std::vector<std::string> required;
    CollectRequiredLiterals(tree, required);
    // Longest first, ties in pattern order: "ab.*cde" collects "ab" and "cde", orders them "cde",
    // "ab", and skips "ab" as the prefix, keeping only "cde".
    std::stable_sort(required.begin(), required.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (std::string& literal : required)
        if (literal != program.Prefix.Text() && program.RequiredLiterals.size() < 3)
            program.RequiredLiterals.emplace_back(literal, literal);
}

}  // namespace

void TRegExpr::CompileExpression()
{
    // Dropping first means a failed compile leaves no program behind.
    DropProgram();
    // An empty expression fails with 1003 before anything is built.
    if (FExpression.empty())
        Error(1003);
    auto program = std::make_unique<TProgram>();
    program->Modifiers = FModifiers;
    // A null OtherCase tells the parser to use the platform's case variants.
    program->OtherCase = FInvertCase == &TRegExpr::DefaultInvertCase ? nullptr : FInvertCase;
    for (int c = 1; c < 256; ++c) {
        // Fold maps each ASCII byte to its other case when that is ASCII too, else to itself: 'a'
        // gives 'A', '1' gives '1'; bytes from 0x80 on map to themselves.
        const char32_t other = c < 0x80 ? FInvertCase(static_cast<char32_t>(c)) : static_cast<char32_t>(c);
        program->Fold[c] = static_cast<std::uint8_t>(other < 0x80 ? other : static_cast<char32_t>(c));
    }
    program->Fold[0] = 0;
    program->WordChars = WordTable(FWordCharSet);
    program->Separators = TableOf(FLineSeparatorChars);
    program->PairHead = FPairHead;
    program->PairTail = FPairTail;
    try {
        // The parser starts from the object's modifiers; program->Modifiers keeps them so that
        // PrepareProgram can tell when they change.
        TParser parser(FExpression, FModifiers, *program, FBlankChars, FWordCharSet);
        const TNode tree = parser.Parse();
        TCodeGen generator(*program);
        generator.Emit(tree);
        generator.Finish();
        Analyse(*program, tree);
    } catch (const TCompileError& error) {
        // The guard sets FCompilePos back to 0 as Error's exception leaves the catch block, after
        // the ERegExpr was built with the position, so errors at match time report 0.
        struct TResetPosition {
            int& Pos;
            ~TResetPosition() { Pos = 0; }
        } reset{FCompilePos};
        FCompilePos = static_cast<int>(error.Pos);
        Error(error.Number);
    }
    // The program is installed only once parsing, emitting and analysis have all succeeded.
    FProgram = std::move(program);
}
