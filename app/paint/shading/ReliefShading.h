#pragma once
// The lighting model of the renderer: the slope of the relief height field becomes a
// surface normal, each displayed pixel is lit from it by the lights and the light map
// according to its gloss and sheen, over-bright channels spill into the others, and
// sparkling highlights collected at half resolution are blurred into a glow.
//
// Accumulators are 8.16 fixed point per channel (level x 65536); only the normal and
// the two terms of each light are floating point.

#include <algorithm>
#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/CLightSetup.h"
#include "framework/core/math/CVector3.h"
#include "framework/core/math/zCRect.h"
#include "framework/imaging/pixel/CPixel.h"

class CImage;
class CImNav;
class CImNav8;

// The depth of the relief against which height differences tilt the normal.
constexpr double kReliefDepth = 112680.0;

// The unit normal of a slope (dx, dy); a flat spot faces the viewer, (0, 0, -1).
CVector3 NormalFromGradient(double dx, double dy);

// Spills the excess of each channel above max half into each of the other two, so an
// over-bright colour whitens instead of changing hue. Channels must be >= 0.
// Inline: the shading of every pixel ends with it.
inline void SpreadOverflow(int64_t& r, int64_t& g, int64_t& b, int64_t max) {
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

// Lights one pixel: colour c seen with normal n under the lights and the light map
// (null: none), gloss 0..255 scaling every highlight and weight 1..256 splitting the
// light between the light-map term (weight / 256) and the diffuse term. With gloss 255
// and weight 256 the strongest highlights also move *highlight (when given) toward the
// sparkle colour. A transparent colour gives 0; the result keeps c's alpha.
CPixel ShadePixel(const zCArray<CLightSetup>& lights, const CVector3& n, CPixel c, const CImNav8* lightMap,
                  uint32_t gloss, uint32_t weight, CPixel* highlight);

// What the shading of one row reads: three consecutive rows of paint heights and of
// grain heights (previous, middle, next), the gloss-and-sheen row ((gloss << 16) |
// sheen per pixel), the display row it rewrites and the highlight row (row y / 2 of
// the half-size highlight image, or null).
struct CShadingRow {
    const int32_t* paintPrevious = nullptr;
    const int32_t* paintMiddle = nullptr;
    const int32_t* paintNext = nullptr;
    const int32_t* grainPrevious = nullptr;
    const int32_t* grainMiddle = nullptr;
    const int32_t* grainNext = nullptr;
    const uint32_t* sheen = nullptr;
    CPixel* display = nullptr;
    CPixel* highlight = nullptr;
};

// The canvas-wide part of the shading: size, display row width, tilt constants and
// what lights it.
struct CShadingSetup {
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    int32_t displayWidth = 0;
    // Lean of the normals across the canvas (non-zero only with a light map).
    double tiltX = 0;
    double tiltY = 0;
    const zCArray<CLightSetup>* lights = nullptr;
    const CImNav8* lightMap = nullptr;
};

// The tilt constants for a canvas: 0 without a light map.
void SetCanvasTilt(CShadingSetup& setup, bool withLightMap);

// Shades the pixels first..last (inclusive) of canvas row y. At the top and bottom rows
// of the canvas the missing neighbour row is the middle row itself.
void ShadeSpan(const CShadingSetup& setup, const CShadingRow& row, int32_t y, int32_t first, int32_t last);

// Blurs src into dst (same size) with the kernel 1-2-1, across then down, alpha opaque.
// Gated, a pixel takes the blur only beside a bright neighbour (channel sum above 191)
// and turns opaque black otherwise; a gated pass that finds nothing bright stops after
// the first direction and answers 0. Otherwise 1. src may be dst.
int32_t BlurGlow(CImNav& dst, const CImNav& src, int32_t gated);

// The glow step of a render pass: blurs the highlights inside highlightRect into the glow
// image and adds the glow to display rows first..last, in each row columns
// spanFirst[y]..spanLast[y] (null spans: whole rows; an empty span is skipped).
// kOutOfMemory when a navigator cannot be opened.
[[nodiscard]] zResult ApplyGlow(CImage* display, CImage* highlightImage, CImage* glowImage, const zCRect& highlightRect,
                                int32_t first, int32_t last, const int32_t* spanFirst, const int32_t* spanLast);

// Empties the list and appends the two default lights: a white key light from the
// upper left and a weaker fill from the right.
[[nodiscard]] zResult SetDefaultLights(zCArray<CLightSetup>& lights);
