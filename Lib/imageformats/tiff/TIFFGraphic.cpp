/*
 * Loads one image of a TIFF file into the bitmap. ReadImageHeader checks the byte-order mark and
 * version 42, follows the directory chain to the requested image and fills FImageProperties from
 * its tags; it sets FStream, FBasePosition and FDirectory, which every later step uses.
 * LoadFromStream calls it for image 0, then sets up the colour manager, the palette and a decoder,
 * reads each strip or tile through ReadBlock, undoes the predictor and converts rows into the
 * bitmap. Interleaved strips are converted as they arrive; planar or tiled data is first gathered
 * into one buffer per plane. A begun decoder is ended once, on success and on any exception.
 */
#include "imageformats/tiff/TIFFGraphic.h"

#include "imageformats/common/GraphicStrings.h"
#include "imageformats/common/StreamBytes.h"
#include "imageformats/compression/CCITTDecoder.h"
#include "imageformats/compression/LZ77Decoder.h"
#include "imageformats/compression/LZWDecoder.h"
#include "imageformats/compression/RunLengthDecoders.h"
#include "imageformats/compression/TIFFJPEGDecoder.h"
#include "imageformats/tiff/TIFFDirectory.h"

#include <algorithm>
#include <cstring>

using namespace GraphicStrings;

namespace {

// Tag numbers of the directory entries this loader reads.
enum : std::uint16_t {
    TIFFTAG_IMAGEWIDTH = 256, TIFFTAG_IMAGELENGTH = 257, TIFFTAG_BITSPERSAMPLE = 258, TIFFTAG_COMPRESSION = 259,
    TIFFTAG_PHOTOMETRIC = 262, TIFFTAG_FILLORDER = 266, TIFFTAG_STRIPOFFSETS = 273, TIFFTAG_SAMPLESPERPIXEL = 277,
    TIFFTAG_ROWSPERSTRIP = 278, TIFFTAG_STRIPBYTECOUNTS = 279, TIFFTAG_XRESOLUTION = 282, TIFFTAG_YRESOLUTION = 283,
    TIFFTAG_PLANARCONFIG = 284, TIFFTAG_T4OPTIONS = 292, TIFFTAG_RESOLUTIONUNIT = 296, TIFFTAG_PREDICTOR = 317,
    TIFFTAG_COLORMAP = 320, TIFFTAG_TILEWIDTH = 322, TIFFTAG_TILELENGTH = 323, TIFFTAG_TILEOFFSETS = 324,
    TIFFTAG_TILEBYTECOUNTS = 325, TIFFTAG_EXTRASAMPLES = 338, TIFFTAG_JPEGTABLES = 347,
    TIFFTAG_YCBCRCOEFFICIENTS = 529, TIFFTAG_YCBCRSUBSAMPLING = 530, TIFFTAG_YCBCRPOSITIONING = 531,
};

// why: no decoder here expands one byte into more than 2731 (LZW codes of 12 bits yielding 4096
// bytes), except fax rows of a lone end-of-line, which are whole rows.
constexpr std::uint64_t MaxExpansion = 2731;
// why: an end-of-line code alone makes a whole white fax row, so a fax row may hold far more than
// its data; but not without bound, or a 100-byte file asks for a gigabyte of rows.
constexpr std::uint64_t MaxFaxRowBytes = 1 << 16;

// Maps the Compression tag's value to a kind; 8 and 32946 both mean deflate, and any unlisted
// value, including 0 for a missing tag, gives ckUnknown, which MakeDecoder refuses.
TCompressionKind KindOfTag(std::uint32_t tag)
{
    switch (tag) {
    case 1: return ckNone;
    case 2: return ckModifiedHuffman;
    case 3: return ckFax3;
    case 4: return ckFax4;
    case 5: return ckLZW;
    case 6: return ckOldJPEG;
    case 7: return ckJPEG;
    case 8:
    case 32946: return ckDeflate;
    case 32766: return ckNeXT;
    case 32771: return ckModifiedHuffmanWords;
    case 32773: return ckPackBits;
    case 32809: return ckThunderscan;
    case 32895: return ckIT8CTPAD;
    case 32896: return ckIT8LW;
    case 32897: return ckIT8MP;
    case 32898: return ckIT8BL;
    case 32908: return ckPixarFilm;
    case 32909: return ckPixarLog;
    case 32947: return ckDCS;
    case 34661: return ckJBIG;
    default: return ckUnknown;
    }
}

// Kinds whose decoders get the fill-order flag and undo it themselves; they also get the larger
// per-byte expansion bound in LoadFromStream.
bool IsFax(TCompressionKind kind)
{
    return kind == ckFax3 || kind == ckModifiedHuffman || kind == ckModifiedHuffmanWords;
}

// Reverses the bit order in three swaps: nibbles, then bit pairs, then single bits. For 0x01 the
// steps give 0x10, then 0x40, then 0x80.
std::uint8_t Reversed(std::uint8_t b)
{
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Target bits of index and grey pixels: the bitmap's formats hold 1, 4 or 8 bits.
std::uint8_t IndexTargetBits(std::uint8_t bits)
{
    // For example, 1 bit stays 1, 2 bits become 4, and 16 bits become 8.
    return bits == 1 ? 1 : bits <= 4 ? 4 : 8;
}

// Integer division rounded up, for example 1000 by 256 gives 4.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return (a + b - 1) / b;
}

} // namespace

TTIFFGraphic::TTIFFGraphic() = default;
TTIFFGraphic::~TTIFFGraphic() = default;

// Built once: the factory that makes a TTIFFGraphic and the format test used to pick this class
// for a stream.
TGraphicClass TTIFFGraphic::ClassInfo()
{
    static const TImgLibGraphicClassInfo info{
        {"TTIFFGraphic", TImgLibGraphic::ClassInfo(), [] { return std::unique_ptr<TGraphic>(new TTIFFGraphic); }},
        &TTIFFGraphic::IsStreamOfThisFormat};
    return &info;
}

// Needs more than the 8-byte header, the mark "II" or "MM", version 42 in that byte order, and a
// first-directory offset below the bytes left; the guard puts the stream back where it was.
bool TTIFFGraphic::IsStreamOfThisFormat(TStream& stream)
{
    const std::uint64_t left = BytesLeft(stream);
    if (left <= 8)
        return false;
    TStreamPositionGuard guard(stream);
    std::uint8_t head[8];
    stream.ReadBuffer(head, 8);
    const bool little = head[0] == 'I' && head[1] == 'I';
    const bool big = head[0] == 'M' && head[1] == 'M';
    if (!little && !big)
        return false;
    const std::uint16_t version = big ? BigEndian16(head + 2) : LittleEndian16(head + 2);
    const auto offset = static_cast<std::int32_t>(big ? BigEndian32(head + 4) : LittleEndian32(head + 4));
    return version == 42 && static_cast<std::int64_t>(offset) < static_cast<std::int64_t>(left);
}

bool TTIFFGraphic::ReadImageHeader(TStream& stream, int imageIndex)
{
    // The base class runs first; FBasePosition marks where the TIFF begins, and every offset in
    // the file counts from it.
    TImgLibGraphic::ReadImageHeader(stream, imageIndex);
    FStream = &stream;
    FBasePosition = stream.Position();
    std::uint8_t head[8];
    if (stream.Read(head, 8) != 8)
        return false;
    const bool big = head[0] == 'M' && head[1] == 'M';
    if (!big && !(head[0] == 'I' && head[1] == 'I'))
        return false;
    if (big)
        FImageProperties.Flags |= ioBigEndian;
    // The directory reads every later word and long in the byte order given by the header.
    FDirectory = std::make_unique<TTIFFDirectory>(stream, FBasePosition, big);
    TTIFFDirectory& directory = *FDirectory;
    FImageProperties.FormatVersion = directory.Word(head + 2);
    FImageProperties.FirstDirectory = directory.Long(head + 4);
    if (FImageProperties.FormatVersion != 42)
        return false;
    const std::uint64_t size = static_cast<std::uint64_t>(stream.Size() - FBasePosition);
    std::uint32_t offset = FImageProperties.FirstDirectory;
    // Each Read returns the next directory's offset; an offset below 8 would land in the header,
    // and one at or past the size lies outside the data, so both fail before reading.
    for (; imageIndex > 0; --imageIndex) {
        if (offset < 8 || offset >= size)
            return false;
        offset = directory.Read(offset);
    }
    if (offset < 8 || offset >= size)
        return false;
    directory.Read(offset);

    TImageProperties& p = FImageProperties;
    p.ImageWidth = directory.Number(TIFFTAG_IMAGEWIDTH, 0);
    p.ImageHeight = directory.Number(TIFFTAG_IMAGELENGTH, 0);
    if (p.ImageWidth == 0 || p.ImageHeight == 0)
        return false;
    p.StripRows = directory.Numbers(TIFFTAG_ROWSPERSTRIP);
    // A missing RowsPerStrip or 0xFFFFFFFF becomes one value equal to the height, so StripRows is
    // never empty after this.
    if (p.StripRows.empty() || p.StripRows[0] == 0xFFFFFFFF)
        p.StripRows = {p.ImageHeight};
    const std::uint32_t samples = directory.Number(TIFFTAG_SAMPLESPERPIXEL, 1);
    const std::vector<std::uint32_t> bits = directory.Numbers(TIFFTAG_BITSPERSAMPLE);
    // Only the first BitsPerSample value is used; a missing tag means 1 bit.
    const std::uint32_t sampleBits = bits.empty() ? 1 : bits[0];
    // The limits let both values fit the 8-bit fields below.
    if (samples == 0 || samples > 255 || sampleBits == 0 || sampleBits > 255)
        return false;
    p.SampleCount = static_cast<std::uint8_t>(samples);
    p.SampleBits = static_cast<std::uint8_t>(sampleBits);
    p.TileColumns = directory.Number(TIFFTAG_TILEWIDTH, 0);
    p.TileRows = directory.Number(TIFFTAG_TILELENGTH, 0);
    if (p.TileColumns > 0 && p.TileRows > 0)
        p.Flags |= ioTiled;
    const std::vector<std::uint32_t> extra = directory.Numbers(TIFFTAG_EXTRASAMPLES);
    // Alpha counts only when ExtraSamples is present and every value in it is 0, 1 or 2.
    p.AlphaPresent = !extra.empty() && std::none_of(extra.begin(), extra.end(), [](std::uint32_t v) { return v > 2; });
    p.PixelBits = static_cast<std::uint8_t>(p.SampleBits * p.SampleCount);
    p.CompressionKind = KindOfTag(directory.Number(TIFFTAG_COMPRESSION, 0));
    // Photometric 0 is grey with the minimum shown as white; 2 is RGB, or RGBA with four or more
    // samples.
    switch (directory.Number(TIFFTAG_PHOTOMETRIC, 0)) {
    case 0: p.Scheme = schemeGray; p.Flags |= ioMinIsWhite; break;
    case 1: p.Scheme = schemeGray; break;
    case 2: p.Scheme = p.SampleCount < 4 ? schemeRGB : schemeRGBA; break;
    case 3: p.Scheme = schemeIndexed; break;
    case 5: p.Scheme = schemeCMYK; break;
    case 6: p.Scheme = schemeYCbCr; break;
    case 8: p.Scheme = schemeCIELab; break;
    default: p.Scheme = schemeUnknown; break;
    }
    // YCbCr defaults to 2×2 subsampling and the 0.299, 0.587, 0.114 coefficients when the tags are
    // short or missing.
    if (p.Scheme == schemeYCbCr) {
        p.ChromaSubsampling = directory.Bytes(TIFFTAG_YCBCRSUBSAMPLING);
        if (p.ChromaSubsampling.size() < 2)
            p.ChromaSubsampling = {2, 2};
        FYCbCrPositioning = directory.Number(TIFFTAG_YCBCRPOSITIONING, 1);
        FYCbCrCoefficients = directory.Reals(TIFFTAG_YCBCRCOEFFICIENTS);
        if (FYCbCrCoefficients.size() < 3)
            FYCbCrCoefficients = {0.299f, 0.587f, 0.114f};
    }
    p.PlaneLayout = directory.Number(TIFFTAG_PLANARCONFIG, 1);
    p.ResolutionX = directory.Real(TIFFTAG_XRESOLUTION, 0);
    p.ResolutionY = directory.Real(TIFFTAG_YRESOLUTION, 0);
    // Unit 3 is centimetres; multiplying by 2.54 gives per-inch values, so 118 per cm becomes
    // 299.72.
    if (directory.Number(TIFFTAG_RESOLUTIONUNIT, 2) == 3) {
        p.ResolutionX *= 2.54f;
        p.ResolutionY *= 2.54f;
    }
    p.PredictorKind = directory.Number(TIFFTAG_PREDICTOR, 0);
    // FillOrder 2 means the bits in each byte run from least to most significant.
    if (directory.Number(TIFFTAG_FILLORDER, 1) == 2)
        p.Flags |= ioReversed;
    return true;
}

void TTIFFGraphic::SetupColorManager(bool jpeg)
{
    TImageProperties& p = FImageProperties;
    TColorManager& colors = ColorManager();
    // Big-endian files need their 16-bit samples byte-swapped before conversion.
    colors.SourceOptions = (p.Flags & ioBigEndian) ? coNeedByteSwap : 0;
    colors.TargetOptions = 0;
    // JPEG data comes out of the decoder as 8-bit BGR with three samples, whatever the tags say.
    colors.SetSourceBits(jpeg ? 8 : p.SampleBits);
    TColorScheme source = jpeg ? schemeBGR : p.Scheme;
    TColorScheme target = source;
    std::uint8_t targetSamples = p.SampleCount;
    switch (source) {
    // An index with an extra sample is read as grey with alpha, so the index passes through as a
    // level and the extra sample is dropped.
    case schemeIndexed:
        if (p.AlphaPresent && p.SampleCount > 1)
            source = schemeGrayAlpha;
        target = schemeIndexed;
        targetSamples = 1;
        break;
    case schemeGray:
        // why: a grey image with an extra sample keeps its grey levels; the extra sample goes.
        if (p.SampleCount > 1)
            source = schemeGrayAlpha;
        target = schemeGray;
        targetSamples = 1;
        break;
    case schemeRGB: target = schemeBGR; break;
    case schemeRGBA: target = schemeBGRA; break;
    case schemeCMY:
    case schemeCMYK:
    case schemeCIELab:
    case schemeYCbCr:
        target = schemeBGR;
        targetSamples = 3;
        break;
    case schemeBGR:
        targetSamples = 3;
        break;
    default: break;
    }
    // Index and grey targets keep 1, 4 or 8 bits per pixel; every other target gets 8 bits per
    // sample.
    const bool indexLike = target == schemeIndexed || target == schemeGray;
    colors.SetTargetBits(indexLike ? IndexTargetBits(p.SampleBits) : 8);
    colors.SetSourceScheme(source);
    colors.SetTargetScheme(target);
    // At most four source and target samples take part; any further extra samples are ignored.
    colors.SetSourceSamples(jpeg ? 3 : std::min<std::uint8_t>(p.SampleCount, 4));
    colors.SetTargetSamples(std::min<std::uint8_t>(targetSamples, 4));
    if (source == schemeCIELab)
        colors.SourceOptions |= coLabByteRange;
    // A grey-alpha source or an 8-bit index or grey target needs an 8-bit bitmap; otherwise the
    // colour manager chooses the format.
    SetPixelFormat(source == schemeGrayAlpha || (indexLike && colors.TargetBits() == 8) ? TPixelFormat::pf8bit
                                                                                        : colors.PixelFormatFor(1));
    // Custom and 15-bit formats cannot be produced here, so the load stops with
    // EColorConversionError.
    if (PixelFormat() == TPixelFormat::pfCustom || PixelFormat() == TPixelFormat::pf15bit)
        throw EColorConversionError(gesConversionUnsupported);
}

void TTIFFGraphic::BuildPalette(const TTIFFDirectory& directory)
{
    TColorManager& colors = ColorManager();
    const TImageProperties& p = FImageProperties;
    // An indexed source with an indexed target uses the file's colour map; other grey or index
    // targets get a generated grey ramp, and a YCbCr source gets its conversion parameters
    // instead.
    if (colors.TargetScheme() == schemeIndexed && p.Scheme == schemeIndexed) {
        // The colour map: three planes of 16-bit values, read whole with the file as the bound.
        const std::vector<std::uint32_t> map = directory.Numbers(TIFFTAG_COLORMAP);
        // n is the number of entries in each of the three planes; a map with fewer than three
        // values leaves the palette unset.
        const std::size_t n = map.size() / 3;
        if (n == 0)
            return;
        TPalette palette;
        // Entry j takes map entry j × 257, clamped to the last one. For j = 1 that is entry 257,
        // which scales as 257 × 255 ÷ 65535 = 1, the first index that lands on 1.
        if (p.SampleBits == 16) {
            // why: 16-bit indices become index × 255 ÷ 65535; each entry shows the first value
            // that lands on it.
            palette.resize(256);
            for (std::size_t j = 0; j < 256; ++j) {
                const std::size_t k = std::min(n - 1, j * 257);
                // Each 16-bit component scales down to 0–255, so 65535 becomes 255.
                palette[j] = {static_cast<std::uint8_t>(map[k] * 255 / 65535), static_cast<std::uint8_t>(map[n + k] * 255 / 65535),
                              static_cast<std::uint8_t>(map[2 * n + k] * 255 / 65535)};
            }
        } else {
            // The 32-bit values are repacked as 16-bit byte pairs; with coNeedByteSwap set, the
            // high byte goes first to match the swapped order the colour manager expects.
            const bool swapped = colors.SourceOptions & coNeedByteSwap;
            std::vector<std::uint8_t> bytes(map.size() * 2);
            for (std::size_t i = 0; i < map.size(); ++i) {
                bytes[2 * i + (swapped ? 1 : 0)] = static_cast<std::uint8_t>(map[i] & 0xFF);
                bytes[2 * i + (swapped ? 0 : 1)] = static_cast<std::uint8_t>(map[i] >> 8);
            }
            // One span per plane, each 2n bytes long: red, green, then blue.
            const std::span<const std::uint8_t> planes[] = {
                std::span<const std::uint8_t>(bytes).subspan(0, 2 * n), std::span<const std::uint8_t>(bytes).subspan(2 * n, 2 * n),
                std::span<const std::uint8_t>(bytes).subspan(4 * n, 2 * n)};
            palette = colors.BuildColorPalette(planes, 6, static_cast<std::uint32_t>(n));
        }
        SetPalette(std::move(palette));
    } else if (colors.TargetScheme() == schemeGray || colors.TargetScheme() == schemeIndexed) {
        // The ramp runs from white to black when the image marks the minimum as white.
        SetPalette(colors.BuildGrayPalette(p.Flags & ioMinIsWhite));
    } else if (colors.SourceScheme() == schemeYCbCr) {
        // ReadImageHeader filled both vectors to at least three coefficients and two subsampling
        // factors whenever the scheme is YCbCr, so these indexes stay in range.
        const std::vector<float>& k = FYCbCrCoefficients;
        colors.SetChromaParameters({k[0], k[1], k[2]}, p.ChromaSubsampling[0], p.ChromaSubsampling[1]);
    }
}

// Returns no decoder for uncompressed data; kinds without a case, Fax3 with 2-D or
// uncompressed-mode options, and anything else end at UnsupportedCompression.
std::unique_ptr<TDecoder> TTIFFGraphic::MakeDecoder(const TTIFFDirectory& directory)
{
    const TImageProperties& p = FImageProperties;
    const bool reversed = p.Flags & ioReversed;
    switch (p.CompressionKind) {
    case ckNone: return nullptr;
    case ckLZW: return std::make_unique<TTIFFLZWDecoder>();
    case ckPackBits: return std::make_unique<TPackbitsRLEDecoder>();
    case ckDeflate: return std::make_unique<TLZ77Decoder>(Z_PARTIAL_FLUSH, true);
    case ckThunderscan: return std::make_unique<TThunderDecoder>(p.ImageWidth);
    case ckJPEG:
        // The JPEG tables go into FImageProperties before the decoder is built from those
        // properties.
        FImageProperties.JPEGTableData = directory.Bytes(TIFFTAG_JPEGTABLES);
        return std::make_unique<TTIFFJPEGDecoder>(FImageProperties);
    case ckFax3: {
        const std::uint32_t options = directory.Number(TIFFTAG_T4OPTIONS, 0);
        // why: two-dimensional and uncompressed-mode data read as one-dimensional codes would
        // load as a damaged picture without a word.
        if (options & 3)
            break;
        return std::make_unique<TCCITTFax3Decoder>(options, reversed, false, p.ImageWidth);
    }
    case ckModifiedHuffman:
    case ckModifiedHuffmanWords:
        // The last flag tells the decoder that the codes come in 16-bit words.
        return std::make_unique<TCCITTMHDecoder>(0, reversed, p.CompressionKind == ckModifiedHuffmanWords, p.ImageWidth);
    default: break;
    }
    UnsupportedCompression(gesFormatTIFF);
}

void TTIFFGraphic::UndoPredictor(std::uint8_t* row, std::uint32_t width, std::uint32_t samples) const
{
    // Undoes horizontal differencing: each sample adds the sample one pixel to its left, so the
    // loop starts at the second pixel. For 8-bit RGB, a row of 10,20,30,5,5,5 becomes
    // 10,20,30,15,25,35.
    if (FImageProperties.SampleBits == 16) {
        const bool big = FImageProperties.Flags & ioBigEndian;
        const auto get = [big](const std::uint8_t* q) { return big ? BigEndian16(q) : LittleEndian16(q); };
        for (std::uint64_t i = samples; i < std::uint64_t{width} * samples; ++i) {
            std::uint8_t* q = row + 2 * i;
            // 16-bit sums are read and written in the file's byte order and wrap modulo 65536;
            // other depths are left untouched.
            const auto v = static_cast<std::uint16_t>(get(q) + get(q - 2 * samples));
            q[big ? 0 : 1] = static_cast<std::uint8_t>(v >> 8);
            q[big ? 1 : 0] = static_cast<std::uint8_t>(v & 0xFF);
        }
    } else if (FImageProperties.SampleBits == 8) {
        for (std::uint64_t i = samples; i < std::uint64_t{width} * samples; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - samples]);
    }
}

void TTIFFGraphic::ReadBlock(TDecoder* decoder, std::uint32_t offset, std::uint32_t byteCount, std::uint32_t width,
                             std::uint32_t rows, std::uint64_t lineBytes, std::uint8_t* block)
{
    const TImageProperties& p = FImageProperties;
    // size is the full decoded block, lineBytes × rows, and is also the decoder's output limit.
    const std::uint64_t size = lineBytes * rows;
    // Offsets in the directory count from the start of the TIFF, not of the stream.
    FStream->SetPosition(FBasePosition + offset);
    // why: FillOrder 2 reverses the bits of every byte, whatever the compression, not of fax
    // data alone; the fax decoders undo it themselves.
    const bool reverseBits = (p.Flags & ioReversed) && !IsFax(p.CompressionKind);
    // A strip that the end of the file cuts short gives what the file holds (a short read is no
    // error); the rest of the block stays as it was.
    if (!decoder) {
        const std::uint64_t held = std::min(size, BytesLeft(*FStream));
        if (held > 0)
            FStream->ReadBuffer(block, static_cast<std::int64_t>(held));
        if (reverseBits)
            std::transform(block, block + held, block, Reversed);
        return;
    }
    // Reads up to byteCount bytes, or fewer if the stream ends, and bit-reverses them before
    // decoding.
    std::vector<std::uint8_t> packed = ReadAvailableBytes(*FStream, byteCount);
    if (reverseBits)
        std::transform(packed.begin(), packed.end(), packed.begin(), Reversed);
    // A JPEG block is decoded as one picture and needs its own dimensions, which differ between
    // tiles and strips.
    if (auto* jpeg = dynamic_cast<TTIFFJPEGDecoder*>(decoder))
        jpeg->SetBlockSize(width, rows);
    const std::uint8_t* source = packed.data();
    std::uint8_t* target = block;
    decoder->DecodeBlock(source, target, static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(size));
}

void TTIFFGraphic::LoadFromStream(TStream& stream)
{
    // Clears the graphic and reads the first image's header; a header that fails to read makes the
    // image invalid.
    Clear();
    FBasePosition = stream.Position();
    if (!ReadImageHeader(stream, 0))
        InvalidImage(gesFormatTIFF);
    FStream = &stream;
    TImageProperties& p = FImageProperties;
    const TTIFFDirectory& directory = *FDirectory;
    // Progress is one row high; its width is set once the size is known.
    FProgressRect = TRect{0, 0, 0, 1};
    Report(TProgressStage::psStarting, 0, gesPreparing);
    std::unique_ptr<TDecoder> decoder;
    bool begun = false;
    // Reports the end of the stage and ends decoding only if it began; begun is cleared first, so
    // EndDecoding runs at most once.
    const auto finish = [&] {
        Report(TProgressStage::psEnding, 0);
        if (decoder && begun) {
            begun = false;
            decoder->EndDecoding();
        }
    };
    try {
        const bool jpeg = p.CompressionKind == ckJPEG;
        const bool tiled = p.Flags & ioTiled;
        // Planes are separate only for PlanarConfiguration 2 with several samples, and never for
        // JPEG, whose output is interleaved.
        const bool planar = p.PlaneLayout == 2 && p.SampleCount > 1 && !jpeg;
        const std::uint32_t planes = planar ? p.SampleCount : 1;
        // Bits per pixel within one plane. For 8-bit RGB this is 24 when interleaved, 8 when
        // planar, and 24 for JPEG.
        const std::uint64_t planeBits = jpeg ? 24 : planar ? p.SampleBits : std::uint64_t{p.SampleBits} * p.SampleCount;
        const std::uint64_t width = p.ImageWidth, height = p.ImageHeight;
        // The file size is measured from the start of the TIFF, like the offsets.
        const std::uint64_t fileSize = BytesLeft(stream) + static_cast<std::uint64_t>(stream.Position() - FBasePosition);
        // Bytes per row of one plane, rounded up: 100 pixels at 1 bit need 13 bytes.
        const std::uint64_t planeLine = (width * planeBits + 7) / 8;

        SetupColorManager(jpeg);
        const std::uint64_t bitmapBits = static_cast<std::uint64_t>(BitsPerPixel(PixelFormat()));
        // Checks the larger of the bitmap and source bits against the data. A fax row's bound is
        // its row length clamped to 2731–65536: a 1728-pixel row of 216 bytes gets 2731.
        CheckImageSize(width, height, std::max(bitmapBits, planeBits * planes), fileSize,
                       IsFax(p.CompressionKind) ? std::clamp<std::uint64_t>(planeLine, MaxExpansion, MaxFaxRowBytes)
                                                : MaxExpansion,
                       gesFormatTIFF);
        SetSize(static_cast<int>(width), static_cast<int>(height));
        FProgressRect.Right = static_cast<int>(width);
        BuildPalette(directory);
        // LineBytes counts every sample of a pixel, even for planar data.
        p.LineBytes = static_cast<std::uint32_t>((std::uint64_t{p.PixelBits} * width + 7) / 8);
        decoder = MakeDecoder(directory);
        if (decoder) {
            // Decoding begins once, before the first block; finish ends it.
            decoder->BeginDecoding();
            begun = true;
        }
        Report(TProgressStage::psEnding, 0);
        Report(TProgressStage::psStarting, 0, gesTransfering);

        // The blocks: strips of whole rows or tiles, for the interleaved pixels or each plane.
        std::uint64_t blockWidth = width, blockRows = 0, across = 1, down = 0;
        if (tiled) {
            blockWidth = p.TileColumns;
            blockRows = p.TileRows;
            // A tile row must end on a byte boundary, or the rows could not be copied byte by
            // byte.
            if ((blockWidth * planeBits) % 8 != 0)
                InvalidImage(gesFormatTIFF);
            // A 1000-pixel width in 256-pixel tiles needs 4 tiles across, the last one only partly
            // used.
            across = CeilDiv(width, blockWidth);
            down = CeilDiv(height, blockRows);
            // the tiles cover at least the image; they must not need more than the data allows
            CheckImageSize(across * blockWidth, down * blockRows, planeBits * planes, fileSize, MaxExpansion, gesFormatTIFF);
        }
        const std::vector<std::uint32_t> offsets = directory.Numbers(tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS);
        const std::vector<std::uint32_t> counts = directory.Numbers(tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS);
        // Each strip has the rows of its own RowsPerStrip value (the last one for the strips past
        // the values); the last strip holds what remains of the image.
        struct TStrip {
            std::uint64_t Top, Rows;
        };
        std::vector<TStrip> strips;
        if (!tiled) {
            // Every plane needs its own offset for each strip, so only offsets ÷ planes strips can
            // be read.
            const std::uint64_t available = offsets.size() / planes;
            for (std::uint64_t top = 0; top < height && strips.size() < available;) {
                // A height of 100 with RowsPerStrip 32 gives strips of 32, 32, 32 and 4 rows
                // starting at rows 0, 32, 64 and 96.
                const std::uint64_t value = p.StripRows.empty() ? height : p.StripRows[std::min(strips.size(), p.StripRows.size() - 1)];
                const std::uint64_t rows = std::min(value, height - top);
                strips.push_back({top, rows});
                top += rows;
            }
            // For strips, down is the number of strips in each plane.
            down = strips.size();
        }
        const std::uint64_t blocksPerPlane = across * down;
        // invariant: every tile the image needs has its offset, so none is read past the list.
        // Strips that stop short of the last row load what they hold, the rest of the bitmap
        // staying as it was sized; a file without strips holds no picture at all.
        if (offsets.size() < blocksPerPlane * planes || (!tiled && strips.empty()))
            InvalidImage(gesFormatTIFF);
        // StripTotal counts all offsets; StripIndex below runs through them plane by plane.
        p.StripTotal = static_cast<std::uint32_t>(offsets.size());
        const std::uint64_t blockLine = (blockWidth * planeBits + 7) / 8;
        // why: the predictor works per sample, so its stride is the sample count (two for grey
        // or an index with an extra sample), not 1 for every count but 3 and 4.
        const std::uint32_t predictorSamples = planar ? 1 : (jpeg ? 3 : p.SampleCount);
        // The predictor applies only to compressed, non-JPEG data with Predictor 2.
        const bool predict = p.PredictorKind == 2 && p.CompressionKind != ckNone && !jpeg;

        // why: strips of interleaved pixels are converted while they are still in the cache;
        // planes and tiles need the whole image first.
        const bool streamed = !tiled && planes == 1;
        // One whole-image buffer per plane, each planeLine × height bytes, zero-filled; none when
        // streamed.
        std::vector<std::vector<std::uint8_t>> image(streamed ? 0 : planes,
                                                     std::vector<std::uint8_t>(static_cast<std::size_t>(planeLine * height)));
        std::vector<std::uint8_t> block;
        std::vector<std::span<const std::uint8_t>> sources(planes);
        // Each converted row goes into the bitmap scan line named by p.RowIndex, so RowIndex and
        // sources must be set before each call.
        const auto stride = static_cast<std::size_t>(RowStride());
        const auto convertRow = [&] {
            ColorManager().ConvertLine(sources, std::span<std::uint8_t>(ScanLine(static_cast<int>(p.RowIndex)), stride),
                                       static_cast<std::uint32_t>(width), 0xFF);
            ReportRow(p.RowIndex + 1, height);
        };
        for (std::uint32_t plane = 0; plane < planes; ++plane) {
            for (std::uint64_t b = 0; b < blocksPerPlane; ++b) {
                // Offsets run plane by plane: every block of plane 0 comes before any block of
                // plane 1.
                const std::uint64_t index = plane * blocksPerPlane + b;
                p.StripIndex = static_cast<std::uint32_t>(index);
                // With 4 tiles across, tile 5 sits in tile row 1 and tile column 1.
                const std::uint64_t top = tiled ? (b / across) * blockRows : strips[b].Top;
                const std::uint64_t left = (b % across) * blockWidth;
                const std::uint64_t rows = tiled ? blockRows : strips[b].Rows;
                // A zero-row block has nothing to read and is skipped.
                if (rows == 0)
                    continue;
                const std::uint64_t offset = offsets[index];
                std::uint64_t count = index < counts.size() ? counts[index] : 0;
                // why: writers that leave the byte count out (or at 0) mean "up to the end of the file".
                if (count == 0 && offset < fileSize)
                    count = fileSize - offset;
                // strips of planes land in the image directly; the rest go through a block of their own
                const bool direct = !tiled && !streamed;
                if (!direct)
                    block.assign(static_cast<std::size_t>(blockLine * rows), 0);
                // For strips, blockLine equals planeLine, so a planar strip decodes straight into
                // its plane's rows.
                std::uint8_t* data = direct ? image[plane].data() + top * planeLine : block.data();
                ReadBlock(decoder.get(), static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(count),
                          static_cast<std::uint32_t>(blockWidth), static_cast<std::uint32_t>(rows), blockLine, data);
                // This exact division relies on the byte-aligned tile rows checked earlier.
                const std::uint64_t firstByte = left * planeBits / 8;
                // The last tile column is clipped to the image: at width 1000 and 8 bits, the tile
                // at 768 copies 232 of its 256 bytes.
                const std::uint64_t bytes = std::min(blockLine, planeLine - firstByte);
                // Rows of the last tile row that lie below the image are skipped, and the
                // predictor is undone before each row is used.
                for (std::uint64_t r = 0; r < rows && top + r < height; ++r) {
                    std::uint8_t* row = data + r * blockLine;
                    if (predict)
                        UndoPredictor(row, static_cast<std::uint32_t>(blockWidth), predictorSamples);
                    if (streamed) {
                        p.RowIndex = top + r;
                        sources[0] = std::span<const std::uint8_t>(row, static_cast<std::size_t>(planeLine));
                        convertRow();
                    } else if (!direct) {
                        std::memcpy(image[plane].data() + (top + r) * planeLine + firstByte, row, static_cast<std::size_t>(bytes));
                    }
                }
            }
        }

        if (!streamed) {
            // After all blocks are read, each image row is converted with one source span per
            // plane, in row order.
            for (p.RowIndex = 0; p.RowIndex < height; ++p.RowIndex) {
                for (std::uint32_t plane = 0; plane < planes; ++plane)
                    sources[plane] = std::span<const std::uint8_t>(image[plane].data() + p.RowIndex * planeLine,
                                                                   static_cast<std::size_t>(planeLine));
                convertRow();
            }
        }
    } catch (...) {
        finish();
        // The decoder is ended before the exception goes on, the same way as after a normal
        // finish.
        throw;
    }
    finish();
}
