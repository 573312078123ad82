#pragma once
// Tiling a source across a destination, and scrolling an area in place with wrap-around.

#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "framework/core/base/zResult.h"

class CImageBase;
class CImNavBase;

// Fills dst with src repeated. The anchor picks the source pixel that lands on the
// destination's first pixel: 0 (and above 4) top-left, 1 right-aligned, 2 bottom-
// aligned, 3 both, 4 centred. 6 for a missing or not valid navigator or an empty
// source; depth pairs other than 4/4, 4/1, 1/4 and 1/1 are left alone (0).
zResult TileNav(CImNavBase* dst, const CImNavBase* src, int32_t anchor);
// TileNav over both whole images; 5 when either has no pixels to navigate.
zResult TileImage(CImageBase* dst, CImageBase* src, int32_t anchor);
// Moves the area's content right by offset.x and down by offset.y, wrapping around.
// 5 when the scratch row cannot be had (content unchanged).
zResult WrapScrollNav(CImNavBase* nav, const zCPoint* offset);
