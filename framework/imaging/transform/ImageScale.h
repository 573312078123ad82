#pragma once
// Resampling one area onto another of any size: bilinear, box-averaged, nearest,
// alpha-aware and composited over the destination; from plain navigators or straight
// from a coded image's runs. Positions and steps are 16.16 fixed point, computed in 64
// bits so that sources of any size step without overflow and never read outside.
//
// Every form checks first: a missing or not valid navigator gives 6, an empty
// destination 0 with nothing written, an empty source 6. Depth pairs other than 32 and
// 8 bits on either side are left alone (0).

#include <cstdint>

#include "framework/core/base/zResult.h"

class CImageBase;
class CImNavBase;

// Bilinear, or the box average when allowBox is set and both axes shrink by 2 or more.
// Sources wider or taller than 32766 pixels give 6.
zResult ScaleNav(CImNavBase* dst, const CImNavBase* src, int32_t allowBox);
// Each destination pixel the plain mean of its box of source pixels; a destination
// pixel whose box is empty (enlarging) keeps its value.
zResult ScaleNavBox(CImNavBase* dst, const CImNavBase* src);
// Each destination pixel takes the source pixel at the start of its span.
zResult ScaleNavNearest(CImNavBase* dst, const CImNavBase* src);
// 32-bit only: resampled without borrowing colour from transparent pixels and
// composited over the destination with straight alpha.
zResult ScaleNavOver(CImNavBase* dst, const CImNavBase* src);
// 32-bit only: resampled without borrowing colour from transparent pixels, replacing
// the destination.
zResult ScaleNavAlpha(CImNavBase* dst, const CImNavBase* src);
// The same as ScaleNav, ScaleNavBox and ScaleNavNearest, reading a coded image's block
// through its cursor and samplers; 6 when the source is not kept coded. The box form
// needs one row of sums and gives 5 when it cannot be had.
zResult ScaleNavFromCoded(CImNavBase* dst, CImageBase* srcImage, int32_t allowBox);
zResult ScaleNavBoxFromCoded(CImNavBase* dst, CImageBase* srcImage);
zResult ScaleNavNearestFromCoded(CImNavBase* dst, CImageBase* srcImage);

// Image forms over whole images: a coded destination is decoded and coded again
// afterwards; a coded source is read from its runs (ScaleImageOver and
// ScaleImageAlpha refuse one with 6).
zResult ScaleImage(CImageBase* dst, CImageBase* src, int32_t allowBox);
zResult ScaleImageNearest(CImageBase* dst, CImageBase* src);
zResult ScaleImageOver(CImageBase* dst, CImageBase* src);
zResult ScaleImageAlpha(CImageBase* dst, CImageBase* src);
