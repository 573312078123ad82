#pragma once
// The gloss-and-sheen row of a render pass: each pixel's pair ((gloss << 16) |
// sheen) moves toward the paint's pair by how much of the paint shows. The row
// form takes many pixels at a time; every pixel comes out as SheenOver gives
// it, at every SimdLevel.

#include <cstdint>

#include "framework/imaging/pixel/CPixel.h"

// The row's pair s after a pixel of paint colour c with pair R, whose paint
// over the paper is t, in a layer of alpha scale opA (LayerAlphaScale) on a
// paper of pair paperPair. A clear colour (alpha 0) shows only the paper, and
// moves the pair as a pixel without a cell does: by bareWeight (the paper's
// coverage times the layer's, k1) when the paper shows at all. So a missing
// tile and a tile of empty cells give the same pair. Wrapping 32-bit
// arithmetic; both halves of a pair move in one word.
inline uint32_t SheenOver(uint32_t s, CPixel c, uint32_t R, CPixel t, uint32_t paperPair, int32_t opA,
                          int32_t bareWeight) {
    const uint32_t ca = c >> 24;
    const uint32_t a2 = (ca * 257 + (ca >> 1)) >> 8;
    const uint32_t ta = t >> 24;
    const uint32_t tw = ca != 0   ? ((ta * 257 + (ta >> 1)) * static_cast<uint32_t>(opA)) >> 16
                        : ta != 0 ? static_cast<uint32_t>(bareWeight)
                                  : 0u;
    const uint32_t q = (paperPair + (((R - paperPair) * a2) >> 8)) & 0xFF00FFu;
    return (s + (((q - s) * tw) >> 8)) & 0xFF00FFu;
}

// sheen[i] = SheenOver(sheen[i], colours[i], pairs[i], over[i], paperPair,
// opA, bareWeight), for i < count.
void SheenOverRow(uint32_t* sheen, const CPixel* colours, const uint32_t* pairs, const CPixel* over, int32_t count,
                  uint32_t paperPair, int32_t opA, int32_t bareWeight);

namespace sheen_row_detail {
// The AVX2 form; call only where the processor has AVX2. Returns how many
// pixels it did (whole steps of 8); the caller does the rest.
int32_t SheenOverRowAvx2(uint32_t* sheen, const CPixel* colours, const uint32_t* pairs, const CPixel* over,
                         int32_t count, uint32_t paperPair, int32_t opA, int32_t bareWeight);
}  // namespace sheen_row_detail
