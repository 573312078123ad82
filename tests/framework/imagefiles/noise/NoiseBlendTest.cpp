/*
 * Runs the functions that NoiseBlendFor returns for a mode number over a table of 16-bit pixels.
 * Each row picks a function, blends one value into a copy of the row's pixel in place and compares
 * the result. The two modes without a function must give null, so callers have to test the pointer
 * before using it.
 */
#include "framework/imagefiles/noise/NoiseBlend.h"

#include <gtest/gtest.h>

namespace {

TEST(NoiseBlendTest, EachModeCombinesPixelAndValue) {
    const struct {
        const char* name;
        int32_t mode;
        uint16_t pixel;
        uint32_t value;
        // Weight of the blended result out of 65536. At 32768 the normal mode goes half way from 0
        // to 65535, and 32767.5 is cut to 32767. The average of 1000 and 3000 is 2000, and half
        // way there from 1000 is 1500.
        uint32_t amount;
        uint16_t expected;
    } rows[] = {
        {"normal, no amount", 0, 1234, 50000, 0, 1234},
        {"normal, full", 0, 1234, 50000, 65536, 50000},
        {"normal, half", 0, 0, 65535, 32768, 32767},
        {"add clamps", 1, 60000, 10000, 65536, 65535},
        {"add", 1, 1000, 2000, 65536, 3000},
        {"subtract floors at zero", 2, 1000, 3000, 65536, 0},
        {"subtract", 2, 3000, 1000, 65536, 2000},
        {"multiply", 3, 32768, 32768, 65536, 16384},
        {"difference", 4, 1000, 3000, 65536, 2000},
        {"inverted difference", 5, 1000, 3000, 65536, 63535},
        {"average truncates each part", 6, 3, 4, 65536, 3},
        {"average, half amount", 6, 1000, 3000, 32768, 1500},
        {"lighten", 7, 1000, 3000, 65536, 3000},
        {"darken", 8, 1000, 3000, 65536, 1000},
        {"overlay, light pixel", 9, 0x8000, 0xFFFF, 65536, 65535},
        {"overlay, dark pixel", 9, 0x4000, 0x8000, 65536, 0x4000},
        {"replace ignores the amount", 13, 5, 9, 0, 9},
        {"minus one replaces", -1, 5, 9, 0, 9},
        {"twelve replaces", 12, 5, 9, 0, 9},
    };
    for (const auto& row : rows) {
        const NoiseBlendFunc blend = NoiseBlendFor(row.mode);
        // Stops the test here, because the next step calls through the pointer.
        ASSERT_NE(blend, nullptr) << row.name;
        uint16_t pixel = row.pixel;
        blend(&pixel, row.value, row.amount);
        EXPECT_EQ(pixel, row.expected) << row.name;
    }
    // Refract and random mask mix inside their own loops.
    EXPECT_EQ(NoiseBlendFor(10), nullptr);
    EXPECT_EQ(NoiseBlendFor(11), nullptr);
}

}  // namespace
