// The kinds of folder: the desktop, Computer, the trash, the recently-used list, the bookmarks
// and file-system folders, and the binding of an absolute list to its folder.

#include "ShellBrowsing/Source/namespace/ShellFolder.h"

#include "ShellBrowsing/Source/namespace/ListedItems.h"
#include "ShellBrowsing/Source/namespace/ShellColumns.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include <dirent.h>
#include <sys/stat.h>

#include <utility>

namespace {

// Decides whether an enumeration's flags admit a child. A hidden child needs
// SHCONTF_INCLUDEHIDDEN; after that a folder needs SHCONTF_FOLDERS and anything else
// SHCONTF_NONFOLDERS. Example: with SHCONTF_FOLDERS alone, a folder ".cache" fails at the first
// test, while "docs" passes.
bool Wanted(std::uint32_t flags, bool folder, bool hidden)
{
    if (hidden && !(flags & SHCONTF_INCLUDEHIDDEN))
        return false;
    return folder ? (flags & SHCONTF_FOLDERS) != 0 : (flags & SHCONTF_NONFOLDERS) != 0;
}

// Children handed out from a list made in advance.
class TListEnum : public TEnumIDList {
public:
    explicit TListEnum(std::vector<PItemIDList> items) : FItems(std::move(items)) {}
    // Items returned by Next belong to the caller, so the destructor frees only those from FNext
    // on, the ones never handed out.
    ~TListEnum() override
    {
        for (std::size_t i = FNext; i < FItems.size(); ++i)
            PIDLFree(FItems[i]);
    }
    // Once every item is out, Next keeps returning nullptr.
    PItemIDList Next() override { return FNext < FItems.size() ? FItems[FNext++] : nullptr; }

private:
    std::vector<PItemIDList> FItems;
    std::size_t FNext = 0;
};

// Reads a folder as it goes; `kind` and `prefix` make each child's item (entries of a
// file-system folder, or trash entries named by their full path).
class TDirEnum : public TEnumIDList {
public:
    // Takes an open directory stream, which must not be null, and closes it on destruction.
    TDirEnum(DIR* dir, std::uint32_t flags, TItemKind kind, std::string prefix)
        : FDir(dir), FFlags(flags), FKind(kind), FPrefix(std::move(prefix))
    {
    }
    ~TDirEnum() override { ::closedir(FDir); }

    PItemIDList Next() override
    {
        while (const dirent* e = ::readdir(FDir)) {
            const std::string_view name = e->d_name;
            if (name == "." || name == "..")
                continue;
            bool folder = e->d_type == DT_DIR;
            // When readdir gives no usable type, or gives a link, fstatat with flags 0 follows the
            // link. A link to a folder then counts as a folder, and a failed stat counts as not a
            // folder.
            if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
                struct stat st {};
                folder = ::fstatat(::dirfd(FDir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            // A name from readdir is never empty, so front() is valid; any name starting with '.'
            // counts as hidden.
            if (!Wanted(FFlags, folder, name.front() == '.'))
                continue;
            // Entry items carry only the bare name, relative to this folder. Other kinds carry
            // prefix plus name: a prefix of trash + "/files/" and the name "a.txt" give trash +
            // "/files/a.txt".
            if (FKind == TItemKind::Entry)
                return MakeItem(TItemKind::Entry, name);
            return MakeItem(FKind, FPrefix + std::string(name));
        }
        return nullptr;
    }

    // Only Entry items are named relative to this directory, so only they get its descriptor; it
    // stays valid only while this enumerator lives.
    int FolderFd() const override { return FKind == TItemKind::Entry ? ::dirfd(FDir) : -1; }

private:
    DIR* FDir;
    std::uint32_t FFlags;
    TItemKind FKind;
    std::string FPrefix;
};

class TFileSystemFolder : public TShellFolder {
public:
    TFileSystemFolder(std::string path, PCItemIDList absolute) : TShellFolder(absolute), FPath(std::move(path)) {}

    std::string FolderPath() const override { return FPath; }

    std::unique_ptr<TEnumIDList> EnumObjects(std::uint32_t flags) override
    {
        DIR* dir = ::opendir(FPath.c_str());
        // A folder that cannot be opened gives no enumerator at all, rather than an empty one.
        if (!dir)
            return nullptr;
        return std::make_unique<TDirEnum>(dir, flags, TItemKind::Entry, std::string());
    }

private:
    std::string FPath;
};

class TDesktopFolder : public TShellFolder {
public:
    TDesktopFolder() : TShellFolder(TPIDLHolder(MakeDesktopPIDL()).Get()) {}

    std::string FolderPath() const override { return PIDLToFileSystemPath(AbsolutePIDL()); }

    std::unique_ptr<TEnumIDList> EnumObjects(std::uint32_t flags) override
    {
        std::vector<PItemIDList> items;
        // The desktop lists only folders: Home, Computer and Trash, and only when SHCONTF_FOLDERS
        // is asked for. Kinds for which MakeItem gives null are left out.
        if (flags & SHCONTF_FOLDERS)
            for (TItemKind kind : {TItemKind::Home, TItemKind::Computer, TItemKind::Trash})
                if (PItemIDList item = MakeItem(kind))
                    items.push_back(item);
        return std::make_unique<TListEnum>(std::move(items));
    }

    int CompareIDs(int column, PCItemIDList a, PCItemIDList b) override
    {
        // The desktop keeps its three items in their own order.
        const int ka = static_cast<int>(ItemKind(a));
        const int kb = static_cast<int>(ItemKind(b));
        // Items of different kinds order by their TItemKind values; items of the same kind fall to
        // the base comparison by column.
        if (ka != kb)
            return ka < kb ? -1 : 1;
        return TShellFolder::CompareIDs(column, a, b);
    }
};

class TComputerFolder : public TShellFolder {
public:
    using TShellFolder::TShellFolder;

    std::unique_ptr<TEnumIDList> EnumObjects(std::uint32_t flags) override
    {
        std::vector<PItemIDList> items;
        // One Volume item per user volume, named by its mount point; nothing is listed without
        // SHCONTF_FOLDERS.
        if (flags & SHCONTF_FOLDERS)
            for (const TVolume& volume : UserVolumes())
                if (PItemIDList item = MakeItem(TItemKind::Volume, volume.MountPoint))
                    items.push_back(item);
        return std::make_unique<TListEnum>(std::move(items));
    }

    int CompareIDs(int column, PCItemIDList a, PCItemIDList b) override
    {
        // The root folder comes first, the other volumes follow.
        const bool ra = ItemName(a) == "/";
        const bool rb = ItemName(b) == "/";
        // Example: "/" against "/media/usb" gives -1 before any column is looked at.
        if (ra != rb)
            return ra ? -1 : 1;
        return TShellFolder::CompareIDs(column, a, b);
    }

    const std::vector<TShellColumn>& Columns() const override { return ComputerColumns(); }
};

class TTrashFolder : public TShellFolder {
public:
    using TShellFolder::TShellFolder;

    std::unique_ptr<TEnumIDList> EnumObjects(std::uint32_t flags) override
    {
        std::vector<PItemIDList> items;
        // Each trash folder's "files" subfolder is read to the end now. Trashes that cannot be
        // opened are skipped, and every item names its full path so that entries from several
        // trashes sit in one list. Each directory is closed when `entries` goes out of scope at
        // the end of its pass.
        for (const std::string& trash : TrashFolders()) {
            const std::string files = trash + "/files";
            DIR* dir = ::opendir(files.c_str());
            if (!dir)
                continue;
            TDirEnum entries(dir, flags, TItemKind::TrashEntry, files + "/");
            while (PItemIDList item = entries.Next())
                items.push_back(item);
        }
        return std::make_unique<TListEnum>(std::move(items));
    }

    const std::vector<TShellColumn>& Columns() const override { return TrashColumns(); }
};

// The recently-used list or the bookmarks: the items that the list names and that are there,
// each by its path, named as the list names it (else by its own name). The items are the
// list's, so the folder neither renames nor deletes them.
class TListedFolder : public TShellFolder {
public:
    TListedFolder(PCItemIDList absolute, bool favorites) : TShellFolder(absolute), FFavorites(favorites) {}

    std::unique_ptr<TEnumIDList> EnumObjects(std::uint32_t flags) override
    {
        std::vector<PItemIDList> items;
        for (const TListedItem& listed : FFavorites ? BookmarkItems() : RecentItems()) {
            struct stat st {};
            // stat follows links; listed paths that no longer exist are dropped.
            if (::stat(listed.Path.c_str(), &st) != 0)
                continue;
            // Takes the text after the last '/'. Without a slash, npos + 1 wraps to 0 and gives
            // the whole path; "/home/u/.notes" gives ".notes", which counts as hidden.
            const std::string_view name = std::string_view(listed.Path).substr(listed.Path.find_last_of('/') + 1);
            if (!Wanted(flags, S_ISDIR(st.st_mode), !name.empty() && name.front() == '.'))
                continue;
            if (PItemIDList item = MakeItem(TItemKind::ListedEntry, listed.Path))
                items.push_back(item);
        }
        return std::make_unique<TListEnum>(std::move(items));
    }

protected:
    std::string ChildDisplayName(PCItemIDList child) const override
    {
        // Only for bookmarks and a non-empty ListedEntry child. The bookmarks file is read again
        // on every call, and the first entry with that path and a non-empty label gives the name.
        if (FFavorites && child && ItemCB(child) != 0 && ItemKind(child) == TItemKind::ListedEntry)
            for (const TListedItem& listed : BookmarkItems())
                if (listed.Path == ItemName(child) && !listed.Label.empty())
                    return listed.Label;
        return TShellFolder::ChildDisplayName(child);
    }

private:
    bool FFavorites;
};

} // namespace

PShellFolder DesktopShellFolder()
{
    // One desktop folder for the whole process, built on the first call; the static's
    // initialisation is thread-safe under C++11.
    static const PShellFolder desktop = std::make_shared<TDesktopFolder>();
    return desktop;
}

PShellFolder MakeFileSystemFolder(const std::string& path, PCItemIDList absolute)
{
    return std::make_shared<TFileSystemFolder>(path, absolute);
}

PShellFolder MakeComputerFolder(PCItemIDList absolute)
{
    return std::make_shared<TComputerFolder>(absolute);
}

PShellFolder MakeTrashFolder(PCItemIDList absolute)
{
    return std::make_shared<TTrashFolder>(absolute);
}

PShellFolder MakeListedFolder(PCItemIDList absolute, bool favorites)
{
    return std::make_shared<TListedFolder>(absolute, favorites);
}

// Null gives nullptr and an empty list gives the shared desktop. A one-item list of Computer,
// Trash, Recent or Favorites gives that virtual folder. Anything else must resolve to a path of an
// existing directory, so a Trash item two levels deep falls through to the path test.
PShellFolder BindFolder(PCItemIDList absolute)
{
    if (!absolute)
        return nullptr;
    if (ItemCB(absolute) == 0)
        return DesktopShellFolder();
    const TPIDLManager& m = PIDLMgr();
    PCItemIDList last = m.GetPointerToLastID(absolute);
    const TItemKind kind = ItemKind(last);
    if (kind == TItemKind::Computer && m.IDCount(absolute) == 1)
        return MakeComputerFolder(absolute);
    if (kind == TItemKind::Trash && m.IDCount(absolute) == 1)
        return MakeTrashFolder(absolute);
    if ((kind == TItemKind::Recent || kind == TItemKind::Favorites) && m.IDCount(absolute) == 1)
        return MakeListedFolder(absolute, kind == TItemKind::Favorites);
    const std::string path = PIDLToFileSystemPath(absolute);
    struct stat st {};
    // stat follows links, so a link to a directory binds as a file-system folder; an empty path, a
    // missing entry or a non-directory gives nullptr.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    return MakeFileSystemFolder(path, absolute);
}
