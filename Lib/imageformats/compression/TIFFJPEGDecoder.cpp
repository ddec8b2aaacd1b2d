/*
 * Decodes JPEG-compressed TIFF strips or tiles with libjpeg into rows of three bytes per pixel in
 * blue, green, red order. BeginDecoding creates the decompressor, routes its fatal errors to
 * ErrorExit and its messages to OnWarning, and loads the shared tables stream when the properties
 * carry one. Each DecodeBlock then reads one block from memory, checks it against the properties
 * and the size set by SetBlockSize, and decodes it. EndDecoding or the destructor frees the
 * decompressor. Library errors come back as a longjmp to the setjmp of the running call, which
 * throws them as exceptions.
 */
#include "imageformats/compression/TIFFJPEGDecoder.h"

#include "imageformats/common/GraphicStrings.h"

#include "Platform/core/Application.h"
#include "Platform/text/Format.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

using namespace GraphicStrings;

// Handed to the libjpeg callbacks through client_data. Jump is the setjmp target of the call in
// progress, ErrorCode holds the message code of the last fatal error, and Created tells whether
// Info needs jpeg_destroy_decompress.
struct TTIFFJPEGDecoder::TState {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Errors{};
    jpeg_source_mgr Source{};
    std::jmp_buf Jump{};
    int ErrorCode = 0;
    bool Created = false;
    TTIFFJPEGDecoder* Owner = nullptr;
    const std::uint8_t* Data = nullptr;
    std::size_t Length = 0;
};

namespace {

constexpr JOCTET EndOfImage[2] = {0xFF, 0xD9};

TTIFFJPEGDecoder::TState& StateOf(j_common_ptr info)
{
    return *static_cast<TTIFFJPEGDecoder::TState*>(info->client_data);
}

void Warn(TTIFFJPEGDecoder::TState& state, const std::string& text)
{
    if (state.Owner->OnWarning)
        state.Owner->OnWarning(text);
}

// Replaces libjpeg's fatal error handler, which must not return. It keeps the message code and
// jumps back to the setjmp in BeginDecoding or DecodeBlock, which throws it.
void ErrorExit(j_common_ptr info)
{
    TTIFFJPEGDecoder::TState& state = StateOf(info);
    state.ErrorCode = info->err->msg_code;
    std::longjmp(state.Jump, 1);
}

// Formats a library message and hands it to the owner's warning handler, if one is set.
void OutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    Warn(StateOf(info), text);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Called when the library wants more bytes than the block holds. It warns and feeds EndOfImage, so
// decoding stops instead of asking for data that cannot come.
void SupplyEnd(j_decompress_ptr info)
{
    Warn(StateOf(reinterpret_cast<j_common_ptr>(info)), gesJPEGEOI);
    info->src->next_input_byte = EndOfImage;
    info->src->bytes_in_buffer = 2;
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    SupplyEnd(info);
    return TRUE;
}

// A skip past the end of the buffer drops the rest and supplies the end bytes; a count of zero or
// less does nothing.
void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    if (static_cast<std::size_t>(count) > info->src->bytes_in_buffer) {
        SupplyEnd(info);
        return;
    }
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void SetSource(TTIFFJPEGDecoder::TState& state, const std::uint8_t* data, std::size_t length)
{
    state.Source.next_input_byte = data;
    state.Source.bytes_in_buffer = length;
}

// Reads the tables-only stream; false when it is anything else. The caller has set the jump.
bool ReadTables(TTIFFJPEGDecoder::TState& state)
{
    // FALSE lets jpeg_read_header accept a stream that has tables and no image.
    return jpeg_read_header(&state.Info, FALSE) == JPEG_HEADER_TABLES_ONLY;
}

} // namespace

// The default warning handler shows a message box only when an application object exists.
TTIFFJPEGDecoder::TTIFFJPEGDecoder(const TImageProperties& properties)
    : FProperties(properties), FState(std::make_unique<TState>())
{
    FState->Owner = this;
    OnWarning = [](const std::string& text) {
        if (TApplication* app = Application())
            app->MessageBox(text, gesWarning, MB_OK | MB_ICONWARNING);
    };
}

// Created keeps this from destroying a decompressor that BeginDecoding never made or that
// EndDecoding already freed.
TTIFFJPEGDecoder::~TTIFFJPEGDecoder()
{
    if (FState->Created)
        jpeg_destroy_decompress(&FState->Info);
}

void TTIFFJPEGDecoder::SetBlockSize(std::uint32_t width, std::uint32_t height)
{
    FBlockWidth = width;
    FBlockHeight = height;
}

void TTIFFJPEGDecoder::BeginDecoding()
{
    TState& state = *FState;
    state.Info.err = jpeg_std_error(&state.Errors);
    state.Errors.error_exit = ErrorExit;
    state.Errors.output_message = OutputMessage;
    state.Info.client_data = &state;
    // Errors raised by jpeg_create_decompress or while reading the tables land here.
    if (setjmp(state.Jump))
        throw EInvalidGraphic(Format("JPEG error #%d", {state.ErrorCode}));
    jpeg_create_decompress(&state.Info);
    state.Created = true;
    state.Source.init_source = InitSource;
    state.Source.fill_input_buffer = FillInputBuffer;
    state.Source.skip_input_data = SkipInputData;
    state.Source.resync_to_restart = jpeg_resync_to_restart;
    state.Source.term_source = TermSource;
    state.Info.src = &state.Source;
    // Tables read here stay loaded in the decompressor for the blocks that DecodeBlock reads
    // later; an empty field leaves each block to carry its own.
    if (!FProperties.JPEGTableData.empty()) {
        SetSource(state, FProperties.JPEGTableData.data(), FProperties.JPEGTableData.size());
        if (!ReadTables(state))
            throw EGraphicCompression(gesJPEGBogusTableField);
    }
}

// The checks of one block, raising the message that names what does not fit.
static const char* BlockMismatch(const jpeg_decompress_struct& info, const TImageProperties& properties,
                                 std::uint32_t width, std::uint32_t height)
{
    if (info.image_width != width || info.image_height != height)
        return gesJPEGStripSize;
    // A PlaneLayout of 2 puts each plane in its own stream, so a block then holds one component;
    // any other value expects all samples in one stream.
    const bool interleaved = properties.PlaneLayout != 2;
    if (info.num_components != (interleaved ? properties.SampleCount : 1))
        return gesJPEGComponentCount;
    if (info.data_precision != properties.SampleBits)
        return gesJPEGDataPrecision;
    // why: subsampling has a meaning for YCbCr data only; factors taken from the tag of another
    // scheme would refuse sound RGB strips.
    int h = 1, v = 1;
    if (interleaved && properties.Scheme == schemeYCbCr && properties.ChromaSubsampling.size() >= 2) {
        h = properties.ChromaSubsampling[0];
        v = properties.ChromaSubsampling[1];
    }
    // Only the first component may be subsampled. For example, YCbCr with ChromaSubsampling {2, 1}
    // needs 2x1 on component 0 and 1x1 on the others.
    for (int c = 0; c < info.num_components; ++c) {
        const int wantH = c == 0 ? h : 1, wantV = c == 0 ? v : 1;
        if (info.comp_info[c].h_samp_factor != wantH || info.comp_info[c].v_samp_factor != wantV)
            return gesJPEGSamplingFactors;
    }
    return nullptr;
}

void TTIFFJPEGDecoder::DecodeBlock(const std::uint8_t*& source, std::uint8_t*& target, std::uint32_t packedSize,
                                   std::uint32_t unpackedSize)
{
    TState& state = *FState;
    FProduced = 0;
    if (!state.Created)
        return;
    // Computed in 64 bits; e.g. a width of 100 gives 300 bytes per row.
    const std::uint64_t rowBytes = std::uint64_t{FBlockWidth} * 3;
    // Volatile because both change after setjmp; only volatile locals keep defined values once
    // longjmp returns there.
    const char* volatile mismatch = nullptr;
    volatile std::uint32_t rows = 0;
    // A library error in this block lands here. The block is abandoned so the decompressor can
    // take the next one, then the error is thrown.
    if (setjmp(state.Jump)) {
        jpeg_abort_decompress(&state.Info);
        throw EInvalidGraphic(Format("JPEG error #%d", {state.ErrorCode}));
    }
    // Resets what the last block left behind while the tables loaded by BeginDecoding stay, so a
    // new header can be read.
    jpeg_abort_decompress(&state.Info);
    SetSource(state, source, packedSize);
    jpeg_read_header(&state.Info, TRUE);
    mismatch = BlockMismatch(state.Info, FProperties, FBlockWidth, FBlockHeight);
    // The target must hold whole rows: with 300-byte rows, 4800 bytes gives 16 rows and 4850 is
    // refused.
    if (!mismatch && (rowBytes == 0 || unpackedSize % rowBytes != 0))
        mismatch = gesJPEGFractionalLine;
    if (!mismatch) {
        // why: three components that are not YCbCr are RGB; the library turns no unknown colour
        // space into RGB, and a strip that came out in fewer samples would not fill its rows.
        if (FProperties.Scheme == schemeYCbCr)
            state.Info.jpeg_color_space = JCS_YCbCr;
        else if (state.Info.num_components == 3)
            state.Info.jpeg_color_space = JCS_RGB;
        // The output is always colour-converted three-sample RGB scanlines, never raw component
        // planes.
        state.Info.out_color_space = JCS_RGB;
        state.Info.raw_data_out = FALSE;
        jpeg_start_decompress(&state.Info);
        if (state.Info.output_components != 3)
            mismatch = gesJPEGComponentCount;
    }
    if (!mismatch) {
        const std::uint32_t wanted = static_cast<std::uint32_t>(unpackedSize / rowBytes);
        // Stops early when the image has fewer rows than the target or a read yields no row; the
        // rest of the target stays untouched.
        while (rows < wanted && state.Info.output_scanline < state.Info.output_height) {
            JSAMPROW row = target + std::uint64_t{rows} * rowBytes;
            if (jpeg_read_scanlines(&state.Info, &row, 1) != 1)
                break;
            // Swaps red and blue in place, so each pixel is stored as blue, green, red.
            for (std::uint64_t x = 0; x < rowBytes; x += 3)
                std::swap(row[x], row[x + 2]);
            rows = rows + 1;
        }
    }
    // Every path that reaches here ends the block, mismatch or not, so the next DecodeBlock starts
    // clean.
    jpeg_abort_decompress(&state.Info);
    if (mismatch)
        throw EGraphicCompression(mismatch);
    // Counts only the rows actually decoded: 10 rows of 300 bytes give 3000, even when 4800 were
    // asked for.
    FProduced = static_cast<std::uint32_t>(std::uint64_t{rows} * rowBytes);
}

void TTIFFJPEGDecoder::EndDecoding()
{
    if (FState->Created) {
        jpeg_destroy_decompress(&FState->Info);
        FState->Created = false;
    }
}
