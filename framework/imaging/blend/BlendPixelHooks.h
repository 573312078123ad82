#pragma once
// The two process-wide pixel-blend hooks through which widget drawing blends one source
// pixel into one destination pixel. They start as the lerp blends, which move an opaque
// destination toward the source and keep its alpha. A drawing pass into an image that
// keeps its own alpha swaps in gBlendPixel = BlendPixelOver and
// gBlendPixelAlpha = BlendPixelOverAlpha through zCValueRestore, so the previous blends
// come back on every way out, also when drawing fails. Callers pass a pointer to a copy
// of the source pixel.

#include <cstdint>

#include "framework/imaging/pixel/CPixel.h"

using zBlendPixelFn = void (*)(CPixel* dst, const CPixel* src);
using zBlendPixelAlphaFn = void (*)(CPixel* dst, uint32_t alpha, const CPixel* src);

extern zBlendPixelFn gBlendPixel;
extern zBlendPixelAlphaFn gBlendPixelAlpha;

// Row forms: the hook called on count pixels with one source pixel. The hook is looked
// at once per row, so the blends it usually holds run inline; any other runs per pixel.
void BlendPixelRow(CPixel* row, int32_t count, CPixel source);
void BlendPixelAlphaRow(CPixel* row, int32_t count, uint32_t alpha, CPixel source);
