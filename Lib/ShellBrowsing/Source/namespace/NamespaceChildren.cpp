// TNamespace: children, comparison and the cache.

#include "ShellBrowsing/Source/namespace/Namespace.h"

#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include <QScopeGuard>
#include <utility>

std::uint32_t FileObjectsToFlags(TFileObjects objects)
{
    std::uint32_t flags = 0;
    if (objects.Contains(TFileObject::foFolders))
        flags |= SHCONTF_FOLDERS;
    if (objects.Contains(TFileObject::foNonFolders))
        flags |= SHCONTF_NONFOLDERS;
    if (objects.Contains(TFileObject::foHidden))
        flags |= SHCONTF_INCLUDEHIDDEN;
    if (objects.Contains(TFileObject::foShareable))
        flags |= SHCONTF_SHAREABLE;
    if (objects.Contains(TFileObject::foNetworkPrinters))
        flags |= SHCONTF_NETPRINTERSRCH;
    return flags;
}

// Answers by listing at most one child: the recycle bin always reports children and a non-folder
// never does. Otherwise the folder is enumerated with `shcontf` and the result is true as soon as
// `Next` yields a first item, so a large folder costs one read and not a full scan.
bool TNamespace::HasChildren(std::uint32_t shcontf)
{
    if (IsRecycleBin())
        return true;
    if (!IsFolderItem())
        return false;
    const PShellFolder folder = ShellFolder();
    const std::unique_ptr<TEnumIDList> children = folder ? folder->EnumObjects(shcontf) : nullptr;
    if (!children)
        return false;
    TPIDLHolder first(children->Next());
    return static_cast<bool>(first);
}

bool TNamespace::HasAnyChildItem()
{
    return HasChildren(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
}

// Removable items and items without a parent folder are allowed without any probe. A network file
// system's mount point is also allowed, because a hanging server would otherwise block here. Every
// other item must pass the `SFGAO_VALIDATE` attribute test.
bool TNamespace::OkToBrowse()
{
    if (IsRemovableItem() || !ParentShellFolder())
        return true;
    const std::string path = PathBytes();
    if (!path.empty()) {
        const TVolume volume = VolumeOfPath(path);
        // why: a network volume that hangs must not hang the explorer; browsing it will tell.
        if (volume.MountPoint == path && IsRemoteFileSystem(volume.FileSystemType))
            return true;
    }
    return TestAttributesOf(SFGAO_VALIDATE);
}

int TNamespace::EnumerateFolder(TFileObjects objects, const TEnumFolderCallback& callback)
{
    const std::uint32_t flags = FileObjectsToFlags(objects);
    // Only the folder, non-folder and hidden bits reach `EnumerateFolderEx`; the other bits that
    // `FileObjectsToFlags` sets are not passed on.
    return EnumerateFolderEx(flags & SHCONTF_FOLDERS, flags & SHCONTF_NONFOLDERS, flags & SHCONTF_INCLUDEHIDDEN, callback);
}

// Returns how many children the callback accepted, meaning it returned true. The callback can stop
// the walk early by setting `terminate`. Returns 0 when there is no folder or callback, when
// browsing is refused, or when enumeration fails.
int TNamespace::EnumerateFolderEx(bool folders, bool nonFolders, bool hidden, const TEnumFolderCallback& callback)
{
    const PShellFolder folder = ShellFolder();
    if (!folder || !callback || !OkToBrowse())
        return 0;
    std::uint32_t flags = 0;
    if (folders)
        flags |= SHCONTF_FOLDERS;
    if (nonFolders)
        flags |= SHCONTF_NONFOLDERS;
    if (hidden)
        flags |= SHCONTF_INCLUDEHIDDEN;
    const std::unique_ptr<TEnumIDList> children = folder->EnumObjects(flags);
    if (!children)
        return 0;
    // invariant: set only while `children` is open; the callback may enumerate this item again.
    const auto restoreFd = qScopeGuard([this, outer = std::exchange(FListingFd, children->FolderFd())] {
        FListingFd = outer;
    });
    int count = 0;
    bool terminate = false;
    while (!terminate) {
        PItemIDList child = children->Next();
        if (!child)
            break;
        if (callback(*this, child, terminate))
            ++count;
    }
    return count;
}

// Returns a `CompareIDs` result, or `NotEqual` for a null list. For an absolute list, the list
// must have the same depth as this item and lie directly under this item's parent before the last
// IDs are compared. A negative column is treated as column 0.
int TNamespace::ComparePIDL(PCItemIDList pidl, bool isAbsolute, int column)
{
    if (!pidl)
        return NotEqual;
    if (column < 0)
        column = 0;
    const PShellFolder folder = ParentShellFolder();
    if (!folder)
        return 0;
    const TPIDLManager& m = PIDLMgr();
    if (isAbsolute) {
        if (m.IDCount(pidl) != m.IDCount(FAbsolutePIDL))
            return NotEqual;
        if (FParent && !ILIsParent(FParent->AbsolutePIDL(), pidl, true))
            return NotEqual;
    }
    return folder->CompareIDs(column, m.GetPointerToLastID(pidl), FRelativePIDL);
}

// Clears the texts, the icon indexes, the size, the cached bits and every valid bit.
// `vCurrentRead` and `vCurrentIsFindData` are among those bits, so the next `CurrentData` reads
// again. The rare block itself is kept.
void TNamespace::InvalidateCache()
{
    for (QString* text : {&FTextInFolderName, &FTextNormalName, &FTextFileType})
        text->clear();
    if (FRare) {
        for (QString* text : {&FRare->TextParsingAddressBar, &FRare->TextCreated, &FRare->TextAccessed,
                              &FRare->TextModified, &FRare->TextSize, &FRare->TextSizeKB})
            text->clear();
        FRare->DetailsColumnCount = 0;
        FRare->CurrentData.reset();
    }
    FNormalIconIndex = -1;
    FOpenIconIndex = -1;
    FFileSize = 0;
    FCachedBits = 0;
    FCacheValid = 0;
}

// Releases the objects that are bound to the item rather than the cached values. A parent is
// dropped only if this item owns it. Clearing `FlagShellFolderTried` lets `ShellFolder` bind again
// on the next call.
void TNamespace::FreeCaches()
{
    if (OwnsParent()) {
        FOwnedParent.reset();
        FParent = nullptr;
        FFlags &= ~FlagOwnsParent;
    }
    FShellFolder.reset();
    FFlags &= ~FlagShellFolderTried;
    FFindData.reset();
    ForgetCurrentData();
}

void TNamespace::InvalidateNamespace(bool forgetIcons)
{
    // The icon indexes are saved before `InvalidateCache` wipes them and are restored at the end
    // unless `forgetIcons` is set. A plain refresh therefore keeps its icons without a new lookup.
    const bool normalValid = !forgetIcons && Valid(vNormalIcon);
    const bool openValid = !forgetIcons && Valid(vOpenIcon);
    const int normal = FNormalIconIndex;
    const int open = FOpenIconIndex;
    if (forgetIcons)
        FFlags &= ~(FlagThreadIconLoaded | FlagThreadIconLoading);
    InvalidateCache();
    FreeCaches();
    // The desktop shows what the physical desktop folder holds: a change below the desktop may
    // be one of that folder's.
    if (PIDLMgr().IDCount(FAbsolutePIDL) == 1)
        if (TNamespace* physical = KnownNamespaces().PhysicalDesktopFolder.get(); physical && physical != this)
            physical->InvalidateNamespace(true);
    // Clears both recycle-bin bits so that `IsRecycleBin` works the answer out again for the
    // possibly new identity.
    FFlags &= ~(FlagRecycleBin | FlagRecycleBinKnown);
    if (normalValid) {
        FNormalIconIndex = normal;
        SetValid(vNormalIcon);
    }
    if (openValid) {
        FOpenIconIndex = open;
        SetValid(vOpenIcon);
    }
}

// Finds this item again among its parent's current children by a relative compare on column 0. On
// a match it swaps in the fresh ID and drops every cache. If nothing matches, the item is left
// untouched.
void TNamespace::ReloadPIDL(TFileObjects objects)
{
    const PShellFolder folder = ParentShellFolder();
    const std::unique_ptr<TEnumIDList> children = folder ? folder->EnumObjects(FileObjectsToFlags(objects)) : nullptr;
    if (!children)
        return;
    while (PItemIDList child = children->Next()) {
        TPIDLHolder held(child);
        if (ComparePIDL(child, false, 0) == 0) {
            ReplaceRelativePIDL(child);
            InvalidateNamespace(true);
            return;
        }
    }
}

void TNamespace::ReplaceRelativePIDL(PItemIDList newRelative)
{
    const TPIDLManager& m = PIDLMgr();
    PItemIDList replaced = nullptr;
    if (FParent) {
        replaced = m.AppendPIDL(FParent->AbsolutePIDL(), newRelative);
    } else {
        // Without a parent, the parent's absolute list is rebuilt by copying this item's list and
        // stripping its last ID.
        TPIDLHolder parent(m.StripLastID(m.CopyPIDL(FAbsolutePIDL)));
        replaced = m.AppendPIDL(parent.Get(), newRelative);
    }
    if (!replaced)
        return;
    // The old absolute list is freed only when this item owns it. From here on, the item always
    // owns the new one.
    if (FreePIDLOnDestroy())
        PIDLFree(FAbsolutePIDL);
    FAbsolutePIDL = replaced;
    // `FRelativePIDL` points into `FAbsolutePIDL` and is not a separate allocation, so it must be
    // reset every time the absolute list changes.
    FRelativePIDL = m.GetPointerToLastID(replaced);
    SetFreePIDLOnDestroy(true);
    // The bound shell folder, the find data and the current data all belong to the old ID, so they
    // are discarded.
    FShellFolder.reset();
    FFlags &= ~FlagShellFolderTried;
    FFindData.reset();
    ForgetCurrentData();
}
