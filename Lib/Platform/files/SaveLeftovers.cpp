#include "Platform/files/SaveLeftovers.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/files/HandleGuard.h"
#include "Platform/text/Format.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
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
// why: markers no user writes in a name; a user's ".NAME.deadbeef" is never taken for ours.
constexpr std::string_view TempMarker = ".zentu-save-";
constexpr std::string_view CopyMarker = ".zentu-old-";
constexpr std::string_view RecordTag = "zentu-old";
// The record of copies that earlier builds made: "zentu-old 1", device, inode and size.
constexpr off_t EarlierRecordSize = 64;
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

// Eight random lower-case hexadecimal digits.
std::string RandomSuffix()
{
    char digits[SuffixDigits + 1] = {};
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(QRandomGenerator::system()->generate()));
    return digits;
}

// True for ".BASE" + marker + eight digits, any non-empty base.
bool IsMarkedName(std::string_view name, std::string_view marker)
{
    if (name.size() < 2 + marker.size() + SuffixDigits || name.front() != '.' ||
        !IsSuffix(name.substr(name.size() - SuffixDigits)))
        return false;
    return name.substr(name.size() - SuffixDigits - marker.size(), marker.size()) == marker;
}

// Makes `prefix` + eight random digits exclusively, for its owner alone; -1 with errno set.
int MakeUnique(const std::string& prefix, std::string& made, int flags)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = prefix + RandomSuffix();
        const int fd = ::open(made.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// A file's birth time; not Known on a file system that records none.
struct TBirth {
    long long Seconds = 0;
    unsigned Nanoseconds = 0;
    bool Known = false;
};

TBirth BirthOf(int folder, const char* name, int flags)
{
    struct statx sx {};
    TBirth birth;
    if (::statx(folder, name, flags, STATX_BTIME, &sx) != 0 || (sx.stx_mask & STATX_BTIME) == 0)
        return birth;
    birth.Seconds = sx.stx_btime.tv_sec;
    birth.Nanoseconds = sx.stx_btime.tv_nsec;
    birth.Known = true;
    return birth;
}

bool SameBirth(const TBirth& a, const TBirth& b)
{
    return a.Seconds == b.Seconds && a.Nanoseconds == b.Nanoseconds;
}

bool BornAfter(const TBirth& birth, const struct timespec& time)
{
    return birth.Seconds > time.tv_sec ||
           (birth.Seconds == time.tv_sec && birth.Nanoseconds > static_cast<unsigned long>(time.tv_nsec));
}

// The record at the start of a copy of the file `st`, born at `birth`.
std::string RecordOf(const struct stat& st, const TBirth& birth)
{
    std::string record = std::string(RecordTag) + " 2 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) +
                         " " + std::to_string(st.st_size) + " " + std::to_string(birth.Known ? birth.Seconds : 0) + " " +
                         std::to_string(birth.Known ? birth.Nanoseconds : 0);
    record.resize(static_cast<size_t>(InterruptedSaveRecordSize) - 1, ' ');
    return record + "\n";
}

enum class TCopyState { NotOurs, Unfinished, Whole };

// What the open copy `fd` is for the file `target` (born at `birth`) now is; where its old bytes
// start and how many there are.
TCopyState CheckCopy(int fd, const struct stat& target, const TBirth& birth, off_t& start, off_t& oldSize)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600 ||
        st.st_nlink != 1)
        return TCopyState::NotOurs;
    std::string record(static_cast<size_t>(InterruptedSaveRecordSize), '\0');
    const ssize_t read = ::pread(fd, record.data(), record.size(), 0);
    if (read < 0)
        return TCopyState::NotOurs;
    record.resize(static_cast<size_t>(read));
    std::istringstream fields(record.substr(std::min(record.size(), RecordTag.size())));
    int version = 0;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = -1;
    TBirth recorded;
    if (!record.starts_with(RecordTag) || !(fields >> version >> device >> inode >> size) || size < 0)
        return TCopyState::NotOurs;
    // why: copies of earlier builds have a record of 64 bytes without the birth time; they are
    // still offered back.
    if (version == 1)
        start = EarlierRecordSize;
    else if (version == 2 && (fields >> recorded.Seconds >> recorded.Nanoseconds))
        start = InterruptedSaveRecordSize;
    else
        return TCopyState::NotOurs;
    recorded.Known = recorded.Seconds != 0 || recorded.Nanoseconds != 0;
    if (static_cast<off_t>(record.size()) < start || record[static_cast<size_t>(start) - 1] != '\n' ||
        device != static_cast<unsigned long long>(target.st_dev) ||
        inode != static_cast<unsigned long long>(target.st_ino))
        return TCopyState::NotOurs;
    // why: an inode is reused at once for a new file; the very file was born before its copy was
    // written, and at the time the record names. A file system that records no birth time
    // cannot tell the two apart (its change time moves with the save's own writes).
    if (birth.Known && ((recorded.Known && !SameBirth(recorded, birth)) || BornAfter(birth, st.st_mtim)))
        return TCopyState::NotOurs;
    oldSize = static_cast<off_t>(size);
    if (st.st_size == start + oldSize)
        return TCopyState::Whole;
    return st.st_size < start + oldSize ? TCopyState::Unfinished : TCopyState::NotOurs;
}

// Takes the lock of a copy found beside a file: true when nobody holds it, and `lockable` false
// when the file system keeps no locks (nothing then tells a copy of a save under way).
bool LockFound(int fd, bool& lockable)
{
    lockable = true;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    lockable = false;
    return true;
}

// Removes the entry `name` of the open folder when it still leads to the open file `fd`.
void UnlinkIfStill(int folder, const char* name, int fd)
{
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        (void)::unlinkat(folder, name, 0);
}

struct TDirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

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

void RemoveStale(const std::string& folder)
{
    const std::time_t started = ProcessStartTime();
    if (started == 0)
        return;
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get()))
        if (IsSaveTempName(entry->d_name))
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
    const int fd = MakeUnique(ExtractFilePath(target) + "." + BaseOf(target) + std::string(TempMarker), tempName, O_RDWR);
    // a file system without locks still saves; its leftovers just stay
    if (fd >= 0)
        (void)::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

bool IsSaveTempName(std::string_view name)
{
    return IsMarkedName(name, TempMarker);
}

void RemoveStaleSaveTempsIn(const std::string& folder)
{
    RemoveStale(folder);
}

int MakeInterruptedSaveCopy(const std::string& target, const struct stat& original, std::string& copyName)
{
    const int fd = MakeUnique(ExtractFilePath(target) + "." + BaseOf(target) + std::string(CopyMarker), copyName, O_RDWR);
    if (fd < 0)
        return -1;
    // invariant: the copy is locked before its record makes it a copy of the file; one who opens
    // it first finds no record and lets go at once.
    // A file system without locks still saves; nothing tells its copies from abandoned ones then.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    TBirth birth = BirthOf(AT_FDCWD, target.c_str(), 0);
    struct stat now {};
    if (::stat(target.c_str(), &now) != 0 || now.st_dev != original.st_dev || now.st_ino != original.st_ino)
        birth = TBirth();
    const std::string record = RecordOf(original, birth);
    if (::pwrite(fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
        const int error = errno != 0 ? errno : ENOSPC;
        (void)::unlink(copyName.c_str());
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

TInterruptedSaveCopy::TInterruptedSaveCopy(const std::string& fileName)
{
    std::string target;
    try {
        target = SaveTarget(fileName);
    } catch (const EFCreateError&) {
        return;
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const TBirth birth = BirthOf(AT_FDCWD, target.c_str(), 0);
    const std::string folder = ExtractFilePath(target);
    const std::string prefix = "." + BaseOf(target) + std::string(CopyMarker);
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() != prefix.size() + SuffixDigits || !IsMarkedName(name, CopyMarker))
            continue;
        // why: O_NOFOLLOW and O_NONBLOCK: a link or a named pipe planted there is never followed
        // nor waited on; what is checked is the file opened.
        THandleGuard file(::openat(::dirfd(dir.get()), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        bool lockable = true;
        // why: a copy someone holds is a save's under way (or offered by another process).
        if (file.Get() < 0 || !LockFound(file.Get(), lockable))
            continue;
        switch (CheckCopy(file.Get(), st, birth, FStart, FOldSize)) {
        case TCopyState::Whole:
            FName = folder + std::string(name);
            FHandle = file.Release();
            return;
        case TCopyState::Unfinished:
            // the save was killed while it copied: the file itself was never touched
            if (lockable)
                UnlinkIfStill(::dirfd(dir.get()), entry->d_name, file.Get());
            break;
        case TCopyState::NotOurs: break;
        }
    }
}

TInterruptedSaveCopy::~TInterruptedSaveCopy()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

void TInterruptedSaveCopy::Remove()
{
    if (FHandle < 0)
        return;
    const std::string folder = ExtractFilePath(FName);
    const THandleGuard dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // invariant: the name still leads to the copy that was checked; the lock goes after the name.
    if (dir.Get() >= 0)
        UnlinkIfStill(dir.Get(), ExtractFileName(FName).c_str(), FHandle);
}

bool HasInterruptedSave(const std::string& fileName)
{
    return TInterruptedSaveCopy(fileName).Found();
}

void DiscardInterruptedSave(const std::string& fileName)
{
    TInterruptedSaveCopy(fileName).Remove();
}
