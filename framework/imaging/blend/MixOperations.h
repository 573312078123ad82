#pragma once
// The image-wide blend operations: dst(x, y) = f(top(x, y), bottom(x, y)) with f the
// CLayerMix function of the mode, over the area the navigators have in common, aligned
// at their top-left corners. One set per pixel form (CPixel, CPixel64, mono), each with
// three navigators, a constant bottom, a constant top, or three whole images.
//
// Results: kBadParameter for a missing or not valid image or navigator (a constant is
// never tested), for a navigator of another pixel size than the form's, and for a mode
// outside 0..27, in which case nothing is written; kOutOfMemory when an image form cannot
// open a navigator; otherwise kSuccess, also for an empty common area.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav64.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/CPixel.h"

zResult MixNav(CImNav* dst, const CImNav* top, const CImNav* bottom, int32_t mode);
zResult MixNavColourBottom(CImNav* dst, const CImNav* top, const CPixel& bottom, int32_t mode);
zResult MixNavColourTop(CImNav* dst, const CPixel& top, const CImNav* bottom, int32_t mode);
zResult MixImages(CImage* dst, CImage* top, CImage* bottom, int32_t mode);

// Images of CPixel64 pixels (64 bits per pixel).
zResult MixNav64(CImNav64* dst, const CImNav64* top, const CImNav64* bottom, int32_t mode);
zResult MixNav64ColourBottom(CImNav64* dst, const CImNav64* top, const CPixel64& bottom, int32_t mode);
zResult MixNav64ColourTop(CImNav64* dst, const CPixel64& top, const CImNav64* bottom, int32_t mode);
zResult MixImages64(CImageBase* dst, CImageBase* top, CImageBase* bottom, int32_t mode);

// Mono pixels: 32-bit words of a CImage, alpha in bits 16-31 over a level in bits 0-15.
zResult MixNavMono(CImNav* dst, const CImNav* top, const CImNav* bottom, int32_t mode);
zResult MixNavMonoLevelBottom(CImNav* dst, const CImNav* top, uint32_t bottom, int32_t mode);
zResult MixNavMonoLevelTop(CImNav* dst, uint32_t top, const CImNav* bottom, int32_t mode);
zResult MixImagesMono(CImage* dst, CImage* top, CImage* bottom, int32_t mode);
