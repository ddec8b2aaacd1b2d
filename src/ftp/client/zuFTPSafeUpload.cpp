#include "ftp/client/zuFTPSafeUpload.h"

#include "ftp/client/zuFTPErrors.h"
#include "ftp/client/zuNetFTP.h"

#include "Platform/text/Format.h"

#include <QRandomGenerator>

#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view UploadMarker = ".zentu-up-";
constexpr size_t SuffixDigits = 8;

std::string UploadTempName(const std::string& name)
{
    char digits[SuffixDigits + 1] = {};
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(QRandomGenerator::system()->generate()));
    return "." + name + std::string(UploadMarker) + digits;
}

// Deletes the temporary file after a failure; a connection that is gone, or a refusal, leaves it.
void DeleteQuietly(TNetFTP& client, const std::string& name)
{
    if (!client.Connected())
        return;
    try {
        client.Delete(name);
    } catch (const ENetFTPError&) {
        // what cannot be deleted stays under its own name, never under the file's
    }
}

} // namespace

bool IsUploadTempName(const std::string& name)
{
    if (name.size() < 2 + UploadMarker.size() + SuffixDigits || name.front() != '.')
        return false;
    const std::string_view digits = std::string_view(name).substr(name.size() - SuffixDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos &&
           std::string_view(name).substr(name.size() - SuffixDigits - UploadMarker.size(), UploadMarker.size()) ==
               UploadMarker;
}

void PutReplacing(TNetFTP& client, TStream& source, const std::string& name)
{
    const std::string temp = UploadTempName(name);
    try {
        client.Put(source, temp);
    } catch (const ENetFTPAborted&) {
        throw;
    } catch (const ENetFTPError&) {
        DeleteQuietly(client, temp);
        throw;
    }
    try {
        client.Rename(temp, name);
        return;
    } catch (const ENetFTPReplyError& e) {
        // why: a server that renames only to a free name answers 5xx while the old file is there.
        if (e.Code() < 500 || client.Size(name) < 0) {
            DeleteQuietly(client, temp);
            throw;
        }
    } catch (const ENetFTPAborted&) {
        throw;
    } catch (const ENetFTPError&) {
        DeleteQuietly(client, temp);
        throw;
    }
    try {
        client.Delete(name);
    } catch (const ENetFTPError&) {
        DeleteQuietly(client, temp);
        throw;
    }
    if (client.Intercept.OnStatus)
        client.Intercept.OnStatus(Format("The server cannot rename over an existing file: %s was deleted before the new one took its name",
                      {name}));
    try {
        client.Rename(temp, name);
    } catch (const ENetFTPReplyError& e) {
        throw ENetFTPReplyError(Format("%s (the new file is kept as %s)", {e.Message(), temp}), e.Code());
    }
}
