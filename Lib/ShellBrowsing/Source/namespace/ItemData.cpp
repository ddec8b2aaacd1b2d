/*
 * Reads one entry's metadata with statx and turns it into a TItemData, shell-style attributes
 * included. ReadItemData passes through ReadItemDataAt with AT_FDCWD. ReadItemDataAt reads the
 * entry without following a link, then reads the link's target and, when that succeeds, describes
 * the target instead. Writability comes from the mode bits, checked against the effective user and
 * group ids and the supplementary groups, each fetched once per process.
 */
#include "ShellBrowsing/Source/namespace/ItemData.h"

#include "ShellBrowsing/Source/namespace/ShellConsts.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

FILETIME ToFileTime(const struct statx_timestamp& t)
{
    return FileTimeFromUnix(t.tv_sec, t.tv_nsec);
}

// With follow false the call adds AT_SYMLINK_NOFOLLOW, so a link is described itself. Birth time
// is asked for too, but a file system may leave it out of stx_mask.
bool Statx(int dirFd, const char* name, bool follow, struct statx& sx)
{
    const int flags = AT_STATX_SYNC_AS_STAT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
    return ::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
}

// Built once on first use. The first getgroups(0, nullptr) asks only for the count and the second
// fills the list. A negative result gives an empty list. The resize trims the list to the count
// the second call actually returned.
const std::vector<gid_t>& SupplementaryGroups()
{
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> list(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
        const int n = list.empty() ? 0 : ::getgroups(static_cast<int>(list.size()), list.data());
        list.resize(static_cast<std::size_t>(std::max(0, n)));
        return list;
    }();
    return groups;
}

} // namespace

bool TItemData::IsFolder() const
{
    return S_ISDIR(Mode);
}

bool ModeWritable(mode_t mode, uid_t owner, gid_t group)
{
    // why: asked for every item of a folder; the process never changes its ids, as it never
    // changes its groups above, and two system calls per item cost as much as half the stat.
    static const uid_t uid = ::geteuid();
    static const gid_t gid = ::getegid();
    // Root is taken as able to write any entry, whatever its mode bits.
    if (uid == 0)
        return true;
    // Only the owner bits count for the owner, even where group or other bits would allow writing:
    // mode 0070 with owner equal to uid gives false.
    if (owner == uid)
        return (mode & S_IWUSR) != 0;
    const auto& groups = SupplementaryGroups();
    if (group == gid || std::find(groups.begin(), groups.end(), group) != groups.end())
        return (mode & S_IWGRP) != 0;
    return (mode & S_IWOTH) != 0;
}

bool ReadItemData(const std::string& path, TItemData& data)
{
    // An empty path clears the data and fails without any system call.
    if (path.empty()) {
        data = TItemData{};
        return false;
    }
    return ReadItemDataAt(AT_FDCWD, path.c_str(), data);
}

bool ReadItemDataAt(int dirFd, const char* path, TItemData& data)
{
    // The data is cleared first, so a failed stat leaves only defaults behind.
    data = TItemData{};
    struct statx sx {};
    if (!Statx(dirFd, path, false, sx))
        return false;
    const char* slash = std::strrchr(path, '/');
    data.Name = slash ? slash + 1 : path;
    data.IsLink = S_ISLNK(sx.stx_mode);
    // A broken or looping link keeps the link's own stat and is marked LinkBroken; a resolving
    // link takes its target's mode, size and times.
    if (data.IsLink) {
        struct statx target {};
        if (Statx(dirFd, path, true, target))
            sx = target;
        else
            data.LinkBroken = true;
    }
    data.Mode = sx.stx_mode;
    data.Size = static_cast<std::int64_t>(sx.stx_size);
    data.Blocks = static_cast<std::int64_t>(sx.stx_blocks);
    data.Device = ::makedev(sx.stx_dev_major, sx.stx_dev_minor);
    data.Links = sx.stx_nlink;
    data.Owner = sx.stx_uid;
    data.Group = sx.stx_gid;
    data.Accessed = ToFileTime(sx.stx_atime);
    data.Modified = ToFileTime(sx.stx_mtime);
    // Created stays at its default unless the file system reported a birth time.
    if (sx.stx_mask & STATX_BTIME)
        data.Created = ToFileTime(sx.stx_btime);

    // Example: a writable regular file "notes" sets no bit and becomes FILE_ATTRIBUTE_NORMAL; a
    // writable folder ".cache" gets DIRECTORY and HIDDEN.
    std::uint32_t a = 0;
    if (S_ISDIR(data.Mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    if (!data.Name.empty() && data.Name.front() == '.')
        a |= FILE_ATTRIBUTE_HIDDEN;
    if (!ModeWritable(data.Mode, data.Owner, data.Group))
        a |= FILE_ATTRIBUTE_READONLY;
    // Devices, pipes and sockets are marked SYSTEM; links never are, since they get REPARSE_POINT
    // instead.
    if (!data.IsLink && !S_ISDIR(data.Mode) && !S_ISREG(data.Mode))
        a |= FILE_ATTRIBUTE_SYSTEM;
    if (data.IsLink)
        a |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (a == 0)
        a = FILE_ATTRIBUTE_NORMAL;
    data.Attributes = a;
    return true;
}
