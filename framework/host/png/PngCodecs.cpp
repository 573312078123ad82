#include "framework/host/png/PngCodecs.h"

#include "framework/host/png/PngWrite.h"
#include "framework/host/work_meter.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <new>
#include <vector>

// Reading goes through libpng, writing through PngWrite.h. libpng reports errors by
// longjmp. Every function below that calls setjmp keeps only plain values in its frame,
// so no destructor is ever skipped; the C++ work (buffers, calls into the caller's
// target) happens in the functions around them.

namespace host {
namespace {

struct IoState {
    ByteSource* source = nullptr;
    CodecStatus failure = CodecStatus::kBadData;
};

void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep data, size_t count) {
    auto* io = static_cast<IoState*>(png_get_io_ptr(png));
    if (io->source->Read(data, count) != count) {
        io->failure = CodecStatus::kBadData;
        png_error(png, "truncated");
    }
}

enum class DecodeAs { kArgb, kGrey };

struct DecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

// Reads the header and sets the transformations that give 8-bit samples in the order
// of the wanted pixels.
CodecStatus StartDecode(DecodeState& st, IoState& io, DecodeAs as) {
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!st.png) return CodecStatus::kOutOfMemory;
    st.info = png_create_info_struct(st.png);
    if (!st.info) return CodecStatus::kOutOfMemory;
    if (setjmp(png_jmpbuf(st.png))) return io.failure;
    png_set_read_fn(st.png, &io, ReadBytes);
    png_set_sig_bytes(st.png, 8);
    // Checked by hand below so that an oversized header reads as too large, not as bad data.
    png_set_user_limits(st.png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(st.png, st.info);
    CodecStatus size = CheckPictureSize(png_get_image_width(st.png, st.info),
                                        png_get_image_height(st.png, st.info));
    if (size != CodecStatus::kOk) return size;

    int colorType = png_get_color_type(st.png, st.info);
    int depth = png_get_bit_depth(st.png, st.info);
    if (depth == 16) png_set_scale_16(st.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(st.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(st.png);
    bool hasColour = (colorType & PNG_COLOR_MASK_COLOR) != 0;
    if (as == DecodeAs::kArgb) {
        if (png_get_valid(st.png, st.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(st.png);
        if (!hasColour) png_set_gray_to_rgb(st.png);
        // Fill a missing alpha with opaque; the samples then lie in memory as the host
        // word 0xAARRGGBB does.
        if constexpr (std::endian::native == std::endian::little) {
            png_set_bgr(st.png);
            png_set_filler(st.png, 0xFF, PNG_FILLER_AFTER);
        } else {
            png_set_filler(st.png, 0xFF, PNG_FILLER_BEFORE);
            png_set_swap_alpha(st.png);
        }
    } else {
        png_set_strip_alpha(st.png);
        if (hasColour) png_set_rgb_to_gray_fixed(st.png, 1, -1, -1);
    }
    png_set_interlace_handling(st.png);
    png_read_update_info(st.png, st.info);
    st.width = png_get_image_width(st.png, st.info);
    st.height = png_get_image_height(st.png, st.info);
    return CodecStatus::kOk;
}

// Rows read between two reports of the work meter.
constexpr png_uint_32 kRowsPerReport = 64;

CodecStatus FinishDecode(DecodeState& st, IoState& io, png_bytepp rows) {
    if (setjmp(png_jmpbuf(st.png))) return io.failure;
    if (png_get_interlace_type(st.png, st.info) != PNG_INTERLACE_NONE) {
        png_read_image(st.png, rows);
    } else {
        // Row by row, so that a long decode can tell how far it has come.
        for (png_uint_32 y = 0; y < st.height; y += kRowsPerReport) {
            const png_uint_32 count = st.height - y < kRowsPerReport ? st.height - y : kRowsPerReport;
            png_read_rows(st.png, rows + y, nullptr, count);
            MeterDone(static_cast<int64_t>(y + count), static_cast<int64_t>(st.height));
        }
    }
    png_read_end(st.png, nullptr);
    return CodecStatus::kOk;
}

// The signature has been taken from the source by the caller's sniffing; libpng is
// told to skip it.
CodecStatus Decode(ByteSource& rest, PixelTarget& target, DecodeAs as) {
    IoState io;
    io.source = &rest;
    DecodeState st;
    CodecStatus status = StartDecode(st, io, as);
    if (status == CodecStatus::kOk) {
        size_t pixelBytes = as == DecodeAs::kArgb ? 4 : 1;
        if (png_get_rowbytes(st.png, st.info) != st.width * pixelBytes) {
            status = CodecStatus::kBadData;  // a transformation we did not expect
        } else {
            // libpng's rows and its inflater's window; the rows are the target's own.
            status = WeighDecode(target, st.width, st.height, static_cast<int64_t>(pixelBytes),
                                 static_cast<int64_t>(st.width * pixelBytes) * 3 + (int64_t{1} << 16));
        }
    }
    std::vector<png_bytep> rows;
    if (status == CodecStatus::kOk) {
        ptrdiff_t rowBytes = 0;
        auto* first = static_cast<png_bytep>(target.Prepare(
            static_cast<int32_t>(st.width), static_cast<int32_t>(st.height), &rowBytes));
        if (!first) {
            status = CodecStatus::kTooLarge;
        } else {
            try {
                rows.resize(st.height);
                for (png_uint_32 y = 0; y < st.height; ++y) rows[y] = first + y * rowBytes;
            } catch (const std::bad_alloc&) {
                status = CodecStatus::kOutOfMemory;
            }
        }
    }
    if (status == CodecStatus::kOk) status = FinishDecode(st, io, rows.data());
    png_destroy_read_struct(st.png ? &st.png : nullptr, st.info ? &st.info : nullptr, nullptr);
    return status;
}

}  // namespace

// Deflate codes at most 1032 bytes in one byte, and a PNG row takes at least one byte
// for eight pixels.
int64_t PngCodec::MostPixels(const uint8_t*, size_t, int64_t bytes) const {
    constexpr int64_t kMostPixelsPerByte = 8 * 1032;
    if (bytes <= 0) return 0;
    return bytes > INT64_MAX / kMostPixelsPerByte ? INT64_MAX : bytes * kMostPixelsPerByte;
}

bool PngCodec::Sniff(const uint8_t* head) const {
    return png_sig_cmp(head, 0, 8) == 0;
}

CodecStatus PngCodec::EncodeArgb(const uint32_t* pixels, int32_t width, int32_t height,
                                 ptrdiff_t rowWords, int32_t, ByteSink& sink) const {
    return WritePng({reinterpret_cast<const uint8_t*>(pixels), rowWords * 4, width, height, true}, sink);
}

CodecStatus PngCodec::EncodeGrey(const uint8_t* pixels, int32_t width, int32_t height,
                                 ptrdiff_t rowBytes, int32_t, ByteSink& sink) const {
    return WritePng({pixels, rowBytes, width, height, false}, sink);
}

CodecStatus PngCodec::DecodeArgb(const uint8_t*, ByteSource& rest,
                                 PixelTarget& target) const {
    return Decode(rest, target, DecodeAs::kArgb);
}

CodecStatus PngCodec::DecodeGrey(const uint8_t*, ByteSource& rest,
                                 PixelTarget& target) const {
    return Decode(rest, target, DecodeAs::kGrey);
}

}  // namespace host
