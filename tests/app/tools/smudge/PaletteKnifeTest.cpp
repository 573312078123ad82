/*
 * Tests the palette knife at three depths: the law that changes one canvas cell, the pick-up that
 * moves canvas paint into the load, and whole strokes in each of its modes. The cell tests compare
 * with hand-worked numbers, while the stroke test replays the same samples on a freshly painted
 * surface and compares the cells. The mode is the setting that ties these together, as it changes
 * size, spacing, pick-up and curves, and it is also what the stored settings hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/tools/smudge/CPaletteKnifeNew.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/app/tools/ToolCells.h"
#include "tests/app/tools/stamp/StampFixtures.h"
#include "tests/support/FakeToolHost.h"
#include "tests/support/Unpacked.h"

namespace {

using tooltest::Cell;

TEST(PaletteKnifeLaw, ScrapesWetPaintAndLaysItFlat) {
    const struct {
        const char* name;
        uint32_t deposit;
        CPaintCell before;
        CPaintCell after;
    } cases[] = {
        // am = 990, A = 255: T = 990 x 255 / 1900 = 132, raised by (132 x 255) >> 8.
        {"thick load on paper", 1000, Cell(0, 0, 0), Cell(0xFF102030, 131, 65535, 250, 10)},
        // Scraped by round(0.996 x 780) = 777, kept at 5, then laid up to the same top.
        {"thick load on wet paint", 1000, Cell(0xFF000000, 500, 100), Cell(0xFF102030, 131, 65535, 250, 10)},
        // Dry paint counts as grain of half its amount, which lies above T: nothing laid.
        {"thick load on dry paint", 1000, Cell(0xFF000000, 500, 0), Cell(0xFF102030, 500, 65535, 250, 10)},
        // am = 20 < 33: A = round(0.625 x 255.625 x 255) >> 8 = 159, wetness kept.
        {"thin load", 20, Cell(0, 0, 0), Cell(0x9F102030, 1, 0, 250, 10)},
    };
    // The law is run at pressure 1 throughout, so the rows differ only in the deposit and in the
    // cell beneath. On dry paint the amount stays at 500, yet the cell still takes the load's
    // colour and turns wet.
    for (const auto& c : cases) {
        tooltest::FlatLaw<CPaletteKnifeNew> blade({0xFF102030, c.deposit, 250, 10}, 1);
        const CPaintCell got = blade.Apply(c.before);
        tooltest::ExpectCell(got, c.after, c.name);
    }
}

TEST(PaletteKnife, PicksUpWetPaintAndALittleDryPaint) {
    const struct {
        const char* name;
        bool offCanvas;
        CPaintCell canvas;
        CWidePaintCell load;
        // The carried half counts in units of 20 and drops the remainder: a load of 1000u << 16 is
        // 20000, and the 18656 left after the take is stored as 932. It cannot exceed 0xFFFF,
        // which the last row reaches.
        uint32_t word;      // deposit | carried / 20 << 16
        uint32_t colour;    // 0: only the alpha is checked
        // The two dry rows sit on either side of a step in canvas alpha: 0xFC still yields a
        // deposit of 7, while 0xFB yields colour only.
        uint32_t alpha;
    } cases[] = {
        // take = min(1600, min(10000, 1600) x 0.7 x 1.2) = 1344; 18656 left.
        {"off the canvas", true, Cell(0), {0x80112233, 1000u << 16, 0, 0}, 1344u | (932u << 16), 0x00112233, 255},
        // C = round(252 x 0.5 x 0.125) = 16: d = round(16 x 0.5 x 0.84) = 7, colour at alpha 88, then opaque.
        {"dry opaque paint", false, Cell(0xFC405060), {0, 0, 0, 0}, 7, 0xFF405060, 255},
        // Alpha 251: no paint, the colour at alpha round(125.5) / 2 = 63.
        {"dry thinner paint", false, Cell(0xFB405060), {0, 0, 0, 0}, 0, 0x3F405060, 63},
        // C = 300 x 256 / 3 = 25600 above L = 2000: rest 24256 + 2000.
        {"wet paint", false, Cell(0xFF405060, 300, 1), {0xFF000000, 100u << 16, 0, 0}, 1344u | (1312u << 16), 0, 255},
        // 5,590,976 left is more than the carried half holds: it stays at its largest.
        {"very thick wet paint", false, Cell(0xFF405060, 65535, 1), {0, 0, 0, 0}, 1344u | (0xFFFFu << 16), 0, 255},
    };
    for (const auto& c : cases) {
        CPaletteKnifeNew tool;
        // Both curves of the interleaved pair are set at point 60, the index passed to
        // OnPickUpCell, so the expected numbers do not hang on the knife's own profile.
        tool.curves[60 * 2] = 0.5f;
        tool.curves[60 * 2 + 1] = 0.5f;
        tool.currentTrack.sample.pressure = 1;
        CWidePaintCell e = c.load;
        tool.OnPickUpCell(c.offCanvas ? nullptr : &c.canvas, e, 60);
        EXPECT_EQ(Unpacked(e.amount), c.word) << c.name << " " << (e.amount & 0xFFFF) << " " << (e.amount >> 16);
        EXPECT_EQ(Unpacked(e.colour) >> 24, c.alpha) << c.name;
        // In the wet rows the colour is a blend and the table holds 0, so only its alpha is
        // checked. The mask drops the alpha of the table's colour, as that has its own column.
        if (Unpacked(c.colour) != 0) {
            EXPECT_EQ(Unpacked(e.colour) & 0xFFFFFF, Unpacked(c.colour) & 0xFFFFFF) << c.name;
        }
    }
}

TEST(PaletteKnife, ModesChangeLimitsSpacingAndSettings) {
    CPaletteKnifeNew knife;
    EXPECT_EQ(knife.GetToolId(), 4905);
    knife.size = 0.5f;
    // At half size and half pressure this comes to 0.9 x 0.5 x 116 + 4 = 56.2.
    EXPECT_FLOAT_EQ(knife.GetBrushSize(0.5f), 45.0f / 50 * 0.5f * 116 + 4);
    EXPECT_FLOAT_EQ(knife.GetSpacingForSize(50), 3.0f);
    EXPECT_EQ(knife.PicksUpPaint(), 1);
    EXPECT_EQ(knife.IsContinuous(), 0);
    // The property arrives as a float and is rounded to the nearest mode: 1.6 gives 2 here, and
    // 1.4 gives 1 further down. Cutting off the fraction would fail the first of these.
    ASSERT_EQ(knife.SetProperty(kKnifeModeProperty, 1.6f), kSuccess);
    EXPECT_EQ(knife.knifeMode, 2);
    // In mode 2 the width is 3 + 147 x 0.5 = 76.5, the value handed to the spacing check on the
    // next line.
    EXPECT_FLOAT_EQ(knife.GetBrushSize(0.1f), 3 + 147 * 0.5f);
    EXPECT_FLOAT_EQ(knife.GetSpacingForSize(76.5f), 5.0f);
    EXPECT_EQ(knife.PicksUpPaint(), 0);
    EXPECT_EQ(knife.IsStillSilent(), 1);
    EXPECT_FLOAT_EQ(knife.GetTapLength(), 1.0f);
    EXPECT_FLOAT_EQ(knife.GetDirectionWeight(), 3.0f);

    ASSERT_EQ(knife.SetProperty(kKnifeModeProperty, 1.4f), kSuccess);
    EXPECT_EQ(knife.knifeMode, 1);
    // The one-sided blade: b[0] = 0.95, a[0] = 0.
    EXPECT_FLOAT_EQ(knife.curves[1], 0.95f);
    EXPECT_FLOAT_EQ(knife.curves[0], 0.0f);
    zCMemFile out;
    ASSERT_EQ(knife.WriteToolSettings(&out), 0);
    // The settings are just the mode as a 32-bit little-endian integer, so mode 1 is one byte of 1
    // and three of 0.
    const std::vector<uint8_t> expected = {1, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(out.GetBlock()->data, out.GetBlock()->data + out.GetSize()), expected);

    const struct {
        int32_t stored;
        int32_t read;
    } reads[] = {{-3, 1}, {0, 0}, {2, 2}, {7, 7}};
    for (const auto& r : reads) {
        zCMemFile in;
        EXPECT_EQ(kSuccess, in.WriteI32(r.stored));
        EXPECT_EQ(kSuccess, in.Rewind());
        CPaletteKnifeNew reader;
        ASSERT_EQ(reader.ReadToolSettings(&in, 4), 0);
        EXPECT_EQ(reader.knifeMode, r.read) << r.stored;
    }
    zCMemFile empty;
    // With no bytes to read, the reader must return an error and not quietly keep a default.
    EXPECT_NE(CPaletteKnifeNew().ReadToolSettings(&empty, 4), 0);

    zCArray<CToolProperty> list;
    ASSERT_EQ(knife.GetPropertyList(&list), 0);
    ASSERT_EQ(list.size, 3);
    EXPECT_EQ(list.data[1].stringId, 3000000355u);
    EXPECT_EQ(list.data[1].kind, ToolPropertyKind::kChoice);
    EXPECT_EQ(list.data[1].words[0], 3u);
    EXPECT_EQ(list.data[1].words[1], 50130u);
    EXPECT_EQ(list.data[1].words[2], 50135u);
    EXPECT_EQ(list.data[2].kind, ToolPropertyKind::kButton);
    // The knife is still in mode 1 from above, so reaching 0 shows that the reset did something.
    knife.ResetSettings();
    EXPECT_EQ(knife.knifeMode, 0);
}

// A curve over a painted block; the cells afterwards.
std::vector<CPaintCell> Cells(CPaintCellMap& map) {
    std::vector<CPaintCell> out;
    CPaintCellNav nav(&map);
    // The row-by-row order gives a cell the same index in each snapshot, which the stroke test
    // relies on when it compares cells before and after.
    for (int32_t y = 0; y < map.Height(); ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < map.Width(); ++x) {
            const CPaintCell* c = nav.Next(1);
            out.push_back(c ? *c : CPaintCell{});
        }
    }
    return out;
}

// Paints the block, optionally saves its cells to before, then draws one stroke and returns the
// cells. The samples must not be empty, because the first and the last are read without a check.
std::vector<CPaintCell> KnifeStroke(int32_t mode, host::FakeClock& clock, const std::vector<CStrokeSample>& samples,
                                    std::vector<CPaintCell>* before = nullptr) {
    FakeToolHost host;
    stamptest::Surface s(150, 130, 8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) s.grainNav->At(x, y) = static_cast<uint8_t>((x * 37 + y * 91) & 255);
    s.target.grainStrength = 128;
    s.target.grainStep = 40000;
    CPaintCellNav nav(&s.map);
    for (int32_t y = 30; y < 100; ++y) {
        nav.MoveTo(10, y);
        // Blue lies left of x = 70 and orange from there on, with amounts from 350 to 995. The
        // wetness of 30000 keeps the paint wet, so the knife can scrape it and carry it along.
        for (int32_t x = 10; x < 140; ++x)
            *nav.Next(0) = Cell(x < 70 ? 0xFF2050A0 : 0xFFA05020, static_cast<uint16_t>(300 + 5 * x), 30000, 90, 40);
    }
    if (before) *before = Cells(s.map);
    CPaletteKnifeNew knife;
    EXPECT_EQ(knife.SetProperty(kKnifeModeProperty, static_cast<float>(mode)), kSuccess);
    knife.SetSize(0.2f);
    CStrokeSample first = samples.front();
    EXPECT_EQ(knife.BeginStroke(&s.canvas, &s.target, first), 0);
    // The loop also passes the last sample, and EndStroke then gets it again, so the stroke ends
    // where it already stands. The calls work on copies, which leaves the caller's list unchanged
    // for the next run.
    for (size_t i = 1; i < samples.size(); ++i) {
        clock.AdvanceMilliseconds(8);
        CStrokeSample sample = samples[i];
        EXPECT_EQ(knife.ContinueStroke(&s.canvas, &s.target, sample, 1), 0);
    }
    CStrokeSample last = samples.back();
    EXPECT_EQ(knife.EndStroke(&s.canvas, &s.target, last), 0);
    return Cells(s.map);
}

TEST(PaletteKnife, StrokesReplayInEveryMode) {
    host::FakeClock clock(1000000);
    std::vector<CStrokeSample> curve;
    for (int32_t i = 0; i < 40; ++i) {
        const float t = static_cast<float>(i) / 39;
        // The path runs from x = 30 to x = 120 and so crosses the colour border at 70, while y
        // stays between about 45 and 80, inside the painted rows. Pressure rises from 0.3 to 1 on
        // the way.
        curve.emplace_back(30 + 90 * t, 60 + 20 * std::sin(t * 4), 0.3f + 0.7f * t, 1.0f, 0.0f, 1);
    }
    for (const int32_t mode : {0, 1, 2}) {
        std::vector<CPaintCell> untouched;
        const auto first = KnifeStroke(mode, clock, curve, &untouched);
        // The clock is not set back, so this second stroke happens later than the first and must
        // still give the same bytes.
        const auto second = KnifeStroke(mode, clock, curve);
        ASSERT_EQ(first.size(), second.size());
        EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(CPaintCell)), 0) << mode;
        // Equal results alone would also come from a knife that does nothing. Changed cells differ
        // from the snapshot taken before the stroke; mixed ones hold paint that is neither of the
        // two block colours.
        int32_t changed = 0, mixed = 0;
        for (size_t i = 0; i < first.size(); ++i) {
            if (std::memcmp(&first[i], &untouched[i], sizeof(CPaintCell)) != 0) ++changed;
            const uint32_t rgb = first[i].colour & 0xFFFFFF;
            if ((first[i].colour >> 24) != 0 && rgb != 0x2050A0 && rgb != 0xA05020) ++mixed;
        }
        EXPECT_GT(changed, 300) << mode;
        // The blue half is carried into the orange half.
        EXPECT_GT(mixed, 50) << mode;
    }
}

}  // namespace
