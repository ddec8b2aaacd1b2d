/*
 * Supports the image format tests in several ways. ParsePNM reads the PNM/PAM bytes that outside
 * decoders print, and ReferenceDecode and RunToolOutput run those decoders through RunTool. Scaled
 * brings a reference sample to 8 bits so it can be compared with a loaded pixel.
 * LoadWithDetectedReader and LoadFromBytes load a file or bytes through a TImgLibGraphic reader.
 * TTIFFBuilder only collects entries and blocks in Add and AddBlock and lays out the file in
 * Build, so those calls may come in any order.
 */
#include "imageformats/ImageTestSupport.h"

#include "support/ConsumerTools.h"

#include "imageformats/common/FileFormatList.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace {

// Skips whitespace and '#' comments up to their newline, then returns the run of non-space bytes,
// leaving `at` just past it; at the end of the data it returns an empty string, which the PAM
// header loop takes as its end.
std::string Token(const std::string& bytes, std::size_t& at)
{
    while (at < bytes.size()) {
        if (bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
        } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
            ++at;
        } else {
            break;
        }
    }
    const std::size_t start = at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at])))
        ++at;
    return bytes.substr(start, at - start);
}

} // namespace

// Data that does not start with 'P' gives the default image, whose width of 0 makes it invalid.
// The second byte picks the header: keyed PAM fields for '7', positional width, height and maxval
// for the other kinds.
TPNMImage ParsePNM(const std::string& bytes)
{
    TPNMImage image;
    if (bytes.size() < 2 || bytes[0] != 'P')
        return image;
    const char kind = bytes[1];
    std::size_t at = 2;
    if (kind == '7') {
        std::map<std::string, std::string> header;
        for (;;) {
            const std::string key = Token(bytes, at);
            if (key == "ENDHDR" || key.empty())
                break;
            // A missing WIDTH, HEIGHT, DEPTH or MAXVAL reads back as an empty string, on which
            // std::stoi throws.
            header[key] = Token(bytes, at);
        }
        image.Width = std::stoi(header["WIDTH"]);
        image.Height = std::stoi(header["HEIGHT"]);
        image.Depth = std::stoi(header["DEPTH"]);
        image.MaxVal = static_cast<unsigned>(std::stoul(header["MAXVAL"]));
        image.TupleType = header["TUPLTYPE"];
    } else {
        image.Width = std::stoi(Token(bytes, at));
        image.Height = std::stoi(Token(bytes, at));
        // P4 has no maxval token and its samples are 0 or 1; only P6 gets three samples per pixel.
        image.MaxVal = kind == '4' ? 1 : static_cast<unsigned>(std::stoul(Token(bytes, at)));
        image.Depth = kind == '6' ? 3 : 1;
    }
    // Skips the single whitespace byte that ends the header, where the binary samples begin.
    ++at;
    const std::size_t count = static_cast<std::size_t>(image.Width) * image.Height * image.Depth;
    image.Samples.resize(count);
    if (kind == '4') {
        // P4 rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes, so row y
        // starts 2 × y bytes in.
        const std::size_t rowBytes = (static_cast<std::size_t>(image.Width) + 7) / 8;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                const auto byte = static_cast<unsigned char>(bytes.at(at + y * rowBytes + x / 8));
                // P4: 1 is black
                image.Samples[static_cast<std::size_t>(y) * image.Width + x] = ((byte >> (7 - x % 8)) & 1) ? 0 : 1;
            }
        return image;
    }
    // Above maxval 255 each sample takes two bytes, most significant first: the bytes 01 02 give
    // 0x0102 = 258.
    const bool wide = image.MaxVal > 255;
    for (std::size_t i = 0; i < count; ++i) {
        const auto hi = static_cast<unsigned char>(bytes.at(at + (wide ? 2 * i : i)));
        image.Samples[i] = wide ? static_cast<std::uint16_t>(hi << 8 | static_cast<unsigned char>(bytes.at(at + 2 * i + 1))) : hi;
    }
    return image;
}

TPNMImage ReferenceDecode(const std::string& fileName)
{
    // The extension is the text after the last dot; any extension other than png or gif goes to
    // ImageMagick.
    const std::string extension = fileName.substr(fileName.rfind('.') + 1);
    TToolResult result;
    if (extension == "png")
        result = RunTool("pngtopam", {"-alphapam", fileName});
    else if (extension == "gif")
        result = RunTool("giftopnm", {fileName});
    else // why: libtiff through ImageMagick keeps 16-bit samples, which tifftopnm rounds to 8 bits
        result = RunTool("convert", {fileName + "[0]", "-depth", "16", "pam:-"});
    // A decoder that fails gives the invalid default image instead of its output being parsed.
    if (result.ExitCode != 0)
        return {};
    return ParsePNM(result.Output);
}

std::string RunToolOutput(const std::string& tiffFile)
{
    // Returns the output whatever the exit code; callers parse it and check Valid.
    return RunTool("tifftopnm", {tiffFile}).Output;
}

std::uint8_t Scaled(const TPNMImage& image, int x, int y, int channel)
{
    const unsigned v = image.At(x, y, channel);
    if (image.MaxVal == 255)
        return static_cast<std::uint8_t>(v);
    // Truncates: with maxval 65535 a sample of 32768 gives 32768 × 255 / 65535 = 127.
    return static_cast<std::uint8_t>(v * 255 / image.MaxVal);
}

std::unique_ptr<TImgLibGraphic> LoadWithDetectedReader(const std::string& fileName)
{
    InitImgLibFormats();
    const TGraphicClass cls = FileFormatList()->GraphicClassOfFile(fileName);
    if (!cls)
        return nullptr;
    std::unique_ptr<TGraphic> graphic = cls->Create();
    auto* image = dynamic_cast<TImgLibGraphic*>(graphic.get());
    if (!image)
        return nullptr;
    // Ownership moves to result only after the cast succeeded; an earlier return lets graphic
    // delete the object.
    graphic.release();
    std::unique_ptr<TImgLibGraphic> result(image);
    result->LoadFromFile(fileName);
    return result;
}

std::unique_ptr<TImgLibGraphic> LoadFromBytes(TGraphicClass cls, const std::string& bytes)
{
    // Reader exceptions pass through to the caller, where the error tests catch their messages.
    std::unique_ptr<TGraphic> graphic = cls->Create();
    std::unique_ptr<TImgLibGraphic> image(dynamic_cast<TImgLibGraphic*>(graphic.release()));
    TMemoryStream stream(bytes);
    image->LoadFromStream(stream);
    return image;
}

void TTIFFBuilder::Add(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values, std::uint32_t count)
{
    // Entries are kept in call order; Build sorts them by tag.
    FEntries.push_back({tag, type, std::move(values), count});
}

int TTIFFBuilder::AddBlock(std::string bytes)
{
    FBlocks.push_back(std::move(bytes));
    // The index is what BlockOffset turns into a placeholder value.
    return static_cast<int>(FBlocks.size()) - 1;
}

std::string TTIFFBuilder::Build() const
{
    const auto put16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto put32 = [&](std::string& s, std::uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    };
    std::vector<TEntry> entries = FEntries;
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
    // Two bytes of count, 12 per entry and a 4-byte next-directory offset: three entries take 2 +
    // 36 + 4 = 42 bytes.
    const std::uint32_t directorySize = 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    // Bytes per value: 1 for type 1, 2 for type 3, 8 for type 5 and 4 for any other type.
    const auto typeSize = [](std::uint16_t type) -> std::uint32_t { return type == 3 ? 2 : type == 1 ? 1 : type == 5 ? 8 : 4; };
    std::uint32_t valuesSize = 0;
    for (const TEntry& e : entries)
        if (const auto bytes = static_cast<std::uint32_t>(e.Values.size()) * typeSize(e.Type); bytes > 4)
            valuesSize += bytes;
    // Only values over 4 bytes leave their entry; with ValuesBeforeBlocks they sit between the
    // directory and the first block.
    std::uint32_t next = 8 + directorySize + (ValuesBeforeBlocks ? valuesSize : 0);
    std::vector<std::uint32_t> blockOffsets;
    for (const std::string& block : FBlocks) {
        blockOffsets.push_back(next);
        next += static_cast<std::uint32_t>(block.size());
    }
    const std::uint32_t valuesAt = ValuesBeforeBlocks ? 8 + directorySize : next;
    std::string extra;
    // Only 4-byte values pass through here. A value with 0xFF in its top byte and a known block
    // index in its low 24 bits becomes that block's offset; any other value, including an index
    // past the blocks, is written as given.
    const auto resolve = [&](std::uint32_t v) {
        return (v & 0xFF000000u) == 0xFF000000u && (v & 0xFFFFFF) < blockOffsets.size() ? blockOffsets[v & 0xFFFFFF] : v;
    };
    // "II" marks little-endian order, 42 is the TIFF magic number, and 8 is the offset of the
    // directory that follows at once.
    std::string head = "II";
    put16(head, 42);
    put32(head, 8);
    std::string directory;
    put16(directory, static_cast<std::uint32_t>(entries.size()));
    for (const TEntry& e : entries) {
        put16(directory, e.Tag);
        put16(directory, e.Type);
        // A nonzero Count overrides the number of values, so an entry can claim more values than
        // the file holds.
        put32(directory, e.Count ? e.Count : static_cast<std::uint32_t>(e.Values.size()));
        const std::uint32_t size = typeSize(e.Type);
        std::string values;
        for (std::uint32_t v : e.Values) {
            if (size == 1)
                values += static_cast<char>(v);
            else if (size == 2)
                put16(values, v);
            else if (size == 8) {
                // A RATIONAL is the given numerator over a denominator of 1.
                put32(values, v);
                put32(values, 1);
            } else
                put32(values, resolve(v));
        }
        // Up to 4 bytes of values sit in the entry itself, padded with zeros.
        if (values.size() <= 4) {
            values.resize(4, '\0');
            directory += values;
        } else {
            // Otherwise the entry holds the offset where its values land, out-of-line values
            // following each other in entry order.
            put32(directory, valuesAt + static_cast<std::uint32_t>(extra.size()));
            extra += values;
        }
    }
    // A next-directory offset of 0 ends the chain after this one directory.
    put32(directory, 0);
    std::string file = head + directory;
    if (ValuesBeforeBlocks)
        file += extra;
    for (const std::string& block : FBlocks)
        file += block;
    return ValuesBeforeBlocks ? file : file + extra;
}

std::string Hex(const std::string& text)
{
    std::string bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair)
        bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    return bytes;
}
