/*
 * Compares the vector row form of the smudge dab with the scalar accumulator, which must agree to
 * the last bit. The row tests build rows of cells, run the row function once over each, and check
 * every output cell against a reference that gathers four neighbours through CSmudgeAccum. The
 * stroke test drives the real tool twice over identical maps, once held to the scalar level and
 * once to AVX2, and compares the final cells byte for byte. The tests skip themselves on a
 * processor without AVX2, and the random cells come from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/tools/shape/BrushShape.h"
#include "app/tools/smudge/CSmudgeNew.h"
#include "app/tools/smudge/SmudgeRows.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/SimdLevel.h"
#include "tests/app/tools/ToolCells.h"
#include "tests/app/tools/stamp/StampFixtures.h"
#include "tests/support/FakeToolHost.h"

namespace smudge_rows_test {

// One row of cells, null where the cell is missing.
using RowCells = std::vector<std::unique_ptr<CPaintCell>>;

// Holds the input of one row. Cell c gathers from columns c and c + 1 of both source rows, which
// is why these need one cell more than dest.
struct RowCase {
    std::string name;
    RowCells top, bottom, dest;  // top and bottom hold one cell more than dest
    // x0 is in cells and still has to be divided by radius, while dy is already a fraction of the
    // radius. fx and fy are the bilinear fractions, from 0 to 1, between the columns and between
    // the source rows.
    float x0, dy, radius, strength, fx, fy;
};

// Advances the caller's state in place. Unsigned arithmetic wraps modulo 2^32, so the overflow is
// well defined and the sequence is the same on every platform.
uint32_t NextRandom(uint32_t& state) { return state = state * 1664525u + 1013904223u; }

// Cells that reach every branch of the mix: missing, transparent, thin and thick paint,
// amounts on either side of the others', wet and dry.
std::unique_ptr<CPaintCell> RandomCell(uint32_t& state) {
    const uint32_t r = NextRandom(state);
    // A missing cell returns before the second draw, so it takes one number from the sequence and
    // a present cell takes two. Changing the draws changes all the cells that follow.
    if ((r & 7) == 0) return nullptr;
    static constexpr uint32_t kAlphas[] = {0, 1, 2, 128, 254, 255};
    static constexpr uint16_t kAmounts[] = {0, 1, 2, 3, 6, 7, 40, 41, 5000, 65535};
    // Remainders 0 to 5 pick a boundary alpha from the table; 6 and 7 take the top byte of r,
    // which can be any alpha. The amount below is chosen likewise, ten remainders from its table
    // and two from s.
    const uint32_t alpha = (r >> 3) % 8 < 6 ? kAlphas[(r >> 3) % 8] : (r >> 24);
    const uint32_t s = NextRandom(state);
    auto c = std::make_unique<CPaintCell>();
    // The colour bits stay random even where alpha is 0, so a transparent cell can still carry a
    // colour.
    c->colour = (alpha << 24) | (s & 0xFFFFFF);
    c->amount = (r >> 6) % 12 < 10 ? kAmounts[(r >> 6) % 12] : static_cast<uint16_t>(s >> 16);
    c->wetness = (r >> 10) % 3 == 0 ? 1000 : 0;
    c->gloss = static_cast<uint8_t>(s >> 24);
    c->sheen = static_cast<uint8_t>(r >> 16);
    return c;
}

RowCells RandomRow(uint32_t& state, int32_t n) {
    RowCells row;
    for (int32_t i = 0; i < n; ++i) row.push_back(RandomCell(state));
    return row;
}

// Lays the cells out by field for the row function. Each goes in as a span of one, with a null
// pointer for a missing cell, and ClearFrom starts just past the last real cell.
SmudgeCellRow Fields(const RowCells& cells) {
    SmudgeCellRow row;
    row.Reserve(static_cast<int32_t>(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i) row.SetSpan(static_cast<int32_t>(i), cells[i].get(), 1);
    row.ClearFrom(static_cast<int32_t>(cells.size()));
    return row;
}

// Cell c as the scalar dab makes it: written (true) or left alone.
bool Reference(const RowCase& k, int32_t c, CPaintCell& out) {
    static constexpr CPaintCell kEmpty{};
    const float dx = (static_cast<float>(c) + k.x0) / k.radius;
    const float d2 = dx * dx + k.dy * k.dy;
    // Cells on or beyond the radius are left alone, and out keeps its earlier content.
    if (d2 >= 1) return false;
    // A d2 just below 1 can round up to one past the last table entry, so the index is held to the
    // end of the table.
    const float w = k.strength * FalloffTable()[std::min(RoundHalfAway(d2 * 10000), kFalloffEntries - 1)];
    CSmudgeAccum e;
    const auto i = static_cast<size_t>(c);
    // With fx 0.3 and fy 0.6 the four shares of w are 0.28, 0.12, 0.42 and 0.18. A missing
    // neighbour adds nothing, and its share is not handed to the others. Keep the order of the
    // additions: float sums depend on it and the results are compared exactly.
    if (k.top[i]) e.Add(*k.top[i], (1 - k.fx) * (1 - k.fy) * w);
    if (k.top[i + 1]) e.Add(*k.top[i + 1], k.fx * (1 - k.fy) * w);
    if (k.bottom[i]) e.Add(*k.bottom[i], (1 - k.fx) * k.fy * w);
    if (k.bottom[i + 1]) e.Add(*k.bottom[i + 1], k.fx * k.fy * w);
    e.MixWithCell(k.dest[i] ? *k.dest[i] : kEmpty);
    // The count is tested after the destination has been mixed in and before Normalise. Zero or
    // less means that there is nothing to write.
    if (e.count <= 0) return false;
    e.Normalise();
    e.ToPaintCell(out);
    return true;
}

// A failed ASSERT leaves only this function, so the calling test goes on with its next row. The
// function has to return void for ASSERT to compile.
void ExpectRowMatches(const RowCase& k) {
    const SmudgeRowFn rowFn = FindSmudgeRow();
    ASSERT_NE(rowFn, nullptr);
    const auto n = static_cast<int32_t>(k.dest.size());
    const SmudgeCellRow top = Fields(k.top), bottom = Fields(k.bottom), dest = Fields(k.dest);
    SmudgeRowOut out;
    out.Reserve(n);
    SmudgeRowJob job;
    // The job holds pointers to these locals, so they must outlive the call of rowFn.
    job.top = &top;
    job.bottom = &bottom;
    job.dest = &dest;
    job.count = n;
    job.x0 = k.x0;
    job.dy = k.dy;
    job.radius = k.radius;
    job.strength = k.strength;
    // The reference multiplies from left to right, so its first product is exactly this weight
    // before w comes in. Another grouping could round differently and break the equality.
    job.w00 = (1 - k.fx) * (1 - k.fy);
    job.w10 = k.fx * (1 - k.fy);
    job.w01 = (1 - k.fx) * k.fy;
    job.w11 = k.fx * k.fy;
    job.falloff = FalloffTable();
    job.out = &out;
    rowFn(job);
    for (int32_t c = 0; c < n; ++c) {
        CPaintCell want{};
        const bool written = Reference(k, c, want);
        const auto i = static_cast<size_t>(c);
        // The write flag decides whether the other output arrays count for this cell, so it is
        // checked first and they are skipped where it is 0.
        ASSERT_EQ(out.write[i] != 0, written) << k.name << " cell " << c;
        if (!written) continue;
        EXPECT_EQ(out.colour[i], want.colour) << k.name << " cell " << c;
        EXPECT_EQ(out.amount[i], want.amount) << k.name << " cell " << c;
        EXPECT_EQ(out.wetness[i], want.wetness) << k.name << " cell " << c;
        EXPECT_EQ(out.gloss[i], want.gloss) << k.name << " cell " << c;
        EXPECT_EQ(out.sheen[i], want.sheen) << k.name << " cell " << c;
    }
}

bool HasAvx2() { return MachineSimdLevel() >= SimdLevel::kAvx2; }

TEST(SmudgeRows, RowFormMatchesTheAccumulator) {
    if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    // The widths lie on both sides of 8 and 16, since an AVX2 register holds eight 32-bit lanes:
    // rows shorter than a register, exactly one long, and with cells left over. In the case
    // outside the dab dy is 2, so d2 is at least 4 and no cell may be written.
    const struct {
        const char* name;
        int32_t width;
        float x0, dy, radius, strength, fx, fy;
    } cases[] = {
        {"one cell", 1, -0.2f, 0.1f, 1.5f, 20.0f, 0.3f, 0.6f},
        {"three cells", 3, -1.4f, -0.5f, 1.485f, 26.9f, 0.0f, 0.25f},
        {"seven cells", 7, -3.5f, 0.0f, 3.0f, 26.0f, 0.5f, 0.5f},
        {"eight cells", 8, -4.0f, 0.9f, 3.7f, 10.0f, 0.99f, 0.01f},
        {"nine cells", 9, -4.2f, -0.99f, 4.6f, 3.3f, 0.125f, 0.875f},
        {"fifteen cells, whole weights", 15, -7.5f, 0.3f, 7.4f, 0.5f, 0.0f, 0.0f},
        {"seventeen cells", 17, -8.6f, 0.6f, 8.2f, 1.7f, 0.7f, 1.0f},
        {"a wide row", 153, -76.4f, -0.2f, 75.0f, 0.533f, 0.38f, 0.62f},
        {"outside the dab", 33, 20.0f, 2.0f, 10.0f, 8.0f, 0.5f, 0.5f},
        // Gathered weights around the least the mix moves colour by.
        {"faint", 21, -10.3f, 0.2f, 10.0f, 0.0000002f, 0.4f, 0.45f},
        {"fainter", 21, -10.3f, 0.2f, 10.0f, 0.00000002f, 0.4f, 0.45f},
    };
    // One state runs through all the cases, so inserting or reordering a case gives the later ones
    // different cells.
    uint32_t state = 7;
    for (const auto& c : cases) {
        for (int32_t repeat = 0; repeat < 16; ++repeat) {
            // Braced initialisers are evaluated from left to right, so top, bottom and dest draw
            // from the state in a fixed order.
            RowCase k{c.name + std::string(" #") + std::to_string(repeat), RandomRow(state, c.width + 1),
                      RandomRow(state, c.width + 1), RandomRow(state, c.width), c.x0, c.dy, c.radius,
                      c.strength, c.fx, c.fy};
            ExpectRowMatches(k);
        }
    }
}

TEST(SmudgeRows, RowFormMatchesOnEveryAlphaPair) {
    if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    // Source alpha by column, destination alpha by row; the amounts put the thicker
    // paint on either side, or none, so every pair meets each case of the mix.
    const struct {
        const char* name;
        uint16_t source, dest;
    } amounts[] = {{"destination thicker", 10, 40}, {"gathered thicker", 40, 10}, {"thin", 1, 1}, {"equal", 9, 9}};
    for (const auto& a : amounts) {
        for (uint32_t destAlpha = 0; destAlpha < 256; ++destAlpha) {
            // With x0 -128 and radius 1000 the largest d2 is 0.128 squared, about 0.016, so all
            // 256 cells lie well inside the dab.
            RowCase k{std::string(a.name) + " destination alpha " + std::to_string(destAlpha), {}, {}, {},
                      -128.0f, 0.0f, 1000.0f, 30.0f, 0.4f, 0.3f};
            // Destination cell 255 also gathers from column 256, hence 257 source columns; the
            // last two both have alpha 255.
            for (uint32_t x = 0; x < 257; ++x) {
                const uint32_t alpha = std::min(x, 255u);
                const uint32_t colour = (alpha << 24) | (x * 0x10305u & 0xFFFFFF);
                k.top.push_back(std::make_unique<CPaintCell>(CPaintCell{colour, a.source, 0, 7, 9}));
                // The XOR touches only the low 24 bits, so both source rows have the same alpha in
                // a column but different colours.
                k.bottom.push_back(std::make_unique<CPaintCell>(CPaintCell{colour ^ 0x5A5A5A, a.source, 0, 70, 90}));
                if (x < 256)
                    k.dest.push_back(std::make_unique<CPaintCell>(
                        CPaintCell{(destAlpha << 24) | 0x80C040u, a.dest, static_cast<uint16_t>(x % 2), 200, 100}));
            }
            ExpectRowMatches(k);
        }
    }
}

// A map w x h with paint in a band of rows; the other tiles stay missing.
void PaintBand(CPaintCellMap& map, int32_t w, int32_t top, int32_t bottom) {
    CPaintCellNav nav(&map);
    // The seed is fixed here, so each call with the same bounds paints the same band and two
    // strokes start from equal maps.
    uint32_t state = 3;
    for (int32_t y = top; y < bottom; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < w; ++x) {
            const std::unique_ptr<CPaintCell> c = RandomCell(state);
            nav.WriteCell(c.get());
        }
    }
}

// The cells after a stroke through the given points at one level.
std::vector<CPaintCell> StrokeAt(SimdLevel level, float size, const std::vector<zCFPoint>& points) {
    // The limit holds for this whole function and is restored on return, so one level does not
    // leak into the next stroke.
    zCValueRestore<SimdLevel> limit(&gSimdLimit, level);
    FakeToolHost host;
    auto tool = std::make_unique<CSmudgeNew>();
    tool->size = size;
    stamptest::Surface s(300, 200);
    PaintBand(s.map, 300, 40, 150);
    zCRect rect;
    // The stamp methods are called directly, so the test itself sets the tracks and the dab count
    // that they work from. A list of one point runs this first segment only.
    tool->currentTrack.sample = CStrokeSample(points[0], 1, 1, 0, 0);
    EXPECT_EQ(kSuccess, tool->StampFirstSegment(&s.canvas, &s.target, rect));
    tool->dabCount = 1;
    for (size_t i = 1; i < points.size(); ++i) {
        // The old sample must be saved before the new one replaces it, as the step runs from the
        // previous to the current position. Pressure then rises from 0.3 at the first step by 0.1
        // a step.
        tool->previousTrack.sample = tool->currentTrack.sample;
        tool->currentTrack.sample = CStrokeSample(points[i], 0.2f + 0.1f * static_cast<float>(i), 1, 0, 0);
        EXPECT_EQ(kSuccess, tool->StampSegment(&s.canvas, &s.target, rect));
    }
    return tooltest::MapCells(s.map);
}

TEST(SmudgeRows, StrokesAgreeAtEveryLevel) {
    if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    // Paint fills rows 40 to 149 of a 300 x 200 map, so the strokes ending at y 160 and y 0.5
    // leave the painted rows.
    const struct {
        const char* name;
        float size;
        std::vector<zCFPoint> points;
    } cases[] = {
        {"small dab across tile borders", 0.02f, {{120.3f, 125.2f}, {130.7f, 129.9f}, {131.2f, 140.4f}, {126.0f, 128.5f}}},
        {"down into the empty tiles", 0.1f, {{60.5f, 120.0f}, {61.5f, 131.2f}, {63.0f, 160.0f}}},
        {"up past the top edge", 0.05f, {{10.0f, 60.0f}, {4.5f, 30.0f}, {1.0f, 0.5f}}},
        {"right past the right edge", 0.08f, {{270.0f, 100.0f}, {290.5f, 102.0f}, {299.5f, 103.5f}}},
        {"large dab, left and up", 0.6f, {{200.0f, 120.0f}, {180.25f, 110.75f}, {176.0f, 109.0f}}},
        {"steps shorter than a cell", 0.3f, {{150.0f, 90.0f}, {150.4f, 90.3f}, {150.9f, 90.1f}}},
    };
    for (const auto& c : cases) {
        const std::vector<CPaintCell> scalar = StrokeAt(SimdLevel::kScalar, c.size, c.points);
        const std::vector<CPaintCell> vector = StrokeAt(SimdLevel::kAvx2, c.size, c.points);
        ASSERT_EQ(scalar.size(), vector.size()) << c.name;
        // The stroke moved paint, so the comparison has something to compare.
        EXPECT_NE(std::memcmp(scalar.data(), StrokeAt(SimdLevel::kScalar, c.size, {c.points[0]}).data(),
                              scalar.size() * sizeof(CPaintCell)),
                  0)
            << c.name;
        // Walks to the first differing cell so that a failure can name it; the index reaches the
        // size when all cells agree.
        size_t first = 0;
        while (first < scalar.size() && std::memcmp(&scalar[first], &vector[first], sizeof(CPaintCell)) == 0) ++first;
        EXPECT_EQ(first, scalar.size()) << c.name << ": first difference at cell " << first;
    }
}

}  // namespace smudge_rows_test
