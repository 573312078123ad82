#pragma once
// The paper grain as layers read it: bilinear samples of an 8-bit grain image tiled
// over the layer at a 16.16 step per cell.

#include <cstdint>

// The grain value at 16.16 grain coordinates (u, v) inside the image (first pixel,
// pixels per row, width, height): the mix of the four pixels around it, the row and
// column after the last wrapping to 0, shifts rounding toward minus infinity.
inline int32_t GrainAt(const uint8_t* first, int32_t stride, int32_t gw, int32_t gh, int64_t u, int64_t v) {
    const int32_t r0 = static_cast<int32_t>(v >> 16);
    const int32_t r1 = r0 + 1 < gh ? r0 + 1 : 0;
    const int32_t fy = static_cast<int32_t>((v >> 8) & 255);
    const int32_t c0 = static_cast<int32_t>(u >> 16);
    const int32_t c1 = c0 + 1 < gw ? c0 + 1 : 0;
    const int32_t fx = static_cast<int32_t>((u >> 8) & 255);
    const auto p = [&](int32_t r, int32_t c) { return int32_t{first[int64_t{r} * stride + c]}; };
    const int32_t t = p(r0, c0) + (((p(r0, c1) - p(r0, c0)) * fx) >> 8);
    const int32_t b = p(r1, c0) + (((p(r1, c1) - p(r1, c0)) * fx) >> 8);
    return (t + (((b - t) * fy) >> 8)) & 255;
}

// The 16.16 grain step per cell of a grain scale (0..1): the scale squared p gives the
// zoom z = (p - 0.25) / 0.75 x 3 + 1 from p = 0.25 up, else 2p + 0.5; step = 65536 / z.
inline int64_t GrainStep(float grainScale) {
    const float p = grainScale * grainScale;
    const float z = p >= 0.25f ? (p - 0.25f) / 0.75f * 3.0f + 1.0f : 2.0f * p + 0.5f;
    const float s = 65536.0f / z;
    return s > 0 ? static_cast<int64_t>(s + 0.5f) : static_cast<int64_t>(s - 0.5f);
}
