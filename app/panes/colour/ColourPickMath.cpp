/*
 * Converts between positions on a quarter-disc wheel or a strip and the channels of a picked
 * colour, and paints both surfaces. Modes 0 to 2 work on the kept HSL fractions, modes 3 to 5 on
 * the colour's bytes through kRgbModes. ModeValues and WheelPoint lead from a colour to a
 * position, ApplyWheelPoint and ApplyStripRow from a position back to a colour. Each edit ends in
 * FromHSL or FromColour, so that bytes and fractions change together.
 */
#include "app/panes/colour/ColourPickMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/pixel/ColourSpaces.h"

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;

uint8_t ByteOf(CPixel p, int32_t shift) { return static_cast<uint8_t>((p >> shift) & 0xFFu); }
CPixel WithByte(CPixel p, int32_t shift, uint8_t value) {
    return (p & ~(0xFFu << shift)) | (static_cast<CPixel>(value) << shift);
}
constexpr int32_t kRed = 16;
constexpr int32_t kGreen = 8;
constexpr int32_t kBlue = 0;

// The channels of the RGB modes 3-5: the wheel's angle, its radius, the strip.
struct RgbMode {
    int32_t angle;
    int32_t radius;
    int32_t strip;
};
// Indexed by mode - 3, with bit shifts as entries. Each row names the three channels once, so
// within a mode the wheel and the strip never write the same byte.
constexpr RgbMode kRgbModes[3] = {{kRed, kGreen, kBlue}, {kRed, kBlue, kGreen}, {kBlue, kGreen, kRed}};

CPixel HslColour(float h, float l, float s) {
    CPixel p = 0;
    HSLToPixel(p, h, l, s);
    return p | 0xFF000000u;
}

}  // namespace

void CPickedColour::FromColour(CPixel value) {
    colour = value;
    PixelToHSL(colour, hue, lightness, saturation);
}

// Leaves the fractions alone: at saturation 0 the bytes turn grey, but the hue stays for the next
// edit.
void CPickedColour::FromHSL() {
    CPixel p = colour;
    HSLToPixel(p, hue, lightness, saturation);
    colour = (p & 0x00FFFFFFu) | 0xFF000000u;
}

// The clamp comes before the cast, since a value above 1 would otherwise wrap round in the byte.
// 0.5 gives 127.5 and so 128.
uint8_t FractionToByte(float v) {
    return static_cast<uint8_t>(std::lround(static_cast<double>(std::clamp(v, 0.0f, 1.0f)) * 255.0));
}

void ModeValues(int32_t mode, const CPickedColour& c, float* angle, float* radius, float* strip) {
    switch (mode) {
        case 0: *angle = c.hue; *radius = c.lightness; *strip = c.saturation; return;
        case 1: *angle = c.hue; *radius = c.saturation; *strip = c.lightness; return;
        case 2: *angle = c.lightness; *radius = c.saturation; *strip = c.hue; return;
        default: break;
    }
    // Modes above 5 are clamped to the last row, which keeps the index inside the table: 7 reads
    // as 5.
    const RgbMode& m = kRgbModes[std::clamp(mode, 3, 5) - 3];
    *angle = static_cast<float>(ByteOf(c.colour, m.angle)) / 255.0f;
    *radius = static_cast<float>(ByteOf(c.colour, m.radius)) / 255.0f;
    *strip = static_cast<float>(ByteOf(c.colour, m.strip)) / 255.0f;
}

void WheelPoint(int32_t w, float a, float r, double* x, double* y) {
    const double theta = static_cast<double>(a) * kHalfPi;
    // With w = 125 and r = 0.5, rho is 24 + 100 x 0.5 = 74; at angle 0 the point is x = 124 - 74 =
    // 50, y = 124.
    const double rho = kWheelInnerRadius + static_cast<double>(w - 25) * static_cast<double>(r);
    *x = (w - 1) - rho * std::cos(theta);
    *y = (w - 1) - rho * std::sin(theta);
}

// The reverse of WheelPoint: on a 125 by 125 wheel, a press at (50, 124) has dx = 74 and dy = 0,
// so a is 0 and r is (74 - 24) / 100 = 0.5.
void ApplyWheelPoint(int32_t mode, int32_t width, int32_t height, int32_t x, int32_t y, CPickedColour* c) {
    const double dx = width - x - 1;
    const double dy = height - y - 1;
    const auto a = static_cast<float>(2.0 * std::atan2(dy, dx) / std::numbers::pi);
    const double span = width - 25;
    // Presses in the unused corner or beyond the rim are clamped to 0 or 1. A wheel no wider than
    // 25 has no span to divide by and takes radius 0.
    const auto r = static_cast<float>(
        std::clamp(span > 0 ? (std::sqrt(dx * dx + dy * dy) - kWheelInnerRadius) / span : 0.0, 0.0, 1.0));
    switch (mode) {
        case 0: c->hue = a; c->lightness = r; c->FromHSL(); return;
        case 1: c->hue = a; c->saturation = r; c->FromHSL(); return;
        case 2: c->lightness = a; c->saturation = r; c->FromHSL(); return;
        default: break;
    }
    const RgbMode& m = kRgbModes[std::clamp(mode, 3, 5) - 3];
    // Both bytes are set before FromColour, so the fractions are derived once, from the finished
    // colour.
    CPixel p = WithByte(c->colour, m.angle, FractionToByte(a));
    p = WithByte(p, m.radius, FractionToByte(r));
    c->FromColour(p);
}

void ApplyStripRow(int32_t mode, int32_t y, int32_t h, CPickedColour* c) {
    // Dividing by h - 1 lets the bottom row reach exactly 0, and the lower limit of 1 avoids a
    // division by zero on a one-row strip.
    const int32_t last = std::max(h - 1, 1);
    const float t = 1.0f - static_cast<float>(y) / static_cast<float>(last);
    switch (mode) {
        case 0: c->saturation = t; c->FromHSL(); return;
        case 1: c->lightness = t; c->FromHSL(); return;
        case 2: c->hue = t; c->FromHSL(); return;
        default: break;
    }
    const RgbMode& m = kRgbModes[std::clamp(mode, 3, 5) - 3];
    // With h = 256, row 0 gives 255, row 51 gives 204 and row 255 gives 0.
    const auto value = static_cast<uint8_t>(std::clamp(255 - (y * 255) / last, 0, 255));
    c->FromColour(WithByte(c->colour, m.strip, value));
}

void FillWheelPixels(const CImNav& wheel, const CImNav& shape, int32_t mode, float hue) {
    const int32_t w = wheel.width;
    const int32_t h = wheel.height;
    const double reach = static_cast<double>(w) * w;
    const double span = w - kWheelInnerRadius;
    const RgbMode* rgb = mode >= 3 ? &kRgbModes[std::min(mode, 5) - 3] : nullptr;
    for (int32_t y = 0; y < h; ++y) {
        CPixel* row = wheel.Row(y);
        const CPixel* mask = shape.Row(y);
        const double dy = h - y - 1;
        for (int32_t x = 0; x < w; ++x) {
            const double dx = w - x - 1;
            const double d2 = dx * dx + dy * dy;
            if (d2 > reach) continue;
            const auto r = static_cast<float>(std::max((std::sqrt(d2) - kWheelInnerRadius) / span, 0.0));
            const auto a = static_cast<float>(2.0 * std::atan2(dy, dx) / std::numbers::pi);
            CPixel p = 0;
            // The RGB modes leave the strip's channel at 0. The hue argument matters in mode 2
            // only, where the wheel shows lightness and saturation.
            if (rgb) {
                p = (static_cast<CPixel>(FractionToByte(a)) << rgb->angle) |
                    (static_cast<CPixel>(FractionToByte(r)) << rgb->radius);
            } else if (mode == 0) {
                p = HslColour(a, r, 1.0f);
            } else if (mode == 1) {
                p = HslColour(a, 0.5f, r);
            } else {
                p = HslColour(hue, a, r);
            }
            row[x] = (p & 0x00FFFFFFu) | (mask[x] & 0xFF000000u);
        }
    }
}

void FillStripPixels(const CImNav& strip, int32_t mode, const CPickedColour& c) {
    const int32_t hs = strip.height;
    for (int32_t y = 0; y < hs; ++y) {
        const float t = 1.0f - static_cast<float>(y) / static_cast<float>(hs);
        CPixel p = 0;
        switch (mode) {
            case 0: p = HslColour(c.hue, c.lightness, t); break;
            case 1: p = HslColour(c.hue, t, c.saturation); break;
            // The hue strip has fixed lightness and saturation, because with the colour's own
            // values a grey would make every row look the same.
            case 2: p = HslColour(t, 0.5f, 1.0f); break;
            default: p = static_cast<CPixel>(FractionToByte(t)) << kRgbModes[std::clamp(mode, 3, 5) - 3].strip; break;
        }
        p &= 0x00FFFFFFu;
        CPixel* row = strip.Row(y);
        for (int32_t x = 0; x < strip.width; ++x) row[x] = (row[x] & 0xFF000000u) | p;
    }
}
