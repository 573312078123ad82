/*
 * Tests the float point and rectangle types: rounding, comparison, arithmetic, rotation,
 * containment and union. Results that are exact in binary are compared exactly, the others with a
 * tolerance. NaN gets its own checks, because comparisons with it come out false.
 */
#include "framework/core/math/zCFPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/core/math/zCFRect.h"

namespace {

TEST(zCFPoint, RoundsHalfAwayFromZero) {
    struct Row {
        float x, y;
        zCPoint expected;
    } rows[] = {
        {2.5f, -2.5f, {3, -3}}, {0.49f, -0.49f, {0, 0}}, {0.0f, -0.0f, {0, 0}},
        {1.5f, -1.5f, {2, -2}}, {7.4999f, -7.5001f, {7, -8}},
    };
    // Halves move away from zero on both sides: -2.5 gives -3, where floor(x + 0.5) would give -2.
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.x << ", " << row.y);
        zCPoint p = zCFPoint(row.x, row.y).Round();
        EXPECT_EQ(p, row.expected);
    }
}

TEST(zCFPoint, NaNIsUnequalEvenToItself) {
    const zCFPoint n(std::nanf(""), 1.0f);
    // One differing component makes two points unequal, and NaN differs from itself, so != must be
    // true and == false.
    EXPECT_TRUE(n != n);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != zCFPoint(0, 1));
    EXPECT_TRUE(zCFPoint(1, 2) == zCFPoint(1, 2));
    EXPECT_FALSE(zCFPoint(1, 2) != zCFPoint(1, 2));
    EXPECT_TRUE(zCFPoint(1, 2) != zCFPoint(1, 3));
}

TEST(zCFPoint, Arithmetic) {
    const zCFPoint a(6, 8), b(2, -4);
    EXPECT_EQ(a + b, zCFPoint(8, 4));
    EXPECT_EQ(a - b, zCFPoint(4, 12));
    // Multiplication goes component by component, (6 * 2, 8 * -4), and is not a dot product.
    EXPECT_EQ(a * b, zCFPoint(12, -32));
    EXPECT_EQ(a / b, zCFPoint(3, -2));
    EXPECT_EQ(a / 2.0f, zCFPoint(3, 4));
    EXPECT_EQ(zCFPoint(zCPoint(-3, 7)), zCFPoint(-3, 7));
}

TEST(zCFPoint, NormaliseLeavesZeroAlone) {
    zCFPoint p(3, 4);
    p.Normalise();
    EXPECT_FLOAT_EQ(p.x, 0.6f);
    EXPECT_FLOAT_EQ(p.y, 0.8f);
    zCFPoint zero;
    zero.Normalise();
    EXPECT_EQ(zero, zCFPoint(0, 0));
}

TEST(zCFPoint, RotatesCounterClockwiseInMathAxes) {
    const float pi = std::numbers::pi_v<float>;
    zCFPoint p(1, 0);
    p.Rotate(pi / 2);
    // pi / 2 is not exact as a float, so the cosine comes out near 0 and not at it.
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);

    zCFPoint q(12, 5);
    q.RotateAbout(pi, zCFPoint(10, 5));
    // The point lies 2 to the right of the centre at 10; half a turn puts it 2 to the left, at 8.
    EXPECT_NEAR(q.x, 8.0f, 1e-5f);
    EXPECT_NEAR(q.y, 5.0f, 1e-5f);
}

TEST(zCFRect, NormaliseOrdersTheCorners) {
    zCFRect r(zCFPoint(5, 1), zCFPoint(-2, 0));
    // Both pairs are in the wrong order here, and each is put right on its own.
    r.Normalise();
    EXPECT_EQ(r.left, -2);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 1);
}

TEST(zCFRect, ContainsIsInclusiveAndRejectsNaN) {
    const zCFRect r(zCRect(0, 0, 10, 5));
    EXPECT_EQ(r.Contains(zCFPoint(10, 5)), 1);
    EXPECT_EQ(r.Contains(zCFPoint(0, 0)), 1);
    EXPECT_EQ(r.Contains(zCFPoint(10.001f, 5)), 0);
    // Containment has to be asked as conditions that must hold; asking whether the point lies
    // outside would let NaN pass as inside.
    EXPECT_EQ(r.Contains(zCFPoint(std::nanf(""), 1)), 0);
    EXPECT_EQ(r.Contains(zCFPoint(1, std::nanf(""))), 0);
}

TEST(zCFRect, UnionAndScaling) {
    zCFRect r;  // all 0: still takes part
    EXPECT_EQ(r.Union(zCFRect(zCFPoint(1, 2), zCFPoint(3, 4))), 1);
    // The all-zero rectangle is not skipped as empty: it pulls the left edge to 0, where the other
    // one starts at 1.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 4);
    zCFRect flat;
    // The union is 3 wide but 0 high, and the result is 0 for it.
    EXPECT_EQ(flat.Union(zCFRect(zCFPoint(0, 0), zCFPoint(3, 0))), 0);

    zCFRect s = zCFRect(zCRect(1, 2, 3, 5)) * 0.5f;
    EXPECT_EQ(s.left, 0.5f);
    EXPECT_EQ(s.bottom, 2.5f);
    s = s / 0.5f;
    EXPECT_EQ(s.top, 2.0f);
    s /= 4.0f;
    // Halving and dividing by 0.5 brought right back to 3, and 3 / 4 is exact in binary.
    EXPECT_EQ(s.right, 0.75f);
}

}  // namespace
