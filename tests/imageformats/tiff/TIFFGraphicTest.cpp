// The TIFF reader on hand-made files, some compared with libtiff's own decode.

#include "imageformats/ImageTestSupport.h"

#include "imageformats/tiff/TIFFGraphic.h"

#include "support/ConsumerTools.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

constexpr std::uint16_t SHORT = 3, LONG = 4, RATIONAL = 5;

// A grey image of `width` × `height` at 8 bits with the given compression and strip data.
TTIFFBuilder GreyTiff(std::uint32_t width, std::uint32_t height, std::uint32_t compression, const std::string& data,
                      std::uint32_t bits = 8, std::uint32_t photometric = 1)
{
    TTIFFBuilder tiff;
    const int block = tiff.AddBlock(data);
    tiff.Add(256, LONG, {width});
    tiff.Add(257, LONG, {height});
    tiff.Add(258, SHORT, {bits});
    tiff.Add(259, SHORT, {compression});
    tiff.Add(262, SHORT, {photometric});
    tiff.Add(273, LONG, {TTIFFBuilder::BlockOffset(block)});
    tiff.Add(279, LONG, {static_cast<std::uint32_t>(data.size())});
    return tiff;
}

// The compression tag value of tiffcp's name for it.
std::uint32_t CompressionOf(const std::string& name)
{
    return name == "lzw" ? 5 : name == "packbits" ? 32773 : name == "zip" ? 8 : 1;
}

std::string LoadError(const std::string& bytes)
{
    try {
        LoadFromBytes(TTIFFGraphic::ClassInfo(), bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "loaded";
}

// Our pixels against tifftopnm's (libtiff) for a hand-made file.
void ExpectSameAsLibtiff(const std::string& bytes)
{
    TempDir dir;
    const std::string file = dir.Write("image.tif", bytes);
    const TPNMImage reference = ParsePNM(RunToolOutput(file));
    ASSERT_TRUE(reference.Valid());
    const auto image = LoadFromBytes(TTIFFGraphic::ClassInfo(), bytes);
    ASSERT_EQ(image->Width(), reference.Width);
    for (int y = 0; y < reference.Height; ++y)
        for (int x = 0; x < reference.Width; ++x)
            ASSERT_EQ(GetRValue(image->Pixel(x, y)), Scaled(reference, x, y, 0)) << x << "," << y;
}

TEST(TIFFReader, ThunderScanMatchesLibtiff)
{
    // two rows of 6 pixels: new 7, run 3, delta +1; new 2, deltas +3 -3 +1 -1 0
    TTIFFBuilder tiff = GreyTiff(6, 2, 32809, Hex("C7 03 94 01 C2 9D 64"), 4);
    ExpectSameAsLibtiff(tiff.Build());
}

TEST(TIFFReader, ModifiedHuffmanMatchesLibtiff)
{
    // rows of 8 pixels: white 3 black 5; white 8; white 0 black 8 (MH rows end on a byte)
    TTIFFBuilder tiff = GreyTiff(8, 3, 2, Hex("83 98 35 14"), 1, 0);
    ExpectSameAsLibtiff(tiff.Build());
}

struct TErrorCase {
    const char* Name;
    std::string Bytes;
    std::string Message;
};

class TIFFErrors : public testing::TestWithParam<TErrorCase> {};

TEST_P(TIFFErrors, EndInTheirMessage)
{
    EXPECT_EQ(LoadError(GetParam().Bytes), GetParam().Message);
}

std::string WithTag(TTIFFBuilder tiff, std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values,
                    std::uint32_t count = 0)
{
    tiff.Add(tag, type, std::move(values), count);
    return tiff.Build();
}

const std::string Unsupported = "Cannot load image. The compression scheme is not supported for TIF/TIFF files.";
const std::string Invalid = "Cannot load image. Invalid or unexpected TIF/TIFF image format.";

INSTANTIATE_TEST_SUITE_P(
    Cases, TIFFErrors,
    testing::Values(
        TErrorCase{"Group4", GreyTiff(8, 1, 4, "x", 1).Build(), Unsupported},
        TErrorCase{"OldJPEG", GreyTiff(8, 1, 6, "x").Build(), Unsupported},
        // two-dimensional group 3 data is refused instead of loading as damaged rows
        TErrorCase{"Group3TwoDimensional", WithTag(GreyTiff(8, 1, 3, "x", 1), 292, LONG, {1}), Unsupported},
        TErrorCase{"StripOffsetsMissing", [] {
                       TTIFFBuilder tiff;
                       tiff.Add(256, LONG, {8});
                       tiff.Add(257, LONG, {1});
                       tiff.Add(259, SHORT, {1});
                       return tiff.Build();
                   }(), Invalid},
        TErrorCase{"ZeroWidth", WithTag(GreyTiff(0, 1, 1, "x"), 1, SHORT, {0}), Invalid},
        // a colour map whose count exceeds the file is refused before it is read
        TErrorCase{"HugeColourMap", WithTag(GreyTiff(1, 1, 1, "x", 8, 3), 320, SHORT, {0, 0, 0}, 0xFFFFFFu), "Stream read error"},
        TErrorCase{"HugeSizeTinyStrip", GreyTiff(50000, 50000, 5, "x").Build(), Invalid}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return std::string(info.param.Name); });

// A grey picture with flat areas (long strings, a code naming itself), gradients and noise
// (single bytes), large enough for the writer to clear its table on the way.
constexpr int LZWWidth = 160, LZWHeight = 120;

std::string LZWPicture()
{
    std::string pixels;
    for (int y = 0; y < LZWHeight; ++y)
        for (int x = 0; x < LZWWidth; ++x) {
            const int v = y < 30 ? (x / 40) * 60 + 30 : y < 70 ? (x + y) : (x * 7919 + y * 104729) >> 3;
            pixels += static_cast<char>(v & 0xFF);
        }
    return pixels;
}

// The bytes of each strip of a TIFF file, as tiffinfo -s lists them ("0: [offset, count]").
std::vector<std::string> StripsOf(const std::string& tiffFile)
{
    const std::string bytes = ReadWholeFile(tiffFile);
    std::vector<std::string> strips;
    std::istringstream lines(RunTool("tiffinfo", {"-s", tiffFile}).Output);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned index = 0;
        unsigned long offset = 0, count = 0;
        if (std::sscanf(line.c_str(), " %u: [ %lu, %lu]", &index, &offset, &count) == 3 && index == strips.size())
            strips.push_back(bytes.substr(offset, count));
    }
    return strips;
}

// The picture's single LZW strip as libtiff's tiffcp writes it.
std::string LZWStrip(const std::string& pixels)
{
    TempDir dir;
    const std::string pgm = dir.Write("picture.pgm", "P5\n" + std::to_string(LZWWidth) + " " + std::to_string(LZWHeight) + "\n255\n" + pixels);
    const std::string plain = dir.Write("plain.tif", RunTool("pnmtotiff", {pgm}).Output);
    const std::string packed = dir.File("lzw.tif");
    if (RunTool("tiffcp", {"-c", "lzw", "-r", "100000", plain, packed}).ExitCode != 0)
        return {};
    const std::vector<std::string> strips = StripsOf(packed);
    return strips.empty() ? std::string() : strips[0];
}

struct TDamageCase {
    const char* Name;
    std::function<std::string(std::string)> Damage;
    // Leading pixels that must still be the picture's, given the strip's length.
    std::function<std::size_t(std::size_t)> GoodPixels;
    // Whether the pixels past the good ones are black (the data ran out) or may be anything.
    bool RestBlack;
};

void PrintTo(const TDamageCase& c, std::ostream* os)
{
    *os << c.Name;
}

class DamagedLZW : public testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedLZW, KeepsThePixelsBeforeTheDamageAndStaysInTheImage)
{
    const std::string pixels = LZWPicture();
    const std::string strip = LZWStrip(pixels);
    ASSERT_GT(strip.size(), 1000u) << "pnmtotiff and tiffcp (netpbm, libtiff-tools) are needed";
    const TDamageCase& c = GetParam();
    std::unique_ptr<TImgLibGraphic> image;
    try {
        image = LoadFromBytes(TTIFFGraphic::ClassInfo(), GreyTiff(LZWWidth, LZWHeight, 5, c.Damage(strip)).Build());
    } catch (const std::exception&) {
        // a reader error is a clean end too; the sanitizers watch the rest
        ASSERT_FALSE(c.RestBlack);
        return;
    }
    ASSERT_EQ(image->Width(), LZWWidth);
    ASSERT_EQ(image->Height(), LZWHeight);
    std::string loaded;
    for (int y = 0; y < LZWHeight; ++y)
        loaded.append(reinterpret_cast<const char*>(image->ScanLine(y)), LZWWidth);
    std::size_t same = 0;
    while (same < loaded.size() && loaded[same] == pixels[same])
        ++same;
    EXPECT_GE(same, std::min(pixels.size(), c.GoodPixels(strip.size())));
    if (c.RestBlack) {
        EXPECT_EQ(loaded.find_first_not_of('\0', same), std::string::npos) << "first pixel past the data at " << same;
    }
}

// why: codes are at most 12 bits and each yields at least one pixel, so the codes wholly inside
// the first n bytes give at least n / 2 pixels.
std::size_t HalfOf(std::size_t n) { return n / 2; }

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLZW,
    testing::Values(
        TDamageCase{"Whole", [](std::string s) { return s; }, [](std::size_t) { return std::size_t{LZWWidth * LZWHeight}; }, false},
        // bytes after the end code are never read
        TDamageCase{"TrailingBytes", [](std::string s) { return s + std::string(64, '\xFF'); },
                    [](std::size_t) { return std::size_t{LZWWidth * LZWHeight}; }, false},
        TDamageCase{"CutToOneByte", [](std::string s) { return s.substr(0, 1); }, [](std::size_t) { return std::size_t{0}; }, true},
        // the flat rows come first: the data ends just after a long string
        TDamageCase{"CutInsideLongStrings", [](std::string s) { return s.substr(0, 40); },
                    [](std::size_t) { return HalfOf(40); }, true},
        TDamageCase{"CutAfterAQuarter", [](std::string s) { return s.substr(0, s.size() / 4); },
                    [](std::size_t n) { return HalfOf(n / 4); }, true},
        TDamageCase{"CutBeforeTheEnd", [](std::string s) { return s.substr(0, s.size() - 3); },
                    [](std::size_t n) { return HalfOf(n - 3); }, true},
        // flipped bits name codes not yet in the table, codes past it, early end and clear codes
        TDamageCase{"GarbledMiddle", [](std::string s) {
                        for (std::size_t i = s.size() / 2; i < s.size() / 2 + 24; ++i)
                            s[i] = static_cast<char>(s[i] ^ (0x5A + i));
                        return s;
                    }, [](std::size_t n) { return HalfOf(n / 2); }, false},
        TDamageCase{"GarbledStart", [](std::string s) {
                        for (std::size_t i = 0; i < 6; ++i)
                            s[i] = static_cast<char>(~s[i]);
                        return s;
                    }, [](std::size_t) { return std::size_t{0}; }, false},
        TDamageCase{"Noise", [](std::string s) {
                        std::uint32_t state = 12345;
                        for (char& b : s) {
                            state = state * 1103515245u + 12345u;
                            b = static_cast<char>(state >> 23);
                        }
                        return s;
                    }, [](std::size_t) { return std::size_t{0}; }, false}),
    [](const testing::TestParamInfo<TDamageCase>& info) { return std::string(info.param.Name); });

TEST(TIFFReader, LargeColourMapIsReadWhole)
{
    // 4-bit palette image with a colour map of 3 × 300 values: the first entries are used
    TTIFFBuilder tiff = GreyTiff(2, 1, 1, Hex("01 00"), 4, 3);
    std::vector<std::uint32_t> map(900, 0);
    map[1] = 0xFFFF;           // red of entry 1
    map[300 + 0] = 0xFFFF;     // green of entry 0
    tiff.Add(320, SHORT, map);
    const auto image = LoadFromBytes(TTIFFGraphic::ClassInfo(), tiff.Build());
    EXPECT_EQ(image->Pixel(0, 0), RGBColor(0, 255, 0));
    EXPECT_EQ(image->Pixel(1, 0), RGBColor(255, 0, 0));
}

TEST(TIFFReader, MissingRowsPerStripIsOneStripAndCentimetresBecomeInches)
{
    TTIFFBuilder tiff = GreyTiff(2, 2, 1, Hex("01 02 03 04"));
    tiff.Add(282, RATIONAL, {118});
    tiff.Add(283, RATIONAL, {118});
    tiff.Add(296, SHORT, {3});
    const auto image = LoadFromBytes(TTIFFGraphic::ClassInfo(), tiff.Build());
    EXPECT_EQ(image->Pixel(1, 1), RGBColor(4, 4, 4));
    EXPECT_NEAR(image->ImageProperties().ResolutionX, 299.72, 0.01);
}

struct TStripRowsCase {
    const char* Name;
    std::uint32_t Height;
    std::vector<std::uint32_t> RowsPerStrip;
    // The rows that each strip of the file holds.
    std::vector<std::uint32_t> StripRows;
};

void PrintTo(const TStripRowsCase& c, std::ostream* os)
{
    *os << c.Name;
}

class TIFFStripRows : public testing::TestWithParam<TStripRowsCase> {};

// A one-pixel-wide grey image whose row y has the value y + 1, cut into strips of the given rows.
TEST_P(TIFFStripRows, EachStripHasTheRowsOfItsOwnValue)
{
    const TStripRowsCase& c = GetParam();
    TTIFFBuilder tiff;
    std::vector<std::uint32_t> offsets, counts;
    std::uint32_t row = 0;
    for (const std::uint32_t rows : c.StripRows) {
        std::string data;
        for (std::uint32_t i = 0; i < rows; ++i)
            data += static_cast<char>(++row);
        offsets.push_back(TTIFFBuilder::BlockOffset(tiff.AddBlock(data)));
        counts.push_back(rows);
    }
    tiff.Add(256, LONG, {1});
    tiff.Add(257, LONG, {c.Height});
    tiff.Add(258, SHORT, {8});
    tiff.Add(259, SHORT, {1});
    tiff.Add(262, SHORT, {1});
    tiff.Add(273, LONG, offsets);
    tiff.Add(278, LONG, c.RowsPerStrip);
    tiff.Add(279, LONG, counts);
    const auto image = LoadFromBytes(TTIFFGraphic::ClassInfo(), tiff.Build());
    ASSERT_EQ(image->Height(), static_cast<int>(c.Height));
    for (std::uint32_t y = 0; y < c.Height; ++y)
        EXPECT_EQ(image->Pixel(0, static_cast<int>(y)), RGBColor(y + 1, y + 1, y + 1)) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TIFFStripRows,
    testing::Values(TStripRowsCase{"ValuePerStrip", 6, {1, 2, 3}, {1, 2, 3}},
                    TStripRowsCase{"LastValueServesTheStripsPastTheValues", 5, {1, 2}, {1, 2, 2}},
                    TStripRowsCase{"LastStripHoldsTheRemainder", 5, {2}, {2, 2, 1}},
                    TStripRowsCase{"StripOfNoRowsHoldsNothing", 3, {1, 0, 2}, {1, 0, 2}},
                    TStripRowsCase{"ValueTallerThanTheImage", 3, {10}, {3}}),
    [](const testing::TestParamInfo<TStripRowsCase>& info) { return std::string(info.param.Name); });

TEST(TIFFReader, StripsThatDoNotReachTheLastRowLoadWhatTheyHold)
{
    // RowsPerStrip 1 over five rows needs five strips; two are there
    TTIFFBuilder tiff;
    const int first = tiff.AddBlock("a");
    const int second = tiff.AddBlock("b");
    tiff.Add(256, LONG, {1});
    tiff.Add(257, LONG, {5});
    tiff.Add(258, SHORT, {8});
    tiff.Add(259, SHORT, {1});
    tiff.Add(262, SHORT, {1});
    tiff.Add(273, LONG, {TTIFFBuilder::BlockOffset(first), TTIFFBuilder::BlockOffset(second)});
    tiff.Add(278, LONG, {1});
    tiff.Add(279, LONG, {1, 1});
    const auto image = LoadFromBytes(TTIFFGraphic::ClassInfo(), tiff.Build());
    ASSERT_EQ(image->Height(), 5);
    EXPECT_EQ(image->Pixel(0, 0), RGBColor('a', 'a', 'a'));
    EXPECT_EQ(image->Pixel(0, 1), RGBColor('b', 'b', 'b'));
    for (int y = 2; y < 5; ++y)
        EXPECT_EQ(image->Pixel(0, y), RGBColor(0, 0, 0)) << "row " << y << " stays as the bitmap was sized";
}

TEST(TIFFReader, AStripCutOffByTheEndOfTheFileLoadsTheRowsItHolds)
{
    // 8 × 4 pixels in one strip of which the file holds the first row
    const auto image = LoadFromBytes(TTIFFGraphic::ClassInfo(), GreyTiff(8, 4, 1, "abcdefgh").Build());
    ASSERT_EQ(image->Height(), 4);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(image->Pixel(x, 0), RGBColor('a' + x, 'a' + x, 'a' + x)) << x;
    for (int y = 1; y < 4; ++y)
        EXPECT_EQ(image->Pixel(0, y), RGBColor(0, 0, 0)) << "row " << y << " stays as the bitmap was sized";
}

struct TCutLastStripCase {
    const char* Compression;
    // The leading pixels of the cut strip that must be the picture's, given the bytes held.
    std::size_t (*GoodPixels)(std::size_t held);
};

void PrintTo(const TCutLastStripCase& c, std::ostream* os)
{
    *os << c.Compression;
}

// libtiff's strips in a file whose end cuts the last one: the strips before it load as libtiff
// decodes them, the last gives what the file holds of it (or nothing, when it starts past the
// end) and the rest of its rows stay as the bitmap was sized.
class CutLastStrip : public testing::TestWithParam<std::tuple<TCutLastStripCase, bool>> {};

TEST_P(CutLastStrip, LoadsWhatTheFileHolds)
{
    const auto& [c, pastTheEnd] = GetParam();
    constexpr int width = 64, height = 40, rowsPerStrip = 16;
    TempDir dir;
    std::string pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels += static_cast<char>(((x * 19 + y * 11) & 0xFF) | 1);
    const std::string pgm = dir.Write("picture.pgm", "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" + pixels);
    const std::string plain = dir.Write("plain.tif", RunTool("pnmtotiff", {pgm}).Output);
    const std::string packed = dir.File("packed.tif");
    ASSERT_EQ(RunTool("tiffcp", {"-c", c.Compression, "-r", std::to_string(rowsPerStrip), plain, packed}).ExitCode, 0)
        << "tiffcp (libtiff-tools) is needed";
    const TPNMImage reference = ParsePNM(RunToolOutput(packed));
    ASSERT_TRUE(reference.Valid());
    std::vector<std::string> strips = StripsOf(packed);
    ASSERT_EQ(strips.size(), 3u);
    std::vector<std::uint32_t> counts;
    for (const std::string& strip : strips)
        counts.push_back(static_cast<std::uint32_t>(strip.size()));
    const std::size_t held = pastTheEnd ? 0 : strips.back().size() / 2;
    strips.back().resize(held);

    TTIFFBuilder tiff;
    tiff.ValuesBeforeBlocks = true;
    std::vector<std::uint32_t> offsets;
    for (const std::string& strip : strips)
        offsets.push_back(TTIFFBuilder::BlockOffset(tiff.AddBlock(strip)));
    if (pastTheEnd)
        offsets.back() = 0x00100000;
    tiff.Add(256, LONG, {width});
    tiff.Add(257, LONG, {height});
    tiff.Add(258, SHORT, {8});
    tiff.Add(259, SHORT, {CompressionOf(c.Compression)});
    tiff.Add(262, SHORT, {1});
    tiff.Add(273, LONG, offsets);
    tiff.Add(278, LONG, {rowsPerStrip});
    tiff.Add(279, LONG, counts);
    const std::string file = tiff.Build();
    if (!pastTheEnd) {
        ASSERT_TRUE(file.ends_with(strips.back())) << "the last strip ends the file";
    }

    const auto image = LoadFromBytes(TTIFFGraphic::ClassInfo(), file);
    ASSERT_EQ(image->Width(), width);
    ASSERT_EQ(image->Height(), height);
    constexpr int firstCut = 2 * rowsPerStrip;
    for (int y = 0; y < firstCut; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(GetRValue(image->Pixel(x, y)), Scaled(reference, x, y, 0)) << x << "," << y;
    std::size_t same = 0;
    const std::size_t cutPixels = static_cast<std::size_t>(width) * (height - firstCut);
    const auto at = [&](std::size_t i) {
        return std::pair{static_cast<int>(i % width), firstCut + static_cast<int>(i / width)};
    };
    while (same < cutPixels) {
        const auto [x, y] = at(same);
        if (GetRValue(image->Pixel(x, y)) != Scaled(reference, x, y, 0))
            break;
        ++same;
    }
    EXPECT_GE(same, std::min(cutPixels, c.GoodPixels(held))) << "pixels of the cut strip as libtiff decodes them";
    for (std::size_t i = same; i < cutPixels; ++i) {
        const auto [x, y] = at(i);
        ASSERT_EQ(image->Pixel(x, y), RGBColor(0, 0, 0)) << x << "," << y << ": past the data the rows stay as sized";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutLastStrip,
    testing::Combine(
        testing::Values(TCutLastStripCase{"none", [](std::size_t held) { return held; }},
                        // why: an LZW code takes at most 12 bits and gives a pixel or more; a
                        // PackBits run takes at most two bytes per pixel it gives.
                        TCutLastStripCase{"lzw", [](std::size_t held) { return held / 2; }},
                        TCutLastStripCase{"packbits", [](std::size_t held) { return held / 2; }},
                        // a deflate stream starts with its code tables, yet half the strip
                        // holds more than its first row
                        TCutLastStripCase{"zip", [](std::size_t held) { return held > 0 ? std::size_t{64} : 0; }}),
        testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).Compression) + (std::get<1>(info.param) ? "PastTheEnd" : "CutInHalf");
    });

// libtiff's strips of a picture whose ImageLength tiffset then raises: the strips cover the
// first rows only, which load as libtiff decodes them; the rows below stay as sized.
class CutStrips : public testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(CutStrips, LoadTheRowsTheyHold)
{
    const auto [compression, rows] = GetParam();
    TempDir dir;
    std::string pixels;
    constexpr int width = 13, height = 23, taller = 40;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels += static_cast<char>(((x * 19 + y * 11) & 0xFF) | 1);
    const std::string pgm = dir.Write("picture.pgm", "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" + pixels);
    const std::string plain = dir.Write("plain.tif", RunTool("pnmtotiff", {pgm}).Output);
    const std::string cut = dir.File("cut.tif");
    ASSERT_EQ(RunTool("tiffcp", {"-c", compression, "-r", rows, plain, cut}).ExitCode, 0) << "tiffcp (libtiff-tools) is needed";
    const TPNMImage reference = ParsePNM(RunToolOutput(cut));
    ASSERT_TRUE(reference.Valid());
    ASSERT_EQ(RunTool("tiffset", {"-s", "257", std::to_string(taller), cut}).ExitCode, 0);
    const auto image = LoadFromBytes(TTIFFGraphic::ClassInfo(), ReadWholeFile(cut));
    ASSERT_EQ(image->Width(), width);
    ASSERT_EQ(image->Height(), taller);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(GetRValue(image->Pixel(x, y)), Scaled(reference, x, y, 0)) << x << "," << y;
    for (int y = height; y < taller; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(image->Pixel(x, y), RGBColor(0, 0, 0)) << x << "," << y;
}

// Strips of 1 and of 23 rows end exactly at the picture's last row.
INSTANTIATE_TEST_SUITE_P(Cases, CutStrips,
                         testing::Combine(testing::Values("none", "lzw", "packbits", "zip"), testing::Values("1", "23")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "Rows" + std::get<1>(info.param);
                         });

// libtiff's own strips: tiffcp cuts a picture whose height is no multiple of the strip rows.
class LibtiffStrips : public testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(LibtiffStrips, LoadAsLibtiffDecodesThem)
{
    const auto [compression, rows] = GetParam();
    TempDir dir;
    std::string pixels;
    constexpr int width = 13, height = 23;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels += static_cast<char>((x * 19 + y * 11) & 0xFF);
    const std::string pgm = dir.Write("picture.pgm", "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" + pixels);
    const std::string plain = dir.Write("plain.tif", RunTool("pnmtotiff", {pgm}).Output);
    const std::string cut = dir.File("cut.tif");
    ASSERT_EQ(RunTool("tiffcp", {"-c", compression, "-r", rows, plain, cut}).ExitCode, 0) << "tiffcp (libtiff-tools) is needed";
    ExpectSameAsLibtiff(ReadWholeFile(cut));
}

INSTANTIATE_TEST_SUITE_P(Cases, LibtiffStrips,
                         testing::Combine(testing::Values("none", "lzw", "packbits", "zip"), testing::Values("1", "4", "7", "22", "40")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "Rows" + std::get<1>(info.param);
                         });

TEST(TIFFReader, SecondImageOfASingleImageFileIsNotThere)
{
    TTIFFGraphic image;
    TMemoryStream stream(GreyTiff(1, 1, 1, "x").Build());
    EXPECT_FALSE(image.ReadImageHeader(stream, 1));
}

} // namespace
