/*
 * Maps the caller's SIMD level to a static kernel table, without probing the processor.
 */
#include "framework/imaging/transform/ScaleRows.h"

const ScaleRowFns* FindScaleRows(SimdLevel level) {
    switch (level) {
        // AVX-512 shares the 8-lane table; lane count never changes results.
        case SimdLevel::kAvx512:
        case SimdLevel::kAvx2: return &scale_rows_detail::kScaleRowsAvx2;
        case SimdLevel::kSse2: return &scale_rows_detail::kScaleRowsSse2;
        default: return nullptr;
    }
}
