/*
 * Checks CMemBlock, a counted block of memory, along with its typed form CMemBlockT and
 * zCOSMemBlock, which wraps a buffer it does not own. Counts are in elements, while CopyFrom takes
 * bytes. Resize and Lengthen return 1 on success; on failure they return 0 and leave the old
 * block, count and content as they were. Allocation goes through replaceable hooks, which the
 * tests swap to refuse or count requests.
 */
#include "framework/core/base/CMemBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/core/base/CMemBlockT.h"
#include "framework/core/base/zCOSMemBlock.h"
#include "framework/core/base/zCValueRestore.h"
#include "tests/support/FailingAlloc.h"

namespace {

// A 10-byte record like the paint cell.
struct Cell10 {
    uint8_t bytes[10];
};

// A reallocation hook that refuses more than kRefuseAbove bytes.
constexpr size_t kRefuseAbove = 120;
void* ReallocUpToLimit(void* block, size_t bytes) {
    return bytes > kRefuseAbove ? nullptr : DefaultRealloc(block, bytes);
}

bool AllZero(const void* p, size_t n) {
    std::vector<uint8_t> zero(n, 0);
    return std::memcmp(p, zero.data(), n) == 0;
}

TEST(MemBlock, ConstructionAllocatesTheCountAndClearsOnRequest) {
    static_assert(sizeof(Cell10) == 10);
    CMemBlockT<Cell10> cells(3, 1);
    ASSERT_NE(cells.data, nullptr);
    EXPECT_EQ(cells.count, 3u);
    EXPECT_TRUE(AllZero(cells.data, 30));

    CMemBlockT<Cell10> none(0, 1);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.count, 0u);
}

TEST(MemBlock, ConstructionOutOfMemoryGivesAnEmptyBlock) {
    FailingAlloc fail(0);
    CMemBlock block(16, 1);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.count, 0u);
}

TEST(MemBlock, Resize) {
    CMemBlockT<uint32_t> block;
    EXPECT_EQ(block.Resize(0, 0), 1);
    EXPECT_EQ(block.data, nullptr);

    ASSERT_EQ(block.Resize(5, 1), 1);
    EXPECT_EQ(block.count, 5u);
    EXPECT_TRUE(AllZero(block.data, 20));
    for (uint32_t i = 0; i < 5; ++i) block.data[i] = i + 1;

    // Without the clear flag the added elements have no promised value, so just the first five are
    // looked at.
    ASSERT_EQ(block.Resize(8, 0), 1);
    EXPECT_EQ(block.count, 8u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(block.data[i], i + 1);

    // The flag clears the whole block, old content included, even though the count does not
    // change.
    ASSERT_EQ(block.Resize(8, 1), 1);
    EXPECT_TRUE(AllZero(block.data, 32));

    EXPECT_EQ(block.Resize(0, 0), 1);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.count, 0u);
}

TEST(MemBlock, ResizeOutOfMemoryKeepsTheBlock) {
    // Starting from 0 the pointer must stay null; starting from 4 the old values must survive,
    // although the failed call also asked for clearing.
    for (uint32_t from : {0u, 4u}) {
        SCOPED_TRACE(from);
        CMemBlockT<uint32_t> block(from, 0);
        for (uint32_t i = 0; i < from; ++i) block.data[i] = 0xA0 + i;
        uint32_t* data = block.data;
        {
            FailingAlloc fail(0);
            EXPECT_EQ(block.Resize(100, 1), 0);
        }
        EXPECT_EQ(block.data, data);
        EXPECT_EQ(block.count, from);
        for (uint32_t i = 0; i < from; ++i) EXPECT_EQ(block.data[i], 0xA0 + i);
    }
}

TEST(MemBlock, CopyFromCopiesAtMostTheBlock) {
    std::vector<uint8_t> source(100);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i + 1);
    CMemBlockT<uint32_t> pixels(10, 1);
    // Ten uint32_t make 40 bytes, so 40 of the 100 are copied.
    pixels.CopyFrom(source.data(), source.size());
    EXPECT_EQ(std::memcmp(pixels.data, source.data(), 40), 0);

    CMemBlock bytes(8, 1);
    bytes.CopyFrom(source.data(), 3);
    EXPECT_EQ(bytes.data[2], 3);
    EXPECT_EQ(bytes.data[3], 0);

    CMemBlock empty;
    empty.CopyFrom(source.data(), source.size());
    EXPECT_EQ(empty.data, nullptr);
    empty.Clear();
}

TEST(MemBlock, OSBlockLendsMemoryWithoutOwningIt) {
    uint8_t buffer[64];
    std::memset(buffer, 0x5A, sizeof buffer);
    {
        zCOSMemBlock block(buffer, sizeof buffer);
        EXPECT_EQ(block.count, 64u);
        EXPECT_EQ(block.data, buffer);
        EXPECT_EQ(block.Resize(10, 1), 0);
        // The refusal must hold through the base class too, since code that is handed a CMemBlock
        // cannot see that the memory is borrowed.
        CMemBlock& asBlock = block;
        EXPECT_EQ(asBlock.Resize(0, 0), 0);
        EXPECT_EQ(block.count, 64u);
    }
    EXPECT_EQ(buffer[63], 0x5A);  // still ours: ASan would flag a free of stack memory
    // Deleting through the base pointer must free the object but not the buffer it points at.
    CMemBlock* heap = new zCOSMemBlock(buffer, 8);
    ASSERT_NE(heap, nullptr);
    delete heap;
    EXPECT_EQ(buffer[0], 0x5A);
}

// Growing past the storage takes half as much again: 10 reserves 15, so 15 fits and 16 allocates.
// Shrinking to 8 reserves exactly 8, so 9 has to allocate.
TEST(MemBlock, LengthenKeepsTheContentAndReallocatesOnlyBeyondItsStorage) {
    struct Step {
        const char* name;
        uint32_t count;
        int32_t allocates;  // whether the step reaches the allocation hooks
    };
    const Step steps[] = {
        {"beyond the storage", 10, 1},
        {"within the room the last growth left", 15, 0},
        {"past that room", 16, 1},
        {"the same count", 16, 0},
        {"shorter: exact, as a resize", 8, 1},
        {"after a resize the storage is exact", 9, 1},
    };
    CMemBlock block(4);
    for (uint8_t i = 0; i < 4; ++i) block.data[i] = uint8_t(i + 1);
    for (const Step& s : steps) {
        // Allows far more calls than a step needs; it is here to count them.
        FailingAlloc counting(100);
        ASSERT_EQ(block.Lengthen(s.count), 1) << s.name;
        EXPECT_EQ(block.count, s.count) << s.name;
        EXPECT_EQ(FailingAlloc::Calls(), s.allocates) << s.name;
        EXPECT_EQ(std::vector<uint8_t>(block.data, block.data + 4), (std::vector<uint8_t>{1, 2, 3, 4})) << s.name;
    }
}

TEST(MemBlock, LengthenWithoutMemory) {
    CMemBlock block(4);
    block.data[3] = 7;
    {
        // No room for half as much again: the exact size is taken.
        zCValueRestore<zReallocFn> hook(&gReallocHook, ReallocUpToLimit);
        // Asks for 150 bytes first, which the hook refuses, then for 100.
        ASSERT_EQ(block.Lengthen(100), 1);
        EXPECT_EQ(block.count, 100u);
        EXPECT_EQ(block.data[3], 7);
    }
    unsigned char* data = block.data;
    {
        FailingAlloc fail(0);
        // The storage is exactly 100 after the refusal above, so 101 has to allocate and fails.
        EXPECT_EQ(block.Lengthen(101), 0);
    }
    EXPECT_EQ(block.data, data);
    EXPECT_EQ(block.count, 100u);
    EXPECT_EQ(block.data[3], 7);

    uint8_t buffer[8] = {};
    zCOSMemBlock borrowed(buffer, sizeof buffer);
    EXPECT_EQ(borrowed.Lengthen(9), 0) << "borrowed memory cannot grow";
    EXPECT_EQ(borrowed.count, 8u);
}

}  // namespace
