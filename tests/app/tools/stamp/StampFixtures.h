#pragma once
// A small map, grain and stencil mask to stamp on, and a tool whose law records every
// call and marks the cell, so tests can see which cells a dab covered and how.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/tools/base/CToolBase.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/FakeStrokeCanvas.h"

namespace stamptest {

struct LawCall {
    int32_t x;
    int32_t y;
    int32_t grain;
    zCFPoint position;
    float width;
    int32_t coverage;
    int32_t kind;
};

struct Dab {
    int32_t kind;
    zCFPoint a0, a1, b0, b1;
    int32_t mode;
    zCFPoint pivot;
};

// Fixed brush size, the shared stamping and rasteriser, a law that records.
class RecordingTool : public CToolBase {
public:
    explicit RecordingTool(CPaintCellMap* map_ = nullptr) : map(map_) { toolId = kToolPencil; }

    void DeriveSettings() override {}
    float GetMinSize() override { return 1.0f; }
    float GetMaxSize() override { return 100.0f; }
    float GetSpacingForSize(float) override { return 2.0f; }
    float GetBrushSize(float) override { return brushSize; }

    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override {
        int32_t x = -1, y = -1;
        if (map) Locate(cell, x, y);
        calls.push_back(LawCall{x, y, grain, *position, width, coverage, dabKind});
        cell->amount = static_cast<uint16_t>(cell->amount + coverage + 1);
    }
    zResult RasteriseSegment(CPaintTarget* target, int32_t mode, zCFPoint& pivot) override {
        dabs.push_back(Dab{dabKind, previousTrack.edge0, previousTrack.edge1, currentTrack.edge0, currentTrack.edge1,
                           mode, pivot});
        return CToolBase::RasteriseSegment(target, mode, pivot);
    }

    // The map position of a cell pointer (tiles are 128 x 128).
    void Locate(const CPaintCell* cell, int32_t& x, int32_t& y) {
        for (int32_t t = 0; t < 64; ++t) {
            CPaintCellMap::CPaintCellTile* tile = map->GetTile(t, 1);
            if (!tile || !tile->pixels) continue;
            const auto* first = static_cast<const CPaintCell*>(tile->pixels);
            const ptrdiff_t i = cell - first;
            if (i < 0 || i >= 128 * 128) continue;
            x = (t % map->Columns()) * 128 + static_cast<int32_t>(i % 128);
            y = (t / map->Columns()) * 128 + static_cast<int32_t>(i / 128);
            return;
        }
    }

    CPaintCellMap* map;
    float brushSize = 10.0f;
    std::vector<LawCall> calls;
    std::vector<Dab> dabs;
};

// A map and a paint target over it with a flat grain (value 0) unless set.
struct Surface {
    CPaintCellMap map;
    std::unique_ptr<CPaintCellNav> nav;
    CImage8 grainImage;
    std::unique_ptr<CImNav8> grainNav;
    CPaintTarget target;
    FakeStrokeCanvas canvas;

    Surface(int32_t w, int32_t h, int32_t grainW = 4, int32_t grainH = 4) : grainImage(grainW, grainH) {
        EXPECT_EQ(map.SetSize(w, h), kSuccess);
        nav = std::make_unique<CPaintCellNav>(&map);
        grainNav = std::make_unique<CImNav8>(&grainImage, nullptr);
        for (int32_t y = 0; y < grainH; ++y)
            for (int32_t x = 0; x < grainW; ++x) grainNav->At(x, y) = 0;
        target.cells = nav.get();
        target.grain = grainNav.get();
        target.grainStrength = 256;
        target.grainStep = 65536;
        canvas.width = w;
        canvas.height = h;
    }

    // Cells the law reached, by position, with their coverage.
    static std::map<std::pair<int32_t, int32_t>, int32_t> Covered(const std::vector<LawCall>& calls) {
        std::map<std::pair<int32_t, int32_t>, int32_t> out;
        for (const LawCall& c : calls) out[{c.x, c.y}] = c.coverage;
        return out;
    }
};

inline void SetQuad(CToolBase& tool, zCFPoint a0, zCFPoint a1, zCFPoint b0, zCFPoint b1) {
    tool.previousTrack.edge0 = a0;
    tool.previousTrack.edge1 = a1;
    tool.currentTrack.edge0 = b0;
    tool.currentTrack.edge1 = b1;
}

}  // namespace stamptest
