/*
 * Maps the shell's numbered special folders to paths on this system, using the XDG environment
 * variables, the user's "user-dirs.dirs" file, Qt's writable standard locations and fixed system
 * paths. XdgUserFolder reads the configuration home's "user-dirs.dirs" line by line. OrHomeFolder
 * falls back to a folder under home when that file names none, and SpecialFolderLocation picks one
 * of these sources for each number. MakePrivateFolders creates a chain of folders by recursing up
 * to the first one that exists and then making each missing one on the way back down.
 */
#include "Platform/files/SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

std::string Home()
{
    return QDir::homePath().toStdString();
}

std::string Location(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location).toStdString();
}

// XDG_CONFIG_HOME counts only when it is set and absolute; an empty or relative value falls back
// to "~/.config", and DataHome below follows the same rule.
std::string ConfigHome()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return config;
    return Home() + "/.config";
}

std::string DataHome()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return data;
    return Home() + "/.local/share";
}

// The first folder of a colon-separated XDG list, or the fallback when the list is not set.
std::string FirstOf(const char* variable, const std::string& fallback)
{
    // A value that does not begin with '/' counts as unset. Only the part before the first colon
    // is kept, so "/etc/xdg:/opt/xdg" gives "/etc/xdg"; with no colon, find gives npos and substr
    // keeps the whole value.
    const char* value = std::getenv(variable);
    if (!value || *value != '/')
        return fallback;
    const std::string list(value);
    return list.substr(0, list.find(':'));
}

std::string OrHomeFolder(const std::string& xdgName, const char* usual)
{
    // For example, when "user-dirs.dirs" has no TEMPLATES entry, or cannot be opened, the result
    // is home + "/Templates".
    const std::string path = XdgUserFolder(xdgName);
    return path.empty() ? Home() + "/" + usual : path;
}

} // namespace

std::string XdgUserFolder(const std::string& name)
{
    QFile file(QString::fromStdString(ConfigHome() + "/user-dirs.dirs"));
    // A missing or unreadable file answers empty, which OrHomeFolder turns into its fallback.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const std::string key = "XDG_" + name + "_DIR=";
    while (!file.atEnd()) {
        std::string line = file.readLine().trimmed().toStdString();
        // Only the first line carrying the key is used, and its result is final even when it is
        // rejected below.
        if (!line.starts_with(key))
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // For example, the line XDG_DESKTOP_DIR="$HOME/Desktop" loses its quotes and then its
        // "$HOME" prefix, giving home + "/Desktop".
        if (value.starts_with("$HOME"))
            value = Home() + value.substr(5);
        // why: only absolute paths and paths under the home folder are valid in that file.
        if (value.empty() || value.front() != '/')
            return {};
        // Trailing slashes are dropped, but a lone "/" is kept, so "/data/docs//" becomes
        // "/data/docs".
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        return value;
    }
    return {};
}

std::string SpecialFolderLocation(int csidl)
{
    switch (csidl) {
    case 0x02: // programs of the start menu
    case 0x0B: return DataHome() + "/applications"; // start menu
    case 0x05:
    case 0x0C: return Location(QStandardPaths::DocumentsLocation);
    case 0x07: return ConfigHome() + "/autostart";
    case 0x0D: return Location(QStandardPaths::MusicLocation);
    case 0x0E: return Location(QStandardPaths::MoviesLocation);
    case 0x10: return Location(QStandardPaths::DesktopLocation);
    case 0x14: return Location(QStandardPaths::FontsLocation);
    case 0x15: return OrHomeFolder("TEMPLATES", "Templates");
    case 0x16: // the start menu of all users
    case 0x17: return "/usr/share/applications";
    case 0x18: return FirstOf("XDG_CONFIG_DIRS", "/etc/xdg") + "/autostart";
    case 0x1A: return ConfigHome();
    case 0x1C: return DataHome();
    case 0x20: return Location(QStandardPaths::GenericCacheLocation);
    case 0x23: return FirstOf("XDG_CONFIG_DIRS", "/etc/xdg");
    case 0x24: return "/usr"; // the system's own folder
    case 0x25: return "/usr/lib";
    case 0x26: return "/usr";
    case 0x27: return Location(QStandardPaths::PicturesLocation);
    case 0x28: return Home();
    case 0x2B: return "/usr/share"; // what programs share
    case 0x2E: return OrHomeFolder("PUBLICSHARE", "Public"); // documents shared with other users
    case 0x38: return "/usr/share/themes";
    case 0x3E: return "/home"; // the users' profiles
    default: return {};
    }
}

int MakePrivateFolders(const std::string& folder)
{
    struct stat st {};
    // A path that exists is never changed, whatever its mode; one that exists but is not a folder
    // gives ENOTDIR.
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const size_t slash = folder.rfind('/');
    // The recursion stops at a name with no slash or whose only slash is the leading one, since
    // the root exists. For "/a/b/c" with only "/a" present, "/a" answers 0, then "/a/b" and
    // "/a/b/c" are made in that order.
    if (slash != std::string::npos && slash > 0)
        if (const int error = MakePrivateFolders(folder.substr(0, slash)))
            return error;
    // EEXIST is accepted because the folder may appear between the stat above and this mkdir; the
    // requested 0700 is still reduced by the process umask.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}
