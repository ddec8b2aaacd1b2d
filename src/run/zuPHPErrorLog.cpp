/*
 * Appends the standard error of one run to the configured PHP error log. Each non-empty input line
 * gets the local-time stamp, and all the lines go into one buffer that is written through one
 * O_APPEND descriptor.
 */
#include "run/zuPHPErrorLog.h"

#include "settings/zentuIniFiles.h"
#include "settings/zuSettings.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string PHPErrorLogFile(const TIniFileEx& settings)
{
    return Settings::HTTPServer::ErrorLog.Read(settings);
}

bool AppendPHPErrors(const std::string& logFile, std::string_view text)
{
    if (logFile.empty() || text.empty())
        return false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[40];
    // The time is taken once, so every line of one call carries the same stamp.
    const size_t stampSize = std::strftime(stamp, sizeof stamp, "[%d-%b-%Y %H:%M:%S] ", &local);
    std::string lines;
    lines.reserve(text.size() + 64);
    // "a\r\n\nb" gives two stamped lines, "a" and "b". CR is cut only at a line end, and text
    // without a final newline is kept.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty()) {
            lines.append(stamp, stampSize);
            lines.append(line);
            lines += '\n';
        }
        start = end + 1;
    }
    // Text with only empty lines counts as written, and the file is not opened.
    if (lines.empty())
        return true;
    // why: a named pipe or a device named as the log must not hold the server's thread.
    const int fd = ::open(logFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    // A descriptor that is not a regular file is closed without writing, and the call returns
    // false.
    bool written = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for (size_t done = 0; written && done < lines.size();) {
        const ssize_t n = ::write(fd, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes or an error other than EINTR ends the loop as a failure. Part of
        // the lines may already be in the file.
        if (n <= 0)
            written = false;
        else
            done += static_cast<size_t>(n);
    }
    ::close(fd);
    return written;
}
