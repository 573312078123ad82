#pragma once
// Small images filled from tables and read back as plain vectors.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"

namespace imagetest {

// Stores the values row after row into an image of that many, through a navigator
// of the image's depth.
template <class Nav, class Value>
void FillAs(CImageBase& image, const std::vector<Value>& values) {
    Nav nav(&image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x) nav.At(x, y) = values[size_t(y) * nav.width + x];
}

// Every value of a plain image, row after row.
template <class Nav, class Value>
std::vector<Value> ReadAs(CImageBase* image) {
    std::vector<Value> out;
    Nav nav(image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x) out.push_back(nav.At(x, y));
    return out;
}

inline void Fill(CImage& image, const std::vector<CPixel>& pixels) { FillAs<CImNav>(image, pixels); }

inline std::unique_ptr<CImage> MakeImage(int32_t w, int32_t h, const std::vector<CPixel>& pixels) {
    auto image = std::make_unique<CImage>(w, h);
    FillAs<CImNav>(*image, pixels);
    return image;
}

inline std::unique_ptr<CImage8> MakeImage8(int32_t w, int32_t h, const std::vector<uint8_t>& values) {
    auto image = std::make_unique<CImage8>(w, h);
    FillAs<CImNav8>(*image, values);
    return image;
}

inline std::vector<CPixel> Pixels(CImageBase* image) { return ReadAs<CImNav, CPixel>(image); }
inline std::vector<uint8_t> Pixels8(CImageBase* image) { return ReadAs<CImNav8, uint8_t>(image); }

// Repeatable pseudo-random words.
inline std::vector<uint32_t> Noise(size_t count, uint32_t seed) {
    std::vector<uint32_t> words(count);
    uint32_t state = seed;
    for (uint32_t& w : words) {
        state = state * 1664525u + 1013904223u;
        w = state ^ (state >> 13);
    }
    return words;
}

// A repeatable pattern with runs of many lengths, literals between them and (for
// 32-bit) transparent pixels of varied colours.
inline std::vector<uint8_t> RunPattern8(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint8_t> out;
    uint32_t state = seed;
    uint8_t value = 0;
    int32_t left = 0;
    for (int64_t i = 0; i < int64_t(w) * h; ++i) {
        if (left == 0) {
            state = state * 1664525u + 1013904223u;
            left = 1 + int32_t((state >> 24) % ((state >> 8) & 1 ? 3 : 200));
            value = uint8_t(state >> 13);
        }
        out.push_back(value);
        --left;
    }
    return out;
}

inline std::vector<CPixel> RunPattern32(int32_t w, int32_t h, uint32_t seed) {
    std::vector<CPixel> out;
    uint32_t state = seed;
    for (uint8_t v : RunPattern8(w, h, seed)) {
        state = state * 1664525u + 1013904223u;
        // Every fourth value is transparent with a colour that changes per pixel.
        out.push_back((v & 3) == 0 ? (state & 0x00FFFFFFu) : (0x40000000u | v * 0x010203u | (v << 24)));
    }
    return out;
}

}  // namespace imagetest
