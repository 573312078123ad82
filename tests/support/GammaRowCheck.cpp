/*
 * Redoes each pixel with the per-pixel blend and describes the first difference as text.
 */
#include "tests/support/GammaRowCheck.h"

#include <cstdio>

std::string FirstOverMismatch(const CPixel* blended, const CPixel* dst, const CPixel* src, size_t count,
                              const CGammaTables& tables) {
    for (size_t i = 0; i < count; ++i) {
        // `dst` must still hold the pixels from before the row blend, so it cannot be the blended
        // buffer.
        CPixel expected = dst[i];
        GammaBlendPixelOver(expected, src[i], tables);
        if (blended[i] != expected) {
            char text[120];
            std::snprintf(text, sizeof text, "pixel %zu: %08X over %08X gave %08X, not %08X", i, src[i], dst[i],
                          blended[i], expected);
            return text;
        }
    }
    return "";
}
