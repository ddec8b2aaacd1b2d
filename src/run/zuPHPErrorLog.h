#pragma once
// Where the built-in web server's PHP errors go, so that the Server Logs window can show them:
// the error log the environment options name, else "php_errors.log" in the settings folder; and
// how the errors of one run are added to it.

#include <string>
#include <string_view>

class TIniFileEx;

inline constexpr std::string_view DefaultPHPErrorLogName = "php_errors.log";

// `named` when it is not empty, else the default log beside the settings file.
std::string PHPErrorLogFor(const std::string& named, const TIniFileEx& settings);
// The same for [HTTPServer] ErrorLog.
std::string PHPErrorLogFile(const TIniFileEx& settings);

// Makes the default log, empty, when the options name none and it is missing, so that the
// Server Logs window finds it before the first error.
void MakeDefaultPHPErrorLog(const TIniFileEx& settings);

// Appends `text` (the standard error of one run) to the log, every line after the local time
// it came in ("[12-Dec-2026 17:50:03] "); the file is made (readable by its owner only) when
// missing. Only a regular file is written. False when the log cannot be written. Safe on any
// thread: the lines of one call go in one appending write.
bool AppendPHPErrors(const std::string& logFile, std::string_view text);
