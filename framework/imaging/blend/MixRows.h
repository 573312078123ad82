#pragma once
// Vector row forms of the CPixel blend modes: row(dst, top, bottom, count) sets
// dst[i] = mode(top[i], bottom[i]) for i < count, with exactly the results of the
// per-pixel functions (CLayerMix, the Composite*Pixel steps), whatever the vector width.
// Each lane computes every case of a mode and picks its own by masks, so the loops do
// not branch on the pixels. dst may be top or bottom, but no other overlap is allowed.

#include <cstdint>

#include "framework/imaging/pixel/SimdLevel.h"

using PixelRowFn = void (*)(uint32_t* dst, const uint32_t* top, const uint32_t* bottom, int32_t count);

// The row form of a CLayerMix mode at the given level, or null where the mode has none
// (Dissolve draws random numbers in pixel order, the value modes divide per pixel) or
// the level is kScalar.
PixelRowFn FindLayerMixRow(int32_t mode, SimdLevel level);

// The row form of a CompositeMode at the given level, or null (kScalar, unknown mode).
PixelRowFn FindCompositeRow(int32_t mode, SimdLevel level);

namespace mix_rows_detail {
constexpr int32_t kLayerMixRowCount = 28;
constexpr int32_t kCompositeRowCount = 7;
// One table per instruction set, from its own translation unit.
const PixelRowFn* LayerMixRowsSse2();
const PixelRowFn* CompositeRowsSse2();
const PixelRowFn* LayerMixRowsAvx2();
const PixelRowFn* CompositeRowsAvx2();
}  // namespace mix_rows_detail
