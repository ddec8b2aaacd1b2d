#include "Platform/files/SafeFileStream.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/FileNames.h"
#include "Platform/files/HandleGuard.h"
#include "Platform/files/SaveLeftovers.h"
#include "Platform/text/Format.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr mode_t SetIdBits = S_ISUID | S_ISGID;

[[noreturn]] void RaiseCreateError(const std::string& fileName, const std::string& reason)
{
    throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, reason}));
}

[[noreturn]] void RaiseWriteFailure(const std::string& fileName, int error)
{
    throw EWriteError(Format("Cannot write file \"%s\". %s", {fileName, SysErrorMessage(error)}));
}

// Removes a temporary file unless it was renamed into place.
class TTempGuard {
public:
    explicit TTempGuard(std::string name) : FName(std::move(name)) {}
    ~TTempGuard()
    {
        if (!FName.empty())
            ::unlink(FName.c_str());
    }
    TTempGuard(const TTempGuard&) = delete;
    TTempGuard& operator=(const TTempGuard&) = delete;
    void Release() { FName.clear(); }

private:
    std::string FName;
};

// The process's file-creation mask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

bool WritableByUs(const std::string& fileName)
{
    return ::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) == 0;
}

bool WriteAllAt(int fd, std::string_view bytes, off_t offset)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAllAt(int fd, std::string& bytes, off_t size)
{
    bytes.assign(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes sure `extra` bytes past the end of the file can be written, without changing its
// size or content; on failure nothing is changed and errno tells why.
bool ReserveBeyondEnd(int fd, off_t size, off_t extra)
{
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, size, extra) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // why: without native support the library reserves by writing zeros past the end, which
    // moves the end; it goes back on failure.
    const int error = ::posix_fallocate(fd, size, extra);
    if (error == 0)
        return true;
    if (::ftruncate(fd, size) != 0) {
        // the size stays as the failed reservation left it; the content is unchanged
    }
    errno = error;
    return false;
}

// Copies `size` bytes of `from`, starting at `fromOffset`, to `to` at `toOffset`, keeping the
// interrupted-save copy `ahead` (when not -1) ahead of each slice; false with errno set.
bool CopyBytes(int from, off_t fromOffset, int to, off_t toOffset, off_t size, int ahead = -1)
{
    off_t done = 0;
    // why: the kernel copies within a file system without bringing the bytes through here.
    while (done < size) {
        loff_t in = fromOffset + done;
        loff_t out = toOffset + done;
        if (ahead >= 0)
            KeepCopyAheadOfWrites(ahead);
        const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(std::min(size - done, CopyAheadSlice)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    std::vector<char> buffer;
    while (done < size) {
        buffer.resize(static_cast<size_t>(std::min(size - done, CopyAheadSlice)));
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), fromOffset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        if (ahead >= 0)
            KeepCopyAheadOfWrites(ahead);
        if (!WriteAllAt(to, std::string_view(buffer.data(), static_cast<size_t>(n)), toOffset + done))
            return false;
        done += n;
    }
    return true;
}

// Writes `bytes` into `fd` from its start, keeping the interrupted-save copy `ahead` (when not -1)
// ahead of each slice; false with errno set.
bool WriteKeepingAhead(int fd, std::string_view bytes, int ahead)
{
    if (ahead < 0)
        return WriteAllAt(fd, bytes, 0);
    const auto slice = static_cast<size_t>(CopyAheadSlice);
    for (size_t done = 0; done < bytes.size(); done += slice) {
        KeepCopyAheadOfWrites(ahead);
        if (!WriteAllAt(fd, bytes.substr(done, slice), static_cast<off_t>(done)))
            return false;
    }
    return true;
}

void SyncFolderOf(const std::string& fileName)
{
    const std::string folder = ExtractFilePath(fileName);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Cuts the file `fd` to `size`, after moving the copy `ahead` (when not -1) ahead of the change.
bool CutKeepingAhead(int fd, off_t size, int ahead)
{
    if (ahead >= 0)
        KeepCopyAheadOfWrites(ahead);
    return ::ftruncate(fd, size) == 0;
}

// Makes sure the file `fd` of `size` bytes can grow to `newSize`, after moving the copy `ahead`
// (when not -1) ahead of the change.
bool ReserveKeepingAhead(int fd, off_t size, off_t newSize, int ahead)
{
    if (newSize <= size)
        return true;
    if (ahead >= 0)
        KeepCopyAheadOfWrites(ahead);
    return ReserveBeyondEnd(fd, size, newSize - size);
}

// Puts `size` bytes of the interrupted-save copy `source` from `offset` on into the file `fd` of
// `oldSize` bytes, the room being reserved first and the file cut to length last; false with
// errno set.
bool OverwriteFrom(int fd, off_t oldSize, int source, off_t offset, off_t size)
{
    return ReserveKeepingAhead(fd, oldSize, size, source) && CopyBytes(source, offset, fd, 0, size, source) &&
           CutKeepingAhead(fd, size, source);
}

// The copy of the old bytes an in-place save keeps (see SaveLeftovers.h); removed with the object
// unless kept.
class TOldBytesCopy {
public:
    TOldBytesCopy() = default;
    ~TOldBytesCopy() { Drop(); }
    TOldBytesCopy(const TOldBytesCopy&) = delete;
    TOldBytesCopy& operator=(const TOldBytesCopy&) = delete;

    // Copies the `original` file `fd`'s bytes for `target`, on disk before this returns; false
    // with errno set, and no copy, when that cannot be done.
    bool Make(int fd, const struct stat& original, const std::string& target)
    {
        FHandle = MakeInterruptedSaveCopy(target, original, FName);
        if (FHandle < 0) {
            FName.clear();
            return false;
        }
        if (!CopyBytes(fd, 0, FHandle, InterruptedSaveRecordSize, original.st_size) ||
            (::fsync(FHandle) != 0 && errno != EINVAL)) {
            const int error = errno;
            Drop();
            errno = error;
            return false;
        }
        SyncFolderOf(FName);
        return true;
    }
    int Handle() const { return FHandle; }
    // From now on a killed save leaves the copy for the next open to offer.
    void Keep() { FKept = true; }
    // The new bytes are on disk: the copy goes.
    void Remove()
    {
        FKept = false;
        if (!FName.empty() && ::unlink(FName.c_str()) == 0)
            SyncFolderOf(FName);
        FName.clear();
    }

private:
    void Drop()
    {
        // invariant: the copy stays locked until its name is gone.
        if (!FKept && !FName.empty())
            (void)::unlink(FName.c_str());
        FName.clear();
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = -1;
    }

    std::string FName;
    int FHandle = -1;
    bool FKept = false;
};

// Where an in-place save keeps the old bytes until the new ones are on disk.
enum class TOldBytesKept {
    InCopy,         // a copy that restores them after a killed save, or the save fails
    InCopyOrMemory, // that copy where it can be made, else in memory, to put back when a write fails
};

// Puts `bytes` into the file itself, so that it keeps its identity, links and owner, the old bytes
// kept as `kept` says: a save killed on its way leaves the file restorable from the copy.
void WriteInPlace(const std::string& target, const std::string& shownName, std::string_view bytes, TOldBytesKept kept)
{
    int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    const bool readable = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        RaiseWriteFailure(shownName, errno);
    const THandleGuard guard(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        RaiseWriteFailure(shownName, errno);
    const off_t oldSize = st.st_size;
    const auto newSize = static_cast<off_t>(bytes.size());
    TOldBytesCopy copy;
    if (readable && !copy.Make(fd, st, target) && kept == TOldBytesKept::InCopy)
        RaiseWriteFailure(shownName, errno);
    const int ahead = copy.Handle();
    const bool copied = ahead >= 0;
    std::string old;
    const bool restorable = copied || (readable && ReadAllAt(fd, old, oldSize));
    // why: the file is still untouched here; a copy of it left behind would be offered at the
    // next open for nothing (the copy goes with `copy`).
    if (!ReserveKeepingAhead(fd, oldSize, newSize, ahead))
        RaiseWriteFailure(shownName, errno);
    copy.Keep();
    if (!WriteKeepingAhead(fd, bytes, ahead) || !CutKeepingAhead(fd, newSize, ahead)) {
        const int error = errno;
        const bool putBack =
            restorable && (copied ? OverwriteFrom(fd, newSize, ahead, InterruptedSaveRecordSize, oldSize)
                                  : WriteAllAt(fd, old, 0) && ::ftruncate(fd, oldSize) == 0);
        if (putBack && copied && ::fsync(fd) == 0)
            copy.Remove();
        RaiseWriteFailure(shownName, error);
    }
    // why: a copy stays while the new bytes may not be on disk yet; the next open offers it.
    if (::fsync(fd) != 0 && errno != EINVAL)
        RaiseWriteFailure(shownName, errno);
    copy.Remove();
}

// Gives the new file the owner and group of the file it replaces; true when both are kept.
bool KeepOwner(int fd, const struct stat& original)
{
    struct stat mine {};
    if (::fstat(fd, &mine) == 0 && mine.st_uid == original.st_uid && mine.st_gid == original.st_gid)
        return true;
    if (::fchown(fd, original.st_uid, original.st_gid) == 0)
        return true;
    // The group alone still keeps a shared folder's files readable to that group.
    if (::fchown(fd, static_cast<uid_t>(-1), original.st_gid) != 0) {
        // the file stays in our own group
    }
    return false;
}

// Flushes the temporary file, gives it `mode` and renames it to `target`.
void RenameIntoPlace(TFileStream& temp, const std::string& target, const std::string& shownName, mode_t mode)
{
    if (::fchmod(temp.Handle(), mode) != 0 || (::fsync(temp.Handle()) != 0 && errno != EINVAL))
        RaiseWriteFailure(shownName, errno);
    if (std::rename(temp.FileName().c_str(), target.c_str()) != 0)
        RaiseWriteFailure(shownName, errno);
    SyncFolderOf(target);
}

} // namespace

TSafeFileStream::TSafeFileStream(const std::string& fileName) : FFileName(fileName), FTarget(SaveTarget(fileName))
{
    struct stat st {};
    const bool exists = ::stat(FTarget.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        RaiseCreateError(fileName, SysErrorMessage(EISDIR));
    if (exists && !S_ISREG(st.st_mode))
        RaiseCreateError(fileName, "Not a regular file");
    std::string tempName;
    const int fd = MakeSaveTemp(FTarget, tempName);
    if (fd >= 0) {
        FTempName = tempName;
        FTemp = std::make_unique<TFileStream>(tempName, fd);
        return;
    }
    const int folderError = errno;
    // why: only a folder that refuses new files sends the bytes into the file itself; no room,
    // no inodes or a read-only disk would make that write fail too, halfway.
    if ((folderError == EACCES || folderError == EPERM) && exists && WritableByUs(FTarget)) {
        FHeld = std::make_unique<TMemoryStream>();
        return;
    }
    RaiseCreateError(fileName, SysErrorMessage(folderError));
}

TSafeFileStream::~TSafeFileStream()
{
    FTemp.reset();
    if (!FCommitted && !FTempName.empty())
        ::unlink(FTempName.c_str());
}

TStream& TSafeFileStream::Current()
{
    if (FCommitted || (!FTemp && !FHeld))
        throw EStreamError("Stream is closed");
    return FTemp ? static_cast<TStream&>(*FTemp) : *FHeld;
}

std::int64_t TSafeFileStream::Read(void* buffer, std::int64_t count)
{
    return Current().Read(buffer, count);
}

std::int64_t TSafeFileStream::Write(const void* buffer, std::int64_t count)
{
    return Current().Write(buffer, count);
}

std::int64_t TSafeFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    return Current().Seek(offset, origin);
}

void TSafeFileStream::SetSize(std::int64_t newSize)
{
    TStream& current = Current();
    try {
        current.SetSize(newSize);
    } catch (const EWriteError&) {
        RaiseWriteError(current.LastError());
    }
}

int TSafeFileStream::LastError() const
{
    return FTemp ? FTemp->LastError() : 0;
}

void TSafeFileStream::RaiseReadError(int error) const
{
    const std::string reason = error != 0 ? SysErrorMessage(error) : std::string("Unexpected end of file");
    throw EReadError(Format("Cannot read file \"%s\". %s", {FFileName, reason}));
}

void TSafeFileStream::RaiseWriteError(int error) const
{
    throw EWriteError(Format("Cannot write file \"%s\". %s", {FFileName, SysErrorMessage(error != 0 ? error : ENOSPC)}));
}

void TSafeFileStream::Commit()
{
    if (FCommitted)
        return;
    if (FHeld) {
        WriteInPlace(FTarget, FFileName, FHeld->View(), TOldBytesKept::InCopyOrMemory);
        FHeld.reset();
        FCommitted = true;
        return;
    }
    if (!FTemp)
        throw EStreamError("Stream is closed");
    // why: a failed commit must not be retried half-way; the temporary file goes either way.
    TTempGuard removeTemp(FTempName);
    const std::unique_ptr<TFileStream> temp = std::move(FTemp);
    FCommitted = true;
    FTempName.clear();
    if (CommitTemp(*temp))
        removeTemp.Release();
}

bool TSafeFileStream::CommitTemp(TFileStream& temp)
{
    struct stat st {};
    if (::stat(FTarget.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        RenameIntoPlace(temp, FTarget, FFileName, 0666 & ~CurrentUmask());
        return true;
    }
    const bool ownerKept = KeepOwner(temp.Handle(), st);
    // why: a rename would split hard links apart, or hand the file to us.
    if ((st.st_nlink > 1 || !ownerKept) && WritableByUs(FTarget)) {
        std::string bytes;
        if (!ReadAllAt(temp.Handle(), bytes, temp.Size()))
            RaiseWriteFailure(FFileName, errno);
        if (::ftruncate(temp.Handle(), 0) != 0) {
            // its room is given back when it is removed
        }
        WriteInPlace(FTarget, FFileName, bytes, TOldBytesKept::InCopy);
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    if (!ownerKept)
        mode &= ~SetIdBits;
    RenameIntoPlace(temp, FTarget, FFileName, mode);
    return true;
}

void SaveFileAtomically(const std::string& fileName, std::string_view bytes)
{
    TSafeFileStream stream(fileName);
    stream.WriteString(bytes);
    stream.Commit();
}

void SaveOwnFile(const std::string& fileName, std::string_view bytes, std::optional<mode_t> mode)
{
    std::string tempName;
    const int fd = MakeSaveTemp(fileName, tempName);
    if (fd < 0)
        RaiseCreateError(fileName, SysErrorMessage(errno));
    TTempGuard removeTemp(tempName);
    TFileStream temp(tempName, fd);
    if (temp.Write(bytes.data(), static_cast<std::int64_t>(bytes.size())) != static_cast<std::int64_t>(bytes.size()))
        RaiseWriteFailure(fileName, temp.LastError() != 0 ? temp.LastError() : ENOSPC);
    RenameIntoPlace(temp, fileName, fileName, mode ? (*mode & 0777) : (0666 & ~CurrentUmask()));
    removeTemp.Release();
}

std::optional<mode_t> FilePermissions(const std::string& fileName)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mode & 0777;
}

void RestoreInterruptedSave(const std::string& fileName)
{
    TInterruptedSaveCopy copy(fileName);
    RestoreInterruptedSave(fileName, copy);
}

void RestoreInterruptedSave(const std::string& fileName, TInterruptedSaveCopy& copy)
{
    if (!copy.Found())
        RaiseWriteFailure(fileName, ENOENT);
    const std::string target = SaveTarget(fileName);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        RaiseWriteFailure(fileName, errno);
    const THandleGuard guard(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        RaiseWriteFailure(fileName, errno != 0 ? errno : EINVAL);
    // invariant: the copy goes only once its bytes are the file's, on disk.
    if (!OverwriteFrom(fd, st.st_size, copy.Handle(), copy.Start(), copy.OldSize()) || (::fsync(fd) != 0 && errno != EINVAL))
        RaiseWriteFailure(fileName, errno);
    copy.Remove();
    SyncFolderOf(copy.Name());
}
