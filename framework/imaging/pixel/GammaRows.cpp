#include "framework/imaging/pixel/GammaRows.h"

#include "framework/imaging/pixel/SimdLevel.h"

void GammaBlendPixelOverRow(CPixel* dst, const CPixel* src, int32_t count, const CGammaTables& tables) {
    int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    using namespace gamma_rows_detail;
    const SimdLevel level = ActiveSimdLevel();
    if (level == SimdLevel::kAvx512 && &tables == &PaintGammaTables()) {
        // A step the wide form leaves (a destination neither clear nor opaque) goes to the
        // AVX2 form, and the wide form takes up again after it.
        for (;;) {
            i += GammaBlendPixelOverRowAvx512(dst + i, src + i, count - i, tables);
            if (count - i < 16) break;
            const int32_t end = i + 16;
            i += GammaBlendPixelOverRowAvx2(dst + i, src + i, 16, tables);
            for (; i < end; ++i) GammaBlendPixelOver(dst[i], src[i], tables);
        }
    }
    if (level >= SimdLevel::kAvx2) i += GammaBlendPixelOverRowAvx2(dst + i, src + i, count - i, tables);
#endif
    for (; i < count; ++i) GammaBlendPixelOver(dst[i], src[i], tables);
}
