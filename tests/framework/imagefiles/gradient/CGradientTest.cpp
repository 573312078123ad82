/*
 * Checks a gradient: its list of coloured points, the 4096-entry table built from them, and the
 * calls that sample, edit, store, load and paint it. Tests set the points through AddPoint or
 * directly with SetPoints and read them back as plain values with PointsOf. Changing points marks
 * the gradient dirty; the next build or lookup fills the table from them and clears the mark.
 * Stream tests compare with bytes laid out by StreamForm, independently of the writer, while
 * resource tests feed hand-built records and watch the alerts that are shown.
 */
#include "framework/imagefiles/gradient/CGradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/BytesFile.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/RecordBytes.h"

namespace {

constexpr CPixel kBlack = 0xFF000000;
constexpr CPixel kWhite = 0xFFFFFFFF;

struct Point {
    CPixel colour;
    float position;
};

// A gradient holding exactly these points.
void SetPoints(CGradient& g, const std::vector<Point>& points) {
    // Goes round AddPoint on purpose, so a list may be empty or lack points at 0 and 1, states
    // which AddPoint's replacing and ordering rules would not produce from every start.
    EXPECT_EQ(kSuccess, g.points.SetSize(0));
    for (const Point& p : points) { EXPECT_EQ(kSuccess, g.points.Add({p.colour, p.position})); }
    // The array knows nothing of the table built from it. Without this mark a lookup after an
    // earlier build would still answer from the old points.
    g.dirty = 1;
}

std::vector<Point> PointsOf(const CGradient& g) {
    std::vector<Point> out;
    for (int32_t k = 0; k < g.points.size; ++k) out.push_back({g.points.data[k].colour, g.points.data[k].position});
    return out;
}

// Positions compare exactly, with no tolerance, and a NaN left in a point would never match. The
// operator must stay in Point's own namespace, because the vector comparison finds it there by
// argument-dependent lookup.
bool operator==(const Point& a, const Point& b) { return a.colour == b.colour && a.position == b.position; }

// The stream form of a gradient, as the writer lays it out.
ChunkBytes StreamForm(uint32_t version, int32_t mono, int32_t interpolation, const std::vector<Point>& points,
                      const char* tag = "grad") {
    ChunkBytes b;
    b.Tag(tag).U32(version).I32(mono).I32(interpolation).I32(static_cast<int32_t>(points.size()));
    // In the stream the position comes before the colour, the reverse of Point's field order.
    for (const Point& p : points) b.F32(p.position).U32(p.colour);
    return b;
}

// Entry i stands for position i / 4095, so entry 4095 is exactly 1. The linear rows cut fractions
// off: entry 1024 gives 1024 / 4095 x 255 = 63.8, stored as 0x3F. Past the last point the colour
// fades to white at position 1: with red at 0.5, entry 3072 lies halfway through that fade and
// holds 0xFFFF7F7F.
TEST(CGradientTest, TableEntriesFollowEachInterpolation) {
    const struct {
        const char* name;
        std::vector<Point> points;
        // With mono set an entry holds alpha in its top byte and a 16-bit level in its low half.
        // White is 0xFFFF there, and entry 1024 of black to white is 1024 / 4095 x 65535 = 16387 =
        // 0x4003. A colour's level is the mean of its channels times 257, so pure red gives 255 /
        // 3 = 85 and then 85 x 257.
        int32_t mono;
        int32_t interpolation;
        int32_t entry;
        CPixel expected;
    } rows[] = {
        {"linear start", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, CGradient::kLinear, 0, 0xFF000000},
        {"linear quarter", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, CGradient::kLinear, 1024, 0xFF3F3F3F},
        {"linear middle", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, CGradient::kLinear, 2048, 0xFF7F7F7F},
        {"linear before end", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, CGradient::kLinear, 4094, 0xFFFEFEFE},
        {"linear end", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, CGradient::kLinear, 4095, 0xFFFFFFFF},
        {"red split below", {{kBlack, 0.0f}, {0xFFFF0000, 0.5f}, {kWhite, 1.0f}}, 0, CGradient::kLinear, 2047,
         0xFFFE0000},
        {"red split at", {{kBlack, 0.0f}, {0xFFFF0000, 0.5f}, {kWhite, 1.0f}}, 0, CGradient::kLinear, 2048,
         0xFFFF0000},
        {"smoothstep quarter", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, CGradient::kSmoothstep, 1024, 0xFF272727},
        {"smoothstep three quarters", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, CGradient::kSmoothstep, 3000,
         0xFFD2D2D2},
        {"cubic quarter", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, CGradient::kCubic, 1024, 0xFF343434},
        {"cubic middle", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, CGradient::kCubic, 2048, 0xFF808080},
        {"cubic end", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, CGradient::kCubic, 4095, 0xFFFFFFFF},
        // The cubic dips below zero towards a dark point followed by a bright one.
        {"cubic clamped at zero", {{kBlack, 0.0f}, {0xFF0A0A0A, 0.5f}, {kWhite, 1.0f}}, 0, CGradient::kCubic, 1024,
         0xFF000000},
        {"grey linear quarter", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 1, CGradient::kLinear, 1024, 0xFF004003},
        {"grey linear middle", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 1, CGradient::kLinear, 2048, 0xFF008007},
        {"grey smoothstep quarter", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 1, CGradient::kSmoothstep, 1024, 0xFF002803},
        {"grey end is grey white", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 1, CGradient::kLinear, 4095, 0xFF00FFFF},
        {"grey of red", {{0xFFFF0000, 0.0f}, {0xFFFF0000, 1.0f}}, 1, CGradient::kLinear, 100, 0xFF000000 | 85 * 257},
        {"last point at half fades to white", {{kBlack, 0.0f}, {0xFFFF0000, 0.5f}}, 0, CGradient::kLinear, 4095,
         0xFFFFFFFF},
        {"last point at half, fade middle", {{kBlack, 0.0f}, {0xFFFF0000, 0.5f}}, 0, CGradient::kLinear, 3072,
         0xFFFF7F7F},
        {"no points fade from black", {}, 0, CGradient::kLinear, 2048, 0xFF7F7F7F},
        {"unknown mode leaves the table", {{kBlack, 0.0f}, {kWhite, 1.0f}}, 0, 7, 4095, 0},
    };
    for (const auto& row : rows) {
        // A fresh gradient for each row keeps the table at zero before the build, which is how the
        // row with the unknown mode can tell that nothing was written.
        CGradient g(kBlack, kWhite);
        SetPoints(g, row.points);
        g.SetMono(row.mono != 0);
        g.SetInterpolation(row.interpolation);
        g.BuildTable();
        EXPECT_EQ(g.table[row.entry], row.expected) << row.name;
        // Holds for the unknown mode too: the mark is cleared although the table was left alone.
        EXPECT_EQ(g.dirty, 0) << row.name;
    }
}

TEST(CGradientTest, NewGradientIsBlackToWhiteAndDirty) {
    CGradient g(kBlack, kWhite);
    EXPECT_EQ(g.typeTag, kGradientTag);
    EXPECT_EQ(PointsOf(g), (std::vector<Point>{{kBlack, 0.0f}, {kWhite, 1.0f}}));
    EXPECT_EQ(g.dirty, 1);
    // Zero differs from opaque black, 0xFF000000, so this shows that the constructor has not built
    // the table yet.
    EXPECT_EQ(g.table[0], 0u);
    // The first lookup builds the table on demand, as the cleared mark after it shows.
    EXPECT_EQ(g.GetColourAt(0, 100), kBlack);
    EXPECT_EQ(g.dirty, 0);
    // The table has one slot beyond its kGradientTableSize entries, and building leaves that slot
    // at zero.
    EXPECT_EQ(g.table[kGradientTableSize], 0u);
}

// Where the two points' alphas differ, grey level and alpha are blended apart: the
// level never picks up bits of the alpha, and a falling alpha falls.
TEST(CGradientTest, GreyModeKeepsLevelAndAlphaApart) {
    CGradient g(kBlack, kWhite);
    // Both colours are black, so the level must be zero in every entry, and any bit found there
    // can come from nothing but the alpha.
    SetPoints(g, {{0xFF000000, 0.0f}, {0x00000000, 1.0f}});
    g.SetMono(true);
    g.BuildTable();
    uint32_t previousAlpha = 255;
    for (int32_t i = 0; i < kGradientTableSize; ++i) {
        ASSERT_EQ(g.table[i] & 0x00FFFFFF, 0u) << "entry " << i;
        const uint32_t alpha = g.table[i] >> 24;
        ASSERT_LE(alpha, previousAlpha) << "entry " << i;
        previousAlpha = alpha;
    }
    // 255 x (1 - 2048 / 4095) = 127.5, cut to 127.
    EXPECT_EQ(g.table[2048] >> 24, 127u);
    EXPECT_EQ(g.table[4095], 0u);

    // The interpolating reader treats alpha the same way.
    SetPoints(g, {{0xFF000000, 0.0f}, {0x00000000, 1.0f / 4095.0f}, {0x00000000, 1.0f}});
    // Positions here count 256 to a table step. Entry 0 has alpha 255 and entry 1 alpha 0, so 128
    // lies halfway: 127.5, cut to 0x7F. No BuildTable call comes before this, so the reader itself
    // has to notice the dirty mark.
    EXPECT_EQ(g.InterpolateTable(128), 0x7F000000u);
}

TEST(CGradientTest, GetColourAtReadsEntriesOrBlendsNeighbours) {
    CGradient g(kBlack, kWhite);
    g.BuildTable();
    // For these ranges the entry is value x 4096 / range, cut to a whole number: 1 of 100 gives
    // 40.96 and so 40, 99 of 100 gives 4055.04 and so 4055. A factor of 4095 would give 4054 for
    // the latter.
    const struct {
        int32_t value;
        int32_t range;
        int32_t entry;
    } entries[] = {{0, 100, 0}, {1, 100, 40}, {2, 100, 81}, {99, 100, 4055}, {2046, 2047, 4093}};
    for (const auto& row : entries) {
        EXPECT_EQ(g.GetColourAt(row.value, row.range), g.table[row.entry]) << row.value << "/" << row.range;
    }

    // One step from black to white: the 1/256 steps blend the two entries.
    SetPoints(g, {{kBlack, 0.0f}, {kWhite, 1.0f / 4095.0f}});
    // Halfway between black and white is 127.5, cut to 0x7F; the next check is 255 / 256 of the
    // way, 254.004, cut to 0xFE.
    EXPECT_EQ(g.InterpolateTable(128), 0xFF7F7F7Fu);
    EXPECT_EQ(g.InterpolateTable(255), 0xFFFEFEFEu);
    // Range 4096: value 1 lies at 4095 x 256 / 4096 = 255.9 steps, so just below entry 1.
    EXPECT_EQ(g.GetColourAt(1, 4096), 0xFFFEFEFEu);
    // Positions outside the table read its ends.
    EXPECT_EQ(g.InterpolateTable(-5000), kBlack);
    // A value this large would overflow in any addition made before it is limited to the table.
    EXPECT_EQ(g.InterpolateTable(INT32_MAX), kWhite);
}

TEST(CGradientTest, AddPointKeepsOrderAndEnds) {
    const struct {
        const char* name;
        std::vector<Point> start;
        Point added;
        // The index at which the point now stands, or -1 when it was refused.
        int32_t result;
        std::vector<Point> after;
    } rows[] = {
        {"middle", {{kBlack, 0.0f}, {kWhite, 1.0f}}, {0xFFFF0000, 0.5f}, 1,
         {{kBlack, 0.0f}, {0xFFFF0000, 0.5f}, {kWhite, 1.0f}}},
        {"same position replaces", {{kBlack, 0.0f}, {0xFF00FF00, 0.5f}, {kWhite, 1.0f}}, {0xFFFF0000, 0.5f}, 1,
         {{kBlack, 0.0f}, {0xFFFF0000, 0.5f}, {kWhite, 1.0f}}},
        {"zero replaces the first", {{kBlack, 0.2f}, {kWhite, 1.0f}}, {0xFFFF0000, 0.0f}, 0,
         {{0xFFFF0000, 0.0f}, {kWhite, 1.0f}}},
        {"one replaces the last", {{kBlack, 0.0f}, {kWhite, 0.5f}}, {0xFFFF0000, 1.0f}, 1,
         {{kBlack, 0.0f}, {0xFFFF0000, 1.0f}}},
        {"before the first", {{kBlack, 0.3f}, {kWhite, 0.6f}}, {0xFFFF0000, 0.1f}, 0,
         {{0xFFFF0000, 0.1f}, {kBlack, 0.3f}, {kWhite, 0.6f}}},
        {"equal to the first", {{kBlack, 0.3f}, {kWhite, 0.6f}}, {0xFFFF0000, 0.3f}, 0,
         {{0xFFFF0000, 0.3f}, {kWhite, 0.6f}}},
        {"beyond every point", {{kBlack, 0.0f}, {kWhite, 0.5f}}, {0xFFFF0000, 0.7f}, -1,
         {{kBlack, 0.0f}, {kWhite, 0.5f}}},
        {"empty, inner position", {}, {0xFFFF0000, 0.5f}, -1, {}},
        {"empty, zero", {}, {0xFFFF0000, 0.0f}, 0, {{0xFFFF0000, 0.0f}}},
        {"empty, one", {}, {0xFFFF0000, 1.0f}, 0, {{0xFFFF0000, 1.0f}}},
    };
    for (const auto& row : rows) {
        CGradient g(kBlack, kWhite);
        SetPoints(g, row.start);
        // SetPoints has just set the mark, so it is cleared here to show that AddPoint sets it.
        g.dirty = 0;
        EXPECT_EQ(g.AddPoint(row.added.colour, row.added.position), row.result) << row.name;
        EXPECT_EQ(PointsOf(g), row.after) << row.name;
        // Expected for the refused rows as well, although their points have not changed.
        EXPECT_EQ(g.dirty, 1) << row.name;
    }
}

TEST(CGradientTest, SamplingPointOperationsTakeTheColourThere) {
    CGradient g(0x00000000, 0xFFFFFFFF);
    // Entry 2048 holds alpha and grey 127, entry 1024 alpha 63.
    const float middle = 2048.0f / 4095.0f;
    // Both positions fall exactly on a table entry, so the sampled values do not depend on
    // blending between neighbours.
    const float quarter = 1024.0f / 4095.0f;
    EXPECT_EQ(g.AddPointAt(middle), 1);
    EXPECT_EQ(g.points.data[1].colour, 0x7F7F7F7Fu);
    // Keeps the given red, green and blue but takes the alpha already at that place. The given
    // 0xFF is dropped in favour of 0x3F, and the new point goes in before the one at the middle.
    EXPECT_EQ(g.AddPointColour(0xFF102030, quarter), 1);
    EXPECT_EQ(g.points.data[1].colour, 0x3F102030u);
    // The reverse case: the colour comes from the gradient and the alpha, 200 = 0xC8, from the
    // caller. The point at the middle now has index 2, since the quarter point went in before it,
    // and it is replaced rather than doubled.
    EXPECT_EQ(g.AddPointAlpha(200, middle), 2);
    EXPECT_EQ(g.points.data[2].colour, 0xC87F7F7Fu);
    // The fraction is 3 / 4 = 0.75, past the middle, so the point goes in just before the last
    // one.
    EXPECT_EQ(g.AddPointAtFraction(0xFF00FF00, 3, 4), 3);
    EXPECT_EQ(g.points.data[3].position, 0.75f);
    // 1 / 8 lies before the quarter point, which therefore moves from index 1 to index 2.
    EXPECT_EQ(g.AddPointColourAtFraction(0x00ABCDEF, 1, 8), 1);
    EXPECT_EQ(g.points.data[1].position, 0.125f);
}

TEST(CGradientTest, RemovePointAndAssign) {
    CGradient g(kBlack, kWhite);
    g.AddPoint(0xFFFF0000, 0.5f);
    g.dirty = 0;
    // An index past the end removes nothing but still marks the table dirty.
    g.RemovePoint(5);
    EXPECT_EQ(g.points.size, 3);
    EXPECT_EQ(g.dirty, 1);
    g.RemovePoint(1);
    EXPECT_EQ(PointsOf(g), (std::vector<Point>{{kBlack, 0.0f}, {kWhite, 1.0f}}));

    CGradient other(0xFF112233, 0xFF445566);
    other.SetMono(true);
    other.SetInterpolation(CGradient::kCubic);
    EXPECT_EQ(kSuccess, other.name.Assign("other"));
    // Building clears the mark left by RemovePoint, so a set mark further down must come from
    // Assign.
    g.BuildTable();
    g.Assign(other);
    EXPECT_EQ(PointsOf(g), PointsOf(other));
    EXPECT_EQ(g.mono, 1);
    EXPECT_EQ(g.interpolation, CGradient::kCubic);
    EXPECT_EQ(g.dirty, 1);
    // Assign takes points, mode and interpolation but not the name; g never had one and still has
    // none.
    EXPECT_EQ(g.name.Length(), 0);
}

TEST(CGradientTest, StreamFormRoundTrips) {
    CGradient g(kBlack, kWhite);
    g.AddPoint(0x80FF0000, 0.25f);
    g.SetMono(true);
    g.SetInterpolation(CGradient::kSmoothstep);
    zCMemFile stream;
    ASSERT_EQ(g.WriteToStream(stream), kSuccess);
    // Smoothstep is stored as -1, so the interpolation field has to be read back as a signed
    // number.
    EXPECT_EQ(StreamContent(stream),
              StreamForm(1, 1, -1, {{kBlack, 0.0f}, {0x80FF0000, 0.25f}, {kWhite, 1.0f}}).bytes());

    // Starts with colours that occur nowhere in the stream, so points that were not replaced would
    // show.
    CGradient back(0xFF123456, 0xFF654321);
    // Writing leaves the position at the end, where a read would find nothing.
    EXPECT_EQ(kSuccess, stream.Rewind());
    ASSERT_EQ(back.ReadFromStream(stream), kSuccess);
    EXPECT_EQ(PointsOf(back), PointsOf(g));
    EXPECT_EQ(back.mono, 1);
    EXPECT_EQ(back.interpolation, CGradient::kSmoothstep);
    EXPECT_EQ(back.dirty, 1);
}

// A refused form leaves the old points in place, so a count of 1000000 backed by a single point
// must be rejected before the list is cleared. A negative count is read as none and empties the
// list. Positions below 0 or NaN become 0 and those above 1 become 1, but the order is kept: the
// point at 0.25 stays behind the one at 1.
TEST(CGradientTest, StreamReaderRefusesOrRepairsDamagedForms) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        ChunkBytes bytes;
        zResult result;
        std::vector<Point> after;  // the points afterwards
    } rows[] = {
        {"wrong tag", StreamForm(1, 0, 0, {{kWhite, 0.5f}}, "darg"), kBadParameter, {{kBlack, 0.0f}, {kWhite, 1.0f}}},
        {"wrong version", StreamForm(2, 0, 0, {{kWhite, 0.5f}}), kBadParameter, {{kBlack, 0.0f}, {kWhite, 1.0f}}},
        {"no points", StreamForm(1, 0, 0, {}), kSuccess, {}},
        {"negative count", ChunkBytes().Tag("grad").U32(1).I32(0).I32(0).I32(-3), kSuccess, {}},
        {"count beyond the bytes", ChunkBytes().Tag("grad").U32(1).I32(0).I32(0).I32(1000000).F32(0.5f).U32(1),
         kInvalidFile, {{kBlack, 0.0f}, {kWhite, 1.0f}}},
        {"truncated header", ChunkBytes().Tag("grad").U32(1), kStreamError, {{kBlack, 0.0f}, {kWhite, 1.0f}}},
        {"positions clamped", StreamForm(1, 0, 0, {{1, -0.5f}, {2, nan}, {3, 1.5f}, {4, 0.25f}}), kSuccess,
         {{1, 0.0f}, {2, 0.0f}, {3, 1.0f}, {4, 0.25f}}},
    };
    for (const auto& row : rows) {
        CGradient g(kBlack, kWhite);
        zCMemFile stream;
        row.bytes.LoadInto(stream);
        EXPECT_EQ(g.ReadFromStream(stream), row.result) << row.name;
        EXPECT_EQ(PointsOf(g), row.after) << row.name;
        // Whatever was read, the table stays inside its bounds.
        g.BuildTable();
    }
}

TEST(CGradientTest, ResourceDataMergesPointsAndReportsFailures) {
    host::FakeAlert alerts;
    const struct {
        const char* name;
        RecordBytes bytes;
        zResult result;
        std::vector<Point> after;
        std::string message;
    } rows[] = {
        {"merged", RecordBytes().I32(2).I32(static_cast<int32_t>(0xFFFF0000)).Bytes({0, 0, 0, 0x3F}).I32(
                                   static_cast<int32_t>(0xFF00FF00)).Bytes({0, 0, 0x80, 0x3F}),
         kSuccess, {{kBlack, 0.0f}, {0xFFFF0000, 0.5f}, {0xFF00FF00, 1.0f}}, ""},
        {"zero count", RecordBytes().I32(0), kSuccess, {{kBlack, 0.0f}, {kWhite, 1.0f}}, ""},
        {"no count", RecordBytes(), kStreamError, {{kBlack, 0.0f}, {kWhite, 1.0f}},
         "Error reading number of gradient items."},
        {"no colour", RecordBytes().I32(1), kStreamError, {{kBlack, 0.0f}, {kWhite, 1.0f}},
         "Error reading gradient point colour."},
        {"no position", RecordBytes().I32(1).I32(5), kStreamError, {{kBlack, 0.0f}, {kWhite, 1.0f}},
         "Error reading gradient position."},
        {"unplaceable", RecordBytes().I32(1).I32(5).Bytes({0, 0, 0, 0x40}), kResourceReadError,
         {{kBlack, 0.0f}, {kWhite, 1.0f}}, "Error adding gradient point."},
    };
    for (const auto& row : rows) {
        // One alert recorder serves every row, so what an earlier row left must go before the
        // count is checked.
        alerts.shown.clear();
        CGradient g(kBlack, kWhite);
        zCMemFile stream;
        if (row.bytes.size() > 0) { EXPECT_EQ(kSuccess, stream.WriteBytes(row.bytes.bytes().data(), row.bytes.size())); }
        EXPECT_EQ(kSuccess, stream.Rewind());
        EXPECT_EQ(g.ReadResourceData(stream), row.result) << row.name;
        EXPECT_EQ(PointsOf(g), row.after) << row.name;
        if (row.message.empty()) {
            EXPECT_TRUE(alerts.shown.empty()) << row.name;
        } else {
            // Asserted rather than expected, because the next check reads element 0.
            ASSERT_EQ(alerts.shown.size(), 1u) << row.name;
            EXPECT_EQ(alerts.shown[0].text,
                      "An error occurred reading data from a binary resource file.\n" + row.message)
                << row.name;
        }
    }
}

// The first record has the same id 3 but another type, so a lookup that compared ids alone would
// stop at the wrong one. Names are stored with a trailing line break, which the search by "sunset"
// has to look past.
TEST(CGradientTest, LoadsFromResourceRecords) {
    const RecordBytes file = RecordBytes()
                                 .Record("imag", 3, u"other\n\r", RecordBytes().I32(0))
                                 .Record("grad", 3, u"sunset\n\r",
                                         RecordBytes().I32(1).I32(static_cast<int32_t>(0xFFFF8000)).Bytes(
                                             {0, 0, 0x80, 0x3E}));
    BytesFile resources(file.bytes());
    zCFile& stream = resources.file;
    CGradient* byId = CGradient::CreateFromResById(3, &stream, nullptr);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(PointsOf(*byId), (std::vector<Point>{{kBlack, 0.0f}, {0xFFFF8000, 0.25f}, {kWhite, 1.0f}}));
    // The caller owns the gradient that the lookup returns.
    delete byId;

    // The previous lookup has moved the stream's position, so each later one starts again from the
    // beginning.
    EXPECT_EQ(kSuccess, stream.Rewind());
    zCString name;
    EXPECT_EQ(kSuccess, name.Assign("sunset"));
    CGradient* byName = CGradient::CreateFromResByName(name, &stream, nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->points.size, 3);
    delete byName;

    EXPECT_EQ(kSuccess, stream.Rewind());
    EXPECT_EQ(CGradient::CreateFromResById(4, &stream, nullptr), nullptr);
    CGradient g(kBlack, kWhite);
    EXPECT_EQ(kSuccess, stream.Rewind());
    // The member function reports a missing id as a result code, where the creating function
    // returns null.
    EXPECT_EQ(g.LoadFromResourceById(4, &stream, nullptr), kResourceNotFound);
}

// The image's pixels, row by row.
std::vector<CPixel> Pixels(CImage& image) {
    CImNav nav(&image, nullptr);
    std::vector<CPixel> out;
    // Pixel (x, y) ends up at index y x width + x; the tests below index the result that way.
    for (int32_t y = 0; y < nav.height; ++y) {
        for (int32_t x = 0; x < nav.width; ++x) out.push_back(nav.At(x, y));
    }
    return out;
}

TEST(CGradientTest, RenderToImagePaintsRowsOrColumns) {
    CGradient g(kBlack, kWhite);
    CImage image(4, 2);
    ASSERT_EQ(g.RenderToImage(image, false, false), kSuccess);
    // Column x of 4 reads entry x x 4096 / 4, so the entries are 0, 1024, 2048 and 3072. The last
    // column stops at three quarters, 0xBF, and white is never reached.
    const std::vector<CPixel> row = {0xFF000000, 0xFF3F3F3F, 0xFF7F7F7F, 0xFFBFBFBF};
    std::vector<CPixel> expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(Pixels(image), expected);

    // The second argument runs the gradient down the rows: row 1 of 2 reads entry 2048, and each
    // row has one colour throughout.
    ASSERT_EQ(g.RenderToImage(image, true, false), kSuccess);
    EXPECT_EQ(Pixels(image), (std::vector<CPixel>{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF7F7F7F,
                                                  0xFF7F7F7F, 0xFF7F7F7F, 0xFF7F7F7F}));

    // Grey mode paints opaque grey from the level's high byte.
    g.SetMono(true);
    ASSERT_EQ(g.RenderToImage(image, true, false), kSuccess);
    // Index 4 is the start of row 1. Its level at entry 2048 is 0x8007, whose high byte is 0x80,
    // where the coloured table gave 0x7F.
    EXPECT_EQ(Pixels(image)[4], 0xFF808080u);

    CImage empty;
    EXPECT_EQ(g.RenderToImage(empty, false, false), kOutOfMemory);
}

// Half red mixes about evenly with the square beneath: over grey 0xCC the red channel is (255 +
// 204) / 2 = 229.5, stored as 0xE6, and the others are 204 / 2 = 0x66. Clear pixels show the bare
// squares and opaque ones hide them, but the result is opaque in each case.
TEST(CGradientTest, RenderToImageBlendsOverTheCheckerboard) {
    const struct {
        const char* name;
        CPixel colour;
        CPixel onWhite;  // at (0, 0)
        CPixel onGrey;   // at (4, 0)
    } rows[] = {
        {"half red", 0x80FF0000, 0xFFFF8080, 0xFFE66666},
        {"clear", 0x00FF0000, 0xFFFFFFFF, 0xFFCCCCCC},
        {"opaque", 0xFF123456, 0xFF123456, 0xFF123456},
    };
    for (const auto& row : rows) {
        // The same colour at both ends makes every column equal, so differences between pixels
        // come from the checkerboard alone.
        CGradient g(row.colour, row.colour);
        CImage image(8, 8);
        ASSERT_EQ(g.RenderToImage(image, false, true), kSuccess) << row.name;
        CImNav nav(&image, nullptr);
        EXPECT_EQ(nav.At(0, 0), row.onWhite) << row.name;
        EXPECT_EQ(nav.At(4, 0), row.onGrey) << row.name;
        // One square across and one down from the origin the board is white again.
        EXPECT_EQ(nav.At(4, 4), row.onWhite) << row.name;
    }
}

}  // namespace
