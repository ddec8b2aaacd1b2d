// The lines of an 8-bit file reach the highlighters as UTF-8 letters: a name with accented letters
// is one token, strings hold the letters, and a letter outside names is one token of its own.

#include "SrcEdit/highlighters/HighlighterScan.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterJava.h"
#include "SrcEdit/Source/highlighters/SrcEditHighlighterPhp.h"
#include "SrcEdit/Source/text/SrcEditStringList.h"

#include "Platform/files/Streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EightBitFileHighlighting, TheHighlightersSeeTheLettersOfAnEightBitFile)
{
    TSrcEditStringList lines;
    TStringStream file("String caf\xE9_na\xEFve = \"\xE0 la carte\";\n$caf\xE9 = 'd\xE9j\xE0';\n");
    lines.LoadFromStream(file);
    ASSERT_EQ(lines.Encoding(), TTextEncoding::teWindows1252);

    using J = TJavaTokenKind;
    TSrcJavaSyn java;
    EXPECT_EQ(ScanLineFrom<J>(java, lines.Get(0), rsJavaNormal),
              (std::vector<TScanToken<J>>{{"String", J::tkIdentifier},
                                          {" ", J::tkSpace},
                                          {"caf\xC3\xA9_na\xC3\xAFve", J::tkIdentifier},
                                          {" ", J::tkSpace},
                                          {"=", J::tkSymbol},
                                          {" ", J::tkSpace},
                                          {"\"\xC3\xA0 la carte\"", J::tkString},
                                          {";", J::tkSymbol}}));

    // The PHP scanner takes only ASCII into names: the accented letter is one token of its own.
    TSrcPHPSyn php;
    EXPECT_EQ(ScanLineFrom<int>(php, lines.Get(1), rsPhpUnknown),
              (std::vector<TScanToken<int>>{{"$caf", tkPhpVariable},
                                            {"\xC3\xA9", tkPhpUnknown},
                                            {" ", tkPhpSpace},
                                            {"=", tkPhpSymbol},
                                            {" ", tkPhpSpace},
                                            {"'d\xC3\xA9j\xC3\xA0'", tkPhpString},
                                            {";", tkPhpSymbol}}));
}
