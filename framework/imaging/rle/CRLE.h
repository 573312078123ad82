#pragma once
// A run-length block of 32-bit CPixel words: a 32-bit image's pixels kept coded. Runs
// have no length limit within a row, and transparent pixels join one repeat run
// whatever their colour (the run keeps the first one's). Read it with Seek and Next
// (CRLEBlockT) or sample it with a CRLESampler.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/imaging/pixel/CPixel.h"
#include "framework/imaging/rle/CRLEBlockT.h"

class CImageBase;
class CImNav;

class CRLE : public CRLEBlockT<CPixel> {
public:
    CRLE() = default;
    ~CRLE() override = default;

    // Words the block will need for the navigator's area: the coded size with its
    // spare word, or the raw size when coding does not pay.
    int32_t EstimateSize(const CImNav& nav);
    // The same over a whole image; an image without pixels gives width x height.
    int32_t EstimateImageSize(CImageBase* image);

    // Replaces the content with the area's pixels, raw or coded. 6 for a navigator that
    // is not valid or not 32-bit, 5 when memory runs out.
    zResult Encode(const CImNav& nav);
    // The same over a whole image; 5 when no navigator can be opened on it.
    zResult EncodeImage(CImageBase* image);
    // Writes the coded form into a block already sized by the estimate; 6 when a run
    // would not fit.
    zResult EncodeRows(const CImNav& nav);
};
