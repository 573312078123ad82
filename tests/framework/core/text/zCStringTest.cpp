/*
 * Exercises a UTF-16 string class that tells an unallocated string from an allocated empty one,
 * covering storage, appending, searching, cutting, editing, trimming, splitting and case mapping.
 * Most tests run a table of rows, each with its input and expected text, and pass the result to
 * ExpectWellFormed, which checks capacity, length and terminator. Recurring themes are positions
 * outside the text, arguments that overlap the string itself, and running out of memory, which
 * must leave the old text in place. UnitsOf gives the plain text for comparing.
 */
#include "framework/core/text/zCString.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/FailingAlloc.h"
#include "tests/support/StringUnits.h"

namespace {

// Checks the invariants every operation must keep.
void ExpectWellFormed(const zCString& s) {
    // Without storage there is no unit to look at, so the checks below would have nothing to read.
    if (!s.IsAllocated()) {
        EXPECT_EQ(s.Capacity(), 0);
        EXPECT_EQ(s.Length(), 0);
        return;
    }
    // Strictly greater, because the terminator needs a unit of its own.
    EXPECT_GT(s.Capacity(), s.Length());
    EXPECT_EQ(s.Capacity() % 16, 0);
    EXPECT_EQ(s[s.Length()], 0);
    // A zero inside the text would end it early for everything that reads up to the terminator,
    // and Length would no longer agree with it.
    for (int32_t i = 0; i < s.Length(); ++i) EXPECT_NE(s[i], 0) << "at " << i;
}

const zCString kWhite(u"\t \n\r");

TEST(zCStringStorage, UnallocatedAndAllocatedEmptyAreDistinct) {
    zCString none;
    EXPECT_FALSE(none.IsAllocated());
    zCString copy(none);
    // Copying does not carry over the unallocated state: the copy owns a block of 16 units with an
    // empty text.
    EXPECT_TRUE(copy.IsAllocated());
    EXPECT_EQ(copy.Length(), 0);
    EXPECT_EQ(copy.Capacity(), 16);
    zCString fromNull;
    // A null pointer is assigned like an empty text and allocates.
    EXPECT_EQ(fromNull.Assign(static_cast<const char16_t*>(nullptr)), kSuccess);
    EXPECT_TRUE(fromNull.IsAllocated());
    ExpectWellFormed(fromNull);
    // Free leads back to the unallocated state; deleting all the text does not.
    fromNull.Free();
    EXPECT_FALSE(fromNull.IsAllocated());
    ExpectWellFormed(fromNull);
}

TEST(zCStringStorage, CapacityFollowsTheSixteenUnitRule) {
    struct Row {
        int32_t units;
        int32_t capacity;
    } rows[] = {{0, 16}, {14, 16}, {15, 32}, {16, 32}, {31, 48}, {100, 112}};
    // Assigning takes the units plus the terminator, divides by 16 rounding down, and adds one
    // block. 14 units give 15 / 16 = 0 and so 16; 15 units give 16 / 16 = 1 and so 32, although 16
    // would just hold them.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.units);
        zCString s;
        EXPECT_EQ(kSuccess, s.Assign(std::u16string(row.units, u'a').c_str()));
        EXPECT_EQ(s.Capacity(), row.capacity);
        EXPECT_EQ(s.Length(), row.units);
        ExpectWellFormed(s);
    }
}

TEST(zCStringStorage, GrowsOnlyWhenFullAndNeverShrinks) {
    zCString s(std::u16string(14, u'a').c_str());
    s.Append(u'b');
    EXPECT_EQ(s.Capacity(), 16);  // exactly full now
    // Sixteen units and the terminator need 17, one more than the block has.
    s.Append(u'c');
    EXPECT_EQ(s.Capacity(), 32);
    // A count beyond the length takes all the text, but the block stays. The assignment below uses
    // it again.
    s.DeleteLeft(100);
    EXPECT_TRUE(s.IsAllocated());
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Capacity(), 32);
    EXPECT_EQ(kSuccess, s.Assign(u"x"));
    EXPECT_EQ(s.Capacity(), 32);
}

TEST(zCStringStorage, FailedGrowthLeavesTheStringAlone) {
    zCString s(u"0123456789abcd");  // capacity 16, full after one more unit
    {
        FailingAlloc fail(0);
        // 14 units, 3 more and the terminator need 18, and the block has 16.
        EXPECT_EQ(s.Append(u"xyz"), kOutOfMemory);
        EXPECT_EQ(s.Assign(std::u16string(40, u'q').c_str()), kOutOfMemory);
        EXPECT_EQ(s.InsertChar(u'x', 0), kSuccess);  // still fits
        // The x before took the last free unit, so now even one unit needs a larger block.
        EXPECT_EQ(s.InsertChar(u'y', 0), kOutOfMemory);
        // Nothing has to be inserted, so the full block does not matter.
        EXPECT_EQ(s.Insert(zCString(), 0), kSuccess);
        EXPECT_EQ(s.Pad(40, u' ', true), kOutOfMemory);
        // Fill gives no result here, so the unchanged text at the end is what shows that it
        // failed.
        s.Fill(u'z', 30);
        zCString none;
        EXPECT_EQ(none.Reserve(4), kOutOfMemory);
        EXPECT_FALSE(none.IsAllocated());
        // A constructor has no code to return; the string stays unallocated, and IsAllocated is
        // how a caller can tell.
        zCString fill(u'z', 3);
        EXPECT_FALSE(fill.IsAllocated());
    }
    // Of all the calls above, only the insertion of x changed the text.
    EXPECT_EQ(UnitsOf(s), u"x0123456789abcd");
    EXPECT_EQ(s.Capacity(), 16);
    ExpectWellFormed(s);
}

TEST(zCStringStorage, ReserveSetsTheLengthForTheCaller) {
    zCString s;
    // The argument counts the terminator, so 4 means three units of text. Length says 3 before any
    // is written, and the caller must fill in all of them and the zero at index 3.
    ASSERT_EQ(s.Reserve(4), kSuccess);
    EXPECT_EQ(s.Length(), 3);
    s.Data()[0] = u'a';
    s.Data()[1] = u'b';
    s.Data()[2] = u'c';
    s.Data()[3] = 0;
    EXPECT_EQ(UnitsOf(s), u"abc");
}

TEST(zCStringStorage, FillAndUnitConstructor) {
    EXPECT_EQ(UnitsOf(zCString(u'-', 3)), u"---");
    zCString s(u"abc");
    // This count plus a terminator does not fit in an int32_t. The text has to stay as it is
    // instead of the sum wrapping round to a small size.
    s.Fill(u'x', INT32_MAX);
    EXPECT_EQ(UnitsOf(s), u"abc");
    // A count of zero empties the text but keeps the string allocated.
    s.Fill(u'x', 0);
    EXPECT_TRUE(s.IsAllocated());
    EXPECT_EQ(s.Length(), 0);
}

TEST(zCStringStorage, CopiesAreDeepAndSelfAssignmentIsHarmless) {
    zCString a(u"hello");
    zCString b(a);
    // Writing through the copy must not show in the original, so the two cannot share a block.
    b.Data()[0] = u'j';
    EXPECT_EQ(UnitsOf(a), u"hello");
    zCString& same = a;
    a = same;
    EXPECT_EQ(UnitsOf(a), u"hello");
    // The source lies inside the string's own block, two units in, so it must not be freed or
    // overwritten before it has been copied.
    EXPECT_EQ(kSuccess, a.Assign(a.Data() + 2));
    EXPECT_EQ(UnitsOf(a), u"llo");
    // The cast does what std::move does and selects the move constructor, which takes over the
    // text and leaves b unallocated.
    zCString moved(static_cast<zCString&&>(b));
    EXPECT_EQ(UnitsOf(moved), u"jello");
    EXPECT_FALSE(b.IsAllocated());
}

TEST(zCStringAppend, UnallocatedAssignsAndEmptyArgumentsChangeNothing) {
    zCString none;
    zCString s;
    EXPECT_EQ(s.Append(none), kSuccess);
    EXPECT_TRUE(s.IsAllocated());  // assignment from an unallocated string
    zCString t;
    // A null pointer appends nothing and does not allocate either, unlike the unallocated string
    // above and the empty text below.
    EXPECT_EQ(t.Append(static_cast<const char16_t*>(nullptr)), kSuccess);
    EXPECT_FALSE(t.IsAllocated());
    EXPECT_EQ(t.Append(u""), kSuccess);
    EXPECT_TRUE(t.IsAllocated());
    zCString u(u"ab");
    EXPECT_EQ(kSuccess, u.Append(u"cd"));
    EXPECT_EQ(kSuccess, u.Append(zCString(u"ef")));
    u += u'g';
    EXPECT_EQ(UnitsOf(u), u"abcdefg");
}

TEST(zCStringAppend, SelfAppendSurvivesReallocation) {
    zCString s(u"0123456789");
    // The string is source and target at once. 20 units and the terminator do not fit in 16, so
    // the text must be copied before the old block goes.
    EXPECT_EQ(kSuccess, s.Append(s));
    EXPECT_EQ(UnitsOf(s), u"01234567890123456789");
    // The source is the tail "56789", and its terminator stands just where the new units begin.
    // Copying until a zero turns up would overwrite that zero first, so the length has to be known
    // beforehand.
    EXPECT_EQ(kSuccess, s.Append(s.Data() + 15));
    EXPECT_EQ(UnitsOf(s), u"0123456789012345678956789");
    ExpectWellFormed(s);
}

TEST(zCStringAppend, Operators) {
    EXPECT_EQ(UnitsOf(zCString(u"ab") + zCString(u"cd")), u"abcd");
    EXPECT_EQ(UnitsOf(u"ab" + zCString(u"cd")), u"abcd");
    // Two unallocated strings add up to an allocated empty one; otherwise UnitsOf would not give
    // u"".
    EXPECT_EQ(UnitsOf(zCString() + zCString()), u"");
}

TEST(zCStringCompare, CompareNoCase) {
    zCString none;
    struct Row {
        const char16_t* a;
        const char16_t* b;
        int32_t expected;
    } rows[] = {
        {u"ABC", u"abd", -1}, {u"abc", u"ab", 99},   {u"", u"abc", -97},
        {u"Hello", u"hELLO", 0}, {u"\u00C9", u"\u00E9", 0}, {u"a\u8000", u"a", -32768},
    };
    // The result is the difference of the first two units that differ once case is ignored: c
    // against d gives -1. Where one text ends, its terminator counts as 0, so c against the end
    // gives 99 and the end against a gives -97. A unit of 8000 hex counts as a signed 16-bit
    // value, hence -32768.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a, row.a + 1));
        EXPECT_EQ(zCString(row.a).CompareNoCase(zCString(row.b)), row.expected);
    }
    // An unallocated string on either side gives 0, so 0 alone does not prove the texts equal.
    EXPECT_EQ(none.CompareNoCase(zCString(u"abc")), 0);
    EXPECT_EQ(zCString(u"abc").CompareNoCase(none), 0);
}

TEST(zCStringSearch, FindRows) {
    zCString none;
    zCString empty(u"");
    zCString s(u"abcab");
    EXPECT_EQ(s.Find(zCString(u"ab")), 0);
    EXPECT_EQ(s.Find(zCString(u"ca")), 2);
    EXPECT_EQ(s.Find(zCString(u"abx")), -1);
    EXPECT_EQ(s.Find(zCString(u"bcabx")), -1);  // runs past the end
    // An unallocated or empty text is never found, not even at position 0.
    EXPECT_EQ(s.Find(none), -1);
    EXPECT_EQ(s.Find(empty), -1);
    EXPECT_EQ(none.Find(zCString(u"a")), -1);
    // Positions count from the start of the string, not from where the search begins.
    EXPECT_EQ(s.FindFrom(1, zCString(u"ab")), 3);
    EXPECT_EQ(s.FindFrom(5, zCString(u"b")), -1);
    // A negative start finds nothing; it is not moved up to 0, where there is an "a".
    EXPECT_EQ(s.FindFrom(-1, zCString(u"a")), -1);
    EXPECT_EQ(s.FindLast(zCString(u"ab")), 3);
    // Matches may overlap: the last "aa" begins at 1, inside the one at 0.
    EXPECT_EQ(zCString(u"aaa").FindLast(zCString(u"aa")), 1);
    EXPECT_EQ(s.FindLast(zCString(u"x")), -1);
    // Looks for the last unit that is in the set, not for the set as a text; "xb" does not occur,
    // but b is at 4.
    EXPECT_EQ(s.FindLastOf(zCString(u"xb")), 4);
    EXPECT_EQ(s.FindLastOf(zCString(u"xy")), -1);
    EXPECT_EQ(s.FindLastOf(empty), -1);
    EXPECT_EQ(none.FindLastOf(zCString(u"a")), -1);
}

TEST(zCStringSubstrings, ClampingRows) {
    zCString abc(u"abc");
    // Counts and positions outside the text are mostly clamped, but Left(-1) gives the whole text.
    // SubString takes the first and last index, both included: (-5,1) starts at 0 and gives "ab",
    // while (2,1) ends before it begins and gives nothing.
    struct Row {
        const char* name;
        zCString result;
        const char16_t* expected;
    } rows[] = {
        {"Left(-1)", abc.Left(-1), u"abc"},
        {"Left(len)", abc.Left(3), u"abc"},
        {"Left(0)", abc.Left(0), u""},
        {"Left(2)", abc.Left(2), u"ab"},
        {"Right(0)", abc.Right(0), u""},
        {"Right(len+5)", abc.Right(8), u"abc"},
        {"Right(2)", abc.Right(2), u"bc"},
        {"Mid(1)", abc.Mid(1), u"bc"},
        {"Mid(3)", abc.Mid(3), u""},
        {"Mid(9)", abc.Mid(9), u""},
        {"Mid(len,3)", abc.Mid(3, 3), u""},
        {"Mid(len+2,3)", abc.Mid(5, 3), u""},
        {"Mid(1,100)", abc.Mid(1, 100), u"bc"},
        {"Mid(1,1)", abc.Mid(1, 1), u"b"},
        {"SubString(2,1)", abc.SubString(2, 1), u""},
        {"SubString(-5,1)", abc.SubString(-5, 1), u"ab"},
        {"SubString(1,99)", abc.SubString(1, 99), u"bc"},
        {"SubString(3,5)", abc.SubString(3, 5), u""},
        {"Deleted(1,1)", abc.Deleted(1, 1), u"ac"},
        {"Reversed", abc.Reversed(), u"cba"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UnitsOf(row.result), row.expected);
        ExpectWellFormed(row.result);
    }
    // All the rows were cut from this one string, which must have stayed the same.
    EXPECT_EQ(UnitsOf(abc), u"abc");
}

TEST(zCStringSubstrings, UnallocatedSourceGivesAllocatedEmpty) {
    zCString none;
    // These methods give a new string that is allocated even when the source is not, so callers
    // can use the result without asking.
    for (const zCString& s : {none.Left(1), none.Right(1), none.Mid(0), none.Mid(0, 1), none.SubString(0, 1),
                              none.Deleted(0, 1), none.Reversed(), none.Trimmed(kWhite), none.TrimmedLeft(u'a')}) {
        EXPECT_TRUE(s.IsAllocated());
        EXPECT_EQ(s.Length(), 0);
    }
}

TEST(zCStringEdit, DeleteAndKeepRows) {
    // A count that reaches past the end stops there, and deleting from a start at or behind the
    // end does nothing. Insert positions behind the end mean the end, so InsertChar at 99 appends.
    struct Row {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*edit)(zCString&);
        const char16_t* expected;
    } rows[] = {
        {"Delete(1,100)", [](zCString& s) { s.Delete(1, 100); }, u"a"},
        {"Delete(3,1)", [](zCString& s) { s.Delete(3, 1); }, u"abc"},
        {"Delete(4,1)", [](zCString& s) { s.Delete(4, 1); }, u"abc"},
        {"Delete(0,2)", [](zCString& s) { s.Delete(0, 2); }, u"c"},
        {"DeleteLeft(4)", [](zCString& s) { s.DeleteLeft(4); }, u""},
        {"DeleteLeft(1)", [](zCString& s) { s.DeleteLeft(1); }, u"bc"},
        {"KeepRight(0)", [](zCString& s) { s.KeepRight(0); }, u""},
        {"KeepRight(1)", [](zCString& s) { s.KeepRight(1); }, u"c"},
        {"KeepRight(9)", [](zCString& s) { s.KeepRight(9); }, u"abc"},
        {"MidInPlace(3,1)", [](zCString& s) { s.MidInPlace(3, 1); }, u""},
        {"MidInPlace(1,1)", [](zCString& s) { s.MidInPlace(1, 1); }, u"b"},
        {"InsertChar(x,99)", [](zCString& s) { EXPECT_EQ(kSuccess, s.InsertChar(u'x', 99)); }, u"abcx"},
        {"InsertChar(x,0)", [](zCString& s) { EXPECT_EQ(kSuccess, s.InsertChar(u'x', 0)); }, u"xabc"},
        {"Insert(xy,1)", [](zCString& s) { EXPECT_EQ(kSuccess, s.Insert(zCString(u"xy"), 1)); }, u"axybc"},
        {"Insert(xy,9)", [](zCString& s) { EXPECT_EQ(kSuccess, s.Insert(zCString(u"xy"), 9)); }, u"abcxy"},
        {"Insert(self,1)", [](zCString& s) { EXPECT_EQ(kSuccess, s.Insert(s, 1)); }, u"aabcbc"},
    };
    // Each row edits a fresh "abc". Inserting the string into itself at 1 must give a, abc, bc:
    // opening the gap moves the very units that are to be copied.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zCString s(u"abc");
        row.edit(s);
        EXPECT_EQ(UnitsOf(s), row.expected);
        ExpectWellFormed(s);
    }
}

TEST(zCStringEdit, InsertIntoUnallocated) {
    zCString s;
    // The position lies far behind the end of a string that has no storage yet; the call allocates
    // and puts the unit at 0.
    EXPECT_EQ(s.InsertChar(u'x', 5), kSuccess);
    EXPECT_EQ(UnitsOf(s), u"x");
    EXPECT_EQ(s.Capacity(), 16);
    zCString t;
    EXPECT_EQ(t.Insert(zCString(u"ab"), 7), kSuccess);
    EXPECT_EQ(UnitsOf(t), u"ab");
    zCString u;
    // Edits that only take text away have nothing to do here and must not allocate.
    u.Delete(0, 1);
    u.KeepRight(0);
    u.MidInPlace(0, 1);
    EXPECT_FALSE(u.IsAllocated());
}

TEST(zCStringEdit, ReplaceChar) {
    zCString s(u"a.b.c");
    EXPECT_EQ(s.ReplaceChar(u'.', u'/'), 2);
    EXPECT_EQ(UnitsOf(s), u"a/b/c");
    EXPECT_EQ(zCString().ReplaceChar(u'a', u'b'), 0);
}

TEST(zCStringEdit, ReplaceRows) {
    struct Row {
        const char16_t* text;
        const char16_t* find;
        const char16_t* with;
        const char16_t* expected;
        int32_t count;
    } rows[] = {
        {u"aab", u"ab", u"b", u"ab", 1},      {u"a", u"a", u"aa", u"aa", 1},
        {u"aXa", u"a", u"", u"X", 2},         {u"aaaa", u"aa", u"b", u"bb", 2},
        {u"hello world", u"o", u"0", u"hell0 w0rld", 2}, {u"abc", u"x", u"y", u"abc", 0},
        {u"abc", u"abc", u"", u"", 1},         {u"abab", u"ab", u"abab", u"abababab", 2},
    };
    // Each search goes on behind the text just put in, so a replacement that contains the text
    // looked for is not replaced again: "a" to "aa" counts 1 and ends. In "aab" the new "ab" is
    // made of an old a and the new b and stays too. Matches do not overlap, so "aaaa" holds "aa"
    // twice.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        zCString s(row.text);
        EXPECT_EQ(s.Replace(zCString(row.find), zCString(row.with)), row.count);
        EXPECT_EQ(UnitsOf(s), row.expected);
        ExpectWellFormed(s);
    }
    zCString s(u"abc");
    EXPECT_EQ(s.Replace(zCString(u"b"), zCString()), 1);  // an unallocated with counts as empty
    EXPECT_EQ(UnitsOf(s), u"ac");
    // An unallocated text to look for matches nothing and changes nothing.
    EXPECT_EQ(s.Replace(zCString(), zCString(u"x")), 0);
}

TEST(zCStringEdit, ReplaceOutOfMemoryChangesNothing) {
    zCString s(u"aaaa");
    zCString find(u"a");
    // Four matches of 20 units make 80, far more than the block of "aaaa" holds, so new memory is
    // needed.
    zCString with(std::u16string(20, u'b').c_str());
    FailingAlloc fail(0);
    // Running out of memory gives 0, the same as finding nothing, so the count does not tell the
    // two apart.
    EXPECT_EQ(s.Replace(find, with), 0);
    EXPECT_EQ(UnitsOf(s), u"aaaa");
}

TEST(zCStringEdit, Pad) {
    zCString s(u"42");
    // The last argument picks the side: false fills in front of the text, true behind it.
    EXPECT_EQ(s.Pad(5, u'0', false), kSuccess);
    EXPECT_EQ(UnitsOf(s), u"00042");
    zCString t(u"42");
    // A width below the length never cuts the text; the 1 says that nothing was padded.
    EXPECT_EQ(t.Pad(1, u'0', true), 1);
    EXPECT_EQ(UnitsOf(t), u"42");
    EXPECT_EQ(t.Pad(4, u'.', true), kSuccess);
    EXPECT_EQ(UnitsOf(t), u"42..");
}

TEST(zCStringTrim, Rows) {
    struct Row {
        const char* name;
        zCString result;
        const char16_t* expected;
    } rows[] = {
        {"all white", zCString(u"\t \r\n").Trimmed(kWhite), u""},
        {"inner kept", zCString(u" a b ").Trimmed(kWhite), u"a b"},
        {"left", zCString(u"  ab ").TrimmedLeft(kWhite), u"ab "},
        {"right", zCString(u"  ab ").TrimmedRight(kWhite), u"  ab"},
        {"unit", zCString(u"xxaxbxx").Trimmed(u'x'), u"axb"},
        {"unit left", zCString(u"xxaxx").TrimmedLeft(u'x'), u"axx"},
        {"unit right", zCString(u"xxaxx").TrimmedRight(u'x'), u"xxa"},
        {"empty set", zCString(u" a ").Trimmed(zCString()), u" a "},
        {"only unit", zCString(u"xxx").Trimmed(u'x'), u""},
    };
    // Only the two ends are trimmed, so the blank in "a b" stays. An unallocated set takes nothing
    // away, and a text made up only of units to trim becomes an allocated empty string.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UnitsOf(row.result), row.expected);
        EXPECT_TRUE(row.result.IsAllocated());
        ExpectWellFormed(row.result);
    }
    zCString s(u"  ab");
    s.TrimLeft(kWhite);
    EXPECT_EQ(UnitsOf(s), u"ab");
    EXPECT_EQ(s.Length(), 2);
    s = u"ab\r\n";
    s.TrimRight(kWhite);
    EXPECT_EQ(UnitsOf(s), u"ab");
    s = u"\tx ";
    s.Trim(kWhite);
    EXPECT_EQ(UnitsOf(s), u"x");
    zCString none;
    // Trimming in place leaves an unallocated string so, while Trimmed would give an allocated
    // empty one.
    none.Trim(kWhite);
    none.Trim(u' ');
    EXPECT_FALSE(none.IsAllocated());
}

TEST(zCStringSplit, Rows) {
    struct Row {
        const char16_t* text;
        int32_t result;
        const char16_t* left;
        const char16_t* right;
    } rows[] = {
        {u"abc", 2, u"abc", u""},
        {u"=abc", 0, u"", u"abc"},
        {u"a=", 0, u"a", u""},
        {u"key=value=x", 0, u"key", u"value=x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        // Both start with a text, which shows that each row overwrites the two parts, even with
        // nothing.
        zCString left(u"old"), right(u"old");
        EXPECT_EQ(zCString(row.text).SplitAt(left, right, zCString(u"=")), row.result);
        EXPECT_EQ(UnitsOf(left), row.left);
        EXPECT_EQ(UnitsOf(right), row.right);
    }
    zCString left, right;
    EXPECT_EQ(zCString().SplitAt(left, right, zCString(u"=")), 1);
    // With nothing to split the result is 1 and left is not touched, as its missing storage shows
    // below.
    EXPECT_EQ(zCString(u"").SplitAt(left, right, zCString(u"=")), 1);
    EXPECT_FALSE(left.IsAllocated());
    EXPECT_EQ(zCString(u"a=b").SplitAt(left, right, zCString()), 2);
}

TEST(zCStringSplit, InPlace) {
    zCString s(u"key=value");
    zCString right;
    // The string is also the left part. The right part has to be taken before "key" is written
    // back, or "value" would be cut off.
    EXPECT_EQ(s.SplitAt(s, right, zCString(u"=")), 0);
    EXPECT_EQ(UnitsOf(s), u"key");
    EXPECT_EQ(UnitsOf(right), u"value");
    zCString t(u"key=value");
    zCString left;
    // The other way round: here the left part must be taken before the string becomes "value".
    EXPECT_EQ(t.SplitAt(left, t, zCString(u"=")), 0);
    EXPECT_EQ(UnitsOf(left), u"key");
    EXPECT_EQ(UnitsOf(t), u"value");
}

TEST(zCStringCase, Rows) {
    // Mapping can change the length, so it cannot simply go unit by unit: the sharp s becomes SS,
    // and E with a combining accent becomes a single unit. The supplementary letter is two units
    // mapped as one, while a surrogate without its partner stays as it is.
    struct Row {
        const char* name;
        const char16_t* text;
        void (*map)(zCString&);
        const char16_t* expected;
    } rows[] = {
        {"lower", u"HeLLo \u00C9", [](zCString& s) { s.MakeLower(); }, u"hello \u00E9"},
        {"upper", u"hello \u00E9", [](zCString& s) { s.MakeUpper(); }, u"HELLO \u00C9"},
        {"upper grows", u"stra\u00DFe", [](zCString& s) { s.MakeUpper(); }, u"STRASSE"},
        {"lower composes", u"E\u0301", [](zCString& s) { s.MakeLower(); }, u"\u00E9"},
        {"no language rules", u"I", [](zCString& s) { s.MakeLower(); }, u"i"},
        {"title", u"hELLO wORLD", [](zCString& s) { s.MakeTitleCase(); }, u"Hello World"},
        {"title tab", u"a\tb", [](zCString& s) { s.MakeTitleCase(); }, u"A\tb"},
        {"title double space", u"x  yz", [](zCString& s) { s.MakeTitleCase(); }, u"X  Yz"},
        {"title sharp s", u"\u00DF x", [](zCString& s) { s.MakeTitleCase(); }, u"S X"},
        {"lone surrogate", u"A\xD800", [](zCString& s) { s.MakeLower(); }, u"a\xD800"},
        {"supplementary", u"\U00010400", [](zCString& s) { s.MakeLower(); }, u"\U00010428"},
    };
    // For titles only a space starts a new word, so the b after the tab stays small, while after
    // two spaces the y is raised. The other letters are lowered, and a leading sharp s gives one
    // S, not two.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zCString s(row.text);
        row.map(s);
        EXPECT_EQ(UnitsOf(s), row.expected);
        ExpectWellFormed(s);
    }
    zCString empty(u"");
    empty.MakeUpper();
    EXPECT_TRUE(empty.IsAllocated());
    zCString none;
    // Mapping neither allocates an unallocated string nor, as above, frees an empty one.
    none.MakeLower();
    none.MakeTitleCase();
    EXPECT_FALSE(none.IsAllocated());
}

TEST(zCStringCase, OutOfMemoryLeavesTheText) {
    zCString s(u"Hello");
    FailingAlloc fail(0);
    // The result would be no longer than the text, and still the mapping needs memory; without it
    // the old text stays whole.
    s.MakeLower();
    EXPECT_EQ(UnitsOf(s), u"Hello");
}

TEST(zCStringCase, LetterFilters) {
    zCString s(u"a1-b2\u00E9");
    // Only A to Z remain after raising: digits, the hyphen and the accented letter are dropped,
    // not mapped to something near.
    EXPECT_EQ(UnitsOf(s.LettersUpper()), u"AB");
    EXPECT_EQ(UnitsOf(s.AlphaNumUpper()), u"A1B2");
    s.MakeAlphaNumUpper();
    EXPECT_EQ(UnitsOf(s), u"A1B2");
    // Works on "A1B2", left by the call before, and takes out the digits.
    s.MakeLettersUpper();
    EXPECT_EQ(UnitsOf(s), u"AB");
    // The copying filters give an allocated empty string for an unallocated one, like the
    // substring methods.
    EXPECT_TRUE(zCString().LettersUpper().IsAllocated());
}

}  // namespace
