/*
 * Reads PNG images into the bitmap of a TImgLibGraphic. ReadImageHeader fills the image properties
 * from IHDR. LoadFromStream then walks every chunk, letting PLTE, gAMA, bKGD and tRNS set up the
 * colour manager, palette, background and transparent colour before the first IDAT starts
 * ReadImageData. That method inflates one row at a time through InflateRow, which pulls
 * consecutive IDAT chunks into the decoder, then unfilters each row and converts it into its
 * scanline. FHeader holds the head of the chunk read last and FCRC its running checksum, so
 * ReadChunkHead must come before LoadChunkData or SkipChunk.
 */
#include "imageformats/png/PNGGraphic.h"

#include "imageformats/common/GraphicStrings.h"
#include "imageformats/common/StreamBytes.h"
#include "imageformats/compression/LZ77Decoder.h"

#include "Platform/text/Format.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace GraphicStrings;

namespace {

constexpr std::uint8_t Signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// why: deflate expands at most 1032 times; a bitmap row may be four times its data row.
constexpr std::uint64_t MaxExpansion = 1032 * 4;

// Every format error leaves as EInvalidGraphic, with the format name filled into the message.
[[noreturn]] void Fail(const char* text)
{
    throw EInvalidGraphic(Format(text, {gesFormatPNG}));
}

// Undoes PNG filter types 1 to 4 (sub, up, average, Paeth) in place. bpp is the byte distance to
// the same byte of the pixel on the left, and sums wrap modulo 256. Type 0 and any other value
// leave the row unchanged.
void UnfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t length,
                 std::size_t bpp)
{
    switch (filter) {
    case 1:
        for (std::size_t i = bpp; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
        break;
    case 2:
        for (std::size_t i = 0; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
        break;
    case 3:
        // Bytes before the first whole pixel have a left value of zero. For example, left 200 and
        // up 101 predict 150.
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned left = i >= bpp ? row[i - bpp] : 0;
            row[i] = static_cast<std::uint8_t>(row[i] + (left + previous[i]) / 2);
        }
        break;
    case 4:
        // Ties favour left, then up. With left 10, up 20 and upper left 15, p is 15 and the
        // distances 5, 5 and 0 choose the upper left.
        for (std::size_t i = 0; i < length; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            row[i] = static_cast<std::uint8_t>(row[i] + predictor);
        }
        break;
    default: break;
    }
}

// The bit depths PNG allows for each colour type.
bool ValidDepth(std::uint8_t colorType, std::uint8_t bitDepth)
{
    const auto among = [bitDepth](std::initializer_list<int> depths) {
        return std::find(depths.begin(), depths.end(), bitDepth) != depths.end();
    };
    // Colour types 1, 5 and anything above 6 are refused at any depth; SetupPixelLayout relies on
    // this to index its table.
    switch (colorType) {
    case 0: return among({1, 2, 4, 8, 16});
    case 3: return among({1, 2, 4, 8});
    case 2:
    case 4:
    case 6: return among({8, 16});
    default: return false;
    }
}

} // namespace

TPNGGraphic::TPNGGraphic() = default;
TPNGGraphic::~TPNGGraphic() = default;

// Registers the class with a factory and with the format test used to pick a reader for a stream.
TGraphicClass TPNGGraphic::ClassInfo()
{
    static const TImgLibGraphicClassInfo info{
        {"TPNGGraphic", TImgLibGraphic::ClassInfo(), [] { return std::unique_ptr<TGraphic>(new TPNGGraphic); }},
        &TPNGGraphic::IsStreamOfThisFormat};
    return &info;
}

bool TPNGGraphic::IsStreamOfThisFormat(TStream& stream)
{
    // A stream with eight bytes or fewer left is refused without reading. The guard restores the
    // position after the check.
    if (BytesLeft(stream) <= 8)
        return false;
    TStreamPositionGuard guard(stream);
    std::uint8_t head[8];
    stream.ReadBuffer(head, 8);
    return std::memcmp(head, Signature, 8) == 0;
}

// The checksum starts over the four type bytes, because PNG's CRC covers the type and the data.
void TPNGGraphic::ReadChunkHead()
{
    std::uint8_t head[8];
    FStream->ReadBuffer(head, 8);
    FHeader.Length = BigEndian32(head);
    std::memcpy(FHeader.Type, head + 4, 4);
    FCRC = static_cast<std::uint32_t>(crc32(0, head + 4, 4));
}

void TPNGGraphic::LoadChunkData()
{
    // Reads the data and the four stored checksum bytes in one go, in 64 bits so a length near the
    // 32-bit maximum cannot wrap. The resize then drops the checksum from the buffer.
    FRawBuffer = ReadBytes(*FStream, std::uint64_t{FHeader.Length} + 4);
    const std::uint32_t stored = BigEndian32(FRawBuffer.data() + FHeader.Length);
    FRawBuffer.resize(FHeader.Length);
    FCRC = static_cast<std::uint32_t>(crc32(FCRC, FRawBuffer.data(), FHeader.Length));
    if (FCRC != stored)
        Fail(gesInvalidCRC);
}

void TPNGGraphic::SkipChunk()
{
    // Skips the data and checksum without checking them; raises a read error when the stream is
    // shorter.
    const std::uint64_t skip = std::uint64_t{FHeader.Length} + 4;
    if (skip > BytesLeft(*FStream))
        throw EReadError("Stream read error");
    FStream->Seek(static_cast<std::int64_t>(skip), TSeekOrigin::soCurrent);
}

bool TPNGGraphic::ChunkIs(const char* name) const
{
    // Clearing bit 0x20 on both sides makes the match ignore letter case, so "iend" matches
    // "IEND".
    for (int i = 0; i < 4; ++i)
        if ((FHeader.Type[i] & ~0x20) != (name[i] & ~0x20))
            return false;
    return true;
}

bool TPNGGraphic::ReadImageHeader(TStream& stream, int imageIndex)
{
    // Returns false without throwing on a wrong signature, a first chunk that is not an IHDR of at
    // least 13 bytes, or a zero width or height. A bad IHDR checksum still throws.
    TImgLibGraphic::ReadImageHeader(stream, imageIndex);
    FStream = &stream;
    std::uint8_t head[8];
    if (stream.Read(head, 8) != 8 || std::memcmp(head, Signature, 8) != 0)
        return false;
    ReadChunkHead();
    if (!ChunkIs("IHDR") || FHeader.Length < 13)
        return false;
    FImageProperties.Flags |= ioBigEndian;
    LoadChunkData();
    const std::uint8_t* d = FRawBuffer.data();
    // IHDR holds width and height at offsets 0 and 4, then the bit depth, colour type,
    // compression, filter and interlace bytes at 8 to 12.
    const std::uint32_t width = BigEndian32(d), height = BigEndian32(d + 4);
    if (width == 0 || height == 0)
        return false;
    FImageProperties.ImageWidth = width;
    FImageProperties.ImageHeight = height;
    FImageProperties.CompressionKind = d[10] == 0 ? ckDeflate : ckUnknown;
    FImageProperties.SampleBits = d[8];
    switch (d[9]) {
    case 0: FImageProperties.Scheme = schemeGray; FImageProperties.SampleCount = 1; break;
    case 2: FImageProperties.Scheme = schemeRGB; FImageProperties.SampleCount = 3; break;
    case 3: FImageProperties.Scheme = schemeIndexed; FImageProperties.SampleCount = 1; break;
    case 4: FImageProperties.Scheme = schemeGrayAlpha; FImageProperties.SampleCount = 2; break;
    case 6: FImageProperties.Scheme = schemeRGBA; FImageProperties.SampleCount = 4; break;
    default: FImageProperties.Scheme = schemeUnknown; FImageProperties.SampleCount = 1; break;
    }
    // For example, RGBA with 16-bit samples gives 64 pixel bits.
    FImageProperties.PixelBits = static_cast<std::uint8_t>(FImageProperties.SampleCount * d[8]);
    FImageProperties.RowFilterMethod = d[11];
    FImageProperties.IsInterlaced = d[12] != 0;
    const TColorScheme scheme = FImageProperties.Scheme;
    FImageProperties.AlphaPresent = scheme == schemeGrayAlpha || scheme == schemeRGBA || scheme == schemeBGRA;
    // Stops at the first gAMA or at IEND, whichever comes first, and leaves the stream where the
    // scan stopped.
    for (;;) {
        ReadChunkHead();
        if (ChunkIs("gAMA") && FHeader.Length >= 4) {
            LoadChunkData();
            FImageProperties.Gamma = static_cast<float>(BigEndian32(FRawBuffer.data()) / 100000.0);
            return true;
        }
        if (ChunkIs("IEND"))
            return true;
        SkipChunk();
    }
}

int TPNGGraphic::SetupPixelLayout(std::uint8_t colorType, std::uint8_t bitDepth)
{
    TColorManager& colors = ColorManager();
    if (!ValidDepth(colorType, bitDepth))
        Fail(gesInvalidPNGColorFormat);
    // The layouts of the colour types: source and target scheme, samples of each side, pixel
    // format (device: the colour manager's for the target), grey palette, samples per pixel.
    struct TLayout {
        TColorScheme Source, Target;
        std::uint8_t SourceSamples, TargetSamples;
        TPixelFormat Format;
        bool GrayPalette;
        int Samples;
    };
    static constexpr TLayout Layouts[7] = {
        {schemeGray, schemeGray, 1, 1, TPixelFormat::pfDevice, true, 1},
        {},
        {schemeRGB, schemeBGR, 3, 3, TPixelFormat::pf24bit, false, 3},
        {schemeIndexed, schemeIndexed, 1, 1, TPixelFormat::pfDevice, false, 1},
        {schemeGrayAlpha, schemeIndexed, 1, 1, TPixelFormat::pf8bit, true, 2},
        {},
        {schemeRGBA, schemeBGRA, 4, 4, TPixelFormat::pf32bit, false, 4},
    };
    // Indexing is in range because ValidDepth has already refused the colour types whose entries
    // are empty.
    const TLayout& layout = Layouts[colorType];
    colors.SetSourceBits(bitDepth);
    colors.SetSourceScheme(layout.Source);
    colors.SetTargetScheme(layout.Target);
    colors.SetSourceSamples(layout.SourceSamples);
    colors.SetTargetSamples(layout.TargetSamples);
    const bool indexLike = colorType == 0 || colorType == 3;
    // Grey and indexed images keep depths 1, 4 and 8 and raise depth 2 to 4. Depth 16, and every
    // other colour type, converts to 8 bits per sample.
    colors.SetTargetBits(!indexLike || bitDepth == 16 ? 8 : bitDepth == 2 ? 4 : bitDepth);
    const TPixelFormat format = layout.Format == TPixelFormat::pfDevice ? colors.PixelFormatFor(1) : layout.Format;
    const bool grayPalette = layout.GrayPalette;
    // Bytes per whole pixel for unfiltering, at least one. 16-bit RGBA gives 8 and 8-bit RGB gives
    // 3; 2-bit grey rounds 0 up to 1, and indexed is always 1.
    const int bpp = colorType == 3 ? 1 : std::max(1, bitDepth * layout.Samples / 8);
    SetPixelFormat(format);
    if (grayPalette) {
        FPalette = colors.BuildGrayPalette(false);
        FPaletteBuilt = true;
    }
    // Set so that ReadImageData keeps a layout that a PLTE chunk has already set up.
    FLayoutDone = true;
    return bpp;
}

// Turns a 16-bit level from bKGD or tRNS into 8 bits. For 16-bit images, 65535 becomes 255 and
// 32768 becomes 127.
std::uint8_t TPNGGraphic::Level(std::uint16_t value) const
{
    if (FBitDepth == 16)
        return static_cast<std::uint8_t>(std::uint32_t{value} * 255 / 65535);
    // why: a level of depth 1, 2 or 4 is scaled to the full range like the pixels of its image,
    // so that a background or transparent grey matches the pixels that carry the same level.
    if (FBitDepth < 8 && FColorType != 3) {
        // At depth 2, level 1 becomes 85 and level 3 becomes 255; larger values are clamped to the
        // maximum first.
        const unsigned max = (1u << FBitDepth) - 1;
        return static_cast<std::uint8_t>(std::min<unsigned>(value, max) * 255 / max);
    }
    // 8-bit images and palette indices keep the low byte.
    return static_cast<std::uint8_t>(value & 0xFF);
}

void TPNGGraphic::ReadBackground()
{
    LoadChunkData();
    const std::uint8_t* d = FRawBuffer.data();
    const std::uint32_t n = FHeader.Length;
    // Each colour type reads its own bKGD layout, and only when the chunk is long enough. A
    // palette index needs the palette from an earlier PLTE chunk; every other case keeps the
    // current background.
    if ((FColorType == 0 || FColorType == 4) && n >= 2) {
        const std::uint8_t g = Level(BigEndian16(d));
        FBackgroundColor = RGBColor(g, g, g);
    } else if ((FColorType == 2 || FColorType == 6) && n >= 6) {
        FBackgroundColor = RGBColor(Level(BigEndian16(d)), Level(BigEndian16(d + 2)), Level(BigEndian16(d + 4)));
    } else if (FColorType == 3 && n >= 1 && d[0] < FPalette.size()) {
        const TPaletteEntry& e = FPalette[d[0]];
        FBackgroundColor = RGBColor(e.Red, e.Green, e.Blue);
    }
}

void TPNGGraphic::ReadTransparency()
{
    LoadChunkData();
    const std::uint8_t* d = FRawBuffer.data();
    const std::uint32_t n = FHeader.Length;
    // why: the colour is compared with drawn pixels, which carry the gamma of the file.
    const auto shown = [this](std::uint8_t v) {
        return (ColorManager().TargetOptions & coApplyGamma) ? ColorManager().GammaTable()[v] : v;
    };
    // Only grey and RGB colour types are read; other types leave the transparent colour as it was.
    // Gamma applies only when a gAMA chunk came earlier.
    if (FColorType == 0 && n >= 2) {
        const std::uint8_t g = shown(Level(BigEndian16(d)));
        FTransparentColor = RGBColor(g, g, g);
    } else if (FColorType == 2 && n >= 6) {
        FTransparentColor = RGBColor(shown(Level(BigEndian16(d))), shown(Level(BigEndian16(d + 2))),
                                     shown(Level(BigEndian16(d + 4))));
    }
}

// Fills exactly size bytes, loading the next IDAT chunk whenever the loaded one is used up.
// Returns false when the next chunk is not IDAT before the row is full.
bool TPNGGraphic::InflateRow(std::uint8_t* buffer, std::uint32_t size)
{
    std::uint32_t filled = 0;
    while (filled < size) {
        if (FDecoder->AvailableInput() == 0 || FCurrentSource >= FIDATSize) {
            FIDATSize = 0;
            // Zero-length IDAT chunks are passed over. Reading the next head right after loading
            // keeps FHeader one chunk ahead, and the IDAT check above relies on that.
            while (FIDATSize == 0) {
                if (!ChunkIs("IDAT"))
                    return false;
                LoadChunkData();
                FCurrentSource = 0;
                FIDATSize = FHeader.Length;
                ReadChunkHead();
            }
        }
        const std::uint8_t* source = FRawBuffer.data() + FCurrentSource;
        std::uint8_t* target = buffer + filled;
        FDecoder->DecodeBlock(source, target, FIDATSize - FCurrentSource, size - filled);
        FCurrentSource = static_cast<std::uint32_t>(source - FRawBuffer.data());
        filled = static_cast<std::uint32_t>(target - buffer);
        // The end of the compressed stream is accepted only if it completes this row and leaves no
        // byte of the loaded chunk unused.
        if (FDecoder->ZLibResult() == Z_STREAM_END) {
            if (filled < size || FCurrentSource < FIDATSize)
                Fail(gesExtraCompressedData);
            return true;
        }
        if (FDecoder->ZLibResult() != Z_OK)
            Fail(gesCompressionError);
    }
    return true;
}

void TPNGGraphic::ReadImageData()
{
    Report(TProgressStage::psStarting, 0, gesTransfering);
    if (!FLayoutDone)
        FSourceBPP = SetupPixelLayout(FColorType, FBitDepth);
    // Samples per pixel at depths 8 and 16, and 1 at lower depths: 16-bit RGB has bpp 6, which
    // halves to 3.
    const std::uint32_t rowFactor = FBitDepth == 16 ? static_cast<std::uint32_t>(FSourceBPP / 2)
                                                    : static_cast<std::uint32_t>(FSourceBPP);
    const std::uint64_t width = FImageProperties.ImageWidth, height = FImageProperties.ImageHeight;
    CheckImageSize(width, height, static_cast<std::uint64_t>(BitsPerPixel(PixelFormat())), BytesLeft(*FStream),
                   MaxExpansion, gesFormatPNG);
    // One filter byte plus the packed samples. Width 10 gives 10 * 3 + 1 = 31 bytes in 8-bit RGB,
    // 20 * 3 + 1 = 61 in 16-bit RGB, and 3 + 1 = 4 in 2-bit grey.
    const std::uint64_t rowSize = (width * FBitDepth + 7) / 8 * rowFactor + 1;
    if (FPaletteBuilt)
        SetPalette(FPalette);
    SetSize(static_cast<int>(width), static_cast<int>(height));
    // Filling first leaves the background in any row that is never decoded.
    Fill(FBackgroundColor);
    if (FTransparentColor != clNone) {
        TransparentColor = FTransparentColor;
        Transparent = true;
    }
    std::vector<std::uint8_t> current(rowSize), previous(rowSize);
    const std::size_t stride = static_cast<std::size_t>(RowStride());
    // why: rows after the end of the image data keep the background; decoding them from the stale
    // row buffers would draw copies of earlier rows as if they were the picture.
    bool dataEnded = false;
    // The first byte of each row is its filter type. previous holds the last unfiltered row,
    // swapped in after each conversion.
    const auto convert = [&](std::uint64_t row, std::uint64_t size, std::uint8_t mask) {
        if (dataEnded || !InflateRow(current.data(), static_cast<std::uint32_t>(size))) {
            dataEnded = true;
            return;
        }
        UnfilterRow(current[0], current.data() + 1, previous.data() + 1, size - 1, static_cast<std::size_t>(FSourceBPP));
        ColorManager().ConvertLine(std::span<const std::uint8_t>(current.data() + 1, size - 1),
                                   std::span<std::uint8_t>(ScanLine(static_cast<int>(row)), stride),
                                   static_cast<std::uint32_t>(width), mask);
        std::swap(current, previous);
    };
    // Interlace method 1 stores seven passes of reduced images, each on its own grid of row and
    // column starts and steps; each pass's rows go to ConvertLine with that pass's mask.
    if (FInterlaceMethod == 1) {
        static constexpr std::uint32_t RowStart[7] = {0, 0, 4, 0, 2, 0, 1};
        static constexpr std::uint32_t ColumnStart[7] = {0, 4, 0, 2, 0, 1, 0};
        static constexpr std::uint32_t RowStep[7] = {8, 8, 8, 4, 4, 2, 2};
        static constexpr std::uint32_t ColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};
        static constexpr std::uint8_t Mask[7] = {0x80, 0x08, 0x88, 0x22, 0xAA, 0x55, 0xFF};
        for (int pass = 0; pass < 7; ++pass) {
            // A pass with no column inside the image holds no data and is skipped.
            if (ColumnStart[pass] >= width)
                continue;
            // Pass 1 starts at column 4 with step 8, so width 10 gives (10 + 8 - 4 - 1) / 8 = 1
            // pixel per row.
            const std::uint64_t passSize =
                ((width + ColumnStep[pass] - ColumnStart[pass] - 1) / ColumnStep[pass] * FBitDepth + 7) / 8 * rowFactor + 1;
            // Each pass filters as if a row of zeros came before its first row.
            std::fill(previous.begin(), previous.end(), 0);
            for (std::uint64_t row = RowStart[pass]; row < height; row += RowStep[pass]) {
                convert(row, passSize, Mask[pass]);
                // Progress follows only the last pass, which covers every odd row.
                if (pass == 6)
                    ReportRow(row + RowStep[pass], height);
            }
        }
    } else {
        for (std::uint64_t row = 0; row < height; ++row) {
            convert(row, rowSize, 0xFF);
            ReportRow(row, height);
        }
    }
    // Reads and checks the IDAT chunks left after the last row, leaving FHeader on the first chunk
    // of another type.
    while (ChunkIs("IDAT")) {
        LoadChunkData();
        ReadChunkHead();
    }
}

void TPNGGraphic::LoadFromStream(TStream& stream)
{
    // ReadImageHeader checks the file and fills the properties. The stream then goes back to just
    // after the signature so every chunk is read again.
    Clear();
    FBasePosition = stream.Position();
    if (!ReadImageHeader(stream, 0))
        InvalidImage(gesFormatPNG);
    FStream = &stream;
    FDecoder.reset();
    stream.SetPosition(FBasePosition + 8);
    FProgressRect = TRect{0, 0, static_cast<int>(FImageProperties.ImageWidth), 1};
    Report(TProgressStage::psStarting, 0, gesPreparing);
    FPalette.clear();
    FPaletteBuilt = false;
    FLayoutDone = false;
    // Each load starts with a white background, no transparency and no palette.
    FBackgroundColor = clWhite;
    FTransparentColor = clNone;
    FIDATSize = FCurrentSource = 0;
    // Runs both on success and on any exception, dropping the decoder and the chunk buffer.
    const auto finish = [this] {
        FDecoder.reset();
        FRawBuffer = {};
        Report(TProgressStage::psEnding, 0);
    };
    try {
        ReadChunkHead();
        FRawBuffer.clear();
        // PNG samples are big-endian, so the colour manager swaps bytes. Gamma stays off unless a
        // gAMA chunk turns it on.
        ColorManager().SourceOptions = coNeedByteSwap;
        ColorManager().TargetOptions = 0;
        LoadChunkData();
        const std::uint8_t* d = FRawBuffer.data();
        FBitDepth = d[8];
        FColorType = d[9];
        FInterlaceMethod = d[12];
        if (FImageProperties.CompressionKind != ckDeflate)
            throw EInvalidGraphic(Format(gesUnsupportedFeature, {gesCompression, gesFormatPNG}));
        // why: the chunks before the image data scale their levels by the bit depth
        if (!ValidDepth(FColorType, FBitDepth))
            Fail(gesInvalidPNGColorFormat);
        // why: PNG knows no other filter or interlace method; rows read as if there were none
        // would be shown as the picture, a failure passed off as success.
        if (d[11] != 0 || FInterlaceMethod > 1 || BigEndian32(d) > 0x7FFFFFFFu || BigEndian32(d + 4) > 0x7FFFFFFFu)
            InvalidImage(gesFormatPNG);
        FDecoder = std::make_unique<TLZ77Decoder>(Z_PARTIAL_FLUSH, false);
        FDecoder->BeginDecoding();
        for (;;) {
            ReadChunkHead();
            // Image data is read only at the first IDAT. ReadImageData returns with FHeader on the
            // first chunk after the image data.
            if (ChunkIs("IDAT")) {
                Report(TProgressStage::psEnding, 0);
                ReadImageData();
                // the chunk after the image data is skipped like any other
                SkipChunk();
                if (ChunkIs("IEND"))
                    break;
                // A clear bit 0x20 in the first type byte marks a critical chunk. An unknown
                // critical chunk fails the load, while unknown ancillary ones are skipped.
                if (!(FHeader.Type[0] & 0x20))
                    Fail(gesUnknownCriticalChunk);
            } else if (ChunkIs("PLTE")) {
                if (FHeader.Length % 3 != 0)
                    Fail(gesInvalidPalette);
                LoadChunkData();
                // The palette matters only for indexed images, which also get their pixel layout
                // here. For other types the chunk is loaded only to check its checksum.
                if (FColorType == 3) {
                    FSourceBPP = SetupPixelLayout(FColorType, FBitDepth);
                    const std::span<const std::uint8_t> planes[] = {FRawBuffer};
                    FPalette = ColorManager().BuildColorPalette(planes, 0, FHeader.Length / 3);
                    FPaletteBuilt = true;
                }
            } else if (ChunkIs("gAMA")) {
                LoadChunkData();
                if (FHeader.Length >= 4) {
                    // Gamma is stored times 100000, so 45455 gives about 0.455.
                    ColorManager().SetGamma(static_cast<float>(BigEndian32(FRawBuffer.data()) / 100000.0), 2.2f);
                    ColorManager().TargetOptions |= coApplyGamma;
                    FImageProperties.Flags |= ioUseGamma;
                }
            } else if (ChunkIs("bKGD")) {
                ReadBackground();
            } else if (ChunkIs("tRNS")) {
                ReadTransparency();
            } else {
                SkipChunk();
                if (ChunkIs("IEND"))
                    break;
                if (!(FHeader.Type[0] & 0x20))
                    Fail(gesUnknownCriticalChunk);
            }
        }
        // why: a file that ends before any image data holds no picture; an empty one would load
        // as if it were one.
        if (Empty())
            Fail(gesCompressionError);
        FDecoder->EndDecoding();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
