#include "ftp/client/zuFTPDotListing.h"

#include "ftp/client/zuFTPErrors.h"
#include "ftp/client/zuNetFTP.h"

#include <set>

namespace {

std::set<std::string> NamesOf(const std::vector<TFTPListItem>& entries)
{
    std::set<std::string> names;
    for (const TFTPListItem& entry : entries)
        names.insert(entry.FileName);
    return names;
}

// True when every name of `plain` is in `dotted`.
bool Holds(const std::set<std::string>& dotted, const std::set<std::string>& plain)
{
    for (const std::string& name : plain)
        if (!dotted.contains(name))
            return false;
    return true;
}

} // namespace

std::vector<TFTPListItem> TFTPDotListing::List(TNetFTP& client, const std::string& filter)
{
    if (FTrust == TTrust::PlainListing) {
        client.List(filter);
        return client.DirectoryListing();
    }
    std::vector<TFTPListItem> dotted;
    bool refused = false;
    try {
        client.List(filter.empty() ? std::string("-a") : "-a " + filter);
        dotted = client.DirectoryListing();
    } catch (const ENetFTPReplyError& e) {
        if (e.Code() < 500)
            throw;
        refused = true;
    }
    // why: a lone "-a" is what a server that took the option for a name shows.
    const bool loneDashA = !refused && dotted.size() == 1 && dotted.front().FileName == "-a";
    if (FTrust == TTrust::DotListing && !refused && !loneDashA)
        return dotted;
    client.List(filter);
    std::vector<TFTPListItem> plain = client.DirectoryListing();
    const std::set<std::string> plainNames = NamesOf(plain);
    const bool holds = !refused && !loneDashA && Holds(NamesOf(dotted), plainNames);
    // why: only the folder itself tells how the server takes the option; some servers that know
    // it refuse it beside a filter. A lone "-a" in both is a folder that holds just that file.
    if (filter.empty() && !plainNames.empty() && !(loneDashA && plainNames.size() == 1))
        FTrust = holds ? TTrust::DotListing : TTrust::PlainListing;
    return holds ? dotted : plain;
}
