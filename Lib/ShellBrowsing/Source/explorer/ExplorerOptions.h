#pragma once
// The option sets, root kinds and column kinds of the explorer controls.

#include "ShellBrowsing/Source/sort/ShellSortHelper.h"

#include "Platform/core/Set.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

enum TVETFolderOption {
    toFoldersExpandable, toHideRootFolder, toForceHideRecycleBin, toForceShowMyDocuments, toShowOpenIconOnSelect,
    toDisableGhostedFolders, toNoUseVETColorsProp, toThreadedExpandMark,
};
using TVETFolderOptions = TSet<TVETFolderOption>;

enum TVETShellOption {
    toRightAlignSizeColumn, toContextMenus, toDragDrop, toShellHints, toShellColumnMenu,
    toFullRowContextMenuActivate,
};
using TVETShellOptions = TSet<TVETShellOption>;

enum TVETMiscOption {
    toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toBrowseExecuteZipFolder, toChangeNotifierThread,
    toListviewLimitBrowseToRoot, toNoRebuildIconListOnAssocChange, toTrackChangesInMappedDrives,
    toPersistentColumns, toExecuteOnDblClk, toExecuteOnDblClkFullRow, toRightButtonSelect,
    toRemoveContextMenuShortCut, toUserSort, toAutoScrollHorz, toVETReadOnly, toRestoreTopNodeOnRefresh,
    toPersistListviewColumnSort,
};
using TVETMiscOptions = TSet<TVETMiscOption>;

enum TVETImageOption { toHideOverlay, toImages, toThreadedImages, toLargeImages, toMarkCutAndCopy };
using TVETImageOptions = TSet<TVETImageOption>;

enum TVETSyncOption { toCollapseTargetFirst, toExpandTarget, toSelectTarget };
using TVETSyncOptions = TSet<TVETSyncOption>;

// The root folder kinds: the special folder of each (the special-folder number of the same
// name), then the custom kinds. rfRecent is the desktop's recently-used list and rfFavorites the
// file manager's bookmarks, both shown as folders of the items they name.
// why: these 16 kinds open no root (the tree stays empty), as a Linux desktop has no such
// folder: rfAdminTools and rfCommonAdminTools (no administrative-tools folder), rfAltStartup and
// rfCommonAltStartup (no second start-up folder), rfCommonDesktopDirectory, rfCommonFavorties
// and rfCommonTemplates (desktop, bookmarks and templates are each user's own), rfControlPanel,
// rfCookies and rfHistory (kept by each browser in its own store), rfInternet, rfNetHood,
// rfNetwork, rfPrinters and rfPrintHood (no network or printer folders in the file system) and
// rfSendTo (no send-to menu).
enum class TRootFolder : std::uint8_t {
    rfAdminTools, rfAltStartup, rfAppData, rfBitBucket, rfCommonAdminTools, rfCommonAltStartup, rfCommonAppData,
    rfCommonDesktopDirectory, rfCommonDocuments, rfCommonFavorties, rfCommonPrograms, rfCommonStartMenu,
    rfCommonStartup, rfCommonTemplates, rfControlPanel, rfCookies, rfDesktop, rfDesktopDirectory, rfDrives,
    rfFavorites, rfFonts, rfHistory, rfInternet, rfInternetCache, rfLocalAppData, rfMyPictures, rfNetHood,
    rfNetwork, rfPersonal, rfPrinters, rfPrintHood, rfProfile, rfProgramFiles, rfCommonProgramFiles, rfPrograms,
    rfRecent, rfSendTo, rfStartMenu, rfStartUp, rfSystem, rfTemplate, rfWindows, rfCustom, rfCustomPIDL,
};
// The special-folder number a kind opens (-1 for the custom kinds).
constexpr int RootFolderCsidl(TRootFolder folder)
{
    constexpr int numbers[] = {48, 29, 26, 10, 47, 30, 35, 25, 46, 31, 23, 22, 24, 45, 3, 33, 0, 16, 17, 6, 20, 34,
                               1, 32, 28, 39, 19, 18, 5, 4, 27, 40, 38, 43, 2, 8, 9, 11, 7, 37, 21, 36, -1, -1};
    static_assert(std::size(numbers) == static_cast<std::size_t>(TRootFolder::rfCustomPIDL) + 1);
    return numbers[static_cast<int>(folder)];
}

enum class TColumnDetailType { cdUser, cdVETColumns, cdShellColumns };
enum class TColumnDetails {
    cdFileName, cdSize, cdType, cdModified, cdAccessed, cdCreated, cdAttributes, cdPath, cdDOSName, cdCustom,
};
enum class TFileSizeFormat { fsfExplorer, fsfActual, fsfDiskUsage };

enum class TNamespaceStructureChange { nscDelete, nscAdd };
