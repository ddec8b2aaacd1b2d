// The line store lends the bytes of the file it loaded to a reader on another thread: only while
// the lines are still exactly those bytes, and the bytes outlive whatever the list does next.

#include "SrcEdit/Source/text/SrcEditStringList.h"

#include "Platform/files/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

void Load(TSrcEditStringList& list, const std::string& bytes)
{
    TStringStream stream(bytes);
    list.LoadFromStream(stream);
}

std::string Shared(const TSrcEditStringList& list)
{
    const TSrcEditStringList::TSharedText shared = list.SharedFileText();
    return shared.Owner ? std::string(shared.Bytes) : std::string("(none)");
}

} // namespace

TEST(LineStoreSharedText, ALoadedFileIsLentByteForByteWhateverItsBreaks)
{
    const std::string files[] = {
        "<?php\nfunction f() {}\n",
        "a\r\nb\r\nc",
        "a\rb\r\rc\r",
        "mixed\r\nbreaks\nand\rlone\r\n\r\n",
        "\n\nx",
        "one line",
        std::string("nul\0inside\n", 11),
    };
    for (const std::string& file : files) {
        TSrcEditStringList list;
        Load(list, file);
        EXPECT_EQ(Shared(list), file) << file;
    }
}

TEST(LineStoreSharedText, AnyChangeOfTheLinesEndsTheLoan)
{
    const std::string file = "first\n\nthird\r\nfourth\rfifth\n";
    struct TCase {
        const char* Name;
        std::function<void(TSrcEditStringList&)> Change;
    };
    const TCase cases[] = {
        {"put", [](auto& l) { l.Put(2, "other"); }},
        {"put of the same text", [](auto& l) { l.Put(0, "first"); }},
        {"insert", [](auto& l) { l.Insert(1, "new"); }},
        {"add", [](auto& l) { l.Add("last"); }},
        {"delete a line", [](auto& l) { l.Delete(2); }},
        {"delete an empty line", [](auto& l) { l.Delete(1); }},
        {"delete the last line", [](auto& l) { l.Delete(l.Count() - 1); }},
        {"delete a range", [](auto& l) { l.DeleteLineRange(0, 2); }},
        {"exchange", [](auto& l) { l.Exchange(0, 2); }},
        {"exchange of lines with different breaks", [](auto& l) { l.Exchange(1, 3); }},
        {"blank lines", [](auto& l) { l.InsertBlankLines(1, 1); }},
        {"typing", [](auto& l) { l.InsertIntoLine(0, 5, "!"); }},
        {"erasing", [](auto& l) { l.DeleteFromLine(2, 0, 1); }},
        {"one style for every line", [](auto& l) { l.ApplyLineBreakStyle(TLineBreakStyle::lbsLF); }},
        {"set text", [](auto& l) { l.SetText("first\nsecond"); }},
        {"clear", [](auto& l) { l.Clear(); }},
    };
    for (const TCase& c : cases) {
        TSrcEditStringList list;
        Load(list, file);
        ASSERT_EQ(Shared(list), file);
        c.Change(list);
        EXPECT_EQ(Shared(list), "(none)") << c.Name;
    }
}

TEST(LineStoreSharedText, RangesAndTabWidthLeaveTheLoan)
{
    // What a highlighter stores beside the lines is not their text.
    TSrcEditStringList list;
    Load(list, "a\tb\nc\n");
    list.SetLineRange(0, 3);
    list.SetTabWidth(4);
    EXPECT_EQ(list.ExpandedLineLength(0), 5);
    EXPECT_EQ(Shared(list), "a\tb\nc\n");
}

TEST(LineStoreSharedText, LentBytesOutliveTheListsChangesAndTheList)
{
    const std::string file = "<?php\necho 1;\necho 2;\n";
    std::vector<TSrcEditStringList::TSharedText> held;
    {
        TSrcEditStringList list;
        Load(list, file);
        held.push_back(list.SharedFileText());
        // Every line that pointed into the bytes goes, then the list loads another file.
        for (int i = 0; i < list.Count(); ++i)
            list.Put(i, "changed");
        Load(list, "other\n");
        held.push_back(list.SharedFileText());
    }
    ASSERT_TRUE(held[0].Owner && held[1].Owner);
    EXPECT_EQ(held[0].Bytes, file);
    EXPECT_EQ(held[1].Bytes, "other\n");
}

TEST(LineStoreSharedText, EditsAfterTheLoanLeaveTheLentBytesAsTheyWere)
{
    // Erasing inside a loaded line may work in the loaded bytes themselves, but not once a
    // reader on another thread may be reading them.
    const std::string file = "<?php\nfunction first() {}\nfunction second() {}\n";
    TSrcEditStringList list;
    Load(list, file);
    const TSrcEditStringList::TSharedText held = list.SharedFileText();
    ASSERT_TRUE(held.Owner);
    list.DeleteFromLine(1, 9, 5);
    list.DeleteFromLine(2, 0, 9);
    list.InsertIntoLine(0, 0, "x");
    EXPECT_EQ(list.Get(0), "x<?php");
    EXPECT_EQ(list.Get(1), "function () {}");
    EXPECT_EQ(list.Get(2), "second() {}");
    EXPECT_EQ(held.Bytes, file);
    EXPECT_FALSE(list.SharedFileText().Owner);
}
