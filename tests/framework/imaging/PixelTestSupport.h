#pragma once
// Plain per-channel arithmetic for checking the pixel code: true floor division on
// 64-bit values and channel access by name, deliberately without lane tricks or shifts.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/imaging/pixel/CPixel.h"

namespace pixeltest {

// "0xAARRGGBB", so that a failing comparison shows the channels.
inline std::string Hex(CPixel p) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", p);
    return text;
}

inline int64_t FloorDiv(int64_t x, int64_t y) {
    int64_t q = x / y;
    if ((x % y != 0) && ((x < 0) != (y < 0))) --q;
    return q;
}

inline int64_t Ch(CPixel p, int index) {  // 0 alpha, 1 red, 2 green, 3 blue
    return static_cast<int64_t>((p >> (24 - 8 * index)) & 0xFF);
}

inline CPixel Make(int64_t a, int64_t r, int64_t g, int64_t b) {
    return static_cast<CPixel>((a << 24) | (r << 16) | (g << 8) | b);
}

// L(a, b, f) and L1(a, b, f) on one channel.
inline int64_t L(int64_t a, int64_t b, int64_t f) { return a + FloorDiv((b - a) * f, 256); }
inline int64_t L1(int64_t a, int64_t b, int64_t f) { return a + FloorDiv((b - a + 1) * f, 256); }

// A fixed pseudo-random stream so that sweeps are repeatable.
class Pixels {
public:
    explicit Pixels(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        uint32_t x = state_ ^ (state_ >> 15);
        // Bias some channels and alphas toward the edge values 0 and 255.
        const uint32_t pick = (state_ >> 8) & 7;
        if (pick == 0) x |= 0xFF000000u;
        if (pick == 1) x &= 0x00FFFFFFu;
        if (pick == 2) x |= 0x00FF00FFu;
        if (pick == 3) x &= 0xFFFF00FFu;
        return x;
    }

private:
    uint32_t state_;
};

// Alphas and channel values worth covering in every form.
inline const std::vector<int64_t>& EdgeValues() {
    static const std::vector<int64_t> values{0, 1, 2, 64, 126, 127, 128, 129, 200, 253, 254, 255};
    return values;
}

}  // namespace pixeltest
