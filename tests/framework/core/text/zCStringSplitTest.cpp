/*
 * Exercises cutting a string into an array of pieces, reading comma-separated numbers into points
 * and rectangles, and the string array itself. Texts turns an array into a plain vector so that a
 * whole result compares in one step, and Fill gives an array its first strings. Where memory is
 * made to run out, the FailingAlloc object sits in an inner block, so it is gone before the
 * results are read and compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCFRect.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/text/zCString.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/StringUnits.h"

namespace {

// Keeps unallocated slots apart from empty strings: the former come out as kUnallocated, the
// latter as u"".
std::vector<std::u16string> Texts(const zCArray<zCString>& a) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < a.size; ++i) out.push_back(UnitsOf(a.data[i]));
    return out;
}

// ASSERT_EQ needs a void function and leaves only Fill when it fails; the calling test goes on
// with a shorter array.
void Fill(zCArray<zCString>& a, std::initializer_list<const char16_t*> texts) {
    for (const char16_t* t : texts) ASSERT_EQ(a.Add(zCString(t)), kSuccess);
}

TEST(Split, PiecesBetweenSeparators) {
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> pieces;
    } cases[] = {
        {u"a,b", {u"a", u"b"}},
        {u"a,,b", {u"a", u"", u"b"}},
        {u",a", {u"", u"a"}},
        {u"a,", {u"a", u""}},
        {u",", {u"", u""}},
        {u"abc", {u"abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        zCArray<zCString> pieces;
        // One separator more means one piece more, even at the ends: "," alone gives two empty
        // pieces.
        EXPECT_EQ(zCString(c.text).Split(pieces, u','), int32_t(c.pieces.size()));
        EXPECT_EQ(Texts(pieces), c.pieces);  // empty pieces are allocated empty strings
    }
}

TEST(Split, SeparatorSets) {
    struct Case {
        const char16_t* text;
        zCString set;
        std::vector<std::u16string> pieces;
    } cases[] = {
        {u"a b\tc", zCString(u"\t \n\r"), {u"a", u"b", u"c"}},
        {u"a  b", zCString(u"\t \n\r"), {u"a", u"", u"b"}},
        {u"a b", zCString(), {u"a b"}},
        {u"a b", zCString(u""), {u"a b"}},
    };
    // Each unit of the set separates on its own and runs are not merged, so two spaces leave an
    // empty piece between them. An unallocated or empty set separates nothing, and the whole text
    // becomes the one piece.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        zCArray<zCString> pieces;
        EXPECT_EQ(zCString(c.text).Split(pieces, c.set), int32_t(c.pieces.size()));
        EXPECT_EQ(Texts(pieces), c.pieces);
    }
}

TEST(Split, AppendsBehindWhatTheArrayHolds) {
    zCArray<zCString> pieces;
    Fill(pieces, {u"x", u"y", u"z"});
    // The result is the array's size afterwards, 3 held plus 2 new, not the number of pieces.
    EXPECT_EQ(zCString(u"a,b").Split(pieces, u','), 5);
    EXPECT_EQ(Texts(pieces), (std::vector<std::u16string>{u"x", u"y", u"z", u"a", u"b"}));
}

TEST(Split, NothingToSplitLeavesTheArrayAlone) {
    zCArray<zCString> pieces;
    Fill(pieces, {u"x"});
    // Here 0 does not mean an empty array: the array still holds "x".
    EXPECT_EQ(zCString().Split(pieces, u','), 0);
    EXPECT_EQ(zCString(u"").Split(pieces, u','), 0);
    EXPECT_EQ(zCString(u"").Split(pieces, zCString(u",")), 0);
    EXPECT_EQ(Texts(pieces), (std::vector<std::u16string>{u"x"}));
}

TEST(Split, AStringMaySplitIntoTheArrayHoldingIt) {
    zCArray<zCString> pieces;
    Fill(pieces, {u"a,b,c,d,e,f,g,h,i,j"});
    // The source is an element of the array that grows, so its place in memory may change while
    // pieces are still being added. Ten pieces go behind it: 1 + 10 = 11, with "j" at index 10.
    EXPECT_EQ(pieces.data[0].Split(pieces, u','), 11);
    EXPECT_EQ(Texts(pieces)[10], u"j");
    EXPECT_EQ(Texts(pieces)[0], u"a,b,c,d,e,f,g,h,i,j");
}

TEST(Split, OutOfMemoryGivesBackEveryPieceAndSaysSo) {
    zCArray<zCString> pieces;
    Fill(pieces, {u"x"});
    const zCString text(u"one,two,,three,four,five,six,seven,eight,nine");
    bool succeeded = false;
    // Each round lets one more allocation succeed, so the failure moves through the whole split
    // until a round gets by. The limit of 100 only keeps a split that never succeeds from looping
    // forever.
    for (int successes = 0; !succeeded && successes < 100; ++successes) {
        SCOPED_TRACE(successes);
        int32_t result;
        {
            FailingAlloc fail(successes);
            result = text.Split(pieces, u',');
        }
        // Failure comes back negated, in the same number that otherwise carries the size. The
        // array must hold just "x" again, as the next round starts from it.
        if (result == -kOutOfMemory) {
            EXPECT_EQ(Texts(pieces), (std::vector<std::u16string>{u"x"}));
        } else {
            // Ten pieces, counting the empty one after "two", behind the "x".
            EXPECT_EQ(result, 11);
            EXPECT_EQ(Texts(pieces)[10], u"nine");
            succeeded = true;
        }
    }
    EXPECT_TRUE(succeeded);
}

TEST(ValueLists, ReadCommaSeparatedValues) {
    struct Case {
        const char16_t* text;
        zCRect rect;
    } cases[] = {
        {u"1, 2, 3, 4", {1, 2, 3, 4}},
        {u"10, 20, 110, 220", {10, 20, 110, 220}},
        {u"1,2,3", {0, 0, 0, 0}},
        {u"1,2,3,4,5", {1, 2, 3, 4}},
        {u" -1 ,\t2;, junk ,4\n", {-1, 2, 0, 4}},
        {u"", {0, 0, 0, 0}},
    };
    // With fewer than four values the whole rectangle is zero, and a fifth value is ignored.
    // Blanks around a number and units after it, as in "2;", do no harm, while "junk" reads as 0
    // and still takes its place.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        zCRect r = zCString(c.text).ToRect();
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
    }
    zCPoint p = zCString(u"5, -6").ToPoint();
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, -6);
    // One value is too few for a point, so even x is 0 and not 5.
    EXPECT_EQ(zCString(u"5").ToPoint().x, 0);
    zCFPoint f = zCString(u" 0.5 ,\t2").ToFPoint();
    EXPECT_EQ(f.x, 0.5f);
    EXPECT_EQ(f.y, 2.0f);
    zCFRect fr = zCString(u"0.1,0.2,1e2,-3.5").ToFRect();
    // The expected value is the double 0.1 rounded to float, so the text must give exactly that
    // float.
    EXPECT_EQ(fr.left, float(0.1));
    EXPECT_EQ(fr.top, float(0.2));
    EXPECT_EQ(fr.right, 100.0f);
    EXPECT_EQ(fr.bottom, -3.5f);
    EXPECT_EQ(zCString(u"1,2,3").ToFRect().left, 0.0f);
}

TEST(ValueLists, OutOfMemoryGivesZeros) {
    const zCString text(u"1, 2, 3, 4");
    zCRect r;
    {
        FailingAlloc fail(2);
        // The failure comes after two allocations. The result must be all zeros, not the values
        // read up to then.
        r = text.ToRect();
    }
    EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0);
}

TEST(StringArray, NewSlotsAreEmptyAndCutStringsAreFreed) {
    zCArray<zCString> a;
    Fill(a, {u"a", u"b"});
    // Inserting behind the end fills the gap: size 2 and index 5 leave slots 2 to 4 unallocated,
    // and the size becomes 6.
    ASSERT_EQ(a.InsertAt(5, zCString(u"x")), kSuccess);
    EXPECT_EQ(Texts(a), (std::vector<std::u16string>{u"a", u"b", kUnallocated, kUnallocated,
                                                      kUnallocated, u"x"}));
    ASSERT_EQ(a.InsertAt(0, zCString(u"y")), kSuccess);
    EXPECT_EQ(Texts(a)[0], u"y");
    EXPECT_EQ(Texts(a)[1], u"a");
    // The array is y, a, b, three unallocated slots and x. Taking out two from index 1 removes a
    // and b, so an unallocated slot moves up to index 1.
    a.RemoveAt(1, 2);
    EXPECT_EQ(Texts(a)[1], kUnallocated);
    ASSERT_EQ(a.SetSize(1), kSuccess);  // ASan reports the cut strings if they leak
    EXPECT_EQ(Texts(a), (std::vector<std::u16string>{u"y"}));
}

TEST(StringArray, AppendAndCopyGiveBackAFailedCopy) {
    zCArray<zCString> a;
    zCArray<zCString> b;
    Fill(a, {u"a"});
    Fill(b, {u"b", u"c"});
    ASSERT_EQ(a.Append(b), kSuccess);
    EXPECT_EQ(Texts(a), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    {
        FailingAlloc fail(1);  // room is there: one string copies, the next fails
        EXPECT_EQ(a.Append(b), kOutOfMemory);
    }
    // The copy of "b" that did succeed has been taken out again, so the size is still 3.
    EXPECT_EQ(Texts(a), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    zCArray<zCString> c;
    ASSERT_EQ(c.Copy(a), kSuccess);
    EXPECT_EQ(Texts(c), Texts(a));
}

}  // namespace
