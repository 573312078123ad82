#pragma once
// The glyph cache hung on a face's client-data slot: one entry per UTF-16 code below
// kGlyphCacheSize, holding the glyph's coverage image as first drawn, its offsets and
// its advance.

#include <cstdint>

#include "framework/core/containers/zCArray.h"

class CImage8;

constexpr int32_t kGlyphCacheSize = 688;

struct zGlyphCacheEntry {
    CImage8* image = nullptr;
    int32_t top = 0;        // pixels the bitmap's top row lies above the baseline row
    int32_t left = 0;       // pixels the bitmap's left column lies right of the pen column
    int32_t advance = -1;   // 26.6; -1 until measured
};

using zGlyphCache = zCArray<zGlyphCacheEntry>;

// Deletes every cached image and the cache itself.
void DeleteGlyphCache(zGlyphCache* cache);
