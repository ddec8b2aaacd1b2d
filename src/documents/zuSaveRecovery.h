#pragma once
// The question put when a file is opened whose last save, written into the file itself, was
// killed on its way: the file may hold a mix of new and old text, and the copy of the old text
// that the save kept can put it back.

#include <string>

// When an interrupted save of `fileName` kept the file's old bytes, asks whether to restore them:
// Yes puts them back into the file (which keeps its links and owner), No keeps the file as it is.
// The copy goes either way. A failed restore raises EWriteError and keeps the copy.
void OfferInterruptedSave(const std::string& fileName);
