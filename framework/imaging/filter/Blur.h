#pragma once
// Blur by a floating-point radius, in place, along rows (H), columns (V) or rows then
// columns (no suffix). Three kinds of value:
// - pairs and halves: 16-bit values in the halves of 32-bit words (widget masks keep a
//   mask × 257 in the low half of a scratch CImage and blur it with BlurHalf);
// - colour and ARGB: the 8-bit channels of CPixel images, spread two at a time into the
//   halves of a temporary image; colour leaves alpha alone;
// - words: whole 32-bit words as single values (below 2^30), float first pass.
// Nothing is premultiplied; every channel or value is blurred on its own.
//
// The blurs answer 1 for success and 0 for failure (an invalid navigator or image, a
// navigator that is not over 32-bit pixels, or a temporary that cannot be had). A
// radius below 0.000001 changes nothing and answers 1. Image forms open a navigator on
// the image (or on rect, where they take one; null is the whole image); pixels outside
// the area are neither read nor written.

#include <cstdint>

#include "framework/core/math/zCRect.h"
#include "framework/core/base/zResult.h"

class CImage;
class CImNav;

int32_t BlurPairHNav(CImNav* nav, float radius);
int32_t BlurPairVNav(CImNav* nav, float radius);
int32_t BlurPairNav(CImNav* nav, float radius);
int32_t BlurPairH(CImage* image, float radius);
int32_t BlurPairV(CImage* image, float radius);
int32_t BlurPair(CImage* image, float radius);

// highHalf false blurs bits 0-15, true bits 16-31; the other half keeps its bits.
int32_t BlurHalfHNav(CImNav* nav, float radius, bool highHalf);
int32_t BlurHalfVNav(CImNav* nav, float radius, bool highHalf);
int32_t BlurHalfNav(CImNav* nav, float radius, bool highHalf);
int32_t BlurHalfH(CImage* image, float radius, bool highHalf);
int32_t BlurHalfV(CImage* image, float radius, bool highHalf);
int32_t BlurHalf(CImage* image, float radius, bool highHalf);

int32_t BlurColourHNav(CImNav* nav, float radius);
int32_t BlurColourVNav(CImNav* nav, float radius);
int32_t BlurColourNav(CImNav* nav, float radius);
int32_t BlurColourH(CImage* image, float radius, const zCRect* rect = nullptr);
int32_t BlurColourV(CImage* image, float radius, const zCRect* rect = nullptr);
int32_t BlurColour(CImage* image, float radius, const zCRect* rect = nullptr);

int32_t BlurArgbHNav(CImNav* nav, float radius);
int32_t BlurArgbVNav(CImNav* nav, float radius);
int32_t BlurArgbNav(CImNav* nav, float radius);
int32_t BlurArgbH(CImage* image, float radius, const zCRect* rect = nullptr);
int32_t BlurArgbV(CImage* image, float radius, const zCRect* rect = nullptr);
int32_t BlurArgb(CImage* image, float radius, const zCRect* rect = nullptr);

int32_t BlurWordsH(CImage* image, float radius);
int32_t BlurWordsV(CImage* image, float radius);
int32_t BlurWords(CImage* image, float radius);

// Every word w becomes (w & 0xFFFF0000) | (w >> 16), or (w & 0xFFFF) | (w << 16).
// The image forms answer kOutOfMemory for a missing image, one held run-length coded or
// one whose pixels cannot be locked; the navigator forms do nothing on an invalid one.
zResult CopyHighHalfToLow(CImage* image);
zResult CopyLowHalfToHigh(CImage* image);
zResult CopyHighHalfToLowNav(CImNav* nav);
zResult CopyLowHalfToHighNav(CImNav* nav);
