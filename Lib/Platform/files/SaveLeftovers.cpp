#include "Platform/files/SaveLeftovers.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/files/HandleGuard.h"
#include "Platform/text/Format.h"

#include <QRandomGenerator>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxLinkDepth = 40;
constexpr size_t SuffixDigits = 8;
constexpr std::string_view CopySuffix = ".zentu-old";
// why: the file system's limit on a name is 255 bytes; the prefix and suffix must fit beside it.
constexpr size_t MaxBaseBytes = 200;

[[noreturn]] void RaiseCreateError(const std::string& fileName, int error)
{
    throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, SysErrorMessage(error)}));
}

std::string BaseOf(const std::string& target)
{
    return ExtractFileName(target).substr(0, MaxBaseBytes);
}

bool IsSuffix(std::string_view digits)
{
    return digits.size() == SuffixDigits &&
           digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// True for ".BASE.xxxxxxxx"; any base when `base` is empty.
bool IsSaveTempName(std::string_view name, std::string_view base)
{
    if (name.size() < 3 + SuffixDigits || name.front() != '.' || name[name.size() - SuffixDigits - 1] != '.' ||
        !IsSuffix(name.substr(name.size() - SuffixDigits)))
        return false;
    const std::string_view named = name.substr(1, name.size() - SuffixDigits - 2);
    return base.empty() ? !named.empty() : named == base;
}

// When this process started, in seconds of the wall clock; 0 when unknown.
std::time_t ProcessStartTime()
{
    std::ifstream statFile("/proc/self/stat");
    std::string stat;
    std::getline(statFile, stat);
    // why: the command name in parentheses may hold blanks; the fields are counted after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long ticks = 0;
    for (int index = 3; fields >> field; ++index)
        if (index == 22) {
            std::istringstream(field) >> ticks;
            break;
        }
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    std::ifstream system("/proc/stat");
    std::string line;
    while (std::getline(system, line)) {
        long long boot = 0;
        if (ticks > 0 && perSecond > 0 && line.starts_with("btime ") && (std::istringstream(line.substr(6)) >> boot))
            return static_cast<std::time_t>(boot + static_cast<long long>(ticks / static_cast<unsigned long long>(perSecond)));
    }
    return 0;
}

struct TDirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Removes the entry `name` of the open folder when it is a leftover temporary file: a regular
// file of ours, for us alone, older than `started`, that nobody holds locked.
void RemoveIfStale(int folder, const char* name, std::time_t started)
{
    const THandleGuard file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0 || st.st_mtime + 1 >= started)
        return;
    // why: a save in progress, of this process or another, holds its file locked.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return;
    // invariant: the name still leads to the file that was checked.
    struct stat now {};
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return;
    (void)::unlinkat(folder, name, 0);
}

void RemoveStale(const std::string& folder, std::string_view base)
{
    const std::time_t started = ProcessStartTime();
    if (started == 0)
        return;
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get()))
        if (IsSaveTempName(entry->d_name, base))
            RemoveIfStale(::dirfd(dir.get()), entry->d_name, started);
}

} // namespace

std::string SaveTarget(const std::string& fileName)
{
    std::string path = fileName;
    for (int depth = 0; depth < MaxLinkDepth; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            RaiseCreateError(fileName, n < 0 ? errno : ENAMETOOLONG);
        target.resize(static_cast<size_t>(n));
        path = target.starts_with(PathDelim) ? target : ExtractFilePath(path) + target;
    }
    RaiseCreateError(fileName, ELOOP);
}

int MakeSaveTemp(const std::string& target, std::string& tempName)
{
    const std::string prefix = ExtractFilePath(target) + "." + BaseOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = Format("%.8x", {static_cast<std::uint32_t>(QRandomGenerator::system()->generate())});
        tempName = prefix + suffix;
        const int fd = ::open(tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            // a file system without locks still saves; its leftovers just stay
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void RemoveStaleSaveTemps(const std::string& target)
{
    RemoveStale(ExtractFilePath(target), BaseOf(target));
}

void RemoveStaleSaveTempsIn(const std::string& folder)
{
    RemoveStale(folder, {});
}

std::string InterruptedSaveCopyName(const std::string& target)
{
    return ExtractFilePath(target) + "." + BaseOf(target) + std::string(CopySuffix);
}

bool HasInterruptedSave(const std::string& fileName)
{
    try {
        struct stat st {};
        return ::lstat(InterruptedSaveCopyName(SaveTarget(fileName)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    } catch (const EFCreateError&) {
        return false;
    }
}

void DiscardInterruptedSave(const std::string& fileName)
{
    if (HasInterruptedSave(fileName))
        (void)::unlink(InterruptedSaveCopyName(SaveTarget(fileName)).c_str());
}
