#pragma once
// The per-pixel blends of a procedural texture into a 16-bit image: the pixel d, the
// texture value s (0..65535) and the amount a (0..65536, 65536 the full effect). All
// arithmetic is unsigned 32-bit; the result is stored as 16 bits.

#include <cstdint>

using NoiseBlendFunc = void (*)(uint16_t* pixel, uint32_t value, uint32_t amount);

void NoiseBlendNormal(uint16_t* pixel, uint32_t value, uint32_t amount);
void NoiseBlendAdd(uint16_t* pixel, uint32_t value, uint32_t amount);
void NoiseBlendSubtract(uint16_t* pixel, uint32_t value, uint32_t amount);
void NoiseBlendMultiply(uint16_t* pixel, uint32_t value, uint32_t amount);
void NoiseBlendDifference(uint16_t* pixel, uint32_t value, uint32_t amount);
void NoiseBlendInvertedDifference(uint16_t* pixel, uint32_t value, uint32_t amount);
// The two weighted parts are shifted apart, so each truncates on its own.
void NoiseBlendAverage(uint16_t* pixel, uint32_t value, uint32_t amount);
void NoiseBlendLighten(uint16_t* pixel, uint32_t value, uint32_t amount);
void NoiseBlendDarken(uint16_t* pixel, uint32_t value, uint32_t amount);
void NoiseBlendOverlay(uint16_t* pixel, uint32_t value, uint32_t amount);
// The value itself, whatever the amount.
void NoiseBlendReplace(uint16_t* pixel, uint32_t value, uint32_t amount);

// The blend of a mode: 0..9 their functions, 10 and 11 none (their loops mix on their
// own), every other mode NoiseBlendReplace.
NoiseBlendFunc NoiseBlendFor(int32_t mode);
