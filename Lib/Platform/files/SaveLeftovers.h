#pragma once
// What a save that was killed on its way leaves beside a file, and how it is dealt with.
//
// A save writes its bytes to a temporary file ".NAME.xxxxxxxx" (eight hexadecimal digits) beside
// the file, which the saving process holds locked. One killed on its way leaves that file behind.
// A leftover of this exact naming that is a regular file of ours, readable by us alone, older than
// this process and locked by nobody is removed at the next save beside it, and in the settings
// folder at start; nothing else is ever removed.
//
// A save that must write into the file itself (a file with several hard links, or whose owner
// cannot be kept) first puts a copy of the old bytes, synced to disk, in ".NAME.zentu-old" beside
// it, and removes the copy once the new bytes are on disk. A copy found when the file is opened
// means that such a save was interrupted: the file may hold a mix of old and new text, and the
// copy can restore it.

#include <string>

// The file a save of `fileName` replaces: `fileName`, or where its symbolic links lead. Raises
// EFCreateError "Cannot create file \"%s\". %s" when a link cannot be read or loops.
std::string SaveTarget(const std::string& fileName);

// A new temporary file for a save of `target`, beside it: made exclusively (never an existing
// name, never through a link), readable and writable by its owner only, and locked for as long as
// the handle is open. -1 with errno set on failure.
int MakeSaveTemp(const std::string& target, std::string& tempName);

// Removes the leftover temporary files of saves of `target` beside it.
void RemoveStaleSaveTemps(const std::string& target);
// Removes the leftover temporary files of saves of any file in `folder`.
void RemoveStaleSaveTempsIn(const std::string& folder);

// Where a save that writes `target` in place keeps the old bytes.
std::string InterruptedSaveCopyName(const std::string& target);
// True when an interrupted save of `fileName` left a copy of the file's old bytes
// (RestoreInterruptedSave puts them back).
bool HasInterruptedSave(const std::string& fileName);
// Removes the copy and keeps the file as it is.
void DiscardInterruptedSave(const std::string& fileName);
