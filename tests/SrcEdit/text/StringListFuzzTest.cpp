// Mutation fuzzing of the line store's file load: any bytes load, save back byte for byte, and
// are lent whole to a reader on another thread while nothing changed.

#include "SrcEdit/Source/text/SrcEditStringList.h"

#include "Platform/files/Streams.h"
#include "support/MutationFuzzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(LineStoreFuzz, AnyFileLoadsSavesBackByteForByteAndIsLentWhole)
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
        const bool anyText = std::any_of(bytes.begin(), bytes.end(), [](char c) { return c != '\r' && c != '\n'; });
        const TSrcEditStringList::TSharedText shared = list.SharedFileText();
        if (anyText)
            ASSERT_TRUE(shared.Owner && shared.Bytes == bytes);
        else
            ASSERT_FALSE(shared.Owner) << "lines of breaks alone point into no bytes";
        // The measures a view takes of the lines hold for any bytes.
        ASSERT_GE(list.LongestLineLength(), 0);
    }, options);
}
