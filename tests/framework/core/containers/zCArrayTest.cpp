/*
 * Tests how zCArray grows, inserts, removes and copies, and what it leaves behind when one of
 * these fails. Tracked counts its live objects, so a leaked or twice destroyed element shows up in
 * the fixture's TearDown as a count other than zero. Failure comes in two ways: FailingAlloc
 * refuses memory, and Tracked::failAssign makes zAssignElement refuse a copy. After either, the
 * array must hold exactly what it held before.
 */
#include "framework/core/containers/zCArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/FailingAlloc.h"

// An element with a constructor and destructor that counts the live ones and can be
// told to fail its assignment, as a string does when memory runs out.
struct Tracked {
    static int live;
    static bool failAssign;
    Tracked() { ++live; }
    // Constructors take no notice of failAssign, so a Tracked(9) can still be built as an argument
    // while assignments fail.
    explicit Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
    // -1 marks an element that was default-constructed and never assigned, which the InsertAt
    // cases look for in the slots they skip.
    int value = -1;
};
int Tracked::live = 0;
bool Tracked::failAssign = false;

// The array assigns Tracked elements through this overload. It refuses before touching the target,
// which keeps its old value.
zResult zAssignElement(Tracked& to, const Tracked& from) {
    if (Tracked::failAssign) return kOutOfMemory;
    to = from;
    return kSuccess;
}

namespace {

std::vector<int> Values(const zCArray<Tracked>& a) {
    std::vector<int> out;
    for (int32_t i = 0; i < a.size; ++i) out.push_back(a.data[i].value);
    return out;
}

// A failed ASSERT_EQ returns from this helper only, not from the test that called it. Elements go
// in one at a time, so one element leaves a capacity of 1, and two to nine leave a capacity of 9.
void Fill(zCArray<Tracked>& a, std::initializer_list<int> values) {
    for (int v : values) ASSERT_EQ(a.Add(Tracked(v)), kSuccess);
}

class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tracked::live = 0;
        Tracked::failAssign = false;
    }
    // Runs after the test body, when its local arrays are gone: a count above 0 means a leak, one
    // below 0 a double destruction.
    void TearDown() override { EXPECT_EQ(Tracked::live, 0) << "elements leaked or destroyed twice"; }
};

TEST_F(ArrayTest, NewArrayIsEmptyWithAutomaticGrowth) {
    zCArray<int32_t> a;
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.size, 0);
    EXPECT_EQ(a.capacity, 0);
    // -1 selects the automatic step. 0 is a step in its own right and means growing to the exact
    // size.
    EXPECT_EQ(a.growBy, -1);
}

TEST_F(ArrayTest, FirstAddTakesOneSlotThenGrowsByEight) {
    zCArray<int32_t> a;
    ASSERT_EQ(a.Add(7), kSuccess);
    EXPECT_EQ(a.capacity, 1);
    ASSERT_EQ(a.Add(8), kSuccess);
    // The smallest automatic step is added to the old capacity: 1 + 8 = 9.
    EXPECT_EQ(a.capacity, 9);
    EXPECT_EQ(a.data[0], 7);
    EXPECT_EQ(a.data[1], 8);
}

TEST_F(ArrayTest, AutomaticGrowthIsAQuarterOfTheSizeWithinEightTo2048) {
    struct Case {
        int32_t size;
        int32_t expectedCapacity;
    } cases[] = {
        {1, 9}, {35, 43}, {36, 45}, {40, 50}, {8192, 10240}, {10000, 12048},
    };
    // The step is size / 4, held between 8 and 2048. Size 35 gives 8 and so 43, size 36 gives 9
    // and so 45, and size 10000 gives 2500, cut to 2048 and so 12048.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        zCArray<int32_t> a;
        // The first SetSize allocates just the size asked for, so the Add after it has to grow.
        ASSERT_EQ(a.SetSize(c.size), kSuccess);
        EXPECT_EQ(a.capacity, c.size);
        ASSERT_EQ(a.Add(1), kSuccess);
        EXPECT_EQ(a.capacity, c.expectedCapacity);
        EXPECT_EQ(a.size, c.size + 1);
    }
}

TEST_F(ArrayTest, GrowthBeyondTheStepTakesTheNewSizePlusTheStep) {
    zCArray<int32_t> a;
    ASSERT_EQ(a.SetSize(4), kSuccess);
    // One step would only reach 4 + 8 = 12, too little for 100, so the capacity becomes 100 + 8.
    ASSERT_EQ(a.SetSize(100), kSuccess);
    EXPECT_EQ(a.capacity, 108);
    ASSERT_EQ(a.SetSize(50), kSuccess);  // shrinking keeps the buffer
    EXPECT_EQ(a.capacity, 108);
}

TEST_F(ArrayTest, StoredStepZeroGrowsToExactlyTheNewSize) {
    zCArray<int32_t> a;
    // The second argument is stored in growBy and stays in force for later calls that leave it
    // out, and even after RemoveAll.
    ASSERT_EQ(a.SetSize(100, 0), kSuccess);
    EXPECT_EQ(a.capacity, 100);
    ASSERT_EQ(a.SetSize(101), kSuccess);
    EXPECT_EQ(a.capacity, 101);
    EXPECT_EQ(a.growBy, 0);
    a.RemoveAll();
    EXPECT_EQ(a.growBy, 0);
}

TEST_F(ArrayTest, NewPlainSlotsAreZero) {
    zCArray<void*> a;
    ASSERT_EQ(a.SetSize(3), kSuccess);
    // Goes through both the first allocation and a growth, so the slots added behind existing ones
    // are checked too.
    ASSERT_EQ(a.SetSize(20), kSuccess);
    for (int32_t i = 0; i < a.size; ++i) EXPECT_EQ(a.data[i], nullptr) << i;
}

TEST_F(ArrayTest, SetSizeZeroFreesAndShrinkingDestroysTheCutElements) {
    zCArray<Tracked> a;
    Fill(a, {1, 2, 3, 4});
    int32_t capacity = a.capacity;
    ASSERT_EQ(a.SetSize(2), kSuccess);
    EXPECT_EQ(Tracked::live, 2);
    EXPECT_EQ(a.capacity, capacity);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2}));
    // Only size 0 gives the buffer up; the shrink to 2 above destroyed two elements but kept the
    // capacity.
    ASSERT_EQ(a.SetSize(0), kSuccess);
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0);
}

TEST_F(ArrayTest, InsertAt) {
    struct Case {
        const char* name;
        std::initializer_list<int> before;
        int32_t index;
        std::vector<int> after;  // -1: a freshly constructed element
    } cases[] = {
        {"front", {1, 2}, 0, {9, 1, 2}},
        {"middle", {1, 2, 3}, 1, {1, 9, 2, 3}},
        {"last slot", {1, 2}, 1, {1, 9, 2}},
        {"at the end", {1, 2}, 2, {1, 2, 9}},
        {"beyond the end", {1, 2}, 5, {1, 2, -1, -1, -1, 9}},
        {"into an empty array", {}, 0, {9}},
    };
    // An index past the end fills the gap with default-constructed elements: index 5 in {1, 2}
    // makes slots 2 to 4 and puts 9 in slot 5, for a size of 6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zCArray<Tracked> a;
        Fill(a, c.before);
        ASSERT_EQ(a.InsertAt(c.index, Tracked(9)), kSuccess);
        EXPECT_EQ(Values(a), c.after);
        EXPECT_EQ(Tracked::live, a.size);
    }
}

TEST_F(ArrayTest, RemoveAtClosesTheGap) {
    zCArray<Tracked> a;
    Fill(a, {1, 2, 3, 4});
    // The second argument is a count, not an end index: two elements go, starting at index 1.
    a.RemoveAt(1, 2);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 4}));
    EXPECT_EQ(Tracked::live, 2);
    a.RemoveAt(1, 1);
    a.RemoveAt(0, 1);
    EXPECT_EQ(a.size, 0);
}

TEST_F(ArrayTest, AddAndInsertTakeTheirOwnElementsAcrossGrowth) {
    zCArray<Tracked> a;
    Fill(a, {1});
    // The argument refers to an element in the array's own buffer, which growth replaces, so its
    // value has to survive the move. The capacity goes through 1, 9, 17, 25, 33 and 41 here.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(a.Add(a.data[a.size - 1]), kSuccess);
    EXPECT_EQ(a.data[40].value, 1);
    zCArray<Tracked> b;
    Fill(b, {1, 2, 3});
    ASSERT_EQ(b.InsertAt(0, b.data[2]), kSuccess);  // grows from 3 to 4
    // b is {3, 1, 2, 3} now. Opening slot 1 shifts the source, value 1, to slot 2, yet 1 is what
    // must be inserted.
    ASSERT_EQ(b.InsertAt(1, b.data[1]), kSuccess);  // the source moves up during the insert
    EXPECT_EQ(Values(b), (std::vector<int>{3, 1, 1, 2, 3}));
}

TEST_F(ArrayTest, AppendAndCopy) {
    zCArray<Tracked> a;
    zCArray<Tracked> b;
    Fill(a, {1, 2});
    Fill(b, {3, 4, 5});
    ASSERT_EQ(a.Append(b), kSuccess);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 5}));
    // Source and target are the same object, so its size changes on the way; exactly the five
    // elements present at the start must be copied.
    ASSERT_EQ(a.Append(a), kSuccess);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    ASSERT_EQ(a.Copy(b), kSuccess);
    EXPECT_EQ(Values(a), (std::vector<int>{3, 4, 5}));
    zCArray<Tracked> empty;
    ASSERT_EQ(a.Copy(empty), kSuccess);
    EXPECT_EQ(a.size, 0);
}

TEST_F(ArrayTest, GetAtOfPointersIsNullOutsideTheArray) {
    int x = 0;
    zCArray<int*> a;
    ASSERT_EQ(a.Add(&x), kSuccess);
    EXPECT_EQ(a.GetAt(0), &x);
    EXPECT_EQ(a.GetAt(1), nullptr);
    EXPECT_EQ(a.GetAt(-1), nullptr);
}

TEST_F(ArrayTest, FailedGrowthLeavesTheArrayUnchanged) {
    struct Case {
        const char* name;
        std::initializer_list<int> before;
        std::function<zResult(zCArray<Tracked>&)> grow;
    } cases[] = {
        {"first Add", {}, [](zCArray<Tracked>& a) { return a.Add(Tracked(9)); }},
        {"Add past capacity", {1}, [](zCArray<Tracked>& a) { return a.Add(Tracked(9)); }},
        {"InsertAt front", {1}, [](zCArray<Tracked>& a) { return a.InsertAt(0, Tracked(9)); }},
        {"InsertAt beyond", {1}, [](zCArray<Tracked>& a) { return a.InsertAt(4, Tracked(9)); }},
        {"SetSize", {1}, [](zCArray<Tracked>& a) { return a.SetSize(30, 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zCArray<Tracked> a;
        // At most one element is added, which leaves no spare capacity, so each operation in the
        // table has to allocate.
        Fill(a, c.before);
        Tracked* data = a.data;
        int32_t capacity = a.capacity;
        std::vector<int> values = Values(a);
        {
            FailingAlloc fail(0);
            EXPECT_EQ(c.grow(a), kOutOfMemory);
        }
        // The buffer itself must be the same one, so pointers into the array stay valid after a
        // failed growth.
        EXPECT_EQ(a.data, data);
        EXPECT_EQ(a.capacity, capacity);
        EXPECT_EQ(Values(a), values);
        EXPECT_EQ(Tracked::live, a.size);
    }
}

TEST_F(ArrayTest, FailedAssignmentTakesTheNewElementBackOut) {
    struct Case {
        const char* name;
        std::function<zResult(zCArray<Tracked>&, zCArray<Tracked>&)> add;
    } cases[] = {
        {"Add", [](zCArray<Tracked>& a, zCArray<Tracked>&) { return a.Add(Tracked(9)); }},
        {"InsertAt inside", [](zCArray<Tracked>& a, zCArray<Tracked>&) { return a.InsertAt(1, Tracked(9)); }},
        {"InsertAt beyond", [](zCArray<Tracked>& a, zCArray<Tracked>&) { return a.InsertAt(6, Tracked(9)); }},
        {"Append", [](zCArray<Tracked>& a, zCArray<Tracked>& other) { return a.Append(other); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zCArray<Tracked> a;
        zCArray<Tracked> other;
        Fill(a, {1, 2, 3});
        Fill(other, {7, 8});
        // Set only once both arrays are filled, as Fill goes through the same assignment.
        Tracked::failAssign = true;
        EXPECT_EQ(c.add(a, other), kOutOfMemory);
        Tracked::failAssign = false;
        // Elements made to fill a gap must go as well: InsertAt(6) on three elements needs slots 3
        // to 6, and all four have to be gone again.
        EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(Tracked::live, a.size + other.size);
    }
}

}  // namespace
