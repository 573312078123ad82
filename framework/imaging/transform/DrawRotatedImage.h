#pragma once
// Draws src into dst rotated by angle (radians) and scaled by scale about the point
// (cx × dst width, cy × dst height). Every destination pixel in the rotated image's
// bounding box plus 2 pixels samples the source bilinearly (CImage::SampleBilinear),
// fading to transparent within one pixel outside it. With over 0 the samples replace
// the destination pixels, so the corners of the box outside the image become
// transparent; with over 1 they are composited with BlendPixelOver.
//
// outRect receives the box that was drawn (0, 0, 0, 0 when nothing was); the caller
// refreshes it. kOutOfMemory when either image has no pixels; kBadParameter for a
// zero or non-finite scale or non-finite angle or centre. An empty box answers 0.

#include <cstdint>

#include "framework/core/math/zCRect.h"
#include "framework/core/base/zResult.h"

class CImage;

zResult DrawRotatedImage(CImage* dst, CImage* src, float angle, float scale, float cx, float cy,
                         zCRect& outRect, int32_t over);
zResult DrawRotatedImageOver(CImage* dst, CImage* src, float angle, float scale, float cx, float cy,
                             zCRect& outRect);
