#pragma once
// The encodings of text files. Text is UTF-8 in the program; a file whose bytes are not valid
// UTF-8 as a whole is an 8-bit file in Windows-1252 (Latin-1 outside 0x80-0x9F), converted to
// UTF-8 when it is read and back when it is written. Every byte value decodes to a character
// of its own, the five bytes Windows-1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) to the C1
// controls of the same number, so that any file comes back byte for byte.

#include "Platform/core/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TTextEncoding : std::uint8_t { teUTF8, teWindows1252 };

// A character of UTF-8 text that an 8-bit file cannot hold; Line is 1-based, 0 when unknown.
// The message names the character and, where known, its line.
class EUnencodableChar : public EConvertError {
public:
    EUnencodableChar(char32_t codePoint, int line);
    char32_t CodePoint() const noexcept { return FCodePoint; }
    int Line() const noexcept { return FLine; }
    // The message, led by the file that could not be saved.
    void NameFile(const std::string& fileName);

private:
    char32_t FCodePoint;
    int FLine;
};

// Runs `body`; an EUnencodableChar it raises names `fileName` on its way out.
template <typename Body>
decltype(auto) NamingUnencodableFile(const std::string& fileName, Body&& body)
{
    try {
        return body();
    } catch (EUnencodableChar& e) {
        e.NameFile(fileName);
        throw;
    }
}

namespace TextEncoding {

// "\xEF\xBB\xBF", the byte order mark of UTF-8.
inline constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// True when every character is a shortest UTF-8 sequence of a code point up to U+10FFFF that is
// no surrogate: the sequences TextChars takes as characters.
bool IsValidUtf8(std::string_view text);
// UTF-8 for text that starts with the byte order mark or is valid UTF-8 (an empty or pure ASCII
// text is), else Windows-1252.
TTextEncoding DetectEncoding(std::string_view bytes);

// Checks text for UTF-8 as it arrives: each call looks at the bytes after those checked
// before; a character cut off at the end waits for the next call unless `final`.
class TUtf8Check {
public:
    void Advance(std::string_view textSoFar, bool final);
    bool Invalid() const { return FInvalid; }

private:
    size_t FChecked = 0;
    bool FInvalid = false;
};

// The UTF-8 size of Windows-1252 bytes, and the bytes as UTF-8 written to `out`, which holds
// at least that size.
size_t DecodedSize(std::string_view bytes);
void DecodeInto(std::string_view bytes, char* out);
std::string Decode(std::string_view bytes);

// The first character of UTF-8 text that Windows-1252 cannot hold: its offset and code point.
struct TUnencodable {
    size_t Offset = 0;
    char32_t CodePoint = 0;
};
std::optional<TUnencodable> FindUnencodable(std::string_view text);
// UTF-8 text as Windows-1252, appended to `out`. A byte that is no UTF-8 character is written as
// it is: it came from the file as that byte. Raises EUnencodableChar (line `line`) for a
// character the encoding cannot hold, leaving `out` as it was.
void EncodeAppend(std::string_view text, std::string& out, int line = 0);
std::string Encode(std::string_view text, int line = 0);

} // namespace TextEncoding
