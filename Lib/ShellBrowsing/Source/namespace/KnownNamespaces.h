#pragma once
// The namespaces of the special folders, shared by the library from its start to its end, and
// the special-folder numbers. The recent files and the favourites are the desktop's
// recently-used list and the file manager's bookmarks. Folders this system does not have
// (control panel, network neighbourhood, ...; Platform/files/SystemFolders.h lists them) are
// nil, and every question about them answers as for an item that is not there.

#include "ShellBrowsing/Source/namespace/Namespace.h"

enum : int {
    CSIDL_DESKTOP = 0, CSIDL_INTERNET = 1, CSIDL_PROGRAMS = 2, CSIDL_CONTROLS = 3, CSIDL_PRINTERS = 4,
    CSIDL_PERSONAL = 5, CSIDL_FAVORITES = 6, CSIDL_STARTUP = 7, CSIDL_RECENT = 8, CSIDL_SENDTO = 9,
    CSIDL_BITBUCKET = 10, CSIDL_STARTMENU = 11, CSIDL_DESKTOPDIRECTORY = 16, CSIDL_DRIVES = 17,
    CSIDL_NETWORK = 18, CSIDL_NETHOOD = 19, CSIDL_FONTS = 20, CSIDL_TEMPLATES = 21, CSIDL_COMMON_STARTMENU = 22,
    CSIDL_COMMON_PROGRAMS = 23, CSIDL_COMMON_STARTUP = 24, CSIDL_COMMON_DESKTOPDIRECTORY = 25, CSIDL_APPDATA = 26,
    CSIDL_PRINTHOOD = 27, CSIDL_LOCAL_APPDATA = 28, CSIDL_ALTSTARTUP = 29, CSIDL_COMMON_ALTSTARTUP = 30,
    CSIDL_COMMON_FAVORITES = 31, CSIDL_INTERNET_CACHE = 32, CSIDL_COOKIES = 33, CSIDL_HISTORY = 34,
    CSIDL_COMMON_APPDATA = 35, CSIDL_WINDOWS = 36, CSIDL_SYSTEM = 37, CSIDL_PROGRAM_FILES = 38,
    CSIDL_MYPICTURES = 39, CSIDL_PROFILE = 40, CSIDL_PROGRAM_FILES_COMMON = 43, CSIDL_COMMON_TEMPLATES = 45,
    CSIDL_COMMON_DOCUMENTS = 46, CSIDL_COMMON_ADMINTOOLS = 47, CSIDL_ADMINTOOLS = 48,
};

// A new namespace for the folder of that number, or nil when this system has none.
std::unique_ptr<TNamespace> CreateSpecialNamespace(int csidl);

struct TKnownNamespaces {
    std::unique_ptr<TNamespace> DesktopFolder;
    std::unique_ptr<TNamespace> RecycleBinFolder;
    std::unique_ptr<TNamespace> PhysicalDesktopFolder;
    std::unique_ptr<TNamespace> MyComputerFolder;
    std::unique_ptr<TNamespace> ControlPanelFolder;
    std::unique_ptr<TNamespace> NetworkNeighborhoodFolder;
    std::unique_ptr<TNamespace> FavoritesFolder;
};

// The shared special namespaces (built on first use, for the GUI thread).
TKnownNamespaces& KnownNamespaces();
void FreeKnownNamespaces();

// Icon indices without asking about a file: 0 closed folder, 1 open folder, 2 a file of no
// known type, 3 the link emblem, 4 the documents folder (-1 without one); -1 otherwise.
int DefaultSystemImageIndex(int kind);
