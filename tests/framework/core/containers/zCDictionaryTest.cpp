/*
 * Tests a dictionary kept as a sorted array, where AddKey places a key and GetIndexOfElement finds
 * it by means of the same compare function. SetKeyFunction has to come before the first AddKey,
 * since without a compare function nothing is added. The fixture starts from the keys 10, 20 and
 * 30 and counts comparisons through the context pointer. Other tests build their own dictionary
 * with a null context.
 */
#include "framework/core/containers/zCDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/host/fake/FakeAlert.h"
#include "tests/support/FailingAlloc.h"

namespace {

// Negative when the element orders before the key.
int32_t CompareInts(int32_t key, int32_t element, void* context) {
    if (context) ++*static_cast<int*>(context);
    // Key 25 against element 20 gives -5, so the element orders first. The difference has the
    // right sign for the small values used here.
    return element - key;
}

std::vector<int32_t> Values(const zCDictionary<int32_t>& d) { return {d.data, d.data + d.size}; }

class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dict.SetKeyFunction(CompareInts, &calls);
        for (int32_t k : {10, 20, 30}) ASSERT_EQ(dict.AddKey(k), kSuccess);
    }
    zCDictionary<int32_t> dict;
    int calls = 0;
};

TEST_F(DictionaryTest, FindsPresentKeysOnly) {
    struct Case {
        int32_t key;
        int32_t index;
    } cases[] = {{10, 0}, {20, 1}, {30, 2}, {25, -1}, {5, -1}, {35, -1}, {15, -1}};
    // The absent keys fall before the first element, between two elements and after the last, so
    // the search has to end properly in each place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(dict.GetIndexOfElement(c.key), c.index);
    }
    EXPECT_GT(calls, 0) << "the context reaches the compare function";
}

TEST_F(DictionaryTest, AddKeyKeepsTheOrderAndRefusesDuplicates) {
    struct Case {
        int32_t key;
        zResult result;
        std::vector<int32_t> after;
    } cases[] = {
        {25, kSuccess, {10, 20, 25, 30}}, {15, kSuccess, {10, 15, 20, 30}}, {40, kSuccess, {10, 20, 30, 40}},
        {5, kSuccess, {5, 10, 20, 30}},   {20, kDuplicateKey, {10, 20, 30}}, {10, kDuplicateKey, {10, 20, 30}},
        {30, kDuplicateKey, {10, 20, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A new dictionary for each row, as a key added by one row would change what the next one
        // starts from.
        zCDictionary<int32_t> d;
        d.SetKeyFunction(CompareInts, nullptr);
        for (int32_t k : {10, 20, 30}) ASSERT_EQ(d.AddKey(k), kSuccess);
        EXPECT_EQ(d.AddKey(c.key), c.result);
        EXPECT_EQ(Values(d), c.after);
    }
}

TEST_F(DictionaryTest, DuplicatesAllowedAreInsertedBesideTheirEqual) {
    dict.allowDuplicates = 1;
    // An equal key lands next to its equals, so the order holds. Plain integers cannot show on
    // which side it went.
    for (int32_t k : {20, 10, 30, 20}) ASSERT_EQ(dict.AddKey(k), kSuccess);
    EXPECT_EQ(Values(dict), (std::vector<int32_t>{10, 10, 20, 20, 20, 30, 30}));
}

TEST_F(DictionaryTest, RemoveKey) {
    EXPECT_EQ(dict.RemoveKey(7), kKeyNotFound);
    EXPECT_EQ(dict.RemoveKey(20), kSuccess);
    EXPECT_EQ(Values(dict), (std::vector<int32_t>{10, 30}));
}

TEST(Dictionary, ManyKeysInAnyOrderStaySortedAndFindable) {
    zCDictionary<int32_t> d;
    d.SetKeyFunction(CompareInts, nullptr);
    std::vector<int32_t> keys;
    uint32_t seed = 12345;
    for (int i = 0; i < 500; ++i) {
        // The fixed seed gives the same keys on each run, and unsigned arithmetic wraps around
        // without undefined behaviour.
        seed = seed * 1103515245u + 12345u;
        // The shift drops the low bits, which repeat soonest in such a generator. The keys run
        // from 0 to 3998.
        int32_t key = int32_t((seed >> 8) % 2000) * 2;  // even keys; odd ones are absent
        zResult expected = std::find(keys.begin(), keys.end(), key) == keys.end() ? kSuccess : kDuplicateKey;
        ASSERT_EQ(d.AddKey(key), expected) << key;
        if (expected == kSuccess) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    ASSERT_EQ(Values(d), keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(d.GetIndexOfElement(keys[i]), int32_t(i));
        // An odd neighbour falls in the gap right behind a present key, the closest a search can
        // come without a match.
        ASSERT_EQ(d.GetIndexOfElement(keys[i] + 1), -1);
    }
    EXPECT_EQ(d.GetIndexOfElement(-1), -1);
}

TEST(Dictionary, AddKeyWithoutCompareFunctionAlertsAndAddsNothing) {
    host::FakeAlert alert;
    zCDictionary<int32_t> d;
    // The result does not tell that the key was refused: it is kSuccess, and only the alert and
    // the unchanged size show it.
    EXPECT_EQ(d.AddKey(1), kSuccess);
    EXPECT_EQ(d.size, 0);
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_EQ(alert.shown[0].title, "Message");
    EXPECT_EQ(alert.shown[0].text, "zCDictionary::AddKey() called without a valid key return function set");
    EXPECT_EQ(d.GetIndexOfElement(1), -1);
}

TEST(Dictionary, AddKeyOutOfMemoryChangesNothing) {
    zCDictionary<int32_t> d;
    d.SetKeyFunction(CompareInts, nullptr);
    {
        FailingAlloc fail(0);
        EXPECT_EQ(d.AddKey(1), kOutOfMemory);
    }
    EXPECT_EQ(d.size, 0);
    // This key fills the buffer, so the next AddKey needs memory again. Key 5 belongs in front,
    // and its failure must leave 10 where it was.
    ASSERT_EQ(d.AddKey(10), kSuccess);
    {
        FailingAlloc fail(0);
        EXPECT_EQ(d.AddKey(5), kOutOfMemory);
    }
    EXPECT_EQ(Values(d), (std::vector<int32_t>{10}));
}

}  // namespace
