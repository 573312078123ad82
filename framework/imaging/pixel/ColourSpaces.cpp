/*
 * Converts one pixel's colour to HSL or YUV floats and back, and rounds float quadruples to
 * integers. The backward conversions compute each channel on a 0 to 255 scale, pass it through a
 * clamping rounder and merge the three into the pixel under its old alpha. No state is kept
 * between calls.
 */
#include "framework/imaging/pixel/ColourSpaces.h"

#include <algorithm>
#include <cstdint>

namespace {

// Round half away from zero, then confine to a channel. Out-of-range input (a saturation
// above 1, say) clamps instead of spilling into the neighbouring channel.
uint32_t ChannelFromFloat(float v) {
    const float rounded = v > 0.0f ? v + 0.5f : v - 0.5f;
    // The negated test also catches NaN, which becomes 0 like negative input.
    if (!(rounded > 0.0f)) return 0;
    if (rounded >= 255.0f) return 255;
    return static_cast<uint32_t>(rounded);
}

uint32_t ChannelFromDouble(double v) {
    const double rounded = v > 0.0 ? v + 0.5 : v - 0.5;
    if (!(rounded > 0.0)) return 0;
    if (rounded >= 255.0) return 255;
    return static_cast<uint32_t>(rounded);
}

// The channels are merged unmasked, so each must already lie in 0..255, as the rounders above
// ensure.
CPixel WithColour(CPixel p, uint32_t r, uint32_t g, uint32_t b) {
    return (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// Hue is counted in turns and wrapped once, enough for h in [0, 1) shifted by a third. Pure red (h
// 0, l 0.5, s 1) has m 0 and q 1: red's t of 0.333 yields q, green's t of 0 yields m.
float HueChannel(float m, float q, float t) {
    if (t > 1.0f) t -= 1.0f;
    if (t < 0.0f) t += 1.0f;
    if (t < 0.16666667f) return m + (q - m) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 0.6666667f) return m + (q - m) * (0.6666667f - t) * 6.0f;
    return m;
}

}  // namespace

void PixelToHSL(CPixel pixel, float& h, float& l, float& s) {
    const float r = static_cast<float>((pixel >> 16) & 0xFF) * 0.003921569f;
    const float g = static_cast<float>((pixel >> 8) & 0xFF) * 0.003921569f;
    const float b = static_cast<float>(pixel & 0xFF) * 0.003921569f;
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    l = (max + min) * 0.5f;
    if (max == min) {
        s = 0.0f;
        h = 0.0f;
        return;
    }
    const float d = max - min;
    // Greys have already returned, so max differs from min and neither divisor is zero.
    s = l < 0.5f ? d / (max + min) : d / (2.0f - max - min);
    if (max == r) {
        h = (g - b) / d;
    } else if (max == g) {
        h = (b - r) / d + 2.0f;
    } else {
        h = (r - g) / d + 4.0f;
    }
    h = h * 0.16666667f;
    // Hue is negative when red is largest and blue exceeds green: magenta gives -1, then -0.167,
    // and wraps to 0.833.
    if (h < 0.0f) h += 1.0f;
}

void HSLToPixel(CPixel& p, float h, float l, float s) {
    const float q = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float m = 2.0f * l - q;
    // Without saturation hue has no effect; l 0.5 gives 127.5, which rounds to 128 in all three
    // channels.
    if (s == 0.0f) {
        const uint32_t v = ChannelFromFloat(l * 255.0f);
        p = WithColour(p, v, v, v);
        return;
    }
    // The 0.4 biases the rounding upward.
    const uint32_t r = ChannelFromFloat(HueChannel(m, q, h + 0.33333334f) * 255.0f + 0.4f);
    const uint32_t g = ChannelFromFloat(HueChannel(m, q, h) * 255.0f + 0.4f);
    const uint32_t b = ChannelFromFloat(HueChannel(m, q, h - 0.33333334f) * 255.0f + 0.4f);
    p = WithColour(p, r, g, b);
}

void PixelToYUV(CPixel pixel, float& y, float& u, float& v) {
    const float r = static_cast<float>((pixel >> 16) & 0xFF);
    const float g = static_cast<float>((pixel >> 8) & 0xFF);
    const float b = static_cast<float>(pixel & 0xFF);
    y = (0.299f * r + 0.587f * g + 0.114f * b) / 255.0f;
    // The weights of u and of v each sum to zero, so greys land at about 0 in both.
    u = (-0.147f * r - 0.289f * g + 0.436f * b) / 255.0f;
    v = (0.615f * r - 0.515f * g - 0.1f * b) / 255.0f;
}

void YUVToPixel(CPixel& p, float y, float u, float v) {
    // The sums are single precision; the scaling to 255 is double.
    const float b = y + 2.0319996f * u - 0.00048137625f * v;
    const float g = y - 0.39461017f * u - 0.5805003f * v;
    const float r = y - 0.000039457071f * u + 1.139828f * v;
    p = WithColour(p, ChannelFromDouble(static_cast<double>(r) * 255.0),
                   ChannelFromDouble(static_cast<double>(g) * 255.0),
                   ChannelFromDouble(static_cast<double>(b) * 255.0));
}

void ConvertColourToInts(int32_t out[4], const float in[4]) {
    for (int i = 0; i < 4; ++i) {
        const float x = in[i];
        const float rounded = x > 0.0f ? x + 0.5f : x - 0.5f;
        // NaN and values beyond 32 bits would make the conversion undefined.
        if (rounded != rounded) {
            out[i] = 0;
        } else if (rounded >= 2147483648.0f) {
            // INT32_MAX has no exact float, so the limit tested is 2^31, the first float too large
            // to convert.
            out[i] = INT32_MAX;
        } else if (rounded <= -2147483648.0f) {
            out[i] = INT32_MIN;
        } else {
            out[i] = static_cast<int32_t>(rounded);
        }
    }
}
