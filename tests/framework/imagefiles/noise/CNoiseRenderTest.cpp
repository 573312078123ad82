/*
 * Checks how a noise object draws its pattern into a 16-bit grey image: where it calls its
 * generator, how the value passes through the gradient, and how each blend mode mixes the result
 * with the pixels there. The fixture swaps the real generator for Recording, which logs its
 * coordinates in gCalls and answers gAnswer. Draw renders at the image's own size, and PlainPoints
 * gives the undisplaced coordinates that the refract and displace tests compare with. The log
 * grows from one Draw to the next, so tests clear it before a draw whose calls they index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/imagefiles/noise/CNoise.h"
#include "framework/imagefiles/noise/NoiseState.h"
#include "framework/imaging/image/CImNav16.h"
#include "framework/imaging/image/CImage16.h"
#include "tests/support/FailingAlloc.h"

namespace {

// Generators that record where they are called and answer what the test sets.
struct Call {
    float x;
    float y;
};
// Generators are plain function pointers without a context argument, so the log and the answers
// have to be globals, reset in SetUp.
std::vector<Call> gCalls;
uint32_t gAnswer = 0;
uint32_t gMaskAnswer = 0;

uint32_t Recording(float x, float y) {
    gCalls.push_back({x, y});
    return gAnswer;
}
uint32_t Mask(float, float) { return gMaskAnswer; }

class CNoiseRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The noise member is constructed before SetUp runs, so this reset comes after its
        // constructor.
        ResetNoiseStateForTests();
        gCalls.clear();
        gAnswer = 0;
        noise.generator = Recording;
    }
    void TearDown() override { ResetNoiseStateForTests(); }

    // An image of w x h pixels, all at one level.
    static void Fill(CImage16& image, uint16_t level) {
        CImNav16 nav(&image, nullptr);
        for (int32_t y = 0; y < nav.height; ++y) {
            for (int32_t x = 0; x < nav.width; ++x) nav.At(x, y) = level;
        }
    }
    static std::vector<uint16_t> Pixels(CImage16& image) {
        CImNav16 nav(&image, nullptr);
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < nav.height; ++y) {
            for (int32_t x = 0; x < nav.width; ++x) out.push_back(nav.At(x, y));
        }
        return out;
    }
    // Where the generator is called when the pattern is drawn undisplaced.
    std::vector<Call> PlainPoints(CImage16& image) {
        // Replacing ignores the blend mode, so each pixel is sampled at its undisplaced place. The
        // log is emptied before and after, leaving the caller's next draw to start at index 0.
        gCalls.clear();
        EXPECT_EQ(Draw(image, true), kSuccess);
        std::vector<Call> points = gCalls;
        gCalls.clear();
        return points;
    }
    zResult Draw(CImage16& image, bool replace = false) {
        // Passing the image's own size and no offset puts the pattern's centre on the middle
        // pixel, such as (4, 4) of an 8 x 8 image.
        return noise.Render(image, 1.0f, static_cast<float>(image.width), static_cast<float>(image.height), 0.0f,
                            0.0f, replace);
    }

    CNoise noise;
};

// The grey gradient maps a generator value through its table, interpolating between
// neighbouring entries; a white-to-black gradient inverts.
TEST_F(CNoiseRenderTest, ValuesGoThroughTheGreyGradient) {
    const struct {
        // The low 16 bits alone count: 0x22345 draws the same as 0x2345 = 9029.
        uint32_t value;
        // The rising gradient comes out up to two levels below the value, as 1000 gives 998 and
        // 65535 gives 65533. Later tests rely on that last figure.
        uint16_t up;
        // Exactly 65535 - value in each row, for instance 65535 - 9029 = 56506.
        uint16_t down;
    } rows[] = {{0, 0, 65535},           {1, 0, 65534},         {1000, 998, 64535},
                {32768, 32766, 32767},   {65535, 65533, 0},     {0x22345, 9027, 56506}};
    CImage16 image(2, 1);
    for (const auto& row : rows) {
        gAnswer = row.value;
        // The colours are changed in place, which the gradient cannot notice, so dirty is set by
        // hand before each draw.
        noise.gradient.points.data[0].colour = 0xFF000000;
        noise.gradient.points.data[1].colour = 0xFFFFFFFF;
        noise.gradient.dirty = 1;
        ASSERT_EQ(Draw(image), kSuccess);
        EXPECT_EQ(Pixels(image)[0], row.up) << row.value;
        noise.gradient.points.data[0].colour = 0xFFFFFFFF;
        noise.gradient.points.data[1].colour = 0xFF000000;
        noise.gradient.dirty = 1;
        ASSERT_EQ(Draw(image), kSuccess);
        EXPECT_EQ(Pixels(image)[0], row.down) << row.value;
    }
}

TEST_F(CNoiseRenderTest, PixelsMapAroundTheCentreWithAdditions) {
    CImage16 image(8, 8);
    noise.scaleX = 0.5f;
    noise.scaleY = 0.25f;
    ASSERT_EQ(Draw(image), kSuccess);
    // One call for each pixel, row after row, so pixel (x, y) is gCalls[y * 8 + x].
    ASSERT_EQ(gCalls.size(), 64u);
    // The step between neighbouring pixels is 1 / (2 x scale + 0.0001): about 1 for scaleX 0.5 and
    // about 2 for scaleY 0.25. A larger scale therefore gives a coarser pattern, and the small
    // addend keeps the step finite at scale zero.
    const float kx = 1.0f / (2.0f * 0.5f + 0.0001f);
    const float ky = 1.0f / (2.0f * 0.25f + 0.0001f);
    // Pixel (4, 4), the middle, is the generator point (200, 200).
    EXPECT_NEAR(gCalls[4 * 8 + 4].x, 200.0f, 1e-3);
    EXPECT_NEAR(gCalls[4 * 8 + 4].y, 200.0f, 1e-3);
    EXPECT_NEAR(gCalls[1].x - gCalls[0].x, kx, 1e-4);
    EXPECT_NEAR(gCalls[8].y - gCalls[0].y, ky, 1e-4);
    EXPECT_EQ(gCalls[1].y, gCalls[0].y);

    // A quarter turn: along a row the pattern moves down its first axis.
    gCalls.clear();
    // Angles are counted in whole turns, so 0.25 is 90 degrees.
    noise.angle = 0.25f;
    // At zoom 1 the centre moves from pixel (4, 4) to (2, 4), even though the pattern is turned.
    noise.panX = 2.0f;
    ASSERT_EQ(Draw(image), kSuccess);
    EXPECT_NEAR(gCalls[1].y - gCalls[0].y, -ky, 1e-4);
    EXPECT_NEAR(gCalls[1].x - gCalls[0].x, 0.0f, 1e-4);
    // The pan moves the centre by pan / zoom pixels.
    EXPECT_NEAR(gCalls[4 * 8 + 2].x, 200.0f, 1e-3);
    EXPECT_NEAR(gCalls[4 * 8 + 2].y, 200.0f, 1e-3);

    // Rendering clears the flag that marks the picture as out of date.
    EXPECT_EQ(noise.changed, 0u);
}

TEST_F(CNoiseRenderTest, RenderUsesTheObjectsSeed) {
    noise.seed[0] = 99;
    noise.seed[1] = 100;
    // A real generator takes Recording's place here, and the shared seed must still equal the
    // object's once the drawing is done.
    noise.generator = NoiseSimple;
    CImage16 image(4, 4);
    ASSERT_EQ(Draw(image), kSuccess);
    EXPECT_EQ(gNoiseSeed.w0, 99u);
    EXPECT_EQ(gNoiseSeed.w1, 100u);
}

// At amount 1 the normal mode shows the pattern alone, while darken keeps the lower of the two
// levels, 1000. Asking to replace overrides both mode and amount: those rows give the full pattern
// at amount 0, as does mode -1 by itself.
TEST_F(CNoiseRenderTest, AmountAndReplace) {
    CImage16 image(3, 2);
    gAnswer = 65535;  // G = 65533
    const struct {
        const char* name;
        int32_t mode;
        float amount;
        bool replace;
        uint16_t expected;
    } rows[] = {
        {"normal, amount 0", 0, 0.0f, false, 1000},
        {"normal, amount 1", 0, 1.0f, false, 65533},
        {"darken, amount 1", 8, 1.0f, false, 1000},
        {"darken replaced", 8, 0.0f, true, 65533},
        {"refract replaced", 10, 0.0f, true, 65533},
        {"mask replaced", 11, 0.0f, true, 65533},
        {"displace replaced", 12, 0.0f, true, 65533},
        {"minus one replaces", -1, 0.0f, false, 65533},
    };
    for (const auto& row : rows) {
        Fill(image, 1000);
        noise.SetBlendMode(row.mode);
        // Has to follow SetBlendMode, which picks a mask generator of its own for mode 11.
        noise.maskGenerator = Mask;
        // A zero mask would hide the pattern completely, so the replaced mask row also shows that
        // the mask is left out.
        gMaskAnswer = 0;
        noise.blendAmount = row.amount;
        ASSERT_EQ(Draw(image, row.replace), kSuccess) << row.name;
        EXPECT_EQ(Pixels(image), std::vector<uint16_t>(6, row.expected)) << row.name;
    }
}

TEST_F(CNoiseRenderTest, RandomMaskShowsThePatternAboveItsThreshold) {
    CImage16 image(2, 2);
    gAnswer = 65535;  // G = 65533
    noise.SetBlendMode(11);
    noise.maskGenerator = Mask;
    const struct {
        // The low 16 bits act as a ramp that starts at 0x7000 and is full at 0x9000. 0x7001 gives
        // 65533 / 0x2000 = 7.99, cut to 7, and 0x8000 is halfway, 32766. 0x17000 counts as 0x7000
        // and shows nothing.
        uint32_t mask;
        uint16_t expected;
    } rows[] = {{0x7000, 0}, {0x7001, 7}, {0x8000, 32766}, {0x9000, 65533}, {0x1FFFF, 65533}, {0x17000, 0}};
    for (const auto& row : rows) {
        // The previous row painted into the image, and the expected levels hold just over black.
        Fill(image, 0);
        gMaskAnswer = row.mask;
        ASSERT_EQ(Draw(image), kSuccess);
        EXPECT_EQ(Pixels(image)[3], row.expected) << std::hex << row.mask;
    }
}

TEST_F(CNoiseRenderTest, RefractFollowsTheImagesSlopes) {
    // A flat image draws the pattern where the plain blend would.
    CImage16 image(3, 3);
    const std::vector<Call> plain = PlainPoints(image);
    Fill(image, 500);
    noise.SetBlendMode(10);
    ASSERT_EQ(Draw(image), kSuccess);
    ASSERT_EQ(gCalls.size(), plain.size());
    for (size_t k = 0; k < plain.size(); ++k) {
        EXPECT_EQ(gCalls[k].x, plain[k].x) << k;
        EXPECT_EQ(gCalls[k].y, plain[k].y) << k;
    }

    // Rows 0, 1000, 2000: the vertical slope pushes every sample along y, by
    // 16383 / |o| of the way for o = slope x 0.005.
    CImNav16 nav(&image, nullptr);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 3; ++x) nav.At(x, y) = static_cast<uint16_t>(1000 * y);
    }
    gCalls.clear();
    ASSERT_EQ(Draw(image), kSuccess);
    // A slope of 1000 gives o = 5, and with the root close to 5000 the push is 5 x 16383 / 5000 =
    // 16.38. The constant 2.5e7 dominates the root, so a slope of 2000 pushes almost exactly twice
    // as far.
    auto pushed = [](float slope) {
        const float o = slope * 0.005f;
        return o * (16383.0f / std::sqrt(o * o + 2.5e7f));
    };
    // The slope is the row below minus the row above. At the edges the pixel itself takes the
    // missing neighbour's place, so the outer rows see 1000 and the middle one 2000 - 0.
    const float expected[3] = {pushed(1000.0f), pushed(2000.0f), pushed(1000.0f)};
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            EXPECT_NEAR(gCalls[y * 3 + x].y - plain[y * 3 + x].y, expected[y], 1e-3) << x << "," << y;
            EXPECT_EQ(gCalls[y * 3 + x].x, plain[y * 3 + x].x) << x << "," << y;
        }
    }

    // A horizontal slope, falling to the right, pushes towards +x; a one-pixel-wide
    // image has none.
    for (int32_t y = 0; y < 3; ++y) {
        // Each draw overwrites the image, so the slope has to be laid down anew. Here the
        // difference is left minus right, the opposite sense from the vertical one.
        for (int32_t x = 0; x < 3; ++x) nav.At(x, y) = static_cast<uint16_t>(3000 - 1000 * x);
    }
    gCalls.clear();
    ASSERT_EQ(Draw(image), kSuccess);
    // Index 4 is the centre pixel, with neighbours on both sides, and index 3 the left edge, which
    // sees half the slope.
    EXPECT_NEAR(gCalls[4].x - plain[4].x, pushed(2000.0f), 1e-3);
    EXPECT_NEAR(gCalls[3].x - plain[3].x, pushed(1000.0f), 1e-3);
    CImage16 narrow(1, 2);
    Fill(narrow, 7);
    EXPECT_EQ(Draw(narrow), kSuccess);
}

TEST_F(CNoiseRenderTest, DisplaceOffsetsByThePixel) {
    CImage16 image(2, 1);
    const std::vector<Call> plain = PlainPoints(image);
    Fill(image, 1000);
    noise.SetBlendMode(12);
    noise.blendAmount = 1.0f;
    ASSERT_EQ(Draw(image), kSuccess);
    ASSERT_EQ(gCalls.size(), 2u);
    // At amount 1 a level moves the sample by 0.005 on both axes, so 1000 moves it by 5.
    EXPECT_NEAR(gCalls[0].x - plain[0].x, 5.0f, 1e-3);
    EXPECT_NEAR(gCalls[0].y - plain[0].y, 5.0f, 1e-3);
}

TEST_F(CNoiseRenderTest, FailuresLeaveTheImage) {
    CImage16 image(2, 2);
    const struct {
        const char* name;
        int32_t mode;
        bool noGenerator;
        bool noMask;
        bool noMemory;
        zResult result;
    } rows[] = {
        {"no generator", 0, true, false, false, kBadParameter},
        {"no mask generator", 11, false, true, false, kBadParameter},
        {"refract without memory", 10, false, false, true, kOutOfMemory},
        {"displace without memory", 12, false, false, true, kOutOfMemory},
    };
    for (const auto& row : rows) {
        Fill(image, 1234);
        noise.generator = row.noGenerator ? nullptr : Recording;
        noise.SetBlendMode(row.mode);
        // SetBlendMode(11) has just chosen a mask generator, so the pointer can be cleared no
        // earlier than this.
        if (row.noMask) noise.maskGenerator = nullptr;
        noise.changed = 1;
        zResult result;
        {
            // The inner scope ends the failing allocations before Pixels builds its vectors for
            // the checks.
            FailingAlloc failing(row.noMemory ? 0 : 1000);
            result = Draw(image);
        }
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(Pixels(image), std::vector<uint16_t>(4, 1234)) << row.name;
    }

    // Empty images: refract and displace need a row, the others draw nothing.
    noise.generator = Recording;
    CImage16 empty;
    noise.SetBlendMode(10);
    EXPECT_EQ(Draw(empty), kOutOfMemory);
    noise.SetBlendMode(0);
    EXPECT_EQ(Draw(empty), kSuccess);
    CImage16 noRows(4, 0);
    // The width survives without rows, so mode 12 has a row length to work with and succeeds,
    // unlike mode 10 on an image with neither.
    ASSERT_EQ(noRows.width, 4);
    noise.SetBlendMode(12);
    EXPECT_EQ(Draw(noRows), kSuccess);
    // The log has not been cleared since SetUp, so this also shows that none of the failing draws
    // above reached the generator.
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(CNoiseRenderTest, PaddingBeyondTheWidthIsNeverTouched) {
    CImage16 image(3, 2, true);
    // Without padding the loops below would have nothing to check.
    ASSERT_GT(image.rowPixels, 3);
    auto* pixels = static_cast<uint16_t*>(image.pixels);
    // The marker fills the visible pixels too, so the image is flat for refract.
    for (int32_t k = 0; k < image.rowPixels * 2; ++k) pixels[k] = 0xBEEF;
    gAnswer = 0;
    for (int32_t mode : {0, 10, 11, 12}) {
        noise.SetBlendMode(mode);
        noise.maskGenerator = Mask;
        // A full mask lets mode 11 paint the pattern at full strength.
        gMaskAnswer = 0xFFFF;
        ASSERT_EQ(Draw(image), kSuccess) << mode;
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 3; x < image.rowPixels; ++x) EXPECT_EQ(pixels[y * image.rowPixels + x], 0xBEEF) << mode;
        }
        // The pattern is 0 everywhere, so a visible pixel that is no longer 0xBEEF proves that the
        // mode really drew.
        EXPECT_EQ(pixels[0], 0) << mode;
        for (int32_t k = 0; k < image.rowPixels * 2; ++k) pixels[k] = 0xBEEF;
    }
}

}  // namespace
