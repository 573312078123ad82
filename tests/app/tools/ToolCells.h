#pragma once
// A paint cell written field by field, for the tools' per-cell law tests, and a tool's
// property list read as (string id, kind) pairs.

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

using IdKinds = std::vector<std::pair<uint32_t, int32_t>>;

// The tool's property records in order, deleted once read; a failed call reads as no list.
inline IdKinds PropertyIdsAndKinds(CToolBase& tool) {
    zCArray<CToolProperty*> list;
    const bool listed = tool.GetPropertyList(&list) == 0;
    IdKinds pairs;
    for (int32_t i = 0; i < list.size; ++i) {
        if (listed) pairs.emplace_back(list.data[i]->stringId, list.data[i]->kind);
        delete list.data[i];
    }
    return pairs;
}

}  // namespace tooltest
