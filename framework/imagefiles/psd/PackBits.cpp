// PackBits rows as the writer makes them: runs and literals of at most 127 bytes; a
// literal that meets a pair of equal bytes ends before the pair.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCStream.h"
#include "framework/imagefiles/psd/PsdChannels.h"
#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImNav.h"

namespace {

constexpr int32_t kLongest = 127;

// The channel bytes of a row of words, read in place.
struct WordBytes {
    const uint32_t* words;
    int32_t shift;
    // The cast keeps the low eight bits after the shift, so shift 16 on 0xFF804020 gives 0x80.
    uint8_t operator[](int32_t j) const { return uint8_t(words[j] >> shift); }
};

// Walks the blocks of one row of bytes (a pointer or WordBytes): block(isRun, start,
// length) for each, in order. Stops early when block answers false.
template <class Bytes, class Block>
void ForBlocks(const Bytes& b, int32_t n, Block&& block) {
    int32_t i = 0;
    while (i < n) {
        // The last byte has no neighbour to compare with, so it goes out as a literal of one; this
        // also keeps b[i + 1] inside the row.
        if (i == n - 1) {
            if (!block(false, i, 1)) return;
            i += 1;
        } else if (b[i + 1] == b[i]) {
            // A longer stretch is split at the limit: 300 equal bytes become runs of 127, 127 and
            // 46.
            const int32_t limit = std::min(n - i, kLongest);
            const uint8_t v = b[i];
            int32_t c = 2;
            while (c < limit && b[i + c] == v) ++c;
            if (!block(true, i, c)) return;
            i += c;
        } else {
            const int32_t limit = std::min(n - i, kLongest);
            // The first two bytes are known to differ, so the literal starts at two. It stops once
            // its last byte equals the next one, and keeps that last byte: A B C C C gives the
            // literal A B C and then the run C C.
            int32_t length = 2;
            while (length < limit && b[i + length - 1] != b[i + length]) ++length;
            if (!block(false, i, length)) return;
            i += length;
        }
    }
}

template <class Bytes>
int32_t RowSize(const Bytes& b, int32_t n) {
    int32_t size = 0;
    ForBlocks(b, n, [&](bool run, int32_t, int32_t length) {
        // A run costs a header and one value; a literal costs a header and its bytes. A B C C C
        // therefore measures 4 + 2 = 6.
        size += run ? 2 : length + 1;
        return true;
    });
    return size;
}

// Uses the same walk as RowSize, so a capacity equal to the measured size is filled exactly. With
// less, it stops before the first block that does not fit, and the caller is not told.
template <class Bytes>
void EncodeRow(const Bytes& b, int32_t n, uint8_t* out, int32_t capacity) {
    int32_t o = 0;
    ForBlocks(b, n, [&](bool run, int32_t start, int32_t length) {
        if (run) {
            if (o > capacity - 2) return false;
            // The header is 1 - length as a signed byte: a run of 5 stores -4 (0xFC). The longest
            // run stores -126, so the no-op header -128 never arises.
            out[o++] = uint8_t(1 - length);
            out[o++] = b[start];
        } else {
            if (o > capacity - length - 1) return false;
            out[o++] = uint8_t(length - 1);
            // Plain bytes lie together and can be copied as a block; channel bytes inside words
            // must be picked out one at a time.
            if constexpr (std::is_pointer_v<Bytes>) {
                std::memcpy(out + o, b + start, size_t(length));
                o += length;
            } else {
                for (int32_t j = 0; j < length; ++j) out[o++] = b[start + j];
            }
        }
        return true;
    });
}

// A row's channel bytes, gathered for the byte encoder.
class RowBytes {
public:
    // At least one byte is requested, even for an empty row.
    explicit RowBytes(int32_t n) : block_(uint32_t(std::max(n, 1))) {}
    bool Valid() const { return block_.data != nullptr; }
    // The one buffer is reused, so the returned pointer holds this row only until the next call.
    const uint8_t* Of(const uint32_t* words, int32_t n, int32_t shift) {
        psd::ChannelBytes(words, n, shift, block_.data);
        return block_.data;
    }

private:
    CMemBlock block_;
};

}  // namespace

namespace psd {

void ChannelBytes(const uint32_t* words, int32_t n, int32_t shift, uint8_t* out) {
    for (int32_t x = 0; x < n; ++x) out[x] = uint8_t(words[x] >> shift);
}

zResult MeasureChannel(CImNav& nav, int32_t shift, ChannelSizes& sizes) {
    sizes.total = 0;
    sizes.largest = 0;
    // An area without rows succeeds with both sums at zero and leaves the row table as it was.
    if (nav.height < 1) return kSuccess;
    if (!sizes.rows.Resize(uint32_t(nav.height), 0)) return kOutOfMemory;
    RowBytes bytes(nav.width);
    if (!bytes.Valid()) return kOutOfMemory;
    for (int32_t y = 0; y < nav.height; ++y) {
        const int32_t size = RowSize(bytes.Of(nav.Row(y), nav.width, shift), nav.width);
        sizes.rows.data[y] = size;
        sizes.total += size;
        sizes.largest = std::max(sizes.largest, size);
    }
    return kSuccess;
}

// Only the low 16 bits of each size are stored, so the caller must check Fits() first. A size of
// 300 is written as 1, 44.
zResult WriteRowCounts(zCStream* stream, const ChannelSizes& sizes, int32_t rows) {
    if (rows < 1) return kSuccess;
    CMemBlock counts{uint32_t(rows) * 2};
    if (!counts.data) return kOutOfMemory;
    for (int32_t y = 0; y < rows; ++y) {
        counts.data[2 * y] = uint8_t(sizes.rows.data[y] >> 8);
        counts.data[2 * y + 1] = uint8_t(sizes.rows.data[y]);
    }
    return stream->WriteBytes(counts.data, int32_t(counts.count));
}

// The sizes must come from MeasureChannel for the same area and shift: they set both the capacity
// of each encode and the number of bytes written.
zResult WritePackedRows(zCStream* stream, CImNav& nav, int32_t shift, const ChannelSizes& sizes) {
    RowBytes bytes(nav.width);
    // One buffer sized for the largest row serves every row.
    CMemBlock row{uint32_t(std::max(sizes.largest, 1))};
    if (!bytes.Valid() || !row.data) return kOutOfMemory;
    for (int32_t y = 0; y < nav.height; ++y) {
        EncodeRow(bytes.Of(nav.Row(y), nav.width, shift), nav.width, row.data, sizes.rows.data[y]);
        zResult result = stream->WriteBytes(row.data, sizes.rows.data[y]);
        if (result) return result;
    }
    return kSuccess;
}

zResult WriteRawChannel(zCStream* stream, CImNav& nav, int32_t shift) {
    if (nav.width == 0) return kSuccess;
    RowBytes bytes(nav.width);
    if (!bytes.Valid()) return kOutOfMemory;
    for (int32_t y = 0; y < nav.height; ++y) {
        zResult result = stream->WriteBytes(bytes.Of(nav.Row(y), nav.width, shift), nav.width);
        if (result) return result;
    }
    return kSuccess;
}

}  // namespace psd

void PackBitsEncodeRow(const uint32_t* words, int32_t n, int32_t shift, uint8_t* out, int32_t capacity) {
    EncodeRow(WordBytes{words, shift}, n, out, capacity);
}

void PackBitsEncodeBytes(const uint8_t* bytes, int32_t n, uint8_t* out, int32_t capacity) {
    EncodeRow(bytes, n, out, capacity);
}

int32_t PackBitsRowSize(const uint32_t* words, int32_t n, int32_t shift) {
    return RowSize(WordBytes{words, shift}, n);
}

int32_t PackBitsByteRowSize(const uint8_t* bytes, int32_t n) { return RowSize(bytes, n); }

// The result leaves out the compression word, and UINT32_MAX stands both for a failed measurement
// and for a size that does not fit 32 bits.
uint32_t CalcPackBitsChannelSize(CImNav& nav, int32_t channelIndex) {
    if (nav.height < 1) return 0;
    psd::ChannelSizes sizes;
    if (psd::MeasureChannel(nav, psd::kChannelShift[channelIndex & 3], sizes)) return UINT32_MAX;
    // A channel with a row too long to count is written raw.
    const uint64_t bytes = sizes.Fits() ? 2 * uint64_t(nav.height) + uint64_t(sizes.total)
                                        : uint64_t(nav.width) * uint64_t(nav.height);
    return bytes > UINT32_MAX ? UINT32_MAX : uint32_t(bytes);
}

zResult WritePackBitsChannel(zCStream* stream, CImNav& nav, int32_t channelIndex, int32_t packed) {
    const int32_t shift = psd::kChannelShift[channelIndex & 3];
    if (!packed) return psd::WriteRawChannel(stream, nav, shift);
    // MeasureChannel would accept a height of 0, so the packed form has to refuse it here; the raw
    // form above simply writes nothing.
    if (nav.height == 0) return kOutOfMemory;
    psd::ChannelSizes sizes;
    zResult result = psd::MeasureChannel(nav, shift, sizes);
    if (result) return result;
    // One compression word covers the whole channel, so a row too long to count sends
    // the whole channel raw (CalcPackBitsChannelSize says so too).
    if (!sizes.Fits()) return psd::WriteRawChannel(stream, nav, shift);
    if ((result = psd::WriteRowCounts(stream, sizes, nav.height))) return result;
    return psd::WritePackedRows(stream, nav, shift, sizes);
}
