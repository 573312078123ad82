/*
 * Chooses the vector form of the sheen row at run time and finishes with the scalar one.
 */
#include "app/paint/render/SheenRow.h"

#include "framework/imaging/pixel/SimdLevel.h"

void SheenOverRow(uint32_t* sheen, const CPixel* colours, const uint32_t* pairs, const CPixel* over, int32_t count,
                  uint32_t paperPair, int32_t opA, int32_t bareWeight) {
    int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (ActiveSimdLevel() >= SimdLevel::kAvx2)
        i = sheen_row_detail::SheenOverRowAvx2(sheen, colours, pairs, over, count, paperPair, opA, bareWeight);
#endif
    // With count 21 the AVX2 form returns 16, leaving five pixels here; without it the loop starts
    // at 0.
    for (; i < count; ++i) sheen[i] = SheenOver(sheen[i], colours[i], pairs[i], over[i], paperPair, opA, bareWeight);
}
