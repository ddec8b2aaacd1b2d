// The line store's 8-bit files: a file that is not UTF-8 loads as its Windows-1252 letters, saves
// back byte for byte, takes typed text in its own encoding, refuses what it cannot hold, and
// UTF-8, BOM, empty and ASCII files stay as they are.

#include "SrcEdit/Source/text/SrcEditStringList.h"

#include "SrcEdit/text/HintedSizeStream.h"
#include "SrcEdit/text/SharedTextLines.h"

#include "Platform/files/Streams.h"
#include "Platform/text/TextChars.h"
#include "Platform/text/TextEncoding.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Every byte value 0 to 255 once, in order; it holds LF (10) and CR (13), so as a file's last line
// it loads as three lines.
std::string AllBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// The slice cases below put bytes at Slice - 1, Slice - 2 and Slice + 5, so that a letter
// straddles the first read or the byte that proves the file 8-bit comes after it.
constexpr size_t Slice = 256u << 10; // what a load reads at a time

} // namespace

// Each case checks the detected encoding and the lines as UTF-8, then that all three ways of
// writing the list give back exactly the loaded bytes.
TEST(LineStoreEncoding, FilesLoadAsTheirLettersAndSaveBackByteForByte)
{
    struct Case {
        const char* Name;
        std::string Bytes;
        TTextEncoding Encoding;
        Lines Expected;
    };
    // With the BOM a lone 8-bit byte stays a raw byte of its line, since the file counts as UTF-8;
    // the empty file gives no lines at all.
    const Case cases[] = {
        {"latin-1", "<?php\r\necho \"caf\xE9 na\xEFve \xC0 \xFF\";\r\n", TTextEncoding::teWindows1252,
         {"<?php", "echo \"caf\xC3\xA9 na\xC3\xAFve \xC3\x80 \xC3\xBF\";", ""}},
        {"windows-1252", "\x93quoted\x94 \x80 5\n\x85\x99\x9F", TTextEncoding::teWindows1252,
         {"\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC 5", "\xE2\x80\xA6\xE2\x84\xA2\xC5\xB8"}},
        {"bytes windows-1252 leaves undefined", "\x81\x8D\x8F\x90\x9D", TTextEncoding::teWindows1252,
         {"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}},
        {"utf-8", "caf\xC3\xA9\n\xE2\x82\xAC", TTextEncoding::teUTF8, {"caf\xC3\xA9", "\xE2\x82\xAC"}},
        {"bom with a latin-1 byte", "\xEF\xBB\xBF" "caf\xE9", TTextEncoding::teUTF8, {"\xEF\xBB\xBF" "caf\xE9"}},
        {"empty", "", TTextEncoding::teUTF8, {}},
        {"ascii", "a\nb", TTextEncoding::teUTF8, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string file = dir.Write("in.php", c.Bytes);
        TSrcEditStringList list;
        list.LoadFromFile(file);
        EXPECT_EQ(list.Encoding(), c.Encoding);
        EXPECT_EQ(LinesOf(list), c.Expected);
        // FileText, SaveToStream and SaveToFile are separate paths out of the list, and each must
        // re-encode to the original bytes.
        EXPECT_EQ(list.FileText(), c.Bytes);
        TStringStream stream;
        list.SaveToStream(stream);
        EXPECT_EQ(stream.DataString(), c.Bytes);
        list.SaveToFile(file);
        EXPECT_EQ(ReadWholeFile(file), c.Bytes);
    }
}

// Each single-byte line must become one whole letter, whatever number of UTF-8 bytes that letter
// takes.
TEST(LineStoreEncoding, EveryByteValueLoadsAsOneLetterAndComesBack)
{
    // Every value but the breaks on a line of its own, then all 256 on one line.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            bytes += static_cast<char>(b) + std::string("\n");
    bytes += AllBytes();
    TempDir dir;
    const std::string file = dir.Write("all.bin", bytes);
    TSrcEditStringList list;
    list.LoadFromFile(file);
    ASSERT_EQ(list.Encoding(), TTextEncoding::teWindows1252);
    // 254 single-byte lines, then AllBytes splits into bytes 0 to 9, 11 to 12 and 14 to 255.
    ASSERT_EQ(list.Count(), 254 + 3); // LF and CR in the last line end lines too
    for (int i = 0; i < 254; ++i) {
        const std::string line = list.Get(i);
        EXPECT_TRUE(TextEncoding::IsValidUtf8(line)) << i;
        // CharLength from byte 0 equal to the line's size proves the line is exactly one
        // character.
        EXPECT_EQ(TextChars::CharLength(line, 0), static_cast<int>(line.size())) << "one letter, line " << i;
    }
    list.SaveToFile(file);
    EXPECT_EQ(ReadWholeFile(file), bytes);
}

TEST(LineStoreEncoding, AnEditedLineIsWrittenInTheFilesEncodingAndTheRestStaysAsItWas)
{
    // Mixed breaks, letters on every line, an undefined byte and a line longer than a slice.
    const std::string longLine = std::string(Slice + 10, 'L') + "\xE9";
    // The breaks are CR LF, lone LF, lone CR and CR LF, and the expected files keep each one, so a
    // save writes every line with its own break.
    const std::string bytes = "<?php // \xA9 2024\r\n$name = 'Fran\xE7ois';\n$x = \"\x81\";\r" + longLine +
                              "\r\n$gr\xC3\xBC\xC3\x9F" "e = '\x93\x94';\r\n";
    struct Case {
        const char* Name;
        void (*Edit)(TSrcEditStringList&);
        std::string Saved;
    };
    // Only the edited line is re-encoded to 8 bits. In the added-line case the empty last line
    // left by the final break now ends in CR LF and the new line has no break.
    const Case cases[] = {
        {"a line put", [](TSrcEditStringList& l) { l.Put(1, "$name = 'J\xC3\xBCrgen \xE2\x82\xAC';"); },
         "<?php // \xA9 2024\r\n$name = 'J\xFCrgen \x80';\n$x = \"\x81\";\r" + longLine + "\r\n$gr\xC3\xBC\xC3\x9F" "e = '\x93\x94';\r\n"},
        {"letters typed into a line", [](TSrcEditStringList& l) { l.InsertIntoLine(2, 6, "\xC3\xA9\xC5\x93"); },
         "<?php // \xA9 2024\r\n$name = 'Fran\xE7ois';\n$x = \"\xE9\x9C\x81\";\r" + longLine + "\r\n$gr\xC3\xBC\xC3\x9F" "e = '\x93\x94';\r\n"},
        {"a line added at the end", [](TSrcEditStringList& l) { l.Add("\xC3\xB1"); },
         bytes + "\r\n\xF1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        // why: the last line holds UTF-8 bytes of its own, which an 8-bit file keeps as they are.
        const std::string file = dir.Write("page.php", bytes);
        TSrcEditStringList list;
        list.LoadFromFile(file);
        ASSERT_EQ(list.Encoding(), TTextEncoding::teWindows1252);
        // The 8-bit letter loaded from the file sits in the line as two UTF-8 bytes.
        EXPECT_EQ(list.Get(1), "$name = 'Fran\xC3\xA7ois';");
        c.Edit(list);
        list.SaveToFile(file);
        EXPECT_EQ(ReadWholeFile(file), c.Saved);
        EXPECT_EQ(list.FileText(), c.Saved);
    }
}

TEST(LineStoreEncoding, ACharacterTheFileCannotHoldIsRefusedAndTheFileStays)
{
    const std::string bytes = "a\n\xE9t\xE9\nb";
    TempDir dir;
    const std::string file = dir.Write("latin1.txt", bytes);
    TSrcEditStringList list;
    list.LoadFromFile(file);
    // Typed into an 8-bit file, so the check must find a code point outside the file's encoding.
    list.InsertIntoLine(1, 0, "\xE2\x82\xB9"); // the rupee sign: not in Windows-1252
    try {
        list.CheckEncodable();
        ADD_FAILURE() << "accepted";
    } catch (const EUnencodableChar& e) {
        EXPECT_EQ(e.CodePoint(), U'\x20B9');
        // The edit was at index 1, so the reported line counts from one.
        EXPECT_EQ(e.Line(), 2);
    }
    // Every way of writing refuses before writing anything: the file on disk and the stream both
    // stay as they were.
    EXPECT_THROW(list.SaveToFile(file), EUnencodableChar);
    EXPECT_EQ(ReadWholeFile(file), bytes);
    EXPECT_THROW((void)list.FileText(), EUnencodableChar);
    TStringStream stream;
    EXPECT_THROW(list.SaveToStream(stream), EUnencodableChar);
    EXPECT_EQ(stream.DataString(), "") << "nothing written";
    EXPECT_EQ(dir.Read("latin1.txt"), bytes);
}

TEST(LineStoreEncoding, UTF8AndAsciiFilesTakeTypedLettersAsUTF8)
{
    // ASCII, UTF-8 and the empty stream all load as UTF-8, so typed letters are saved as their own
    // bytes: 2 + 3 = 5 here.
    for (const std::string& bytes : {std::string("<?php echo 1;\n"), std::string("caf\xC3\xA9\n"), std::string()}) {
        SCOPED_TRACE(bytes);
        TSrcEditStringList list;
        TStringStream in(bytes);
        list.LoadFromStream(in);
        ASSERT_EQ(list.Encoding(), TTextEncoding::teUTF8);
        // The empty stream loads no lines, so one is added to type into.
        if (list.Count() == 0)
            list.Add("");
        list.InsertIntoLine(0, 0, "\xC3\xA9\xE2\x82\xB9");
        EXPECT_NO_THROW(list.CheckEncodable());
        EXPECT_EQ(list.FileText().substr(0, 5), "\xC3\xA9\xE2\x82\xB9");
    }
}

TEST(LineStoreEncoding, TheEncodingStaysUntilTheNextLoad)
{
    TSrcEditStringList list;
    TStringStream latin1("caf\xE9");
    list.LoadFromStream(latin1);
    ASSERT_EQ(list.Encoding(), TTextEncoding::teWindows1252);
    // The text replaced in the editor is still that file's.
    list.Clear();
    list.SetText("na\xC3\xAFve\r\nx");
    EXPECT_EQ(list.Encoding(), TTextEncoding::teWindows1252);
    EXPECT_EQ(list.FileText(), "na\xEFve\r\nx");
    TStringStream utf8("caf\xC3\xA9");
    list.LoadFromStream(utf8);
    EXPECT_EQ(list.Encoding(), TTextEncoding::teUTF8);
    TStringStream broken("\xFF");
    // A lone 0xFF is not valid UTF-8, so this load makes the file 8-bit again.
    list.LoadFromStream(broken);
    EXPECT_EQ(list.Encoding(), TTextEncoding::teWindows1252);
    // Changing the encoding by hand makes the save write the letter's UTF-8 bytes instead of the
    // byte that was read.
    list.SetEncoding(TTextEncoding::teUTF8);
    EXPECT_EQ(list.FileText(), "\xC3\xBF");
}

TEST(LineStoreEncoding, TheFileIsJudgedWholeAcrossItsReadSlices)
{
    struct Case {
        const char* Name;
        std::string Bytes;
        TTextEncoding Encoding;
    };
    const Case cases[] = {
        // A letter of two bytes split by the slice's end is UTF-8 all the same.
        {"utf-8 across a slice", std::string(Slice - 1, 'a') + "\xC3\xA9\n" + std::string(100, 'b'), TTextEncoding::teUTF8},
        {"utf-8 of four bytes across a slice", std::string(Slice - 2, 'a') + "\xF0\x9F\x98\x80", TTextEncoding::teUTF8},
        // Lines split from the first slices are dropped once a later byte proves the file 8-bit.
        {"latin-1 in the second slice", std::string(Slice + 5, 'a') + "\n\xE9\nz\r\n", TTextEncoding::teWindows1252},
        {"latin-1 as the last byte", "x\n" + std::string(Slice, 'a') + "\xE9", TTextEncoding::teWindows1252},
        {"a cut-off letter at the end", std::string(Slice - 1, 'a') + "\xC3", TTextEncoding::teWindows1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // What the shared text must hold: the decoded letters for an 8-bit file, otherwise the
        // bytes as read.
        const std::string text = c.Encoding == TTextEncoding::teWindows1252 ? TextEncoding::Decode(c.Bytes) : c.Bytes;
        // Step 0 uses a plain string stream. Other steps use a stream that reports size 0 and
        // hands out at most 65536 or 7 bytes per read, so reads fall short of a slice.
        for (const std::int64_t step : {std::int64_t{0}, std::int64_t{1} << 16, std::int64_t{7}}) {
            SCOPED_TRACE("step " + std::to_string(step));
            TSrcEditStringList list;
            // Starting from a line and a listener, the announced count must equal the final count:
            // lines split before the 8-bit byte was found are neither kept nor announced.
            list.Add("old");
            int inserted = 0;
            list.OnLinesInserted = [&](TObject*, int, int count) { inserted += count; };
            if (step == 0) {
                TStringStream stream(c.Bytes);
                list.LoadFromStream(stream);
            } else {
                THintedSizeStream stream(c.Bytes, 0, step);
                list.LoadFromStream(stream);
            }
            EXPECT_EQ(list.Encoding(), c.Encoding);
            EXPECT_EQ(inserted, list.Count());
            EXPECT_EQ(list.FileText(), c.Bytes);
            const TSrcEditStringList::TSharedText shared = list.SharedText();
            // A whole unedited file is lent as a single part holding all of its text.
            ASSERT_EQ(shared.Parts.size(), 1u);
            EXPECT_EQ(shared.Parts[0], text);
        }
    }
}
