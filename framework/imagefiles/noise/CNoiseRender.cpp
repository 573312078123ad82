// Drawing a procedural texture into a 16-bit image.
//
// Pixel (i, j) maps to the generator point (200, 200) + the rotated, scaled offset of
// (px + i, py + j); points are reached by adding the per-pixel and per-row steps, not
// recomputed, so a whole row costs additions only.

#include <cmath>
#include <cstring>
#include <utility>

#include "framework/core/base/zAlloc.h"
#include "framework/core/math/zMath.h"
#include "framework/imagefiles/noise/CNoise.h"
#include "framework/imagefiles/noise/NoiseState.h"
#include "framework/imaging/image/CImNav16.h"
#include "framework/imaging/image/CImage16.h"

namespace {

// The generator value mapped through the grey gradient's table.
struct GreyMap {
    const CPixel* table;

    uint32_t operator()(uint32_t v) const {
        const uint32_t t = (v & 0xFFFF) * 4095;
        const uint32_t k = t >> 16;
        const uint32_t f = t & 0xFFFF;
        const uint32_t e0 = table[k] & 0xFFFF;
        const uint32_t e1 = table[k + 1] & 0xFFFF;
        return (e0 + ((f * (e1 - e0)) >> 16)) & 0xFFFF;
    }
};

// The mapping of pixels to generator points.
struct Walk {
    float x0, y0;          // the first pixel's point
    float stepXx, stepXy;  // along a row
    float stepYx, stepYy;  // from one row's start to the next
};

// Visits the pixels row by row: visit(row, j, i, x, y) with the pixel's generator
// point, then endRow() after each row. Points advance by the steps, in single precision.
template <class Visit, class EndRow>
void WalkPixels(const Walk& walk, const CImNav16& nav, int32_t w, int32_t h, Visit visit, EndRow endRow) {
    float rowX = walk.x0;
    float rowY = walk.y0;
    for (int32_t j = 0; j < h; ++j) {
        uint16_t* row = nav.Row(j);
        float x = rowX;
        float y = rowY;
        for (int32_t i = 0; i < w; ++i) {
            visit(row, j, i, x, y);
            x += walk.stepXx;
            y += walk.stepXy;
        }
        endRow();
        rowX += walk.stepYx;
        rowY += walk.stepYy;
    }
}

inline void MixNormal(uint16_t* pixel, uint32_t value, uint32_t amount) {
    *pixel = static_cast<uint16_t>((*pixel * (65536 - amount) + value * amount) >> 16);
}

}  // namespace

zResult CNoise::Render(CImage16& image, float zoom, float width, float height, float originX, float originY,
                       bool replace) {
    if (!generator) return kBadParameter;
    const bool refract = !replace && blendMode == kBlendRefract;
    const bool displace = !replace && blendMode == kBlendDisplace;
    const bool masked = !replace && blendMode == kBlendRandomMask;
    if (masked && !maskGenerator) return kBadParameter;

    changed = 0;
    gNoiseSeed = {seed[0], seed[1]};
    const float theta = -6.2831855f * angle;
    const float sn = std::sin(theta);
    const float cs = std::cos(theta);
    const float kx = zoom / (2.0f * scaleX + 0.0001f);
    const float ky = zoom / (2.0f * scaleY + 0.0001f);
    const float px = panX / zoom - (width * 0.5f - originX);
    const float py = panY / zoom - (height * 0.5f - originY);
    Walk walk;
    walk.stepXx = cs * kx;
    walk.stepXy = sn * ky;
    walk.stepYx = -sn * kx;
    walk.stepYy = cs * ky;
    walk.x0 = 200.0f + px * (cs * kx) + py * (-sn * kx);
    walk.y0 = 200.0f + px * (sn * ky) + py * (cs * ky);
    if (gradient.dirty) gradient.BuildTable();
    const GreyMap map{gradient.table};
    const NoiseBlendFunc blend = replace ? NoiseBlendReplace : blendFunc;
    const uint32_t amount = replace ? 65536 : static_cast<uint32_t>(RoundHalfAway(65536.0f * blendAmount));

    const int32_t w = image.width > 0 ? image.width : 0;
    const int32_t h = image.height > 0 ? image.height : 0;
    CImNav16 nav(&image, nullptr);
    if (w > 0 && h > 0 && (!nav.valid || !nav.first)) return kOutOfMemory;
    const NoiseGenerator gen = generator;

    if (refract || displace) {
        if (w == 0) return kOutOfMemory;
        auto* rows = static_cast<uint16_t*>(gAllocHook(sizeof(uint16_t) * 2 * size_t(w), 0));
        if (!rows) return kOutOfMemory;
        uint16_t* prev = rows;
        uint16_t* cur = rows + w;
        if (h > 0) {
            std::memcpy(prev, nav.Row(0), sizeof(uint16_t) * size_t(w));
            std::memcpy(cur, nav.Row(0), sizeof(uint16_t) * size_t(w));
        }
        const float m = 0.005f * blendAmount;
        if (displace) {
            WalkPixels(
                walk, nav, w, h,
                [&](uint16_t* row, int32_t, int32_t i, float x, float y) {
                    const float o = static_cast<float>(row[i]) * m;
                    MixNormal(&row[i], map(gen(x + o, y + o)), amount);
                },
                [] {});
        } else {
            const uint16_t* next = nullptr;
            auto refracted = [&](uint16_t* row, int32_t j, int32_t i, float x, float y) {
                if (i == 0) next = j + 1 < h ? nav.Row(j + 1) : cur;
                const int32_t dy = int32_t(next[i]) - int32_t(prev[i]);
                int32_t dx = 0;
                // A row one pixel wide has no horizontal slope.
                if (w > 1) {
                    if (i == 0) {
                        dx = int32_t(cur[0]) - int32_t(cur[1]);
                    } else if (i == w - 1) {
                        dx = int32_t(cur[w - 2]) - int32_t(cur[w - 1]);
                    } else {
                        dx = int32_t(cur[i - 1]) - int32_t(cur[i + 1]);
                    }
                }
                prev[i] = next[i];
                float offX = 0.0f;
                float offY = 0.0f;
                if (dx != 0 || dy != 0) {
                    const float ox = static_cast<float>(dx) * m;
                    const float oy = static_cast<float>(dy) * m;
                    const float f = 16383.0f / std::sqrt(ox * ox + oy * oy + 2.5e7f);
                    offX = ox * f;
                    offY = oy * f;
                }
                MixNormal(&row[i], map(gen(x + offX, y + offY)), amount);
            };
            // After a row prev holds it and cur the next one, both as before drawing.
            WalkPixels(walk, nav, w, h, refracted, [&] { std::swap(prev, cur); });
        }
        gFreeHook(rows);
        return kSuccess;
    }

    if (masked) {
        const NoiseGenerator mask = maskGenerator;
        WalkPixels(
            walk, nav, w, h,
            [&](uint16_t* row, int32_t, int32_t i, float x, float y) {
                const uint32_t mv = mask(x, y) & 0xFFFF;
                if (mv <= 0x7000) return;
                // A soft edge 0x2000 wide above the threshold.
                const uint32_t am = mv <= 0x8FFF ? ((mv - 0x7000) * amount) >> 13 : amount;
                if (am != 0) MixNormal(&row[i], map(gen(x, y)), am);
            },
            [] {});
    } else {
        WalkPixels(
            walk, nav, w, h,
            [&](uint16_t* row, int32_t, int32_t i, float x, float y) { blend(&row[i], map(gen(x, y)), amount); },
            [] {});
    }
    return kSuccess;
}
