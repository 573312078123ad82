#pragma once
// Holds a row blended by a row function against the per-pixel blend. The pixel loop is
// built optimised with the support library: the rows the gamma tests compare run to
// millions of pixels.

#include <cstddef>
#include <string>

#include "framework/imaging/pixel/CGammaTables.h"

// "" when every blended[i] is dst[i] as GammaBlendPixelOver leaves it with src[i], for
// i < count; otherwise the first pixel that differs.
std::string FirstOverMismatch(const CPixel* blended, const CPixel* dst, const CPixel* src, size_t count,
                              const CGammaTables& tables);
