#pragma once
// The text of a compared file: its lines as bytes, and their hashes for the diff engine.

#include "Platform/text/TextEncoding.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TTextLines = std::vector<std::string>;

// Lines split at CR LF, lone CR and lone LF; a line break at the end opens no further line.
// Every other byte is kept, NUL included.
TTextLines SplitTextLines(std::string_view text);
// The lines of a file's bytes as UTF-8 text, and the encoding the bytes were in.
TTextLines SplitFileLines(std::string_view bytes, TTextEncoding& encoding);
// The lines of a regular file read to its end, as SplitFileLines gives them; EFOpenError (also
// for a folder, pipe, socket or device) or EReadError, naming the file, when it cannot be read.
TTextLines ReadTextLines(const std::string& fileName);
// The first line break of the text: "\r\n", "\r" or "\n"; "" when it has none.
std::string FirstLineBreak(std::string_view text);
// Each line in `encoding`, followed by `lineBreak`. Raises EUnencodableChar, naming the line, for
// a character the encoding cannot hold.
std::string JoinTextLines(const TTextLines& lines, std::string_view lineBreak,
                          TTextEncoding encoding = TTextEncoding::teUTF8);

std::vector<std::uint32_t> HashLines(const TTextLines& lines, bool ignoreCase, bool ignoreBlanks);
