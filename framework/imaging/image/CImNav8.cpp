/*
 * Fills an 8-bit area row by row, leaving row padding untouched.
 */
#include "framework/imaging/image/CImNav8.h"

#include <cstring>

void CImNav8::Fill(uint8_t value) {
    for (int32_t y = 0; y < height; ++y) std::memset(Row(y), value, size_t(width));
}
