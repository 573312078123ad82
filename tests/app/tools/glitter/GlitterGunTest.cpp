/*
 * Checks the glitter gun by playing whole strokes, by stamping single segments and by painting
 * single cells. Play drives a gun through BeginStroke, ContinueStroke and EndStroke over a fixed
 * surface, then returns the resulting cells and the undo areas, which stand for where the flakes
 * fell. Comparing two such results shows what a setting may change: the stroke count decides the
 * placement, while shape and colour variation alter just the paint. Flake colour comes from the
 * tracing image if that has alpha, otherwise from the host.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "app/tools/glitter/CGlitterGun.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/app/tools/ToolCells.h"
#include "tests/app/tools/stamp/StampFixtures.h"
#include "tests/support/FakeToolHost.h"
#include "tests/support/Unpacked.h"

namespace {

using stamptest::Surface;

// A canvas whose tracing image shows one colour everywhere.
class TracingCanvas : public FakeStrokeCanvas {
public:
    uint32_t GetTracingColourAtCell(int32_t x, int32_t y) override {
        picks.push_back({x, y});
        return traced;
    }
    // With the default of 0 the alpha is zero, which counts as no tracing colour, so the flakes
    // take the host's.
    uint32_t traced = 0;
    std::vector<std::pair<int32_t, int32_t>> picks;
};

struct Rig {
    host::FakeClock clock{1000000};
    FakeToolHost host;
    Rig() {
        host.colour = 0xFFC08040;
        host.sheen = 0.5f;
    }
};

// The 25 samples run from x 30 to 120 and stay between about y 45 and 80, well inside the 150 by
// 130 surface that Play makes, so flakes thrown to the side still land on it.
std::vector<CStrokeSample> Curve(float pressure) {
    std::vector<CStrokeSample> out;
    for (int32_t i = 0; i < 25; ++i) {
        const float t = static_cast<float>(i) / 24;
        out.emplace_back(30 + 90 * t, 60 + 20 * std::sin(t * 4), pressure, 0.7f, 0.1f, 1);
    }
    return out;
}

struct Played {
    std::vector<CPaintCell> cells;
    std::vector<zCRect> undoAreas;
};

Played Play(Rig& rig, CGlitterGun& gun, int32_t strokesBefore, float pressure = 0.8f, uint32_t traced = 0) {
    Surface s(150, 130, 8, 8);
    TracingCanvas canvas;
    canvas.width = 150;
    canvas.height = 130;
    canvas.traced = traced;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) s.grainNav->At(x, y) = static_cast<uint8_t>((x * 37 + y * 91) & 255);
    s.target.grainStrength = 128;
    // The stroke count and the noise seed are both set before BeginStroke, from the same number,
    // so a stroke can be repeated by passing that number again. The grain filled in above is fixed
    // for the same reason.
    gun.SetStrokeCount(strokesBefore);
    gun.noiseSeed = strokesBefore;
    const std::vector<CStrokeSample> samples = Curve(pressure);
    CStrokeSample first = samples.front();
    EXPECT_EQ(gun.BeginStroke(&canvas, &s.target, first), 0);
    for (size_t i = 1; i < samples.size(); ++i) {
        // Time moves on before each further sample, 20 ms a step and 480 ms over the stroke,
        // because the fake clock stands still by itself.
        rig.clock.AdvanceMilliseconds(20);
        CStrokeSample sample = samples[i];
        EXPECT_EQ(gun.ContinueStroke(&canvas, &s.target, sample, 1), 0);
    }
    CStrokeSample last = samples.back();
    EXPECT_EQ(gun.EndStroke(&canvas, &s.target, last), 0);
    Played out;
    CPaintCellNav nav(&s.map);
    for (int32_t y = 0; y < 130; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < 150; ++x) {
            const CPaintCell* c = nav.Next(1);
            // Where the map yields no cell, a blank one is stored, so the list has 150 x 130
            // entries and an index means the same position in any two results.
            out.cells.push_back(c ? *c : CPaintCell{});
        }
    }
    out.undoAreas = canvas.undoAreas;
    return out;
}

bool SameCells(const Played& a, const Played& b) {
    // The sizes are compared first, so memcmp does not read past the shorter list.
    return a.cells.size() == b.cells.size() &&
           std::memcmp(a.cells.data(), b.cells.data(), a.cells.size() * sizeof(CPaintCell)) == 0;
}

bool SameRects(const std::vector<zCRect>& a, const std::vector<zCRect>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom)
            return false;
    return true;
}

TEST(GlitterGun, StrokesThrowTheSameFlakesForTheSameStrokeCount) {
    Rig rig;
    CGlitterGun a, b, c;
    for (CGlitterGun* g : {&a, &b, &c}) g->SetSize(0.3f);
    // The plays share one clock that keeps running, so the second starts 480 ms later than the
    // first. Equal cells therefore also show that the flakes do not depend on the absolute time.
    const Played first = Play(rig, a, 5);
    const Played again = Play(rig, b, 5);
    const Played other = Play(rig, c, 6);
    EXPECT_TRUE(SameCells(first, again));
    EXPECT_FALSE(SameCells(first, other));
    EXPECT_GT(first.undoAreas.size(), 10u);
    int32_t flaked = 0;
    for (const CPaintCell& cell : first.cells) {
        // Cells with zero alpha hold no flake and would fail the colour check.
        if ((cell.colour >> 24) == 0) continue;
        ++flaked;
        EXPECT_EQ(Unpacked(cell.colour) & 0xFFFFFF, 0xC08040u);
        // Gloss 255 and sheen round(0.5 x 255), give or take the rounding where
        // partly covered flakes overlap.
        EXPECT_GE(cell.gloss, 250);
        EXPECT_GE(cell.sheen, 124);
        EXPECT_LE(cell.sheen, 128);
    }
    EXPECT_GT(flaked, 100);
}

TEST(GlitterGun, ShapeAndColourVariationDoNotMoveTheFlakes) {
    Rig rig;
    CGlitterGun plain;
    plain.SetSize(0.3f);
    const Played reference = Play(rig, plain, 2);
    const struct {
        const char* name;
        int32_t shape;
        float variation;
    } cases[] = {{"disc", 1, 0}, {"dome", 2, 0}, {"ragged dome", 3, 0}, {"any shape", 4, 0}, {"varied colour", 0, 1}};
    for (const auto& c : cases) {
        CGlitterGun gun;
        gun.SetSize(0.3f);
        gun.flakeShape = c.shape;
        gun.colourVariation = c.variation;
        const Played got = Play(rig, gun, 2);
        // Equal undo areas mean equal placement: choosing a shape or varying the colour must not
        // shift the random values that place the flakes. The cells must still differ, or the
        // setting had no effect.
        EXPECT_TRUE(SameRects(got.undoAreas, reference.undoAreas)) << c.name;
        EXPECT_FALSE(SameCells(got, reference)) << c.name;
        int32_t raised = 0;
        for (const CPaintCell& cell : got.cells) raised += cell.amount > 0 ? 1 : 0;
        EXPECT_GT(raised, 50) << c.name;
    }
}

TEST(GlitterGun, FlakesTakeTheTracingColourWhereThereIsOne) {
    Rig rig;
    // The second colour is white with zero alpha, so a gun that ignored the alpha would paint
    // white instead of falling back to the host's colour.
    for (const uint32_t traced : {0xFF1020F0u, 0x00FFFFFFu}) {
        CGlitterGun gun;
        gun.SetSize(0.3f);
        const Played got = Play(rig, gun, 1, 0.8f, traced);
        const uint32_t expected = (traced >> 24) != 0 ? 0x1020F0u : 0xC08040u;
        int32_t flaked = 0;
        for (const CPaintCell& cell : got.cells) {
            if ((cell.colour >> 24) == 0) continue;
            ++flaked;
            EXPECT_EQ(Unpacked(cell.colour) & 0xFFFFFF, expected) << std::hex << traced;
        }
        EXPECT_GT(flaked, 100);
    }
}

TEST(GlitterGun, AStepReportsTheUnionOfItsFlakesGrownBySix) {
    Rig rig;
    CGlitterGun gun;
    gun.size = 0.5f;
    Surface s(200, 200);
    // The tracks are filled by hand because no stroke is begun. Both sit at the same point with
    // full pressure and a direction of length 1, so the segment has no length and still throws
    // flakes.
    for (CStrokeTrack* t : {&gun.previousTrack, &gun.currentTrack}) {
        t->sample = CStrokeSample(100, 100, 1, 1, 0, 1);
        t->direction = zCFPoint(1, 0);
    }
    zCRect rect;
    ASSERT_EQ(gun.StampFirstSegment(&s.canvas, &s.target, rect), 0);
    EXPECT_TRUE(rect.IsEmpty());
    ASSERT_EQ(gun.StampSegment(&s.canvas, &s.target, rect), 0);
    ASSERT_FALSE(s.canvas.undoAreas.empty());
    zCRect united = s.canvas.undoAreas[0];
    for (const zCRect& r : s.canvas.undoAreas) united.Union(r);
    EXPECT_EQ(rect.left, united.left);
    EXPECT_EQ(rect.top, united.top);
    EXPECT_EQ(rect.right, united.right);
    EXPECT_EQ(rect.bottom, united.bottom);
    // s = 5.2 x 0.25 + 1.6 = 2.9: a flake's rectangle is at most 2 s sqrt 2 + 2 across,
    // grown by 6 on each side.
    for (const zCRect& r : s.canvas.undoAreas) {
        // At most 2 x 2.9 x 1.414 + 2 = 10.2 across, and 12 more for the margins gives 22.2, hence
        // 23. At least, a flake's side of 5.8 needs 6 whole cells, which with the margins makes
        // 18.
        EXPECT_LE(r.right - r.left, 23);
        EXPECT_GE(r.right - r.left, 18);
    }
    // The rectangle still holds the previous step's union here, so the last segment has to clear
    // it and not just leave it alone.
    ASSERT_EQ(gun.StampLastSegment(&s.canvas, &s.target, rect), 0);
    EXPECT_TRUE(rect.IsEmpty());
}

TEST(GlitterGun, ZeroPressureStillThrowsAFewFlakes) {
    Rig rig;
    CGlitterGun gun;
    gun.SetSize(1.0f);
    const Played got = Play(rig, gun, 0, 0.0f);
    EXPECT_FALSE(got.undoAreas.empty());
    CGlitterGun full;
    full.SetSize(1.0f);
    // Both guns use stroke count 0 and the same path, so pressure alone accounts for the
    // difference in the number of flakes.
    EXPECT_GT(Play(rig, full, 0, 1.0f).undoAreas.size(), 20 * got.undoAreas.size());
}

TEST(GlitterFlake, PaintsACoveredCellTowardItsHeight) {
    const CPixel colour = 0xFFC08040;
    // Transparent cells take the deposit whole, so colours can be read off exactly.
    const CPaintCell thick = tooltest::Cell(0, 100, 1000, 10, 20);
    const CPaintCell thin = tooltest::Cell(0, 30, 1000, 10, 20);
    // The amount moves from a base by A x (height - base + 1) >> 8. For a square the base is the
    // cell's own amount: raising gives 100 + (255 x 201 >> 8) = 300, but lowering gives 100 + (255
    // x -49 >> 8) = 51, one above the height asked for, because the shift rounds down. Wetness
    // keeps (256 - A) / 256 of its value, so 1000 becomes 500 at A = 128 and 3 at A = 255.
    const struct {
        const char* name;
        CPaintCell before;
        float coverage;
        int32_t height;
        bool dome;
        CPaintCell after;
    } cases[] = {
        // Floor 100 - 40 = 60; at the floor the coverage fades to 0, yet the cell is levelled.
        {"dome at its floor", thick, 1, 60, true, tooltest::Cell(0, 60, 1000, 10, 20)},
        {"dome below its floor", thick, 1, 59, true, thick},
        // 40 above the floor: coverage halved, A = 128, amount 60 + (128 x 41 >> 8).
        {"dome fading above its floor", thick, 1, 100, true, tooltest::Cell(0x80C08040, 80, 500, 255, 77)},
        // No floor (amount 30): no fading; 255 x 11 >> 8.
        {"dome without a floor", thin, 1, 10, true, tooltest::Cell(0xFFC08040, 10, 3, 255, 77)},
        {"square raising the cell", thick, 1, 300, false, tooltest::Cell(0xFFC08040, 300, 3, 255, 77)},
        {"square lowering the cell", thick, 1, 50, false, tooltest::Cell(0xFFC08040, 51, 3, 255, 77)},
    };
    for (const auto& c : cases) {
        CPaintCell got = c.before;
        glitter::PaintFlakeCell(got, c.coverage, c.height, c.dome, colour, 77);
        tooltest::ExpectCell(got, c.after, c.name);
    }
}

TEST(GlitterGun, SettingsAndProperties) {
    CGlitterGun gun;
    EXPECT_EQ(gun.GetToolId(), 4913);
    gun.size = 0.5f;
    // Zero pressure keeps 30 / 50 of the part that scales with size, while the 5 is added whole:
    // 45.5 against 72.5 at full pressure.
    EXPECT_FLOAT_EQ(gun.GetBrushSize(0), 30.0f / 50 * 0.5f * 135 + 5);
    EXPECT_FLOAT_EQ(gun.GetBrushSize(1), 0.5f * 135 + 5);
    gun.spareValue = 0.5f;
    gun.flakeShape = 3;
    zCMemFile out;
    ASSERT_EQ(gun.WriteToolSettings(&out), 0);
    // Sixteen bytes, low byte first: spareValue 0.5, flakeSize at its default 0.25,
    // colourVariation 0, then the shape as a 32-bit integer.
    const std::vector<uint8_t> expected = {0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E, 0, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(out.GetBlock()->data, out.GetBlock()->data + out.GetSize()), expected);

    // The length decides whether the shape is read. With 12 the stream still holds a fourth value,
    // 1, yet the shape stays at the 2 set beforehand. With 16 it is read and limited to 0 to 4.
    const struct {
        const char* name;
        int32_t length;
        int32_t stored;
        int32_t shape;
    } reads[] = {{"12-byte block keeps the shape", 12, 1, 2}, {"shape 7 reads as 4", 16, 7, 4},
                 {"shape -1 reads as 0", 16, -1, 0}, {"shape 3", 16, 3, 3}};
    for (const auto& r : reads) {
        zCMemFile in;
        // NaN must read as 0 and 2.0 as 1, while 0.25 is in range and passes unchanged.
        EXPECT_EQ(kSuccess, in.WriteFloat(std::numeric_limits<float>::quiet_NaN()));
        EXPECT_EQ(kSuccess, in.WriteFloat(2.0f));
        EXPECT_EQ(kSuccess, in.WriteFloat(0.25f));
        EXPECT_EQ(kSuccess, in.WriteI32(r.stored));
        EXPECT_EQ(kSuccess, in.Rewind());
        CGlitterGun reader;
        reader.flakeShape = 2;
        ASSERT_EQ(reader.ReadToolSettings(&in, r.length), 0) << r.name;
        EXPECT_EQ(reader.flakeShape, r.shape) << r.name;
        EXPECT_EQ(reader.spareValue, 0.0f) << r.name;
        EXPECT_EQ(reader.flakeSize, 1.0f) << r.name;
        EXPECT_EQ(reader.colourVariation, 0.25f) << r.name;
    }
    zCMemFile truncated;
    EXPECT_EQ(kSuccess, truncated.WriteFloat(0.5f));
    EXPECT_EQ(kSuccess, truncated.Rewind());
    // Four bytes are there where sixteen are announced, so the read must report failure.
    EXPECT_NE(CGlitterGun().ReadToolSettings(&truncated, 16), 0);

    zCArray<CToolProperty> list;
    ASSERT_EQ(gun.GetPropertyList(&list), 0);
    const uint32_t ids[] = {3000000154u, 3000000163u, 3000000164u, 3000000165u, 3000000168u};
    const int32_t kinds[] = {0, 0, 4, 0, 3};
    ASSERT_EQ(list.size, 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list.data[i].stringId, ids[i]);
        EXPECT_EQ(static_cast<int32_t>(list.data[i].kind), kinds[i]);
    }
    EXPECT_EQ(list.data[2].words[0], 5u);
    EXPECT_EQ(list.data[2].words[1], 50100u);
    EXPECT_EQ(list.data[2].words[2], 50105u);
    // The shape is a whole number, and 2.5 goes up to 3; rounding halves to even would give 2.
    ASSERT_EQ(gun.SetProperty(kGlitterShapeProperty, 2.5f), kSuccess);
    EXPECT_EQ(gun.flakeShape, 3);
    EXPECT_FLOAT_EQ(gun.GetProperty(kGlitterShapeProperty), 3.0f);
    ASSERT_EQ(gun.SetProperty(kGlitterVariationProperty, 0.4f), kSuccess);
    EXPECT_FLOAT_EQ(gun.GetProperty(kGlitterVariationProperty), 0.4f);
    // Shape, by now 3, and spareValue, 0.5, were both changed above, so the zeros below come from
    // the reset.
    gun.ResetSettings();
    EXPECT_EQ(gun.flakeShape, 0);
    EXPECT_FLOAT_EQ(gun.flakeSize, 0.25f);
    EXPECT_FLOAT_EQ(gun.spareValue, 0.0f);
}

}  // namespace
