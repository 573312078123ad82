#pragma once
// The shared frame of the image forms of copy and scale: a coded destination is decoded
// first and coded again after a successful operation; a coded source is handed to the
// from-coded form, a plain one gets a navigator of its own.

#include "framework/core/math/zCRect.h"
#include "framework/core/base/zResult.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImageBase.h"

// plain(dstNav, srcNav) or coded(dstNav, srcImage) over `area` (null: whole images).
// 5 when a navigator cannot be opened; a failure leaves the destination decoded.
template <class Plain, class Coded>
zResult RunImageForm(CImageBase* dst, CImageBase* src, const zCRect* area, Plain&& plain,
                     Coded&& coded) {
    if (!dst || !src) return kBadParameter;
    bool recode = false;
    if (dst->IsCompressed()) {
        const zResult decoded = dst->Decompress();
        if (decoded != kSuccess) return decoded;
        recode = true;
    }
    {
        CImNav dstNav(dst, area);
        if (!dstNav.valid) return kOutOfMemory;
        zResult result;
        if (src->IsCompressed()) {
            result = coded(&dstNav, src);
        } else {
            CImNav srcNav(src, area);
            if (!srcNav.valid) return kOutOfMemory;
            result = plain(&dstNav, &srcNav);
        }
        if (result != kSuccess) return result;
    }
    return recode ? dst->Compress() : kSuccess;
}
