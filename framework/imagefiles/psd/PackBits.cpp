// PackBits rows as the writer makes them: runs and literals of at most 127 bytes; a
// literal that meets a pair of equal bytes ends before the pair.

#include <cstring>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/imagefiles/psd/PsdBytes.h"
#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImNav.h"

namespace {

constexpr int32_t kLongest = 127;
// The channel index's shift: alpha, red, green, blue.
constexpr int32_t kChannelShift[4] = {24, 16, 8, 0};
// The largest packed row a 16-bit count holds.
constexpr int32_t kLargestCount = 65535;

// The row's bytes, b(j) for j in [0, n).
struct WordBytes {
    const uint32_t* words;
    int32_t shift;
    uint8_t operator()(int32_t j) const { return uint8_t(words[j] >> shift); }
};

struct PlainBytes {
    const uint8_t* bytes;
    uint8_t operator()(int32_t j) const { return bytes[j]; }
};

// Walks the blocks of one row: block(isRun, start, length) for each, in order. Stops
// early when block answers false.
template <class Bytes, class Block>
void ForBlocks(const Bytes& b, int32_t n, Block&& block) {
    int32_t i = 0;
    while (i < n) {
        if (i == n - 1) {
            if (!block(false, i, 1)) return;
            i += 1;
        } else if (b(i + 1) == b(i)) {
            int32_t c = 2;
            const uint8_t v = b(i);
            while (i + c < n && c < kLongest && b(i + c) == v) ++c;
            if (!block(true, i, c)) return;
            i += c;
        } else {
            int32_t length = 2;
            while (length < n - i && length < kLongest && b(i + length - 1) != b(i + length)) ++length;
            if (!block(false, i, length)) return;
            i += length;
        }
    }
}

template <class Bytes>
int32_t RowSize(const Bytes& b, int32_t n) {
    int32_t size = 0;
    ForBlocks(b, n, [&](bool run, int32_t, int32_t length) {
        size += run ? 2 : length + 1;
        return true;
    });
    return size;
}

template <class Bytes>
void EncodeRow(const Bytes& b, int32_t n, uint8_t* out, int32_t capacity) {
    int32_t o = 0;
    ForBlocks(b, n, [&](bool run, int32_t start, int32_t length) {
        if (run) {
            if (o > capacity - 2) return false;
            out[o++] = uint8_t(1 - length);
            out[o++] = b(start);
        } else {
            if (o > capacity - length - 1) return false;
            out[o++] = uint8_t(length - 1);
            for (int32_t j = 0; j < length; ++j) out[o++] = b(start + j);
        }
        return true;
    });
}

// The channel's raw rows, one row buffer at a time.
zResult WriteRawChannel(zCStream* stream, CImNav& nav, int32_t shift) {
    if (nav.width == 0) return kSuccess;
    CMemBlock row{uint32_t(nav.width)};
    if (!row.data) return kOutOfMemory;
    for (int32_t y = 0; y < nav.height; ++y) {
        const CPixel* in = nav.Row(y);
        for (int32_t x = 0; x < nav.width; ++x) row.data[x] = uint8_t(in[x] >> shift);
        zResult result = stream->WriteBytes(row.data, nav.width);
        if (result) return result;
    }
    return kSuccess;
}

}  // namespace

void PackBitsEncodeRow(const uint32_t* words, int32_t n, int32_t shift, uint8_t* out, int32_t capacity) {
    EncodeRow(WordBytes{words, shift}, n, out, capacity);
}

void PackBitsEncodeBytes(const uint8_t* bytes, int32_t n, uint8_t* out, int32_t capacity) {
    EncodeRow(PlainBytes{bytes}, n, out, capacity);
}

int32_t PackBitsRowSize(const uint32_t* words, int32_t n, int32_t shift) {
    return RowSize(WordBytes{words, shift}, n);
}

int32_t PackBitsByteRowSize(const uint8_t* bytes, int32_t n) { return RowSize(PlainBytes{bytes}, n); }

uint32_t CalcPackBitsChannelSize(CImNav& nav, int32_t channelIndex) {
    if (nav.height < 1) return 0;
    const int32_t shift = kChannelShift[channelIndex & 3];
    uint64_t total = 2 * uint64_t(nav.height);
    for (int32_t y = 0; y < nav.height; ++y) {
        const int32_t size = PackBitsRowSize(nav.Row(y), nav.width, shift);
        if (size > kLargestCount) {
            const uint64_t raw = uint64_t(nav.width) * uint64_t(nav.height);
            return raw > UINT32_MAX ? UINT32_MAX : uint32_t(raw);
        }
        total += uint32_t(size);
    }
    return total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
}

zResult WritePackBitsChannel(zCStream* stream, CImNav& nav, int32_t channelIndex, int32_t packed) {
    const int32_t shift = kChannelShift[channelIndex & 3];
    if (!packed) return WriteRawChannel(stream, nav, shift);
    if (nav.height == 0) return kOutOfMemory;
    CMemBlockT<int32_t> sizes{uint32_t(nav.height)};
    if (!sizes.data) return kOutOfMemory;
    int32_t largest = 0;
    for (int32_t y = 0; y < nav.height; ++y) {
        sizes.data[y] = PackBitsRowSize(nav.Row(y), nav.width, shift);
        largest = std::max(largest, sizes.data[y]);
    }
    // One compression word covers the whole channel, so a row too long to count sends
    // the whole channel raw (CalcPackBitsChannelSize says so too).
    if (largest > kLargestCount) return WriteRawChannel(stream, nav, shift);
    CMemBlock counts(uint32_t(nav.height) * 2);
    if (!counts.data) return kOutOfMemory;
    for (int32_t y = 0; y < nav.height; ++y) {
        counts.data[2 * y] = uint8_t(sizes.data[y] >> 8);
        counts.data[2 * y + 1] = uint8_t(sizes.data[y]);
    }
    zResult result = stream->WriteBytes(counts.data, int32_t(counts.count));
    if (result) return result;
    CMemBlock row{uint32_t(std::max(largest, 1))};
    if (!row.data) return kOutOfMemory;
    for (int32_t y = 0; y < nav.height; ++y) {
        PackBitsEncodeRow(nav.Row(y), nav.width, shift, row.data, sizes.data[y]);
        if ((result = stream->WriteBytes(row.data, sizes.data[y]))) return result;
    }
    return kSuccess;
}
