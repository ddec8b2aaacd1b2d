#pragma once
// The question put when a file is opened whose last save, written into the file itself, was
// killed on its way: the file may hold a mix of new and old text, and the copy of the old text
// that the save kept can put it back. Opening a file also has the leftover temporary files of
// killed saves in its folder removed, once per folder and away from the main thread.

#include <string>

class TLeftoverSweeper;

// When an interrupted save of `fileName` kept the file's old bytes, asks whether to restore them:
// Yes puts them back into the file (which keeps its links and owner), No keeps the file as it is.
// The copy goes either way. A failed restore raises EWriteError and keeps the copy. Only a copy
// that is the user's own is ever offered, never one of a save still under way (see
// SaveLeftovers.h); it stays held while the question is open.
void OfferInterruptedSave(const std::string& fileName);

// The sweeper of the running program, owned by the application object; null without one.
TLeftoverSweeper* ProgramLeftoverSweeper();
