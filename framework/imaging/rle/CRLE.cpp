/*
 * Connects 32-bit navigators to the coder in CRLEBlockT: a small functor hands it row pointers, so
 * the base templates need not know the navigator type. The whole-image forms open a navigator on
 * the image and pass it to the navigator forms.
 */
#include "framework/imaging/rle/CRLE.h"

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImageBase.h"

namespace {

struct PixelRows {
    const CImNav& nav;
    const CPixel* operator()(int32_t y) const { return nav.Row(y); }
};

bool Readable(const CImNav& nav) { return nav.valid && nav.bytesPerPixel == 4; }

}  // namespace

int32_t CRLE::EstimateSize(const CImNav& nav) {
    if (!Readable(nav)) return nav.width * nav.height;
    return EstimateFrom(PixelRows{nav}, nav.width, nav.height);
}

int32_t CRLE::EstimateImageSize(CImageBase* image) {
    if (!image) return 0;
    CImNav nav(image, nullptr);
    // Checked before EstimateSize, so that the answer comes from the image's own dimensions and
    // not from an invalid navigator's.
    if (!nav.valid) return image->width * image->height;
    return EstimateSize(nav);
}

zResult CRLE::Encode(const CImNav& nav) {
    if (!Readable(nav)) return kBadParameter;
    return EncodeFrom(PixelRows{nav}, nav.width, nav.height);
}

zResult CRLE::EncodeImage(CImageBase* image) {
    CImNav nav(image, nullptr);
    if (!nav.valid) return kOutOfMemory;
    return Encode(nav);
}

zResult CRLE::EncodeRows(const CImNav& nav) {
    if (!Readable(nav)) return kBadParameter;
    return EncodeRowsFrom(PixelRows{nav}, nav.width, nav.height);
}
