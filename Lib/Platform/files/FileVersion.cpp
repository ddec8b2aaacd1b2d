#include "Platform/files/FileVersion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr std::int64_t Millisecond = 1000000;

std::int64_t Nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1000 * Millisecond + time.tv_nsec;
}

std::int64_t Now()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// How long after a change the file's stamp tells the next change apart: a few ticks of the
// kernel clock on local disks; on others (FAT keeps two-second times, network file systems
// the server's clock) a generous while.
std::int64_t TrustDelay(const std::string& fileName)
{
    struct statfs fs {};
    if (::statfs(fileName.c_str(), &fs) != 0)
        return 3000 * Millisecond;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x01021994: // tmpfs
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0xF2F52010: // f2fs
    case 0x794C7630: // overlayfs
        return 100 * Millisecond;
    default:
        return 3000 * Millisecond;
    }
}

// Room for a file of `size` bytes and for the few lines the next writes may add.
size_t RoomFor(size_t size)
{
    return size + size / 16 + 4096;
}

enum class TRead { Failed, Same, Read };

// Reads the file into `bytes`, reusing their room. Given `known`, a file that holds exactly
// those bytes answers Same and leaves `bytes` as they were: it is compared as it is read, so
// an unchanged large file costs no buffer of its size.
TRead ReadAll(const std::string& fileName, std::string& bytes, const std::string* known)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return TRead::Failed;
    struct stat st {};
    const size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    size_t matched = 0;
    bool matching = known != nullptr;
    // The bytes read so far are the first `matched` of `known`; from here on they are copied.
    const auto stopMatching = [&](size_t more) {
        matching = false;
        bytes.clear();
        const size_t size = std::max(expected, matched + more);
        if (bytes.capacity() < size)
            bytes.reserve(RoomFor(size));
        bytes.append(*known, 0, matched);
    };
    if (!matching) {
        bytes.clear();
        if (bytes.capacity() < expected)
            bytes.reserve(RoomFor(expected));
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        const auto count = static_cast<size_t>(n);
        if (matching) {
            if (count <= known->size() - matched && std::memcmp(known->data() + matched, buffer, count) == 0) {
                matched += count;
                continue;
            }
            stopMatching(count);
        }
        bytes.append(buffer, count);
    }
    ::close(fd);
    if (!ok)
        return TRead::Failed;
    if (matching && matched == known->size())
        return TRead::Same;
    if (matching)
        stopMatching(0); // the file holds only the start of `known`
    return TRead::Read;
}

} // namespace

bool TFileVersion::TakeStamp(const std::string& fileName, TStamp& stamp, int& error)
{
    struct stat st {};
    stamp = {};
    if (::stat(fileName.c_str(), &st) != 0) {
        error = errno;
        return error == ENOENT || error == ENOTDIR;
    }
    stamp.Exists = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    stamp.Modified = Nanoseconds(st.st_mtim);
    stamp.Changed = Nanoseconds(st.st_ctim);
    return true;
}

bool TFileVersion::Remember(const std::string& fileName, const TStamp& stamp, std::int64_t lookedAt)
{
    FStamp = stamp;
    FKnown = true;
    // why: the change time is set by the kernel from its own clock on every write, so unlike
    // the modification time it cannot be set back.
    FSettled = !stamp.Exists || lookedAt - stamp.Changed >= TrustDelay(fileName);
    return !FSettled;
}

void TFileVersion::DropKept(std::string& room)
{
    // why: the pages of a buffer the size of a large file cost more to fault in again than to keep.
    if (room.capacity() < FRecentBytes.capacity())
        room.swap(FRecentBytes);
    FRecentBytes.clear();
    FRecentBytes.shrink_to_fit();
}

TFileVersion::TLook TFileVersion::Look(const std::string& fileName, std::string& bytes)
{
    const std::int64_t lookedAt = Now();
    TStamp stamp;
    int error = 0;
    if (!TakeStamp(fileName, stamp, error)) {
        Forget();
        return TLook::Unreadable;
    }
    if (FKnown && stamp == FStamp && FSettled)
        return TLook::Unchanged;
    // why: while the stamp was recent the bytes were kept, and the same bytes need no new parse.
    const bool compare = FKnown && !FSettled;
    TRead read = TRead::Read;
    if (stamp.Exists)
        read = ReadAll(fileName, bytes, compare ? &FRecentBytes : nullptr);
    else if (compare && FRecentBytes.empty())
        read = TRead::Same;
    else
        bytes.clear();
    switch (read) {
    case TRead::Failed:
        Forget();
        return TLook::Unreadable;
    case TRead::Same:
        if (!Remember(fileName, stamp, lookedAt))
            DropKept(bytes);
        return TLook::Unchanged;
    case TRead::Read:
        break;
    }
    if (Remember(fileName, stamp, lookedAt)) {
        FRecentBytes = bytes;
    } else {
        FRecentBytes.clear();
        FRecentBytes.shrink_to_fit();
    }
    return TLook::Changed;
}

void TFileVersion::Accept(const std::string& fileName, const std::string& bytes)
{
    const std::int64_t lookedAt = Now();
    TStamp stamp;
    int error = 0;
    if (!TakeStamp(fileName, stamp, error)) {
        Forget();
        return;
    }
    if (Remember(fileName, stamp, lookedAt)) {
        FRecentBytes = bytes;
    } else {
        FRecentBytes.clear();
        FRecentBytes.shrink_to_fit();
    }
}

std::string TFileVersion::Accept(const std::string& fileName, std::string&& bytes)
{
    std::string room = std::move(bytes);
    const std::int64_t lookedAt = Now();
    TStamp stamp;
    int error = 0;
    if (!TakeStamp(fileName, stamp, error)) {
        Forget(room);
        return room;
    }
    if (Remember(fileName, stamp, lookedAt))
        FRecentBytes.swap(room);
    else
        DropKept(room);
    return room;
}

void TFileVersion::Forget()
{
    FKnown = false;
    FSettled = false;
    FRecentBytes.clear();
    FRecentBytes.shrink_to_fit();
}

void TFileVersion::Forget(std::string& room)
{
    FKnown = false;
    FSettled = false;
    DropKept(room);
}
