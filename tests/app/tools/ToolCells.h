#pragma once
// A paint cell written field by field, for the tools' per-cell law tests, and a tool's
// property list read as (string id, kind) pairs.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/paint/cell/CPaintCell.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/base/CToolProperty.h"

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

// Every field of a law's result against the expected cell; a failure names the case.
inline void ExpectCell(const CPaintCell& got, const CPaintCell& want, const char* name) {
    EXPECT_EQ(got.colour, want.colour) << name << " " << std::hex << got.colour;
    EXPECT_EQ(got.amount, want.amount) << name;
    EXPECT_EQ(got.wetness, want.wetness) << name;
    EXPECT_EQ(got.gloss, want.gloss) << name;
    EXPECT_EQ(got.sheen, want.sheen) << name;
}

using IdKinds = std::vector<std::pair<uint32_t, int32_t>>;

// The tool's property controls in order; a failed call reads as no list.
inline IdKinds PropertyIdsAndKinds(CToolBase& tool) {
    zCArray<CToolProperty> list;
    IdKinds pairs;
    if (tool.GetPropertyList(&list) != 0) return pairs;
    for (int32_t i = 0; i < list.size; ++i)
        pairs.emplace_back(list.data[i].stringId, static_cast<int32_t>(list.data[i].kind));
    return pairs;
}

}  // namespace tooltest
