#include "framework/host/webp/WebpCodecs.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "framework/host/codec_support.h"

// WebP through libwebp. Writing is lossless and exact (colour under transparent pixels
// is kept), so what is saved loads back bit for bit; reading takes lossy and lossless
// files, with or without alpha, but not animations.

namespace host {
namespace {

int WriteToSink(const uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* sink = static_cast<ByteSink*>(picture->custom_ptr);
    return sink->Write(data, size) ? 1 : 0;
}

CodecStatus StatusOf(const WebPPicture& picture) {
    switch (picture.error_code) {
        case VP8_ENC_OK: return CodecStatus::kOk;
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return CodecStatus::kOutOfMemory;
        case VP8_ENC_ERROR_BAD_WRITE: return CodecStatus::kWriteFailed;
        case VP8_ENC_ERROR_BAD_DIMENSION: return CodecStatus::kTooLarge;
        default: return CodecStatus::kBadData;
    }
}

// Encodes the picture once its pixels are in place.
CodecStatus Encode(WebPPicture& picture, ByteSink& sink) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) return CodecStatus::kBadData;
    config.lossless = 1;
    config.exact = 1;
    config.method = 1;
    config.quality = 25;  // lossless effort: fast, a little larger than the slowest
    picture.writer = WriteToSink;
    picture.custom_ptr = &sink;
    const int ok = WebPEncode(&config, &picture);
    CodecStatus status = ok ? CodecStatus::kOk : StatusOf(picture);
    if (!ok && status == CodecStatus::kOk) status = CodecStatus::kBadData;
    WebPPictureFree(&picture);
    return status;
}

bool Fits(int32_t width, int32_t height) {
    return width <= WEBP_MAX_DIMENSION && height <= WEBP_MAX_DIMENSION;
}

enum class DecodeAs { kArgb, kGrey };

// The fewest coded bits a lossy picture takes: its first partition codes at least a bit
// for every macroblock of 16 x 16 pixels. Lossless coding sets no such bound.
int64_t LeastCodedBits(const WebPBitstreamFeatures& f) {
    if (f.format != 1) return 0;  // 1: lossy
    return (int64_t{f.width} + 15) / 16 * ((int64_t{f.height} + 15) / 16);
}

// What libwebp holds beside the target's pixels, as it takes it: a lossless picture is
// decoded whole into 32-bit words of its own (with 17 rows more as caches); a lossy one
// a row of macroblocks at a time. A lossy picture's alpha takes two planes of bytes (the
// decoder's and the one its rows are put out from) and its lossless decoder's own: in
// bytes when the alpha stream is palette-coded, else in whole-picture words. Only the
// stream tells which, so the words are counted: 6 bytes a pixel for the alpha. A grey
// decode goes through an RGB copy.
int64_t WorkBytes(const WebPBitstreamFeatures& f, DecodeAs as, int64_t fileBytes) {
    const int64_t pixels = int64_t{f.width} * f.height;
    const int64_t words = (pixels + int64_t{f.width} * 32) * 4;
    int64_t work = fileBytes;
    if (f.format != 1) {
        work += words;
    } else {
        work += int64_t{f.width} * 16 * 8;
        if (f.has_alpha) work += pixels * 2 + words;
    }
    if (as == DecodeAs::kGrey) work += pixels * 3;
    return work;
}

// libwebp reads a picture's headers (a lossless one's transforms, colour cache and
// codes, a lossy one's partitions) before it looks at its output: handed an output of
// one byte, it stops there, refusing the output when the headers are sound and naming
// the damage when they are not. So a damaged header is found before the target takes
// the picture's memory, at the cost of the lossless transforms' small pictures.
CodecStatus CheckHeaders(const std::vector<uint8_t>& file, int32_t width) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return CodecStatus::kBadData;
    uint8_t none = 0;
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = &none;
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = 1;
    const VP8StatusCode code = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (code == VP8_STATUS_INVALID_PARAM) return CodecStatus::kOk;
    return code == VP8_STATUS_OUT_OF_MEMORY ? CodecStatus::kOutOfMemory : CodecStatus::kBadData;
}

CodecStatus Decode(const uint8_t* head, size_t headSize, ByteSource& rest, PixelTarget& target,
                   DecodeAs as) {
    std::vector<uint8_t> file;
    CodecStatus status = ReadWhole(head, headSize, rest, file);
    if (status != CodecStatus::kOk) return status;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK) return CodecStatus::kBadData;
    if (features.has_animation) return CodecStatus::kBadData;
    const auto fileBytes = static_cast<int64_t>(file.size());
    const int64_t pixelBytes = as == DecodeAs::kArgb ? 4 : 1;
    const int64_t work = WorkBytes(features, as, fileBytes);
    status = CheckPictureSize(features.width, features.height);
    if (status == CodecStatus::kOk) status = CheckCodedBits(LeastCodedBits(features), fileBytes);
    // The headers are read before the target weighs the picture, so that a damaged one
    // is told as damaged by every weighing rather than weighed at the size it names; a
    // picture beyond what any decode may take is refused before even they are read.
    if (status == CodecStatus::kOk && work > kMaxDecodeBytes - int64_t{features.width} * features.height * pixelBytes)
        status = CodecStatus::kTooLarge;
    if (status == CodecStatus::kOk) status = CheckHeaders(file, features.width);
    if (status == CodecStatus::kOk) status = WeighDecode(target, features.width, features.height, pixelBytes, work);
    if (status != CodecStatus::kOk) return status;

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return CodecStatus::kBadData;
    std::vector<uint8_t> rgb;
    ptrdiff_t rowBytes = 0;
    auto* first = static_cast<uint8_t*>(target.Prepare(features.width, features.height, &rowBytes));
    if (!first) return CodecStatus::kTooLarge;
    const size_t width = static_cast<size_t>(features.width);
    const size_t height = static_cast<size_t>(features.height);
    config.output.is_external_memory = 1;
    if (as == DecodeAs::kArgb) {
        // Decoded straight into the target as the bytes of 0xAARRGGBB words; a file
        // without alpha gives opaque pixels.
        config.output.colorspace = std::endian::native == std::endian::little ? MODE_BGRA : MODE_ARGB;
        config.output.u.RGBA.rgba = first;
        config.output.u.RGBA.stride = static_cast<int>(rowBytes);
        config.output.u.RGBA.size = static_cast<size_t>(rowBytes) * (height - 1) + width * 4;
    } else {
        try {
            rgb.resize(width * height * 3);
        } catch (const std::bad_alloc&) {
            return CodecStatus::kOutOfMemory;
        }
        config.output.colorspace = MODE_RGB;
        config.output.u.RGBA.rgba = rgb.data();
        config.output.u.RGBA.stride = static_cast<int>(width * 3);
        config.output.u.RGBA.size = rgb.size();
    }
    const VP8StatusCode code = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (code == VP8_STATUS_OUT_OF_MEMORY) return CodecStatus::kOutOfMemory;
    if (code != VP8_STATUS_OK) return CodecStatus::kBadData;
    if (as == DecodeAs::kGrey) {
        for (size_t y = 0; y < height; ++y) {
            const uint8_t* in = rgb.data() + y * width * 3;
            uint8_t* out = first + static_cast<ptrdiff_t>(y) * rowBytes;
            for (size_t x = 0; x < width; ++x) out[x] = GreyLevel(in[x * 3], in[x * 3 + 1], in[x * 3 + 2]);
        }
    }
    return CodecStatus::kOk;
}

}  // namespace

bool WebpCodec::Sniff(const uint8_t* head) const {
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

CodecStatus WebpCodec::EncodeArgb(const uint32_t* pixels, int32_t width, int32_t height,
                                  ptrdiff_t rowWords, int32_t, ByteSink& sink) const {
    if (!pixels || width <= 0 || height <= 0) return CodecStatus::kBadData;
    if (!Fits(width, height) || rowWords > INT32_MAX) return CodecStatus::kTooLarge;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return CodecStatus::kBadData;
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    // libwebp's own pixel form is the 0xAARRGGBB word with straight alpha: the encoder
    // reads the caller's rows in place (exact mode leaves them untouched).
    picture.argb = const_cast<uint32_t*>(pixels);
    picture.argb_stride = static_cast<int>(rowWords);
    return Encode(picture, sink);
}

CodecStatus WebpCodec::EncodeGrey(const uint8_t* pixels, int32_t width, int32_t height,
                                  ptrdiff_t rowBytes, int32_t, ByteSink& sink) const {
    if (!pixels || width <= 0 || height <= 0) return CodecStatus::kBadData;
    if (!Fits(width, height)) return CodecStatus::kTooLarge;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return CodecStatus::kBadData;
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    if (!WebPPictureAlloc(&picture)) return CodecStatus::kOutOfMemory;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = pixels + y * rowBytes;
        uint32_t* out = picture.argb + static_cast<ptrdiff_t>(y) * picture.argb_stride;
        for (int32_t x = 0; x < width; ++x) out[x] = 0xFF000000u | in[x] * 0x010101u;
    }
    return Encode(picture, sink);
}

CodecStatus WebpCodec::DecodeArgb(const uint8_t* head, ByteSource& rest,
                                  PixelTarget& target) const {
    return Decode(head, SignatureSize(), rest, target, DecodeAs::kArgb);
}

CodecStatus WebpCodec::DecodeGrey(const uint8_t* head, ByteSource& rest,
                                  PixelTarget& target) const {
    return Decode(head, SignatureSize(), rest, target, DecodeAs::kGrey);
}

}  // namespace host
