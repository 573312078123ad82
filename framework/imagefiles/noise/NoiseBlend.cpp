/*
 * Each blend works out a target from the old pixel and the texture value, and Mix weights that
 * target against the old pixel by the amount and writes it back in place. Average does its own
 * weighting, and Replace ignores the amount. Targets have to stay within 0..65535, or Mix's
 * unsigned products could wrap. NoiseBlendFor turns a mode number into the function to call.
 */
#include "framework/imagefiles/noise/NoiseBlend.h"

namespace {

// ((65536 - a) d + a r) >> 16.
inline void Mix(uint16_t* pixel, uint32_t result, uint32_t amount) {
    // The weights add up to 65536, so with a 16-bit result the sum stays below 2^32. At amount
    // 32768, d 1000 and result 3000 give 2000.
    const uint32_t d = *pixel;
    *pixel = static_cast<uint16_t>(((65536 - amount) * d + amount * result) >> 16);
}

inline uint32_t AbsDiff(uint32_t d, uint32_t s) { return d > s ? d - s : s - d; }

}  // namespace

void NoiseBlendNormal(uint16_t* pixel, uint32_t value, uint32_t amount) { Mix(pixel, value, amount); }

void NoiseBlendAdd(uint16_t* pixel, uint32_t value, uint32_t amount) {
    const uint32_t sum = *pixel + value;
    Mix(pixel, sum < 65535 ? sum : 65535, amount);
}

void NoiseBlendSubtract(uint16_t* pixel, uint32_t value, uint32_t amount) {
    const uint32_t d = *pixel;
    // The test comes first because an unsigned d - value would wrap below zero.
    Mix(pixel, d > value ? d - value : 0, amount);
}

void NoiseBlendMultiply(uint16_t* pixel, uint32_t value, uint32_t amount) {
    Mix(pixel, (*pixel * value) >> 16, amount);
}

void NoiseBlendDifference(uint16_t* pixel, uint32_t value, uint32_t amount) {
    Mix(pixel, AbsDiff(*pixel, value), amount);
}

void NoiseBlendInvertedDifference(uint16_t* pixel, uint32_t value, uint32_t amount) {
    Mix(pixel, 65535 - AbsDiff(*pixel, value), amount);
}

void NoiseBlendAverage(uint16_t* pixel, uint32_t value, uint32_t amount) {
    const uint32_t d = *pixel;
    *pixel = static_cast<uint16_t>((((65536 - amount) * d) >> 16) + ((amount * ((d + value) >> 1)) >> 16));
}

void NoiseBlendLighten(uint16_t* pixel, uint32_t value, uint32_t amount) {
    const uint32_t d = *pixel;
    Mix(pixel, d > value ? d : value, amount);
}

void NoiseBlendDarken(uint16_t* pixel, uint32_t value, uint32_t amount) {
    const uint32_t d = *pixel;
    Mix(pixel, d < value ? d : value, amount);
}

void NoiseBlendOverlay(uint16_t* pixel, uint32_t value, uint32_t amount) {
    const uint32_t d = *pixel;
    // Dark pixels are multiplied and bright ones screened. A value of 32768 leaves a dark pixel
    // alone: 32768 * 16384 >> 15 is 16384.
    const uint32_t o = d >= 0x8000 ? 65535 - (((65535 - value) * (65535 - d)) >> 15) : (value * d) >> 15;
    Mix(pixel, o, amount);
}

void NoiseBlendReplace(uint16_t* pixel, uint32_t value, uint32_t) { *pixel = static_cast<uint16_t>(value); }

NoiseBlendFunc NoiseBlendFor(int32_t mode) {
    switch (mode) {
        case 0: return NoiseBlendNormal;
        case 1: return NoiseBlendAdd;
        case 2: return NoiseBlendSubtract;
        case 3: return NoiseBlendMultiply;
        case 4: return NoiseBlendDifference;
        case 5: return NoiseBlendInvertedDifference;
        case 6: return NoiseBlendAverage;
        case 7: return NoiseBlendLighten;
        case 8: return NoiseBlendDarken;
        case 9: return NoiseBlendOverlay;
        // Callers have to check for null before calling through the result.
        case 10:
        case 11: return nullptr;
        default: return NoiseBlendReplace;
    }
}
