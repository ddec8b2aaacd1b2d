#pragma once
// Local copies of remote files: each one a new file, readable by the user alone, in a new
// folder of its own (mode 0700) inside a root folder. The copy keeps the remote file's name,
// cut down to its last part, so nothing the server names ("../x", "/etc/x") can place a copy
// anywhere else, and no copy is ever written through a file that was there before.
//
// The root is either a private temporary folder that lives as long as the object (the copies
// that downloads open), or a lasting folder whose copies stay until someone removes them (the
// old text of a file stored in place on a server, which must outlive a crash or the program's
// end); a lasting copy's folder is named after the time it was made.

#include "ftp/client/zuFTPSafeUpload.h"

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <string_view>

class TFTPLocalCopies {
public:
    // Copies in a private temporary folder, removed with the object.
    TFTPLocalCopies();
    // Copies in `lastingFolder`, made (mode 0700) when the first copy needs it and never removed
    // here; "" keeps nothing.
    explicit TFTPLocalCopies(std::string lastingFolder);
    ~TFTPLocalCopies();
    TFTPLocalCopies(const TFTPLocalCopies&) = delete;
    TFTPLocalCopies& operator=(const TFTPLocalCopies&) = delete;

    // The folder of all copies ("" when it could not be made).
    std::string Folder() const;
    // Makes a new empty copy for the remote name and returns its full path. Raises
    // EFCreateError when it cannot be made.
    std::string NewCopy(std::string_view remoteName);
    // Writes the bytes into a new copy, synced to the disk, and returns its path. Raises
    // EFCreateError or EWriteError; a copy that failed is removed.
    std::string SaveCopy(std::string_view remoteName, std::string_view bytes);
    // Removes a copy made here, with its folder; other paths are left alone.
    void Release(const std::string& path);
    // A keeper of the old text of the remote file `remoteName` in copies made here.
    TOldTextKeeper KeeperFor(std::string remoteName);

private:
    // The root, made when it is lasting and not there yet; raises when it cannot be made.
    std::string Root();

    std::unique_ptr<QTemporaryDir> FTemporary;
    std::string FLasting;
};

// The last part of a remote name that a copy may carry: after the last "/" or "\", without
// NUL bytes; "." and ".." and an empty name become "download".
std::string LocalCopyName(std::string_view remoteName);

// Where the old texts of files stored in place on a server are kept: "Zentu/ftp-old-texts" in
// the user's data folder ("" when there is none).
std::string FTPOldTextFolder();
