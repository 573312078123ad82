#include "tests/support/WindowPixels.h"

#include <algorithm>
#include <cstdlib>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

bool ReadImagePixels(CImage* image, const zCRect& area, std::vector<uint32_t>* pixels) {
    if (!image || (image->IsCompressed() && image->Decompress() != kSuccess)) {
        pixels->clear();
        return false;
    }
    // The whole image, its first pixel the window's top left.
    CImNav nav(image, nullptr);
    if (!nav.valid || !nav.first || area.IsEmpty() || area.left < 0 || area.top < 0 || area.right > nav.width ||
        area.bottom > nav.height) {
        pixels->clear();
        return false;
    }
    // A buffer read into before keeps its storage. The vector's own members are left out
    // of the loop: the test programs build them unoptimised, and the linker may keep
    // their copy.
    const size_t count = static_cast<size_t>(area.right - area.left) * (area.bottom - area.top);
    if (pixels->size() != count) pixels->resize(count);
    uint32_t* out = pixels->data();
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const CPixel* row = nav.Row(y);
        for (int32_t x = area.left; x < area.right; ++x) *out++ = row[x] | 0xFF000000u;
    }
    return true;
}

std::vector<int32_t> PixelChange(const std::vector<uint32_t>& with, const std::vector<uint32_t>& without) {
    std::vector<int32_t> change(std::min(with.size(), without.size()));
    const uint32_t* a = with.data();
    const uint32_t* b = without.data();
    int32_t* out = change.data();
    for (size_t i = 0; i < change.size(); ++i) {
        int32_t c = 0;
        for (int shift : {0, 8, 16})
            c = std::max(c, std::abs(static_cast<int32_t>((a[i] >> shift) & 0xFF) -
                                     static_cast<int32_t>((b[i] >> shift) & 0xFF)));
        out[i] = c;
    }
    return change;
}
