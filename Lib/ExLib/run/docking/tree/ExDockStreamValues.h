#pragma once
// Plain values in the binary dock tree data: written and read with the bytes they have in memory.

#include "Platform/core/Exceptions.h"
#include "Platform/files/Streams.h"

#include <cstdint>
#include <string>

template <class T>
void WriteValue(TStream& stream, T value)
{
    stream.WriteBuffer(&value, sizeof value);
}

template <class T>
T ReadValue(TStream& stream)
{
    T value{};
    stream.ReadBuffer(&value, sizeof value);
    return value;
}

// A name written as its 32-bit length and its bytes. A length the stream cannot hold is damaged
// data: "Stream read error".
inline std::string ReadName(TStream& stream)
{
    const auto length = ReadValue<std::int32_t>(stream);
    if (length < 0 || length > stream.Size() - stream.Position())
        throw EReadError("Stream read error");
    std::string name(static_cast<size_t>(length), '\0');
    if (length > 0)
        stream.ReadBuffer(name.data(), length);
    return name;
}
