// Key-binding differences as properties of a form stream.

#include "SrcEdit/Source/commands/SrcEditKeyStream.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/PropertyStream.h"
#include "Platform/text/Format.h"

#include <cstdint>

namespace {

// The names under which the differences are written and recognized by ReadKeystrokeProperty.
const char* const RemovedName = "RemovedKeystrokes";
const char* const AddedName = "AddedKeystrokes";

// Each item is a list: Command as a name when the command has one, otherwise as its number;
// shortcuts of zero are omitted.
void WriteItem(TWriter& writer, const TSrcEditKeyStroke& item)
{
    writer.WriteListBegin();
    writer.WritePropName("Command");
    std::string name;
    if (EditorCommandToName(item.Command(), name))
        writer.WriteIdent(name);
    else
        writer.WriteInteger(item.Command());
    if (item.ShortCut() != 0) {
        writer.WritePropName("ShortCut");
        writer.WriteInteger(item.ShortCut());
    }
    if (item.ShortCut2() != 0) {
        writer.WritePropName("ShortCut2");
        writer.WriteInteger(item.ShortCut2());
    }
    writer.WriteListEnd();
}

void WriteCollection(TWriter& writer, const TSrcEditKeyStrokes& items)
{
    const TPropPathScope noPath(writer);
    writer.WriteCollectionBegin();
    for (int i = 0; i < items.Count(); ++i)
        WriteItem(writer, *items.Items(i));
    writer.WriteListEnd();
}

[[noreturn]] void InvalidValue()
{
    throw EReadError("Invalid property value");
}

// A 16-bit value of an item: an integer from 0 to 65535.
std::uint16_t ReadWord(TReader& reader)
{
    // Values outside 0..65535 raise, e.g. 70000 or -1.
    const std::int32_t value = reader.ReadInteger();
    if (value < 0 || value > 0xFFFF)
        InvalidValue();
    return static_cast<std::uint16_t>(value);
}

TSrcEditorCommand ReadCommand(TReader& reader)
{
    // An identifier must name a known command; anything else is read as a 16-bit number.
    if (reader.NextValue() != TValueType::vaIdent)
        return static_cast<TSrcEditorCommand>(ReadWord(reader));
    TSrcEditorCommand command = ecNone;
    if (!NameToEditorCommand(reader.ReadIdent(), command))
        InvalidValue();
    return command;
}

// Reads a collection value into `items` (appending); false, with the value passed over, when
// the next value is not a collection.
bool ReadCollection(TReader& reader, TSrcEditKeyStrokes& items)
{
    // Passing over a non-collection keeps the reader in step for the properties after it.
    if (reader.NextValue() != TValueType::vaCollection) {
        reader.SkipValue();
        return false;
    }
    reader.ReadValue();
    while (!reader.EndOfList()) {
        reader.ReadListBegin();
        TSrcEditKeyStroke* item = items.Add();
        // An item's properties may come in any order; an unknown one raises.
        while (!reader.EndOfList()) {
            const std::string property = reader.ReadStr();
            if (property == "Command")
                item->SetCommand(ReadCommand(reader));
            else if (property == "ShortCut")
                item->SetShortCut(ReadWord(reader));
            else if (property == "ShortCut2")
                item->SetShortCut2(ReadWord(reader));
            else
                throw EReadError(Format("Property %s does not exist", {property}));
        }
        reader.ReadListEnd();
    }
    reader.ReadListEnd();
    return true;
}

bool SameCommandAt(const TSrcEditKeyStrokes& keys, int index, TSrcEditorCommand command)
{
    // A negative index means no binding has that shortcut pair.
    return index >= 0 && keys.Items(index)->Command() == command;
}

} // namespace

void WriteRemovedKeystrokes(TWriter& writer, const TSrcEditKeyStrokes& keys, const TSrcEditKeyStrokes& reference)
{
    // Keeps the reference bindings whose shortcut pair is not bound to the same command in `keys`;
    // walking backwards lets Delete run without shifting unvisited items.
    TSrcEditKeyStrokes removed;
    removed.Assign(reference);
    for (int i = removed.Count() - 1; i >= 0; --i) {
        const TSrcEditKeyStroke* item = removed.Items(i);
        if (SameCommandAt(keys, keys.FindShortCutPair(item->ShortCut(), item->ShortCut2()), item->Command()))
            removed.Delete(i);
    }
    WriteCollection(writer, removed);
}

void WriteAddedKeystrokes(TWriter& writer, const TSrcEditKeyStrokes& keys, const TSrcEditKeyStrokes& reference)
{
    TSrcEditKeyStrokes added;
    // Collects bindings of `keys` whose pair is not bound to the same command in the reference:
    // reference Ctrl+S to Save and keys Ctrl+S to Find write Ctrl+S to Save as removed and Ctrl+S
    // to Find as added.
    for (int i = 0; i < keys.Count(); ++i) {
        const TSrcEditKeyStroke* item = keys.Items(i);
        if (!SameCommandAt(reference, reference.FindShortCutPair(item->ShortCut(), item->ShortCut2()),
                           item->Command()))
            added.Add()->Assign(*item);
    }
    WriteCollection(writer, added);
}

void ReadRemovedKeystrokes(TReader& reader, TSrcEditKeyStrokes& keys)
{
    TSrcEditKeyStrokes removed;
    if (!ReadCollection(reader, removed))
        return;
    for (int i = 0; i < removed.Count(); ++i) {
        const TSrcEditKeyStroke* item = removed.Items(i);
        // A binding is deleted only while its pair still maps to the same command.
        const int index = keys.FindShortCutPair(item->ShortCut(), item->ShortCut2());
        if (SameCommandAt(keys, index, item->Command()))
            keys.Delete(index);
    }
}

void ReadAddedKeystrokes(TReader& reader, TSrcEditKeyStrokes& keys)
{
    TSrcEditKeyStrokes added;
    if (!ReadCollection(reader, added))
        return;
    // Added bindings are appended after the existing ones.
    for (int i = 0; i < added.Count(); ++i)
        keys.Add()->Assign(*added.Items(i));
}

bool WriteKeystrokeProperties(TWriter& writer, const TSrcEditKeyStrokes& keys, const TSrcEditKeyStrokes& reference)
{
    // Equal bindings write nothing; the result says whether properties were written.
    if (keys.SameBindings(reference))
        return false;
    writer.WritePropName(RemovedName);
    WriteRemovedKeystrokes(writer, keys, reference);
    writer.WritePropName(AddedName);
    WriteAddedKeystrokes(writer, keys, reference);
    return true;
}

bool ReadKeystrokeProperty(const std::string& name, TReader& reader, TSrcEditKeyStrokes& keys)
{
    // Other names return false so the caller can handle them.
    if (name == RemovedName)
        ReadRemovedKeystrokes(reader, keys);
    else if (name == AddedName)
        ReadAddedKeystrokes(reader, keys);
    else
        return false;
    return true;
}
