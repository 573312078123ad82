#pragma once
// How an image lies over a page of W x H cells under one of the five placement modes:
// the 16.16 image position of cell (0, 0) and the 16.16 image step per cell. The
// tracing image's drawing, colour pick and painting into a layer share it.

#include <algorithm>
#include <cstdint>

#include "framework/core/math/zCPoint.h"

// 0 stretch, 1 fit inside (aspect kept, centred), 2 fill (aspect kept, centred,
// cropped), 3 scaled by a step about the centre and moved by an offset, 4 as 3 tiled.
enum : int32_t {
    kPlaceStretch = 0,
    kPlaceFit = 1,
    kPlaceFill = 2,
    kPlaceScaled = 3,
    kPlaceTiled = 4,
};

struct CImageGrid {
    int64_t stepX = 0;
    int64_t stepY = 0;
    int64_t originX = 0;
    int64_t originY = 0;
};

// The grid of an iw x ih image over a W x H page (both sides at least 1). step and
// offset (page cells) serve modes 3 and 4. Divisions truncate toward zero; 64-bit
// arithmetic keeps large images from overflowing. false for a mode outside 0..4.
inline bool MakeImageGrid(int32_t mode, int32_t iw, int32_t ih, int32_t pageWidth, int32_t pageHeight,
                          int64_t step, const zCPoint& offset, CImageGrid& grid) {
    const int64_t w16 = int64_t{iw} << 16;
    const int64_t h16 = int64_t{ih} << 16;
    const int64_t W = pageWidth;
    const int64_t H = pageHeight;
    switch (mode) {
        case kPlaceStretch:
            grid = {w16 / W, h16 / H, 0, 0};
            return true;
        case kPlaceFit:
        case kPlaceFill: {
            const int64_t s = mode == kPlaceFit ? std::max(w16 / W, h16 / H) : std::min(w16 / W, h16 / H);
            grid = {s, s, (w16 - s * W) / 2, (h16 - s * H) / 2};
            return true;
        }
        case kPlaceScaled:
        case kPlaceTiled:
            grid = {step, step, (w16 - step * W) / 2 - step * offset.x, (h16 - step * H) / 2 - step * offset.y};
            return true;
        default:
            return false;
    }
}
