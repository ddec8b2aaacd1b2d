/*
 * Converts a binary form resource into the text the form designer shows, throwing
 * EFormResourceError on any damaged input. TFormResourceReader walks the bytes with one cursor,
 * FPos, which never passes FEnd, and appends to FText as it reads. ReadResourceHeader must run
 * first: it narrows FEnd to the size the header declares. The "TPF0" signature follows, then
 * Object recurses through properties and child objects, Value dispatches on each type byte, and
 * every string goes through Codes. Each output line goes through Line, which also enforces the
 * nesting bound.
 */
#include "search/zuFormResourceText.h"

#include "Platform/text/TextChars.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The type byte that starts every value.
enum TValueByte : std::uint8_t {
    // Enumerators take consecutive values from 0, so their order is the byte encoding itself:
    // vaNull is 0 and also ends every list, vaInt8 is 2 and vaDouble is 21.
    vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet,
    vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String, vaDouble,
};

// The flags of an object's prefix byte (whose upper half is all ones).
constexpr unsigned ffInherited = 1;
// When set, a signed Integer follows the prefix byte and is shown after the class name as " [n]".
constexpr unsigned ffChildPos = 2;
constexpr unsigned ffInline = 4;

// The resource type word the header must carry, read little-endian from bytes 0A 00.
constexpr std::uint16_t RT_RCDATA = 10;
// why: real forms nest a few dozen levels at most; a bound keeps hostile files from exhausting
// the stack and from making a text many times their size out of indentation.
constexpr int MaxLevel = 64;
// The form designer's text: strings in pieces of 64 characters, binary data in lines of 32 bytes.
constexpr std::size_t StringPiece = 64;
constexpr std::size_t BinaryLine = 32;

// Example: "%.15Lg" gives "1e-05", whose exponent "-05" loses its sign and leading zero, giving
// "1E-5"; "1.5e+20" becomes "1.5E20".
std::string FloatText(long double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15Lg", value);
    std::string text(buffer);
    // The designer's exponent: "E", a sign only when negative, no leading zeros.
    const std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    std::string exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    exponent.erase(0, exponent.find_first_not_of("+-"));
    // The bound size()-1 keeps at least one digit, so an exponent of all zeros stays "0" instead
    // of vanishing.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, e) + (negative ? "E-" : "E") + exponent;
}

class TFormResourceReader {
public:
    // FEnd starts at the whole data; ReadResourceHeader may lower it but never raises it.
    explicit TFormResourceReader(std::string_view data) : FData(data), FEnd(data.size()) {}

    // The steps must run in this order. FText is moved out at the end, so a reader converts only
    // once.
    std::string Convert()
    {
        ReadResourceHeader();
        if (Take(4) != "TPF0")
            FormatError();
        Object(0);
        FText += '\n';
        return std::move(FText);
    }

private:
    [[noreturn]] static void ReadError() { throw EFormResourceError("Stream read error"); }
    [[noreturn]] static void FormatError() { throw EFormResourceError("Invalid stream format"); }
    [[noreturn]] static void ValueError() { throw EFormResourceError("Invalid property value"); }

    // Comparing against FEnd - FPos cannot overflow the way FPos + count could. It returns a view
    // into the caller's data.
    std::string_view Take(std::size_t count)
    {
        if (count > FEnd - FPos)
            ReadError();
        const std::string_view bytes = FData.substr(FPos, count);
        FPos += count;
        return bytes;
    }

    // Little-endian: the bytes 34 12 give 0x1234. The loop runs from the last byte to the first.
    std::uint64_t Unsigned(std::size_t size)
    {
        const std::string_view bytes = Take(size);
        std::uint64_t value = 0;
        for (std::size_t i = size; i-- > 0;)
            value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return value;
    }

    std::uint8_t Byte() { return static_cast<std::uint8_t>(Unsigned(1)); }
    // Reads without advancing, so callers can test for the zero terminator or an integer type
    // before consuming it.
    std::uint8_t Peek()
    {
        if (FPos >= FEnd)
            ReadError();
        return static_cast<std::uint8_t>(FData[FPos]);
    }
    // A length byte and that many bytes.
    std::string_view ShortString() { return Take(Byte()); }
    // A name of a class, object, property, identifier or set member: written as it is, so a
    // control character in it (a zero byte, a line break) would make the text a binary file
    // or break its lines.
    std::string_view Name()
    {
        const std::string_view name = ShortString();
        if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }))
            FormatError();
        return name;
    }

    // The 16-bit resource file entry that holds the form: type RT_RCDATA, a name, memory flags
    // and the size of the data, which bounds everything read after it.
    void ReadResourceHeader()
    {
        // The resource name is either 0xFF followed by a 16-bit id (three bytes skipped) or a
        // zero-terminated string. The memory-flags word after it is read and ignored.
        if (FData.empty() || Byte() != 0xFF || Unsigned(2) != RT_RCDATA)
            FormatError();
        if (Peek() == 0xFF) {
            Take(3);
        } else {
            const std::size_t end = FData.find('\0', FPos);
            if (end == std::string_view::npos)
                ReadError();
            FPos = end + 1;
        }
        Unsigned(2);
        const std::uint64_t size = Unsigned(4);
        // A declared size larger than the remaining bytes is clamped. Example: size 1000 with 400
        // bytes left sets FEnd to FPos + 400.
        FEnd = FPos + static_cast<std::size_t>(std::min<std::uint64_t>(size, FEnd - FPos));
    }

    // Sign-extends by width: vaInt8 followed by FF gives -1. Any other type byte throws, and since
    // ValueError does not return, no return statement follows.
    std::int64_t Integer()
    {
        switch (Byte()) {
        case vaInt8:
            return static_cast<std::int8_t>(Unsigned(1));
        case vaInt16:
            return static_cast<std::int16_t>(Unsigned(2));
        case vaInt32:
            return static_cast<std::int32_t>(Unsigned(4));
        default:
            ValueError();
        }
    }

    // Every object, property, list item and string piece starts here, so the level check bounds
    // recursion as well as indentation. The first line of the text gets no leading break.
    void Line(int level)
    {
        if (level > MaxLevel)
            FormatError();
        if (!FText.empty())
            FText += '\n';
        FText.append(static_cast<std::size_t>(2 * level), ' ');
    }

    void Object(int level)
    {
        unsigned flags = 0;
        std::int64_t position = 0;
        // A prefix byte is present only when the upper four bits are all ones. For example, F1
        // sets ffInherited, which takes precedence over ffInline.
        if ((Peek() & 0xF0) == 0xF0) {
            flags = Byte() & 0x0F;
            if (flags & ffChildPos)
                position = Integer();
        }
        const std::string_view className = Name();
        const std::string_view objectName = Name();
        Line(level);
        FText += flags & ffInherited ? "inherited " : flags & ffInline ? "inline " : "object ";
        if (!objectName.empty()) {
            FText += objectName;
            FText += ": ";
        }
        FText += className;
        if (flags & ffChildPos)
            FText += " [" + std::to_string(position) + "]";
        // Properties run until a zero byte, then children run until a second zero byte; both
        // terminators are consumed.
        while (Peek() != vaNull)
            Property(level + 1);
        Byte();
        while (Peek() != vaNull)
            Object(level + 1);
        Byte();
        Line(level);
        FText += "end";
    }

    void Property(int level)
    {
        const std::string_view name = Name();
        Line(level);
        FText += name;
        FText += " = ";
        Value(level);
    }

    // level is the property's own level; list, binary and collection items go one level deeper.
    void Value(int level)
    {
        switch (Byte()) {
        case vaList:
            FText += '(';
            while (Peek() != vaNull) {
                Line(level + 1);
                Value(level + 1);
            }
            Byte();
            FText += ')';
            break;
        case vaInt8:
        case vaInt16:
        case vaInt32:
            // Steps back onto the type byte so that Integer, which dispatches on it, can read it
            // again.
            --FPos;
            FText += std::to_string(Integer());
            break;
        case vaInt64:
            FText += std::to_string(static_cast<std::int64_t>(Unsigned(8)));
            break;
        // 80-bit extended: a 64-bit mantissa with an explicit integer bit, a 15-bit exponent with
        // bias 16383, and a sign bit. For 1.0 the mantissa is 2^63 and the exponent is 16383, so
        // ldexp(2^63, -63) gives 1.
        case vaExtended: {
            const std::uint64_t mantissa = Unsigned(8);
            const auto signAndExponent = static_cast<unsigned>(Unsigned(2));
            const int exponent = static_cast<int>(signAndExponent & 0x7FFF);
            long double value;
            if (exponent == 0x7FFF)
                value = (mantissa << 1) == 0 ? HUGE_VALL : NAN;
            else
                value = std::ldexp(static_cast<long double>(mantissa), exponent - 16383 - 63);
            FText += FloatText(signAndExponent & 0x8000 ? -value : value);
            break;
        }
        case vaSingle:
            FText += FloatText(std::bit_cast<float>(static_cast<std::uint32_t>(Unsigned(4)))) + "s";
            break;
        case vaDouble:
            FText += FloatText(std::bit_cast<double>(Unsigned(8)));
            break;
        case vaDate:
            FText += FloatText(std::bit_cast<double>(Unsigned(8))) + "d";
            break;
        case vaCurrency:
            // Currency is a 64-bit integer scaled by 10000, so a raw value of 15000 prints as
            // 1.5c.
            FText += FloatText(static_cast<long double>(static_cast<std::int64_t>(Unsigned(8))) / 10000) + "c";
            break;
        case vaString:
            AnsiString(ShortString(), level);
            break;
        case vaLString:
            AnsiString(Take(static_cast<std::size_t>(Unsigned(4))), level);
            break;
        case vaWString: {
            // The length counts UTF-16 units, two bytes each, little-endian. Surrogate halves are
            // not combined, so each one goes to Codes as a separate number.
            const std::string_view bytes = Take(static_cast<std::size_t>(Unsigned(4)) * 2);
            std::vector<std::uint32_t> units(bytes.size() / 2);
            for (std::size_t i = 0; i < units.size(); ++i)
                units[i] = static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8;
            Codes(units, false, level);
            break;
        }
        case vaUTF8String: {
            const std::string_view bytes = Take(static_cast<std::size_t>(Unsigned(4)));
            std::vector<std::uint32_t> codes;
            for (std::size_t i = 0; i < bytes.size();) {
                int length = 1;
                char32_t code = TextChars::Decode(bytes, i, &length);
                // A byte that is not valid UTF-8 keeps its own value as the code. The max(length,
                // 1) below guarantees the loop advances by at least one byte.
                if (code == 0xFFFD && length == 1)
                    code = static_cast<unsigned char>(bytes[i]);
                codes.push_back(code);
                i += static_cast<std::size_t>(std::max(length, 1));
            }
            Codes(codes, false, level);
            break;
        }
        case vaIdent:
            FText += Name();
            break;
        case vaFalse:
            FText += "False";
            break;
        case vaTrue:
            FText += "True";
            break;
        case vaNil:
            FText += "nil";
            break;
        case vaNull:
            FText += "Null";
            break;
        case vaBinary: {
            const std::string_view bytes = Take(static_cast<std::size_t>(Unsigned(4)));
            static constexpr char Hex[] = "0123456789ABCDEF";
            FText += '{';
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // Starts a new indented line every 32 bytes, so 40 bytes print as 64 hex digits,
                // then 16. No bytes prints as "{}".
                if (i % BinaryLine == 0)
                    Line(level + 1);
                const auto b = static_cast<unsigned char>(bytes[i]);
                FText += Hex[b >> 4];
                FText += Hex[b & 15];
            }
            FText += '}';
            break;
        }
        case vaSet: {
            FText += '[';
            // A set has no terminator byte of its own; an empty name ends it.
            for (bool first = true;; first = false) {
                const std::string_view item = Name();
                if (item.empty())
                    break;
                if (!first)
                    FText += ", ";
                FText += item;
            }
            FText += ']';
            break;
        }
        case vaCollection:
            FText += '<';
            while (Peek() != vaNull) {
                Line(level + 1);
                FText += "item";
                // An item may carry an integer index before its vaList. Its properties sit two
                // levels deep, and both each item and the whole collection end with a zero byte.
                if (const std::uint8_t next = Peek(); next == vaInt8 || next == vaInt16 || next == vaInt32)
                    FText += " [" + std::to_string(Integer()) + "]";
                if (Byte() != vaList)
                    ValueError();
                while (Peek() != vaNull)
                    Property(level + 2);
                Byte();
                Line(level + 1);
                FText += "end";
            }
            Byte();
            FText += '>';
            break;
        default:
            ValueError();
        }
    }

    void AnsiString(std::string_view bytes, int level)
    {
        std::vector<std::uint32_t> codes(bytes.size());
        std::transform(bytes.begin(), bytes.end(), codes.begin(), [](char c) { return static_cast<unsigned char>(c); });
        Codes(codes, true, level);
    }

    // Quoted runs of printable characters and #codes of the others, in pieces joined by " +".
    // The bytes of an 8-bit string from 128 on are characters of its code page and stay as
    // they are; in wide strings only ASCII is printable.
    void Codes(const std::vector<std::uint32_t>& codes, bool ansi, int level)
    {
        if (codes.empty()) {
            FText += "''";
            return;
        }
        for (std::size_t i = 0; i < codes.size();) {
            const std::size_t end = std::min(codes.size(), i + StringPiece);
            bool quoted = false;
            for (; i < end; ++i) {
                const std::uint32_t c = codes[i];
                // 8-bit strings quote codes 32 through 255 and write them back as single bytes;
                // wide strings quote only 32 through 126 and show everything else as #n.
                if (c >= ' ' && (ansi ? c <= 0xFF : c < 0x7F)) {
                    if (!quoted)
                        FText += '\'';
                    quoted = true;
                    FText += static_cast<char>(c);
                    if (c == '\'')
                        FText += '\'';
                } else {
                    if (quoted)
                        FText += '\'';
                    quoted = false;
                    FText += '#' + std::to_string(c);
                }
            }
            if (quoted)
                FText += '\'';
            if (i < codes.size()) {
                FText += " +";
                Line(level + 1);
            }
        }
    }

    // A view that does not own its data: the caller's bytes must outlive the reader. FPos never
    // exceeds FEnd, and FEnd never exceeds FData.size().
    std::string_view FData;
    std::size_t FEnd;
    std::size_t FPos = 0;
    std::string FText;
};

} // namespace

// A fresh reader per call, so no state carries from one resource to the next.
std::string FormResourceToText(std::string_view resource)
{
    return TFormResourceReader(resource).Convert();
}
