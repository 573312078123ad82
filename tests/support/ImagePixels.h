#pragma once
// The pixels of a loaded image, row after row without the rows' padding.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/imaging/image/CImage.h"

template <class Pixel>
std::vector<Pixel> PixelsOf(CImageBase& image) {
    std::vector<Pixel> out;
    void* p = nullptr;
    if (image.LockPixels(&p) != kSuccess || !p) return out;
    for (int32_t y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const Pixel*>(static_cast<const uint8_t*>(p) + y * image.rowBytes);
        out.insert(out.end(), row, row + image.width);
    }
    EXPECT_EQ(kSuccess, image.UnlockPixels());
    return out;
}
