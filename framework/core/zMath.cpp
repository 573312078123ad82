/*
 * Fills the sine and cosine table, with angles in radians, that LookupSinCos interpolates from.
 */
#include "framework/core/zMath.h"

#include <cmath>

SinCosEntry SinCosTable[kSinCosEntries];

void InitSinCosTable() {
    for (int32_t i = 0; i < kSinCosEntries; ++i) {
        float angle = static_cast<float>(i) * 6.2831855f / 7999.0f;
        SinCosTable[i] = {std::sin(angle), std::cos(angle)};
    }
}
