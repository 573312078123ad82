/*
 * Picks the vector pass for a kind of value and a level; on null the blur falls back to its scalar
 * loops.
 */
#include "framework/imaging/filter/BlurRows.h"

BlurRowFn FindBlurRow(int32_t kind, bool first, SimdLevel level) {
    // Unsigned, so that negative kinds fall outside too.
    if (static_cast<uint32_t>(kind) > static_cast<uint32_t>(kBlurRowHighHalves)) return nullptr;
    switch (level) {
        // AVX-512 shares the 8-lane table.
        case SimdLevel::kAvx512:
        case SimdLevel::kAvx2: return blur_rows_detail::kBlurRowsAvx2[kind][first ? 1 : 0];
        case SimdLevel::kSse2: return blur_rows_detail::kBlurRowsSse2[kind][first ? 1 : 0];
        default: return nullptr;
    }
}
