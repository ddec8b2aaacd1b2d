// The INI text engine behind the settings files.

#include "settings/zuIniText.h"

#include "Platform/text/TextUtils.h"

#include <unordered_set>
#include <utility>

namespace {

// Only space and tab count as blanks here. A form feed or other whitespace stays part of a name or
// value.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Trims both ends of the view without copying. A text of blanks only gives an empty view.
std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

// True when the text has at least two characters and opens and closes with the same quote
// character. A lone quote does not count, and neither does a mixed pair such as 'x".
bool QuotedPair(std::string_view s)
{
    return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back();
}

// The section name of a header line ("[name]"), or false for any other line.
bool HeaderName(std::string_view content, std::string_view& name)
{
    // Leading blanks are skipped, so "  [Main]" is still a header line.
    const std::string_view s = TrimBlanks(content);
    if (s.empty() || s.front() != '[')
        return false;
    const size_t close = s.find(']');
    // With no "]" the name runs to the end of the line, so "[abc" names section "abc". Text after
    // "]" is ignored, so "[ Main ]x" gives "Main".
    name = TrimBlanks(s.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

// The key of a "key=value" line; false for comments, headers and lines without "=".
bool KeyOfLine(std::string_view content, std::string_view& key, std::string_view& rawValue)
{
    const std::string_view s = TrimBlanks(content);
    // A ";" line is a comment even when it holds "=", and a "[" line is a header, so neither is
    // ever read as a key.
    if (s.empty() || s.front() == ';' || s.front() == '[')
        return false;
    const size_t eq = s.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = TrimBlanks(s.substr(0, eq));
    rawValue = s.substr(eq + 1);
    // A line such as "=value" has an empty key and is skipped, so no lookup can match it.
    return !key.empty();
}

} // namespace

// Example: "  a" is stored as "\"  a\"", so ReadValue gives back "  a" after it trims the blanks
// and strips one quote pair. A quoted "\"x\"" is stored as "\"\"x\"\"" and reads back as "\"x\"".
std::string IniStoredValue(std::string_view value)
{
    // why: a line break inside a value would start new lines (even new sections) in the file.
    const size_t lineBreak = value.find_first_of("\r\n");
    if (lineBreak != std::string_view::npos)
        value = value.substr(0, lineBreak);
    const bool blankEnds = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    if (blankEnds || QuotedPair(value))
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

// Splits on CR LF, LF or a lone CR and keeps each line's own break, so Text() returns the input
// byte for byte. FNewLine takes the first break met and stays "\r\n" when there is none. A final
// break adds no empty line: "a\n" is one line with Break "\n".
TIniText::TIniText(std::string_view text)
{
    bool newLineKnown = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            FLines.push_back({std::string(text.substr(start)), ""});
            break;
        }
        // CR LF counts as one two-byte break. A CR that ends the text is a break of length 1.
        const size_t breakLength = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
        FLines.push_back({std::string(text.substr(start, end - start)), std::string(text.substr(end, breakLength))});
        if (!newLineKnown) {
            FNewLine = FLines.back().Break;
            newLineKnown = true;
        }
        start = end + breakLength;
    }
}

std::string TIniText::Text() const
{
    std::string out;
    TextInto(out);
    return out;
}

void TIniText::TextInto(std::string& out) const
{
    // The size is summed first so that `out` grows at most once.
    size_t size = 0;
    for (const Line& line : FLines)
        size += line.Content.size() + line.Break.size();
    out.clear();
    // why: room to spare, so that the next few writes that add a line fit as well.
    if (size > out.capacity())
        out.reserve(size + size / 16 + 4096);
    for (const Line& line : FLines) {
        out += line.Content;
        out += line.Break;
    }
}

// Every header line goes into FHeaders. try_emplace keeps only the first position of each
// upper-cased name, so a later duplicate header serves only as the end of the section before it.
void TIniText::IndexSections() const
{
    if (FIndexed)
        return;
    FHeaders.clear();
    FFirstHeader.clear();
    for (size_t i = 0; i < FLines.size(); ++i) {
        std::string_view name;
        if (!HeaderName(FLines[i].Content, name))
            continue;
        FFirstHeader.try_emplace(UpperCase(name), FHeaders.size());
        FHeaders.push_back(i);
    }
    FIndexed = true;
}

// Every change to FLines must call this. Otherwise FindSection would return line indexes from
// before the change.
void TIniText::LinesChanged()
{
    ++FRevision;
    FIndexed = false;
}

bool TIniText::FindSection(std::string_view section, Range& range) const
{
    IndexSections();
    const auto found = FFirstHeader.find(UpperCase(TrimBlanks(section)));
    if (found == FFirstHeader.end())
        return false;
    const size_t next = found->second + 1;
    range = {FHeaders[found->second], next < FHeaders.size() ? FHeaders[next] : FLines.size()};
    return true;
}

size_t TIniText::FindKey(const Range& range, std::string_view key) const
{
    // Searches from the line after the header. The first matching line wins, and both keys are
    // trimmed before SameText compares them.
    for (size_t i = range.Header + 1; i < range.End; ++i) {
        std::string_view lineKey, rawValue;
        if (KeyOfLine(FLines[i].Content, lineKey, rawValue) && SameText(lineKey, TrimBlanks(key)))
            return i;
    }
    return std::string::npos;
}

bool TIniText::ReadValue(std::string_view section, std::string_view key, std::string& value) const
{
    Range range{};
    if (!FindSection(section, range))
        return false;
    const size_t index = FindKey(range, key);
    if (index == std::string::npos)
        return false;
    std::string_view lineKey, rawValue;
    // FindKey has already matched this line as a key line, so the result is not checked again.
    KeyOfLine(FLines[index].Content, lineKey, rawValue);
    std::string_view v = TrimBlanks(rawValue);
    // Only one pair of quotes is removed, which is what IniStoredValue relies on.
    if (QuotedPair(v))
        v = v.substr(1, v.size() - 2);
    value = std::string(v);
    return true;
}

void TIniText::InsertLine(size_t index, std::string content)
{
    // invariant: every line but the last ends with a line break.
    if (index == FLines.size() && !FLines.empty() && FLines.back().Break.empty())
        FLines.back().Break = FNewLine;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(content), FNewLine});
    LinesChanged();
}

void TIniText::WriteValue(std::string_view section, std::string_view key, std::string_view value)
{
    // Recorded before any lookup, with the arguments as given, so a write that changes nothing is
    // recorded too and Apply can repeat it.
    if (FKeepEdits)
        FEdits.push_back({TEdit::TKind::Write, std::string(section), std::string(key), std::string(value)});
    const std::string line = std::string(TrimBlanks(key)) + "=" + IniStoredValue(value);
    Range range{};
    if (FindSection(section, range)) {
        const size_t index = FindKey(range, key);
        if (index != std::string::npos) {
            // The whole line is compared, so the same line leaves the revision alone. A key spelt
            // in another letter case rewrites the line with the new spelling.
            if (FLines[index].Content != line) {
                FLines[index].Content = line;
                LinesChanged();
            }
            return;
        }
        size_t after = range.End;
        while (after > range.Header + 1 && TrimBlanks(FLines[after - 1].Content).empty())
            --after;
        InsertLine(after, line);
        return;
    }
    // Adds a blank separator line unless the text is empty or already ends with a blank line.
    if (!FLines.empty() && !TrimBlanks(FLines.back().Content).empty())
        InsertLine(FLines.size(), "");
    InsertLine(FLines.size(), "[" + std::string(TrimBlanks(section)) + "]");
    InsertLine(FLines.size(), line);
}

void TIniText::DeleteKey(std::string_view section, std::string_view key)
{
    if (FKeepEdits)
        FEdits.push_back({TEdit::TKind::DeleteKey, std::string(section), std::string(key), {}});
    Range range{};
    if (!FindSection(section, range))
        return;
    const size_t index = FindKey(range, key);
    if (index != std::string::npos) {
        FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(index));
        LinesChanged();
    }
}

void TIniText::EraseSection(std::string_view section)
{
    if (FKeepEdits)
        FEdits.push_back({TEdit::TKind::EraseSection, std::string(section), {}, {}});
    Range range{};
    // FindSection finds only the first section of the name. Each erase calls LinesChanged to
    // rebuild the index, and the loop repeats until none is left. Erasing nothing leaves the
    // revision as it was.
    while (FindSection(section, range)) {
        FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(range.Header),
                     FLines.begin() + static_cast<std::ptrdiff_t>(range.End));
        LinesChanged();
    }
}

void TIniText::KeepEdits(bool keep)
{
    FKeepEdits = keep;
}

std::vector<TIniText::TEdit> TIniText::TakeEdits()
{
    // Leaves FEdits empty, so each edit is taken only once.
    return std::exchange(FEdits, {});
}

// Goes through the public methods, so with KeepEdits on an applied edit is recorded again.
void TIniText::Apply(const TEdit& edit)
{
    switch (edit.Kind) {
    case TEdit::TKind::Write:
        WriteValue(edit.Section, edit.Key, edit.Value);
        break;
    case TEdit::TKind::DeleteKey:
        DeleteKey(edit.Section, edit.Key);
        break;
    case TEdit::TKind::EraseSection:
        EraseSection(edit.Section);
        break;
    }
}

std::vector<std::string> TIniText::SectionNames() const
{
    IndexSections();
    std::vector<std::string> names;
    names.reserve(FFirstHeader.size());
    for (size_t i = 0; i < FHeaders.size(); ++i) {
        std::string_view name;
        HeaderName(FLines[FHeaders[i]].Content, name);
        // Keeps only the header that comes first for its folded name, so "[A]" followed by "[a]"
        // gives "A" once.
        if (FFirstHeader.at(UpperCase(name)) == i)
            names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> TIniText::SectionKeys(std::string_view section) const
{
    std::vector<std::string> keys;
    Range range{};
    if (!FindSection(section, range))
        return keys;
    // Duplicate keys are dropped by their upper-case form, and the first spelling is kept.
    std::unordered_set<std::string> known;
    for (size_t i = range.Header + 1; i < range.End; ++i) {
        std::string_view key, rawValue;
        if (KeyOfLine(FLines[i].Content, key, rawValue) && known.insert(UpperCase(key)).second)
            keys.emplace_back(key);
    }
    return keys;
}
