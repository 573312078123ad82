/*
 * Checks the integer rectangle arithmetic of zCRect together with SubtractRect and
 * GetRotatedBounds. Right and bottom edges act as exclusive for overlap and subtraction but as
 * inclusive for containment, and the tests hold both readings. Coordinates are compared even where
 * a result is empty, because inverted and flat rectangles keep their numbers instead of being
 * cleared. The tests build their own rectangles and share no state, so their order does not
 * matter.
 */
#include "framework/core/math/zCRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>

#include "framework/core/math/zMath.h"

// Stays outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup;
// failure messages and the PrintToString traces below then show coordinates instead of raw bytes.
static void PrintTo(const zCRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(zCRect, TouchingRectanglesDoNotOverlap) {
    const zCRect a(0, 0, 10, 10);
    const zCRect right(10, 0, 20, 10);
    const zCRect below(0, 10, 10, 20);
    for (const zCRect& b : {right, below}) {
        SCOPED_TRACE(::testing::PrintToString(b));
        EXPECT_EQ(a.Intersects(b), 0);
        // Intersect changes the rectangle it is called on, so it works on a copy and leaves a
        // intact for the subtraction.
        zCRect c = a;
        EXPECT_EQ(c.Intersect(b), 0);
        zCRect out[4];
        // With nothing to cut away, the subtraction still returns one piece: the whole of a.
        ASSERT_EQ(SubtractRect(a, b, out), 1);
        EXPECT_EQ(out[0], a);
    }
    // One shared unit, from (9, 9) to (10, 10), is enough to count as an overlap.
    EXPECT_EQ(a.Intersects(zCRect(9, 9, 20, 20)), 1);
}

TEST(zCRect, EmptyIntersectionKeepsItsCoordinates) {
    zCRect r;
    // The result takes the larger left and top and the smaller right and bottom: max(0, 20) = 20,
    // max(0, 5) = 5, min(10, 30) = 10, min(10, 8) = 8. Left exceeds right, so the return value is
    // 0, yet the numbers stay as computed.
    EXPECT_EQ(r.SetIntersection(zCRect(0, 0, 10, 10), zCRect(20, 5, 30, 8)), 0);
    EXPECT_EQ(r, zCRect(20, 5, 10, 8));
    EXPECT_EQ(zCRect(0, 0, 10, 10) & zCRect(5, -5, 15, 5), zCRect(5, 0, 10, 5));
}

TEST(zCRect, ContainmentIsInclusiveOnAllEdges) {
    const zCRect r(10, 20, 30, 40);
    struct Row {
        const char* name;
        zCPoint p;
        int32_t expected;
    } rows[] = {
        {"top-left", {10, 20}, 1},   {"bottom-right", {30, 40}, 1}, {"inside", {15, 25}, 1},
        {"left of", {9, 25}, 0},     {"right of", {31, 25}, 0},     {"above", {15, 19}, 0},
        {"below", {15, 41}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.Contains(row.p), row.expected);
    }
    EXPECT_EQ(r.Contains(r), 1);
    // One unit too far on a single side is enough to fail: 31 is past the right edge at 30.
    EXPECT_EQ(r.Contains(zCRect(10, 20, 31, 40)), 0);
}

TEST(zCRect, UnionTakesEmptyOperandsIntoAccount) {
    zCRect r(10, 10, 20, 20);
    // An empty operand is not skipped: its point (0, 0) pulls the left and top edges from 10 down
    // to 0.
    EXPECT_EQ(r.Union(zCRect(0, 0, 0, 0)), 1);
    EXPECT_EQ(r, zCRect(0, 0, 20, 20));
    zCRect flat(0, 0, 0, 0);
    // The return value reports whether the union has an area. Here the width grows to 5 but the
    // height stays 0, so it is 0 although the coordinates change.
    EXPECT_EQ(flat.Union(zCRect(5, 0, 5, 0)), 0);
    EXPECT_EQ(flat, zCRect(0, 0, 5, 0));
    EXPECT_EQ(zCRect(1, 2, 3, 4) | zCRect(-1, 3, 2, 9), zCRect(-1, 2, 3, 9));
}

TEST(zCRect, MovesAndCentres) {
    EXPECT_EQ(zCRect(1, 2, 3, 4) + zCPoint(10, 20), zCRect(11, 22, 13, 24));
    EXPECT_EQ(zCRect(1, 2, 3, 4) - zCPoint(10, 20), zCRect(-9, -18, -7, -16));
    EXPECT_EQ(zCRect(0, 0, 10, 4).Size(), zCPoint(10, 4));

    zCRect r(0, 0, 5, 3);  // odd sizes: half sizes round down
    // Half of 5 is 2 and half of 3 is 1, so the left top corner lands on (10 - 2, 10 - 1) = (8,
    // 9), and the full size is added from there.
    r.CentreOn(zCPoint(10, 10));
    EXPECT_EQ(r, zCRect(8, 9, 13, 12));
    zCRect inverted(0, 0, -5, -3);  // negative sizes shift arithmetically
    // Shifting -5 right by one gives -3, where a division would give -2. Left is therefore 0 + 3 =
    // 3 and right is 3 - 5 = -2.
    inverted.CentreOn(zCPoint(0, 0));
    EXPECT_EQ(inverted, zCRect(3, 2, -2, -1));
}

TEST(zCRect, ScalingRoundsHalfAwayFromZero) {
    EXPECT_EQ(zCRect(1, -1, 3, -3) * 2.5f, zCRect(3, -3, 8, -8));  // 2.5 -> 3, 7.5 -> 8
    EXPECT_EQ(zCRect(0, 1, 2, -5) * 0.25f, zCRect(0, 0, 1, -1));   // 0.25, 0.5, -1.25
    zCRect r(5, -5, 7, 1);
    // A float divisor rounds like the scaling above: 2.5 -> 3, -2.5 -> -3, 3.5 -> 4, 0.5 -> 1. The
    // integer divisor further down takes another path and drops the fraction.
    r /= 2.0f;
    EXPECT_EQ(r, zCRect(3, -3, 4, 1));
    EXPECT_EQ(zCRect(7, -7, 9, -1) / 2, zCRect(3, -3, 4, 0));  // integer division truncates
}

TEST(SubtractRect, HoleGivesBandsThenSidePieces) {
    zCRect out[4];
    // The bands above and below span the full width; the side pieces cover just the rows of the
    // hole. The pieces therefore do not overlap: 40 + 40 + 8 + 8 = 96, which is 100 less the 4 of
    // the hole.
    ASSERT_EQ(SubtractRect(zCRect(0, 0, 10, 10), zCRect(4, 4, 6, 6), out), 4);
    EXPECT_EQ(out[0], zCRect(0, 0, 10, 4));
    EXPECT_EQ(out[1], zCRect(0, 6, 10, 10));
    EXPECT_EQ(out[2], zCRect(0, 4, 4, 6));
    EXPECT_EQ(out[3], zCRect(6, 4, 10, 6));
}

TEST(SubtractRect, PartialOverlapsKeepTheOrder) {
    const zCRect a(0, 0, 10, 10);
    // Pieces that would be empty are left out and the rest move up, keeping the order above,
    // below, left, right. A cut at the top left corner thus gives the band below first and the
    // right piece second.
    struct Row {
        const char* name;
        zCRect b;
        int32_t count;
        zCRect pieces[4];
    } rows[] = {
        {"top-left corner", {-5, -5, 4, 3}, 2, {{0, 3, 10, 10}, {4, 0, 10, 3}}},
        {"bottom-right corner", {6, 7, 20, 20}, 2, {{0, 0, 10, 7}, {0, 7, 6, 10}}},
        {"vertical strip", {3, -1, 5, 11}, 2, {{0, 0, 3, 10}, {5, 0, 10, 10}}},
        {"bottom half", {-1, 5, 11, 11}, 1, {{0, 0, 10, 5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zCRect out[4];
        // The count has to match before the loop, since it decides how many entries of out are
        // read.
        ASSERT_EQ(SubtractRect(a, row.b, out), row.count);
        for (int32_t i = 0; i < row.count; ++i) EXPECT_EQ(out[i], row.pieces[i]) << "piece " << i;
    }
}

TEST(SubtractRect, CoveredRectangleLeavesNothing) {
    // A value no subtraction here could produce, so a write to out shows up even when the count is
    // 0.
    const zCRect sentinel(-1, -1, -1, -1);
    zCRect out[4] = {sentinel, sentinel, sentinel, sentinel};
    EXPECT_EQ(SubtractRect(zCRect(2, 2, 5, 5), zCRect(0, 0, 10, 10), out), 0);
    EXPECT_EQ(SubtractRect(zCRect(2, 2, 5, 5), zCRect(2, 2, 5, 5), out), 0);
    for (const zCRect& r : out) EXPECT_EQ(r, sentinel);
}

class RotatedBounds : public ::testing::Test {};

TEST_F(RotatedBounds, ZeroAngleGivesTheRectangle) {
    // The list mixes even and odd sizes, negative coordinates and an empty rectangle, so a
    // rounding slip around the centre would show.
    for (const zCRect& r : {zCRect(0, 0, 10, 4), zCRect(-7, 3, 12, 40), zCRect(5, 5, 5, 5), zCRect(-3, -9, -1, -2)}) {
        SCOPED_TRACE(::testing::PrintToString(r));
        zCRect out;
        EXPECT_EQ(GetRotatedBounds(out, r, 0.0f), r);
        EXPECT_EQ(&GetRotatedBounds(out, r, 0.0f), &out);
    }
}

TEST_F(RotatedBounds, QuarterTurnSwapsTheSides) {
    const float pi = std::numbers::pi_v<float>;
    zCRect out;
    // 10 x 4 about the centre (5, 2): corners (-5, -2)..(5, 2) become (-2, -5)..(2, 5).
    EXPECT_EQ(GetRotatedBounds(out, zCRect(0, 0, 10, 4), pi / 2), zCRect(3, -3, 7, 7));
    // A quarter turn either way gives the same box, because the rectangle is symmetric about its
    // centre: (-2, -5)..(2, 5) moved by (5, 2) is (3, -3)..(7, 7).
    EXPECT_EQ(GetRotatedBounds(out, zCRect(0, 0, 10, 4), -pi / 2), zCRect(3, -3, 7, 7));
    // Two extra full turns must be reduced to the same table position.
    EXPECT_EQ(GetRotatedBounds(out, zCRect(0, 0, 10, 4), pi / 2 + 4 * pi), zCRect(3, -3, 7, 7));
    EXPECT_EQ(GetRotatedBounds(out, zCRect(0, 0, 10, 4), pi), zCRect(0, 0, 10, 4));
}

TEST_F(RotatedBounds, EighthTurnWidensTheBox) {
    zCRect out;
    // Corners (+-5, +-5) turned by 45 degrees reach +-7.07 on both axes.
    EXPECT_EQ(GetRotatedBounds(out, zCRect(0, 0, 10, 10), std::numbers::pi_v<float> / 4), zCRect(-2, -2, 12, 12));
}

TEST_F(RotatedBounds, InvertedRectangleComesBackOrdered) {
    zCRect out;
    GetRotatedBounds(out, zCRect(10, 10, 0, 0), 0.0f);
    EXPECT_EQ(out, zCRect(0, 0, 10, 10));
}

// A non-finite angle reads the first table entry (never outside the table); its sine
// and cosine are then not numbers, every corner rounds to INT32_MIN, and the box runs
// from there to the centre.
TEST_F(RotatedBounds, NonFiniteAngleStaysInsideTheTable) {
    const struct {
        const char* name;
        float angle;
    } cases[] = {{"NaN", std::nanf("")}, {"+infinity", INFINITY}, {"-infinity", -INFINITY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zCRect out;
        // The centre (5, 2) is added after the rounding, which is why the lower corner is
        // INT32_MIN + 5 and INT32_MIN + 2.
        GetRotatedBounds(out, zCRect(0, 0, 10, 4), c.angle);
        EXPECT_EQ(out, zCRect(INT32_MIN + 5, INT32_MIN + 2, 5, 2));
    }
}

}  // namespace
