#pragma once
// The paper grain under a cell as the per-cell laws receive it: the 8-bit grain image
// sampled bilinearly at 16.16 texel positions that wrap at its width and height, then
// scaled by the target's signed grain strength.

#include <cstdint>

#include "app/paint/stroke/CPaintTarget.h"
#include "framework/imaging/image/CImNav8.h"

namespace paper_grain {

// The two grain rows a 16.16 row position gy (already wrapped) blends, and its fraction.
struct GrainRows {
    const uint8_t* r0 = nullptr;
    const uint8_t* r1 = nullptr;
    int32_t fy = 0;
    int32_t width = 0;  // 0: an empty image, every sample 0
};

inline GrainRows RowsAt(const CImNav8& grain, uint32_t gy) {
    GrainRows rows;
    if (grain.width <= 0 || grain.height <= 0) return rows;
    const int32_t ty = static_cast<int32_t>(gy >> 16);
    rows.r0 = grain.Row(ty);
    rows.r1 = grain.Row(ty + 1 >= grain.height ? 0 : ty + 1);
    rows.fy = static_cast<int32_t>((gy >> 8) & 255);
    rows.width = grain.width;
    return rows;
}

// Bilinear grain value 0..255 at 16.16 column position gx (already wrapped) between the
// rows; the last column blends with texel 0.
inline int32_t SampleRows(const GrainRows& rows, uint32_t gx) {
    if (rows.width <= 0) return 0;
    const int32_t tx = static_cast<int32_t>(gx >> 16);
    const int32_t tx1 = tx + 1 >= rows.width ? 0 : tx + 1;
    const int32_t fx = static_cast<int32_t>((gx >> 8) & 255);
    const auto lerp = [](int32_t a, int32_t b, int32_t f) { return (a + (((b - a) * f) >> 8)) & 255; };
    const int32_t top = lerp(rows.r0[tx], rows.r0[tx1], fx);
    const int32_t bottom = lerp(rows.r1[tx], rows.r1[tx1], fx);
    return lerp(top, bottom, rows.fy);
}

// Bilinear grain value 0..255 at 16.16 texel position (gx, gy), both already wrapped
// into the image; the last column and row blend with texel 0. 0 for an empty image.
inline int32_t Sample(const CImNav8& grain, uint32_t gx, uint32_t gy) { return SampleRows(RowsAt(grain, gy), gx); }

// The law's grain argument for a grain value: (strength x g) >> 8, g lowered by 255
// first for a negative strength (so bright paper marks there).
inline int32_t Scale(int32_t strength, int32_t g) { return (strength * (strength < 0 ? g - 255 : g)) >> 8; }

// 16.16 position of cell index i along an axis of `texels` grain texels.
inline uint32_t Wrap(int64_t i, int32_t step, int32_t texels) {
    if (texels <= 0) return 0;
    const int64_t period = int64_t{texels} << 16;
    int64_t v = (i * step) % period;
    if (v < 0) v += period;
    return static_cast<uint32_t>(v);
}

// One step of `step` along an axis, wrapped.
inline uint32_t Advance(uint32_t v, int32_t step, int32_t texels) {
    if (texels <= 0) return 0;
    const int64_t period = int64_t{texels} << 16;
    const int64_t n = int64_t{v} + step;
    // A step of less than a period (the usual case) wraps without a division.
    if (n >= 0 && n < period) return static_cast<uint32_t>(n);
    if (n >= period && n - period < period) return static_cast<uint32_t>(n - period);
    int64_t m = n % period;
    if (m < 0) m += period;
    return static_cast<uint32_t>(m);
}

// The law's grain argument at cell (x, y) of the target.
inline int32_t At(const CPaintTarget& target, int32_t x, int32_t y) {
    const CImNav8& g = *target.grain;
    return Scale(target.grainStrength, Sample(g, Wrap(x, target.grainStep, g.width), Wrap(y, target.grainStep, g.height)));
}

}  // namespace paper_grain
