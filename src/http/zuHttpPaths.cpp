// Request paths, index files and PHP masks of the internal HTTP server.

#include "http/zuHttpPaths.h"

#include "Platform/text/TextUtils.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

// Used only to find the name part of a file name, where "/" and "\" both end a folder name.
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Pushes the names of `text` onto `names`, resolving "." and ".."; false when ".." would pop
// below `floor` names, unless `stayAtFloor` keeps it there as the system does with "/..".
bool AppendNames(std::string_view text, bool backslashSeparates, size_t floor, std::vector<std::string_view>& names,
                 bool stayAtFloor)
{
    // Names are views into `text`, so `text` must outlive `names`. The loop runs while start <=
    // size, so the piece after the last separator is also visited; empty pieces and "." add
    // nothing. With floor 0, "a/../b" leaves [b].
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !(text[end] == '/' || (backslashSeparates && text[end] == '\\')))
            ++end;
        const std::string_view name = text.substr(start, end - start);
        if (name == "..") {
            // A ".." that reaches the floor fails, or is dropped with `stayAtFloor`, so the names
            // below the floor are never removed.
            if (names.size() <= floor && !stayAtFloor)
                return false;
            if (names.size() > floor)
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    return true;
}

std::string RealPath(const std::string& path)
{
    // realpath with a null buffer allocates the result, which unique_ptr frees with free. Any
    // failure gives "", which callers treat as "cannot be resolved".
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

char LowerAscii(char c)
{
    // Only ASCII letters fold; every other byte compares as it is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool MapDocumentToPath(const std::string& root, std::string_view document, std::string& path)
{
    path.clear();
    // A zero byte would cut the C string later handed to realpath or stat, so it is refused here.
    if (document.find('\0') != std::string_view::npos || root.find('\0') != std::string::npos)
        return false;
    // The root is a local path: "\" is an ordinary character in it; ".." at its top stays there.
    std::vector<std::string_view> rootNames;
    // With stayAtFloor at 0 this cannot fail, so its result is not checked.
    AppendNames(root, false, 0, rootNames, true);
    // The root's names sit below the floor. For root "/srv/www" and "/a/../../x": [srv,www,a] pops
    // a, then ".." at size 2 <= floor 2 fails.
    std::vector<std::string_view> names = rootNames;
    // why: a browser treats "\" in a URL path as "/", so the server must too, or "..\" would
    // climb past the containment check unseen.
    if (!AppendNames(document, true, rootNames.size(), names, false))
        return false;
    std::string result;
    for (const std::string_view name : names) {
        result += '/';
        result += name;
    }
    // No names at all (root "/", document "/") still yields "/".
    path = result.empty() ? std::string("/") : result;
    return true;
}

bool RemoveDotSegments(std::string_view document, std::string& out)
{
    out.clear();
    std::string result;
    size_t start = 0;
    // invariant: `result` holds whole segments, each led by its "/".
    while (start < document.size()) {
        // The search starts one past `start`, so each segment keeps its leading "/". For
        // "/a/./b/../c" the segments are "/a", "/.", "/b", "/..", "/c", and the result goes "/a",
        // "/a", "/a/b", "/a", "/a/c".
        size_t end = document.find('/', start + 1);
        if (end == std::string_view::npos)
            end = document.size();
        std::string_view segment = document.substr(start, end - start);
        const bool led = !segment.empty() && segment.front() == '/';
        if (led)
            segment.remove_prefix(1);
        const bool last = end == document.size();
        if (segment == "." || segment == "..") {
            if (segment == "..") {
                const size_t cut = result.rfind('/');
                // No "/" left in `result` means ".." would climb above the root, as in "/..". An
                // empty `result` gives npos.
                if (cut == std::string::npos)
                    return false;
                result.erase(cut);
            }
            // why: "/a/." and "/a/b/.." name the folder, so the trailing "/" stays.
            if (last)
                result += '/';
        } else {
            if (led)
                result += '/';
            result += segment;
        }
        // The next segment begins at this "/", which is why the search above skips one character.
        start = end;
    }
    out = std::move(result);
    return true;
}

bool NearestExistingInsideRoot(const std::string& root, const std::string& path)
{
    const std::string realRoot = RealPath(root);
    if (realRoot.empty())
        return false;
    // Walks up one name at a time until realpath succeeds, so a missing file is judged by the
    // folder that would hold it.
    std::string probe = path;
    for (;;) {
        const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(probe.c_str(), nullptr), &std::free);
        if (resolved) {
            const std::string realPath(resolved.get());
            // The prefix must be followed by "/", so "/srv/www2" does not count as inside
            // "/srv/www". A root of "/" holds everything.
            return realPath == realRoot || realRoot == "/" ||
                   (realPath.size() > realRoot.size() && realPath.compare(0, realRoot.size(), realRoot) == 0 &&
                    realPath[realRoot.size()] == '/');
        }
        // Only a missing name (ENOENT, ENOTDIR) moves the probe up. Any other error, such as a
        // denied folder, refuses.
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        const size_t slash = probe.find_last_of('/');
        if (slash == std::string::npos || probe == "/")
            return false;
        // "/x" becomes "/" rather than "". A relative probe with no "/" left fails at the check
        // above.
        probe.erase(slash == 0 ? 1 : slash);
    }
}

bool ResolveInsideRoot(const std::string& root, const std::string& path, std::string& resolved)
{
    resolved.clear();
    const std::string realRoot = RealPath(root);
    const std::string realPath = RealPath(path);
    if (realRoot.empty() || realPath.empty())
        return false;
    const bool inside = realPath == realRoot || realRoot == "/" ||
                        (realPath.size() > realRoot.size() && realPath.compare(0, realRoot.size(), realRoot) == 0 &&
                         realPath[realRoot.size()] == '/');
    if (inside)
        resolved = realPath;
    return inside;
}

TPathKind KindOfPath(const std::string& path)
{
    struct stat info {};
    // stat follows links. Missing covers a name that does not exist and a file used as a folder;
    // every other error is Refused.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TPathKind::Missing : TPathKind::Refused;
    if (S_ISREG(info.st_mode))
        return TPathKind::File;
    return S_ISDIR(info.st_mode) ? TPathKind::Folder : TPathKind::Refused;
}

bool SplitPathInfo(const std::string& root, std::string_view document, std::string& scriptDocument,
                   std::string& scriptPath, std::string& pathInfo)
{
    // Prefixes are tried from the shortest, one per "/" after the first character. For
    // "/index.php/2026/post/" the head "/index.php" is a File, so pathInfo is "/2026/post/". A
    // head that is Missing or Refused stops the search, and so does a document without a second
    // "/".
    for (size_t slash = document.find('/', 1); slash != std::string_view::npos; slash = document.find('/', slash + 1)) {
        const std::string_view head = document.substr(0, slash);
        std::string path;
        if (!MapDocumentToPath(root, head, path))
            return false;
        const TPathKind kind = KindOfPath(path);
        if (kind == TPathKind::File) {
            scriptDocument = std::string(head);
            scriptPath = std::move(path);
            pathInfo = std::string(document.substr(slash));
            return true;
        }
        if (kind != TPathKind::Folder)
            return false;
    }
    return false;
}

std::vector<std::string> SplitIndexFiles(std::string_view indexFiles)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = indexFiles.find(',', start);
        // "a,,b" gives ["a","","b"], and "" gives one empty item.
        items.emplace_back(indexFiles.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                     : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return items;
}

std::vector<std::string> FilterMasks(std::string_view filter)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t bar = filter.find('|', start);
        fields.push_back(filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::string> masks;
    // Fields 1, 3, … hold masks. "Scripts|*.php;*.phtml" gives "*.php" and "*.phtml", and a lone
    // "*.php" is read from field 0.
    for (size_t i = fields.size() == 1 ? 0 : 1; i < fields.size(); i += 2) {
        size_t from = 0;
        const std::string_view field = fields[i];
        for (;;) {
            const size_t semicolon = field.find(';', from);
            const std::string mask =
                Trim(field.substr(from, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - from));
            if (!mask.empty())
                masks.push_back(mask);
            if (semicolon == std::string_view::npos)
                break;
            from = semicolon + 1;
        }
    }
    return masks;
}

bool MatchesMask(std::string_view fileName, std::string_view mask)
{
    // Iterative wildcard match with one back-tracking point per "*".
    size_t n = 0, m = 0;
    size_t starMask = std::string_view::npos, starName = 0;
    while (n < fileName.size()) {
        if (m < mask.size() && (mask[m] == '?' || LowerAscii(mask[m]) == LowerAscii(fileName[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            // Only the latest "*" is remembered; a later one replaces it.
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            // On a mismatch after a "*", the star takes one more name character and matching
            // resumes just after it. "a.php" against "*.php" retries from "a" then from ".", and
            // matches.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask match the empty rest.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

bool IsFileInFilter(std::string_view fileName, std::string_view filter)
{
    size_t slash = fileName.size();
    while (slash > 0 && !IsSeparator(fileName[slash - 1]))
        --slash;
    const std::string_view name = fileName.substr(slash);
    // A name that ends with a separator has no file name part and matches no mask.
    if (name.empty())
        return false;
    for (const std::string& mask : FilterMasks(filter))
        if (MatchesMask(name, mask))
            return true;
    return false;
}
