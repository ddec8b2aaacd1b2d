/*
 * Encodes typed values as a type byte followed by their payload, with all multi-byte numbers
 * little-endian, and decodes them back. TWriter emits each form. TReader checks the type byte
 * through CheckValue before reading the payload, peeks by reading one byte and seeking back, and
 * skips whole values recursively, so a list's names and values, or a collection's items, can be
 * passed over without knowing what they hold.
 */
#include "Platform/files/PropertyStream.h"

#include "Platform/core/Exceptions.h"

#include <utility>

namespace {

[[noreturn]] void InvalidValue()
{
    throw EReadError("Invalid property value");
}

// Low byte first: 0x01020304 goes out as 04 03 02 01.
void WriteCount(TStream& stream, std::uint32_t count)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                                    static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 24)};
    stream.WriteBuffer(bytes, 4);
}

std::uint32_t ReadCount(TStream& stream)
{
    unsigned char bytes[4];
    stream.ReadBuffer(bytes, 4);
    // bytes[3] is widened before its shift, since a promoted int shifted 24 places could overflow
    // for bytes of 0x80 and above.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
}

} // namespace

void TWriter::WriteValue(TValueType value)
{
    const auto byte = static_cast<std::uint8_t>(value);
    FStream.WriteBuffer(&byte, 1);
}

void TWriter::WriteText(std::string_view text)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    const unsigned char bytes[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    FStream.WriteBuffer(bytes, 4);
    FStream.WriteString(text);
}

void TWriter::WritePropName(std::string_view name)
{
    // A name is a length byte and the bytes: a list ends where a name would start with 0.
    const std::string full = PropPath + std::string(name);
    // The limit counts the prefix: PropPath "Font." with a 252-byte name makes 257 bytes and
    // throws.
    if (full.empty() || full.size() > 255)
        throw EWriteError("Invalid property name");
    const auto length = static_cast<unsigned char>(full.size());
    FStream.WriteBuffer(&length, 1);
    FStream.WriteString(full);
}

void TWriter::WriteString(std::string_view value)
{
    WriteValue(TValueType::vaString);
    WriteText(value);
}

void TWriter::WriteSet(const std::vector<std::string>& names)
{
    WriteValue(TValueType::vaSet);
    for (const std::string& name : names) {
        // Same rule as property names: an empty element would read back as the set's closing 0
        // byte.
        if (name.empty() || name.size() > 255)
            throw EWriteError("Invalid property value");
        const auto length = static_cast<unsigned char>(name.size());
        FStream.WriteBuffer(&length, 1);
        FStream.WriteString(name);
    }
    const unsigned char end = 0;
    FStream.WriteBuffer(&end, 1);
}

void TWriter::WriteWideString(std::u16string_view value)
{
    WriteValue(TValueType::vaWString);
    // The count is of UTF-16 units, not bytes; each unit then goes low byte first.
    WriteCount(FStream, static_cast<std::uint32_t>(value.size()));
    for (const char16_t unit : value) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(unit), static_cast<unsigned char>(unit >> 8)};
        FStream.WriteBuffer(bytes, 2);
    }
}

void TWriter::WriteIdent(std::string_view value)
{
    WriteValue(TValueType::vaIdent);
    WriteText(value);
}

void TWriter::WriteInteger(std::int32_t value)
{
    WriteValue(TValueType::vaInt);
    // Shifting the unsigned form keeps negatives well defined: -1 goes out as FF FF FF FF.
    const auto v = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    FStream.WriteBuffer(bytes, 4);
}

TValueType TReader::ReadValue()
{
    std::uint8_t byte = 0;
    FStream.ReadBuffer(&byte, 1);
    // Bytes past the last enumerator are refused before the cast, so callers only ever see
    // declared types.
    if (byte > static_cast<std::uint8_t>(TValueType::vaWString))
        InvalidValue();
    return static_cast<TValueType>(byte);
}

TValueType TReader::NextValue()
{
    const TValueType value = ReadValue();
    // Needs a seekable stream: the type byte is consumed and then stepped back over.
    FStream.Seek(-1, TSeekOrigin::soCurrent);
    return value;
}

bool TReader::EndOfList()
{
    // Reads the raw byte rather than calling ReadValue, since a property name's length byte may
    // exceed the type range and must not raise.
    std::uint8_t byte = 0;
    FStream.ReadBuffer(&byte, 1);
    FStream.Seek(-1, TSeekOrigin::soCurrent);
    return byte == static_cast<std::uint8_t>(TValueType::vaNull);
}

void TReader::CheckValue(TValueType expected)
{
    if (ReadValue() != expected)
        InvalidValue();
}

std::string TReader::ReadText()
{
    unsigned char bytes[4];
    FStream.ReadBuffer(bytes, 4);
    const std::uint32_t length = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    // why: a damaged length must not make us allocate more than the stream can hold.
    if (length > FStream.Size() - FStream.Position())
        throw EReadError("Stream read error");
    std::string text(length, '\0');
    FStream.ReadBuffer(text.data(), length);
    return text;
}

std::u16string TReader::ReadWideText()
{
    const std::uint32_t count = ReadCount(FStream);
    // why: as for texts, a damaged count must not allocate beyond the stream.
    if (count > (FStream.Size() - FStream.Position()) / 2)
        throw EReadError("Stream read error");
    std::u16string text(count, u'\0');
    for (char16_t& unit : text) {
        unsigned char bytes[2];
        FStream.ReadBuffer(bytes, 2);
        unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
    }
    return text;
}

std::vector<std::string> TReader::ReadSet()
{
    CheckValue(TValueType::vaSet);
    std::vector<std::string> names;
    for (;;) {
        unsigned char length = 0;
        FStream.ReadBuffer(&length, 1);
        // A zero length byte closes the set, which is why WriteSet refuses empty names.
        if (length == 0)
            return names;
        std::string name(length, '\0');
        FStream.ReadBuffer(name.data(), length);
        names.push_back(std::move(name));
    }
}

std::u16string TReader::ReadWideString()
{
    CheckValue(TValueType::vaWString);
    return ReadWideText();
}

std::string TReader::ReadStr()
{
    unsigned char length = 0;
    FStream.ReadBuffer(&length, 1);
    // A zero length here would be the list's end marker, not a name.
    if (length == 0)
        InvalidValue();
    std::string name(length, '\0');
    FStream.ReadBuffer(name.data(), length);
    return name;
}

std::string TReader::ReadString()
{
    CheckValue(TValueType::vaString);
    return ReadText();
}

std::string TReader::ReadIdent()
{
    CheckValue(TValueType::vaIdent);
    return ReadText();
}

std::int32_t TReader::ReadInteger()
{
    CheckValue(TValueType::vaInt);
    unsigned char bytes[4];
    FStream.ReadBuffer(bytes, 4);
    // Reassembled as unsigned and converted back, so FF FF FF FF reads as -1.
    return static_cast<std::int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24));
}

bool TReader::ReadBoolean()
{
    switch (ReadValue()) {
    case TValueType::vaTrue: return true;
    case TValueType::vaFalse: return false;
    // InvalidValue never returns, so no value is needed after the switch.
    default: InvalidValue();
    }
}

void TReader::SkipValue()
{
    switch (ReadValue()) {
    case TValueType::vaNull:
    case TValueType::vaFalse:
    case TValueType::vaTrue: return;
    case TValueType::vaInt: {
        unsigned char bytes[4];
        FStream.ReadBuffer(bytes, 4);
        return;
    }
    case TValueType::vaString:
    case TValueType::vaIdent: ReadText(); return;
    case TValueType::vaWString: ReadWideText(); return;
    case TValueType::vaSet:
        // ReadSet checks the type byte itself, so the one just consumed is stepped back over
        // first.
        FStream.Seek(-1, TSeekOrigin::soCurrent);
        ReadSet();
        return;
    case TValueType::vaList:
        // A list holds property names with their values.
        while (!EndOfList()) {
            ReadStr();
            SkipValue();
        }
        ReadListEnd();
        return;
    case TValueType::vaCollection:
        // Collection items carry no names, only values, each skipped recursively until the vaNull
        // end marker.
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
        return;
    }
}
