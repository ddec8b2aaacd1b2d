#include "ftp/client/zuFTPSafeUpload.h"

#include "ftp/client/zuFTPDotListing.h"
#include "ftp/client/zuFTPErrors.h"
#include "ftp/client/zuNetFTP.h"

#include "Platform/files/Streams.h"
#include "Platform/text/Format.h"

#include <QRandomGenerator>

#include <cstdio>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view UploadMarker = ".zentu-up-";
constexpr size_t SuffixDigits = 8;
constexpr int MaxLinkDepth = 8;

std::string UploadTempName(const std::string& name)
{
    char digits[SuffixDigits + 1] = {};
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(QRandomGenerator::system()->generate()));
    return "." + name + std::string(UploadMarker) + digits;
}

// Deletes a file after a failure; a connection that is gone, or a refusal, leaves it. True when it
// is gone.
bool DeleteQuietly(TNetFTP& client, const std::string& name)
{
    if (!client.Connected())
        return false;
    try {
        client.Delete(name);
        return true;
    } catch (const ENetFTPError&) {
        // what cannot be deleted stays under its own name, never under the file's
        return false;
    }
}

// How a store into a new name ended when it did not replace the file.
enum class TRenameOutcome { roDone, roStoreInPlace };

// One save of a file over FTP (see zuFTPSafeUpload.h).
class TRemoteSave {
public:
    TRemoteSave(TNetFTP& client, TStream& source, const TKeepOldText& keepOldText)
        : FClient(client), FSource(source), FKeepOldText(keepOldText), FStart(source.Position()),
          FSent(source.Size() - FStart)
    {
    }

    void Run(const std::string& name)
    {
        std::string current = name;
        std::optional<TFTPListItem> entry = Lookup(current);
        std::string reason;
        // invariant: `current` names, in the folder the client is in, the file the bytes go to.
        for (int depth = 0; entry && entry->ItemType == TFTPItemType::ditSymbolicLink; ++depth) {
            if (depth == MaxLinkDepth || !FollowLink(*entry, current)) {
                reason = "its link's target cannot be reached";
                break;
            }
            entry = Lookup(current);
        }
        if (reason.empty() && !entry && FClient.Size(current) >= 0)
            reason = "the listing does not show it";
        if (reason.empty()) {
            std::optional<int> mode;
            if (entry && !entry->OwnerPermissions.empty())
                mode = PermissionValue(*entry);
            if (StoreByRename(current, mode, reason) == TRenameOutcome::roDone)
                return;
        }
        Status(Format("%s is stored in place: %s", {current, reason}));
        StoreInPlace(current);
    }

    // Changes back to the folder the save began in, where links led elsewhere.
    void ReturnHome()
    {
        if (FHome.empty() || !FClient.Connected())
            return;
        try {
            FClient.ChangeDir(FHome);
        } catch (const ENetFTPError&) {
            // the server took the folder or the connection away; the caller's next command says so
        }
    }

private:
    void Status(const std::string& text) const
    {
        if (FClient.Intercept.OnStatus)
            FClient.Intercept.OnStatus(text);
    }

    // The entry of `name` in the current folder; none when the listing does not show it or the
    // server refuses to list.
    std::optional<TFTPListItem> Lookup(const std::string& name)
    {
        std::vector<TFTPListItem> entries;
        try {
            entries = FListing.List(FClient);
        } catch (const ENetFTPReplyError&) {
            return std::nullopt;
        }
        for (TFTPListItem& entry : entries)
            if (entry.FileName == name)
                return std::move(entry);
        return std::nullopt;
    }

    // Goes where the link `entry` leads: its folder becomes the current one, `current` its name.
    // False when the server does not let it be reached.
    bool FollowLink(const TFTPListItem& entry, std::string& current)
    {
        const std::string& target = entry.LinkedItemName;
        const size_t slash = target.rfind('/');
        if (target.empty() || slash + 1 == target.size())
            return false;
        if (slash != std::string::npos) {
            try {
                if (FHome.empty())
                    FHome = FClient.RetrieveCurrentDir();
                FClient.ChangeDir(slash == 0 ? std::string("/") : target.substr(0, slash));
            } catch (const ENetFTPReplyError&) {
                return false;
            }
        }
        current = slash == std::string::npos ? target : target.substr(slash + 1);
        return true;
    }

    // What the server holds as `name`: its size, -1 when it shows no such file.
    std::int64_t StoredSize(const std::string& name)
    {
        const std::int64_t size = FClient.Size(name);
        if (size >= 0)
            return size;
        // why: some servers answer SIZE only for some files; the listing tells too.
        const std::optional<TFTPListItem> entry = Lookup(name);
        return entry && entry->ItemType == TFTPItemType::ditFile ? entry->Size : -1;
    }

    // True when the server holds every byte sent as `name` (in ASCII mode, where line ends may
    // change on the way, that it holds the file). `held` is what it holds.
    bool Verified(const std::string& name, std::int64_t sent, std::int64_t& held)
    {
        held = StoredSize(name);
        return held >= 0 && (FClient.TransferType() == TFTPTransferType::ftASCII || held == sent);
    }

    // Where the new text is after the temporary file `temp` was given up.
    std::string NewTextAfter(const std::string& temp)
    {
        return DeleteQuietly(FClient, temp) ? std::string("the new text was not stored")
                                            : Format("the new text is left as %s", {temp});
    }

    TRenameOutcome StoreByRename(const std::string& name, std::optional<int> mode, std::string& reason)
    {
        const std::string temp = UploadTempName(name);
        try {
            FClient.Put(FSource, temp);
        } catch (const ENetFTPAborted&) {
            throw;
        } catch (const ENetFTPReplyError& e) {
            // why: a folder that takes no new files refuses the name before the first byte,
            // while the file itself may still be written.
            if (FSource.Position() == FStart && (e.Code() == 450 || e.Code() == 550 || e.Code() == 553)) {
                reason = Format("the folder refuses the new name %s (%s)", {temp, e.Message()});
                return TRenameOutcome::roStoreInPlace;
            }
            DeleteQuietly(FClient, temp);
            throw;
        } catch (const ENetFTPError&) {
            DeleteQuietly(FClient, temp);
            throw;
        }
        std::int64_t held = -1;
        if (!Verified(temp, FSent, held)) {
            const std::string kept = held < 0 ? Format("The server did not keep the upload %s", {temp})
                                              : Format("The server kept %d of the %d bytes uploaded to %s", {held, FSent, temp});
            throw ENetFTPError(Format("%s; %s is unchanged and %s", {kept, name, NewTextAfter(temp)}));
        }
        if (mode && !GiveMode(temp, *mode)) {
            DeleteQuietly(FClient, temp);
            reason = Format("the server cannot give the new file the mode %03d", {*mode});
            return TRenameOutcome::roStoreInPlace;
        }
        try {
            FClient.SendCmd("RNFR " + temp, {350});
        } catch (const ENetFTPAborted&) {
            throw;
        } catch (const ENetFTPReplyError& e) {
            throw ENetFTPReplyError(Format("%s (%s is unchanged and %s)", {e.Message(), name, NewTextAfter(temp)}), e.Code());
        } catch (const ENetFTPError&) {
            DeleteQuietly(FClient, temp);
            throw;
        }
        try {
            FClient.SendCmd("RNTO " + name, {250});
            return TRenameOutcome::roDone;
        } catch (const ENetFTPAborted&) {
            throw;
        } catch (const ENetFTPReplyError& e) {
            // why: a server that renames only to a free name answers 5xx while the old file is
            // there; only then, and with the new file verified beside it, may the old one go.
            if (e.Code() < 500 || FClient.Size(name) < 0)
                throw ENetFTPReplyError(Format("%s (%s is unchanged and %s)", {e.Message(), name, NewTextAfter(temp)}),
                                        e.Code());
        } catch (const ENetFTPError&) {
            DeleteQuietly(FClient, temp);
            throw;
        }
        ReplaceDeletingFirst(temp, name);
        return TRenameOutcome::roDone;
    }

    // Gives `temp` the mode `mode`; false when the server neither sets it nor gave it already.
    bool GiveMode(const std::string& temp, int mode)
    {
        try {
            FClient.Site(Format("CHMOD %03d %s", {mode, temp}));
            return true;
        } catch (const ENetFTPReplyError&) {
            // why: a server that lets nobody set modes may give new files that mode by itself.
            const std::optional<TFTPListItem> entry = Lookup(temp);
            return entry && !entry->OwnerPermissions.empty() && PermissionValue(*entry) == mode;
        }
    }

    void ReplaceDeletingFirst(const std::string& temp, const std::string& name)
    {
        try {
            FClient.Delete(name);
        } catch (const ENetFTPError&) {
            DeleteQuietly(FClient, temp);
            throw;
        }
        Status(Format("The server cannot rename over an existing file: %s was deleted before the new one took its name", {name}));
        try {
            FClient.Rename(temp, name);
        } catch (const ENetFTPReplyError& e) {
            throw ENetFTPReplyError(Format("%s (the new file is kept as %s)", {e.Message(), temp}), e.Code());
        }
    }

    // A plain STOR into the file itself, its old bytes downloaded first and stored back when the
    // store fails.
    void StoreInPlace(const std::string& name)
    {
        TMemoryStream old;
        const std::int64_t announced = FClient.Size(name);
        // invariant: nothing is sent into the file before its old bytes are here, whole.
        const bool exists = announced >= 0 || Lookup(name).has_value();
        if (exists) {
            try {
                FClient.Get(name, old, false, announced);
            } catch (const ENetFTPAborted&) {
                throw;
            } catch (const ENetFTPError& e) {
                throw ENetFTPError(Format("%s is unchanged: its old text could not be downloaded before the new text "
                                          "replaced it (%s)",
                                          {name, e.Message()}));
            }
            if (announced >= 0 && FClient.TransferType() == TFTPTransferType::ftBinary && old.Size() != announced)
                throw ENetFTPError(Format("%s is unchanged: the server sent %d of its %d bytes before the new text "
                                          "replaced it",
                                          {name, old.Size(), announced}));
        }
        FSource.SetPosition(FStart);
        std::string failure;
        try {
            FClient.Put(FSource, name);
            std::int64_t held = -1;
            if (Verified(name, FSent, held))
                return;
            failure = Format("The server kept %d of the %d bytes stored into %s", {held, FSent, name});
        } catch (const ENetFTPAborted& e) {
            throw ENetFTPAborted(Format("%s (%s)", {e.Message(), OldTextAfterFailure(name, old, exists)}));
        } catch (const ENetFTPError& e) {
            failure = e.Message();
        }
        if (!exists) {
            DeleteQuietly(FClient, name);
            throw ENetFTPError(failure);
        }
        if (PutBack(name, old))
            throw ENetFTPError(Format("%s (the old text of %s was put back)", {failure, name}));
        throw ENetFTPError(Format("%s (%s)", {failure, OldTextAfterFailure(name, old, exists)}));
    }

    // Stores the old bytes back into `name`; true when the server holds them all again.
    bool PutBack(const std::string& name, TMemoryStream& old)
    {
        if (!FClient.Connected())
            return false;
        old.SetPosition(0);
        try {
            FClient.Put(old, name);
            std::int64_t held = -1;
            return Verified(name, old.Size(), held);
        } catch (const ENetFTPError&) {
            return false;
        }
    }

    // What became of the old text of `name` after an in-place store failed and it could not be
    // stored back.
    std::string OldTextAfterFailure(const std::string& name, const TMemoryStream& old, bool exists)
    {
        if (!exists)
            return Format("%s was a new file", {name});
        std::string kept;
        try {
            kept = FKeepOldText ? FKeepOldText(old.View()) : std::string();
        } catch (const std::exception&) {
            kept.clear();
        }
        if (kept.empty())
            return Format("%s on the server may be cut off, and its old text could not be kept", {name});
        return Format("%s on the server may be cut off; its old text is kept in %s", {name, kept});
    }

    TNetFTP& FClient;
    TStream& FSource;
    const TKeepOldText& FKeepOldText;
    const std::int64_t FStart;
    const std::int64_t FSent;
    TFTPDotListing FListing;
    // The folder the save began in, once links led away from it.
    std::string FHome;
};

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

void PutReplacing(TNetFTP& client, TStream& source, const std::string& name, const TKeepOldText& keepOldText)
{
    TRemoteSave save(client, source, keepOldText);
    try {
        save.Run(name);
    } catch (...) {
        save.ReturnHome();
        throw;
    }
    save.ReturnHome();
}
