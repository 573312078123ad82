#pragma once
// Row forms of the linear-light blends, for loops that blend many pixels at a time.
// Every pixel comes out as the per-pixel function gives it, bit for bit, at every
// SimdLevel; the AVX2 form looks the tables up eight pixels at a time.

#include <cstdint>

#include "framework/imaging/pixel/CGammaTables.h"

// dst[i] as GammaBlendPixelOver(dst[i], src[i], tables) leaves it, for i < count.
void GammaBlendPixelOverRow(CPixel* dst, const CPixel* src, int32_t count, const CGammaTables& tables);

namespace gamma_rows_detail {
// The AVX2 form; call only at SimdLevel::kAvx2 and above. Returns how many pixels it did
// (whole steps of 8); the caller does the rest.
int32_t GammaBlendPixelOverRowAvx2(CPixel* dst, const CPixel* src, int32_t count, const CGammaTables& tables);
// The AVX-512 form, for PaintGammaTables() only (it keeps a form of them made on its
// first call); call only at SimdLevel::kAvx512. Returns how many pixels it did, in
// whole steps of 16; it stops before a step in which a pixel is to be laid onto a
// destination neither clear nor opaque.
int32_t GammaBlendPixelOverRowAvx512(CPixel* dst, const CPixel* src, int32_t count, const CGammaTables& paintTables);
}  // namespace gamma_rows_detail
