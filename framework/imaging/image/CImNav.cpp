#include "framework/imaging/image/CImNav.h"

#include <algorithm>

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
    // std::fill_n takes the width once: a store through row could otherwise change it.
    const CPixel v = value;
    for (int32_t y = 0; y < height; ++y) std::fill_n(Row(y), width, v);
}
