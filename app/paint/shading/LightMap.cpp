/*
 * Computes how bright a fixed light from the upper left makes each surface orientation and stores
 * the result as a square 8-bit image, one LightMapLevel call per pixel. FindDefaultLightMap
 * computes nothing and fetches the map kept as a resource.
 */
#include "app/paint/shading/LightMap.h"

#include <algorithm>
#include <cmath>

#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"

uint8_t LightMapLevel(int32_t column, int32_t row, int32_t size) {
    const double span = size > 1 ? static_cast<double>(size - 1) : 1.0;
    double nx = 2.0 * column / span - 1.0;
    double ny = 2.0 * row / span - 1.0;
    // Outside the disc of possible normals the rim's value holds.
    const double radius = std::sqrt(nx * nx + ny * ny);
    if (radius > 1.0) {
        nx /= radius;
        ny /= radius;
    }
    const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
    // The normal faces the viewer at nz = 1 here, y up: the lights' frame.
    const double lx = -50.0, ly = 50.0, lz = 65.0;
    const double length = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double facing = (nx * lx - ny * ly + nz * lz) / length;
    // facing runs from -1 to 1, so the level runs from 89 to 255. Cell (0, 0) of a map of size 2
    // or more has its normal pulled in to (-0.707, -0.707, 0), which gives facing 0.736 and level
    // 233.
    const double level = 255.0 * (0.35 + 0.65 * (0.5 + 0.5 * facing));
    return static_cast<uint8_t>(std::clamp(RoundHalfAwayDouble(level), 0, 255));
}

zResult FillLightMap(CImage8* image, int32_t size) {
    if (!image || size < 2) return kBadParameter;
    zResult result = image->SetSize(size, size);
    if (result != kSuccess) return result;
    CImNav8 pixels(image, nullptr);
    if (!pixels.valid || pixels.width != size || pixels.height != size) return kOutOfMemory;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) pixels.At(x, y) = LightMapLevel(x, y, size);
    return kSuccess;
}

CImage8* FindDefaultLightMap() { return CImage8::FindOrCreateFromRes(kLightMapResourceId, nullptr, nullptr); }
