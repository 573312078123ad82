#pragma once
// A paint cell written field by field, for the tools' per-cell law tests.

#include <cstdint>

#include "app/paint/cell/CPaintCell.h"

namespace tooltest {

inline CPaintCell Cell(uint32_t colour, uint16_t amount = 0, uint16_t wetness = 0, uint8_t gloss = 0,
                       uint8_t sheen = 0) {
    CPaintCell c{};
    c.colour = colour;
    c.amount = amount;
    c.wetness = wetness;
    c.gloss = gloss;
    c.sheen = sheen;
    return c;
}

}  // namespace tooltest
