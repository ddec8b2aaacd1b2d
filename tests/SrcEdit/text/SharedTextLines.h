#pragma once
// What a reader on another thread makes of the text the line store lends: the lines of its parts.

#include "SrcEdit/Source/text/SrcEditStringList.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// Each part split on its own at CR LF, CR and LF; a break at the end of a part but the last ends
// its last line.
inline std::vector<std::string> SplitParts(const TSrcEditStringList::TSharedText& shared)
{
    std::vector<std::string> lines;
    for (size_t p = 0; p < shared.Parts.size(); ++p) {
        const std::string_view part = shared.Parts[p];
        const bool last = p + 1 == shared.Parts.size();
        for (size_t start = 0; start < part.size() || (last && start == part.size());) {
            const size_t end = std::min(part.find_first_of("\r\n", start), part.size());
            lines.emplace_back(part.substr(start, end - start));
            if (end == part.size())
                break;
            start = end + (part.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
    }
    return lines;
}

inline std::vector<std::string> LinesOf(const TSrcEditStringList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Get(i));
    return lines;
}
