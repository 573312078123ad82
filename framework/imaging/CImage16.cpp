/*
 * Sets depth and row alignment first, because the sizing constructor allocates only after
 * delegating.
 */
#include "framework/imaging/CImage16.h"

CImage16::CImage16(bool aligned) : CImageBase(false) {
    bitsPerPixel = 16;
    alignedRows = aligned;
}

CImage16::CImage16(int32_t w, int32_t h, bool aligned) : CImage16(aligned) {
    if (aligned) {
        CreateAligned(w, h);
    } else {
        Create(w, h);
    }
}
