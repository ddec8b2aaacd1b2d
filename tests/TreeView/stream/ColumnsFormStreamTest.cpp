// The tree's columns in a form stream: the "Columns" collection reads back into the same
// columns, is left out while the header says its columns are not to be written, and a damaged
// value fails without leaving the header half read. Old forms' "Options" set is read too.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/files/PropertyStream.h"
#include "Platform/files/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes the tree's streamed properties and reads each back into `target`; answers the names read.
std::vector<std::string> CopyStreamed(const TBaseLazyTree& source, TBaseLazyTree& target)
{
    // The tree writes into memory, and the same stream is rewound so the reader starts at the
    // first property name written.
    TMemoryStream stream;
    TWriter writer(stream);
    source.WriteStreamedProperties(writer);
    stream.SetPosition(0);
    TReader reader(stream);
    std::vector<std::string> names;
    // Each pass reads one name and hands the reader to target. Target must consume that name's
    // whole value so that the next ReadStr starts at the following name. The loop ends when the
    // position reaches the stream's size.
    while (stream.Position() < stream.Size()) {
        names.push_back(reader.ReadStr());
        EXPECT_TRUE(target.ReadStreamedProperty(names.back(), reader));
    }
    return names;
}

// A header whose ShouldStreamColumns answers false, so a tree built with it writes no "Columns"
// property.
class TUnstoredHeader : public TLTHeader {
public:
    using TLTHeader::TLTHeader;
    bool ShouldStreamColumns() const override { return false; }
};

class TUnstoredColumnsTree : public TTestTree {
protected:
    // Builds a TUnstoredHeader around this tree in place of the usual header.
    std::unique_ptr<TLTHeader> HeaderClassToUse() override { return std::make_unique<TUnstoredHeader>(*this); }
};

// Three columns whose settings differ from a fresh column's: a width, right alignment with a
// minimum width, and a hidden third column moved to the front. A read-back that dropped any of
// these would show.
void AddColumns(TBaseLazyTree& tree)
{
    TLazyTreeColumns& columns = tree.Header().Columns();
    for (const char* text : {"Name", "Size", "Type"})
        columns.AddColumn()->SetText(QString::fromUtf8(text));
    columns.ColumnAt(0)->SetWidth(240);
    columns.ColumnAt(1)->SetAlignment(taRightJustify);
    columns.ColumnAt(1)->SetMinWidth(30);
    // Options() - coVisible gives the set without coVisible, so the column stays in the collection
    // but is hidden.
    columns.ColumnAt(2)->SetOptions(columns.ColumnAt(2)->Options() - coVisible);
    // Position is display order, so moving column 2 to position 0 checks that order travels apart
    // from the collection index.
    columns.ColumnAt(2)->SetPosition(0);
}

} // namespace

TEST(ColumnsFormStream, ColumnsReadBackWithTheirSettingsAndOrderReplacingTheOldOnes)
{
    TTestTree source;
    AddColumns(source);
    TTestTree target;
    // The target starts with a column of its own, to show that reading replaces the collection
    // rather than adding to it.
    target.Header().Columns().AddColumn()->SetText(QStringLiteral("Old"));

    // The source writes exactly one property, "Columns", and target accepts it.
    EXPECT_EQ(CopyStreamed(source, target), std::vector<std::string>{"Columns"});
    TLazyTreeColumns& read = target.Header().Columns();
    ASSERT_EQ(read.Count(), 3);
    // SameColumns compares the whole collection; the checks below name the settings that must
    // survive.
    EXPECT_TRUE(read.SameColumns(source.Header().Columns()));
    EXPECT_EQ(read.ColumnAt(0)->Text(), QStringLiteral("Name"));
    EXPECT_EQ(read.ColumnAt(0)->Width(), 240);
    EXPECT_EQ(read.ColumnAt(1)->Alignment(), taRightJustify);
    EXPECT_FALSE(read.ColumnAt(2)->Options().Contains(coVisible));
    EXPECT_EQ(read.ColumnAt(2)->Position(), 0);
    // hsLoading must be cleared once the collection has been read.
    EXPECT_FALSE(target.Header().States().Contains(hsLoading));
}

namespace {

// The properties of each column item in the tree's "Columns" value: name and value type.
using TColumnProperties = std::vector<std::pair<std::string, TValueType>>;
// Walks the raw "Columns" value instead of reading it into a tree. It records each item's property
// names and value types, so tests can check how a property was written and not only that it reads
// back. Callers pass trees whose first written property is "Columns".
std::vector<TColumnProperties> ColumnItems(const TBaseLazyTree& tree)
{
    TMemoryStream stream;
    TWriter writer(stream);
    tree.WriteStreamedProperties(writer);
    stream.SetPosition(0);
    TReader reader(stream);
    EXPECT_EQ(reader.ReadStr(), "Columns");
    EXPECT_EQ(reader.ReadValue(), TValueType::vaCollection);
    std::vector<TColumnProperties> items;
    // A collection is a list of items, and each item is a list of name/value pairs. EndOfList
    // detects the end marker at each level, and ReadListEnd consumes it.
    while (!reader.EndOfList()) {
        reader.ReadListBegin();
        items.emplace_back();
        while (!reader.EndOfList()) {
            const std::string name = reader.ReadStr();
            // NextValue peeks at the value's type without consuming it, so SkipValue can then pass
            // over the whole value, whatever its type.
            items.back().emplace_back(name, reader.NextValue());
            reader.SkipValue();
        }
        reader.ReadListEnd();
    }
    return items;
}

// True if the item holds the property under exactly this name with this value type.
bool Has(const TColumnProperties& item, const std::string& name, TValueType type)
{
    return std::find(item.begin(), item.end(), std::make_pair(name, type)) != item.end();
}

// True if the item holds a property of this name, with any value type.
bool Names(const TColumnProperties& item, const std::string& name)
{
    return std::any_of(item.begin(), item.end(), [&](const auto& p) { return p.first == name; });
}

} // namespace

TEST(ColumnsFormStream, TextsAreWrittenWideUnderTheirWideNamesOnlyWhenNotEmpty)
{
    TTestTree tree;
    TLazyTreeColumns& columns = tree.Header().Columns();
    // Non-ASCII UTF-8 text, which keeps its characters in the stream only if it is written wide.
    columns.AddColumn()->SetText(QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e \xe6\x97\xa5"));
    columns.ColumnAt(0)->SetHint(QStringLiteral("Sizes"));
    // The second column keeps an empty text and hint, the case in which neither is written.
    columns.AddColumn();
    const std::vector<TColumnProperties> items = ColumnItems(tree);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(Has(items[0], "WideText", TValueType::vaWString));
    EXPECT_TRUE(Has(items[0], "WideHint", TValueType::vaWString));
    EXPECT_FALSE(Names(items[0], "Text") || Names(items[0], "Hint")) << "no 8-bit texts";
    EXPECT_FALSE(Names(items[1], "WideText") || Names(items[1], "WideHint")) << "empty texts are not written";
    TTestTree target;
    CopyStreamed(tree, target);
    // Compares with the source column's own text rather than a literal, so the check holds for
    // whatever characters were set.
    EXPECT_EQ(target.Header().Columns().ColumnAt(0)->Text(), columns.ColumnAt(0)->Text());
    EXPECT_EQ(target.Header().Columns().ColumnAt(0)->Hint(), QStringLiteral("Sizes"));
}

TEST(ColumnsFormStream, TextsAreReadFromEitherAnEightBitOrAWideValueUnderEitherName)
{
    struct TCase {
        const char* Name;
        bool Wide;
    };
    // Each case writes a one-item collection by hand, holding one text property as an 8-bit or a
    // wide string, under an old or a wide name. Text and hint must read the same either way.
    for (const TCase c : {TCase{"WideText", false}, TCase{"WideText", true}, TCase{"Text", false},
                          TCase{"WideHint", false}, TCase{"WideHint", true}, TCase{"Hint", false}}) {
        SCOPED_TRACE(std::string(c.Name) + (c.Wide ? " wide" : " 8-bit"));
        TMemoryStream stream;
        TWriter writer(stream);
        // A Columns value is a collection marker followed by one list per item; the second
        // WriteListEnd closes the collection itself.
        writer.WriteCollectionBegin();
        writer.WriteListBegin();
        writer.WritePropName(c.Name);
        if (c.Wide)
            writer.WriteWideString(u"\u00e9t\u00e9");
        else
            writer.WriteString("\xc3\xa9t\xc3\xa9");
        writer.WriteListEnd();
        writer.WriteListEnd();
        stream.SetPosition(0);
        TReader reader(stream);
        TTestTree tree;
        tree.ReadStreamedProperty("Columns", reader);
        ASSERT_EQ(tree.Header().Columns().Count(), 1);
        const TLazyTreeColumn* column = tree.Header().Columns().ColumnAt(0);
        // Cases whose name contains "Text" check the column's text; the others check its hint.
        const bool text = std::string(c.Name).find("Text") != std::string::npos;
        // The 8-bit value holds UTF-8 bytes, and it must give the same QString as the wide value.
        EXPECT_EQ(text ? column->Text() : column->Hint(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    }
}

TEST(ColumnsFormStream, ReadingOrderColourLayoutAndStyleTravelUnlessTheyFollowTheTree)
{
    TTestTree tree;
    TLazyTreeColumns& columns = tree.Header().Columns();
    // The first column gets its own value for each of the four properties, and the second keeps
    // its defaults.
    TLazyTreeColumn* own = columns.AddColumn();
    own->SetBiDiMode(TBiDiMode::bdRightToLeft);
    own->SetColor(clRed);
    own->SetLayout(TLTHeaderColumnLayout::blGlyphTop);
    own->SetStyle(TLazyTreeColumnStyle::vsOwnerDraw);
    columns.AddColumn();
    const std::vector<TColumnProperties> items = ColumnItems(tree);
    ASSERT_EQ(items.size(), 2u);
    for (const char* name : {"BiDiMode", "Color", "Layout", "Style"})
        EXPECT_TRUE(Names(items[0], name)) << name;
    // A column left at its defaults writes none of the four, because its colour and reading order
    // come from the tree, as the last check confirms.
    for (const char* name : {"BiDiMode", "Color", "Layout", "Style"})
        EXPECT_FALSE(Names(items[1], name)) << name << " follows the tree or is the default";
    TTestTree target;
    CopyStreamed(tree, target);
    EXPECT_TRUE(target.Header().Columns().SameColumns(columns));
    const TLazyTreeColumn* read = target.Header().Columns().ColumnAt(0);
    EXPECT_EQ(read->BiDiMode(), TBiDiMode::bdRightToLeft);
    EXPECT_EQ(read->Color(), clRed);
    EXPECT_EQ(read->Layout(), TLTHeaderColumnLayout::blGlyphTop);
    EXPECT_EQ(read->Style(), TLazyTreeColumnStyle::vsOwnerDraw);
    // A column given its own colour and reading order reads back with coParentColor and
    // coParentBidiMode cleared, so the tree's values do not override them.
    EXPECT_FALSE(read->Options().Contains(coParentColor) || read->Options().Contains(coParentBidiMode));
    // The untouched column still takes its colour from the tree.
    EXPECT_TRUE(target.Header().Columns().ColumnAt(1)->Options().Contains(coParentColor));
}

TEST(ColumnsFormStream, AHeaderThatKeepsItsColumnsOutWritesNoColumns)
{
    TUnstoredColumnsTree source;
    AddColumns(source);
    TTestTree target;
    // The target's column must survive, because nothing written means nothing replaces it.
    target.Header().Columns().AddColumn()->SetText(QStringLiteral("Kept"));
    // No property is written, so CopyStreamed never calls ReadStreamedProperty.
    EXPECT_TRUE(CopyStreamed(source, target).empty());
    ASSERT_EQ(target.Header().Columns().Count(), 1);
    EXPECT_EQ(target.Header().Columns().ColumnAt(0)->Text(), QStringLiteral("Kept"));
}

TEST(ColumnsFormStream, AColumnsValueThatIsNoCollectionFailsAndEndsTheRead)
{
    TMemoryStream stream;
    TWriter writer(stream);
    // An integer sits where a collection is expected.
    writer.WriteInteger(3);
    stream.SetPosition(0);
    TReader reader(stream);
    TTestTree tree;
    EXPECT_THROW(tree.ReadStreamedProperty("Columns", reader), EReadError);
    // hsLoading is cleared even though the read failed, so the header is not left half read.
    EXPECT_FALSE(tree.Header().States().Contains(hsLoading));
    TReader other(stream);
    // After the failed read, the tree answers false for "Header", a name it does not read as a
    // streamed property.
    EXPECT_FALSE(tree.ReadStreamedProperty("Header", other));
}

namespace {

// A tree that counts the form designer's modification notices.
class TDesignedTree : public TTestTree {
public:
    // Counts the NotifyFormDesigner calls.
    int Notices = 0;
    void NotifyFormDesigner() override { ++Notices; }
};

// Reads every property of `stream` into `tree`, skipping the values of names it does not know;
// answers the names it knew.
std::vector<std::string> ReadAll(TBaseLazyTree& tree, TMemoryStream& stream)
{
    // Rewinds here, so callers pass the stream straight after writing it.
    stream.SetPosition(0);
    TReader reader(stream);
    std::vector<std::string> known;
    while (stream.Position() < stream.Size()) {
        const std::string name = reader.ReadStr();
        // On a name the tree refuses, SkipValue steps over its value so the loop stays aligned on
        // the next name.
        if (tree.ReadStreamedProperty(name, reader))
            known.push_back(name);
        else
            reader.SkipValue();
    }
    return known;
}

} // namespace

// An old form's "Options" set switches on exactly the options of its names; another kind of value
// there is passed over and changes nothing. The properties after it are read either way.
TEST(LegacyOptionsFormStream, AnOptionsSetSwitchesOnExactlyItsNames)
{
    struct TCase {
        const char* name;
        bool asSet;
    };
    for (const TCase c : {TCase{"a set of names", true}, TCase{"an integer", false}}) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        TWriter writer(stream);
        // An unknown property ahead of Options, holding a set, checks that ReadAll skips it and
        // reading carries on.
        writer.WritePropName("Unknown");
        writer.WriteSet({"voHotTrack"});
        writer.WritePropName("Options");
        // voNoSuchOption matches no option and is passed over. The other two names map to
        // toShowRoot in the paint options and toMultiSelect in the selection options.
        if (c.asSet)
            writer.WriteSet({"voShowRoot", "voMultiSelect", "voNoSuchOption"});
        else
            writer.WriteInteger(5);
        writer.WritePropName("Columns");
        TTestTree source;
        source.Header().Columns().AddColumn()->SetText(QStringLiteral("After"));
        // The header writes its collection straight after the name, as it would inside the tree's
        // own properties.
        source.Header().WriteColumns(writer);

        TDesignedTree tree;
        // Recorded before reading, so the integer case can show the paint options are untouched.
        const TLTPaintOptions paintBefore = tree.TreeOptions().PaintOptions();
        EXPECT_EQ(ReadAll(tree, stream), (std::vector<std::string>{"Options", "Columns"}));
        ASSERT_EQ(tree.Header().Columns().Count(), 1);
        EXPECT_EQ(tree.Header().Columns().ColumnAt(0)->Text(), QStringLiteral("After"));
        const TCustomLazyTreeOptions& o = tree.TreeOptions();
        if (c.asSet) {
            // The names switch on only their own options: paint and selection hold just the named
            // one, and auto and misc end empty rather than at their defaults.
            EXPECT_EQ(o.PaintOptions(), TLTPaintOptions{toShowRoot});
            EXPECT_EQ(o.SelectionOptions(), TLTSelectionOptions{toMultiSelect});
            EXPECT_TRUE(o.AutoOptions().Empty());
            EXPECT_TRUE(o.MiscOptions().Empty());
            // One notice for the whole set, not one per name.
            EXPECT_EQ(tree.Notices, 1) << "the designer hears of the change";
        } else {
            EXPECT_EQ(o.PaintOptions(), paintBefore);
            // An integer value leaves the misc options at DefaultMiscOptions.
            EXPECT_EQ(o.MiscOptions(), DefaultMiscOptions);
        }
    }
}

// The drag type is stored by its present name and read back; a form of an earlier build stores
// the library's drag under its old name, which reads as the same type. An unknown name is refused.
TEST(DragTypeFormStream, TheLibraryDragReadsUnderEitherNameAndIsWrittenUnderTheNewOne)
{
    TTestTree source;
    source.SetDragType(TLTDragType::dtLib);
    TTestTree copy;
    // A tree with dtLib writes DragType ahead of Columns, while the default trees elsewhere in
    // this file write only Columns.
    EXPECT_EQ(CopyStreamed(source, copy), (std::vector<std::string>{"DragType", "Columns"}));
    EXPECT_EQ(copy.DragType(), TLTDragType::dtLib);

    TMemoryStream written;
    TWriter writer(written);
    source.WriteStreamedProperties(writer);
    // Searches the raw bytes, so the check sees which identifier was stored and not just what
    // reads back.
    const QByteArray bytes(static_cast<const char*>(written.Memory()), int(written.Size()));
    EXPECT_TRUE(bytes.contains("dtLib"));
    const char* const oldName = "dtV" "CL"; // spelt in two pieces, as the reader spells it
    EXPECT_FALSE(bytes.contains(oldName));

    struct TCase {
        const char* stored;
        bool known;
        TLTDragType expected;
    };
    // The unknown name throws EReadError and leaves the tree at dtOLE, the drag type it started
    // with.
    for (const TCase c : {TCase{oldName, true, TLTDragType::dtLib}, TCase{"dtLib", true, TLTDragType::dtLib},
                          TCase{"dtOLE", true, TLTDragType::dtOLE}, TCase{"dtOther", false, TLTDragType::dtOLE}}) {
        SCOPED_TRACE(c.stored);
        TMemoryStream stream;
        TWriter old(stream);
        old.WritePropName("DragType");
        // WriteIdent stores the name as an identifier value, the form in which the drag type is
        // read.
        old.WriteIdent(c.stored);
        TDesignedTree tree;
        if (c.known)
            EXPECT_EQ(ReadAll(tree, stream), (std::vector<std::string>{"DragType"}));
        else
            EXPECT_THROW(ReadAll(tree, stream), EReadError);
        EXPECT_EQ(tree.DragType(), c.expected);
    }
}
