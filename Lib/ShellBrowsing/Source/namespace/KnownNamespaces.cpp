/*
 * Makes namespaces for special-folder numbers and keeps the shared set in a function-local
 * unique_ptr. KnownNamespaces builds that set on its first call, and FreeKnownNamespaces releases
 * it. A later call after a release builds a new set. The virtual folders are made from their own
 * item kinds; the others go through a file-system path.
 */
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"

#include "ShellBrowsing/Source/common/ShellLibrary.h"
#include "ShellBrowsing/Source/icons/SystemIconTable.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include "Platform/files/SystemFolders.h"

namespace {

std::unique_ptr<TKnownNamespaces>& Shared()
{
    static std::unique_ptr<TKnownNamespaces> shared;
    return shared;
}

std::unique_ptr<TNamespace> FromPath(const std::string& path)
{
    // An empty path, or one PathToPIDL cannot turn into a list, gives nullptr: the "none on this
    // system" answer.
    PItemIDList pidl = path.empty() ? nullptr : PathToPIDL(path);
    return pidl ? std::make_unique<TNamespace>(pidl, nullptr) : nullptr;
}

} // namespace

std::unique_ptr<TNamespace> CreateSpecialNamespace(int csidl)
{
    // Desktop, trash, Computer, recent and favourites need no path. Every other number goes
    // through SpecialFolderLocation, so an unknown number gives nil through an empty path.
    switch (csidl) {
    case CSIDL_DESKTOP: return std::make_unique<TNamespace>(MakeDesktopPIDL(), nullptr);
    case CSIDL_BITBUCKET: return std::make_unique<TNamespace>(MakeItem(TItemKind::Trash), nullptr);
    case CSIDL_DRIVES: return std::make_unique<TNamespace>(MakeItem(TItemKind::Computer), nullptr);
    case CSIDL_RECENT: return std::make_unique<TNamespace>(MakeItem(TItemKind::Recent), nullptr);
    case CSIDL_FAVORITES: return std::make_unique<TNamespace>(MakeItem(TItemKind::Favorites), nullptr);
    case CSIDL_DESKTOPDIRECTORY: return FromPath(PhysicalDesktopPath());
    case CSIDL_PERSONAL: return FromPath(DocumentsPath());
    default: return FromPath(SpecialFolderLocation(csidl));
    }
}

TKnownNamespaces& KnownNamespaces()
{
    std::unique_ptr<TKnownNamespaces>& shared = Shared();
    // The set is built only when absent, and StopShellBrowsingAtExit is called once per build.
    if (!shared) {
        StopShellBrowsingAtExit();
        shared = std::make_unique<TKnownNamespaces>();
        shared->DesktopFolder = CreateSpecialNamespace(CSIDL_DESKTOP);
        shared->RecycleBinFolder = CreateSpecialNamespace(CSIDL_BITBUCKET);
        shared->PhysicalDesktopFolder = CreateSpecialNamespace(CSIDL_DESKTOPDIRECTORY);
        shared->MyComputerFolder = CreateSpecialNamespace(CSIDL_DRIVES);
        shared->ControlPanelFolder = CreateSpecialNamespace(CSIDL_CONTROLS);
        shared->NetworkNeighborhoodFolder = CreateSpecialNamespace(CSIDL_NETWORK);
        shared->FavoritesFolder = CreateSpecialNamespace(CSIDL_FAVORITES);
        // Each namespace that exists is asked for its parent shell folder while the set is built;
        // the result is discarded, so the call is made only for its effect. Nil entries are
        // skipped.
        for (TNamespace* item : {shared->DesktopFolder.get(), shared->RecycleBinFolder.get(),
                                 shared->PhysicalDesktopFolder.get(), shared->MyComputerFolder.get(),
                                 shared->ControlPanelFolder.get(), shared->NetworkNeighborhoodFolder.get(),
                                 shared->FavoritesFolder.get()})
            if (item)
                item->ParentShellFolder();
    }
    return *shared;
}

void FreeKnownNamespaces()
{
    // References from earlier KnownNamespaces calls dangle after this; the next call builds a
    // fresh set.
    Shared().reset();
}

int DefaultSystemImageIndex(int kind)
{
    switch (kind) {
    case 0: return SystemIcon::Folder;
    case 1: return SystemIcon::FolderOpen;
    case 2: return SystemIcon::UnknownFile;
    case 3: return SystemIcon::LinkEmblem;
    case 4: {
        // A temporary documents namespace is made on every call, used for its icon index and then
        // destroyed; without one the answer is -1.
        const std::unique_ptr<TNamespace> documents = CreateSpecialNamespace(CSIDL_PERSONAL);
        return documents ? documents->IconIndexFor(false, 0, true) : -1;
    }
    default: return -1;
    }
}
