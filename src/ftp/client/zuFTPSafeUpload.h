#pragma once
// Storing a file over FTP so that a save never loses the server's copy, nor changes what the
// file is: its bytes become exactly the ones sent, its mode stays, and a symbolic link stays a
// link to the file that takes the bytes.
//
// The file is looked up in its folder's listing first (names that start with a dot included). A
// symbolic link is followed to its target (into the target's folder, eight links deep at most),
// and the target is the file stored. The bytes go to a new name beside that file,
// ".NAME.zentu-up-xxxxxxxx"; once the server has confirmed the whole upload and SIZE shows every
// byte sent there, the new file gets the old one's mode (SITE CHMOD, where the listing shows a
// mode) and takes the file's name by RNFR and RNTO. A server that refuses RNTO because the file
// exists gets the old file deleted first and the rename then; that leaves a moment without the
// file, and the client's status (what the FTP log shows) says so. A new file that the server did
// not keep whole, or a refused RNFR, leaves the site's file as it was; the temporary file is
// deleted as far as the server allows, and the error says where the new text is.
//
// Where the new name would change what the file is (its mode cannot be given to the new file, a
// link's target cannot be reached, the listing does not show the file), or where the folder
// refuses the new name at once, the bytes are stored into the file itself by a plain STOR, which
// keeps its mode and its links, after its old bytes have been downloaded whole. When that store
// fails or SIZE does not show every byte, the old bytes are stored back; when that fails too,
// they are handed to `keepOldText`, and the error names where they are.

#include <functional>
#include <string>
#include <string_view>

class TNetFTP;
class TStream;

// Keeps the old text of a file that a failed in-place store may have cut off: the name of the
// local file that holds it ("" when it could not be kept).
using TKeepOldText = std::function<std::string(std::string_view oldText)>;

// Uploads `source` from its position to its end as `name` in the current folder of the
// connected `client`, replacing the file of that name; the current folder is the same after.
// Raises what the client raises, with texts that say what became of the site's file and of the
// new text.
void PutReplacing(TNetFTP& client, TStream& source, const std::string& name, const TKeepOldText& keepOldText = {});

// True for a name PutReplacing gives its temporary files.
bool IsUploadTempName(const std::string& name);
