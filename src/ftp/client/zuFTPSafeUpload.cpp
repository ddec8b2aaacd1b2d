#include "ftp/client/zuFTPSafeUpload.h"

#include "ftp/client/zuFTPDotListing.h"
#include "ftp/client/zuFTPErrors.h"
#include "ftp/client/zuFTPListing.h"
#include "ftp/client/zuNetFTP.h"

#include "Platform/files/Streams.h"
#include "Platform/text/Format.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view UploadMarker = ".zentu-up-";
constexpr size_t SuffixDigits = 8;
constexpr int MaxLinkDepth = 8;
// Answers to STOR itself that refuse the file before it is opened, so it stays as it was.
constexpr int UntouchedRefusals[] = {450, 532, 550, 553};

bool LeavesFileUntouched(int code)
{
    return std::find(std::begin(UntouchedRefusals), std::end(UntouchedRefusals), code) != std::end(UntouchedRefusals);
}

std::string UploadTempName(const std::string& name)
{
    char digits[SuffixDigits + 1] = {};
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(QRandomGenerator::system()->generate()));
    return "." + name + std::string(UploadMarker) + digits;
}

// SITE CHMOD's argument: three digits, four with a set-id or sticky bit.
std::string ModeArgument(int mode)
{
    return Format(mode >= 1000 ? "%d" : "%03d", {mode});
}

// A mode unlike `mode` (which lets its owner write) that takes rights away: the owner's alone,
// or the owner's without write.
int NarrowerMode(int mode)
{
    return mode % 100 != 0 ? mode / 100 * 100 : mode - 200;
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
// What a SITE CHMOD of the new file came to.
enum class TModeOutcome { moShown, moRefused, moNotShown };

// One save of a file over FTP (see zuFTPSafeUpload.h).
class TRemoteSave {
public:
    TRemoteSave(TNetFTP& client, TStream& source, const TOldTextKeeper& keeper)
        : FClient(client), FSource(source), FKeeper(keeper), FStart(source.Position()), FSent(source.Size() - FStart)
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
        if (reason.empty() && entry)
            reason = WhyNoRename(*entry);
        if (reason.empty() && StoreByRename(current, entry ? &*entry : nullptr, reason) == TRenameOutcome::roDone)
            return;
        Status(Format("%s is stored in place: %s", {current, reason}));
        StoreInPlace(current, entry);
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

    // Why a new file renamed over `file` could not be the same file, as far as its own entry
    // tells; "" when only the new file's entry can tell.
    static std::string WhyNoRename(const TFTPListItem& file)
    {
        if (file.ItemType != TFTPItemType::ditFile)
            return "the listing does not show it as a file";
        if (file.ModeText.empty())
            return "the listing shows no mode for it";
        const std::optional<int> mode = FullPermissionValue(file);
        if (mode && *mode >= 1000)
            return Format("its mode %s has set-id or sticky bits", {file.ModeText.substr(1)});
        if (!mode || file.ModeText.size() != 10)
            return Format("the listing shows its mode as %s", {file.ModeText});
        if (file.LinkCount != 1)
            return file.LinkCount > 1 ? Format("it has %d links", {file.LinkCount})
                                      : std::string("the listing shows no link count for it");
        if (file.OwnerName.empty() || file.GroupName.empty())
            return "the listing shows no owner and group for it";
        if (file.OwnerPermissions[1] != 'w')
            return Format("its mode %s does not let its owner write it", {PermissionText(file)});
        return {};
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

    // Uploads to a new name and renames it over `name`, whose entry is `file` (none for a new
    // file).
    TRenameOutcome StoreByRename(const std::string& name, const TFTPListItem* file, std::string& reason)
    {
        const std::string temp = UploadTempName(name);
        try {
            FClient.Put(FSource, temp);
        } catch (const ENetFTPAborted&) {
            throw;
        } catch (const ENetFTPStoreRefused& e) {
            // why: a folder that takes no new files refuses the name, while the file itself may
            // still be written.
            if (LeavesFileUntouched(e.Code())) {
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
        if (file && !BecomesTheSameFile(temp, *file, reason)) {
            DeleteQuietly(FClient, temp);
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
            // why: the site's file is never deleted to make room; it takes the text itself.
            if (file) {
                DeleteQuietly(FClient, temp);
                reason = Format("the server refuses to rename the new file over it (%s)", {e.Message()});
                return TRenameOutcome::roStoreInPlace;
            }
            throw ENetFTPReplyError(Format("%s (%s)", {e.Message(), NewTextAfter(temp)}), e.Code());
        } catch (const ENetFTPError&) {
            DeleteQuietly(FClient, temp);
            throw;
        }
    }

    // True when `temp`, renamed, would be the file `file` is: the listing shows it with the
    // same owner and group, and with the file's mode once it was given that mode.
    bool BecomesTheSameFile(const std::string& temp, const TFTPListItem& file, std::string& reason)
    {
        const std::optional<TFTPListItem> made = Lookup(temp);
        if (!made || made->OwnerName.empty() || made->GroupName.empty()) {
            reason = "the listing does not show the new file's owner and group";
            return false;
        }
        if (made->OwnerName != file.OwnerName || made->GroupName != file.GroupName) {
            reason = Format("a new file would belong to %s:%s, not to %s:%s",
                            {made->OwnerName, made->GroupName, file.OwnerName, file.GroupName});
            return false;
        }
        const int mode = FullPermissionValue(file).value_or(0);
        // why: a listing may show every file with one made-up mode; it tells the real one only
        // where it follows a change.
        if (FullPermissionValue(*made) == mode) {
            const int probe = NarrowerMode(mode);
            switch (GiveMode(temp, probe)) {
            case TModeOutcome::moShown:
                break;
            case TModeOutcome::moRefused:
                reason = Format("the server does not let the new file's mode be set (to %03d), so its listed mode "
                                "proves nothing",
                                {probe});
                return false;
            case TModeOutcome::moNotShown:
                reason = Format("the listing does not follow a change of the new file's mode (to %03d), so it may "
                                "not show the real modes",
                                {probe});
                return false;
            }
        }
        switch (GiveMode(temp, mode)) {
        case TModeOutcome::moShown:
            return true;
        case TModeOutcome::moRefused:
            reason = Format("the server cannot give the new file the mode %03d", {mode});
            return false;
        case TModeOutcome::moNotShown:
            reason = Format("the listing does not show the new file with the mode %03d", {mode});
            return false;
        }
        return false;
    }

    // Gives `name` the mode `mode` and looks whether the listing shows it so.
    TModeOutcome GiveMode(const std::string& name, int mode)
    {
        try {
            FClient.Site("CHMOD " + ModeArgument(mode) + " " + name);
        } catch (const ENetFTPAborted&) {
            throw;
        } catch (const ENetFTPReplyError&) {
            return TModeOutcome::moRefused;
        }
        const std::optional<TFTPListItem> entry = Lookup(name);
        return entry && entry->ModeText.size() == 10 && FullPermissionValue(*entry) == mode ? TModeOutcome::moShown
                                                                                             : TModeOutcome::moNotShown;
    }

    // Sets the mode `before` showed back where the store changed it (a set-id bit goes when a
    // file is written).
    void KeepMode(const std::string& name, const std::optional<TFTPListItem>& before)
    {
        const std::optional<int> mode = before ? FullPermissionValue(*before) : std::nullopt;
        if (!mode)
            return;
        const std::optional<TFTPListItem> now = Lookup(name);
        if (!now || FullPermissionValue(*now) == mode)
            return;
        if (GiveMode(name, *mode) != TModeOutcome::moShown)
            Status(Format("The server changed the mode of %s from %s to %s as it stored it, and does not let it be "
                          "set back",
                          {name, PermissionText(*before), PermissionText(*now)}));
    }

    // A plain STOR into the file itself, its old bytes downloaded and kept first and stored back
    // when the store fails. `before` is the file's entry where the listing showed it.
    void StoreInPlace(const std::string& name, const std::optional<TFTPListItem>& before)
    {
        TMemoryStream old;
        const std::int64_t announced = FClient.Size(name);
        // invariant: nothing is sent into the file before its old bytes are here, whole, and kept.
        const bool exists = announced >= 0 || before || Lookup(name).has_value();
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
        std::string kept;
        if (exists && FKeeper.Keep) {
            try {
                kept = FKeeper.Keep(old.View());
            } catch (const std::exception& e) {
                throw ENetFTPError(Format("%s is unchanged: its old text could not be kept before the new text "
                                          "replaced it (%s)",
                                          {name, std::string(e.what())}));
            }
        }
        FSource.SetPosition(FStart);
        std::string failure;
        try {
            FClient.Put(FSource, name);
            std::int64_t held = -1;
            if (Verified(name, FSent, held)) {
                Release(kept);
                KeepMode(name, before);
                return;
            }
            failure = Format("The server kept %d of the %d bytes stored into %s", {held, FSent, name});
        } catch (const ENetFTPAborted& e) {
            throw ENetFTPAborted(Format("%s (%s)", {e.Message(), OldTextAfterFailure(name, kept, exists)}));
        } catch (const ENetFTPStoreRefused& e) {
            // why: a refusal before the file is opened leaves it whole; anything sent now could
            // only harm it.
            if (LeavesFileUntouched(e.Code())) {
                Release(kept);
                throw ENetFTPStoreRefused(Format("The server refused to store %s (%s); %s",
                                                 {name, e.Message(),
                                                  exists ? name + " on the server is unchanged"
                                                         : std::string("nothing was stored")}),
                                          e.Code());
            }
            failure = e.Message();
        } catch (const ENetFTPError& e) {
            failure = e.Message();
        }
        if (!exists) {
            DeleteQuietly(FClient, name);
            throw ENetFTPError(failure);
        }
        if (PutBack(name, old)) {
            Release(kept);
            KeepMode(name, before);
            throw ENetFTPError(Format("%s (the old text of %s was put back)", {failure, name}));
        }
        throw ENetFTPError(Format("%s (%s)", {failure, OldTextAfterFailure(name, kept, exists)}));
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

    // Removes the kept copy of an old text the server holds whole again.
    void Release(const std::string& kept) const
    {
        if (kept.empty() || !FKeeper.Release)
            return;
        try {
            FKeeper.Release(kept);
        } catch (const std::exception&) {
            // a copy that stays is only one copy too many
        }
    }

    // What became of the old text of `name` after an in-place store failed and it could not be
    // stored back; `kept` is where it was kept.
    static std::string OldTextAfterFailure(const std::string& name, const std::string& kept, bool exists)
    {
        if (!exists)
            return Format("%s was a new file", {name});
        if (kept.empty())
            return Format("%s on the server may be cut off, and its old text could not be kept", {name});
        return Format("%s on the server may be cut off; its old text is kept in %s", {name, kept});
    }

    TNetFTP& FClient;
    TStream& FSource;
    const TOldTextKeeper& FKeeper;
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

void PutReplacing(TNetFTP& client, TStream& source, const std::string& name, const TOldTextKeeper& keeper)
{
    TRemoteSave save(client, source, keeper);
    try {
        save.Run(name);
    } catch (...) {
        save.ReturnHome();
        throw;
    }
    save.ReturnHome();
}
