/*
 * Exercises the replaceable allocation hooks: a request for zero bytes must still yield a block
 * that can be written to, and a FailingAlloc must put the default hooks back when its scope ends.
 */
#include "framework/core/base/zAlloc.h"

#include <gtest/gtest.h>

#include "tests/support/FailingAlloc.h"

namespace {

TEST(AllocHooks, ZeroBytesGiveAUsableBlock) {
    void* p = gAllocHook(0, 0);
    ASSERT_NE(p, nullptr);
    static_cast<char*>(p)[0] = 'x';
    void* q = gReallocHook(p, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(static_cast<char*>(q)[0], 'x');
    gFreeHook(q);
    gFreeHook(nullptr);
}

TEST(AllocHooks, FailingHooksAreRestored) {
    {
        FailingAlloc fail(1);
        void* p = gAllocHook(8, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(gReallocHook(p, 64), nullptr);  // old block stays valid
        gFreeHook(p);
        // Two calls: the allocation that fail(1) lets through and the reallocation it refuses. The
        // free is not counted.
        EXPECT_EQ(FailingAlloc::Calls(), 2);
    }
    EXPECT_EQ(gAllocHook, &DefaultAlloc);
    EXPECT_EQ(gReallocHook, &DefaultRealloc);
    EXPECT_EQ(gFreeHook, &DefaultFree);
}

}  // namespace
