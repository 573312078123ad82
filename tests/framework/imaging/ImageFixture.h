/*
 * Moves pixels between images and plain vectors in row order, so tests can compare whole pictures
 * at once.
 */
#pragma once
// Small 32-bit images filled from and read back into plain word arrays.

#include <cstdint>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

namespace imagetest {

// The vector needs at least width * height words, as its size is not checked.
inline void Fill(CImage& image, const std::vector<uint32_t>& words) {
    CImNav nav(&image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y) {
        for (int32_t x = 0; x < nav.width; ++x) nav.At(x, y) = words[size_t(y) * nav.width + x];
    }
}

inline std::vector<uint32_t> Read(CImage& image) {
    CImNav nav(&image, nullptr);
    std::vector<uint32_t> words;
    for (int32_t y = 0; y < nav.height; ++y) {
        for (int32_t x = 0; x < nav.width; ++x) words.push_back(nav.At(x, y));
    }
    return words;
}

// Repeatable pseudo-random words.
inline std::vector<uint32_t> Noise(size_t count, uint32_t seed) {
    std::vector<uint32_t> words(count);
    uint32_t state = seed;
    for (uint32_t& w : words) {
        // The state wraps at 32 bits; the shift then mixes higher bits into the low ones, which
        // repeat quickly in this kind of generator.
        state = state * 1664525u + 1013904223u;
        w = state ^ (state >> 13);
    }
    return words;
}

}  // namespace imagetest
