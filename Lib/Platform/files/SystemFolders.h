#pragma once
// The shell's special folders, by their numbers (CSIDL), as folders of this system: the user's
// XDG folders (desktop, documents, pictures, templates, ...), the XDG configuration, data and
// cache homes, the autostart and application-menu folders, and the system's own folders.
// Numbers without a folder here (control panel, printers, network, favourites, cookies,
// history, recent files, send-to, administrative tools, CD burning, ...) answer empty.

#include <string>

// The path of the folder (no trailing separator), or empty when this system has no such folder
// (utility's SpecialFolderPath answers the three that settings need).
// The folder need not exist.
std::string SpecialFolderLocation(int csidl);

// The path of an XDG user folder ("DESKTOP", "TEMPLATES", "PUBLICSHARE", ...) as the user's
// "user-dirs.dirs" names it; empty when it names none.
std::string XdgUserFolder(const std::string& name);

// Makes `folder` and the missing folders above it, each made here for its owner alone (0700), for
// the user's own data; 0, or the error.
int MakePrivateFolders(const std::string& folder);
