// The style-sheet highlighter: a selector scan between rules, a dispatch on the first byte of a
// token inside rules, and property names in a keyword hash list.

#include "SrcEdit/Source/highlighters/SrcEditHighlighterCss.h"

#include <array>

namespace {

using K = TCssTokenKind;

// WordHash and SameValues both read this table, so a keyword stored by the constructor and a word
// looked up in LookupProperty hash and compare in the same way.
constexpr std::array<unsigned char, 256> HashValues = AlphabetPlaces();

// The constructor turns each comma-separated name into a keyword of kind tkProperty; a name
// missing from this list is drawn as an undefined property.
constexpr std::string_view PropertyNames =
    "azimuth,background,background-attachment,background-color,background-image,background-position,"
    "background-repeat,border,border-collapse,border-color,border-spacing,border-style,border-top,"
    "border-right,border-bottom,border-left,border-top-color,border-right-color,border-bottom-color,"
    "border-left-color,border-top-style,border-right-style,border-bottom-style,border-left-style,"
    "border-top-width,border-right-width,border-bottom-width,border-left-width,border-width,bottom,"
    "caption-side,clear,clip,color,content,counter-increment,counter-reset,cue,cue-after,cue-before,cursor,"
    "direction,display,elevation,empty-cells,float,font,font-family,font-size,font-size-adjust,font-stretch,"
    "font-style,font-variant,font-weight,height,left,letter-spacing,line-height,list-style,list-style-image,"
    "list-style-position,list-style-type,margin,margin-top,margin-right,margin-bottom,margin-left,"
    "marker-offset,marks,max-height,max-width,min-height,min-width,orphans,outline,outline-color,"
    "outline-style,outline-width,overflow,padding,padding-top,padding-right,padding-bottom,padding-left,"
    "page,page-break-after,page-break-before,page-break-inside,pause,pause-after,pause-before,pitch,"
    "pitch-range,play-during,position,quotes,richness,right,size,speak,speak-header,speak-numeral,"
    "speak-punctuation,speech-rate,stress,table-layout,text-align,text-decoration,text-indent,text-shadow,"
    "text-transform,top,unicode-bidi,vertical-align,visibility,voice-family,volume,white-space,widows,width,"
    "word-spacing,z-index";

bool IsLetter(unsigned char c)
{
    // Only ASCII letters count; bytes above 127 are not letters here.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsRuleState(TSrcRange range)
{
    // These four states are the ones RestoreRange takes as they are; every other value is either a
    // comment state or unknown.
    return range == rsCssProperty || range == rsCssSelector || range == rsCssAfterSemicolon || range == rsCssValue;
}

// The hash of the word at the start of `text`: the run of '-' and letters, then the digits that
// follow it at once, each digit adding its value. Returns the hash; `length` gets the bytes taken.
int WordHash(std::string_view text, size_t& length)
{
    // Example: for "a1b" the letter run is "a", the digit 1 adds 1 to its table value, and 'b'
    // stops the scan, giving length 2. Text that starts with any other byte hashes to 0 with
    // length 0.
    int hash = 0;
    size_t i = 0;
    while (i < text.size() && (text[i] == '-' || IsLetter(static_cast<unsigned char>(text[i])))) {
        hash += HashValues[static_cast<unsigned char>(text[i])];
        ++i;
    }
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        hash += text[i] - '0';
        ++i;
    }
    length = i;
    return hash;
}

// Runs during static initialisation and puts the class into the process registry; the value itself
// is never read.
[[maybe_unused]] const bool Registered = (RegisterHighlighterClass(TSrcCssSyn::StaticClass()), true);

} // namespace

TSrcCssSyn::TSrcCssSyn(TComponent* AOwner)
    : TSrcLineTokenizer(AOwner, BuiltInFilter), FKeywords(std::make_unique<TSrcHashEntryList>())
{
    FCommentAttri = AddAttri("Comment");
    FPropertyAttri = AddAttri("Property", {fsBold});
    // Selector tokens are drawn with this attribute too (see TokenAttri).
    FKeyAttri = AddAttri("Reserved Word", {fsBold}, RGBColor(128, 0, 255));
    FUndefPropertyAttri = AddAttri("Undefined Property", {fsBold}, RGBColor(128, 0, 255));
    FSpaceAttri = AddAttri("Space");
    FColorAttri = AddAttri("Color Value");
    FNumberAttri = AddAttri("Number");
    FStringAttri = AddAttri("String");
    FSymbolAttri = AddAttri("Symbol");
    FTextAttri = AddAttri("Text");
    FValueAttri = AddAttri("Value", {}, RGBColor(0, 128, 255));
    // Must follow the last AddAttri, since it binds and remembers only the attributes already
    // listed. The list sorts them by name, so their index order differs from the order of the
    // calls above.
    BindAttributeChanges();
    SetRoleAttris({.Comment = FCommentAttri, .Keyword = FKeyAttri, .String = FStringAttri, .Whitespace = FSpaceAttri});

    // Each property name is hashed with WordHash, the same function LookupProperty uses, so the
    // name lands in the chain of its hash. The length that WordHash returns is not needed here.
    EnumerateKeywords(static_cast<int>(K::tkProperty), PropertyNames, IdentifierChars(),
                      [this](const std::string& word, int kind) {
                          size_t length = 0;
                          const int hash = WordHash(word, length);
                          FKeywords->Add(hash, std::make_unique<TSrcHashEntry>(word, kind));
                      });
}

TSrcCssSyn::~TSrcCssSyn() = default;

const TSrcHighlighterClass& TSrcCssSyn::StaticClass()
{
    static const TSrcHighlighterClass cls =
        LanguageClass("TSrcCssSyn", [] { return std::string("Cascading Style Sheet"); });
    return cls;
}

TSrcCharSet TSrcCssSyn::IdentifierChars() const
{
    // Only '-', '_', digits and ASCII letters form words, a narrower set than the base class uses.
    return CharSetOf("-_") | CharRange('0', '9') | CharRange('A', 'Z') | CharRange('a', 'z');
}

std::string TSrcCssSyn::SampleText() const
{
    return "/* Syntax Highlighting */\r\n"
           "body { font-family: Tahoma, Verdana, Arial, Helvetica, sans-serif; font-size: 8pt }\r\n"
           "H1 { font-size: 18pt; color: #000099; made-up-property: 1 }";
}

TSrcRange TSrcCssSyn::CurrentRange() const
{
    // why: the rule state a comment interrupted travels in the range; kept in the instance alone,
    // a comment closed on a later line would return to the state of whichever opener this
    // instance scanned last, and lines repainted out of order would change colour
    return FRange == rsCssComment ? CommentRange(FCommentReturn) : FRange;
}

void TSrcCssSyn::RestoreRange(TSrcRange range)
{
    // invariant: values CurrentRange did not return fall back to the start state
    if (IsRuleState(range)) {
        FRange = range;
        return;
    }
    // Starts from the selector state. If the value matches none of the four comment encodings, the
    // line begins there and FCommentReturn keeps its previous value.
    FRange = rsCssSelector;
    for (const TSrcRange back : {rsCssProperty, rsCssSelector, rsCssAfterSemicolon, rsCssValue}) {
        if (range == CommentRange(back)) {
            FRange = rsCssComment;
            FCommentReturn = back;
        }
    }
}

void TSrcCssSyn::ClearRange()
{
    // Both fields are reset: a file starts between rules, and a comment there returns to the
    // selector state.
    FRange = rsCssSelector;
    FCommentReturn = rsCssSelector;
}

TSrcHighlighterAttributes* TSrcCssSyn::TokenAttri() const
{
    switch (FTokenKind) {
    case K::tkComment: return FCommentAttri;
    case K::tkProperty: return FPropertyAttri;
    // Selectors are drawn with the "Reserved Word" attribute.
    case K::tkSelector: return FKeyAttri;
    case K::tkSpace: return FSpaceAttri;
    case K::tkString: return FStringAttri;
    case K::tkSymbol: return FSymbolAttri;
    case K::tkText: return FTextAttri;
    case K::tkUndefProperty: return FUndefPropertyAttri;
    case K::tkValue: return FValueAttri;
    case K::tkColor: return FColorAttri;
    case K::tkNumber: return FNumberAttri;
    // tkNull, the line end, has no attribute, so it takes the editor's own colours.
    case K::tkNull: break;
    }
    return nullptr;
}

void TSrcCssSyn::AdvanceToken()
{
    FTokenPos = FRun;
    const unsigned char c = At(FRun);
    if (FRange == rsCssComment) {
        if (c == 0)
            FTokenKind = K::tkNull;
        else
            ScanCommentRest();
        return;
    }
    // Between rules, everything from 32 up, short of '/' or '{', forms one selector token. In "H1
    // { font-size: 18pt }" the token is "H1 ", then '{' is dispatched as a symbol and the range
    // becomes rsCssProperty. A tab (9) is below 32, so it ends the selector token and goes to
    // Dispatch.
    if (FRange == rsCssSelector && c >= 32 && c != '/' && c != '{') {
        // why: blanks, commas, colons, dots and '#' all belong to one selector token
        FTokenKind = K::tkSelector;
        while (At(FRun) >= 32 && At(FRun) != '/' && At(FRun) != '{')
            ++FRun;
        return;
    }
    Dispatch(c);
}

void TSrcCssSyn::Dispatch(unsigned char c)
{
    switch (c) {
    case 0:
        FTokenKind = K::tkNull;
        return;
    case 10:
    case 13:
        FTokenKind = K::tkSpace;
        SkipLineBreak();
        return;
    // A string runs to its closing quote, which it includes, or to the line end. No escape is
    // recognised, and an unclosed string does not carry over to the next line, since the range is
    // not changed.
    case '"':
        FTokenKind = K::tkString;
        ++FRun;
        while (At(FRun) != 0 && At(FRun) != 10 && At(FRun) != 13) {
            if (At(FRun++) == '"')
                return;
        }
        return;
    case '#':
        // Inside rules, '#' and the hex digits after it form one token, as in "#000099". A '#'
        // between rules is swallowed by the selector token instead.
        FTokenKind = K::tkColor;
        ++FRun;
        while (IsHexDigit(At(FRun)))
            ++FRun;
        return;
    case '/':
        if (At(FRun + 1) == '*') {
            OpenComment();
        } else {
            FTokenKind = K::tkSymbol;
            ++FRun;
        }
        return;
    // These symbols drive the rule state: '{' expects a property, '}' leaves the rule, ';' ends a
    // declaration, and ':' and ',' expect a value.
    case '{': return ScanSymbol(rsCssProperty);
    case '}': return ScanSymbol(rsCssSelector);
    case ';': return ScanSymbol(rsCssAfterSemicolon);
    case ':':
    case ',': return ScanSymbol(rsCssValue);
    default: break;
    }
    // Example: in "font-size: 8pt", '8' becomes a number token, and "pt" is then read by ScanWord
    // in the value state.
    if (c == '.' || IsDigit(c))
        ScanNumber();
    else if (IsSpaceByte(c)) {
        FTokenKind = K::tkSpace;
        SkipSpaces();
    } else
        ScanWord();
}

void TSrcCssSyn::ScanSymbol(TSrcRange nextRange)
{
    FTokenKind = K::tkSymbol;
    ++FRun;
    FRange = nextRange;
}

// The first byte is taken unconditionally, then digits and dots. A dot followed by another dot
// ends the number, so "1..5" yields "1" and the dots start a new token, while "12.5" is one token.
void TSrcCssSyn::ScanNumber()
{
    FTokenKind = K::tkNumber;
    ++FRun;
    for (;;) {
        const unsigned char c = At(FRun);
        if (c == '.' && At(FRun + 1) == '.')
            return;
        if (c != '.' && !IsDigit(c))
            return;
        ++FRun;
    }
}

void TSrcCssSyn::ScanWord()
{
    // In a value, everything up to ',', ';', '}' or the line end is one token, blanks included,
    // and the state returns to property. In "font-family: serif, monospace", "serif" ends at the
    // comma, and the comma's symbol sets the value state again for "monospace".
    if (FRange == rsCssValue) {
        FTokenKind = K::tkValue;
        for (unsigned char c = At(FRun); c != 0 && c != 10 && c != 13 && c != ',' && c != ';' && c != '}';
             c = At(FRun))
            ++FRun;
        FRange = rsCssProperty;
        return;
    }
    // The kind comes from the leading run only. The ++FRun below always takes at least one byte,
    // so in a property position a byte that no case handles still forms a token: "!important" is
    // looked up with length 0 and becomes one undefined-property token.
    FTokenKind = LookupProperty(FRun);
    // why: only the leading letters, '-' and digits are looked up; what follows stays in the token
    ++FRun;
    for (unsigned char c = At(FRun); c > 32 && c != '"' && c != ':' && c != ';' && c != '}'; c = At(FRun))
        ++FRun;
}

TCssTokenKind TSrcCssSyn::LookupProperty(size_t start) const
{
    size_t length = 0;
    const int hash = WordHash(FLine.substr(start), length);
    const std::string_view word = FLine.substr(start, length);
    // Walks the chain for the word's hash until an entry is longer than the word. A match returns
    // its stored kind; no match gives tkUndefProperty, as for "made-up-property" in the sample
    // text. For "color:" the word is "color" (length 5), since ':' ends the run.
    for (const TSrcHashEntry* e = FKeywords->Get(hash); e; e = e->Next()) {
        // invariant: a chain is ordered by length
        if (static_cast<size_t>(e->Length()) > length)
            break;
        if (SameValues(e->Keyword(), word, HashValues))
            return static_cast<K>(e->Kind());
    }
    return K::tkUndefProperty;
}

void TSrcCssSyn::OpenComment()
{
    FTokenKind = K::tkComment;
    // Saves the state the comment interrupted, so that ScanCommentRest can return to it and
    // CurrentRange can store it with the comment.
    FCommentReturn = FRange;
    FRange = rsCssComment;
    FRun += 2;
    const unsigned char c = At(FRun);
    if (c != 0 && c != 10 && c != 13)
        ScanCommentRest();
}

// The comment runs through "*/", returning to the interrupted rule state, or to the end of the
// line; the search starts at the scan position, so "/*/" stays open.
void TSrcCssSyn::ScanCommentRest()
{
    FTokenKind = K::tkComment;
    while (At(FRun) != 0) {
        if (At(FRun) == '*' && At(FRun + 1) == '/') {
            FRun += 2;
            FRange = FCommentReturn;
            return;
        }
        ++FRun;
    }
}
