#pragma once
// A test line of tabs, two-byte and wide characters among ASCII, so that bytes, characters and
// columns differ.

#include <cstddef>
#include <string>

inline std::string MixedLine(size_t bytes)
{
    static const char* const pieces[] = {"abc", "\t", "\xC3\xA9", "\xE6\x97\xA5", "xyz = 1; ", " "};
    std::string line;
    for (size_t i = 0; line.size() < bytes; ++i)
        line += pieces[(i * 7 + i / 3) % 6];
    return line;
}
