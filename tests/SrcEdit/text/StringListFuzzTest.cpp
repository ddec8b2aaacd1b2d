// Mutation fuzzing of the line store's file load: any bytes load (an 8-bit file as its letters),
// save back byte for byte, are lent whole to a reader on another thread while nothing changed,
// and after edits lend parts that are still the lines.

#include "SrcEdit/Source/text/SrcEditStringList.h"
#include "SharedTextLines.h"

#include "Platform/files/Streams.h"
#include "Platform/text/TextEncoding.h"
#include "support/MutationFuzzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

TEST(LineStoreFuzz, AnyFileLoadsSavesBackByteForByteAndIsLentAsItsLines)
{
    const std::vector<std::string> seeds = {
        "<?php\r\nfunction f($a) {\r\n\treturn $a;\r\n}\r\n",
        "a\rb\r\rc\nd\n\r\n\r",
        std::string("nul\0byte\n\0", 10),
        "no break at the end",
        "",
        "\xEF\xBB\xBF<?php echo \"\xC3\xA9t\xC3\xA9\";\n",
        std::string(70000, 'x') + "\n\t" + std::string(40000, 'y'),
    };
    fuzz::TFuzzOptions options;
    options.Cases = 1500;
    options.Dictionary = {"\r", "\n", "\r\n", "\n\r", "\t", "\xC3\xA9", std::string(1, '\0')};
    fuzz::FuzzReader("line store load", seeds, [](const std::string& bytes) {
        TSrcEditStringList list;
        TStringStream stream(bytes);
        list.LoadFromStream(stream);
        ASSERT_EQ(list.FileText(), bytes);
        // The lines are the file's characters: its bytes, or an 8-bit file's letters as UTF-8.
        ASSERT_EQ(list.Encoding(), TextEncoding::DetectEncoding(bytes));
        const std::string text = list.Encoding() == TTextEncoding::teWindows1252 ? TextEncoding::Decode(bytes) : bytes;
        const TSrcEditStringList::TSharedText shared = list.SharedText();
        ASSERT_EQ(SplitParts(shared), LinesOf(list));
        const bool lentWhole = !bytes.empty() && bytes[0] != '\r' && bytes[0] != '\n';
        if (lentWhole) {
            ASSERT_EQ(shared.Parts.size(), 1u);
            ASSERT_EQ(shared.Parts[0], text);
        }
        // Edits chosen by the bytes themselves: the lent parts stay the file, new ones the lines.
        std::mt19937 choose(static_cast<unsigned>(std::hash<std::string>{}(bytes)));
        for (int edit = 0; edit < 6 && list.Count() > 0; ++edit) {
            const int line = static_cast<int>(choose() % static_cast<unsigned>(list.Count()));
            const size_t length = list.Get(line).size();
            switch (choose() % 6) {
            case 0: list.Put(line, "put"); break;
            case 1: list.Insert(line, "inserted"); break;
            case 2: list.Delete(line); break;
            case 3: list.InsertIntoLine(line, length / 2, "typed"); break;
            case 4: list.DeleteFromLine(line, length / 3, 1 + length / 3); break;
            default: list.Exchange(line, list.Count() - 1 - line); break;
            }
            ASSERT_EQ(SplitParts(list.SharedText()), LinesOf(list)) << "edit " << edit;
        }
        if (lentWhole) {
            ASSERT_EQ(shared.Parts[0], text) << "the edits left the lent bytes as they were";
        }
        // The measures a view takes of the lines hold for any bytes.
        ASSERT_GE(list.LongestLineLength(), 0);
    }, options);
}
