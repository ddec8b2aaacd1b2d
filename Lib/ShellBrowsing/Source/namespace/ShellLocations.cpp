/*
 * Finds the home, data, desktop, documents and trash folders from the environment, Qt's standard
 * locations and the user database, reads volumes from the kernel's mount table, and converts
 * between byte paths and item identifier lists. Nothing is cached: each call reads the
 * environment, the mount table or the disk again. Turning a path into a list first normalizes it,
 * then names it from the Home item when it lies under the home folder, and otherwise from Computer
 * plus the longest user-visible mount point above it. PIDLToFileSystemPath walks a list item by
 * item to rebuild the path.
 */
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include "ShellBrowsing/Source/idlist/PIDLManager.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Converts a Qt path to the file system's byte encoding, the form every path in this file uses.
std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// False for "" and for anything stat cannot reach; stat follows links, so a link to a folder
// counts.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True only when `path` lies strictly below `folder`: with folder "/media", "/media/usb" is
// inside, but "/media" and "/mediafoo" are not. The root holds every absolute path except "/"
// itself.
bool Inside(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Mount table fields escape blanks, tabs, newlines and backslashes as octal.
std::string UnescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits, so "a\040b" becomes "a b"; a backslash
        // followed by anything else is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string oct = field.substr(i + 1, 3);
            if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::strtol(oct.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Reads /proc/self/mountinfo, whose fifth field is the mount point and whose fields after the " -
// " separator are the file-system type and the source device. Lines lacking either part are
// skipped, and an unreadable file gives an empty list.
std::vector<TVolume> MountTable()
{
    std::vector<TVolume> volumes;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, mountPoint;
        fields >> id >> parent >> devno >> root >> mountPoint;
        const std::size_t dash = line.find(" - ");
        if (mountPoint.empty() || dash == std::string::npos)
            continue;
        std::istringstream tail(line.substr(dash + 3));
        TVolume v;
        tail >> v.FileSystemType >> v.Device;
        v.MountPoint = UnescapeMountField(mountPoint);
        v.Device = UnescapeMountField(v.Device);
        volumes.push_back(std::move(v));
    }
    return volumes;
}

// Only mounts strictly below /media, /mnt or /run/media count; those three folders themselves do
// not.
bool UserVisibleMount(const std::string& mountPoint)
{
    return Inside(mountPoint, "/media") || Inside(mountPoint, "/mnt") || Inside(mountPoint, "/run/media");
}

// Appends one Entry item to `base` for each non-empty segment of `rest`, so "a//b/" adds "a" and
// "b". `base` goes into the holder and comes back extended. The result is nil when `base` is nil
// or when an item or an append fails.
PItemIDList AppendSegments(PItemIDList base, const std::string& rest)
{
    TPIDLHolder list(base);
    std::size_t at = 0;
    while (list && at < rest.size()) {
        std::size_t end = rest.find('/', at);
        if (end == std::string::npos)
            end = rest.size();
        if (end > at) {
            TPIDLHolder item(MakeItem(TItemKind::Entry, std::string_view(rest).substr(at, end - at)));
            if (!item)
                return nullptr;
            list.Reset(PIDLMgr().AppendPIDL(list.Get(), item.Get()));
        }
        at = end + 1;
    }
    return list.Release();
}

// A two-item list, such as Computer followed by a Volume item named by its mount point; nil when
// either item cannot be made.
PItemIDList Join(TItemKind first, TItemKind second, std::string_view secondName)
{
    TPIDLHolder a(MakeItem(first));
    TPIDLHolder b(MakeItem(second, secondName));
    if (!a || !b)
        return nullptr;
    return PIDLMgr().AppendPIDL(a.Get(), b.Get());
}

} // namespace

std::string HomeFolderPath()
{
    // HOME is used when set and non-empty, then the password database entry, then "/". The result
    // is normalized, so a trailing "/" is dropped.
    if (const char* home = std::getenv("HOME"); home && *home)
        return NormalizePath(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return NormalizePath(pw->pw_dir);
    return "/";
}

std::string DataHomePath()
{
    // An XDG_DATA_HOME that is empty or relative is ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return NormalizePath(data);
    return HomeFolderPath() + "/.local/share";
}

std::string HomeTrashPath()
{
    return DataHomePath() + "/Trash";
}

std::string PhysicalDesktopPath()
{
    const std::string path = Bytes(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    // Qt's desktop location counts only when it is an existing folder; "" means there is no
    // physical desktop.
    return IsFolder(path) ? NormalizePath(path) : std::string();
}

std::string DocumentsPath()
{
    const std::string path = Bytes(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // A documents location that normalizes to the home folder itself also gives "".
    return IsFolder(path) && NormalizePath(path) != HomeFolderPath() ? NormalizePath(path) : std::string();
}

std::vector<TVolume> UserVolumes()
{
    std::vector<TVolume> volumes;
    const std::vector<TVolume> table = MountTable();
    // The root gets no device or type when the table has no "/" line. When "/" appears more than
    // once, the last line wins.
    TVolume root{"/", {}, {}};
    for (const TVolume& v : table)
        if (v.MountPoint == "/")
            root = v;
    volumes.push_back(root);
    for (const TVolume& v : table) {
        // Each user-visible mount point is listed once, from its first table line, and only when
        // it is an existing folder.
        if (!UserVisibleMount(v.MountPoint) || !IsFolder(v.MountPoint))
            continue;
        const bool seen = std::any_of(volumes.begin(), volumes.end(),
                                      [&](const TVolume& known) { return known.MountPoint == v.MountPoint; });
        if (!seen)
            volumes.push_back(v);
    }
    return volumes;
}

TVolume VolumeOfPath(const std::string& path)
{
    // Unlike VolumePathToPIDL, this considers every mount. Because of >=, a later line with the
    // same mount point replaces an earlier one. Example: "/mnt/data/x" with mounts "/" and
    // "/mnt/data" gives "/mnt/data", while "/mnt/database" does not match "/mnt/data".
    TVolume best{"/", {}, {}};
    for (const TVolume& v : MountTable())
        if ((v.MountPoint == path || Inside(path, v.MountPoint)) && v.MountPoint.size() >= best.MountPoint.size())
            best = v;
    return best;
}

bool IsRemoteFileSystem(const std::string& fsType)
{
    // The prefix test takes in every type that begins with "nfs", such as "nfs4".
    return fsType.starts_with("nfs") || fsType == "cifs" || fsType == "smb3" || fsType == "smbfs"
        || fsType == "fuse.sshfs" || fsType == "9p" || fsType == "afs";
}

std::vector<std::string> TrashFolders()
{
    std::vector<std::string> folders;
    if (IsFolder(HomeTrashPath()))
        folders.push_back(HomeTrashPath());
    const std::string uid = std::to_string(::getuid());
    for (const TVolume& v : UserVolumes()) {
        // The root's top is "", so its folders become "/.Trash" and "/.Trash-<uid>" with no
        // doubled slash.
        const std::string top = v.MountPoint == "/" ? std::string() : v.MountPoint;
        struct stat st {};
        const std::string shared = top + "/.Trash";
        // Because lstat does not follow links, a .Trash that is a symbolic link is rejected. It
        // must also carry the sticky bit, and the per-user folder must already exist to be listed.
        if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)
            && IsFolder(shared + "/" + uid))
            folders.push_back(shared + "/" + uid);
        if (IsFolder(top + "/.Trash-" + uid))
            folders.push_back(top + "/.Trash-" + uid);
    }
    return folders;
}

std::string TrashFolderFor(const std::string& path, std::string* topDir)
{
    struct stat item {};
    // An item that lstat cannot see has no trash folder.
    if (::lstat(path.c_str(), &item) != 0)
        return {};
    const std::string home = HomeTrashPath();
    struct stat homeStat {};
    std::string probe = home;
    // why: the home trash may not exist yet; its nearest existing ancestor tells its device.
    while (::stat(probe.c_str(), &homeStat) != 0 && probe.size() > 1)
        probe = probe.substr(0, std::max<std::size_t>(1, probe.find_last_of('/')));
    // The item is on the same device as the home trash, so the home trash serves and `topDir` is
    // emptied.
    if (homeStat.st_dev == item.st_dev) {
        if (topDir)
            topDir->clear();
        return home;
    }
    // Otherwise the trash sits at the top of the volume that holds the path, and `topDir` receives
    // that mount point ("/" for the root).
    const std::string top = VolumeOfPath(path).MountPoint;
    const std::string base = top == "/" ? std::string() : top;
    if (topDir)
        *topDir = top;
    const std::string uid = std::to_string(::getuid());
    struct stat st {};
    const std::string shared = base + "/.Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string own = shared + "/" + uid;
        // The per-user folder under a sticky shared .Trash is created with mode 0700 when missing.
        // If creation fails, the .Trash-<uid> path is used instead.
        if (IsFolder(own) || ::mkdir(own.c_str(), 0700) == 0)
            return own;
    }
    // The .Trash-<uid> path is returned whether or not that folder exists.
    return base + "/.Trash-" + uid;
}

std::string NormalizePath(const std::string& path)
{
    // The work is purely textual and follows no link, so "/a/link/.." becomes "/a". Examples:
    // "/a//b/./c/../d" gives "/a/b/d"; ".." at the root stays there, so "/../x" gives "/x"; "/."
    // gives "/".
    if (path.empty() || path.front() != '/')
        return {};
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part = std::string_view(path).substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

PItemIDList PathToPIDL(const std::string& path)
{
    // The virtual parsing names skip the disk check. Any other path must normalize and exist
    // according to lstat, so a dangling link still yields a list.
    if (path != ComputerParsingName && path != TrashParsingName && path != RecentParsingName
        && path != FavoritesParsingName) {
        const std::string normal = NormalizePath(path);
        struct stat st {};
        if (normal.empty() || ::lstat(normal.c_str(), &st) != 0)
            return nullptr;
    }
    return PathToPIDLLexical(path);
}

PItemIDList PathToPIDLLexical(const std::string& path)
{
    if (path == ComputerParsingName)
        return MakeItem(TItemKind::Computer);
    if (path == TrashParsingName)
        return MakeItem(TItemKind::Trash);
    if (path == RecentParsingName)
        return MakeItem(TItemKind::Recent);
    if (path == FavoritesParsingName)
        return MakeItem(TItemKind::Favorites);
    const std::string normal = NormalizePath(path);
    if (normal.empty())
        return nullptr;
    // Example with home "/home/u": "/home/u" gives the Home item alone, and "/home/u/docs/a" gives
    // Home, "docs", "a". "/home/user2" is not inside the home folder and goes to VolumePathToPIDL.
    const std::string home = HomeFolderPath();
    if (normal == home)
        return MakeItem(TItemKind::Home);
    if (Inside(normal, home))
        return AppendSegments(MakeItem(TItemKind::Home), normal.substr(home.size() + 1));
    return VolumePathToPIDL(normal);
}

PItemIDList VolumePathToPIDL(const std::string& path)
{
    const std::string normal = NormalizePath(path);
    if (normal.empty())
        return nullptr;
    // The volume is the longest user-visible mount point holding the path, else the root. Example:
    // "/media/usb/x/y" gives Computer, Volume "/media/usb", "x", "y", and "/etc/hosts" gives
    // Computer, Volume "/", "etc", "hosts".
    std::string mount = "/";
    for (const TVolume& v : UserVolumes())
        if ((normal == v.MountPoint || Inside(normal, v.MountPoint)) && v.MountPoint.size() > mount.size())
            mount = v.MountPoint;
    PItemIDList base = Join(TItemKind::Computer, TItemKind::Volume, mount);
    if (normal == mount)
        return base;
    return AppendSegments(base, normal.substr(mount == "/" ? 1 : mount.size() + 1));
}

std::string PIDLToFileSystemPath(PCItemIDList absolute)
{
    if (!absolute)
        return {};
    // An empty list is the desktop.
    if (ItemCB(absolute) == 0) {
        const std::string desktop = PhysicalDesktopPath();
        return desktop.empty() ? HomeFolderPath() : desktop;
    }
    std::string path;
    // A Home, Volume, TrashEntry or ListedEntry item starts the path afresh (the last three carry
    // a whole path as their name), and a virtual folder item clears it. Each Entry adds one
    // component. An Entry with no path before it, as directly under Computer, gives "".
    for (PCItemIDList p = absolute; ItemCB(p) != 0; p = PIDLMgr().NextID(p)) {
        switch (ItemKind(p)) {
        case TItemKind::Home: path = HomeFolderPath(); break;
        case TItemKind::Computer:
        case TItemKind::Trash:
        case TItemKind::Recent:
        case TItemKind::Favorites: path.clear(); break;
        case TItemKind::Volume:
        case TItemKind::TrashEntry:
        case TItemKind::ListedEntry: path = ItemName(p); break;
        case TItemKind::Entry:
            if (path.empty())
                return {};
            // This avoids "//" when the path so far is the root volume.
            if (path != "/")
                path += '/';
            path += ItemName(p);
            break;
        }
    }
    return path;
}

PItemIDList MyDocumentsPIDL()
{
    const std::string documents = DocumentsPath();
    // Going through PathToPIDL means the folder is checked on disk, and a folder inside home is
    // named from the Home item.
    return documents.empty() ? nullptr : PathToPIDL(documents);
}

QString HomeDisplayName()
{
    // These display names are fixed strings that are not passed through Qt's translation.
    return QStringLiteral("Home");
}

QString ComputerDisplayName()
{
    return QStringLiteral("Computer");
}

QString TrashDisplayName()
{
    return QStringLiteral("Trash");
}

QString RecentDisplayName()
{
    return QStringLiteral("Recent");
}

QString FavoritesDisplayName()
{
    return QStringLiteral("Bookmarks");
}

QString DesktopDisplayName()
{
    return QStringLiteral("Desktop");
}

QString RootVolumeDisplayName()
{
    return QStringLiteral("File System");
}
