#include "framework/host/jpeg/JpegCodecs.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "framework/host/codec_support.h"

// libjpeg reports errors by longjmp. The functions that call setjmp keep only plain
// values in their frames (nothing with a destructor is skipped); buffers are owned by
// their callers.

namespace host {
namespace {

constexpr size_t kBufferSize = 1 << 16;
// Memory libjpeg may take beyond what was weighed for a picture, for its tables and
// scan bookkeeping.
constexpr long kLibrarySlack = 16L << 20;
// Quality when the caller names none: libjpeg's own default.
constexpr int kDefaultJpegQuality = 75;

struct ErrorState {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    CodecStatus failure;
    bool decoding;  // past the header: the picture's own data is being read
};

void OnError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorState*>(info->err);
    std::longjmp(err->jump, 1);
}

// A warning that the coded data ended before the picture did makes the file damaged:
// libjpeg would go on and fill the rest with grey. Once the header is read, so does any
// warning at all: libjpeg warns of corrupt data (a bad arithmetic code, a scan out of
// order, stray bytes in the data) and goes on with zeros in its place. What the header
// warns of (an unknown JFIF version, an odd colour transform) leaves the pixels whole.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    auto* err = reinterpret_cast<ErrorState*>(info->err);
    const int code = info->err->msg_code;
    if (err->decoding || code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF) {
        err->failure = CodecStatus::kBadData;
        std::longjmp(err->jump, 1);
    }
}
void OnOutput(j_common_ptr) {}

ErrorState* InitErrors(ErrorState& err) {
    jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.emit_message = OnMessage;
    err.mgr.output_message = OnOutput;
    err.failure = CodecStatus::kBadData;
    err.decoding = false;
    return &err;
}

// ---- Encoding ----

struct Destination {
    jpeg_destination_mgr mgr;
    ByteSink* sink;
    ErrorState* err;
    JOCTET* buffer;
};

void InitDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = kBufferSize;
}

boolean EmptyOutput(j_compress_ptr info) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    if (!d->sink->Write(d->buffer, kBufferSize)) {
        d->err->failure = CodecStatus::kWriteFailed;
        std::longjmp(d->err->jump, 1);
    }
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = kBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<Destination*>(info->dest);
    size_t count = kBufferSize - d->mgr.free_in_buffer;
    if (count && !d->sink->Write(d->buffer, count)) {
        d->err->failure = CodecStatus::kWriteFailed;
        std::longjmp(d->err->jump, 1);
    }
}

struct EncodeJob {
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    ptrdiff_t rowBytes;
    int components;
    J_COLOR_SPACE space;
    int quality;
};

CodecStatus RunEncode(const EncodeJob& job, ByteSink& sink, JOCTET* buffer) {
    jpeg_compress_struct info;
    ErrorState err;
    Destination dest;
    info.err = &InitErrors(err)->mgr;
    err.failure = CodecStatus::kOutOfMemory;  // libjpeg's own failures while writing
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return err.failure;
    }
    jpeg_create_compress(&info);
    dest.mgr.init_destination = InitDestination;
    dest.mgr.empty_output_buffer = EmptyOutput;
    dest.mgr.term_destination = TermDestination;
    dest.sink = &sink;
    dest.err = &err;
    dest.buffer = buffer;
    info.dest = &dest.mgr;
    info.image_width = static_cast<JDIMENSION>(job.width);
    info.image_height = static_cast<JDIMENSION>(job.height);
    info.input_components = job.components;
    info.in_color_space = job.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, job.quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but compression only reads the rows.
        JSAMPROW row = const_cast<JSAMPROW>(job.pixels + info.next_scanline * job.rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return CodecStatus::kOk;
}

// 0..1024 to libjpeg's 1..100, rounded; 768 gives 75.
int JpegQuality(int32_t quality) {
    if (quality < 0) return kDefaultJpegQuality;
    int q = static_cast<int>((static_cast<int64_t>(quality) * 100 + 512) / 1024);
    return q < 1 ? 1 : (q > 100 ? 100 : q);
}

CodecStatus Encode(const EncodeJob& job, ByteSink& sink) {
    if (!job.pixels || job.width <= 0 || job.height <= 0) return CodecStatus::kBadData;
    if (job.width > JPEG_MAX_DIMENSION || job.height > JPEG_MAX_DIMENSION) return CodecStatus::kTooLarge;
    std::vector<JOCTET> buffer;
    try {
        buffer.resize(kBufferSize);
    } catch (const std::bad_alloc&) {
        return CodecStatus::kOutOfMemory;
    }
    return RunEncode(job, sink, buffer.data());
}

// ---- Decoding ----

struct Source {
    jpeg_source_mgr mgr;
    const uint8_t* head;
    size_t headSize;
    int64_t fileBytes;  // -1 when the source cannot tell
    bool headGiven;
    ByteSource* rest;
    ErrorState* err;
    JOCTET* buffer;
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
    auto* s = reinterpret_cast<Source*>(info->src);
    if (!s->headGiven) {
        s->headGiven = true;
        std::memcpy(s->buffer, s->head, s->headSize);
        s->mgr.next_input_byte = s->buffer;
        s->mgr.bytes_in_buffer = s->headSize;
        return TRUE;
    }
    size_t got = s->rest->Read(s->buffer, kBufferSize);
    if (got == 0) {
        // A file that ends before its end marker is truncated: no grey filler.
        s->err->failure = CodecStatus::kBadData;
        std::longjmp(s->err->jump, 1);
    }
    s->mgr.next_input_byte = s->buffer;
    s->mgr.bytes_in_buffer = got;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
    auto* s = reinterpret_cast<Source*>(info->src);
    while (count > 0) {
        if (s->mgr.bytes_in_buffer == 0) FillInput(info);
        size_t step = static_cast<size_t>(count) < s->mgr.bytes_in_buffer
                          ? static_cast<size_t>(count)
                          : s->mgr.bytes_in_buffer;
        s->mgr.next_input_byte += step;
        s->mgr.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void TermSource(j_decompress_ptr) {}

enum class DecodeAs { kArgb, kGrey };

int64_t Blocks(const jpeg_component_info& c) { return int64_t{c.width_in_blocks} * c.height_in_blocks; }

// The fewest coded bits the first scan's Huffman data can take: each block of the
// scan's components takes a DC code and, in a sequential scan, an end-of-block code,
// each of one bit at the least. Arithmetic coding sets no such bound.
int64_t LeastScanBits(const jpeg_decompress_struct& info) {
    if (info.arith_code) return 0;
    int64_t blocks = 0;
    for (int i = 0; i < info.comps_in_scan; ++i) blocks += Blocks(*info.cur_comp_info[i]);
    return blocks * (info.progressive_mode ? 1 : 2);
}

// The whole-picture coefficient arrays libjpeg allocates when a picture comes in
// several scans (progressive, or its components in separate scans): each component's
// blocks, rounded up to whole MCUs, at 64 two-byte coefficients.
int64_t CoefficientBytes(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
    int64_t bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& c = info.comp_info[i];
        const int64_t across = (int64_t{c.width_in_blocks} + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
        const int64_t down = (int64_t{c.height_in_blocks} + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
        bytes += across * down * static_cast<int64_t>(sizeof(JBLOCK));
    }
    return bytes;
}

// Weighs the picture the header names before libjpeg takes any memory for it: against
// the bytes of the file, then its whole cost (coefficient arrays and row buffers beside
// the pixels) against the limits. libjpeg's own memory is then held to what was weighed.
CodecStatus WeighHeader(jpeg_decompress_struct& info, int64_t fileBytes, DecodeAs as, PixelTarget& target) {
    CodecStatus status = CheckPictureSize(info.image_width, info.image_height);
    if (status != CodecStatus::kOk) return status;
    // A progressive file starts with the DC coefficients; one that does not is damaged.
    if (info.progressive_mode && (info.Ss != 0 || info.Se != 0 || info.Ah != 0)) return CodecStatus::kBadData;
    status = CheckCodedBits(LeastScanBits(info), fileBytes);
    if (status != CodecStatus::kOk) return status;
    const int64_t coefficients = CoefficientBytes(info);
    // Row groups of each component (with context rows and upsampling), and the CMYK row.
    const int64_t rows = int64_t{info.output_width} * (int64_t{info.num_components} * 128 + 4);
    status = WeighDecode(target, info.output_width, info.output_height, as == DecodeAs::kArgb ? 4 : 1,
                         coefficients + rows);
    if (status == CodecStatus::kOk) info.mem->max_memory_to_use = static_cast<long>(coefficients + rows) + kLibrarySlack;
    return status;
}


// An Adobe CMYK file stores its inks inverted: each value is 255 - ink.
uint32_t CmykToArgb(const JSAMPLE* p, bool inverted) {
    uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// The header is read and checked before the target is asked for a single byte.
CodecStatus RunDecode(Source& src, DecodeAs as, PixelTarget& target) {
    jpeg_decompress_struct info;
    ErrorState err;
    info.err = &InitErrors(err)->mgr;
    src.err = &err;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return err.failure;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kLibrarySlack;
    src.mgr.init_source = InitSource;
    src.mgr.fill_input_buffer = FillInput;
    src.mgr.skip_input_data = SkipInput;
    src.mgr.resync_to_restart = jpeg_resync_to_restart;
    src.mgr.term_source = TermSource;
    src.mgr.bytes_in_buffer = 0;
    src.mgr.next_input_byte = nullptr;
    info.src = &src.mgr;
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk) {
        info.out_color_space = JCS_CMYK;
    } else if (as == DecodeAs::kGrey) {
        info.out_color_space = JCS_GRAYSCALE;
    } else {
        // Written straight into the target: the bytes of a 0xAARRGGBB word in memory,
        // alpha opaque.
        info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    }
    jpeg_calc_output_dimensions(&info);
    const CodecStatus weighed = WeighHeader(info, src.fileBytes, as, target);
    if (weighed != CodecStatus::kOk) {
        jpeg_destroy_decompress(&info);
        return weighed;
    }
    // From libjpeg's own pool, freed with the decompressor.
    JSAMPROW scratch = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                        info.output_width * 4, 1)[0]
                            : nullptr;
    err.decoding = true;
    jpeg_start_decompress(&info);
    ptrdiff_t rowBytes = 0;
    auto* first = static_cast<uint8_t*>(target.Prepare(
        static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height), &rowBytes));
    if (!first) {
        jpeg_destroy_decompress(&info);
        return CodecStatus::kTooLarge;
    }
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        uint8_t* out = first + static_cast<ptrdiff_t>(info.output_scanline) * rowBytes;
        JSAMPROW row = cmyk ? scratch : out;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            jpeg_destroy_decompress(&info);
            return CodecStatus::kBadData;
        }
        if (!cmyk) continue;
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            uint32_t argb = CmykToArgb(scratch + x * 4, inverted);
            if (as == DecodeAs::kArgb) {
                std::memcpy(out + x * 4, &argb, 4);
            } else {
                out[x] = GreyOfArgb(argb);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return CodecStatus::kOk;
}

CodecStatus Decode(const uint8_t* head, size_t headSize, ByteSource& rest, PixelTarget& target,
                   DecodeAs as) {
    std::vector<JOCTET> buffer;
    try {
        buffer.resize(kBufferSize);
    } catch (const std::bad_alloc&) {
        return CodecStatus::kOutOfMemory;
    }
    Source src{};
    src.head = head;
    src.headSize = headSize;
    const int64_t left = rest.Left();
    src.fileBytes = left < 0 ? -1 : left + static_cast<int64_t>(headSize);
    src.rest = &rest;
    src.buffer = buffer.data();
    return RunDecode(src, as, target);
}

}  // namespace

bool JpegCodec::Sniff(const uint8_t* head) const {
    return head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

CodecStatus JpegCodec::EncodeArgb(const uint32_t* pixels, int32_t width, int32_t height,
                                  ptrdiff_t rowWords, int32_t quality, ByteSink& sink) const {
    // The colour channels of each word exactly as they are; alpha is dropped
    // (JPEG has none), so transparent pixels keep the colour they hold.
    const J_COLOR_SPACE space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    return Encode({reinterpret_cast<const uint8_t*>(pixels), width, height, rowWords * 4, 4, space,
                   JpegQuality(quality)},
                  sink);
}

CodecStatus JpegCodec::EncodeGrey(const uint8_t* pixels, int32_t width, int32_t height,
                                  ptrdiff_t rowBytes, int32_t quality, ByteSink& sink) const {
    return Encode({pixels, width, height, rowBytes, 1, JCS_GRAYSCALE, JpegQuality(quality)}, sink);
}

CodecStatus JpegCodec::DecodeArgb(const uint8_t* head, ByteSource& rest,
                                  PixelTarget& target) const {
    return Decode(head, SignatureSize(), rest, target, DecodeAs::kArgb);
}

CodecStatus JpegCodec::DecodeGrey(const uint8_t* head, ByteSource& rest,
                                  PixelTarget& target) const {
    return Decode(head, SignatureSize(), rest, target, DecodeAs::kGrey);
}

}  // namespace host
