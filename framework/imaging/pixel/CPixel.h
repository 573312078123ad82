#pragma once
// The two pixel types of the imaging code. Alpha is straight everywhere: colour
// channels are never multiplied by alpha, and a transparent pixel still carries a
// colour that blends may borrow.

#include <cstdint>

// 0xAARRGGBB in host byte order (blue, green, red, alpha in memory here).
using CPixel = uint32_t;

// Sixteen bits per channel, laid out blue, green, red, alpha so that the pixel
// reads as the 64-bit value A·2^48 + R·2^32 + G·2^16 + B; 65535 is full.
struct CPixel64 {
    uint16_t blue = 0;
    uint16_t green = 0;
    uint16_t red = 0;
    uint16_t alpha = 0;

    constexpr CPixel64() = default;
    constexpr CPixel64(uint16_t a, uint16_t r, uint16_t g, uint16_t b)
        : blue(b), green(g), red(r), alpha(a) {}
    // Widens each channel by 257, so 0xFF becomes 0xFFFF exactly.
    constexpr explicit CPixel64(CPixel p)
        : blue(static_cast<uint16_t>((p & 0xFF) * 257)),
          green(static_cast<uint16_t>(((p >> 8) & 0xFF) * 257)),
          red(static_cast<uint16_t>(((p >> 16) & 0xFF) * 257)),
          alpha(static_cast<uint16_t>((p >> 24) * 257)) {}

    constexpr uint64_t Value() const {
        return (uint64_t{alpha} << 48) | (uint64_t{red} << 32) | (uint64_t{green} << 16) | blue;
    }
    static constexpr CPixel64 FromValue(uint64_t v) {
        return CPixel64(static_cast<uint16_t>(v >> 48), static_cast<uint16_t>(v >> 32),
                        static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v));
    }

    friend constexpr bool operator==(const CPixel64&, const CPixel64&) = default;
};

static_assert(sizeof(CPixel64) == 8, "CPixel64 is one 64-bit word");
