/*
 * Finds and reads the desktop's recently-used list (XBEL) and the bookmarks file, turning their
 * file URIs into local paths. ReadListFile reads only a regular file, up to MaxListBytes. The two
 * parsers keep file order, and drop entries that are not local and any repeated path after its
 * first. RecentItems and BookmarkItems read the file again on every call.
 */
#include "ShellBrowsing/Source/namespace/ListedItems.h"

#include "ShellBrowsing/Source/idlist/PIDLManager.h"
#include "ShellBrowsing/Source/namespace/ShellLocations.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ConfigHomePath()
{
    // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise the folder is the home
    // folder's ".config".
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return NormalizePath(config);
    return HomeFolderPath() + "/.config";
}

std::string ReadListFile(const std::string& path)
{
    std::string bytes;
    // why: only a regular file is read; a pipe or a device put in the list's place never ends.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // With O_NONBLOCK, opening a pipe that has no writer returns at once instead of waiting. An
    // open failure gives an empty list.
    if (fd < 0)
        return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char block[64 * 1024];
        // Each read asks for at most the bytes still allowed, so the result never passes
        // MaxListBytes and a longer file is cut there. EINTR retries; an error or end of file
        // stops.
        while (bytes.size() < MaxListBytes) {
            const ssize_t n = ::read(fd, block, std::min(sizeof block, MaxListBytes - bytes.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            bytes.append(block, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return bytes;
}

// Adds the item unless its path is empty or listed already.
void AddOnce(std::vector<TListedItem>& items, std::set<std::string>& seen, TListedItem item)
{
    // The first item with a given path wins; an empty path, such as a URI that is not local, is
    // never added.
    if (!item.Path.empty() && seen.insert(item.Path).second)
        items.push_back(std::move(item));
}

} // namespace

std::string RecentListPath()
{
    return DataHomePath() + "/recently-used.xbel";
}

std::string BookmarksListPath()
{
    return ConfigHomePath() + "/gtk-3.0/bookmarks";
}

std::string ListFileOfFolder(PCItemIDList absolute)
{
    // Only a list of exactly one item has a list file: the first item must be non-empty and the
    // next one empty.
    if (!absolute || ItemCB(absolute) == 0 || ItemCB(PIDLMgr().NextID(absolute)) != 0)
        return {};
    switch (ItemKind(absolute)) {
    case TItemKind::Recent: return RecentListPath();
    case TItemKind::Favorites: return BookmarksListPath();
    default: return {};
    }
}

std::string LocalPathOfURI(std::string_view uri)
{
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size() || QByteArray(uri.data(), static_cast<qsizetype>(scheme.size())).toLower() != scheme.data())
        return {};
    uri.remove_prefix(scheme.size());
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos)
        return {};
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && QByteArray(host.data(), static_cast<qsizetype>(host.size())).toLower() != "localhost")
        return {};
    uri.remove_prefix(slash);
    // A query or fragment is no part of the path.
    uri = uri.substr(0, uri.find_first_of("?#"));
    const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray(uri.data(), static_cast<qsizetype>(uri.size())));
    const std::string path(decoded.constData(), static_cast<std::size_t>(decoded.size()));
    // A decoded NUL, from "%00", would cut the path short in C calls, so such URIs give an empty
    // path.
    if (path.find('\0') != std::string::npos)
        return {};
    return NormalizePath(path);
}

std::vector<TListedItem> ParseRecentList(std::string_view xbel)
{
    std::vector<TListedItem> items;
    std::set<std::string> seen;
    QXmlStreamReader reader(QByteArray(xbel.data(), static_cast<qsizetype>(xbel.size())));
    // why: a damaged list keeps what was read before the damage.
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("bookmark"))
            continue;
        const QByteArray href = reader.attributes().value(QLatin1String("href")).toUtf8();
        AddOnce(items, seen, {LocalPathOfURI(std::string_view(href.constData(), static_cast<std::size_t>(href.size()))), {}});
    }
    return items;
}

std::vector<TListedItem> ParseBookmarks(std::string_view text)
{
    std::vector<TListedItem> items;
    std::set<std::string> seen;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t blank = line.find(' ');
        TListedItem item{LocalPathOfURI(line.substr(0, blank)), {}};
        if (blank != std::string_view::npos)
            item.Label = std::string(line.substr(blank + 1));
        AddOnce(items, seen, std::move(item));
    }
    return items;
}

std::vector<TListedItem> RecentItems()
{
    return ParseRecentList(ReadListFile(RecentListPath()));
}

std::vector<TListedItem> BookmarkItems()
{
    return ParseBookmarks(ReadListFile(BookmarksListPath()));
}
