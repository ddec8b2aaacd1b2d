#pragma once
// Where the built-in web server's PHP errors go: the error log the environment options name
// (none when they name none: the server keeps no log of its own); and how the errors of one run
// are added to it.

#include <string>
#include <string_view>

class TIniFileEx;

// [HTTPServer] ErrorLog ("" when the options name no log).
std::string PHPErrorLogFile(const TIniFileEx& settings);

// Appends `text` (the standard error of one run) to the log, every line after the local time
// it came in ("[12-Dec-2026 17:50:03] "); the file is made (readable by its owner only) when
// missing. Only a regular file is written. False when the log cannot be written. Safe on any
// thread: the lines of one call go in one appending write.
bool AppendPHPErrors(const std::string& logFile, std::string_view text);
