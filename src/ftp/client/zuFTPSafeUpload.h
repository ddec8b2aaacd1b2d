#pragma once
// Storing a file over FTP so that a failed upload never leaves the server's copy cut off: the
// bytes go to a new name beside the file, ".NAME.zentu-up-xxxxxxxx", which takes the file's name
// only once the server has confirmed the whole upload. A server that refuses to rename over an
// existing file gets the old file deleted first and the rename then; that leaves a moment without
// the file, and the client's status (what the FTP log shows) says so. On any failure before that, the old file is as it was and
// the temporary one is deleted as far as the server allows.

#include <string>

class TNetFTP;
class TStream;

// Uploads `source` from its position to its end as `name` in the current folder of the
// connected `client`, replacing the file of that name. Raises what the client raises; when the
// old file is gone and the rename still fails, ENetFTPReplyError with a text that names where the
// new bytes are.
void PutReplacing(TNetFTP& client, TStream& source, const std::string& name);

// True for a name PutReplacing gives its temporary files.
bool IsUploadTempName(const std::string& name);
