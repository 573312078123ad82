#include "framework/imaging/pixel/GammaRows.h"

#include "framework/imaging/pixel/SimdLevel.h"

void GammaBlendPixelOverRow(CPixel* dst, const CPixel* src, int32_t count, const CGammaTables& tables) {
    int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (ActiveSimdLevel() == SimdLevel::kAvx2)
        i = gamma_rows_detail::GammaBlendPixelOverRowAvx2(dst, src, count, tables);
#endif
    for (; i < count; ++i) GammaBlendPixelOver(dst[i], src[i], tables);
}
