/*
 * Checks zCString's conversions between its UTF-16 units and 8-bit Mac Roman text, UTF-8, numbers
 * and length-prefixed strings. The cases fix what happens at the edges: null, empty and
 * unallocated strings, characters without a counterpart, overflow and lack of memory. The text
 * returned by ToSystemCString doesn't live in the string it came from, and some tests read it
 * after that string is gone. The process locale is state shared by all tests, so the test that
 * changes it puts it back before it can end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/text/zCString.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/StringUnits.h"

namespace {

// Null and "" both give an allocated string of length 0, which isn't the same state as a string
// that was never assigned.
TEST(zCStringEightBit, AssignRows) {
    zCString s;
    EXPECT_EQ(s.Assign(static_cast<const char*>(nullptr)), kSuccess);
    EXPECT_TRUE(s.IsAllocated());
    EXPECT_EQ(s.Length(), 0);
    zCString t;
    EXPECT_EQ(t.Assign(""), kSuccess);
    EXPECT_TRUE(t.IsAllocated());
    zCString u;
    EXPECT_EQ(u.Assign("0123456789", 10), kSuccess);
    // 10 bytes ask for 30 units, and the capacity comes out as 32.
    EXPECT_EQ(u.Capacity(), 32);  // room for three units a byte
    EXPECT_EQ(u.Length(), 10);
    EXPECT_EQ(u.Assign("abcdef", 3), kSuccess);
    EXPECT_EQ(UnitsOf(u), u"abc");
    EXPECT_EQ(u.Assign("ab\0cd", 5), kSuccess);  // stops at a zero byte
    EXPECT_EQ(UnitsOf(u), u"ab");
}

// A failed change must leave both text and capacity as they were.
TEST(zCStringEightBit, OutOfMemoryKeepsTheOldText) {
    zCString s(u"abc");
    FailingAlloc fail(0);
    EXPECT_EQ(s.Assign("a text that needs a larger buffer"), kOutOfMemory);
    s.FromInt(123456789);  // needs 27 units: more than the 16 it has
    // One digit would fit in the 16 units, yet the text stays unchanged here too. The test takes
    // no result from these two calls, so the text is what shows the failure.
    s.AppendInt(5);
    EXPECT_EQ(UnitsOf(s), u"abc");
    EXPECT_EQ(s.Capacity(), 16);
}

// 0x8E is é, 0xDB is the euro sign, 0xF0 the private-use U+F8FF and 0xA5 the bullet.
TEST(zCStringEightBit, MacRomanBothWays) {
    zCString s("caf\x8E \xDB\xF0\xA5");
    EXPECT_EQ(UnitsOf(s), u"caf\u00E9 \u20AC\uF8FF\u2022");
    // Starts with a value that isn't success, which proves that the call sets it.
    zResult r = -1;
    EXPECT_STREQ(s.ToSystemCString(&r), "caf\x8E \xDB\xF0\xA5");
    EXPECT_EQ(r, kSuccess);
    // Starts at 1 because a zero byte ends the text. Each other byte must become exactly one unit
    // and come back as itself.
    for (int b = 1; b < 256; ++b) {
        char byte[2] = {static_cast<char>(b), 0};
        zCString one(byte);
        ASSERT_EQ(one.Length(), 1);
        EXPECT_STREQ(one.ToSystemCString(), byte) << "byte " << b;
    }
}

// A character without a Mac Roman byte becomes '?' and the conversion goes on, so the text stays
// usable while kOutOfRange tells of the loss. A surrogate pair is one character and gives one '?',
// as a lone surrogate does.
TEST(zCStringEightBit, UnmappableCharactersAreReportedNotCut) {
    struct Row {
        const char* name;
        const char16_t* text;
        const char* expected;
    } rows[] = {
        {"cjk", u"a\u4E2Db", "a?b"},
        {"pair counts once", u"x\U0001F600y", "x?y"},
        {"lone surrogate", u"x\xDC00y", "x?y"},
        {"two", u"\u0100\u0101", "??"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zResult r = -1;
        EXPECT_STREQ(zCString(row.text).ToSystemCString(&r), row.expected);
        EXPECT_EQ(r, kOutOfRange);
    }
}

TEST(zCStringEightBit, LongTextsAreConvertedWhole) {
    std::u16string text(5000, u'a');
    // The accented letter comes last, so both the length and the final byte show that nothing was
    // cut.
    text[4999] = u'\u00E9';
    zResult r = -1;
    // The temporary string is destroyed at the end of this statement, while the returned text is
    // still read below.
    const char* out = zCString(text.c_str()).ToSystemCString(&r);
    EXPECT_EQ(r, kSuccess);
    ASSERT_EQ(std::strlen(out), 5000u);
    EXPECT_EQ(static_cast<unsigned char>(out[4999]), 0x8E);
}

// When the larger buffer can't be had, the caller still gets the start of the text, at least 4095
// bytes here, and learns of the cut from the result.
TEST(zCStringEightBit, LongTextWithoutMemoryIsCutAndReported) {
    zCString s(std::u16string(9000, u'b').c_str());
    zResult r = -1;
    const char* out;
    {
        // The string is built before and the checks run after this scope, so the conversion alone
        // runs without memory.
        FailingAlloc fail(0);
        out = s.ToSystemCString(&r);
    }
    EXPECT_EQ(r, kOutOfMemory);
    EXPECT_GE(std::strlen(out), 4095u);
    EXPECT_LT(std::strlen(out), 9000u);
}

// Gives an empty text and not a null pointer, even for a string that never had a buffer.
TEST(zCStringEightBit, EmptyAndUnallocatedGiveEmptyText) {
    EXPECT_STREQ(zCString().ToSystemCString(), "");
    EXPECT_STREQ(zCString(u"").ToSystemCString(), "");
}

TEST(zCStringEightBit, ConversionTakesTheApplicationsLock) {
    // Comes before the fake application exists, so the counts below belong to the second
    // conversion alone: one lock matched by one unlock.
    zCString(u"x").ToSystemCString();  // no application: no lock, no crash
    FakeAppServices app;
    zCString(u"abc").ToSystemCString();
    EXPECT_EQ(app.conversionLocks, 1);
    EXPECT_EQ(app.conversionUnlocks, 1);
}

// The longest text accepted is 65534 bytes; one more is refused. Null is refused as well, although
// Assign takes it as an empty text.
TEST(zCStringEightBit, AssignChecked) {
    zCString s(u"old");
    std::string longText(65535, 'a');
    EXPECT_EQ(s.AssignChecked(longText.c_str()), kBadParameter);
    EXPECT_EQ(s.AssignChecked(nullptr), kBadParameter);
    std::string fits(65534, 'a');
    EXPECT_EQ(s.AssignChecked(fits.c_str()), kSuccess);
    EXPECT_EQ(s.Length(), 65534);
}

// A single char goes through the same Mac Roman mapping as a whole text, and a zero char adds
// nothing. Adding an int appends its decimal digits, and an unallocated string can be appended to.
TEST(zCStringEightBit, AppendAndOperators) {
    zCString s(u"a");
    s += 'b';
    s += '\x8E';
    s += '\0';
    EXPECT_EQ(UnitsOf(s), u"ab\u00E9");
    EXPECT_EQ(UnitsOf("x" + zCString(u"y")), u"xy");
    EXPECT_EQ(UnitsOf(zCString(u"n=") + -12), u"n=-12");
    zCString none;
    none.AppendInt(5);
    EXPECT_EQ(UnitsOf(none), u"5");
}

// The two aren't opposites: with an unallocated string or a null argument both return 0. Replacing
// !Equals by DiffersFrom would therefore change the outcome in those cases. A text that is only
// the start of the other counts as different, whichever of them is longer.
TEST(zCStringEightBit, EqualsAndDiffersFrom) {
    zCString none;
    zCString empty(u"");
    zCString cafe(u"caf\u00E9");
    EXPECT_EQ(empty.Equals(""), 1);
    EXPECT_EQ(none.Equals(""), 0);
    EXPECT_EQ(none.DiffersFrom("x"), 0);
    EXPECT_EQ(cafe.Equals("caf\x8E"), 1);
    EXPECT_EQ(cafe.Equals("caf"), 0);
    EXPECT_EQ(cafe.Equals("caf\x8E!"), 0);
    EXPECT_EQ(cafe.DiffersFrom("cafe"), 1);
    EXPECT_EQ(cafe.DiffersFrom("caf\x8E"), 0);
    EXPECT_EQ(cafe.Equals(nullptr), 0);
    EXPECT_EQ(cafe.DiffersFrom(nullptr), 0);
}

TEST(zCStringHostText, AssignCFStringNormalises) {
    zCString s(u"abc");
    // Empty input keeps the old text, where Assign("") would clear it.
    s.AssignCFString("");
    EXPECT_EQ(UnitsOf(s), u"abc");
    // The letter and its accent are joined into the single unit U+00E9.
    s.AssignCFString("e\xCC\x81");  // e + combining acute
    EXPECT_EQ(UnitsOf(s), u"\u00E9");
    s.AssignCFString("\xF0\x9F\x98\x80/\xE4\xB8\xAD");
    EXPECT_EQ(UnitsOf(s), u"\U0001F600/\u4E2D");
    // The literal is split because b is a hex digit and would otherwise belong to the escape. A
    // stray byte and a sequence cut off at the end each become U+FFFD.
    s.AssignCFString("a\xFF" "b\xC3");  // malformed bytes
    EXPECT_EQ(UnitsOf(s), u"a\uFFFDb\uFFFD");
    // A zero byte ends the text even though the view is longer.
    s.AssignCFString(std::string_view("x\0y", 3));
    EXPECT_EQ(UnitsOf(s), u"x");
    zCString none;
    none.AssignCFString("");
    EXPECT_FALSE(none.IsAllocated());
}

TEST(zCStringHostText, AssignUTF8KeepsPathsAsTheyAre) {
    // A decomposed file name must reach the OS byte for byte, or it is not found.
    const std::string decomposed = "/tmp/e\xCC\x81t\xC3\xA9";
    zCString s;
    s.AssignUTF8(decomposed);
    EXPECT_EQ(UnitsOf(s), u"/tmp/e\u0301t\u00E9");
    EXPECT_EQ(s.ToUTF8(), decomposed);
    zCString kept(u"kept");
    kept.AssignUTF8("");
    EXPECT_EQ(UnitsOf(kept), u"kept");
}

// A surrogate pair becomes one 4-byte sequence. A lone surrogate has no UTF-8 form and is written
// as U+FFFD, the bytes EF BF BD.
TEST(zCStringHostText, ToUTF8RoundTrips) {
    EXPECT_EQ(zCString(u"/home/\u00E9t\u00E9/\u4E2D\U0001F600").ToUTF8(),
              "/home/\xC3\xA9t\xC3\xA9/\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(zCString(u"a\xD800").ToUTF8(), "a\xEF\xBF\xBD");
    EXPECT_EQ(zCString().ToUTF8(), "");
}

TEST(zCStringNumbers, ToText) {
    struct Row {
        const char* name;
        zCString result;
        const char16_t* expected;
    } rows[] = {
        {"int", zCString(int32_t(-7)), u"-7"},
        {"int min", zCString(int32_t(INT32_MIN)), u"-2147483648"},
        {"float 0.1", zCString(0.1f), u"0.1"},
        {"float big", zCString(1234567.0f), u"1.23457e+06"},
        {"decimals", [] { zCString s; EXPECT_EQ(kSuccess, s.FromFloatDecimals(3.14159f, 2)); return s; }(), u"3.14"},
        {"decimals -1", [] { zCString s; EXPECT_EQ(kSuccess, s.FromFloatDecimals(2.0f, -1)); return s; }(), u"2"},
        {"decimals 0", [] { zCString s; EXPECT_EQ(kSuccess, s.FromFloatDecimals(2.5f, 0)); return s; }(), u"2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UnitsOf(row.result), row.expected);
    }
}

// Sets a process locale whose decimal separator is a comma; builds one into a private
// folder when none is installed. False when that cannot be done.
bool SetCommaLocale(std::string* folder) {
    // A successful setlocale isn't enough: the separator is looked at too, since the test means
    // nothing without a comma.
    auto tryLocale = [] {
        return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && std::localeconv()->decimal_point[0] == ',';
    };
    if (tryLocale()) return true;
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/zorvik-locale-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    *folder = pattern;
    std::string command = "localedef -i de_DE -f UTF-8 " + *folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    // The folder's name is already stored by now, so the caller can remove it even when this
    // fails.
    if (std::system(command.c_str()) != 0) return false;
    // glibc looks for locales in LOCPATH, so it must be set before the second attempt.
    setenv("LOCPATH", folder->c_str(), 1);
    return tryLocale();
}

// A conversion that went through the process locale would write "2,5" and stop parsing "2.5" at
// the point. All the conversions run while the comma is in force, and their results are compared
// later.
TEST(zCStringNumbers, IgnoreTheProcessLocale) {
    std::string folder;
    bool comma = SetCommaLocale(&folder);
    zCString s(2.5f);
    zCString d;
    EXPECT_EQ(kSuccess, d.FromFloatDecimals(0.25f, 2));
    float parsed = zCString(u"2.5").ToFloat();
    // Cleaning up comes before the skip and the comparisons, so that later tests find the "C"
    // locale again however this one ends.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    if (!folder.empty()) std::system(("rm -rf " + folder).c_str());
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma could be set";
    EXPECT_EQ(UnitsOf(s), u"2.5");
    EXPECT_EQ(UnitsOf(d), u"0.25");
    EXPECT_FLOAT_EQ(parsed, 2.5f);
}

// The format is UTF-16, but a %s argument is read as UTF-8. 0.25 with one decimal gives 0.2, since
// an exact half rounds to the even digit. 1 << 40 needs more than 32 bits and so checks %lld. A
// null format empties the string and doesn't keep the old text.
TEST(zCStringNumbers, Format) {
    zCString s(u"old");
    s.Format(u"%d of %ld: %s %.1f", 3, int32_t(-40), "\xC3\xA9t\xC3\xA9", 0.25);
    EXPECT_EQ(UnitsOf(s), u"3 of -40: \u00E9t\u00E9 0.2");
    s.Format(u"%lld%%", static_cast<long long>(1) << 40);
    EXPECT_EQ(UnitsOf(s), u"1099511627776%");
    s.Format(nullptr);
    EXPECT_TRUE(s.IsAllocated());
    EXPECT_EQ(s.Length(), 0);
}

// Leading blanks are skipped and both 0x and 0X start a hex number. A minus further on starts
// afresh, so "12-5" is -5. A capital letter counts as a digit even in decimal, so "1A" is 1 * 10 +
// 10 = 20, while lower-case letters end the number. Too large values wrap: 4294967297 is 2^32 + 1
// and gives 1.
TEST(zCStringNumbers, ToIntRows) {
    struct Row {
        const char16_t* text;
        int32_t expected;
    } rows[] = {
        {u"  42\n", 42}, {u"0x1F", 31},    {u"0X1f", 31},  {u"-17", -17},        {u"12-5", -5},
        {u"1A", 20},     {u"abc", 0},      {u"12abc", 12}, {u"-0x10", -16},      {u"4294967297", 1},
        {u"", 0},        {u"-", 0},        {u"\t", 0},     {u"2147483648", INT32_MIN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        EXPECT_EQ(zCString(row.text).ToInt(), row.expected);
        // The two rows that overflow 32 bits keep their full value in 64. Comparing with a
        // u16string compares the characters, where two plain pointers would compare addresses.
        EXPECT_EQ(zCString(row.text).ToInt64(), row.text == std::u16string(u"4294967297")   ? 4294967297LL
                                                : row.text == std::u16string(u"2147483648") ? 2147483648LL
                                                                                            : row.expected);
    }
    EXPECT_EQ(zCString().ToInt(), 0);
    // This is 2^64 + 1, so the 64-bit form wraps in the same way.
    EXPECT_EQ(zCString(u"18446744073709551617").ToInt64(), 1);
}

// Parsing stops at the first character that can't belong to the number, including one outside
// ASCII, and gives 0 when there is no number at all.
TEST(zCStringNumbers, ToFloatRows) {
    struct Row {
        const char16_t* text;
        float expected;
    } rows[] = {{u"2.5e1xyz", 25.0f}, {u"abc", 0.0f}, {u" -0.5", -0.5f}, {u"1.5\u00E9", 1.5f}, {u"", 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        EXPECT_FLOAT_EQ(zCString(row.text).ToFloat(), row.expected);
    }
    EXPECT_FLOAT_EQ(zCString().ToFloat(), 0.0f);
    // The digits that matter come after 300 zeros, so a conversion that looked only at the start
    // of the text would give 0.
    std::u16string longText(300, u'0');
    longText += u"1.25";
    EXPECT_FLOAT_EQ(zCString(longText.c_str()).ToFloat(), 1.25f);
}

// Blanks and a plus sign are refused, although ToInt skips leading blanks. A fraction may lack
// digits before the point but not after it. A lone "-" passes both checks and "1.-5" passes as a
// number, so a true answer doesn't promise a well-formed value: ToInt gives 0 for "-".
TEST(zCStringNumbers, IsIntegerAndIsNumber) {
    struct Row {
        const char16_t* text;
        int32_t integer;
        int32_t number;
    } rows[] = {
        {u"-", 1, 1},    {u"", 0, 0},     {u"007", 1, 1},   {u"+5", 0, 0},   {u" 5", 0, 0},  {u"5 ", 0, 0},
        {u"5", 1, 1},    {u"5.", 0, 0},   {u".5", 0, 1},    {u"3.14", 0, 1}, {u"-3.5", 0, 1}, {u"-.5", 0, 1},
        {u".", 0, 0},    {u"1.2.3", 0, 0}, {u"1.-5", 0, 1}, {u"1-2", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        EXPECT_EQ(zCString(row.text).IsInteger(), row.integer);
        EXPECT_EQ(zCString(row.text).IsNumber(), row.number);
    }
    EXPECT_EQ(zCString().IsInteger(), 0);
    EXPECT_EQ(zCString().IsNumber(), 0);
}

// Both conversions work in place and return the buffer they were given. The length byte takes the
// room of the terminator, so "abc" fills 4 bytes either way.
TEST(LengthPrefixedStrings, BothWays) {
    unsigned char buffer[8] = "abc";
    EXPECT_EQ(CToPString(buffer), buffer);
    EXPECT_EQ(std::memcmp(buffer, "\x03" "abc", 4), 0);
    EXPECT_EQ(PToCString(buffer), buffer);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc");
    // For an empty text the length byte and the terminator are the same zero. A null pointer comes
    // back as null.
    unsigned char empty[2] = {0, 'z'};
    EXPECT_EQ(CToPString(empty)[0], 0);
    EXPECT_EQ(PToCString(empty)[0], 0);
    EXPECT_EQ(CToPString(nullptr), nullptr);
    EXPECT_EQ(PToCString(nullptr), nullptr);
}

}  // namespace
