// The regular-expression object: settings, modifiers, errors, sub-matches, template expansion
// and replacement. The compiler and the matcher live in their own files.

#include "SrcEdit/Source/regexpr/SrcEditRegExpr.h"

#include "Platform/text/CaseFold.h"

#include <algorithm>
#include <climits>

using namespace RegExprDetail;

namespace {

// Modifiers i, r, s, g, m; x always starts off.
bool GDefaultModifiers[5] = {false, true, true, true, false};

// Modifier n maps to bit n - 1, matching TModifierBit: ModifierBit(1) is 1 (ModI), ModifierBit(3)
// is 4 (ModS), ModifierBit(6) is 32 (ModX).
constexpr int ModifierBit(int number) { return 1 << (number - 1); }

struct TErrorText {
    int Number;
    const char* Text;
};

// ErrorMsg searches this table in order, and a number absent from it, such as 1013, reads "Unknown
// error". Numbers below 1000 are compile errors, to which RaiseError appends the compile position.
constexpr TErrorText ErrorTexts[] = {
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
    {1014, "TRegExpr(exec): Loop Stack Exceeded"},
    {1015, "TRegExpr(exec): Loop Without LoopEntry !"},
    {TRegExpr::ErrorMatchTooComplex, "TRegExpr(exec): Match Too Complex"},
};

// The text up to its first NUL character.
std::string_view UpToNul(std::string_view text)
{
    // find gives npos when there is no NUL, and the min then keeps the whole text, so "ab\0cd"
    // becomes "ab" and "abc" stays "abc".
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TRegExpr::TRegExpr()
    : FModifiers(0),
      FBlankChars(" \t\n\r\f"),
      FWordCharSet("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"),
      FLineSeparatorChars("\r\n"),
      FInvertCase(&TRegExpr::DefaultInvertCase)
{
    // Modifiers 1..5 copy the process-wide defaults as they are at construction, so a later
    // SetDefaultModifier leaves objects that already exist alone.
    for (int number = 1; number <= 5; ++number)
        if (GDefaultModifiers[number - 1])
            FModifiers |= ModifierBit(number);
    // Every register below the first mark starts at -1, so each sub-match reads as unset (position
    // and length -1) until a match fills it.
    FRegisters.assign(RegFirstMark, -1);
}

TRegExpr::~TRegExpr() = default;

void TRegExpr::SetExpression(std::string_view expression)
{
    // An unchanged expression keeps its compiled program; any other text, the empty one included,
    // drops it so that the next PrepareProgram compiles afresh.
    const std::string_view text = UpToNul(expression);
    if (text == FExpression && FProgram)
        return;
    FExpression.assign(text);
    DropProgram();
}

bool TRegExpr::ReadModifier(int number)
{
    // Accepts 1..6, so x can be set here, while the process-wide defaults take only 1..5; any
    // other number raises through Error.
    if (number < 1 || number > 6)
        Error(1013);
    return HasModifier(ModifierBit(number));
}

void TRegExpr::AssignModifier(int number, bool value)
{
    if (number < 1 || number > 6)
        Error(1013);
    SetModifierBit(ModifierBit(number), value);
}

void TRegExpr::SetModifierBit(int bit, bool value)
{
    // why: the program remembers its modifiers; the next match recompiles when they differ.
    FModifiers = value ? (FModifiers | bit) : (FModifiers & ~bit);
}

bool TRegExpr::DefaultModifier(int number)
{
    // Static, so it throws directly instead of going through the virtual RaiseError; numbers
    // outside 1..5 fail.
    if (number < 1 || number > 5)
        throw ERegExpr("Unknown error", 1013, 0);
    return GDefaultModifiers[number - 1];
}

void TRegExpr::SetDefaultModifier(int number, bool value)
{
    if (number < 1 || number > 5)
        throw ERegExpr("Unknown error", 1013, 0);
    GDefaultModifiers[number - 1] = value;
}

// why: the compiler bakes these sets into the program, so a change must recompile.
void TRegExpr::SetBlankChars(std::string_view chars)
{
    // Only a real change drops the program; setting the same text again keeps it compiled.
    if (chars != FBlankChars) {
        FBlankChars.assign(chars);
        DropProgram();
    }
}

void TRegExpr::SetWordCharSet(std::string_view chars)
{
    if (chars != FWordCharSet) {
        FWordCharSet.assign(chars);
        DropProgram();
    }
}

void TRegExpr::SetLineSeparatorChars(std::string_view chars)
{
    if (chars != FLineSeparatorChars) {
        FLineSeparatorChars.assign(chars);
        DropProgram();
    }
}

std::string TRegExpr::LinePairedSeparator() const
{
    if (FPairHead < 0)
        return {};
    // The two bytes as stored, head first: the default pair gives "\r\n".
    return {static_cast<char>(FPairHead), static_cast<char>(FPairTail)};
}

void TRegExpr::SetLinePairedSeparator(std::string_view pair)
{
    int head = -1;
    int tail = -1;
    // Two different bytes set the pair and the empty text clears it (both -1); anything else, such
    // as "\n\n" or a single byte, raises 128 before any field changes.
    if (pair.size() == 2 && pair[0] != pair[1]) {
        head = static_cast<unsigned char>(pair[0]);
        tail = static_cast<unsigned char>(pair[1]);
    } else if (!pair.empty()) {
        Error(128);
    }
    if (head != FPairHead || tail != FPairTail) {
        FPairHead = head;
        FPairTail = tail;
        DropProgram();
    }
}

void TRegExpr::SetInvertCase(TRegExprInvertCaseFunction function)
{
    if (!function)
        function = &TRegExpr::DefaultInvertCase;
    // A pointer equal to the current one keeps the program; CompileExpression builds the Fold
    // table from the callback, so a new one must recompile.
    if (function != FInvertCase) {
        FInvertCase = function;
        DropProgram();
    }
}

char32_t TRegExpr::DefaultInvertCase(char32_t c)
{
    // 'a' gives 'A'; 'A' is its own upper case, so it gives 'a' instead.
    const char32_t upper = TextChars::ToUpperCase(c);
    return upper != c ? upper : TextChars::ToLowerCase(c);
}

void TRegExpr::SetMatchStepLimit(std::int64_t steps)
{
    // Zero and negative budgets become 1, so every match gets at least one step.
    FMatchStepLimit = std::max<std::int64_t>(steps, 1);
}

void TRegExpr::DropProgram() noexcept
{
    FProgram.reset();
}

void TRegExpr::RaiseError(int number)
{
    // LastError is set before the throw, so a handler can read it. Compile errors (below 1000) get
    // " (pos N)" with N the current FCompilePos, e.g. "TRegExpr(comp): Unmatched [] (pos 7)".
    FLastError = number;
    std::string message = ErrorMsg(number);
    if (number < 1000)
        message += " (pos " + std::to_string(FCompilePos) + ")";
    throw ERegExpr(std::move(message), number, FCompilePos);
}

std::string TRegExpr::ErrorMsg(int number)
{
    for (const TErrorText& entry : ErrorTexts)
        if (entry.Number == number)
            return entry.Text;
    return "Unknown error";
}

void TRegExpr::Error(int number)
{
    // RaiseError is virtual; the lines after it run only when an override returns instead of
    // throwing.
    RaiseError(number);
    // invariant: an error always ends the operation, even when an override of RaiseError returns.
    FLastError = number;
    throw ERegExpr(ErrorMsg(number), number, FCompilePos);
}

void TRegExpr::PrepareProgram()
{
    // A program compiled under other modifiers is dropped here, which is how modifier changes made
    // after compiling take effect at the next match.
    if (FProgram && FProgram->Modifiers != FModifiers)
        DropProgram();
    if (!FProgram)
        CompileExpression();
    const std::vector<TInstr>& code = FProgram->Code;
    // Every program the code generator finishes ends with Match; any other ending raises 1004.
    if (code.empty() || code.back().Op != TOp::Match)
        Error(1004);
}

bool TRegExpr::Exec(std::string_view text)
{
    // Text after a NUL is never matched; the INT_MAX - 1 bound keeps every position, and end + 1
    // as well, inside int.
    const std::string_view input = UpToNul(text);
    // why: positions are 32-bit in the interface and in the backtracking state.
    if (input.size() > static_cast<size_t>(INT_MAX - 1))
        Error(ErrorMatchTooComplex);
    FInputString.assign(input);
    FHasInput = true;
    // Only the 15 sub-match pairs are cleared; the loop state after them is left to the matcher.
    std::fill(FRegisters.begin(), FRegisters.begin() + 2 * SubMatchCount, -1);
    return ExecFrom(0);
}

bool TRegExpr::ExecNext()
{
    // Registers 0 and 1 hold the whole match's start and end offsets; a negative value means no
    // match has set them, which raises 1007.
    const int start = FRegisters[0];
    const int end = FRegisters[1];
    if (!FHasInput || start < 0 || end < 0)
        Error(1007);
    // why: after an empty match, step over one character so that repeated calls make progress.
    return ExecFrom(end == start ? std::int64_t{end} + 1 : end);
}

int TRegExpr::SubMatchPosition(int n) const
{
    if (n < 0 || n >= SubMatchCount || !FHasInput)
        return -1;
    const int start = FRegisters[2 * n];
    const int end = FRegisters[2 * n + 1];
    // Registers hold 0-based offsets and the result is 1-based: start 4 and end 7 give position 5
    // and length 3. A pair whose end lies before its start counts as unset.
    return start < 0 || end < start ? -1 : start + 1;
}

int TRegExpr::SubMatchLength(int n) const
{
    if (n < 0 || n >= SubMatchCount || !FHasInput)
        return -1;
    const int start = FRegisters[2 * n];
    const int end = FRegisters[2 * n + 1];
    return start < 0 || end < start ? -1 : end - start;
}

std::string TRegExpr::ExpandTemplate(std::string_view templ)
{
    // Needs a compiled program and input, else it raises 1005; positions index FInputString, the
    // copy that Exec made.
    if (!FProgram || !FHasInput)
        Error(1005);
    std::string result;
    result.reserve(templ.size());
    auto appendGroup = [&](std::int64_t n) {
        if (n >= 0 && n < SubMatchCount) {
            const int position = SubMatchPosition(static_cast<int>(n));
            if (position > 0)
                result.append(FInputString, static_cast<size_t>(position - 1),
                              static_cast<size_t>(SubMatchLength(static_cast<int>(n))));
        }
    };
    // Reads decimal digits from i on; stops growing past the largest group number.
    auto readNumber = [&](size_t& i) {
        std::int64_t n = 0;
        while (i < templ.size() && IsDigit(templ[i])) {
            // The clamp stops at SubMatchCount (15), a number appendGroup ignores: "$99" consumes
            // both digits and adds nothing, and a long run of digits never overflows.
            n = std::min<std::int64_t>(n * 10 + (templ[i] - '0'), SubMatchCount);
            ++i;
        }
        return n;
    };
    size_t i = 0;
    while (i < templ.size()) {
        const char c = templ[i];
        // A backslash copies the next byte as it is, so "\$1" gives "$1"; a lone backslash at the
        // end stays.
        if (c == '\\') {
            if (i + 1 < templ.size()) {
                result += templ[i + 1];
                i += 2;
            } else {
                result += c;
                ++i;
            }
            continue;
        }
        // The forms are $n, $&, ${n} and ${&}; a "$" that starts none of them, or ends the
        // template, is copied as it stands.
        if (c == '$' && i + 1 < templ.size()) {
            const char next = templ[i + 1];
            if (IsDigit(next)) {
                i += 1;
                appendGroup(readNumber(i));
                continue;
            }
            if (next == '&') {
                appendGroup(0);
                i += 2;
                continue;
            }
            if (next == '{') {
                size_t j = i + 2;
                if (j + 1 < templ.size() && templ[j] == '&' && templ[j + 1] == '}') {
                    appendGroup(0);
                    i = j + 2;
                    continue;
                }
                if (j < templ.size() && IsDigit(templ[j])) {
                    const std::int64_t n = readNumber(j);
                    // Without the closing brace, as in "${12x", nothing is consumed here: the "$"
                    // falls through to the copy below and "{12x" follows as plain text.
                    if (j < templ.size() && templ[j] == '}') {
                        appendGroup(n);
                        i = j + 1;
                        continue;
                    }
                }
            }
        }
        result += c;
        ++i;
    }
    return result;
}

std::string TRegExpr::ReplaceAll(std::string_view text, std::string_view replaceText, bool useTemplate)
{
    std::string result;
    size_t copyPos = 0;
    // Exec matches a copy cut at the first NUL; its offsets index text as well, since both start
    // at the same byte, and the tail after the last match is copied from text unchanged.
    if (Exec(text)) {
        do {
            const size_t start = static_cast<size_t>(FRegisters[0]);
            const size_t end = static_cast<size_t>(FRegisters[1]);
            // Example: "a1b22" with \d+ and "#" matches 1..2 and 3..5, giving "a", "#", "b", "#"
            // and an empty tail: "a#b#".
            result.append(text.substr(copyPos, start - copyPos));
            if (useTemplate)
                result += ExpandTemplate(replaceText);
            else
                result.append(replaceText);
            copyPos = end;
        } while (ExecNext());
    }
    result.append(text.substr(copyPos));
    return result;
}
