// The encodings of text files: which bytes are UTF-8, and the 8-bit files' characters there and
// back, every byte value included.

#include "Platform/text/TextEncoding.h"

#include "Platform/text/TextChars.h"
#include "support/MutationFuzzer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TextEncoding;

namespace {

// Every byte value from 0 to 255 once, in order, so the string is 256 bytes long.
std::string AllBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// Valid UTF-8 as the character service walks it: no byte at or above 0x80 stands alone.
bool WalksAsUtf8(std::string_view text)
{
    // The loop moves forward only by what CharLength returns, so it relies on that being at least
    // 1 at every position.
    for (size_t i = 0; i < text.size();) {
        const int n = TextChars::CharLength(text, i);
        // A single high byte means CharLength did not read it as the start of a complete sequence.
        if (n == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
        i += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// Empty text and NUL bytes count as UTF-8. The "bom and latin-1" case shows that a leading byte
// order mark decides UTF-8 even though the bytes after it are not valid UTF-8.
TEST(TextEncoding, BytesThatAreNotUtf8AsAWholeAreAnEightBitFile)
{
    struct Case {
        const char* Name;
        std::string Bytes;
        TTextEncoding Expected;
    };
    const Case cases[] = {
        {"empty", "", TTextEncoding::teUTF8},
        {"ascii", "<?php echo 1;\r\n", TTextEncoding::teUTF8},
        {"nul bytes", std::string("a\0b", 3), TTextEncoding::teUTF8},
        {"utf-8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", TTextEncoding::teUTF8},
        {"bom and latin-1", "\xEF\xBB\xBF" "caf\xE9", TTextEncoding::teUTF8},
        {"latin-1", "caf\xE9", TTextEncoding::teWindows1252},
        {"windows-1252 quotes", "\x93quoted\x94", TTextEncoding::teWindows1252},
        {"utf-8 then one latin-1 byte", "\xC3\xA9t\xC3\xA9 \xE9", TTextEncoding::teWindows1252},
        {"cut off at the end", "a\xC3", TTextEncoding::teWindows1252},
        {"overlong", "\xC0\xAF", TTextEncoding::teWindows1252},
        {"overlong three bytes", "\xE0\x80\xAF", TTextEncoding::teWindows1252},
        {"surrogate", "\xED\xA0\x80", TTextEncoding::teWindows1252},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", TTextEncoding::teWindows1252},
        {"a half byte order mark", "\xEF\xBB" "a", TTextEncoding::teWindows1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DetectEncoding(c.Bytes), c.Expected);
        // Checked in pieces of any size, the bytes give the same answer.
        for (size_t piece = 1; piece <= 4; ++piece) {
            TUtf8Check check;
            for (size_t end = piece; end < c.Bytes.size(); end += piece)
                check.Advance(std::string_view(c.Bytes).substr(0, end), false);
            check.Advance(c.Bytes, true);
            // This is compared with IsValidUtf8 and not with Expected, since the byte-order-mark
            // case is detected as UTF-8 while its bytes are not valid.
            EXPECT_EQ(check.Invalid(), !IsValidUtf8(c.Bytes)) << "pieces of " << piece;
        }
    }
}

TEST(TextEncoding, EightBitCharactersDecodeAsWindows1252)
{
    struct Case {
        std::string Byte;
        std::string Utf8;
    };
    const Case cases[] = {
        {"a", "a"},
        {"\xE9", "\xC3\xA9"},         // é
        {"\xA0", "\xC2\xA0"},         // no-break space
        {"\xFF", "\xC3\xBF"},         // ÿ
        {"\x80", "\xE2\x82\xAC"},     // €
        {"\x83", "\xC6\x92"},         // ƒ
        {"\x93", "\xE2\x80\x9C"},     // “
        {"\x99", "\xE2\x84\xA2"},     // ™
        {"\x9F", "\xC5\xB8"},         // Ÿ
        // The five bytes without a character stand for the C1 controls of the same number.
        {"\x81", "\xC2\x81"},
        {"\x8D", "\xC2\x8D"},
        {"\x8F", "\xC2\x8F"},
        {"\x90", "\xC2\x90"},
        {"\x9D", "\xC2\x9D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Byte));
        // Each case is checked both ways: Decode turns the byte into its UTF-8 character and
        // Encode turns that character back into the same single byte.
        EXPECT_EQ(Decode(c.Byte), c.Utf8);
        EXPECT_EQ(Encode(c.Utf8), c.Byte);
    }
}

TEST(TextEncoding, EveryByteValueComesBackAsItWas)
{
    const std::string bytes = AllBytes();
    const std::string text = Decode(bytes);
    // DecodedSize must predict exactly the length that Decode produces.
    EXPECT_EQ(text.size(), DecodedSize(bytes));
    EXPECT_TRUE(IsValidUtf8(text));
    // 256 characters, each of its own.
    size_t characters = 0;
    // Counting characters with CharLength shows that no two decoded bytes merge into one character
    // and none splits in two.
    for (size_t i = 0; i < text.size(); i += static_cast<size_t>(TextChars::CharLength(text, i)))
        ++characters;
    EXPECT_EQ(characters, 256u);
    EXPECT_FALSE(FindUnencodable(text));
    EXPECT_EQ(Encode(text), bytes);
}

TEST(TextEncoding, CharactersOutsideWindows1252AreRefusedWithTheirLine)
{
    struct Case {
        const char* Name;
        std::string Text;
        size_t Offset;
        char32_t CodePoint;
    };
    const Case cases[] = {
        {"rupee sign", "price: \xE2\x82\xB9 5", 7, 0x20B9},
        {"a C1 control Windows-1252 gives a character", "a\xC2\x80", 1, 0x80},
        {"emoji after letters it holds", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 5, 0x1F600},
        {"replacement character", "\xEF\xBF\xBD", 0, 0xFFFD},
        {"cyrillic", "\xD0\x96", 0, 0x416},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto found = FindUnencodable(c.Text);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Offset, c.Offset);
        EXPECT_EQ(found->CodePoint, c.CodePoint);
        // EncodeAppend appends to an existing string, and 12 is the line number it puts into the
        // exception.
        std::string out = "kept";
        try {
            EncodeAppend(c.Text, out, 12);
            ADD_FAILURE() << "encoded";
        } catch (const EUnencodableChar& e) {
            EXPECT_EQ(e.CodePoint(), c.CodePoint);
            EXPECT_EQ(e.Line(), 12);
            EXPECT_NE(std::string(e.what()).find("line 12"), std::string::npos) << e.what();
        }
        EXPECT_EQ(out, "kept") << "a refused text adds nothing";
    }
    // Without a line number the message names none. NameFile changes the exception in place, so
    // what() afterwards starts with the file name; that is why it is caught by non-const
    // reference.
    try {
        Encode("\xE2\x82\xB9");
        ADD_FAILURE() << "encoded";
    } catch (EUnencodableChar& e) {
        EXPECT_STREQ(e.what(), "The character \"\xE2\x82\xB9\" (U+20B9) cannot be stored in Windows-1252, the "
                               "file's 8-bit encoding");
        e.NameFile("/site/page.php");
        EXPECT_STREQ(e.what(), "Cannot save \"/site/page.php\". The character \"\xE2\x82\xB9\" (U+20B9) cannot be "
                               "stored in Windows-1252, the file's 8-bit encoding");
    }
}

TEST(TextEncoding, BytesThatAreNoCharacterAreWrittenAsTheyAre)
{
    // A byte that came into the text as a byte (not UTF-8) goes back as that byte.
    EXPECT_EQ(Encode("caf\xE9 \xC3\xA9"), "caf\xE9 \xE9");
    // A lone byte that begins no complete sequence is also written back unchanged.
    EXPECT_EQ(Encode("\xC3"), "\xC3");
    EXPECT_FALSE(FindUnencodable("\x80\xFF"));
}

TEST(TextEncodingFuzz, AnyBytesDecodeToUtf8AndEncodeBackByteForByte)
{
    const std::vector<std::string> seeds = {
        "",
        AllBytes(),
        "<?php echo \"caf\xE9\"; // \x93quoted\x94\r\n",
        "\xEF\xBB\xBF<?php echo \"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\";\n",
        "\xF0\x9F\x98\x80 \xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80",
        std::string(100, 'a') + "\xE9" + std::string(100, 'b'),
    };
    // Each case is a mutated seed of up to 64 KiB. The dictionary gives the mutator partial
    // sequences to splice in, so cut-off and broken sequences occur often.
    fuzz::TFuzzOptions options;
    options.Cases = 3000;
    options.MaxInputSize = 1 << 16;
    options.Dictionary = {"\xC3", "\xA9", "\xE2\x82", "\xF0\x9F\x98", "\xEF\xBB\xBF", "\x81", "\x9D", "\xED\xA0"};
    fuzz::FuzzReader("windows-1252 codec", seeds, [](const std::string& bytes) {
        const bool valid = IsValidUtf8(bytes);
        // IsValidUtf8 must agree with a walk using CharLength, so the two services never disagree
        // about where characters begin.
        ASSERT_EQ(valid, WalksAsUtf8(bytes));
        // Checked in pieces whose size the bytes choose, the answer is the same.
        const size_t piece = 1 + bytes.size() % 7;
        TUtf8Check check;
        for (size_t end = piece; end < bytes.size(); end += piece)
            check.Advance(std::string_view(bytes).substr(0, end), false);
        check.Advance(bytes, true);
        ASSERT_EQ(check.Invalid(), !valid);

        // Any bytes at all read as an 8-bit file must decode to valid UTF-8 that encodes back byte
        // for byte.
        const std::string text = Decode(bytes);
        ASSERT_EQ(text.size(), DecodedSize(bytes));
        ASSERT_TRUE(IsValidUtf8(text));
        ASSERT_FALSE(FindUnencodable(text));
        ASSERT_EQ(Encode(text), bytes);
        // UTF-8 text of any kind: either refused at the character found, or written.
        const auto unencodable = FindUnencodable(bytes);
        try {
            const std::string written = Encode(bytes);
            ASSERT_FALSE(unencodable);
            ASSERT_LE(written.size(), bytes.size());
        } catch (const EUnencodableChar& e) {
            ASSERT_TRUE(unencodable);
            ASSERT_EQ(e.CodePoint(), unencodable->CodePoint);
        }
    }, options);
}
