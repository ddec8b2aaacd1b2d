/*
 * Resolves the item IDs of one folder to Linux paths and answers the shell-folder questions about
 * its children. `ChildPath` is the hub that most other answers run through. It maps plain entries
 * into `FolderPath`, while volumes, trash entries and listed entries carry their full path as
 * their name, and the virtual kinds have no path at all. `GetItemData` reads an item's data from
 * that path. Attributes, type names and icon names are fixed for the virtual kinds and derived
 * from the item data for the rest. `CompareIDs`, `GetDetailsOf` and the column queries all index
 * the same column table from `Columns`, which here is the file system set.
 */
#include "ShellBrowsing/Source/namespace/ShellFolder.h"

#include "ShellBrowsing/Source/common/WideStrings.h"
#include "ShellBrowsing/Source/namespace/ItemTexts.h"
#include "ShellBrowsing/Source/namespace/ItemTypes.h"
#include "ShellBrowsing/Source/namespace/ShellColumns.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"
#include "ShellBrowsing/Source/namespace/TrashInfo.h"
#include "ShellBrowsing/Source/common/ShellTexts.h"
#include "ShellBrowsing/Source/notify/ShellAnnounce.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Adds a slash only when the folder does not already end in one. For example, "/home" and "a" give
// "/home/a", and "/" and "a" give "/a".
std::string JoinPath(std::string folder, std::string_view name)
{
    // why: made for every item of a listing; one allocation at most.
    folder.reserve(folder.size() + 1 + name.size());
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    folder += name;
    return folder;
}

bool Writable(const std::string& path)
{
    // An empty path is never writable, and `access` tests the real user's write permission.
    return !path.empty() && ::access(path.c_str(), W_OK) == 0;
}

bool HasSubFolder(const std::string& path, const TItemData& data)
{
    // why: on most file systems a folder's link count is 2 plus its subfolders, which spares a
    // scan of a large folder; file systems that keep no such count report 1.
    if (data.Links > 2)
        return true;
    if (data.Links == 2)
        return false;
    // Only folders whose count is 1 or below are scanned. The scan stops at the first subfolder.
    // Entries of unknown type and symbolic links are checked with `fstatat`, which follows links,
    // so a link to a folder counts as a subfolder.
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (e->d_type == DT_DIR) {
            found = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            found = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (found)
            break;
    }
    ::closedir(dir);
    return found;
}

bool IsRemovableDevice(dev_t device)
{
    char path[96];
    // The sysfs node for the device's major:minor number is used here.
    std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u", ::major(device), ::minor(device));
    // A partition has no removable flag of its own, so the flag of the disk one level up is read
    // next. If neither file can be read, the device counts as not removable.
    for (const char* suffix : {"/removable", "/../removable"}) {
        std::ifstream in(std::string(path) + suffix);
        char c = '0';
        if (in >> c)
            return c == '1';
    }
    return false;
}

int Sign(std::int64_t v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

TShellFolder::TShellFolder(PCItemIDList absolute) : FAbsolute(PIDLMgr().CopyPIDL(absolute))
{
}

TShellFolder::~TShellFolder() = default;

std::string TShellFolder::ChildPath(PCItemIDList child) const
{
    // Returns an empty path for a null or empty ID. Computer, Trash, Recent and Favorites are
    // virtual kinds and have no path.
    if (!child || ItemCB(child) == 0)
        return {};
    switch (ItemKind(child)) {
    case TItemKind::Home: return HomeFolderPath();
    case TItemKind::Computer:
    case TItemKind::Trash:
    case TItemKind::Recent:
    case TItemKind::Favorites: return {};
    case TItemKind::Volume:
    case TItemKind::TrashEntry:
    case TItemKind::ListedEntry: return std::string(ItemName(child));
    case TItemKind::Entry: {
        std::string folder = FolderPath();
        return folder.empty() ? std::string() : JoinPath(std::move(folder), ItemName(child));
    }
    }
    return {};
}

bool TShellFolder::GetItemData(PCItemIDList child, TItemData& data) const
{
    return ReadItemData(ChildPath(child), data);
}

namespace {

// Attributes of the children that are not on the file system; false for the others.
bool VirtualAttributes(PCItemIDList child, std::uint32_t mask, std::uint32_t& attributes)
{
    // Virtual kinds get fixed attribute sets, cut down to `mask`. Only the trash accepts drops,
    // and only Computer and the desktop report `SFGAO_FILESYSANCESTOR`.
    if (ItemCB(child) == 0 || ItemKind(child) == TItemKind::Computer) // the desktop itself, or Computer
        attributes = mask & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR | SFGAO_VALIDATE);
    else if (ItemKind(child) == TItemKind::Trash)
        attributes = mask & (SFGAO_FOLDER | SFGAO_DROPTARGET | SFGAO_VALIDATE);
    else if (ItemKind(child) == TItemKind::Recent || ItemKind(child) == TItemKind::Favorites)
        attributes = mask & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_VALIDATE);
    else
        return false;
    return true;
}

} // namespace

std::uint32_t TShellFolder::GetAttributesOf(PCItemIDList child, std::uint32_t mask)
{
    std::uint32_t attributes = 0;
    if (!child || VirtualAttributes(child, mask, attributes))
        return attributes;
    TItemData data;
    // An item whose data cannot be read reports no attributes at all.
    return GetItemData(child, data) ? FileSystemAttributes(child, mask, data) : 0;
}

std::uint32_t TShellFolder::GetAttributesOfData(PCItemIDList child, std::uint32_t mask, const TItemData* data)
{
    std::uint32_t attributes = 0;
    if (!child || VirtualAttributes(child, mask, attributes))
        return attributes;
    return data ? FileSystemAttributes(child, mask, *data) : 0;
}

std::uint32_t TShellFolder::FileSystemAttributes(PCItemIDList child, std::uint32_t mask, const TItemData& data)
{
    const TItemKind kind = ItemKind(child);
    // why: no shared, new-content or not-listed mark: Linux files and folders carry none.
    std::uint32_t bits = SFGAO_VALIDATE | SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
    if (data.IsFolder())
        bits |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    if (data.IsLink)
        bits |= SFGAO_LINK;
    // An item counts as hidden when its display name starts with a dot. The name is only built
    // when `mask` asks for `SFGAO_HIDDEN`.
    if ((mask & SFGAO_HIDDEN) && ChildDisplayName(child).starts_with('.'))
        bits |= SFGAO_HIDDEN;
    // why: a listing asks for the cheap bits of every item; the path is made only for the others.
    constexpr std::uint32_t pathBits = SFGAO_READONLY | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE
        | SFGAO_DROPTARGET | SFGAO_HASSUBFOLDER | SFGAO_REMOVABLE;
    // The cheap bits above come from the item data alone. When `mask` wants none of the
    // path-dependent bits, the result is returned without building the path.
    if (!(mask & pathBits))
        return mask & bits;
    const std::string path = ChildPath(child);
    if ((mask & SFGAO_READONLY) && !Writable(path))
        bits |= SFGAO_READONLY;
    // why: a listed item is the list's entry for a file elsewhere; deleting or moving it there
    // would take the user's file, not the entry.
    if ((mask & (SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE)) && kind != TItemKind::Home
        && kind != TItemKind::Volume && kind != TItemKind::ListedEntry) {
        const std::size_t slash = path.find_last_of('/');
        // Rename, delete and move depend on the parent folder's write permission. For example,
        // "/a" has its slash at 0, so the parent is "/", while "/home/a" gives "/home".
        const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
        if (Writable(parent))
            bits |= kind == TItemKind::TrashEntry ? SFGAO_CANDELETE : SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE;
    }
    if ((mask & SFGAO_DROPTARGET) && data.IsFolder() && Writable(path))
        bits |= SFGAO_DROPTARGET;
    if ((mask & SFGAO_HASSUBFOLDER) && data.IsFolder() && HasSubFolder(path, data))
        bits |= SFGAO_HASSUBFOLDER;
    if ((mask & SFGAO_REMOVABLE) && kind == TItemKind::Volume && IsRemovableDevice(data.Device))
        bits |= SFGAO_REMOVABLE;
    return mask & bits;
}

std::string TShellFolder::ChildDisplayName(PCItemIDList child) const
{
    if (!child || ItemCB(child) == 0)
        return {};
    switch (ItemKind(child)) {
    case TItemKind::Home: return HomeDisplayName().toStdString();
    case TItemKind::Computer: return ComputerDisplayName().toStdString();
    case TItemKind::Trash: return TrashDisplayName().toStdString();
    case TItemKind::Recent: return RecentDisplayName().toStdString();
    case TItemKind::Favorites: return FavoritesDisplayName().toStdString();
    case TItemKind::Volume: {
        const std::string_view path = ItemName(child);
        if (path == "/")
            return RootVolumeDisplayName().toStdString();
        return std::string(path.substr(path.find_last_of('/') + 1));
    }
    // A trash entry shows the last component of its original path, or of its path in the trash
    // when no trash info can be read.
    case TItemKind::TrashEntry: {
        const std::string original = TrashItemOriginalPath(std::string(ItemName(child)));
        return original.substr(original.find_last_of('/') + 1);
    }
    case TItemKind::Entry: return std::string(ItemName(child));
    case TItemKind::ListedEntry: {
        const std::string_view path = ItemName(child);
        if (path == "/")
            return RootVolumeDisplayName().toStdString();
        return std::string(path.substr(path.find_last_of('/') + 1));
    }
    }
    return {};
}

std::string TShellFolder::GetDisplayNameOf(PCItemIDList child, std::uint32_t flags)
{
    if (!child)
        return {};
    if (ItemCB(child) == 0) // the desktop itself
        return flags & SHGDN_FORPARSING ? PIDLToFileSystemPath(child) : DesktopDisplayName().toStdString();
    const TItemKind kind = ItemKind(child);
    // Parsing names: virtual folders return their fixed parsing names, and entries asked for an
    // in-folder name return their last path component. Everything else returns the full path,
    // which is empty for kinds that have none.
    if (flags & SHGDN_FORPARSING) {
        if (kind == TItemKind::Computer)
            return ComputerParsingName;
        if (kind == TItemKind::Trash)
            return TrashParsingName;
        if (kind == TItemKind::Recent)
            return RecentParsingName;
        if (kind == TItemKind::Favorites)
            return FavoritesParsingName;
        if ((flags & SHGDN_INFOLDER)
            && (kind == TItemKind::Entry || kind == TItemKind::TrashEntry || kind == TItemKind::ListedEntry)) {
            const std::string_view name = ItemName(child);
            return std::string(name.substr(name.find_last_of('/') + 1));
        }
        return ChildPath(child);
    }
    // For editing, a plain entry returns its raw stored name rather than the display form.
    if ((flags & SHGDN_FOREDITING) && kind == TItemKind::Entry)
        return std::string(ItemName(child));
    return ChildDisplayName(child);
}

PShellFolder TShellFolder::BindToObject(PCItemIDList child)
{
    if (!child || ItemCB(child) == 0)
        return nullptr;
    TPIDLHolder absolute(PIDLMgr().AppendPIDL(AbsolutePIDL(), child));
    if (!absolute)
        return nullptr;
    switch (ItemKind(child)) {
    case TItemKind::Computer: return MakeComputerFolder(absolute.Get());
    case TItemKind::Trash: return MakeTrashFolder(absolute.Get());
    case TItemKind::Recent:
    case TItemKind::Favorites: return MakeListedFolder(absolute.Get(), ItemKind(child) == TItemKind::Favorites);
    default: {
        const std::string path = ChildPath(child);
        struct stat st {};
        // `stat` follows symbolic links, so a link to a folder binds as that folder. A missing
        // path or a non-folder gives null.
        if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return nullptr;
        return MakeFileSystemFolder(path, absolute.Get());
    }
    }
}

int TShellFolder::CompareNames(PCItemIDList a, PCItemIDList b) const
{
    return CompareItemNames(ChildDisplayName(a), ChildDisplayName(b));
}

int TShellFolder::CompareIDs(int column, PCItemIDList a, PCItemIDList b)
{
    const std::vector<TShellColumn>& columns = Columns();
    // Column 0, negative columns and columns past the table all compare by name.
    const TColumnId id = column > 0 && column < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(column)].Id : TColumnId::Name;
    int result = 0;
    if (id != TColumnId::Name) {
        TItemData da;
        TItemData db;
        const bool ha = GetItemData(a, da);
        const bool hb = GetItemData(b, db);
        switch (id) {
        // A folder counts as size -1, so it sorts before any file. For example, a folder against a
        // 0-byte file gives -1 - 0 = -1, which puts the folder first.
        case TColumnId::Size: result = Sign((da.IsFolder() ? -1 : da.Size) - (db.IsFolder() ? -1 : db.Size)); break;
        case TColumnId::Modified: result = Sign(static_cast<std::int64_t>(da.Modified.Ticks - db.Modified.Ticks)); break;
        case TColumnId::Created: result = Sign(static_cast<std::int64_t>(da.Created.Ticks - db.Created.Ticks)); break;
        case TColumnId::Accessed: result = Sign(static_cast<std::int64_t>(da.Accessed.Ticks - db.Accessed.Ticks)); break;
        default: {
            QString ta;
            QString tb;
            GetDetailsOf(a, column, ta);
            GetDetailsOf(b, column, tb);
            result = Sign(QString::compare(ta, tb, Qt::CaseInsensitive));
            break;
        }
        }
        // When only one of the two items could be read, the readable one sorts after the other,
        // whatever the column said.
        if (ha != hb)
            result = ha ? 1 : -1;
    }
    // Ties in any column, and all name-column comparisons, are settled by comparing display names.
    return result != 0 ? result : Sign(CompareNames(a, b));
}

// Renames only plain entries; anything else fails with `EPERM`. Returns the new item ID, which the
// caller then owns, or null with `error` set to an errno value. A name that yields an invalid ID
// fails with `EINVAL`. Renaming to the same path returns the new ID without touching the disk.
PItemIDList TShellFolder::SetNameOf(PCItemIDList child, const std::string& newName, int& error)
{
    error = 0;
    if (!child || ItemCB(child) == 0 || ItemKind(child) != TItemKind::Entry) {
        error = EPERM;
        return nullptr;
    }
    TPIDLHolder renamed(MakeItem(TItemKind::Entry, newName));
    if (!renamed || !ValidIDListBytes(reinterpret_cast<const std::uint8_t*>(renamed.Get()),
                                      PIDLMgr().PIDLSize(renamed.Get()))) {
        error = EINVAL;
        return nullptr;
    }
    const std::string from = ChildPath(child);
    const std::string to = JoinPath(FolderPath(), newName);
    if (from == to)
        return renamed.Release();
    TItemData data;
    // The data is read before the rename because the old path no longer exists afterwards, and the
    // announcement needs to know whether a folder was renamed.
    ReadItemData(from, data);
    // `RENAME_NOREPLACE` makes the rename fail rather than overwrite an existing target.
    int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // why: some file systems refuse the no-replace flag; a rename then still never replaces.
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0) {
            error = EEXIST;
            return nullptr;
        }
        rc = ::rename(from.c_str(), to.c_str());
    }
    if (rc != 0) {
        error = errno;
        return nullptr;
    }
    AnnounceShellChange(data.IsFolder() ? TShellKitEventKind::RENAMEFOLDER : TShellKitEventKind::RENAMEITEM, from, to);
    return renamed.Release();
}

const std::vector<TShellColumn>& TShellFolder::Columns() const
{
    return FileSystemColumns();
}

bool TShellFolder::GetDefaultColumnState(int column, std::uint32_t& state) const
{
    const std::vector<TShellColumn>& columns = Columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return false;
    state = columns[static_cast<std::size_t>(column)].State;
    return true;
}

bool TShellFolder::GetColumnTitle(int column, QString& title) const
{
    const std::vector<TShellColumn>& columns = Columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return false;
    title = columns[static_cast<std::size_t>(column)].Title;
    return true;
}

bool TShellFolder::GetDetailsOf(PCItemIDList child, int column, QString& text)
{
    // A null child asks for the column's title rather than a value.
    if (!child)
        return GetColumnTitle(column, text);
    if (column < 0 || column >= static_cast<int>(Columns().size()))
        return false;
    text = ColumnText(*this, child, Columns()[static_cast<std::size_t>(column)].Id);
    return true;
}

QString TShellFolder::TypeNameOf(PCItemIDList child)
{
    TItemData data;
    return TypeNameOfData(child, child && GetItemData(child, data) ? &data : nullptr);
}

QString TShellFolder::TypeNameOfData(PCItemIDList child, const TItemData* data)
{
    if (!child)
        return {};
    // The desktop and the virtual folders are typed as system folders. Entries without data get an
    // empty type.
    if (ItemCB(child) == 0 || ItemKind(child) == TItemKind::Computer || ItemKind(child) == TItemKind::Trash
        || ItemKind(child) == TItemKind::Recent || ItemKind(child) == TItemKind::Favorites)
        return QString::fromLatin1(ShellTexts::SystemFolder);
    return data ? EntryTypeName(ChildDisplayName(child), *data) : QString();
}

QString TShellFolder::IconNameOf(PCItemIDList child, bool open)
{
    TItemData data;
    // why: only entries need their data for an icon; Home and volumes would be read for nothing.
    const bool entry = child && ItemCB(child) != 0
        && (ItemKind(child) == TItemKind::Entry || ItemKind(child) == TItemKind::TrashEntry
            || ItemKind(child) == TItemKind::ListedEntry);
    return IconNameOfData(child, open, entry && GetItemData(child, data) ? &data : nullptr);
}

QString TShellFolder::IconNameOfData(PCItemIDList child, bool open, const TItemData* data)
{
    if (!child)
        return {};
    // Each returned string lists icon names separated by semicolons.
    if (ItemCB(child) == 0)
        return QStringLiteral("user-desktop;folder");
    switch (ItemKind(child)) {
    case TItemKind::Computer: return QStringLiteral("computer");
    case TItemKind::Trash: {
        const std::vector<std::string> trashes = TrashFolders();
        // The trash counts as full when any trash folder's "files" subfolder holds at least one
        // entry other than "." and "..".
        const bool full = std::any_of(trashes.begin(), trashes.end(), [](const std::string& trash) {
            DIR* dir = ::opendir((trash + "/files").c_str());
            if (!dir)
                return false;
            bool any = false;
            while (const dirent* e = ::readdir(dir))
                if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") {
                    any = true;
                    break;
                }
            ::closedir(dir);
            return any;
        });
        return full ? QStringLiteral("user-trash-full;user-trash") : QStringLiteral("user-trash;folder");
    }
    case TItemKind::Home: return QStringLiteral("user-home;folder");
    case TItemKind::Recent: return QStringLiteral("document-open-recent;folder");
    case TItemKind::Favorites: return QStringLiteral("user-bookmarks;folder");
    case TItemKind::Volume:
        return GetAttributesOf(child, SFGAO_REMOVABLE) ? QStringLiteral("drive-removable-media;drive-harddisk")
                                                       : QStringLiteral("drive-harddisk");
    default: {
        if (!data)
            return QStringLiteral("unknown;text-x-generic");
        // Only closed folders check for the documents and physical desktop paths; an open folder
        // uses the generic entry icon.
        if (data->IsFolder() && !open) {
            const std::string path = ChildPath(child);
            if (path == DocumentsPath())
                return QStringLiteral("folder-documents;folder");
            if (path == PhysicalDesktopPath())
                return QStringLiteral("user-desktop;folder");
        }
        return EntryIconName(ChildDisplayName(child), *data, open);
    }
    }
}

std::string TrashItemOriginalPath(const std::string& filesPath)
{
    TTrashInfo info;
    // Returns the original path recorded in the trash info, or the given path itself when the info
    // cannot be read.
    return ReadTrashInfo(filesPath, info) ? info.OriginalPath : filesPath;
}
