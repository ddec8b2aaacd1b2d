#include "documents/zuLoadMemory.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/Streams.h"
#include "Platform/text/Format.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>
#include <fstream>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace {

// why: the files read are a few lines long; a longer one is not the system's.
constexpr std::streamsize MaxSystemFile = 64 << 10;

std::string ReadSystemFile(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    std::string text(static_cast<size_t>(MaxSystemFile), '\0');
    file.read(text.data(), MaxSystemFile);
    text.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return text;
}

// A decimal number at the start of `text` after blanks; -1 when there is none or it overflows.
std::int64_t LeadingNumber(std::string_view text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return -1;
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return error == std::errc() && end != text.data() + start ? value : -1;
}

std::int64_t Min(std::int64_t known, std::int64_t other)
{
    if (other < 0)
        return known;
    return known < 0 ? other : std::min(known, other);
}

// The path of this process's control group (version 2), "" when there is none.
std::string OwnCgroup()
{
    const std::string groups = ReadSystemFile("/proc/self/cgroup");
    size_t at = 0;
    while (at < groups.size()) {
        const size_t end = std::min(groups.find('\n', at), groups.size());
        const std::string_view line(groups.data() + at, end - at);
        if (line.starts_with("0::/"))
            return std::string(line.substr(3));
        at = end + 1;
    }
    return {};
}

// The room under the address-space limit, -1 when there is none.
std::int64_t AddressSpaceRoom()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::int64_t pages = LeadingNumber(ReadSystemFile("/proc/self/statm"));
    const std::int64_t used = page > 0 && pages > 0 ? pages * page : 0;
    const auto cap = static_cast<std::int64_t>(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<std::int64_t>::max()));
    return std::max<std::int64_t>(cap - used, 0);
}

// The size in the largest unit it reaches, with `digits` decimals.
std::string SizeText(std::int64_t bytes, int digits = 1)
{
    constexpr std::int64_t KB = 1024;
    const auto in = [&](std::int64_t unit, const char* name) {
        return Format("%.*f %s", {digits, static_cast<double>(bytes) / static_cast<double>(unit), name});
    };
    if (bytes >= KB * KB * KB)
        return in(KB * KB * KB, "GB");
    if (bytes >= KB * KB)
        return in(KB * KB, "MB");
    if (bytes >= KB)
        return in(KB, "KB");
    return Format("%d bytes", {static_cast<long long>(bytes)});
}

// `need` and `available` as SizeText shows them, with as many more decimals as it takes to tell
// them apart: "needs 3.4 GB, and only 3.4 GB is free" would read as enough.
std::pair<std::string, std::string> SizeTexts(std::int64_t need, std::int64_t available)
{
    for (int digits = 1; digits <= 3; ++digits) {
        std::pair<std::string, std::string> texts{SizeText(need, digits), SizeText(available, digits)};
        if (texts.first != texts.second || need == available)
            return texts;
    }
    return {Format("%d bytes", {static_cast<long long>(need)}), Format("%d bytes", {static_cast<long long>(available)})};
}

} // namespace

std::int64_t MemoryToLoad(std::int64_t size)
{
    // why: the text is held once, and each line takes a record of 18 bytes; a line per 36 bytes
    // (source code has shorter ones on average) adds half the size again.
    const std::int64_t text = std::max<std::int64_t>(size, 0);
    return text > std::numeric_limits<std::int64_t>::max() / 2 ? std::numeric_limits<std::int64_t>::max()
                                                                  : text + text / 2;
}

std::int64_t MemAvailableOf(std::string_view meminfo)
{
    size_t at = 0;
    while (at < meminfo.size()) {
        const size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        const std::string_view line = meminfo.substr(at, end - at);
        if (line.starts_with("MemAvailable:")) {
            const std::int64_t kilobytes = LeadingNumber(line.substr(13));
            if (kilobytes < 0 || kilobytes > std::numeric_limits<std::int64_t>::max() / 1024)
                return -1;
            return kilobytes * 1024;
        }
        at = end + 1;
    }
    return -1;
}

std::int64_t CgroupRoomOf(std::string_view memoryMax, std::string_view memoryCurrent)
{
    const std::int64_t max = LeadingNumber(memoryMax);
    if (max < 0)
        return -1;
    return std::max<std::int64_t>(max - std::max<std::int64_t>(LeadingNumber(memoryCurrent), 0), 0);
}

std::int64_t AvailableMemory()
{
    std::int64_t available = MemAvailableOf(ReadSystemFile("/proc/meminfo"));
    available = Min(available, AddressSpaceRoom());
    if (const std::string group = OwnCgroup(); !group.empty() && group.find("..") == std::string::npos) {
        const std::string folder = "/sys/fs/cgroup" + (group == "/" ? std::string() : group) + "/";
        available = Min(available, CgroupRoomOf(ReadSystemFile(folder + "memory.max"), ReadSystemFile(folder + "memory.current")));
    }
    return available;
}

void CheckRoomToLoad(const std::string& fileName, std::int64_t size, std::int64_t available)
{
    if (available >= 0 && MemoryToLoad(size) > available)
        RaiseNoRoomToLoad(fileName, size, available);
}

void RaiseNoRoomToLoad(const std::string& fileName, std::int64_t size, std::int64_t available)
{
    const auto [need, free] = SizeTexts(MemoryToLoad(size), available);
    const std::string needs = Format("Its text of %s needs about %s of memory", {SizeText(size), need});
    const std::string has = available >= 0 ? Format(", and only %s is free.", {free}) : std::string(", more than is free.");
    throw EFOpenError(Format("Cannot open file \"%s\". %s%s", {fileName, needs, has}));
}

namespace {

// why: measured: a file of empty lines takes 19 bytes of memory per line, its text included; a
// line's record costs 18 of them, and a little is kept back for what the load makes besides.
constexpr std::int64_t LineRecordBytes = 20;

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b)
{
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

} // namespace

std::int64_t MemoryToLoad(std::int64_t size, std::int64_t lines)
{
    lines = std::max<std::int64_t>(lines, 0);
    const std::int64_t records = lines > std::numeric_limits<std::int64_t>::max() / LineRecordBytes
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : lines * LineRecordBytes;
    return SaturatingAdd(std::max<std::int64_t>(size, 0), records);
}

std::int64_t MemoryToLoad(TStream& bytes, std::int64_t available, bool& whole)
{
    const std::int64_t size = bytes.Size();
    whole = true;
    if (available >= 0 && size > available) {
        // the text alone does not fit: no need to read it
        whole = false;
        bytes.SetPosition(0);
        return size;
    }
    bytes.SetPosition(0);
    std::vector<char> buffer(std::size_t{1} << 20);
    std::int64_t lines = 0;
    std::int64_t read = 0;
    bool lastWasCR = false;
    for (;;) {
        const std::int64_t n = bytes.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
        if (n <= 0)
            break;
        const char* const at = buffer.data();
        const char* const end = at + n;
        // why: memchr steps from one line end to the next many bytes at a time; looking for the
        // other kind of end from every line would read the rest of the buffer once per line.
        for (const char* lf = at; (lf = static_cast<const char*>(std::memchr(lf, '\n', static_cast<size_t>(end - lf)))); ++lf)
            ++lines;
        // A CR LF split between two reads ends one line, counted with its CR.
        if (lastWasCR && *at == '\n')
            --lines;
        for (const char* cr = at; (cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<size_t>(end - cr)))); ++cr)
            if (cr + 1 == end || cr[1] != '\n')
                ++lines;
        lastWasCR = end[-1] == '\r';
        read += n;
        if (available >= 0 && MemoryToLoad(size, lines + 1) > available) {
            whole = read >= size;
            break;
        }
    }
    bytes.SetPosition(0);
    // the last line, with or without its end
    return MemoryToLoad(size, lines + 1);
}

std::int64_t CheckRoomToLoad(const std::string& fileName, TStream& bytes, std::int64_t available)
{
    bool whole = true;
    const std::int64_t need = MemoryToLoad(bytes, available, whole);
    if (available < 0 || need <= available)
        return need;
    const std::string size = SizeText(bytes.Size());
    const auto [needText, free] = SizeTexts(need, available);
    const std::string needs = whole ? Format("needs about %s of memory", {needText})
                                    : Format("needs more than %s of memory", {needText});
    throw EFOpenError(Format("Cannot open file \"%s\". Its text of %s %s, and only %s is free.",
                             {fileName, size, needs, free}));
}

void RaiseLoadRanOutOfMemory(const std::string& fileName, std::int64_t size, std::int64_t need)
{
    // why: the need was within the free memory when the load began; saying "only X is free" with
    // an X above the need would contradict itself.
    throw EFOpenError(Format("Cannot open file \"%s\". Its text of %s needs about %s of memory, more than could be "
                             "taken while it loaded.",
                             {fileName, SizeText(size), SizeText(need)}));
}
