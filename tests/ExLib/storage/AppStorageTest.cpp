// The hierarchical settings store above its back end: path normalisation and routing, the
// typed values and the options that decide their text, sub-storages, batches and value kinds
// described by type descriptors. The INI store serves as the back end, kept in memory.

#include "ExLib/run/storage/ExAppStorage.h"
#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/storage/ExIniStorage.h"
#include "ExLib/storage/StorageTestSupport.h"

#include "Platform/core/Exceptions.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using V = std::vector<std::string>;

// An INI store without a file, counting the raw reads that reach it.
class MemoryStore : public TExAppIniFileStorage {
public:
    // Passing nullptr to the base and choosing the custom location come before the content is set,
    // so the store works only on the given text, which ContentText returns again after writes; the
    // empty default gives a store with no sections at all.
    explicit MemoryStore(const std::string& content = {}) : TExAppIniFileStorage(nullptr)
    {
        SetLocation(TFileLocation::flCustom);
        SetContentText(content);
    }
    // Both overrides below add to this counter, so a test can tell a value fetched from the back
    // end from one answered by the existence check alone.
    int RawReads = 0;

    // Counts first, then hands the call on unchanged, so every read behaves as in the INI store
    // itself.
    std::string RawReadString(const std::string& path, const std::string& defaultValue) override
    {
        ++RawReads;
        return TExAppIniFileStorage::RawReadString(path, defaultValue);
    }
    // The same counting for integer reads; reading one present integer adds exactly one, as the
    // missing-value test checks.
    int RawReadInteger(const std::string& path, int defaultValue) override
    {
        ++RawReads;
        return TExAppIniFileStorage::RawReadInteger(path, defaultValue);
    }
};

} // namespace

// Elements are joined in order and split at backslashes: empty and blank pieces drop out, "."
// stays put, and each dot past the first climbs a level. For {"A\\B", "..\\C"}: A, B, then ".."
// removes B, then C gives "A\\C".
TEST(AppStoragePaths, NormalisationDropsEmptyPiecesAndClimbsWithDots)
{
    struct Case {
        V Paths;
        std::string Result;
    };
    // Each case pairs the elements handed in with the one normalised result, which never starts or
    // ends with a backslash.
    const std::vector<Case> cases = {
        {{"A\\B", "..\\C"}, "A\\C"},
        {{"A", "\\B\\C"}, "B\\C"},
        {{"\\\\A\\\\\\B\\"}, "A\\B"},
        {{".."}, ""},
        {{"A\\B\\C", "...\\D"}, "A\\D"},       // three dots climb two levels
        {{"A", "."}, "A"},
        {{"A\\B", "..\\..\\..\\X"}, "X"},       // never above the root
        {{"A", "B", "\\C", "D"}, "C\\D"},       // the last absolute element starts over
        {{"\\A", "B"}, "A\\B"},                 // the first element's backslash changes nothing
        {{"  "}, ""},                           // only blanks
        {{"A B", "c"}, "A B\\c"},
    };
    // The trace prints the element list, so a failing case shows which input broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Paths));
        EXPECT_EQ(TExCustomAppStorage::NormalizePathList(c.Paths), c.Result);
    }
}

// SetCurrentPath normalises on the way in; asking for three climbs from one level stops at the
// root, the empty path, instead of failing.
TEST(AppStoragePaths, TheCurrentPathIsKeptNormalised)
{
    MemoryStore store;
    store.SetCurrentPath("A\\\\B\\.");
    EXPECT_EQ(store.CurrentPath(), "A\\B");
    store.SetCurrentPath("A\\..\\..\\..");
    EXPECT_EQ(store.CurrentPath(), "");
    store.SetCurrentPath("Forms\\Main");
    // Relative paths resolve against the current path "Forms\\Main": ".." drops Main, giving
    // "Forms\\Other\\Name"; a leading backslash ignores the current path.
    EXPECT_EQ(store.AbsolutePath("..\\Other\\Name"), "Forms\\Other\\Name");
    EXPECT_EQ(store.AbsolutePath("\\Width"), "Width");
    // The last piece becomes the name and everything before it the section; a one-piece relative
    // path therefore lands in the section of the whole current path.
    std::string section, name;
    store.SectionAndName("Left", section, name);
    EXPECT_EQ(section, "Forms\\Main");
    EXPECT_EQ(name, "Left");
}

TEST(AppStoragePaths, RelativeAndAbsolutePathsReachTheirSections)
{
    // Sections and keys are written as INI text with CRLF line ends; the [Def] section only
    // matters once it is made the default below.
    MemoryStore store("[Forms\\Other]\r\nName=other\r\n[Def]\r\nWidth=12\r\n");
    store.SetCurrentPath("Forms\\Main");
    EXPECT_EQ(store.GetString("..\\Other\\Name"), "other");
    // A value straight under the root lies in the INI store's default section.
    EXPECT_EQ(ErrorOf([&] { store.GetString("\\Width"); }), "TExAppIniFileStorage.ReadValue: Section undefined");
    // Once a default section is named, the same root-level path finds Width=12 in [Def] instead of
    // raising.
    store.SetDefaultSection("Def");
    EXPECT_EQ(store.GetInteger("\\Width"), 12);
}

// A missing value answers the default from the existence check without any raw read; only the
// present value costs one read, so the counter moves from 0 to 1.
TEST(AppStorageValues, AMissingValueGivesTheDefaultWithoutReadingIt)
{
    MemoryStore store("[S]\r\nThere=5\r\n");
    EXPECT_EQ(store.GetInteger("S\\Missing", 42), 42);
    EXPECT_EQ(store.GetString("S\\Missing", "dflt"), "dflt");
    EXPECT_TRUE(store.GetBoolean("S\\Missing", true));
    EXPECT_EQ(store.RawReads, 0);
    EXPECT_EQ(store.GetInteger("S\\There", 42), 5);
    EXPECT_EQ(store.RawReads, 1);
}

// Words from the true and false lists match in any letter case; other text is read as an integer,
// where anything not zero is true (-3) and zero or the empty text is false.
TEST(AppStorageValues, BooleansReadAnyWordOfTheListsOrANumber)
{
    MemoryStore store;
    struct Case {
        const char* Stored;
        bool Result;
    };
    const std::vector<Case> cases = {
        {"TRUE", true}, {"true", true}, {"Yes", true}, {"y", true}, {"1", true}, {"-3", true},
        {"FALSE", false}, {"no", false}, {"N", false}, {"0", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        store.PutString("S\\B", c.Stored);
        // The default passed is the opposite of the expected result, so a silent fall back to the
        // default would fail the check.
        EXPECT_EQ(store.GetBoolean("S\\B", !c.Result), c.Result);
    }
    // A text that is neither a list word nor an integer raises the integer conversion error; with
    // DefaultIfReadConvertError on, the given default comes back, checked for both defaults.
    store.PutString("S\\B", "maybe");
    EXPECT_EQ(ErrorOf([&] { store.GetBoolean("S\\B", true); }), "'maybe' is not a valid integer value");
    store.StorageOptions().SetDefaultIfReadConvertError(true);
    EXPECT_TRUE(store.GetBoolean("S\\B", true));
    EXPECT_FALSE(store.GetBoolean("S\\B", false));
}

// With the default lists a boolean is written as TRUE or FALSE, as the two reads right after show.
TEST(AppStorageValues, BooleansAreWrittenAsTheFirstWordOfTheirList)
{
    MemoryStore store;
    TExCustomAppStorageOptions& options = store.StorageOptions();
    store.PutBoolean("S\\A", true);
    store.PutBoolean("S\\B", false);
    EXPECT_EQ(store.GetString("S\\A"), "TRUE");
    EXPECT_EQ(store.GetString("S\\B"), "FALSE");
    // Blanks around words are trimmed, so " on , yes" has "on" as its first word, and that is what
    // a true value writes.
    options.SetBooleanStringTrueValues(" on , yes");
    EXPECT_EQ(options.FirstTrueText(), "on");
    store.PutBoolean("S\\A", true);
    EXPECT_EQ(store.GetString("S\\A"), "on");
    // BooleanAsString follows from whether the true list has a first word, not only from its own
    // setter.
    EXPECT_TRUE(options.BooleanAsString());
    // A list that begins with a comma has no first word: booleans become numbers.
    options.SetBooleanStringTrueValues(", on");
    EXPECT_FALSE(options.BooleanAsString());
    store.PutBoolean("S\\A", true);
    store.PutBoolean("S\\B", false);
    EXPECT_EQ(store.GetString("S\\A"), "1");
    EXPECT_EQ(store.GetString("S\\B"), "0");
    // Turning it on cannot win over the missing first word; writes stay numeric.
    options.SetBooleanAsString(true); // still no first word
    EXPECT_FALSE(options.BooleanAsString());
}

// An empty stored value is present, so it reads as 0 rather than the default 7; only unparsable
// text raises or, with the option on, yields 7.
TEST(AppStorageValues, IntegersAndTheirConversionErrors)
{
    MemoryStore store("[S]\r\nEmpty=\r\nBad=abc\r\n");
    store.PutInteger("S\\N", -5);
    EXPECT_EQ(store.GetInteger("S\\N"), -5);
    EXPECT_EQ(store.GetInteger("S\\Empty", 7), 0);
    EXPECT_EQ(ErrorOf([&] { store.GetInteger("S\\Bad", 7); }), "'abc' is not a valid integer value");
    store.StorageOptions().SetDefaultIfReadConvertError(true);
    EXPECT_EQ(store.GetInteger("S\\Bad", 7), 7);
}

// The hex form is 20 digits, ten bytes; with FloatAsString off (the start) SaveFloat writes that
// form and LoadFloat reads it back exactly.
TEST(AppStorageValues, FloatsAsTenHexBytesOrAsText)
{
    MemoryStore store;
    store.SaveFloat("\\S\\One", 1.0L);
    EXPECT_EQ(store.GetString("S\\One"), "0000000000000080FF3F");
    EXPECT_EQ(store.LoadFloat("\\S\\One", 0), 1.0L);
    store.SaveFloat("\\S\\Neg", -2.5L);
    EXPECT_EQ(store.LoadFloat("\\S\\Neg", 0), -2.5L);
    store.PutString("S\\Short", "0000000000000080FF"); // 18 digits: too few bytes
    // Too few bytes fall back to the default 9.0 without raising.
    EXPECT_EQ(store.LoadFloat("\\S\\Short", 9.0L), 9.0L);
    // A text where the hex form is expected is read as text.
    store.PutString("S\\Text", "2.25");
    EXPECT_EQ(store.LoadFloat("\\S\\Text", 0), 2.25L);
    store.PutString("S\\Bad", "zz");
    // "zz" fits neither the hex form nor a number, so this read raises EConvertError.
    EXPECT_THROW(store.LoadFloat("\\S\\Bad", 0), EConvertError);

    // With FloatAsString on, writes become plain text, while reads still try the hex form for
    // older values.
    store.StorageOptions().SetFloatAsString(true);
    store.SaveFloat("\\S\\Text", 0.5L);
    EXPECT_EQ(store.GetString("S\\Text"), "0.5");
    EXPECT_EQ(store.LoadFloat("\\S\\Text", 0), 0.5L);
    EXPECT_EQ(store.LoadFloat("\\S\\One", 0), 1.0L); // not a text: the hex form is tried
}

// Dates are written as text from the start; the text puts the day before the month and the time
// after a blank, and a whole day has no time part.
TEST(AppStorageValues, DateTimesAsTextOrHex)
{
    MemoryStore store;
    const TDateTime when = EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 5, 0);
    store.SaveDateTime("\\S\\When", when);
    EXPECT_EQ(store.GetString("S\\When"), "05/03/2024 13:04:05");
    EXPECT_NEAR(store.LoadDateTime("\\S\\When", 0), when, 1e-9);
    store.SaveDateTime("\\S\\Day", EncodeDate(2000, 1, 31));
    EXPECT_EQ(store.GetString("S\\Day"), "31/01/2000");
    // With DateTimeAsString off a date takes the same ten-byte hex form as a float; the text
    // written earlier still loads.
    store.StorageOptions().SetDateTimeAsString(false);
    store.SaveDateTime("\\S\\Raw", 1.0);
    EXPECT_EQ(store.GetString("S\\Raw"), "0000000000000080FF3F");
    EXPECT_EQ(store.LoadDateTime("\\S\\Raw", 0), 1.0);
    EXPECT_NEAR(store.LoadDateTime("\\S\\When", 0), when, 1e-9); // the text form is tried
}

// Each byte becomes two uppercase hex digits, 3 bytes giving 6 digits.
TEST(AppStorageValues, BinaryBlocksAsHexDigits)
{
    MemoryStore store;
    const unsigned char bytes[] = {0x00, 0xFF, 0x1F};
    store.SaveBinary("\\S\\Bin", bytes, 3);
    EXPECT_EQ(store.GetString("S\\Bin"), "00FF1F");
    unsigned char back[8] = {};
    // LoadBinary returns the number of bytes decoded: 3 with room for 8, 2 when the buffer holds
    // only 2, 0 for a missing value.
    EXPECT_EQ(store.LoadBinary("\\S\\Bin", back, 8), 3);
    EXPECT_EQ(back[1], 0xFF);
    EXPECT_EQ(store.LoadBinary("\\S\\Bin", back, 2), 2);
    EXPECT_EQ(store.LoadBinary("\\S\\Missing", back, 8), 0);
    // An odd digit count gives the first byte a single digit: "ABC" decodes to 0x0A then 0xBC.
    store.PutString("S\\Odd", "ABC");
    EXPECT_EQ(store.LoadBinary("\\S\\Odd", back, 8), 2);
    EXPECT_EQ(back[0], 0x0A);
    EXPECT_EQ(back[1], 0xBC);
}

TEST(AppStorageValues, ExistenceListsAndErasing)
{
    // [Forms\\List] holds a Count and Item keys, [Forms\\Main] plain keys, and FormNames is a
    // value straight in [Forms].
    MemoryStore store("[Forms]\r\nFormNames=A;B;\r\n[Forms\\List]\r\nCount=2\r\nItem0=x\r\nItem1=y\r\nOther=z\r\n"
                      "[Forms\\Main]\r\nTop=1\r\n");
    EXPECT_TRUE(store.HasValue("Forms\\FormNames"));
    EXPECT_FALSE(store.HasValue("Forms\\Nothing"));
    EXPECT_TRUE(store.HasFolder("Forms\\Main"));
    EXPECT_FALSE(store.HasFolder("Forms\\Gone"));
    // HasList accepts the path with or without a trailing backslash; [Forms\\Main], with no such
    // keys, is no list.
    EXPECT_TRUE(store.HasList("Forms\\List"));
    EXPECT_TRUE(store.HasList("Forms\\List\\"));
    EXPECT_FALSE(store.HasList("Forms\\Main"));
    // With the second argument true a list counts as a value, not a folder; with false every
    // section below counts.
    EXPECT_TRUE(store.CountsAsFolder("Forms\\Main", true));
    EXPECT_FALSE(store.CountsAsFolder("Forms\\List", true)); // a list is a value
    EXPECT_TRUE(store.CountsAsFolder("Forms\\List", false));

    TStringList names;
    // The same true/false choice filters ListFolders: the list section is dropped when lists count
    // as values.
    store.ListFolders("Forms", names, false);
    EXPECT_EQ(names.CommaText(), "List,Main");
    store.ListFolders("Forms", names, true);
    EXPECT_EQ(names.CommaText(), "Main");
    store.ListValues("Forms\\List", names, false);
    EXPECT_EQ(names.CommaText(), "Count,Item0,Item1,Other");
    // With true the list's own keys Count, Item0 and Item1 are left out, leaving Other followed by
    // an empty entry, two in all.
    store.ListValues("Forms\\List", names, true);
    EXPECT_EQ(names.Count(), 2);
    EXPECT_EQ(names[0], "Other");
    EXPECT_EQ(names[1], "");

    // RemoveValueAt takes an absolute path here, so the current path plays no part.
    store.RemoveValueAt("\\Forms\\FormNames");
    EXPECT_FALSE(store.HasValue("Forms\\FormNames"));
    store.RemoveValueAt("\\Forms\\Main"); // no key of that name: the folder goes
    EXPECT_FALSE(store.HasFolder("Forms\\Main"));
}

// Batches nest by count: an EndBatch with none open does not drive it below zero, and two begins
// need two ends.
TEST(AppStorageBatches, EndBatchWithoutBeginLeavesNoBatch)
{
    MemoryStore store;
    store.EndBatch();
    EXPECT_FALSE(store.InBatch());
    store.BeginBatch();
    store.BeginBatch();
    store.EndBatch();
    EXPECT_TRUE(store.InBatch());
    store.EndBatch();
    EXPECT_FALSE(store.InBatch());
}

// ---- sub-storages

TEST(AppSubStorages, TheLongestMatchingRootServesThePath)
{
    // Three separate stores: main routes paths, deep and cfg serve the roots added below.
    MemoryStore main;
    MemoryStore deep;
    MemoryStore cfg;
    TExAppSubStorage& deepItem = main.SubStorages().Add();
    deepItem.SetRootPath("Cfg\\Deep");
    deepItem.SetAppStorage(&deep);
    TExAppSubStorage& cfgItem = main.SubStorages().Add();
    // Leading and trailing backslashes are normalised away, so this root reads back as plain
    // "Cfg".
    cfgItem.SetRootPath("\\Cfg\\");
    cfgItem.SetAppStorage(&cfg);
    EXPECT_EQ(cfgItem.RootPath(), "Cfg");

    // Root matching ignores letter case and the longest root wins, so "Cfg\\Deep" beats "Cfg"; the
    // served store gets only the rest below the root, section Sub, name x.
    main.PutString("cfg\\deep\\Sub\\x", "deep value");
    EXPECT_EQ(deep.ContentText(), "[Sub]\r\nx=deep value\r\n\r\n");
    // This path matches only the shorter root, so cfg gets section Sub, name y.
    main.PutString("Cfg\\Sub\\y", "cfg value");
    EXPECT_EQ(cfg.ContentText(), "[Sub]\r\ny=cfg value\r\n\r\n");
    // The root alone is no path below it: the store itself serves it.
    EXPECT_EQ(ErrorOf([&] { main.PutString("Cfg", "own"); }), "TExAppIniFileStorage.ReadValue: Section undefined");
    // Once main has a default section, the root name itself is stored there as an ordinary value.
    main.SetDefaultSection("D");
    main.PutString("Cfg", "own");
    EXPECT_EQ(main.ContentText(), "[D]\r\nCfg=own\r\n\r\n");
    // The serving store ignores its own current path.
    deep.SetCurrentPath("Elsewhere");
    EXPECT_EQ(main.GetString("Cfg\\Deep\\Sub\\x"), "deep value");
    // Nothing below the root but blanks.
    EXPECT_EQ(ErrorOf([&] { main.GetString("Cfg\\ "); }), "Invalid path");
    // The display text starts with the root behind a backslash and ends with "=" followed by
    // nothing here.
    EXPECT_EQ(deepItem.DisplayName(), "\\Cfg\\Deep=");
}

TEST(AppSubStorages, RootsMustBeUnique)
{
    // Roots compare after normalisation and without letter case, and a root inside an existing one
    // is refused as well.
    MemoryStore main;
    main.SubStorages().Add().SetRootPath("Cfg");
    for (const char* root : {"Cfg", "cfg", "Cfg\\Sub", "\\Cfg\\Sub\\Deeper"}) {
        SCOPED_TRACE(root);
        TExAppSubStorage& item = main.SubStorages().Add();
        const std::string normalised = TExCustomAppStorage::NormalizePathList({root});
        EXPECT_EQ(ErrorOf([&] { item.SetRootPath(root); }), "'" + normalised + "' is not a unique root path");
        // A refused root leaves the item's root empty rather than half set.
        EXPECT_EQ(item.RootPath(), "");
        // The item just added goes again, so each root is checked against "Cfg" alone.
        main.SubStorages().Delete(main.SubStorages().Count() - 1);
    }
    // "Config" shares letters with "Cfg" but no path piece, so it is accepted; setting its own
    // root again in another spelling is no clash with itself.
    TExAppSubStorage& other = main.SubStorages().Add();
    other.SetRootPath("Config");
    EXPECT_EQ(other.RootPath(), "Config");
    other.SetRootPath("Config\\.");
    EXPECT_EQ(other.RootPath(), "Config");
}

TEST(AppSubStorages, AStoreMayNotServeItselfThroughAnyChain)
{
    // A store may not serve itself directly, and the chain a to b to c back to a is caught too; a
    // refused store leaves the item without one.
    MemoryStore a;
    MemoryStore b;
    MemoryStore c;
    TExAppSubStorage& self = a.SubStorages().Add();
    EXPECT_EQ(ErrorOf([&] { self.SetAppStorage(&a); }), "Circular reference of storages");
    self.SetRootPath("B");
    self.SetAppStorage(&b);
    TExAppSubStorage& toC = b.SubStorages().Add();
    toC.SetRootPath("C");
    toC.SetAppStorage(&c);
    TExAppSubStorage& back = c.SubStorages().Add();
    back.SetRootPath("A");
    EXPECT_EQ(ErrorOf([&] { back.SetAppStorage(&a); }), "Circular reference of storages");
    EXPECT_EQ(back.AppStorage(), nullptr);
}

TEST(AppSubStorages, AServingStoreThatGoesTakesItsItemsWithIt)
{
    // Destroying the served store removes its item from main's list, the count going from 1 to 0,
    // so no item points at a store that is gone.
    MemoryStore main;
    auto served = std::make_unique<MemoryStore>();
    TExAppSubStorage& item = main.SubStorages().Add();
    item.SetRootPath("Cfg");
    item.SetAppStorage(served.get());
    ASSERT_EQ(main.SubStorages().Count(), 1);
    served.reset();
    EXPECT_EQ(main.SubStorages().Count(), 0);
}

// ---- value kinds with type information

namespace {

// One byte wide, ordinals 0 to 2 in the order of the names given to the type info.
enum class TColorKind : std::uint8_t { ckRed, ckGreen, ckBlue };

// A static local, so every call returns the same descriptor, which the set type below is built
// from.
const TTypeInfo& ColorKindType()
{
    static const TTypeInfo info = EnumerationTypeInfo("TColorKind", {"ckRed", "ckGreen", "ckBlue"}, "Test");
    return info;
}

const TTypeInfo& ColorKindsType()
{
    static const TTypeInfo info = SetTypeInfo("TColorKinds", ColorKindType());
    return info;
}

} // namespace

// Enumerations are saved by member name; loads accept any letter case, a bare ordinal, or a
// missing value answered by the fallback.
TEST(AppStorageTypes, EnumerationsAsMemberNames)
{
    MemoryStore store;
    const TTypeInfo& type = ColorKindType();
    auto value = TColorKind::ckBlue;
    store.SaveEnumeration("\\S\\Kind", type, &value);
    EXPECT_EQ(store.GetString("S\\Kind"), "ckBlue");
    auto back = TColorKind::ckRed;
    const auto fallback = TColorKind::ckGreen;
    store.LoadEnumeration("\\S\\Kind", type, &fallback, &back);
    EXPECT_EQ(back, TColorKind::ckBlue);
    store.PutString("S\\Kind", "CKRED"); // letter case does not matter
    store.LoadEnumeration("\\S\\Kind", type, &fallback, &back);
    EXPECT_EQ(back, TColorKind::ckRed);
    store.PutString("S\\Kind", "1"); // no member of that name: the ordinal
    store.LoadEnumeration("\\S\\Kind", type, &fallback, &back);
    EXPECT_EQ(back, TColorKind::ckGreen);
    store.LoadEnumeration("\\S\\Missing", type, &fallback, &back);
    EXPECT_EQ(back, TColorKind::ckGreen);
    store.PutString("S\\Kind", "purple");
    // An unknown name is tried as an ordinal, so it fails with the integer conversion error; with
    // the option on the fallback replaces it.
    EXPECT_EQ(ErrorOf([&] { store.LoadEnumeration("\\S\\Kind", type, &fallback, &back); }),
              "'purple' is not a valid integer value");
    store.StorageOptions().SetDefaultIfReadConvertError(true);
    back = TColorKind::ckRed;
    store.LoadEnumeration("\\S\\Kind", type, &fallback, &back);
    EXPECT_EQ(back, TColorKind::ckGreen);

    // With EnumerationAsString off the ordinal is written, 2 for ckBlue.
    store.StorageOptions().SetEnumerationAsString(false);
    store.SaveEnumeration("\\S\\Kind", type, &value);
    EXPECT_EQ(store.GetString("S\\Kind"), "2");
}

TEST(AppStorageTypes, BooleanLikeCharacterAndTypedIntegerValues)
{
    MemoryStore store;
    // An enumeration named Boolean is written through the boolean word lists, hence TRUE rather
    // than a member name.
    static const TTypeInfo boolean = EnumerationTypeInfo("Boolean", {"False", "True"}, "System");
    const std::uint8_t yes = 1;
    store.SaveEnumeration("\\S\\Flag", boolean, &yes);
    EXPECT_EQ(store.GetString("S\\Flag"), "TRUE");
    static const TTypeInfo byteBool = OrdinalRangeTypeInfo(tkInteger, "ByteBool", otSByte, -128, 127);
    TTypeInfo boolLike = byteBool;
    // With the kind set to enumeration over a range starting below zero, -1 is written as TRUE and
    // loads back as 1.
    boolLike.Kind = tkEnumeration; // an enumeration whose range starts below 0
    const std::int8_t minusOne = -1;
    store.SaveEnumeration("\\S\\Flag2", boolLike, &minusOne);
    EXPECT_EQ(store.GetString("S\\Flag2"), "TRUE");
    std::int8_t flagBack = 0;
    const std::int8_t off = 0;
    store.LoadEnumeration("\\S\\Flag2", boolLike, &off, &flagBack);
    EXPECT_EQ(flagBack, 1);

    // A character type is written as its number, 65 here.
    static const TTypeInfo ch = OrdinalRangeTypeInfo(tkChar, "Char", otUByte, 0, 255);
    const char a = 'A';
    store.SaveEnumeration("\\S\\Char", ch, &a);
    EXPECT_EQ(store.GetString("S\\Char"), "65");

    static const TTypeInfo colour = OrdinalRangeTypeInfo(tkInteger, "TColor", otSLong, INT32_MIN, INT32_MAX);
    // The two callbacks map 255 to and from "clRed"; any other value falls through to its number,
    // in both directions.
    RegisterIntegerIdentMapping(
        &colour,
        [](const std::string& ident, std::int64_t& v) {
            if (ident != "clRed")
                return false;
            v = 255;
            return true;
        },
        [](std::int64_t v, std::string& ident) {
            if (v != 255)
                return false;
            ident = "clRed";
            return true;
        });
    const std::int32_t red = 255, other = 77;
    store.SaveEnumeration("\\S\\Red", colour, &red);
    store.SaveEnumeration("\\S\\Other", colour, &other);
    EXPECT_EQ(store.GetString("S\\Red"), "clRed");
    EXPECT_EQ(store.GetString("S\\Other"), "77");
    std::int32_t back = 0;
    const std::int32_t zero = 0;
    store.LoadEnumeration("\\S\\Red", colour, &zero, &back);
    EXPECT_EQ(back, 255);
    store.LoadEnumeration("\\S\\Other", colour, &zero, &back);
    EXPECT_EQ(back, 77);
    EXPECT_FALSE(store.StorageOptions().DefaultIfReadConvertError()); // put back after the read
    // Without the mapping the same value is written as its number.
    UnregisterIntegerIdentMapping(&colour);
    store.SaveEnumeration("\\S\\Red", colour, &red);
    EXPECT_EQ(store.GetString("S\\Red"), "255");

    // A string type is no ordinal, so both saving and loading raise "Invalid type".
    static const TTypeInfo text = PlainTypeInfo(tkString, "string");
    EXPECT_EQ(ErrorOf([&] { store.SaveEnumeration("\\S\\X", text, &back); }), "Invalid type");
    store.PutString("S\\X", "1");
    EXPECT_EQ(ErrorOf([&] { store.LoadEnumeration("\\S\\X", text, &zero, &back); }), "Invalid type");
}

TEST(AppStorageTypes, SetsAsOneBooleanPerElementOrAsText)
{
    MemoryStore store;
    const TTypeInfo& setType = ColorKindsType();
    const std::uint8_t redAndBlue = 0b101;
    // A set becomes a section named after the path, with one boolean per member in declaration
    // order: bits 0b101 give ckRed and ckBlue TRUE.
    store.SaveSet("\\S\\Colours", setType, &redAndBlue);
    EXPECT_EQ(store.ContentText(), "[S\\Colours]\r\nckRed=TRUE\r\nckGreen=FALSE\r\nckBlue=TRUE\r\n\r\n");
    std::uint8_t back = 0xFF;
    const std::uint8_t green = 0b010;
    // The loaded bits replace back entirely: 0xFF becomes 0b101, not a mix of both.
    store.LoadSet("\\S\\Colours", setType, &green, &back);
    EXPECT_EQ(back, 0b101);

    // Not a folder: the set's text, "[...]" with the member names.
    store.StorageOptions().SetSetAsString(true);
    store.SaveSet("\\S\\AsText", setType, &redAndBlue);
    // The text lists the members that are in the set, comma and blank between them, inside
    // brackets.
    EXPECT_EQ(store.GetString("S\\AsText"), "[ckRed, ckBlue]");
    back = 0;
    store.LoadSet("\\S\\AsText", setType, &green, &back);
    EXPECT_EQ(back, 0b101);
    // A missing value gives the default set, green alone.
    store.LoadSet("\\S\\Missing", setType, &green, &back);
    EXPECT_EQ(back, 0b010);
    store.StorageOptions().SetSetAsString(false);

    // Integer members are named Int_ with their value; bits are numbered by value, so bit 11 is
    // member 11, not an offset from 10.
    static const TTypeInfo small = OrdinalRangeTypeInfo(tkInteger, "TSmall", otUByte, 10, 11);
    static const TTypeInfo smallSet = SetTypeInfo("TSmallSet", small);
    std::uint8_t members[2] = {};
    SetBitsToValue(smallSet, std::uint64_t{1} << 11, members);
    store.SaveSet("\\S\\Ints", smallSet, members);
    EXPECT_EQ(store.GetString("S\\Ints\\Int_11"), "TRUE");
    EXPECT_EQ(store.GetString("S\\Ints\\Int_10"), "FALSE");
    std::uint8_t loaded[2] = {0xFF, 0xFF};
    store.LoadSet("\\S\\Ints", smallSet, members, loaded);
    EXPECT_EQ(SetValueToBits(smallSet, loaded), std::uint64_t{1} << 11);

    // For characters, 32 is written by its code after "#", 33 as the character itself after "_".
    static const TTypeInfo letters = OrdinalRangeTypeInfo(tkChar, "TLetters", otUByte, 32, 34);
    static const TTypeInfo letterSet = SetTypeInfo("TLetterSet", letters);
    std::uint8_t chars[8] = {};
    SetBitsToValue(letterSet, std::uint64_t{1} << 33, chars);
    store.SaveSet("\\S\\Chars", letterSet, chars);
    EXPECT_EQ(store.GetString("S\\Chars\\Char#32"), "FALSE");
    EXPECT_EQ(store.GetString("S\\Chars\\Char_!"), "TRUE");

    static const TTypeInfo notASet = PlainTypeInfo(tkFloat, "Double");
    // A float is not an ordinal, so it cannot be the base of a set and saving raises.
    EXPECT_EQ(ErrorOf([&] { store.SaveSet("\\S\\F", notASet, chars); }), "Unknown base type for given set");
}

TEST(AppStorageTypes, ValueCodingEncryptsThenUsesBase64)
{
    // The hooks append and strip one "!", making it visible in the stored text whether the encrypt
    // step ran.
    MemoryStore store;
    store.OnEncryptPropertyValue = [](std::string& v) { v += "!"; };
    store.OnDecryptPropertyValue = [](std::string& v) { v.pop_back(); };
    store.PutString("S\\Plain", "text"); // coding is off: the text passes unchanged
    EXPECT_EQ(store.ContentText(), "[S]\r\nPlain=text\r\n\r\n");
    // With coding on a write encrypts and then encodes as Base64, a read undoes both, so the round
    // trip gives the plain text.
    store.EnableValueCoding();
    store.PutString("S\\Coded", "text");
    EXPECT_EQ(store.GetString("S\\Coded"), "text");
    store.DisableValueCoding();
    EXPECT_EQ(store.GetString("S\\Coded"), "dGV4dCE="); // "text!" in Base64
}

namespace {

// Records its id when destroyed, so the order in which a registry frees its engines can be
// checked.
struct LoggedEngine : TExAppStoragePropertyEngine {
    LoggedEngine(std::vector<int>& log, int id) : log(log), id(id) {}
    ~LoggedEngine() override { log.push_back(id); }
    std::vector<int>& log;
    int id;
};

} // namespace

TEST(AppStoragePropertyEngines, TheProgramsRegistryIsEmptyAndARegistryFreesItsEnginesLastFirst)
{
    // Nothing in this program registers an engine, so the shared registry starts empty.
    EXPECT_EQ(RegisteredPropertyEngines().Count(), 0) << "nothing registers an engine";
    std::vector<int> freed;
    {
        TExAppStoragePropertyEngineList list;
        for (int id = 1; id <= 3; ++id)
            list.RegisterEngine(std::make_unique<LoggedEngine>(freed, id));
        // A null engine is ignored: four registrations leave three entries, kept in registration
        // order.
        list.RegisterEngine(nullptr);
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(static_cast<LoggedEngine*>(list.Items(1))->id, 2);
        EXPECT_TRUE(freed.empty()) << "owned until the registry goes";
    }
    // The list owns its engines and frees them last first when it goes out of scope.
    EXPECT_EQ(freed, (std::vector<int>{3, 2, 1}));
}
