#pragma once
// Storing a file over FTP so that a save never loses the server's copy, nor changes what the
// file is: its bytes become exactly the ones sent, its owner, group, mode and links stay, and a
// symbolic link stays a link to the file that takes the bytes.
//
// The file is looked up in its folder's listing first (names that start with a dot included). A
// symbolic link is followed to its target (into the target's folder, eight links deep at most),
// and the target is the file stored. The bytes go to a new name beside that file,
// ".NAME.zentu-up-xxxxxxxx", which takes the file's name by RNFR and RNTO only where that gives
// provably the same file: the listing shows the file plain (one link, a mode of "r", "w", "x"
// alone, no access list) and writable by its owner; the new file is listed with the same owner
// and group, so the login owns the file; and the new file takes the file's mode (SITE CHMOD) in
// a way the listing follows: a listing that shows every file with one mode is not believed. The
// rename happens only once the server has confirmed the whole upload and SIZE shows every byte
// sent there. The site's file is never deleted: a new file that the server did not keep whole,
// or a refused RNFR, leaves it as it was; the temporary file is deleted as far as the server
// allows, and the error says where the new text is.
//
// Everywhere else (the file is not provably the same after a rename, a link's target cannot be
// reached, the listing does not show the file, the folder refuses the new name, the server
// refuses the rename) the bytes are stored into the file itself by a plain STOR, which keeps
// what the file is. Before that its old bytes are downloaded whole and handed to the keeper,
// which keeps them where they outlast the program; no keeper that can keep them, no store. A
// STOR the server refuses at once (450, 532, 550, 553) leaves the file untouched: nothing more
// is sent, and the error says so in the server's words. When the store fails later or SIZE does
// not show every byte, the old bytes are stored back; when that fails too, the error names
// where the keeper holds them. A mode the server changed while it stored (set-id bits go when
// a file is written) is set back by SITE CHMOD where the server allows it.

#include <functional>
#include <string>
#include <string_view>

class TNetFTP;
class TStream;

// Where an in-place store keeps the old text of the file while it replaces it.
struct TOldTextKeeper {
    // Writes the old text into a new file that lasts and returns its path; raises when it cannot.
    std::function<std::string(std::string_view oldText)> Keep;
    // Removes a file Keep wrote, once the server holds a whole text again.
    std::function<void(const std::string& path)> Release;
};

// Uploads `source` from its position to its end as `name` in the current folder of the
// connected `client`, replacing the file of that name; the current folder is the same after.
// Raises what the client raises, with texts that say what became of the site's file and of the
// new text. Without a keeper the old text of an in-place store is held in memory alone.
void PutReplacing(TNetFTP& client, TStream& source, const std::string& name, const TOldTextKeeper& keeper = {});

// True for a name PutReplacing gives its temporary files.
bool IsUploadTempName(const std::string& name);
