#pragma once
// Vector row forms of the bilinear scaling's lerps on 32-bit pixels, with exactly the
// results of LerpPixels (the same word arithmetic, lane by lane), whatever the width.

#include <cstdint>

#include "framework/imaging/pixel/SimdLevel.h"

struct ScaleRowFns {
    // out[k] = LerpPixels(a[k], b[k], f) for k < count; f in 0..256.
    void (*lerp)(uint32_t* out, const uint32_t* a, const uint32_t* b, uint32_t f, int32_t count);
    // out[k] = LerpPixels(row[n], row[n + 1], (p >> 8) & 255) for k < count, where
    // p = first + k · step and n = p >> 16; every p must be below 2^31.
    void (*lerpAcross)(uint32_t* out, const uint32_t* row, int32_t first, int32_t step, int32_t count);
};

// The row forms at the given level, or null at kScalar.
const ScaleRowFns* FindScaleRows(SimdLevel level);

namespace scale_rows_detail {
extern const ScaleRowFns kScaleRowsSse2;
extern const ScaleRowFns kScaleRowsAvx2;
}  // namespace scale_rows_detail
