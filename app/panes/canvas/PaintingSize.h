#pragma once
// The rules every size entry of the canvas panes follows: pixel sizes stay within
// 50..32000 and resolutions within 10..6000, typed values are converted with the
// painting's unit, and a value is shown as a whole number in pixels and with two
// decimals in the other units.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class CImage;

constexpr int32_t kMinPaintingPixels = 50;
constexpr int32_t kMaxPaintingPixels = 32000;
constexpr float kMinPaintingResolution = 10.0f;
constexpr float kMaxPaintingResolution = 6000.0f;

// The pixels of a value in the unit at the resolution, kept within 50..32000. The limit
// is applied before the value becomes a whole number, so a huge or not-a-number value
// cannot wrap around.
int32_t LimitedPixels(float value, float resolution, int32_t unit);
// A pixel count kept within 50..32000.
int32_t LimitPixelCount(int32_t pixels);
// The resolution kept within 10..6000; not a number gives 10.
float LimitedResolution(float value);
// The resolution an entry's text gives: its whole number, 10 when not above 10, 6000
// from 6000 on.
float ResolutionFromText(const zCString& text);
// The pixels in the unit as the entries show them: a whole number rounded half away
// from zero in pixels, two decimals otherwise.
zCString SizeText(int32_t pixels, float resolution, int32_t unit);
// The value as the resolution entry shows it, rounded half away from zero.
zCString ResolutionText(float resolution);

// The backdrop of the modal canvas panes: the window image reduced into a scratch image
// of half the target's width and a third of its height, blurred there with radius 40
// and scaled up over the whole target. kBadParameter for an empty image.
zResult DrawBlurredCopy(CImage* window, CImage* target);
