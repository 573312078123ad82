/*
 * Pins down how a region made of disjoint rectangles behaves when rectangles or other regions are
 * added, subtracted, clipped, moved and copied. Table tests compare the exact rectangle list, so
 * the order in which pieces are stored counts as behaviour too. List turns a region into a
 * comparable vector, Fill builds a starting region, and Valid checks the rules that must hold
 * after an operation. A random test mirrors the operations in a grid of cells and compares areas,
 * and the last tests repeat operations with allocation failing later and later to see what is left
 * behind.
 */
#include "framework/imaging/draw/CRegion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/FailingAlloc.h"

namespace {

using Rects = std::vector<zCRect>;

std::string Show(const zCRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Copies the rectangles in stored order, so comparing two lists compares the order as well as the
// area. Null data with size 0 gives an empty vector.
Rects List(const CRegion& rgn) { return Rects(rgn.rects.data, rgn.rects.data + rgn.rects.size); }

// A region holding exactly these rectangles (which the caller keeps disjoint).
void Fill(CRegion& rgn, const Rects& rects) {
    // An ASSERT in a helper returns from the helper only, so after a failure here the calling test
    // goes on with a partly built region.
    for (const zCRect& r : rects) ASSERT_EQ(rgn.Add(r), kSuccess);
    // Add drops enclosed rectangles and cuts overlapping ones, so a table row whose rectangles are
    // not disjoint is reported here.
    ASSERT_EQ(List(rgn), rects);
}

// The cells of a small grid that a region covers; coordinates run from kLow to kHigh.
constexpr int kLow = -4;
constexpr int kHigh = 44;
// 48 cells a side, stored row by row: (-4,-4) is index 0 and (0,0) is 4 * 48 + 4 = 196.
constexpr int kSide = kHigh - kLow;
using Cells = std::vector<uint8_t>;

// Right and bottom are exclusive: (0,0,2,1) paints x 0 and 1 of row 0. Clamping to the grid lets a
// rectangle reach past kHigh without writing outside the vector, and an empty or inverted one
// paints nothing.
void Paint(Cells& cells, const zCRect& r, uint8_t value) {
    for (int y = std::max(r.top, kLow); y < std::min(r.bottom, kHigh); ++y)
        for (int x = std::max(r.left, kLow); x < std::min(r.right, kHigh); ++x) cells[(y - kLow) * kSide + (x - kLow)] = value;
}

// Overlaps do not show up here, since a cell painted twice is still 1; Valid looks for those.
Cells Covered(const CRegion& rgn) {
    Cells cells(kSide * kSide, 0);
    for (const zCRect& r : List(rgn)) Paint(cells, r, 1);
    return cells;
}

// What must hold between any two operations.
::testing::AssertionResult Valid(const CRegion& rgn) {
    const Rects rects = List(rgn);
    // For an empty region the loop never runs, so bounds must equal the default rectangle.
    zCRect u;
    for (size_t i = 0; i < rects.size(); ++i) {
        const zCRect& r = rects[i];
        if (r.left >= r.right || r.top >= r.bottom) return ::testing::AssertionFailure() << "empty " << Show(r);
        // Starting at i + 1 compares each pair once. Touching edges are allowed, as with
        // (0,0,10,10) beside (10,0,20,10).
        for (size_t j = i + 1; j < rects.size(); ++j)
            if (r.Intersects(rects[j]))
                return ::testing::AssertionFailure() << Show(r) << " overlaps " << Show(rects[j]);
        // The first rectangle is taken as it is, so the union does not depend on how | treats the
        // default rectangle.
        u = i == 0 ? r : (u | r);
    }
    // bounds must be the exact union, not merely large enough, so it has to shrink when outer
    // rectangles go.
    if (rgn.bounds != u)
        return ::testing::AssertionFailure() << "bounds " << Show(rgn.bounds) << ", union " << Show(u);
    if (rgn.rects.size > rgn.rects.capacity) return ::testing::AssertionFailure() << "size beyond capacity";
    return ::testing::AssertionSuccess();
}

TEST(CRegionTest, StartsEmptyWithAutomaticGrowth) {
    CRegion rgn;
    EXPECT_EQ(rgn.bounds, zCRect(0, 0, 0, 0));
    EXPECT_EQ(rgn.rects.data, nullptr);
    EXPECT_EQ(rgn.rects.capacity, 0);
    EXPECT_EQ(rgn.rects.growBy, -1);
    EXPECT_TRUE(rgn.IsEmpty());
}

// Only the part of the new rectangle that is not covered yet is appended; stored rectangles lying
// wholly inside the new one are dropped. In "cut by two in list order", (2,2,8,8) minus (0,0,4,4)
// gives (2,4,8,8) and (4,2,8,4). Cutting the first of these by (6,6,10,10) leaves (2,4,8,6) in its
// place and sends (2,6,6,8) to the end.
TEST(CRegionTest, AddKeepsExistingRectanglesAndAppendsTheUncoveredPieces) {
    struct Case {
        const char* name;
        Rects before;
        zCRect add;
        Rects after;
        zCRect bounds;
    } cases[] = {
        {"empty rectangle", {{0, 0, 4, 4}}, {5, 5, 5, 9}, {{0, 0, 4, 4}}, {0, 0, 4, 4}},
        {"inverted rectangle", {{0, 0, 4, 4}}, {9, 9, 5, 5}, {{0, 0, 4, 4}}, {0, 0, 4, 4}},
        {"into empty region", {}, {2, 3, 7, 9}, {{2, 3, 7, 9}}, {2, 3, 7, 9}},
        {"inside existing, shared edges", {{0, 0, 10, 10}, {20, 0, 30, 5}}, {0, 0, 10, 4},
         {{0, 0, 10, 10}, {20, 0, 30, 5}}, {0, 0, 30, 10}},
        {"encloses everything", {{1, 1, 3, 3}, {5, 5, 8, 8}}, {0, 0, 10, 10}, {{0, 0, 10, 10}}, {0, 0, 10, 10}},
        {"touching edge stays separate", {{0, 0, 10, 10}}, {10, 0, 20, 10}, {{0, 0, 10, 10}, {10, 0, 20, 10}},
         {0, 0, 20, 10}},
        {"overlap: top band then left piece", {{5, 5, 15, 15}}, {0, 0, 10, 10},
         {{5, 5, 15, 15}, {0, 0, 10, 5}, {0, 5, 5, 10}}, {0, 0, 15, 15}},
        {"covered by two rectangles together", {{0, 0, 5, 10}, {5, 0, 10, 10}}, {2, 2, 8, 8},
         {{0, 0, 5, 10}, {5, 0, 10, 10}}, {0, 0, 10, 10}},
        {"swallows one, cut by another", {{2, 2, 4, 4}, {8, 0, 20, 20}}, {0, 0, 10, 10},
         {{8, 0, 20, 20}, {0, 0, 8, 10}}, {0, 0, 20, 20}},
        {"cut by two in list order", {{0, 0, 4, 4}, {6, 6, 10, 10}}, {2, 2, 8, 8},
         {{0, 0, 4, 4}, {6, 6, 10, 10}, {2, 4, 8, 6}, {4, 2, 8, 4}, {2, 6, 6, 8}}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRegion rgn;
        Fill(rgn, c.before);
        // Adding an empty or inverted rectangle is a success that changes nothing, not an error.
        EXPECT_EQ(rgn.Add(c.add), kSuccess);
        EXPECT_EQ(List(rgn), c.after);
        EXPECT_EQ(rgn.bounds, c.bounds);
        EXPECT_TRUE(Valid(rgn));
    }
}

// The pieces of a cut rectangle come in a fixed order: full-width top band, full-width bottom
// band, then the left and right pieces between them. Taking (3,3,7,7) from (0,0,10,10) leaves rows
// 0 to 3, rows 7 to 10, then columns 0 to 3 and 7 to 10 of the middle rows. The first piece takes
// over the slot of the rectangle it came from and the others go to the end of the list.
TEST(CRegionTest, SubtractCutsInPieceOrder) {
    struct Case {
        const char* name;
        Rects before;
        zCRect sub;
        Rects after;
        zCRect bounds;
    } cases[] = {
        {"empty rectangle", {{0, 0, 10, 10}}, {3, 3, 3, 8}, {{0, 0, 10, 10}}, {0, 0, 10, 10}},
        {"from empty region", {}, {0, 0, 5, 5}, {}, {0, 0, 0, 0}},
        {"middle leaves four", {{0, 0, 10, 10}}, {3, 3, 7, 7},
         {{0, 0, 10, 3}, {0, 7, 10, 10}, {0, 3, 3, 7}, {7, 3, 10, 7}}, {0, 0, 10, 10}},
        {"covers all", {{0, 0, 4, 4}, {5, 5, 9, 9}}, {0, 0, 9, 9}, {}, {0, 0, 0, 0}},
        {"misses all", {{0, 0, 4, 4}}, {4, 0, 8, 4}, {{0, 0, 4, 4}}, {0, 0, 4, 4}},
        {"drops one, cuts another, bounds shrink", {{0, 0, 4, 4}, {10, 0, 20, 10}, {30, 30, 32, 32}},
         {15, 0, 40, 40}, {{0, 0, 4, 4}, {10, 0, 15, 10}}, {0, 0, 15, 10}},
        {"first piece in place, others at the end", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {5, 2, 25, 6},
         {{0, 0, 10, 2}, {20, 0, 30, 2}, {0, 6, 10, 10}, {0, 2, 5, 6}, {20, 6, 30, 10}, {25, 2, 30, 6}},
         {0, 0, 30, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRegion rgn;
        Fill(rgn, c.before);
        EXPECT_EQ(rgn.Subtract(c.sub), kSuccess);
        EXPECT_EQ(List(rgn), c.after);
        // In the row where bounds shrink, the start spans (0,0,32,32). Dropping the far rectangle
        // and cutting the middle one at x 15 must bring it to (0,0,15,10).
        EXPECT_EQ(rgn.bounds, c.bounds);
        EXPECT_TRUE(Valid(rgn));
    }
}

TEST(CRegionTest, IntersectClipsAndReportsWhetherAnythingRemains) {
    struct Case {
        const char* name;
        Rects before;
        zCRect clip;
        // 1 when area remains after clipping, 0 when none does. An empty clip also answers 0 but
        // leaves the region uncut, so 0 alone does not prove that the region is empty.
        int32_t result;
        Rects after;
        zCRect bounds;
    } cases[] = {
        {"empty clip leaves region", {{0, 0, 4, 4}}, {2, 2, 2, 9}, 0, {{0, 0, 4, 4}}, {0, 0, 4, 4}},
        {"empty region", {}, {0, 0, 4, 4}, 0, {}, {0, 0, 0, 0}},
        {"misses everything", {{0, 0, 4, 4}, {6, 0, 8, 4}}, {20, 20, 30, 30}, 0, {}, {0, 0, 0, 0}},
        {"touching is a miss", {{0, 0, 4, 4}}, {4, 0, 8, 4}, 0, {}, {0, 0, 0, 0}},
        {"keeps inside, clips and drops", {{0, 0, 4, 4}, {6, 0, 12, 4}, {20, 20, 24, 24}}, {0, 0, 8, 10}, 1,
         {{0, 0, 4, 4}, {6, 0, 8, 4}}, {0, 0, 8, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRegion rgn;
        Fill(rgn, c.before);
        EXPECT_EQ(rgn.Intersect(c.clip), c.result);
        EXPECT_EQ(List(rgn), c.after);
        EXPECT_EQ(rgn.bounds, c.bounds);
        EXPECT_TRUE(Valid(rgn));
    }
}

TEST(CRegionTest, OffsetMovesEverythingButAnEmptyRegion) {
    CRegion rgn;
    // Moving the bounds here would give (5,-3,5,-3) and break the rule that an empty region has
    // bounds (0,0,0,0).
    rgn.Offset(zCPoint(5, -3));
    EXPECT_EQ(rgn.bounds, zCRect(0, 0, 0, 0));

    Fill(rgn, {{0, 0, 4, 4}, {10, 10, 12, 12}});
    rgn.Offset(zCPoint(5, -3));
    EXPECT_EQ(List(rgn), (Rects{{5, -3, 9, 1}, {15, 7, 17, 9}}));
    EXPECT_EQ(rgn.bounds, zCRect(5, -3, 17, 9));
}

TEST(CRegionTest, RegionOperandsWorkRectangleByRectangle) {
    CRegion a, b;
    Fill(a, {{0, 0, 10, 10}});
    Fill(b, {{5, 0, 15, 5}, {20, 20, 25, 25}});

    // (5,0,15,5) is half covered already, so only (10,0,15,5) is appended; (20,20,25,25) goes in
    // whole.
    EXPECT_EQ(a.AddRegion(b), kSuccess);
    EXPECT_EQ(List(a), (Rects{{0, 0, 10, 10}, {10, 0, 15, 5}, {20, 20, 25, 25}}));
    EXPECT_TRUE(Valid(a));
    // Source and target are the same list here; nothing in it is uncovered, so it must neither
    // grow nor lose a rectangle.
    EXPECT_EQ(a.AddRegion(a), kSuccess);
    EXPECT_EQ(a.rects.size, 3);

    // The first rectangle of b cuts (0,0,10,10) into (0,5,10,10) and (0,0,5,5) and removes
    // (10,0,15,5); the second removes (20,20,25,25).
    EXPECT_EQ(a.SubtractRegion(b), kSuccess);
    EXPECT_EQ(List(a), (Rects{{0, 5, 10, 10}, {0, 0, 5, 5}}));
    EXPECT_EQ(a.bounds, zCRect(0, 0, 10, 10));

    CRegion c;
    EXPECT_EQ(c.SetRectMinusRegion(b, zCRect(0, 0, 10, 10)), kSuccess);
    EXPECT_EQ(List(c), (Rects{{0, 5, 10, 10}, {0, 0, 5, 5}}));
    EXPECT_TRUE(Valid(c));
    // An empty r still replaces the old contents of c, leaving an empty region.
    EXPECT_EQ(c.SetRectMinusRegion(b, zCRect(3, 3, 3, 3)), kSuccess);
    EXPECT_TRUE(List(c).empty());
    EXPECT_EQ(c.bounds, zCRect(0, 0, 0, 0));

    // The other region may be this one: the result is still r minus the old area.
    EXPECT_EQ(b.SetRectMinusRegion(b, zCRect(0, 0, 10, 10)), kSuccess);
    EXPECT_EQ(List(b), (Rects{{0, 5, 10, 10}, {0, 0, 5, 5}}));
    EXPECT_TRUE(Valid(b));
    EXPECT_EQ(b.SubtractRegion(b), kSuccess);
    EXPECT_TRUE(List(b).empty());
    EXPECT_TRUE(Valid(b));

    CRegion empty;
    EXPECT_EQ(a.SubtractRegion(empty), kSuccess);
    EXPECT_EQ(a.rects.size, 2);
}

TEST(CRegionTest, CopyRectsAndMakeEmpty) {
    CRegion rgn;
    Fill(rgn, {{0, 0, 4, 4}, {4, 0, 8, 4}});
    zCArray<zCRect> out;
    // Three old entries against two rectangles in the region: the copy has to replace the contents
    // and shorten the array, not append to it.
    ASSERT_EQ(out.Add(zCRect(1, 1, 2, 2)), kSuccess);
    ASSERT_EQ(out.Add(zCRect(1, 1, 2, 2)), kSuccess);
    ASSERT_EQ(out.Add(zCRect(1, 1, 2, 2)), kSuccess);
    EXPECT_EQ(rgn.CopyRects(out), kSuccess);
    EXPECT_EQ(Rects(out.data, out.data + out.size), List(rgn));

    rgn.MakeEmpty();
    EXPECT_EQ(rgn.bounds, zCRect(0, 0, 0, 0));
    EXPECT_EQ(rgn.rects.data, nullptr);
    EXPECT_EQ(rgn.rects.capacity, 0);
    EXPECT_EQ(rgn.CopyRects(out), kSuccess);
    EXPECT_EQ(out.size, 0);
}

// A random but repeatable rectangle inside the grid, now and then empty or inverted.
zCRect RandomRect(std::mt19937& rng) {
    // Extents run from -2 to 18, so 3 of the 21 possible values give a width or height of zero or
    // less.
    std::uniform_int_distribution<int> coord(0, 40);
    int l = coord(rng), t = coord(rng);
    std::uniform_int_distribution<int> extent(-2, 18);
    return zCRect(l, t, l + extent(rng), t + extent(rng));
}

// Every operation against a cell-by-cell model of the covered area.
TEST(CRegionTest, RandomSequencesMatchACellModel) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        CRegion rgn;
        Cells model(kSide * kSide, 0);
        for (int step = 0; step < 60; ++step) {
            const zCRect r = RandomRect(rng);
            // Six steps in ten add, three subtract and one clips.
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            if (op < 6) {
                ASSERT_EQ(rgn.Add(r), kSuccess);
                Paint(model, r, 1);
            } else if (op < 9) {
                ASSERT_EQ(rgn.Subtract(r), kSuccess);
                Paint(model, r, 0);
            } else if (!r.IsEmpty()) {
                // An empty clip leaves the region as it is, while the loop below would clear the
                // model, so only clips with area get here.
                const int32_t kept = rgn.Intersect(r);
                Cells clipped(kSide * kSide, 0);
                for (int i = 0; i < kSide * kSide; ++i) {
                    // Turns the index back into coordinates: 196 gives x = 196 % 48 - 4 = 0 and y
                    // = 196 / 48 - 4 = 0.
                    const int x = i % kSide + kLow, y = i / kSide + kLow;
                    clipped[i] = model[i] && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                }
                model = clipped;
                EXPECT_EQ(kept, rgn.rects.size > 0);
            }
            ASSERT_TRUE(Valid(rgn)) << "step " << step << " op " << op << " " << Show(r);
            // Only the area is compared, since the model does not know how it is cut into
            // rectangles. ASSERT stops at the first bad step, before later steps hide its cause.
            ASSERT_EQ(Covered(rgn), model) << "step " << step << " op " << op << " " << Show(r);
        }
        CRegion other;
        for (int i = 0; i < 6; ++i) ASSERT_EQ(other.Add(RandomRect(rng)), kSuccess);
        CRegion diff;
        ASSERT_EQ(diff.SetRectMinusRegion(other, zCRect(0, 0, 40, 40)), kSuccess);
        Cells expected(kSide * kSide, 0);
        Paint(expected, zCRect(0, 0, 40, 40), 1);
        for (const zCRect& r : List(other)) Paint(expected, r, 0);
        EXPECT_TRUE(Valid(diff));
        EXPECT_EQ(Covered(diff), expected);
    }
}

// Out of memory at every possible point: the region stays valid and loses no area;
// Add and Subtract either finish or change nothing.
TEST(CRegionTest, RunningOutOfMemoryLosesNoArea) {
    struct Case {
        const char* name;
        Rects before;
        zCRect r;
        bool add;
    } cases[] = {
        {"add to empty", {}, {0, 0, 5, 5}, true},
        {"add beside", {{0, 0, 4, 4}}, {10, 10, 12, 12}, true},
        {"add swallowing some, cut by others", {{2, 2, 4, 4}, {5, 5, 7, 7}, {8, 0, 20, 20}}, {0, 0, 10, 10}, true},
        {"add across many", {{0, 0, 3, 3}, {4, 0, 7, 3}, {8, 0, 11, 3}, {12, 0, 15, 3}, {16, 0, 19, 3},
                             {20, 0, 23, 3}, {24, 0, 27, 3}, {28, 0, 31, 3}}, {0, 1, 40, 2}, true},
        {"subtract splitting many", {{0, 0, 3, 3}, {4, 0, 7, 3}, {8, 0, 11, 3}, {12, 0, 15, 3}, {16, 0, 19, 3},
                                     {20, 0, 23, 3}, {24, 0, 27, 3}, {28, 0, 31, 3}}, {1, 1, 30, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from a fresh region and raises the FailingAlloc argument by one. The
        // loop ends with the first round in which the operation completes.
        for (int successes = 0;; ++successes) {
            SCOPED_TRACE("successes " + std::to_string(successes));
            CRegion rgn;
            Fill(rgn, c.before);
            const Rects before = List(rgn);
            const zCRect bounds = rgn.bounds;
            zResult result;
            {
                // The guard lives only in this block, so the vectors and regions used for checking
                // are built after it is gone.
                FailingAlloc fail(successes);
                result = c.add ? rgn.Add(c.r) : rgn.Subtract(c.r);
            }
            ASSERT_TRUE(Valid(rgn));
            if (result == kSuccess) {
                CRegion expected;
                Fill(expected, c.before);
                ASSERT_EQ(c.add ? expected.Add(c.r) : expected.Subtract(c.r), kSuccess);
                // A completed operation must give the same list, in the same order, as one run
                // without the guard.
                EXPECT_EQ(List(rgn), List(expected));
                break;
            }
            EXPECT_EQ(result, kOutOfMemory);
            EXPECT_EQ(List(rgn), before);
            EXPECT_EQ(rgn.bounds, bounds);
        }
    }
}

// Unlike a single Subtract, SubtractRegion may stop with some of the other region's rectangles
// already taken out, so a failure is checked by area and not against the old list.
TEST(CRegionTest, RunningOutOfMemoryInRegionOperations) {
    CRegion other;
    Fill(other, {{1, 1, 2, 2}, {5, 1, 6, 2}, {9, 1, 10, 2}});
    for (int successes = 0;; ++successes) {
        SCOPED_TRACE("successes " + std::to_string(successes));
        CRegion rgn;
        Fill(rgn, {{0, 0, 11, 3}});
        const Cells before = Covered(rgn);
        zResult result;
        {
            FailingAlloc fail(successes);
            result = rgn.SubtractRegion(other);
        }
        ASSERT_TRUE(Valid(rgn));
        // Whatever happened, only the other region's area can have gone.
        Cells allowed = before;
        for (const zCRect& r : List(other)) Paint(allowed, r, 0);
        const Cells now = Covered(rgn);
        // Where the other region has no area, before and allowed are equal, so such cells must not
        // have changed.
        for (size_t i = 0; i < now.size(); ++i) ASSERT_TRUE(now[i] == before[i] || now[i] == allowed[i]);
        if (result == kSuccess) {
            EXPECT_EQ(now, allowed);
            break;
        }
        EXPECT_EQ(result, kOutOfMemory);
    }

    CRegion rgn;
    Fill(rgn, {{0, 0, 4, 4}, {4, 0, 8, 4}});
    zCArray<zCRect> out;
    ASSERT_EQ(out.Add(zCRect(1, 1, 2, 2)), kSuccess);
    {
        FailingAlloc fail(0);
        EXPECT_EQ(rgn.CopyRects(out), kOutOfMemory);
    }
    EXPECT_EQ(out.size, 1);
    EXPECT_EQ(out.data[0], zCRect(1, 1, 2, 2));

    CRegion target;
    Fill(target, {{0, 0, 1, 1}});
    {
        FailingAlloc fail(0);
        EXPECT_EQ(target.SetRectMinusRegion(other, zCRect(0, 0, 4, 4)), kOutOfMemory);
    }
    // After this failure only validity is checked; whether target keeps its old rectangle is left
    // open.
    EXPECT_TRUE(Valid(target));
}

}  // namespace
