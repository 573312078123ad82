#pragma once
// Conversions between a pixel's colour and HSL or YUV, in single precision. The
// conversions back set only the colour and keep the pixel's alpha.

#include <cstdint>

#include "framework/imaging/pixel/CPixel.h"

// h in [0, 1), l and s in [0, 1].
void PixelToHSL(CPixel pixel, float& h, float& l, float& s);
void HSLToPixel(CPixel& p, float h, float l, float s);

// y in [0, 1]; u and v centred on 0.
void PixelToYUV(CPixel pixel, float& y, float& u, float& v);
void YUVToPixel(CPixel& p, float y, float u, float v);

// Each component rounded half away from zero, same order.
void ConvertColourToInts(int32_t out[4], const float in[4]);
