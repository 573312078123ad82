#include "framework/host/openjpeg/Jp2Codecs.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "framework/host/codec_support.h"

// JPEG 2000 through OpenJPEG, over stream callbacks on memory files. Reads JP2 files
// and bare codestreams with one to four components (grey, grey + alpha, RGB, RGBA) of
// any precision; writes JP2 files, lossless at the best quality and kDefaultQuality,
// otherwise with the irreversible wavelet at a compression ratio set by the quality.

namespace host {
namespace {

constexpr uint8_t kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kCodestreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr uint32_t kMaxComponents = 4;

// ---- Stream callbacks over a memory file ----

OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T count, void* user) {
    size_t n = static_cast<MemoryFile*>(user)->Read(buffer, count);
    return n ? n : static_cast<OPJ_SIZE_T>(-1);
}

OPJ_SIZE_T WriteFn(void* buffer, OPJ_SIZE_T count, void* user) {
    return static_cast<MemoryFile*>(user)->Write(buffer, count) ? count : static_cast<OPJ_SIZE_T>(-1);
}

OPJ_OFF_T SkipFn(OPJ_OFF_T count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    if (count < 0 || count > INT64_MAX - file->Position()) return -1;
    return file->Seek(file->Position() + count) ? count : -1;
}

OPJ_BOOL SeekFn(OPJ_OFF_T position, void* user) {
    return static_cast<MemoryFile*>(user)->Seek(position) ? OPJ_TRUE : OPJ_FALSE;
}

void Quiet(const char*, void*) {}

void Silence(opj_codec_t* codec) {
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_info_handler(codec, Quiet, nullptr);
}

// The buffer OpenJPEG's stream reads and writes through.
constexpr int64_t kStreamBufferBytes = 1 << 16;

opj_stream_t* MakeStream(MemoryFile& file, bool input) {
    opj_stream_t* stream = opj_stream_create(kStreamBufferBytes, input ? OPJ_TRUE : OPJ_FALSE);
    if (!stream) return nullptr;
    opj_stream_set_user_data(stream, &file, nullptr);
    if (input) {
        opj_stream_set_read_function(stream, ReadFn);
        opj_stream_set_user_data_length(stream, file.Size());
    } else {
        opj_stream_set_write_function(stream, WriteFn);
    }
    opj_stream_set_skip_function(stream, SkipFn);
    opj_stream_set_seek_function(stream, SeekFn);
    return stream;
}

// Everything one decode or encode holds, released together.
struct Session {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~Session() {
        if (stream) opj_stream_destroy(stream);
        if (codec) opj_destroy_codec(codec);
        if (image) opj_image_destroy(image);
    }
};

// ---- Decoding ----

enum class DecodeAs { kArgb, kGrey };

// One component's samples as 8-bit values.
struct Plane {
    const OPJ_INT32* data;
    uint32_t w, h, dx, dy;
    int32_t offset;   // added to make signed samples unsigned
    int32_t top;      // the largest sample
    uint32_t shift;   // down to 8 bits, for precisions above 8

    uint32_t At(uint32_t x, uint32_t y) const {
        uint32_t cx = x / dx, cy = y / dy;
        if (cx >= w) cx = w - 1;
        if (cy >= h) cy = h - 1;
        int64_t v = int64_t{data[size_t{cy} * w + cx]} + offset;
        if (v < 0) v = 0;
        if (v > top) v = top;
        if (shift) return static_cast<uint32_t>(v >> shift);
        if (top == 255) return static_cast<uint32_t>(v);
        return static_cast<uint32_t>((v * 255 + top / 2) / top);
    }
};

bool MakePlane(const opj_image_comp_t& c, Plane& p) {
    if (!c.data || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0 || c.prec == 0 || c.prec > 31) return false;
    p.data = c.data;
    p.w = c.w;
    p.h = c.h;
    p.dx = c.dx;
    p.dy = c.dy;
    p.offset = c.sgnd ? int32_t(1u << (c.prec - 1)) : 0;
    p.top = static_cast<int32_t>((uint64_t{1} << c.prec) - 1);
    p.shift = c.prec > 8 ? c.prec - 8 : 0;
    return true;
}

// The image and tiles a codestream's SIZ segment names, read before OpenJPEG takes any
// memory for them (it keeps a record for every tile as it reads the header).
struct Siz {
    int64_t width = 0;
    int64_t height = 0;
    int64_t tiles = 0;
    int64_t tileSamples = 0;  // samples of every component in one tile, at the most
    int64_t samples = 0;      // samples of every component in the image
    int64_t components = 0;
};

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint32_t Be16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

// Where the codestream starts: at the start of a bare codestream, else in the JP2
// file's contiguous codestream box. SIZE_MAX when there is none.
size_t CodestreamAt(const std::vector<uint8_t>& bytes, bool jp2) {
    if (!jp2) return 0;
    size_t at = 0;
    while (bytes.size() - at >= 8) {
        uint64_t length = Be32(&bytes[at]);
        size_t header = 8;
        if (length == 1) {
            if (bytes.size() - at < 16) return SIZE_MAX;
            length = uint64_t{Be32(&bytes[at + 8])} << 32 | Be32(&bytes[at + 12]);
            header = 16;
        }
        if (std::memcmp(&bytes[at + 4], "jp2c", 4) == 0) return at + header;
        if (length == 0 || length < header || length > bytes.size() - at) return SIZE_MAX;
        at += static_cast<size_t>(length);
    }
    return SIZE_MAX;
}

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// A tile-part names its tile in 16 bits, the last value unused.
constexpr int64_t kMostTiles = 65535;

// False for a codestream too short or malformed to name its image.
bool ReadSiz(const uint8_t* p, size_t size, Siz& siz) {
    if (size < 42 || Be16(p) != 0xFF4F || Be16(p + 2) != 0xFF51) return false;
    const int64_t x1 = Be32(p + 8), y1 = Be32(p + 12), x0 = Be32(p + 16), y0 = Be32(p + 20);
    const int64_t tileW = Be32(p + 24), tileH = Be32(p + 28), tileX0 = Be32(p + 32), tileY0 = Be32(p + 36);
    const uint32_t components = Be16(p + 40);
    if (x1 <= x0 || y1 <= y0 || tileW == 0 || tileH == 0 || tileX0 > x0 || tileY0 > y0) return false;
    if (components == 0 || components > kMaxComponents || size < 42 + 3 * size_t{components}) return false;
    siz.width = x1 - x0;
    siz.height = y1 - y0;
    siz.components = components;
    if (CheckPictureSize(siz.width, siz.height) != CodecStatus::kOk) return true;  // weighed as such
    // The grid runs from its origin, which may lie far above and left of the image: its
    // sides, each within 32 bits, are held to the tiles a codestream can number before
    // they are multiplied.
    const int64_t across = CeilDiv(x1 - tileX0, tileW), down = CeilDiv(y1 - tileY0, tileH);
    if (down > kMostTiles / across) return false;
    siz.tiles = across * down;
    for (uint32_t c = 0; c < components; ++c) {
        const int64_t dx = p[42 + 3 * c + 1], dy = p[42 + 3 * c + 2];
        if (dx == 0 || dy == 0) return false;
        siz.samples += (CeilDiv(x1, dx) - CeilDiv(x0, dx)) * (CeilDiv(y1, dy) - CeilDiv(y0, dy));
        siz.tileSamples += CeilDiv(std::min(tileW, siz.width), dx) * CeilDiv(std::min(tileH, siz.height), dy);
    }
    return true;
}

// What OpenJPEG holds beside the target's pixels: the file, and its own copy of the
// coded data of the tile it decodes (at most the file again), its stream's buffer and
// the decoder's own state, the records it keeps for every tile as it reads the header
// (coding parameters, and more of them for each component), a plane of 32-bit samples
// for each component of the image and of the tile it decodes, and a band of 64 rows of
// them (its code-blocks' and wavelet's buffers). Components sampled sparsely leave the
// planes small and the fixed part counts, as measured on such files; so do pictures of
// many small tiles, where the tiles' records are most of the cost (8.6 KB a tile and
// 1.06 KB a component of it, measured on codestreams of 10,000 to 65,535 tiles).
int64_t WorkBytes(const Siz& siz, int64_t fileBytes) {
    constexpr int64_t kTileRecord = 9 << 10;
    constexpr int64_t kTileComponentRecord = 1152;
    constexpr int64_t kDecoderState = 32 << 10;
    const int64_t band = CeilDiv(siz.samples, siz.height) * 64 * 4;
    const int64_t tileRecords = siz.tiles * (kTileRecord + siz.components * kTileComponentRecord);
    return fileBytes * 2 + kStreamBufferBytes + kDecoderState + tileRecords + band +
           (siz.samples + (siz.tiles > 1 ? siz.tileSamples : 0)) * 4;
}

// Each tile takes at least a tile-part: its 12-byte SOT segment and the 2-byte SOD.
constexpr int64_t kLeastTileBits = 14 * 8;

uint32_t Clamp255(int32_t v) { return v < 0 ? 0u : (v > 255 ? 255u : static_cast<uint32_t>(v)); }

CodecStatus Decode(const uint8_t* head, size_t headSize, ByteSource& rest, PixelTarget& target,
                   DecodeAs as) {
    std::vector<uint8_t> bytes;
    CodecStatus status = ReadWhole(head, headSize, rest, bytes);
    if (status != CodecStatus::kOk) return status;
    const bool jp2 = bytes.size() >= 12 && std::memcmp(bytes.data(), kJp2Signature, 12) == 0;
    const size_t codestream = CodestreamAt(bytes, jp2);
    Siz siz;
    if (codestream == SIZE_MAX || !ReadSiz(bytes.data() + codestream, bytes.size() - codestream, siz)) {
        return CodecStatus::kBadData;
    }
    status = CheckPictureSize(siz.width, siz.height);
    const auto codestreamBytes = static_cast<int64_t>(bytes.size() - codestream);
    if (status == CodecStatus::kOk) status = CheckCodedBits(siz.tiles * kLeastTileBits, codestreamBytes);
    if (status == CodecStatus::kOk) {
        status = WeighDecode(target, siz.width, siz.height, as == DecodeAs::kArgb ? 4 : 1,
                             WorkBytes(siz, static_cast<int64_t>(bytes.size())));
    }
    if (status != CodecStatus::kOk) return status;
    MemoryFile file(std::move(bytes));
    Session s;
    s.codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!s.codec) return CodecStatus::kOutOfMemory;
    Silence(s.codec);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(s.codec, &params)) return CodecStatus::kBadData;
    s.stream = MakeStream(file, true);
    if (!s.stream) return CodecStatus::kOutOfMemory;
    if (!opj_read_header(s.stream, s.codec, &s.image) || !s.image) return CodecStatus::kBadData;
    const opj_image_t& im = *s.image;
    // The header OpenJPEG read is the one weighed.
    if (im.x1 < im.x0 || im.y1 < im.y0 || int64_t{im.x1} - im.x0 != siz.width ||
        int64_t{im.y1} - im.y0 != siz.height || im.numcomps == 0 || im.numcomps > kMaxComponents) {
        return CodecStatus::kBadData;
    }

    const auto width = static_cast<uint32_t>(im.x1 - im.x0);
    const auto height = static_cast<uint32_t>(im.y1 - im.y0);
    ptrdiff_t rowBytes = 0;
    auto* first = static_cast<uint8_t*>(
        target.Prepare(static_cast<int32_t>(width), static_cast<int32_t>(height), &rowBytes));
    if (!first) return CodecStatus::kTooLarge;
    if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream)) {
        return CodecStatus::kBadData;
    }

    Plane planes[kMaxComponents];
    for (uint32_t i = 0; i < im.numcomps; ++i) {
        if (!MakePlane(im.comps[i], planes[i])) return CodecStatus::kBadData;
    }
    const bool colour = im.numcomps >= 3;
    const uint32_t colourCount = colour ? 3 : 1;
    const bool hasAlpha = im.numcomps > colourCount;
    const bool ycc = colour && im.color_space == OPJ_CLRSPC_SYCC;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = first + static_cast<ptrdiff_t>(y) * rowBytes;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t r = planes[0].At(x, y), g = r, b = r;
            if (colour) {
                g = planes[1].At(x, y);
                b = planes[2].At(x, y);
                if (ycc) {
                    const int32_t yy = static_cast<int32_t>(r), cb = static_cast<int32_t>(g) - 128,
                                  cr = static_cast<int32_t>(b) - 128;
                    r = Clamp255(yy + ((91881 * cr + 32768) >> 16));
                    g = Clamp255(yy - ((22554 * cb + 46802 * cr + 32768) >> 16));
                    b = Clamp255(yy + ((116130 * cb + 32768) >> 16));
                }
            }
            if (as == DecodeAs::kArgb) {
                uint32_t a = hasAlpha ? planes[colourCount].At(x, y) : 255;
                uint32_t argb = a << 24 | r << 16 | g << 8 | b;
                std::memcpy(out + size_t{x} * 4, &argb, 4);
            } else {
                out[x] = colour ? GreyLevel(r, g, b) : static_cast<uint8_t>(r);
            }
        }
    }
    return CodecStatus::kOk;
}

// ---- Encoding ----

// OpenJPEG takes one plane of 32-bit samples per component; fill(c, x, y) gives them.
template <class Fill>
CodecStatus Encode(int32_t width, int32_t height, uint32_t components, int32_t quality, Fill fill,
                   ByteSink& sink) {
    if (width <= 0 || height <= 0) return CodecStatus::kBadData;
    opj_image_cmptparm_t parts[kMaxComponents];
    std::memset(parts, 0, sizeof parts);
    for (uint32_t c = 0; c < components; ++c) {
        parts[c].dx = parts[c].dy = 1;
        parts[c].w = static_cast<OPJ_UINT32>(width);
        parts[c].h = static_cast<OPJ_UINT32>(height);
        parts[c].prec = 8;
        parts[c].sgnd = 0;
    }
    Session s;
    s.image = opj_image_create(components, parts, components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (!s.image) return CodecStatus::kOutOfMemory;
    s.image->x1 = static_cast<OPJ_UINT32>(width);
    s.image->y1 = static_cast<OPJ_UINT32>(height);
    if (components == 4) s.image->comps[3].alpha = 1;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            for (uint32_t c = 0; c < components; ++c) s.image->comps[c].data[i] = fill(c, x, y);
        }
    }

    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.cp_disto_alloc = 1;
    params.tcp_mct = components >= 3 ? 1 : 0;
    if (quality < 0 || quality >= kBestQuality) {
        params.irreversible = 0;
        params.tcp_rates[0] = 0;  // lossless
    } else {
        // The ratio doubles for every eighth of the scale below the best: 768 gives 4.
        params.irreversible = 1;
        params.tcp_rates[0] = static_cast<float>(std::exp2((kBestQuality - quality) / 128.0));
    }
    // Each resolution halves the picture; the smallest side limits how many there are.
    int resolutions = 1;
    for (int32_t side = width < height ? width : height; side >= 2 && resolutions < 6; side /= 2) ++resolutions;
    params.numresolution = resolutions;

    MemoryFile file;
    s.codec = opj_create_compress(OPJ_CODEC_JP2);
    if (!s.codec) return CodecStatus::kOutOfMemory;
    Silence(s.codec);
    if (!opj_setup_encoder(s.codec, &params, s.image)) return CodecStatus::kBadData;
    s.stream = MakeStream(file, false);
    if (!s.stream) return CodecStatus::kOutOfMemory;
    const bool ok = opj_start_compress(s.codec, s.image, s.stream) && opj_encode(s.codec, s.stream) &&
                    opj_end_compress(s.codec, s.stream);
    if (!ok) return file.Failed() ? CodecStatus::kOutOfMemory : CodecStatus::kBadData;
    return file.CopyTo(sink);
}

}  // namespace

bool Jp2Codec::Sniff(const uint8_t* head) const {
    return std::memcmp(head, kJp2Signature, 12) == 0 || std::memcmp(head, kCodestreamSignature, 4) == 0;
}

CodecStatus Jp2Codec::EncodeArgb(const uint32_t* pixels, int32_t width, int32_t height,
                                 ptrdiff_t rowWords, int32_t quality, ByteSink& sink) const {
    if (!pixels) return CodecStatus::kBadData;
    return Encode(width, height, 4, quality,
                  [pixels, rowWords](uint32_t c, int32_t x, int32_t y) {
                      uint32_t p = pixels[y * rowWords + x];
                      constexpr int kShift[4] = {16, 8, 0, 24};  // R, G, B, A
                      return static_cast<OPJ_INT32>((p >> kShift[c]) & 0xFF);
                  },
                  sink);
}

CodecStatus Jp2Codec::EncodeGrey(const uint8_t* pixels, int32_t width, int32_t height,
                                 ptrdiff_t rowBytes, int32_t quality, ByteSink& sink) const {
    if (!pixels) return CodecStatus::kBadData;
    return Encode(width, height, 1, quality,
                  [pixels, rowBytes](uint32_t, int32_t x, int32_t y) {
                      return static_cast<OPJ_INT32>(pixels[y * rowBytes + x]);
                  },
                  sink);
}

CodecStatus Jp2Codec::DecodeArgb(const uint8_t* head, ByteSource& rest,
                                 PixelTarget& target) const {
    return Decode(head, SignatureSize(), rest, target, DecodeAs::kArgb);
}

CodecStatus Jp2Codec::DecodeGrey(const uint8_t* head, ByteSource& rest,
                                 PixelTarget& target) const {
    return Decode(head, SignatureSize(), rest, target, DecodeAs::kGrey);
}

}  // namespace host
