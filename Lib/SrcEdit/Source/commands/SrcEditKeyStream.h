#pragma once
// How an editor's key bindings are kept in a form stream: the differences from a reference set
// as the two properties "RemovedKeystrokes" and "AddedKeystrokes", each a collection of items
// with their published Command, ShortCut and ShortCut2, written and read through the platform's
// property writer and reader like every other published property.

#include "SrcEdit/Source/commands/SrcEditKeyCmds.h"

#include <string>

class TReader;
class TWriter;

// The value of "RemovedKeystrokes": the reference's bindings that `keys` no longer has (same
// ShortCut pair and Command), as a collection.
void WriteRemovedKeystrokes(TWriter& writer, const TSrcEditKeyStrokes& keys, const TSrcEditKeyStrokes& reference);
// The value of "AddedKeystrokes": the bindings of `keys` that the reference lacks.
void WriteAddedKeystrokes(TWriter& writer, const TSrcEditKeyStrokes& keys, const TSrcEditKeyStrokes& reference);

// Reads a "RemovedKeystrokes" value: each item read frees the binding of `keys` with the same
// ShortCut pair when it has the same Command. A value that is not a collection is passed over.
// A damaged value raises EReadError and leaves `keys` as they were.
void ReadRemovedKeystrokes(TReader& reader, TSrcEditKeyStrokes& keys);
// Reads an "AddedKeystrokes" value: each item read is appended to `keys` as a copy.
void ReadAddedKeystrokes(TReader& reader, TSrcEditKeyStrokes& keys);

// Writes both named properties when `keys` differ from `reference` (item by item); nothing
// when they are equal. Returns whether anything was written.
bool WriteKeystrokeProperties(TWriter& writer, const TSrcEditKeyStrokes& keys, const TSrcEditKeyStrokes& reference);
// Reads the value of the property `name` into `keys` (which start from the reference, normally
// the defaults) when it is one of the two; false, with nothing read, for any other name.
bool ReadKeystrokeProperty(const std::string& name, TReader& reader, TSrcEditKeyStrokes& keys);
