/*
 * Checks the Mac Roman table in both directions: twelve known pairs, then a round trip of all 256
 * bytes, then characters that must be refused.
 */
#include "framework/host/mac_roman.h"

#include <gtest/gtest.h>

namespace {

TEST(MacRoman, KnownBytes) {
    struct Row {
        uint8_t byte;
        char16_t unit;
    } rows[] = {
        {0x41, u'A'},     {0x7F, 0x7F},     {0x80, 0x00C4}, {0x8E, 0x00E9}, {0xA5, 0x2022}, {0xBD, 0x03A9},
        {0xCA, 0x00A0},   {0xDB, 0x20AC},   {0xDE, 0xFB01}, {0xF0, 0xF8FF}, {0xF5, 0x0131}, {0xFF, 0x02C7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.byte);
        EXPECT_EQ(host::MacRomanToUnicode(row.byte), row.unit);
        uint8_t back = 0;
        EXPECT_TRUE(host::UnicodeToMacRoman(row.unit, &back));
        EXPECT_EQ(back, row.byte);
    }
}

TEST(MacRoman, EveryByteRoundTrips) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int b = 0; b < 256; ++b) {
        uint8_t back = 0;
        ASSERT_TRUE(host::UnicodeToMacRoman(host::MacRomanToUnicode(static_cast<uint8_t>(b)), &back)) << b;
        EXPECT_EQ(back, b);
    }
}

TEST(MacRoman, StrictMapping) {
    // No fallbacks: look-alikes and the old currency sign have no byte.
    for (char16_t unit : {char16_t(0x00A4), char16_t(0x2126), char16_t(0x0100), char16_t(0x4E2D), char16_t(0xE01E),
                          char16_t(0xD800), char16_t(0xFFFD)}) {
        // Starts from a value that is not zero, so the check below shows that a refused character
        // leaves the output byte untouched.
        uint8_t byte = 0x55;
        EXPECT_FALSE(host::UnicodeToMacRoman(unit, &byte)) << unsigned(unit);
        EXPECT_EQ(byte, 0x55);
    }
}

}  // namespace
