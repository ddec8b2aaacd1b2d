/*
 * Lists local file-system folders for the folder browser through the IExFolderSource calls.
 * TopItems gives the starting entries, Children the entries under one folder filtered by object
 * classes, and each entry records whether it has subfolders. EnumFlagsOf and ObjectClassesOf
 * convert between class sets and flag bits. DefaultFolderSource hands out one shared
 * TExFileSystemFolderSource.
 */
#include "ExLib/run/dialogs/ExFolderSource.h"

#include "ExLib/run/dialogs/ExKnownFolders.h"

#include "Platform/core/QtBridge.h"
#include "Platform/files/SystemFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Each class from index 0 up to ocStorage sets bit 0x20 shifted left by its index, so index 0
// gives 0x20 and index 2 gives 0x80; ObjectClassesOf reverses this, ignoring bits outside that
// range.
unsigned EnumFlagsOf(TExBrowsableObjectClasses classes)
{
    unsigned flags = 0;
    for (int i = 0; i <= static_cast<int>(ocStorage); ++i)
        if (classes.Contains(static_cast<TExBrowsableObjectClass>(i)))
            flags |= 0x20u << i;
    return flags;
}

TExBrowsableObjectClasses ObjectClassesOf(unsigned flags)
{
    TExBrowsableObjectClasses classes;
    for (int i = 0; i <= static_cast<int>(ocStorage); ++i)
        if (flags & (0x20u << i))
            classes.Include(static_cast<TExBrowsableObjectClass>(i));
    return classes;
}

namespace {

// True when at least one readable subfolder exists; no sort is asked for because only emptiness
// matters.
bool HasSubFolders(const QString& path)
{
    return !QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::NoSort).isEmpty();
}

TExFolderItem ItemOf(const QFileInfo& info, const QString& name)
{
    TExFolderItem item;
    item.Path = StdStr(info.absoluteFilePath());
    item.DisplayName = StdStr(name);
    item.Folder = info.isDir();
    item.HasChildren = item.Folder && HasSubFolders(info.absoluteFilePath());
    return item;
}

} // namespace

// With a root, that folder alone is the top item, named by its last part or by the whole root when
// that part is empty, as for "/". Without one, the home folder and "/" are offered as "Home" and
// "File System".
std::vector<TExFolderItem> TExFileSystemFolderSource::TopItems(const std::string& root)
{
    if (!root.empty())
        return {ItemOf(QFileInfo(QStr(root)), QFileInfo(QStr(root)).fileName().isEmpty()
                                                  ? QStr(root)
                                                  : QFileInfo(QStr(root)).fileName())};
    return {ItemOf(QFileInfo(QDir::homePath()), QStringLiteral("Home")),
            ItemOf(QFileInfo(QStringLiteral("/")), QStringLiteral("File System"))};
}

std::vector<TExFolderItem> TExFileSystemFolderSource::Children(const std::string& folder,
                                                               TExBrowsableObjectClasses classes)
{
    // Folders, files and hidden entries are each listed only when their class is asked for, and
    // "." and ".." never are; results come sorted by name ignoring case, folders first.
    QDir::Filters filters = QDir::NoDotAndDotDot;
    if (classes.Contains(ocFolders))
        filters |= QDir::Dirs;
    if (classes.Contains(ocNonFolders))
        filters |= QDir::Files;
    if (classes.Contains(ocIncludeHidden))
        filters |= QDir::Hidden;
    std::vector<TExFolderItem> items;
    const QFileInfoList entries =
        QDir(QStr(folder)).entryInfoList(filters, QDir::Name | QDir::DirsFirst | QDir::IgnoreCase);
    for (const QFileInfo& info : entries)
        items.push_back(ItemOf(info, info.fileName()));
    return items;
}

bool TExFileSystemFolderSource::IsFolder(const std::string& path)
{
    return !path.empty() && QFileInfo(QStr(path)).isDir();
}

std::string TExFileSystemFolderSource::DisplayName(const std::string& path)
{
    const QFileInfo info(QStr(path));
    return info.fileName().isEmpty() ? path : StdStr(info.fileName());
}

std::string TExFileSystemFolderSource::SpecialFolderPath(TFromDirectory folder)
{
    // fdRootFolder maps straight to "/"; other special folders go through their Csidl, and a Csidl
    // of 0 gives an empty path.
    if (folder == TFromDirectory::fdRootFolder)
        return "/";
    const int csidl = SpecialFolderInfo(folder).Csidl;
    return csidl == 0 ? std::string() : SpecialFolderLocation(csidl);
}

std::string TExFileSystemFolderSource::CreateFolder(const std::string& parent, const std::string& name)
{
    QDir dir(QStr(parent));
    if (!dir.exists() || !dir.mkdir(QStr(name)))
        return {};
    return StdStr(dir.absoluteFilePath(QStr(name)));
}

IExFolderSource& DefaultFolderSource()
{
    static TExFileSystemFolderSource source;
    return source;
}
