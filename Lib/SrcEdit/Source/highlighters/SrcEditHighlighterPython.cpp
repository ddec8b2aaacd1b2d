// The Python highlighter: a dispatch on the first byte of a token, a number scan that tells
// notations apart, and strings that continue over lines.

#include "SrcEdit/Source/highlighters/SrcEditHighlighterPython.h"

#include <array>
#include <iterator>

namespace {

using K = TPythonTokenKind;

// The first 29 entries map reserved words to tkKey and the remaining 66 map other names to
// tkNonKeyword. ClassifyIdentifier copies them into an unordered_map, so lookup is an exact,
// case-sensitive match: "True" is found but "true" is an identifier. If a word were listed twice,
// emplace would keep its first kind.
constexpr TPythonKeyword KeywordList[] = {
    {"and", K::tkKey}, {"assert", K::tkKey}, {"break", K::tkKey}, {"class", K::tkKey}, {"continue", K::tkKey},
    {"def", K::tkKey}, {"del", K::tkKey}, {"elif", K::tkKey}, {"else", K::tkKey}, {"except", K::tkKey},
    {"exec", K::tkKey}, {"finally", K::tkKey}, {"for", K::tkKey}, {"from", K::tkKey}, {"global", K::tkKey},
    {"if", K::tkKey}, {"import", K::tkKey}, {"in", K::tkKey}, {"is", K::tkKey}, {"lambda", K::tkKey},
    {"not", K::tkKey}, {"or", K::tkKey}, {"pass", K::tkKey}, {"print", K::tkKey}, {"raise", K::tkKey},
    {"return", K::tkKey}, {"try", K::tkKey}, {"while", K::tkKey}, {"yield", K::tkKey},

    {"__future__", K::tkNonKeyword}, {"__import__", K::tkNonKeyword}, {"abs", K::tkNonKeyword},
    {"apply", K::tkNonKeyword}, {"as", K::tkNonKeyword}, {"buffer", K::tkNonKeyword},
    {"callable", K::tkNonKeyword}, {"chr", K::tkNonKeyword}, {"cmp", K::tkNonKeyword},
    {"coerce", K::tkNonKeyword}, {"compile", K::tkNonKeyword}, {"complex", K::tkNonKeyword},
    {"delattr", K::tkNonKeyword}, {"dict", K::tkNonKeyword}, {"dir", K::tkNonKeyword},
    {"divmod", K::tkNonKeyword}, {"eval", K::tkNonKeyword}, {"execfile", K::tkNonKeyword},
    {"False", K::tkNonKeyword}, {"file", K::tkNonKeyword}, {"filter", K::tkNonKeyword},
    {"float", K::tkNonKeyword}, {"getattr", K::tkNonKeyword}, {"globals", K::tkNonKeyword},
    {"hasattr", K::tkNonKeyword}, {"hash", K::tkNonKeyword}, {"help", K::tkNonKeyword},
    {"hex", K::tkNonKeyword}, {"id", K::tkNonKeyword}, {"input", K::tkNonKeyword}, {"int", K::tkNonKeyword},
    {"intern", K::tkNonKeyword}, {"isinstance", K::tkNonKeyword}, {"issubclass", K::tkNonKeyword},
    {"iter", K::tkNonKeyword}, {"len", K::tkNonKeyword}, {"list", K::tkNonKeyword},
    {"locals", K::tkNonKeyword}, {"long", K::tkNonKeyword}, {"None", K::tkNonKeyword},
    {"NotImplemented", K::tkNonKeyword}, {"map", K::tkNonKeyword}, {"max", K::tkNonKeyword},
    {"min", K::tkNonKeyword}, {"oct", K::tkNonKeyword}, {"open", K::tkNonKeyword}, {"ord", K::tkNonKeyword},
    {"pow", K::tkNonKeyword}, {"range", K::tkNonKeyword}, {"raw_input", K::tkNonKeyword},
    {"reduce", K::tkNonKeyword}, {"reload", K::tkNonKeyword}, {"repr", K::tkNonKeyword},
    {"round", K::tkNonKeyword}, {"self", K::tkNonKeyword}, {"setattr", K::tkNonKeyword},
    {"slice", K::tkNonKeyword}, {"str", K::tkNonKeyword}, {"True", K::tkNonKeyword},
    {"tuple", K::tkNonKeyword}, {"type", K::tkNonKeyword}, {"unichr", K::tkNonKeyword},
    {"unicode", K::tkNonKeyword}, {"vars", K::tkNonKeyword}, {"xrange", K::tkNonKeyword},
    {"zip", K::tkNonKeyword},
};
// The build fails if an entry is added or removed without the counts being changed to match.
static_assert(std::size(KeywordList) == 29 + 66);

// Only ASCII letters, digits and '_' are true. An identifier scan therefore stops at the first
// byte of 128 or more, and AdvanceToken then marks that byte tkUnknown.
constexpr std::array<bool, 256> WordBytes = AsciiWordBytes();

bool IsLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsQuote(unsigned char c)
{
    return c == '\'' || c == '"';
}

// The call runs during static initialisation of this translation unit; the bool exists only so the
// comma expression has something to initialise.
[[maybe_unused]] const bool Registered = (RegisterHighlighterClass(TSrcPythonSyn::StaticClass()), true);

} // namespace

// BindAttributeChanges is called only after all fourteen attributes exist. The Identifier and
// String roles keep their null defaults.
TSrcPythonSyn::TSrcPythonSyn(TComponent* AOwner) : TSrcLineTokenizer(AOwner, BuiltInFilter)
{
    FCommentAttri = AddAttri("Comment", {fsItalic}, clGray);
    FIdentifierAttri = AddAttri("Identifier");
    FKeyAttri = AddAttri("Reserved Word", {fsBold});
    FNonKeyAttri = AddAttri("Non-reserved Keyword", {fsBold}, clNavy);
    FSystemAttri = AddAttri("System Functions and Variables", {fsBold});
    FNumberAttri = AddAttri("Number", {}, clBlue);
    FHexAttri = AddAttri("Hexadecimal", {}, clBlue);
    FOctalAttri = AddAttri("Octal", {}, clBlue);
    FFloatAttri = AddAttri("Float", {}, clBlue);
    FSpaceAttri = AddAttri("Space");
    FStringAttri = AddAttri("String", {}, clBlue);
    FDocStringAttri = AddAttri("Documentation", {}, clTeal);
    FSymbolAttri = AddAttri("Symbol");
    FErrorAttri = AddAttri("Syntax Error", {}, clRed);
    BindAttributeChanges();
    SetRoleAttris({.Comment = FCommentAttri, .Keyword = FKeyAttri, .Whitespace = FSpaceAttri, .Symbol = FSymbolAttri});
}

const TSrcHighlighterClass& TSrcPythonSyn::StaticClass()
{
    // The class object is built once, on the first call, and later calls return the same instance.
    static const TSrcHighlighterClass cls = LanguageClass("TSrcPythonSyn", [] { return std::string("Python"); });
    return cls;
}

std::span<const TPythonKeyword> TSrcPythonSyn::PythonKeywordList() const
{
    return KeywordList;
}

std::string TSrcPythonSyn::SampleText() const
{
    return "#!/usr/local/bin/python\r\n"
           "import string, sys\r\n"
           "\"\"\" If no arguments were given, print a helpful message \"\"\"\r\n"
           "if len(sys.argv)==1:\r\n"
           "    print 'Usage: celsius temp1 temp2 ...'\r\n"
           "    sys.exit(0)";
}

// tkNull, the end-of-line token, has no attribute and yields nullptr; the print code then falls
// back to its own font and colours.
TSrcHighlighterAttributes* TSrcPythonSyn::TokenAttri() const
{
    switch (FTokenKind) {
    case K::tkComment: return FCommentAttri;
    case K::tkIdentifier: return FIdentifierAttri;
    case K::tkKey: return FKeyAttri;
    case K::tkNumber: return FNumberAttri;
    case K::tkSpace: return FSpaceAttri;
    case K::tkString: return FStringAttri;
    case K::tkSymbol: return FSymbolAttri;
    case K::tkNonKeyword: return FNonKeyAttri;
    case K::tkTripleQuotedString: return FDocStringAttri;
    case K::tkSystemDefined: return FSystemAttri;
    case K::tkHex: return FHexAttri;
    case K::tkOct: return FOctalAttri;
    case K::tkFloat: return FFloatAttri;
    case K::tkUnknown: return FErrorAttri;
    case K::tkNull: break;
    }
    return nullptr;
}

// For example, 0 or 7 each become rsPyNormal (2), while 5 is kept as a continued single-quote
// string.
void TSrcPythonSyn::RestoreRange(TSrcRange range)
{
    // invariant: values CurrentRange did not return fall back to the start state
    FRange = range >= rsPyNormal && range <= rsPyContinuedDouble ? range : rsPyNormal;
}

// NUL and line breaks are tested before the range, so a line-break token (tkSpace) leaves an open
// string's range unchanged for the next line.
void TSrcPythonSyn::AdvanceToken()
{
    FTokenPos = FRun;
    const unsigned char c = At(FRun);
    if (c == 0) {
        FTokenKind = K::tkNull;
        return;
    }
    if (c == 10 || c == 13) {
        FTokenKind = K::tkSpace;
        SkipLineBreak();
        return;
    }
    // While a string is open, the token starts in that string whatever its first byte is, so a
    // leading '#' or blank stays string text.
    switch (FRange) {
    case rsPyTripleSingle: return ScanTripleRest('\'');
    case rsPyTripleDouble: return ScanTripleRest('"');
    case rsPyContinuedSingle: return ScanContinuedRest('\'');
    case rsPyContinuedDouble: return ScanContinuedRest('"');
    default: break;
    }
    // Past the line end this is NUL, as At returns 0 there.
    const unsigned char next = At(FRun + 1);
    if (IsSpaceByte(c)) {
        FTokenKind = K::tkSpace;
        SkipSpaces();
    } else if (c == '#') {
        FTokenKind = K::tkComment;
        while (!IsLineEnd(At(FRun)))
            ++FRun;
    } else if (IsQuote(c)) {
        ScanString(c);
    } else if ((c == 'R' || c == 'r') && IsQuote(next)) {
        // The prefix byte is consumed first, so it becomes part of the string token.
        ++FRun;
        ScanString(next);
    } else if ((c == 'U' || c == 'u') && (next == 'R' || next == 'r') && IsQuote(At(FRun + 2))) {
        FRun += 2;
        ScanString(At(FRun));
    } else if ((c == 'U' || c == 'u') && IsQuote(next)) {
        ++FRun;
        ScanString(next);
    } else if (IsLetter(c) || c == '_') {
        // A token that starts with a letter or '_' continues through digits too, because WordBytes
        // includes them.
        FTokenKind = ClassifyIdentifier(FRun);
        FRun += FIdentifierLength;
    } else if (c == '.' || IsDigit(c)) {
        // A '.' goes to ScanNumber as well, and ScanNumber turns a lone '.' or "..." into a
        // symbol.
        ScanNumber();
    } else if (c == '$' || c == '?' || c == '@' || c >= 127) {
        FTokenKind = K::tkUnknown;
        // SkipChar consumes every byte of a multi-byte character, so a non-ASCII character becomes
        // a single error token.
        SkipChar();
    } else {
        FTokenKind = K::tkSymbol;
        // Only "<=", "<>" and ">=" are joined into one token. For example, "==" becomes two
        // one-byte '=' symbols.
        FRun += (c == '<' && (next == '=' || next == '>')) || (c == '>' && next == '=') ? 2 : 1;
    }
}

TPythonTokenKind TSrcPythonSyn::ClassifyIdentifier(size_t pos)
{
    // The scan starts at pos, not at FRun, and it sets FIdentifierLength, which AdvanceToken then
    // adds to FRun.
    size_t end = pos;
    while (WordBytes[At(end)])
        ++end;
    FIdentifierLength = end - pos;
    // why: taken at the first lookup, not in the constructor, where the call would not reach
    // the word list of a derived highlighter.
    if (!FWordsTaken) {
        for (const TPythonKeyword& keyword : PythonKeywordList())
            FWords.emplace(keyword.Word, keyword.Kind);
        FWordsTaken = true;
    }
    const std::string_view word = FLine.substr(pos, FIdentifierLength);
    // A listed word is found here first, so "__import__" stays tkNonKeyword and never reaches the
    // system-name test below.
    if (const auto found = FWords.find(word); found != FWords.end())
        return found->second;
    // why: "__init__" and the like are the language's own names; "____" and "___x___" are not
    const size_t n = word.size();
    // Tracing "__x__": n is 5, word[2] is 'x' and word[n-3] is that same 'x', so the result is
    // tkSystemDefined. "____" fails because n is not above 4.
    if (n > 4 && word.starts_with("__") && word[2] != '_' && word.ends_with("__") && word[n - 3] != '_')
        return K::tkSystemDefined;
    return K::tkIdentifier;
}

// A string opened by `quote` at the scan position (its prefix, if any, already in the token).
void TSrcPythonSyn::ScanString(unsigned char quote)
{
    // An empty string "" followed by another byte does not match here. It takes the one-quote
    // path, where the loop finds the closing quote at once.
    if (At(FRun + 1) == quote && At(FRun + 2) == quote) {
        FRun += 3;
        FRange = quote == '\'' ? rsPyTripleSingle : rsPyTripleDouble;
        // The three opening quotes are already in the token, and the range is set before the body
        // is scanned, so an unclosed body carries the state to the next line.
        return ScanTripleRest(quote);
    }
    FTokenKind = K::tkString;
    ++FRun;
    // Each byte is consumed before it is tested, and the test asks about the backslashes before
    // it. In 'a\\' there are two backslashes, which is even, so the string closes. In 'a\' there
    // is one, which is odd, so it stays open.
    for (unsigned char c = At(FRun); !IsLineEnd(c); c = At(FRun)) {
        ++FRun;
        if (c == quote && !EscapedByBackslashes(FRun - 1))
            return;
    }
    // why: the closing quote travels in the range, never in the instance alone; a line scanned
    // again from its stored range would otherwise close at the quote of the last string scanned
    if (At(FRun - 1) == '\\')
        FRange = quote == '\'' ? rsPyContinuedSingle : rsPyContinuedDouble;
}

// The body of a triple-quoted string up to its three closing quotes or the line end.
void TSrcPythonSyn::ScanTripleRest(unsigned char quote)
{
    // An unclosed body leaves the triple range in place, so the next line's first token continues
    // the string.
    FTokenKind = K::tkTripleQuotedString;
    for (unsigned char c = At(FRun); !IsLineEnd(c); c = At(FRun)) {
        // A backslash before a quote takes both bytes, so an escaped quote cannot start the
        // closing three. For \\''' the second backslash is itself escaped (one backslash before
        // it), so it is skipped alone and ''' closes the string.
        if (c == '\\' && At(FRun + 1) == quote && !EscapedByBackslashes(FRun)) {
            FRun += 2;
        } else if (c == quote && At(FRun + 1) == quote && At(FRun + 2) == quote) {
            FRun += 3;
            FRange = rsPyNormal;
            return;
        } else {
            ++FRun;
        }
    }
}

// A one-quote string that the previous line continued with a backslash.
void TSrcPythonSyn::ScanContinuedRest(unsigned char quote)
{
    // This is reached only with a byte that is neither NUL nor a line break, because AdvanceToken
    // returns earlier on those. At least one byte is therefore consumed, and FRun - 1 never falls
    // before the token.
    FTokenKind = K::tkString;
    for (unsigned char c = At(FRun); !IsLineEnd(c); c = At(FRun)) {
        ++FRun;
        if (c == quote && !EscapedByBackslashes(FRun - 1)) {
            FRange = rsPyNormal;
            return;
        }
    }
    // A line that does not end in a backslash ends the string. A line that does end in one keeps
    // the continued range for the next line.
    if (At(FRun - 1) != '\\')
        FRange = rsPyNormal;
}

// The whole token, from FTokenPos, becomes tkUnknown. For "1e+x" the scan stops after "1e+", then
// this method takes "x", so all of "1e+x" is one error token.
void TSrcPythonSyn::TakeBadNumber()
{
    FTokenKind = K::tkUnknown;
    for (unsigned char c = At(FRun); WordBytes[c] || c == '.'; c = At(FRun))
        ++FRun;
}

// The notations: decimal, hexadecimal ("0x"), octal ("0" and octal digits), float (a fraction,
// an exponent or 'j'), each possibly ended by 'L'; anything else that runs on is a bad number.
void TSrcPythonSyn::ScanNumber()
{
    enum class S { Start, AfterDot, FloatNeeded, Hex, Octal, Exponent };
    S state = S::Start;
    FTokenKind = K::tkNumber;
    // first is consumed here. The branches below may consume one more byte, and then the loop
    // continues from the chosen state.
    const unsigned char first = At(FRun++);
    if (first == '.') {
        if (!IsDigit(At(FRun))) {
            FTokenKind = K::tkSymbol;
            // Only three dots form one symbol. With ".." each dot becomes a separate one-byte
            // symbol.
            if (At(FRun) == '.' && At(FRun + 1) == '.')
                FRun += 2;
            return;
        }
        // For ".5", the digit is consumed here, so the loop starts in AfterDot.
        ++FRun;
        FTokenKind = K::tkFloat;
        state = S::AfterDot;
    } else if (first == '0') {
        const unsigned char c = At(FRun);
        if (c == 'x' || c == 'X') {
            ++FRun;
            FTokenKind = K::tkHex;
            state = S::Hex;
        } else if (c == '.' || c == '8' || c == '9') {
            ++FRun;
            FTokenKind = K::tkFloat;
            state = c == '.' ? S::AfterDot : S::FloatNeeded;
        } else if (c >= '0' && c <= '7') {
            ++FRun;
            FTokenKind = K::tkOct;
            state = S::Octal;
        }
    }
    // Every pass either consumes at least one byte or returns, so the loop ends at the line's NUL
    // at the latest.
    for (;;) {
        const unsigned char c = At(FRun);
        const bool ellipsis = c == '.' && At(FRun + 1) == '.' && At(FRun + 2) == '.';
        const bool runsOn = WordBytes[c];
        // The Hex test comes first, so 'e' is a hex digit here and "0x1e5" stays tkHex rather than
        // taking an exponent.
        if (state == S::Hex && IsHexDigit(c)) {
            ++FRun;
        } else if (state == S::Octal && (c == '8' || c == '9')) {
            ++FRun;
            FTokenKind = K::tkFloat;
            state = S::FloatNeeded;
        } else if (IsDigit(c) && (state != S::Octal || c <= '7')) {
            ++FRun;
        } else if (c == 'e' || c == 'E') {
            if (state == S::Exponent)
                return TakeBadNumber();
            FTokenKind = K::tkFloat;
            state = S::Exponent;
            ++FRun;
            if (At(FRun) == '+' || At(FRun) == '-')
                ++FRun;
            // "1e" and "1e+" with no digit after them become bad numbers.
            if (!IsDigit(At(FRun)))
                return TakeBadNumber();
        } else if (c == 'j' || c == 'J') {
            if (state == S::Hex)
                return TakeBadNumber();
            ++FRun;
            // "12j" becomes tkFloat. In the AfterDot, Exponent and FloatNeeded states the kind is
            // already tkFloat.
            if (state == S::Start || state == S::Octal)
                FTokenKind = K::tkFloat;
            return;
        } else if (c == 'l' || c == 'L') {
            // Only hex and octal accept the suffix here; for example "017L" gives tkOct.
            if (state != S::Hex && state != S::Octal)
                return TakeBadNumber();
            ++FRun;
            return;
        } else if (c == '.') {
            const bool dotRule = state == S::Start || state == S::Octal || state == S::FloatNeeded;
            // "1..." ends the number before the dots, so "..." is scanned later as one symbol. In
            // "09..." the state FloatNeeded makes TakeBadNumber take the dots too, so the whole
            // run is one error token.
            if (ellipsis) {
                if (state == S::FloatNeeded)
                    TakeBadNumber();
                return;
            }
            // A second dot, or a dot after an exponent or in hex, makes the run bad. For example,
            // "1.2.3" becomes one tkUnknown token.
            if (!dotRule)
                return TakeBadNumber();
            ++FRun;
            FTokenKind = K::tkFloat;
            state = S::AfterDot;
        } else if (runsOn || state == S::FloatNeeded) {
            return TakeBadNumber();
        } else {
            return;
        }
    }
}
