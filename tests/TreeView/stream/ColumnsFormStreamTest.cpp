// The tree's columns in a form stream: the "Columns" collection reads back into the same
// columns, is left out while the header says its columns are not to be written, and a damaged
// value fails without leaving the header half read.

#include "TreeView/TreeTestSupport.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/files/PropertyStream.h"
#include "Platform/files/Streams.h"

#include <gtest/gtest.h>

namespace {

// Writes the tree's streamed properties and reads each back into `target`; answers the names read.
std::vector<std::string> CopyStreamed(const TBaseLazyTree& source, TBaseLazyTree& target)
{
    TMemoryStream stream;
    TWriter writer(stream);
    source.WriteStreamedProperties(writer);
    stream.SetPosition(0);
    TReader reader(stream);
    std::vector<std::string> names;
    while (stream.Position() < stream.Size()) {
        names.push_back(reader.ReadStr());
        EXPECT_TRUE(target.ReadStreamedProperty(names.back(), reader));
    }
    return names;
}

class TUnstoredHeader : public TLTHeader {
public:
    using TLTHeader::TLTHeader;
    bool ShouldStreamColumns() const override { return false; }
};

class TUnstoredColumnsTree : public TTestTree {
protected:
    std::unique_ptr<TLTHeader> HeaderClassToUse() override { return std::make_unique<TUnstoredHeader>(*this); }
};

void AddColumns(TBaseLazyTree& tree)
{
    TLazyTreeColumns& columns = tree.Header().Columns();
    for (const char* text : {"Name", "Size", "Type"})
        columns.AddColumn()->SetText(QString::fromUtf8(text));
    columns.ColumnAt(0)->SetWidth(240);
    columns.ColumnAt(1)->SetAlignment(taRightJustify);
    columns.ColumnAt(1)->SetMinWidth(30);
    columns.ColumnAt(2)->SetOptions(columns.ColumnAt(2)->Options() - coVisible);
    columns.ColumnAt(2)->SetPosition(0);
}

} // namespace

TEST(ColumnsFormStream, ColumnsReadBackWithTheirSettingsAndOrderReplacingTheOldOnes)
{
    TTestTree source;
    AddColumns(source);
    TTestTree target;
    target.Header().Columns().AddColumn()->SetText(QStringLiteral("Old"));

    EXPECT_EQ(CopyStreamed(source, target), std::vector<std::string>{"Columns"});
    TLazyTreeColumns& read = target.Header().Columns();
    ASSERT_EQ(read.Count(), 3);
    EXPECT_TRUE(read.SameColumns(source.Header().Columns()));
    EXPECT_EQ(read.ColumnAt(0)->Text(), QStringLiteral("Name"));
    EXPECT_EQ(read.ColumnAt(0)->Width(), 240);
    EXPECT_EQ(read.ColumnAt(1)->Alignment(), taRightJustify);
    EXPECT_FALSE(read.ColumnAt(2)->Options().Contains(coVisible));
    EXPECT_EQ(read.ColumnAt(2)->Position(), 0);
    EXPECT_FALSE(target.Header().States().Contains(hsLoading));
}

TEST(ColumnsFormStream, AHeaderThatKeepsItsColumnsOutWritesNoColumns)
{
    TUnstoredColumnsTree source;
    AddColumns(source);
    TTestTree target;
    target.Header().Columns().AddColumn()->SetText(QStringLiteral("Kept"));
    EXPECT_TRUE(CopyStreamed(source, target).empty());
    ASSERT_EQ(target.Header().Columns().Count(), 1);
    EXPECT_EQ(target.Header().Columns().ColumnAt(0)->Text(), QStringLiteral("Kept"));
}

TEST(ColumnsFormStream, AColumnsValueThatIsNoCollectionFailsAndEndsTheRead)
{
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteInteger(3);
    stream.SetPosition(0);
    TReader reader(stream);
    TTestTree tree;
    EXPECT_THROW(tree.ReadStreamedProperty("Columns", reader), EReadError);
    EXPECT_FALSE(tree.Header().States().Contains(hsLoading));
    TReader other(stream);
    EXPECT_FALSE(tree.ReadStreamedProperty("Header", other));
}
