/*
 * Checks that the current index of a zCCursorArray is clamped to its elements, and is -1 when
 * there are none.
 */
#include "framework/core/containers/zCCursorArray.h"

#include <gtest/gtest.h>

namespace {

TEST(CursorArray, CurrentIsClampedToTheElements) {
    zCCursorArray<int> a;
    EXPECT_EQ(a.ClampCurrent(), -1);
    EXPECT_EQ(a.GetCurrent(), nullptr);
    int v[3] = {};
    for (int& x : v) ASSERT_EQ(a.Add(&x), kSuccess);
    struct Case {
        int32_t set;
        int32_t clamped;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {100, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(a.SetCurrent(c.set), c.clamped);
        EXPECT_EQ(a.GetCurrent(), &v[c.clamped]);
    }
    a.SetCurrent(2);
    // Takes out the current element and the one before it, so the current index falls back from 2
    // to 0, the last one left.
    a.RemoveAt(1, 2);
    EXPECT_EQ(a.GetCurrent(), &v[0]);
    a.RemoveAll();
    EXPECT_EQ(a.GetCurrent(), nullptr);
    EXPECT_EQ(a.current, -1);
}

}  // namespace
