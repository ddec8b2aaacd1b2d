/*
 * Turns file bytes into lines of UTF-8 text, joins lines back into file text with a chosen line
 * break and encoding, and hashes lines for comparison. SplitFileLines detects the encoding and
 * decodes before splitting, and JoinTextLines is its counterpart for writing.
 */
#include "compare/CompareText.h"

#include "compare/HashUnit.h"

#include "Platform/files/FileNames.h"
#include "Platform/text/TextEncoding.h"

#include <algorithm>
#include <cstring>

TTextLines SplitTextLines(std::string_view text)
{
    TTextLines lines;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // why: memchr scans whole words at a time; a line ends at its first CR or LF.
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        // The CR search stops at the LF, so a CR later in the text is not found for this line.
        const char* stop = lf ? lf : end;
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
        const char* lineEnd = cr ? cr : stop;
        lines.emplace_back(p, static_cast<size_t>(lineEnd - p));
        // The last line had no break. A trailing break instead leaves p at end, so "a\nb\n" gives
        // two lines and "" gives none.
        if (lineEnd == end)
            break;
        // CR LF counts as one break, while "a\r\rb" gives "a", "" and "b".
        p = lineEnd + (*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n' ? 2 : 1);
    }
    return lines;
}

TTextLines SplitFileLines(std::string_view bytes, TTextEncoding& encoding)
{
    encoding = TextEncoding::DetectEncoding(bytes);
    return encoding == TTextEncoding::teUTF8 ? SplitTextLines(bytes) : SplitTextLines(TextEncoding::Decode(bytes));
}

TTextLines ReadTextLines(const std::string& fileName)
{
    // why: read to the end, whatever size the file reports (procfs files report none).
    TTextEncoding encoding;
    return SplitFileLines(ReadFileBytes(fileName), encoding);
}

std::string FirstLineBreak(std::string_view text)
{
    const size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos)
        return {};
    if (text[at] == '\n')
        return "\n";
    // A CR as the last byte is a lone "\r".
    return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

std::string JoinTextLines(const TTextLines& lines, std::string_view lineBreak, TTextEncoding encoding)
{
    size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + lineBreak.size();
    std::string text;
    // The estimate counts UTF-8 bytes; other encodings may need a different size.
    text.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (encoding == TTextEncoding::teUTF8)
            text += lines[i];
        else
            TextEncoding::EncodeAppend(lines[i], text, static_cast<int>(i + 1));
        // The break follows every line, the last one included.
        text += lineBreak;
    }
    return text;
}

std::vector<std::uint32_t> HashLines(const TTextLines& lines, bool ignoreCase, bool ignoreBlanks)
{
    std::vector<std::uint32_t> hashes;
    hashes.reserve(lines.size());
    for (const std::string& line : lines)
        hashes.push_back(LineHash(line, ignoreCase, ignoreBlanks));
    return hashes;
}
