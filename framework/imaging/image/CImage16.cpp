/*
 * Sets up 16-bit images and answers resource loading with a reported error.
 */
#include "framework/imaging/image/CImage16.h"

#include "framework/core/base/zError.h"

CImage16::CImage16(bool aligned) : CImageBase(false) {
    bitsPerPixel = 16;
    alignedRows = aligned;
}

// The delegated constructor must set the depth first, as Allocate derives bytesPerPixel from it:
// 16 / 8 gives 2.
CImage16::CImage16(int32_t w, int32_t h, bool aligned) : CImage16(aligned) {
    if (aligned) {
        // A constructor cannot report: without memory the image stays empty, which callers test.
        (void)CreateAligned(w, h);
    } else {
        (void)Create(w, h);
    }
}

// Unlike the base versions, these also report the error.
zResult CImage16::GetFromRes(uint32_t, zCStream*, zCResourceDirectory*) {
    ReportError(kNotImplemented, "CImage16::GetFromRes");
    return kNotImplemented;
}

zResult CImage16::GetFromRes(const zCString&, zCStream*, zCResourceDirectory*) {
    ReportError(kNotImplemented, "CImage16::GetFromRes");
    return kNotImplemented;
}
