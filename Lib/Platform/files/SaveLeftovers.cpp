#include "Platform/files/SaveLeftovers.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/files/HandleGuard.h"
#include "Platform/files/SystemFolders.h"
#include "Platform/text/Format.h"

#include <QRandomGenerator>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <memory>
#include <sstream>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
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
// why: in the data folder the device and inode come first, in up to 41 bytes.
constexpr size_t MaxDataBaseBytes = 160;
// The user's data folder ($XDG_DATA_HOME), by its shell number.
constexpr int UserDataFolder = 0x1C;
constexpr std::string_view DataCopiesFolder = "/Zentu/interrupted-saves";
// why: a slice written into the page cache takes far less; a disk that stalls longer than this
// before a killed save leaves a copy that is not offered, though it is kept.
constexpr time_t AheadSeconds = 10;

[[noreturn]] void RaiseCreateError(const std::string& fileName, int error)
{
    throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, SysErrorMessage(error)}));
}

std::string BaseOf(const std::string& target, size_t limit = MaxBaseBytes)
{
    return ExtractFileName(target).substr(0, limit);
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

// True for a name that ends in marker + eight digits after a non-empty start.
bool HasMarkedEnd(std::string_view name, std::string_view marker)
{
    if (name.size() < 1 + marker.size() + SuffixDigits || !IsSuffix(name.substr(name.size() - SuffixDigits)))
        return false;
    return name.substr(name.size() - SuffixDigits - marker.size(), marker.size()) == marker;
}

// True for ".BASE" + marker + eight digits, any non-empty base.
bool IsMarkedName(std::string_view name, std::string_view marker)
{
    return name.size() >= 2 + marker.size() + SuffixDigits && name.front() == '.' && HasMarkedEnd(name, marker);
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

bool After(const timespec& a, const timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

std::optional<timespec> BirthOf(int folder, const char* name, int flags)
{
    struct statx sx {};
    if (::statx(folder, name, flags, STATX_BTIME, &sx) != 0 || (sx.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    return timespec{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)};
}

// What the open regular file `fd` tells of its origin.
TFileOrigin OriginOf(int fd)
{
    TFileOrigin origin;
    origin.Birth = BirthOf(fd, "", AT_EMPTY_PATH);
    // why: declared as a long; ext4 and XFS store an int into it, so it starts at zero.
    long generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0)
        origin.Generation = static_cast<std::uint64_t>(generation);
    return origin;
}

// The state and origin of the regular file `path` (no link followed); false when there is none.
bool StatTarget(const std::string& path, struct stat& st, TFileOrigin& origin)
{
    // why: O_NONBLOCK: a named pipe put there meanwhile is not waited on; what is checked is the
    // file opened.
    const THandleGuard file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() >= 0) {
        if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        origin = OriginOf(file.Get());
        return true;
    }
    // a file we may write but not read still tells its birth time
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    origin.Birth = BirthOf(AT_FDCWD, path.c_str(), 0);
    return true;
}

// The record at the start of a copy of the file `st`, whose origin is `origin`.
std::string RecordOf(const struct stat& st, const TFileOrigin& origin)
{
    std::string record = std::string(RecordTag) + " 2 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) +
                         " " + std::to_string(st.st_size) + " " +
                         std::to_string(origin.Birth ? static_cast<long long>(origin.Birth->tv_sec) : 0) + " " +
                         std::to_string(origin.Birth ? origin.Birth->tv_nsec : 0);
    // why: after the fields earlier builds read, which ignore it; left out where it would not
    // fit, the file's change time tells instead.
    if (const std::string mark = origin.Generation ? " g" + std::to_string(*origin.Generation) : std::string();
        record.size() + mark.size() < static_cast<size_t>(InterruptedSaveRecordSize))
        record += mark;
    record.resize(static_cast<size_t>(InterruptedSaveRecordSize) - 1, ' ');
    return record + "\n";
}

// The folder in the user's data folder that holds the copies which could not be kept beside their
// files; "" when there is no data folder.
std::string DataCopies()
{
    const std::string data = SpecialFolderLocation(UserDataFolder);
    return data.empty() ? std::string() : data + std::string(DataCopiesFolder);
}

// The start of the names of copies of the file `st` in the data folder.
std::string DataPrefix(const struct stat& st)
{
    return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".";
}

// True when we may list `folder` (to find a copy in it again).
bool CanList(const std::string& folder)
{
    const THandleGuard dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.Get() >= 0;
}

// Makes the new file for a copy of `target` (which is `original`) where it can be found again;
// -1 with errno set.
int MakeCopyFile(const std::string& target, const struct stat& original, std::string& copyName)
{
    const std::string folder = ExtractFilePath(target);
    if (CanList(folder)) {
        const int fd = MakeUnique(folder + "." + BaseOf(target) + std::string(CopyMarker), copyName, O_RDWR);
        if (fd >= 0 || (errno != EACCES && errno != EPERM))
            return fd;
    }
    // why: a copy in a folder we cannot list could not be found again, and one that takes no new
    // files takes no copy.
    const std::string data = DataCopies();
    if (data.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (const int error = MakePrivateFolders(data)) {
        errno = error;
        return -1;
    }
    return MakeUnique(data + "/" + DataPrefix(original) + BaseOf(target, MaxDataBaseBytes) + std::string(CopyMarker),
                      copyName, O_RDWR);
}

enum class TCopyState { NotOurs, Unfinished, Whole };

// What the open copy `fd` is for the file `target` (whose origin is `origin`) now is; where its old
// bytes start and how many there are.
TCopyState CheckCopy(int fd, const struct stat& target, const TFileOrigin& origin, off_t& start, off_t& oldSize)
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
    long long birthSeconds = 0;
    long birthNanoseconds = 0;
    TFileOrigin recorded;
    if (!record.starts_with(RecordTag) || !(fields >> version >> device >> inode >> size) || size < 0)
        return TCopyState::NotOurs;
    // why: copies of earlier builds have a record of 64 bytes without the birth time; they are
    // still offered back.
    if (version == 1)
        start = EarlierRecordSize;
    else if (version == 2 && (fields >> birthSeconds >> birthNanoseconds))
        start = InterruptedSaveRecordSize;
    else
        return TCopyState::NotOurs;
    if (birthSeconds != 0 || birthNanoseconds != 0)
        recorded.Birth = timespec{static_cast<time_t>(birthSeconds), birthNanoseconds};
    std::string mark;
    std::uint64_t generation = 0;
    if (version == 2 && fields >> mark && mark.size() > 1 && mark.front() == 'g' &&
        std::from_chars(mark.data() + 1, mark.data() + mark.size(), generation).ec == std::errc())
        recorded.Generation = generation;
    if (static_cast<off_t>(record.size()) < start || record[static_cast<size_t>(start) - 1] != '\n' ||
        device != static_cast<unsigned long long>(target.st_dev) ||
        inode != static_cast<unsigned long long>(target.st_ino) ||
        !IsCopyOfTheFile(recorded, origin, target.st_ctim, st.st_mtim))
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
    const int fd = MakeCopyFile(target, original, copyName);
    if (fd < 0)
        return -1;
    // invariant: the copy is locked before its record makes it a copy of the file; one who opens
    // it first finds no record and lets go at once.
    // A file system without locks still saves; nothing tells its copies from abandoned ones then.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat now {};
    TFileOrigin origin;
    if (!StatTarget(target, now, origin) || now.st_dev != original.st_dev || now.st_ino != original.st_ino)
        origin = TFileOrigin();
    const std::string record = RecordOf(original, origin);
    if (::pwrite(fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
        const int error = errno != 0 ? errno : ENOSPC;
        (void)::unlink(copyName.c_str());
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void KeepCopyAheadOfWrites(int copy)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // why: both times; a FUSE file system (bindfs) drops the new modification time when the
    // access time is left out.
    const timespec times[2] = {now, {now.tv_sec + AheadSeconds, now.tv_nsec}};
    // a copy whose time cannot be set is still offered where the file tells its birth or generation
    (void)::futimens(copy, times);
}

bool IsCopyOfTheFile(const TFileOrigin& recorded, const TFileOrigin& now, const timespec& changed,
                     const timespec& copyWritten)
{
    // why: the very file was born before its copy was written.
    if (now.Birth && After(*now.Birth, copyWritten))
        return false;
    if (recorded.Birth && now.Birth)
        return recorded.Birth->tv_sec == now.Birth->tv_sec && recorded.Birth->tv_nsec == now.Birth->tv_nsec;
    if (recorded.Generation && now.Generation)
        return *recorded.Generation == *now.Generation;
    // why: copies of earlier builds recorded no birth time.
    if (now.Birth)
        return true;
    // why: the save keeps its copy's time ahead of the changes it makes to the file; a later change
    // is someone else's, or the making of a new file on the inode.
    return !After(changed, copyWritten);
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
    TFileOrigin origin;
    if (!StatTarget(target, st, origin))
        return;
    const std::string prefix = "." + BaseOf(target) + std::string(CopyMarker);
    if (FindIn(ExtractFilePath(target), prefix, prefix.size() + SuffixDigits, st, origin))
        return;
    if (const std::string data = DataCopies(); !data.empty())
        FindIn(data + "/", DataPrefix(st), 0, st, origin);
}

bool TInterruptedSaveCopy::FindIn(const std::string& folder, const std::string& prefix, size_t length,
                                  const struct stat& target, const TFileOrigin& origin)
{
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || (length != 0 && name.size() != length) || !HasMarkedEnd(name, CopyMarker))
            continue;
        // why: O_NOFOLLOW and O_NONBLOCK: a link or a named pipe planted there is never followed
        // nor waited on; what is checked is the file opened.
        THandleGuard file(::openat(::dirfd(dir.get()), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        bool lockable = true;
        // why: a copy someone holds is a save's under way (or offered by another process).
        if (file.Get() < 0 || !LockFound(file.Get(), lockable))
            continue;
        switch (CheckCopy(file.Get(), target, origin, FStart, FOldSize)) {
        case TCopyState::Whole:
            FName = folder + std::string(name);
            FHandle = file.Release();
            return true;
        case TCopyState::Unfinished:
            // the save was killed while it copied: the file itself was never touched
            if (lockable)
                UnlinkIfStill(::dirfd(dir.get()), entry->d_name, file.Get());
            break;
        case TCopyState::NotOurs: break;
        }
    }
    return false;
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
