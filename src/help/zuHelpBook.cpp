/*
 * Turns a help book location (a local folder, a local HTML file or an http/https address) into
 * page URLs. Folder derives the book's directory, Page checks that a named file exists there,
 * MapValue reads helpmap.dat for the context and keyword lookups, and PopupText scans a topics
 * file. Remote books skip the map and the topics and build addresses from the location string
 * itself.
 */
#include "help/zuHelpBook.h"

#include "settings/zentuIniFiles.h"

#include "Platform/core/QtBridge.h"
#include "Platform/files/FileNames.h"
#include "Platform/text/TextUtils.h"

#include <QFileInfo>

#include <fstream>

namespace {

constexpr const char* MapFileName = "helpmap.dat";

// "array_map" gives "array-map", as the manual names its pages.
std::string PageWord(const std::string& keyword)
{
    std::string word = LowerCase(keyword);
    std::replace(word.begin(), word.end(), '_', '-');
    return word;
}

bool SafePageWord(const std::string& word)
{
    // Keyword builds file names from this word, so an empty word, one holding '/', or "." and ".."
    // give no lookup at all.
    return !word.empty() && word.find('/') == std::string::npos && word != "." && word != "..";
}

} // namespace

THelpBook::THelpBook(std::string location) : FLocation(std::move(location)) {}

bool THelpBook::IsRemote() const
{
    // Only the scheme decides: a plain path, or an address with any other scheme, counts as local.
    const QUrl url(QStr(FLocation));
    return url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
}

bool THelpBook::Exists() const
{
    // A web address is never checked, so it always counts as existing.
    if (IsRemote())
        return true;
    return !FLocation.empty() && QFileInfo::exists(QStr(FLocation));
}

std::string THelpBook::Folder() const
{
    // Example: ".../help/index.html" gives ".../help/", and a directory ".../help" gives itself
    // with a trailing delimiter; a missing path is not a directory, so its parent's path is taken.
    const QFileInfo info(QStr(FLocation));
    return IncludeTrailingPathDelimiter(StdStr(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}

std::optional<QUrl> THelpBook::Page(const std::string& name) const
{
    const std::string path = Folder() + name;
    // Only an existing regular file yields a URL; the name is joined to the folder as it is.
    if (!QFileInfo(QStr(path)).isFile())
        return std::nullopt;
    return QUrl::fromLocalFile(QStr(path));
}

QUrl THelpBook::Contents() const
{
    if (IsRemote())
        return QUrl(QStr(FLocation).replace(QStringLiteral("%s"), QString()));
    if (QFileInfo(QStr(FLocation)).isFile())
        return QUrl::fromLocalFile(QFileInfo(QStr(FLocation)).absoluteFilePath());
    // The fallback names index.html even when it is missing, so Contents returns a URL in every
    // case.
    return Page("index.html").value_or(QUrl::fromLocalFile(QStr(Folder() + "index.html")));
}

QUrl THelpBook::Index(const std::string& keyword) const
{
    if (IsRemote())
        return Contents();
    // Without a function index the keyword's fragment goes on the contents page.
    QUrl index = Page("indexes.functions.html").value_or(Contents());
    if (!keyword.empty())
        index.setFragment(QStr(keyword));
    return index;
}

std::optional<QUrl> THelpBook::Keyword(const std::string& keyword) const
{
    if (keyword.empty())
        return std::nullopt;
    if (IsRemote()) {
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(QStr(keyword)));
        QString address = QStr(FLocation);
        if (address.contains(QStringLiteral("%s")))
            return QUrl(address.replace(QStringLiteral("%s"), encoded));
        address.truncate(address.lastIndexOf(QLatin1Char('/')) + 1);
        return QUrl(address + QStringLiteral("function.") + QStr(PageWord(keyword)) + QStringLiteral(".php"));
    }
    const std::string mapped = MapValue("Keywords", keyword);
    // A mapped page that is missing gives none; the function and class pages are not tried then.
    if (!mapped.empty())
        return Page(mapped);
    const std::string word = PageWord(keyword);
    if (!SafePageWord(word))
        return std::nullopt;
    // A function page wins over a class page for the same word.
    for (const char* kind : {"function.", "class."})
        if (auto page = Page(kind + word + ".html"))
            return page;
    return std::nullopt;
}

std::optional<QUrl> THelpBook::Context(int context) const
{
    // Example: context 103 reads key "103" of [Contexts].
    const std::string page = MapValue("Contexts", IntToStr(context));
    return page.empty() ? std::nullopt : Page(page);
}

std::string THelpBook::PopupText(int context, const std::string& topicsFile) const
{
    // why: the topics file names a file of the book's own folder only.
    if (IsRemote() || topicsFile.empty() || topicsFile.find('/') != std::string::npos)
        return {};
    // A file that cannot be opened yields no lines, so the result is "".
    std::ifstream file(Folder() + topicsFile, std::ios::binary);
    const std::string wanted = IntToStr(context);
    std::string text;
    bool inTopic = false;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A second header after the wanted topic ends the scan, so only the first topic with that
        // number is read.
        if (line.starts_with(".topic")) {
            if (inTopic)
                break;
            std::string id = line.substr(6);
            id.erase(0, id.find_first_not_of(" \t"));
            id.erase(id.find_last_not_of(" \t") + 1);
            // The number must follow a space or tab: ".topic  103 " trims to "103" and matches
            // context 103, while ".topic103" matches nothing.
            inTopic = line.size() > 6 && (line[6] == ' ' || line[6] == '\t') && id == wanted;
            continue;
        }
        if (inTopic)
            text += (text.empty() ? "" : "\n") + line;
    }
    // The blank lines that part one topic from the next are no part of its text.
    text.erase(text.find_last_not_of(" \t\n") + 1);
    return text;
}

std::string THelpBook::MapValue(const std::string& section, const std::string& key) const
{
    if (IsRemote())
        return {};
    const std::string map = Folder() + MapFileName;
    if (!QFileInfo(QStr(map)).isFile())
        return {};
    // A missing section or key gives "", which the callers treat as no page.
    const std::string value = TIniFileEx(map).ReadString(section, key, "");
    // why: the map names pages of its own folder only.
    return value.find('/') == std::string::npos ? value : std::string();
}
