#pragma once
// The writer's channel pieces: a channel of a 32-bit area measured once, row by row,
// so that the layer and the merged data, which hold the same rows, share the sizes.

#include <cstdint>

#include "framework/core/base/CMemBlockT.h"
#include "framework/core/base/zResult.h"

class CImNav;
class zCStream;

namespace psd {

// The largest packed row a 16-bit count holds.
constexpr int32_t kLargestCount = 65535;
// The channel index's shift: alpha, red, green, blue.
constexpr int32_t kChannelShift[4] = {24, 16, 8, 0};

struct ChannelSizes {
    CMemBlockT<int32_t> rows;  // the packed size of each row
    int64_t total = 0;         // their sum
    int32_t largest = 0;
    bool Fits() const { return largest <= kLargestCount; }
};

// The channel's bytes of one row of words.
void ChannelBytes(const uint32_t* words, int32_t n, int32_t shift, uint8_t* out);
// Measures every row of the channel; 5 when memory runs out.
zResult MeasureChannel(CImNav& nav, int32_t shift, ChannelSizes& sizes);
// The measured channel's row counts, big-endian.
zResult WriteRowCounts(zCStream* stream, const ChannelSizes& sizes, int32_t rows);
// The measured channel's packed rows.
zResult WritePackedRows(zCStream* stream, CImNav& nav, int32_t shift, const ChannelSizes& sizes);
// The channel's raw rows.
zResult WriteRawChannel(zCStream* stream, CImNav& nav, int32_t shift);

}  // namespace psd
