/*
 * Checks two scope guards. zCAutoDelete holds the address of a pointer and, unless disarmed,
 * deletes the object and nulls the pointer when the scope ends; zCValueRestore sets a variable and
 * puts a value back at the end. Counted counts its destructor calls, which makes a missing or
 * unwanted deletion visible.
 */
#include <gtest/gtest.h>

#include "framework/core/base/zCAutoDelete.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zCValueRestore.h"

namespace {

struct Counted : zCCmdTarget {
    explicit Counted(int* deletions) : deletions(deletions) {}
    ~Counted() override { ++*deletions; }
    int* deletions;
};

TEST(AutoDelete, ArmedDeletesAndNullsDisarmedLeavesAlone) {
    int deletions = 0;
    Counted* object = new Counted(&deletions);
    {
        zCAutoDelete<Counted> guard(&object);
    }
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(object, nullptr);

    object = new Counted(&deletions);
    {
        zCAutoDelete<Counted> guard(&object);
        guard.Disarm();
    }
    EXPECT_EQ(deletions, 1);
    ASSERT_NE(object, nullptr);
    delete object;

    Counted* none = nullptr;
    {
        zCAutoDelete<Counted> guard(&none);
    }
    EXPECT_EQ(none, nullptr);
}

TEST(ValueRestore, PutsBackThePreviousOrTheGivenValue) {
    int32_t value = 3;
    {
        zCValueRestore<int32_t> restore(&value, 5);
        EXPECT_EQ(value, 5);
    }
    EXPECT_EQ(value, 3);
    {
        // The third argument takes the place of the remembered value: the variable holds 3
        // beforehand but ends at 0.
        zCValueRestore<int32_t> busy(&value, 1, 0);
        EXPECT_EQ(value, 1);
    }
    EXPECT_EQ(value, 0);
}

TEST(ValueRestore, RestoresOnlyOnce) {
    int32_t value = 3;
    {
        zCValueRestore<int32_t> restore(&value, 5);
        restore.Restore();
        EXPECT_EQ(value, 3);
        EXPECT_EQ(restore.target, nullptr);
        // Restore has cleared the target, so the end of the scope leaves this 8 alone.
        value = 8;
    }
    EXPECT_EQ(value, 8);
}

}  // namespace
