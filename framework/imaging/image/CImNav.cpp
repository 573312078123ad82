#include "framework/imaging/image/CImNav.h"

int32_t CImNav::HasTransparency() const {
    for (int32_t y = 0; y < height; ++y) {
        const CPixel* row = Row(y);
        for (int32_t x = 0; x < width; ++x) {
            if ((row[x] >> 24) < 255) return 1;
        }
    }
    return 0;
}

void CImNav::Fill(const CPixel& value) {
    const CPixel v = value;
    for (int32_t y = 0; y < height; ++y) {
        CPixel* row = Row(y);
        for (int32_t x = 0; x < width; ++x) row[x] = v;
    }
}
