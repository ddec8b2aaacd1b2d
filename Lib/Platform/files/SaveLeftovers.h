#pragma once
// What a save that was killed on its way leaves beside a file, and how it is dealt with.
//
// A save writes its bytes to a temporary file ".NAME.zentu-save-xxxxxxxx" (eight lower-case
// hexadecimal digits) beside the file, which the saving process holds locked. One killed on its
// way leaves that file behind. A leftover of this exact naming that is a regular file of ours,
// readable by us alone, older than this process and locked by nobody is removed by a sweep of its
// folder (TLeftoverSweeper, once per folder, away from any save); nothing else is ever removed:
// a user's own ".NAME.20261201" or ".NAME.deadbeef" is not the program's.
//
// A save that must write into the file itself (a file with several hard links, or whose owner
// cannot be kept) first puts a copy of the old bytes, synced to disk, in a new file
// ".NAME.zentu-old-xxxxxxxx" beside it, made exclusively under a name nobody else holds (so no
// file found there can block the save), and removes the copy once the new bytes are on disk.
// Where that copy could not be found again (a folder its user may write but not list) or not be
// made (a folder that takes no new files), it goes to "Zentu/interrupted-saves" in the user's data
// folder instead, as "DEVICE-INODE.NAME.zentu-old-xxxxxxxx". The saving process holds the copy
// locked from its first byte to its removal: a copy that someone holds belongs to a save under
// way, or to another process that is offering it, and is neither offered, restored nor removed.
// The copy begins with a record of what it copies: the file's device, inode and size, and what
// tells it from a later file on the same inode (an inode is reused at once for a new file): its
// birth time and inode generation, where the file system keeps them. Where it keeps neither, the
// copy's own time does: the save keeps it ahead of every change it makes to the file, so a copy
// older than the file's last change is not the file's. A copy is offered back only when it is
// ours: a regular file of our user, mode 0600, one link, locked by nobody, whose record names the
// very file and whose bytes are all there. A file planted there by someone else is never offered,
// nor read.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// The file a save of `fileName` replaces: `fileName`, or where its symbolic links lead. Raises
// EFCreateError "Cannot create file \"%s\". %s" when a link cannot be read or loops.
std::string SaveTarget(const std::string& fileName);

// A new temporary file for a save of `target`, beside it: made exclusively (never an existing
// name, never through a link), readable and writable by its owner only, and locked for as long as
// the handle is open. -1 with errno set on failure.
int MakeSaveTemp(const std::string& target, std::string& tempName);
// True for a name MakeSaveTemp gives (any file's).
bool IsSaveTempName(std::string_view name);

// Removes the leftover temporary files of saves of any file in `folder`.
void RemoveStaleSaveTempsIn(const std::string& folder);

// Where the old bytes start in an interrupted-save copy this build makes: after its record.
// (Copies of earlier builds have a record of 64 bytes, and are read too.)
constexpr off_t InterruptedSaveRecordSize = 128;
// Makes a new, empty interrupted-save copy for `target`, whose state before the save is `original`
// (the record is written, the old bytes are not yet), locked for as long as the handle is open:
// its handle, and its name in `copyName`; -1 with errno set on failure. The copy is made beside the
// target, or in the user's data folder where it could not be found or made there.
int MakeInterruptedSaveCopy(const std::string& target, const struct stat& original, std::string& copyName);
// Moves the time of the open copy `copy` ahead of the changes that a save or a restore makes to
// its file in the next seconds; called before each slice it writes there.
void KeepCopyAheadOfWrites(int copy);
// The most bytes written into a file between two calls of KeepCopyAheadOfWrites.
constexpr off_t CopyAheadSlice = off_t{1} << 20;

// What tells a file apart from a later one on the same inode, where its file system keeps it.
struct TFileOrigin {
    std::optional<timespec> Birth;
    std::optional<std::uint64_t> Generation;
};
// True when a copy whose record says `recorded`, last written at `copyWritten`, may hold the old
// bytes of the file that its inode now holds, which shows `now` and last changed at `changed`.
bool IsCopyOfTheFile(const TFileOrigin& recorded, const TFileOrigin& now, const timespec& changed,
                     const timespec& copyWritten);

// The copy of the old bytes an interrupted save of a file left, found when there is one that may
// be offered, and held open and locked for as long as this object lives: no other process offers,
// restores or removes it meanwhile. A copy of ours that was never finished (the save was killed
// before it touched the file) and that nobody holds is removed on the way.
class TInterruptedSaveCopy {
public:
    explicit TInterruptedSaveCopy(const std::string& fileName);
    ~TInterruptedSaveCopy();
    TInterruptedSaveCopy(const TInterruptedSaveCopy&) = delete;
    TInterruptedSaveCopy& operator=(const TInterruptedSaveCopy&) = delete;

    bool Found() const { return FHandle >= 0; }
    // The open copy (read only), its name, and where and how many old bytes it holds.
    int Handle() const { return FHandle; }
    const std::string& Name() const { return FName; }
    off_t Start() const { return FStart; }
    off_t OldSize() const { return FOldSize; }
    // Removes the copy, when its name still leads to it.
    void Remove();

private:
    // Looks in `folder` among the names that start with `prefix` (and are `length` bytes long,
    // unless 0); true when a copy to offer was found.
    bool FindIn(const std::string& folder, const std::string& prefix, size_t length, const struct stat& target,
                const TFileOrigin& origin);

    int FHandle = -1;
    std::string FName;
    off_t FStart = 0;
    off_t FOldSize = 0;
};

// True when an interrupted save of `fileName` left a copy of the file's old bytes that may be
// offered (RestoreInterruptedSave puts them back).
bool HasInterruptedSave(const std::string& fileName);
// Removes that copy and keeps the file as it is.
void DiscardInterruptedSave(const std::string& fileName);
