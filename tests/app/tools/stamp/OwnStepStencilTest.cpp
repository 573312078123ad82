/*
 * Drives smudge, airbrush and glitter gun strokes over a map whose left part is under a stencil,
 * then checks which cells changed. Each tool gets its own surface, mask and scratch map, a first
 * segment at x 31 and six steps to the left, into the shielded columns. Afterwards the shielded
 * cells must be byte for byte as painted, some other cell must have changed, and the scratch map
 * must hold a tile.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "app/tools/airbrush/CAirBrushNew.h"
#include "app/tools/glitter/CGlitterGun.h"
#include "app/tools/smudge/CSmudgeNew.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/app/tools/ToolCells.h"
#include "tests/app/tools/stamp/StampFixtures.h"
#include "tests/support/FakeToolHost.h"

namespace {

// The tools that change cells by their own step, not the per-cell law, keep the stencil
// rule too: wholly covered cells stay as they were, and a partly covered cell has its
// tile kept in the scratch map.
TEST(OwnStepStencil, CoveredCellsStayAndPartlyCoveredTilesAreKept) {
    FakeToolHost host;
    host.colour = 0xFF2080F0;
    const struct {
        const char* name;
        std::function<std::unique_ptr<CToolBase>()> make;
    } tools[] = {
        {"smudge", [] { return std::unique_ptr<CToolBase>(new CSmudgeNew()); }},
        {"airbrush", [] { return std::unique_ptr<CToolBase>(new CAirBrushNew()); }},
        {"glitter gun", [] { return std::unique_ptr<CToolBase>(new CGlitterGun()); }},
    };
    for (const auto& t : tools) {
        stamptest::Surface s(64, 40);
        CPaintCellMap scratch(64, 40);
        CPaintCellNav scratchNav(&scratch);
        CImage8 maskImage(64, 40);
        CImNav8 mask(&maskImage, nullptr);
        mask.Fill(0);
        // Columns 0..29 shielded, 30..33 partly covered.
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 34; ++x) mask.At(x, y) = x < 30 ? 255 : 100;
        // The target only points at the scratch navigator and the mask, so both must live until
        // the last segment is done.
        s.target.scratchCells = &scratchNav;
        s.target.stencilMask = &mask;
        CPaintCellNav nav(&s.map);
        // The two colours meet at x 32, inside the partly covered columns. Smudging needs such a
        // border, since dragging one uniform paint over itself could leave nothing to see.
        for (int32_t y = 0; y < 40; ++y) {
            nav.MoveTo(0, y);
            for (int32_t x = 0; x < 64; ++x)
                *nav.Next(0) = tooltest::Cell(x < 32 ? 0xFF102030 : 0xFFE0C0A0, 20, 9000, 40, 40);
        }
        std::unique_ptr<CToolBase> tool = t.make();
        // For the smudge tool this is a diameter of 3 + 147 x 0.2 = 32.4 cells, so the dabs reach
        // shielded, partly covered and open columns alike.
        tool->size = 0.2f;
        // The stamp methods are called without BeginStroke, so both tracks are given a sample and
        // a direction by hand, pointing left like the steps below.
        for (CStrokeTrack* track : {&tool->previousTrack, &tool->currentTrack}) {
            track->sample = CStrokeSample(31, 20, 1, 1, 0, 1);
            track->direction = zCFPoint(-1, 0);
        }
        zCRect rect;
        ASSERT_EQ(tool->StampFirstSegment(&s.canvas, &s.target, rect), 0);
        tool->dabCount = 1;
        for (int32_t step = 1; step <= 6; ++step) {
            tool->previousTrack.sample = tool->currentTrack.sample;
            tool->currentTrack.sample = CStrokeSample(31 - step, 20, 1, 1, 0, 1);
            ASSERT_EQ(tool->StampSegment(&s.canvas, &s.target, rect), 0) << t.name;
        }
        int32_t changed = 0;
        for (int32_t y = 0; y < 40; ++y) {
            nav.MoveTo(0, y);
            for (int32_t x = 0; x < 64; ++x) {
                const CPaintCell c = *nav.Next(1);
                const CPaintCell before = tooltest::Cell(x < 32 ? 0xFF102030 : 0xFFE0C0A0, 20, 9000, 40, 40);
                const bool same = std::memcmp(&c, &before, sizeof c) == 0;
                if (x < 30) {
                    EXPECT_TRUE(same) << t.name << " " << x << "," << y;
                } else if (!same) {
                    ++changed;
                }
            }
        }
        // Guards against a tool that paints nothing, which would pass the check on shielded cells
        // without testing the stencil.
        EXPECT_GT(changed, 0) << t.name;
        // The scratch map starts without paint, so a tile found here was put there during the
        // stroke.
        EXPECT_NE(scratch.GetTile(0, 1), nullptr) << t.name;
    }
}

}  // namespace
