/*
 * Converts and limits painting sizes and resolutions, formats them as text, and draws a blurred
 * copy of a window image. Typed sizes pass through LimitedPixels, which tests a floating-point
 * estimate before the integer conversion and hands what is left to LimitPixelCount.
 */
#include "app/panes/canvas/PaintingSize.h"

#include <algorithm>
#include <cmath>

#include "app/paint/canvas/CCanvas.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"

namespace {

// Pixels per unit at the resolution; 0 for an unknown unit.
double PixelsPerUnit(float resolution, int32_t unit) {
    switch (unit) {
        case kUnitPixels: return 1.0;
        case kUnitInches: return resolution;
        // There are 25.4 millimetres to the inch, so at a resolution of 300 a value of 254 gives
        // 3000 pixels.
        case kUnitMillimetres: return resolution / 2.54 / 10.0;
        case kUnitCentimetres: return resolution / 2.54;
        default: return 0.0;
    }
}

}  // namespace

int32_t LimitPixelCount(int32_t pixels) {
    if (pixels <= kMinPaintingPixels) return kMinPaintingPixels;
    if (pixels > kMaxPaintingPixels - 1) return kMaxPaintingPixels;
    return pixels;
}

int32_t LimitedPixels(float value, float resolution, int32_t unit) {
    const double estimate = static_cast<double>(value) * PixelsPerUnit(resolution, unit);
    // An unknown unit gives an estimate of 0 and so ends at 50, as do infinity and values that are
    // not numbers. At a resolution of 300, 0.1 inch is 30 pixels and becomes 50, while 10 inches
    // pass on as 3000.
    if (!std::isfinite(estimate) || estimate <= kMinPaintingPixels) return kMinPaintingPixels;
    if (estimate >= kMaxPaintingPixels) return kMaxPaintingPixels;
    return LimitPixelCount(CCanvas::ConvertUnitsToPixels(value, resolution, unit));
}

float LimitedResolution(float value) {
    // The comparison is negated because it is false for a value that is not a number, which then
    // takes this branch.
    if (!(value > kMinPaintingResolution)) return kMinPaintingResolution;
    if (value >= kMaxPaintingResolution) return kMaxPaintingResolution;
    return value;
}

float ResolutionFromText(const zCString& text) {
    const int32_t v = text.ToInt();
    if (v <= 10) return kMinPaintingResolution;
    if (v >= 6000) return kMaxPaintingResolution;
    return static_cast<float>(v);
}

zCString SizeText(int32_t pixels, float resolution, int32_t unit) {
    const float v = CCanvas::ConvertPixelsToUnits(pixels, resolution, unit);
    zCString text;
    if (unit == kUnitPixels)
        text.FromInt(RoundHalfAway(v));
    else
        (void)text.FromFloatDecimals(v, 2);
    return text;
}

zCString ResolutionText(float resolution) {
    zCString text;
    text.FromInt(RoundHalfAway(resolution));
    return text;
}

zResult DrawBlurredCopy(CImage* window, CImage* target) {
    if (!window || !target || !window->valid || !target->valid || window->width < 1 || target->width < 1)
        return kBadParameter;
    // A target of 800 x 600 gets a scratch image of 400 x 200; the lower bound of 1 keeps a very
    // small target from asking for an empty one.
    CImage reduced(std::max(1, target->width / 2), std::max(1, target->height / 3));
    if (!reduced.valid) return kOutOfMemory;
    if (const zResult r = ScaleImage(&reduced, window, 1)) return r;
    (void)BlurArgb(&reduced, 40.0f);
    return ScaleImage(target, &reduced, 0);
}
