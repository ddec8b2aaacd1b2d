// Key bindings in form streams: "RemovedKeystrokes" and "AddedKeystrokes" relative to the
// defaults, their byte layout in the platform's property stream and the round trip through it.

#include "SrcEdit/Source/commands/SrcEditKeyStream.h"

#include "Platform/files/PropertyStream.h"
#include "Platform/files/Streams.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Checks how a key-binding set is stored as two collection properties: one lists the bindings
// dropped from the defaults, the other the bindings added to them. The fixture keeps a default set
// as Reference and a second default set, Keys, that each test edits. The helpers build the
// expected bytes by hand, so the writers can be compared byte for byte. RoundTrip feeds the
// written properties back through ReadKeystrokeProperty into a fresh default set. Reading is
// expected to be all-or-nothing: a damaged stream throws EStreamError and leaves the target as it
// was.
const TShiftState Shift{ssShift};
const TShiftState Ctrl{ssCtrl};

// Each int is cut to a char, so only values 0 to 255 give the intended byte.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// A single length byte, then the text: Short("Command") is the byte 7 followed by the seven
// letters.
std::string Short(const std::string& s)
{
    return static_cast<char>(s.size()) + s;
}

// Little-endian, low byte first: Word32(0x4070) gives 70 40 00 00.
std::string Word32(std::uint32_t v)
{
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

// The values of the property stream: an identifier and an integer with their type bytes.
std::string Ident(const std::string& s)
{
    return Bytes({0x04}) + Word32(static_cast<std::uint32_t>(s.size())) + s;
}

// Five bytes: Int(0x70) is 02 70 00 00 00.
std::string Int(std::uint32_t v)
{
    return Bytes({0x02}) + Word32(v);
}

class KeyStreamTest : public testing::Test {
protected:
    // Both sets start from the same defaults, so any difference the writers find comes from the
    // test's own edits.
    void SetUp() override
    {
        Reference.ResetToDefaults();
        Keys.ResetToDefaults();
    }

    // ASSERT_GE in a void helper only returns from the helper; it fails the test rather than
    // deleting some other item when the binding is not among the defaults.
    void RemoveBinding(WORD key, TShiftState shift)
    {
        const int index = Keys.FindSingleKey(key, shift);
        ASSERT_GE(index, 0);
        Keys.Delete(index);
    }

    // Writes the properties of Keys and reads them into a fresh default set.
    void RoundTrip(TSrcEditKeyStrokes& restored)
    {
        TMemoryStream stream;
        TWriter writer(stream);
        WriteKeystrokeProperties(writer, Keys, Reference);
        // Rewinds so reading starts at the first property name.
        stream.SetPosition(0);
        // The stored properties are differences from the defaults, so they must be applied to a
        // default set.
        restored.ResetToDefaults();
        TReader reader(stream);
        // Each pass reads one property name and lets ReadKeystrokeProperty consume its value; a
        // false return, for a name it does not own, fails the round trip.
        while (stream.Position() < stream.Size())
            ASSERT_TRUE(ReadKeystrokeProperty(reader.ReadStr(), reader, restored));
        EXPECT_EQ(stream.Position(), stream.Size());
    }

    TSrcEditKeyStrokes Reference;
    TSrcEditKeyStrokes Keys;
};

} // namespace

TEST_F(KeyStreamTest, EqualBindingsWriteNothing)
{
    TMemoryStream stream;
    TWriter writer(stream);
    // Equal sets give false and no bytes at all, not even empty collections.
    EXPECT_FALSE(WriteKeystrokeProperties(writer, Keys, Reference));
    EXPECT_EQ(stream.Size(), 0);
}

TEST_F(KeyStreamTest, MovingContextHelpToCtrlF1StoresOneItemEach)
{
    // 16496 is 0x4070: the Ctrl flag 0x4000 (0x4000 | 'K' pairs with Ctrl further down) plus 0x70,
    // the F1 key code, so context help moves from plain F1 to Ctrl+F1.
    Keys.Items(Keys.FindSingleKey(VK_F1, {}))->SetShortCut(16496);

    TMemoryStream removed;
    TWriter removedWriter(removed);
    WriteRemovedKeystrokes(removedWriter, Keys, Reference);
    // The removed collection holds the default binding with its old shortcut 0x70; 0x07 and 0x01
    // open the collection and its one item, and the two 0x00 bytes close the item and then the
    // collection.
    EXPECT_EQ(removed.View(), Bytes({0x07, 0x01}) + Short("Command") + Ident("ecContextHelp") + Short("ShortCut") +
                                  Int(0x70) + Bytes({0x00, 0x00}));

    TMemoryStream added;
    TWriter addedWriter(added);
    WriteAddedKeystrokes(addedWriter, Keys, Reference);
    EXPECT_EQ(added.View(), Bytes({0x07, 0x01}) + Short("Command") + Ident("ecContextHelp") + Short("ShortCut") +
                                Int(0x4070) + Bytes({0x00, 0x00}));

    TMemoryStream both;
    TWriter bothWriter(both);
    ASSERT_TRUE(WriteKeystrokeProperties(bothWriter, Keys, Reference));
    // The removed collection is written before the added one, each after its own property name.
    EXPECT_EQ(both.View(), Short("RemovedKeystrokes") + std::string(removed.View()) + Short("AddedKeystrokes") +
                               std::string(added.View()));

    TSrcEditKeyStrokes restored;
    RoundTrip(restored);
    EXPECT_EQ(restored.FindSingleKey(VK_F1, {}), -1);
    ASSERT_GE(restored.FindSingleKey(VK_F1, Ctrl), 0);
    EXPECT_EQ(restored.Items(restored.FindSingleKey(VK_F1, Ctrl))->Command(), ecContextHelp);
    // One binding removed and one added keeps the 82 bindings of the default set.
    EXPECT_EQ(restored.Count(), 82);
}

TEST_F(KeyStreamTest, CodeEditorRemovesShiftEnterAndF1)
{
    RemoveBinding(VK_RETURN, Shift);
    RemoveBinding(VK_F1, {});

    TMemoryStream added;
    TWriter writer(added);
    WriteAddedKeystrokes(writer, Keys, Reference);
    // An empty collection still takes two bytes: its opening 0x07 and its closing 0x00.
    EXPECT_EQ(added.View(), Bytes({0x07, 0x00})) << "nothing added";

    TSrcEditKeyStrokes restored;
    RoundTrip(restored);
    // The 82 defaults less the two removed bindings.
    EXPECT_EQ(restored.Count(), 80);
    EXPECT_TRUE(restored.SameBindings(Keys));
}

TEST_F(KeyStreamTest, UserCommandsAndSecondKeysRoundTrip)
{
    // A user command on the two-key chord Ctrl+K Ctrl+B, plus a Ctrl+Alt binding for a named
    // command.
    TSrcEditKeyStroke* pair = Keys.Add();
    pair->SetCommand(ecUserFirst + 4);
    pair->SetShortCut(0x4000 | 'K');
    pair->SetShortCut2(0x4000 | 'B');
    Keys.AddBinding(ecUpperCase, 'U', {ssCtrl, ssAlt});

    TMemoryStream added;
    TWriter writer(added);
    WriteAddedKeystrokes(writer, Keys, Reference);
    // why: a command without a name is stored as its number
    EXPECT_NE(added.View().find(Short("Command") + Int(1005)), std::string_view::npos);
    EXPECT_NE(added.View().find(Short("ShortCut2")), std::string_view::npos);

    TSrcEditKeyStrokes restored;
    RoundTrip(restored);
    EXPECT_TRUE(restored.SameBindings(Keys));
    // Added bindings follow the 82 defaults, so the first one added sits at index 82.
    EXPECT_EQ(restored.FindKeyPair('K', Ctrl, 'B', Ctrl), 82);
}

TEST_F(KeyStreamTest, RemovedItemMustMatchTheCommandToo)
{
    // The stream says F1 was bound to ecUndo; the editor binds F1 to ecContextHelp, so it stays.
    TSrcEditKeyStrokes removed;
    removed.AddBinding(ecUndo, VK_F1, {});
    TSrcEditKeyStrokes empty;
    TMemoryStream stream;
    TWriter writer(stream);
    // Writing the one-item set as "added" against an empty set gives a collection holding just
    // that item, in the layout the removed reader takes.
    WriteAddedKeystrokes(writer, removed, empty);
    stream.SetPosition(0);
    TReader reader(stream);
    ReadRemovedKeystrokes(reader, Keys);
    // Nothing is removed: an item removes a binding only when both its keys and its command match.
    EXPECT_EQ(Keys.Count(), 82);
    EXPECT_GE(Keys.FindSingleKey(VK_F1, {}), 0);
}

TEST_F(KeyStreamTest, OtherPropertiesAreLeftUnreadAndOtherValuesPassedOver)
{
    RemoveBinding(VK_F1, {});
    TMemoryStream stream;
    TWriter writer(stream);
    WriteKeystrokeProperties(writer, Keys, Reference);
    // A property the keystroke code does not own, written after the two keystroke properties.
    writer.WritePropName("TabWidth");
    writer.WriteInteger(4);
    stream.SetPosition(0);

    TSrcEditKeyStrokes restored;
    restored.ResetToDefaults();
    TReader reader(stream);
    // Two reads succeed because removed and added are both written, even though nothing was added.
    EXPECT_TRUE(ReadKeystrokeProperty(reader.ReadStr(), reader, restored));
    EXPECT_TRUE(ReadKeystrokeProperty(reader.ReadStr(), reader, restored));
    EXPECT_TRUE(restored.SameBindings(Keys));
    // An unknown name gives false, and none of its value is read.
    EXPECT_FALSE(ReadKeystrokeProperty(reader.ReadStr(), reader, restored));
    // The integer 4 takes five bytes, its type byte and four value bytes, hence Size() - 5.
    EXPECT_EQ(stream.Position(), stream.Size() - 5) << "the value of \"TabWidth\" is left to read";

    // A value that is not a collection is passed over and changes nothing.
    TStringStream odd(Short("AddedKeystrokes") + Bytes({0x03}) + Word32(4) + "text" + Short("RemovedKeystrokes") +
                      Bytes({0x01}) + Short("Tag") + Int(5) + Bytes({0x00}));
    TReader oddReader(odd);
    // Both names are known, so each read returns true even though neither value is a collection.
    while (odd.Position() < odd.Size())
        EXPECT_TRUE(ReadKeystrokeProperty(oddReader.ReadStr(), oddReader, restored));
    EXPECT_EQ(odd.Position(), odd.Size());
    EXPECT_TRUE(restored.SameBindings(Keys));
}

TEST_F(KeyStreamTest, DamagedStreamsRaiseAndLeaveTheBindingsAlone)
{
    RemoveBinding(VK_F1, {});
    TMemoryStream whole;
    TWriter writer(whole);
    WriteRemovedKeystrokes(writer, Keys, Reference);
    const std::string bytes(whole.View());

    // Each case must throw and leave target equal to the defaults, so no part of a collection may
    // be applied before the damage is found. "truncated" drops the last three bytes, cutting into
    // the item; the range cases give a shortcut above 16 bits and a command of 0xFFFFFFFF; the
    // last case starts a property right after 0x07, without the 0x01 that opens an item.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"truncated", bytes.substr(0, bytes.size() - 3)},
        {"unknown command name", Bytes({0x07, 0x01}) + Short("Command") + Ident("ecNoSuch") + Bytes({0x00, 0x00})},
        {"unknown property", Bytes({0x07, 0x01}) + Short("Colour") + Int(1) + Bytes({0x00, 0x00})},
        {"shortcut out of range", Bytes({0x07, 0x01}) + Short("ShortCut") + Int(0x10000) + Bytes({0x00, 0x00})},
        {"command out of range", Bytes({0x07, 0x01}) + Short("Command") + Int(0xFFFFFFFF) + Bytes({0x00, 0x00})},
        {"item without its list", Bytes({0x07}) + Short("Command") + Int(1) + Bytes({0x00})},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        TStringStream stream(data);
        TReader reader(stream);
        TSrcEditKeyStrokes target;
        target.ResetToDefaults();
        EXPECT_THROW(ReadRemovedKeystrokes(reader, target), EStreamError);
        // Reference still holds the defaults, so this shows target was not touched.
        EXPECT_TRUE(target.SameBindings(Reference));
    }
}
