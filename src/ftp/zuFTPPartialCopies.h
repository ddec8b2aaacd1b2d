#pragma once
// What broken downloads left behind, kept for the next download of the same file to go on
// from: one file per remote file in a private folder, readable by the user alone. A copy is
// known by the account, the remote path and a stamp of the file as the server showed it (its
// size and time), so that a file that changed on the server is downloaded whole again. A copy is replaced
// only whole (written aside, then renamed over), so a failure while keeping one leaves the old
// one or none, never a mix.

#include "common/zuGuid.h"

#include <string>
#include <string_view>

class TFTPPartialCopies {
public:
    // Copies go into `folder` (made when needed; "" keeps nothing).
    explicit TFTPPartialCopies(std::string folder);

    // The bytes kept for the file with this stamp (letters, digits and "-"); empty when none.
    std::string Read(const TGUID& account, const std::string& remotePath, const std::string& stamp) const;
    // Keeps `bytes` for the file in place of whatever was kept for it; a failure keeps nothing.
    void Keep(const TGUID& account, const std::string& remotePath, const std::string& stamp, std::string_view bytes);
    // Forgets what was kept for the file, whatever its stamp.
    void Drop(const TGUID& account, const std::string& remotePath);

private:
    // The name every copy of the file starts with.
    std::string Stem(const TGUID& account, const std::string& remotePath) const;

    std::string FFolder;
};
