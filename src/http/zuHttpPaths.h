#pragma once
// How the internal HTTP server maps a request onto the document root: the file path of a
// request's document, the containment check that keeps every answer inside the root, the
// index files of a folder, and which files run as PHP.

#include <string>
#include <string_view>
#include <vector>

// The normalised path of `root` (ending with "/") followed by the decoded `document`: "/" and
// "\" both separate names, "." and ".." are resolved, doubled separators collapse. False when
// the document holds a zero byte or climbs above the root; `path` is then left empty.
bool MapDocumentToPath(const std::string& root, std::string_view document, std::string& path);

// The request path with its "." and ".." segments removed (only "/" separates), as a server
// does before it splits a path into script and PATH_INFO: "/a/./b/../c" gives "/a/c". False
// when a ".." would climb above the root; `out` is then left empty.
bool RemoveDotSegments(std::string_view document, std::string& out);

// Whether `path` may be answered at all: its nearest existing ancestor (the path itself when it
// exists) lies inside `root` once links are resolved. Decided before whether the path exists,
// so that a missing and an existing file behind a link out of the root answer alike.
bool NearestExistingInsideRoot(const std::string& root, const std::string& path);

// True when the existing `path` lies inside `root` once symbolic links are resolved in both
// (the root itself counts as inside); `resolved` is then the path with every link resolved.
// False for anything that cannot be resolved.
bool ResolveInsideRoot(const std::string& root, const std::string& path, std::string& resolved);

// What a mapped path names: a regular file, a folder, nothing (no such name, or a file where a
// folder would be), or something else that may not be read (a special file, a name the system
// refuses, a folder that may not be searched).
enum class TPathKind { File, Folder, Missing, Refused };
TPathKind KindOfPath(const std::string& path);

// A document that continues after the name of an existing file ("/index.php/2026/post/")
// split at that file: `scriptDocument` "/index.php", `scriptPath` its mapped path, `pathInfo`
// the rest as sent ("/2026/post/"). Only "/" separates here. False when no leading part of
// the document names a file.
bool SplitPathInfo(const std::string& root, std::string_view document, std::string& scriptDocument,
                   std::string& scriptPath, std::string& pathInfo);

// The index list split at "," as it stands (no trimming; empty items stay).
std::vector<std::string> SplitIndexFiles(std::string_view indexFiles);

// The file masks of a file filter "Description|*.a;*.b|Description|*.c": every second field
// split at ";" and trimmed. A filter without "|" is a mask list itself.
std::vector<std::string> FilterMasks(std::string_view filter);

// Wildcard match of a file name against one mask ("*" any run, "?" one character), ignoring
// letter case.
bool MatchesMask(std::string_view fileName, std::string_view mask);

// True when the name part of `fileName` matches one of the filter's masks.
bool IsFileInFilter(std::string_view fileName, std::string_view filter);
