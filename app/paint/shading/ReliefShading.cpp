#include "app/paint/shading/ReliefShading.h"

#include <algorithm>
#include <cmath>

#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

constexpr int64_t kChannelMax = 0xFFFFFF;

// The light-map brightness at the normal's orientation, times 256 (0..65280), read
// bilinearly in 16.16 steps across the map.
uint32_t LightMapLevel(const CImNav8& map, const CVector3& n) {
    const auto u = static_cast<uint32_t>(RoundHalfAway((n.x + 1.0f) * 32768.0f * static_cast<float>(map.width - 1)));
    const auto v = static_cast<uint32_t>(RoundHalfAway((n.y + 1.0f) * 32768.0f * static_cast<float>(map.height - 1)));
    const uint32_t column = std::min(u >> 16, static_cast<uint32_t>(map.width - 2));
    const uint32_t row = std::min(v >> 16, static_cast<uint32_t>(map.height - 2));
    const int32_t fu = static_cast<int32_t>(u & 0xFFFF);
    const int64_t fv = static_cast<int64_t>(v & 0xFFFF);
    const uint8_t* upper = map.Row(static_cast<int32_t>(row)) + column;
    const uint8_t* lower = map.Row(static_cast<int32_t>(row) + 1) + column;
    const int32_t p00 = upper[0], p01 = upper[1], p10 = lower[0], p11 = lower[1];
    const int64_t top = static_cast<uint32_t>((p00 << 16) + (p01 - p00) * fu) & 0xFFFFFF;
    const int64_t bottom = static_cast<uint32_t>((p10 << 16) + (p11 - p10) * fu) & 0xFFFFFF;
    return static_cast<uint32_t>((((top << 4) + fv * ((bottom - top) >> 12)) >> 12) & 0xFFFF);
}

// The colour a sparkle leaves in the highlight image: dark colours lifted toward
// white, bright ones kept below it.
CPixel SparkleColour(uint32_t r, uint32_t g, uint32_t b) {
    const uint32_t bright = 2 * (r + g + b) / 3;
    if (bright < 256) {
        const uint32_t lift = (256 - bright) / 6;
        return 0xFF000000u | (std::min(r + lift, 255u) << 16) | (std::min(g + lift, 255u) << 8) |
               std::min(b + lift, 255u);
    }
    const uint32_t k = 768 - bright;
    return 0xFF000000u | (((r * k) << 7) & 0xFF0000) | (((g * k) >> 1) & 0xFF00) | (((b * k) >> 9) & 0xFF);
}

uint32_t Red(CPixel p) { return (p >> 16) & 0xFF; }
uint32_t Green(CPixel p) { return (p >> 8) & 0xFF; }
uint32_t Blue(CPixel p) { return p & 0xFF; }

bool IsBright(CPixel p) { return Red(p) + Green(p) + Blue(p) > 191; }

// (a + 2c + b) / 4 per channel, opaque.
CPixel Blur3(CPixel a, CPixel c, CPixel b) {
    return 0xFF000000u | (((Red(a) + 2 * Red(c) + Red(b)) >> 2) << 16) |
           (((Green(a) + 2 * Green(c) + Green(b)) >> 2) << 8) | ((Blue(a) + 2 * Blue(c) + Blue(b)) >> 2);
}

// One 1-2-1 pass along a line of count pixels `step` apart, reading the pixels as they
// were before the pass. Returns true when, gated, a bright neighbour was seen.
bool BlurLine(const CPixel* from, ptrdiff_t fromStep, CPixel* to, ptrdiff_t toStep, int32_t count, int32_t gated) {
    bool found = false;
    CPixel before = from[0];
    for (int32_t i = 0; i < count; ++i) {
        const CPixel c = from[i * fromStep];
        const CPixel b = i + 1 < count ? from[(i + 1) * fromStep] : c;
        const CPixel a = i > 0 ? before : c;
        before = c;
        CPixel out = 0xFF000000u;
        if (!gated || IsBright(a) || IsBright(b)) {
            out = Blur3(a, c, b);
            found = found || gated;
        }
        to[i * toStep] = out;
    }
    return found;
}

// The glow image's value at display pixel (x, y): the half-size pixels around it,
// averaged by the parity of x and y.
void GlowSample(const CImNav& glow, int32_t x, int32_t y, uint32_t& r, uint32_t& g, uint32_t& b) {
    const int32_t r0 = y >> 1;
    const int32_t c0 = x >> 1;
    const CPixel p00 = glow.At(c0, r0);
    if (y & 1) {
        const CPixel p10 = glow.At(c0, r0 + 1);
        if (x & 1) {
            const CPixel p01 = glow.At(c0 + 1, r0);
            const CPixel p11 = glow.At(c0 + 1, r0 + 1);
            r = (Red(p00) + Red(p10) + Red(p01) + Red(p11)) >> 2;
            g = (Green(p00) + Green(p10) + Green(p01) + Green(p11)) >> 2;
            b = (Blue(p00) + Blue(p10) + Blue(p01) + Blue(p11)) >> 2;
        } else {
            r = (Red(p00) + Red(p10)) >> 1;
            g = (Green(p00) + Green(p10)) >> 1;
            b = (Blue(p00) + Blue(p10)) >> 1;
        }
    } else if (x & 1) {
        const CPixel p01 = glow.At(c0 + 1, r0);
        r = (Red(p00) + Red(p01)) >> 1;
        g = (Green(p00) + Green(p01)) >> 1;
        b = (Blue(p00) + Blue(p01)) >> 1;
    } else {
        r = Red(p00);
        g = Green(p00);
        b = Blue(p00);
    }
}

// A glow channel scaled up, capped, and cut below a threshold so faint glow adds none.
int64_t GlowLevel(uint32_t v) {
    const uint32_t scaled = std::min((v * 2200) >> 8, 270u);
    return scaled > 15 ? scaled - 15 : 0;
}

}  // namespace

CVector3 NormalFromGradient(double dx, double dy) {
    CVector3 n;
    if (dx == 0 && dy == 0) {
        n.Set(0, 0, -1);
        return n;
    }
    const double length = std::sqrt(dx * dx + dy * dy + kReliefDepth * kReliefDepth);
    n.Set(static_cast<float>(dx / length), static_cast<float>(dy / length), static_cast<float>(-kReliefDepth / length));
    return n;
}

void SpreadOverflow(int64_t& r, int64_t& g, int64_t& b, int64_t max) {
    if (r > max) {
        const int64_t e = (r - max) >> 1;
        g += e;
        b += e;
        r = max;
    }
    if (g > max) {
        int64_t e = (g - max) >> 1;
        r += e;
        if (r > max) {
            e += r - max;
            r = max;
        }
        b += e;
        g = max;
    }
    if (b > max) {
        const int64_t e = (b - max) >> 1;
        r += e;
        if (r > max) {
            g += r - max;
            r = max;
        }
        g += e;
        if (g > max) {
            r = std::min(r + g - max, max);
            g = max;
        }
        b = max;
    }
}

CPixel ShadePixel(const zCArray<CLightSetup>& lights, const CVector3& n, CPixel c, const CImNav8* lightMap,
                  uint32_t gloss, uint32_t weight, CPixel* highlight) {
    if ((c >> 24) == 0) return 0;
    const int64_t r = Red(c), g = Green(c), b = Blue(c);
    const auto w = static_cast<int64_t>(weight);
    int64_t R = 0, G = 0, B = 0;

    // A map smaller than 2 x 2 has no cell to interpolate in; it counts as none.
    if (lightMap && lightMap->width >= 2 && lightMap->height >= 2 && weight >= 2) {
        const int64_t s = LightMapLevel(*lightMap, n);
        if (s > 32768) {
            R = r * ((((260 - r) * (s - 32768)) >> 15) + r) * w;
            G = g * ((((260 - g) * (s - 32768)) >> 15) + g) * w;
            B = b * ((((260 - b) * (s - 32768)) >> 15) + b) * w;
        } else {
            const int64_t q = (s * w) >> 7;
            R = (r * (r * q)) >> 8;
            G = (g * (g * q)) >> 8;
            B = (b * (b * q)) >> 8;
        }
    }

    const bool sparkle = gloss == 255 && weight == 256;
    const CPixel sparkleColour = SparkleColour(static_cast<uint32_t>(r), static_cast<uint32_t>(g),
                                               static_cast<uint32_t>(b));
    for (int32_t i = 0; i < lights.size; ++i) {
        const CLightSetup& light = lights.data[i];
        if (gloss != 0 && light.setting2 != 0) {
            const int64_t k = RoundHalfAway(light.Specular(n) * static_cast<float>(gloss + 1));
            if (k >= 1) {
                R += (r + 768) * k;
                G += (g + 768) * k;
                B += (b + 768) * k;
                if (sparkle && highlight) {
                    // Strong highlights exceed the 8-bit weight; they copy the colour.
                    const int64_t amount = ((k * k * 3) >> 16) - 256;
                    if (amount >= 1) BlendPixelLerpAlpha(*highlight, static_cast<uint32_t>(std::min<int64_t>(amount, 255)),
                                                         sparkleColour);
                }
            }
        }
        const int64_t k2 = RoundHalfAway(light.Diffuse(n) * static_cast<float>(256 - weight));
        if (k2 != 0) {
            R += r * k2;
            G += g * k2;
            B += b * k2;
        }
    }

    SpreadOverflow(R, G, B, kChannelMax);
    return (c & 0xFF000000u) | (static_cast<uint32_t>(R >> 16) << 16) | (static_cast<uint32_t>(G >> 16) << 8) |
           static_cast<uint32_t>(B >> 16);
}

void SetCanvasTilt(CShadingSetup& setup, bool withLightMap) {
    const int32_t halfWidth = setup.canvasWidth / 2;
    const int32_t halfHeight = setup.canvasHeight / 2;
    setup.tiltX = withLightMap && halfWidth ? static_cast<double>((-240000.0f / static_cast<float>(halfWidth)) / 87.0f) : 0.0;
    setup.tiltY =
        withLightMap && halfHeight ? static_cast<double>((-240000.0f / static_cast<float>(halfHeight)) / 87.0f) : 0.0;
}

void ShadeSpan(const CShadingSetup& setup, const CShadingRow& row, int32_t y, int32_t first, int32_t last) {
    const int32_t w = setup.displayWidth;
    const int32_t* hm = row.paintMiddle;
    const int32_t* gm = row.grainMiddle;
    const int32_t* hp = y > 0 ? row.paintPrevious : hm;
    const int32_t* gp = y > 0 ? row.grainPrevious : gm;
    const int32_t* hn = y < setup.canvasHeight - 1 ? row.paintNext : hm;
    const int32_t* gn = y < setup.canvasHeight - 1 ? row.grainNext : gm;
    const double dy0 = static_cast<double>(y - setup.canvasHeight / 2) * setup.tiltY;
    for (int32_t x = first; x <= last; ++x) {
        int32_t hx = 0;
        if (w >= 2) {
            const int32_t left = x == 0 ? 0 : (x == w - 1 ? w - 2 : x - 1);
            const int32_t right = x == 0 ? 1 : (x == w - 1 ? w - 1 : x + 1);
            hx = (hm[left] - hm[right]) + (gm[left] - gm[right]);
        }
        const int32_t hy = (hp[x] - hn[x]) + (gp[x] - gn[x]);
        const double dx = static_cast<double>(hx) - static_cast<double>(x - setup.canvasWidth / 2) * setup.tiltX;
        const double dy = static_cast<double>(hy) - dy0;
        const CVector3 n = NormalFromGradient(dx, dy);
        const uint32_t s = row.sheen[x];
        row.display[x] = ShadePixel(*setup.lights, n, row.display[x], setup.lightMap, s >> 16, (s & 255) + 1,
                                    row.highlight ? &row.highlight[x >> 1] : nullptr);
    }
}

int32_t BlurGlow(CImNav& dst, const CImNav& src, int32_t gated) {
    const int32_t width = std::min(dst.width, src.width);
    const int32_t height = std::min(dst.height, src.height);
    if (width < 1 || height < 1) return gated ? 0 : 1;
    bool found = false;
    for (int32_t y = 0; y < height; ++y)
        found = BlurLine(src.Row(y), 1, dst.Row(y), 1, width, gated) || found;
    if (gated && !found) return 0;
    const ptrdiff_t down = dst.rowBytes / static_cast<ptrdiff_t>(sizeof(CPixel));
    for (int32_t x = 0; x < width; ++x) BlurLine(dst.Row(0) + x, down, dst.Row(0) + x, down, height, gated);
    return 1;
}

zResult ApplyGlow(CImage* display, CImage* highlightImage, CImage* glowImage, const zCRect& highlightRect,
                  int32_t first, int32_t last, const int32_t* spanFirst, const int32_t* spanLast) {
    CImNav highlights(highlightImage, &highlightRect);
    CImNav glow(glowImage, nullptr);
    CImNav glowArea(glowImage, &highlightRect);
    if (!highlights.valid || !glow.valid || !glowArea.valid) return kOutOfMemory;
    if (!BlurGlow(glowArea, highlights, 1)) return kSuccess;
    BlurGlow(glowArea, glowArea, 0);

    CImNav pixels(display, nullptr);
    if (!pixels.valid) return kOutOfMemory;
    // Rows and columns the glow image cannot serve are left alone.
    const int32_t lastRow = std::min(last, std::min(pixels.height, 2 * glow.height - 2) - 1);
    const int32_t lastColumn = std::min(pixels.width, 2 * glow.width - 2) - 1;
    for (int32_t y = std::max(first, 0); y <= lastRow; ++y) {
        int32_t x0 = spanFirst ? spanFirst[y] : 0;
        int32_t x1 = spanLast ? spanLast[y] : pixels.width - 1;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, lastColumn);
        CPixel* row = pixels.Row(y);
        for (int32_t x = x0; x <= x1; ++x) {
            const CPixel p = row[x];
            if ((p & 0xFFFFFF) == 0xFFFFFF) continue;
            uint32_t gr, gg, gb;
            GlowSample(glow, x, y, gr, gg, gb);
            int64_t r = Red(p) + GlowLevel(gr);
            int64_t g = Green(p) + GlowLevel(gg);
            int64_t b = Blue(p) + GlowLevel(gb);
            SpreadOverflow(r, g, b, 255);
            row[x] = (p & 0xFF000000u) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
                     static_cast<uint32_t>(b);
        }
    }
    return kSuccess;
}

zResult SetDefaultLights(zCArray<CLightSetup>& lights) {
    lights.RemoveAll();
    CLightSetup key;
    key.SetDirection(-50, 50, 65);
    key.colour = 0xFFFFFFFF;
    key.setting1 = 208;
    key.k = 208.0f;
    key.setting2 = 144;
    key.strength = 36.0f;
    zResult result = lights.Add(key);
    if (result != kSuccess) return result;
    CLightSetup fill;
    fill.SetDirection(40, 0, 20);
    fill.colour = 0xB0FFFFFF;
    fill.setting1 = 255;
    fill.k = 255.0f;
    fill.setting2 = 88;
    fill.strength = 22.0f;
    return lights.Add(fill);
}
