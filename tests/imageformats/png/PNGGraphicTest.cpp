// The PNG reader on hand-made files: chunk rules, errors and the pixel layouts.

#include "imageformats/ImageTestSupport.h"

#include "imageformats/png/PNGGraphic.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Four bytes, most significant first, as PNG stores integers: 0x01020304 gives 01 02 03 04.
std::string BigEndian(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG chunk is the data length, the type, the data, and then the CRC-32 of type and data
// together. Because the CRC is computed here, every chunk built by this function passes a reader's
// CRC check.
std::string Chunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return BigEndian(static_cast<std::uint32_t>(data.size())) + body + BigEndian(crc);
}

std::string Header(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace = 0)
{
    // IHDR data is width, height, bit depth and colour type, followed by the compression, filter
    // and interlace method bytes. The two zeros here leave compression and filter at method 0.
    return Chunk("IHDR", BigEndian(width) + BigEndian(height) + std::string{static_cast<char>(depth), static_cast<char>(colorType), 0, 0,
                                                                          static_cast<char>(interlace)});
}

std::string Deflated(const std::string& raw)
{
    // compress writes a zlib stream, the form IDAT data takes; compressBound sizes the buffer for
    // the worst case, and the string is then cut to the bytes written.
    std::string packed(compressBound(raw.size()), '\0');
    uLongf size = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    packed.resize(size);
    return packed;
}

const std::string Signature = Hex("89 50 4E 47 0D 0A 1A 0A");

// A 2 × 2 grey image of depth 8, rows filtered with None.
std::string GreyFile(const std::string& between = {}, const std::string& idatName = "IDAT")
{
    // `between` lands after IHDR and before IDAT, where the tests place extra chunks; idatName
    // renames the image data chunk.
    return Signature + Header(2, 2, 8, 0) + between + Chunk(idatName, Deflated(Hex("00 10 20 00 30 40"))) + Chunk("IEND", "");
}

// Turns a load into text: the exception's message, or "loaded" when nothing is thrown, so one
// comparison covers both outcomes.
std::string LoadError(const std::string& bytes)
{
    try {
        LoadFromBytes(TPNGGraphic::ClassInfo(), bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "loaded";
}

TEST(PNGReader, ImageDataChunkNamesCompareWithoutCase)
{
    // Each spelling must still be taken as image data, since the pixel checked comes only from
    // that chunk.
    for (const char* name : {"IDAT", "IdAT", "idat"}) {
        const auto image = LoadFromBytes(TPNGGraphic::ClassInfo(), GreyFile({}, name));
        EXPECT_EQ(image->Pixel(1, 1), RGBColor(0x40, 0x40, 0x40)) << name;
    }
}

// Name becomes the test's suffix through the lambda closing the instantiation.
struct TErrorCase {
    const char* Name;
    std::string Bytes;
    std::string Message;
};

class PNGErrors : public testing::TestWithParam<TErrorCase> {};

TEST_P(PNGErrors, EndInTheirMessage)
{
    // Cases whose files load expect the text "loaded".
    EXPECT_EQ(LoadError(GetParam().Bytes), GetParam().Message);
}

std::string DamagedCRC(std::string chunk)
{
    // Flips the lowest bit of the last byte, the low byte of the CRC, leaving length, type and
    // data untouched.
    chunk.back() = static_cast<char>(chunk.back() ^ 1);
    return chunk;
}

const std::string Critical = "Cannot load PNG image. Unexpected but critical chunk detected.";

// The cases cover several kinds of input. A damaged or unknown ancillary chunk still loads, while
// a damaged gAMA chunk fails. Header fields the reader rejects are refused before any other chunk
// is used. Files whose image data is missing, cut short, or far too small for the stated size are
// refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, PNGErrors,
    testing::Values(
        TErrorCase{"SecondHeader", GreyFile(Header(2, 2, 8, 0)), Critical},
        TErrorCase{"UnknownAncillarySkipped", GreyFile(Chunk("tEXt", "a\0b")), "loaded"},
        TErrorCase{"DamagedAncillaryUnnoticed", GreyFile(DamagedCRC(Chunk("tEXt", "ab"))), "loaded"},
        TErrorCase{"DamagedGamma", GreyFile(DamagedCRC(Chunk("gAMA", BigEndian(45455)))),
                   "Cannot load image. CRC error found in PNG file."},
        TErrorCase{"PaletteOfTenBytes", GreyFile(Chunk("PLTE", std::string(10, 'a'))),
                   "Cannot load image. Palette in PNG file is invalid."},
        TErrorCase{"Indexed16", Signature + Header(1, 1, 16, 3) + Chunk("IDAT", Deflated(Hex("00 00 00"))) + Chunk("IEND", ""),
                   "Invalid color format in PNG file."},
        TErrorCase{"Truecolour4", Signature + Header(1, 1, 4, 2) + Chunk("IDAT", Deflated(Hex("00 00"))) + Chunk("IEND", ""),
                   "Invalid color format in PNG file."},
        // the header is checked before any chunk scales a level by its depth
        TErrorCase{"Depth0WithTransparency",
                   Signature + Header(2, 2, 0, 0) + Chunk("tRNS", Hex("00 01")) + Chunk("IDAT", Deflated(Hex("00 00"))) +
                       Chunk("IEND", ""),
                   "Invalid color format in PNG file."},
        TErrorCase{"Depth0WithBackground", Signature + Header(2, 2, 0, 4) + Chunk("bKGD", Hex("00 01")) + Chunk("IEND", ""),
                   "Invalid color format in PNG file."},
        TErrorCase{"ColourType5", Signature + Header(2, 2, 8, 5) + Chunk("IEND", ""), "Invalid color format in PNG file."},
        TErrorCase{"FilterMethod1",
                   Signature + Chunk("IHDR", Hex("00 00 00 02 00 00 00 02 08 00 00 01 00")) + Chunk("IEND", ""),
                   "Cannot load image. Invalid or unexpected PNG image format."},
        TErrorCase{"InterlaceMethod2", Signature + Header(2, 2, 8, 0, 2) + Chunk("IEND", ""),
                   "Cannot load image. Invalid or unexpected PNG image format."},
        TErrorCase{"WidthAboveTwoToThe31", Signature + Chunk("IHDR", Hex("80 00 00 00 00 00 00 01 08 00 00 00 00")) +
                                               Chunk("IEND", ""),
                   "Cannot load image. Invalid or unexpected PNG image format."},
        TErrorCase{"CompressionMethod1",
                   Signature + Chunk("IHDR", Hex("00 00 00 02 00 00 00 02 08 00 01 00 00")) + Chunk("IEND", ""),
                   "Cannot load image. The compression scheme is not supported for PNG files."},
        TErrorCase{"NotPNG", "GIF89a" + std::string(30, '\0'), "Cannot load image. Invalid or unexpected PNG image format."},
        TErrorCase{"ImageDataChunksMissing", Signature + Header(2, 2, 8, 0) + Chunk("IEND", ""),
                   "Cannot load image. Compression error found in PNG file."},
        TErrorCase{"CutInsideImageData", GreyFile().substr(0, 60), "Stream read error"},
        // a size that no data of this file could fill is refused before anything is allocated
        TErrorCase{"HugeSizeTinyData",
                   Signature + Header(60000, 60000, 8, 6) + Chunk("IDAT", Deflated(std::string(100, '\0'))) + Chunk("IEND", ""),
                   "Cannot load image. Invalid or unexpected PNG image format."}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return std::string(info.param.Name); });

TEST(PNGReader, TruecolourPaletteIsCheckedAndIgnored)
{
    // Colour type 2 is truecolour, so the PLTE chunk is accepted but unused: the pixel comes from
    // the three sample bytes after the filter byte.
    const std::string file = Signature + Header(1, 1, 8, 2) + Chunk("PLTE", Hex("01 02 03")) +
                             Chunk("IDAT", Deflated(Hex("00 0A 0B 0C"))) + Chunk("IEND", "");
    const auto image = LoadFromBytes(TPNGGraphic::ClassInfo(), file);
    EXPECT_EQ(image->PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(image->Pixel(0, 0), RGBColor(0x0A, 0x0B, 0x0C));
}

TEST(PNGReader, Grey2BitsBecomeFourBitIndicesOfAGreyRamp)
{
    // Four 2-bit levels packed in one byte load as 4-bit palette indices, two pixels per scan-line
    // byte; the assertions read the packed bytes and one palette entry directly.
    const std::string file = Signature + Header(4, 1, 2, 0) + Chunk("IDAT", Deflated(Hex("00 1B"))) + Chunk("IEND", "");
    const auto image = LoadFromBytes(TPNGGraphic::ClassInfo(), file);
    EXPECT_EQ(image->PixelFormat(), TPixelFormat::pf4bit);
    EXPECT_EQ(image->ScanLine(0)[0], 0x05);
    EXPECT_EQ(image->ScanLine(0)[1], 0xAF);
    EXPECT_EQ(image->Palette()[1], (TPaletteEntry{17, 17, 17}));
}

TEST(PNGReader, AssignCopiesPixelsAndProperties)
{
    // Assign must carry the header properties (width, grey scheme, and gAMA 45455 read as 0.45455)
    // as well as the pixels.
    const auto image = LoadFromBytes(TPNGGraphic::ClassInfo(), GreyFile(Chunk("gAMA", BigEndian(45455))));
    TPNGGraphic copy;
    copy.Assign(*image);
    EXPECT_EQ(copy.ImageProperties().ImageWidth, 2u);
    EXPECT_EQ(copy.ImageProperties().Scheme, schemeGray);
    EXPECT_FLOAT_EQ(copy.ImageProperties().Gamma, 0.45455f);
    EXPECT_EQ(copy.Pixel(1, 0), image->Pixel(1, 0));
}

TEST(PNGReader, HeaderOfOtherDataAnswersFalseWithClearedProperties)
{
    TPNGGraphic image;
    // Non-PNG data makes ReadImageHeader answer false and leaves the properties at their defaults,
    // width 0 and gamma 1.
    TMemoryStream stream("GIF89a" + std::string(30, '\0'));
    EXPECT_FALSE(image.ReadImageHeader(stream, 0));
    EXPECT_EQ(image.ImageProperties().ImageWidth, 0u);
    EXPECT_FLOAT_EQ(image.ImageProperties().Gamma, 1.0f);
}

} // namespace
