/*
 * Keeps one process-wide list of image addresses and their counts, searched by address on each
 * call. An image is listed only while its count is 1 or more, so a count of 0 and an unlisted
 * image mean the same. The list has no lock of its own, so calls must not overlap.
 */
#include "app/paint/layer/GrainImageShare.h"

#include "framework/core/containers/zCArray.h"
#include "framework/imaging/image/CImage8.h"

namespace {

struct GrainReference {
    CImage8* image;
    int32_t count;
};

// Few images are shared at a time (one per paper), so a linear search is enough.
zCArray<GrainReference>& References() {
    static zCArray<GrainReference> references;
    return references;
}

int32_t IndexOf(const CImage8* image) {
    zCArray<GrainReference>& refs = References();
    for (int32_t i = 0; i < refs.size; ++i) {
        if (refs.data[i].image == image) return i;
    }
    return -1;
}

}  // namespace

zResult RetainGrainImage(CImage8* image) {
    if (!image) return kSuccess;
    const int32_t index = IndexOf(image);
    if (index >= 0) {
        ++References().data[index].count;
        return kSuccess;
    }
    return References().Add(GrainReference{image, 1});
}

void ReleaseGrainImage(CImage8* image) {
    const int32_t index = image ? IndexOf(image) : -1;
    if (index < 0) return;
    zCArray<GrainReference>& refs = References();
    if (--refs.data[index].count > 0) return;
    // The entry goes before the image is deleted, since a later image may be given the same
    // address.
    refs.RemoveAt(index, 1);
    if (refs.size == 0) refs.RemoveAll();
    if (image->held == 0) delete image;
}

int32_t GrainImageReferences(const CImage8* image) {
    const int32_t index = IndexOf(image);
    return index >= 0 ? References().data[index].count : 0;
}
