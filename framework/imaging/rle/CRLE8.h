#pragma once
// A run-length block of 8-bit values: an 8-bit image's pixels, or one byte channel of
// a 32-bit image (widget masks, shadows and cut-outs keep their alpha this way). The
// block is raw or coded, whichever is smaller by the 80 % rule; readers walk either
// form with Seek and Next (CRLEBlockT) or sample it with a CRLE8Sampler.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/imaging/rle/CRLEBlockT.h"

class CImageBase;
class CImNav;
class CImNav8;

class CRLE8 : public CRLEBlockT<unsigned char> {
public:
    CRLE8() = default;
    ~CRLE8() override = default;

    // A zero-filled raw block of width x height bytes for the caller to fill.
    zResult AllocateRaw(int32_t newWidth, int32_t newHeight);

    // Bytes the block will need for the navigator's area: the coded size with its
    // spare byte, or the raw size when coding does not pay.
    int32_t EstimateSize(const CImNav8& nav);
    // The same for one byte of each 32-bit pixel: alpha when fromAlpha, else green.
    int32_t EstimateChannelSize(const CImNav& nav, int32_t fromAlpha);
    // The same over a whole image; an image without pixels gives width x height.
    int32_t EstimateImageSize(CImageBase* image);
    int32_t EstimateImageChannelSize(CImageBase* image, int32_t fromAlpha);

    // Replaces the content with the area's pixels, raw or coded. 6 for a navigator that
    // is not valid or not of the right depth, 5 when memory runs out.
    zResult Encode(const CImNav8& nav);
    zResult EncodeChannel(const CImNav& nav, int32_t fromAlpha);
    // The same over a whole image; 5 when no navigator can be opened on it.
    zResult EncodeImage(CImageBase* image);
    zResult EncodeImageChannel(CImageBase* image, int32_t fromAlpha);

    // Writes the coded form into a block already sized by the estimate; 6 when a run
    // would not fit.
    zResult EncodeRows(const CImNav8& nav);
    zResult EncodeChannelRows(const CImNav& nav, int32_t fromAlpha);
};
