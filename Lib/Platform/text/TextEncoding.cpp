/*
 * Converts between the program's UTF-8 text and the bytes of 8-bit Windows-1252 files, and checks
 * bytes for valid UTF-8. Decoding maps each byte through a table built at compile time from
 * HighControls: DecodedSize gives the exact output size, then DecodeInto fills a buffer of that
 * size. Encoding walks the UTF-8 text with TextChars::Decode and maps each character back through
 * ByteOfChar, copying stray bytes through unchanged. Validation scans ASCII runs eight bytes at a
 * time and checks each multi-byte sequence with SequenceAt. TUtf8Check keeps an offset across
 * calls, so each byte of growing text is checked once.
 */
#include "Platform/text/TextEncoding.h"

#include "Platform/text/TextChars.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// The characters of bytes 0x80 to 0x9F; the five that Windows-1252 leaves undefined stand for
// themselves.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes below 0x80 and from 0xA0 up become the code point of the same number; only 0x80 to 0x9F go
// through the table, e.g. byte 0x85 reads HighControls[5].
constexpr char32_t CharOfByte(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : byte;
}

// The UTF-8 bytes of each byte's character.
struct TSequence {
    // Three bytes are enough because every character here is at most 0xFFFF; only the first Length
    // bytes count.
    std::array<char, 3> Bytes{};
    std::uint8_t Length = 0;
};

// Built at compile time by encoding each byte's character by range: one byte below 0x80, two below
// 0x800, three otherwise. Example: byte 0xE9 is character 0xE9, so the first byte is
// 0xC0|(0xE9>>6) = 0xC3 and the second is 0x80|(0xE9&0x3F) = 0xA9.
constexpr std::array<TSequence, 256> Sequences = [] {
    std::array<TSequence, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        const char32_t c = CharOfByte(static_cast<unsigned char>(b));
        TSequence& s = table[b];
        if (c < 0x80) {
            s.Bytes[0] = static_cast<char>(c);
            s.Length = 1;
        } else if (c < 0x800) {
            s.Bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            s.Bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            s.Length = 2;
        } else {
            s.Bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            s.Bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s.Bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            s.Length = 3;
        }
    }
    return table;
}();

// The byte of a character, or -1 when Windows-1252 has none.
int ByteOfChar(char32_t c)
{
    // The Latin-1 ranges map straight through. A code point from 0x80 to 0x9F has a byte only if
    // the table lists it, because those byte values stand for the table's characters; the 32
    // entries are searched in order.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (unsigned i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}

// The number of leading bytes below 0x80.
size_t AsciiRun(std::string_view text, size_t from)
{
    // Each whole 8-byte word is tested against the high bit of all its bytes, and memcpy avoids an
    // unaligned read. The first word with a set bit ends the loop; the byte loop then finds the
    // exact position inside it and also covers a tail shorter than eight.
    size_t i = from;
    // why: eight bytes at a time; source text is nearly all ASCII.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i - from;
}

bool IsTrail(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the valid sequence at `i` (lead byte 0x80 or above), or 0.
size_t SequenceAt(std::string_view text, size_t i)
{
    // The caller guarantees i < size. Lead bytes 0xC0, 0xC1 and 0xF5 or above, as well as stray
    // trail bytes, fall through to the final return 0. Each branch checks that enough bytes remain
    // before it reads any trail byte.
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const size_t left = text.size() - i;
    const unsigned char b0 = at(0);
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return left >= 2 && IsTrail(at(1)) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3 || !IsTrail(at(1)) || !IsTrail(at(2)))
            return 0;
        // Shortest form, and no surrogate.
        if ((b0 == 0xE0 && at(1) < 0xA0) || (b0 == 0xED && at(1) > 0x9F))
            return 0;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4 || !IsTrail(at(1)) || !IsTrail(at(2)) || !IsTrail(at(3)))
            return 0;
        // A 0xF0 lead needs a second byte of at least 0x90 to rule out overlong forms, and a 0xF4
        // lead a second byte of at most 0x8F to stay within U+10FFFF.
        if ((b0 == 0xF0 && at(1) < 0x90) || (b0 == 0xF4 && at(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// The length of the longest start of `text` made of whole valid characters.
size_t ValidPrefix(std::string_view text)
{
    // Alternates an ASCII run with one multi-byte sequence and stops at the first invalid or
    // truncated sequence, so the result is that sequence's offset. Empty text gives 0.
    size_t i = 0;
    while (i < text.size()) {
        i += AsciiRun(text, i);
        if (i == text.size())
            break;
        const size_t n = SequenceAt(text, i);
        if (n == 0)
            break;
        i += n;
    }
    return i;
}

// True when `rest` may be the start of a valid character whose other bytes are still to come.
bool CutOffCharacter(std::string_view rest)
{
    // The caller passes non-empty rest. An invalid lead byte gives need 0, so the size test
    // returns false. Example: "\xE2\x82" needs 3 bytes, has 2, and its second byte is a trail
    // byte, so the result is true.
    const auto b0 = static_cast<unsigned char>(rest[0]);
    const size_t need = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (rest.size() >= need)
        return false;
    for (size_t k = 1; k < rest.size(); ++k)
        if (!IsTrail(static_cast<unsigned char>(rest[k])))
            return false;
    return true;
}

std::string HexCode(char32_t c)
{
    char code[16];
    // %04X pads to at least four hex digits; code points above 0xFFFF print with more, which still
    // fits the 16 bytes.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
}

std::string UnencodableMessage(char32_t c, int line)
{
    std::string message = "The character \"" + TextChars::Encode(c) + "\" (" + HexCode(c) + ")";
    // A line of 0 means unknown, and the line part is left out.
    if (line > 0)
        message += " in line " + std::to_string(line);
    return message + " cannot be stored in Windows-1252, the file's 8-bit encoding";
}

} // namespace

// The code point and line are kept so that NameFile can build the message again later.
EUnencodableChar::EUnencodableChar(char32_t codePoint, int line)
    : EConvertError(UnencodableMessage(codePoint, line)), FCodePoint(codePoint), FLine(line)
{
}

void EUnencodableChar::NameFile(const std::string& fileName)
{
    // Builds the message again from the stored fields instead of adding to the current one, so a
    // second call replaces the file name rather than nesting it.
    SetMessage("Cannot save \"" + fileName + "\". " + UnencodableMessage(FCodePoint, FLine));
}

namespace TextEncoding {

bool IsValidUtf8(std::string_view text)
{
    // The text is valid exactly when its valid prefix reaches the end.
    return ValidPrefix(text) == text.size();
}

TTextEncoding DetectEncoding(std::string_view bytes)
{
    // A byte order mark selects UTF-8 even when the bytes after it are invalid.
    return bytes.starts_with(Utf8Bom) || IsValidUtf8(bytes) ? TTextEncoding::teUTF8 : TTextEncoding::teWindows1252;
}

void TUtf8Check::Advance(std::string_view textSoFar, bool final)
{
    // Once invalid, the result stays invalid, and a call that adds no bytes does nothing.
    // textSoFar must extend the text of earlier calls, because FChecked is an offset into it.
    if (FInvalid || FChecked >= textSoFar.size())
        return;
    FChecked += ValidPrefix(textSoFar.substr(FChecked));
    // Bytes left after the valid prefix are an error unless they may be a cut-off character and
    // more text may follow. Example: text ending in 0xE2 0x82 with final false leaves FChecked
    // before the 0xE2, and the next call checks again from there.
    if (FChecked < textSoFar.size() && (final || !CutOffCharacter(textSoFar.substr(FChecked))))
        FInvalid = true;
}

size_t DecodedSize(std::string_view bytes)
{
    size_t size = 0;
    // Follows the same walk as DecodeInto so that the two agree: ASCII bytes count one each, and
    // every other byte counts its table length.
    for (size_t i = 0; i < bytes.size();) {
        const size_t run = AsciiRun(bytes, i);
        size += run;
        i += run;
        if (i < bytes.size())
            size += Sequences[static_cast<unsigned char>(bytes[i++])].Length;
    }
    return size;
}

void DecodeInto(std::string_view bytes, char* out)
{
    for (size_t i = 0; i < bytes.size();) {
        // ASCII runs are copied in bulk because every byte below 0x80 decodes to itself.
        if (const size_t run = AsciiRun(bytes, i); run > 0) {
            std::memcpy(out, bytes.data() + i, run);
            out += run;
            i += run;
            continue;
        }
        const TSequence& s = Sequences[static_cast<unsigned char>(bytes[i++])];
        for (std::uint8_t k = 0; k < s.Length; ++k)
            *out++ = s.Bytes[k];
    }
}

std::string Decode(std::string_view bytes)
{
    // Allocated at the exact size first, so DecodeInto can write through the raw pointer without
    // growing the string.
    std::string text(DecodedSize(bytes), '\0');
    DecodeInto(bytes, text.data());
    return text;
}

std::optional<TUnencodable> FindUnencodable(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        i += AsciiRun(text, i);
        if (i == text.size())
            break;
        // The decoder reports how many bytes it used through length. A multi-byte character is
        // unencodable when ByteOfChar finds no byte for it, and the result gives the offset of its
        // first byte.
        int length = 0;
        const char32_t c = TextChars::Decode(text, i, &length);
        // invariant: a byte that is no character (length 1) is written as it is.
        if (length > 1 && ByteOfChar(c) < 0)
            return TUnencodable{i, c};
        i += static_cast<size_t>(length);
    }
    return std::nullopt;
}

void EncodeAppend(std::string_view text, std::string& out, int line)
{
    // before records out's size so that a failure can restore it. Reserving text.size() is enough
    // because each character becomes at most one byte.
    const size_t before = out.size();
    out.reserve(before + text.size());
    for (size_t i = 0; i < text.size();) {
        if (const size_t run = AsciiRun(text, i); run > 0) {
            out.append(text.data() + i, run);
            i += run;
            continue;
        }
        int length = 0;
        const char32_t c = TextChars::Decode(text, i, &length);
        // Length 1 here means a byte that is no UTF-8 character, since ASCII runs were taken
        // above; it is copied so the byte goes back to the file as it came.
        if (length == 1) {
            out += text[i++];
            continue;
        }
        const int byte = ByteOfChar(c);
        if (byte < 0) {
            // Cuts out back to its earlier content before throwing, so no partial result is left
            // behind.
            out.resize(before);
            throw EUnencodableChar(c, line);
        }
        out += static_cast<char>(byte);
        i += static_cast<size_t>(length);
    }
}

std::string Encode(std::string_view text, int line)
{
    std::string bytes;
    EncodeAppend(text, bytes, line);
    return bytes;
}

} // namespace TextEncoding
