/*
 * Runs complete strokes for several tools at the size settings 0.01 and 10 and requires two runs
 * to give identical cells. Stroke builds a new surface and tool each time, takes the tool through
 * begin, continue and end along a diagonal path, and returns the finished cells. The fake clock is
 * shared and not reset, so the second run starts at a later time than the first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/tools/airbrush/CAirBrushNew.h"
#include "app/tools/glitter/CGlitterGun.h"
#include "app/tools/roller/CPaintRoller.h"
#include "app/tools/smudge/CPaletteKnifeNew.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/app/tools/ToolCells.h"
#include "tests/app/tools/stamp/StampFixtures.h"
#include "tests/support/FakeToolHost.h"

namespace {

// Strokes at the smallest and the largest size setting, entering the painting from
// outside and leaving it across the opposite corner, on a painted map that is much
// smaller than the brush: every tool stays inside its map and its own buffers (the
// sanitizer sees any overrun) and replays its stroke exactly.
std::vector<CPaintCell> Stroke(const std::function<std::unique_ptr<CToolBase>()>& make, float size,
                               host::FakeClock& clock) {
    stamptest::Surface s(200, 120, 8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) s.grainNav->At(x, y) = static_cast<uint8_t>((x * 37 + y * 91) & 255);
    s.target.grainStrength = -96;
    s.target.grainStep = 50000;
    CPaintCellNav nav(&s.map);
    // The largest colour value is 199 x 1000 + 119 = 199119, which fits in 24 bits, so alpha stays
    // 0xFF and no two cells share a colour.
    for (int32_t y = 0; y < 120; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < 200; ++x)
            *nav.Next(0) = tooltest::Cell(0xFF000000u | static_cast<uint32_t>(x * 1000 + y), static_cast<uint16_t>(x * 7),
                                          (x + y) % 2 ? 20000 : 0, 30, 60);
    }
    std::unique_ptr<CToolBase> tool = make();
    tool->SetSize(size);
    const CStrokeSample path[] = {{-30, -20, 0.4f, 0.5f, 0.3f, 1}, {60, 40, 0.9f, 0.8f, 0.3f, 1},
                                  {150, 90, 1.0f, 1.0f, 0.3f, 1}, {230, 140, 0.6f, 0.6f, 0.3f, 1}};
    CStrokeSample first = path[0];
    EXPECT_EQ(tool->BeginStroke(&s.canvas, &s.target, first), 0);
    for (int32_t i = 1; i < 24; ++i) {
        // t runs along the three path segments, k picks the segment and f the place in it. At i =
        // 10, t is about 1.30, so k = 1 and x is about 60 + 90 x 0.30 = 87. At i = 23, t is 3; k
        // is held at 2 so that k + 1 stays inside the array, and f = 1 gives the last point.
        const float t = static_cast<float>(i) / 23 * 3;
        const auto k = std::min(static_cast<int32_t>(t), 2);
        const float f = t - static_cast<float>(k);
        // Only the position is interpolated. Pressure and altitude keep the values of the
        // segment's starting point, so they jump where a new segment begins.
        CStrokeSample sample(path[k].x + (path[k + 1].x - path[k].x) * f, path[k].y + (path[k + 1].y - path[k].y) * f,
                             path[k].pressure, path[k].altitude, 0.3f, 1);
        // Time moves before each sample, so tools that depend on elapsed time see 20 ms a step.
        clock.AdvanceMilliseconds(20);
        EXPECT_EQ(tool->ContinueStroke(&s.canvas, &s.target, sample, 1), 0);
    }
    CStrokeSample last = path[3];
    EXPECT_EQ(tool->EndStroke(&s.canvas, &s.target, last), 0);
    std::vector<CPaintCell> out;
    for (int32_t y = 0; y < 120; ++y) {
        nav.MoveTo(0, y);
        // The read pointer is used without a null test because every cell was written before the
        // stroke.
        for (int32_t x = 0; x < 200; ++x) out.push_back(*nav.Next(1));
    }
    return out;
}

TEST(ExtremeSizes, ToolsStayInsideTheirMapsAndBuffers) {
    host::FakeClock clock(1000000);
    FakeToolHost host;
    host.colour = 0xFF30A040;
    // The table holds makers rather than tools, since state left in a tool by the first stroke
    // could change the second.
    const struct {
        const char* name;
        std::function<std::unique_ptr<CToolBase>()> make;
    } tools[] = {
        {"smudge", [] { return std::unique_ptr<CToolBase>(new CSmudgeNew()); }},
        {"knife", [] { return std::unique_ptr<CToolBase>(new CPaletteKnifeNew()); }},
        {"one-sided knife",
         [] {
             auto* knife = new CPaletteKnifeNew();
             EXPECT_EQ(knife->SetProperty(kKnifeModeProperty, 1), kSuccess);
             return std::unique_ptr<CToolBase>(knife);
         }},
        {"roller", [] { return std::unique_ptr<CToolBase>(new CPaintRoller()); }},
        {"airbrush", [] { return std::unique_ptr<CToolBase>(new CAirBrushNew()); }},
        {"glitter gun",
         [] {
             auto* gun = new CGlitterGun();
             gun->flakeShape = 4;
             gun->flakeSize = 1;
             return std::unique_ptr<CToolBase>(gun);
         }},
    };
    for (const auto& t : tools) {
        // For the smudge tool, whose diameter is 3 + 147 x size, these settings mean 4.47 and 1473
        // cells, the latter far wider than the map.
        for (const float size : {0.01f, 10.0f}) {
            const auto first = Stroke(t.make, size, clock);
            const auto second = Stroke(t.make, size, clock);
            EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(CPaintCell)), 0)
                << t.name << " " << size;
        }
    }
}

}  // namespace
