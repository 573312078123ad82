/*
 * Picks the vector row function for a blend mode. Both finders check the mode against the size of
 * their table, then take the entry from the table that fits the processor level; null means that
 * no row form applies.
 */
#include "framework/imaging/blend/MixRows.h"

namespace {

template <int32_t kCount>
PixelRowFn Find(int32_t mode, SimdLevel level, const PixelRowFn* (*sse2)(), const PixelRowFn* (*avx2)()) {
    // Unsigned, so that negative modes fall outside too.
    if (static_cast<uint32_t>(mode) >= static_cast<uint32_t>(kCount)) return nullptr;
    switch (level) {
        // AVX-512 processors use the AVX2 table.
        case SimdLevel::kAvx512:
        case SimdLevel::kAvx2: return avx2()[mode];
        case SimdLevel::kSse2: return sse2()[mode];
        default: return nullptr;
    }
}

}  // namespace

PixelRowFn FindLayerMixRow(int32_t mode, SimdLevel level) {
    using namespace mix_rows_detail;
    return Find<kLayerMixRowCount>(mode, level, LayerMixRowsSse2, LayerMixRowsAvx2);
}

PixelRowFn FindCompositeRow(int32_t mode, SimdLevel level) {
    using namespace mix_rows_detail;
    return Find<kCompositeRowCount>(mode, level, CompositeRowsSse2, CompositeRowsAvx2);
}
