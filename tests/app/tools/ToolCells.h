#pragma once
// A paint cell written field by field and a tool set up on a flat profile, for the
// tools' per-cell law tests, a map's cells as a list, and a tool's property list read as (string id, kind) pairs.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/paint/cell/CPaintCell.h"
#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/base/CToolProperty.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/support/Unpacked.h"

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

// Every cell of a map, row by row; missing cells read as empty ones.
inline std::vector<CPaintCell> MapCells(CPaintCellMap& map) {
    std::vector<CPaintCell> out;
    CPaintCellNav nav(&map);
    for (int32_t y = 0; y < map.Height(); ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < map.Width(); ++x) {
            const CPaintCell* c = nav.Next(1);
            out.push_back(c ? *c : CPaintCell{});
        }
    }
    return out;
}

// Every field of a law's result against the expected cell; a failure names the case.
inline void ExpectCell(const CPaintCell& got, const CPaintCell& want, const char* name) {
    EXPECT_EQ(Unpacked(got.colour), Unpacked(want.colour)) << name << " " << std::hex << got.colour;
    EXPECT_EQ(Unpacked(got.amount), Unpacked(want.amount)) << name;
    EXPECT_EQ(Unpacked(got.wetness), Unpacked(want.wetness)) << name;
    EXPECT_EQ(got.gloss, want.gloss) << name;
    EXPECT_EQ(got.sheen, want.sheen) << name;
}

// A tool whose law sees a flat profile (curve a = 1 everywhere), one paint in every load
// cell of both tracks, one pressure and a relief from 0 to `grainMax`, away from the dab
// ends, so a law's figures follow from the cell alone.
template <class Tool>
struct FlatLaw {
    Tool tool;
    FlatLaw(const CWidePaintCell& paint, float pressure, int32_t grainMax = 0) {
        for (int32_t i = 0; i < kCurvePoints; ++i) tool.curves[i * 2] = 1;
        for (CStrokeTrack* t : {&tool.previousTrack, &tool.currentTrack}) {
            for (CWidePaintCell& e : t->load) e = paint;
            t->grainMin = 0;
            t->grainMax = grainMax;
            t->sample.pressure = pressure;
        }
        tool.dabKind = -1;
    }
    // The law on one cell in the middle of a full-width, fully covered dab.
    CPaintCell Apply(CPaintCell c, int32_t grain = 0) {
        zCFPoint position(0.5f, 0.5f);
        tool.ApplyToCell(&c, grain, &position, 120, 256);
        return c;
    }
};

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
