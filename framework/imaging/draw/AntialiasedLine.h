#pragma once
// One-pixel anti-aliased lines between end points in floating point (Wu's scheme): the
// walk runs along the major axis one pixel at a time, keeps the minor-axis position in
// 16.16 fixed point and splits each step's coverage between the two pixels that
// straddle it. Pixel (i, j) of the navigator is centred on the point (i, j).
//
// DrawAntialiasedLine blends each covered pixel toward the colour by its coverage
// (BlendPixelLerpAlpha); the Over forms composite the colour with its alpha scaled by
// the coverage (BlendPixelOver). The Clipped forms first clip the segment to
// [0, width - 1] x [0, height - 1]. No form ever writes outside the navigator; pixels
// that fall outside are skipped. The unclipped forms draw nothing for end points that
// are not finite or lie beyond 1e9.

#include "framework/imaging/pixel/CPixel.h"

class CImNav;

void DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CPixel& colour, CImNav& nav);
void DrawAntialiasedLineClipped(float x0, float y0, float x1, float y1, const CPixel& colour, CImNav& nav);
void DrawAntialiasedLineOver(float x0, float y0, float x1, float y1, const CPixel& colour, CImNav& nav);
void DrawAntialiasedLineOverClipped(float x0, float y0, float x1, float y1, const CPixel& colour,
                                    CImNav& nav);
