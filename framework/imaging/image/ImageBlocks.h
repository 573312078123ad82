#pragma once
// Reaching the run-length block of an image kept coded, whatever its depth.

#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/rle/CRLE.h"
#include "framework/imaging/rle/CRLE8.h"

// Calls f(block) with the image's CRLE or CRLE8 and answers true, or answers false when
// the image holds no block with pixels in it.
template <class F>
inline bool WithImageBlock(CImageBase* image, F&& f) {
    if (auto* image32 = dynamic_cast<CImage*>(image)) {
        CRLE* block = image32->block;
        if (!block || block->width <= 0 || block->height <= 0 || !block->data) return false;
        f(*block);
        return true;
    }
    if (auto* image8 = dynamic_cast<CImage8*>(image)) {
        CRLE8* block = image8->block;
        if (!block || block->width <= 0 || block->height <= 0 || !block->data) return false;
        f(*block);
        return true;
    }
    return false;
}
