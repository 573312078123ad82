#pragma once
// Small images for the two-source pixel operations: filled from and read back into
// row-major lists, and the pairs of pixels worth sweeping.

#include <cstdint>
#include <vector>

#include "framework/imaging/image/CImNavBase.h"
#include "framework/imaging/image/CImageBase.h"
#include "framework/imaging/pixel/CPixel.h"

namespace pairtest {

template <class P>
void Put(CImageBase& image, const std::vector<P>& pixels) {
    CImNavOf<P> nav(&image, nullptr);
    size_t i = 0;
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x) nav.At(x, y) = pixels[i++];
}

template <class P>
std::vector<P> Get(CImageBase& image) {
    CImNavOf<P> nav(&image, nullptr);
    std::vector<P> pixels;
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x) pixels.push_back(nav.At(x, y));
    return pixels;
}

// Every top alpha class (transparent, translucent, opaque) against varied channels;
// the three channels of a pixel differ so that a mixed-up channel shows.
struct Pairs {
    std::vector<CPixel> top, bottom;
};

inline Pairs SweepPairs() {
    static const uint32_t alphas[] = {0, 1, 64, 127, 128, 200, 254, 255};
    static const uint32_t values[] = {0, 1, 2, 63, 127, 128, 129, 200, 254, 255};
    Pairs p;
    uint32_t n = 0;
    for (uint32_t a : alphas)
        for (uint32_t t : values)
            for (uint32_t c : values) {
                ++n;
                const uint32_t bottomAlpha = alphas[(n * 3) % 8];
                p.top.push_back((a << 24) | (t << 16) | ((255 - t) << 8) | ((t * 37 + n) & 0xFF));
                p.bottom.push_back((bottomAlpha << 24) | (c << 16) | (((c * 11 + n) & 0xFF) << 8) | (255 - c));
            }
    return p;  // 800 pairs
}

}  // namespace pairtest
