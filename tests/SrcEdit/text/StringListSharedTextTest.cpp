// The line store lends its text to a reader on another thread: the lines still as they were
// loaded without a copy, the others copied, and what it lent outlives whatever the list does next.

#include "SrcEdit/Source/text/SrcEditStringList.h"
#include "SharedTextLines.h"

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

// The bytes of the parts that do not lie in `lent`.
size_t CopiedBytes(const TSrcEditStringList::TSharedText& shared, std::string_view lent)
{
    size_t copied = 0;
    for (const std::string_view part : shared.Parts)
        if (part.data() < lent.data() || part.data() >= lent.data() + lent.size())
            copied += part.size();
    return copied;
}

} // namespace

TEST(LineStoreSharedText, ALoadedFileIsLentByteForByteWhateverItsBreaks)
{
    const std::string files[] = {
        "<?php\nfunction f() {}\n",
        "a\r\nb\r\nc",
        "a\rb\r\rc\r",
        "mixed\r\nbreaks\nand\rlone\r\n\r\n",
        "one line",
        std::string("nul\0inside\n", 11),
    };
    for (const std::string& file : files) {
        TSrcEditStringList list;
        Load(list, file);
        const TSrcEditStringList::TSharedText shared = list.SharedText();
        ASSERT_EQ(shared.Parts.size(), 1u) << file;
        EXPECT_EQ(shared.Parts[0], file);
        EXPECT_EQ(shared.Owners.size(), 1u) << "nothing was copied";
        EXPECT_EQ(SplitParts(shared), LinesOf(list)) << file;
    }
    // Empty lines before the first text are copied; where they lie in the bytes is not kept.
    TSrcEditStringList list;
    Load(list, "\n\r\nx\n");
    const TSrcEditStringList::TSharedText shared = list.SharedText();
    EXPECT_EQ(SplitParts(shared), (std::vector<std::string>{"", "", "x", ""}));
    ASSERT_EQ(shared.Parts.size(), 2u);
    EXPECT_EQ(shared.Parts[1], "x\n");
}

TEST(LineStoreSharedText, AfterAnyChangeThePartsAreTheLinesAndOnlyChangedLinesAreCopied)
{
    // The lines: "first" LF, "" LF, "third" CR LF, "fourth" CR, "fifth" LF, "".
    const std::string file = "first\n\nthird\r\nfourth\rfifth\n";
    struct TCase {
        const char* Name;
        std::function<void(TSrcEditStringList&)> Change;
        size_t Copied; // bytes of the parts that are not the loaded file's
    };
    const TCase cases[] = {
        // An empty line after a copied one is copied too: where it lies is known only from the
        // line before it.
        {"put", [](auto& l) { l.Put(2, "other"); }, 6},
        {"put of the same text", [](auto& l) { l.Put(0, "first"); }, 7},
        {"insert", [](auto& l) { l.Insert(1, "new"); }, 5},
        {"add", [](auto& l) { l.Add("last"); }, 5},
        {"delete a line", [](auto& l) { l.Delete(2); }, 0},
        {"delete an empty line", [](auto& l) { l.Delete(1); }, 0},
        {"delete the last line", [](auto& l) { l.Delete(l.Count() - 1); }, 0},
        {"delete a range", [](auto& l) { l.DeleteLineRange(0, 2); }, 0},
        {"exchange", [](auto& l) { l.Exchange(0, 2); }, 1},
        {"exchange of lines with different breaks", [](auto& l) { l.Exchange(1, 3); }, 1},
        {"blank lines", [](auto& l) { l.InsertBlankLines(1, 1); }, 1},
        {"typing", [](auto& l) { l.InsertIntoLine(0, 5, "!"); }, 8},
        {"erasing", [](auto& l) { l.DeleteFromLine(2, 0, 1); }, 5},
        {"erasing a whole line", [](auto& l) { l.DeleteFromLine(3, 0, 6); }, 1},
        // The breaks a line records do not change how its bytes split.
        {"one style for every line", [](auto& l) { l.ApplyLineBreakStyle(TLineBreakStyle::lbsLF); }, 0},
        {"set text", [](auto& l) { l.SetText("first\nsecond"); }, 0},
        {"clear", [](auto& l) { l.Clear(); }, 0},
    };
    for (const TCase& c : cases) {
        TSrcEditStringList list;
        Load(list, file);
        const TSrcEditStringList::TSharedText loaded = list.SharedText();
        ASSERT_EQ(loaded.Parts.size(), 1u);
        c.Change(list);
        const TSrcEditStringList::TSharedText shared = list.SharedText();
        EXPECT_EQ(SplitParts(shared), LinesOf(list)) << c.Name;
        if (std::string(c.Name) == "set text") {
            EXPECT_EQ(shared.Parts.size(), 1u) << "a new text is lent as it was loaded";
        } else {
            EXPECT_EQ(CopiedBytes(shared, loaded.Parts[0]), c.Copied) << c.Name;
        }
        EXPECT_EQ(loaded.Parts[0], file) << c.Name << ": the lent bytes stay as they were";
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
    const TSrcEditStringList::TSharedText shared = list.SharedText();
    ASSERT_EQ(shared.Parts.size(), 1u);
    EXPECT_EQ(shared.Parts[0], "a\tb\nc\n");
}

TEST(LineStoreSharedText, LentBytesOutliveTheListsChangesAndTheList)
{
    const std::string file = "<?php\necho 1;\necho 2;\n";
    std::vector<TSrcEditStringList::TSharedText> held;
    {
        TSrcEditStringList list;
        Load(list, file);
        held.push_back(list.SharedText());
        // Every line that pointed into the bytes goes, then the list loads another file.
        for (int i = 0; i < list.Count(); ++i)
            list.Put(i, "changed");
        held.push_back(list.SharedText());
        Load(list, "other\n");
        held.push_back(list.SharedText());
    }
    ASSERT_EQ(held[0].Parts.size(), 1u);
    EXPECT_EQ(held[0].Parts[0], file);
    EXPECT_EQ(SplitParts(held[1]), (std::vector<std::string>{"changed", "changed", "changed", "changed"}));
    ASSERT_EQ(held[2].Parts.size(), 1u);
    EXPECT_EQ(held[2].Parts[0], "other\n");
}

TEST(LineStoreSharedText, EditsAfterTheLoanLeaveTheLentBytesAsTheyWere)
{
    // Erasing inside a loaded line may work in the loaded bytes themselves, but not once a
    // reader on another thread may be reading them.
    const std::string file = "<?php\nfunction first() {}\nfunction second() {}\n";
    TSrcEditStringList list;
    Load(list, file);
    const TSrcEditStringList::TSharedText held = list.SharedText();
    ASSERT_EQ(held.Parts.size(), 1u);
    list.DeleteFromLine(1, 9, 5);
    list.DeleteFromLine(2, 0, 9);
    list.InsertIntoLine(0, 0, "x");
    EXPECT_EQ(list.Get(0), "x<?php");
    EXPECT_EQ(list.Get(1), "function () {}");
    EXPECT_EQ(list.Get(2), "second() {}");
    EXPECT_EQ(held.Parts[0], file);
    EXPECT_EQ(SplitParts(list.SharedText()), LinesOf(list));
}

TEST(LineStoreSharedText, ErasingInAnUnlentLineLeavesNoStaleBytesInTheParts)
{
    // Before a loan, erasing works in the loaded bytes and leaves the line's old tail behind it.
    TSrcEditStringList list;
    Load(list, "abc\r\nxy\rz\n");
    list.DeleteFromLine(0, 1, 2);
    list.DeleteFromLine(1, 0, 1);
    const TSrcEditStringList::TSharedText shared = list.SharedText();
    EXPECT_EQ(SplitParts(shared), (std::vector<std::string>{"a", "y", "z", ""}));
}

TEST(LineStoreSharedText, MillionsOfLinesAreLentAsOnePartAndEditedAsFewLines)
{
    // Enough lines for the pass to be shared out; empty lines and every kind of break around
    // wherever the shares meet (with two shares, the middle line is an empty one).
    std::string file;
    for (int i = 0; i < 2'200'004; ++i) {
        // A lone CR only before a line with text, where it cannot join an LF into one break.
        const char* lineBreak = i % 3 == 0 ? "\n" : i % 2 == 1 ? "\r\n" : "\r";
        file += (i % 3 == 1 ? std::string() : "l" + std::to_string(i % 1000)) + lineBreak;
    }
    TSrcEditStringList list;
    Load(list, file);
    ASSERT_EQ(list.Count(), 2'200'005);
    const TSrcEditStringList::TSharedText whole = list.SharedText();
    ASSERT_EQ(whole.Parts.size(), 1u);
    EXPECT_TRUE(whole.Parts[0] == file);
    for (const int line : {1, list.Count() / 4, list.Count() / 3, list.Count() / 2, list.Count() - 2})
        list.InsertIntoLine(line, 0, "typed");
    list.Delete(list.Count() / 2 + 1);
    const TSrcEditStringList::TSharedText edited = list.SharedText();
    EXPECT_LE(edited.Parts.size(), 12u);
    EXPECT_TRUE(SplitParts(edited) == LinesOf(list));
}
