#pragma once
// The default light map: an 8-bit image indexed by a surface normal's x (columns) and
// y (rows), each running from -1 to 1 across the image, that gives the brightness with
// which the shading lights paint of that orientation (0 black, 128 about v x v / 256,
// 255 about v). The application ships it as image resource 10, which the build writes
// from LightMapLevel.

#include <cstdint>

#include "framework/core/base/zResult.h"

class CImage8;

constexpr uint32_t kLightMapResourceId = 10;
constexpr int32_t kLightMapSize = 64;

// The brightness at a cell of a size x size map: an environment lit from the upper
// left, brightest for surfaces facing the light, never below a third for those facing
// away, so that shaded paint keeps its colour.
uint8_t LightMapLevel(int32_t column, int32_t row, int32_t size);

// Sizes the image to size x size and fills it with LightMapLevel.
[[nodiscard]] zResult FillLightMap(CImage8* image, int32_t size);

// The light map registered as image resource 10 (loaded on first use); null when the
// resource is missing.
CImage8* FindDefaultLightMap();
