#pragma once
// The two lists that stand for folders here: the desktop's recently-used list (XBEL,
// "recently-used.xbel" in the data home) and the file manager's bookmarks (a URI and an optional
// label on each line, "gtk-3.0/bookmarks" in the configuration home). Only local files count;
// other places (remote URIs) are left out.

#include "ShellBrowsing/Source/idlist/PIDL.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TListedItem {
    // The absolute path, as bytes, without "." or ".." parts.
    std::string Path;
    // The name the list gives the item (UTF-8); "" when it gives none.
    std::string Label;
};

// The files of the two lists (they need not exist).
std::string RecentListPath();
std::string BookmarksListPath();

// The items of a list's text in its order, each path once; what cannot be read is left out.
std::vector<TListedItem> ParseRecentList(std::string_view xbel);
std::vector<TListedItem> ParseBookmarks(std::string_view text);
// The same read from the lists' files (nothing for a file that is missing or unreadable; of a
// file larger than MaxListBytes only its start).
std::vector<TListedItem> RecentItems();
std::vector<TListedItem> BookmarkItems();
inline constexpr std::size_t MaxListBytes = 16u << 20;

// The file of the list that the folder `absolute` shows ("" for any other folder).
std::string ListFileOfFolder(PCItemIDList absolute);

// The path a "file:" URI names (on this machine: no host or "localhost"), "" for anything else.
std::string LocalPathOfURI(std::string_view uri);
