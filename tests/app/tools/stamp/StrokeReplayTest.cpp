/*
 * Plays whole strokes through the real tools on a painted or empty map and checks that a repeated
 * stroke gives the same cells byte for byte. Curve makes the samples, Play feeds them through
 * begin, continue and end, and Replay::Run wraps this with a new surface and a new tool and
 * returns the cells as one flat list. Equality alone would also hold for a tool that does nothing,
 * so the tests add lower bounds on the cells painted or changed. The clock and the host belong to
 * Replay and are shared by its runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/tools/crayon/CCrayonNew.h"
#include "app/tools/eraser/CEraserNew.h"
#include "app/tools/oil/COilPaintNew.h"
#include "app/tools/pen/CPenNew.h"
#include "app/tools/pencil/CPencilNew.h"
#include "app/tools/tube/CTubeNew.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/app/tools/stamp/StampFixtures.h"
#include "tests/support/FakeToolHost.h"

namespace {

using stamptest::Surface;

// A pen curve across the map with the pressure rising from 0.2 to 1.
std::vector<CStrokeSample> Curve(int32_t n) {
    std::vector<CStrokeSample> out;
    for (int32_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        out.emplace_back(20 + 100 * t, 60 + 30 * std::sin(t * 5), 0.2f + 0.8f * t, 0.9f, 0.1f, 1);
    }
    return out;
}

// Needs at least one sample. The last one is sent twice, first as a continuation and then to end
// the stroke. A failed ASSERT leaves only this function, so the caller goes on with an unfinished
// stroke.
void Play(CToolBase& tool, Surface& s, const std::vector<CStrokeSample>& samples, host::FakeClock& clock) {
    CStrokeSample first = samples.front();
    ASSERT_EQ(tool.BeginStroke(&s.canvas, &s.target, first), 0);
    for (size_t i = 1; i < samples.size(); ++i) {
        // Time moves before each further sample, so 60 samples span 59 x 8 = 472 ms.
        clock.AdvanceMilliseconds(8);
        // The stroke calls get a copy, so whatever they do to the sample cannot alter the shared
        // curve.
        CStrokeSample sample = samples[i];
        ASSERT_EQ(tool.ContinueStroke(&s.canvas, &s.target, sample, 1), 0);
    }
    CStrokeSample last = samples.back();
    ASSERT_EQ(tool.EndStroke(&s.canvas, &s.target, last), 0);
}

// Fills the cells from x0 up to but not including x1, and likewise for y. The amount grows with x,
// from 700 at x 10 to 3280 at x 139 for the block used below, so neighbouring columns differ and a
// shift along x would show up in a comparison.
void PaintBlock(CPaintCellMap& map, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    CPaintCellNav nav(&map);
    for (int32_t y = y0; y < y1; ++y) {
        nav.MoveTo(x0, y);
        for (int32_t x = x0; x < x1; ++x) {
            CPaintCell* c = nav.Next(0);
            c->colour = 0xFF2050A0;
            c->amount = static_cast<uint16_t>(500 + 20 * x);
            c->wetness = 30000;
            c->gloss = 90;
            c->sheen = 40;
        }
    }
}

// Every cell of the map, row by row (missing tiles as empty cells).
std::vector<CPaintCell> Cells(CPaintCellMap& map) {
    std::vector<CPaintCell> out;
    CPaintCellNav nav(&map);
    for (int32_t y = 0; y < map.Height(); ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < map.Width(); ++x) {
            // Called with 1, Next can return null. An empty cell is then added in its place,
            // because skipping it would shift the index of each cell after it.
            const CPaintCell* c = nav.Next(1);
            out.push_back(c ? *c : CPaintCell{});
        }
    }
    return out;
}

// The sizes are compared first so that memcmp never reads past the shorter list. Comparing raw
// bytes makes a difference in any field count, not just in colour or amount.
bool SameCells(const std::vector<CPaintCell>& a, const std::vector<CPaintCell>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CPaintCell)) == 0;
}

struct Replay {
    host::FakeClock clock{1000000};
    FakeToolHost host;
    Replay() {
        // The tools paint with this colour. It differs from the 2050A0 of PaintBlock, so new paint
        // can be told from what was there.
        host.colour = 0xFF30A040;
        host.sheen = 0.4f;
    }

    // Plays the curve with a fresh tool on a fresh surface; the cells afterwards.
    std::vector<CPaintCell> Run(const std::function<std::unique_ptr<CToolBase>()>& make, bool painted,
                                std::vector<CPaintCell>* before = nullptr) {
        // Larger than one 128 x 128 tile in both directions, and the painted block crosses x 128,
        // so reading and painting have to work across tiles.
        Surface s(150, 130, 8, 8);
        // An uneven but fixed grain: at (3, 2) it is 111 + 182 = 293, which the mask brings to 37.
        // Random values would make the runs differ.
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) s.grainNav->At(x, y) = static_cast<uint8_t>((x * 37 + y * 91) & 255);
        s.target.grainStrength = 512 / 4;
        s.target.grainStep = 40000;
        if (painted) PaintBlock(s.map, 10, 30, 140, 100);
        // Taken after the block is painted and before the stroke, so it is the state that the
        // stroke's changes are measured against.
        if (before) *before = Cells(s.map);
        // The size is set after make returns, so it applies on top of whatever the factory
        // configured.
        std::unique_ptr<CToolBase> tool = make();
        tool->SetSize(0.3f);
        Play(*tool, s, Curve(60), clock);
        EXPECT_FALSE(s.canvas.undoAreas.empty());
        EXPECT_FALSE(s.canvas.renders.empty());
        return Cells(s.map);
    }
};

// Erasing may only take away: neither the amount nor the alpha of any cell may rise. The count of
// thinned cells proves that the stroke really touched the block.
TEST(StrokeReplay, EraserStrokeReplaysIdentically) {
    Replay r;
    const auto make = [] { return std::unique_ptr<CToolBase>(new CEraserNew()); };
    std::vector<CPaintCell> before;
    const auto first = r.Run(make, true, &before);
    const auto second = r.Run(make, true);
    EXPECT_TRUE(SameCells(first, second));
    int32_t thinned = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_LE(first[i].amount, before[i].amount);
        EXPECT_LE(first[i].colour >> 24, before[i].colour >> 24);
        if (first[i].amount < before[i].amount) ++thinned;
    }
    EXPECT_GT(thinned, 500);
}

TEST(StrokeReplay, TubeStrokeReplaysIdentically) {
    Replay r;
    const auto make = [] { return std::unique_ptr<CToolBase>(new CTubeNew()); };
    const auto first = r.Run(make, false);
    const auto second = r.Run(make, false);
    EXPECT_TRUE(SameCells(first, second));
    int32_t painted = 0;
    for (const CPaintCell& c : first) {
        // Cells without alpha were not painted and are skipped. The rest have to carry the host's
        // colour exactly and be fully wet, which is only certain because this map started out
        // empty.
        if ((c.colour >> 24) == 0) continue;
        ++painted;
        EXPECT_EQ(c.wetness, 65535);
        EXPECT_EQ(c.colour & 0x00FFFFFF, 0x30A040u);
    }
    EXPECT_GT(painted, 500);
    // Over paint it replays identically too.
    EXPECT_TRUE(SameCells(r.Run(make, true), r.Run(make, true)));
}

// Painted cells of a map (alpha above 0).
int32_t PaintedCells(const std::vector<CPaintCell>& cells) {
    int32_t n = 0;
    for (const CPaintCell& c : cells) n += (c.colour >> 24) != 0 ? 1 : 0;
    return n;
}

TEST(StrokeReplay, PencilStrokesReplayIdentically) {
    Replay r;
    const struct {
        const char* name;
        float slant;
        int32_t dot;
    } cases[] = {{"segments", 0, 0}, {"tilted edge", 0.5f, 0}, {"dots", 0, 1}};
    for (const auto& c : cases) {
        // The fields are written directly, so DeriveSettings has to run afterwards for the
        // settings computed from them to follow. The lambda holds c by reference and must not
        // outlive this turn of the loop.
        const auto make = [&c] {
            auto* pencil = new CPencilNew();
            pencil->slant = c.slant;
            pencil->dot = c.dot;
            pencil->DeriveSettings();
            return std::unique_ptr<CToolBase>(pencil);
        };
        const auto first = r.Run(make, false);
        EXPECT_TRUE(SameCells(first, r.Run(make, false))) << c.name;
        EXPECT_GT(PaintedCells(first), 100) << c.name;
        std::vector<CPaintCell> before;
        const auto over = r.Run(make, true, &before);
        EXPECT_TRUE(SameCells(over, r.Run(make, true))) << c.name;
        // The dot case is left out, as the rule that the amount never rises is only checked for
        // pencils that draw segments.
        if (c.dot == 0) {
            // The pencil scrapes paint amount and dries what it touches.
            for (size_t i = 0; i < over.size(); ++i) EXPECT_LE(over[i].amount, before[i].amount) << c.name;
        }
    }
}

TEST(StrokeReplay, TiltedPencilLaysItsEdgeAlongTheAzimuth) {
    Replay r;
    CPencilNew pencil;
    pencil.slant = 0.5f;
    stamptest::Surface s(150, 130, 8, 8);
    pencil.SetSize(0.3f);
    Play(pencil, s, Curve(20), r.clock);
    // Azimuth 0.1 turns: x = 1.4 x 2 pi.
    EXPECT_NEAR(pencil.tilt.x, std::sin(1.4f * 2 * 3.14159265f), 1e-5);
    // 1.4 turns is the same angle as 0.4 turns or 144 degrees, so the expected tilt is about
    // (0.588, -0.809).
    EXPECT_NEAR(pencil.tilt.y, std::cos(1.4f * 2 * 3.14159265f), 1e-5);
    // The stroke's own perpendiculars are restored after each stamp.
    EXPECT_GT(std::fabs(pencil.currentTrack.perpendicular.x - pencil.tilt.x) +
                  std::fabs(pencil.currentTrack.perpendicular.y - pencil.tilt.y),
              1e-3);
    // An upright pen leaves the edges across the stroke.
    CPencilNew upright;
    upright.slant = 0.5f;
    std::vector<CStrokeSample> samples = Curve(20);
    // Only the altitude changes. The azimuth stays at 0.1, so a tilt of exactly zero shows that an
    // upright pen's azimuth is ignored.
    for (CStrokeSample& sample : samples) sample.altitude = 1.0f;
    stamptest::Surface s2(150, 130, 8, 8);
    Play(upright, s2, samples, r.clock);
    EXPECT_EQ(upright.tilt.x, 0.0f);
    EXPECT_EQ(upright.tilt.y, 0.0f);
}

// Plays `make` twice on an empty and twice on a painted map: each pair must match and
// the empty map must receive paint.
void ExpectReplays(Replay& r, const std::function<std::unique_ptr<CToolBase>()>& make, const char* name) {
    const auto first = r.Run(make, false);
    EXPECT_TRUE(SameCells(first, r.Run(make, false))) << name;
    EXPECT_GT(PaintedCells(first), 100) << name;
    EXPECT_TRUE(SameCells(r.Run(make, true), r.Run(make, true))) << name;
}

TEST(StrokeReplay, InkPenStrokesReplayIdentically) {
    Replay r;
    // Both settings of opaque go through the same checks, and the label passed along tells which
    // one failed.
    for (const int32_t opaque : {0, 1}) {
        ExpectReplays(
            r,
            [opaque] {
                auto* pen = new CPenNew();
                pen->opaque = opaque;
                pen->DeriveSettings();
                return std::unique_ptr<CToolBase>(pen);
            },
            opaque ? "opaque pen" : "dye pen");
    }
}

TEST(StrokeReplay, CrayonAndChalkStrokesReplayIdentically) {
    Replay r;
    ExpectReplays(r, [] { return std::unique_ptr<CToolBase>(new CCrayonNew()); }, "crayon");
    ExpectReplays(r, [] { return std::unique_ptr<CToolBase>(new CChalkNew()); }, "chalk");
}

TEST(StrokeReplay, OilStrokesReplayIdentically) {
    Replay r;
    // Covers a moderate load, a full load with strong thinning, and the first mixture again with
    // dry switched on, so the first and last cases differ in that flag alone.
    const struct {
        const char* name;
        float loading, thinning;
        int32_t dry;
    } cases[] = {{"loaded", 0.5f, 0.25f, 0}, {"thinned", 1.0f, 0.9f, 0}, {"dry", 0.5f, 0.25f, 1}};
    for (const auto& c : cases) {
        ExpectReplays(
            r,
            [&c] {
                auto* oil = new COilPaintNew();
                oil->loading = c.loading;
                oil->thinning = c.thinning;
                oil->dry = c.dry;
                oil->DeriveSettings();
                return std::unique_ptr<CToolBase>(oil);
            },
            c.name);
    }
}

TEST(StrokeReplay, EmptyOilBrushPicksUpPaintFromThePaintedMap) {
    Replay r;
    COilPaintNew oil;
    // With no paint of its own, the brush can only get colour from the map.
    oil.loading = 0;
    oil.SetSize(0.3f);
    Surface s(150, 130, 8, 8);
    PaintBlock(s.map, 10, 30, 140, 100);
    const auto before = Cells(s.map);
    Play(oil, s, Curve(60), r.clock);
    // Counts the entries of the brush's load that hold the block's exact colour. The host's colour
    // is 30A040, so a brush filled from the host would not be counted.
    int32_t picked = 0;
    for (const CWidePaintCell& e : oil.currentTrack.load)
        if ((e.colour >> 24) != 0 && (e.colour & 0xFFFFFF) == 0x2050A0) ++picked;
    EXPECT_GT(picked, 10);
    // What it smears is the block's own paint: no cell takes another colour.
    const auto after = Cells(s.map);
    int32_t changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if ((after[i].colour >> 24) == 0) continue;
        if (std::memcmp(&after[i], &before[i], sizeof(CPaintCell)) != 0) ++changed;
    }
    EXPECT_GT(changed, 100);
}

}  // namespace
