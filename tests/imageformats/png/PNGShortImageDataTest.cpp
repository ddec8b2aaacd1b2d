// PNG files whose image data ends before the last row: netpbm writes the picture, the test cuts
// its compressed data short inside well-formed chunks, and the reader shows the rows it decoded.

#include "imageformats/ImageTestSupport.h"

#include "support/ConsumerTools.h"
#include "support/TempDir.h"

#include "imageformats/png/PNGGraphic.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>

namespace {

std::uint32_t ReadBigEndian(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) << 24 |
                                      static_cast<unsigned char>(bytes[at + 1]) << 16 |
                                      static_cast<unsigned char>(bytes[at + 2]) << 8 |
                                      static_cast<unsigned char>(bytes[at + 3]));
}

std::string WriteBigEndian(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string MakeChunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return WriteBigEndian(static_cast<std::uint32_t>(data.size())) + body + WriteBigEndian(crc);
}

// The file with its image data cut to `keep` of its compressed bytes, in one IDAT chunk that is
// followed by IEND.
std::string ImageDataCut(const std::string& png, double keep)
{
    std::string head = png.substr(0, 8), data;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = ReadBigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IDAT")
            data += png.substr(at + 8, length);
        else if (type != "IEND")
            head += png.substr(at, length + 12);
        at += length + 12;
    }
    return head + MakeChunk("IDAT", data.substr(0, static_cast<std::size_t>(data.size() * keep))) + MakeChunk("IEND", "");
}

struct TShortCase {
    const char* Name;
    std::vector<std::string> Encoder;
};

class PNGShortImageData : public testing::TestWithParam<TShortCase> {};

TEST_P(PNGShortImageData, ShowsTheDecodedRowsOverTheBackground)
{
    // Noise, which deflate cannot shrink: half the data holds about half the rows.
    const TToolResult noise = RunTool("pgmnoise", {"-randomseed=7", "64", "64"});
    ASSERT_EQ(noise.ExitCode, 0) << noise.Errors;
    const TToolResult png = RunTool(GetParam().Encoder[0], {GetParam().Encoder.begin() + 1, GetParam().Encoder.end()},
                                    noise.Output);
    ASSERT_EQ(png.ExitCode, 0) << png.Errors;
    TempDir dir;
    const TPNMImage reference = ReferenceDecode(dir.Write("full.png", png.Output));
    ASSERT_TRUE(reference.Valid());

    const auto image = LoadFromBytes(TPNGGraphic::ClassInfo(), ImageDataCut(png.Output, 0.5));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Height(), 64);
    const auto grey = [&](int x, int y) {
        const std::uint8_t g = Scaled(reference, x, y, 0);
        return RGBColor(g, g, g);
    };
    // Non-interlaced: the top rows whole. Interlaced: the first pass's pixels, every eighth of
    // every eighth row, which come first in the data.
    const bool interlaced = GetParam().Encoder.size() > 1;
    const int step = interlaced ? 8 : 1;
    for (int y = 0; y < (interlaced ? 64 : 16); y += step)
        for (int x = 0; x < 64; x += step)
            ASSERT_EQ(image->Pixel(x, y), grey(x, y)) << x << "," << y;
    // The last rows (non-interlaced) or the last pass's rows were never in the data: they keep
    // the background.
    for (int y = interlaced ? 1 : 48; y < 64; y += interlaced ? 2 : 1)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(image->Pixel(x, y), clWhite) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Encodings, PNGShortImageData,
                         testing::Values(TShortCase{"Rows", {"pnmtopng"}},
                                         TShortCase{"Interlaced", {"pnmtopng", "-interlace"}}),
                         [](const testing::TestParamInfo<TShortCase>& info) { return std::string(info.param.Name); });

TEST(PNGShortImageData, FileCutInsideAChunkIsAReadError)
{
    const TToolResult noise = RunTool("pgmnoise", {"-randomseed=7", "16", "16"});
    const TToolResult png = RunTool("pnmtopng", {}, noise.Output);
    ASSERT_EQ(png.ExitCode, 0) << png.Errors;
    try {
        LoadFromBytes(TPNGGraphic::ClassInfo(), png.Output.substr(0, png.Output.size() - 20));
        ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

} // namespace
