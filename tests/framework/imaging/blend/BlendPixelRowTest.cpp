/*
 * Checks that BlendPixelAlphaRow and BlendPixelRow give the same pixels as calling the current
 * hook once per pixel. Each test installs a hook in a global, limits the SIMD level through
 * another, and blends two copies of one row, one by the row function and one by the hook. The
 * restore objects put both globals back at the end of each pass, so no setting leaks into the
 * next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/pixel/SimdLevel.h"
#include "tests/support/SimdLevels.h"

namespace blend_pixel_row_test {

// A row whose pixel x has destination alpha x % 256 and a random colour.
std::vector<CPixel> Row(std::mt19937& random, int32_t count) {
    std::vector<CPixel> row(static_cast<size_t>(count));
    for (int32_t x = 0; x < count; ++x) row[static_cast<size_t>(x)] = (random() & 0xFFFFFFu) | (uint32_t(x % 256) << 24);
    return row;
}

// These two match neither lerp nor over, so a row function that assumed a built-in formula, rather
// than calling the installed hook, would give different pixels.
void RecordingBlendAlpha(CPixel* dst, uint32_t alpha, const CPixel* src) { *dst = (*dst ^ *src) + alpha; }
void RecordingBlend(CPixel* dst, const CPixel* src) { *dst = (*dst ^ *src) + 1; }

const struct {
    const char* name;
    zBlendPixelFn blend;
    zBlendPixelAlphaFn blendAlpha;
} kHooks[] = {
    {"lerp", BlendPixelLerp, BlendPixelLerpAlpha},
    {"over", BlendPixelOver, BlendPixelOverAlpha},
    {"another hook", RecordingBlend, RecordingBlendAlpha},
};

// Every weight against every destination alpha (the row holds them all), at odd widths
// and offsets, against the hook called pixel by pixel.
TEST(BlendPixelRowTest, AlphaRowMatchesTheHookOnEveryAlphaPair) {
    std::mt19937 random(5);
    for (const auto& hook : kHooks) {
        zCValueRestore<zBlendPixelAlphaFn> restore(&gBlendPixelAlpha, hook.blendAlpha);
        for (const SimdLevel level : MachineLevelsFrom(SimdLevel::kScalar)) {
            zCValueRestore<SimdLevel> limit(&gSimdLimit, level);
            // Only 256 and 263 hold every destination alpha. The odd counts leave pixels over
            // after whole vector steps, and 1 is too short for any such step.
            for (const int32_t count : {1, 7, 9, 31, 256, 263}) {
                for (uint32_t alpha = 0; alpha < 256; ++alpha) {
                    const CPixel source = random() | (alpha % 3 == 0 ? 0xFF000000u : 0);
                    // Starts the row 0 to 4 pixels into the buffer, so the row function also meets
                    // starts that are not aligned to a vector.
                    const int32_t offset = static_cast<int32_t>(alpha % 5);
                    std::vector<CPixel> got = Row(random, count + offset);
                    std::vector<CPixel> want = got;
                    BlendPixelAlphaRow(got.data() + offset, count, alpha, source);
                    for (int32_t x = offset; x < count + offset; ++x) {
                        const CPixel s = source;
                        hook.blendAlpha(&want[static_cast<size_t>(x)], alpha, &s);
                    }
                    // The whole buffers are compared, so a write to the pixels ahead of the offset
                    // fails as well.
                    ASSERT_EQ(got, want) << hook.name << " level " << int(level) << " count " << count
                                         << " alpha " << alpha;
                }
            }
        }
    }
}

TEST(BlendPixelRowTest, RowMatchesTheHookOnEveryAlphaPair) {
    std::mt19937 random(6);
    for (const auto& hook : kHooks) {
        zCValueRestore<zBlendPixelFn> restore(&gBlendPixel, hook.blend);
        for (const SimdLevel level : MachineLevelsFrom(SimdLevel::kScalar)) {
            zCValueRestore<SimdLevel> limit(&gSimdLimit, level);
            for (const int32_t count : {1, 8, 15, 256, 263}) {
                for (uint32_t alpha = 0; alpha < 256; ++alpha) {
                    // This form takes no separate weight, so the loop's alpha goes into the source
                    // pixel itself.
                    const CPixel source = (random() & 0xFFFFFFu) | (alpha << 24);
                    std::vector<CPixel> got = Row(random, count);
                    std::vector<CPixel> want = got;
                    BlendPixelRow(got.data(), count, source);
                    for (CPixel& p : want) {
                        const CPixel s = source;
                        hook.blend(&p, &s);
                    }
                    ASSERT_EQ(got, want) << hook.name << " level " << int(level) << " count " << count
                                         << " alpha " << alpha;
                }
            }
        }
    }
}

}  // namespace blend_pixel_row_test
