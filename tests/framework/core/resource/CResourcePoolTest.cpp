/*
 * Checks how CResourcePool owns, finds and deletes resources, and how lookups run across an array
 * of pools. A resource belongs to the test until Add succeeds; from then on the pool deletes it
 * through DeleteAt, DeleteAll or its own destructor. Test resources write their ids into a log in
 * the fixture when they die, which makes both the fact and the order of deletion visible. The log
 * therefore has to outlive the pools, which are locals of the test bodies.
 */
#include "framework/core/resource/CResourcePool.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/resource/zCResourceObject.h"
#include "tests/support/FailingAlloc.h"

namespace {

class PoolTest : public ::testing::Test {
public:
    // A resource that records its deletion in the fixture's log.
    class Resource : public zCResourceObject {
    public:
        Resource(PoolTest* test, uint32_t id, const char16_t* resourceName = nullptr) : test(test) {
            resourceId = id;
            // A null pointer leaves the name unassigned, which is a different state from an
            // assigned empty string; the name lookups depend on the difference.
            if (resourceName) name = resourceName;
        }
        // Runs through the base class pointer the pool holds, so the log fills only if the base
        // destructor is virtual.
        ~Resource() override { test->deleted.push_back(resourceId); }
        PoolTest* test;
    };

    // The caller owns the result and must delete it if no pool accepts it.
    Resource* Make(uint32_t id, const char16_t* name = nullptr) { return new Resource(this, id, name); }

    std::vector<uint32_t> deleted;
};

TEST_F(PoolTest, AddTakesOwnershipAndSetsTheHeldFlag) {
    CResourcePool pool;
    Resource* a = Make(1);
    EXPECT_EQ(a->held, 0);
    ASSERT_EQ(pool.Add(a), kSuccess);
    EXPECT_EQ(a->held, 1);
    EXPECT_EQ(pool.GetAt(0), a);
    EXPECT_EQ(pool.IndexOf(a), 0);
    EXPECT_EQ(pool.IndexOf(nullptr), -1);
    // A null resource is refused without taking a slot, so the size below is still 1.
    EXPECT_EQ(pool.Add(nullptr), kBadParameter);
    EXPECT_EQ(pool.entries.size, 1);
}

TEST_F(PoolTest, AddOutOfMemoryAddsNothingAndLeavesTheFlag) {
    CResourcePool pool;
    // Created before allocations start to fail, since the resource itself needs memory.
    Resource* a = Make(1);
    {
        // Zero allocations may succeed, so growing the entry array fails. The block ends the
        // failure before the checks that follow.
        FailingAlloc fail(0);
        EXPECT_EQ(pool.Add(a), kOutOfMemory);
    }
    EXPECT_EQ(a->held, 0);
    EXPECT_EQ(pool.entries.size, 0);
    // The failed Add did not take ownership, so the test still has to delete the resource.
    delete a;
}

TEST_F(PoolTest, TheFirstEntryWithAnIdWins) {
    CResourcePool pool;
    Resource* first = Make(7);
    Resource* second = Make(7);
    ASSERT_EQ(pool.Add(first), kSuccess);
    ASSERT_EQ(pool.Add(second), kSuccess);
    EXPECT_EQ(pool.FindById(7), first);
    EXPECT_EQ(pool.FindById(8), nullptr);
    // Removing the first holder of the id uncovers the second, which the lookup then returns.
    pool.DeleteAt(0);
    EXPECT_EQ(deleted, (std::vector<uint32_t>{7}));
    EXPECT_EQ(pool.FindById(7), second);
}

TEST_F(PoolTest, NamesMatchExactlyAndNeverWhenUnassigned) {
    CResourcePool pool;
    Resource* unnamed = Make(1);
    Resource* empty = Make(2, u"");
    Resource* named = Make(3, u"Brushes");
    // The unnamed resource goes in first, so a lookup that treated unassigned as empty would
    // return it for the empty name.
    for (Resource* r : {unnamed, empty, named}) ASSERT_EQ(pool.Add(r), kSuccess);
    struct Case {
        const char* label;
        zCString name;
        zCResourceObject* found;
    } cases[] = {
        {"never assigned", zCString(), nullptr},
        {"empty", zCString(u""), empty},
        {"exact", zCString(u"Brushes"), named},
        {"other case", zCString(u"brushes"), nullptr},
        {"prefix", zCString(u"Brush"), nullptr},
        {"longer", zCString(u"Brushes2"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pool.FindByName(c.name), c.found);
    }
}

TEST_F(PoolTest, DeleteAtKeepsTheOrderOfTheOthers) {
    CResourcePool pool;
    Resource* r[3] = {Make(1), Make(2), Make(3)};
    for (Resource* x : r) ASSERT_EQ(pool.Add(x), kSuccess);
    // Deleting from the middle closes the gap: the third resource moves from index 2 to 1.
    pool.DeleteAt(1);
    EXPECT_EQ(deleted, (std::vector<uint32_t>{2}));
    ASSERT_EQ(pool.entries.size, 2);
    EXPECT_EQ(pool.GetAt(0), r[0]);
    EXPECT_EQ(pool.GetAt(1), r[2]);
}

TEST_F(PoolTest, DeleteAllEmptiesInOrderAndThePoolStaysUsable) {
    CResourcePool pool;
    // Emptying a pool that has no entries is allowed and allocates nothing.
    pool.DeleteAll();
    EXPECT_EQ(pool.entries.data, nullptr);
    // With no growth step the capacity grows to just what is needed, so it equals the number of
    // entries: 3 here and 2 after the refill.
    pool.entries.growBy = 0;
    for (uint32_t id : {1, 2, 3}) ASSERT_EQ(pool.Add(Make(id)), kSuccess);
    EXPECT_EQ(pool.entries.capacity, 3);
    pool.DeleteAll();
    EXPECT_EQ(deleted, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(pool.entries.size, 0);
    // The array itself is released, not just emptied, while the growth setting survives.
    EXPECT_EQ(pool.entries.capacity, 0);
    EXPECT_EQ(pool.entries.growBy, 0);
    ASSERT_EQ(pool.Add(Make(4)), kSuccess);
    ASSERT_EQ(pool.Add(Make(5)), kSuccess);
    EXPECT_EQ(pool.entries.capacity, 2);
}

TEST_F(PoolTest, DestructionDeletesEveryEntry) {
    {
        CResourcePool pool;
        for (uint32_t id : {4, 5}) ASSERT_EQ(pool.Add(Make(id)), kSuccess);
    }
    EXPECT_EQ(deleted, (std::vector<uint32_t>{4, 5}));
}

TEST_F(PoolTest, KindLookupsAcrossTheApplicationPools) {
    // The index in the array is the kind of resource.
    CResourcePool pools[kResourcePoolKinds];
    Resource* list = Make(10, u"list");
    Resource* image = Make(10, u"image");
    Resource* unused = Make(30, u"unused");
    Resource* font = Make(50, u"font");
    ASSERT_EQ(pools[0].Add(list), kSuccess);
    ASSERT_EQ(pools[1].Add(image), kSuccess);
    ASSERT_EQ(pools[4].Add(unused), kSuccess);
    ASSERT_EQ(pools[5].Add(font), kSuccess);
    // Kind -1 searches several pools in order: id 10 is found in pool 0 before pool 1, and pool 4
    // is included, but the font in pool 5 is reached only by naming kind 5. Other negative kinds
    // find nothing.
    struct Case {
        int32_t kind;
        uint32_t id;
        const char16_t* name;
        zCResourceObject* found;
    } cases[] = {
        {-1, 10, u"list", list}, {1, 10, u"image", image}, {-1, 30, u"unused", unused}, {-1, 50, u"font", nullptr},
        {5, 50, u"font", font},  {0, 50, u"font", nullptr}, {6, 50, u"font", nullptr}, {-2, 10, u"list", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " id " << c.id);
        EXPECT_EQ(FindPooledResourceById(pools, c.kind, c.id), c.found);
        EXPECT_EQ(FindPooledResourceByName(pools, c.kind, zCString(c.name)), c.found);
    }
    // Stands apart from the table because under kind -1 the id 10 gives the list while the name
    // gives the image.
    EXPECT_EQ(FindPooledResourceByName(pools, -1, zCString(u"image")), image);
}

TEST(ResourceObject, StartsUnheldAndUnnamedWithVersion07) {
    struct Image : zCResourceObject {
        Image() : zCResourceObject(0x696D6167) {}  // 'imag'
    };
    Image image;
    // Reads the members through the base, the way code that does not know the concrete type would.
    zCResourceObject& base = image;
    EXPECT_EQ(base.GetVersion(), 0.7f);
    EXPECT_EQ(base.typeTag, 0x696D6167u);
    EXPECT_EQ(base.resourceId, 0u);
    EXPECT_EQ(base.held, 0);
    EXPECT_EQ(base.name.Length(), 0);
    EXPECT_EQ(base.secondName.Length(), 0);
    // Without an argument the tag is 0.
    EXPECT_EQ(zCResourceObject().typeTag, 0u);
}

}  // namespace
