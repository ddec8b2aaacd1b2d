#pragma once
// Listing a folder with the names that start with a dot (.htaccess, .user.ini, .env), which most
// servers show only when LIST is asked with "-a". A server that does not know the option refuses
// it, or takes it for a name: it lists a file named "-a" alone, or the files of a folder named
// "-a", or nothing. So the answer to "LIST -a" counts only where it holds every name the plain
// LIST holds. What a folder without a filter showed (with names to compare) stands for the rest of
// the connection: the option is trusted from then on, or the plain LIST alone is asked.

#include "ftp/client/zuFTPListing.h"

#include <string>
#include <vector>

class TNetFTP;

class TFTPDotListing {
public:
    // The entries of the client's current folder (LIST with `filter` as its argument when not
    // empty). Raises what the client raises for the plain LIST.
    std::vector<TFTPListItem> List(TNetFTP& client, const std::string& filter = {});
    // A new connection: what was learnt of the server is forgotten.
    void Forget() { FTrust = TTrust::Unknown; }

private:
    enum class TTrust { Unknown, DotListing, PlainListing };
    TTrust FTrust = TTrust::Unknown;
};
