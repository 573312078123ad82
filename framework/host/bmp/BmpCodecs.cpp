/*
 * Turns bitmap files into ARGB or grey rows and writes both kinds back out. Both decoding methods
 * go through Decode: ReadHeader takes the source from just after the two signature bytes to the
 * first pixel and fills a Header, then the target hands over its memory, and either ExpandRuns or
 * the row loop with ConvertRow fills it. The source is read strictly forward, so the count of
 * bytes consumed must stay exact for the pixels to be found. The encoders check sizes first, then
 * write one header block and the rows from the bottom up. MostPixels works apart from these, from
 * the first header bytes alone.
 */
#include "framework/host/bmp/BmpCodecs.h"

#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "framework/host/codec_support.h"

// Windows bitmaps, read and written here without a library. Every value in the file is
// little-endian. Reading streams the rows from the source into the target; nothing is
// allocated before the header's sizes have been checked.

namespace host {
namespace {

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

constexpr size_t kFileHeader = 14;
constexpr size_t kCoreHeader = 12;
constexpr size_t kInfoHeader = 40;
constexpr size_t kV4Header = 108;
constexpr size_t kV5Header = 124;

// Built from single bytes, so neither the host's byte order nor the pointer's alignment matters.
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Reads exactly count bytes; false when the source ends first.
bool ReadExact(ByteSource& source, void* buffer, size_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    // A source may hand over fewer bytes than asked, so only a read of 0 counts as its end.
    while (count > 0) {
        size_t n = source.Read(p, count);
        if (n == 0) return false;
        p += n;
        count -= n;
    }
    return true;
}

bool Skip(ByteSource& source, uint64_t count) {
    // Gaps are read and thrown away in pieces of at most 4096 bytes, so a large offset in the
    // header costs no memory.
    uint8_t sink[4096];
    while (count > 0) {
        size_t step = count < sizeof sink ? static_cast<size_t>(count) : sizeof sink;
        if (!ReadExact(source, sink, step)) return false;
        count -= step;
    }
    return true;
}

// One channel of a bit-field pixel: where it lies and how to widen it to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    void Set(uint32_t m) {
        mask = m;
        // A zero mask means the channel is absent. It must not reach countr_zero, which would give
        // 32, a shift that is undefined on a 32-bit value. The mask 0x03E0 gives shift 5 and 5
        // bits.
        shift = m ? std::countr_zero(m) : 0;
        bits = m ? std::popcount(m) : 0;
    }
    // Gives the channel's value, or `none` when the format has no such channel. Wide channels drop
    // their low bits; narrow ones are scaled with rounding so that full stays full: with 5 bits,
    // 31 becomes 255 and 16 becomes (16 * 255 + 15) / 31 = 132.
    uint32_t Get(uint32_t pixel, uint32_t none) const {
        if (!bits) return none;
        uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return v >> (bits - 8);
        uint32_t top = (1u << bits) - 1;
        return (v * 255 + top / 2) / top;
    }
};

// What the pixel loops need to know of a file. ReadHeader fills it, and it may be used only when
// that returned kOk: the palette has no values before then.
struct Header {
    int64_t width = 0;
    int64_t height = 0;  // rows in the file; topDown tells their order
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = kRgb;
    Channel red, green, blue, alpha;
    uint32_t palette[256];
    uint64_t rowBytes = 0;
};

// Chooses the target's pixel size: 4 bytes for kArgb, 1 for kGrey. Store and the size passed to
// WeighDecode must agree on it.
enum class DecodeAs { kArgb, kGrey };

// Everything between the file header and the pixels: the info header, its masks and
// the palette, then the gap up to the pixels' offset.
CodecStatus ReadHeader(const uint8_t* head, ByteSource& rest, Header& h) {
    uint8_t file[kFileHeader];
    // The caller has already taken the two signature bytes from the source, so they are put back
    // in front to keep the field offsets those of the file.
    std::memcpy(file, head, 2);
    if (!ReadExact(rest, file + 2, kFileHeader - 2)) return CodecStatus::kBadData;
    const uint64_t offset = U32(file + 10);
    uint8_t info[kV5Header] = {};
    if (!ReadExact(rest, info, 4)) return CodecStatus::kBadData;
    const uint32_t infoSize = U32(info);
    // The lower bound also keeps `kept - 4` below from wrapping round.
    if (infoSize < kCoreHeader || infoSize > offset) return CodecStatus::kBadData;
    // Longer headers are accepted: the part past 124 bytes is skipped, but still counts as
    // consumed.
    const size_t kept = infoSize < kV5Header ? infoSize : kV5Header;
    if (!ReadExact(rest, info + 4, kept - 4) || !Skip(rest, infoSize - kept)) return CodecStatus::kBadData;
    uint64_t consumed = kFileHeader + infoSize;

    uint32_t paletteEntry = 4;
    uint32_t colours = 0;
    // The 12-byte header has unsigned 16-bit sizes, no compression field and palette entries of 3
    // bytes instead of 4.
    if (infoSize == kCoreHeader) {
        h.width = U16(info + 4);
        h.height = U16(info + 6);
        h.bitCount = U16(info + 10);
        paletteEntry = 3;
    } else if (infoSize < kInfoHeader) {
        return CodecStatus::kBadData;
    } else {
        h.width = static_cast<int32_t>(U32(info + 4));
        // Widened to 64 bits before the sign is dropped, since the negation of the lowest 32-bit
        // value does not fit in 32 bits.
        int64_t height = static_cast<int32_t>(U32(info + 8));
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bitCount = U16(info + 14);
        h.compression = U32(info + 16);
        colours = U32(info + 32);
    }
    CodecStatus size = CheckPictureSize(h.width, h.height);
    if (size != CodecStatus::kOk) return size;

    switch (h.bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return CodecStatus::kBadData;
    }
    const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    if (h.compression == kRle8 && h.bitCount != 8) return CodecStatus::kBadData;
    if (h.compression == kRle4 && h.bitCount != 4) return CodecStatus::kBadData;
    if (fields && h.bitCount != 16 && h.bitCount != 32) return CodecStatus::kBadData;
    if (h.compression != kRgb && h.compression != kRle8 && h.compression != kRle4 && !fields) {
        return CodecStatus::kBadData;
    }
    // ExpandRuns places rows from the bottom up only, so run-length data marked as top-down is
    // refused.
    if (h.topDown && (h.compression == kRle8 || h.compression == kRle4)) return CodecStatus::kBadData;

    if (fields) {
        uint8_t masks[16] = {};
        size_t count = h.compression == kAlphaBitFields ? 16 : 12;
        // Headers of 52 bytes or more hold the colour masks themselves, and from 56 bytes the
        // alpha mask too. Shorter ones have them right behind, where they must be counted as
        // consumed or the palette and pixel offsets would be off by 12 or 16 bytes.
        if (infoSize >= kInfoHeader + 12) {
            std::memcpy(masks, info + kInfoHeader, infoSize >= kInfoHeader + 16 ? 16 : 12);
        } else {
            // The masks follow a 40-byte header.
            if (!ReadExact(rest, masks, count)) return CodecStatus::kBadData;
            consumed += count;
        }
        h.red.Set(U32(masks));
        h.green.Set(U32(masks + 4));
        h.blue.Set(U32(masks + 8));
        if (h.compression == kAlphaBitFields || infoSize >= kInfoHeader + 16) h.alpha.Set(U32(masks + 12));
    } else if (h.bitCount == 16) {
        // Without masks a 16-bit pixel holds 5 bits a channel, and its top bit is ignored.
        h.red.Set(0x7C00);
        h.green.Set(0x03E0);
        h.blue.Set(0x001F);
    } else if (h.bitCount == 24 || h.bitCount == 32) {
        // No masks: the fourth byte of a 32-bit pixel carries no alpha.
        h.red.Set(0xFF0000);
        h.green.Set(0xFF00);
        h.blue.Set(0xFF);
    }

    // Entries the file does not supply stay opaque black, so any 8-bit index can be looked up
    // without a range check.
    for (uint32_t& entry : h.palette) entry = 0xFF000000;
    if (h.bitCount <= 8) {
        // A count of 0 stands for the full table, for example 16 entries at 4 bits. The table must
        // end before the pixels do begin, which also bounds the loop when the count is absurd.
        uint64_t entries = colours ? colours : (1u << h.bitCount);
        if (consumed + entries * paletteEntry > offset) return CodecStatus::kBadData;
        for (uint64_t i = 0; i < entries; ++i) {
            uint8_t e[4];
            if (!ReadExact(rest, e, paletteEntry)) return CodecStatus::kBadData;
            // Entries lie as blue, green, red. Those past 256 are still read, to keep the place in
            // the source, but are dropped.
            if (i < 256) h.palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
        consumed += entries * paletteEntry;
    }
    // Must come before the subtraction below, which is unsigned and would wrap to a huge gap. A
    // 40-byte header with an offset of 50 fails here, as 54 bytes are already consumed.
    if (consumed > offset) return CodecStatus::kBadData;
    if (!Skip(rest, offset - consumed)) return CodecStatus::kBadData;
    // File rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so (72 + 31) /
    // 32 * 4 = 12 bytes.
    h.rowBytes = (uint64_t{h.bitCount} * uint64_t(h.width) + 31) / 32 * 4;
    return CodecStatus::kOk;
}

void Store(uint8_t* row, int64_t x, uint32_t argb, DecodeAs as) {
    if (as == DecodeAs::kArgb) {
        // The word is copied in the host's own byte order; memcpy asks no alignment of the
        // target's rows.
        std::memcpy(row + x * 4, &argb, 4);
    } else {
        row[x] = GreyOfArgb(argb);
    }
}

// One file row of uncompressed pixels into a target row.
void ConvertRow(const Header& h, const uint8_t* in, uint8_t* out, DecodeAs as) {
    for (int64_t x = 0; x < h.width; ++x) {
        uint32_t argb;
        switch (h.bitCount) {
            // The leftmost pixel is in the highest bit: pixel 10 is bit 5 of byte 1. With 4 bits a
            // pixel, even pixels are in the high half of the byte.
            case 1: argb = h.palette[(in[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: argb = h.palette[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
            case 8: argb = h.palette[in[x]]; break;
            default: {
                uint32_t p;
                if (h.bitCount == 16) {
                    p = U16(in + x * 2);
                } else if (h.bitCount == 24) {
                    p = uint32_t(in[x * 3]) | uint32_t(in[x * 3 + 1]) << 8 | uint32_t(in[x * 3 + 2]) << 16;
                } else {
                    p = U32(in + x * 4);
                }
                // A format without alpha gives 255, thus opaque pixels; a missing colour gives 0.
                // The 16-bit pixel 0x7C00 under the default masks becomes 0xFFFF0000.
                argb = h.alpha.Get(p, 255) << 24 | h.red.Get(p, 0) << 16 | h.green.Get(p, 0) << 8 |
                       h.blue.Get(p, 0);
            }
        }
        Store(out, x, argb, as);
    }
}

// Run-length coded indices, bottom row first, into the target's rows; pixels that the
// codes skip keep what the target holds (an image's new pixels are clear). False when
// the codes run past the data.
bool ExpandRuns(const Header& h, ByteSource& rest, uint8_t* first, ptrdiff_t rowBytes, DecodeAs as) {
    const int64_t w = h.width, rows = h.height;
    int64_t x = 0, y = 0;
    const bool four = h.compression == kRle4;
    // Draws one pixel and steps right. Codes may run past the right edge or the top row: such
    // pixels are dropped rather than wrapped to the next row, and this test is what keeps the
    // writes inside the target.
    auto put = [&](uint32_t index) {
        if (x < w && y < rows) Store(first + (rows - 1 - y) * rowBytes, x, h.palette[index], as);
        ++x;
    };
    for (;;) {
        uint8_t pair[2];
        if (!ReadExact(rest, pair, 2)) return false;
        if (pair[0] > 0) {
            // A run at 4 bits alternates two indices, high half first: the pair 05 12 draws 1, 2,
            // 1, 2, 1.
            for (uint32_t i = 0; i < pair[0]; ++i) {
                put(four ? ((i & 1) ? pair[1] & 0xF : pair[1] >> 4) : pair[1]);
            }
            continue;
        }
        switch (pair[1]) {
            case 0: x = 0; ++y; break;  // end of line
            case 1: return true;        // end of picture
            case 2: {
                uint8_t delta[2];
                if (!ReadExact(rest, delta, 2)) return false;
                // Moves right and towards the top of the picture without drawing. The new place
                // may lie outside the picture, as `put` checks it.
                x += delta[0];
                y += delta[1];
                break;
            }
            default: {
                uint32_t count = pair[1];
                uint32_t bytes = four ? (count + 1) / 2 : count;
                uint8_t literal[256];
                // Literal data is padded to an even number of bytes: 5 pixels at 4 bits take 3
                // bytes and are stored in 4. The most is 255 bytes padded to 256, which just fits
                // `literal`.
                uint32_t padded = (bytes + 1) & ~1u;
                if (!ReadExact(rest, literal, padded)) return false;
                for (uint32_t i = 0; i < count; ++i) {
                    put(four ? ((i & 1) ? literal[i / 2] & 0xF : literal[i / 2] >> 4) : literal[i]);
                }
            }
        }
        // Being one row past the last is still allowed, so that an end of picture code after the
        // final end of line is read. Further on nothing more can be drawn, and the picture counts
        // as complete.
        if (y > rows) return true;
    }
}

// Shared by both decoding methods. The order matters: header, then the weighing of the cost, then
// the row buffer, and only then the target's memory. On a failure after Prepare the target may
// hold part of the picture.
CodecStatus Decode(const uint8_t* head, ByteSource& rest, PixelTarget& target, DecodeAs as) {
    Header h;
    CodecStatus status = ReadHeader(head, rest, h);
    if (status != CodecStatus::kOk) return status;
    // Run-length data has no fixed row size, so it needs no row buffer and is weighed with 0.
    const bool runs = h.compression == kRle8 || h.compression == kRle4;
    // Rows are read one at a time; nothing else grows with the picture.
    status = WeighDecode(target, h.width, h.height, as == DecodeAs::kArgb ? 4 : 1, runs ? 0 : static_cast<int64_t>(h.rowBytes));
    if (status != CodecStatus::kOk) return status;
    std::vector<uint8_t> buffer;
    try {
        if (!runs) buffer.resize(static_cast<size_t>(h.rowBytes));
    } catch (const std::bad_alloc&) {
        return CodecStatus::kOutOfMemory;
    }
    ptrdiff_t rowBytes = 0;
    auto* first = static_cast<uint8_t*>(
        target.Prepare(static_cast<int32_t>(h.width), static_cast<int32_t>(h.height), &rowBytes));
    if (!first) return CodecStatus::kTooLarge;
    if (runs) return ExpandRuns(h, rest, first, rowBytes, as) ? CodecStatus::kOk : CodecStatus::kBadData;
    // Pixels that are already 0xAARRGGBB words go straight into the target.
    const bool direct = as == DecodeAs::kArgb && h.bitCount == 32 && h.red.mask == 0xFF0000 &&
                        h.green.mask == 0xFF00 && h.blue.mask == 0xFF && h.alpha.mask == 0xFF000000 &&
                        std::endian::native == std::endian::little;
    for (int64_t i = 0; i < h.height; ++i) {
        // With 10 rows stored bottom first, file row 0 lands in target row 9.
        uint8_t* out = first + (h.topDown ? i : h.height - 1 - i) * rowBytes;
        if (direct) {
            // At 32 bits a file row has no padding, so rowBytes is exactly the width times 4 and
            // does not pass the end of the target's pixels.
            if (!ReadExact(rest, out, static_cast<size_t>(h.rowBytes))) return CodecStatus::kBadData;
        } else {
            if (!ReadExact(rest, buffer.data(), buffer.size())) return CodecStatus::kBadData;
            ConvertRow(h, buffer.data(), out, as);
        }
    }
    return CodecStatus::kOk;
}

// ---- Encoding ----

CodecStatus CheckEncode(const void* pixels, int32_t width, int32_t height, uint64_t rowBytes,
                        uint64_t headers) {
    if (!pixels || width <= 0 || height <= 0) return CodecStatus::kBadData;
    // The file's size fields have 32 bits. The sum itself cannot wrap in 64 bits, even with both
    // sides at the largest int32_t and 4 bytes a pixel.
    if (headers + rowBytes * uint64_t(height) > 0xFFFFFFFFu) return CodecStatus::kTooLarge;
    return CodecStatus::kOk;
}

void FileHeader(uint8_t* p, uint64_t total, uint64_t offset) {
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, static_cast<uint32_t>(total));
    Put32(p + 6, 0);
    Put32(p + 10, static_cast<uint32_t>(offset));
}

// Writes the 40 bytes that both header sizes begin with. `size` tells readers how long the whole
// header is; the caller fills in what lies beyond 40.
void InfoHeader(uint8_t* p, uint32_t size, int32_t width, int32_t height, uint32_t bits,
                uint32_t compression, uint64_t imageBytes, uint32_t colours) {
    Put32(p, size);
    Put32(p + 4, static_cast<uint32_t>(width));
    Put32(p + 8, static_cast<uint32_t>(height));  // bottom row first
    Put16(p + 12, 1);
    Put16(p + 14, bits);
    Put32(p + 16, compression);
    Put32(p + 20, static_cast<uint32_t>(imageBytes));
    Put32(p + 24, 2835);  // 72 dpi
    Put32(p + 28, 2835);
    Put32(p + 32, colours);
    Put32(p + 36, 0);
}

}  // namespace

// Uncompressed rows hold bitCount bits a pixel. A run-length code of two bytes draws at
// most 255 pixels or ends a row; skips and an early end of the picture could leave any
// size unwritten, but no encoder leaves so much of a picture blank, so they are held to
// the same rate.
int64_t BmpCodec::MostPixels(const uint8_t* head, size_t size, int64_t bytes) const {
    if (bytes <= 0) return 0;
    // INT64_MAX means that no bound can be given from these bytes.
    if (size < kFileHeader + 4) return INT64_MAX;
    const uint8_t* info = head + kFileHeader;
    const uint32_t infoSize = U32(info);
    int64_t width = 0;
    uint32_t bitCount = 0;
    uint32_t compression = kRgb;
    if (infoSize == kCoreHeader && size >= kFileHeader + kCoreHeader) {
        width = U16(info + 4);
        bitCount = U16(info + 10);
    } else if (infoSize >= kInfoHeader && size >= kFileHeader + 20) {
        width = static_cast<int32_t>(U32(info + 4));
        bitCount = U16(info + 14);
        compression = U32(info + 16);
    } else {
        return INT64_MAX;  // the decoder refuses such a header itself
    }
    if (width <= 0 || width > kMaxPictureSide) return INT64_MAX;  // likewise
    // Two bytes can finish a whole row, so wide pictures count a full width for each pair. At
    // width 100, 10 bytes allow 5 * 255 = 1275 pixels; at width 1000, 5000.
    if (compression == kRle8 || compression == kRle4) return bytes / 2 * (width > 255 ? width : 255);
    if (bitCount == 0) return INT64_MAX;
    // The test keeps the multiplication from overflowing. At 24 bits, 300 bytes allow 100 pixels.
    return bytes > INT64_MAX / 8 ? INT64_MAX : bytes * 8 / bitCount;
}

bool BmpCodec::Sniff(const uint8_t* head) const {
    return head[0] == 'B' && head[1] == 'M';
}

CodecStatus BmpCodec::EncodeArgb(const uint32_t* pixels, int32_t width, int32_t height,
                                 ptrdiff_t rowWords, int32_t, ByteSink& sink) const {
    // A negative width counts as 0 here, so that it cannot turn into a huge unsigned number before
    // CheckEncode refuses it.
    const uint64_t rowBytes = uint64_t(width > 0 ? width : 0) * 4;
    const uint64_t headers = kFileHeader + kV4Header;
    CodecStatus status = CheckEncode(pixels, width, height, rowBytes, headers);
    if (status != CodecStatus::kOk) return status;
    // 32-bit pixels with bit fields that name each channel of the 0xAARRGGBB word, so
    // that straight alpha is kept and the rows are written as they lie in memory.
    uint8_t header[headers] = {};
    FileHeader(header, headers + rowBytes * uint64_t(height), headers);
    uint8_t* info = header + kFileHeader;
    InfoHeader(info, kV4Header, width, height, 32, kBitFields, rowBytes * uint64_t(height), 0);
    // ReadHeader finds these masks inside the 108-byte header, alpha included, and on a
    // little-endian host Decode then reads such a file's rows straight into an ARGB target.
    Put32(info + 40, 0x00FF0000);
    Put32(info + 44, 0x0000FF00);
    Put32(info + 48, 0x000000FF);
    Put32(info + 52, 0xFF000000);
    Put32(info + 56, 0x73524742);  // 'sRGB'
    if (!sink.Write(header, sizeof header)) return CodecStatus::kWriteFailed;
    std::vector<uint8_t> row;
    if constexpr (std::endian::native != std::endian::little) {
        try {
            row.resize(static_cast<size_t>(rowBytes));
        } catch (const std::bad_alloc&) {
            return CodecStatus::kOutOfMemory;
        }
    }
    // The height in the header is positive, so the bottom row has to go first. `rowWords` counts
    // pixels, not bytes.
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint32_t* in = pixels + y * rowWords;
        const void* bytes = in;
        if constexpr (std::endian::native != std::endian::little) {
            for (int32_t x = 0; x < width; ++x) Put32(row.data() + x * 4, in[x]);
            bytes = row.data();
        }
        if (!sink.Write(bytes, static_cast<size_t>(rowBytes))) return CodecStatus::kWriteFailed;
    }
    return CodecStatus::kOk;
}

CodecStatus BmpCodec::EncodeGrey(const uint8_t* pixels, int32_t width, int32_t height,
                                 ptrdiff_t rowBytes, int32_t, ByteSink& sink) const {
    // File rows are rounded up to 4 bytes: a width of 5 gives 8.
    const uint64_t fileRow = (uint64_t(width > 0 ? width : 0) + 3) / 4 * 4;
    const uint64_t headers = kFileHeader + kInfoHeader + 256 * 4;
    CodecStatus status = CheckEncode(pixels, width, height, fileRow, headers);
    if (status != CodecStatus::kOk) return status;
    // 8-bit indices into a palette of the 256 grey levels.
    uint8_t header[headers] = {};
    FileHeader(header, headers + fileRow * uint64_t(height), headers);
    InfoHeader(header + kFileHeader, kInfoHeader, width, height, 8, kRgb, fileRow * uint64_t(height), 256);
    uint8_t* palette = header + kFileHeader + kInfoHeader;
    // Level 200 becomes 0x00C8C8C8. The weights of GreyLevel add up to 32768, so equal channels
    // decode to the same level and grey survives a round trip exactly.
    for (uint32_t i = 0; i < 256; ++i) Put32(palette + i * 4, i * 0x010101u);
    if (!sink.Write(header, sizeof header)) return CodecStatus::kWriteFailed;
    const uint8_t zeros[3] = {};
    // Between 0 and 3 bytes, so `zeros` is long enough. The padding is written separately because
    // the caller's rows need not have any bytes past the width.
    const size_t pad = static_cast<size_t>(fileRow) - static_cast<size_t>(width);
    for (int32_t y = height - 1; y >= 0; --y) {
        if (!sink.Write(pixels + y * rowBytes, static_cast<size_t>(width))) return CodecStatus::kWriteFailed;
        if (pad && !sink.Write(zeros, pad)) return CodecStatus::kWriteFailed;
    }
    return CodecStatus::kOk;
}

CodecStatus BmpCodec::DecodeArgb(const uint8_t* head, ByteSource& rest,
                                 PixelTarget& target) const {
    return Decode(head, rest, target, DecodeAs::kArgb);
}

CodecStatus BmpCodec::DecodeGrey(const uint8_t* head, ByteSource& rest,
                                 PixelTarget& target) const {
    return Decode(head, rest, target, DecodeAs::kGrey);
}

}  // namespace host
